#pragma once
// "Import Harmonogramu" of first-generation schedules: the import wizard over
// THrm0ImportController: the welcome page (with the transfer's fetch), the file, the file's
// versions with "Pokaż formatkę mapowania zdań", the resolutions paired by hand ("Przypisz Uchwałę
// -->" and "Cofnij " for a file of several versions), the summary and the import page.
#include "exchange/schedules1/Hrm0Import.h"
#include "exchange/wizard/ImportWizard.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QTableWidget;

namespace tarvo::core {
class TRights;
}

namespace tarvo::exchange {

class TfrmHrm0Import : public TImportWizard {
    Q_OBJECT
public:
    TfrmHrm0Import(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent = nullptr);
    THrm0ImportController& Controller() { return ctrl_; }

    QComboBox* lcJBList = nullptr;
    QTableWidget* grdHarm = nullptr;
    QCheckBox* chkMapZad = nullptr;
    QPlainTextEdit* mPodsuowanie = nullptr;

private:
    void TakeChoices() override;
    void Entered(int from) override;

    THrm0ImportController ctrl_;
};

// Refuses a year without resolutions; else opens the window.
// `rights`: the signed-in operator's (none: nothing checked).
void ShowHrm0Import(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent, core::TRights* rights = nullptr);

}  // namespace tarvo::exchange
