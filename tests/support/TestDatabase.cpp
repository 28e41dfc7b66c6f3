#include "support/TestDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace tarvo::test {

QString templateDatabasePath()
{
    const QByteArray env = qgetenv("TARVO_TEMPLATE_DB");
    return env.isEmpty() ? QStringLiteral(TARVO_TEMPLATE_DB_DEFAULT) : QString::fromLocal8Bit(env);
}

TestDatabase::TestDatabase()
{
    const QString tpl = templateDatabasePath();
    path_ = dir_.filePath(QStringLiteral("test.fdb"));
    if (!QFileInfo::exists(tpl)) {
        ADD_FAILURE() << "template database missing: " << tpl.toStdString();
        return;
    }
    if (!QFile::copy(tpl, path_))
        ADD_FAILURE() << "cannot copy template database to " << path_.toStdString();
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
}

TestDatabase::~TestDatabase() = default;

TempConfig::TempConfig() : hadWinIni_(qEnvironmentVariableIsSet("TARVO_WININI"))
{
    oldWinIni_ = qgetenv("TARVO_WININI");
    qputenv("TARVO_WININI", winIni().toLocal8Bit());
}

TempConfig::~TempConfig()
{
    if (hadWinIni_) qputenv("TARVO_WININI", oldWinIni_);
    else qunsetenv("TARVO_WININI");
}

QString TempConfig::winIni() const { return dir_.filePath(QStringLiteral("win.ini")); }

}  // namespace tarvo::test
