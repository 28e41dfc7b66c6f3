#pragma once
// The dialog "Przelicz ": recalculation of a table of plan positions by a coefficient (whole
// plan, tasks of groups or kinds, paragraphs of groups, or only the plan column refreshed), and
// in add mode the choice of an income position to add. Every decision lives in
// TSzacowanieLogic; the dialog binds its widgets to it.

#include "execution/expected/SzacowanieLogic.h"

#include "platform/ui/GuardedDialog.h"
#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace tarvo::ui {
class DataGrid;
class LocateEdit;
}

namespace tarvo::core {
class TCommandRegistry;
}

namespace tarvo::execution {

class TdtmPrzewidWykon;

class TfrmSzacowanie : public ui::GuardedDialog {
    Q_OBJECT
public:
    enum Tab { tabPrzelicz = 0, tabDodaj = 1 };

    // `module`: the open expected-execution module (its unit's name in the header, its plan merged
    // before a recalculation of its working copy, its lists in add mode), or null.
    TfrmSzacowanie(const QString& flowKind, data::DataSet& target, bool addMode, TdtmPrzewidWykon* module,
                   QWidget* parent = nullptr);
    ~TfrmSzacowanie() override;

    TSzacowanieLogic& Logic() { return *logic_; }

    QLabel* lblJednostka = nullptr;
    QTabWidget* pgMain = nullptr;
    // "Przelicz"
    QGroupBox* gbScope = nullptr;
    QButtonGroup* rgScope = nullptr;
    QSpinBox* edWspolczynnik = nullptr;
    QWidget* pnlWspolczynnik = nullptr;
    QCheckBox* cbTylkoPlan = nullptr;
    QTabWidget* pgGroups = nullptr;
    QButtonGroup* rgParFlow = nullptr;
    ui::DataGrid* gridParGroups = nullptr;
    QGroupBox* gbKind = nullptr;
    QButtonGroup* rgKind = nullptr;
    QButtonGroup* rgTaskFlow = nullptr;
    QRadioButton* rbFlow1 = nullptr;
    QRadioButton* rbFlow2 = nullptr;
    QGroupBox* gbTyp = nullptr;
    QButtonGroup* rgTyp = nullptr;
    QCheckBox* cbWPI = nullptr;
    QCheckBox* cbGrupyZadan = nullptr;
    QGroupBox* gbGroupKind = nullptr;
    QButtonGroup* rgGroupKind = nullptr;
    ui::DataGrid* gridTaskGroups = nullptr;
    // "Dodaj pozycję"
    ui::DataGrid* gridDzial = nullptr;
    ui::DataGrid* gridRozdzial = nullptr;
    ui::DataGrid* gridPar = nullptr;
    ui::DataGrid* gridPar4 = nullptr;
    ui::DataGrid* gridZadanie = nullptr;
    ui::DataGrid* gridUchwaly = nullptr;
    QPushButton* btnZamknij = nullptr;
    QPushButton* btnDodaj = nullptr;

    // Handlers (tests call them as the widgets do).
    void ScopeChanged(int item);
    void GroupPageChanged(int page);
    void RefreshOnlyToggled(bool on);
    void ParFlowChanged(int item);
    void KindChanged(int item);
    void TaskFlowChanged(int item);
    void TypChanged(int item);
    void TaskGroupsToggled(bool on);
    void GroupKindChanged(int item);
    void OkClick();

private:
    void buildRecalcTab(QWidget* page);
    void buildAddTab(QWidget* page);
    void applyControls();
    void toggleTicked(ui::DataGrid* grid);

    std::unique_ptr<TSzacowanieLogic> logic_;
    TdtmPrzewidWykon* module_;
    bool addMode_;
    bool applying_ = false;
};

// Shows the dialog modally: 1 when closed by its OK button, 0 otherwise (also when the system has
// no units or no resolutions, the message shown). In add mode the lists of the expected-execution
// module are opened for the current budget year; the caller takes the chosen rows and closes them.
int ShowSzacowanie(const QString& flowKind, data::DataSet& target, bool addMode, QWidget* parent = nullptr);

// Fills the unit budget's recalculation hook with the dialog.
void InstallSzacowanie();

}  // namespace tarvo::execution
