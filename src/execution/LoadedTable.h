#pragma once
// A memory table filled in one go from rows computed elsewhere: loading moves the rows in as an
// open does, without a post per row, and the table opens over them with its filter and sort.

#include "platform/data/MemTable.h"

#include <QVariant>
#include <functional>
#include <vector>

namespace tarvo::execution {

class TLoadedTable : public data::MemTable {
public:
    using Rows = std::vector<std::vector<QVariant>>;
    // Writes row `i`'s values by field index into a row of nulls.
    using RowFiller = std::function<void(size_t i, std::vector<QVariant>& row)>;

    // Replaces every row by `rows` (values by field index; calculated and lookup fields follow).
    void LoadRows(Rows&& rows)
    {
        pending_ = std::move(rows);
        Close();
        Open();
        pending_.clear();
    }

    // Replaces every row by `count` rows that `fill` writes one at a time, so that the rows are
    // never held twice.
    void LoadRows(size_t count, const RowFiller& fill)
    {
        struct Reset {
            TLoadedTable& t;
            ~Reset() { t.filler_ = nullptr; }
        } reset{*this};
        filler_ = &fill;
        fillCount_ = count;
        Close();
        Open();
    }

protected:
    void doOpen() override
    {
        if (filler_) {
            std::vector<QVariant> row;
            for (size_t i = 0; i < fillCount_; ++i) {
                row.assign(size_t(FieldCount()), QVariant());
                (*filler_)(i, row);
                addLoadedRow(std::move(row));
            }
            return;
        }
        for (auto& r : pending_) addLoadedRow(std::move(r));
    }

private:
    Rows pending_;
    const RowFiller* filler_ = nullptr;
    size_t fillCount_ = 0;
};

}  // namespace tarvo::execution
