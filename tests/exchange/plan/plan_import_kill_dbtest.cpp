// A plan import killed half-way, as by a power cut: the import runs in a child process of its own,
// which is killed with SIGKILL after its 2000th stored position. B afterwards holds exactly what it
// held before (no version, position, cost row, remark, pair or dictionary row of the run), and the
// same file imported again goes through.
#include "../PlanImportPlace.h"
#include "support/ChildProcess.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

constexpr int kPositions = 2400;
constexpr int kKillAt = 2000;

// Every row of B that an import writes to, counted, with the dictionaries and pairs by natural keys.
QStringList contents(db::Connection& b)
{
    QStringList l = test::NaturalContents(b);
    for (const char* t : {"PB_BUDZET_J", "PB_BUDZET_J_POZ", "PB_ZADANIA_K", "PB_UWAGI", "PB_UCHWALY", "PB_BUDZET_O", "PB_BUDZET_O_J"})
        l << QStringLiteral("%1 %2").arg(QLatin1String(t)).arg(b.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))).toInt());
    b.commit();
    return l;
}

TPlanImportContext contextAt(int resolution)
{
    TPlanImportContext c;
    c.rokb = QStringLiteral("2011");
    c.currentResolution = resolution;
    c.resolutionDate = QDate(2011, 1, 1);
    c.login = QStringLiteral("JAN");
    c.today = QDate(2011, 3, 15);
    return c;
}

}  // namespace

// Run only as the child of the test below.
TEST(PlanImportKill, ChildImportsUntilKilled)
{
    if (!test::IsChild("ChildImportsUntilKilled")) GTEST_SKIP() << "the child of AnImportKilledAfterItsPosition2000LeavesBAsItWas";
    auto b = test::openDatabase(qEnvironmentVariable("TARVO_CHILD_DB"));
    test::ScriptedPlanImportUi ui;
    TPlanImporter imp(*b, ui, {}, contextAt(qEnvironmentVariableIntValue("TARVO_CHILD_RESOLUTION")));
    imp.afterPosition = [](int stored) {
        if (stored < kKillAt) return;
        test::TellParent(QString::number(stored));
        test::WaitToBeKilled();
    };
    ASSERT_TRUE(imp.LoadAndCheck(qEnvironmentVariable("TARVO_CHILD_FILE"))) << ui.boxes.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(imp.CanImport()) << imp.Warnings().join(QLatin1Char('\n')).toStdString();
    imp.Import();
    ADD_FAILURE() << "the import ended before its position " << kKillAt << ": " << ui.boxes.join(QLatin1Char('\n')).toStdString();
}

TEST(PlanImportKill, AnImportKilledAfterItsPosition2000LeavesBAsItWas)
{
    test::SeededInstallations s;
    // A's first project version grows to 2400 and more positions, every tenth with a cost row.
    {
        db::Statement pos(*s.a, QStringLiteral("INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC,"
                                                " PRZEPLYW, ID_ZRFIN, ID_KONTR, STAT_KONTR)"
                                                " VALUES (0, :V, :T, '600', '60016', '430', '0', :W, 'W', 0, 0, 'N') RETURNING IDD"));
        db::Statement cost(*s.a, QStringLiteral("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ROKB, ID_ZF, KWOTA, RODZAJ, IDD, ID_UCHWALY)"
                                                 " VALUES (:T, '2011', '2011', :ZF, :K, 'P', :IDD, 0)"));
        for (int i = 0; i < kPositions; ++i) {
            pos.bindAll({{QStringLiteral("V"), s.planA.projectV1}, {QStringLiteral("T"), s.planA.taskW}, {QStringLiteral("W"), 10.0 + i}});
            pos.execute();
            pos.next();
            const qint64 idd = pos.intValue(0);
            pos.close();
            if (i % 10 != 0) continue;
            cost.bindAll({{QStringLiteral("T"), s.planA.taskW}, {QStringLiteral("ZF"), s.planA.sourceBudget},
                          {QStringLiteral("K"), 10.0 + i}, {QStringLiteral("IDD"), idd}});
            cost.execute();
        }
        s.a->commit();
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plan.xml"));
    s.writeFile(file, s.planA.project, {s.planA.projectV1});
    const QStringList before = contents(*s.b);
    s.b.reset();  // the child works on B alone

    QTemporaryDir locks;
    test::ChildProcess child;
    QProcessEnvironment env;
    env.insert(QStringLiteral("TARVO_CHILD_DB"), s.two.B.db.path());
    env.insert(QStringLiteral("TARVO_CHILD_FILE"), file);
    env.insert(QStringLiteral("TARVO_CHILD_RESOLUTION"), QString::number(s.planB.project));
    child.Start(QStringLiteral("PlanImportKill.ChildImportsUntilKilled"), locks.filePath(QStringLiteral("engine")), env);
    ASSERT_TRUE(child.WaitFor(QString::number(kKillAt), 300000)) << child.Output().join(QLatin1Char('\n')).toStdString()
                                                                  << child.Errors().toStdString();
    child.Kill();
    EXPECT_TRUE(child.Crashed());

    s.b = s.two.B.connect();
    EXPECT_EQ(test::CompareContents(before, contents(*s.b)), QStringList{});

    // The same file again: every position stored.
    test::ScriptedPlanImportUi ui;
    TPlanImporter imp(*s.b, ui, {}, contextAt(s.planB.project));
    ASSERT_TRUE(imp.LoadAndCheck(file)) << ui.boxes.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(imp.Import()) << ui.boxes.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(imp.StoredVersions().size(), 1u);
    EXPECT_GE(s.b->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :V"), {{QStringLiteral("V"), imp.StoredVersions()[0]}})
                  .toInt(),
              kPositions);
    s.b->commit();
}
