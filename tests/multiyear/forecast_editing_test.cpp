// What typing into the forecast's grids changes: indicators, sums and computed items.

#include "multiyear/forecast/ForecastModel.h"
#include "platform/db/DecimalRange.h"
#include "support/ForecastItems.h"

#include <gtest/gtest.h>

namespace tarvo::multiyear {
namespace {

using tarvo::Decimal;

// Parses with four decimal places, which is why the expected texts end as in 1100.0000. The result
// is dereferenced unchecked, so the text must be a valid number.
Decimal d(const char* text) { return *Decimal::parse(QString::fromLatin1(text), 4); }

// Builds a model whose manual items hold the default indicator of 100 from the second year on. The
// first year is left out because it has no year before it to be compared with, and sums and
// computed items are given none.
TForecastModel seeded(int first, int last)
{
    std::vector<TWpfItem> items = test::ForecastItemsAs<TWpfItem>();
    TForecastModel m(items, first, last);
    for (const auto& r : test::kForecastItems)
        if (r.suma == wkManual)
            for (int y = first + 1; y <= last; ++y) m.SetIndicator(QLatin1String(r.id), y, 100.0L, waDefault);
    return m;
}

TEST(ForecastEditing, ATypedAmountDerivesItsIndicatorsAndReachesTheSums)
{
    TForecastModel m = seeded(2011, 2013);
    ASSERT_TRUE(m.TypeAmount(QStringLiteral("A110"), 2011, d("1000")));
    ASSERT_TRUE(m.TypeAmount(QStringLiteral("A110"), 2012, d("1100")));
    // The first year has no indicator; the second's follows the two amounts.
    EXPECT_EQ(m.IndicatorAttr(QStringLiteral("A110"), 2012), waFromAmount);
    // An indicator is the amount as a percentage of the year before: 1100 / 1000 gives 110.
    EXPECT_NEAR(double(m.Indicator(QStringLiteral("A110"), 2012)), 110.0, 1e-12);
    EXPECT_EQ(m.Amount(QStringLiteral("A100"), 2012).toString(), QStringLiteral("1100.0000"));
    EXPECT_EQ(m.Amount(QStringLiteral("C100"), 2012).toString(), QStringLiteral("1100.0000"));  // the year recomputed
    EXPECT_TRUE(m.Changed);

    // Typing the year before again derives the next year's indicator only where it was derived.
    ASSERT_TRUE(m.TypeAmount(QStringLiteral("A110"), 2011, d("550")));
    // The 2012 amount is still 1100, and against the new 550 it gives 200. The indicator had been
    // derived, so it is derived again when its base changes.
    EXPECT_NEAR(double(m.Indicator(QStringLiteral("A110"), 2012)), 200.0, 1e-12);
    // A zero here would be the divisor for 2013, but that year's indicator is still the default
    // and so is not derived.
    ASSERT_TRUE(m.TypeAmount(QStringLiteral("A110"), 2012, d("0")));
    EXPECT_EQ(m.Indicator(QStringLiteral("A110"), 2013), 100.0L);  // by default, untouched
    EXPECT_EQ(m.IndicatorAttr(QStringLiteral("A110"), 2013), waDefault);
    EXPECT_EQ(m.Amount(QStringLiteral("A100"), 2011).toString(), QStringLiteral("550.0000"));

    // A change is added into the sum, not the whole amount again.
    ASSERT_TRUE(m.TypeAmount(QStringLiteral("G110"), 2013, d("10.10")));
    ASSERT_TRUE(m.TypeAmount(QStringLiteral("G120"), 2013, d("0.20")));
    ASSERT_TRUE(m.TypeAmount(QStringLiteral("G110"), 2013, d("5")));
    // The sum goes 10.10, then 10.30; retyping 10.10 as 5 adds a change of -5.10, which leaves
    // 5.20. Adding the whole 5 again would give 15.30.
    EXPECT_EQ(m.Amount(QStringLiteral("G100"), 2013).toString(), QStringLiteral("5.2000"));
    // A child of a manual item is an "of which" line.
    ASSERT_TRUE(m.TypeAmount(QStringLiteral("A130"), 2013, d("77")));
    // The 77 is already part of what the manual parent states, so adding it there or to the sum
    // above would count it twice.
    EXPECT_EQ(m.Amount(QStringLiteral("A120"), 2013).toString(), QStringLiteral("0.0000"));
    EXPECT_EQ(m.Amount(QStringLiteral("A100"), 2013).toString(), QStringLiteral("0.0000"));
}

// Every cell, indicator and control value of two models, year by year; empty when they agree.
QString differences(const TForecastModel& a, const TForecastModel& b)
{
    QStringList out;
    // Rows and years of the second model are read by the first one's indexes, so both must have
    // the same items and horizon. Values are compared exactly, without tolerance: both ways of
    // typing must end in identical numbers.
    for (size_t r = 0; r < a.Rows().size(); ++r) {
        const TForecastRow& x = a.Rows()[r];
        const TForecastRow& y = b.Rows()[r];
        for (size_t c = 0; c < x.amounts.size(); ++c)
            if (x.amounts[c] != y.amounts[c] || x.ratios[c] != y.ratios[c] || x.indicators[c] != y.indicators[c]
                || x.attrs[c] != y.attrs[c])
                out << QStringLiteral("%1 %2").arg(x.item.id).arg(a.FirstYear() + int(c));
    }
    // Walks the control rows by their enum values, so it covers those from crMaxRatio to crBalance
    // as they are ordered there.
    for (int row = crMaxRatio; row <= crBalance; ++row)
        for (int year = a.FirstYear(); year <= a.LastYear(); ++year)
            if (a.Control(TControlRow(row), year) != b.Control(TControlRow(row), year)) out << QStringLiteral("control %1 %2").arg(row).arg(year);
    // The flag is compared as well, since two models can hold equal values while only one is
    // marked as changed.
    if (a.Changed != b.Changed) out << QStringLiteral("Changed");
    return out.join(QStringLiteral(", "));
}

// TypeAmounts is checked against repeated TypeAmount calls on a copy of the same model, so the
// expected values need not be written out and a new case is just another row in the table.
TEST(ForecastEditing, AmountsTypedTogetherEndAsTypedOneByOne)
{
    // A horizon with history: starting values, a debt, amounts and indicators of every kind.
    TForecastModel base = seeded(2011, 2014);
    // The three years before the horizon feed the ratios of its first years, so a difference in
    // recomputing those would show too.
    for (int y = 2008; y <= 2010; ++y) {
        base.TypeStartingValue(srA110, y, d("900"));
        base.TypeStartingValue(srS100, y, d("700"));
        base.TypeStartingValue(srA100, y, d("1000"));
    }
    base.TypeDebt(d("5000"));
    for (int y = 2011; y <= 2014; ++y) {
        base.TypeAmount(QStringLiteral("A110"), y, d("1000"));
        base.TypeAmount(QStringLiteral("B110"), y, d("600"));
        base.TypeAmount(QStringLiteral("M110"), y, d("100"));
    }
    // Gives G110 a typed indicator in 2013, the year in which a case below types its amount, so
    // that deriving meets more than default indicators.
    base.TypeIndicator(QStringLiteral("G110"), 2013, 110);
    // Cleared so that each copy starts unmarked; otherwise the case where nothing is taken could
    // not show that the flag stays false.
    base.Changed = false;

    using Amounts = std::vector<std::pair<QString, Decimal>>;
    // derive tells whether typing an amount may also set indicators. The cases cover the first,
    // middle and last years, since a change in one year can reach the indicator of the next, and
    // the last year has no next.
    const struct {
        const char* what;
        int year;
        bool derive;
        Amounts amounts;
    } cases[] = {
        {"first year, sums and computed items", 2011, true,
         {{"A110", d("1200")}, {"A130", d("30")}, {"B110", d("650")}, {"G110", d("10")}, {"G120", d("5")}, {"M110", d("120")}}},
        {"later year, indicators derived", 2013, true, {{"A110", d("1300")}, {"B150", d("70")}, {"G110", d("0")}, {"J110", d("44.5")}}},
        {"later year, indicators kept", 2012, false, {{"A110", d("0")}, {"B110", d("-20")}, {"Z110", d("3")}, {"Z150", d("4")}}},
        {"last year", 2014, true, {{"M120", d("15")}, {"M110", d("0")}, {"D110", d("8")}}},
        {"an item twice, the later wins", 2012, true, {{"A110", d("1")}, {"A110", d("2")}}},
        {"sums, computed and unknown items passed over", 2012, true,
         {{"A100", d("5")}, {"C100", d("6")}, {"X100", d("7")}, {"B120", d("8")}}},
        {"nothing taken", 2012, true, {{"A100", d("5")}}},
        {"outside the horizon", 2015, true, {{"A110", d("5")}}},
    };
    for (const auto& c : cases) {
        // Both models start as fresh copies of the base, so no case sees the amounts of another.
        TForecastModel oneByOne = base;
        bool any = false;
        // TypeAmount stands left of the || so that it runs for each amount. The other way round,
        // the first success would make the operator skip the remaining calls.
        for (const auto& [id, amount] : c.amounts) any = oneByOne.TypeAmount(id, c.year, amount, c.derive) || any;
        TForecastModel together = base;
        // The joint call returns true when at least one amount was taken, just as the loop
        // collects it.
        EXPECT_EQ(together.TypeAmounts(c.year, c.amounts, c.derive), any) << c.what;
        EXPECT_EQ(differences(oneByOne, together), QString()) << c.what;
    }

    // An amount whose sum leaves the range: the model stays as it was, whatever came before it.
    TForecastModel together = base;
    // Together the two amounts make 1800000000000000, beyond the range. The 7 for A110 comes first
    // and is valid by itself, so it would stay behind if the call did not undo its earlier steps.
    EXPECT_THROW(together.TypeAmounts(2012, {{"A110", d("7")}, {"G110", d("900000000000000")}, {"G120", d("900000000000000")}}, true),
                 tarvo::DecimalRangeError);
    EXPECT_EQ(differences(base, together), QString());
    // A version that is not editable takes nothing.
    together.Editable = false;
    EXPECT_FALSE(together.TypeAmounts(2012, {{"A110", d("7")}}, true));
    EXPECT_EQ(differences(base, together), QString());
}

TEST(ForecastEditing, OnlyManualItemsOfAnEditableVersionTakeTypedValues)
{
    // The horizon ends in 2012, which puts the case of 2013 just outside it.
    TForecastModel m = seeded(2011, 2012);
    const struct {
        const char* what;
        const char* id;
        int year;
        bool editable;
        bool taken;
    } cases[] = {
        {"manual", "B100", 2011, true, true},      {"sum", "A100", 2011, true, false},
        {"computed", "C100", 2011, true, false},   {"outside the horizon", "B100", 2013, true, false},
        {"unknown item", "X100", 2011, true, false}, {"version approved", "B100", 2011, false, false},
    };
    for (const auto& c : cases) {
        // The cases share one model, so both flags are set anew each time; a mark left by the
        // accepted case would hide whether a refused one sets it.
        m.Editable = c.editable;
        m.Changed = false;
        EXPECT_EQ(m.TypeAmount(QLatin1String(c.id), c.year, d("5")), c.taken) << c.what;
        // A refused value must not mark the version as changed.
        EXPECT_EQ(m.Changed, c.taken) << c.what;
    }
    // The calls below use years and items that an editable version accepts in the other tests, so
    // the refusals come from this flag alone.
    m.Editable = false;
    EXPECT_FALSE(m.TypeIndicator(QStringLiteral("B100"), 2012, 105));
    EXPECT_FALSE(m.FillDefaultIndicators(2012));
    EXPECT_FALSE(m.TypeDebt(d("1")));
    EXPECT_FALSE(m.TypeStartingValue(srA110, 2010, d("1")));
    EXPECT_FALSE(m.Changed);
}

TEST(ForecastEditing, TypedIndicatorsAreByHandUnlessTheyEqualTheDefault)
{
    TForecastModel m = seeded(2011, 2013);
    // Set after seeding, so the indicators already stored stay at 100 while the default to compare
    // with is 102.5.
    m.DefaultIndicator = 102.5L;
    const struct {
        long double typed;
        int attr;
    } cases[] = {{105.0L, waByHand}, {102.5L, waDefault}, {100.0L, waByHand}};
    // Typing 102.5 after 105 shows the attribute going back to default. The 100 then counts as by
    // hand: the comparison is with the model's own default, not with a fixed 100.
    for (const auto& c : cases) {
        ASSERT_TRUE(m.TypeIndicator(QStringLiteral("B100"), 2012, c.typed));
        EXPECT_EQ(m.IndicatorAttr(QStringLiteral("B100"), 2012), c.attr) << double(c.typed);
    }
    EXPECT_FALSE(m.TypeIndicator(QStringLiteral("B100"), 2011, 105.0L));  // the first year has none
    // A computed item takes no typed indicator, even in a year that can have one.
    EXPECT_FALSE(m.TypeIndicator(QStringLiteral("C100"), 2012, 105.0L));

    // SetIndicator stores the value and the attribute as given, without TypeIndicator's choice
    // between them, so the test can plant any starting state.
    m.SetIndicator(QStringLiteral("B100"), 2013, 130.0L, waFromAmount);
    m.SetIndicator(QStringLiteral("B100"), 2012, 130.0L, 5);
    // Filling starts at the year given and also replaces indicators that were derived from
    // amounts.
    ASSERT_TRUE(m.FillDefaultIndicators(2013));
    EXPECT_EQ(m.Indicator(QStringLiteral("B100"), 2013), 102.5L);
    EXPECT_EQ(m.IndicatorAttr(QStringLiteral("B100"), 2013), waDefault);
    EXPECT_EQ(m.IndicatorAttr(QStringLiteral("B100"), 2012), 5);  // before the year chosen
}

TEST(ForecastEditing, StartingValuesAndTheDebtRecomputeTheHorizon)
{
    TForecastModel m = seeded(2011, 2012);
    ASSERT_TRUE(m.TypeAmount(QStringLiteral("K100"), 2011, d("100")));
    ASSERT_TRUE(m.TypeAmount(QStringLiteral("K100"), 2012, d("100")));
    // The amounts typed above marked the model; cleared, the flag shows what TypeDebt does by
    // itself.
    m.Changed = false;
    ASSERT_TRUE(m.TypeDebt(d("1000")));
    EXPECT_TRUE(m.Changed);
    // The debt carries from year to year: 1000 plus the 100 of 2011 plus the 100 of 2012 gives
    // 1200.
    EXPECT_EQ(m.Amount(QStringLiteral("M100"), 2012).toString(), QStringLiteral("1200.0000"));

    ASSERT_TRUE(m.TypeStartingValue(srA110, 2010, d("300")));
    ASSERT_TRUE(m.TypeStartingValue(srA100, 2010, d("1000")));
    ASSERT_TRUE(m.TypeStartingValue(srS100, 2010, d("60")));
    // The ratio is (300 - 60) / 1000 in percent, which gives 24.
    EXPECT_NEAR(double(m.StartingRatio(2010)), 24.0, 1e-12);
    // This is the mean of the three years before 2011. With nothing entered for 2008 and 2009 they
    // count as 0, so (0 + 0 + 24) / 3 gives 8.
    EXPECT_NEAR(double(m.Ratio(QStringLiteral("O110"), 2011)), 8.0, 1e-12);
    // Starting values belong to the years before the horizon, and 2011 is its first year.
    EXPECT_FALSE(m.TypeStartingValue(srA110, 2011, d("1")));  // a horizon year
}

// The function works on plain facts, so no window is needed. Including requires a verified
// version, a resolution with status 1 and no other version adopted; excluding requires an adopted
// version whose resolution is not yet adopted itself.
TEST(ForecastWindow, ButtonsFollowTheVersionAndTheResolution)
{
    const QDate z(2011, 2, 1), w(2011, 2, 2);
    // Each state string has one character per button, X for enabled. For example, X_X__XX_ leaves
    // the tabs, verify, reject and archive enabled, with editing closed once the version is
    // approved.
    const struct {
        const char* what;
        TWpfButtonFacts facts;
        const char* state;  // tabs approve verify include exclude reject archive editing
    } cases[] = {
        {"no version", {false, 1, {}, {}, 1, 0}, "________"},
        {"open", {true, 1, {}, {}, 1, 0}, "XX___XXX"},
        {"approved", {true, 1, z, {}, 1, 0}, "X_X__XX_"},
        {"verified", {true, 1, z, w, 1, 0}, "X__X_XX_"},
        {"verified, another adopted", {true, 1, z, w, 1, 1}, "X____XX_"},
        {"verified, resolution adopted", {true, 1, z, w, 9, 0}, "X____XX_"},
        {"verified, no resolution", {true, 1, z, w, -1, 0}, "X____XX_"},
        {"adopted", {true, 9, z, w, 1, 1}, "X___X___"},
        {"adopted, resolution adopted", {true, 9, z, w, 9, 1}, "X_______"},
        {"rejected", {true, 11, {}, {}, 1, 0}, "X_______"},
        {"archived", {true, 10, z, {}, 1, 0}, "X_______"},
    };
    for (const auto& c : cases) {
        const TWpfButtonState s = UpdateWPFButtonStates(c.facts);
        QString got;
        // The order of this list must match the positions in the state strings; a change to one
        // needs the same change in the other.
        for (bool b : {s.tabs, s.approve, s.verify, s.include, s.exclude, s.reject, s.archive, s.editing}) got += b ? 'X' : '_';
        EXPECT_EQ(got, QLatin1String(c.state)) << c.what;
    }
}

TEST(ForecastWindow, TheHorizonIsTwoFourDigitYearsUpTo2080)
{
    // The message names the first year of the horizon as its lower limit, so one text serves only
    // because all the cases start in 2011.
    const QString refused2011 = QStringLiteral("Rok zakończenia prognozy musi być liczbą z zakresu 2011–2080.");
    // Equal years are allowed and make a horizon of one year. Spaces around a year are ignored,
    // while an empty text, two digits or a letter among the digits is refused.
    const struct {
        const char* od;
        const char* to;
        bool ok;
    } cases[] = {
        {"2011", "2011", true}, {"2011", "2080", true}, {"2011", "2081", false}, {"2011", "2010", false},
        {"2011", "14", false},  {"2011", "20a4", false}, {"2011", "", false},    {"2011", " 2014 ", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckForecastYears(QLatin1String(c.od), QLatin1String(c.to)), c.ok ? QString() : refused2011) << c.to;
}

}  // namespace
}  // namespace tarvo::multiyear
