#pragma once
// "Eksport planu": the thin window over TPlanExportController. Six pages without tabs shown, the
// page's caption above, "< &Wstecz", "&Dalej >" (reading "&Eksportuj" on the summary) and
// "&Anuluj". Every choice goes to the controller before it moves; the window shows what it says.

#include "exchange/plan/PlanExportController.h"
#include "exchange/wizard/WizardPages.h"
#include "platform/ui/GuardedDialog.h"

#include <QString>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace tarvo::ui {
class DateEdit;
}
namespace tarvo::core {
class TdtmMain;
class TParamsPB;
}  // namespace tarvo::core

namespace tarvo::exchange {

class TfrmEksport : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmEksport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent = nullptr);

    TPlanExportController& Controller() { return ctrl_; }

    QLabel* lblCaption;
    QStackedWidget* pages;
    QPushButton *btnWstecz, *btnDalej, *btnAnuluj;
    // Page 1
    QLineEdit *edtNrU, *edtDataU;
    QRadioButton *rbBestia, *rbWewn;
    QTabWidget* tabs;
    QRadioButton *rbWszystkiePlany, *rbWybranyPlan;
    QWidget* pnlJednostka;
    QComboBox* cbJednostka;
    QLabel* lblJednostka;
    QLabel* lblJst;
    QRadioButton *rbWszystkieJ, *rbWybraneTypy, *rbWybraneJ;
    QTableWidget* grdJednostki;
    // Page 2
    QTableWidget* grdPlany;
    QWidget* pnlZaznacz;
    QPushButton *btnZaznacz, *btnOdznacz;
    QRadioButton *rbTypyWszystkie, *rbTypyWybrane;
    QTableWidget* grdTypy;
    // Page 3
    QTableWidget* grdBudzetO;
    // Page 4
    QLineEdit *edNazwa, *edWK, *edPK, *edGK, *edGT, *edPT, *edRegon, *edSymbol, *edRok, *edNumer;
    QComboBox *cbKategoria, *cbTyp, *cbOrgan;
    ui::DateEdit *deDataWejscia, *deDataPodjecia;
    // Page 5
    QPlainTextEdit* memPodsumowanie;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void next();
    void back();
    void showPage();
    void tabChanged(int index);
    void unitChanged();
    void organUnitsChanged();
    void fillPlanGrid();
    void takePlanTicks();
    void fillChoiceGrid(QTableWidget* grid, const QStringList& codes, const QStringList& names);
    void toggleChoice(QTableWidget* grid, int row);
    void takeBestiaPage();
    void showBestiaPage();
    void write();
    QString chooseSaveFile(const TSaveRequest& r);

    TPlanExportController ctrl_;
    std::optional<TWelcomePage> welcome_;
};

// Opens the window modally (no checks before).
void ShowEksport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent = nullptr);

}  // namespace tarvo::exchange
