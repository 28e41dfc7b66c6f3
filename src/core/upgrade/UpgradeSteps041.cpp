// Steps 0.41 to 0.52: the structural-funds dictionaries, expected execution, budget requests and
// the rights strings grown to 20 bytes.

#include "core/signin/SecMenuCatalog.h"
#include "core/upgrade/UpgradeStepsOld.h"

#include <QDate>
#include <QDateTime>
#include <QHash>

namespace tarvo::core {
namespace {

using Ctx = UpgradeContext;

QString q(const char* s) { return Utf8(s); }

// Inserts a row and gives the key its trigger drew.
QVariant insertReturning(Ctx& c, const QString& sql, const QVariantMap& params)
{
    // RETURNING hands its values back as a result row, so the new key is fetched with next() after
    // execute() and copied out before the statement closes. Without a row the result is a null
    // QVariant, which the caller has to expect.
    db::Statement s(c.conn(), sql);
    s.bindAll(params);
    s.execute();
    const QVariant id = s.next() ? s.value(0) : QVariant();
    s.close();
    return id;
}

// Table and column names cannot be bound as parameters, so they are spliced into the text and must
// come from literals in this code; the code value itself is bound. When several rows share a KOD
// the lowest id wins. Callers read a null result as "no such code".
QVariant idByKod(Ctx& c, const QString& table, const QString& idColumn, const QString& kod)
{
    return c.value(QStringLiteral("SELECT FIRST 1 %1 FROM %2 WHERE KOD = :K ORDER BY %1").arg(idColumn, table),
                   {{QStringLiteral("K"), kod}});
}

// Level rows of the classification, each inserted when its code is missing.
void ensureLevels(Ctx& c, std::initializer_list<const char*> levels)
{
    // KOD in this table is CHAR(15), and "Oś priorytetowa" and "Grupa programów" fill all 15
    // characters, so a longer level code would not fit.
    for (const char* level : levels) {
        if (!idByKod(c, QStringLiteral("PB_S_POZ_KLAS_UE"), QStringLiteral("ID_POZIOM"), q(level)).isNull()) continue;
        // The 0 makes room for the key that the table's trigger draws. The level name doubles as
        // code and description, which is why :K appears twice.
        c.strict(QStringLiteral("INSERT INTO PB_S_POZ_KLAS_UE (ID_POZIOM, KOD, NAZWA) VALUES (0, :K, :K)"), {{QStringLiteral("K"), q(level)}});
    }
}

// Turns a flat list, in which a parent precedes its children, into rows linked by ID_PARENT. The
// row's depth tells which earlier row is its parent, so the order of KlasUeTree() matters as much
// as its contents.
void seedKlasUeTree(Ctx& c)
{
    // One existing row is enough to skip the whole tree, so a rerun adds no duplicates, and a
    // table that was partly filled by other means is not completed.
    if (c.value(QStringLiteral("SELECT COUNT(*) FROM PB_S_KLAS_UE")).toInt() > 0) return;
    QHash<QString, QVariant> levelIds;
    // Indexed by depth, 1 to 4; slot 0 is not read. Each slot holds the key of the latest row
    // inserted at that depth, so a depth above 4 would run past the array.
    QVariant lastAtDepth[5] = {0, 0, 0, 0, 0};
    for (const KlasUeSeed& row : KlasUeTree()) {
        const QString level = q(row.level);
        if (!levelIds.contains(level)) {
            const QVariant id = idByKod(c, QStringLiteral("PB_S_POZ_KLAS_UE"), QStringLiteral("ID_POZIOM"), level);
            // ID_POZIOM is NOT NULL, and a level unknown here means the levels were not seeded
            // first. Stopping with the level's name says more than the database error would.
            if (id.isNull()) throw StepError(QStringLiteral("Brak poziomu klasyfikacji \"%1\".").arg(level));
            levelIds.insert(level, id);
        }
        // Roots get parent 0 because ID_PARENT is NOT NULL. For depths 1, 2, 3, 2 the fourth row
        // reads slot 1 and so hangs under the first row, beside the second.
        const QVariant parent = row.depth == 1 ? QVariant(0) : lastAtDepth[row.depth - 1];
        // The returned key has to be kept, since the trigger chooses it and the children of this
        // row need it as their ID_PARENT.
        lastAtDepth[row.depth] = insertReturning(
            c,
            QStringLiteral("INSERT INTO PB_S_KLAS_UE (ID_KLAS_UE, POZIOM, KOD, NAZWA, ID_PARENT, DATA_OD, DATA_DO, ID_POZIOM,"
                           " WOJEWODZTWA, LASTMODIFY, LASTOPERMOD)"
                           " VALUES (0, :POZIOM, :KOD, :NAZWA, :ID_PARENT, :DATA_OD, :DATA_DO, :ID_POZIOM, :WOJ, :LM, 0)"
                           " RETURNING ID_KLAS_UE"),
            {{QStringLiteral("POZIOM"), row.depth},
             {QStringLiteral("KOD"), q(row.kod)},
             {QStringLiteral("NAZWA"), q(row.nazwa)},
             {QStringLiteral("ID_PARENT"), parent},
             {QStringLiteral("DATA_OD"), row.firstRoot ? QDate(2004, 1, 1) : QDate(2007, 1, 1)},
             {QStringLiteral("DATA_DO"), QDate(2080, 12, 31)},
             {QStringLiteral("ID_POZIOM"), levelIds.value(level)},
             {QStringLiteral("WOJ"), row.wojewodztwa ? q(row.wojewodztwa) : QString()},
             {QStringLiteral("LM"), QDateTime(QDate(2007, 1, 1), QTime(0, 0))}});
        // Forgets the deeper rows of the branch just left. With depths 1, 2, 3, 2, 4 the last row
        // finds slot 3 empty and its insert fails on the NOT NULL parent, instead of quietly
        // attaching to the third row in the wrong branch.
        for (int d = row.depth + 1; d <= 4; ++d) lastAtDepth[d] = QVariant();
    }
}

void step041(Ctx& c)
{
    c.createKeyedTable(QStringLiteral("PB_ZADANIA_UE"), QStringLiteral("ID_UE"), QStringLiteral("PB_ZADANIA_UE_PRIMARY"),
                       QStringLiteral("TRIG_PB_ZADANIA_UE"),
                       WithText("KOD CHAR(15) NOT NULL, NAZWA CHAR(150), ID_KLAS_UE INTEGER NOT NULL, ID_KAT INTEGER,"
                                " OPIS %TEXT%, DATA_OD DATE NOT NULL, DATA_DO DATE NOT NULL"));
    c.createKeyedTable(QStringLiteral("PB_S_KLAS_UE"), QStringLiteral("ID_KLAS_UE"), QStringLiteral("PB_S_KLAS_UE_PRIMARY"),
                       QStringLiteral("TRIG_PB_S_KLAS_UE"),
                       WithText("POZIOM INTEGER NOT NULL, KOD VARCHAR(20) NOT NULL, NAZWA VARCHAR(200), ID_PARENT INTEGER NOT NULL,"
                                " OPIS %TEXT%, DATA_OD DATE NOT NULL, DATA_DO DATE NOT NULL, ID_POZIOM INTEGER NOT NULL,"
                                " WOJEWODZTWA CHAR(60), LASTMODIFY TIMESTAMP NOT NULL, LASTOPERMOD INTEGER NOT NULL"));
    c.createKeyedTable(QStringLiteral("PB_S_POZ_KLAS_UE"), QStringLiteral("ID_POZIOM"), QStringLiteral("PB_S_POZ_KLAS_UE_PRIMARY"),
                       QStringLiteral("TRIG_PB_S_POZ_KLAS_UE"), QStringLiteral("KOD CHAR(15) NOT NULL, NAZWA CHAR(150)"));
    c.createKeyedTable(QStringLiteral("PB_S_KATEGORIE_UE"), QStringLiteral("ID_KAT"), QStringLiteral("PB_S_KATEGORIE_UE_PRIMARY"),
                       QStringLiteral("TRIG_PB_S_KATEGORIE_UE"),
                       WithText("KOD CHAR(15) NOT NULL, NAZWA CHAR(150), OPIS %TEXT%, DATA_OD DATE NOT NULL, DATA_DO DATE NOT NULL"));
    c.createKeyedTable(QStringLiteral("PB_S_TYPY_ZRFIN"), QStringLiteral("ID_TYP"), QStringLiteral("PB_S_TYPY_ZRFIN_PRIMARY"),
                       QStringLiteral("TRIG_PB_S_TYPY_ZRFIN"), WithText("KOD CHAR(20) NOT NULL, NAZWA CHAR(150), OPIS %TEXT%"));

    // Must run before the tree, which looks up a level id for each row and throws when one is
    // absent. The three levels added at the end of this step come too late for the tree on a first
    // run.
    ensureLevels(c, {"Fundusze", "Program", "Priorytet", "Oś priorytetowa", "Grupa programów", "Typ programów"});
    seedKlasUeTree(c);

    const struct { const char* kod; const char* nazwa; } types[] = {
        {"Niekwalifikowane", "Niekwalifikowane"}, {"BG", "Budżet Gminy"}, {"UE", "Fundusze Strukturalne"}, {"BP", "Budżet Państwa"}};
    for (const auto& t : types) {
        // The check is by KOD alone, so a type that already exists keeps whatever NAZWA it has.
        if (!idByKod(c, QStringLiteral("PB_S_TYPY_ZRFIN"), QStringLiteral("ID_TYP"), q(t.kod)).isNull()) continue;
        c.strict(QStringLiteral("INSERT INTO PB_S_TYPY_ZRFIN (ID_TYP, KOD, NAZWA) VALUES (0, :K, :N)"),
                 {{QStringLiteral("K"), q(t.kod)}, {QStringLiteral("N"), q(t.nazwa)}});
    }
    c.commit();

    // Every financing source that exists now gets the type 'Niekwalifikowane'.
    if (c.requiredColumnPending(QStringLiteral("PB_S_ZRFIN"), QStringLiteral("ID_TYP"))) {
        // Relies on the types seeded above: the id was drawn by a trigger and can differ between
        // databases, so it is looked up by code.
        const QVariant unqualified = idByKod(c, QStringLiteral("PB_S_TYPY_ZRFIN"), QStringLiteral("ID_TYP"), QStringLiteral("Niekwalifikowane"));
        // The filler 0 and the WHERE ID_TYP = 0 belong together: existing rows start at 0 and the
        // update moves just those to the real type. If the lookup gave 7, they go from 0 to 7,
        // while rows that already have another type stay as they are.
        c.addNotNullColumn(QStringLiteral("PB_S_ZRFIN"), QStringLiteral("ID_TYP"), QStringLiteral("INTEGER"), QStringLiteral("0"),
                           QStringLiteral("UPDATE PB_S_ZRFIN SET ID_TYP = :T WHERE ID_TYP = 0"), {{QStringLiteral("T"), unqualified}});
    }
    ensureLevels(c, {"Działanie", "Poddziałanie", "Schemat"});
    c.commit();
    // The number ranges continue from step to step: 53 to 54 here, 55 to 69 in step 0.51 and 70 to
    // 73 in step 0.52. A new range must not overlap them.
    InsertAndDefault(c, 53, 54);
}

// Column tail shared by PB_PWYK and PB_PWYK_J, so a change here alters both tables. It has no
// leading or trailing comma and still holds the %TEXT% mark, which WithText must replace before
// the text reaches the database.
const char* const kPwykState =
    "STATUS INTEGER, DATAROZP DATE, STARTOPER INTEGER, DATAZATW DATE, ZATWOPER INTEGER, LASTMODIFY TIMESTAMP,"
    " LASTOPERMOD INTEGER, UWAGI %TEXT%";

void step042(Ctx& c)
{
    const QString state = WithText(kPwykState);
    c.createKeyedTable(QStringLiteral("PB_PWYK"), QStringLiteral("ID_PWYK"), QStringLiteral("PB_PWYK_PRIMARY"), QStringLiteral("TRIG_PB_PWYK"),
                       QStringLiteral("ROKB CHAR(4), DATA_PWYK DATE, ") + state);
    // The three tables form a chain: a PB_PWYK_J row points to PB_PWYK through ID_PWYK, and a
    // PB_PWYK_J_POZ row points to PB_PWYK_J through ID_PWYK_J. Both links are NOT NULL, but the
    // column lists declare no foreign key, so the database does not check that the parent exists.
    c.createKeyedTable(QStringLiteral("PB_PWYK_J"), QStringLiteral("ID_PWYK_J"), QStringLiteral("PB_PWYK_J_PRIMARY"),
                       QStringLiteral("TRIG_PB_PWYK_J"), QStringLiteral("ID_JB INTEGER, ROK CHAR(4), ID_PWYK INTEGER NOT NULL, ") + state);
    c.createKeyedTable(QStringLiteral("PB_PWYK_J_POZ"), QStringLiteral("ID_PWYK_J_POZ"), QStringLiteral("PB_PWYK_J_POZ_PRIMARY"),
                       QStringLiteral("TRIG_PB_PWYK_J_POZ"),
                       QStringLiteral("ID_PWYK_J INTEGER NOT NULL, PRZEPLYW CHAR(1), DZIAL CHAR(3), ROZDZIAL CHAR(5), PAR CHAR(3),"
                                      " PAR4 CHAR(1), ID_ZADANIA INTEGER, WARTOSC DOUBLE PRECISION"));
    c.addColumn(QStringLiteral("PB_UCHWALY"), QStringLiteral("ID_PWYK"), QStringLiteral("INTEGER"));
    c.addColumn(QStringLiteral("PB_BUDZET_J"), QStringLiteral("ID_PWYKJ"), QStringLiteral("INTEGER"));
}

void step043(Ctx& c)
{
    // CREATE VIEW fails if the view is already there, so a rerun needs the drop first. On a first
    // run there is nothing to drop, hence tryDdl here and ddl below.
    c.tryDdl(QStringLiteral("DROP VIEW V_PWYKZ_POZ"));
    // The outer join keeps positions whose ID_ZADANIA is null or matches no task; their six task
    // columns come out null. View columns are matched to the SELECT by position, so both lists
    // must change together.
    c.ddl(QStringLiteral(
        "CREATE VIEW V_PWYKZ_POZ (ID_PWYK_J_POZ, ID_PWYK_J, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW,\n"
        "  TYP_PG, KOD_Z, RODZAJ, TYP_RF, STATUS_WPI, GRUPA_WZP) AS\n"
        "SELECT poz.ID_PWYK_J_POZ, poz.ID_PWYK_J, poz.ID_ZADANIA, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.WARTOSC,\n"
        "  poz.PRZEPLYW, zad.TYP_PG, zad.KOD_Z, zad.RODZAJ, zad.TYP_RF, zad.STATUS_WPI, zad.GRUPA_WZP\n"
        "FROM PB_PWYK_J_POZ poz LEFT OUTER JOIN PB_ZADANIA zad ON zad.ID_ZADANIA = poz.ID_ZADANIA"));
}

void step044(Ctx& c)
{
    c.addColumn(QStringLiteral("PB_S_TYPY_ZRFIN"), QStringLiteral("RODZAJ"), QStringLiteral("CHAR(1) CHARACTER SET WIN1250"));
    // The column has just been added and is null in existing rows. A plain <> against null is not
    // true and would skip them; IS DISTINCT FROM counts null as different and still leaves rows
    // already marked 'V' alone.
    c.tolerant(QStringLiteral("UPDATE PB_S_TYPY_ZRFIN SET RODZAJ = 'V' WHERE KOD <> 'Niekwalifikowane' AND RODZAJ IS DISTINCT FROM 'V'"));
    c.tolerant(QStringLiteral("UPDATE PB_S_TYPY_ZRFIN SET RODZAJ = 'C' WHERE KOD = 'Niekwalifikowane' AND RODZAJ IS DISTINCT FROM 'C'"));
}

void step045(Ctx& c)
{
    CreateMappingTable(c, QStringLiteral("PB_MAPOWANIE_TYP_ZF"), QStringLiteral("ID_MAPTZF"),
                       QStringLiteral("PB_MAPOWANIE_PRIMARY_TYP_ZF"), QStringLiteral("TRIG_PB_MAPOWANIE_TYP_ZF"));
}

void step046(Ctx& c)
{
    c.createKeyedTable(QStringLiteral("PB_WNIOSKI"), QStringLiteral("ID_WNIOSKU"), QStringLiteral("PB_WNIOSKI_PRIMARY"),
                       QStringLiteral("TRIG_PB_WNIOSKI"),
                       WithText("ID_JB INTEGER, ROKB CHAR(4), STATUS INTEGER, PODTYP INTEGER, UWAGI %TEXT%, UWAGIJST %TEXT%,"
                                " DATA_W DATE, NR_W CHAR(25), TRESC_W %TEXT%, ID_DECYD INTEGER, ID_UCHWALY INTEGER, DATAROZP DATE,"
                                " STARTOPER INTEGER, LASTMODIFY TIMESTAMP, LASTOPERMOD INTEGER, DATAZATW DATE, ZATWOPER INTEGER,"
                                " DECYZJAJST TIMESTAMP, DECYZJAJST_OPER INTEGER"));
    // The constraint name contains a blank, which is legal only inside double quotes. Later DDL on
    // this constraint must use the same quotes, blank and letter case.
    c.createKeyedTable(QStringLiteral("PB_WNIOSEK_J"), QStringLiteral("IDSPRAW"), QStringLiteral("\"PB_ WNIOSEK_J_PRIMARY\""),
                       QStringLiteral("TRIG_PB_WNIOSEK_J"),
                       WithText("ID_JB INTEGER, ROK CHAR(4), STATUS INTEGER, WERSJA INTEGER, DATAROZP DATE, DATAZATW DATE,"
                                " DATAWYS DATE, LASTMODIFY TIMESTAMP, UWAGI %TEXT%, PRZEPLYW CHAR(1), ID_UCHWALY INTEGER NOT NULL,"
                                " ID_COMPARE INTEGER, VAL_R1 DOUBLE PRECISION, VAL_R2 DOUBLE PRECISION, VAL_R3 DOUBLE PRECISION,"
                                " VAL_I1 INTEGER, VAL_I2 INTEGER, VAL_I3 INTEGER, STARTOPER INTEGER, LASTOPERMOD INTEGER,"
                                " ZATWOPER INTEGER, ID_PWYKJ INTEGER"));
    c.createKeyedTable(QStringLiteral("PB_WNIOSEK_J_POZ"), QStringLiteral("IDD"), QStringLiteral("PB_WNIOSEK_J_POZ_PRIMARY"),
                       QStringLiteral("TRIG_PB_WNIOSEK_J_POZ"),
                       WithText("IDSPRAW INTEGER, ID_ZADANIA INTEGER, DZIAL CHAR(3), ROZDZIAL CHAR(5), PAR CHAR(3), PAR4 CHAR(1),"
                                " WARTOSC DOUBLE PRECISION, PRZEPLYW CHAR(1), UWAGI %TEXT%, ID_ZRFIN INTEGER NOT NULL,"
                                " ID_KONTR INTEGER NOT NULL, STAT_KONTR CHAR(1) NOT NULL"));
}

// Examples for one year, by the PODTYP values it holds: with 0 alone, the 0 becomes 8; with 0 and
// 2 it stays 0; with 0, 1 and 2 it becomes 8, because the amendment lifts the exception.
void step047(Ctx& c)
{
    // A budget resolution becomes a project unless its year has later resolutions and no amendment.
    c.tolerant(QStringLiteral("UPDATE PB_UCHWALY SET PODTYP = 8 WHERE PODTYP = 0 AND NOT ("
                              "ROKB IN (SELECT DISTINCT ROKB FROM PB_UCHWALY WHERE PODTYP > 1)"
                              " AND ROKB NOT IN (SELECT DISTINCT ROKB FROM PB_UCHWALY WHERE PODTYP = 1 AND ROKB IS NOT NULL))"));
}

void step049(Ctx& c)
{
    // Rows where STAT_KONTR is null do not pass the last test and stay null.
    c.tolerant(QStringLiteral("UPDATE PB_BUDZET_J_POZ SET STAT_KONTR = '' WHERE PRZEPLYW IN ('D', 'W') AND STAT_KONTR <> ''"));
}

void step050(Ctx& c)
{
    c.addColumn(QStringLiteral("PB_WNIOSKI"), QStringLiteral("DATAWYS"), QStringLiteral("DATE"));
    c.addColumn(QStringLiteral("PB_WNIOSKI"), QStringLiteral("DATAWYSJST"), QStringLiteral("DATE"));
}

void step051(Ctx& c) { InsertAndDefault(c, 55, 69); }

void step052(Ctx& c)
{
    c.conn().reconnect();
    // The strings grow to 20 bytes: the ten old bytes, then ten bytes that carry no right.
    for (const char* col : {"RIGHTS_R", "RIGHTS_W"}) {
        // The length check lets a rerun skip the ALTER and keeps a wider column from being cut.
        // Firebird pads OCTETS with zero bytes rather than blanks, so a widened value first reads
        // as its ten old bytes and ten zeros.
        if (c.columnLength(QStringLiteral("S_SEC_R"), QLatin1String(col)) < 20)
            c.ddl(QStringLiteral("ALTER TABLE S_SEC_R ALTER %1 TYPE CHAR(20) CHARACTER SET OCTETS").arg(QLatin1String(col)));
    }
    struct Row {
        QVariantMap key;
        QVariant read, write;
    };
    // All rows are read into memory and the cursor is closed before the first UPDATE, so the table
    // is not changed while it is being read.
    QList<Row> rows;
    {
        db::Statement s(c.conn(), QStringLiteral("SELECT ID_SYS, USERID, HIST, TYP, ID_POZ, RIGHTS_R, RIGHTS_W FROM S_SEC_R"));
        s.execute();
        while (s.next()) {
            Row r;
            const char* names[] = {"ID_SYS", "USERID", "HIST", "TYP", "ID_POZ"};
            // The names follow the SELECT order and also serve as the placeholder names in the
            // UPDATE below, so all three places must agree.
            for (int i = 0; i < 5; ++i) r.key.insert(QLatin1String(names[i]), s.value(i));
            r.read = s.value(5);
            r.write = s.value(6);
            rows.append(r);
        }
        s.close();
    }
    const auto widened = [](const QVariant& v) -> QVariant {
        if (v.isNull()) return v;
        // Whatever stood after byte ten is dropped: ten old bytes and ten zeros become the same
        // ten bytes and ten times 0x80. The null test above keeps null rights null rather than
        // turning them into an empty set.
        return FitRights(v.toByteArray().left(10), 10) + QByteArray(10, char(0x80));
    };
    for (const Row& r : rows) {
        const QVariant read = widened(r.read);
        const QVariant write = widened(r.write);
        // Skips rows already in the final form. If just one of the two strings differs, both are
        // written, the other with its old value.
        if (read == r.read && write == r.write) continue;
        QVariantMap p = r.key;
        p.insert(QStringLiteral("R"), read);
        p.insert(QStringLiteral("W"), write);
        c.strict(QStringLiteral("UPDATE S_SEC_R SET RIGHTS_R = :R, RIGHTS_W = :W WHERE ID_SYS = :ID_SYS AND USERID = :USERID"
                                " AND HIST = :HIST AND TYP = :TYP AND ID_POZ = :ID_POZ"),
                 p);
    }
    c.commit();
    // Must follow the widening, which resets the last ten bytes and would wipe rights set there
    // earlier.
    InsertSecMenuRows(c, 70, 73);
    // The later exchange rights start as the older ones: imports from K_Imp, exports from K_Exp.
    CloneRightsBit(c, 70, 31);
    // The first number is the new right, the second the one it is copied from.
    CloneRightsBit(c, 71, 32);
    CloneRightsBit(c, 72, 31);
    CloneRightsBit(c, 73, 32);
    c.commit();
}

}  // namespace

std::vector<UpgradeStep> UpgradeSteps041()
{
    using G = StepGuard;
    // Later entries build on earlier ones: 0.43 reads the tables of 0.42, 0.44 alters a table from
    // 0.41, and 0.50 extends PB_WNIOSKI from 0.46. The order therefore has to stay ascending.
    return {
        {QStringLiteral("0.41"), G::PassOver, step041},
        {QStringLiteral("0.42"), G::PassOver, step042},
        {QStringLiteral("0.43"), G::PassOver, step043},
        {QStringLiteral("0.44"), G::PassOver, step044},
        {QStringLiteral("0.45"), G::PassOver, step045},
        {QStringLiteral("0.46"), G::Rollback, step046},
        {QStringLiteral("0.47"), G::Rollback, step047},
        {QStringLiteral("0.49"), G::Rollback, step049},
        {QStringLiteral("0.50"), G::Rollback, step050},
        {QStringLiteral("0.51"), G::Rollback, step051},
        {QStringLiteral("0.52"), G::Rollback, step052},
    };
}

}  // namespace tarvo::core
