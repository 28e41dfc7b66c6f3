// The one transaction per connection, the errors it raises and how they are classified.
#include "support/ScratchDatabase.h"

#include "platform/db/Connection.h"

#include <gtest/gtest.h>

using namespace tarvo::db;

namespace {

// Each test gets its own scratch database with one committed row, KOD 'A' and V 1.
class Transactions : public ::testing::Test {
protected:
    // The commit leaves no transaction open, which the first test checks, and makes the row
    // visible to a second connection and proof against a rollback.
    void SetUp() override
    {
        db.ddl("CREATE TABLE K (KOD VARCHAR(6) NOT NULL PRIMARY KEY, V INTEGER)");
        db.conn().execute("INSERT INTO K (KOD, V) VALUES ('A', 1)");
        db.conn().commit();
    }
    tarvo::test::ScratchDatabase db;
};

// Runs a statement that must fail and returns the kind of its error. The error must carry both
// text and server codes, so the kind is reached by code and not by the fallback to the text.
ErrorKind kindOf(Connection& c, const QString& sql)
{
    try {
        c.execute(sql);
    } catch (const DbError& e) {
        EXPECT_FALSE(e.text().isEmpty());
        EXPECT_FALSE(e.codes().isEmpty());
        return e.kind();
    }
    // The failure is recorded before Other is returned, or a statement that wrongly succeeded
    // would pass where Other is expected.
    ADD_FAILURE() << "no error for " << sql.toStdString();
    return ErrorKind::Other;
}

}  // namespace

TEST_F(Transactions, StartLazilyAndEndOnCommitOrRollback)
{
    Connection& c = db.conn();
    EXPECT_FALSE(c.inTransaction());
    c.execute("UPDATE K SET V = 2");
    EXPECT_TRUE(c.inTransaction());
    c.rollback();
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(c.scalar("SELECT V FROM K"), QVariant(1));
    c.execute("UPDATE K SET V = 3");
    c.commit();
    // Reading over a new attachment shows that 3 was really committed and not just seen by the
    // transaction that wrote it.
    c.reconnect();
    EXPECT_EQ(c.scalar("SELECT V FROM K"), QVariant(3));
}

TEST_F(Transactions, ConflictsAreClassifiedByCode)
{
    Connection& a = db.conn();
    EXPECT_EQ(kindOf(a, "INSERT INTO K (KOD, V) VALUES ('A', 5)"), ErrorKind::UniqueViolation);
    EXPECT_EQ(kindOf(a, "SELECT * FROM NO_SUCH_TABLE"), ErrorKind::Other);

    Connection b;
    b.open(db.params());
    a.execute("UPDATE K SET V = V WHERE KOD = 'A'");  // a row lock, not committed
    // Both connections are used from one thread and A commits only afterwards, so B has to get an
    // error here; waiting for A without a limit would never end.
    EXPECT_EQ(kindOf(b, "UPDATE K SET V = V WHERE KOD = 'A'"), ErrorKind::LockConflict);
    a.commit();
    // The same update goes through once A's lock is gone, and execute returns the number of rows
    // changed.
    EXPECT_EQ(b.execute("UPDATE K SET V = 9 WHERE KOD = 'A'"), 1);
    b.commit();
    EXPECT_EQ(a.scalar("SELECT V FROM K"), QVariant(9));  // read committed sees B's work
}

TEST_F(Transactions, ClassifyFallsBackToTheMessageText)
{
    // Codes decide when there are some, and the text is used only when the list is empty. With
    // both kinds among the codes the duplicate key wins, even when the lock conflict comes first
    // in the list.
    struct Case {
        QVector<long> codes;
        const char* text;
        ErrorKind kind;
    } cases[] = {
        {{335544665}, "", ErrorKind::UniqueViolation},
        {{335544349}, "", ErrorKind::UniqueViolation},
        {{335544336}, "", ErrorKind::LockConflict},
        {{335544345}, "", ErrorKind::LockConflict},
        {{335544451}, "", ErrorKind::LockConflict},
        {{}, "violation of PRIMARY or UNIQUE KEY constraint", ErrorKind::UniqueViolation},
        {{}, "deadlock\nupdate conflicts", ErrorKind::LockConflict},
        {{}, "DEADLOCK", ErrorKind::Other},  // the server's words, case-sensitive
        {{335544569}, "Dynamic SQL Error", ErrorKind::Other},
        // with codes the text no longer counts: a quoted value may say anything
        {{335544558}, "CHECK constraint; value 'deadlock' PRIMARY or UNIQUE KEY", ErrorKind::Other},
        {{335544336, 335544665}, "", ErrorKind::UniqueViolation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DbError::classify(c.codes, c.text), c.kind);
    }
    // both conflicts named at once: the duplicate key is the kind, the lock conflict still shows
    const DbError both("violation of PRIMARY or UNIQUE KEY ... deadlock");
    EXPECT_EQ(both.kind(), ErrorKind::UniqueViolation);
    EXPECT_TRUE(both.is(ErrorKind::LockConflict));
    // An error made by plain() is never classified by its words, although the same text without
    // codes counts as a lock conflict above.
    EXPECT_EQ(DbError::plain("deadlock").kind(), ErrorKind::Other);
}

TEST_F(Transactions, StatementsSurviveCommitAndReconnect)
{
    Connection& c = db.conn();
    Statement s(c, "SELECT KOD FROM K WHERE V >= :V");
    s.bind("V", 0);
    s.execute();
    ASSERT_TRUE(s.next());
    c.commit();  // closes the open cursor
    EXPECT_FALSE(s.next());
    c.reconnect();
    // Neither the SQL nor the value of V is given again: the statement keeps both over the
    // reconnect and finds row A, since 1 >= 0.
    s.execute();
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value(0).toString(), "A");

    // a statement sees the table as it stands after a reconnect
    Statement all(c, "SELECT * FROM K");
    all.execute();
    EXPECT_EQ(all.columnCount(), 2);
    all.close();
    c.execute("ALTER TABLE K ADD NOWA VARCHAR(5)");
    c.commit();
    c.reconnect();
    all.execute();
    // The two columns known from the first run must not be reused; the added one comes last, at
    // index 2.
    ASSERT_EQ(all.columnCount(), 3);
    EXPECT_EQ(all.columnIndex("NOWA"), 2);
    c.close();
    // Surviving a reconnect does not mean opening one: on a closed connection the statement
    // throws.
    EXPECT_THROW(s.execute(), DbError);
}

TEST_F(Transactions, AttachingAMissingDatabaseFails)
{
    Connection c;
    ConnectParams p;
    p.path = db.params().path + ".missing";
    EXPECT_THROW(c.open(p), DbError);
    // A failed open leaves the connection closed, and a later execute throws the same error type.
    EXPECT_FALSE(c.isOpen());
    EXPECT_THROW(c.execute("SELECT 1 FROM RDB$DATABASE"), DbError);
}
