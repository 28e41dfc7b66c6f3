// The chain's steps on the base schema: the whole band up to 0.52, its seeds and shape, a second
// run that changes nothing, and the steps that rewrite rows.
#include "UpgradeFixture.h"

#include "core/signin/SecMenuCatalog.h"

#include <QDate>
#include <sodium.h>

using namespace tarvo;
using namespace tarvo::core;

namespace {

// Turns a result into one line of text per row, with the columns joined by a bar, so that whole
// tables can be compared with literals. NULL becomes <null>, which keeps it apart from an empty
// text; octets become upper-case hex such as "A0 84 9A"; other values are trimmed, which removes
// the blanks that pad CHAR columns.
QStringList strings(db::Connection& conn, const QString& sql, const QVariantMap& params = {})
{
    db::Statement s(conn, sql);
    s.bindAll(params);
    s.execute();
    QStringList out;
    while (s.next()) {
        QStringList row;
        for (int i = 0; i < s.columnCount(); ++i) {
            const QVariant v = s.value(i);
            // NULL is tested before the type, because a null byte array would otherwise turn into
            // an empty string and look like an empty value.
            row << (v.isNull() ? QStringLiteral("<null>")
                    : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex(' ').toUpper())
                                                          : v.toString().trimmed());
        }
        out << row.join(QLatin1Char('|'));
    }
    // The statement is closed and the transaction ended before returning, so no read is left open
    // when a test goes on to run an upgrade on the same connection.
    s.close();
    conn.commit();
    return out;
}

// Everything a run could change: columns, keys, triggers, the generator and the rows of the tables
// the band writes.
QStringList snapshot(db::Connection& conn)
{
    // The system flag may be NULL for user objects, hence the COALESCE here and in the next two
    // queries. Each query is ordered, since two snapshots are compared line by line.
    QStringList out = strings(conn, "SELECT rf.RDB$RELATION_NAME, rf.RDB$FIELD_NAME, rf.RDB$FIELD_POSITION, f.RDB$FIELD_TYPE,"
                                    " f.RDB$CHARACTER_LENGTH, rf.RDB$NULL_FLAG, rf.RDB$DEFAULT_SOURCE"
                                    " FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
                                    " WHERE COALESCE(rf.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1, 2");
    out << strings(conn, "SELECT RDB$INDEX_NAME, RDB$RELATION_NAME FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
    out << strings(conn, "SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
    // A step of 0 reads the generator without moving it; a step of 1 would make two snapshots
    // differ by the act of taking them.
    out << strings(conn, "SELECT GEN_ID(GEN_PB, 0) FROM RDB$DATABASE");
    // SELECT * takes in whatever columns a table has at that moment, so a column added by a step
    // needs no change here.
    for (const char* t : {"CONF", "USER_", "S_SEC_R", "S_SEC_MENU", "PB_S_KLAS_UE", "PB_S_POZ_KLAS_UE", "PB_S_TYPY_ZRFIN",
                          "PB_S_PRZEPLYWY", "S_PARD", "PB_UCHWALY", "PB_S_JB", "PB_S_ZRFIN"})
        out << strings(conn, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(t)));
    return out;
}

// Nothing is upgraded in advance: a test first puts rows into the base schema or an early version,
// then calls upgrade with the version it wants to reach. That order is the point of most tests
// here, which check what a step does to rows that were there before it.
class UpgradeSteps : public ::testing::Test {
protected:
    // The returned key is fetched before the commit ends the transaction. Statements without
    // RETURNING go through here too, and their result is ignored. Without the commit the rows
    // would still be pending when the upgrade starts.
    QVariant insert(const QString& sql, const QVariantMap& params = {})
    {
        const QVariant id = db.scalar(sql, params);
        db.conn().commit();
        return id;
    }
    int count(const QString& sql, const QVariantMap& params = {}) { return db.scalar(sql, params).toInt(); }
    test::BaseSchemaDatabase db;
};

}  // namespace

TEST_F(UpgradeSteps, TheBandUpTo052SeedsItsRowsAndASecondRunChangesNothing)
{
    // The unit and the financing source are written before the band runs, so that the columns it
    // adds as NOT NULL meet tables that already hold rows.
    const QVariant unit = insert("INSERT INTO PB_S_JB (ID_JB, KOD_JB, TYP_JB, NAZWA) VALUES (0, 'UG', 'UG', 'Urząd') RETURNING ID_JB");
    insert("INSERT INTO PB_S_ZRFIN (ID_ZRFIN, PRZEPLYW, KOD_ZRFIN, NAZWA) VALUES (0, 'Z', 'Z1', 'Środki własne')");
    const UpgradeResult r = db.upgrade("0.52");
    EXPECT_EQ(r.version, QStringLiteral("0.52"));
    EXPECT_TRUE(db.ui.errors.isEmpty()) << db.ui.errors.join('\n').toStdString();

    const auto n = [this](const char* sql) { return count(QString::fromLatin1(sql)); };
    EXPECT_EQ(n("SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL"), 60);
    EXPECT_EQ(n("SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NOT NULL"), 7);
    EXPECT_EQ(n("SELECT COUNT(*) FROM S_SEC_MENU"), 73);
    // Four starting accounts and nine profiles; each of the 13 has its one row of rights in
    // S_SEC_R, which the third count confirms.
    EXPECT_EQ(n("SELECT COUNT(*) FROM USER_ WHERE ISACTIVE = -1"), 4);
    EXPECT_EQ(n("SELECT COUNT(*) FROM USER_ WHERE ISACTIVE = -10"), 9);
    EXPECT_EQ(n("SELECT COUNT(*) FROM S_SEC_R"), 13);
    // Read and write rights must both be 20 bytes long in each row, the length step 0.52 grows
    // them to.
    EXPECT_EQ(n("SELECT COUNT(*) FROM S_SEC_R WHERE OCTET_LENGTH(RIGHTS_R) <> 20 OR OCTET_LENGTH(RIGHTS_W) <> 20"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM PB_S_PRZEPLYWY"), 5);
    EXPECT_EQ(n("SELECT COUNT(*) FROM CONF"), 9);
    EXPECT_EQ(strings(db.conn(), "SELECT KOD, NAZWA, RODZAJ FROM PB_S_TYPY_ZRFIN ORDER BY ID_TYP"),
              QStringList({"Niekwalifikowane|Niekwalifikowane|C", "BG|Budżet Gminy|V", "UE|Fundusze Strukturalne|V", "BP|Budżet Państwa|V"}));
    EXPECT_EQ(strings(db.conn(), "SELECT PRZEPLYW, KOLEJ1 FROM PB_S_PRZEPLYWY ORDER BY KOLEJ1"),
              QStringList({"S|10", "D|20", "P|30", "W|40", "R|50"}));

    // The structural-funds tree: 111 rows on nine levels, every parent one level up, none dangling.
    EXPECT_EQ(strings(db.conn(), "SELECT KOD FROM PB_S_POZ_KLAS_UE ORDER BY ID_POZIOM"),
              QStringList({"Fundusze", "Program", "Priorytet", "Oś priorytetowa", "Grupa programów", "Typ programów", "Działanie",
                           "Poddziałanie", "Schemat"}));
    // The six counts add up to the whole tree: 2 + 1 + 4 + 64 + 37 + 3 = 111. The other three
    // levels are defined but hold no rows yet.
    EXPECT_EQ(strings(db.conn(), "SELECT l.KOD, COUNT(*) FROM PB_S_KLAS_UE k JOIN PB_S_POZ_KLAS_UE l ON l.ID_POZIOM = k.ID_POZIOM"
                                 " GROUP BY l.KOD ORDER BY 1"),
              QStringList({"Fundusze|2", "Grupa programów|1", "Oś priorytetowa|4", "Priorytet|64", "Program|37", "Typ programów|3"}));
    EXPECT_EQ(n("SELECT COUNT(*) FROM PB_S_KLAS_UE WHERE ID_PARENT = 0"), 2);
    // Counts the rows whose parent is absent or not exactly one level higher; a single misplaced
    // branch makes it non-zero.
    EXPECT_EQ(n("SELECT COUNT(*) FROM PB_S_KLAS_UE k WHERE k.ID_PARENT <> 0 AND NOT EXISTS (SELECT 1 FROM PB_S_KLAS_UE p"
                " WHERE p.ID_KLAS_UE = k.ID_PARENT AND p.POZIOM = k.POZIOM - 1)"),
              0);
    // Two different parents share the code EWT, so the grouping includes NAZWA as well; by KOD
    // alone they would merge into one line of 9.
    EXPECT_EQ(strings(db.conn(), "SELECT p.KOD, COUNT(*) FROM PB_S_KLAS_UE k JOIN PB_S_KLAS_UE p ON p.ID_KLAS_UE = k.ID_PARENT"
                                 " WHERE k.POZIOM = 4 GROUP BY p.NAZWA, p.KOD ORDER BY 2"),
              QStringList({"EWT|2", "EWT|7"}));
    EXPECT_EQ(strings(db.conn(), "SELECT COUNT(*), MIN(WOJEWODZTWA), MAX(WOJEWODZTWA) FROM PB_S_KLAS_UE WHERE KOD = 'RPO'"),
              QStringList{"16|02|32"});

    // Columns added NOT NULL to tables with rows were filled first.
    EXPECT_EQ(db.scalar("SELECT ID_PARENT FROM PB_S_JB WHERE ID_JB = :ID", {{"ID", unit}}), unit);
    // The source inserted at the start had no type, and it is the only one in the table, so the
    // expected count of 1 says that it received the default type.
    EXPECT_EQ(n("SELECT COUNT(*) FROM PB_S_ZRFIN z JOIN PB_S_TYPY_ZRFIN t ON t.ID_TYP = z.ID_TYP WHERE t.KOD = 'Niekwalifikowane'"), 1);
    UpgradeContext probe(db.conn(), db.ui);
    // Filling the rows is half of the work; the columns must also have ended up NOT NULL, which is
    // read back from the schema.
    for (const auto& [t, c] : {std::pair{"PB_S_JB", "ID_PARENT"}, {"PB_S_ZRFIN", "ID_TYP"}, {"PB_ZADANIA_K", "ROKB"}})
        EXPECT_FALSE(probe.columnNullable(QLatin1String(t), QLatin1String(c))) << t << "." << c;
    // Compares the order of the columns as well as their names, so a column added at another place
    // fails too.
    EXPECT_EQ(strings(db.conn(), "SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'PB_UCHWALY'"
                                 " ORDER BY RDB$FIELD_POSITION"),
              QStringList({"ID_UCHWALY", "ROKB", "STATUS", "TYPSPR", "DATAROZP", "DATAZATW", "LASTMODIFY", "UWAGI", "PODSTAWAP",
                           "DATA_U", "NR_U", "TRESC_U", "ID_DECYD", "DATA_UOD", "PODTYP", "STATUS_H", "KOLEJ_U", "STARTOPER",
                           "LASTOPERMOD", "ZATWOPER", "ID_PWYK"}));
    // The order of the key columns is part of the check. The same task, year and source may occur
    // again under another position or resolution.
    EXPECT_EQ(probe.primaryKeyColumns("PB_ZADANIA_K"), QStringList({"ID_ZADANIA", "ROKB", "ROK", "ID_ZF", "IDD", "ID_UCHWALY"}));
    // The blank after "PB_" belongs to the constraint's name and has to be matched as it stands.
    EXPECT_EQ(n("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'PB_ WNIOSEK_J_PRIMARY'"), 1);

    // The starting accounts hold a digest of their empty password and must change it at first sign-in.
    for (const QString& row : strings(db.conn(), "SELECT PAS, PASS_HASH, ISACTIVE FROM USER_ WHERE ISACTIVE = -1")) {
        // Splitting at the bar is possible because an encoded argon2id digest has no bar in it.
        const QStringList f = row.split('|');
        EXPECT_TRUE(f[0].startsWith(QStringLiteral("$argon2id$"))) << f[0].toStdString();
        // libsodium returns 0 for a match. The digest is salted, so it cannot be compared with a
        // fixed text and has to be verified.
        EXPECT_EQ(crypto_pwhash_str_verify(f[0].toLatin1().constData(), "", 0), 0);
        EXPECT_EQ(f[1], QStringLiteral("3"));  // a digest marked "must change"
    }

    // Besides the schema, the snapshot holds the password digests. Hashing again would draw a new
    // salt and show up as a difference, even for the same password.
    const QStringList before = snapshot(db.conn());
    // Clears what the first run reported, so the errors and logs checked below come from the
    // second run alone.
    db.ui = {};
    const UpgradeResult again = db.upgrade("0.52");
    EXPECT_TRUE(again.ran.isEmpty());
    EXPECT_TRUE(db.ui.errors.isEmpty());
    EXPECT_TRUE(db.ui.logs.isEmpty()) << db.ui.logs.join('\n').toStdString();
    EXPECT_EQ(snapshot(db.conn()), before);
}

// No row is added by the test, so the strings compared are entirely the product of the steps up to
// 0.52.
TEST_F(UpgradeSteps, RightsStringsAfter052AreTheProfilesTablePlusLaterDefaultsAndClonedBits)
{
    db.upgrade("0.52");
    // Worked out by hand: the ten bytes each profile was given, the default bits of catalogue
    // entries 53 to 69 (set after the profiles exist; their write bits not for "Radny", who writes
    // through no entry), ten bytes 0x80, then the four exchange bits (81..84) copied from K_Imp (35)
    // and K_Exp (36).
    const QStringList expected = {
        "Admin|A0 84 9A A5 83 9E F3 BE 80 80 80 80 80 80 80 80 80 80 80 80|80 80 80 80 98 80 82 8F FF FB F8 80 80 80 80 80 80 80 80 80",
        "Zarząd|A0 84 9A A5 83 9E F3 BE 80 80 80 80 80 80 80 80 80 80 80 80|80 80 8D 92 C0 81 81 8F FF FB 80 80 80 80 80 80 80 80 80 80",
        "Kierownik|A0 84 9A A5 83 9E F3 9E 80 80 80 80 80 80 80 80 80 80 80 80|AA 85 C0 82 80 81 80 8F FF FB 80 80 80 80 80 80 80 80 80 80",
        "Skarbnik|A0 84 9A A5 83 9E F3 BE 80 80 80 80 80 80 80 80 80 80 80 80|BF FF FF D7 C3 FF F9 BF FF FB 80 80 80 80 80 80 80 80 80 80",
        "Ksie J|A0 84 9A A5 83 9E F3 9E 80 80 80 80 80 80 80 80 80 80 80 80|BF FF F0 87 C1 CF F9 9F FF FB 80 80 80 80 80 80 80 80 80 80",
        "Ksie O|A0 84 9A A5 83 9E F3 BE 80 80 80 80 80 80 80 80 80 80 80 80|BF FF FA C1 80 8F F9 BF FF FB 80 80 80 80 80 80 80 80 80 80",
        "Oper J|A0 84 9A 85 83 9E F1 9E 80 80 80 80 80 80 80 80 80 80 80 80|B3 FE D0 84 80 81 80 8F FF FB 80 80 80 80 80 80 80 80 80 80",
        "Oper O|A0 84 9A A5 83 9E F1 BE 80 80 80 80 80 80 80 80 80 80 80 80|80 80 8A 81 81 C3 90 9F FF FB 80 80 80 80 80 80 80 80 80 80",
        "Radny|A0 84 9A A0 81 9E F0 BE 80 80 80 80 80 80 80 80 80 80 80 80|80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80",
    };
    // A line is the login, the 20 read bytes and the 20 write bytes. The order by the account key
    // has to match the order of the expected list.
    EXPECT_EQ(strings(db.conn(), "SELECT u.USERID, s.RIGHTS_R, s.RIGHTS_W FROM USER_ u JOIN S_SEC_R s ON s.USERID = u.ID"
                                 " WHERE u.ISACTIVE = -10 ORDER BY u.ID"),
              expected);
    // A starting account began with every bit (0.36), then got the defaults of entries 1 to 69.
    const QString account = "E0 84 9A AD A7 9E F7 FE 80 84 80 80 80 80 80 80 80 80 80 80|"
                            "FF FF FF DF FF FF FF FF FF FF F8 80 80 80 80 80 80 80 80 80";
    // The four accounts must hold identical rights; the login is printed on failure, as the
    // expected text is the same for each.
    for (const char* login : {"ADM", "KSIE", "OPER", "SKAR"})
        EXPECT_EQ(strings(db.conn(), "SELECT s.RIGHTS_R, s.RIGHTS_W FROM USER_ u JOIN S_SEC_R s ON s.USERID = u.ID WHERE u.USERID = :L",
                          {{"L", QString::fromLatin1(login)}}),
                  QStringList{account})
            << login;
    EXPECT_EQ(strings(db.conn(), "SELECT KOD_POZ, NAZWA FROM S_SEC_MENU WHERE ID_MENU IN (1000, 2010, 13100) ORDER BY ID_MENU"),
              QStringList({"Plan_0|Ruriraderu", "P_BJn|tworzenie nowej wersji planu", "K_ImpPW|Pobierz przewidywane wykonanie"}));
}

// The second upgrade to 0.52 finds the version already reached and has no step left to run, so
// whatever changes in the rows comes from the repairs made at each start. The rows are therefore
// inserted after the first upgrade, in pairs of one that needs mending and one close to it that
// does not.
TEST_F(UpgradeSteps, RepairsAtEveryStartMendRowsAndLeaveOthersAlone)
{
    db.upgrade("0.52");
    // An invalid date, written {} by the callers, is bound as an empty QVariant and stored as
    // NULL.
    const auto res = [this](const char* rokb, const char* typ, QDate dataU, QDate dataUod) {
        return insert("INSERT INTO PB_UCHWALY (ID_UCHWALY, ROKB, STATUS, TYPSPR, DATA_U, DATA_UOD) VALUES (0, :R, 1, :T, :U, :UOD)"
                      " RETURNING ID_UCHWALY",
                      {{"R", rokb}, {"T", typ}, {"U", dataU}, {"UOD", dataUod.isValid() ? QVariant(dataUod) : QVariant()}});
    };
    // Five cases for DATA_UOD. A PB resolution with the date equal to DATA_U or missing moves to 1
    // January of its year; a KP one without a date takes DATA_U; a date of its own is kept. The
    // 2025 one already stands on 1 January, so it needs no write.
    const QVariant sameDate = res("2024", "PB", QDate(2024, 2, 10), QDate(2024, 2, 10));
    const QVariant noDate = res("2024", "PB", QDate(2024, 3, 1), {});
    const QVariant correction = res("2024", "KP", QDate(2024, 5, 5), {});
    const QVariant ownDate = res("2024", "PB", QDate(2024, 6, 1), QDate(2024, 6, 15));
    const QVariant newYear = res("2025", "PB", QDate(2025, 1, 1), QDate(2025, 1, 1));
    insert("INSERT INTO PB_BUDZET_O (IDSPRAW, ID_UCHWALY, STATUS) VALUES (0, :U, 9)", {{"U", sameDate}});
    insert("INSERT INTO PB_BUDZET_O (IDSPRAW, ID_UCHWALY, STATUS) VALUES (0, :U, 1)", {{"U", noDate}});
    const auto plan = [this](const QVariant& u, int status) {
        return insert("INSERT INTO PB_BUDZET_J (IDSPRAW, ID_UCHWALY, STATUS) VALUES (0, :U, :S) RETURNING IDSPRAW", {{"U", u}, {"S", status}});
    };
    // Of these four plans only the one with status 11 changes, to 10. The others hold 9, 10 and 1,
    // and must come through as they are.
    const QVariant rejected = plan(sameDate, 11), adopted = plan(sameDate, 9), archived = plan(sameDate, 10), working = plan(noDate, 1);
    const auto task = [this](int id, const char* typRf, const char* flow) {
        insert("INSERT INTO PB_ZADANIA (ID_ZADANIA, TYP_RF, PRZEPLYW, STATUS_WPI) VALUES (:I, :T, :P, 0)", {{"I", id}, {"T", typRf}, {"P", flow}});
    };
    // With TYP_RF F the flow D becomes P and W becomes R; task 703 has the flow D too, but type Z,
    // and keeps it.
    task(701, "F", "D");
    task(702, "F", "W");
    task(703, "Z", "D");
    // The kind Z of the first cost row turns into P, while the U of the second stays.
    insert("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ROKB, ID_ZF, RODZAJ) VALUES (701, '2024', '2024', 1, 'Z')");
    insert("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ROKB, ID_ZF, RODZAJ) VALUES (702, '2024', '2024', 1, 'U')");
    // Every rewrite of these tables leaves a line in a log.
    db.ddl("CREATE TABLE UPD_LOG (T VARCHAR(31))");
    // The triggers are made after the rows and just before the second upgrade, so the log holds
    // the repairs' writes and nothing else. An update trigger fires even when the new value equals
    // the old, so a repair that rewrote a whole table would be caught although the data looked
    // right.
    for (const char* t : {"PB_UCHWALY", "PB_BUDZET_J", "PB_ZADANIA", "PB_ZADANIA_K"})
        db.ddl(QStringLiteral("CREATE TRIGGER LOG_%1 FOR %1 AFTER UPDATE AS BEGIN INSERT INTO UPD_LOG VALUES ('%1'); END").arg(QLatin1String(t)));

    db.upgrade("0.52");
    const auto uod = [this](const QVariant& id) { return db.scalar("SELECT DATA_UOD FROM PB_UCHWALY WHERE ID_UCHWALY = :I", {{"I", id}}).toDate(); };
    // 10 February moved to 1 January 2024, the start of ROKB.
    EXPECT_EQ(uod(sameDate), QDate(2024, 1, 1));
    EXPECT_EQ(uod(noDate), QDate(2024, 1, 1));
    EXPECT_EQ(uod(correction), QDate(2024, 5, 5));
    EXPECT_EQ(uod(ownDate), QDate(2024, 6, 15));
    EXPECT_EQ(uod(newYear), QDate(2025, 1, 1));
    const auto status = [this](const QVariant& id) { return db.scalar("SELECT STATUS FROM PB_BUDZET_J WHERE IDSPRAW = :I", {{"I", id}}).toInt(); };
    EXPECT_EQ(status(rejected), 10);
    EXPECT_EQ(status(adopted), 9);
    EXPECT_EQ(status(archived), 10);
    EXPECT_EQ(status(working), 1);
    EXPECT_EQ(strings(db.conn(), "SELECT ID_ZADANIA, PRZEPLYW FROM PB_ZADANIA ORDER BY 1"), QStringList({"701|P", "702|R", "703|D"}));
    EXPECT_EQ(strings(db.conn(), "SELECT ID_ZADANIA, RODZAJ FROM PB_ZADANIA_K ORDER BY 1"), QStringList({"701|P", "702|U"}));
    // Only the rows that needed it were written: three resolutions, one plan, two tasks, one cost row.
    EXPECT_EQ(strings(db.conn(), "SELECT T, COUNT(*) FROM UPD_LOG GROUP BY T ORDER BY T"),
              QStringList({"PB_BUDZET_J|1", "PB_UCHWALY|3", "PB_ZADANIA|2", "PB_ZADANIA_K|1"}));
    // A repaired row must not qualify again. The correction is the telling case: its DATA_UOD now
    // equals its DATA_U, the state that sends a PB resolution to 1 January, yet it has to stay on
    // 5 May.
    db.exec("DELETE FROM UPD_LOG");
    db.upgrade("0.52");
    EXPECT_EQ(count("SELECT COUNT(*) FROM UPD_LOG"), 0);
}

// The rows go into the base schema, before any step has run. For each cost row the step looks for
// the earliest resolution of the same year with a plan position on that task, and writes 0 where
// there is none.
TEST_F(UpgradeSteps, Step028GivesEachYearsCostRowsTheResolutionThatFirstPlannedTheTask)
{
    const auto res = [this](const char* rokb, const char* typ, QDate started) {
        return insert("INSERT INTO PB_UCHWALY (ID_UCHWALY, ROKB, STATUS, TYPSPR, DATAROZP, DATA_U) VALUES (0, :R, 1, :T, :D, :D)"
                      " RETURNING ID_UCHWALY",
                      {{"R", rokb}, {"T", typ}, {"D", started}});
    };
    // The later resolution is inserted first, so picking the first row inserted would give the
    // wrong answer; the dates have to decide. The earlier one is a KP, which shows that the type
    // plays no part in the choice.
    const QVariant later = res("2024", "PB", QDate(2024, 3, 1));
    const QVariant earlier = res("2024", "KP", QDate(2024, 1, 15));
    const QVariant nextYear = res("2025", "PB", QDate(2025, 1, 10));
    insert("INSERT INTO PB_ZADANIA (ID_ZADANIA, NAZWA, STATUS_WPI) VALUES (500, 'Droga', 0)");
    // Each resolution gets a plan with one position on task 500, which makes all three candidates
    // and leaves the choice to year and date.
    for (const QVariant& u : {later, earlier, nextYear}) {
        const QVariant plan = insert("INSERT INTO PB_BUDZET_J (IDSPRAW, ID_UCHWALY, STATUS) VALUES (0, :U, 1) RETURNING IDSPRAW", {{"U", u}});
        insert("INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, WARTOSC, PRZEPLYW, ID_ZRFIN, ID_KONTR, STAT_KONTR)"
               " VALUES (0, :P, 500, 100, 'W', 0, 0, ' ')",
               {{"P", plan}});
    }
    // Cost rows exist before the key columns are added: ROKB comes from ROK, then the resolution.
    for (const char* rok : {"2024", "2025", "2026"})
        insert("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ID_ZF, KWOTA, RODZAJ) VALUES (500, :R, 1, 10, 'P')", {{"R", rok}});
    // Task 501 stands in no plan, so it ends with 0 although its year has resolutions. Year 2026
    // of task 500 ends the same way for want of a resolution.
    insert("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ID_ZF, KWOTA, RODZAJ) VALUES (501, '2024', 1, 5, 'P')");

    db.upgrade("0.28");
    EXPECT_EQ(strings(db.conn(), "SELECT ID_ZADANIA, ROKB, ID_UCHWALY FROM PB_ZADANIA_K ORDER BY 1, 2"),
              QStringList({QStringLiteral("500|2024|%1").arg(earlier.toInt()), QStringLiteral("500|2025|%1").arg(nextYear.toInt()),
                           "500|2026|0", "501|2024|0"}));
}

TEST_F(UpgradeSteps, Step034TurnsLoginsIntoUserIdsAndUnknownLoginsIntoNull)
{
    // An account of the old table survives the table's renewal at 0.22.
    const QVariant jan = insert("INSERT INTO USER_ (ID, USERID, PAS, PTYPE, PASS_HASH, LAST_PASS_CH, NEXT_PASS_CH, FAIL_CNT, FAIL_MAX,"
                                " FAIL_LAST, ISACTIVE, CREATOR, CR_DATE, OPERATOR_, OP_DATE)"
                                " VALUES (0, 'JAN', 'x', 0, 0, '2020-01-01', '2020-01-01', 0, 0, '2020-01-01', 1, 0, '2020-01-01', 0,"
                                " '2020-01-01') RETURNING ID");
    // Covers the three inputs of the conversion in one row: a login with an account, a login
    // without one, and NULL.
    const QVariant res = insert("INSERT INTO PB_UCHWALY (ID_UCHWALY, ROKB, STATUS, TYPSPR, STARTOPER, LASTOPERMOD, ZATWOPER)"
                                " VALUES (0, '2024', 1, 'PB', 'JAN', 'GONE', NULL) RETURNING ID_UCHWALY");
    // The same two logins with the columns swapped, so that each column is seen both with a match
    // and without.
    const QVariant plan = insert("INSERT INTO PB_BUDZET_J (IDSPRAW, STATUS, STARTOPER, LASTOPERMOD) VALUES (0, 1, 'GONE', 'JAN') RETURNING IDSPRAW");
    // In this table the operator and time columns are also renamed: OPER_ arrives as LASTOPERMOD
    // and TS_ as LASTMODIFY, with the time kept.
    insert("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ID_ZF, OPER_, TS_) VALUES (1, '2024', 1, 'JAN', '2024-01-02 10:00:00')");
    insert("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ID_ZF, OPER_) VALUES (2, '2024', 1, 'nobody')");

    db.upgrade("0.34");
    const QString id = jan.toString();
    // An unknown login and a NULL both end as NULL, so after the step the two can no longer be
    // told apart.
    EXPECT_EQ(strings(db.conn(), "SELECT STARTOPER, LASTOPERMOD, ZATWOPER FROM PB_UCHWALY WHERE ID_UCHWALY = :I", {{"I", res}}),
              QStringList{id + "|<null>|<null>"});
    EXPECT_EQ(strings(db.conn(), "SELECT STARTOPER, LASTOPERMOD FROM PB_BUDZET_J WHERE IDSPRAW = :I", {{"I", plan}}),
              QStringList{"<null>|" + id});
    EXPECT_EQ(strings(db.conn(), "SELECT ID_ZADANIA, LASTOPERMOD, LASTMODIFY FROM PB_ZADANIA_K ORDER BY 1"),
              QStringList({"1|" + id + "|2024-01-02T10:00:00.000", "2|<null>|<null>"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$FIELD_NAME LIKE '%\\_OLD' ESCAPE '\\'"
                    " OR RDB$FIELD_NAME IN ('OPER_', 'TS_')"),
              0);
    EXPECT_EQ(strings(db.conn(), "SELECT USERID, PAS FROM USER_ WHERE ID = :I", {{"I", jan}}), QStringList{"JAN|x"});
    UpgradeContext probe(db.conn(), db.ui);
    // 128 bytes is the size libsodium needs for an encoded password digest, the terminating zero
    // included.
    EXPECT_EQ(probe.columnLength("USER_", "PAS"), 128);
}

// Each year is judged by itself. With only PB resolutions (2020) they become type 8; with a KP but
// none of type 1 (2021) the PB keeps type 0; with a KP of type 1 among them (2022) it becomes 8
// again.
TEST_F(UpgradeSteps, Step047MakesBudgetResolutionsProjectsUnlessTheYearWentOnWithoutAnAmendment)
{
    const auto res = [this](const char* rokb, const char* typ) {
        return insert("INSERT INTO PB_UCHWALY (ID_UCHWALY, ROKB, STATUS, TYPSPR) VALUES (0, :R, 1, :T) RETURNING ID_UCHWALY",
                      {{"R", rokb}, {"T", typ}});
    };
    const QVariant onlyA = res("2020", "PB"), onlyB = res("2020", "PB");
    const QVariant withOther = res("2021", "PB");
    res("2021", "KP");
    const QVariant withAmendment = res("2022", "PB");
    res("2022", "KP");
    const QVariant amendment = res("2022", "KP");
    // The upgrade halts here because type 1 has to be in place after 0.26 has assigned its types
    // and before 0.47 reads them.
    db.upgrade("0.46");  // 0.26 gave plan resolutions type 0 and the others type 2
    db.exec("UPDATE PB_UCHWALY SET PODTYP = 1 WHERE ID_UCHWALY = :I", {{"I", amendment}});
    db.upgrade("0.47");
    const auto type = [this](const QVariant& id) { return db.scalar("SELECT PODTYP FROM PB_UCHWALY WHERE ID_UCHWALY = :I", {{"I", id}}).toInt(); };
    EXPECT_EQ(type(onlyA), 8);
    EXPECT_EQ(type(onlyB), 8);
    EXPECT_EQ(type(withOther), 0);
    EXPECT_EQ(type(withAmendment), 8);
    EXPECT_EQ(db.scalar("SELECT PARSTR FROM CONF WHERE KOD = 'VerDB'").toString(), QStringLiteral("0.47"));
}

// Stopping at 0.51 leaves the strings at ten bytes, so rows of awkward content can be put in
// before the one step under test.
TEST_F(UpgradeSteps, Step052GrowsEveryStringToTwentyBytesEvenAShortOne)
{
    db.upgrade("0.51");
    // A string written short (the column pads it with zero bytes) and a unit row.
    db.exec("UPDATE S_SEC_R SET RIGHTS_R = :R WHERE USERID = (SELECT ID FROM USER_ WHERE USERID = 'Radny')",
            {{"R", QByteArray("\xA0\x84\x9A", 3)}});
    // The account's key is looked up in the same statement, as the generator chose it. This row
    // has TYP 1, and the check below finds it by that value, so the growth is also tested on a row
    // that no step seeded.
    db.exec("INSERT INTO S_SEC_R (ID_SYS, USERID, HIST, LASTOPERMOD, TYP, ID_POZ, RIGHTS_R, RIGHTS_W)"
            " SELECT 1, ID, 0, 0, 1, 77, :R, :W FROM USER_ WHERE USERID = 'ADM'",
            {{"R", QByteArray(10, char(0xC0))}, {"W", QByteArray(10, char(0x80))}});
    db.upgrade("0.52");
    // 3 bytes written and 17 of 80 make 20: the zero padding inside the old ten bytes must turn
    // into 80 as well, not only the ten new bytes.
    const QString tail = QStringLiteral(" 80").repeated(17);
    EXPECT_EQ(strings(db.conn(), "SELECT s.RIGHTS_R FROM S_SEC_R s JOIN USER_ u ON u.ID = s.USERID WHERE u.USERID = 'Radny'"),
              QStringList{"A0 84 9A" + tail});
    // The ten bytes C0 stay in front and ten bytes 80 follow; the write string was 80 throughout
    // and simply doubles in length.
    EXPECT_EQ(strings(db.conn(), "SELECT RIGHTS_R, RIGHTS_W FROM S_SEC_R WHERE TYP = 1"),
              QStringList{QStringLiteral("C0 ").repeated(10) + QStringLiteral("80 ").repeated(9) + "80|" +
                          QStringLiteral("80 ").repeated(19) + "80"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM S_SEC_R WHERE OCTET_LENGTH(RIGHTS_R) <> 20 OR OCTET_LENGTH(RIGHTS_W) <> 20"), 0);
}
