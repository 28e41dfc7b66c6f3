#include "analysis/Analysis.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/mainwindow/dmMain.h"

namespace tarvo::analysis {

void RegisterAnalysis(core::TCommandRegistry& registry, THistPContext module, std::function<THistPWindowContext()> window,
                      QWidget* parent)
{
    SetHistPContext(std::move(module));
    registry.Register(QStringLiteral("ShowHistP"), [window, parent](const QVariantList&) { ShowHistP(window(), parent); });
}

void RegisterAnalysis(core::TCommandRegistry& registry, core::TMainForm& mainForm)
{
    RegisterAnalysis(
        registry, {[&mainForm] { return mainForm.dtmMain.get(); }},
        [&mainForm] {
            THistPWindowContext c;
            c.frmPath = mainForm.Config.FrmPath;
            c.serviceMode = mainForm.ServiceMode();
            return c;
        },
        &mainForm);
}

}  // namespace tarvo::analysis
