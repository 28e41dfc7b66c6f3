/*
 * Builds and drives the investment plan window over a TdtmWPI module it does not own. The
 * constructor creates the widgets and hooks handlers into the module's datasets; the first show
 * fills the choosers, decides whether editing is allowed and applies the filter. After that the
 * list's current row leads: a scroll or a refilter ends in CurrentTaskChanged, which refreshes the
 * task's fields, totals, year choosers, tabs and buttons. Tasks and contracts are both read
 * through dm_.dsListZadWPI, and pcWPFChange switches between them. The edit states limits_, costs_
 * and groups_ decide which buttons work and whether leaving a page asks first.
 */
#include "multiyear/investments/frmWPI.h"
#include "platform/data/NumberFormat.h"
#include "multiyear/investments/frmWPIInternal.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/dmMain.h"
#include "core/signin/Rights.h"
#include "dictionaries/WindowSupport.h"
#include "dictionaries/dtmSlwB.h"
#include "platform/data/DataError.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/RichTextEdit.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvo::multiyear {

namespace {

const QString kRight = QStringLiteral("P_WPI");

// The rows of a dataset as chooser items: the shown field's text, the key as data.
void fillChooser(QComboBox* c, data::DataSet& d, const char* shown, const char* key)
{
    // Cleared before the check, so a closed dataset leaves an empty chooser rather than the items
    // of an earlier fill. A row with the text " 010 " and the key 7 becomes the item "010" with 7
    // as its data.
    c->clear();
    if (!d.Active()) return;
    const int sf = d.FieldByName(shown).Index(), kf = d.FieldByName(key).Index();
    for (int i = 0; i < d.RecordCount(); ++i) c->addItem(d.ValueAt(i, sf).toString().trimmed(), d.ValueAt(i, kf));
}

void fillYears(QComboBox* c, const QStringList& years)
{
    // The year is both text and data, so a chooser can be searched either way. Items from the
    // previous task go first, because this runs again as the current task changes.
    c->clear();
    for (const QString& y : years) c->addItem(y, y);
    c->setMaxVisibleItems(DropDownRows(int(years.size())));
}

void fillMemYears(data::MemTable& t, const QStringList& years)
{
    // The table has to be open before it can be emptied and appended to. An empty list of years
    // leaves it open with no rows.
    if (!t.Active()) t.Open();
    t.EmptyTable();
    for (const QString& y : years) {
        t.Append();
        t.FieldByName("ROK").SetAsString(y);
        t.Post();
    }
}

}  // namespace

// Creates widgets and handlers only; the choosers and the filter wait for the first show, in
// FormShow.
TfrmWPI::TfrmWPI(TdtmWPI& dm, core::TRights* rights, QWidget* parent) : ui::GuardedDialog(parent), dm_(dm), rights_(rights)
{
    setObjectName(s("frmWPI"));
    resize(1100, 760);
    build();
}

TfrmWPI::~TfrmWPI()
{
    // The module may outlive the window.
    dm_.SetContractsView(false);
    // The handlers installed in build() capture this window, so a scroll or refilter of the
    // module's datasets after its destruction would call into freed memory. The filters are
    // switched off as well, so the datasets are not left narrowed by this window's choices.
    dm_.qryUmowy.AfterScroll = nullptr;
    dm_.qryUmowy.OnFilterRecord = nullptr;
    dm_.qryUmowy.SetFiltered(false);
    data::DataSet& l = dm_.qryListZadWPI;
    l.AfterScroll = nullptr;
    l.AfterOpen = nullptr;
    l.OnFilterRecord = nullptr;
    l.SetFiltered(false);
    dm_.qrySlGrPar.OnFilterRecord = nullptr;
    dm_.qrySlGrPar.SetFiltered(false);
}

void TfrmWPI::build()
{
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(s("Rok budżetowy"), this));
    edRokB = readOnlyEdit("edRokB", this, false);
    edRokB->setText(dm_.RokText());
    edRokB->setMaximumWidth(60);
    top->addWidget(edRokB);
    auto* zad = new QGroupBox(s("Zadanie"), this);
    zad->setObjectName(s("grpZadanie"));
    grpZadanie = zad;
    auto* zl = new QHBoxLayout(zad);
    edKodZ = readOnlyEdit("edKodZ", zad, false);
    edKodZ->setMaximumWidth(110);
    edNazwaZ = readOnlyEdit("edNazwaZ", zad, false);
    edKodJB = readOnlyEdit("edKodJB", zad, false);
    edKodJB->setMaximumWidth(80);
    zl->addWidget(edKodZ);
    zl->addWidget(edNazwaZ, 1);
    zl->addWidget(edKodJB);
    top->addWidget(zad, 1);
    root->addLayout(top);

    auto* middle = new QHBoxLayout;
    pgWPI = new QTabWidget(this);
    pgWPI->setObjectName(s("pgWPI"));
    // The page builders come before the wiring further down, which dereferences the grids and
    // choosers they create. The order of the addTab calls fixes the page indexes that lastPage_
    // and LeavePage work with; hiding a tab does not renumber the others.
    tabLista = buildListWpi();
    tabListaWPF = buildListWpf();
    tabPlan = buildPlan();
    tabNaklady = buildNaklady();
    tabGrPar = buildGrPar();
    tabInfo = buildInfo();
    pgWPI->addTab(tabLista, s("Lista"));
    // Two pages share the caption "Lista" because ApplyYearLayout shows just one of them,
    // according to the mode.
    pgWPI->addTab(tabListaWPF, s("Lista"));
    pgWPI->addTab(tabPlan, s("Plan limitów"));
    pgWPI->addTab(tabNaklady, s("Nakłady"));
    pgWPI->addTab(tabGrPar, s("Grupy paragrafów"));
    pgWPI->addTab(tabInfo, s("Budżet jednostki"));
    middle->addWidget(pgWPI, 1);

    auto* right = new QFormLayout;
    edOD = readOnlyEdit("edOD", this, false);
    edDO = readOnlyEdit("edDO", this, false);
    edWarK = readOnlyEdit("edWarK", this);
    edNakSum = readOnlyEdit("edNakSum", this);
    edPlanSum = readOnlyEdit("edPlanSum", this);
    edBJSum = readOnlyEdit("edBJSum", this);
    edLKoszt = readOnlyEdit("edLKoszt", this);
    QFont bold = edLKoszt->font();
    bold.setBold(true);
    edLKoszt->setFont(bold);
    edRoznica = readOnlyEdit("edRoznica", this);
    edLimit = readOnlyEdit("edLimit", this);
    right->addRow(s("Data rozpoczęcia"), edOD);
    right->addRow(s("Data zakończenia"), edDO);
    right->addRow(s("Wartość kosztorysowa"), edWarK);
    right->addRow(s("Nakłady z lat ubiegłych"), edNakSum);
    right->addRow(s("Planowane limity"), edPlanSum);
    right->addRow(s("Budżet na rok bieżący"), edBJSum);
    right->addRow(s("Łączne koszty finansowe"), edLKoszt);
    right->addRow(s("Różnica"), edRoznica);
    // Kept as a member, unlike the other captions, because ApplyYearLayout hides the caption
    // together with its field.
    lblLimit = new QLabel(s("Limit"), this);
    right->addRow(lblLimit, edLimit);
    auto* rightBox = new QWidget(this);
    rightBox->setLayout(right);
    rightBox->setMaximumWidth(360);
    middle->addWidget(rightBox);
    root->addLayout(middle, 1);

    auto* legend = new QHBoxLayout;
    legend->addWidget(new QLabel(s("Legenda:"), this));
    const auto swatch = [&](const QString& colour, const char* caption) {
        auto* box = new QLabel(this);
        box->setFixedSize(14, 14);
        box->setStyleSheet(QStringLiteral("background:%1;border:1px solid gray").arg(colour));
        legend->addWidget(box);
        auto* l = new QLabel(s(caption), this);
        l->setWordWrap(true);
        legend->addWidget(l, 1);
    };
    swatch(s("red"), "Wartość łącznych kosztów finansowych jest niższa niż wartość kosztorysowa.");
    swatch(s("blue"), "Wartość łącznych kosztów finansowych jest wyższa niż wartość kosztorysowa.");
    // Equal amounts have no colour of their own: the swatch takes the palette's window text
    // colour, the same one FillTotals passes to DifferenceColour as the default.
    swatch(palette().color(QPalette::WindowText).name(), "Wartość łącznych kosztów finansowych jest równa wartości kosztorysowej.");
    sbtnUstawWydruk = new QPushButton(s("Ustawienia wydruku"), this);
    sbtnUstawWydruk->setObjectName(s("sbtnUstawWydruk"));
    sbtnDrukuj = new QPushButton(s("Drukuj"), this);
    sbtnDrukuj->setObjectName(s("sbtnDrukuj"));
    btnZamknij = new QPushButton(s("&Zamknij"), this);
    btnZamknij->setObjectName(s("btnZamknij"));
    legend->addWidget(sbtnUstawWydruk);
    legend->addWidget(sbtnDrukuj);
    legend->addWidget(btnZamknij);
    pnlOpcje = buildPrintOptions();
    pnlOpcje->setVisible(false);
    root->addWidget(pnlOpcje);
    root->addLayout(legend);
    ui::connectGuarded(sbtnUstawWydruk, &QPushButton::clicked, this, [this] { pnlOpcje->setVisible(!pnlOpcje->isVisible()); });
    ui::connectGuarded(sbtnDrukuj, &QPushButton::clicked, this, [this] { sbtnDrukujClick(); });

    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { reject(); });
    // The signal arrives after the tab has already changed, so a refusal has to switch back.
    // Signals are blocked for that, or the return would run this handler again. Example: going
    // from "Plan limitów" (2) to "Nakłady" (3) with a limits line in edit asks first; a refusal
    // sets the index back to 2, consent makes lastPage_ 3. While lastPage_ is still -1 nothing is
    // asked.
    ui::connectGuarded(pgWPI, &QTabWidget::currentChanged, this, [this](int to) {
        if (lastPage_ >= 0 && lastPage_ != to && !LeavePage(lastPage_)) {
            const QSignalBlocker block(pgWPI);
            pgWPI->setCurrentIndex(lastPage_);
            return;
        }
        lastPage_ = to;
    });

    // The list and what follows its current row.
    data::DataSet& l = dm_.qryListZadWPI;
    l.OnFilterRecord = [this](data::DataSet& d) {
        // A field the dataset lacks yields a null value instead of an error, which lets the same
        // filter run on datasets with different columns.
        const auto v = [&d](const char* f) { const data::Field* x = d.FindField(f); return x ? x->Value() : QVariant(); };
        TTaskRow row{v("DATA_OD").toDate(), v("DATA_DO").toDate(), v("ID_JB"), v("ID_PROG"), v("TYP_WPF"), v("PRZEPLYW").toString()};
        return AcceptTask(filter_, dm_.Mode(), dm_.Rok(), row);
    };
    l.AfterScroll = [this](data::DataSet&) { CurrentTaskChanged(); };
    // The contracts list takes the same two handlers, so one filter_ serves both views. The filter
    // reads its row from the dataset passed in, not from a captured one, which is what makes the
    // sharing possible.
    dm_.qryUmowy.OnFilterRecord = l.OnFilterRecord;
    dm_.qryUmowy.AfterScroll = l.AfterScroll;
    // A row below its estimate is red, above it blue.
    for (TInpGrid* g : {gridLista, gridListaWPF}) {
        g->tableModel()->cellRole = [this](int row, int, int role) -> QVariant {
            // An empty result leaves the cell's look unchanged. That is the outcome for roles
            // other than the text colour, for a missing or null C_ROZNICA and for a difference of
            // exactly zero.
            if (role != Qt::ForegroundRole) return {};
            data::DataSet& d = dm_.qryListZadWPI;
            const data::Field* f = d.FindField("C_ROZNICA");
            if (!f) return {};
            const QVariant v = d.ValueAt(row, f->Index());
            if (v.isNull()) return {};
            const Decimal r = v.value<Decimal>();
            if (r == zero()) return {};
            return DifferenceColour(r, palette().color(QPalette::Text));
        };
    }
    for (QComboBox* c : {cbLimRok, cbLimKod, cbLimSkrot, cbNakRok, cbNakKod, cbNakSkrot, cbGrRok, cbGrKod, cbGrNazwa}) c->installEventFilter(this);
    // Without the contracts no twins are created: twins_ stays empty and the loops over it in
    // pcWPFChange and FillTotals do nothing.
    if (dm_.ContractsAvailable()) {
        const data::TableModel::Column rok{s("ROK"), s("Rok"), kFooterFirst};
        contractTwin(grdLimity, &dm_.qryUmowyL, {rok, {s("KOD_ZRFIN"), s("Kod"), 8}, {s("SKROT"), s("Skrót"), 12}, {s("KWOTA"), s("Kwota"), 14}});
        contractTwin(grdPlanyLata, &dm_.qryUmowyLS, {rok, {s("PRZED"), s("Kwota"), 14}});
        contractTwin(grdNaklady, &dm_.qryNakUmowyPoniesione,
                     {rok, {s("KOD_ZRFIN"), s("Kod"), 8}, {s("SKROT"), s("Skrót"), 12}, {s("KWOTAD"), s("Kwota"), 14}});
        contractTwin(grdNakLata, &dm_.qryNakUmowyLata, {rok, {s("SUMA"), s("Suma"), 14}});
        // Two task grids on different pages show the costs by year, so each gets its own twin over
        // the same query.
        contractTwin(grdNakLata1, &dm_.qryNakUmowyLata, {rok, {s("SUMA"), s("Suma"), 14}});
        contractTwin(grdGrPar, &dm_.qryUmGrPar, {rok, {s("KOD_GRPAR"), s("Kod"), 8}, {s("NAZWA"), s("Nazwa"), 24}, {s("PRZED"), s("Kwota"), 14}});
        contractTwin(grdGrParLata, &dm_.qryUmGrParLata, {rok, {s("PRZED"), s("Kwota"), 14}});
        contractTwin(grdBudzet, &dm_.qryUmowyB, {{s("KOD_ZRFIN"), s("Kod"), 8}, {s("SKROT"), s("Skrót"), 14}, {s("SUMA"), s("Kwota"), 14}});
        // The contracts' totals under their columns as the tasks' stand under theirs.
        for (const auto& [task, twin] : twins_) {
            // A twin gets totals only where its task grid has a footer, and then only under the
            // columns it declares itself; a column that was not declared has no width and is
            // passed over.
            if (!task->footer()) continue;
            twin->setFooterCaption(s("Razem:"));
            for (const char* f : {"PRZED", "SUMA"})
                if (twin->tableModel()->declaredChars(QLatin1String(f)) > 0) footerAmount(twin, f, "");
        }
    }
    // Limits and groups share the TChangeLine editing code and differ in the key field passed
    // here; costs have a line type and cell methods of their own.
    makeCellEditing(grdLimity, limits_, "ID_ZF");
    makeCellEditing(grdGrPar, groups_, "ID_GRPAR");
    makeCostCellEditing();
    // Enter belongs to the editors, never to a default button.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    // The comparison uses the task that is current when the filter runs, so the result goes stale
    // as soon as the list moves; CurrentTaskChanged refilters for that reason. With no task, or no
    // PRZEPLYW field in the list, no group passes.
    dm_.qrySlGrPar.OnFilterRecord = [this](data::DataSet& g) {
        const data::Field* flow = dm_.dsListZadWPI->FindField("PRZEPLYW");
        if (!flow || dm_.dsListZadWPI->IsEmpty()) return false;
        return g.FieldByName("PRZEPLYW").AsString().trimmed() == flow->AsString().trimmed();
    };
}

void TfrmWPI::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time the window appears, but the set-up must run once. The flag
    // is raised before FormShow, so a failure there is not repeated at the next show.
    if (shown_) return;
    shown_ = true;
    ui::RunGuarded(this, [this] { FormShow(); });
}

void TfrmWPI::FormShow()
{
    // The layout comes first because it selects the opening page and sets lastPage_. The filter
    // comes last, since ApplyFilter fills the panel for the first row and needs the choosers and
    // editable_ ready for that.
    ApplyYearLayout();
    dictionaries::TdtmSlwB& slw = dm_.Slw();
    if (!slw.qryZrFin.Active()) slw.qryZrFin.Open();
    for (QComboBox* c : {lcJB, lcJBF}) {
        c->clear();
        // The first item carries a null key and stands for no choice of unit. The items after it
        // hold ID_JB as their data and the unit's full name under Qt::UserRole + 1.
        c->addItem(kAll, QVariant());
        data::DataSet& jb = slw.dsS_JB;
        for (int i = 0; i < jb.RecordCount(); ++i) {
            c->addItem(jb.ValueAt(i, jb.FieldByName("KOD_JB").Index()).toString().trimmed(), jb.ValueAt(i, jb.FieldByName("ID_JB").Index()));
            c->setItemData(c->count() - 1, jb.ValueAt(i, jb.FieldByName("NAZWA").Index()), Qt::UserRole + 1);
        }
    }
    lcTypWPF->clear();
    lcTypWPF->addItem(kAll, QVariant());
    data::DataSet& typy = dm_.qryTypyWPF;
    for (int i = 0; i < typy.RecordCount(); ++i)
        lcTypWPF->addItem(typy.ValueAt(i, typy.FieldByName("KOD").Index()).toString().trimmed(), typy.ValueAt(i, typy.FieldByName("ID").Index()));
    fillChooser(cbLimKod, slw.dsZrFin, "KOD_ZRFIN", "ID_ZRFIN");
    fillChooser(cbLimSkrot, slw.dsZrFin, "SKROT", "ID_ZRFIN");
    fillChooser(cbNakKod, slw.dsZrFin, "KOD_ZRFIN", "ID_ZRFIN");
    fillChooser(cbNakSkrot, slw.dsZrFin, "SKROT", "ID_ZRFIN");

    // Editing: level 5 of the right and an open current resolution.
    const data::DataSet* u = dm_.dsUchwaly;
    // Each missing piece counts as not open: no dataset, a closed or empty one, no STATUS field,
    // or a status other than 1. The order of the tests matters, as the later ones use what the
    // earlier ones establish.
    const bool open = u && u->Active() && !u->IsEmpty() && u->FindField("STATUS") && u->FieldByName("STATUS").AsInteger() == 1;
    editable_ = dictionaries::HasRightLevel(rights_, kRight, core::rlReadWrite) && open && dm_.IdUchwaly() != 0;
    if (dm_.Mode() == TWpiMode::Wpi) {
        // The starting filter differs by mode: Wpi begins with the tasks that have a programme,
        // Wpf with flowPage set, which matches tabG1, the inner page ApplyYearLayout has just
        // selected.
        filter_.wpiProg = TProgChoice::With;
    } else {
        filter_.flowPage = true;
    }
    // ApplyFilter merely reruns the filter, so it has to be switched on here first.
    dm_.qryListZadWPI.SetFiltered(true);
    ApplyFilter();
    updateButtons();
}

void TfrmWPI::ApplyYearLayout()
{
    const bool wpf = dm_.Mode() == TWpiMode::Wpf;
    setWindowTitle(wpf ? s("WPF") : s("WPI"));
    pgWPI->setTabVisible(pgWPI->indexOf(tabGrPar), wpf);
    pgWPI->setTabVisible(pgWPI->indexOf(tabListaWPF), wpf);
    pgWPI->setTabVisible(pgWPI->indexOf(tabLista), !wpf);
    pcWPF->setTabVisible(pcWPF->indexOf(tabG3), wpf && dm_.ContractsAvailable());
    lblLimit->setVisible(wpf);
    edLimit->setVisible(wpf);
    {
        // Signals are blocked because this is not the user leaving a page and LeavePage must not
        // ask. The currentChanged handler is therefore skipped, and lastPage_ has to be brought up
        // to date by hand below.
        const QSignalBlocker block(pgWPI);
        pgWPI->setCurrentWidget(wpf ? tabListaWPF : tabLista);
    }
    lastPage_ = pgWPI->currentIndex();
    pcWPF->setCurrentWidget(tabG1);
}

void TfrmWPI::pcWPFChange()
{
    const bool contracts = pcWPF->currentWidget() == tabG3;
    // Unsaved lines are dropped before the switch, while the module still shows the view they were
    // started in.
    CancelWPIEdits();
    dm_.SetContractsView(contracts);
    filter_.flowPage = pcWPF->currentWidget() == tabG1;
    grpZadanie->setTitle(contracts ? s("Umowa") : s("Zadanie"));
    edNazwaZ->setVisible(!contracts);
    // The contract grids stand in for the task grids.
    for (const auto& [task, contract] : twins_) {
        // Exactly one grid of each pair is visible at a time.
        task->setVisible(!contracts);
        contract->setVisible(contracts);
    }
    for (const TLineButtons* b : {&navLimity, &navNaklady, &navGrPar})
        for (QToolButton* t : {b->insert, b->remove, b->edit, b->post, b->cancel}) t->setVisible(!contracts);
    // dm_.dsListZadWPI is read again after SetContractsView, so the description and the filter
    // follow the list the module points at now.
    edOpis->bind(dm_.dsListZadWPI, s("OPIS"));
    data::DataSet& l = *dm_.dsListZadWPI;
    if (l.Active()) {
        // FormShow switched the filter on for the task list alone, so the list now in use gets it
        // here. The move to the last row is passing: ApplyFilter ends on the first one.
        l.SetFiltered(true);
        l.Last();
    }
    ApplyFilter();
}

bool TfrmWPI::contractsView() const { return dm_.ContractsView(); }

ui::DataGrid* TfrmWPI::contractTwin(ui::DataGrid* grid, data::DataSet* ds, const QList<data::TableModel::Column>& columns)
{
    auto* twin = new ui::DataGrid(ds, grid->parentWidget());
    twin->setObjectName(grid->objectName() + s("Umowy"));
    twin->declareColumns(columns);
    twin->hide();
    // In the task grid's place.
    for (QBoxLayout* l : grid->parentWidget()->findChildren<QBoxLayout*>()) {
        const int at = l->indexOf(grid);
        if (at < 0) continue;
        l->insertWidget(at + 1, twin, l->stretch(at));
        break;
    }
    // The pair is recorded for switching visibility and copying totals. The twin itself is owned
    // by its Qt parent.
    twins_.emplace_back(grid, twin);
    return twin;
}

void TfrmWPI::ApplyFilter()
{
    data::DataSet& l = *dm_.dsListZadWPI;
    if (!l.Active()) return;
    // Controls are off during the refilter so that the grids do not redraw for each step, and on
    // again before the move to the first row so that they follow it.
    l.DisableControls();
    l.Refilter();
    l.EnableControls();
    l.First();
    // Called outright rather than left to First, so the panel is also refreshed when the filter
    // leaves no rows or the row does not change.
    CurrentTaskChanged();
}

int TfrmWPI::currentTask() const
{
    const data::DataSet* l = dm_.dsListZadWPI;
    // 0 means that there is no current task; updateButtons relies on that to keep adding, editing
    // and deleting off.
    return l && l->Active() && !l->IsEmpty() ? l->FieldByName("ID_ZADANIA").AsInteger() : 0;
}

void TfrmWPI::CurrentTaskChanged()
{
    data::DataSet& l = *dm_.dsListZadWPI;
    // An empty list is a normal case here: the fields are blanked instead of keeping the previous
    // task's values.
    const bool rows = l.Active() && !l.IsEmpty();
    edKodZ->setText(rows ? l.FieldByName("KOD_Z").AsString() : QString());
    edNazwaZ->setText(rows ? l.FieldByName("NAZWA").AsString() : QString());
    edKodJB->setText(rows ? l.FieldByName("KOD_JB").AsString() : QString());
    const QDate od = rows ? l.FieldByName("DATA_OD").Value().toDate() : QDate();
    const QDate to = rows ? l.FieldByName("DATA_DO").Value().toDate() : QDate();
    edOD->setText(od.isValid() ? od.toString(data::kDateFormat) : QString());
    edDO->setText(to.isValid() ? to.toString(data::kDateFormat) : QString());
    FillTotals();
    // The current task's programme (shown while the list holds every programme's tasks).
    if (dm_.Mode() == TWpiMode::Wpi) {
        const QVariant prog = rows ? l.FieldByName("ID_PROG").Value() : QVariant();
        data::DataSet& programmes = dm_.Slw().qryPB_PROGRAMY_WPI;
        // The programme is looked up only with a key and an open dictionary; otherwise both fields
        // are emptied.
        const bool known = !prog.isNull() && programmes.Active();
        edKodProg->setText(known ? programmes.Lookup(s("ID_PROG"), {prog}, s("KOD")).toString() : QString());
        edNazwaProg->setText(known ? programmes.Lookup(s("ID_PROG"), {prog}, s("NAZWA")).toString() : QString());
    }
    if (rows) {
        // The task's dates and the budget year determine the years offered. When setNak or setPlan
        // is false, the matching memory table and choosers keep what they held. Where they are
        // refilled, table and choosers get the same list, so a year that can be chosen is also a
        // row of the table.
        const TYearRanges r = YearRanges(od, to, dm_.Rok());
        lblNaklady->setText(r.lblNaklady);
        lblPlan->setText(r.lblPlan);
        if (r.setNak) {
            fillMemYears(dm_.kbmLataNak, r.lataNak);
            fillYears(cbNakRok, r.lataNak);
        }
        if (r.setPlan) {
            fillMemYears(dm_.kbmLataPlany, r.lataPlany);
            fillYears(cbLimRok, r.lataPlany);
            fillYears(cbGrRok, r.lataPlany);
        }
        pgWPI->setTabVisible(pgWPI->indexOf(tabNaklady), r.showNaklady(true));
        pgWPI->setTabVisible(pgWPI->indexOf(tabPlan), r.showPlan(true));
    } else {
        // Without a task there is nothing to enter costs or limits for. Hiding the page on display
        // makes Qt select another, which goes through the currentChanged handler and so through
        // LeavePage.
        pgWPI->setTabVisible(pgWPI->indexOf(tabNaklady), false);
        pgWPI->setTabVisible(pgWPI->indexOf(tabPlan), false);
    }
    // The groups offered are those of the task's flow.
    if (dm_.qrySlGrPar.Active()) {
        // The refilter has to precede the two fills, because the group filter depends on the
        // current task and the choosers copy the rows that remain.
        dm_.qrySlGrPar.SetFiltered(true);
        dm_.qrySlGrPar.Refilter();
        fillChooser(cbGrKod, dm_.qrySlGrPar, "KOD_GRPAR", "ID_GRPAR");
        fillChooser(cbGrNazwa, dm_.qrySlGrPar, "NAZWA", "ID_GRPAR");
    }
    updateButtons();
}

void TfrmWPI::FillTotals()
{
    data::DataSet& l = *dm_.dsListZadWPI;
    const bool rows = l.Active() && !l.IsEmpty();
    // No row gives nullopt rather than zero, so PanelAmount can tell a missing amount from an
    // amount of 0.
    const auto amount = [&](const char* f) { return rows ? std::optional<Decimal>(decimalOf(&l, f)) : std::nullopt; };
    edWarK->setText(PanelAmount(amount("WARTOSC_K")));
    lblPrzedS->setText(PanelAmount(amount("C_PLAN")));
    lblZWS->setText(PanelAmount(amount("C_ZW")));
    lblZMS->setText(PanelAmount(amount("C_ZM")));
    lblPOS->setText(PanelAmount(amount("C_PO")));
    edNakSum->setText(PanelAmount(amount("C_NAKLADY")));
    edBJSum->setText(PanelAmount(amount("C_BUDZET")));
    edRoznica->setText(PanelAmount(amount("C_ROZNICA")));
    edLKoszt->setText(PanelAmount(amount("C_LACZNIE")));
    // These labels repeat a figure shown elsewhere and copy its finished text, so the fields they
    // read must be set first. The planned limits in edPlanSum come from C_PO by way of lblPOS, not
    // from C_PLAN.
    lblNakSum->setText(edNakSum->text());
    lblNakSum1->setText(edNakSum->text());
    lblBudzetSum->setText(edBJSum->text());
    edPlanSum->setText(lblPOS->text());
    const int id = currentTask();
    edLimit->setText(LimitText(dm_.qryLimityZ.Active(), rows ? std::optional<Decimal>(dm_.LimitOf(id)) : std::nullopt));
    // Without a row the difference counts as zero, so no colour is left over from the previous
    // task. Only the text colour of each field's own palette is replaced.
    const QColor colour = DifferenceColour(rows ? decimalOf(&l, "C_ROZNICA") : zero(), palette().color(QPalette::WindowText));
    for (QLineEdit* e : {edRoznica, edLKoszt}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Text, colour);
        e->setPalette(p);
    }
    // The group totals.
    data::DataSet* g = dm_.dsGrParSuma;
    // The group totals have a dataset of their own, which may be closed or empty while the list
    // has rows, so it is tested separately.
    const bool grows = g && g->Active() && !g->IsEmpty();
    const auto gAmount = [&](const char* f) { return grows ? std::optional<Decimal>(decimalOf(g, f)) : std::nullopt; };
    lblParPrzedS->setText(PanelAmount(gAmount("PRZED")));
    lblParZWS->setText(PanelAmount(gAmount("ZWIEKSZENIE")));
    lblParZMS->setText(PanelAmount(gAmount("ZMNIEJSZENIE")));
    lblParPOS->setText(PanelAmount(gAmount("PO")));
    // The contract grids' totals are the same figures.
    for (const auto& [task, twin] : twins_) {
        // This copies the footer text as it stands now, and therefore comes after the totals
        // above. Both grids must have a footer and declare the column; otherwise there is no label
        // to copy from or to.
        if (!task->footer() || !twin->footer()) continue;
        for (const char* f : {"PRZED", "SUMA"})
            if (twin->tableModel()->declaredChars(QLatin1String(f)) > 0 && task->tableModel()->declaredChars(QLatin1String(f)) > 0)
                twin->footerLabel(QLatin1String(f))->setText(task->footerLabel(QLatin1String(f))->text());
    }
}

void TfrmWPI::updateButtons()
{
    // The contracts view counts as having no task, which makes it read-only. Example for an
    // editable task: with an empty grid just the insert button works; with rows, insert, edit and
    // remove; once a line is in edit, just post and cancel.
    const bool task = currentTask() != 0 && !contractsView();
    const auto set = [&](const TLineButtons& b, bool editing, data::DataSet* d) {
        const bool rows = d && d->Active() && !d->IsEmpty();
        b.insert->setEnabled(editable_ && task && !editing);
        b.edit->setEnabled(editable_ && task && rows && !editing);
        b.remove->setEnabled(editable_ && task && rows && !editing);
        b.post->setEnabled(editable_ && editing);
        b.cancel->setEnabled(editable_ && editing);
    };
    set(navLimity, limits_.active, dm_.dsPlanyL);
    set(navNaklady, costs_.active, dm_.dsNakPoniesione);
    set(navGrPar, groups_.active, dm_.dsGrParPlany);
}

bool TfrmWPI::LeavePage(int from)
{
    QString question;
    // The index is that of the page being left. The current widget cannot be used, since the tab
    // has already changed when this is called.
    QWidget* page = pgWPI->widget(from);
    if (page == tabPlan && limits_.active)
        question = s("Plany limitów są w stanie edycji. Wprowadzone zmiany zostaną utracone.\n\rCzy chcesz kontynuować ?");
    else if (page == tabNaklady && costs_.active)
        question = s("Nakłady są w stanie edycji. Wprowadzone zmiany zostaną utracone.\n\rCzy chcesz kontynuować ?");
    else if (page == tabGrPar && groups_.active)
        question = s("Grupy nakładów są w stanie edycji. Wprowadzone zmiany zostaną utracone.\n\rCzy chcesz kontynuować ?");
    // No question means that no line on this page is in edit, and the change is allowed at once.
    // After a refusal the line stays in edit; after consent CancelWPIEdits forgets it.
    if (question.isEmpty()) return true;
    if (!ui::dialogs().confirmIrreversible(question)) return false;
    CancelWPIEdits();
    return true;
}

bool TfrmWPI::CanClose(int)
{
    // The window is still on its page here, so the current widget is asked, not lastPage_.
    // Returning false keeps the window open with the line still in edit. The result code is
    // ignored, so accepting and rejecting are treated alike.
    QString question;
    QWidget* page = pgWPI->currentWidget();
    if (page == tabPlan && limits_.active)
        question = s("Plany limitów są w stanie edycji. Wprowadzone zmiany zostaną utracone.\n\rCzy chcesz kontynuować ?");
    else if (page == tabNaklady && costs_.active)
        question = s("Nakłady są w stanie edycji. Wprowadzone zmiany zostaną utracone.\n\rCzy chcesz kontynuować ?");
    if (!question.isEmpty()) {
        if (!ui::dialogs().confirmIrreversible(question)) return false;
    }
    // An unsaved line of any grid is forgotten with the window.
    CancelWPIEdits();
    return true;
}

void ShowWPI(QWidget* parent)
{
    dictionaries::THourglass wait;
    // The holder must outlive the form, which uses the module up to its destructor. Locals are
    // destroyed in reverse order, so declaring it before the form ensures that; dtmWPI() is
    // dereferenced only after the holder has been tested.
    TDtmWPIHolder hold;
    if (!hold) return;  // the module told why
    TdtmWPI& dm = *dtmWPI();
    TfrmWPI form(dm, dm.Slw().Rights(), parent);
    // The hourglass covers opening the module and building the window. It is taken off before
    // exec, which does not return until the window closes.
    wait.restore();
    form.exec();
}

void RegisterWPI(core::TCommandRegistry& registry, QWidget* parent)
{
    // The command keeps the bare parent pointer, so the parent must live as long as the command
    // can be called. Arguments passed to the command are ignored.
    registry.Register(QStringLiteral("ShowWPI"), [parent](const QVariantList&) { ShowWPI(parent); });
}

}  // namespace tarvo::multiyear
