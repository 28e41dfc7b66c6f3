// The shipped transfer program between two installations over one shared folder: what one sends
// the other fetches byte for byte, once; every unit's folder in mode 3; remote folders that would
// leave the store are refused; a file sent again replaces the stored one by rename, so that a kill
// at any moment leaves the old file or the new one.
#include "exchange/transfer/StoreCopy.h"
#include "exchange/transfer/TransferRunner.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

struct Installation {
    QString main, exportDir;
    TTransferRunner runner() const
    {
        TTransferRunner r({true, QStringLiteral(TARVO_TRANSFER_TOOL), main + QLatin1Char('/'), exportDir});
        r.ShowMessages = false;
        r.Wait = [](QProcess& p) {
            p.waitForFinished(-1);
            return false;
        };
        return r;
    }
};

class TransferTool : public ::testing::Test {
protected:
    TransferTool()
    {
        store = dir.filePath(QStringLiteral("magazyn"));
        QDir().mkpath(store);
        QDir().mkpath(dir.filePath(QStringLiteral("config/tarvo")));
        test::writeFileBytes(dir.filePath(QStringLiteral("config/tarvo/transfer.ini")), "[Magazyn]\r\nFolder=" + store.toUtf8() + "\r\n");
        for (Installation* i : {&a, &b}) {
            i->main = dir.filePath(i == &a ? QStringLiteral("jednostka A") : QStringLiteral("organ B"));
            i->exportDir = i->main + QStringLiteral("/Eksport");
            QDir().mkpath(i->exportDir);
        }
    }
    QString send(const QString& remote, const QString& name, const QByteArray& bytes)
    {
        const QString file = a.exportDir + QLatin1Char('/') + name;
        test::writeFileBytes(file, bytes);
        const TTransferResult r = a.runner().Run(TTransferMode::Send, {{remote, file, {}}});
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        return file;
    }

    QTemporaryDir dir;
    test::ScopedEnv config{"XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config"))};
    QString store;
    Installation a, b;
};

}  // namespace

TEST_F(TransferTool, WhatOneInstallationSendsTheOtherFetchesOnce)
{
    const QByteArray bytes("<?xml version=\"1.0\" standalone=\"yes\"?>\r\n\xb3\xf3");
    send(QStringLiteral("/2009/SP_12/Uchwala"), QStringLiteral("plan 1.xml"), bytes);
    EXPECT_EQ(test::readFileBytes(store + QStringLiteral("/2009/SP_12/Uchwala/plan 1.xml")), bytes);

    TTransferRunner r = b.runner();
    TTransferResult fetched = r.Run(TTransferMode::FetchUnit, {{QStringLiteral("/2009/SP_12/Uchwala"), b.exportDir, {}}});
    ASSERT_TRUE(fetched.ok) << fetched.message.toStdString();
    EXPECT_EQ(fetched.fetchedFile, b.exportDir + QStringLiteral("/plan 1.xml"));
    EXPECT_EQ(test::readFileBytes(fetched.fetchedFile), bytes);
    EXPECT_EQ(test::readFileBytes(r.ImportLogPath()), QByteArray("plan 1.xml\r\n"));

    // Nothing new: exit 1, the list removed, no file.
    fetched = r.Run(TTransferMode::FetchUnit, {{QStringLiteral("/2009/SP_12/Uchwala"), b.exportDir, {}}});
    EXPECT_TRUE(fetched.ok) << fetched.message.toStdString();
    EXPECT_TRUE(fetched.fetchedFile.isEmpty());
    EXPECT_FALSE(QFile::exists(r.JobListPath()));

    // A newer file comes next.
    QThread::msleep(20);
    send(QStringLiteral("/2009/SP_12/Uchwala"), QStringLiteral("plan 2.xml"), "2");
    fetched = r.Run(TTransferMode::FetchUnit, {{QStringLiteral("/2009/SP_12/Uchwala"), b.exportDir, {}}});
    EXPECT_EQ(fetched.fetchedFile, b.exportDir + QStringLiteral("/plan 2.xml"));
}

TEST_F(TransferTool, FetchingForEveryUnitTakesEachUnitsFile)
{
    send(QStringLiteral("/SP_1/Wniosek"), QStringLiteral("w1.xml"), "1");
    send(QStringLiteral("/SP_2/Wniosek"), QStringLiteral("w2.xml"), "2");
    TTransferRunner r = b.runner();
    const TTransferResult res = r.Run(TTransferMode::FetchAll, FetchAllJobs({QStringLiteral("/SP_1/Wniosek"), QStringLiteral("/SP_2/Wniosek"),
                                                                               QStringLiteral("/SP_3/Wniosek")},
                                                                              b.exportDir));
    EXPECT_TRUE(res.ok) << res.message.toStdString();
    EXPECT_EQ(test::readFileBytes(b.exportDir + QStringLiteral("/w1.xml")), QByteArray("1"));
    EXPECT_EQ(test::readFileBytes(b.exportDir + QStringLiteral("/w2.xml")), QByteArray("2"));
    EXPECT_TRUE(QFile::exists(r.ImportLogPath())) << "made empty before the run";
}

TEST_F(TransferTool, AStoredFileWhoseNameTheJobListCannotCarryIsPassedOver)
{
    // B has taken the unit's plan already; then a file lands in the store whose name the list
    // cannot hold as it is. A line break would make the name's first part another path: the plan
    // taken before.
    const QString remote = QStringLiteral("/2009/SP_12/Uchwala");
    send(remote, QStringLiteral("plan.xml"), "stary");
    TTransferRunner r = b.runner();
    ASSERT_EQ(r.Run(TTransferMode::FetchUnit, {{remote, b.exportDir, {}}}).fetchedFile, b.exportDir + QStringLiteral("/plan.xml"));
    for (const QString& name : {QStringLiteral("plan.xml\nnowy.xml"), QStringLiteral("plan.xml\r\nnowy.xml"), QStringLiteral("plan.xml\rnowy.xml"),
                                QStringLiteral("plan\tnowy.xml"), QStringLiteral("plan_\u0436.xml")}) {
        SCOPED_TRACE(name.toStdString());
        test::writeFileBytes(store + remote + QLatin1Char('/') + name, "obcy");
        for (TTransferMode mode : {TTransferMode::FetchUnit, TTransferMode::FetchAll}) {
            const TTransferResult res = r.Run(mode, mode == TTransferMode::FetchAll ? FetchAllJobs({remote}, b.exportDir)
                                                                                   : QList<TJobLine>{{remote, b.exportDir, {}}});
            EXPECT_TRUE(res.ok) << res.message.toStdString();
            EXPECT_TRUE(res.fetchedFile.isEmpty()) << res.fetchedFile.toStdString();
        }
        EXPECT_EQ(QDir(b.exportDir).entryList(QDir::Files), QStringList{QStringLiteral("plan.xml")});
        EXPECT_EQ(test::readFileBytes(r.ImportLogPath()), QByteArray("plan.xml\r\n"));
        QFile::remove(store + remote + QLatin1Char('/') + name);
    }
}

TEST_F(TransferTool, RemoteFoldersThatLeaveTheStoreAreRefused)
{
    test::writeFileBytes(a.exportDir + QStringLiteral("/x.xml"), "x");
    for (const QString& remote : {QStringLiteral("/../../etc"), QStringLiteral("/a/../../b"), QStringLiteral("/a\x01")}) {
        SCOPED_TRACE(remote.toStdString());
        // The job list is written by hand: the system's own writer refuses such lines already.
        const QString list = dir.filePath(QStringLiteral("Eksport.log"));
        test::writeFileBytes(list, remote.toUtf8() + "|" + a.exportDir.toUtf8() + "/x.xml\r\n");
        QProcess p;
        p.start(QStringLiteral(TARVO_TRANSFER_TOOL), {QStringLiteral("1"), list});
        ASSERT_TRUE(p.waitForFinished(-1));
        EXPECT_EQ(p.exitCode(), 2);
        EXPECT_FALSE(p.readAllStandardError().isEmpty());
    }
    EXPECT_TRUE(QDir(store).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("etc"))));
}

// A file the store already holds, sent again: the program writes the new one beside it and renames
// it over the old one. The old file is never removed (the folder reports no removal: a kill
// between a removal and the rename would leave no file); a desk that has the old file open reads it
// whole to its end (a copy over the old file would hand it the new bytes, or half of each); the
// name then holds the new file whole, and nothing of the copy stays behind.
TEST_F(TransferTool, SendingAFileTheStoreHoldsReplacesItByRename)
{
    const QString remote = QStringLiteral("/2009/SP_12/Uchwala");
    const QByteArray oldBytes(300000, 'o'), newBytes = QByteArray(200000, 'n') + "koniec";
    send(remote, QStringLiteral("plan.xml"), oldBytes);
    const QString stored = store + remote + QStringLiteral("/plan.xml");
    QFile reader(stored);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    const QByteArray head = reader.read(1000);
    // The kernel's record of the names removed from the folder while the program runs.
    const int removals = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(removals, 0);
    ASSERT_GE(::inotify_add_watch(removals, QFile::encodeName(store + remote).constData(), IN_DELETE), 0);
    send(remote, QStringLiteral("plan.xml"), newBytes);
    QStringList removed;
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = ::read(removals, events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(events + at);
            if (e->len > 0) removed << QFile::decodeName(e->name);
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    ::close(removals);
    EXPECT_FALSE(removed.contains(QStringLiteral("plan.xml"))) << removed.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(head + reader.readAll(), oldBytes);
    EXPECT_EQ(test::readFileBytes(stored), newBytes);
    EXPECT_EQ(QDir(store + remote).entryList(QDir::Files), QStringList{QStringLiteral("plan.xml")});
}

namespace {

constexpr int kCopyPiece = 64 * 1024;
const QByteArray kOldStored(3 * kCopyPiece + 17, 'o');
const QByteArray kNewSent = QByteArray(5 * kCopyPiece / 2, 'n') + "koniec";

// The steps of one copy of kNewSent in pieces of kCopyPiece, in turn: the temporary file made,
// three pieces written, all of it written, the target replaced.
constexpr int kCopySteps = 6;

// The temporary files of copies that stand in a folder.
QStringList partsIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*") + kPartSuffix}, QDir::Files | QDir::Hidden | QDir::System);
}

}  // namespace

// Run only as the child of the test below: copies $TARVO_CHILD_SOURCE over $TARVO_CHILD_TARGET and
// waits to be killed at step $TARVO_CHILD_STEP.
TEST(StoreCopyKill, ChildCopiesUntilKilled)
{
    if (!test::IsChild("ChildCopiesUntilKilled")) GTEST_SKIP() << "the child of AKillAtAnyStepLeavesTheOldFileOrTheNewOneWhole";
    const int killAt = qEnvironmentVariableIntValue("TARVO_CHILD_STEP");
    int step = 0;
    TCopyHooks hooks;
    hooks.pieceSize = kCopyPiece;
    hooks.at = [&](TCopyStep) {
        if (++step == killAt) {
            test::TellParent(QStringLiteral("krok %1").arg(step));
            test::WaitToBeKilled();
        }
        return true;
    };
    const std::optional<QString> why = CopyReplacing(qEnvironmentVariable("TARVO_CHILD_SOURCE"), qEnvironmentVariable("TARVO_CHILD_TARGET"), hooks);
    ADD_FAILURE() << "the copy ended before its step " << killAt << ": " << why.value_or(QString()).toStdString();
}

// A copy over a stored file killed at each of its steps, as by a power cut, and failing at each of
// them: the name holds the old file whole until the rename and the new one whole after it, never
// nothing; a failure removes its temporary file, and the next copy after a kill goes through.
TEST(StoreCopyKill, AKillOrAFailureAtAnyStepLeavesTheOldFileOrTheNewOneWhole)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("nadawca/plan.xml"));
    const QString target = dir.filePath(QStringLiteral("magazyn/plan.xml"));
    QDir().mkpath(dir.filePath(QStringLiteral("nadawca")));
    QDir().mkpath(dir.filePath(QStringLiteral("magazyn")));
    test::writeFileBytes(source, kNewSent);
    for (int at = 1; at <= kCopySteps; ++at) {
        SCOPED_TRACE(at);
        const QByteArray expected = at < kCopySteps ? kOldStored : kNewSent;

        test::writeFileBytes(target, kOldStored);
        test::ChildProcess child;
        QProcessEnvironment env;
        env.insert(QStringLiteral("TARVO_CHILD_SOURCE"), source);
        env.insert(QStringLiteral("TARVO_CHILD_TARGET"), target);
        env.insert(QStringLiteral("TARVO_CHILD_STEP"), QString::number(at));
        child.Start(QStringLiteral("StoreCopyKill.ChildCopiesUntilKilled"), dir.filePath(QStringLiteral("engine")), env);
        ASSERT_TRUE(child.WaitFor(QStringLiteral("krok %1").arg(at), 60000)) << child.Output().join(QLatin1Char('\n')).toStdString()
                                                                            << child.Errors().toStdString();
        child.Kill();
        EXPECT_TRUE(child.Crashed());
        EXPECT_EQ(test::readFileBytes(target), expected);
        // The next copy replaces whatever the killed one left.
        EXPECT_EQ(CopyReplacing(source, target), std::nullopt);
        EXPECT_EQ(test::readFileBytes(target), kNewSent);
        EXPECT_EQ(partsIn(dir.filePath(QStringLiteral("magazyn"))), QStringList());

        // The same step failing instead (the last one cannot: the target is replaced by then).
        if (at == kCopySteps) continue;
        test::writeFileBytes(target, kOldStored);
        int step = 0;
        TCopyHooks failing;
        failing.pieceSize = kCopyPiece;
        failing.at = [&](TCopyStep) { return ++step != at; };
        EXPECT_EQ(CopyReplacing(source, target, failing), QStringLiteral("Nie można zapisać pliku: %1").arg(target));
        EXPECT_EQ(test::readFileBytes(target), kOldStored);
        EXPECT_EQ(partsIn(dir.filePath(QStringLiteral("magazyn"))), QStringList());
    }
}

// Run only as the child of the test below: copies $TARVO_CHILD_SOURCE over $TARVO_CHILD_TARGET as a
// desk's sender does, stops once the first piece of it is written (its temporary file open) until
// the parent says "dalej", and tells how its copy ended.
TEST(StoreCopySenders, ChildSendsWhenTold)
{
    if (!test::IsChild("ChildSendsWhenTold")) GTEST_SKIP() << "the child of TwoDesksSendingOneNameEachStoreTheirOwnFile";
    bool paused = false;
    TCopyHooks hooks;
    hooks.pieceSize = kCopyPiece;
    hooks.at = [&](TCopyStep s) {
        if (s != TCopyStep::Piece || paused) return true;
        paused = true;
        test::TellParent(QStringLiteral("w połowie"));
        if (qEnvironmentVariableIsSet("TARVO_CHILD_DIE")) test::WaitToBeKilled();
        return test::WaitForParent(QStringLiteral("dalej"));
    };
    const std::optional<QString> why = CopyReplacing(qEnvironmentVariable("TARVO_CHILD_SOURCE"), qEnvironmentVariable("TARVO_CHILD_TARGET"), hooks);
    test::TellParent(why ? QStringLiteral("błąd: ") + *why : QStringLiteral("zapisano"));
}

// Two desks send one unit's document under one name at once: the first desk's copy (a process of
// its own) has written half of its file when the second desk's transfer program sends the same
// name. Each writes and renames a temporary file of its own: the second ends with success and the
// store holds its file, while the first's half-written file stays untouched beside it; the first
// then ends with success too and the store holds its file. Neither is told it failed, neither
// renames the other's file. A sender killed half-way leaves its temporary file, which the next
// sender of that name removes (no lock holds it), and only that one.
TEST_F(TransferTool, TwoDesksSendingOneNameEachStoreTheirOwnFile)
{
    const QString remote = QStringLiteral("/2011/GOPS/Uchwala");
    const QString folder = store + remote;
    const QString target = folder + QStringLiteral("/plan.xml");
    QDir().mkpath(folder);
    const QString firstSource = dir.filePath(QStringLiteral("pierwszy.xml"));
    test::writeFileBytes(firstSource, kNewSent);
    const QByteArray secondBytes = QByteArray(3 * kCopyPiece, 'd') + "drugi";
    const auto startFirst = [&](test::ChildProcess& child, bool dies) {
        QProcessEnvironment env;
        env.insert(QStringLiteral("TARVO_CHILD_SOURCE"), firstSource);
        env.insert(QStringLiteral("TARVO_CHILD_TARGET"), target);
        if (dies) env.insert(QStringLiteral("TARVO_CHILD_DIE"), QStringLiteral("1"));
        child.Start(QStringLiteral("StoreCopySenders.ChildSendsWhenTold"), dir.filePath(QStringLiteral("engine")), env);
        return child.WaitFor(QStringLiteral("w połowie"), 60000);
    };
    // The second desk's sender: the shipped program, mode 1, its job list naming its own file.
    const auto sendSecond = [&] {
        const QString file = b.exportDir + QStringLiteral("/plan.xml");
        test::writeFileBytes(file, secondBytes);
        const QString list = b.main + QStringLiteral("/Eksport.log");
        test::writeFileBytes(list, remote.toUtf8() + "|" + file.toUtf8() + "\r\n");
        QProcess p;
        p.start(QStringLiteral(TARVO_TRANSFER_TOOL), {QStringLiteral("1"), list});
        EXPECT_TRUE(p.waitForFinished(-1));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_TRUE(p.readAllStandardError().isEmpty());
        return p.exitCode();
    };

    {
        SCOPED_TRACE("both senders live");
        test::ChildProcess first;
        ASSERT_TRUE(startFirst(first, false)) << first.Output().join(QLatin1Char('\n')).toStdString() << first.Errors().toStdString();
        const QStringList firstsPart = partsIn(folder);
        ASSERT_EQ(firstsPart.size(), 1);
        EXPECT_TRUE(IsCopyTemporaryOf(firstsPart.front(), QStringLiteral("plan.xml"))) << firstsPart.front().toStdString();
        EXPECT_EQ(sendSecond(), 0);
        EXPECT_EQ(test::readFileBytes(target), secondBytes);
        EXPECT_EQ(partsIn(folder), firstsPart);  // the first's file, still being written, stays
        first.Tell(QStringLiteral("dalej"));
        EXPECT_TRUE(first.WaitFor(QStringLiteral("zapisano"), 60000)) << first.Output().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(first.Finish(60000), 0);
        EXPECT_EQ(test::readFileBytes(target), kNewSent);
        EXPECT_EQ(partsIn(folder), QStringList());
    }
    {
        SCOPED_TRACE("the first sender killed half-way");
        test::ChildProcess first;
        ASSERT_TRUE(startFirst(first, true)) << first.Output().join(QLatin1Char('\n')).toStdString() << first.Errors().toStdString();
        first.Kill();
        EXPECT_EQ(partsIn(folder).size(), 1);
        // A file of another name and ".part" files the program did not make are no copy's of this
        // name; the older program's "plan.xml.part", fresh, may be a sender still writing.
        const QStringList foreign{QStringLiteral("inny.xml.1.0123456789abcdef.part"), QStringLiteral("plan.xml.1.kopia-0123456789.part"),
                                  QStringLiteral("plan.xml.kopia.part"), QStringLiteral("plan.xml.part")};
        for (const QString& name : foreign) test::writeFileBytes(folder + QLatin1Char('/') + name, "obcy");
        EXPECT_EQ(sendSecond(), 0);
        EXPECT_EQ(test::readFileBytes(target), secondBytes);
        EXPECT_EQ(partsIn(folder), foreign);
    }
}
