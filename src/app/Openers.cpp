/*
 * Hands one command registry to each subsystem in turn, so that the registry learns how to open
 * their windows. Some subsystems take the main form itself, others take callables that fetch its
 * data module and rights when called, and RegisterExecution needs the registry alone. The program
 * calls this before mainForm.FormCreate, so values read directly here would miss whatever
 * FormCreate sets. The callables hold mainForm by reference and must not be called once it is
 * gone.
 */
#include "app/Openers.h"

#include "analysis/Analysis.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/mainwindow/dmMain.h"
#include "core/signin/Rights.h"
#include "dictionaries/Dictionaries.h"
#include "dictionaries/classification/FrmKlasyfB.h"
#include "dictionaries/groups/frmGrupyP.h"
#include "dictionaries/small/frmLimity.h"
#include "execution/Execution.h"
#include "execution/schedules2/Harmonogramy.h"
#include "execution/schedules2/HarmonogramyO.h"
#include "execution/expected/frmPrzewidWykon.h"
#include "execution/demands/frmZapotrzebowania.h"
#include "exchange/Exchange.h"
#include "multiyear/Multiyear.h"
#include "organ_budget/OrganBudget.h"
#include "unit_budget/UnitBudget.h"
#include "unit_budget/print/frmBudzetJdruk.h"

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
    // Builds a fresh environment at each call, so the database, paths and rights are those of that
    // moment. dtmMain is dereferenced without a test and must exist by then.
    unit_budget::RegisterPrintWindows(registry, [&mainForm] {
        unit_budget::TBudzetJdrukEnv env;
        env.db = &mainForm.dtmMain->DB;
        env.current = unit_budget::UchwalaOf(mainForm.dtmMain->qryUchwaly);
        env.typJst = mainForm.dtmMain->TypJst;
        env.frmPath = mainForm.Config.FrmPath;
        env.programIni = mainForm.Ini.FileName();
        env.serviceMode = mainForm.ServiceMode();
        // A null Rights gives false here before GetRightLevel is reached.
        env.operatorsRight = mainForm.Rights && core::WriteGranted(mainForm.Rights->GetRightLevel(core::kOperatorsRight));
        env.writesRequests = unit_budget::RequestsWritable(mainForm.Rights.get());
        return env;
    });
    organ_budget::RegisterOrganBudget(registry, mainForm);
    execution::RegisterExecution(registry);
    execution::RegisterHarmonogramy(registry, mainForm);
    execution::RegisterZapotrzebowania(registry, mainForm);
    execution::RegisterPrzewidWykon(registry, mainForm);
    execution::RegisterHarmonogramyO(registry, mainForm);
    multiyear::RegisterMultiyear(registry, mainForm);
    exchange::RegisterExchange(registry, mainForm);
    analysis::RegisterAnalysis(registry, mainForm);
}

}  // namespace tarvo::app
