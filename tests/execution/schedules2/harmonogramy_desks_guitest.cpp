// The months grid of the unit schedules window with two desks: the other desk commits a month of a
// position this desk shows. A value typed here over that month is refused with the words for it,
// the cell shows the other desk's month and its editor opens on it; a month typed into another
// cell of the row goes in, holds the row against the other desk, and the flow chosen next stores
// it beside the other desk's month. On the embedded engine and through the test run's server.

#include "execution/schedules2/HarmonogramyFixture.h"

#include "execution/schedules2/frmHarmonogram.h"
#include "platform/data/DataError.h"
#include "platform/ui/DataGrid.h"
#include "support/ModalShown.h"
#include "support/WindowHands.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace tarvo;
using namespace tarvo::execution;
using namespace tarvo::test;

namespace {

class HarmonogramyDesks : public HarmonogramyFixture, public ::testing::WithParamInterface<DeskLink> {
protected:
    void SetUp() override
    {
        if (GetParam() == DeskLink::Server && !throughServer()) GTEST_SKIP() << kNoServer;
    }
    // The other desk's statement; false when this desk's lock refused it.
    bool otherDesk(const QString& sql, const QVariantMap& params)
    {
        auto other = desk();
        bool done = true;
        try {
            other->execute(sql, params);
            other->commit();
        } catch (const db::DbError& e) {
            other->rollback();
            if (!e.is(data::ErrorKind::LockConflict)) throw;
            done = false;
        }
        other->close();
        return done;
    }
};

INSTANTIATE_TEST_SUITE_P(Desks, HarmonogramyDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return DeskLinkName(info.param); });

}  // namespace

TEST_P(HarmonogramyDesks, AMonthTheOtherDeskChangedIsShownAndAMonthBesideItIsStoredAtTheFlowChange)
{
    const int version = workingIncomeAndSpending();
    const auto stored = [&] {
        return value(QStringLiteral("SELECT CAST(M3 AS INTEGER) || '/' || CAST(M4 AS INTEGER) || '/' || CAST(M5 AS INTEGER)"
                                    " FROM PB_HARM_POS WHERE ID_HARM_WERSJE = :V AND PRZEPLYW = 'D'"),
                     {{QStringLiteral("V"), version}})
            .toString();
    };
    const QVariantMap at{{QStringLiteral("V"), version}};
    const bool seen = showWindow([&](TfrmHarmonogram& f) {
        hands::Activate(f);
        hands::ChooseTab(f.PageControl, TfrmHarmonogram::pgHarmonogram);
        data::TableModel* model = f.gridPos->tableModel();
        ASSERT_EQ(model->rowCount(), 1);
        const int march = model->columnOfField(QStringLiteral("M3"));
        const int april = model->columnOfField(QStringLiteral("M4"));
        ASSERT_TRUE(otherDesk(QStringLiteral("UPDATE PB_HARM_POS SET M3 = 999 WHERE ID_HARM_WERSJE = :V AND PRZEPLYW = 'D'"), at));

        hands::EnterIntoCell(f.gridPos, 0, march, QStringLiteral("100"));
        hands::Settle();
        EXPECT_EQ(dialogs.texts(), QStringList{data::kChangedBeforeEditMessage});
        EXPECT_EQ(model->index(0, march).data().toString().remove(QLatin1Char(' ')), QStringLiteral("999,00"));
        auto* editor = qobject_cast<QLineEdit*>(f.gridPos->indexWidget(model->index(0, march)));
        ASSERT_NE(editor, nullptr) << "the editor opens on the cell again";
        QTest::keyClick(editor, Qt::Key_Escape);
        hands::Settle();

        hands::TypeIntoCell(f.gridPos, 0, april, QStringLiteral("200"));
        ASSERT_TRUE(model->dataSet()->IsEditing());
        EXPECT_FALSE(otherDesk(QStringLiteral("UPDATE PB_HARM_POS SET M5 = 5 WHERE ID_HARM_WERSJE = :V AND PRZEPLYW = 'D'"), at))
            << "the row typed into is held";
        hands::Click(f.rgPrzeplyw->button(1));  // "wydatki"
        EXPECT_EQ(stored(), QStringLiteral("999/200/0"));
    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(stored(), QStringLiteral("999/200/0"));
    EXPECT_EQ(dialogs.texts(), QStringList{data::kChangedBeforeEditMessage});
}
