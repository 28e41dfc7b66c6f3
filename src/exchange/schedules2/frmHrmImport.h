#pragma once
// "Import Harmonogramu": the wizard of the schedule import over THrmImportController: a welcome
// page (with transfer on: fetching for a unit or for all), the file, the file's schedule with
// "Pokaż formatkę mapowania zdań" and "Pokaż formatkę map.  źródeł", the resolution choice (passed
// over when the file's resolution was recognised or the schedule has none), the summary and the
// import page.
#include "exchange/schedules2/HrmImport.h"
#include "exchange/ui/ReconcileDialogs.h"
#include "exchange/plan/WizardWidgets.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace tarvo::exchange {

class TfrmHrmImport : public TWizardDialog {
    Q_OBJECT
public:
    TfrmHrmImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent = nullptr);
    THrmImportController& Controller() { return ctrl_; }

    QPushButton* btnListaFTP = nullptr;
    QComboBox* lcJBList = nullptr;
    QLineEdit* edtPlik = nullptr;
    QPushButton* btnPlik = nullptr;
    QTableWidget* grdHarmonogram = nullptr;
    QCheckBox* chkMapZad = nullptr;
    QCheckBox* chkMapZF = nullptr;
    QTableWidget* DBGrid_UchwalaImp = nullptr;
    QTableWidget* DBGrid_Uchwala = nullptr;
    QPushButton* btnPrzypisz = nullptr;
    QPushButton* btnCofnij = nullptr;
    QPlainTextEdit* mPodsuowanie = nullptr;
    QLabel* lblImport = nullptr;

private:
    void showPage();
    void next();
    void fillSchedule();
    void fillResolutions();

    TReconcileDialogs dialogs_;
    THrmImportController ctrl_;
};

// Opens the window when the current year has resolutions, else says so and opens nothing.
void ShowHrmImport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent);

}  // namespace tarvo::exchange
