// The EU project rules without a database: the checks before a project is written, the
// classification path, the task filter, the change editors and the plan versions a copy takes.

#include "multiyear/eufunds/EuProjectRules.h"

#include <gtest/gtest.h>

#include <map>

using namespace tarvo;
using namespace tarvo::multiyear;

namespace {

// Calls the rule functions directly with values built in memory and compares what they return,
// with no database or window involved. Most tests hold a table of named cases and run them in one
// loop, where SCOPED_TRACE puts the case into any failure message. Where a rule needs outside
// data, the test passes a lambda in its place: one finds a classification item by id, the other
// gives the user's right to a unit. The tests share no state, so a case can be added to one table
// without touching the others.
TEST(EuProjectRules, ProjectChecksInTheirOrder)
{
    // Both end dates belong to the programme: a project of exactly these dates passes, while one
    // starting a day earlier, on 2006-12-31, is asked about.
    const TKlasPeriod programme{QDate(2007, 1, 1), QDate(2015, 12, 31)};
    struct Case {
        const char* name;
        TProjektUE project;
        std::optional<TKlasPeriod> klas;
        TProjektCheck check;
        QString message;
        // Left invalid where the dates do not matter, as in the two refusals that come before the
        // date check; the loop then skips the comparison.
        QDate od, to;  // the dates after the check
    };
    // The first row lacks both a code and a position and expects the message about the code, which
    // fixes the order of the checks. Its code is two blanks, so blanks alone count as no code. The
    // row without dates passes no programme period: with one, its filled-in end of 2080-12-31
    // would lie past 2015 and give AskOutside, as in the row with the open end.
    const Case cases[] = {
        {"no code before anything else", {QStringLiteral("  "), false, {}, {}}, programme, TProjektCheck::Refused, kProjektNoKod, {}, {}},
        {"no position", {QStringLiteral("P1"), false, {}, {}}, programme, TProjektCheck::Refused, kProjektNoKlas, {}, {}},
        {"no dates: 1 January of the budget year to the open end", {QStringLiteral("P1"), true, {}, {}}, std::nullopt, TProjektCheck::Ok, {},
         QDate(2010, 1, 1), QDate(2080, 12, 31)},
        {"end before start", {QStringLiteral("P1"), true, QDate(2011, 1, 1), QDate(2010, 12, 31)}, programme, TProjektCheck::Refused,
         kProjektDates, QDate(2011, 1, 1), QDate(2010, 12, 31)},
        {"one day is a period", {QStringLiteral("P1"), true, QDate(2011, 1, 1), QDate(2011, 1, 1)}, programme, TProjektCheck::Ok, {},
         QDate(2011, 1, 1), QDate(2011, 1, 1)},
        {"inside the programme", {QStringLiteral("P1"), true, QDate(2007, 1, 1), QDate(2015, 12, 31)}, programme, TProjektCheck::Ok, {},
         QDate(2007, 1, 1), QDate(2015, 12, 31)},
        {"open end reaches past the programme", {QStringLiteral("P1"), true, QDate(2010, 1, 1), {}}, programme, TProjektCheck::AskOutside,
         kProjektOutsideProgramme, QDate(2010, 1, 1), QDate(2080, 12, 31)},
        {"starts before the programme", {QStringLiteral("P1"), true, QDate(2006, 12, 31), QDate(2010, 1, 1)}, programme,
         TProjektCheck::AskOutside, kProjektOutsideProgramme, QDate(2006, 12, 31), QDate(2010, 1, 1)},
        {"position not found asks nothing", {QStringLiteral("P1"), true, QDate(2000, 1, 1), QDate(2090, 1, 1)}, std::nullopt,
         TProjektCheck::Ok, {}, QDate(2000, 1, 1), QDate(2090, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // CheckProjektUE writes the missing dates into its argument, so it gets a copy of the
        // constant case, and the date checks below read that copy.
        TProjektUE p = c.project;
        const TProjektVerdict v = CheckProjektUE(p, 2010, c.klas);
        EXPECT_EQ(v.check, c.check);
        EXPECT_EQ(v.message, c.message);
        if (c.od.isValid()) EXPECT_EQ(p.dataOd, c.od);
        if (c.to.isValid()) EXPECT_EQ(p.dataDo, c.to);
    }
}

TEST(EuProjectRules, ClassificationPathEndsAtTheRootAMissingParentOrACycle)
{
    // id -> (parent, kod); 7 and 8 name each other.
    const std::map<int, std::pair<int, QString>> tree = {
        {1, {0, QStringLiteral("FS")}}, {2, {1, QStringLiteral("PO")}}, {3, {2, QStringLiteral("OŚ")}},
        {5, {99, QStringLiteral("X")}}, {7, {8, QStringLiteral("A")}},  {8, {7, QStringLiteral("B")}},
    };
    // An unknown id gives nullopt, and that is what ends a path. It happens for the parent 0 of a
    // root, for the missing parent 99 and for the unknown start 42.
    const auto find = [&](int id) -> std::optional<TKlasStep> {
        const auto it = tree.find(id);
        if (it == tree.end()) return std::nullopt;
        return TKlasStep{id, 0, it->second.first, 0, it->second.second};
    };
    struct Case {
        int from;
        std::vector<int> path;
    };
    // From 3 the path climbs 3, 2, 1 and stops at parent 0. From 5 it keeps 5 itself, though its
    // parent 99 is not found. From 7 it goes to 8, whose parent 7 is already in the path, so it
    // ends as 7, 8 instead of looping for ever.
    const Case cases[] = {{3, {3, 2, 1}}, {1, {1}}, {0, {}}, {42, {}}, {5, {5}}, {7, {7, 8}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        std::vector<int> ids;
        for (const TKlasStep& s : KlasPath(c.from, find)) ids.push_back(s.id);
        EXPECT_EQ(ids, c.path);
    }
}

TEST(EuProjectRules, TaskFilter)
{
    // Unit 10 written by the user, 20 read only, 30 not granted.
    const auto rights = [](int unit) { return unit == 10 ? 5 : unit == 20 ? 3 : 1; };
    // Covers the whole of 2010 without starting or ending in it, so a filter that looked only at
    // the year of either date would wrongly drop it.
    const TUeTaskRow inYear{10, 4, QDate(2009, 3, 1), QDate(2011, 6, 30)};
    struct Case {
        const char* name;
        TTaskFilter filter;
        TUeTaskRow task;
        bool shown;
    };
    constexpr core::TUnitListScope Readable = core::TUnitListScope::Readable, Writable = core::TUnitListScope::Writable;
    // A filter holds the year, the budget-year tick, the chosen unit (empty for any), the project,
    // the scope and the rights. Right 5 passes both scopes, 3 only Readable and 1 neither. With
    // the tick on, one shared day is enough: a task ending on 2010-01-01 is shown, one ending on
    // 2009-12-31 is not.
    const Case cases[] = {
        {"all units, any year", {2010, false, {}, 4, Readable, rights}, inYear, true},
        {"another project", {2010, false, {}, 5, Readable, rights}, inYear, false},
        {"budget year only: spans it", {2010, true, {}, 4, Readable, rights}, inYear, true},
        {"budget year only: ended the year before", {2010, true, {}, 4, Readable, rights}, {10, 4, QDate(2008, 1, 1), QDate(2009, 12, 31)}, false},
        {"budget year only: starts the year after", {2010, true, {}, 4, Readable, rights}, {10, 4, QDate(2011, 1, 1), QDate(2012, 1, 1)}, false},
        {"budget year only: ends on 1 January", {2010, true, {}, 4, Readable, rights}, {10, 4, QDate(2008, 1, 1), QDate(2010, 1, 1)}, true},
        {"later years ignored without the tick", {2010, false, {}, 4, Readable, rights}, {10, 4, QDate(2011, 1, 1), QDate(2012, 1, 1)}, true},
        {"chosen unit", {2010, false, 10, 4, Readable, rights}, inYear, true},
        {"another unit chosen", {2010, false, 20, 4, Readable, rights}, inYear, false},
        {"read-only unit while not limited", {2010, false, {}, 4, Readable, rights}, {20, 4, {}, {}}, true},
        {"unit not granted", {2010, false, {}, 4, Readable, rights}, {30, 4, {}, {}}, false},
        {"read-only unit while limited to written ones", {2010, false, {}, 4, Writable, rights}, {20, 4, {}, {}}, false},
        {"written unit while limited", {2010, false, {}, 4, Writable, rights}, inYear, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TaskShown(c.filter, c.task), c.shown);
    }
}

TEST(EuProjectRules, ChangeEditorsAndNewRows)
{
    const Decimal before = Decimal::fromInt(250, 2);
    const Decimal hundred = Decimal::fromInt(100, 2);
    EXPECT_EQ(ChangeAmount(TUeChangeEditor::Increase, hundred, before), hundred);
    // The amount to take off is entered as a positive number and stored with its sign turned.
    EXPECT_EQ(ChangeAmount(TUeChangeEditor::Decrease, Decimal::fromInt(40, 2), before), Decimal::fromInt(-40, 2));
    EXPECT_EQ(ChangeAmount(TUeChangeEditor::After, before, before), Decimal::fromInt(0, 2));  // a row of 0, kept
    // The After editor takes the target, not the difference: 200 wanted where 250 stands gives a
    // change of -50.
    EXPECT_EQ(ChangeAmount(TUeChangeEditor::After, Decimal::fromInt(200, 2), before), Decimal::fromInt(-50, 2));
    // Only equal numbers edit the row in place; 6 against 7 appends a new row and leaves the
    // existing one alone.
    EXPECT_EQ(ChangeWriteFor(7, 7), TChangeWrite::EditRow);
    EXPECT_EQ(ChangeWriteFor(0, 7), TChangeWrite::AppendRow);  // a placeholder
    EXPECT_EQ(ChangeWriteFor(6, 7), TChangeWrite::AppendRow);
    EXPECT_EQ(NewLimitKind(QStringLiteral("PB")), QStringLiteral("P"));
    // A trailing blank in the code must not change the kind.
    EXPECT_EQ(NewLimitKind(QStringLiteral("PB ")), QStringLiteral("P"));
    EXPECT_EQ(NewLimitKind(QStringLiteral("KP")), QStringLiteral("Z"));
    EXPECT_EQ(PlanStatusText(10), QStringLiteral("robocza archiwalna"));
    // A status without a text gives an empty string; Qt compares null and empty strings as equal,
    // so either would pass.
    EXPECT_EQ(PlanStatusText(5), QString());
}

TEST(EuProjectRules, OnePlanVersionPerUnit)
{
    struct Case {
        const char* name;
        std::vector<TPlanVersion> versions;
        std::vector<int> taken;
    };
    // Each version is its id, its unit, its number and its status; the result lists ids. Status
    // decides before number: in the second row number 5 with status 1 loses to number 2 with
    // status 0. Number counts only between equals, so of the working versions 1, 4 and 2 the one
    // numbered 4 is taken. Status 10 is never copied, so in the sixth row unit 20 gives its
    // version 1 although version 2 is higher.
    const Case cases[] = {
        {"adopted before final and working", {{1, 10, 1, 1}, {2, 10, 2, 0}, {3, 10, 3, 9}}, {3}},
        {"final before working", {{1, 10, 5, 1}, {2, 10, 2, 0}}, {2}},
        {"the highest working", {{1, 10, 1, 1}, {2, 10, 4, 1}, {3, 10, 2, 1}}, {2}},
        {"an archived copy never, even alone", {{1, 10, 1, 10}}, {}},
        {"archived beside final: the final once", {{1, 10, 1, 0}, {2, 10, 2, 10}}, {1}},
        {"each unit its own", {{1, 10, 1, 9}, {2, 20, 1, 1}, {3, 20, 2, 10}}, {1, 2}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Vectors compare element by element, so the order of the units in the result is checked
        // too.
        EXPECT_EQ(CopiedPlanVersions(c.versions), c.taken);
    }
}

}  // namespace
