#pragma once
// "Eksport wniosków WPF": the wizard of the multi-year request export over TWPFWnExportController:
// an introduction, the unit and its request, the summary and the export page; "< &Wstecz",
// "&Dalej >", "&Zakończ", "Anuluj".
#include "exchange/wpf_requests/WPFWnExport.h"
#include "platform/ui/GuardedDialog.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace tarvo::exchange {

class TfrmWPFWnioskiEksport : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmWPFWnioskiEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent = nullptr);
    TWPFWnExportController& Controller() { return ctrl_; }

    QLabel* lblCaption = nullptr;
    QLabel* lblSubtitle = nullptr;
    QStackedWidget* pages = nullptr;
    QComboBox* cbJednostka = nullptr;
    QTableWidget* grdWnioski = nullptr;
    QLabel* lblPodsumowanie = nullptr;
    QLabel* lblEksport = nullptr;
    QPushButton *btnWstecz = nullptr, *btnDalej = nullptr, *btnZakoncz = nullptr, *btnAnuluj = nullptr;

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
