#pragma once
// The rows of a statement as a file dataset: the statement selects the dataset's columns in the
// order of its fields (`DatasetColumns`), and each value is held as the file field's type holds it.
// One reader for every exporter whose dataset's fields are copied from columns of the same name.

#include "exchange/codec/PlanFile.h"

#include <QVariantMap>
#include <functional>
#include <utility>
#include <vector>

namespace tarvo::db {
class Connection;
class Statement;
}

namespace tarvo::exchange {

// The value of a source column as the file field's type holds it: whole numbers rounded half away
// from zero, dates without their time, numbers of float fields as doubles.
QVariant FileValue(TFieldType type, const QVariant& v);
// The same for a field of a dataset: an amount also at the amounts' four decimals (half to even, as
// the program reads a stored amount), so that the receiver's check of the scale takes it; an
// amount beyond the amounts' range stays as it is, for the receiver to refuse by name.
QVariant FileValue(const TPlanFieldDef& field, const QVariant& v);
// "alias.COLUMN, ..." of the dataset's fields that have a column, in order.
QString DatasetColumns(const TPlanDatasetDef& def, const QString& alias);
// Appends the statement's rows to `t` (made by MakePlanTable(def)); the statement selects
// DatasetColumns(def, …) first.
void ReadDatasetRows(db::Connection& conn, const TPlanDatasetDef& def, const QString& select, const QVariantMap& params,
                     TExchangeTable& t);
// The same with a statement prepared once and run for many parameters.
void ReadDatasetRows(db::Statement& select, const TPlanDatasetDef& def, const QVariantMap& params, TExchangeTable& t);

// The tasks of the task versions (ID_ZADANIA, ID_ZHIST) with each one's chain of parents as at
// `date` (ZADANIE_AND_PARENT), each task once in the order met; `onStatement` sees each run.
std::vector<int> TaskChains(db::Connection& conn, const std::vector<std::pair<int, int>>& versions, const QVariant& date,
                            const std::function<void(const QString& sql, const QVariantMap& params)>& onStatement = {});
// The tasks dataset of a file: the task versions (ID_ZADANIA, ID_ZHIST) `seeds` selects, with each
// one's chain of parents as at `chainDate`, read as they stand at `validAt` (proposals left out).
TExchangeTable ReadTasksWithParents(db::Connection& conn, const TPlanDatasetDef& def, const QString& seeds, const QVariantMap& seedParams,
                                    const QDate& chainDate, const QDate& validAt);

}  // namespace tarvo::exchange
