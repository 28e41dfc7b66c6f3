/*
 * Builds the modal window in which programmes are browsed, edited and deleted, and registers the
 * command that opens it. The grid, both navigators and the input fields share one dataset of the
 * dictionaries module, so moving in the grid changes what the fields show and what a delete acts
 * on. The budget year is read once in the constructor and then drives the captions, the grey rows
 * and the wording of the messages. Rights are applied on the first show. Typed changes are posted
 * before a delete and before closing, while deletion bypasses the dataset and runs its own SQL in
 * DeleteProgramme.
 */
#include "multiyear/investments/frmProgWPI.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/WindowSupport.h"
#include "dictionaries/dtmSlwB.h"
#include "multiyear/investments/dtmWPI.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/EscapeForgets.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/NavigatorBar.h"

#include <QColor>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvo::multiyear {

namespace {

const QString kProgRight = QStringLiteral("P_PrWPI");

// Gives 0 for a null or invalid date, which ProgrammeCoversYear takes as "no year".
int yearOf(const QVariant& v)
{
    const QDate d = v.toDate();
    return v.isNull() || !d.isValid() ? 0 : d.year();
}

// The current row of the open years list wins; the main module's current year is used only when
// that list is closed or empty. Text that is not a number gives 0.
int budgetYear(dictionaries::TdtmSlwB& dm)
{
    data::DataSet& lata = dm.Main().qryLata;
    if (lata.Active() && !lata.IsEmpty()) return lata.FieldByName("ROKB").AsString().trimmed().toInt();
    return dm.Main().CurrentYear().trimmed().toInt();
}

}  // namespace

QString ProgrammeWord(int year) { return WpiModeOf(year) == TWpiMode::Wpf ? QStringLiteral("WPF") : QStringLiteral("WPI"); }

QString ProgrammeCaption(int year) { return QStringLiteral("Programy ") + ProgrammeWord(year); }

bool ProgrammeCoversYear(const QVariant& dataOd, const QVariant& dataDo, int year)
{
    const int from = yearOf(dataOd), to = yearOf(dataDo);
    // Both ends are inclusive and only years count: 2009-12-31 to 2012-01-01 covers 2009 through
    // 2012. A 0 on either side fails the test, so a programme without an end date covers no year
    // at all.
    return from && to && from <= year && year <= to;
}

// Acts on the dataset's current row and ends its own transaction once the delete has run, by
// commit or rollback. A closed or empty dataset gives Failed without a message. The dataset is
// re-read only after a real deletion.
TProgDelete DeleteProgramme(dictionaries::TdtmSlwB& dm, int year)
{
    data::QueryDataSet& prog = dm.qryPB_PROGRAMY_WPI;
    if (!prog.Active() || prog.IsEmpty()) return TProgDelete::Failed;
    const QString word = ProgrammeWord(year);
    const QString hasTasks = QStringLiteral("Istnieją zadania w tym programie ") + word + QStringLiteral(". Nie można usunąć.");
    // The id is taken once, so the check and the delete concern the same programme even though a
    // dialog stands between them.
    const QVariantMap key{{QStringLiteral("ID_PROG"), prog.FieldByName("ID_PROG").Value()}};
    // Every version of every task counts, whatever its year.
    const db::SqlResult used = dm.QueryValue(QStringLiteral("select count(*) as wartosc from PB_ZADANIA where ID_PROG = :ID_PROG"), key);
    if (!used.ok()) {
        // Only the Error status has its text shown; any other unsuccessful status ends in Failed
        // silently.
        if (used.status == db::SqlResult::Status::Error) ui::dialogs().error(used.errorText);
        return TProgDelete::Failed;
    }
    if (used.value.toInt() > 0) {
        ui::dialogs().warning(hasTasks);
        return TProgDelete::HasTasks;
    }
    if (!ui::dialogs().confirmIrreversible(QStringLiteral("Czy na pewno usunąć program ") + word + QStringLiteral("?")))
        return TProgDelete::NotConfirmed;
    db::Connection& db = dm.DB();
    // The count above only spares the user a pointless question. The condition is repeated here
    // because a task may be attached while the confirmation is open, and then no row is deleted.
    const db::SqlResult r = dm.ExecSql(QStringLiteral("delete from PB_S_PROGRAMY_WPI p where p.ID_PROG = :ID_PROG and not exists"
                                                      " (select 1 from PB_ZADANIA z where z.ID_PROG = p.ID_PROG)"),
                                       key);
    if (!r.ok()) {
        db.rollback();
        if (r.status == db::SqlResult::Status::Error) ui::dialogs().error(r.errorText);
        return TProgDelete::Failed;
    }
    // Committed even when no row was deleted, so that the transaction is not left open while the
    // warning below waits for the user.
    db.commit();
    if (r.rowsAffected == 0) {
        // A task took the programme between the check and the delete.
        ui::dialogs().warning(hasTasks);
        return TProgDelete::HasTasks;
    }
    data::RefreshDataSet(prog);
    return TProgDelete::Deleted;
}

TfrmProgWPI::TfrmProgWPI(dictionaries::TdtmSlwB& dm, core::TRights* rights, QWidget* parent)
    : ui::GuardedDialog(parent), dm_(dm), rights_(rights)
{
    setObjectName(QStringLiteral("frmProgWPI"));
    // Must come before the caption and edRok, which both show the year.
    year_ = budgetYear(dm_);
    setWindowTitle(ProgrammeCaption(year_));
    resize(720, 600);
    data::DataSet& d = dm_.qryPB_PROGRAMY_WPI;
    auto* root = new QVBoxLayout(this);

    auto* top = new QFormLayout;
    edRok = new QLineEdit(QString::number(year_), this);
    edRok->setObjectName(QStringLiteral("edRok"));
    edRok->setReadOnly(true);
    edRok->setMaximumWidth(80);
    top->addRow(QStringLiteral("Rok budżetowy"), edRok);
    root->addLayout(top);

    GridProgWPI = new ui::DataGrid(&d, this);
    GridProgWPI->setObjectName(QStringLiteral("GridProgWPI"));
    GridProgWPI->declareColumns({{QStringLiteral("KOD"), QStringLiteral("Kod"), 8}, {QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 50}});
    GridProgWPI->horizontalHeader()->setStretchLastSection(true);
    GridProgWPI->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Programmes whose years leave out the budget year show on grey.
    GridProgWPI->tableModel()->cellRole = [this, &d](int row, int, int role) -> QVariant {
        if (role != Qt::BackgroundRole) return {};
        const data::Field* od = d.FindField("DATA_OD");
        const data::Field* to = d.FindField("DATA_DO");
        if (!od || !to) return {};
        if (ProgrammeCoversYear(d.ValueAt(row, od->Index()), d.ValueAt(row, to->Index()), year_)) return {};
        return QColor(0x808080);
    };
    root->addWidget(GridProgWPI, 1);

    auto* navs = new QHBoxLayout;
    // Kept apart from the editing navigator so that FormShow can disable editing and still leave
    // browsing to users who may only read.
    navMove = new ui::NavigatorBar(this);
    navMove->setObjectName(QStringLiteral("navMove"));
    navMove->setDataSet(&d);
    navMove->setButtonsVisible({ui::NavButton::First, ui::NavButton::Prior, ui::NavButton::Next, ui::NavButton::Last});
    navEdit = new ui::NavigatorBar(this);
    navEdit->setObjectName(QStringLiteral("navEdit"));
    navEdit->setDataSet(&d);
    // There is no delete button here: deletion goes through BtDelete, which checks for tasks
    // first.
    navEdit->setButtonsVisible({ui::NavButton::Insert, ui::NavButton::Edit, ui::NavButton::Post, ui::NavButton::Cancel});
    BtDelete = new QPushButton(QStringLiteral("Usuń program"), this);
    BtDelete->setObjectName(QStringLiteral("BtDelete"));
    navs->addWidget(navMove);
    navs->addWidget(navEdit);
    navs->addWidget(BtDelete);
    navs->addStretch();
    root->addLayout(navs);

    pnlEdits = new QWidget(this);
    auto* form = new QFormLayout(pnlEdits);
    edKod = dictionaries::BoundLineEdit(d, "KOD", pnlEdits, "edKod");
    edNazwa = dictionaries::BoundLineEdit(d, "NAZWA", pnlEdits, "edNazwa");
    auto date = [&](const char* name, const char* field) {
        auto* e = new ui::DBDateEdit(pnlEdits);
        e->setObjectName(QLatin1String(name));
        e->bind(&d, QLatin1String(field));
        return e;
    };
    auto memo = [&](const char* name, const char* field) {
        auto* e = new ui::DBMemo(pnlEdits);
        e->setObjectName(QLatin1String(name));
        e->bind(&d, QLatin1String(field));
        e->setMaximumHeight(70);
        return e;
    };
    edDataOd = date("edDataOd", "DATA_OD");
    edDataDo = date("edDataDo", "DATA_DO");
    edOpis = memo("edOpis", "OPIS");
    edUwagi = memo("edUwagi", "UWAGI");
    form->addRow(QStringLiteral("Kod:"), edKod);
    form->addRow(QStringLiteral("Nazwa:"), edNazwa);
    form->addRow(QStringLiteral("Data od:"), edDataOd);
    form->addRow(QStringLiteral("Data do:"), edDataDo);
    form->addRow(QStringLiteral("Opis:"), edOpis);
    form->addRow(QStringLiteral("Uwagi:"), edUwagi);
    root->addWidget(pnlEdits);

    btnZamknij = new QPushButton(QStringLiteral("&Zamknij"), this);
    btnZamknij->setObjectName(QStringLiteral("btnZamknij"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnZamknij);
    root->addLayout(bottom);

    // Escape forgets a programme being typed, as in the other dictionaries; with nothing typed it closes.
    ui::ForgetTypedOnEscape(this, {&d});
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { reject(); });
    ui::connectGuarded(BtDelete, &QPushButton::clicked, this, [this] {
        // A pending edit is posted first, and a refused post stops here with nothing deleted.
        // DeleteProgramme thus starts from a stored row.
        if (!ui::runDataAction([this] {
                data::DataSet& p = dm_.qryPB_PROGRAMY_WPI;
                if (p.IsEditing()) p.Post();
            }))
            return;
        DeleteProgramme(dm_, year_);
    });
}

void TfrmProgWPI::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can get several show events; the rights are applied on the first one only.
    if (shown_) return;
    shown_ = true;
    ui::RunGuarded(this, [this] { FormShow(); });
}

// The fields become read-only instead of disabled, so a user without the right can still read and
// select their text.
void TfrmProgWPI::FormShow()
{
    writable_ = dictionaries::HasRightLevel(rights_, kProgRight, core::rlReadWrite);
    navEdit->setEditingAllowed(writable_);
    navEdit->setEnabled(writable_);
    BtDelete->setEnabled(writable_);
    for (QLineEdit* e : {static_cast<QLineEdit*>(edKod), static_cast<QLineEdit*>(edNazwa)}) e->setReadOnly(!writable_);
    for (ui::DBDateEdit* e : {edDataOd, edDataDo}) e->setReadOnly(!writable_);
    for (ui::DBMemo* e : {edOpis, edUwagi}) e->setReadOnly(!writable_);
}

// The result code is ignored, so accepting and rejecting both post what is typed. A closed
// dataset, or one not being edited, lets the window close at once.
bool TfrmProgWPI::CanClose(int)
{
    data::DataSet& d = dm_.qryPB_PROGRAMY_WPI;
    return !(d.Active() && d.IsEditing()) || ui::runDataAction([&] { d.Post(); });
}

void ShowProgWPI(QWidget* parent)
{
    // The form is built before this function runs, so its widgets are bound before the programmes
    // are opened here.
    dictionaries::ExecHeld<TfrmProgWPI>(parent, [](TfrmProgWPI& form) {
        dictionaries::TdtmSlwB& dm = *dictionaries::dtmSlwB();
        {
            // The inner block ends the hourglass before exec, which otherwise would keep it up for
            // as long as the window is open.
            dictionaries::THourglass wait;
            dm.OpenQryZadania();
            dm.qryPB_PROGRAMY_WPI.Open();
        }
        return form.exec();
    });
}

void RegisterProgWPI(core::TCommandRegistry& registry, QWidget* parent)
{
    // The command ignores its arguments and keeps the bare parent pointer, so the parent must live
    // as long as the command can be called.
    registry.Register(QStringLiteral("ShowProgWPI"), [parent](const QVariantList&) { ShowProgWPI(parent); });
}

}  // namespace tarvo::multiyear
