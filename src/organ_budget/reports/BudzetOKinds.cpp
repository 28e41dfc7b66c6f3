/*
 * Builds the ordered list of report families as shared objects behind one interface; because the
 * first family that handles a kind builds it, a new one placed earlier can take kinds from those
 * after it.
 */
#include "organ_budget/reports/BudzetOKinds.h"
#include "organ_budget/reports/BudzetOKlasyf.h"
#include "organ_budget/reports/BudzetOZadania.h"
#include "organ_budget/reports/BudzetOJednostki.h"
#include "organ_budget/reports/BudzetOParagrafy.h"

namespace tarvo::organ_budget {

std::vector<std::shared_ptr<IBudzetOKindFamily>> BuiltInKindFamilies()
{
    std::vector<std::shared_ptr<IBudzetOKindFamily>> families;
    // One line per family, each from its own file.
    families.push_back(std::make_shared<TBudzetOKlasyf>());
    families.push_back(std::make_shared<TBudzetOZadaniaFamily>());
    families.push_back(std::make_shared<TBudzetOJednostki>());
    families.push_back(std::make_shared<TBudzetOParagrafy>());
    return families;
}

}  // namespace tarvo::organ_budget
