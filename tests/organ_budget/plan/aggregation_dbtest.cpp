// The aggregated organ plan: sums of the chosen unit plans at four levels beside the plan before
// the resolution, last year's plan and the expected execution, the sums by unit type, and the
// filter clauses.

#include "organ_budget/OrganFixture.h"

#include "core/mainwindow/dmMain.h"

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;

namespace {

// The result of parse is dereferenced at once, so the text must be a plain number literal that
// parse accepts.
Decimal money(const char* text) { return *Decimal::parse(QLatin1String(text), 4); }
// Reads the row the dataset stands on. A test either moves the cursor first or relies on the
// cursor position that the opening leaves, so a call after a loop that ran to Eof needs a new
// First.
Decimal dec(data::DataSet& ds, const char* field) { return ds.FieldByName(field).AsDecimal(); }
// Tells a missing value from a zero. The tests need the difference, because "no plan before" and
// "no execution document" are expected as null and not as 0.
bool empty(data::DataSet& ds, const char* field) { return ds.FieldByName(field).IsNull(); }

}  // namespace

// The tests share one order of work: seed resolutions, unit plans and organ versions, call
// start(), make one resolution current, then compute. Seeding before start() lets the module open
// on data that is already there.
class Aggregation : public OrganFixture {
protected:
    // Chooses the unit plans the current resolution's organ version links and computes.
    TdtmBudzetO& compute(int version, const QString& flow = QStringLiteral("W"))
    {
        // The version is selected before LoadPlanyJ, because loading the list marks as chosen the
        // unit plans which that version links. With another version selected, a different set
        // would be summed.
        selectVersion(version);
        TdtmBudzetO& m = module();
        m.LoadPlanyJ();
        // The flow is set before the computation so that the levels are already narrowed to it
        // when the test reads them. Expenditure, "W", is the default, as it is for most seeded
        // positions.
        m.ScreenFlow = flow;
        m.CalcPlanOrganu();
        return m;
    }
};

// Two paragraphs with a plan of 1000 each are changed by +100 and -40. A positive change must land
// in Zwiekszenie and a negative one, without its sign, in Zmniejszenie, while the other column of
// the row shows 0 and not null.
TEST_F(Aggregation, AChangeBesideThePlanBeforeIt)
{
    const int pb = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10));
    const int before = plan(seeded.unitAll, pb, 9);
    position(before, 1000, QStringLiteral("401"));
    position(before, 1000, QStringLiteral("411"));
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int change = plan(seeded.unitAll, kp, 0);
    position(change, 100, QStringLiteral("401"));
    position(change, -40, QStringLiteral("411"));
    const int version = organ(kp, 0, {change});
    start();
    current(kp);
    TdtmBudzetO& m = compute(version);

    // With one unit and one position for each paragraph, the position level and the paragraph
    // level hold the same two rows, so one set of expectations serves both.
    for (data::QueryDataSet* ds : {&m.qryBOrg0, &m.qryBOrgPar}) {
        SCOPED_TRACE(ds->Name.toStdString());
        ASSERT_EQ(ds->RecordCount(), 2);
        ds->First();
        EXPECT_EQ(ds->FieldByName("PAR").AsString(), QStringLiteral("401"));
        EXPECT_EQ(dec(*ds, "Plan"), money("1000"));
        EXPECT_EQ(dec(*ds, "Zwiekszenie"), money("100"));
        EXPECT_EQ(dec(*ds, "Zmniejszenie"), money("0"));
        // Z_P is the size of the change as a percentage of the plan before it: 100 of 1000 gives
        // 10,00, and below 40 of 1000 gives 4,00, also without the sign.
        EXPECT_EQ(ds->FieldByName("Z_P").DisplayText(), QStringLiteral("10,00"));
        EXPECT_EQ(dec(*ds, "PlanZm"), money("1100"));
        ds->Next();
        EXPECT_EQ(dec(*ds, "Zwiekszenie"), money("0"));
        EXPECT_EQ(dec(*ds, "Zmniejszenie"), money("40"));
        EXPECT_EQ(ds->FieldByName("Z_P").DisplayText(), QStringLiteral("4,00"));
        EXPECT_EQ(dec(*ds, "PlanZm"), money("960"));
    }
    // Both paragraphs lie in the same default section, so they fold into one row: 1000 + 1000 =
    // 2000 before, and 1100 + 960 = 2060 after.
    ASSERT_EQ(m.qryBOrgDzial.RecordCount(), 1);
    EXPECT_EQ(dec(m.qryBOrgDzial, "Plan"), money("2000"));
    EXPECT_EQ(dec(m.qryBOrgDzial, "PlanZm"), money("2060"));
    // WARTOSC keeps the sign of the changes, so the chapter shows the net sum 100 - 40 = 60.
    EXPECT_EQ(dec(m.qryBOrgRozdz, "WARTOSC"), money("60"));
    // The flow on screen filters every level.
    m.ScreenFlow = QStringLiteral("D");
    // Changing ScreenFlow does not by itself alter the rows; Refilter applies it again. The
    // positions here are all expenditure, so nothing is left for income.
    m.qryBOrg0.Refilter();
    EXPECT_EQ(m.qryBOrg0.RecordCount(), 0);

    // Sums by unit type: the change from the stored links, the plan from the chain.
    QStringList sums;
    for (m.qryBOsumy.First(); !m.qryBOsumy.Eof(); m.qryBOsumy.Next())
        sums << m.qryBOsumy.FieldByName("TYP").AsString() + m.qryBOsumy.FieldByName("TYP_JB").AsString() +
                    QString::number(m.qryBOsumy.FieldByName("WARTOSC").AsFloat());
    // Each text joins the kind of sum, the unit type and the amount. "P" is the plan before, 1000
    // + 1000 for type JB, and "Z" the change, 100 - 40.
    EXPECT_EQ(sums, (QStringList{QStringLiteral("PJB2000"), QStringLiteral("ZJB60")}));
}

// Both units plan the same default paragraph, so a comparison made without the unit would give
// each row the joint 1200 instead of its own 500 or 700.
TEST_F(Aggregation, EachUnitRowComparesWithItsOwnUnit)
{
    const int pb = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10));
    position(plan(seeded.unitAll, pb, 9), 500);
    position(plan(seeded.unitMarch05, pb, 9), 700);
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int a = plan(seeded.unitAll, kp, 0);
    const int b = plan(seeded.unitMarch05, kp, 0);
    position(a, 10);
    position(b, 20);
    const int version = organ(kp, 0, {a, b});
    start();
    current(kp);
    TdtmBudzetO& m = compute(version);
    ASSERT_EQ(m.qryBOrg0.RecordCount(), 2);
    for (m.qryBOrg0.First(); !m.qryBOrg0.Eof(); m.qryBOrg0.Next()) {
        // The expected amounts are picked by the unit of the row, so the test does not depend on
        // the order of the rows: 500 + 10 = 510 for one unit and 700 + 20 = 720 for the other.
        const bool first = m.qryBOrg0.FieldByName("ID_JB").AsInteger() == seeded.unitAll;
        EXPECT_EQ(dec(m.qryBOrg0, "Plan"), money(first ? "500" : "700"));
        EXPECT_EQ(dec(m.qryBOrg0, "PlanZm"), money(first ? "510" : "720"));
    }
    // The paragraph level sums both units.
    EXPECT_EQ(dec(m.qryBOrgPar, "WARTOSC"), money("30"));
}

// Income and expenditure of one paragraph code in one chapter: each flow's row meets the plan
// before, last year's plan and the execution of its own flow.
TEST_F(Aggregation, AParagraphOfBothFlowsComparesWithItsOwnFlow)
{
    const int pb = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10));
    const int before = plan(seeded.unitAll, pb, 9);
    // The same paragraph code carries 800 of income and 300 of expenditure. A join on the code
    // alone would show 1100, or double the rows, for either flow.
    position(before, 800, QStringLiteral("231"), 0, QStringLiteral("D"));
    position(before, 300, QStringLiteral("231"), 0, QStringLiteral("W"));
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int change = plan(seeded.unitAll, kp, 0);
    position(change, 50, QStringLiteral("231"), 0, QStringLiteral("D"));
    position(change, 20, QStringLiteral("231"), 0, QStringLiteral("W"));
    const int version = organ(kp, 0, {change});
    start();
    current(kp);
    // Both passes compute in the same module, so the second also shows that the rows of the
    // earlier flow do not remain after the flow is changed.
    for (const char* flow : {"D", "W"}) {
        SCOPED_TRACE(flow);
        TdtmBudzetO& m = compute(version, QLatin1String(flow));
        // The expected plan is read by separate SQL over the earlier unit plan alone, so the
        // change is not in it: 800 for "D" and 300 for "W". With the changes of 50 and 20 the plan
        // after becomes 850 and 320.
        const double expected = dm->DB
                                    .scalar(QStringLiteral("SELECT SUM(p.WARTOSC) FROM PB_BUDZET_J_POZ p WHERE p.IDSPRAW = :S AND p.PRZEPLYW = :F"),
                                            {{QStringLiteral("S"), before}, {QStringLiteral("F"), QLatin1String(flow)}})
                                    .toDouble();
        ASSERT_EQ(m.qryBOrgPar.RecordCount(), 1);
        m.qryBOrgPar.First();
        EXPECT_EQ(m.qryBOrgPar.FieldByName("PRZEPLYW").AsString(), QLatin1String(flow));
        EXPECT_DOUBLE_EQ(m.qryBOrgPar.FieldByName("Plan").AsFloat(), expected);
        EXPECT_DOUBLE_EQ(m.qryBOrgPar.FieldByName("PlanZm").AsFloat(),
                         expected + m.qryBOrgPar.FieldByName("WARTOSC").AsFloat());
    }
}

TEST_F(Aggregation, ABudgetResolutionShowsItsOwnSums)
{
    // This resolution has no earlier plan to compare with. Its own two unit plans, 300 and 50,
    // must appear as the plan itself and not as a change to something.
    const int pb = resolution(QStringLiteral("PB"), 1, QDate(2011, 1, 10));
    const int a = plan(seeded.unitAll, pb, 0);
    const int z = plan(seeded.unitDec05, pb, 0);
    position(a, 300);
    position(z, 50);
    const int version = organ(pb, 0, {a, z}, {}, 1);
    // A PB resolution of type other than 0 lists its own plans.
    seed().execute(QStringLiteral("UPDATE PB_UCHWALY_N SET PODTYP = 8 WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), pb}});
    seed().commit();
    start();
    current(pb);
    TdtmBudzetO& m = compute(version);
    ASSERT_EQ(m.qryBOrgPar.RecordCount(), 1);
    // The amount that a correction would show as WARTOSC stands in Plan here: 300 + 50 = 350.
    EXPECT_EQ(dec(m.qryBOrgPar, "Plan"), money("350"));
    EXPECT_FALSE(m.qryBOsumy.IsEmpty());
    // No row of kind "Z" may appear, since the resolution's own plans are the plan and not a
    // change. The loop alone would also pass on an empty dataset, which is why IsEmpty is checked
    // before it.
    for (m.qryBOsumy.First(); !m.qryBOsumy.Eof(); m.qryBOsumy.Next())
        EXPECT_EQ(m.qryBOsumy.FieldByName("TYP").AsString(), QStringLiteral("P"));
    EXPECT_EQ(m.qryBOsumy.RecordCount(), 2);
}

TEST_F(Aggregation, OnOneDayOnlyTheLaterResolutionSeesTheEarlier)
{
    const QDate day(2011, 4, 1);
    // Both resolutions have the same date and status and differ in the last argument, 1 and 2,
    // which has to decide the order between them.
    const int r1 = resolution(QStringLiteral("KP"), 9, day, 1);
    const int r2 = resolution(QStringLiteral("KP"), 9, day, 2);
    const int p1 = plan(seeded.unitAll, r1, 9);
    const int p2 = plan(seeded.unitAll, r2, 9);
    position(p1, 111);
    position(p2, 222);
    const int v1 = organ(r1, 9, {p1});
    const int v2 = organ(r2, 9, {p2});
    start();
    current(r2);
    // The later resolution finds the 111 of the earlier one as its plan before. Its own 222 must
    // not be counted there.
    EXPECT_EQ(dec(compute(v2).qryBOrgPar, "Plan"), money("111"));
    current(r1);
    // Seen from the earlier resolution nothing precedes it. Plan is then null and not 0, and must
    // not pick up the 222 of the same day.
    EXPECT_TRUE(empty(compute(v1).qryBOrgPar, "Plan"));
    // This reads the result of the computation just made for the earlier resolution. Without a
    // plan to divide by, the percentage is null as well.
    EXPECT_TRUE(empty(module().qryBOrgPar, "Z_P"));
}

TEST_F(Aggregation, AChosenPlanHiddenByTheListsFilterIsNotSummed)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int shown = plan(seeded.unitAll, kp, 0);
    const int hidden = plan(seeded.unitMarch05, kp, 1);
    position(shown, 5);
    position(hidden, 7);
    const int version = organ(kp, 1, {shown, hidden});
    start();
    current(kp);
    TBudzetOWindow window;
    // This filter lets through status 0 and holds back status 1, so of the two plans linked to the
    // version only the one of 5 stays in the list.
    window.UnitPlanStatusFilter = VersionStatusSet(true, false, false);
    // The window record is attached before compute, because LoadPlanyJ has to see the status
    // filter while it builds the list.
    module().Window = &window;
    TdtmBudzetO& m = compute(version);
    // The version links both plans, yet the chosen set follows the list as filtered. The sum is
    // therefore 5 and not 12.
    EXPECT_EQ(m.ChosenSet(), std::vector<int>{shown});
    EXPECT_EQ(dec(m.qryBOrgPar, "WARTOSC"), money("5"));
    // The record is a local of this test while the module belongs to the fixture, so the pointer
    // is taken back before the record goes out of scope.
    m.Window = nullptr;
}

TEST_F(Aggregation, ExpectedExecutionAndLastYear)
{
    // Last year's adopted plan of the unit.
    const int last = AddResolution(seed(), {QStringLiteral("2010"), 9, QStringLiteral("PB"), 0, QDate(2010, 1, 10), 1, QStringLiteral("L")});
    position(AddPlanVersion(seed(), {seeded.unitAll, QStringLiteral("2010"), 9, 1, QStringLiteral("W"), last}), 400);
    const int pb = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10));
    position(plan(seeded.unitAll, pb, 9), 1000);
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 6, 1));
    const int change = plan(seeded.unitAll, kp, 0);
    position(change, 100);
    const int version = organ(kp, 0, {change});
    start();
    current(kp);
    TdtmBudzetO& m = compute(version);
    EXPECT_EQ(dec(m.qryBOrg0, "PlanUb"), money("400"));
    // U_B is the plan after the change as a percentage of last year's plan: (1000 + 100) / 400 =
    // 275,00.
    EXPECT_EQ(m.qryBOrg0.FieldByName("U_B").DisplayText(), QStringLiteral("275,00"));
    // No document up to the resolution's date: no execution figures.
    EXPECT_TRUE(empty(m.qryBOrg0, "PlanWyk"));
    EXPECT_TRUE(empty(m.qryBOrg0, "Wyk_P"));

    const int doc = AddExpectedExecution(seed(), QStringLiteral("2011"), QDate(2011, 5, 31));
    const int docUnit = AddExpectedExecutionUnit(seed(), doc, seeded.unitAll, QStringLiteral("2011"));
    AddExpectedExecutionPosition(seed(), docUnit, {0, QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("401"), QStringLiteral("0"), 0, 550});
    // A document after the resolution's date does not count.
    AddExpectedExecution(seed(), QStringLiteral("2011"), QDate(2011, 7, 1));
    // The documents were added after the first computation, so their list is opened again before
    // computing. The July document has no positions: had it been taken as the latest, PlanWyk
    // would be empty instead of 550.
    m.OpenPWykMain();
    m.CalcPlanOrganu();
    EXPECT_EQ(dec(m.qryBOrg0, "PlanWyk"), money("550"));
    // Wyk_P is the plan after the change as a percentage of the expected execution: 1100 / 550 =
    // 200,00.
    EXPECT_EQ(m.qryBOrg0.FieldByName("Wyk_P").DisplayText(), QStringLiteral("200,00"));
    EXPECT_EQ(dec(m.qryBOrgRozdz, "PlanWyk"), money("550"));
}

TEST_F(Aggregation, TaskCodesComeFromTheVersionValidWhenTheResolutionTakesEffect)
{
    // The old code is valid up to 28 February and the new one from 1 March, the date of the
    // resolution. Exactly one version of the task covers that day, so the choice cannot depend on
    // the order of the versions.
    TaskSpec old{seeded.unitAll, QStringLiteral("STARE")};
    old.datahDo = QDate(2011, 2, 28);
    const int task = AddTask(seed(), old);
    // This task ended in 2010 and has no later version, so no code is valid on the day of the
    // resolution.
    const int gone = AddTask(seed(), [&] {
        TaskSpec t{seeded.unitAll, QStringLiteral("BYLE")};
        t.datahDo = QDate(2010, 12, 31);
        return t;
    }());
    TaskSpec renamed{seeded.unitAll, QStringLiteral("NOWE")};
    // Giving the id of the existing task makes this a second version of it and not a new task. The
    // position stored with that id must then show the new code.
    renamed.idZadania = task;
    renamed.idZhist = 2;
    renamed.datahOd = QDate(2011, 3, 1);
    AddTask(seed(), renamed);
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int change = plan(seeded.unitAll, kp, 0);
    position(change, 1, QStringLiteral("401"), task);
    position(change, 2, QStringLiteral("411"), gone);
    const int version = organ(kp, 0, {change});
    start();
    current(kp);
    TdtmBudzetO& m = compute(version);
    // The position whose task has no valid version must stay in the list. Dropping it would also
    // drop its amount from the plan.
    ASSERT_EQ(m.qryBOrg0.RecordCount(), 2);
    m.qryBOrg0.First();
    EXPECT_EQ(m.qryBOrg0.FieldByName("KOD_Z").AsString(), QStringLiteral("NOWE"));
    m.qryBOrg0.Next();
    EXPECT_TRUE(empty(m.qryBOrg0, "KOD_Z"));
}

TEST_F(Aggregation, MoreThan1500ChosenPlansOpen)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int real = plan(seeded.unitAll, kp, 0);
    position(real, 42);
    const int version = organ(kp, 0, {real});
    start();
    current(kp);
    selectVersion(version);
    TdtmBudzetO& m = module();
    m.LoadPlanyJ();
    // Further chosen rows whose versions do not exist: the set must still open.
    for (int i = 0; i < 1599; ++i) {
        m.memPlanyJ.Append();
        // The ids run from -1 down to -1599, so no two are equal and none can match a seeded plan.
        // They make the set longer without adding to the sum.
        m.memPlanyJ.FieldByName("IDSPRAW").SetValue(-1 - i);
        m.memPlanyJ.FieldByName("KOD_JB").SetValue(QStringLiteral("X%1").arg(i));
        m.memPlanyJ.FieldByName("STATUS").SetValue(0);
        m.memPlanyJ.FieldByName("wybrany").SetValue(true);
        m.memPlanyJ.Post();
    }
    // The one real plan and the 1599 added rows make 1600 chosen ids.
    EXPECT_EQ(m.ChosenSet().size(), 1600u);
    m.ScreenFlow = QStringLiteral("W");
    m.CalcPlanOrganu();
    EXPECT_EQ(dec(m.qryBOrgPar, "WARTOSC"), money("42"));
    // The ids are bound as separate parameters numbered from 0, so the last of 1600 is IDS_1599.
    // Finding it shows that the list was not cut short.
    EXPECT_TRUE(m.Statement(m.qryBOrg0)->Text().contains(QStringLiteral(":IDS_1599")));
}

// One position is worth 1 and the other 10, so the sum alone tells which rows passed a clause: 1,
// 10, or 11 for both.
TEST_F(Aggregation, EachFilterClauseOnAndOff)
{
    AddUnitType(seed(), QStringLiteral("SZ"), QStringLiteral("Szkoła"));
    const int school = AddUnit(seed(), {QStringLiteral("SZ01"), QStringLiteral("SZ")});
    const int t1 = AddTask(seed(), {seeded.unitAll, QStringLiteral("T1")});
    const int t2 = AddTask(seed(), {school, QStringLiteral("T2")});
    // Only T2 gets this task kind and, further down, only T1 is put in the task group, so each of
    // the two clauses picks a different position.
    seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET GRUPA_WZP = :G WHERE ID_ZADANIA = :Z"),
                   {{QStringLiteral("G"), seeded.group100}, {QStringLiteral("Z"), t2}});
    const int group = AddTaskGroup(seed(), QStringLiteral("G7"), QStringLiteral("Grupa"), 2);
    seed().execute(QStringLiteral("INSERT INTO PB_GRUPY_Z (ID_ZADANIA, ID_GRZ) VALUES (:Z, :G)"),
                   {{QStringLiteral("Z"), t1}, {QStringLiteral("G"), group}});
    seed().commit();
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int a = plan(seeded.unitAll, kp, 0);
    const int s = plan(school, kp, 0);
    // The two positions differ in section, chapter, paragraph, fourth digit, task and unit type,
    // so every clause can separate them.
    position(a, 1, QStringLiteral("401"), t1, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("0"));
    position(s, 10, QStringLiteral("411"), t2, QStringLiteral("W"), QStringLiteral("854"), QStringLiteral("85401"), QStringLiteral("7"));
    const int version = organ(kp, 0, {a, s});
    start();
    current(kp);
    TdtmBudzetO& m = compute(version);
    TBudzetOWindow window;
    window.ScreenFlow = QStringLiteral("W");
    m.Window = &window;
    struct Case {
        const char* name;
        std::function<void(TBudzetOFilter&)> set;
        const char* sum;  // of the paragraph level
    };
    // In the last two cases the unit type clause is on both times. A list with SZ and ZB keeps
    // only the school's 10, while an empty list restricts nothing and gives 11.
    const Case cases[] = {
        {"none", [](TBudzetOFilter&) {}, "11"},
        {"section", [](TBudzetOFilter& f) { f.IsFD = true; f.Dzial = QStringLiteral("854"); }, "10"},
        {"chapter", [](TBudzetOFilter& f) { f.IsFR = true; f.Rozdzial = QStringLiteral("80101"); }, "1"},
        {"paragraph", [](TBudzetOFilter& f) { f.IsFP = true; f.Par = QStringLiteral("411"); }, "10"},
        {"fourth digit", [](TBudzetOFilter& f) { f.IsFP4 = true; f.Par4 = QStringLiteral("0"); }, "1"},
        {"task code", [](TBudzetOFilter& f) { f.IsFZ = true; f.KodZ = QStringLiteral("T2"); }, "10"},
        {"task kind", [&](TBudzetOFilter& f) { f.IsFZwzp = true; f.Zwzp = seeded.group100; }, "10"},
        {"task group", [&](TBudzetOFilter& f) { f.IsFGrpZ = true; f.GrpZ = group; }, "1"},
        {"unit types", [](TBudzetOFilter& f) { f.IsFTypyJ = true; f.TypyJ = {QStringLiteral("SZ"), QStringLiteral("ZB")}; }, "10"},
        {"unit types, none marked", [](TBudzetOFilter& f) { f.IsFTypyJ = true; }, "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The filter is emptied before each case. Otherwise the clauses of earlier cases would add
        // up and the sums would no longer speak for one clause.
        window.Filter = {};
        c.set(window.Filter);
        m.SetQryFiltr(m.qryBOrgPar, true);
        double sum = 0;
        // ValueAt reads by row number, so the cursor stays where it was and no First is needed.
        for (int i = 0; i < m.qryBOrgPar.RecordCount(); ++i) sum += m.qryBOrgPar.ValueAt(i, m.qryBOrgPar.FieldByName("WARTOSC").Index()).toDouble();
        EXPECT_EQ(sum, QByteArray(c.sum).toDouble());
        // Off again: everything.
        m.SetQryFiltr(m.qryBOrgPar, false);
        // The filter record is still filled at this point. Both rows return because the flag
        // passed to SetQryFiltr decides, not the content of the record.
        EXPECT_EQ(m.qryBOrgPar.RecordCount(), 2);
    }
    // The unit types travel as parameters.
    window.Filter = {};
    window.Filter.IsFTypyJ = true;
    window.Filter.TypyJ = {QStringLiteral("SZ")};
    m.SetQryFiltr(m.qryBOrgPar, true);
    EXPECT_FALSE(m.qryBOrgPar.Sql().contains(QStringLiteral("'SZ'")));
    EXPECT_EQ(m.qryBOrgPar.Param(QStringLiteral("filtrTypyJ_0")).toString(), QStringLiteral("SZ"));

    // The positions narrow by their rows while "Filtruj" is ticked; the first five clauses are not theirs.
    EXPECT_FALSE(m.Statement(m.qryBOrg0)->Contains(QStringLiteral(":IsFD")));
    EXPECT_TRUE(m.Statement(m.qryBOrgPar)->Contains(QStringLiteral(":IsFD")));
    window.Filter = {};
    window.Filter.IsFD = true;
    window.Filter.Dzial = QStringLiteral("801");
    // The section is set in the record but Filtruj is still off, so the positions keep both rows.
    // Once Filtruj is on, the same Refilter leaves the one position of section 801.
    m.qryBOrg0.Refilter();
    EXPECT_EQ(m.qryBOrg0.RecordCount(), 2);
    window.Filtruj = true;
    m.qryBOrg0.Refilter();
    EXPECT_EQ(m.qryBOrg0.RecordCount(), 1);
    m.Window = nullptr;
}

TEST_F(Aggregation, TheSumsByUnitTypeTakeTheChainAsAtTheDayInForceWithItsValuesBound)
{
    // Passed on 1 March, in force from 1 April; a change adopted in between counts in the sums by
    // unit type (as at DATA_UOD) but not in the plan before the change (as at DATA_U).
    const int pb = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10));
    position(plan(seeded.unitAll, pb, 9), 1000);
    const int between = resolution(QStringLiteral("KP"), 9, QDate(2011, 3, 15));
    position(plan(seeded.unitAll, between, 9), 5);
    // The last field is the day in force, a month after the day of passing, which puts the change
    // of 15 March between the two.
    const int kp = AddResolution(seed(), {QStringLiteral("2011"), 1, QStringLiteral("KP"), 1, QDate(2011, 3, 1), 1, QStringLiteral("K"),
                                          QDate(2011, 4, 1)});
    const int change = plan(seeded.unitAll, kp, 0);
    position(change, 100);
    const int version = organ(kp, 0, {change});
    start();
    current(kp);
    TdtmBudzetO& m = compute(version);
    // As at 1 March the change of 5 has not happened yet, so the plan before is 1000 alone.
    EXPECT_EQ(dec(m.qryBOrgPar, "Plan"), money("1000"));
    ASSERT_TRUE(m.qryBOsumy.Locate(QStringLiteral("TYP"), QStringLiteral("P")));
    // As at 1 April the change of 15 March is in the chain: 1000 + 5 = 1005.
    EXPECT_EQ(m.qryBOsumy.FieldByName("WARTOSC").AsFloat(), 1005.0);
    const QString sql = m.qryBOsumy.Sql();
    // The id, the day in force and the order of the resolution are bound as values, so none of
    // them may be found in the text of the statement.
    EXPECT_FALSE(sql.contains(QString::number(kp)));
    EXPECT_FALSE(sql.contains(QStringLiteral("2011-04-01")));
    EXPECT_TRUE(sql.contains(QStringLiteral(":KOLEJ_U")));
}
