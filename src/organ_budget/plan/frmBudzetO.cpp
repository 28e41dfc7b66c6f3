/*
 * Builds and runs the modal organ budget window, whose tabs cover the budget versions, the unit
 * plans chosen for a plan, the calculated plan, the reports and the initial balances. ShowBudzetO
 * acquires the dictionaries and the data module, constructs the dialog and executes it; the
 * constructor builds the tabs first, then opens the data, and connects the page-change handler
 * last. A change of version comes back from the data module through versionChanged, and CalcPlan
 * turns the chosen unit plans into the plan grids and the totals by unit type. The filter choices
 * and the screen flow sit in State, which the data module reaches by pointer, so the window must
 * be destroyed before the module is released. Actions on versions, unit plans and balances are
 * delegated to work_, those on the plan grids and their filter to plan_, and the code here mainly
 * carries control values to them and refreshes the display afterwards.
 */
#include "organ_budget/plan/frmBudzetO.h"

#include "core/Profile.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/dtmSlwB.h"
#include "organ_budget/reports/frmBudzetORaporty.h"
#include "organ_budget/resolutions/frmKonntrolaB.h"
#include "platform/data/TableModel.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/data/NumberFormat.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/RichText.h"
#include "platform/ui/WaitCursor.h"
#include "unit_budget/WaitScope.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tarvo::organ_budget {

namespace {

// Set while ShowBudzetO has the window on screen and null otherwise. It does not own the form,
// which is a local object of that function.
TfrmBudzetO* g_form = nullptr;

const QString kSettings = QStringLiteral("Settings");
// The constructor reads this entry and the destructor writes it, both under kSettings, so the "w
// groszach" tick survives from one opening of the window to the next.
const QString kGroszeKey = QStringLiteral("BOrg_gr_scr");
const QString kWaitText = QStringLiteral("Proszę czekać ...");

// The list index is cast straight to the enum, so the order of the entries in approvalBox and the
// values of TApprovalChoice must change together.
TApprovalChoice approvalOf(const QComboBox* box) { return static_cast<TApprovalChoice>(box->currentIndex()); }

// The order of the texts is a contract with approvalOf. The first entry becomes current when the
// items are added, so a new box starts on "wszystkie".
QComboBox* approvalBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->addItems({QStringLiteral("wszystkie"), QStringLiteral("zakończone"), QStringLiteral("niezakończone")});
    return box;
}

QPushButton* button(const QString& caption, QWidget* parent, const QString& hint = {})
{
    auto* b = new QPushButton(caption, parent);
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

// "Pokaż projekty": the three status boxes (final and working ticked), the approval choice and
// "Zastosuj"; the versions and the unit plans have one each.
QGroupBox* statusBox(QWidget* parent, QCheckBox*& finalBox, QCheckBox*& workingBox, QCheckBox*& archivedBox, QComboBox*& approval,
                     QPushButton*& apply)
{
    auto* box = new QGroupBox(QStringLiteral("Pokaż projekty"), parent);
    auto* layout = new QVBoxLayout(box);
    finalBox = new QCheckBox(QStringLiteral("wersja ostateczna"), box);
    workingBox = new QCheckBox(QStringLiteral("wersja robocza"), box);
    archivedBox = new QCheckBox(QStringLiteral("wersja robocza archiwalna"), box);
    finalBox->setChecked(true);
    workingBox->setChecked(true);
    approval = approvalBox(box);
    // The button is handed back unconnected and each of the two callers ties it to its own filter.
    // Ticking a box therefore filters nothing until "Zastosuj" is pressed.
    apply = button(QStringLiteral("Zastosuj"), box);
    for (QWidget* w : std::initializer_list<QWidget*>{finalBox, workingBox, archivedBox, approval, apply}) layout->addWidget(w);
    return box;
}

// Fields and captions are matched by position, so the two lists need the same length and order.
void setHeaders(ui::DataGrid* grid, const QStringList& fields, const QStringList& captions)
{
    grid->tableModel()->setColumns(fields, captions);
}

}  // namespace

// Returns null while no window is open, so a caller has to test the result before using it.
TfrmBudzetO* frmBudzetO() { return g_form; }

// Keeps dm and ini by reference and pointer without owning them, so both must outlive the window;
// work_ and plan_ are owned. ini may be null, in which case the amount setting is neither read nor
// saved.
TfrmBudzetO::TfrmBudzetO(TdtmBudzetO& dm, const TBudzetORights& rights, core::TProfile* ini, QWidget* parent)
    : ui::GuardedDialog(parent), dm_(dm), ini_(ini), work_(std::make_unique<TBudzetOWork>(dm)),
      plan_(std::make_unique<TBudzetOPlanPage>(dm, State, Selections))
{
    setObjectName(QStringLiteral("frmBudzetO"));
    setWindowTitle(QStringLiteral("Budżet organu"));
    // The rights go in before the pages are built, because buildBalancesPage reads them to decide
    // whether the amounts may be edited.
    work_->Rights = rights;
    // The module now points into this object. The destructor has to reset the pointer before State
    // disappears.
    dm_.Window = &State;
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    lblUchwala = new QLabel(this);
    lblWersja = new QLabel(this);
    head->addWidget(lblUchwala);
    head->addStretch();
    head->addWidget(lblWersja);
    layout->addLayout(head);

    // The pg constants are used as tab indices, so the order of the addTab calls below is fixed:
    // versions, unit plans, plan, reports, balances. A page inserted between them would shift
    // which tabs get hidden or selected.
    Pages = new QTabWidget(this);
    buildVersionsPage();
    buildUnitPlansPage();
    buildPlanPage();
    Raporty = new TfrmBudzetORaporty(dm_, BudzetODrukEnv(dm_), &Selections, Pages);
    Raporty->Druk().WritesOrganBudget = rights.bo == core::rlReadWrite;
    Pages->addTab(Raporty, QStringLiteral("Raporty i wydruki"));
    buildBalancesPage();
    layout->addWidget(Pages, 1);
    // "Wybór" of the print parameters.
    dictionaries::TdtmSlwB* slw = dictionaries::dtmSlwB();
    // The task groups come from the shared dictionary when it is loaded and otherwise from the
    // data module's own query. The casts give both branches the common base type that the
    // conditional expression needs.
    Wybor = new TWyborPage(dm_, Selections,
                           slw ? static_cast<data::DataSet&>(slw->tblS_GrupyZ) : static_cast<data::DataSet&>(dm_.qryPB_S_GRUPYZ), this);
    for (TMarkGrid* g : {Wybor->gridRozdzSel, Wybor->gridZadNSel, Wybor->gridRodzZ}) AddSelectionGrid(g);
    // Passed as a function and not as a value, so the selection page gets the report flows as they
    // stand at the moment it asks.
    Wybor->ReportFlows = [this] { return Raporty->Druk().ReportFlows; };
    Raporty->PlaceSelectionPage(Wybor);

    auto* foot = new QHBoxLayout;
    btnRevoke = button(QStringLiteral("!"), this);
    btnRevoke->setVisible(work_->RevokeVisible());
    auto* close = button(QStringLiteral("Zamknij"), this);
    foot->addWidget(btnRevoke);
    foot->addStretch();
    foot->addWidget(close);
    layout->addLayout(foot);
    ui::connectGuarded(close, &QPushButton::clicked, this, [this] { accept(); });
    ui::connectGuarded(btnRevoke, &QPushButton::clicked, this, [this] {
        work_->Revoke();
        // The window follows the resolution's new state at once: an open resolution has nothing to
        // revoke, and the version's pages and buttons are those of its type and status.
        btnRevoke->setVisible(work_->RevokeVisible());
        versionChanged();
    });

    // Opening.
    const TUchwala u = dm_.CurrentUchwala();
    // The two-argument arg() fills both places in one pass, so a percent sign inside the
    // resolution number cannot be mistaken for a placeholder.
    lblUchwala->setText(QStringLiteral("Uchwała %1 z dnia %2")
                            .arg(dm_.Main().qryUchwaly.FieldByName("NR_U").AsString(), u.dataU.toString(data::kDateFormat)));
    // The starting flow has to agree with rbFlow1, which buildPlanPage ticked as "Dochody". The
    // window state, the data module and the dictionary get the same value, and ApplyFlow later
    // compares against the one in State.
    State.ScreenFlow = QStringLiteral("D");
    dm_.ScreenFlow = State.ScreenFlow;
    if (dictionaries::TdtmSlwB* slw = dictionaries::dtmSlwB()) slw->SetOrganReportFlows(State.ScreenFlow);
    // Hooked up once the pages exist, because versionChanged writes to their buttons, labels and
    // remark fields.
    dm_.OnVersionChanged = [this] { versionChanged(); };
    if (!dm_.qryBudzetO.Active()) dm_.qryBudzetO.Open();
    // Carries the initial ticks into State, so the list starts with final and working versions and
    // without the archived ones.
    ApplyVersionFilter();
    // The plan and report tabs have nothing to show before a calculation; CalcPlan makes both
    // visible.
    setPageVisible(pgPlan, false);
    setPageVisible(pgReports, false);
    dm_.qryBudzetO.First();
    // With podtyp 0 the window works from the unit plans page and hides the version list. The page
    // is changed first, since hiding the current tab would make the tab widget pick another one by
    // itself.
    if (u.podtyp == 0) {
        GoToPage(pgUnitPlans);
        setPageVisible(pgVersions, false);
    }
    if (ini_) {
        ini_->SetSection(kSettings);
        ini_->SetEntry(kGroszeKey);
        // A stored text other than exactly YES leaves the amounts in whole units. Ticking the box
        // here already fires its toggled handler, so the plan grids must exist by now.
        cbGrosze->setChecked(ini_->GetText() == QLatin1String("YES"));
    }
    // Needed even after the setting was read: toggled is not emitted when the box stays unticked,
    // and the format would then not have been set at all.
    plan_->SetAmountFormat(cbGrosze->isChecked());
    SetGridVis();
    versionChanged();
    Raporty->FormShow();
    // Connected after the opening steps, so the page changes made above do not run through this
    // handler.
    ui::connectGuarded(Pages, &QTabWidget::currentChanged, this, [this](int page) {
        // The tab widget has already switched when the signal arrives. On a refusal it is put back
        // to page_, with its signals blocked so that going back does not call this handler again.
        if (!GoToPage(page)) {
            const QSignalBlocker block(Pages);
            Pages->setCurrentIndex(page_);
        }
    });
    resize(980, 640);
}

// Asks about an unsaved choice of unit plans before the window may close. Yes closes it only if
// the save succeeds, No goes on without saving, and Cancel or a dismissed question keeps it open.
bool TfrmBudzetO::CanClose(int result)
{
    if (work_->UnsavedChoice()) {
        const ui::Button b = ui::dialogs().ask(ui::DialogKind::Confirmation, kAskSaveChoice, {ui::Button::Yes, ui::Button::No, ui::Button::Cancel},
                                               ui::Button::Cancel);
        if (b == ui::Button::Cancel || b == ui::Button::None) return false;
        if (b == ui::Button::Yes && !work_->SaveVersion(false, true)) return false;
    }
    return ui::GuardedDialog::CanClose(result);
}

TfrmBudzetO::~TfrmBudzetO()
{
    // cbGrosze can still be read here, because child widgets are deleted by the QWidget base
    // destructor, which runs after this body.
    if (ini_) {
        ini_->SetSection(kSettings);
        ini_->SetEntry(kGroszeKey);
        ini_->SetText(cbGrosze->isChecked() ? QStringLiteral("YES") : QStringLiteral("NO"));
    }
    // The module lives on after the window. Without these two resets it would keep a callback into
    // a destroyed object and a pointer to its State.
    dm_.OnVersionChanged = nullptr;
    dm_.Window = nullptr;
    if (dictionaries::TdtmSlwB* slw = dictionaries::dtmSlwB()) slw->SetOrganReportFlows(QString());
}

// Puts the version list with its remark on the left and the filter and version actions on the
// right. The action handlers share one adapter, so each of them ends by recomputing which buttons
// are enabled.
void TfrmBudzetO::buildVersionsPage()
{
    auto* page = new QWidget(Pages);
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    gridVersions = new ui::DataGrid(&dm_.qryBudzetO, page);
    setHeaders(gridVersions, {QStringLiteral("c_status"), QStringLiteral("WERSJA"), QStringLiteral("DATAROZP"), QStringLiteral("DATAZATW")},
               {QStringLiteral("Status"), QStringLiteral("Wersja"), QStringLiteral("Rozpoczęcie"), QStringLiteral("Zatwierdzenie")});
    gridVersions->tableModel()->cellRole = [this](int row, int column, int role) -> QVariant {
        const data::DataSet& ds = dm_.qryBudzetO;
        // Values are read by row number and not from the current record, because the grid paints
        // rows other than the selected one.
        const int status = ds.ValueAt(row, ds.FieldByName("STATUS").Index()).toInt();
        const bool approved = !ds.ValueAt(row, ds.FieldByName("DATAZATW").Index()).isNull();
        const bool selected = row == ds.CurrentIndex();
        if (role == Qt::FontRole && approved) {
            QFont f = font();
            f.setBold(true);
            return f;
        }
        // A final version stands out as red text on yellow. When it is the current row the pair
        // becomes yellow text on blue, so the selection remains visible; the text half of the pair
        // is chosen under ForegroundRole below.
        if (role == Qt::BackgroundRole && status == bosFinal) return QColor(selected ? Qt::blue : Qt::yellow);
        if (role == Qt::ForegroundRole) {
            if (status == bosFinal) return QColor(selected ? Qt::yellow : Qt::red);
            if (status == bosArchived) return palette().color(QPalette::Disabled, QPalette::WindowText);
            // Column 3 holds the approval date. For a version without one the text takes the
            // cell's own background colour and so does not show. The status tests come first, so a
            // final or archived row does not get this far.
            if (column == 3 && !approved) return palette().color(QPalette::Base);
        }
        // An empty QVariant means that no rule applies and the model's normal appearance stays.
        return {};
    };
    gridVersions->setContextMenuPolicy(Qt::CustomContextMenu);
    ui::connectGuarded(gridVersions, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* verify = menu.addAction(QStringLiteral("Weryfikacja ..."));
        // exec returns null when the menu is dismissed, which matches no action. The position is
        // relative to the viewport and not to the whole grid, hence the mapping through
        // viewport().
        if (menu.exec(gridVersions->viewport()->mapToGlobal(at)) == verify) ShowKontrolaB(dm_.SelectedVersion(), 0, this);
    });
    left->addWidget(gridVersions, 1);
    memUwagi = new QTextEdit(page);
    memUwagi->setReadOnly(true);
    left->addWidget(memUwagi);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    QPushButton* apply = nullptr;
    right->addWidget(statusBox(page, cbFinal, cbWorking, cbArchived, cbApproval, apply));
    btnNowaZmiana = button(QStringLiteral("Nowa zmiana"), page);
    btnOstateczna = button(QStringLiteral("Wersja ostateczna"), page);
    btnArchiwum = button(QStringLiteral("Przenieś do archiwum"), page);
    btnUsun = button(QStringLiteral("Usuń wersję"), page);
    btnZatwierdz = button(QStringLiteral("Zatwierdź"), page);
    for (QWidget* w : std::initializer_list<QWidget*>{btnNowaZmiana, btnOstateczna, btnArchiwum, btnUsun, btnZatwierdz}) right->addWidget(w);
    right->addStretch();
    layout->addLayout(right);
    Pages->addTab(page, QStringLiteral("Plany organu"));

    // Refiltering may leave a different version current, so the buttons are recomputed right after
    // it.
    ui::connectGuarded(apply, &QPushButton::clicked, this, [this] {
        ApplyVersionFilter();
        SetButtonsByStatus();
    });
    // Makes a click handler out of a TBudzetOWork method. The returned lambda copies this and op,
    // since it outlives the builder method, and it refreshes the buttons whether the action
    // reports true or false.
    const auto after = [this](bool (TBudzetOWork::*op)()) {
        return [this, op] {
            ((*work_).*op)();
            SetButtonsByStatus();
        };
    };
    ui::connectGuarded(btnNowaZmiana, &QPushButton::clicked, this, after(&TBudzetOWork::NewChange));
    ui::connectGuarded(btnOstateczna, &QPushButton::clicked, this, after(&TBudzetOWork::MakeFinal));
    ui::connectGuarded(btnArchiwum, &QPushButton::clicked, this, after(&TBudzetOWork::Archive));
    ui::connectGuarded(btnUsun, &QPushButton::clicked, this, after(&TBudzetOWork::DeleteVersion));
    ui::connectGuarded(btnZatwierdz, &QPushButton::clicked, this, after(&TBudzetOWork::Approve));
}

// Lists the unit plan versions from which the organ plan is calculated, with a side panel that
// compares the final and working versions by unit. Handlers that change the choice end with
// ShowChosenCount, so the label keeps matching it.
void TfrmBudzetO::buildUnitPlansPage()
{
    auto* page = new QWidget(Pages);
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    gridPlanyJ = new ui::DataGrid(&dm_.memPlanyJ, page);
    setHeaders(gridPlanyJ,
               {QStringLiteral("KOD_JB"), QStringLiteral("c_Status"), QStringLiteral("WERSJA"), QStringLiteral("DATAROZP"),
                QStringLiteral("DATAZATW"), QStringLiteral("wybrany")},
               {QStringLiteral("Jednostka"), QStringLiteral("Status"), QStringLiteral("Wersja"), QStringLiteral("Rozpoczęcie"),
                QStringLiteral("Zatwierdzenie"), QStringLiteral("Do planu")});
    // A double click changes the choice of a version. The count is rewritten only if ToggleChoice
    // reports true.
    ui::connectGuarded(gridPlanyJ, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) {
        if (work_->ToggleChoice()) ShowChosenCount();
    });
    // Its columns stay in sight also while the versions show beside it.
    gridPlanyJ->stretchField(QStringLiteral("wybrany"));
    left->addWidget(gridPlanyJ, 1);
    lblWybrano = new QLabel(page);
    left->addWidget(lblWybrano);
    memUwagiJ = new QTextEdit(page);
    memUwagiJ->setReadOnly(true);
    memUwagiJ->setMaximumHeight(60);
    left->addWidget(memUwagiJ);
    // The row number is ignored, because showUnitPlanRemark reads the current record of memPlanyJ
    // itself.
    ui::connectGuarded(gridPlanyJ->tableModel(), &data::TableModel::currentRowChanged, this, [this](int) { showUnitPlanRemark(); });
    pnlWersje = new QWidget(page);
    auto* wersje = new QVBoxLayout(pnlWersje);
    wersje->setContentsMargins(0, 0, 0, 0);
    gridOJSum = new ui::DataGrid(&dm_.memOJ_Sum, pnlWersje);
    gridOJSum->tableModel()->setColumns({QStringLiteral("KOD_JB"), QStringLiteral("Ostat"), QStringLiteral("RobVer")},
                                        {QStringLiteral("Jenostka"), QStringLiteral("Wersja ostateczna"), QStringLiteral("Wersja robocza (max)")});
    gridOJSum->tableModel()->cellRole = [this](int row, int column, int role) -> QVariant {
        // A unit without a final version: its cell in red.
        if (role != Qt::BackgroundRole || column != 1) return {};
        const data::DataSet& ds = dm_.memOJ_Sum;
        // A value of spaces alone is trimmed away and counts as no final version. Both branches
        // are QVariant, so a unit that has a version gets an empty one and keeps the normal
        // background.
        return ds.ValueAt(row, ds.FieldByName("Ostat").Index()).toString().trimmed().isEmpty() ? QVariant(QColor(Qt::red)) : QVariant();
    };
    // Its three columns stand whole beside the unit plans (a summary read only: no row marker).
    gridOJSum->verticalHeader()->hide();
    gridOJSum->stretchField(QStringLiteral("RobVer"));
    wersje->addWidget(gridOJSum, 1);
    btnWersjeOK = button(QStringLiteral("OK"), pnlWersje);
    wersje->addWidget(btnWersjeOK, 0, Qt::AlignRight);
    pnlWersje->setVisible(false);
    layout->addLayout(left, 1);
    layout->addWidget(pnlWersje);

    auto* right = new QVBoxLayout;
    btnLicz = button(QStringLiteral("Licz plan organu"), page);
    btnZapiszNowa = button(QStringLiteral("Zapisz jako nową wersję"), page);
    btnZapisz = button(QStringLiteral("Zapisz"), page);
    btnWszystkie = button(QStringLiteral("Wszystkie"), page, QStringLiteral("Zaznacz wszystkie"));
    btnZadne = button(QStringLiteral("Żadne"), page, QStringLiteral("Usuń zaznaczenie"));
    btnOstat = button(QStringLiteral("OSTAT"), page, QStringLiteral("Zaznacz wszystkie wersje ostateczne"));
    btnPokazWersje = button(QStringLiteral("Pokaż wersje"), page);
    for (QWidget* w : std::initializer_list<QWidget*>{btnLicz, btnZapiszNowa, btnZapisz, btnWszystkie, btnZadne, btnOstat, btnPokazWersje})
        right->addWidget(w);
    QPushButton* apply = nullptr;
    boxPlanyFilter = statusBox(page, cbPlFinal, cbPlWorking, cbPlArchived, cbPlApproval, apply);
    right->addWidget(boxPlanyFilter);
    right->addStretch();
    // After the filter, the count and the remark are refreshed too, because the current row may
    // have gone from the list.
    ui::connectGuarded(apply, &QPushButton::clicked, this, [this] {
        ApplyUnitPlanFilter();
        ShowChosenCount();
        showUnitPlanRemark();
    });
    ui::connectGuarded(btnPokazWersje, &QPushButton::clicked, this, [this] { pnlWersje->setVisible(!pnlWersje->isVisible()); });
    ui::connectGuarded(btnWersjeOK, &QPushButton::clicked, this, [this] { pnlWersje->setVisible(false); });
    layout->addLayout(right);
    Pages->addTab(page, QStringLiteral("Plany jednostkowe"));

    ui::connectGuarded(btnLicz, &QPushButton::clicked, this, &TfrmBudzetO::CalcPlan);
    // The first argument separates the two save buttons: false here, true for the new version. The
    // same false, true pair is used when CanClose saves. The page is refreshed whatever the save
    // returns.
    ui::connectGuarded(btnZapisz, &QPushButton::clicked, this, [this] {
        work_->SaveVersion(false, true);
        SetButtonsByStatus();
        ShowChosenCount();
        showUnitPlanRemark();
    });
    ui::connectGuarded(btnZapiszNowa, &QPushButton::clicked, this, [this] {
        work_->SaveVersion(true, true);
        SetButtonsByStatus();
        ShowChosenCount();
        showUnitPlanRemark();
    });
    // The counterpart of the adapter on the versions page, for methods without a result. It
    // refreshes the count and leaves the version buttons alone.
    const auto choice = [this](void (TBudzetOWork::*op)()) {
        return [this, op] {
            ((*work_).*op)();
            ShowChosenCount();
        };
    };
    ui::connectGuarded(btnWszystkie, &QPushButton::clicked, this, choice(&TBudzetOWork::ChooseAll));
    ui::connectGuarded(btnZadne, &QPushButton::clicked, this, choice(&TBudzetOWork::ChooseNone));
    ui::connectGuarded(btnOstat, &QPushButton::clicked, this, choice(&TBudzetOWork::ChooseFinal));
}

// Makes one plan grid over the given dataset, with the column set and shading of the given level.
// The three context menu actions must already exist, so buildPlanPage creates them before calling
// this.
ui::DataGrid* TfrmBudzetO::planGrid(data::DataSet& ds, int level, bool fromParagraph, QWidget* parent)
{
    auto* grid = new ui::DataGrid(&ds, parent);
    QStringList fields, captions;
    for (const TPlanColumn& c : PlanColumns()) {
        // The grid that starts from the paragraph does without columns 1 and 2. SetGridVis
        // therefore has to cope with fields a grid does not contain.
        if (fromParagraph && (c.number == 1 || c.number == 2)) continue;
        fields << c.field;
        captions << PlanColumnHeader(c, false);
    }
    grid->tableModel()->setColumns(fields, captions);
    // The columns a level leaves empty in the button-face colour, the others in the window colour.
    const std::array<bool, 4> empty = LevelEmptyColumns(level);
    // The lambda copies the grid pointer and the flags, because it runs on painting, long after
    // this method has returned. The row is ignored: the colour depends on the level and the column
    // alone.
    grid->tableModel()->cellRole = [this, grid, empty](int, int column, int role) -> QVariant {
        if (role != Qt::BackgroundRole) return {};
        // The order of these names must follow the flags from LevelEmptyColumns, since entry i of
        // one is paired with entry i of the other. Columns are looked up by field, so the shading
        // stays right when a grid has fewer of them.
        static const char* detail[] = {"ROZDZIAL", "PAR", "PAR4", "KOD_Z"};
        for (int i = 0; i < 4; ++i)
            if (grid->tableModel()->columnOfField(QLatin1String(detail[i])) == column)
                return palette().color(empty[i] ? QPalette::Button : QPalette::Base);
        return {};
    };
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Leaves room for three lines of header text: with a font height of 16 pixels the header is at
    // least 56 high.
    grid->horizontalHeader()->setMinimumHeight(fontMetrics().height() * 3 + 8);
    // The menu is formed from the grid's own actions. The same three objects are added to each
    // plan grid, so the tick beside "Filtruj" is the same in all of them.
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid->addAction(actParametry);
    grid->addAction(actFiltruj);
    grid->addAction(actWydrukRoboczy);
    return grid;
}

// Builds the level and flow choosers, the plan grids, the totals and the filter band. Default
// choices are set before their handlers are connected, so building the page starts no level or
// flow change.
void TfrmBudzetO::buildPlanPage()
{
    auto* page = new QWidget(Pages);
    auto* layout = new QVBoxLayout(page);
    actParametry = new QAction(QStringLiteral("Parametry filtrowania"), this);
    actFiltruj = new QAction(QStringLiteral("Filtruj"), this);
    actFiltruj->setCheckable(true);
    actWydrukRoboczy = new QAction(QStringLiteral("Wydruk roboczy"), this);
    // Raporty is created only after this page. The handler captures this and reads the member when
    // the action is triggered, by which time it has been set.
    ui::connectGuarded(actWydrukRoboczy, &QAction::triggered, this, [this] { Raporty->mnuPrintClick(); });

    auto* top = new QHBoxLayout;
    boxLevel = new QGroupBox(page);
    auto* levels = new QHBoxLayout(boxLevel);
    // The position of a name is also its level number: rbLevel and gridLevel are indexed by the pl
    // constants, so those must run from 0 to 3 in this order.
    const char* levelNames[] = {"zadania", "paragrafy", "działy", "rozdziały"};
    for (int i = 0; i < 4; ++i) {
        rbLevel[i] = new QRadioButton(QString::fromUtf8(levelNames[i]), boxLevel);
        levels->addWidget(rbLevel[i]);
    }
    rbLevel[plZadania]->setChecked(true);
    boxFlow = new QGroupBox(page);
    auto* flows = new QHBoxLayout(boxFlow);
    rbFlow1 = new QRadioButton(QStringLiteral("Dochody"), boxFlow);
    rbFlow2 = new QRadioButton(QStringLiteral("Wydatki"), boxFlow);
    rbFlow1->setChecked(true);
    flows->addWidget(rbFlow1);
    flows->addWidget(rbFlow2);
    cbGrosze = new QCheckBox(QStringLiteral("w groszach"), page);
    top->addWidget(boxLevel);
    top->addWidget(boxFlow);
    top->addStretch();
    top->addWidget(cbGrosze);
    layout->addLayout(top);

    PlanPages = new QTabWidget(page);
    stackLevels = new QStackedWidget(PlanPages);
    // SetLevel passes the level straight to the stack as an index, so the grids have to be added
    // in the numeric order of the levels.
    for (int level : {plZadania, plParagrafy, plDzialy, plRozdzialy}) {
        gridLevel[level] = planGrid(plan_->LevelDataSet(level), level, false, stackLevels);
        stackLevels->addWidget(gridLevel[level]);
    }
    gridPlan = gridLevel[plZadania];
    PlanPages->addTab(stackLevels, QStringLiteral("Dochody i wydatki"));
    // Runs on qryBOrg0, the dataset from which ShowFilterPanel also takes the current position.
    gridPlanPR = planGrid(dm_.qryBOrg0, plZadania, true, PlanPages);
    PlanPages->addTab(gridPlanPR, QStringLiteral("Przychody i rozchody"));

    auto* razem = new QWidget(PlanPages);
    auto* razemLayout = new QVBoxLayout(razem);
    tblSumy = new QTableWidget(razem);
    tblSumy->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblSumy->setSelectionBehavior(QAbstractItemView::SelectRows);
    razemLayout->addWidget(tblSumy, 1);
    lblPanel = new QLabel(razem);
    razemLayout->addWidget(lblPanel);
    auto* panel = new QHBoxLayout;
    tblPanel = new QTableWidget(4, 3, razem);
    tblPanel->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblPanel->setVerticalHeaderLabels({QStringLiteral("Dochody"), QStringLiteral("Wydatki"), QStringLiteral("Przychody"), QStringLiteral("Rozchody")});
    // Five sections are one for the header and four for the flows. With a section size of 30
    // pixels the limit is 158, so the totals table above gets the remaining height.
    tblPanel->setMaximumHeight(tblPanel->verticalHeader()->defaultSectionSize() * 5 + 8);
    tblPanel->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    panel->addWidget(tblPanel, 1);
    auto* balances = new QFormLayout;
    lblDW = new QLabel(razem);
    lblPR = new QLabel(razem);
    lblDPWR = new QLabel(razem);
    balances->addRow(QStringLiteral("D-W"), lblDW);
    balances->addRow(QStringLiteral("P-R"), lblPR);
    balances->addRow(QStringLiteral("DP-WR"), lblDPWR);
    panel->addLayout(balances);
    razemLayout->addLayout(panel);
    btnUsunZaznSumy = button(QStringLiteral("Usuń zaznaczenie"), razem);
    btnUsunZaznSumy->setVisible(false);
    razemLayout->addWidget(btnUsunZaznSumy);
    PlanPages->addTab(razem, QStringLiteral("RAZEM"));
    layout->addWidget(PlanPages, 1);
    layout->addWidget(buildFilterBand(page));
    Pages->addTab(page, QStringLiteral("Plan organu"));

    ui::connectGuarded(tblSumy, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { ToggleSumyMark(row); });
    ui::connectGuarded(tblSumy, &QTableWidget::currentCellChanged, this, [this](int, int, int, int) { ShowSumyPanel(); });
    // The space bar marks a row as a double click does; eventFilter handles it.
    tblSumy->installEventFilter(this);
    ui::connectGuarded(btnUsunZaznSumy, &QPushButton::clicked, this, [this] {
        const int row = tblSumy->currentRow();
        Sumy.ClearMarks();
        ShowSumy();
        if (row >= 0) tblSumy->setCurrentCell(row, 0);
    });
    // Choosing a level emits toggled twice, once for the button going off and once for the one
    // going on. Only the second may call SetLevel.
    for (int level : {plZadania, plParagrafy, plDzialy, plRozdzialy})
        ui::connectGuarded(rbLevel[level], &QRadioButton::toggled, this, [this, level](bool on) {
            if (on) SetLevel(level);
        });
    // One connection is enough: the two buttons exclude each other, so rbFlow1 toggles on a change
    // in either direction.
    ui::connectGuarded(rbFlow1, &QRadioButton::toggled, this, [this](bool) { ApplyFlow(); });
    // Page 0 offers levels and flows, page 1 flows under other names, page 2 neither. Going from
    // page 0 to 1 with the first button ticked changes the flow from D to P, although no button
    // was clicked, so ApplyFlow has to run here.
    ui::connectGuarded(PlanPages, &QTabWidget::currentChanged, this, [this](int sub) {
        boxLevel->setVisible(sub == 0);
        boxFlow->setVisible(sub != 2);
        rbFlow1->setText(sub == 1 ? QStringLiteral("Przychody") : QStringLiteral("Dochody"));
        rbFlow2->setText(sub == 1 ? QStringLiteral("Rozchody") : QStringLiteral("Wydatki"));
        if (sub != 2) ApplyFlow();
    });
    // The grids need only a repaint to show the new format, but tblSumy holds finished texts and
    // has to be filled again.
    ui::connectGuarded(cbGrosze, &QCheckBox::toggled, this, [this](bool on) {
        plan_->SetAmountFormat(on);
        for (ui::DataGrid* g : {gridLevel[0], gridLevel[1], gridLevel[2], gridLevel[3], gridPlanPR}) g->viewport()->update();
        ShowSumy();
    });
    ui::connectGuarded(actParametry, &QAction::triggered, this, [this] { ShowFilterPanel(); });
    // triggered comes from the user and not from setChecked, so FilterApply can set the tick on
    // this action without being called a second time.
    ui::connectGuarded(actFiltruj, &QAction::triggered, this, [this](bool on) { FilterApply(on); });
}

// Builds the filter panel and returns it folded and hidden. The tick boxes here are only controls:
// their values reach plan_ when takeBoxes copies them.
QWidget* TfrmBudzetO::buildFilterBand(QWidget* parent)
{
    bndFiltr = new ui::CollapsibleBand(QStringLiteral("Parametry filtrowania"), parent);
    FiltrPages = new QTabWidget(bndFiltr->content());
    // "Podziałka": the boxes beside the values of the current position.
    auto* podzialka = new QWidget(FiltrPages);
    auto* grid = new QGridLayout(podzialka);
    // Each row holds the addresses of the members to be filled, so a single loop creates the boxes
    // and labels. The order here is the order on the page.
    const std::pair<const char*, std::pair<QCheckBox**, QLabel**>> boxes[] = {
        {"Filtruj ten dział", {&cbFD, &lblFD}},
        {"Filtruj ten rozdział", {&cbFR, &lblFR}},
        {"Filtruj ten paragraf", {&cbFP, &lblFP}},
        {"Filtruj tę 4. cyfrę paragrafu", {&cbFP4, &lblFP4}},
        {"Filtruj to zadanie (wg kodu)", {&cbFZ, &lblFZ}},
    };
    int row = 0;
    for (const auto& [caption, widgets] : boxes) {
        *widgets.first = new QCheckBox(QString::fromUtf8(caption), podzialka);
        *widgets.second = new QLabel(podzialka);
        grid->addWidget(*widgets.second, row, 0);
        grid->addWidget(*widgets.first, row, 1);
        // clicked reacts to the user alone. Boxes changed from code do not recolour the tab, which
        // is why FilterClear and prepareFilterPanel set the colour of tab 0 themselves.
        ui::connectGuarded(*widgets.first, &QCheckBox::clicked, this, [this](bool on) {
            FiltrPages->tabBar()->setTabTextColor(0, on ? QColor(Qt::red) : palette().color(QPalette::WindowText));
        });
        ++row;
    }
    FiltrPages->addTab(podzialka, QStringLiteral("Podziałka"));
    // "Zadania": the task kinds; "Grupy zadań": the non-statutory groups of the screen flow.
    dictionaries::TdtmSlwB* slw = dictionaries::dtmSlwB();
    // Builds one page with a list and a tick box, and returns both through the references. It
    // listens to toggled, so a tick set from code, as for the group in prepareFilterPanel,
    // recolours the tab as well.
    const auto listPage = [&](data::DataSet& ds, const QString& box, QCheckBox*& check, ui::DataGrid*& g) {
        auto* w = new QWidget(FiltrPages);
        auto* l = new QVBoxLayout(w);
        g = new ui::DataGrid(&ds, w);
        g->tableModel()->setColumns({QStringLiteral("KOD"), QStringLiteral("NAZWA")}, {QStringLiteral("Kod"), QStringLiteral("Nazwa")});
        check = new QCheckBox(box, w);
        l->addWidget(g, 1);
        l->addWidget(check);
        ui::connectGuarded(check, &QCheckBox::toggled, this, [this](bool) { markFilterTabs(); });
        return w;
    };
    // This page gets index 1, the groups 2 and the unit types 3. markFilterTabs and
    // prepareFilterPanel use these numbers, so a change of order must be repeated there.
    FiltrPages->addTab(listPage(slw ? static_cast<data::DataSet&>(slw->tblS_GrupyZ) : static_cast<data::DataSet&>(dm_.qryPB_S_GRUPYZ),
                                QStringLiteral("Filtruj wskazany rodzaj zadań"), cbFRodz, gridRodzZ),
                       QStringLiteral("Zadania"));
    FiltrPages->addTab(listPage(dm_.qryGrupyZInne, QStringLiteral("Filtruj wskazaną grupę zadań"), cbFGrupa, gridGrupyZ),
                       QStringLiteral("Grupy zadań"));
    // "Typ jednostki": the unit types with their marks (kind 11).
    auto* typy = new QWidget(FiltrPages);
    auto* tl = new QVBoxLayout(typy);
    data::DataSet& types = slw ? static_cast<data::DataSet&>(slw->tblTypyJB) : static_cast<data::DataSet&>(dm_.qryPB_S_JB_TYPY);
    gridTypyJf = new TMarkGrid(Selections, skTypyJf, types, QStringLiteral("TYP_JB"), {QStringLiteral("TYP_JB"), QStringLiteral("NAZWA")},
                               {QStringLiteral("Kod"), QStringLiteral("Typ jednostki")}, true, typy);
    AddSelectionGrid(gridTypyJf);
    cbFTypy = new QCheckBox(QStringLiteral("Filtruj wskazane typy jednostek"), typy);
    tl->addWidget(gridTypyJf, 1);
    tl->addWidget(cbFTypy);
    FiltrPages->addTab(typy, QStringLiteral("Typ jednostki"));
    bndFiltr->contentLayout()->addWidget(FiltrPages);
    auto* buttons = new QHBoxLayout;
    btnFOK = button(QStringLiteral("OK"), bndFiltr->content());
    btnFFiltruj = button(QStringLiteral("Filtruj"), bndFiltr->content());
    btnFNieFiltruj = button(QStringLiteral("Nie filtruj"), bndFiltr->content());
    btnFAnuluj = button(QStringLiteral("Anuluj"), bndFiltr->content());
    btnFCzysc = button(QStringLiteral("Czyść"), bndFiltr->content(), QStringLiteral("Czyść parametry"));
    buttons->addStretch();
    for (QPushButton* b : {btnFOK, btnFFiltruj, btnFNieFiltruj, btnFAnuluj, btnFCzysc}) buttons->addWidget(b);
    bndFiltr->contentLayout()->addLayout(buttons);
    // Folded before expandedChanged is connected, so the initial state does not set off the
    // handler below.
    bndFiltr->setExpanded(false);
    bndFiltr->setVisible(false);

    // Folding the band hides the panel; unfolding it prepares the pages.
    ui::connectGuarded(bndFiltr, &ui::CollapsibleBand::expandedChanged, this, [this](bool on) {
        if (on)
            prepareFilterPanel();
        else
            bndFiltr->setVisible(false);
    });
    ui::connectGuarded(cbFTypy, &QCheckBox::toggled, this, [this](bool) { markFilterTabs(); });
    ui::connectGuarded(btnFOK, &QPushButton::clicked, this, &TfrmBudzetO::FilterTake);
    ui::connectGuarded(btnFFiltruj, &QPushButton::clicked, this, [this] { FilterApply(true); });
    ui::connectGuarded(btnFNieFiltruj, &QPushButton::clicked, this, [this] { FilterApply(false); });
    // Closes the panel without takeBoxes, so plan_->Boxes keeps the values it was last given.
    ui::connectGuarded(btnFAnuluj, &QPushButton::clicked, this, [this] {
        bndFiltr->setExpanded(false);
        bndFiltr->setVisible(false);
    });
    ui::connectGuarded(btnFCzysc, &QPushButton::clicked, this, &TfrmBudzetO::FilterClear);
    return bndFiltr;
}

// Returns the trimmed text of a field in the grid's current record. A null grid, a closed or empty
// dataset and an unknown field all give an empty text, which the callers' toInt() turns into 0.
QString TfrmBudzetO::currentKey(ui::DataGrid* grid, const char* field) const
{
    const data::DataSet* ds = grid ? grid->tableModel()->dataSet() : nullptr;
    if (!ds || !ds->Active() || ds->IsEmpty()) return {};
    const data::Field* f = ds->FindField(field);
    return f ? f->AsString().trimmed() : QString();
}

// Shows the values of the current plan position beside the tick boxes and opens the band. Without
// a current position the labels are blanked, so old values do not linger.
void TfrmBudzetO::ShowFilterPanel()
{
    const data::DataSet& pos = dm_.qryBOrg0;
    const bool row = pos.Active() && !pos.IsEmpty();
    const std::pair<QLabel*, const char*> values[] = {{lblFD, "DZIAL"}, {lblFR, "ROZDZIAL"}, {lblFP, "PAR"}, {lblFP4, "PAR4"}, {lblFZ, "KOD_Z"}};
    for (const auto& [label, field] : values) label->setText(row ? pos.FieldByName(field).AsString() : QString());
    bndFiltr->setVisible(true);
    // An open band has no change of state to announce, so it is prepared directly. A folded one is
    // unfolded, and the expandedChanged handler then does the preparing.
    if (bndFiltr->isExpanded())
        prepareFilterPanel();
    else
        bndFiltr->setExpanded(true);
}

// Sets the panel up for the plan page in front; plan_ decides whether the kinds page shows and
// which group is preset. Both ways of opening the panel end here.
void TfrmBudzetO::prepareFilterPanel()
{
    const TFilterPanelPrep p = plan_->PrepareFilterPanel(PlanPages->currentIndex() == 0);
    FiltrPages->setTabVisible(1, p.kindsPageVisible);
    FiltrPages->setCurrentIndex(0);
    cbFGrupa->setChecked(p.groupTicked);
    // A group of 0 means none, and the list then stays where it is. Otherwise the cursor moves to
    // the group, because the filter takes its key from the current record.
    if (p.group && dm_.qryGrupyZInne.Active()) dm_.qryGrupyZInne.Locate(QStringLiteral("ID_GRZ"), QVariant(p.group));
    markFilterTabs();
    // Tab 0 is red as long as at least one of its five boxes is ticked. With only the chapter box
    // ticked, for example, the tab is still red.
    const bool podzialka = cbFD->isChecked() || cbFR->isChecked() || cbFP->isChecked() || cbFP4->isChecked() || cbFZ->isChecked();
    FiltrPages->tabBar()->setTabTextColor(0, podzialka ? QColor(Qt::red) : palette().color(QPalette::WindowText));
}

// Red marks a page whose filter is ticked, so it can be seen while another page is in front. Tab 0
// is left out because five boxes decide its colour.
void TfrmBudzetO::markFilterTabs()
{
    const QColor normal = palette().color(QPalette::WindowText);
    FiltrPages->tabBar()->setTabTextColor(1, cbFRodz->isChecked() ? QColor(Qt::red) : normal);
    FiltrPages->tabBar()->setTabTextColor(2, cbFGrupa->isChecked() ? QColor(Qt::red) : normal);
    FiltrPages->tabBar()->setTabTextColor(3, cbFTypy->isChecked() ? QColor(Qt::red) : normal);
}

// Copies the eight ticks into plan_. It comes first in FilterTake and FilterApply, so plan_ has
// the current ticks when it is given the keys.
void TfrmBudzetO::takeBoxes()
{
    TFilterBoxes& b = plan_->Boxes;
    b.dzial = cbFD->isChecked();
    b.rozdzial = cbFR->isChecked();
    b.par = cbFP->isChecked();
    b.par4 = cbFP4->isChecked();
    b.zadanie = cbFZ->isChecked();
    b.rodzaj = cbFRodz->isChecked();
    b.grupa = cbFGrupa->isChecked();
    b.typy = cbFTypy->isChecked();
}

// "OK" hands the ticks and keys to plan_ and closes the panel. Unlike FilterApply, it neither
// calls Filtruj nor changes the tick of the action.
void TfrmBudzetO::FilterTake()
{
    takeBoxes();
    plan_->SetFilterBO(currentKey(gridRodzZ, "ID_GRZ").toInt(), currentKey(gridGrupyZ, "ID_GRZ").toInt(),
                       gridTypyJf->CurrentKey());
    bndFiltr->setExpanded(false);
    bndFiltr->setVisible(false);
}

// Serves the two panel buttons and the context menu action. The key of a list without a current
// record arrives as 0.
void TfrmBudzetO::FilterApply(bool on)
{
    ui::WaitCursor wait;
    takeBoxes();
    plan_->Filtruj(on, currentKey(gridRodzZ, "ID_GRZ").toInt(), currentKey(gridGrupyZ, "ID_GRZ").toInt(),
                   gridTypyJf->CurrentKey());
    // Brings the menu tick into line when the call came from a panel button; after a call from the
    // action itself it already agrees.
    actFiltruj->setChecked(on);
    bndFiltr->setExpanded(false);
    // Folding hides the band through its signal, but the context menu can get here with the band
    // already folded, so it is hidden explicitly too.
    bndFiltr->setVisible(false);
}

void TfrmBudzetO::FilterClear()
{
    for (QCheckBox* b : {cbFD, cbFR, cbFP, cbFP4, cbFZ, cbFRodz, cbFGrupa, cbFTypy}) b->setChecked(false);
    // The boxes on tab 0 recolour it only on a click, so unticking them from code needs this
    // reset. The other tabs follow through toggled.
    FiltrPages->tabBar()->setTabTextColor(0, palette().color(QPalette::WindowText));
    plan_->Clear();
    gridTypyJf->Grid->viewport()->update();
    actFiltruj->setChecked(false);
    bndFiltr->setExpanded(false);
    bndFiltr->setVisible(false);
}

// A kind that has a mark grid is answered by that grid's own selection. Other kinds fall back to
// the lists stored in Selections.
QStringList TfrmBudzetO::GetSelectionList(int kind) const
{
    const auto it = markGrids_.find(kind);
    return it != markGrids_.end() ? it->second->Selection() : Selections.GetSelectionList(kind);
}

// Falls back to plZadania should no button be ticked, so the result can be used as an index
// without a test.
int TfrmBudzetO::Level() const
{
    for (int level : {plZadania, plParagrafy, plDzialy, plRozdzialy})
        if (rbLevel[level]->isChecked()) return level;
    return plZadania;
}

// Called by the level buttons, but also usable from code: it ticks the button itself if that has
// not happened yet.
void TfrmBudzetO::SetLevel(int level)
{
    ui::WaitCursor cursor;
    unit_budget::TWaitMessage wait(kWaitText);
    if (!rbLevel[level]->isChecked()) {
        // Blocking the button keeps its toggled signal from calling SetLevel a second time. The
        // button being switched off still signals, but with false, which the handler ignores.
        const QSignalBlocker block(rbLevel[level]);
        rbLevel[level]->setChecked(true);
    }
    stackLevels->setCurrentIndex(level);
    gridPlan = gridLevel[level];
    data::QueryDataSet& ds = plan_->LevelDataSet(level);
    // Starts the level at its first row; a dataset that is not open yet is left as it is.
    if (ds.Active()) ds.First();
}

// Derives the flow from the sub-page and the ticked button: D or W on the income and expenditure
// page, P or R on the other. The second button on sub-page 1 gives R, for instance.
void TfrmBudzetO::ApplyFlow()
{
    const bool income = PlanPages->currentIndex() != 1;
    const QString flow = rbFlow1->isChecked() ? (income ? QStringLiteral("D") : QStringLiteral("P"))
                                              : (income ? QStringLiteral("W") : QStringLiteral("R"));
    // Without this test, going through the pages would show the wait message and set the flow
    // again although nothing had changed.
    if (flow == State.ScreenFlow) return;
    ui::WaitCursor cursor;
    unit_budget::TWaitMessage wait(kWaitText);
    plan_->SetScreenFlow(flow);
}

// Adapts captions and visible columns to the type of the resolution. The constructor calls it for
// the opening state and CalcPlan again after each calculation.
void TfrmBudzetO::SetGridVis()
{
    const bool planResolution = dm_.CurrentUchwala().isPlan();
    // Entry i belongs to entry i of PlanColumns, so that list may not hold more than 14 columns.
    const std::array<bool, 14> shown = PlanColumnsVisible(planResolution);
    for (ui::DataGrid* g : {gridLevel[0], gridLevel[1], gridLevel[2], gridLevel[3], gridPlanPR}) {
        for (int i = 0; i < int(PlanColumns().size()); ++i) {
            const TPlanColumn& c = PlanColumns()[size_t(i)];
            const int column = g->tableModel()->columnOfField(c.field);
            // The grid of the second plan page was built without two of the columns, and those are
            // skipped there.
            if (column < 0) continue;
            g->tableModel()->setCaption(c.field, PlanColumnHeader(c, planResolution));
            g->setColumnHidden(column, !shown[size_t(i)]);
        }
    }
}

// Lists the initial balances by unit and chapter. Writing depends on two conditions: the right to
// write the organ budget as a whole, and for each row the right to the unit it belongs to.
void TfrmBudzetO::buildBalancesPage()
{
    auto* page = new QWidget(Pages);
    auto* layout = new QVBoxLayout(page);
    // Only the amount is edited; the unit, section and chapter say where it goes.
    for (const char* field : {"IDSPRAW", "ID_JB", "KOD_JB", "NAZWA", "DZIAL", "ROZDZIAL", "BALANCE"})
        work_->memStP.FieldByName(field).Def().readOnly = true;
    gridStP = new ui::DataGrid(&work_->memStP, page);
    setHeaders(gridStP, {QStringLiteral("KOD_JB"), QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"), QStringLiteral("VAL_R1")},
               {QStringLiteral("Kod JB"), QStringLiteral("Dział"), QStringLiteral("Rozdział"), QStringLiteral("Stan na początek roku")});
    // Who only reads the organ budget looks at the balances and changes none of them.
    const bool write = work_->Rights.bo == core::rlReadWrite;
    if (write) gridStP->editOnlyField(QStringLiteral("VAL_R1"));
    // A unit's plan is written only by who writes that unit: its rows stay read-only for the others.
    gridStP->tableModel()->cellEditable = [this](int row, int) { return work_->BalanceRowWritable(row); };
    // Lets eventFilter turn the Delete key into clearing the balance.
    gridStP->installEventFilter(this);
    layout->addWidget(gridStP, 1);
    lblNazwaStP = new QLabel(page);
    layout->addWidget(lblNazwaStP);
    ui::connectGuarded(gridStP->tableModel(), &data::TableModel::currentRowChanged, this, [this](int) {
        const data::DataSet& ds = work_->memStP;
        lblNazwaStP->setText(ds.Active() && !ds.IsEmpty() ? ds.FieldByName("NAZWA").AsString() : QString());
    });
    auto* buttons = new QHBoxLayout;
    btnWczytaj = button(QStringLiteral("Wczytaj"), page);
    btnZapiszStP = button(QStringLiteral("Zapisz"), page);
    // Nothing is loaded yet; the handlers below enable the button once a writable row is listed.
    btnZapiszStP->setEnabled(false);
    buttons->addStretch();
    buttons->addWidget(btnWczytaj);
    buttons->addWidget(btnZapiszStP);
    layout->addLayout(buttons);
    Pages->addTab(page, QStringLiteral("Stany początkowe"));
    // "Zapisz" while a row of a unit the operator writes is listed.
    const auto savable = [this, write] {
        // Without the write right the loop does not start and the answer is false. Otherwise the
        // first writable row settles it.
        for (int row = 0; write && row < work_->memStP.RecordCount(); ++row)
            if (work_->BalanceRowWritable(row)) return true;
        return false;
    };
    ui::connectGuarded(btnWczytaj, &QPushButton::clicked, this, [this, savable] {
        work_->LoadInitialBalances();
        btnZapiszStP->setEnabled(savable());
    });
    // The list may differ after saving, so the state of the button is worked out again instead of
    // being left enabled.
    ui::connectGuarded(btnZapiszStP, &QPushButton::clicked, this, [this, savable] {
        work_->SaveInitialBalances();
        btnZapiszStP->setEnabled(savable());
    });
}

// Handles two plain keys: Delete on the balances clears an amount, and Space on the totals toggles
// a mark. With a modifier such as Shift they go on to the normal handling.
bool TfrmBudzetO::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watched == gridStP && key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            // This path does not pass through connectGuarded, so the call is wrapped here.
            // Returning true stops the grid from also reacting to the key.
            ui::RunGuarded(this, [this] { work_->ClearInitialBalance(); });
            return true;
        }
        if (watched == tblSumy && key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            // Space is swallowed even when no row is current, so the key behaves the same on an
            // empty table.
            if (tblSumy->currentRow() >= 0) ui::RunGuarded(this, [this] { ToggleSumyMark(tblSumy->currentRow()); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Reached by double click and by the space bar. A row outside the list is ignored, so neither
// caller has to check it.
void TfrmBudzetO::ToggleSumyMark(int row)
{
    if (row < 0 || row >= int(Sumy.Rows().size())) return;
    Sumy.Toggle(row);
    // The row's colour changes in place: rebuilding the table between the two clicks of a double
    // click would lose the second one.
    const bool marked = Sumy.Rows()[size_t(row)].marked;
    // A default QBrush takes the green away again and gives the cell back its normal background.
    for (int c = 0; c < tblSumy->columnCount(); ++c)
        if (QTableWidgetItem* item = tblSumy->item(row, c)) item->setBackground(marked ? QBrush(QColor(Qt::green)) : QBrush());
    ShowSumyPanel();
}

// Formats with or without the fractional part, following cbGrosze at the time of the call. Texts
// already written have to be produced again when the box changes.
QString TfrmBudzetO::sumyMoney(const tarvo::Decimal& d) const
{
    return data::formatNumber(d, cbGrosze->isChecked() ? data::kMoneyFormat : data::kMoneyFormatWhole);
}

// Rebuilds the totals table from Sumy, keeping the current row. A plan resolution shows the
// planned amounts themselves, v[0] and v[2]; others show what D() and W() give.
void TfrmBudzetO::ShowSumy()
{
    const bool plan = dm_.CurrentUchwala().isPlan();
    const auto money = [this](const tarvo::Decimal& d) { return sumyMoney(d); };
    const QStringList heads = plan ? QStringList{QStringLiteral("Typ"), QStringLiteral("Nazwa"), QStringLiteral("PLAN D"), QStringLiteral("PLAN W"),
                                                 QStringLiteral("D-W")}
                                   : QStringList{QStringLiteral("Typ"), QStringLiteral("Nazwa"), QStringLiteral("D"), QStringLiteral("W"),
                                                 QStringLiteral("D-W")};
    // Clearing and refilling would emit currentCellChanged and redraw the panel halfway through.
    // With the signals blocked the panel is drawn once, by the call at the end.
    const QSignalBlocker block(tblSumy);
    const int current = tblSumy->currentRow();
    tblSumy->clear();
    tblSumy->setColumnCount(heads.size());
    tblSumy->setHorizontalHeaderLabels(heads);
    tblSumy->setRowCount(int(Sumy.Rows().size()));
    for (int r = 0; r < int(Sumy.Rows().size()); ++r) {
        const TUnitTypeSums::Row& row = Sumy.Rows()[r];
        const TTypeAmounts& a = row.amounts;
        const QStringList cells = {row.typ, row.nazwa, money(plan ? a.v[0] : a.D()), money(plan ? a.v[2] : a.W()), money(a.DW())};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // The first two columns hold the type and its name, and the amounts start at column 2.
            if (c >= 2) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (row.marked) item->setBackground(QColor(Qt::green));
            tblSumy->setItem(r, c, item);
        }
    }
    if (current >= 0) tblSumy->setCurrentCell(current, 0);
    ShowSumyPanel();
}

// Shows the panel for the current row of the totals table, with row 0 standing in when none is
// current.
void TfrmBudzetO::ShowSumyPanel()
{
    const bool plan = dm_.CurrentUchwala().isPlan();
    const auto money = [this](const tarvo::Decimal& d) { return sumyMoney(d); };
    const TTypeAmounts panel = Sumy.Panel(tblSumy->currentRow() < 0 ? 0 : tblSumy->currentRow());
    // The panel: plan, change and the plan after it by flow; a 'PB' resolution shows only "PLAN".
    tblPanel->setHorizontalHeaderLabels(
        {QStringLiteral("Plan"), QStringLiteral("Zmiana"), plan ? QStringLiteral("PLAN") : QStringLiteral("Plan po zmianach")});
    tblPanel->setColumnHidden(0, plan);
    tblPanel->setColumnHidden(1, plan);
    for (int flow = 0; flow < 4; ++flow) {
        // Each flow takes two neighbouring amounts, the plan and its change. Flow 0 reads v[0],
        // v[1] and sum(0); flow 3 reads v[6], v[7] and sum(6).
        const tarvo::Decimal cells[] = {panel.v[size_t(flow * 2)], panel.v[size_t(flow * 2 + 1)], panel.sum(flow * 2)};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(money(cells[c]));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes over the item and deletes the one it replaces, so refilling the
            // panel does not leak.
            tblPanel->setItem(flow, c, item);
        }
    }
    const tarvo::Decimal zero = tarvo::Decimal::fromInt(0, 4);
    // Only a value below zero turns red; a balance of exactly zero keeps the normal colour.
    const auto balance = [&](QLabel* label, const tarvo::Decimal& value) {
        label->setText(money(value));
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, value < zero ? QColor(Qt::red) : palette().color(QPalette::WindowText));
        label->setPalette(p);
    };
    balance(lblDW, panel.DW());
    balance(lblPR, panel.PR());
    balance(lblDPWR, panel.DPWR());
    // arg() replaces the lowest remaining number first, so the count goes to %1 and the three
    // balances to %2 to %4.
    lblPanel->setText(QStringLiteral("RAZEM (%1):  D-W %2   P-R %3   DP-WR %4")
                          .arg(Sumy.Licznik())
                          .arg(money(panel.DW()), money(panel.PR()), money(panel.DPWR())));
    QPalette p = lblPanel->palette();
    // One negative balance is enough to turn the whole summary line red.
    const bool negative = panel.DW() < zero || panel.PR() < zero || panel.DPWR() < zero;
    p.setColor(QPalette::WindowText, negative ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    lblPanel->setPalette(p);
    // Removing marks makes sense only when at least one row is marked, so the button comes and
    // goes with the count.
    btnUsunZaznSumy->setVisible(Sumy.Licznik() > 0);
}

void TfrmBudzetO::setPageVisible(int page, bool visible) { Pages->setTabVisible(page, visible); }

// Copies the permissions worked out by work_ to the buttons. It has to follow whatever may change
// the current version or its status, or the buttons would describe the previous one.
void TfrmBudzetO::SetButtonsByStatus()
{
    const TVersionButtons b = work_->SetButtonsByStatus();
    btnZatwierdz->setEnabled(b.approve);
    btnUsun->setEnabled(b.remove);
    btnNowaZmiana->setEnabled(b.newChange);
    btnOstateczna->setEnabled(b.makeFinal);
    btnArchiwum->setEnabled(b.archive);
}

// Shows the number of chosen unit plans, in red while ChosenCountEqual is false.
void TfrmBudzetO::ShowChosenCount()
{
    lblWybrano->setText(work_->ChosenCountLabel());
    QPalette p = lblWybrano->palette();
    p.setColor(QPalette::WindowText, work_->ChosenCountEqual() ? palette().color(QPalette::WindowText) : QColor(Qt::red));
    lblWybrano->setPalette(p);
}

// Brings the window into line with the current version. The data module calls it on a change of
// version, and the window calls it itself on opening and after a revocation.
void TfrmBudzetO::versionChanged()
{
    // The unit plans are loaded only while their page is in front. For the other pages this can
    // wait, since GoToPage loads them on entry.
    if (page_ == pgUnitPlans) {
        dm_.LoadPlanyJ();
        ShowChosenCount();
        showUnitPlanRemark();
        setUnitPlanButtons();
    }
    SetButtonsByStatus();
    // Whether there are initial balances depends on the version, so the tab may appear or vanish
    // with each change.
    setPageVisible(pgBalances, work_->HasInitialBalances());
    // A version of 0 means that none is selected; the header and the remark are then blank.
    const int version = dm_.SelectedVersion();
    lblWersja->setText(version ? QStringLiteral("%1, wersja %2")
                                     .arg(dm_.qryBudzetO.FieldByName("c_status").AsString(),
                                          dm_.qryBudzetO.FieldByName("WERSJA").AsString())
                               : QString());
    // The remarks are rich text as the editor stored them: shown as the text they hold.
    ui::loadMemo(*memUwagi->document(), version ? dm_.qryBudzetO.FieldByName("UWAGI").AsString() : QString());
}

// Blanks the remark when the list is closed or empty, so the text of a plan no longer listed does
// not remain.
void TfrmBudzetO::showUnitPlanRemark()
{
    const data::DataSet& ds = dm_.memPlanyJ;
    ui::loadMemo(*memUwagiJ->document(), ds.Active() && !ds.IsEmpty() ? ds.FieldByName("UWAGI").AsString() : QString());
}

// Makes a page current, or returns false and changes nothing. The version list cannot be left
// while it shows no version, except when podtyp is 0, where that list is not used.
bool TfrmBudzetO::GoToPage(int page)
{
    if (page_ == pgVersions && page != pgVersions && dm_.CurrentUchwala().podtyp != 0 &&
        (!dm_.qryBudzetO.Active() || dm_.qryBudzetO.IsEmpty()))
        return false;
    page_ = page;
    // When called from the tab signal the tab is already right. When called from code it is
    // switched with signals blocked, so this method is not entered a second time.
    if (Pages->currentIndex() != page) {
        const QSignalBlocker block(Pages);
        Pages->setCurrentIndex(page);
    }
    if (page == pgUnitPlans) {
        dm_.LoadPlanyJ();
        ApplyUnitPlanFilter();
        ShowChosenCount();
        showUnitPlanRemark();
        setUnitPlanButtons();
    }
    return true;
}

// Hides what the selected version does not permit and greys out what the user's rights do not
// permit. Without the write right, an open version shows both save buttons disabled and btnOstat
// not at all.
void TfrmBudzetO::setUnitPlanButtons()
{
    // A budget resolution's single version is only viewed: its buttons stay hidden, whatever its
    // status.
    if (dm_.CurrentUchwala().podtyp == 0) {
        // btnLicz is not in this list, so the organ plan can still be calculated from a version
        // that is only viewed.
        for (QWidget* w : std::initializer_list<QWidget*>{btnZapisz, btnZapiszNowa, btnWszystkie, btnZadne, btnOstat, boxPlanyFilter, btnPokazWersje})
            w->setVisible(false);
        pnlWersje->setVisible(false);
        return;
    }
    // An adopted version is neither saved nor saved as a new one.
    const bool adopted = work_->SelectedAdopted();
    const bool write = work_->Rights.bo == core::rlReadWrite;
    btnZapisz->setVisible(!adopted);
    btnZapiszNowa->setVisible(!adopted);
    btnZapisz->setEnabled(write);
    btnZapiszNowa->setEnabled(write);
    btnOstat->setVisible(write && !adopted);
    btnWszystkie->setVisible(!adopted);
    btnZadne->setVisible(!adopted);
    boxPlanyFilter->setVisible(!adopted);
    btnPokazWersje->setVisible(!adopted);
    // The button that toggles the panel has just been hidden, so an open panel is closed along
    // with it.
    if (adopted) pnlWersje->setVisible(false);
}

// State is filled before Refilter, so that the pass over the versions uses the new choice and not
// the previous one.
void TfrmBudzetO::ApplyVersionFilter()
{
    State.VersionStatusFilter = VersionStatusSet(cbFinal->isChecked(), cbWorking->isChecked(), cbArchived->isChecked());
    State.VersionApproval = approvalOf(cbApproval);
    dm_.qryBudzetO.Refilter();
}

// The unit plans have status and approval fields of their own in State, so filtering them leaves
// the version list untouched.
void TfrmBudzetO::ApplyUnitPlanFilter()
{
    State.UnitPlanStatusFilter = VersionStatusSet(cbPlFinal->isChecked(), cbPlWorking->isChecked(), cbPlArchived->isChecked());
    State.UnitPlanApproval = approvalOf(cbPlApproval);
    dm_.memPlanyJ.Refilter();
}

// Calculates the organ plan from the chosen unit plans and opens the plan page. With nothing
// chosen it reports an error and leaves the pages and the earlier result alone.
void TfrmBudzetO::CalcPlan()
{
    if (dm_.ChosenSet().empty()) {
        ui::dialogs().error(kNoUnitPlanChosen);
        return;
    }
    // The plan counts what the list shows: a chosen version it hides is said, not counted silently.
    if (const QStringList hidden = work_->HiddenChosen(); !hidden.isEmpty()) ui::dialogs().warning(kHiddenChosen.arg(hidden.join(QLatin1Char('\n'))));
    {
        // The wait cursor and message belong to this block and end with it, before the totals are
        // drawn.
        ui::WaitCursor cursor;
        unit_budget::TWaitMessage wait(QStringLiteral("Obliczanie planu organu ..."));
        // Both tabs must be visible before the plan page is selected further down. The selection
        // runs through the page handler, so page_ follows it.
        setPageVisible(pgPlan, true);
        setPageVisible(pgReports, true);
        for (ui::DataGrid* g : {gridLevel[0], gridLevel[1], gridLevel[2], gridLevel[3], gridPlanPR}) g->scrollToTop();
        Pages->setCurrentIndex(pgPlan);
        // The module must know the flow shown on screen before it calculates.
        dm_.ScreenFlow = State.ScreenFlow;
        dm_.CalcPlanOrganu();
        SetGridVis();
        plan_->SetAmountFormat(cbGrosze->isChecked());
        // The row filter of the positions keeps following "Filtruj"; the clauses start unbound.
        dm_.qryBOrg0.Refilter();
        // Comes after the calculation because it reads qryBOsumy; ShowSumy then draws what was
        // rebuilt here.
        Sumy.Rebuild(dm_.qryPB_S_JB_TYPY, dm_.qryBOsumy);
    }
    ShowSumy();
}

// Opens the window and returns when it is closed; if the dictionaries or the data module cannot be
// obtained it returns without showing anything. The order of the local objects matters: they are
// destroyed in reverse, so the form goes before the data module and the dictionaries, both of
// which its destructor still uses.
void ShowBudzetO(const TBudzetORights& rights, core::TProfile* ini, QWidget* parent)
{
    ui::WaitCursor cursor;
    // The dictionaries the filter panel and the prints list, held while the window is open.
    dictionaries::TDtmSlwBHolder dictionaries;
    if (!dictionaries) return;
    dictionaries::TdtmSlwB& slw = *dictionaries::dtmSlwB();
    // Only the closed sets are opened, so those already in use elsewhere keep their position.
    for (data::QueryDataSet* ds : {&slw.qryJB, &slw.qryJO, &slw.qryPB_SL_GRZ, &slw.tblS_GrupyZ, &slw.tblTypyJB})
        if (!ds->Active()) ds->Open();
    if (!AcquireDtmBudzetO()) return;
    // Declared right after the module was acquired, so the release also happens when opening the
    // data or building the form throws.
    struct Release {
        ~Release() { ReleaseDtmBudzetO(); }
    } release;
    TdtmBudzetO& dm = *dtmBudzetO();
    // The resolution data is opened before the form exists, because the form's constructor already
    // reads the current resolution.
    dm.OpenUchwUW();
    dm.OpenPWykMain();
    TfrmBudzetO form(dm, rights, ini, parent);
    // Declared after the form, so g_form goes back to null before the form is destroyed, also when
    // exec() ends with an exception.
    struct Global {
        explicit Global(TfrmBudzetO* f) { g_form = f; }
        ~Global() { g_form = nullptr; }
    } global(&form);
    // exec() blocks until the window closes. Without this the wait cursor would stay on for the
    // whole time the window is in use.
    cursor.restore();
    form.exec();
}

}  // namespace tarvo::organ_budget
