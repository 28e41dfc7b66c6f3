// Ruler geometry of the rich-text editor and its file dialog filter.

#include "core/editor/RichEdytor.h"

#include <gtest/gtest.h>

using namespace tarvo;
using core::RulerMarker;
using core::RulerMarkers;

TEST(RichEditorRuler, MarkersFollowTheIndentsAndDropsGiveThemBack)
{
    // One point is 4/3 of a pixel, and both ends keep an 8-pixel margin. For {36, 18, 30} at width
    // 600: first = 8 + 48 = 56, left = 8 + (36 + 18) * 4/3 = 80, right = 600 - 8 - 40 = 552.
    const struct {
        ui::ParagraphIndents indents;  // points
        int width;
        RulerMarkers markers;
    } cases[] = {
        {{0, 0, 0}, 600, {8, 8, 592}},
        {{36, 18, 30}, 600, {56, 80, 552}},
        {{18, -18, 0}, 400, {32, 8, 392}},
        {{10, 5, 7}, 500, {21, 28, 483}},  // 21.33, 28, 482.67 rounded
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::rulerMarkers(c.indents, c.width), c.markers);
        // Half of the 8-pixel first/left markers and of the 4-pixel right marker is the grab offset.
        for (const auto which : {RulerMarker::First, RulerMarker::Left}) {
            const ui::ParagraphIndents back = core::indentsAfterDrag(c.indents, c.markers, which, 4, c.width);
            EXPECT_EQ(back.first, c.indents.first);
            // Markers sit on whole pixels, so the way back may be off by up to a point.
            EXPECT_NEAR(back.left, c.indents.left, 1);
        }
        EXPECT_NEAR(core::indentsAfterDrag(c.indents, c.markers, RulerMarker::Right, 2, c.width).right,
                    c.indents.right, 1);
    }
}

TEST(RichEditorRuler, EachMarkerMovesItsOwnIndent)
{
    const ui::ParagraphIndents before{36, 18, 30};
    RulerMarkers m = core::rulerMarkers(before, 600);
    m.first += 40;  // 30 points to the right
    const ui::ParagraphIndents first = core::indentsAfterDrag(before, m, RulerMarker::First, 4, 600);
    // The first line moves from 36 to 66 points, so the relative left indent drops from 18 to -12
    // and their sum stays 54.
    EXPECT_EQ(first, (ui::ParagraphIndents{66, -12, 30})) << "the other lines stay where they were";

    m = core::rulerMarkers(before, 600);
    m.left -= 8;
    // 8 pixels are 6 points, taken from the left indent alone.
    EXPECT_EQ(core::indentsAfterDrag(before, m, RulerMarker::Left, 4, 600), (ui::ParagraphIndents{36, 12, 30}));

    m = core::rulerMarkers(before, 600);
    m.right -= 20;
    // The right indent is measured from the right edge: 20 pixels inwards add 15 points to 30.
    EXPECT_EQ(core::indentsAfterDrag(before, m, RulerMarker::Right, 2, 600), (ui::ParagraphIndents{36, 18, 45}));
}

TEST(RichEditorRuler, FileFilterOffersBothSpellingsOfTheExtension)
{
    // The description and pattern joined by a bar become one Qt entry, and the entries are
    // separated by two semicolons.
    EXPECT_EQ(core::qtFileFilter(QStringLiteral("Rich Text Files (*.RTF)|*.RTF|Text Files (*.TXT)|*.TXT")),
              QStringLiteral("Rich Text Files (*.RTF *.rtf);;Text Files (*.TXT *.txt)"));
}
