/*
 * Runs a modal window with five tabs over the TdtmBudzetO module: plan versions, unit plans, the
 * calculated plan with its totals, reports, and opening balances. Most buttons call TBudzetOWork,
 * after which the window sets its buttons and labels again from what work_ reports. The module in
 * turn calls versionChanged through OnVersionChanged and holds a pointer to State, so the
 * destructor has to detach both. GoToPage decides whether a tab may be entered, and page_ keeps
 * the last one accepted. The plan and report tabs stay hidden until CalcPlan has run with at least
 * one unit plan chosen.
 */
#include "organ_budget/frmBudzetO.h"

#include "core/Profile.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/dtmSlwB.h"
#include "organ_budget/frmBudzetORaporty.h"
#include "organ_budget/frmKonntrolaB.h"
#include "platform/data/TableModel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tarvo::organ_budget {

namespace {

// Non-null only while the form on the stack of ShowBudzetO exists; the Global guard there sets and
// clears it.
TfrmBudzetO* g_form = nullptr;

// Section and entry of the profile in which the state of cbGrosze is kept as YES or NO from one
// window to the next.
const QString kSettings = QStringLiteral("Settings");
const QString kGroszeKey = QStringLiteral("BOrg_gr_scr");

// The combo index is cast straight to the enum, so the items in approvalBox must stand in the
// order of the TApprovalChoice values. An item inserted in the middle would shift the meaning of
// those after it.
TApprovalChoice approvalOf(const QComboBox* box) { return static_cast<TApprovalChoice>(box->currentIndex()); }

QComboBox* approvalBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    // Qt makes the first item of a so far empty combo box current, so the box starts at index 0
    // and approvalOf does not get -1.
    box->addItems({QStringLiteral("wszystkie"), QStringLiteral("zakończone"), QStringLiteral("niezakończone")});
    return box;
}

QPushButton* button(const QString& caption, QWidget* parent, const QString& hint = {})
{
    auto* b = new QPushButton(caption, parent);
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

// The captions go into the field definitions of the dataset, not into the grid, so they belong to
// the dataset itself. Pairing stops at the shorter list, and a field that FindField does not find
// gets no caption, though setColumns still receives its name.
void setHeaders(ui::DataGrid* grid, const QStringList& fields, const QStringList& captions)
{
    data::DataSet* ds = grid->tableModel()->dataSet();
    for (int i = 0; i < captions.size() && i < fields.size(); ++i)
        if (data::Field* f = ds->FindField(fields[i])) f->Def().displayLabel = captions[i];
    grid->tableModel()->setColumns(fields);
}

}  // namespace

TfrmBudzetO* frmBudzetO() { return g_form; }

// Builds the tabs first, then opens the data and sets the starting state. dm is kept by reference
// and, like ini when it is given, is used again in the destructor, so both must outlive the
// window.
TfrmBudzetO::TfrmBudzetO(TdtmBudzetO& dm, const TBudzetORights& rights, core::TProfile* ini, QWidget* parent)
    : QDialog(parent), dm_(dm), ini_(ini), work_(std::make_unique<TBudzetOWork>(dm))
{
    setObjectName(QStringLiteral("frmBudzetO"));
    setWindowTitle(QStringLiteral("Budżet organu"));
    work_->Rights = rights;
    dm_.Window = &State;
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    lblUchwala = new QLabel(this);
    lblWersja = new QLabel(this);
    head->addWidget(lblUchwala);
    head->addStretch();
    head->addWidget(lblWersja);
    layout->addLayout(head);

    Pages = new QTabWidget(this);
    // The order of the five additions gives the tab indexes: versions 0, unit plans 1, plan 2,
    // reports 3, balances 4. The pg constants are passed to Pages as such indexes and have to
    // agree with it.
    buildVersionsPage();
    buildUnitPlansPage();
    buildPlanPage();
    Raporty = new TfrmBudzetORaporty(dm_, BudzetODrukEnv(dm_), &Selections, Pages);
    Pages->addTab(Raporty, QStringLiteral("Raporty i wydruki"));
    buildBalancesPage();
    layout->addWidget(Pages, 1);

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
        SetButtonsByStatus();
    });

    // Opening.
    const TUchwala u = dm_.CurrentUchwala();
    lblUchwala->setText(QStringLiteral("Uchwała %1 z dnia %2")
                            .arg(dm_.Main().qryUchwaly.FieldByName("NR_U").AsString(), u.dataU.toString(QStringLiteral("yyyy-MM-dd"))));
    State.ScreenFlow = QStringLiteral("D");
    dm_.ScreenFlow = State.ScreenFlow;
    // The dictionary module may be absent, and then the flow is simply not passed on. The
    // destructor hands it an empty string to undo this setting.
    if (dictionaries::TdtmSlwB* slw = dictionaries::dtmSlwB()) slw->SetOrganReportFlows(State.ScreenFlow);
    // Set only now because versionChanged uses work_, the labels and the tabs, and the opening and
    // filtering below may already lead to a call.
    dm_.OnVersionChanged = [this] { versionChanged(); };
    if (!dm_.qryBudzetO.Active()) dm_.qryBudzetO.Open();
    // The filter comes before First, so that the cursor is placed on the first row the filter lets
    // through.
    ApplyVersionFilter();
    setPageVisible(pgPlan, false);
    setPageVisible(pgReports, false);
    dm_.qryBudzetO.First();
    // With podtyp 0 there are no versions to handle: saving and choosing are hidden and the window
    // moves to the unit plans. The move comes before the versions tab is hidden, since hiding the
    // current tab would let Qt pick the next one itself.
    if (u.podtyp == 0) {
        for (QWidget* w : std::initializer_list<QWidget*>{btnZapisz, btnZapiszNowa, btnWszystkie, btnZadne, btnOstat})
            w->setVisible(false);
        GoToPage(pgUnitPlans);
        setPageVisible(pgVersions, false);
    }
    if (ini_) {
        // The section and the entry are selected first and the read then refers to them. Any text
        // other than exactly YES leaves the box unticked.
        ini_->SetSection(kSettings);
        ini_->SetEntry(kGroszeKey);
        cbGrosze->setChecked(ini_->GetText() == QLatin1String("YES"));
    }
    // Called directly so that labels, buttons and the balances tab are right at the start, whether
    // or not the steps above triggered the callback.
    versionChanged();
    Raporty->FormShow();
    // Connected last, so the tab changes made while opening do not come in through the signal.
    // When GoToPage refuses, Qt has already switched, so the tab is set back to page_ with signals
    // blocked; otherwise setting it back would call this slot again.
    ui::connectGuarded(Pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (!GoToPage(page)) {
            const QSignalBlocker block(Pages);
            Pages->setCurrentIndex(page_);
        }
    });
    resize(980, 640);
}

TfrmBudzetO::~TfrmBudzetO()
{
    if (ini_) {
        ini_->SetSection(kSettings);
        ini_->SetEntry(kGroszeKey);
        ini_->SetText(cbGrosze->isChecked() ? QStringLiteral("YES") : QStringLiteral("NO"));
    }
    // The callback captures this and Window points at a member. ShowBudzetO releases the module
    // only after the form is gone, so both are cleared here to leave nothing pointing into a
    // destroyed window.
    dm_.OnVersionChanged = nullptr;
    dm_.Window = nullptr;
    if (dictionaries::TdtmSlwB* slw = dictionaries::dtmSlwB()) slw->SetOrganReportFlows(QString());
}

void TfrmBudzetO::buildVersionsPage()
{
    auto* page = new QWidget(Pages);
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    gridVersions = new ui::DataGrid(&dm_.qryBudzetO, page);
    setHeaders(gridVersions, {QStringLiteral("c_status"), QStringLiteral("WERSJA"), QStringLiteral("DATAROZP"), QStringLiteral("DATAZATW")},
               {QStringLiteral("Status"), QStringLiteral("Wersja"), QStringLiteral("Rozpoczęcie"), QStringLiteral("Zatwierdzenie")});
    // Row colours by status: a bosFinal row is red on yellow, or yellow on blue when it is the
    // current row; bosAdopted is bold and bosArchived takes the disabled text colour.
    gridVersions->tableModel()->cellRole = [this](int row, int column, int role) -> QVariant {
        const data::DataSet& ds = dm_.qryBudzetO;
        const int status = ds.ValueAt(row, ds.FieldByName("STATUS").Index()).toInt();
        const bool approved = !ds.ValueAt(row, ds.FieldByName("DATAZATW").Index()).isNull();
        const bool selected = row == ds.CurrentIndex();
        if (role == Qt::FontRole && status == bosAdopted) {
            QFont f = font();
            f.setBold(true);
            return f;
        }
        if (role == Qt::BackgroundRole && status == bosFinal) return QColor(selected ? Qt::blue : Qt::yellow);
        if (role == Qt::ForegroundRole) {
            if (status == bosFinal) return QColor(selected ? Qt::yellow : Qt::red);
            if (status == bosArchived) return palette().color(QPalette::Disabled, QPalette::WindowText);
            // Column 3 is DATAZATW. Without an approval date its text gets the background's Base
            // colour and so does not stand out. Final and archived rows have returned above and
            // keep their own colour.
            if (column == 3 && !approved) return palette().color(QPalette::Base);
        }
        return {};
    };
    gridVersions->setContextMenuPolicy(Qt::CustomContextMenu);
    ui::connectGuarded(gridVersions, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* verify = menu.addAction(QStringLiteral("Weryfikacja ..."));
        // For a scroll area the point is relative to the viewport, so the viewport maps it to the
        // screen. exec returns null when the menu is dismissed, which differs from verify, and
        // nothing happens.
        if (menu.exec(gridVersions->viewport()->mapToGlobal(at)) == verify) ShowKontrolaB(dm_.SelectedVersion(), 0, this);
    });
    left->addWidget(gridVersions, 1);
    memUwagi = new QTextEdit(page);
    memUwagi->setReadOnly(true);
    left->addWidget(memUwagi);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* box = new QGroupBox(QStringLiteral("Pokaż projekty"), page);
    auto* boxLayout = new QVBoxLayout(box);
    cbFinal = new QCheckBox(QStringLiteral("wersja ostateczna"), box);
    cbWorking = new QCheckBox(QStringLiteral("wersja robocza"), box);
    cbArchived = new QCheckBox(QStringLiteral("wersja robocza archiwalna"), box);
    // The archive box stays clear, so the first ApplyVersionFilter asks for VersionStatusSet(true,
    // true, false).
    cbFinal->setChecked(true);
    cbWorking->setChecked(true);
    cbApproval = approvalBox(box);
    auto* apply = button(QStringLiteral("Zastosuj"), box);
    for (QWidget* w : std::initializer_list<QWidget*>{cbFinal, cbWorking, cbArchived, cbApproval, apply}) boxLayout->addWidget(w);
    right->addWidget(box);
    btnNowaZmiana = button(QStringLiteral("Nowa zmiana"), page);
    btnOstateczna = button(QStringLiteral("Wersja ostateczna"), page);
    btnArchiwum = button(QStringLiteral("Przenieś do archiwum"), page);
    btnUsun = button(QStringLiteral("Usuń wersję"), page);
    btnZatwierdz = button(QStringLiteral("Zatwierdź"), page);
    for (QWidget* w : std::initializer_list<QWidget*>{btnNowaZmiana, btnOstateczna, btnArchiwum, btnUsun, btnZatwierdz}) right->addWidget(w);
    right->addStretch();
    layout->addLayout(right);
    Pages->addTab(page, QStringLiteral("Plany organu"));

    // The boxes and the approval list have no signals of their own connected; a change in them
    // counts only after "Zastosuj".
    ui::connectGuarded(apply, &QPushButton::clicked, this, [this] {
        ApplyVersionFilter();
        SetButtonsByStatus();
    });
    // Makes a slot that runs one TBudzetOWork operation and then refreshes the buttons. The bool
    // result is dropped, so the buttons are worked out again even when the operation reports
    // false. op is copied into the inner lambda, which lets the slot outlive this local factory.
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
    ui::connectGuarded(gridPlanyJ, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) {
        // The count is redrawn only when ToggleChoice returns true; a double click that changes
        // nothing leaves the label alone.
        if (work_->ToggleChoice()) ShowChosenCount();
    });
    left->addWidget(gridPlanyJ, 1);
    lblWybrano = new QLabel(page);
    left->addWidget(lblWybrano);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    btnLicz = button(QStringLiteral("Licz plan organu"), page);
    btnZapiszNowa = button(QStringLiteral("Zapisz jako nową wersję"), page);
    btnZapisz = button(QStringLiteral("Zapisz"), page);
    btnWszystkie = button(QStringLiteral("Wszystkie"), page, QStringLiteral("Zaznacz wszystkie"));
    btnZadne = button(QStringLiteral("Żadne"), page, QStringLiteral("Usuń zaznaczenie"));
    btnOstat = button(QStringLiteral("OSTAT"), page, QStringLiteral("Zaznacz wszystkie wersje ostateczne"));
    for (QWidget* w : std::initializer_list<QWidget*>{btnLicz, btnZapiszNowa, btnZapisz, btnWszystkie, btnZadne, btnOstat}) right->addWidget(w);
    right->addStretch();
    layout->addLayout(right);
    Pages->addTab(page, QStringLiteral("Plany jednostkowe"));

    ui::connectGuarded(btnLicz, &QPushButton::clicked, this, &TfrmBudzetO::CalcPlan);
    // This slot and the next differ only in the first argument of SaveVersion: false for "Zapisz",
    // true for "Zapisz jako nową wersję". Both refresh the version buttons and the count of chosen
    // plans.
    ui::connectGuarded(btnZapisz, &QPushButton::clicked, this, [this] {
        work_->SaveVersion(false, true);
        SetButtonsByStatus();
        ShowChosenCount();
    });
    ui::connectGuarded(btnZapiszNowa, &QPushButton::clicked, this, [this] {
        work_->SaveVersion(true, true);
        SetButtonsByStatus();
        ShowChosenCount();
    });
    // Like the factory on the versions page, but for operations without a result, and it redraws
    // the count instead of the version buttons.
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

void TfrmBudzetO::buildPlanPage()
{
    auto* page = new QWidget(Pages);
    auto* layout = new QVBoxLayout(page);
    cbGrosze = new QCheckBox(QStringLiteral("w groszach"), page);
    layout->addWidget(cbGrosze);
    PlanPages = new QTabWidget(page);
    gridPlan = new ui::DataGrid(&dm_.qryBOrg0, PlanPages);
    PlanPages->addTab(gridPlan, QStringLiteral("Dochody i wydatki"));
    gridPlan->setContextMenuPolicy(Qt::CustomContextMenu);
    ui::connectGuarded(gridPlan, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* print = menu.addAction(QStringLiteral("Wydruk roboczy"));
        // The constructor creates Raporty after this page. The lambda captures this and reads the
        // member at the time of the click; a copy of the pointer taken here would not be the
        // finished page.
        if (menu.exec(gridPlan->viewport()->mapToGlobal(at)) == print) Raporty->mnuPrintClick();
    });
    auto* razem = new QWidget(PlanPages);
    auto* razemLayout = new QVBoxLayout(razem);
    tblSumy = new QTableWidget(razem);
    tblSumy->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblSumy->setSelectionBehavior(QAbstractItemView::SelectRows);
    razemLayout->addWidget(tblSumy, 1);
    lblPanel = new QLabel(razem);
    razemLayout->addWidget(lblPanel);
    btnUsunZaznSumy = button(QStringLiteral("Usuń zaznaczenie"), razem);
    btnUsunZaznSumy->setVisible(false);
    razemLayout->addWidget(btnUsunZaznSumy);
    PlanPages->addTab(razem, QStringLiteral("RAZEM"));
    layout->addWidget(PlanPages, 1);
    Pages->addTab(page, QStringLiteral("Plan organu"));
    // Table row r is filled from Sumy.Rows()[r], so the row of the signal can go straight to
    // Toggle. Sorting the table on its own would break that match.
    ui::connectGuarded(tblSumy, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { ToggleSumyMark(row); });
    ui::connectGuarded(tblSumy, &QTableWidget::currentCellChanged, this, [this](int, int, int, int) { ShowSumy(); });
    ui::connectGuarded(btnUsunZaznSumy, &QPushButton::clicked, this, [this] {
        Sumy.ClearMarks();
        ShowSumy();
    });
}

void TfrmBudzetO::buildBalancesPage()
{
    auto* page = new QWidget(Pages);
    auto* layout = new QVBoxLayout(page);
    gridStP = new ui::DataGrid(&work_->memStP, page);
    setHeaders(gridStP, {QStringLiteral("KOD_JB"), QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"), QStringLiteral("VAL_R1")},
               {QStringLiteral("Kod JB"), QStringLiteral("Dział"), QStringLiteral("Rozdział"), QStringLiteral("Stan na początek roku")});
    gridStP->tableModel()->setEditable(true);
    layout->addWidget(gridStP, 1);
    auto* buttons = new QHBoxLayout;
    btnWczytaj = button(QStringLiteral("Wczytaj"), page);
    btnZapiszStP = button(QStringLiteral("Zapisz"), page);
    // Saving is possible only while memStP has rows. Both slots below test this again, because
    // loading may bring none and saving may change the set.
    btnZapiszStP->setEnabled(false);
    buttons->addStretch();
    buttons->addWidget(btnWczytaj);
    buttons->addWidget(btnZapiszStP);
    layout->addLayout(buttons);
    Pages->addTab(page, QStringLiteral("Stany początkowe"));
    ui::connectGuarded(btnWczytaj, &QPushButton::clicked, this, [this] {
        work_->LoadInitialBalances();
        btnZapiszStP->setEnabled(!work_->memStP.IsEmpty());
    });
    ui::connectGuarded(btnZapiszStP, &QPushButton::clicked, this, [this] {
        work_->SaveInitialBalances();
        btnZapiszStP->setEnabled(!work_->memStP.IsEmpty());
    });
}

void TfrmBudzetO::ToggleSumyMark(int row)
{
    Sumy.Toggle(row);
    ShowSumy();
}

// Redraws the table and the label under it in full from Sumy. It runs after a calculation, after
// marks change and whenever the current cell moves, because the panel depends on the current row.
void TfrmBudzetO::ShowSumy()
{
    const bool plan = dm_.CurrentUchwala().isPlan();
    // Formats for display only and follows cbGrosze at the time of the call: 1234.56 becomes
    // "1234.56" when it is ticked and "1235" when it is not.
    const auto money = [&](const tarvo::Decimal& d) {
        return cbGrosze->isChecked() ? QString::number(d.toDouble(), 'f', 2) : QString::number(d.toDouble(), 'f', 0);
    };
    const QStringList heads = plan ? QStringList{QStringLiteral("Typ"), QStringLiteral("Nazwa"), QStringLiteral("PLAN D"), QStringLiteral("PLAN W"),
                                                 QStringLiteral("D-W")}
                                   : QStringList{QStringLiteral("Typ"), QStringLiteral("Nazwa"), QStringLiteral("D"), QStringLiteral("W"),
                                                 QStringLiteral("D-W")};
    // currentCellChanged is connected to this method, so clearing and filling the table or setting
    // the current cell without the blocker could call it again from within itself.
    const QSignalBlocker block(tblSumy);
    // Remembered before the rebuild, because clear() drops the items and the current cell is put
    // back further down. It is -1 when no cell was current.
    const int current = tblSumy->currentRow();
    tblSumy->clear();
    tblSumy->setColumnCount(heads.size());
    tblSumy->setHorizontalHeaderLabels(heads);
    tblSumy->setRowCount(int(Sumy.Rows().size()));
    for (int r = 0; r < int(Sumy.Rows().size()); ++r) {
        const TUnitTypeSums::Row& row = Sumy.Rows()[r];
        const TTypeAmounts& a = row.amounts;
        // For a plan the two amounts come from v[0] and v[2], otherwise from D() and W(). The last
        // column is DW() in both cases. The cells must stay in the order of heads.
        const QStringList cells = {row.typ, row.nazwa, money(plan ? a.v[0] : a.D()), money(plan ? a.v[2] : a.W()), money(a.DW())};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (row.marked) item->setBackground(QColor(Qt::green));
            tblSumy->setItem(r, c, item);
        }
    }
    if (current >= 0) tblSumy->setCurrentCell(current, 0);
    // Panel needs a row index, so having no current row (-1) is turned into row 0.
    const TTypeAmounts panel = Sumy.Panel(tblSumy->currentRow() < 0 ? 0 : tblSumy->currentRow());
    // The count is filled in first and takes %1; the three-argument call then puts the amounts
    // into the lowest markers left, %2 to %4.
    lblPanel->setText(QStringLiteral("RAZEM (%1):  D-W %2   P-R %3   DP-WR %4")
                          .arg(Sumy.Licznik())
                          .arg(money(panel.DW()), money(panel.PR()), money(panel.DPWR())));
    QPalette p = lblPanel->palette();
    // One amount below zero turns the whole line red: D-W 100, P-R -5 and DP-WR 0 give red, while
    // zeros alone do not. The normal colour comes from the window's palette, since the label's own
    // may still be red from the last call.
    const bool negative = panel.DW() < tarvo::Decimal::fromInt(0, 4) || panel.PR() < tarvo::Decimal::fromInt(0, 4) ||
                          panel.DPWR() < tarvo::Decimal::fromInt(0, 4);
    p.setColor(QPalette::WindowText, negative ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    lblPanel->setPalette(p);
    btnUsunZaznSumy->setVisible(Sumy.Licznik() > 0);
}

void TfrmBudzetO::setPageVisible(int page, bool visible) { Pages->setTabVisible(page, visible); }

// work_ decides and the window only applies the answer. It has to be called after each step that
// may change the selected version or its status, as the buttons do not follow the data themselves.
void TfrmBudzetO::SetButtonsByStatus()
{
    const TVersionButtons b = work_->SetButtonsByStatus();
    btnZatwierdz->setEnabled(b.approve);
    btnUsun->setEnabled(b.remove);
    btnNowaZmiana->setEnabled(b.newChange);
    btnOstateczna->setEnabled(b.makeFinal);
    btnArchiwum->setEnabled(b.archive);
}

void TfrmBudzetO::ShowChosenCount()
{
    lblWybrano->setText(work_->ChosenCountLabel());
    QPalette p = lblWybrano->palette();
    // Red stands for a count for which ChosenCountEqual() is false. The normal colour is read from
    // the window and not from the label, whose palette may still hold the red of an earlier call.
    p.setColor(QPalette::WindowText, work_->ChosenCountEqual() ? palette().color(QPalette::WindowText) : QColor(Qt::red));
    lblWybrano->setPalette(p);
}

// Runs when the module reports another version and once from the constructor. The unit plans are
// reloaded only while their tab is open; otherwise GoToPage loads them on entry.
void TfrmBudzetO::versionChanged()
{
    if (page_ == pgUnitPlans) {
        dm_.LoadPlanyJ();
        ShowChosenCount();
    }
    SetButtonsByStatus();
    setPageVisible(pgBalances, work_->HasInitialBalances());
    // Zero means that no version is selected. The label and the remarks are then emptied without
    // reading the dataset's fields.
    const int version = dm_.SelectedVersion();
    lblWersja->setText(version ? QStringLiteral("%1, wersja %2")
                                     .arg(dm_.qryBudzetO.FieldByName("c_status").AsString(),
                                          dm_.qryBudzetO.FieldByName("WERSJA").AsString())
                               : QString());
    memUwagi->setPlainText(version ? dm_.qryBudzetO.FieldByName("UWAGI").AsString() : QString());
}

bool TfrmBudzetO::GoToPage(int page)
{
    // The one refusal: leaving the versions tab while podtyp is not 0 and the version list is
    // closed or empty. page_ is then unchanged, which lets the caller put the tab back.
    if (page_ == pgVersions && page != pgVersions && dm_.CurrentUchwala().podtyp != 0 &&
        (!dm_.qryBudzetO.Active() || dm_.qryBudzetO.IsEmpty()))
        return false;
    page_ = page;
    // When the call comes from the tab signal the index already matches. A direct call, as in the
    // constructor, moves the tab here with signals blocked so that it does not enter this method a
    // second time.
    if (Pages->currentIndex() != page) {
        const QSignalBlocker block(Pages);
        Pages->setCurrentIndex(page);
    }
    if (page == pgUnitPlans) {
        dm_.LoadPlanyJ();
        ApplyUnitPlanFilter();
        ShowChosenCount();
        // With podtyp 0 the constructor hid these buttons for good; without this test setVisible
        // would bring some of them back.
        if (dm_.CurrentUchwala().podtyp != 0) {
            const bool adopted = work_->SelectedAdopted();
            const bool write = work_->Rights.bo == core::rlReadWrite;
            btnZapisz->setEnabled(write);
            btnZapiszNowa->setEnabled(write);
            // Adoption hides the three choice buttons, while missing write rights hide only this
            // one and disable both save buttons. A reader of a version not yet adopted still sees
            // "Wszystkie" and "Żadne".
            btnOstat->setVisible(write && !adopted);
            btnWszystkie->setVisible(!adopted);
            btnZadne->setVisible(!adopted);
        }
    }
    return true;
}

void TfrmBudzetO::ApplyVersionFilter()
{
    // State is written before Refilter, which takes no arguments; the module can reach State
    // through the Window pointer set in the constructor.
    State.VersionStatusFilter = VersionStatusSet(cbFinal->isChecked(), cbWorking->isChecked(), cbArchived->isChecked());
    State.VersionApproval = approvalOf(cbApproval);
    dm_.qryBudzetO.Refilter();
}

void TfrmBudzetO::ApplyUnitPlanFilter()
{
    // The unit plans have no filter widgets here, so the set is fixed: final and working versions,
    // no archived ones, with any approval.
    State.UnitPlanStatusFilter = VersionStatusSet(true, true, false);
    State.UnitPlanApproval = TApprovalChoice::All;
    dm_.memPlanyJ.Refilter();
}

void TfrmBudzetO::CalcPlan()
{
    // Without a chosen unit plan nothing is calculated, and the totals and tabs of an earlier run
    // stay as they are.
    if (dm_.ChosenSet().empty()) {
        ui::dialogs().warning(kNoUnitPlanChosen);
        return;
    }
    {
        // The block ends the wait cursor before the results are shown. Rebuild comes after
        // CalcPlanOrganu because it reads the datasets of the module that has just calculated.
        ui::WaitCursor cursor;
        dm_.CalcPlanOrganu();
        Sumy.Rebuild(dm_.qryPB_S_JB_TYPY, dm_.qryBOsumy);
    }
    ShowSumy();
    setPageVisible(pgReports, true);
    setPageVisible(pgPlan, true);
    // The tab is made visible first and selected afterwards. The change goes through the
    // currentChanged signal, so GoToPage also brings page_ up to date.
    Pages->setCurrentIndex(pgPlan);
}

void ShowBudzetO(const TBudzetORights& rights, core::TProfile* ini, QWidget* parent)
{
    ui::WaitCursor cursor;
    if (!AcquireDtmBudzetO()) return;
    // Reverse destruction clears g_form, destroys the form and only then releases the module. The
    // form's destructor still writes to the module and to ini, so this guard must stay above the
    // form.
    struct Release {
        ~Release() { ReleaseDtmBudzetO(); }
    } release;
    TfrmBudzetO form(*dtmBudzetO(), rights, ini, parent);
    struct Global {
        explicit Global(TfrmBudzetO* f) { g_form = f; }
        ~Global() { g_form = nullptr; }
    } global(&form);
    // The constructor opens the data under the wait cursor; it is restored before exec so that the
    // user does not work under it.
    cursor.restore();
    form.exec();
}

}  // namespace tarvo::organ_budget
