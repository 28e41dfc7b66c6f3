// The test fixtures' own database creation with the engine's lock held by a process that hangs:
// it gives up within its bound and says why, instead of hanging the test run.

#include "platform/db/EngineLock.h"
#include "support/ScratchDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace tarvo;

namespace {
const char* const kChildVariable = "TARVO_HELD_ENGINE_CHILD";
}

// Run only as the child of the test below, in an engine folder whose lock that test holds.
TEST(EngineLock, FixtureCreatesItsDatabaseInAHeldFolder)
{
    if (!qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP() << "the child of AFixtureCreateThatTheEngineHoldsGivesUp";
    test::ScratchDatabase db;
}

TEST(EngineLock, AFixtureCreateThatTheEngineHoldsGivesUp)
{
    QTemporaryDir locks;
    const QString folder = locks.filePath(QStringLiteral("engine"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // A Tarvo process alive in the folder and inside the engine's lock.
    const int user = ::open(QFile::encodeName(folder + QStringLiteral("/tarvo.users")).constData(), O_RDWR | O_CREAT, 0600);
    const int engine = ::open(QFile::encodeName(folder + QStringLiteral("/fb_init")).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(user, LOCK_SH), 0);
    ASSERT_EQ(::flock(engine, LOCK_EX), 0);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("TARVO_ENGINE_LOCK_DIR"), folder);
    env.insert(QStringLiteral("TARVO_ENGINE_TIMEOUT"), QStringLiteral("2"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=EngineLock.FixtureCreatesItsDatabaseInAHeldFolder")});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(child.exitCode(), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("nie odpowiedział w ciągu 2 s"))) << out.toStdString();
    ::close(engine);
    ::close(user);
}
