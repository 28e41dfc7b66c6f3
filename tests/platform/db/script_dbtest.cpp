// Scripts of several statements: terminators, SET TERM and the first failure.
#include "support/ScratchDatabase.h"

#include "platform/db/Connection.h"
#include "platform/db/ScriptRunner.h"

#include <gtest/gtest.h>

using namespace tarvo::db;

// The trigger body holds semicolons, a comment with one and a :N variable, so a runner that cut on
// every semicolon or bound every colon name would break it.
TEST(ScriptRunner, RunsTriggerBodiesAndColonsUnchanged)
{
    tarvo::test::ScratchDatabase db;
    // Each statement has its own trap: a semicolon inside a comment, inside a string next to
    // :this, or inside the body that ends with ^.
    const ScriptResult r = ScriptRunner::run(db.conn(),
        "CREATE TABLE A (ID INTEGER, NOTE VARCHAR(40));\n"
        "COMMIT;\n"
        "SET TERM ^ ;\n"
        "CREATE TRIGGER A_BI FOR A BEFORE INSERT AS\n"
        "  DECLARE VARIABLE N INTEGER;\n"
        "BEGIN\n"
        "  N = NEW.ID * 2; -- ; in a comment\n"
        "  NEW.NOTE = 'x:' || :N;\n"
        "END^\n"
        "SET TERM ; ^\n"
        "COMMIT;\n"
        "INSERT INTO A (ID) VALUES (21); /* ; */\n"
        "INSERT INTO A (ID, NOTE) VALUES (1, 'keep :this; text');\n");
    ASSERT_TRUE(r.ok) << r.error->text().toStdString();
    // CREATE TABLE, two COMMITs, CREATE TRIGGER and two INSERTs make six; the two SET TERM lines
    // only change the terminator and are not counted.
    EXPECT_EQ(r.executed, 6);
    // The INSERT gave no NOTE, so 21 * 2 = 42 can only come from the trigger, with :N still its
    // local variable.
    EXPECT_EQ(db.conn().scalar("SELECT NOTE FROM A WHERE ID = 21").toString(), "x:42");
    EXPECT_EQ(db.conn().scalar("SELECT COUNT(*) FROM A"), QVariant(qint64(2)));
}

TEST(ScriptRunner, StopsAtTheFirstFailingStatement)
{
    tarvo::test::ScratchDatabase db;
    db.ddl("CREATE TABLE A (ID INTEGER)");
    const ScriptResult r = ScriptRunner::run(db.conn(),
        "INSERT INTO A VALUES (1);\n"
        "INSERT INTO MISSING VALUES (2);\n"
        "INSERT INTO A VALUES (3);\n");
    EXPECT_FALSE(r.ok);
    // The index counts from 0, so 1 is the second statement, and it equals the number executed
    // before it.
    EXPECT_EQ(r.failedIndex, 1);
    EXPECT_EQ(r.failedStatement, "INSERT INTO MISSING VALUES (2)");
    ASSERT_TRUE(r.error.has_value());
    EXPECT_TRUE(r.error->text().contains("MISSING"));
    EXPECT_EQ(r.executed, 1);
    // nothing after the failure ran, and nothing was committed
    EXPECT_EQ(db.conn().scalar("SELECT COUNT(*) FROM A"), QVariant(qint64(1)));
    db.conn().rollback();
    EXPECT_EQ(db.conn().scalar("SELECT COUNT(*) FROM A"), QVariant(qint64(0)));
}
