#include "app/Openers.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/mainwindow/dmMain.h"
#include "core/signin/Rights.h"
#include "dictionaries/Dictionaries.h"
#include "dictionaries/FrmKlasyfB.h"
#include "dictionaries/frmGrupyP.h"
#include "dictionaries/frmLimity.h"
#include "execution/Execution.h"
#include "execution/Harmonogramy.h"
#include "execution/HarmonogramyO.h"
#include "execution/frmPrzewidWykon.h"
#include "execution/frmZapotrzebowania.h"
#include "multiyear/Multiyear.h"
#include "organ_budget/OrganBudget.h"
#include "unit_budget/UnitBudget.h"
#include "unit_budget/frmBudzetJdruk.h"

namespace tarvo::app {

void RegisterOpeners(core::TCommandRegistry& registry, core::TMainForm& mainForm)
{
    dictionaries::RegisterDictionaries(
        registry, {[&mainForm] { return mainForm.dtmMain.get(); }, [&mainForm] { return mainForm.Rights.get(); }});
    dictionaries::RegisterKlasyfB(registry, mainForm);
    dictionaries::RegisterLimity(registry, mainForm);
    dictionaries::RegisterGrupyP(registry, mainForm);
    unit_budget::RegisterUnitBudget(
        registry, {[&mainForm] { return mainForm.dtmMain.get(); }, [&mainForm] { return mainForm.Rights.get(); }, {}},
        [&mainForm] { return mainForm.ServiceMode(); });
    unit_budget::RegisterPrintWindows(registry, [&mainForm] {
        unit_budget::TBudzetJdrukEnv env;
        env.db = &mainForm.dtmMain->DB;
        env.current = unit_budget::UchwalaOf(mainForm.dtmMain->qryUchwaly);
        env.typJst = mainForm.dtmMain->TypJst;
        env.frmPath = mainForm.Config.FrmPath;
        env.programIni = mainForm.Ini.FileName();
        env.serviceMode = mainForm.ServiceMode();
        env.operatorsRight = mainForm.Rights && core::WriteGranted(mainForm.Rights->GetRightLevel(core::kOperatorsRight));
        return env;
    });
    organ_budget::RegisterOrganBudget(registry, mainForm);
    execution::RegisterExecution(registry);
    execution::RegisterHarmonogramy(registry, mainForm);
    execution::RegisterZapotrzebowania(registry, mainForm);
    execution::RegisterPrzewidWykon(registry, mainForm);
    execution::RegisterHarmonogramyO(registry, mainForm);
    multiyear::RegisterMultiyear(registry, mainForm);
}

}  // namespace tarvo::app
