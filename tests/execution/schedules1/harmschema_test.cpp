// The month split of a schedule line and the spreading of a grouped line over its positions.

#include "execution/schedules1/HarmSchema.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <numeric>

using namespace tarvo;
using namespace tarvo::execution;

namespace {

// Checks how an amount is divided, first over twelve months and then over the positions of a
// group. A scheme number with start and remainder months becomes twelve text cells, and
// GenerateValues turns cells and total into month amounts. The helpers below chain these steps, so
// most cases need only a scheme and a total. Throughout, the parts must add up to the exact total,
// with one month or position taking what rounding leaves over. Months are counted from 0.
Decimal whole(std::int64_t v) { return Decimal::fromInt(v, kAmountScale); }

TCells cellsOf(int schema, int start, int remainder, TMonthTicks ticks = {})
{
    TCells cells;
    // GenerateSchemaCells gets the old cells as input too, since the manual scheme keeps fixed
    // ones; filling them with "r" gives every scheme the same known start.
    cells.fill(QStringLiteral("r"));
    GenerateSchemaCells(schema, start, remainder, ticks, cells);
    return cells;
}

TMonths split(const TCells& cells, std::int64_t total)
{
    TMonths months{};
    // The months are input as well as output: an "r" cell keeps the amount already there, so they
    // must be set before the call.
    months.fill(ZeroAmount());
    const auto bad = GenerateValues(cells, whole(total), months);
    // The text after << is evaluated only when the check fails, that is when bad holds a message,
    // so it is not read while empty.
    EXPECT_FALSE(bad) << bad->toStdString();
    return months;
}

std::vector<std::int64_t> wholes(const TMonths& m)
{
    std::vector<std::int64_t> out;
    for (const Decimal& d : m) {
        // Amounts carry four decimals, so 250 is stored as 2500000 units. The check reports a
        // fraction that the division below would silently cut off.
        EXPECT_EQ(d.rescaled(kAmountScale).units() % 10000, 0);
        out.push_back(d.rescaled(kAmountScale).units() / 10000);
    }
    return out;
}

Decimal sumOf(const TMonths& m) { return std::accumulate(m.begin(), m.end(), ZeroAmount()); }

constexpr int kDecember = 11;

}  // namespace

TEST(MonthSplit, SchemesGiveTheMonthsOfTheTable)
{
    // Shares are cut toward zero and the remainder month takes the rest. 1000 / 12 gives 83,
    // eleven months make 913, and December gets 87; -1001 gives -83 and then -88. In scheme 2,
    // 1001 / 4 gives 250 four times and leaves 1 for December.
    TMonthTicks none{};
    struct Case {
        const char* what;
        TCells cells;
        std::int64_t total;
        std::vector<std::int64_t> months;
    } cases[] = {
        {"scheme 0, 1 000", cellsOf(0, 0, kDecember), 1000, {83, 83, 83, 83, 83, 83, 83, 83, 83, 83, 83, 87}},
        {"scheme 0, -1 001", cellsOf(0, 0, kDecember), -1001, {-83, -83, -83, -83, -83, -83, -83, -83, -83, -83, -83, -88}},
        {"scheme 2 from February, 1 001", cellsOf(2, 1, kDecember), 1001, {0, 250, 0, 0, 250, 0, 0, 250, 0, 0, 250, 1}},
        {"scheme 4 from March", cellsOf(4, 2, kDecember), 1000, {0, 0, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"scheme 5, nothing ticked", cellsOf(5, 0, 4, none), 1000, {0, 0, 0, 0, 1000, 0, 0, 0, 0, 0, 0, 0}},
        {"scheme 0, amount 0", cellsOf(0, 0, kDecember), 0, std::vector<std::int64_t>(12, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TMonths m = split(c.cells, c.total);
        EXPECT_EQ(wholes(m), c.months);
        // Checked apart from the table, so a wrong row in the table cannot hide a lost unit.
        EXPECT_EQ(sumOf(m), whole(c.total));
    }
}

TEST(MonthSplit, SchemeCellsFollowTheStartAndRemainderMonths)
{
    const TCells quarter = cellsOf(2, 1, kDecember);
    // Scheme 2 marks every third month from the start month. "0+" means no share of its own but
    // the whole remainder.
    const TCells expected{"0", "1", "0", "0", "1", "0", "0", "1", "0", "0", "1", "0+"};
    EXPECT_EQ(quarter, expected);
    const TCells march = cellsOf(4, 2, kDecember);
    EXPECT_EQ(march[2], QStringLiteral("1"));
    EXPECT_EQ(march[kDecember], QStringLiteral("0+"));
    // The manual scheme keeps fixed cells (percent cells too) and makes the others fixed.
    TCells manual = quarter;
    manual[3] = QStringLiteral("r12,5%");
    GenerateSchemaCells(kManualSchema, 0, 0, {}, manual);
    EXPECT_EQ(manual[3], QStringLiteral("r12,5%"));
    EXPECT_EQ(manual[0], QStringLiteral("r"));
    // Reflection back into the controls.
    const TSchemaReflection r = ReflectCells(quarter);
    // The start is read back from the first cell with a share, index 1, and the remainder month
    // from the cell with the plus sign.
    EXPECT_EQ(r.start, 1);
    EXPECT_EQ(r.remainder, kDecember);
    // Each tick mirrors its own cell: index 4 holds "1" and index 5 holds "0".
    EXPECT_TRUE(r.ticks[4]);
    EXPECT_FALSE(r.ticks[5]);
}

TEST(MonthSplit, PercentCellsReadBothDecimalSignsAndStopAtTheWholeAmount)
{
    for (const char* cell : {"r12,5%", "r12.5%"}) {
        SCOPED_TRACE(cell);
        TCells cells;
        cells.fill(QStringLiteral("0"));
        cells[0] = QString::fromLatin1(cell);
        cells[kDecember] = QStringLiteral("0+");
        const TMonths m = split(cells, 1000);
        // 12.5% of 1000 is 125, which leaves 875 for the remainder month.
        EXPECT_EQ(m[0], whole(125));
        EXPECT_EQ(m[kDecember], whole(875));
    }
    TCells full;
    full.fill(QStringLiteral("0"));
    full[5] = QStringLiteral("r150%");
    const TMonths m = split(full, 1000);
    // 150% would be 1500, but a month cannot take more than is left of the total, so it stops at
    // 1000.
    EXPECT_EQ(m[5], whole(1000));
    EXPECT_EQ(sumOf(m), whole(1000));
}

TEST(MonthSplit, FixedMonthsKeepTheirAmountsAndTheRemainderMonthTakesTheRest)
{
    TCells cells = cellsOf(0, 0, kDecember);
    // This month becomes fixed and leaves the sharing: its 100.25 is set aside and the other
    // eleven months add up to 899.75.
    cells[0] = QStringLiteral("r");
    TMonths months{};
    months.fill(ZeroAmount());
    months[0] = Decimal::parse(QStringLiteral("100,25"), 4).value();
    ASSERT_FALSE(GenerateValues(cells, whole(1000), months));
    EXPECT_EQ(months[0], Decimal::parse(QStringLiteral("100.25"), 4).value());
    EXPECT_EQ(sumOf(months), whole(1000));
    // A line of 0 with a fixed month: the months still sum to the line's amount.
    ASSERT_FALSE(GenerateValues(cells, whole(0), months));
    EXPECT_EQ(months[0], Decimal::parse(QStringLiteral("100.25"), 4).value());
    // With a total of 0 the other months must add up to -100.25 to balance the fixed one.
    EXPECT_EQ(sumOf(months), ZeroAmount());
}

TEST(MonthSplit, AmountsBeyondThirtyTwoBitsSplitExactly)
{
    // 3,000,000,000 is above the signed 32-bit limit of 2,147,483,647, so a narrower step on the
    // way would spoil the result.
    const TMonths m = split(cellsOf(0, 0, kDecember), 3'000'000'000LL);
    EXPECT_EQ(m[0], whole(250'000'000));
    EXPECT_EQ(sumOf(m), whole(3'000'000'000LL));
    // With four decimals this total is 9,000,000,000,000,010,000 units, just below the signed
    // 64-bit limit of about 9.22e18.
    const TMonths big = split(cellsOf(0, 0, kDecember), 900'000'000'000'001LL);
    EXPECT_EQ(sumOf(big), whole(900'000'000'000'001LL));
}

TEST(MonthSplit, ABadCellGivesTheMessageAndKeepsTheMonths)
{
    for (const char* bad : {"x", "1,5", "r%", "+"}) {
        SCOPED_TRACE(bad);
        TCells cells = cellsOf(0, 0, kDecember);
        // The bad cell is the fourth, April, so amounts written before all cells were checked
        // would show up as changes in the first three months.
        cells[3] = QString::fromLatin1(bad);
        TMonths months{};
        months.fill(whole(7));
        const auto message = GenerateValues(cells, whole(1000), months);
        ASSERT_TRUE(message);
        EXPECT_EQ(*message, QStringLiteral("Nieprawidłowy schemat w miesiącu Kwiecień: ") + QString::fromLatin1(bad));
        for (const Decimal& d : months) EXPECT_EQ(d, whole(7));
    }
}

TEST(MonthSplit, TruncationAndRoundingOfHalves)
{
    const struct {
        const char* x;
        const char* trunc;
        // Halves go to the even neighbour: 2.5 gives 2, but 3.5 gives 4 and 33.5 gives 34.
        const char* even;
    } cases[] = {{"-7.9", "-7", "-8"}, {"7.9", "7", "8"}, {"2.5", "2", "2"}, {"3.5", "3", "4"}, {"-2.5", "-2", "-2"}, {"33.5", "33", "34"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        const Decimal x = Decimal::parse(QString::fromLatin1(c.x), 4).value();
        EXPECT_EQ(TruncToZero(x), Decimal::parse(QString::fromLatin1(c.trunc), 4).value());
        EXPECT_EQ(RoundHalfEven(x), Decimal::parse(QString::fromLatin1(c.even), 4).value());
    }
}

TEST(Spreading, EqualShareToTheNearestUnitTiesToEvenLastTakesTheRest)
{
    // A group of three positions, month 100: 33, then 67/2 = 33.5 → 34, then 33.
    Decimal rest = whole(100);
    std::vector<Decimal> got;
    // The count covers the positions still to be served, the current one included. The caller
    // takes each share off the rest, so the last call, with count 1, gets exactly what remains.
    for (int count = 3; count >= 1; --count) {
        const Decimal m = SpreadMonth(rest, count, false, false);
        got.push_back(m);
        rest -= m;
    }
    EXPECT_EQ(got, (std::vector<Decimal>{whole(33), whole(34), whole(33)}));
    // A zero-valued position that is not the last gets 0; the last one takes the rest anyway.
    EXPECT_EQ(SpreadMonth(whole(100), 2, true, false), ZeroAmount());
    // Either flag alone is enough for a share of 0, but with count 1 both are ignored so that no
    // amount is lost.
    EXPECT_EQ(SpreadMonth(whole(100), 2, false, true), ZeroAmount());
    EXPECT_EQ(SpreadMonth(whole(100), 1, true, true), whole(100));
}

TEST(MonthSplit, ShareEditorsWriteAPercentCellInTheLocaleNotation)
{
    // The default locale applies to the whole process, so it is put back at the end. EXPECT lets
    // the test reach that line even when a check fails.
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    EXPECT_EQ(PercentCell(12.5), QStringLiteral("r12,5%"));
    EXPECT_EQ(PercentCell(100), QStringLiteral("r100%"));
    QLocale::setDefault(QLocale::c());
}
