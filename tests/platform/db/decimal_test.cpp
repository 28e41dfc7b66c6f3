// Exact decimals: parsing user and database text, formatting, rounding half away from zero (and
// half to even from doubles).
#include "platform/db/Decimal.h"
#include "platform/db/DecimalRange.h"

#include <gtest/gtest.h>
#include <functional>
#include <limits>

using tarvo::Decimal;

// Checks Decimal, a 64-bit count of units together with a scale, so that Decimal(12345, 4) is
// 1.2345. Values enter from text, doubles, whole numbers or another scale, and most checks compare
// the printed form, which shows the amount and its scale at once. Input that cannot be held is
// refused in two ways: parse and TryDecimalFromDouble return an empty optional, while the other
// conversions throw DecimalRangeError. The tests are tables of cases in which a null expected text
// marks a refusal.
TEST(Decimal, ParsesFormatsAndRounds)
{
    // Point and comma both separate decimals, and spaces may group digits. Rounding looks at the
    // whole text once: 2.49999 at scale 0 is 2, where rounding digit by digit would reach 2.5 and
    // then 3. A carry may lengthen the number, as in 99999999999999.99995, and a negative value
    // that rounds to zero loses its minus sign.
    struct Case {
        const char* text;
        int scale;
        const char* expected;  // nullptr: refused
    } cases[] = {
        {"0", 4, "0.0000"},
        {"-123.45", 4, "-123.4500"},
        {"-123,45", 2, "-123.45"},
        {"1 234 567,891", 2, "1234567.89"},
        {"  +7 ", 0, "7"},
        {".5", 1, "0.5"},
        {"2.5", 0, "3"},
        {"-2.5", 0, "-3"},
        {"2.49999", 0, "2"},
        {"0.00005", 4, "0.0001"},
        {"-0.00004", 4, "0.0000"},
        {"99999999999999.99995", 4, "100000000000000.0000"},
        {"922337203685477.5807", 4, "922337203685477.5807"},
        {"922337203685477.5808", 4, nullptr},  // past the int64 range
        {"", 4, nullptr},
        {"-", 4, nullptr},
        {"1.2.3", 4, nullptr},
        {"12a", 4, nullptr},
        {"1e5", 4, nullptr},
        {" 1 000", 0, "1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Decimal> d = Decimal::parse(QString::fromUtf8(c.text), c.scale);
        if (!c.expected) {
            EXPECT_FALSE(d.has_value()) << d->toString().toStdString();
            continue;
        }
        // Stops the test here, because the lines below dereference the optional.
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->toString().toStdString(), c.expected);
        // The scale is the one asked for, even when the text has fewer decimals: "0" at scale 4 is
        // 0.0000.
        EXPECT_EQ(d->scale(), c.scale);
    }
}

TEST(Decimal, RescalesConvertsAndCompares)
{
    // Going to a smaller scale rounds halves away from zero: 12350 units at scale 4 are 1.2350 and
    // become 1.24, while 1.2345 becomes 1.23. INT64_MIN is printed at its own scale because its
    // magnitude does not fit in a signed 64-bit integer, so formatting cannot simply negate it.
    struct Case {
        Decimal value;
        int scale;
        const char* expected;
    } cases[] = {
        {Decimal(12345, 4), 2, "1.23"},
        {Decimal(12350, 4), 2, "1.24"},
        {Decimal(-12350, 4), 2, "-1.24"},
        {Decimal(-5, 1), 0, "-1"},
        {Decimal(7, 0), 4, "7.0000"},
        {Decimal(INT64_MIN, 4), 4, "-922337203685477.5808"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.rescaled(c.scale).toString().toStdString(), c.expected);

    // The double sum is slightly more than 0.3; rounding to four places removes the binary error.
    EXPECT_EQ(Decimal::fromDouble(0.1 + 0.2, 4).toString(), "0.3000");
    EXPECT_EQ(Decimal::fromDouble(-1.00005, 4).toString(), "-1.0001");
    // fromInt takes a whole number, not units: -3 at scale 2 is stored as -300 units.
    EXPECT_EQ(Decimal::fromInt(-3, 2).toString(), "-3.00");
    EXPECT_DOUBLE_EQ(Decimal(-12345, 2).toDouble(), -123.45);

    // Comparison goes by value and not by units: 150 at scale 2 and 15 at scale 1 are both 1.5.
    EXPECT_EQ(Decimal(150, 2), Decimal(15, 1));
    EXPECT_LT(Decimal(149, 2), Decimal(15, 1));
    // The result takes the larger scale of the two: 0.1 becomes 10 units at scale 2, and 10 + 2
    // gives 0.12.
    EXPECT_EQ((Decimal(1, 1) + Decimal(2, 2)).toString(), "0.12");
    EXPECT_EQ((Decimal(1, 1) - Decimal(2, 2)).toString(), "0.08");
    Decimal sum;
    for (int i = 0; i < 10; ++i) sum += Decimal(1000, 4);  // ten times 0.1 is exactly 1
    EXPECT_EQ(sum, Decimal::fromInt(1));
}

// Amounts read from DOUBLE PRECISION become currency with halves to even; values off the half
// (in their binary form) round to the nearer side either way.
TEST(Decimal, HalfEvenFromDouble)
{
    struct Case {
        double value;
        int scale;
        const char* halfEven;
        const char* awayFromZero;
    };
    // Values such as 0.5, 0.125 and 0.375 are exact in binary, so they are true halves. At scale
    // 2, 0.125 is 12.5 units and goes to 12 (even) or 13 (away), while 0.375 is 37.5 units and
    // goes to 38 both ways.
    const Case cases[] = {
        {0.5, 0, "0", "1"},          {1.5, 0, "2", "2"},          {2.5, 0, "2", "3"},
        {-2.5, 0, "-2", "-3"},       {-3.5, 0, "-4", "-4"},       {0.125, 2, "0.12", "0.13"},
        {0.375, 2, "0.38", "0.38"},  {-0.125, 2, "-0.12", "-0.13"}, {1200.5, 0, "1200", "1201"},
        {0.1 + 0.2, 4, "0.3000", "0.3000"}, {-150.0, 4, "-150.0000", "-150.0000"},
        {1.00006, 4, "1.0001", "1.0001"},  {0.0, 4, "0.0000", "0.0000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decimal::fromDoubleHalfEven(c.value, c.scale).toString().toStdString(), c.halfEven) << c.value;
        EXPECT_EQ(Decimal::fromDouble(c.value, c.scale).toString().toStdString(), c.awayFromZero) << c.value;
    }
}

// A double beyond the 64-bit units of its scale, or not finite, is refused with a Polish message
// (it became -922 337 203 685 477.58 through the cast); the edges that fit still convert.
TEST(Decimal, RefusesDoublesNoAmountCanHold)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int scale;
        const char* converted;  // nullptr: refused
        const char* says;       // a part of the refusal
    };
    // The limit applies to units, so it moves with the scale: 1e15 at scale 4 would be 1e19 units,
    // past the maximum of about 9.22e18, but at scale 2 it is 1e17 and fits. 922337203685477.6
    // lies just above the largest amount at scale 4.
    const Case cases[] = {
        {1e15, 4, nullptr, "poza zakresem kwot (od -922337203685477,5807 do 922337203685477,5807)"},
        {1e20, 4, nullptr, "Liczba 1e+20 jest poza zakresem kwot"},
        {-1e20, 2, nullptr, "poza zakresem kwot"},
        {9.3e18, 0, nullptr, "poza zakresem kwot"},
        {922337203685477.6, 4, nullptr, "poza zakresem kwot"},
        {nan, 4, nullptr, "nie jest liczbą"},
        {inf, 4, nullptr, "nie jest liczbą"},
        {-inf, 0, nullptr, "nie jest liczbą"},
        {1e15, 2, "1000000000000000.00", nullptr},
        {900000000000000.0, 4, "900000000000000.0000", nullptr},
        {-900000000000000.0, 4, "-900000000000000.0000", nullptr},
        {9.2e18, 0, "9200000000000000000", nullptr},
    };
    for (const Case& c : cases) {
        // Both roundings must accept and refuse the same values.
        for (const bool halfEven : {false, true}) {
            const auto convert = [&] { return halfEven ? Decimal::fromDoubleHalfEven(c.value, c.scale) : Decimal::fromDouble(c.value, c.scale); };
            if (c.converted) {
                EXPECT_EQ(convert().toString().toStdString(), c.converted) << c.value;
                ASSERT_TRUE(tarvo::TryDecimalFromDouble(c.value, c.scale).has_value()) << c.value;
                continue;
            }
            try {
                const Decimal d = convert();
                ADD_FAILURE() << c.value << " at scale " << c.scale << " became " << d.toString().toStdString();
            } catch (const tarvo::DecimalRangeError& e) {
                EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.says))) << e.text().toStdString();
            }
            // The variant that does not throw must agree with the throwing ones on what fits.
            EXPECT_FALSE(tarvo::TryDecimalFromDouble(c.value, c.scale).has_value()) << c.value;
        }
    }
}

// A whole number or an amount moved to a larger scale beyond the 64-bit units is refused with the
// same message (the product overflowed into another amount); the edges that fit still convert.
TEST(Decimal, RefusesWholeNumbersAndRescalingNoAmountCanHold)
{
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    // The cases sit close to the limits. 922337203685477 at scale 4 is 9223372036854770000 units
    // and fits under 9223372036854775807. Moving 922337203685477580 units from scale 2 to 3
    // multiplies them by ten, to 9223372036854775800, which still fits; -922337203685477581 would
    // become -9223372036854775810, two below the minimum.
    const struct {
        // A function and not a ready value, so that the conversion runs inside the loop, where its
        // exception can be caught, and not while the table is being built.
        std::function<Decimal()> convert;
        const char* what;
        const char* converted;  // nullptr: refused
    } cases[] = {
        {[] { return Decimal::fromInt(9000000000000000000, 2); }, "9e18 at scale 2", nullptr},
        {[] { return Decimal::fromInt(-922337203685478, 4); }, "below the range at scale 4", nullptr},
        {[] { return Decimal::fromInt(min, 1); }, "the smallest 64-bit number at scale 1", nullptr},
        {[] { return Decimal::fromInt(922337203685477, 4); }, "the largest whole amount at scale 4", "922337203685477.0000"},
        {[] { return Decimal::fromInt(max, 0); }, "the largest 64-bit number at scale 0", "9223372036854775807"},
        {[] { return Decimal::fromInt(min, 0); }, "the smallest 64-bit number at scale 0", "-9223372036854775808"},
        {[] { return Decimal(922337203685478, 0).rescaled(4); }, "rescaled past the range", nullptr},
        {[] { return Decimal(-922337203685477581, 2).rescaled(3); }, "rescaled below the range", nullptr},
        {[] { return Decimal(922337203685477580, 2).rescaled(3); }, "rescaled to the edge", "9223372036854775.800"},
    };
    for (const auto& c : cases) {
        if (c.converted) {
            EXPECT_EQ(c.convert().toString().toStdString(), c.converted) << c.what;
            continue;
        }
        try {
            const Decimal d = c.convert();
            ADD_FAILURE() << c.what << " became " << d.toString().toStdString();
        } catch (const tarvo::DecimalRangeError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("jest poza zakresem kwot"))) << e.text().toStdString();
        }
    }
}
