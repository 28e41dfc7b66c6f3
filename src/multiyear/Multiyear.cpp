/*
 * Connects the multi-year windows to the program at start-up, giving the modules their contexts
 * and registering the commands that open windows. RegisterMultiyear does the whole set and calls
 * RegisterMultiyearOpeners for the two windows that need only the main data module. The contexts
 * hold functions, so the data module, rights and paths are looked up when asked for, not fixed at
 * registration.
 */
#include "multiyear/Multiyear.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/mainwindow/dmMain.h"
#include "core/signin/Rights.h"
#include "multiyear/eufunds/frmFundStrukt.h"
#include "multiyear/eufunds/frmUE.h"
#include "multiyear/euprint/frmUEDruk.h"
#include "multiyear/dictionary/frmSlownikWPF.h"
#include "multiyear/forecast/dtmWPF.h"
#include "multiyear/forecast/frmWPF.h"
#include "multiyear/groupindicators/frmWskGrupowe.h"
#include "multiyear/investments/dtmWPI.h"
#include "multiyear/investments/frmProgWPI.h"
#include "multiyear/investments/frmWPI.h"
#include "multiyear/limits/frmLimityWPF.h"
#include "multiyear/requests/frmWnioskiWPI.h"

#include <QApplication>

namespace tarvo::multiyear {

// The lambdas capture mainForm by reference, so it must outlive every use of the registered
// commands and contexts.
void RegisterMultiyear(core::TCommandRegistry& registry, core::TMainForm& mainForm)
{
    SetWpfContext({[&mainForm] { return mainForm.dtmMain.get(); }});
    SetWpiContext({[&mainForm] { return mainForm.dtmMain.get(); }, {}, [&mainForm] { return mainForm.Config.FrmPath; }});
    RegisterProgWPI(registry, &mainForm);
    RegisterWPI(registry, &mainForm);
    RegisterFundStrukt(registry, {[&mainForm] { return mainForm.dtmMain.get(); }, [&mainForm] { return mainForm.Rights.get(); }});
    RegisterUE(registry, {[&mainForm] { return mainForm.dtmMain.get(); }, [&mainForm] { return mainForm.Rights.get(); }, nullptr});
    RegisterUEDruk(registry, {[&mainForm] { return mainForm.dtmMain.get(); }, [&mainForm] { return mainForm.Config.FrmPath; }});
    TWpfEnv env;
    env.serviceMode = [&mainForm] { return mainForm.ServiceMode(); };
    // Without a rights object the answer is false, so writing is refused rather than a null
    // pointer followed; canWrite below does the same.
    env.operatorsRight = [&mainForm] {
        return mainForm.Rights && core::WriteGranted(mainForm.Rights->GetRightLevel(core::kOperatorsRight));
    };
    env.frmPath = [&mainForm] { return mainForm.Config.FrmPath; };
    env.programIni = [&mainForm] { return mainForm.Config.IniPath; };
    RegisterWpfWindow(registry, std::move(env));
    RegisterWskGrupoweWPF(registry);
    RegisterMultiyearOpeners(registry, [&mainForm] { return mainForm.dtmMain.get(); });
    TWnioskiContext requests;
    requests.main = [&mainForm] { return mainForm.dtmMain.get(); };
    requests.canWrite = [&mainForm] {
        return mainForm.Rights && core::WriteGranted(mainForm.Rights->GetRightLevel(QStringLiteral("P_WPI")));
    };
    requests.frmPath = [&mainForm] { return mainForm.Config.FrmPath; };
    RegisterWnioskiWPI(registry, std::move(requests));
}

void RegisterMultiyearOpeners(core::TCommandRegistry& registry, std::function<core::TdtmMain*()> main)
{
    registry.Register(QStringLiteral("ShowSlownikWPF"), [main](const QVariantList&) {
        // Calling an empty std::function throws, so `main` is tested before it is called; a null
        // data module also ends the command quietly.
        if (core::TdtmMain* dm = main ? main() : nullptr) ShowSlownikWPF(*dm, QApplication::activeWindow());
    });
    // ShowLimityWPF takes only a parent window, so it gets the data module's source through this
    // context.
    SetLimityContext(main);
    registry.Register(QStringLiteral("ShowLimityWPF"), [](const QVariantList&) { ShowLimityWPF(QApplication::activeWindow()); });
}

}  // namespace tarvo::multiyear
