#pragma once
// What the dictionary windows share: the hourglass while one is created, the module held around
// a modal window, the signed-in user's level of a right as the window applies it, and edits bound
// to a field.

#include "core/signin/Rights.h"
#include "dictionaries/dtmSlwB.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QCursor>
#include <functional>

class QWidget;

namespace tarvo::ui {
class CollapsibleBand;
class DBLineEdit;
}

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

// Holds the module, creates the window under the hourglass and runs it; 0 when the module cannot
// be held.
template <typename Form>
int ExecHeld(QWidget* parent, const std::function<int(Form&)>& run)
{
    TDtmSlwBHolder hold;
    if (!hold) return 0;
    TdtmSlwB& dm = *dtmSlwB();
    THourglass wait;
    Form form(dm, dm.Rights(), parent);
    wait.restore();
    return run(form);
}

// A line edit of one field, named "ed" + the field unless a name is given.
ui::DBLineEdit* BoundLineEdit(data::DataSet& ds, const char* field, QWidget* parent, const char* name = nullptr);
// A band with its fields in a form: (label, field) pairs.
ui::CollapsibleBand* FormBand(const QString& caption, data::DataSet& ds,
                              std::initializer_list<std::pair<const char*, const char*>> fields, QWidget* parent);

}  // namespace tarvo::dictionaries
