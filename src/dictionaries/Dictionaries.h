#pragma once
// The dictionaries subsystem at start-up: the module's context, its hold around the dispatcher's
// commands, and the openers of its windows.

#include "dictionaries/dtmSlwB.h"

namespace tarvo::core {
class TCommandRegistry;
}

namespace tarvo::dictionaries {

void RegisterDictionaries(core::TCommandRegistry& registry, TSlwBContext context);

}  // namespace tarvo::dictionaries
