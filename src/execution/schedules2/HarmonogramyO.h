#pragma once
// The organ schedule (second generation) and the schedule print at start-up: the opener
// ShowHarmonogramyO and the print openers PrintHarmonogramy and PrintHarmonogramyO.

#include "execution/schedules2/HarmonogramyDruk.h"
#include "execution/schedules2/dtmHarmonogramyO.h"
#include "execution/schedules2/frmHarmonogramyO.h"

#include <functional>

class QWidget;

namespace tarvo::core {
class TCommandRegistry;
class TMainForm;
}

namespace tarvo::execution {

// Creates the module; while a level of the year is not approved (or the year has none) warns and
// returns 0 without showing anything; otherwise shows "Harmonogram organu" modally and frees
// window and module (also when an error passes).
int ShowHarmonogramyO(const THarmonogramyContext& ctx, const THarmonogramyOWindowContext& window, QWidget* parent = nullptr);

// Registers "ShowHarmonogramyO", and "PrintHarmonogramy"/"PrintHarmonogramyO" whose first
// argument is the window's interface (IHarmonogramyData* / IHarmonogramyOData*) as a void*.
void RegisterHarmonogramyO(core::TCommandRegistry& registry, std::function<THarmonogramyContext()> context,
                           std::function<THarmDrukEnv()> printEnv, QWidget* parent = nullptr);
void RegisterHarmonogramyO(core::TCommandRegistry& registry, core::TMainForm& form);

}  // namespace tarvo::execution
