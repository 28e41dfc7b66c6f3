/*
 * Turns right codes into levels and levels into the states of the window's commands.
 * ReadRightSlots() picks a column of the code table by mode and resolution, asks the caller's
 * `level` for each code and caps the answers. UnitLevelAfterMove() then settles the level for the
 * current unit, and BudzetJStates() combines both with the facts of the version, request and task.
 * Nothing is kept between calls, so the caller has to ask again after any of those facts changes.
 */
#include "unit_budget/plan/BudzetJRights.h"

namespace tarvo::unit_budget {

using core::TRightLevel;

namespace {

// Codes per slot: plan, plan under a project resolution, requests.
const char* const kCodes[slCount][3] = {
    {"P_BJ", "P_W", "P_W"},          {"P_BJn", "P_Wn", "P_Wn"},       {"P_BJz", "P_Wz", "P_Wz"},
    {"P_BJze", "P_Wze", "P_Wze"},    {"P_BJa", "P_Wa", "P_Wa"},       {"P_BJd", "P_Wd", "P_Wd"},
    {"P_BJw", "P_Ww", "P_Ww"},       {"P_BJp", "P_Wp", "P_Wp"},       {"P_BJr", "P_Wr", "P_Wr"},
    {"P_BJs", "P_Ws", "P_Ws"},       {"P_BJZad", "P_WZad", "P_WZad"}, {"P_BJZadZ", "P_WZadZ", "P_WZadZ"},
    {"", "", "P_WwU"},               {"", "", "P_WuU"},               {"", "", "P_Wod"},
    {"", "", "P_Wu"},                {"", "", "P_WuJST"},             {"I_JB", "I_JB", "I_JB"},
};

// Only the exact level rlYes counts as granted, so a slot lowered to read no longer passes.
bool Yes(const TRightSlots& s, TBudzetJSlot slot) { return s[slot] == core::rlYes; }

// Trimmed, so a value padded with blanks still matches.
bool IsPB(const QString& typspr) { return typspr.trimmed() == QLatin1String("PB"); }

// Whether the flow's right lets the positions be edited.
bool FlowGranted(const TRightSlots& s, const QString& flow)
{
    // Each flow has its own slot. An unknown or empty flow grants nothing, so the positions stay
    // closed.
    if (flow == QLatin1String("D")) return Yes(s, slIncome);
    if (flow == QLatin1String("W")) return Yes(s, slExpenditure);
    if (flow == QLatin1String("S")) return Yes(s, slFunds);
    if (flow == QLatin1String("P")) return Yes(s, slRevenue);
    if (flow == QLatin1String("R")) return Yes(s, slOutgoings);
    return false;
}

}  // namespace

// The table is indexed directly: its rows must stand in the order of TBudzetJSlot, and slCount
// itself is no valid slot. For slInclude the plan columns give "" and the request column "P_WwU".
QString SlotRightCode(TBudzetJSlot slot, TRightsColumn column) { return QString::fromLatin1(kCodes[slot][column]); }

// Request mode needs no resolution for this. In plan mode a resolution must exist with a PODTYP
// other than 0.
bool HasOwnVersions(int mode, const TResolutionFacts& r)
{
    return mode == bmWnioski || (r.exists && r.podtyp != 0);
}

bool IsProjectResolution(const TResolutionFacts& r) { return r.exists && r.podtyp == 8; }

// The counterpart of HasOwnVersions(): here plan mode passes without a resolution and request mode
// needs one with a PODTYP other than 0.
bool AllowsInclusion(int mode, const TResolutionFacts& r)
{
    return mode == bmPlans || (r.exists && r.podtyp != 0);
}

// Plan mode accepts only "KP". Request mode accepts every type but "PB", and "PB" too once its
// status is 9. So "SP" gives false in plan mode and true in request mode.
bool IsChangeLayout(int mode, const TResolutionFacts& r)
{
    if (mode == bmPlans) return r.exists && r.typspr.trimmed() == QLatin1String("KP");
    return r.exists && (!IsPB(r.typspr) || r.status == 9);
}

// The project column needs all four conditions. The same resolution with status 9 instead of 2
// falls back to the plan column.
TRightsColumn RightsColumnFor(int mode, const TResolutionFacts& r)
{
    if (mode == bmWnioski) return rcWnioski;
    if (r.exists && r.status == 2 && IsPB(r.typspr) && r.podtyp == 8) return rcPlanProject;
    return rcPlan;
}

TRightsReading ReadRightSlots(int mode, const TResolutionFacts& r,
                              const std::function<TRightLevel(const QString&)>& level)
{
    TRightsReading out;
    const TRightsColumn column = RightsColumnFor(mode, r);
    const bool own = HasOwnVersions(mode, r);
    for (int i = 0; i < slCount; ++i) {
        const QString code = SlotRightCode(TBudzetJSlot(i), column);
        // A slot without a code is none, and `level` is not asked about an empty string.
        TRightLevel l = code.isEmpty() ? core::rlNone : level(code);
        // Under a budget resolution the plan comes from the organ: everything granted is read only.
        if (!own && i != slAllUnits && l != core::rlNone) l = core::rlRead;
        out.rightSlots[i] = l;
    }
    // The window writes a unit's own versions only with the window's right at read and write;
    // the all-units right then decides nothing beyond the units written.
    out.unitLevel = own && out.rightSlots[slGeneral] == core::rlReadWrite ? core::rlReadWrite : core::rlRead;
    return out;
}

// A window level below read and write already settles the matter, as the unit's own level may
// lower it but not raise it.
bool UnitLevelNeeded(const TRightSlots& rightSlots, TRightLevel windowLevel)
{
    return windowLevel == core::rlReadWrite && rightSlots[slAllUnits] != core::rlReadWrite;
}

// With a window level of read, a unit at read and write still comes out as read. With the window
// at read and write and the all-units slot lower, the unit's own level decides.
TRightLevel UnitLevelAfterMove(const TRightSlots& rightSlots, TRightLevel windowLevel, TRightLevel unitOwn)
{
    return UnitLevelNeeded(rightSlots, windowLevel) ? unitOwn : windowLevel;
}

// Every state starts as false and is only switched on by a rule below, so a case no rule covers
// stays closed.
TBudzetJStates BudzetJStates(const TBudzetJFacts& f)
{
    TBudzetJStates st;
    const TRightSlots& s = f.rightSlots;
    const bool unit5 = f.unitLevel == core::rlReadWrite;
    const bool own = HasOwnVersions(f.mode, f.resolution);

    // An adopted resolution has decided the units' plans: no version is added or made final under it.
    const bool adoptedPlan = f.mode == bmPlans && f.resolution.exists && f.resolution.status == 9;
    st.newVersion = Yes(s, slNew) && unit5 && own && !adoptedPlan;
    st.showArchivedBox = Yes(s, slArchived);
    st.requestHeaderEditable = s[slGeneral] == core::rlReadWrite && unit5;
    st.newRequest = f.mode == bmWnioski && Yes(s, slNew) && unit5;
    st.approveRequest = st.verifyRequest = f.mode == bmWnioski && Yes(s, slApprove) && unit5;
    // Status 9 closes the resolution for both including and removing. In request mode it must also
    // have a PODTYP other than 0.
    const bool resolutionOpen = f.resolution.exists && f.resolution.status != 9 && AllowsInclusion(f.mode, f.resolution);
    st.includeRequest = f.mode == bmWnioski && Yes(s, slInclude) && unit5 && resolutionOpen;
    st.removeRequest = f.mode == bmWnioski && Yes(s, slRemove) && unit5 && resolutionOpen;
    st.rejectRequest = f.mode == bmWnioski && Yes(s, slReject) && unit5;
    // Archiving and verifying a request share the approval right; neither has a slot of its own.
    st.archiveRequest = st.approveRequest;
    st.remarksEdit = f.mode == bmWnioski && Yes(s, slRemarks) && unit5;
    st.organRemarksEdit = f.mode == bmWnioski && Yes(s, slOrganRemarks) && unit5;
    st.memosWritable = unit5 && own;

    // Plan version commands.
    const bool closed = f.version.status == bsAdopted || f.version.status == bsArchived;
    if (f.mode == bmPlans && f.version.exists && own) {
        st.versionGridEditable = !closed && (!f.version.approved || Yes(s, slEditApproved));
        if (!closed) {
            st.approveVersion = !f.version.approved && Yes(s, slApprove) && unit5;
            // Archiving and making final change the version: they need the unit's write level too.
            st.archiveVersion = unit5;
            // A version already final is left out here, and adopted or archived ones were excluded
            // by `closed`.
            st.makeFinal = unit5 && f.version.status != bsFinal && !adoptedPlan;
        }
    }

    // Tasks: the proposals belong to the unit's version, so they change only with its write level.
    st.unitWritable = unit5;
    st.taskPanelVisible = s[slTasks] == core::rlReadWrite;
    const bool approveTasks = Yes(s, slApproveTasks) && unit5;
    // The count is compared exactly: 0 allows approving and changing, 1 allows taking the approval
    // back, and 2 or more allows none of them.
    if (f.task.exists) {
        st.approveTask = f.task.approvedRows == 0 && approveTasks;
        st.unapproveTask = f.task.approvedRows == 1 && approveTasks;
        st.changeTask = f.task.approvedRows == 0 && unit5;
    }
    // Concerns the whole version, so it does not need a current task row.
    st.approveAllTasks = f.task.unapprovedProposals && approveTasks;

    // Positions.
    bool editable = false;
    // Request mode goes by the request's status and approval, plan mode by the version's. In both,
    // an approved one stays editable only with slEditApproved.
    if (f.mode == bmWnioski) {
        editable = f.request.exists && f.version.exists && f.request.status < 2 &&
                   !(f.request.approved && !Yes(s, slEditApproved));
    } else {
        editable = own && f.version.exists && !closed && !(f.version.approved && !Yes(s, slEditApproved));
    }
    editable = editable && unit5;
    // The two radios are judged separately: with flows "W" and "P" and only the expenditure right,
    // the first set of positions opens and the second stays closed.
    st.positionsEditable = editable && FlowGranted(s, f.flow);
    st.positionsPREditable = editable && FlowGranted(s, f.flowPR);

    // Depends on no right: plan mode allows it at once, request mode needs a current request.
    st.printing = f.mode == bmPlans || f.request.exists;
    return st;
}

}  // namespace tarvo::unit_budget
