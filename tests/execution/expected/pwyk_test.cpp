// The rules of expected execution that need no database: the working year, the kinds a window
// lists, list parsing and the coefficient pass over a table of positions.

#include "execution/expected/dtmPrzewidWykon.h"

#include "platform/data/MemTable.h"

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::execution;

namespace {

QString q(const char* t) { return QString::fromUtf8(t); }

// With budget year 2010, 2010 and 2009 are kept as they are; 2008 is too old, 2011 lies ahead and
// an empty text names no year, so these three fall back to 2010.
TEST(PWykRules, WorkingYearKeepsTheBudgetYearAndTheOneBeforeOnly)
{
    struct Case {
        const char* working;
        const char* expected;
    };
    for (const Case c : {Case{"2010", "2010"}, Case{"2009", "2009"}, Case{"2008", "2010"}, Case{"2011", "2010"}, Case{"", "2010"}})
        EXPECT_EQ(WorkingYearFor(q("2010"), q(c.working)), q(c.expected)) << c.working;
}

TEST(PWykRules, EachWindowKindListsItsTypes)
{
    EXPECT_EQ(KindList(0), q("1"));
    EXPECT_EQ(KindList(1), q("2,3"));
    EXPECT_EQ(KindList(2), q("4"));
    EXPECT_EQ(PWykTypText(3), q("Roczne"));
    EXPECT_EQ(PWykStatusText(9), q("zatwierdzone"));
    // A status without a text of its own gives an empty string, not an error.
    EXPECT_EQ(PWykStatusText(5), QString());
}

// Elements are compared whole: a substring search would find 12 inside "112,5 ", the set does not.
// The lists carry a trailing space, which parsing has to drop and JoinList puts back, except that
// an empty list joins to an empty text.
TEST(PWykRules, ListsAreSetsOfWholeElements)
{
    EXPECT_EQ(IdSet(q("112,5 ")), (QSet<int>{112, 5}));
    EXPECT_FALSE(IdSet(q("112,5 ")).contains(12));
    EXPECT_TRUE(IdSet(QString()).isEmpty());
    EXPECT_EQ(JoinList({q("12"), q("5")}), q("12,5 "));
    EXPECT_EQ(JoinList({}), QString());
    EXPECT_EQ(TextSet(q("401,430 ")), (QSet<QString>{q("401"), q("430")}));
}

class Coefficient : public ::testing::Test {
protected:
    // Five rows of 100 each, told apart by flow, paragraph and task. The expected vectors below
    // are matched by position, so adding or reordering rows here means changing every one of them.
    Coefficient()
    {
        t.AddField(data::FieldDef::data(q("PRZEPLYW"), data::FieldType::String, 1));
        t.AddField(data::FieldDef::data(q("PAR"), data::FieldType::String, 3));
        t.AddField(data::FieldDef::data(q("ID_ZADANIA"), data::FieldType::Integer));
        t.AddField(data::FieldDef::data(q("WARTOSC"), data::FieldType::Float));
        t.Open();
        row("W", "401", 0, 100);
        row("D", "401", 0, 100);
        row("W", "430", 12, 100);
        row("W", "430", 112, 100);
        row("W", "430", 0, 100);
    }
    void row(const char* flow, const char* par, int task, double value)
    {
        t.Append();
        t.FieldByName("PRZEPLYW").SetValue(q(flow));
        t.FieldByName("PAR").SetValue(q(par));
        t.FieldByName("ID_ZADANIA").SetAsInteger(task);
        t.FieldByName("WARTOSC").SetAsFloat(value);
        t.Post();
    }
    // Walks the table's own cursor, leaving it at the end, and sees only the rows an active filter
    // lets through.
    std::vector<double> values()
    {
        std::vector<double> out;
        for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName("WARTOSC").AsFloat());
        return out;
    }
    data::MemTable t;
};

TEST_F(Coefficient, ScalesExactlyTheChosenRows)
{
    struct Case {
        const char* name;
        int c;
        const char* tasks;
        const char* pars;
        bool byTask, byPar;
        const char* parFlow;
        std::vector<double> expected;
    };
    // A ticked flag restricts the pass to the listed elements, so a ticked flag with an empty list
    // scales nothing, while no flag at all scales everything. The flow counts only with
    // paragraphs: "401 " at 50 halves the first row for W and the second for D.
    const std::vector<Case> cases{
        {"whole plan", 80, "", "", false, false, "D", {80, 80, 80, 80, 80}},
        {"whole plan at 100", 100, "", "", false, false, "D", {100, 100, 100, 100, 100}},
        {"paragraph group of expenditure", 50, "", "401 ", false, true, "W", {50, 100, 100, 100, 100}},
        {"paragraph group of income", 50, "", "401 ", false, true, "D", {100, 50, 100, 100, 100}},
        {"task 12 only", 150, "12 ", "", true, false, "D", {100, 100, 150, 100, 100}},
        {"task 112 and 5", 150, "112,5 ", "", true, false, "D", {100, 100, 100, 150, 100}},
        {"no task group ticked", 150, "", "", true, false, "D", {100, 100, 100, 100, 100}},
        {"no paragraph group ticked", 150, "", "", false, true, "W", {100, 100, 100, 100, 100}},
        {"task 0 is never listed", 150, "0 ", "", true, false, "D", {100, 100, 100, 100, 100}},
    };
    for (const Case& c : cases) {
        // The cases share one table, so each starts by putting every amount back to 100; otherwise
        // the coefficients would multiply up.
        for (t.First(); !t.Eof(); t.Next()) {
            t.Edit();
            t.FieldByName("WARTOSC").SetAsFloat(100);
            t.Post();
        }
        ApplyCoefficient(t, c.c, q(c.tasks), q(c.pars), c.byTask, c.byPar, q(c.parFlow));
        EXPECT_EQ(values(), c.expected) << c.name;
    }
}

TEST_F(Coefficient, TheProductIsNotRoundedAndTheFilterIsOnAfterwards)
{
    t.OnFilterRecord = [](data::DataSet& d) { return d.FieldByName("PRZEPLYW").AsString() == q("D"); };
    // The filter passes only the D row; it is off here so that First lands on the W row of 401.
    t.SetFiltered(false);
    t.First();
    t.Edit();
    t.FieldByName("WARTOSC").SetAsFloat(100.05);
    t.Post();
    ApplyCoefficient(t, 33, QString(), QString(), false, false);
    // The pass leaves the filter on, so only the single D row is counted.
    EXPECT_TRUE(t.Filtered());
    EXPECT_EQ(t.RecordCount(), 1);
    // Off again to reach the hidden W row, which was scaled too: 100.05 * 0.33 is 33.0165, not
    // 33.02.
    t.SetFiltered(false);
    t.First();
    EXPECT_DOUBLE_EQ(t.FieldByName("WARTOSC").AsFloat(), 100.05 * 0.33);
}

}  // namespace
