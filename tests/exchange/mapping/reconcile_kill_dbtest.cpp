// An import killed half-way, as by a power cut or the task manager: the organ's database
// afterwards holds exactly what it held before (no pair, no task, no version of the run), and the
// same file imported again goes through. The import runs in a child process of its own, which is
// killed with SIGKILL after its 1000th pair.
#include "exchange/codec/PlanFile.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/mapping/ReconcileEngine.h"
#include "platform/db/Connection.h"
#include "support/Builders.h"
#include "support/ChildProcess.h"
#include "support/ScriptedReconcileUi.h"
#include "support/TwoInstallations.h"

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

constexpr int kTasks = 2000;
constexpr int kKillAt = 1000;
const QDate kToday(2011, 3, 15);
const QString kRegon = QStringLiteral("123456785");

// The sender's file: its unit, and 2000 task versions. Every fifth task has the code of one of the
// organ's tasks (paired and overwritten), every seventh travels in a second version, every tenth
// has the previous task as its parent.
void writeSenderFile(const QString& path, int sender)
{
    TExchangeTable units = MakePlanTable(PlanDataset(kPlanUnit));
    const int u = units.AppendRow();
    units.SetValue(u, u"ID_JB", 17);
    units.SetValue(u, u"ID_SRC", sender);
    units.SetValue(u, u"REGON", kRegon);
    units.SetValue(u, u"NAZWA", QStringLiteral("Szkoła nadawcy"));
    TExchangeTable tasks = MakePlanTable(PlanDataset(kPlanTasks));
    int rows = 0;
    for (int i = 0; rows < kTasks; ++i) {
        for (int zhist = 1; zhist <= (i % 7 == 0 ? 2 : 1) && rows < kTasks; ++zhist, ++rows) {
            const int r = tasks.AppendRow();
            tasks.SetValue(r, u"ID_ZADANIA", 10000 + i);
            tasks.SetValue(r, u"KOD_Z", QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0')));
            tasks.SetValue(r, u"ID_ZHIST", zhist);
            tasks.SetValue(r, u"NAZWA", QStringLiteral("Zadanie %1 w wersji %2").arg(i).arg(zhist));
            tasks.SetValue(r, u"ZAD_LEVEL", 1);
            tasks.SetValue(r, u"PRZEPLYW", QStringLiteral("W"));
            tasks.SetValue(r, u"TYP_RF", QStringLiteral("R"));
            tasks.SetValue(r, u"DATAH_OD", zhist == 1 ? QDate(2001, 1, 1) : QDate(2011, 2, 1));
            tasks.SetValue(r, u"DATAH_DO", QDate(2080, 12, 31));
            tasks.SetValue(r, u"ID_UCHWALY", 0);
            if (i % 10 == 9) tasks.SetValue(r, u"ZAD_PARENT", 10000 + i - 1);
        }
    }
    TXMLDataset file;
    file.SetDataSet(0, &units, QLatin1String(PlanDataset(kPlanUnit).name));
    file.SetDataSet(1, &tasks, QLatin1String(PlanDataset(kPlanTasks).name));
    file.SaveToFile(path);
}

// One import of the file's tasks in one transaction; the pairs it wrote.
int importTasks(db::Connection& conn, const QString& path, const std::function<void(int)>& afterPair)
{
    TExchangeTable units = MakePlanTable(PlanDataset(kPlanUnit));
    TExchangeTable tasks = MakePlanTable(PlanDataset(kPlanTasks));
    TXMLDataset file;
    file.SetDataSet(0, &units, QLatin1String(PlanDataset(kPlanUnit).name));
    file.SetDataSet(1, &tasks, QLatin1String(PlanDataset(kPlanTasks).name));
    file.LoadFromFile(path);
    int pairs = 0;
    TReconcileContext c;
    c.mapping = {FileValue(units, 0, "ID_SRC").toInt(), QStringLiteral("JANKOWALSKI"), kToday, [&](int n) {
                     pairs = n;
                     if (afterPair) afterPair(n);
                 }};
    c.resolutionDate = kToday;
    test::ScriptedReconcileUi ui;
    TImportTransaction tx(conn);
    if (!tx.Begin()) return -1;
    TReconcileEngine engine(conn, ui, {}, c);
    const int unit = engine.IdentifySenderUnit(units);
    if (!unit || !engine.ReconcileTasks(tasks, unit, nullptr, nullptr, false, false)) return -1;
    tx.Commit();
    return pairs;
}

}  // namespace

// Run only as the child of the test below.
TEST(ReconcileKill, ChildImportsUntilKilled)
{
    if (!test::IsChild("ChildImportsUntilKilled")) GTEST_SKIP() << "the child of AnImportKilledHalfWayLeavesNothingAndARerunSucceeds";
    auto conn = test::openDatabase(qEnvironmentVariable("TARVO_CHILD_DB"));
    importTasks(*conn, qEnvironmentVariable("TARVO_CHILD_FILE"), [](int pairs) {
        if (pairs < kKillAt) return;
        test::TellParent(QString::number(pairs));
        test::WaitToBeKilled();
    });
    ADD_FAILURE() << "the import ended before its pair " << kKillAt;
}

TEST(ReconcileKill, AnImportKilledHalfWayLeavesNothingAndARerunSucceeds)
{
    test::TwoInstallations two;
    const QString file = two.transferStore() + QStringLiteral("/zadania.xml");
    writeSenderFile(file, two.A.idSrc);
    QStringList before;
    {
        auto b = two.B.connect();
        test::AddUnitType(*b, QStringLiteral("JB"), QStringLiteral("Jednostka"));
        const int unit = test::AddUnit(*b, {QStringLiteral("JB01"), QStringLiteral("JB"), QStringLiteral("Szkoła"), 0, {}, {}, false, kRegon});
        for (int i = 0; i < 400; i += 5)
            test::AddTask(*b, {unit, QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("Własne")});
        // An earlier sender's pair, which the run must not touch either.
        b->execute(QStringLiteral("INSERT INTO PB_MAPOWANIE (ID_MAP, ID_ZRODLA, ID_ZEWN, ID_WLASNY, ID_ZHIST_Z, ID_ZHIST_W)"
                                  " SELECT 0, 3003, 1, MIN(ID_ZADANIA), 1, 1 FROM PB_ZADANIA"));
        b->commit();
        before = test::NaturalContents(*b);
    }
    QTemporaryDir locks;
    test::ChildProcess child;
    QProcessEnvironment env;
    env.insert(QStringLiteral("TARVO_CHILD_DB"), two.B.db.path());
    env.insert(QStringLiteral("TARVO_CHILD_FILE"), file);
    child.Start(QStringLiteral("ReconcileKill.ChildImportsUntilKilled"), locks.filePath(QStringLiteral("engine")), env);
    ASSERT_TRUE(child.WaitFor(QString::number(kKillAt), 180000)) << child.Output().join(QLatin1Char('\n')).toStdString()
                                                                  << child.Errors().toStdString();
    child.Kill();
    EXPECT_TRUE(child.Crashed());

    auto b = two.B.connect();
    EXPECT_EQ(test::CompareContents(before, test::NaturalContents(*b)), QStringList{});
    b->rollback();  // the reading done; an import starts only on a connection without pending work
    // The same file again: every version paired, the organ's tasks overwritten, the rest added.
    ASSERT_EQ(importTasks(*b, file, {}), kTasks);
    auto check = two.B.connect();
    EXPECT_EQ(check->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE WHERE ID_ZRODLA = 1001")).toInt(), kTasks);
    EXPECT_EQ(check->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE KOD_Z STARTING WITH 'K'")).toInt(), kTasks);
    EXPECT_EQ(check->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE NAZWA = 'Własne'")).toInt(), 0);
    EXPECT_EQ(check->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE WHERE ID_ZRODLA = 3003")).toInt(), 1);
}
