#pragma once
// Where the eyes find a row of a grid before the hands click it.

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QString>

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

}  // namespace tarvo::test::hands
