// The unit schedules window (second generation) offscreen: the page it opens on, the refusal to
// leave the levels while one is not approved, the cover over a flow without schedules.

#include "execution/schedules2/HarmonogramyFixture.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "execution/schedules2/frmHarmonogram.h"
#include "support/OpenDispatchHost.h"
#include "platform/ui/DataGrid.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>

using namespace tarvo;
using namespace tarvo::execution;
using namespace tarvo::test;

namespace {


}  // namespace

class HarmonogramyGui : public HarmonogramyFixture {
protected:
    // Opens the window through its opener and runs `act` on it once it shows.
    void show(const std::function<void(TfrmHarmonogram&)>& act)
    {
        bool seen = false;
        WhenModalShown<TfrmHarmonogram>([&](TfrmHarmonogram& f) {
            seen = true;
            act(f);
            f.close();
        });
        THarmonogramyWindowContext window;
        ShowHarmonogramy(context(), window);
        EXPECT_TRUE(seen);
    }
};

TEST_F(HarmonogramyGui, OpensOnTheLevelsWhileOneIsNotApproved)
{
    level(QStringLiteral("D"), QStringLiteral(";DZIAL;ROZDZIAL;PAR;PAR4"), hkZatwierdzona);
    level(QStringLiteral("W"), QStringLiteral(";DZIAL;ROZDZIAL"), hkNiezatwierdzona);
    level(QStringLiteral("P"), QString(), hkBrak);
    level(QStringLiteral("R"), QString(), hkBrak);
    start();
    userId = fullRights;
    show([&](TfrmHarmonogram& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Harmonogramy"));
        EXPECT_EQ(f.PageControl->currentIndex(), int(TfrmHarmonogram::pgSzczegolowosc));
        EXPECT_EQ(f.HarmPages->currentIndex(), 1);
        f.PageControl->setCurrentIndex(TfrmHarmonogram::pgHarmonogramy);
        EXPECT_EQ(f.PageControl->currentIndex(), int(TfrmHarmonogram::pgSzczegolowosc));
        EXPECT_EQ(dialogs.texts(), QStringList{kLevelsNotApproved});
        // The levels list and the boxes of the current level.
        EXPECT_EQ(f.gridKlasB->model()->index(1, 2).data().toString(), QStringLiteral("Dział, Rozdział"));
        f.gridKlasB->setCurrentIndex(f.gridKlasB->model()->index(1, 0));
        EXPECT_TRUE(f.cbKlasB[kbDzial]->isChecked());
        EXPECT_TRUE(f.cbKlasB[kbRozdzial]->isChecked());
        EXPECT_FALSE(f.cbKlasB[kbParagraf]->isChecked());
        EXPECT_FALSE(f.btnOdtwierdzKlasB->isVisible());
        f.resize(900, 600);
        QTest::qWait(20);
        EXPECT_TRUE(f.grab().save(buildDir() + QStringLiteral("/frmHarmonogram.png")));
    });
}

TEST_F(HarmonogramyGui, AFlowWithoutSchedulesShowsTheCover)
{
    level(QStringLiteral("D"), QStringLiteral(";DZIAL"), hkZatwierdzona);
    level(QStringLiteral("W"), QString(), hkBrak);
    level(QStringLiteral("P"), QString(), hkBrak);
    level(QStringLiteral("R"), QString(), hkBrak);
    AddPlanPosition(seed(), {plan, QStringLiteral("756"), QStringLiteral("75601"), QStringLiteral("001"), QStringLiteral("0"), 0, 70,
                             QStringLiteral("D")});
    const int h = AddHarmonogram(seed(), {QStringLiteral("2010"), seeded.unitAll, QDate(2010, 2, 1), adopted});
    AddHarmWersja(seed(), {h, 1, hwRobocza});
    start();
    userId = fullRights;
    show([&](TfrmHarmonogram& f) {
        EXPECT_EQ(f.PageControl->currentIndex(), int(TfrmHarmonogram::pgHarmonogramy));
        EXPECT_EQ(f.gridHarm->model()->rowCount(), 1);
        EXPECT_TRUE(f.PageControl->isTabVisible(TfrmHarmonogram::pgHarmonogram));
        f.PageControl->setCurrentIndex(TfrmHarmonogram::pgHarmonogram);
        EXPECT_EQ(f.PageControl->currentIndex(), int(TfrmHarmonogram::pgHarmonogram));
        EXPECT_FALSE(f.pnlBrak->isVisibleTo(&f));
        EXPECT_EQ(f.gridPos->model()->rowCount(), 1);  // the plan row taken in
        EXPECT_TRUE(f.gridPos->isColumnHidden(1));     // no chapter at this level
        EXPECT_FALSE(f.gridPos->isColumnHidden(0));
        f.rgPrzeplyw->button(1)->click();
        EXPECT_TRUE(f.pnlBrak->isVisibleTo(&f));
        EXPECT_FALSE(f.gridPos->isVisibleTo(&f));
        EXPECT_EQ(f.pnlBrak->text(), QStringLiteral("Brak harmonogramów"));
        f.resize(900, 600);
        QTest::qWait(20);
        EXPECT_TRUE(f.grab().save(buildDir() + QStringLiteral("/frmHarmonogram_brak.png")));
    });
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// "Harmonogram jednostki" of the second generation opens this window; "&Drukuj" says that the
// print is not available until someone registers it.
TEST_F(HarmonogramyGui, TheMenuCommandOpensTheWindowAndThePrintIsUnavailable)
{
    for (const QString& f : THarmFlows) level(f, QStringLiteral(";DZIAL"), hkZatwierdzona);
    const int h = AddHarmonogram(seed(), {QStringLiteral("2010"), seeded.unitAll, QDate(2010, 2, 1), adopted});
    AddHarmWersja(seed(), {h, 1, hwRobocza});
    start();
    userId = fullRights;
    core::TCommandRegistry registry;
    RegisterHarmonogramy(registry, [this] { return context(); }, [] { return false; });
    OpenDispatchHost host;
    core::TDispatcher dispatcher(registry, host);
    bool seen = false;
    WhenModalShown<TfrmHarmonogram>([&](TfrmHarmonogram& f) {
        seen = true;
        EXPECT_EQ(f.PageControl->currentIndex(), int(TfrmHarmonogram::pgHarmonogramy));
        EXPECT_TRUE(f.btnDrukuj->isEnabled());
        f.btnDrukuj->click();
        f.close();
    });
    EXPECT_EQ(dispatcher.ItemClick(QStringLiteral("MMb_harm_jed")), core::TDispatcher::Result::Done);
    EXPECT_TRUE(seen);
    EXPECT_EQ(dialogs.texts(), QStringList{core::kFunctionUnavailable});
}
