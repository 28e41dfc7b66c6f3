/*
 * Runs the unit budget window, one modal dialog that serves either the plans or the requests of
 * the budget units, depending on its mode. ShowBudzetJ checks that the window may open, takes the
 * data module, reads the rights and runs the dialog; the first show then prepares the pages for
 * the mode and the current resolution. The tabs are built and served by page objects that share
 * the window, the data module and one position editor. Page changes, filter changes and closing
 * first pass through SavePositions where rows may be pending, and UpdateStates then derives the
 * enabled commands afresh from the current records and rights.
 */
#include "unit_budget/plan/frmBudzetJ.h"

#include "unit_budget/plan/BudzetJInfoPage.h"
#include "unit_budget/plan/BudzetJPageSupport.h"
#include "unit_budget/plan/BudzetJTasksPage.h"
#include "unit_budget/plan/BudzetJVersionsPage.h"
#include "unit_budget/positions/BudzetJPositionsPage.h"
#include "unit_budget/positions/BudzetJSourcesPanel.h"
#include "unit_budget/requests/BudzetJRequestsPage.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/dmMain.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "core/Profile.h"
#include "unit_budget/positions/PositionEntryAids.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/WaitWindow.h"
#include "dictionaries/units/frmWybJed.h"
#include "unit_budget/positions/PlanPositionBinding.h"
#include "unit_budget/plan/dtmBudzetJ.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvo::unit_budget {

using namespace budzetj;

namespace {

// The unit lists of the plan and request pages.
const QList<data::TableModel::Column> kUnitColumns = {{QStringLiteral("KOD_JB"), QStringLiteral("Kod"), 8},
                                                      {QStringLiteral("SKROT"), QStringLiteral("Skrót"), 16},
                                                      {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 40}};

// Null until SetBudzetJRegistry is called; until then every command opened through the registry
// ends in the "unavailable" message.
core::TCommandRegistry* g_registry = nullptr;
std::function<bool()> g_serviceMode;

// A missing registry and an unregistered name are treated alike: the operator gets a message and
// the caller simply carries on, since nothing is returned to tell it whether a window was opened.
void OpenThroughRegistry(const QString& name, const QVariantList& args)
{
    if (g_registry && g_registry->IsRegistered(name))
        g_registry->Open(name, args);
    else
        ui::dialogs().information(core::kFunctionUnavailable);
}

}  // namespace

// An empty string means the window may open. The missing units are reported before the missing
// resolution: with 0 units and no resolution the answer is kNoUnits, with 5 units and no
// resolution it is kNoResolutions in plan mode and empty in the other mode.
QString OpeningRefusal(int mode, int unitsInYear, bool yearHasResolution)
{
    if (unitsInYear <= 0) return kNoUnits;
    if (mode == bmPlans && !yearHasResolution) return kNoResolutions;
    return {};
}

// The registry is kept as a bare pointer and is not deleted here, so it has to live as long as the
// window's commands can be used. The serviceMode function may be empty; prepare tests it before
// calling it and then takes service mode as off.
void SetBudzetJRegistry(core::TCommandRegistry* registry, std::function<bool()> serviceMode)
{
    g_registry = registry;
    g_serviceMode = std::move(serviceMode);
}

// The data module is held by reference and must outlive the window; ShowBudzetJ sees to that. The
// mode is fixed for the window's life, while fixedJbId_ may still fall back to 0 in prepare when
// that unit is not in the list.
TfrmBudzetJ::TfrmBudzetJ(TdtmBudzetJ& dm, int mode, int fixedJbId, QWidget* parent)
    : ui::GuardedDialog(parent), dm_(dm), editor_(std::make_unique<TPlanPositionEditor>(dm.DB(), PositionLookupsOf(dm))), mode_(mode),
      fixedJbId_(fixedJbId)
{
    UseWaitWindow(*editor_);
    setObjectName(QStringLiteral("frmBudzetJ"));
    setWindowTitle(QStringLiteral("Budżet jednostki"));
    // The page objects have to exist before build() runs, because build() calls them to create
    // their tabs.
    versions_ = std::make_unique<TBudzetJVersionsPage>(*this, dm_);
    requests_ = std::make_unique<TBudzetJRequestsPage>(*this, dm_);
    positions_ = std::make_unique<TBudzetJPositionsPage>(*this, dm_);
    sources_ = std::make_unique<TBudzetJSourcesPanel>(*this, dm_);
    tasks_ = std::make_unique<TBudzetJTasksPage>(*this, dm_);
    info_ = std::make_unique<TBudzetJInfoPage>(*this, dm_);
    build();
    pgBudzetJ->setCurrentWidget(tabPlany);
    // currentPage_ is the page the window regards as open. pageChanged and PageMayChange compare
    // against it rather than against the tab widget, which has already moved when its signal
    // arrives.
    currentPage_ = pgBudzetJ->currentIndex();
    // The window sees keys before its controls, and Ctrl+Del / Ctrl+Ins go nowhere while it is open.
    qApp->installEventFilter(this);
}

// The data module outlives this window and its callbacks capture the window's pointer, so they are
// cleared here; a call after this point would reach a destroyed dialog. The application's event
// filter is taken off first, so no key or focus event arrives during the teardown.
TfrmBudzetJ::~TfrmBudzetJ()
{
    qApp->removeEventFilter(this);
    editor_->EditingChanged = nullptr;
    editor_->TotalsChanged = nullptr;
    dm_.UpdateCommands = nullptr;
    dm_.EnablePrint = nullptr;
    dm_.Window.windowOpen = false;
}

// Creates the whole window for both modes; prepare later hides what the mode, the resolution or
// the rights do not call for. The handlers and the info_ editors come last, when the tabs and
// buttons they refer to exist.
void TfrmBudzetJ::build()
{
    // As wide as the screen lets it (the window keeper takes it to the screen's room): the position
    // grids read on to the last year's plan and its percentage, the change editors beside each other.
    resize(1280, 680);
    auto* root = new QVBoxLayout(this);
    pgBudzetJ = new QTabWidget(this);
    pgBudzetJ->setObjectName(QStringLiteral("pgBudzetJ"));
    root->addWidget(pgBudzetJ);

    // "Wnioski": the units and their requests with the request commands.
    tabWnioski = requests_->buildRequestPage();
    pgBudzetJ->addTab(tabWnioski, QStringLiteral("Wnioski"));

    // "Plany": the units, the versions, their filters and commands.
    tabPlany = versions_->buildVersionsPage();
    pgBudzetJ->addTab(tabPlany, QStringLiteral("Plany"));

    TabWnioskiInfo = new QWidget;
    TabWnioskiInfo->setObjectName(QStringLiteral("TabWnioskiInfo"));
    pgBudzetJ->addTab(TabWnioskiInfo, QStringLiteral("Informacje dodatkowe"));
    tabWersionInfo = new QWidget;
    tabWersionInfo->setObjectName(QStringLiteral("tabWersionInfo"));
    pgBudzetJ->addTab(tabWersionInfo, QStringLiteral("Informacje dodatkowe"));
    // The same builder makes both position pages; the flag is false for income and expenditure and
    // true for the second pair of flows, whose widgets carry the PR suffix.
    tabBJPoz = positions_->buildPositionPage(false);
    pgBudzetJ->addTab(tabBJPoz, QStringLiteral("Dochody/Wydatki"));
    TabPrzyRoz = positions_->buildPositionPage(true);
    pgBudzetJ->addTab(TabPrzyRoz, QStringLiteral("Przychody/rozchody"));
    tabZadania = tasks_->buildTaskPage();
    pgBudzetJ->addTab(tabZadania, QStringLiteral("Zadania "));

    auto* bottom = new QHBoxLayout;
    btnPrzewWyk = Button(QStringLiteral("Przew. wykonanie"), "btnPrzewWyk", this, bottom);
    chkZadaniaJednostek = new QCheckBox(QStringLiteral("Zadania tylko dla wybranej jednoski"), this);
    chkZadaniaJednostek->setObjectName(QStringLiteral("chkZadaniaJednostek"));
    chkZadaniaJednostek->setChecked(true);
    bottom->addWidget(chkZadaniaJednostek);
    bottom->addStretch();
    btnZapisz = Button(QStringLiteral("Zapisz zmiany do bazy"), "btnZapisz", this, bottom);
    btnPrint = Button(QStringLiteral("Drukuj"), "btnPrint", this, bottom);
    btnClose = Button(QStringLiteral("&Zamknij"), "btnClose", this, bottom);
    btnCloseMenu = new QToolButton(this);
    btnCloseMenu->setObjectName(QStringLiteral("btnCloseMenu"));
    btnCloseMenu->setText(QStringLiteral("Zamknij"));
    btnCloseMenu->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(btnCloseMenu);
    QAction* saveClose = menu->addAction(QStringLiteral("Zamknij i zapisz zmiany"));
    QAction* dropClose = menu->addAction(QStringLiteral("Zamknij bez zapisywania zmian"));
    btnCloseMenu->setMenu(menu);
    // Hidden until prepare decides: in service mode this split button replaces btnClose, otherwise
    // btnClose stays, so exactly one of the two is offered.
    btnCloseMenu->setVisible(false);
    bottom->addWidget(btnCloseMenu);
    root->addLayout(bottom);

    ui::connectGuarded(btnClose, &QPushButton::clicked, this, [this] { close(); });
    // The button's own half does the same as the first menu entry: it closes with saving.
    ui::connectGuarded(btnCloseMenu, &QToolButton::clicked, this, [this] {
        SaveOnClose = true;
        close();
    });
    ui::connectGuarded(saveClose, &QAction::triggered, this, [this] {
        SaveOnClose = true;
        close();
    });
    // CanClose reads this flag and then skips SavePositions. It covers only the position rows: an
    // open edit of a request or a version header is still posted on closing.
    ui::connectGuarded(dropClose, &QAction::triggered, this, [this] {
        SaveOnClose = false;
        close();
    });
    ui::connectGuarded(btnPrint, &QPushButton::clicked, this, [this] { PrintClick(); });
    ui::connectGuarded(btnZapisz, &QPushButton::clicked, this, [this] { SavePositions(); });
    ui::connectGuarded(btnPrzewWyk, &QPushButton::clicked, this, [this] { PrzewWykClick(); });
    ui::connectGuarded(chkZadaniaJednostek, &QCheckBox::clicked, this, [this](bool on) { ZadaniaJednostekClick(on); });
    // Connected after all the tabs have been added, because a tab widget reports a change of
    // current page when its first tab goes in, and pageChanged must not run on a half-built
    // window.
    ui::connectGuarded(pgBudzetJ, &QTabWidget::currentChanged, this, [this](int index) { pageChanged(index); });
    info_->buildMemoEditors();
    info_->buildInfoHeaders();
    // The data module calls this when the commands may have changed. The rights go first, because
    // UpdateStates computes the states from the slots and the unit level that ApplyRights leaves
    // behind.
    dm_.UpdateCommands = [this] {
        ApplyRights();
        UpdateStates();
    };
    dm_.EnablePrint = [this] { btnPrint->setEnabled(true); };
}

// Builds the left side of a page and hands the created filter widgets back through the reference
// parameters. Every grid made here reads the same dm_.qryJB, so the current unit is shared: a move
// in one list is a move for the whole window.
ui::DataGrid* TfrmBudzetJ::unitList(QSplitter* split, QCheckBox*& oneType, QCheckBox*& hide, ui::DataGrid*& types,
                                   const QString& hideCaption, const char* name)
{
    // Giving the splitter as parent is enough to make this its next pane; QSplitter takes in child
    // widgets by itself.
    auto* left = new QWidget(split);
    auto* ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(unitFilterBoxes(oneType, hide, types, hideCaption));
    auto* units = new ui::DataGrid(&dm_.qryJB, left);
    units->setObjectName(QLatin1String(name));
    units->declareColumns(kUnitColumns);
    ll->addWidget(units);
    return units;
}

// The boxes hold no state of their own. Their handlers write the shared flags in dm_.Window, and
// unitFiltersChanged then sets the boxes of both pages from those flags.
QWidget* TfrmBudzetJ::unitFilterBoxes(QCheckBox*& oneType, QCheckBox*& hide, ui::DataGrid*& types, const QString& hideCaption)
{
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    oneType = Box(QStringLiteral("Pokaż tylko jeden typ jednostek"), false, l);
    hide = Box(hideCaption, false, l);
    auto* search = new QToolButton(box);
    search->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    search->setToolTip(QStringLiteral("Wyszukaj jednostkę"));
    l->addWidget(search);
    ui::connectGuarded(search, &QToolButton::clicked, this, [this] { UnitSearch(); });
    auto* band = new ui::CollapsibleBand(QStringLiteral("Typy jednostek"), box);
    types = new ui::DataGrid(&dm_.qryTypyJB, band->content());
    types->declareColumns({{QStringLiteral("TYP_JB"), QStringLiteral("Typ"), 6},
                           {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 30}});
    band->contentLayout()->addWidget(types);
    // The list of unit types is of use only while the filter to one type is on, so it starts
    // hidden and unitFiltersChanged shows it.
    band->setVisible(false);
    l->addWidget(band);
    ui::connectGuarded(oneType, &QCheckBox::clicked, this, [this](bool on) { SetOneUnitType(on); });
    ui::connectGuarded(hide, &QCheckBox::clicked, this, [this](bool on) { SetHideUnitsWithout(on); });
    return box;
}

void TfrmBudzetJ::SetOneUnitType(bool on)
{
    dm_.Window.oneUnitType = on;
    unitFiltersChanged();
}

void TfrmBudzetJ::SetHideUnitsWithout(bool on)
{
    dm_.Window.hideUnitsWithout = on;
    unitFiltersChanged();
}

// Brings the boxes of both pages in line with the shared flags, then saves, refilters and reloads.
// The order matters: the refilter can move the current unit, so pending position rows are written
// while their own unit is still current.
void TfrmBudzetJ::unitFiltersChanged()
{
    for (QCheckBox* b : {chkJedenTyp, chkJedenTypW}) {
        const QSignalBlocker block(b);
        b->setChecked(dm_.Window.oneUnitType);
    }
    for (QCheckBox* b : {chkUkryj, chkUkryjW}) {
        const QSignalBlocker block(b);
        b->setChecked(dm_.Window.hideUnitsWithout);
    }
    // The grid stands in the content of its collapsible band, so two steps up from it is the band
    // itself. A change to the nesting in unitFilterBoxes has to be followed here.
    for (ui::DataGrid* g : {dbgrTypyJB, dbgrTypyJBW}) g->parentWidget()->parentWidget()->setVisible(dm_.Window.oneUnitType);
    // A failed save stops here: the unit list is not refiltered, so the unwritten rows stay with
    // the unit they belong to.
    if (!SavePositions()) return;
    dm_.Refilter();
    UpdateStates();
    if (onPositionPage()) LoadPositions();
}

// Installed on the application, so it sees the events of every object, not only those of this
// window. Returning true ends an event here; the focus branches only prepare data and let the
// event go on to the control.
bool TfrmBudzetJ::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        // This test comes before the check for the window, so the swallowed key combinations are
        // stopped in other windows as well while this one exists.
        if (SwallowedKey(k->key(), k->modifiers())) return true;
        if (e->type() == QEvent::KeyPress) {
            // Once per key (a key a control leaves goes on to its parents as the same event), at
            // a control of this window before the control sees it; nothing without a control.
            auto* w = qobject_cast<QWidget*>(watched);
            // Keys sent to the dialog itself or to another top-level window are left alone. The
            // comparison with lastKey_ keeps a key that climbs from a control to its parents from
            // being handled a second time.
            if (w && w != this && w->window() == this && e != lastKey_) {
                lastKey_ = e;
                // lastKey_ is only an address and a later event may be created at the same one.
                // Clearing it as soon as the event loop runs again keeps a new key press from
                // being mistaken for the old one.
                QTimer::singleShot(0, this, [this] { lastKey_ = nullptr; });
                bool consumed = false;
                ui::RunGuarded(this, [&] { consumed = positions_->handleKey(watched, k); });
                if (consumed) return true;
            }
        }
    }
    if (e->type() == QEvent::FocusIn && watched == rxlcRozdzial) {
        // Entering the chapter picker: the section rule when the chapters are of another section.
        ui::RunGuarded(this, [&] {
            data::MemTable& m = editor_->memBudzet_J_POZ;
            // Nothing is done unless a row is being edited. With chapters of section 801 loaded
            // and a row in section 852 the rule is applied; with both in 801 the list is left as
            // it is. Both codes are trimmed, so padding does not count as a difference.
            if (m.IsEditing() && (dm_.tblRozdz.IsEmpty() ||
                                  dm_.tblRozdz.FieldByName("DZIAL").AsString().trimmed() != m.FieldByName("DZIAL").AsString().trimmed()))
                ApplySectionRule(m, dm_.tblRozdz, dm_.Window.chapterSection, m.FieldByName("DZIAL").AsString());
        });
    }
    if (e->type() == QEvent::FocusIn && (watched == lcPar4 || watched == lcPar4PR))
        ui::RunGuarded(this, [&] { FourthDigitEntered(editor_->memBudzet_J_POZ); });
    return QDialog::eventFilter(watched, e);
}

// Opens the expected-execution window for the current unit and afterwards brings this window back
// to where it was. The unit and the version are noted beforehand, because refreshing the unit list
// can move both.
void TfrmBudzetJ::PrzewWykClick()
{
    const TResolutionFacts r = Resolution();
    const TExpectedExecutionChoice choice = ExpectedExecutionChoice(CurrentFlow, dm_.CurrentYear(), r.typspr, IsPlanMode());
    dm_.LoadExpectedExecution();
    const int unit = dm_.CurrentJb();
    const int version = dm_.CurrentVersion();
    // The date is read only when there is a current resolution; otherwise an invalid QVariant is
    // passed on.
    const QVariant dataU = r.exists ? dm_.Main().qryUchwaly.FieldByName("DATA_U").Value() : QVariant();
    OpenThroughRegistry(QStringLiteral("ShowPrzewidWykonForUnit"), {unit, choice.flow, choice.year, dataU, 0});
    // Back to the unit and the version with the new figures.
    data::RefreshDataSet(dm_.qryJB, QStringLiteral("ID_JB"));
    dm_.qryJB.Locate(QStringLiteral("ID_JB"), unit);
    // A version number of 0 means none was current, so there is nothing to go back to. The unit is
    // located first, since the versions listed are those of a unit.
    if (version) dm_.qryBudzetJ.Locate(QStringLiteral("IDSPRAW"), version);
    dm_.LoadExpectedExecution();
    // The execution figures are shown through calculated fields, so the rows are recalculated
    // before the column totals are summed, and the grids are repainted last.
    if (editor_->memBudzet_J_POZ.Active()) {
        editor_->memBudzet_J_POZ.RecalcFields();
        editor_->ComputeColumnTotals();
        for (ui::DataGrid* g : {dbgrBJPoz, dbgrBJPozPR}) g->viewport()->update();
    }
}

// The flag has to be set before the refresh, because the task list is read again under it. A
// closed list is not opened here.
void TfrmBudzetJ::ZadaniaJednostekClick(bool on)
{
    dm_.Window.tasksOfUnitOnly = on;
    if (dm_.tblZadania.Active()) data::RefreshDataSet(dm_.tblZadania);
    // The positions' task codes and names are looked up in that list.
    if (editor_->memBudzet_J_POZ.Active()) {
        editor_->memBudzet_J_POZ.RecalcFields();
        for (ui::DataGrid* g : {dbgrBJPoz, dbgrBJPozPR}) g->viewport()->update();
    }
}

// A result of 0 means no unit was chosen, and the current unit then stays.
void TfrmBudzetJ::UnitSearch()
{
    const int unit = dictionaries::ShowWybJed(0, this);
    if (unit) dm_.qryJB.Locate(QStringLiteral("ID_JB"), unit);
}

// Without a current resolution the facts keep their defaults and no field is read. The type code
// is trimmed because it is compared with exact codes such as "PB"; a padded value would match none
// of them.
TResolutionFacts TfrmBudzetJ::Resolution() const
{
    TResolutionFacts r;
    const data::DataSet& u = dm_.Main().qryUchwaly;
    r.exists = dm_.CurrentUchwala() != 0;
    if (r.exists) {
        r.typspr = u.FieldByName(QStringLiteral("TYPSPR")).AsString().trimmed();
        r.status = u.FieldByName(QStringLiteral("STATUS")).AsInteger();
        r.podtyp = u.FieldByName(QStringLiteral("PODTYP")).AsInteger();
    }
    return r;
}

// The right slots are read once, for the mode and the resolution current at the first call. Later
// calls only bring the unit's level up to date, so they are cheap enough for UpdateCommands.
// Without a rights object every code counts as rlNone.
void TfrmBudzetJ::ApplyRights()
{
    core::TRights* rights = dm_.Rights();
    if (!rightsLoaded_) {
        const TRightsReading reading = ReadRightSlots(mode_, Resolution(), [rights](const QString& code) {
            return rights ? rights->GetRightLevel(code) : core::rlNone;
        });
        slots_ = reading.rightSlots;
        windowLevel_ = unitLevel_ = reading.unitLevel;
        // No current unit equals -1, so the refresh that follows cannot take the level for already
        // known.
        unitLevelOf_ = -1;
        rightsLoaded_ = true;
    }
    refreshUnitLevel();
}

// Settles the level for the current unit and remembers which unit it was settled for. A move from
// unit 12 to unit 15 asks the database once for 15; a second call with 15 still current falls
// through all the branches and keeps the level.
void TfrmBudzetJ::refreshUnitLevel()
{
    if (!rightsLoaded_) return;
    const int unit = dm_.CurrentJb();
    core::TRights* rights = dm_.Rights();
    // When the slots do not call for a check by unit, or there is no rights object, the window's
    // level holds for every unit.
    if (!UnitLevelNeeded(slots_, windowLevel_) || !rights) {
        unitLevel_ = windowLevel_;
    } else if (!unit) {
        // No unit in view: nothing of a unit may be changed.
        unitLevel_ = core::rlNone;
    } else if (unit != unitLevelOf_) {
        unitLevel_ = UnitLevelAfterMove(slots_, windowLevel_, rights->GetUnitRightLevel(unit));
    }
    // (The same unit again keeps its level: the check reads the database.)
    unitLevelOf_ = unit;
}

// Gathers what BudzetJStates needs from the current records, so the rules for the commands work on
// plain values. A record's fields are read only when that record exists; otherwise its facts stay
// at their defaults.
TBudzetJFacts TfrmBudzetJ::CurrentFacts() const
{
    TBudzetJFacts f;
    f.mode = mode_;
    f.rightSlots = slots_;
    f.unitLevel = unitLevel_;
    f.resolution = Resolution();
    const data::DataSet& v = dm_.qryBudzetJ;
    f.version.exists = dm_.CurrentVersion() != 0;
    if (f.version.exists) {
        f.version.status = v.FieldByName(QStringLiteral("STATUS")).AsInteger();
        f.version.approved = FieldSet(v, "DATAZATW");
    }
    // The request's facts are filled in request mode only. They come after the version's, because
    // hasVersions is taken from the version facts set above.
    if (mode_ == bmWnioski) {
        const data::DataSet& w = dm_.qryWnioski;
        f.request.exists = dm_.CurrentWniosek() != 0;
        if (f.request.exists) {
            f.request.status = w.FieldByName(QStringLiteral("STATUS")).AsInteger();
            f.request.approved = FieldSet(w, "DATAZATW");
            f.request.hasVersions = f.version.exists;
        }
    }
    f.task = taskFacts_;
    // The flow goes into one of two fields: "P" and "R" into flowPR, every other value, including
    // the "Z" of the task page, into flow. The field not used keeps its default.
    if (CurrentFlow == QLatin1String("P") || CurrentFlow == QLatin1String("R"))
        f.flowPR = CurrentFlow;
    else
        f.flow = CurrentFlow;
    return f;
}

// The one place where the facts become enabled or disabled commands. It is called after each move,
// filter or page change, and it recomputes everything instead of adjusting single buttons.
void TfrmBudzetJ::UpdateStates()
{
    // The unit list may have moved without telling (a refilter, a refresh): the level follows it.
    if (dm_.CurrentJb() != unitLevelOf_) refreshUnitLevel();
    states_ = BudzetJStates(CurrentFacts());
    // The level is handed to the data module too, so that both sides work with the same one.
    dm_.Window.UnitRightLevel = unitLevel_;
    btnNowaWersja->setEnabled(states_.newVersion);
    btnNowaWersjaMenu->setEnabled(states_.newVersion);
    mnuNowaWersja->setEnabled(states_.newVersion);
    // Copying needs a version to copy from, besides the right to create a new one.
    btnKopiujWersje->setEnabled(states_.newVersion && dm_.CurrentVersion() != 0);
    mnuKopiujDane->setEnabled(btnKopiujWersje->isEnabled());
    mnuPoprzedniRok->setEnabled(states_.newVersion);
    btnZatwierdz->setEnabled(states_.approveVersion);
    btnArchiwum->setEnabled(states_.archiveVersion);
    btnOstateczna->setEnabled(states_.makeFinal);
    btnPrzepisz->setEnabled(states_.newVersion);
    btnNowyWniosek->setEnabled(states_.newRequest);
    BandNewW->setEnabled(states_.newRequest);
    btnZatwierdzWn->setEnabled(states_.approveRequest);
    btnWeryfikuj->setEnabled(states_.verifyRequest);
    btnWlacz->setEnabled(states_.includeRequest);
    btnUsun->setEnabled(states_.removeRequest);
    btnOdrzuc->setEnabled(states_.rejectRequest);
    btnArchiwumWn->setEnabled(states_.archiveRequest);
    cbWnioski[wbArchiwalne]->setEnabled(states_.archiveRequest);
    if (pnlWniosekNag) pnlWniosekNag->setEnabled(states_.requestHeaderEditable);
    if (SpeedButtonTrescEdit) {
        // One test stands for all three buttons, so they have to be created together.
        SpeedButtonTrescEdit->setEnabled(states_.requestHeaderEditable);
        SpeedButtonUwagiEdit->setEnabled(states_.remarksEdit);
        SpeedButtonUwagiJSTEdit->setEnabled(states_.organRemarksEdit);
    }
    // The version compared with is stored in the version: only where the unit's plan is written.
    if (edID_COMPARE) edID_COMPARE->setReadOnly(!states_.unitWritable);
    // In request mode the printer follows the unit's requests.
    btnPrint->setEnabled(IsWnioskiMode() ? dm_.qryWnioski.Active() && !dm_.qryWnioski.IsEmpty() : states_.printing);
}

// The preparation runs once, on the first show. The flag is set before the work starts, so showing
// the window again does not repeat it, not even after an attempt that failed.
void TfrmBudzetJ::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!prepared_) {
        prepared_ = true;
        ui::RunGuarded(this, [this] { ui::runDataAction([this] { prepare(); }); });
    }
}

// Fits the built window to the mode, the resolution and the rights, then chooses the unit. It
// relies on slots_, so ApplyRights must have run before the window is shown. The progress has
// eight steps, matching the eight StepWaitProgress calls below; a step added or removed changes
// the maximum too.
void TfrmBudzetJ::prepare()
{
    ui::ShowWaitMessage(QStringLiteral("Otwieranie modułu ..."), true);
    ui::SetWaitProgressMax(8);
    // The destructor takes the wait window down on every way out, an exception from a data call
    // included.
    struct Hide {
        ~Hide() { ui::HideWaitMessage(); }
    } hide;
    const TResolutionFacts r = Resolution();
    const bool own = HasOwnVersions(mode_, r);
    const bool service = g_serviceMode && g_serviceMode();
    btnCloseMenu->setVisible(service);
    btnClose->setVisible(!service);
    ui::StepWaitProgress();
    const bool pb = r.exists && r.typspr == QLatin1String("PB");
    btnPrzepisz->setVisible(IsPlanMode() && pb);
    mnuPoprzedniRok->setVisible(IsPlanMode() && pb);
    // Three conditions must hold together: plan mode, a current resolution of type "PB", and a
    // window with versions of its own.
    btnPrzewWyk->setVisible(IsPlanMode() && pb && own);
    // The compare-version edit: the plan-values layout of a window with its own versions.
    const bool changeLayout = IsChangeLayout(mode_, r);
    const bool compare = IsPlanMode() && own && !changeLayout;
    lblID_COMPARE->setVisible(compare);
    edID_COMPARE->setVisible(compare);
    // Under a budget resolution the plan is the organ's: no versions of the unit's own to show.
    dbgrBudzetJ->parentWidget()->setVisible(own);
    dm_.SetPriorPlanParams(changeLayout);
    // The position grids take their headings and the layout's columns now: no page shows them
    // with the memory table's own field names, whatever the unit has.
    if (!gridsLaidOut_) {
        // The layout is chosen once for the window's life, even if prepare should run again.
        gridsLaidOut_ = true;
        positions_->layOutGrids(changeLayout);
    }
    dm_.Window.windowOpen = true;
    dm_.Window.mode = mode_;
    dm_.Window.tasksOfUnitOnly = chkZadaniaJednostek->isChecked();
    chkZadaniaJednostek->setVisible(own);
    dm_.Window.allUnitsLevel = slots_[slAllUnits];
    ui::StepWaitProgress();
    const bool tasksVisible = dm_.Main().GetConfNum(QStringLiteral("WnZad")) == 1 && slots_[slTasks] != core::rlNone;
    // Hiding the shown page moves the tab widget to another one; that is no page change of the
    // user's, so the page guard does not run for it.
    QSignalBlocker pagesQuiet(pgBudzetJ);
    // Either branch hides the other mode's pages. The unit list is shown only when the window was
    // not opened for one fixed unit.
    if (IsPlanMode()) {
        pgBudzetJ->setTabVisible(pgBudzetJ->indexOf(tabWnioski), false);
        pgBudzetJ->setTabVisible(pgBudzetJ->indexOf(TabWnioskiInfo), false);
        pgBudzetJ->setTabVisible(pgBudzetJ->indexOf(tabWersionInfo), own);
        pgBudzetJ->setTabVisible(pgBudzetJ->indexOf(tabZadania), IsProjectResolution(r) && tasksVisible);
        dbgrJB->parentWidget()->setVisible(fixedJbId_ == 0);
    } else {
        pgBudzetJ->setTabVisible(pgBudzetJ->indexOf(tabPlany), false);
        pgBudzetJ->setTabVisible(pgBudzetJ->indexOf(tabWersionInfo), false);
        pgBudzetJ->setTabVisible(pgBudzetJ->indexOf(tabZadania), tasksVisible);
        dbgrJBW->parentWidget()->setVisible(fixedJbId_ == 0);
        setWindowTitle(QStringLiteral("Wnioski"));
        pgBudzetJ->setCurrentWidget(tabWnioski);
    }
    // Hiding tabs may have moved the current page while the signals were blocked, so currentPage_
    // is read again before they are let through.
    currentPage_ = pgBudzetJ->currentIndex();
    pagesQuiet.unblock();
    ui::StepWaitProgress();
    // The archive box is the operator's only way to see and to hide the archived versions: shown
    // exactly with the archived-versions right (read once, so known before the units move),
    // cleared and hidden without it.
    states_ = BudzetJStates(CurrentFacts());
    cbArchiwalna->setVisible(states_.showArchivedBox);
    if (!states_.showArchivedBox) cbArchiwalna->setChecked(false);
    if (IsPlanMode()) versions_->ApplyVersionBoxes();
    {
        // The operator counts as one who decides on requests when any one of these four rights is
        // granted; it affects the starting state of the request boxes in request mode only.
        const bool decides = slots_[slInclude] == core::rlYes || slots_[slReject] == core::rlYes ||
                             slots_[slRemove] == core::rlYes || slots_[slOrganRemarks] == core::rlYes;
        wniosekBoxes_ = InitialWniosekBoxes(IsWnioskiMode() && decides, slots_[slArchived] == core::rlYes);
        // The requests' archive box takes the plans' archive box's state.
        wniosekBoxes_.ticked[wbArchiwalne] = cbArchiwalna->isChecked();
        cbWnioski[wbArchiwalne]->setVisible(wniosekBoxes_.archiveVisible);
        requests_->wniosekBoxesChanged();
    }
    ui::StepWaitProgress();
    // A fixed unit that is not in the list is dropped: with fixedJbId_ 7 and no such unit it
    // becomes 0, and the next line goes to the first unit, as it does when no unit was given.
    if (fixedJbId_ && !dm_.qryJB.Locate(QStringLiteral("ID_JB"), fixedJbId_)) fixedJbId_ = 0;
    if (!fixedJbId_ && dm_.qryJB.Active()) dm_.qryJB.First();
    ui::StepWaitProgress();
    UpdateStates();
    ui::StepWaitProgress();
    {
        QString sort = core::IniValue(QStringLiteral("DBZrFinSort"), {}, QStringLiteral("Settings")).toString().trimmed();
        // A missing or blank setting falls back to sorting by KOD_ZRFIN, so SetZrFinSort does not
        // receive an empty field name.
        if (sort.isEmpty()) sort = QStringLiteral("KOD_ZRFIN");
        SetZrFinSort(sort);
    }
    ui::StepWaitProgress();
    ui::StepWaitProgress();
}

// Decides whether the page being left may be left, and may do work on the way: post a request
// header, save positions, or create a version. The caller must therefore ask once for each change
// and not use it as a mere test.
bool TfrmBudzetJ::PageMayChange(int to)
{
    QWidget* from = pgBudzetJ->widget(currentPage_);
    // A request whose header is being edited is posted; a refused post keeps the page.
    if (dm_.qryWnioski.Active() && dm_.qryWnioski.IsEditing() && !ui::runDataAction([this] { dm_.qryWnioski.Post(); }))
        return false;
    const bool own = HasOwnVersions(mode_, Resolution());
    // Without versions of the unit's own there are no positions to save and no version to demand,
    // so the page may be left freely.
    if (!own) return true;
    if (onPositionPage() || from == tabZadania) {
        // Refused silently while a row is being edited; a failed save keeps the page.
        const data::DataSetState st = editor_->memBudzet_J_POZ.State();
        if (st == data::DataSetState::Edit || st == data::DataSetState::Insert || !editor_->NoEditInProgress()) return false;
        if (!SavePositions()) return false;
    }
    if (from == tabPlany && dm_.CurrentVersion() == 0 && to != currentPage_) {
        ui::dialogs().information(IsPlanMode() ? kNoPlan : kNoRequestVersion);
        return false;
    }
    if (from == tabWnioski && to != currentPage_) {
        if (dm_.CurrentWniosek() == 0) {
            ui::dialogs().information(kNoRequest);
            return false;
        }
        // From here on the request has no version. One that is adopted, archived or rejected gets
        // only the message and the page still changes. With any other status the operator is
        // asked: a refusal, or NewVersion returning 0, keeps the page, and a new version lets the
        // change go on.
        if (dm_.CurrentVersion() != 0) return true;
        const int status = dm_.qryWnioski.FieldByName(QStringLiteral("STATUS")).AsInteger();
        if (status == wsAdopted || status == wsArchived || status == wsRejected) {
            ui::dialogs().information(kNoRequestVersion);
            return true;
        }
        if (!ui::dialogs().confirm(kNoRequestVersion + QStringLiteral("\r") + kAskNewRequestVersion)) return false;
        if (dm_.NewVersion() == 0) return false;
        btnPrint->setEnabled(true);
        return true;
    }
    return true;
}

// The tab widget has already switched when this runs, so the change is undone, checked, and made
// again if allowed. Both switches are made with signals blocked, or they would call this method
// again.
void TfrmBudzetJ::pageChanged(int index)
{
    if (index == currentPage_) return;
    {
        // The page asked for stays out of sight until the guard lets it come: a refusal's message
        // stands over the page being left, not over a page the operator cannot have.
        QSignalBlocker block(pgBudzetJ);
        pgBudzetJ->setCurrentIndex(currentPage_);
    }
    if (!PageMayChange(index)) return;
    {
        QSignalBlocker block(pgBudzetJ);
        pgBudzetJ->setCurrentIndex(index);
    }
    // Set before any loading, because onPositionPage, and whatever asks it, goes by this index.
    currentPage_ = index;
    QWidget* page = pgBudzetJ->widget(index);
    // The information pages read the users again for their person fields.
    if (page == TabWnioskiInfo || page == tabWersionInfo) {
        if (dm_.qryUsers.Active())
            data::RefreshDataSet(dm_.qryUsers);
        else
            dm_.qryUsers.Open();
    }
    // Pages other than these three leave CurrentFlow as it was. FlowChoice and FlowChoicePR keep
    // the last choice of each position page, so coming back to a page restores its own flow.
    if (page == tabZadania)
        CurrentFlow = QStringLiteral("Z");
    else if (page == TabPrzyRoz)
        CurrentFlow = FlowChoicePR;
    else if (page == tabBJPoz)
        CurrentFlow = FlowChoice;
    dm_.Window.CurrentFlow = CurrentFlow;
    if (page == tabBJPoz || page == TabPrzyRoz) {
        // The register as it stands: a task change approved on "Zadania " (or by another desk)
        // names the positions' tasks anew.
        if (HasOwnVersions(mode_, Resolution())) dm_.OpenNewTasksOfVersion(dm_.CurrentVersion());
        // The lists and comparison figures are loaded before LoadPositions further down, so the
        // rows find their lookups ready when they arrive.
        dm_.RefreshTaskLists();
        dm_.LoadLastYearPlan(9, false);
        dm_.LoadExpectedExecution();
        dm_.OpenPriorPlan();
    }
    // Finds the unit's default standard task, the first by KOD_Z among the codes matched below:
    // with SB_01 and SB_02 the id of SB_01 is kept. The value is 0 when there is none or a query
    // fails, and -1 when the window has no versions of its own.
    if (HasOwnVersions(mode_, Resolution())) {
        const QVariantMap p{{QStringLiteral("ID_JB"), dm_.CurrentJb()}};
        const QString where = QStringLiteral(" FROM PB_ZADANIA WHERE ID_JB=:ID_JB AND KOD_Z LIKE 'SB_%' ");
        const db::SqlResult n = dm_.Main().QueryValue(QStringLiteral("SELECT COUNT(*) AS WARTOSC") + where, p);
        DefaultStdTaskId = 0;
        if (n.ok() && n.value.toInt() > 0) {
            const db::SqlResult first =
                dm_.Main().QueryValue(QStringLiteral("SELECT FIRST 1 ID_ZADANIA AS WARTOSC") + where + QStringLiteral("ORDER BY KOD_Z"), p);
            if (first.ok()) DefaultStdTaskId = first.value.toInt();
        }
    } else {
        DefaultStdTaskId = -1;
    }
    if (page == tabBJPoz || page == TabPrzyRoz) {
        editor_->Busy = false;
        LoadPositions();
    }
    if (page == tabZadania) {
        // The editors are bound before the task lists and the positions are loaded; the buttons
        // are updated last, from the loaded rows.
        positions_->bindPositionEditors();
        tasks_->refreshTaskLists();
        LoadPositions();
        UpdateTaskButtons();
        pnlZadButtons->setVisible(states_.taskPanelVisible);
        const bool approving = slots_[slApproveTasks] != core::rlNone;
        for (QPushButton* b : {btnZatwierdzZad, btnZatwierdzZadWszystkie, btnOdtwierdzZad}) b->setVisible(approving);
    }
    // A newly opened page never starts in editing, whatever the state on the page that was left.
    editor_->SetPositionEditing(false);
    editor_->SetZrFinEditing(false);
    const bool notRequests = page != tabWnioski;
    btnPrzewWyk->setEnabled(notRequests);
    chkZadaniaJednostek->setEnabled(notRequests);
    // Comes last, because the states depend on the flow, the version and the positions settled
    // above.
    UpdateStates();
}

// Loads the same comparison figures as a change to a position page, so the printout does not
// depend on such a page having been opened first.
void TfrmBudzetJ::PrintClick()
{
    dm_.LoadLastYearPlan(9, false);
    dm_.LoadExpectedExecution();
    dm_.OpenPriorPlan();
    const TResolutionFacts r = Resolution();
    const int unit = dm_.CurrentJb();
    if (IsPlanMode()) {
        // Printing is refused only when the unit should have a version of its own and none is
        // current. In the change layout, or without own versions, the command goes on with version
        // 0 and the unit alone.
        if (HasOwnVersions(mode_, r) && dm_.CurrentVersion() == 0 && !IsChangeLayout(mode_, r)) {
            ui::dialogs().information(kNoUnitBudgets);
            return;
        }
        OpenThroughRegistry(QStringLiteral("ShowBudzetJdruk"), {dm_.CurrentVersion(), unit});
    } else {
        if (dm_.CurrentVersion() == 0) {
            ui::dialogs().information(kNoRequests);
            return;
        }
        OpenThroughRegistry(QStringLiteral("ShowWnioskiDruk"), {dm_.CurrentVersion(), unit});
    }
}

// Answers whether the window may close, posting open request and version headers and saving the
// positions on the way. A position row still being edited refuses the close even when the operator
// chose to drop the changes.
bool TfrmBudzetJ::CanClose(int)
{
    const data::DataSetState st = editor_->memBudzet_J_POZ.State();
    if (st == data::DataSetState::Edit || st == data::DataSetState::Insert) {
        ui::dialogs().warning(kSaveBeforeClose);
        return false;
    }
    if (dm_.qryWnioski.Active() && dm_.qryWnioski.State() != data::DataSetState::Browse) {
        if (!ui::runDataAction([this] { dm_.qryWnioski.Post(); })) return false;
    }
    if (dm_.qryBudzetJ.Active() && dm_.qryBudzetJ.State() != data::DataSetState::Browse) {
        if (!ui::runDataAction([this] { dm_.qryBudzetJ.Post(); })) return false;
    }
    // Set before the save and left set when the window really closes; only a failed save puts it
    // back, because the editor then stays in use.
    editor_->Busy = true;
    if (SaveOnClose && !SavePositions()) {
        // The save failed: the window stays open with the rows kept.
        editor_->Busy = false;
        return false;
    }
    return true;
}

// Goes by currentPage_, so while a page change is being checked it still answers for the page
// being left.
bool TfrmBudzetJ::onPositionPage() const
{
    QWidget* page = pgBudzetJ->widget(currentPage_);
    return page == tabBJPoz || page == TabPrzyRoz;
}

// The commands of the pages, as the window offers them.
void TfrmBudzetJ::NewVersionClick() { versions_->NewVersionClick(); }
void TfrmBudzetJ::NewVersionWithRequestsClick() { versions_->NewVersionWithRequestsClick(); }
void TfrmBudzetJ::ApproveClick() { versions_->ApproveClick(); }
void TfrmBudzetJ::ArchiveClick() { versions_->ArchiveClick(); }
void TfrmBudzetJ::MakeFinalClick() { versions_->MakeFinalClick(); }
void TfrmBudzetJ::NewWniosekOkClick() { requests_->NewWniosekOkClick(); }
void TfrmBudzetJ::RequestCommandClick(TCommandResult (TdtmBudzetJ::*command)()) { requests_->RequestCommandClick(command); }
void TfrmBudzetJ::ProposeTaskChange(int proposeMode) { tasks_->ProposeTaskChange(proposeMode); }
void TfrmBudzetJ::UpdateTaskButtons() { tasks_->UpdateTaskButtons(); }
void TfrmBudzetJ::LoadPositions() { positions_->LoadPositions(); }
// The result is a gate: on false the rows were not written, and the filter change, page change or
// close that asked for the save has to stop.
bool TfrmBudzetJ::SavePositions() { return positions_->SavePositions(); }
bool TfrmBudzetJ::SwitchFlow(const QString& flow) { return positions_->SwitchFlow(flow); }
void TfrmBudzetJ::TaskViewClicked(bool on) { positions_->TaskViewClicked(on); }
void TfrmBudzetJ::TaskViewChosen(int row) { positions_->TaskViewChosen(row); }
void TfrmBudzetJ::SetZrFinSort(const QString& field) { sources_->SetZrFinSort(field); }
void TfrmBudzetJ::spbUwagiPrzepClick() { info_->spbUwagiPrzepClick(); }
void TfrmBudzetJ::UpdateJustificationButtons() { info_->UpdateJustificationButtons(); }
void TfrmBudzetJ::btnEdPodstPClick() { info_->btnEdPodstPClick(); }
void TfrmBudzetJ::RequestTextEditClick(const QString& column) { info_->RequestTextEditClick(column); }

// Opens the window modally for the mode; a unitId of 0 leaves the choice of unit to the operator.
// Without a main data module it returns without a message.
void ShowBudzetJ(int mode, int unitId, QWidget* parent)
{
    const TBudzetJContext& context = DtmBudzetJContext();
    core::TdtmMain* main = context.main ? context.main() : nullptr;
    if (!main) return;
    const int year = main->CurrentYear().toInt();
    const db::SqlResult units = main->QueryValue(QStringLiteral("select count(*) as wartosc from PB_S_JB where ") + dictionaries::UnitMeetsSql(),
                                                 dictionaries::UnitMeetsParams(dictionaries::TUnitPeriod::Year(year)));
    const bool hasResolution = main->qryUchwaly.Active() && !main->qryUchwaly.IsEmpty();
    // A failed count is passed on as 0 units, so the window is refused rather than opened without
    // knowing whether there are any.
    QString refusal = OpeningRefusal(mode, units.ok() ? units.value.toInt() : 0, hasResolution);
    // The general text is replaced by the unit dictionary's own message for the year in question.
    if (refusal == kNoUnits) refusal = dictionaries::EmptyUnitListMessage(main->DB, dictionaries::TUnitPeriod::Year(year));
    if (!refusal.isEmpty()) {
        ui::dialogs().information(refusal);
        return;
    }
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // The release guard below does not exist yet, so this exit has to restore the cursor itself,
    // and it releases nothing because nothing was acquired.
    if (!TdtmBudzetJ::AcquireInstance(mode)) {
        QApplication::restoreOverrideCursor();
        return;
    }
    // Declared before the form, so it is destroyed after it: the form's destructor still writes to
    // the data module, which must not be released until then.
    struct Release {
        ~Release()
        {
            QApplication::restoreOverrideCursor();
            TdtmBudzetJ::ReleaseInstance();
        }
    } release;
    TfrmBudzetJ form(*dtmBudzetJ(), mode, unitId, parent);
    // Has to come before exec(), since the first show runs prepare, which reads the right slots.
    form.ApplyRights();
    QApplication::restoreOverrideCursor();
    form.exec();
    // The override cursor is a stack, and the guard restores once on leaving. The cursor set
    // before the form was restored for the time of the dialog, so one more is set here; the
    // operator sees the wait cursor while the form is torn down.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

}  // namespace tarvo::unit_budget
