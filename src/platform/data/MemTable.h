#pragma once
// A dataset without a database: fields defined in code, rows kept only in memory.

#include "platform/data/DataSet.h"

namespace tarvo::data {

class MemTable : public DataSet {
public:
    MemTable() = default;
    explicit MemTable(const QString& name) { Name = name; }

    // Removes every row; the table stays open with its fields and indexes.
    void EmptyTable() { emptyRows(); }

protected:
    bool writeChangesRow() const override { return false; }  // rows live here only
};

}  // namespace tarvo::data
