#pragma once
// "Eksport wniosków WPF": the wizard of the multi-year request export over TWPFWnExportController:
// an introduction, the unit and its request, the summary and the export page; "< &Wstecz",
// "&Dalej >", "&Zakończ", "Anuluj".
#include "exchange/wpf_requests/WPFWnExport.h"
#include "exchange/plan/WizardWidgets.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace tarvo::exchange {

class TfrmWPFWnioskiEksport : public TWizardDialog {
    Q_OBJECT
public:
    TfrmWPFWnioskiEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent = nullptr);
    TWPFWnExportController& Controller() { return ctrl_; }

    QComboBox* cbJednostka = nullptr;
    QTableWidget* grdWnioski = nullptr;
    QLabel* lblPodsumowanie = nullptr;
    QLabel* lblEksport = nullptr;

private:
    void showPage();
    void next();
    void fillRequests();
    void runExport();
    QString chooseSaveFile(const TSaveRequest& r);

    TWPFWnExportController ctrl_;
};

void ShowWPFWnioskiEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent);

}  // namespace tarvo::exchange
