// Entry of every test program: an offscreen QApplication (windows and dialogs need one) and
// a private, temporary configuration so that no test touches the user's own files.
#include "platform/db/EngineLock.h"

#include <QApplication>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    // An engine call that never came back would hold the engine's shutdown too.
    if (tarvo::db::EngineHung()) {
        std::fflush(nullptr);
        std::_Exit(rc == 0 ? 1 : rc);
    }
    return rc;
}
