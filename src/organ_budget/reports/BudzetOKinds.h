#pragma once
// The organ report kinds the program ships: one family per group of kinds that share their
// statements. Each family lives in its own file and adds itself to BuiltInKindFamilies.

#include "organ_budget/reports/BudzetODruk.h"

#include <memory>
#include <vector>

namespace tarvo::organ_budget {

// The families in the order the driver asks them (the first that handles a kind builds it).
std::vector<std::shared_ptr<IBudzetOKindFamily>> BuiltInKindFamilies();

}  // namespace tarvo::organ_budget
