// Connection, transaction and statement behaviour on a real embedded database.
#include "support/ScratchDatabase.h"

#include "platform/db/Connection.h"
#include "platform/db/Decimal.h"

#include <functional>
#include <gtest/gtest.h>

using tarvo::Decimal;
using namespace tarvo::db;

// Runs SQL through Connection and Statement on a scratch database that each test creates for
// itself, with its own tables, so no test depends on rows or order left by another. Statements are
// prepared from text with named parameters, given values by name, by position or from a map, then
// executed and read row by row; the connection's own execute and scalar take the map directly.
// Results are checked both from the cursor and by a separate scalar query on the same connection.
TEST(Connection, NamedParametersRepeatAndIgnoreCase)
{
    tarvo::test::ScratchDatabase db;
    db.ddl("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
    Statement ins(db.conn(), "INSERT INTO T (ID, NAME) VALUES (:id, :Name)");
    // Names come back in upper case, without the colon and in the order of the text, so :Name is
    // listed as NAME.
    EXPECT_EQ(ins.parameterNames(), QStringList({"ID", "NAME"}));
    for (int i = 1; i <= 3; ++i) {
        // The same statement is bound and run again for each row; the key "name" reaches :Name
        // because map keys are matched without regard to case.
        ins.bindAll({{"ID", i}, {"name", QString("n%1").arg(i)}});
        ins.execute();
        EXPECT_EQ(ins.rowsAffected(), 1);
    }
    // :X twice, a colon inside a string, a comment and a quoted name are not parameters
    Statement sel(db.conn(), "SELECT ID, ':nope' AS \"a:b\" FROM T /* :c */ WHERE ID >= :X -- :d\n AND ID <= :x + 1");
    // Both places of :X share one parameter, so a single bind of 2 makes the condition ID >= 2 AND
    // ID <= 3. The line break in the text ends the -- comment; without it the second condition
    // would be part of the comment.
    EXPECT_EQ(sel.parameterNames(), QStringList({"X"}));
    sel.bind("x", 2);
    sel.execute();
    QList<int> ids;
    while (sel.next()) {
        ids << sel.value("id").toInt();
        // The column is found by its quoted alias, colon included, and the literal reaches the
        // server unchanged.
        EXPECT_EQ(sel.value("a:b").toString(), ":nope");
    }
    EXPECT_EQ(ids, QList<int>({2, 3}));
    EXPECT_EQ(db.conn().scalar("SELECT COUNT(*) FROM T"), QVariant(qint64(3)));
}

// Every parameter of a statement is set before it runs, to a value or to NULL: one never set, or
// missing from the map of bindAll and of the connection's own statements, is an error naming it
// and nothing runs.
TEST(Connection, AParameterNeverSetIsAnErrorNamingIt)
{
    tarvo::test::ScratchDatabase db;
    db.ddl("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
    Connection& c = db.conn();
    const QString insert = "INSERT INTO T (ID, NAME) VALUES (:ID, :NAME)";
    // The error names the first unset parameter in statement order: ID when nothing is bound, NAME
    // once ID has its value. An explicit QVariant() counts as set and stores NULL, unlike a key
    // left out of the map.
    struct Case {
        const char* what;
        std::function<void()> run;
        const char* unset;  // nullptr: runs
    } cases[] = {
        {"nothing bound", [&] { Statement s(c, insert); s.execute(); }, "ID"},
        {"one bound by name", [&] { Statement s(c, insert); s.bind("id", 1); s.execute(); }, "NAME"},
        {"a map without a name", [&] { Statement s(c, insert); s.bindAll({{"ID", 1}}); s.execute(); }, "NAME"},
        {"bindings cleared", [&] { Statement s(c, insert); s.bind(0, 1); s.bind(1, "a"); s.clearBindings(); s.execute(); }, "ID"},
        {"the connection's statement", [&] { c.execute(insert, {{"NAME", "a"}}); }, "ID"},
        {"the connection's value", [&] { c.scalar("SELECT COUNT(*) FROM T WHERE ID = :ID"); }, "ID"},
        {"NULL by name", [&] { c.execute(insert, {{"ID", 1}, {"NAME", QVariant()}}); }, nullptr},
        {"by position", [&] { Statement s(c, insert); s.bind(0, 2); s.bind(1, "b"); s.execute(); }, nullptr},
    };
    // The rows that run insert IDs 1 and 2, and the checks after the loop rely on both.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (!k.unset) {
            k.run();
            continue;
        }
        try {
            k.run();
            // Without this a statement that ran despite the unset parameter would pass unnoticed.
            ADD_FAILURE() << "ran";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Polecenie SQL: parametr %1 nie został ustawiony.").arg(k.unset))) << e.text().toStdString();
            EXPECT_EQ(e.kind(), ErrorKind::Other);
        }
    }
    // Only the two cases meant to run have left a row.
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM T"), QVariant(qint64(2)));
    EXPECT_TRUE(c.scalar("SELECT NAME FROM T WHERE ID = 1").isNull());
    // A statement run again keeps what was set for it.
    Statement s(c, "SELECT NAME FROM T WHERE ID = :ID");
    s.bind("ID", 2);
    s.execute();
    ASSERT_TRUE(s.next());
    // Closing ends the cursor but not the binding: the second execute has no new bind and would
    // fail as unset if ID = 2 were lost.
    s.close();
    s.execute();
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value(0).toString(), "b");
}

TEST(Connection, NewDatabasesSpeakWindows1250WithPolishCollation)
{
    tarvo::test::ScratchDatabase db;
    Connection& c = db.conn();
    EXPECT_EQ(c.scalar("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE").toString(), "WIN1250");
    EXPECT_EQ(c.scalar("SELECT MON$PAGE_SIZE FROM MON$DATABASE").toInt(), 8192);
    EXPECT_EQ(c.scalar("SELECT MON$SQL_DIALECT FROM MON$DATABASE").toInt(), 3);
    // The character set of this very attachment is checked apart from the database default above,
    // since the two are set separately in Firebird.
    EXPECT_EQ(c.scalar("SELECT C.RDB$CHARACTER_SET_NAME FROM MON$ATTACHMENTS A JOIN RDB$CHARACTER_SETS C"
                       " ON C.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID"
                       " WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION")
                  .toString(),
              "WIN1250");

    // the server reads our bytes as Polish letters: it upper-cases and sorts them as such
    EXPECT_EQ(c.scalar("SELECT UPPER(CAST(:S AS VARCHAR(30))) FROM RDB$DATABASE", {{"S", QString::fromUtf8("zażółć gęślą jaźń")}})
                  .toString(),
              QString::fromUtf8("ZAŻÓŁĆ GĘŚLĄ JAŹŃ"));
    // In plain byte order of Windows-1250 the words with Ź, Ł, Ż and Ć would all come after Zebra.
    // The Polish collation puts Ć after C and Ł after L, and ends with Z, Ź, Ż.
    db.ddl("CREATE TABLE W (S VARCHAR(20) CHARACTER SET WIN1250 COLLATE PXW_PLK)");
    const QStringList words = {QString::fromUtf8("Żaba"), "Mak", QString::fromUtf8("Łoś"), "Zebra", "Lis",
                               QString::fromUtf8("Źrebię"), QString::fromUtf8("Ćma"), "Cis"};
    for (const QString& w : words) c.execute("INSERT INTO W (S) VALUES (:S)", {{"S", w}});
    Statement s(c, "SELECT S FROM W ORDER BY S");
    s.execute();
    QStringList sorted;
    while (s.next()) sorted << s.value(0).toString();
    EXPECT_EQ(sorted, QStringList({"Cis", QString::fromUtf8("Ćma"), "Lis", QString::fromUtf8("Łoś"), "Mak", "Zebra",
                                   QString::fromUtf8("Źrebię"), QString::fromUtf8("Żaba")}));
}
