// The order numbers of the forecast item dictionary over the seeded items.

#include "multiyear/dictionary/WpfNumbering.h"

#include "core/upgrade/UpgradeProcedures.h"

#include <gtest/gtest.h>
#include <algorithm>

namespace tarvo::multiyear {
namespace {

std::vector<TWpfTreeItem> seeded()
{
    std::vector<TWpfTreeItem> items;
    for (const auto* list : {&core::WpfFirstItems(), &core::WpfDebtItems()})
        for (const core::WpfItemSeed& s : *list) items.push_back({s.kolej, s.poziom, s.parent});
    std::sort(items.begin(), items.end(), [](const TWpfTreeItem& a, const TWpfTreeItem& b) { return a.kolej < b.kolej; });
    return items;
}

int rowOf(const std::vector<TWpfTreeItem>& items, int kolej)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].kolej == kolej) return int(i);
    return -1;
}

TEST(WpfNumbering, NewItemsFollowTheLastNumberUnderTheirParent)
{
    std::vector<TWpfTreeItem> items = seeded();
    ASSERT_EQ(items.size(), 44u);
    // The first child of a level-1 item, then a second one.
    TWpfNumber n = WpfNumberUnder(1110, 1, WpfLastUsed(items));
    EXPECT_EQ(n.poziom, 2);
    EXPECT_EQ(n.kolej, 1111);
    items.push_back({n.kolej, n.poziom, 1110});
    n = WpfNumberUnder(1110, 1, WpfLastUsed(items));
    EXPECT_EQ(n.poziom, 2);
    EXPECT_EQ(n.kolej, 1112);
    // A top-level item after the last one.
    n = WpfNumberUnder(0, 0, WpfLastUsed(items));
    EXPECT_EQ(n.poziom, 0);
    EXPECT_EQ(n.kolej, 25100);
    // Under an item with children already: after its last child.
    n = WpfNumberUnder(2100, 0, WpfLastUsed(items));
    EXPECT_EQ(n.poziom, 1);
    EXPECT_EQ(n.kolej, 2160);
    // An empty dictionary starts at the first number a top-level item may carry.
    n = WpfNumberUnder(0, 0, {});
    EXPECT_EQ(n.poziom, 0);
    EXPECT_EQ(n.kolej, 1100);
    EXPECT_TRUE(WpfKolejFitsLevel(n.poziom, n.kolej, 0));
    // The tenth grandchild runs out of numbers.
    std::vector<TWpfTreeItem> full = seeded();
    for (int k = 1; k <= 9; ++k) full.push_back({1110 + k, 2, 1110});
    n = WpfNumberUnder(1110, 1, WpfLastUsed(full));
    EXPECT_EQ(n.kolej, 1120);
    EXPECT_FALSE(WpfKolejFitsLevel(n.poziom, n.kolej, 1110));
}

TEST(WpfNumbering, TheNumberMustFitTheLevel)
{
    const struct {
        int poziom, kolej, parent;
        bool fits;
    } cases[] = {
        {0, 2000, 0, false},   // a multiple of 1000
        {0, 2200, 0, true},
        {0, 2150, 0, false},   // not a multiple of 100
        {1, 1105, 1100, false},  // not a multiple of 10
        {1, 2000, 1100, false},  // above the parent's number plus 890
        {1, 1990, 1100, true},   // the parent's number plus 890 itself
        {1, 1110, 1100, true},
        {1, 1100, 1100, false},  // the parent's own number
        {2, 1111, 1110, true},
        {2, 1119, 1110, true},
        {2, 1120, 1110, false},
        {2, 1110, 1110, false},
        {3, 7, 1111, true},  // no rule below level 2
    };
    for (const auto& c : cases)
        EXPECT_EQ(WpfKolejFitsLevel(c.poziom, c.kolej, c.parent), c.fits) << c.poziom << " " << c.kolej << " " << c.parent;
    EXPECT_EQ(WpfKolejRefusedText(), QStringLiteral("Niewłaściwa wartość pola Kolej dla tego poziomu !"));
}

TEST(WpfNumbering, ANewChildOpensBelowTheLastDescendant)
{
    std::vector<TWpfTreeItem> items = seeded();
    items.push_back({1121, 2, 1120});  // a grandchild of A100
    std::sort(items.begin(), items.end(), [](const TWpfTreeItem& a, const TWpfTreeItem& b) { return a.kolej < b.kolej; });
    const struct {
        int current;   // number of the item the insertion starts on
        int beforeKolej;  // the new row opens before this item; 0 at the end
    } cases[] = {
        {1100, 2100},   // past its children and the grandchild
        {1120, 1130},   // past its own child only
        {1110, 1120},   // no children: right below
        {24100, 0},     // the last item's children reach the end
        {24150, 0},
    };
    for (const auto& c : cases) {
        const int row = WpfInsertionRow(items, rowOf(items, c.current));
        EXPECT_EQ(row, c.beforeKolej ? rowOf(items, c.beforeKolej) : int(items.size())) << c.current;
    }
    EXPECT_EQ(WpfInsertionRow(items, -1), int(items.size()));
    EXPECT_TRUE(WpfHasChildren(items, 1100));
    EXPECT_TRUE(WpfHasChildren(items, 1120));
    EXPECT_FALSE(WpfHasChildren(items, 1110));
    EXPECT_FALSE(WpfHasChildren(items, 0));
}

}  // namespace
}  // namespace tarvo::multiyear
