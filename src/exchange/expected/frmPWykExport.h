#pragma once
// "Eksport Wykonania": the export wizard over TPWykExportController: a welcome page, the document,
// the unit parts ("Wybrana jednostka" / "Wszystkie Zatwierdzone"), the summary and the export page.
#include "exchange/expected/PWykExport.h"
#include "exchange/wizard/ExportWizard.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;

namespace tarvo::exchange {

class TfrmPWykExport : public TExportWizard {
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

private:
    TExportEnd RunExport() override;
    void Entered(int from) override;
    void Shown(int page) override;
    void unitChosen();

    TPWykExportController ctrl_;
};

// Opens the window when the expected-execution module can be prepared; frees it on close.
void ShowPWykExport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent);

}  // namespace tarvo::exchange
