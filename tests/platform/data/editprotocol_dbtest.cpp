// Edits of a dataset with an update table against a second attachment (another workstation):
// the row is locked and re-read when the edit starts, a post writes only the changed columns and
// never a copy that is older than the row, and who owns the transaction decides when the lock goes.
#include "support/ScratchDatabase.h"

#include "platform/data/QueryDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlTrace.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace tarvo::data;
using tarvo::db::Connection;
using tarvo::db::DbError;
using tarvo::test::ScratchDatabase;

namespace {

const char* const kSelect = "SELECT ID, LOGIN, NAZWISKO, FAIL_CNT, TEL, UWAGI, PRAWA FROM KONTO ORDER BY ID";

// Three accounts; PRAWA holds raw bytes.
void createAccounts(ScratchDatabase& db)
{
    db.ddl("CREATE TABLE KONTO (ID INTEGER NOT NULL PRIMARY KEY, LOGIN VARCHAR(15), NAZWISKO VARCHAR(20),"
           " FAIL_CNT SMALLINT, TEL VARCHAR(15), UWAGI BLOB SUB_TYPE TEXT, PRAWA VARCHAR(8) CHARACTER SET OCTETS)");
    Connection& c = db.conn();
    for (int id = 1; id <= 3; ++id)
        c.execute("INSERT INTO KONTO VALUES (:ID, :L, 'Kowalski', 0, NULL, 'stare uwagi', :P)",
                  {{"ID", id}, {"L", QString("KONTO%1").arg(id)}, {"P", QByteArray("\x01\x02", 2)}});
    c.commit();
}

// Whether a statement of another attachment meets a row lock; its work is rolled back.
bool meetsLock(Connection& other, const QString& sql)
{
    bool locked = false;
    try {
        other.execute(sql);
    } catch (const DbError& e) {
        locked = e.is(ErrorKind::LockConflict);
    }
    other.rollback();
    return locked;
}

class EditProtocol : public ::testing::Test {
protected:
    EditProtocol()
    {
        createAccounts(db);
        b.SetUpdateTable("KONTO", "ID");
        b.Open();
        a.open(db.params());
    }
    QVariant committed(const QString& column, int id = 2)
    {
        const QVariant v = a.scalar(QString("SELECT %1 FROM KONTO WHERE ID = :ID").arg(column), {{"ID", id}});
        a.commit();
        return v;
    }

    ScratchDatabase db;
    QueryDataSet b{db.conn(), kSelect};  // workstation B's dataset, read once
    Connection a;                         // workstation A
};

}  // namespace

// B read the row; A changes another column and commits; B's edit starts from A's row, and B's
// post keeps A's change.
TEST_F(EditProtocol, AnEditStartsFromTheRowAsItStandsAndKeepsChangesMadeElsewhere)
{
    a.execute("UPDATE KONTO SET FAIL_CNT = 3 WHERE ID = 2");
    a.commit();
    ASSERT_TRUE(b.Locate("ID", 2));
    EXPECT_EQ(b.FieldByName("FAIL_CNT").AsInteger(), 0) << "the copy read before";

    b.Edit();
    EXPECT_EQ(b.FieldByName("FAIL_CNT").AsInteger(), 3) << "re-read before anything is typed";
    EXPECT_EQ(b.FieldByName("FAIL_CNT").OldValue().toInt(), 3);
    EXPECT_TRUE(meetsLock(a, "UPDATE KONTO SET FAIL_CNT = 4 WHERE ID = 2")) << "B holds the row while it edits";
    EXPECT_FALSE(meetsLock(a, "UPDATE KONTO SET FAIL_CNT = 4 WHERE ID = 3")) << "and only that row";

    b.FieldByName("NAZWISKO").SetAsString("Nowak");
    b.Post();
    EXPECT_FALSE(db.conn().inTransaction()) << "the post committed";
    EXPECT_EQ(committed("FAIL_CNT").toInt(), 3);
    EXPECT_EQ(committed("NAZWISKO").toString(), "Nowak");
    EXPECT_FALSE(meetsLock(a, "UPDATE KONTO SET FAIL_CNT = 4 WHERE ID = 2")) << "the commit let the row go";
}

// A holds an uncommitted change: B's edit is refused at once with the shared message, through
// the edit error event, and B's row stays as it was. A cancelled edit lets the row go.
TEST_F(EditProtocol, ARowHeldElsewhereRefusesTheEditAndStaysAsItWas)
{
    a.execute("UPDATE KONTO SET FAIL_CNT = 9, NAZWISKO = 'Obcy' WHERE ID = 2");
    ASSERT_TRUE(b.Locate("ID", 2));
    std::vector<ErrorKind> seen;
    b.OnEditError = [&](DataSet&, const DataError& e) {
        seen.push_back(e.kind());
        return ErrorAction::Fail;
    };
    try {
        b.Edit();
        ADD_FAILURE() << "edit started on a held row";
    } catch (const DataError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::LockConflict);
        EXPECT_EQ(e.text(), tarvo::db::kLockConflictMessage);
    }
    EXPECT_EQ(seen, std::vector<ErrorKind>{ErrorKind::LockConflict});
    EXPECT_EQ(b.State(), DataSetState::Browse);
    EXPECT_EQ(b.FieldByName("NAZWISKO").AsString(), "Kowalski");
    EXPECT_EQ(b.FieldByName("FAIL_CNT").AsInteger(), 0);
    EXPECT_FALSE(db.conn().inTransaction()) << "the refused edit rolled back";

    a.rollback();
    b.Edit();
    EXPECT_TRUE(meetsLock(a, "UPDATE KONTO SET FAIL_CNT = 1 WHERE ID = 2"));
    b.Cancel();
    EXPECT_FALSE(meetsLock(a, "UPDATE KONTO SET FAIL_CNT = 1 WHERE ID = 2"));
}

TEST_F(EditProtocol, ARowDeletedElsewhereLeavesTheListWhenItsEditStarts)
{
    a.execute("DELETE FROM KONTO WHERE ID = 2");
    a.commit();
    ASSERT_TRUE(b.Locate("ID", 2));
    try {
        b.Edit();
        ADD_FAILURE() << "edit started on a deleted row";
    } catch (const DataError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::RowChanged);
        EXPECT_EQ(e.text(), kRowDeletedMessage);
    }
    EXPECT_EQ(b.State(), DataSetState::Browse);
    EXPECT_EQ(b.RecordCount(), 2);
    EXPECT_EQ(b.FieldByName("ID").AsInteger(), 3);
}

// The edit's lock went with a commit of other work on the connection, and A changed the row
// before B posts: B's post writes its columns only where they still hold what B read.
TEST_F(EditProtocol, APostFromACopyOlderThanTheRowWritesNothing)
{
    struct Case {
        const char* why;
        const char* changeByA;
        const char* byB;
        bool posted;
        const char* nazwisko;  // committed afterwards
        int failCnt;
    };
    const Case cases[] = {
        {"A changed another column", "UPDATE KONTO SET FAIL_CNT = FAIL_CNT + 5 WHERE ID = 2", "Nowak", true, "Nowak", 5},
        {"A changed the same column", "UPDATE KONTO SET NAZWISKO = 'Inny' WHERE ID = 2", "Wiśniewska", false, "Inny", 5},
        {"A deleted the row", "DELETE FROM KONTO WHERE ID = 2", "Wójcik", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(b.Locate("ID", 2));
        b.Edit();
        db.conn().commit();
        a.execute(c.changeByA);
        a.commit();
        b.FieldByName("NAZWISKO").SetAsString(c.byB);
        if (c.posted) {
            b.Post();
        } else {
            try {
                b.Post();
                ADD_FAILURE() << "a stale copy was posted";
            } catch (const DataError& e) {
                EXPECT_EQ(e.kind(), ErrorKind::RowChanged);
                EXPECT_EQ(e.text(), kRowChangedMessage);
            }
            EXPECT_EQ(b.State(), DataSetState::Edit) << "the edit stays open";
            b.Cancel();
        }
        EXPECT_EQ(committed("NAZWISKO").toString(), c.nazwisko);
        EXPECT_EQ(committed("FAIL_CNT").toInt(), c.failCnt);
    }
}

// A data module that owns its transaction: an edit neither commits its earlier work nor lets
// the row go at the post or a cancel; its commit does.
TEST_F(EditProtocol, AnOwnersTransactionKeepsItsWorkAndItsRowsLockedUntilItCommits)
{
    b.SetEditLocking(EditLocking::Owner);
    db.conn().execute("INSERT INTO KONTO (ID, LOGIN) VALUES (10, 'OTWARTE')");
    ASSERT_TRUE(b.Locate("ID", 1));
    b.Edit();
    b.FieldByName("NAZWISKO").SetAsString("Nowak");
    b.Post();
    ASSERT_TRUE(b.Locate("ID", 3));
    b.Edit();
    b.Cancel();
    EXPECT_TRUE(db.conn().inTransaction());
    EXPECT_TRUE(committed("LOGIN", 10).isNull()) << "the owner's work is not committed by an edit";
    EXPECT_TRUE(meetsLock(a, "UPDATE KONTO SET FAIL_CNT = 1 WHERE ID = 1"));
    EXPECT_TRUE(meetsLock(a, "UPDATE KONTO SET FAIL_CNT = 1 WHERE ID = 3")) << "nor by a cancel";

    db.conn().commit();
    EXPECT_EQ(committed("NAZWISKO", 1).toString(), "Nowak");
    EXPECT_EQ(committed("LOGIN", 10).toString(), "OTWARTE");
    EXPECT_FALSE(meetsLock(a, "UPDATE KONTO SET FAIL_CNT = 1 WHERE ID = 1"));
}

// A dataset with its own statements and no update table edits as before: no lock, no commit.
TEST_F(EditProtocol, ADatasetWithoutAnUpdateTableTakesNoLock)
{
    QueryDataSet q(db.conn(), "SELECT ID, NAZWISKO FROM KONTO ORDER BY ID");
    q.SetModifySql("UPDATE KONTO SET NAZWISKO = :NAZWISKO WHERE ID = :OLD_ID");
    q.Open();
    db.conn().execute("INSERT INTO KONTO (ID, LOGIN) VALUES (10, 'OTWARTE')");
    q.Edit();
    EXPECT_FALSE(meetsLock(a, "UPDATE KONTO SET FAIL_CNT = 1 WHERE ID = 1"));
    q.FieldByName("NAZWISKO").SetAsString("Nowak");
    q.Post();
    EXPECT_TRUE(committed("LOGIN", 10).isNull());
    db.conn().rollback();
}

// The UPDATE a post generates: only the changed columns, found by the key as read and by their
// values as read (NULL, a text BLOB and raw bytes among them), and what it leaves in the row.
TEST_F(EditProtocol, ThePostWritesOnlyTheChangedColumns)
{
    QTemporaryDir dir;
    tarvo::db::SqlTrace trace(dir.filePath("trace.sql"));
    trace.setActive(true);
    db.conn().setTrace(&trace);
    struct Case {
        const char* why;
        std::function<void(DataSet&)> change;
        QString update;
        const char* column;  // read back by the (new) key
        QVariant stored;
    };
    const QByteArray raw("\x00\x7f\xff", 3);
    const Case cases[] = {
        {"one column", [](DataSet& d) { d.FieldByName("NAZWISKO").SetAsString("Nowak"); },
         "UPDATE KONTO SET NAZWISKO = :NAZWISKO WHERE ID = :OLD_ID AND NAZWISKO IS NOT DISTINCT FROM :OLD_NAZWISKO",
         "NAZWISKO", "Nowak"},
        {"several columns",
         [](DataSet& d) {
             d.FieldByName("FAIL_CNT").SetAsInteger(2);
             d.FieldByName("LOGIN").SetAsString("ADM");
         },
         "UPDATE KONTO SET LOGIN = :LOGIN, FAIL_CNT = :FAIL_CNT WHERE ID = :OLD_ID AND LOGIN IS NOT DISTINCT FROM"
         " :OLD_LOGIN AND FAIL_CNT IS NOT DISTINCT FROM :OLD_FAIL_CNT",
         "LOGIN", "ADM"},
        {"the key", [](DataSet& d) { d.FieldByName("ID").SetAsInteger(7); },
         "UPDATE KONTO SET ID = :ID WHERE ID = :OLD_ID", "NAZWISKO", "Nowak"},
        {"NULL to a value", [](DataSet& d) { d.FieldByName("TEL").SetAsString("123"); },
         "UPDATE KONTO SET TEL = :TEL WHERE ID = :OLD_ID AND TEL IS NOT DISTINCT FROM :OLD_TEL", "TEL", "123"},
        {"a value to NULL", [](DataSet& d) { d.FieldByName("TEL").Clear(); },
         "UPDATE KONTO SET TEL = :TEL WHERE ID = :OLD_ID AND TEL IS NOT DISTINCT FROM :OLD_TEL", "TEL", QVariant()},
        {"a text BLOB", [](DataSet& d) { d.FieldByName("UWAGI").SetAsString("nowe uwagi, zażółć"); },
         "UPDATE KONTO SET UWAGI = :UWAGI WHERE ID = :OLD_ID AND UWAGI IS NOT DISTINCT FROM :OLD_UWAGI", "UWAGI",
         "nowe uwagi, zażółć"},
        {"raw bytes", [&](DataSet& d) { d.FieldByName("PRAWA").SetValue(raw); },
         "UPDATE KONTO SET PRAWA = :PRAWA WHERE ID = :OLD_ID AND PRAWA IS NOT DISTINCT FROM :OLD_PRAWA", "PRAWA", raw},
    };
    ASSERT_TRUE(b.Locate("ID", 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        b.Edit();
        c.change(b);
        b.Post();
        const QStringList updates = trace.recent().filter(" UPDATE ");
        ASSERT_FALSE(updates.isEmpty());
        EXPECT_EQ(updates.last().section("] ", 1), c.update);
        const QVariant stored = committed(c.column, b.FieldByName("ID").AsInteger());
        EXPECT_EQ(stored.isNull(), c.stored.isNull());
        if (!c.stored.isNull()) EXPECT_EQ(stored, c.stored);
    }
    db.conn().setTrace(nullptr);
    // The columns no case touched are as they were.
    EXPECT_EQ(committed("LOGIN", 7).toString(), "ADM");
    EXPECT_EQ(committed("FAIL_CNT", 7).toInt(), 2);
}
