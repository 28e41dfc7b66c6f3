// The organ budget window's plain rules: which version buttons its rights and the selected version
// allow, the label of the chosen count, and the mark lists of its selection grids.

#include "organ_budget/BudzetOWork.h"
#include "organ_budget/SelectionLists.h"

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::organ_budget;

// A working version opens every button to a holder of all rights. An adopted version closes them
// all, even the one for a new change, and with no versions only a new change is possible.
TEST(BudzetOButtons, FollowRightsAndTheSelectedVersion)
{
    const TBudzetORights all{core::rlReadWrite, core::rlYes, core::rlYes};
    // Approving hangs on a right of its own: with read access only, a version can still be
    // approved, while removing, a new change and the other two stay closed.
    const TBudzetORights approveOnly{core::rlRead, core::rlYes, core::rlNone};
    struct Case {
        const char* name;
        TBudzetORights rights;
        bool empty, adopted;
        TVersionButtons want;  // approve, remove, newChange, makeFinal, archive
    };
    const Case cases[] = {
        {"no versions: only a new change", all, true, false, {false, false, true, false, false}},
        {"a working version: everything", all, false, false, {true, true, true, true, true}},
        {"an adopted version: nothing", all, false, true, {false, false, false, false, false}},
        {"approve without write: approves, cannot save", approveOnly, false, false, {true, false, false, false, false}},
        {"no rights at all", {}, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ButtonsByStatus(c.rights, c.empty, c.adopted), c.want);
    }
}

TEST(BudzetOButtons, ChosenCountLabel)
{
    // The total is shown in the first form and left out in the second, which gives the count
    // alone.
    EXPECT_EQ(ChosenCountText(2, 3, 1), QStringLiteral("Wybrano: 2 z 3"));
    EXPECT_EQ(ChosenCountText(1, 1, 0), QStringLiteral("Wybrano: 1"));
}

// The result follows a fixed order of questions. A list not set to "chosen" gives no keys,
// whatever is marked; otherwise the marked keys count; without marks the row under the cursor is
// taken. Task kinds ignore marks and always take the cursor row.
TEST(SelectionLists, GiveTheChosenKeys)
{
    struct Case {
        const char* name;
        int kind;
        bool chosen;
        // Toggling the same key twice removes it: A, B, A leaves only B, and the cursor on C plays
        // no part since a mark is left.
        QStringList marks;  // toggled in this order
        QString current;
        QStringList want;
    };
    const Case cases[] = {
        {"no marks: the row under the cursor", skGrZW, true, {}, QStringLiteral("7"), {QStringLiteral("7")}},
        {"A, B, unmark A: B", skTypyJ, true, {"A", "B", "A"}, QStringLiteral("C"), {QStringLiteral("B")}},
        {"1 marked does not mark 11", skGrZ, true, {"1"}, QStringLiteral("11"), {QStringLiteral("1")}},
        {"marking order kept", skRozdzSel, true, {"80101", "75023"}, {}, {QStringLiteral("80101"), QStringLiteral("75023")}},
        {"task kinds: always the row under the cursor", skRodzZ, true, {"3"}, QStringLiteral("5"), {QStringLiteral("5")}},
        {"all: empty whatever is marked", skTypyJf, false, {"A"}, QStringLiteral("A"), {}},
        {"a code holding a quote stays one key", skTypyJ, true, {"O'"}, {}, {QStringLiteral("O'")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSelectionLists lists;
        lists.SetChosen(c.kind, c.chosen);
        // Marks go in one at a time, because the keys must come back in the order of marking:
        // 80101 before 75023, not sorted.
        for (const QString& m : c.marks) lists.List(c.kind).Toggle(m);
        EXPECT_EQ(lists.GetSelectionList(c.kind, c.current), c.want);
    }
    // Keys are compared whole, so a mark on "1" says nothing about "11".
    TSelectionLists lists;
    lists.List(skGrZ).Toggle(QStringLiteral("1"));
    EXPECT_TRUE(lists.List(skGrZ).Marked(QStringLiteral("1")));
    EXPECT_FALSE(lists.List(skGrZ).Marked(QStringLiteral("11")));
    lists.ClearAll();
    EXPECT_TRUE(lists.List(skGrZ).Keys().isEmpty());
}
