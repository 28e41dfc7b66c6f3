// "WPF" > "Programy" with two desks: this desk's window shows a programme, the other desk commits
// a new name for it. One key typed here into "Nazwa" starts the edit, which reads the row again:
// the other desk's name shows, this desk is told, and the post keeps that name. A name typed then
// goes over it and is stored. On the embedded engine and through the test run's server.

#include "multiyear/investments/frmProgWPI.h"
#include "support/OpenDispatchHost.h"
#include "support/SlwBFixture.h"
#include "support/WindowHands.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "platform/data/DataError.h"
#include "platform/ui/DataWidgets.h"
#include "platform/ui/NavigatorBar.h"

#include <QPushButton>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::multiyear;

namespace {

class ProgWPIDesks : public SlwBFixture, public ::testing::WithParamInterface<DeskLink> {
protected:
    void SetUp() override
    {
        if (GetParam() == DeskLink::Server && !throughServer()) GTEST_SKIP() << kNoServer;
    }
    QString storedName(int id)
    {
        return committed(QStringLiteral("SELECT TRIM(NAZWA) FROM PB_S_PROGRAMY_WPI WHERE ID_PROG = :ID"), {{QStringLiteral("ID"), id}}).toString();
    }
    OpenDispatchHost host;
};

INSTANTIATE_TEST_SUITE_P(Desks, ProgWPIDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return DeskLinkName(info.param); });

}  // namespace

TEST_P(ProgWPIDesks, AKeyOverANameTheOtherDeskChangedShowsItsNameAndThePostKeepsIt)
{
    const int id = AddInvestmentProgramme(seed(), QStringLiteral("P1"));
    seed().execute(QStringLiteral("UPDATE PB_S_PROGRAMY_WPI SET NAZWA = 'Program', DATA_OD = '2010-01-01', DATA_DO = '2012-12-31' WHERE ID_PROG = :ID"),
                   {{QStringLiteral("ID"), id}});
    seed().commit();
    start(QStringLiteral("2011"));
    WhenModalShown<TfrmProgWPI>([&](TfrmProgWPI& f) {
        hands::Activate(f);
        ASSERT_EQ(f.edNazwa->text().trimmed(), QStringLiteral("Program"));
        {
            auto other = desk();
            other->execute(QStringLiteral("UPDATE PB_S_PROGRAMY_WPI SET NAZWA = 'Programy' WHERE ID_PROG = :ID"), {{QStringLiteral("ID"), id}});
            other->commit();
            other->close();
        }
        hands::Click(f.edNazwa);
        f.edNazwa->end(false);
        hands::KeyClicks(f.edNazwa, QStringLiteral("X"));
        hands::Settle();
        EXPECT_EQ(dialogs.texts(), QStringList{data::kChangedBeforeEditMessage});
        EXPECT_EQ(f.edNazwa->text().trimmed(), QStringLiteral("Programy"));
        hands::Click(f.navEdit, ui::NavButton::Post);
        EXPECT_EQ(storedName(id), QStringLiteral("Programy")) << "the other desk's name was written over";
        // Typed again, over the name shown.
        hands::Click(f.edNazwa);
        f.edNazwa->end(false);
        hands::KeyClicks(f.edNazwa, QStringLiteral(" WPF"));
        hands::Click(f.navEdit, ui::NavButton::Post);
        EXPECT_EQ(storedName(id), QStringLiteral("Programy WPF"));
        hands::Click(f.btnZamknij);
    });
    core::TCommandRegistry registry;
    RegisterProgWPI(registry);
    core::TDispatcher dispatcher(registry, host);
    EXPECT_EQ(dispatcher.ItemClick(QStringLiteral("MMb_WPIprg")), core::TDispatcher::Result::Done);
    EXPECT_EQ(dialogs.texts(), QStringList{data::kChangedBeforeEditMessage});
}
