#pragma once
// The data exchange subsystem at start-up: the openers of its windows. The communication commands
// not built yet are answered by the registry with the unavailable-function message.

#include <QString>
#include <functional>

namespace tarvo::core {
class TCommandRegistry;
class TMainForm;
class TdtmMain;
class TParamsPB;
}  // namespace tarvo::core

namespace tarvo::exchange {

void RegisterExchange(core::TCommandRegistry& registry, core::TMainForm& mainForm);

// What the exchange windows need from the program: the main module, the settings, the login.
struct TExchangeContext {
    std::function<core::TdtmMain*()> main;
    std::function<core::TParamsPB*()> params;
    std::function<QString()> login;
};
void RegisterExchangeOpeners(core::TCommandRegistry& registry, TExchangeContext context);

}  // namespace tarvo::exchange
