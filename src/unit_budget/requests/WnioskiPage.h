#pragma once
// The rules of the requests page as plain functions: the state boxes of the request list (with
// "Wszystkie" over them) and how a request row is drawn. The window keeps one TWniosekBoxes, asks
// these functions after every click and copies the answer into the module's window state.

#include "unit_budget/plan/BudzetJRules.h"
#include "unit_budget/positions/PlanPositionRules.h"

#include <array>
#include <optional>

namespace tarvo::unit_budget {

// The boxes of the request list, in the order they stand on the page.
enum TWniosekBox : int { wbRobocze, wbZatwierdzone, wbZweryfikowane, wbPrzyjete, wbArchiwalne, wbOdrzucone, wbWyslane, wbCount };

struct TWniosekBoxes {
    std::array<bool, wbCount> ticked{};
    bool wszystkie = false;
    bool archiveVisible = true;  // "archiwalne" shown (the archived right at 2)
};

// "robocze", "zatwierdzone", "zweryfikowane", "przyjęte" ticked; "wysłane" ticked when the user
// holds any of the decision rights.
TWniosekBoxes InitialWniosekBoxes(bool sentTicked, bool archiveVisible);
// "Wszystkie" clicked: ticking it ticks every box ("archiwalne" only while it is shown).
void WszystkieClicked(TWniosekBoxes& b, bool on);
// One box clicked: clearing any box clears "Wszystkie".
void WniosekBoxClicked(TWniosekBoxes& b, TWniosekBox box, bool on);
// The boxes as the request list's filter reads them.
void ApplyWniosekBoxes(const TWniosekBoxes& b, TBudzetJWindowState& w);

// How a request row is drawn: bold when included in a resolution; a rejected one red (maroon
// background while selected); one neither approved nor verified blue (aqua while selected); a
// verified one on lime (green while selected).
struct TWniosekRowStyle {
    bool bold = false;
    std::optional<TRgb> foreground;
    std::optional<TRgb> background;
};
TWniosekRowStyle WniosekRowStyle(const TWniosekFacts& f, bool selected);

}  // namespace tarvo::unit_budget
