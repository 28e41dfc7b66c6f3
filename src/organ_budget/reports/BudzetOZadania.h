#pragma once
// The organ reports of the property tasks (tasks of kind 'M', expenditure only): the list of tasks
// by statutory group, section, chapter and task ("Zestawienie zadań"), the tasks of the multi-year
// investment programme ("WPI") and the other property tasks ("Zadania inwestycyjne
// (jednoroczne)"). The last two share one builder with two layouts chosen by the template letter
// "_": without it the multi-year financing layout (task outlays by financing source and year),
// with it the layout by plan positions (tasks, their positions and their financing rows).

#include "organ_budget/reports/BudzetODruk.h"

namespace tarvo::organ_budget {

class TBudzetOZadaniaFamily : public IBudzetOKindFamily {
public:
    bool Handles(int kind) const override;
    TKindBuild Build(TBudzetODruk& d, int kind) override;
};

// The outlay columns of the multi-year layout for budget year `year`: costs incurred, all planned
// outlays, the running totals up to the year before and up to year + 0, 1, 2, the outlays from the
// fourth year on and the whole. The year limits are bound as text (the outlay year is a text
// column): RokPu, RokP0, RokP1, RokP2, RokPn.
QStringList MultiYearColumns();
QVariantMap MultiYearLimits(int year);

}  // namespace tarvo::organ_budget
