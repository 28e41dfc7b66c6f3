// The rights rightSlots of the unit plan window and the states of its commands and editors, by tables.
#include "unit_budget/plan/BudzetJRights.h"

#include <gtest/gtest.h>

#include <QHash>

using namespace tarvo::unit_budget;
using tarvo::core::TRightLevel;
namespace core = tarvo::core;

namespace {

// The last two numbers pick the behaviour. 2 with 0 reads the plan codes and leaves units read
// only, 2 with 8 makes the plan follow the request codes, and 1 with 2 is the writable plan case
// most tests start from. Neither number is enough alone: ColumnsOfCodes shows that 1 with 8 still
// reads the plan codes.
const TResolutionFacts kBudget{true, QStringLiteral("PB"), 2, 0};
const TResolutionFacts kProject{true, QStringLiteral("PB"), 2, 8};
const TResolutionFacts kOwnDraft{true, QStringLiteral("PB"), 1, 2};

// Every code granted at its usual level unless listed.
std::function<TRightLevel(const QString&)> Levels(QHash<QString, TRightLevel> given = {})
{
    // The table is captured by value because the returned function outlives the argument. Tests
    // name only the codes that deviate, and a listed code wins over the defaults below.
    return [given](const QString& code) {
        if (given.contains(code)) return given.value(code);
        // The suffix test is exact: a code ending in "Zad" gets read and write, while "P_BJZadZ"
        // ends in "Z", falls through and gets rlYes. The all-units code I_JB falls through as
        // well, so units are writable by default outside a budget resolution.
        if (code == QLatin1String("P_BJ") || code == QLatin1String("P_W") || code.endsWith(QLatin1String("Zad")))
            return core::rlReadWrite;
        return core::rlYes;
    };
}

// Gives the most permissive starting point for a mode and resolution, so that a test overrides one
// fact and can put a changed state down to it. The flow choices and the task keep their defaults,
// and tests that depend on them set them afterwards.
TBudzetJFacts Facts(int mode, const TResolutionFacts& r, const std::function<TRightLevel(const QString&)>& level)
{
    TBudzetJFacts f;
    f.mode = mode;
    f.resolution = r;
    // One reading supplies both the slots and the unit level, so the two agree at the start.
    // Replacing f.resolution or f.unitLevel later does not read the rights again.
    const TRightsReading reading = ReadRightSlots(mode, r, level);
    f.rightSlots = reading.rightSlots;
    f.unitLevel = reading.unitLevel;
    // The values are exists, status and approved: a working version that is not approved, which
    // blocks no command by itself.
    f.version = {true, bsWorking, false};
    f.request = {true, wsOpen, false, true};
    return f;
}

}  // namespace

// Pins which code column a mode and resolution select, and which code a slot has in that column.
// In plan mode the resolution can switch the column to the request codes; in request mode the
// budget resolution leaves it at rcWnioski.
TEST(UnitBudgetRights, ColumnsOfCodes)
{
    struct Case {
        int mode;
        TResolutionFacts r;
        TRightsColumn column;
        const char* general;
        const char* approveTasks;
    };
    const Case cases[] = {
        {bmPlans, kBudget, rcPlan, "P_BJ", "P_BJZadZ"},
        {bmPlans, kOwnDraft, rcPlan, "P_BJ", "P_BJZadZ"},
        {bmPlans, kProject, rcPlanProject, "P_W", "P_WZadZ"},
        {bmPlans, TResolutionFacts{true, QStringLiteral("PB"), 1, 8}, rcPlan, "P_BJ", "P_BJZadZ"},
        {bmWnioski, kBudget, rcWnioski, "P_W", "P_WZadZ"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RightsColumnFor(c.mode, c.r), c.column);
        EXPECT_EQ(SlotRightCode(slGeneral, c.column), c.general);
        EXPECT_EQ(SlotRightCode(slApproveTasks, c.column), c.approveTasks);
        // The all-units right has one code in all three columns, so it does not depend on the
        // mode.
        EXPECT_EQ(SlotRightCode(slAllUnits, c.column), "I_JB");
    }
    // A slot without a code in the column yields an empty string. Inclusion belongs to requests,
    // so the plan column has none, and BudgetResolutionIsReadOnlyButPrints expects such slots to
    // read as rlNone.
    EXPECT_EQ(SlotRightCode(slInclude, rcPlan), "");
    EXPECT_EQ(SlotRightCode(slOrganRemarks, rcWnioski), "P_WuJST");
}

TEST(UnitBudgetRights, ProjectResolutionReadsRequestRights)
{
    // Plan rights withheld, request rights granted: the project plan follows the request rights.
    auto level = Levels({{QStringLiteral("P_BJn"), core::rlNone}, {QStringLiteral("P_BJd"), core::rlNone}});
    // With this resolution the plan window reads the P_W codes, so the two withheld P_BJ codes are
    // never looked up and keep their effect for the second half of the test.
    TBudzetJFacts f = Facts(bmPlans, kProject, level);
    f.flow = QStringLiteral("D");
    const TBudzetJStates st = BudzetJStates(f);
    EXPECT_TRUE(st.newVersion);
    EXPECT_TRUE(st.positionsEditable);

    // The counterpart with the same level function: a resolution that reads the P_BJ codes does
    // meet the withheld ones, so both states turn false. Without it, the first half could pass
    // with rights that have no influence at all.
    TBudzetJFacts own = Facts(bmPlans, kOwnDraft, level);
    own.flow = QStringLiteral("D");
    EXPECT_FALSE(BudzetJStates(own).newVersion);
    EXPECT_FALSE(BudzetJStates(own).positionsEditable);
}

TEST(UnitBudgetRights, WithoutWriteOnEveryUnitTheUnitsOwnLevelDecides)
{
    using Named = std::pair<const char*, bool>;
    // The general right is read and write throughout (the window opens); `unitOwn` is what the
    // unit check answers for the unit in view (the all-units level raised by the unit's own row).
    struct Case {
        // allUnits is the level of I_JB, unitOwn the answer of the separate unit check, and
        // expected the level the window must work with for that unit.
        TRightLevel allUnits;
        TRightLevel unitOwn;
        TRightLevel expected;
    };
    const Case cases[] = {
        {core::rlNone, core::rlRead, core::rlRead},            // read only on the unit
        {core::rlNone, core::rlReadWrite, core::rlReadWrite},  // read and write on the unit
        {core::rlNone, core::rlNone, core::rlNone},
        {core::rlRead, core::rlRead, core::rlRead},            // every unit read, this one not written
        {core::rlRead, core::rlReadWrite, core::rlReadWrite},
        {core::rlReadWrite, core::rlReadWrite, core::rlReadWrite},
    };
    for (const Case& c : cases) {
        TBudzetJFacts f = Facts(bmPlans, kOwnDraft, Levels({{QStringLiteral("I_JB"), c.allUnits}}));
        // Guards the premise: with the general right at read and write, a locked command below can
        // only come from the unit level.
        ASSERT_EQ(f.rightSlots[slGeneral], core::rlReadWrite);
        // The separate unit check is needed only while the all-units right falls short of read and
        // write. With rlReadWrite there is nothing left to raise.
        EXPECT_EQ(UnitLevelNeeded(f.rightSlots, f.unitLevel), c.allUnits != core::rlReadWrite);
        // The unit's answer replaces the level from the first reading. For example, all units at
        // rlNone and the unit at rlReadWrite gives rlReadWrite, so the unit is written although
        // the general list grants nothing.
        f.unitLevel = UnitLevelAfterMove(f.rightSlots, f.unitLevel, c.unitOwn);
        EXPECT_EQ(f.unitLevel, c.expected) << int(c.allUnits) << " " << int(c.unitOwn);
        // The task is present and not approved (0), so approveTask and changeTask depend on the
        // unit level alone. With an approved task they would be false in every row and prove
        // nothing.
        f.task = {true, 0, true};
        const TBudzetJStates st = BudzetJStates(f);
        const bool unit5 = c.expected == core::rlReadWrite;
        // The versions stay visible (the list is not the states' business); unit-5 commands follow.
        const Named states[] = {{"newVersion", st.newVersion},         {"approveVersion", st.approveVersion},
                                {"archiveVersion", st.archiveVersion}, {"makeFinal", st.makeFinal},
                                {"memosWritable", st.memosWritable},   {"positionsEditable", st.positionsEditable},
                                {"unitWritable", st.unitWritable},     {"approveTask", st.approveTask},
                                {"changeTask", st.changeTask},         {"approveAllTasks", st.approveAllTasks}};
        // unapproveTask is left out because it needs an approved task and would be false here
        // whatever the level.
        for (const auto& [name, state] : states)
            EXPECT_EQ(state, unit5) << name << " " << int(c.allUnits) << " " << int(c.unitOwn);
        EXPECT_TRUE(st.printing);
    }
    // Requests the same: nothing of a read-only unit's requests changes.
    TBudzetJFacts w = Facts(bmWnioski, kBudget, Levels({{QStringLiteral("I_JB"), core::rlNone}}));
    // The unit check answers read, which raises the withheld all-units right only as far as
    // rlRead, below what the request commands need.
    w.unitLevel = UnitLevelAfterMove(w.rightSlots, w.unitLevel, core::rlRead);
    const TBudzetJStates sw = BudzetJStates(w);
    const Named requestStates[] = {{"newRequest", sw.newRequest},
                                   {"approveRequest", sw.approveRequest},
                                   {"requestHeaderEditable", sw.requestHeaderEditable},
                                   {"rejectRequest", sw.rejectRequest},
                                   {"archiveRequest", sw.archiveRequest},
                                   {"positionsEditable", sw.positionsEditable}};
    for (const auto& [name, state] : requestStates) EXPECT_FALSE(state) << name;
    // Under a budget resolution every unit stays read only, a unit written or not.
    const TRightsReading budget = ReadRightSlots(bmPlans, kBudget, Levels({{QStringLiteral("I_JB"), core::rlNone}}));
    // The resolution caps the unit level: even a unit check that answers rlReadWrite comes out as
    // rlRead.
    EXPECT_EQ(UnitLevelAfterMove(budget.rightSlots, budget.unitLevel, core::rlReadWrite), core::rlRead);
}

TEST(UnitBudgetRights, BudgetResolutionIsReadOnlyButPrints)
{
    // Everything is granted here, so any level below the defaults comes from the budget resolution
    // and not from a missing right.
    const TRightsReading reading = ReadRightSlots(bmPlans, kBudget, Levels());
    EXPECT_EQ(reading.unitLevel, core::rlRead);
    // The loop relies on the order of the slots: those before slInclude have a plan code and drop
    // to rlRead, those from slInclude up to slAllUnits have none and give rlNone. The all-units
    // slot keeps its granted level and is checked separately.
    for (int i = 0; i < slAllUnits; ++i)
        EXPECT_EQ(reading.rightSlots[i], i < slInclude ? core::rlRead : core::rlNone) << i;  // the request slots have no plan code
    EXPECT_EQ(reading.rightSlots[slAllUnits], core::rlYes);
    // A right withheld stays withheld.
    EXPECT_EQ(ReadRightSlots(bmPlans, kBudget, Levels({{QStringLiteral("P_BJd"), core::rlNone}})).rightSlots[slIncome],
              core::rlNone);

    // Each flow choice is tried because the position editors depend on the flow's own right, and
    // none of them may open under this resolution.
    for (const char* flow : {"D", "W", "S"}) {
        TBudzetJFacts f = Facts(bmPlans, kBudget, Levels());
        f.flow = QString::fromLatin1(flow);
        const TBudzetJStates st = BudzetJStates(f);
        EXPECT_FALSE(st.positionsEditable);
        EXPECT_FALSE(st.positionsPREditable);
        EXPECT_FALSE(st.newVersion);
        EXPECT_FALSE(st.versionGridEditable);
        EXPECT_FALSE(st.memosWritable);
        EXPECT_TRUE(st.printing);
    }
}

// Checks how status, approval and the edit-approved right combine. Approval locks the grid and the
// positions unless that right is held, but archiving and making final stay possible. An adopted or
// archived version locks all five states even with the right.
TEST(UnitBudgetRights, PlanVersionCommandsByState)
{
    struct Case {
        TVersionFacts v;
        TRightLevel editApproved;
        bool grid, approve, archive, makeFinal, positions;
    };
    const TRightLevel yes = core::rlYes, no = core::rlNone;
    // Rows two and three differ only in the edit-approved right: it opens the grid and the
    // positions but not approval, since the version is already approved. The final version keeps
    // everything except makeFinal, having reached that state.
    const Case cases[] = {
        {{true, bsWorking, false}, no, true, true, true, true, true},
        {{true, bsWorking, true}, no, false, false, true, true, false},
        {{true, bsWorking, true}, yes, true, false, true, true, true},
        {{true, bsFinal, false}, no, true, true, true, false, true},
        {{true, bsAdopted, false}, yes, false, false, false, false, false},
        {{true, bsArchived, false}, yes, false, false, false, false, false},
        {{false, bsWorking, false}, yes, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        // P_BJze is the plan code for editing approved versions. RequestStates uses P_Wze for the
        // same purpose.
        TBudzetJFacts f = Facts(bmPlans, kOwnDraft, Levels({{QStringLiteral("P_BJze"), c.editApproved}}));
        f.version = c.v;
        const TBudzetJStates st = BudzetJStates(f);
        SCOPED_TRACE(testing::Message() << c.v.exists << " " << c.v.status << " " << c.v.approved);
        EXPECT_EQ(st.versionGridEditable, c.grid);
        EXPECT_EQ(st.approveVersion, c.approve);
        EXPECT_EQ(st.archiveVersion, c.archive);
        EXPECT_EQ(st.makeFinal, c.makeFinal);
        EXPECT_EQ(st.positionsEditable, c.positions);
    }
}

// Under an adopted resolution the units' plans are decided: a plan version is neither added nor
// made final (archiving stays); a request's own versions are not the resolution's.
TEST(UnitBudgetRights, AnAdoptedResolutionAddsAndMakesFinalNoPlanVersion)
{
    const TResolutionFacts adopted{true, QStringLiteral("KP"), 9, 2};
    struct Case {
        int mode;
        TResolutionFacts r;
        bool newVersion, makeFinal;
    };
    // The first two rows show the resolution's effect on plans. The last shows that a request
    // still gets new versions under an adopted resolution, while makeFinal stays off.
    const Case cases[] = {
        {bmPlans, kOwnDraft, true, true},
        {bmPlans, adopted, false, false},
        {bmWnioski, adopted, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.r.status);
        TBudzetJFacts f = Facts(c.mode, c.r, Levels());
        f.version = {true, bsWorking, false};
        const TBudzetJStates st = BudzetJStates(f);
        EXPECT_EQ(st.newVersion, c.newVersion);
        EXPECT_EQ(st.makeFinal, c.makeFinal);
        // archiveVersion is a plan command and ignores the adoption. Requests have archiveRequest
        // instead, so it is false in that mode.
        EXPECT_EQ(st.archiveVersion, c.mode == bmPlans);
    }
}

// Each of the two position editors looks up the right of its own flow choice: D, W or S for flow,
// and P or R for flowPR. Withholding one code must close just the editor that shows that flow.
TEST(UnitBudgetRights, PositionsFollowTheFlowRight)
{
    struct Case {
        const char* withheld;
        const char* flow;
        const char* flowPR;
        bool positions, positionsPR;
    };
    // Withholding P_Wd closes the positions while flow is D, but with flow W the same missing
    // right has no effect. In the P_Wr row only the second editor closes, because flowPR is R
    // while flow W keeps its right.
    const Case cases[] = {
        {"P_Wd", "D", "P", false, true}, {"P_Wd", "W", "P", true, true}, {"P_Ws", "S", "R", false, true},
        {"P_Wr", "W", "R", true, false}, {"P_Wp", "D", "P", true, false},
    };
    for (const Case& c : cases) {
        TBudzetJFacts f = Facts(bmWnioski, kOwnDraft, Levels({{QString::fromLatin1(c.withheld), core::rlNone}}));
        f.flow = QString::fromLatin1(c.flow);
        f.flowPR = QString::fromLatin1(c.flowPR);
        const TBudzetJStates st = BudzetJStates(f);
        EXPECT_EQ(st.positionsEditable, c.positions) << c.withheld << c.flow;
        EXPECT_EQ(st.positionsPREditable, c.positionsPR) << c.withheld << c.flowPR;
    }
}

TEST(UnitBudgetRights, RequestStates)
{
    struct Case {
        TRequestFacts r;
        bool versionExists;
        TRightLevel editApproved;
        bool positions;
    };
    // In each row the request's last flag matches versionExists, so the two facts never contradict
    // each other. An approved open request takes edits only with the edit-approved right; a
    // decided one takes none even with it.
    const Case cases[] = {
        {{true, wsOpen, false, true}, true, core::rlNone, true},
        {{true, wsOpen, true, true}, true, core::rlNone, false},
        {{true, wsOpen, true, true}, true, core::rlYes, true},
        // Decided requests without versions: the pages open, read only.
        {{true, wsAdopted, false, false}, false, core::rlYes, false},
        {{true, wsArchived, false, false}, false, core::rlYes, false},
        {{true, wsRejected, false, false}, false, core::rlYes, false},
        {{true, wsAdopted, false, true}, true, core::rlYes, false},
        {{false, wsOpen, false, false}, false, core::rlYes, false},
    };
    for (const Case& c : cases) {
        TBudzetJFacts f = Facts(bmWnioski, kOwnDraft, Levels({{QStringLiteral("P_Wze"), c.editApproved}}));
        f.request = c.r;
        // Only the existence changes. The version keeps its working, unapproved state, so a locked
        // editor in the rows with a version is due to the request.
        f.version.exists = c.versionExists;
        const TBudzetJStates st = BudzetJStates(f);
        EXPECT_EQ(st.positionsEditable, c.positions) << c.r.status << " " << c.r.approved;
        // Printing depends on the request existing, not on its status or on a version, so decided
        // requests without versions can still be printed.
        EXPECT_EQ(st.printing, c.r.exists);
    }
}

TEST(UnitBudgetRights, RequestCommandsByRightsAndResolution)
{
    TBudzetJFacts f = Facts(bmWnioski, kOwnDraft, Levels());
    TBudzetJStates st = BudzetJStates(f);
    EXPECT_TRUE(st.newRequest && st.approveRequest && st.verifyRequest && st.includeRequest && st.removeRequest &&
                st.rejectRequest && st.archiveRequest && st.remarksEdit && st.organRemarksEdit &&
                st.requestHeaderEditable);
    // No inclusion into an adopted resolution, nor into a budget resolution, nor without one.
    for (const TResolutionFacts& r : {TResolutionFacts{true, QStringLiteral("PB"), 9, 2}, kBudget, TResolutionFacts{}}) {
        // Only the resolution is swapped. The slots and the unit level stay as read under
        // kOwnDraft, so losing inclusion and removal is the work of the resolution facts and not
        // of a different set of rights.
        f.resolution = r;
        st = BudzetJStates(f);
        EXPECT_FALSE(st.includeRequest);
        EXPECT_FALSE(st.removeRequest);
        EXPECT_TRUE(st.rejectRequest);
    }
    // A read-only unit: nothing that needs the unit's write level.
    f = Facts(bmWnioski, kOwnDraft, Levels());
    // The level is lowered by hand while the slots keep their grants, which shows that a granted
    // right does not help on a unit that is only read.
    f.unitLevel = core::rlRead;
    st = BudzetJStates(f);
    EXPECT_FALSE(st.newRequest || st.approveRequest || st.includeRequest || st.rejectRequest || st.remarksEdit ||
                 st.organRemarksEdit || st.requestHeaderEditable || st.memosWritable || st.positionsEditable);
    // The header editors need the general right at read and write.
    f = Facts(bmWnioski, kOwnDraft, Levels({{QStringLiteral("P_W"), core::rlRead}}));
    EXPECT_FALSE(BudzetJStates(f).requestHeaderEditable);
}

TEST(UnitBudgetRights, TaskButtonsByApproveTasksRight)
{
    struct Case {
        int mode;
        TResolutionFacts r;
        const char* code;
    };
    // The middle row is the easy one to break: in plan mode under a project resolution the buttons
    // obey the request code P_WZadZ, not P_BJZadZ.
    const Case cases[] = {{bmPlans, kOwnDraft, "P_BJZadZ"}, {bmPlans, kProject, "P_WZadZ"}, {bmWnioski, kOwnDraft, "P_WZadZ"}};
    for (const Case& c : cases) {
        for (TRightLevel level : {core::rlYes, core::rlNone}) {
            // 0 is a task that can be approved and 1 one that can be unapproved. At 2 neither
            // button is active, and the task cannot be changed either.
            for (int approved : {0, 1, 2}) {
                TBudzetJFacts f = Facts(c.mode, c.r, Levels({{QString::fromLatin1(c.code), level}}));
                f.task = {true, approved, true};
                const TBudzetJStates st = BudzetJStates(f);
                const bool right = level == core::rlYes;
                SCOPED_TRACE(testing::Message() << c.code << " " << int(level) << " " << approved);
                EXPECT_EQ(st.approveTask, right && approved == 0);
                EXPECT_EQ(st.unapproveTask, right && approved == 1);
                // Changing a task ignores the approve right, whereas approveAllTasks depends on
                // that right alone and not on the state of the current task.
                EXPECT_EQ(st.changeTask, approved == 0);
                EXPECT_EQ(st.approveAllTasks, right);
                EXPECT_TRUE(st.taskPanelVisible);
            }
        }
    }
}

// The window's own right only read: whatever the all-units right (read and write here, or the
// unit's own level), none of a unit's versions is written: no new version, no archiving, no final
// version, no remarks. With the window's right written the all-units right gives the units.
TEST(UnitBudgetRights, AWindowOnlyReadWritesNoVersionWhateverTheAllUnitsRight)
{
    const struct {
        TRightLevel general;
        TRightLevel allUnits;
        bool written;
    } cases[] = {
        {core::rlRead, core::rlReadWrite, false},
        {core::rlRead, core::rlRead, false},
        {core::rlReadWrite, core::rlReadWrite, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.general) << "/" << int(c.allUnits));
        const auto level = Levels({{QStringLiteral("P_BJ"), c.general}, {QStringLiteral("I_JB"), c.allUnits}});
        const TRightsReading reading = ReadRightSlots(bmPlans, kOwnDraft, level);
        // The unit check answers read and write in every row, so a lower result can only come from
        // the general right. With general rlRead and all units rlReadWrite, the unit must still
        // not be writable.
        const TRightLevel unit = UnitLevelAfterMove(reading.rightSlots, reading.unitLevel, core::rlReadWrite);
        EXPECT_EQ(unit == core::rlReadWrite, c.written);
        TBudzetJFacts f = Facts(bmPlans, kOwnDraft, level);
        // Facts fills in the level of the first reading; it is replaced by the level after the
        // unit check, as after moving to a unit in the window.
        f.unitLevel = unit;
        const TBudzetJStates st = BudzetJStates(f);
        for (const bool state : {st.newVersion, st.archiveVersion, st.memosWritable, st.unitWritable}) EXPECT_EQ(state, c.written);
    }
}
