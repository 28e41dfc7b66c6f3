/*
 * Builds a dialog in which a grid, a navigator and a panel of bound edits work on one shared data
 * set, qryDecyd. While the window exists it lends the module a default period and two callbacks
 * into its own widgets, and the destructor takes them back. The constructor wires the widgets, the
 * first show applies the user's right, and valid dates typed during an edit move the default
 * period. Closing goes through CanClose, which posts a row still in edit.
 */
#include "dictionaries/small/frmDecydenci.h"

#include "core/mainwindow/dmMain.h"
#include "dictionaries/WindowSupport.h"
#include "dictionaries/dtmSlwB.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/EscapeForgets.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/NavigatorBar.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvo::dictionaries {

namespace {

// End of the default period until a valid end date is typed into a row being edited.
const QDate kOpenEnd(2080, 12, 31);

}  // namespace

TfrmDecydenci::TfrmDecydenci(TdtmSlwB& dm, core::TRights* rights, QWidget* parent) : ui::GuardedDialog(parent), dm_(dm), rights_(rights)
{
    setObjectName(QStringLiteral("frmDecydenci"));
    setWindowTitle(QStringLiteral("Słownik decydentów"));
    resize(760, 560);
    data::DataSet& d = dm_.qryDecyd;
    auto* root = new QVBoxLayout(this);
    gridDecyd = new ui::DataGrid(&d, this);
    gridDecyd->setObjectName(QStringLiteral("gridDecyd"));
    gridDecyd->declareColumns({{QStringLiteral("KOD"), QStringLiteral("Kod"), 8},
                               {QStringLiteral("SKROT"), QStringLiteral("Skrót"), 16},
                               {QStringLiteral("TYP_U"), QStringLiteral("Rodzaj aktu"), 14},
                               {QStringLiteral("DATA_OD"), QStringLiteral("Obowiązuje od"), 10},
                               {QStringLiteral("DATA_DO"), QStringLiteral("Obowiązuje do"), 10}});
    gridDecyd->horizontalHeader()->setStretchLastSection(true);
    root->addWidget(gridDecyd, 1);
    navDecyd = new ui::NavigatorBar(this);
    navDecyd->setDataSet(&d);
    root->addWidget(navDecyd);

    pnlEdits = new QWidget(this);
    auto* form = new QFormLayout(pnlEdits);
    auto line = [&](const char* name, const char* field) { return BoundLineEdit(d, field, pnlEdits, name); };
    auto memo = [&](const char* name, const char* field) {
        auto* e = new ui::DBMemo(pnlEdits);
        e->setObjectName(QLatin1String(name));
        e->bind(&d, QLatin1String(field));
        e->setMaximumHeight(60);
        return e;
    };
    auto date = [&](const char* name, const char* field) {
        auto* e = new ui::DBDateEdit(pnlEdits);
        e->setObjectName(QLatin1String(name));
        e->bind(&d, QLatin1String(field));
        return e;
    };
    edKod = line("edKod", "KOD");
    edDataOd = date("edDataOd", "DATA_OD");
    edDataDo = date("edDataDo", "DATA_DO");
    form->addRow(QStringLiteral("Kod:"), edKod);
    form->addRow(QStringLiteral("Skrót:"), line("edSkrot", "SKROT"));
    form->addRow(QStringLiteral("Pełna nazwa:"), memo("edNazwa", "NAZWA"));
    form->addRow(QStringLiteral("Rodzaj aktu:"), line("edTypU", "TYP_U"));
    auto* period = new QHBoxLayout;
    period->addWidget(edDataOd);
    period->addWidget(new QLabel(QStringLiteral("do"), pnlEdits));
    period->addWidget(edDataDo);
    form->addRow(QStringLiteral("Wpis obowiązuje:"), period);
    form->addRow(QStringLiteral("Uwagi:"), memo("edUwagi", "UWAGI"));
    root->addWidget(pnlEdits);

    btnZamknij = new QPushButton(QStringLiteral("Zamknij"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnZamknij);
    root->addLayout(bottom);
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { reject(); });
    // QDateEdit also reports dates set from code, so both handlers go through dateTyped, which
    // decides whether the change counts. The flag tells which end of the period is meant.
    ui::connectGuarded(edDataOd, &QDateEdit::dateChanged, this, [this](const QDate& date) { dateTyped(date, true); });
    ui::connectGuarded(edDataDo, &QDateEdit::dateChanged, this, [this](const QDate& date) { dateTyped(date, false); });

    // From the first day of the budget year; today while no year is chosen.
    const QDate yearStart(dm_.Main().CurrentYear().toInt(), 1, 1);
    // A year that does not convert gives 0, and QDate(0, 1, 1) is invalid, so the start falls back
    // to today. With 2025 chosen, the period runs from 2025-01-01 to 2080-12-31.
    dm_.DecydPeriod = std::make_pair(yearStart.isValid() ? yearStart : QDate::currentDate(), kOpenEnd);
    dm_.FocusDecydKod = [this] { edKod->setFocus(); };
    ui::ForgetTypedOnEscape(this, {&d});
    // Tells an editor by its object name: edKod and edUwagi match the prefix, gridDecyd does not.
    // A new edit in the panel needs a name starting with "ed" to be recognised here.
    dm_.EditorFocused = [this] {
        QWidget* w = focusWidget();
        return w && w->objectName().startsWith(QLatin1String("ed"));
    };
}

// Both callbacks capture this window, so a module that outlives it would otherwise call into
// destroyed widgets.
TfrmDecydenci::~TfrmDecydenci()
{
    dm_.DecydPeriod.reset();
    dm_.FocusDecydKod = nullptr;
    dm_.EditorFocused = nullptr;
}

void TfrmDecydenci::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    ui::RunGuarded(this, [this] {
        const bool writable = HasRightLevel(rights_, QStringLiteral("S_Dec"), core::rlReadWrite);
        navDecyd->setEditingAllowed(writable);
        pnlEdits->setEnabled(writable);
    });
}

bool TfrmDecydenci::CanClose(int)
{
    data::DataSet& d = dm_.qryDecyd;
    // A closed data set, or one merely browsed, lets the window go at once; otherwise the outcome
    // of the post decides.
    return !(d.Active() && d.IsEditing()) || ui::runDataAction([&] { d.Post(); });
}

// Moves one end of the default period and leaves the other alone. With 2025-01-01 to 2080-12-31
// set, typing 2025-03-01 as the start gives 2025-03-01 to 2080-12-31.
void TfrmDecydenci::dateTyped(const QDate& date, bool from)
{
    // Only valid dates typed into a row being edited move the default period.
    if (!dm_.qryDecyd.IsEditing() || !date.isValid() || !dm_.DecydPeriod) return;
    if (date == (from ? edDataOd : edDataDo)->minimumDate()) return;  // the blank of an empty field
    (from ? dm_.DecydPeriod->first : dm_.DecydPeriod->second) = date;
}

void ShowDecydenci(QWidget* parent)
{
    ExecHeld<TfrmDecydenci>(parent, [](TfrmDecydenci& form) { return form.exec(); });
}

}  // namespace tarvo::dictionaries
