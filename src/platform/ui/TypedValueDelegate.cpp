#include "platform/ui/TypedValueDelegate.h"

#include "platform/data/DataError.h"
#include "platform/data/TableModel.h"
#include "platform/data/TypedRefusal.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/PendingEdit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>

#include <exception>

namespace tarvo::ui {

namespace {

// Set on a view while its refusal waits to be shown: Qt may hand one editor over twice (on a move
// and again on the Enter that asked for it), and one message is enough.
const char* const kRefusalPending = "tarvoRefusalPending";

}  // namespace

QAbstractItemView* ViewOfEditor(QWidget* editor)
{
    for (QWidget* w = editor ? editor->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) return view;
    return nullptr;
}

TypedValueDelegate::TypedValueDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    // A click that takes the focus from a refused editor is then swallowed.
    InstallCommitBeforeAction();
}

bool TypedValueDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* editor = qobject_cast<QWidget*>(object);
        QAbstractItemView* view = ViewOfEditor(editor);
        if (editor && view && (key == Qt::Key_Return || key == Qt::Key_Enter) && view->indexWidget(view->currentIndex()) == editor) {
            // The close is queued first: a refusal's message, queued by the commit, then comes
            // after it, once the editor is closed.
            QPointer<QWidget> open(editor);
            QPointer<QAbstractItemView> owner(view);
            const QPersistentModelIndex at(view->currentIndex());
            QMetaObject::invokeMethod(
                this,
                [this, open, owner, at] {
                    // Only while it still belongs there (a move of the row may have closed it).
                    if (open && owner && at.isValid() && owner->indexWidget(at) == open)
                        emit closeEditor(open, QAbstractItemDelegate::SubmitModelCache);
                },
                Qt::QueuedConnection);
            emit commitData(editor);
            // Handed over once: a commit of the same editor on the way (a move of the row) writes
            // nothing again.
            if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setModified(false);
            // A value refused keeps the key from the window: the row refused stays the current
            // one (a window that moves to the next row on Enter does not move).
            return view->property(kRefusalPending).toBool();
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

QVariant TypedValueDelegate::typedValue(QWidget* editor) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor)) return line->isModified() ? QVariant(line->text()) : QVariant();
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        const QVariant data = box->currentData();
        return data.isValid() ? data : QVariant(box->currentText());
    }
    return {};
}

void TypedValueDelegate::checkTyped(const QModelIndex& index, const QVariant& typed) const
{
    const auto* model = qobject_cast<const data::TableModel*>(index.model());
    if (!model || !model->dataSet() || typed.typeId() != QMetaType::QString) return;
    const int field = model->fieldOfColumn(index.column());
    if (field < 0) return;
    QString caption = model->headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString();
    caption.replace(QLatin1Char('\n'), QLatin1Char(' '));
    CheckTypedDecimals(model->dataSet()->FieldAt(field), typed.toString(), caption.simplified());
}

void TypedValueDelegate::showTyped(QWidget* editor, const QVariant& typed) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(typed.toString());
        // What stands there is the user's typing, handed over again on Enter; selected, so that
        // what is typed next replaces the refused text instead of being added to it, also after
        // a click into the cell.
        line->setModified(true);
        SelectRefused(line);
    } else if (auto* box = qobject_cast<QComboBox*>(editor)) {
        const int at = box->findData(typed);
        box->setCurrentIndex(at >= 0 ? at : box->findText(typed.toString()));
    }
}

void TypedValueDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    QVariant typed;
    std::exception_ptr refused;
    try {
        typed = typedValue(editor);
        if (!typed.isValid()) return;
        checkTyped(index, typed);
        const bool taken = model->setData(index, typed, Qt::EditRole);
        if (auto* keeper = dynamic_cast<data::RefusesTypedValues*>(model); keeper && !taken) refused = keeper->TakeRefusal();
    } catch (...) {
        refused = std::current_exception();
    }
    if (!refused) return;

    QAbstractItemView* found = ViewOfEditor(editor);
    if (!found || found->property(kRefusalPending).toBool()) return;
    found->setProperty(kRefusalPending, true);
    NoteRefusedCommit();
    QPointer<QAbstractItemView> view(found);
    QPointer<TypedValueDelegate> self(const_cast<TypedValueDelegate*>(this));
    const QPersistentModelIndex at(index);
    // Typed over a value another workstation replaced meanwhile: the editor opens on what is
    // stored, not on what was typed over the old value.
    bool storedShown = false;
    try {
        std::rethrow_exception(refused);
    } catch (const data::ChangedBeforeEdit&) {
        storedShown = true;
    } catch (...) {
    }
    // After Qt has closed the editor and made the move it was making.
    QTimer::singleShot(0, found, [view, self, at, typed, refused, storedShown] {
        view->setProperty(kRefusalPending, false);
        // The row refused is the one highlighted while the message says why.
        RunGuarded(view, [&] {
            if (at.isValid() && view->isVisible() && view->currentIndex() != at) view->setCurrentIndex(at);
        });
        RunGuarded(view, [&] { runDataAction([&] { std::rethrow_exception(refused); }); });
        RunGuarded(view, [&] {
            if (!view || !self || !at.isValid() || !(at.flags() & Qt::ItemIsEditable) || !view->isVisible()) return;
            view->setCurrentIndex(at);
            if (view->currentIndex() != at) return;  // the row could not be left for it
            view->setFocus();
            view->edit(at);
            if (QWidget* editor = view->indexWidget(at); editor && !storedShown) self->showTyped(editor, typed);
        });
    });
}

}  // namespace tarvo::ui
