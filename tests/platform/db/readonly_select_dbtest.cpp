// Statements composed from outside text: accepted only as one SELECT, read in a read-only
// transaction of their own, the connection's own transaction left as it was.
#include "support/ScratchDatabase.h"

#include "platform/db/Connection.h"

#include <gtest/gtest.h>

using namespace tarvo::db;

namespace {

// Runs composed SQL through Statement::executeReadOnlySelect and checks what it leaves behind in
// the database and in the connection's transaction. Each test starts with its own database holding
// table K, with A = 1 and B = 2, and the procedure BUMP, which raises every V by one before it
// returns a row. A write that slipped through would therefore show in the row count or in the
// value of A.
class ReadOnlySelect : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.ddl("CREATE TABLE K (KOD VARCHAR(6) NOT NULL PRIMARY KEY, V INTEGER)");
        db.conn().execute("INSERT INTO K (KOD, V) VALUES ('A', 1)");
        db.conn().execute("INSERT INTO K (KOD, V) VALUES ('B', 2)");
        // The read-only select works in another transaction, which sees the two rows only once
        // they are committed.
        db.conn().commit();
        // SUSPEND makes the procedure selectable, so a plain SELECT from it can carry a write.
        db.ddl("CREATE PROCEDURE BUMP RETURNS (X INTEGER) AS BEGIN UPDATE K SET V = V + 1; X = 1; SUSPEND; END");
    }
    int valueOfA() { return db.conn().scalar("SELECT V FROM K WHERE KOD = 'A'").toInt(); }
    tarvo::test::ScratchDatabase db;
};

}  // namespace

TEST_F(ReadOnlySelect, ReadsBoundRowsWithoutTouchingTheConnectionsTransaction)
{
    Connection& c = db.conn();
    c.execute("UPDATE K SET V = 10 WHERE KOD = 'B'");  // work of another operation, not committed
    // Taken while the update is pending; the same number after the select shows that this
    // transaction was neither ended nor replaced.
    const quint64 running = c.transactionNumber();
    Statement st(c, "SELECT KOD, V FROM K WHERE V >= :MIN ORDER BY KOD");
    st.bind("MIN", 1);
    st.executeReadOnlySelect();
    QStringList rows;
    while (st.next()) rows << st.value(0).toString() + "=" + st.value(1).toString();
    // Its own transaction does not see the uncommitted change; the change is still pending.
    EXPECT_EQ(rows, QStringList({"A=1", "B=2"}));
    EXPECT_EQ(c.transactionNumber(), running);
    // B returns to 2 only if the update was still uncommitted; had the select committed it, 10
    // would remain.
    c.rollback();
    EXPECT_EQ(c.scalar("SELECT V FROM K WHERE KOD = 'B'").toInt(), 2);
}

TEST_F(ReadOnlySelect, RefusesEverythingButOneSelect)
{
    // Some of these look like reads: one begins with a valid SELECT, another locks rows with FOR
    // UPDATE, and EXECUTE BLOCK returns rows while it deletes.
    const char* const refused[] = {
        "UPDATE K SET V = 5",
        "DELETE FROM K",
        "SELECT KOD FROM K; DELETE FROM K",
        "SELECT KOD FROM K FOR UPDATE",
        "EXECUTE BLOCK RETURNS (X INTEGER) AS BEGIN DELETE FROM K; X = 1; SUSPEND; END",
        "INSERT INTO K (KOD, V) SELECT 'C', 3 FROM RDB$DATABASE",
        "EXECUTE PROCEDURE BUMP",
        "",
    };
    for (const char* sql : refused) {
        Statement st(db.conn(), sql);
        EXPECT_THROW(st.executeReadOnlySelect(), DbError) << sql;
    }
    // Checked before the reads below, since they need a transaction themselves.
    EXPECT_FALSE(db.conn().inTransaction());
    EXPECT_EQ(db.conn().scalar("SELECT COUNT(*) FROM K").toInt(), 2);
    EXPECT_EQ(valueOfA(), 1);
}

TEST_F(ReadOnlySelect, ASelectThatWritesThroughAProcedureFailsAndWritesNothing)
{
    for (const char* sql : {"SELECT X FROM BUMP", "SELECT k.KOD, COUNT(*) FROM K k CROSS JOIN BUMP b WHERE k.V >= :MIN GROUP BY k.KOD"}) {
        Statement st(db.conn(), sql);
        // Only the second statement has this parameter.
        if (st.hasParameter("MIN")) st.bind("MIN", 0);
        // Fetching belongs to the checked block because a selectable procedure may do its work,
        // and so fail, only when rows are read.
        EXPECT_THROW(
            {
                st.executeReadOnlySelect();
                while (st.next()) {
                }
            },
            DbError)
            << sql;
    }
    EXPECT_EQ(valueOfA(), 1);
}
