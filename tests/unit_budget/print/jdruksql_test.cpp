// The print statements as texts: the safe forms every builder keeps over all the options, and the
// pieces whose form the options decide.

#include "unit_budget/print/PrintOptionsProduct.h"

#include "unit_budget/print/BudzetJdrukSql.h"
#include "unit_budget/print/dtmBudzetJdruk.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::unit_budget;

namespace {

// Fields other than kind and typSpr keep the struct's defaults, so a test sets just what it
// examines. "PB" gives the project or budget form; tests of a change pass "KP".
TJdrukOptions options(int kind, const QString& typSpr = QStringLiteral("PB"))
{
    TJdrukOptions o;
    o.kind = kind;
    o.typSpr = typSpr;
    return o;
}

// Relies on PositionsLines putting the ORDER BY clause last, so a line added after it would break
// the ordering test.
QString orderLine(const TJdrukOptions& o)
{
    const QStringList lines = PositionsLines(o, QStringLiteral("W"));
    return lines.last();
}

}  // namespace

// Over every text of every print: no table joined by a comma, no date written as text, no list
// of task ids, no bare WARTOSC in a condition, and no parameter the print does not bind.
TEST(JdrukSql, SafeFormsOverTheWholeProduct)
{
    // Matches a table with an alias followed by a comma, as in "FROM A a, B b".
    const QRegularExpression commaJoin(QStringLiteral(R"(FROM\s+\w+\s+\w+\s*,)"), QRegularExpression::CaseInsensitiveOption);
    // Matches a quoted date with its parts split by a dash, dot or slash, such as '2011-01-31', in
    // either order of year and day.
    const QRegularExpression dateText(QStringLiteral(R"('\d{1,4}[-./]\d{1,2}[-./]\d{1,4}')"));
    // A qualified name such as poz.WARTOSC does not match, because the alias stands between AND
    // and the column.
    const QRegularExpression bareValue(QStringLiteral(R"(AND\s+WARTOSC\s*[<>])"));
    const QRegularExpression param(QStringLiteral(R"(:([A-Za-z_][A-Za-z0-9_]*))"));
    // Kept in upper case because the names found are upper-cased before the lookup; :StatusU is
    // looked up as STATUSU.
    const QStringList known = {"ROK", "ROKB", "STATUSU", "ID_UCHWALY", "ID_JB", "IDSPRAW", "DATA_U", "DATAH", "KOLEJ_U", "ROKU",
                               "IDSPRAW_O", "ID_JB_SLW", "DATA_STAN", "DATA_UCHWB", "DATA_PROJ", "ID_PWYK_UBR", "ID_PWYK_NADZ",
                               "ID_PWYK"};
    // Many option sets build the same text, so each distinct text is checked and counted once.
    QSet<QString> seen;
    int texts = 0;
    // A failed ASSERT inside the lambda returns from the lambda alone: the walk goes on with the
    // next options. The failed text is already in seen, so it is not reported again.
    test::ForEachPrintOptions([&](const TJdrukOptions& o) {
        for (const auto& [name, text] : PrintStatements(o)) {
            if (seen.contains(text.sql)) continue;
            seen.insert(text.sql);
            ++texts;
            const std::string where = name.toStdString() + ": " + text.sql.toStdString();
            ASSERT_FALSE(commaJoin.match(text.sql).hasMatch()) << where;
            ASSERT_FALSE(dateText.match(text.sql).hasMatch()) << where;
            ASSERT_FALSE(bareValue.match(text.sql).hasMatch()) << where;
            // A text that joins the task table as zad must carry the new-task subquery word for
            // word. An inlined id list could outgrow what the server accepts in one IN.
            if (text.sql.contains(QStringLiteral("PB_ZADANIA zad ON"))) {
                ASSERT_TRUE(text.sql.contains(NewTaskIdsQuery())) << where;
            }
            for (auto it = param.globalMatch(text.sql); it.hasNext();) {
                const QString p = it.next().captured(1).toUpper();
                ASSERT_TRUE(known.contains(p)) << p.toStdString() << " in " << where;
            }
        }
    });
    // Guards against a vacuous pass: if the product or PrintStatements yielded few texts, the
    // checks above would hold without proving much.
    EXPECT_GT(texts, 1000);
}

TEST(JdrukSql, FlowListTakesFlowLettersOnly)
{
    // An empty flows takes the fallback. In the last case only the capital D survives; the quote,
    // punctuation and lower-case letters are dropped, so the input cannot close the SQL string.
    struct Case {
        QString flows, fallback, expected;
    } cases[] = {
        {QStringLiteral("DWS"), QStringLiteral("DW"), QStringLiteral("'D','W','S'")},
        {QString(), QStringLiteral("DW"), QStringLiteral("'D','W'")},
        {QString(), QStringLiteral("W"), QStringLiteral("'W'")},
        {QStringLiteral("D'); delete from x --"), QStringLiteral("W"), QStringLiteral("'D'")},
    };
    for (const Case& c : cases) EXPECT_EQ(FlowList(c.flows, c.fallback), c.expected) << c.flows.toStdString();
}

TEST(JdrukSql, GroupIdsAndBudgetPartAreTypedOrFixed)
{
    TJdrukOptions o = options(1);
    o.parGroups = {3, 17};
    o.taskGroup = 42;
    o.typPG = TTypPG::Powiatowa;
    const QString sql = PositionsQuery(o, QStringLiteral("W")).sql;
    // The ids go into the text as numbers, {3, 17} becoming "IN (3, 17)".
    EXPECT_TRUE(sql.contains(QStringLiteral("WHERE grp.ID_GRPAR IN (3, 17) AND grp.PAR=poz.PAR")));
    EXPECT_TRUE(sql.contains(QStringLiteral(" AND zad.GRUPA_WZP = 42 ")));
    EXPECT_TRUE(sql.contains(QStringLiteral(" AND zad.TYP_PG='P' ")));
    o.typPG = TTypPG::None;
    // With None the condition vanishes from the text instead of comparing with an empty value.
    EXPECT_FALSE(PositionsQuery(o, QStringLiteral("W")).sql.contains(QStringLiteral("TYP_PG")));
}

// The ordering of the positions by level: written without the chapter from the start.
TEST(JdrukSql, PositionOrderByLevel)
{
    // For kind 1, level 3 drops ROZDZIAL, level 6 with "Z" also moves KOD_Z ahead of the
    // paragraph, and level 8 moves KOD_Z without the letter but keeps the chapter.
    struct Case {
        int kind, level;
        QString param, order;
    } cases[] = {
        {1, 1, QString(), QStringLiteral(" ORDER BY prze.KOLEJ1, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z ")},
        {1, 3, QString(), QStringLiteral(" ORDER BY prze.KOLEJ1, poz.DZIAL, poz.PAR, poz.PAR4, zad.KOD_Z ")},
        {1, 6, QStringLiteral("Z"), QStringLiteral(" ORDER BY prze.KOLEJ1, poz.DZIAL, zad.KOD_Z, poz.PAR, poz.PAR4 ")},
        {1, 8, QString(), QStringLiteral(" ORDER BY prze.KOLEJ1, poz.DZIAL, poz.ROZDZIAL, zad.KOD_Z, poz.PAR, poz.PAR4 ")},
        // Without the level band the chapter stays.
        {2, 3, QString(), QStringLiteral(" ORDER BY prze.KOLEJ1, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z ")},
    };
    for (const Case& c : cases) {
        TJdrukOptions o = options(c.kind);
        o.level = c.level;
        o.param = c.param;
        EXPECT_EQ(orderLine(o), c.order) << c.kind << "/" << c.level;
    }
}

TEST(JdrukSql, PlanBeforeKeysByLevel)
{
    // One object is changed step by step, so each expectation includes the settings made before
    // it.
    TJdrukOptions o = options(1);
    EXPECT_EQ(PriorPlanKeys(o, TPriorLevel::P), QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4"));
    EXPECT_EQ(PriorPlanKeys(o, TPriorLevel::KodZ), QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4;KOD_Z"));
    o.level = 3;
    EXPECT_EQ(PriorPlanKeys(o, TPriorLevel::P), QStringLiteral("PRZEPLYW;DZIAL;PAR;PAR4"));
    o.param = QStringLiteral("Z");
    // With "Z" the task code precedes the paragraph, so the paragraph's plan before is summed
    // within one task.
    EXPECT_EQ(PriorPlanKeys(o, TPriorLevel::P), QStringLiteral("PRZEPLYW;DZIAL;KOD_Z;PAR;PAR4"));
    // At the same level 3 the KodZ keys keep ROZDZIAL, which the P keys drop, and they end at the
    // task code without the paragraph.
    EXPECT_EQ(PriorPlanKeys(o, TPriorLevel::KodZ), QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;KOD_Z"));
    // "z" is not "Z": the letters are tested as they are written.
    o.param = QStringLiteral("z");
    EXPECT_FALSE(o.UsesTaskCodes());
}

TEST(JdrukSql, LastYearResolutionTakesTheLatest)
{
    const TSqlText t = LastYearResolutionDateQuery(QStringLiteral("2011"), 8);
    // KOLEJ_U settles the order of resolutions passed on the same day.
    EXPECT_TRUE(t.sql.contains(QStringLiteral("ORDER BY DATA_U DESC, KOLEJ_U DESC")));
    // The year before is computed from the text: "2011" gives "2010".
    EXPECT_EQ(t.params.value(QStringLiteral("ROKPOPRZ")).toString(), QStringLiteral("2010"));
    EXPECT_EQ(t.params.value(QStringLiteral("PODTYP")).toInt(), 8);
    const TSqlText d = ExecutionDocumentQuery(5, QDate(2009, 12, 31), true);
    EXPECT_EQ(d.params.value(QStringLiteral("DATAU")).toDate(), QDate(2009, 12, 31));
    EXPECT_TRUE(d.sql.contains(QStringLiteral(" AND wyk.STATUS = 9")));
    // Without the flag no status condition is written, so a document of another status can be
    // taken too.
    EXPECT_FALSE(ExecutionDocumentQuery(5, QDate(2009, 12, 31), false).sql.contains(QStringLiteral("STATUS")));
}

// A change resolution's task-group list admits the printed resolution's own versions and the
// adopted ones of the resolutions before it in the chain (a change earlier on the same day too).
TEST(JdrukSql, ChangeTaskGroupListHasThePrintResolution)
{
    const QString change = TaskGroupListQuery(options(1, QStringLiteral("KP")), QStringLiteral("W")).sql;
    EXPECT_TRUE(change.contains(QStringLiteral("((bj.ID_UCHWALY = :ID_UCHWALY) OR (1 = 1 AND u.ROKB = :ROK AND bj.STATUS = :StatusU")));
    // The comparison is strict, so on an equal date the printed resolution does not count as its
    // own predecessor.
    EXPECT_TRUE(change.contains(QStringLiteral("u.KOLEJ_U < :KOLEJ_U"))) << change.toStdString();
    const QString project = TaskGroupListQuery(options(1), QStringLiteral("W")).sql;
    // A project reads one version by IDSPRAW instead of walking the chain of resolutions.
    EXPECT_TRUE(project.contains(QStringLiteral(" AND bj.IDSPRAW = :IDSPRAW ")));
}

TEST(JdrukSql, TaskCostsFollowTheListedTasks)
{
    // Both kinds limit the costs through a subquery on the positions; only kind 5 demands
    // STATUS_WPI=1 here, as wpi is left unset.
    for (int kind : {5, 6}) {
        const QString sql = TaskCostsQuery(options(kind)).sql;
        EXPECT_TRUE(sql.contains(QStringLiteral("AND zk.ID_ZADANIA IN (SELECT poz.ID_ZADANIA  FROM PB_BUDZET_J_POZ poz")));
        EXPECT_EQ(sql.contains(QStringLiteral("zad.STATUS_WPI=1")), kind == 5);
    }
}

TEST(JdrukSql, ComparisonColumnsOnlyWithParameterOne)
{
    TJdrukOptions o = options(1);
    EXPECT_FALSE(GroupPrevYearQuery(o, QStringLiteral("W")).sql.contains(QStringLiteral("Plan_UPoZ")));
    EXPECT_FALSE(PrevYearQuery(o, TCompareLevel::Poz).sql.contains(QStringLiteral("Plan_UUchw")));
    // Without "1" the execution sums read one document; with it the list grows to three, each id
    // bound as its own parameter.
    EXPECT_TRUE(ExecutionQuery(o, TCompareLevel::D).sql.contains(QStringLiteral("IN (:ID_PWYK)")));
    o.param = QStringLiteral("1");
    EXPECT_TRUE(GroupPrevYearQuery(o, QStringLiteral("W")).sql.contains(QStringLiteral("uchw.DATA_U <= :DATA_UCHWB")));
    EXPECT_TRUE(PrevYearQuery(o, TCompareLevel::Poz).sql.contains(QStringLiteral("as Plan_UProj")));
    EXPECT_TRUE(ExecutionQuery(o, TCompareLevel::D).sql.contains(QStringLiteral("IN (:ID_PWYK_UBR, :ID_PWYK_NADZ, :ID_PWYK)")));
}

TEST(JdrukSql, ReportDatesNoteWords)
{
    // The project date and the other two execution documents stay at their defaults to show the
    // wording for absent data.
    TReportDates d;
    d.dataStan = QDate(2011, 3, 5);
    d.dataUchwB = ZeroDate();
    d.idWykNaDz = 7;
    d.dataWykNaDz = QDate(2011, 2, 1);
    const QStringList note = ReportDatesNote(d);
    ASSERT_EQ(note.size(), 6);
    // Padding is part of the expected text: values start after 26 characters in the first three
    // lines and after 33 in the last three.
    EXPECT_EQ(note[0], QStringLiteral("Stan na dzień:            05.03.2011"));
    EXPECT_EQ(note[1], QStringLiteral("Uchwała budżetowa z dnia: BRAK"));
    EXPECT_EQ(note[2], QStringLiteral("Projekt z dnia:           BRAK"));
    // A missing execution document reads "brak" in lower case, while a missing date in the first
    // three lines reads "BRAK".
    EXPECT_EQ(note[3], QStringLiteral("Wykonanie za ub. rok: z dnia     brak"));
    EXPECT_EQ(note[4], QStringLiteral("Wykonanie na dzień:              01.02.2011"));
    EXPECT_EQ(note[5], QStringLiteral("Przewidywane wykonanie na dzień: brak"));
    EXPECT_EQ(ReportDatesNote({})[0], QStringLiteral("Stan na dzień:            BRAK"));
}
