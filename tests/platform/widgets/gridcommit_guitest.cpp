// A value typed into a grid's cell is handed over to the view the editor belongs to, once: Enter in
// a window that moves to the next row on Enter (as the positions grids of several windows do) takes
// the value into its row and moves on, and Qt says nothing of an editor committed to a view it no
// longer belongs to. Qt's warnings are caught for the test's length and fail it.
#include "support/QtWarnings.h"
#include "support/WindowHands.h"

#include "platform/data/MemTable.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tarvo::data;
using namespace tarvo::ui;
namespace hands = tarvo::test::hands;

namespace {

// Enter on the grid moves to the next row, as a window's filter does it.
class EnterMovesDown : public QObject {
public:
    explicit EnterMovesDown(DataGrid* grid) : QObject(grid), grid_(grid) { grid->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != grid_ || event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        const QModelIndex at = grid_->currentIndex();
        if (at.isValid() && at.row() + 1 < grid_->model()->rowCount()) grid_->setCurrentIndex(grid_->model()->index(at.row() + 1, at.column()));
        return true;
    }

private:
    DataGrid* grid_;
};

class GridCommit : public ::testing::Test {
protected:
    GridCommit()
    {
        amounts.AddField(FieldDef::data("PAR", FieldType::String, 4));
        amounts.AddField(FieldDef::data("KWOTA", FieldType::Float));
        amounts.Open();
        for (const char* par : {"4010", "4110", "4210"}) {
            amounts.Append();
            amounts.FieldByName("PAR").SetAsString(QLatin1String(par));
            amounts.FieldByName("KWOTA").SetAsFloat(100);
            amounts.Post();
        }
        amounts.First();
        auto* l = new QVBoxLayout(&window);
        grid = new DataGrid(&amounts, &window);
        grid->tableModel()->setEditable(true);
        l->addWidget(grid);
        window.resize(400, 300);
        window.show();
        hands::Activate(window);
    }
    double amountOf(int row) { return amounts.ValueAt(row, amounts.FieldByName("KWOTA").Index()).toDouble(); }

    tarvo::test::QtWarnings warnings;
    ScriptedDialogService dialogs;
    ScopedDialogService scoped{&dialogs};
    MemTable amounts;
    QWidget window;
    DataGrid* grid = nullptr;
};

}  // namespace

TEST_F(GridCommit, EnterThatMovesToTheNextRowTakesTheValueOnceAndQtSaysNothing)
{
    new EnterMovesDown(grid);
    const int kwota = grid->tableModel()->columnOfField(QStringLiteral("KWOTA"));
    for (int row = 0; row < 2; ++row) {
        hands::ClickRow(grid, row, kwota);
        QTest::keyClick(grid, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QString::number(250 + row));
        QTest::keyClick(editor, Qt::Key_Return);
        hands::Settle();
        EXPECT_EQ(grid->currentIndex().row(), row + 1) << "Enter moves on";
        EXPECT_FALSE(hands::EditorOpen(grid));
    }
    EXPECT_DOUBLE_EQ(amountOf(0), 250);
    EXPECT_DOUBLE_EQ(amountOf(1), 251);
    EXPECT_DOUBLE_EQ(amountOf(2), 100);
    EXPECT_TRUE(warnings.texts().isEmpty()) << warnings.joined().toStdString();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// Without a window's filter, Enter takes the value and closes the editor on its cell; a value the
// field refuses is said once and its editor opens again with it; nothing is said by Qt either way.
TEST_F(GridCommit, EnterOnAPlainGridTakesTheValueAndARefusalReopensTheEditorWithoutAWarning)
{
    const int kwota = grid->tableModel()->columnOfField(QStringLiteral("KWOTA"));
    hands::TypeIntoCell(grid, 1, kwota, QStringLiteral("300"));
    hands::Settle();
    EXPECT_DOUBLE_EQ(amountOf(1), 300);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    hands::EnterIntoCell(grid, 2, kwota, QStringLiteral("12x"));
    hands::Settle();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Wpisana wartość nie jest liczbą.")});
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(2, kwota)));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("12x"));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("40"));
    QTest::keyClick(editor, Qt::Key_Return);
    hands::Settle();
    EXPECT_DOUBLE_EQ(amountOf(2), 40);
    EXPECT_TRUE(warnings.texts().isEmpty()) << warnings.joined().toStdString();
}
