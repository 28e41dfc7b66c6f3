#pragma once
// "Import Harmonogramu" of first-generation schedules: the wizard over THrm0ImportController, a
// welcome page (with the transfer's fetch), the file, the file's versions with "Pokaż formatkę
// mapowania zdań", the resolutions paired by hand ("Przypisz Uchwałę -->" and "Cofnij " for a
// file of several versions), the summary and the import page.
#include "exchange/schedules1/Hrm0Import.h"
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

class TfrmHrm0Import : public TWizardDialog {
    Q_OBJECT
public:
    TfrmHrm0Import(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent = nullptr);
    THrm0ImportController& Controller() { return ctrl_; }

    QPushButton* btnListaFTP = nullptr;
    QComboBox* lcJBList = nullptr;
    QLineEdit* edtPlik = nullptr;
    QPushButton* btnPlik = nullptr;
    QTableWidget* grdHarm = nullptr;
    QCheckBox* chkMapZad = nullptr;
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
    THrm0ImportController ctrl_;
};

// Refuses a year without resolutions; else opens the window.
void ShowHrm0Import(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent);

}  // namespace tarvo::exchange
