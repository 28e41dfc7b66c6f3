#pragma once
// The windows of demands for funds ("Zapotrzebowania") and of the transfers that pay them
// ("Przelewy"). Both bind the shared data module (TdtmZapotrzPrzel), which decides everything;
// the windows show its lists and pass the user's choices and keys to it.

#include "execution/demands/ZapotrzWork.h"
#include "platform/ui/GuardedDialog.h"
#include <functional>
#include <memory>

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace tarvo::ui {
class DataGrid;
class MonthCalendar;
class NavigatorBar;
}

namespace tarvo::core {
class TCommandRegistry;
class TMainForm;
}

namespace tarvo::execution {

class TdtmZapotrzPrzel;
struct TDayViewRow;
// The edit-mode actions of a window's buttons (enter, save, discard, the amount set, ...).
struct TEditActions;

// The amount fields of the two windows, and the refusal of an amount typed into one of them that
// is no number.
inline const QString kDayAmountField = QStringLiteral("Kwota na dzień");
inline const QString kTransferAmountField = QStringLiteral("Kwota przelewu");
QString AmountRefusedText(const QString& field, const QString& typed);
QString AmountNegativeText(const QString& field);

// What the windows need of the program besides the module.
struct TZapWindowContext {
    QString FrmPath;           // the report folder
    bool MayDesign = false;    // service mode with the operators right
};

// The unit / month / flow bar both windows open with.
class TZapTopBar : public QWidget {
public:
    TZapTopBar(TdtmZapotrzPrzel& dm, QWidget* parent);
    QComboBox* Lookup_JB = nullptr;
    QComboBox* ComboMonth = nullptr;
    QButtonGroup* RadioGroupPrzeplyw = nullptr;
    void setChoicesEnabled(bool on);
    // The unit, month and flow choices go to the module, then `after` (with whether the unit changed).
    void connectChoices(QWidget* window, std::function<void(bool unitChanged)> after);
    // "&Zamknij" at the bottom of `root`.
    QPushButton* addCloseButton(QDialog* window, QBoxLayout* root);

private:
    TdtmZapotrzPrzel& dm_;
};

class TfrmZapotrzebowania : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmZapotrzebowania(TdtmZapotrzPrzel& dm, TZapWindowContext ctx, QWidget* parent = nullptr);
    ~TfrmZapotrzebowania() override;

    TdtmZapotrzPrzel& Module() const { return dm_; }
    void EnterEditMode();
    void LeaveEditMode();
    void UpdateControls();
    void FillSenderMemo();
    void FillAddresseeMemo();
    void MarkDemandDays();

    TZapTopBar* TopBar = nullptr;
    QTabWidget* Pages = nullptr;
    ui::DataGrid* gridZapotrz = nullptr;
    ui::NavigatorBar* navMove = nullptr;
    QLabel *lblPlan = nullptr, *lblRealizacja = nullptr, *lblHarm = nullptr, *lblZatw = nullptr, *lblZrealizowano = nullptr;
    QLineEdit *edPrefix = nullptr, *edNumer = nullptr, *edPostfix = nullptr;
    QComboBox* cbOkres = nullptr;
    QPlainTextEdit* memoUwagi = nullptr;
    QPushButton *btnNew = nullptr, *btnChange = nullptr, *btnDelete = nullptr, *BtZatw = nullptr;
    ui::DataGrid* gridPoz = nullptr;
    ui::DataGrid* gridDays = nullptr;
    QDateEdit* edDzien = nullptr;
    QLineEdit* edKwota = nullptr;
    QPushButton* btnSetDay = nullptr;
    QLabel* lblLacznie = nullptr;
    QPushButton *BitBtnSave = nullptr, *BitBtnCancel = nullptr, *BitBtnEdit = nullptr, *BitBtnClose = nullptr;
    ui::MonthCalendar* Calendar = nullptr;
    QTableWidget *gridNaDzien = nullptr, *gridDoDnia = nullptr;
    QPlainTextEdit *memoNadawca = nullptr, *memoAdresat = nullptr;
    QComboBox* LookupDoJB = nullptr;
    QLabel *lblPrintMiesiac = nullptr, *lblPrintRok = nullptr;  // "NA MIESIĄC" <month> <year> "ROKU"
    QTableWidget* gridPrintDays = nullptr;                       // "Dzień", "Wydatki", "Dochody"
    QLabel* lblStopka = nullptr;  // "Stopka zapotrzebowania:": the sender's city and the demand's date
    QCheckBox *cbKsie = nullptr, *cbDyr = nullptr;
    QPushButton* BtPrint = nullptr;
    QToolButton* btnDesign = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool CanClose(int result) override;
    // Delete in the day grid takes the day off its line.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadDayEditors();
    void showPrintDays();
    void buildDemandsPage();
    void buildLinesPage();
    void buildDaysPage();
    void buildPrintPage();
    void reloadAll();
    void refreshDayViews(const QDate& day);
    void Print();

    TdtmZapotrzPrzel& dm_;
    TZapWindowContext ctx_;
    int designClicks_ = 0;
    bool editMode_ = false;
    TDemandNumberParts proposal_;  // the number the editors offer over an empty list
    bool monthChosen_ = false;  // "Okres zapotrzebowania:" chosen by the user since the editors were filled
};

class TfrmPrzelewy : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmPrzelewy(TdtmZapotrzPrzel& dm, QWidget* parent = nullptr);
    ~TfrmPrzelewy() override;

    TdtmZapotrzPrzel& Module() const { return dm_; }
    void EnterEditMode();
    void LeaveEditMode();
    void UpdateControls();

    TZapTopBar* TopBar = nullptr;
    QTabWidget* Pages = nullptr;
    ui::DataGrid* gridPrzelewy = nullptr;
    ui::NavigatorBar* navPrzelewy = nullptr;
    QComboBox *cbOd = nullptr, *cbDo = nullptr;
    QPushButton *BtNew = nullptr, *BtZatw = nullptr, *BtDelete = nullptr;
    QLabel *lblHarm = nullptr, *lblZrealizowane = nullptr, *lblPlan = nullptr, *lblLacznie = nullptr;
    QPlainTextEdit* memoUwagi = nullptr;  // "Uwagi do przelewu:"
    ui::DataGrid* gridPoz = nullptr;
    QLineEdit* edKwota = nullptr;
    QPushButton* btnSetKwota = nullptr;
    QPushButton *BitBtnSave = nullptr, *BitBtnCancel = nullptr, *BitBtnEdit = nullptr, *BitBtnClose = nullptr;
    ui::DataGrid* gridZapotrz = nullptr;
    QLabel *lblStHarm = nullptr, *lblStZatw = nullptr, *lblStPrzel = nullptr, *lblStBudzet = nullptr;
    ui::DataGrid* gridZapotrzPoz = nullptr;   // "Pozycje zapotrzebowania:"
    QPlainTextEdit* memoUwagiZap = nullptr;   // "Uwagi do zapotrzebowania:", read only
    ui::MonthCalendar* Calendar = nullptr;
    QTableWidget *gridNaDzien = nullptr, *gridDoDnia = nullptr;  // "Na dzień:", "Do dnia:"
    QCheckBox* CheckBoxAllJB = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool CanClose(int result) override;
    // The transfer's remarks are posted when the user leaves them; Escape forgets what was typed.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTransfersPage();
    void buildDemandsPage();
    void showDemand();
    void reloadAll();
    void refreshDayViews(const QDate& day);
    void fillUnitCombos();
    void fillSenderCombo(bool approved);
    // "Kwota przelewu" from the line under the cursor (0 for a line not in use).
    void showLineAmount();
    // Sets an amount typed and not yet used on its line; false when it is refused.
    bool useTypedAmountBeforeLeaving();

    TdtmZapotrzPrzel& dm_;
    std::unique_ptr<TEditActions> transferActions_;
    bool editMode_ = false;
    int senderListOf_ = -1;  // the "Od:" list holds: 1 every unit (an approved transfer), 0 the units written
};

// The openers: acquire the module, show the window modally, release everything (also on errors).
void ShowZapotrzebowania(const TZapWindowContext& ctx, QWidget* parent = nullptr);
void ShowPrzelewy(QWidget* parent = nullptr);
// Registers "ShowZapotrzebowania" and "ShowPrzelewy".
void RegisterZapotrzebowania(core::TCommandRegistry& registry, core::TMainForm& form);
// The same with the window's context asked each time the demands window opens.
void RegisterZapotrzebowania(core::TCommandRegistry& registry, std::function<TZapWindowContext()> context);

// Fills a day grid ("Dział", "Rozdział", "Zapotrzebowano", "Zrealizowano", with "Na dzień" first
// when `withDay`) from day-view rows.
void FillDayGrid(QTableWidget* grid, const std::vector<TDayViewRow>& rows, bool withDay);

}  // namespace tarvo::execution
