// The status machine of budget requests: every command in every state the page meets.
#include "unit_budget/requests/WniosekRules.h"

#include <gtest/gtest.h>

using namespace tarvo::unit_budget;

namespace {

using C = TWniosekCommand;
using V = TWniosekVerdict;

// The four values are the status, then whether the request is approved, whether the decision was
// sent and whether the resolution is adopted. The name serves only the failure trace.
struct State {
    const char* name;
    TWniosekMachineState s;
};

// open, approved, verified, sent (21), included with and without the decision sent, included
// under an adopted resolution, archived, rejected and approved.
const State kOpen{"open", {wsOpen, false, false, false}};
const State kApproved{"approved", {wsOpen, true, false, false}};
// The machine state has no field for verification, so these are the values of kApproved under
// another name.
const State kVerified{"verified", {wsOpen, true, false, false}};
const State kSent{"sent", {wsSent, true, false, false}};
// Differs from kSent only in the approval flag, which shows that Include is decided by the
// approval: kSent leads to wsAdopted, this one is refused.
const State kSentNotApproved{"sent, not approved", {wsSent, false, false, false}};
const State kIncluded{"included", {wsAdopted, true, false, false}};
const State kIncludedSent{"included, decision sent", {wsAdopted, true, true, false}};
const State kIncludedAdopted{"included, resolution adopted", {wsAdopted, true, false, true}};
const State kArchived{"archived", {wsArchived, true, false, false}};
const State kRejected{"rejected, approved", {wsRejected, true, false, false}};

// newStatus is -1 where the command sets no status. That holds for the refused and ignored rows,
// and also for allowed Approve and Verify rows, which leave the status alone.
struct Case {
    C command;
    State state;
    V verdict;
    const char* refusal;  // start of the refusal text
    int newStatus;
};


// Refused comes with a message for the user, while Ignored passes in silence, as when an included
// request is included again or one that is not included is removed. A new rule needs its own row,
// since the loop checks just the pairs listed here.
const Case kCases[] = {
    {C::Approve, kOpen, V::Allowed, "", -1},
    {C::Approve, kSent, V::Allowed, "", -1},
    {C::Approve, kIncluded, V::Allowed, "", -1},
    {C::Approve, kRejected, V::Allowed, "", -1},
    {C::Approve, kArchived, V::Refused, "Wniosek jest przeniesiony do archiwum. Nie można go zatwierdzić.", -1},

    {C::Verify, kOpen, V::Refused, "Wniosek nie jest jeszcze zatwierdzony.", -1},
    {C::Verify, kApproved, V::Allowed, "", -1},
    {C::Verify, kVerified, V::Allowed, "", -1},
    {C::Verify, kIncluded, V::Allowed, "", -1},
    {C::Verify, kArchived, V::Refused, "Wniosek jest przeniesiony do archiwum. Nie można go zweryfikować.", -1},

    {C::Include, kOpen, V::Refused, "Wniosek nie jest zatwierdzony. Nie można go włączyć do uchwały.", -1},
    {C::Include, kApproved, V::Allowed, "", wsAdopted},
    {C::Include, kSent, V::Allowed, "", wsAdopted},
    {C::Include, kSentNotApproved, V::Refused, "Wniosek nie jest zatwierdzony. Nie można go włączyć do uchwały.", -1},
    {C::Include, kIncluded, V::Ignored, "", -1},
    {C::Include, kIncludedSent, V::Ignored, "", -1},
    {C::Include, kArchived, V::Refused, "Wniosek jest przeniesiony do archiwum. Nie można go włączyć do uchwały.", -1},
    {C::Include, kRejected, V::Allowed, "", wsAdopted},

    {C::Remove, kApproved, V::Ignored, "", -1},
    {C::Remove, kRejected, V::Ignored, "", -1},
    {C::Remove, kIncluded, V::Allowed, "", wsOpen},
    {C::Remove, kIncludedSent, V::Refused, "Decyzja została wysłana do jednostki. Nie można jej już cofnąć.", -1},
    {C::Remove, kIncludedAdopted, V::Refused, "Uchwała została przyjęta. Nie można już cofnąć decyzji.", -1},
    {C::Remove, kArchived, V::Refused, "Wniosek jest przeniesiony do archiwum. Nie można go wyłączyć z uchwały.", -1},

    {C::Reject, kOpen, V::Refused, "Wniosek nie jest zatwierdzony. Nie można go odrzucić.", -1},
    {C::Reject, kApproved, V::Allowed, "", wsRejected},
    {C::Reject, kSent, V::Allowed, "", wsRejected},
    {C::Reject, kIncluded, V::Refused, "Wniosek jest włączony do uchwały. Nie można go odrzucić.", -1},
    {C::Reject, kArchived, V::Refused, "Wniosek jest przeniesiony do archiwum. Nie można go odrzucić.", -1},

    {C::Archive, kOpen, V::Allowed, "", wsArchived},
    {C::Archive, kSent, V::Allowed, "", wsArchived},
    {C::Archive, kIncluded, V::Refused, "Wniosek rozpatrzony nie może zostać przeniesiony do archiwum.", -1},
    {C::Archive, kRejected, V::Refused, "Wniosek rozpatrzony nie może zostać przeniesiony do archiwum.", -1},
    {C::Archive, kArchived, V::Ignored, "", -1},
};

}  // namespace

TEST(WniosekStatusMachine, EveryCommandInEveryState)
{
    // The checks inside are EXPECT, so one failing row does not hide the rows after it.
    for (const Case& c : kCases) {
        // The rows share the same check lines, so the trace is what tells which command and state
        // failed.
        SCOPED_TRACE(std::string("command ") + std::to_string(int(c.command)) + " in state " + c.state.name);
        const TWniosekTransition t = WniosekTransition(c.command, c.state.s);
        EXPECT_EQ(t.verdict, c.verdict);
        // The whole text is compared. It is decoded from UTF-8 because the table keeps the Polish
        // letters in narrow strings.
        EXPECT_EQ(t.refusal, QString::fromUtf8(c.refusal));
        EXPECT_EQ(t.newStatus, c.newStatus);
    }
}

// Rejected but approved: include is allowed and leads to 9; removing it again leads back to 1.
TEST(WniosekStatusMachine, RejectedApprovedRequestMayBeIncluded)
{
    // Works on a copy of the constant and changes only its status. After the include the copy
    // equals kIncluded, so Remove answers wsOpen: the earlier rejection is not brought back.
    TWniosekMachineState s = kRejected.s;
    const TWniosekTransition in = WniosekTransition(C::Include, s);
    ASSERT_EQ(in.verdict, V::Allowed);
    EXPECT_EQ(in.newStatus, wsAdopted);
    s.status = in.newStatus;
    EXPECT_EQ(WniosekTransition(C::Remove, s).newStatus, wsOpen);
}
