#include "unit_budget/UnitBudget.h"

#include "core/mainwindow/CommandRegistry.h"
#include "platform/ui/DialogService.h"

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

void RegisterUnitBudget(core::TCommandRegistry& registry, TBudzetJContext context)
{
    SetDtmBudzetJContext(std::move(context));
}

}  // namespace tarvo::unit_budget
