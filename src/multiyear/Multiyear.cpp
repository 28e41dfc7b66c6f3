#include "multiyear/Multiyear.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/mainwindow/dmMain.h"
#include "core/signin/Rights.h"
#include "multiyear/forecast/dtmWPF.h"
#include "multiyear/forecast/frmWPF.h"

namespace tarvo::multiyear {

void RegisterMultiyear(core::TCommandRegistry& registry, core::TMainForm& mainForm)
{
    SetWpfContext({[&mainForm] { return mainForm.dtmMain.get(); }});
    TWpfEnv env;
    env.serviceMode = [&mainForm] { return mainForm.ServiceMode(); };
    env.operatorsRight = [&mainForm] {
        return mainForm.Rights && core::WriteGranted(mainForm.Rights->GetRightLevel(core::kOperatorsRight));
    };
    env.frmPath = [&mainForm] { return mainForm.Config.FrmPath; };
    env.programIni = [&mainForm] { return mainForm.Config.IniPath; };
    RegisterWpfWindow(registry, std::move(env));
}

}  // namespace tarvo::multiyear
