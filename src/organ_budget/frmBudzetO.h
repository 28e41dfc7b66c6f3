#pragma once
// "Budżet organu": the organ's workplace for the current resolution. The window shows and forwards;
// what its buttons do is TBudzetOWork's.

#include "organ_budget/BudzetOWork.h"
#include "organ_budget/SelectionLists.h"
#include "organ_budget/UnitTypeSums.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTextEdit;

namespace tarvo::core {
class TProfile;
}
namespace tarvo::ui {
class DataGrid;
}

namespace tarvo::organ_budget {

class TfrmBudzetORaporty;

class TfrmBudzetO : public QDialog {
    Q_OBJECT
public:
    // `ini`: the main INI file (the amounts switch); may be null.
    TfrmBudzetO(TdtmBudzetO& dm, const TBudzetORights& rights, core::TProfile* ini, QWidget* parent = nullptr);
    ~TfrmBudzetO() override;

    TBudzetOWork& Work() { return *work_; }
    TBudzetOWindow State;
    TSelectionLists Selections;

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
    ui::DataGrid* gridPlan = nullptr;
    // "RAZEM": the unit types with their marks and the panel below them.
    QTabWidget* PlanPages = nullptr;
    QTableWidget* tblSumy = nullptr;
    QLabel* lblPanel = nullptr;
    QPushButton* btnUsunZaznSumy = nullptr;
    TUnitTypeSums Sumy;
    void ToggleSumyMark(int row);
    void ShowSumy();
    QCheckBox* cbGrosze = nullptr;
    ui::DataGrid* gridStP = nullptr;
    QPushButton *btnWczytaj = nullptr, *btnZapiszStP = nullptr;
    QPushButton* btnRevoke = nullptr;  // "!"
    TfrmBudzetORaporty* Raporty = nullptr;  // "Raporty i wydruki"

private:
    void versionChanged();
    void buildVersionsPage();
    void buildUnitPlansPage();
    void buildPlanPage();
    void buildBalancesPage();
    void setPageVisible(int page, bool visible);
    TdtmBudzetO& dm_;
    core::TProfile* ini_;
    std::unique_ptr<TBudzetOWork> work_;
    int page_ = pgVersions;
};

// The window's global while it is open, else nullptr.
TfrmBudzetO* frmBudzetO();

// Opens the organ budget of the current resolution (modal) with the user's rights.
// The dictionaries module is held by the main menu's dispatcher while the window is open.
void ShowBudzetO(const TBudzetORights& rights, core::TProfile* ini, QWidget* parent = nullptr);

}  // namespace tarvo::organ_budget
