// The every-start repairs at the head of the chain and steps 0.2 to 0.40.

#include "core/signin/Passwords.h"
#include "core/signin/SecMenuCatalog.h"
#include "core/upgrade/UpgradeStepsOld.h"

#include <QDate>
#include <QDateTime>

namespace tarvo::core {
namespace {

using Ctx = UpgradeContext;

QString q(const char* s) { return Utf8(s); }

// ---------- shared pieces ----------

QVariantList column(Ctx& c, const QString& sql, const QVariantMap& params = {})
{
    // Collects the first column of the whole result and closes the statement before returning, so
    // a caller can update the table it has just read while walking through the list.
    db::Statement s(c.conn(), sql);
    s.bindAll(params);
    s.execute();
    QVariantList out;
    while (s.next()) out << s.value(0);
    s.close();
    return out;
}

// ---------- the every-start repairs ----------
// They run at every start, mostly finding nothing to do: what they check is read once, and their
// statements share one transaction (RunUpgradeChain); a column they add commits on its own.

void repairsHead(Ctx& c)
{
    // The tables whose columns the repairs below look for.
    c.readCatalog({QStringLiteral("PB_UCHWALY"), QStringLiteral("PB_BUDZET_J"), QStringLiteral("PB_S_JB"),
                   QStringLiteral("PB_ZADANIA_K"), QStringLiteral("PB_ZADANIA"), QStringLiteral("PB_S_JB_TYPY")});
    // 1-3: the date from which a resolution applies. The resolutions are missing only when their move
    // behind the view was cut short between dropping the table and creating the view; that step
    // completes the move, and the view carries the column.
    if (c.relationExists(QStringLiteral("PB_UCHWALY"))) {
        // The plain copy of DATA_U is needed just once, at the start that adds the column; later
        // starts go straight to the corrections below.
        if (c.addColumn(QStringLiteral("PB_UCHWALY"), QStringLiteral("DATA_UOD"), QStringLiteral("DATE")))
            c.strict(QStringLiteral("UPDATE PB_UCHWALY SET DATA_UOD = DATA_U"));
        {
            // Prepared once and run for each year. A budget resolution of 2007 gets 2007-01-01 if
            // its date is empty or still equal to DATA_U; a different date entered by hand is
            // kept. The last condition leaves out rows that already have the right date, so they
            // are not written again at each start.
            db::Statement firstOfYear(c.conn(), QStringLiteral("UPDATE PB_UCHWALY SET DATA_UOD = :DATA0 WHERE ROKB = :ROKB"
                                                               " AND (DATA_UOD IS NULL OR DATA_UOD = DATA_U) AND TYPSPR = 'PB'"
                                                               " AND DATA_UOD IS DISTINCT FROM :DATA0"));
            // Only the years holding a budget resolution that the update would take.
            for (const QVariant& year : column(c, QStringLiteral("SELECT DISTINCT ROKB FROM PB_UCHWALY WHERE ROKB IS NOT NULL"
                                                                 " AND TYPSPR = 'PB' AND (DATA_UOD IS NULL OR DATA_UOD = DATA_U)"))) {
                // The year is stored as text and may be padded or not be a number at all. A value
                // that gives no date is skipped, and its resolutions are left to the update after
                // the loop.
                bool ok = false;
                const int y = year.toString().trimmed().toInt(&ok);
                const QDate first(y, 1, 1);
                if (!ok || !first.isValid()) continue;
                // The year is bound as it was read, not as the parsed number, so that it matches
                // the stored value again.
                firstOfYear.bindAll({{QStringLiteral("DATA0"), first}, {QStringLiteral("ROKB"), year}});
                firstOfYear.execute();
            }
        }
        // Takes what the loop left empty: resolutions of other types and those whose year gave no
        // date. Without a DATA_U there is nothing to copy, and the row stays as it is.
        c.strict(QStringLiteral("UPDATE PB_UCHWALY SET DATA_UOD = DATA_U WHERE DATA_UOD IS NULL AND DATA_U IS NOT NULL"));
    }
    // 4-5: columns of unit plans and units.
    c.addColumn(QStringLiteral("PB_BUDZET_J"), QStringLiteral("ID_COMPARE"), QStringLiteral("INTEGER"));
    // This and the next two columns are read by the view V_PB_S_JB, so they have to exist before
    // step 0.29 creates it.
    c.addColumn(QStringLiteral("PB_S_JB"), QStringLiteral("NIP"), QStringLiteral("VARCHAR(13) CHARACTER SET WIN1250"));
    c.addColumn(QStringLiteral("PB_S_JB"), QStringLiteral("BANK"), QStringLiteral("VARCHAR(200) CHARACTER SET WIN1250"));
    c.addColumn(QStringLiteral("PB_S_JB"), QStringLiteral("KONTO"), QStringLiteral("VARCHAR(50) CHARACTER SET WIN1250"));
    // 6
    c.strict(QStringLiteral("UPDATE PB_S_GRUPY_PAR SET LEVEL_GRP = 0 WHERE LEVEL_GRP IS NULL"));
    // 7-8: the budget year and the position of a task's cost rows join their key.
    const QString zk = QStringLiteral("PB_ZADANIA_K");
    const QString zkPk = QStringLiteral("PB_ZADANIA_K_PRIMARY");
    // The year joins the key once, when the column is introduced; after that this branch is passed
    // over.
    if (c.requiredColumnPending(zk, QStringLiteral("ROKB"))) {
        // Existing rows first get an empty text, as the column allows no NULL, and the fill
        // statement then replaces it with the row's own ROK. Testing for the empty text keeps
        // years that are already filled.
        c.addNotNullColumn(zk, QStringLiteral("ROKB"), QStringLiteral("CHAR(4) CHARACTER SET WIN1250"), QStringLiteral("''"),
                           QStringLiteral("UPDATE PB_ZADANIA_K SET ROKB = ROK WHERE ROKB = ''"));
        // The key still contains the task, the year and the source, so the added ROKB can only
        // make it finer.
        c.rebuildPrimaryKey(zk, zkPk, {QStringLiteral("ID_ZADANIA"), QStringLiteral("ROKB"), QStringLiteral("ROK"), QStringLiteral("ID_ZF")});
    }
    // Existing rows get position 0, so widening the key with IDD cannot make two of them collide.
    if (c.addColumn(zk, QStringLiteral("IDD"), QStringLiteral("INTEGER DEFAULT 0 NOT NULL"))) {
        c.rebuildPrimaryKey(zk, zkPk,
                            {QStringLiteral("ID_ZADANIA"), QStringLiteral("ROKB"), QStringLiteral("ROK"), QStringLiteral("ID_ZF"),
                             QStringLiteral("IDD")});
    }
}

void repairsAfter026(Ctx& c)
{
    // The zero is filled in only at the start that adds the column; a NULL written later is left
    // alone.
    if (c.addColumn(QStringLiteral("PB_ZADANIA"), QStringLiteral("ID_INWESTOR"), QStringLiteral("INTEGER")))
        c.strict(QStringLiteral("UPDATE PB_ZADANIA SET ID_INWESTOR = 0 WHERE ID_INWESTOR IS NULL"));
    // A text setting passes its value as the last argument and leaves the one before it empty;
    // numeric settings such as UsrCap do the opposite. The prefix SB_ together with the number 100
    // from ZadStd gives SB_100, the task code that the first B120 forecast formula tests.
    c.ensureConfRow(QStringLiteral("pzB"), 0, q("prefix dla bieżących zadań standardowych"), {}, QStringLiteral("SB_"));
    c.ensureConfRow(QStringLiteral("pzM"), 0, q("prefix dla majątkowych zadań standardowych"), {}, QStringLiteral("SM_"));
    c.ensureConfRow(QStringLiteral("ZadStd"), 0, q("lista zadań standardowych"), {}, QStringLiteral("100, 200"));
    c.ensureConfRow(QStringLiteral("ZadS_G"), 0, q("nazwa zadania standardowego w części gminnej"), {}, q("(część gminna)"));
    c.ensureConfRow(QStringLiteral("ZadS_P"), 0, q("nazwa zadania standardowego w części powiatowej"), {}, q("(część powiatowa)"));
    // The forecast formulas take units whose type has BUDZET=0. A NULL would not meet that test,
    // and the plans of such units would be missing from the sums, hence the fill.
    if (c.addColumn(QStringLiteral("PB_S_JB_TYPY"), QStringLiteral("BUDZET"), QStringLiteral("INTEGER")))
        c.strict(QStringLiteral("UPDATE PB_S_JB_TYPY SET BUDZET = 0 WHERE BUDZET IS NULL"));
    for (const char* col : {"VAL_R1", "VAL_R2", "VAL_R3"})
        c.addColumn(QStringLiteral("PB_BUDZET_J"), QLatin1String(col), QStringLiteral("DOUBLE PRECISION"));
    for (const char* col : {"VAL_I1", "VAL_I2", "VAL_I3"})
        c.addColumn(QStringLiteral("PB_BUDZET_J"), QLatin1String(col), QStringLiteral("INTEGER"));
    // Financing tasks carry the flows of revenue and outgoings.
    c.strict(QStringLiteral("UPDATE PB_ZADANIA SET PRZEPLYW = 'P' WHERE PRZEPLYW = 'D' AND TYP_RF = 'F'"));
    // Like the update before it, this one produces rows that no longer meet its own condition, so
    // the next start touches only financing tasks that have come in with the old flow since.
    c.strict(QStringLiteral("UPDATE PB_ZADANIA SET PRZEPLYW = 'R' WHERE PRZEPLYW = 'W' AND TYP_RF = 'F'"));
    // Unit plan versions of a resolution whose organ plan is adopted are archived unless adopted
    // (the status as two ranges, so that the index on it finds the few plans still open).
    c.strict(QStringLiteral("UPDATE PB_BUDZET_J SET STATUS = 10"
                            " WHERE (STATUS < 9 OR STATUS > 10)"
                            " AND ID_UCHWALY IN (SELECT ID_UCHWALY FROM PB_BUDZET_O WHERE STATUS = 9)"));
}

// Runs at each start, so cost rows that arrive with the old letter later on are converted as well.
void repairsAfter032(Ctx& c) { c.strict(QStringLiteral("UPDATE PB_ZADANIA_K SET RODZAJ = 'P' WHERE RODZAJ = 'Z'")); }

void repairsAfter034(Ctx& c)
{
    c.ensureConfRow(QStringLiteral("ZStdT"), 0, q("zadania standardowe dla B/M"), {}, QStringLiteral("BM"));
}

// ---------- views ----------

// Plan positions with their header, groups and classification names; `d` is "D" or "W".
QString bjpParView(const QString& d)
{
    // The letter selects the dictionaries S_PARD and S_PARD4 or S_PARW and S_PARW4, and the prefix
    // names the view's columns, so "D" gives SPD_DPOCZ. The inner join with the dictionary drops
    // positions whose paragraph is not in it. The group and classification joins do not test
    // dates: a position whose paragraph is in two groups comes out twice, and whoever sums WARTOSC
    // must first narrow the groups and periods by the date columns the view offers.
    const QString p = d == QLatin1String("D") ? QStringLiteral("SPD") : QStringLiteral("SPW");
    return QStringLiteral(
               "CREATE VIEW V_BJP_PAR{D} (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW,\n"
               "  ID_UCHWALY, STATUS, BJ_PRZEPLYW, ID_GRZ, GZ_DATA_OD, GZ_DATA_DO, ID_GRPAR, GP_DATA_OD, GP_DATA_DO,\n"
               "  {P}_DPOCZ, {P}_DKON, {P}_NAZWAPAR, {P}_HIST, NAZWAPAR4, DZ_DPOCZ, DZ_DKON, NAZWADZIAL, HISTORIA,\n"
               "  RZ_DPOCZ, RZ_DKON, NAZWAROZDZIAL, RZ_HIST, NAZWASGZ, SGZ_DATA_OD, SGZ_DATA_DO) AS\n"
               "SELECT poz.IDD, poz.IDSPRAW, poz.ID_ZADANIA, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.WARTOSC,\n"
               "  poz.PRZEPLYW, bj.ID_UCHWALY, bj.STATUS, bj.PRZEPLYW, gz.ID_GRZ, gz.DATA_OD, gz.DATA_DO,\n"
               "  gp.ID_GRPAR, gp.DATA_OD, gp.DATA_DO, sp.DPOCZ, sp.DKON, sp.NAZWA, sp.HIST, sp4.NAZWA,\n"
               "  dz.DPOCZ, dz.DKON, dz.NAZWA, dz.HISTORIA, rz.DPOCZ, rz.DKON, rz.NAZWA, rz.HIST,\n"
               "  sgz.NAZWA, sgz.DATA_OD, sgz.DATA_DO\n"
               "FROM PB_BUDZET_J_POZ poz\n"
               "  INNER JOIN PB_BUDZET_J bj ON bj.IDSPRAW = poz.IDSPRAW\n"
               "  INNER JOIN S_PAR{D} sp ON sp.PAR = poz.PAR\n"
               "  LEFT OUTER JOIN S_PAR{D}4 sp4 ON sp4.PAR4 = poz.PAR4\n"
               "  LEFT OUTER JOIN PB_GRUPY_Z gz ON gz.ID_ZADANIA = poz.ID_ZADANIA\n"
               "  LEFT OUTER JOIN PB_S_GRUPYZ sgz ON sgz.ID_GRZ = gz.ID_GRZ\n"
               "  LEFT OUTER JOIN PB_GRUPY_PAR gp ON gp.PAR = poz.PAR\n"
               "  LEFT OUTER JOIN S_DZIAL dz ON dz.DZIAL = poz.DZIAL\n"
               "  LEFT OUTER JOIN S_ROZDZ rz ON rz.DZIAL = poz.DZIAL AND rz.ROZDZIAL = poz.ROZDZIAL")
        .replace(QLatin1String("{D}"), d)
        .replace(QLatin1String("{P}"), p);
}

// The names in the header match the select list by position, so a column has to be added at the
// same place in both. The task is joined outer, so a position without one stays in the view with
// empty task columns.
const char* const kVBjzPoz =
    "CREATE VIEW V_BJZPOZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW, ID_ZRFIN,\n"
    "  ID_KONTR, STAT_KONTR, TYP_PG, KOD_Z, RODZAJ, TYP_RF, STATUS_WPI, GRUPA_WZP) AS\n"
    "SELECT poz.IDD, poz.IDSPRAW, poz.ID_ZADANIA, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.WARTOSC,\n"
    "  poz.PRZEPLYW, poz.ID_ZRFIN, poz.ID_KONTR, poz.STAT_KONTR, zad.TYP_PG, zad.KOD_Z, zad.RODZAJ, zad.TYP_RF,\n"
    "  zad.STATUS_WPI, zad.GRUPA_WZP\n"
    "FROM PB_BUDZET_J_POZ poz LEFT OUTER JOIN PB_ZADANIA zad ON zad.ID_ZADANIA = poz.ID_ZADANIA";

// The unit is joined to its parent inner, so a unit whose ID_PARENT matches no unit would vanish
// from the view. Step 0.29 therefore makes units without a parent their own parents before it
// creates the view.
const char* const kVPbSJb =
    "CREATE VIEW V_PB_S_JB (ID_JB, KOD_JB, TYP_JB, SKROT, NAZWA, MIASTO, ULICA, PNA, POCZTA, TEL1, TEL2, TEL3,\n"
    "  KONTAKT, EMAIL, UWAGI, REGON, REGON2, WK, PK, GK, GT, PT, KIEROWNIK, KSIEGOWY, KIEROWNIK_F, KSIEGOWY_F,\n"
    "  DPOCZ, DKON, NIP, BANK, KONTO, ID_PARENT, KOD_PARENT) AS\n"
    "SELECT jb.ID_JB, jb.KOD_JB, jb.TYP_JB, jb.SKROT, jb.NAZWA, jb.MIASTO, jb.ULICA, jb.PNA, jb.POCZTA, jb.TEL1,\n"
    "  jb.TEL2, jb.TEL3, jb.KONTAKT, jb.EMAIL, jb.UWAGI, jb.REGON, jb.REGON2, jb.WK, jb.PK, jb.GK, jb.GT, jb.PT,\n"
    "  jb.KIEROWNIK, jb.KSIEGOWY, jb.KIEROWNIK_F, jb.KSIEGOWY_F, jb.DPOCZ, jb.DKON, jb.NIP, jb.BANK, jb.KONTO,\n"
    "  jb.ID_PARENT, jb1.KOD_JB\n"
    "FROM PB_S_JB jb  INNER JOIN PB_S_JB jb1 ON jb1.ID_JB = jb.ID_PARENT";

// ---------- steps ----------

void step020(Ctx& c)
{
    // createTable takes an object's name and its full CREATE text, and serves for views as well as
    // for tables.
    c.createTable(QStringLiteral("V_BJP_PARD"), bjpParView(QStringLiteral("D")));
    c.createTable(QStringLiteral("V_BJP_PARW"), bjpParView(QStringLiteral("W")));
}

// The first of four mapping tables of the same shape; 0.27 and 0.37 add the others through the
// same helper.
void step021(Ctx& c)
{
    CreateMappingTable(c, QStringLiteral("PB_MAPOWANIE"), QStringLiteral("ID_MAP"), QStringLiteral("PB_MAPOWANIE_PRIMARY"),
                       QStringLiteral("TRIG_PB_MAPOWANIE"));
}

const char* const kCreateUser =
    "CREATE TABLE USER_ (\n"
    "  ID            INTEGER NOT NULL,\n"
    "  USERID        CHAR(15) NOT NULL,\n"
    "  PAS           VARCHAR(128) CHARACTER SET WIN1250 COLLATE PXW_PLK,\n"
    "  PTYPE         SMALLINT NOT NULL,\n"
    "  PASS_HASH     SMALLINT NOT NULL,\n"
    "  PREV_PASS     VARCHAR(128) CHARACTER SET WIN1250 COLLATE PXW_PLK,\n"
    "  LAST_PASS_CH  DATE NOT NULL,\n"
    "  NEXT_PASS_CH  DATE NOT NULL,\n"
    "  FAIL_CNT      SMALLINT NOT NULL,\n"
    "  FAIL_MAX      SMALLINT NOT NULL,\n"
    "  FAIL_LAST     DATE NOT NULL,\n"
    "  ISACTIVE      SMALLINT NOT NULL,\n"
    "  CREATOR       INTEGER NOT NULL,\n"
    "  CR_DATE       DATE NOT NULL,\n"
    "  OPERATOR_     INTEGER NOT NULL,\n"
    "  OP_DATE       DATE NOT NULL,\n"
    "  IMIE          VARCHAR(15) CHARACTER SET WIN1250 COLLATE PXW_PLK,\n"
    "  NAZWISKO      VARCHAR(20) CHARACTER SET WIN1250 COLLATE PXW_PLK,\n"
    "  TEL1          VARCHAR(15) CHARACTER SET WIN1250 COLLATE PXW_PLK,\n"
    "  TEL2          VARCHAR(15) CHARACTER SET WIN1250 COLLATE PXW_PLK,\n"
    "  CONTACT       VARCHAR(128) CHARACTER SET WIN1250 COLLATE PXW_PLK,\n"
    "  POSITION_     VARCHAR(20) CHARACTER SET WIN1250 COLLATE PXW_PLK,\n"
    "  ID_JEDN       INTEGER,\n"
    "  NOTE          BLOB SUB_TYPE TEXT SEGMENT SIZE 80 CHARACTER SET WIN1250,\n"
    "  CONSTRAINT USER_PRIMARY PRIMARY KEY (ID),\n"
    "  CONSTRAINT USER_USERID_UNIQUE UNIQUE (USERID))";

// An Argon2id digest is about a hundred characters; the old columns held 35.
constexpr int kPasswordColumnLength = 128;

// Treats a missing or empty USER_ differently from one with accounts: the first is created anew,
// the second is kept and only widened. In both cases the trigger and the starting accounts follow,
// so an existing database also gets those of the four logins it lacks.
void step022(Ctx& c)
{
    const QString user = QStringLiteral("USER_");
    // The count runs only if the table exists, since selecting from a missing table would be an
    // error.
    const bool hasAccounts = c.relationExists(user) && c.value(QStringLiteral("SELECT COUNT(*) FROM USER_")).toInt() > 0;
    if (!hasAccounts) {
        // The table is made anew in its current shape, as it always was.
        if (c.relationExists(user)) c.ddl(QStringLiteral("DROP TABLE USER_"));
        c.ddl(QString::fromLatin1(kCreateUser));
    } else {
        // Accounts that exist already are kept; only the password columns grow.
        for (const char* col : {"PAS", "PREV_PASS"}) {
            // Comparing the widths first means that a column already at 128 or more is not
            // altered: one of 35 grows, and a second run finds nothing to do.
            if (c.columnLength(user, QLatin1String(col)) < kPasswordColumnLength)
                c.ddl(QStringLiteral("ALTER TABLE USER_ ALTER %1 TYPE VARCHAR(%2)").arg(QLatin1String(col)).arg(kPasswordColumnLength));
        }
    }
    // Must come before the inserts: the accounts are all written with ID 0 while ID is the primary
    // key, so the trigger has to give each one its own number.
    c.createKeyTrigger(QStringLiteral("TRIG_USER_ID"), user, QStringLiteral("ID"));

    // The starting accounts: an empty password, stored as a digest, to be changed at the first sign-in.
    const QDate today = QDate::currentDate();
    const QString emptyDigest = PasswordHash(QString());
    const struct { const char* login; const char* position; } accounts[] = {
        {"ADM", "Administrator"}, {"KSIE", "Księgowy/Księgowa"}, {"OPER", "Operator"}, {"SKAR", "Skarbnik"}};
    for (const auto& a : accounts) {
        // A login that is already in the table keeps its row, with its password and position
        // untouched.
        if (c.value(QStringLiteral("SELECT COUNT(*) FROM USER_ WHERE USERID = :L"), {{QStringLiteral("L"), q(a.login)}}).toInt() > 0)
            continue;
        // The value in PASS_HASH tells how PAS is stored and that it must be changed, so the two
        // have to be written together. The columns not named here allow NULL and stay empty.
        c.strict(QStringLiteral("INSERT INTO USER_ (ID, USERID, PAS, PTYPE, PASS_HASH, LAST_PASS_CH, NEXT_PASS_CH, FAIL_CNT,"
                                " FAIL_MAX, FAIL_LAST, ISACTIVE, CREATOR, CR_DATE, OPERATOR_, OP_DATE, POSITION_)"
                                " VALUES (0, :USERID, :PAS, 0, :HASH, :TODAY, :TODAY, 0, 0, :TODAY, -1, 0, :TODAY, 0, :TODAY, :POS)"),
                 {{QStringLiteral("USERID"), q(a.login)},
                  {QStringLiteral("PAS"), emptyDigest},
                  {QStringLiteral("HASH"), int(phArgon2idMustChange)},
                  {QStringLiteral("TODAY"), today},
                  {QStringLiteral("POS"), q(a.position)}});
    }
    c.ensureConfRow(QStringLiteral("UsrCap"), 0, q("Caps ID użytkownika"), 1, {});
}

void step023(Ctx& c)
{
    // On the first run there may be no view to drop. Dropping it beforehand lets the step put the
    // current definition in place of an older one.
    c.tryDdl(QStringLiteral("DROP VIEW V_BJZPOZ"));
    c.ddl(QString::fromLatin1(kVBjzPoz));
}

// Makes the table from scratch, so rows added to it before this step runs are lost.
void step024(Ctx& c)
{
    c.tryDdl(QStringLiteral("DROP TABLE PB_S_PRZEPLYWY"));
    c.ddl(QStringLiteral("CREATE TABLE PB_S_PRZEPLYWY (PRZEPLYW CHAR(1) CHARACTER SET WIN1250, KOLEJ1 INTEGER NOT NULL,"
                         " CONSTRAINT PB_S_PRZEPLYWY_PRIMARY PRIMARY KEY (KOLEJ1))"));
    // The order number is the primary key, so two flows cannot share one. The steps of ten leave
    // room for another flow in between.
    const struct { const char* flow; int order; } rows[] = {{"S", 10}, {"D", 20}, {"P", 30}, {"W", 40}, {"R", 50}};
    for (const auto& r : rows)
        c.tolerant(QStringLiteral("INSERT INTO PB_S_PRZEPLYWY (PRZEPLYW, KOLEJ1) VALUES (:P, :K)"),
                   {{QStringLiteral("P"), q(r.flow)}, {QStringLiteral("K"), r.order}});
}

void step025(Ctx& c)
{
    c.createTable(QStringLiteral("PB_HARM_J"),
                  QStringLiteral("CREATE TABLE PB_HARM_J (ID_HARM INTEGER NOT NULL PRIMARY KEY, ID_BUDZET_J INTEGER NOT NULL,"
                                 " STATUS INTEGER, WERSJA INTEGER, DATAROZP DATE, STARTOPER INTEGER, DATAZATW DATE,"
                                 " ZATWOPER INTEGER, DATAWYS DATE, LASTMODIFY DATE, LASTOPERMOD INTEGER,"
                                 " UWAGI BLOB SUB_TYPE TEXT SEGMENT SIZE 80)"));
    // The generator comes first because the body of the trigger refers to it.
    c.createGenerator(QStringLiteral("GEN_PB_HARM_J"));
    // A number is drawn only when ID_HARM is NULL; an id given by the insert, zero included, is
    // kept.
    c.createTrigger(QStringLiteral("TRIGGER_PB_HARM_J"),
                    QStringLiteral("CREATE TRIGGER TRIGGER_PB_HARM_J FOR PB_HARM_J ACTIVE BEFORE INSERT POSITION 0 AS\n"
                                   "BEGIN\n  IF (NEW.ID_HARM IS NULL) THEN NEW.ID_HARM = GEN_ID(GEN_PB_HARM_J, 1);\nEND"));
    // The column list is assembled in a fixed order: two ids, M1 to M12, SCHEMA_ID and S1 to S12,
    // 27 columns altogether. The table declares no key, so nothing here prevents two rows for the
    // same position.
    QString cols = QStringLiteral("ID_HARM INTEGER NOT NULL, ID_BUDZET_J_POZ INTEGER NOT NULL");
    for (int m = 1; m <= 12; ++m) cols += QStringLiteral(", M%1 DOUBLE PRECISION").arg(m);
    cols += QStringLiteral(", SCHEMA_ID INTEGER");
    for (int m = 1; m <= 12; ++m) cols += QStringLiteral(", S%1 CHAR(15)").arg(m);
    c.createTable(QStringLiteral("PB_HARM_J_POZ"), QStringLiteral("CREATE TABLE PB_HARM_J_POZ (%1)").arg(cols));
}

void step026(Ctx& c)
{
    // The subtypes are assigned only when the column is new, so values changed afterwards survive
    // a repeated run. A resolution whose TYPSPR is NULL meets neither of the two conditions and is
    // not set by them.
    if (c.addColumn(QStringLiteral("PB_UCHWALY"), QStringLiteral("PODTYP"), QStringLiteral("INTEGER DEFAULT 0"))) {
        c.strict(QStringLiteral("UPDATE PB_UCHWALY SET PODTYP = 2 WHERE TYPSPR <> 'PB'"));
        c.strict(QStringLiteral("UPDATE PB_UCHWALY SET PODTYP = 0 WHERE TYPSPR = 'PB'"));
    }
    // Stands outside the condition, so it converts status 0 whenever the step runs, whether or not
    // the column was there before.
    c.strict(QStringLiteral("UPDATE PB_UCHWALY SET STATUS = 9 WHERE STATUS = 0"));
}

void step027(Ctx& c)
{
    CreateMappingTable(c, QStringLiteral("PB_MAPOWANIE_ZF"), QStringLiteral("ID_MAPF"), QStringLiteral("PB_MAPOWANIE_PRIMARY_ZF"),
                       QStringLiteral("TRIG_PB_MAPOWANIE_ZF"));
    // Removes the paragraphs of this flow so that the three inserts below do not meet rows of an
    // earlier run.
    c.tolerant(QStringLiteral("DELETE FROM S_PARD WHERE PRZEPLYW = 'S'"));
    c.commit();
    const struct { const char* par; const char* name; } rows[] = {
        {"S01", "Stan środków pieniężnych na początek roku"}, {"S02", "Zobowiązania (saldo)"}, {"S03", "Należności (saldo)"}};
    // The new paragraphs are valid from 2005-01-01 to 2080-12-31 and have HIST 0, which is written
    // directly in the statement.
    for (const auto& r : rows)
        c.strict(QStringLiteral("INSERT INTO S_PARD (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW)"
                                " VALUES (:PAR, 0, :NAZWA, 'GPWZM', :DPOCZ, :DKON, 'S')"),
                 {{QStringLiteral("PAR"), q(r.par)},
                  {QStringLiteral("NAZWA"), q(r.name)},
                  {QStringLiteral("DPOCZ"), QDate(2005, 1, 1)},
                  {QStringLiteral("DKON"), QDate(2080, 12, 31)}});
    // Moves the positions of flow S to S01, whichever paragraph they had. The comparison also
    // catches a NULL paragraph, which a plain <> would miss, and leaves out positions that already
    // have S01.
    c.tolerant(QStringLiteral("UPDATE PB_BUDZET_J_POZ SET PAR = 'S01' WHERE PRZEPLYW = 'S' AND PAR IS DISTINCT FROM 'S01'"));
}

void step028(Ctx& c)
{
    const QString zk = QStringLiteral("PB_ZADANIA_K");
    // The default 0 already means that no resolution planned the task, so rows without one need no
    // further update.
    c.addColumn(zk, QStringLiteral("ID_UCHWALY"), QStringLiteral("INTEGER DEFAULT 0 NOT NULL"));
    // Each task's cost rows of one budget year get the resolution that first planned the task in
    // that year: the earliest start date, the smaller id on a tie, 0 when none did.
    db::Statement pairs(c.conn(), QStringLiteral("SELECT DISTINCT ID_ZADANIA, ROKB FROM PB_ZADANIA_K"));
    // The pairs are read into a list to the end before the first update, because the loop below
    // changes the same table.
    pairs.execute();
    QList<QPair<QVariant, QVariant>> list;
    while (pairs.next()) list.append({pairs.value(0), pairs.value(1)});
    pairs.close();
    for (const auto& [task, year] : list) {
        const QVariantMap p{{QStringLiteral("ID_ZADANIA"), task}, {QStringLiteral("ROKB"), year}};
        // A resolution with no start date sorts ahead of the dated ones and so wins. If
        // resolutions 15 and 12 both planned the task and started on the same day, 12 is taken.
        const QVariant first = c.value(QStringLiteral("SELECT FIRST 1 U.ID_UCHWALY FROM PB_UCHWALY U\n"
                                                      "inner join PB_BUDZET_J B on B.ID_UCHWALY=U.ID_UCHWALY\n"
                                                      "inner join PB_BUDZET_J_POZ P on P.IDSPRAW=B.IDSPRAW\n"
                                                      "where P.ID_ZADANIA=:ID_ZADANIA and U.ROKB=:ROKB\n"
                                                      "ORDER BY U.DATAROZP NULLS FIRST, U.ID_UCHWALY"),
                                       p);
        QVariantMap u = p;
        // No matching resolution gives NULL, which is stored as 0, since the column does not allow
        // NULL.
        u.insert(QStringLiteral("ID_UCHWALY"), first.isNull() ? 0 : first.toInt());
        // The last condition skips rows that already hold the right id, so a second run over
        // finished data writes nothing.
        c.strict(QStringLiteral("UPDATE PB_ZADANIA_K SET ID_UCHWALY = :ID_UCHWALY"
                                " WHERE ID_ZADANIA = :ID_ZADANIA AND ROKB = :ROKB AND ID_UCHWALY <> :ID_UCHWALY"),
                 u);
    }
    // Ends the transaction of the updates before the key of the same table is rebuilt.
    c.commit();
    // The earlier five columns stay in the key and the resolution is added at the end, so rows
    // that were distinct before remain distinct.
    c.rebuildPrimaryKey(zk, QStringLiteral("PB_ZADANIA_K_PRIMARY"),
                        {QStringLiteral("ID_ZADANIA"), QStringLiteral("ROKB"), QStringLiteral("ROK"), QStringLiteral("ID_ZF"),
                         QStringLiteral("IDD"), QStringLiteral("ID_UCHWALY")});
}

void step029(Ctx& c)
{
    // Existing units start with 0, and the fill replaces it by the unit's own id: unit 7 becomes
    // its own parent 7. A parent that is already set differs from 0 and is kept.
    if (c.requiredColumnPending(QStringLiteral("PB_S_JB"), QStringLiteral("ID_PARENT"))) {
        // Top-level units are their own parents.
        c.addNotNullColumn(QStringLiteral("PB_S_JB"), QStringLiteral("ID_PARENT"), QStringLiteral("INTEGER"), QStringLiteral("0"),
                           QStringLiteral("UPDATE PB_S_JB SET ID_PARENT = ID_JB WHERE ID_PARENT = 0"));
    }
    // Created after the column because the view reads ID_PARENT. It also needs NIP, BANK and
    // KONTO, which repairsHead has added by then.
    c.createTable(QStringLiteral("V_PB_S_JB"), UnitsView());
}

void step030(Ctx& c)
{
    c.addColumn(QStringLiteral("PB_UCHWALY"), QStringLiteral("STATUS_H"), QStringLiteral("INTEGER DEFAULT 1 NOT NULL"));
}

void step031(Ctx& c)
{
    // The third argument names the primary key constraint and is left empty for these four tables,
    // whereas the mapping tables pass a name. WithText is applied where the column list contains
    // the %TEXT% mark.
    c.createKeyedTable(QStringLiteral("PB_ZAPOTRZEB"), QStringLiteral("ID_ZAPOTRZEB"), {}, QStringLiteral("TRIG_ZAPOTRZEB_ID"),
                       WithText("PREFIX CHAR(15) NOT NULL, NUMER CHAR(15) NOT NULL, POSTFIX CHAR(15) NOT NULL, ID_JB INTEGER NOT NULL,"
                                " ROK CHAR(4) NOT NULL, OKRES INTEGER, DATA_OD DATE, DATA_DO DATE, STATUS INTEGER, DATA DATE,"
                                " OPER INTEGER, WYSLANE DATE, UWAGI %TEXT%"));
    c.createKeyedTable(QStringLiteral("PB_ZAPOTRZEB_POZ"), QStringLiteral("ID_ZAPOTRZEB_POZ"), {}, QStringLiteral("TRIG_ZAPOTRZEB_POZ_ID"),
                       QStringLiteral("ID_ZAPOTRZEB INTEGER NOT NULL, DZIAL CHAR(3) NOT NULL, ROZDZIAL CHAR(5) NOT NULL, DZIEN DATE,"
                                      " PRZEPLYW CHAR(1) NOT NULL, WARTOSC DOUBLE PRECISION"));
    c.createKeyedTable(QStringLiteral("PB_PRZELEWY"), QStringLiteral("ID_PRZELEW"), {}, QStringLiteral("TRIG_PRZELEWY_ID"),
                       WithText("ID_OD INTEGER NOT NULL, ID_DO INTEGER NOT NULL, TYP_OD CHAR(1) NOT NULL, TYP_DO CHAR(1) NOT NULL,"
                                " ROK CHAR(4) NOT NULL, STATUS INTEGER, DATA DATE, OPER INTEGER, WYSLANE DATE, UWAGI %TEXT%"));
    // Links a transfer to a position of a demand by their numbers alone. No foreign key is
    // declared, so deleting either side leaves the link row behind.
    c.createKeyedTable(QStringLiteral("PB_PRZELEWY_ZAPOTRZEB"), QStringLiteral("ID_PRZELEW_POZ"), {}, QStringLiteral("TRIG_PRZELEWY_POZ_ID"),
                       QStringLiteral("ID_PRZELEW INTEGER NOT NULL, ID_ZAPOTRZEB_POZ INTEGER, WARTOSC DOUBLE PRECISION"));
}

void step032(Ctx& c)
{
    // The forecast formulas count another resolution of the same day as earlier only if its
    // KOLEJ_U is below 1. With the default 1, resolutions of one day do not count each other until
    // an order is entered.
    c.addColumn(QStringLiteral("PB_UCHWALY"), QStringLiteral("KOLEJ_U"), QStringLiteral("INTEGER DEFAULT 1 NOT NULL"));
}

void step033(Ctx& c)
{
    // A numeric setting: the value 0 goes in the fourth argument and the text stays empty.
    c.ensureConfRow(QStringLiteral("ZapHVO"), 0, q("Harm. Ostateczny dla Zapotrzebowań"), 0, {});
}

// A login column becomes the user's id: renamed aside, added again as integer, filled from USER_
// (a login no account has gives NULL), and the old column dropped. Each part runs only if it is
// still to do, so an interrupted run goes on where it stopped.
void loginColumnToUserId(Ctx& c, const QString& table, const QString& from, const QString& to)
{
    // For STARTOPER the name is STARTOPER_OLD. While this column exists the conversion counts as
    // unfinished.
    const QString old = to + QStringLiteral("_OLD");
    // `from` and `to` can be the same name, and after the conversion that name belongs to the
    // integer column. The length test tells the two apart: only a column with a text length is
    // renamed, so finished columns are not moved aside again.
    if (!c.columnExists(table, old) && c.columnExists(table, from) && c.columnLength(table, from) > 0)
        c.ddl(QStringLiteral("ALTER TABLE %1 ALTER %2 TO %3").arg(table, from, old));
    c.addColumn(table, to, QStringLiteral("INTEGER"));
    // Without the old column there is nothing to convert: either the work is done or the table
    // never had logins there.
    if (!c.columnExists(table, old)) return;
    // Can run twice with the same result, because the logins remain in the old column until it is
    // dropped.
    c.strict(QStringLiteral("UPDATE %1 t SET %2 = (SELECT u.ID FROM USER_ u WHERE u.USERID = t.%3)").arg(table, to, old));
    // The ids are committed before the logins they came from are dropped; a break between the two
    // leaves the old column, and the next run fills the ids again.
    c.commit();
    c.ddl(QStringLiteral("ALTER TABLE %1 DROP %2").arg(table, old));
}

void step034(Ctx& c)
{
    // Three tables with three columns each make nine conversions, in which the new column takes
    // over the name of the old one.
    for (const char* table : {"PB_BUDZET_J", "PB_BUDZET_O", "PB_UCHWALY"}) {
        for (const char* col : {"STARTOPER", "LASTOPERMOD", "ZATWOPER"})
            loginColumnToUserId(c, QLatin1String(table), QLatin1String(col), QLatin1String(col));
    }
    const QString zk = QStringLiteral("PB_ZADANIA_K");
    if (c.columnExists(zk, QStringLiteral("TS_")) && !c.columnExists(zk, QStringLiteral("LASTMODIFY")))
        c.ddl(QStringLiteral("ALTER TABLE PB_ZADANIA_K ALTER TS_ TO LASTMODIFY"));
    // Gives the column the name that loginColumnToUserId uses for its set-aside copy. The test for
    // that name keeps a run that was cut short from renaming a second time.
    if (c.columnExists(zk, QStringLiteral("OPER_")) && !c.columnExists(zk, QStringLiteral("LASTOPERMOD_OLD")))
        c.ddl(QStringLiteral("ALTER TABLE PB_ZADANIA_K ALTER OPER_ TO LASTOPERMOD_OLD"));
    // The source here already is the set-aside column, so the helper skips its own rename, adds
    // LASTOPERMOD, fills it and drops LASTOPERMOD_OLD.
    loginColumnToUserId(c, zk, QStringLiteral("LASTOPERMOD_OLD"), QStringLiteral("LASTOPERMOD"));
}

// Sets the period of the units to 2001-01-01 until 2080-12-31, replacing other dates as well as
// NULL, which IS DISTINCT FROM treats as different. Units that already have these dates are not
// written.
void step035(Ctx& c)
{
    const QVariantMap p{{QStringLiteral("D1"), QDate(2001, 1, 1)}, {QStringLiteral("D2"), QDate(2080, 12, 31)}};
    c.tolerant(QStringLiteral("UPDATE PB_S_JB SET DPOCZ = :D1 WHERE DPOCZ IS DISTINCT FROM :D1"), p);
    c.tolerant(QStringLiteral("UPDATE PB_S_JB SET DKON = :D2 WHERE DKON IS DISTINCT FROM :D2"), p);
}

void step036(Ctx& c)
{
    // KOD_POZ holds six characters here; 0.38 makes the table again with fifteen and with two text
    // columns.
    c.createTable(QStringLiteral("S_SEC_MENU"),
                  QStringLiteral("CREATE TABLE S_SEC_MENU (ID_MENU INTEGER NOT NULL, ID_SYS INTEGER NOT NULL,"
                                 " PARENT INTEGER NOT NULL, TYP_U INTEGER NOT NULL, TYP INTEGER NOT NULL,"
                                 " BIT_POZ INTEGER NOT NULL, KOD_POZ CHAR(6) CHARACTER SET WIN1250,"
                                 " NAZWA CHAR(120) CHARACTER SET WIN1250, CONSTRAINT S_SEC_MENU_PRIMARY PRIMARY KEY (ID_MENU))"));
    // The strings are bytes: each byte holds seven right bits under a marker bit.
    c.createTable(QStringLiteral("S_SEC_R"),
                  QStringLiteral("CREATE TABLE S_SEC_R (ID_SYS INTEGER NOT NULL, USERID INTEGER NOT NULL, HIST INTEGER NOT NULL,"
                                 " LASTMODIFY TIMESTAMP, LASTOPERMOD INTEGER NOT NULL, TYP INTEGER NOT NULL,"
                                 " ID_POZ INTEGER NOT NULL, RIGHTS_R CHAR(10) CHARACTER SET OCTETS,"
                                 " RIGHTS_W CHAR(10) CHARACTER SET OCTETS,"
                                 " CONSTRAINT S_SEC_R_PRIMARY PRIMARY KEY (ID_SYS, USERID, HIST, TYP, ID_POZ))"));
    // The range has to agree with that of SetDefaultRights at the end of the step, so that the
    // rows inserted are the ones that get their defaults.
    InsertSecMenuRows(c, 1, 26);
    c.addColumn(QStringLiteral("USER_"), QStringLiteral("GRUPA"), QStringLiteral("INTEGER"));
    // Every existing user starts with every right.
    const QByteArray all(10, char(0xFF));
    // Picks users without a row under the same key values that the insert writes, so a repeated
    // run neither collides with the primary key nor overwrites rights that were changed in the
    // meantime.
    for (const QVariant& id : column(c, QStringLiteral("SELECT ID FROM USER_ u WHERE NOT EXISTS (SELECT 1 FROM S_SEC_R s"
                                                       " WHERE s.ID_SYS = 1 AND s.USERID = u.ID AND s.HIST = 0 AND s.TYP = 0 AND s.ID_POZ = 0)"))) {
        c.tolerant(QStringLiteral("INSERT INTO S_SEC_R (ID_SYS, USERID, HIST, LASTMODIFY, LASTOPERMOD, TYP, ID_POZ, RIGHTS_R, RIGHTS_W)"
                                  " VALUES (1, :U, 0, :LM, 0, 0, 0, :R, :W)"),
                   {{QStringLiteral("U"), id}, {QStringLiteral("LM"), QDate(2007, 8, 1)}, {QStringLiteral("R"), all}, {QStringLiteral("W"), all}});
    }
    // The full rights are stored before SetDefaultRights works on the menu rows.
    c.commit();
    SetDefaultRights(c, 1, 26);
}

void step037(Ctx& c)
{
    CreateMappingTable(c, QStringLiteral("PB_MAPOWANIE_UCHWALY"), QStringLiteral("ID_MAPUCH"),
                       QStringLiteral("PB_MAPOWANIE_PRIMARY_UCHWALY"), QStringLiteral("TRIG_PB_MAPOWANIE_UCHWALY"));
    CreateMappingTable(c, QStringLiteral("PB_MAPOWANIE_JED"), QStringLiteral("ID_MAPJED"), QStringLiteral("PB_MAPOWANIE_PRIMARY_JED"),
                       QStringLiteral("TRIG_PB_MAPOWANIE_JED"));
}

void step038(Ctx& c)
{
    // The table is replaced rather than altered, because KOD_POZ grows from 6 to 15 characters and
    // two text columns are added. Its rows go with it, so rows 1 to 51 are inserted again below.
    // The users' rights are in S_SEC_R, which is not dropped.
    c.tryDdl(QStringLiteral("DROP TABLE S_SEC_MENU"));
    c.ddl(QStringLiteral("CREATE TABLE S_SEC_MENU (ID_MENU INTEGER NOT NULL, ID_SYS INTEGER NOT NULL,"
                         " PARENT INTEGER NOT NULL, TYP_U INTEGER NOT NULL, TYP INTEGER NOT NULL, BIT_POZ INTEGER NOT NULL,"
                         " KOD_POZ CHAR(15) CHARACTER SET WIN1250, NAZWA CHAR(120) CHARACTER SET WIN1250,"
                         " UWAGI_D BLOB SUB_TYPE TEXT SEGMENT SIZE 80 CHARACTER SET WIN1250,"
                         " UWAGI BLOB SUB_TYPE TEXT SEGMENT SIZE 80 CHARACTER SET WIN1250,"
                         " CONSTRAINT S_SEC_MENU_PRIMARY PRIMARY KEY (ID_MENU))"));
    InsertAndDefault(c, 1, 51);
}

void step039(Ctx& c)
{
    // A named key constraint is passed here, unlike for the tables of 0.31; both text columns are
    // written with the %TEXT% mark.
    c.createKeyedTable(QStringLiteral("PB_S_PROGRAMY_WPI"), QStringLiteral("ID_PROG"), QStringLiteral("PB_S_PROGRAMY_WPI_PRIMARY"),
                       QStringLiteral("TRIG_PB_S_PROGRAMY_WPI"),
                       WithText("KOD VARCHAR(6) CHARACTER SET WIN1250, NAZWA VARCHAR(150) CHARACTER SET WIN1250, DATA_OD DATE,"
                                " DATA_DO DATE, OPIS %TEXT%, UWAGI %TEXT%"));
    c.addColumn(QStringLiteral("PB_ZADANIA"), QStringLiteral("ID_PROG"), QStringLiteral("INTEGER"));
    c.addColumn(QStringLiteral("PB_ZADANIA"), QStringLiteral("ID_UE"), QStringLiteral("INTEGER"));
    // Row 17 was inserted by an earlier step, so it is updated in place. Row 52 is new and has to
    // be inserted with its default rights; both ends of a range count, so 52 to 52 is a single
    // row.
    UpdateSecMenuRows(c, 17, 17);
    InsertAndDefault(c, 52, 52);
}

// A rights string written in hexadecimal, two digits per byte.
QByteArray hexRights(const char* hex) { return QByteArray::fromHex(QByteArray(hex).replace(' ', "")); }

// Makes the seeded profiles anew. They are rows of USER_ marked by ISACTIVE = -10: the old ones
// are deleted first, then the new ones inserted, and finally their rights are written under the
// ids they received. Since USERID is unique, the deletion has to come before the inserts.
void step040(Ctx& c)
{
    // Takes each user out of his group, so that no GRUPA set earlier outlives the rows deleted
    // next. Users have to be assigned to a profile again afterwards.
    c.tolerant(QStringLiteral("UPDATE USER_ SET GRUPA = NULL WHERE GRUPA IS NOT NULL"));
    c.commit();
    c.tolerant(QStringLiteral("DELETE FROM USER_ WHERE ISACTIVE = -10"));
    c.commit();
    // Comes after the deletion of the profiles so that their rights go too, along with any others
    // whose user no longer exists.
    c.tolerant(QStringLiteral("DELETE FROM S_SEC_R WHERE NOT (USERID IN (SELECT ID FROM USER_))"));
    c.commit();

    const std::vector<SeededProfile>& profiles = SeededProfiles();
    const QDate today = QDate::currentDate();
    for (const auto& p : profiles) {
        // The id is written as 0 and assigned on insertion, as for the accounts of 0.22. That is
        // why the second loop looks it up by login.
        c.tolerant(QStringLiteral("INSERT INTO USER_ (ID, USERID, PTYPE, PASS_HASH, LAST_PASS_CH, NEXT_PASS_CH, FAIL_CNT, FAIL_MAX,"
                                  " FAIL_LAST, ISACTIVE, CREATOR, CR_DATE, OPERATOR_, OP_DATE, POSITION_)"
                                  " VALUES (0, :USERID, 0, 1, :TODAY, :TODAY, 0, 0, :TODAY, -10, 0, :TODAY, 0, :TODAY, :POS)"),
                   {{QStringLiteral("USERID"), q(p.login)}, {QStringLiteral("TODAY"), today}, {QStringLiteral("POS"), q(p.position)}});
    }
    c.commit();
    // The width is read from the database instead of assuming ten bytes. It is used for RIGHTS_W
    // as well, which 0.36 creates with the same width, so the two columns must be widened
    // together.
    const int length = c.columnLength(QStringLiteral("S_SEC_R"), QStringLiteral("RIGHTS_R"));
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto& p : profiles) {
        const QVariant id = c.value(QStringLiteral("SELECT ID FROM USER_ WHERE USERID = :L"), {{QStringLiteral("L"), q(p.login)}});
        // A profile that did not get into USER_ has no id to attach rights to and is passed over;
        // the remaining ones are still written.
        if (id.isNull()) continue;
        c.tolerant(QStringLiteral("INSERT INTO S_SEC_R (ID_SYS, USERID, HIST, LASTMODIFY, LASTOPERMOD, TYP, ID_POZ, RIGHTS_R, RIGHTS_W)"
                                  " VALUES (1, :U, 0, :LM, 0, 0, 0, :R, :W)"),
                   {{QStringLiteral("U"), id},
                    {QStringLiteral("LM"), now},
                    {QStringLiteral("R"), FitRights(hexRights(p.read), length)},
                    {QStringLiteral("W"), FitRights(hexRights(p.write), length)}});
    }
    c.commit();
}

}  // namespace

// Lets code outside this file create the view from the same text as step 0.29.
QString UnitsView() { return QString::fromLatin1(kVPbSJb); }

// Gives the mapping tables one common set of columns; they differ in the names of the table, key,
// constraint and trigger. Four tables depend on this list, so a change here affects the creation
// of each.
void CreateMappingTable(UpgradeContext& c, const QString& table, const QString& key, const QString& pk,
                        const QString& trigger)
{
    c.createKeyedTable(table, key, pk, trigger,
                       WithText("ID_ZRODLA INTEGER, ID_ZEWN INTEGER, ID_WLASNY INTEGER, KOD_0 CHAR(6) CHARACTER SET WIN1250,"
                                " DATA_ZMIANY DATE, UWAGI %TEXT%"));
}

// The menu rows have to exist before their default rights are set, hence this order. Both ends of
// the range are included, and the commit saves rows and rights together.
void InsertAndDefault(UpgradeContext& c, int first, int last)
{
    InsertSecMenuRows(c, first, last);
    SetDefaultRights(c, first, last);
    c.commit();
}

std::vector<UpgradeStep> UpgradeSteps020()
{
    using G = StepGuard;
    // The position in the list is the order of execution. Entries with an empty version are the
    // repairs, placed behind the step whose result they follow. New work needs an entry of its own
    // at the right place: 0.28, for example, builds its key with ROKB and IDD, which repairsHead
    // adds at the very start.
    return {
        {QString(), G::None, repairsHead},
        {QStringLiteral("0.2"), G::None, step020, false},
        {QStringLiteral("0.21"), G::None, step021, false},
        {QStringLiteral("0.22"), G::None, step022},
        {QStringLiteral("0.23"), G::PassOver, step023},
        {QStringLiteral("0.24"), G::PassOver, step024},
        {QStringLiteral("0.25"), G::PassOver, step025},
        {QStringLiteral("0.26"), G::PassOver, step026},
        {QString(), G::None, repairsAfter026},
        {QStringLiteral("0.27"), G::PassOver, step027},
        {QStringLiteral("0.28"), G::PassOver, step028},
        {QStringLiteral("0.29"), G::PassOver, step029},
        {QStringLiteral("0.30"), G::PassOver, step030},
        {QStringLiteral("0.31"), G::PassOver, step031},
        {QStringLiteral("0.32"), G::PassOver, step032},
        {QString(), G::None, repairsAfter032},
        {QStringLiteral("0.33"), G::PassOver, step033},
        {QStringLiteral("0.34"), G::PassOver, step034},
        {QString(), G::None, repairsAfter034},
        {QStringLiteral("0.35"), G::PassOver, step035},
        {QStringLiteral("0.36"), G::PassOver, step036},
        {QStringLiteral("0.37"), G::PassOver, step037},
        {QStringLiteral("0.38"), G::PassOver, step038},
        {QStringLiteral("0.39"), G::PassOver, step039},
        {QStringLiteral("0.40"), G::PassOver, step040},
    };
}

// The steps from 0.41 on have to follow these, so they are appended and not merged by version.
std::vector<UpgradeStep> UpgradeStepsOld()
{
    std::vector<UpgradeStep> steps = UpgradeSteps020();
    // The returned list lives until the loop ends, so its entries can be moved out instead of
    // copied.
    for (UpgradeStep& s : UpgradeSteps041()) steps.push_back(std::move(s));
    return steps;
}

}  // namespace tarvo::core
