#pragma once
// "Import Wykonania": the import wizard over TPWykImportController: the welcome page (with
// transfer on: fetching for a unit or for all), the file, the file's document with the status
// choice, the file's unit part with "Pokaż formatkę mapowanie zadań", the summary and the import
// page.
#include "exchange/expected/PWykImport.h"
#include "exchange/wizard/ImportWizard.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace tarvo::core {
class TRights;
}

namespace tarvo::exchange {

class TfrmPWykImport : public TImportWizard {
    Q_OBJECT
public:
    TfrmPWykImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent = nullptr);
    TPWykImportController& Controller() { return ctrl_; }

    QPushButton* btnSprawdzFTP = nullptr;
    QComboBox* cbJednostka = nullptr;
    QLineEdit* edPlik = nullptr;
    QTableWidget* grdNaglowek = nullptr;
    QRadioButton *rbRobocze = nullptr, *rbJakWPliku = nullptr;
    QTableWidget* grdJednostka = nullptr;
    QCheckBox* chkMapZad = nullptr;
    QLabel* lblPodsumowanie = nullptr;

private:
    void Entered(int from) override;

    TPWykImportController ctrl_;
};

// `rights`: the signed-in operator's (none: nothing checked).
void ShowPWykImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent, core::TRights* rights = nullptr);

}  // namespace tarvo::exchange
