/*
 * Connects the unit plan window to the command registry and forwards estimation calls to whichever
 * service is installed, showing a message while there is none.
 */
#include "unit_budget/UnitBudget.h"

#include "core/mainwindow/CommandRegistry.h"
#include "platform/ui/DialogService.h"
#include "unit_budget/plan/frmBudzetJ.h"

#include <QApplication>

namespace tarvo::unit_budget {

namespace {

ISzacowanie* szacowanie = nullptr;

}  // namespace

void SetSzacowanie(ISzacowanie* service) { szacowanie = service; }

bool ShowSzacowanie(const QString& flowKind, data::MemTable& rows, bool addMode)
{
    if (szacowanie) return szacowanie->ShowSzacowanie(flowKind, rows, addMode);
    ui::dialogs().information(core::kFunctionUnavailable);
    return false;
}

void RegisterUnitBudget(core::TCommandRegistry& registry, TBudzetJContext context, std::function<bool()> serviceMode)
{
    SetDtmBudzetJContext(std::move(context));
    SetBudzetJRegistry(&registry, std::move(serviceMode));
    registry.Register(QStringLiteral("ShowBudzetJ"), [](const QVariantList& a) {
        // A missing argument reads as 0, so a call with the single argument 2 passes mode 2 and
        // unit 0.
        ShowBudzetJ(a.value(0).toInt(), a.value(1).toInt(), QApplication::activeWindow());
    });
}

}  // namespace tarvo::unit_budget
