#pragma once
// The Firebird server of the test run and the programs the server tests drive as processes of
// their own. scripts/test starts the server and hands its address ($TARVO_TEST_SERVER,
// "host/port") and SYSDBA password ($TARVO_FB_PASSWORD) to the tests; without them every server
// test skips.

#include "support/Desks.h"

#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace tarvo::test {

// Skips the test when the run has no server.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto s = testServer();
        if (!s) GTEST_SKIP() << kNoServer;
        server = *s;
        ASSERT_TRUE(dir.isValid());
    }
    TestServer server;
    QTemporaryDir dir;
};

// The environment of a child process without the run's server password.
inline QProcessEnvironment childEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TARVO_FB_PASSWORD"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    env.remove(QStringLiteral("TARVO_DB_PASSWORD"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

struct ProcessRun {
    int exitCode = -1;
    QString out;
    QString err;
};

inline ProcessRun runProcess(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ProcessRun r;
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit) return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

}  // namespace tarvo::test
