/*
 * Binds the two window openers to command names; each handler builds its window's context when the
 * command runs, so a changed path or service mode is picked up.
 */
#include "analysis/Analysis.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/mainwindow/dmMain.h"

namespace tarvo::analysis {

void RegisterAnalysis(core::TCommandRegistry& registry, THistPContext module, std::function<THistPWindowContext()> window,
                      QWidget* parent, std::function<TStanDWindowContext()> stanD)
{
    // Must come before the next line, which gives `module` up by move.
    SetHistPContext(module);
    SetStanDContext(std::move(module));
    registry.Register(QStringLiteral("ShowHistP"), [window, parent](const QVariantList&) { ShowHistP(window(), parent); });
    registry.Register(QStringLiteral("ShowStanD"), [stanD, parent](const QVariantList&) {
        // Calling an empty std::function throws, so without `stanD` a default context is passed.
        ShowStanD(stanD ? stanD() : TStanDWindowContext{}, parent);
    });
}

void RegisterAnalysis(core::TCommandRegistry& registry, core::TMainForm& mainForm)
{
    // Captures the form by reference: it must outlive the registered handlers.
    const auto window = [&mainForm] {
        TAnalysisWindowContext c;
        c.frmPath = mainForm.Config.FrmPath;
        c.serviceMode = mainForm.ServiceMode();
        return c;
    };
    RegisterAnalysis(registry, {[&mainForm] { return mainForm.dtmMain.get(); }}, window, &mainForm, window);
}

}  // namespace tarvo::analysis
