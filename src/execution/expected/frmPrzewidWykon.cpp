/*
 * Runs the window where execution documents are created for a date, given unit documents with
 * positions, approved and printed. The rows belong to the TdtmPrzewidWykon module; the positions
 * of the current unit document lie in one working copy that both position pages show, and
 * FlowChanged narrows it to the chosen flow. Handlers about to replace or finalise that copy first
 * go through LeaveWorkingCopy, and those that change state finish by refreshing the controls from
 * Facts(). The entry points at the end set the working year, check that there are units and
 * resolutions, acquire the module, and leave its release to runWindow.
 */
#include "execution/expected/frmPrzewidWykon.h"
#include "platform/data/NumberFormat.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/mainwindow/dmMain.h"
#include "core/signin/Rights.h"
#include "dictionaries/dtmSlwB.h"
#include "execution/expected/dtmPrzewidWykon.h"
#include "execution/expected/frmPWykDruk.h"
#include "execution/expected/frmSzacowanie.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/LocateEdit.h"
#include "platform/ui/NavigatorBar.h"
#include "platform/ui/WaitWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvo::execution {

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

// Callbacks into the main window, shared with the print window through PWykEnv(). They may be
// unset, so they are tested before each call.
TPWykEnv g_env;

// Makes a row of choices whose ids are the positions in items, which the callers compare with
// numbers. The list must not be empty, since button 0 is checked without a test.
QButtonGroup* radios(QLayout* into, QWidget* parent, const QStringList& items)
{
    auto* box = new QGroupBox(parent);
    auto* l = new QHBoxLayout(box);
    auto* g = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items[i], box);
        g->addButton(r, i);
        l->addWidget(r);
    }
    g->button(0)->setChecked(true);
    into->addWidget(box);
    return g;
}

QSpinBox* coefficientBox(QGroupBox* box)
{
    auto* l = new QHBoxLayout(box);
    l->addWidget(new QLabel(s("Współczynnik"), box));
    auto* e = new QSpinBox(box);
    // The box cannot give 0, so the 0 that NewDocumentClick passes for the other kinds of window
    // is distinct from every value typed here.
    e->setRange(1, 999);
    e->setValue(100);
    l->addWidget(e);
    l->addWidget(new QLabel(s("%"), box));
    return e;
}

// Whatever is not "Yes" counts as a refusal. Callers that pass no default button leave that choice
// to the dialog.
bool yes(const QString& text, ui::DialogKind kind = ui::DialogKind::Confirmation, const QString& caption = {},
         ui::Button defaultButton = ui::Button::None)
{
    return ui::dialogs().show({kind, caption, text, {ui::Button::Yes, ui::Button::No}, defaultButton}) == ui::Button::Yes;
}

}  // namespace

void SetPWykEnv(TPWykEnv env) { g_env = std::move(env); }
const TPWykEnv& PWykEnv() { return g_env; }

QString DocumentExistsMessage(const QDate& date)
{
    return s("Dokument na dzień: ") + date.toString(data::kDateFormat) + s(" już istnieje!");
}

TfrmPrzewidWykon::TfrmPrzewidWykon(TdtmPrzewidWykon& dm, int windowKind, const QString& openMode, QWidget* parent)
    : ui::GuardedDialog(parent), dm_(dm), kind_(windowKind), openMode_(openMode)
{
    setObjectName(s("frmPrzewidWykon"));
    // Only the value column of the positions is edited in the grids.
    for (int i = 0; i < dm_.kbmPB_PWYK_J_POZ.FieldCount(); ++i) {
        data::Field& f = dm_.kbmPB_PWYK_J_POZ.FieldAt(i);
        // The flag is set in the module's field definitions, so it holds for both grids over the
        // working copy.
        f.Def().readOnly = f.Def().name != QLatin1String("WARTOSC");
    }
    if (core::TRights* r = dm_.SlwB().Rights()) {
        // Yes/no rights kept in the write bit: their read bit alone grants nothing.
        auto granted = [r](const QString& code) { return core::YesGranted(r->GetRightLevel(code)); };
        // The values go to the members of Rights by position. The first six are yes/no rights; the
        // last one is a plain level and is true for read-write alone.
        Rights = {granted(s("R_PWn")), granted(kPWykApproveRight), granted(s("R_PWnj")), granted(kPWykFinalRight), granted(s("R_PWuj")),
                  granted(kPWykEditRight),
                  r->GetRightLevel(s("R_PW")) == core::rlReadWrite};
    }
    // Without the right to write expected execution the documents are only looked at.
    documentsHold_.Add(dm_.qryPB_PWYK);
    documentsHold_.Add(dm_.qryPB_PWYK_J);
    // Follows the reading of the rights, on which it depends, and covers both data sets at once.
    documentsHold_.Set(!Rights.R_PWwrite);

    auto* root = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    lblTitle = new QLabel(this);
    QFont bold = lblTitle->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    lblTitle->setFont(bold);
    header->addWidget(lblTitle);
    edDocDate = new QLineEdit(this);
    edDocDate->setReadOnly(true);
    edDocDate->setMaximumWidth(110);
    header->addWidget(edDocDate);
    header->addStretch(1);
    root->addLayout(header);

    pgMain = new QTabWidget(this);
    // The order of these calls must agree with ppWykonanie, ppJednostkowe, ppDochodyWydatki and
    // ppPrzychodyRozchody, because the current index is compared with them. The first two tabs get
    // their titles in ApplyKindCaptions, as these depend on the kind of window.
    pgMain->addTab(buildDocumentsPage(), QString());
    pgMain->addTab(buildUnitsPage(), QString());
    pgMain->addTab(buildPositionsPage(true), s("Dochody/Wydatki"));
    pgMain->addTab(buildPositionsPage(false), s("Przychody/Rozchody"));
    root->addWidget(pgMain, 1);

    auto* footer = new QHBoxLayout;
    btnReset = new QPushButton(s("!"), this);
    footer->addWidget(btnReset);
    footer->addStretch(1);
    btnDrukuj = new QPushButton(s("Drukuj"), this);
    btnZamknij = new QPushButton(s("&Zamknij"), this);
    footer->addWidget(btnDrukuj);
    footer->addWidget(btnZamknij);
    root->addLayout(footer);

    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { close(); });
    ui::connectGuarded(btnDrukuj, &QPushButton::clicked, this, [this] { PrintClick(); });
    ui::connectGuarded(btnReset, &QPushButton::clicked, this, [this] { ResetClick(); });
    // Connected after the pages are added: the first addTab already changes the current page, and
    // PageChanged uses controls and data that are not ready at that point.
    ui::connectGuarded(pgMain, &QTabWidget::currentChanged, this, [this](int page) { PageChanged(page); });

    // Showing: the rights filter on, the lists and the working copy of the current unit document.
    dm_.RightsFilterOn = true;
    // The module calls this before it lets the working copy go, for instance to give the user a
    // chance to save. The callback holds this window, so the destructor has to remove it.
    dm_.BeforeWorkingCopyGoes = [this] { return LeaveWorkingCopy(); };
    // A set that is open already was read without the rights filter, so it is filtered again; a
    // closed one meets the filter on opening.
    if (dm_.qryPB_PWYK_J.Active()) dm_.qryPB_PWYK_J.Refilter();
    else dm_.qryPB_PWYK_J.Open();
    if (!dm_.qryJB.Active()) dm_.qryJB.Open();
    dm_.qryJB.Refilter();
    if (!dm_.qryPB_S_JB_TYPY.Active()) dm_.qryPB_S_JB_TYPY.Open();
    dm_.Odczyt_PozWyk();
    // Loading the positions is not a change by the user, so closing right away must not ask about
    // saving.
    PWykPositionsChanged = false;
    edNaDzien->setDate(QDate::currentDate());
    // Mode "0" starts on the documents. ShowPrzewidWykonForUnit passes "1" and chooses the page
    // through Land().
    if (openMode_ == QLatin1String("0")) pgMain->setCurrentIndex(ppWykonanie);
    bandNew->setExpanded(false);
    btnReset->setVisible(g_env.serviceMode && g_env.serviceMode());
    // Needs qryJB open, which was seen to above; with a closed set the choice would stay empty.
    fillUnitChoice();
    ApplyKindCaptions();
    FlowChanged();
    resize(900, 620);
}

TfrmPrzewidWykon::~TfrmPrzewidWykon()
{
    // The module is still there after the window, and the callback would lead into a destroyed
    // object. The two lines below undo the other settings made for this window.
    dm_.BeforeWorkingCopyGoes = nullptr;
    dm_.SetWorkingFlows(QString());
    dm_.RightsFilterOn = false;
}

QWidget* TfrmPrzewidWykon::buildDocumentsPage()
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    gridDocs = new ui::DataGrid(&dm_.qryPB_PWYK, page);
    gridDocs->declareColumns({{s("DATA_PWYK"), s("Na dzień"), 10},
                              {s("sTYP"), s("Typ"), 14},
                              {s("sStatus"), s("Status"), 16},
                              {s("DATAROZP"), s("Rozpoczęcie"), 10},
                              {s("DATAZATW"), s("Zatwierdzenie"), 10}});
    l->addWidget(gridDocs, 1);
    l->addWidget(new QLabel(s("Uwagi:"), page));
    // The document's remarks are its field: the first key starts the edit (the row locked and read
    // again), leaving the box posts it.
    auto* docMemo = new ui::DBMemo(page);
    docMemo->bind(&dm_.qryPB_PWYK, s("UWAGI"));
    memoUwagi = docMemo;
    memoUwagi->setMaximumHeight(60);
    // The filter sees two events of the box: Escape, which drops the typed text, and the loss of
    // focus, which posts it.
    memoUwagi->installEventFilter(this);
    l->addWidget(memoUwagi);
    btnZatwierdz = new QPushButton(page);
    l->addWidget(btnZatwierdz, 0, Qt::AlignLeft);

    bandNew = new ui::CollapsibleBand(QString(), page);
    QVBoxLayout* b = bandNew->contentLayout();
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(s("Wykonanie na dzień:"), bandNew->content()));
    edNaDzien = new ui::DateEdit(bandNew->content());
    edNaDzien->setCalendarPopup(true);
    row->addWidget(edNaDzien);
    btnDodajDoc = new QPushButton(s("Dodaj"), bandNew->content());
    btnAnulujDoc = new QPushButton(s("Anuluj"), bandNew->content());
    row->addWidget(btnDodajDoc);
    row->addWidget(btnAnulujDoc);
    row->addStretch(1);
    b->addLayout(row);
    auto* initBox = new QGroupBox(bandNew->content());
    auto* il = new QVBoxLayout(initBox);
    rgInit = new QButtonGroup(initBox);
    const QStringList inits{s("Inicjowanie dla wszystkich jednostek"), s("Inicjowanie dla wybranych jednostek"),
                            s("Bez inicjowania jednostek")};
    for (int i = 0; i < inits.size(); ++i) {
        auto* r = new QRadioButton(inits[i], initBox);
        rgInit->addButton(r, i);
        il->addWidget(r);
    }
    rgInit->button(0)->setChecked(true);
    auto* mid = new QHBoxLayout;
    mid->addWidget(initBox);
    gridTypy = new ui::DataGrid(&dm_.qryPB_S_JB_TYPY, bandNew->content());
    gridTypy->declareColumns({{s("TYP_JB"), s("Typ"), 6}, {s("NAZWA"), s("Nazwa"), 30}});
    // Colours the picked unit types. The value is read by row number, so painting does not move
    // the current row, which TypeDoubleClicked relies on.
    gridTypy->tableModel()->cellRole = [this](int row, int, int role) -> QVariant {
        if (role != Qt::BackgroundRole) return {};
        const QString typ = dm_.qryPB_S_JB_TYPY.ValueAt(row, dm_.qryPB_S_JB_TYPY.FieldByName("TYP_JB").Index()).toString();
        return UnitTypePicked(NormaliseUnitTypes(ChosenUnitTypes), typ) ? QVariant(QColor(Qt::green)) : QVariant();
    };
    mid->addWidget(gridTypy, 1);
    b->addLayout(mid);
    auto* tail = new QHBoxLayout;
    pnlTyp = new QWidget(bandNew->content());
    auto* tl = new QHBoxLayout(pnlTyp);
    tl->addWidget(new QLabel(s("Typ"), pnlTyp));
    cbTyp = new QComboBox(pnlTyp);
    // The index in this box has a meaning: PWykTypFor turns it into the document's type, and
    // TypChanged treats index 1 apart.
    cbTyp->addItems(PWykTypItems(kind_));
    tl->addWidget(cbTyp);
    tail->addWidget(pnlTyp);
    gbSzacowanie = new QGroupBox(s("Szacowanie "), bandNew->content());
    edWsp = coefficientBox(gbSzacowanie);
    tail->addWidget(gbSzacowanie);
    tail->addStretch(1);
    b->addLayout(tail);
    l->addWidget(bandNew);

    ui::connectGuarded(btnZatwierdz, &QPushButton::clicked, this, [this] { ApproveClick(); });
    ui::connectGuarded(btnDodajDoc, &QPushButton::clicked, this, [this] { NewDocumentClick(); });
    ui::connectGuarded(btnAnulujDoc, &QPushButton::clicked, this, [this] { bandNew->setExpanded(false); });
    ui::connectGuarded(rgInit, &QButtonGroup::idClicked, this, [this](int) { InitChanged(); });
    ui::connectGuarded(cbTyp, &QComboBox::currentIndexChanged, this, [this](int) { TypChanged(); });
    ui::connectGuarded(gridTypy, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) { TypeDoubleClicked(); });
    // The date in the window's header and the unit names are plain texts, not bound to the data,
    // so they are set again when the row changes.
    ui::connectGuarded(gridDocs->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                       [this](const QModelIndex&, const QModelIndex&) { refreshTexts(); });
    return page;
}

QWidget* TfrmPrzewidWykon::buildUnitsPage()
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    auto* box = new QGroupBox(s("Jednostkowe"), page);
    auto* bl = new QVBoxLayout(box);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(s("Wyszukaj"), box));
    edSzukajNazwa = new ui::LocateEdit(box);
    edSzukajNazwa->bind(&dm_.qryPB_PWYK_J, s("sNazwa"));
    edSzukajNazwa->setPlaceholderText(s("(po nazwie)"));
    edSzukajKod = new ui::LocateEdit(box);
    edSzukajKod->bind(&dm_.qryPB_PWYK_J, s("sKOD"));
    edSzukajKod->setPlaceholderText(s("(po identyfikatorze)"));
    search->addWidget(edSzukajNazwa);
    search->addWidget(edSzukajKod);
    bl->addLayout(search);
    gridUnits = new ui::DataGrid(&dm_.qryPB_PWYK_J, box);
    gridUnits->declareColumns({{s("sKOD"), s("Kod"), 8},
                               {s("sNazwa"), s("Nazwa Jednostki"), 40},
                               {s("sStatus"), s("Status"), 16},
                               {s("DATAROZP"), s("Rozpoczęcie"), 10},
                               {s("DATAZATW"), s("Zatwierdzenie"), 10}});
    // The unit's name takes whatever width the other columns leave it.
    gridUnits->stretchField(s("sNazwa"));
    bl->addWidget(gridUnits, 1);
    l->addWidget(box, 1);
    l->addWidget(new QLabel(s("Uwagi:"), page));
    auto* unitMemo = new ui::DBMemo(page);
    unitMemo->bind(&dm_.qryPB_PWYK_J, s("UWAGI"));
    memoUwagiJ = unitMemo;
    memoUwagiJ->setMaximumHeight(50);
    memoUwagiJ->installEventFilter(this);
    l->addWidget(memoUwagiJ);
    auto* buttons = new QHBoxLayout;
    btnNowe = new QPushButton(s("Nowe"), page);
    btnOstateczna = new QPushButton(s("Wersja ostateczna"), page);
    btnCofnij = new QPushButton(s("Cofnij ostateczna"), page);
    btnUsun = new QPushButton(s("Usuń"), page);
    for (QPushButton* b : {btnNowe, btnOstateczna, btnCofnij, btnUsun}) buttons->addWidget(b);
    buttons->addStretch(1);
    l->addLayout(buttons);
    pnlAdd = new QWidget(page);
    auto* al = new QHBoxLayout(pnlAdd);
    al->addWidget(new QLabel(s("Jednostka:"), pnlAdd));
    cbJednostka = new QComboBox(pnlAdd);
    cbJednostka->setMinimumWidth(300);
    al->addWidget(cbJednostka, 1);
    btnDodajJ = new QPushButton(s("Dodaj"), pnlAdd);
    btnAnulujJ = new QPushButton(s("Anuluj"), pnlAdd);
    al->addWidget(btnDodajJ);
    al->addWidget(btnAnulujJ);
    gbSzacowanieJ = new QGroupBox(s("Szacowanie "), pnlAdd);
    edWspJ = coefficientBox(gbSzacowanieJ);
    al->addWidget(gbSzacowanieJ);
    // Hidden until NoweClick finds at least one unit to offer; changing the page hides it again.
    pnlAdd->hide();
    l->addWidget(pnlAdd);

    ui::connectGuarded(btnNowe, &QPushButton::clicked, this, [this] { NoweClick(); });
    ui::connectGuarded(btnAnulujJ, &QPushButton::clicked, this, [this] { pnlAdd->hide(); });
    ui::connectGuarded(btnDodajJ, &QPushButton::clicked, this, [this] { AddUnitClick(); });
    ui::connectGuarded(btnOstateczna, &QPushButton::clicked, this, [this] { FinalClick(); });
    ui::connectGuarded(btnCofnij, &QPushButton::clicked, this, [this] { UndoFinalClick(); });
    ui::connectGuarded(btnUsun, &QPushButton::clicked, this, [this] { DeleteClick(); });
    // "Uwagi:" shows the remarks of the unit document chosen (those typed were posted when left).
    ui::connectGuarded(gridUnits->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex&, const QModelIndex&) {
        refreshTexts();
        UpdateButtons();
    });
    return page;
}

// Builds both position pages. The income page has one more flow, two more columns and the button
// for adding a position; the rest is the same, including the data set beneath. The widgets are
// made as locals and stored at the end in the DW or the PR members.
QWidget* TfrmPrzewidWykon::buildPositionsPage(bool income)
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(s("Jednostka:"), page));
    QLabel* unit = new QLabel(page);
    top->addWidget(unit, 1);
    l->addLayout(top);
    QButtonGroup* flows = radios(l, page, income ? QStringList{s("Dochody"), s("Wydatki"), s("Stan środków")}
                                                 : QStringList{s("Przychody"), s("Rozchody")});
    auto* grid = new ui::DataGrid(&dm_.kbmPB_PWYK_J_POZ, page);
    QList<data::TableModel::Column> columns;
    if (income) columns = {{s("DZIAL"), {}, 5}, {s("ROZDZIAL"), {}, 7}};
    columns.append({{s("sPARPAR4"), {}, 8},
                    {s("sKOD_Z"), {}, 14},
                    {s("budWARTOSC"), s("Plan"), 15},
                    {s("WARTOSC"), s("Wykonanie"), 15},
                    {s("zmWARTOSC"), {}, 9}});
    grid->declareColumns(columns);
    // Goes with the read-only flags set in the constructor: the value is the one cell of a row
    // that can be typed into.
    grid->editOnlyField(QStringLiteral("WARTOSC"));
    grid->installEventFilter(this);
    l->addWidget(grid, 1);
    auto* bottom = new QHBoxLayout;
    auto* nav = new ui::NavigatorBar(page);
    nav->setDataSet(&dm_.kbmPB_PWYK_J_POZ);
    nav->setButtonsVisible({ui::NavButton::First, ui::NavButton::Prior, ui::NavButton::Next, ui::NavButton::Last});
    bottom->addWidget(nav);
    bottom->addWidget(new QLabel(s("Nazwa zadania:"), page));
    QLabel* task = new QLabel(page);
    bottom->addWidget(task, 1);
    auto* save = new QPushButton(s("Zapisz zmiany "), page);
    bottom->addWidget(save);
    l->addLayout(bottom);
    auto* buttons = new QHBoxLayout;
    auto* recalc = new QPushButton(s("Przelicz ponownie"), page);
    buttons->addWidget(recalc);
    // Stays null on the second page, so it is stored and connected only in the income branch.
    QPushButton* add = nullptr;
    if (income) {
        add = new QPushButton(s("Dodaj pozycję"), page);
        buttons->addWidget(add);
    }
    buttons->addStretch(1);
    l->addLayout(buttons);

    ui::connectGuarded(flows, &QButtonGroup::idClicked, this, [this](int) { FlowChanged(); });
    ui::connectGuarded(save, &QPushButton::clicked, this, [this] { SavePositions(); });
    ui::connectGuarded(recalc, &QPushButton::clicked, this, [this] { RecalculateClick(); });
    ui::connectGuarded(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                       [this, task](const QModelIndex&, const QModelIndex&) {
                           // The working copy can be empty for a flow, and then there is no row to
                           // take the task's name from.
                           data::MemTable& w = dm_.kbmPB_PWYK_J_POZ;
                           task->setText(w.IsEmpty() ? QString() : w.FieldByName("sNazwa_Zad").AsString());
                       });
    if (income) {
        lblUnitDW = unit;
        rgFlowDW = flows;
        gridDW = grid;
        navDW = nav;
        lblTaskDW = task;
        btnZapiszDW = save;
        btnPrzeliczDW = recalc;
        btnDodajPoz = add;
        ui::connectGuarded(add, &QPushButton::clicked, this, [this] { AddPositionClick(); });
    } else {
        lblUnitPR = unit;
        rgFlowPR = flows;
        gridPR = grid;
        navPR = nav;
        lblTaskPR = task;
        btnZapiszPR = save;
        btnPrzeliczPR = recalc;
    }
    return page;
}

// Offers the units of qryJB with their id as item data, which AddUnitClick reads back. A closed
// data set leaves the choice empty.
void TfrmPrzewidWykon::fillUnitChoice()
{
    cbJednostka->clear();
    data::QueryDataSet& q = dm_.qryJB;
    if (!q.Active()) return;
    // A unit document is added only for a unit the user may change.
    for (int row = 0; row < q.RecordCount(); ++row) {
        const int unit = q.ValueAt(row, q.FieldByName("ID_JB").Index()).toInt();
        if (!dm_.UnitWritable(unit)) continue;
        cbJednostka->addItem(q.ValueAt(row, q.FieldByName("KOD_JB").Index()).toString().trimmed() + s("  ") +
                                 q.ValueAt(row, q.FieldByName("NAZWA").Index()).toString(),
                             unit);
    }
    // Nothing is chosen in advance, so a unit is never added by pressing "Dodaj" alone:
    // AddUnitClick warns on index -1.
    cbJednostka->setCurrentIndex(-1);
}

void TfrmPrzewidWykon::refreshTexts()
{
    // An id of 0 stands for no current row; the fields are not read then and the text is emptied.
    const bool doc = dm_.CurrentDocument() != 0;
    edDocDate->setText(doc ? dm_.qryPB_PWYK.FieldByName("DATA_PWYK").Value().toDate().toString(data::kDateFormat)
                           : QString());
    const bool unit = dm_.CurrentUnitDocument() != 0;
    const QString name = unit ? dm_.qryPB_PWYK_J.FieldByName("sNazwa").AsString() : QString();
    lblUnitDW->setText(name);
    lblUnitPR->setText(name);
}

void TfrmPrzewidWykon::ApplyKindCaptions()
{
    const TPWykKindTexts t = PWykKindTexts(kind_);
    setWindowTitle(t.caption);
    lblTitle->setText(t.caption);
    bandNew->captionButton()->setText(t.band);
    btnZatwierdz->setText(t.approve);
    pgMain->setTabText(ppWykonanie, t.page1);
    pgMain->setTabText(ppJednostkowe, t.page2);
    // The caption is set on the field itself, as both grids show this column from the same working
    // copy.
    dm_.kbmPB_PWYK_J_POZ.FieldByName("WARTOSC").Def().displayLabel = t.valueColumn;
    // The type can be chosen in windows of kind 1 alone.
    pnlTyp->setVisible(kind_ == 1);
    refreshTexts();
    UpdateButtons();
}

// Gathers what the rules for the buttons need into plain values, so that PWykButtons can decide
// without the window or the module.
TPWykFacts TfrmPrzewidWykon::Facts() const
{
    TPWykFacts f;
    f.windowKind = kind_;
    f.page = pgMain->currentIndex();
    f.hasDocuments = dm_.CurrentDocument() != 0;
    // Statuses are read only when there is a row; otherwise the facts keep their initial values
    // next to a false hasDocuments or hasUnitDocuments.
    if (f.hasDocuments) {
        f.docStatus = dm_.qryPB_PWYK.FieldByName("STATUS").AsInteger();
        f.docTyp = dm_.qryPB_PWYK.FieldByName("TYP_WYK").AsInteger();
    }
    f.hasUnitDocuments = dm_.CurrentUnitDocument() != 0;
    if (f.hasUnitDocuments) {
        f.unitStatus = dm_.qryPB_PWYK_J.FieldByName("STATUS").AsInteger();
        f.unitWritable = dm_.UnitWritable(dm_.qryPB_PWYK_J.FieldByName("ID_JB").AsInteger());
    }
    f.allUnitsWritable = dm_.AllUnitDocumentsWritable();
    f.pageHasRows = !dm_.kbmPB_PWYK_J_POZ.IsEmpty();
    // This tells about the income page whichever page is open, so it has to be read together with
    // f.page. Id 0 is "Dochody".
    f.incomeChosen = rgFlowDW->checkedId() == 0;
    // Id 2 is "Bez inicjowania jednostek", the third choice.
    f.noInit = rgInit->checkedId() == 2;
    f.rights = Rights;
    return f;
}

// The one place where the controls are enabled or shown by state. It works from the rows, page and
// choices as they are now, so it has to be called after a change to any of them.
void TfrmPrzewidWykon::UpdateButtons()
{
    const TPWykButtons b = PWykButtons(Facts());
    btnDodajDoc->setEnabled(b.dodajDoc);
    gbSzacowanie->setVisible(b.szacowanieBand);
    // Decided here and not by PWykButtons: the list of types matters just for the second choice,
    // the selected units.
    gridTypy->setVisible(rgInit->checkedId() == 1);
    btnZatwierdz->setEnabled(b.approve);
    memoUwagi->setReadOnly(b.uwagiReadOnly);
    btnDrukuj->setVisible(b.drukujVisible);
    btnDrukuj->setEnabled(b.drukujEnabled);
    btnNowe->setEnabled(b.nowe);
    btnOstateczna->setEnabled(b.ostateczna);
    btnCofnij->setEnabled(b.cofnij);
    btnUsun->setEnabled(b.usun);
    gbSzacowanieJ->setVisible(b.szacowanieUnit);
    btnPrzeliczDW->setVisible(b.przeliczDWVisible);
    btnPrzeliczDW->setEnabled(b.przeliczDW);
    btnZapiszDW->setEnabled(b.zapiszDW);
    btnDodajPoz->setVisible(b.dodajPozVisible);
    btnDodajPoz->setEnabled(b.dodajPoz);
    btnPrzeliczPR->setVisible(b.przeliczPRVisible);
    btnPrzeliczPR->setEnabled(b.przeliczPR);
    btnZapiszPR->setEnabled(b.zapiszPR);
    gridDW->tableModel()->setEditable(b.positionsEditable);
    gridPR->tableModel()->setEditable(b.positionsEditable);
    memoUwagiJ->setReadOnly(b.uwagiJReadOnly);
    // The operators' right is asked anew each time, and a document whose remarks are locked cannot
    // be reset either.
    btnReset->setEnabled(g_env.operatorsRight && g_env.operatorsRight() && !b.uwagiReadOnly);
}

// True means that the caller may go on. With nothing changed there is no question; "Yes" goes on
// if the save succeeds, "No" goes on in either mode, and "Cancel" stops. dropOnNo tells whether
// "No" also gives up the changes.
bool TfrmPrzewidWykon::askAboutChanges(const QString& question, bool dropOnNo)
{
    if (!dm_.WorkingCopyChanged()) return true;
    const ui::Button answer = ui::dialogs().show({ui::DialogKind::Confirmation, s("Potwierdzenie"), question,
                                                 {ui::Button::Yes, ui::Button::No, ui::Button::Cancel}, ui::Button::Yes});
    data::MemTable& w = dm_.kbmPB_PWYK_J_POZ;
    if (answer == ui::Button::Yes) {
        // A value still being typed is not in the table until its row is posted, and the save
        // would miss it.
        if (w.IsEditing()) w.Post();
        // A refused save keeps the working copy and the unit document it belongs to.
        return dm_.Zapis_PozWyk(dm_.CurrentUnitDocument());
    }
    if (answer != ui::Button::No) return false;
    // The print takes this way: the changes stay on the screen, still marked as unsaved.
    if (!dropOnNo) return true;
    // This takes back just the row being edited; rows posted earlier remain in the working copy.
    // Clearing the flag below keeps askSaveOnClose from asking about them again.
    if (w.IsEditing()) w.Cancel();
    PWykPositionsChanged = false;  // dropped by the user's choice
    return true;
}

bool TfrmPrzewidWykon::LeaveWorkingCopy() { return askAboutChanges(kCloseQuestion, true); }

void TfrmPrzewidWykon::NewDocumentClick()
{
    const QString types = NormaliseUnitTypes(ChosenUnitTypes);
    // The estimate applies to windows of kind 0; the others pass 0 whatever the box shows.
    const int coefficient = kind_ == 0 ? edWsp->value() : 0;
    const QDate date = edNaDzien->date();
    // Checked before the question about unsaved changes, so a date that is taken does not cost the
    // user the working copy.
    if (dm_.DocumentDated(date)) {
        ui::dialogs().warning(DocumentExistsMessage(date));
        ApplyKindCaptions();
        return;
    }
    if (!LeaveWorkingCopy()) return;
    const int typ = PWykTypFor(kind_, cbTyp->currentIndex());
    QList<int> units;
    // Id 0 takes all units of the date by passing no types, id 1 the units of the picked types,
    // and id 2 leaves the list empty, so the document starts without units.
    if (rgInit->checkedId() != 2) units = dm_.UnitsFor(date, rgInit->checkedId() == 1 ? types : QString());
    ui::ShowWaitMessage(s("Proszę czekać..."));
    dm_.DodajWykonNagl(typ, date, units, coefficient);
    ui::HideWaitMessage();
    // Closing and opening reads the unit documents again, including those just created; a set that
    // was closed stays closed.
    if (dm_.qryPB_PWYK_J.Active()) {
        dm_.qryPB_PWYK_J.Close();
        dm_.qryPB_PWYK_J.Open();
    }
    fillUnitChoice();
    bandNew->setExpanded(false);
    ApplyKindCaptions();
}

void TfrmPrzewidWykon::TypChanged()
{
    if (pgMain->currentIndex() != ppWykonanie) return;
    // Index 1 is tied to the year's end: with 2024 as the current year the date becomes 31
    // December 2024 and cannot be changed. Any other index gives today's date and unlocks the box.
    if (cbTyp->currentIndex() == 1) {
        edNaDzien->setDate(QDate(dm_.SlwB().Main().CurrentYear().toInt(), 12, 31));
        edNaDzien->setEnabled(false);
    } else {
        edNaDzien->setDate(QDate::currentDate());
        edNaDzien->setEnabled(true);
    }
}

// The choice decides whether the list of types is visible and is one of the facts behind the
// buttons.
void TfrmPrzewidWykon::InitChanged() { UpdateButtons(); }

void TfrmPrzewidWykon::TypeDoubleClicked()
{
    data::QueryDataSet& t = dm_.qryPB_S_JB_TYPY;
    if (!t.Active() || t.IsEmpty()) return;
    ToggleUnitType(ChosenUnitTypes, t.FieldByName("TYP_JB").AsString());
    // Picking a type changes no data, so the grid would not repaint by itself and the green mark
    // would appear late.
    gridTypy->viewport()->update();
}

void TfrmPrzewidWykon::ApproveClick()
{
    // Tested again although the button follows the same state, since nothing below would stop a
    // second approval.
    if (!dm_.CurrentDocument() || dm_.qryPB_PWYK.FieldByName("STATUS").AsInteger() == pwApproved) return;
    // Comes before the approval so that the changes are saved or given up while the document is
    // still open. "No" is the default of the next question, so Enter alone does not approve.
    if (!LeaveWorkingCopy()) return;
    if (!yes(kApproveQuestion, ui::DialogKind::Confirmation, s("Potwierdzenie"), ui::Button::No)) return;
    ui::ShowWaitMessage(s("Trwa zatwierdzanie"));
    dm_.ZatwierdzWykonNagl();
    ui::HideWaitMessage();
    if (dm_.qryPB_PWYK_J.Active()) {
        dm_.qryPB_PWYK_J.Close();
        dm_.qryPB_PWYK_J.Open();
    }
    // LeaveWorkingCopy has already settled the changes, so none are left to offer on closing.
    PWykPositionsChanged = false;
    ApplyKindCaptions();
}

void TfrmPrzewidWykon::ResetClick()
{
    // Service work: the service mode and the operators right.
    if (!(g_env.serviceMode && g_env.serviceMode()) || !(g_env.operatorsRight && g_env.operatorsRight())) return;
    if (!yes(kResetQuestion)) return;
    dm_.ServiceReset();
    if (dm_.qryPB_PWYK_J.Active()) {
        dm_.qryPB_PWYK_J.Close();
        dm_.qryPB_PWYK_J.Open();
    }
    ApplyKindCaptions();
}

void TfrmPrzewidWykon::NoweClick()
{
    // Read again on each click, so that the offer fits the document that is current now.
    dm_.qryJB.Close();
    dm_.qryJB.Open();
    fillUnitChoice();
    if (cbJednostka->count() == 0) {
        ui::dialogs().information(noUnitToAdd());
        return;
    }
    pnlAdd->show();
}

// Explains an empty choice after NoweClick has filled it anew. Rows in qryJB mean that units
// remain but none is the user's to change. With no rows, the count of units valid on the date
// separates a document that has them all from a date without units.
QString TfrmPrzewidWykon::noUnitToAdd()
{
    // Without a document the date is an invalid QDate.
    const QDate date = dm_.qryPB_PWYK.Active() && !dm_.qryPB_PWYK.IsEmpty() ? dm_.qryPB_PWYK.FieldByName("DATA_PWYK").AsDate() : QDate();
    const dictionaries::TUnitPeriod day = dictionaries::TUnitPeriod::Day(date);
    // Units of the date that are not in the document yet, none of them the user's to change; or none.
    if (dm_.qryJB.Active() && !dm_.qryJB.IsEmpty()) return dictionaries::EmptyUnitListMessage(dm_.DB(), day, dictionaries::TUnitNeed::Write);
    // With five units valid on the date and qryJB empty, the count is 5 and the message says that
    // every unit is in the document; a count of 0 falls through to the general message.
    if (dm_.DB().scalar(s("select count(*) from PB_S_JB where ") + dictionaries::UnitMeetsSql(), dictionaries::UnitMeetsParams(day)).toInt() > 0)
        return kEveryUnitInDocument.arg(day.Text());
    return dictionaries::EmptyUnitListMessage(dm_.DB(), day);
}

void TfrmPrzewidWykon::AddUnitClick()
{
    if (cbJednostka->currentIndex() < 0) {
        ui::dialogs().warning(kChooseUnit);
        return;
    }
    // The new unit document replaces the current one, so its working copy is settled first.
    if (!LeaveWorkingCopy()) return;
    data::MemTable& l = dm_.kbmJBLookup;
    // This table hands the choice to DodajWykonJednost. It is emptied first so that it holds
    // exactly one row, the unit chosen now.
    l.EmptyTable();
    l.Append();
    l.FieldByName("ID_JB").SetValue(cbJednostka->currentData());
    l.Post();
    dm_.DodajWykonJednost(edWspJ->value());
    fillUnitChoice();
    pnlAdd->hide();
    refreshTexts();
    UpdateButtons();
}

void TfrmPrzewidWykon::FinalClick()
{
    // Saving has to come first, so that the version made final contains the positions seen on the
    // screen or the user has given them up.
    if (!LeaveWorkingCopy()) return;
    dm_.ZatwierdzWykonJednost(pwFinal);
    UpdateButtons();
}

void TfrmPrzewidWykon::UndoFinalClick()
{
    dm_.CofnijZatwierdzJedn();
    UpdateButtons();
}

void TfrmPrzewidWykon::DeleteClick()
{
    if (!yes(kDeleteQuestion, ui::DialogKind::Confirmation, {}, ui::Button::No)) return;
    dm_.DeleteUnitDocument();
    fillUnitChoice();
    // After the deletion another unit document is current, or none, and the names on the position
    // pages would still show the old one.
    refreshTexts();
    UpdateButtons();
}

// Saves the working copy without asking, for the button and for the question on closing. It does
// nothing without a unit document or when its positions may not be changed.
void TfrmPrzewidWykon::SavePositions()
{
    data::MemTable& w = dm_.kbmPB_PWYK_J_POZ;
    // Posts the cell being typed, which would otherwise be left out of the save.
    if (w.IsEditing()) w.Post();
    const int unit = dm_.CurrentUnitDocument();
    if (unit && dm_.PositionsWritable()) dm_.Zapis_PozWyk(unit);
    UpdateButtons();
}

void TfrmPrzewidWykon::RecalculateClick()
{
    const bool income = pgMain->currentIndex() == ppDochodyWydatki;
    ShowSzacowanie(income ? s("R") : s("F"), dm_.kbmPB_PWYK_J_POZ, false, this);
    // The dialog worked on the working copy itself, so the flow is applied again, the first row
    // chosen and the buttons brought up to date.
    FlowChanged();
}

void TfrmPrzewidWykon::AddPositionClick()
{
    // Only the result 1 adds a position. The lists opened for the choice are closed on the next
    // line in either case.
    if (ShowSzacowanie(s(" "), dm_.kbmPB_PWYK_J_POZ, true, this) == 1) dm_.AddChosenPosition(dm_.SlwB().Main().CurrentYear());
    dm_.CloseAddLists();
    FlowChanged();
}

void TfrmPrzewidWykon::PrintClick()
{
    // The print reads the positions as stored: changes not saved yet are saved first ("Tak"), or
    // left on screen and printed as stored ("Nie"), or the print waits ("Anuluj").
    if (!askAboutChanges(kPrintQuestion, false)) return;
    ShowPWykDruk(kind_, this);
}

void TfrmPrzewidWykon::PageChanged(int page)
{
    // The other pages need a document. Going back changes the page once more, so this method runs
    // again for ppWykonanie and does the rest there; hence the return.
    if (page != ppWykonanie && !dm_.CurrentDocument()) {
        pgMain->setCurrentIndex(ppWykonanie);
        return;
    }
    lastPage_ = page;
    pnlAdd->hide();
    FlowChanged();
}

// Narrows the working copy to what the open page and its radio buttons ask for, then goes to the
// first row. Every way of changing the page or the flow must end here, because both grids share
// the rows.
void TfrmPrzewidWykon::FlowChanged()
{
    QString flows;
    switch (pgMain->currentIndex()) {
    // The list follows the order of the buttons: on this page id 1 is "Wydatki" and gives "W", on
    // the other one id 1 is "Rozchody" and gives "R". value() gives an empty text if no button is
    // checked.
    case ppDochodyWydatki: flows = QStringList{s("D"), s("W"), s("S")}.value(rgFlowDW->checkedId()); break;
    case ppPrzychodyRozchody: flows = QStringList{s("P"), s("R")}.value(rgFlowPR->checkedId()); break;
    default: break;
    }
    dm_.SetWorkingFlows(flows);
    dm_.kbmPB_PWYK_J_POZ.First();
    refreshTexts();
    // Comes after the flow is set, since one of the facts is whether the working copy shows any
    // rows.
    UpdateButtons();
}

// Brings the window to the page and flow chosen for a unit. Checking a radio button from code does
// not send idClicked, so FlowChanged is called at the end for the new flow to take effect.
void TfrmPrzewidWykon::Land(const TPWykLanding& landing)
{
    pgMain->setCurrentIndex(landing.page);
    if (landing.page == ppDochodyWydatki) rgFlowDW->button(landing.flowItem)->setChecked(true);
    if (landing.page == ppPrzychodyRozchody) rgFlowPR->button(landing.flowItem)->setChecked(true);
    FlowChanged();
}

void TfrmPrzewidWykon::PostRemarks(bool unitDocument)
{
    // The remarks typed went into their row, which the first key put into edit; a refused post
    // leaves it in edit with what was typed.
    data::QueryDataSet& q = unitDocument ? dm_.qryPB_PWYK_J : dm_.qryPB_PWYK;
    if (q.Active() && q.IsEditing()) ui::runDataAction([&] { q.Post(); });
}

bool TfrmPrzewidWykon::ForgetRemarks(bool unitDocument)
{
    data::QueryDataSet& q = unitDocument ? dm_.qryPB_PWYK_J : dm_.qryPB_PWYK;
    // False tells eventFilter that there was nothing to take back, and the key goes on to the
    // window.
    if (!q.Active() || !q.IsEditing()) return false;
    q.Cancel();
    return true;
}

bool TfrmPrzewidWykon::eventFilter(QObject* watched, QEvent* event)
{
    // Escape over a typed remark forgets it; over the stored one it closes the window.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        (watched == memoUwagi || watched == memoUwagiJ))
        return ui::GuardedEvent(this, [&] { return ForgetRemarks(watched == memoUwagiJ); });
    // The Enter key in a positions grid moves to the next row.
    if (event->type() == QEvent::KeyPress && (watched == gridDW || watched == gridPR)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return ui::GuardedEvent(this, [&] {
                auto* grid = static_cast<ui::DataGrid*>(watched);
                const QModelIndex at = grid->currentIndex();
                // On the last row the selection stays: with 10 rows and row 9 current, 9 + 1 is
                // not below 10. The column is kept, so values can be typed downwards.
                if (at.isValid() && at.row() + 1 < grid->tableModel()->rowCount())
                    grid->setCurrentIndex(grid->tableModel()->index(at.row() + 1, at.column()));
                // The key ends here; passed on, Enter could press a default button of the dialog.
                return true;
            });
    }
    // The event is not held back: the box still has to handle the loss of focus itself.
    if (event->type() == QEvent::FocusOut && (watched == memoUwagi || watched == memoUwagiJ))
        ui::RunGuarded(this, [&] { PostRemarks(watched == memoUwagiJ); });
    return QDialog::eventFilter(watched, event);
}

bool TfrmPrzewidWykon::askSaveOnClose()
{
    // Positions the user may not change are not offered for saving.
    if (!PWykPositionsChanged || !dm_.PositionsWritable()) return true;
    // The answer decides about saving, not about closing: "No" leaves the changes unsaved and the
    // window closes as well.
    if (yes(kCloseQuestion, ui::DialogKind::Confirmation, s("Potwierdzenie"))) SavePositions();
    return true;
}

bool TfrmPrzewidWykon::CanClose(int)
{
    ui::RunGuarded(this, [&] {
        // Closing may come through here more than once; the flag lets the question appear a single
        // time.
        if (!closing_) {
            closing_ = true;
            askSaveOnClose();
        }
    });
    return true;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Runs the window on the acquired module and releases it afterwards, whatever happens.
void runWindow(int windowKind, const QString& openMode, const std::function<void(TfrmPrzewidWykon&)>& prepare,
               QWidget* parent)
{
    // Declared before the window and so destroyed after it: the window's destructor still writes
    // to the module.
    struct Release {
        ~Release() { ReleaseDtmPrzewidWykon(); }
    } release;
    TdtmPrzewidWykon& m = *dtmPrzewidWykon();
    // The kind is selected before the window is built, because its constructor opens the lists and
    // reads the positions.
    m.SelectKind(windowKind);
    TfrmPrzewidWykon form(m, windowKind, openMode, parent);
    // Runs on a finished window that is not shown yet, so the user sees it already at the right
    // unit.
    if (prepare) prepare(form);
    form.exec();
}

// Checks that the year has units and at least one resolution. It shows the reason itself, so the
// callers return without a message of their own.
bool unitsAndResolutions(const QString& year)
{
    // Holds the dictionary module for this check alone; if it cannot be had, the answer is no.
    dictionaries::TDtmSlwBHolder hold;
    if (!hold) return false;
    dictionaries::TdtmSlwB& slw = *dictionaries::dtmSlwB();
    if (!slw.qryJB.Active()) slw.qryJB.Open();
    if (slw.qryJB.IsEmpty()) {
        ui::dialogs().warning(dictionaries::EmptyUnitListMessage(slw.DB(), dictionaries::TUnitPeriod::Year(year.toInt())));
        return false;
    }
    if (slw.DB().scalar(s("SELECT COUNT(*) FROM PB_UCHWALY WHERE ROKB = :R"), {{s("R"), year}}).toInt() == 0) {
        ui::dialogs().warning(kNoResolutions);
        return false;
    }
    return true;
}

}  // namespace

void ShowPrzewidWykon(int windowKind, QWidget* parent)
{
    {
        // The block gives up the dictionary module before the window opens; it was needed just for
        // the year.
        dictionaries::TDtmSlwBHolder hold;
        if (!hold) return;
        PWykWorkingYear = dictionaries::dtmSlwB()->Main().CurrentYear();
        if (!unitsAndResolutions(PWykWorkingYear)) return;
    }
    if (!AcquireDtmPrzewidWykon()) return;
    runWindow(windowKind, s("0"), {}, parent);
}

void ShowPrzewidWykonForUnit(int idJb, const QString& flow, const QString& year, QWidget* parent)
{
    // The year is set before the checks and before the module is acquired, in the same order as in
    // ShowPrzewidWykon.
    PWykWorkingYear = year;
    if (!unitsAndResolutions(year)) return;
    if (!AcquireDtmPrzewidWykon()) return;
    runWindow(0, s("1"),
              [idJb, flow](TfrmPrzewidWykon& form) {
                  TdtmPrzewidWykon& m = *dtmPrzewidWykon();
                  // Two answers come back, whether there is a document and whether the unit was
                  // found in it; together with the flow they decide the page. A warning does not
                  // stop the landing.
                  const auto [hasDocument, found] = m.GoToUnit(idJb);
                  const TPWykLanding landing = PWykLandingFor(hasDocument, found, flow);
                  if (!landing.warning.isEmpty()) ui::dialogs().warning(landing.warning);
                  form.Land(landing);
              },
              parent);
}

void RegisterPrzewidWykon(core::TCommandRegistry& registry, TPWykEnv env)
{
    // The environment is in place before the first command can be called.
    SetPWykEnv(std::move(env));
    registry.Register(s("ShowPrzewidWykon"),
                      [](const QVariantList& a) { ShowPrzewidWykon(a.value(0).toInt(), QApplication::activeWindow()); });
    // The unit budget window passes its unit, and may pass the flow and the year.
    registry.Register(s("ShowPrzewidWykonForUnit"), [](const QVariantList& a) {
        // Missing arguments are filled in: a call with just the unit 12 opens it for the flow "D"
        // in the current year, since value() gives an empty QVariant past the end of the list.
        QString year = a.value(2).toString();
        if (year.isEmpty()) {
            dictionaries::TDtmSlwBHolder hold;
            if (!hold) return;
            year = dictionaries::dtmSlwB()->Main().CurrentYear();
        }
        ShowPrzewidWykonForUnit(a.value(0).toInt(), a.value(1).toString().isEmpty() ? s("D") : a.value(1).toString(), year,
                                QApplication::activeWindow());
    });
    // Does nothing unless the module is already held, as ShowPWykDruk does not acquire it.
    registry.Register(s("ShowPWykDruk"), [](const QVariantList& a) { ShowPWykDruk(a.value(0).toInt(), QApplication::activeWindow()); });
}

void RegisterPrzewidWykon(core::TCommandRegistry& registry, core::TMainForm& form)
{
    TPWykEnv env;
    // These callbacks keep a reference to the main window, which must outlive their use. They read
    // it at each call, so a later change of mode or rights is seen without registering again.
    env.serviceMode = [&form] { return form.ServiceMode(); };
    env.operatorsRight = [&form] {
        // Without a rights object the answer is no.
        return form.Rights && core::WriteGranted(form.Rights->GetRightLevel(core::kOperatorsRight));
    };
    env.typJst = [&form] { return form.dtmMain ? form.dtmMain->TypJst : QString(); };
    env.frmPath = [&form] { return form.Config.FrmPath; };
    RegisterPrzewidWykon(registry, std::move(env));
}

}  // namespace tarvo::execution
