#pragma once
// The wait message of a long operation of the unit plan module, and its progress bar.

#include "platform/ui/WaitWindow.h"

#include <QString>

namespace tarvo::unit_budget {

// Hides the wait message when the scope ends, however it ends.
class TWaitMessage {
public:
    explicit TWaitMessage(const QString& text, bool progress = false) { ui::ShowWaitMessage(text, progress); }
    ~TWaitMessage() { hide(); }
    TWaitMessage(const TWaitMessage&) = delete;
    TWaitMessage& operator=(const TWaitMessage&) = delete;
    void hide()
    {
        if (shown_) ui::HideWaitMessage();
        shown_ = false;
    }

private:
    bool shown_ = true;
};

// The wait window's progress bar over `total` rows, moved in whole percents: a repaint per row
// would cost more than the row's insert.
class TProgress {
public:
    explicit TProgress(int total) : total_(total) { ui::SetWaitProgressMax(total_ > 0 ? 100 : 0); }
    void step()
    {
        if (total_ <= 0) return;
        const int target = int(qint64(++done_) * 100 / total_);
        while (shown_ < target) {
            ui::StepWaitProgress();
            ++shown_;
        }
    }

private:
    int total_;
    int done_ = 0;
    int shown_ = 0;
};

}  // namespace tarvo::unit_budget
