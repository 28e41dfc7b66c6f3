/*
 * Runs the plan export as a six-page dialog whose state and page order live in ctrl_, with the
 * widgets showing and collecting it. The constructor builds the pages, connects the signals, opens
 * the controller and then fills the lists from it. After that next() and back() copy input from
 * the current page into ctrl_ before asking it to move, and showPage() fills the page it lands on
 * from ctrl_. An edit that is not copied first is lost in that refill. On the last page next()
 * calls write(), which exports, reports the result and normally closes the dialog.
 */
#include "exchange/plan/frmEksport.h"
#include "platform/data/NumberFormat.h"
#include "platform/ui/Guarded.h"

#include "exchange/wizard/WizardFrame.h"
#include "exchange/wizard/WizardPages.h"

#include "core/mainwindow/dmMain.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WaitCursor.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::exchange {
namespace {

QTableWidget* makeGrid(QWidget* parent, const char* name, const QStringList& captions) { return MakeWizardGrid(parent, name, captions); }
QTableWidgetItem* cell(const QString& text) { return WizardCell(text); }

QString dateText(const QDateTime& d)
{
    return d.isValid() ? d.date().toString(data::kDateFormat) : QString();
}

QLineEdit* lineEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// Radio buttons with the same parent exclude each other by Qt's auto-exclusive rule, so each set
// needs its own group box as parent. With one shared parent, choosing an export mode would untick
// the choice of units.
QRadioButton* radio(QWidget* parent, const char* name, const QString& text)
{
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(QLatin1String(name));
    return r;
}

}  // namespace

TfrmEksport::TfrmEksport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent)
    : GuardedDialog(parent), ctrl_(dm, params, login)
{
    setObjectName(QStringLiteral("frmEksport"));
    setWindowTitle(QStringLiteral("Eksport planu"));
    resize(1000, 560);
    ctrl_.ChooseSaveFile = [this](const TSaveRequest& r) { return chooseSaveFile(r); };

    auto* root = new QVBoxLayout(this);
    lblCaption = new QLabel(this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    QFont f = lblCaption->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    lblCaption->setFont(f);
    root->addWidget(lblCaption);
    // showPage() passes ctrl_.Page() straight to setCurrentIndex(), so the order of the
    // addWidget() calls below must match the kPage constants: the block for page 2 has to be the
    // third one added.
    pages = new QStackedWidget(this);
    root->addWidget(pages, 1);

    // Page 0
    {
        auto* p = new QWidget(pages);
        pages->addWidget(p);
        welcome_.emplace(new QVBoxLayout(p), params,
                         QStringLiteral("Eksport danych Planu do pliku\n") + QString(40, QLatin1Char('=')) +
                             QStringLiteral("\nEksport danych będzie dotyczył wskazanej wersji dokumentu planu/zmiany planu. \n"
                                            "Wcześniej należy wybrać Jednostkę Budżetową i rok kalendarzowy.\n"
                                            "Dane zostaną wyeksportowane do pliku XML."));
    }
    // Page 1
    {
        auto* p = new QWidget(pages);
        auto* l = new QVBoxLayout(p);
        auto* head = new QFormLayout;
        edtNrU = lineEdit(p, "edtNrU");
        edtDataU = lineEdit(p, "edtDataU");
        edtNrU->setReadOnly(true);
        edtDataU->setReadOnly(true);
        head->addRow(QStringLiteral("Numer uchwały"), edtNrU);
        head->addRow(QStringLiteral("Data uchwały"), edtDataU);
        l->addLayout(head);
        auto* kind = new QGroupBox(QStringLiteral("Rodzaj eksportu"), p);
        kind->setObjectName(QStringLiteral("rgRodzaj"));
        auto* kl = new QVBoxLayout(kind);
        rbBestia = radio(kind, "rbBestia", QStringLiteral("Eksport do systemu Bestia"));
        rbWewn = radio(kind, "rbWewn", QStringLiteral("Eksport w formacie wewnętrznym programu"));
        kl->addWidget(rbBestia);
        kl->addWidget(rbWewn);
        kind->setEnabled(false);
        l->addWidget(kind);
        tabs = new QTabWidget(p);
        tabs->setObjectName(QStringLiteral("tabs"));
        // "Budżet jednoski"
        auto* unitTab = new QWidget(tabs);
        auto* ul = new QVBoxLayout(unitTab);
        auto* mode = new QGroupBox(QStringLiteral("Tryb eksportu"), unitTab);
        auto* ml = new QHBoxLayout(mode);
        rbWszystkiePlany = radio(mode, "rbWszystkiePlany", QStringLiteral("Wszystkie plany"));
        rbWybranyPlan = radio(mode, "rbWybranyPlan", QStringLiteral("Wybrany plan"));
        rbWybranyPlan->setChecked(true);
        ml->addWidget(rbWszystkiePlany);
        ml->addWidget(rbWybranyPlan);
        ul->addWidget(mode);
        pnlJednostka = new QWidget(unitTab);
        pnlJednostka->setObjectName(QStringLiteral("pnlJednostka"));
        auto* pl = new QFormLayout(pnlJednostka);
        cbJednostka = new QComboBox(pnlJednostka);
        cbJednostka->setObjectName(QStringLiteral("cbJednostka"));
        lblJednostka = new QLabel(pnlJednostka);
        lblJednostka->setObjectName(QStringLiteral("lblJednostka"));
        pl->addRow(QStringLiteral("Jednostka"), cbJednostka);
        pl->addRow(QString(), lblJednostka);
        ul->addWidget(pnlJednostka);
        ul->addStretch();
        tabs->addTab(unitTab, QStringLiteral("Budżet jednoski"));
        // "Budżet /zmiana budżetu dla JST"
        auto* organTab = new QWidget(tabs);
        auto* ol = new QVBoxLayout(organTab);
        lblJst = new QLabel(organTab);
        lblJst->setObjectName(QStringLiteral("lblJst"));
        ol->addWidget(lblJst);
        auto* units = new QGroupBox(QStringLiteral("Jednostki"), organTab);
        auto* jl = new QHBoxLayout(units);
        rbWszystkieJ = radio(units, "rbWszystkieJ", QStringLiteral("Wszystkie jednostki"));
        rbWybraneTypy = radio(units, "rbWybraneTypy", QStringLiteral("Wybrane typy"));
        rbWybraneJ = radio(units, "rbWybraneJ", QStringLiteral("Wybrane jednostki"));
        rbWszystkieJ->setChecked(true);
        jl->addWidget(rbWszystkieJ);
        jl->addWidget(rbWybraneTypy);
        jl->addWidget(rbWybraneJ);
        ol->addWidget(units);
        grdJednostki = makeGrid(organTab, "grdJednostki", {QStringLiteral("Kod"), QStringLiteral("Nazwa")});
        grdJednostki->installEventFilter(this);
        ol->addWidget(grdJednostki, 1);
        tabs->addTab(organTab, QStringLiteral("Budżet /zmiana budżetu dla JST"));
        l->addWidget(tabs, 1);
        pages->addWidget(p);
    }
    // Page 2
    {
        auto* p = new QWidget(pages);
        auto* l = new QHBoxLayout(p);
        grdPlany = makeGrid(p, "grdPlany",
                            {QStringLiteral("Zazn."), QStringLiteral("Kod jedn."), QStringLiteral("Nazwa"), QStringLiteral("Status"),
                             QStringLiteral("Wersja"), QStringLiteral("Typ jedn."), QStringLiteral("Data zatw.")});
        l->addWidget(grdPlany, 1);
        pnlZaznacz = new QWidget(p);
        pnlZaznacz->setObjectName(QStringLiteral("pnlZaznacz"));
        auto* zl = new QVBoxLayout(pnlZaznacz);
        btnZaznacz = new QPushButton(QStringLiteral("Zaznacz"), pnlZaznacz);
        btnZaznacz->setObjectName(QStringLiteral("btnZaznacz"));
        btnOdznacz = new QPushButton(QStringLiteral("Odznacz"), pnlZaznacz);
        btnOdznacz->setObjectName(QStringLiteral("btnOdznacz"));
        zl->addWidget(btnZaznacz);
        zl->addWidget(btnOdznacz);
        auto* types = new QGroupBox(QStringLiteral("Typy jednostek"), pnlZaznacz);
        auto* tl = new QVBoxLayout(types);
        rbTypyWszystkie = radio(types, "rbTypyWszystkie", QStringLiteral("Wszystkie "));
        rbTypyWybrane = radio(types, "rbTypyWybrane", QStringLiteral("Wybrane"));
        rbTypyWszystkie->setChecked(true);
        tl->addWidget(rbTypyWszystkie);
        tl->addWidget(rbTypyWybrane);
        zl->addWidget(types);
        grdTypy = makeGrid(pnlZaznacz, "grdTypy", {QStringLiteral("Typ")});
        grdTypy->installEventFilter(this);
        zl->addWidget(grdTypy, 1);
        l->addWidget(pnlZaznacz);
        pages->addWidget(p);
    }
    // Page 3
    {
        auto* p = new QWidget(pages);
        auto* l = new QVBoxLayout(p);
        grdBudzetO = makeGrid(p, "grdBudzetO",
                              {QStringLiteral("Wersja"), QStringLiteral("Status"), QStringLiteral("Data rozp."), QStringLiteral("Data zatw.")});
        l->addWidget(grdBudzetO);
        pages->addWidget(p);
    }
    // Page 4
    {
        auto* p = new QWidget(pages);
        auto* l = new QFormLayout(p);
        edNazwa = lineEdit(p, "edNazwa");
        l->addRow(QStringLiteral("Nazwa jednostki"), edNazwa);
        auto* gus = new QWidget(p);
        auto* gl = new QHBoxLayout(gus);
        gl->setContentsMargins(0, 0, 0, 0);
        edWK = lineEdit(gus, "edWK");
        edPK = lineEdit(gus, "edPK");
        edGK = lineEdit(gus, "edGK");
        edGT = lineEdit(gus, "edGT");
        edPT = lineEdit(gus, "edPT");
        for (QLineEdit* e : {edWK, edPK, edGK, edGT, edPT}) gl->addWidget(e);
        l->addRow(QStringLiteral("Kod GUS"), gus);
        edRegon = lineEdit(p, "edRegon");
        l->addRow(QStringLiteral("Kod REGON"), edRegon);
        edSymbol = lineEdit(p, "edSymbol");
        l->addRow(QStringLiteral("Symbol dodatk."), edSymbol);
        cbKategoria = new QComboBox(p);
        cbKategoria->setObjectName(QStringLiteral("cbKategoria"));
        // This combo, cbTyp and cbOrgan go into ctrl_.bestiaPage as indexes and not as texts, so
        // the order of their lists carries meaning.
        cbKategoria->addItems(BestiaCategories());
        l->addRow(QStringLiteral("Kategoria dokumentu"), cbKategoria);
        cbTyp = new QComboBox(p);
        cbTyp->setObjectName(QStringLiteral("cbTyp"));
        cbTyp->addItems(BestiaUnitTypes());
        l->addRow(QStringLiteral("Typ jednostki"), cbTyp);
        edRok = lineEdit(p, "edRok");
        l->addRow(QStringLiteral("Rok budżetowy"), edRok);
        edNumer = lineEdit(p, "edNumer");
        l->addRow(QStringLiteral("Numer dokumentu"), edNumer);
        deDataWejscia = new ui::DateEdit(p);
        deDataWejscia->setObjectName(QStringLiteral("deDataWejscia"));
        deDataPodjecia = new ui::DateEdit(p);
        deDataPodjecia->setObjectName(QStringLiteral("deDataPodjecia"));
        for (ui::DateEdit* d : {deDataWejscia, deDataPodjecia}) d->setCalendarPopup(true);
        l->addRow(QStringLiteral("Data wejścia w życie"), deDataWejscia);
        l->addRow(QStringLiteral("Data podjęcia"), deDataPodjecia);
        cbOrgan = new QComboBox(p);
        cbOrgan->setObjectName(QStringLiteral("cbOrgan"));
        cbOrgan->addItems(BestiaOrgans());
        l->addRow(QStringLiteral("Organ podejmujący"), cbOrgan);
        pages->addWidget(p);
    }
    // Page 5
    {
        auto* p = new QWidget(pages);
        auto* l = new QVBoxLayout(p);
        memPodsumowanie = new QPlainTextEdit(p);
        memPodsumowanie->setObjectName(QStringLiteral("memPodsumowanie"));
        memPodsumowanie->setReadOnly(true);
        l->addWidget(memPodsumowanie);
        pages->addWidget(p);
    }

    const TWizardButtons buttons = AddWizardButtons(this, root);
    btnWstecz = buttons.back;
    btnDalej = buttons.next;
    btnAnuluj = buttons.cancel;

    ui::connectGuarded(btnDalej, &QPushButton::clicked, this, [this] { next(); });
    ui::connectGuarded(btnWstecz, &QPushButton::clicked, this, [this] { back(); });
    ui::connectGuarded(btnAnuluj, &QPushButton::clicked, this, [this] { reject(); });
    // Connected after both tabs are in place: adding the first one already emits currentChanged,
    // which would have called tabChanged() before ctrl_.Open().
    ui::connectGuarded(tabs, &QTabWidget::currentChanged, this, [this](int i) { tabChanged(i); });
    ui::connectGuarded(rbWszystkiePlany, &QRadioButton::toggled, this, [this] {
        ctrl_.allPlans = rbWszystkiePlany->isChecked();
        pnlJednostka->setVisible(!ctrl_.allPlans);
    });
    ui::connectGuarded(cbJednostka, &QComboBox::currentIndexChanged, this, [this] { unitChanged(); });
    for (QRadioButton* r : {rbWszystkieJ, rbWybraneTypy, rbWybraneJ})
        ui::connectGuarded(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) organUnitsChanged();
        });
    ui::connectGuarded(grdJednostki, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { toggleChoice(grdJednostki, row); });
    ui::connectGuarded(grdTypy, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { toggleChoice(grdTypy, row); });
    ui::connectGuarded(rbTypyWybrane, &QRadioButton::toggled, this, [this](bool on) {
        ctrl_.typesChosen = on;
        // Going back to all types drops the marked codes and refills the grid together, because
        // the green rows stand for what ctrl_.chosen holds and must not outlive it.
        if (!on) {
            ctrl_.chosen.clear();
            fillChoiceGrid(grdTypy, ctrl_.UnitTypes(), {});
        }
    });
    ui::connectGuarded(btnZaznacz, &QPushButton::clicked, this, [this] {
        // The ticks and the current row are read back first, as fillPlanGrid() rebuilds the grid
        // from ctrl_ and would otherwise lose them.
        takePlanTicks();
        ctrl_.TickAll(true);
        fillPlanGrid();
    });
    ui::connectGuarded(btnOdznacz, &QPushButton::clicked, this, [this] {
        takePlanTicks();
        ctrl_.TickAll(false);
        fillPlanGrid();
    });

    // Opening.
    {
        ui::WaitCursor wait;
        ctrl_.Open();
    }
    const TExportResolution& r = ctrl_.Resolution();
    edtNrU->setText(r.nrU);
    edtDataU->setText(r.dataU.toString(data::kDateFormat));
    {
        // The first item added to an empty combo becomes current and emits currentIndexChanged.
        // Blocking that lets unitChanged() run once, explicitly, when the list is complete.
        const QSignalBlocker block(cbJednostka);
        for (const TExportUnit& u : ctrl_.ValidUnits()) cbJednostka->addItem(u.kodJb + QStringLiteral(" - ") + u.nazwa, u.idJb);
    }
    unitChanged();
    // Tab 0 is already current and tabChanged() has not run for it, so its kind of export is set
    // here.
    rbWewn->setChecked(true);
    fillChoiceGrid(grdTypy, ctrl_.UnitTypes(), {});
    // rbWszystkieJ was checked before its signal was connected, so this call passes the starting
    // choice to ctrl_ and hides the unit grid.
    organUnitsChanged();
    showPage();
}

// Makes the unit current in the combo the header unit. The combo was filled from ValidUnits() in
// order, so index 2 means ValidUnits()[2]. With no valid units the index is -1, and headerJb and
// the label stay as they were.
void TfrmEksport::unitChanged()
{
    const int i = cbJednostka->currentIndex();
    if (i < 0 || size_t(i) >= ctrl_.ValidUnits().size()) return;
    const TExportUnit& u = ctrl_.ValidUnits()[size_t(i)];
    ctrl_.headerJb = u.idJb;
    // All seven values go into one arg() call, which replaces the markers in a single pass. In
    // chained calls a value that itself contains %2 would be filled in again.
    lblJednostka->setText(QStringLiteral("REGON: %1   REGON2: %2   WK: %3  PK: %4  GK: %5  GT: %6  PT: %7")
                              .arg(u.regon, u.regon2, u.wk, u.pk, u.gk, u.gt, u.pt));
}

// Index 1 selects TExportTab::Organ and any other index TExportTab::Unit, so the order in which
// the constructor adds the tabs matters. The kind of export follows the tab, rbBestia for Organ
// and rbWewn for Unit. The user can't change it, as its group box is disabled, but setChecked()
// from code still works there.
void TfrmEksport::tabChanged(int index)
{
    const bool organ = index == 1;
    ctrl_.SetTab(organ ? TExportTab::Organ : TExportTab::Unit);
    cbJednostka->setEnabled(!organ);
    (organ ? rbBestia : rbWewn)->setChecked(true);
    if (organ) {
        const TOrganIdentity& o = ctrl_.Organ();
        // PT comes before GT here, in the text and in the arguments alike, while the unit label
        // has them the other way round. Changing one without the other would mislabel the codes.
        lblJst->setText(QStringLiteral("%1\nREGON: %2   WK: %3  PK: %4  GK: %5  PT: %6  GT: %7")
                            .arg(o.nazwa, o.regon, o.wk, o.pk, o.gk, o.pt, o.gt));
    }
}

// Passes the choice of units to ctrl_ and rebuilds the grid to match: type codes with a blank name
// column, unit codes with names, or hidden and empty. When neither rbWybraneTypy nor rbWybraneJ is
// checked, the choice is All.
void TfrmEksport::organUnitsChanged()
{
    const TOrganUnits u = rbWybraneTypy->isChecked() ? TOrganUnits::ChosenTypes
                          : rbWybraneJ->isChecked()  ? TOrganUnits::ChosenUnits
                                                     : TOrganUnits::All;
    ctrl_.SetOrganUnits(u);
    grdJednostki->setVisible(u != TOrganUnits::All);
    if (u == TOrganUnits::ChosenTypes) {
        fillChoiceGrid(grdJednostki, ctrl_.UnitTypes(), {});
    } else if (u == TOrganUnits::ChosenUnits) {
        QStringList codes, names;
        for (const TExportUnit& x : ctrl_.AllUnits()) {
            codes << x.kodJb;
            names << x.nazwa;
        }
        fillChoiceGrid(grdJednostki, codes, names);
    } else {
        // An emptied grid has no current row, so next() cannot pick up a code left over from an
        // earlier choice.
        grdJednostki->setRowCount(0);
    }
}

// Replaces the grid's rows with one row per code. setItem() deletes the cell it replaces, so green
// marks disappear too, and ctrl_.chosen is not consulted to restore them. names may be shorter
// than codes, since value() gives an empty string past the end.
void TfrmEksport::fillChoiceGrid(QTableWidget* grid, const QStringList& codes, const QStringList& names)
{
    grid->setRowCount(int(codes.size()));
    for (int r = 0; r < codes.size(); ++r) {
        grid->setItem(r, 0, cell(codes[r]));
        if (grid->columnCount() > 1) grid->setItem(r, 1, cell(names.value(r)));
    }
    if (!codes.isEmpty()) grid->setCurrentCell(0, 0);
}

// Flips the mark of one row, with the code in column 0 as its key. The colour is read back from
// ctrl_.chosen after the flip, so the grid shows what the controller really holds. Both choice
// grids write to that one collection. An empty grid passes its current row as -1, which is
// ignored.
void TfrmEksport::toggleChoice(QTableWidget* grid, int row)
{
    if (row < 0 || row >= grid->rowCount()) return;
    const QString code = grid->item(row, 0)->text();
    ctrl_.ToggleChosen(code);
    const bool on = ctrl_.chosen.contains(code);
    for (int c = 0; c < grid->columnCount(); ++c)
        if (QTableWidgetItem* i = grid->item(row, c)) i->setBackground(on ? QBrush(Qt::green) : QBrush());
}

// Space on either choice grid does the same as a double click. Returning true ends the event
// there, so the table does not handle the key as well; other events go on to the base class.
bool TfrmEksport::eventFilter(QObject* watched, QEvent* event)
{
    return ui::GuardedEvent(this, [&] {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
            if (watched == grdJednostki || watched == grdTypy) {
                auto* g = static_cast<QTableWidget*>(watched);
                toggleChoice(g, g->currentRow());
                return true;
            }
        }
        return GuardedDialog::eventFilter(watched, event);
    });
}

// Row r of the grid is planList[r], and takePlanTicks() reads back by the same index. The rows
// must therefore stay in this order: sorting the grid alone would move ticks to other plans.
void TfrmEksport::fillPlanGrid()
{
    const QSignalBlocker block(grdPlany);
    grdPlany->setRowCount(int(ctrl_.planList.size()));
    for (int r = 0; r < int(ctrl_.planList.size()); ++r) {
        const TPlanListRow& p = ctrl_.planList[size_t(r)];
        auto* tick = new QTableWidgetItem;
        // Qt::ItemIsUserCheckable lets the box answer clicks although the grid has no edit
        // triggers, as those only govern opening an editor.
        tick->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        tick->setCheckState(p.ticked ? Qt::Checked : Qt::Unchecked);
        grdPlany->setItem(r, 0, tick);
        grdPlany->setItem(r, 1, cell(p.kodJb));
        grdPlany->setItem(r, 2, cell(p.nazwa));
        grdPlany->setItem(r, 3, cell(p.StatusStr()));
        grdPlany->setItem(r, 4, cell(QString::number(p.wersja)));
        grdPlany->setItem(r, 5, cell(p.typJb));
        grdPlany->setItem(r, 6, cell(dateText(p.datazatw)));
    }
    FitWizardColumns(grdPlany);
    // The remembered row may lie beyond a shorter list: planRow 7 with three rows gives row 2. The
    // test for an empty list is needed because std::clamp with bounds 0 and -1 is undefined.
    if (!ctrl_.planList.empty()) grdPlany->setCurrentCell(std::clamp(ctrl_.planRow, 0, grdPlany->rowCount() - 1), 1);
}

// Copies the ticks and the current row back into ctrl_, and must run before the grid is refilled
// or the page is left. A grid not filled yet has no rows and so leaves planList alone. A missing
// current row, -1, is stored as 0.
void TfrmEksport::takePlanTicks()
{
    for (int r = 0; r < grdPlany->rowCount() && size_t(r) < ctrl_.planList.size(); ++r)
        ctrl_.planList[size_t(r)].ticked = grdPlany->item(r, 0)->checkState() == Qt::Checked;
    ctrl_.planRow = std::max(0, grdPlany->currentRow());
}

void TfrmEksport::showBestiaPage()
{
    const TBestiaPage& p = ctrl_.bestiaPage;
    edNazwa->setText(p.nazwa);
    edWK->setText(p.wk);
    edPK->setText(p.pk);
    edGK->setText(p.gk);
    edGT->setText(p.gt);
    edPT->setText(p.pt);
    edRegon->setText(p.regon);
    edSymbol->setText(p.symbol);
    cbKategoria->setCurrentIndex(p.kategoria);
    cbTyp->setCurrentIndex(p.typJednostki);
    edRok->setText(p.rok);
    edNumer->setText(p.numer);
    // A date that is not set shows as today. takeBestiaPage() later stores what the field shows,
    // so leaving the page turns it into a real date.
    deDataWejscia->setDate(p.dataWejscia.isValid() ? p.dataWejscia : QDate::currentDate());
    deDataPodjecia->setDate(p.dataPodjecia.isValid() ? p.dataPodjecia : QDate::currentDate());
    cbOrgan->setCurrentIndex(p.organ);
}

// Mirrors showBestiaPage() field by field. A field added to one must be added to the other, or its
// edits vanish when the page is shown again. Texts are taken as typed, without trimming.
void TfrmEksport::takeBestiaPage()
{
    TBestiaPage& p = ctrl_.bestiaPage;
    p.nazwa = edNazwa->text();
    p.wk = edWK->text();
    p.pk = edPK->text();
    p.gk = edGK->text();
    p.gt = edGT->text();
    p.pt = edPT->text();
    p.regon = edRegon->text();
    p.symbol = edSymbol->text();
    p.kategoria = cbKategoria->currentIndex();
    p.typJednostki = cbTyp->currentIndex();
    p.rok = edRok->text();
    p.numer = edNumer->text();
    p.dataWejscia = deDataWejscia->date();
    p.dataPodjecia = deDataPodjecia->date();
    p.organ = cbOrgan->currentIndex();
}

// Draws the page ctrl_ is on and never decides where to go. It also runs after a refused move, so
// whatever the user entered must already be in ctrl_ by then.
void TfrmEksport::showPage()
{
    const int page = ctrl_.Page();
    pages->setCurrentIndex(page);
    lblCaption->setText(ExportPageCaption(page));
    btnWstecz->setEnabled(page > kPageIntro);
    // next() uses this same LastPage() test to choose between writing and moving on, which keeps
    // the button's text in step with its action.
    btnDalej->setText(ctrl_.LastPage() ? QStringLiteral("&Eksportuj") : QStringLiteral("&Dalej >"));
    if (page == kPagePlans) {
        fillPlanGrid();
        pnlZaznacz->setVisible(ctrl_.allPlans);
    } else if (page == kPageOrganPlans) {
        const auto& v = ctrl_.OrganVersions();
        grdBudzetO->setRowCount(int(v.size()));
        for (int r = 0; r < int(v.size()); ++r) {
            grdBudzetO->setItem(r, 0, cell(QString::number(v[size_t(r)].wersja)));
            grdBudzetO->setItem(r, 1, cell(PlanVersionStatusText(v[size_t(r)].status)));
            grdBudzetO->setItem(r, 2, cell(dateText(v[size_t(r)].datarozp)));
            grdBudzetO->setItem(r, 3, cell(dateText(v[size_t(r)].datazatw)));
        }
        if (!v.empty()) grdBudzetO->setCurrentCell(std::clamp(ctrl_.organRow, 0, int(v.size()) - 1), 0);
    } else if (page == kPageBestia) {
        showBestiaPage();
    } else if (page == kPageSummary) {
        memPodsumowanie->setPlainText(ctrl_.SummaryLines().join(QLatin1Char('\n')));
    }
}

// Collects what the current page holds, then either writes the export or asks ctrl_ to move on.
// Collecting comes first because both steps work from ctrl_ and not from the widgets.
void TfrmEksport::next()
{
    const int page = ctrl_.Page();
    if (page == kPagePlans) takePlanTicks();
    if (page == kPageOrganPlans) ctrl_.organRow = std::max(0, grdBudzetO->currentRow());
    if (page == kPageBestia) takeBestiaPage();
    // The current row's code is passed separately from the green rows in ctrl_.chosen. Filling the
    // grid makes row 0 current, so a code goes over even when the user has marked nothing.
    if (page == kPagePeriod && ctrl_.Tab() == TExportTab::Organ && grdJednostki->currentRow() >= 0 &&
        grdJednostki->item(grdJednostki->currentRow(), 0))
        ctrl_.gridCurrent = grdJednostki->item(grdJednostki->currentRow(), 0)->text();
    if (ctrl_.LastPage()) {
        write();
        return;
    }
    bool moved = false;
    try {
        ui::WaitCursor wait;
        moved = ctrl_.Next();
    } catch (const std::exception& e) {
        ui::dialogs().error(QString::fromStdString(e.what()));
    }
    // A move that fails with an empty Refusal() gets no warning. The page is drawn again in any
    // case, since ctrl_ alone knows where it now stands.
    if (!moved && !ctrl_.Refusal().isEmpty()) ui::dialogs().warning(ctrl_.Refusal());
    showPage();
}

// Ticks and Bestia fields are stored even when going back, so that the work done on the page is in
// ctrl_ and not just in widgets that will be refilled.
void TfrmEksport::back()
{
    if (ctrl_.Page() == kPagePlans) takePlanTicks();
    if (ctrl_.Page() == kPageBestia) takeBestiaPage();
    ctrl_.Back();
    showPage();
}

QString TfrmEksport::chooseSaveFile(const TSaveRequest& r) { return ChooseSaveFile(this, r); }

// Exports, reports and closes. Unless keepOpen is set, the dialog ends with accept() even after a
// reported failure, so a new attempt means opening the wizard again.
void TfrmEksport::write()
{
    TExportOutcome out;
    {
        ui::WaitCursor wait;
        try {
            out = ctrl_.WriteExportFiles();
        } catch (const std::exception& e) {
            // An exception joins the other failures, so the message code below reports it in the
            // same way.
            out.failures << QString::fromStdString(e.what());
        }
    }
    // The wizard stays on its last page without any message, and the user can press the button
    // again.
    if (out.keepOpen) return;
    const QString message = out.Message();
    if (!message.isEmpty()) {
        if (out.Ok()) ui::dialogs().information(message);
        else ui::dialogs().error(message);
    }
    // A failed transfer gets its own box, after the message about the files and whatever that one
    // said. A transfer that did not run or went well adds none.
    if (out.transfer.ran && !out.transfer.ok && !out.transfer.message.isEmpty()) ui::dialogs().error(out.transfer.message);
    accept();
}

// Modal: exec() returns when the dialog closes, and the dialog is destroyed right after. The
// result of exec() is dropped, so the caller cannot tell an export from a cancel.
void ShowEksport(core::TdtmMain& dm, core::TParamsPB& params, const QString& login, QWidget* parent)
{
    TfrmEksport f(dm, params, login, parent);
    f.exec();
}

}  // namespace tarvo::exchange
