/*
 * Decides which task buttons are enabled and which caption shows: working status, approval and
 * writability settle the "new" buttons and the caption, while the other buttons copy the rights'
 * states.
 */
#include "unit_budget/plan/TaskPage.h"

namespace tarvo::unit_budget {

TTaskButtons TaskButtons(const TTaskButtonFacts& f)
{
    TTaskButtons b;
    const bool working = f.ownerStatus == bsWorking && !f.ownerApproved && f.states.unitWritable;
    b.noweZadanie = b.nowaWersja = working;
    b.zmienCaption = working ? QStringLiteral("Zmień") : QStringLiteral("Podgląd");
    if (f.proposalsEmpty) return b;
    b.zmien = f.states.changeTask;
    b.zatwierdz = f.states.approveTask;
    b.zatwierdzWszystkie = f.states.approveAllTasks;
    b.odtwierdz = f.states.unapproveTask;
    return b;
}

}  // namespace tarvo::unit_budget
