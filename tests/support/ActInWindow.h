#pragma once
// A window that a command opens, used by the hands and closed after them.

#include "support/ModalShown.h"
#include "support/WindowHands.h"

#include <functional>

namespace tarvo::test {

// Runs `act` on the window of type Form that `open` opens, once it is ready and activated, and
// closes the window after it when it is still shown; false when no such window showed.
template <typename Form>
bool ActInWindow(const std::function<void()>& open, std::function<void(Form&)> act)
{
    bool shown = false;
    WhenModalReady<Form>([&](Form& f) {
        shown = true;
        hands::Activate(f);
        act(f);
        if (f.isVisible()) f.close();
    });
    open();
    return shown;
}

}  // namespace tarvo::test
