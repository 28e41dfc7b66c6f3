#pragma once
// The rights of the unit plan window and the states of its commands and editors as one pure
// function: the window reads the right levels into slots once (ReadRightSlots), keeps the level of
// the current unit, and asks BudzetJStates for every command and editor whenever the unit, the
// version, the request or the flow changes. Tests drive the same functions by tables.

#include "core/signin/Rights.h"
#include "unit_budget/plan/BudzetJRules.h"

#include <QString>
#include <array>
#include <functional>

namespace tarvo::unit_budget {

// The slots the window reads its rights into.
enum TBudzetJSlot : int {
    slGeneral,
    slNew,
    slApprove,
    slEditApproved,
    slArchived,
    slIncome,
    slExpenditure,
    slRevenue,
    slOutgoings,
    slFunds,
    slTasks,
    slApproveTasks,
    slInclude,
    slRemove,
    slReject,
    slRemarks,
    slOrganRemarks,
    slAllUnits,
    slCount
};

// Which set of right codes fills the slots.
enum TRightsColumn : int { rcPlan = 0, rcPlanProject = 1, rcWnioski = 2 };

using TRightSlots = std::array<core::TRightLevel, slCount>;

// What the window knows of the year's current resolution.
struct TResolutionFacts {
    bool exists = false;
    QString typspr;   // TYPSPR
    int status = 0;   // STATUS
    int podtyp = 0;   // PODTYP
};

// The right code of a slot in a column ("" where the column has none).
QString SlotRightCode(TBudzetJSlot slot, TRightsColumn column);

// Predicates over the mode and the resolution.
bool HasOwnVersions(int mode, const TResolutionFacts& r);
bool IsProjectResolution(const TResolutionFacts& r);
bool AllowsInclusion(int mode, const TResolutionFacts& r);
bool IsChangeLayout(int mode, const TResolutionFacts& r);
// The plan column, the project-resolution column (STATUS 2, TYPSPR 'PB', PODTYP 8) or the request column.
TRightsColumn RightsColumnFor(int mode, const TResolutionFacts& r);

// The slots and the unit level of the first reading. `level` answers a right code. Under a budget
// resolution in plan mode every granted slot is capped at read (3) and the unit level is 3.
struct TRightsReading {
    TRightSlots rightSlots{};
    core::TRightLevel unitLevel = core::rlReadWrite;
};
TRightsReading ReadRightSlots(int mode, const TResolutionFacts& r,
                              const std::function<core::TRightLevel(const QString&)>& level);

// The level that applies to the current unit once the unit list is on it. `windowLevel` is the
// first reading's (read only under a budget resolution, whatever the unit). Without read and
// write on every unit (I_JB below 5) the unit's own level applies: a unit the user may only
// read is read only here, whatever the function rights say.
core::TRightLevel UnitLevelAfterMove(const TRightSlots& rightSlots, core::TRightLevel windowLevel, core::TRightLevel unitOwn);
// Whether the unit's own level is needed at all (false: every unit takes the window's level).
bool UnitLevelNeeded(const TRightSlots& rightSlots, core::TRightLevel windowLevel);

// The current plan or request version.
struct TVersionFacts {
    bool exists = false;
    int status = bsWorking;
    bool approved = false;  // DATAZATW set
};

// The current request (request mode).
struct TRequestFacts {
    bool exists = false;
    int status = wsOpen;
    bool approved = false;  // DATAZATW set
    bool hasVersions = false;
};

// The task-proposal row of the task page.
struct TTaskRowFacts {
    bool exists = false;
    int approvedRows = 0;             // rows of the task approved in this version
    bool unapprovedProposals = false;  // some proposal of the version has no approved counterpart
};

struct TBudzetJFacts {
    int mode = bmPlans;
    TRightSlots rightSlots{};
    core::TRightLevel unitLevel = core::rlReadWrite;
    TResolutionFacts resolution;
    TVersionFacts version;
    TRequestFacts request;
    TTaskRowFacts task;
    QString flow = QStringLiteral("W");  // flow of the income/expenditure radio: "D", "W" or "S"
    QString flowPR = QStringLiteral("P"); // flow of the revenue/outgoings radio: "P" or "R"
};

struct TBudzetJStates {
    // Plan versions.
    bool newVersion = false;
    bool approveVersion = false;
    bool archiveVersion = false;
    bool makeFinal = false;
    bool versionGridEditable = false;
    bool showArchivedBox = false;
    // Requests.
    bool requestHeaderEditable = false;
    bool newRequest = false;
    bool approveRequest = false;
    bool verifyRequest = false;
    bool includeRequest = false;
    bool removeRequest = false;
    bool rejectRequest = false;
    bool archiveRequest = false;
    bool remarksEdit = false;
    bool organRemarksEdit = false;
    // Memo editors (version remark, request content, justifications) write only for unit level 5.
    bool memosWritable = false;
    // The unit's level is 5: its versions, requests and task proposals may be changed.
    bool unitWritable = false;
    // Tasks.
    bool taskPanelVisible = false;
    bool approveTask = false;
    bool unapproveTask = false;
    bool changeTask = false;
    bool approveAllTasks = false;
    // Positions.
    bool positionsEditable = false;    // income / expenditure / funds
    bool positionsPREditable = false;  // revenue / outgoings
    bool printing = false;
};

TBudzetJStates BudzetJStates(const TBudzetJFacts& f);

}  // namespace tarvo::unit_budget
