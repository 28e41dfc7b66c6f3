#pragma once
// The command dispatcher of the main window: maps a command to its opener, with the dictionaries
// module held around it and the rights re-applied after it, whatever the opener did.

#include "core/mainwindow/CommandRegistry.h"

#include <QString>

namespace tarvo::core {

inline const QString kVerHarmUndecided = QStringLiteral(
    " Nie wybrano wersji harmonogramu przy starcie programu.\n Uruchom program ponownie i podejmij decyzję. ");

// What the dispatcher needs of the main window.
class TDispatchHost {
public:
    virtual ~TDispatchHost() = default;
    // The enabled state the rights gave the command last time.
    virtual bool CommandEnabled(const QString& command) = 0;
    virtual QString VerHarm() = 0;
    // Re-applies the rights of the signed-in user.
    virtual void SetCurrentUser() = 0;
    // The list of years may have changed.
    virtual void YearChanged() = 0;
    virtual void EnsurePlanProjectResolution() = 0;
};

class TDispatcher {
public:
    TDispatcher(TCommandRegistry& registry, TDispatchHost& host) : registry_(registry), host_(host) {}

    enum class Result { Done, Refused, Unknown };
    // A disabled command is refused and nothing happens. Exceptions of the opener pass on after
    // the rights were re-applied and the dictionaries module released.
    Result ItemClick(const QString& command);

private:
    void run(const TCommandDef& def);

    TCommandRegistry& registry_;
    TDispatchHost& host_;
};

}  // namespace tarvo::core
