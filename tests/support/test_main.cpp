// Entry of every test program: an offscreen QApplication (windows and dialogs need one) and
// a private, temporary configuration so that no test touches the user's own files.
#include "platform/db/EngineLock.h"
#include "platform/ui/AppStyle.h"
#include "platform/ui/DialogChecks.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>
#include <firebird/Interface.h>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
namespace {

// Ends the engine and waits for its threads, as the process would only on its way out.
void shutDownEngine()
{
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    Firebird::CheckStatusWrapper status(master->getStatus());
    Firebird::IProvider* dispatcher = master->getDispatcher();
    dispatcher->shutdown(&status, 30000, fb_shutrsn_app_stopped);
    dispatcher->release();
    status.dispose();
}

}  // namespace
#endif

int main(int argc, char** argv)
{
    // Offscreen, on a screen of 1280 × 800: the smallest the offices work on, so that windows
    // open at the size they open at there (the plugin's own screen is 800 × 800).
    QString screenFile;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        screenFile = QDir::temp().filePath(QStringLiteral("tarvo-screen-%1.json").arg(QCoreApplication::applicationPid()));
        QFile f(screenFile);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(R"({"screens": [{"name": "Ekran", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
            f.close();
            qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screenFile).toLocal8Bit());
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // The programs a test starts (a second desk, a process to kill) make their own screen.
    if (!screenFile.isEmpty()) {
        QFile::remove(screenFile);
        if (platform.isEmpty())
            qunsetenv("QT_QPA_PLATFORM");
        else
            qputenv("QT_QPA_PLATFORM", platform);
    }
    // The windows are tested in the program's own style.
    tarvo::ui::InstallAppStyle();
    ::testing::InitGoogleTest(&argc, argv);
    // A message that only informs or warns is never a question with one button, wherever a test
    // drives the program to it.
    tarvo::ui::setQuestionWithoutChoiceHook([](const tarvo::ui::DialogRequest& r) {
        ADD_FAILURE() << "a question without a choice (\"" << r.caption.toStdString() << "\", OK alone): " << r.text.toStdString();
    });
    const int rc = RUN_ALL_TESTS();
    // An engine call that never came back would hold the engine's shutdown too.
    if (tarvo::db::EngineHung()) {
        std::fflush(nullptr);
        std::_Exit(rc == 0 ? 1 : rc);
    }
#if defined(__SANITIZE_ADDRESS__)
    // The leak check runs as the process ends. The engine's threads, left to end with the process,
    // may still be ending then, and the checker's tracer fails on them under load ("Tracer caught
    // signal 11", the check lost although every test passed): the engine ends here first.
    shutDownEngine();
#endif
    return rc;
}
