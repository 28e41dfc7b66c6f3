// The task lists' grid laying another control of the window over a cell.

#include "multiyear/investments/InpGrid.h"
#include "support/WindowHands.h"

#include "platform/data/MemTable.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace tarvo::multiyear {
namespace {

// Fills an in-memory table with five rows, shows a two-column grid over it beside a line editor in
// one window, and checks where SetCtrlPos lays the editor. The expected rectangle is worked out
// from the grid's own visualRect and mapped from the viewport to the window, because the editor is
// a child of the window and not of the grid. The refused cells come last, since they are checked
// against the place the last good cell left.
TEST(InpGrid, AControlCoversTheCellShiftedByTwoPixels)
{
    data::MemTable rows(QStringLiteral("rows"));
    rows.AddField(data::FieldDef::data(QStringLiteral("ROK"), data::FieldType::String, 4));
    rows.AddField(data::FieldDef::data(QStringLiteral("KWOTA"), data::FieldType::Float));
    rows.Open();
    for (int y = 2011; y < 2016; ++y) {
        rows.Append();
        rows.FieldByName("ROK").SetValue(QString::number(y));
        rows.FieldByName("KWOTA").SetValue(y * 1.5);
        rows.Post();
    }
    QWidget window;
    window.resize(400, 300);
    auto* layout = new QVBoxLayout(&window);
    // The left margin of 17 and the top one of 23 differ, so a position left in grid coordinates
    // or with its axes swapped would miss the cell.
    layout->setContentsMargins(17, 23, 17, 17);
    auto* grid = new TInpGrid(&rows, &window);
    grid->declareColumns({{QStringLiteral("ROK"), QStringLiteral("Rok"), 6}, {QStringLiteral("KWOTA"), QStringLiteral("Kwota"), 12}});
    layout->addWidget(grid);
    auto* editor = new QLineEdit(&window);
    window.show();
    QApplication::processEvents();

    const struct {
        int column, row;
    } cells[] = {{0, 0}, {1, 0}, {1, 3}, {0, 4}};
    for (const auto& c : cells) {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
        ASSERT_TRUE(grid->SetCtrlPos(editor, c.column, c.row));
        const QRect cell = grid->visualRect(grid->model()->index(c.row, c.column));
        const QPoint at = grid->viewport()->mapTo(&window, cell.topLeft());
        EXPECT_EQ(editor->geometry(), QRect(at + QPoint(2, 2), cell.size()));
        // The control lies over the cell, in the grid's parent.
        EXPECT_TRUE(grid->geometry().contains(editor->geometry().center()));
    }
    // A cell outside the rows leaves the control where it was.
    const QRect before = editor->geometry();
    // Rows run from 0 to 4 and columns from 0 to 1, so row 5 and column 2 are the first ones past
    // each end.
    EXPECT_FALSE(grid->SetCtrlPos(editor, 0, 5));
    EXPECT_FALSE(grid->SetCtrlPos(editor, 2, 0));
    EXPECT_EQ(editor->geometry(), before);
    test::hands::Screenshot(window, "InpGrid.png");
}

}  // namespace
}  // namespace tarvo::multiyear
