#pragma once
// The demo commune with every branch of tests/support/BudgetBranches.h on it, and the program over
// it as scripts/run starts it. The database is built once per build of the test program (the
// first test to ask builds it under a lock in the build folder; every test copies it).

#include "app/DemoCommune.h"
#include "support/BudgetBranches.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QLockFile>

namespace tarvo::test {

class BranchesCommune : public DemoCommune {
protected:
    static BudgetBranches& branches()
    {
        static BudgetBranches b;
        return b;
    }
    // Hides DemoCommune's: the demo with its branches, from the build folder's copy.
    static void SetUpTestSuite()
    {
        demoDir() = new QTemporaryDir;
        QString error;
        const QString built = cachedDatabase(error);
        ASSERT_FALSE(built.isEmpty()) << error.toStdString();
        ASSERT_TRUE(QFile::copy(built, demoPath()));
        QFile::setPermissions(demoPath(), QFile::ReadOwner | QFile::WriteOwner);
        QFile keys(built + QStringLiteral(".keys"));
        ASSERT_TRUE(keys.open(QIODevice::ReadOnly));
        branches() = BudgetBranchesFromManifest(QString::fromUtf8(keys.readAll()));
    }

private:
    // What the built database depends on: this program and the tool that makes the demo.
    static QByteArray stamp()
    {
        QCryptographicHash h(QCryptographicHash::Sha1);
        for (const QString& file : {QCoreApplication::applicationFilePath(), QStringLiteral(TARVO_DB_TOOL)}) {
            const QFileInfo info(file);
            h.addData(QStringLiteral("%1 %2 %3\n").arg(file).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch()).toUtf8());
        }
        return h.result().toHex();
    }
    static QString cachedDatabase(QString& error)
    {
        const QDir dir(buildDir() + QStringLiteral("/branches"));
        QDir().mkpath(dir.path());
        const QString file = dir.filePath(QStringLiteral("branches.fdb"));
        QLockFile lock(dir.filePath(QStringLiteral("branches.lock")));
        lock.setStaleLockTime(0);
        if (!lock.lock()) {
            error = QStringLiteral("cannot lock ") + dir.path();
            return {};
        }
        QFile stampFile(dir.filePath(QStringLiteral("branches.stamp")));
        if (stampFile.open(QIODevice::ReadOnly) && stampFile.readAll() == stamp() && QFile::exists(file) &&
            QFile::exists(file + QStringLiteral(".keys")))
            return file;
        stampFile.close();
        QFile::remove(stampFile.fileName());
        const QString work = dir.filePath(QStringLiteral("building.fdb"));
        QFile::remove(work);
        const ToolRun r = runTool({QStringLiteral("create"), work, QStringLiteral("--demo")});
        if (r.exitCode != 0) {
            error = r.err;
            return {};
        }
        QString keys;
        try {
            auto conn = openDatabase(work);
            keys = BudgetBranchesManifest(BuildBudgetBranches(*conn));
            conn->close();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
            return {};
        }
        QFile::remove(file);
        QFile::remove(file + QStringLiteral(".keys"));
        QFile k(file + QStringLiteral(".keys"));
        if (!QFile::rename(work, file) || !k.open(QIODevice::WriteOnly)) {
            error = QStringLiteral("cannot keep ") + file;
            return {};
        }
        k.write(keys.toUtf8());
        k.close();
        if (!stampFile.open(QIODevice::WriteOnly)) return {};
        stampFile.write(stamp());
        return file;
    }
};

}  // namespace tarvo::test
