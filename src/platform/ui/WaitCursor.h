#pragma once
// The hourglass for the life of a scope; restore() gives the normal cursor back early (before a
// message box or a modal window). Nothing happens without a GUI application.

#include <QCursor>
#include <QGuiApplication>

namespace tarvo::ui {

class WaitCursor {
public:
    WaitCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            on_ = true;
        }
    }
    ~WaitCursor() { restore(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void restore()
    {
        if (on_) QGuiApplication::restoreOverrideCursor();
        on_ = false;
    }

private:
    bool on_ = false;
};

}  // namespace tarvo::ui
