#pragma once

// The parameters of a query dataset's statements. Every named parameter of the query (and of the
// write statements' names that are not fields) is set by the code that opens it with SetParam, to
// a value or to NULL (a null QVariant) by name; a detail's parameters are set from its master. A
// name never set makes the open or the write fail with an error naming the dataset and the
// parameter, never a silent NULL that shows as no rows.

#include "platform/data/QueryDataSet.h"

namespace tarvo::data {

// The value set for `name`; throws DataError naming the dataset and the parameter when the code
// never set it.
QVariant QueryParam(const QueryDataSet& q, const QString& name);
// Binds every parameter of `st` from the parameters set on `q`, with the same check.
void BindQueryParams(const QueryDataSet& q, tarvo::db::Statement& st);
// Whether the code set `name` on `q` (to a value or to NULL).
inline bool HasQueryParam(const QueryDataSet& q, const QString& name) { return q.Params().contains(name.toUpper()); }

}  // namespace tarvo::data
