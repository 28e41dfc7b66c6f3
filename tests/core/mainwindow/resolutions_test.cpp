/*
 * Checks the rules behind the resolution lists as plain functions, without a database: which rows
 * the filter accepts, the date of a plan project and the text made from a kind and a type. Values
 * are passed as QVariant, so null columns are covered too.
 */
#include "core/mainwindow/Resolutions.h"

#include <gtest/gtest.h>

using namespace tarvo::core;

TEST(UchwalyFilter, RowsShownByStatusSetAndTypeBoxes)
{
    const quint16 all = StatusSetFromBoxes(true, true, true, true);
    const quint16 openOnly = StatusSetFromBoxes(false, true, false, false);
    struct Case {
        const char* what;
        TUchwalyFilter filter;
        QVariant status, podtyp;
        bool shown;
    };
    // Filters are written as on/off, status set, resolutions box, orders box. Status n needs bit n
    // of a 16-bit set, so 16 and -1 are refused even with 0xFFFF.
    const Case cases[] = {
        {"filter off shows anything", {false, 0, false, false}, 77, 9, true},
        {"on before any button: empty set", {true, 0, true, true}, 1, 0, false},
        {"adopted is bit 9", {true, all, true, true}, 9, 0, true},
        {"status outside the boxes", {true, all, true, true}, 5, 0, false},
        {"status above 15", {true, 0xFFFF, true, true}, 16, 0, false},
        {"negative status", {true, 0xFFFF, true, true}, -1, 0, false},
        {"null status", {true, all, true, true}, QVariant(), 0, false},
        {"status not ticked", {true, openOnly, true, true}, 0, 0, false},
        {"resolutions box admits 0,1,2,7,8", {true, all, true, false}, 1, 7, true},
        {"resolutions box refuses an order", {true, all, true, false}, 1, 3, false},
        {"orders box alone admits 3", {true, all, false, true}, 1, 3, true},
        {"orders box alone refuses a resolution", {true, all, false, true}, 1, 8, false},
        {"request type 9 never shown", {true, all, true, true}, 1, 9, false},
        {"null type never shown", {true, all, true, true}, 1, QVariant(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.filter.Accepts(c.status, c.podtyp), c.shown) << c.what;
}

TEST(UchwalyFilter, PlanProjectDateIsFifteenthOfNovemberBefore)
{
    EXPECT_EQ(PlanProjectDate(QStringLiteral("2011")), QDate(2010, 11, 15));
    EXPECT_FALSE(PlanProjectDate(QString()).isValid());
}

TEST(UchwalyTexts, KindsOutsideTheListHaveNoPrefix)
{
    // The list shows plan and correction kinds only; the texts still hold for anything else.
    EXPECT_EQ(UchwalaTypText(QStringLiteral("XX"), 2, false), QStringLiteral(" - uchwała"));
    // PB has a prefix in the main list but none here, where the last argument is true. A null type
    // gets a fallback text.
    EXPECT_EQ(UchwalaTypText(QStringLiteral("PB"), QVariant(), true), QStringLiteral(" - autopoprawka"));
}
