#pragma once
// "Import wniosków WPF": the import wizard over TWPFWnImportController: an introduction (with transfer on: the unit whose files are fetched and "Sprawdź  nowe pliki na
// serwerze FTP"), the file, the file's request with "Pokaż formatkę mapowania" ("zadań",
// "źródeł finansowania "), the summary and the import page.
#include "exchange/wpf_requests/WPFWnImport.h"
#include "exchange/wizard/ImportWizard.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QTableWidget;

namespace tarvo::core {
class TRights;
}

namespace tarvo::exchange {

class TfrmWPFWnioskiImport : public TImportWizard {
    Q_OBJECT
public:
    TfrmWPFWnioskiImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent = nullptr);
    TWPFWnImportController& Controller() { return ctrl_; }

    QGroupBox* pnlJednostka = nullptr;
    QComboBox* cbJednostka = nullptr;
    QTableWidget* grdWniosek = nullptr;
    QCheckBox* chkMapZad = nullptr;
    QCheckBox* chkShowMapZF = nullptr;
    QLabel* lblPodsumowanie = nullptr;

private:
    void Entered(int from) override;

    TWPFWnImportController ctrl_;
};

// `rights`: the signed-in operator's (none: nothing checked).
void ShowWPFWnioskiImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent, core::TRights* rights = nullptr);

}  // namespace tarvo::exchange
