// The wait window of a transfer run: shown while the program works, "Przerwij" ends that child.
#include "exchange/transfer/TransferRunner.h"
#include "support/FileBytes.h"
#include "support/ScopedEnv.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

// Runs the transfer runner against a copy of a shell script in a temporary folder, made executable
// for its owner, with the export folder created beforehand. An environment variable sets how long
// the script sleeps. Run returns only when the transfer is over, so each test arms a timer first,
// and its callback acts on the modal window while Run is still waiting. Elapsed time and the
// result then show what ended the run.
TTransferSetup fakeSetup(const QTemporaryDir& dir)
{
    const QString program = dir.filePath(QStringLiteral("fake_transfer.sh"));
    QFile::copy(test::sourceDir() + QStringLiteral("/tests/exchange/fake_transfer.sh"), program);
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QDir().mkpath(dir.filePath(QStringLiteral("Eksport")));
    return {true, program, dir.path() + QLatin1Char('/'), dir.filePath(QStringLiteral("Eksport"))};
}

}  // namespace

TEST(ExchangeTransferWindow, TheWaitWindowStaysWhileTheProgramWorks)
{
    QTemporaryDir dir;
    test::ScopedEnv sleep("FAKE_TRANSFER_SLEEP", QStringLiteral("2"));
    TTransferRunner r(fakeSetup(dir));
    r.ShowMessages = false;
    bool seen = false;
    // Half a second falls well inside the script's two-second sleep, so the window should be up by
    // then.
    QTimer::singleShot(500, [&] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_TRUE(w);
        seen = w->objectName() == QLatin1String("frmPrzesylanie") && w->isVisible();
        w->grab().save(test::buildDir() + QStringLiteral("/transfer_wait.png"));
        QTest::keyClick(w, Qt::Key_Escape);  // the window holds while the program runs
    });
    QElapsedTimer clock;
    clock.start();
    const TTransferResult res = r.Run(TTransferMode::Send, {});
    EXPECT_TRUE(seen);
    EXPECT_TRUE(res.ok) << res.message.toStdString();
    // Had Escape ended the wait, Run would have returned after about 500 ms; 1800 leaves some
    // slack below the full 2000.
    EXPECT_GE(clock.elapsed(), 1800);
}

TEST(ExchangeTransferWindow, PrzerwijEndsTheChild)
{
    QTemporaryDir dir;
    // The sleep is far above the 10-second limit checked below, so a quick return can only come
    // from the button.
    test::ScopedEnv sleep("FAKE_TRANSFER_SLEEP", QStringLiteral("30"));
    TTransferRunner r(fakeSetup(dir));
    r.ShowMessages = false;
    QTimer::singleShot(500, [&] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_TRUE(w);
        auto* stop = w->findChild<QPushButton*>(QStringLiteral("btnPrzerwij"));
        ASSERT_TRUE(stop);
        QTest::mouseClick(stop, Qt::LeftButton);
    });
    QElapsedTimer clock;
    clock.start();
    const TTransferResult res = r.Run(TTransferMode::Send, {});
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(res.ok);
    EXPECT_EQ(res.message, kTransferStopped);
}
