#include "platform/ui/PendingEdit.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TypedValueDelegate.h"

#include "platform/data/DataSet.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tarvo::ui {

namespace {

// Set while the event that made an editor commit and fail is being delivered.
bool refusedNow = false;

PendingEditor* focusedEditor(QWidget* window)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || (window && focus->window() != window->window())) return nullptr;
    return dynamic_cast<PendingEditor*>(focus);
}

class CommitBeforeAction : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            if (refusedNow) {
                // The press moved the focus out of an editor whose text was refused.
                refusedNow = false;
                return true;
            }
            auto* target = qobject_cast<QWidget*>(watched);
            // A menu's entry acts on the release (below).
            if (target && !qobject_cast<QMenu*>(target) && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                IsOutputCommand(target))
                return GuardedEvent(target, [] { return !PostPendingBeforeOutput(); });
            QWidget* focus = QApplication::focusWidget();
            // A click into the editor itself is typing, not an action; so is one that a part of
            // the editor let pass to the widgets under it.
            if (!target || !focus || focus == target || focus->isAncestorOf(target)) return false;
            if (focus->rect().contains(focus->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()))) return false;
            if (!dynamic_cast<PendingEditor*>(focus)) return false;
            return GuardedEvent(target, [] { return !CommitPendingEdit(); });
        }
        case QEvent::MouseButtonRelease:
            // A menu entry acts on the release.
            if (auto* menu = qobject_cast<QMenu*>(watched); menu && IsOutputCommand(menu->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint())))
                return GuardedEvent(watched, [] { return !PostPendingBeforeOutput(); });
            return false;
        case QEvent::KeyPress: {
            // Space or Enter on a focused output button, Enter on a menu's output entry.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) return false;
            const QObject* command = watched;
            if (auto* menu = qobject_cast<QMenu*>(watched)) command = menu->activeAction();
            else if (!qobject_cast<QAbstractButton*>(watched)) return false;
            if (!IsOutputCommand(command)) return false;
            return GuardedEvent(watched, [] { return !PostPendingBeforeOutput(); });
        }
        case QEvent::Shortcut:
            if (IsOutputCommand(watched)) return GuardedEvent(watched, [] { return !PostPendingBeforeOutput(); });
            if (!focusedEditor(nullptr)) return false;
            return GuardedEvent(watched, [] { return !CommitPendingEdit(); });
        default:
            return false;
        }
    }
};

// A grid cell's editor hands what is typed to its view when it loses the focus; true unless the
// view refused it (its message comes once the edit has ended).
bool commitCellEditor()
{
    QWidget* focus = QApplication::focusWidget();
    QAbstractItemView* view = ViewOfEditor(focus);
    QWidget* editor = view ? view->indexWidget(view->currentIndex()) : nullptr;
    if (!editor || (editor != focus && !editor->isAncestorOf(focus))) return true;
    refusedNow = false;
    focus->clearFocus();
    const bool refused = refusedNow;
    if (view->isVisible() && !refused) view->setFocus(Qt::OtherFocusReason);
    return !refused;
}

}  // namespace

bool IsOutputCommand(const QObject* target)
{
    if (!target) return false;
    // A command that cannot be given starts nothing.
    if (auto* w = qobject_cast<const QWidget*>(target); w && !w->isEnabled()) return false;
    if (auto* a = qobject_cast<const QAction*>(target); a && !a->isEnabled()) return false;
    const QVariant own = target->property("tarvoOutput");
    if (own.isValid()) return own.toBool();
    QString text;
    if (auto* action = qobject_cast<const QAction*>(target)) text = action->text();
    else if (qobject_cast<const QCheckBox*>(target) || qobject_cast<const QRadioButton*>(target)) return false;
    else if (auto* button = qobject_cast<const QAbstractButton*>(target)) text = button->text();
    else return false;
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    for (const char* word : {"Drukuj", "Wydruk", "Eksport"})
        if (text.startsWith(QLatin1String(word), Qt::CaseInsensitive)) return true;
    return false;
}

bool PostPendingBeforeOutput()
{
    if (!CommitPendingEdit() || !commitCellEditor()) return false;
    return runDataAction([] { data::PostPendingRows(); });
}

bool CommitPendingEdit(QWidget* window)
{
    PendingEditor* e = focusedEditor(window);
    return !e || e->commitPending();
}

void NoteRefusedCommit()
{
    if (refusedNow) return;
    refusedNow = true;
    QTimer::singleShot(0, [] { refusedNow = false; });
}

void InstallCommitBeforeAction()
{
    static QPointer<QObject> installed;
    if (installed || !qApp) return;
    auto* filter = new CommitBeforeAction(qApp);
    qApp->installEventFilter(filter);
    installed = filter;
}

}  // namespace tarvo::ui
