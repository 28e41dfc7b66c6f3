#pragma once
// "Import planu": the thin window over TPlanImporter. Five pages without tabs shown, the page's
// caption and the current resolution's number and date above, "< &Wstecz", "&Dalej >" (reading
// "&Importuj" on the last page) and "&Anuluj". The importer reads, checks, reconciles and stores;
// the window shows what it says and asks what it asks through the dialog service and the
// reconciliation dialogs.

#include "exchange/plan/PlanImporter.h"
#include "exchange/wizard/WizardPages.h"
#include "platform/ui/GuardedDialog.h"

#include <QString>
#include <QProcess>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QWidget;

namespace tarvo::core {
class TdtmMain;
class TParamsPB;
class TRights;
}  // namespace tarvo::core

namespace tarvo::exchange {

class TfrmImport : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent = nullptr);
    ~TfrmImport() override;

    TPlanImporter& Importer() { return *importer_; }
    int Page() const;

    QLabel *lblOpis, *lblNrU, *lblDataU;
    QStackedWidget* pages;
    QPushButton *btnWstecz, *btnDalej, *btnAnuluj;
    // Page 0
    QWidget* pnlFtp;
    QComboBox* lcJBList;
    QPushButton* btnSprawdz;
    // Page 1
    QLineEdit* edtPlik;
    QPushButton* btnPrzegladaj;
    QCheckBox *chkZadan, *chkZrodel, *chkTypow;
    QProgressBar* pbSprawdzanie;
    // Page 2
    QPlainTextEdit* memOstrz;
    // Page 3
    QTableWidget *grdNaglowek, *grdPozycje;
    // Page 4
    QLabel* lblPodsumowanie;  // what the import will do beyond storing the file's versions
    QLabel* lblImport;
    QProgressBar* pbImport;
    // The transfer program's wait (tests replace the wait window).
    std::function<bool(QProcess&)> TransferWait;

private:
    class Ui;
    void next();
    void back();
    // Whether the file's checks still stand (a failed import may have taken them back; then the
    // file is checked again and false).
    bool checksStand();
    void showPage(int page);
    QString fetchUnitFile(const QString& unit);
    void fetchAll();
    void fillContents();
    void fillPositions();
    TPlanImportOptions options() const;

    core::TdtmMain& dm_;
    core::TParamsPB& params_;
    QString login_;
    std::unique_ptr<Ui> ui_;
    std::unique_ptr<TPlanImporter> importer_;
    std::optional<TWelcomePage> welcome_;
};

// Opens the window modally; `rights` the signed-in operator's (none: nothing checked).
void ShowImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent = nullptr, core::TRights* rights = nullptr);

}  // namespace tarvo::exchange
