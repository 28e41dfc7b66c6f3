#pragma once
// The analysis subsystem at start-up: the openers of its windows.

#include "analysis/crosssection/frmStanD.h"
#include "analysis/history/frmHistP.h"

#include <functional>

namespace tarvo::core {
class TCommandRegistry;
class TMainForm;
}

namespace tarvo::analysis {

// Registers "ShowHistP" and "ShowStanD"; `context` gives the windows what they need of the program
// when they open.
void RegisterAnalysis(core::TCommandRegistry& registry, THistPContext module, std::function<THistPWindowContext()> window,
                      QWidget* parent = nullptr, std::function<TStanDWindowContext()> stanD = {});
void RegisterAnalysis(core::TCommandRegistry& registry, core::TMainForm& mainForm);

}  // namespace tarvo::analysis
