#pragma once
// "Import WPF": the four-page wizard over TWPFImportController (welcome, file, the file's
// forecasts, import).
#include "exchange/forecast/WPFImport.h"
#include "exchange/forecast/WPFWizard.h"
#include "platform/ui/GuardedDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tarvo::exchange {

class TfrmWPFImport : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmWPFImport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent = nullptr);
    TWPFImportController& Controller() { return ctrl_; }

    TWPFWizardFrame wiz;
    QLineEdit* edtPlik = nullptr;
    QPushButton* btnPlik = nullptr;
    QTableWidget* grdWPF = nullptr;
    QLabel* lblImport = nullptr;

private:
    void showPage();
    void next();

    TWPFImportController ctrl_;
};

void ShowWPFImport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent);

}  // namespace tarvo::exchange
