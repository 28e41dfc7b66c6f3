/*
 * Checks the SQL text and bound parameters that the three list builders produce, without running
 * any query. The first test is table-driven: a baseline spec is adjusted per case, passed to
 * BuildTaskList, and the result is compared with ordered fragments, forbidden fragments and an
 * exact parameter map. The second test calls the parent and subtask builders directly, since their
 * inputs are plain arguments rather than a spec.
 */
#include "dictionaries/tasks/ZadaniaRules.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tarvo::dictionaries;

namespace {

// One row of the table. Only the listed fragments are checked, so the text may hold others between
// them, whereas params has to name every binding, including those whose fragment is not listed.
struct ListCase {
    const char* name;
    TTaskListSpec spec;
    QStringList fragments;   // in this order in the statement
    QVariantMap params;
    QStringList absent;
};

// Runs the change after the baseline is set, so a case states just its differences and can switch
// versioning off again. The callable must not be empty, because calling an empty std::function
// throws.
TTaskListSpec dictionary(std::function<void(TTaskListSpec&)> change)
{
    TTaskListSpec s;
    s.versioning = true;
    s.historyDate = QDate(2010, 5, 10);
    change(s);
    return s;
}

}  // namespace

TEST(TaskListStatement, FiltersVersioningAndModesGiveFragmentsAndBoundValues)
{
    // Spaces count here, as the match is literal. The date is bound once although it is tested
    // against two columns.
    const QString hist = QStringLiteral("AND ( :HIST_DATE BETWEEN zad.DATAH_OD AND zad.DATAH_DO AND zad.ID_UCHWALY>=0 ) ");
    const QString order = QStringLiteral("order by jb.KOD_JB, zad.KOD_Z");
    // Either current = false or versioning = false is enough to drop HIST_DATE, while TYP_RF stays
    // bound to "R" in both cases.
    const std::vector<ListCase> cases = {
        {"current versions", dictionary([](TTaskListSpec&) {}), {hist, QStringLiteral("AND (zad.ZAD_LEVEL=1) "), order},
         {{"HIST_DATE", QDate(2010, 5, 10)}, {"TYP_RF", "R"}}, {}},
        {"all versions", dictionary([](TTaskListSpec& s) { s.current = false; }), {QStringLiteral("AND zad.TYP_RF=:TYP_RF "), order},
         {{"TYP_RF", "R"}}, {QStringLiteral("HIST_DATE")}},
        {"versioning off", dictionary([](TTaskListSpec& s) { s.versioning = false; }), {order}, {{"TYP_RF", "R"}}, {QStringLiteral("DATAH_OD")}},
        {"mode 5 as the dictionary", dictionary([](TTaskListSpec& s) { s.mode = 5; }), {hist, order},
         {{"HIST_DATE", QDate(2010, 5, 10)}, {"TYP_RF", "R"}}, {}},
        {"every filter",
         dictionary([](TTaskListSpec& s) {
             s.current = false;
             // Filled by position, so a member added or moved in choices shifts the values after
             // it. For example, 7 has to arrive as ID_JB and 11, 12, 13 as GRUPA_WZP, ID_PROG,
             // ID_UE.
             s.choices = {0, true, true, 7, QStringLiteral("B"), 1, QStringLiteral("P"), 11, 12, 13, {}, {}, {}};
         }),
         {QStringLiteral("AND zad.ID_JB=:ID_JB "), QStringLiteral("AND (zad.ZAD_LEVEL=0) "), QStringLiteral("AND zad.RODZAJ=:RODZAJ "),
          QStringLiteral("AND zad.TYP_RF=:TYP_RF "), QStringLiteral("AND zad.PRZEPLYW=:PRZEPLYW "), QStringLiteral("AND zad.TYP_PG=:TYP_PG "),
          QStringLiteral("AND zad.GRUPA_WZP=:GRUPA_WZP "), QStringLiteral("AND zad.ID_PROG=:ID_PROG "), QStringLiteral("AND zad.ID_UE=:ID_UE "), order},
         {{"ID_JB", 7}, {"RODZAJ", "B"}, {"TYP_RF", "F"}, {"PRZEPLYW", "P"}, {"TYP_PG", "P"}, {"GRUPA_WZP", 11}, {"ID_PROG", 12}, {"ID_UE", 13}},
         {}},
        {"material, second flow item", dictionary([](TTaskListSpec& s) {
             s.current = false;
             // The number is an item position and not the bound value: 2 must come out as "W".
             s.choices.flow = 2;
         }),
         {QStringLiteral("AND zad.PRZEPLYW=:PRZEPLYW ")}, {{"TYP_RF", "R"}, {"PRZEPLYW", "W"}}, {}},
        {"mode 1", dictionary([](TTaskListSpec& s) {
             s.mode = 1;
             // Set on purpose although mode 1 must ignore it: neither the ID_ZADANIA condition nor
             // its binding may appear. The baseline's versioning is still on, yet the history
             // condition must be missing too.
             s.idZadania = 5;
             s.idJb = 3;
         }),
         {QStringLiteral("AND zad.ID_JB=:ID_JB ")}, {{"ID_JB", 3}}, {QStringLiteral("ID_ZADANIA="), QStringLiteral("order by"), hist}},
        {"mode 2", dictionary([](TTaskListSpec& s) {
             s.mode = 2;
             s.idZadania = 5;
             s.idJb = 3;
         }),
         {QStringLiteral("AND zad.ID_ZADANIA=:ID_ZADANIA "), QStringLiteral("AND zad.ID_JB=:ID_JB ")}, {{"ID_ZADANIA", 5}, {"ID_JB", 3}},
         {QStringLiteral("ID_ZHIST")}},
        {"mode 3", dictionary([](TTaskListSpec& s) {
             // Same expectations as mode 2; both leave out ID_ZHIST, which mode 4 adds.
             s.mode = 3;
             s.idZadania = 5;
             s.idJb = 3;
         }),
         {QStringLiteral("AND zad.ID_ZADANIA=:ID_ZADANIA "), QStringLiteral("AND zad.ID_JB=:ID_JB ")}, {{"ID_ZADANIA", 5}, {"ID_JB", 3}},
         {QStringLiteral("ID_ZHIST")}},
        {"mode 4", dictionary([](TTaskListSpec& s) {
             s.mode = 4;
             s.idZadania = 5;
             s.idZhist = 2;
             s.idJb = 3;
         }),
         {QStringLiteral("AND zad.ID_ZADANIA=:ID_ZADANIA "), QStringLiteral("AND zad.ID_ZHIST=:ID_ZHIST "), QStringLiteral("AND zad.ID_JB=:ID_JB ")},
         {{"ID_ZADANIA", 5}, {"ID_ZHIST", 2}, {"ID_JB", 3}}, {}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TSqlText t = BuildTaskList(c.spec);
        EXPECT_TRUE(t.sql.startsWith(QStringLiteral("select zad.*, jb.KOD_JB from PB_ZADANIA zad left join PB_S_JB jb on(zad.ID_JB=jb.ID_JB) WHERE 1=1 ")));
        // Each search starts where the last match ended, which enforces order and stops two
        // fragments from matching the same text.
        qsizetype at = 0;
        for (const QString& fr : c.fragments) {
            const qsizetype found = t.sql.indexOf(fr, at);
            EXPECT_GE(found, 0) << fr.toStdString() << " in " << t.sql.toStdString();
            // After a miss the position stays put, so later fragments are still checked from the
            // last good match.
            if (found >= 0) at = found + fr.size();
        }
        for (const QString& a : c.absent) EXPECT_FALSE(t.sql.contains(a)) << a.toStdString();
        // Whole-map equality, so a surplus binding fails just like a missing or wrong one.
        EXPECT_EQ(t.params, c.params) << t.sql.toStdString();
        // No value in the text: no quotes, no digits but those of the fixed "1=1" and level tests.
        QString stripped = t.sql;
        // The history condition's ">=0" is removed as well. Any digit left fails the check below,
        // so an id such as 7 written into the text is caught.
        stripped.remove(QStringLiteral("1=1")).remove(QStringLiteral("ZAD_LEVEL=1")).remove(QStringLiteral("ZAD_LEVEL=0")).remove(QStringLiteral(">=0"));
        EXPECT_FALSE(stripped.contains(QLatin1Char('\''))) << t.sql.toStdString();
        EXPECT_FALSE(stripped.contains(QRegularExpression(QStringLiteral("[0-9]")))) << t.sql.toStdString();
    }
}

TEST(TaskListStatement, ParentAndSubtaskListsBindTheHistoryDateOnlyWithVersioning)
{
    const QDate d(2010, 5, 10);
    // Takes a full label, but just the leading "W" may be bound.
    TSqlText p = BuildParentList(true, d, QStringLiteral("W - wydatki"));
    EXPECT_EQ(p.params, (QVariantMap{{"PRZEPLYW", "W"}, {"HIST_DATE", d}}));
    EXPECT_TRUE(p.sql.endsWith(QStringLiteral("order by zad.KOD_Z")));
    // A valid date is still passed here, which shows that the flag decides, and an empty flow must
    // drop its condition altogether.
    p = BuildParentList(false, d, {});
    EXPECT_TRUE(p.params.isEmpty());
    EXPECT_FALSE(p.sql.contains(QStringLiteral("PRZEPLYW")));
    const TSqlText s = BuildSubtaskList(true, d, 42);
    EXPECT_EQ(s.params, (QVariantMap{{"ZAD_PARENT", 42}, {"HIST_DATE", d}}));
    // With parent id 0 these two conditions contradict each other, so tasks whose ZAD_PARENT is 0
    // are not listed as subtasks.
    EXPECT_TRUE(s.sql.contains(QStringLiteral("ZAD_PARENT=:ZAD_PARENT and ZAD_PARENT<>0 ")));
}
