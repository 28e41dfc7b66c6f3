#include "dictionaries/dtmSlwB.h"
#include "dictionaries/units/UnitPeriod.h"

#include <gtest/gtest.h>

using tarvo::dictionaries::TUnitPeriod;
using tarvo::dictionaries::UnitMeets;

// A unit is offered for a budget year's documents when it exists on some day of the year, and for
// a dated document when it exists on that date; both bounds inclusive, an empty date open.
TEST(UnitPeriodRule, AUnitIsOfferedWhenItsValidityMeetsTheYearOrTheDate)
{
    struct Case {
        QVariant dpocz, dkon;
        TUnitPeriod period;
        bool offered;
    };
    const QVariant none;
    const TUnitPeriod y2005 = TUnitPeriod::Year(2005);
    const Case cases[] = {
        {QDate(2005, 3, 1), QDate(2080, 12, 31), y2005, true},              // created during the year
        {QDate(2001, 1, 1), QDate(2005, 6, 30), y2005, true},               // liquidated during it
        {QDate(2005, 12, 31), none, y2005, true},                           // created on its last day
        {QDate(2006, 1, 1), none, y2005, false},                            // created the day after it
        {QDate(2001, 1, 1), QDate(2005, 1, 1), y2005, true},                // liquidated on its first day
        {QDate(2001, 1, 1), QDate(2004, 12, 31), y2005, false},             // liquidated on its eve
        {QDate(2005, 4, 1), QDate(2005, 4, 30), y2005, true},               // a month of it
        {none, none, y2005, true},                                          // open start and end
        {none, QDate(2004, 6, 30), y2005, false},
        {QDate(2006, 1, 2), none, TUnitPeriod::Year(2006), true},
        {QDate(2005, 3, 1), none, TUnitPeriod::Day(QDate(2005, 2, 28)), false},  // a dated document
        {QDate(2005, 3, 1), none, TUnitPeriod::Day(QDate(2005, 3, 1)), true},
        {none, QDate(2005, 12, 30), TUnitPeriod::Day(QDate(2005, 12, 30)), true},
        {none, QDate(2005, 12, 30), TUnitPeriod::Day(QDate(2005, 12, 31)), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnitMeets(c.dpocz, c.dkon, c.period), c.offered)
            << c.dpocz.toString().toStdString() << " " << c.dkon.toString().toStdString() << " " << c.period.Text().toStdString();
    EXPECT_EQ(TUnitPeriod::Year(2026).Text(), QStringLiteral("w roku 2026"));
    EXPECT_EQ(TUnitPeriod::Day(QDate(2026, 10, 31)).Text(), QStringLiteral("w dniu 31.10.2026"));
}

// A window's own statement of a shared dataset lasts as long as the window.
TEST(ReplacedStatement, TheModulesStatementIsBackAfterTheWindow)
{
    tarvo::db::Connection unconnected;
    tarvo::data::QueryDataSet ds(unconnected, QStringLiteral("SELECT * FROM PB_ZADANIA"));
    {
        tarvo::dictionaries::TReplacedStatement own(ds, QStringLiteral("SELECT * FROM PB_ZADANIA WHERE ID_JB = :ID_JB"));
        EXPECT_EQ(ds.Sql(), QStringLiteral("SELECT * FROM PB_ZADANIA WHERE ID_JB = :ID_JB"));
    }
    EXPECT_EQ(ds.Sql(), QStringLiteral("SELECT * FROM PB_ZADANIA"));
}
