// The field texts of the exchange file: numbers and dates as the peer writes and reads them,
// whatever the locale, and the parsers' refusals.
#include "exchange/codec/FieldText.h"
#include "exchange/codec/SeekInXMLFile.h"

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

// Runs tables of values through the float and decimal formatters and parsers, then tries the
// integer, date and time parsers at their limits. The parsers return an optional that is empty on
// refusal, so a bad text never yields a number. The last test searches a small byte buffer by
// offset. Floats switch to exponent form at 1E15 and below 0.00001.
TEST(ExchangeFieldText, FloatsInGeneralFormatWith15Digits)
{
    const struct {
        double v;
        const char* text;
    } cases[] = {
        {0, "0"},           {1234.5, "1234.5"},     {0.1, "0.1"},           {1e20, "1E20"},
        {-0.000001, "-1E-6"}, {0.00001, "0.00001"}, {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},     {-2.5, "-2.5"},         {1.0 / 3, "0.333333333333333"}, {2.0 / 3, "0.666666666666667"},
        {1.5e-300, "1.5E-300"}, {100, "100"},       {0.1 + 0.2, "0.3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFloat(c.v), QByteArray(c.text)) << c.text;
        const auto back = ParseFloat(c.text);
        ASSERT_TRUE(back) << c.text;
        EXPECT_EQ(FormatFloat(*back), QByteArray(c.text));
    }
}

TEST(ExchangeFieldText, DecimalsExactly)
{
    // Decimal takes the digits and the number of decimals: 12345678901234 with 2 is
    // 123456789012.34. At four decimals the largest 64-bit integer gives 922337203685477.5807, so
    // .5808 is refused.
    const struct {
        const char* text;
        std::optional<Decimal> v;
        const char* written;  // nullptr: the text itself
    } cases[] = {
        {"123456789012.34", Decimal(12345678901234, 2), nullptr},
        {"-0.0001", Decimal(-1, 4), nullptr},
        {"1234.5000", Decimal(12345, 1), "1234.5"},
        {"0", Decimal(0, 0), nullptr},
        {"-0.000", Decimal(0, 3), "0"},
        {"1E3", Decimal(1000, 0), "1000"},
        {"1.5E-2", Decimal(15, 3), "0.015"},
        {"922337203685477.5807", Decimal(9223372036854775807LL, 4), nullptr},
        {"922337203685477.5808", std::nullopt, nullptr},
        {"1,5", std::nullopt, nullptr},
        {"1 000", std::nullopt, nullptr},
        {"", std::nullopt, nullptr},
        {".", std::nullopt, nullptr},
        {"-", std::nullopt, nullptr},
        {"1E999", std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = ParseDecimal(c.text);
        EXPECT_EQ(v.has_value(), c.v.has_value());
        // A refused text has no value to compare or write back.
        if (!v || !c.v) continue;
        EXPECT_EQ(*v, *c.v);
        EXPECT_EQ(FormatDecimal(*v), QByteArray(c.written ? c.written : c.text));
    }
}

TEST(ExchangeFieldText, ParsersTakeOnlyTheirForms)
{
    // The lowest value's magnitude is one more than the highest positive value, so the same digits
    // pass with a minus and fail without it.
    EXPECT_EQ(ParseInteger("-9223372036854775808"), std::optional<qint64>(std::numeric_limits<qint64>::min()));
    EXPECT_FALSE(ParseInteger("9223372036854775808"));
    for (const char* bad : {"", "-", "1.0", " 1", "1 ", "0x10", "1e3"}) EXPECT_FALSE(ParseInteger(bad)) << bad;
    // 1e400 lies beyond a double's range of about 1.8e308.
    for (const char* bad : {"", "1,5", "nan", "inf", "1e", "--1", "1.2.3", "1e400"}) EXPECT_FALSE(ParseFloat(bad)) << bad;
    // Month and day may have one digit, but a blank after the date or a fifth digit in the year is
    // refused.
    EXPECT_EQ(ParseDate("2009-3-7"), std::optional<QDate>(QDate(2009, 3, 7)));
    for (const char* bad : {"2009-02-30", "2009/03/07", "17.03.2009", "2009-03-07 ", "20090-03-07"}) EXPECT_FALSE(ParseDate(bad)) << bad;
    // A date alone means midnight, and the seconds may be left out.
    EXPECT_EQ(ParseDateTime("2009-03-17"), std::optional<QDateTime>(QDateTime(QDate(2009, 3, 17), QTime(0, 0))));
    EXPECT_EQ(ParseDateTime("2009-03-17 14:05"), std::optional<QDateTime>(QDateTime(QDate(2009, 3, 17), QTime(14, 5))));
    EXPECT_FALSE(ParseDateTime("2009-03-17 25:00:00"));
    EXPECT_FALSE(ParseTime("14:05:09 PM"));
}

TEST(ExchangeSearch, FindsTagsWithoutRegardToCaseAndPolishLetters)
{
    // "<ŁĄKA>" and "<łąka>" in Windows-1250.
    const QByteArray bytes("xx<\xb3\xb9ka> <ROW> <row>");
    TSeekInXMLFile view;
    view.SetBytes(bytes);
    // Bytes A3 and A5 must match B3 and B9, which folding ASCII letters alone would miss.
    EXPECT_EQ(view.Search("<\xa3\xa5KA>", 0, bytes.size()), 2);
    EXPECT_EQ(view.Search("<row>", 0, bytes.size()), 9);
    EXPECT_EQ(view.Search("<row>", 10, bytes.size()), 15);
    // Search's end is exclusive: the match fills offsets 15 to 19 and would need an end of 20.
    EXPECT_EQ(view.Search("<row>", 10, 19), -1) << "the match must lie wholly inside";
    // A start below zero and an end past the buffer are cut to the buffer.
    EXPECT_EQ(view.Search("<row>", -5, 1000), 9);
    EXPECT_EQ(view.Search("", 0, 10), -1);
    EXPECT_EQ(view.Search("<row>", 10, 5), -1);
    view.CaseSensitive = true;
    EXPECT_EQ(view.Search("<row>", 0, bytes.size()), 15);
    // Here the end is inclusive, unlike Search's: offsets 2 to 7 give six bytes.
    EXPECT_EQ(view.CopyRange(2, 7), QByteArray("<\xb3\xb9ka>"));
    EXPECT_EQ(view.CopyRange(15, 1000), QByteArray("<row>"));
    view.CloseFile();
    EXPECT_EQ(view.Search("<row>", 0, 100), -1);
}
