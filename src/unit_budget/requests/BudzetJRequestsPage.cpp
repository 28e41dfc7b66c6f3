/*
 * Builds the requests page for the plan window and connects its buttons to the commands of the
 * data module. The widgets and the state of the filter boxes are kept in the window object, while
 * this class holds only references to the window and the module. A click on a box changes the
 * stored state first; wniosekBoxesChanged then shows that state in all boxes and filters the lists
 * by it. Command buttons share RequestCommandClick, and a new request has its own handler. The
 * handlers capture this object, so it must live as long as the widgets can send signals.
 */
#include "unit_budget/requests/BudzetJRequestsPage.h"

#include "unit_budget/plan/BudzetJPageSupport.h"
#include "unit_budget/plan/frmBudzetJ.h"
#include "platform/ui/CellColourDelegate.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guarded.h"
#include "unit_budget/plan/dtmBudzetJ.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

namespace tarvo::unit_budget {

using namespace budzetj;

TBudzetJRequestsPage::TBudzetJRequestsPage(TfrmBudzetJ& w, TdtmBudzetJ& dm) : w_(w), dm_(dm) {}

QWidget* TBudzetJRequestsPage::buildRequestPage()
{
    // The page is created without a parent, so the caller must place it in a window that takes
    // ownership. Every other widget hangs below it.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabWnioski"));
    auto* l = new QVBoxLayout(page);
    auto* split = new QSplitter(Qt::Horizontal, page);
    w_.dbgrJBW = w_.unitList(split, w_.chkJedenTypW, w_.chkUkryjW, w_.dbgrTypyJBW, QStringLiteral("Ukryj jednostki bez wniosków"), "dbgrJBW");
    auto* right = new QWidget(split);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    auto* filters = new QGroupBox(QStringLiteral("Pokaż wnioski"), right);
    auto* fl = new QHBoxLayout(filters);
    // The captions follow the order of TWniosekBox, because the loop index is cast to that type.
    // The caption at index 2, for example, belongs to TWniosekBox(2), so a new box needs its
    // caption at the same place.
    const char* captions[wbCount] = {"robocze", "zatwierdzone", "zweryfikowane", "przyjęte", "archiwalne", "odrzucone", "wysłane"};
    for (int i = 0; i < wbCount; ++i) {
        w_.cbWnioski[i] = Box(QString::fromUtf8(captions[i]), false, fl);
        // The clicked signal is used because setChecked does not emit it. The boxes can then be
        // set from the stored state without running this handler again.
        ui::connectGuarded(w_.cbWnioski[i], &QCheckBox::clicked, &w_, [this, i](bool on) {
            WniosekBoxClicked(w_.wniosekBoxes_, TWniosekBox(i), on);
            wniosekBoxesChanged();
        });
    }
    w_.cbWszystkie = Box(QStringLiteral("Wszystkie"), false, fl);
    ui::connectGuarded(w_.cbWszystkie, &QCheckBox::clicked, &w_, [this](bool on) {
        WszystkieClicked(w_.wniosekBoxes_, on);
        wniosekBoxesChanged();
    });
    rl->addWidget(filters);
    w_.dbgrWnioski = new ui::DataGrid(&dm_.qryWnioski, right);
    w_.dbgrWnioski->setObjectName(QStringLiteral("dbgrWnioski"));
    // The two lists are matched by position: nine field names, then nine captions. A column added
    // to one needs its partner at the same index in the other.
    w_.dbgrWnioski->tableModel()->setColumns(
        {QStringLiteral("C_STATUS"), QStringLiteral("NR_W"), QStringLiteral("DATA_W"), QStringLiteral("C_PODTYP"),
         QStringLiteral("LU_DECYDENT"), QStringLiteral("LU_UCHWALA"), QStringLiteral("DATAZATW"), QStringLiteral("DATAWYS"),
         QStringLiteral("DATAWERYF")},
        {QStringLiteral("Status"), QStringLiteral("Numer wniosku"), QStringLiteral("Data wniosku"), QStringLiteral("Rodzaj"),
         QStringLiteral("Decydent"), QStringLiteral("Uchwała"), QStringLiteral("Data zatwierdzenia"), QStringLiteral("Data wysłania"),
         QStringLiteral("Data weryfikacji")});
    // The column is ignored, so a whole row gets one style. Values are read by row number with
    // ValueAt, which lets the grid paint any row without moving the current record.
    w_.dbgrWnioski->tableModel()->cellRole = [this](int row, int, int role) -> QVariant {
        const data::DataSet& d = dm_.qryWnioski;
        const auto value = [&](const char* f) { return d.ValueAt(row, d.FieldByName(f).Index()); };
        TWniosekFacts facts;
        facts.status = value("STATUS").toInt();
        facts.approved = !value("DATAZATW").isNull();
        facts.verified = !value("DATAWERYF").isNull();
        // The current row is passed as a fact of its own, so the style rules can treat it
        // differently from a row with the same state.
        const TWniosekRowStyle style = WniosekRowStyle(facts, row == d.CurrentIndex());
        const auto colour = [](const std::optional<TRgb>& c) -> QVariant {
            // An empty value leaves the colour to the grid's default.
            return c ? QVariant(QColor(c->red, c->green, c->blue)) : QVariant();
        };
        if (role == Qt::FontRole && style.bold) {
            QFont f = w_.font();
            f.setBold(true);
            return f;
        }
        if (role == Qt::ForegroundRole) return colour(style.foreground);
        if (role == Qt::BackgroundRole) return colour(style.background);
        return {};
    };
    // The selected request keeps the colour of its state (maroon, aqua, green).
    ui::KeepCellColoursWhenSelected(w_.dbgrWnioski);
    rl->addWidget(w_.dbgrWnioski);

    w_.BandNewW = new ui::CollapsibleBand(QStringLiteral("Nowy wniosek"), right);
    w_.BandNewW->setObjectName(QStringLiteral("BandNewW"));
    {
        auto* bl = new QHBoxLayout;
        bl->addWidget(new QLabel(QStringLiteral("Numer wniosku:")));
        w_.edNrW = new QLineEdit;
        w_.edNrW->setObjectName(QStringLiteral("edNrW"));
        bl->addWidget(w_.edNrW);
        w_.chkKopiujBiezacy = Box(QStringLiteral("Kopiuj bieżący"), false, bl);
        w_.chkKopiujBiezacy->setToolTip(QStringLiteral("Kopij dane z bieżącego wniosku"));
        w_.BtNewWniosek = Button(QStringLiteral("OK"), "BtNewWniosek", w_.BandNewW->content(), bl);
        w_.BtCancelNew = Button(QStringLiteral("Anuluj"), "BtCancelNew", w_.BandNewW->content(), bl);
        w_.BandNewW->contentLayout()->addLayout(bl);
    }
    w_.BandNewW->setExpanded(false);
    rl->addWidget(w_.BandNewW);
    auto* bar = new QHBoxLayout;
    w_.btnNowyWniosek = Button(QStringLiteral("Nowy wniosek"), "btnNowyWniosek", right, bar);
    w_.btnZatwierdzWn = Button(QStringLiteral("Zatwierdź"), "btnZatwierdzWn", right, bar);
    w_.btnWeryfikuj = Button(QStringLiteral("Weryfikuj (wer. ostat.)"), "btnWeryfikuj", right, bar);
    w_.btnWlacz = Button(QStringLiteral("Włącz do uchwały"), "btnWlacz", right, bar);
    w_.btnUsun = Button(QStringLiteral("Usuń z uchwały"), "btnUsun", right, bar);
    w_.btnOdrzuc = Button(QStringLiteral("Odrzuć"), "btnOdrzuc", right, bar);
    w_.btnArchiwumWn = Button(QStringLiteral("Przenieś do archiwum"), "btnArchiwumWn", right, bar);
    bar->addStretch();
    rl->addLayout(bar);
    // The right side takes the stretch factor 3, so it gains most of the room when the window
    // grows.
    split->setStretchFactor(1, 3);
    l->addWidget(split);

    // Expanding the band clears the number typed last.
    ui::connectGuarded(w_.BandNewW, &ui::CollapsibleBand::expandedChanged, &w_, [this](bool expanded) {
        if (expanded) w_.edNrW->clear();
    });
    // The band is expanded first, so its handler has cleared the number before the cursor is
    // placed in the field.
    ui::connectGuarded(w_.btnNowyWniosek, &QPushButton::clicked, &w_, [this] {
        w_.BandNewW->setExpanded(true);
        w_.edNrW->setFocus();
    });
    ui::connectGuarded(w_.BtNewWniosek, &QPushButton::clicked, &w_, [this] { NewWniosekOkClick(); });
    ui::connectGuarded(w_.BtCancelNew, &QPushButton::clicked, &w_, [this] { w_.BandNewW->setExpanded(false); });
    // The commands share one signature, so a single handler serves them all through a member
    // pointer. A new command without arguments needs only a button and a line here.
    const std::pair<QPushButton*, TCommandResult (TdtmBudzetJ::*)()> commands[] = {
        {w_.btnZatwierdzWn, &TdtmBudzetJ::CmdApproveWniosek}, {w_.btnWeryfikuj, &TdtmBudzetJ::CmdVerifyWniosek},
        {w_.btnWlacz, &TdtmBudzetJ::CmdIncludeWniosek},       {w_.btnUsun, &TdtmBudzetJ::CmdExcludeWniosek},
        {w_.btnOdrzuc, &TdtmBudzetJ::CmdRejectWniosek},       {w_.btnArchiwumWn, &TdtmBudzetJ::CmdArchiveWniosek}};
    for (const auto& [button, command] : commands)
        ui::connectGuarded(button, &QPushButton::clicked, &w_, [this, command = command] { RequestCommandClick(command); });
    return page;
}

void TBudzetJRequestsPage::NewWniosekOkClick()
{
    // The band closes only on success. After a refusal or failure it stays open with the typed
    // number, so the user can correct it and press OK again.
    const TCommandResult r = dm_.CmdNewWniosek(w_.edNrW->text(), w_.chkKopiujBiezacy->isChecked());
    if (r == TCommandResult::Done) {
        w_.BandNewW->setExpanded(false);
        w_.btnPrint->setEnabled(true);
    }
    w_.UpdateStates();
}

void TBudzetJRequestsPage::RequestCommandClick(TCommandResult (TdtmBudzetJ::*command)())
{
    (dm_.*command)();
    w_.UpdateStates();
    w_.dbgrWnioski->viewport()->update();
}

void TBudzetJRequestsPage::wniosekBoxesChanged()
{
    for (int i = 0; i < wbCount; ++i) {
        // Blocking the signals keeps anything that listens to a box from taking this redraw for a
        // user's choice.
        const QSignalBlocker block(w_.cbWnioski[i]);
        w_.cbWnioski[i]->setChecked(w_.wniosekBoxes_.ticked[i]);
    }
    {
        const QSignalBlocker block(w_.cbWszystkie);
        w_.cbWszystkie->setChecked(w_.wniosekBoxes_.wszystkie);
    }
    // A row still being edited is posted before the filter runs, because the new filter may hide
    // that row.
    if (dm_.qryWnioski.Active() && dm_.qryWnioski.IsEditing()) dm_.qryWnioski.Post();
    // The new choice must reach the module's window state before either list is filtered again.
    ApplyWniosekBoxes(w_.wniosekBoxes_, dm_.Window);
    if (dm_.qryWnioski.Active()) dm_.qryWnioski.Refilter();
    w_.UpdateStates();
    if (dm_.qryBudzetJ.Active()) dm_.qryBudzetJ.Refilter();
}

}  // namespace tarvo::unit_budget
