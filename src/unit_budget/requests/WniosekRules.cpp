// The status machine of budget requests: one row per command, its checks in the order the
// command makes them.

#include "unit_budget/requests/WniosekRules.h"

namespace tarvo::unit_budget {

namespace {

// One check of a command: when `applies` holds in the state, the command ends with the verdict.
struct TCheck {
    // A plain function pointer, so a check can depend only on the state it is given and the table
    // stays constant.
    bool (*applies)(const TWniosekMachineState&);
    TWniosekVerdict verdict;
    const char* refusal;  // UTF-8; nullptr when ignored
};

struct TRow {
    TWniosekCommand command;
    // Holds at most four checks. Unused places are zero-filled and their pointers are null, so
    // checkCount must match the checks written in the row; a larger number would call a null
    // pointer.
    TCheck checks[4];
    int checkCount;
    int newStatus;  // -1: the status is kept
};

bool archived(const TWniosekMachineState& s) { return s.status == wsArchived; }
bool included(const TWniosekMachineState& s) { return s.status == wsAdopted; }
bool notIncluded(const TWniosekMachineState& s) { return s.status != wsAdopted; }
bool notApproved(const TWniosekMachineState& s) { return !s.approved; }
bool decisionSent(const TWniosekMachineState& s) { return s.decisionSent; }
bool resolutionAdopted(const TWniosekMachineState& s) { return s.resolutionAdopted; }
bool includedOrRejected(const TWniosekMachineState& s) { return s.status == wsAdopted || s.status == wsRejected; }

constexpr TWniosekVerdict R = TWniosekVerdict::Refused;
constexpr TWniosekVerdict I = TWniosekVerdict::Ignored;

// The order decides which answer the user gets. Including a request that is already adopted is
// ignored before its approval is looked at. Removing one whose decision was sent and whose
// resolution is adopted gives the text about the decision.
const TRow kMachine[] = {
    {TWniosekCommand::Approve,
     {{archived, R, "Wniosek jest przeniesiony do archiwum. Nie można go zatwierdzić."}},
     1, -1},
    {TWniosekCommand::Verify,
     {{archived, R, "Wniosek jest przeniesiony do archiwum. Nie można go zweryfikować."},
      {notApproved, R, "Wniosek nie jest jeszcze zatwierdzony."}},
     2, -1},
    {TWniosekCommand::Include,
     {{archived, R, "Wniosek jest przeniesiony do archiwum. Nie można go włączyć do uchwały."},
      {included, I, nullptr},
      {notApproved, R, "Wniosek nie jest zatwierdzony. Nie można go włączyć do uchwały."}},
     3, wsAdopted},
    {TWniosekCommand::Remove,
     {{archived, R, "Wniosek jest przeniesiony do archiwum. Nie można go wyłączyć z uchwały."},
      {notIncluded, I, nullptr},
      {decisionSent, R, "Decyzja została wysłana do jednostki. Nie można jej już cofnąć."},
      {resolutionAdopted, R, "Uchwała została przyjęta. Nie można już cofnąć decyzji."}},
     4, wsOpen},
    {TWniosekCommand::Reject,
     {{archived, R, "Wniosek jest przeniesiony do archiwum. Nie można go odrzucić."},
      {included, R, "Wniosek jest włączony do uchwały. Nie można go odrzucić."},
      {notApproved, R, "Wniosek nie jest zatwierdzony. Nie można go odrzucić."}},
     3, wsRejected},
    {TWniosekCommand::Archive,
     {{archived, I, nullptr},
      {includedOrRejected, R, "Wniosek rozpatrzony nie może zostać przeniesiony do archiwum."}},
     2, wsArchived},
};

}  // namespace

// The first check that applies ends the search, and the new status is returned only when none
// does. Reject on an open, unapproved request passes the first two checks and is refused by the
// third. Once approved, the same request gives Allowed with wsRejected.
TWniosekTransition WniosekTransition(TWniosekCommand command, const TWniosekMachineState& state)
{
    for (const TRow& row : kMachine) {
        if (row.command != command) continue;
        for (int i = 0; i < row.checkCount; ++i) {
            const TCheck& c = row.checks[i];
            if (c.applies(state))
                return {c.verdict, c.refusal ? QString::fromUtf8(c.refusal) : QString(), -1};
        }
        return {TWniosekVerdict::Allowed, QString(), row.newStatus};
    }
    // A command without a row in the table comes out as Ignored with the status unchanged, so it
    // does nothing and shows nothing.
    return {};
}

}  // namespace tarvo::unit_budget
