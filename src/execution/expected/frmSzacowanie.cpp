/*
 * Builds a modal dialog in which the user's choices are stored in one TSzacowanieLogic, and the
 * visible controls are then redrawn from what its Controls() returns. A typical handler stores the
 * choice, refills a group list where the choice affects it, and calls applyControls where
 * visibility or captions may change. The mode is fixed at construction: when recalculating,
 * OkClick hands the coefficient and ticked groups to the logic; when adding, it only accepts and
 * the selection stays in the module's datasets. ShowSzacowanie is the modal entry point and does
 * the checks and opens the lists before the form exists; InstallSzacowanie makes the same entry
 * available to the unit budget.
 */
#include "execution/expected/frmSzacowanie.h"

#include "core/Flows.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/dtmSlwB.h"
#include "execution/expected/dtmPrzewidWykon.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/LocateEdit.h"
#include "unit_budget/UnitBudget.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvo::execution {

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

// A group box of radio buttons with ids 0, 1, ...
QGroupBox* radioBox(const QString& caption, const QStringList& items, QButtonGroup*& group, QWidget* parent,
                    bool horizontal = true)
{
    auto* box = new QGroupBox(caption, parent);
    // The two layout classes are siblings, so one branch is cast to their common base to give the
    // conditional expression a single type.
    QBoxLayout* l = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
    // The group is a child of the box, so the pointer handed back through `group` is valid only as
    // long as the box lives.
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items[i], box);
        group->addButton(r, i);
        l->addWidget(r);
    }
    // setChecked does not emit idClicked, so this initial choice reaches no handler.
    if (!items.isEmpty()) group->button(0)->setChecked(true);
    return box;
}

// A list with its search box below it.
ui::DataGrid* searchList(QGridLayout* grid, int row, int column, const char* caption, data::DataSet& ds,
                         const QStringList& columns, const char* searchField, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(s(caption), box));
    // The list and the search box below it work on the same dataset, which the caller owns and
    // must keep alive as long as the box.
    auto* list = new ui::DataGrid(&ds, box);
    list->tableModel()->setColumns(columns);
    l->addWidget(list);
    auto* search = new ui::LocateEdit(box);
    search->bind(&ds, s(searchField));
    l->addWidget(search);
    grid->addWidget(box, row, column);
    return list;
}

}  // namespace

// The logic is created in the initializer list from dtmSlwB()->DB(), so the dictionaries module
// must already exist. `module` may be null: the header then shows no unit name and the add tab is
// left empty.
TfrmSzacowanie::TfrmSzacowanie(const QString& flowKind, data::DataSet& target, bool addMode, TdtmPrzewidWykon* module,
                               QWidget* parent)
    : ui::GuardedDialog(parent), logic_(std::make_unique<TSzacowanieLogic>(dictionaries::dtmSlwB()->DB(), flowKind, target)),
      module_(module), addMode_(addMode)
{
    setObjectName(s("frmSzacowanie"));
    auto* root = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(s("Jednostka:"), this));
    lblJednostka = new QLabel(this);
    if (module_ && module_->CurrentUnitDocument()) lblJednostka->setText(module_->qryPB_PWYK_J.FieldByName("sNazwa").AsString());
    header->addWidget(lblJednostka, 1);
    root->addLayout(header);

    pgMain = new QTabWidget(this);
    auto* recalc = new QWidget(pgMain);
    auto* add = new QWidget(pgMain);
    // The order of these two calls must match the Tab enum (tabPrzelicz 0, tabDodaj 1), whose
    // values are used as tab indexes below.
    pgMain->addTab(recalc, s("Przelicz"));
    pgMain->addTab(add, s("Dodaj pozycję"));
    root->addWidget(pgMain, 1);
    // Built in both modes, because applyControls uses its widgets without null checks. The add tab
    // is built only with a module, which buildAddTab dereferences.
    buildRecalcTab(recalc);
    if (addMode_ && module_) buildAddTab(add);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    btnDodaj = new QPushButton(s("Dodaj"), this);
    btnZamknij = new QPushButton(s("&Zamknij"), this);
    footer->addWidget(btnDodaj);
    footer->addWidget(btnZamknij);
    root->addLayout(footer);
    ui::connectGuarded(btnDodaj, &QPushButton::clicked, this, [this] { OkClick(); });
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { reject(); });

    // The page that is not needed is hidden and not removed, so the Tab values stay valid as
    // indexes.
    if (addMode_) {
        pgMain->setTabVisible(tabPrzelicz, false);
        pgMain->setCurrentIndex(tabDodaj);
    } else {
        pgMain->setTabVisible(tabDodaj, false);
        pgMain->setCurrentIndex(tabPrzelicz);
        btnDodaj->setText(s("Przelicz"));
    }
    setWindowTitle(pgMain->tabText(pgMain->currentIndex()));
    applyControls();
    resize(720, 520);
}

TfrmSzacowanie::~TfrmSzacowanie() = default;

void TfrmSzacowanie::buildRecalcTab(QWidget* page)
{
    auto* l = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    // The button id is the item's position in ScopeItems(), and ScopeChanged stores it as the
    // logic's scope unchanged. The order of the items therefore has to agree with the ss...
    // constants.
    gbScope = radioBox(s("Przelicz dla"), logic_->ScopeItems(), rgScope, page, false);
    top->addWidget(gbScope);
    pnlWspolczynnik = new QWidget(page);
    auto* wl = new QHBoxLayout(pnlWspolczynnik);
    wl->addWidget(new QLabel(s("Współczynnik"), pnlWspolczynnik));
    edWspolczynnik = new QSpinBox(pnlWspolczynnik);
    // Whole percents only, with zero and negative values excluded. The value is read in OkClick,
    // not while it is being edited.
    edWspolczynnik->setRange(1, 999);
    edWspolczynnik->setValue(100);
    wl->addWidget(edWspolczynnik);
    wl->addWidget(new QLabel(s("%"), pnlWspolczynnik));
    top->addWidget(pnlWspolczynnik);
    cbTylkoPlan = new QCheckBox(s("Tylko odśwież plan"), page);
    top->addWidget(cbTylkoPlan);
    top->addStretch(1);
    l->addLayout(top);

    pgGroups = new QTabWidget(page);
    pgGroups->setDocumentMode(true);
    auto* parPage = new QWidget(pgGroups);
    auto* pl = new QVBoxLayout(parPage);
    pl->addWidget(radioBox(s("Przepływ "), {s("Dochody"), s("Wydatki")}, rgParFlow, parPage));
    gridParGroups = new ui::DataGrid(&logic_->parGroups, parPage);
    gridParGroups->declareColumns({{s("wybrane"), {}, 3},
                                   {s("KOD_GRPAR"), {}, 8},
                                   {s("NAZWA"), {}, 40},
                                   {s("PRZEPLYW"), {}, 10, core::FlowNames()}});
    pl->addWidget(gridParGroups, 1);

    auto* taskPage = new QWidget(pgGroups);
    auto* tl = new QVBoxLayout(taskPage);
    auto* row = new QHBoxLayout;
    gbKind = radioBox(QString(), {s("Rzeczowe"), s("Finansowe")}, rgKind, taskPage);
    row->addWidget(gbKind);
    row->addWidget(radioBox(s("Przepływ "), {s("Dochody"), s("Wydatki")}, rgTaskFlow, taskPage));
    // Kept as members because applyControls rewrites both captions from the logic's taskFlows.
    rbFlow1 = qobject_cast<QRadioButton*>(rgTaskFlow->button(0));
    rbFlow2 = qobject_cast<QRadioButton*>(rgTaskFlow->button(1));
    gbTyp = radioBox(s("Typ"), {s("M - majątkowe"), s("B - bieżące")}, rgTyp, taskPage);
    row->addWidget(gbTyp);
    cbWPI = new QCheckBox(s("WPI"), taskPage);
    row->addWidget(cbWPI);
    row->addStretch(1);
    tl->addLayout(row);
    cbGrupyZadan = new QCheckBox(s("Grupy zadań"), taskPage);
    tl->addWidget(cbGrupyZadan);
    gbGroupKind = radioBox(QString(), {s("Grupy wlasne"), s("Grupy na podst. Ustawy o f.p.")}, rgGroupKind, taskPage);
    tl->addWidget(gbGroupKind);
    gridTaskGroups = new ui::DataGrid(&logic_->taskGroups, taskPage);
    gridTaskGroups->declareColumns({{s("wybrane"), {}, 3},
                                    {s("KOD"), {}, 8},
                                    {s("NAZWA"), {}, 40},
                                    {s("PRZEPLYW"), {}, 10, core::FlowNames()}});
    tl->addWidget(gridTaskGroups, 1);

    pgGroups->addTab(parPage, s("Grupy paragrafów"));
    pgGroups->addTab(taskPage, s("Grupy zadań"));
    l->addWidget(pgGroups, 1);

    // Connections come after the widgets have their initial states, so building the page runs no
    // handler. The radio groups use idClicked, which reacts to clicks but not to setChecked, so
    // applyControls and ScopeChanged can set buttons without calling back into the handlers.
    ui::connectGuarded(rgScope, &QButtonGroup::idClicked, this, [this](int id) { ScopeChanged(id); });
    // tabBarClicked rather than currentChanged: applyControls switches pages itself, and
    // currentChanged would turn that into another scope change.
    ui::connectGuarded(pgGroups, &QTabWidget::tabBarClicked, this, [this](int page) { GroupPageChanged(page); });
    ui::connectGuarded(cbTylkoPlan, &QCheckBox::toggled, this, [this](bool on) { RefreshOnlyToggled(on); });
    ui::connectGuarded(rgParFlow, &QButtonGroup::idClicked, this, [this](int id) { ParFlowChanged(id); });
    ui::connectGuarded(rgKind, &QButtonGroup::idClicked, this, [this](int id) { KindChanged(id); });
    ui::connectGuarded(rgTaskFlow, &QButtonGroup::idClicked, this, [this](int id) { TaskFlowChanged(id); });
    ui::connectGuarded(rgTyp, &QButtonGroup::idClicked, this, [this](int id) { TypChanged(id); });
    ui::connectGuarded(cbGrupyZadan, &QCheckBox::toggled, this, [this](bool on) { TaskGroupsToggled(on); });
    ui::connectGuarded(rgGroupKind, &QButtonGroup::idClicked, this, [this](int id) { GroupKindChanged(id); });
    ui::connectGuarded(cbWPI, &QCheckBox::toggled, this, [this](bool on) { logic_->wpi = on; });
    // The grid is captured by value, so a double click ticks a row in the list it happened in.
    for (ui::DataGrid* g : {gridParGroups, gridTaskGroups})
        ui::connectGuarded(g, &QAbstractItemView::doubleClicked, this, [this, g](const QModelIndex&) { toggleTicked(g); });
}

// Requires a non-null module_. The grids show the module's own datasets, so the rows current in
// them when the dialog closes are the user's choice, and nothing is copied back from here.
void TfrmSzacowanie::buildAddTab(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    TdtmPrzewidWykon& m = *module_;
    gridDzial = searchList(grid, 0, 0, "Dział:", m.ROQryDzial, {s("DZIAL"), s("NAZWA")}, "DZIAL", page);
    gridRozdzial = searchList(grid, 0, 1, "Rozdział:", m.ROQryRozdzial, {s("ROZDZIAL"), s("NAZWA")}, "ROZDZIAL", page);
    gridPar = searchList(grid, 0, 2, "Paragraf:", m.ROQryPar, {s("PAR"), s("NAZWA")}, "PAR", page);
    gridPar4 = searchList(grid, 1, 0, "Czwarta cyfra paragrafu:", m.ROQryPar4, {s("PAR4"), s("NAZWA")}, "PAR4", page);
    gridZadanie = searchList(grid, 1, 1, "Zadanie:", m.ROQryZadanie, {s("KOD_Z"), s("NAZWA")}, "KOD_Z", page);
    gridUchwaly = searchList(grid, 1, 2, "Dodaj do uchwały:", m.ROQryUchwaly, {s("NR_U"), s("C_STATUS")}, "NR_U", page);
}

// Redraws the recalculation tab from the logic. It changes widgets only, never the logic, so it
// can be called after any change of state.
void TfrmSzacowanie::applyControls()
{
    // Setting cbGrupyZadan below emits toggled. While this flag is set, TaskGroupsToggled ignores
    // it; otherwise a redraw would refill the groups and start a redraw of its own.
    applying_ = true;
    const TSzacowanieControls c = logic_->Controls();
    gbScope->setVisible(c.scopeVisible);
    pnlWspolczynnik->setVisible(c.scopeVisible);
    pgGroups->setVisible(c.pagesVisible);
    pgGroups->setTabVisible(0, c.parPageVisible);
    // Scopes other than these two leave the current page as it was.
    if (logic_->scope == ssTaskGroups) pgGroups->setCurrentIndex(1);
    else if (logic_->scope == ssParagraphGroups) pgGroups->setCurrentIndex(0);
    gbKind->setVisible(c.kindChoiceVisible);
    // value() gives an empty caption if the logic supplies fewer than two flows.
    rbFlow1->setText(c.taskFlows.value(0));
    rbFlow2->setText(c.taskFlows.value(1));
    // taskFlow must be 0 or 1, the only ids in this group; button() returns null for another id.
    rgTaskFlow->button(logic_->taskFlow)->setChecked(true);
    gbTyp->setVisible(c.typVisible);
    gbTyp->setEnabled(c.typEnabled);
    cbWPI->setVisible(c.wpiVisible);
    cbWPI->setEnabled(c.wpiEnabled);
    cbGrupyZadan->setEnabled(c.taskGroupsBoxEnabled);
    cbGrupyZadan->setChecked(logic_->byTaskGroups);
    gbGroupKind->setVisible(c.taskGroupListVisible);
    gridTaskGroups->setVisible(c.taskGroupListVisible);
    applying_ = false;
}

// Reached both from the scope buttons and, through GroupPageChanged, from a click on a group tab.
// The group lists are filled before the redraw, so a list that becomes visible already has its
// rows.
void TfrmSzacowanie::ScopeChanged(int item)
{
    logic_->scope = item;
    // Needed when the change came from a tab click: the scope button is brought into line with the
    // page.
    if (rgScope->checkedId() != item && rgScope->button(item)) rgScope->button(item)->setChecked(true);
    // Task groups are loaded here only if grouping is already switched on; otherwise
    // TaskGroupsToggled loads them when the box is ticked.
    if (item == ssTaskGroups && logic_->byTaskGroups) logic_->FillTaskGroups();
    if (item == ssParagraphGroups) logic_->FillParGroups();
    applyControls();
}

void TfrmSzacowanie::GroupPageChanged(int page)
{
    ScopeChanged(page == 1 ? ssTaskGroups : ssParagraphGroups);
}

void TfrmSzacowanie::RefreshOnlyToggled(bool on)
{
    logic_->refreshOnly = on;
    applyControls();
}

void TfrmSzacowanie::ParFlowChanged(int item)
{
    // Button 0 (Dochody) selects "D" and button 1 (Wydatki) selects "W". Only the rows of the list
    // depend on this, so no redraw follows.
    logic_->parFlow = item == 1 ? s("W") : s("D");
    logic_->FillParGroups();
}

void TfrmSzacowanie::KindChanged(int item)
{
    logic_->SetFinancial(item == 1);
    applyControls();
}

void TfrmSzacowanie::TaskFlowChanged(int item)
{
    logic_->taskFlow = item;
    applyControls();
}

void TfrmSzacowanie::TypChanged(int item)
{
    // The first button, "M - majątkowe", means investment: id 0 gives true, id 1 gives false.
    logic_->investment = item == 0;
    applyControls();
}

void TfrmSzacowanie::TaskGroupsToggled(bool on)
{
    // Only a user's click gets past this point; a change made by applyControls already comes from
    // the logic.
    if (applying_) return;
    logic_->byTaskGroups = on;
    if (on) logic_->FillTaskGroups();
    applyControls();
}

void TfrmSzacowanie::GroupKindChanged(int item)
{
    logic_->statutoryGroups = item == 1;
    logic_->FillTaskGroups();
}

// Flips "wybrane" on the dataset's current row, not on an index passed in. An empty list is left
// alone, as it has no row to edit, and the change is posted at once so the dataset does not stay
// in edit state.
void TfrmSzacowanie::toggleTicked(ui::DataGrid* grid)
{
    data::DataSet* ds = grid->tableModel()->dataSet();
    if (!ds || ds->IsEmpty()) return;
    ds->Edit();
    ds->FieldByName("wybrane").SetValue(!ds->FieldByName("wybrane").AsBoolean());
    ds->Post();
}

// The inputs and ticked groups must be in the logic before Recalculate runs. If one of these calls
// throws, accept() is not reached and the dialog does not report success.
void TfrmSzacowanie::OkClick()
{
    if (!addMode_) {
        logic_->coefficient = edWspolczynnik->value();
        logic_->wpi = cbWPI->isChecked();
        logic_->CollectTicked();
        logic_->Recalculate(module_);
    }
    accept();
}

int ShowSzacowanie(const QString& flowKind, data::DataSet& target, bool addMode, QWidget* parent)
{
    // Declared first so that it is destroyed last: the dictionaries stay held until the form,
    // whose logic was built on their database, is gone.
    dictionaries::TDtmSlwBHolder hold;
    if (!hold) return 0;
    dictionaries::TdtmSlwB& slw = *dictionaries::dtmSlwB();
    if (!slw.qryJB.Active()) slw.qryJB.Open();
    if (slw.qryJB.IsEmpty()) {
        ui::dialogs().warning(dictionaries::EmptyUnitListMessage(slw.DB(), dictionaries::TUnitPeriod::Year(slw.Main().CurrentYear().toInt())));
        return 0;
    }
    data::DataSet& u = slw.Main().qryUchwaly;
    // Unlike the unit list above, the resolutions are not opened here; a closed dataset counts as
    // having none.
    if (!u.Active() || u.IsEmpty()) {
        ui::dialogs().warning(kNoResolutions);
        return 0;
    }
    TdtmPrzewidWykon* module = dtmPrzewidWykon();
    // Only add mode needs the module. A recalculation goes on without it and passes null to the
    // form.
    if (addMode && !module) return 0;
    // Done before the form is built, so the grids of the add tab are bound to lists that are
    // already open.
    if (addMode) module->OpenAddLists(slw.Main().CurrentYear());
    TfrmSzacowanie form(flowKind, target, addMode, module, parent);
    return form.exec() == QDialog::Accepted ? 1 : 0;
}

namespace {

class TSzacowanieService : public unit_budget::ISzacowanie {
public:
    bool ShowSzacowanie(const QString& flowKind, data::MemTable& rows, bool addMode) override
    {
        return execution::ShowSzacowanie(flowKind, rows, addMode, QApplication::activeWindow()) == 1;
    }
};

}  // namespace

void InstallSzacowanie()
{
    // Static because the hook is given only a pointer, which has to stay valid after this function
    // returns. Calling this again installs the same object.
    static TSzacowanieService service;
    unit_budget::SetSzacowanie(&service);
}

}  // namespace tarvo::execution
