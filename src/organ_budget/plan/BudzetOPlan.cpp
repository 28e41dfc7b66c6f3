/*
 * Decides what the plan page of the organ budget shows: the columns and headers for each kind of
 * resolution, the dataset behind each level, and the on-screen filter. Filter values go from Boxes
 * and the current rows through SetFilterBO into state_.Filter, and RefreshFiltr then binds them
 * into the four aggregated datasets. The window state and the selection lists are held by
 * reference, so a change made here is seen by their owner at once. When the boxes have changed,
 * SetFilterBO has to run before RefreshFiltr, which is the order Filtruj keeps.
 */
#include "organ_budget/plan/BudzetOPlan.h"

namespace tarvo::organ_budget {

namespace {

// A missing field, a null and a blank value all give an empty string, so callers cannot tell them
// apart.
QString textOf(const data::DataSet& ds, const char* field)
{
    const data::Field* f = ds.FindField(field);
    return f && !f->IsNull() ? f->AsString().trimmed() : QString();
}

}  // namespace

const std::vector<TPlanColumn>& PlanColumns()
{
    // The numbers run in step with the positions, since PlanColumnsVisible puts column n at index
    // n - 1.
    static const std::vector<TPlanColumn> columns = {
        {QStringLiteral("DZIAL"), 1, QStringLiteral("Dział"), {}},
        {QStringLiteral("ROZDZIAL"), 2, QStringLiteral("Rozdział"), {}},
        {QStringLiteral("PAR"), 3, QStringLiteral("Paragraf"), {}},
        {QStringLiteral("PAR4"), 4, {}, {}},
        {QStringLiteral("KOD_Z"), 5, QStringLiteral("Zadanie"), {}},
        {QStringLiteral("Plan"), 6, QStringLiteral("Plan"), QStringLiteral("(po zmianach)")},
        {QStringLiteral("Zwiekszenie"), 7, QStringLiteral("Zwiększenie"), QStringLiteral("(+)")},
        {QStringLiteral("Zmniejszenie"), 8, QStringLiteral("Zmniejszenie"), QStringLiteral("(-)")},
        {QStringLiteral("Z_P"), 9, QStringLiteral("[ 5 : 6 ]"), QStringLiteral("%")},
        {QStringLiteral("PlanUb"), 10, QStringLiteral("Plan roku ubiegłego"), QStringLiteral("(po zmianach)")},
        {QStringLiteral("U_B"), 11, QStringLiteral("[ 5+6 : 8 ]"), QStringLiteral("%")},
        {QStringLiteral("PlanWyk"), 12, QStringLiteral("Przewidywane wykonanie"), {}},
        {QStringLiteral("Wyk_P"), 13, QStringLiteral("[ 5 : 10 ]"), QStringLiteral("%")},
        {QStringLiteral("PlanZm"), 14, QStringLiteral("Plan"), QStringLiteral("po zmianie")},
    };
    return columns;
}

std::array<bool, 14> PlanColumnsVisible(bool planResolution)
{
    std::array<bool, 14> shown{};
    for (int i = 0; i < 6; ++i) shown[i] = true;
    // [7] [8] [9] [14] for a change; [10] to [13] for a plan.
    for (int n : {7, 8, 9, 14}) shown[n - 1] = !planResolution;
    for (int n : {10, 11, 12, 13}) shown[n - 1] = planResolution;
    return shown;
}

// For a change resolution column 6 reads "Plan", "(po zmianach)", "[6]"; for a plan resolution the
// middle line is dropped.
QString PlanColumnHeader(const TPlanColumn& column, bool planResolution)
{
    QStringList lines{column.caption};
    // The plan resolution's own plan is not a plan "after the changes".
    if (!column.caption2.isEmpty() && !(planResolution && column.number == 6)) lines << column.caption2;
    lines << QStringLiteral("[%1]").arg(column.number);
    return lines.join(QLatin1Char('\n'));
}

std::array<bool, 4> LevelEmptyColumns(int level)
{
    switch (level) {
    case plDzialy: return {true, true, true, true};
    case plRozdzialy: return {false, true, true, true};
    case plParagrafy: return {false, false, false, true};
    default: return {false, false, false, false};
    }
}

QString PlanAmountFormat(bool grosze)
{
    return grosze ? QStringLiteral("### ### ### ### ##0.00") : QStringLiteral("### ### ### ### ##0");
}

TBudzetOPlanPage::TBudzetOPlanPage(TdtmBudzetO& dm, TBudzetOWindow& state, TSelectionLists& lists)
    : dm_(dm), state_(state), lists_(lists)
{
}

data::QueryDataSet& TBudzetOPlanPage::LevelDataSet(int level)
{
    switch (level) {
    case plParagrafy: return dm_.qryBOrgPar;
    case plDzialy: return dm_.qryBOrgDzial;
    case plRozdzialy: return dm_.qryBOrgRozdz;
    default: return dm_.qryBOrg0;
    }
}

bool TBudzetOPlanPage::FirstFlowRadio() const
{
    return state_.ScreenFlow == QLatin1String("D") || state_.ScreenFlow == QLatin1String("P");
}

TFilterPanelPrep TBudzetOPlanPage::PrepareFilterPanel(bool incomeExpensePage) const
{
    TFilterPanelPrep p;
    p.kindsPageVisible = incomeExpensePage && state_.ScreenFlow == QLatin1String("W");
    p.group = FirstFlowRadio() ? groupIncome_ : groupExpense_;
    p.groupTicked = p.group != 0;
    return p;
}

void TBudzetOPlanPage::SetScreenFlow(const QString& flow)
{
    // The flow is stored before RefreshFiltr runs, because that call picks the income or the
    // expense group by it.
    state_.ScreenFlow = flow;
    dm_.ScreenFlow = flow;
    RefreshFiltr(state_.Filtruj);
    // The task groups of the filter panel follow the flow.
    if (dm_.qryGrupyZInne.Active()) dm_.qryGrupyZInne.Refilter();
}

void TBudzetOPlanPage::SetFilterBO(int currentKind, int currentGroup, const QString& currentType)
{
    TBudzetOFilter& f = state_.Filter;
    // The values come from the task-level positions, whichever level is on screen. A ticked box
    // with no current row keeps its flag set and gets an empty value.
    const data::DataSet& pos = dm_.qryBOrg0;
    const bool row = pos.Active() && !pos.IsEmpty();
    const auto take = [&](bool box, bool& flag, QString& value, const char* field) {
        flag = box;
        value = box && row ? textOf(pos, field) : QString();
    };
    take(Boxes.dzial, f.IsFD, f.Dzial, "DZIAL");
    take(Boxes.rozdzial, f.IsFR, f.Rozdzial, "ROZDZIAL");
    take(Boxes.par, f.IsFP, f.Par, "PAR");
    take(Boxes.par4, f.IsFP4, f.Par4, "PAR4");
    take(Boxes.zadanie, f.IsFZ, f.KodZ, "KOD_Z");
    f.IsFZwzp = Boxes.rodzaj;
    f.Zwzp = Boxes.rodzaj ? currentKind : 0;
    // Unticking forgets the group of both sides, while ticking overwrites only the side of the
    // chosen flow. Group 7 taken under "D" therefore survives a switch to "W" and applies again on
    // the way back.
    if (!Boxes.grupa) {
        groupIncome_ = groupExpense_ = 0;
    } else if (FirstFlowRadio()) {
        groupIncome_ = currentGroup;
    } else {
        groupExpense_ = currentGroup;
    }
    f.IsFGrpZ = Boxes.grupa;
    lists_.SetChosen(skTypyJf, Boxes.typy);
    f.IsFTypyJ = Boxes.typy;
    f.TypyJ = lists_.GetSelectionList(skTypyJf, currentType);
}

void TBudzetOPlanPage::RefreshFiltr(bool active)
{
    // Taken anew on each call, because SetScreenFlow changes the side without going through
    // SetFilterBO.
    state_.Filter.GrpZ = FirstFlowRadio() ? groupIncome_ : groupExpense_;
    for (int level : {plZadania, plParagrafy, plDzialy, plRozdzialy}) {
        data::QueryDataSet& ds = LevelDataSet(level);
        if (!dm_.Statement(ds)) continue;  // nothing computed yet
        dm_.SetQryFiltr(ds, active);
        if (ds.Active()) {
            ds.Refilter();
            ds.First();
        }
    }
}

void TBudzetOPlanPage::Filtruj(bool on, int currentKind, int currentGroup, const QString& currentType)
{
    SetFilterBO(currentKind, currentGroup, currentType);
    state_.Filtruj = on;
    RefreshFiltr(on);
}

void TBudzetOPlanPage::Clear()
{
    state_.Filter = {};
    // The boxes are reset before Filtruj, which reads them again through SetFilterBO; left ticked,
    // they would put the row values straight back into the filter.
    Boxes = {};
    lists_.List(skTypyJf).Clear();
    groupIncome_ = groupExpense_ = 0;
    Filtruj(false, 0, 0, {});
}

void TBudzetOPlanPage::SetAmountFormat(bool grosze)
{
    const QString format = PlanAmountFormat(grosze);
    for (int level : {plZadania, plParagrafy, plDzialy, plRozdzialy}) {
        data::QueryDataSet& ds = LevelDataSet(level);
        // Fields that a level lacks are skipped, and the percentage columns are left with the
        // format they have.
        for (const char* name : {"Plan", "Zwiekszenie", "Zmniejszenie", "PlanUb", "PlanWyk", "PlanZm"})
            if (data::Field* f = ds.FindField(name)) f->Def().displayFormat = format;
    }
}

}  // namespace tarvo::organ_budget
