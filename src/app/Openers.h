#pragma once
// The openers of every subsystem's windows, registered with the main window's command registry.
// The program and the test that opens every window register them through this one routine.

namespace tarvo::core {
class TCommandRegistry;
class TMainForm;
}  // namespace tarvo::core

namespace tarvo::app {

void RegisterOpeners(core::TCommandRegistry& registry, core::TMainForm& mainForm);

}  // namespace tarvo::app
