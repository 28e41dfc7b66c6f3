// Entry of every test program: an offscreen QApplication (windows and dialogs need one) and
// a private, temporary configuration so that no test touches the user's own files.
#include "platform/db/EngineLock.h"
#include "platform/ui/AppStyle.h"
#include "platform/ui/DialogChecks.h"

#include <QApplication>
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
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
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
