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

    // Rows added at the end in one go, for a load of many rows: each is what Append, setting its
    // values and Post make of it (values of the fields' types, a text longer than its field
    // refused, auto-increment and master range fields filled, required fields checked, calculated
    // and lookup fields computed, unique indexes kept), without the events and link notices of
    // every row. Add() takes a row's data fields in field order (cells past the end or invalid
    // are not set; calculated and lookup fields are ignored) and moves the values out; a row it
    // refuses throws DataError and is not added, the rows before it stay. End() (or the end of
    // the scope) applies the sort, the filter and the range once and makes the last row added
    // current, as its Post would have; the links then hear of it once and AfterScroll fires.
    class Fill {
    public:
        explicit Fill(MemTable& table) : table_(table), range_(table.beginFill()) {}
        ~Fill()
        {
            try {
                End();
            } catch (...) {
            }
        }
        Fill(const Fill&) = delete;
        Fill& operator=(const Fill&) = delete;

        void Add(std::vector<QVariant>& values)
        {
            table_.fillRow(values, range_);
            added_ = true;
        }
        void End()
        {
            if (ended_) return;
            ended_ = true;
            table_.endFill(added_);
        }

    private:
        MemTable& table_;
        std::vector<QVariant> range_;  // the master's values for the range fields
        bool added_ = false, ended_ = false;
    };

protected:
    bool writeChangesRow() const override { return false; }  // rows live here only
};

}  // namespace tarvo::data
