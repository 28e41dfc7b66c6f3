#pragma once
// "Eksport Harmonogramu": the wizard of the schedule export over THrmExportController: a welcome
// page, the unit with its schedules and versions, the summary and the export page; "< &Wstecz",
// "&Dalej >", "&Zakończ", "Anuluj".
#include "exchange/schedules2/HrmExport.h"
#include "exchange/plan/WizardWidgets.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace tarvo::exchange {

class TfrmHrmEksport : public TWizardDialog {
    Q_OBJECT
public:
    TfrmHrmEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent = nullptr);
    THrmExportController& Controller() { return ctrl_; }

    QComboBox* lcJednostka = nullptr;
    QTableWidget* GridHarm = nullptr;
    QTableWidget* GridWersje = nullptr;
    QGroupBox* rgZakres = nullptr;  // hidden, fixed on "Wybrana Jednostka"
    QPlainTextEdit* mPodsumowanie = nullptr;
    QLabel* lblEksport = nullptr;

private:
    void showPage();
    void next();
    void fillSchedules();
    void fillVersions();
    void runExport();
    QString chooseSaveFile(const TSaveRequest& r);

    THrmExportController ctrl_;
};

void ShowHrmEksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent);

}  // namespace tarvo::exchange
