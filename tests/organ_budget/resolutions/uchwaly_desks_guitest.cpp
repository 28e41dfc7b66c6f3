// The description of a resolution with two desks: this desk's "Uchwały" window shows it, the other
// desk commits its own changes meanwhile. A key typed over a field the other desk changed shows
// that desk's value and says so, nothing of the key written; "Zapisz do bazy" then stores only
// what this desk changed, and every column the other desk changed stays as it committed it. On the
// embedded engine and through the test run's server.

#include "organ_budget/OrganFixture.h"
#include "support/WindowHands.h"

#include "core/mainwindow/dmMain.h"
#include "organ_budget/resolutions/frmUchwaly.h"
#include "platform/data/DataError.h"
#include "platform/ui/DataWidgets.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;

namespace {

class UchwalyDesks : public OrganFixture, public ::testing::WithParamInterface<DeskLink> {
protected:
    void SetUp() override
    {
        if (GetParam() == DeskLink::Server && !throughServer()) GTEST_SKIP() << kNoServer;
    }
    void otherDesk(const QString& sql, int id)
    {
        auto other = desk();
        other->execute(sql, {{QStringLiteral("ID"), id}});
        other->commit();
        other->close();
    }
    QString stored(const QString& column, int id)
    {
        auto other = desk();
        const QString v = other->scalar(QStringLiteral("SELECT CAST(COALESCE(%1, '') AS VARCHAR(200)) FROM PB_UCHWALY_N WHERE ID_UCHWALY = :ID").arg(column),
                                        {{QStringLiteral("ID"), id}})
                              .toString()
                              .trimmed();
        other->close();
        return v;
    }
};

INSTANTIATE_TEST_SUITE_P(Desks, UchwalyDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return DeskLinkName(info.param); });

}  // namespace

TEST_P(UchwalyDesks, TheDescriptionKeepsTheOtherDesksChangesAndAKeyOverOneOfThemShowsIt)
{
    const int id = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 5), 100, 3);
    start();
    {
        TfrmUchwaly f(*dm, umBudget, cfg.FrmPath, false);
        f.Service().IsEditor = [] { return true; };
        f.Service().IsAdopter = [] { return true; };
        f.SetButProps();
        ASSERT_TRUE(dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), id));
        f.show();
        hands::Activate(f);
        hands::ChooseTab(f.Pages, 1);
        ui::DBLineEdit* number = nullptr;
        // "Uchwała": the field that shows the resolution's number.
        const QString shownNumber = dm->qryUchwaly.FieldByName("NR_U").AsString().trimmed();
        for (ui::DBLineEdit* e : f.findChildren<ui::DBLineEdit*>())
            if (e->isVisible() && e->text().trimmed() == shownNumber) number = e;
        ASSERT_NE(number, nullptr);

        // The other desk: the remarks and the text of the resolution.
        otherDesk(QStringLiteral("UPDATE PB_UCHWALY_N SET UWAGI = 'Uwagi B', TRESC_U = 'Treść B' WHERE ID_UCHWALY = :ID"), id);
        hands::Click(f.memOpisUwagi);
        hands::KeyClicks(f.memOpisUwagi, QStringLiteral("X"));
        hands::Settle();
        EXPECT_EQ(dialogs.texts(), QStringList{data::kChangedBeforeEditMessage});
        EXPECT_EQ(f.memOpisUwagi->toPlainText(), QStringLiteral("Uwagi B"));
        f.memOpisUwagi->moveCursor(QTextCursor::End);
        hands::KeyClicks(f.memOpisUwagi, QStringLiteral(" i A"));
        hands::Click(f.btnZapiszDoBazy);
        EXPECT_EQ(stored(QStringLiteral("UWAGI"), id), QStringLiteral("Uwagi B i A"));
        EXPECT_EQ(stored(QStringLiteral("TRESC_U"), id), QStringLiteral("Treść B"));

        // The other desk again, on another column only: the number typed here is stored beside it.
        dialogs.clear();
        otherDesk(QStringLiteral("UPDATE PB_UCHWALY_N SET PODSTAWAP = 'Art. 211' WHERE ID_UCHWALY = :ID"), id);
        hands::Click(number);
        number->selectAll();
        hands::KeyClicks(number, QStringLiteral("XII/90/2011"));
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        hands::Click(f.btnZapiszDoBazy);
        EXPECT_EQ(stored(QStringLiteral("NR_U"), id), QStringLiteral("XII/90/2011"));
        EXPECT_EQ(stored(QStringLiteral("PODSTAWAP"), id), QStringLiteral("Art. 211"));
        EXPECT_EQ(stored(QStringLiteral("UWAGI"), id), QStringLiteral("Uwagi B i A"));
        EXPECT_EQ(stored(QStringLiteral("TRESC_U"), id), QStringLiteral("Treść B"));
        f.close();
    }
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}
