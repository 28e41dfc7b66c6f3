#pragma once
// "Import wniosków WPF": the wizard of the multi-year request import over TWPFWnImportController:
// an introduction (with transfer on: the unit whose files are fetched and "Sprawdź  nowe pliki na
// serwerze FTP"), the file, the file's request with "Pokaż formatkę mapowania" ("zadań",
// "źródeł finansowania "), the summary and the import page.
#include "exchange/ui/ReconcileDialogs.h"
#include "exchange/wpf_requests/WPFWnImport.h"
#include "exchange/plan/WizardWidgets.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace tarvo::exchange {

class TfrmWPFWnioskiImport : public TWizardDialog {
    Q_OBJECT
public:
    TfrmWPFWnioskiImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent = nullptr);
    TWPFWnImportController& Controller() { return ctrl_; }

    QGroupBox* pnlJednostka = nullptr;
    QComboBox* cbJednostka = nullptr;
    QPushButton* btnListaFTP = nullptr;
    QLineEdit* edtPlik = nullptr;
    QPushButton* btnPlik = nullptr;
    QTableWidget* grdWniosek = nullptr;
    QCheckBox* chkMapZad = nullptr;
    QCheckBox* chkShowMapZF = nullptr;
    QLabel* lblPodsumowanie = nullptr;
    QLabel* lblImport = nullptr;

private:
    void showPage();
    void next();
    void fillRequestPage();

    TReconcileDialogs dialogs_;
    TWPFWnImportController ctrl_;
};

void ShowWPFWnioskiImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent);

}  // namespace tarvo::exchange
