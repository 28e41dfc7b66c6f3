#pragma once
// The buttons of the task-change page "Zadania " as one plain function of the version (plans) or
// request (requests) that owns the proposals, the proposal list and the task states the rights
// give (BudzetJRights.h). The window only shows the answer.

#include "unit_budget/plan/BudzetJRights.h"
#include "unit_budget/requests/WniosekRules.h"

#include <QString>

namespace tarvo::unit_budget {

struct TTaskButtonFacts {
    int ownerStatus = bsWorking;  // STATUS of the current version (plans) or request (requests)
    bool ownerApproved = false;   // its DATAZATW set
    bool proposalsEmpty = true;   // the proposal list of the version is empty
    TBudzetJStates states;        // approveTask, unapproveTask, changeTask, approveAllTasks
};

struct TTaskButtons {
    bool noweZadanie = false;   // "Nowe zadanie"
    bool nowaWersja = false;    // "Nowa wersja"
    bool zmien = false;         // "Zmień" / "Podgląd"
    QString zmienCaption;
    bool zatwierdz = false;     // "Zatwierdź zadanie"
    bool zatwierdzWszystkie = false;
    bool odtwierdz = false;     // "Odtwierdź zadanie"
};

// A working (STATUS 1), unapproved owner takes new proposals and its proposals are changed
// ("Zmień"); otherwise they are only looked at ("Podgląd"). An empty list offers nothing but the
// two "new" buttons.
TTaskButtons TaskButtons(const TTaskButtonFacts& f);

}  // namespace tarvo::unit_budget
