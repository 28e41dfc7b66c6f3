#pragma once
// The organ schedule window ("Harmonogram organu", first generation): the organ plan versions on
// "Plan organu"; "Przelicz harmonogram" shows the statistics, sums the unit schedules and opens
// "Harmonogram organu" with the month grid per unit or for the organ; "Uchwal harmonogram" adopts
// it. Everything it decides lives in TdtmHarmO.

#include "platform/ui/GuardedDialog.h"

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QTabWidget;
class QStackedWidget;

namespace tarvo::ui {
class DataGrid;
}

namespace tarvo::execution {

class TdtmHarmO;

class TfrmHarmO : public ui::GuardedDialog {
    Q_OBJECT
public:
    enum Page { pgPlan = 0, pgHarm = 1 };

    explicit TfrmHarmO(TdtmHarmO& dm, QWidget* parent = nullptr);
    ~TfrmHarmO() override;

    TdtmHarmO& Module() const { return dm_; }

    QTabWidget* PageControl = nullptr;
    ui::DataGrid* gridBudzetO = nullptr;
    QCheckBox* cbSplit = nullptr;  // "Rozdziel na poszczególne jednostki"
    QStackedWidget* stackGrids = nullptr;
    ui::DataGrid* gridHarmJ = nullptr;
    ui::DataGrid* gridHarmO = nullptr;
    QButtonGroup* rgFlow = nullptr;
    QPushButton* BtCount = nullptr;  // "Przelicz harmonogram" / "Drukuj harmonogram"
    QPushButton* BtU = nullptr;      // "Uchwal harmonogram"
    QPushButton* BtClose = nullptr;

    // Handlers (tests call them as the widgets do).
    void BtCountClick();
    void BtUClick();
    void PageChange(int page);
    void SplitClick();
    void PrintOrganSchedule();

private:
    void updateButtons();

    TdtmHarmO& dm_;
};

// The window while it is open (the print reads its tables), else nullptr.
TfrmHarmO* frmHarmO();

// Refuses without units or resolutions; else creates the module and the window, shows it
// modally and frees both.
void ShowHarmO(QWidget* parent = nullptr);

}  // namespace tarvo::execution
