// Stored forecast formulas run as one read-only SELECT on the database given.

#include "multiyear/forecast/FormulaRunner.h"
#include "platform/db/Connection.h"
#include "support/Builders.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace tarvo::multiyear {
namespace {

// Runs formulas against a real database over one connection per test. Rows a formula should see
// are written and committed first, then the formula goes through TFormulaRunner, which hands back
// a success flag, an error text and a value with four decimals. The tests cover the seeded
// formulas, the arithmetic of one of them, the reading of odd results and the refusal of texts
// that are not a single reading SELECT. The last also shows that the caller's open transaction
// survives the runner.
class FormulaRunnerDb : public ::testing::Test {
protected:
    // Declared before the connection, so that the connection is destroyed first, while the
    // database object still exists.
    test::TestDatabase db;
    std::unique_ptr<db::Connection> conn = db.connect();

    // The table name is put into the text because a bound parameter cannot stand for an
    // identifier. Callers pass literals.
    int count(const char* table) { return conn->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(); }
};

TEST_F(FormulaRunnerDb, EverySeededFormulaOfTheOwnDatabaseRuns)
{
    const int idU = test::AddResolution(*conn, {QStringLiteral("2011"), 1, QStringLiteral("PW"), 0, QDate(2011, 3, 1), 1,
                                                QStringLiteral("1/2011")},
                                        QStringLiteral("PB_UCHWALY_N"));
    // One row can give two formulas: SQL is run as Plan and SQLTARVO as Executed. A null column
    // gives none, which is why the total is not twice the number of rows.
    db::Statement st(*conn, QStringLiteral("SELECT ID, SQL, SQLTARVO FROM PB_S_WPF ORDER BY KOLEJ"));
    st.execute();
    QStringList ran;
    std::vector<std::tuple<QString, QString, TFormulaColumn>> formulas;
    // The texts are copied out before any of them runs, so the cursor is read to its end before
    // the commit below closes its transaction.
    while (st.next()) {
        const QString id = st.value(0).toString().trimmed();
        if (!st.value(1).isNull()) formulas.emplace_back(id, st.value(1).toString(), TFormulaColumn::Plan);
        if (!st.value(2).isNull()) formulas.emplace_back(id, st.value(2).toString(), TFormulaColumn::Executed);
    }
    conn->commit();
    for (const auto& [id, text, column] : formulas) {
        const TFormulaResult r = TFormulaRunner::Run(*conn, id, text, {idU, QDate(2011, 3, 1), 2011}, column);
        EXPECT_TRUE(r.ok) << id.toStdString() << ": " << r.error.toStdString();
        // The resolution was made without any plan positions, so zero is the right answer for each
        // formula. This shows that the text runs, not that its sums are right; the next test
        // checks one sum.
        EXPECT_EQ(r.value.toString(), QStringLiteral("0.0000")) << id.toStdString();
        EXPECT_TRUE(TFormulaRunner::ValidateFormula(*conn, id, text, column).ok) << id.toStdString();
        ran << id;
    }
    // 15 plan formulas, 4 of the executed amounts.
    EXPECT_EQ(formulas.size(), 19u) << ran.join(',').toStdString();
}

// Six positions are stored and two of them count: 100000.10 + 200000.20 = 300000.30. Each of the
// other four breaks a single condition, so a condition lost from the formula shows up as its own
// amount in the result.
TEST_F(FormulaRunnerDb, TheExecutedIncomeSumsThePlansDatedBeforeTheEndOfSeptember)
{
    test::AddYear(*conn, QStringLiteral("2011"));
    test::AddUnitType(*conn, QStringLiteral("JB"), QStringLiteral("Jednostki"), 1, 0);
    test::AddUnitType(*conn, QStringLiteral("ZB"), QStringLiteral("Zakłady"), 1, 1);
    const int unit = test::AddUnit(*conn, {QStringLiteral("JB01"), QStringLiteral("JB"), QStringLiteral("Szkoła")});
    const int other = test::AddUnit(*conn, {QStringLiteral("ZB01"), QStringLiteral("ZB"), QStringLiteral("Zakład")});
    const int spring = test::AddResolution(*conn, {QStringLiteral("2011"), 9, QStringLiteral("PB"), 0, QDate(2011, 2, 1), 1});
    // Dated the first day after September, so the limit is tested at its near edge.
    const int autumn = test::AddResolution(*conn, {QStringLiteral("2011"), 9, QStringLiteral("KP"), 2, QDate(2011, 10, 1), 1});
    const auto plan = [&](int idJb, int idU, int status) {
        return test::AddPlanVersion(*conn, {idJb, QStringLiteral("2011"), status, 1, QStringLiteral("D"), idU});
    };
    // The classification is the same for every position, which leaves the plan version, the flow
    // and the amount as the only differences.
    const auto position = [&](int idSpraw, double v, const char* flow) {
        test::PositionSpec p;
        p.idSpraw = idSpraw;
        p.dzial = QStringLiteral("756");
        p.rozdzial = QStringLiteral("75615");
        p.par = QStringLiteral("031");
        p.wartosc = v;
        p.przeplyw = QLatin1String(flow);
        test::AddPosition(*conn, p);
    };
    const int counted = plan(unit, spring, 9);
    position(counted, 100000.10, "D");
    position(counted, 200000.20, "D");
    // Same plan version as the two counted rows but another flow. Were the flow ignored, the
    // result would be 300999.3000.
    position(counted, 999, "W");
    position(plan(unit, autumn, 9), 5000, "D");   // dated after 30 September
    position(plan(unit, spring, 1), 7000, "D");   // a working version
    position(plan(other, spring, 9), 9000, "D");  // a unit outside the budget
    // Read from the table rather than copied here, so the test follows the formula actually
    // stored.
    const QString a100 = conn->scalar(QStringLiteral("SELECT SQLTARVO FROM PB_S_WPF WHERE ID = 'A100'")).toString();
    conn->commit();

    // No resolution is given, only the year: this formula needs nothing else.
    const TFormulaResult r = TFormulaRunner::Run(*conn, QStringLiteral("A100"), a100, {0, QDate(), 2011}, TFormulaColumn::Executed);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.value.toString(), QStringLiteral("300000.3000"));
    // A year without plans is not an error: the run succeeds and reads zero.
    const TFormulaResult none = TFormulaRunner::Run(*conn, QStringLiteral("A100"), a100, {0, QDate(), 2010}, TFormulaColumn::Executed);
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(none.value.toString(), QStringLiteral("0.0000"));
}

TEST_F(FormulaRunnerDb, ANullOrNoRowReadsZeroAndTheColumnInAnyCase)
{
    // The last case returns two rows and ends in a semicolon. The first row is read, 5, and the
    // closing semicolon does not make it two statements.
    const struct {
        const char* text;
        const char* value;
    } cases[] = {
        {"select cast(null as double precision) as wartosc from rdb$database", "0.0000"},
        {"select 1 as wartosc from rdb$database where 1 = 0", "0.0000"},
        {"select 12.34567 as WarTosc from rdb$database", "12.3457"},
        {"select cast(0.00005 as double precision) as Wartosc from rdb$database", "0.0000"},  // half to even
        {"select 5 as wartosc from rdb$database union all select 6 from rdb$database;", "5.0000"},
    };
    for (const auto& c : cases) {
        const TFormulaResult r = TFormulaRunner::Run(*conn, QStringLiteral("X"), QLatin1String(c.text), {}, TFormulaColumn::Plan);
        ASSERT_TRUE(r.ok) << c.text << ": " << r.error.toStdString();
        EXPECT_EQ(r.value.toString(), QLatin1String(c.value)) << c.text;
    }
}

TEST_F(FormulaRunnerDb, WhatIsNotOneSelectIsRefusedAndWritesNothing)
{
    const int version = test::AddForecastVersion(*conn, 0, 1);
    // SUSPEND makes the procedure selectable, so a SELECT from it passes as one SELECT by its form
    // while its body inserts a row. Only running it reveals the write.
    conn->execute(QStringLiteral("CREATE PROCEDURE WPF_WRITES RETURNS (WARTOSC INTEGER) AS BEGIN"
                                 " INSERT INTO PB_WPF_PROG (NR, ROK, STATUS) VALUES ('X', '2011', 1);"
                                 " WARTOSC = 1; SUSPEND; END"));
    conn->commit();
    // The caller's own transaction holds work of its own: the runner must leave it alone.
    conn->execute(QStringLiteral("UPDATE PB_WPF_PROG SET NR = 'W trakcie' WHERE ID_WPF_PROG = :ID"), {{QStringLiteral("ID"), version}});
    // Kept for comparison: a commit or rollback on this connection would end the transaction, and
    // the next one would have another number.
    const quint64 own = conn->transactionNumber();

    const QString notSelect = TFormulaRunner::NotSelectText(QStringLiteral("B100"));
    const struct {
        const char* what;
        const char* text;
        bool ours;  // our refusal, else the database's text (when the statement runs: the check of a
                    // formula prepares it without running it, so it cannot see these)
    } cases[] = {
        {"an update", "update PB_WPF_PROG set NR = 'X' where 1 = 1", true},
        {"two statements", "select 1 as wartosc from rdb$database; delete from PB_WPF_PROG", true},
        {"execute block",
         "execute block returns (wartosc integer) as begin delete from PB_WPF_PROG; wartosc = 1; suspend; end", true},
        {"no wartosc column", "select count(*) as ile from PB_WPF_PROG", true},
        {"a delete behind a comment", "/* select */ delete from PB_WPF_PROG", true},
        {"select for update", "select NR as wartosc from PB_WPF_PROG with lock", false},
        {"a procedure that inserts", "select wartosc from WPF_WRITES", false},
        {"bad text", "select wartosc from NO_SUCH_TABLE", false},
    };
    for (const auto& c : cases) {
        for (bool validate : {false, true}) {
            if (validate && !c.ours) continue;
            const TFormulaResult r =
                validate ? TFormulaRunner::ValidateFormula(*conn, QStringLiteral("B100"), QLatin1String(c.text), TFormulaColumn::Plan)
                         : TFormulaRunner::Run(*conn, QStringLiteral("B100"), QLatin1String(c.text), {1, QDate(2011, 1, 1), 2011},
                                               TFormulaColumn::Plan);
            EXPECT_FALSE(r.ok) << c.what;
            // Our own refusal is compared word for word. For the database's errors it is enough
            // that some text came back and that it is not our refusal, so the test does not depend
            // on the server's wording.
            if (c.ours) EXPECT_EQ(r.error, notSelect) << c.what;
            else EXPECT_FALSE(r.error.isEmpty() || r.error == notSelect) << c.what << ": " << r.error.toStdString();
            // A refused formula still carries a readable zero, so the value alone does not tell
            // failure from an empty result; `ok` does.
            EXPECT_EQ(r.value.toString(), QStringLiteral("0.0000")) << c.what;
        }
    }
    EXPECT_EQ(conn->transactionNumber(), own);
    // Read in the caller's transaction, where the uncommitted name must still stand.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT NR FROM PB_WPF_PROG WHERE ID_WPF_PROG = :ID"), {{QStringLiteral("ID"), version}})
                  .toString()
                  .trimmed(),
              QStringLiteral("W trakcie"));
    // Drops the caller's rename before counting. One row must remain: a delete that got through
    // would leave none, the procedure's insert would leave two.
    conn->rollback();
    EXPECT_EQ(count("PB_WPF_PROG"), 1);
}

}  // namespace
}  // namespace tarvo::multiyear
