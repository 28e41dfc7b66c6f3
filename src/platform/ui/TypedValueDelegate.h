#pragma once
// The one road by which a value typed into a grid's cell reaches its model. Qt hands the editor's
// value over from inside its own work (the Enter key, a move to another cell, the editor's loss of
// focus), where neither an exception nor a message box may run: the box's event loop would let Qt
// delete the editor it is still closing. So a value the model refuses (an exception, or a refusal
// the model kept, data::RefusesTypedValues) is caught here, the message is shown once the edit has
// ended, and the editor opens again on the cell with the text the user typed; nothing else
// changes, and a click that took the focus from the editor does not act. While the message shows,
// the row refused is the current one; Enter that handed over a refused value does not go on to the
// view or the window (which would move to the next row).

#include <QStyledItemDelegate>
#include <QVariant>

class QAbstractItemView;

namespace tarvo::ui {

class TypedValueDelegate : public QStyledItemDelegate {
public:
    explicit TypedValueDelegate(QObject* parent = nullptr);

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const final;

protected:
    // Enter hands the editor's value over at once, while the editor still belongs to its view, and
    // closes the editor once the key has been handled. Qt hands it over later, from the event loop,
    // after the key has gone on to the view and the window: a window that moves to the next row on
    // Enter has by then committed and closed the editor, and Qt's late commit went to a view the
    // editor no longer belonged to.
    bool eventFilter(QObject* object, QEvent* event) override;
    // What the editor holds for the model; an invalid value when nothing was typed (an editor
    // opened and left as it was writes nothing). A line edit gives its text, a list its current
    // index's data (or its text).
    virtual QVariant typedValue(QWidget* editor) const;
    // Puts a refused value back into the editor opened on its cell again, selected (SelectRefused).
    virtual void showTyped(QWidget* editor, const QVariant& typed) const;
    // Refuses (throws) what the cell's field may not take typed before the model sees it: an
    // amount with more than two decimals (CheckTypedDecimals), named by its column's caption.
    virtual void checkTyped(const QModelIndex& index, const QVariant& typed) const;
};

// The view whose cell `editor` edits (nullptr when there is none).
QAbstractItemView* ViewOfEditor(QWidget* editor);

}  // namespace tarvo::ui
