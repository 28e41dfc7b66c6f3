#pragma once
// "Eksport Harmonogramu": the wizard of the schedule export over THrmExportController: a welcome
// page, the unit with its schedules and versions, the summary and the export page; "< &Wstecz",
// "&Dalej >", "&Zakończ", "Anuluj".
#include "exchange/schedules2/HrmExport.h"
#include "exchange/wizard/ExportWizard.h"

class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QTableWidget;

namespace tarvo::exchange {

class TfrmHrmEksport : public TExportWizard {
    Q_OBJECT
public:
    TfrmHrmEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent = nullptr);
    THrmExportController& Controller() { return ctrl_; }

    QComboBox* lcJednostka = nullptr;
    QTableWidget* GridHarm = nullptr;
    QTableWidget* GridWersje = nullptr;
    QGroupBox* rgZakres = nullptr;  // hidden, fixed on "Wybrana Jednostka"
    QPlainTextEdit* mPodsumowanie = nullptr;

private:
    TExportEnd RunExport() override;
    void fillSchedules();
    void fillVersions();

    THrmExportController ctrl_;
};

// `rights`: the signed-in operator's (none: nothing checked).
void ShowHrmEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent, core::TRights* rights = nullptr);

}  // namespace tarvo::exchange
