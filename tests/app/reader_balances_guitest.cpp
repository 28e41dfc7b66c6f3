// The initial balances of the organ budget in the hands of an operator who reads "Budżet organu"
// and writes nothing, on the demo commune whose project plans carry a balance at the start of the
// year: the balances are loaded and looked at; no amount opens an editor or changes by typing or
// Delete, "Zapisz" is off and a click on it stores nothing. The database is read back by the
// test's own SQL.

#include "app/DemoCommune.h"

#include "support/Builders.h"
#include "support/WindowHands.h"

#include "core/signin/SecMenuCatalog.h"
#include "organ_budget/plan/frmBudzetO.h"
#include "platform/data/TableModel.h"
#include "platform/ui/DataGrid.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace tarvo;
using namespace tarvo::test;
using organ_budget::TfrmBudzetO;

namespace {

class ReaderBalances : public DemoCommune {
protected:
    // The unit plans of the project's organ versions with a balance of 1000 each; an operator
    // reading every function and writing none signs in.
    void SetUp() override
    {
        auto conn = db.connect();
        conn->execute(QStringLiteral("UPDATE PB_BUDZET_J SET VAL_R1 = 1000 WHERE IDSPRAW IN (SELECT OJ.ID_BUD_J FROM PB_BUDZET_O_J OJ"
                                     " JOIN PB_BUDZET_O O ON O.IDSPRAW = OJ.IDSPRAW JOIN PB_UCHWALY U ON U.ID_UCHWALY = O.ID_UCHWALY"
                                     " WHERE U.NR_U = 'projekt/2027')"));
        QByteArray read = core::RightsTemplateEmpty();
        for (const core::SecMenuEntry& e : core::RightsCatalogue())
            if (e.typU == 1 || e.typU == 2) core::SetRightsBit(read, e.bitPoz, true);
        AddOperator(*conn, QStringLiteral("ODCZYT"), read, core::RightsTemplateEmpty());
        conn->commit();
        signInLogin = QStringLiteral("ODCZYT");
    }
    // Each unit plan's balance and the count of its 'S' positions, by its id.
    QStringList stored()
    {
        QStringList rows;
        db::Statement q(form->dtmMain->DB, QStringLiteral("SELECT B.IDSPRAW, B.VAL_R1, (SELECT COUNT(*) FROM PB_BUDZET_J_POZ P"
                                                          " WHERE P.IDSPRAW = B.IDSPRAW AND P.PRZEPLYW = 'S') FROM PB_BUDZET_J B"
                                                          " WHERE B.VAL_R1 <> 0 ORDER BY B.IDSPRAW"));
        q.execute();
        while (q.next()) rows << QStringLiteral("%1:%2:%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return rows;
    }
};

}  // namespace

TEST_F(ReaderBalances, AnOperatorReadingTheOrganBudgetTurnsNoBalanceIntoPositions)
{
    start();
    ASSERT_FALSE(HasFatalFailure());
    form->ChooseYear(QStringLiteral("2027"));
    current(QStringLiteral("2027"), QStringLiteral("projekt/2027"));
    const QStringList before = stored();
    ASSERT_FALSE(before.isEmpty());
    inWindow<TfrmBudzetO>("MMb_org", [&](TfrmBudzetO& f) {
        ASSERT_TRUE(f.Pages->isTabVisible(TfrmBudzetO::pgBalances));
        hands::ChooseTab(f.Pages, TfrmBudzetO::pgBalances);
        hands::Click(f.btnWczytaj);
        ui::DataGrid* g = f.gridStP;
        ASSERT_GT(g->model()->rowCount(), 1);
        const int amount = g->tableModel()->columnOfField(QStringLiteral("VAL_R1"));
        const QString shown = g->model()->index(1, amount).data().toString();
        EXPECT_FALSE(g->model()->flags(g->model()->index(0, amount)) & Qt::ItemIsEditable);
        // F2, a typed amount, a double click and Delete on the amount of a row leave it as loaded.
        hands::ClickRow(g, 1, amount);
        QTest::keyClick(g, Qt::Key_F2);
        EXPECT_FALSE(hands::EditorOpen(g));
        QTest::keyClicks(g, QStringLiteral("0"));
        EXPECT_FALSE(hands::EditorOpen(g));
        hands::DoubleClickRow(g, 1, amount);
        EXPECT_FALSE(hands::EditorOpen(g));
        QTest::keyClick(g, Qt::Key_Delete);
        EXPECT_EQ(g->model()->index(1, amount).data().toString(), shown);
        EXPECT_FALSE(f.btnZapiszStP->isEnabled());
        QTest::mouseClick(f.btnZapiszStP, Qt::LeftButton);
    });
    EXPECT_EQ(stored(), before);
}
