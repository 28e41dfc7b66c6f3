// The unit plan window offscreen over the unit plan seed: opening checks, the three commands of
// the main window, the pages of each mode, the version commands and their states, the page guard
// and the print routing.
#include "BudzetJFixture.h"

#include "support/OpenDispatchHost.h"
#include "support/Picture.h"

#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "unit_budget/frmBudzetJ.h"
#include "platform/data/TableModel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GroupedHeader.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include "platform/ui/CollapsibleBand.h"
#include <QPushButton>
#include <QTimer>
#include <QRadioButton>
#include <QTabWidget>

using namespace tarvo;
using namespace tarvo::test;
using unit_budget::TfrmBudzetJ;

namespace {

// Runs `act` on the unit plan window once it runs modally (the wait window of its opening may
// show first); gives up after a few seconds.
void WhenWindowRuns(std::function<void(TfrmBudzetJ&)> act, int triesLeft = 300)
{
    QTimer::singleShot(10, [act = std::move(act), triesLeft]() mutable {
        auto* form = qobject_cast<TfrmBudzetJ*>(QApplication::activeModalWidget());
        const bool waiting = ui::frmCzekajObliczenia() && ui::frmCzekajObliczenia()->isVisible();
        if (form && form->isVisible() && !waiting) {
            act(*form);
            return;
        }
        if (triesLeft > 0) {
            WhenWindowRuns(std::move(act), triesLeft - 1);
            return;
        }
        ADD_FAILURE() << "the unit plan window did not show";
    });
}

class BudzetJWindow : public BudzetJFixture {
protected:
    ~BudzetJWindow() override { unit_budget::SetBudzetJRegistry(nullptr); }

    // Session on `uchwala` with the module's context installed and the window registered.
    void begin(int uchwala, int user = 0)
    {
        start(uchwala, QStringLiteral("2011"), user);
        ASSERT_FALSE(HasFatalFailure());
        unit_budget::RegisterUnitBudget(registry, {[this] { return dm.get(); }, [this] { return rights.get(); }, [this] { return clock; }});
    }
    // Shows the window through the registry and runs `act` inside its modal run, then closes it.
    void show(int mode, int unit, std::function<void(TfrmBudzetJ&)> act)
    {
        bool ran = false;
        WhenWindowRuns([&](TfrmBudzetJ& f) {
            ran = true;
            act(f);
            f.close();
        });
        registry.Open(QStringLiteral("ShowBudzetJ"), {mode, unit});
        EXPECT_TRUE(ran);
        EXPECT_EQ(unit_budget::dtmBudzetJ(), nullptr);
    }
    static bool pageVisible(TfrmBudzetJ& f, QWidget* page) { return f.pgBudzetJ->isTabVisible(f.pgBudzetJ->indexOf(page)); }

    core::TCommandRegistry registry;
};

}  // namespace

TEST(BudzetJOpening, RefusalTexts)
{
    using unit_budget::OpeningRefusal;
    EXPECT_EQ(OpeningRefusal(0, 0, true), "Brak zainicjowanych jednostek w systemie!");
    EXPECT_EQ(OpeningRefusal(1, 0, false), "Brak zainicjowanych jednostek w systemie!");
    EXPECT_EQ(OpeningRefusal(0, 3, false), "Brak zainicjowanych uchwał dla aktywnego okresu w systemie!");
    EXPECT_EQ(OpeningRefusal(1, 3, false), "");
    EXPECT_EQ(OpeningRefusal(0, 3, true), "");
}

TEST_F(BudzetJWindow, UnitCountBindsTheYear)
{
    // Every unit ended before the current year: nothing opens.
    seed().execute(QStringLiteral("update PB_S_JB set DPOCZ = '2000-01-01', DKON = '2009-12-31'"));
    seed().commit();
    begin(plan.project);
    dialogs.clear();
    registry.Open(QStringLiteral("ShowBudzetJ"), {0, 0});
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Brak zainicjowanych jednostek w systemie!")});
    EXPECT_EQ(unit_budget::dtmBudzetJ(), nullptr);
}

TEST_F(BudzetJWindow, MainWindowCommandsOpenTheWindow)
{
    begin(plan.project);
    OpenDispatchHost host;
    core::TDispatcher dispatcher(registry, host);
    for (const char* command : {"MMb_jed", "MMb_plan_pr", "MMb_wnios"}) {
        bool shown = false;
        WhenWindowRuns([&](TfrmBudzetJ& f) {
            shown = true;
            EXPECT_EQ(f.Mode(), QLatin1String(command) == QLatin1String("MMb_wnios") ? 1 : 0);
            f.close();
        });
        dialogs.clear();
        dispatcher.ItemClick(QLatin1String(command));
        EXPECT_TRUE(shown) << command;
        EXPECT_FALSE(dialogs.texts().contains(core::kFunctionUnavailable)) << command;
    }
}

TEST_F(BudzetJWindow, PlanModeUnderProjectResolution)
{
    begin(plan.project);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        EXPECT_EQ(f.windowTitle(), "Budżet jednostki");
        EXPECT_FALSE(pageVisible(f, f.tabWnioski));
        EXPECT_FALSE(pageVisible(f, f.TabWnioskiInfo));
        EXPECT_TRUE(pageVisible(f, f.tabWersionInfo));
        EXPECT_TRUE(pageVisible(f, f.tabPlany));
        EXPECT_EQ(f.pgBudzetJ->currentWidget(), f.tabPlany);
        // Every command on for the operator with every right.
        EXPECT_TRUE(f.btnNowaWersja->isEnabled());
        EXPECT_TRUE(f.btnPrint->isEnabled());
        const int before = versionCount(plan.unitPlan, plan.project);
        dialogs.answer(ui::Button::Yes);
        f.btnNowaWersja->click();
        EXPECT_EQ(versionCount(plan.unitPlan, plan.project), before + 1);
        const int created = f.States().newVersion ? m().CurrentVersion() : 0;
        EXPECT_NE(created, 0);
        // A new working version may be made final, then not again.
        EXPECT_TRUE(f.btnOstateczna->isEnabled());
        dialogs.answer(ui::Button::Yes);
        f.btnOstateczna->click();
        EXPECT_EQ(statusOf(created), 0);
        SavePicture(f, "frmBudzetJ_Plany.png");
        // Print goes to the print window, not built here: the unavailable answer.
        dialogs.clear();
        f.btnPrint->click();
        EXPECT_TRUE(dialogs.texts().contains(core::kFunctionUnavailable));
        // Entering the positions page.
        f.pgBudzetJ->setCurrentWidget(f.tabBJPoz);
        EXPECT_EQ(f.pgBudzetJ->currentWidget(), f.tabBJPoz);
        SavePicture(f, "frmBudzetJ_DochodyWydatki.png");
    });
}

TEST_F(BudzetJWindow, WithoutRightsEveryVersionCommandIsOff)
{
    const int reader = AddOperator(seed(), QStringLiteral("EWA"), QByteArray(20, char(0)), QByteArray(20, char(0)));
    seed().commit();
    begin(plan.correction, reader);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        EXPECT_FALSE(f.btnNowaWersja->isEnabled());
        EXPECT_FALSE(f.btnZatwierdz->isEnabled());
        EXPECT_FALSE(f.btnArchiwum->isEnabled());
        EXPECT_FALSE(f.btnOstateczna->isEnabled());
        EXPECT_FALSE(f.States().memosWritable && f.States().positionsEditable);
    });
}

TEST_F(BudzetJWindow, BudgetResolutionPrintsButRefusesNothing)
{
    begin(plan.budget);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        EXPECT_FALSE(pageVisible(f, f.tabWersionInfo));
        EXPECT_FALSE(f.btnNowaWersja->isEnabled());
        EXPECT_TRUE(f.btnPrint->isEnabled());
        // Nothing is edited: the positions page opens without a version.
        f.pgBudzetJ->setCurrentWidget(f.tabBJPoz);
        EXPECT_EQ(f.pgBudzetJ->currentWidget(), f.tabBJPoz);
        EXPECT_EQ(f.DefaultStdTaskId, -1);
    });
}

TEST_F(BudzetJWindow, LeavingPlansWithoutVersionIsRefused)
{
    begin(plan.project);
    show(0, plan.unitEmpty, [&](TfrmBudzetJ& f) {
        dialogs.clear();
        f.pgBudzetJ->setCurrentWidget(f.tabBJPoz);
        EXPECT_EQ(f.pgBudzetJ->currentWidget(), f.tabPlany);
        EXPECT_EQ(dialogs.texts(), QStringList{unit_budget::kNoPlan});
        dialogs.clear();
        f.PrintClick();
        EXPECT_EQ(dialogs.texts(), QStringList{unit_budget::kNoUnitBudgets});
    });
}

TEST_F(BudzetJWindow, RequestMode)
{
    begin(plan.project);
    show(1, plan.unitPlan, [&](TfrmBudzetJ& f) {
        EXPECT_EQ(f.windowTitle(), "Wnioski");
        EXPECT_EQ(f.pgBudzetJ->currentWidget(), f.tabWnioski);
        EXPECT_FALSE(pageVisible(f, f.tabPlany));
        EXPECT_FALSE(pageVisible(f, f.tabWersionInfo));
        EXPECT_TRUE(f.btnNowyWniosek->isEnabled());
        SavePicture(f, "frmBudzetJ_Wnioski.png");
    });
}

TEST_F(BudzetJWindow, FlowSwitchLoadsTheChosenFlow)
{
    begin(plan.project);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        ASSERT_TRUE(toVersion(plan.projectV1));
        f.pgBudzetJ->setCurrentWidget(f.tabBJPoz);
        ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabBJPoz);
        EXPECT_EQ(f.Editor().CurrentFlow, "W");
        EXPECT_EQ(f.Editor().memBudzet_J_POZ.RecordCount(), 1);  // the W row of the version
        // Sixteen columns under the two-row heading; the project shows plan values, so the change
        // columns hide under their group, and the totals row is captioned under the task.
        data::TableModel& model = *f.dbgrBJPoz->tableModel();
        EXPECT_EQ(model.columns().size(), 16);
        auto* header = qobject_cast<ui::GroupedHeader*>(f.dbgrBJPoz->horizontalHeader());
        ASSERT_NE(header, nullptr);
        const int increase = model.columnOfField(QStringLiteral("ZMIANA_P"));
        EXPECT_TRUE(f.dbgrBJPoz->isColumnHidden(increase));
        EXPECT_EQ(header->groupCaption(header->groupOf(increase)), "Zmiana");
        EXPECT_EQ(header->groupCaption(header->groupOf(model.columnOfField(QStringLiteral("PlanNowy")))), "Zmiana");
        EXPECT_EQ(model.data(model.index(model.footerRow(), model.columnOfField(QStringLiteral("KodZadania")))).toString(),
                  "OGÓŁEM:");
        EXPECT_EQ(f.dbgrBJPozPR->tableModel()->columns().size(), 14);
        f.rbDochody->click();
        EXPECT_EQ(f.Editor().CurrentFlow, "D");
        EXPECT_TRUE(f.rbDochody->isChecked());
        EXPECT_EQ(f.Editor().memBudzet_J_POZ.RecordCount(), 1);  // the D row
        f.rbWydatki->click();
        EXPECT_EQ(f.Editor().CurrentFlow, "W");
        // An edit in progress refuses the page change silently.
        f.Editor().memBudzet_J_POZ.Edit();
        dialogs.clear();
        f.pgBudzetJ->setCurrentWidget(f.tabPlany);
        EXPECT_EQ(f.pgBudzetJ->currentWidget(), f.tabBJPoz);
        EXPECT_TRUE(dialogs.texts().isEmpty());
        // ... and closing with the warning.
        EXPECT_FALSE(f.close());
        EXPECT_EQ(dialogs.texts(), QStringList{unit_budget::kSaveBeforeClose});
        f.Editor().memBudzet_J_POZ.Cancel();
    });
}

TEST_F(BudzetJWindow, RequestsWindowNewApproveInclude)
{
    begin(plan.project);
    show(1, plan.unitPlan, [&](TfrmBudzetJ& f) {
        // The list starts with the working, approved, verified and adopted requests.
        EXPECT_TRUE(f.cbWnioski[unit_budget::wbRobocze]->isChecked());
        EXPECT_FALSE(f.cbWnioski[unit_budget::wbOdrzucone]->isChecked());
        EXPECT_FALSE(f.cbWszystkie->isChecked());
        // Expanding the band clears the number typed before.
        f.edNrW->setText(QStringLiteral("stary"));
        f.btnNowyWniosek->click();
        EXPECT_TRUE(f.BandNewW->isExpanded());
        EXPECT_TRUE(f.edNrW->text().isEmpty());
        // A number the unit already has is refused and nothing is added.
        const QString requests = QStringLiteral("select count(*) from PB_WNIOSKI where ID_JB = :J");
        const QVariantMap unit{{QStringLiteral("J"), plan.unitPlan}};
        const int before = count(requests, unit);
        f.edNrW->setText(QStringLiteral("W/1/2011"));
        dialogs.clear();
        f.BtNewWniosek->click();
        EXPECT_EQ(count(requests, unit), before);
        EXPECT_FALSE(dialogs.texts().isEmpty());
        EXPECT_TRUE(f.BandNewW->isExpanded());
        // A new number: the request with its final first version, the band folds away.
        f.edNrW->setText(QStringLiteral("W/7/2011"));
        dialogs.clear();
        f.BtNewWniosek->click();
        EXPECT_EQ(count(requests, unit), before + 1);
        EXPECT_FALSE(f.BandNewW->isExpanded());
        ASSERT_EQ(m().qryWnioski.FieldByName("NR_W").AsString(), "W/7/2011");
        const int id = m().CurrentWniosek();
        const QVariantMap req{{QStringLiteral("W"), id}};
        EXPECT_EQ(count(QStringLiteral("select count(*) from PB_WNIOSEK_J where ID_UCHWALY = :W and STATUS = 0"), req), 1);
        EXPECT_TRUE(f.btnPrint->isEnabled());
        // Approve, then include into the project resolution (an empty request: both questions Yes).
        dialogs.answer(ui::Button::Yes);
        f.btnZatwierdzWn->click();
        EXPECT_EQ(count(QStringLiteral("select count(*) from PB_WNIOSKI where ID_WNIOSKU = :W and DATAZATW is not null"), req), 1);
        ASSERT_EQ(m().CurrentWniosek(), id);
        ASSERT_TRUE(f.btnWlacz->isEnabled());
        dialogs.clear();
        dialogs.answer(ui::Button::Yes);
        dialogs.answer(ui::Button::Yes);
        f.btnWlacz->click();
        EXPECT_EQ(count(QStringLiteral("select STATUS from PB_WNIOSKI where ID_WNIOSKU = :W"), req), 9) << dialogs.texts().join('|').toStdString();
        EXPECT_EQ(count(QStringLiteral("select ID_UCHWALY from PB_WNIOSKI where ID_WNIOSKU = :W"), req), plan.project);
        // Included requests are drawn bold.
        data::TableModel& model = *f.dbgrWnioski->tableModel();
        const int row = m().qryWnioski.CurrentIndex();
        EXPECT_TRUE(model.data(model.index(row, 0), Qt::FontRole).value<QFont>().bold());
        // "Wszystkie" ticks the rejected and sent boxes; clearing one clears it again.
        f.cbWszystkie->click();
        EXPECT_TRUE(f.cbWnioski[unit_budget::wbOdrzucone]->isChecked());
        EXPECT_TRUE(m().Window.wOdrzucone);
        f.cbWnioski[unit_budget::wbWyslane]->click();
        EXPECT_FALSE(f.cbWszystkie->isChecked());
        EXPECT_FALSE(m().Window.wWyslane);
        // The unit boxes mirror each other between the pages.
        f.chkUkryjW->click();
        EXPECT_TRUE(f.chkUkryj->isChecked());
        EXPECT_TRUE(m().Window.hideUnitsWithout);
        f.chkUkryjW->click();
        SavePicture(f, "frmBudzetJ_Wnioski.png");
    });
}

TEST_F(BudzetJWindow, TaskPageProposesApprovesAndUnapproves)
{
    seed().execute(QStringLiteral("UPDATE CONF SET PARNUM = 1 WHERE KOD = 'WnZad'"));
    seed().commit();
    begin(plan.project);
    struct Call {
        int mode, task, hist;
        QString status, kind;
        int unit, version;
    };
    std::vector<Call> calls;
    int answer = 0;
    unit_budget::SetBudzetJTaskWindow([&](int mode, int task, int hist, const QString& status, const QString& kind, int unit, int version) {
        calls.push_back({mode, task, hist, status, kind, unit, version});
        return answer;
    });
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        ASSERT_TRUE(pageVisible(f, f.tabZadania));
        // The final, approved version: its proposals are only looked at.
        ASSERT_TRUE(toVersion(plan.projectV1));
        f.pgBudzetJ->setCurrentWidget(f.tabZadania);
        ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabZadania);
        EXPECT_EQ(f.CurrentFlow, "Z");
        EXPECT_EQ(f.btnEdycjaZad->text(), "Podgląd");
        EXPECT_FALSE(f.btnNoweZad->isEnabled());
        // The working version with its unapproved proposal.
        f.pgBudzetJ->setCurrentWidget(f.tabPlany);
        ASSERT_TRUE(toVersion(plan.projectV2));
        f.pgBudzetJ->setCurrentWidget(f.tabZadania);
        ASSERT_EQ(m().qryZadaniaWn.RecordCount(), 1);
        EXPECT_EQ(m().qryZadaniaWn.FieldByName("ID_ZADANIA").AsInteger(), plan.taskUnapproved);
        EXPECT_EQ(f.btnEdycjaZad->text(), "Zmień");
        EXPECT_TRUE(f.btnNoweZad->isEnabled());
        EXPECT_TRUE(f.btnZatwierdzZad->isEnabled());
        EXPECT_TRUE(f.btnZatwierdzZadWszystkie->isEnabled());
        EXPECT_FALSE(f.btnOdtwierdzZad->isEnabled());
        const QString approved = QStringLiteral("select count(*) from PB_ZADANIA where ID_ZADANIA = :T and ID_UCHWALY = :S");
        const QVariantMap key{{QStringLiteral("T"), plan.taskUnapproved}, {QStringLiteral("S"), plan.projectV2}};
        f.btnZatwierdzZad->click();
        EXPECT_EQ(count(approved, key), 1);
        EXPECT_FALSE(f.btnZatwierdzZad->isEnabled());
        EXPECT_FALSE(f.btnZatwierdzZadWszystkie->isEnabled());
        EXPECT_TRUE(f.btnOdtwierdzZad->isEnabled());
        // Un-approving asks first; Cancel keeps the approval, Yes removes it.
        dialogs.clear();
        dialogs.answer(ui::Button::Cancel);
        f.btnOdtwierdzZad->click();
        EXPECT_EQ(dialogs.texts(), QStringList{unit_budget::kAskUnapproveTask});
        EXPECT_EQ(count(approved, key), 1);
        dialogs.answer(ui::Button::Yes);
        f.btnOdtwierdzZad->click();
        EXPECT_EQ(count(approved, key), 0);
        EXPECT_TRUE(f.btnZatwierdzZad->isEnabled());
        // A new task: the task window cancelled leaves no marker; confirmed, the marker is written.
        const QString markers = QStringLiteral(
            "select count(*) from PB_BUDZET_J_POZ where IDSPRAW = :S and PRZEPLYW = 'Z' and STAT_KONTR = 'N' and ID_ZADANIA = :T");
        const int rows = f.Editor().memBudzet_J_POZ.RecordCount();
        answer = 0;
        f.btnNoweZad->click();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].mode, 1);
        EXPECT_EQ(calls[0].task, 0);
        EXPECT_EQ(calls[0].status, "N");
        EXPECT_EQ(calls[0].kind, "R");
        EXPECT_EQ(calls[0].unit, plan.unitPlan);
        EXPECT_EQ(calls[0].version, plan.projectV2);
        EXPECT_EQ(f.Editor().memBudzet_J_POZ.RecordCount(), rows);
        answer = plan.taskD;
        f.btnNoweZad->click();
        EXPECT_EQ(count(markers, {{QStringLiteral("S"), plan.projectV2}, {QStringLiteral("T"), plan.taskD}}), 1);
        EXPECT_EQ(f.Editor().memBudzet_J_POZ.RecordCount(), rows + 1);
        // A change of the proposal opens it in the task window with its own numbers.
        f.btnEdycjaZad->click();
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[2].mode, 4);
        EXPECT_EQ(calls[2].task, m().qryZadaniaWn.FieldByName("ID_ZADANIA").AsInteger());
    });
    unit_budget::SetBudzetJTaskWindow(nullptr);
}
