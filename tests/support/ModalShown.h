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

// For a test that expects no window: runs `act` on a window of type Form should one show modally
// while the guard lives. Unlike WhenModalShown nothing is left pending when the guard ends, so a
// window that rightly never showed leaves no timer behind to fire in the next test.
template <typename Form>
class IfModalShown {
public:
    explicit IfModalShown(std::function<void(Form&)> act)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [act = std::move(act)] {
            if (auto* form = qobject_cast<Form*>(QApplication::activeModalWidget())) act(*form);
        });
        timer_.start(0);
    }

private:
    QTimer timer_;
};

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
