// The positions grid of expected execution, where Enter moves to the next row: amounts typed and
// entered row after row are each taken once into their own row and stored by "Zapisz", and Qt
// says nothing of an editor handed to a view it no longer belongs to.

#include "execution/expected/PWykWindowFixture.h"

#include "execution/expected/frmPrzewidWykon.h"
#include "platform/ui/DataGrid.h"
#include "support/QtWarnings.h"
#include "support/WindowHands.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace tarvo::test {
namespace {

using namespace execution;

class PWykGridEnter : public PWykWindowDb {};

}  // namespace

TEST_F(PWykGridEnter, AmountsEnteredRowAfterRowAreTakenOnceEachWithoutAWarning)
{
    position(plan, "430", 0, 200);
    position(plan, "401", 0, 100);
    position(plan, "421", 0, 50);
    TdtmPrzewidWykon& m = open();
    newDocument(m, QDate(2010, 6, 30));
    const int unitDocument = m.CurrentUnitDocument();
    QtWarnings warnings;
    QStringList typed;  // "PAR/task/flow=amount" of each row as typed
    {
        TfrmPrzewidWykon f(m, 0, q("0"));
        f.show();
        hands::Activate(f);
        hands::ChooseTab(f.pgMain, ppDochodyWydatki);
        QAbstractButton* expenditure = f.rgFlowDW->button(1);
        QTest::mouseClick(expenditure, Qt::LeftButton, {}, QPoint(6, expenditure->height() / 2));
        ASSERT_TRUE(expenditure->isChecked());
        data::TableModel* model = f.gridDW->tableModel();
        ASSERT_EQ(model->rowCount(), 3);
        const int value = model->columnOfField(q("WARTOSC"));
        for (int row = 0; row < 3; ++row)
            typed << QStringLiteral("%1/0/W=%2").arg(model->dataSet()->ValueAt(row, model->dataSet()->FieldByName("PAR").Index()).toString().trimmed())
                         .arg(11 * (row + 1));
        // F2 on the first row's cell, then Enter after each amount: the cursor goes down a row, where
        // F2 opens the next editor.
        hands::EnterIntoCell(f.gridDW, 0, value, q("11"));
        for (int row = 1; row < 3; ++row) {
            hands::Settle();
            ASSERT_EQ(f.gridDW->currentIndex().row(), row) << "Enter moves to the next row";
            QTest::keyClick(f.gridDW, Qt::Key_F2);
            auto* editor = qobject_cast<QLineEdit*>(f.gridDW->indexWidget(f.gridDW->currentIndex()));
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            QTest::keyClicks(editor, QString::number(11 * (row + 1)));
            QTest::keyClick(editor, Qt::Key_Return);
        }
        hands::Settle();
        hands::Click(f.btnZapiszDW);
        f.close();
    }
    // Each amount in the row it was typed into.
    typed.sort();
    EXPECT_EQ(stored(unitDocument), typed);
    EXPECT_TRUE(warnings.texts().isEmpty()) << warnings.joined().toStdString();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(q("|")).toStdString();
}

}  // namespace tarvo::test
