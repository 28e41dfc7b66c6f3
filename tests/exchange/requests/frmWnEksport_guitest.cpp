// "Eksport Wniosku" opened by "Wyślij wniosek" and used through its widgets: a unit's unapproved
// request approved on the spot and written into the exchange tree, then listed as sent; a unit
// without requests stops on the selection page.
#include "../PlanExportPlace.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/Dispatcher.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/Exchange.h"
#include "exchange/requests/frmWnEksport.h"
#include "support/Accounts.h"
#include "support/ModalShown.h"
#include "support/OpenDispatchHost.h"
#include "support/ReadOnlyWalk.h"
#include "support/ScopedEnv.h"
#include "support/UnitPlanFixture.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;
namespace hands = tarvo::test::hands;

namespace {

// The tests put requests into the database, open the export window through the dispatcher as the
// menu command does, and work it from a callback that runs while the window is shown. The callback
// has to be registered before command() is called and has to close the window, since the checks
// after command() rely on the window being done. What happened is then read from the recorded
// dialogs, the files under the export directory and the committed rows. The fixture's request is
// made anew for each test, so approving or sending it in one test does not affect another.
QString s(const char* t) { return QString::fromUtf8(t); }

// Column 0 holds the request's number. Cells without an item are skipped, and -1 means the number
// is not listed; the tests use that both as a failure and, after sending, as the expected result.
int rowOf(QTableWidget* g, const QString& nr)
{
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->item(r, 0) && g->item(r, 0)->text() == nr) return r;
    return -1;
}

}  // namespace

// Gives each test one request with one version and one position of 250, already committed. It gets
// no approval date, which is why the window lists it as open and asks before sending it.
class WnEksportWindow : public test::UnitPlanDbFixture {
protected:
    WnEksportWindow()
    {
        db::Connection& c = seed();
        test::RequestSpec r;
        r.idJb = plan.unitPlan;
        r.rokb = s("2011");
        // The number, the date below and the unit's code all return in the export path, where the
        // slash becomes an underscore: 5/2009 turns into 5_2009.
        r.nr = s("5/2009");
        r.dataW = QDate(2011, 3, 15);
        request = test::AddRequest(c, r);
        version = test::AddRequestVersion(c, request, plan.unitPlan, s("2011"), 1);
        test::PositionSpec p{version, plan.taskW, s("600"), s("60016"), s("430"), s("0"), 250, s("W")};
        test::AddPosition(c, p, s("PB_WNIOSEK_J_POZ"));
        // A code with a space lets the tests find the unit by typing "SP", and shows that the
        // space becomes an underscore in the folder name SP_12.
        c.execute(s("UPDATE PB_S_JB SET KOD_JB = 'SP 12' WHERE ID_JB = :J"), {{s("J"), plan.unitPlan}});
        // The window works on a connection of its own and sees only what has been committed.
        c.commit();
    }
    // Registers the openers and clicks the menu item by its name. The callbacks fetch the data
    // module and the rights when asked, so they follow a dm replaced by a later start(), and they
    // hold place by reference, so it has to outlive the call. Done says that the command ran, not
    // that anything was sent: the refused exports below return it too.
    core::TDispatcher::Result command(test::ExportPlace& place)
    {
        RegisterExchangeOpeners(registry,
                                {[this] { return dm.get(); }, [&place] { return &place.params; }, [] { return s("JAN"); }, [this] { return rights.get(); }});
        core::TDispatcher dispatcher(registry, host);
        return dispatcher.ItemClick(s("MMb_Wn_eksport"));
    }
    core::TCommandRegistry registry;
    test::OpenDispatchHost host;
    int request = 0, version = 0;
};

TEST_F(WnEksportWindow, AnUnapprovedRequestApprovedOnTheSpotAndSentThroughTheTree)
{
    test::ExportPlace place(true);
    test::ScopedEnv rec("FAKE_TRANSFER_RECORD", place.record);
    start(plan.project);
    // start() creates the data module, so the institution type can be set only after it.
    dm->TypInst = s("JB");
    // Set at the end of the callback. If the window never opens or the callback leaves early, it
    // stays false and the test fails instead of passing without having checked anything.
    bool reached = false;
    test::WhenModalShown<TfrmWnEksport>([&](TfrmWnEksport& f) {
        f.Export().TransferWait = [](QProcess& p) {
            // Blocks until the transfer process ends or 30 seconds pass, so the checks that follow
            // the click see a finished transfer.
            p.waitForFinished(30000);
            return false;
        };
        EXPECT_EQ(f.windowTitle(), s("Eksport Wniosku"));
        EXPECT_EQ(f.lblCaption->text(), s("Eksport Wniosku"));
        EXPECT_FALSE(f.btnWstecz->isVisible());
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.lblCaption->text(), s("Wybór wniosku"));
        EXPECT_TRUE(f.rbNieWyslane->isChecked());
        hands::TypeIntoList(f.cbJednostka, s("SP"));
        EXPECT_TRUE(f.cbJednostka->currentText().startsWith(s("SP 12"))) << f.cbJednostka->currentText().toStdString();
        const int row = rowOf(f.grdWnioski, s("5/2009"));
        if (row < 0) {
            ADD_FAILURE() << "the request is not listed";
            // Leaving the callback early still has to close the window, or the command that opened
            // it would keep waiting.
            hands::Click(f.btnAnuluj);
            return;
        }
        EXPECT_EQ(f.grdWnioski->item(row, 2)->text(), s("otwarty"));
        EXPECT_EQ(f.grdWnioski->item(row, 3)->text(), s("uchwała"));
        hands::ClickRow(f.grdWnioski, row);
        // Enter in the list neither writes nor closes.
        QTest::keyClick(f.grdWnioski, Qt::Key_Return);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.pages->currentIndex(), 1);
        // The approval question answered "Tak".
        dialogs.answer(ui::Button::Yes);
        // The question is asked during this click, so its answer had to be set beforehand.
        hands::Click(f.btnDalej);
        EXPECT_EQ(dialogs.shown().size(), 1u);
        // The expectation above does not stop the callback, and back() on an empty list is
        // undefined.
        if (dialogs.shown().empty()) {
            hands::Click(f.btnAnuluj);
            return;
        }
        EXPECT_EQ(dialogs.shown().back().text, RequestApprovalQuestion());
        // The safe choice is the default: pressing Enter on the question does not approve the
        // request.
        EXPECT_EQ(dialogs.shown().back().defaultButton, ui::Button::No);
        EXPECT_EQ(f.lblCaption->text(), s("Podsumowanie"));
        // The status already reads "zatwierdzony" although no file has been written, because "Tak"
        // approves the request before the summary is built. The space after the last line break is
        // part of the text.
        EXPECT_EQ(f.memPodsumowanie->toPlainText(), s("Do eksportu wybrano:Wniosek\nRok Budżetowy:2011\nStatus:zatwierdzony\n "));
        hands::Screenshot(f, "frmWnEksport.png");
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.lblCaption->text(), s("Eksport"));
        EXPECT_EQ(f.lblEksport->text(), s("Zakończono eksport"));
        EXPECT_TRUE(f.result.written) << f.result.error.toStdString();
        EXPECT_TRUE(f.btnZakoncz->isVisible());
        EXPECT_FALSE(f.btnDalej->isVisible());
        reached = true;
        hands::Click(f.btnZakoncz);
    });
    EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
    ASSERT_TRUE(reached);
    // Still one dialog, the approval question: the export itself adds no message of its own.
    EXPECT_EQ(dialogs.shown().size(), 1u) << dialogs.texts().join(s("|")).toStdString();
    // Unit code, year and document kind make the folders, then one folder for each request.
    // Comparing the whole list also shows that no second file was left behind.
    EXPECT_EQ(place.filesUnder(place.exportDir()),
              QStringList{place.exportDir() + s("/SP_12/2011/Wniosek/Wniosek_nr_5_2009_z_2011_03_15/SP_12_Wniosek_nr_5_2009_z_2011_03_15.xml")});
    EXPECT_FALSE(place.recorded().isEmpty());
    const QVariantMap w{{s("W"), request}};
    // Approval has to show in DATAZATW of both the request and its version, and sending in DATAWYS
    // of the request.
    EXPECT_FALSE(committed(s("SELECT DATAZATW FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), w).isNull());
    EXPECT_FALSE(committed(s("SELECT DATAWYS FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), w).isNull());
    EXPECT_FALSE(committed(s("SELECT DATAZATW FROM PB_WNIOSEK_J WHERE IDSPRAW = :V"), {{s("V"), version}}).isNull());

    // Listed under "Wysłane" afterwards.
    dialogs.clear();
    test::WhenModalShown<TfrmWnEksport>([&](TfrmWnEksport& f) {
        hands::Click(f.btnDalej);
        hands::TypeIntoList(f.cbJednostka, s("SP"));
        // The page opens on the requests not yet sent, so the one just exported has to be missing
        // until the other radio button is chosen.
        EXPECT_LT(rowOf(f.grdWnioski, s("5/2009")), 0);
        // A click on the button's mark (its middle lies beside its short caption).
        QTest::mouseClick(f.rbWyslane, Qt::LeftButton, {}, QPoint(6, f.rbWyslane->height() / 2));
        EXPECT_TRUE(f.rbWyslane->isChecked());
        const int row = rowOf(f.grdWnioski, s("5/2009"));
        EXPECT_GE(row, 0);
        // Guarded because item() gives a null pointer for row -1, and the expectation above lets
        // the callback go on.
        if (row >= 0) EXPECT_EQ(f.grdWnioski->item(row, 2)->text(), s("wysłany do rozpatrzenia"));
        hands::Screenshot(f, "frmWnEksport_wyslane.png");
        hands::Click(f.btnAnuluj);
    });
    EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
}

// The fixture's request belongs to another unit, so the list for JB12 is empty. "Dalej" then has
// nothing to take: it gives one message and stays on page 1.
TEST_F(WnEksportWindow, WithoutARequestTheSelectionPageStays)
{
    test::ExportPlace place(false);
    start(plan.project);
    dm->TypInst = s("JB");
    test::WhenModalShown<TfrmWnEksport>([&](TfrmWnEksport& f) {
        hands::Click(f.btnDalej);
        hands::TypeIntoList(f.cbJednostka, s("JB12"));
        EXPECT_EQ(f.grdWnioski->rowCount(), 0);
        hands::Click(f.btnDalej);
        EXPECT_EQ(f.pages->currentIndex(), 1);
        EXPECT_EQ(dialogs.texts(), QStringList{s("Wybierz wniosek do eksportu!")});
        hands::Click(f.btnAnuluj);
    });
    EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
}

// The organ's list of its decisions shows each request's status and dates whole, the longest
// status ("przyjęty - decyzja wysłana") and the last column ("Data zatw.") among them.
TEST_F(WnEksportWindow, TheListShowsTheDecisionsStatusesAndDatesWhole)
{
    db::Connection& c = seed();
    test::RequestSpec r;
    r.idJb = plan.unitPlan;
    r.rokb = s("2011");
    r.nr = s("7/2011");
    // Status 9, with the dates below, is what the list words as "przyjęty - decyzja wysłana".
    r.status = 9;
    r.idUchwaly = plan.correction;
    // The four dates differ, so a column showing the wrong one is noticed: column 6 has to show 21
    // March, the approval date, not 20, 22 or 30 March.
    r.dataW = QDate(2011, 3, 20);
    r.dataZatw = QDate(2011, 3, 21);
    r.dataWys = QDate(2011, 3, 22);
    r.dataWysJst = QDate(2011, 3, 30);
    // No position is added, as this test only looks at the list and exports nothing.
    test::AddRequestVersion(c, test::AddRequest(c, r), plan.unitPlan, s("2011"), 1);
    c.commit();
    test::ExportPlace place(false);
    start(plan.project);
    dm->TypInst = s("JST");
    bool reached = false;
    test::WhenModalShown<TfrmWnEksport>([&](TfrmWnEksport& f) {
        hands::Activate(f);
        hands::Click(f.btnDalej);
        hands::TypeIntoList(f.cbJednostka, s("SP"));
        // A click on the radio button's circle.
        QTest::mouseClick(f.rbWyslane, Qt::LeftButton, {}, QPoint(6, f.rbWyslane->height() / 2));
        EXPECT_TRUE(f.rbWyslane->isChecked());
        const int row = rowOf(f.grdWnioski, s("7/2011"));
        EXPECT_GE(row, 0);
        if (row >= 0) {
            EXPECT_EQ(f.grdWnioski->item(row, 2)->text(), s("przyjęty - decyzja wysłana"));
            EXPECT_EQ(f.grdWnioski->item(row, 6)->text(), s("21.03.2011"));
            // The faults are joined into one text and compared with an empty one, so a failure
            // prints what is wrong in the window.
            EXPECT_EQ(test::WindowFaults(&f).join(QLatin1Char('\n')).toStdString(), "");
            hands::Screenshot(f, "frmWnEksport_organ.png");
            reached = true;
        }
        hands::Click(f.btnAnuluj);
    });
    EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
    EXPECT_TRUE(reached);
}

// "Wyślij wniosek" approves the request it sends when asked and marks it sent: an operator who may
// not approve requests is told so at "Tak" and approves nothing; one who only reads the requests
// sends nothing; neither leaves a file or a mark, every table as it was.
TEST_F(WnEksportWindow, AnOperatorWhoMayNotApproveOrWriteTheRequestSendsNothing)
{
    test::ExportPlace place(true);
    test::ScopedEnv rec("FAKE_TRANSFER_RECORD", place.record);
    // The refusal quotes the right by its label, so the expected text takes the label from the
    // database instead of repeating it here.
    const auto rightText = [&](const char* code) { return test::RightLabel(seed(), QLatin1String(code)); };
    const QString prefix = s("Nie można wysłać dokumentu. Operator nie ma uprawnienia do zapisu: ");
    const QString suffix = s(". Nic nie zostało zapisane.");
    const struct {
        const char* who;
        int id;
        bool approved;    // the request approved beforehand (else "Tak" approves it on the way)
        // The two messages differ by where the export stops. A refusal at "Tak" stands alone,
        // while one met during the writing comes after the general export error and a line break.
        QString refusal;
    } operators[] = {
        {"an operator who may not approve requests", test::AddProfiledOperator(seed(), s("BEZZATW"), {true, true, {s("P_Wz")}}), false,
         prefix + rightText("P_Wz") + suffix},
        {"an operator who only reads the requests", test::AddProfiledOperator(seed(), s("BEZWN"), {true, true, {s("P_W")}}), true,
         kRequestExportError + s("\n") + prefix + rightText("P_W") + suffix},
    };
    for (const auto& o : operators) {
        SCOPED_TRACE(o.who);
        // This approval is committed and stays for later rows, so an operator who needs the
        // request unapproved has to come before this one in the table.
        if (o.approved) {
            auto d = desk();
            d->execute(s("UPDATE PB_WNIOSKI SET DATAZATW = DATE '2011-03-16' WHERE ID_WNIOSKU = :W"), {{s("W"), request}});
            d->commit();
            d->close();
        }
        // The previous operator's data module goes before start() makes one for the next operator.
        dm.reset();
        start(plan.project, s("2011"), o.id);
        dm->TypInst = s("JB");
        auto committedDesk = desk();
        // Taken after the approval above and after the start, so the comparison at the end covers
        // only what the window did.
        const auto before = test::TableChecksums(*committedDesk);
        dialogs.clear();
        test::WhenModalShown<TfrmWnEksport>([&](TfrmWnEksport& f) {
            hands::Click(f.btnDalej);
            hands::TypeIntoList(f.cbJednostka, s("SP"));
            const int row = rowOf(f.grdWnioski, s("5/2009"));
            if (row < 0) {
                ADD_FAILURE() << "the request is not listed";
                hands::Click(f.btnAnuluj);
                return;
            }
            hands::ClickRow(f.grdWnioski, row);
            dialogs.answer(ui::Button::Yes);
            hands::Click(f.btnDalej);
            // One script serves both operators: the first is stopped at the question and never
            // sees the summary, the second reaches it and is refused on this further click.
            if (f.isVisible() && f.lblCaption->text() == s("Podsumowanie")) hands::Click(f.btnDalej);
            // Closes the window on whichever page the refusal left it, so that the command can
            // return.
            if (f.isVisible()) f.reject();
        });
        EXPECT_EQ(command(place), core::TDispatcher::Result::Done);
        // Only the last dialog is compared, because the first operator is shown the approval
        // question before the refusal.
        EXPECT_EQ(dialogs.texts().last().toStdString(), o.refusal.toStdString()) << dialogs.texts().join(s("|")).toStdString();
        EXPECT_EQ(place.filesUnder(place.exportDir()), QStringList{});
        // Joining the names of the changed tables makes a failure say which table was written to.
        EXPECT_EQ(test::ChangedTables(before, test::TableChecksums(*committedDesk)).join(QLatin1Char(' ')).toStdString(), "");
        committedDesk->close();
    }
}
