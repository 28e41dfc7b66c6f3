// The days a unit exists, as the imports hold a document's date and the months of its amounts
// against them: both ends belong to the period, a month counts when any of its days does, an empty
// end or one from 2080 on is open.
#include "dictionaries/units/UnitPeriod.h"

#include <gtest/gtest.h>

using namespace tarvo::dictionaries;

TEST(UnitDays, EndsBelongAMonthCountsByAnyDayAndFarEndsAreOpen)
{
    const TUnitDays p = UnitDaysOf(QDate(2009, 7, 1), QDate(2009, 10, 31));
    EXPECT_FALSE(p.Contains(QDate(2009, 6, 30)));
    EXPECT_TRUE(p.Contains(QDate(2009, 7, 1)));
    EXPECT_TRUE(p.Contains(QDate(2009, 10, 31)));
    EXPECT_FALSE(p.Contains(QDate(2009, 11, 1)));
    EXPECT_FALSE(p.CoversMonth(2009, 6));
    EXPECT_TRUE(p.CoversMonth(2009, 7));
    EXPECT_TRUE(p.CoversMonth(2009, 10));
    EXPECT_FALSE(p.CoversMonth(2009, 11));
    EXPECT_EQ(p.Text(), QStringLiteral("od 01.07.2009 do 31.10.2009"));
    // A unit created on the last day of a month exists in it; one liquidated on the first day too.
    EXPECT_TRUE(UnitDaysOf(QDate(2009, 6, 30), QVariant()).CoversMonth(2009, 6));
    EXPECT_TRUE(UnitDaysOf(QVariant(), QDate(2009, 7, 1)).CoversMonth(2009, 7));
    EXPECT_FALSE(UnitDaysOf(QVariant(), QDate(2009, 7, 1)).CoversMonth(2009, 8));

    const TUnitDays open = UnitDaysOf(QDate(2001, 1, 1), QDate(2080, 12, 31));
    EXPECT_TRUE(open.Contains(QDate(2079, 5, 5)));
    EXPECT_EQ(open.Text(), QStringLiteral("od 01.01.2001"));
    EXPECT_EQ(UnitDaysOf(QVariant(), QVariant()).Text(), QString());
    EXPECT_TRUE(UnitDaysOf(QVariant(), QVariant()).Contains(QDate(1999, 1, 1)));
}
