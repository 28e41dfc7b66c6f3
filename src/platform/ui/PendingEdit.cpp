#include "platform/ui/PendingEdit.h"

#include "platform/ui/Guarded.h"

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
            QWidget* focus = QApplication::focusWidget();
            // A click into the editor itself is typing, not an action.
            if (!target || !focus || focus == target || focus->isAncestorOf(target)) return false;
            if (!dynamic_cast<PendingEditor*>(focus)) return false;
            return GuardedEvent(target, [] { return !CommitPendingEdit(); });
        }
        case QEvent::Shortcut:
            if (!focusedEditor(nullptr)) return false;
            return GuardedEvent(watched, [] { return !CommitPendingEdit(); });
        default:
            return false;
        }
    }
};

}  // namespace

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
