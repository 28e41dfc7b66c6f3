/*
 * Runs one modal window in which yearly limits are listed and edited for four kinds of entity, all
 * through the same page layout built once per TLimitLevel. The data module dm_ reads, decides what
 * may be added or changed, and stores; the window keeps just its widgets and the edit state of
 * each page. Moves in the module's data sets come back through OnDataChange hooks, which set the
 * buttons and choose the visible tabs. An edit runs from startEdit through eventFilter, which
 * couples the amounts while they are typed, to save or cancelEdit, and both close the panel with
 * endEdit. The window must be destroyed before the module is released, because its destructor
 * still writes to the module's data sets.
 */
#include "multiyear/limits/frmLimityWPF.h"

#include "platform/ui/PendingEdit.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/EnterStop.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WaitWindow.h"

#include <QColor>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvo::multiyear {

namespace {

// The literals carry Polish letters, so they must be decoded as UTF-8; a Latin-1 conversion would
// garble "Zwiększenie".
QString s(const char* text) { return QString::fromUtf8(text); }

// Gives an amount the form in which it is typed: null becomes "0", 1500.00 becomes "1500", and
// 1500.50 becomes "1500,50" with a decimal comma. The value may come as Decimal or as a plain
// number, which is first brought to two places.
QString amountEditText(const data::DataSet& d, const char* field)
{
    const QVariant v = d.FieldByName(field).Value();
    const Decimal a = v.isNull() ? Decimal(0, 2) : v.userType() == qMetaTypeId<Decimal>() ? v.value<Decimal>() : Decimal::fromDouble(v.toDouble(), 2);
    // Rounding to whole units and comparing with the original tells whether there is a fraction:
    // 12.00 equals 12 and loses its zeros, 12.50 differs from its rounded value and keeps both
    // places.
    const Decimal whole = a.rescaled(0);
    if (whole == a) return QString::number(whole.units());
    return a.rescaled(2).toString().replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace

// The order matters: the tab widget comes before the pages, the pages before their columns, and
// the hooks last, since the handlers they call reach into the buttons and tabs of all four pages.
TfrmLimityWPF::TfrmLimityWPF(TdtmLimityWPF& dm, QWidget* parent) : ui::GuardedDialog(parent), dm_(dm)
{
    setObjectName(s("frmLimityWPF"));
    setWindowTitle(s("frmLimityWPF"));
    resize(980, 660);
    auto* root = new QVBoxLayout(this);
    pgLimity = new QTabWidget(this);
    pgLimity->setObjectName(s("pgLimity"));
    root->addWidget(pgLimity, 1);
    // buildPage also stores the level in its page. Until then each TPage says Unit, so
    // updateAllButtons may run only after all four calls.
    buildPage(TLimitLevel::Unit, s("Jednostki budżetowe"), "J");
    buildPage(TLimitLevel::Type, s("Typy WPF"), "T");
    buildPage(TLimitLevel::Task, s("Zadania WPF"), "");
    buildPage(TLimitLevel::Contract, s("Umowy"), "U");

    Page(TLimitLevel::Unit).entities->declareColumns(
        {{s("KOD_JB"), s("Kod jednostki"), 10}, {s("SKROT"), s("Skrót"), 18}, {s("NAZWA"), s("Nazwa jednostki"), 50}});
    Page(TLimitLevel::Type).entities->declareColumns({{s("KOD"), s("Kod typu"), 14}, {s("NAZWA"), s("Nazwa typu"), 50}});
    Page(TLimitLevel::Task).entities->declareColumns({{s("KOD_Z"), s("Kod zadania"), 14}, {s("NAZWA"), s("Nazwa zadania"), 60}});
    Page(TLimitLevel::Contract).entities->declareColumns({{s("NUMER"), s("Numer umowy"), 40}});

    btnZamknij = new QPushButton(s("&Zamknij"), this);
    btnZamknij->setObjectName(s("btnZamknij"));
    // Enter in an editor or a grid reached the dialog's default button, this one, and closed the
    // window with nothing stored: it closes only when clicked or pressed itself.
    btnZamknij->setAutoDefault(false);
    ui::StopEnterAtWindow(this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnZamknij);
    root->addLayout(bottom);
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { reject(); });

    // The selections: a unit moves the types to their first row, a type chooses between tasks and
    // contracts; every change sets the buttons.
    const auto hook = [this](data::DataSet& d, std::function<void()> then) {
        // The handler already on the data set is kept and runs first, so what the window does next
        // sees the module's own reaction finished. Replacing it outright would cut the links
        // between the module's lists.
        d.OnDataChange = [previous = d.OnDataChange, then = std::move(then)](data::DataSet& ds, data::Field* f) {
            if (previous) previous(ds, f);
            // A null field means that the row as a whole changed, as on a move; a change of a
            // single field does not touch the buttons.
            if (!f) then();
        };
    };
    hook(dm_.qryJB, [this] { unitChosen(); });
    hook(dm_.qryTypyWPF, [this] { typeChosen(); });
    for (data::DataSet* d : {static_cast<data::DataSet*>(&dm_.qryZadaniaWPF), static_cast<data::DataSet*>(&dm_.qryUmowy),
                             static_cast<data::DataSet*>(&dm_.qryJBLimity), static_cast<data::DataSet*>(&dm_.qryTypyLimity),
                             static_cast<data::DataSet*>(&dm_.qryZadaniaLimity), static_cast<data::DataSet*>(&dm_.qryUmowyLimity)})
        hook(*d, [this] { updateAllButtons(); });

    pgLimity->setCurrentIndex(0);
    // Connected after the pages are added and the first one is chosen, so that building the window
    // does not run it. The page is found by its widget and not by position in the array.
    ui::connectGuarded(pgLimity, &QTabWidget::currentChanged, this, [this](int index) {
        for (TPage& p : pages)
            if (pgLimity->indexOf(p.tab) == index) updateButtons(p.level);
    });
    // The hooks answer later changes only, so the state the module is already in has to be applied
    // once by hand.
    typeChosen();
    updateAllButtons();
}

TfrmLimityWPF::~TfrmLimityWPF()
{
    // The hooks hold this, and the module can outlive the window: each data set that got one is
    // cleared here, or its next move would call into a destroyed dialog.
    for (data::DataSet* d : {static_cast<data::DataSet*>(&dm_.qryJB), static_cast<data::DataSet*>(&dm_.qryTypyWPF),
                             static_cast<data::DataSet*>(&dm_.qryZadaniaWPF), static_cast<data::DataSet*>(&dm_.qryUmowy),
                             static_cast<data::DataSet*>(&dm_.qryJBLimity), static_cast<data::DataSet*>(&dm_.qryTypyLimity),
                             static_cast<data::DataSet*>(&dm_.qryZadaniaLimity), static_cast<data::DataSet*>(&dm_.qryUmowyLimity)})
        d->OnDataChange = nullptr;
    // The module's own links stay.
    for (data::QueryDataSet* q : {&dm_.qryJB, &dm_.qryTypyWPF, &dm_.qryZadaniaWPF, &dm_.qryUmowy})
        q->OnDataChange = [dm = &dm_](data::DataSet&, data::Field* f) {
            if (!f) dm->Follow();
        };
}

// Builds the widgets of one page and ties its buttons to the level, not to a pointer into the
// page. The suffix keeps object names apart: "J" gives "grdEntitiesJ" and "btnDodajJ", while the
// task page with its empty suffix has plain "grdEntities".
void TfrmLimityWPF::buildPage(TLimitLevel level, const QString& caption, const char* suffix)
{
    TPage& p = Page(level);
    p.level = level;
    const QString sfx = QLatin1String(suffix);
    p.tab = new QWidget(pgLimity);
    pgLimity->addTab(p.tab, caption);
    auto* layout = new QVBoxLayout(p.tab);
    p.entities = new ui::DataGrid(&dm_.Entities(level), p.tab);
    p.entities->setObjectName(s("grdEntities") + sfx);
    p.entities->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(p.entities, 1);
    layout->addWidget(new QLabel(s("Limity na lata:"), p.tab));

    auto* lower = new QHBoxLayout;
    p.limits = new ui::DataGrid(&dm_.Limits(level), p.tab);
    p.limits->setObjectName(s("grdLimity") + sfx);
    p.limits->declareColumns({{s("ROK"), s("Rok"), 6},
                              {s("PRZED"), s("Plan"), 16},
                              {s("ZWIEKSZENIE"), s("Zwiększenie"), 16},
                              {s("ZMNIEJSZENIE"), s("Zmniejszenie"), 16},
                              {s("PO"), s("Po zmianie"), 16}});
    // The row being changed is painted red.
    p.limits->tableModel()->cellRole = [this, level](int row, int, int role) -> QVariant {
        const TPage& page = Page(level);
        if (role == Qt::BackgroundRole && page.editing && !page.isNew && row == page.editedRow) return QColor(Qt::red);
        return {};
    };
    lower->addWidget(p.limits, 3);

    auto* buttons = new QVBoxLayout;
    p.btnDodaj = new QPushButton(s("Dodaj"), p.tab);
    p.btnEdytuj = new QPushButton(s("Edytuj"), p.tab);
    p.btnUsun = new QPushButton(s("Usuń"), p.tab);
    p.btnDodaj->setObjectName(s("btnDodaj") + sfx);
    p.btnEdytuj->setObjectName(s("btnEdytuj") + sfx);
    p.btnUsun->setObjectName(s("btnUsun") + sfx);
    for (QPushButton* b : {p.btnDodaj, p.btnEdytuj, p.btnUsun}) {
        // Without this a QPushButton in a dialog is an auto-default button and could answer an
        // Enter pressed elsewhere.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    lower->addLayout(buttons);

    p.pnlEdycja = new QWidget(p.tab);
    p.pnlEdycja->setObjectName(s("pnlEdycja") + sfx);
    auto* form = new QGridLayout(p.pnlEdycja);
    p.lblTryb = new QLabel(p.pnlEdycja);
    p.lblTryb->setObjectName(s("lblTryb") + sfx);
    QFont bold = p.lblTryb->font();
    bold.setBold(true);
    p.lblTryb->setFont(bold);
    form->addWidget(p.lblTryb, 0, 0, 1, 2);
    // The contracts' editors are "edU…", the others "edZ…" with the page's letter.
    const bool contract = level == TLimitLevel::Contract;
    const auto editor = [&](int row, const char* label, const char* name) {
        auto* e = new QLineEdit(p.pnlEdycja);
        // With "Rok" this gives "edZRokJ" on the unit page, "edZRok" on the task page and "edURok"
        // on the contract page, which takes no suffix.
        e->setObjectName(contract ? s("edU") + QLatin1String(name) : s("edZ") + QLatin1String(name) + sfx);
        form->addWidget(new QLabel(QString::fromUtf8(label), p.pnlEdycja), row, 0);
        form->addWidget(e, row, 1);
        return e;
    };
    p.edRok = editor(1, "Rok", "Rok");
    p.edPlan = editor(2, "Plan", "Plan");
    p.edZw = editor(3, "Zwiększenie", "Zw");
    p.edZm = editor(4, "Zmniejszenie", "Zm");
    p.edPo = editor(5, "Po zmianie", "Po");
    p.edPlan->setReadOnly(true);
    p.edPlan->setFocusPolicy(Qt::NoFocus);  // Tab goes from the year straight to the amounts
    // The plan is left out because it cannot be typed in. The other four send their key presses
    // and focus changes through eventFilter first.
    for (QLineEdit* e : {p.edRok, p.edZw, p.edZm, p.edPo}) e->installEventFilter(this);
    p.btnZapisz = new QPushButton(s("Zapisz"), p.pnlEdycja);
    p.btnAnuluj = new QPushButton(s("Anuluj"), p.pnlEdycja);
    p.btnZapisz->setObjectName(s("btnZapisz") + sfx);
    p.btnAnuluj->setObjectName(s("btnAnuluj") + sfx);
    // Enter in an amount moves to "Zapisz" and Enter there saves; without this the window's
    // "Zamknij" took the second Enter and closed the window with nothing stored.
    p.btnZapisz->setAutoDefault(true);
    p.btnAnuluj->setAutoDefault(true);  // Enter on it cancels, as a click would
    form->addWidget(p.btnZapisz, 6, 0);
    form->addWidget(p.btnAnuluj, 6, 1);
    form->setRowStretch(7, 1);
    p.pnlEdycja->hide();
    lower->addWidget(p.pnlEdycja, 2);
    layout->addLayout(lower, 1);

    ui::connectGuarded(p.btnDodaj, &QPushButton::clicked, this, [this, level] { startEdit(level, true); });
    ui::connectGuarded(p.btnEdytuj, &QPushButton::clicked, this, [this, level] { startEdit(level, false); });
    ui::connectGuarded(p.btnUsun, &QPushButton::clicked, this, [this, level] { remove(level); });
    ui::connectGuarded(p.btnZapisz, &QPushButton::clicked, this, [this, level] { save(level); });
    ui::connectGuarded(p.btnAnuluj, &QPushButton::clicked, this, [this, level] { cancelEdit(level); });
}

// Adding has its own condition, while changing and deleting share CanEdit. An open panel switches
// all three off whatever the module allows, so a second edit cannot start over the first.
void TfrmLimityWPF::updateButtons(TLimitLevel level)
{
    TPage& p = Page(level);
    const bool add = dm_.CanAdd(level), edit = dm_.CanEdit(level);
    p.btnDodaj->setEnabled(add && !p.editing);
    p.btnEdytuj->setEnabled(edit && !p.editing);
    p.btnUsun->setEnabled(edit && !p.editing);
}

void TfrmLimityWPF::updateAllButtons()
{
    for (const TPage& p : pages) updateButtons(p.level);
}

// Moving the types to their first row fires that data set's own hook, so typeChosen runs inside
// this call and sets the visible tabs for the new unit. The row is moved only when it is not the
// first already, and never in a closed or empty list.
void TfrmLimityWPF::unitChosen()
{
    updateButtons(TLimitLevel::Unit);
    if (dm_.qryTypyWPF.Active() && !dm_.qryTypyWPF.IsEmpty() && dm_.qryTypyWPF.RecNo() != 1) dm_.qryTypyWPF.First();
    updateAllButtons();
}

// Exactly one of the task and contract tabs is visible at a time, as ContractsType decides. Both
// pages exist all along, so their hooks and buttons keep working while hidden.
void TfrmLimityWPF::typeChosen()
{
    const bool contracts = dm_.ContractsType();
    pgLimity->setTabVisible(pgLimity->indexOf(Page(TLimitLevel::Contract).tab), contracts);
    pgLimity->setTabVisible(pgLimity->indexOf(Page(TLimitLevel::Task).tab), !contracts);
    updateAllButtons();
}

// Opens the panel for a new limit or for the current row. The permission is asked again here and
// not taken from the button, which shows the state of its last update.
void TfrmLimityWPF::startEdit(TLimitLevel level, bool isNew)
{
    if (isNew ? !dm_.CanAdd(level) : !dm_.CanEdit(level)) return;
    if (!isNew) {
        // The row as it stands now, not as the list was read: the editors start from it and the
        // save compares with it.
        const data::DataSet& l = dm_.Limits(level);
        const QString year = l.FieldByName("ROK").AsString().trimmed();
        dm_.Refresh(level, year);
        // The refresh may have lost the row or landed on another one. If 2027 was chosen and the
        // current row is now 2028, the edit is dropped before any state changes, so the wrong year
        // is never opened.
        if (!dm_.CanEdit(level) || l.FieldByName("ROK").AsString().trimmed() != year) return;
    }
    TPage& p = Page(level);
    p.editing = true;
    p.isNew = isNew;
    // Both grids are disabled so that the current entity and row cannot be moved by hand while the
    // editors hold the texts of one limit.
    p.entities->setEnabled(false);
    p.limits->setEnabled(false);
    for (const TPage& other : pages) pgLimity->setTabEnabled(pgLimity->indexOf(other.tab), &other == &p);
    p.lblTryb->setText(isNew ? kLimitNewMode : kLimitChangeMode);
    // The year can be typed only for a new limit; in a change it stays as read and tells save
    // which row is meant.
    p.edRok->setEnabled(isNew);
    if (isNew) {
        p.editedRow = -1;
        p.edRok->clear();
        for (QLineEdit* e : {p.edPlan, p.edZw, p.edZm, p.edPo}) e->setText(s("0"));
    } else {
        const data::DataSet& l = dm_.Limits(level);
        // Taken after the refresh, since reading the list again can shift row positions.
        p.editedRow = l.CurrentIndex();
        p.edRok->setText(l.FieldByName("ROK").AsString().trimmed());
        p.edPlan->setText(amountEditText(l, "PRZED"));
        p.edZw->setText(amountEditText(l, "ZWIEKSZENIE"));
        p.edZm->setText(amountEditText(l, "ZMNIEJSZENIE"));
        p.edPo->setText(amountEditText(l, "PO"));
    }
    // The selection of the grid that waits would hide the red row: it is red too.
    QPalette palette = p.limits->palette();
    if (!isNew)
        for (QPalette::ColorGroup g : {QPalette::Disabled, QPalette::Inactive, QPalette::Active})
            palette.setColor(g, QPalette::Highlight, QColor(Qt::red));
    p.limits->setPalette(palette);
    p.pnlEdycja->show();
    p.limits->viewport()->update();
    updateButtons(level);
    (isNew ? p.edRok : p.edZw)->setFocus();
}

// Undoes what startEdit set and touches no data, so it serves both a stored and a cancelled edit.
// Anything startEdit newly disables has to be enabled again here.
void TfrmLimityWPF::endEdit(TLimitLevel level)
{
    TPage& p = Page(level);
    p.editing = false;
    p.editedRow = -1;
    p.pnlEdycja->hide();
    p.lblTryb->clear();
    p.entities->setEnabled(true);
    p.limits->setEnabled(true);
    for (const TPage& other : pages) pgLimity->setTabEnabled(pgLimity->indexOf(other.tab), true);
    // An empty palette drops the red highlight and lets the grid inherit its colours again.
    p.limits->setPalette(QPalette());
    p.limits->viewport()->update();
    updateButtons(level);
}

void TfrmLimityWPF::cancelEdit(TLimitLevel level)
{
    // The list is read again, so that after a save refused because another workstation changed
    // the row the grid shows what is stored, not what the list was read with.
    const data::DataSet& l = dm_.Limits(level);
    // The year is read before the refresh, which needs it to find the row again; a closed or empty
    // list has no row to return to.
    const QString year = l.Active() && !l.IsEmpty() ? l.FieldByName("ROK").AsString().trimmed() : QString();
    endEdit(level);
    dm_.Refresh(level, year);
    updateAllButtons();
}

// The panel closes only when the module accepts the request. After a refusal the page stays in
// editing with its texts untouched, so the user can correct them or cancel.
void TfrmLimityWPF::save(TLimitLevel level)
{
    TPage& p = Page(level);
    // What the editor being left couples first.
    TLimitTexts t{p.edPlan->text(), p.edZw->text(), p.edZm->text(), p.edPo->text()};
    TLimitSave request;
    request.level = level;
    request.isNew = p.isNew;
    request.year = p.edRok->text();
    // Only the increase and the decrease travel with the year; the plan and the resulting amount
    // shown in the panel are not part of the request.
    request.zw = t.zw;
    request.zm = t.zm;
    if (dm_.Save(request)) {
        endEdit(level);
        return;
    }
    // The editor whose text was refused takes the focus with its text selected, to be typed over.
    QLineEdit* refused = dm_.RefusedField() == TLimitField::Year       ? p.edRok
                         : dm_.RefusedField() == TLimitField::Increase ? p.edZw
                         : dm_.RefusedField() == TLimitField::Decrease ? p.edZm
                                                                       : nullptr;
    // While an existing row is changed the year editor is disabled and cannot take the focus, so a
    // refusal of the year then leaves the focus where it is.
    if (refused && refused->isEnabled()) ui::SelectRefused(refused);
}

void TfrmLimityWPF::remove(TLimitLevel level)
{
    dm_.Delete(level);
    updateAllButtons();
}

// Finds the page of one of the three coupled amounts and says which it is. For "Rok", "Plan" or a
// foreign object the result is null and which keeps its earlier value.
TfrmLimityWPF::TPage* TfrmLimityWPF::pageOfEditor(QObject* editor, TLimitEditor* which)
{
    for (TPage& p : pages) {
        if (editor == p.edZw) *which = TLimitEditor::Increase;
        else if (editor == p.edZm) *which = TLimitEditor::Decrease;
        else if (editor == p.edPo) *which = TLimitEditor::After;
        else continue;
        return &p;
    }
    return nullptr;
}

// Sees the editors' events before the editors do: true swallows an event, false lets the editor
// handle it as well. Outside an edit everything goes on to the base class.
bool TfrmLimityWPF::eventFilter(QObject* watched, QEvent* event)
{
    return ui::GuardedEvent(this, [&] {
        // Enter in "Rok" goes on to "Zwiększenie".
        if (event->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(event)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter)
                for (TPage& p : pages)
                    if (watched == p.edRok && p.editing) {
                        p.edZw->setFocus(Qt::TabFocusReason);
                        p.edZw->selectAll();
                        return true;
                    }
        }
        TLimitEditor which = TLimitEditor::After;
        TPage* p = (event->type() == QEvent::FocusOut || event->type() == QEvent::KeyPress) ? pageOfEditor(watched, &which) : nullptr;
        if (!p || !p->editing) return ui::GuardedDialog::eventFilter(watched, event);
        TLimitTexts t{p->edPlan->text(), p->edZw->text(), p->edZm->text(), p->edPo->text()};
        const auto apply = [&] {
            // Only a text that really changed is written back, because setText moves the cursor to
            // the end and clears the undo history.
            if (p->edZw->text() != t.zw) p->edZw->setText(t.zw);
            if (p->edZm->text() != t.zm) p->edZm->setText(t.zm);
            if (p->edPo->text() != t.po) p->edPo->setText(t.po);
        };
        if (event->type() == QEvent::FocusOut) {
            LimitEditorLeft(which, t);
            apply();
            // The editor must still get its FocusOut, or it would go on behaving as if it had the
            // focus.
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            auto* e = static_cast<QLineEdit*>(watched);
            // The zero goes in before the focus moves: setFocus sends FocusOut to this editor, and
            // the coupling done there reads the text as it then stands. By the time "Zapisz" is
            // pressed the amounts already agree.
            if (e->text().trimmed().isEmpty()) e->setText(s("0"));
            p->btnZapisz->setFocus();
            return true;
        }
        // A digit of the main keyboard (not the keypad) resets the editor's partners.
        if (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9 && !(key->modifiers() & Qt::KeypadModifier)) {
            // The partners are changed before the digit reaches the editor; the false returned
            // below then lets it be inserted as usual.
            LimitDigitTyped(which, t);
            apply();
        }
        return false;
    });
}

// The result the dialog would close with is ignored: one open panel is enough to refuse, whichever
// way the closing was asked for.
bool TfrmLimityWPF::CanClose(int)
{
    for (const TPage& p : pages)
        if (p.editing) {
            ui::dialogs().information(kLimitEditing);
            return false;
        }
    return true;
}

// Acquiring and releasing are paired through held, so the module is released only if this call got
// it.
void ShowLimityWPF(QWidget* parent)
{
    ui::WaitCursor wait;
    ui::ShowWaitMessage(s("Otwieranie modułu..."));
    const bool held = TdtmLimityWPF::AcquireInstance();
    std::unique_ptr<TfrmLimityWPF> form;
    if (held) {
        try {
            form = std::make_unique<TfrmLimityWPF>(*dtmLimityWPF(), parent);
        } catch (...) {
            // A constructor that throws leaves no form, yet the code below still takes down the
            // wait window and releases the module.
            form.reset();
        }
    }
    // The wait window and the hourglass go before any dialog is shown, since both the warning and
    // exec wait for the user.
    ui::HideWaitMessage();
    wait.restore();
    // An empty unit list is only announced; the window opens all the same.
    if (form && dtmLimityWPF()->qryJB.IsEmpty()) ui::dialogs().warning(dtmLimityWPF()->EmptyUnitsMessage());
    if (form) form->exec();
    // The form goes first, because its destructor still reaches into the module that the next line
    // releases.
    form.reset();
    if (held) TdtmLimityWPF::ReleaseInstance();
}

}  // namespace tarvo::multiyear
