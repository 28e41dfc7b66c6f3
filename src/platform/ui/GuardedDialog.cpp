#include "platform/ui/GuardedDialog.h"

#include "platform/ui/Guarded.h"
#include "platform/ui/PendingEdit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>

namespace tarvo::ui {

void GuardedDialog::done(int result)
{
    bool closes = false;
    RunGuarded(this, [&] { closes = CommitPendingEdit(this) && CanClose(result); });
    if (closes) QDialog::done(result);
}

bool GuardedDialog::CanClose(int) { return true; }

void GuardedDialog::closeEvent(QCloseEvent* event)
{
    // QDialog turns the close into reject(), that is done(); a refusal keeps it visible and the
    // event is then ignored.
    QDialog::closeEvent(event);
}

bool CloseOpenWindows()
{
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (!qobject_cast<GuardedDialog*>(modal)) return false;
        QPointer<QWidget> guard(modal);
        modal->close();
        if (guard && guard->isVisible()) return false;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<GuardedDialog*>(w);
        if (!d || !d->isVisible()) continue;
        QPointer<QWidget> guard(d);
        d->close();
        if (guard && guard->isVisible()) return false;
    }
    return true;
}

}  // namespace tarvo::ui
