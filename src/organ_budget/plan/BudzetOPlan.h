#pragma once
// The page "Plan organu" of the organ budget window without its widgets: which aggregated dataset
// a level shows, the numbered columns a kind of resolution shows, the screen flow, the amounts
// format and the on-screen filter (its values taken from the current rows, then bound into the
// four aggregated statements). The window only shows what this class decides.

#include "organ_budget/SelectionLists.h"
#include "organ_budget/plan/dtmBudzetO.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace tarvo::organ_budget {

// The level radios of "Dochody i wydatki": "zadania", "paragrafy", "działy", "rozdziały".
enum TPlanLevel { plZadania = 0, plParagrafy = 1, plDzialy = 2, plRozdzialy = 3 };

// One numbered column of the plan grids: its field, its number "[n]" and its two caption lines.
struct TPlanColumn {
    QString field;
    int number = 0;
    QString caption, caption2;
};
// The fourteen columns in their order (the fourth digit shares the paragraph's heading).
const std::vector<TPlanColumn>& PlanColumns();
// Which of the fourteen show: a change resolution shows the plan before it, the change and the plan
// after it; a plan resolution ('PB') its plan beside last year's plan and the expected execution.
std::array<bool, 14> PlanColumnsVisible(bool planResolution);
// The header text of a column for a kind of resolution (lines separated by "\n", "[n]" last).
QString PlanColumnHeader(const TPlanColumn& column, bool planResolution);
// The columns chapter, paragraph, fourth digit and task that a level leaves empty.
std::array<bool, 4> LevelEmptyColumns(int level);

// The amounts format of the switch "w groszach".
QString PlanAmountFormat(bool grosze);

// The check boxes of the filter panel.
struct TFilterBoxes {
    bool dzial = false;    // "Filtruj ten dział"
    bool rozdzial = false; // "Filtruj ten rozdział"
    bool par = false;      // "Filtruj ten paragraf"
    bool par4 = false;     // "Filtruj tę 4. cyfrę paragrafu"
    bool zadanie = false;  // "Filtruj to zadanie (wg kodu)"
    bool rodzaj = false;   // "Filtruj wskazany rodzaj zadań"
    bool grupa = false;    // "Filtruj wskazaną grupę zadań"
    bool typy = false;     // "Filtruj wskazane typy jednostek"
};

// What unfolding the filter band prepares on its pages.
struct TFilterPanelPrep {
    bool kindsPageVisible = false;  // "Zadania": only on "Dochody i wydatki" with "Wydatki" chosen
    int group = 0;                  // the chosen side's remembered task group, 0 when none
    bool groupTicked = false;       // "Filtruj wskazaną grupę zadań"
};

class TBudzetOPlanPage {
public:
    TBudzetOPlanPage(TdtmBudzetO& dm, TBudzetOWindow& state, TSelectionLists& lists);

    data::QueryDataSet& LevelDataSet(int level);

    // The flow of the ticked radio: copied into the module and the dictionaries' report flows,
    // the filter bound again with the state of "Filtruj", every level on its first row.
    void SetScreenFlow(const QString& flow);
    // "Dochody" or "Przychody" ticked.
    bool FirstFlowRadio() const;

    // ---- the filter ----
    TFilterBoxes Boxes;
    // Takes the values (SetFilterBO): the classification from the positions' current row, the
    // task kind and group of the rows under their cursors, the unit types marked (kind 11).
    void SetFilterBO(int currentKind, int currentGroup, const QString& currentType);
    // Applies them (RefreshFiltr): the side's own task group, every clause bound, the positions'
    // row filter following "Filtruj".
    void RefreshFiltr(bool active);
    // "Filtruj" / "Nie filtruj": take the values, tick or untick "Filtruj" and apply.
    void Filtruj(bool on, int currentKind, int currentGroup, const QString& currentType);
    // "Czyść": the state cleared, every box unticked, the unit-type marks gone, then "Nie filtruj".
    void Clear();
    bool Filtered() const { return state_.Filtruj; }
    // Unfolding the band: the pages and the group box for the sub-page shown (true for
    // "Dochody i wydatki") and the flow chosen; the side as SetFilterBO stores it.
    TFilterPanelPrep PrepareFilterPanel(bool incomeExpensePage) const;
    int GroupIncome() const { return groupIncome_; }
    int GroupExpense() const { return groupExpense_; }

    // The amounts of the four aggregated datasets in whole units or with grosze.
    void SetAmountFormat(bool grosze);

private:
    TdtmBudzetO& dm_;
    TBudzetOWindow& state_;
    TSelectionLists& lists_;
    int groupIncome_ = 0, groupExpense_ = 0;
};

}  // namespace tarvo::organ_budget
