// The organ budget window's plain rules: which version buttons its rights and the selected version
// allow, the label of the chosen count, and the mark lists of its selection grids.

#include "organ_budget/plan/BudzetOPlan.h"
#include "organ_budget/plan/BudzetOWork.h"
#include "organ_budget/SelectionLists.h"
#include "organ_budget/plan/UnitTypeSums.h"
#include "platform/data/MemTable.h"

#include <tuple>

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::organ_budget;

// Each case gives ButtonsByStatus the rights, whether there are no versions, whether the selected
// one is adopted and whether it is final, then compares the whole button set at once. The order of
// the flags in the expected set is the one named beside the field `want`.
TEST(BudzetOButtons, FollowRightsAndTheSelectedVersion)
{
    const TBudzetORights all{core::rlReadWrite, core::rlYes, core::rlYes};
    // Approving hangs on a right of its own: with read access only, the approve button stays on
    // while the four buttons that write go off.
    const TBudzetORights approveOnly{core::rlRead, core::rlYes, core::rlNone};
    struct Case {
        const char* name;
        TBudzetORights rights;
        bool empty, adopted;
        TVersionButtons want;  // approve, remove, newChange, makeFinal, archive
        // Defaults to false, so only the case of a final version spells it out; that case differs
        // from "a working version" in the makeFinal button alone.
        bool final = false;
    };
    const Case cases[] = {
        {"no versions: only a new change", all, true, false, {false, false, true, false, false}},
        {"a working version: everything", all, false, false, {true, true, true, true, true}},
        {"an adopted version: nothing", all, false, true, {false, false, false, false, false}},
        {"a final version: not made final again", all, false, false, {true, true, true, false, true}, true},
        {"approve without write: approves, cannot save", approveOnly, false, false, {true, false, false, false, false}},
        {"no rights at all", {}, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ButtonsByStatus(c.rights, c.empty, c.adopted, c.final), c.want);
    }
}

TEST(BudzetOButtons, ChosenCountLabel)
{
    // The first number is the chosen count and the second the total. The third decides whether the
    // total is shown: with 1 the label reads "2 z 3", with 0 it stops after the chosen count.
    EXPECT_EQ(ChosenCountText(2, 3, 1), QStringLiteral("Wybrano: 2 z 3"));
    EXPECT_EQ(ChosenCountText(1, 1, 0), QStringLiteral("Wybrano: 1"));
}

TEST(SelectionLists, GiveTheChosenKeys)
{
    struct Case {
        const char* name;
        int kind;
        bool chosen;
        QStringList marks;  // toggled in this order
        QString current;
        QStringList want;
    };
    // The order of precedence: a list set to "all" gives no keys, marks come before the row under
    // the cursor, and the cursor row counts when nothing is marked. skRodzZ is the exception,
    // where the mark on 3 is passed over for the current 5.
    const Case cases[] = {
        {"no marks: the row under the cursor", skGrZW, true, {}, QStringLiteral("7"), {QStringLiteral("7")}},
        {"A, B, unmark A: B", skTypyJ, true, {"A", "B", "A"}, QStringLiteral("C"), {QStringLiteral("B")}},
        {"1 marked does not mark 11", skGrZ, true, {"1"}, QStringLiteral("11"), {QStringLiteral("1")}},
        {"marking order kept", skRozdzSel, true, {"80101", "75023"}, {}, {QStringLiteral("80101"), QStringLiteral("75023")}},
        {"task kinds: always the row under the cursor", skRodzZ, true, {"3"}, QStringLiteral("5"), {QStringLiteral("5")}},
        {"all: empty whatever is marked", skTypyJf, false, {"A"}, QStringLiteral("A"), {}},
        {"a code holding a quote stays one key", skTypyJ, true, {"O'"}, {}, {QStringLiteral("O'")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSelectionLists lists;
        lists.SetChosen(c.kind, c.chosen);
        // A second toggle of the same key takes its mark away, so A, B, A leaves B alone.
        for (const QString& m : c.marks) lists.List(c.kind).Toggle(m);
        EXPECT_EQ(lists.GetSelectionList(c.kind, c.current), c.want);
    }
    TSelectionLists lists;
    lists.List(skGrZ).Toggle(QStringLiteral("1"));
    // Marks are compared as whole keys: a mark on 1 must not show on 11, which merely begins with
    // it.
    EXPECT_TRUE(lists.List(skGrZ).Marked(QStringLiteral("1")));
    EXPECT_FALSE(lists.List(skGrZ).Marked(QStringLiteral("11")));
    lists.ClearAll();
    EXPECT_TRUE(lists.List(skGrZ).Keys().isEmpty());

    // Without a key given, the row under the grid's cursor as the grid reads it, until it goes.
    QString cursor = QStringLiteral(" 12 ");
    lists.SetChosen(skGrZW, true);
    // The lambda holds `cursor` by reference, so later changes to the string are seen by the next
    // GetSelectionList. The key comes back trimmed: " 12 " gives "12".
    lists.SetCurrentKeySource(skGrZW, [&cursor] { return cursor; });
    EXPECT_EQ(lists.GetSelectionList(skGrZW), QStringList{QStringLiteral("12")});
    EXPECT_EQ(lists.GetSelectionList(skGrZW, QStringLiteral("7")), QStringList{QStringLiteral("7")}) << "a key given wins";
    lists.List(skGrZW).Toggle(QStringLiteral("3"));
    EXPECT_EQ(lists.GetSelectionList(skGrZW), QStringList{QStringLiteral("3")}) << "marks win";
    // Takes away the mark on 3, which would otherwise win and hide what an empty cursor gives.
    lists.ClearAll();
    cursor.clear();
    EXPECT_TRUE(lists.GetSelectionList(skGrZW).isEmpty()) << "an empty grid chooses nothing";
    // With the source removed, the new cursor value 12 must no longer reach the list.
    lists.SetCurrentKeySource(skGrZW, nullptr);
    cursor = QStringLiteral("12");
    EXPECT_TRUE(lists.GetSelectionList(skGrZW).isEmpty());
}

namespace {

// The second argument is a scale and not a divisor: dec(110) is the amount 110, as the 100 and 10
// of type A add up to.
tarvo::Decimal dec(int v) { return tarvo::Decimal::fromInt(v, 4); }

// Builds the sums from two in-memory tables, one with the unit types and one with amounts per type
// and flow. Both tables are gone on return, so the tests work on what Rebuild took from them.
TUnitTypeSums threeTypes()
{
    data::MemTable types(QStringLiteral("types"));
    types.AddField(data::FieldDef::data(QStringLiteral("TYP_JB"), data::FieldType::String, 2));
    types.AddField(data::FieldDef::data(QStringLiteral("NAZWA"), data::FieldType::String, 40));
    types.Open();
    for (const char* t : {"A", "B", "C"}) {
        types.Append();
        types.FieldByName("TYP_JB").SetValue(QLatin1String(t));
        types.Post();
    }
    data::MemTable sums(QStringLiteral("sums"));
    sums.AddField(data::FieldDef::data(QStringLiteral("TYP"), data::FieldType::String, 1));
    sums.AddField(data::FieldDef::data(QStringLiteral("PRZEPLYW"), data::FieldType::String, 1));
    sums.AddField(data::FieldDef::data(QStringLiteral("TYP_JB"), data::FieldType::String, 2));
    sums.AddField(data::FieldDef::data(QStringLiteral("WARTOSC"), data::FieldType::Float));
    sums.Open();
    // Both TYP values count towards the same type. For A, D is 100 + 10 = 110 and W is 30, so DW
    // is 80; for B, DW is 5 - 50 = -45.
    const std::tuple<const char*, const char*, const char*, double> rows[] = {
        {"P", "D", "A", 100}, {"Z", "D", "A", 10}, {"P", "W", "A", 30}, {"P", "D", "B", 5}, {"P", "W", "B", 50},
        {"P", "X", "C", 999},  // a flow the sums do not hold
    };
    for (const auto& [typ, flow, jb, v] : rows) {
        sums.Append();
        sums.FieldByName("TYP").SetValue(QLatin1String(typ));
        sums.FieldByName("PRZEPLYW").SetValue(QLatin1String(flow));
        sums.FieldByName("TYP_JB").SetValue(QLatin1String(jb));
        sums.FieldByName("WARTOSC").SetValue(v);
        sums.Post();
    }
    TUnitTypeSums s;
    s.Rebuild(types, sums);
    return s;
}

}  // namespace

TEST(UnitTypeSums, ThePanelAddsTheMarkedTypes)
{
    TUnitTypeSums s = threeTypes();
    // Find gives an index into Rows(), and Toggle and Panel take the same index.
    const int a = s.Find(QStringLiteral("A")), b = s.Find(QStringLiteral("B")), c = s.Find(QStringLiteral("C"));
    // Type C has its row although its only amount is not counted: the rows come from the table of
    // types, not from the amounts.
    ASSERT_EQ(s.Rows().size(), 3u);
    EXPECT_EQ(s.Rows()[a].amounts.D(), dec(110));
    EXPECT_EQ(s.Rows()[a].amounts.DW(), dec(80));
    EXPECT_EQ(s.Rows()[b].amounts.DW(), dec(-45));
    EXPECT_EQ(s.Rows()[c].amounts.DPWR(), dec(0));
    // Nothing marked: the current row.
    EXPECT_EQ(s.Panel(b).DW(), dec(-45));
    s.Toggle(a);
    s.Toggle(b);
    EXPECT_EQ(s.Licznik(), 2);
    // C is the current row and has nothing, so the 35 can only come from the marked rows: 80 - 45.
    EXPECT_EQ(s.Panel(c).DW(), dec(35));  // A + B
    s.Toggle(a);
    EXPECT_EQ(s.Panel(c).D(), dec(5));    // B alone
    s.Toggle(b);
    EXPECT_EQ(s.Licznik(), 0);
    EXPECT_EQ(s.Panel(a).D(), dec(110));  // back to the current row
    s.Toggle(c);
    s.ClearMarks();
    EXPECT_EQ(s.Licznik(), 0);
}

TEST(PlanColumns, NumberedColumnsByTheKindOfResolution)
{
    // Stops the test before the loop below indexes fourteen columns.
    ASSERT_EQ(PlanColumns().size(), 14u);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(PlanColumns()[size_t(i)].number, i + 1);
    const std::array<bool, 14> change = PlanColumnsVisible(false), plan = PlanColumnsVisible(true);
    // [1]..[6] always; the change and the plan after it for a correction; last year and the
    // expected execution for a plan.
    for (int n = 1; n <= 14; ++n) {
        SCOPED_TRACE(n);
        const bool always = n <= 6;
        // Columns [10] to [13] are the rest, shown for a plan only. For n = 11 both flags are
        // false, so the change hides it and the plan shows it; for n = 9 it is the other way
        // round.
        const bool changeOnly = n == 7 || n == 8 || n == 9 || n == 14;
        EXPECT_EQ(change[size_t(n - 1)], always || changeOnly);
        EXPECT_EQ(plan[size_t(n - 1)], always || !changeOnly);
    }
    // Index 5 is column [6]. The flag is the one PlanColumnsVisible takes: false, for a change,
    // adds the "(po zmianach)" line.
    EXPECT_EQ(PlanColumnHeader(PlanColumns()[5], false), QStringLiteral("Plan\n(po zmianach)\n[6]"));
    EXPECT_EQ(PlanColumnHeader(PlanColumns()[5], true), QStringLiteral("Plan\n[6]"));
    EXPECT_EQ(PlanColumnHeader(PlanColumns()[10], true), QStringLiteral("[ 5+6 : 8 ]\n%\n[11]"));
    EXPECT_EQ(PlanColumnHeader(PlanColumns()[13], false), QStringLiteral("Plan\npo zmianie\n[14]"));
}

TEST(PlanColumns, LevelsLeaveTheirDetailEmpty)
{
    // chapter, paragraph, fourth digit, task
    const std::pair<int, std::array<bool, 4>> cases[] = {
        {plZadania, {false, false, false, false}},
        {plParagrafy, {false, false, false, true}},
        {plRozdzialy, {false, true, true, true}},
        {plDzialy, {true, true, true, true}},
    };
    // Each coarser level empties what the finer one did and more: paragraphs lose the task,
    // chapters also the paragraph and fourth digit, and plDzialy the chapter too.
    for (const auto& [level, empty] : cases) EXPECT_EQ(LevelEmptyColumns(level), empty) << level;
    EXPECT_EQ(PlanAmountFormat(true), QStringLiteral("### ### ### ### ##0.00"));
    EXPECT_EQ(PlanAmountFormat(false), QStringLiteral("### ### ### ### ##0"));
}
