// Steps 0.81 to 0.90: the forecast items in the 2011 layout, their formulas, limits and indicators.

#include "core/UpgradeProcedures.h"

namespace tarvo::core {

std::vector<UpgradeStep> UpgradeSteps081() { return {}; }

}  // namespace tarvo::core
