// tarvo-db on real embedded databases: the base schema it creates, its key triggers, the demo
// rows and the sql command.

#include "platform/db/Connection.h"
#include "support/TestDatabase.h"
#include "support/ToolRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tarvo::db::Connection;
using tarvo::db::Statement;
using tarvo::test::TestDatabase;
using tarvo::test::ToolRun;
using tarvo::test::runTool;

namespace {

// Gives the first field of each row as trimmed text, in the order of the query. Firebird pads the
// names in its system tables with spaces, so without the trim a name would not equal its literal.
// Callers compare the whole list, so a missing, extra or misplaced row fails alike; a query that
// can give several rows therefore needs its own "order by".
QStringList column(Connection& c, const QString& sql)
{
    Statement st(c, sql);
    st.execute();
    QStringList values;
    while (st.next()) values << st.value(0).toString().trimmed();
    return values;
}

// One base database per test program and one demo database, made by the first test that asks for
// it (it runs the whole upgrade); tests that write take copies.
class TarvoDb : public ::testing::Test {
protected:
    // GoogleTest runs this once before the first test of the suite. The base database comes from
    // the tool's own create command, so a broken create shows here first, with the tool's error
    // text.
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        const ToolRun base = runTool({QStringLiteral("create"), basePath()});
        ASSERT_EQ(base.exitCode, 0) << base.err.toStdString();
    }
    static void TearDownTestSuite()
    {
        // Null when no test asked for the demo, and deleting null does nothing. The reset matters
        // when the suite is repeated in one process: demoPath() takes a non-null pointer to mean
        // that the file exists, but the file goes with the directory removed below.
        delete demoRun_;
        demoRun_ = nullptr;
        delete dir_;
    }
    // Only builds the path, and only between set-up and tear-down, as dir_ is null before the
    // first set-up. Tests that open this file directly must just read it, since the others start
    // from the same bytes.
    static QString basePath() { return dir_->filePath(QStringLiteral("base.fdb")); }
    static QString demoPath()
    {
        const QString path = dir_->filePath(QStringLiteral("demo.fdb"));
        // The stored run doubles as the mark that the demo was made. It is set even when the tool
        // failed, so a failure is reported once and not tried again by the next caller, which
        // still gets the path.
        if (!demoRun_) {
            demoRun_ = new ToolRun(runTool({QStringLiteral("create"), path, QStringLiteral("--demo")}));
            // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
            // returning QString cannot do.
            EXPECT_EQ(demoRun_->exitCode, 0) << demoRun_->err.toStdString();
        }
        return path;
    }

    // Static, because GoogleTest makes a new fixture object for each test and these must outlast
    // it.
    static QTemporaryDir* dir_;
    // Kept whole for its output too: the test of the demo's accounts reads what the tool printed.
    static ToolRun* demoRun_;
};
QTemporaryDir* TarvoDb::dir_ = nullptr;
ToolRun* TarvoDb::demoRun_ = nullptr;

// Compares the names in the engine's system tables with full lists, so an object too many fails as
// surely as a missing one. A table added to the base schema has to be added here as well.
TEST_F(TarvoDb, CreateMakesExactlyTheObjectsOfTheBaseSchema)
{
    auto c = tarvo::test::openDatabase(basePath());
    // Tables and views share rdb$relations; only a view has a compiled definition in rdb$view_blr.
    // The system flag may be null for a user's object, hence the coalesce.
    const QStringList tables = column(*c,
        QStringLiteral("select rdb$relation_name from rdb$relations"
                       " where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null order by 1"));
    // Must stand in the order the engine sorts in, by character code: Z (90) comes before the
    // underscore (95), so PB_S_GRUPYZ precedes PB_S_GRUPY_PAR, and a name precedes its own
    // extensions, as PB_BUDZET_J does PB_BUDZET_J_POZ.
    const QStringList expected = {
        QStringLiteral("CONF"), QStringLiteral("PARAMS"), QStringLiteral("PB_BUDZET_J"),
        QStringLiteral("PB_BUDZET_J_POZ"), QStringLiteral("PB_BUDZET_O"), QStringLiteral("PB_BUDZET_O_J"),
        QStringLiteral("PB_DECYDENCI"), QStringLiteral("PB_GRUPY_PAR"), QStringLiteral("PB_GRUPY_Z"),
        QStringLiteral("PB_LATA"), QStringLiteral("PB_S_GRUPYZ"), QStringLiteral("PB_S_GRUPY_PAR"),
        QStringLiteral("PB_S_JB"), QStringLiteral("PB_S_JB_TYPY"), QStringLiteral("PB_S_JO"),
        QStringLiteral("PB_S_KONTR"), QStringLiteral("PB_S_KONTR_TYPY"), QStringLiteral("PB_S_STD_T"),
        QStringLiteral("PB_S_ZRFIN"), QStringLiteral("PB_UCHWALY"), QStringLiteral("PB_ZADANIA"),
        QStringLiteral("PB_ZADANIA_K"), QStringLiteral("PB_ZADANIA_R"), QStringLiteral("RIGHTS"),
        QStringLiteral("S_DZIAL"), QStringLiteral("S_GPARW"), QStringLiteral("S_GRPPAR"),
        QStringLiteral("S_JSTWYK"), QStringLiteral("S_PARD"), QStringLiteral("S_PARD4"),
        QStringLiteral("S_PARW"), QStringLiteral("S_PARW4"), QStringLiteral("S_ROZDZ"),
        QStringLiteral("USER_"),
    };
    EXPECT_EQ(tables, expected);

    EXPECT_EQ(column(*c, QStringLiteral("select rdb$relation_name from rdb$relations"
                                        " where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is not null order by 1")),
              (QStringList{QStringLiteral("V_GRZ"), QStringLiteral("V_GR_ZADAN")}));
    EXPECT_EQ(column(*c, QStringLiteral("select rdb$procedure_name from rdb$procedures"
                                        " where coalesce(rdb$system_flag, 0) = 0 order by 1")),
              (QStringList{QStringLiteral("PB_GRUPYZADINSUPD"), QStringLiteral("PB_ZADANIAUPDATE")}));
    EXPECT_EQ(column(*c, QStringLiteral("select rdb$generator_name from rdb$generators"
                                        " where coalesce(rdb$system_flag, 0) = 0")),
              QStringList{QStringLiteral("GEN_PB")});
    // Asks for the one domain by name, since rdb$fields also holds a generated domain for each
    // column declared with a plain type, and a full list would be filled with those.
    EXPECT_EQ(column(*c, QStringLiteral("select rdb$field_name from rdb$fields where rdb$field_name = 'T_YESNO'")),
              QStringList{QStringLiteral("T_YESNO")});
    EXPECT_EQ(column(*c, QStringLiteral("select rdb$character_set_name from rdb$database")),
              QStringList{QStringLiteral("WIN1250")});
}

// The order is the point: the row is inserted and committed while the column does not exist yet,
// then the column is added as not null. The statement names no default, so the N read back can
// come only from the domain, and the refused X shows that the domain limits the values too.
TEST_F(TarvoDb, DomainYesNoFillsExistingRowsWhenAddedAsRequiredColumn)
{
    // The upgrade adds a required T_YESNO column to a table that already holds rows.
    TestDatabase db(basePath());
    auto c = db.connect();
    c->execute(QStringLiteral("insert into PB_S_GRUPY_PAR (ID_GRPAR, NAZWA) values (0, 'Dotacje')"));
    c->commit();
    c->execute(QStringLiteral("alter table PB_S_GRUPY_PAR add WPF T_YESNO not null"));
    // Firebird carries out schema changes at commit, so the new column can be read only after
    // this.
    c->commit();
    EXPECT_EQ(c->scalar(QStringLiteral("select WPF from PB_S_GRUPY_PAR")).toString(), QStringLiteral("N"));
    EXPECT_ANY_THROW(c->execute(QStringLiteral("update PB_S_GRUPY_PAR set WPF = 'X'")));
}

// Columns in the shape the upgrade chain starts from.
TEST_F(TarvoDb, TablesKeepTheShapeTheUpgradeStartsFrom)
{
    auto c = tarvo::test::openDatabase(basePath());
    // Text stands for both CHAR and VARCHAR, the other kinds for one engine type each. Absent
    // means that the base table must not have the column yet.
    enum Kind { Absent, Text, Integer, Double, Timestamp };
    struct Case { const char* table; const char* column; Kind kind; };
    const Case cases[] = {
        {"PB_UCHWALY", "STARTOPER", Text},      {"PB_UCHWALY", "LASTOPERMOD", Text},
        {"PB_UCHWALY", "ZATWOPER", Text},       {"PB_UCHWALY", "DATA_UOD", Absent},
        {"PB_UCHWALY", "PODTYP", Absent},       {"PB_UCHWALY", "STATUS_H", Absent},
        {"PB_UCHWALY", "KOLEJ_U", Absent},      {"PB_UCHWALY", "ID_PWYK", Absent},
        {"PB_BUDZET_J", "STARTOPER", Text},     {"PB_BUDZET_J", "ZATWOPER", Text},
        {"PB_BUDZET_J", "ID_COMPARE", Absent},  {"PB_BUDZET_J", "VAL_R1", Absent},
        {"PB_BUDZET_J", "ID_PWYKJ", Absent},    {"PB_BUDZET_J", "WERYFOPER", Absent},
        {"PB_BUDZET_O", "LASTOPERMOD", Text},   {"PB_BUDZET_O", "ID_UCHWALY", Integer},
        {"PB_BUDZET_J_POZ", "WARTOSC", Double}, {"PB_BUDZET_J_POZ", "STAT_KONTR", Text},
        {"PB_S_JB", "NIP", Absent},             {"PB_S_JB", "ID_PARENT", Absent},
        {"PB_S_JB", "KOD_BESTIA", Absent},      {"PB_S_JB", "REGON2", Text},
        {"PB_S_JB_TYPY", "BUDZET", Absent},     {"PB_S_ZRFIN", "ID_TYP", Absent},
        {"PB_S_ZRFIN", "POCHODZENIE", Absent},  {"PB_S_KONTR", "KONTO", Absent},
        {"PB_S_KONTR", "PESEL", Absent},        {"PB_ZADANIA", "ID_ZHIST", Absent},
        {"PB_ZADANIA", "ID_INWESTOR", Absent},  {"PB_ZADANIA", "ZAD_LEVEL", Absent},
        {"PB_ZADANIA", "ZAD_PARENT", Integer},  {"PB_ZADANIA", "WARTOSC_K", Double},
        {"PB_ZADANIA_K", "ROKB", Absent},       {"PB_ZADANIA_K", "IDD", Absent},
        {"PB_ZADANIA_K", "ID_UCHWALY", Absent}, {"PB_ZADANIA_K", "OPER_", Text},
        {"PB_ZADANIA_K", "TS_", Timestamp},     {"PB_ZADANIA_K", "KWOTA", Double},
        {"PB_ZADANIA_R", "CEL", Absent},        {"PB_S_GRUPY_PAR", "LEVEL_GRP", Integer},
        {"USER_", "GRUPA", Absent},             {"USER_", "ID_JEDN", Integer},
        {"PB_LATA", "PLAN_D", Double},          {"PB_LATA", "PLAN_S", Integer},
    };
    for (const Case& k : cases) {
        // Looks the type up through the column's domain, because rdb$relation_fields holds only
        // the domain's name. When the table has no such column no row comes back and the value is
        // null.
        const QVariant type = c->scalar(
            QStringLiteral("select f.rdb$field_type from rdb$relation_fields rf"
                           " join rdb$fields f on f.rdb$field_name = rf.rdb$field_source"
                           " where rf.rdb$relation_name = :T and rf.rdb$field_name = :C"),
            {{QStringLiteral("T"), QString::fromLatin1(k.table)}, {QStringLiteral("C"), QString::fromLatin1(k.column)}});
        // Null becomes 0, a code no Firebird type has, so an absent column can be compared like
        // the others: PB_UCHWALY.PODTYP gives 0 and must equal 0, while a column that did exist
        // would give its own code and fail.
        const int t = type.isNull() ? 0 : type.toInt();
        // The engine's type codes: 8 is INTEGER, 27 DOUBLE PRECISION, 35 TIMESTAMP. The -1 for
        // Text is never compared, as the branch below accepts 14 (CHAR) or 37 (VARCHAR) instead.
        const int expected = k.kind == Absent ? 0 : k.kind == Text ? -1 : k.kind == Integer ? 8
                           : k.kind == Double ? 27 : 35;
        if (k.kind == Text) EXPECT_TRUE(t == 14 || t == 37) << k.table << "." << k.column << " type " << t;
        else EXPECT_EQ(t, expected) << k.table << "." << k.column;
    }

    // The move of the resolutions behind a view copies the first thirteen columns by position.
    EXPECT_EQ(column(*c, QStringLiteral("select rdb$field_name from rdb$relation_fields"
                                        " where rdb$relation_name = 'PB_UCHWALY' order by rdb$field_position"))
                  .mid(0, 13),
              (QStringList{QStringLiteral("ID_UCHWALY"), QStringLiteral("ROKB"), QStringLiteral("STATUS"),
                           QStringLiteral("TYPSPR"), QStringLiteral("DATAROZP"), QStringLiteral("DATAZATW"),
                           QStringLiteral("LASTMODIFY"), QStringLiteral("UWAGI"), QStringLiteral("PODSTAWAP"),
                           QStringLiteral("DATA_U"), QStringLiteral("NR_U"), QStringLiteral("TRESC_U"),
                           QStringLiteral("ID_DECYD")}));

    // Schema-wide: text blobs with segment size 80, texts in WIN1250, no FLOAT amounts.
    EXPECT_EQ(column(*c, QStringLiteral(
                  "select trim(rf.rdb$relation_name) || '.' || trim(rf.rdb$field_name) from rdb$relation_fields rf"
                  " join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name"
                  " join rdb$fields f on f.rdb$field_name = rf.rdb$field_source"
                  " where coalesce(r.rdb$system_flag, 0) = 0 and ("
                  "  (f.rdb$field_type = 261 and (f.rdb$field_sub_type <> 1 or f.rdb$segment_length <> 80"
                  "                               or f.rdb$character_set_id <> 51))"
                  "  or (f.rdb$field_type in (14, 37) and f.rdb$character_set_id <> 51)"
                  "  or f.rdb$field_type = 10)")),
              QStringList{});
    // Lists the USER_ columns sorted by Polish rules. Collation numbers are counted separately
    // within each character set, so the join needs both ids; with the collation id alone it would
    // also match collations of other sets.
    EXPECT_EQ(column(*c, QStringLiteral(
                  "select trim(rf.rdb$field_name) from rdb$relation_fields rf"
                  " join rdb$fields f on f.rdb$field_name = rf.rdb$field_source"
                  " join rdb$collations co on co.rdb$character_set_id = f.rdb$character_set_id"
                  "  and co.rdb$collation_id = rf.rdb$collation_id"
                  " where rf.rdb$relation_name = 'USER_' and co.rdb$collation_name = 'PXW_PLK' order by 1")),
              (QStringList{QStringLiteral("CONTACT"), QStringLiteral("IMIE"), QStringLiteral("NAZWISKO"),
                           QStringLiteral("PAS"), QStringLiteral("POSITION_"), QStringLiteral("PREV_PASS"),
                           QStringLiteral("TEL1"), QStringLiteral("TEL2")}));
}

// Every generated key comes from GEN_PB whatever the insert gives; only a task keeps a non-zero id.
TEST_F(TarvoDb, KeyTriggersDrawKeysFromTheGenerator)
{
    TestDatabase db(basePath());
    auto c = db.connect();
    struct Case { const char* table; const char* key; const char* columns; const char* values; };
    // The values are SQL expressions, not just literals. gen_id with a step of 0 reads the
    // generator without moving it: if it stands at 40 and the first insert draws 41, the two USER_
    // rows get U40 and U41, so the two rows of a table do not share a code.
    const Case cases[] = {
        {"PB_UCHWALY", "ID_UCHWALY", "ROKB, TYPSPR", "'2026', 'PB'"},
        {"USER_", "ID", "USERID, PTYPE, PASS_HASH, LAST_PASS_CH, NEXT_PASS_CH, FAIL_CNT, FAIL_MAX, FAIL_LAST,"
                        " ISACTIVE, CREATOR, CR_DATE, OPERATOR_, OP_DATE",
         "'U' || gen_id(GEN_PB, 0), 0, 0, current_date, current_date, 0, 0, current_date, 1, 0,"
         " current_date, 0, current_date"},
        {"PB_S_GRUPY_PAR", "ID_GRPAR", "NAZWA", "'Grupa'"},
        {"PB_S_JB", "ID_JB", "KOD_JB, TYP_JB", "'J' || gen_id(GEN_PB, 0), 'UG'"},
        {"PB_S_KONTR", "ID_KONTR", "KOD_KONTR", "'K1'"},
        {"PB_DECYDENCI", "ID_DECYD", "KOD", "'RG'"},
        {"PB_S_ZRFIN", "ID_ZRFIN", "PRZEPLYW, KOD_ZRFIN", "'Z', 'BG'"},
        {"PB_S_GRUPYZ", "ID_GRZ", "NAZWA", "'Oświata'"},
        {"PB_S_STD_T", "ID_POZ", "KOD_GRP", "'Wn'"},
        {"PB_BUDZET_J", "IDSPRAW", "ID_JB", "1"},
        {"PB_BUDZET_J_POZ", "IDD", "ID_ZRFIN, ID_KONTR, STAT_KONTR", "0, 0, ''"},
        {"PB_BUDZET_O", "IDSPRAW", "ID_UCHWALY", "1"},
    };
    // Fills %2 twice, as the key column and as the column returned, so the result is the key after
    // the trigger has run and not the one sent. For PB_S_KONTR it runs: insert into PB_S_KONTR
    // (ID_KONTR, KOD_KONTR) values (:GIVEN, 'K1') returning ID_KONTR. The values are read as UTF-8
    // because one holds a Polish letter.
    const auto insert = [&](const Case& k, int given) {
        return c->scalar(QStringLiteral("insert into %1 (%2, %3) values (:GIVEN, %4) returning %2")
                             .arg(QLatin1String(k.table), QLatin1String(k.key), QLatin1String(k.columns),
                                  QString::fromUtf8(k.values)),
                         {{QStringLiteral("GIVEN"), given}})
            .toLongLong();
    };
    for (const Case& k : cases) {
        // 0 is a key left unset, 987654 one the caller chose; for these tables both must be
        // replaced.
        for (const int given : {0, 987654}) {
            const qint64 key = insert(k, given);
            // Reads the generator without drawing from it. The insert was the last to draw, so its
            // key must equal the current value; a trigger that kept the 987654 would show up here.
            EXPECT_EQ(key, c->scalar(QStringLiteral("select gen_id(GEN_PB, 0) from rdb$database")).toLongLong())
                << k.table << " given " << given;
        }
    }

    // Tasks stand apart from the table of cases because their trigger follows another rule,
    // checked in the order of the calls below.
    const auto task = [&](int given) {
        return c->scalar(QStringLiteral("insert into PB_ZADANIA (ID_ZADANIA, KOD_Z, STATUS_WPI)"
                                        " values (:GIVEN, 'SB_100', 0) returning ID_ZADANIA"),
                         {{QStringLiteral("GIVEN"), given}})
            .toLongLong();
    };
    const qint64 drawn = task(0);
    EXPECT_EQ(drawn, c->scalar(QStringLiteral("select gen_id(GEN_PB, 0) from rdb$database")).toLongLong());
    EXPECT_EQ(task(987654), 987654);
    // The generator still stands where the first task left it, so a task that keeps its own id
    // uses up no number. This holds only if nothing is inserted between the two tasks and this
    // line.
    EXPECT_EQ(c->scalar(QStringLiteral("select gen_id(GEN_PB, 0) from rdb$database")).toLongLong(), drawn);
    // Undoes the rows but not the drawn numbers, as Firebird's generators stand outside
    // transactions.
    c->rollback();
}

// The file in the way is plain text and no database, which proves two things: a refusal leaves its
// bytes as they were, and --replace does not need to read the old file as a database.
TEST_F(TarvoDb, CreateRefusesAnExistingFileUnlessToldToReplaceIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stare.fdb"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("nie baza");
    }
    const ToolRun refused = runTool({QStringLiteral("create"), path});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--replace"))) << refused.err.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("nie baza"));
    // Closed before the tool puts another file under the same name.
    f.close();

    const ToolRun replaced = runTool({QStringLiteral("create"), path, QStringLiteral("--replace")});
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
    auto c = tarvo::test::openDatabase(path);
    // A count of 0 shows more than an empty table: the query would throw if the base schema, and
    // PB_LATA with it, were not there.
    EXPECT_EQ(c->scalar(QStringLiteral("select count(*) from PB_LATA")).toInt(), 0);
}

// Gives the tool a schema folder whose script creates the same table twice. Statement 1 succeeds
// and statement 2 fails, so the run stops when the database already holds something, and the file
// must still be gone afterwards. The number in the message counts from 1.
TEST_F(TarvoDb, FailingSchemaScriptLeavesNoDatabaseBehind)
{
    QTemporaryDir schema;
    {
        QFile f(schema.filePath(QStringLiteral("base.sql")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("CREATE TABLE A (X INTEGER);\nCREATE TABLE A (X INTEGER);\n");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nowa.fdb"));
    const ToolRun r = runTool({QStringLiteral("create"), path}, schema.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("statement 2"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

// Reads the shared demo without changing it. Names that other tests or the README rely on are
// compared exactly, while the dictionaries are held to minimum counts.
TEST_F(TarvoDb, DemoDatabaseHoldsTheCommuneAndNamesTheStartingAccounts)
{
    auto c = tarvo::test::openDatabase(demoPath());
    EXPECT_EQ(column(*c, QStringLiteral("select ROKB from PB_LATA order by 1")),
              (QStringList{QStringLiteral("2026"), QStringLiteral("2027")}));
    EXPECT_EQ(column(*c, QStringLiteral("select KOD_JB from PB_S_JB order by 1")),
              (QStringList{QStringLiteral("GOK"), QStringLiteral("GOPS"), QStringLiteral("PRZ"), QStringLiteral("SP1"),
                           QStringLiteral("SP2"), QStringLiteral("UG")}));
    EXPECT_EQ(c->scalar(QStringLiteral("select NAZWA from PB_S_JB where KOD_JB = 'PRZ'")).toString(),
              QStringLiteral("Przedszkole Samorządowe „Słoneczko”"));
    EXPECT_EQ(c->scalar(QStringLiteral("select TYPJST from PARAMS")).toString(), QStringLiteral("G"));
    // The database is at the program's schema version: the program starts on it without upgrading.
    EXPECT_FALSE(c->scalar(QStringLiteral("select PARSTR from CONF where KOD = 'VerDB'")).toString().isEmpty());
    // Resolutions of both years, each year known, each naming an existing decision maker.
    EXPECT_EQ(column(*c, QStringLiteral("select distinct u.ROKB from PB_UCHWALY u"
                                        " join PB_LATA l on l.ROKB = u.ROKB"
                                        " join PB_DECYDENCI d on d.ID_DECYD = u.ID_DECYD order by 1")),
              (QStringList{QStringLiteral("2026"), QStringLiteral("2027")}));
    // What the windows need of the dictionaries, counted.
    const struct { const char* sql; int atLeast; } counts[] = {
        {"select count(*) from S_DZIAL", 10},
        {"select count(*) from S_ROZDZ", 25},
        {"select (select count(*) from S_PARD) + (select count(*) from S_PARW) from rdb$database", 40},
        {"select count(distinct PRZEPLYW) from PB_S_ZRFIN", 3},
        // Financing sources of each origin (the national budget, the Union, other funds), so that the EU
        // expenditure print has columns to split into, and the categories of intervention.
        {"select count(distinct POCHODZENIE) from PB_S_ZRFIN where PRZEPLYW = 'Z' and POCHODZENIE in (1, 2, 3)", 3},
        {"select count(*) from PB_S_KATEGORIE_UE", 3},
        {"select count(*) from PB_ZADANIA_UE where ID_KAT is not null", 1},
        {"select count(distinct TYP_JB) from PB_S_JB", 4},
        {"select count(*) from PB_S_GRUPY_PAR_X where KOD_0 in ('B000', 'DB00') and RODZAJ = 0", 2},
        {"select count(*) from PB_S_GRUPY_PAR_X where ROK_OD <> '2010'", 2},
        {"select count(distinct RODZAJ) from PB_ZADANIA", 2},
        {"select count(*) from PB_ZADANIA where STATUS_WPI = 1 and DATA_DO > DATE '2027-12-31'", 1},
        {"select count(*) from PB_ZADANIA where KOD_Z starting with 'SB_'", 1},
        {"select count(*) from PB_S_KONTR", 2},
        {"select count(*) from PB_HARM_KLAS_B where ROKB = '2026' and STATUS = 9", 2},
        // The demands are held against the first generation's adopted schedules of the plans.
        {"select count(*) from PB_HARM_J h join PB_BUDZET_J b on b.IDSPRAW = h.ID_BUDZET_J where b.ROK = '2026' and h.STATUS = 9", 8},
        {"select count(*) from PB_S_GRUPYZ where TYP_GR <> 1 and PRZEPLYW = 'D'", 1},
        {"select count(*) from PB_ZAPOTRZEB", 2},
        {"select count(*) from PB_PRZELEWY_ZAPOTRZEB", 1},
        {"select count(*) from PB_PWYK_J_POZ", 40},
        {"select count(*) from PB_WNIOSEK_J_POZ", 1},
    };
    // Lower bounds, so rows may be added to the demo without touching this table; a failure prints
    // the query that fell short.
    for (const auto& k : counts)
        EXPECT_GE(c->scalar(QString::fromLatin1(k.sql)).toInt(), k.atLeast) << k.sql;

    // No account with a made-up password: the starting accounts of the schema, whose empty
    // password must be changed at the first sign-in, as the README says (the rights profiles,
    // ISACTIVE -10, cannot sign in).
    EXPECT_EQ(column(*c, QStringLiteral("select USERID from USER_ where ISACTIVE <> -10 order by 1")),
              (QStringList{QStringLiteral("ADM"), QStringLiteral("KSIE"), QStringLiteral("OPER"), QStringLiteral("SKAR")}));
    // demoRun_ is set by now, because demoPath() was called at the top of this test.
    EXPECT_TRUE(demoRun_->out.contains(QStringLiteral("sign in as ADM with an empty password"))) << demoRun_->out.toStdString();
    // Each has a name, which the main window's title ends with (ADM's as the README gives it).
    EXPECT_EQ(column(*c, QStringLiteral("select TRIM(USERID) || ': ' || IMIE || ' ' || NAZWISKO from USER_ where ISACTIVE <> -10 order by USERID")),
              (QStringList{QStringLiteral("ADM: Tomasz Kalinowski"), QStringLiteral("KSIE: Marta Sikora"), QStringLiteral("OPER: Piotr Nowicki"),
                           QStringLiteral("SKAR: Jadwiga Łęcka")}));
    QFile readme(tarvo::test::sourceDir() + QStringLiteral("/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    // simplified() turns line breaks and runs of spaces into single spaces, so the sentences below
    // are found however the README wraps its lines.
    const QString text = QString::fromUtf8(readme.readAll()).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("ADM, KSIE, OPER and SKAR with an empty password")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"Ruriraderu budżetu Tomasz Kalinowski\""))) << "the README names ADM's title";
}

// The demo's paragraph groups stand at the depths the paragraph groups window gives the groups it
// makes: 0 for a group without a parent, the parent's depth and one for a subgroup.
TEST_F(TarvoDb, DemoParagraphGroupsStandAtTheDepthsTheProgramGivesThem)
{
    auto c = tarvo::test::openDatabase(demoPath());
    // Guards the next check, which expects an empty list: without subgroups in the demo it would
    // pass having compared nothing.
    EXPECT_GE(c->scalar(QStringLiteral("select count(*) from PB_S_GRUPY_PAR_X where PARENT <> 0")).toInt(), 10);
    // Selects the groups that break the rule. A null parent counts as 0, and a group without a
    // parent must stand at 0. The left join keeps a group whose parent does not exist, so that it
    // is listed too and not silently dropped.
    EXPECT_EQ(column(*c, QStringLiteral("select g.KOD_GRPAR || ' ' || g.LEVEL_GRP from PB_S_GRUPY_PAR_X g"
                                        " left join PB_S_GRUPY_PAR_X p on p.ID_GRPAR = g.PARENT"
                                        " where (coalesce(g.PARENT, 0) = 0 and g.LEVEL_GRP <> 0)"
                                        " or (coalesce(g.PARENT, 0) <> 0 and (p.ID_GRPAR is null or g.LEVEL_GRP <> p.LEVEL_GRP + 1))")),
              QStringList());
    // One chain followed down: B000 has no parent and stands at 0, B100 below it at 1, B110 below
    // that at 2. WYN is another group at the top.
    EXPECT_EQ(column(*c, QStringLiteral("select trim(KOD_GRPAR) || ' ' || LEVEL_GRP from PB_S_GRUPY_PAR_X"
                                        " where PRZEPLYW = 'W' and KOD_GRPAR in ('B000', 'B100', 'B110', 'WYN') order by KOD_GRPAR")),
              (QStringList{QStringLiteral("B000 0"), QStringLiteral("B100 1"), QStringLiteral("B110 2"), QStringLiteral("WYN 0")}));
}

// An upgrade that finds nothing to do says so with the version the database stays at, rather than
// a move from a version to itself.
TEST_F(TarvoDb, UpgradeOfACurrentDatabaseSaysItIsUpToDate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("aktualna.fdb"));
    // A copy, since the upgrade works on the file it is given and the demo is shared with other
    // tests.
    ASSERT_TRUE(QFile::copy(demoPath(), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QString version;
    {
        // The block closes this connection before the tool opens the same file.
        auto c = tarvo::test::openDatabase(path);
        version = c->scalar(QStringLiteral("select PARSTR from CONF where KOD = 'VerDB'")).toString().trimmed();
    }
    ASSERT_FALSE(version.isEmpty());
    // Built after the version is read, because the expected messages contain it along with the
    // path.
    const struct {
        const char* what;
        QStringList args;
        QString said;
    } cases[] = {
        {"the whole chain", {QStringLiteral("upgrade"), path}, QStringLiteral("%1: up to date (version %2)").arg(path, version)},
        // A current database is up to date whatever step an upgrade is asked to stop at.
        {"up to an earlier step", {QStringLiteral("upgrade"), path, QStringLiteral("--until"), QStringLiteral("0.5")},
         QStringLiteral("%1: up to date (version %2)").arg(path, version)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun r = runTool(c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.trimmed().toStdString(), c.said.toStdString());
    }
    // Read anew from the file after both runs: a version that had moved would mean the upgrade did
    // something despite its message.
    auto c = tarvo::test::openDatabase(path);
    EXPECT_EQ(c->scalar(QStringLiteral("select PARSTR from CONF where KOD = 'VerDB'")).toString().trimmed(), version);
}

// The command prints the column named wartosc, which is why the same query under another name
// fails and its error mentions wartosc. A query that finds no row prints NULL and still succeeds,
// and a statement without a result reports the rows it changed.
TEST_F(TarvoDb, SqlPrintsTheTypedResultOfASingleValue)
{
    TestDatabase db(demoPath());
    struct Case { const char* sql; int exitCode; const char* out; const char* err; };
    // The cases share one copy and run in this order. The insert fails because the demo already
    // has the year 2026, so PB_LATA still holds 2026 and 2027 when the update reports two rows.
    const Case cases[] = {
        {"select 1 as wartosc from rdb$database", 0, "1\n", ""},
        {"select NAZWA as wartosc from PB_S_JB where KOD_JB = 'GOPS'", 0,
         "Gminny Ośrodek Pomocy Społecznej w Zielonej Łące\n", ""},
        {"select NAZWA as wartosc from PB_S_JB where KOD_JB = 'BRAK'", 0, "NULL\n", ""},
        {"select DATA_U as wartosc from PB_UCHWALY where NR_U = 'XXI/145/2025'", 0, "2025-12-18\n", ""},
        {"select 1 as inna from rdb$database", 1, "", "wartosc"},
        {"select wartosc from BRAK_TABELI", 1, "", "BRAK_TABELI"},
        {"insert into PB_LATA (ROKB) values ('2026')", 1, "", "unique violation"},
        {"update PB_LATA set PLAN_S = 1", 0, "ok, 2 row(s) affected\n", ""},
    };
    for (const Case& k : cases) {
        const ToolRun r = runTool({QStringLiteral("sql"), db.path(), QString::fromUtf8(k.sql)});
        EXPECT_EQ(r.exitCode, k.exitCode) << k.sql << "\n" << r.err.toStdString();
        // The output must match to the last character, line end included, while the error text
        // need only contain the fragment given, as the engine's wording surrounds it.
        EXPECT_EQ(r.out, QString::fromUtf8(k.out)) << k.sql;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.err))) << k.sql << "\n" << r.err.toStdString();
    }
    // The statement's change is committed.
    auto c = db.connect();
    // Two years with PLAN_S set to 1 make 2, read over a connection other than the tool's own.
    EXPECT_EQ(c->scalar(QStringLiteral("select sum(PLAN_S) from PB_LATA")).toInt(), 2);
}

}  // namespace
