#pragma once
// The print window of the first-generation schedules ("Drukuj harmonogram"): options on the left,
// the selection lists and the template list ("Formatka") on the right. TdtmHarmDruk builds the
// print table; the window copies its controls into the options and hands the table to the report.

#include "execution/schedules1/dtmHarmDruk.h"
#include "platform/data/MemTable.h"

#include "platform/ui/GuardedDialog.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace tarvo::report {
class Report;
}

namespace tarvo::ui {
class DataGrid;
}

namespace tarvo::execution {

// The template `file` (without ".fr3") of the report folder loaded into `report` over memPrint,
// with the page-number variables. False with the engine's message naming the file when it is
// missing.
bool LoadHarmReport(report::Report& report, const QString& frmPath, const QString& file, TdtmHarmDruk& dm);

class TfrmHarmDruk : public ui::GuardedDialog {
    Q_OBJECT
public:
    enum Page { pgParGrp = 0, pgZad = 1, pgZadGrp = 2, pgJedn = 3, pgFormatka = 4 };

    TfrmHarmDruk(TdtmHarmDruk& dm, QString frmPath, QWidget* parent = nullptr);
    ~TfrmHarmDruk() override;

    TdtmHarmDruk& Module() const { return dm_; }

    QButtonGroup* rgFlow = nullptr;
    QCheckBox* cbZadania = nullptr;  // "Drukuj zadania"
    QGroupBox* gbPokaz = nullptr;
    QButtonGroup* rgPokaz = nullptr;
    QGroupBox* gbOrgan = nullptr;
    QButtonGroup* rgOrgan = nullptr;
    QGroupBox* gbGrupyPar = nullptr;
    QButtonGroup* rgGrupyPar = nullptr;
    QGroupBox* gbZadania = nullptr;
    QButtonGroup* rgZadania = nullptr;
    QGroupBox* gbJednostki = nullptr;
    QButtonGroup* rgJednostki = nullptr;
    QGroupBox* gbGrupyZad = nullptr;
    QButtonGroup* rgGrupyZad = nullptr;
    QTabWidget* Pages = nullptr;
    ui::DataGrid* gridParGrp = nullptr;
    ui::DataGrid* gridZad = nullptr;
    ui::DataGrid* gridZadGrp = nullptr;
    ui::DataGrid* gridJedn = nullptr;
    ui::DataGrid* gridFrm = nullptr;
    QCheckBox* cbSeparator = nullptr;
    QButtonGroup* rgFormat = nullptr;
    QButtonGroup* rgText = nullptr;
    QButtonGroup* rgAlign = nullptr;
    QToolButton* BtDesign = nullptr;
    QPushButton* BtPrint = nullptr;
    QPushButton* BtClose = nullptr;

    // The template list of the current section (Lp., Plik, Opis).
    data::MemTable memFrm;

    void LoadTemplateList();
    // Copies the controls into the module's options and shows or hides what they rule.
    void OptionsChanged();
    void BtDesignClick();
    bool DesignArmed() const { return clicks_ > 6; }
    void BtPrintClick();

private:
    QGroupBox* choice(const QString& title, const QStringList& items, QButtonGroup*& group, int checked);
    QWidget* buildFormatka();

    TdtmHarmDruk& dm_;
    QString frmPath_;
    int clicks_ = 0;
    bool applying_ = false;
};

// Prints from the open organ schedule window, else from the open unit schedule window; with
// neither the module still reports what is missing.
void ShowHarmDruk(QWidget* parent = nullptr);
// The print source of the open schedule window (kind None when none is open).
THarmPrintSource CurrentHarmPrintSource();

}  // namespace tarvo::execution
