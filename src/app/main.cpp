#include "core/Config.h"
#include "core/ErrorLog.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WaitWindow.h"

#include <QCursor>

int main(int argc, char** argv)
{
    tarvo::core::TarvoApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ruriraderu Budżetu"));

    const auto dialogService = tarvo::ui::makeWidgetDialogService();
    tarvo::ui::setDialogService(dialogService.get());

    // Unhandled errors go to the error log from the first step on.
    tarvo::core::TAppException appException;
    appException.setObjectName(QStringLiteral("AppException1"));
    appException.setSignedInUser(QString());
    appException.setProgramFolder(QCoreApplication::applicationDirPath());
    app.setExceptionHandler(&appException);

    tarvo::core::TStartup startup;
    tarvo::core::TConfig config;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (startup.ReadConfiguration(config, QCoreApplication::applicationFilePath())) {
        appException.setErrorLog(config.ExceptLogPath());
        // The database layer and the main window come next; until they exist the start-up
        // ends where the connection would be made.
        QApplication::restoreOverrideCursor();
        startup.FatalStop(QStringLiteral("Błąd otwarcia podstawowych tabel bazy danych systemu."));
    }

    int rc = 1;
    if (startup.Closing != 1) rc = app.exec();
    tarvo::ui::DestroyWaitWindow();
    app.setExceptionHandler(nullptr);
    tarvo::ui::setDialogService(nullptr);
    return rc;
}
