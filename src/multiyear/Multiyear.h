#pragma once
// The multi-year planning subsystem at start-up: the contexts of the forecast and investment plan
// modules and the openers of its windows.

#include <functional>

namespace tarvo::core {
class TCommandRegistry;
class TdtmMain;
class TMainForm;
}  // namespace tarvo::core

namespace tarvo::multiyear {

void RegisterMultiyear(core::TCommandRegistry& registry, core::TMainForm& mainForm);
// The openers over the main data module `main` gives (none: the command does nothing).
void RegisterMultiyearOpeners(core::TCommandRegistry& registry, std::function<core::TdtmMain*()> main);

}  // namespace tarvo::multiyear
