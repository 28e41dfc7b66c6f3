#include "analysis/history/frmHistP.h"

#include "analysis/filter/FilterPanelWidget.h"
#include "core/mainwindow/dmMain.h"
#include "organ_budget/resolutions/KontrolaB.h"
#include "platform/data/NumberFormat.h"
#include "platform/report/Report.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WaitWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvo::analysis {

namespace {

TfrmHistP* g_form = nullptr;
constexpr int kDesignerClicks = 5;

QString s(const char* text) { return QString::fromUtf8(text); }

// The grid's columns by level (the amount last, always on).
struct TGridColumn {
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

const char* const kLevelNames[hlCount] = {"cbxGrPar", "cbxParagraf", "cbxUchwala", "cbxDzial", "cbxRozdzial", "cbxZadanie", "cbxJB", "cbxZF"};
const char* const kLevelCaptions[hlCount] = {"Grupa paragrafów", "Paragraf", "Uchwała", "Dział", "Rozdział", "Zadanie",
                                             "Jednostka budżetowa", "Źródło finansowania"};

QPlainTextEdit* nameMemo(const char* name, QWidget* parent)
{
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QLatin1String(name));
    m->setReadOnly(true);
    m->setMaximumHeight(48);
    return m;
}

}  // namespace

TfrmHistP* frmHistP() { return g_form; }

TfrmHistP::TfrmHistP(TdtmHistP& dm, THistPWindowContext context, QWidget* parent)
    : ui::GuardedDialog(parent), dm_(dm), context_(std::move(context))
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

    TFilterSources sources;
    sources.dictionaries = {&dm_.qryDzialF, &dm_.qryRozdzialF, &dm_.qryParF, &dm_.qryPar4F, &dm_.qryZadF, &dm_.qryJBF, &dm_.qryZFF};
    sources.codeFields = {"DZIAL", "ROZDZIAL", "PAR", "PAR4", "KOD_Z", "KOD_JB", "KOD_ZRFIN"};
    sources.flowChanged = [this] { dm_.OpenFlowDictionaries(); };
    sources.budgetPartChanged = [this] { dm_.RefilterTasks(); };
    Panel = new TFilterPanelWidget(dm_.Panel, std::move(sources), this);
    Panel->focusResult = [this] { DBGrid1->setFocus(); };
    auto* planBox = new QGroupBox(s("Plan budżetu"), Panel->HostBox());
    auto* planLayout = new QVBoxLayout(planBox);
    rbProjAuto = new QRadioButton(s("Projekt i autopoprawki"), planBox);
    rbProjAuto->setObjectName(QStringLiteral("rbProjAuto"));
    rbUchBudzet = new QRadioButton(s("Uchwała budżetowa"), planBox);
    rbUchBudzet->setObjectName(QStringLiteral("rbUchBudzet"));
    rbProjAuto->setChecked(true);
    planLayout->addWidget(rbProjAuto);
    planLayout->addWidget(rbUchBudzet);
    auto* hostLayout = new QVBoxLayout(Panel->HostBox());
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->addWidget(planBox);
    layout->addWidget(Panel);
    ui::connectGuarded(Panel->Button4, &QPushButton::clicked, this, [this] { btnFiltrujClick(); });

    DBGrid1 = new ui::DataGrid(&dm_.qryHistP, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    QList<data::TableModel::Column> columns;
    for (const TGridColumn& c : kColumns) columns << data::TableModel::Column{QLatin1String(c.field), s(c.caption), c.chars};
    DBGrid1->declareColumns(columns);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setVisible(false);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    DBGrid1->tableModel()->cellRole = [this](int, int column, int role) -> QVariant {
        if (role != Qt::BackgroundRole || column < 0 || column >= int(std::size(kColumns))) return {};
        const int level = kColumns[column].level;
        if (level < 0 || levels[size_t(level)]->isChecked()) return {};
        return palette().color(QPalette::Button);
    };
    // The header labels sort: "Paragraf", "Nr uchwały", "Data uchwały".
    ui::connectGuarded(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const QString f = section >= 0 && section < int(std::size(kColumns)) ? QLatin1String(kColumns[section].field) : QString();
        if (f == QLatin1String("PAR")) Label1Click();
        else if (f == QLatin1String("NR_U")) Label2Click();
        else if (f == QLatin1String("DATA_U")) Label6Click();
    });
    connect(DBGrid1->tableModel(), &data::TableModel::currentRowChanged, this, [this](int) { showMemos(); });
    layout->addWidget(DBGrid1, 1);

    auto* memos = new QHBoxLayout;
    auto memo = [this, memos](const char* caption, QPlainTextEdit* m) {
        auto* box = new QVBoxLayout;
        box->addWidget(new QLabel(s(caption), this));
        box->addWidget(m);
        memos->addLayout(box, 1);
    };
    dbmNZZ = nameMemo("dbmNZZ", this);
    dbmNZF = nameMemo("dbmNZF", this);
    dbmNGP = nameMemo("dbmNGP", this);
    memo("Nazwa zadania", dbmNZZ);
    memo("Nazwa źródła finansowania", dbmNZF);
    memo("Nazwa grupy paragrafów", dbmNGP);
    layout->addLayout(memos);

    // Levels, order and the total.
    auto* levelRow = new QHBoxLayout;
    for (int l = 0; l < hlCount; ++l) {
        levels[size_t(l)] = new QCheckBox(s(kLevelCaptions[l]), this);
        levels[size_t(l)]->setObjectName(QLatin1String(kLevelNames[l]));
        levels[size_t(l)]->setChecked(DefaultHistLevels()[size_t(l)]);
        levelRow->addWidget(levels[size_t(l)]);
    }
    ui::connectGuarded(levels[hlZF], &QCheckBox::clicked, this, [this] { cbxZFClick(); });
    levelRow->addStretch(1);
    layout->addLayout(levelRow);
    auto* orderRow = new QHBoxLayout;
    orderRow->addWidget(new QLabel(s("Kolejność:"), this));
    auto* orderGroup = new QButtonGroup(this);
    rbParFirst = new QRadioButton(s("Par, Uchw, Dzi, Rozdzi, Zad"), this);
    rbParFirst->setObjectName(QStringLiteral("rbParFirst"));
    rbDziFirst = new QRadioButton(s("Dzi, Rozdzi, Par, Zad, Uchw"), this);
    rbDziFirst->setObjectName(QStringLiteral("rbDziFirst"));
    orderGroup->addButton(rbParFirst);
    orderGroup->addButton(rbDziFirst);
    rbParFirst->setChecked(true);
    orderRow->addWidget(rbParFirst);
    orderRow->addWidget(rbDziFirst);
    orderRow->addStretch(1);
    orderRow->addWidget(new QLabel(s("RAZEM:"), this));
    lblSPlan = new QLabel(QStringLiteral("0"), this);
    lblSPlan->setObjectName(QStringLiteral("lblSPlan"));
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
    cbxDW = new QCheckBox(s("Datę wydruku"), printBox);
    cbxDW->setObjectName(QStringLiteral("cbxDW"));
    cbxDW->setChecked(true);
    cbxNS = new QCheckBox(s("Numeracje stron"), printBox);
    cbxNS->setObjectName(QStringLiteral("cbxNS"));
    cbxNS->setChecked(true);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(s("Rozmiar czcionki"), printBox));
    cbxRC = new QComboBox(printBox);
    cbxRC->setObjectName(QStringLiteral("cbxRC"));
    for (int i = 4; i <= 10; ++i) cbxRC->addItem(QString::number(i));
    cbxRC->setCurrentText(QStringLiteral("10"));
    sizeRow->addWidget(cbxRC);
    cbxKG = new QCheckBox(s("Kwoty z groszami"), printBox);
    cbxKG->setObjectName(QStringLiteral("cbxKG"));
    printLayout->addWidget(cbxDW);
    printLayout->addWidget(cbxNS);
    printLayout->addLayout(sizeRow);
    printLayout->addWidget(cbxKG);
    auto* titleBox = new QGroupBox(s("Tekst nagłówka"), pnlUstDruk);
    auto* titleLayout = new QVBoxLayout(titleBox);
    memTeksNag = new QPlainTextEdit(s("Historia zmian"), titleBox);
    memTeksNag->setObjectName(QStringLiteral("memTeksNag"));
    memTeksNag->setMaximumHeight(60);
    titleLayout->addWidget(memTeksNag);
    optLayout->addWidget(printBox);
    optLayout->addWidget(titleBox, 1);
    pnlUstDruk->setVisible(false);
    layout->addWidget(pnlUstDruk);

    // Footer.
    auto* footerRow = new QHBoxLayout;
    sbtnCopy = new QPushButton(s("Kopiuj do schowka"), this);
    sbtnCopy->setObjectName(QStringLiteral("sbtnCopy"));
    sbtnDrukuj = new QPushButton(s("Drukuj"), this);
    sbtnDrukuj->setObjectName(QStringLiteral("sbtnDrukuj"));
    sbtnUstawWydruk = new QToolButton(this);
    sbtnUstawWydruk->setObjectName(QStringLiteral("sbtnUstawWydruk"));
    sbtnUstawWydruk->setText(QStringLiteral("..."));
    sbtnUstawWydruk->setToolTip(s("Ustawienia wydruku"));
    pnlFooter = new QLabel(this);
    pnlFooter->setObjectName(QStringLiteral("pnlFooter"));
    pnlFooter->installEventFilter(this);
    btnZamknij = new QPushButton(s("Zamknij"), this);
    btnZamknij->setObjectName(QStringLiteral("btnZamknij"));
    footerRow->addWidget(sbtnCopy);
    footerRow->addWidget(sbtnDrukuj);
    footerRow->addWidget(sbtnUstawWydruk);
    footerRow->addWidget(pnlFooter, 1);
    footerRow->addWidget(btnZamknij);
    layout->addLayout(footerRow);
    ui::connectGuarded(sbtnCopy, &QPushButton::clicked, this, [this] { sbtnCopyClick(); });
    ui::connectGuarded(sbtnDrukuj, &QPushButton::clicked, this, [this] { sbtnDrukujClick(); });
    ui::connectGuarded(sbtnUstawWydruk, &QToolButton::clicked, this, [this] { sbtnUstawWydrukClick(); });
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { reject(); });

    // The service panel.
    scrlMaxSQL = new ui::CollapsibleBand(QStringLiteral("SQL"), this);
    scrlMaxSQL->setObjectName(QStringLiteral("scrlMaxSQL"));
    auto* sqlRow = new QHBoxLayout;
    cbSql = new QComboBox(scrlMaxSQL->content());
    cbSql->setObjectName(QStringLiteral("cbSql"));
    cbSql->addItems({QStringLiteral("qryHistP"), QStringLiteral("qrySumaKwota"), QStringLiteral("qryBudzetO"), QStringLiteral("qryDzialF"),
                     QStringLiteral("qryRozdzialF"), QStringLiteral("qryParF"), QStringLiteral("qryPar4F"), QStringLiteral("qryZadF"),
                     QStringLiteral("qryJBF"), QStringLiteral("qryZFF"), QStringLiteral("qryTypJBF"), QStringLiteral("qryGrParF"),
                     QStringLiteral("qryGrZadF"), QStringLiteral("qryRodzZadF"), QStringLiteral("qryZadNadF"), QStringLiteral("qryUchBudzet")});
    Button1 = new QPushButton(s("pokaż"), scrlMaxSQL->content());
    Button1->setObjectName(QStringLiteral("Button1"));
    lblSqlState = new QLabel(scrlMaxSQL->content());
    sqlRow->addWidget(cbSql);
    sqlRow->addWidget(Button1);
    sqlRow->addWidget(lblSqlState, 1);
    memSql = new QPlainTextEdit(scrlMaxSQL->content());
    memSql->setObjectName(QStringLiteral("memSql"));
    memSql->setReadOnly(true);
    scrlMaxSQL->contentLayout()->addLayout(sqlRow);
    scrlMaxSQL->contentLayout()->addWidget(memSql);
    scrlMaxSQL->setExpanded(false);
    scrlMaxSQL->setVisible(context_.serviceMode);
    layout->addWidget(scrlMaxSQL);
    ui::connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    resize(1100, 720);
}

TfrmHistP::~TfrmHistP() = default;

QString TfrmHistP::statusText() const
{
    const data::DataSet& o = dm_.qryBudzetO;
    return o.Active() && !o.IsEmpty() ? o.FieldByName("c_status").AsString() : QString();
}

void TfrmHistP::FormShow()
{
    ui::SetWaitProgressMax(20);
    ui::ShowWaitMessage(s("Otwieranie modułu..."), true);
    struct Hide {
        ~Hide() { ui::HideWaitMessage(); }
    } hide;
    edNrU->setText(dm_.NrU());
    edDataU->setText(dm_.DataU().toString(QStringLiteral("dd.MM.yyyy")));
    edStatus->setText(statusText());
    const data::DataSet& o = dm_.qryBudzetO;
    edWersja->setText(o.Active() && !o.IsEmpty() ? o.FieldByName("WERSJA").AsString() : QString());
    ui::StepWaitProgress();
    dm_.OpenFlowDictionaries();
    ui::StepWaitProgress();
    const bool budget = dm_.BudgetResolution().has_value();
    rbProjAuto->setEnabled(budget);
    rbUchBudzet->setEnabled(budget);
    Panel->SyncFromPanel();
    Panel->SetSourceLevel(levels[hlZF]->isChecked());
    ParDir = DateDir = NumDir = QStringLiteral("Asc");
    ApplyLevelColumns();
    DBGrid1->setFocus();
}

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
    if (sorted_) sortHistory();
    ApplyLevelColumns();
    dm_.qryHistP.First();
    DBGrid1->setFocus();
}

void TfrmHistP::ApplyLevelColumns()
{
    const THistLevels active = Options().levels;
    dbmNGP->setEnabled(active[hlGrPar]);
    dbmNZZ->setEnabled(active[hlZadanie]);
    dbmNZF->setEnabled(active[hlZF]);
    for (auto [memo, level] : {std::pair{dbmNGP, hlGrPar}, std::pair{dbmNZZ, hlZadanie}, std::pair{dbmNZF, hlZF}}) {
        QPalette p = memo->palette();
        p.setColor(QPalette::Base, active[level] ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
        memo->setPalette(p);
    }
    DBGrid1->viewport()->update();
    lblSPlan->setText(data::formatNumber(dm_.SumaKwota, data::kMoneyFormatWhole));
    showMemos();
}

void TfrmHistP::showMemos()
{
    const data::DataSet& h = dm_.qryHistP;
    auto text = [&h](const char* field) {
        return h.Active() && !h.IsEmpty() && h.FindField(field) ? h.FieldByName(field).AsString().trimmed() : QString();
    };
    dbmNZZ->setPlainText(text("NAZWA_Z"));
    dbmNZF->setPlainText(text("NAZWA_ZF"));
    dbmNGP->setPlainText(text("NAZWA_GRPAR"));
}

void TfrmHistP::sortHistory()
{
    dm_.SortHistory(ParDir, DateDir, NumDir);
    sorted_ = true;
}

void TfrmHistP::Label1Click()
{
    if (!levels[hlParagraf]->isChecked()) return;
    ParDir = ParDir == QLatin1String("Asc") ? QStringLiteral("Desc") : QStringLiteral("Asc");
    DateDir = NumDir = QStringLiteral("Asc");
    sortHistory();
}

void TfrmHistP::Label2Click()
{
    if (!levels[hlUchwala]->isChecked()) return;
    NumDir = NumDir == QLatin1String("Asc") ? QStringLiteral("Desc") : QStringLiteral("Asc");
    sortHistory();
}

void TfrmHistP::Label6Click()
{
    if (!levels[hlUchwala]->isChecked()) return;
    DateDir = DateDir == QLatin1String("Asc") ? QStringLiteral("Desc") : QStringLiteral("Asc");
    NumDir = QStringLiteral("Asc");
    sortHistory();
}

void TfrmHistP::cbxZFClick() { Panel->SetSourceLevel(levels[hlZF]->isChecked()); }

void TfrmHistP::sbtnCopyClick()
{
    if (!dm_.qryHistP.Active()) return;
    ui::ShowWaitMessage(kCopyingMessage, true);
    struct Hide {
        ~Hide() { ui::HideWaitMessage(); }
    } hide;
    ui::SetWaitProgressMax(dm_.qryHistP.RecordCount());
    const QString text = dm_.ClipboardText(Options().levels, [] { ui::StepWaitProgress(); });
    QGuiApplication::clipboard()->setText(text);
}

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
    return dm_.PrepareReport(report, context_.frmPath, Options(), PrintOptions(), printDate);
}

void TfrmHistP::sbtnDrukujClick()
{
    pnlUstDruk->setVisible(false);
    if (!dm_.qryHistP.Active()) return;
    report::Report report;
    PrepareReport(report, context_.today ? context_.today() : QDate::currentDate());
    const bool designer = FooterClicks > kDesignerClicks;
    if (context_.show) context_.show(report, designer, this);
    else if (designer) report.DesignReport(this);
    else report.ShowReport(this);
    dm_.qryHistP.First();
    FooterClicks = 0;
}

void TfrmHistP::sbtnUstawWydrukClick() { pnlUstDruk->setVisible(pnlUstDruk->isHidden()); }

void TfrmHistP::pnlFooterClick() { ++FooterClicks; }

void TfrmHistP::Button1Click()
{
    const QString name = cbSql->currentText();
    data::QueryDataSet* q = dm_.ServiceDataSet(name);
    lblSqlState->setText(q && q->Active() ? QStringLiteral("ACTIVE") : QStringLiteral("NOT ACTIVE"));
    memSql->setPlainText(dm_.ServiceText(name));
}

bool TfrmHistP::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pnlFooter && event->type() == QEvent::MouseButtonPress)
        return ui::GuardedEvent(this, [this] {
            pnlFooterClick();
            return true;
        });
    return QDialog::eventFilter(watched, event);
}

void ShowHistP(const THistPWindowContext& context, QWidget* parent)
{
    ui::WaitCursor cursor;
    if (!HistPHasResolution()) {
        cursor.restore();
        ui::dialogs().warning(organ_budget::kNoResolution);
        return;
    }
    if (!AcquireDtmHistP()) return;
    struct Release {
        ~Release() { ReleaseDtmHistP(); }
    } release;
    TdtmHistP& dm = *dtmHistP();
    TfrmHistP form(dm, context, parent ? parent : QApplication::activeWindow());
    struct Global {
        explicit Global(TfrmHistP* f) { g_form = f; }
        ~Global() { g_form = nullptr; }
    } global(&form);
    form.FormShow();
    cursor.restore();
    form.exec();
}

}  // namespace tarvo::analysis
