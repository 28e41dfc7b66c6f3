// Steps 0.53 to 0.80 on the base schema: task versions and paragraph groups made from existing
// rows, and the resolutions moved behind a view, also when the move was cut off halfway.
#include "UpgradeFixture.h"

#include <QDate>

using namespace tarvo;
using namespace tarvo::core;

namespace {

class UpgradeBand053 : public ::testing::Test {
protected:
    QVariant insert(const QString& sql, const QVariantMap& params = {}) { return db.insert(sql, params); }
    QStringList rows(const QString& sql, const QVariantMap& params = {}) { return db.rows(sql, params); }
    int count(const QString& sql, const QVariantMap& params = {}) { return db.count(sql, params); }
    QString version() { return db.scalar("SELECT PARSTR FROM CONF WHERE KOD = 'VerDB'").toString(); }
    test::BaseSchemaDatabase db;
};

}  // namespace

TEST_F(UpgradeBand053, TasksAndParagraphGroupsFromBeforeTheStepsBecomeTheirFirstVersions)
{
    db.upgrade("0.55");
    db.exec("INSERT INTO PB_ZADANIA (ID_ZADANIA, KOD_Z, NAZWA, DATA_OD, DATA_DO, STATUS_WPI) VALUES (5, 'Z1', 'Droga', :A, :B, 0)",
            {{"A", QDate(2010, 1, 1)}, {"B", QDate(2012, 12, 31)}});
    db.exec("INSERT INTO PB_ZADANIA (ID_ZADANIA, KOD_Z, NAZWA, ZAD_PARENT, STATUS_WPI) VALUES (6, 'Z2', 'Most', 5, 0)");
    db.exec("INSERT INTO PB_S_GRUPY_PAR (ID_GRPAR, PRZEPLYW, KOD_GRPAR, NAZWA, DATA_OD, DATA_DO) VALUES (901, 'W', 'B000', 'Bieżące', :A, :B)",
            {{"A", QDate(2010, 1, 1)}, {"B", QDate(2080, 12, 31)}});
    db.exec("INSERT INTO PB_S_GRUPY_PAR (ID_GRPAR, PRZEPLYW, KOD_GRPAR, NAZWA) VALUES (902, 'W', 'M000', 'Majątkowe')");

    const QStringList groups = rows("SELECT ID_GRPAR FROM PB_S_GRUPY_PAR ORDER BY KOD_GRPAR");
    db.upgrade("0.80");
    // One version (0) of each task, valid as the task was; tasks without a level are top-level.
    EXPECT_EQ(rows("SELECT ID_ZADANIA, ID_ZHIST, ID_UCHWALY, DATAH_OD, DATAH_DO, ZAD_LEVEL, KOD_R, ZAD_PARENT FROM PB_ZADANIA ORDER BY 1"),
              QStringList({"5|0|0|2010-01-01|2012-12-31|1|Z1|0", "6|0|0|<null>|<null>|1|Z2|5"}));
    UpgradeContext probe(db.conn(), db.ui);
    EXPECT_EQ(probe.primaryKeyColumns("PB_ZADANIA"), QStringList({"ID_ZADANIA", "ID_ZHIST"}));
    EXPECT_FALSE(probe.columnNullable("PB_ZADANIA", "ID_UCHWALY"));
    // A new version keeps its task's id; a new task (id 0) gets one from the generator.
    db.exec("INSERT INTO PB_ZADANIA (ID_ZADANIA, ID_ZHIST, ID_UCHWALY, KOD_Z, STATUS_WPI) VALUES (5, 1, 0, 'Z1', 0)");
    const QVariant fresh = insert("INSERT INTO PB_ZADANIA (ID_ZADANIA, ID_ZHIST, ID_UCHWALY, STATUS_WPI) VALUES (0, 0, 0, 0) RETURNING ID_ZADANIA");
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_ZADANIA = 5"), 2);
    EXPECT_GT(fresh.toInt(), 6);

    // Groups keep their keys; the years come from the dates, an empty one from the zero date.
    EXPECT_EQ(rows("SELECT ID_GRPAR FROM PB_S_GRUPY_PAR_X ORDER BY KOD_GRPAR"), groups);
    EXPECT_EQ(rows("SELECT KOD_GRPAR, ROK_OD, ROK_DO, RODZAJ, PAR4G, PAR4GSET, WPF FROM PB_S_GRUPY_PAR_X ORDER BY 1"),
              QStringList({"B000|2010|2080|0|0|0123456789|N", "M000|1899|1899|0|0|0123456789|N"}));
    EXPECT_EQ(rows("SELECT KOD_GRPAR, KOD_0 FROM PB_S_GRUPY_PAR ORDER BY 1"), QStringList({"B000|B000", "M000|M000"}));
    db.exec("INSERT INTO PB_S_GRUPY_PAR_X (ID_GRPAR, KOD_GRPAR, RODZAJ, WPF) VALUES (0, 'X1', 1, 'T')");
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_S_GRUPY_PAR"), 2);  // the view shows the first kind only
    EXPECT_TRUE(db.ui.errors.isEmpty()) << db.ui.errors.join('\n').toStdString();
}

TEST_F(UpgradeBand053, TheResolutionsMoveBehindAViewWithEveryKindAndResumeAfterAnInterruption)
{
    db.upgrade("0.78");
    const struct { const char* typ; const char* nr; int kolej; } kinds[] = {{"PB", "1/2011", 1}, {"KP", "2/2011", 2}, {"PW", "3/2011", 1}, {"KW", "4/2011", 3}};
    QStringList expected;
    for (const auto& k : kinds) {
        const QVariant id = insert("INSERT INTO PB_UCHWALY (ID_UCHWALY, ROKB, STATUS, TYPSPR, DATA_U, NR_U, KOLEJ_U, PODTYP)"
                                   " VALUES (0, '2011', 9, :T, DATE '2011-02-01', :N, :K, 8) RETURNING ID_UCHWALY",
                                   {{"T", k.typ}, {"N", k.nr}, {"K", k.kolej}});
        expected << QStringLiteral("%1|%2|%3|%4").arg(id.toString(), QLatin1String(k.typ), QLatin1String(k.nr)).arg(k.kolej);
    }
    // The accounting module's procedures, here small stand-ins that read the resolutions.
    db.ddl("CREATE PROCEDURE WYDRUK_RB28 (ROKB VARCHAR(4)) RETURNS (N INTEGER) AS\n"
           "BEGIN SELECT COUNT(*) FROM PB_UCHWALY WHERE ROKB = :ROKB INTO :N; SUSPEND; END");
    db.ddl("CREATE PROCEDURE GET_PLAN_NA_DZIEN_DRP (ROKB CHAR(4), NA_DZIEN DATE) RETURNS (WARTOSC DOUBLE PRECISION) AS\n"
           "BEGIN SELECT SUM(WARTOSC) FROM GET_PLAN_NA_DZIEN(:ROKB, :NA_DZIEN) INTO :WARTOSC; SUSPEND; END");
    // An object of somebody else's that holds the table: the switch stops halfway.
    db.ddl("CREATE VIEW V_HOLDS (ID) AS SELECT ID_UCHWALY FROM PB_UCHWALY");
    const UpgradeResult cut = UpgradeSchema(db.conn(), db.ui);
    EXPECT_EQ(cut.status, UpgradeResult::Status::StepFailed);
    EXPECT_EQ(cut.failedStep, QStringLiteral("0.80"));
    EXPECT_EQ(version(), QStringLiteral("0.78"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_UCHWALY_N"), 4);

    db.ddl("DROP VIEW V_HOLDS");
    db.ui = {};
    db.upgrade();
    EXPECT_EQ(version(), ProgramSchemaVersion());
    EXPECT_EQ(rows("SELECT ID_UCHWALY, TYPSPR, NR_U, KOLEJ_U FROM PB_UCHWALY_N ORDER BY ID_UCHWALY"), expected);
    EXPECT_EQ(rows("SELECT TYPSPR FROM PB_UCHWALY ORDER BY ID_UCHWALY"), QStringList({"PB", "KP"}));
    // The two procedures kept their own text and now read the view.
    EXPECT_EQ(rows("SELECT N FROM WYDRUK_RB28('2011')"), QStringList{"2"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME IN ('WYDRUK_RB28', 'GET_PLAN_NA_DZIEN_DRP')"
                    " AND RDB$VALID_BLR = 1 AND RDB$DESCRIPTION IS NULL"),
              2);
    EXPECT_TRUE(db.scalar("SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'WYDRUK_RB28'")
                    .toString()
                    .contains("SELECT COUNT(*) FROM PB_UCHWALY WHERE ROKB = :ROKB"));
    // The schedules refer to the table now.
    EXPECT_EQ(db.scalar("SELECT TRIM(uq.RDB$RELATION_NAME) FROM RDB$REF_CONSTRAINTS rc JOIN RDB$RELATION_CONSTRAINTS uq"
                        " ON uq.RDB$CONSTRAINT_NAME = rc.RDB$CONST_NAME_UQ WHERE rc.RDB$CONSTRAINT_NAME = 'FK_HARMONOGRAMY_ID_UCHWALY'")
                  .toString(),
              QStringLiteral("PB_UCHWALY_N"));

    // An insert through the view with key 0 gets the next generator value.
    const int before = count("SELECT GEN_ID(GEN_PB, 0) FROM RDB$DATABASE");
    db.exec("INSERT INTO PB_UCHWALY (ID_UCHWALY, ROKB, STATUS, TYPSPR, NR_U) VALUES (0, '2011', 1, 'PB', '5/2011')");
    db.exec("INSERT INTO PB_UCHWALY (ID_UCHWALY, ROKB, STATUS, TYPSPR, NR_U) VALUES (0, '2011', 1, 'PW', '6/2011')");
    EXPECT_EQ(count("SELECT ID_UCHWALY FROM PB_UCHWALY WHERE NR_U = '5/2011'"), before + 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_UCHWALY WHERE NR_U = '6/2011'"), 0);  // not a plan resolution
    EXPECT_EQ(count("SELECT ID_UCHWALY FROM PB_UCHWALY_N WHERE NR_U = '6/2011'"), before + 2);
}

// Step 0.59 widens the unit code under the units view, dropping the view and making it again; a
// run ended in between leaves the view out, and the next run makes it again.
TEST_F(UpgradeBand053, Step059MakesTheUnitsViewAgainAfterARunEndedBetweenDropAndCreate)
{
    const auto columns = [](test::BaseSchemaDatabase& d) {
        return d.rows("SELECT TRIM(rf.RDB$FIELD_NAME) || ' ' || f.RDB$FIELD_LENGTH FROM RDB$RELATION_FIELDS rf"
                      " JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME = 'V_PB_S_JB'"
                      " ORDER BY rf.RDB$FIELD_POSITION");
    };
    db.upgrade("0.59");
    const QStringList whole = columns(db);
    ASSERT_TRUE(whole.contains(QStringLiteral("KOD_JB 15")));
    struct Cut {
        const char* what;
        bool widened;  // the column's change was committed too
    };
    for (const Cut& cut : {Cut{"after the drop", false}, Cut{"after the column's change", true}}) {
        SCOPED_TRACE(cut.what);
        test::BaseSchemaDatabase cutDb;
        cutDb.upgrade("0.58");
        cutDb.ddl("DROP VIEW V_PB_S_JB");
        if (cut.widened) cutDb.ddl("ALTER TABLE PB_S_JB ALTER KOD_JB TYPE VARCHAR(15)");
        cutDb.upgrade("0.59");
        EXPECT_EQ(columns(cutDb), whole);
    }
}

TEST_F(UpgradeBand053, Step066GivesEachCostRowTheTaskOfItsPositionUnderTheWaitWindow)
{
    db.upgrade("0.52");
    db.ui = {};
    db.upgrade("0.65");
    EXPECT_EQ(db.ui.settingsWrites, 1);  // 0.53 writes the missing program settings once
    const QVariant plan = insert("INSERT INTO PB_BUDZET_J (IDSPRAW, ROK, STATUS) VALUES (0, '2012', 1) RETURNING IDSPRAW");
    QVariantList positions;
    for (int task : {10, 20, 30}) {
        positions << insert("INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, WARTOSC, PRZEPLYW, ID_ZRFIN, ID_KONTR, STAT_KONTR)"
                            " VALUES (0, :P, :Z, 100, 'W', 0, 0, ' ') RETURNING IDD",
                            {{"P", plan}, {"Z", task}});
    }
    // The first two cost rows hang on another task than their position; the third is right.
    const struct { int pos; int task; } costs[] = {{0, 11}, {1, 99}, {2, 30}};
    for (const auto& c : costs)
        db.exec("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ROKB, ID_ZF, IDD, ID_UCHWALY, KWOTA) VALUES (:Z, '2012', '2012', 1, :I, 0, 50)",
                {{"Z", c.task}, {"I", positions[c.pos]}});
    db.ui = {};
    db.upgrade("0.66");
    EXPECT_EQ(rows("SELECT z.ID_ZADANIA FROM PB_ZADANIA_K z ORDER BY z.IDD"), QStringList({"10", "20", "30"}));
    EXPECT_EQ(db.ui.waits, QStringList{QString::fromUtf8("Naprawianie źródeł finansowania.\r\n\r\nMoże to potrwać nawet kilkadziesiąt minut.")});
    EXPECT_EQ(db.ui.waitMax, 2);
    EXPECT_EQ(db.ui.waitSteps, 2);
    EXPECT_EQ(db.ui.waitHides, 1);
}

// Step 0.80 commits the forecast items' table before its first items; a run ended in between
// leaves the table empty, and the next run seeds it.
TEST_F(UpgradeBand053, Step080SeedsTheForecastItemsAfterARunEndedBetweenTableAndItems)
{
    db.upgrade("0.80");
    const QStringList items = rows("SELECT ID, KOLEJ, NAZWA FROM PB_S_WPF ORDER BY ID");
    ASSERT_FALSE(items.isEmpty());

    test::BaseSchemaDatabase cutDb;
    cutDb.upgrade("0.80");
    cutDb.exec("DELETE FROM PB_S_WPF");
    cutDb.exec("UPDATE CONF SET PARSTR = '0.78' WHERE KOD = 'VerDB'");
    cutDb.upgrade("0.80");
    EXPECT_EQ(cutDb.rows("SELECT ID, KOLEJ, NAZWA FROM PB_S_WPF ORDER BY ID"), items);
    EXPECT_TRUE(cutDb.ui.errors.isEmpty()) << cutDb.ui.errors.join('\n').toStdString();
}
