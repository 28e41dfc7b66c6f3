#pragma once
// "Eksport Wykonania": the wizard of the expected-execution export over TPWykExportController, a
// welcome page, the document, the unit parts ("Wybrana jednostka" / "Wszystkie Zatwierdzone"),
// the summary and the export page; "< &Wstecz", "&Dalej >", "&Zakończ", "Anuluj".
#include "exchange/expected/PWykExport.h"
#include "exchange/plan/WizardWidgets.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;

namespace tarvo::exchange {

class TfrmPWykExport : public TWizardDialog {
    Q_OBJECT
public:
    TfrmPWykExport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent = nullptr);
    TPWykExportController& Controller() { return ctrl_; }

    QTableWidget* grdDokumenty = nullptr;
    QTabWidget* tabs = nullptr;
    QComboBox* cbJednostka = nullptr;
    QLineEdit *edStatus = nullptr, *edRozpoczecie = nullptr, *edZatwierdzenie = nullptr;
    QTableWidget* grdZatwierdzone = nullptr;
    QPlainTextEdit* mmUwagi = nullptr;
    QLabel* lblPodsumowanie = nullptr;
    QLabel* lblEksport = nullptr;

private:
    void showPage();
    void next();
    void fillUnits();
    void unitChosen();
    void runExport();
    QString chooseSaveFile(const TSaveRequest& r);

    TPWykExportController ctrl_;
};

// Opens the window when the expected-execution module can be prepared; frees it on close.
void ShowPWykExport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent);

}  // namespace tarvo::exchange
