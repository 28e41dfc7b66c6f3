#pragma once
// The organ reports by paragraph and financing source ("Dochody wg. paragrafów / żródeł",
// "Wydatki wg. paragrafów / żródeł"), of revenue and disbursement ("Przychody i rozchody") and of
// income and expenditure in the budget classification (kind 12): their position datasets, the
// paragraph-group sums and the financing-source totals, built before the driver's common tail.

#include "organ_budget/reports/BudzetODruk.h"

namespace tarvo::organ_budget {

// The ordering of the paragraph kinds' positions by the template letters: paragraph first unless
// "R" (chapter) or "D" (section) is asked for; "J" puts the unit before the paragraph.
QString ParagraphKindOrdering(const QString& param);

class TBudzetOParagrafy : public IBudzetOKindFamily {
public:
    bool Handles(int kind) const override;
    TKindBuild Build(TBudzetODruk& d, int kind) override;

private:
    TKindBuild buildParagraphs(TBudzetODruk& d);
    void buildSources(TBudzetODruk& d);
    void buildRevenue(TBudzetODruk& d, int kind);
    void buildGroupChanges(TBudzetODruk& d);
};

}  // namespace tarvo::organ_budget
