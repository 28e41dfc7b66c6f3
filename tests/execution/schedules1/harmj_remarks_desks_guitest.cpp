// The remarks of a unit schedule version with two desks: this desk's window shows them, the other
// desk commits its own meanwhile. The first key typed here starts the edit (the version's row
// locked and read again): the other desk's remarks show, this desk is told, and what is typed then
// goes over them and is stored when the box is left; while it is typed the row is held. On the
// embedded engine and through the test run's server.

#include "execution/schedules1/HarmJFixture.h"

#include "execution/schedules1/frmHarmJ.h"
#include "platform/data/DataError.h"
#include "support/WindowHands.h"

#include <QApplication>
#include <QButtonGroup>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::test;
using execution::TfrmHarmJ;

namespace {

class HarmJRemarkDesks : public HarmJFixture, public ::testing::WithParamInterface<DeskLink> {
protected:
    void SetUp() override
    {
        if (GetParam() == DeskLink::Server && !throughServer()) GTEST_SKIP() << kNoServer;
    }
    QString remarks(int idHarm)
    {
        return committed(QStringLiteral("SELECT CAST(COALESCE(UWAGI, '') AS VARCHAR(200)) FROM PB_HARM_J WHERE ID_HARM = :H"),
                         {{QStringLiteral("H"), idHarm}})
            .toString();
    }
    void otherDesk(const QString& text, int idHarm)
    {
        CommitOnOtherDesk(desk(), QStringLiteral("UPDATE PB_HARM_J SET UWAGI = :U WHERE ID_HARM = :H"),
                          {{QStringLiteral("U"), text}, {QStringLiteral("H"), idHarm}});
    }
};

INSTANTIATE_TEST_SUITE_P(Desks, HarmJRemarkDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return DeskLinkName(info.param); });

}  // namespace

TEST_P(HarmJRemarkDesks, AKeyOverRemarksTheOtherDeskChangedShowsThemAndWhatIsTypedOverThemIsStored)
{
    position(1200);
    const int h = version();
    open();
    TfrmHarmJ form(*harm);
    form.show();
    hands::Activate(form);
    ASSERT_EQ(form.memoUwagi->toPlainText(), QString());
    ASSERT_FALSE(form.memoUwagi->isReadOnly());

    otherDesk(QStringLiteral("Od drugiego"), h);
    hands::Click(form.memoUwagi);
    hands::KeyClicks(form.memoUwagi, QStringLiteral("X"));
    hands::Settle();
    EXPECT_EQ(dialogs.texts(), QStringList{data::kChangedBeforeEditMessage});
    EXPECT_EQ(form.memoUwagi->toPlainText(), QStringLiteral("Od drugiego"));
    EXPECT_EQ(remarks(h), QStringLiteral("Od drugiego"));

    // Typed over what shows: the row is held while it is typed, and leaving the box stores it.
    form.memoUwagi->moveCursor(QTextCursor::End);
    hands::KeyClicks(form.memoUwagi, QStringLiteral(", poprawione"));
    EXPECT_TRUE(HeldAgainstOtherDesk(desk(), QStringLiteral("UPDATE PB_HARM_J SET UWAGI = 'Obce' WHERE ID_HARM = :H"), {{QStringLiteral("H"), h}}))
        << "the other desk wrote over remarks being typed";
    hands::ChooseTab(form.HarmPageControl, TfrmHarmJ::pgInfo);
    EXPECT_EQ(remarks(h), QStringLiteral("Od drugiego, poprawione"));
    EXPECT_EQ(form.memoUwagi2->toPlainText(), QStringLiteral("Od drugiego, poprawione")) << "the details page shows the same remarks";
    form.close();
    EXPECT_EQ(dialogs.texts(), QStringList{data::kChangedBeforeEditMessage}) << "told once";
}
