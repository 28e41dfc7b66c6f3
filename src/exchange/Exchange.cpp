#include "exchange/Exchange.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "exchange/plan/frmEksport.h"

#include <QApplication>

#include <memory>

namespace tarvo::exchange {

void RegisterExchange(core::TCommandRegistry& registry, core::TMainForm& mainForm)
{
    // The program's parameters exist once the options window has been opened; the export needs
    // them from the start, so they are made here the same way when they are still missing.
    auto conf = std::make_shared<std::unique_ptr<core::TMainConf>>();
    const auto params = [&mainForm, conf]() -> core::TParamsPB* {
        if (core::TParamsPB* p = core::ParamsPB()) return p;
        if (!mainForm.dtmMain) return nullptr;
        *conf = std::make_unique<core::TMainConf>(*mainForm.dtmMain);
        return &core::CreateParamsPB(mainForm.Config.IniPath, conf->get(), mainForm.Config.MainPath);
    };
    RegisterExchangeOpeners(registry, {[&mainForm] { return mainForm.dtmMain.get(); }, params,
                                       [&mainForm] { return mainForm.User.UserLogin; }});
}

void RegisterExchangeOpeners(core::TCommandRegistry& registry, TExchangeContext context)
{
    registry.Register(QStringLiteral("ShowEksport"), [context](const QVariantList&) {
        core::TdtmMain* dm = context.main ? context.main() : nullptr;
        core::TParamsPB* params = context.params ? context.params() : nullptr;
        if (dm && params) ShowEksport(*dm, *params, context.login ? context.login() : QString(), QApplication::activeWindow());
    });
}

}  // namespace tarvo::exchange
