#pragma once
// An organ print reads once which unit plans each of its statements counts and binds them as lists
// on poz.IDSPRAW. Here each list is put back as the condition it stands for, written on the plan
// and resolution rows the statement joins (subqueries, bj.ROK, uchw.DATA_U …), with values under
// names of their own: run side by side, both forms must give the same rows. Used by the tests and
// by the organ report benchmark.

#include "organ_budget/reports/BudzetODruk.h"

#include <QString>
#include <QVariantMap>
#include <utility>
#include <vector>

namespace tarvo::test {

struct PrintStatement {
    QString sql;
    QVariantMap params;
};

// The statements of the print's open datasets, as bound.
inline std::vector<PrintStatement> OpenPrintStatements(organ_budget::TBudzetODruk& d)
{
    std::vector<PrintStatement> out;
    for (organ_budget::TReportQuery* q : d.AllQueries())
        if (q->ds.Active()) out.push_back({q->ds.Sql(), q->ds.Params()});
    return out;
}

// The adopted plans of the resolutions of year :<p>ROK before the resolution :<p>ID (by day, then
// by order on the same day).
inline QString EarlierPlansSubquery(const QString& p)
{
    return QStringLiteral("bj.IDSPRAW IN (SELECT e.IDSPRAW FROM PB_BUDZET_J e JOIN PB_UCHWALY eu ON eu.ID_UCHWALY = e.ID_UCHWALY"
                          " WHERE eu.ROKB = :%1ROK AND e.STATUS = 9 AND eu.ID_UCHWALY <> :%1ID"
                          " AND (eu.DATA_U < :%1DATA OR (eu.DATA_U = :%1DATA AND eu.KOLEJ_U < :%1KOLEJ))")
        .arg(p);
}

inline std::vector<PrintStatement> PlanListsAsConditions(organ_budget::TBudzetODruk& d, std::vector<PrintStatement> statements)
{
    const organ_budget::TDrukContext& c = d.Ctx;
    const QString linkedUnits = QStringLiteral(" AND e.ID_JB IN (SELECT ID_JB FROM PB_BUDZET_O_J WHERE IDSPRAW = :OLD_IDSPRAW)");
    std::vector<std::pair<QString, QString>> lists = {
        {d.LinkedCondition(), QStringLiteral("(bj.IDSPRAW IN (SELECT ID_BUD_J FROM PB_BUDZET_O_J WHERE IDSPRAW = :OLD_IDSPRAW))")},
        {d.EarlierCondition(true), QLatin1Char('(') + EarlierPlansSubquery(QStringLiteral("OLD_")) + linkedUnits + QStringLiteral("))")},
        {d.EarlierCondition(false), QLatin1Char('(') + EarlierPlansSubquery(QStringLiteral("OLD_")) + QStringLiteral("))")},
        {d.ExecutiveCondition(),
         QStringLiteral("(uchw.ID_UCHWALY = :OLD_IDUCHW OR ((uchw.DATA_U > :OLD_DATAUOD OR (uchw.DATA_U = :OLD_DATAUOD AND uchw.KOLEJ_U >= :OLD_KOLEJU0))"
                        " AND (uchw.DATA_U < :OLD_DATAUDO OR (uchw.DATA_U = :OLD_DATAUDO AND uchw.KOLEJ_U <= :OLD_KOLEJU))"
                        " AND uchw.PODTYP >= 3 AND bj.STATUS = 9))")}};
    QVariantMap values{{QStringLiteral("OLD_IDSPRAW"), c.idSpraw},       {QStringLiteral("OLD_ROK"), c.current.rokb},
                       {QStringLiteral("OLD_ID"), c.current.idUchwaly},  {QStringLiteral("OLD_DATA"), c.current.dataUod},
                       {QStringLiteral("OLD_KOLEJ"), c.current.kolejU},  {QStringLiteral("OLD_IDUCHW"), c.base.idUchwaly},
                       {QStringLiteral("OLD_DATAUOD"), c.base.dataU},    {QStringLiteral("OLD_KOLEJU0"), c.base.kolejU},
                       {QStringLiteral("OLD_DATAUDO"), c.current.dataU}, {QStringLiteral("OLD_KOLEJU"), c.current.kolejU}};
    for (const QString& year : {QString::number(c.current.rokb.toInt() - 1), c.current.rokb.trimmed()}) {
        const QString name = QStringLiteral("OLD_Y") + year;
        lists.push_back({d.LastYearCondition(year), QStringLiteral("(bj.ROK = :%1 AND bj.STATUS = 9)").arg(name)});
        values.insert(name, year);
    }
    // A statement that reads its plans first holds a list on the plans' own IDSPRAW.
    for (size_t i = 0, n = lists.size(); i < n; ++i)
        if (lists[i].first.contains(QLatin1String("poz.IDSPRAW")))
            lists.push_back({QString(lists[i].first).replace(QLatin1String("poz.IDSPRAW"), QLatin1String("bj.IDSPRAW")), lists[i].second});
    for (PrintStatement& s : statements) {
        bool changed = false;
        for (const auto& [list, condition] : lists) {
            // An empty list is "(1=0)" whichever it stands for.
            if (list == QLatin1String("(1=0)") || !s.sql.contains(list)) continue;
            s.sql.replace(list, condition);
            changed = true;
        }
        if (changed) s.params.insert(values);
    }
    return statements;
}

}  // namespace tarvo::test
