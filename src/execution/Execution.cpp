#include "execution/Execution.h"

#include "core/mainwindow/CommandRegistry.h"
#include "execution/frmHarmDruk.h"
#include "execution/frmHarmJ.h"
#include "execution/frmHarmO.h"
#include "execution/frmHarmStat.h"
#include "execution/frmSzacowanie.h"

#include <QApplication>

namespace tarvo::execution {

void RegisterExecution(core::TCommandRegistry& registry)
{
    SetHarmPrintRegistry(&registry);
    registry.Register(QStringLiteral("ShowHarmJ"), [](const QVariantList&) { ShowHarmJ(QApplication::activeWindow()); });
    registry.Register(QStringLiteral("ShowHarmO"), [](const QVariantList&) { ShowHarmO(QApplication::activeWindow()); });
    registry.Register(QStringLiteral("ShowHarmDruk"), [](const QVariantList&) { ShowHarmDruk(QApplication::activeWindow()); });
    // The adoption of a resolution asks these statistics.
    InstallHarmStat();
    InstallSzacowanie();
}

}  // namespace tarvo::execution
