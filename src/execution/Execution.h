#pragma once
// The payment schedules and execution subsystem at start-up: the openers of its windows.

namespace tarvo::core {
class TCommandRegistry;
}

namespace tarvo::execution {

void RegisterExecution(core::TCommandRegistry& registry);

}  // namespace tarvo::execution
