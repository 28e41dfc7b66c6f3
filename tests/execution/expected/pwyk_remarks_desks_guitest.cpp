// The remarks of an expected execution and of its unit documents with two desks: this desk's window
// shows them, the other desk commits its own remark meanwhile. The first key typed here starts the
// edit (the row locked and read again): the other desk's remark shows, this desk is told, and
// nothing typed over the old text is written; what is typed then goes over the remark shown and is
// stored when the box is left, at a unit change or at the close. On the embedded engine and
// through the test run's server.

#include "execution/expected/PWykFixture.h"

#include "execution/expected/frmPrzewidWykon.h"
#include "platform/data/DataError.h"
#include "platform/ui/DataGrid.h"
#include "support/WindowHands.h"

#include <QLocale>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

namespace tarvo::test {
namespace {

using namespace execution;

class PWykRemarkDesks : public PWykDb, public ::testing::WithParamInterface<DeskLink> {
protected:
    void SetUp() override
    {
        if (GetParam() == DeskLink::Server && !throughServer()) GTEST_SKIP() << kNoServer;
        TPWykEnv env;
        env.serviceMode = [] { return false; };
        env.operatorsRight = [] { return true; };
        env.typJst = [] { return q("M"); };
        env.frmPath = [] { return sourceDir() + q("/reports"); };
        SetPWykEnv(env);
    }
    void TearDown() override { SetPWykEnv({}); }

    // The other desk's committed change.
    void otherDesk(const QString& sql, const QVariantMap& params) { CommitOnOtherDesk(desk(), sql, params); }
    QString unitRemark(int idPwykJ)
    {
        return committed(q("SELECT CAST(COALESCE(UWAGI, '') AS VARCHAR(200)) FROM PB_PWYK_J WHERE ID_PWYK_J = :J"), {{q("J"), idPwykJ}})
            .toString();
    }
    QString documentRemark(int idPwyk)
    {
        return committed(q("SELECT CAST(COALESCE(UWAGI, '') AS VARCHAR(200)) FROM PB_PWYK WHERE ID_PWYK = :P"), {{q("P"), idPwyk}})
            .toString();
    }
};

INSTANTIATE_TEST_SUITE_P(Desks, PWykRemarkDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return DeskLinkName(info.param); });

}  // namespace

TEST_P(PWykRemarkDesks, AKeyOverARemarkTheOtherDeskChangedShowsItsRemarkAndTheUnitChangeStoresWhatIsTypedOverIt)
{
    position(plan, "430", 0, 200);
    TdtmPrzewidWykon& m = open();
    const int document = m.DodajWykonNagl(ptExpected, QDate(2010, 6, 30), {seeded.unitAll, seeded.unitMarch05});
    ASSERT_NE(document, 0) << dialogs.texts().join(q("|")).toStdString();
    ASSERT_TRUE(m.qryPB_PWYK.Locate(q("ID_PWYK"), document));
    ASSERT_EQ(m.qryPB_PWYK_J.RecordCount(), 2);
    const auto rowOf = [&](int unit) {
        data::DataSet& j = m.qryPB_PWYK_J;
        for (int r = 0; r < j.RecordCount(); ++r)
            if (j.ValueAt(r, j.FieldByName("ID_JB").Index()).toInt() == unit) return r;
        return -1;
    };
    const int unitDocument = m.qryPB_PWYK_J.ValueAt(rowOf(seeded.unitAll), m.qryPB_PWYK_J.FieldByName("ID_PWYK_J").Index()).toInt();
    {
        TfrmPrzewidWykon f(m, 0, q("0"));
        f.show();
        hands::Activate(f);
        hands::ChooseTab(f.pgMain, ppJednostkowe);
        hands::ClickRow(f.gridUnits, rowOf(seeded.unitAll));
        ASSERT_EQ(f.memoUwagiJ->toPlainText(), QString());

        // The other desk writes its remark while this window shows none.
        otherDesk(q("UPDATE PB_PWYK_J SET UWAGI = 'Uwagi drugiego' WHERE ID_PWYK_J = :J"), {{q("J"), unitDocument}});
        hands::Click(f.memoUwagiJ);
        hands::KeyClicks(f.memoUwagiJ, q("X"));
        hands::Settle();
        EXPECT_EQ(dialogs.texts(), QStringList{data::kChangedBeforeEditMessage});
        EXPECT_EQ(f.memoUwagiJ->toPlainText(), q("Uwagi drugiego"));
        EXPECT_EQ(unitRemark(unitDocument), q("Uwagi drugiego"));
        // What is typed now goes over the remark shown; another unit chosen stores it.
        f.memoUwagiJ->moveCursor(QTextCursor::End);
        hands::KeyClicks(f.memoUwagiJ, q(" i moje"));
        hands::ClickRow(f.gridUnits, rowOf(seeded.unitMarch05));
        EXPECT_EQ(unitRemark(unitDocument), q("Uwagi drugiego i moje"));

        // The document's remarks: the other desk's stays too, and the close stores what was typed over it.
        dialogs.clear();
        hands::ChooseTab(f.pgMain, ppWykonanie);
        otherDesk(q("UPDATE PB_PWYK SET UWAGI = 'Dokument B' WHERE ID_PWYK = :P"), {{q("P"), document}});
        hands::Click(f.memoUwagi);
        hands::KeyClicks(f.memoUwagi, q("Y"));
        hands::Settle();
        EXPECT_EQ(dialogs.texts(), QStringList{data::kChangedBeforeEditMessage});
        EXPECT_EQ(f.memoUwagi->toPlainText(), q("Dokument B"));
        f.memoUwagi->moveCursor(QTextCursor::End);
        hands::KeyClicks(f.memoUwagi, q("!"));
        f.close();
        EXPECT_FALSE(f.isVisible());
    }
    EXPECT_EQ(documentRemark(document), q("Dokument B!"));
    EXPECT_EQ(unitRemark(unitDocument), q("Uwagi drugiego i moje"));
}

// While this desk types a remark, its row is held: the other desk's change waits for the lock and
// is refused, and this desk's remark is stored when the box is left.
TEST_P(PWykRemarkDesks, TheFirstKeyHoldsTheRowUntilTheRemarkIsStored)
{
    position(plan, "430", 0, 200);
    TdtmPrzewidWykon& m = open();
    const int document = m.DodajWykonNagl(ptExpected, QDate(2010, 6, 30), {seeded.unitAll});
    ASSERT_NE(document, 0);
    ASSERT_TRUE(m.qryPB_PWYK.Locate(q("ID_PWYK"), document));
    TfrmPrzewidWykon f(m, 0, q("0"));
    f.show();
    hands::Activate(f);
    hands::Click(f.memoUwagi);
    hands::KeyClicks(f.memoUwagi, q("Wstępne"));
    EXPECT_TRUE(HeldAgainstOtherDesk(desk(), q("UPDATE PB_PWYK SET UWAGI = 'Obce' WHERE ID_PWYK = :P"), {{q("P"), document}}))
        << "the other desk wrote over a remark being typed";
    hands::ChooseTab(f.pgMain, ppJednostkowe);
    EXPECT_EQ(documentRemark(document), q("Wstępne"));
    f.close();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(q("|")).toStdString();
}

}  // namespace tarvo::test
