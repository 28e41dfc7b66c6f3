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
class TRights;
}  // namespace tarvo::core

namespace tarvo::exchange {

void RegisterExchange(core::TCommandRegistry& registry, core::TMainForm& mainForm);

// What the exchange windows need from the program: the main module, the settings, the login and
// the signed-in operator's rights (the imports store only what he may write; none: nothing checked).
struct TExchangeContext {
    std::function<core::TdtmMain*()> main;
    std::function<core::TParamsPB*()> params;
    std::function<QString()> login;
    std::function<core::TRights*()> rights = {};
};
void RegisterExchangeOpeners(core::TCommandRegistry& registry, TExchangeContext context);

}  // namespace tarvo::exchange
