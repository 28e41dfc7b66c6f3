// An organ report of a county (60 units of 5,000 positions, three adopted changes and an open
// change whose organ version is printed), for the report kind given as the argument, with the
// kind's first shipped template and "1" added to its letters. Two measures in the same run:
// - Datasets: "Drukuj" building and opening every statement of the kind, against the bare client
//   running statements written here for the same rows of each dataset (vs_bare; see "the
//   hand-written yardstick" below) and against the print's own final statements with the same
//   values (same_vs_bare), the three answers checked equal;
// - Layout: loading the template, binding and writing the PDF from the report's datasets, against
//   the report engine laying out the same rows from memory tables (layout_vs_bare).
// The sides run in turns inside each iteration; the counters are medians. With
// $TARVO_BENCH_SUBQUERIES set, the statements with the plans counted written as the conditions the
// lists stand for (as the print wrote them before it bound them as lists) run once first
// (subqueries_ms), their rows checked equal to the statements'. With $TARVO_BENCH_STATEMENTS set,
// each statement's time alone in both forms and hand-written goes to the error output (the
// hand-written rows checked equal to the statement's), and for a plan-before
// statement summed before its tasks are joined also the time of its lines as they stand (every
// position joined to its task), its answer checked equal; with $TARVO_BENCH_SQL also each
// statement's text and values.
// With $TARVO_BENCH_HAND_ONLY set only the print and the hand-written statements run (no second
// counter, no layout: for the long runs on a large county); $TARVO_BENCH_ITERATIONS sets the
// number of iterations (2 by default). With $TARVO_BENCH_OURS_ONLY set only the print runs, its
// datasets and then its layout, nothing else held (for the print's own peak memory: peak_mb after
// the datasets, peak_layout_mb after the PDF, both the process's largest resident size so far).
// Kinds whose family is not built yet print the base body; the bench measures whatever is built.
#include "BenchMain.h"
#include "BareFetch.h"
#include "ModuleOnCopy.h"
#include "support/CountyData.h"
#include "organ_budget/reports/PlanListsAsConditions.h"

#include "organ_budget/reports/BudzetODruk.h"
#include "organ_budget/plan/dtmBudzetO.h"
#include "platform/data/MemTable.h"
#include "platform/report/Report.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <sys/resource.h>

using namespace tarvo;
using organ_budget::TBudzetODruk;
using organ_budget::TReportQuery;

namespace {

struct Setup : bench::ModuleOnCopy {
    const test::County& county;
    organ_budget::TdtmBudzetO* module = nullptr;
    QTemporaryDir reports;

    explicit Setup(const test::County& c) : bench::ModuleOnCopy(c.path), county(c)
    {
        start(c.spec.rokb);
        organ_budget::SetBudzetOContext({[this] { return dm.get(); }, {}});
        test::CopyShippedReports(reports);
        if (!organ_budget::AcquireDtmBudzetO()) return;
        if (!dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), c.openChange.id)) return;
        module = organ_budget::dtmBudzetO();
        module->qryBudzetO.Open();
        module->qryBudzetO.Locate(QStringLiteral("IDSPRAW"), c.openChange.organVersion);
    }

    // The print of a kind with its first listed template and "1" in the letters.
    std::unique_ptr<TBudzetODruk> druk(int kind)
    {
        organ_budget::TBudzetODrukEnv env;
        env.frmPath = reports.path() + QLatin1Char('/');
        auto d = std::make_unique<TBudzetODruk>(*module, env);
        d->ChooseKind(kind);
        if (d->Listed.empty()) return nullptr;
        organ_budget::TFmtRow t = d->Listed.front();
        if (!t.param.contains(QLatin1Char('1'))) t.param += QLatin1Char('1');
        d->Listed = {t};
        d->ChooseTemplate(0);
        return d;
    }
    QString templateFile(const TBudzetODruk& d) const
    {
        return report::findFileNoCase(reports.path(), d.CurrentTemplate()->fmt + QStringLiteral(".fr3"));
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty());
    return s;
}

// The open statements of the print, as bound.
std::vector<bench::Bare> openStatements(TBudzetODruk& d)
{
    std::vector<bench::Bare> out;
    for (TReportQuery* q : d.AllQueries())
        if (q->ds.Active()) out.push_back({q->ds.Sql(), q->ds.Params()});
    return out;
}

// The statements with the bound lists of plans put back as the conditions they stand for.
std::vector<bench::Bare> subqueryStatements(TBudzetODruk& d, const std::vector<bench::Bare>& statements)
{
    std::vector<test::PrintStatement> in;
    for (const bench::Bare& b : statements) in.push_back({b.sql, b.params});
    std::vector<bench::Bare> out;
    for (const test::PrintStatement& s : test::PlanListsAsConditions(d, in)) out.push_back({s.sql, s.params});
    return out;
}

// ---- the hand-written yardstick ----
//
// For each dataset the print opened, by its name, a statement written here for the same rows: the
// linked plans driven from the organ version's links, the plans before the change from the year's
// resolutions, the positions of both read through their plan's index, summed by their keys and the
// task before the task's rows are joined (a task with two versions valid at the day counts twice,
// as a position joined to it does), the groups of paragraphs joined to the sums. A dataset without
// a statement of its own here runs the print's statement (counted in `borrowed`).

// The plans counted, each once with its unit (that has a row in the dictionary), resolution and
// the resolution's day, read first (the few plan rows) as `bj`; their positions are then read
// through the plans' index. `unitCode`: with the unit's code (KOD_JB) too, for the kinds by unit.
QString planRow(bool unitCode = false)
{
    return QStringLiteral("SELECT DISTINCT p.IDSPRAW, p.ID_JB, p.ID_UCHWALY, pu.DATA_U%1 FROM PB_BUDZET_J p"
                          " JOIN PB_UCHWALY pu ON pu.ID_UCHWALY = p.ID_UCHWALY JOIN PB_S_JB pj ON pj.ID_JB = p.ID_JB")
        .arg(unitCode ? QStringLiteral(", pj.KOD_JB") : QString());
}
const QString kPlanRow = planRow();
QString linkedPlanRows(bool unitCode = false)
{
    return planRow(unitCode) + QStringLiteral(" JOIN PB_BUDZET_O_J oj ON oj.ID_BUD_J = p.IDSPRAW WHERE oj.IDSPRAW = :VERSION");
}
// The adopted plans of the year's resolutions before a resolution.
const QString kEarlierOf = QStringLiteral(
    " WHERE pu.ROKB = :%1ROK AND p.STATUS = 9 AND pu.ID_UCHWALY <> :%1ID"
    " AND (pu.DATA_U < :%1DATA OR (pu.DATA_U = :%1DATA AND pu.KOLEJ_U < :%1KOLEJ))");
QString positionsOf(const QString& plans)
{
    return QStringLiteral(" FROM (%1) bj JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = bj.IDSPRAW ").arg(plans);
}
// The positions of the linked plans, unnamed units too (the positions join their unit's row).
const QString kLinked = QStringLiteral(
    " FROM (SELECT DISTINCT ID_BUD_J FROM PB_BUDZET_O_J WHERE IDSPRAW = :VERSION) l"
    " JOIN PB_BUDZET_J bj ON bj.IDSPRAW = l.ID_BUD_J");
// The plans before the change compared with.
const QString kBefore = positionsOf(kPlanRow + kEarlierOf.arg(QStringLiteral("CMP_")));
const QString kTaskAtDay = QStringLiteral(
    " LEFT JOIN PB_ZADANIA zad ON zad.ID_ZADANIA = s.ID_ZADANIA AND :DATAH BETWEEN zad.DATAH_OD AND zad.DATAH_DO"
    " AND zad.ID_UCHWALY >= 0 ");

// The plan before summed by `keys` (position columns, and bj.ID_JB as ID_JB) and the task, the
// task joined to the sums; `select` and `group` read the sums as s (and the task as zad).
QString planBefore(const QString& select, const QString& keys, const QString& group)
{
    return QStringLiteral("SELECT %1 FROM (SELECT %2, poz.ID_ZADANIA, SUM(poz.WARTOSC) AS W %3 GROUP BY %2, poz.ID_ZADANIA) s %4 GROUP BY %5")
        .arg(select, keys, kBefore, kTaskAtDay, group);
}

// The plan before without a task: every key a position column or the unit.
QString planBeforePlain(const QString& keys)
{
    return QStringLiteral("SELECT %1, SUM(poz.WARTOSC) %2 GROUP BY %1").arg(keys, kBefore);
}

// The plans of the organ version's links, of the year's resolutions before the current one, of
// both, and of the comparison year up to the current resolution's day, with their positions.
QString linkedPlans(bool unitCode = false) { return positionsOf(linkedPlanRows(unitCode)) + QStringLiteral(" WHERE 1=1 "); }
QString earlierPlans(bool unitCode = false)
{
    return positionsOf(planRow(unitCode) + kEarlierOf.arg(QStringLiteral("E_"))) + QStringLiteral(" WHERE 1=1 ");
}
QString linkedOrEarlierPlans(bool unitCode = false)
{
    return positionsOf(linkedPlanRows(unitCode) + QStringLiteral(" UNION ") + planRow(unitCode) + kEarlierOf.arg(QStringLiteral("E_"))) +
           QStringLiteral(" WHERE 1=1 ");
}
QString comparisonYearPlans()
{
    return positionsOf(kPlanRow + QStringLiteral(" WHERE p.ROK = :RokU AND p.STATUS = 9 AND pu.DATA_U <= :DATA_U")) + QStringLiteral(" WHERE 1=1 ");
}

// Positions of the flow from `plans` summed by `keys`, the paragraph and the task; the task and
// the groups of the paragraph valid at the day joined to the sums (as s, zad, grp and sgrp) for
// `select`, grouped by `group`.
QString groupSums(const QString& select, const QString& keys, const QString& plans, const QString& group, const QString& order = {})
{
    const QString inner = keys.isEmpty() ? QString() : keys + QStringLiteral(", ");
    QString innerGroup = inner;
    innerGroup.remove(QRegularExpression(QStringLiteral(" AS [A-Z]+")));
    return QStringLiteral("SELECT %1 FROM (SELECT %2poz.PAR, poz.PAR4, poz.ID_ZADANIA, SUM(poz.WARTOSC) AS W %3 AND poz.PRZEPLYW = :FLOW"
                          " GROUP BY %4poz.PAR, poz.PAR4, poz.ID_ZADANIA) s")
               .arg(select, inner, plans, innerGroup) +
           kTaskAtDay +
           QStringLiteral(" JOIN PB_GRUPY_PAR grp ON grp.PAR = s.PAR AND :DATA_U BETWEEN grp.DATA_OD AND grp.DATA_DO"
                          " JOIN PB_S_GRUPY_PAR_X sgrp ON sgrp.ID_GRPAR = grp.ID_GRPAR AND sgrp.RODZAJ = 0 AND sgrp.PRZEPLYW = :FLOW"
                          " AND :DATA_U BETWEEN sgrp.DATA_OD AND sgrp.DATA_DO GROUP BY ") +
           group + order;
}

const QString kInSet = QStringLiteral("sgrp.PAR4Gset LIKE '%'||s.PAR4||'%'");
const QString kGroup = QStringLiteral("sgrp.KOD_GRPAR, sgrp.KOD_R, sgrp.LEVEL_GRP, sgrp.NAZWA");

// The plan before, the statements every kind shares.
void planBeforeStatements(std::map<QString, QString>& m)
{
    m[QStringLiteral("qryBOPoZ")] = planBeforePlain(QStringLiteral("poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA, bj.ID_JB, poz.PRZEPLYW"));
    m[QStringLiteral("qryBOPoZR")] = planBefore(QStringLiteral("0, s.DZIAL, s.ROZDZIAL, s.PRZEPLYW, SUM(s.W), 0"),
                                                QStringLiteral("poz.DZIAL, poz.ROZDZIAL, poz.PRZEPLYW"), QStringLiteral("s.DZIAL, s.ROZDZIAL, s.PRZEPLYW"));
    m[QStringLiteral("qryBOPoZD")] = planBefore(QStringLiteral("0, s.DZIAL, s.PRZEPLYW, SUM(s.W), 0"), QStringLiteral("poz.DZIAL, poz.PRZEPLYW"),
                                                QStringLiteral("s.DZIAL, s.PRZEPLYW"));
    m[QStringLiteral("qryBOPoZJB")] = planBefore(QStringLiteral("s.ID_JB, s.PRZEPLYW, SUM(s.W)"), QStringLiteral("bj.ID_JB, poz.PRZEPLYW"),
                                                 QStringLiteral("s.ID_JB, s.PRZEPLYW"));
    m[QStringLiteral("qryBOPoZSum")] = planBefore(QStringLiteral("s.PRZEPLYW, SUM(s.W)"), QStringLiteral("poz.PRZEPLYW"), QStringLiteral("s.PRZEPLYW"));
    m[QStringLiteral("qryBOPoZKodZ")] =
        planBefore(QStringLiteral("0, s.DZIAL, s.ROZDZIAL, s.PAR, s.PAR4, zad.KOD_Z, s.PRZEPLYW, SUM(s.W)"),
                   QStringLiteral("poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.PRZEPLYW"),
                   QStringLiteral("s.DZIAL, s.ROZDZIAL, s.PAR, s.PAR4, zad.KOD_Z, s.PRZEPLYW"));
    m[QStringLiteral("qryBOPoZPJB")] =
        planBefore(QStringLiteral("s.ID_JB, s.DZIAL, s.ROZDZIAL, s.PAR, s.PAR4, s.PRZEPLYW, SUM(s.W)"),
                   QStringLiteral("bj.ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.PRZEPLYW"),
                   QStringLiteral("s.ID_JB, s.DZIAL, s.ROZDZIAL, s.PAR, s.PAR4, s.PRZEPLYW"));
}

// The positions of the linked plans with their task at the day: `unitJoin` names the plan's unit
// row as jb (it may name the plan's resolution too), `tail` follows the task's join.
QString linkedPositionRows(const QString& unitJoin, const QString& tail)
{
    return QStringLiteral("SELECT bj.ID_UCHWALY, poz.WARTOSC, poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.IDD, zad.RODZAJ,"
                          " zad.KOD_Z, zad.GRUPA_WZP, jb.KOD_JB, poz.ID_ZADANIA, bj.ID_JB, zad.NAZWA") +
           kLinked + unitJoin +
           QStringLiteral(" JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = bj.IDSPRAW"
                          " LEFT JOIN PB_ZADANIA zad ON zad.ID_ZADANIA = poz.ID_ZADANIA AND :DATAH BETWEEN zad.DATAH_OD AND zad.DATAH_DO"
                          " AND zad.ID_UCHWALY >= 0") +
           tail;
}

// The plan before per unit (kinds 9 and 10: the unit's plan by paragraph, chapter, section and
// with the task's code); with `flowSplit` (kind 6, sections first) the section and chapter sums of
// all units with the three flows side by side, the unit sums per section and chapter, and the
// paragraph-group columns (no group chosen: zeros).
void unitPlanBeforeStatements(std::map<QString, QString>& m, bool flowSplit)
{
    const QString zeros = flowSplit ? QStringLiteral(", 0, 0, 0, 0, 0, 0") : QString();
    const QString paragraph = QStringLiteral("bj.ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.PRZEPLYW");
    const QString paragraphSums = QStringLiteral("s.ID_JB, s.DZIAL, s.ROZDZIAL, s.PAR, s.PAR4, s.PRZEPLYW");
    m[QStringLiteral("qryBOPoZP")] = planBefore(paragraphSums + QStringLiteral(", SUM(s.W)") + zeros, paragraph, paragraphSums);
    m[QStringLiteral("qryBOPoZKodZ")] =
        planBefore(QStringLiteral("s.ID_JB, s.DZIAL, s.ROZDZIAL, s.PAR, s.PAR4, zad.KOD_Z, s.PRZEPLYW, SUM(s.W)") + zeros, paragraph,
                   QStringLiteral("s.ID_JB, s.DZIAL, s.ROZDZIAL, s.PAR, s.PAR4, zad.KOD_Z, s.PRZEPLYW"));
    if (!flowSplit) {
        m[QStringLiteral("qryBOPoZR")] = planBefore(QStringLiteral("s.ID_JB, s.DZIAL, s.ROZDZIAL, s.PRZEPLYW, SUM(s.W), 0"),
                                                    QStringLiteral("bj.ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PRZEPLYW"),
                                                    QStringLiteral("s.ID_JB, s.DZIAL, s.ROZDZIAL, s.PRZEPLYW"));
        m[QStringLiteral("qryBOPoZD")] = planBefore(QStringLiteral("s.ID_JB, s.DZIAL, s.PRZEPLYW, SUM(s.W), 0"),
                                                    QStringLiteral("bj.ID_JB, poz.DZIAL, poz.PRZEPLYW"), QStringLiteral("s.ID_JB, s.DZIAL, s.PRZEPLYW"));
        return;
    }
    const QString split = QStringLiteral(
        ", SUM(CASE WHEN s.PRZEPLYW = 'D' THEN s.W ELSE 0 END), SUM(CASE WHEN s.PRZEPLYW = 'W' THEN s.W ELSE 0 END),"
        " SUM(CASE WHEN s.PRZEPLYW = 'S' THEN s.W ELSE 0 END)");
    m[QStringLiteral("qryBOPoZR")] = planBefore(QStringLiteral("0, s.DZIAL, s.ROZDZIAL, SUM(s.W)") + split + zeros + QStringLiteral(", 0"),
                                                QStringLiteral("poz.DZIAL, poz.ROZDZIAL, poz.PRZEPLYW"), QStringLiteral("s.DZIAL, s.ROZDZIAL"));
    m[QStringLiteral("qryBOPoZD")] = planBefore(QStringLiteral("0, s.DZIAL, SUM(s.W)") + split + zeros + QStringLiteral(", 0"),
                                                QStringLiteral("poz.DZIAL, poz.PRZEPLYW"), QStringLiteral("s.DZIAL"));
    m[QStringLiteral("qryBOPoZJB")] = planBefore(QStringLiteral("s.ID_JB, SUM(s.W), s.DZIAL, s.ROZDZIAL") + split + zeros,
                                                 QStringLiteral("bj.ID_JB, poz.DZIAL, poz.ROZDZIAL, poz.PRZEPLYW"),
                                                 QStringLiteral("s.DZIAL, s.ROZDZIAL, s.ID_JB"));
    m[QStringLiteral("qryBOPoZSum")] = planBefore(QStringLiteral("s.PRZEPLYW, SUM(s.W)") + zeros, QStringLiteral("poz.PRZEPLYW"), QStringLiteral("s.PRZEPLYW"));
    m[QStringLiteral("qryBOPoZPJB")] = planBefore(paragraphSums + QStringLiteral(", SUM(s.W)") + zeros, paragraph, paragraphSums);
}

// Kinds 6 and 10: the positions of the linked plans of units in the dictionary by unit and flow,
// the plan before per unit.
std::map<QString, QString> unitStatements(int kind)
{
    std::map<QString, QString> m;
    planBeforeStatements(m);
    const bool kind6 = kind == organ_budget::rkJednostki;
    unitPlanBeforeStatements(m, kind6);
    m[QStringLiteral("qryBO")] = linkedPositionRows(
        QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB = bj.ID_JB"),
        QStringLiteral(" JOIN PB_S_PRZEPLYWY prze ON prze.PRZEPLYW = poz.PRZEPLYW ORDER BY ") +
            (kind6 ? QStringLiteral("poz.DZIAL, poz.ROZDZIAL, jb.KOD_JB, prze.KOLEJ1, poz.PAR, poz.PAR4, poz.PRZEPLYW, zad.KOD_Z")
                   : QStringLiteral("jb.KOD_JB, prze.KOLEJ1, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z")));
    return m;
}

// Kinds 1 and 3: the positions of the flow by paragraph, the groups of the version's paragraphs,
// the plan before of a paragraph over every section and chapter.
std::map<QString, QString> paragraphStatements()
{
    std::map<QString, QString> m;
    planBeforeStatements(m);
    m[QStringLiteral("qryBO")] =
        linkedPositionRows(QStringLiteral(" LEFT JOIN V_PB_S_JB jb ON jb.ID_JB = bj.ID_JB"),
                           QStringLiteral(" ORDER BY poz.PRZEPLYW, poz.PAR, poz.PAR4, poz.DZIAL, poz.ROZDZIAL, jb.KOD_JB, zad.KOD_Z"));
    m[QStringLiteral("qryBOx")] = groupSums(QStringLiteral("SUM(CASE WHEN %1 THEN s.W ELSE 0 END), %2").arg(kInSet, kGroup), {}, linkedPlans(),
                                            kGroup, QStringLiteral(" ORDER BY sgrp.KOD_GRPAR"));
    m[QStringLiteral("qryBOPoZP")] = planBefore(QStringLiteral("0, '', '', s.PAR, s.PAR4, s.PRZEPLYW, SUM(s.W)"),
                                                QStringLiteral("poz.PAR, poz.PAR4, poz.PRZEPLYW"), QStringLiteral("s.PAR, s.PAR4, s.PRZEPLYW"));
    return m;
}

// Kind 2: the groups by section and chapter with the change's increases and decreases and the
// plan before, the decreases, increases and the state before by section and over the flow, the
// comparison year over the flow. Kind 9 (`units`): the same per unit code (the plan row's
// KOD_JB, as KJB), but over the comparison year; its plan before per unit.
std::map<QString, QString> classificationStatements(bool units)
{
    std::map<QString, QString> m;
    planBeforeStatements(m);
    // The unit code as a key of the sums, a column and a grouping of the totals.
    const QString unitKey = units ? QStringLiteral("bj.KOD_JB AS KJB, ") : QString();
    const QString unitCol = units ? QStringLiteral("s.KJB, ") : QString();
    if (units) {
        unitPlanBeforeStatements(m, false);
        m[QStringLiteral("qryBO")] = linkedPositionRows(
            QStringLiteral(" JOIN PB_UCHWALY uchw ON uchw.ID_UCHWALY = bj.ID_UCHWALY LEFT JOIN V_PB_S_JB jb ON jb.ID_JB = bj.ID_JB"),
            QStringLiteral(" ORDER BY jb.KOD_JB, poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, uchw.DATA_U, uchw.KOLEJ_U"));
    } else
        m[QStringLiteral("qryBOPoZP")] =
            planBefore(QStringLiteral("0, s.DZIAL, s.ROZDZIAL, s.PAR, s.PAR4, s.PRZEPLYW, SUM(s.W)"),
                       QStringLiteral("poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.PRZEPLYW"),
                       QStringLiteral("s.DZIAL, s.ROZDZIAL, s.PAR, s.PAR4, s.PRZEPLYW"));
    // Increases and decreases by the sign of each position of the current resolution.
    m[QStringLiteral("qryBOx1")] = groupSums(
        QStringLiteral("SUM(CASE WHEN s.SG >= 0 AND s.U = :CUR AND %1 THEN s.W ELSE 0 END),"
                       " SUM(CASE WHEN s.SG < 0 AND s.U = :CUR AND %1 THEN -s.W ELSE 0 END),"
                       " SUM(CASE WHEN s.U <> :CUR AND %1 THEN s.W ELSE 0 END), s.DZIAL, s.ROZDZIAL, %3%2")
            .arg(kInSet, kGroup, unitCol),
        QStringLiteral("poz.DZIAL, poz.ROZDZIAL, ") + unitKey + QStringLiteral("bj.ID_UCHWALY AS U, SIGN(poz.WARTOSC) AS SG"),
        linkedOrEarlierPlans(units), unitCol + QStringLiteral("s.DZIAL, s.ROZDZIAL, ") + kGroup,
        QStringLiteral(" ORDER BY s.DZIAL, s.ROZDZIAL, sgrp.KOD_GRPAR"));
    const auto changes = [&](bool section) {
        const QString dz = section ? QStringLiteral("s.DZIAL, ") : QString();
        const QString key = unitKey + (section ? QStringLiteral("poz.DZIAL, ") : QString());
        const QString part = QStringLiteral("%1, SUM(CASE WHEN %2 THEN s.W ELSE 0 END), ") + unitCol + QStringLiteral("s.PRZEPLYW, %3%4");
        const QString linked = groupSums(part.arg(QStringLiteral("s.TYP"), kInSet, dz, kGroup),
                                         QStringLiteral("CASE WHEN poz.WARTOSC < 0 THEN 'M' ELSE 'P' END AS TYP, ") + key + QStringLiteral("poz.PRZEPLYW"),
                                         linkedPlans(units) + QStringLiteral(" AND poz.WARTOSC IS NOT NULL "),
                                         QStringLiteral("s.TYP, ") + unitCol + QStringLiteral("s.PRZEPLYW, ") + dz + kGroup);
        const QString before = groupSums(part.arg(QStringLiteral("'S'"), kInSet, dz, kGroup), key + QStringLiteral("poz.PRZEPLYW"), earlierPlans(units),
                                         unitCol + QStringLiteral("s.PRZEPLYW, ") + dz + kGroup);
        return linked + QStringLiteral(" UNION ALL ") + before + (section ? QStringLiteral(" ORDER BY 3, 4, 5") : QStringLiteral(" ORDER BY 3, 5, 4, 1"));
    };
    m[QStringLiteral("qryBOxGrP")] = changes(true);
    m[QStringLiteral("qryBOxGrPSum")] = changes(false);
    // The groups of each section of the version, with the section's name: no sums, so the
    // paragraphs of the flow once each.
    m[QStringLiteral("qryBOxGrP0")] = QStringLiteral(
        "SELECT %3s.PRZEPLYW, s.DZIAL, %1, dz.NAZWA FROM (SELECT DISTINCT %4poz.PRZEPLYW, poz.DZIAL, poz.PAR %2 AND poz.PRZEPLYW = :FLOW) s"
        " JOIN PB_GRUPY_PAR grp ON grp.PAR = s.PAR AND :DATA_U BETWEEN grp.DATA_OD AND grp.DATA_DO"
        " JOIN PB_S_GRUPY_PAR_X sgrp ON sgrp.ID_GRPAR = grp.ID_GRPAR AND sgrp.RODZAJ = 0 AND sgrp.PRZEPLYW = :FLOW"
        " AND :DATA_U BETWEEN sgrp.DATA_OD AND sgrp.DATA_DO JOIN S_DZIAL dz ON dz.DZIAL = s.DZIAL"
        " GROUP BY %3s.PRZEPLYW, s.DZIAL, %1, dz.NAZWA").arg(kGroup, linkedPlans(units), unitCol, unitKey);
    m[QStringLiteral("qryBOxGrPSumU")] = groupSums(
        QStringLiteral("SUM(CASE WHEN %1 THEN s.W ELSE 0 END), s.PRZEPLYW, %2,"
                       " SUM(CASE WHEN s.DU <= :dataStan AND %1 THEN s.W ELSE 0 END),"
                       " SUM(CASE WHEN s.DU <= :dataUchwB AND %1 THEN s.W ELSE 0 END),"
                       " SUM(CASE WHEN s.DU <= :dataProj AND %1 THEN s.W ELSE 0 END)")
            .arg(kInSet, kGroup),
        QStringLiteral("poz.PRZEPLYW, bj.DATA_U AS DU"), comparisonYearPlans(), QStringLiteral("s.PRZEPLYW, ") + kGroup,
        QStringLiteral(" ORDER BY 2, 4, 3"));
    return m;
}

// The hand-written statements of the kind's datasets in the print's order, and how many of them
// are the print's own.
struct HandWritten {
    std::vector<bench::Bare> statements;
    int borrowed = 0;
};

// The plan before of the whole of a report by unit (kinds 9 and 10): by flow, of the units that
// hold linked positions of that flow (of the report's `flows`, the program's own letters).
QString listedUnitsPlanBefore(const QString& flows)
{
    return QStringLiteral("SELECT s.PRZEPLYW, SUM(s.W) FROM (SELECT poz.PRZEPLYW, bj.ID_JB, SUM(poz.WARTOSC) AS W") + kBefore +
           QStringLiteral(" GROUP BY poz.PRZEPLYW, bj.ID_JB) s WHERE s.PRZEPLYW IN (") + flows + QStringLiteral(") AND EXISTS (SELECT 1") +
           kLinked +
           QStringLiteral(" JOIN PB_BUDZET_J_POZ lp ON lp.IDSPRAW = bj.IDSPRAW WHERE bj.ID_JB = s.ID_JB AND lp.PRZEPLYW = s.PRZEPLYW)"
                          " GROUP BY s.PRZEPLYW");
}

HandWritten handWritten(TBudzetODruk& d, int kind, const std::vector<bench::Bare>& print)
{
    std::map<QString, QString> own;
    if (kind == organ_budget::rkDochodyPar || kind == organ_budget::rkWydatkiPar) own = paragraphStatements();
    if (kind == organ_budget::rkWydatkiKlas || kind == organ_budget::rkWydatkiJedKlas)
        own = classificationStatements(kind == organ_budget::rkWydatkiJedKlas);
    if (kind == organ_budget::rkJednostki || kind == organ_budget::rkDWJedKlas) own = unitStatements(kind);
    if (kind == organ_budget::rkWydatkiJedKlas) own[QStringLiteral("qryBOPoZSum")] = listedUnitsPlanBefore(QStringLiteral("'W'"));
    if (kind == organ_budget::rkDWJedKlas) own[QStringLiteral("qryBOPoZSum")] = listedUnitsPlanBefore(QStringLiteral("'D', 'W', 'S'"));
    const auto orZero = [](const QDate& day) { return day.isValid() ? day : QDate(1899, 12, 30); };
    const QVariantMap values{{QStringLiteral("VERSION"), d.Ctx.idSpraw},
                             {QStringLiteral("DATAH"), d.Ctx.current.dataUod},
                             {QStringLiteral("DATA_U"), d.Ctx.current.dataUod},
                             {QStringLiteral("FLOW"), d.ReportFlows},
                             {QStringLiteral("CMP_ROK"), d.Ctx.cmpYear},
                             {QStringLiteral("CMP_ID"), d.Ctx.cmpId},
                             {QStringLiteral("CMP_DATA"), d.Ctx.cmpDate},
                             {QStringLiteral("CMP_KOLEJ"), d.Ctx.cmpKolej},
                             {QStringLiteral("E_ROK"), d.Ctx.current.rokb},
                             {QStringLiteral("E_ID"), d.Ctx.current.idUchwaly},
                             {QStringLiteral("E_DATA"), d.Ctx.current.dataUod},
                             {QStringLiteral("E_KOLEJ"), d.Ctx.current.kolejU},
                             {QStringLiteral("CUR"), d.Ctx.current.idUchwaly},
                             {QStringLiteral("RokU"), organ_budget::ComparisonYear(d.Ctx.current.rokb, d.Param())},
                             {QStringLiteral("dataStan"), orZero(d.ParDr.dataStan)},
                             {QStringLiteral("dataUchwB"), orZero(d.ParDr.dataUchwB)},
                             {QStringLiteral("dataProj"), orZero(d.ParDr.dataProj)}};
    HandWritten out;
    size_t i = 0;
    for (TReportQuery* q : d.AllQueries()) {
        if (!q->ds.Active()) continue;
        const auto it = own.find(q->ds.Name);
        if (it == own.end()) {
            out.statements.push_back(print[i]);
            ++out.borrowed;
        } else {
            QVariantMap used;
            static const QRegularExpression names(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
            for (auto m = names.globalMatch(it->second); m.hasNext();) {
                const QString n = m.next().captured(1);
                used.insert(n, values.value(n));
            }
            out.statements.push_back({it->second, used});
        }
        ++i;
    }
    return out;
}

// A memory table holding the rows a dataset shows, its calculated and looked-up values as data.
std::unique_ptr<data::MemTable> copyRows(data::DataSet& ds)
{
    auto t = std::make_unique<data::MemTable>(ds.Name);
    for (int i = 0; i < ds.FieldCount(); ++i) {
        data::FieldDef f = ds.FieldAt(i).Def();
        f.kind = data::FieldKind::Data;
        f.lookupDataSet = nullptr;
        f.required = f.readOnly = false;
        t->AddField(f);
    }
    t->Open();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        t->Append();
        for (int i = 0; i < ds.FieldCount(); ++i) t->FieldAt(i).SetValue(ds.FieldAt(i).Value());
        t->Post();
    }
    ds.First();
    t->First();
    return t;
}

// Every link name the print binds.
QStringList linkNames(TBudzetODruk& d)
{
    QStringList names = {QStringLiteral("frDBDataSet1"), QStringLiteral("frxDS5"), QStringLiteral("frxDsZrFin")};
    for (TReportQuery* q : d.AllQueries()) names << q->ds.Name;
    for (const auto& [link, ds] : d.Links) names << link;
    return names;
}

// The largest resident size of the process so far, in MB.
double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The print alone, as the program prints it: its datasets, then the report laid out to a PDF.
void PrintAlone(benchmark::State& state, TBudzetODruk& d, const QString& templ, const QString& pdf)
{
    std::vector<double> datasets, layouts;
    double datasetsPeak = 0;
    for (auto _ : state) {
        datasets.push_back(bench::Turns::timed([&] { d.BuildDatasets(); }));
        datasetsPeak = std::max(datasetsPeak, peakMb());
        layouts.push_back(bench::Turns::timed([&] {
            report::Report r;
            r.LoadFromFile(templ);
            d.Bind(r);
            r.ExportPdf(pdf);
        }));
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    state.counters["ours_ms"] = median(datasets) * 1e3;
    state.counters["layout_ms"] = median(layouts) * 1e3;
    state.counters["peak_mb"] = datasetsPeak;
    state.counters["peak_layout_mb"] = peakMb();
    state.counters["positions"] = double(d.qryBO.ds.Active() ? d.qryBO.ds.RecordCount() : 0);
}

void OrganReport(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.module) {
        state.SkipWithError("the organ budget module did not open");
        return;
    }
    std::unique_ptr<TBudzetODruk> d = s.druk(int(state.range(0)));
    if (!d) {
        state.SkipWithError("the kind lists no template");
        return;
    }
    const QString templ = s.templateFile(*d);
    const QString pdf = s.reports.filePath(QStringLiteral("ours.pdf")), memPdf = s.reports.filePath(QStringLiteral("memory.pdf"));
    if (qEnvironmentVariableIsSet("TARVO_BENCH_OURS_ONLY")) {
        PrintAlone(state, *d, templ, pdf);
        return;
    }
    d->BuildDatasets();
    const std::vector<bench::Bare> statements = openStatements(*d);
    size_t iteration = 0;
    const HandWritten hand = handWritten(*d, int(state.range(0)), statements);
    if (qEnvironmentVariableIsSet("TARVO_BENCH_STATEMENTS")) {
        // Each open statement alone through the bare client, with both forms of its plans.
        const std::vector<bench::Bare> conditions = subqueryStatements(*d, statements);
        // A plan-before statement summed before its tasks are joined runs also as its lines stand
        // (every position joined to its task), its rows checked equal.
        std::vector<QString> names, lines;
        for (TReportQuery* q : d->AllQueries())
            if (q->ds.Active()) {
                names.push_back(q->ds.Name);
                lines.push_back(q->sql.Text());
            }
        for (size_t i = 0; i < statements.size(); ++i) {
            QElapsedTimer t;
            t.start();
            const std::vector<bench::BareRows> fetched = bench::fetchBare(d->DB(), {statements[i]});
            const qint64 rows = fetched.front().count;
            const qint64 lists = t.restart();
            bench::fetchBare(d->DB(), {conditions[i]});
            const qint64 conditionsMs = t.restart();
            const std::vector<bench::BareRows> written = bench::fetchBare(d->DB(), {hand.statements[i]});
            const qint64 handMs = t.restart();
            if (!bench::SameAnswer(state, bench::AnswerOf(written), bench::AnswerOf(fetched), qPrintable(names[i] + QStringLiteral(": the hand-written statement"))))
                return;
            QString joined;
            if (lines[i] != statements[i].sql) {
                const std::vector<bench::BareRows> plain = bench::fetchBare(d->DB(), {{lines[i], statements[i].params}});
                joined = QStringLiteral(" joined first %1 ms").arg(t.elapsed());
                if (!bench::SameAnswer(state, bench::AnswerOf(plain), bench::AnswerOf(fetched), "the statement summed first and joined first"))
                    return;
            }
            if (qEnvironmentVariableIsSet("TARVO_BENCH_SQL")) {
                fprintf(stderr, "---- %s\n%s\n", qPrintable(names[i]), qPrintable(statements[i].sql));
                for (auto it = statements[i].params.cbegin(); it != statements[i].params.cend(); ++it)
                    fprintf(stderr, "  :%s = %s\n", qPrintable(it.key()), qPrintable(it.value().toString()));
            }
            fprintf(stderr, "%-20s rows %8lld lists %8lld ms conditions %8lld ms hand-written %8lld ms%s\n", qPrintable(names[i]), rows, lists,
                    conditionsMs, handMs, qPrintable(joined));
        }
    }
    if (qEnvironmentVariableIsSet("TARVO_BENCH_SUBQUERIES")) {
        // The same statements with the plans counted given as subqueries again, as the print
        // wrote them before it bound them as lists: run once, their rows must be the same.
        QElapsedTimer t;
        t.start();
        const std::vector<bench::BareRows> old = bench::fetchBare(d->DB(), subqueryStatements(*d, statements));
        state.counters["subqueries_ms"] = double(t.elapsed());
        if (!bench::SameAnswer(state, bench::AnswerOf(old), bench::AnswerOf(bench::fetchBare(d->DB(), statements)),
                               "the statements with subqueries and with lists"))
            return;
    }
    const bool handOnly = qEnvironmentVariableIsSet("TARVO_BENCH_HAND_ONLY");
    bench::Turns handTurns, datasets, layouts;
    bench::Answer bare;
    for (auto _ : state) {
        // The sides in turns: each iteration starts with the next one.
        std::vector<bench::BareRows> fetched, written;
        double ours = 0, same = 0, own = 0;
        std::vector<std::function<void()>> sides = {[&] { ours = bench::Turns::timed([&] { d->BuildDatasets(); }); },
                                                    [&] { own = bench::Turns::timed([&] { written = bench::fetchBare(d->DB(), hand.statements); }); }};
        if (!handOnly) sides.push_back([&] { same = bench::Turns::timed([&] { fetched = bench::fetchBare(d->DB(), statements); }); });
        const size_t first = handTurns.empty() ? 0 : size_t(iteration++ % sides.size());
        for (size_t k = 0; k < sides.size(); ++k) sides[(first + k) % sides.size()]();
        handTurns.add(ours, own);
        bench::Answer answer;
        for (TReportQuery* q : d->AllQueries())
            if (q->ds.Active()) answer = answer + bench::AnswerOfAllRows(q->ds);
        bare = bench::AnswerOf(written);
        if (!bench::SameAnswer(state, answer, bare, "the print's and the hand-written answers")) return;
        if (handOnly) continue;
        datasets.add(ours, same);
        if (!bench::SameAnswer(state, answer, bench::AnswerOf(fetched))) return;

        // The same rows from memory: every bound query's rows copied (not timed).
        report::Report r;
        r.LoadFromFile(templ);
        d->Bind(r);
        std::map<data::DataSet*, std::unique_ptr<data::MemTable>> copies;
        for (const QString& name : linkNames(*d)) {
            data::DataSet* ds = r.DataSetByName(name);
            if (!ds || !ds->Active() || !dynamic_cast<data::QueryDataSet*>(ds)) continue;
            auto& copy = copies[ds];
            if (!copy) copy = copyRows(*ds);
            r.SetDataSet(name, copy.get());
        }
        layouts.run(
            [&] {
                report::Report ours;
                ours.LoadFromFile(templ);
                d->Bind(ours);
                ours.ExportPdf(pdf);
            },
            [&] { r.ExportPdf(memPdf); });
    }
    state.counters["rows"] = benchmark::Counter(double(bare.rows));
    state.counters["positions"] = benchmark::Counter(double(d->qryBO.ds.Active() ? d->qryBO.ds.RecordCount() : 0));
    handTurns.report(state);
    state.counters["borrowed"] = double(hand.borrowed);
    if (handOnly) return;
    datasets.report(state, "same_");
    layouts.report(state, "layout_");
}

}  // namespace

// Kinds 1 and 3 (by paragraph), 2 and 9 (by classification), 6 and 10 (by unit).
BENCHMARK(OrganReport)
    ->Arg(1)
    ->Arg(3)
    ->Arg(2)
    ->Arg(9)
    ->Arg(6)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(qEnvironmentVariableIntValue("TARVO_BENCH_ITERATIONS") > 0 ? qEnvironmentVariableIntValue("TARVO_BENCH_ITERATIONS") : 2);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Widgets, [] { setup(); }, [] { organ_budget::ReleaseDtmBudzetO(); });
}
