#pragma once
// "Import WPF": the four-page wizard over TWPFImportController (welcome, file, the file's
// forecasts, import).
#include "exchange/forecast/WPFImport.h"
#include "exchange/forecast/WPFWizard.h"
#include "exchange/wizard/WizardFrame.h"
#include "exchange/wizard/WizardPages.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tarvo::exchange {

class TfrmWPFImport : public TWizardDialog {
    Q_OBJECT
public:
    TfrmWPFImport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent = nullptr);
    TWPFImportController& Controller() { return ctrl_; }

    const TWizardFrame& wiz{frame_};
    QLineEdit* edtPlik = nullptr;
    QPushButton* btnPlik = nullptr;
    QTableWidget* grdWPF = nullptr;
    QLabel* lblImport = nullptr;

private:
    void showPage();
    void next();

    TWPFImportController ctrl_;
    std::optional<TWelcomePage> welcome_;
};

// `rights`: the signed-in operator's (none: nothing checked).
void ShowWPFImport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent, core::TRights* rights = nullptr);

}  // namespace tarvo::exchange
