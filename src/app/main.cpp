#include "app/Openers.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/ErrorLog.h"
#include "core/mainwindow/MainForm.h"
#include "core/mainwindow/dmMain.h"
#include "core/mainwindow/Termination.h"
#include "platform/db/EngineLock.h"
#include "platform/ui/AppStyle.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/WaitWindow.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    tarvo::core::TarvoApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ruriraderu Budżetu"));
    // The users work in Polish: standard dialogs, calendars, date pickers and file lists follow.
    tarvo::ui::InstallPolishFormats(app);
    tarvo::ui::InstallQtTranslations(app);
    tarvo::ui::InstallAppStyle();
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
        tarvo::app::RegisterOpeners(registry, mainForm);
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
