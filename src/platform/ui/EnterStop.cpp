/*
 * Installs an event filter that swallows Return and keypad Enter once they have travelled up from
 * the focused widget to the dialog itself.
 */
#include "platform/ui/EnterStop.h"

#include <QDialog>
#include <QEvent>
#include <QKeyEvent>

namespace tarvo::ui {

namespace {

class EnterStop : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != parent() || event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        event->accept();
        return true;
    }
};

}  // namespace

// The window as parent is what eventFilter() compares with, and it deletes the filter.
void StopEnterAtWindow(QDialog* window) { window->installEventFilter(new EnterStop(window)); }

}  // namespace tarvo::ui
