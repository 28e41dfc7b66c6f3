#pragma once
// The investment plan window: "WPI" up to budget year 2010, "WPF" from 2011. It lists the tasks of
// the mode with their totals, filters them, and for the current task keeps the costs incurred
// ("Nakłady"), the yearly limits by financing source ("Plan limitów") and, from 2011, their split
// over paragraph groups ("Grupy paragrafów"), and shows the unit budgets of the year ("Budżet
// jednostki"). Editing needs the right P_WPI at level 5 and an open current resolution; a line
// of a grid is edited in the grid's own cells (a new line of limits, costs or groups in the
// editors under its grid), and saved, refused or forgotten as a whole.

#include "multiyear/investments/InpGrid.h"
#include "multiyear/investments/WpiEdits.h"
#include "multiyear/investments/WpiPrint.h"
#include "multiyear/investments/WpiRules.h"
#include "platform/data/TableModel.h"
#include "platform/ui/GuardedDialog.h"

#include <QPointer>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace tarvo::core {
class TCommandRegistry;
class TRights;
}  // namespace tarvo::core

namespace tarvo::ui {
class DataGrid;
class DateEdit;
class DBRichEdit;
}  // namespace tarvo::ui

namespace tarvo::multiyear {

// The buttons of a grid's line editing: add, delete, edit, save, cancel.
struct TLineButtons {
    QToolButton *insert = nullptr, *remove = nullptr, *edit = nullptr, *post = nullptr, *cancel = nullptr;
};

class TfrmWPI : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmWPI(TdtmWPI& dm, core::TRights* rights, QWidget* parent = nullptr);
    ~TfrmWPI() override;

    void ApplyYearLayout();
    // Forgets the unsaved line of every grid.
    void CancelWPIEdits();
    bool WPIEditable() const { return editable_; }
    // Whether a grid's line is being edited.
    bool LimitsEditing() const { return limits_.active; }
    bool CostsEditing() const { return costs_.active; }
    bool GroupsEditing() const { return groups_.active; }
    // Runs the list filter again and goes to the first row.
    void ApplyFilter();
    // The inner page of the list changed: the task view or, on "Umowy", the read-only contracts view.
    void pcWPFChange();

    // Top and the current task.
    QLineEdit *edRokB = nullptr, *edKodZ = nullptr, *edNazwaZ = nullptr, *edKodJB = nullptr;
    QLineEdit *edOD = nullptr, *edDO = nullptr, *edWarK = nullptr, *edNakSum = nullptr, *edPlanSum = nullptr, *edBJSum = nullptr,
              *edLKoszt = nullptr, *edRoznica = nullptr, *edLimit = nullptr;
    QLabel* lblLimit = nullptr;
    QTabWidget* pgWPI = nullptr;
    QWidget *tabLista = nullptr, *tabListaWPF = nullptr, *tabPlan = nullptr, *tabNaklady = nullptr, *tabGrPar = nullptr, *tabInfo = nullptr;
    // "Lista" up to 2010.
    QCheckBox* cbRokB = nullptr;
    QRadioButton *rbtnZadWszystkie = nullptr, *rbtnZadZProg = nullptr, *rbtnZadBProg = nullptr;
    QComboBox* lcJB = nullptr;
    ui::DataGrid* gridProg = nullptr;
    QWidget* pnlProgram = nullptr;  // the current task's programme, while the programme grid is hidden
    QLineEdit *edKodProg = nullptr, *edNazwaProg = nullptr;
    TInpGrid* gridLista = nullptr;
    ui::DBRichEdit* edOpisWPI = nullptr;  // the current task's description
    // "Lista" from 2011.
    QTabWidget* pcWPF = nullptr;
    QWidget *tabG1 = nullptr, *tabG3 = nullptr;
    TInpGrid* gridListaWPF = nullptr;
    TInpGrid* gridUmowy = nullptr;  // the accounting module's contracts ("Umowy")
    QGroupBox* grpZadanie = nullptr;
    QCheckBox *cbWRoku = nullptr, *cbZakonczone = nullptr, *cbNierozpoczete = nullptr;
    QComboBox *lcTypWPF = nullptr, *lcJBF = nullptr;
    QRadioButton *rbtnFWszystkie = nullptr, *rbtnFZProg = nullptr, *rbtnFBProg = nullptr;
    QPushButton *btnCzysc = nullptr, *btnFiltruj = nullptr;
    ui::DBRichEdit* edOpis = nullptr;
    // "Plan limitów".
    QLabel* lblPlan = nullptr;
    TInpGrid* grdLimity = nullptr;
    TLineButtons navLimity;
    QWidget* pnlLimity = nullptr;
    QComboBox *cbLimRok = nullptr, *cbLimKod = nullptr, *cbLimSkrot = nullptr;
    QLineEdit *edLimPlan = nullptr, *edLimZW = nullptr, *edLimZM = nullptr, *edLimPO = nullptr;
    ui::DataGrid* grdPlanyLata = nullptr;
    ui::DataGrid* grdNakLata1 = nullptr;
    QLabel *lblPrzedS = nullptr, *lblZWS = nullptr, *lblZMS = nullptr, *lblPOS = nullptr, *lblNakSum1 = nullptr;
    // "Nakłady".
    QLabel* lblNaklady = nullptr;
    TInpGrid* grdNaklady = nullptr;
    TLineButtons navNaklady;
    QWidget* pnlNaklady = nullptr;
    QComboBox *cbNakRok = nullptr, *cbNakKod = nullptr, *cbNakSkrot = nullptr;
    ui::DateEdit* edNakData = nullptr;
    QLineEdit* edNakKwota = nullptr;
    QLabel* lblNakSum = nullptr;
    ui::DataGrid* grdNakLata = nullptr;
    // "Grupy paragrafów".
    QPushButton* btnSprawdzLimity = nullptr;
    ui::DataGrid* grdGrParLata = nullptr;
    QLabel *lblParPrzedS = nullptr, *lblParZWS = nullptr, *lblParZMS = nullptr, *lblParPOS = nullptr;
    TInpGrid* grdGrPar = nullptr;
    TLineButtons navGrPar;
    QWidget* pnlGrPar = nullptr;
    QComboBox *cbGrRok = nullptr, *cbGrKod = nullptr, *cbGrNazwa = nullptr;
    QLineEdit *edGrPlan = nullptr, *edGrZW = nullptr, *edGrZM = nullptr, *edGrPO = nullptr;
    // "Budżet jednostki".
    QLabel *lblBudzet = nullptr, *lblBudzetSum = nullptr;
    ui::DataGrid* grdBudzet = nullptr;
    QPushButton* btnZamknij = nullptr;
    // The print: "Drukuj", the button that shows the options panel, the panel.
    QPushButton *sbtnDrukuj = nullptr, *sbtnUstawWydruk = nullptr;
    QGroupBox* pnlOpcje = nullptr;
    QCheckBox *cbxK = nullptr, *cbxDataW = nullptr, *cbxNrS = nullptr, *cbxGrosze = nullptr, *cbxLim = nullptr, *cbxCel = nullptr,
              *cbxNadrzednaJ = nullptr;
    QComboBox* cmbFSize = nullptr;
    QRadioButton *rbtnP = nullptr, *rbtnZ = nullptr;

    // The options panel's settings.
    TWpiPrintOptions PrintOptions() const;
    // "Drukuj": after the editing questions, the list of undertakings (from 2011) or the task or
    // programme report, in the preview.
    void sbtnDrukujClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool CanClose(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A line of the limits or group grid while it is edited.
    struct TChangeLine {
        bool active = false, inserting = false;
        QString oldRok;
        int oldId = 0;
        // An existing line edited in its grid's cells: its row, and the year and source (or group)
        // chosen there.
        int row = -1;
        QString rok;
        int id = 0;
        Decimal plan = Decimal(0, 2), zw = Decimal(0, 2), zm = Decimal(0, 2);
        TChangeEditor editor;
    };
    struct TCostLine {
        bool active = false, inserting = false;
        TCostRow old;
        std::optional<Decimal> remembered;
        // An existing row edited in the grid's cells: its row and what its cells now hold.
        int row = -1;
        TCostRow now;
    };

    void build();
    QWidget* buildListWpi();
    QWidget* buildListWpf();
    QWidget* buildPlan();
    QWidget* buildNaklady();
    QWidget* buildGrPar();
    QWidget* buildInfo();
    QGroupBox* buildPrintOptions();
    // The question of a grid being edited before a print: false when the user keeps the edits.
    bool AskBeforePrint();
    void FormShow();
    void CurrentTaskChanged();
    void FillTotals();
    bool LeavePage(int from);
    int currentTask() const;
    bool contractsView() const;
    // The read-only grid of the contracts view that stands in for `grid` (same place, the
    // contract query, `columns`).
    ui::DataGrid* contractTwin(ui::DataGrid* grid, data::DataSet* ds, const QList<data::TableModel::Column>& columns);

    // The change editors of a line (limits or groups).
    void beginChange(TChangeLine& line, data::DataSet* ds, const char* idField, bool inserting);
    // The cells of a limits or groups line: which open an editor, what they show while the line is
    // edited, and what a typed value does to the line.
    void makeCellEditing(TInpGrid* grid, TChangeLine& line, const char* idField);
    bool cellEditable(const TInpGrid* grid, const TChangeLine& line, int row, int column) const;
    QVariant cellShown(const TInpGrid* grid, const TChangeLine& line, int row, int column, int role) const;
    bool writeCell(const TInpGrid* grid, TChangeLine& line, int column, const QVariant& value);
    // Starts the edit of the grid's line at `row` unless it is edited; false when the line cannot
    // be edited there.
    bool beginCellEdit(TInpGrid* grid, TChangeLine& line, const char* idField, int row);
    // The navigator's edit button: the line's edit, with the editor open on the current cell (the
    // increase when the current cell takes no typing).
    void editInGrid(TInpGrid* grid, TChangeLine& line, const char* idField);
    void endLine(TChangeLine& line);
    void showChange(TChangeLine& line, QLineEdit* plan, QLineEdit* zw, QLineEdit* zm, QLineEdit* po);
    void acceptChange(TChangeLine& line, TChangeColumn column, QLineEdit* editor);
    void escapeChange(TChangeLine& line);
    void saveLimits();
    void saveGroups();
    void beginCost(bool inserting);
    // The cells of a costs row, as those of a limits line: which open an editor, what they show
    // while the row is edited, what a typed value does to it.
    void makeCostCellEditing();
    bool costCellEditable(int row, int column) const;
    QVariant costCellShown(int row, int column, int role) const;
    bool writeCostCell(int column, const QVariant& value);
    bool beginCostCellEdit(int row);
    // The navigator's edit button on "Nakłady": the row's edit with the editor on the current cell
    // (the amount when the current cell takes no typing).
    void editCostInGrid();
    void endCostLine();
    void saveCosts();
    void endEdit(QWidget* panel);
    // Escape in a chooser of an edited line: the line is forgotten and the grid takes the focus.
    bool escapeLine(QObject* chooser);
    void updateButtons();

    TdtmWPI& dm_;
    core::TRights* rights_;
    bool editable_ = false;
    bool shown_ = false;
    int lastPage_ = -1;
    std::vector<std::pair<ui::DataGrid*, ui::DataGrid*>> twins_;  // task grid, contract grid
    TChangeLine limits_, groups_;
    TCostLine costs_;
    TWpiFilter filter_;
};

// The opener of MMb_WPI: holds the investment plan module (a failed acquisition shows its message
// and opens nothing) and shows the window modally.
void ShowWPI(QWidget* parent = nullptr);
void RegisterWPI(core::TCommandRegistry& registry, QWidget* parent = nullptr);

}  // namespace tarvo::multiyear
