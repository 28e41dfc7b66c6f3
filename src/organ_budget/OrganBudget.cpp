#include "organ_budget/OrganBudget.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "organ_budget/frmKonntrolaB.h"

#include <QApplication>

namespace tarvo::organ_budget {

void RegisterOrganBudget(core::TCommandRegistry& registry, TBudzetOContext context)
{
    SetBudzetOContext(std::move(context));
    registry.Register(QStringLiteral("ShowKontrolaB"), [](const QVariantList& args) {
        ShowKontrolaB(args.value(0).toInt(), args.value(1).toInt(), QApplication::activeWindow());
    });
}

void RegisterOrganBudget(core::TCommandRegistry& registry, core::TMainForm& form)
{
    RegisterOrganBudget(registry, {[&form] { return form.dtmMain.get(); }, [&form] { return form.ServiceMode(); }});
}

}  // namespace tarvo::organ_budget
