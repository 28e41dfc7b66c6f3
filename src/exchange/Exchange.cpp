/*
 * Registers the commands that open the exchange windows. RegisterExchange wraps the main form in
 * small getter functions, and RegisterExchangeOpeners turns each window's show function into a
 * command handler. Nothing is fetched at registration: each handler asks the getters for the
 * module, settings, login and rights when its command runs.
 */
#include "exchange/Exchange.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "exchange/bestia/frmWPFBestia.h"
#include "exchange/expected/frmPWykExport.h"
#include "exchange/expected/frmPWykImport.h"
#include "exchange/forecast/frmWPFEksport.h"
#include "exchange/forecast/frmWPFImport.h"
#include "exchange/plan/frmEksport.h"
#include "exchange/plan/frmImport.h"
#include "exchange/requests/frmWnEksport.h"
#include "exchange/requests/frmWnImport.h"
#include "exchange/schedules1/frmHrm0Eksport.h"
#include "exchange/schedules1/frmHrm0Import.h"
#include "exchange/schedules2/frmHrmEksport.h"
#include "exchange/schedules2/frmHrmImport.h"
#include "exchange/wpf_requests/frmWPFWnioskiEksport.h"
#include "exchange/wpf_requests/frmWPFWnioskiImport.h"

#include <QApplication>
#include <functional>

namespace tarvo::exchange {

void RegisterExchange(core::TCommandRegistry& registry, core::TMainForm& mainForm)
{
    // The getters read the form's members on each call, so the objects behind them may be created
    // or replaced after registration. The form is captured by reference and must outlive the
    // registered commands.
    RegisterExchangeOpeners(registry, {[&mainForm] { return mainForm.dtmMain.get(); }, [&mainForm] { return mainForm.Params(); },
                                       [&mainForm] { return mainForm.User.UserLogin; }, [&mainForm] { return mainForm.Rights.get(); }});
}

void RegisterExchangeOpeners(core::TCommandRegistry& registry, TExchangeContext context)
{
    // Each window needs the main module and the settings; without them the command does nothing.
    const auto add = [&](const char* name, std::function<void(core::TdtmMain&, core::TParamsPB&, const QString& login, QWidget*)> open) {
        // The context and the opener are captured by value, because this function's locals are
        // gone by the time a command runs. The command's own arguments are ignored.
        registry.Register(QLatin1String(name), [context, open](const QVariantList&) {
            // An unset getter counts the same as one that returns null.
            core::TdtmMain* dm = context.main ? context.main() : nullptr;
            core::TParamsPB* params = context.params ? context.params() : nullptr;
            // A missing login getter does not stop the window; it gets an empty login. The parent
            // is the window active at the moment of the command, and null when there is none.
            if (dm && params) open(*dm, *params, context.login ? context.login() : QString(), QApplication::activeWindow());
        });
    };
    // The imports, and the exports that mark what they send, also take the operator's rights.
    const auto rights = [context] { return context.rights ? context.rights() : nullptr; };
    // Commands are found by this text, which the compiler does not compare with the function
    // called beside it, so the two have to be kept in step by hand.
    add("ShowEksport", [](auto& dm, auto& params, const QString& login, QWidget* parent) { ShowEksport(dm, params, login, parent); });
    // The rights are asked for inside the handler, so they belong to the operator signed in when
    // the window opens.
    add("ShowImport", [rights](auto& dm, auto& params, const QString& login, QWidget* parent) { ShowImport(dm, params, login, parent, rights()); });
    // This export and ShowHrmEksport are the two exports that receive the rights.
    add("ShowWnEksport", [rights](auto& dm, auto& params, const QString&, QWidget* parent) { ShowWnEksport(dm, params, parent, rights()); });
    add("ShowWnImport", [rights](auto& dm, auto& params, const QString&, QWidget* parent) { ShowWnImport(dm, params, parent, rights()); });
    add("ShowPWykExport", [](auto& dm, auto& params, const QString&, QWidget* parent) { ShowPWykExport(dm, params, parent); });
    add("ShowPWykImport",
        [rights](auto& dm, auto& params, const QString& login, QWidget* parent) { ShowPWykImport(dm, params, login, parent, rights()); });
    add("ShowWPFWnioskiEksport", [](auto& dm, auto& params, const QString&, QWidget* parent) { ShowWPFWnioskiEksport(dm, params, parent); });
    add("ShowWPFWnioskiImport",
        [rights](auto& dm, auto& params, const QString& login, QWidget* parent) { ShowWPFWnioskiImport(dm, params, login, parent, rights()); });
    add("ShowWPFEksport", [](auto& dm, auto& params, const QString&, QWidget* parent) { ShowWPFEksport(dm, params, parent); });
    add("ShowWPFImport", [rights](auto& dm, auto& params, const QString&, QWidget* parent) { ShowWPFImport(dm, params, parent, rights()); });
    add("ShowWPFBestia", [](auto& dm, auto& params, const QString&, QWidget* parent) { ShowWPFBestia(dm, params, parent); });
    // The names with a 0 open the windows of schedules1, those without it the windows of
    // schedules2; the two pairs differ by that one digit.
    add("ShowHrm0Eksport", [](auto& dm, auto& params, const QString&, QWidget* parent) { ShowHrm0Eksport(dm, params, parent); });
    add("ShowHrm0Import",
        [rights](auto& dm, auto& params, const QString& login, QWidget* parent) { ShowHrm0Import(dm, params, login, parent, rights()); });
    add("ShowHrmEksport", [rights](auto& dm, auto& params, const QString&, QWidget* parent) { ShowHrmEksport(dm, params, parent, rights()); });
    add("ShowHrmImport",
        [rights](auto& dm, auto& params, const QString& login, QWidget* parent) { ShowHrmImport(dm, params, login, parent, rights()); });
}

}  // namespace tarvo::exchange
