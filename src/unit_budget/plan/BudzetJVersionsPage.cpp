/*
 * Shows the units beside the plan versions of the current unit, with the filters and commands for
 * those versions. A filter change travels from the boxes into dm_.Window, which the data module's
 * filters read, then through Refilter to the list. The radio choices are presets that set the
 * boxes and follow the same path. Commands are handed to the data module, and each is followed by
 * the window's UpdateStates, as is a change of the current row, so the controls match the version
 * now selected. buildVersionsPage must run first, since the other methods use its controls.
 */
#include "unit_budget/plan/BudzetJVersionsPage.h"

#include "unit_budget/plan/BudzetJPageSupport.h"
#include "unit_budget/plan/frmBudzetJ.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guarded.h"
#include "unit_budget/plan/dtmBudzetJ.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QMenu>
#include <QToolButton>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

namespace tarvo::unit_budget {

using namespace budzetj;

TBudzetJVersionsPage::TBudzetJVersionsPage(TfrmBudzetJ& w, TdtmBudzetJ& dm) : w_(w), dm_(dm) {}

// Creates the page without a parent, so the caller must place it. The controls are stored in the
// window and the handlers capture this object, which must therefore live as long as the window can
// send signals.
QWidget* TBudzetJVersionsPage::buildVersionsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabPlany"));
    auto* l = new QVBoxLayout(page);
    auto* split = new QSplitter(Qt::Horizontal, page);
    w_.dbgrJB = w_.unitList(split, w_.chkJedenTyp, w_.chkUkryj, w_.dbgrTypyJB, QStringLiteral("Ukryj jednostki bez wersji planu"), "dbgrJB");
    auto* right = new QWidget(split);
    auto* rl = new QVBoxLayout(right);
    auto* filters = new QGroupBox(QStringLiteral("Pokaż projekty"), right);
    // The states' boxes over the radio choices: in one row they widened the window beyond a 1280
    // pixels' screen.
    auto* rows = new QVBoxLayout(filters);
    auto* fl = new QHBoxLayout;
    auto* fl2 = new QHBoxLayout;
    rows->addLayout(fl);
    rows->addLayout(fl2);
    // The starting ticks are set before the handlers are connected, so they reach dm_.Window only
    // when ApplyVersionBoxes runs. Archived versions start unticked.
    w_.cbOstateczna = Box(QStringLiteral("wersja ostateczna"), true, fl);
    w_.cbRobocza = Box(QStringLiteral("wersja robocza"), true, fl);
    w_.cbZamknieta = Box(QStringLiteral("wersja zamknięta"), true, fl);
    w_.cbArchiwalna = Box(QStringLiteral("wersja robocza archiwalna (tylko odczyt)"), false, fl);
    // No choice is selected at the start. Ticking a box by hand doesn't change the radio choice
    // here, so the choice tells which preset was clicked last, not what the boxes show now.
    w_.rbWszystkie = new QRadioButton(QStringLiteral("wszystkie"));
    w_.rbZakonczone = new QRadioButton(QStringLiteral("zakończone"));
    w_.rbNiezakonczone = new QRadioButton(QStringLiteral("niezakończone"));
    for (QRadioButton* r : {w_.rbWszystkie, w_.rbZakonczone, w_.rbNiezakonczone}) fl2->addWidget(r);
    fl->addStretch();
    fl2->addStretch();
    rl->addWidget(filters);
    w_.dbgrBudzetJ = new ui::DataGrid(&dm_.qryBudzetJ, right);
    w_.dbgrBudzetJ->setObjectName(QStringLiteral("dbgrBudzetJ"));
    // The state in words first, then the version's number, kind and dates.
    w_.dbgrBudzetJ->tableModel()->setColumns(
        {QStringLiteral("c_status"), QStringLiteral("WERSJA"), QStringLiteral("c_TypSpr"), QStringLiteral("DATAROZP"),
         QStringLiteral("DATAZATW"), QStringLiteral("ZATWOPERLOGIN"), QStringLiteral("DATAWYS"), QStringLiteral("LASTMODIFY")},
        {QStringLiteral("Status"), QStringLiteral("Wersja"), QStringLiteral("Rodzaj"), QStringLiteral("Data rozpoczęcia"),
         QStringLiteral("Data zatwierdzenia"), QStringLiteral("Zatwierdził"), QStringLiteral("Data wysłania"),
         QStringLiteral("Ostatnia zmiana")});
    rl->addWidget(w_.dbgrBudzetJ);
    // The version commands in two rows: in one they widened the window beyond a 1280 pixels' screen.
    auto* bar = new QHBoxLayout;
    auto* bar2 = new QHBoxLayout;
    // "Nowa wersja" with its drop-down beside it: the button makes an empty version, the menu's
    // "Nowa wersja" one that receives the requests already included in the resolution.
    auto* newVersion = new QHBoxLayout;
    newVersion->setSpacing(0);
    bar->addLayout(newVersion);
    w_.btnNowaWersja = Button(QStringLiteral("Nowa wersja"), "btnNowaWersja", right, newVersion);
    w_.btnNowaWersjaMenu = new QToolButton(right);
    w_.btnNowaWersjaMenu->setObjectName(QStringLiteral("btnNowaWersjaMenu"));
    w_.btnNowaWersjaMenu->setToolTip(QStringLiteral("Nowa wersja"));
    // A click opens the menu at once; the arrow has no action of its own.
    w_.btnNowaWersjaMenu->setPopupMode(QToolButton::InstantPopup);
    w_.btnNowaWersjaMenu->setArrowType(Qt::DownArrow);
    // Takes the height from the size hint because the neighbouring button has not been laid out
    // yet.
    w_.btnNowaWersjaMenu->setFixedHeight(w_.btnNowaWersja->sizeHint().height());
    auto* menu = new QMenu(w_.btnNowaWersjaMenu);
    w_.mnuNowaWersja = menu->addAction(QStringLiteral("Nowa wersja"));
    w_.mnuKopiujDane = menu->addAction(QStringLiteral("Skopiuj dane z aktywnej wersji projektu"));
    w_.mnuPoprzedniRok = menu->addAction(QStringLiteral("Przepisz dane z poprzedniego roku"));
    // Qt menus don't show the tooltips of their actions by default; without this the hint that
    // tells the menu's "Nowa wersja" from the button of the same name would not appear.
    menu->setToolTipsVisible(true);
    w_.mnuNowaWersja->setToolTip(QStringLiteral("Nowa wersja z wnioskami włączonymi do uchwały"));
    // setMenu doesn't take ownership; the menu is freed with the button because it was created as
    // its child.
    w_.btnNowaWersjaMenu->setMenu(menu);
    newVersion->addWidget(w_.btnNowaWersjaMenu);
    w_.btnKopiujWersje = Button(QStringLiteral("Skopiuj dane z aktywnej wersji projektu"), "btnKopiujWersje", right, bar);
    w_.btnZatwierdz = Button(QStringLiteral("Zatwierdź"), "btnZatwierdz", right, bar);
    w_.btnArchiwum = Button(QStringLiteral("Przenieś do archiwum"), "btnArchiwum", right, bar2);
    w_.btnOstateczna = Button(QStringLiteral("Wersja ostateczna"), "btnOstateczna", right, bar2);
    w_.btnPrzepisz = Button(QStringLiteral("Przepisz dane z poprzedniego roku"), "btnPrzepisz", right, bar2);
    bar->addStretch();
    bar2->addStretch();
    rl->addLayout(bar);
    rl->addLayout(bar2);
    split->setStretchFactor(1, 3);
    l->addWidget(split);
    ui::connectGuarded(w_.btnNowaWersja, &QPushButton::clicked, &w_, [this] { NewVersionClick(); });
    ui::connectGuarded(w_.mnuNowaWersja, &QAction::triggered, &w_, [this] { NewVersionWithRequestsClick(); });
    // This command and the next are each offered both as a button and in the menu; sharing the
    // handler keeps the two ways alike.
    const auto copyVersion = [this] {
        dm_.CmdCopyVersion();
        w_.UpdateStates();
    };
    const auto copyPreviousYear = [this] {
        dm_.CmdCopyPreviousYear();
        w_.UpdateStates();
    };
    ui::connectGuarded(w_.btnKopiujWersje, &QPushButton::clicked, &w_, copyVersion);
    ui::connectGuarded(w_.mnuKopiujDane, &QAction::triggered, &w_, copyVersion);
    ui::connectGuarded(w_.btnPrzepisz, &QPushButton::clicked, &w_, copyPreviousYear);
    ui::connectGuarded(w_.mnuPoprzedniRok, &QAction::triggered, &w_, copyPreviousYear);
    ui::connectGuarded(w_.btnZatwierdz, &QPushButton::clicked, &w_, [this] { ApproveClick(); });
    ui::connectGuarded(w_.btnArchiwum, &QPushButton::clicked, &w_, [this] { ArchiveClick(); });
    ui::connectGuarded(w_.btnOstateczna, &QPushButton::clicked, &w_, [this] { MakeFinalClick(); });
    // toggled also fires when code changes a box, which is why versionRadioChanged blocks these
    // signals.
    for (QCheckBox* b : {w_.cbOstateczna, w_.cbRobocza, w_.cbZamknieta, w_.cbArchiwalna})
        ui::connectGuarded(b, &QCheckBox::toggled, &w_, [this](bool) { versionBoxesChanged(); });
    // clicked also fires on a choice already selected, so clicking it again restores its preset
    // after boxes were changed by hand.
    for (QRadioButton* r : {w_.rbWszystkie, w_.rbZakonczone, w_.rbNiezakonczone})
        ui::connectGuarded(r, &QRadioButton::clicked, &w_, [this](bool) { versionRadioChanged(); });
    ui::connectGuarded(w_.dbgrBudzetJ->selectionModel(), &QItemSelectionModel::currentRowChanged, &w_,
                       [this](const QModelIndex&, const QModelIndex&) { w_.UpdateStates(); });
    return page;
}

// The filter comes first, because it can change which version is current, and the states are then
// worked out for that version.
void TBudzetJVersionsPage::versionBoxesChanged()
{
    ApplyVersionBoxes();
    w_.UpdateStates();
}

// Copies all four boxes into the window state before a single Refilter, so the filter never runs
// on a mix of old and new settings. It leaves UpdateStates to the caller.
void TBudzetJVersionsPage::ApplyVersionBoxes()
{
    dm_.Window.showFinal = w_.cbOstateczna->isChecked();
    dm_.Window.showWorking = w_.cbRobocza->isChecked();
    dm_.Window.showClosed = w_.cbZamknieta->isChecked();
    dm_.Window.showArchived = w_.cbArchiwalna->isChecked();
    dm_.Refilter();
}

// Turns a radio choice into box settings. Final versions are shown under each choice. "wszystkie"
// ticks the other boxes too, "zakończone" drops the working versions, and "niezakończone" drops
// the closed and archived ones. For "zakończone", all is false and finished is true, which gives
// final on, working off, closed on, and archived on only if showArchivedBox allows it.
void TBudzetJVersionsPage::versionRadioChanged()
{
    const bool all = w_.rbWszystkie->isChecked();
    const bool finished = w_.rbZakonczone->isChecked();
    {
        // Without the blockers each changed box would filter the list again with the preset half
        // applied. They end with this scope.
        const QSignalBlocker b1(w_.cbOstateczna), b2(w_.cbRobocza), b3(w_.cbZamknieta), b4(w_.cbArchiwalna);
        w_.cbOstateczna->setChecked(true);
        w_.cbRobocza->setChecked(!finished);
        w_.cbZamknieta->setChecked(all || finished);
        // The archived versions come with the box that hides them again, for an operator who may see them.
        w_.cbArchiwalna->setChecked((all || finished) && w_.states_.showArchivedBox);
    }
    // Stands in for the blocked signals: one pass applies the four boxes together.
    versionBoxesChanged();
}

// The button's way: false asks for a version without the requests already included in the
// resolution.
void TBudzetJVersionsPage::NewVersionClick()
{
    dm_.CmdNewVersion(false);
    w_.UpdateStates();
}

// The menu's way: true asks for those requests to be brought into the new version.
void TBudzetJVersionsPage::NewVersionWithRequestsClick()
{
    dm_.CmdNewVersion(true);
    w_.UpdateStates();
}

// The command takes no version from here; the data module works on its own current one. The same
// holds for archiving and making final.
void TBudzetJVersionsPage::ApproveClick()
{
    dm_.CmdApprove();
    w_.UpdateStates();
}

// The states are refreshed even if the command changed nothing, since no result is checked.
void TBudzetJVersionsPage::ArchiveClick()
{
    dm_.CmdArchive();
    w_.UpdateStates();
}

// The refresh must follow the command, as the buttons depend on the version's new status.
void TBudzetJVersionsPage::MakeFinalClick()
{
    dm_.CmdMakeFinal();
    w_.UpdateStates();
}

}  // namespace tarvo::unit_budget
