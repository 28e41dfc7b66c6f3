// The cells of the group indicators without a database: what a new grid holds, what it takes from
// the forecast, which cells the block operations and a set's assignments may change, and what
// reaches the forecast's indicators.

#include "multiyear/groupindicators/WskGrupoweGrid.h"
#include "support/ForecastItems.h"

#include <gtest/gtest.h>

namespace tarvo::multiyear {
namespace {

QString q(const char* t) { return QString::fromUtf8(t); }

constexpr int kFirst = 2012, kLast = 2015;

struct Cells {
    Cells() : forecast(test::ForecastItemsAs<TWpfItem>(), kFirst, kLast)
    {
        grid.BuildGroupGrid(test::ForecastItemsAs<TWpfItem>(), kFirst, kLast, 100.0L);
    }
    int row(const char* id) const { return grid.RowOf(q(id)); }
    int code(const char* id, int year) const { return grid.Code(row(id), year); }
    double value(const char* id, int year) const { return double(grid.Value(row(id), year)); }
    TGroupCellRect rect(const char* from, const char* to, int fromYear, int toYear) const { return {row(from), row(to), fromYear, toYear}; }
    TForecastModel forecast;
    TWskGrupoweGrid grid;
};

TEST(WskGrupoweGrid, ANewGridHoldsTheGlobalDefaultForManualItemsOnly)
{
    Cells c;
    c.grid.BuildGroupGrid(test::ForecastItemsAs<TWpfItem>(), kFirst, kLast, 103.5L);
    EXPECT_EQ(c.grid.RowCount(), 44);
    const struct {
        const char* item;
        int year;
        int code;
        const char* text;
        TGroupCellColour colour;
    } cases[] = {
        {"A110", 2013, waDefault, "103,50%", TGroupCellColour::Global},
        {"A110", 2015, waDefault, "103,50%", TGroupCellColour::Global},
        {"A110", kFirst, waDefault, "100,00%", TGroupCellColour::Computed},  // the first year shows 100 %
        {"A100", 2013, waComputed, "", TGroupCellColour::Computed},          // a sum
        {"A100", kFirst, waComputed, "100,00%", TGroupCellColour::Computed},
        {"C100", 2014, waComputed, "", TGroupCellColour::Computed},          // computed
    };
    for (const auto& k : cases) {
        EXPECT_EQ(c.code(k.item, k.year), k.code) << k.item << ' ' << k.year;
        EXPECT_EQ(c.grid.Text(c.row(k.item), k.year), q(k.text)) << k.item << ' ' << k.year;
        EXPECT_EQ(c.grid.Colour(c.row(k.item), k.year, 0), k.colour) << k.item << ' ' << k.year;
    }
    EXPECT_TRUE(c.grid.GroupCells().empty());
}

TEST(WskGrupoweGrid, OnlyIndicatorsSetByHandOrDerivedComeFromTheForecast)
{
    Cells c;
    c.forecast.SetIndicator(q("A110"), 2013, 110, waByHand);
    c.forecast.SetIndicator(q("B110"), 2014, 95.25L, waFromAmount);
    c.forecast.SetIndicator(q("B120"), 2013, 104.8L, 7);   // an earlier group's: the set decides again
    c.forecast.SetIndicator(q("B130"), 2013, 120, waDefault);
    c.forecast.SetIndicator(q("A110"), kFirst, 150, waByHand);  // the first year has no cell to fill
    c.grid.LoadFromForecast(c.forecast);
    const struct {
        const char* item;
        int year;
        int code;
        double value;
        TGroupCellColour colour;
    } cases[] = {
        {"A110", 2013, waByHand, 110, TGroupCellColour::ByHand},
        {"B110", 2014, waFromAmount, 95.25, TGroupCellColour::Computed},
        {"B120", 2013, waDefault, 100, TGroupCellColour::Global},
        {"B130", 2013, waDefault, 100, TGroupCellColour::Global},
        {"A110", kFirst, waDefault, 100, TGroupCellColour::Computed},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(c.code(k.item, k.year), k.code) << k.item << ' ' << k.year;
        EXPECT_DOUBLE_EQ(c.value(k.item, k.year), k.value) << k.item << ' ' << k.year;
        EXPECT_EQ(c.grid.Colour(c.row(k.item), k.year, 0), k.colour) << k.item << ' ' << k.year;
    }
}

TEST(WskGrupoweGrid, TheBlockOperationsSpareDerivedCellsAndWhileTickedThoseSetByHand)
{
    // One cell of each kind in 2013, then "Przypisz do grupy" (group 9, 104,8) and "Wartość
    // globalna" over A100..B110 × 2012..2015 with the box ticked and not.
    const struct {
        const char* item;
        int before;       // the cell's code before (9 stands for the group itself, 5 another group)
        bool keepByHand;  // "Nie nadpisuj wsk. ust. ręcznie"
        int afterAssign;
        int afterGlobal;
    } cases[] = {
        {"A110", waDefault, true, 9, waDefault},
        {"A110", waDefault, false, 9, waDefault},
        {"A120", waByHand, true, waByHand, waByHand},  // stays yellow and out of the group
        {"A120", waByHand, false, 9, waDefault},       // taken into the group when not ticked
        {"A130", waFromAmount, true, waFromAmount, waFromAmount},
        {"A130", waFromAmount, false, waFromAmount, waFromAmount},
        {"A100", waComputed, false, waComputed, waComputed},  // a sum
        {"B110", 5, true, 9, waDefault},
    };
    for (const auto& k : cases) {
        for (const bool assign : {true, false}) {
            Cells c;
            const int r = c.row(k.item);
            if (k.before == waByHand) c.forecast.SetIndicator(q(k.item), 2013, 111, waByHand);
            if (k.before == waFromAmount) c.forecast.SetIndicator(q(k.item), 2013, 90, waFromAmount);
            c.grid.LoadFromForecast(c.forecast);
            if (k.before > 0) c.grid.ApplySetAssignments({{q(k.item), 2013, k.before, 101.5}});
            ASSERT_EQ(c.grid.Code(r, 2013), k.before) << k.item;
            const TGroupCellRect block = c.rect("A100", "B110", kFirst, kLast);
            if (assign) c.grid.AssignGroup(block, 9, 104.8, k.keepByHand);
            else c.grid.SetGlobal(block, k.keepByHand);
            const int expected = assign ? k.afterAssign : k.afterGlobal;
            EXPECT_EQ(c.grid.Code(r, 2013), expected) << k.item << (assign ? " assign" : " global") << " keep " << k.keepByHand;
            if (expected == 9 || expected == waDefault) {
                EXPECT_DOUBLE_EQ(double(c.grid.Value(r, 2013)), expected == 9 ? 104.8 : 100) << k.item;
            }
            // The first-year column never changes.
            EXPECT_EQ(c.grid.Code(r, kFirst), c.grid.IsManual(r) ? waDefault : waComputed);
            EXPECT_EQ(c.grid.Text(r, kFirst), q("100,00%"));
        }
    }
}

TEST(WskGrupoweGrid, ABlockOfTheFirstYearOrOutsideTheGridChangesNothing)
{
    Cells c;
    EXPECT_EQ(c.grid.AssignGroup(c.rect("A110", "A110", kFirst, kFirst), 9, 104.8, false), 0);
    EXPECT_EQ(c.grid.AssignGroup({-5, -1, 2013, 2014}, 9, 104.8, false), 0);
    EXPECT_EQ(c.grid.AssignGroup({0, 43, 2016, 2040}, 9, 104.8, false), 0);
    EXPECT_EQ(c.grid.AssignGroup(c.rect("A110", "A110", 2013, 2014), 0, 104.8, false), 0);  // no group chosen
    EXPECT_TRUE(c.grid.GroupCells().empty());
    // A block reaching past the edges takes the cells inside them.
    EXPECT_EQ(c.grid.AssignGroup({-3, c.row("A110"), 2000, 2100}, 9, 104.8, false), 3);
    EXPECT_EQ(c.grid.GroupCells(), (std::vector<TGroupCell>{{q("A110"), 2013, 9}, {q("A110"), 2014, 9}, {q("A110"), 2015, 9}}));
}

TEST(WskGrupoweGrid, SwitchingSetsReturnsThePreviousSetsCellsToTheDefault)
{
    Cells c;
    c.forecast.SetIndicator(q("B110"), 2013, 111, waByHand);
    c.forecast.SetIndicator(q("B120"), 2014, 90, waFromAmount);
    c.grid.LoadFromForecast(c.forecast);
    c.grid.ApplySetAssignments({{q("A110"), 2013, 11, 104.8}, {q("A110"), 2014, 12, 102.5}});
    EXPECT_EQ(c.code("A110", 2013), 11);
    EXPECT_EQ(c.grid.Colour(c.row("A110"), 2013, 11), TGroupCellColour::Selected);
    EXPECT_EQ(c.grid.Colour(c.row("A110"), 2014, 11), TGroupCellColour::Other);
    // The second set: its own cells only; what it cannot fill is passed over.
    c.grid.ApplySetAssignments({
        {q("A120"), 2015, 21, 99.5},
        {q("B110"), 2013, 21, 99.5},   // set by hand: never replaced
        {q("B120"), 2014, 21, 99.5},   // derived: never replaced
        {q("A100"), 2013, 21, 99.5},   // a sum has no cell
        {q("A120"), kFirst, 21, 99.5}, // the first year
        {q("A120"), 2040, 21, 99.5},   // outside the horizon
        {q("X999"), 2013, 21, 99.5},   // an item the dictionary lacks
    });
    EXPECT_EQ(c.code("A110", 2013), waDefault);
    EXPECT_DOUBLE_EQ(c.value("A110", 2013), 100);
    EXPECT_EQ(c.code("A110", 2014), waDefault);
    EXPECT_EQ(c.code("B110", 2013), waByHand);
    EXPECT_DOUBLE_EQ(c.value("B110", 2013), 111);
    EXPECT_EQ(c.code("B120", 2014), waFromAmount);
    EXPECT_EQ(c.code("A100", 2013), waComputed);
    EXPECT_EQ(c.code("A120", kFirst), waDefault);
    EXPECT_EQ(c.grid.GroupCells(), std::vector<TGroupCell>{(TGroupCell{q("A120"), 2015, 21})});
    EXPECT_DOUBLE_EQ(c.value("A120", 2015), 99.5);
}

TEST(WskGrupoweGrid, OnlyCellsWithAGroupReachTheForecastAndTheDefaultValueEndsWithAttributeZero)
{
    Cells c;
    c.forecast.DefaultIndicator = 102.5L;
    c.forecast.SetIndicator(q("A110"), 2015, 130, waByHand);
    c.forecast.SetIndicator(q("B110"), 2013, 104, 9);  // an earlier group value, now set back
    c.grid.BuildGroupGrid(test::ForecastItemsAs<TWpfItem>(), kFirst, kLast, 102.5L);
    c.grid.LoadFromForecast(c.forecast);
    c.grid.ApplySetAssignments({{q("A110"), 2013, 31, 104.8}, {q("A120"), 2013, 32, 102.5}});
    c.grid.AssignGroup(c.rect("A110", "A110", 2014, 2014), 31, 104.8, true);
    c.grid.SetGlobal(c.rect("B110", "B110", 2013, 2013), true);
    EXPECT_EQ(c.grid.StoreToForecast(c.forecast), 3);
    const struct {
        const char* item;
        int year;
        double value;
        int attr;
    } cases[] = {
        {"A110", 2013, 104.8, 31},
        {"A110", 2014, 104.8, 31},
        {"A120", 2013, 102.5, waDefault},  // equal to the default
        {"A110", 2015, 130, waByHand},     // set by hand: untouched
        {"B110", 2013, 104, 9},            // set back to the global value here: the forecast keeps it
    };
    for (const auto& k : cases) {
        EXPECT_DOUBLE_EQ(double(c.forecast.Indicator(q(k.item), k.year)), k.value) << k.item << ' ' << k.year;
        EXPECT_EQ(c.forecast.IndicatorAttr(q(k.item), k.year), k.attr) << k.item << ' ' << k.year;
    }
    EXPECT_TRUE(c.forecast.Changed);

    // A version that cannot be edited takes nothing.
    Cells locked;
    locked.forecast.Editable = false;
    locked.grid.ApplySetAssignments({{q("A110"), 2013, 31, 104.8}});
    EXPECT_EQ(locked.grid.StoreToForecast(locked.forecast), 0);
    EXPECT_EQ(locked.forecast.IndicatorAttr(q("A110"), 2013), waDefault);
    EXPECT_FALSE(locked.forecast.Changed);
}

}  // namespace
}  // namespace tarvo::multiyear
