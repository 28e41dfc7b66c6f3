// The request list's boxes and the colours of its rows.
#include "unit_budget/requests/WnioskiPage.h"

#include <gtest/gtest.h>

using namespace tarvo::unit_budget;

TEST(WnioskiPage, StartingBoxes)
{
    const TWniosekBoxes b = InitialWniosekBoxes(false, true);
    EXPECT_TRUE(b.ticked[wbRobocze] && b.ticked[wbZatwierdzone] && b.ticked[wbZweryfikowane] && b.ticked[wbPrzyjete]);
    EXPECT_FALSE(b.ticked[wbArchiwalne] || b.ticked[wbOdrzucone] || b.ticked[wbWyslane] || b.wszystkie);
    // A user who decides on requests sees the sent ones from the start.
    EXPECT_TRUE(InitialWniosekBoxes(true, true).ticked[wbWyslane]);
}

TEST(WnioskiPage, WszystkieTicksEveryShownBoxAndAnyClearedBoxClearsIt)
{
    // With the archive box shown, "Wszystkie" must tick it too; with the box hidden, wbArchiwalne
    // must stay unticked, and so must wArchiwalne in the window state, although b.wszystkie is
    // true in both cases.
    struct Case {
        bool archiveVisible;
        bool expectArchive;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        TWniosekBoxes b = InitialWniosekBoxes(false, c.archiveVisible);
        WszystkieClicked(b, true);
        EXPECT_TRUE(b.wszystkie);
        EXPECT_EQ(b.ticked[wbArchiwalne], c.expectArchive);
        EXPECT_TRUE(b.ticked[wbOdrzucone] && b.ticked[wbWyslane]);
        TBudzetJWindowState w;
        ApplyWniosekBoxes(b, w);
        EXPECT_EQ(w.wArchiwalne, c.expectArchive);
        EXPECT_TRUE(w.wOdrzucone && w.wWyslane && w.wRobocze);
        // Clearing a single box has to drop b.wszystkie, since the flag would otherwise claim that
        // all the boxes are still ticked.
        WniosekBoxClicked(b, wbOdrzucone, false);
        EXPECT_FALSE(b.wszystkie);
        EXPECT_FALSE(b.ticked[wbOdrzucone]);
        // Ticking a box back does not tick "Wszystkie"; clearing "Wszystkie" leaves the boxes.
        WniosekBoxClicked(b, wbOdrzucone, true);
        EXPECT_FALSE(b.wszystkie);
        // The second round starts from all boxes ticked, so wbRobocze staying true after the clear
        // shows that only the flag was reset.
        WszystkieClicked(b, true);
        WszystkieClicked(b, false);
        EXPECT_TRUE(b.ticked[wbRobocze]);
    }
}

// A selected row shows its state in the background, an unselected one in the text, unless the
// request is verified. An open, unapproved request has blue text, which turns into an aqua
// background on selection; a verified open one goes from lime to green. Adoption adds bold and
// leaves the colours alone.
TEST(WnioskiPage, RowColours)
{
    constexpr TRgb red{255, 0, 0}, maroon{128, 0, 0}, blue{0, 0, 255}, aqua{0, 255, 255}, lime{0, 255, 0}, green{0, 128, 0};
    struct Case {
        int status;
        bool approved, verified, selected;
        bool bold;
        // An empty optional expects the style to name no colour at all, which is different from
        // expecting black or white.
        std::optional<TRgb> fg, bg;
    };
    const Case cases[] = {
        {wsOpen, false, false, false, false, blue, std::nullopt},
        {wsOpen, false, false, true, false, std::nullopt, aqua},
        {wsOpen, true, false, false, false, std::nullopt, std::nullopt},
        {wsOpen, true, true, false, false, std::nullopt, lime},
        {wsOpen, true, true, true, false, std::nullopt, green},
        {wsRejected, true, false, false, false, red, std::nullopt},
        {wsRejected, true, true, true, false, std::nullopt, maroon},
        {wsAdopted, true, false, false, true, std::nullopt, std::nullopt},
        {wsAdopted, true, true, false, true, std::nullopt, lime},
    };
    for (const Case& c : cases) {
        TWniosekFacts f;
        f.status = c.status;
        f.approved = c.approved;
        f.verified = c.verified;
        const TWniosekRowStyle s = WniosekRowStyle(f, c.selected);
        // The trace carries the inputs of the row, so a failure inside the loop can be matched to
        // its line in the table.
        SCOPED_TRACE(testing::Message() << c.status << c.approved << c.verified << c.selected);
        EXPECT_EQ(s.bold, c.bold);
        EXPECT_EQ(s.foreground, c.fg);
        EXPECT_EQ(s.background, c.bg);
    }
}
