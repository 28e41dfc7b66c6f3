#include "exchange/Exchange.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"

namespace tarvo::exchange {

void RegisterExchange(core::TCommandRegistry& registry, core::TMainForm& mainForm)
{
    // No exchange window is registered yet: each export and import window adds its opener here.
    Q_UNUSED(registry);
    Q_UNUSED(mainForm);
}

}  // namespace tarvo::exchange
