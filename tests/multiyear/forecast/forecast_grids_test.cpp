// The forecast window's grids over a version in memory: which cells take typed text, how typed
// text is read, and what the cells show.

#include "multiyear/forecast/ForecastGrids.h"
#include "support/ForecastItems.h"

#include <QFont>
#include <gtest/gtest.h>

namespace tarvo::multiyear {
namespace {

QString q(const char* t) { return QString::fromUtf8(t); }

// Four grid models over one shared version, 2011 to 2014, so an amount typed through one grid can
// be read back from `m` or seen in another grid. `m` is declared before the grids: members are
// built in that order and destroyed in reverse, so the version outlives the grids that were given
// its address.
struct Grids {
    Grids() : m(test::ForecastItemsAs<TWpfItem>(), 2011, 2014)
    {
        for (TForecastGridModel* g : {&forecast, &indicators, &starting, &control}) g->SetForecast(&m);
    }
    int rowOf(const char* id) const { return m.RowOf(q(id)); }
    TForecastModel m;
    TForecastGridModel forecast{TForecastGrid::Forecast};
    TForecastGridModel indicators{TForecastGrid::Indicators};
    TForecastGridModel starting{TForecastGrid::Starting};
    TForecastGridModel control{TForecastGrid::Control};
};

TEST(ForecastGrids, ColumnsFollowTheHorizonOfEachGrid)
{
    Grids g;
    const struct {
        TForecastGridModel* grid;
        // Two leading columns, then one for each year. With a horizon of 2011 to 2014 the forecast
        // and control grids have four years, the indicators start a year later (2012 to 2014), and
        // the starting values cover the three years before it (2008 to 2010).
        int columns;
        int rows;
        int firstYear;
        const char* title0;
    } cases[] = {
        {&g.forecast, 2 + 4, 44, 2011, "Kod"},
        {&g.indicators, 2 + 3, 44, 2012, "Kod"},
        {&g.starting, 2 + 3, 5, 2008, "Lp."},
        {&g.control, 2 + 4, 6, 2011, "Lp."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.grid->columnCount(), c.columns) << c.title0;
        EXPECT_EQ(c.grid->rowCount(), c.rows) << c.title0;
        EXPECT_EQ(c.grid->YearOf(2), c.firstYear) << c.title0;
        EXPECT_EQ(c.grid->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QString::number(c.firstYear));
        EXPECT_EQ(c.grid->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), q(c.title0));
        // The inverse of YearOf: column 2 is the first year column in each grid, after the two
        // descriptive ones.
        EXPECT_EQ(c.grid->ColumnOf(c.firstYear), 2);
    }
}

TEST(ForecastGrids, OnlyTheCellsTheRulesAllowAreEditable)
{
    Grids g;
    const auto editable = [](TForecastGridModel& grid, int row, int column) {
        return bool(grid.flags(grid.index(row, column)) & Qt::ItemIsEditable);
    };
    const struct {
        TForecastGridModel* grid;
        // Forecast and indicator rows are named by item and looked up through the version, so
        // their `row` is ignored. The starting and control grids have fixed rows and are addressed
        // by number.
        const char* item;  // nullptr: `row`
        int row;
        int column;
        bool open;      // the version open
        bool approved;  // the same, approved
    } cases[] = {
        {&g.forecast, "A110", 0, 2, true, false},   // manual
        {&g.forecast, "A100", 0, 2, false, false},  // sum
        {&g.forecast, "C100", 0, 2, false, false},  // computed
        {&g.forecast, "A110", 0, 1, false, false},  // the name
        {&g.indicators, "B110", 0, 3, true, false},
        {&g.indicators, "B100", 0, 3, true, false},  // B100 is typed as well
        {&g.indicators, "G100", 0, 2, false, false},
        {&g.starting, nullptr, srA110, 2, true, false},
        {&g.starting, nullptr, srA100, 4, true, false},
        {&g.starting, nullptr, 4, 2, false, false},  // row "5." is computed
        {&g.control, nullptr, 0, 2, false, false},
    };
    for (const bool approved : {false, true}) {
        // The flag sits on the shared version, so this one assignment switches all four grids. In
        // the approved pass each cell must be closed, including those open before.
        g.m.Editable = !approved;
        for (const auto& c : cases) {
            const int row = c.item ? g.rowOf(c.item) : c.row;
            EXPECT_EQ(editable(*c.grid, row, c.column), approved ? c.approved : c.open)
                << (c.item ? c.item : "row") << " " << c.row << " approved " << approved;
        }
    }
}

TEST(ForecastGrids, TypedTextIsReadAsThePolishNumbersAreWritten)
{
    const struct {
        const char* text;
        bool taken;
        // The amount held afterwards. Comma and dot both work as the decimal sign, blanks may
        // group digits, and empty text means zero. An exponent, letters or a second comma are
        // refused, and then the 7 typed beforehand must still be there.
        const char* amount;
    } cases[] = {
        {"1 234 567,89", true, "1234567.8900"}, {"1234567.89", true, "1234567.8900"}, {"-5,5", true, "-5.5000"},
        {"", true, "0.0000"},                    {"12e3", false, "7.0000"},          {"abc", false, "7.0000"},
        {"1,2,3", false, "7.0000"},
    };
    for (const auto& c : cases) {
        Grids g;
        const QModelIndex at = g.forecast.index(g.rowOf("A110"), g.forecast.ColumnOf(2012));
        // A starting amount other than zero tells a refused text (still 7) from an empty one (0).
        ASSERT_TRUE(g.forecast.setData(at, q("7"), Qt::EditRole));
        int edited = 0;
        // Attached only after the 7 is typed, so the count covers just the text under test: one
        // call when it is taken, none when it is refused.
        g.forecast.OnEdited = [&] { ++edited; };
        EXPECT_EQ(g.forecast.setData(at, q(c.text), Qt::EditRole), c.taken) << c.text;
        EXPECT_EQ(g.m.Amount(q("A110"), 2012).toString(), q(c.amount)) << c.text;
        EXPECT_EQ(g.m.Amount(q("A100"), 2012).toString(), q(c.amount)) << c.text;  // the sum follows
        EXPECT_EQ(edited, c.taken ? 1 : 0) << c.text;
    }
}

TEST(ForecastGrids, ATypedIndicatorEqualToTheDefaultIsTheDefaultOne)
{
    // The comparison is by value and not by spelling: "100,00" is still the default of 100, while
    // "100,5" is by hand. Zero counts as a typed value too, not as a missing one.
    const struct {
        const char* text;
        int attr;
    } cases[] = {{"100", waDefault}, {"100,00", waDefault}, {"100,5", waByHand}, {"0", waByHand}};
    for (const auto& c : cases) {
        Grids g;
        // An indicator typed before, so that each text typed changes it.
        g.m.SetIndicator(q("B110"), 2013, 50.0L, waByHand);
        const QModelIndex at = g.indicators.index(g.rowOf("B110"), g.indicators.ColumnOf(2013));
        ASSERT_TRUE(g.indicators.setData(at, q(c.text), Qt::EditRole)) << c.text;
        EXPECT_EQ(g.m.IndicatorAttr(q("B110"), 2013), c.attr) << c.text;
    }
}

// A number typed as its cell shows it (an editor left as it opened, the same amount typed again)
// is no edit: no indicator is derived, nothing is marked by hand, and the version stays unchanged.
TEST(ForecastGrids, TextAsTheCellShowsItIsNoEdit)
{
    const struct {
        const char* name;
        TForecastGrid grid;
        const char* text;
        bool edit;
    } cases[] = {
        {"the amount as shown", TForecastGrid::Forecast, "5,00", false},
        {"the amount without its decimals", TForecastGrid::Forecast, "5", false},
        {"the amount with blanks", TForecastGrid::Forecast, " 5 ", false},
        {"another amount", TForecastGrid::Forecast, "6", true},
        {"a derived indicator as shown", TForecastGrid::Indicators, "110,00", false},
        {"the indicator shown without its decimals", TForecastGrid::Indicators, "110%", false},
        {"another indicator", TForecastGrid::Indicators, "110,01", true},
        {"a starting value as shown", TForecastGrid::Starting, "7,00", false},
        {"another starting value", TForecastGrid::Starting, "7,01", true},
    };
    for (const auto& c : cases) {
        Grids g;
        // The cell shows this as 110,00. Comparing the typed "110,00" with the stored 110.000001
        // would find a difference, replace the finer value and lose its waFromAmount mark, so the
        // comparison has to be with what the cell shows.
        g.m.TypeAmount(q("A110"), 2011, tarvo::Decimal(50000, 4));
        // An indicator derived from amounts, a little above what its cell shows.
        g.m.SetIndicator(q("A110"), 2012, 110.000001L, waFromAmount);
        g.m.TypeStartingValue(srA110, 2010, tarvo::Decimal(70000, 4));
        // Cleared after the three setup calls, so that the flag can only be raised by the setData
        // below.
        g.m.Changed = false;
        // A full copy by value, taken before the typing; later edits of `g.m` do not reach it.
        const TForecastModel before = g.m;
        TForecastGridModel& grid = c.grid == TForecastGrid::Forecast ? g.forecast : c.grid == TForecastGrid::Indicators ? g.indicators : g.starting;
        // Each grid is addressed at the cell prepared above: the starting value of 2010 by its row
        // constant, the amount of 2011 or the indicator of 2012 by the row of A110.
        const QModelIndex at = c.grid == TForecastGrid::Starting ? grid.index(int(srA110), grid.ColumnOf(2010))
                                                                 : grid.index(g.rowOf("A110"), grid.ColumnOf(c.grid == TForecastGrid::Forecast ? 2011 : 2012));
        // True even when nothing changes: the text was readable and the editor may close. False is
        // kept for text that is refused, as the number tests above show.
        EXPECT_TRUE(grid.setData(at, q(c.text), Qt::EditRole)) << c.name;
        EXPECT_EQ(g.m.Changed, c.edit) << c.name;
        // Exact comparison, without rounding, of the cells of all three grids. An indicator
        // rewritten from 110.000001 to 110 would fail here although both look the same on screen.
        const bool same = g.m.Amount(q("A110"), 2011) == before.Amount(q("A110"), 2011)
                          && g.m.Indicator(q("A110"), 2012) == before.Indicator(q("A110"), 2012)
                          && g.m.IndicatorAttr(q("A110"), 2012) == before.IndicatorAttr(q("A110"), 2012)
                          && g.m.StartingValue(srA110, 2010) == before.StartingValue(srA110, 2010);
        EXPECT_EQ(same, !c.edit) << c.name;
    }
}

TEST(ForecastGrids, CellsShowAmountsRatiosAndTheDebtVerdict)
{
    Grids g;
    // The raw number carries four decimal places: 12345678900 stands for 1234567.8900, shown with
    // two. The edit text keeps the comma but drops the blanks between the groups.
    g.m.TypeAmount(q("A110"), 2011, tarvo::Decimal(12345678900, 4));
    const QModelIndex a110 = g.forecast.index(g.rowOf("A110"), 2);
    EXPECT_EQ(g.forecast.data(a110, Qt::DisplayRole).toString(), q("1 234 567,89"));
    EXPECT_EQ(g.forecast.data(a110, Qt::EditRole).toString(), q("1234567,89"));
    const QModelIndex p100 = g.forecast.index(g.rowOf("P100"), 2);
    const QString verdict = g.forecast.data(p100, Qt::DisplayRole).toString();
    // Either word passes, since the verdict depends on the sample items; the point is that the
    // cell shows a word and not a number.
    EXPECT_TRUE(verdict == q("TAK") || verdict == q("NIE")) << verdict.toStdString();
    // Level 0 rows are bold, and row "5." of the starting values.
    EXPECT_TRUE(g.forecast.data(g.forecast.index(g.rowOf("A100"), 0), Qt::FontRole).value<QFont>().bold());
    // An invalid variant leaves the font to the view, so ordinary rows carry none of their own.
    EXPECT_FALSE(g.forecast.data(a110, Qt::FontRole).isValid());
    EXPECT_TRUE(g.starting.data(g.starting.index(4, 1), Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(g.starting.data(g.starting.index(4, 0), Qt::DisplayRole).toString(), q("5."));
}

}  // namespace
}  // namespace tarvo::multiyear
