#pragma once
// Acting on a modal window from inside its event loop, for tests of windows that open modally.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace tarvo::test {

// Runs `act` on the window of type Form once it shows modally; closes whatever shows instead.
template <typename Form>
void WhenModalShown(std::function<void(Form&)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* form = qobject_cast<Form*>(QApplication::activeModalWidget());
        if (!form) {
            ADD_FAILURE() << "the window did not show";
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
            return;
        }
        act(*form);
    });
}

// The same for a window whose opening routine lets the event loop run before it goes modal (a
// wait window while it loads): waits for the window, checking every 10 ms for up to 20 s.
template <typename Form>
void WhenModalReady(std::function<void(Form&)> act, int triesLeft = 2000)
{
    QTimer::singleShot(10, [act = std::move(act), triesLeft]() mutable {
        auto* form = qobject_cast<Form*>(QApplication::activeModalWidget());
        if (form) {
            act(*form);
            return;
        }
        if (triesLeft > 0) {
            WhenModalReady<Form>(std::move(act), triesLeft - 1);
            return;
        }
        ADD_FAILURE() << "the window did not show";
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
}

}  // namespace tarvo::test
