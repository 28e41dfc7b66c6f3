#pragma once
// A test that needs a second process (one to kill half-way, one that holds a lock) starts its own
// test program again to run one named child test. The child test runs only when the parent sets
// $TARVO_CHILD to its name (it skips otherwise); it tells the parent where it stands with lines on
// its standard output and may then wait to be killed or for the parent's word on its standard input. The parent reads those lines and kills it
// with SIGKILL: no handler, no cleanup, as when the power goes.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>
#include <cstdio>

#include <gtest/gtest.h>

namespace tarvo::test {

inline constexpr const char* kChildVariable = "TARVO_CHILD";

// In a child test: true when this process was started to run the child test `name`.
inline bool IsChild(const char* name) { return qEnvironmentVariable(kChildVariable) == QLatin1String(name); }

// In a child: one line for the parent, written at once.
inline void TellParent(const QString& line)
{
    std::fputs((QStringLiteral("@child ") + line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// In a child: waits for the parent's line `line` on the standard input (ChildProcess::Tell); false
// when the input ended first.
inline bool WaitForParent(const QString& line)
{
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, stdin))
        if (QString::fromUtf8(buffer).trimmed() == line) return true;
    return false;
}

// In a child: stays here until it is killed (the parent gives up after its own bound).
[[noreturn]] inline void WaitToBeKilled()
{
    for (;;) QThread::sleep(1);
}

class ChildProcess {
public:
    ~ChildProcess()
    {
        if (p_.state() != QProcess::NotRunning) Kill();
    }

    // Starts this test program to run the child test `test` ("Suite.Name") with `env` added. The
    // child gets an engine lock folder of its own, so a kill cannot leave this process's engine
    // waiting on a lock the child held.
    void Start(const QString& test, const QString& engineLockDir, const QProcessEnvironment& env = {})
    {
        QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
        for (const QString& k : env.keys()) all.insert(k, env.value(k));
        all.insert(QString::fromLatin1(kChildVariable), test.section(QLatin1Char('.'), 1));
        all.insert(QStringLiteral("TARVO_ENGINE_LOCK_DIR"), engineLockDir);
        p_.setProcessEnvironment(all);
        p_.setProcessChannelMode(QProcess::SeparateChannels);
        p_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    }

    // Waits for the child's line `line`; false when it ended or `msecs` passed first. Every line
    // read is kept in Output().
    bool WaitFor(const QString& line, int msecs)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            while (p_.canReadLine()) {
                const QString got = QString::fromUtf8(p_.readLine()).trimmed();
                output_ << got;
                if (got == QStringLiteral("@child ") + line) return true;
            }
            if (p_.state() == QProcess::NotRunning || clock.elapsed() > msecs) return false;
            p_.waitForReadyRead(100);
        }
    }

    // One line to the child's standard input (WaitForParent).
    void Tell(const QString& line)
    {
        p_.write((line + QLatin1Char('\n')).toUtf8());
        p_.waitForBytesWritten(30000);
    }

    // SIGKILL, and waits until the process is gone.
    void Kill()
    {
        p_.kill();
        p_.waitForFinished(30000);
    }

    // Waits for the child to end by itself; its exit code, -1 when it did not end or crashed.
    int Finish(int msecs)
    {
        if (!p_.waitForFinished(msecs) || p_.exitStatus() != QProcess::NormalExit) return -1;
        output_ << QString::fromUtf8(p_.readAllStandardOutput()).split(QLatin1Char('\n'));
        return p_.exitCode();
    }

    bool Crashed() const { return p_.exitStatus() == QProcess::CrashExit; }
    const QStringList& Output() const { return output_; }
    QString Errors() { return QString::fromUtf8(p_.readAllStandardError()); }

private:
    QProcess p_;
    QStringList output_;
};

}  // namespace tarvo::test
