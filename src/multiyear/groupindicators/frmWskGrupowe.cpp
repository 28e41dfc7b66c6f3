/*
 * Runs the window in which blocks of item-year cells get a group indicator or go back to the
 * global one. The constructor copies the forecast into `grid_`, which the table model reads by
 * reference, and then opens the data module. Entering the second tab posts the first tab's edits
 * and loads the current set's stored assignments into the cells. Assigning changes `grid_` in
 * memory; saving writes it to the database, and the closing update also writes it into the
 * forecast. `selectedSet_` and `selectedGroup_`, 0 for none, tie the boxes, the cells and the save
 * together.
 */
#include "multiyear/groupindicators/frmWskGrupowe.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/WindowSupport.h"
#include "multiyear/forecast/dtmWPF.h"
#include "platform/db/DbError.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/NavigatorBar.h"
#include "unit_budget/WaitScope.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace tarvo::multiyear {

namespace {

// The literals hold Polish letters in UTF-8, so they are decoded as such and not as Latin-1.
QString s(const char* t) { return QString::fromUtf8(t); }

// asprintf writes a decimal point whatever the locale, so the replacement always yields a comma:
// 104.8 becomes "104,80%".
QString percentText(double v) { return QString::asprintf("%.2f", v).replace(QLatin1Char('.'), QLatin1Char(',')) + QLatin1Char('%'); }

}  // namespace

// Both the cells and the legend take their colours from here, so a change keeps the two in step.
QColor GroupCellColor(TGroupCellColour colour)
{
    switch (colour) {
    case TGroupCellColour::Selected: return QColor(0x00, 0xFF, 0x00);  // lime
    case TGroupCellColour::Global: return QColor(Qt::white);
    case TGroupCellColour::Other: return QColor(0x00, 0xFF, 0xFF);     // aqua
    case TGroupCellColour::ByHand: return QColor(0xFF, 0xFF, 0x00);    // yellow
    // Leaves the switch for the silver below, which also serves a value outside the enumeration.
    case TGroupCellColour::Computed: break;
    }
    return QColor(0xC0, 0xC0, 0xC0);  // silver
}

// ---- the cell grid's model ----

int TWskGrupoweModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : grid_.RowCount(); }

// Two text columns plus the years with both ends counted: 2012 to 2015 gives 2 + 2015 - 2012 + 1 =
// 6. Without rows there are no columns either.
int TWskGrupoweModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || grid_.RowCount() == 0 ? 0 : 2 + grid_.LastYear() - grid_.FirstYear() + 1;
}

// Text comes straight from the grid; the chosen indicator affects nothing but the background
// colour.
QVariant TWskGrupoweModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const int row = index.row(), column = index.column();
    const TWpfItem& item = grid_.Item(row);
    switch (role) {
    case Qt::DisplayRole:
        // Items of level 1 are set in by five spaces, since a flat table has no other way to show
        // the nesting.
        if (column == 0) return item.poziom == 1 ? QStringLiteral("     ") + item.kod : item.kod;
        if (column == 1) return item.nazwa;
        return grid_.Text(row, YearOf(column));
    case Qt::TextAlignmentRole:
        return column < 2 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // The code and name columns keep the view's own background; YearOf would turn them into
        // years before the first one.
        if (column < 2) return {};
        return GroupCellColor(grid_.Colour(row, YearOf(column), selected_));
    // The cell backgrounds are fixed colours, so the text is fixed as well and does not follow the
    // palette.
    case Qt::ForegroundRole:
        return column < 2 ? QVariant() : QVariant(QColor(Qt::black));
    default:
        return {};
    }
}

// Alignment is answered for both orientations; apart from that only the horizontal captions are
// made here and the rest is left to the base class.
QVariant TWskGrupoweModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (section == 0) return s("Kod");
    if (section == 1) return s("Nazwa pozycji prognozy");
    return QString::number(YearOf(section));
}

// Recolours the cells without touching the grid: the cells of this indicator are told from those
// of others at painting time.
void TWskGrupoweModel::SetSelectedGroup(int idWg)
{
    selected_ = idWg;
    Refresh();
}

void TWskGrupoweModel::Refresh()
{
    // An empty table has no last cell to name. The signal announces new contents, not a new number
    // of rows or columns; the window gives the grid its shape once, before the model is made.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// ---- the window ----

TfrmWskGrupowe::TfrmWskGrupowe(core::TdtmMain& main, TForecastModel& forecast, QWidget* parent)
    : ui::GuardedDialog(parent), dm_(std::make_unique<TdtmWskGrupowe>(main, forecast.FirstYear())), forecast_(forecast)
{
    setObjectName(s("frmWskGrupowe"));
    setWindowTitle(s("Wskaźniki grupowe WPF"));
    resize(1100, 700);
    std::vector<TWpfItem> items;
    for (const TForecastRow& r : forecast.Rows()) items.push_back(r.item);
    // The grid gets its items, years and global default first, and then takes the forecast's
    // contents into that frame.
    grid_.BuildGroupGrid(items, forecast.FirstYear(), forecast.LastYear(), forecast.DefaultIndicator);
    grid_.LoadFromForecast(forecast);
    // Made before the pages are built, because buildCellsPage attaches it to the view and sizes
    // the year columns by its column count.
    cells_ = new TWskGrupoweModel(grid_, this);

    auto* root = new QVBoxLayout(this);
    pgMain = new QTabWidget(this);
    pgMain->setObjectName(s("pgMain"));
    pgMain->addTab(buildSetsPage(), s("Zestawy i grupy wskaźników"));
    pgMain->addTab(buildCellsPage(), s("Wskaźniki grupowe"));
    root->addWidget(pgMain, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    btnAnuluj = new QPushButton(s("Anuluj"), this);
    btnAnuluj->setObjectName(s("btnAnuluj"));
    btnAktualizuj = new QPushButton(s("Aktualizuj wskaźniki i zamknij"), this);
    btnAktualizuj->setObjectName(s("btnAktualizuj"));
    bottom->addWidget(btnAktualizuj);
    bottom->addWidget(btnAnuluj);
    root->addLayout(bottom);
    ui::connectGuarded(btnAnuluj, &QPushButton::clicked, this, [this] { reject(); });
    ui::connectGuarded(btnAktualizuj, &QPushButton::clicked, this, [this] { update(); });
    // Connected after both tabs are added, so the signal sent on adding the first tab does not
    // reach pageChanged.
    ui::connectGuarded(pgMain, &QTabWidget::currentChanged, this, [this](int page) { pageChanged(page); });

    // Opened last, when the editors are bound and the change handler is in place. A DbError thrown
    // here leaves the constructor and is reported by ShowWskGrupoweWPF.
    dm_->Open();
    followSetState();
}

TfrmWskGrupowe::~TfrmWskGrupowe()
{
    // The handler captures this window and touches its widgets, so it is taken off before the
    // cancelling and closing below can call it.
    dm_->qryPB_WPF_ZESTAWY_WSK.OnDataChange = nullptr;
    // The close has posted the rows (CanClose); a window gone without it takes its edits along.
    for (data::DataSet* d : {static_cast<data::DataSet*>(&dm_->qryPB_WPF_WSKAZNIK_GRUPOWY), static_cast<data::DataSet*>(&dm_->qryPB_WPF_ZESTAWY_WSK)})
        if (d->IsEditing()) d->Cancel();
    dm_->Close();
}

// Binds grids, editors and navigators to the two data sets and hooks the set's change handler. The
// data sets are still closed at this point.
QWidget* TfrmWskGrupowe::buildSetsPage()
{
    auto* page = new QWidget(this);
    auto* l = new QHBoxLayout(page);
    data::DataSet& sets = dm_->qryPB_WPF_ZESTAWY_WSK;
    data::DataSet& groups = dm_->qryPB_WPF_WSKAZNIK_GRUPOWY;

    auto* left = new QVBoxLayout;
    grdZestawy = new ui::DataGrid(&sets, page);
    grdZestawy->setObjectName(s("grdZestawy"));
    grdZestawy->declareColumns({{s("NAZWA_ZESTAWU"), s("Nazwa zestawu"), 40}});
    grdZestawy->horizontalHeader()->setStretchLastSection(true);
    left->addWidget(grdZestawy, 1);
    auto* setForm = new QFormLayout;
    edNazwaZestawu = dictionaries::BoundLineEdit(sets, "NAZWA_ZESTAWU", page);
    setForm->addRow(s("Nazwa zestawu:"), edNazwaZestawu);
    left->addLayout(setForm);
    navZestawy = new ui::NavigatorBar(page);
    navZestawy->setObjectName(s("navZestawy"));
    navZestawy->setDataSet(&sets);
    navZestawy->setButtonsVisible({ui::NavButton::Insert, ui::NavButton::Delete, ui::NavButton::Post, ui::NavButton::Cancel});
    left->addWidget(navZestawy);
    l->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    grdGrupy = new ui::DataGrid(&groups, page);
    grdGrupy->setObjectName(s("grdGrupy"));
    grdGrupy->declareColumns({{s("NAZWA_WSKAZNIKA"), s("Nazwa wskaźnika"), 36}, {s("WARTOSC_WSKAZNIKA"), s("Wartość"), 10}});
    right->addWidget(grdGrupy, 1);
    auto* groupForm = new QFormLayout;
    edNazwaWskaznika = dictionaries::BoundLineEdit(groups, "NAZWA_WSKAZNIKA", page);
    edWartoscWskaznika = new ui::DBNumberEdit(page);
    edWartoscWskaznika->setObjectName(s("edWARTOSC_WSKAZNIKA"));
    edWartoscWskaznika->bind(&groups, s("WARTOSC_WSKAZNIKA"));
    groupForm->addRow(s("Nazwa wskaźnika:"), edNazwaWskaznika);
    groupForm->addRow(s("Wartość:"), edWartoscWskaznika);
    right->addLayout(groupForm);
    navGrupy = new ui::NavigatorBar(page);
    navGrupy->setObjectName(s("navGrupy"));
    navGrupy->setDataSet(&groups);
    navGrupy->setButtonsVisible({ui::NavButton::Insert, ui::NavButton::Delete, ui::NavButton::Post, ui::NavButton::Cancel});
    right->addWidget(navGrupy);
    l->addLayout(right, 1);

    // While a set is being inserted its indicators wait.
    sets.OnDataChange = [this, previous = sets.OnDataChange](data::DataSet& d, data::Field* f) {
        // The handler found in place is kept and called first, so hooking the window in does not
        // cut it off.
        if (previous) previous(d, f);
        // A call that names a field is one field's change and cannot start or end an insert here;
        // the others re-read the state.
        if (!f) followSetState();
    };
    return page;
}

// Needs `cells_` and a built `grid_`: column widths and the default value's label are taken from
// them once.
QWidget* TfrmWskGrupowe::buildCellsPage()
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    grdWskGrupowe = new QTableView(page);
    grdWskGrupowe->setObjectName(s("grdWskGrupowe"));
    grdWskGrupowe->setModel(cells_);
    // One contiguous block at a time, which operate turns into a rectangle of rows and years.
    grdWskGrupowe->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grdWskGrupowe->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Cells change through the two operation buttons, not by typing.
    grdWskGrupowe->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdWskGrupowe->verticalHeader()->setDefaultSectionSize(grdWskGrupowe->fontMetrics().height() + 6);
    grdWskGrupowe->verticalHeader()->hide();
    QPalette p = grdWskGrupowe->palette();
    p.setColor(QPalette::Highlight, QColor(0x80, 0x80, 0x80));  // a selected cell grey
    p.setColor(QPalette::HighlightedText, Qt::white);
    grdWskGrupowe->setPalette(p);
    grdWskGrupowe->setColumnWidth(0, 70);
    grdWskGrupowe->setColumnWidth(1, 500);
    for (int c = 2; c < cells_->columnCount(); ++c) grdWskGrupowe->setColumnWidth(c, 80);
    l->addWidget(grdWskGrupowe, 1);

    auto* legend = new QHBoxLayout;
    // The swatches ask GroupCellColor for their colours, the same function the cells use.
    for (const auto& [text, colour] : {std::pair{"Wybrany wskaźnik", TGroupCellColour::Selected},
                                       std::pair{"Wskaźnik globalny", TGroupCellColour::Global},
                                       std::pair{"Inny wskaźnik", TGroupCellColour::Other},
                                       std::pair{"Wskaźnik ust. ręcznie", TGroupCellColour::ByHand},
                                       std::pair{"Wskaźnik wyliczany", TGroupCellColour::Computed}}) {
        auto* swatch = new QLabel(s(text), page);
        // A label does not paint its palette's window colour unless this is on.
        swatch->setAutoFillBackground(true);
        swatch->setFrameShape(QFrame::Box);
        swatch->setMargin(3);
        QPalette sp = swatch->palette();
        sp.setColor(QPalette::Window, GroupCellColor(colour));
        sp.setColor(QPalette::WindowText, Qt::black);
        swatch->setPalette(sp);
        legend->addWidget(swatch);
    }
    legend->addStretch();
    l->addLayout(legend);

    auto* controls = new QHBoxLayout;
    auto* choice = new QFormLayout;
    cbZestaw = new QComboBox(page);
    cbZestaw->setObjectName(s("cbZestaw"));
    cbZestaw->setMinimumWidth(260);
    cbGrupa = new QComboBox(page);
    cbGrupa->setObjectName(s("cbGrupa"));
    lblWartosc = new QLabel(page);
    lblWartosc->setObjectName(s("lblWartosc"));
    lblDomyslna = new QLabel(percentText(double(grid_.GlobalDefault())), page);
    lblDomyslna->setObjectName(s("lblDomyslna"));
    choice->addRow(s("Zestaw wskaźników"), cbZestaw);
    choice->addRow(s("Wybrana grupa wskaźników"), cbGrupa);
    choice->addRow(s("Wartość wskaźnika"), lblWartosc);
    choice->addRow(s("Wartość domyślna wskaźnika:"), lblDomyslna);
    controls->addLayout(choice);
    auto* ops = new QGroupBox(s("Operacje na zaznaczonych wskaźnikach"), page);
    auto* opsLayout = new QVBoxLayout(ops);
    btnPrzypisz = new QPushButton(s("Przypisz do grupy"), ops);
    btnPrzypisz->setObjectName(s("btnPrzypisz"));
    btnGlobalna = new QPushButton(s("Wartość globalna"), ops);
    btnGlobalna->setObjectName(s("btnGlobalna"));
    opsLayout->addWidget(btnPrzypisz);
    opsLayout->addWidget(btnGlobalna);
    controls->addWidget(ops);
    auto* right = new QVBoxLayout;
    chkNieNadpisuj = new QCheckBox(s("Nie nadpisuj wsk. ust. ręcznie"), page);
    chkNieNadpisuj->setObjectName(s("chkNieNadpisuj"));
    // On from the start, so hand-set indicators are overwritten only after the user clears the
    // box; operate passes its state to the grid.
    chkNieNadpisuj->setChecked(true);
    btnZapisz = new QPushButton(s("Zapisz zmiany do bazy"), page);
    btnZapisz->setObjectName(s("btnZapisz"));
    right->addWidget(chkNieNadpisuj);
    right->addWidget(btnZapisz);
    right->addStretch();
    controls->addLayout(right);
    controls->addStretch();
    l->addLayout(controls);

    ui::connectGuarded(btnPrzypisz, &QPushButton::clicked, this, [this] { operate(true); });
    ui::connectGuarded(btnGlobalna, &QPushButton::clicked, this, [this] { operate(false); });
    ui::connectGuarded(btnZapisz, &QPushButton::clicked, this, [this] { SaveChanges(); });
    // Filling the boxes from code sends this signal too; `filling_` makes the handlers ignore it
    // then.
    ui::connectGuarded(cbZestaw, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) { setChosen(i); });
    ui::connectGuarded(cbGrupa, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) { groupChosen(i); });
    return page;
}

// The group indicators and their navigator wait while a set is being inserted.
void TfrmWskGrupowe::followSetState()
{
    const data::DataSet& sets = dm_->qryPB_WPF_ZESTAWY_WSK;
    const bool inserting = sets.Active() && sets.State() == data::DataSetState::Insert;
    grdGrupy->setEnabled(!inserting);
    // A new indicator needs a set to belong to, so the navigator also waits when there is no
    // current set.
    navGrupy->setEnabled(!inserting && dm_->CurrentSet() != 0);
    edNazwaWskaznika->setEnabled(!inserting);
    edWartoscWskaznika->setEnabled(!inserting);
}

void TfrmWskGrupowe::pageChanged(int page)
{
    // Only the second tab, index 1, has something to load.
    if (page != 1) return;
    // What the first tab holds is posted before its set is applied.
    for (data::DataSet* d : {static_cast<data::DataSet*>(&dm_->qryPB_WPF_ZESTAWY_WSK),
                             static_cast<data::DataSet*>(&dm_->qryPB_WPF_WSKAZNIK_GRUPOWY)})
        if (d->Active() && d->IsEditing() && !ui::runDataAction([d] { d->Post(); })) {
            // A failed post sends the user back to the row in question. This raises the same
            // signal with page 0, which returns at once.
            pgMain->setCurrentIndex(0);
            return;
        }
    // The rows current on the first tab become the choices of the second. The order below matters:
    // fillGroups lists the indicators of `selectedSet_` and may replace `selectedGroup_`.
    selectedSet_ = dm_->CurrentSet();
    selectedGroup_ = dm_->CurrentGroup();
    fillSets();
    fillGroups();
    applySet();
}

void TfrmWskGrupowe::fillSets()
{
    filling_ = true;
    cbZestaw->clear();
    for (const TdtmWskGrupowe::TListEntry& e : dm_->SetList()) cbZestaw->addItem(e.name, e.id);
    // findData gives -1 for a set not in the list, 0 included, and the box then shows no choice.
    cbZestaw->setCurrentIndex(cbZestaw->findData(selectedSet_));
    filling_ = false;
}

// Keeps the chosen indicator if the set has it, otherwise takes the set's first. After a change of
// set `selectedGroup_` is 0, so with indicators 7 and 9 the result is 7; a set without indicators
// leaves 0 and an empty value label.
void TfrmWskGrupowe::fillGroups()
{
    filling_ = true;
    cbGrupa->clear();
    const auto groups = dm_->GroupList(selectedSet_);
    for (const TdtmWskGrupowe::TListEntry& e : groups) cbGrupa->addItem(e.name, e.id);
    int index = cbGrupa->findData(selectedGroup_);
    if (index < 0 && !groups.empty()) index = 0;
    // One index serves both the box and `groups`, as the box was filled in the same order.
    cbGrupa->setCurrentIndex(index);
    selectedGroup_ = index < 0 ? 0 : groups[size_t(index)].id;
    lblWartosc->setText(index < 0 ? QString() : percentText(groups[size_t(index)].value));
    filling_ = false;
    cells_->SetSelectedGroup(selectedGroup_);
}

void TfrmWskGrupowe::setChosen(int index)
{
    if (filling_ || index < 0) return;
    selectedSet_ = cbZestaw->itemData(index).toInt();
    // Moves the first tab to the same set, so the two tabs do not disagree on the current one.
    dm_->qryPB_WPF_ZESTAWY_WSK.Locate(s("ID_ZW"), selectedSet_);
    // The old indicator belongs to the set just left; 0 makes fillGroups take the first of the new
    // one.
    selectedGroup_ = 0;
    fillGroups();
    applySet();
}

void TfrmWskGrupowe::groupChosen(int index)
{
    if (filling_) return;
    // Read again for the value, which the box does not carry: its entries hold just the name and
    // key.
    const auto groups = dm_->GroupList(selectedSet_);
    selectedGroup_ = index < 0 ? 0 : cbGrupa->itemData(index).toInt();
    lblWartosc->clear();
    for (const TdtmWskGrupowe::TListEntry& e : groups)
        if (e.id == selectedGroup_) lblWartosc->setText(percentText(e.value));
    // Keeps the first tab on the indicator chosen here, so returning to this tab finds it current.
    if (selectedGroup_) dm_->qryPB_WPF_WSKAZNIK_GRUPOWY.Locate(s("ID_WG"), selectedGroup_);
    cells_->SetSelectedGroup(selectedGroup_);
}

void TfrmWskGrupowe::applySet()
{
    // Without a set the grid still gets an empty list, so it is told that nothing is assigned.
    // Reading the assignments also renews the rows the next save compares with.
    grid_.ApplySetAssignments(selectedSet_ ? dm_->Assignments(selectedSet_) : std::vector<TGroupAssignment>{});
    cells_->Refresh();
}

// "Przypisz do grupy" and "Wartość globalna" over the selected blocks of cells.
void TfrmWskGrupowe::operate(bool assign)
{
    double value = 0;
    if (assign) {
        // Assigning needs an indicator; going back to the global value does not.
        if (!selectedGroup_) return;
        for (const TdtmWskGrupowe::TListEntry& e : dm_->GroupList(selectedSet_))
            if (e.id == selectedGroup_) value = e.value;
    }
    const bool keep = chkNieNadpisuj->isChecked();
    for (const QItemSelectionRange& r : grdWskGrupowe->selectionModel()->selection()) {
        // Columns become years by YearOf. A block reaching into the text columns gives years
        // before the horizon: with 2012 as the first year, column 0 stands for 2010.
        const TGroupCellRect rect{r.top(), r.bottom(), cells_->YearOf(r.left()), cells_->YearOf(r.right())};
        if (assign) grid_.AssignGroup(rect, selectedGroup_, value, keep);
        else grid_.SetGlobal(rect, keep);
    }
    // The grey highlight would cover the new colours.
    grdWskGrupowe->clearSelection();
    cells_->Refresh();
}

bool TfrmWskGrupowe::SaveChanges()
{
    // With no set there is nothing to store, which counts as success, so update can still go on to
    // the forecast.
    if (!selectedSet_) return true;
    // Lives to the end of the function and so covers the whole save.
    unit_budget::TWaitMessage wait(s("Obliczenia..."));
    // The first year is left out of the saved range: a horizon of 2012 to 2015 stores 2013 to
    // 2015.
    return dm_->SaveAssignments(selectedSet_, grid_.FirstYear() + 1, grid_.LastYear(), grid_.GroupCells());
}

// "Aktualizuj wskaźniki i zamknij": stored, written into the forecast, closed. A set that could
// not be stored keeps the window open with the cells as they are.
void TfrmWskGrupowe::update()
{
    // From the first tab the set has not been loaded for its present choice, so the steps of
    // entering the second tab run here without switching to it.
    if (pgMain->currentIndex() != 1) pageChanged(1);
    if (!SaveChanges()) return;
    // Comes after the save, so a refused save leaves the forecast untouched.
    grid_.StoreToForecast(forecast_);
    accept();
}

// Posts the indicator row before the set row and stops at the first post that fails, which keeps
// the window open. The result is not looked at, so closing with "Anuluj" posts pending rows as
// well.
bool TfrmWskGrupowe::CanClose(int)
{
    for (data::DataSet* d : {static_cast<data::DataSet*>(&dm_->qryPB_WPF_WSKAZNIK_GRUPOWY),
                             static_cast<data::DataSet*>(&dm_->qryPB_WPF_ZESTAWY_WSK)})
        if (d->Active() && d->IsEditing() && !ui::runDataAction([d] { d->Post(); })) return false;
    return true;
}

void ShowWskGrupoweWPF(QWidget* parent)
{
    TdtmWPF* wpf = dtmWPF();
    // Without a loaded, editable forecast the command does nothing and shows no message.
    if (!wpf || !wpf->Prognoza || !wpf->Prognoza->Editable) return;
    std::unique_ptr<TfrmWskGrupowe> form;
    try {
        // The constructor opens the data, so a database failure ends here with its message and no
        // window.
        form = std::make_unique<TfrmWskGrupowe>(wpf->Main(), *wpf->Prognoza, parent);
    } catch (const db::DbError& e) {
        ui::dialogs().error(e.text());
        return;
    }
    // Runs modally while `form` owns the window; it is destroyed on return, before its parent can
    // delete it.
    form->exec();
}

void RegisterWskGrupoweWPF(core::TCommandRegistry& registry)
{
    // The parent is looked up when the command runs, not when it is registered; arguments are
    // ignored.
    registry.Register(s("ShowWskGrupoweWPF"), [](const QVariantList&) { ShowWskGrupoweWPF(QApplication::activeWindow()); });
}

}  // namespace tarvo::multiyear
