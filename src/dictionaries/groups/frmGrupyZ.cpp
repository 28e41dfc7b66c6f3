/*
 * Builds and runs the modal two-page window in which task groups are edited and tasks are put into
 * or taken out of the current group. The grids and edits bind straight to the datasets of the
 * TdtmSlwB module, while the choices of flow, kind, year, history and page go to the TGrupyZ
 * object, which calls back through its Window() functions. The constructor lays out and connects
 * everything, but the groups are opened only on the first show, in FormShow, where the user's
 * write right is applied too. Closing first posts pending edits. ShowGrupyZ gathers the options
 * and holds the module while the window runs.
 */
#include "dictionaries/groups/frmGrupyZ.h"

#include "core/SqlRoutines.h"
#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/WindowSupport.h"
#include "dictionaries/dtmSlwB.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/EscapeForgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/NavigatorBar.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvo::dictionaries {

namespace {

// Tab indexes of PageControl; they must match the order of the addTab calls in the constructor.
enum Page { PageGroups = 0, PageTasks = 1 };

// Fills the box with radio buttons whose ids are the label positions, so the slots can compare an
// id with 0 or 1. The first button is checked, hence the label list must not be empty. Checking a
// button in code emits no idClicked, so it sets the look without running the slots.
QButtonGroup* radios(QWidget* box, const QStringList& labels, Qt::Orientation o = Qt::Horizontal)
{
    // The layout is installed on the box itself, so the box must not have one yet; the constructor
    // later adds edRok to gbPokaz through this same layout.
    QBoxLayout* l = o == Qt::Horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (int i = 0; i < labels.size(); ++i) {
        auto* b = new QRadioButton(labels[i], box);
        group->addButton(b, i);
        l->addWidget(b);
    }
    group->button(0)->setChecked(true);
    return group;
}

ui::DBDateEdit* dateEdit(data::DataSet& ds, const char* field, const char* name, QWidget* parent)
{
    auto* e = new ui::DBDateEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->bind(&ds, QLatin1String(field));
    return e;
}

// Both task lists get the same two columns, so each dataset passed here has to supply KOD_Z and
// NAZWA.
ui::DataGrid* taskGrid(data::DataSet& ds, const char* name, QWidget* parent)
{
    auto* g = new ui::DataGrid(&ds, parent);
    g->setObjectName(QLatin1String(name));
    g->declareColumns({{QStringLiteral("KOD_Z"), QStringLiteral("Kod zadania"), 14},
                       {QStringLiteral("NAZWA"), QStringLiteral("Nazwa zadania"), 40}});
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

}  // namespace

// Keeps dm by reference and rights as a bare pointer, so both must outlive the window.
TfrmGrupyZ::TfrmGrupyZ(TdtmSlwB& dm, core::TRights* rights, const TGrupyZOptions& options, QWidget* parent)
    : ui::GuardedDialog(parent), dm_(dm), rights_(rights), options_(options)
{
    setObjectName(QStringLiteral("frmGrupyZ"));
    setWindowTitle(QStringLiteral("Grupy zadań"));
    resize(880, 620);
    ui::ForgetTypedOnEscape(this, {&dm_.qryPB_S_GRUPYZ, &dm_.qryPB_GRUPYZ});
    // The logic object has to exist before the pages are built and the signals connected, as their
    // lambdas reach it through logic_.
    logic_ = std::make_unique<TGrupyZ>(dm_, options_.versioning, options_.rokb, options_.resolutionDate);
    // The code edit lives on the groups page, so that page is brought forward before the focus is
    // set. PageControl is still null when this is stored; it is only read when the logic calls
    // back.
    logic_->Window().FocusCode = [this] {
        PageControl->setCurrentIndex(PageGroups);
        edKod->setFocus();
    };
    // The answer rests on object names: edKod or edUwagi count as editors, gridGrupy does not.
    // Renaming an edit without the "ed" prefix, or giving that prefix to another kind of widget,
    // changes the result.
    logic_->Window().EditorFocused = [] {
        const QWidget* w = QApplication::focusWidget();
        return w && w->objectName().startsWith(QLatin1String("ed"));
    };

    auto* root = new QVBoxLayout(this);
    auto* choices = new QHBoxLayout;
    auto* flowBox = new QGroupBox(QStringLiteral("Przepływ"), this);
    rgPrzeplyw = radios(flowBox, {QStringLiteral("Dochody"), QStringLiteral("Wydatki")});
    gbRodzaj = new QGroupBox(QStringLiteral("Rodzaj"), this);
    rgRodzaj = radios(gbRodzaj, {QStringLiteral("Grupy własne"), QStringLiteral("Grupy na podst. Ustawy o f.p.")});
    gbPokaz = new QGroupBox(QStringLiteral("Pokaż"), this);
    rgPokaz = radios(gbPokaz, {QStringLiteral("wszystkie"), QStringLiteral("tylko dla roku budżetowego")});
    // Replaces the default choice made by radios. The logic is not told, so its own starting state
    // has to be "year only" as well.
    rgPokaz->button(1)->setChecked(true);
    edRok = new QLineEdit(gbPokaz);
    edRok->setObjectName(QStringLiteral("edRok"));
    {
        // Wide enough for a year with a digit to spare in any font: frame and margins come from the style.
        QStyleOptionFrame opt;
        opt.initFrom(edRok);
        opt.lineWidth = edRok->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edRok);
        const QSize text(edRok->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 4, edRok->fontMetrics().height());
        const int width = edRok->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, edRok).width();
        edRok->setMinimumWidth(width);
        // A narrow style still leaves room to grow: a computed width of 48 gives the range 48 to
        // 60, while 72 fixes the edit at 72.
        edRok->setMaximumWidth(qMax(width, 60));
    }
    // The filter lets eventFilter check the year when the edit loses focus and turn Enter into a
    // move to the next widget.
    edRok->installEventFilter(this);
    gbPokaz->layout()->addWidget(edRok);
    choices->addWidget(flowBox);
    choices->addWidget(gbRodzaj);
    choices->addWidget(gbPokaz);
    choices->addStretch();
    root->addLayout(choices);

    PageControl = new QTabWidget(this);
    PageControl->addTab(buildGroupsPage(), QStringLiteral("Grupy"));
    PageControl->addTab(buildTasksPage(), QStringLiteral("Zadania"));
    root->addWidget(PageControl, 1);

    auto* bottom = new QHBoxLayout;
    btnZamknij = new QPushButton(QStringLiteral("Zamknij"), this);
    bottom->addStretch();
    bottom->addWidget(btnZamknij);
    root->addLayout(bottom);

    // Each start() restarts the single shot, so the lookup runs half a second after the last key
    // typed and not after the first.
    SearchTimer.setSingleShot(true);
    SearchTimer.setInterval(500);
    ui::connectGuarded(&SearchTimer, &QTimer::timeout, this, &TfrmGrupyZ::SearchTimerFired);
    ui::connectGuarded(rgPrzeplyw, &QButtonGroup::idClicked, this, &TfrmGrupyZ::flowClicked);
    // showKod0 reads the kind back from the logic, so it must follow SetStatutory.
    ui::connectGuarded(rgRodzaj, &QButtonGroup::idClicked, this, [this](int id) {
        logic_->SetStatutory(id == 1);
        showKod0();
    });
    // The text is read back after SetYearOnly, because the logic decides what the edit shows. With
    // "wszystkie" the edit is disabled and read only, the two states in which yearEditLeft skips
    // its check.
    ui::connectGuarded(rgPokaz, &QButtonGroup::idClicked, this, [this](int id) {
        logic_->SetYearOnly(id == 1);
        edRok->setText(logic_->YearText());
        edRok->setEnabled(id == 1);
        edRok->setReadOnly(id != 1);
        edRok->setBackgroundRole(id == 1 ? QPalette::Base : QPalette::Button);
    });
    // Connected after both addTab calls: adding the first tab already emits currentChanged, which
    // would reach the logic while the window is still being built.
    ui::connectGuarded(PageControl, &QTabWidget::currentChanged, this, &TfrmGrupyZ::pageChanged);
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { close(); });
}

TfrmGrupyZ::~TfrmGrupyZ() = default;

// The grid, the edits and the navigator share one dataset, so the edits follow the row selected in
// the grid and the buttons act on that row.
QWidget* TfrmGrupyZ::buildGroupsPage()
{
    data::DataSet& g = dm_.qryPB_S_GRUPYZ;
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    gridGrupy = new ui::DataGrid(&g, page);
    gridGrupy->setObjectName(QStringLiteral("gridGrupy"));
    gridGrupy->declareColumns({{QStringLiteral("KOD"), QStringLiteral("Kod"), 8},
                               {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 40},
                               {QStringLiteral("DATA_OD"), QStringLiteral("Od"), 10},
                               {QStringLiteral("DATA_DO"), QStringLiteral("Do"), 10},
                               {QStringLiteral("KOD_0"), QStringLiteral("Kod wzorcowy"), 8}});
    gridGrupy->horizontalHeader()->setStretchLastSection(true);
    l->addWidget(gridGrupy, 1);

    auto* form = new QGridLayout;
    edKod = BoundLineEdit(g, "KOD", page, "edKod");
    edNazwa = BoundLineEdit(g, "NAZWA", page, "edNazwa");
    edKod0 = BoundLineEdit(g, "KOD_0", page, "edKod0");
    edDataOd = dateEdit(g, "DATA_OD", "edDataOd", page);
    edDataDo = dateEdit(g, "DATA_DO", "edDataDo", page);
    edUwagi = new ui::DBMemo(page);
    edUwagi->setObjectName(QStringLiteral("edUwagi"));
    edUwagi->bind(&g, QStringLiteral("UWAGI"));
    edUwagi->setMaximumHeight(70);
    form->addWidget(new QLabel(QStringLiteral("Kod"), page), 0, 0);
    form->addWidget(edKod, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("Nazwa"), page), 0, 2);
    form->addWidget(edNazwa, 0, 3, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Wpis obowiązuje od"), page), 1, 0);
    form->addWidget(edDataOd, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("do"), page), 1, 2);
    form->addWidget(edDataDo, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Kategoria"), page), 1, 4);
    form->addWidget(edKod0, 1, 5);
    form->addWidget(new QLabel(QStringLiteral("Uwagi"), page), 2, 0);
    form->addWidget(edUwagi, 2, 1, 1, 5);
    l->addLayout(form);

    navGrupy = new ui::NavigatorBar(page);
    navGrupy->setDataSet(&g);
    navGrupy->setButtonsVisible({ui::NavButton::First, ui::NavButton::Prior, ui::NavButton::Next, ui::NavButton::Last,
                                 ui::NavButton::Insert, ui::NavButton::Delete, ui::NavButton::Edit, ui::NavButton::Post,
                                 ui::NavButton::Cancel, ui::NavButton::Refresh});
    l->addWidget(navGrupy);
    return page;
}

// Candidates stand on the left and members on the right, each list on its own dataset; the two
// membership dates bind to the members' dataset and so belong to its current row.
QWidget* TfrmGrupyZ::buildTasksPage()
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    gbHistoria = new QGroupBox(QStringLiteral("Historia zadań"), page);
    auto* hl = new QHBoxLayout(gbHistoria);
    // Each radio set needs a plain widget of its own, because radios installs a layout on its box
    // and gbHistoria already has one.
    auto* when = new QWidget(gbHistoria);
    rgHistoria = radios(when, {QStringLiteral("Na dzień uchwały"), QStringLiteral("Na wybrany dzień")});
    edDataHist = new ui::DateEdit(QDate::currentDate(), gbHistoria);
    edDataHist->setObjectName(QStringLiteral("edDataHist"));
    edDataHist->setCalendarPopup(true);
    // Hidden to match the first choice, "Na dzień uchwały"; historyChanged shows it when a chosen
    // day is wanted.
    edDataHist->hide();
    auto* which = new QWidget(gbHistoria);
    rgAktualne = radios(which, {QStringLiteral("Aktualne"), QStringLiteral("Wszystkie")});
    hl->addWidget(when);
    hl->addWidget(edDataHist);
    hl->addWidget(which);
    hl->addStretch();
    l->addWidget(gbHistoria);
    // Both the radio id and the new date are dropped on the way: historyChanged takes no argument
    // and reads the widgets itself, so either signal passes on the complete choice.
    ui::connectGuarded(rgHistoria, &QButtonGroup::idClicked, this, &TfrmGrupyZ::historyChanged);
    ui::connectGuarded(edDataHist, &QDateEdit::dateChanged, this, &TfrmGrupyZ::historyChanged);
    ui::connectGuarded(rgAktualne, &QButtonGroup::idClicked, this, [this](int id) { logic_->SetCurrent(id == 0); });

    auto* lists = new QHBoxLayout;
    auto* left = new QGroupBox(QStringLiteral("Zadania do przypisania"), page);
    auto* ll = new QVBoxLayout(left);
    gridKandydaci = taskGrid(dm_.qryPB_SL_ZADANIA, "gridKandydaci", left);
    ll->addWidget(gridKandydaci, 1);
    btnDodaj = new QPushButton(QStringLiteral("Dodaj zadanie"), left);
    ll->addWidget(btnDodaj);
    auto* right = new QGroupBox(QStringLiteral("Zadania w grupie"), page);
    auto* rl = new QVBoxLayout(right);
    gridCzlonkowie = taskGrid(dm_.qryPB_GRUPYZ, "gridCzlonkowie", right);
    rl->addWidget(gridCzlonkowie, 1);
    auto* dates = new QHBoxLayout;
    edCzlonekOd = dateEdit(dm_.qryPB_GRUPYZ, "DATA_OD", "edCzlonekOd", right);
    edCzlonekDo = dateEdit(dm_.qryPB_GRUPYZ, "DATA_DO", "edCzlonekDo", right);
    dates->addWidget(new QLabel(QStringLiteral("Przypisanie od"), right));
    dates->addWidget(edCzlonekOd);
    dates->addWidget(new QLabel(QStringLiteral("do"), right));
    dates->addWidget(edCzlonekDo);
    rl->addLayout(dates);
    btnUsun = new QPushButton(QStringLiteral("Usuń przypisanie"), right);
    rl->addWidget(btnUsun);
    lists->addWidget(left, 1);
    lists->addWidget(right, 1);
    l->addLayout(lists, 1);

    for (ui::DataGrid* grid : {gridKandydaci, gridCzlonkowie}) {
        data::DataSet* ds = grid->tableModel()->dataSet();
        // The column is ignored, so a greyed task is grey across its whole row. Each grid captures
        // its own dataset, as the same row number means a different task in the other list.
        grid->tableModel()->cellRole = [this, ds](int row, int, int role) -> QVariant {
            if (role == Qt::ForegroundRole && logic_->Greyed(*ds, row)) return QColor(Qt::gray);
            return {};
        };
        grid->installEventFilter(this);
    }
    ui::connectGuarded(btnDodaj, &QPushButton::clicked, this, [this] { logic_->AddTask(); });
    ui::connectGuarded(btnUsun, &QPushButton::clicked, this, [this] { logic_->RemoveTask(); });
    return page;
}

// Qt sends a show event each time the dialog reappears. The flag lets FormShow run once; a second
// run would reset the choices and connect the double clicks again.
void TfrmGrupyZ::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    ui::RunGuarded(this, [this] { FormShow(); });
}

// Puts the window into its starting state: first flow, own groups, groups page. The groups are
// opened before showKod0 so that the grid and the logic are ready when the column is shown or
// hidden.
void TfrmGrupyZ::FormShow()
{
    rgPrzeplyw->button(0)->setChecked(true);
    rgRodzaj->button(0)->setChecked(true);
    // The kind is offered only for flow 1, and the window starts with flow 0.
    gbRodzaj->hide();
    PageControl->setCurrentIndex(PageGroups);
    edRok->setText(logic_->YearText());
    logic_->OpenGroups();
    showKod0();
    gbHistoria->setVisible(options_.versioning);

    // Editing needs the read-write level of S_GrZ. The result is kept in canWrite_ because
    // eventFilter has to ask it again for Enter in the task lists.
    canWrite_ = HasRightLevel(rights_, QStringLiteral("S_GrZ"), core::rlReadWrite);
    navGrupy->setEditingAllowed(canWrite_);
    for (QWidget* w : std::initializer_list<QWidget*>{edKod, edNazwa, edKod0, edDataOd, edDataDo, btnDodaj, btnUsun, edCzlonekOd, edCzlonekDo})
        w->setEnabled(canWrite_);
    edUwagi->setReadOnly(!canWrite_);
    // Without the right the lists answer a double click with nothing.
    if (canWrite_) {
        // Connected here since the right is known only now. A second connection would add or
        // remove twice on one double click, which the flag in showEvent prevents.
        ui::connectGuarded(gridKandydaci, &QAbstractItemView::doubleClicked, this, [this] { logic_->AddTask(); });
        ui::connectGuarded(gridCzlonkowie, &QAbstractItemView::doubleClicked, this, [this] { logic_->RemoveTask(); });
    }
}

// A change of flow returns the kind to own groups. Clicking "Wydatki" gives id 1: the kind box
// appears, the logic gets "W", and showKod0 then follows the kind the logic holds. Going back to
// id 0 hides the box and sends "D".
void TfrmGrupyZ::flowClicked(int id)
{
    rgRodzaj->button(0)->setChecked(true);
    gbRodzaj->setVisible(id == 1);
    logic_->SetFlow(id == 0 ? QStringLiteral("D") : QStringLiteral("W"));
    showKod0();
}

// KOD_0 is shown for statutory groups only, in the edit and the grid alike. A negative column
// means the grid has no such field and nothing is hidden.
void TfrmGrupyZ::showKod0()
{
    const bool statutory = logic_->Statutory();
    edKod0->setVisible(statutory);
    const int col = gridGrupy->tableModel()->columnOfField(QStringLiteral("KOD_0"));
    if (col >= 0) gridGrupy->setColumnHidden(col, !statutory);
}

// The year choice applies to the groups page only. Disabling its box disables edRok inside it too,
// so yearEditLeft does nothing while the tasks page is open.
void TfrmGrupyZ::pageChanged(int index)
{
    gbPokaz->setEnabled(index == PageGroups);
    logic_->SetTasksPage(index == PageTasks);
}

// The first argument of SetHistory means "on the resolution's day", the reverse of chosen: id 1
// shows the date edit and sends false with the picked date. The date is passed in both cases.
void TfrmGrupyZ::historyChanged()
{
    const bool chosen = rgHistoria->checkedId() == 1;
    edDataHist->setVisible(chosen);
    logic_->SetHistory(!chosen, edDataHist->date());
}

// Hands the typed year to the logic once the user leaves the edit. A refused year brings the focus
// back, so the user cannot move on with it.
void TfrmGrupyZ::yearEditLeft()
{
    // The message box itself takes the focus from the edit: that is no second leave.
    if (checkingYear_ || !edRok->isEnabled() || edRok->isReadOnly()) return;
    checkingYear_ = true;
    const bool ok = logic_->SetYearText(edRok->text());
    checkingYear_ = false;
    if (!ok) edRok->setFocus();
}

// Both datasets are tried even when the first refuses, the group before its memberships. Closed
// datasets and those not being edited are passed over.
bool TfrmGrupyZ::CanClose(int)
{
    bool ok = true;
    // What is being typed is saved; a refused save keeps the window open.
    for (data::DataSet* ds : {static_cast<data::DataSet*>(&dm_.qryPB_S_GRUPYZ), static_cast<data::DataSet*>(&dm_.qryPB_GRUPYZ)})
        if (ds->Active() && ds->IsEditing() && !ui::runDataAction([&] { ds->Post(); })) ok = false;
    return ok;
}

// Looks up the collected keys in the list they were typed in: "1" and "2" pressed within half a
// second search for "12". The keys are cleared afterwards, so the next key starts a new code.
void TfrmGrupyZ::SearchTimerFired()
{
    if (searchGrid_) TGrupyZ::LocateCode(*searchGrid_->tableModel()->dataSet(), searchKeys_);
    searchKeys_.clear();
}

bool TfrmGrupyZ::eventFilter(QObject* watched, QEvent* event)
{
    return ui::GuardedEvent(this, [&] {
        if (watched == edRok) {
            // A popup, such as the edit's own context menu, takes the focus only for a moment and
            // does not count as leaving.
            if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) yearEditLeft();
            if (event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                    // Moving the focus raises FocusOut, which runs the year check. The key is
                    // consumed, as QDialog would otherwise let Enter press its default button.
                    focusNextChild();
                    return true;
                }
            }
            return false;
        }
        auto* grid = qobject_cast<ui::DataGrid*>(watched);
        if ((grid == gridKandydaci || grid == gridCzlonkowie) && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (canWrite_) {
                    if (grid == gridKandydaci) logic_->AddTask();
                    else logic_->RemoveTask();
                }
                // Enter is consumed even without the write right, so it never reaches the dialog's
                // default button.
                return true;
            }
            const QString text = key->text();
            // Arrows and function keys carry no text and control combinations give no letter or
            // digit, so these go on to the normal handling.
            if (text.size() == 1 && text.at(0).isLetterOrNumber()) {
                // Keys typed in the other list do not belong to this search.
                if (searchGrid_ != grid) searchKeys_.clear();
                searchGrid_ = grid;
                searchKeys_ += text;
                SearchTimer.start();
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    });
}

void ShowGrupyZ(QWidget* parent)
{
    // Declared before the form, so it is destroyed after it and the module stays held for the
    // window's whole life.
    TDtmSlwBHolder hold;
    if (!hold) return;
    TdtmSlwB& dm = *dtmSlwB();
    THourglass wait;
    TGrupyZOptions options;
    options.rokb = dm.Main().CurrentYear().toInt();
    data::DataSet& u = dm.Main().qryUchwaly;
    // With no current resolution the date stays an invalid QDate.
    if (u.Active() && !u.IsEmpty()) options.resolutionDate = u.FieldByName(QStringLiteral("DATA_U")).AsDate();
    // Parameters already loaded take precedence; otherwise the switch is read from the database,
    // where 1 means on. A failed read is reported and the window still opens, with versioning off.
    if (core::TParamsPB* params = core::ParamsPB()) {
        options.versioning = params->WnZad;
    } else {
        try {
            options.versioning = core::GetConfNum(dm.DB(), QStringLiteral("WnZad")) == 1;
        } catch (const db::DbError& e) {
            ui::dialogs().error(e.text());
        }
    }
    TfrmGrupyZ form(dm, dm.Rights(), options, parent);
    // The wait cursor must go before exec, which returns only when the window closes.
    wait.restore();
    form.exec();
}

}  // namespace tarvo::dictionaries
