/*
 * Connects the execution windows to the application at start-up by registering their openers as
 * named commands and installing two further hooks.
 */
#include "execution/Execution.h"

#include "core/mainwindow/CommandRegistry.h"
#include "execution/schedules1/frmHarmDruk.h"
#include "execution/schedules1/frmHarmJ.h"
#include "execution/schedules1/frmHarmO.h"
#include "execution/schedules1/frmHarmStat.h"
#include "execution/expected/frmSzacowanie.h"

#include <QApplication>

namespace tarvo::execution {

void RegisterExecution(core::TCommandRegistry& registry)
{
    SetHarmPrintRegistry(&registry);
    // The active window is looked up when the command runs, not at registration, so the window
    // opens over whatever the user is working in; command arguments are ignored.
    registry.Register(QStringLiteral("ShowHarmJ"), [](const QVariantList&) { ShowHarmJ(QApplication::activeWindow()); });
    registry.Register(QStringLiteral("ShowHarmO"), [](const QVariantList&) { ShowHarmO(QApplication::activeWindow()); });
    registry.Register(QStringLiteral("ShowHarmDruk"), [](const QVariantList&) { ShowHarmDruk(QApplication::activeWindow()); });
    // The adoption of a resolution asks these statistics.
    InstallHarmStat();
    InstallSzacowanie();
}

}  // namespace tarvo::execution
