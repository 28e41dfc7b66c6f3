#pragma once
// A query whose rows are only read, never edited.

#include "platform/data/QueryDataSet.h"

namespace tarvo::data {

// A query read and never edited (sums looked up, report statements): the rows it loads stay packed,
// which on a large county (a row per unit and position) is most of the memory a window holds. One
// with lookup fields keeps its rows as they are.
class ReadOnlyQuery : public QueryDataSet {
public:
    explicit ReadOnlyQuery(db::Connection& conn) : QueryDataSet(conn) { setPackLoadedRows(true); }
};

}  // namespace tarvo::data
