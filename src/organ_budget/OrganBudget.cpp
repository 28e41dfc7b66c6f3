/*
 * Ties command names to the functions that open the organ budget windows and hands those windows
 * their surroundings as functions. The variant with a bare context sets up defaults that work
 * without a signed-in form. The variant with the main form runs that one first, then registers
 * ShowBudzetO again and sets the resolutions, print and balance environments from the form. Its
 * functions keep a reference to the form, so the form must outlive their use.
 */
#include "organ_budget/OrganBudget.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/signin/Rights.h"
#include "organ_budget/balance/frmBilansW.h"
#include "organ_budget/plan/frmBudzetO.h"
#include "organ_budget/resolutions/frmKonntrolaB.h"
#include "organ_budget/resolutions/frmUchwaly.h"
#include "organ_budget/reports/BudzetODruk.h"
#include "core/mainwindow/dmMain.h"

#include "platform/ui/DialogService.h"

#include <QApplication>

namespace tarvo::organ_budget {

void RegisterOrganBudget(core::TCommandRegistry& registry, TBudzetOContext context)
{
    // Must come first: the lines below read the stored context back through BudzetOContext.
    SetBudzetOContext(std::move(context));
    registry.Register(QStringLiteral("ShowKontrolaB"), [](const QVariantList& args) {
        // A missing argument becomes 0, since value gives an invalid QVariant there: one argument
        // 5 opens with 5 and 0. The parent is the window active at the time of the call.
        ShowKontrolaB(args.value(0).toInt(), args.value(1).toInt(), QApplication::activeWindow());
    });
    // Without a signed-in form every right counts as granted and no INI is kept.
    registry.Register(QStringLiteral("ShowBudzetO"), [](const QVariantList&) {
        ShowBudzetO({core::rlReadWrite, core::rlYes, core::rlYes}, nullptr, QApplication::activeWindow());
    });
    // The same for the resolutions: no report folder, no designer.
    const auto main = []() -> core::TdtmMain* { return BudzetOContext().main ? BudzetOContext().main() : nullptr; };
    // main looks the context up on each call and gives null when no function is set, and the
    // rights check says yes to whatever is asked.
    SetUchwalyOpener({main, [] { return QString(); }, [](const QString&, int) { return true; }, [] { return false; }});
    registry.Register(QStringLiteral("ShowUchwaly"),
                      [](const QVariantList& args) { ShowUchwaly(args.value(0).toInt(), QApplication::activeWindow()); });
    // Here the context's functions are read at registration, not at each call as in main above.
    SetBilansWContext({BudzetOContext().main, {}, {}, {}, BudzetOContext().serviceMode, {}});
    registry.Register(QStringLiteral("ShowBilansW"), [](const QVariantList&) { ShowBilansW(QApplication::activeWindow()); });
}

void RegisterOrganBudget(core::TCommandRegistry& registry, core::TMainForm& form)
{
    RegisterOrganBudget(registry, {[&form] { return form.dtmMain.get(); }, [&form] { return form.ServiceMode(); }});
    registry.Register(QStringLiteral("ShowBudzetO"), [&form](const QVariantList&) {
        TBudzetORights rights{core::rlReadWrite, core::rlYes, core::rlYes};
        // Full rights remain in force when the form has no rights object.
        if (form.Rights) rights = ReadBudzetORights(*form.Rights);
        ShowBudzetO(rights, &form.Ini, QApplication::activeWindow());
    });
    // The level must match exactly; a different one, even a higher one, counts as no. No rights
    // object or a database error also gives no, and the error is shown to the user.
    auto hasRight = [&form](const QString& code, int level) {
        try {
            return form.Rights && int(form.Rights->GetRightLevel(code)) == level;
        } catch (const db::DbError& e) {
            ui::dialogs().error(e.text());
            return false;
        }
    };
    SetUchwalyOpener({[&form] { return form.dtmMain.get(); }, [&form] { return form.Config.FrmPath; }, hasRight,
                      [&form, hasRight] { return form.ServiceMode() && hasRight(core::kOperatorsRight, core::rlReadWrite); }});
    // The environment is built afresh on each call, so it follows the form's current state. The
    // data module may be null, which leaves the unit type empty.
    SetBudzetODrukEnv([&form, hasRight] {
        TBudzetODrukEnv env;
        env.frmPath = form.Config.FrmPath;
        env.typJst = form.dtmMain ? form.dtmMain->TypJst.trimmed() : QString();
        env.serviceMode = form.ServiceMode();
        env.operatorsRight = hasRight(core::kOperatorsRight, core::rlReadWrite);
        // Drops the program's own path, the first argument.
        env.args = QCoreApplication::arguments().mid(1);
        return env;
    });
    // The balance of requests reads the signed-in user's rights; a right that cannot be read is none.
    TBilansWContext bilans;
    bilans.main = [&form] { return form.dtmMain.get(); };
    bilans.rightLevel = [&form](const QString& code) {
        try {
            // Without a rights object the answer is none, the opposite of the full rights
            // ShowBudzetO falls back to.
            return form.Rights ? form.Rights->GetRightLevel(code) : core::rlNone;
        } catch (const db::DbError& e) {
            ui::dialogs().error(e.text());
            return core::rlNone;
        }
    };
    bilans.unitRights = [&form] { return form.Rights ? form.Rights->ReadUnitRights() : core::TUnitRights(core::rlNone); };
    bilans.frmPath = [&form] { return form.Config.FrmPath; };
    // Its SQL panel is a service function: the service word and the right to administer operators.
    bilans.serviceMode = [&form, hasRight] { return form.ServiceMode() && hasRight(core::kOperatorsRight, core::rlReadWrite); };
    // Has to follow the call of the other overload, which sets a balance context of its own.
    SetBilansWContext(std::move(bilans));
}

}  // namespace tarvo::organ_budget
