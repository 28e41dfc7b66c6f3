#pragma once
// The analysis subsystem at start-up: the openers of its windows.

#include "analysis/history/frmHistP.h"

#include <functional>

namespace tarvo::core {
class TCommandRegistry;
class TMainForm;
}

namespace tarvo::analysis {

// Registers "ShowHistP"; `context` gives the window what it needs of the program when it opens.
void RegisterAnalysis(core::TCommandRegistry& registry, THistPContext module, std::function<THistPWindowContext()> window,
                      QWidget* parent = nullptr);
void RegisterAnalysis(core::TCommandRegistry& registry, core::TMainForm& mainForm);

}  // namespace tarvo::analysis
