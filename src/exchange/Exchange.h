#pragma once
// The data exchange subsystem at start-up: the openers of its windows. The communication commands
// ("Wyślij plan" … "Pobierz wniosek WPF") join as their windows are built; until then the
// registry answers them with the unavailable-function message.

namespace tarvo::core {
class TCommandRegistry;
class TMainForm;
}  // namespace tarvo::core

namespace tarvo::exchange {

void RegisterExchange(core::TCommandRegistry& registry, core::TMainForm& mainForm);

}  // namespace tarvo::exchange
