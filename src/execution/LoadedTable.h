#pragma once
// A memory table filled in one go from rows computed elsewhere: loading moves the rows in as an
// open does, without a post per row, and the table opens over them with its filter and sort.
// The rows are kept packed (typed columns) until one is edited: these tables are mostly read.

#include "platform/data/MemTable.h"
#include "platform/data/PackedRows.h"

#include <QVariant>
#include <functional>
#include <vector>

namespace tarvo::execution {

class TLoadedTable : public data::MemTable {
public:
    using Rows = std::vector<std::vector<QVariant>>;
    // Writes row `i`'s values by field index into a row of nulls.
    using RowFiller = std::function<void(size_t i, std::vector<QVariant>& row)>;

    // Writes the next row's values by field index into a row of nulls; false when there is none.
    using RowSource = std::function<bool(std::vector<QVariant>& row)>;

    // A memory table keeps its rows packed whatever `packed` says: an edit unpacks the edited row
    // only, until it is posted, and a lookup reads the rows in place.
    explicit TLoadedTable(bool packed = true) { setPackLoadedRows(packed); }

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

    // Replaces every row by the rows `next` gives until it says there is none.
    void LoadRows(const RowSource& next)
    {
        struct Reset {
            TLoadedTable& t;
            ~Reset() { t.source_ = nullptr; }
        } reset{*this};
        source_ = &next;
        Close();
        Open();
    }

    // Replaces every row by the rows of `rows` (a column per field), taken over without a copy
    // where the table can (otherwise copied row by row); `rows` is left empty either way.
    void LoadRows(data::PackedRows&& rows)
    {
        struct Reset {
            TLoadedTable& t;
            ~Reset() { t.packedSource_ = nullptr; }
        } reset{*this};
        packedSource_ = &rows;
        Close();
        Open();
        rows.reset(0);
    }

protected:
    void doOpen() override
    {
        if (packedSource_) {
            takeRows(*packedSource_);
            return;
        }
        if (source_) {
            std::vector<QVariant> row;
            for (;;) {
                row.assign(size_t(FieldCount()), QVariant());
                if (!(*source_)(row)) return;
                addLoadedRow(std::move(row));
            }
        }
        if (filler_) {
            // The count is known: the columns are sized once, not grown and copied as rows come.
            data::PackedRows rows(FieldCount());
            rows.reserve(fillCount_);
            std::vector<QVariant> row;
            for (size_t i = 0; i < fillCount_; ++i) {
                row.assign(size_t(FieldCount()), QVariant());
                (*filler_)(i, row);
                rows.add(row);
            }
            takeRows(rows);
            return;
        }
        for (auto& r : pending_) addLoadedRow(std::move(r));
    }

private:
    // Takes `rows` as the loaded rows: adopted as they stand where the table can, else copied.
    void takeRows(data::PackedRows& rows)
    {
        if (adoptPackedRows(rows)) return;
        std::vector<QVariant> row;
        for (size_t i = 0; i < rows.size(); ++i) {
            row.assign(size_t(FieldCount()), QVariant());
            for (int c = 0; c < rows.columnCount() && c < FieldCount(); ++c) row[size_t(c)] = rows.get(i, c);
            addLoadedRow(std::move(row));
        }
    }

    Rows pending_;
    const RowFiller* filler_ = nullptr;
    const RowSource* source_ = nullptr;
    data::PackedRows* packedSource_ = nullptr;
    size_t fillCount_ = 0;
};

}  // namespace tarvo::execution
