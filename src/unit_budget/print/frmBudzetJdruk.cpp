/*
 * Builds the print window from an already opened TBudzetJdrukLogic and turns clicks into calls on
 * it. Choosing a kind or a template goes to the logic first, and the window then shows the view
 * and template letters the logic holds. Group choices and marks are written through at once, while
 * the other options wait in the controls until ReadControls copies them, just before a print or
 * the dates note. The command functions at the end open this window and the request print window
 * by version and unit id.
 */
#include "unit_budget/print/frmBudzetJdruk.h"
#include "platform/data/NumberFormat.h"
#include "unit_budget/print/PrintBands.h"
#include "unit_budget/print/frmWnioskiDruk.h"

#include "core/mainwindow/CommandRegistry.h"

#include "platform/report/Report.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/WaitCursor.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QFontMetrics>
#include <QTextDocument>

#include <algorithm>

namespace tarvo::unit_budget {

namespace {

// Rows of templates the list keeps in sight.
constexpr int kFmtRowsKept = 6;

}  // namespace

// Needs a logic whose Open has succeeded, because captions, lists and grids are filled from its
// datasets here. The controls get their first state before the signals are connected, so filling
// them runs no handler.
TfrmBudzetJdruk::TfrmBudzetJdruk(TBudzetJdrukLogic& logic, QWidget* parent) : ui::GuardedDialog(parent), logic_(logic)
{
    setWindowTitle(QStringLiteral("Wydruki"));
    auto* top = new QVBoxLayout(this);
    lblTop = new QLabel(this);
    top->addWidget(lblTop);
    auto* body = new QHBoxLayout;
    top->addLayout(body);

    auto* left = new QVBoxLayout;
    auto* gbDruk = MakeKindGroup(this, BudzetJdrukKinds(), rgDruk);
    left->addWidget(gbDruk);
    lblParam = new QLabel(this);
    left->addWidget(lblParam);
    gbParFmt = new QGroupBox(QStringLiteral("Parametry formatki"), this);
    auto* lParFmt = new QFormLayout(gbParFmt);
    // All three date edits start at the current resolution's date, which the user may then change
    // separately.
    const QDate day = logic_.Env().current.dataU;
    dtStan = new ui::DateEdit(day, gbParFmt);
    dtWyk = new ui::DateEdit(day, gbParFmt);
    dtPWyk = new ui::DateEdit(day, gbParFmt);
    chTylkoUchw = new QCheckBox(QStringLiteral("tylko uchwalone"), gbParFmt);
    chTylkoUchw->setChecked(true);
    btnNote = new QPushButton(QStringLiteral("?"), gbParFmt);
    memNote = new QPlainTextEdit(gbParFmt);
    memNote->setReadOnly(true);
    // The six lines of the note show whole, one line each (ToggleDatesNote gives it their height).
    memNote->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Without wrapping or a vertical scroll bar, a line beyond the widget's height would be cut
    // off with no hint, so the height has to be set from the text each time the note is shown.
    memNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memNote->hide();
    lParFmt->addRow(QStringLiteral("Stan na dzień"), dtStan);
    lParFmt->addRow(QStringLiteral("Wykonanie na dzień"), dtWyk);
    lParFmt->addRow(QStringLiteral("Przewidywane wykonanie na dzień"), dtPWyk);
    lParFmt->addRow(chTylkoUchw);
    lParFmt->addRow(btnNote);
    lParFmt->addRow(memNote);
    left->addWidget(gbParFmt);
    btnDruk = new QPushButton(QStringLiteral("Drukuj"), this);
    left->addWidget(btnDruk);
    left->addStretch();
    body->addLayout(left);

    pages = new QTabWidget(this);
    body->addWidget(pages, 1);

    auto* pNag = new QWidget(pages);
    auto* lNag = new QVBoxLayout(pNag);
    // The call sets the three memo pointers, which are null until then; memNag0 is filled further
    // down, so the band has to exist first.
    lNag->addWidget(MakeHeaderBand(pNag, memNag0, memNag1, memNag2));
    const TFooterBand foot = MakeFooterBand(pNag);
    cbFootVer = foot.cbFootVer;
    chSep = foot.chSep;
    cbPostac = foot.cbPostac;
    cbTekst = foot.cbTekst;
    cbAlign = foot.cbAlign;
    lNag->addWidget(foot.box);
    pages->addTab(pNag, QStringLiteral("Nagłówek"));

    auto* pFmt = new QWidget(pages);
    auto* lFmt = new QVBoxLayout(pFmt);
    lstFmt = new QListWidget(pFmt);
    lFmt->addWidget(new QLabel(QStringLiteral("Formatka wydruku (opis)"), pFmt));
    // The list keeps room for several templates whatever the left column asks of the window's
    // height (the dates note shown there, the service band).
    lstFmt->setMinimumHeight(kFmtRowsKept * lstFmt->fontMetrics().lineSpacing() + 2 * lstFmt->frameWidth() + 8);
    lFmt->addWidget(lstFmt, 1);
    chGrosze = new QCheckBox(QStringLiteral("w groszach"), pFmt);
    chUbRoku = new QCheckBox(QStringLiteral("uwzględnij dane z ub.roku"), pFmt);
    lFmt->addWidget(chGrosze);
    lFmt->addWidget(chUbRoku);
    pages->addTab(pFmt, QStringLiteral("Formatka"));

    auto* pPar = new QWidget(pages);
    auto* lPar = new QFormLayout(pPar);
    // The form layout is kept as a member because applyLevel hides whole rows: hiding only the
    // field would leave its label standing.
    formPar_ = lPar;
    cbPokaz = new QComboBox(pPar);
    // The index is what counts: ReadControls stores 0 for changed positions and 1 for all, and
    // applyKind sets the same index from the kind's view. Reordering the items changes the meaning
    // of both.
    cbPokaz->addItems({QStringLiteral("Zmienione"), QStringLiteral("Wszystkie ")});
    cbPoziom = new QComboBox(pPar);
    // The chosen index becomes poziomK, while applyLevel looks for the word "zadanie" in the
    // item's text, so both the order and the wording of LevelItems matter here.
    cbPoziom->addItems(logic_.LevelItems());
    cbPoziom->setCurrentIndex(1);
    chZadStd = new QCheckBox(QStringLiteral("Drukuj zadania standardowe"), pPar);
    chZadPuste = new QCheckBox(QStringLiteral("Drukuj zadania nieokreślone (jako inne)"), pPar);
    chSumZad = new QCheckBox(QStringLiteral("Sumuj wg. rodzajów zadań"), pPar);
    chSumGrP = new QCheckBox(QStringLiteral("Sumuj wg. grup paragrafów"), pPar);
    chSumGrP->setChecked(true);
    chGminna = new QCheckBox(QStringLiteral("Część gminna"), pPar);
    chPowiatowa = new QCheckBox(QStringLiteral("Część powiatowa"), pPar);
    chGminna->setChecked(true);
    chPowiatowa->setChecked(true);
    chWpi = new QCheckBox(QStringLiteral("uwzględniaj zadania WPI"), pPar);
    chStan = new QCheckBox(QStringLiteral("ze stanem środków"), pPar);
    chKodyZ = new QCheckBox(QStringLiteral("drukuj kody zadań"), pPar);
    lPar->addRow(QStringLiteral("Pokaż pozycje planu"), cbPokaz);
    lPar->addRow(QStringLiteral("Poziom klasyfikacji"), cbPoziom);
    for (auto* c : {chZadStd, chZadPuste, chSumZad, chSumGrP, chGminna, chPowiatowa, chWpi, chStan, chKodyZ}) lPar->addRow(c);
    pages->addTab(pPar, QStringLiteral("Parametry"));

    pages->addTab(groupPage(QStringLiteral("Wszystkie"), QStringLiteral("Wybrany rodzaj"), rgGrupaZ, gridGrupyZ,
                            logic_.TaskGroups(), QStringLiteral("KOD")),
                  QStringLiteral("Zadania"));
    QWidget* pGrP = groupPage(QStringLiteral("Wszystkie grupy paragrafów"), QStringLiteral("Wybrane grupy paragrafów"), rgGrupyP,
                              gridGrupyP, logic_.ParGroups(), QStringLiteral("KOD_GRPAR"));
    // Added to the page's own layout after the grid, so the button stands below it.
    btnClearGrP = new QPushButton(QStringLiteral("Usuń zaznaczenie"), pGrP);
    pGrP->layout()->addWidget(btnClearGrP);
    pages->addTab(pGrP, QStringLiteral("Paragrafy"));
    // The lime background is asked of the logic for each row as it is painted, and an empty
    // QVariant leaves the cell's normal look. Marks are not pushed to the grid, so code that
    // changes them must repaint the viewport.
    gridGrupyP->tableModel()->cellRole = [this](int row, int, int role) -> QVariant {
        if (role == Qt::BackgroundRole && logic_.ParGroupMarkedAt(row)) return QColor(0, 255, 0);  // lime
        return {};
    };
    // A disabled grid takes no double clicks, so groups can be marked only while the choice of
    // selected groups is on.
    gridGrupyP->setEnabled(logic_.selectedParGroups);

    gbSql = new QGroupBox(QStringLiteral("SQL"), this);
    auto* lSql = new QVBoxLayout(gbSql);
    auto* lSqlTop = new QHBoxLayout;
    cbSqlName = new QComboBox(gbSql);
    cbSqlName->addItems(TBudzetJdrukLogic::SqlBandNames());
    auto* btnSqlList = new QPushButton(QStringLiteral("pokaż"), gbSql);
    edSqlName = new QLineEdit(gbSql);
    auto* btnSqlName = new QPushButton(QStringLiteral("pokaż"), gbSql);
    lblActive = new QLabel(gbSql);
    for (QWidget* w : std::initializer_list<QWidget*>{cbSqlName, btnSqlList, edSqlName, btnSqlName, lblActive}) lSqlTop->addWidget(w);
    lSql->addLayout(lSqlTop);
    memSql = new QPlainTextEdit(gbSql);
    memSql->setReadOnly(true);
    lSql->addWidget(memSql);
    top->addWidget(gbSql);
    // The SQL band is built in either mode and only shown in service mode, so its pointers are
    // valid for ShowSql regardless.
    gbSql->setVisible(logic_.Env().serviceMode);
    lblParam->setVisible(logic_.Env().serviceMode);

    auto* close = new QPushButton(QStringLiteral("Zamknij"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    top->addLayout(bottom);

    // State from the opened logic.
    const auto& m = logic_.Module();
    // One arg call with all five texts replaces the markers in a single pass, so a percent sign
    // and digit inside a unit's name are not taken for another marker.
    lblTop->setText(QStringLiteral("%1 %2   Wersja %3   Uchwała numer %4 z dnia %5")
                        .arg(m.qryMain.FieldByName("KOD_JB").AsString(), m.qryMain.FieldByName("NAZWA").AsString(),
                             m.qryMain.FieldByName("WERSJA").AsString(), m.qryUchwala.FieldByName("NR_U").AsString(),
                             logic_.PrintUchwala().dataU.toString(data::kDateFormat)));
    cbFootVer->addItems(logic_.ReportList.footVariants);
    cbFootVer->setCurrentIndex(logic_.controls.footVer);
    memNag0->setPlainText(logic_.memNag.FieldByName("Nag0").AsString());
    // The budget parts are offered to a city with county rights only (the window is not shown yet).
    const bool parts = logic_.Env().typJst.trimmed() == QLatin1String("M");
    // Where the two boxes are hidden they keep the ticks set above, so ReadControls still passes
    // both parts as wanted.
    chGminna->setVisible(parts);
    chPowiatowa->setVisible(parts);
    // Checking a button in code does not emit idClicked, so ChooseKind is not called here;
    // applyKind shows the view the logic already holds after opening.
    rgDruk->button(0)->setChecked(true);
    applyKind();

    ui::connectGuarded(rgDruk, &QButtonGroup::idClicked, this, &TfrmBudzetJdruk::kindChosen);
    ui::connectGuarded(cbPoziom, &QComboBox::currentIndexChanged, this, [this](int) { applyLevel(); });
    ui::connectGuarded(btnDruk, &QPushButton::clicked, this, [this] { btnDrukClick(); });
    ui::connectGuarded(btnNote, &QPushButton::clicked, this, [this] { ToggleDatesNote(); });
    ui::connectGuarded(btnSqlList, &QPushButton::clicked, this, [this] { ShowSql(cbSqlName->currentText()); });
    ui::connectGuarded(btnSqlName, &QPushButton::clicked, this, [this] { ShowSql(edSqlName->text().trimmed()); });
    ui::connectGuarded(close, &QPushButton::clicked, this, [this] { reject(); });
    // Emptying the list on a change of kind also emits this signal, with row -1, before row 0 is
    // selected, so ChooseRow is called with -1 as well as with real rows.
    ui::connectGuarded(lstFmt, &QListWidget::currentRowChanged, this, [this](int row) {
        logic_.ChooseRow(row);
        chGrosze->setVisible(logic_.controls.parFrf.contains(QLatin1Char('g')));
        gbParFmt->setVisible(logic_.controls.parFrf.contains(QLatin1Char('1')));
        lblParam->setText(logic_.controls.parFrf);
    });
    // The activated signal comes from the user's choice only, so setting the index in code does
    // not call SetFootVer.
    ui::connectGuarded(cbFootVer, &QComboBox::activated, this, [this](int i) { logic_.SetFootVer(i); });
    ui::connectGuarded(rgGrupaZ, &QButtonGroup::idClicked, this, [this](int id) { logic_.controls.isGrupaZ = id; });
    ui::connectGuarded(rgGrupyP, &QButtonGroup::idClicked, this, [this](int id) {
        logic_.selectedParGroups = id == 1;
        gridGrupyP->setEnabled(logic_.selectedParGroups);
    });
    // The mark is kept in the logic, not in the grid's data, so the viewport is repainted by hand,
    // and only when the toggle reports a change.
    ui::connectGuarded(gridGrupyP, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) {
        if (logic_.ToggleCurrentParGroup()) gridGrupyP->viewport()->update();
    });
    ui::connectGuarded(btnClearGrP, &QPushButton::clicked, this, [this] {
        logic_.ClearParGroups();
        gridGrupyP->viewport()->update();
    });
    KeepOnePartTicked(chGminna, chPowiatowa, this);
}

// A page of "Pokaż: " with its two choices (ids 0 and 1, the first chosen) over a grid of groups.
QWidget* TfrmBudzetJdruk::groupPage(const QString& all, const QString& chosen, QButtonGroup*& choice, ui::DataGrid*& grid,
                                    data::DataSet& groups, const QString& codeField)
{
    auto* page = new QWidget(pages);
    auto* layout = new QVBoxLayout(page);
    auto* box = new QGroupBox(QStringLiteral("Pokaż: "), page);
    auto* radios = new QHBoxLayout(box);
    choice = new QButtonGroup(page);
    for (const QString& caption : {all, chosen}) {
        auto* b = new QRadioButton(caption, box);
        // The id is the number of buttons already in the group, so the first caption gets 0 and
        // the second 1. The handlers and ReadControls rely on this: id 1 means the chosen groups.
        choice->addButton(b, choice->buttons().size());
        radios->addWidget(b);
    }
    choice->button(0)->setChecked(true);
    layout->addWidget(box);
    // The grid works on the logic's dataset through a pointer, so the logic has to outlive the
    // window.
    grid = new ui::DataGrid(&groups, page);
    grid->tableModel()->setColumns({codeField, QStringLiteral("NAZWA")}, {QStringLiteral("Kod"), QStringLiteral("Nazwa")});
    // The groups' names take the width the code leaves: read whole, not cut beside an empty half.
    grid->stretchField(QStringLiteral("NAZWA"));
    layout->addWidget(grid, 1);
    return page;
}

// The order matters: ChooseKind updates the view, template rows and letters that applyKind then
// reads.
void TfrmBudzetJdruk::kindChosen(int kind)
{
    logic_.ChooseKind(kind);
    applyKind();
}

// Brings the window in line with the logic's current kind; called once by the constructor and
// again after each kind chosen.
void TfrmBudzetJdruk::applyKind()
{
    const TKindView& v = logic_.view;
    lstFmt->clear();
    for (const auto& r : logic_.KindRows) lstFmt->addItem(QStringLiteral("%1  %2").arg(r.lp).arg(r.opis));
    // Once the signals are connected this selects the template in the logic too. The three lines
    // below still set the letter-dependent controls themselves, since during construction, or with
    // a kind that has no templates, no selection signal does it.
    if (lstFmt->count()) lstFmt->setCurrentRow(0);
    chGrosze->setVisible(logic_.controls.parFrf.contains(QLatin1Char('g')));
    gbParFmt->setVisible(logic_.controls.parFrf.contains(QLatin1Char('1')));
    lblParam->setText(logic_.controls.parFrf);
    cbPokaz->setCurrentIndex(v.pokazPozycje);
    cbPokaz->setEnabled(v.pokazPozycjeEnabled);
    // Set before applyLevel is called, which reads it to decide which rows show.
    levelBand_ = v.levelBand;
    chUbRoku->setVisible(v.levelBand);
    applyLevel();
    chStan->setVisible(v.zeStanemSrodkow);
    chWpi->setVisible(v.wpi);
    // The tab is found through the grid's parent, which is the page groupPage returned. Putting
    // the grid inside another container would make indexOf return -1 and the tab would no longer
    // follow the kind.
    pages->setTabVisible(pages->indexOf(gridGrupyP->parentWidget()), v.paragrafyTab);
}

// Runs on a change of level and of kind. The task rows need both conditions: a kind without the
// level band hides them even if the combo still stands on a level with tasks.
void TfrmBudzetJdruk::applyLevel()
{
    const bool tasks = levelBand_ && cbPoziom->currentText().contains(QStringLiteral("zadanie"));
    for (QWidget* w : std::initializer_list<QWidget*>{cbPoziom, chSumZad, chSumGrP}) formPar_->setRowVisible(w, levelBand_);
    for (QWidget* w : std::initializer_list<QWidget*>{chZadStd, chZadPuste, chKodyZ}) formPar_->setRowVisible(w, tasks);
}

void TfrmBudzetJdruk::ToggleDatesNote()
{
    if (!memNote->isHidden()) {
        memNote->hide();
        return;
    }
    // The logic must hold the dates now in the edits before it composes the note. This copies all
    // other options and the header memos as well, not the dates alone.
    ReadControls();
    const QStringList lines = logic_.DatesNote();
    memNote->setPlainText(lines.join(QLatin1Char('\n')));
    const QFontMetrics fm = memNote->fontMetrics();
    int wide = 0;
    for (const QString& l : lines) wide = std::max(wide, fm.horizontalAdvance(l));
    // Frame and document margin count on both sides. With a frame of 1 and a margin of 4 this
    // gives 10, so six lines spaced 16 apart need a height of 96 + 10 + 2 = 108, and a widest line
    // of 300 a width of 314.
    const int margins = 2 * memNote->frameWidth() + 2 * int(memNote->document()->documentMargin());
    memNote->setFixedHeight(int(lines.size()) * fm.lineSpacing() + margins + 2);
    memNote->setMinimumWidth(wide + margins + 4);
    memNote->show();
}

void TfrmBudzetJdruk::ShowSql(const QString& name)
{
    // Starts false, so the label stays blank unless the logic reports the query as active.
    bool active = false;
    memSql->setPlainText(logic_.SqlBandText(name, &active));
    lblActive->setText(active ? QStringLiteral("ACTIVE") : QString());
}

// The one place where the pending options reach the logic; a new option control has to be copied
// here to have an effect on the print.
void TfrmBudzetJdruk::ReadControls()
{
    TPrintOptions& c = logic_.controls;
    // Options read as chosen, on whichever page stands in front: a box counts where the kind offers it.
    c.grosze = !chGrosze->isHidden() && chGrosze->isChecked();
    c.drukujKodZ = chKodyZ->isChecked();
    c.drukZadPuste = chZadPuste->isChecked();
    // An empty combo has index -1, which is stored as 0.
    c.footVer = cbFootVer->currentIndex() < 0 ? 0 : cbFootVer->currentIndex();
    // The values are matched to the fields by position, so their order has to follow the struct's
    // declaration; the same holds for dateChoice below.
    c.pages = {chSep->isChecked(), cbPostac->currentIndex(), cbTekst->currentIndex(), cbAlign->currentIndex()};
    c.zeStanemSrodkow = chStan->isChecked();
    c.pokazPozycje = cbPokaz->currentIndex();
    c.poziomK = cbPoziom->currentIndex();
    c.drukZadStd = chZadStd->isChecked();
    c.isSumZad = chSumZad->isChecked();
    c.isSumGrP = chSumGrP->isChecked();
    c.czescGminna = chGminna->isChecked();
    c.czescPowiatowa = chPowiatowa->isChecked();
    logic_.sql.ubRoku = chUbRoku->isChecked();
    logic_.sql.wpi = chWpi->isChecked();
    c.isGrupaZ = rgGrupaZ->checkedId() < 0 ? 0 : rgGrupaZ->checkedId();
    logic_.selectedParGroups = rgGrupyP->checkedId() == 1;
    logic_.dateChoice = {dtStan->date(), dtWyk->date(), dtPWyk->date(), chTylkoUchw->isChecked()};
    WriteHeaderMemos(logic_.memNag, memNag0, memNag1, memNag2);
}

// When Print returns false nothing is shown. Otherwise the flag it sets picks the designer or the
// preview; the report is a local object, so it exists only until this function returns.
void TfrmBudzetJdruk::btnDrukClick()
{
    ReadControls();
    report::Report r;
    bool designer = false;
    if (!logic_.Print(r, &designer)) return;
    if (designer)
        r.DesignReport(this);
    else
        r.ShowReport(this);
}

// The wait cursor covers the loading only and is restored before the window appears. The logic is
// declared before the window, so it is destroyed after it, as the window's reference and grids
// require.
void ShowBudzetJdruk(const TBudzetJdrukEnv& env, int idSpraw, int idJb, QWidget* parent)
{
    ui::WaitCursor cursor;
    TBudzetJdrukLogic logic(env, idSpraw, idJb);
    if (!logic.Open()) return;
    cursor.restore();
    TfrmBudzetJdruk w(logic, parent);
    w.exec();
}

}  // namespace tarvo::unit_budget

namespace tarvo::unit_budget {

// The env function is copied into both commands and called each time one runs, so a window gets
// the program's state at that moment, not at registration. A missing argument is read as id 0.
void RegisterPrintWindows(core::TCommandRegistry& registry, std::function<TBudzetJdrukEnv()> env)
{
    registry.Register(QStringLiteral("ShowBudzetJdruk"), [env](const QVariantList& args) {
        ShowBudzetJdruk(env(), args.value(0).toInt(), args.value(1).toInt());
    });
    registry.Register(QStringLiteral("ShowWnioskiDruk"), [env](const QVariantList& args) {
        ShowWnioskiDruk(env(), args.value(0).toInt(), args.value(1).toInt());
    });
}

}  // namespace tarvo::unit_budget
