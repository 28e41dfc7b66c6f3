// The request print window offscreen: its items and bands, the memo commands, the opener through the
// command registry, and its picture.
#include "unit_budget/print/PrintFixture.h"
#include "support/Accounts.h"
#include "support/ModalShown.h"
#include "support/WindowHands.h"
#include "support/TestDatabase.h"

#include "unit_budget/print/frmBudzetJdruk.h"
#include "unit_budget/print/frmWnioskiDruk.h"

#include "core/mainwindow/CommandRegistry.h"
#include "platform/report/Report.h"
#include "platform/ui/DialogService.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace tarvo::test {
namespace {

using namespace unit_budget;

// Window tests run against a scripted dialog service, so messages are recorded in shown() and a
// test can count them or read their text instead of waiting for an operator.
class RequestPrintWindowGui : public PrintDbFixture {
protected:
    ui::ScriptedDialogService dialogs;
    // Declared after dialogs because it takes its address: members are built in this order and
    // destroyed in reverse, so the scope ends while the service still exists.
    ui::ScopedDialogService scoped{&dialogs};
};

TEST_F(RequestPrintWindowGui, ItemsBandsAndMemoCommandsAndTheWindowIsPictured)
{
    TBudzetJdrukEnv env = printEnv(plan.correction);
    TWnioskiDrukLogic logic(env, plan.requestOpenV1, plan.unitPlan);
    ASSERT_TRUE(logic.Open());
    TfrmWnioskiDruk w(logic);
    w.resize(980, 560);
    w.show();
    EXPECT_EQ(w.windowTitle(), "Wydruki");
    // ASSERT rather than EXPECT, since button(3) and button(4) are dereferenced next and a null
    // button would crash the whole run.
    ASSERT_EQ(w.rgDruk->buttons().size(), 5);
    EXPECT_EQ(w.rgDruk->button(3)->text(), "Jednostka budżetowa");
    EXPECT_EQ(w.rgDruk->button(4)->text(), "Przychody i rozchody");
    // isHidden() reads the widget's own hidden state and so tells a band that was switched off
    // from one whose parent is not on screen. The environment here leaves service mode and typJst
    // as printEnv gives them.
    EXPECT_TRUE(w.gbSql->isHidden());
    EXPECT_TRUE(w.gbCzesci->isHidden());
    EXPECT_FALSE(w.chGrosze->isHidden());
    EXPECT_FALSE(w.chKodyZ->isHidden());
    EXPECT_TRUE(w.memNag0->toPlainText().startsWith("Wniosek nr W/1/2011"));
    // A real click, so the path from the radio button to the logic is tried: ReportKind and the
    // list of formats must both follow it.
    w.rgDruk->button(3)->click();
    EXPECT_EQ(logic.ReportKind, 3);
    EXPECT_EQ(w.lstFmt->count(), 1);

    // The memo's commands: a placeholder at the cursor, a standard text saved and read back.
    w.memNag1->setPlainText("Sprawa ");
    // setPlainText leaves the cursor at the start, so without this move the placeholder would land
    // in front of "Sprawa ".
    w.memNag1->moveCursor(QTextCursor::End);
    w.InsertPlaceholder(w.memNag1, "<NR_W>");
    // The header field already holds the new text, although the test has not called ReadControls:
    // editing the memo is enough to update the logic.
    EXPECT_EQ(logic.memNag.FieldByName("Nag1").AsString(), "Sprawa <NR_W>");
    w.SaveStdText(w.memNag1, 1);
    // A different text is put in first, so that the saved one can only come back through the load.
    w.memNag1->setPlainText("inna");
    w.LoadStdText(w.memNag1, 1);
    EXPECT_EQ(w.memNag1->toPlainText(), "Sprawa <NR_W>");
    // Nothing was saved here under number 2, and loading it must leave the memo as it is, not
    // empty it.
    w.LoadStdText(w.memNag1, 2);
    EXPECT_EQ(w.memNag1->toPlainText(), "Sprawa <NR_W>");
    EXPECT_TRUE(w.grab().save(buildDir() + QStringLiteral("/frmWnioskiDruk.png")));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(RequestPrintWindowGui, ServiceModeShowsTheSqlBandAndPartsForTypJstM)
{
    TBudzetJdrukEnv env = printEnv(plan.correction);
    // Both values are set before the logic is built from env; with them the SQL band and the parts
    // band, hidden in the test above, are shown.
    env.serviceMode = true;
    env.typJst = "M";
    TWnioskiDrukLogic logic(env, plan.requestOpenV1, plan.unitPlan);
    ASSERT_TRUE(logic.Open());
    TfrmWnioskiDruk w(logic);
    w.show();
    EXPECT_FALSE(w.gbSql->isHidden());
    EXPECT_FALSE(w.gbCzesci->isHidden());
    EXPECT_EQ(w.cbSqlName->count(), 8);
    // Unticking one part while the other is unticked ticks the other again.
    w.chGminna->setChecked(false);
    w.chPowiatowa->setChecked(false);
    EXPECT_TRUE(w.chGminna->isChecked());
    // The print is started on the logic directly, not by a button, so the window is first told to
    // read its controls.
    w.ReadControls();
    report::Report r;
    ASSERT_TRUE(logic.Print(r, {}));
    w.ShowSql("qryBOPoZJB");
    // Parameter values are listed under the statement as NAME:=value; the version printed here
    // gives 0 for ID_W_UCHWALY.
    EXPECT_TRUE(w.memSql->toPlainText().contains("ID_W_UCHWALY:=0"));
}

TEST_F(RequestPrintWindowGui, RegistryOpensTheWindowAndBothZeroIdsWarn)
{
    TBudzetJdrukEnv env = printEnv(plan.correction);
    core::TCommandRegistry registry;
    RegisterPrintWindows(registry, [env] { return env; });
    ASSERT_TRUE(registry.IsRegistered("ShowWnioskiDruk"));
    registry.Open("ShowWnioskiDruk", {0, 0});
    // Exactly one message for the ids {0, 0}; the ASSERT also guards the index on the next line.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, " Nie ma nic do drukowania !!! ");
    bool shown = false;
    // Set up before Open, because a modal window keeps the call from returning until it is closed.
    // The handler closes it with reject(); the flag proves that the handler ran, as otherwise its
    // expectation would be skipped silently.
    WhenModalShown<TfrmWnioskiDruk>([&](TfrmWnioskiDruk& w) {
        shown = true;
        EXPECT_EQ(w.Logic().IdSpraw, plan.requestOpenV1);
        w.reject();
    });
    registry.Open("ShowWnioskiDruk", {plan.requestOpenV1, plan.unitPlan});
    EXPECT_TRUE(shown);
}

// The memo's right click: "Zapisz tekst standardowy" is offered to the operator who writes the
// requests ("Wnioski" read and write) and stores the shared row; a reader of them gets "Wczytaj
// tekst standardowy" alone and no row is stored. The rows read back by the test's own SQL.
TEST_F(RequestPrintWindowGui, OnlyWhoWritesTheRequestsIsOfferedToSaveAStandardText)
{
    const std::vector<ReaderOrWriter> cases = ReaderAndWriterOf(seed(), "P_W");
    // Committed before the rights are read through dm->DB, since the operators and their rights
    // come from the seed's own transaction.
    seed().commit();
    const QString stored = QStringLiteral("SELECT COUNT(*) FROM PB_S_STD_T WHERE KOD_GRP = 'Wn' AND KOD_STD = 'Nag1_2' AND TRESC_STD = :T");
    const QString all = QStringLiteral("SELECT COUNT(*) FROM PB_S_STD_T WHERE KOD_GRP = 'Wn'");
    // The count is taken as a base, so standard texts already in the table do not disturb the
    // final comparison.
    const int before = committed(all).toInt();
    for (const ReaderOrWriter& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        TBudzetJdrukEnv env = printEnv(plan.correction);
        core::TRights as(dm->DB);
        as.OpenUserRights(c.op);
        // The right is worked out from the operator's loaded rights and must be in env before the
        // logic is built from it.
        env.writesRequests = RequestsWritable(&as);
        TWnioskiDrukLogic logic(env, plan.requestOpenV1, plan.unitPlan);
        ASSERT_TRUE(logic.Open());
        TfrmWnioskiDruk w(logic);
        w.show();
        hands::Activate(w);
        const hands::StdTextMenu menu = hands::SaveStdTextThroughMenu(w.memNag1, w.memNag1->viewport(), c.typed, c.writes);
        EXPECT_EQ(menu.items.contains(QStringLiteral("Zapisz tekst standardowy")), c.writes) << menu.items.join('|').toStdString();
        EXPECT_TRUE(menu.items.contains(QStringLiteral("Wczytaj tekst standardowy")));
        EXPECT_EQ(menu.saved, c.writes);
        // Looks for this operator's own text under Nag1_2, so the row left by one case cannot be
        // mistaken for the row of another.
        EXPECT_EQ(committed(stored, {{QStringLiteral("T"), c.typed}}).toInt(), c.writes ? 1 : 0);
        w.close();
    }
    // One more row over both passes: the writer added a single row, and the reader added none,
    // under any other KOD_STD either.
    EXPECT_EQ(committed(all).toInt(), before + 1);
    EXPECT_TRUE(dialogs.shown().empty());
}

}  // namespace
}  // namespace tarvo::test
