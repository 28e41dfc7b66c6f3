// The forecast computation on the 44 items of the dictionary, without a database.

#include "multiyear/forecast/ForecastModel.h"
#include "support/ForecastItems.h"

#include <gtest/gtest.h>

namespace tarvo::multiyear {
namespace {

using tarvo::Decimal;

// Scale 4 is why the expected strings below carry four decimals, such as "1000.0000". The parse
// result is dereferenced directly, so the text must be a valid number.
Decimal d(const char* text) { return *Decimal::parse(QString::fromLatin1(text), 4); }

// Null gives the full dictionary; an id leaves out that one item, which is how a test can set up
// an incomplete dictionary.
std::vector<TWpfItem> seededItems(const char* without = nullptr) { return test::ForecastItemsAs<TWpfItem>(without); }

// A horizon of 2011-2014 over the seeded dictionary.
class Forecast : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so amounts set in one test do not reach the
    // next.
    TForecastModel m{seededItems(), 2011, 2014};

    // Only stores the amounts. Sums and computed items follow once the test calls ResumYear for
    // the years concerned and then ComputeDerivedItems.
    void everyYear(const char* id, const char* amount)
    {
        for (int y = m.FirstYear(); y <= m.LastYear(); ++y) m.SetAmount(QLatin1String(id), y, d(amount));
    }
    QString amount(const char* id, int year) const { return m.Amount(QLatin1String(id), year).toString(); }
};

// A sum item adds up its direct children and a manual item keeps its own amount, even when it has
// children. A100 is 100000.10 + 200000.20; the 55555.55 of A130 stops at A120, which is typed, and
// so reaches neither A120 nor A100. B100 likewise stays 1000 and does not become 700.
TEST_F(Forecast, SumsAreExactAndTakeOnlyChildrenOfSumItems)
{
    m.SetAmount(QStringLiteral("A110"), 2011, d("100000.10"));
    m.SetAmount(QStringLiteral("A120"), 2011, d("200000.20"));
    m.SetAmount(QStringLiteral("A130"), 2011, d("55555.55"));   // under A120, a manual item
    m.SetAmount(QStringLiteral("B100"), 2011, d("1000"));
    m.SetAmount(QStringLiteral("B110"), 2011, d("700"));        // under B100, a manual item
    m.SetAmount(QStringLiteral("G110"), 2011, d("0.10"));
    m.SetAmount(QStringLiteral("G120"), 2011, d("0.20"));
    m.ResumYear(2011);
    EXPECT_EQ(amount("A100", 2011), QStringLiteral("300000.3000"));
    EXPECT_EQ(amount("A120", 2011), QStringLiteral("200000.2000"));
    EXPECT_EQ(amount("B100", 2011), QStringLiteral("1000.0000"));
    // 0.10 + 0.20 is a sum that binary floating point cannot hold exactly, so the amounts are
    // compared as decimal text.
    EXPECT_EQ(amount("G100", 2011), QStringLiteral("0.3000"));
    // Summing again does not add twice.
    m.ResumYear(2011);
    EXPECT_EQ(amount("A100", 2011), QStringLiteral("300000.3000"));
}

// Each year's debt is the debt of the year before plus K100 minus G110. The first year starts from
// the amount given to SetDebt: 1000000 + 200000 - 150000 = 1050000, and 50000 more in each later
// year.
TEST_F(Forecast, TheDebtIsCarriedFromTheYearBefore)
{
    m.SetDebt(d("1000000"));
    everyYear("K100", "200000");
    everyYear("G110", "150000");
    // With true the derived items are computed from the given year to the end of the horizon. With
    // false they are computed for the given year alone, except for the debt chain, which still
    // runs to the last year.
    m.ComputeDerivedItems(2011, true);
    EXPECT_EQ(amount("M100", 2011), QStringLiteral("1050000.0000"));
    EXPECT_EQ(amount("M100", 2012), QStringLiteral("1100000.0000"));
    EXPECT_EQ(amount("M100", 2013), QStringLiteral("1150000.0000"));
    EXPECT_EQ(amount("M100", 2014), QStringLiteral("1200000.0000"));
    // Its indicators follow the amounts.
    EXPECT_EQ(m.IndicatorAttr(QStringLiteral("M100"), 2012), waComputed);
    // An indicator is the amount in percent of the year before, here about 104.76.
    EXPECT_NEAR(double(m.Indicator(QStringLiteral("M100"), 2012)), 1100000.0 / 1050000.0 * 100, 1e-9);

    // With no debt the first year is K100 - G110.
    m.SetDebt(d("0"));
    // False is enough to bring the new debt into 2014, because M100 is carried forward whatever
    // the flag says: 4 x 50000 = 200000.
    m.ComputeDerivedItems(2011, false);
    EXPECT_EQ(amount("M100", 2011), QStringLiteral("50000.0000"));
    EXPECT_EQ(amount("M100", 2014), QStringLiteral("200000.0000"));
}

// One year is filled so that each result line has a different value. The lines build on one
// another (C100 feeds F100, F100 feeds I100, I100 feeds L100), so a wrong order of computation
// would show up as a wrong amount further down.
TEST_F(Forecast, TheResultLinesAndTheBalance)
{
    m.SetAmount(QStringLiteral("A110"), 2011, d("900"));
    m.SetAmount(QStringLiteral("A120"), 2011, d("100"));
    m.ResumYear(2011);
    const struct {
        const char* id;
        const char* amount;
    } typed[] = {{"B100", "600"}, {"D100", "50"}, {"E100", "5"}, {"G110", "80"}, {"G120", "20"},
                 {"H100", "10"},  {"J100", "300"}, {"K100", "200"}};
    for (const auto& t : typed) m.SetAmount(QLatin1String(t.id), 2011, d(t.amount));
    // Sums once more, since G110 and G120 were set after the first call. I100 subtracts their sum,
    // G100 = 80 + 20.
    m.ResumYear(2011);
    m.ComputeDerivedItems(2011, false);
    const struct {
        const char* id;
        const char* expected;
    } cases[] = {
        {"C100", "400.0000"},  // 1000 - 600
        {"F100", "455.0000"},  // 400 + 50 + 5
        {"I100", "345.0000"},  // 455 - 100 - 10
        {"L100", "245.0000"},  // 345 - 300 + 200
        {"S100", "620.0000"},  // 600 + 20
        {"T100", "920.0000"},  // 300 + 620
        {"U100", "80.0000"},   // 1000 - 920
        {"W100", "90.0000"},   // 80 + 10
    };
    for (const auto& c : cases) EXPECT_EQ(amount(c.id, 2011), QLatin1String(c.expected)) << c.id;
    EXPECT_DOUBLE_EQ(double(m.Control(crCurrent, 2011)), 280.0);          // 900 - 620
    EXPECT_DOUBLE_EQ(double(m.Control(crCurrentWithSale, 2011)), 280.0);  // A130 0
    // The balance is A100 + K100 - T100 - W100 + D100 + E100 = 245, the same amount that L100
    // reaches by the other route.
    EXPECT_DOUBLE_EQ(double(m.Control(crBalance, 2011)), 1000 + 200 - 920 - 90 + 50 + 5);
}

// No income is set for 2011, so A100 is 0 and a ratio to it has no quotient; the model gives 0
// instead. The 500 of G110 keeps the repayment numerator from being 0 as well. O110 does not
// depend on the income of its own year and is still computed.
TEST_F(Forecast, RatiosOfAZeroIncomeAreZeroAndTheLimitStandsAlone)
{
    // 2008 and 2009 get no starting values. They count as ratios of 0 in the mean and are not left
    // out of it, so the divisor stays 3.
    m.SetStartingValue(srA110, 2010, d("100"));
    m.SetStartingValue(srA100, 2010, d("1000"));  // 10 % in the year before
    m.SetAmount(QStringLiteral("G110"), 2011, d("500"));
    m.ResumYear(2011);
    m.ComputeDerivedItems(2011, true);
    for (const char* id : {"O100", "Q100", "R100"}) EXPECT_EQ(m.Ratio(QLatin1String(id), 2011), 0.0L) << id;
    EXPECT_EQ(m.Control(crRatio, 2011), 0.0L);
    const long double o110 = m.Ratio(QStringLiteral("O110"), 2011);
    EXPECT_NEAR(double(o110), 3.3333, 1e-12);  // (0 + 0 + 10) / 3, to 1/10000
    // P100 is the limit less the repayment ratio. With O100 at 0 the whole limit remains.
    EXPECT_EQ(m.Ratio(QStringLiteral("P100"), 2011), o110);
    EXPECT_EQ(m.Control(crMaxRatio, 2011), o110);
    // The limit in amount is O110 percent of A100, so it is 0 without income although the
    // percentage is not.
    EXPECT_EQ(m.Control(crMaxDebt, 2011), 0.0L);
}

// The veralg of item O100 selects the formula. Variant 1 takes G100 + B130; variant 2 also
// subtracts B140 and M120: 700 + 300 + 200 - 50 - 250 = 900, which is 9 % of 10000.
TEST_F(Forecast, TheRepaymentRatioFollowsItsVariant)
{
    const struct {
        int veralg;
        double expected;  // percent of A100 = 10 000
    } cases[] = {
        {1, 12.0},  // (G100 1000 + B130 200) / A100
        {2, 9.0},   // (G110 700 + G120 300 + B130 200 - B140 50 - M120 250) / A100
    };
    for (const auto& c : cases) {
        // The variant belongs to the item, so it is set in the list before the model is
        // constructed from it. The fixture's own model is not used here.
        auto items = seededItems();
        for (auto& it : items)
            if (it.id == QLatin1String("O100")) it.veralg = c.veralg;
        TForecastModel f(items, 2011, 2011);
        for (const auto& [id, v] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"A110", "10000"}, {"G110", "700"}, {"G120", "300"}, {"B130", "200"}, {"B140", "50"}, {"M120", "250"}})
            f.SetAmount(QLatin1String(id), 2011, d(v));
        // Variant 1 needs G100, which exists only after G110 and G120 are summed.
        f.ResumYear(2011);
        f.ComputeDerivedItems(2011, true);
        EXPECT_NEAR(double(f.Ratio(QStringLiteral("O100"), 2011)), c.expected, 1e-12) << c.veralg;
    }
}

// For a variant other than 1 and 2 the computation keeps the O100 that is already in the model.
TEST_F(Forecast, AnotherVariantLeavesTheRepaymentRatio)
{
    auto items = seededItems();
    for (auto& it : items)
        if (it.id == QLatin1String("O100")) it.veralg = 3;
    TForecastModel f(items, 2011, 2011);
    f.SetAmount(QStringLiteral("A110"), 2011, d("10000"));
    f.SetAmount(QStringLiteral("G110"), 2011, d("700"));
    f.ResumYear(2011);
    // Set before the computation, so that an overwrite would be noticed: both known variants would
    // turn it into 700 / 10000 = 7 %.
    f.SetItemValue(2011, QStringLiteral("O100"), 42.5L);
    f.ComputeDerivedItems(2011, true);
    EXPECT_EQ(f.Ratio(QStringLiteral("O100"), 2011), 42.5L);
}

// The first two ratios lie exactly halfway between two steps of 1/10000. 0.78125 goes down to
// 0.7812 and 2.34375 goes up to 2.3438, since the last digit kept must be even; rounding half up
// would give 0.7813 for the first.
TEST_F(Forecast, TheRatioOfRowFiveIsRoundedHalfToEven)
{
    const struct {
        const char* a110;
        double expected;
    } cases[] = {
        {"1000", 0.7812},  // 0.78125
        {"3000", 2.3438},  // 2.34375
        {"1280", 1.0},
    };
    for (const auto& c : cases) {
        TForecastModel f(seededItems(), 2011, 2011);
        f.SetAmount(QStringLiteral("A110"), 2011, d(c.a110));
        // A120 takes the rest, so A100 is 128000 in each case. Dividing by that number is what
        // produces the exact ties.
        f.SetAmount(QStringLiteral("A120"), 2011, d("128000") - d(c.a110));
        f.ResumYear(2011);
        f.ComputeDerivedItems(2011, true);
        // The model's value is a long double and is compared exactly. A double such as 0.7812
        // widened to long double would differ from it, so the expected value is rebuilt as the
        // whole number 7812 divided by 10000.0L.
        EXPECT_EQ(f.Control(crRatio, 2011), static_cast<long double>(std::nearbyint(c.expected * 10000)) / 10000.0L)
            << c.a110;
    }
}

// The window of three years starts on the starting values and moves onto the horizon's own ratios.
// For 2012 it holds 9, 12 and the 15 computed for 2011, so the ratio of a year must be ready
// before the limit of the next one is computed.
TEST_F(Forecast, TheAllowedRatioIsTheMeanOfTheThreeYearsBefore)
{
    // Starting ratios 6, 9 and 12 %; horizon ratios of row 5 from A110 against A100 = 1000.
    const char* starting[] = {"60", "90", "120"};
    for (int k = 0; k < 3; ++k) {
        m.SetStartingValue(srA110, 2008 + k, d(starting[k]));
        m.SetStartingValue(srA100, 2008 + k, d("1000"));
    }
    // Ratios of 15, 3, 30 and 1 %. The last one enters no limit checked here, because a year does
    // not count in its own mean.
    const char* a110[] = {"150", "30", "300", "10"};
    for (int y = 2011; y <= 2014; ++y) {
        m.SetAmount(QStringLiteral("A110"), y, d(a110[y - 2011]));
        // Keeps A100 at 1000 in each year, so that A110 / 10 is the ratio in percent.
        m.SetAmount(QStringLiteral("A120"), y, d("1000") - d(a110[y - 2011]));
        m.ResumYear(y);
    }
    m.ComputeDerivedItems(2011, true);
    const struct {
        int year;
        double expected;
    } cases[] = {
        {2011, 9.0},     // 6, 9, 12
        {2012, 12.0},    // 9, 12, 15
        {2013, 10.0},    // 12, 15, 3
        {2014, 16.0},    // 15, 3, 30
    };
    for (const auto& c : cases)
        EXPECT_NEAR(double(m.Ratio(QStringLiteral("O110"), c.year)), c.expected, 1e-12) << c.year;
    // The limit in amount and whether the plan meets it (G100 0: P100 equals the limit).
    EXPECT_NEAR(double(m.Control(crMaxDebt, 2011)), 90.0, 1e-9);
    // P100 is 9 - 0 = 9, and a value that is not negative reads "TAK".
    EXPECT_EQ(TForecastModel::P100Text(m.Ratio(QStringLiteral("P100"), 2011)), QStringLiteral("TAK"));
}

// Zero is the boundary and still passes: a plan exactly at its limit meets it. One step of 1/10000
// below zero fails.
TEST(ForecastText, TheRepaymentTestReadsYesOrNo)
{
    const struct {
        long double value;
        const char* text;
    } cases[] = {{-1.0L, "NIE"}, {-0.0001L, "NIE"}, {0.0L, "TAK"}, {12.5L, "TAK"}};
    for (const auto& c : cases) EXPECT_EQ(TForecastModel::P100Text(c.value), QLatin1String(c.text));
}

// Without starting values the limit is 0, so a repayment of 10 on an income of 1000 is already too
// much: P100 = 0 - 1 = -1.
TEST_F(Forecast, APlanAboveTheLimitFailsTheTest)
{
    m.SetAmount(QStringLiteral("A110"), 2011, d("1000"));
    m.SetAmount(QStringLiteral("G110"), 2011, d("10"));
    m.ResumYear(2011);
    m.ComputeDerivedItems(2011, true);
    // O110 0 (no starting values), repayment 1 % of income.
    EXPECT_NEAR(double(m.Ratio(QStringLiteral("P100"), 2011)), -1.0, 1e-12);
    EXPECT_EQ(TForecastModel::P100Text(m.Ratio(QStringLiteral("P100"), 2011)), QStringLiteral("NIE"));
    // Its indicators are not written.
    EXPECT_EQ(m.IndicatorAttr(QStringLiteral("P100"), 2012), waDefault);
}

// After an edit in 2012 the debt has to be carried on to 2014, while C100 is recomputed for 2012
// only. A caller that changes several years must therefore compute each of them, or pass true.
TEST_F(Forecast, AnEditRecomputesTheChainOnwardsAndTheOthersInItsYear)
{
    everyYear("A110", "1000");
    everyYear("B100", "100");
    everyYear("K100", "50");
    for (int y = 2011; y <= 2014; ++y) m.ResumYear(y);
    m.ComputeDerivedItems(2011, true);
    EXPECT_EQ(amount("C100", 2013), QStringLiteral("900.0000"));
    EXPECT_EQ(amount("M100", 2014), QStringLiteral("200.0000"));

    m.SetAmount(QStringLiteral("K100"), 2012, d("150"));
    m.SetAmount(QStringLiteral("B100"), 2012, d("200"));
    // Changed on purpose without computing 2013. C100 of 2013 would be 700 if the call for 2012
    // reached it; it stays 900.
    m.SetAmount(QStringLiteral("B100"), 2013, d("300"));
    m.ComputeDerivedItems(2012, false);
    EXPECT_EQ(amount("C100", 2012), QStringLiteral("800.0000"));
    EXPECT_EQ(amount("C100", 2013), QStringLiteral("900.0000"));  // not this call's year
    EXPECT_EQ(amount("M100", 2011), QStringLiteral("50.0000"));
    EXPECT_EQ(amount("M100", 2012), QStringLiteral("200.0000"));
    EXPECT_EQ(amount("M100", 2013), QStringLiteral("250.0000"));  // the chain runs on
    EXPECT_EQ(amount("M100", 2014), QStringLiteral("300.0000"));
    // R100 is the debt against income and moves along with the chain: 300 / 1000 = 30 %, where it
    // was 20 % before the edit.
    EXPECT_NEAR(double(m.Ratio(QStringLiteral("R100"), 2014)), 30.0, 1e-12);
}

// With no costs C100 equals A110: 100, 100, 300 and 0. Its indicators are then 100, 300 and 0
// percent of the year before; 2011 has no earlier year in the horizon and is not checked.
TEST_F(Forecast, ComputedValuesWriteTheirIndicators)
{
    everyYear("A110", "100");
    m.SetAmount(QStringLiteral("A110"), 2013, d("300"));
    m.SetAmount(QStringLiteral("A110"), 2014, d("0"));
    for (int y = 2011; y <= 2014; ++y) m.ResumYear(y);
    m.ComputeDerivedItems(2011, true);
    const struct {
        int year;
        double indicator;
    } cases[] = {{2012, 100.0}, {2013, 300.0}, {2014, 0.0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(double(m.Indicator(QStringLiteral("C100"), c.year)), c.indicator, 1e-12) << c.year;
        EXPECT_EQ(m.IndicatorAttr(QStringLiteral("C100"), c.year), waComputed);
    }
    // A year after an amount of 0 has the indicator 0.
    m.SetItemValue(2014, QStringLiteral("C100"), d("0"));
    // Leaves 0 after 0, a quotient that does not exist.
    m.SetItemValue(2013, QStringLiteral("C100"), d("0"));
    EXPECT_EQ(m.Indicator(QStringLiteral("C100"), 2014), 0.0L);
}

// Each amount is the one of the year before times its indicator, so an error in one year would run
// on: 1000000 x 104.8 % = 1048000, then x 102.5 % = 1074200, then x 100 %. The flag decides
// whether an indicator that was itself derived from a typed amount (waFromAmount) may replace that
// amount.
TEST_F(Forecast, TheProjectionFollowsTheIndicators)
{
    m.SetAmount(QStringLiteral("A110"), 2011, d("1000000.00"));
    m.SetIndicator(QStringLiteral("A110"), 2012, 104.8L, waByHand);
    m.SetIndicator(QStringLiteral("A110"), 2013, 102.5L, waDefault);
    m.SetIndicator(QStringLiteral("A110"), 2014, 100.0L, 7);  // a group indicator
    m.SetAmount(QStringLiteral("B100"), 2011, d("5000"));
    m.SetAmount(QStringLiteral("B100"), 2012, d("6000"));
    m.SetIndicator(QStringLiteral("B100"), 2012, 120.0L, waFromAmount);
    // An indicator of 0 ends the series: 2013 becomes 0, and 150 % of 0 in 2014 is 0 again.
    m.SetIndicator(QStringLiteral("B100"), 2013, 0.0L, waByHand);
    m.SetIndicator(QStringLiteral("B100"), 2014, 150.0L, waByHand);
    // The projection has to sum again after changing the children; otherwise this 123 would remain
    // in A100 and go on into C100.
    m.SetAmount(QStringLiteral("A100"), 2012, d("123"));  // a stale sum
    m.Editable = true;
    m.RecalculateByIndicators(false);
    EXPECT_EQ(amount("A110", 2011), QStringLiteral("1000000.0000"));  // the first year is never projected
    EXPECT_EQ(amount("A110", 2012), QStringLiteral("1048000.0000"));
    EXPECT_EQ(amount("A110", 2013), QStringLiteral("1074200.0000"));
    EXPECT_EQ(amount("A110", 2014), QStringLiteral("1074200.0000"));
    EXPECT_EQ(amount("A100", 2012), QStringLiteral("1048000.0000"));
    EXPECT_EQ(amount("B100", 2012), QStringLiteral("6000.0000"));  // -2 kept
    EXPECT_EQ(amount("B100", 2013), QStringLiteral("0.0000"));
    EXPECT_EQ(amount("B100", 2014), QStringLiteral("0.0000"));  // 0 stays 0
    EXPECT_EQ(amount("C100", 2012), QStringLiteral("1042000.0000"));  // recomputed after
    EXPECT_TRUE(m.Changed);

    m.RecalculateByIndicators(true);
    EXPECT_EQ(amount("B100", 2012), QStringLiteral("6000.0000"));  // 5000 x 120 %
    // 120 % of 5000 is the 6000 that was typed, so the indicator is moved to 110 %. The 5500 can
    // come only from projecting a waFromAmount year.
    m.SetIndicator(QStringLiteral("B100"), 2012, 110.0L, waFromAmount);
    m.RecalculateByIndicators(true);
    EXPECT_EQ(amount("B100", 2012), QStringLiteral("5500.0000"));
}

// K100 is used by both M100 and L100 but is reported in one message. Formulas that need it leave
// their items at 0, and formulas that do not, such as C100, are computed as usual.
TEST(ForecastDictionary, AMissingItemIsNamedOnceAndItsFormulasSkipped)
{
    TForecastModel f(seededItems("K100"), 2011, 2012);
    EXPECT_EQ(f.MissingItemMessages(),
              QStringList{QStringLiteral("Brak pozycji K100 w słowniku prognozy. Część pozycji nie zostanie wyliczona.")});
    // With a debt of 100 a computed M100 would not be 0, so the 0 below shows that the formula was
    // skipped.
    f.SetDebt(Decimal::fromInt(100, 4));
    f.SetAmount(QStringLiteral("A110"), 2011, Decimal::fromInt(10, 4));
    f.ResumYear(2011);
    f.ComputeDerivedItems(2011, true);
    EXPECT_EQ(f.Amount(QStringLiteral("M100"), 2011).toString(), QStringLiteral("0.0000"));  // needs K100
    EXPECT_EQ(f.Amount(QStringLiteral("L100"), 2011).toString(), QStringLiteral("0.0000"));
    EXPECT_EQ(f.Amount(QStringLiteral("C100"), 2011).toString(), QStringLiteral("10.0000"));
    EXPECT_TRUE(TForecastModel(seededItems(), 2011, 2011).MissingItemMessages().isEmpty());
}

// Through the interface one call serves both kinds of item, amounts and ratios, as a long double.
// A year outside the horizon (2013) or an unknown id gives 0 and no error, so an export cannot
// tell these from a real 0.
TEST(ForecastSource, ExportsReadAmountsAndRatiosByYear)
{
    TForecastModel f(seededItems(), 2011, 2012);
    f.SetNr(QStringLiteral("1/2011"));
    f.SetAmount(QStringLiteral("A110"), 2012, *Decimal::parse(QStringLiteral("12.3456"), 4));
    f.SetItemValue(2012, QStringLiteral("O110"), 4.5L);
    const IForecastSource& s = f;
    EXPECT_EQ(s.Nr(), QStringLiteral("1/2011"));
    EXPECT_EQ(s.ItemIds().size(), 44);
    EXPECT_EQ(s.ItemIds().front(), QStringLiteral("A100"));
    EXPECT_NEAR(double(s.Value(QStringLiteral("A110"), 2012)), 12.3456, 1e-12);
    EXPECT_EQ(s.Value(QStringLiteral("O110"), 2012), 4.5L);
    EXPECT_EQ(s.Value(QStringLiteral("A110"), 2013), 0.0L);
    EXPECT_EQ(s.Value(QStringLiteral("X999"), 2012), 0.0L);
}

}  // namespace
}  // namespace tarvo::multiyear
