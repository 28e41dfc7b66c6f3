/*
 * Opens the organ schedule window over its data module and registers the commands that open it and
 * the two prints. A window reaches its print through the registry, handing over the address of its
 * data interface as a void pointer, which the print command casts back. The second registration
 * overload supplies context and print settings from the main form, reading them at the moment a
 * command runs.
 */
#include "execution/schedules2/HarmonogramyO.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/WindowSupport.h"
#include "execution/schedules2/Harmonogramy.h"
#include "platform/ui/DialogService.h"

#include <memory>

namespace tarvo::execution {

int ShowHarmonogramyO(const THarmonogramyContext& ctx, const THarmonogramyOWindowContext& window, QWidget* parent)
{
    // The wait cursor covers loading and is restored before the warning or the modal window takes
    // input.
    dictionaries::THourglass hourglass;
    auto dtm = std::make_unique<TdtmHarmonogramyO>(ctx);
    dtm->Create();
    if (dtm->HasUnapprovedKlasB()) {
        hourglass.restore();
        ui::dialogs().warning(kOrganLevelsNotApproved);
        return 0;
    }
    auto frm = std::make_unique<TfrmHarmonogramyO>(window, parent);
    frm->AttachData(*dtm);
    hourglass.restore();
    const int result = frm->exec();
    // The window goes before the module, because its controls are bound to the module's datasets.
    // When an error passes, reverse order of declaration gives the same sequence.
    frm.reset();
    dtm.reset();
    return result;
}

void RegisterHarmonogramyO(core::TCommandRegistry& registry, std::function<THarmonogramyContext()> context,
                           std::function<THarmDrukEnv()> printEnv, QWidget* parent)
{
    registry.Register(QStringLiteral("ShowHarmonogramyO"), [&registry, context, parent](const QVariantList&) {
        const THarmonogramyContext ctx = context();
        THarmonogramyOWindowContext window;
        window.Rokb = ctx.Rokb;
        window.Print = [&registry](IHarmonogramyOData& data) {
            // The static_cast fixes the pointer as IHarmonogramyOData*, the exact type the print
            // command casts the void pointer back to; another type here would give a wrong
            // address.
            registry.Open(QStringLiteral("PrintHarmonogramyO"), {QVariant::fromValue(static_cast<void*>(&data))});
        };
        ShowHarmonogramyO(ctx, window, parent);
    });
    registry.Register(QStringLiteral("PrintHarmonogramy"), [printEnv, parent](const QVariantList& args) {
        // A call without arguments yields a null pointer here and prints nothing.
        if (auto* data = static_cast<IHarmonogramyData*>(args.value(0).value<void*>())) PrintHarmonogramy(*data, printEnv(), parent);
    });
    registry.Register(QStringLiteral("PrintHarmonogramyO"), [printEnv, parent](const QVariantList& args) {
        if (auto* data = static_cast<IHarmonogramyOData*>(args.value(0).value<void*>())) PrintHarmonogramyO(*data, printEnv(), parent);
    });
}

void RegisterHarmonogramyO(core::TCommandRegistry& registry, core::TMainForm& form)
{
    RegisterHarmonogramyO(
        registry, [&form] { return HarmonogramyContextOf(form); },
        [&form] {
            THarmDrukEnv env;
            // The form is captured by reference, so it must outlive the registered commands.
            env.DB = form.dtmMain ? &form.dtmMain->DB : nullptr;
            env.FrmPath = form.Config.FrmPath;
            env.ServiceMode = form.ServiceMode();
            return env;
        },
        &form);
}

}  // namespace tarvo::execution
