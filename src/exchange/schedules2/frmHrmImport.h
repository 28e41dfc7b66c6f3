#pragma once
// "Import Harmonogramu": the import wizard over THrmImportController: the welcome page (with
// transfer on: fetching for a unit or for all), the file, the file's schedule with "Pokaż formatkę
// mapowania zdań" and "Pokaż formatkę map.  źródeł", the resolution choice (passed over when the
// file's resolution was recognised or the schedule has none), the summary and the import page.
#include "exchange/schedules2/HrmImport.h"
#include "exchange/wizard/ImportWizard.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QTableWidget;

namespace tarvo::core {
class TRights;
}

namespace tarvo::exchange {

class TfrmHrmImport : public TImportWizard {
    Q_OBJECT
public:
    TfrmHrmImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent = nullptr);
    THrmImportController& Controller() { return ctrl_; }

    QComboBox* lcJBList = nullptr;
    QTableWidget* grdHarmonogram = nullptr;
    QCheckBox* chkMapZad = nullptr;
    QCheckBox* chkMapZF = nullptr;
    QPlainTextEdit* mPodsuowanie = nullptr;

private:
    void Entered(int from) override;
    void fillResolutions();

    THrmImportController ctrl_;
};

// Opens the window when the current year has resolutions, else says so and opens nothing.
// `rights`: the signed-in operator's (none: nothing checked).
void ShowHrmImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent, core::TRights* rights = nullptr);

}  // namespace tarvo::exchange
