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

}  // namespace tarvo::test
