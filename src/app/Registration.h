#pragma once
// The subsystems register the openers of their windows with the main window's registry: one list,
// used by the program and by the test that opens every window on the demo database.

namespace tarvo::core {
class TCommandRegistry;
class TMainForm;
}  // namespace tarvo::core

namespace tarvo::app {

void RegisterSubsystems(core::TCommandRegistry& registry, core::TMainForm& mainForm);

}  // namespace tarvo::app
