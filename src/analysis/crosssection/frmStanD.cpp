/*
 * Builds the window for the cross-section view of the budget, turns its controls into a request
 * for the data module and shows the answer in a grid with a totals footer. The constructor creates
 * the widgets for both modes, and FormShow then opens the dictionaries, fills the lookups and
 * shows only the parts of the current mode. "Filtruj" gathers the choices with Request, passes
 * them to the module's Refresh and rebuilds headings, greyed columns and totals in LayoutColumns.
 * Copying and printing work on that last filtered state, so both do nothing before the first
 * "Filtruj". The mode is read once into budget_, and nearly every later branch depends on it.
 */
#include "analysis/crosssection/frmStanD.h"

#include "analysis/filter/FilterPanelWidget.h"
#include "core/Profile.h"
#include "core/mainwindow/dmMain.h"
#include "organ_budget/resolutions/KontrolaB.h"
#include "platform/data/NumberFormat.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/EnterStop.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WaitWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QStyledItemDelegate>
#include <QAbstractItemView>
#include <QScreen>
#include <cmath>

namespace tarvo::analysis {

namespace {

// The one window of this kind: ShowStanD hands this pointer to the shared opener and frmStanD()
// returns it, so a caller has to expect null while no window stands.
TfrmStanD* g_form = nullptr;

// The literals in this file are UTF-8, so captions with Polish letters have to go through here;
// QLatin1String is kept for plain ASCII names and fields.
QString s(const char* text) { return QString::fromUtf8(text); }

// Indexed by the cl constants, as kLookupCaptions and the lookups array are. A new lookup or a
// changed order has to be made in each of them together.
const char* const kLookupNames[clCount] = {"lcDzial", "lcRozdzial", "lcParagraf1", "lcParagraf2", "lcZadanie", "lcJB", "lcZF"};
const char* const kLookupCaptions[clCount] = {"Dział", "Rozdział", "Paragraf", "4-ta cyfra", "Zadanie", "Jednostka", "Źródło fin."};
// Indexed by the sk constants, in step with kLevelCaptions, kDefaultLevels and levelCombos.
const char* const kLevelNames[skCount] = {"cDzial", "cRozdzial", "cGrPar", "cPar", "cZadanie", "cJedBud", "cZrFin"};
const char* const kLevelCaptions[skCount] = {"Dział", "Rozdział", "Grupa paragrafów", "Paragraf", "Zadanie", "Jed. budżetowa",
                                             "Źr. finansowania"};
// These are item texts, not indexes. "--" leaves a level out, so the window starts with section 1,
// chapter 2, paragraph 4, task 5 and unit 6, without the paragraph group and the source.
const char* const kDefaultLevels[skCount] = {"1", "2", "--", "4", "5", "6", "--"};

// A lookup's list names each code beside it; the field shows the code (the name stands in the
// field's hint, and for a task in the memo under the grid).
class TLookupItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The name is read from Qt::UserRole + 1, where fillLookup puts it. The empty first item has
    // no name and so stays blank in the list instead of showing two spaces.
    static QString Text(const QModelIndex& index)
    {
        const QString name = index.data(Qt::UserRole + 1).toString();
        const QString code = index.data(Qt::DisplayRole).toString();
        return name.isEmpty() ? code : code + QStringLiteral("  ") + name;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call comes first because it fills option->text from the display role, which
        // would otherwise overwrite the joined text.
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = Text(index);
    }
};

// The share of a in b as text with a decimal comma. The sign is dropped, so -50 of 200 gives
// "25,00", and a zero base gives "0,00" instead of a division by zero.
QString percentText(double a, double b)
{
    return b != 0 ? QString::number(std::fabs(a / b) * 100.0, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')) : QStringLiteral("0,00");
}

}  // namespace

TfrmStanD* frmStanD() { return g_form; }

TfrmStanD::TfrmStanD(TdtmStanD& dm, TStanDWindowContext context, QWidget* parent)
    : TAnalysisWindow(dm, std::move(context), parent), dm_(dm)
{
    setObjectName(QStringLiteral("frmStanD"));
    setWindowTitle(s("Prezentacja przekrojowa budżetu"));
    // Taken once, so the module must already stand on its resolution when the window is built; a
    // window is not switched from one mode to the other.
    budget_ = dm_.BudgetMode();
    auto* layout = new QVBoxLayout(this);

    // The resolution and the organ version shown.
    const TResolutionHeader header = AddResolutionHeader(this, layout, {"DBEdit1", "DBEdit2", "DBEdit3", "DBEdit4"});
    DBEdit1 = header.nrU;
    DBEdit2 = header.dataU;
    DBEdit3 = header.status;
    DBEdit4 = header.wersja;

    // Flow, "Filtruj" and "Dodatkowe filtry" of the shared panel; the codes are chosen in the lookups below.
    addFilterPanel(
        layout,
        [this] {
            // Both callbacks end in fillLookups because the combos hold copies of the dictionary
            // rows: after the module reopens or refilters them, the old items would no longer
            // match.
            dm_.OpenFlowDictionaries();
            fillLookups();
        },
        [this] {
            dm_.RefilterTasks();
            fillLookups();
        });
    Panel->JvScrollMaxBand1->setVisible(false);
    auto* hostLayout = new QVBoxLayout(Panel->HostBox());
    hostLayout->setContentsMargins(0, 0, 0, 0);
    gbxPozPlanu = new QWidget(Panel->HostBox());
    gbxPozPlanu->setObjectName(QStringLiteral("gbxPozPlanu"));
    auto* ppRow = new QHBoxLayout(gbxPozPlanu);
    ppRow->setContentsMargins(0, 0, 0, 0);
    const auto positions = AddRadioChoice(ppRow, gbxPozPlanu, s("Pozycje planu:"), {{"Wszystkie", "rbPPWszystkie"}, {"Zmienione", "rbPPZmienione"}});
    rbPPWszystkie = positions[0];
    rbPPZmienione = positions[1];
    ppRow->addStretch(1);
    hostLayout->addWidget(gbxPozPlanu);
    chbPoz0 = NamedCheck(s("Ukryj pozycje zerowe"), "chbPoz0", Panel->HostBox());
    cbxPZNad = NamedCheck(s("Pokaż zadania nadrzędne"), "cbxPZNad", Panel->HostBox());
    hostLayout->addWidget(chbPoz0);
    hostLayout->addWidget(cbxPZNad);
    ui::connectGuarded(Panel->Button4, &QPushButton::clicked, this, [this] { btnFiltrujClick(); });

    // The lookups, one code each.
    auto* filterRow = new QHBoxLayout;
    for (int l = 0; l < clCount; ++l) {
        filterRow->addWidget(new QLabel(s(kLookupCaptions[l]), this));
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(kLookupNames[l]));
        c->setMinimumContentsLength(l == clZadanie || l == clZF ? 10 : 5);
        // As wide as that, whatever codes it lists: the row stays on the screen.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        filterRow->addWidget(c);
        lookups[size_t(l)] = c;
    }
    for (QComboBox* c : lookups) {
        // A view does not take ownership of its delegate, so the combo is made its parent and
        // deletes it.
        c->setItemDelegate(new TLookupItemDelegate(c));
        // The hint follows the chosen item through this signal only. Code that changes the index
        // with signals blocked has to set the hint itself, as refillSources does.
        ui::connectGuarded(c, &QComboBox::currentIndexChanged, this, [c](int) { c->setToolTip(c->currentData(Qt::UserRole + 1).toString()); });
    }
    // The chapter list depends on the section, so it is rebuilt with each new choice there.
    ui::connectGuarded(lookups[clDzial], &QComboBox::currentIndexChanged, this, [this](int) { lcDzialChange(); });
    lookups[clZF]->setContextMenuPolicy(Qt::ActionsContextMenu);
    mniSWK = new QAction(s("Sortuj wg kodu"), lookups[clZF]);
    mniSWK->setObjectName(QStringLiteral("mniSWK"));
    // The two sort items are not in an action group; the click handlers keep exactly one of them
    // ticked.
    mniSWK->setCheckable(true);
    mniSWN = new QAction(s("Sortuj wg nazwy"), lookups[clZF]);
    mniSWN->setObjectName(QStringLiteral("mniSWN"));
    mniSWN->setCheckable(true);
    lookups[clZF]->addAction(mniSWK);
    lookups[clZF]->addAction(mniSWN);
    ui::connectGuarded(mniSWK, &QAction::triggered, this, [this] { mniSWKClick(); });
    ui::connectGuarded(mniSWN, &QAction::triggered, this, [this] { mniSWNClick(); });
    lblPwykCaption = new QLabel(s("Przewidywane wykonanie"), this);
    lcPwyk = new QComboBox(this);
    lcPwyk->setObjectName(QStringLiteral("lcPwyk"));
    lblWykCaption = new QLabel(s("Wykonanie"), this);
    lcWyk = new QComboBox(this);
    lcWyk->setObjectName(QStringLiteral("lcWyk"));
    // Their dates come after the window is laid out: each is as wide as a whole date from the start.
    for (QComboBox* c : {lcPwyk, lcWyk}) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(12);
    }
    // The execution lookups (budget mode) in a row of their own: beside the seven they made the
    // row wider than a 1366-pixel screen.
    auto* executionRow = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(lblPwykCaption), static_cast<QWidget*>(lcPwyk), static_cast<QWidget*>(lblWykCaption),
                       static_cast<QWidget*>(lcWyk)})
        executionRow->addWidget(w);
    executionRow->addStretch(1);
    // Choosing a date moves its document list there.
    auto follow = [this](QComboBox* c, data::QueryDataSet& q) {
        // "activated" comes from the user's choice only, so refilling the combo in
        // executionLookups does not move the document list. Item r stands for record r + 1, since
        // the items are added in record order and SetRecNo counts from 1. The dataset is held by
        // reference and belongs to the module, which must outlive the window.
        ui::connectGuarded(c, &QComboBox::activated, this, [c, &q](int) {
            const int row = c->currentIndex();
            if (row >= 0 && q.Active() && row < q.RecordCount()) q.SetRecNo(row + 1);
        });
    };
    follow(lcPwyk, dm_.qryPWYK);
    follow(lcWyk, dm_.qryWykonanie);
    filterRow->addStretch(1);
    layout->addLayout(filterRow);
    layout->addLayout(executionRow);

    // "Szczegółowość:"
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(new QLabel(s("Szczegółowość:"), this));
    for (int k = 0; k < skCount; ++k) {
        levelRow->addWidget(new QLabel(s(kLevelCaptions[k]), this));
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(kLevelNames[k]));
        // The position of each item equals its number, with "--" at 0. Levels() relies on this and
        // reads the index as the level's place, so no item may be inserted or reordered.
        c->addItems({QStringLiteral("--"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                     QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")});
        // Set before the signal is connected: cChange walks all the level combos and touches
        // widgets created further down, which do not exist yet. FormShow makes the first call once
        // everything stands.
        c->setCurrentText(QLatin1String(kDefaultLevels[k]));
        levelRow->addWidget(c);
        levelCombos[size_t(k)] = c;
        ui::connectGuarded(c, &QComboBox::currentIndexChanged, this, [this](int) { cChange(); });
    }
    levelRow->addStretch(1);
    layout->addLayout(levelRow);

    // "Ustawienia kolumn" (budget mode).
    JvScrollMaxBand3 = new ui::CollapsibleBand(s("Ustawienia kolumn"), this);
    JvScrollMaxBand3->setObjectName(QStringLiteral("JvScrollMaxBand3"));
    const QString rokb = dm_.Context().rokb;
    // The years the columns speak of, counted back from the budget year: for "2024" y1 is 2023 and
    // y2 is 2022.
    const QString y1 = QString::number(rokb.toInt() - 1), y2 = QString::number(rokb.toInt() - 2);
    auto* columnsBox = new QGridLayout;
    cbxPlan_1 = NamedCheck(s("Plan na rok ") + y1, "cbxPlan_1", JvScrollMaxBand3->content());
    cbxPlanPoZ = NamedCheck(s("Plan po zmianach na dzień"), "cbxPlanPoZ", JvScrollMaxBand3->content());
    JvDateEdit1 = new ui::DateEdit(JvScrollMaxBand3->content());
    JvDateEdit1->setObjectName(QStringLiteral("JvDateEdit1"));
    // The plan after changes belongs to the year before the budget, so only days of y1 can be
    // chosen; it starts at that year's last day.
    JvDateEdit1->setDateRange(QDate(y1.toInt(), 1, 1), QDate(y1.toInt(), 12, 31));
    JvDateEdit1->setFieldName(s("Plan po zmianach na dzień"));
    JvDateEdit1->setDate(QDate(y1.toInt(), 12, 31));
    // Matches the unticked box beside it; from here on the toggled handler keeps the two in step.
    JvDateEdit1->setEnabled(false);
    cbxPrzWyk = NamedCheck(s("Przewidywane wykonanie w ") + y1, "cbxPrzWyk", JvScrollMaxBand3->content());
    cbxWyk = NamedCheck(s("Wykonanie w ") + y1, "cbxWyk", JvScrollMaxBand3->content());
    cbxPlan_2 = NamedCheck(s("Plan na rok ") + y2, "cbxPlan_2", JvScrollMaxBand3->content());
    columnsBox->addWidget(cbxPlan_1, 0, 0, Qt::AlignLeft);
    columnsBox->addWidget(cbxPlanPoZ, 1, 0, Qt::AlignLeft);
    columnsBox->addWidget(JvDateEdit1, 1, 1, Qt::AlignLeft);
    columnsBox->addWidget(cbxPrzWyk, 2, 0, Qt::AlignLeft);
    columnsBox->addWidget(cbxWyk, 3, 0, Qt::AlignLeft);
    columnsBox->addWidget(cbxPlan_2, 4, 0, Qt::AlignLeft);
    columnsBox->setColumnStretch(2, 1);
    JvScrollMaxBand3->contentLayout()->addLayout(columnsBox);
    JvScrollMaxBand3->setExpanded(false);
    layout->addWidget(JvScrollMaxBand3);
    ui::connectGuarded(cbxPlanPoZ, &QCheckBox::toggled, this, [this](bool on) { JvDateEdit1->setEnabled(on); });
    // Ticking or clearing a column also fills or empties its date combo, so both boxes run the
    // same refresh.
    ui::connectGuarded(cbxPrzWyk, &QCheckBox::toggled, this, [this](bool) { executionLookups(); });
    ui::connectGuarded(cbxWyk, &QCheckBox::toggled, this, [this](bool) { executionLookups(); });
    // Expanding either band collapses the other.
    ui::connectGuarded(JvScrollMaxBand3, &ui::CollapsibleBand::aboutToExpand, this, [this] { Panel->JvScrollMaxBand2->setExpanded(false); });
    // The print options share the same room and close as well. They are built later in this
    // constructor, hence the test of the pointer in both handlers.
    ui::connectGuarded(Panel->JvScrollMaxBand2, &ui::CollapsibleBand::aboutToExpand, this, [this] {
        JvScrollMaxBand3->setExpanded(false);
        if (pnlOpcjeWydruku) pnlOpcjeWydruku->setVisible(false);
    });
    ui::connectGuarded(JvScrollMaxBand3, &ui::CollapsibleBand::aboutToExpand, this, [this] {
        if (pnlOpcjeWydruku) pnlOpcjeWydruku->setVisible(false);
    });

    // The two grids with their totals rows.
    auto makeGrid = [this, layout](data::QueryDataSet* q, const char* boxName, const char* gridName, QWidget*& box) {
        // The box goes back to the caller through the reference, because FormShow shows or hides
        // the whole box and not just the grid inside it.
        box = new QWidget(this);
        box->setObjectName(QLatin1String(boxName));
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        auto* g = new ui::DataGrid(q, box);
        g->setObjectName(QLatin1String(gridName));
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->verticalHeader()->setVisible(false);
        v->addWidget(g, 1);
        layout->addWidget(box, 1);
        // Keeps the name memos on the current row. The signal's row number is not needed, as
        // showNames reads the dataset of the current mode.
        ui::connectGuarded(g->tableModel(), &data::TableModel::currentRowChanged, this, [this](int) { showNames(dm_.Grid()); });
        return g;
    };
    // Both grids are built whatever the mode, which lets the totals table below and the code in
    // LayoutColumns use every label without testing for null.
    DBGrid1 = makeGrid(&dm_.qryKP, "ScrollBox1", "DBGrid1", ScrollBox1);
    DBGrid3 = makeGrid(&dm_.qryPB, "ScrollBox2", "DBGrid3", ScrollBox2);
    // The totals stand in the grid's footer, each under its column.
    const struct {
        // Each entry ties a footer label to a column of one grid and to the member LayoutColumns
        // writes to. The grid has to be named because "Procent" is a field of both. A label's
        // field must be among the columns declared for its grid.
        ui::DataGrid* grid;
        const char* field;
        const char* name;
        QLabel** label;
    } totals[] = {{DBGrid1, "WPLAN", "lblSPlan", &lblSPlan},          {DBGrid1, "Zwiekszenie", "lblSZwiekszenie", &lblSZwiekszenie},
                  {DBGrid1, "Zmniejszenie", "lblSZmniejszenie", &lblSZmniejszenie}, {DBGrid1, "Procent", "lblSProcent", &lblSProcent},
                  {DBGrid1, "PlanPo", "lblSPlanPo", &lblSPlanPo},      {DBGrid3, "TARVOR", "lblTarvoR", &lblTarvoR},
                  {DBGrid3, "PLANUBR", "lblPlanUbR", &lblPlanUbR},    {DBGrid3, "PLANUBRND", "lblPlanPoZ", &lblPlanPoZ},
                  {DBGrid3, "Procent", "lblPBProcent", &lblPBProcent}, {DBGrid3, "Pwyk", "lblPW", &lblPW},
                  {DBGrid3, "ProcPwyk", "lblProcWyk", &lblProcWyk},   {DBGrid3, "Wyk", "lblWyk", &lblWyk},
                  {DBGrid3, "PLANR_2", "lblPlan_2", &lblPlan_2}};
    for (ui::DataGrid* g : {DBGrid1, DBGrid3}) g->setFooterCaption(s("RAZEM:"));
    for (const auto& t : totals) {
        *t.label = t.grid->footerLabel(QLatin1String(t.field));
        (*t.label)->setObjectName(QLatin1String(t.name));
        (*t.label)->setText(QStringLiteral("0"));
    }

    addNameMemos(layout);

    QHBoxLayout* footer = footerRow();
    // Enter in the date, a lookup or a grid reached the dialog's default button, "Zamknij".
    btnZamknij->setAutoDefault(false);
    ui::StopEnterAtWindow(this);
    buildPrintOptions(this);
    layout->addWidget(pnlOpcjeWydruku);
    layout->addLayout(footer);
    // The name boxes of the print depend on this tick as well as on the task level, whose change
    // reaches nameOptions through cChange.
    ui::connectGuarded(cbxPZNad, &QCheckBox::toggled, this, [this] { nameOptions(); });

    // Folded the service panel is 90 pixels wide, unfolded 1006.
    addServicePanel(layout,
                    {QStringLiteral("qryKP"), QStringLiteral("qrySumaZmiany"), QStringLiteral("qrySumaPlan"), QStringLiteral("qryPB"),
                     QStringLiteral("qrySumaPB"), QStringLiteral("qryPrzewWyk"), QStringLiteral("qrySumaPW"), QStringLiteral("qryBudzetO"),
                     QStringLiteral("qryDzialF"), QStringLiteral("qryRozdzialF"), QStringLiteral("qryParF"), QStringLiteral("qryPar4F"),
                     QStringLiteral("qryZadF"), QStringLiteral("qryJBF"), QStringLiteral("qryZFF"), QStringLiteral("qryTypJBF"),
                     QStringLiteral("qryGrParF"), QStringLiteral("qryGrZadF"), QStringLiteral("qryRodzZadF"), QStringLiteral("qryZadNadF")},
                    90, 1006);

    resize(1200, 760);
}

TfrmStanD::~TfrmStanD() = default;

// The widget counterpart of dm_.Grid(): both choose by the mode and have to name the same dataset.
ui::DataGrid* TfrmStanD::grid() const { return budget_ ? DBGrid3 : DBGrid1; }

// Fills the finished window. The order matters: the flow is set before the dictionaries are
// opened, the sources are sorted before the lookups copy them, and cChange and LayoutColumns come
// last because they read the filled controls.
void TfrmStanD::FormShow()
{
    ui::SetWaitProgressMax(15);
    ui::ShowWaitMessage(s("Otwieranie modułu..."), true);
    // The destructor takes the wait message down on every way out, an exception from a dataset
    // included.
    struct Hide {
        ~Hide() { ui::HideWaitMessage(); }
    } hide;
    dm_.RokPoprz = false;
    DBEdit1->setText(dm_.NrU());
    DBEdit2->setText(dm_.DataU().toString(data::kDateFormat));
    // The fields of this dataset are read only when an organ version exists; without one the
    // status and version boxes are left blank.
    const data::DataSet& o = dm_.qryBudzetO;
    DBEdit3->setText(dm_.HasOrganVersion() ? o.FieldByName("c_status").AsString() : QString());
    DBEdit4->setText(dm_.HasOrganVersion() ? o.FieldByName("WERSJA").AsString() : QString());

    ui::StepWaitProgress();

    // Request later reads the flow back from dm_.Panel, not from the widget, so the letter shown
    // has to be handed over here before the first "Filtruj".
    dm_.Panel.SetFlow(Panel->ReadFlowLetter());
    dm_.OpenFlowDictionaries();
    // The source order of the program INI: an empty entry becomes "KOD_ZRFIN".
    QString sort = core::IniValue(QStringLiteral("DBZrFinSort"), {}, QStringLiteral("Settings")).toString().trimmed();
    if (sort.isEmpty()) sort = core::IniValue(QStringLiteral("DBZrFinSort"), QStringLiteral("KOD_ZRFIN"), QStringLiteral("Settings")).toString();
    // A value other than the two known ones returns false, and then neither sort item is ticked
    // and the order is left as the module has it.
    if (dm_.SortSources(sort)) {
        mniSWK->setChecked(sort == QLatin1String("KOD_ZRFIN"));
        mniSWN->setChecked(sort == QLatin1String("NAZWA"));
    }
    Panel->SyncFromPanel();
    ui::StepWaitProgress();
    fillLookups();

    ScrollBox1->setVisible(!budget_);
    ScrollBox2->setVisible(budget_);
    JvScrollMaxBand3->setVisible(budget_);
    gbxPozPlanu->setVisible(!budget_);
    for (QWidget* w : {static_cast<QWidget*>(lblPwykCaption), static_cast<QWidget*>(lcPwyk), static_cast<QWidget*>(lblWykCaption),
                       static_cast<QWidget*>(lcWyk)})
        w->setVisible(budget_);
    // Without an organ version the choice between all and changed positions is closed. Request
    // also tests isEnabled, so a disabled "Zmienione" is never sent.
    if (!budget_ && !dm_.HasOrganVersion()) {
        rbPPWszystkie->setEnabled(false);
        rbPPZmienione->setEnabled(false);
    }
    // Brings the colours, the "Filtruj" button and the dependent controls into line with the
    // default levels, whose setting in the constructor raised no signal.
    cChange();
    // Nothing is filtered yet, so this lays out the headings from the controls and shows zero
    // totals.
    LayoutColumns();
}

void TfrmStanD::fillLookups()
{
    // The section stays blocked until the other lists are filled; the chapters are then rebuilt
    // once by the call at the end. The refill puts the lookups back on their empty item, except
    // that a chapter still listed is kept by fillRozdzialy.
    const bool was = lookups[clDzial]->blockSignals(true);
    fillLookup(lookups[clDzial], dm_.qryDzialF, "DZIAL");
    fillLookup(lookups[clPar], dm_.qryParF, "PAR");
    fillLookup(lookups[clPar4], dm_.qryPar4F, "PAR4");
    fillTasks();
    fillLookup(lookups[clJB], dm_.qryJBF, "KOD_JB");
    fillLookup(lookups[clZF], dm_.qryZFF, "KOD_ZRFIN");
    lookups[clDzial]->blockSignals(was);
    fillRozdzialy();
}

// Fills one combo from a dictionary that has the given code field and NAZWA. Item 0 is always
// empty and means no filter; an inactive dataset leaves just that item. "keep" receives the
// zero-based row and may reject it. Signals are blocked throughout, so a caller that depends on
// the change has to act on its own.
void TfrmStanD::fillLookup(QComboBox* c, data::DataSet& q, const char* field, const std::function<bool(int)>& keep)
{
    // Each item holds its code (its text and data) and its dictionary's name, which the list
    // shows beside the code.
    const QSignalBlocker block(c);
    c->clear();
    c->addItem(QString());
    if (!q.Active()) return;
    const int code = q.FieldByName(field).Index(), name = q.FieldByName("NAZWA").Index();
    int widest = 0;
    const QFontMetrics fm = c->view()->fontMetrics();
    for (int r = 0; r < q.RecordCount(); ++r) {
        if (keep && !keep(r)) continue;
        const QString k = q.ValueAt(r, code).toString().trimmed(), n = q.ValueAt(r, name).toString().trimmed();
        // The code is both the text and the default user data, which is why Request can read it by
        // currentText or by currentData.
        c->addItem(k, k);
        c->setItemData(c->count() - 1, n, Qt::UserRole + 1);
        // Measured with the same two spaces that TLookupItemDelegate::Text puts between code and
        // name; a change of the separator has to be made in both.
        widest = std::max(widest, fm.horizontalAdvance(k + QStringLiteral("  ") + n));
    }
    // The list as wide as its longest name, within the screen.
    const QScreen* screen = this->screen();
    // Leaves 40 pixels of the screen free, or assumes 1200 when the window has no screen.
    const int room = screen ? screen->availableGeometry().width() - 40 : 1200;
    // Two scroll bar widths and 24 pixels are added for the frame and margins: a longest text of
    // 300 with a 16-pixel scroll bar gives 356. On a screen 1366 wide the list stops at 1326.
    c->view()->setMinimumWidth(std::min(room, widest + 2 * c->view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 24));
    c->setCurrentIndex(0);
}

void TfrmStanD::refillSources()
{
    // Only the sources' order changes: the source chosen stays, and so do the other lookups.
    QComboBox* c = lookups[clZF];
    const QString kept = c->currentText();
    fillLookup(c, dm_.qryZFF, "KOD_ZRFIN");
    const int at = c->findText(kept);
    const QSignalBlocker block(c);
    // Position 0 is the empty item and -1 means not found, so both lead to the empty choice.
    c->setCurrentIndex(at > 0 ? at : 0);
    // The signal that normally updates the hint is blocked here, so it is set by hand.
    c->setToolTip(c->currentData(Qt::UserRole + 1).toString());
}

void TfrmStanD::fillTasks()
{
    // Two units' tasks may share a code: each item names its task, and the name chosen goes with
    // the code into the filter.
    fillLookup(lookups[clZadanie], dm_.qryZadF, "KOD_Z");
}

void TfrmStanD::fillRozdzialy()
{
    // The chapters of the chosen section, all of them without one.
    QComboBox* c = lookups[clRozdzial];
    const QString dzial = lookups[clDzial]->currentText();
    const QString kept = c->currentText();
    // fillLookup has a blocker of its own that ends with it; this one also covers the
    // setCurrentIndex that follows.
    const QSignalBlocker block(c);
    data::DataSet& q = dm_.qryRozdzialF;
    // The -1 for an inactive dataset is never used as a column: fillLookup returns before it calls
    // the filter.
    const int parent = q.Active() ? q.FieldByName("DZIAL").Index() : -1;
    fillLookup(c, q, "ROZDZIAL", [&](int r) { return dzial.isEmpty() || q.ValueAt(r, parent).toString().trimmed() == dzial; });
    // A chapter of the newly chosen section stays selected, while one that belongs to another
    // section is no longer in the list and gives way to the empty item.
    const int at = c->findText(kept);
    c->setCurrentIndex(at > 0 ? at : 0);
}

void TfrmStanD::lcDzialChange() { fillRozdzialy(); }

// The place of each level, indexed by the sk constants, with 0 for a level left out. The default
// choice gives 1, 2, 0, 4, 5, 6, 0.
TStanDLevels TfrmStanD::Levels() const
{
    TStanDLevels levels{};
    for (int k = 0; k < skCount; ++k) levels[size_t(k)] = levelCombos[size_t(k)]->currentIndex();
    return levels;
}

// Run after each change of a level. Levels flagged by RepeatedLevels turn red and "Filtruj" is
// closed while there is one, so Refresh is not called from the button with such a choice.
void TfrmStanD::cChange()
{
    const std::array<bool, skCount> repeated = RepeatedLevels(Levels());
    bool any = false;
    for (int k = 0; k < skCount; ++k) {
        QPalette p = levelCombos[size_t(k)]->palette();
        // Unflagged combos get the window's own colours back, because the red of an earlier choice
        // would otherwise stay in their palette.
        p.setColor(QPalette::Button, repeated[size_t(k)] ? QColor(Qt::red) : palette().color(QPalette::Button));
        p.setColor(QPalette::Base, repeated[size_t(k)] ? QColor(Qt::red) : palette().color(QPalette::Base));
        levelCombos[size_t(k)]->setPalette(p);
        levelCombos[size_t(k)]->setProperty("repeated", repeated[size_t(k)]);
        any = any || repeated[size_t(k)];
    }
    Panel->Button4->setEnabled(!any);
    // Goes with Request, which drops the source code while the level is out; a choice left in the
    // closed combo has no effect.
    lookups[clZF]->setEnabled(levelCombos[skZF]->currentIndex() > 0);
    executionLookups();
    nameOptions();
}

// Rebuilds both date combos from the document lists. One is open only in budget mode, with its
// column ticked and without the source level; otherwise it is emptied.
void TfrmStanD::executionLookups()
{
    const bool noSource = levelCombos[skZF]->currentIndex() == 0;
    auto apply = [](QComboBox* c, bool on, data::QueryDataSet& q) {
        c->setEnabled(on);
        const QSignalBlocker block(c);
        c->clear();
        if (!on || !q.Active()) return;
        const int f = q.FieldByName("DATA_PWYK").Index();
        for (int r = 0; r < q.RecordCount(); ++r) c->addItem(q.ValueAt(r, f).toDate().toString(data::kDateFormat));
        // The dataset's current record decides the item shown, RecNo being one higher than the
        // item's index. Emptying a combo leaves the record alone, so ticking the column again
        // brings back the date chosen before.
        c->setCurrentIndex(q.IsEmpty() ? -1 : q.RecNo() - 1);
    };
    apply(lcPwyk, budget_ && noSource && cbxPrzWyk->isChecked(), dm_.qryPWYK);
    apply(lcWyk, budget_ && noSource && cbxWyk->isChecked(), dm_.qryWykonanie);
}

// A snapshot of the controls for Refresh. Options that belong to one mode are forced to false in
// the other, so a tick in a hidden control cannot slip into the request.
TStanDRequest TfrmStanD::Request() const
{
    TStanDRequest r;
    r.options.levels = Levels();
    r.options.parentTasks = cbxPZNad->isChecked();
    r.options.flow = dm_.Panel.Flow();
    r.options.zmienione = !budget_ && rbPPZmienione->isChecked() && rbPPZmienione->isEnabled();
    r.options.hideZero = chbPoz0->isChecked();
    r.options.plan1 = budget_ && cbxPlan_1->isChecked();
    r.options.planPoZ = budget_ && cbxPlanPoZ->isChecked();
    // The date goes along whether or not its column is ticked; planPoZ is the flag that tells the
    // two cases apart.
    r.options.planPoZDate = JvDateEdit1->date();
    r.options.plan2 = budget_ && cbxPlan_2->isChecked();
    for (int l = 0; l < clCount; ++l) r.lookups[size_t(l)] = lookups[size_t(l)]->currentText().trimmed();
    // Code and name are both taken from the current item, because a code alone may stand for tasks
    // of two units. The empty item gives two empty strings, which means no task filter.
    r.lookups[clZadanie] = lookups[clZadanie]->currentData().toString();
    r.taskName = lookups[clZadanie]->currentData(Qt::UserRole + 1).toString();
    // The source lookup counts only while the source level is chosen.
    if (!r.options.Level(skZF)) r.lookups[clZF].clear();
    r.przWyk = budget_ && cbxPrzWyk->isChecked();
    r.wyk = budget_ && cbxWyk->isChecked();
    return r;
}

// Runs the filter and shows its result. An exception from Refresh leaves before TakeOver and
// LayoutColumns, so the headings, totals and print state still describe the rows of the previous
// run.
void TfrmStanD::btnFiltrujClick()
{
    ui::SetWaitProgressMax(3);
    ui::ShowWaitMessage(QString(), true);
    struct Hide {
        ~Hide() { ui::HideWaitMessage(); }
    } hide;
    if (!dm_.Refresh(Request())) {
        // The wait message is taken down before the dialog opens. The Hide object calls the same
        // function again on return, so it has to bear being called twice.
        ui::HideWaitMessage();
        ui::dialogs().warning(kNoOrganVersion);
        return;
    }
    ui::StepWaitProgress();
    // Comes only after a successful Refresh, so that the print works from the same filter as the
    // grid.
    print_.TakeOver();
    Panel->SyncFromPanel();
    LayoutColumns();
    grid()->setFocus();
}

// Redraws everything that depends on the levels and options: headings, widths, grey columns and
// footer totals. It reads the rows and totals already in the module and starts no query.
void TfrmStanD::LayoutColumns()
{
    // After a "Filtruj" the headings follow the request that produced the rows, not the controls,
    // which may have been changed since. Before the first one only the controls are there to go
    // by.
    const TStanDRequest r = dm_.Filtered() ? dm_.LastRequest() : Request();
    const TStanDOptions& o = r.options;
    const auto columns = StanDDataColumns(o.levels, budget_);
    const auto layout = StanDLayout(o.levels);
    QList<data::TableModel::Column> declared;
    std::vector<int> widths;
    std::vector<bool> shown;
    // Only moves forward through the layout, so the columns have to come in the layout's order. A
    // kind at index 2 is captioned "[3]", and a second column of the same kind gets the same
    // number because the position is not advanced after a match.
    int position = 0;
    for (const TStanDDataColumn& c : columns) {
        const TStanDKindInfo& info = StanDKindInfo(c.kind);
        QString caption;
        if (c.field != QLatin1String("PAR4")) {
            while (position < skCount && layout[size_t(position)] != c.kind) ++position;
            caption = s(budget_ ? info.budgetCaption : info.caption) + QStringLiteral("\n[%1]").arg(position + 1);
        } else {
            caption = QStringLiteral("4-ta\ncyfra");  // the paragraph's fourth digit, beside it
        }
        declared << data::TableModel::Column{c.field, caption.isEmpty() ? QStringLiteral(" ") : caption, 0};
        widths.push_back(c.width);
        // "shown" gets an entry for every declared column, level and value alike, since it is
        // later indexed by the grid's column number. "widths" covers the level columns only and
        // shares its index with "columns".
        shown.push_back(o.Level(c.kind));
    }
    const QString rokb = dm_.Context().rokb;
    const QString y1 = QString::number(rokb.toInt() - 1), y2 = QString::number(rokb.toInt() - 2);
    if (!budget_) {
        for (const TStanDValueColumn& v : StanDChangeValueColumns()) {
            declared << data::TableModel::Column{QLatin1String(v.field), s(v.caption) + QLatin1Char('\n') + QLatin1String(v.number), 14};
            shown.push_back(true);
        }
    } else {
        const bool noSource = !o.Level(skZF);
        // One flag for each entry of StanDBudgetValueColumns, in the same order; i below has no
        // bound check, so a column added there needs a flag here. The third and fourth both follow
        // planPoZ, and the fifth and sixth the expected execution. The execution ticks count only
        // without the source level.
        const bool on[] = {true, o.plan1, o.planPoZ, o.planPoZ, r.przWyk && noSource, r.przWyk && noSource, r.wyk && noSource, o.plan2};
        int i = 0;
        for (const TStanDValueColumn& v : StanDBudgetValueColumns()) {
            const QString caption = StanDValueCaption(v, rokb, JvDateEdit1->date());
            declared << data::TableModel::Column{QLatin1String(v.field), caption + QLatin1Char('\n') + QLatin1String(v.number), 14};
            shown.push_back(on[i++]);
        }
    }
    ui::DataGrid* g = grid();
    // The columns have to be declared before the widths are set, because the widths address them
    // by index.
    g->declareColumns(declared);
    // The fourth digit's column is as wide as its caption (in bold over the current row) at least.
    QFont bold = g->horizontalHeader()->font();
    bold.setBold(true);
    const int captionRoom = QFontMetrics(bold).horizontalAdvance(QStringLiteral("cyfra")) +
                            2 * g->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, g) + 4;
    for (size_t i = 0; i < widths.size(); ++i)
        g->setColumnWidth(int(i), columns[i].field == QLatin1String("PAR4") ? std::max(widths[i], captionRoom) : widths[i]);
    const QColor face = palette().color(QPalette::Button);
    // Columns that were not asked for stay in the grid and are greyed instead of hidden. The
    // lambda outlives this method, so it holds copies of "shown" and the colour; for other roles
    // and columns it returns an empty value.
    g->tableModel()->cellRole = [shown, face](int, int column, int role) -> QVariant {
        if (role != Qt::BackgroundRole || column < 0 || column >= int(shown.size()) || shown[size_t(column)]) return {};
        return face;
    };
    g->viewport()->update();
    colourNameMemos(o.Level(skGrPar), o.Level(skZadanie), o.Level(skZF), false);

    // The totals row: "-" with the group level (a paragraph in two groups counts twice).
    const TStanDTotals& t = dm_.Totals;
    auto amount = [&o](double v) { return o.Level(skGrPar) ? QStringLiteral("-") : data::formatNumber(v, data::kMoneyFormatWhole); };
    auto percent = [&o](double a, double b) { return o.Level(skGrPar) ? QStringLiteral("-") : percentText(a, b); };
    lblSPlan->setText(amount(t.plan));
    lblSZwiekszenie->setText(amount(t.zwiekszenie));
    lblSZmniejszenie->setText(amount(t.zmniejszenie));
    // The footer works out the plan after changes itself: 1000 with an increase of 200 and a
    // decrease of 50 gives 1150, and the percentage below it is 150 of 1000, "15,00". A net
    // decrease shows without a minus, as percentText drops the sign.
    lblSPlanPo->setText(amount(t.plan + t.zwiekszenie - t.zmniejszenie));
    lblSProcent->setText(percent(t.zwiekszenie - t.zmniejszenie, t.plan));
    lblTarvoR->setText(amount(t.tarvoR));
    lblPlanUbR->setText(amount(t.planUbR));
    lblPlanPoZ->setText(amount(t.planUbRnD));
    // This and the next percentage are both measured against the plan after changes, so they read
    // "0,00" when that total is zero.
    lblPBProcent->setText(percent(t.tarvoR, t.planUbRnD));
    lblProcWyk->setText(percent(t.pwyk, t.planUbRnD));
    lblPW->setText(amount(t.pwyk));
    lblWyk->setText(amount(t.wyk));
    lblPlan_2->setText(amount(t.planR_2));
    // The rows may have been replaced without a change of the current row, so the memos are
    // refreshed here too.
    showNames(dm_.Grid());
}

void TfrmStanD::mniSWKClick()
{
    // A click toggles a checkable action, so clicking the ticked item would clear it. Setting both
    // states by hand keeps one ticked, and setChecked does not raise "triggered" again.
    mniSWK->setChecked(true);
    mniSWN->setChecked(false);
    // The returned value is not needed; the call is made for the INI entry that FormShow reads
    // when the window is next opened.
    core::IniValue(QStringLiteral("DBZrFinSort"), QStringLiteral("KOD_ZRFIN"), QStringLiteral("Settings"));
    // The module's list is sorted first, since refillSources copies its rows in their current
    // order.
    dm_.SortSources(QStringLiteral("KOD_ZRFIN"));
    refillSources();
}

void TfrmStanD::mniSWNClick()
{
    // The counterpart of mniSWKClick for sorting by name, with the same order of steps.
    mniSWN->setChecked(true);
    mniSWK->setChecked(false);
    core::IniValue(QStringLiteral("DBZrFinSort"), QStringLiteral("NAZWA"), QStringLiteral("Settings"));
    dm_.SortSources(QStringLiteral("NAZWA"));
    refillSources();
}

void TfrmStanD::sbtnCopyClick()
{
    // Before the first "Filtruj" there is nothing to copy.
    if (!dm_.Filtered()) return;
    // The text is passed as a callable, so it is built inside copyToClipboard, and the step
    // function it supplies goes on to the module.
    copyToClipboard(dm_.Grid().RecordCount(), [this](const std::function<void()>& step) { return dm_.ClipboardText(step); });
}

namespace {

// Enter in the print options changes nothing: it never reaches the window's default button.
class SwallowEnter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // This test has to come first: the cast below is valid only for key events.
        // ShortcutOverride goes on to the cast but always ends in false, so only a key press is
        // swallowed.
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Covers the main Enter key and the one on the numeric keypad. True stops the event before
        // the control itself sees it.
        return e->type() == QEvent::KeyPress && (key == Qt::Key_Return || key == Qt::Key_Enter);
    }
};

}  // namespace

// Builds the print options once, from the constructor, and leaves them hidden. The boxes are only
// read by PrintOptions when a print starts.
void TfrmStanD::buildPrintOptions(QWidget* parent)
{
    pnlOpcjeWydruku = new QGroupBox(s("Opcje wydruku raportu"), parent);
    pnlOpcjeWydruku->setObjectName(QStringLiteral("pnlOpcjeWydruku"));
    auto* row = new QHBoxLayout(pnlOpcjeWydruku);
    auto* drukuj = new QGroupBox(s("Drukuj"), pnlOpcjeWydruku);
    auto* grid = new QGridLayout(drukuj);
    int n = 0;
    auto box = [&](const char* caption, const char* name, bool on) {
        QCheckBox* c = NamedCheck(s(caption), name, drukuj, on);
        // Fills the grid downwards, five to a column: box 0 stands at row 0 of column 0 and box 5
        // at row 0 of column 1. The counter runs on through the common options, so the size row,
        // as number 10, opens column 2.
        grid->addWidget(c, n % 5, n / 5);
        ++n;
        return c;
    };
    chbND = box("Nazwę działu", "chbND", true);
    chbNR = box("Nazwę rozdziału", "chbNR", true);
    chbNP = box("Nazwę paragrafu", "chbNP", true);
    chbNZ = box("Nazwę zadania", "chbNZ", true);
    chbNJB = box("Nazwę jednostk budżetowej", "chbNJB", true);
    chbNZF = box("Nazwę źródła finansowania", "chbNZF", true);
    chbNGP = box("Nazwę grupy par.", "chbNGP", true);
    const TCommonPrintOptions common = commonPrintOptions(drukuj, {QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10")},
                                                          budget_ ? QStringLiteral("8") : QStringLiteral("10"),
                                                          {"chbDataW", "chbNrS", "chbKwotaGr", "cbRozmiarCz"});
    chbDataW = common.date;
    chbNrS = common.pages;
    chbKwotaGr = common.cents;
    cbRozmiarCz = common.size;
    for (QCheckBox* c : {chbDataW, chbNrS, chbKwotaGr}) {
        grid->addWidget(c, n % 5, n / 5);
        ++n;
    }
    grid->addLayout(common.sizeRow, n % 5, n / 5);
    row->addWidget(drukuj);
    auto* right = new QVBoxLayout;
    chbPodgrupy = NamedCheck(s("Filtruj paragrafy występujące w podgrupach paragrafów"), "chbPodgrupy", pnlOpcjeWydruku);
    chbPodgrupy->setChecked(true);
    chbPodgrupy->setToolTip(s("Dotyczy sytuacji, w której zaznaczono szczegółowość \"Grupa paragrafów\" - \"Paragraf\""));
    right->addWidget(chbPodgrupy, 0, Qt::AlignLeft);
    auto* tekst = new QGroupBox(s("Tekst nagłówka"), pnlOpcjeWydruku);
    auto* tekstRow = new QHBoxLayout(tekst);
    edtTytul = new QLineEdit(s("Prezentacja przekrojowa budżetu"), tekst);
    edtTytul->setObjectName(QStringLiteral("edtTytul"));
    tekstRow->addWidget(edtTytul);
    right->addWidget(tekst);
    chbInformuj = NamedCheck(s("Informuj o zakończeniu tworzenia wydruku"), "chbInformuj", pnlOpcjeWydruku);
    right->addWidget(chbInformuj, 0, Qt::AlignLeft);
    right->addStretch(1);
    row->addLayout(right, 1);
    auto* swallow = new SwallowEnter(pnlOpcjeWydruku);
    // Has to stay after the last control is created, because findChildren sees only what exists at
    // this moment. The filter belongs to the panel and goes with it.
    for (QWidget* w : pnlOpcjeWydruku->findChildren<QWidget*>()) w->installEventFilter(swallow);
    pnlOpcjeWydruku->setVisible(false);
}

void TfrmStanD::sbtnUstawWydrukClick()
{
    // One panel over the grid at a time, as the two bands are: the grid keeps its rows.
    const bool show = !pnlOpcjeWydruku->isVisible();
    // The other direction is handled in the constructor, where expanding a band hides this panel.
    if (show) {
        Panel->JvScrollMaxBand2->setExpanded(false);
        JvScrollMaxBand3->setExpanded(false);
    }
    pnlOpcjeWydruku->setVisible(show);
}

// Only opens or closes the name boxes; their ticks are kept, so they come back as the user left
// them.
void TfrmStanD::nameOptions()
{
    // Not with the parent tasks at the task level: that print has no names to choose.
    if (!chbND) return;
    const bool on = !(cbxPZNad->isChecked() && levelCombos[skZadanie]->currentIndex() > 0);
    for (QCheckBox* c : {chbND, chbNR, chbNP, chbNZ, chbNJB, chbNZF, chbNGP}) c->setEnabled(on);
}

// Reads the ticks without asking whether a box is enabled, so a name box closed by nameOptions
// still reports its tick.
TStanDPrintOptions TfrmStanD::PrintOptions() const
{
    TStanDPrintOptions o;
    o.nd = chbND->isChecked();
    o.nr = chbNR->isChecked();
    o.np = chbNP->isChecked();
    o.nz = chbNZ->isChecked();
    o.njb = chbNJB->isChecked();
    o.nzf = chbNZF->isChecked();
    o.ngp = chbNGP->isChecked();
    o.dataW = chbDataW->isChecked();
    o.nrS = chbNrS->isChecked();
    o.kwotaGr = chbKwotaGr->isChecked();
    o.rozmiarCz = cbRozmiarCz->currentText();
    o.podgrupy = chbPodgrupy->isChecked();
    o.titleText = edtTytul->text();
    o.informuj = chbInformuj->isChecked();
    return o;
}

void TfrmStanD::sbtnDrukujClick()
{
    pnlOpcjeWydruku->setVisible(false);
    // Returns before the Finish object exists, so a click with nothing to print leaves the print
    // state and the click counter as they were.
    if (!dm_.Filtered() || !dm_.Grid().Active()) return;
    print_.Options = PrintOptions();
    print_.today = context_.today;
    // Declared before Prepare so that print_.Finish runs on every later return, after a failed
    // preparation and on an exception as well.
    struct Finish {
        TfrmStanD& f;
        ~Finish()
        {
            f.print_.Finish();
            f.FooterClicks = 0;
        }
    } finish{*this};
    try {
        // False ends the print without a message from here; a ReportError has its text shown
        // instead.
        if (!print_.Prepare(context_.frmPath)) return;
    } catch (const report::ReportError& e) {
        ui::dialogs().error(e.text());
        return;
    }
    report::Report& report = print_.Chosen();
    // With the notice ticked the report is prepared before it is shown, so that the message comes
    // once the pages are made. For the designer this step is left out.
    if (!designerNext() && print_.Options.informuj) {
        try {
            report.PrepareReport();
        } catch (const report::ReportError& e) {
            ui::dialogs().error(e.text());
            return;
        }
        ui::dialogs().information(kStanDEndOfPrint);
    }
    showPrint(report);
    // Puts the grid back on its first row after the print.
    dm_.Grid().First();
}

// Supplies the shared opener with this window's parts: the test for a resolution, the acquire and
// release of the data module, its accessor and the pointer to the one window.
void ShowStanD(const TStanDWindowContext& context, QWidget* parent)
{
    ShowAnalysisWindow(context, parent, &StanDHasResolution, &AcquireDtmStanD, &ReleaseDtmStanD, &dtmStanD, g_form);
}

}  // namespace tarvo::analysis
