#include "core/mainwindow/CommandRegistry.h"
#include "core/ErrorLog.h"
#include "core/mainwindow/MainForm.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/Dictionaries.h"
#include "dictionaries/FrmKlasyfB.h"
#include "dictionaries/frmLimity.h"
#include "dictionaries/frmGrupyP.h"
#include "unit_budget/UnitBudget.h"
#include "unit_budget/frmBudzetJdruk.h"
#include "core/signin/Rights.h"
#include "organ_budget/OrganBudget.h"
#include "execution/Execution.h"
#include "execution/Harmonogramy.h"
#include "execution/frmZapotrzebowania.h"
#include "execution/frmPrzewidWykon.h"
#include "execution/HarmonogramyO.h"
#include "core/mainwindow/Termination.h"
#include "platform/db/EngineLock.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/WaitWindow.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    tarvo::core::TarvoApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ruriraderu Budżetu"));
    // The users work in Polish: standard dialogs, calendars and date pickers follow.
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    tarvo::ui::InstallQtTranslations(app);
    QApplication::setApplicationVersion(QStringLiteral("1.2.0.0"));

    const auto dialogService = tarvo::ui::makeWidgetDialogService();
    tarvo::ui::setDialogService(dialogService.get());

    // Unhandled errors go to the error log from the first step on.
    tarvo::core::TAppException appException;
    appException.setObjectName(QStringLiteral("AppException1"));
    appException.setSignedInUser(QString());
    appException.setProgramFolder(QCoreApplication::applicationDirPath());
    app.setExceptionHandler(&appException);

    // The subsystems register the openers of their windows here as they are built; until then
    // their commands say that the function is not available.
    tarvo::core::TCommandRegistry registry;

    int rc = 1;
    {
        tarvo::core::TMainForm mainForm(registry);
        tarvo::dictionaries::RegisterDictionaries(
            registry, {[&mainForm] { return mainForm.dtmMain.get(); }, [&mainForm] { return mainForm.Rights.get(); }});
        tarvo::dictionaries::RegisterKlasyfB(registry, mainForm);
        tarvo::dictionaries::RegisterLimity(registry, mainForm);
        tarvo::dictionaries::RegisterGrupyP(registry, mainForm);
        tarvo::unit_budget::RegisterUnitBudget(
            registry, {[&mainForm] { return mainForm.dtmMain.get(); }, [&mainForm] { return mainForm.Rights.get(); }, {}},
            [&mainForm] { return mainForm.ServiceMode(); });
        tarvo::unit_budget::RegisterPrintWindows(registry, [&mainForm] {
            tarvo::unit_budget::TBudzetJdrukEnv env;
            env.db = &mainForm.dtmMain->DB;
            env.current = tarvo::unit_budget::UchwalaOf(mainForm.dtmMain->qryUchwaly);
            env.typJst = mainForm.dtmMain->TypJst;
            env.frmPath = mainForm.Config.FrmPath;
            env.programIni = mainForm.Ini.FileName();
            env.serviceMode = mainForm.ServiceMode();
            env.operatorsRight = mainForm.Rights &&
                                 tarvo::core::WriteGranted(mainForm.Rights->GetRightLevel(tarvo::core::kOperatorsRight));
            return env;
        });
        tarvo::organ_budget::RegisterOrganBudget(registry, mainForm);
        tarvo::execution::RegisterExecution(registry);
        tarvo::execution::RegisterHarmonogramy(registry, mainForm);
        tarvo::execution::RegisterZapotrzebowania(registry, mainForm);
        tarvo::execution::RegisterPrzewidWykon(registry, mainForm);
        tarvo::execution::RegisterHarmonogramyO(registry, mainForm);
        mainForm.AppException = &appException;
        tarvo::core::EndOnTerminationSignals(mainForm);
        if (mainForm.FormCreate(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1))) {
            mainForm.show();
            rc = app.exec();
        }
    }
    // An engine call that never came back would hold the engine's shutdown too.
    if (tarvo::db::EngineHung()) {
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    tarvo::ui::DestroyWaitWindow();
    app.setExceptionHandler(nullptr);
    tarvo::ui::setDialogService(nullptr);
    return rc;
}
