// Query datasets on a real embedded database: fields from the columns, master-detail,
// writes through given and generated statements, post errors, and the refresh that keeps the row.
#include "support/ScratchDatabase.h"

#include "platform/data/DataError.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <QDate>
#include <functional>
#include <gtest/gtest.h>

using namespace tarvo::data;
using tarvo::db::Connection;
using tarvo::test::ScratchDatabase;

namespace {

// Five resolutions of two years, each year a budget year row.
void createResolutions(ScratchDatabase& db)
{
    db.ddl("CREATE TABLE LATA (ROKB VARCHAR(4) NOT NULL PRIMARY KEY)");
    db.ddl("CREATE TABLE UCHW (ID_UCHWALY INTEGER NOT NULL PRIMARY KEY, ROKB VARCHAR(4), NR_U VARCHAR(25), "
           "KWOTA NUMERIC(15,2), DATA_U DATE, LASTMODIFY TIMESTAMP, LASTOPERMOD INTEGER, UWAGI BLOB SUB_TYPE TEXT)");
    db.ddl("CREATE SEQUENCE GEN_PB");
    db.ddl("CREATE TRIGGER UCHW_BI FOR UCHW BEFORE INSERT AS BEGIN "
           "IF (NEW.ID_UCHWALY IS NULL OR NEW.ID_UCHWALY = 0) THEN NEW.ID_UCHWALY = NEXT VALUE FOR GEN_PB; END");
    Connection& c = db.conn();
    c.execute("INSERT INTO LATA VALUES ('2011')");
    c.execute("INSERT INTO LATA VALUES ('2012')");
    for (int i = 1; i <= 5; ++i)
        c.execute("INSERT INTO UCHW (ID_UCHWALY, ROKB, NR_U, KWOTA) VALUES (0, :R, :N, :K)",
                  {{"R", i <= 3 ? "2011" : "2012"}, {"N", QString("U/%1").arg(i)}, {"K", i * 100}});
    c.commit();
}

}  // namespace

TEST(QueryDataSet, FieldsComeFromTheColumns)
{
    ScratchDatabase db;
    createResolutions(db);
    QueryDataSet q(db.conn(), "SELECT ID_UCHWALY, NR_U, KWOTA, DATA_U, UWAGI FROM UCHW ORDER BY ID_UCHWALY");
    q.AddField(FieldDef::calculated("s_NR", FieldType::String, 30));
    q.OnCalcFields = [](DataSet& ds) { ds.FieldByName("s_NR").SetAsString("nr " + ds.FieldByName("NR_U").AsString()); };
    q.Open();
    struct Case { const char* name; FieldType type; int size; bool required; };
    const Case cases[] = {
        {"ID_UCHWALY", FieldType::Integer, 0, true}, {"NR_U", FieldType::String, 25, false},
        {"KWOTA", FieldType::Decimal, 0, false}, {"DATA_U", FieldType::Date, 0, false},
        {"UWAGI", FieldType::Memo, 0, false}, {"s_NR", FieldType::String, 30, false},
    };
    ASSERT_EQ(q.FieldCount(), 6);
    for (int i = 0; i < 6; ++i) {
        const Field& f = q.FieldAt(i);
        EXPECT_EQ(f.FieldName(), cases[i].name);
        EXPECT_EQ(f.DataType(), cases[i].type) << cases[i].name;
        EXPECT_EQ(f.Size(), cases[i].size) << cases[i].name;
        EXPECT_EQ(f.Required(), cases[i].required) << cases[i].name;
    }
    EXPECT_EQ(q.FieldByName("KWOTA").Def().scale, 2);
    EXPECT_EQ(q.RecordCount(), 5);
    q.Last();
    EXPECT_EQ(q.FieldByName("KWOTA").DisplayText(), "500,00");
    EXPECT_TRUE(q.FieldByName("DATA_U").IsNull());
    EXPECT_EQ(q.FieldByName("s_NR").AsString(), "nr U/5");
    EXPECT_THROW(q.Edit(), DataError) << "no statements: read only";

    // A query that fails leaves the dataset closed; corrected, it opens with its rows only.
    q.Close();
    q.SetSql("SELECT ID_UCHWALY, NR_U, KWOTA, DATA_U, UWAGI FROM NO_SUCH_TABLE");
    EXPECT_THROW(q.Open(), tarvo::db::DbError);
    EXPECT_FALSE(q.Active());
    q.SetSql("SELECT ID_UCHWALY, NR_U, KWOTA, DATA_U, UWAGI FROM UCHW");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 5);
}

TEST(QueryDataSet, DetailIsReReadWhenTheMasterScrolls)
{
    ScratchDatabase db;
    createResolutions(db);
    QueryDataSet lata(db.conn(), "SELECT ROKB FROM LATA ORDER BY ROKB");
    QueryDataSet uchw(db.conn(), "SELECT ID_UCHWALY, NR_U FROM UCHW WHERE ROKB = :ROKB ORDER BY ID_UCHWALY DESC");
    uchw.SetMasterSource(&lata, "ROKB", "ROKB");
    lata.Open();
    uchw.Open();
    EXPECT_EQ(uchw.RecordCount(), 3);
    EXPECT_EQ(uchw.FieldByName("NR_U").AsString(), "U/3");

    // A row added behind the dataset's back shows once the master moves: the detail re-reads.
    db.conn().execute("INSERT INTO UCHW (ID_UCHWALY, ROKB, NR_U) VALUES (0, '2012', 'U/6')");
    lata.Next();
    EXPECT_EQ(uchw.Param("ROKB").toString(), "2012");
    EXPECT_EQ(uchw.RecordCount(), 3);
    EXPECT_EQ(uchw.FieldByName("NR_U").AsString(), "U/6");
    lata.Prior();
    EXPECT_EQ(uchw.RecordCount(), 3);
    EXPECT_EQ(uchw.FieldByName("NR_U").AsString(), "U/3");
}

// The statement that reads a query is prepared once and kept for its next opens: each open still
// takes the parameters as they are then and the rows as the database holds them, after a failed
// open, a reconnect and a change of the text too.
TEST(QueryDataSet, AQueryOpenedAgainReadsItsParametersAndRowsAsTheyAreThen)
{
    ScratchDatabase db;
    createResolutions(db);
    Connection& c = db.conn();
    QueryDataSet q(c, "SELECT NR_U FROM UCHW WHERE ROKB = :ROKB AND ID_UCHWALY >= :OD ORDER BY ID_UCHWALY");
    const auto reopen = [&] {
        q.Close();
        q.Open();
        QStringList numbers;
        for (q.First(); !q.Eof(); q.Next()) numbers << q.FieldByName("NR_U").AsString();
        return numbers.join(QLatin1Char(','));
    };
    q.SetParam("ROKB", "2011");
    q.SetParam("OD", 2);
    EXPECT_EQ(reopen(), "U/2,U/3");
    q.SetParam("ROKB", "2012");
    q.SetParam("OD", 0);
    EXPECT_EQ(reopen(), "U/4,U/5");
    // A text shorter than the one the statement was run with before.
    q.SetParam("ROKB", "201");
    EXPECT_EQ(reopen(), "");
    q.SetParam("ROKB", "2012");
    c.execute("INSERT INTO UCHW (ID_UCHWALY, ROKB, NR_U) VALUES (0, '2012', 'U/6')");
    c.commit();
    EXPECT_EQ(reopen(), "U/4,U/5,U/6");

    // A value the parameter cannot take fails the open; the next open with a good one reads.
    q.SetParam("OD", "nie liczba");
    q.Close();
    EXPECT_THROW(q.Open(), tarvo::db::DbError);
    EXPECT_FALSE(q.Active());
    q.SetParam("OD", 5);
    EXPECT_EQ(reopen(), "U/5,U/6");

    // A parameter set to NULL by name stays NULL (no rows), not the value of the open before.
    q.SetParam("OD", QVariant());
    EXPECT_EQ(reopen(), "");

    // After a reconnect the statement is prepared again on the new attachment.
    q.SetParam("OD", 0);
    c.reconnect();
    EXPECT_EQ(reopen(), "U/4,U/5,U/6");

    // Another text is another statement; the first text again reads as before.
    q.Close();
    q.SetSql("SELECT NR_U FROM UCHW WHERE ROKB = :ROKB AND ID_UCHWALY < :OD ORDER BY ID_UCHWALY DESC");
    q.SetParam("OD", 3);
    q.SetParam("ROKB", "2011");
    EXPECT_EQ(reopen(), "U/2,U/1");
    q.Close();
    q.SetSql("SELECT NR_U FROM UCHW WHERE ROKB = :ROKB AND ID_UCHWALY >= :OD ORDER BY ID_UCHWALY");
    EXPECT_EQ(reopen(), "U/3");
}

// A parameter is set by the code that opens the query, to a value or to NULL by name; one the code
// never set is an error naming the dataset and the parameter, never a silent NULL that shows as no
// rows. The same for a write statement's parameter that is not a field.
TEST(QueryDataSet, AParameterTheCodeNeverSetIsAnErrorNamingTheDataSetAndTheParameter)
{
    ScratchDatabase db;
    createResolutions(db);
    struct Case {
        const char* what;
        std::function<void(QueryDataSet&)> set;
        const char* error;  // nullptr: opens
        int rows;
    } cases[] = {
        {"nothing set", [](QueryDataSet&) {}, "qryUchw: parametr ROKB nie został ustawiony.", 0},
        {"one of two set", [](QueryDataSet& q) { q.SetParam("rokb", "2011"); }, "qryUchw: parametr OD nie został ustawiony.", 0},
        {"both set, one to NULL by name", [](QueryDataSet& q) { q.SetParam("ROKB", "2011"); q.SetParam("OD", QVariant()); }, nullptr, 3},
        {"both set to values", [](QueryDataSet& q) { q.SetParam("ROKB", "2011"); q.SetParam("od", 2); }, nullptr, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QueryDataSet q(db.conn(), "SELECT ID_UCHWALY FROM UCHW WHERE ROKB = :ROKB AND (:OD IS NULL OR ID_UCHWALY >= :OD)");
        q.Name = "qryUchw";
        c.set(q);
        if (c.error) {
            try {
                q.Open();
                ADD_FAILURE() << "opened";
            } catch (const DataError& e) {
                EXPECT_EQ(e.text(), QString::fromUtf8(c.error));
            }
            EXPECT_FALSE(q.Active());
            continue;
        }
        q.Open();
        EXPECT_EQ(q.RecordCount(), c.rows);
    }

    // A detail's parameters come from its master.
    QueryDataSet lata(db.conn(), "SELECT ROKB FROM LATA ORDER BY ROKB");
    QueryDataSet uchw(db.conn(), "SELECT ID_UCHWALY FROM UCHW WHERE ROKB = :ROKB");
    uchw.SetMasterSource(&lata, "ROKB", "ROKB");
    lata.Open();
    uchw.Open();
    EXPECT_EQ(uchw.RecordCount(), 3);

    // The stamp of the edit statement is a parameter of the dataset: unset, the post fails and
    // writes nothing; set, the same post goes through.
    QueryDataSet q(db.conn(), "SELECT ID_UCHWALY, NR_U FROM UCHW ORDER BY ID_UCHWALY");
    q.Name = "qryEdit";
    q.SetModifySql("UPDATE UCHW SET NR_U = :NR_U, LASTOPERMOD = :OPER WHERE ID_UCHWALY = :OLD_ID_UCHWALY");
    q.Open();
    q.Edit();
    q.FieldByName("NR_U").SetAsString("U/1a");
    try {
        q.Post();
        ADD_FAILURE() << "posted";
    } catch (const DataError& e) {
        EXPECT_EQ(e.text(), "qryEdit: parametr OPER nie został ustawiony.");
    }
    EXPECT_EQ(db.conn().scalar("SELECT NR_U FROM UCHW WHERE ID_UCHWALY = 1").toString(), "U/1");
    q.SetParam("OPER", 42);
    q.Post();
    EXPECT_EQ(db.conn().scalar("SELECT LASTOPERMOD FROM UCHW WHERE ID_UCHWALY = 1").toInt(), 42);
    EXPECT_EQ(db.conn().scalar("SELECT NR_U FROM UCHW WHERE ID_UCHWALY = 1").toString(), "U/1a");
}

TEST(QueryDataSet, BeforePostAuditReachesTheDatabaseAndKeysComeBack)
{
    ScratchDatabase db;
    createResolutions(db);
    QueryDataSet q(db.conn(), "SELECT * FROM UCHW ORDER BY ID_UCHWALY");
    q.SetUpdateTable("UCHW", "ID_UCHWALY");
    q.SetInsertSql("INSERT INTO UCHW (ID_UCHWALY, ROKB, NR_U, KWOTA, LASTMODIFY, LASTOPERMOD, UWAGI) "
                   "VALUES (:ID_UCHWALY, :ROKB, :NR_U, :KWOTA, :LASTMODIFY, :LASTOPERMOD, :UWAGI) RETURNING ID_UCHWALY");
    const QDateTime stamp(QDate(2011, 3, 4), QTime(10, 20, 30));
    q.AfterInsert = [](DataSet& ds) { ds.FieldByName("ID_UCHWALY").SetAsInteger(0); };
    q.BeforePost = [&](DataSet& ds) {
        ds.FieldByName("LASTMODIFY").SetAsDateTime(stamp);
        ds.FieldByName("LASTOPERMOD").SetAsInteger(42);
    };
    q.Open();
    q.Append();
    q.FieldByName("ROKB").SetAsString("2011");
    q.FieldByName("NR_U").SetAsString("Zarządzenie 7/2011");
    q.FieldByName("KWOTA").SetAsString("1 234,56");
    q.FieldByName("UWAGI").SetAsString("treść");
    q.Post();
    EXPECT_EQ(q.FieldByName("ID_UCHWALY").AsInteger(), 6) << "the key drawn by the trigger";

    // Edit through the generated statement, key changed as well (found by its old value).
    ASSERT_TRUE(q.Locate("NR_U", "U/2"));
    q.Edit();
    q.FieldByName("ID_UCHWALY").SetAsInteger(20);
    q.FieldByName("NR_U").SetAsString("U/2a");
    q.Post();
    db.conn().commit();

    Connection& c = db.conn();
    EXPECT_EQ(c.scalar("SELECT LASTOPERMOD FROM UCHW WHERE ID_UCHWALY = 6").toInt(), 42);
    EXPECT_EQ(c.scalar("SELECT LASTMODIFY FROM UCHW WHERE ID_UCHWALY = 20").toDateTime(), stamp);
    EXPECT_EQ(c.scalar("SELECT NR_U FROM UCHW WHERE ID_UCHWALY = 6").toString(), "Zarządzenie 7/2011");
    EXPECT_EQ(c.scalar("SELECT CAST(KWOTA * 100 AS INTEGER) FROM UCHW WHERE ID_UCHWALY = 6").toInt(), 123456);
    EXPECT_EQ(c.scalar("SELECT UWAGI FROM UCHW WHERE ID_UCHWALY = 6").toString(), "treść");
    EXPECT_EQ(c.scalar("SELECT NR_U FROM UCHW WHERE ID_UCHWALY = 20").toString(), "U/2a");
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM UCHW WHERE ID_UCHWALY = 2").toInt(), 0);
}

TEST(QueryDataSet, SilentAbortBeforeDeleteLeavesTheRowAndShowsNothing)
{
    ScratchDatabase db;
    createResolutions(db);
    tarvo::ui::ScriptedDialogService dialogs;
    tarvo::ui::ScopedDialogService scope(&dialogs);
    QueryDataSet q(db.conn(), "SELECT ID_UCHWALY, NR_U FROM UCHW ORDER BY ID_UCHWALY");
    q.SetDeleteSql("DELETE FROM UCHW WHERE ID_UCHWALY = :ID_UCHWALY");
    q.BeforeDelete = [](DataSet& ds) {
        if (ds.FieldByName("ID_UCHWALY").AsInteger() == 1) throw Abort();
    };
    q.Open();
    EXPECT_THROW(q.Delete(), Abort);
    EXPECT_EQ(q.RecordCount(), 5);
    EXPECT_EQ(q.FieldByName("ID_UCHWALY").AsInteger(), 1);
    q.Next();
    q.Delete();
    db.conn().commit();
    EXPECT_EQ(db.conn().scalar("SELECT COUNT(*) FROM UCHW").toInt(), 4);
    EXPECT_EQ(db.conn().scalar("SELECT COUNT(*) FROM UCHW WHERE ID_UCHWALY = 1").toInt(), 1);
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST(QueryDataSet, PostErrorsCarryTheDatabaseClassification)
{
    ScratchDatabase db;
    createResolutions(db);
    QueryDataSet q(db.conn(), "SELECT ID_UCHWALY, NR_U FROM UCHW ORDER BY ID_UCHWALY");
    q.SetUpdateTable("UCHW", "ID_UCHWALY");
    std::vector<ErrorKind> kinds;
    q.OnPostError = [&](DataSet&, const DataError& e) {
        kinds.push_back(e.kind());
        return ErrorAction::Abort;
    };
    q.Open();

    // A duplicate key: the row stays in insert state.
    q.Append();
    q.FieldByName("ID_UCHWALY").SetAsInteger(3);
    EXPECT_THROW(q.Post(), Abort);
    EXPECT_EQ(q.State(), DataSetState::Insert);
    q.Cancel();

    // A row another workstation holds at the post: a lock conflict. (The edit's own lock went
    // with a commit of other work on the connection.)
    q.First();
    q.Edit();
    db.conn().commit();
    Connection other;
    other.open(db.params());
    other.execute("UPDATE UCHW SET NR_U = NR_U WHERE ID_UCHWALY = 1");
    q.FieldByName("NR_U").SetAsString("zmiana");
    EXPECT_THROW(q.Post(), Abort);
    EXPECT_EQ(q.State(), DataSetState::Edit);

    // Retry after the other side is done.
    other.rollback();
    q.OnPostError = [&](DataSet&, const DataError& e) {
        kinds.push_back(e.kind());
        return ErrorAction::Retry;
    };
    q.Post();
    EXPECT_EQ(q.State(), DataSetState::Browse);
    EXPECT_EQ(kinds, (std::vector<ErrorKind>{ErrorKind::UniqueViolation, ErrorKind::LockConflict}));

    // Without a handler the database's own error reaches the caller.
    q.OnPostError = nullptr;
    q.Append();
    q.FieldByName("ID_UCHWALY").SetAsInteger(2);
    try {
        q.Post();
        ADD_FAILURE() << "duplicate posted";
    } catch (const tarvo::db::DbError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::UniqueViolation);
    }
}

TEST(QueryDataSet, RefreshDataSetKeepsThePositionOrFallsBackToTheFirstRow)
{
    ScratchDatabase db;
    createResolutions(db);
    QueryDataSet q(db.conn(), "SELECT ID_UCHWALY, NR_U FROM UCHW ORDER BY ID_UCHWALY");
    q.SetUpdateTable("UCHW", "ID_UCHWALY");
    q.Open();

    q.SetRecNo(3);
    db.conn().execute("UPDATE UCHW SET NR_U = 'nowy' WHERE ID_UCHWALY = 3");
    RefreshDataSet(q);
    EXPECT_EQ(q.RecNo(), 3);
    EXPECT_EQ(q.FieldByName("NR_U").AsString(), "nowy");

    // A pending insert is posted before the reopen.
    q.Append();
    q.FieldByName("ID_UCHWALY").SetAsInteger(10);
    q.FieldByName("NR_U").SetAsString("wstawiona");
    RefreshDataSet(q);
    EXPECT_EQ(q.State(), DataSetState::Browse);
    EXPECT_EQ(q.RecordCount(), 6);
    EXPECT_EQ(q.FieldByName("NR_U").AsString(), "wstawiona");

    // After a delete the next row is current; the refresh keeps that position, so that row.
    q.SetRecNo(2);
    q.Delete();
    ASSERT_EQ(q.FieldByName("ID_UCHWALY").AsInteger(), 3);
    RefreshDataSet(q);
    EXPECT_EQ(q.FieldByName("ID_UCHWALY").AsInteger(), 3);

    // The result got shorter than the remembered position: first row.
    q.SetRecNo(5);
    db.conn().execute("DELETE FROM UCHW WHERE ID_UCHWALY > 2");
    RefreshDataSet(q);
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.RecNo(), 1);
}

TEST(QueryDataSet, RefreshByKeyStaysOnARowThatMovedInTheOrder)
{
    ScratchDatabase db;
    createResolutions(db);
    QueryDataSet q(db.conn(), "SELECT ID_UCHWALY, NR_U FROM UCHW ORDER BY NR_U DESC");
    q.SetUpdateTable("UCHW", "ID_UCHWALY");
    q.SetInsertSql("INSERT INTO UCHW (ID_UCHWALY, NR_U) VALUES (0, :NR_U) RETURNING ID_UCHWALY");
    q.Open();
    q.Append();  // at the end now, first in the order of the result
    q.FieldByName("ID_UCHWALY").SetAsInteger(0);
    q.FieldByName("NR_U").SetAsString("W/1");
    q.Post();
    const int id = q.FieldByName("ID_UCHWALY").AsInteger();
    EXPECT_EQ(q.RecNo(), 6);
    RefreshDataSet(q, "ID_UCHWALY");
    EXPECT_EQ(q.RecNo(), 1);
    EXPECT_EQ(q.FieldByName("ID_UCHWALY").AsInteger(), id);

    // The current row's key is gone: the position is kept.
    q.SetRecNo(2);
    db.conn().execute("DELETE FROM UCHW WHERE NR_U = 'U/5'");
    RefreshDataSet(q, "ID_UCHWALY");
    EXPECT_EQ(q.RecNo(), 2);
    EXPECT_EQ(q.FieldByName("NR_U").AsString(), "U/4");
}

TEST(QueryDataSet, JoinedColumnsNeedNoValueWhenPostingToTheTable)
{
    ScratchDatabase db;
    createResolutions(db);
    QueryDataSet q(db.conn(), "SELECT u.ID_UCHWALY, u.ROKB, l.ROKB AS ROK_LATA FROM UCHW u JOIN LATA l ON l.ROKB = u.ROKB");
    q.SetUpdateTable("UCHW", "ID_UCHWALY");
    q.Open();
    EXPECT_TRUE(q.FieldByName("ID_UCHWALY").Required());
    EXPECT_FALSE(q.FieldByName("ROK_LATA").Required());
    q.Append();
    q.FieldByName("ID_UCHWALY").SetAsInteger(0);
    q.FieldByName("ROKB").SetAsString("2012");
    q.Post();
    EXPECT_EQ(db.conn().scalar("SELECT COUNT(*) FROM UCHW WHERE ROKB = '2012'").toInt(), 3);
}

// Every kind of column read into a query's rows, with values and nulls: fields made from the
// columns hold each value as the database layer reads it, fields defined in code hold it converted
// to their own type, exactly as a single value is converted.
TEST(QueryDataSet, EveryKindOfColumnIsReadAsItsFieldStoresIt)
{
    ScratchDatabase db;
    db.ddl("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, SI SMALLINT, I INTEGER, BI BIGINT, N NUMERIC(15,2), N4 NUMERIC(18,4),"
           " DBL DOUBLE PRECISION, F FLOAT, D DATE, TM TIME, TS TIMESTAMP, C CHAR(6), S VARCHAR(20), RAW CHAR(4) CHARACTER SET OCTETS,"
           " TXT BLOB SUB_TYPE TEXT, BIN BLOB SUB_TYPE 0, B BOOLEAN)");
    Connection& c = db.conn();
    c.execute("INSERT INTO T VALUES (1, -7, 2147483647, 9000000000000000000, -12.35, 1.0001, 0.1, 0.5, '2024-02-29', '23:59:59.999',"
              " '2010-01-01 00:00:00', 'ab', 'Zażółć ', x'00FF2041', 'notatka', x'0102', TRUE)");
    c.execute("INSERT INTO T (ID) VALUES (2)");
    c.execute("INSERT INTO T VALUES (3, 0, 0, 0, 0, 0, 0, 0, '1858-11-17', '00:00:00', '2010-01-01 00:00:00', '', '', x'20202020', '', x'', FALSE)");
    c.commit();
    const QString sql = "SELECT * FROM T ORDER BY ID";

    // What each column reads as, row by row.
    std::vector<std::vector<QVariant>> read;
    {
        tarvo::db::Statement st(c, sql);
        st.execute();
        while (st.next()) {
            std::vector<QVariant> row;
            for (int i = 0; i < st.columnCount(); ++i) row.push_back(st.value(i));
            read.push_back(std::move(row));
        }
    }
    ASSERT_EQ(read.size(), 3u);
    const auto same = [](const QVariant& got, const QVariant& want) {
        return got.metaType() == want.metaType() && got.isNull() == want.isNull() && (got.isNull() || got == want);
    };

    QueryDataSet fromColumns(c, sql);
    fromColumns.Open();
    ASSERT_EQ(fromColumns.RecordCount(), 3);
    for (int r = 0; r < 3; ++r)
        for (int f = 0; f < fromColumns.FieldCount(); ++f) {
            const Field& field = fromColumns.FieldAt(f);
            const QVariant want = toFieldValue(field.DataType(), read[size_t(r)][size_t(f)], field.Def().scale);
            EXPECT_TRUE(same(fromColumns.ValueAt(r, f), want)) << "row " << r << ", " << field.FieldName().toStdString();
            EXPECT_TRUE(same(fromColumns.ValueAt(r, f), read[size_t(r)][size_t(f)]) || field.DataType() == FieldType::Decimal
                        || field.DataType() == FieldType::Date)
                << "row " << r << ", " << field.FieldName().toStdString();
        }

    // Fields defined in code, each of another type than its column's.
    QueryDataSet defined(c, sql);
    const struct {
        const char* name;
        FieldType type;
        int scale;
    } fields[] = {{"ID", FieldType::LargeInt, 0}, {"SI", FieldType::Float, 0},   {"I", FieldType::String, 0},  {"BI", FieldType::Decimal, 0},
                  {"N", FieldType::Float, 0},     {"N4", FieldType::Decimal, 2}, {"DBL", FieldType::Decimal, 4}, {"D", FieldType::DateTime, 0},
                  {"TS", FieldType::Date, 0},     {"C", FieldType::Memo, 0},     {"S", FieldType::String, 0},  {"TXT", FieldType::String, 0},
                  {"B", FieldType::Integer, 0}};
    for (const auto& f : fields) {
        FieldDef d = FieldDef::data(f.name, f.type);
        d.scale = f.scale;
        defined.AddField(d);
    }
    defined.Open();
    ASSERT_EQ(defined.RecordCount(), 3);
    tarvo::db::Statement names(c, sql);
    names.execute();
    for (int r = 0; r < 3; ++r)
        for (int f = 0; f < defined.FieldCount(); ++f) {
            const Field& field = defined.FieldAt(f);
            const QVariant& raw = read[size_t(r)][size_t(names.columnIndex(field.FieldName()))];
            const QVariant want = toFieldValue(field.DataType(), raw, field.Def().scale);
            EXPECT_TRUE(same(defined.ValueAt(r, f), want)) << "row " << r << ", " << field.FieldName().toStdString();
        }
}

namespace {

// A query that keeps the rows it loads packed, as a large read-only table of sums does.
class PackedQuery : public QueryDataSet {
public:
    PackedQuery(tarvo::db::Connection& c, const QString& sql) : QueryDataSet(c, sql) { setPackLoadedRows(true); }
    explicit PackedQuery(tarvo::db::Connection& c) : QueryDataSet(c) { setPackLoadedRows(true); }
};

}  // namespace

// The same statement read into a query that keeps its rows packed and into one that keeps them
// as they are: with fields made from the columns or defined in code, opened once and again, every
// value reads the same, and a lookup over either by a key of two fields finds the same values.
TEST(QueryDataSet, RowsKeptPackedReadAndAreLookedUpAsRowsKeptAsTheyAre)
{
    ScratchDatabase db;
    db.ddl("CREATE TABLE POZ (ID INTEGER NOT NULL PRIMARY KEY, JB INTEGER, PAR VARCHAR(3), PAR4 VARCHAR(1), W NUMERIC(15,2), D DATE)");
    Connection& c = db.conn();
    for (int i = 1; i <= 60; ++i)
        c.execute("INSERT INTO POZ VALUES (:I, :JB, :PAR, :PAR4, :W, :D)",
                  {{"I", i}, {"JB", i % 7 == 0 ? QVariant() : QVariant(i % 4)}, {"PAR", QString::number(400 + i % 9)},
                   {"PAR4", i % 5 == 0 ? QVariant() : QVariant(QString::number(i % 3))}, {"W", i * 1.25 - 30},
                   {"D", i % 6 == 0 ? QVariant() : QVariant(QDate(2011, 1 + i % 12, 1))}});
    c.commit();
    const QString sql = "SELECT JB, PAR, PAR4, SUM(W) AS W, MAX(D) AS D, COUNT(*) AS N FROM POZ GROUP BY JB, PAR, PAR4";
    const auto same = [](const QVariant& got, const QVariant& want) {
        return got.metaType() == want.metaType() && got.isNull() == want.isNull() && (got.isNull() || got == want);
    };
    for (const bool defined : {false, true}) {
        SCOPED_TRACE(defined ? "fields defined in code" : "fields from the columns");
        QueryDataSet plain(c, sql);
        PackedQuery packed(c, sql);
        if (defined)
            for (QueryDataSet* q : {static_cast<QueryDataSet*>(&plain), static_cast<QueryDataSet*>(&packed)}) {
                q->AddField(FieldDef::data("JB", FieldType::Integer));
                q->AddField(FieldDef::data("PAR", FieldType::String, 3));
                q->AddField(FieldDef::data("PAR4", FieldType::String, 1));
                FieldDef w = FieldDef::data("W", FieldType::Decimal);
                w.scale = 2;
                q->AddField(w);
                q->AddField(FieldDef::data("D", FieldType::Date));
                q->AddField(FieldDef::data("N", FieldType::Integer));
            }
        // The rows that look their sums up: every key of the table and one of no row.
        QueryDataSet keys(c, "SELECT DISTINCT PAR, JB FROM POZ UNION SELECT '999', 1 FROM RDB$DATABASE");
        keys.AddField(FieldDef::data("PAR", FieldType::String, 3));
        keys.AddField(FieldDef::data("JB", FieldType::Integer));
        keys.AddField(FieldDef::lookup("W_PLAIN", FieldType::Decimal, 0, &plain, "JB;PAR", "JB;PAR", "W"));
        keys.AddField(FieldDef::lookup("W_PACKED", FieldType::Decimal, 0, &packed, "JB;PAR", "JB;PAR", "W"));
        keys.AddField(FieldDef::lookup("D_PACKED", FieldType::Date, 0, &packed, "JB;PAR", "JB;PAR", "D"));
        keys.AddField(FieldDef::lookup("D_PLAIN", FieldType::Date, 0, &plain, "JB;PAR", "JB;PAR", "D"));
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "first open" : "opened again");
            plain.Close();
            packed.Close();
            keys.Close();
            plain.Open();
            packed.Open();
            keys.Open();
            ASSERT_GT(plain.RecordCount(), 20);
            ASSERT_EQ(packed.RecordCount(), plain.RecordCount());
            ASSERT_EQ(packed.FieldCount(), plain.FieldCount());
            for (int r = 0; r < plain.RecordCount(); ++r)
                for (int f = 0; f < plain.FieldCount(); ++f)
                    EXPECT_TRUE(same(packed.ValueAt(r, f), plain.ValueAt(r, f)))
                        << "row " << r << ", " << plain.FieldAt(f).FieldName().toStdString();
            int found = 0;
            for (keys.First(); !keys.Eof(); keys.Next()) {
                EXPECT_TRUE(same(keys.FieldByName("W_PACKED").Value(), keys.FieldByName("W_PLAIN").Value()));
                EXPECT_TRUE(same(keys.FieldByName("D_PACKED").Value(), keys.FieldByName("D_PLAIN").Value()));
                if (!keys.FieldByName("W_PLAIN").IsNull()) ++found;
            }
            EXPECT_GT(found, 0);
            EXPECT_LT(found, keys.RecordCount()) << "the key of no row finds nothing";
        }
    }
}

TEST(QueryDataSet, APackedQueryShowsAndFindsWhatAPlainOneDoes)
{
    ScratchDatabase db;
    createResolutions(db);
    db.conn().execute("UPDATE UCHW SET DATA_U = '2011-03-01', UWAGI = 'druga' WHERE NR_U = 'U/2'");
    db.conn().commit();
    // One dataset of each kind opened with each statement in turn, so that the fields come anew
    // from the columns of every statement and their number changes between them.
    struct Case {
        const char* sql;
        const char* keys;       // a lookup over the rows: key fields and
        QVariantList wanted;    // the values looked for
        const char* result;
    };
    const Case cases[] = {
        {"SELECT ID_UCHWALY, NR_U, KWOTA FROM UCHW ORDER BY ID_UCHWALY", "NR_U", {"U/3"}, "KWOTA"},
        {"SELECT ROKB, NR_U, KWOTA, DATA_U, UWAGI, ID_UCHWALY FROM UCHW ORDER BY NR_U DESC", "ROKB;DATA_U", {"2011", QDate(2011, 3, 1)}, "UWAGI"},
        {"SELECT ROKB, SUM(KWOTA) AS S FROM UCHW GROUP BY ROKB", "ROKB", {"2012"}, "S"},
        {"SELECT ROKB, COUNT(*) AS N, MAX(NR_U) AS M FROM UCHW WHERE ROKB = '2011' GROUP BY ROKB", "M", {"U/3"}, "N"},
        {"SELECT ID_UCHWALY, NR_U FROM UCHW WHERE ID_UCHWALY < 0", "NR_U", {"U/1"}, "ID_UCHWALY"},
        {"SELECT ID_UCHWALY, NR_U, KWOTA, DATA_U, UWAGI, ROKB, LASTOPERMOD FROM UCHW ORDER BY ID_UCHWALY DESC", "ID_UCHWALY", {3}, "NR_U"},
        {"SELECT ROKB, NR_U, KWOTA FROM UCHW ORDER BY KWOTA DESC", "ROKB", {"2011"}, "NR_U"},
        {"SELECT ROKB, NR_U, ID_UCHWALY FROM UCHW ORDER BY ROKB DESC, NR_U", "ROKB", {"2012"}, "NR_U"},
    };
    QueryDataSet plain(db.conn());
    PackedQuery packed(db.conn());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        for (QueryDataSet* q : {static_cast<QueryDataSet*>(&plain), static_cast<QueryDataSet*>(&packed)}) {
            q->SetSql(c.sql);
            q->Open();
        }
        ASSERT_EQ(packed.FieldCount(), plain.FieldCount());
        ASSERT_EQ(packed.RecordCount(), plain.RecordCount());
        for (int r = 0; r < plain.RecordCount(); ++r)
            for (int f = 0; f < plain.FieldCount(); ++f) {
                const QVariant want = plain.ValueAt(r, f), got = packed.ValueAt(r, f);
                EXPECT_TRUE(got.metaType() == want.metaType() && got.isNull() == want.isNull() && got == want)
                    << "row " << r << ", " << plain.FieldAt(f).FieldName().toStdString();
            }
        // A lookup finds the first row in the view with the values.
        const QStringList keys = QString::fromLatin1(c.keys).split(QLatin1Char(';'));
        QVariant first;
        for (int r = 0; r < plain.RecordCount() && first.isNull(); ++r) {
            bool all = true;
            for (qsizetype k = 0; k < keys.size(); ++k) all = all && plain.ValueAt(r, plain.FieldByName(keys[k]).Index()) == c.wanted[k];
            if (all) first = plain.ValueAt(r, plain.FieldByName(c.result).Index());
        }
        EXPECT_EQ(first.isNull(), plain.RecordCount() == 0);
        EXPECT_EQ(plain.Lookup(c.keys, c.wanted, c.result), first);
        EXPECT_EQ(packed.Lookup(c.keys, c.wanted, c.result), first);
        plain.First();
        packed.First();
        while (!plain.Eof()) {
            EXPECT_EQ(packed.FieldAt(0).Value(), plain.FieldAt(0).Value());
            plain.Next();
            packed.Next();
        }
        EXPECT_TRUE(packed.Eof());
    }
}

// A query that fetches its rows as it is walked gives the rows of the same query read whole, in
// order, with Next and one step back from each row; it holds only the current row and the one
// before it, so reading an older row, or starting again without reopening, is a Polish error, not
// a crash; an empty answer and an answer of one row end the walk at once; opened again it reads
// the answer anew.
TEST(QueryDataSet, AQueryFetchedAsItIsWalkedGivesTheRowsOfOneReadWhole)
{
    ScratchDatabase db;
    db.ddl("CREATE TABLE POZ (ID INTEGER NOT NULL PRIMARY KEY, PAR VARCHAR(3), W NUMERIC(15,2), D DATE)");
    Connection& c = db.conn();
    for (int i = 1; i <= 40; ++i)
        c.execute("INSERT INTO POZ VALUES (:I, :PAR, :W, :D)",
                  {{"I", i}, {"PAR", i % 6 == 0 ? QVariant() : QVariant(QString::number(400 + i % 9))}, {"W", i * 1.25 - 30},
                   {"D", i % 5 == 0 ? QVariant() : QVariant(QDate(2011, 1 + i % 12, 1))}});
    c.commit();
    const auto same = [](const QVariant& got, const QVariant& want) {
        return got.metaType() == want.metaType() && got.isNull() == want.isNull() && (got.isNull() || got == want);
    };
    struct Case {
        const char* name;
        const char* where;
        int rows;
    };
    for (const Case& k : {Case{"many rows", "", 40}, Case{"one row", " WHERE ID = 7", 1}, Case{"no row", " WHERE ID < 0", 0}}) {
        SCOPED_TRACE(k.name);
        const QString sql = QStringLiteral("SELECT ID, PAR, W, D FROM POZ%1 ORDER BY ID").arg(QLatin1String(k.where));
        QueryDataSet whole(c, sql);
        whole.Open();
        ASSERT_EQ(whole.RecordCount(), k.rows);
        QueryDataSet walked(c, sql);
        walked.SetReadOnly(true);
        walked.SetFetchAsWalked(true);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "first open" : "opened again");
            walked.Close();
            walked.Open();
            EXPECT_EQ(walked.IsEmpty(), k.rows == 0);
            walked.First();
            int row = 0;
            for (; !walked.Eof(); walked.Next(), ++row) {
                ASSERT_LT(row, k.rows);
                EXPECT_EQ(walked.CurrentIndex(), row);
                for (int f = 0; f < whole.FieldCount(); ++f)
                    EXPECT_TRUE(same(walked.FieldAt(f).Value(), whole.ValueAt(row, f))) << "row " << row << ", field " << f;
                if (row > 0) {
                    // One step back and forward again, as a band finds where its groups end.
                    walked.Prior();
                    EXPECT_TRUE(same(walked.FieldByName("ID").Value(), whole.ValueAt(row - 1, 0)));
                    walked.Next();
                    EXPECT_EQ(walked.CurrentIndex(), row);
                }
            }
            EXPECT_EQ(row, k.rows);
            EXPECT_EQ(walked.RecordCount(), k.rows);
            if (k.rows > 2) {
                EXPECT_TRUE(same(walked.ValueAt(k.rows - 2, 0), whole.ValueAt(k.rows - 2, 0)));
                for (const auto& read : std::vector<std::function<void()>>{[&] { walked.ValueAt(0, 0); }, [&] { walked.MoveToIndex(0); },
                                                                           [&] { walked.First(); }}) {
                    try {
                        read();
                        ADD_FAILURE() << "a row let go of was read";
                    } catch (const DataError& e) {
                        EXPECT_TRUE(e.text().contains(QStringLiteral("czytany raz, od początku do końca"))) << e.text().toStdString();
                    }
                }
            }
        }
    }
}
