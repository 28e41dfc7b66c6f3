#pragma once
// The service-mode SQL panel of the report tab as plain functions: the text it shows for a
// statement and the answer for a report link.

#include "platform/data/QueryDataSet.h"

#include <QStringList>

namespace tarvo::organ_budget {

// The standard parameters the panel lists, in its order.
const QStringList& ReportSqlParams();
// The statement, an empty line, "/*--------------------", an empty line, one "NAME:=value" line
// for each standard parameter the statement binds, and "--------------------*/".
QString ReportSqlText(const data::QueryDataSet& ds);
// The third "pokaż": the name of the dataset a report link reads (the link's own name when the
// dataset has none), "ERROR" when there is no such link.
QString LinkSourceText(const QString& linkName, const data::DataSet* linked);

}  // namespace tarvo::organ_budget
