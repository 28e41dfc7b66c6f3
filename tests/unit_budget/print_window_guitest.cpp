// The unit budget print window offscreen: its controls follow the kind, and its picture.
#include "PrintFixture.h"
#include "support/TestDatabase.h"

#include "unit_budget/frmBudzetJdruk.h"

#include "platform/report/Report.h"
#include "platform/ui/DialogService.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarvo::test {
namespace {

using namespace unit_budget;

class PrintWindowGui : public PrintDbFixture {};

// The window is built on a logic that is already open, and buttons are then clicked the way a user
// would, so the window's own handlers hide and show the controls. The dialogs are scripted with no
// answers queued, and the last check requires that none appeared.
TEST_F(PrintWindowGui, KindsDriveTheControlsAndTheWindowIsPictured)
{
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped(&dialogs);
    start(plan.budget);
    ASSERT_TRUE(selectResolution(plan.budget));
    QTemporaryDir dir;
    const QDir src(sourceDir() + QStringLiteral("/reports"));
    // The report files are copied to a temporary directory, so the form path and the ini path
    // given to the logic both lead there and not into the source tree.
    for (const QString& f : src.entryList(QDir::Files)) QFile::copy(src.filePath(f), dir.filePath(f));
    TBudzetJdrukEnv env;
    env.db = &dm->DB;
    env.current = UchwalaOf(dm->qryUchwaly);
    env.currentUnit = plan.unitPlan;
    env.frmPath = dir.path() + QLatin1Char('/');
    env.programIni = dir.filePath(QStringLiteral("tarvo.ini"));
    TBudzetJdrukLogic logic(env, budgetAdopted, plan.unitPlan);
    ASSERT_TRUE(logic.Open());
    TfrmBudzetJdruk w(logic);
    w.resize(980, 620);
    w.show();
    EXPECT_EQ(w.windowTitle(), "Wydruki");
    EXPECT_FALSE(w.cbPokaz->isEnabled());
    EXPECT_EQ(w.cbPokaz->currentText(), "Wszystkie ");
    EXPECT_EQ(w.cbPoziom->count(), 9);
    // isHidden() tells whether the control itself was hidden, so the check does not depend on
    // whether its parents are on screen.
    EXPECT_FALSE(w.chStan->isHidden());
    w.rgDruk->button(2)->click();
    EXPECT_EQ(logic.Przeplyw, "PR");
    EXPECT_TRUE(w.cbPoziom->isHidden());
    EXPECT_TRUE(w.chStan->isHidden());
    w.rgDruk->button(4)->click();
    EXPECT_FALSE(w.chWpi->isHidden());
    w.rgDruk->button(1)->click();
    EXPECT_EQ(w.lstFmt->count(), 1);
    // Changing the combo box is not relied on to reach the logic; ReadControls() is called before
    // the print variable is expected to be 2.
    w.cbPostac->setCurrentIndex(2);
    w.ReadControls();
    EXPECT_EQ(logic.Variables().value("PgFtNum_Format"), QVariant(2));
    EXPECT_TRUE(w.grab().save(buildDir() + QStringLiteral("/frmBudzetJdruk.png")));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(PrintWindowGui, DatesNoteAndServiceSqlBand)
{
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped(&dialogs);
    TBudzetJdrukEnv env = printEnv(plan.correction);
    env.serviceMode = true;
    TBudzetJdrukLogic logic(env, plan.correctionV1, plan.unitPlan);
    ASSERT_TRUE(logic.Open());
    // The parameter is set and the row chosen before the window exists, because the label is
    // checked right after construction.
    logic.KindRows[0].param = "g1";
    logic.ChooseRow(0);
    TfrmBudzetJdruk w(logic);
    w.show();
    EXPECT_FALSE(w.gbParFmt->isHidden());
    EXPECT_FALSE(w.gbSql->isHidden());
    EXPECT_EQ(w.lblParam->text(), "g1");
    EXPECT_TRUE(w.memNote->isHidden());
    // The same call opens and closes the note: the first shows its six lines, the second hides it
    // again.
    w.ToggleDatesNote();
    ASSERT_FALSE(w.memNote->isHidden());
    const QStringList note = w.memNote->toPlainText().split('\n');
    ASSERT_EQ(note.size(), 6);
    EXPECT_EQ(note[0], "Stan na dzień:            " + env.current.dataU.toString("dd.MM.yyyy"));
    EXPECT_TRUE(note[3].startsWith("Wykonanie za ub. rok: z dnia     "));
    w.ToggleDatesNote();
    EXPECT_TRUE(w.memNote->isHidden());

    // Before anything is printed the query has no active mark. After Print() the same call shows
    // ACTIVE and a text that includes the bound version id.
    w.ShowSql("qryBO");
    EXPECT_TRUE(w.lblActive->text().isEmpty());
    w.ReadControls();
    report::Report r;
    ASSERT_TRUE(logic.Print(r));
    w.ShowSql("qryBO");
    EXPECT_EQ(w.lblActive->text(), "ACTIVE");
    EXPECT_TRUE(w.memSql->toPlainText().contains("\n/*\n--------------------\n\n")) << w.memSql->toPlainText().toStdString();
    EXPECT_TRUE(w.memSql->toPlainText().contains(QString("IDSPRAW:=%1").arg(plan.correctionV1)));
    w.ShowSql("dtmMain.qryRob");
    EXPECT_TRUE(w.memSql->toPlainText().isEmpty());
    w.pages->setCurrentIndex(0);
    EXPECT_TRUE(dialogs.shown().empty());
}

}  // namespace
}  // namespace tarvo::test
