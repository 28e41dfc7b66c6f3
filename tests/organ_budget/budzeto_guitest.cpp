// The organ budget window as the main menu opens it: versions, the choice of unit plans and the
// computed organ plan.

#include "organ_budget/OrganFixture.h"
#include "support/ModalShown.h"
#include "support/Picture.h"

#include "core/mainwindow/CommandRegistry.h"
#include "organ_budget/OrganBudget.h"
#include "organ_budget/frmBudzetO.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;

class BudzetOWindowTest : public OrganFixture {
protected:
    // Goes through the command registry, so the registration and the command name are tested along
    // with the window. The call comes back only after the modal window has closed; checks on the
    // open window must therefore be handed to WhenModalShown beforehand.
    void openFromMenu()
    {
        core::TCommandRegistry registry;
        RegisterOrganBudget(registry, {[this] { return dm.get(); }, [this] { return service; }});
        registry.Open(QStringLiteral("ShowBudzetO"), {});
    }
};

TEST_F(BudzetOWindowTest, OpenChooseAndCompute)
{
    // One resolution with two unit plans: the first spends 1500, the second, marked "D", brings in
    // 700.
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int a = plan(seeded.unitAll, kp, 0, 1);
    const int b = plan(seeded.unitMarch05, kp, 1, 1);
    position(a, 1500, QStringLiteral("401"));
    position(b, 700, QStringLiteral("001"), 0, QStringLiteral("D"));
    // The organ version starts with no unit plan chosen, which is why the label first reads "0 z
    // 2".
    organ(kp, 1, {});
    start();
    current(kp);
    // Set inside the callback. If the window never opened, none of the checks in there would run,
    // and only this flag would make the test fail.
    bool shown = false;
    WhenModalShown<TfrmBudzetO>([&](TfrmBudzetO& f) {
        shown = true;
        EXPECT_EQ(frmBudzetO(), &f);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Budżet organu"));
        EXPECT_EQ(f.Pages->currentIndex(), int(TfrmBudzetO::pgVersions));
        // The reports and plan tabs stay hidden until a plan has been computed.
        EXPECT_FALSE(f.Pages->isTabVisible(TfrmBudzetO::pgReports));
        EXPECT_FALSE(f.Pages->isTabVisible(TfrmBudzetO::pgPlan));
        EXPECT_TRUE(f.btnNowaZmiana->isEnabled());
        f.Pages->setCurrentIndex(TfrmBudzetO::pgUnitPlans);
        // Zero chosen is painted red as a warning; any choice takes the red away again.
        EXPECT_EQ(f.lblWybrano->text(), QStringLiteral("Wybrano: 0 z 2"));
        EXPECT_EQ(f.lblWybrano->palette().color(QPalette::WindowText), QColor(Qt::red));
        f.btnWszystkie->click();
        EXPECT_EQ(f.lblWybrano->text(), QStringLiteral("Wybrano: 2 z 2"));
        EXPECT_NE(f.lblWybrano->palette().color(QPalette::WindowText), QColor(Qt::red));
        SavePicture(f, "frmBudzetO_plany.png");
        // Saving must leave the choice standing, so the label is read once more afterwards.
        f.btnZapisz->click();
        EXPECT_EQ(f.lblWybrano->text(), QStringLiteral("Wybrano: 2 z 2"));
        // Computing both reveals the plan tab and switches to it.
        f.btnLicz->click();
        EXPECT_TRUE(f.Pages->isTabVisible(TfrmBudzetO::pgPlan));
        EXPECT_EQ(f.Pages->currentIndex(), int(TfrmBudzetO::pgPlan));
        SavePicture(f, "frmBudzetO_plan.png");
        f.PlanPages->setCurrentIndex(1);
        ASSERT_GT(f.tblSumy->rowCount(), 0);
        // Marking one total row raises the counter to 1, brings up the button that clears the
        // marks and puts the sum of the marked rows on the panel.
        f.ToggleSumyMark(0);
        EXPECT_EQ(f.Sumy.Licznik(), 1);
        EXPECT_TRUE(f.btnUsunZaznSumy->isVisible());
        EXPECT_TRUE(f.lblPanel->text().startsWith(QStringLiteral("RAZEM (1)")));
        // Both units are of type JB: its income 700 less its expenditure 1500.
        EXPECT_TRUE(f.lblPanel->text().contains(QStringLiteral("D-W -800"))) << f.lblPanel->text().toStdString();
        EXPECT_EQ(f.lblPanel->palette().color(QPalette::WindowText), QColor(Qt::red));
        SavePicture(f, "frmBudzetO_razem.png");
        f.btnUsunZaznSumy->click();
        EXPECT_EQ(f.Sumy.Licznik(), 0);
        // Closes the window from within the callback; without it the modal call would not return.
        f.reject();
    });
    openFromMenu();
    EXPECT_TRUE(shown);
    // Closing must release the window and its data module, so that both global accessors are null
    // again.
    EXPECT_EQ(frmBudzetO(), nullptr);
    EXPECT_EQ(dtmBudzetO(), nullptr);
    // No message box may have appeared on the way; the texts are printed if one did.
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// The only unit plan is left unchosen. The click must then leave the plan tab hidden and raise a
// message instead of computing.
TEST_F(BudzetOWindowTest, NothingChosenRefusesTheComputation)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    plan(seeded.unitAll, kp, 1, 1);
    organ(kp, 1, {});
    start();
    current(kp);
    WhenModalShown<TfrmBudzetO>([&](TfrmBudzetO& f) {
        f.Pages->setCurrentIndex(TfrmBudzetO::pgUnitPlans);
        f.btnLicz->click();
        EXPECT_FALSE(f.Pages->isTabVisible(TfrmBudzetO::pgPlan));
        f.reject();
    });
    openFromMenu();
    // Compares the whole list, so a second message would fail the test as well.
    EXPECT_EQ(dialogs.texts(), QStringList{kNoUnitPlanChosen});
}
