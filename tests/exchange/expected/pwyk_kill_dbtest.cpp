// An expected-execution import killed between two stored positions, as by a power cut or the
// task manager: the organ's database afterwards holds exactly what it held before (no document, no
// unit part, no position of the run), and the same file imported again goes through. The import
// runs in a child process of its own, on the organ's database, with a main module and settings of
// its own, and is killed with SIGKILL once its first position is stored.
#include "../PWykFixture.h"
#include "exchange/expected/PWykExport.h"
#include "exchange/expected/PWykImport.h"
#include "support/ChildProcess.h"
#include "support/ScriptedReconcileUi.h"

#include <QFileInfo>
#include <QProcess>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

bool noWait(QProcess& p)
{
    p.waitForFinished(-1);
    return false;
}

// Walks the import's pages on `desk` up to the last one and runs it; the last page's text.
QString runImport(test::ExchangeDesk& desk, const QString& file, const std::function<void(int)>& afterPosition)
{
    test::ScriptedReconcileUi ui;
    desk.start();
    QString result;
    {  // the wizard ends (rolling back what it left open) before the module goes
        TPWykImportController w(*desk.dm, *desk.params, ui, QStringLiteral("JAN"));
        w.Open();
        w.Next();
        w.fileName = file;
        if (!w.Next()) return QStringLiteral("refused");
        w.ChooseFileStatus(false);
        w.Next();
        if (w.Page() == kPWykImportUnitPart) w.Next();
        w.Next();
        w.afterPosition = afterPosition;
        result = w.Run();
    }
    desk.stop();
    return result;
}

}  // namespace

// Run only as the child of the test below: the organ's desk on the parent's database.
TEST(PWykKillChild, ChildImportsUntilKilled)
{
    if (!test::IsChild("ChildImportsUntilKilled")) GTEST_SKIP() << "the child of AnImportKilledBetweenPositionsLeavesTheOrganAsItWas";
    test::ExchangeDesk organ;
    organ.configure(2002, false);
    const QFileInfo db(qEnvironmentVariable("TARVO_CHILD_DB"));
    organ.cfg.DBPath = db.absolutePath() + QLatin1Char('/');
    organ.cfg.DBBase = db.fileName();
    organ.user = qEnvironmentVariableIntValue("TARVO_CHILD_USER");
    runImport(organ, qEnvironmentVariable("TARVO_CHILD_FILE"), [](int position) {
        test::TellParent(QStringLiteral("stored %1").arg(position));
        test::WaitToBeKilled();
    });
    ADD_FAILURE() << "the import ended before its first position was stored";
}

class PWykKill : public test::PWykExchange {};

TEST_F(PWykKill, AnImportKilledBetweenPositionsLeavesTheOrganAsItWas)
{
    // A's part of SP 12 (two positions) as a file.
    A.start();
    TPWykExportController w(*A.dm, *A.params);
    w.TransferWait = noWait;
    w.Open();
    w.Next();
    for (size_t r = 0; r < w.Documents().size(); ++r)
        if (w.Documents()[r].id == document) w.documentRow = int(r);
    w.Next();
    w.chosenUnit = sp12[&A];
    w.Next();
    w.Next();
    const TPWykExportOutcome out = w.WriteExportFile();
    A.stop();
    ASSERT_TRUE(out.Ok() && out.written.size() == 1) << out.failures.join(QLatin1Char('|')).toStdString();
    const QString file = out.written.first();

    // The organ's desk lets go of its database: the child attaches it alone.
    B.seedConn.reset();
    const QStringList before = B.contents();
    QTemporaryDir locks;
    test::ChildProcess child;
    QProcessEnvironment env;
    env.insert(QStringLiteral("TARVO_CHILD_DB"), B.db.path());
    env.insert(QStringLiteral("TARVO_CHILD_FILE"), file);
    env.insert(QStringLiteral("TARVO_CHILD_USER"), QString::number(B.user));
    child.Start(QStringLiteral("PWykKillChild.ChildImportsUntilKilled"), locks.filePath(QStringLiteral("engine")), env);
    ASSERT_TRUE(child.WaitFor(QStringLiteral("stored 0"), 180000)) << child.Output().join(QLatin1Char('\n')).toStdString()
                                                                    << child.Errors().toStdString();
    child.Kill();
    EXPECT_TRUE(child.Crashed());

    EXPECT_EQ(B.contents().join(QLatin1Char('\n')).toStdString(), before.join(QLatin1Char('\n')).toStdString());
    // The same file again: the document of 31 March with SP 12's two positions.
    ASSERT_EQ(runImport(B, file, {}), kPWykImported);
    const QStringList after = B.contents();
    EXPECT_EQ(after.filter(QStringLiteral("|801|80101|")).size(), 2) << after.join(QLatin1Char('\n')).toStdString();
}
