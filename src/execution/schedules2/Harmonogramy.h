#pragma once
// The second-generation unit schedules at start-up: the opener ShowHarmonogramy and what it
// needs of the program.

#include "execution/schedules2/dtmHarmonogramy.h"

#include <functional>

class QWidget;

namespace tarvo::core {
class TCommandRegistry;
class TMainForm;
}

namespace tarvo::execution {

// What the window needs besides the module: the service functions and the print.
struct THarmonogramyWindowContext {
    bool ServiceMode = false;  // the service word and the right to administer operators
    // "&Drukuj": the print of the schedules with the window's interface.
    std::function<void(IHarmonogramyData&)> Print;
};

THarmonogramyContext HarmonogramyContextOf(core::TMainForm& form);

// Creates the module and the window "Harmonogramy", hands the module over, shows the window
// modally and frees both (also when an error passes). Returns the modal result.
int ShowHarmonogramy(const THarmonogramyContext& ctx, const THarmonogramyWindowContext& window, QWidget* parent = nullptr);

// Registers the opener "ShowHarmonogramy"; the print goes to the opener "PrintHarmonogramy" of the
// same registry (the unavailable-function message until someone registers it).
void RegisterHarmonogramy(core::TCommandRegistry& registry, core::TMainForm& form);
// The same with the contexts asked each time the window opens.
void RegisterHarmonogramy(core::TCommandRegistry& registry, std::function<THarmonogramyContext()> context,
                          std::function<bool()> serviceMode, QWidget* parent = nullptr);

}  // namespace tarvo::execution
