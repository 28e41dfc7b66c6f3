#pragma once
// The organ budget subsystem at start-up: the data module's context and the openers of its
// windows.

#include "organ_budget/plan/dtmBudzetO.h"

namespace tarvo::core {
class TCommandRegistry;
class TMainForm;
}

namespace tarvo::organ_budget {

void RegisterOrganBudget(core::TCommandRegistry& registry, TBudzetOContext context);
// The same with the main window's data module and service mode.
void RegisterOrganBudget(core::TCommandRegistry& registry, core::TMainForm& form);

}  // namespace tarvo::organ_budget
