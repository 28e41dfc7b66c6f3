#pragma once
// What the openers of the execution windows check before they create their module.

namespace tarvo::dictionaries {
class TdtmSlwB;
}

namespace tarvo::execution {

// Opens the unit list when needed; false with the reason its list is empty (no unit at all, none
// existing in the current year) or "Brak zainicjowanych uchwał dla aktywnego okresu w systemie!"
// shown when the current year has no resolutions.
bool UnitsAndResolutionsReady(dictionaries::TdtmSlwB& slw);

}  // namespace tarvo::execution
