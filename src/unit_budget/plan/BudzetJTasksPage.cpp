/*
 * Shows the task changes proposed in the current version or request, and lets the operator
 * propose, edit, approve and unapprove them. buildTaskPage creates the controls, stores them in
 * the window and connects them, so it must run before the other methods. A command ends in
 * refreshTaskLists or UpdateTaskButtons: the first reopens the data module's two task datasets and
 * then calls the second, which works out the button states. ProposeTaskChange joins this page to
 * the positions: it puts a marker row into the editor's memory table, opens the task window, then
 * saves the positions or reloads them.
 */
#include "unit_budget/plan/BudzetJTasksPage.h"

#include "unit_budget/plan/BudzetJPageSupport.h"
#include "unit_budget/plan/frmBudzetJ.h"
#include "core/mainwindow/dmMain.h"
#include "platform/ui/DataGrid.h"
#include "core/Flows.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "dictionaries/tasks/frmZadania.h"
#include "unit_budget/plan/dtmBudzetJ.h"

#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tarvo::unit_budget {

using namespace budzetj;

namespace {

// Replacement for the task dialog. While it is empty, ProposeTaskChange opens
// dictionaries::ShowZadania instead.
TTaskWindow g_taskWindow;

}  // namespace

// The replacement is shared by all instances of the page, so it stays in force until another call
// sets it; an empty value brings the real dialog back.
void SetBudzetJTaskWindow(TTaskWindow window) { g_taskWindow = std::move(window); }

TBudzetJTasksPage::TBudzetJTasksPage(TfrmBudzetJ& w, TdtmBudzetJ& dm) : w_(w), dm_(dm) {}

// The returned page has no parent, so the caller must place it in a widget that will own it. The
// handlers capture this object but are tied to the window, so this object must live as long as the
// window can send signals.
QWidget* TBudzetJTasksPage::buildTaskPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabZadania"));
    auto* l = new QVBoxLayout(page);
    auto* kinds = new QGroupBox(QStringLiteral("Wyświeltaj zadania:"), page);
    auto* kl = new QHBoxLayout(kinds);
    w_.rbRzeczowe = new QRadioButton(QStringLiteral("Rzeczowe (dochody/wydatki)"));
    w_.rbFinansowe = new QRadioButton(QStringLiteral("Finansowe (przychody/rozchody)"));
    w_.rbRzeczowe->setChecked(true);
    kl->addWidget(w_.rbRzeczowe);
    kl->addWidget(w_.rbFinansowe);
    kl->addStretch();
    l->addWidget(kinds);
    w_.dbgrZadaniaWn = new ui::DataGrid(&dm_.qryZadaniaWn, page);
    w_.dbgrZadaniaWn->setObjectName(QStringLiteral("dbgrZadaniaWn"));
    w_.dbgrZadaniaWn->declareColumns({{QStringLiteral("sStatus"), QStringLiteral("Status"), 22},
                                   {QStringLiteral("ID_ZHIST"), QStringLiteral("Historia"), 8},
                                   {QStringLiteral("PRZEPLYW"), QStringLiteral("Przepływ"), 10, core::FlowNames()},
                                   {QStringLiteral("KOD_Z"), QStringLiteral("Kod"), 14},
                                   {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 50}});
    l->addWidget(w_.dbgrZadaniaWn);

    w_.pnlZadButtons = new QWidget(page);
    auto* bl = new QVBoxLayout(w_.pnlZadButtons);
    auto* bar = new QHBoxLayout;
    w_.btnNoweZad = Button(QStringLiteral("Nowe zadanie"), "btnNoweZad", w_.pnlZadButtons, bar);
    w_.btnNowaWerZad = Button(QStringLiteral("Nowa wersja"), "btnNowaWerZad", w_.pnlZadButtons, bar);
    w_.btnEdycjaZad = Button(QStringLiteral("Zmień"), "btnEdycjaZad", w_.pnlZadButtons, bar);
    w_.btnZatwierdzZad = Button(QStringLiteral("Zatwierdź zadanie"), "btnZatwierdzZad", w_.pnlZadButtons, bar);
    w_.btnZatwierdzZadWszystkie = Button(QStringLiteral("Zatwierdź wszystkie"), "btnZatwierdzZadWszystkie", w_.pnlZadButtons, bar);
    w_.btnOdtwierdzZad = Button(QStringLiteral("Odtwierdź zadanie"), "btnOdtwierdzZad", w_.pnlZadButtons, bar);
    bar->addStretch();
    bl->addLayout(bar);
    w_.pnlNowaWersjaZad = new QWidget(w_.pnlZadButtons);
    auto* nl = new QHBoxLayout(w_.pnlNowaWersjaZad);
    nl->addWidget(new QLabel(QStringLiteral("Wybierz zadanie:")));
    w_.lcZadAkt = new QComboBox(w_.pnlNowaWersjaZad);
    w_.lcZadAkt->setObjectName(QStringLiteral("lcZadAkt"));
    w_.lcZadAkt->setMinimumWidth(300);
    nl->addWidget(w_.lcZadAkt, 1);
    w_.btnZadWnOK = Button(QStringLiteral("Dodaj"), "btnZadWnOK", w_.pnlNowaWersjaZad, nl);
    w_.btnZadWnAnuluj = Button(QStringLiteral("Anuluj"), "btnZadWnAnuluj", w_.pnlNowaWersjaZad, nl);
    w_.chkKopiujZad = Box(QStringLiteral("Skopiuj dane z aktualnej wersji zadania"), true, nl);
    // The picker row stays hidden until "Nowa wersja" is clicked; UpdateTaskButtons hides it
    // again.
    w_.pnlNowaWersjaZad->setVisible(false);
    bl->addWidget(w_.pnlNowaWersjaZad);
    l->addWidget(w_.pnlZadButtons);

    // One handler serves both choices: it reads the state of rbFinansowe rather than asking which
    // button was clicked, then reopens the lists for kind "F" or "R".
    for (QRadioButton* r : {w_.rbRzeczowe, w_.rbFinansowe})
        ui::connectGuarded(r, &QRadioButton::clicked, &w_, [this](bool) {
            w_.TaskKind = w_.rbFinansowe->isChecked() ? QStringLiteral("F") : QStringLiteral("R");
            refreshTaskLists();
        });
    // The combo's index is used directly as a row number of qryZadAkt. This holds because
    // refreshTaskLists fills the combo in row order, without skipping a row.
    ui::connectGuarded(w_.lcZadAkt, qOverload<int>(&QComboBox::activated), &w_, [this](int i) { dm_.qryZadAkt.MoveToIndex(i); });
    ui::connectGuarded(w_.btnNoweZad, &QPushButton::clicked, &w_, [this] {
        w_.pnlNowaWersjaZad->setVisible(false);
        ProposeTaskChange(1);
        UpdateTaskButtons();
    });
    ui::connectGuarded(w_.btnNowaWerZad, &QPushButton::clicked, &w_, [this] { w_.pnlNowaWersjaZad->setVisible(true); });
    ui::connectGuarded(w_.btnZadWnAnuluj, &QPushButton::clicked, &w_, [this] { w_.pnlNowaWersjaZad->setVisible(false); });
    ui::connectGuarded(w_.btnZadWnOK, &QPushButton::clicked, &w_, [this] { btnZadWnOKClick(); });
    ui::connectGuarded(w_.btnEdycjaZad, &QPushButton::clicked, &w_, [this] {
        w_.pnlNowaWersjaZad->setVisible(false);
        ProposeTaskChange(4);
    });
    ui::connectGuarded(w_.btnZatwierdzZad, &QPushButton::clicked, &w_, [this] {
        if (!dm_.qryZadaniaWn.Active() || dm_.qryZadaniaWn.IsEmpty()) return;
        dm_.ApproveZadania(dm_.CurrentVersion(), dm_.qryZadaniaWn.FieldByName("ID_ZADANIA").AsInteger());
        refreshTaskLists();
    });
    // Passes 0 where the single approval passes a task's number, so no current proposal is needed
    // here.
    ui::connectGuarded(w_.btnZatwierdzZadWszystkie, &QPushButton::clicked, &w_, [this] {
        dm_.ApproveZadania(dm_.CurrentVersion(), 0);
        refreshTaskLists();
    });
    ui::connectGuarded(w_.btnOdtwierdzZad, &QPushButton::clicked, &w_, [this] { btnOdtwierdzZadClick(); });
    // Moving to another proposal also closes an open picker row, since UpdateTaskButtons hides it.
    ui::connectGuarded(w_.dbgrZadaniaWn->selectionModel(), &QItemSelectionModel::currentRowChanged, &w_,
                       [this](const QModelIndex&, const QModelIndex&) { UpdateTaskButtons(); });
    return page;
}

// Reopens both datasets for the chosen kind and rebuilds the picker from them. The current task is
// remembered first, because reopening loses the position; 0 means there was none and no search is
// made.
void TBudzetJTasksPage::refreshTaskLists()
{
    const int task = dm_.qryZadaniaWn.Active() && !dm_.qryZadaniaWn.IsEmpty() ? dm_.qryZadaniaWn.FieldByName("ID_ZADANIA").AsInteger() : 0;
    dm_.OpenTaskProposals(w_.TaskKind);
    if (task) dm_.qryZadaniaWn.Locate(QStringLiteral("ID_ZADANIA"), task);
    {
        // Keeps the combo silent while it is emptied and refilled, so that listeners don't see the
        // passing indexes.
        const QSignalBlocker block(w_.lcZadAkt);
        w_.lcZadAkt->clear();
        data::DataSet& a = dm_.qryZadAkt;
        for (int i = 0; i < a.RecordCount(); ++i)
            w_.lcZadAkt->addItem(a.ValueAt(i, a.FieldByName("KOD_Z").Index()).toString().trimmed() + QStringLiteral("  ") +
                              a.ValueAt(i, a.FieldByName("NAZWA").Index()).toString());
        // The dataset's own position is shown, so the combo and the row that btnZadWnOKClick reads
        // agree; -1 leaves the combo without a choice when there are no tasks.
        w_.lcZadAkt->setCurrentIndex(a.IsEmpty() ? -1 : a.CurrentIndex());
    }
    UpdateTaskButtons();
}

// Collects the facts about the current proposal, lets the window recompute its states, and passes
// both to TaskButtons, which decides what is enabled. The facts are cleared first, so nothing from
// the previous row remains when the list is empty or no version is current.
void TBudzetJTasksPage::UpdateTaskButtons()
{
    const int version = dm_.CurrentVersion();
    data::DataSet& w = dm_.qryZadaniaWn;
    w_.taskFacts_ = {};
    w_.taskFacts_.exists = w.Active() && !w.IsEmpty();
    if (w_.taskFacts_.exists && version) {
        const QVariantMap p{{QStringLiteral("ID_UCHWALY"), version}, {QStringLiteral("ID_ZADANIA"), w.FieldByName("ID_ZADANIA").AsInteger()}};
        // Approved tasks carry the version's number in ID_UCHWALY, proposals the same number
        // negated: for version 57, 57 and -57. This query counts the approved rows of the current
        // task; a failed query counts as 0.
        const db::SqlResult approved = dm_.Main().QueryValue(
            QStringLiteral("select count(*) as WARTOSC from PB_ZADANIA where ID_ZADANIA=:ID_ZADANIA and ID_UCHWALY=:ID_UCHWALY"), p);
        w_.taskFacts_.approvedRows = approved.ok() ? approved.value.toInt() : 0;
        // Looks across the whole version, not just the current task: it counts proposals under the
        // negated number that have no row of the same task under the positive one. With tasks 3
        // and 4 under -57 and only task 3 under 57, the count is 1 and the flag is set. A failed
        // query leaves it unset.
        const db::SqlResult open = dm_.Main().QueryValue(
            QStringLiteral("select count(z1.ID_ZADANIA) as WARTOSC from PB_ZADANIA z1 where z1.ID_UCHWALY=-:ID_UCHWALY and not exists"
                           " (select z2.ID_ZADANIA from PB_ZADANIA z2 where z1.ID_ZADANIA=z2.ID_ZADANIA and z2.ID_UCHWALY=:ID_UCHWALY )"),
            {{QStringLiteral("ID_UCHWALY"), version}});
        w_.taskFacts_.unapprovedProposals = open.ok() && open.value.toInt() > 0;
    }
    // Must stand between the two halves: the task facts are complete before it, and states_ is
    // copied just after it.
    w_.UpdateStates();
    TTaskButtonFacts f;
    f.states = w_.states_;
    f.proposalsEmpty = !w_.taskFacts_.exists;
    // The owner of the proposals is the request in request mode and the version otherwise. Without
    // one the status is passed as -1, which is no STATUS code, and the owner counts as not
    // approved.
    const data::DataSet& owner = w_.IsWnioskiMode() ? static_cast<const data::DataSet&>(dm_.qryWnioski) : dm_.qryBudzetJ;
    const bool hasOwner = w_.IsWnioskiMode() ? dm_.CurrentWniosek() != 0 : version != 0;
    f.ownerStatus = hasOwner ? owner.FieldByName("STATUS").AsInteger() : -1;
    f.ownerApproved = hasOwner && FieldSet(owner, "DATAZATW");
    w_.taskButtons_ = TaskButtons(f);
    w_.btnNoweZad->setEnabled(w_.taskButtons_.noweZadanie);
    w_.btnNowaWerZad->setEnabled(w_.taskButtons_.nowaWersja);
    // Visibility follows the picker's content and enabling follows the rules, so the button
    // disappears when there is no task to make a new version of.
    w_.btnNowaWerZad->setVisible(dm_.qryZadAkt.Active() && !dm_.qryZadAkt.IsEmpty());
    w_.btnEdycjaZad->setText(w_.taskButtons_.zmienCaption);
    w_.btnEdycjaZad->setEnabled(w_.taskButtons_.zmien);
    w_.btnZatwierdzZad->setEnabled(w_.taskButtons_.zatwierdz);
    w_.btnZatwierdzZadWszystkie->setEnabled(w_.taskButtons_.zatwierdzWszystkie);
    w_.btnOdtwierdzZad->setEnabled(w_.taskButtons_.odtwierdz);
    w_.pnlNowaWersjaZad->setVisible(false);
}

// Starts a new version of the picked task unless a newer proposal exists for it, in which case the
// operator is only told so. The tick chooses mode 3 (copy the current data) or mode 2 (don't
// copy).
void TBudzetJTasksPage::btnZadWnOKClick()
{
    data::DataSet& a = dm_.qryZadAkt;
    if (!a.Active() || a.IsEmpty()) return;
    if (dm_.NewerTaskProposalExists(a.FieldByName("ID_ZADANIA").AsInteger(), a.FieldByName("ID_ZHIST").AsInteger(), dm_.CurrentJb())) {
        ui::dialogs().information(kNewerTaskVersionExists);
    } else {
        ProposeTaskChange(w_.chkKopiujZad->isChecked() ? 3 : 2);
        w_.pnlNowaWersjaZad->setVisible(false);
    }
    UpdateTaskButtons();
}

// Unapproves the current task only after an explicit Yes. The lists are read again after either
// answer.
void TBudzetJTasksPage::btnOdtwierdzZadClick()
{
    if (!dm_.qryZadaniaWn.Active() || dm_.qryZadaniaWn.IsEmpty()) return;
    if (ui::dialogs().ask(ui::DialogKind::Confirmation, kAskUnapproveTask, {ui::Button::Yes, ui::Button::Cancel}, ui::Button::Cancel) ==
        ui::Button::Yes)
        dm_.UnapproveZadanie(dm_.CurrentVersion(), dm_.qryZadaniaWn.FieldByName("ID_ZADANIA").AsInteger());
    refreshTaskLists();
}

// Modes: 1 proposes a new task, 2 and 3 a new version of the task picked in qryZadAkt, 4 edits the
// current proposal. Nothing happens without a current version, or when modes 2 to 4 have no source
// row; both checks come before the marker is added, so an early return leaves the positions
// untouched.
void TBudzetJTasksPage::ProposeTaskChange(int proposeMode)
{
    const int version = dm_.CurrentVersion();
    const int unit = dm_.CurrentJb();
    if (!version) return;
    int task = 0, hist = 0;
    if (proposeMode == 2 || proposeMode == 3 || proposeMode == 4) {
        data::DataSet& from = proposeMode == 4 ? static_cast<data::DataSet&>(dm_.qryZadaniaWn) : dm_.qryZadAkt;
        if (!from.Active() || from.IsEmpty()) return;
        task = from.FieldByName("ID_ZADANIA").AsInteger();
        hist = from.FieldByName("ID_ZHIST").AsInteger();
    }
    data::MemTable& m = w_.editor_->memBudzet_J_POZ;
    int markerIdd = 0;
    // Modes 1 to 3 add a marker row with flow "Z"; STAT_KONTR is "N" for a new task and "Z" for a
    // new version. In mode 1 the task and history numbers are still 0. The row's idd is kept so
    // that it can be found again after the dialog.
    if (proposeMode <= 3) {
        m.Append();
        m.FieldByName("ID_ZADANIA").SetValue(task);
        m.FieldByName("PRZEPLYW").SetValue(QStringLiteral("Z"));
        m.FieldByName("STAT_KONTR").SetValue(proposeMode == 1 ? QStringLiteral("N") : QStringLiteral("Z"));
        m.FieldByName("ID_ZHIST").SetValue(hist);
        m.Post();
        markerIdd = m.FieldByName("idd").AsInteger();
    }
    QString status;
    // Searched by task and history because mode 4 adds no marker: its status comes from a row
    // already holding that pair, and stays empty when there is none.
    if (m.Active() && m.Locate(QStringLiteral("ID_ZADANIA;ID_ZHIST"), QVariantList{task, hist}))
        status = m.FieldByName("STAT_KONTR").AsString();
    const TTaskWindow& window = g_taskWindow;
    const int got = window ? window(proposeMode, task, hist, status, w_.TaskKind, unit, version)
                           : dictionaries::ShowZadania(proposeMode, task, hist, status, w_.TaskKind, unit, version, &w_);
    // Puts the unit and version lists back on the rows that were current before the dialog, ahead
    // of the save or reload below.
    dm_.qryJB.Locate(QStringLiteral("ID_JB"), unit);
    dm_.qryBudzetJ.Locate(QStringLiteral("IDSPRAW"), version);
    // A result of 1 or more means the change was accepted. In mode 1 it is also the new task's
    // number, which replaces the 0 in the marker: a result of 812 turns task 0 into task 812
    // before the positions are saved.
    if (got >= 1) {
        if (proposeMode == 1 && m.Locate(QStringLiteral("idd"), markerIdd)) {
            m.Edit();
            m.FieldByName("ID_ZADANIA").SetValue(got);
            m.Post();
        }
        w_.SavePositions();
    } else if (proposeMode <= 3) {
        w_.LoadPositions();
    }
    refreshTaskLists();
}

}  // namespace tarvo::unit_budget
