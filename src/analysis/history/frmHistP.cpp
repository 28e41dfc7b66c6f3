/*
 * Builds the window of the plan history and forwards its buttons, ticks and header clicks to the
 * data module. The constructor only creates and connects widgets; FormShow then fills the header
 * and opens the flow dictionaries. btnFiltrujClick passes the state of the widgets as Options to
 * the module, and afterwards sorting, copying and printing work on the rows it read. Ticking a
 * level does not read anything: the rows and the total stay until the next filtering. The column
 * table at the top links grid columns, dataset fields and levels, so its order matters to several
 * handlers.
 */
#include "analysis/history/frmHistP.h"

#include "analysis/filter/FilterPanelWidget.h"
#include "core/mainwindow/dmMain.h"
#include "platform/data/NumberFormat.h"
#include "platform/report/Report.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/WaitWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tarvo::analysis {

namespace {

// Null while no window is open; ShowAnalysisWindow gets it from ShowHistP.
TfrmHistP* g_form = nullptr;

// The captions hold Polish letters, so the literals are read as UTF-8.
QString s(const char* text) { return QString::fromUtf8(text); }

// The grid's columns by level (the amount last, always on).
struct TGridColumn {
    // Must be the name of a field that qryHistP declares, calculated ones such as TypU included.
    const char* field;
    const char* caption;
    int chars;
    int level;  // -1: the amount
};
// Captions of two words stand on two lines: the columns stay as narrow as their codes, and the
// amount last in the row stays on the screen at the window's opening width.
const TGridColumn kColumns[] = {
    {"KOD_GRPAR", "Grupa\npar.", 6, hlGrPar},   {"PAR", "Paragraf", 6, hlParagraf},         {"PAR4", "4-ta\ncyfra", 3, hlParagraf},
    {"DATA_U", "Data\nuchwały", 10, hlUchwala}, {"NR_U", "Nr\nuchwały", 14, hlUchwala},    {"TypU", "Typ\nuchwały", 22, hlUchwala},
    {"DZIAL", "Dział", 5, hlDzial},             {"ROZDZIAL", "Rozdział", 7, hlRozdzial},    {"KOD_Z", "Kod\nzadania", 10, hlZadanie},
    {"KOD_JB", "Kod\njednostki", 8, hlJB},      {"KOD_ZRFIN", "Kod\nźródła", 8, hlZF},      {"WARTOSC", "Kwota", 16, -1},
};

// Both tables are indexed by the level constants, so their order must follow those constants.
const char* const kLevelNames[hlCount] = {"cbxGrPar", "cbxParagraf", "cbxUchwala", "cbxDzial", "cbxRozdzial", "cbxZadanie", "cbxJB", "cbxZF"};
const char* const kLevelCaptions[hlCount] = {"Grupa paragrafów", "Paragraf", "Uchwała", "Dział", "Rozdział", "Zadanie",
                                             "Jednostka budżetowa", "Źródło finansowania"};

}  // namespace

TfrmHistP* frmHistP() { return g_form; }

// The window keeps a reference to dm, so the module must outlive it. Nothing is read from the
// database here.
TfrmHistP::TfrmHistP(TdtmHistP& dm, THistPWindowContext context, QWidget* parent)
    : TAnalysisWindow(dm, std::move(context), parent), dm_(dm)
{
    setObjectName(QStringLiteral("frmHistP"));
    setWindowTitle(s("Historia zmian"));
    auto* layout = new QVBoxLayout(this);

    // The current resolution and its organ version.
    const TResolutionHeader header = AddResolutionHeader(this, layout, {"edNrU", "edDataU", "edStatus", "edWersja"});
    edNrU = header.nrU;
    edDataU = header.dataU;
    edStatus = header.status;
    edWersja = header.wersja;

    addFilterPanel(layout, [this] { dm_.OpenFlowDictionaries(); }, [this] { dm_.RefilterTasks(); });
    // The grid is created only further down. The lambda reads the member when it is called, so it
    // must not be called before the constructor has passed that point.
    Panel->focusResult = [this] { DBGrid1->setFocus(); };
    auto* planBox = new QGroupBox(s("Plan budżetu"), Panel->HostBox());
    // The buttons come back in the order of the list, which is what the indexes below rely on.
    const auto plans = AddRadioChoice(new QVBoxLayout(planBox), planBox, {},
                                      {{"Projekt i autopoprawki", "rbProjAuto"}, {"Uchwała budżetowa", "rbUchBudzet"}});
    rbProjAuto = plans[0];
    rbUchBudzet = plans[1];
    auto* hostLayout = new QVBoxLayout(Panel->HostBox());
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->addWidget(planBox);
    ui::connectGuarded(Panel->Button4, &QPushButton::clicked, this, [this] { btnFiltrujClick(); });

    DBGrid1 = new ui::DataGrid(&dm_.qryHistP, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    QList<data::TableModel::Column> columns;
    // Grid columns are declared in the order of kColumns, so a column number is also an index into
    // that table. The colouring and the header clicks below depend on this.
    for (const TGridColumn& c : kColumns) columns << data::TableModel::Column{QLatin1String(c.field), s(c.caption), c.chars};
    DBGrid1->declareColumns(columns);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setVisible(false);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    // Paints the columns of unticked levels in the button colour: with "Dział" unticked, column 6
    // is grey. The amount has level -1 and is never greyed. An empty QVariant leaves the cell as
    // it is. The check boxes are read at painting time, so a changed tick shows once the viewport
    // is repainted.
    DBGrid1->tableModel()->cellRole = [this](int, int column, int role) -> QVariant {
        if (column < 0 || column >= int(std::size(kColumns))) return {};
        if (role != Qt::BackgroundRole) return {};
        const int level = kColumns[column].level;
        if (level < 0 || levels[size_t(level)]->isChecked()) return {};
        return palette().color(QPalette::Button);
    };
    // The header labels sort: "Paragraf", "Nr uchwały", "Data uchwały".
    ui::connectGuarded(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // Any section outside the table gives an empty name, which matches none of the three
        // sortable columns.
        const QString f = section >= 0 && section < int(std::size(kColumns)) ? QLatin1String(kColumns[section].field) : QString();
        if (f == QLatin1String("PAR")) Label1Click();
        else if (f == QLatin1String("NR_U")) Label2Click();
        else if (f == QLatin1String("DATA_U")) Label6Click();
    });
    // The name memos follow the current row, so moving through the grid is enough to refresh them.
    ui::connectGuarded(DBGrid1->tableModel(), &data::TableModel::currentRowChanged, this, [this](int) { showNames(dm_.qryHistP); });
    layout->addWidget(DBGrid1, 1);

    addNameMemos(layout);

    // Levels, order and the total.
    auto* levelRow = new QHBoxLayout;
    for (int l = 0; l < hlCount; ++l) {
        levels[size_t(l)] = NamedCheck(s(kLevelCaptions[l]), kLevelNames[l], this, DefaultHistLevels()[size_t(l)]);
        levelRow->addWidget(levels[size_t(l)]);
    }
    // The clicked signal comes from the user's click and not from setChecked, so FormShow passes
    // the starting state to the panel itself.
    ui::connectGuarded(levels[hlZF], &QCheckBox::clicked, this, [this] { cbxZFClick(); });
    levelRow->addStretch(1);
    layout->addLayout(levelRow);
    auto* orderRow = new QHBoxLayout;
    const auto orders = AddRadioChoice(orderRow, this, s("Kolejność:"),
                                       {{"Par, Uchw, Dzi, Rozdzi, Zad", "rbParFirst"}, {"Dzi, Rozdzi, Par, Zad, Uchw", "rbDziFirst"}});
    rbParFirst = orders[0];
    rbDziFirst = orders[1];
    orderRow->addStretch(1);
    orderRow->addWidget(new QLabel(s("RAZEM:"), this));
    lblSPlan = new QLabel(QStringLiteral("0"), this);
    lblSPlan->setObjectName(QStringLiteral("lblSPlan"));
    // Room for a sample amount of fifteen digits, so the label does not change its width with
    // ordinary totals.
    lblSPlan->setMinimumWidth(lblSPlan->fontMetrics().horizontalAdvance(QStringLiteral("000 000 000 000 000")));
    lblSPlan->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    orderRow->addWidget(lblSPlan);
    layout->addLayout(orderRow);

    // Print options.
    pnlUstDruk = new QGroupBox(s("Opcje wydruku raportu"), this);
    pnlUstDruk->setObjectName(QStringLiteral("pnlUstDruk"));
    auto* optLayout = new QHBoxLayout(pnlUstDruk);
    auto* printBox = new QGroupBox(s("Drukuj"), pnlUstDruk);
    auto* printLayout = new QVBoxLayout(printBox);
    // The sizes are offered as text and PrepareReport of the module turns the chosen one into a
    // number. The default "10" equals the size of the layout and so changes nothing.
    const TCommonPrintOptions common = commonPrintOptions(
        printBox, {QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                   QStringLiteral("10")},
        QStringLiteral("10"), {"cbxDW", "cbxNS", "cbxKG", "cbxRC"});
    cbxDW = common.date;
    cbxNS = common.pages;
    cbxKG = common.cents;
    cbxRC = common.size;
    printLayout->addWidget(cbxDW);
    printLayout->addWidget(cbxNS);
    printLayout->addLayout(common.sizeRow);
    printLayout->addWidget(cbxKG);
    auto* titleBox = new QGroupBox(s("Tekst nagłówka"), pnlUstDruk);
    auto* titleLayout = new QVBoxLayout(titleBox);
    memTeksNag = new QPlainTextEdit(s("Historia zmian"), titleBox);
    memTeksNag->setObjectName(QStringLiteral("memTeksNag"));
    memTeksNag->setMaximumHeight(60);
    titleLayout->addWidget(memTeksNag);
    optLayout->addWidget(printBox);
    optLayout->addWidget(titleBox, 1);
    // Hidden from the start; sbtnUstawWydrukClick shows it.
    pnlUstDruk->setVisible(false);
    layout->addWidget(pnlUstDruk);

    layout->addLayout(footerRow());
    // The names stand in the same order as the datasets in TdtmHistP::ServiceDataSets; a dataset
    // added there needs its name here.
    addServicePanel(layout, {QStringLiteral("qryHistP"), QStringLiteral("qrySumaKwota"), QStringLiteral("qryBudzetO"), QStringLiteral("qryDzialF"),
                             QStringLiteral("qryRozdzialF"), QStringLiteral("qryParF"), QStringLiteral("qryPar4F"), QStringLiteral("qryZadF"),
                             QStringLiteral("qryJBF"), QStringLiteral("qryZFF"), QStringLiteral("qryTypJBF"), QStringLiteral("qryGrParF"),
                             QStringLiteral("qryGrZadF"), QStringLiteral("qryRodzZadF"), QStringLiteral("qryZadNadF"), QStringLiteral("qryUchBudzet")});

    resize(1100, 720);
}

TfrmHistP::~TfrmHistP() = default;

// Empty when the dataset is closed or holds no row, so the field in the header is then blank.
QString TfrmHistP::statusText() const
{
    const data::DataSet& o = dm_.qryBudzetO;
    return o.Active() && !o.IsEmpty() ? o.FieldByName("c_status").AsString() : QString();
}

// Needs the module after its Create, since the header and the budget resolution are taken from
// datasets opened there.
void TfrmHistP::FormShow()
{
    ui::SetWaitProgressMax(20);
    ui::ShowWaitMessage(s("Otwieranie modułu..."), true);
    // A local object hides the wait window on every way out, also when opening a dictionary
    // throws.
    struct Hide {
        ~Hide() { ui::HideWaitMessage(); }
    } hide;
    edNrU->setText(dm_.NrU());
    edDataU->setText(dm_.DataU().toString(data::kDateFormat));
    edStatus->setText(statusText());
    const data::DataSet& o = dm_.qryBudzetO;
    edWersja->setText(o.Active() && !o.IsEmpty() ? o.FieldByName("WERSJA").AsString() : QString());
    ui::StepWaitProgress();
    dm_.OpenFlowDictionaries();
    ui::StepWaitProgress();
    // Without an adopted budget resolution there is nothing to fold the project into, so both
    // choices are switched off.
    const bool budget = dm_.BudgetResolution().has_value();
    rbProjAuto->setEnabled(budget);
    rbUchBudzet->setEnabled(budget);
    Panel->SyncFromPanel();
    Panel->SetSourceLevel(levels[hlZF]->isChecked());
    // Each opening starts from ascending directions, so the first click on a header gives Desc.
    ParDir = DateDir = NumDir = QStringLiteral("Asc");
    ApplyLevelColumns();
    DBGrid1->setFocus();
}

// Reads the widgets as they are now, which may differ from what the rows were read with;
// ReadOptions of the module holds that. The paragraph groups are not set here, because
// RefreshHistory takes them from the panel.
THistOptions TfrmHistP::Options() const
{
    THistOptions o;
    for (int l = 0; l < hlCount; ++l) o.levels[size_t(l)] = levels[size_t(l)]->isChecked();
    o.parFirst = rbParFirst->isChecked();
    o.flow = dm_.Panel.Flow();
    // Without an adopted budget resolution the project and its amendments stay apart.
    if (rbUchBudzet->isChecked() && rbUchBudzet->isEnabled()) o.folded = dm_.BudgetResolution();
    return o;
}

// When RefreshHistory throws, the steps after it are skipped: the directions, the colours and the
// shown total stay as they were, and the wait window is still hidden.
void TfrmHistP::btnFiltrujClick()
{
    ui::SetWaitProgressMax(2);
    ui::ShowWaitMessage(QString(), true);
    struct Hide {
        ~Hide() { ui::HideWaitMessage(); }
    } hide;
    dm_.RefreshHistory(Options());
    ui::StepWaitProgress();
    Panel->SyncFromPanel();
    // Newly read rows come in the order of the statement. Once a header has been clicked, its
    // order is applied again after every reading; until then the order of the statement stands.
    if (sorted_) sortHistory();
    ApplyLevelColumns();
    dm_.qryHistP.First();
    DBGrid1->setFocus();
}

// Unticked columns are greyed, not removed, so the column numbers stay valid. The total comes from
// the last reading and is 0 before the first one.
void TfrmHistP::ApplyLevelColumns()
{
    const THistLevels active = Options().levels;
    colourNameMemos(active[hlGrPar], active[hlZadanie], active[hlZF], true);
    // Makes the grid ask for the cell colours again, as they depend on the check boxes and not on
    // the data.
    DBGrid1->viewport()->update();
    lblSPlan->setText(data::formatNumber(dm_.SumaKwota, data::kMoneyFormatWhole));
    showNames(dm_.qryHistP);
}

void TfrmHistP::sortHistory()
{
    dm_.SortHistory(ParDir, DateDir, NumDir);
    // Set even when no history is open yet. SortHistory then does nothing, but the clicked
    // direction is applied after the next reading.
    sorted_ = true;
}

// A click on the heading of an unticked level is ignored. Otherwise the paragraph direction turns
// round and the other two go back to Asc.
void TfrmHistP::Label1Click()
{
    if (!levels[hlParagraf]->isChecked()) return;
    ParDir = ParDir == QLatin1String("Asc") ? QStringLiteral("Desc") : QStringLiteral("Asc");
    DateDir = NumDir = QStringLiteral("Asc");
    sortHistory();
}

// Turns only the number's direction. The number comes after the paragraph, date and KOLEJ_U in the
// sort, so it decides only between rows equal in those.
void TfrmHistP::Label2Click()
{
    if (!levels[hlUchwala]->isChecked()) return;
    NumDir = NumDir == QLatin1String("Asc") ? QStringLiteral("Desc") : QStringLiteral("Asc");
    sortHistory();
}

// Turns the date and resets the number, but keeps the paragraph: from Desc, Asc, Desc (paragraph,
// date, number) a click gives Desc, Desc, Asc.
void TfrmHistP::Label6Click()
{
    if (!levels[hlUchwala]->isChecked()) return;
    DateDir = DateDir == QLatin1String("Asc") ? QStringLiteral("Desc") : QStringLiteral("Asc");
    NumDir = QStringLiteral("Asc");
    sortHistory();
}

// Only the panel learns of the tick here; the rows wait for the next filtering.
void TfrmHistP::cbxZFClick() { Panel->SetSourceLevel(levels[hlZF]->isChecked()); }

void TfrmHistP::sbtnCopyClick()
{
    if (!dm_.qryHistP.Active()) return;
    // ClipboardText calls step once for each row, which matches the row count given here.
    copyToClipboard(dm_.qryHistP.RecordCount(),
                    [this](const std::function<void()>& step) { return dm_.ClipboardText(Options().levels, step); });
}

// Taken from the widgets at the moment of printing, so these options need no new filtering, unlike
// the levels and the flow.
THistPPrintOptions TfrmHistP::PrintOptions() const
{
    THistPPrintOptions o;
    o.dataW = cbxDW->isChecked();
    o.nrS = cbxNS->isChecked();
    o.kwotaGr = cbxKG->isChecked();
    o.rozmiarCz = cbxRC->currentText();
    o.titleText = memTeksNag->toPlainText();
    return o;
}

bool TfrmHistP::PrepareReport(report::Report& report, const QDate& printDate)
{
    // What was read is printed: a flow or level changed since "Filtruj" waits for the next one.
    return dm_.PrepareReport(report, context_.frmPath, dm_.ReadOptions(), PrintOptions(), printDate);
}

void TfrmHistP::sbtnDrukujClick()
{
    pnlUstDruk->setVisible(false);
    // Leaves before a report is created when nothing has been read. This is also the only case in
    // which PrepareReport returns false, so its result is not tested below.
    if (!dm_.qryHistP.Active()) return;
    report::Report report;
    // The context can supply the day; the system date is used when it has no such function.
    PrepareReport(report, context_.today ? context_.today() : QDate::currentDate());
    showPrint(report);
    // The report is bound to the same dataset as the grid, so the grid is put back on its first
    // row after printing.
    dm_.qryHistP.First();
    FooterClicks = 0;
}

// isHidden tells whether the panel itself was hidden, whereas isVisible would also be false when
// only its parent is not shown. The toggle therefore does not depend on the state of the window.
void TfrmHistP::sbtnUstawWydrukClick() { pnlUstDruk->setVisible(pnlUstDruk->isHidden()); }

void ShowHistP(const THistPWindowContext& context, QWidget* parent)
{
    // The frame's common routine gets the functions of this module: the test for a current
    // resolution, the hold and its release, and access to the module.
    ShowAnalysisWindow(context, parent, &HistPHasResolution, &AcquireDtmHistP, &ReleaseDtmHistP, &dtmHistP, g_form);
}

}  // namespace tarvo::analysis
