/*
 * Opens the unit schedules window on request: it takes the connection, year, user and rights from
 * the main form, creates the data module and runs the window over it modally. The registered
 * command holds functions instead of values, so these are read anew at each opening. It also
 * refers to the registry, and to the form when registered with one, so both must outlive the
 * command.
 */
#include "execution/schedules2/Harmonogramy.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/WindowSupport.h"
#include "execution/schedules2/frmHarmonogram.h"
#include "platform/ui/DialogService.h"

#include <memory>

namespace tarvo::execution {

THarmonogramyContext HarmonogramyContextOf(core::TMainForm& form)
{
    THarmonogramyContext ctx;
    if (form.dtmMain) {
        ctx.DB = &form.dtmMain->DB;
        ctx.Rokb = form.dtmMain->CurrentYear();
        ctx.UserId = form.dtmMain->UserId;
    }
    // The functions below keep this plain pointer, so the context must not be used after the
    // form's rights object is gone. Without rights every level reads as rlNone.
    core::TRights* rights = form.Rights.get();
    ctx.RightLevel = [rights](const QString& code) { return rights ? rights->GetRightLevel(code) : core::rlNone; };
    ctx.UnitRightLevel = [rights](int unit) { return rights ? rights->GetUnitRightLevel(unit) : core::rlNone; };
    ctx.ServiceFunctions = [&form] { return form.ServiceMode(); };
    return ctx;
}

int ShowHarmonogramy(const THarmonogramyContext& ctx, const THarmonogramyWindowContext& window, QWidget* parent)
{
    dictionaries::THourglass hourglass;
    auto dtm = std::make_unique<TdtmHarmonogramy>(ctx);
    dtm->Create();
    if (dtm->qryJB.IsEmpty()) {
        // The wait cursor has to end before a modal dialog waits for the user.
        hourglass.restore();
        ui::dialogs().warning(dictionaries::EmptyUnitListMessage(*ctx.DB, dictionaries::TUnitPeriod::Year(ctx.Rokb.toInt()), dtm->UnitNeed()));
        return 0;
    }
    auto frm = std::make_unique<TfrmHarmonogram>(window, parent);
    frm->AttachData(*dtm);
    hourglass.restore();
    const int result = frm->exec();
    // The window goes before the module it is attached to; the order of declaration gives the same
    // when an exception passes.
    frm.reset();
    dtm.reset();
    return result;
}

void RegisterHarmonogramy(core::TCommandRegistry& registry, std::function<THarmonogramyContext()> context,
                          std::function<bool()> serviceMode, QWidget* parent)
{
    registry.Register(QStringLiteral("ShowHarmonogramy"),
                      [&registry, context = std::move(context), serviceMode = std::move(serviceMode), parent](const QVariantList&) {
                          THarmonogramyWindowContext window;
                          window.ServiceMode = serviceMode && serviceMode();
                          window.Print = [&registry](IHarmonogramyData& data) {
                              // The cast fixes the type behind the void pointer: the receiver must
                              // cast back to IHarmonogramyData and to no other class.
                              registry.Open(QStringLiteral("PrintHarmonogramy"), {QVariant::fromValue(static_cast<void*>(&data))});
                          };
                          ShowHarmonogramy(context(), window, parent);
                      });
}

void RegisterHarmonogramy(core::TCommandRegistry& registry, core::TMainForm& form)
{
    RegisterHarmonogramy(registry, [&form] { return HarmonogramyContextOf(form); }, [&form] { return form.ServiceMode(); }, &form);
}

}  // namespace tarvo::execution
