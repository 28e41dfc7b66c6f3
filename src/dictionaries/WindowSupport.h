#pragma once
// What the small dictionary windows share: the hourglass while one is created, and the
// signed-in user's level of a right as the window applies it.

#include "core/signin/Rights.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QCursor>

namespace tarvo::dictionaries {

// Restored by hand once the window stands, or at the end of the scope when its creation failed.
class THourglass {
public:
    THourglass() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~THourglass() { restore(); }
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;
    void restore()
    {
        if (on_) QApplication::restoreOverrideCursor();
        on_ = false;
    }

private:
    bool on_ = true;
};

// Whether the user holds exactly `level` of the right; a failed read is shown and grants nothing.
inline bool HasRightLevel(core::TRights* rights, const QString& code, core::TRightLevel level)
{
    try {
        return rights && rights->GetRightLevel(code) == level;
    } catch (const db::DbError& e) {
        ui::dialogs().error(e.text());
        return false;
    }
}

}  // namespace tarvo::dictionaries
