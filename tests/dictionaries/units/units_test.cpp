#include "dictionaries/dtmSlwB.h"

#include <gtest/gtest.h>

using tarvo::dictionaries::UnitExistsWholeYear;

// A unit is listed for a budget year only when it exists from 1 January to 31 December.
TEST(UnitYearFilter, WholeYearOnly)
{
    struct Case {
        QVariant dpocz, dkon;
        int year;
        bool listed;
    };
    const QVariant none;
    const Case cases[] = {
        {QDate(2005, 3, 1), QDate(2080, 12, 31), 2005, false},  // created during the year
        {QDate(2005, 3, 1), QDate(2080, 12, 31), 2006, true},
        {QDate(2001, 1, 1), QDate(2005, 12, 30), 2005, false},  // dissolved before its end
        {QDate(2001, 1, 1), QDate(2005, 12, 31), 2005, true},
        {QDate(2005, 1, 1), QDate(2005, 12, 31), 2005, true},   // both bounds inclusive
        {QDate(2001, 1, 1), QDate(2005, 12, 31), 2006, false},
        {none, none, 2005, true},                                // empty dates: open start and end
        {none, QDate(2004, 6, 30), 2005, false},
        {QDate(2006, 1, 2), none, 2006, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnitExistsWholeYear(c.dpocz, c.dkon, c.year), c.listed)
            << c.dpocz.toString().toStdString() << " " << c.dkon.toString().toStdString() << " " << c.year;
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
