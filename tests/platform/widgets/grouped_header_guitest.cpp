// The two-row grouped header over a table view, offscreen.
#include "platform/ui/GroupedHeader.h"

#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

using tarvo::ui::GroupedHeader;

// Each section gets its own width, so the width of the group's rectangle tells which columns it
// counted.
TEST(GroupedHeader, TheGroupFollowsItsVisibleColumns)
{
    QStandardItemModel model(3, 5);
    QTableView view;
    view.setModel(&model);
    auto* header = new GroupedHeader(&view);
    // Read before setHorizontalHeader, after which horizontalHeader() would return the grouped
    // header itself.
    const int plainHeight = view.horizontalHeader()->sizeHint().height();
    view.setHorizontalHeader(header);
    // Both arguments are column indexes, first and last: column 4 is outside the group.
    const int change = header->addGroup(2, 3, QStringLiteral("Zmiana"));
    view.resize(600, 200);
    view.show();
    // Columns 0 to 4 become 50, 60, 70, 80 and 90 wide.
    for (int c = 0; c < 5; ++c) header->resizeSection(c, 50 + 10 * c);

    EXPECT_GT(header->sizeHint().height(), plainHeight);
    EXPECT_EQ(header->groupOf(2), change);
    EXPECT_EQ(header->groupOf(4), -1);
    EXPECT_EQ(header->groupCaption(change), "Zmiana");
    QRect r = header->groupRect(change);
    EXPECT_EQ(r.left(), header->sectionViewportPosition(2));
    EXPECT_EQ(r.width(), 70 + 80);

    header->resizeSection(3, 120);
    EXPECT_EQ(header->groupRect(change).width(), 70 + 120);
    // A hidden column leaves the group; a hidden column before it moves it left.
    view.setColumnHidden(2, true);
    r = header->groupRect(change);
    EXPECT_EQ(r.left(), header->sectionViewportPosition(3));
    EXPECT_EQ(r.width(), 120);
    // With column 2 hidden the group starts at 50 + 60 = 110; hiding column 0 leaves 60.
    const int before = r.left();
    view.setColumnHidden(0, true);
    EXPECT_EQ(header->groupRect(change).left(), before - 50);
    view.setColumnHidden(3, true);
    EXPECT_TRUE(header->groupRect(change).isEmpty());
    // Grabbing paints the header while its group has no visible column.
    EXPECT_FALSE(header->grab().isNull());
}
