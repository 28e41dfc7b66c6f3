#pragma once
// The statements of the request print: the positions of one request version and the values they
// bind. The task's validity on the request date stands in the task join, so a position whose task
// has no version valid on that date still prints (without the task's columns).

#include "unit_budget/print/BudzetJdrukSql.h"

namespace tarvo::unit_budget {

struct TWnioskiDrukOptions {
    QString flows;          // the kind's flow letters; "DW" when empty
    QString typPG;          // "G", "P" or empty (TypPGFilter)
    bool byTaskCode = false;  // template letter "Z"
    int idSpraw = 0;
    int idJb = 0;           // the unit (tasks proposed as new)
};

// The flow letters of a request kind 0..6.
QString RequestKindFlows(int kind);
// Items of "Wydruk:" with item 3 named after the unit type.
QStringList RequestKinds(const QString& typJBName);
// The unit's tasks proposed as new in requests and never approved.
QString RequestNewTaskIdsQuery();
TSqlText RequestPositionsQuery(const TWnioskiDrukOptions& o);
// The unit's adopted plan up to the request date at one key level: resolutions of :ROK dated on or
// before :DATA_U (the request date), other than :ID_W_UCHWALY, versions of status :StatusU.
TSqlText RequestPriorPlanQuery(const TWnioskiDrukOptions& o, TPriorLevel level);
// Lookup key columns of the positions into a plan-before level.
QString RequestPriorPlanKeys(const TWnioskiDrukOptions& o, TPriorLevel level);

}  // namespace tarvo::unit_budget
