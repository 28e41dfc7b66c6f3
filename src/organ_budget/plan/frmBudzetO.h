#pragma once
// "Budżet organu": the organ's workplace for the current resolution. The window shows and forwards;
// what its buttons do is TBudzetOWork's.

#include "organ_budget/plan/BudzetOPlan.h"
#include "organ_budget/plan/BudzetOWork.h"
#include "organ_budget/MarkGrid.h"
#include "organ_budget/SelectionLists.h"
#include "organ_budget/plan/UnitTypeSums.h"

#include "platform/ui/GuardedDialog.h"
#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QAction;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QTextEdit;

namespace tarvo::core {
class TProfile;
}
namespace tarvo::data {
class DataSet;
}
namespace tarvo::ui {
class CollapsibleBand;
class DataGrid;
}

namespace tarvo::organ_budget {

class TfrmBudzetORaporty;

class TfrmBudzetO : public ui::GuardedDialog {
    Q_OBJECT
public:
    // `ini`: the main INI file (the amounts switch); may be null.
    TfrmBudzetO(TdtmBudzetO& dm, const TBudzetORights& rights, core::TProfile* ini, QWidget* parent = nullptr);
    ~TfrmBudzetO() override;

    TBudzetOWork& Work() { return *work_; }
    TBudzetOWindow State;
    TSelectionLists Selections;
    TBudzetOPlanPage& Plan() { return *plan_; }

    // The frame's routines.
    void SetButtonsByStatus();
    void ShowChosenCount();
    bool GoToPage(int page);  // false when leaving the versions is refused
    void ApplyVersionFilter();
    void ApplyUnitPlanFilter();
    void CalcPlan();          // "Licz plan organu"

    enum Page { pgVersions, pgUnitPlans, pgPlan, pgReports, pgBalances };
    QTabWidget* Pages = nullptr;
    QLabel* lblUchwala = nullptr;
    QLabel* lblWersja = nullptr;
    ui::DataGrid* gridVersions = nullptr;
    QCheckBox* cbFinal = nullptr;
    QCheckBox* cbWorking = nullptr;
    QCheckBox* cbArchived = nullptr;
    QComboBox* cbApproval = nullptr;
    QPushButton *btnNowaZmiana = nullptr, *btnOstateczna = nullptr, *btnArchiwum = nullptr, *btnUsun = nullptr,
                *btnZatwierdz = nullptr, *btnWeryfikacja = nullptr;
    QTextEdit* memUwagi = nullptr;
    ui::DataGrid* gridPlanyJ = nullptr;
    QLabel* lblWybrano = nullptr;
    QPushButton *btnLicz = nullptr, *btnZapiszNowa = nullptr, *btnZapisz = nullptr, *btnWszystkie = nullptr,
                *btnZadne = nullptr, *btnOstat = nullptr;
    // The unit plans' own "Pokaż projekty" and the per-unit summary behind "Pokaż wersje".
    QGroupBox* boxPlanyFilter = nullptr;
    QCheckBox *cbPlFinal = nullptr, *cbPlWorking = nullptr, *cbPlArchived = nullptr;
    QComboBox* cbPlApproval = nullptr;
    QPushButton* btnPokazWersje = nullptr;
    QWidget* pnlWersje = nullptr;
    ui::DataGrid* gridOJSum = nullptr;
    QPushButton* btnWersjeOK = nullptr;
    QTextEdit* memUwagiJ = nullptr;

    // "Plan organu": one grid per level of "Dochody i wydatki" (the positions' grid first) and the
    // positions' grid of "Przychody i rozchody".
    ui::DataGrid* gridPlan = nullptr;
    QStackedWidget* stackLevels = nullptr;
    ui::DataGrid* gridLevel[4] = {};
    ui::DataGrid* gridPlanPR = nullptr;
    QGroupBox* boxLevel = nullptr;
    QRadioButton* rbLevel[4] = {};
    QGroupBox* boxFlow = nullptr;
    QRadioButton *rbFlow1 = nullptr, *rbFlow2 = nullptr;
    int Level() const;
    void SetLevel(int level);
    // The flow of the ticked radio on the shown sub-page.
    void ApplyFlow();
    // The numbered columns of both grids for the current resolution's kind (SetGridVis).
    void SetGridVis();
    QAction *actParametry = nullptr, *actFiltruj = nullptr, *actWydrukRoboczy = nullptr;
    // The band "Parametry filtrowania".
    ui::CollapsibleBand* bndFiltr = nullptr;
    QTabWidget* FiltrPages = nullptr;
    QCheckBox *cbFD = nullptr, *cbFR = nullptr, *cbFP = nullptr, *cbFP4 = nullptr, *cbFZ = nullptr;
    QLabel *lblFD = nullptr, *lblFR = nullptr, *lblFP = nullptr, *lblFP4 = nullptr, *lblFZ = nullptr;
    ui::DataGrid* gridRodzZ = nullptr;
    ui::DataGrid* gridGrupyZ = nullptr;
    TMarkGrid* gridTypyJf = nullptr;  // kind 11
    QCheckBox *cbFRodz = nullptr, *cbFGrupa = nullptr, *cbFTypy = nullptr;
    QPushButton *btnFOK = nullptr, *btnFFiltruj = nullptr, *btnFNieFiltruj = nullptr, *btnFAnuluj = nullptr, *btnFCzysc = nullptr;
    void ShowFilterPanel();
    void FilterTake();               // "OK"
    void FilterApply(bool on);       // "Filtruj" / "Nie filtruj"
    void FilterClear();              // "Czyść"

    // The selection grids by kind: the plan filter's unit types and the page "Wybór" here, the
    // print options' grids as the print page adds them.
    TWyborPage* Wybor = nullptr;  // shown on the print page
    void AddSelectionGrid(TMarkGrid* grid) { markGrids_[grid->Kind()] = grid; }
    // The keys a kind restricts to: empty for "all", else the marked ones or the row under the
    // cursor (GetSelectionList).
    QStringList GetSelectionList(int kind) const;
    // "RAZEM": the unit types with their marks and the panel below them.
    QTabWidget* PlanPages = nullptr;
    QTableWidget* tblSumy = nullptr;
    QLabel* lblPanel = nullptr;
    QTableWidget* tblPanel = nullptr;  // "Dochody" ... "Rozchody" by "Plan", "Zmiana", "Plan po zmianach"
    QLabel *lblDW = nullptr, *lblPR = nullptr, *lblDPWR = nullptr;
    QPushButton* btnUsunZaznSumy = nullptr;
    TUnitTypeSums Sumy;
    void ToggleSumyMark(int row);  // double click or Space on a type row
    void ShowSumy();               // the type rows and the panel
    void ShowSumyPanel();          // the panel only
    QCheckBox* cbGrosze = nullptr;
    ui::DataGrid* gridStP = nullptr;
    QLabel* lblNazwaStP = nullptr;  // the unit's name of the row under the cursor
    QPushButton *btnWczytaj = nullptr, *btnZapiszStP = nullptr;
    QPushButton* btnRevoke = nullptr;  // "!"
    TfrmBudzetORaporty* Raporty = nullptr;  // "Raporty i wydruki"

protected:
    // Delete on the initial balances, Space on the unit types of "RAZEM".
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A choice of unit plans not saved: the question whether to save it first.
    bool CanClose(int result) override;

private:
    void versionChanged();
    void setUnitPlanButtons();
    // The remark of the unit plan version under the cursor.
    void showUnitPlanRemark();
    QString sumyMoney(const tarvo::Decimal& d) const;
    void buildVersionsPage();
    void buildUnitPlansPage();
    void buildPlanPage();
    void buildBalancesPage();
    QWidget* buildFilterBand(QWidget* parent);
    ui::DataGrid* planGrid(data::DataSet& ds, int level, bool fromParagraph, QWidget* parent);
    void takeBoxes();
    void markFilterTabs();
    void prepareFilterPanel();
    QString currentKey(ui::DataGrid* grid, const char* field) const;
    void setPageVisible(int page, bool visible);
    TdtmBudzetO& dm_;
    core::TProfile* ini_;
    std::unique_ptr<TBudzetOWork> work_;
    std::unique_ptr<TBudzetOPlanPage> plan_;
    std::map<int, TMarkGrid*> markGrids_;
    int page_ = pgVersions;
};

// The window's global while it is open, else nullptr.
TfrmBudzetO* frmBudzetO();

// Opens the organ budget of the current resolution (modal) with the user's rights.
// The dictionaries module is held by the main menu's dispatcher while the window is open.
void ShowBudzetO(const TBudzetORights& rights, core::TProfile* ini, QWidget* parent = nullptr);

}  // namespace tarvo::organ_budget
