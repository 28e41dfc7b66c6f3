#pragma once
// Where the eyes find a row of a grid before the hands click it.

#include "platform/data/DataSet.h"
#include "platform/data/TableModel.h"
#include "platform/ui/DataGrid.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QString>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace tarvo::test::hands {

// The row of a grid whose column headed `header` shows `text` (trimmed), -1 when none.
inline int RowShowing(const QAbstractItemView* grid, const QString& header, const QString& text)
{
    const QAbstractItemModel* m = grid->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == header)
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->index(r, c).data().toString().trimmed() == text) return r;
    return -1;
}

// The text a grid shows in row `row` under the column headed `header`; empty when no such column.
inline QString CellShowing(const QAbstractItemView* grid, int row, const QString& header)
{
    const QAbstractItemModel* m = grid->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == header) return m->index(row, c).data().toString();
    return {};
}

// The row of a data grid whose data set row holds the texts given (trimmed) in the fields named
// (the first such row); -1 when none does.
inline int RowHolding(ui::DataGrid* grid, std::initializer_list<std::pair<const char*, QString>> values)
{
    data::DataSet& rows = *grid->tableModel()->dataSet();
    for (int r = 0; r < rows.RecordCount(); ++r)
        if (std::all_of(values.begin(), values.end(), [&](const auto& v) {
                return rows.ValueAt(r, rows.FieldByName(QLatin1String(v.first)).Index()).toString().trimmed() == v.second;
            }))
            return r;
    return -1;
}

}  // namespace tarvo::test::hands
