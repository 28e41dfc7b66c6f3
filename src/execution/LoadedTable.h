#pragma once
// A memory table filled in one go from rows computed elsewhere: loading moves the rows in as an
// open does, without a post per row, and the table opens over them with its filter and sort.

#include "platform/data/MemTable.h"

#include <QVariant>
#include <vector>

namespace tarvo::execution {

class TLoadedTable : public data::MemTable {
public:
    using Rows = std::vector<std::vector<QVariant>>;

    // Replaces every row by `rows` (values by field index; calculated and lookup fields follow).
    void LoadRows(Rows&& rows)
    {
        pending_ = std::move(rows);
        Close();
        Open();
        pending_.clear();
    }

protected:
    void doOpen() override
    {
        for (auto& r : pending_) addLoadedRow(std::move(r));
    }

private:
    Rows pending_;
};

}  // namespace tarvo::execution
