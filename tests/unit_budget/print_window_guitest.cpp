// The unit budget print window offscreen: its controls follow the kind, and its picture.
#include "PrintFixture.h"
#include "support/TestDatabase.h"

#include "unit_budget/frmBudzetJdruk.h"

#include "platform/ui/DialogService.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarvo::test {
namespace {

using namespace unit_budget;

class PrintWindowGui : public PrintDbFixture {};

TEST_F(PrintWindowGui, KindsDriveTheControlsAndTheWindowIsPictured)
{
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped(&dialogs);
    start(plan.budget);
    ASSERT_TRUE(selectResolution(plan.budget));
    QTemporaryDir dir;
    const QDir src(sourceDir() + QStringLiteral("/reports"));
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
    EXPECT_FALSE(w.chStan->isHidden());
    w.rgDruk->button(2)->click();
    EXPECT_EQ(logic.Przeplyw, "PR");
    EXPECT_TRUE(w.cbPoziom->isHidden());
    EXPECT_TRUE(w.chStan->isHidden());
    w.rgDruk->button(4)->click();
    EXPECT_FALSE(w.chWpi->isHidden());
    w.rgDruk->button(1)->click();
    EXPECT_EQ(w.lstFmt->count(), 1);
    w.cbPostac->setCurrentIndex(2);
    w.ReadControls();
    EXPECT_EQ(logic.Variables().value("PgFtNum_Format"), QVariant(2));
    EXPECT_TRUE(w.grab().save(buildDir() + QStringLiteral("/frmBudzetJdruk.png")));
    EXPECT_TRUE(dialogs.shown().empty());
}

}  // namespace
}  // namespace tarvo::test
