#pragma once
// The unit budget subsystem at start-up: the data module's context, and the services of higher
// subsystems it calls through interfaces that those fill in when they start. Until one is filled
// its entry says that the function is not available.

#include "unit_budget/plan/dtmBudzetJ.h"

#include <QString>
#include <functional>

namespace tarvo::core {
class TCommandRegistry;
}

namespace tarvo::data {
class MemTable;
}

namespace tarvo::unit_budget {

// The estimation dialog of expected execution, which recalculates the amounts of a memory table
// of plan rows (DZIAL, ROZDZIAL, PAR, PAR4, ID_ZADANIA, ID_JB, PRZEPLYW, WARTOSC) in place and may
// remove rows. `flowKind` " " means both kinds; `addMode` false edits the rows given.
class ISzacowanie {
public:
    virtual ~ISzacowanie() = default;
    virtual bool ShowSzacowanie(const QString& flowKind, data::MemTable& rows, bool addMode) = 0;
};

// Installs the dialog (nullptr: back to the stub); not owned.
void SetSzacowanie(ISzacowanie* service);
// Shows the installed dialog; without one, "Funkcja niedostępna w tej wersji programu." and the
// rows stay as they are (false).
bool ShowSzacowanie(const QString& flowKind, data::MemTable& rows, bool addMode);

// Installs the data module's context and registers the unit plan window ("ShowBudzetJ", arguments
// mode and unit); `serviceMode` tells whether the program runs in service mode.
void RegisterUnitBudget(core::TCommandRegistry& registry, TBudzetJContext context, std::function<bool()> serviceMode = {});

}  // namespace tarvo::unit_budget
