#pragma once
// The data grid of the multi-year task lists: an ordinary data grid that can lay another control
// of the window over one of its cells, so that the cell is edited with that control.

#include "platform/ui/DataGrid.h"

namespace tarvo::multiyear {

class TInpGrid : public ui::DataGrid {
    Q_OBJECT
public:
    using ui::DataGrid::DataGrid;

    // Places `control` (a child of the grid's parent) over the cell (column, row) of the view,
    // shifted by 2 px right and down, as wide and as high as the cell. A cell out of the view
    // leaves the control where it is; false then.
    bool SetCtrlPos(QWidget* control, int column, int row);
};

}  // namespace tarvo::multiyear
