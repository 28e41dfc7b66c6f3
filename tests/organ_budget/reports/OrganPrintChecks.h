#pragma once
// Checks shared by the tests of the organ report driver and its kinds.

#include "support/SqlPrepare.h"

#include "organ_budget/reports/BudzetODruk.h"

#include <QStringList>

namespace tarvo::test {

// The statements a print built that the engine does not accept, each as `where`, the dataset's
// name and the engine's text.
inline QStringList UnpreparedStatements(db::Connection& conn, organ_budget::TBudzetODruk& d, const QString& where)
{
    QStringList out;
    for (organ_budget::TReportQuery* q : d.AllQueries()) {
        if (q->sql.Count() == 0) continue;
        const QString error = PrepareError(conn, q->sql.Text());
        if (!error.isEmpty()) out << where + QLatin1Char(' ') + q->ds.Name + QStringLiteral(": ") + error;
    }
    return out;
}

}  // namespace tarvo::test
