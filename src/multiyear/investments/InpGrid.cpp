#include "multiyear/investments/InpGrid.h"

namespace tarvo::multiyear {

bool TInpGrid::SetCtrlPos(QWidget* control, int column, int row)
{
    if (!control || !model()) return false;
    const QModelIndex cell = model()->index(row, column);
    if (!cell.isValid()) return false;
    const QRect r = visualRect(cell);
    if (!r.isValid()) return false;
    // The cell's rectangle in the coordinates of the grid's parent, where the control lives.
    const QPoint origin = viewport()->mapTo(parentWidget() ? parentWidget() : this, r.topLeft());
    control->setGeometry(origin.x() + 2, origin.y() + 2, r.width(), r.height());
    return true;
}

}  // namespace tarvo::multiyear
