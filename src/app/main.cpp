#include "core/Config.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QCursor>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ruriraderu Budżetu"));

    const auto dialogService = tarvo::ui::makeWidgetDialogService();
    tarvo::ui::setDialogService(dialogService.get());

    tarvo::core::TStartup startup;
    tarvo::core::TConfig config;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (startup.ReadConfiguration(config, QCoreApplication::applicationFilePath())) {
        // The database layer and the main window come next; until they exist the start-up
        // ends where the connection would be made.
        QApplication::restoreOverrideCursor();
        startup.FatalStop(QStringLiteral("Błąd otwarcia podstawowych tabel bazy danych systemu."));
    }

    int rc = 1;
    if (startup.Closing != 1) rc = app.exec();
    tarvo::ui::setDialogService(nullptr);
    return rc;
}
