#include "execution/Execution.h"

#include "core/mainwindow/CommandRegistry.h"
#include "execution/frmHarmJ.h"
#include "execution/frmSzacowanie.h"

#include <QApplication>

namespace tarvo::execution {

void RegisterExecution(core::TCommandRegistry& registry)
{
    SetHarmPrintRegistry(&registry);
    registry.Register(QStringLiteral("ShowHarmJ"), [](const QVariantList&) { ShowHarmJ(QApplication::activeWindow()); });
    InstallSzacowanie();
}

}  // namespace tarvo::execution
