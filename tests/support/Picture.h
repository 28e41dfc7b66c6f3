#pragma once
// Window tests save a picture of the window into the build folder (two levels above the test
// program) under the name the window's description gives.

#include <QCoreApplication>
#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace tarvo::test {

inline void SavePicture(QWidget& w, const char* name)
{
    const QString dir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absolutePath();
    EXPECT_TRUE(w.grab().save(dir + QLatin1Char('/') + QLatin1String(name)));
}

}  // namespace tarvo::test
