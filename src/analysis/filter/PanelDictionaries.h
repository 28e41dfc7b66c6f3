#pragma once
// The panel's five check lists filled from their dictionaries (ID and NAZWA, in the order of the
// five tabs), the paragraph groups with their member paragraphs (PAR, ID_GRPAR) and fourth-digit
// set (PAR4GSET). A list read again comes back with every item ticked; one that did not change
// keeps its ticks.

#include "analysis/filter/FilterPanel.h"

#include <array>

namespace tarvo::data {
class DataSet;
}

namespace tarvo::analysis {

void LoadPanelCheckLists(TFilterPanel& panel, const std::array<data::DataSet*, ckCount>& lists, data::DataSet& members);

}  // namespace tarvo::analysis
