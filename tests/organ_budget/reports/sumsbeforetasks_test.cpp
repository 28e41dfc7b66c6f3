// The plan-before statements summed before their tasks are joined: the shapes whose rows would
// change so are left as they stand.

#include "organ_budget/reports/SumsBeforeTasks.h"

#include <gtest/gtest.h>

using namespace tarvo::organ_budget;

namespace {

// Builds SQL statements line by line, rewrites them with SumsBeforeTaskJoin or SumsBeforeGroupJoin
// and checks the returned text without running it. An empty result means that the statement is
// left alone. The tests of accepted shapes use the place of ") poz", the end of the summing
// subquery, to tell conditions inside it from those outside. The tests of refused shapes vary one
// part of a statement per case. Both builders splice in these same two lines, which
// SumsBeforeTaskJoin also takes as an argument.
const QStringList kTaskJoin = {QStringLiteral(" LEFT OUTER JOIN PB_ZADANIA zad ON (zad.ID_ZADANIA=poz.ID_ZADANIA "),
                               QStringLiteral(" and (:DATAH between zad.DATAH_OD and zad.DATAH_DO) and (zad.ID_UCHWALY>=0) ) ")};

// A plan-before statement with `select` as its first line, `filters` after the chain and `tail`
// as its grouping.
TSqlLines statement(const QString& select, const QStringList& filters, const QStringList& tail)
{
    // These five lines take indexes 0 to 4, so the task join added next lands at 5 and 6. The
    // refusal test cuts it out by those indexes.
    TSqlLines s{select, QStringLiteral(" FROM PB_BUDZET_J_POZ poz "), QStringLiteral(" JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "),
                QStringLiteral(" JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY "), QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB ")};
    s.Add(kTaskJoin);
    s.Add({QStringLiteral(" WHERE "), QStringLiteral(" (u.ROKB = :ROK AND bj.STATUS = :StatusU) ")});
    // Filters go in exactly as given, after a complete condition, so each must bring its own AND;
    // the refusal cases use this to pass an OR, a missing AND or an open bracket.
    s.Add(filters);
    s.Add(tail);
    return s;
}

}  // namespace

TEST(SumsBeforeTaskJoin, SumsByTheColumnsNamedOutsideAndKeepsTheTaskFiltersOutside)
{
    // The sums need more keys than the select names: ID_ZADANIA to join the task outside, and
    // ID_JB because jb.ID_PARENT can only be read once the unit's row is found again.
    const QString summed = SumsBeforeTaskJoin(statement(QStringLiteral(" SELECT jb.ID_PARENT ID_JB, zad.KOD_Z, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "),
                                                        {QStringLiteral(" AND zad.TYP_PG=:TYPPG "), QStringLiteral("  AND (poz.ROZDZIAL IN (:R_0)) ")},
                                                        {QStringLiteral(" GROUP BY jb.ID_PARENT, zad.KOD_Z, poz.PRZEPLYW ")}),
                                              kTaskJoin);
    // The chapter filter sums inside, the part outside on the task; the unit's row is joined again.
    EXPECT_TRUE(summed.contains(QLatin1String("SELECT poz.ID_ZADANIA, poz.PRZEPLYW, bj.ID_JB, SUM(poz.WARTOSC) AS WARTOSC")))
        << summed.toStdString();
    EXPECT_TRUE(summed.contains(QLatin1String("JOIN PB_S_JB jb ON jb.ID_JB=poz.ID_JB"))) << summed.toStdString();
    // ROZDZIAL is not a column of the sums, so its filter can only work before the subquery
    // closes.
    EXPECT_LT(summed.indexOf(QLatin1String("poz.ROZDZIAL IN")), summed.indexOf(QLatin1String(") poz")));
    EXPECT_GT(summed.indexOf(QLatin1String("zad.TYP_PG")), summed.indexOf(QLatin1String(") poz")));
}

TEST(SumsBeforeTaskJoin, LeavesTheShapesItCannotSumFirstAsTheyStand)
{
    const QString select = QStringLiteral(" SELECT bj.ID_JB, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ ");
    const QStringList group = {QStringLiteral(" GROUP BY bj.ID_JB, poz.PRZEPLYW ")};
    struct Case {
        const char* what;
        TSqlLines sql;
    };
    TSqlLines noTask = statement(select, {}, group);
    QStringList lines = noTask.Lines();
    // Removing index 5 moves the second line of the join down to 5, hence the same index twice.
    lines.removeAt(5);
    lines.removeAt(5);
    // Summing first turns several positions into one row. Amounts 10, 20 and 30 under one key
    // become a single 60: COUNT(*) would give 1 instead of 3, and MAX 60 instead of 30. Two
    // amounts of 10 become 20, where SUM(DISTINCT) gives 10. An OR cannot be split between the
    // inside and the outside of the subquery as conditions tied by AND can.
    const Case cases[] = {
        {"the task joined nowhere", TSqlLines(lines)},
        {"no grouping", statement(select, {}, {})},
        {"a task condition as a branch of OR", statement(select, {QStringLiteral(" OR zad.TYP_PG=:TYPPG ")}, group)},
        {"a task condition without AND", statement(select, {QStringLiteral(" zad.TYP_PG=:TYPPG ")}, group)},
        {"a count of positions", statement(QStringLiteral(" SELECT bj.ID_JB, COUNT(*) N, SUM(poz.WARTOSC) as PlanPoZ "), {}, group)},
        {"the largest amount", statement(QStringLiteral(" SELECT bj.ID_JB, MAX(poz.WARTOSC) as PlanPoZ "), {}, group)},
        {"distinct amounts", statement(QStringLiteral(" SELECT bj.ID_JB, SUM(DISTINCT poz.WARTOSC) as PlanPoZ "), {}, group)},
        {"a resolution column", statement(QStringLiteral(" SELECT u.DATA_U, SUM(poz.WARTOSC) as PlanPoZ "), {}, {QStringLiteral(" GROUP BY u.DATA_U ")})},
        {"a plan column other than the unit",
         statement(QStringLiteral(" SELECT poz.PRZEPLYW, SUM(CASE WHEN bj.ID_UCHWALY=:ID_UCHWALY THEN poz.WARTOSC ELSE 0 END) as Z "), {},
                   {QStringLiteral(" GROUP BY poz.PRZEPLYW ")})},
        {"a condition on the sums", statement(select, {}, {group.first(), QStringLiteral(" HAVING SUM(poz.WARTOSC) <> 0 ")})},
        {"an unclosed condition", statement(select, {QStringLiteral(" AND (zad.TYP_PG=:TYPPG ")}, group)},
    };
    // An empty QString equals QString() whether null or not. EXPECT lets the remaining cases run
    // after a failure, and `what` names the one that failed.
    for (const Case& c : cases) EXPECT_EQ(SumsBeforeTaskJoin(c.sql, kTaskJoin), QString()) << c.what;
    // A count inside a subquery of a column is that subquery's own.
    EXPECT_NE(SumsBeforeTaskJoin(statement(QStringLiteral(" SELECT bj.ID_JB, SUM(CASE WHEN (SELECT COUNT(*) FROM PB_GRUPY_PAR grp WHERE "
                                                          "grp.PAR=poz.PAR)>0 THEN poz.WARTOSC ELSE 0 END) as G "),
                                           {}, group),
                                 kTaskJoin),
              QString());
}

namespace {

// A paragraph-group statement with `select` as its first line, `filters` after the plans and
// `tail` as its grouping.
TSqlLines groupStatement(const QString& select, const QStringList& filters, const QStringList& tail,
                         const QString& extraJoin = QString())
{
    // The condition of the sgrp join opens its bracket on one line and closes it on the next, so a
    // join cannot be read line by line.
    TSqlLines s{select,
                QStringLiteral(" FROM PB_GRUPY_PAR grp "),
                QStringLiteral(" JOIN PB_S_GRUPY_PAR_X sgrp ON (sgrp.ID_GRPAR=grp.ID_GRPAR AND sgrp.RODZAJ=0 "),
                QStringLiteral("   AND (:DATA_U BETWEEN sgrp.DATA_OD and sgrp.DATA_DO) ) "),
                QStringLiteral(" JOIN PB_BUDZET_J_POZ poz ON grp.PAR=poz.PAR "),
                QStringLiteral(" JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW ")};
    s.Add(kTaskJoin);
    s.Add({QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB "), QStringLiteral(" JOIN PB_UCHWALY uchw ON bj.ID_UCHWALY = uchw.ID_UCHWALY ")});
    if (!extraJoin.isEmpty()) s.Add(extraJoin);
    // WHERE 1=1 lets each later condition start with AND. The two flow conditions share a
    // parameter but part ways in the rewrite: the one on poz goes into the sums, the one on sgrp
    // stays outside.
    s.Add({QStringLiteral(" WHERE 1=1 "), QStringLiteral(" AND poz.PRZEPLYW=:PRZEPLYW "), QStringLiteral(" AND sgrp.PRZEPLYW=:PRZEPLYW "),
           QStringLiteral(" AND (poz.IDSPRAW IN (:LNK_0, :LNK_1)) ")});
    s.Add(filters);
    s.Add(tail);
    return s;
}

// Holds when the position's digit occurs in the group's set: digit 7 fails against the set '0'. It
// is tested outside, so PAR4 must be a key of the sums even where the select doesn't list it.
const QString kInGroup = QStringLiteral("(sgrp.PAR4Gset LIKE '%'||poz.PAR4||'%')");

}  // namespace

TEST(SumsBeforeGroupJoin, KeysTheSumsByWhatIsNamedOutsideAndTheSignWhereItIsTested)
{
    // The sign has to be a key because the CASE tests it. Positions of -5 and 3 under otherwise
    // equal keys must give 5; netted to -2 first, they would give 2.
    const QString summed = SumsBeforeGroupJoin(groupStatement(
        QStringLiteral(" SELECT SUM(CASE WHEN (poz.WARTOSC < 0) AND (bj.ID_UCHWALY=:ID_UCHWALY) AND %1 THEN -poz.WARTOSC ELSE 0 END) AS Z, "
                       "jb.KOD_JB, poz.DZIAL, sgrp.KOD_GRPAR ")
            .arg(kInGroup),
        {QStringLiteral(" AND zad.TYP_PG=:TYPPG "), QStringLiteral(" AND uchw.DATA_U <= :Data_U ")},
        {QStringLiteral(" GROUP BY jb.KOD_JB, poz.DZIAL, sgrp.KOD_GRPAR "), QStringLiteral(" ORDER BY poz.DZIAL ")}));
    // The plan's resolution and the unit's code are columns of the sums under their own names; the
    // amount's sign keys them; the plans are read first by their lists, the flow and the
    // resolution's day tested with the positions, the part on the task joined to the sums.
    for (const char* part : {"SELECT poz.DZIAL, poz.ID_ZADANIA, poz.PAR, poz.PAR4, bj.ID_UCHWALY AS ID_UCHWALY, jb.KOD_JB AS KOD_JB,"
                             " SIGN(poz.WARTOSC) AS WARTOSC_SG, SUM(poz.WARTOSC) AS WARTOSC",
                             "(poz.ID_UCHWALY=:ID_UCHWALY)", "poz.KOD_JB, poz.DZIAL, sgrp.KOD_GRPAR", "JOIN PB_GRUPY_PAR grp ON grp.PAR=poz.PAR"})
        EXPECT_TRUE(summed.contains(QLatin1String(part))) << part << "\n" << summed.toStdString();
    const int sums = summed.indexOf(QLatin1String(") poz"));
    // The list of plans was written on poz.IDSPRAW and is expected here on bj.IDSPRAW, so that it
    // narrows the plans before their positions are joined.
    EXPECT_TRUE(summed.contains(QLatin1String("FROM (SELECT DISTINCT bj.IDSPRAW, bj.ID_JB, bj.ID_UCHWALY FROM PB_BUDZET_J bj WHERE 1=1 \n"
                                              " AND (bj.IDSPRAW IN (:LNK_0, :LNK_1)) \n ) bj \n JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = bj.IDSPRAW")))
        << summed.toStdString();
    // The flow is not among the columns of the sums, so it must be tested before they are formed.
    EXPECT_LT(summed.indexOf(QLatin1String("poz.PRZEPLYW=:PRZEPLYW")), sums);
    EXPECT_LT(summed.indexOf(QLatin1String("uchw.DATA_U <=")), sums);
    // A missing text has index -1, so this also fails if the task filter is dropped.
    EXPECT_GT(summed.indexOf(QLatin1String("zad.TYP_PG")), sums);
    EXPECT_GT(summed.indexOf(QLatin1String("sgrp.PRZEPLYW=:PRZEPLYW")), sums);
}

TEST(SumsBeforeGroupJoin, LeavesTheShapesItCannotSumFirstAsTheyStand)
{
    const QString select = QStringLiteral(" SELECT SUM(CASE WHEN %1 THEN poz.WARTOSC ELSE 0 END) W, sgrp.KOD_GRPAR ").arg(kInGroup);
    const QStringList group = {QStringLiteral(" GROUP BY sgrp.KOD_GRPAR ")};
    struct Case {
        const char* what;
        TSqlLines sql;
    };
    // A sign key keeps only comparisons with zero correct: two positions of 60 are each below 100,
    // but their sum of 120 would pass the test. SUM(1) would count summed rows instead of
    // positions. The two IDSPRAW columns would both need the same name in the subquery.
    const Case cases[] = {
        {"no grouping", groupStatement(select, {}, {})},
        {"a condition as a branch of OR", groupStatement(select, {QStringLiteral(" OR zad.TYP_PG=:TYPPG ")}, group)},
        {"an unclosed condition", groupStatement(select, {QStringLiteral(" AND (zad.TYP_PG=:TYPPG ")}, group)},
        {"a table of its own joined", groupStatement(select, {}, group, QStringLiteral(" LEFT OUTER JOIN PB_S_GRUPYZ grz ON zad.GRUPA_WZP=grz.ID_GRZ "))},
        {"a count of positions", groupStatement(QStringLiteral(" SELECT COUNT(*) N, sgrp.KOD_GRPAR "), {}, group)},
        {"the largest amount", groupStatement(QStringLiteral(" SELECT MAX(poz.WARTOSC) M, sgrp.KOD_GRPAR "), {}, group)},
        {"a sum of something else", groupStatement(QStringLiteral(" SELECT SUM(1) N, sgrp.KOD_GRPAR "), {}, group)},
        {"a branch giving another value",
         groupStatement(QStringLiteral(" SELECT SUM(CASE WHEN %1 THEN poz.WARTOSC ELSE poz.IDD END) W, sgrp.KOD_GRPAR ").arg(kInGroup), {}, group)},
        {"the amount compared with another number",
         groupStatement(QStringLiteral(" SELECT SUM(CASE WHEN poz.WARTOSC > 100 THEN poz.WARTOSC ELSE 0 END) W, sgrp.KOD_GRPAR "), {}, group)},
        {"a plan column under a name of a position column",
         groupStatement(QStringLiteral(" SELECT SUM(poz.WARTOSC) W, bj.IDSPRAW, poz.IDSPRAW, sgrp.KOD_GRPAR "), {}, group)},
        {"a condition on the sums", groupStatement(select, {}, {group.first(), QStringLiteral(" HAVING SUM(poz.WARTOSC) <> 0 ")})},
    };
    for (const Case& c : cases) EXPECT_EQ(SumsBeforeGroupJoin(c.sql), QString()) << c.what;
    // The unchanged base statement is rewritten, which ties each refusal above to the part that
    // its case changes.
    EXPECT_NE(SumsBeforeGroupJoin(groupStatement(select, {}, group)), QString());
}
