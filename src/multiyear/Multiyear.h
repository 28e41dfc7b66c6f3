#pragma once
// The multi-year planning subsystem at start-up: the contexts of the forecast and investment plan
// modules and the openers of its windows.

namespace tarvo::core {
class TCommandRegistry;
class TMainForm;
}  // namespace tarvo::core

namespace tarvo::multiyear {

void RegisterMultiyear(core::TCommandRegistry& registry, core::TMainForm& mainForm);

}  // namespace tarvo::multiyear
