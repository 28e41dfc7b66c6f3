/*
 * Builds the SQL of the request print as text plus bound values, without running it.
 * RequestPositionsQuery yields the positions of one request version; RequestPriorPlanQuery reuses
 * the unit budget print's plan query with its own task join and conditions, and
 * RequestPriorPlanKeys names the columns that tie the two together. Both statements embed
 * RequestNewTaskIdsQuery, so both need :ID_JB bound, and both take the same options so that the
 * task-type filter and the task-code shape agree between positions and plan.
 */
#include "unit_budget/print/WnioskiDrukSql.h"

#include "core/Utils.h"
#include "dictionaries/tasks/TaskVersionAt.h"

namespace tarvo::unit_budget {

QString RequestKindFlows(int kind)
{
    // The index is the kind: 1 gives "W", 4 gives "PR". A kind outside 0..6 gives an empty string,
    // which the positions query turns into "DW".
    static const char* flows[] = {"D", "W", "S", "SDW", "PR", "SDW", "SDW"};
    return kind >= 0 && kind < 7 ? QString::fromLatin1(flows[kind]) : QString();
}

QStringList RequestKinds(const QString& typJBName)
{
    return {QStringLiteral("Dochody w układzie klasyfikacji budżetowej"),
            QStringLiteral("Wydatki w układzie klasyfikacji budżetowej"),
            QStringLiteral("Stan środków w układzie klasyfikacji budżetowej"), typJBName,
            QStringLiteral("Przychody i rozchody")};
}

QString RequestNewTaskIdsQuery()
{
    // A task qualifies when a request position marks it 'N' and no version of it has ID_UCHWALY of
    // 0 or more. The text is embedded in larger statements, which must bind :ID_JB themselves.
    return QStringLiteral("SELECT nz.ID_ZADANIA FROM PB_ZADANIA nz "
                          "WHERE nz.ID_ZADANIA IN (SELECT np.ID_ZADANIA FROM PB_WNIOSEK_J_POZ np WHERE np.STAT_KONTR='N') "
                          "AND NOT EXISTS (SELECT nzh.ID_ZADANIA FROM PB_ZADANIA nzh WHERE nzh.ID_ZADANIA=nz.ID_ZADANIA "
                          "AND nzh.ID_UCHWALY>=0) AND nz.ID_JB=:ID_JB");
}

TSqlText RequestPositionsQuery(const TWnioskiDrukOptions& o)
{
    // The validity test sits in the join's ON clause, not in WHERE, so a failed match blanks the
    // task columns and keeps the position. The second branch admits new tasks regardless of dates.
    // Remarks join twice: uwP for the position as a whole, uwZ for its financing source; a
    // position without ID_ZRFIN gets no uwZ row, since null equals nothing.
    QStringList l;
    l << QStringLiteral(" SELECT bj.ID_UCHWALY, poz.WARTOSC, poz.PRZEPLYW, ")
      << QStringLiteral(" poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, ")
      << QStringLiteral(" zad.KOD_Z, zad.GRUPA_WZP, poz.ID_ZADANIA, zad.NAZWA, ")
      << QStringLiteral(" zf.NAZWA as ZF, k.NAZWA as KONTR ")
      << QStringLiteral(" , uwP.KOD KOD_UP, uwP.UWAGI UWAGI_P ")
      << QStringLiteral(" , uwZ.KOD KOD_UZ, uwZ.UWAGI UWAGI_Z ")
      << QStringLiteral(" FROM PB_WNIOSEK_J_POZ poz ")
      << QStringLiteral(" JOIN PB_WNIOSEK_J bj ON poz.IDSPRAW = bj.IDSPRAW ")
      << QStringLiteral(" JOIN PB_WNIOSKI wn ON bj.ID_UCHWALY = wn.ID_WNIOSKU ")
      << QStringLiteral(" JOIN PB_S_PRZEPLYWY prze ON prze.PRZEPLYW=poz.PRZEPLYW ")
      << QStringLiteral(" LEFT OUTER JOIN PB_ZADANIA zad ON (zad.ID_ZADANIA=poz.ID_ZADANIA ")
      << QStringLiteral("  and ((zad.DATAH_OD <= wn.DATA_W ")
      << QStringLiteral("  and zad.DATAH_DO >= wn.DATA_W ")
      << QStringLiteral("  and zad.ID_UCHWALY >= 0") + dictionaries::LatestTaskVersionAt(QStringLiteral("zad"), QStringLiteral("wn.DATA_W"))
             + QStringLiteral(") ")
      << QStringLiteral("  or ( zad.ID_ZADANIA in (") + RequestNewTaskIdsQuery() + QStringLiteral(") ))) ")
      << QStringLiteral(" LEFT OUTER JOIN PB_S_ZRFIN zf ON zf.ID_ZRFIN=poz.ID_ZRFIN")
      << QStringLiteral(" LEFT OUTER JOIN PB_S_KONTR k ON k.ID_KONTR=poz.ID_KONTR")
      << QStringLiteral(" LEFT OUTER JOIN PB_UWAGI uwP ON (uwP.IDD = poz.IDD AND uwP.ID_ZF IS NULL AND uwP.ID_UCHWALY IS NULL) ")
      << QStringLiteral(" LEFT OUTER JOIN PB_UWAGI uwZ ON (uwZ.IDD = poz.IDD AND uwZ.ID_ZF = poz.ID_ZRFIN AND uwZ.ID_UCHWALY IS NULL) ")
      << QStringLiteral(" WHERE poz.PRZEPLYW IN ( ") + FlowList(o.flows, QStringLiteral("DW")) + QStringLiteral(")")
      << QStringLiteral(" AND (poz.IDSPRAW =:IDSPRAW ")
      << QStringLiteral(" ) ");
    QVariantMap values{{QStringLiteral("IDSPRAW"), o.idSpraw}, {QStringLiteral("ID_JB"), o.idJb}};
    if (!o.typPG.isEmpty()) {
        // This condition is in WHERE, so with a filter set the positions that have no matching
        // task drop out as well.
        l << QStringLiteral(" AND zad.TYP_PG=:TYP_PG ");
        values.insert(QStringLiteral("TYP_PG"), o.typPG);
    }
    // With the template letter "Z" the task code sorts ahead of the paragraph, so a task's
    // paragraphs stand together within a chapter; otherwise the tasks stand together within a
    // paragraph.
    l << (o.byTaskCode ? QStringLiteral(" ORDER BY prze.KOLEJ1, poz.DZIAL, poz.ROZDZIAL, zad.KOD_Z, poz.PAR, poz.PAR4 ")
                       : QStringLiteral(" ORDER BY prze.KOLEJ1, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z "));
    return {l.join(QLatin1Char('\n')), values};
}

namespace {

// The print options of the unit budget print that give the plan-before queries their shape.
TJdrukOptions PriorShape(const TWnioskiDrukOptions& o)
{
    // The shape must be the same for the query and for its keys, otherwise the lookups would name
    // columns the plan query does not group by.
    TJdrukOptions j;
    j.kind = -1;  // no level band: the chapter always stays
    j.param = o.byTaskCode ? QStringLiteral("Z") : QString();
    return j;
}

}  // namespace

TSqlText RequestPriorPlanQuery(const TWnioskiDrukOptions& o, TPriorLevel level)
{
    const QString taskJoin =
        QStringLiteral(" LEFT OUTER JOIN PB_ZADANIA zad ON (zad.ID_ZADANIA=poz.ID_ZADANIA"
                       " and (((:DATA_U between zad.DATAH_OD and zad.DATAH_DO)"
                       " and (zad.ID_UCHWALY>=0)")
        + dictionaries::LatestTaskVersionAt(QStringLiteral("zad"), QStringLiteral(":DATA_U")) + QStringLiteral(") or (zad.ID_ZADANIA in (")
        + RequestNewTaskIdsQuery() + QStringLiteral(") )) )");
    QString conditions =
        QLatin1Char(' ') + core::BuildUchwalyUpToCondition(QStringLiteral("AND "), std::nullopt, QStringLiteral("u"), true, QStringLiteral("bj"));
    if (!o.typPG.isEmpty()) conditions += QStringLiteral(" AND zad.TYP_PG=:TYP_PG ");
    TSqlText t = PriorPlanQueryWith(PriorShape(o), level, taskJoin, conditions);
    // Assigning replaces the whole parameter map, so :DATA_U and the other values of the condition
    // remain for the caller to bind.
    t.params = {{QStringLiteral("ID_JB"), o.idJb}};
    if (!o.typPG.isEmpty()) t.params.insert(QStringLiteral("TYP_PG"), o.typPG);
    return t;
}

QString RequestPriorPlanKeys(const TWnioskiDrukOptions& o, TPriorLevel level)
{
    // The paragraph level has a fixed key list here; the remaining levels follow the shared rule.
    if (level == TPriorLevel::P) return QStringLiteral("PRZEPLYW;DZIAL;ROZDZIAL;PAR;PAR4");
    return PriorPlanKeys(PriorShape(o), level);
}

}  // namespace tarvo::unit_budget
