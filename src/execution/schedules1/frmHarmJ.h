#pragma once
// The unit schedule window ("Harmonogram Jednostki"): the unit, its plan version and the schedule
// versions on "Plan", the version's details on "Dodatkowe informacje", and the grouped lines with
// the month split on "Harmonogram". Everything it decides lives in TdtmHarmJ; the window binds it.

#include "execution/schedules1/HarmSchema.h"
#include "platform/data/MemTable.h"

#include "platform/ui/GuardedDialog.h"
#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QAction;

namespace tarvo::ui {
class DataGrid;
class NavigatorBar;
}

namespace tarvo::core {
class TCommandRegistry;
}

namespace tarvo::execution {

class TdtmHarmJ;

inline const QString kNoUnitsMessage = QStringLiteral("Brak zainicjowanych jednostek w systemie!");
inline const QString kNoResolutionsMessage = QStringLiteral("Brak zainicjowanych uchwał dla aktywnego okresu w systemie!");

class TfrmHarmJ : public ui::GuardedDialog {
    Q_OBJECT
public:
    enum Page { pgPlan = 0, pgInfo = 1, pgHarm = 2 };

    TfrmHarmJ(TdtmHarmJ& dm, QWidget* parent = nullptr);
    ~TfrmHarmJ() override;

    TdtmHarmJ& Module() const { return dm_; }

    QTabWidget* HarmPageControl = nullptr;
    // "Plan"
    ui::DataGrid* gridJB = nullptr;
    ui::DataGrid* gridBudzetJ = nullptr;
    ui::DataGrid* gridHarmJ = nullptr;
    QPlainTextEdit* memoUwagi = nullptr;
    QCheckBox* cbRobocza = nullptr;
    QCheckBox* cbArchiwalna = nullptr;
    QWidget* pnlPlan = nullptr;
    QWidget* pnlVersions = nullptr;
    QToolButton* BtNew = nullptr;
    QAction* PM_New = nullptr;
    QAction* PM_Copy = nullptr;
    QPushButton* BtAccept = nullptr;
    QPushButton* BtArchive = nullptr;
    QPushButton* BtLast = nullptr;
    ui::NavigatorBar* navHarmJ = nullptr;
    // "Dodatkowe informacje"
    // The top line: "Jednostka:", "Wersja planu budżetu:", "Wersja harmonogramu:".
    QLabel* lblJednostka = nullptr;
    QLabel* lblWersjaPlanu = nullptr;
    QLabel* lblWersjaHarm = nullptr;
    QLabel* lblInfoUnit = nullptr;
    QLabel* lblInfoPlan = nullptr;
    QLabel* lblInfoVersion = nullptr;
    QPlainTextEdit* memoUwagi2 = nullptr;
    // "Harmonogram"
    ui::DataGrid* gridPoz = nullptr;
    QLabel* lblPosition = nullptr;
    QButtonGroup* rgFlow = nullptr;
    QCheckBox* cbMulti = nullptr;
    QWidget* pnlSchema = nullptr;
    QComboBox* SchemaCombo = nullptr;
    QLabel* lblStart = nullptr;
    QComboBox* StartCombo = nullptr;
    QLabel* lblRemainder = nullptr;
    QComboBox* RemainderCombo = nullptr;
    QListWidget* MonthList = nullptr;
    QPushButton* BtMonthsAll = nullptr;
    QPushButton* BtMonthsNone = nullptr;
    QWidget* pnlMonths = nullptr;
    std::array<QLineEdit*, kMonths> edValue{};
    std::array<QDoubleSpinBox*, kMonths> edShare{};
    QLineEdit* edSum = nullptr;
    QLineEdit* edBudget = nullptr;
    QLineEdit* edDiff = nullptr;
    QDoubleSpinBox* edSumShare = nullptr;
    QDoubleSpinBox* edDiffShare = nullptr;
    QLabel* lblDiff = nullptr;
    QWidget* pnlSelect = nullptr;
    QPushButton* BtAll = nullptr;
    QPushButton* BtNone = nullptr;
    ui::DataGrid* gridParGrp = nullptr;
    ui::DataGrid* gridZadGrp = nullptr;
    QPushButton* BtMarkPar = nullptr;
    QPushButton* BtUnmarkPar = nullptr;
    QPushButton* BtMarkZad = nullptr;
    QPushButton* BtUnmarkZad = nullptr;
    QPushButton* BtPrint = nullptr;
    QPushButton* BtClose = nullptr;

    // The print lines "Drukuj" hands to the print window.
    data::MemTable memHarmJPoz;

    // Handlers (tests call them as the widgets do).
    void BtNewClick();
    void PM_CopyClick();
    void BtAcceptClick();
    void BtArchiveClick();
    void BtLastClick();
    void BtPrintClick();
    void HarmPageControlChange(int page);
    void SchemaComboChange();
    void SchemaChange();
    void UpdatePositionPanels();
    void LoadLinesIfSaved();
    void SaveLinesIfLoaded();
    // Shows the current line in the scheme controls and the month editors.
    void ReflectLine();

protected:
    void showEvent(QShowEvent* event) override;
    bool CanClose(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPlanPage();
    QWidget* buildInfoPage();
    QWidget* buildHarmPage();
    void updateButtons();
    void versionChanged();
    void showTopLine();
    void updateTabs();
    void applyEditorState();
    void fillStartList(int schema);
    TMonthTicks ticks() const;
    // A scheme goes to every marked line while the selection panel is offered and the
    // multi-record box ticked: the user's choice, whether or not the window is on screen.
    bool schemeToMarkedLines() const;
    void monthTyped(int month);
    void shareTyped(int month);
    void saveRemarks(QPlainTextEdit* memo);
    int schema() const;

    TdtmHarmJ& dm_;
    bool shown_ = false;
    bool reflecting_ = false;
    bool closing_ = false;
};

// The window while it is open (the print reads its lines), else nullptr.
TfrmHarmJ* frmHarmJ();

// Creates the module and the window, shows it modally and frees both; refuses without units or
// resolutions.
void ShowHarmJ(QWidget* parent = nullptr);
// Where "Drukuj" finds the print window's opener.
void SetHarmPrintRegistry(core::TCommandRegistry* registry);

}  // namespace tarvo::execution
