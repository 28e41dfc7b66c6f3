#pragma once
// "Import Wniosku": the thin six-page wizard over TRequestImporter: an introduction, "Wybór
// pliku", "Wniosek" (the file's request and unit, the show boxes of the pairing dialogs; "Dalej"
// runs the reconciliation), "Opcje Importu" (a unit installation only: the decision's choice and
// the resolution), "Podsumowanie i Informacje" and "Import". No button is the dialog's default.
#include "exchange/requests/RequestImport.h"
#include "exchange/ui/ReconcileDialogs.h"
#include "exchange/wizard/WizardFrame.h"
#include "exchange/wizard/WizardPages.h"

#include <QProcess>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace tarvo::exchange {

class TfrmWnImport : public TWizardDialog {
    Q_OBJECT
public:
    TfrmWnImport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent = nullptr);
    ~TfrmWnImport() override;
    TRequestImporter& Importer() { return *importer_; }
    // The pairing dialogs (tests answer them through their own implementation).
    void SetReconcileUi(IReconcileUi* ui);
    // The signed-in operator's rights (none: nothing is checked).
    void SetRights(core::TRights* rights);

    // "Import Wniosku", with file transfer on: the unit whose file "Dalej" fetches, and the fetch
    // for every unit.
    QWidget* pnlFtp;
    QComboBox* lcJBList;
    QPushButton* btnSprawdz;
    // The transfer program's wait (tests replace the wait window).
    std::function<bool(QProcess&)> TransferWait;
    // "Wybór pliku"
    QLineEdit* edtPlik;
    QPushButton* btnPlik;
    // "Wniosek"
    QTableWidget* grdWniosek;
    QLabel* lblJednostka;
    QCheckBox *chkMapZad, *chkShowMapZF, *chkShowMapTZF;
    // "Opcje Importu"
    QTabWidget* tabsOpcje;
    QRadioButton *rbWlacz, *rbZatwNiewyslany, *rbOdNiewyslany, *rbOdrzucony;
    QWidget* pnlUchwaly;
    QTableWidget* grdUchwaly;
    // "Podsumowanie i Informacje"
    QPlainTextEdit* memPodsumowanie;
    // "Import"
    QLabel* lblImport;
    TRequestImportOutcome outcome;

private:
    void showPage(int page);
    void next();
    void back();
    void fillOptions();
    void takeOptions();
    QString fetchUnitFile(const QString& unit);
    void fetchAll();

    core::TdtmMain& dm_;
    std::unique_ptr<TReconcileDialogs> dialogs_;
    IReconcileUi* ui_ = nullptr;
    std::unique_ptr<TRequestImporter> importer_;
    core::TParamsPB& params_;
    core::TRights* rights_ = nullptr;
    int page_ = 0;
    std::vector<TImportResolution> resolutions_;
    std::optional<TWelcomePage> welcome_;
};

// Opens the window modally; without a resolution of the year says so and opens nothing. `rights`
// the signed-in operator's (none: nothing checked).
void ShowWnImport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent = nullptr, core::TRights* rights = nullptr);

}  // namespace tarvo::exchange
