#pragma once
// "Wskaźniki grupowe WPF": the sets of group indicators with their indicators (first tab) and the
// cells of the open forecast's manual items per year (second tab), assigned to the chosen group
// indicator or set back to the global default by the block selected. "Zapisz zmiany do bazy"
// stores the set's assignments; "Aktualizuj wskaźniki i zamknij" stores them, writes the cells
// with a group into the forecast's indicators and closes. The data work is the module's
// (TdtmWskGrupowe) and the cell table's (TWskGrupoweGrid).

#include "multiyear/groupindicators/WskGrupoweGrid.h"
#include "multiyear/groupindicators/dtmWskGrupowe.h"
#include "platform/ui/GuardedDialog.h"

#include <QAbstractTableModel>
#include <QColor>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

namespace tarvo::core {
class TCommandRegistry;
class TdtmMain;
}  // namespace tarvo::core

namespace tarvo::ui {
class DataGrid;
class DBLineEdit;
class DBNumberEdit;
class NavigatorBar;
}  // namespace tarvo::ui

namespace tarvo::multiyear {

class TForecastModel;

// The legend's colour of a cell.
QColor GroupCellColor(TGroupCellColour colour);

// The cell grid's model: "Kod", "Nazwa pozycji prognozy", then a column per year of the horizon.
class TWskGrupoweModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TWskGrupoweModel(const TWskGrupoweGrid& grid, QObject* parent = nullptr) : QAbstractTableModel(parent), grid_(grid) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    int YearOf(int column) const { return grid_.FirstYear() + column - 2; }
    int ColumnOf(int year) const { return year - grid_.FirstYear() + 2; }
    void SetSelectedGroup(int idWg);
    void Refresh();

private:
    const TWskGrupoweGrid& grid_;
    int selected_ = 0;
};

class TfrmWskGrupowe : public ui::GuardedDialog {
    Q_OBJECT
public:
    // Over the open forecast `forecast` (its default indicator is the global one).
    TfrmWskGrupowe(core::TdtmMain& main, TForecastModel& forecast, QWidget* parent = nullptr);
    ~TfrmWskGrupowe() override;

    TdtmWskGrupowe& Module() { return *dm_; }
    const TWskGrupoweGrid& Grid() const { return grid_; }
    TWskGrupoweModel* CellModel() const { return cells_; }
    int SelectedSet() const { return selectedSet_; }
    int SelectedGroup() const { return selectedGroup_; }

    QTabWidget* pgMain = nullptr;
    // "Zestawy i grupy wskaźników"
    ui::DataGrid* grdZestawy = nullptr;
    ui::DBLineEdit* edNazwaZestawu = nullptr;
    ui::NavigatorBar* navZestawy = nullptr;
    ui::DataGrid* grdGrupy = nullptr;
    ui::DBLineEdit* edNazwaWskaznika = nullptr;
    ui::DBNumberEdit* edWartoscWskaznika = nullptr;  // shown "0.00%", typed as "0,00"
    ui::NavigatorBar* navGrupy = nullptr;
    // "Wskaźniki grupowe"
    QTableView* grdWskGrupowe = nullptr;
    QComboBox* cbZestaw = nullptr;
    QComboBox* cbGrupa = nullptr;
    QLabel* lblWartosc = nullptr;
    QLabel* lblDomyslna = nullptr;
    QPushButton* btnPrzypisz = nullptr;
    QPushButton* btnGlobalna = nullptr;
    QCheckBox* chkNieNadpisuj = nullptr;
    QPushButton* btnZapisz = nullptr;
    // Bottom
    QPushButton* btnAnuluj = nullptr;
    QPushButton* btnAktualizuj = nullptr;

    // "Zapisz zmiany do bazy"; false when nothing could be stored (the message shown).
    bool SaveChanges();

protected:
    bool CanClose(int result) override;

private:
    QWidget* buildSetsPage();
    QWidget* buildCellsPage();
    void pageChanged(int page);
    void fillSets();
    void fillGroups();
    void setChosen(int index);
    void groupChosen(int index);
    void applySet();
    void operate(bool assign);
    void update();
    void followSetState();

    std::unique_ptr<TdtmWskGrupowe> dm_;
    TForecastModel& forecast_;
    TWskGrupoweGrid grid_;
    TWskGrupoweModel* cells_ = nullptr;
    int selectedSet_ = 0;
    int selectedGroup_ = 0;
    bool filling_ = false;
};

// Shows the window over the forecast window's loaded version when it is editable; the window is
// freed when it closes.
void ShowWskGrupoweWPF(QWidget* parent = nullptr);
void RegisterWskGrupoweWPF(core::TCommandRegistry& registry);

}  // namespace tarvo::multiyear
