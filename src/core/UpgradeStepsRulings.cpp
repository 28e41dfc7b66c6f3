// The steps after 0.90.

#include "core/SchemaUpgrade.h"

namespace tarvo::core {

std::vector<UpgradeStep> UpgradeStepsRulings() { return {}; }

}  // namespace tarvo::core
