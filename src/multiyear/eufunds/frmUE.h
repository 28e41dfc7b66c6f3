#pragma once
// The window "Projekty współfinansowane przez Unię Europejską" over the EU projects module: the
// register with its editor band and the tasks of the selected project ("Lista"), the task's
// limits under the current resolution ("Plan limitów"), its costs of the years before the budget
// year ("Nakłady") and its unit plan versions ("Budżet jednostki"). Level 5 of P_UE enables every
// editor. A value typed into a change editor is written when the editor is left (Enter, another
// field, another page, closing), once; Escape forgets it, as it forgets what was typed into the
// project. A planned limit and a cost incurred are never negative.

#include "multiyear/eufunds/dtmUE.h"
#include "platform/data/MemTable.h"
#include "platform/ui/GuardedDialog.h"

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tarvo::core {
class TCommandRegistry;
class TdtmMain;
class TRights;
}  // namespace tarvo::core

namespace tarvo::ui {
class DataGrid;
class DBDateEdit;
class DBLineEdit;
class DBLookupCombo;
class DBMemo;
class NavigatorBar;
}  // namespace tarvo::ui

namespace tarvo::multiyear {

class TfrmUE : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmUE(TdtmUE& dm, std::function<void()> print, QWidget* parent = nullptr);
    ~TfrmUE() override;
    TdtmUE& Module() const { return dm_; }

    QTabWidget* PageControl = nullptr;
    QWidget* tsLista = nullptr;
    QWidget* tsPlan = nullptr;
    QWidget* tsNaklady = nullptr;
    QWidget* tsBudzet = nullptr;
    // "Lista"
    ui::DataGrid* gridProjekty = nullptr;
    ui::NavigatorBar* NavGrp2 = nullptr;
    QGroupBox* bandProjekt = nullptr;  // "Edycja projektu UE"
    ui::DBLineEdit* Ed_KodGrp = nullptr;
    ui::DBLineEdit* Ed_NazwaGrp = nullptr;
    ui::DBLookupCombo* Ed_KlasUEGrp = nullptr;
    ui::DBLookupCombo* Ed_KatGrp = nullptr;
    ui::DBDateEdit* Ed_DataOdGrp = nullptr;
    ui::DBDateEdit* Ed_DataDoGrp = nullptr;
    ui::DBMemo* Ed_Opis = nullptr;
    ui::DataGrid* gridKlas = nullptr;
    QCheckBox* cbRokB = nullptr;
    QRadioButton* rbWszystkie = nullptr;
    QRadioButton* rbWybrana = nullptr;
    QComboBox* cbJednostka = nullptr;
    ui::DataGrid* gridZadania = nullptr;
    // "Plan limitów"
    QLabel* lblPlan = nullptr;
    ui::DataGrid* gridN0 = nullptr;
    ui::DataGrid* ExRxDBGrid1 = nullptr;
    QComboBox* edRok = nullptr;
    QComboBox* edZrFin = nullptr;
    QLineEdit* KwotaCalcEdit = nullptr;
    QPushButton* btnDodajLimit = nullptr;
    QPushButton* btnUsunLimit = nullptr;
    QLineEdit* ZmCalcEdit = nullptr;
    QLineEdit* ZwCalcEdit = nullptr;
    QLineEdit* PoCalcEdit = nullptr;
    QLabel* lblZm = nullptr;
    QLabel* lblZw = nullptr;
    QLabel* lblPo = nullptr;
    QLabel* lblKwota = nullptr;
    QLabel* edSumaZad = nullptr;
    QLabel* edSumaPrzedZad = nullptr;
    QLabel* edSumaPoZad = nullptr;
    QLabel* edSumaZadNU = nullptr;
    QLabel* lblPlanNU = nullptr;
    ui::DataGrid* gridNU = nullptr;  // costs incurred per year, for a task that starts before the budget year
    QLabel* edRoznica = nullptr;
    QLabel* edSumRazem = nullptr;
    QPushButton* ButtonBJToUE = nullptr;
    // "Nakłady"
    QLabel* lblNaklady = nullptr;
    ui::DataGrid* gridNaklady = nullptr;
    ui::DataGrid* gridNakladyLata = nullptr;  // the same costs per year
    QComboBox* edRokN = nullptr;
    QComboBox* edZrFinN = nullptr;
    QLineEdit* KwotaN = nullptr;
    ui::DBDateEdit* edDataN = nullptr;  // the day the cost was incurred (today at first)
    QPushButton* btnDodajNaklad = nullptr;
    QPushButton* btnUsunNaklad = nullptr;
    QLabel* RxCalcEdit1 = nullptr;
    // "Budżet jednostki"
    QLabel* lblPlanRB = nullptr;
    ui::DataGrid* gridPlanJ = nullptr;

    QPushButton* BitBtnPrint = nullptr;
    QPushButton* btnZamknij = nullptr;

    bool Modified = false;  // a change editor (or "Kwota:") holds a typed value not written yet
    const TUeTaskTotals& Totals() const { return totals_; }

    void RefreshTaskTotals();
    void ApplyResolutionLayout();

protected:
    void showEvent(QShowEvent* event) override;
    bool CanClose(int result) override;
    // Escape in the project editor forgets what was typed into the project.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The first showing: the lists of the choosers, the layout of the resolution and the rights.
    void FormShow();
    QWidget* buildList();
    QWidget* buildPlan();
    QWidget* buildNaklady();
    QWidget* buildBudzet();
    void pageChanging(int index);
    void showTotals();
    void showChangeEditors();
    // Writes the value of the change editor that has the focus, when one was typed; false when
    // the value was refused and the editor keeps it.
    bool leaveChangeEditor();
    bool writeEditor(QLineEdit* editor);
    // A negative amount where none may stand: says so with `message` and keeps the editor, its
    // text and the focus. False for an amount that may stand.
    static bool refusedNegative(QLineEdit* editor, const Decimal& amount, const QString& message);
    // Whether the year and source shown are the current limit row's.
    bool onCurrentRow() const;
    // The amount typed into `editor`; none (with "Nieprawidłowa kwota: …" shown) when unreadable.
    static std::optional<Decimal> typedAmount(const QLineEdit* editor);
    void addLimit();
    void addIncurred();
    void applyRights();

    TdtmUE& dm_;
    std::function<void()> print_;
    TUeTaskTotals totals_;
    QFormLayout* sums_ = nullptr;  // the sums under the limits: a row shows only with its value
    data::MemTable memNaklad_{QStringLiteral("memNaklad")};  // the day of the next cost, as its editor edits it
    int page_ = 0;
    bool shown_ = false;
};

// What the opener needs of the program.
struct TUEContext {
    std::function<core::TdtmMain*()> main;
    std::function<core::TRights*()> rights;
    core::TCommandRegistry* registry = nullptr;  // "Drukuj" opens ShowUEDruk through it
};

// Creates the structural-funds module, the EU projects module and the window under the hourglass,
// shows the window modally and frees all three, also when showing fails.
void ShowUE(const TUEContext& context, QWidget* parent = nullptr);
void RegisterUE(core::TCommandRegistry& registry, TUEContext context);

}  // namespace tarvo::multiyear
