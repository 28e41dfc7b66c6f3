// The months grid of the unit schedules window: months typed onto cells and entered, the next cell
// clicked at once after each Enter (also on the next row), are each stored in their own cell, and
// Qt says nothing of an editor handed to a view it no longer belongs to.

#include "execution/schedules2/HarmonogramyFixture.h"

#include "execution/schedules2/frmHarmonogram.h"
#include "platform/ui/DataGrid.h"
#include "support/ModalShown.h"
#include "support/QtWarnings.h"
#include "support/WindowHands.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace tarvo;
using namespace tarvo::execution;
using namespace tarvo::test;

class HarmonogramyGridEnter : public HarmonogramyFixture {};

TEST_F(HarmonogramyGridEnter, MonthsEnteredRowAfterRowAreStoredInTheirRowsWithoutAWarning)
{
    const int version = workingIncomeChapters();
    QtWarnings warnings;
    const bool seen = showWindow([&](TfrmHarmonogram& f) {
        hands::Activate(f);
        hands::ChooseTab(f.PageControl, TfrmHarmonogram::pgHarmonogram);
        data::TableModel* model = f.gridPos->tableModel();
        ASSERT_EQ(model->rowCount(), 2);
        for (int row = 0; row < 2; ++row)
            for (int m = 1; m <= 3; ++m) {
                const int column = model->columnOfField(QStringLiteral("M%1").arg(m));
                f.gridPos->scrollTo(model->index(row, column));
                // Typed straight onto the cell, and Enter.
                hands::ClickRow(f.gridPos, row, column);
                hands::TypeAtFocus(QString::number(100 * (row + 1) + m));
                QWidget* editor = f.gridPos->indexWidget(model->index(row, column));
                ASSERT_NE(editor, nullptr) << "typing opened no editor";
                // Enter, and at once (as a quick hand does, before the program has run on) the next cell.
                QTest::keyClick(editor, Qt::Key_Return);
            }
        hands::Settle();
    });
    ASSERT_TRUE(seen);
    const auto months = [&](const char* rozdzial) {
        return value(QStringLiteral("SELECT CAST(M1 AS INTEGER) || '/' || CAST(M2 AS INTEGER) || '/' || CAST(M3 AS INTEGER) FROM PB_HARM_POS WHERE ID_HARM_WERSJE = :V AND ROZDZIAL = :R"),
                     {{QStringLiteral("V"), version}, {QStringLiteral("R"), QLatin1String(rozdzial)}})
            .toString();
    };
    EXPECT_EQ(months("75601"), QStringLiteral("101/102/103"));
    EXPECT_EQ(months("75615"), QStringLiteral("201/202/203"));
    EXPECT_TRUE(warnings.texts().isEmpty()) << warnings.joined().toStdString();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}
