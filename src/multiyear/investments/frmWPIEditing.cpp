/*
 * Carries the editing of three kinds of lines in the investment plan window: yearly limits, the
 * split by groups, and costs. A new line is typed in a panel under its grid, an existing one in
 * the grid's own cells. In both cases what is typed stays in the window (limits_, groups_, costs_
 * or the panel's editors) and reaches the data only through saveLimits, saveGroups or saveCosts.
 * The path is begin, typing through the model's hooks or the event filter, then save or cancel; a
 * save that does not succeed leaves the line open.
 */
#include "multiyear/investments/frmWPI.h"
#include "platform/data/NumberFormat.h"
#include "multiyear/investments/frmWPIInternal.h"

#include "platform/data/DataError.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TypedValueDelegate.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <functional>

namespace tarvo::multiyear {

namespace {

// The item of a chooser whose key is `key` (a year's text or a number), -1 when none.
int itemOfKey(const QComboBox* c, const QVariant& key)
{
    // Both sides are compared as trimmed text, so the number 12 finds an item whose data is "12"
    // and a padded year "2024 " finds "2024".
    const QString wanted = key.toString().trimmed();
    for (int i = 0; i < c->count(); ++i)
        if (c->itemData(i).toString().trimmed() == wanted) return i;
    // Minus one is also Qt's index for no selection, so setEditorData can hand the result straight
    // to setCurrentIndex.
    return -1;
}

// What a cell of a limits or groups line holds.
enum class TLineCell { None, Year, Code, Name, Increase, Decrease, After };

// Finds the role of a column through its field name, so one set of editing methods serves two
// grids with different fields. With limits true "C_ZW" is Increase; with limits false
// "ZWIEKSZENIE" is. The plan itself (KWOTA or PRZED) is not in the table, so it comes out as None
// and cellEditable refuses it.
TLineCell lineCellOf(const ui::DataGrid* grid, bool limits, int column)
{
    const data::TableModel* m = grid->tableModel();
    const int f = m->fieldOfColumn(column);
    // A grid without a data set, or a column without a field, has no role and so takes no typing.
    if (!m->dataSet() || f < 0) return TLineCell::None;
    const QString n = m->dataSet()->FieldAt(f).FieldName().toUpper();
    const struct {
        const char *limits, *groups;
        TLineCell cell;
    } cells[] = {{"ROK", "ROK", TLineCell::Year},           {"KOD_ZRFIN", "KOD_GRPAR", TLineCell::Code},
                 {"SKROT", "NAZWA", TLineCell::Name},        {"C_ZW", "ZWIEKSZENIE", TLineCell::Increase},
                 {"C_ZM", "ZMNIEJSZENIE", TLineCell::Decrease}, {"C_PO", "PO", TLineCell::After}};
    for (const auto& c : cells)
        if (n == QLatin1String(limits ? c.limits : c.groups)) return c.cell;
    return TLineCell::None;
}

// What a cell of a costs row holds.
enum class TCostCell { None, Year, Date, Code, Name, Amount };

// The same mapping for the costs grid. The amount is shown and edited in the column of KWOTAD,
// while beginCost reads its starting value from KWOTA.
TCostCell costCellOf(const ui::DataGrid* grid, int column)
{
    const data::TableModel* m = grid->tableModel();
    const int f = m->fieldOfColumn(column);
    if (!m->dataSet() || f < 0) return TCostCell::None;
    const QString n = m->dataSet()->FieldAt(f).FieldName().toUpper();
    if (n == QLatin1String("ROK")) return TCostCell::Year;
    if (n == QLatin1String("DATA")) return TCostCell::Date;
    if (n == QLatin1String("KOD_ZRFIN")) return TCostCell::Code;
    if (n == QLatin1String("SKROT")) return TCostCell::Name;
    if (n == QLatin1String("KWOTAD")) return TCostCell::Amount;
    return TCostCell::None;
}

// A cost's date typed into its cell: as the grid shows it, as the editor under the grid takes it,
// or its digits alone; an empty text is no date. Nullopt for a text that is no date.
std::optional<QDate> typedCostDate(const QString& typed)
{
    const QString t = typed.trimmed();
    // A null date inside the optional is an answer of its own, "no date", and must stay distinct
    // from nullopt: writeCostCell clears the date on the first and refuses the text on the second.
    if (t.isEmpty()) return QDate();
    // The first format that yields a valid date wins, so "20240315" and "15.03.2024" give the same
    // day. A text such as "2024-02-30" fits a pattern but is no day of the calendar, so it ends as
    // nullopt.
    for (const char* format : {"yyyy-MM-dd", "yyyy/MM/dd", "yyyyMMdd", "dd.MM.yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid()) return d;
    }
    return std::nullopt;
}

// The cell editors of a limits or groups line: the year and the source (or group) chosen from the
// items the window's own choosers offer, the amounts typed ("e" and "E" are not taken). Opening
// one starts the edit of the line; what is typed reaches the line through the model's writer.
class TLineCellDelegate : public ui::TypedValueDelegate {
public:
    using Begin = std::function<bool(int row)>;
    using Choices = std::function<const QComboBox*(int column)>;  // nullptr: an amount
    TLineCellDelegate(Begin begin, Choices choices, QObject* parent)
        : ui::TypedValueDelegate(parent), begin_(std::move(begin)), choices_(std::move(choices))
    {
    }

    // The editor stays null when begin_ turns the row down, and on a null editor Qt opens nothing.
    // Since begin_ runs first, the line is already open when setEditorData asks the model for its
    // values.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        QWidget* made = nullptr;
        ui::RunGuarded(parent, [&] {
            if (!begin_(index.row())) return;
            if (const QComboBox* from = choices_(index.column())) {
                auto* box = new QComboBox(parent);
                // The items are copied rather than the window's chooser reused: a choice made in
                // the cell must not move that chooser, which would also move the one paired with
                // it.
                for (int i = 0; i < from->count(); ++i) box->addItem(from->itemText(i), from->itemData(i));
                box->setMaxVisibleItems(from->maxVisibleItems());
                made = box;
            } else {
                auto* line = new QLineEdit(parent);
                line->setFrame(false);
                line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                // The pattern bars only the exponent letter, because this editor also serves the
                // date of a cost and must let "2024-03-15" through. Whether the text is an amount
                // or a date is decided later, in writeCell and writeCostCell.
                line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^eE]*")), line));
                made = line;
            }
        });
        return made;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // A chooser is set by EditRole, which for a code or name cell of an open line is the id
        // and not the text. A line edit takes the formatted text of DisplayRole.
        if (auto* box = qobject_cast<QComboBox*>(editor)) box->setCurrentIndex(itemOfKey(box, index.data(Qt::EditRole)));
        else if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setText(index.data(Qt::DisplayRole).toString());
    }

private:
    Begin begin_;
    Choices choices_;
};

}  // namespace

// Opens a line for insertion or for editing in the grid. It returns silently when the window is
// not editable, a line of this kind is already open, no task is current or the contracts are
// shown, so a caller that needs to know must look at line.active afterwards, as beginCellEdit
// does.
void TfrmWPI::beginChange(TChangeLine& line, data::DataSet* ds, const char* idField, bool inserting)
{
    if (!editable_ || line.active || !currentTask() || contractsView()) return;
    // The kind of line is told by its address, so callers must pass the member limits_ or groups_
    // itself; a copy of limits_ would be taken for a group line.
    const bool isLimits = &line == &limits_;
    QWidget* panel = isLimits ? pnlLimity : pnlGrPar;
    QComboBox* rok = isLimits ? cbLimRok : cbGrRok;
    QComboBox* kod = isLimits ? cbLimKod : cbGrKod;
    if (!inserting && (!ds || ds->IsEmpty())) return;
    // A fresh record drops the old keys and any remembered amounts of the former line, so that
    // none of them can leak into this one.
    line = TChangeLine{};
    line.active = true;
    line.inserting = inserting;
    if (!inserting) {
        // An existing line is edited in its grid's cells.
        line.row = ds->CurrentIndex();
        // The key is held twice. The cells change rok and id, while oldRok and oldId go on naming
        // the stored row: moving a line from 2024 to 2025 saves with 2024 as the old year and 2025
        // as the new one.
        line.oldRok = line.rok = ds->FieldByName("ROK").AsString().trimmed();
        line.oldId = line.id = ds->FieldByName(idField).AsInteger();
        // The plan is read once and stays fixed during the edit; only the increase and decrease
        // move. With a plan of 1000, an increase of 200 and a decrease of 50, the plan after the
        // change is 1150.
        line.plan = decimalOf(ds, isLimits ? "KWOTA" : "PRZED");
        line.zw = decimalOf(ds, isLimits ? "C_ZW" : "ZWIEKSZENIE");
        line.zm = decimalOf(ds, isLimits ? "C_ZM" : "ZMNIEJSZENIE");
        (isLimits ? grdLimity : grdGrPar)->viewport()->update();
        updateButtons();
        // The panel below is for new lines only, so an existing one is done here.
        return;
    }
    // A new line starts with no year and no source or group chosen. If they are left so, the save
    // gets an empty year and the id 0, since that is what a chooser without a selection gives.
    rok->setCurrentIndex(-1);
    kod->setCurrentIndex(-1);
    showChange(line, isLimits ? edLimPlan : edGrPlan, isLimits ? edLimZW : edGrZW, isLimits ? edLimZM : edGrZM, isLimits ? edLimPO : edGrPO);
    panel->show();
    rok->setFocus();
    updateButtons();
}

// Hangs the window's methods on the model of one grid. The hooks keep a reference to the line and
// the bare idField pointer, so both must live as long as the grid: a member and a string literal.
// It must run after the grid's hints are set, because it wraps the cellRole found at that moment.
void TfrmWPI::makeCellEditing(TInpGrid* grid, TChangeLine& line, const char* idField)
{
    data::TableModel* m = grid->tableModel();
    m->setEditable(true);
    m->cellEditable = [this, grid, &line](int row, int column) { return cellEditable(grid, line, row, column); };
    // The row is ignored, because writeCell writes to the one open line and cellEditable lets
    // typing into no other row while it is open.
    m->cellWriter = [this, grid, &line](int, int column, const QVariant& value) { return writeCell(grid, line, column, value); };
    // The hints set before stay.
    m->cellRole = [this, grid, &line, hints = m->cellRole](int row, int column, int role) {
        // An invalid variant means "nothing to overlay" and passes the question on to the earlier
        // hook. An empty string is a valid variant, so it is shown as a blank and does not fall
        // through.
        const QVariant shown = cellShown(grid, line, row, column, role);
        return shown.isValid() || !hints ? shown : hints(row, column, role);
    };
    const bool limits = grid == grdLimity;
    // A Qt view does not take ownership of its delegate, so the grid is passed as the parent that
    // deletes it.
    grid->setItemDelegate(new TLineCellDelegate([this, grid, &line, idField](int row) { return beginCellEdit(grid, line, idField, row); },
                                                [this, grid, limits](int column) -> const QComboBox* {
                                                    // Amount columns fall to the default and get a text
                                                    // editor. Code and name offer different choosers
                                                    // over the same key, so editing either cell sets the
                                                    // same id.
                                                    switch (lineCellOf(grid, limits, column)) {
                                                    case TLineCell::Year: return limits ? cbLimRok : cbGrRok;
                                                    case TLineCell::Code: return limits ? cbLimKod : cbGrKod;
                                                    case TLineCell::Name: return limits ? cbLimSkrot : cbGrNazwa;
                                                    default: return nullptr;
                                                    }
                                                },
                                                grid));
    // The grid itself is watched so that eventFilter sees Escape pressed on it and can drop the
    // open line.
    grid->installEventFilter(this);
}

// Decides whether a cell takes typing, before any editor is made. editInGrid asks it too, to see
// whether the current cell will do as the starting point.
bool TfrmWPI::cellEditable(const TInpGrid* grid, const TChangeLine& line, int row, int column) const
{
    if (!editable_ || contractsView() || !currentTask() || lineCellOf(grid, grid == grdLimity, column) == TLineCell::None) return false;
    // While a line is edited only its own cells take typing; a new line has its editors under the grid.
    return !line.active || (!line.inserting && line.row == row);
}

// Lays the values being edited over the stored ones, so the grid shows the pending line although
// the data set is unchanged. Other rows and other roles get an invalid variant, which leaves them
// to the hook below.
QVariant TfrmWPI::cellShown(const TInpGrid* grid, const TChangeLine& line, int row, int column, int role) const
{
    if (!line.active || line.inserting || row != line.row || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const bool limits = grid == grdLimity;
    const TLineCell cell = lineCellOf(grid, limits, column);
    switch (cell) {
    case TLineCell::Year: return line.rok;
    case TLineCell::Code:
    case TLineCell::Name: {
        // For editing, the id itself goes out, as the chooser in the cell looks its item up by
        // key. For display the text is taken from the window's chooser, so changing the code also
        // changes the name shown beside it.
        if (role == Qt::EditRole) return line.id;
        const QComboBox* c = cell == TLineCell::Code ? (limits ? cbLimKod : cbGrKod) : (limits ? cbLimSkrot : cbGrNazwa);
        // An id without an item is shown as a blank, not as the text of the stored row.
        const int at = itemOfKey(c, line.id);
        return at >= 0 ? c->itemText(at) : QString();
    }
    case TLineCell::Increase: return text(line.zw);
    case TLineCell::Decrease: return text(line.zm);
    // The plan after the change is not stored in the line; it is worked out wherever it is shown,
    // so it cannot drift from the other three amounts.
    case TLineCell::After: return text(line.plan + line.zw - line.zm);
    case TLineCell::None: break;
    }
    return {};
}

// Takes one typed cell into the open line. It returns false when the column or the state of the
// line takes no value, and throws data::Refusal for a text that is no acceptable amount.
bool TfrmWPI::writeCell(const TInpGrid* grid, TChangeLine& line, int column, const QVariant& value)
{
    if (!line.active || line.inserting) return false;
    TChangeColumn changed = TChangeColumn::Increase;
    switch (lineCellOf(grid, grid == grdLimity, column)) {
    case TLineCell::Year: line.rok = value.toString().trimmed(); return true;
    case TLineCell::Code:
    case TLineCell::Name: line.id = value.toInt(); return true;
    case TLineCell::Increase: changed = TChangeColumn::Increase; break;
    case TLineCell::Decrease: changed = TChangeColumn::Decrease; break;
    case TLineCell::After: changed = TChangeColumn::After; break;
    case TLineCell::None: return false;
    }
    // Empty text gives back what the line held; other text must be an amount of the money range.
    const QString typed = value.toString();
    const char* field = changed == TChangeColumn::Increase ? "Zwiększenie" : changed == TChangeColumn::Decrease ? "Zmniejszenie" : "Plan po zmianie";
    // The check stands before any change to the line, so a refused text leaves both its amounts
    // and its editor as they were.
    if (const TWpiTypedAmount a = CheckTypedAmount(typed, QString::fromUtf8(field)); !a.refusal.isEmpty()) throw data::Refusal(a.refusal);
    // In a panel editor the values are remembered when focus enters. A cell has no such moment, so
    // Enter is called here, directly before the Accept that relies on it.
    line.editor.Enter(line.zw, line.zm, line.plan + line.zw - line.zm);
    const TChangeValues v = line.editor.Accept(changed, typed, line.plan);
    line.zw = v.zw;
    line.zm = v.zm;
    // A fresh editor, so nothing remembered for this cell carries over to the next one.
    line.editor = TChangeEditor{};
    return true;
}

// Answers whether the row may be typed into, and opens it when no line is open. On a line already
// open it changes nothing, so going from cell to cell in one row keeps what was typed before.
bool TfrmWPI::beginCellEdit(TInpGrid* grid, TChangeLine& line, const char* idField, int row)
{
    if (line.active) return !line.inserting && line.row == row;
    data::DataSet* d = grid->tableModel()->dataSet();
    if (!d || !d->Active() || row < 0 || row >= d->RecordCount()) return false;
    if (d->CurrentIndex() != row) d->MoveToIndex(row);
    // The position is checked again after the move, because beginChange reads the current record:
    // had the data set stayed on another row, that row's values would be edited under this one's
    // number.
    if (d->CurrentIndex() != row) return false;
    beginChange(line, d, idField, false);
    // beginChange has its own reasons to refuse and returns nothing, so the flag is the only
    // answer.
    return line.active;
}

// The way in from the edit button. It opens the current row first and then picks a cell, keeping
// the one the user stands on if it can be edited.
void TfrmWPI::editInGrid(TInpGrid* grid, TChangeLine& line, const char* idField)
{
    data::DataSet* d = grid->tableModel()->dataSet();
    if (!d || !d->Active() || d->IsEmpty()) return;
    const int row = d->CurrentIndex();
    if (!beginCellEdit(grid, line, idField, row)) return;
    QModelIndex at = grid->currentIndex();
    // A current cell in another row or in a read-only column such as the plan is replaced by the
    // increase column of the edited row.
    if (!at.isValid() || at.row() != row || !cellEditable(grid, line, row, at.column()))
        at = grid->model()->index(row, grid->tableModel()->columnOfField(grid == grdLimity ? s("C_ZW") : s("ZWIEKSZENIE")));
    grid->setFocus();
    grid->setCurrentIndex(at);
    // Opening the editor makes the delegate ask beginCellEdit a second time; it agrees, since the
    // line is already open on this very row.
    grid->edit(at);
}

// Closes a line without saving. Once active is false cellShown overlays nothing, so the repaint
// brings the stored values back; the flag must therefore fall before the grids are repainted.
void TfrmWPI::endLine(TChangeLine& line)
{
    line.active = false;
    line.row = -1;
    for (TInpGrid* g : {grdLimity, grdGrPar}) g->viewport()->update();
    updateButtons();
}

// Refreshes all four editors together, because accepting one amount may change the others. With a
// plan of 500, an increase of 100 and no decrease, the last one shows 600.
void TfrmWPI::showChange(TChangeLine& line, QLineEdit* plan, QLineEdit* zw, QLineEdit* zm, QLineEdit* po)
{
    plan->setText(text(line.plan));
    zw->setText(text(line.zw));
    zm->setText(text(line.zm));
    po->setText(text(line.plan + line.zw - line.zm));
}

// Takes the text of a panel editor into the line, both on leaving it and on Return. Without
// remembered values there is no entry to finish and the text is ignored.
void TfrmWPI::acceptChange(TChangeLine& line, TChangeColumn column, QLineEdit* editor)
{
    if (!line.editor.Remembers()) return;
    // Accept gives back only an increase and a decrease, so a figure typed as the plan after the
    // change also ends up expressed through these two.
    const TChangeValues v = line.editor.Accept(column, editor->text(), line.plan);
    line.zw = v.zw;
    line.zm = v.zm;
    line.editor = TChangeEditor{};
    const bool isLimits = &line == &limits_;
    showChange(line, isLimits ? edLimPlan : edGrPlan, isLimits ? edLimZW : edGrZW, isLimits ? edLimZM : edGrZM, isLimits ? edLimPO : edGrPO);
}

// Gives back the increase and decrease remembered on entry and redraws the editors. The line stays
// open; dropping it is left to escapeLine and the cancel button.
void TfrmWPI::escapeChange(TChangeLine& line)
{
    if (line.editor.Remembers()) {
        const TChangeValues v = line.editor.Escape();
        line.zw = v.zw;
        line.zm = v.zm;
    }
    const bool isLimits = &line == &limits_;
    showChange(line, isLimits ? edLimPlan : edGrPlan, isLimits ? edLimZW : edGrZW, isLimits ? edLimZM : edGrZM, isLimits ? edLimPO : edGrPO);
}

// Sorts events by the widget they come from: the six change editors first, then Escape on a
// chooser, then Escape on a grid, and last the amount of a new cost. Returning true swallows the
// event; what is not handled goes on to the base class.
bool TfrmWPI::eventFilter(QObject* watched, QEvent* event)
{
    return ui::GuardedEvent(this, [&] {
        const struct {
            QLineEdit* editor;
            TChangeLine* line;
            TChangeColumn column;
        } editors[] = {
            {edLimZW, &limits_, TChangeColumn::Increase}, {edLimZM, &limits_, TChangeColumn::Decrease}, {edLimPO, &limits_, TChangeColumn::After},
            {edGrZW, &groups_, TChangeColumn::Increase},  {edGrZM, &groups_, TChangeColumn::Decrease},  {edGrPO, &groups_, TChangeColumn::After},
        };
        for (const auto& e : editors) {
            if (watched != e.editor) continue;
            TChangeLine& line = *e.line;
            if (event->type() == QEvent::FocusIn) {
                // Entering remembers the line's increase, decrease and after; the editor starts empty.
                line.editor.Enter(line.zw, line.zm, line.plan + line.zw - line.zm);
                // Clearing loses nothing, because Enter took the values from the line and not from
                // the text.
                e.editor->clear();
            } else if (event->type() == QEvent::FocusOut) {
                acceptChange(line, e.column, e.editor);
            } else if (event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                    acceptChange(line, e.column, e.editor);
                    // Focus stays in the editor after Return, so no FocusIn will follow. The new
                    // values are remembered here, or the next Return or loss of focus would find
                    // nothing to accept.
                    line.editor.Enter(line.zw, line.zm, line.plan + line.zw - line.zm);
                    e.editor->selectAll();
                    return true;
                }
                if (key == Qt::Key_Escape) {
                    escapeChange(line);
                    // Swallowing the key matters: a Qt dialog takes an Escape that reaches it as a
                    // wish to close.
                    return true;
                }
            }
            // Focus changes and ordinary keys must still reach the editor, which does its own work
            // with them.
            return false;
        }
        // escapeLine stands last in the condition because it closes the line as it answers; it may
        // run only once the key is known to be Escape.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && escapeLine(watched)) return true;
        // Escape on a grid whose line is edited in its cells forgets the line (Escape in an open
        // cell editor only closes the editor).
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            for (auto [grid, line] : {std::pair{grdLimity, &limits_}, std::pair{grdGrPar, &groups_}}) {
                // A line being inserted is left alone here, since it is typed in the panel and not
                // in the grid.
                if (watched != grid || !line->active || line->inserting) continue;
                endLine(*line);
                return true;
            }
            if (watched == grdNaklady && costs_.active && !costs_.inserting) {
                endCostLine();
                return true;
            }
        }
        if (watched == edNakKwota) {
            if (event->type() == QEvent::FocusIn) {
                // With 1500 in the editor, entering remembers 1500 and blanks the text; leaving it
                // blank writes 1500 back. Text that was typed is left as it stands and is checked
                // only in saveCosts.
                costs_.remembered = ParseAmount(edNakKwota->text());
                edNakKwota->clear();
            } else if (event->type() == QEvent::FocusOut && edNakKwota->text().trimmed().isEmpty() && costs_.remembered) {
                edNakKwota->setText(text(*costs_.remembered));
            }
        }
        return ui::GuardedDialog::eventFilter(watched, event);
    });
}

// Saves the open limit. For a new line the year and source come from the choosers, for an existing
// one from the record the cells wrote to; the increase and decrease come from the record in both
// cases.
void TfrmWPI::saveLimits()
{
    if (!limits_.active) return;
    // What is being typed counts.
    if (QWidget* f = focusWidget()) f->clearFocus();
    TLimitLine now{limits_.inserting ? cbLimRok->currentText().trimmed() : limits_.rok,
                   limits_.inserting ? cbLimKod->currentData().toInt() : limits_.id, limits_.zw, limits_.zm};
    // An empty old key tells SaveLimit that the line is new. A filled one names the row being
    // changed, even when its year or source has been edited.
    std::optional<TLimitLine> old;
    if (!limits_.inserting) old = TLimitLine{limits_.oldRok, limits_.oldId};
    if (SaveLimit(dm_, currentTask(), old, now) != TWpiSave::Saved) return;  // the line stays in edit
    endLine(limits_);
    endEdit(pnlLimity);
    // Reached only after a successful save, so the totals are filled anew from saved data.
    FillTotals();
}

// Works as saveLimits does, but mind the arguments: SaveGroup takes the new line before the old
// key, SaveLimit the old key before the new line.
void TfrmWPI::saveGroups()
{
    if (!groups_.active) return;
    // Taking the focus away makes a panel editor send FocusOut, and through it acceptChange puts
    // the last typed amount into the line before it is read below.
    if (QWidget* f = focusWidget()) f->clearFocus();
    // Losing focus runs other handlers, so whether the line is still open is asked again.
    if (!groups_.active) return;
    const TGroupLine line{groups_.inserting ? cbGrRok->currentText().trimmed() : groups_.rok,
                          groups_.inserting ? cbGrKod->currentData().toInt() : groups_.id, groups_.zw, groups_.zm};
    std::optional<TGroupLine> old;
    if (!groups_.inserting) old = TGroupLine{groups_.oldRok, groups_.oldId};
    if (SaveGroup(dm_, currentTask(), line, old) != TWpiSave::Saved) return;
    endLine(groups_);
    endEdit(pnlGrPar);
    FillTotals();
}

// The counterpart of beginChange for costs, with the same silent refusals. Costs have no increase
// and decrease: one amount and an optional date are edited directly.
void TfrmWPI::beginCost(bool inserting)
{
    data::DataSet* d = dm_.dsNakPoniesione;
    if (!editable_ || costs_.active || !currentTask() || contractsView()) return;
    if (!inserting && (!d || !d->Active() || d->IsEmpty())) return;
    costs_ = TCostLine{};
    costs_.active = true;
    costs_.inserting = inserting;
    if (!inserting) {
        // An existing row is edited in the grid's cells.
        costs_.row = d->CurrentIndex();
        // The whole stored row is kept, ROKB included, and the cells write only to the copy in
        // now. That leaves old intact for SaveCost, whatever the user changes.
        costs_.old = TCostRow{d->FieldByName("ROK").AsString().trimmed(), d->FieldByName("ID_ZF").AsInteger(), decimalOf(d, "KWOTA"),
                              d->FieldByName("DATA").Value().toDate(), d->FieldByName("ROKB").AsString().trimmed()};
        costs_.now = costs_.old;
        grdNaklady->viewport()->update();
        updateButtons();
        return;
    }
    cbNakRok->setCurrentIndex(-1);
    cbNakKod->setCurrentIndex(-1);
    edNakKwota->clear();
    // This date is the editor's blank, so a new cost starts without a date.
    edNakData->setDate(kNoCostDate);
    pnlNaklady->show();
    cbNakRok->setFocus();
    updateButtons();
}

// The counterpart of makeCellEditing for the single costs grid. It too wraps the cellRole it
// finds, so the hints have to be in place first.
void TfrmWPI::makeCostCellEditing()
{
    TInpGrid* grid = grdNaklady;
    data::TableModel* m = grid->tableModel();
    m->setEditable(true);
    m->cellEditable = [this](int row, int column) { return costCellEditable(row, column); };
    m->cellWriter = [this](int, int column, const QVariant& value) { return writeCostCell(column, value); };
    // The hints set before stay.
    m->cellRole = [this, hints = m->cellRole](int row, int column, int role) {
        const QVariant shown = costCellShown(row, column, role);
        return shown.isValid() || !hints ? shown : hints(row, column, role);
    };
    grid->setItemDelegate(new TLineCellDelegate([this](int row) { return beginCostCellEdit(row); },
                                                [this, grid](int column) -> const QComboBox* {
                                                    // Date and amount both fall to the default and are
                                                    // typed as text.
                                                    switch (costCellOf(grid, column)) {
                                                    case TCostCell::Year: return cbNakRok;
                                                    case TCostCell::Code: return cbNakKod;
                                                    case TCostCell::Name: return cbNakSkrot;
                                                    default: return nullptr;
                                                    }
                                                },
                                                grid));
    grid->installEventFilter(this);
}

// Applies the rule of cellEditable to costs: one open row at a time, and no typing in the cells
// while a new cost is in the panel.
bool TfrmWPI::costCellEditable(int row, int column) const
{
    if (!editable_ || contractsView() || !currentTask() || costCellOf(grdNaklady, column) == TCostCell::None) return false;
    // While a row is edited only its own cells take typing; a new row has its editors under the grid.
    return !costs_.active || (!costs_.inserting && costs_.row == row);
}

// Overlays the pending cost on its row in the grid, as cellShown does for the other two.
QVariant TfrmWPI::costCellShown(int row, int column, int role) const
{
    if (!costs_.active || costs_.inserting || row != costs_.row || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const TCostRow& now = costs_.now;
    const TCostCell cell = costCellOf(grdNaklady, column);
    switch (cell) {
    case TCostCell::Year: return now.rok;
    // A missing date is shown as an empty string and not as an invalid variant; otherwise a date
    // just cleared would let the stored one show through. A missing amount is treated the same
    // way.
    case TCostCell::Date: return now.data.isValid() ? now.data.toString(data::kDateFormat) : QString();
    case TCostCell::Code:
    case TCostCell::Name: {
        if (role == Qt::EditRole) return now.idZf;
        const QComboBox* c = cell == TCostCell::Code ? cbNakKod : cbNakSkrot;
        const int at = itemOfKey(c, now.idZf);
        return at >= 0 ? c->itemText(at) : QString();
    }
    case TCostCell::Amount: return now.kwota ? text(*now.kwota) : QString();
    case TCostCell::None: break;
    }
    return {};
}

// Takes one typed cell into costs_.now. A refused date or amount throws before anything is
// assigned, so the former value stays.
bool TfrmWPI::writeCostCell(int column, const QVariant& value)
{
    if (!costs_.active || costs_.inserting) return false;
    TCostRow& now = costs_.now;
    const QString typed = value.toString();
    switch (costCellOf(grdNaklady, column)) {
    case TCostCell::Year: now.rok = typed.trimmed(); return true;
    case TCostCell::Code:
    case TCostCell::Name: now.idZf = value.toInt(); return true;
    case TCostCell::Date: {
        // A text that is no date is refused and the date kept.
        const std::optional<QDate> d = typedCostDate(typed);
        if (!d) throw data::Refusal(kWpiBadDate);
        // An empty text arrives here as a null date, which removes the date from the cost.
        now.data = *d;
        return true;
    }
    case TCostCell::Amount: {
        // Empty text keeps the amount; other text must be an amount of the money range; a
        // negative one is 0.
        const TWpiTypedAmount a = CheckTypedAmount(typed, s("Kwota"));
        if (!a.refusal.isEmpty()) throw data::Refusal(a.refusal);
        if (!a.value) return true;
        // An entry of -50 is therefore kept as 0, while 50 is kept as typed.
        now.kwota = *a.value < zero() ? zero() : *a.value;
        return true;
    }
    case TCostCell::None: break;
    }
    return false;
}

// Opens a row for typing, or confirms the one already open. As in beginCellEdit, the data set must
// really stand on the row, because beginCost reads the current record.
bool TfrmWPI::beginCostCellEdit(int row)
{
    if (costs_.active) return !costs_.inserting && costs_.row == row;
    data::DataSet* d = grdNaklady->tableModel()->dataSet();
    if (!d || !d->Active() || row < 0 || row >= d->RecordCount()) return false;
    if (d->CurrentIndex() != row) d->MoveToIndex(row);
    if (d->CurrentIndex() != row) return false;
    beginCost(false);
    return costs_.active;
}

// The edit button of the costs. When the current cell cannot serve, editing starts in the amount
// column of the current row.
void TfrmWPI::editCostInGrid()
{
    data::DataSet* d = grdNaklady->tableModel()->dataSet();
    if (!d || !d->Active() || d->IsEmpty()) return;
    const int row = d->CurrentIndex();
    if (!beginCostCellEdit(row)) return;
    QModelIndex at = grdNaklady->currentIndex();
    if (!at.isValid() || at.row() != row || !costCellEditable(row, at.column()))
        at = grdNaklady->model()->index(row, grdNaklady->tableModel()->columnOfField(s("KWOTAD")));
    grdNaklady->setFocus();
    grdNaklady->setCurrentIndex(at);
    grdNaklady->edit(at);
}

// Closes the cost without saving; with the flag down the repaint shows the stored row again. The
// panel of a new cost is not touched, so callers that may have one open also call endEdit.
void TfrmWPI::endCostLine()
{
    costs_.active = false;
    costs_.row = -1;
    grdNaklady->viewport()->update();
    updateButtons();
}

// Saves the open cost. An existing row is taken from costs_.now as the cells left it; for a new
// one that copy is replaced by what the panel holds.
void TfrmWPI::saveCosts()
{
    if (!costs_.active) return;
    // What is being typed counts.
    if (QWidget* f = focusWidget()) f->clearFocus();
    if (!costs_.active) return;
    TCostRow now = costs_.now;
    if (costs_.inserting) {
        // A date the editor refuses keeps the row; the blank is a cost without a date.
        if (!edNakData->commitPending()) return;
        // The editor cannot be empty, so its blank is a real date, 30 December 1899. It is turned
        // into a null date here so that it does not reach the data as a day.
        const QDate data = edNakData->date() == kNoCostDate ? QDate() : edNakData->date();
        // An amount that is no number or lies beyond the money range is refused; the row stays.
        const TWpiTypedAmount kwota = CheckTypedAmount(edNakKwota->text(), s("Kwota"));
        // Here the refusal is shown as a warning and the method returns, so the panel stays open
        // with the text as it was typed.
        if (!kwota.refusal.isEmpty()) {
            ui::dialogs().warning(kwota.refusal);
            return;
        }
        // The last field, ROKB, is left empty for a new cost; only a row read from the data brings
        // one along.
        now = TCostRow{cbNakRok->currentText().trimmed(), cbNakKod->currentData().toInt(), kwota.value, data, QString()};
    }
    std::optional<TCostRow> old;
    if (!costs_.inserting) old = costs_.old;
    if (SaveCost(dm_, currentTask(), old, now) != TWpiSave::Saved) return;  // the row stays in edit
    endCostLine();
    endEdit(pnlNaklady);
    FillTotals();
}

// Only hides the panel and refreshes the buttons. The line's own flag is not touched, so callers
// clear it first.
void TfrmWPI::endEdit(QWidget* panel)
{
    panel->hide();
    updateButtons();
}

// Escape on a chooser drops the line it belongs to, whatever was typed. The table ties the
// choosers to their line, panel and grid; false means the widget is none of them and the event
// filter goes on.
bool TfrmWPI::escapeLine(QObject* chooser)
{
    const struct {
        std::initializer_list<QComboBox*> choosers;
        bool* active;
        QWidget* panel;
        TInpGrid* grid;
    } lines[] = {
        {{cbLimRok, cbLimKod, cbLimSkrot}, &limits_.active, pnlLimity, grdLimity},
        {{cbNakRok, cbNakKod, cbNakSkrot}, &costs_.active, pnlNaklady, grdNaklady},
        {{cbGrRok, cbGrKod, cbGrNazwa}, &groups_.active, pnlGrPar, grdGrPar},
    };
    for (const auto& l : lines) {
        if (std::find(l.choosers.begin(), l.choosers.end(), chooser) == l.choosers.end()) continue;
        *l.active = false;
        // Focus goes to the grid before the panel is hidden; hiding a widget that holds the focus
        // would let Qt pass it to some other one.
        l.grid->setFocus();
        l.grid->viewport()->update();
        endEdit(l.panel);
        return true;
    }
    return false;
}

// Drops all three lines at once without saving. The flags fall first, so the repainted grids show
// stored values.
void TfrmWPI::CancelWPIEdits()
{
    limits_.active = costs_.active = groups_.active = false;
    costs_.row = -1;
    for (QWidget* p : {pnlLimity, pnlNaklady, pnlGrPar}) p->hide();
    for (TInpGrid* g : {grdLimity, grdGrPar, grdNaklady}) g->viewport()->update();
    updateButtons();
}

}  // namespace tarvo::multiyear
