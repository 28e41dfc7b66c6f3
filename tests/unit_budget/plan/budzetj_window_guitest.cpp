// The unit plan window offscreen over the unit plan seed: opening checks, the three commands of
// the main window, the pages of each mode, the version commands and their states, the page guard
// and the print routing.
#include "unit_budget/BudzetJWindowFixture.h"

#include "support/OpenDispatchHost.h"
#include "support/Picture.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include "core/Profile.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "unit_budget/plan/frmBudzetJ.h"
#include "unit_budget/positions/BudzetJPositionsPage.h"
#include "unit_budget/positions/PlanPositionRules.h"
#include "core/editor/frmRichEditor.h"
#include "platform/text/Rtf.h"
#include "platform/ui/RichTextEdit.h"
#include "platform/db/DbError.h"
#include "platform/data/TableModel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GroupedHeader.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QToolButton>
#include "support/Accounts.h"
#include <QFocusEvent>
#include <QImage>
#include <algorithm>
#include <map>
#include <QPixmap>
#include <QKeyEvent>
#include <QScrollBar>
#include "platform/ui/DataWidgets.h"
#include "platform/ui/NavigatorBar.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include "platform/ui/CollapsibleBand.h"
#include <QPushButton>
#include <QTimer>
#include <QRadioButton>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QColor>
#include <QRegularExpression>
#include "platform/data/NumberFormat.h"
#include "platform/db/Connection.h"
#include <cmath>
#include <optional>
#include <vector>

using namespace tarvo;
using namespace tarvo::test;
using unit_budget::TfrmBudzetJ;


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
    // Every unit ended before the current year: nothing opens, and the message says why.
    seed().execute(QStringLiteral("update PB_S_JB set DPOCZ = '2000-01-01', DKON = '2009-12-31'"));
    seed().commit();
    begin(plan.project);
    dialogs.clear();
    registry.Open(QStringLiteral("ShowBudzetJ"), {0, 0});
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts().front().startsWith(QStringLiteral("Brak jednostek istniejących w roku "))) << dialogs.texts().front().toStdString();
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
        // No task is picked: the unit's tasks box is not offered.
        EXPECT_FALSE(f.chkZadaniaJednostek->isVisibleTo(&f));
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
        // The positions' rows alone: the totals stand in the footer under the grid.
        EXPECT_EQ(model.rowCount(), f.Editor().memBudzet_J_POZ.RecordCount());
        ASSERT_NE(f.dbgrBJPoz->footer(), nullptr);
        // The fourth digit's column has no caption of its own, in both grids.
        for (ui::DataGrid* g : {f.dbgrBJPoz, f.dbgrBJPozPR}) {
            auto* h = qobject_cast<ui::GroupedHeader*>(g->horizontalHeader());
            ASSERT_NE(h, nullptr);
            const int par4 = g->tableModel()->columnOfField(QStringLiteral("PAR4"));
            ASSERT_GE(par4, 0);
            EXPECT_EQ(h->sectionText(par4), QString());
            EXPECT_EQ(h->groupCaption(h->groupOf(par4)), "Paragraf");
        }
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

namespace {

// Chooses the row of a picker's list whose `key` is `value`, as a click in its list does.
void Choose(ui::DBLookupCombo* c, data::DataSet& list, const char* key, const QVariant& value)
{
    for (int row = 0; row < list.RecordCount(); ++row)
        if (list.ValueAt(row, list.FieldByName(key).Index()).toString().trimmed() == value.toString()) {
            c->setCurrentIndex(row);
            emit c->activated(row);
            return;
        }
    ADD_FAILURE() << "no " << key << " " << value.toString().toStdString() << " in the list";
}

// An expenditure position's section, chapter, paragraph 430 and fourth digit 0 chosen.
void ChooseRoadRepair(TfrmBudzetJ& f, unit_budget::TdtmBudzetJ& m)
{
    Choose(f.RxlcDzial, m.tblDzial, "DZIAL", "600");
    Choose(f.rxlcRozdzial, m.tblRozdz, "ROZDZIAL", "60016");
    Choose(f.lcPar, m.tblParW, "PAR", "430");
    Choose(f.lcPar4, m.tblParW4, "PAR4", "0");
}

// Makes the window the active one, so that its controls take the focus.
void Activate(QWidget& w)
{
    w.activateWindow();
    for (int i = 0; i < 100 && QApplication::activeWindow() != &w; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// "+" on the positions' navigator, the position 600 60016 430 0 chosen and `amount` typed into
// "Plan" by the keys; the row stays in insert.
void TypeNewPosition(TfrmBudzetJ& f, unit_budget::TdtmBudzetJ& m, const QString& amount)
{
    hands::Click(f.navPoz, ui::NavButton::Insert);
    ASSERT_EQ(f.Editor().memBudzet_J_POZ.State(), data::DataSetState::Insert);
    ChooseRoadRepair(f, m);
    hands::TypeInto(f.edPlan, amount);
}

// Types an amount into a number edit and leaves it.
void Type(ui::DBNumberEdit* e, const QString& text)
{
    e->setText(text);
    e->setModified(true);
    emit e->editingFinished();
}

// A key pressed while `target` has the focus.
void Press(QWidget* target, int key, Qt::KeyboardModifiers mods)
{
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &press);
}

}  // namespace

TEST_F(BudzetJWindow, PositionsTypedThroughTheEditorsSurviveAFlowSwitchAndAReopen)
{
    begin(plan.project);
    int created = 0;
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        dialogs.answer(ui::Button::Yes);
        f.btnNowaWersja->click();
        created = m().CurrentVersion();
        ASSERT_NE(created, 0);
        f.pgBudzetJ->setCurrentWidget(f.tabBJPoz);
        ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabBJPoz);
        auto& mem = f.Editor().memBudzet_J_POZ;
        EXPECT_EQ(mem.RecordCount(), 0);
        struct Row {
            const char *dzial, *rozdzial, *par;
            QString plan;
        };
        for (const Row& r : {Row{"600", "60016", "430", QStringLiteral("1 000,00")}, Row{"801", "80101", "421", QStringLiteral("250,5")}}) {
            f.navPoz->click(ui::NavButton::Insert);
            ASSERT_EQ(mem.State(), data::DataSetState::Insert);
            EXPECT_FALSE(f.rbDochody->isEnabled());  // no flow switch while a row is edited
            Choose(f.RxlcDzial, m().tblDzial, "DZIAL", r.dzial);
            Choose(f.rxlcRozdzial, m().tblRozdz, "ROZDZIAL", r.rozdzial);
            Choose(f.lcPar, m().tblParW, "PAR", r.par);
            Choose(f.lcPar4, m().tblParW4, "PAR4", "0");
            Type(f.edPlan, r.plan);
            f.navPoz->click(ui::NavButton::Post);
            ASSERT_EQ(mem.State(), data::DataSetState::Browse) << dialogs.texts().join('|').toStdString();
        }
        EXPECT_EQ(mem.RecordCount(), 2);
        EXPECT_TRUE(f.rbDochody->isEnabled());
        // One financing source for the first row, through the source panel.
        ASSERT_TRUE(mem.Locate(QStringLiteral("PAR"), QStringLiteral("430")));
        f.chkEdZadK->setChecked(true);
        EXPECT_TRUE(f.pnlEdZadK->isVisibleTo(&f));
        EXPECT_EQ(f.pnlEdZadK->width(), 380);
        f.navZadK->click(ui::NavButton::Insert);
        Choose(f.DBZrFin, m().tblZrFin, "ID_ZRFIN", plan.sourceBudget);
        Type(f.edZfPlan, QStringLiteral("1000"));
        f.navZadK->click(ui::NavButton::Post);
        EXPECT_EQ(f.Editor().kbmZadaniaK.RecordCount(), 1) << dialogs.texts().join('|').toStdString();
        f.btnZapisz->click();
        const QVariantMap v{{QStringLiteral("S"), created}};
        EXPECT_EQ(count(QStringLiteral("select count(*) from PB_BUDZET_J_POZ where IDSPRAW = :S and PRZEPLYW = 'W'"), v), 2);
        EXPECT_EQ(count(QStringLiteral("select count(*) from PB_ZADANIA_K k join PB_BUDZET_J_POZ p on p.IDD = k.IDD where p.IDSPRAW = :S"), v), 1);
        // To the income flow and back.
        f.rbDochody->click();
        EXPECT_EQ(f.Editor().CurrentFlow, "D");
        EXPECT_EQ(mem.RecordCount(), 0);
        f.rbWydatki->click();
        EXPECT_EQ(mem.RecordCount(), 2);
    });
    // Reopened: the rows and the source are there.
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        ASSERT_TRUE(toVersion(created));
        f.pgBudzetJ->setCurrentWidget(f.tabBJPoz);
        auto& mem = f.Editor().memBudzet_J_POZ;
        ASSERT_EQ(mem.RecordCount(), 2);
        ASSERT_TRUE(mem.Locate(QStringLiteral("PAR"), QStringLiteral("430")));
        EXPECT_DOUBLE_EQ(mem.FieldByName("PLAN").AsFloat(), 1000.0);
        EXPECT_EQ(f.Editor().kbmZadaniaK.RecordCount(), 1);
        ASSERT_TRUE(mem.Locate(QStringLiteral("PAR"), QStringLiteral("421")));
        EXPECT_DOUBLE_EQ(mem.FieldByName("PLAN").AsFloat(), 250.5);
    });
}

TEST_F(BudzetJWindow, EntryAidsOnTheExpenditurePage)
{
    // A chapter of section 801 that ended before the year comes first in code order but is not valid.
    AddChapter(seed(), {QStringLiteral("801"), QStringLiteral("80100"), 0, QStringLiteral("Stary"), QDate(2000, 1, 1), QDate(2010, 12, 31)});
    // Last year's plan of 801 80101 421 without a task: 300 + 1 700.
    PositionSpec last;
    last.idSpraw = plan.lastYearAdopted2;
    last.dzial = QStringLiteral("801");
    last.rozdzial = QStringLiteral("80101");
    last.par = QStringLiteral("421");
    last.wartosc = 1700;
    last.przeplyw = QStringLiteral("W");
    AddPosition(seed(), last);
    seed().commit();
    begin(plan.project);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        Activate(f);
        ASSERT_TRUE(toVersion(plan.projectV2));
        f.pgBudzetJ->setCurrentWidget(f.tabBJPoz);
        auto& mem = f.Editor().memBudzet_J_POZ;
        ASSERT_TRUE(mem.Locate(QStringLiteral("PAR"), QStringLiteral("421")));
        // PlanUb 2 000: the percentage box shows, and 110.0 there gives 2 200,00.
        ASSERT_DOUBLE_EQ(mem.FieldByName("PlanUb").AsFloat(), 2000.0);
        EXPECT_TRUE(f.spnProcentUb->isVisibleTo(&f));
        const double shown = f.spnProcentUb->value();
        f.spnProcentUb->setValue(110.0);
        EXPECT_DOUBLE_EQ(mem.FieldByName("PLAN").AsFloat(), 2200.0);
        EXPECT_EQ(mem.FieldByName("PLAN").DisplayText(), "2 200,00");
        // Cancelled on the navigator: the box shows the row's percentage again, not the one typed.
        f.navPoz->click(ui::NavButton::Cancel);
        EXPECT_EQ(mem.State(), data::DataSetState::Browse);
        EXPECT_DOUBLE_EQ(f.spnProcentUb->value(), shown);
        EXPECT_NE(f.spnProcentUb->value(), 110.0);
        // Section 801 in a row whose chapter is 75011: the first chapter of 801 valid at the date.
        f.navPoz->click(ui::NavButton::Insert);
        mem.FieldByName("DZIAL").SetValue(QStringLiteral("750"));
        mem.FieldByName("ROZDZIAL").SetValue(QStringLiteral("75011"));
        Choose(f.RxlcDzial, m().tblDzial, "DZIAL", "801");
        EXPECT_EQ(mem.FieldByName("ROZDZIAL").AsString(), "80101");
        // Entering the fourth digit of a row without one gives "0".
        QFocusEvent entering(QEvent::FocusIn);
        QApplication::sendEvent(f.lcPar4, &entering);
        EXPECT_EQ(mem.FieldByName("PAR4").AsString(), "0");
        mem.Cancel();
        f.Editor().SetPositionEditing(false);
        // Ctrl+Num + inserts in the working version ...
        const int rows = mem.RecordCount();
        Press(f.dbgrBJPoz, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
        EXPECT_EQ(mem.State(), data::DataSetState::Insert);
        mem.Cancel();
        f.Editor().SetPositionEditing(false);
        EXPECT_EQ(mem.RecordCount(), rows);
        // ... Ctrl+Del goes nowhere ...
        const int before = mem.RecordCount();
        Press(f.dbgrBJPoz, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(mem.RecordCount(), before);
        // ... and the scroll bar: down on the last row stays at its end, the next up returns to the middle.
        mem.Last();
        f.ScrollBarDW->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(f.ScrollBarDW->value(), 1);
        EXPECT_EQ(mem.RecNo(), mem.RecordCount());
        f.ScrollBarDW->triggerAction(QAbstractSlider::SliderSingleStepSub);
        EXPECT_EQ(f.ScrollBarDW->value(), 0);
        EXPECT_EQ(mem.RecNo(), mem.RecordCount());
        f.ScrollBarDW->triggerAction(QAbstractSlider::SliderSingleStepSub);
        EXPECT_EQ(mem.RecNo(), mem.RecordCount() - 1);
        EXPECT_EQ(f.ScrollBarDW->value(), 0);
        // "Stan środków" for a unit of a budgetary type: no task or fourth-digit picker, no sources.
        f.rbSrodki->click();
        EXPECT_EQ(f.Editor().CurrentFlow, "S");
        for (QWidget* w : std::initializer_list<QWidget*>{f.lcZadanie, f.lcPar4, f.chkEdZadK, f.chkPokazNiezgodnosci})
            EXPECT_FALSE(w->isVisibleTo(&f)) << w->objectName().toStdString();
        f.rbWydatki->click();
        for (QWidget* w : std::initializer_list<QWidget*>{f.lcZadanie, f.lcPar4, f.chkEdZadK, f.chkPokazNiezgodnosci})
            EXPECT_TRUE(w->isVisibleTo(&f)) << w->objectName().toStdString();
    });
    // The final version is not working: Ctrl+Num + does nothing there.
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        Activate(f);
        ASSERT_TRUE(toVersion(plan.projectV1));
        f.pgBudzetJ->setCurrentWidget(f.tabBJPoz);
        auto& mem = f.Editor().memBudzet_J_POZ;
        const int rows = mem.RecordCount();
        Press(f.dbgrBJPoz, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
        EXPECT_EQ(mem.State(), data::DataSetState::Browse);
        EXPECT_EQ(mem.RecordCount(), rows);
    });
}

TEST_F(BudzetJWindow, SaveRefusedByAnotherWorkstationKeepsTheFlow)
{
    begin(plan.project);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        ASSERT_TRUE(toVersion(plan.projectV2));
        f.pgBudzetJ->setCurrentWidget(f.tabBJPoz);
        auto& mem = f.Editor().memBudzet_J_POZ;
        ASSERT_TRUE(mem.Locate(QStringLiteral("PAR"), QStringLiteral("421")));
        const int idd = mem.FieldByName("IDD_SRC").AsInteger();
        mem.Edit();
        mem.FieldByName("PLAN").SetValue(77.0);
        mem.Post();
        auto second = db.connect();
        second->execute(QStringLiteral("UPDATE PB_BUDZET_J_POZ SET WARTOSC = WARTOSC WHERE IDD = :I"), {{QStringLiteral("I"), idd}});
        dialogs.clear();
        f.rbDochody->click();
        EXPECT_TRUE(dialogs.texts().contains(db::kLockConflictMessage)) << dialogs.texts().join('|').toStdString();
        EXPECT_TRUE(f.rbWydatki->isChecked());
        EXPECT_EQ(f.Editor().CurrentFlow, "W");
        ASSERT_TRUE(mem.Locate(QStringLiteral("PAR"), QStringLiteral("421")));
        EXPECT_DOUBLE_EQ(mem.FieldByName("PLAN").AsFloat(), 77.0);
        EXPECT_EQ(mem.FieldByName("POSTED").AsInteger(), 1);
        // Leaving the page is refused the same way; once the other side lets go, the save goes through.
        f.pgBudzetJ->setCurrentWidget(f.tabPlany);
        EXPECT_EQ(f.pgBudzetJ->currentWidget(), f.tabBJPoz);
        // ... and so is closing: the window stays open with the rows.
        EXPECT_FALSE(f.close());
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(mem.FieldByName("POSTED").AsInteger(), 1);
        second->rollback();
        f.rbDochody->click();
        EXPECT_EQ(f.Editor().CurrentFlow, "D");
        EXPECT_EQ(count(QStringLiteral("select cast(WARTOSC as integer) from PB_BUDZET_J_POZ where IDD = :I"), {{QStringLiteral("I"), idd}}), 77);
    });
}

TEST_F(BudzetJWindow, MemoAndJustificationEditorsWriteOnlyWithTheUnitsWriteLevel)
{
    struct Opened {
        QString caption, text;
        bool writable;
        int width, height;
    };
    std::vector<Opened> opened;
    std::optional<QString> answer;
    TfrmBudzetJ::SetMemoEditor([&](const QString& caption, const QString& text, bool writable, int w, int h) -> std::optional<QString> {
        opened.push_back({caption, text, writable, w, h});
        return writable ? answer : std::nullopt;
    });
    const QString remarks = QStringLiteral("select cast(UWAGI as varchar(200)) from PB_BUDZET_J where IDSPRAW = :S");
    const QString justifications = QStringLiteral(
        "select count(*) from PB_UWAGI where IDSPRAW = :S and PRZEPLYW = 'W' and KOD = 'PRZB' and IDD is null and ID_ZF is null");
    const QVariantMap v2{{QStringLiteral("S"), plan.projectV2}};
    begin(plan.project);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        ASSERT_TRUE(toVersion(plan.projectV2));
        answer = QStringLiteral("Uwagi do wersji 2");
        f.btnEdPodstP->click();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].caption, "Edycja uwag do wersji projektu");
        EXPECT_TRUE(opened[0].writable);
        EXPECT_EQ(committed(remarks, v2).toString(), "Uwagi do wersji 2");
        // The justification of the expenditure flow: shown by the first button while it exists;
        // emptied (blanks and line breaks only) it is deleted, and written again from the second.
        f.pgBudzetJ->setCurrentWidget(f.tabBJPoz);
        ASSERT_TRUE(f.spbUwagiPrzep11->isVisibleTo(&f));
        EXPECT_FALSE(f.spbUwagiPrzep12->isVisibleTo(&f));
        EXPECT_EQ(count(justifications, v2), 1);
        answer = QStringLiteral("  \n \r\n ");
        f.spbUwagiPrzep11->click();
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(opened[1].caption, "Uzasadnienie wydatków");
        EXPECT_EQ(opened[1].text, "Inna wersja");
        EXPECT_EQ(opened[1].width, 660);
        EXPECT_EQ(opened[1].height, 300);
        EXPECT_EQ(count(justifications, v2), 0);
        EXPECT_FALSE(f.spbUwagiPrzep11->isVisibleTo(&f));
        ASSERT_TRUE(f.spbUwagiPrzep12->isVisibleTo(&f));
        answer = QStringLiteral("Remonty dróg gminnych");
        f.spbUwagiPrzep12->click();
        EXPECT_EQ(count(justifications, v2), 1);
        EXPECT_TRUE(f.spbUwagiPrzep11->isVisibleTo(&f));
        // The income flow has none: its caption, and the second button.
        f.rbDochody->click();
        EXPECT_TRUE(f.spbUwagiPrzep12->isVisibleTo(&f));
        answer = std::nullopt;
        f.spbUwagiPrzep12->click();
        EXPECT_EQ(opened.back().caption, "Uzasadnienie dochodów");
    });
    // An operator who only reads the unit opens the texts read-only; nothing is written.
    const int reader = AddOperator(seed(), QStringLiteral("OLA"), rightsWith({}), rightsWith({}));
    SetUnitRight(seed(), reader, plan.unitPlan, true, false);
    seed().commit();
    opened.clear();
    begin(plan.project, reader);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        ASSERT_TRUE(toVersion(plan.projectV2));
        EXPECT_FALSE(f.States().memosWritable);
        answer = QStringLiteral("Nadpisane");
        f.btnEdPodstP->click();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_FALSE(opened[0].writable);
        EXPECT_EQ(opened[0].text, "Uwagi do wersji 2");
        EXPECT_EQ(committed(remarks, v2).toString(), "Uwagi do wersji 2");
    });
    TfrmBudzetJ::SetMemoEditor(nullptr);
}

// The version's remarks edited with "Edytuj" in the rich-text editor are stored as rich text and
// shown in "Uwagi:" (and on the version's information page) as the text they are.
TEST_F(BudzetJWindow, TheVersionRemarksShowTheirTextAfterTheRichTextEditor)
{
    TfrmBudzetJ::SetMemoEditor(nullptr);
    begin(plan.project);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        hands::Activate(f);
        ASSERT_TRUE(toVersion(plan.projectV2));
        QTimer::singleShot(0, [] {
            ASSERT_NE(core::frmRichEditor, nullptr);
            core::TfrmRichEditor& e = *core::frmRichEditor;
            hands::Activate(e);
            ui::DBRichEdit* text = e.rtfDBEdit->Tresc;
            hands::Click(text);
            QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
            hands::KeyClicks(text, QStringLiteral("Remont dachu szkoły"));
            hands::Click(e.btnSaveChanges);
        });
        hands::Click(f.btnEdPodstP);
        EXPECT_EQ(f.edUwagiDoWersji->toPlainText(), QStringLiteral("Remont dachu szkoły"));
        hands::ChooseTab(f.pgBudzetJ, f.tabWersionInfo);
        const auto memos = f.tabWersionInfo->findChildren<ui::DBRichEdit*>();
        ASSERT_EQ(memos.size(), 1);
        EXPECT_EQ(memos.front()->toPlainText(), QStringLiteral("Remont dachu szkoły"));
    });
    const QString stored = committed(QStringLiteral("select UWAGI from PB_BUDZET_J where IDSPRAW = :S"), {{QStringLiteral("S"), plan.projectV2}})
                               .toString();
    EXPECT_TRUE(text::isRtf(stored)) << stored.toStdString();
    EXPECT_EQ(text::memoPlainText(stored), QStringLiteral("Remont dachu szkoły"));
}

TEST_F(BudzetJWindow, EndToEndVersionEnteredSavedCopiedMadeFinal)
{
    begin(plan.project);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        // A new version with one expenditure position typed in and saved.
        dialogs.answer(ui::Button::Yes);
        f.btnNowaWersja->click();
        const int entered = m().CurrentVersion();
        ASSERT_NE(entered, 0);
        f.pgBudzetJ->setCurrentWidget(f.tabBJPoz);
        ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabBJPoz);
        Press(f.dbgrBJPoz, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
        auto& mem = f.Editor().memBudzet_J_POZ;
        ASSERT_EQ(mem.State(), data::DataSetState::Insert);
        ChooseRoadRepair(f, m());
        Type(f.edPlan, QStringLiteral("4 321,09"));
        f.navPoz->click(ui::NavButton::Post);
        ASSERT_EQ(mem.State(), data::DataSetState::Browse) << dialogs.texts().join('|').toStdString();
        f.btnZapisz->click();
        const QString amounts = QStringLiteral("select cast(sum(WARTOSC) * 100 as integer) from PB_BUDZET_J_POZ where IDSPRAW = :S");
        EXPECT_EQ(count(amounts, {{QStringLiteral("S"), entered}}), 432109);
        // Back on "Plany": copied into a new version, which is then made final.
        f.pgBudzetJ->setCurrentWidget(f.tabPlany);
        ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabPlany);
        ASSERT_TRUE(toVersion(entered));
        const int before = versionCount(plan.unitPlan, plan.project);
        dialogs.answer(ui::Button::Yes);
        f.btnKopiujWersje->click();
        ASSERT_EQ(versionCount(plan.unitPlan, plan.project), before + 1);
        const int copy = m().CurrentVersion();
        ASSERT_NE(copy, entered);
        EXPECT_EQ(count(amounts, {{QStringLiteral("S"), copy}}), 432109);
        dialogs.answer(ui::Button::Yes);
        f.btnOstateczna->click();
        EXPECT_EQ(statusOf(copy), 0);
        EXPECT_EQ(statusOf(plan.projectV1), 1);  // the former final version is working again
        EXPECT_EQ(statusOf(entered), 1);
    });
}

// "Zadania tylko dla wybranej jednoski", ticked at start: the position's task picker offers the
// current unit's tasks only; unticked, every unit's. A position typed with the box ticked is
// stored with a task of its own unit.
TEST_F(BudzetJWindow, TheTaskPickerOffersTheUnitsOwnTasksWhileItsBoxIsTicked)
{
    const auto offered = [&](TfrmBudzetJ& f) {
        QList<int> ids;
        data::DataSet& t = m().tblZadania;
        for (int row = 0; row < t.RecordCount(); ++row) ids << t.ValueAt(row, t.FieldByName("ID_ZADANIA").Index()).toInt();
        EXPECT_EQ(f.lcZadanie->count(), ids.size());
        return ids;
    };
    begin(plan.project);
    int version = 0;
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        hands::Activate(f);
        EXPECT_TRUE(f.chkZadaniaJednostek->isVisibleTo(&f));
        EXPECT_EQ(f.chkZadaniaJednostek->text(), QStringLiteral("Zadania tylko dla wybranej jednoski"));
        EXPECT_TRUE(f.chkZadaniaJednostek->isChecked());
        version = newVersionOnPositions(f);
        ASSERT_NE(version, 0);
        EXPECT_TRUE(f.chkZadaniaJednostek->isEnabled());
        EXPECT_TRUE(offered(f).contains(plan.taskW));
        EXPECT_FALSE(offered(f).contains(plan.taskOther));
        hands::Click(f.chkZadaniaJednostek);
        ASSERT_FALSE(f.chkZadaniaJednostek->isChecked());
        EXPECT_TRUE(offered(f).contains(plan.taskOther));
        hands::Click(f.chkZadaniaJednostek);
        ASSERT_TRUE(f.chkZadaniaJednostek->isChecked());
        EXPECT_FALSE(offered(f).contains(plan.taskOther));
        // A position with the unit's task, saved.
        Press(f.dbgrBJPoz, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
        auto& mem = f.Editor().memBudzet_J_POZ;
        ASSERT_EQ(mem.State(), data::DataSetState::Insert);
        ChooseRoadRepair(f, m());
        Choose(f.lcZadanie, m().tblZadania, "ID_ZADANIA", plan.taskW);
        Type(f.edPlan, QStringLiteral("1 500,00"));
        f.navPoz->click(ui::NavButton::Post);
        ASSERT_EQ(mem.State(), data::DataSetState::Browse) << dialogs.texts().join('|').toStdString();
        f.btnZapisz->click();
        // "Wnioski" aside, the box is there on every page.
        hands::ChooseTab(f.pgBudzetJ, f.tabPlany);
        EXPECT_TRUE(f.chkZadaniaJednostek->isEnabled());
    });
    EXPECT_EQ(committed(QStringLiteral("select list(distinct z.ID_JB) from PB_BUDZET_J_POZ p join PB_ZADANIA z on z.ID_ZADANIA = p.ID_ZADANIA"
                                       " where p.IDSPRAW = :S"),
                        {{QStringLiteral("S"), version}})
                  .toString(),
              QString::number(plan.unitPlan));
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_BUDZET_J_POZ where IDSPRAW = :S and ID_ZADANIA = :T and PAR = '430'"),
                    {{QStringLiteral("S"), version}, {QStringLiteral("T"), plan.taskW}}),
              1);
}

TEST_F(BudzetJWindow, SourceOrderFromTheProgramIni)
{
    seed().execute(QStringLiteral("update PB_S_ZRFIN set NAZWA = 'Zielone' where KOD_ZRFIN = 'ZF1'"));
    seed().execute(QStringLiteral("update PB_S_ZRFIN set NAZWA = 'Alfa' where KOD_ZRFIN = 'ZF2'"));
    seed().commit();
    core::TProfile* previous = core::setProgramIni(&ini);
    const auto entry = [] { return core::IniValue(QStringLiteral("DBZrFinSort"), {}, QStringLiteral("Settings")).toString(); };
    const auto firstCode = [&] {
        m().tblZrFin.First();
        return m().tblZrFin.FieldByName("KOD_ZRFIN").AsString();
    };
    begin(plan.project);
    // The entry missing: written as "KOD_ZRFIN", the sources by code.
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        EXPECT_EQ(entry(), "KOD_ZRFIN");
        EXPECT_EQ(f.ZrFinSort, "KOD_ZRFIN");
        EXPECT_EQ(firstCode(), "ZF1");
        // "Sortuj wg nazwy" writes its value back and sorts at once.
        f.btnZrFinSort->menu()->actions()[1]->trigger();
        EXPECT_EQ(entry(), "NAZWA");
        EXPECT_EQ(firstCode(), "ZF2");
    });
    // Reopened with "NAZWA" in the INI.
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        EXPECT_EQ(f.ZrFinSort, "NAZWA");
        EXPECT_TRUE(f.btnZrFinSort->menu()->actions()[1]->isChecked());
        EXPECT_EQ(firstCode(), "ZF2");
    });
    core::setProgramIni(previous);
}

TEST_F(BudzetJWindow, TaskViewLoadsOnlyTheChosenTask)
{
    begin(plan.project);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        hands::Activate(f);
        ASSERT_TRUE(toVersion(plan.projectV1));
        hands::ChooseTab(f.pgBudzetJ, f.tabBJPoz);
        auto& mem = f.Editor().memBudzet_J_POZ;
        ASSERT_EQ(mem.RecordCount(), 1);  // the W row of taskW
        // The page opens on that row with its task's name beside "Nazwa zadania:", before any move:
        // the name of the task's version in force in the budget year.
        const QString name = committed(QStringLiteral("select NAZWA from PB_ZADANIA where ID_ZADANIA = :S"
                                                      " and DATE '2011-01-01' between DATAH_OD and DATAH_DO"),
                                       {{QStringLiteral("S"), plan.taskW}})
                                 .toString();
        ASSERT_FALSE(name.isEmpty());
        EXPECT_EQ(f.edNazwaZadania->text(), name);
        f.chkWgZadan->click();
        ASSERT_TRUE(f.chkWgZadan->isChecked());
        EXPECT_TRUE(f.lcWgZadan->isVisibleTo(&f));
        EXPECT_FALSE(f.lcZadanie->isEnabled());
        // Each task of the list: only its rows.
        for (int row = 0; row < f.lcWgZadan->count(); ++row) {
            f.lcWgZadan->setCurrentIndex(row);
            emit f.lcWgZadan->activated(row);
            const int task = f.lcWgZadan->itemData(row).toInt();
            EXPECT_EQ(mem.RecordCount(), task == plan.taskW ? 1 : 0) << task;
        }
        f.chkWgZadan->click();
        EXPECT_FALSE(f.lcWgZadan->isVisibleTo(&f));
        EXPECT_EQ(mem.RecordCount(), 1);
        // Without tasks in the dictionary the view stays off with its message.
        m().tblZadania.Close();
        dialogs.clear();
        f.chkWgZadan->click();
        EXPECT_FALSE(f.chkWgZadan->isChecked());
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Brak odpowiednich danych w słowniku zadań!")});
        m().tblZadania.Open();
    });
}


// The user's road through real keys and clicks: an amount typed and posted by the navigator's
// button straight away reaches the row; Escape with the row still in insert is refused with the
// window's message and keeps everything; Escape after the post saves the positions and closes.
TEST_F(BudzetJWindow, AmountTypedAndPostedStraightAwayThenEscapeSaves)
{
    begin(plan.project);
    int created = 0;
    bool closedByEscape = false;
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        created = newVersionOnPositions(f);
        ASSERT_NE(created, 0);
        auto& mem = f.Editor().memBudzet_J_POZ;
        TypeNewPosition(f, m(), QStringLiteral("1500,50"));
        dialogs.clear();
        hands::PressEscape(f);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(dialogs.texts(), QStringList{unit_budget::kSaveBeforeClose});
        EXPECT_EQ(mem.State(), data::DataSetState::Insert);
        EXPECT_DOUBLE_EQ(mem.FieldByName("PLAN").AsFloat(), 1500.5);  // written before the close check
        // Text that is no number, entered: refused with the field's message, the row keeps
        // its amount, and 1500 typed over it is taken.
        dialogs.clear();
        hands::TypeInto(f.edPlan, QStringLiteral("15OO"));
        hands::Press(f, Qt::Key_Return);
        hands::Settle();
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Wpisana wartość nie jest liczbą.")});
        EXPECT_DOUBLE_EQ(mem.FieldByName("PLAN").AsFloat(), 1500.5);
        EXPECT_TRUE(f.isVisible());
        hands::TypeInto(f.edPlan, QStringLiteral("1500"));
        hands::Click(f.navPoz, ui::NavButton::Post);
        ASSERT_EQ(mem.State(), data::DataSetState::Browse) << dialogs.texts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(mem.FieldByName("PLAN").AsFloat(), 1500.0);
        hands::Screenshot(f, "frmBudzetJ_hands.png");
        hands::PressEscape(f);
        closedByEscape = !f.isVisible();
    });
    EXPECT_TRUE(closedByEscape) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(committed(QStringLiteral("select sum(WARTOSC) from PB_BUDZET_J_POZ where IDSPRAW = :S and PRZEPLYW = 'W'"),
                        {{QStringLiteral("S"), created}})
                  .toDouble(),
              1500.0);
}

// "Zapisz zmiany do bazy" with the only change a row still in edit (an amount typed into a stored
// position, then a remark): the row is posted and stored, as it would be after a move.
TEST_F(BudzetJWindow, TheSaveButtonStoresARowStillInEditWhenItIsTheOnlyChange)
{
    begin(plan.project);
    int created = 0;
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        created = newVersionOnPositions(f);
        ASSERT_NE(created, 0);
        auto& mem = f.Editor().memBudzet_J_POZ;
        TypeNewPosition(f, m(), QStringLiteral("1000"));
        hands::Click(f.navPoz, ui::NavButton::Post);
        hands::Click(f.btnZapisz);
        ASSERT_EQ(mem.State(), data::DataSetState::Browse) << dialogs.texts().join('|').toStdString();
        const QVariantMap v{{QStringLiteral("S"), created}};
        ASSERT_EQ(committed(QStringLiteral("select sum(WARTOSC) from PB_BUDZET_J_POZ where IDSPRAW = :S"), v).toDouble(), 1000.0);

        hands::TypeInto(f.edPlan, QStringLiteral("2500"));
        EXPECT_EQ(mem.State(), data::DataSetState::Edit);
        hands::Click(f.btnZapisz);
        EXPECT_EQ(mem.State(), data::DataSetState::Browse) << dialogs.texts().join('|').toStdString();
        EXPECT_EQ(committed(QStringLiteral("select sum(WARTOSC) from PB_BUDZET_J_POZ where IDSPRAW = :S"), v).toDouble(), 2500.0);

        // "Uwagi" shows the position's remark under the editors.
        QToolButton* uwagi = nullptr;
        for (QToolButton* b : f.tabBJPoz->findChildren<QToolButton*>())
            if (b->toolTip() == QStringLiteral("Uwagi do pozycji")) uwagi = b;
        ASSERT_NE(uwagi, nullptr);
        hands::Click(uwagi);
        hands::TypeInto(f.edUwagiPoz1, QStringLiteral("remont dachu"));
        EXPECT_EQ(mem.State(), data::DataSetState::Edit);
        hands::Click(f.btnZapisz);
        EXPECT_EQ(mem.State(), data::DataSetState::Browse) << dialogs.texts().join('|').toStdString();
        EXPECT_EQ(committed(QStringLiteral("select u.UWAGI from PB_UWAGI u join PB_BUDZET_J_POZ p on p.IDD = u.IDD"
                                           " where p.IDSPRAW = :S and u.ID_ZF is null"),
                            v)
                      .toString(),
                  QStringLiteral("remont dachu"));
    });
    EXPECT_EQ(committed(QStringLiteral("select count(*) from PB_BUDZET_J_POZ where IDSPRAW = :S"), {{QStringLiteral("S"), created}}).toInt(), 1);
}

// "+" and the tick with nothing chosen: each classification field the settings require is named in
// its own message, the row stays in insert and "Zapisz zmiany do bazy" stores nothing.
TEST_F(BudzetJWindow, APositionWithoutItsClassificationIsRefusedFieldByField)
{
    begin(plan.project);
    int created = 0;
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        created = newVersionOnPositions(f);
        ASSERT_NE(created, 0);
        auto& mem = f.Editor().memBudzet_J_POZ;
        hands::Click(f.navPoz, ui::NavButton::Insert);
        ASSERT_EQ(mem.State(), data::DataSetState::Insert);
        dialogs.clear();
        hands::Click(f.navPoz, ui::NavButton::Post);
        EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("Przed zapisaniem do bazy należy uzupełnić pole \"Dział\""),
                                                QStringLiteral("Przed zapisaniem do bazy należy uzupełnić pole \"Rozdział\""),
                                                QStringLiteral("Przed zapisaniem do bazy należy uzupełnić pole \"Paragraf\""),
                                                QStringLiteral("Przed zapisaniem do bazy należy uzupełnić pole \"Paragraf 4-ta cyfra\"")}));
        EXPECT_EQ(mem.State(), data::DataSetState::Insert);
        hands::Click(f.navPoz, ui::NavButton::Cancel);
        hands::Click(f.btnZapisz);
    });
    EXPECT_EQ(committed(QStringLiteral("select count(*) from PB_BUDZET_J_POZ where IDSPRAW = :S"), {{QStringLiteral("S"), created}}).toInt(), 0);
}

// At its default size the position grid shows its totals and the headings over its columns
// whole: "Plan roku ubiegłego (po zmianach)", "Przewidywane wykonanie", the totals in bold.
TEST_F(BudzetJWindow, ThePositionGridShowsItsTotalsAndHeadingsWholeAtTheDefaultSize)
{
    AddPosition(seed(), {plan.projectV1, plan.taskW, QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("401"), QStringLiteral("0"),
                         15410000, QStringLiteral("W")});
    seed().commit();
    begin(plan.project);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        hands::Activate(f);
        ASSERT_TRUE(toVersion(plan.projectV1));
        hands::ChooseTab(f.pgBudzetJ, f.tabBJPoz);
        ui::DataGrid* grid = f.dbgrBJPoz;
        data::TableModel& model = *grid->tableModel();
        ASSERT_NE(grid->footer(), nullptr);
        QFont bold = grid->font();
        bold.setBold(true);
        const QFontMetrics fm(bold);
        int totals = 0;
        for (int c = 0; c < model.columnCount(); ++c) {
            if (grid->isColumnHidden(c)) continue;
            const data::Field& field = model.dataSet()->FieldAt(model.fieldOfColumn(c));
            if (field.DataType() != data::FieldType::Float && field.DataType() != data::FieldType::Decimal) continue;
            QLabel* total = grid->footerLabel(field.FieldName());
            EXPECT_TRUE(total->font().bold());
            EXPECT_GE(grid->columnWidth(c), fm.horizontalAdvance(total->text())) << total->text().toStdString();
            ++totals;
        }
        EXPECT_GT(totals, 0);
        auto* header = qobject_cast<ui::GroupedHeader*>(grid->horizontalHeader());
        ASSERT_NE(header, nullptr);
        for (int g = 0; g < header->groupCount(); ++g) {
            const QRect r = header->groupRect(g);
            if (r.isEmpty()) continue;
            for (const QString& line : header->groupCaption(g).split(QLatin1Char('\n')))
                EXPECT_GE(r.width(), fm.horizontalAdvance(line.trimmed())) << line.toStdString();
        }
    });
}

// ---- The window as a user's hands meet it: keys and clicks into the real widgets ----


// Every flow's paragraph picker offers that flow's paragraphs valid at the working date, after
// any switch, and an income position typed in is stored.
TEST_F(BudzetJWindow, EachFlowOffersItsParagraphsAndAnIncomePositionIsStored)
{
    begin(plan.project);
    // The paragraphs of a flow valid at the project's working date, as the database holds them.
    const auto valid = [&](const char* table, const char* flow) {
        const QString sql = QStringLiteral("select list(PAR, ',') from (select trim(PAR) as PAR from %1 where PRZEPLYW = :F"
                                           " and DPOCZ <= '2011-01-01' and DKON >= '2011-01-01' order by PAR)");
        QStringList pars = committed(sql.arg(QLatin1String(table)), {{QStringLiteral("F"), QLatin1String(flow)}}).toString().split(
            QLatin1Char(','), Qt::SkipEmptyParts);
        pars.sort();
        return pars;
    };
    const QStringList income = valid("S_PARD", "D");
    ASSERT_TRUE(income.contains(QStringLiteral("097")));
    ASSERT_FALSE(income.contains(QStringLiteral("069")));  // ended with 2010
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        Focused(f);
        const int v2 = RowOf(m().qryBudzetJ, "IDSPRAW", plan.projectV2);
        ASSERT_GE(v2, 0);
        ClickRow(f.dbgrBudzetJ, v2);
        ASSERT_EQ(m().CurrentVersion(), plan.projectV2);
        ClickTab(f, f.tabBJPoz);
        ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabBJPoz);
        struct Case {
            QWidget* page;
            QRadioButton* radio;
            QComboBox* picker;
            QStringList offered;
        };
        const std::vector<Case> cases = {
            {f.tabBJPoz, f.rbDochody, f.lcPar, income},
            {f.tabBJPoz, f.rbSrodki, f.lcPar, valid("S_PARD", "S")},
            {f.tabBJPoz, f.rbWydatki, f.lcPar, valid("S_PARW", "W")},
            {f.TabPrzyRoz, f.rbPrzychody, f.lcParPR, valid("S_PARD", "P")},
            {f.TabPrzyRoz, f.rbRozchody, f.lcParPR, valid("S_PARW", "R")},
            {f.TabPrzyRoz, f.rbPrzychody, f.lcParPR, valid("S_PARD", "P")},
            {f.tabBJPoz, f.rbDochody, f.lcPar, income},
        };
        for (const Case& c : cases) {
            EXPECT_FALSE(c.offered.isEmpty());
            if (f.pgBudzetJ->currentWidget() != c.page) ClickTab(f, c.page);
            ASSERT_EQ(f.pgBudzetJ->currentWidget(), c.page);
            ClickBox(c.radio);
            EXPECT_TRUE(c.radio->isChecked()) << c.radio->text().toStdString();
            EXPECT_EQ(Offered(c.picker), c.offered) << c.radio->text().toStdString();
        }
        // "Dochody": an income position typed in through the editors and saved.
        auto& mem = f.Editor().memBudzet_J_POZ;
        const int rows = mem.RecordCount();
        QTest::mouseClick(f.navPoz->button(ui::NavButton::Insert), Qt::LeftButton);
        ASSERT_EQ(mem.State(), data::DataSetState::Insert);
        TypeInto(f.RxlcDzial, QStringLiteral("801"));
        TypeInto(f.rxlcRozdzial, QStringLiteral("80101"));
        TypeInto(f.lcPar, QStringLiteral("097"));
        TypeInto(f.lcPar4, QStringLiteral("1"));
        TypeAmount(f.edPlan, QStringLiteral("150"));
        QTest::mouseClick(f.navPoz->button(ui::NavButton::Post), Qt::LeftButton);
        ASSERT_EQ(mem.State(), data::DataSetState::Browse) << dialogs.texts().join('|').toStdString();
        EXPECT_EQ(mem.RecordCount(), rows + 1);
        QTest::mouseClick(f.btnZapisz, Qt::LeftButton);
        EXPECT_EQ(count(QStringLiteral("select count(*) from PB_BUDZET_J_POZ where IDSPRAW = :S and PRZEPLYW = 'D' and DZIAL = '801'"
                                       " and ROZDZIAL = '80101' and PAR = '097' and PAR4 = '1' and WARTOSC = 150"),
                        {{QStringLiteral("S"), plan.projectV2}}),
                  1);
        SavePicture(f, "frmBudzetJ_Dochody.png");
    });
}

// The source panel: its remark button names the flow's sources, and the summary follows a post in
// the currency format with the difference.
TEST_F(BudzetJWindow, SourceSummaryFollowsEachPostAndTheRemarkHintTheFlow)
{
    begin(plan.project);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        ToPositions(f, m().qryBudzetJ, plan.projectV2);
        ASSERT_FALSE(HasFatalFailure());
        ClickBox(f.rbDochody);
        EXPECT_EQ(f.spbUwagiZF->toolTip(), "Uwagi do źródła dochodów");
        EXPECT_EQ(f.chkEdZadK->text(), "Źródła dochodów (Ctrl+Z)");
        ClickBox(f.rbWydatki);
        EXPECT_EQ(f.spbUwagiZF->toolTip(), "Uwagi do źródła finansowania");
        ClickBox(f.chkEdZadK);
        ASSERT_TRUE(f.pnlEdZadK->isVisibleTo(&f));
        auto& mem = f.Editor().memBudzet_J_POZ;
        QTest::mouseClick(f.navPoz->button(ui::NavButton::Insert), Qt::LeftButton);
        ASSERT_EQ(mem.State(), data::DataSetState::Insert);
        TypeInto(f.RxlcDzial, QStringLiteral("600"));
        TypeInto(f.rxlcRozdzial, QStringLiteral("60016"));
        TypeInto(f.lcPar, QStringLiteral("430"));
        TypeInto(f.lcPar4, QStringLiteral("1"));
        TypeAmount(f.edPlan, QStringLiteral("1200"));
        QTest::mouseClick(f.navPoz->button(ui::NavButton::Post), Qt::LeftButton);
        ASSERT_EQ(mem.State(), data::DataSetState::Browse) << dialogs.texts().join('|').toStdString();
        EXPECT_EQ(f.lblWartosc->text(), "1 200,00");
        EXPECT_EQ(f.lblSuma->text(), "0,00");
        EXPECT_TRUE(f.lblRoznica->isVisibleTo(&f));
        EXPECT_EQ(f.lblRoznicaCaption->text(), "Różnica:");
        EXPECT_TRUE(f.lblRoznicaCaption->isVisibleTo(&f));
        EXPECT_EQ(f.lblRoznica->text(), "-1 200,00");
        // A source of the whole amount: the difference goes.
        QTest::mouseClick(f.navZadK->button(ui::NavButton::Insert), Qt::LeftButton);
        TypeInto(f.DBZrFin, QStringLiteral("ZF1"));
        TypeAmount(f.edZfPlan, QStringLiteral("1200"));
        QTest::mouseClick(f.navZadK->button(ui::NavButton::Post), Qt::LeftButton);
        EXPECT_EQ(f.Editor().kbmZadaniaK.RecordCount(), 1) << dialogs.texts().join('|').toStdString();
        EXPECT_EQ(f.lblSuma->text(), "1 200,00");
        EXPECT_FALSE(f.lblRoznica->isVisibleTo(&f));
        EXPECT_FALSE(f.lblRoznicaCaption->isVisibleTo(&f));
        SavePicture(f, "frmBudzetJ_ZrodlaFinansowania.png");
    });
}

// The change layout's heading: "Zmiana" over "Zwiększenie" and "Zmniejszenie", on both pages.
TEST_F(BudzetJWindow, ChangeLayoutHeadingSpansIncreaseAndDecrease)
{
    begin(plan.correction);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        ClickRow(f.dbgrBudzetJ, RowOf(m().qryBudzetJ, "IDSPRAW", plan.correctionV1));
        ASSERT_EQ(m().CurrentVersion(), plan.correctionV1);
        for (QWidget* page : {f.tabBJPoz, f.TabPrzyRoz}) {
            ClickTab(f, page);
            ASSERT_EQ(f.pgBudzetJ->currentWidget(), page);
            ui::DataGrid* grid = page == f.tabBJPoz ? f.dbgrBJPoz : f.dbgrBJPozPR;
            auto* header = qobject_cast<ui::GroupedHeader*>(grid->horizontalHeader());
            ASSERT_NE(header, nullptr);
            const int increase = grid->tableModel()->columnOfField(QStringLiteral("ZMIANA_P"));
            const int decrease = grid->tableModel()->columnOfField(QStringLiteral("ZMIANA_M"));
            EXPECT_FALSE(grid->isColumnHidden(increase));
            EXPECT_EQ(header->groupOf(increase), header->groupOf(decrease));
            EXPECT_EQ(header->groupCaption(header->groupOf(increase)), "Zmiana");
            EXPECT_EQ(header->subCaption(increase), "Zwiększenie");
            EXPECT_EQ(header->subCaption(decrease), "Zmniejszenie");
        }
        SavePicture(f, "frmBudzetJ_Korekta.png");
    });
}

// The version filter's radios tick the boxes the names say, and the version grid shows each
// version's state in words in its first column.
TEST_F(BudzetJWindow, VersionFilterRadiosAndTheStatusColumn)
{
    begin(plan.project);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        Focused(f);
        data::TableModel& model = *f.dbgrBudzetJ->tableModel();
        EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Status");
        EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Wersja");
        ClickBox(f.rbNiezakonczone);
        EXPECT_TRUE(f.cbRobocza->isChecked());
        EXPECT_TRUE(f.cbOstateczna->isChecked());
        EXPECT_FALSE(f.cbZamknieta->isChecked());
        EXPECT_FALSE(f.cbArchiwalna->isChecked());
        // The final version of the unit is approved, so closed: only the working one stays.
        EXPECT_EQ(ColumnTexts(f.dbgrBudzetJ, 0), QStringList{"robocza"});
        ClickBox(f.rbZakonczone);
        EXPECT_FALSE(f.cbRobocza->isChecked());
        EXPECT_TRUE(f.cbOstateczna->isChecked());
        EXPECT_TRUE(f.cbZamknieta->isChecked());
        EXPECT_TRUE(ColumnTexts(f.dbgrBudzetJ, 0).contains(QStringLiteral("ostateczna")));
        EXPECT_FALSE(ColumnTexts(f.dbgrBudzetJ, 0).contains(QStringLiteral("robocza")));
        ClickBox(f.rbWszystkie);
        EXPECT_TRUE(f.cbRobocza->isChecked());
        EXPECT_TRUE(f.cbZamknieta->isChecked());
        EXPECT_EQ(ColumnTexts(f.dbgrBudzetJ, 0).mid(0, 2), (QStringList{"ostateczna", "robocza"}));
        SavePicture(f, "frmBudzetJ_Wersje.png");
    });
}


// The version panel (the versions, their commands and "Uwagi:") shows where the unit has versions
// of its own, not under the budget resolution, whose plan is the organ's.
TEST_F(BudzetJWindow, TheVersionPanelShowsOnlyWhereTheUnitHasVersionsOfItsOwn)
{
    const struct {
        int uchwala;
        bool panel;
    } cases[] = {{plan.budget, false}, {plan.project, true}, {plan.correction, true}};
    begin(plan.project);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uchwala);
        ASSERT_TRUE(selectResolution(c.uchwala));
        show(0, 0, [&](TfrmBudzetJ& f) {
            Focused(f);
            ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabPlany);
            EXPECT_TRUE(f.dbgrJB->isVisible());
            for (QWidget* w : std::initializer_list<QWidget*>{f.dbgrBudzetJ, f.edUwagiDoWersji, f.btnNowaWersja, f.cbRobocza})
                EXPECT_EQ(w->isVisible(), c.panel) << w->objectName().toStdString();
            EXPECT_EQ(pageVisible(f, f.tabWersionInfo), c.panel);
        });
    }
}

// Every parameter of the plan before is bound once a positions page shows, in every mode and
// layout the window opens in; the version's status only for the resolutions before a change or a
// request, a project comparing its own versions alone.
TEST_F(BudzetJWindow, ThePlanBeforeHasEveryParameterBoundInEveryMode)
{
    const struct {
        int uchwala;
        int mode;
        QVariant statusU;
    } cases[] = {{plan.project, 0, QVariant()},
                 {plan.budget, 0, QVariant()},
                 {plan.correction, 0, QVariant(9)},
                 {plan.project, 1, QVariant(9)},
                 {plan.correction, 1, QVariant(9)}};
    const QRegularExpression named(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    begin(plan.project);
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("resolution %1 mode %2").arg(c.uchwala).arg(c.mode).toStdString());
        ASSERT_TRUE(selectResolution(c.uchwala));
        show(c.mode, plan.unitPlan, [&](TfrmBudzetJ& f) {
            Focused(f);
            if (c.mode == 1) ClickRow(f.dbgrWnioski, RowOf(m().qryWnioski, "ID_WNIOSKU", plan.requestOpen));
            else if (m().HasOwnVersions()) ClickRow(f.dbgrBudzetJ, 0);
            ClickTab(f, f.tabBJPoz);
            ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabBJPoz) << dialogs.texts().join('|').toStdString();
            const data::QueryDataSet& q = m().qryPlanPoZ;
            ASSERT_TRUE(q.Active());
            auto it = named.globalMatch(q.Sql());
            int names = 0;
            while (it.hasNext()) {
                const QString name = it.next().captured(1).toUpper();
                ++names;
                EXPECT_TRUE(q.Params().contains(name)) << name.toStdString();
            }
            EXPECT_GE(names, 6);
            EXPECT_EQ(q.Param(QStringLiteral("StatusU")), c.statusU);
        });
    }
}


// "Odtwierdź zadanie" after "Zatwierdź zadanie" on a change of a register task: the approval closes
// the version before it on the day before the change starts; taking the approval back gives that
// version its end again, so the task is valid from that day on as it was before.
TEST_F(BudzetJWindow, UnapprovingATaskChangeMakesTheEarlierVersionValidAgain)
{
    seed().execute(QStringLiteral("UPDATE CONF SET PARNUM = 1 WHERE KOD = 'WnZad'"));
    TaskSpec change{plan.unitPlan, QStringLiteral("Z02"), QStringLiteral("Dochody szkoły i świetlicy")};
    change.idZadania = plan.taskD;
    change.idZhist = 2;
    change.przeplyw = QStringLiteral("D");
    change.datahOd = QDate(2011, 2, 1);
    change.idUchwaly = -plan.projectV2;
    AddTask(seed(), change);
    seed().commit();
    const QVariantMap task{{QStringLiteral("T"), plan.taskD}};
    // How many register rows of the task are valid on the day the change starts (and the latest
    // of them), and the end of the version before the change, as they stand before the approval.
    const QString validAfterStart = QStringLiteral(
        "select count(*) || '/' || coalesce(max(ID_ZHIST), '') from PB_ZADANIA where ID_ZADANIA = :T and ID_UCHWALY >= 0"
        " and (select DATAH_OD from PB_ZADANIA where ID_ZADANIA = :T and ID_UCHWALY < 0) between DATAH_OD and DATAH_DO");
    const QString endOfEarlier = QStringLiteral(
        "select DATAH_DO from PB_ZADANIA where ID_ZADANIA = :T and ID_ZHIST = (select max(ID_ZHIST) from PB_ZADANIA"
        " where ID_ZADANIA = :T and ID_UCHWALY >= 0 and ID_ZHIST < (select ID_ZHIST from PB_ZADANIA where ID_ZADANIA = :T and ID_UCHWALY < 0))");
    const QVariant endBefore = committed(endOfEarlier, task);
    const QVariant validBefore = committed(validAfterStart, task);
    ASSERT_TRUE(validBefore.toString().startsWith(QLatin1String("1/")));
    begin(plan.project);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        Focused(f);
        ClickRow(f.dbgrBudzetJ, RowOf(m().qryBudzetJ, "IDSPRAW", plan.projectV2));
        ASSERT_EQ(m().CurrentVersion(), plan.projectV2);
        ClickTab(f, f.tabZadania);
        ASSERT_EQ(f.pgBudzetJ->currentWidget(), f.tabZadania);
        const int row = RowOf(m().qryZadaniaWn, "ID_ZADANIA", plan.taskD);
        ASSERT_GE(row, 0);
        ClickRow(f.dbgrZadaniaWn, row);
        ASSERT_EQ(m().qryZadaniaWn.FieldByName("ID_ZADANIA").AsInteger(), plan.taskD);
        hands::Click(f.btnZatwierdzZad);
        // Approved: the earlier version ends the day before the change, the copy holds the days after.
        EXPECT_EQ(committed(endOfEarlier, task).toDate(),
                  committed(QStringLiteral("select DATEADD(-1 DAY TO DATAH_OD) from PB_ZADANIA where ID_ZADANIA = :T and ID_UCHWALY < 0"), task)
                      .toDate());
        EXPECT_EQ(committed(validAfterStart, task).toString(),
                  committed(QStringLiteral("select '1/' || ID_ZHIST from PB_ZADANIA where ID_ZADANIA = :T and ID_UCHWALY = :S"),
                            {{QStringLiteral("T"), plan.taskD}, {QStringLiteral("S"), plan.projectV2}})
                      .toString());
        ASSERT_TRUE(f.btnOdtwierdzZad->isEnabled());
        dialogs.answer(ui::Button::Yes);
        hands::Click(f.btnOdtwierdzZad);
        EXPECT_EQ(count(QStringLiteral("select count(*) from PB_ZADANIA where ID_ZADANIA = :T and ID_UCHWALY = :S"),
                        {{QStringLiteral("T"), plan.taskD}, {QStringLiteral("S"), plan.projectV2}}),
                  0);
        // Taken back: the state before the approval, the proposal still there to approve again.
        EXPECT_EQ(committed(endOfEarlier, task), endBefore);
        EXPECT_EQ(committed(validAfterStart, task), validBefore);
        EXPECT_EQ(count(QStringLiteral("select count(*) from PB_ZADANIA where ID_ZADANIA = :T and ID_UCHWALY = :S"),
                        {{QStringLiteral("T"), plan.taskD}, {QStringLiteral("S"), -plan.projectV2}}),
                  1);
        EXPECT_TRUE(f.btnZatwierdzZad->isEnabled());
    });
}

// An adopted resolution has decided the units' plans (the adopted versions, the others archived):
// no version is added under it and none is made final beside the adopted one. Where another desk
// adopts the resolution while the window is open, "Nowa wersja" and "Wersja ostateczna" are
// refused with the message and the versions stay as they were; opened under the adopted
// resolution, the commands that would add or make final a version are off.
TEST_F(BudzetJWindow, UnderAResolutionAdoptedMeanwhileNoVersionIsAddedOrMadeFinal)
{
    const auto versions = [&] {
        return committed(QStringLiteral("select list(WERSJA || ':' || STATUS, ' ') from (select WERSJA, STATUS from PB_BUDZET_J"
                                        " where ID_JB = :J and ID_UCHWALY = :U order by WERSJA)"),
                         {{QStringLiteral("J"), plan.unitPlan}, {QStringLiteral("U"), plan.correction}})
            .toString();
    };
    const auto adopt = [&] {
        seed().execute(QStringLiteral("update PB_UCHWALY_N set STATUS = 9 where ID_UCHWALY = :U"), {{QStringLiteral("U"), plan.correction}});
        seed().commit();
    };
    // The correction's working version open in the window; its resolution adopted meanwhile.
    begin(plan.correction);
    const QString open = versions();
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        hands::Activate(f);
        ASSERT_TRUE(toVersion(plan.correctionV1));
        f.UpdateStates();
        ASSERT_TRUE(f.btnNowaWersja->isEnabled());
        ASSERT_TRUE(f.btnOstateczna->isEnabled());
        adopt();
        for (QPushButton* b : {f.btnNowaWersja, f.btnOstateczna}) {
            SCOPED_TRACE(b->text().toStdString());
            dialogs.clear();
            dialogs.answer(ui::Button::Yes);
            hands::Click(b);
            EXPECT_TRUE(dialogs.texts().contains(unit_budget::kResolutionClosed)) << dialogs.texts().join('|').toStdString();
            EXPECT_EQ(versions(), open);
        }
    });
    EXPECT_EQ(open, QStringLiteral("1:1"));
}

TEST_F(BudzetJWindow, UnderAnAdoptedResolutionTheVersionCommandsAreOff)
{
    seed().execute(QStringLiteral("update PB_UCHWALY_N set STATUS = 9 where ID_UCHWALY = :U"), {{QStringLiteral("U"), plan.correction}});
    seed().execute(QStringLiteral("update PB_BUDZET_J set STATUS = 9 where IDSPRAW = :S"), {{QStringLiteral("S"), plan.correctionV1}});
    seed().commit();
    const auto versions = [&] {
        return committed(QStringLiteral("select list(WERSJA || ':' || STATUS, ' ') from (select WERSJA, STATUS from PB_BUDZET_J"
                                        " where ID_JB = :J and ID_UCHWALY = :U order by WERSJA)"),
                         {{QStringLiteral("J"), plan.unitPlan}, {QStringLiteral("U"), plan.correction}})
            .toString();
    };
    begin(plan.correction);
    const QString adopted = versions();
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        hands::Activate(f);
        EXPECT_EQ(f.pgBudzetJ->currentWidget(), f.tabPlany);
        for (QPushButton* b : {f.btnNowaWersja, f.btnKopiujWersje, f.btnPrzepisz, f.btnOstateczna}) {
            EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
            if (b->isVisible()) hands::Click(b);
        }
    });
    EXPECT_EQ(versions(), adopted);
    EXPECT_EQ(adopted, QStringLiteral("1:9"));
}


// "Przenieś do archiwum" on a version the organ's plan links: refused while the organ's final
// version links it (the organ would adopt a version it no longer computes), asked while only a
// working organ version does ("Nie" by default). The statuses read back on another attachment.
TEST_F(BudzetJWindow, ArchivingAVersionTheOrgansPlanLinksIsRefusedOrAsked)
{
    const int organ = AddOrganVersion(seed(), plan.correction, QStringLiteral("2011"), 0, 1);
    LinkOrganVersion(seed(), organ, plan.correctionV1);
    seed().commit();
    begin(plan.correction);
    show(0, plan.unitPlan, [&](TfrmBudzetJ& f) {
        hands::Activate(f);
        ASSERT_TRUE(toVersion(plan.correctionV1));
        hands::Click(f.btnArchiwum);
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown().front().kind, ui::DialogKind::Warning);
        EXPECT_EQ(dialogs.shown().front().text, unit_budget::kArchiveLinkedFinal.arg(1));
        EXPECT_EQ(statusOf(plan.correctionV1), 1);
        // Another desk makes the organ's version working again: now the question, Enter keeps it.
        auto other = desk();
        other->execute(QStringLiteral("UPDATE PB_BUDZET_O SET STATUS = 1 WHERE IDSPRAW = :I"), {{QStringLiteral("I"), organ}});
        other->commit();
        other->close();
        dialogs.clear();
        ASSERT_TRUE(toVersion(plan.correctionV1));
        dialogs.pressEnter();
        hands::Click(f.btnArchiwum);
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown().front().text, unit_budget::kAskArchiveLinked.arg(1));
        EXPECT_EQ(statusOf(plan.correctionV1), 1);
        dialogs.clear();
        ASSERT_TRUE(toVersion(plan.correctionV1));
        dialogs.answer(ui::Button::Yes);
        hands::Click(f.btnArchiwum);
        EXPECT_EQ(statusOf(plan.correctionV1), 10);
    });
}
