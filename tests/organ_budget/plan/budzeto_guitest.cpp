// The organ budget window as the main menu opens it: versions, the choice of unit plans and the
// computed organ plan.

#include "organ_budget/OrganFixture.h"
#include "support/Accounts.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"
#include "support/ModalShown.h"
#include "support/Picture.h"

#include "core/mainwindow/CommandRegistry.h"
#include "dictionaries/dtmSlwB.h"
#include "organ_budget/OrganBudget.h"
#include "organ_budget/plan/frmBudzetO.h"
#include "organ_budget/reports/frmBudzetORaporty.h"
#include "organ_budget/resolutions/UchwalyService.h"
#include "organ_budget/resolutions/frmUchwaly.h"
#include "platform/ui/CollapsibleBand.h"
#include "platform/text/Rtf.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;

// The window is modal, so a test hands its steps to WhenModalShown first and opens the window
// afterwards. The steps run inside the open call, which returns once they reject the window, and
// results in the database are read after that.
class BudzetOWindowTest : public OrganFixture {
protected:
    void openFromMenu()
    {
        core::TCommandRegistry registry;
        // The registry gets functions and not the pointers themselves, so the data module and the
        // service are looked up when a command runs. They are fetched from the fixture's own
        // fields.
        RegisterOrganBudget(registry, {[this] { return dm.get(); }, [this] { return service; }});
        registry.Open(QStringLiteral("ShowBudzetO"), {});
    }
    // A change with one unit plan of one expenditure position of `amount`: the window opened, the
    // plan computed over every unit plan, `act` run on the page "RAZEM".
    void onRazem(double amount, const std::function<void(TfrmBudzetO&)>& act)
    {
        const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
        const int a = plan(seeded.unitAll, kp, 0, 1);
        position(a, amount, QStringLiteral("401"));
        // The organ version already links the unit plan, and "Wszystkie" below chooses everything
        // in the list, so the computation has its one position to sum.
        organ(kp, 1, {a});
        start();
        current(kp);
        WhenModalShown<TfrmBudzetO>([&](TfrmBudzetO& f) {
            f.show();
            hands::ChooseTab(f.Pages, TfrmBudzetO::pgUnitPlans);
            f.btnWszystkie->click();
            f.btnLicz->click();
            hands::ChooseTab(f.PlanPages, 2);
            // The steps run only when the page really came forward. If it did not, the failure is
            // recorded without leaving the lambda, so that reject is still reached and the modal
            // window closes.
            if (f.PlanPages->currentIndex() == 2) act(f);
            else ADD_FAILURE() << "\"RAZEM\" did not show";
            f.reject();
        });
        openFromMenu();
    }
};

TEST_F(BudzetOWindowTest, OpenChooseAndCompute)
{
    // Two units, one with expenditure of 1500 and one with income of 700, and an organ version
    // that links neither. The window therefore starts with none of two plans chosen.
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int a = plan(seeded.unitAll, kp, 0, 1);
    const int b = plan(seeded.unitMarch05, kp, 1, 1);
    position(a, 1500, QStringLiteral("401"));
    position(b, 700, QStringLiteral("001"), 0, QStringLiteral("D"));
    organ(kp, 1, {});
    start();
    current(kp);
    // The expectations inside the lambda count for nothing if no window appears, so this flag is
    // checked after the command returns.
    bool shown = false;
    WhenModalShown<TfrmBudzetO>([&](TfrmBudzetO& f) {
        shown = true;
        EXPECT_EQ(frmBudzetO(), &f);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Budżet organu"));
        EXPECT_EQ(f.Pages->currentIndex(), int(TfrmBudzetO::pgVersions));
        // The pages for the plan and the reports stay hidden as long as nothing is computed. The
        // plan page appears and comes forward after btnLicz.
        EXPECT_FALSE(f.Pages->isTabVisible(TfrmBudzetO::pgReports));
        EXPECT_FALSE(f.Pages->isTabVisible(TfrmBudzetO::pgPlan));
        EXPECT_TRUE(f.btnNowaZmiana->isEnabled());
        f.Pages->setCurrentIndex(TfrmBudzetO::pgUnitPlans);
        EXPECT_EQ(f.lblWybrano->text(), QStringLiteral("Wybrano: 0 z 2"));
        // The count is red while fewer plans are chosen than listed, here 0 of 2, and loses the
        // colour once all are chosen.
        EXPECT_EQ(f.lblWybrano->palette().color(QPalette::WindowText), QColor(Qt::red));
        f.btnWszystkie->click();
        EXPECT_EQ(f.lblWybrano->text(), QStringLiteral("Wybrano: 2 z 2"));
        EXPECT_NE(f.lblWybrano->palette().color(QPalette::WindowText), QColor(Qt::red));
        SavePicture(f, "frmBudzetO_plany.png");
        f.btnZapisz->click();
        // Saving must leave the choice as it was: both plans are still counted as chosen
        // afterwards.
        EXPECT_EQ(f.lblWybrano->text(), QStringLiteral("Wybrano: 2 z 2"));
        f.btnLicz->click();
        EXPECT_TRUE(f.Pages->isTabVisible(TfrmBudzetO::pgPlan));
        EXPECT_EQ(f.Pages->currentIndex(), int(TfrmBudzetO::pgPlan));
        SavePicture(f, "frmBudzetO_plan.png");
        f.PlanPages->setCurrentIndex(2);  // "RAZEM"
        ASSERT_GT(f.tblSumy->rowCount(), 0);
        // One marked row is enough for the panel to switch to the marked sums and show their
        // number in its caption.
        f.ToggleSumyMark(0);
        EXPECT_EQ(f.Sumy.Licznik(), 1);
        EXPECT_TRUE(f.btnUsunZaznSumy->isVisible());
        EXPECT_TRUE(f.lblPanel->text().startsWith(QStringLiteral("RAZEM (1)")));
        // Both units are of type JB: its income 700 less its expenditure 1500.
        EXPECT_TRUE(f.lblPanel->text().contains(QStringLiteral("D-W -800"))) << f.lblPanel->text().toStdString();
        EXPECT_EQ(f.lblPanel->palette().color(QPalette::WindowText), QColor(Qt::red));
        // The same difference stands in a label of its own and follows the same colour rule: below
        // zero is red. The P-R label beside it must stay uncoloured, as there are no positions of
        // those flows.
        EXPECT_EQ(f.lblDW->text(), QStringLiteral("-800"));
        EXPECT_EQ(f.lblDW->palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_NE(f.lblPR->palette().color(QPalette::WindowText), QColor(Qt::red));
        SavePicture(f, "frmBudzetO_razem.png");
        f.btnUsunZaznSumy->click();
        EXPECT_EQ(f.Sumy.Licznik(), 0);
        f.reject();
    });
    openFromMenu();
    EXPECT_TRUE(shown);
    // The window and its data module both register themselves for the time they are open. After
    // the command returns, neither accessor may still point to them.
    EXPECT_EQ(frmBudzetO(), nullptr);
    EXPECT_EQ(dtmBudzetO(), nullptr);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(BudzetOWindowTest, NothingChosenRefusesTheComputation)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    // The list does hold a plan, but the version links none, so the refusal comes from the empty
    // choice and not from an empty list.
    plan(seeded.unitAll, kp, 1, 1);
    organ(kp, 1, {});
    start();
    current(kp);
    WhenModalShown<TfrmBudzetO>([&](TfrmBudzetO& f) {
        f.Pages->setCurrentIndex(TfrmBudzetO::pgUnitPlans);
        f.btnLicz->click();
        // The refusal must stop before the plan page is shown; an empty computed plan would look
        // like a result.
        EXPECT_FALSE(f.Pages->isTabVisible(TfrmBudzetO::pgPlan));
        f.reject();
    });
    openFromMenu();
    // The messages are compared after the window has closed, so the check also covers the closing:
    // exactly one message, and it is an error.
    EXPECT_EQ(dialogs.texts(), QStringList{kNoUnitPlanChosen});
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown().front().kind, ui::DialogKind::Error);
}

namespace {

// Finds the column through the name of its field, so the tests do not depend on the order of the
// columns in the grid.
bool hidden(ui::DataGrid* grid, const char* field)
{
    return grid->isColumnHidden(grid->tableModel()->columnOfField(QLatin1String(field)));
}

// The column number comes from the table model and the text from the model the grid displays, so
// this is the caption as the user sees it, line breaks included.
QString header(ui::DataGrid* grid, const char* field)
{
    return grid->model()->headerData(grid->tableModel()->columnOfField(QLatin1String(field)), Qt::Horizontal).toString();
}

// Adds up the rows the dataset holds after its filter. It reads by row number and leaves the
// cursor alone, which matters because the filter panel takes its values from the current position.
double shownTotal(data::DataSet& ds)
{
    double sum = 0;
    for (int i = 0; i < ds.RecordCount(); ++i) sum += ds.ValueAt(i, ds.FieldByName("WARTOSC").Index()).toDouble();
    return sum;
}

}  // namespace

TEST_F(BudzetOWindowTest, PlanPageLevelsFlowsColumnsAndTheFilter)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int a = plan(seeded.unitAll, kp, 0, 1);
    const int b = plan(seeded.unitMarch05, kp, 0, 1);
    // Expenditure is 1500 in the default section and 300 in 854, together 1800. Income of 700 and
    // one receipt of 50 lie in other flows, so each flow and section can be told by its sum or its
    // row count.
    position(a, 1500, QStringLiteral("401"));
    position(b, 300, QStringLiteral("411"), 0, QStringLiteral("W"), QStringLiteral("854"), QStringLiteral("85401"));
    position(b, 700, QStringLiteral("001"), 0, QStringLiteral("D"));
    position(a, 50, QStringLiteral("951"), 0, QStringLiteral("P"), QStringLiteral("758"), QStringLiteral("75818"));
    organ(kp, 1, {a, b});
    start();
    current(kp);
    bool shown = false;
    WhenModalShown<TfrmBudzetO>([&](TfrmBudzetO& f) {
        shown = true;
        // The dictionaries the panel lists are open while the window is.
        ASSERT_NE(dictionaries::dtmSlwB(), nullptr);
        EXPECT_TRUE(dictionaries::dtmSlwB()->tblS_GrupyZ.Active());
        EXPECT_TRUE(dictionaries::dtmSlwB()->qryJB.Active());
        EXPECT_TRUE(dtmBudzetO()->qryPWykMain.Active());
        // Amounts with grosze are switched on before the computation, and the display format of
        // the plan's fields is checked further down against the one with two decimals.
        f.cbGrosze->setChecked(true);
        f.Pages->setCurrentIndex(TfrmBudzetO::pgUnitPlans);
        // "Pokaż wersje" and the page's own filter.
        EXPECT_FALSE(f.pnlWersje->isVisible());
        hands::Click(f.btnPokazWersje);
        EXPECT_TRUE(f.pnlWersje->isVisible());
        EXPECT_EQ(f.gridOJSum->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Jenostka"));
        // The pending layout events have to run before the column widths are measured, or the
        // check would see the sizes from before the panel opened.
        QApplication::processEvents();
        EXPECT_EQ(ColumnsNotWhole(f.gridOJSum), QStringList());
        EXPECT_EQ(ColumnsNotWhole(f.gridPlanyJ), QStringList());
        EXPECT_TRUE(WindowFaults(&f).isEmpty()) << WindowFaults(&f).join(QLatin1Char('\n')).toStdString();
        f.btnWersjeOK->click();
        EXPECT_FALSE(f.pnlWersje->isVisible());
        f.btnWszystkie->click();
        f.btnLicz->click();
        ASSERT_EQ(f.Pages->currentIndex(), int(TfrmBudzetO::pgPlan));
        // A correction: the plan before it, the change and the plan after it.
        EXPECT_EQ(header(f.gridPlan, "Plan"), QStringLiteral("Plan\n(po zmianach)\n[6]"));
        // For a correction the increase, the decrease and the plan after it are shown, while last
        // year's plan and the expected execution are hidden. A budget resolution shows the
        // opposite set.
        EXPECT_FALSE(hidden(f.gridPlan, "Zwiekszenie"));
        EXPECT_FALSE(hidden(f.gridPlanPR, "PlanZm"));
        EXPECT_TRUE(hidden(f.gridPlan, "PlanUb"));
        EXPECT_TRUE(hidden(f.gridPlanPR, "Wyk_P"));
        EXPECT_EQ(dtmBudzetO()->qryBOrg0.FieldByName("PlanZm").Def().displayFormat, QStringLiteral("### ### ### ### ##0.00"));
        // Flows and levels.
        EXPECT_EQ(f.State.ScreenFlow, QStringLiteral("D"));
        f.rbFlow2->setChecked(true);
        EXPECT_EQ(f.State.ScreenFlow, QStringLiteral("W"));
        EXPECT_EQ(shownTotal(dtmBudzetO()->qryBOrg0), 1800);
        f.rbLevel[plDzialy]->setChecked(true);
        EXPECT_EQ(f.stackLevels->currentWidget(), f.gridLevel[plDzialy]);
        // gridPlan follows the level: it points to the grid now on top of the stack. Code that
        // keeps the pointer across a change of level would go on working with the grid that went
        // to the back.
        EXPECT_EQ(f.gridPlan, f.gridLevel[plDzialy]);
        // Expenditure lies in two sections, the default one and 854, so this level has two rows.
        EXPECT_EQ(f.gridPlan->model()->rowCount(), 2);
        // The two flow buttons are shared by both pages and keep their position when the page
        // changes: the second button means "W" here and "R" on the next page, the first "P" there
        // and "D" back on this one. The levels do not apply to the second page, so their box is
        // hidden.
        f.PlanPages->setCurrentIndex(1);
        EXPECT_FALSE(f.boxLevel->isVisible());
        EXPECT_EQ(f.rbFlow1->text(), QStringLiteral("Przychody"));
        EXPECT_EQ(f.State.ScreenFlow, QStringLiteral("R"));
        f.rbFlow1->setChecked(true);
        EXPECT_EQ(f.State.ScreenFlow, QStringLiteral("P"));
        EXPECT_EQ(f.gridPlanPR->model()->rowCount(), 1);
        f.PlanPages->setCurrentIndex(0);
        EXPECT_TRUE(f.boxLevel->isVisible());
        EXPECT_EQ(f.State.ScreenFlow, QStringLiteral("D"));
        f.rbFlow2->setChecked(true);

        // The filter: "Filtruj ten dział" taken on a position of 854, then "Nie filtruj".
        f.rbLevel[plZadania]->setChecked(true);
        // Unfolded for expenditure on "Dochody i wydatki": the task kinds shown, "Podziałka" in
        // front; folded by its caption the panel hides; for income the task kinds stay away.
        f.actParametry->trigger();
        EXPECT_TRUE(f.FiltrPages->isTabVisible(1));
        EXPECT_EQ(f.FiltrPages->currentIndex(), 0);
        // A different page of the panel is left in front on purpose. When the panel is opened
        // again, it must return to its first page.
        f.FiltrPages->setCurrentIndex(2);
        f.bndFiltr->captionButton()->click();
        EXPECT_FALSE(f.bndFiltr->isVisible());
        f.rbFlow1->setChecked(true);
        f.actParametry->trigger();
        // The task kinds depend on the flow at the moment the panel opens, so the page visible for
        // expenditure a moment ago is gone for income.
        EXPECT_FALSE(f.FiltrPages->isTabVisible(1));
        EXPECT_EQ(f.FiltrPages->currentIndex(), 0);
        f.btnFAnuluj->click();
        f.rbFlow2->setChecked(true);
        // The panel offers the values of the position under the cursor, so the cursor is put on
        // section 854 before it opens. Ticking the section then needs no typing.
        ASSERT_TRUE(dtmBudzetO()->qryBOrg0.Locate(QStringLiteral("DZIAL"), QStringLiteral("854")));
        f.actParametry->trigger();
        EXPECT_TRUE(f.bndFiltr->isVisible());
        f.cbFD->setChecked(true);
        f.btnFFiltruj->click();
        EXPECT_TRUE(f.actFiltruj->isChecked());
        EXPECT_FALSE(f.bndFiltr->isVisible());
        // The filter has to reach all four levels together. Each keeps only the 300 of section
        // 854, whatever it groups by.
        for (int level : {plZadania, plParagrafy, plDzialy, plRozdzialy}) {
            SCOPED_TRACE(level);
            EXPECT_EQ(shownTotal(f.Plan().LevelDataSet(level)), 300);
        }
        f.actParametry->trigger();
        f.btnFNieFiltruj->click();
        EXPECT_FALSE(f.actFiltruj->isChecked());
        // Without the filter the whole expenditure is back: 1500 + 300 = 1800.
        EXPECT_EQ(shownTotal(dtmBudzetO()->qryBOrgDzial), 1800);
        // The unit types marked on their page: the unit of type JB only.
        f.actParametry->trigger();
        f.FiltrPages->setCurrentIndex(3);
        // The section is unticked first, because clauses combine and the unit types are to be
        // tested on their own.
        f.cbFD->setChecked(false);
        f.Selections.List(skTypyJf).Toggle(QStringLiteral("JB"));
        f.cbFTypy->setChecked(true);
        f.btnFFiltruj->click();
        EXPECT_EQ(f.State.Filter.TypyJ, QStringList{QStringLiteral("JB")});
        f.actParametry->trigger();
        // Clearing takes effect at once: the box, the stored filter and the rows are all reset
        // without pressing "Filtruj" again.
        f.btnFCzysc->click();
        EXPECT_FALSE(f.cbFTypy->isChecked());
        EXPECT_FALSE(f.State.Filter.IsFTypyJ);
        EXPECT_EQ(shownTotal(dtmBudzetO()->qryBOrgDzial), 1800);
        f.reject();
    });
    openFromMenu();
    EXPECT_TRUE(shown);
    // The dictionaries opened for the panel's lists are closed together with the window.
    EXPECT_EQ(dictionaries::dtmSlwB(), nullptr);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(BudzetOWindowTest, ABudgetPlanShowsLastYearAndExecutionAndOnlyThePlanInRazem)
{
    // A PB resolution with the trailing 8 is a budget plan and not a correction, so the columns
    // for last year and execution replace those for the change.
    const int pb = resolution(QStringLiteral("PB"), 1, QDate(2010, 12, 20), 1, 8);
    const int a = plan(seeded.unitAll, pb, 0, 1);
    position(a, 400, QStringLiteral("001"), 0, QStringLiteral("D"));
    organ(pb, 1, {a});
    start();
    current(pb);
    WhenModalShown<TfrmBudzetO>([&](TfrmBudzetO& f) {
        f.Pages->setCurrentIndex(TfrmBudzetO::pgUnitPlans);
        f.btnOstat->click();
        f.btnLicz->click();
        // There is no earlier plan to be changed, so the caption lacks the line "(po zmianach)"
        // that a correction has.
        EXPECT_EQ(header(f.gridPlan, "Plan"), QStringLiteral("Plan\n[6]"));
        // Only income was chosen: the expenditure side is empty.
        EXPECT_EQ(f.gridPlan->model()->rowCount(), 1);
        f.rbFlow2->setChecked(true);
        EXPECT_EQ(f.gridPlan->model()->rowCount(), 0);
        for (const char* shownField : {"PlanUb", "U_B", "PlanWyk", "Wyk_P"}) EXPECT_FALSE(hidden(f.gridPlan, shownField)) << shownField;
        for (const char* hiddenField : {"Zwiekszenie", "Zmniejszenie", "Z_P", "PlanZm"}) EXPECT_TRUE(hidden(f.gridPlan, hiddenField)) << hiddenField;
        f.PlanPages->setCurrentIndex(2);
        // Of the three amount columns in the panel only the last remains: without a correction
        // there is no plan before and no change to set beside it.
        EXPECT_TRUE(f.tblPanel->isColumnHidden(0));
        EXPECT_TRUE(f.tblPanel->isColumnHidden(1));
        EXPECT_EQ(f.tblPanel->horizontalHeaderItem(2)->text(), QStringLiteral("PLAN"));
        EXPECT_EQ(f.tblPanel->item(0, 2)->text(), QStringLiteral("400"));
        // Income of 400 less no expenditure gives 400, which is above zero and so is not red.
        EXPECT_EQ(f.lblDW->text(), QStringLiteral("400"));
        EXPECT_NE(f.lblDW->palette().color(QPalette::WindowText), QColor(Qt::red));
        // The captions of these report options also depend on the kind of resolution; for a budget
        // plan they speak of last year's amounts.
        for (QCheckBox* box : {f.Raporty->cbTypyJPlan, f.Raporty->cbRodzZWPlan, f.Raporty->cbGrParDPlan})
            EXPECT_EQ(box->text(), QStringLiteral("Uwzględnij w kwotach ub.r."));
        f.reject();
    });
    openFromMenu();
}

TEST_F(BudzetOWindowTest, TheAmountsSwitchComesFromAndReturnsToTheIni)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    organ(kp, 1, {});
    start();
    current(kp);
    // The setting is written before the window is built, since the box must already be ticked
    // right after construction.
    setIni(QStringLiteral("Settings"), QStringLiteral("BOrg_gr_scr"), QStringLiteral("YES"));
    {
        // The inner block ends the life of the window before the ini is read back, so the
        // expectation holds whether the value is stored at the click or at the closing.
        TfrmBudzetO f(module(), {core::rlReadWrite, core::rlYes, core::rlYes}, &ini);
        EXPECT_TRUE(f.cbGrosze->isChecked());
        // The switch changes the display format on the fields of the module, not in the grid. It
        // is therefore visible on the chapter level too, although no plan has been computed.
        EXPECT_EQ(module().qryBOrgRozdz.FieldByName("PlanUb").Def().displayFormat, QStringLiteral("### ### ### ### ##0.00"));
        f.cbGrosze->setChecked(false);
        EXPECT_EQ(module().qryBOrgRozdz.FieldByName("PlanUb").Def().displayFormat, QStringLiteral("### ### ### ### ##0"));
    }
    // The box was unticked after starting from YES, so NO can only come from this window.
    EXPECT_EQ(iniText(QStringLiteral("Settings"), QStringLiteral("BOrg_gr_scr")), QStringLiteral("NO"));
}

TEST_F(BudzetOWindowTest, SelectionGridsAndThePageWybor)
{
    // The position is planned on the child task, while the page lists parent tasks. What has to
    // appear is the id of the parent, found through zadParent.
    const int parent = AddTask(seed(), {seeded.unitAll, QStringLiteral("N1"), QStringLiteral("Nadrzędne")});
    TaskSpec child{seeded.unitAll, QStringLiteral("N1.1")};
    child.zadParent = parent;
    const int task = AddTask(seed(), child);
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int a = plan(seeded.unitAll, kp, 0, 1);
    position(a, 10, QStringLiteral("401"), task);
    position(a, 20, QStringLiteral("411"), 0, QStringLiteral("W"), QStringLiteral("854"), QStringLiteral("85401"));
    const int version = organ(kp, 1, {a});
    start();
    current(kp);
    selectVersion(version);
    // The window is built directly and never shown, and gets no ini. The page's lists and radio
    // buttons work without a modal loop.
    TfrmBudzetO f(module(), {core::rlReadWrite, core::rlYes, core::rlYes}, nullptr);
    TWyborPage& w = *f.Wybor;
    // Every radio at "Wszystkie": no restriction, every sub-page hidden.
    for (int kind : {skRozdzSel, skZadNSel, skRodzZ, skTypyJf}) EXPECT_TRUE(f.GetSelectionList(kind).isEmpty()) << kind;
    for (int page = 0; page < 3; ++page) EXPECT_FALSE(w.Pages->isTabVisible(page));

    // Chapters: built at the first "Wybrane"; nothing marked gives the row under the cursor.
    w.rbRozdzSel->setChecked(true);
    EXPECT_TRUE(w.Pages->isTabVisible(0));
    data::QueryDataSet& rozdz = module().qryRozdzSel;
    ASSERT_EQ(rozdz.RecordCount(), 2);
    rozdz.First();
    EXPECT_EQ(f.GetSelectionList(skRozdzSel), QStringList{QStringLiteral("80101")});
    // The last row is marked before the first, so the result shows the rule: the list keeps the
    // order of marking and not the order of rows.
    rozdz.Last();
    w.gridRozdzSel->Toggle();
    rozdz.First();
    w.gridRozdzSel->Toggle();
    EXPECT_EQ(f.GetSelectionList(skRozdzSel), (QStringList{QStringLiteral("85401"), QStringLiteral("80101")}));
    EXPECT_EQ(w.gridRozdzSel->Grid->model()->data(w.gridRozdzSel->Grid->model()->index(0, 0), Qt::BackgroundRole), QVariant(QColor(Qt::green)));
    // Clearing the marks brings back the fallback to the row under the cursor, which still stands
    // on 80101.
    w.gridRozdzSel->btnClear->click();
    EXPECT_EQ(f.GetSelectionList(skRozdzSel), QStringList{QStringLiteral("80101")});
    // With the first radio button back, the list is empty, meaning no restriction. The row under
    // the cursor counts only while "Wybrane" is on.
    w.rbRozdzAll->setChecked(true);
    EXPECT_FALSE(w.Pages->isTabVisible(0));
    EXPECT_TRUE(f.GetSelectionList(skRozdzSel).isEmpty());

    // Parent tasks of the report's flows while "filtruj" is ticked.
    QString flows = QStringLiteral("D");
    // The page asks for the flows through this function. They are set to income while the task is
    // planned only in expenditure, so the ticked filter finds no parent task, and without it the
    // one parent appears.
    w.ReportFlows = [&flows] { return flows; };
    w.rbZadSel->setChecked(true);
    EXPECT_EQ(module().qryZadNSel.RecordCount(), 0);
    w.cbFiltruj->setChecked(false);
    EXPECT_EQ(module().qryZadNSel.RecordCount(), 1);
    EXPECT_EQ(f.GetSelectionList(skZadNSel), QStringList{QString::number(parent)});

    // Task kinds: the page comes forward; always the kind under the cursor.
    w.rbRodzSel->setChecked(true);
    EXPECT_EQ(w.Pages->currentIndex(), 2);
    EXPECT_EQ(f.GetSelectionList(skRodzZ), QStringList{w.gridRodzZ->CurrentKey()});
    // Nothing can be marked in this grid, so it has no button for clearing marks and the current
    // kind is what gets selected.
    EXPECT_EQ(w.gridRodzZ->btnClear, nullptr);
}

// ---- faults found in use ----------------------------------------------------------------------

namespace {

// The row of a dataset whose field holds `value`, as the grid shows it.
int rowOf(const data::DataSet& ds, const char* field, const QVariant& value)
{
    // The index of the field is fetched once, since ValueAt takes a row and a field number and
    // leaves the cursor in place.
    const int f = ds.FieldByName(field).Index();
    for (int row = 0; row < ds.RecordCount(); ++row)
        if (ds.ValueAt(row, f) == value) return row;
    // No row holds the value. Used as a grid row, -1 gives an invalid index, so a missing version
    // fails the expectation that follows.
    return -1;
}

}  // namespace

TEST_F(BudzetOWindowTest, InitialBalancesTypedIntoTheGridAndSavedOnce)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int unitPlan = plan(seeded.unitAll, kp, 1);
    // The unit plans in two chapters but has a single balance of 1000, so the page must ask how to
    // split it: one row for each chapter, each starting with the whole amount.
    position(unitPlan, 10, QStringLiteral("401"), 0, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"));
    position(unitPlan, 20, QStringLiteral("401"), 0, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80104"));
    seed().execute(QStringLiteral("UPDATE PB_BUDZET_J SET VAL_R1 = 1000 WHERE IDSPRAW=:I"), {{QStringLiteral("I"), unitPlan}});
    const QString name = seed().scalar(QStringLiteral("SELECT NAZWA FROM PB_S_JB WHERE ID_JB=:J"), {{QStringLiteral("J"), seeded.unitAll}}).toString();
    organ(kp, 1, {unitPlan});
    start();
    current(kp);
    const QString sPositions = QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J_POZ WHERE PRZEPLYW='S'");
    WhenModalShown<TfrmBudzetO>([&](TfrmBudzetO& f) {
        f.show();
        ASSERT_TRUE(f.Pages->isTabVisible(TfrmBudzetO::pgBalances));
        hands::ChooseTab(f.Pages, TfrmBudzetO::pgBalances);
        ASSERT_EQ(f.Pages->currentIndex(), int(TfrmBudzetO::pgBalances));
        f.btnWczytaj->click();
        ui::DataGrid* g = f.gridStP;
        ASSERT_EQ(g->model()->rowCount(), 2);
        EXPECT_EQ(f.lblNazwaStP->text(), name);
        const int amount = g->tableModel()->columnOfField(QStringLiteral("VAL_R1"));
        const auto shown = [&](int row) { return g->model()->index(row, amount).data().toString(); };
        // Only the amount opens an editor.
        for (const char* field : {"KOD_JB", "DZIAL", "ROZDZIAL"})
            EXPECT_FALSE(g->model()->flags(g->model()->index(0, g->tableModel()->columnOfField(QLatin1String(field)))) & Qt::ItemIsEditable)
                << field;
        // The whole balance on both chapters would be 2000 of 1000: refused, nothing written.
        f.btnZapiszStP->click();
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown().front().kind, ui::DialogKind::Error);
        // The refusal must come before any writing. Positions of flow "S" are what saving would
        // create, so their number is still 0.
        EXPECT_EQ(dm->DB.scalar(sPositions).toInt(), 0);
        // Delete on the second row sets its amount to 0 and keeps the row.
        hands::ClickRow(g, 1, amount);
        // Delete must not remove the row, because the chapter would then be lost for the split.
        // The amount in the dataset is checked as a decimal 0 with two places, not as null.
        QTest::keyClick(g, Qt::Key_Delete);
        EXPECT_EQ(g->model()->rowCount(), 2);
        EXPECT_EQ(dtmBudzetO() ? f.Work().memStP.ValueAt(1, f.Work().memStP.FieldByName("VAL_R1").Index()).value<tarvo::Decimal>()
                               : tarvo::Decimal(),
                  tarvo::Decimal::fromInt(0, 2));
        // The balance split by typing: 600 (after text the amount cannot hold, refused once the
        // editor has closed and typed over in the editor opened again) and 400.
        hands::RefuseThenRetype(g, 0, amount, QStringLiteral("6OO"), QStringLiteral("Wpisana wartość nie jest liczbą."), QStringLiteral("600"),
                                dialogs);
        // 600 + 400 equals the balance of 1000, which is the condition for saving that the first
        // attempt did not meet.
        hands::TypeIntoCell(g, 1, amount, QStringLiteral("400"));
        EXPECT_EQ(shown(0), QStringLiteral("600,00"));
        EXPECT_EQ(shown(1), QStringLiteral("400,00"));
        SavePicture(f, "frmBudzetO_stany.png");
        f.btnZapiszStP->click();
        EXPECT_TRUE(dialogs.shown().empty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        // A saved balance leaves the page, and with no rows left there is nothing more to save, so
        // the button goes off.
        EXPECT_EQ(g->model()->rowCount(), 0);
        EXPECT_FALSE(f.btnZapiszStP->isEnabled());
        f.reject();
    });
    openFromMenu();
    EXPECT_EQ(seed().scalar(sPositions).toInt(), 2);
    EXPECT_EQ(seed().scalar(QStringLiteral("SELECT SUM(WARTOSC) FROM PB_BUDZET_J_POZ WHERE PRZEPLYW='S' AND ROZDZIAL='80101'")).toDouble(), 600);
    EXPECT_EQ(seed().scalar(QStringLiteral("SELECT SUM(WARTOSC) FROM PB_BUDZET_J_POZ WHERE PRZEPLYW='S' AND ROZDZIAL='80104'")).toDouble(), 400);
    // The balance has moved into the two positions and the plan's own field is set to 0. Otherwise
    // the same 1000 would be offered for splitting again.
    EXPECT_EQ(seed().scalar(QStringLiteral("SELECT VAL_R1 FROM PB_BUDZET_J WHERE IDSPRAW=:I"), {{QStringLiteral("I"), unitPlan}}).toDouble(), 0);
}

TEST_F(BudzetOWindowTest, TheSelectedVersionDecidesButtonsAndBold)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    plan(seeded.unitAll, kp, 1, 1);
    // Three versions of one resolution, with statuses 0, 1 and 9. Only the second has a date of
    // approval, which separates the rule for bold from the rule for the buttons.
    const int final = organ(kp, 0, {}, {}, 1);
    const int approved = organ(kp, 1, {}, QDate(2011, 3, 2), 2);
    const int adopted = organ(kp, 9, {}, {}, 3);
    start();
    current(kp);
    WhenModalShown<TfrmBudzetO>([&](TfrmBudzetO& f) {
        f.show();
        const data::DataSet& versions = dtmBudzetO()->qryBudzetO;
        const auto bold = [&](int id) {
            // The row number comes from the dataset and the font from the grid's model, which
            // shows the versions in the same order.
            return f.gridVersions->model()->index(rowOf(versions, "IDSPRAW", id), 1).data(Qt::FontRole).value<QFont>().bold();
        };
        // Approved (a date of approval) is bold, whatever the status.
        EXPECT_TRUE(bold(approved));
        EXPECT_FALSE(bold(final));
        EXPECT_FALSE(bold(adopted));
        // A final version is not made final again; a working one may be.
        hands::ClickRow(f.gridVersions, rowOf(versions, "IDSPRAW", final));
        // Asserting the selected version first makes sure that the state of the button belongs to
        // the row that was clicked.
        ASSERT_EQ(dtmBudzetO()->SelectedVersion(), final);
        EXPECT_FALSE(f.btnOstateczna->isEnabled());
        hands::ClickRow(f.gridVersions, rowOf(versions, "IDSPRAW", approved));
        ASSERT_EQ(dtmBudzetO()->SelectedVersion(), approved);
        EXPECT_TRUE(f.btnOstateczna->isEnabled());
        // An adopted version hides both saves on the unit plans.
        hands::ChooseTab(f.Pages, TfrmBudzetO::pgUnitPlans);
        // isHidden tells whether the button itself was hidden. It does not depend on the page
        // being in front, as isVisible would.
        EXPECT_FALSE(f.btnZapisz->isHidden());
        EXPECT_FALSE(f.btnZapiszNowa->isHidden());
        // The version is changed on the versions page, and the page with the unit plans has to
        // pick up the new state when it is opened again.
        hands::ChooseTab(f.Pages, TfrmBudzetO::pgVersions);
        hands::ClickRow(f.gridVersions, rowOf(versions, "IDSPRAW", adopted));
        ASSERT_EQ(dtmBudzetO()->SelectedVersion(), adopted);
        hands::ChooseTab(f.Pages, TfrmBudzetO::pgUnitPlans);
        ASSERT_EQ(f.Pages->currentIndex(), int(TfrmBudzetO::pgUnitPlans));
        EXPECT_TRUE(f.btnZapisz->isHidden());
        EXPECT_TRUE(f.btnZapiszNowa->isHidden());
        SavePicture(f, "frmBudzetO_uchwalona.png");
        f.reject();
    });
    openFromMenu();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    // Browsing the versions must not write any: the three seeded ones are still all there are.
    EXPECT_EQ(seed().scalar(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O WHERE ID_UCHWALY=:U"), {{QStringLiteral("U"), kp}}).toInt(), 3);
}

TEST_F(BudzetOWindowTest, RazemMarksByDoubleClickAndSpace)
{
    onRazem(1500, [&](TfrmBudzetO& f) {
        ASSERT_GE(f.tblSumy->rowCount(), 2);
        f.tblSumy->setFocus();
        // Row 0 is made current so that the double click falls on a row that is not, and has to
        // select and mark it in one gesture.
        hands::ClickRow(f.tblSumy, 0);
        // A double click on a row that is not the current one marks it.
        hands::DoubleClickRow(f.tblSumy, 1);
        EXPECT_TRUE(f.Sumy.Rows()[1].marked);
        EXPECT_EQ(f.Sumy.Licznik(), 1);
        EXPECT_EQ(f.tblSumy->item(1, 0)->background().color(), QColor(Qt::green));
        // Space inverts the mark of the current row.
        hands::ClickRow(f.tblSumy, 0);
        // Space inverts and does not just set: the first press raises the count from 1 to 2, the
        // second brings it back to 1, and the mark on row 1 survives both.
        QTest::keyClick(f.tblSumy, Qt::Key_Space);
        EXPECT_TRUE(f.Sumy.Rows()[0].marked);
        EXPECT_EQ(f.Sumy.Licznik(), 2);
        QTest::keyClick(f.tblSumy, Qt::Key_Space);
        EXPECT_FALSE(f.Sumy.Rows()[0].marked);
        EXPECT_EQ(f.Sumy.Licznik(), 1);
        EXPECT_TRUE(f.lblPanel->text().startsWith(QStringLiteral("RAZEM (1)"))) << f.lblPanel->text().toStdString();
        SavePicture(f, "frmBudzetO_razem_znaczniki.png");
    });
}

// "RAZEM" groups the thousands of every amount as the plan's grids do, in whole units and, with
// "w groszach" ticked, with grosze.
TEST_F(BudzetOWindowTest, RazemGroupsTheThousandsOfItsAmounts)
{
    onRazem(19077700, [&](TfrmBudzetO& f) {
        // The box may start either way, so it is unticked when needed to begin with whole units.
        if (f.cbGrosze->isChecked()) hands::Click(f.cbGrosze);
        const auto shown = [&] {
            QStringList texts{f.lblDW->text()};
            for (int r = 0; r < f.tblSumy->rowCount(); ++r)
                if (f.tblSumy->item(r, 3) && !f.tblSumy->item(r, 3)->text().startsWith(QLatin1Char('0'))) texts << f.tblSumy->item(r, 3)->text();
            return texts;
        };
        // With expenditure alone, the difference is 0 less 19 077 700. That makes the list hold
        // the same amount with a minus and without it.
        EXPECT_EQ(shown(), (QStringList{QStringLiteral("-19 077 700"), QStringLiteral("19 077 700")}));
        hands::Click(f.cbGrosze);
        EXPECT_EQ(shown(), (QStringList{QStringLiteral("-19 077 700,00"), QStringLiteral("19 077 700,00")}));
    });
}

// A unit plan version archived after the final organ version linked it (by a path other than the
// unit's window, which now refuses it): the list hides it and says so in its count, "Licz plan
// organu" names it and computes the plan without it, and the adoption refuses, so that what would
// be adopted is never other than what was computed. The database read back by the test's own SQL.
TEST_F(BudzetOWindowTest, AnArchivedVersionTheFinalVersionLinksIsNeitherComputedNorAdopted)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1), 1, 2);
    const int a1 = plan(seeded.unitAll, kp, 0, 1);
    position(a1, 1000, QStringLiteral("401"));
    // JB02 has two versions: version 1 of 500, which the organ version links, and version 3 of
    // 700, which is final but not linked. Neither may end up in the computed plan.
    const int b1 = plan(seeded.unitMarch05, kp, 1, 1);
    position(b1, 500, QStringLiteral("421"));
    const int b3 = plan(seeded.unitMarch05, kp, 0, 3);
    position(b3, 700, QStringLiteral("421"));
    const int version = organ(kp, 0, {a1, b1});
    // The version is archived after it was linked, directly in the table, since the state under
    // test cannot be reached through the unit's window.
    seed().execute(QStringLiteral("UPDATE PB_BUDZET_J SET STATUS = 10 WHERE IDSPRAW = :I"), {{QStringLiteral("I"), b1}});
    seed().commit();
    start();
    current(kp);
    // The plan as the list shows it: the expenditure of the linked versions that are not archived.
    const double computable = seed().scalar(QStringLiteral("SELECT SUM(p.WARTOSC) FROM PB_BUDZET_O_J oj JOIN PB_BUDZET_J bj ON bj.IDSPRAW = oj.ID_BUD_J"
                                                           " JOIN PB_BUDZET_J_POZ p ON p.IDSPRAW = bj.IDSPRAW"
                                                           " WHERE oj.IDSPRAW = :V AND bj.STATUS <> 10 AND p.PRZEPLYW = 'W'"),
                                            {{QStringLiteral("V"), version}})
                                  .toDouble();
    // The seed itself is checked here: 1000 comes from JB01 alone, without the archived 500 and
    // the 700 that is not linked.
    ASSERT_EQ(computable, 1000);
    WhenModalShown<TfrmBudzetO>([&](TfrmBudzetO& f) {
        f.show();
        hands::Activate(f);
        hands::ChooseTab(f.Pages, TfrmBudzetO::pgUnitPlans);
        ASSERT_EQ(f.Pages->currentIndex(), int(TfrmBudzetO::pgUnitPlans));
        // The list holds JB01's version and version 3 of JB02. Only the first is chosen, because
        // the link of JB02 leads to the archived version that is not listed.
        EXPECT_EQ(f.lblWybrano->text(), QStringLiteral("Wybrano: 1 z 2"));
        EXPECT_EQ(f.lblWybrano->palette().color(QPalette::WindowText), QColor(Qt::red));
        hands::Click(f.btnLicz);
        ASSERT_EQ(dialogs.shown().size(), 1u) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(dialogs.shown().front().kind, ui::DialogKind::Warning);
        // The message is a warning and not an error: it names the version left out, and the
        // computation goes on to the plan page.
        EXPECT_TRUE(dialogs.shown().front().text.contains(QStringLiteral("JB02 - wersja 1 (robocza archiwalna)"))) << dialogs.texts().join('|').toStdString();
        ASSERT_EQ(f.Pages->currentIndex(), int(TfrmBudzetO::pgPlan));
        hands::Click(f.rbFlow2);  // "Wydatki"
        EXPECT_EQ(shownTotal(dtmBudzetO()->qryBOrg0), computable);
        f.reject();
    });
    openFromMenu();
    // The warning is removed here, so that the single message expected later can only come from
    // the adoption.
    dialogs.clear();

    // "Zatwierdź (uchwalona)" in the resolutions window: refused before any question.
    WhenModalShown<TfrmUchwaly>([&](TfrmUchwaly& u) {
        u.show();
        hands::Activate(u);
        // The button acts on the resolution under the cursor, so the cursor has to stand on the
        // right one.
        ASSERT_TRUE(dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), kp));
        hands::Click(u.btnZatw);
        u.reject();
    });
    core::TCommandRegistry registry;
    RegisterOrganBudget(registry, {[this] { return dm.get(); }, [this] { return service; }});
    registry.Open(QStringLiteral("ShowUchwaly"), {0});
    // One message and of kind error means that no question was asked before the refusal.
    ASSERT_EQ(dialogs.shown().size(), 1u) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.shown().front().kind, ui::DialogKind::Error);
    EXPECT_EQ(dialogs.shown().front().text, kArchivedPlansLinked.arg(QStringLiteral("JB02 - wersja 1")));
    // The state is read back through a separate session and not through the window's data module,
    // so what counts is what the database holds.
    auto other = desk();
    const auto status = [&](const char* table, int id) {
        // The table of resolutions has its own key column, while the two plan tables share
        // IDSPRAW, so the column is chosen by the table.
        return other->scalar(QStringLiteral("SELECT STATUS FROM %1 WHERE %2 = :I")
                                 .arg(QLatin1String(table), QLatin1String(table) == QLatin1String("PB_UCHWALY") ? QStringLiteral("ID_UCHWALY")
                                                                                                                 : QStringLiteral("IDSPRAW")),
                             {{QStringLiteral("I"), id}})
            .toInt();
    };
    // Each status is the one seeded. A half-finished adoption would show as a 9 in one of the
    // tables.
    EXPECT_EQ(status("PB_UCHWALY", kp), 1);
    EXPECT_EQ(status("PB_BUDZET_O", version), 0);
    EXPECT_EQ(status("PB_BUDZET_J", a1), 0);
    EXPECT_EQ(status("PB_BUDZET_J", b1), 10);
    EXPECT_EQ(status("PB_BUDZET_J", b3), 0);
    other->close();
}

// The unit made another version final after the organ's final version was computed from its final
// one (by hand, or by a plan import, which sends the earlier final version back to working): the
// adoption refuses before any question, naming the version computed and the unit's final version
// now, so that the plan adopted is the one computed. Nothing changes; the database read back.
TEST_F(BudzetOWindowTest, AVersionNoLongerTheUnitsFinalOneIsNotAdopted)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1), 1, 2);
    // The organ plan was computed from 1000 and 500, while the unit's final version now holds 800.
    // Adopting would fix 1500 although the final versions add up to 1800.
    const int a1 = plan(seeded.unitAll, kp, 0, 1);
    position(a1, 1000, QStringLiteral("401"));
    const int b1 = plan(seeded.unitMarch05, kp, 0, 1);
    position(b1, 500, QStringLiteral("421"));
    const int version = organ(kp, 0, {a1, b1});
    // JB02's new final version; the one computed went back to working.
    const int b2 = plan(seeded.unitMarch05, kp, 0, 2);
    position(b2, 800, QStringLiteral("421"));
    // This puts the linked version back to working status, so that the unit again has exactly one
    // final version, the second one.
    seed().execute(QStringLiteral("UPDATE PB_BUDZET_J SET STATUS = 1 WHERE IDSPRAW = :I"), {{QStringLiteral("I"), b1}});
    seed().commit();
    start();
    current(kp);
    dialogs.clear();
    WhenModalShown<TfrmUchwaly>([&](TfrmUchwaly& u) {
        u.show();
        hands::Activate(u);
        ASSERT_TRUE(dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), kp));
        hands::Click(u.btnZatw);
        u.reject();
    });
    core::TCommandRegistry registry;
    RegisterOrganBudget(registry, {[this] { return dm.get(); }, [this] { return service; }});
    registry.Open(QStringLiteral("ShowUchwaly"), {0});
    ASSERT_EQ(dialogs.shown().size(), 1u) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.shown().front().kind, ui::DialogKind::Error);
    // The message names both versions, the linked one and the one now final, so the operator can
    // see what has to be computed again.
    EXPECT_EQ(dialogs.shown().front().text, kReplacedPlansLinked.arg(QStringLiteral("JB02 - wersja 1 (wersja ostateczna: 2)")));
    auto other = desk();
    const auto status = [&](const char* table, const char* key, int id) {
        return other->scalar(QStringLiteral("SELECT STATUS FROM %1 WHERE %2 = :I").arg(QLatin1String(table), QLatin1String(key)), {{QStringLiteral("I"), id}})
            .toInt();
    };
    // Nothing moved: the resolution and the version sent back keep status 1, and the organ version
    // and the two final unit plans keep 0.
    EXPECT_EQ(status("PB_UCHWALY", "ID_UCHWALY", kp), 1);
    EXPECT_EQ(status("PB_BUDZET_O", "IDSPRAW", version), 0);
    EXPECT_EQ(status("PB_BUDZET_J", "IDSPRAW", a1), 0);
    EXPECT_EQ(status("PB_BUDZET_J", "IDSPRAW", b1), 1);
    EXPECT_EQ(status("PB_BUDZET_J", "IDSPRAW", b2), 0);
    other->close();
}

// An operator of the organ budget (P_BO read and write) who writes the plan of JB01 and only reads
// that of JB02: "Stany początkowe" lists both balances, JB02's row takes no typing and no Delete,
// and "Zapisz" turns JB01's balance into its position while JB02's plan stays as it was.
TEST_F(BudzetOWindowTest, InitialBalancesOfAUnitTheOperatorOnlyReadsStayAsTheyAre)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int own = plan(seeded.unitAll, kp, 1);
    position(own, 10, QStringLiteral("401"), 0, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"));
    const int read = plan(seeded.unitMarch05, kp, 1);
    position(read, 20, QStringLiteral("411"), 0, QStringLiteral("W"), QStringLiteral("854"), QStringLiteral("85401"));
    // Both units have a balance, 1000 and 500, so both appear in the list and only the unit rights
    // make them differ.
    seed().execute(QStringLiteral("UPDATE PB_BUDZET_J SET VAL_R1 = 1000 WHERE IDSPRAW = :I"), {{QStringLiteral("I"), own}});
    seed().execute(QStringLiteral("UPDATE PB_BUDZET_J SET VAL_R1 = 500 WHERE IDSPRAW = :I"), {{QStringLiteral("I"), read}});
    organ(kp, 1, {own, read});
    const int op = AddOperator(seed(), QStringLiteral("ORGAN"), rightsWith({bitOf("P_BO")}), rightsWith({bitOf("P_BO")}));
    SetUnitRight(seed(), op, seeded.unitAll, true, true);
    // The last two arguments are reading and writing. JB02 may be read, which keeps it in the
    // list, but not written, which locks its row.
    SetUnitRight(seed(), op, seeded.unitMarch05, true, false);
    seed().commit();
    start();
    current(kp);
    // The rights are loaded from the database for the seeded operator, so the test goes through
    // the same tables as a real login would fill from.
    core::TRights rights(dm->DB);
    rights.OpenUserRights(op);
    WhenModalShown<TfrmBudzetO>([&](TfrmBudzetO& f) {
        f.show();
        hands::Activate(f);
        hands::ChooseTab(f.Pages, TfrmBudzetO::pgBalances);
        ASSERT_EQ(f.Pages->currentIndex(), int(TfrmBudzetO::pgBalances));
        hands::Click(f.btnWczytaj);
        ui::DataGrid* g = f.gridStP;
        ASSERT_EQ(g->model()->rowCount(), 2);
        const int amount = g->tableModel()->columnOfField(QStringLiteral("VAL_R1"));
        // The code is trimmed before comparing in case the column pads it, and the order of the
        // rows is not assumed. With two rows, 1 - jb02 is the row of JB01.
        const int jb02 = f.Work().memStP.ValueAt(0, f.Work().memStP.FieldByName("KOD_JB").Index()).toString().trimmed() == QLatin1String("JB02") ? 0 : 1;
        EXPECT_TRUE(g->model()->flags(g->model()->index(1 - jb02, amount)) & Qt::ItemIsEditable);
        EXPECT_FALSE(g->model()->flags(g->model()->index(jb02, amount)) & Qt::ItemIsEditable);
        // F2 and typing on JB02's amount open no editor; Delete is refused with a word.
        hands::ClickRow(g, jb02, amount);
        QTest::keyClick(g, Qt::Key_F2);
        EXPECT_FALSE(hands::EditorOpen(g));
        QTest::keyClick(g, Qt::Key_Delete);
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown().front().text, kBalanceReadOnly.arg(QStringLiteral("JB02")));
        EXPECT_EQ(g->model()->index(jb02, amount).data().toString(), QStringLiteral("500,00"));
        // The refusal of Delete is removed so that the message after saving can be counted on its
        // own.
        dialogs.clear();
        ASSERT_TRUE(f.btnZapiszStP->isEnabled());
        hands::Click(f.btnZapiszStP);
        // Saving is not refused as a whole: JB01 is written, and the one message tells which unit
        // was left out.
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown().front().text, kBalancesNotWritable.arg(QStringLiteral("JB02")));
        // JB02's row stays, and with nothing the operator may write left "Zapisz" is off.
        ASSERT_EQ(g->model()->rowCount(), 1);
        EXPECT_EQ(g->model()->index(0, amount).data().toString(), QStringLiteral("500,00"));
        EXPECT_FALSE(f.btnZapiszStP->isEnabled());
        f.reject();
    });
    core::TCommandRegistry registry;
    RegisterOrganBudget(registry, {[this] { return dm.get(); }, [this] { return service; }});
    // The window is opened directly, with the rights of the seeded operator, because the rights
    // used by the menu command are not chosen here.
    ShowBudzetO(ReadBudzetORights(rights), nullptr, nullptr);
    auto other = desk();
    const auto sumOf = [&](int plan, const char* chapter) {
        // COALESCE turns a missing sum into 0, so "no position was created" can be compared as a
        // number.
        return other->scalar(QStringLiteral("SELECT COALESCE(SUM(WARTOSC), 0) FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :I AND PRZEPLYW = 'S'"
                                            " AND ROZDZIAL = :R"),
                             {{QStringLiteral("I"), plan}, {QStringLiteral("R"), QLatin1String(chapter)}})
            .toDouble();
    };
    const auto balance = [&](int plan) {
        return other->scalar(QStringLiteral("SELECT VAL_R1 FROM PB_BUDZET_J WHERE IDSPRAW = :I"), {{QStringLiteral("I"), plan}}).toDouble();
    };
    // JB01 has one chapter, so its whole balance of 1000 becomes one position there and its field
    // drops to 0. JB02 keeps its 500 and gets no position.
    EXPECT_EQ(sumOf(own, "80101"), 1000);
    EXPECT_EQ(balance(own), 0);
    EXPECT_EQ(sumOf(read, "85401"), 0);
    EXPECT_EQ(balance(read), 500);
    other->close();
}

// The remarks a unit and the organ wrote in the rich-text editor (stored as RTF) show as the text
// they hold: the unit plan's under its list on "Plany jednostkowe", the version's on "Plany organu".
TEST_F(BudzetOWindowTest, RemarksShowTheTextTheyHoldNotTheirRtf)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int unitPlan = plan(seeded.unitAll, kp, 0);
    const int version = organ(kp, 1, {unitPlan});
    // The remark is built with the same writer that produces the stored RTF, so the window has
    // real markup to turn back into text.
    const auto rtf = [](const QString& text) { return text::writeRtf(text::plainTextDocument(text)); };
    seed().execute(QStringLiteral("UPDATE PB_BUDZET_J SET UWAGI = :T WHERE IDSPRAW = :I"),
                   {{QStringLiteral("T"), rtf(QStringLiteral("Zwiększenie na remont świetlicy"))}, {QStringLiteral("I"), unitPlan}});
    seed().execute(QStringLiteral("UPDATE PB_BUDZET_O SET UWAGI = :T WHERE IDSPRAW = :I"),
                   {{QStringLiteral("T"), rtf(QStringLiteral("Wersja po uzgodnieniach"))}, {QStringLiteral("I"), version}});
    seed().commit();
    start();
    current(kp);
    WhenModalShown<TfrmBudzetO>([&](TfrmBudzetO& f) {
        f.show();
        hands::Activate(f);
        // The version's remark is visible right after opening, because the version is the selected
        // row. The unit plan's remark is checked after its row is clicked.
        EXPECT_EQ(f.memUwagi->toPlainText(), QStringLiteral("Wersja po uzgodnieniach"));
        hands::ChooseTab(f.Pages, TfrmBudzetO::pgUnitPlans);
        ASSERT_EQ(f.Pages->currentIndex(), int(TfrmBudzetO::pgUnitPlans));
        hands::ClickRow(f.gridPlanyJ, 0);
        EXPECT_EQ(f.memUwagiJ->toPlainText(), QStringLiteral("Zwiększenie na remont świetlicy"));
        f.reject();
    });
    openFromMenu();
}

// A unit plan chosen by a double click and the window closed with Escape: the choice is not lost
// silently. "Anuluj" keeps the window open, "Nie" closes it as the version stood, "Tak" saves the
// choice into the version first. The links read back by the test's own SQL.
TEST_F(BudzetOWindowTest, ClosingWithAChoiceNotSavedAsksFirst)
{
    // One case closes the window without saving and the other with saving. In both, the first
    // Escape is answered with "Anuluj".
    struct Case {
        ui::Button answer;
        bool saved;
    };
    for (const Case& c : {Case{ui::Button::No, false}, Case{ui::Button::Yes, true}}) {
        SCOPED_TRACE(c.saved);
        // The two passes share one database, so each gets a resolution with its own date, 1 or 2
        // March, with its own plans and version.
        const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1 + int(c.saved)));
        const int a = plan(seeded.unitAll, kp, 0);
        const int b = plan(seeded.unitMarch05, kp, 0);
        const int version = organ(kp, 1, {a});
        seed().commit();
        // The data module is started in the first pass only. In the second it is already open, so
        // the list of resolutions is refreshed before the new one can be made current.
        if (!dm) start();
        data::RefreshDataSet(dm->qryUchwaly);
        current(kp);
        bool stayed = false;
        WhenModalShown<TfrmBudzetO>([&](TfrmBudzetO& f) {
            f.show();
            hands::Activate(f);
            hands::ChooseTab(f.Pages, TfrmBudzetO::pgUnitPlans);
            // The plan that is not yet linked may be in either of the two rows, so its row is
            // found by id.
            const int row = f.Work().dm.memPlanyJ.ValueAt(0, f.Work().dm.memPlanyJ.FieldByName("IDSPRAW").Index()).toInt() == b ? 0 : 1;
            // The double click adds the second plan to the one the version links, which makes the
            // choice differ from the stored one.
            hands::DoubleClickRow(f.gridPlanyJ, row);
            EXPECT_EQ(f.lblWybrano->text(), QStringLiteral("Wybrano: 2 z 2"));
            dialogs.answer(ui::Button::Cancel);
            hands::PressEscape(f);
            // The visibility is noted between the two presses of Escape; after the second one the
            // window is closed in either case.
            stayed = f.isVisible();
            dialogs.answer(c.answer);
            hands::PressEscape(f);
        });
        openFromMenu();
        EXPECT_TRUE(stayed);
        // Each Escape asks once, so two messages are expected, and they are cleared before the
        // next pass counts its own.
        ASSERT_EQ(dialogs.shown().size(), 2u) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(dialogs.shown().front().text, kAskSaveChoice);
        dialogs.clear();
        auto other = desk();
        const int links = other->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O_J WHERE IDSPRAW = :V AND ID_BUD_J IN (:A, :B)"),
                                        {{QStringLiteral("V"), version}, {QStringLiteral("A"), a}, {QStringLiteral("B"), b}})
                              .toInt();
        other->close();
        // The version linked one plan from the start. "Nie" leaves it at 1, and "Tak" adds the
        // plan chosen in the window, which makes 2.
        EXPECT_EQ(links, c.saved ? 2 : 1);
    }
}
