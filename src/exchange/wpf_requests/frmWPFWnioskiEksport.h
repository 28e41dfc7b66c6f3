#pragma once
// "Eksport wniosków WPF": the wizard of the multi-year request export over TWPFWnExportController:
// an introduction, the unit and its request, the summary and the export page; "< &Wstecz",
// "&Dalej >", "&Zakończ", "Anuluj".
#include "exchange/wpf_requests/WPFWnExport.h"
#include "exchange/wizard/ExportWizard.h"

class QComboBox;
class QLabel;
class QTableWidget;

namespace tarvo::exchange {

class TfrmWPFWnioskiEksport : public TExportWizard {
    Q_OBJECT
public:
    TfrmWPFWnioskiEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent = nullptr);
    TWPFWnExportController& Controller() { return ctrl_; }

    QComboBox* cbJednostka = nullptr;
    QTableWidget* grdWnioski = nullptr;
    QLabel* lblPodsumowanie = nullptr;

private:
    TExportEnd RunExport() override;
    void fillRequests();

    TWPFWnExportController ctrl_;
};

void ShowWPFWnioskiEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent);

}  // namespace tarvo::exchange
