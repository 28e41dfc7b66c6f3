#pragma once
// What the openers of the execution windows check before they create their module.

namespace tarvo::dictionaries {
class TdtmSlwB;
}

namespace tarvo::execution {

// Opens the unit list when needed; false with "Brak zainicjowanych jednostek w systemie!" or "Brak
// zainicjowanych uchwał dla aktywnego okresu w systemie!" shown when the system has no units or
// the current year no resolutions.
bool UnitsAndResolutionsReady(dictionaries::TdtmSlwB& slw);

}  // namespace tarvo::execution
