#include "organ_budget/BudzetOKinds.h"

namespace tarvo::organ_budget {

std::vector<std::shared_ptr<IBudzetOKindFamily>> BuiltInKindFamilies()
{
    std::vector<std::shared_ptr<IBudzetOKindFamily>> families;
    // One line per family, each from its own file.
    return families;
}

}  // namespace tarvo::organ_budget
