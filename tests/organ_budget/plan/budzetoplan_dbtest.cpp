// The organ plan page without its widgets: the filter taken from the current rows and applied to
// every level, the unit types written into the statements, each side's own task group, the flows,
// and the base resolution of a correction's reports.

#include "organ_budget/OrganFixture.h"

#include "core/mainwindow/dmMain.h"
#include "organ_budget/plan/BudzetOPlan.h"
#include "organ_budget/plan/UnitTypeSums.h"

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;

namespace {

// Returns the named field of the data set's rows as trimmed text, in row order, so a comparison
// with a list checks the order and the number of rows as well as the values. Trimming keeps padded
// database text from failing the match. Rows are read by index, and an empty data set gives an
// empty list.
QStringList column(data::DataSet& ds, const char* field)
{
    QStringList out;
    for (int i = 0; i < ds.RecordCount(); ++i) out << ds.ValueAt(i, ds.FieldByName(field).Index()).toString().trimmed();
    return out;
}

// Adds up WARTOSC over the rows the data set currently shows, so a row hidden by a filter is
// missing from the sum. An empty set gives 0. The tests compare the result exactly, which holds
// for doubles because the seeded amounts are small whole numbers.
double total(data::DataSet& ds)
{
    double sum = 0;
    for (int i = 0; i < ds.RecordCount(); ++i) sum += ds.ValueAt(i, ds.FieldByName("WARTOSC").Index()).toDouble();
    return sum;
}

}  // namespace

// Seeds one correction with three unit plans and opens the page on it. The expenditure amounts
// 100, 10 and 1 differ by a power of ten, so a total tells which rows passed: 111 is all of them,
// 11 is the school and the kindergarten, 10 is the school alone.
class PlanPage : public OrganFixture {
protected:
    // Two units (types JB and SZ) of a correction, income and expenditure in sections 801 and 854.
    void SetUp() override
    {
        AddUnitType(seed(), QStringLiteral("SZ"), QStringLiteral("Szkoła"));
        AddUnitType(seed(), QStringLiteral("PR"), QStringLiteral("Przedszkole"));
        school = AddUnit(seed(), {QStringLiteral("SZ01"), QStringLiteral("SZ")});
        kindergarten = AddUnit(seed(), {QStringLiteral("PR01"), QStringLiteral("PR")});
        taskA = AddTask(seed(), {seeded.unitAll, QStringLiteral("TA")});
        taskB = AddTask(seed(), {school, QStringLiteral("TB")});
        // The income group holds only taskA and the expenditure group only taskB, while both tasks
        // have positions on both sides. A group applied to the wrong side therefore shows in the
        // total: expenditure would give 100 instead of 10.
        groupIncome = AddTaskGroup(seed(), {QStringLiteral("GD"), QStringLiteral("Dochodowa"), 2, QStringLiteral("D")});
        groupExpense = AddTaskGroup(seed(), {QStringLiteral("GW"), QStringLiteral("Wydatkowa"), 2, QStringLiteral("W")});
        AddTaskMembership(seed(), taskA, groupIncome);
        AddTaskMembership(seed(), taskB, groupExpense);
        kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
        const int a = plan(seeded.unitAll, kp, 0);
        const int s = plan(school, kp, 0);
        const int k = plan(kindergarten, kp, 0);
        position(a, 100, QStringLiteral("401"), taskA, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"));
        position(s, 10, QStringLiteral("411"), taskB, QStringLiteral("W"), QStringLiteral("854"), QStringLiteral("85401"));
        // This position has no task, so a filter by task group leaves it out.
        position(k, 1, QStringLiteral("411"), 0, QStringLiteral("W"), QStringLiteral("854"), QStringLiteral("85401"));
        position(a, 1000, QStringLiteral("075"), taskA, QStringLiteral("D"), QStringLiteral("801"), QStringLiteral("80101"));
        position(s, 500, QStringLiteral("083"), taskB, QStringLiteral("D"), QStringLiteral("854"), QStringLiteral("85401"));
        // The version gathers the three unit plans, so all five positions above belong to it.
        version = organ(kp, 0, {a, s, k});
        start();
        current(kp);
        selectVersion(version);
        TdtmBudzetO& m = module();
        // The module keeps only a pointer to the fixture's window, which is why TearDown has to
        // reset it.
        m.Window = &window;
        m.LoadPlanyJ();
        page = std::make_unique<TBudzetOPlanPage>(m, window, lists);
        // The page starts on expenditure, so tests that set no flow of their own expect totals out
        // of 111, not out of the income's 1500.
        page->SetScreenFlow(QStringLiteral("W"));
        m.CalcPlanOrganu();
    }
    void TearDown() override
    {
        // The window dies with the fixture, so the module must not keep pointing at it. The module
        // is checked first because TearDown also runs when SetUp stopped on a fatal failure.
        if (dtmBudzetO()) dtmBudzetO()->Window = nullptr;
    }
    data::QueryDataSet& level(int l) { return page->LevelDataSet(l); }

    int school = 0, kindergarten = 0, taskA = 0, taskB = 0, groupIncome = 0, groupExpense = 0, kp = 0, version = 0;
    // The window and the lists are declared before the page, so they are destroyed after it. The
    // page is built on both, and a test that changes the lists later expects the page to see the
    // change.
    TBudzetOWindow window;
    TSelectionLists lists;
    std::unique_ptr<TBudzetOPlanPage> page;
};

TEST_F(PlanPage, ASectionTakenFromThePositionsFiltersEveryLevel)
{
    // Filtruj takes the section from the current row, so the cursor has to stand on 801 before the
    // call. The assertion stops the test if no such row exists.
    ASSERT_TRUE(level(plZadania).Locate(QStringLiteral("DZIAL"), QStringLiteral("801")));
    page->Boxes.dzial = true;
    page->Filtruj(true, 0, 0, {});
    EXPECT_TRUE(page->Filtered());
    for (int l : {plZadania, plParagrafy, plDzialy, plRozdzialy}) {
        SCOPED_TRACE(l);
        EXPECT_EQ(column(level(l), "DZIAL"), QStringList{QStringLiteral("801")});
        EXPECT_EQ(total(level(l)), 100);
    }
    // "Nie filtruj" with the box still ticked: everything again.
    page->Filtruj(false, 0, 0, {});
    for (int l : {plZadania, plParagrafy, plDzialy, plRozdzialy}) {
        SCOPED_TRACE(l);
        EXPECT_EQ(total(level(l)), 111);
    }
    // A new computation binds every clause off; the positions keep following "Filtruj".
    page->Filtruj(true, 0, 0, {});
    dtmBudzetO()->CalcPlanOrganu();
    // The two positions of section 854 (10 + 1) are back on this level but still hidden among the
    // positions, hence 111 here and 100 below.
    EXPECT_EQ(total(level(plParagrafy)), 111);
    EXPECT_EQ(total(level(plZadania)), 100);
    // "Czyść": nothing filters any more.
    page->Clear();
    EXPECT_FALSE(page->Filtered());
    EXPECT_FALSE(window.Filter.IsFD);
    // The positions go through the filter again before the sum is read, and now all three pass:
    // 100 + 10 + 1.
    level(plZadania).Refilter();
    EXPECT_EQ(total(level(plZadania)), 111);
}

TEST_F(PlanPage, TwoThenThreeUnitTypesRewriteTheClause)
{
    page->Boxes.typy = true;
    lists.List(skTypyJf).Toggle(QStringLiteral("SZ"));
    lists.List(skTypyJf).Toggle(QStringLiteral("PR"));
    // JB is passed as the type under the cursor, but marked types take precedence over it: the
    // result is 10 for SZ plus 1 for PR, without the 100 of JB.
    page->Filtruj(true, 0, 0, QStringLiteral("JB"));
    EXPECT_EQ(window.Filter.TypyJ, (QStringList{QStringLiteral("SZ"), QStringLiteral("PR")}));
    EXPECT_EQ(total(level(plParagrafy)), 11);
    // The parameters are numbered from 0, so two types end at _1 and a third adds _2. The
    // statement text itself has to change with the number of types marked.
    EXPECT_TRUE(level(plDzialy).Sql().contains(QStringLiteral(":filtrTypyJ_1")));
    EXPECT_FALSE(level(plDzialy).Sql().contains(QStringLiteral(":filtrTypyJ_2")));
    lists.List(skTypyJf).Toggle(QStringLiteral("JB"));
    page->Filtruj(true, 0, 0, QStringLiteral("JB"));
    EXPECT_TRUE(level(plDzialy).Sql().contains(QStringLiteral(":filtrTypyJ_2")));
    EXPECT_EQ(total(level(plParagrafy)), 111);
    // Nothing marked: the type under the cursor.
    lists.List(skTypyJf).Clear();
    page->Filtruj(true, 0, 0, QStringLiteral("PR"));
    EXPECT_EQ(total(level(plRozdzialy)), 1);
}

TEST_F(PlanPage, EachSideKeepsItsOwnTaskGroup)
{
    page->Boxes.grupa = true;
    page->SetScreenFlow(QStringLiteral("D"));
    // Of the income only taskA's 1000 is in this group; the 500 of taskB drops out.
    page->Filtruj(true, 0, groupIncome, {});
    EXPECT_EQ(total(level(plParagrafy)), 1000);
    page->SetScreenFlow(QStringLiteral("W"));
    // The expenditure side has none taken yet: nothing of the income group is spent.
    EXPECT_EQ(level(plParagrafy).Param(QStringLiteral("filtrGrpZ")).toInt(), 0);
    page->Filtruj(true, 0, groupExpense, {});
    // Only taskB's 10 remains: the 100 belongs to taskA and the 1 has no task.
    EXPECT_EQ(total(level(plParagrafy)), 10);
    EXPECT_EQ(page->GroupIncome(), groupIncome);
    EXPECT_EQ(page->GroupExpense(), groupExpense);
    // Back on the income side its own group applies again.
    page->SetScreenFlow(QStringLiteral("D"));
    // No Filtruj call comes between the change of flow and this check, so SetScreenFlow itself
    // must bind the remembered group again.
    EXPECT_EQ(level(plParagrafy).Param(QStringLiteral("filtrGrpZ")).toInt(), groupIncome);
    EXPECT_EQ(total(level(plParagrafy)), 1000);
    // Unfolding the filter band ticks the group box for the side that remembers one and shows the
    // task kinds only for expenditure on "Dochody i wydatki".
    struct Case {
        const char* flow;
        bool incomeExpensePage;
        bool kinds;
        int group;
    };
    // Flow P falls back on the income group and flow R on the expenditure group. The two W cases
    // differ only in the page flag, which alone decides whether the kinds are shown.
    for (const Case& c : {Case{"D", true, false, groupIncome}, Case{"W", true, true, groupExpense}, Case{"W", false, false, groupExpense},
                          Case{"P", false, false, groupIncome}, Case{"R", false, false, groupExpense}}) {
        page->SetScreenFlow(QLatin1String(c.flow));
        const TFilterPanelPrep p = page->PrepareFilterPanel(c.incomeExpensePage);
        EXPECT_EQ(p.kindsPageVisible, c.kinds) << c.flow;
        EXPECT_EQ(p.group, c.group) << c.flow;
        EXPECT_TRUE(p.groupTicked) << c.flow;
    }
    // Without the box the values taken clear both sides: nothing is ticked on unfolding.
    page->Boxes.grupa = false;
    page->SetFilterBO(0, 0, {});
    EXPECT_FALSE(page->PrepareFilterPanel(true).groupTicked);
    EXPECT_EQ(page->PrepareFilterPanel(true).group, 0);
}

TEST_F(PlanPage, FlowsAndTheBalanceOfOnlyIncome)
{
    page->SetScreenFlow(QStringLiteral("R"));
    // No position is seeded with flow R, so every level must come out empty.
    for (int l : {plZadania, plParagrafy, plDzialy, plRozdzialy}) EXPECT_EQ(level(l).RecordCount(), 0);
    page->SetScreenFlow(QStringLiteral("D"));
    EXPECT_EQ(total(level(plDzialy)), 1500);
    EXPECT_EQ(dtmBudzetO()->ScreenFlow, QStringLiteral("D"));
    // The sums by unit type of this correction: JB 1000 income against 100 spent, SZ 500 against 10.
    TUnitTypeSums sums;
    sums.Rebuild(dtmBudzetO()->qryPB_S_JB_TYPY, dtmBudzetO()->qryBOsumy);
    const int jb = sums.Find(QStringLiteral("JB"));
    // Find is expected to give a negative index for a type it does not hold, so the assertion
    // guards the Panel call that follows.
    ASSERT_GE(jb, 0);
    EXPECT_EQ(sums.Panel(jb).DW(), tarvo::Decimal::fromInt(900, 4));
    const int pr = sums.Find(QStringLiteral("PR"));
    ASSERT_GE(pr, 0);
    // The kindergarten has no income and spends 1, so its balance falls below zero.
    EXPECT_LT(sums.Panel(pr).DW(), tarvo::Decimal::fromInt(0, 4));
}

TEST_F(PlanPage, AmountsInWholeUnitsOrWithGrosze)
{
    page->SetAmountFormat(true);
    EXPECT_EQ(level(plRozdzialy).FieldByName("PlanZm").Def().displayFormat, QStringLiteral("### ### ### ### ##0.00"));
    page->SetAmountFormat(false);
    // The format is checked on each amount field of the positions, because a field left out would
    // go on showing grosze.
    for (const char* f : {"Plan", "Zwiekszenie", "Zmniejszenie", "PlanUb", "PlanWyk", "PlanZm"})
        EXPECT_EQ(level(plZadania).FieldByName(f).Def().displayFormat, QStringLiteral("### ### ### ### ##0")) << f;
}

class UchwUW : public OrganFixture {};

// Each resolution seeded here except the first two fails one condition or is itself made current.
// The one of 20 December also qualifies, but the one of 10 January is later, and exactly one row
// is expected.
TEST_F(UchwUW, TheLastAdoptedResolutionOfALowerTypeBeforeACorrection)
{
    resolution(QStringLiteral("PB"), 9, QDate(2010, 12, 20), 1, 0);
    const int autocorrection = resolution(QStringLiteral("KP"), 9, QDate(2011, 1, 10), 1, 1);
    resolution(QStringLiteral("KP"), 1, QDate(2011, 1, 20), 100, 2);     // not adopted
    resolution(QStringLiteral("KP"), 9, QDate(2011, 2, 1), 1, 3);        // type 3 does not count
    const int order = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1), 100, 3);
    const int ownType2 = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 2), 101, 2);
    start();
    current(order);
    TdtmBudzetO& m = module();
    ASSERT_TRUE(m.OpenUchwUW());
    EXPECT_EQ(column(m.qryUchwUW, "ID_UCHWALY"), QStringList{QString::number(autocorrection)});
    // A resolution of type 2 or below leaves it as it is.
    current(ownType2);
    EXPECT_FALSE(m.OpenUchwUW());
}

class Wybor : public OrganFixture {};

TEST_F(Wybor, ChaptersAndParentTasksOfTheVersionAndOfTheAdoptedPlansBefore)
{
    const int parent = AddTask(seed(), {seeded.unitAll, QStringLiteral("N1"), QStringLiteral("Nadrzędne")});
    TaskSpec child{seeded.unitAll, QStringLiteral("N1.1")};
    child.zadParent = parent;
    const int task = AddTask(seed(), child);
    const int pb = resolution(QStringLiteral("PB"), 9, QDate(2010, 12, 20), 1, 0);
    // This plan is not put into the version below, so its chapter 75023 can reach the list only as
    // that of an earlier adopted plan.
    const int before = plan(seeded.unitAll, pb, 9);
    position(before, 5, QStringLiteral("401"), 0, QStringLiteral("W"), QStringLiteral("750"), QStringLiteral("75023"));
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1), 100, 3);
    const int own = plan(seeded.unitAll, kp, 0);
    position(own, 7, QStringLiteral("401"), task, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"));
    // This position has neither a chapter nor a task. It tests that the empty chapter is skipped,
    // and it leaves the parent task without any income.
    position(own, 8, QStringLiteral("075"), 0, QStringLiteral("D"), QStringLiteral("801"), QStringLiteral(""));
    const int version = organ(kp, 0, {own});
    start();
    current(kp);
    selectVersion(version);
    TdtmBudzetO& m = module();
    m.OpenRozdzSel();
    // The correction's own chapter and the adopted plan's before it; an empty chapter never.
    EXPECT_EQ(column(m.qryRozdzSel, "ROZDZIAL"), (QStringList{QStringLiteral("75023"), QStringLiteral("80101")}));
    EXPECT_EQ(m.qryRozdzSel.Param(QStringLiteral("DATA_U")).toDate(), QDate(2011, 3, 1));
    m.OpenZadNSel();
    // The position is booked on the child N1.1, yet the list must give its parent N1.
    EXPECT_EQ(column(m.qryZadNSel, "ZAD_PARENT"), QStringList{QString::number(parent)});
    EXPECT_EQ(column(m.qryZadNSel, "KOD_Z"), QStringList{QStringLiteral("N1")});
    // Narrowed to the report's flows.
    m.ZadNSelFlows = QStringLiteral("D");
    m.qryZadNSel.Refilter();
    EXPECT_EQ(m.qryZadNSel.RecordCount(), 0);
    m.ZadNSelFlows = QStringLiteral("DW");
    m.qryZadNSel.Refilter();
    EXPECT_EQ(m.qryZadNSel.RecordCount(), 1);
}
