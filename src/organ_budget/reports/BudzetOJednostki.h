#pragma once
// The organ reports unit by unit: "Przychody i wydatki jednostek" (by section, chapter and unit,
// or by unit first with the letter "J", with the plan before per unit, section and chapter split
// by flow and the sums of the six paragraph-group lists), "Dochody i wydatki jedn. w układzie
// klasyf.budż." (by unit, flow, section, chapter, paragraph and task) and "Dochody i wydatki jedn.
// wg. paragrafów" (by unit, flow, paragraph and task, sections and chapters summed away).
//
// The three share the position statement (income, expenditure and funds; revenue and
// disbursement never) and differ in its ordering and in the plan-before statements.

#include "organ_budget/reports/BudzetODruk.h"

#include <array>

namespace tarvo::organ_budget {

class TBudzetOJednostki : public IBudzetOKindFamily {
public:
    bool Handles(int kind) const override;
    TKindBuild Build(TBudzetODruk& d, int kind) override;
};

// A paragraph-group sum column of "Przychody i wydatki jednostek": the list of the page
// "Parametry" it sums, the flow it counts and the column's name.
struct TUnitGroupColumn {
    const char* list;
    const char* flow;
    const char* column;
};
// In the order they go into the plan-before statements.
const std::array<TUnitGroupColumn, 6>& UnitGroupColumns();

// The column text of one list: the positions of the flow whose paragraph belongs to one of the
// groups (their ids bound under `prefix`), or a 0 column when the list is empty.
TBoundList UnitGroupColumn(const TUnitGroupColumn& c, const std::vector<int>& ids, const QString& prefix);

// The row filter of the paragraph-group datasets with the two unit layouts: a row passes when its
// chapter and unit code are those of the current position.
bool SameChapterAndUnit(data::DataSet& row, data::DataSet& position);

}  // namespace tarvo::organ_budget
