#include "exchange/Exchange.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "exchange/plan/frmEksport.h"
#include "exchange/requests/frmWnEksport.h"
#include "exchange/requests/frmWnImport.h"

#include <QApplication>

namespace tarvo::exchange {

void RegisterExchange(core::TCommandRegistry& registry, core::TMainForm& mainForm)
{
    RegisterExchangeOpeners(registry, {[&mainForm] { return mainForm.dtmMain.get(); }, [&mainForm] { return mainForm.Params(); },
                                       [&mainForm] { return mainForm.User.UserLogin; }});
}

void RegisterExchangeOpeners(core::TCommandRegistry& registry, TExchangeContext context)
{
    registry.Register(QStringLiteral("ShowEksport"), [context](const QVariantList&) {
        core::TdtmMain* dm = context.main ? context.main() : nullptr;
        core::TParamsPB* params = context.params ? context.params() : nullptr;
        if (dm && params) ShowEksport(*dm, *params, context.login ? context.login() : QString(), QApplication::activeWindow());
    });
    registry.Register(QStringLiteral("ShowWnEksport"), [context](const QVariantList&) {
        core::TdtmMain* dm = context.main ? context.main() : nullptr;
        core::TParamsPB* params = context.params ? context.params() : nullptr;
        if (dm && params) ShowWnEksport(*dm, *params, QApplication::activeWindow());
    });
    registry.Register(QStringLiteral("ShowWnImport"), [context](const QVariantList&) {
        core::TdtmMain* dm = context.main ? context.main() : nullptr;
        core::TParamsPB* params = context.params ? context.params() : nullptr;
        if (dm && params) ShowWnImport(*dm, *params, QApplication::activeWindow());
    });
}

}  // namespace tarvo::exchange
