#pragma once
// "Eksport Harmonogramu" of first-generation schedules: the export wizard over THrm0ExportController, a
// welcome page, the choice ("Wszystkie Uchwalone " / "Wybrana Jednostka", the unit and, outside a
// budget resolution, its versions), the summary and the export page; "< &Wstecz", "&Dalej >",
// "&Zakończ", "Anuluj".
#include "exchange/schedules1/Hrm0Export.h"
#include "exchange/wizard/ExportWizard.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QTableWidget;

namespace tarvo::exchange {

class TfrmHrm0Eksport : public TExportWizard {
    Q_OBJECT
public:
    TfrmHrm0Eksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent = nullptr);
    THrm0ExportController& Controller() { return ctrl_; }

    QRadioButton* rbWszystkie = nullptr;  // rgTypEksportu
    QRadioButton* rbWybrana = nullptr;
    QLabel* lblJednostka = nullptr;
    QComboBox* lcJednostka = nullptr;
    QLabel* lblHarmonogramy = nullptr;
    QTableWidget* GridHarm = nullptr;
    QPlainTextEdit* mPodsumowanie = nullptr;

private:
    TExportEnd RunExport() override;
    void fillVersions();
    void scopeChanged();

    THrm0ExportController ctrl_;
};

void ShowHrm0Eksport(core::TdtmMain& dm, core::TParamsPB& params, QWidget* parent);

}  // namespace tarvo::exchange
