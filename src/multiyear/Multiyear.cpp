#include "multiyear/Multiyear.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/mainwindow/dmMain.h"
#include "multiyear/forecast/dtmWPF.h"

namespace tarvo::multiyear {

void RegisterMultiyear(core::TCommandRegistry& registry, core::TMainForm& mainForm)
{
    (void)registry;  // the forecast window's opener joins here
    SetWpfContext({[&mainForm] { return mainForm.dtmMain.get(); }});
}

}  // namespace tarvo::multiyear
