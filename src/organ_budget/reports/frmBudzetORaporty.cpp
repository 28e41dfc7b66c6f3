/*
 * Builds the reports tab of the organ budget and turns its widgets into the options of a print.
 * Choosing a report kind decides which pages and options are shown and which templates are listed;
 * choosing a template adjusts a few of them further. The header texts live in a record of the
 * print object and are copied to and from the editors around each change of kind. Printing first
 * collects the widgets' states into that object, which then runs the report. While two of the
 * kinds are chosen, the tab puts its own filter on the shared paragraph-group dictionary and must
 * take it off again.
 */
#include "organ_budget/reports/frmBudzetORaporty.h"
#include "platform/data/NumberFormat.h"

#include "organ_budget/MarkGrid.h"
#include "organ_budget/reports/ServiceSql.h"

#include "core/mainwindow/dmMain.h"
#include "dictionaries/dtmSlwB.h"
#include "platform/data/TableModel.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tarvo::organ_budget {

namespace {

QCheckBox* check(const QString& caption, QWidget* parent, bool on = false)
{
    auto* c = new QCheckBox(caption, parent);
    c->setChecked(on);
    return c;
}

// The starting index is set before the callers connect to the combo, so it sets off no handler.
QComboBox* combo(const QStringList& items, QWidget* parent, int current = 0)
{
    auto* c = new QComboBox(parent);
    c->addItems(items);
    c->setCurrentIndex(current);
    return c;
}

// An empty or malformed text gives an invalid QDate, which collect passes on as it is.
QDate dateOf(const QLineEdit* e) { return QDate::fromString(e->text().trimmed(), data::kDateFormat); }

// The small picture of the tab that arms the designer.
QPixmap picture()
{
    QPixmap p(40, 40);
    p.fill(Qt::white);
    QPainter g(&p);
    g.setPen(Qt::darkGray);
    g.drawRect(6, 3, 27, 33);
    // Five text lines at y 10, 15, 20, 25 and 30, inside the page frame that ends at 36.
    for (int y = 10; y < 32; y += 5) g.drawLine(10, y, 29, y);
    return p;
}

}  // namespace

// The widgets are created before the two calls at the end that fill and show them, because those
// calls reach into nearly every page. The print object exists from the initializer list on.
TfrmBudzetORaporty::TfrmBudzetORaporty(TdtmBudzetO& dm, TBudzetODrukEnv env, TSelectionLists* selections, QWidget* parent)
    : QWidget(parent), dm_(dm), env_(env), druk_(std::make_unique<TBudzetODruk>(dm, env))
{
    setObjectName(QStringLiteral("tsRaporty"));
    druk_->Selections = selections;
    // Stands in for the paragraph groups when the dictionary module is absent: it has the columns
    // the grids ask for, and no rows are added to it here.
    for (const char* f : {"ID_GRPAR", "KOD_GRPAR", "NAZWA"}) noParGroups_.AddField(data::FieldDef::data(QLatin1String(f), data::FieldType::String, 60));
    // Passed to the print object with each print, so that it can open the preview or the designer
    // without knowing this widget.
    ShowReportFn = [this](report::Report& r, bool designer) {
        if (designer) r.DesignReport(this);
        else r.ShowReport(this);
    };
    auto* outer = new QVBoxLayout(this);
    auto* layout = new QHBoxLayout;
    outer->addLayout(layout, 1);
    auto* left = new QVBoxLayout;
    buildKinds(this);
    left->addWidget(rgDruk, 1);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(new QLabel(QStringLiteral("Zmiana rozmiaru czcionki:  "), this));
    spFont = new QSpinBox(this);
    spFont->setRange(-6, 4);
    fontRow->addWidget(spFont);
    left->addLayout(fontRow);
    auto* printRow = new QHBoxLayout;
    Image1 = new QLabel(this);
    Image1->setPixmap(picture());
    // A QLabel has no double-click signal, so eventFilter watches for the event.
    Image1->installEventFilter(this);
    btnDruk = new QPushButton(QStringLiteral("Drukuj"), this);
    printRow->addWidget(Image1);
    printRow->addWidget(btnDruk, 1);
    left->addLayout(printRow);
    layout->addLayout(left);
    auto* right = new QVBoxLayout;
    buildPages(this);
    right->addWidget(pgPar, 1);
    layout->addLayout(right, 1);

    // The service-mode SQL panel: a band across the tab below the kinds and the option pages. Laid
    // out, it stands over nothing, folded or unfolded, and its statements read in the tab's width.
    bandSql = new ui::CollapsibleBand(QStringLiteral("SQL"), this);
    bandSql->setObjectName(QStringLiteral("bandSql"));
    cbSqlQuery = new QComboBox(bandSql->content());
    // These names are looked up by SqlPanelText, first among the queries of the print object and
    // then in the data module.
    for (const char* n : {"qryBO", "qryBOx", "qryBOxU", "qryBOxPWyk", "qryBOxGrp", "qryBOxGrpSum", "qryBOxz", "qryBOx1", "qryBOsumy", "qryBOPoZ",
                          "qryBOPoZD", "qryBOPoZR", "qryBOPoZP", "qryBOPoZPJB", "qryBOPoZJB", "qryBOPoZSum", "qryBOPoZKodZ"})
        cbSqlQuery->addItem(QLatin1String(n));
    edSqlModule = new QLineEdit(bandSql->content());
    edSqlModule->setObjectName(QStringLiteral("edSqlModule"));
    edSqlLink = new QLineEdit(bandSql->content());
    edSqlLink->setObjectName(QStringLiteral("edSqlLink"));
    lblSqlActive = new QLabel(bandSql->content());
    lblSqlActive->setObjectName(QStringLiteral("lblSqlActive"));
    // The three choices side by side, "ACTIVE" after the module's: the statement keeps the height.
    auto* rows = new QHBoxLayout;
    // The buttons do not exist yet, so the table holds the addresses of the member pointers and
    // the loop fills them. The connects further down need them set.
    const std::pair<QWidget*, QPushButton**> shows[] = {{cbSqlQuery, &btnSqlReport}, {edSqlModule, &btnSqlModule}, {edSqlLink, &btnSqlLink}};
    for (const auto& [what, button] : shows) {
        *button = new QPushButton(QStringLiteral("pokaż"), bandSql->content());
        rows->addWidget(what, 1);
        rows->addWidget(*button);
        if (what == edSqlModule) rows->addWidget(lblSqlActive);
    }
    memSql = new QPlainTextEdit(bandSql->content());
    memSql->setReadOnly(true);
    bandSql->contentLayout()->addLayout(rows);
    bandSql->contentLayout()->addWidget(memSql, 1);
    // The caption alone while folded: the tab keeps the height it has without the band.
    bandSql->captionButton()->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    bandSql->setExpanded(false);
    // Hidden until FormShow, which shows the band in service mode only.
    bandSql->setVisible(false);
    outer->addWidget(bandSql);
    ui::connectGuarded(btnSqlReport, &QPushButton::clicked, this, [this] { memSql->setPlainText(SqlPanelText(cbSqlQuery->currentText())); });
    ui::connectGuarded(btnSqlModule, &QPushButton::clicked, this, [this] { memSql->setPlainText(ModuleSqlText(edSqlModule->text())); });
    ui::connectGuarded(btnSqlLink, &QPushButton::clicked, this, [this] { memSql->setPlainText(LinkSource(edSqlLink->text())); });

    ui::connectGuarded(btnDruk, &QPushButton::clicked, this, [this] { btnDrukClick(); });
    // The editors are loaded before the first rgDrukClick, which starts by storing them; blank
    // editors would otherwise overwrite texts already in the record.
    loadNagEditors();
    // Checking a button in code emits no idClicked, so the first kind has to be applied by this
    // call.
    rgDrukClick(0);
}

// Takes a page built elsewhere into the "Wybór" tab, as a row under the task-kind choice. Qt hides
// a widget when its parent changes, so it has to be shown again.
void TfrmBudzetORaporty::PlaceSelectionPage(QWidget* page)
{
    page->setParent(wyborLayout_->parentWidget());
    wyborLayout_->addRow(page);
    page->setVisible(true);
}

// The filter set on the shared dictionary table captures this widget; left in place, it would be
// called after the widget is gone.
TfrmBudzetORaporty::~TfrmBudzetORaporty() { restoreParGroupFilter(); }

bool TfrmBudzetORaporty::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the event here, so the label does not get the double click as well.
    if (watched == Image1 && event->type() == QEvent::MouseButtonDblClick) {
        ui::RunGuarded(this, [this] { Image1DblClick(); });
        return true;
    }
    // The group fields are read-only and would ignore Delete; here it clears the assigned list.
    // They are told by their object names, which buildParametry starts with "edGrP".
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
        watched->objectName().startsWith(QLatin1String("edGrP"))) {
        ui::RunGuarded(this, [this, name = watched->objectName()] { edGrPDelete(name); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmBudzetORaporty::buildKinds(QWidget* parent)
{
    rgDruk = new QGroupBox(QStringLiteral("Wydruk:"), parent);
    auto* l = new QVBoxLayout(rgDruk);
    rgDrukButtons = new QButtonGroup(rgDruk);
    const QStringList captions = ReportKindCaptions();
    for (int k = 0; k < captions.size(); ++k) {
        auto* b = new QRadioButton(captions[k], rgDruk);
        // The button's id is the kind number itself, so the order of ReportKindCaptions has to
        // follow the rk constants that rgDrukClick compares with.
        rgDrukButtons->addButton(b, k);
        l->addWidget(b);
    }
    rgDrukButtons->button(0)->setChecked(true);
    l->addStretch();
    ui::connectGuarded(rgDrukButtons, &QButtonGroup::idClicked, this, [this](int id) { rgDrukClick(id); });
}

// Adds the tabs in a fixed order. rgDrukClick reaches them by index through the op constants, so
// moving a tab means changing those too.
void TfrmBudzetORaporty::buildPages(QWidget* parent)
{
    pgPar = new QTabWidget(parent);
    pgPar->addTab(buildNaglowek(), QStringLiteral("Nagłówek"));
    pgPar->addTab(buildFormatka(), QStringLiteral("Formatka"));

    dictionaries::TdtmSlwB* slw = dictionaries::dtmSlwB();
    auto* jedn = new QWidget(pgPar);
    auto* jl = new QFormLayout(jedn);
    cbTypyJ = combo({QStringLiteral("Wszystkie"), QStringLiteral("Wybrane")}, jedn);
    // The grid reads the shared dictionary if it is loaded, otherwise the data module's own query.
    // The casts give both branches of the choice one type.
    gridTypyJ = new TMarkGrid(lists(), skTypyJ, slw ? static_cast<data::DataSet&>(slw->tblTypyJB) : static_cast<data::DataSet&>(dm_.qryPB_S_JB_TYPY),
                              QStringLiteral("TYP_JB"), {QStringLiteral("TYP_JB"), QStringLiteral("NAZWA")},
                              {QStringLiteral("Kod"), QStringLiteral("Typ jednostki")}, true, jedn);
    cbTypyJPlan = check(QStringLiteral("Uwzględnij w kwotach planu"), jedn);
    cbJednostki = combo({QStringLiteral("Wszystkie"), QStringLiteral("Tylko ze zmianmi")}, jedn);
    jl->addRow(QStringLiteral("Typy jednostek"), cbTypyJ);
    jl->addRow(gridTypyJ);
    jl->addRow(QString(), cbTypyJPlan);
    jl->addRow(QStringLiteral("Jednostki"), cbJednostki);
    pgPar->addTab(jedn, QStringLiteral("Jednostki"));
    // Index 1 is "Wybrane": from then on the list of marked types is the one that counts.
    ui::connectGuarded(cbTypyJ, &QComboBox::currentIndexChanged, this, [this](int i) { lists().SetChosen(skTypyJ, i == 1); });

    pgPar->addTab(buildSide(true), QStringLiteral("Dochody"));
    pgPar->addTab(buildSide(false), QStringLiteral("Wydatki"));
    pgPar->addTab(buildZadania(), QStringLiteral("Zadania"));
    pgPar->addTab(buildParametry(), QStringLiteral("Parametry"));

    auto* wybor = new QWidget(pgPar);
    // Kept as a member because PlaceSelectionPage adds further rows to this form later.
    wyborLayout_ = new QFormLayout(wybor);
    cbRodzajeZad = combo({QStringLiteral("Wszystkie"), QStringLiteral("Wybrane")}, wybor);
    wyborLayout_->addRow(QStringLiteral("Pokaż rodzaje zadań:"), cbRodzajeZad);
    pgPar->addTab(wybor, QStringLiteral("Wybór"));

    auto* czesci = new QWidget(pgPar);
    auto* cl = new QVBoxLayout(czesci);
    cbTypPG_G = check(QStringLiteral("Część gminna"), czesci, true);
    cbTypPG_P = check(QStringLiteral("Część powiatowa"), czesci, true);
    cl->addWidget(cbTypPG_G);
    cl->addWidget(cbTypPG_P);
    cl->addStretch();
    pgPar->addTab(czesci, QStringLiteral("Części budżetu"));
    // The argument says which of the two boxes was clicked; cbTypPGClick needs it to settle which
    // part stays on.
    ui::connectGuarded(cbTypPG_G, &QCheckBox::toggled, this, [this] { cbTypPGClick(true); });
    ui::connectGuarded(cbTypPG_P, &QCheckBox::toggled, this, [this] { cbTypPGClick(false); });
    ui::connectGuarded(pgPar, &QTabWidget::currentChanged, this, [this](int) {
        // The level band is folded when another page comes to the front, so it is closed on
        // return.
        if (bandPoziomK) bandPoziomK->setExpanded(false);
    });
}

// Adds one classification level. Its id is the number of buttons so far, which makes it the
// level's index in DetailLevels. With three columns, the fifth level (i = 4) lands in row 1,
// column 1.
void TfrmBudzetORaporty::addLevelChoice(const QString& text)
{
    constexpr int kColumns = 3;
    const int i = int(rgPoziomK->buttons().size());
    auto* b = new QRadioButton(text, rgPoziomKBox);
    rgPoziomK->addButton(b, i);
    // The cast relies on the group box having a QGridLayout, which buildNaglowek sets before the
    // first level is added.
    static_cast<QGridLayout*>(rgPoziomKBox->layout())->addWidget(b, i / kColumns, i % kColumns);
}

QWidget* TfrmBudzetORaporty::buildNaglowek()
{
    auto* page = new QWidget(pgPar);
    auto* l = new QVBoxLayout(page);
    auto* opts = new QGridLayout;
    cbUbRok = check(QStringLiteral("uwzględnij dane z ub.roku"), page);
    cbUkryjZerowe = check(QStringLiteral("ukryj pozycje zerowe"), page, true);
    cbDrukujPar = check(QStringLiteral("drukuj paragrafy"), page, true);
    cbUklWyk = check(QStringLiteral("układ wykonawczy do uchwały "), page);
    lblUklWyk = new QLabel(page);
    cbWgNadrz = check(QStringLiteral("wg. jednostki nadrzędnej"), page);
    cbZeStanem = check(QStringLiteral("ze stanem środków"), page);
    cbDrukZadStd = check(QStringLiteral("Drukuj zadania standardowe"), page);
    cbDrukZadPuste = check(QStringLiteral("Drukuj zadania nieokreślone (jako inne)"), page);
    cbDrukujKodZ = check(QStringLiteral("drukuj kody zadań"), page);
    cbSumZad = check(QStringLiteral("Sumuj wg. rodzajów zadań"), page);
    cbSumGrP = check(QStringLiteral("Sumuj wg. grup paragrafów"), page, true);
    cbPokazPozycje = combo({QStringLiteral("Zmienione"), QStringLiteral("Wszystkie ")}, page);
    // Boxes listed here are placed two to a row. cbUklWyk is not among them because it shares a
    // row with the resolution's number.
    const QList<QWidget*> boxes = {cbUbRok, cbUkryjZerowe, cbDrukujPar, cbWgNadrz, cbZeStanem, cbDrukZadStd, cbDrukZadPuste, cbDrukujKodZ,
                                   cbSumZad, cbSumGrP};
    for (int i = 0; i < boxes.size(); ++i) opts->addWidget(boxes[i], i / 2, i % 2);
    auto* ukl = new QHBoxLayout;
    ukl->addWidget(cbUklWyk);
    ukl->addWidget(lblUklWyk, 1);
    // With ten boxes, rows 0 to 4 are taken: (10 + 1) / 2 puts this row at 5, and (10 + 3) / 2
    // puts the next one at 6. The rounding also holds for an odd number of boxes.
    opts->addLayout(ukl, int(boxes.size() + 1) / 2, 0, 1, 2);
    auto* pokaz = new QHBoxLayout;
    lblPokazPozycje = new QLabel(QStringLiteral("Pokaż pozycje planu"), page);
    pokaz->addWidget(lblPokazPozycje);
    pokaz->addWidget(cbPokazPozycje, 1);
    opts->addLayout(pokaz, int(boxes.size() + 3) / 2, 0, 1, 2);
    l->addLayout(opts);
    ui::connectGuarded(cbUklWyk, &QCheckBox::toggled, this, [this] { cbUklWykClick(); });

    bandPoziomK = new ui::CollapsibleBand(QStringLiteral("Poziom klasyfikacji"), page);
    rgPoziomKBox = new QGroupBox(bandPoziomK->content());
    // The levels stand in columns: one under another they made the window taller than the screen.
    new QGridLayout(rgPoziomKBox);
    rgPoziomK = new QButtonGroup(rgPoziomKBox);
    bandPoziomK->contentLayout()->addWidget(rgPoziomKBox);
    // The short list of levels comes first; FormShow adds the rest behind it on the first showing.
    for (const TDetailLevel& level : DetailLevels(false, false)) addLevelChoice(level.text);
    // Level 1 is the starting choice, the same one that FormShow and collect fall back on when no
    // button is checked.
    rgPoziomK->button(1)->setChecked(true);
    ui::connectGuarded(rgPoziomK, &QButtonGroup::idClicked, this, [this](int id) { rgPoziomKClick(id); });
    l->addWidget(bandPoziomK);

    auto* texts = new QGridLayout;
    const QStringList captions = {QStringLiteral("Nagłówek część 1"), QStringLiteral("Nagłówek część 2"), QStringLiteral("Nagłówek część 3"),
                                  QStringLiteral("Tekst stopki")};
    // The index ties the editor, its caption and its record field together, so the captions must
    // stand in the order of NagFields.
    for (int i = 0; i < 4; ++i) {
        memNag[i] = new QTextEdit(page);
        // The texts are stored with toPlainText, so pasted formatting would be lost anyway.
        memNag[i]->setAcceptRichText(false);
        memNag[i]->setObjectName(NagFields()[i]);
        memNag[i]->setContextMenuPolicy(Qt::CustomContextMenu);
        memNag[i]->setMaximumHeight(70);
        // Two pairs side by side, the caption above its editor: for i = 3 the caption is in row 2
        // and the editor in row 3, both in column 1.
        texts->addWidget(new QLabel(captions[i], page), (i / 2) * 2, i % 2);
        texts->addWidget(memNag[i], (i / 2) * 2 + 1, i % 2);
        ui::connectGuarded(memNag[i], &QWidget::customContextMenuRequested, this, [this, i](const QPoint& at) {
            QMenu menu(this);
            QAction* nr = menu.addAction(QStringLiteral("wstaw: &numer uchwały"));
            QAction* data = menu.addAction(QStringLiteral("wstaw: &data uchwały"));
            // The stored texts are shared: offered for writing only to who writes the organ budget.
            QMenu* write = druk_->WritesOrganBudget ? menu.addMenu(QStringLiteral("&Zapisz tekst standardowy")) : nullptr;
            QMenu* read = menu.addMenu(QStringLiteral("&Wczytaj tekst standardowy"));
            // Maps each version action to whether it writes and to its number, so the chosen
            // action can be looked up instead of compared one by one.
            std::map<QAction*, std::pair<bool, int>> versions;
            for (int v = 1; v <= 3; ++v) {
                if (write) versions[write->addAction(QStringLiteral("wersja %1").arg(v))] = {true, v};
                versions[read->addAction(QStringLiteral("wersja %1").arg(v))] = {false, v};
            }
            QAction* chosen = menu.exec(memNag[i]->viewport()->mapToGlobal(at));
            // exec returns null when the menu is closed without a choice.
            if (!chosen) return;
            if (chosen == nr) InsertPlaceholder(i, QStringLiteral("<NR_U>"));
            else if (chosen == data) InsertPlaceholder(i, QStringLiteral("<DATA_U>"));
            else if (const auto it = versions.find(chosen); it != versions.end()) {
                if (it->second.first) WriteStdNag(i, it->second.second);
                else ReadStdNag(i, it->second.second);
            }
        });
        // Typing goes into the record at once. Loading blocks this signal, so the two do not chase
        // each other.
        ui::connectGuarded(memNag[i], &QTextEdit::textChanged, this, [this] { storeNagEditors(); });
    }
    l->addLayout(texts);

    auto* pages = new QHBoxLayout;
    cbPgFtIsText = check(QStringLiteral("Tekst stopki"), page);
    cbPgFtSep = check(QStringLiteral("Kreska oddzielająca"), page, true);
    cbPgFormat = combo(unit_budget::PageNumberFormats(), page);
    cbPgText = combo(unit_budget::PageNumberTexts(), page);
    cbPgAlign = combo(unit_budget::PageNumberAligns(), page, 2);
    pages->addWidget(cbPgFtIsText);
    pages->addWidget(cbPgFtSep);
    pages->addWidget(new QLabel(QStringLiteral("Postać"), page));
    pages->addWidget(cbPgFormat);
    pages->addWidget(new QLabel(QStringLiteral("Tekst"), page));
    pages->addWidget(cbPgText);
    pages->addWidget(new QLabel(QStringLiteral("Wyrównanie"), page));
    pages->addWidget(cbPgAlign);
    l->addLayout(pages);
    l->addStretch();
    return page;
}

QWidget* TfrmBudzetORaporty::buildFormatka()
{
    auto* page = new QWidget(pgPar);
    auto* l = new QVBoxLayout(page);
    gridFmt = new QTableWidget(page);
    gridFmt->setColumnCount(2);
    gridFmt->setHorizontalHeaderLabels({QStringLiteral("Lp."), QStringLiteral("Formatka wydruku (opis)")});
    gridFmt->horizontalHeader()->setStretchLastSection(true);
    gridFmt->verticalHeader()->setVisible(false);
    gridFmt->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridFmt->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l->addWidget(gridFmt, 1);
    lblFmtOpis = new QLabel(page);
    lblFmtOpis->setWordWrap(true);
    lblFmtFile = new QLabel(page);
    lblFmtParam = new QLabel(page);
    // The template's raw parameters are shown in service mode only.
    lblFmtParam->setVisible(env_.serviceMode);
    cbGrosze = check(QStringLiteral("w groszach"), page);
    for (QWidget* w : std::initializer_list<QWidget*>{lblFmtOpis, lblFmtFile, lblFmtParam, cbGrosze}) l->addWidget(w);
    panelParFormatki = new QGroupBox(QStringLiteral("Parametry formatki"), page);
    auto* pfRow = new QHBoxLayout(panelParFormatki);
    auto* pf = new QFormLayout;
    pfRow->addLayout(pf, 1);
    edStanNaDzien = new QLineEdit(panelParFormatki);
    edWykNaDzien = new QLineEdit(panelParFormatki);
    edPWykNaDzien = new QLineEdit(panelParFormatki);
    for (QLineEdit* e : {edStanNaDzien, edWykNaDzien, edPWykNaDzien}) e->setPlaceholderText(QStringLiteral("dd.mm.rrrr"));
    pf->addRow(QStringLiteral("Stan na dzień"), edStanNaDzien);
    pf->addRow(QStringLiteral("Wykonanie na dzień"), edWykNaDzien);
    pf->addRow(QStringLiteral("Przewidywane wykonanie na dzień"), edPWykNaDzien);
    btnDaty = new QPushButton(QStringLiteral("?"), panelParFormatki);
    memDaty = new QPlainTextEdit(panelParFormatki);
    memDaty->setReadOnly(true);
    // The note stands beside the date fields, one line each (Button3Click gives it their height):
    // under them it took the template list's rows.
    memDaty->setLineWrapMode(QPlainTextEdit::NoWrap);
    memDaty->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The note stays hidden until Button3Click fills and sizes it.
    memDaty->setVisible(false);
    pf->addRow(btnDaty);
    pfRow->addWidget(memDaty, 1, Qt::AlignTop);
    l->addWidget(panelParFormatki);
    ui::connectGuarded(btnDaty, &QPushButton::clicked, this, [this] { Button3Click(); });
    // Only the row matters: the handler takes the template of that row and ignores the column.
    ui::connectGuarded(gridFmt, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) { memFmtAfterScroll(row); });
    return page;
}

// Builds one page made of a choice, a grid of marks and, if `checkBox` is given, a box below. The
// created widgets are returned through the references, normally members of this class. `kind`
// names the list that both the grid and the choice work on.
QWidget* TfrmBudzetORaporty::choicePage(QWidget* parent, const QString& caption, const QStringList& items, QComboBox*& choice,
                                        TMarkGrid*& grid, int kind, data::DataSet& ds, const QString& key, const QStringList& fields,
                                        const QStringList& captions, bool marks, bool enabledOnlyWhenChosen, const QString& box,
                                        QCheckBox** checkBox)
{
    auto* page = new QWidget(parent);
    auto* l = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    choice = combo(items, page);
    row->addWidget(new QLabel(caption, page));
    row->addWidget(choice, 1);
    l->addLayout(row);
    grid = new TMarkGrid(lists(), kind, ds, key, fields, captions, marks, page);
    l->addWidget(grid, 1);
    if (checkBox) {
        *checkBox = check(box, page);
        l->addWidget(*checkBox);
    }
    // The choice starts at index 0, "everything", so the grid starts disabled to match it.
    if (enabledOnlyWhenChosen) grid->setEnabled(false);
    // The second item has to be the restricting one, as index 1 is what switches the list on. The
    // grid pointer is copied into the handler, which runs long after the references are gone.
    ui::connectGuarded(choice, &QComboBox::currentIndexChanged, this, [this, kind, g = grid, enabledOnlyWhenChosen](int i) {
        lists().SetChosen(kind, i == 1);
        if (enabledOnlyWhenChosen) g->setEnabled(i == 1);
    });
    return page;
}

// "Dochody" or "Wydatki": the task kinds, the task groups, the paragraph groups and the
// paragraph-group sums of that side.
QTabWidget* TfrmBudzetORaporty::buildSide(bool income)
{
    dictionaries::TdtmSlwB* slw = dictionaries::dtmSlwB();
    // Each source falls back to a set of this module when the dictionaries are not loaded: the
    // tasks to its own queries, the paragraph groups to the table without rows.
    data::DataSet& taskKinds = slw ? static_cast<data::DataSet&>(slw->tblS_GrupyZ) : static_cast<data::DataSet&>(dm_.qryPB_S_GRUPYZ);
    data::DataSet& taskGroups = slw ? static_cast<data::DataSet&>(slw->qryPB_SL_GRZ) : static_cast<data::DataSet&>(dm_.qryGrupyZInne);
    data::DataSet& parGroups = slw ? static_cast<data::DataSet&>(slw->tblS_GrupyP) : static_cast<data::DataSet&>(noParGroups_);
    const QStringList codeName = {QStringLiteral("KOD"), QStringLiteral("NAZWA")};
    const QStringList groupCodeName = {QStringLiteral("KOD_GRPAR"), QStringLiteral("NAZWA")};
    const QStringList captions = {QStringLiteral("Kod"), QStringLiteral("Nazwa")};
    const QString inPlan = QStringLiteral("Uwzględnij w kwotach planu");
    const QStringList allGroups = {QStringLiteral("Wszystkie grupy paragrafów"), QStringLiteral("Wybrane grupy paragrafów")};
    auto* side = new QTabWidget(pgPar);
    (income ? pgDochody : pgWydatki) = side;
    side->addTab(choicePage(side, QStringLiteral("Pokaż: "), {QStringLiteral("Wszystkie"), QStringLiteral("Wybrany rodzaj")},
                            income ? cbGrupaZD : cbGrupaZW, income ? gridRodzZD : gridRodzZW, income ? skRodzZD : skRodzZW, taskKinds,
                            QStringLiteral("ID_GRZ"), codeName, captions, true, false, inPlan, income ? &cbRodzZDPlan : &cbRodzZWPlan),
                 QStringLiteral("Zadania"));
    // The income task groups take the row under the cursor only.
    side->addTab(choicePage(side, QStringLiteral("Pokaż: "), {QStringLiteral("Wszystkie zadania"), QStringLiteral("Wybrane grupy zadań")},
                            income ? cbGrZD : cbGrZW, income ? gridGrZD : gridGrZW, income ? skGrZD : skGrZW, taskGroups,
                            QStringLiteral("ID_GRZ"), codeName, captions, !income, income, inPlan, income ? &cbGrZDPlan : &cbGrZWPlan),
                 QStringLiteral("Grupy zadań"));
    // The income page has a box for counting the choice into the plan's amounts and disables its
    // grid until groups are chosen; the spending page does neither.
    if (income)
        side->addTab(choicePage(side, QStringLiteral("Pokaż:grupy paragrafów:"), {QStringLiteral("Wszystkie"), QStringLiteral("Wybrane")},
                                cbGrParD, gridGrParDSel, skGrParDSel, parGroups, QStringLiteral("ID_GRPAR"), groupCodeName, captions,
                                true, true, inPlan, &cbGrParDPlan),
                     QStringLiteral("Paragrafy"));
    else
        side->addTab(choicePage(side, QStringLiteral("Pokaż: "), allGroups, cbGrParW, gridGrParSel, skGrParSel, parGroups,
                                QStringLiteral("ID_GRPAR"), groupCodeName, captions, true, false),
                     QStringLiteral("Paragrafy"));
    // For income the grid of sums is disabled until the second item is chosen; for spending it can
    // be marked at once.
    side->addTab(choicePage(side, QStringLiteral("Pokazuj sumy:"), allGroups, income ? cbGrP0 : cbGrP, income ? gridGrP0 : gridGrP,
                            income ? skGrP0 : skGrP, parGroups, QStringLiteral("ID_GRPAR"), groupCodeName, captions, true, income),
                 QStringLiteral("Sumowanie"));
    return side;
}

QWidget* TfrmBudzetORaporty::buildZadania()
{
    dictionaries::TdtmSlwB* slw = dictionaries::dtmSlwB();
    data::DataSet& taskGroups = slw ? static_cast<data::DataSet&>(slw->qryPB_SL_GRZ) : static_cast<data::DataSet&>(dm_.qryGrupyZInne);
    QWidget* page = choicePage(pgPar, QStringLiteral("Pokaż:"), {QStringLiteral("Wszystkie zadania majątkowe"), QStringLiteral("Wybrane grupy zadań")},
                               cbGrZ, gridGrZ, skGrZ, taskGroups, QStringLiteral("ID_GRZ"), {QStringLiteral("KOD"), QStringLiteral("NAZWA")},
                               {QStringLiteral("Kod"), QStringLiteral("Nazwa")}, true, false);
    cbWPI = check(QStringLiteral("uwzględniaj zadania WPI"), page);
    // The page's layout is the vertical one made by choicePage, so the box comes out below the
    // grid.
    page->layout()->addWidget(cbWPI);
    return page;
}

QWidget* TfrmBudzetORaporty::buildParametry()
{
    auto* page = new QWidget(pgPar);
    auto* l = new QHBoxLayout(page);
    pgGrP = new QTabWidget(page);
    // The first of each pair is the key of the list. With the prefix "lbl", "ed" or "btn" it names
    // the widgets, and other methods cut the prefix off again to get back to the key.
    const std::vector<std::pair<QString, QString>> income = {{QStringLiteral("GrPD"), QStringLiteral("1. Dotacje z budżetu")},
                                                             {QStringLiteral("GrPDa"), QStringLiteral("2. dotacje przedm.         dla zakł. budżet.")},
                                                             {QStringLiteral("GrPDb"), QStringLiteral("3. dotacje na inwesycje")}};
    const std::vector<std::pair<QString, QString>> spending = {{QStringLiteral("GrPW"), QStringLiteral("1. Wpłaty do budżetu")},
                                                               {QStringLiteral("GrPWa"), QStringLiteral("2. Wynagrodzenia         i pochodne")},
                                                               {QStringLiteral("GrPWb"), QStringLiteral("3. Inwestycje")}};
    for (const auto* side : {&income, &spending}) {
        auto* tab = new QWidget(pgGrP);
        auto* tl = new QGridLayout(tab);
        int row = 0;
        for (const auto& [name, caption] : *side) {
            auto* label = new QLabel(caption, tab);
            label->setObjectName(QStringLiteral("lbl") + name);
            auto* edit = new QLineEdit(tab);
            edit->setReadOnly(true);
            edit->setObjectName(QStringLiteral("ed") + name);
            // Lets eventFilter catch the Delete key in this field.
            edit->installEventFilter(this);
            // A group's code ("DB00") shows whole, with room for a longer one.
            edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWWWW")) + 16);
            auto* button = new QPushButton(QStringLiteral("przypisz"), tab);
            button->setObjectName(QStringLiteral("btn") + name);
            edGrP[name] = edit;
            tl->addWidget(label, row, 0);
            tl->addWidget(edit, row, 1);
            tl->addWidget(button, row, 2);
            ++row;
            // The button's name is copied into the handler, since the loop variables end with the
            // loop.
            ui::connectGuarded(button, &QPushButton::clicked, this, [this, b = button->objectName()] { btnGrPClick(b); });
        }
        tl->setRowStretch(row, 1);
        tl->setColumnStretch(1, 1);
        // Income is tab 0 and spending tab 1; the group filter and rgDrukClick both count on that.
        pgGrP->addTab(tab, side == &income ? QStringLiteral("Dochody") : QStringLiteral("Wydatki"));
    }
    l->addWidget(pgGrP, 1);
    edGrP[QStringLiteral("GrPD")]->setContextMenuPolicy(Qt::CustomContextMenu);
    ui::connectGuarded(edGrP[QStringLiteral("GrPD")], &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The saved parameter belongs to this one kind, so for the others the field shows no menu.
        if (druk_->ReportKind != rkDWKlas) return;
        QMenu menu(this);
        // The stored list is shared: offered for writing only to who writes the organ budget.
        QAction* save = druk_->WritesOrganBudget ? menu.addAction(QStringLiteral("Zapisz parametr")) : nullptr;
        QAction* load = menu.addAction(QStringLiteral("Wczytaj parametr"));
        QAction* chosen = menu.exec(edGrP[QStringLiteral("GrPD")]->mapToGlobal(at));
        // Both pointers can be null: `save` without the right to write, `chosen` when the menu is
        // dismissed. Without the first test, those two nulls would be equal and set off a save.
        if (save && chosen == save) Zapiszparametr1Click(true);
        else if (chosen == load) Wczytajparametr1Click();
    });
    // Without the dictionary module the page has just the fields and buttons.
    if (dictionaries::TdtmSlwB* slw = dictionaries::dtmSlwB()) {
        gridGrupyP = new ui::DataGrid(&slw->tblS_GrupyP, page);
        gridGrupyP->declareColumns({{QStringLiteral("KOD_GRPAR"), QStringLiteral("Kod grupy"), 8},
                                    {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 40}});
        // The name takes the width the code leaves: a pick never scrolls the code out of sight.
        gridGrupyP->stretchField(QStringLiteral("NAZWA"));
        // The background is worked out for the row being painted, without moving the table's
        // cursor.
        gridGrupyP->tableModel()->cellRole = [this, slw](int row, int, int role) -> QVariant {
            if (role != Qt::BackgroundRole) return {};
            const data::DataSet& ds = slw->tblS_GrupyP;
            const QString id = ds.ValueAt(row, ds.FieldByName("ID_GRPAR").Index()).toString();
            return GrupyPMarks.Marked(id) ? QVariant(QColor(Qt::cyan)) : QVariant();
        };
        ui::connectGuarded(gridGrupyP, &QAbstractItemView::doubleClicked, this, [this, slw](const QModelIndex&) {
            // Toggles the mark of the dictionary's current record, by its id. btnGrPClick later
            // turns the marked ids into a list.
            GrupyPMarks.Toggle(slw->tblS_GrupyP.FieldByName("ID_GRPAR").AsString());
            // A mark is not part of the table's data, so nothing else tells the view to repaint.
            gridGrupyP->viewport()->update();
        });
        ui::connectGuarded(pgGrP, &QTabWidget::currentChanged, this, [this, slw](int) {
            // The filter depends on which side is in front, so the rows are tested again when the
            // tab changes. Without this tab's filter there is nothing to redo.
            if (groupFilterReplaced_ && slw->tblS_GrupyP.Active()) slw->tblS_GrupyP.Refilter();
        });
        l->addWidget(gridGrupyP, 1);
    }
    return page;
}

// ---- kinds and templates ------------------------------------------------------------------------

void TfrmBudzetORaporty::rgDrukClick(int kind)
{
    // What the editors hold is saved before the kind changes; after that the record may hold the
    // texts of the new kind, which loadNagEditors then shows.
    storeNagEditors();
    druk_->ChooseKind(kind);
    // Brings the buttons in line when the kind is set from code. setChecked emits no idClicked, so
    // this does not call the method again.
    if (rgDrukButtons->checkedId() != kind) rgDrukButtons->button(kind)->setChecked(true);
    loadNagEditors();
    const TUchwala u = dm_.CurrentUchwala();
    const TOptionVisibility v = OptionVisibility({kind, u.typspr, u.podtyp, env_.typJst, druk_->Param()});
    // The header page goes to the front first, so that no page about to be hidden is the current
    // one.
    pgPar->setCurrentIndex(opNaglowek);
    // Hidden as a group; the one or two pages that suit the kind are shown again further down.
    for (int p : {opWydatki, opZadania, opParametry, opDochody}) pgPar->setTabVisible(p, false);
    pgPar->setTabVisible(opCzesci, v.czesciBudzetu);
    cbUbRok->setVisible(v.ubRok);
    cbUkryjZerowe->setVisible(v.ukryjZerowe);
    bandPoziomK->setVisible(v.levelBand);
    cbDrukujPar->setVisible(v.drukujPar);
    cbUklWyk->setVisible(v.uklWyk);
    lblUklWyk->setVisible(v.uklWyk);
    // The number is read only from an open query with a row; otherwise the label keeps its text.
    if (v.uklWyk && druk_->qryUchwUW.ds.Active() && !druk_->qryUchwUW.ds.IsEmpty())
        lblUklWyk->setText(druk_->qryUchwUW.ds.FieldByName("NR_U").AsString());
    cbWgNadrz->setVisible(v.wgNadrz);
    cbZeStanem->setVisible(v.zeStanem);
    pgPar->setTabVisible(opWybor, v.pageWybor);
    cbPokazPozycje->setVisible(v.pokazPozycje);
    lblPokazPozycje->setVisible(v.pokazPozycje);  // no caption without its choice
    // The choice goes with its caption: no "Jednostki" standing alone where the kind has no choice.
    if (auto* form = qobject_cast<QFormLayout*>(cbJednostki->parentWidget()->layout())) form->setRowVisible(cbJednostki, v.jednostki);
    else cbJednostki->setVisible(v.jednostki);
    cbRodzajeZad->setVisible(v.rodzajeZadan);
    cbWPI->setVisible(v.wpi);
    const std::map<TOptionPage, int> pages = {{TOptionPage::Dochody, opDochody}, {TOptionPage::Wydatki, opWydatki},
                                              {TOptionPage::Zadania, opZadania}, {TOptionPage::Parametry, opParametry}};
    // A kind whose page is not in the map stays on the header page.
    if (const auto it = pages.find(v.page); it != pages.end()) {
        pgPar->setTabVisible(it->second, true);
        pgPar->setCurrentIndex(it->second);
    }
    // The parameters page can be shown next to the page picked above, without coming to the front.
    if (v.pageParametry) pgPar->setTabVisible(opParametry, true);
    pgGrP->setTabVisible(1, v.wydatkiLists);
    // The second and third income lists are shown together with the spending lists. Their captions
    // and buttons are found by name under the field's parent.
    for (const char* n : {"GrPDa", "GrPDb"}) {
        edGrP[QLatin1String(n)]->parentWidget()->findChild<QLabel*>(QStringLiteral("lbl") + QLatin1String(n))->setVisible(v.wydatkiLists);
        edGrP[QLatin1String(n)]->setVisible(v.wydatkiLists);
        edGrP[QLatin1String(n)]->parentWidget()->findChild<QPushButton*>(QStringLiteral("btn") + QLatin1String(n))->setVisible(v.wydatkiLists);
    }
    // Goes before the Refilter below, so that the rows are tested with the filter that suits the
    // new kind.
    if (kind == rkJednostki || kind == rkDWKlas) applyParGroupFilter();
    else restoreParGroupFilter();
    if (dictionaries::TdtmSlwB* slw = dictionaries::dtmSlwB()) {
        slw->SetOrganReportFlows(druk_->ReportFlows);
        if (slw->tblS_GrupyP.Active()) {
            slw->tblS_GrupyP.Refilter();
            slw->tblS_GrupyP.First();
        }
    }
    // Comes last because the first template is chosen in it, and for rkDWKlas the template has the
    // final say on whether the parameters page is shown.
    showFmtList();
}

void TfrmBudzetORaporty::showFmtList()
{
    // Filling the grid and setting the current cell would otherwise raise currentCellChanged
    // midway; the template is chosen once, by the call at the end.
    const QSignalBlocker block(gridFmt);
    gridFmt->setRowCount(int(druk_->Listed.size()));
    for (int r = 0; r < int(druk_->Listed.size()); ++r) {
        gridFmt->setItem(r, 0, new QTableWidgetItem(QString::number(druk_->Listed[r].lp)));
        gridFmt->setItem(r, 1, new QTableWidgetItem(druk_->Listed[r].opis));
    }
    if (!druk_->Listed.empty()) gridFmt->setCurrentCell(0, 0);
    // An empty list is passed on as row -1, which clears the template's labels.
    memFmtAfterScroll(druk_->Listed.empty() ? -1 : 0);
}

void TfrmBudzetORaporty::memFmtAfterScroll(int row)
{
    // The row is chosen first, since CurrentTemplate depends on it. It can be null, and then the
    // effects are worked out from empty parameters.
    druk_->ChooseTemplate(row);
    const TFmtRow* t = druk_->CurrentTemplate();
    lblFmtOpis->setText(t ? t->opis : QString());
    lblFmtFile->setText(t ? t->fmt : QString());
    lblFmtParam->setText(t ? t->param : QString());
    const TFmtEffects e = FmtEffects(t ? t->param : QString(), druk_->ReportKind);
    panelParFormatki->setVisible(e.parametryFormatki);
    cbGrosze->setVisible(e.grosze);
    // For this kind the template, not the kind alone, decides whether the parameters page is
    // offered.
    if (druk_->ReportKind == rkDWKlas) pgPar->setTabVisible(opParametry, e.pageParametry);
}

void TfrmBudzetORaporty::cbUklWykClick()
{
    // Stored right away instead of waiting for collect, because the template list is rebuilt in
    // the next step.
    druk_->Choices.uklWyk = cbUklWyk->isChecked();
    druk_->RefilterTemplates();
    showFmtList();
}

void TfrmBudzetORaporty::rgPoziomKClick(int level)
{
    druk_->Choices.level = level;
    // The two boxes on standard and undefined tasks are shown just for the levels where
    // TaskOptionsShown says so.
    const bool task = TaskOptionsShown(level);
    cbDrukZadStd->setVisible(task);
    cbDrukZadPuste->setVisible(task);
}

void TfrmBudzetORaporty::cbTypPGClick(bool gminna)
{
    bool g = cbTypPG_G->isChecked(), p = cbTypPG_P->isChecked();
    unit_budget::KeepOnePart(g, p, gminna);
    // The corrected states are written back with the signals off; otherwise setChecked would raise
    // toggled and enter this method again.
    const QSignalBlocker bg(cbTypPG_G), bp(cbTypPG_P);
    cbTypPG_G->setChecked(g);
    cbTypPG_P->setChecked(p);
}

// ---- showing ------------------------------------------------------------------------------------

void TfrmBudzetORaporty::FormShow()
{
    // The extra levels are added once; a second showing must not append them again.
    if (!shown_) {
        shown_ = true;
        const std::vector<TDetailLevel> levels = DetailLevels(true, env_.serviceMode);
        // Continues after the buttons already there, so the full list has to begin with the levels
        // of the short one. With 8 buttons and 10 levels, the entries 8 and 9 are added.
        for (int i = rgPoziomK->buttons().size(); i < int(levels.size()); ++i) addLevelChoice(levels[i].text);
        bandSql->setVisible(env_.serviceMode);
    }
    rgPoziomKClick(rgPoziomK->checkedId() < 0 ? 1 : rgPoziomK->checkedId());
    // Runs at each showing, so a list assigned to GrPD in the meantime gives way to what
    // LoadDrO12d brings.
    Wczytajparametr1Click();
    // Under a budget project the plan before is last year's.
    const QString inPlan = dm_.CurrentUchwala().isPlan() ? QStringLiteral("Uwzględnij w kwotach ub.r.")
                                                         : QStringLiteral("Uwzględnij w kwotach planu");
    // The captions are set at each showing, since the current resolution may have changed since
    // the last one.
    for (QCheckBox* box : {cbTypyJPlan, cbRodzZDPlan, cbRodzZWPlan, cbGrZDPlan, cbGrZWPlan, cbGrParDPlan}) box->setText(inPlan);
}

// ---- header texts -------------------------------------------------------------------------------

void TfrmBudzetORaporty::loadNagEditors()
{
    for (int i = 0; i < 4; ++i) {
        // Without the block, filling the first editor would store all four, and the old texts of
        // the others would overwrite the record before they are loaded.
        const QSignalBlocker block(memNag[i]);
        memNag[i]->setPlainText(druk_->memNag.FieldByName(NagFields()[i]).AsString());
    }
}

void TfrmBudzetORaporty::storeNagEditors()
{
    data::MemTable& t = druk_->memNag;
    // With no record there is nothing to write to, and the typed text stays in the editors.
    if (t.IsEmpty()) return;
    bool changed = false;
    for (int i = 0; i < 4; ++i)
        if (memNag[i] && t.FieldByName(NagFields()[i]).AsString() != memNag[i]->toPlainText()) changed = true;
    // Posts only when a text really differs, so calling this often costs no needless writes to the
    // record.
    if (!changed) return;
    if (!t.IsEditing()) t.Edit();
    // All four texts are written in one edit, whichever of them changed.
    for (int i = 0; i < 4; ++i) t.FieldByName(NagFields()[i]).SetValue(memNag[i]->toPlainText());
    t.Post();
}

void TfrmBudzetORaporty::InsertPlaceholder(int memo, const QString& text)
{
    // Goes in at the cursor and replaces a selection, as insertText does.
    memNag[memo]->textCursor().insertText(text);
    storeNagEditors();
}

void TfrmBudzetORaporty::WriteStdNag(int memo, int version)
{
    // The print object is given just the field's name and the version, so the text typed so far
    // has to be in the record first.
    storeNagEditors();
    druk_->WriteStdNag(NagFields()[memo], version);
}

void TfrmBudzetORaporty::ReadStdNag(int memo, int version)
{
    // A successful read reloads all four editors from the record; storing first keeps what was
    // typed in the other three.
    storeNagEditors();
    if (druk_->ReadStdNag(NagFields()[memo], version)) loadNagEditors();
}

// ---- paragraph-group lists ----------------------------------------------------------------------

void TfrmBudzetORaporty::btnGrPClick(const QString& buttonName)
{
    dictionaries::TdtmSlwB* slw = dictionaries::dtmSlwB();
    QStringList codes, ids;
    QString currentCode, currentId;
    if (slw && slw->tblS_GrupyP.Active()) {
        data::DataSet& g = slw->tblS_GrupyP;
        // The marks hold ids, while the field shows codes, so each id is looked up. Both lists are
        // filled in step, so the same position means the same group.
        for (const QString& id : GrupyPMarks.Keys()) {
            const QVariant code = g.Lookup(QStringLiteral("ID_GRPAR"), {id.toInt()}, QStringLiteral("KOD_GRPAR"));
            codes << code.toString().trimmed();
            ids << id;
        }
        // The row under the cursor is passed along apart from the marks; on an empty table both of
        // its values stay empty.
        if (!g.IsEmpty()) {
            currentCode = g.FieldByName("KOD_GRPAR").AsString();
            currentId = g.FieldByName("ID_GRPAR").AsString();
        }
    }
    if (druk_->GrPLists.Assign(buttonName, codes, ids, currentCode, currentId)) {
        // "btnGrPDa" without its first three letters is "GrPDa", the key of the list and of its
        // field.
        const QString name = buttonName.mid(3);
        edGrP[name]->setText(druk_->GrPLists.List(name).codes);
    }
}

void TfrmBudzetORaporty::edGrPDelete(const QString& editName)
{
    // "edGrPDa" without its first two letters is "GrPDa". The field is emptied only if the print
    // object reports the list as cleared.
    if (druk_->GrPLists.ClearByEdit(editName)) edGrP[editName.mid(2)]->clear();
}

void TfrmBudzetORaporty::Zapiszparametr1Click(bool focusInEdGrPD) { druk_->SaveDrO12d(focusInEdGrPD); }

void TfrmBudzetORaporty::Wczytajparametr1Click()
{
    druk_->LoadDrO12d();
    // The field is filled again from the list after loading, so it shows what a print would use.
    edGrP[QStringLiteral("GrPD")]->setText(druk_->GrPLists.List(QStringLiteral("GrPD")).codes);
}

void TfrmBudzetORaporty::applyParGroupFilter()
{
    dictionaries::TdtmSlwB* slw = dictionaries::dtmSlwB();
    // The filter is put on once. Going from one of the two kinds straight to the other would
    // otherwise save this tab's own filter as the one to restore.
    if (!slw || groupFilterReplaced_) return;
    savedGroupFilter_ = slw->tblS_GrupyP.OnFilterRecord;
    groupFilterReplaced_ = true;
    // The handler uses this widget, so it must not outlive it; the destructor takes it off.
    slw->tblS_GrupyP.OnFilterRecord = [this](data::DataSet& d) {
        const auto text = [&](const char* f) {
            // A table without the field is treated like one with an empty value.
            const data::Field* field = d.FindField(f);
            return field ? field->AsString() : QString();
        };
        const auto year = [&](const char* f) {
            const data::Field* field = d.FindField(f);
            // A missing date gives an empty year rather than a made-up one.
            return field && !field->IsNull() ? QString::number(field->AsDate().year()) : QString();
        };
        // The first tab of pgGrP is income, so the groups shown follow the side in front as well
        // as the year of the resolution.
        return ParGroupShownForUnits(text("PRZEPLYW"), year("DATA_OD"), year("DATA_DO"), pgGrP->currentIndex() == 0,
                                     dm_.CurrentUchwala().rokb);
    };
}

void TfrmBudzetORaporty::restoreParGroupFilter()
{
    // Can be called at any time: without a filter of this tab in place it does nothing.
    if (!groupFilterReplaced_) return;
    groupFilterReplaced_ = false;
    if (dictionaries::TdtmSlwB* slw = dictionaries::dtmSlwB()) {
        slw->tblS_GrupyP.OnFilterRecord = savedGroupFilter_;
        // The rows are tested again at once, or the table would go on showing the selection of the
        // filter just removed.
        if (slw->tblS_GrupyP.Active()) slw->tblS_GrupyP.Refilter();
    }
    // Drops the kept copy, so nothing the earlier filter holds is held on here.
    savedGroupFilter_ = nullptr;
}

// ---- printing -----------------------------------------------------------------------------------

void TfrmBudzetORaporty::collect()
{
    storeNagEditors();
    TBudzetODrukChoices& c = druk_->Choices;
    c.kind = druk_->ReportKind;
    // checkedId is -1 when no button is checked; level 1 is used then.
    c.level = rgPoziomK->checkedId() < 0 ? 1 : rgPoziomK->checkedId();
    // Options read as chosen, on whichever page stands in front: an option counts only where the
    // kind offers it; one hidden for the kind keeps its choice for later but never applies.
    const auto offered = [](const QWidget* w) { return !w->isHidden(); };
    // isHidden is true only for a widget that was itself hidden. One on a page behind another is
    // merely not visible and still counts as offered.
    c.uklWyk = offered(cbUklWyk) && cbUklWyk->isChecked();
    c.ubRok = offered(cbUbRok) && cbUbRok->isChecked();
    c.wgNadrz = offered(cbWgNadrz) && cbWgNadrz->isChecked();
    // Where the choice is not offered, 0 stands for its first item, "Zmienione".
    c.pokazPozycje = offered(cbPokazPozycje) ? cbPokazPozycje->currentIndex() : 0;
    c.tylkoZeZmianami = offered(cbJednostki) && cbJednostki->currentIndex() == 1;
    c.czescGminna = cbTypPG_G->isChecked();
    c.czescPowiatowa = cbTypPG_P->isChecked();
    c.unitTypesInPlan = cbTypyJPlan->isChecked();
    // The two income kinds read the boxes of the income page; the other kinds read those of the
    // spending page.
    const bool income = c.kind == rkDochodyKlas || c.kind == rkDochodyJedKlas;
    c.taskKindsInPlan = (income ? cbRodzZDPlan : cbRodzZWPlan)->isChecked();
    c.taskGroupsInPlan = (income ? cbGrZDPlan : cbGrZWPlan)->isChecked();
    c.parGroupsInPlan = cbGrParDPlan->isChecked();
    c.zeStanem = offered(cbZeStanem) && cbZeStanem->isChecked();
    c.zadaniaWPI = offered(cbWPI) && cbWPI->isChecked();
    c.stanNaDzien = dateOf(edStanNaDzien);
    c.wykNaDzien = dateOf(edWykNaDzien);
    c.pwykNaDzien = dateOf(edPWykNaDzien);
    c.fontChange = spFont->value();
    TBudzetOPrintControls& k = druk_->Controls;
    k.grosze = cbGrosze->isChecked();
    k.ukryjPozZerowe = cbUkryjZerowe->isChecked();
    k.drukujKodZ = cbDrukujKodZ->isChecked();
    k.drukujPar = cbDrukujPar->isChecked();
    k.drukZadPuste = cbDrukZadPuste->isChecked();
    k.pgFtIsText = cbPgFtIsText->isChecked();
    // The order is separator line, number format, text and alignment.
    k.pages = {cbPgFtSep->isChecked(), cbPgFormat->currentIndex(), cbPgText->currentIndex(), cbPgAlign->currentIndex()};
    k.drukZadStd = cbDrukZadStd->isChecked();
    k.typJed = cbTypyJ->currentIndex();
    k.isSumZad = cbSumZad->isChecked();
    k.isSumGrP = cbSumGrP->isChecked();
    k.grupaZDochody = cbGrupaZD->currentIndex();
    k.grupaZWydatki = cbGrupaZW->currentIndex();
    k.rodzajeZadan = cbRodzajeZad->currentIndex();
    const std::pair<int, QComboBox*> governed[] = {{skTypyJ, cbTypyJ}, {skRodzZD, cbGrupaZD}, {skRodzZW, cbGrupaZW}, {skGrZD, cbGrZD},
                                                   {skGrZW, cbGrZW},     {skGrParDSel, cbGrParD}, {skGrParSel, cbGrParW},
                                                   {skGrP0, cbGrP0},     {skGrP, cbGrP},          {skGrZ, cbGrZ}};
    // Sets the ten lists from their combos once more, so they agree at the time of printing even
    // if no change of index was signalled. Index 1 is the restricting item in each of these
    // combos.
    for (const auto& [kind, choice] : governed) lists().SetChosen(kind, choice->currentIndex() == 1);
}

void TfrmBudzetORaporty::btnDrukClick()
{
    // The print object works from its own Choices and Controls, so they are filled before Print.
    collect();
    if (bandPoziomK) bandPoziomK->setExpanded(false);
    druk_->Print(report_, ShowReportFn);
    // Shows the header texts as the print has left them in the record.
    loadNagEditors();
}

// Does not go through collect, so the options are not read anew from the pages here.
void TfrmBudzetORaporty::mnuPrintClick() { druk_->WorkingPrint(report_, ShowReportFn); }

void TfrmBudzetORaporty::Image1DblClick()
{
    // A print follows only when the print object answers the double click with true.
    if (druk_->PictureDoubleClicked()) btnDrukClick();
}

void TfrmBudzetORaporty::Button3Click()
{
    // The button works as a switch: a second click hides the note without working it out again.
    if (memDaty->isVisible()) {
        memDaty->setVisible(false);
        return;
    }
    // The dates in the note come from the choices, so the fields are read first.
    collect();
    const QStringList lines = druk_->PrintDateText();
    memDaty->setPlainText(lines.join(QLatin1Char('\n')));
    const QFontMetrics fm = memDaty->fontMetrics();
    int wide = 0;
    for (const QString& l : lines) wide = std::max(wide, fm.horizontalAdvance(l));
    // The frame and the document margin both count on two sides: a frame of 1 and a margin of 4
    // give 2 + 8 = 10.
    const int margins = 2 * memDaty->frameWidth() + 2 * int(memDaty->document()->documentMargin());
    // Three lines with a spacing of 16 and margins of 10 give 3 * 16 + 10 + 2 = 60, so the text
    // fits without a scroll bar.
    memDaty->setFixedHeight(int(lines.size()) * fm.lineSpacing() + margins + 2);
    memDaty->setMinimumWidth(wide + margins + 4);
    memDaty->setVisible(true);
}

QString TfrmBudzetORaporty::SqlPanelText(const QString& queryName)
{
    // The print object's own queries come first, so a name known to both shows the report's
    // statement. An unknown name gives an empty text.
    TReportQuery* q = druk_->FindQuery(queryName);
    data::QueryDataSet* ds = q ? &q->ds : dm_.FindQuery(queryName);
    return ds ? ReportSqlText(*ds) : QString();
}

// Looks in the data module alone, unlike SqlPanelText. The label is set on each call, so "ACTIVE"
// from an earlier query does not stay next to a closed or unknown one.
QString TfrmBudzetORaporty::ModuleSqlText(const QString& queryName)
{
    data::QueryDataSet* ds = dm_.FindQuery(queryName);
    lblSqlActive->setText(ds && ds->Active() ? QStringLiteral("ACTIVE") : QString());
    return ds ? ReportSqlText(*ds) : QString();
}

QString TfrmBudzetORaporty::LinkSource(const QString& linkName)
{
    // A report made just for this lookup: binding gives it the data sets under the names the
    // templates use, and report_ is left untouched.
    report::Report r;
    druk_->Bind(r);
    return LinkSourceText(linkName.trimmed(), r.DataSetByName(linkName.trimmed()));
}

}  // namespace tarvo::organ_budget
