/*
 * Composes the SQL for paragraph reports, their financing-source variant and the flow reports of
 * kinds 4 and 12, writing into the query members of TBudzetODruk. Build clears the shared group
 * datasets, takes one path by the kind and the letters of Param(), and ends by setting the
 * execution and comparison filters for whichever path ran. The source and group-change paths bind
 * and open their datasets; the paragraph and revenue paths only leave statements and Links
 * entries. The statements are joined from text fragments, so the aliases poz, bj, zad, jb, grp and
 * sgrp must keep their meaning across all helpers.
 */
#include "organ_budget/reports/BudzetOParagrafy.h"

#include "dictionaries/tasks/TaskVersionAt.h"

namespace tarvo::organ_budget {

namespace {

bool isParagraphKind(int kind) { return kind == rkDochodyPar || kind == rkWydatkiPar; }

// The earlier adopted plans of the year as a branch of the plans counted. The paragraph kinds take
// them without the "Tylko ze zmianami" restriction; revenue and disbursement keep it.
QStringList earlierBranch(TBudzetODruk& d, bool withUnitRestriction)
{
    // The text begins with OR, so it may only follow the linked-plan condition inside an open
    // parenthesis. The caller must close that parenthesis before adding any AND filter, or the
    // filter would bind to this branch alone.
    return {QStringLiteral(" OR ") + d.EarlierCondition(withUnitRestriction && d.Choices.tylkoZeZmianami) + QLatin1Char(' ')};
}

// The sum of a position's amount over the paragraph group's fourth digits.
const QString kGroupSum = QStringLiteral("SUM(CASE   WHEN (sgrp.PAR4Gset LIKE '%'||poz.PAR4||'%')  THEN poz.WARTOSC ELSE 0 END) WARTOSC");

// The groups of paragraphs valid on the resolution's day, joined to the positions of their
// paragraphs.
QStringList groupJoins()
{
    // Supplies the FROM as well as the joins. It matches on PAR only, so a position reaches every
    // group that lists its paragraph, and the fourth digit must be tested in the summed CASE. The
    // validity of grp itself is not tested here; callers put that in their WHERE.
    return {QStringLiteral(" FROM PB_GRUPY_PAR grp "),
            QStringLiteral(" JOIN PB_S_GRUPY_PAR_X sgrp ON (sgrp.ID_GRPAR=grp.ID_GRPAR AND sgrp.RODZAJ=0 "),
            QStringLiteral("   AND (:DATA_U BETWEEN sgrp.DATA_OD and sgrp.DATA_DO) ) "),
            QStringLiteral(" JOIN PB_BUDZET_J_POZ poz ON grp.PAR=poz.PAR "),
            QStringLiteral(" JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW ")};
}

// Increase, decrease and the plan before of a change resolution, summed over `amount` (with the
// condition `extra` added to each).
QStringList changeColumns(const QString& amount, const QString& extra, const QString& lead, const QString& trail)
{
    // Rows are split by resolution first, then by sign. With +80 and -50 in the current resolution
    // and 200 in another, the columns give Zwiekszenie 80, Zmniejszenie 50 and PlanPoZ 200, and a
    // plain SUM over the same rows gives 200 + 80 - 50 = 230. The minus is put directly before
    // `amount`, so pass a single column, not an unbracketed expression. `lead` and `trail` carry
    // the comma, depending on whether the columns stand after or before others.
    return {lead + QStringLiteral("SUM(CASE WHEN (%1 >= 0) AND (bj.ID_UCHWALY=:ID_UCHWALY)%2 ").arg(amount, extra),
            QStringLiteral("          THEN %1 ELSE 0 END) AS Zwiekszenie").arg(amount) + trail,
            lead + QStringLiteral("SUM(CASE WHEN (%1 < 0) AND (bj.ID_UCHWALY=:ID_UCHWALY)%2 ").arg(amount, extra),
            QStringLiteral("          THEN -%1 ELSE 0 END) AS Zmniejszenie").arg(amount) + trail,
            lead + QStringLiteral("SUM(CASE WHEN bj.ID_UCHWALY<>:ID_UCHWALY%1 ").arg(extra),
            QStringLiteral("          THEN %1 ELSE 0 END) AS PlanPoZ").arg(amount) + trail};
}

// The unit types, the budget part, the chapters and the parent tasks chosen.
QStringList optionFilters(TBudzetODruk& d)
{
    return d.UnitTypeFilter(QStringLiteral(" AND ")) + d.PartFilter() + d.ChapterFilter() + d.ParentTaskFilter();
}

}  // namespace

QString ParagraphKindOrdering(const QString& param)
{
    // D wins over R when both letters are present. J only moves the unit: exactly one of `unit`
    // and `tailUnit` is filled, so jb.KOD_JB appears once in each ordering. For "RJ" the result is
    // flow, section, chapter, unit, paragraph, fourth digit, task code; for "R" the unit comes
    // just before the task code.
    const bool d = param.contains(QLatin1Char('D')), r = param.contains(QLatin1Char('R')), j = param.contains(QLatin1Char('J'));
    const QString unit = j ? QStringLiteral("jb.KOD_JB, ") : QString();
    const QString tailUnit = j ? QString() : QStringLiteral("jb.KOD_JB, ");
    if (d)
        return QStringLiteral(" ORDER BY poz.PRZEPLYW, poz.DZIAL, %1poz.PAR, poz.PAR4, poz.ROZDZIAL, %2zad.KOD_Z ").arg(unit, tailUnit);
    if (r)
        return QStringLiteral(" ORDER BY poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, %1poz.PAR, poz.PAR4, %2zad.KOD_Z ").arg(unit, tailUnit);
    return QStringLiteral(" ORDER BY poz.PRZEPLYW, %1poz.PAR, poz.PAR4, poz.DZIAL, poz.ROZDZIAL, %2zad.KOD_Z ").arg(unit, tailUnit);
}

bool TBudzetOParagrafy::Handles(int kind) const
{
    return isParagraphKind(kind) || kind == rkPrzychodyRozchody || kind == rkDWKlas;
}

TKindBuild TBudzetOParagrafy::Build(TBudzetODruk& d, int kind)
{
    // Nothing of another kind's paragraph-group datasets is opened for these kinds.
    for (TReportQuery* q : {&d.qryBOx, &d.qryBOxU, &d.qryBOxPWyk, &d.qryBOxz, &d.qryBOx1, &d.qryBOZrF, &d.qryBOxGrP}) q->Reset();
    TKindBuild b;
    if (!isParagraphKind(kind)) {
        // The group changes are an addition to the revenue statement, not a replacement for it, so
        // "x" leaves both qryBOPR and qryBOxGrP filled.
        buildRevenue(d, kind);
        if (d.Param().contains(QLatin1Char('x'))) buildGroupChanges(d);
    } else if (d.Param().contains(QLatin1Char('F'))) {
        // The source report has no position list, so qryBO is emptied, and `b` is returned with
        // its default flags.
        d.qryBO.Reset();
        buildSources(d);
    } else {
        b = buildParagraphs(d);
    }
    // The unit types count in the plan amounts only with their box ticked; the budget part always.
    d.ExecutionList = d.Choices.unitTypesInPlan ? d.UnitTypeFilter() : QStringList();
    d.ExecutionList << d.PartFilter();
    // Copied only after the part filter has been appended, so both lists hold the same conditions.
    d.ComparisonList = d.ExecutionList;
    return b;
}

// ---- kinds 1 and 3 ------------------------------------------------------------------------------

TKindBuild TBudzetOParagrafy::buildParagraphs(TBudzetODruk& d)
{
    const QString param = d.Param();
    const bool change = !d.Ctx.current.isPlan();
    TSqlLines s{QStringLiteral(" SELECT bj.ID_UCHWALY, poz.WARTOSC, poz.PRZEPLYW, "), QStringLiteral(" poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, "),
                QStringLiteral(" poz.IDD as IDD, ")};
    // With R the row type comes from the paragraph, not from the task: 'B' when the paragraph
    // belongs to a group with KOD_0 'B000' valid on :DATAH, otherwise 'M'. The fourth digit plays
    // no part in this test.
    if (param.contains(QLatin1Char('R')))
        s.Add({QStringLiteral(" CASE WHEN poz.PAR IN (SELECT PAR FROM PB_GRUPY_PAR grp "),
               QStringLiteral("                       JOIN PB_S_GRUPY_PAR_X sgrp ON (sgrp.ID_GRPAR=grp.ID_GRPAR AND sgrp.RODZAJ=0 "),
               QStringLiteral("                                       AND (:DATAH BETWEEN sgrp.DATA_OD and sgrp.DATA_DO)) "),
               QStringLiteral("                       WHERE sgrp.KOD_0='B000') "), QStringLiteral("      THEN 'B' ELSE 'M' END AS RODZAJ, ")});
    else
        s.Add(QStringLiteral(" zad.RODZAJ, "));
    // Both variants deliver the unit under the names KOD_JB and ID_JB, so readers of the dataset
    // need not know whether it is the unit or its parent.
    s.Add(d.ByParentUnit() ? QStringLiteral(" zad.KOD_Z, zad.GRUPA_WZP, jb.KOD_PARENT KOD_JB, poz.ID_ZADANIA, jb.ID_PARENT ID_JB, zad.NAZWA ")
                            : QStringLiteral(" zad.KOD_Z, zad.GRUPA_WZP, jb.KOD_JB, poz.ID_ZADANIA, bj.ID_JB, zad.NAZWA "));
    s.Add(QStringLiteral(" FROM PB_BUDZET_J_POZ poz "));
    s.Add(d.TaskJoin());
    // The parenthesis opened here encloses the linked plans and the optional OR branch. The unit
    // type and part filters follow after it closes and so restrict both.
    s.Add({QStringLiteral(" JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "), QStringLiteral(" LEFT OUTER JOIN V_PB_S_JB jb ON jb.ID_JB=bj.ID_JB "),
           QStringLiteral(" WHERE ( ")});
    s.Add(d.LinkedPlans());
    if (change && d.Choices.pokazPozycje == 1) s.Add(earlierBranch(d, false));
    s.Add(QStringLiteral(" ) "));
    s.Add(d.UnitTypeFilter());
    s.Add(d.PartFilter());
    s.Add(ParagraphKindOrdering(param));
    d.qryBO.sql = s;

    // The plan before the change: a paragraph summed over every section and chapter.
    d.qryBOPoZP.sql.Replace(QStringLiteral("SELECT"),
                            QStringLiteral(" SELECT 0 ID_JB, '' DZIAL, '' ROZDZIAL, poz.PAR, poz.PAR4, poz.PRZEPLYW, SUM(poz.WARTOSC) as PlanPoZ "));
    // The GROUP BY lines from here on are appended to statements that must already hold their FROM
    // and WHERE and must not yet end in a GROUP BY or ORDER BY.
    d.qryBOPoZP.sql.Add(QStringLiteral(" GROUP BY poz.PAR, poz.PAR4, poz.PRZEPLYW "));
    data::FieldDef& planP = d.qryBO.ds.FieldByName("PlanP").Def();
    // The lookup key has to match the grouping of qryBOPoZP, which has one row per flow, paragraph
    // and fourth digit. Section and chapter are constants there, so a key that included them would
    // not find the row.
    planP.keyFields = QStringLiteral("PRZEPLYW;PAR;PAR4");
    planP.lookupKeyFields = planP.keyFields;
    d.qryBOPoZSum.sql.Add(QStringLiteral(" GROUP BY poz.PRZEPLYW "));
    d.qryBOPoZJB.sql.Add(QStringLiteral(" GROUP BY %1, poz.PRZEPLYW ").arg(d.PlanUnitColumn()));
    d.qryBOPoZD.sql.Add(QStringLiteral(" GROUP BY poz.DZIAL, poz.PRZEPLYW "));
    d.qryBOPoZR.sql.Add(QStringLiteral(" GROUP BY poz.DZIAL, poz.ROZDZIAL, poz.PRZEPLYW "));
    // This level splits by paragraph and task code, while the next one drops the paragraph and
    // sums a whole task within its chapter.
    d.qryBOPoZKodZ.sql.Add(QStringLiteral(" GROUP BY poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z, poz.PRZEPLYW "));
    d.qryBOPoZZad.sql.Add(QStringLiteral(" GROUP BY poz.DZIAL, poz.ROZDZIAL, poz.ID_ZADANIA, poz.PRZEPLYW "));

    // The paragraph-group sums of the version (explicit joins: the units are joined on the plan).
    TReportQuery& x = d.qryBOx;
    // A position counts when its fourth digit occurs in the group's PAR4Gset: with a set of "017",
    // an amount of 100 on digit 7 adds 100 and one on digit 5 adds 0. As the test sits in the CASE
    // and not in the WHERE, a group whose positions all miss the set still yields a row with 0.
    x.Reset({QStringLiteral(" SELECT SUM(CASE "), QStringLiteral("  WHEN (sgrp.PAR4Gset LIKE '%'||poz.PAR4||'%')"),
             QStringLiteral("  THEN poz.WARTOSC ELSE 0 END) WARTOSC, "), QStringLiteral(" sgrp.KOD_GRPAR, sgrp.KOD_R, sgrp.LEVEL_GRP, sgrp.NAZWA ")});
    x.sql.Add(groupJoins());
    x.sql.Add(d.TaskJoin());
    // The flow is required of the position and of the group definition alike, so a group defined
    // for another flow does not pick up these amounts.
    x.sql.Add({QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB "), QStringLiteral(" WHERE poz.PRZEPLYW=:PRZEPLYW "),
               QStringLiteral(" AND sgrp.PRZEPLYW=:PRZEPLYW "), QStringLiteral(" AND :DATA_U BETWEEN grp.DATA_OD AND grp.DATA_DO ")});
    x.sql.Add(d.UnitTypeFilter());
    x.sql.Add(d.PartFilter());
    x.sql.Add(QStringLiteral(" AND ") + d.LinkedPlans().join(QString()));
    x.sql.Add({QStringLiteral(" GROUP BY sgrp.KOD_GRPAR, sgrp.KOD_R, sgrp.LEVEL_GRP, sgrp.NAZWA "), QStringLiteral(" ORDER BY sgrp.KOD_GRPAR ")});
    // Bound directly on the query, which is not opened here.
    x.params.insert(QStringLiteral("PRZEPLYW"), d.ReportFlows);
    d.Links[QStringLiteral("frDBDataSet2")] = &x.ds;
    TKindBuild b;
    // Only this path sets the two flags; the others return them at their defaults.
    b.ownGrouping = true;
    b.wantsGrPar = true;
    return b;
}

void TBudzetOParagrafy::buildSources(TBudzetODruk& d)
{
    const bool change = !d.Ctx.current.isPlan();
    // The text from plans() names :FLOWS, so the value has to be in place before the loop at the
    // end binds the two statements.
    d.ListParams.insert(QStringLiteral("FLOWS"), d.ReportFlows);
    // Positions of the linked plans, and of the earlier adopted plans where the kind takes them.
    const auto plans = [&](bool earlier) {
        // Both statements take their restrictions from this one function with the same argument,
        // so the lines and the totals below them cover the same plans. Change it here rather than
        // in one statement, or the two will disagree.
        QStringList l{QStringLiteral(" AND (")};
        l << d.LinkedPlans();
        if (earlier) l << earlierBranch(d, false);
        l << QStringLiteral(" ) ");
        l << d.UnitTypeFilter() << d.PartFilter();
        l << QStringLiteral(" AND poz.PRZEPLYW=:FLOWS ");
        return l;
    };
    // The join must find at most one version of a task; a second match would double that task's
    // financing amounts in the sums.
    const QStringList taskJoin = {QStringLiteral("  JOIN PB_ZADANIA zad ON (zad.ID_ZADANIA=poz.ID_ZADANIA "),
                                  QStringLiteral("  AND (:DATAH BETWEEN zad.DATAH_OD AND zad.DATAH_DO) AND (zad.ID_UCHWALY>=0)")
                                      + dictionaries::LatestTaskVersionAt(QStringLiteral("zad"), QStringLiteral(":DATAH")) + QStringLiteral(") ")};

    TReportQuery& f = d.qryBOZrF;
    f.Reset({QStringLiteral(" SELECT poz.PRZEPLYW, "), QStringLiteral("        zk.ID_ZF AS ID_ZRFIN, szrf.KOD_ZRFIN, ")});
    // The three change columns exist only for a change resolution. For a plan the dataset has just
    // KWOTA, so a reader must not expect them there.
    if (change) f.sql.Add(changeColumns(QStringLiteral("zk.KWOTA"), QString(), QStringLiteral("        "), QStringLiteral(", ")));
    f.sql.Add({QStringLiteral("        SUM(zk.KWOTA) AS KWOTA "), QStringLiteral("  FROM PB_BUDZET_J_POZ poz "),
               QStringLiteral("  JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW ")});
    f.sql.Add(taskJoin);
    // Amounts come from the financing rows, not from poz.WARTOSC: a position with rows of 300 and
    // 200 gives 300 to one source and 200 to the other. The inner join drops positions without
    // such rows.
    f.sql.Add({QStringLiteral("  JOIN PB_ZADANIA_K zk ON poz.IDD = zk.IDD "), QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB "),
               QStringLiteral("  JOIN PB_S_ZRFIN szrf ON szrf.ID_ZRFIN = zk.ID_ZF "), QStringLiteral("  WHERE zk.RODZAJ='P' AND zk.ROK=:ROK ")});
    f.sql.Add(plans(change && d.Choices.pokazPozycje == 1));
    f.sql.Add({QStringLiteral(" GROUP BY poz.PRZEPLYW, "), QStringLiteral("          zk.ID_ZF, szrf.KOD_ZRFIN "),
               QStringLiteral(" ORDER BY poz.PRZEPLYW, szrf.KOD_ZRFIN ")});

    // The totals of the flow under the lines: the same financing rows of the same plans, summed by
    // the flow alone. A total counts the rows it stands under: the positions of the flow (their
    // income, their tasks without financing rows) and, under "Zmienione", the earlier adopted plans
    // are not among them.
    TReportQuery& s = d.qryBOZrFSum;
    s.Reset({QStringLiteral(" SELECT poz.PRZEPLYW, ")});
    if (change) s.sql.Add(changeColumns(QStringLiteral("zk.KWOTA"), QString(), QStringLiteral("        "), QStringLiteral(", ")));
    s.sql.Add({QStringLiteral("        SUM(zk.KWOTA) AS KWOTA "), QStringLiteral("  FROM PB_BUDZET_J_POZ poz "),
               QStringLiteral("  JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW ")});
    s.sql.Add(taskJoin);
    s.sql.Add({QStringLiteral("  JOIN PB_ZADANIA_K zk ON poz.IDD = zk.IDD "), QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB "),
               QStringLiteral("  JOIN PB_S_ZRFIN szrf ON szrf.ID_ZRFIN = zk.ID_ZF "), QStringLiteral("  WHERE zk.RODZAJ='P' AND zk.ROK=:ROK ")});
    s.sql.Add(plans(change && d.Choices.pokazPozycje == 1));
    s.sql.Add({QStringLiteral(" GROUP BY poz.PRZEPLYW "), QStringLiteral(" ORDER BY poz.PRZEPLYW ")});

    // Both texts must be complete at this point, since binding and opening follow at once.
    for (TReportQuery* q : {&f, &s}) {
        d.SetParamsSQL(*q);
        d.Apply(*q);
        q->ds.Open();
    }
    d.Links[QStringLiteral("frxDsZrFin")] = &f.ds;
}

// ---- kinds 4 and 12 -----------------------------------------------------------------------------

void TBudzetOParagrafy::buildRevenue(TBudzetODruk& d, int kind)
{
    // The financing-source split of a template with "F" derives from the position statement.
    d.BuildBasePositions();

    TReportQuery& q = d.qryBOPR;
    q.Reset({QStringLiteral(" SELECT SUM(poz.WARTOSC) WARTOSC, "),
             QStringLiteral(" bj.ID_UCHWALY, poz.DZIAL, poz.ROZDZIAL, prze.KOLEJ1, poz.PRZEPLYW, poz.PAR, poz.PAR4, poz.ID_ZADANIA, poz.ID_ZRFIN, jb.KOD_JB "),
             QStringLiteral(" FROM PB_BUDZET_J_POZ poz ")});
    q.sql.Add(d.TaskJoin());
    q.sql.Add({QStringLiteral(" JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW "), QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB "),
               QStringLiteral(" LEFT OUTER JOIN PB_S_PRZEPLYWY prze ON prze.PRZEPLYW=poz.PRZEPLYW ")});
    // The flows P and R replace D and W for rkPrzychodyRozchody. The state flow S is added only
    // for the other kind, so zeStanem has no effect on revenue and disbursement.
    QVariantList flows{QStringLiteral("D"), QStringLiteral("W")};
    if (kind == rkPrzychodyRozchody) flows = {QStringLiteral("P"), QStringLiteral("R")};
    else if (d.Choices.zeStanem) flows << QStringLiteral("S");
    const TBoundList f = BindList(QStringLiteral("poz.PRZEPLYW"), flows, QStringLiteral("PRZ"));
    d.ListParams.insert(f.params);
    q.sql.Add(QStringLiteral(" WHERE ") + f.condition + QLatin1Char(' '));
    q.sql.Add(optionFilters(d));
    q.sql.Add(QStringLiteral(" AND ( ") + d.LinkedCondition() + QLatin1Char(' '));
    // Unlike in the paragraph kinds, this depends on pokazPozycje alone and not on whether the
    // current resolution is a change.
    if (d.Choices.pokazPozycje == 1) q.sql.Add(earlierBranch(d, true));
    q.sql.Add(QStringLiteral(" ) "));
    // One string serves both grouping and ordering. Any plain column added to the SELECT list must
    // be added here too, or the statement is no longer valid.
    const QString keys = QStringLiteral("poz.DZIAL, poz.ROZDZIAL,prze.KOLEJ1, poz.PRZEPLYW, poz.PAR, poz.PAR4, poz.ID_ZADANIA, poz.ID_ZRFIN, bj.ID_UCHWALY, jb.KOD_JB ");
    q.sql.Add({QStringLiteral(" GROUP BY ") + keys, QStringLiteral(" ORDER BY ") + keys});
    d.Links[QStringLiteral("frDBDataSet2")] = &q.ds;
}

void TBudzetOParagrafy::buildGroupChanges(TBudzetODruk& d)
{
    const QString param = d.Param();
    // The same digit test that kGroupSum applies is added to each change column, so that WARTOSC
    // equals PlanPoZ + Zwiekszenie - Zmniejszenie in every row.
    const QString inGroup = QStringLiteral(" AND (sgrp.PAR4Gset LIKE '%'||poz.PAR4||'%')");
    TReportQuery& g = d.qryBOxGrP;
    g.Reset({QStringLiteral(" SELECT "), QStringLiteral(" ") + kGroupSum + QStringLiteral(", poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, "),
             QStringLiteral(" sgrp.KOD_GRPAR, sgrp.KOD_R, sgrp.LEVEL_GRP, sgrp.NAZWA, sgrp.KOD_0, sgrp.ID_GRPAR ")});
    if (param.contains(QLatin1Char('M')))
        g.sql.Add({QStringLiteral(", SUM(case when zad.TYP_PG = 'P' AND (sgrp.PAR4Gset LIKE '%'||poz.PAR4||'%')"),
                   QStringLiteral("      then poz.WARTOSC else 0 end) as WARTOSC_P ")});
    g.sql.Add(changeColumns(QStringLiteral("poz.WARTOSC"), inGroup, QStringLiteral(" , "), QStringLiteral(" ")));
    g.sql.Add(groupJoins());
    // An outer join, so a position without a matching task version still counts in the group sums;
    // its TYP_PG is then null and it adds 0 to WARTOSC_P. The task type filter below does drop
    // such positions, because it tests a column of zad.
    g.sql.Add({QStringLiteral(" LEFT OUTER JOIN PB_ZADANIA zad ON (zad.ID_ZADANIA=poz.ID_ZADANIA "),
               QStringLiteral(" and (:DATA_U between zad.DATAH_OD and zad.DATAH_DO) and (zad.ID_UCHWALY>=0)")
                   + dictionaries::LatestTaskVersionAt(QStringLiteral("zad"), QStringLiteral(":DATA_U")) + QStringLiteral(") "),
               QStringLiteral(" JOIN PB_S_JB jb ON jb.ID_JB=bj.ID_JB "), QStringLiteral(" JOIN PB_UCHWALY uchw ON bj.ID_UCHWALY = uchw.ID_UCHWALY "),
               QStringLiteral(" WHERE :DATA_U BETWEEN grp.DATA_OD AND grp.DATA_DO "), QStringLiteral(" AND poz.PRZEPLYW=sgrp.PRZEPLYW ")});
    if (d.Controls.rodzajeZadan == 1 && d.Selections) {
        std::vector<int> ids;
        // Entries that do not parse as integers are skipped.
        for (const QString& id : d.Selections->GetSelectionList(skRodzZ))
            if (bool ok = false; id.toInt(&ok), ok) ids.push_back(id.toInt());
        const TBoundList l = BindIds(QStringLiteral("zad.GRUPA_WZP"), ids, QStringLiteral("GRWZP"));
        d.ListParams.insert(l.params);
        g.sql.Add(QStringLiteral(" AND ") + l.condition + QLatin1Char(' '));
    }
    g.sql.Add(optionFilters(d));
    g.sql.Add(QStringLiteral(" AND (") + d.LinkedCondition());
    // The earlier plans are added without asking pokazPozycje, because PlanPoZ is summed from rows
    // of resolutions other than the current one.
    g.sql.Add(QStringLiteral(" OR ") + d.EarlierCondition(false) + QStringLiteral(") "));
    g.sql.Add({QStringLiteral(" GROUP BY poz.DZIAL, poz.ROZDZIAL, sgrp.KOD_GRPAR, sgrp.KOD_R, sgrp.KOD_0, sgrp.LEVEL_GRP, sgrp.NAZWA, sgrp.ID_GRPAR, poz.PRZEPLYW "),
               QStringLiteral(" ORDER BY poz.DZIAL, poz.ROZDZIAL, sgrp.KOD_GRPAR, poz.PRZEPLYW ")});
    // Comes after the task type ids have been put into ListParams and the text is finished;
    // opening must be the last step.
    d.SetParamsSQL(g);
    d.Apply(g);
    g.ds.Open();
    d.Links[QStringLiteral("frxDGrPar")] = &g.ds;
}

}  // namespace tarvo::organ_budget
