/*
 * Runs the modal window where a unit's plan and schedule version are picked and the plan amounts
 * are spread over twelve months. The rows live in the data sets of TdtmHarmJ; the window calls its
 * methods and gets news back through the callbacks set in the constructor. Entering the month page
 * reads the positions and the saved lines, while going back to the plan page or closing saves
 * them. An edit goes to the module first, which regenerates the values, and ReflectLine then
 * redraws the editors from the current row. The flag reflecting_ keeps that redrawing from being
 * taken for the user's input.
 */
#include "execution/schedules1/frmHarmJ.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/WindowSupport.h"
#include "dictionaries/dtmSlwB.h"
#include "execution/OpenerChecks.h"
#include "execution/schedules1/dtmHarmJ.h"
#include "platform/data/NumberFormat.h"
#include "platform/data/TableModel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/NavigatorBar.h"
#include "platform/ui/WaitWindow.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvo::execution {
namespace {

// The window now open, or null. The constructor sets it and the destructor clears it; the pointer
// owns nothing.
TfrmHarmJ* g_form = nullptr;
// Kept as a bare pointer, so the registry has to outlive its use here. It may be null, in which
// case BtPrintClick shows a message instead of opening the print window.
core::TCommandRegistry* g_registry = nullptr;

// Reads the bytes as Latin-1, so it suits plain ASCII text only. A caption with Polish letters
// goes through QStringLiteral, because "ż" or "ś" has no place in Latin-1 and would come out as
// other characters.
QString s(const char* latin) { return QString::fromLatin1(latin); }

// The money format of every amount the system shows: the Polish locale's own grouping leaves out
// the blank at the millions ("3244 800,00").
QString amountText(const Decimal& d) { return data::formatNumber(d, data::kMoneyFormat); }

}  // namespace

// Null whenever no window is open, so the caller has to test the result.
TfrmHarmJ* frmHarmJ() { return g_form; }
void SetHarmPrintRegistry(core::TCommandRegistry* registry) { g_registry = registry; }

// Builds the three pages before it connects anything, then hooks itself into the module's
// callbacks. The first filling from the data waits for showEvent. The module is held by reference
// and must outlive the window.
TfrmHarmJ::TfrmHarmJ(TdtmHarmJ& dm, QWidget* parent) : ui::GuardedDialog(parent), dm_(dm)
{
    setObjectName(s("frmHarmJ"));
    setWindowTitle(s("Harmonogram Jednostki"));
    // Wide enough for the plans' and the schedules' lists side by side, each column whole, beside
    // the versions' buttons.
    resize(1260, 700);
    memHarmJPoz.Name = s("memHarmJPoz");
    auto* root = new QVBoxLayout(this);
    // The top line: which unit and which versions the month lines belong to.
    auto* top = new QHBoxLayout;
    // Adds a caption and a bold, still empty value label to the top line and returns the value
    // label, which showTopLine fills later.
    const auto topLabel = [&](const QString& caption) {
        top->addWidget(new QLabel(caption, this));
        auto* value = new QLabel(this);
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        top->addWidget(value);
        top->addSpacing(16);
        return value;
    };
    lblJednostka = topLabel(QStringLiteral("Jednostka:"));
    lblWersjaPlanu = topLabel(QStringLiteral("Wersja planu budżetu:"));
    lblWersjaHarm = topLabel(QStringLiteral("Wersja harmonogramu:"));
    top->addStretch();
    root->addLayout(top);
    HarmPageControl = new QTabWidget(this);
    HarmPageControl->setObjectName(s("HarmPageControl"));
    // The order of these three calls fixes the tab indices, which the rest of the code compares
    // with pgPlan, pgInfo and pgHarm. A page put in between would shift them.
    HarmPageControl->addTab(buildPlanPage(), s("Plan"));
    HarmPageControl->addTab(buildInfoPage(), s("Dodatkowe informacje"));
    HarmPageControl->addTab(buildHarmPage(), s("Harmonogram"));
    root->addWidget(HarmPageControl, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    BtPrint = new QPushButton(s("Drukuj"), this);
    BtPrint->setObjectName(s("BtPrint"));
    // Printing takes the lines of the month page, so the button stays hidden until
    // HarmPageControlChange enters that page.
    BtPrint->setVisible(false);
    BtClose = new QPushButton(s("&Zamknij"), this);
    BtClose->setObjectName(s("BtClose"));
    bottom->addWidget(BtPrint);
    bottom->addWidget(BtClose);
    root->addLayout(bottom);

    // Connected after the pages are in, since adding the first tab to a QTabWidget already emits
    // currentChanged.
    ui::connectGuarded(HarmPageControl, &QTabWidget::currentChanged, this, &TfrmHarmJ::HarmPageControlChange);
    ui::connectGuarded(BtPrint, &QPushButton::clicked, this, &TfrmHarmJ::BtPrintClick);
    ui::connectGuarded(BtClose, &QPushButton::clicked, this, [this] { close(); });

    // These callbacks capture the window, so the destructor has to take them back from the module,
    // which lives longer.
    dm_.UpdateButtons = [this] { updateButtons(); };
    dm_.VersionChanged = [this] { versionChanged(); };
    // Moving to another position redraws the month editors. While the controls are disabled the
    // redraw is skipped, so a walk over the rows in code does not repaint the panel for every row
    // it passes.
    dm_.memQryPoz.AfterScroll = [this](data::DataSet&) {
        if (!dm_.memQryPoz.ControlsDisabled()) ReflectLine();
    };
    g_form = this;
}

// Unhooks the window from the module, which may still move its data sets after the window is gone
// and would then call into a destroyed object. The global pointer is cleared only if it still
// means this window.
TfrmHarmJ::~TfrmHarmJ()
{
    dm_.UpdateButtons = nullptr;
    dm_.VersionChanged = nullptr;
    dm_.memQryPoz.AfterScroll = nullptr;
    if (g_form == this) g_form = nullptr;
}

// Puts the units' list on top and, below it, pnlPlan with the plans, the versions and the version
// buttons. These lower parts share one panel so that showEvent can hide them together when the
// module works on a budget resolution.
QWidget* TfrmHarmJ::buildPlanPage()
{
    auto* page = new QWidget(this);
    auto* lay = new QVBoxLayout(page);
    lay->addWidget(new QLabel(s("Jednostki:"), page));
    gridJB = new ui::DataGrid(&dm_.SlwB().qryJB, page);
    gridJB->setObjectName(s("gridJB"));
    gridJB->declareColumns({{QStringLiteral("KOD_JB"), QStringLiteral("Kod jednostki"), 13},
                            {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 40},
                            {QStringLiteral("REGON"), QStringLiteral("REGON"), 11}});
    // The unit's name takes the width the code and the REGON leave it.
    gridJB->stretchField(QStringLiteral("NAZWA"));
    lay->addWidget(gridJB, 2);

    pnlPlan = new QWidget(page);
    auto* planLay = new QHBoxLayout(pnlPlan);
    planLay->setContentsMargins(0, 0, 0, 0);
    auto* plans = new QVBoxLayout;
    plans->addWidget(new QLabel(QStringLiteral("Plany budżetu:"), pnlPlan));
    gridBudzetJ = new ui::DataGrid(&dm_.qryBudzetJ, pnlPlan);
    gridBudzetJ->setObjectName(s("gridBudzetJ"));
    gridBudzetJ->declareColumns({{s("ROK"), {}, 5},
                                 {s("c_Status"), {}, 16},
                                 {s("WERSJA"), {}, 6},
                                 {s("DATAROZP"), {}, 10},
                                 {s("DATAZATW"), {}, 10}});
    plans->addWidget(gridBudzetJ);
    // The plans' list has a column more than the schedules': a share of the room to match.
    planLay->addLayout(plans, 5);

    auto* versions = new QVBoxLayout;
    versions->addWidget(new QLabel(s("Harmonogramy:"), pnlPlan));
    gridHarmJ = new ui::DataGrid(&dm_.qryHarmJ, pnlPlan);
    gridHarmJ->setObjectName(s("gridHarmJ"));
    gridHarmJ->declareColumns({{s("WERSJA"), {}, 6},
                               {s("C_STAT"), {}, 16},
                               {s("DATAROZP"), {}, 10},
                               {s("DATAZATW"), {}, 10}});
    versions->addWidget(gridHarmJ);
    versions->addWidget(new QLabel(s("Uwagi:"), pnlPlan));
    // The version's remarks are its field: the first key starts the edit (the row locked and read
    // again), leaving the box posts it.
    auto* memo = new ui::DBMemo(pnlPlan);
    memo->bind(&dm_.qryHarmJ, s("UWAGI"));
    memoUwagi = memo;
    memoUwagi->setObjectName(s("memoUwagi"));
    memoUwagi->setMaximumHeight(60);
    // The filter catches the loss of focus, at which saveRemarks posts the remarks.
    memoUwagi->installEventFilter(this);
    versions->addWidget(memoUwagi);
    auto* show = new QGroupBox(QStringLiteral("Pokaż harmonogramy:"), pnlPlan);
    auto* showLay = new QHBoxLayout(show);
    cbRobocza = new QCheckBox(s("wersja robocza"), show);
    // Ticked before the signals are connected below, so no filter is set while the page is still
    // being built; showEvent sets the first one.
    cbRobocza->setChecked(true);
    cbArchiwalna = new QCheckBox(s("wersja archiwalna"), show);
    showLay->addWidget(cbRobocza);
    showLay->addWidget(cbArchiwalna);
    versions->addWidget(show);
    planLay->addLayout(versions, 4);

    pnlVersions = new QWidget(pnlPlan);
    pnlVersions->setObjectName(s("pnlVersions"));
    auto* vlay = new QVBoxLayout(pnlVersions);
    BtNew = new QToolButton(pnlVersions);
    BtNew->setObjectName(s("BtNew"));
    BtNew->setText(s("Nowa wersja"));
    // The button's face starts a new version at once, and only its arrow opens the menu, which
    // repeats that command and adds the copying one.
    BtNew->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(BtNew);
    PM_New = menu->addAction(s("Nowa wersja"));
    PM_Copy = menu->addAction(s("Kopiuj pozycje z aktywnej wersji"));
    BtNew->setMenu(menu);
    BtAccept = new QPushButton(QStringLiteral("Zatwierdź"), pnlVersions);
    BtArchive = new QPushButton(s("Wersja archiwalna"), pnlVersions);
    BtLast = new QPushButton(s("Wersja ostateczna"), pnlVersions);
    // The casts give the braced list a single element type; without them the pointers to different
    // widget classes would not form a list the loop can walk.
    for (QWidget* w : {static_cast<QWidget*>(BtNew), static_cast<QWidget*>(BtAccept), static_cast<QWidget*>(BtArchive),
                       static_cast<QWidget*>(BtLast)})
        vlay->addWidget(w);
    navHarmJ = new ui::NavigatorBar(pnlVersions);
    navHarmJ->setDataSet(&dm_.qryHarmJ);
    // There is no insert button among these: a new version starts from BtNew, where the module's
    // own method creates it.
    navHarmJ->setButtonsVisible({ui::NavButton::Delete, ui::NavButton::Edit, ui::NavButton::Post, ui::NavButton::Cancel,
                                 ui::NavButton::Refresh});
    vlay->addWidget(navHarmJ);
    vlay->addStretch();
    planLay->addWidget(pnlVersions);
    lay->addWidget(pnlPlan, 3);

    ui::connectGuarded(BtNew, &QToolButton::clicked, this, &TfrmHarmJ::BtNewClick);
    ui::connectGuarded(PM_New, &QAction::triggered, this, &TfrmHarmJ::BtNewClick);
    ui::connectGuarded(PM_Copy, &QAction::triggered, this, &TfrmHarmJ::PM_CopyClick);
    ui::connectGuarded(BtAccept, &QPushButton::clicked, this, &TfrmHarmJ::BtAcceptClick);
    ui::connectGuarded(BtArchive, &QPushButton::clicked, this, &TfrmHarmJ::BtArchiveClick);
    ui::connectGuarded(BtLast, &QPushButton::clicked, this, &TfrmHarmJ::BtLastClick);
    // Both boxes share this function, and it reads the two states afresh at each toggle, so the
    // module gets the pair as it stands and not just the box that changed.
    auto filter = [this] { dm_.SetVersionFilter(cbRobocza->isChecked(), cbArchiwalna->isChecked()); };
    ui::connectGuarded(cbRobocza, &QCheckBox::toggled, this, filter);
    ui::connectGuarded(cbArchiwalna, &QCheckBox::toggled, this, filter);
    return page;
}

// Shows the details of the current version. The labels get their text in versionChanged; only the
// remarks are bound to the data set directly.
QWidget* TfrmHarmJ::buildInfoPage()
{
    auto* page = new QWidget(this);
    auto* lay = new QVBoxLayout(page);
    lblInfoUnit = new QLabel(page);
    lblInfoPlan = new QLabel(page);
    lblInfoVersion = new QLabel(page);
    lblInfoVersion->setObjectName(s("lblInfoVersion"));
    lay->addWidget(lblInfoUnit);
    lay->addWidget(lblInfoPlan);
    lay->addWidget(lblInfoVersion);
    lay->addWidget(new QLabel(s("Uwagi:"), page));
    auto* memo2 = new ui::DBMemo(page);
    // The same field of the same row as the memo on the plan page, so both boxes edit one value
    // and saveRemarks need not know which of them was left.
    memo2->bind(&dm_.qryHarmJ, s("UWAGI"));
    memoUwagi2 = memo2;
    memoUwagi2->setObjectName(s("memoUwagi2"));
    memoUwagi2->installEventFilter(this);
    lay->addWidget(memoUwagi2, 1);
    return page;
}

// Lays out three columns: the positions with the flow choice, the months of the current position,
// and the scheme with the selection lists. The months' signals are connected in their loop, the
// others at the end, after the widgets have their starting values, so building the page generates
// nothing.
QWidget* TfrmHarmJ::buildHarmPage()
{
    auto* page = new QWidget(this);
    auto* lay = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    gridPoz = new ui::DataGrid(&dm_.memQryPoz, page);
    gridPoz->setObjectName(s("gridPoz"));
    // The tick column has to stay first: UpdatePositionPanels hides it by its index 0 when only
    // one position is worked on.
    gridPoz->declareColumns({{s("EDIT"), s("Zazn."), 5},
                             {s("DZIAL"), {}, 5},
                             {s("ROZDZIAL"), {}, 7},
                             {s("PAR"), {}, 8},
                             {s("PAR4"), {}, 2},
                             {s("KOD_ZADANIA"), {}, 14},
                             {s("WARTOSC"), {}, 15}});
    // The value closes the line and stays in sight beside the months and the position choice.
    gridPoz->stretchField(s("WARTOSC"));
    // The filter swallows Enter in this grid.
    gridPoz->installEventFilter(this);
    left->addWidget(gridPoz, 1);
    lblPosition = new QLabel(page);
    left->addWidget(lblPosition);
    auto* flows = new QGroupBox(QStringLiteral("Wyświetl pozycje planu budżetu:"), page);
    auto* flowLay = new QHBoxLayout(flows);
    rgFlow = new QButtonGroup(this);
    const QStringList flowNames{s("dochody"), s("wydatki"), s("przychody"), s("rozchody")};
    for (int i = 0; i < flowNames.size(); ++i) {
        auto* r = new QRadioButton(flowNames[i], flows);
        // The index becomes the button's id and is handed to SetFlow as it is: "dochody" gives 0,
        // "wydatki" 1, "przychody" 2 and "rozchody" 3. Reordering the names would change what the
        // module is asked for.
        rgFlow->addButton(r, i);
        flowLay->addWidget(r);
    }
    rgFlow->button(0)->setChecked(true);
    left->addWidget(flows);
    cbMulti = new QCheckBox(QStringLiteral("Przypisz schemat do wielu rekordów jednocześnie"), page);
    cbMulti->setChecked(true);
    left->addWidget(cbMulti);
    lay->addLayout(left, 3);

    auto* middle = new QVBoxLayout;
    pnlSchema = new QWidget(page);
    auto* sl = new QGridLayout(pnlSchema);
    // Each label above its list: beside them the longest scheme left the lines' grid too little room.
    sl->addWidget(new QLabel(s("Schemat harmonogramu:"), pnlSchema), 0, 0);
    SchemaCombo = new QComboBox(pnlSchema);
    SchemaCombo->setObjectName(s("SchemaCombo"));
    // An item's index serves as the scheme's number: ReflectLine selects by SCHEMA_ID, and the
    // handlers pass currentIndex to GenerateSchema. The names must therefore stay in the order of
    // those numbers.
    SchemaCombo->addItems(SchemaNames());
    sl->addWidget(SchemaCombo, 1, 0);
    lblStart = new QLabel(QStringLiteral("zaczynając od"), pnlSchema);
    sl->addWidget(lblStart, 2, 0);
    StartCombo = new QComboBox(pnlSchema);
    StartCombo->setObjectName(s("StartCombo"));
    sl->addWidget(StartCombo, 3, 0);
    lblRemainder = new QLabel(s("Reszta dodana do"), pnlSchema);
    sl->addWidget(lblRemainder, 4, 0);
    RemainderCombo = new QComboBox(pnlSchema);
    RemainderCombo->setObjectName(s("RemainderCombo"));
    RemainderCombo->addItems(MonthNamesGenitive());
    // Index 11 is December, so a remainder left by the division goes to the last month unless the
    // user picks another.
    RemainderCombo->setCurrentIndex(11);
    sl->addWidget(RemainderCombo, 5, 0);
    auto* monthsBox = new QGroupBox(QStringLiteral("Wybór miesięcy"), pnlSchema);
    auto* ml = new QVBoxLayout(monthsBox);
    MonthList = new QListWidget(monthsBox);
    MonthList->setObjectName(s("MonthList"));
    for (const QString& m : MonthNames()) {
        auto* item = new QListWidgetItem(m, MonthList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An item needs a check state to show a box at all. The ticks are set before itemChanged
        // is connected, so they start no generation.
        item->setCheckState(Qt::Checked);
    }
    ml->addWidget(MonthList);
    auto* mb = new QHBoxLayout;
    BtMonthsAll = new QPushButton(s("Wszystkie"), monthsBox);
    BtMonthsNone = new QPushButton(QStringLiteral("Żaden"), monthsBox);
    mb->addWidget(BtMonthsAll);
    mb->addWidget(BtMonthsNone);
    ml->addLayout(mb);
    sl->addWidget(monthsBox, 6, 0);

    pnlMonths = new QGroupBox(QStringLiteral("Harmonogram aktualnej pozycji budżetu:"), page);
    pnlMonths->setObjectName(s("pnlMonths"));
    auto* grid = new QGridLayout(pnlMonths);
    // Makes a percentage box limited to 0 to 100 with two decimals. QDoubleSpinBox rounds what it
    // is given, so 8.3333 shows as 8.33. The box starts read-only; for the month shares the event
    // filter opens it when the line's scheme allows typing.
    auto share = [this](QWidget* parent) {
        auto* sp = new QDoubleSpinBox(parent);
        sp->setRange(0, 100);
        sp->setDecimals(2);
        sp->setSingleStep(0.01);
        sp->setReadOnly(true);
        return sp;
    };
    for (int i = 0; i < kMonths; ++i) {
        grid->addWidget(new QLabel(MonthNames()[i] + s(":"), pnlMonths), i, 0);
        edValue[i] = new QLineEdit(pnlMonths);
        edValue[i]->setObjectName(QStringLiteral("edValue%1").arg(i + 1));
        edValue[i]->setAlignment(Qt::AlignRight);
        edValue[i]->installEventFilter(this);
        edShare[i] = share(pnlMonths);
        edShare[i]->setObjectName(QStringLiteral("edShare%1").arg(i + 1));
        edShare[i]->installEventFilter(this);
        grid->addWidget(edValue[i], i, 1);
        grid->addWidget(edShare[i], i, 2);
        // The loop counts months from 0, while the handlers and the module's setters count from 1,
        // so March is index 2 here and month 3 there. The signal comes when the focus leaves the
        // editor, because the event filter takes Enter for moving to the next month.
        ui::connectGuarded(edValue[i], &QLineEdit::editingFinished, this, [this, i] { monthTyped(i + 1); });
        ui::connectGuarded(edShare[i], &QDoubleSpinBox::editingFinished, this, [this, i] { shareTyped(i + 1); });
    }
    auto readOnlyEdit = [this](QWidget* parent) {
        auto* e = new QLineEdit(parent);
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    // The month rows take grid rows 0 to 11, so the sum, the budget amount and the difference
    // follow in rows 12, 13 and 14.
    grid->addWidget(new QLabel(s("Razem:"), pnlMonths), 12, 0);
    edSum = readOnlyEdit(pnlMonths);
    edSumShare = share(pnlMonths);
    grid->addWidget(edSum, 12, 1);
    grid->addWidget(edSumShare, 12, 2);
    grid->addWidget(new QLabel(QStringLiteral("W budżecie:"), pnlMonths), 13, 0);
    edBudget = readOnlyEdit(pnlMonths);
    grid->addWidget(edBudget, 13, 1);
    // The budget amount is the base of the shares, so its own share is a constant 100 and needs no
    // member to update it later.
    auto* hundred = share(pnlMonths);
    hundred->setValue(100);
    grid->addWidget(hundred, 13, 2);
    lblDiff = new QLabel(QStringLiteral("Różnica:"), pnlMonths);
    lblDiff->setObjectName(s("lblDiff"));
    grid->addWidget(lblDiff, 14, 0);
    edDiff = readOnlyEdit(pnlMonths);
    edDiff->setObjectName(s("edDiff"));
    edDiffShare = share(pnlMonths);
    grid->addWidget(edDiff, 14, 1);
    grid->addWidget(edDiffShare, 14, 2);
    middle->addWidget(pnlMonths);
    middle->addStretch();
    lay->addLayout(middle, 2);

    pnlSelect = new QGroupBox(QStringLiteral("Wybór pozycji budżetu:"), page);
    pnlSelect->setObjectName(s("pnlSelect"));
    auto* sel = new QVBoxLayout(pnlSelect);
    auto* allNone = new QHBoxLayout;
    BtAll = new QPushButton(s("Wszystkie"), pnlSelect);
    BtNone = new QPushButton(QStringLiteral("Żadna"), pnlSelect);
    allNone->addWidget(BtAll);
    allNone->addWidget(BtNone);
    sel->addLayout(allNone);
    auto* groups = new QTabWidget(pnlSelect);
    // Builds one tab with a group list and its two buttons, returning the grid and handing the
    // buttons back through the reference arguments. The two data sets name their code column
    // differently, KOD_GRPAR and KOD, hence the test on the data set. The grid's parent is the
    // whole tab page, which showEvent relies on to enable or disable list and buttons together.
    auto groupPage = [this, groups](const QString& caption, data::DataSet* ds, QPushButton*& mark, QPushButton*& unmark) {
        auto* w = new QWidget(groups);
        auto* l = new QVBoxLayout(w);
        auto* g = new ui::DataGrid(ds, w);
        g->declareColumns({{ds == &dm_.qryParGrp ? s("KOD_GRPAR") : s("KOD"), QStringLiteral("Kod grupy"), 8},
                           {s("NAZWA"), QStringLiteral("Nazwa"), 40}});
        l->addWidget(g);
        auto* b = new QHBoxLayout;
        mark = new QPushButton(QStringLiteral("Zaznacz grupę"), w);
        unmark = new QPushButton(QStringLiteral("Odznacz grupę"), w);
        b->addWidget(mark);
        b->addWidget(unmark);
        l->addLayout(b);
        groups->addTab(w, caption);
        return g;
    };
    gridParGrp = groupPage(QStringLiteral("Grupy paragrafów"), &dm_.qryParGrp, BtMarkPar, BtUnmarkPar);
    gridZadGrp = groupPage(QStringLiteral("Grupy zadań"), &dm_.qryS_GrZad, BtMarkZad, BtUnmarkZad);
    sel->addWidget(groups, 1);
    // The schema and the positions it is given to stand together on the right, the position's
    // months in the middle: the three above one another were taller than a 800 pixels' screen.
    auto* right = new QVBoxLayout;
    right->addWidget(pnlSchema);
    right->addWidget(pnlSelect, 1);
    right->addStretch();
    lay->addLayout(right, 2);

    // The signal idClicked comes from the user's clicks only, not from setChecked. The panels are
    // refreshed after SetFlow because the chosen flow may have no positions, and then the month
    // panel has to disappear.
    ui::connectGuarded(rgFlow, &QButtonGroup::idClicked, this, [this](int id) {
        dm_.SetFlow(id);
        UpdatePositionPanels();
    });
    ui::connectGuarded(cbMulti, &QCheckBox::toggled, this, [this] { UpdatePositionPanels(); });
    // The three lists use activated, which Qt emits for a choice of the user but not for
    // setCurrentIndex. ReflectLine can therefore set them to the current line's scheme without
    // generating it again.
    ui::connectGuarded(SchemaCombo, &QComboBox::activated, this, &TfrmHarmJ::SchemaComboChange);
    ui::connectGuarded(StartCombo, &QComboBox::activated, this, &TfrmHarmJ::SchemaChange);
    ui::connectGuarded(RemainderCombo, &QComboBox::activated, this, &TfrmHarmJ::SchemaChange);
    // Unlike activated, itemChanged also fires when code sets a tick, so reflecting_ has to tell
    // the two apart.
    ui::connectGuarded(MonthList, &QListWidget::itemChanged, this, [this] {
        if (!reflecting_) SchemaChange();
    });
    // Sets the twelve ticks silently and then generates once; without the flag each changed tick
    // would start its own generation on a half-changed choice. The flag must be down again before
    // SchemaChange, which returns at once while it is up.
    auto tickAll = [this](bool on) {
        reflecting_ = true;
        for (int i = 0; i < MonthList->count(); ++i) MonthList->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        reflecting_ = false;
        SchemaChange();
    };
    // The helper is captured by value, since the local variable is gone by the time the button is
    // clicked.
    ui::connectGuarded(BtMonthsAll, &QPushButton::clicked, this, [tickAll] { tickAll(true); });
    ui::connectGuarded(BtMonthsNone, &QPushButton::clicked, this, [tickAll] { tickAll(false); });
    ui::connectGuarded(BtAll, &QPushButton::clicked, this, [this] { dm_.MarkAll(true); });
    ui::connectGuarded(BtNone, &QPushButton::clicked, this, [this] { dm_.MarkAll(false); });
    // An empty group list has no row to read, so it gives the id 0 instead.
    auto groupId = [](data::DataSet& ds, const char* f) { return ds.IsEmpty() ? 0 : ds.FieldByName(f).AsInteger(); };
    ui::connectGuarded(BtMarkPar, &QPushButton::clicked, this, [this, groupId] { dm_.MarkParagraphGroup(groupId(dm_.qryParGrp, "ID_GRPAR"), true); });
    ui::connectGuarded(BtUnmarkPar, &QPushButton::clicked, this, [this, groupId] { dm_.MarkParagraphGroup(groupId(dm_.qryParGrp, "ID_GRPAR"), false); });
    ui::connectGuarded(BtMarkZad, &QPushButton::clicked, this, [this, groupId] { dm_.MarkTaskGroup(groupId(dm_.qryS_GrZad, "ID_GRZ"), true); });
    ui::connectGuarded(BtUnmarkZad, &QPushButton::clicked, this, [this, groupId] { dm_.MarkTaskGroup(groupId(dm_.qryS_GrZad, "ID_GRZ"), false); });
    // A double click on a group only marks its positions; unmarking takes the button. In the
    // positions' own grid, below, a double click toggles the mark.
    ui::connectGuarded(gridParGrp, &QTableView::doubleClicked, this, [this, groupId] { dm_.MarkParagraphGroup(groupId(dm_.qryParGrp, "ID_GRPAR"), true); });
    ui::connectGuarded(gridZadGrp, &QTableView::doubleClicked, this, [this, groupId] { dm_.MarkTaskGroup(groupId(dm_.qryS_GrZad, "ID_GRZ"), true); });
    ui::connectGuarded(gridPoz, &QTableView::doubleClicked, this, [this] { dm_.ToggleMark(); });
    return page;
}

// ---- showing ------------------------------------------------------------------------------------

void TfrmHarmJ::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt sends a show event again whenever the window reappears, but the set-up may run only once,
    // or it would reset the user's page and filter. The flag also lets HarmPageControlChange start
    // working.
    if (shown_) return;
    shown_ = true;
    ui::RunGuarded(this, [this] {
        pnlPlan->setVisible(!dm_.BudgetResolution());
        // These rights work as bans: a right equal to one hides its control, and the other values
        // leave it visible.
        BtNew->setVisible(!dm_.RightIsOne(kHarmJNewRight));
        BtAccept->setVisible(!dm_.RightIsOne(kHarmJApproveRight));
        cbArchiwalna->setVisible(!dm_.RightIsOne(kHarmJArchiveRight));
        cbArchiwalna->setChecked(false);
        // Called directly, because unticking a box that is already unticked emits no signal and
        // the module would be left without its first filter.
        dm_.SetVersionFilter(cbRobocza->isChecked(), false);
        updateTabs();
        HarmPageControl->setCurrentIndex(pgPlan);
        dm_.SetFlow(rgFlow->checkedId());
        const QStringList& keys = dm_.KeyFields();
        // A group can pick positions only by a key the positions have: without ID_ZADANIA among
        // the keys the task groups are disabled, without PAR the paragraph groups.
        gridZadGrp->parentWidget()->setEnabled(keys.contains(s("ID_ZADANIA")));
        gridParGrp->parentWidget()->setEnabled(keys.contains(s("PAR")));
        versionChanged();
        updateButtons();
        dm_.SetLinesSaved();
    });
}

// Decides which pages can be reached. For a budget resolution the details page is hidden and the
// month page shown, versions or not. Otherwise both depend on there being a version, so a plan
// without one leaves the plan page alone.
void TfrmHarmJ::updateTabs()
{
    const bool budget = dm_.BudgetResolution();
    const bool versions = !dm_.NoVersions();
    HarmPageControl->setTabVisible(pgInfo, !budget && versions);
    HarmPageControl->setTabVisible(pgHarm, budget || versions);
}

// The module calls this through UpdateButtons. A new version needs a plan to belong to, while
// approving, archiving, finalising and the navigator need an existing version. Disabling BtNew
// also closes the way to its menu, so copying needs no test of its own.
void TfrmHarmJ::updateButtons()
{
    const bool plans = dm_.qryBudzetJ.Active() && !dm_.qryBudzetJ.IsEmpty();
    const bool versions = dm_.qryHarmJ.Active() && !dm_.qryHarmJ.IsEmpty();
    BtNew->setEnabled(plans);
    for (QWidget* w : {static_cast<QWidget*>(BtAccept), static_cast<QWidget*>(BtArchive), static_cast<QWidget*>(BtLast),
                       static_cast<QWidget*>(navHarmJ)})
        w->setEnabled(versions);
    pnlVersions->setVisible(dm_.VersionPanelVisible());
    showTopLine();
    updateTabs();
}

void TfrmHarmJ::showTopLine()
{
    dictionaries::TdtmSlwB& slw = dm_.SlwB();
    // A closed or empty data set has no current row, so the label is emptied before any field is
    // asked for.
    const auto text = [](const data::DataSet& ds, const char* field) {
        return ds.Active() && !ds.IsEmpty() ? ds.FieldByName(field).AsString() : QString();
    };
    lblJednostka->setText(text(slw.qryJB, "NAZWA"));
    lblWersjaPlanu->setText(text(dm_.qryBudzetJ, "WERSJA"));
    lblWersjaHarm->setText(dm_.NoVersions() ? QString() : text(dm_.qryHarmJ, "WERSJA"));
}

// Brings the controls in line with the current version: editing is allowed or barred as
// VersionEditable says, and the top line and the details page are written anew. It runs on the
// module's callback, at the first showing and after the remarks are posted. This is also where the
// scheme controls are enabled again, as applyEditorState only disables them.
void TfrmHarmJ::versionChanged()
{
    const bool editable = dm_.VersionEditable();
    navHarmJ->setEditingAllowed(editable);
    for (QPlainTextEdit* memo : {memoUwagi, memoUwagi2}) memo->setReadOnly(!editable);
    for (QWidget* w : {static_cast<QWidget*>(SchemaCombo), static_cast<QWidget*>(StartCombo), static_cast<QWidget*>(RemainderCombo),
                       static_cast<QWidget*>(MonthList), static_cast<QWidget*>(BtMonthsAll), static_cast<QWidget*>(BtMonthsNone)})
        w->setEnabled(editable);
    showTopLine();
    // The details page.
    dictionaries::TdtmSlwB& slw = dm_.SlwB();
    lblInfoUnit->setText(slw.qryJB.Active() && !slw.qryJB.IsEmpty() ? slw.qryJB.FieldByName("NAZWA").AsString() : QString());
    lblInfoPlan->setText(dm_.qryBudzetJ.Active() && !dm_.qryBudzetJ.IsEmpty() ? dm_.qryBudzetJ.FieldByName("c_Wersja").AsString()
                                                                              : QString());
    // The version's fields may be read only if there is a version row; in these two cases the
    // label is cleared and the row is left alone.
    if (dm_.NoVersions() || dm_.BudgetResolution()) {
        lblInfoVersion->clear();
    } else {
        data::DataSet& h = dm_.qryHarmJ;
        auto when = [&h](const char* date, const char* who) {
            return h.FieldByName(date).AsDate().toString(data::kDateFormat) + s(" przez ") + h.FieldByName(who).AsString();
        };
        // The five values go into one call of arg, which replaces the markers in a single pass.
        // With chained calls, a name containing something like "%4" would be taken for a marker.
        lblInfoVersion->setText(QStringLiteral("Wersja: %1\nData wysłania: %2\nOstatnio zmodyfikowany: %3\nUtworzony: %4\nZatwierdzony: %5")
                                    .arg(h.FieldByName("WERSJA").AsString(), h.FieldByName("DATAWYS").AsDate().toString(data::kDateFormat),
                                         when("LASTMODIFY", "L_LASTOPERMOD"), when("DATAROZP", "L_STARTOPER"),
                                         when("DATAZATW", "L_ZATWOPER")));
    }
    updateTabs();
}

// ---- version commands ---------------------------------------------------------------------------

void TfrmHarmJ::BtNewClick()
{
    dictionaries::THourglass wait;
    if (dm_.NewVersion()) {
        // The first version of a plan finds these two tabs hidden, so they are opened here. When
        // NewVersion returns false, nothing was made and the tabs stay as they were.
        HarmPageControl->setTabVisible(pgInfo, true);
        HarmPageControl->setTabVisible(pgHarm, true);
    }
}

void TfrmHarmJ::PM_CopyClick()
{
    dictionaries::THourglass wait;
    dm_.CopyVersion();
}

void TfrmHarmJ::BtAcceptClick() { dm_.ApproveVersion(); }
void TfrmHarmJ::BtArchiveClick() { dm_.ArchiveVersion(); }
void TfrmHarmJ::BtLastClick()
{
    dictionaries::THourglass wait;
    dm_.MakeFinalVersion();
}

// The memo passed in is not used: both are bound to one row, so posting that row covers either.
void TfrmHarmJ::saveRemarks(QPlainTextEdit*)
{
    // What was typed went into the version's row, which the first key put into edit; a refused
    // post leaves it in edit with what was typed.
    data::DataSet& h = dm_.qryHarmJ;
    // Focus also leaves a box in which nothing was typed; the row is then not in edit and there is
    // nothing to post.
    if (!h.Active() || !h.IsEditing()) return;
    ui::runDataAction([&] { h.Post(); });
    // The details page shows who last changed the version and when, so it is written again after
    // the attempt to post.
    versionChanged();
}

// ---- tabs and lines -----------------------------------------------------------------------------

void TfrmHarmJ::HarmPageControlChange(int page)
{
    // Until the window has been shown once, a change of page reads and saves nothing.
    if (!shown_) return;
    if (page == pgHarm) {
        ui::ShowWaitMessage(QStringLiteral("Pobieranie wartości z budżetu jednostki."));
        // The order matters: the positions come from the budget first, then the saved lines are
        // loaded for them, and only then can the panels tell whether there is anything to show.
        // applyEditorState comes last because UpdatePositionPanels shows controls that it may have
        // to hide or lock.
        dm_.ReadPositions();
        LoadLinesIfSaved();
        ui::HideWaitMessage();
        BtPrint->setVisible(true);
        UpdatePositionPanels();
        dm_.memQryPoz.First();
        applyEditorState();
    } else {
        // Another unit, plan or version can be chosen on the plan page, so the lines are saved on
        // the way there. The details page keeps to the same version, and going to it saves
        // nothing.
        if (page == pgPlan) SaveLinesIfLoaded();
        BtPrint->setVisible(false);
        UpdatePositionPanels();
    }
}

// Locks the month page when the schedules are adopted or a budget resolution is shown. Only the
// month editors are switched both ways here; the remarks and the scheme controls are just locked,
// and unlocking them is left to versionChanged.
void TfrmHarmJ::applyEditorState()
{
    const bool budget = dm_.BudgetResolution();
    const bool locked = dm_.SchedulesAdopted() || budget;
    for (int i = 0; i < kMonths; ++i) {
        edValue[i]->setEnabled(!locked);
        edShare[i]->setEnabled(!locked);
    }
    if (locked) {
        memoUwagi->setReadOnly(true);
        memoUwagi2->setReadOnly(true);
        for (QWidget* w : {static_cast<QWidget*>(SchemaCombo), static_cast<QWidget*>(StartCombo),
                           static_cast<QWidget*>(RemainderCombo), static_cast<QWidget*>(MonthList)})
            w->setEnabled(false);
    }
    // A budget resolution is only looked at: the scheme and the multiple choice disappear, but the
    // grid stays enabled so that the user can move through the positions.
    if (budget) {
        pnlSchema->setVisible(false);
        cbMulti->setVisible(false);
        gridPoz->setEnabled(true);
    }
}

void TfrmHarmJ::LoadLinesIfSaved() { dm_.LoadLinesIfSaved(); }

void TfrmHarmJ::SaveLinesIfLoaded() { dm_.SaveLinesIfLoaded(); }

// Decides what stands beside the positions' grid. Without positions the month and selection panels
// are hidden and nothing is redrawn; with them the months are shown, and the selection lists and
// the tick column appear only when a scheme may go to several positions at once.
void TfrmHarmJ::UpdatePositionPanels()
{
    const bool budget = dm_.BudgetResolution();
    const bool lines = dm_.memQryPoz.Active() && !dm_.memQryPoz.IsEmpty();
    gridPoz->setEnabled(lines || budget);
    cbMulti->setVisible(!budget);
    if (!lines) {
        cbMulti->setEnabled(false);
        pnlMonths->setVisible(false);
        pnlSelect->setVisible(false);
        return;
    }
    cbMulti->setEnabled(true);
    // Unticking emits toggled, which enters this method a second time. That inner call finds the
    // box already unticked, so it ends there, and the outer one goes on with the same state.
    if (budget) cbMulti->setChecked(false);
    pnlMonths->setVisible(true);
    const bool multi = cbMulti->isChecked() && !budget;
    pnlSelect->setVisible(multi);
    gridPoz->setColumnHidden(0, !multi);
    ReflectLine();
}

// The scheme belongs to the position, not to the list on the screen, so it is read from the
// current row. With no row the manual scheme is returned.
int TfrmHarmJ::schema() const
{
    if (dm_.memQryPoz.Active() && !dm_.memQryPoz.IsEmpty()) return dm_.memQryPoz.FieldByName("SCHEMA_ID").AsInteger();
    return kManualSchema;
}

// Offers as many starting months as the scheme allows, counted from January: a count of 3 gives
// the first three names. The list is rebuilt only when that count changes, so the user's choice
// survives a switch between schemes with equal counts. A count of 0 leaves it empty with no
// selection.
void TfrmHarmJ::fillStartList(int schemaId)
{
    const int n = SchemaStartCount(schemaId);
    if (StartCombo->count() == n) return;
    StartCombo->clear();
    StartCombo->addItems(MonthNamesGenitive().mid(0, n));
    StartCombo->setCurrentIndex(n ? 0 : -1);
}

// The list holds the months in calendar order, so item 0 is January and the positions carry over
// to the array unchanged.
TMonthTicks TfrmHarmJ::ticks() const
{
    TMonthTicks t{};
    for (int i = 0; i < kMonths; ++i) t[i] = MonthList->item(i)->checkState() == Qt::Checked;
    return t;
}

// Redraws the scheme controls, the month editors, the sums and the position's description from the
// current row. It writes nothing back to the data, so it may be called after any change or move.
void TfrmHarmJ::ReflectLine()
{
    data::DataSet& l = dm_.memQryPoz;
    if (!l.Active() || l.IsEmpty()) return;
    // Raised before the ticks are set below, since each changed tick emits itemChanged and would
    // otherwise generate the scheme again over the line being shown.
    reflecting_ = true;
    const int sid = schema();
    const TCells cells = dm_.CurrentCells();
    // An empty first cell means the line holds no scheme to read back, so the scheme controls keep
    // what they last showed and only the amounts are redrawn.
    if (!cells[0].isEmpty()) {
        // A number outside the known schemes selects nothing instead of a wrong name.
        SchemaCombo->setCurrentIndex(sid >= 0 && sid <= kManualSchema ? sid : -1);
        // Schemes 1 to 4 have a starting month and 0 to 5 a month for the remainder. Scheme 3 thus
        // shows both lists, scheme 5 only the remainder.
        const bool starts = sid >= 1 && sid <= 4;
        const bool remainder = sid >= 0 && sid <= 5;
        if (starts) fillStartList(sid);
        StartCombo->setVisible(starts);
        lblStart->setVisible(starts);
        RemainderCombo->setVisible(remainder);
        lblRemainder->setVisible(remainder);
        MonthList->parentWidget()->setVisible(sid == kSelectedMonthsSchema);
        const TSchemaReflection r = ReflectCells(cells);
        // The list was refilled for this scheme just above, so the start can be held to its
        // length: a start of 5 in a list of three selects index 2.
        if (starts) StartCombo->setCurrentIndex(std::min(r.start, StartCombo->count() - 1));
        RemainderCombo->setCurrentIndex(r.remainder);
        for (int i = 0; i < kMonths; ++i) MonthList->item(i)->setCheckState(r.ticks[i] ? Qt::Checked : Qt::Unchecked);
    }
    // Month editors, shares and emphasis.
    const TMonths months = dm_.CurrentMonths();
    // Brought to the scale of the month amounts, so that the difference below is exact and can be
    // compared with zero.
    const Decimal total = l.FieldByName("WARTOSC").AsDecimal().rescaled(kAmountScale);
    Decimal sum = ZeroAmount();
    for (int i = 0; i < kMonths; ++i) {
        sum += months[i];
        edValue[i]->setText(amountText(months[i]));
        const auto percent = CellPercent(cells[i]);
        // A share entered as a percentage is shown as entered; otherwise it is worked out from the
        // amount, so 300,00 of 1 200,00 gives 25. Working out an entered share again from its
        // rounded amount could show a slightly different figure.
        edShare[i]->setValue(percent ? percent->toDouble() : ShareOf(months[i], total));
        QFont vf = edValue[i]->font();
        // Bold marks the figure that was fixed: the amount when the cell holds an amount, the
        // share when it holds a percentage. A generated month has neither in bold.
        vf.setBold(IsFixedCell(cells[i]) && !percent);
        edValue[i]->setFont(vf);
        QFont sf = edShare[i]->font();
        sf.setBold(bool(percent));
        edShare[i]->setFont(sf);
    }
    // What the months leave uncovered. With 1 200,00 in the budget and 1 150,00 in the months it
    // is 50,00 and the caption turns red and bold; with 1 250,00 in the months it is -50,00, and
    // its share is held at 0.
    const Decimal diff = total - sum;
    edSum->setText(amountText(sum));
    edSumShare->setValue(ShareOf(sum, total));
    edBudget->setText(amountText(total));
    edDiff->setText(amountText(diff));
    edDiffShare->setValue(std::clamp(ShareOf(diff, total), 0.0, 100.0));
    QPalette pal = lblDiff->palette();
    pal.setColor(QPalette::WindowText, diff == ZeroAmount() ? palette().color(QPalette::ButtonText) : QColor(Qt::red));
    lblDiff->setPalette(pal);
    QFont df = lblDiff->font();
    df.setBold(diff != ZeroAmount());
    lblDiff->setFont(df);
    lblPosition->setText(QStringLiteral("Dział: %1  Rozdział: %2  Paragraf: %3%4  Zadanie: %5")
                             .arg(l.FieldByName("DZIAL").AsString(), l.FieldByName("ROZDZIAL").AsString(), l.FieldByName("PAR").AsString(),
                                  l.FieldByName("PAR4").AsString(), l.FieldByName("KOD_ZADANIA").AsString()));
    reflecting_ = false;
}

// Tells whether a scheme goes to the marked positions or to the current one alone. It asks
// isHidden because that reports only the panel's own state; isVisible would also be false whenever
// a parent, such as another tab's page, is not on the screen.
bool TfrmHarmJ::schemeToMarkedLines() const { return !pnlSelect->isHidden() && cbMulti->isChecked(); }

void TfrmHarmJ::SchemaComboChange()
{
    if (dm_.NoVersions()) return;
    const int sid = SchemaCombo->currentIndex();
    // The starting months have to suit the new scheme before their index is read for
    // GenerateSchema below; the old list could give a start the new scheme does not have.
    fillStartList(sid);
    const bool marked = schemeToMarkedLines();
    dm_.GenerateSchema(sid, StartCombo->currentIndex(), RemainderCombo->currentIndex(), ticks(), marked);
    ReflectLine();
}

// Generates the same scheme again after its start, remainder or ticked months changed. The test of
// reflecting_ stops the calls that come from ReflectLine's own writing, and nothing is generated
// without a version.
void TfrmHarmJ::SchemaChange()
{
    if (dm_.NoVersions() || reflecting_) return;
    const bool marked = schemeToMarkedLines();
    dm_.GenerateSchema(SchemaCombo->currentIndex(), StartCombo->currentIndex(), RemainderCombo->currentIndex(), ticks(), marked);
    ReflectLine();
}

// Takes over an amount typed under the manual scheme; month counts from 1, so month 3 is read from
// index 2. Text that cannot be read as a number is not stored, and ReflectLine puts the stored
// amount back in its place.
void TfrmHarmJ::monthTyped(int month)
{
    if (reflecting_ || dm_.NoVersions() || schema() != kManualSchema) return;
    const auto value = Decimal::parse(edValue[month - 1]->text(), kAmountScale);
    const TMonths months = dm_.CurrentMonths();
    // The editor also finishes when the user merely passes through it. Comparing first keeps an
    // unchanged amount from being stored as a fixed one, which would replace a generated value or
    // a percentage.
    if (value && *value != months[month - 1]) dm_.SetManualMonth(month, *value);
    dm_.GenerateValues();
    ReflectLine();
}

// The counterpart of monthTyped for percentages: the share is stored for the month, GenerateValues
// brings the amounts up to date, and ReflectLine shows both.
void TfrmHarmJ::shareTyped(int month)
{
    if (reflecting_ || dm_.NoVersions() || schema() != kManualSchema) return;
    dm_.SetManualShare(month, edShare[month - 1]->value());
    dm_.GenerateValues();
    ReflectLine();
}

// Saves the remarks when their box is left and makes the arrows and Enter move between the month
// editors as in a table. Returning true swallows the event, returning false passes it on to the
// widget.
bool TfrmHarmJ::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == memoUwagi || watched == memoUwagi2)) {
        ui::RunGuarded(this, [this, watched] { saveRemarks(static_cast<QPlainTextEdit*>(watched)); });
        // Passed on, because the memo still has to handle the loss of focus itself.
        return false;
    }
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == gridPoz) {
        // Enter is discarded in the line grid.
        return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    }
    for (int i = 0; i < kMonths; ++i) {
        if (watched == edValue[i]) {
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Down:
                // Enter and Down go one month down; in December there is no next editor, so the
                // key is swallowed and the focus stays.
                if (i + 1 < kMonths) edValue[i + 1]->setFocus();
                return true;
            case Qt::Key_Up:
                if (i > 0) edValue[i - 1]->setFocus();
                return true;
            case Qt::Key_Right: edShare[i]->setFocus(); return true;
            case Qt::Key_Left:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown: return true;
            default: return schema() != kManualSchema;  // typing only under the manual scheme
            }
        }
        if (watched == edShare[i]) {
            switch (key->key()) {
            case Qt::Key_Left: edValue[i]->setFocus(); return true;
            case Qt::Key_Up:
                if (i > 0) edShare[i - 1]->setFocus();
                return true;
            case Qt::Key_Down:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (i + 1 < kMonths) edShare[i + 1]->setFocus();
                return true;
            case Qt::Key_Right:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown: return true;
            default:
                // The scheme may differ from one position to the next, so the box is opened or
                // closed at the key press itself. This happens before the box receives the key, so
                // the first digit typed under the manual scheme already counts.
                edShare[i]->setReadOnly(schema() != kManualSchema);
                return schema() != kManualSchema;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The lines are copied to memHarmJPoz before the print window is opened, so that they are ready
// when it looks for the open schedule window.
void TfrmHarmJ::BtPrintClick()
{
    dm_.FillPrintLines(memHarmJPoz);
    if (g_registry) g_registry->Open(s("ShowHarmDruk"));
    else ui::dialogs().information(core::kFunctionUnavailable);
}

// Closing is never refused here; the method uses the question to save the lines. The flag is
// raised before saving, so a further question during the same closing does not save a second time.
bool TfrmHarmJ::CanClose(int)
{
    if (!closing_) {
        closing_ = true;
        ui::RunGuarded(this, [this] {
            // A row still in edit is posted first, so that its last values are in the table when
            // the lines are saved.
            if (dm_.memQryPoz.IsEditing()) dm_.memQryPoz.Post();
            SaveLinesIfLoaded();
        });
    }
    return true;
}

// ---- opener ------------------------------------------------------------------------------------

void ShowHarmJ(QWidget* parent)
{
    dictionaries::TDtmSlwBHolder hold;
    // The shared dictionaries are used only after this test, since the next line dereferences
    // their pointer without one of its own.
    if (!hold) return;
    dictionaries::TdtmSlwB& slw = *dictionaries::dtmSlwB();
    if (!UnitsAndResolutionsReady(slw)) return;
    dictionaries::THourglass wait;
    // Declared before the window and so destroyed after it, which the window's destructor needs in
    // order to take its callbacks back.
    TdtmHarmJ dm(slw);
    dm.Create();
    // The units the user may open are none: said, and the window stays shut.
    if (slw.qryJB.IsEmpty()) {
        // The normal cursor returns before the message, which waits for the user; the same is done
        // below before the window opens.
        wait.restore();
        ui::dialogs().warning(dm.EmptyUnitsMessage());
        return;
    }
    TfrmHarmJ form(dm, parent);
    wait.restore();
    form.exec();
}

}  // namespace tarvo::execution
