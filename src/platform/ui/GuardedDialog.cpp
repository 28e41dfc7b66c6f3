#include "platform/ui/GuardedDialog.h"

#include "platform/ui/Guarded.h"
#include "platform/ui/PendingEdit.h"
#include "platform/ui/ScreenFit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QLayout>
#include <QPointer>
#include <QScreen>

namespace tarvo::ui {

void GuardedDialog::done(int result)
{
    bool closes = false;
    RunGuarded(this, [&] { closes = CommitPendingEdit(this) && CanClose(result); });
    if (closes) QDialog::done(result);
}

bool GuardedDialog::CanClose(int) { return true; }

namespace {

// Where each kind of window (its class and caption) stood and how large it was when it last
// closed, for this run of the program.
QHash<QString, QRect>& lastPlaces()
{
    static QHash<QString, QRect> places;
    return places;
}

QString placeKey(const QWidget& w) { return QString::fromLatin1(w.metaObject()->className()) + QLatin1Char('|') + w.windowTitle(); }

}  // namespace

void GuardedDialog::setVisible(bool visible)
{
    if (isWindow() && visible != isVisible()) {
        if (visible) {
            // Typed values reach their fields before a click elsewhere acts, and the rows in edit
            // are posted before a print or an export starts, in every window.
            InstallCommitBeforeAction();
            // From its first showing on, the window stays inside the screen's available area.
            KeepOnScreen(this);
            if (layout()) layout()->activate();
            const QRect available = screen() ? screen()->availableGeometry() : QRect();
            // What the contents ask for, no more than the screen holds, never less than the window's own size.
            QSize wanted = sizeHint().expandedTo(minimumSizeHint());
            if (available.isValid()) wanted = wanted.boundedTo(available.size());
            // A window may retitle itself once shown (a mode's caption): its place is kept under
            // the caption it opened with.
            const QString key = placeKey(*this);
            setProperty("tarvoPlaceKey", key);
            const auto last = lastPlaces().constFind(key);
            if (last != lastPlaces().cend()) {
                resize(last->size().expandedTo(wanted));
                move(last->topLeft());
            } else if (testAttribute(Qt::WA_Resized)) {
                resize(size().expandedTo(wanted));
            }
        } else {
            const QString key = property("tarvoPlaceKey").toString();
            lastPlaces().insert(key.isEmpty() ? placeKey(*this) : key, QRect(pos(), size()));
        }
    }
    QDialog::setVisible(visible);
}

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
