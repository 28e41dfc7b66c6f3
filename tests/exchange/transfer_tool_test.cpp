// The shipped transfer program between two installations over one shared folder: what one sends
// the other fetches byte for byte, once; every unit's folder in mode 3; remote folders that would
// leave the store are refused.
#include "exchange/transfer/TransferRunner.h"
#include "support/FileBytes.h"
#include "support/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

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
