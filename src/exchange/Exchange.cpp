#include "exchange/Exchange.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "exchange/expected/frmPWykExport.h"
#include "exchange/expected/frmPWykImport.h"
#include "exchange/plan/frmEksport.h"
#include "exchange/plan/frmImport.h"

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
    registry.Register(QStringLiteral("ShowPWykExport"), [context](const QVariantList&) {
        core::TdtmMain* dm = context.main ? context.main() : nullptr;
        core::TParamsPB* params = context.params ? context.params() : nullptr;
        if (dm && params) ShowPWykExport(*dm, *params, QApplication::activeWindow());
    });
    registry.Register(QStringLiteral("ShowPWykImport"), [context](const QVariantList&) {
        core::TdtmMain* dm = context.main ? context.main() : nullptr;
        core::TParamsPB* params = context.params ? context.params() : nullptr;
        if (dm && params) ShowPWykImport(*dm, *params, context.login ? context.login() : QString(), QApplication::activeWindow());
    });
    registry.Register(QStringLiteral("ShowImport"), [context](const QVariantList&) {
        core::TdtmMain* dm = context.main ? context.main() : nullptr;
        core::TParamsPB* params = context.params ? context.params() : nullptr;
        if (dm && params) ShowImport(*dm, *params, context.login ? context.login() : QString(), QApplication::activeWindow());
    });
}

}  // namespace tarvo::exchange
