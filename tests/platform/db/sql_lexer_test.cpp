// Named parameters and statement ends are found only in code, never in strings, quoted names
// or comments; no named parameters in PSQL bodies, where :NAME is a local variable.
#include "platform/db/ScriptRunner.h"
#include "platform/db/SqlLexer.h"

#include <gtest/gtest.h>

using namespace tarvo::db;
using namespace tarvo::db::sql;

// Each case gives the SQL, the text expected after replacement and the names in placeholder order.
// Names come back in upper case, and a repeated one is listed again: :a, :B_1 and :A give A, B_1,
// A, one entry for each question mark.
TEST(SqlLexer, ReplacesNamedParametersOnlyInCode)
{
    struct Case {
        const char* in;
        const char* out;
        QStringList names;
    } cases[] = {
        {"SELECT * FROM T WHERE A = :a AND B = :B_1 OR A = :A", "SELECT * FROM T WHERE A = ? AND B = ? OR A = ?",
         {"A", "B_1", "A"}},
        {"SELECT ':x', 'it''s :y', \"col:z\" FROM T", "SELECT ':x', 'it''s :y', \"col:z\" FROM T", {}},
        {"SELECT 1 -- :x\nFROM T /* :y */ WHERE Z=:Z", "SELECT 1 -- :x\nFROM T /* :y */ WHERE Z=?", {"Z"}},
        {"SELECT q'{a :b 'c}' FROM T WHERE Q=:Q", "SELECT q'{a :b 'c}' FROM T WHERE Q=?", {"Q"}},
        {"UPDATE T SET S = 'unterminated :x", "UPDATE T SET S = 'unterminated :x", {}},
        {"SELECT CAST(:P AS INTEGER) FROM RDB$DATABASE", "SELECT CAST(? AS INTEGER) FROM RDB$DATABASE", {"P"}},
        {"SELECT 1 FROM T WHERE X = :1", "SELECT 1 FROM T WHERE X = :1", {}},
        {"EXECUTE BLOCK (N INTEGER = :N) RETURNS (R INTEGER) AS DECLARE I INT = 0; BEGIN R = :I; SUSPEND; END",
         "EXECUTE BLOCK (N INTEGER = ?) RETURNS (R INTEGER) AS DECLARE I INT = 0; BEGIN R = :I; SUSPEND; END",
         {"N"}},
        {"CREATE OR ALTER TRIGGER T_BI FOR T BEFORE INSERT AS BEGIN NEW.A = :X; END",
         "CREATE OR ALTER TRIGGER T_BI FOR T BEFORE INSERT AS BEGIN NEW.A = :X; END", {}},
        {"/* lead */ recreate procedure P (A INT) AS BEGIN A = :A; END",
         "/* lead */ recreate procedure P (A INT) AS BEGIN A = :A; END", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const NamedSql r = parseNamedParameters(QString::fromUtf8(c.in));
        EXPECT_EQ(r.sql.toStdString(), c.out);
        EXPECT_EQ(r.placeholders, c.names);
    }
}

TEST(ScriptRunner, SplitsOnlyOnTheCurrentTerminatorOutsideStringsAndComments)
{
    const QString script =
        "CREATE TABLE A (X INTEGER); -- a comment; with a semicolon\n"
        "/* block; comment */ INSERT INTO A VALUES (1);\n"
        "INSERT INTO B VALUES ('a;b', 'it''s; fine', \"Q;N\");\n"
        "SET TERM ^ ;\n"
        "CREATE TRIGGER T FOR A BEFORE INSERT AS BEGIN NEW.X = 1; END^\n"
        "set term ; ^\n"
        "COMMIT;\n"
        "-- only a comment at the end;";
    // SET TERM is recognised in either case and takes effect at once: the trigger is cut at ^, and
    // COMMIT at the semicolon again.
    const QStringList parts = ScriptRunner::split(script);
    // Seven terminated pieces less the two SET TERM lines leave five; the closing piece holds only
    // a comment and yields no statement.
    ASSERT_EQ(parts.size(), 5) << parts.join("\n|\n").toStdString();
    EXPECT_EQ(parts[0], "CREATE TABLE A (X INTEGER)");
    // Only the end is compared, because the comments before the INSERT may stay part of the
    // statement.
    EXPECT_TRUE(parts[1].endsWith("INSERT INTO A VALUES (1)"));
    EXPECT_EQ(parts[2], "INSERT INTO B VALUES ('a;b', 'it''s; fine', \"Q;N\")");
    EXPECT_EQ(parts[3], "CREATE TRIGGER T FOR A BEFORE INSERT AS BEGIN NEW.X = 1; END");
    EXPECT_EQ(parts[4], "COMMIT");
}
