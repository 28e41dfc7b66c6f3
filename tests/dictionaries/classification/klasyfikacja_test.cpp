// The classification's rules over plain values: overlapping periods, the GPW letters, the first
// day of a quarter and the view filter.
#include "dictionaries/classification/dtmKlasyFb.h"

#include <gtest/gtest.h>

using namespace tarvo::dictionaries;

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

}  // namespace

TEST(PeriodsOverlap, ClosedPeriodsWithEmptyDatesEarliest)
{
    const QDate none;
    struct Case {
        const char* what;
        QDate s1, e1, s2, e2;
        bool overlap;
    };
    const Case cases[] = {
        {"second inside the first", d(2010, 1, 1), d(2010, 12, 31), d(2010, 3, 1), d(2010, 4, 30), true},
        {"second encloses the first", d(2010, 3, 1), d(2010, 4, 30), d(2010, 1, 1), d(2010, 12, 31), true},
        {"start of the second within the first", d(2010, 1, 1), d(2010, 6, 30), d(2010, 6, 1), d(2011, 6, 30), true},
        {"end of the second within the first", d(2010, 6, 1), d(2011, 6, 30), d(2010, 1, 1), d(2010, 6, 30), true},
        {"end = start: one shared day", d(2010, 1, 1), d(2010, 12, 31), d(2010, 12, 31), kOpenEnd, true},
        {"start = end: one shared day", d(2010, 12, 31), kOpenEnd, d(2010, 1, 1), d(2010, 12, 31), true},
        {"the next day", d(2010, 1, 1), d(2010, 12, 31), d(2011, 1, 1), kOpenEnd, false},
        {"the day before", d(2011, 1, 1), kOpenEnd, d(2010, 1, 1), d(2010, 12, 31), false},
        {"same single day", d(2010, 5, 5), d(2010, 5, 5), d(2010, 5, 5), d(2010, 5, 5), true},
        {"empty start reaches back to every day", none, d(2010, 12, 31), d(2001, 1, 1), d(2001, 1, 1), true},
        {"empty start, later period", none, d(2010, 12, 31), d(2011, 1, 1), kOpenEnd, false},
        // An empty end is the earliest day: the period lies before its start and holds every
        // period that starts on or before that start.
        {"empty end holds an earlier version", d(2011, 1, 1), none, d(2001, 1, 1), d(2005, 12, 31), true},
        {"empty end, later version", d(2011, 1, 1), none, d(2012, 1, 1), kOpenEnd, false},
        {"both empty", none, none, none, none, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PeriodsOverlap(c.s1, c.e1, c.s2, c.e2), c.overlap) << c.what;
        if (c.s1.isValid() && c.e1.isValid() && c.s2.isValid() && c.e2.isValid())
            EXPECT_EQ(PeriodsOverlap(c.s2, c.e2, c.s1, c.e1), c.overlap) << c.what << " (swapped)";
    }
}

TEST(Gpw, ComposedInTheTableOrderAndReadByPresence)
{
    TGpwFlags gwm;
    gwm.IsG = gwm.IsW = gwm.IsM = true;
    EXPECT_EQ(ComposeGpw(gwm), QStringLiteral("GWM"));
    EXPECT_EQ(ComposeGpw({}), QString());

    // Stored out of order: five flags, written back in order.
    const TGpwFlags five = ReadGpw(QStringLiteral("GMPWZ"));
    EXPECT_TRUE(five.IsG && five.IsP && five.IsW && five.IsZ && five.IsM);
    EXPECT_FALSE(five.IsS);
    EXPECT_EQ(ComposeGpw(five), QStringLiteral("GPWZM"));

    // S is not offered by the window but travels with the row.
    EXPECT_EQ(ComposeGpw(ReadGpw(QStringLiteral("SG"))), QStringLiteral("GS"));
    EXPECT_EQ(ReadGpw(QString()), TGpwFlags{});
    EXPECT_EQ(ReadGpw(QStringLiteral("gpw")), TGpwFlags{});  // the letters are capitals
}

TEST(FirstDayOfQuarter, NewRowsStartWithTheirQuarter)
{
    for (int day = 1; day <= 30; ++day) EXPECT_EQ(FirstDayOfQuarter(d(2011, 11, day)), d(2011, 10, 1)) << day;
    const std::pair<QDate, QDate> cases[] = {
        {d(2011, 1, 1), d(2011, 1, 1)},   {d(2011, 3, 31), d(2011, 1, 1)},  {d(2011, 4, 1), d(2011, 4, 1)},
        {d(2011, 6, 30), d(2011, 4, 1)},  {d(2011, 7, 15), d(2011, 7, 1)},  {d(2011, 12, 31), d(2011, 10, 1)},
        {d(2012, 2, 29), d(2012, 1, 1)},
    };
    for (const auto& [day, first] : cases) EXPECT_EQ(FirstDayOfQuarter(day), first) << day.toString(Qt::ISODate).toStdString();
}

TEST(ViewFilter, YearsOfThePeriodAndDatesWithinIt)
{
    const QVariant none;
    const QVariant start(d(2010, 7, 1)), end(d(2012, 3, 31));
    TViewFilter all;
    EXPECT_TRUE(all.Shows(start, end));
    EXPECT_TRUE(all.Shows(none, none));

    struct YearCase {
        const char* year;
        bool shown;
    };
    // Partial years at both ends count.
    const YearCase years[] = {{"2009", false}, {"2010", true}, {"2011", true}, {"2012", true}, {"2013", false},
                              {"abc", true},   {"", true},     {"20.1", true}, {" 2011 ", true}};
    for (const YearCase& c : years) {
        TViewFilter f{TViewFilterKind::Year, QLatin1String(c.year), {}};
        EXPECT_EQ(f.Shows(start, end), c.shown) << c.year;
    }

    struct DateCase {
        QDate date;
        bool shown;
    };
    const DateCase dates[] = {{d(2010, 6, 30), false}, {d(2010, 7, 1), true}, {d(2012, 3, 31), true}, {d(2012, 4, 1), false}};
    for (const DateCase& c : dates) {
        TViewFilter f{TViewFilterKind::Date, {}, c.date};
        EXPECT_EQ(f.Shows(start, end), c.shown) << c.date.toString(Qt::ISODate).toStdString();
    }

    // An empty end is the earliest day, so such a row is valid at no date and in no year.
    const TViewFilter year{TViewFilterKind::Year, QStringLiteral("2011"), {}};
    const TViewFilter date{TViewFilterKind::Date, {}, d(2011, 5, 5)};
    EXPECT_FALSE(year.Shows(start, none));
    EXPECT_FALSE(date.Shows(start, none));
    EXPECT_TRUE(year.Shows(none, end));
    EXPECT_TRUE(date.Shows(none, end));
}
