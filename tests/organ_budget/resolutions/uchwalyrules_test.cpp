// The rules of the resolutions window: the allowed types of a new resolution, its kind, the type
// list of the description and the controls.

#include "organ_budget/resolutions/UchwalyRules.h"

#include <gtest/gtest.h>

using namespace tarvo::organ_budget;

TEST(UchwalyRules, AllowedTypesFollowWhatTheYearHolds)
{
    // The facts are filled by position. All zeros allow only type 8; a nonzero second number alone
    // allows 0 and 1; a nonzero first or third number allows 2 and 3 even beside a nonzero second,
    // as {1, 1, 0} shows. The default is the last type in the list, and the mode changes only the
    // label.
    struct Case {
        TUchwalyYearFacts facts;
        int mode;
        std::vector<int> types;
        int def;
        const char* label;
    } cases[] = {
        {{0, 0, 0}, umBudget, {8}, 8, "PB - Plan budżetu"},
        {{0, 0, 0}, umForecast, {8}, 8, "PW - Projekt WPF"},
        {{0, 1, 0}, umBudget, {0, 1}, 1, "KP - Korekta planu"},
        {{0, 2, 0}, umForecast, {0, 1}, 1, "KW - Korekta WPF"},
        {{1, 1, 0}, umBudget, {2, 3}, 3, "KP - Korekta planu"},
        {{0, 1, 1}, umForecast, {2, 3}, 3, "KW - Korekta WPF"},
        {{0, 0, 1}, umBudget, {2, 3}, 3, "KP - Korekta planu"},
    };
    for (const Case& c : cases) {
        const TAllowedTypes a = AllowedTypes(c.facts, c.mode);
        EXPECT_EQ(a.types, c.types) << c.label;
        EXPECT_EQ(a.defaultType, c.def) << c.label;
        EXPECT_EQ(a.label, QString::fromUtf8(c.label));
    }
}

TEST(UchwalyRules, KindAndDescriptionTypes)
{
    // The kind follows the chosen type, not the label of the allowed list: type 0 gives PB,
    // although a year that allows 0 is labelled KP.
    EXPECT_EQ(KindFor(0, umBudget), QStringLiteral("PB"));
    EXPECT_EQ(KindFor(8, umForecast), QStringLiteral("PW"));
    EXPECT_EQ(KindFor(1, umBudget), QStringLiteral("KP"));
    EXPECT_EQ(KindFor(3, umForecast), QStringLiteral("KW"));
    // Types 3 and 9 share one list, so either can be changed to the other; type 1 offers only
    // itself.
    EXPECT_EQ(OpisTypes(3), (std::vector<int>{2, 3, 9}));
    EXPECT_EQ(OpisTypes(9), (std::vector<int>{2, 3, 9}));
    EXPECT_EQ(OpisTypes(1), (std::vector<int>{1}));
}

TEST(UchwalyRules, Buttons)
{
    // adopted, empty, editor, adopter -> band, kasuj, zatwierdz, opis, uwagi
    struct Case {
        TUchwalyFacts f;
        // The band and uwagi follow the editor's right alone. Kasuj and opis need that right and
        // zatwierdz the adopter's, and all three go off for an adopted or empty resolution.
        bool band, kasuj, zatw, opis, uwagi;
    } cases[] = {
        {{false, false, true, true}, true, true, true, true, true},
        {{true, false, true, true}, true, false, false, false, true},
        {{false, true, true, true}, true, false, false, false, true},
        {{false, false, false, true}, false, false, true, false, false},
        {{false, false, true, false}, true, true, false, true, true},
    };
    for (const Case& c : cases) {
        const TUchwalyButtons b = UchwalyButtons(c.f);
        EXPECT_EQ(b.newBand, c.band);
        EXPECT_EQ(b.kasuj, c.kasuj);
        EXPECT_EQ(b.zatwierdz, c.zatw);
        EXPECT_EQ(b.opis, c.opis);
        EXPECT_EQ(b.uwagi, c.uwagi);
    }
}

TEST(UchwalyRules, EntryIntoForceFollowsAnEmptyOne)
{
    const QDate day(2012, 3, 5), later(2012, 4, 1);
    // A default QDate is invalid and stands for an empty field, so only then is the first date
    // copied.
    EXPECT_EQ(DataUodAfterDataU(day, QDate()), day);
    EXPECT_EQ(DataUodAfterDataU(day, later), later);
    EXPECT_FALSE(DataUodAfterDataU(QDate(), QDate()).isValid());
}
