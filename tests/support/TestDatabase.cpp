/*
 * Gives tests private copies of a database file, attachments to them, and a configuration path of
 * their own. Source paths come from an environment variable when it is filled, else from a
 * build-time default. A copy lives in its fixture's temporary folder, and each connect call opens
 * a new attachment to it.
 */
#include "support/TestDatabase.h"

#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace tarvo::test {

QString templateDatabasePath()
{
    const QByteArray env = qgetenv("TARVO_TEMPLATE_DB");
    return env.isEmpty() ? QStringLiteral(TARVO_TEMPLATE_DB_DEFAULT) : QString::fromLocal8Bit(env);
}

QString sourceDir()
{
    const QString env = qEnvironmentVariable("TARVO_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(TARVO_SOURCE_DIR_DEFAULT) : env;
}

QString CopyShippedReports(const QTemporaryDir& dir)
{
    const QDir src(sourceDir() + QStringLiteral("/reports"));
    // QFile::copy does not overwrite, so a file already in the folder keeps its content.
    for (const QString& f : src.entryList(QDir::Files)) QFile::copy(src.filePath(f), dir.filePath(f));
    return dir.path() + QLatin1Char('/');
}

QString buildDir() { return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absolutePath(); }

TestDatabase::TestDatabase() : TestDatabase(templateDatabasePath()) {}

TestDatabase::TestDatabase(const QString& source)
{
    path_ = dir_.filePath(QStringLiteral("test.fdb"));
    // ADD_FAILURE does not throw, so the fixture is still constructed, with a path that names no
    // file.
    if (!QFileInfo::exists(source)) {
        ADD_FAILURE() << "source database missing: " << source.toStdString();
        return;
    }
    if (!QFile::copy(source, path_))
        ADD_FAILURE() << "cannot copy database to " << path_.toStdString();
    // QFile::copy carries the source's permissions over, so a read-only source would otherwise
    // give a read-only database.
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
}

TestDatabase::~TestDatabase() = default;

std::unique_ptr<db::Connection> TestDatabase::connect() const { return openDatabase(path_); }

std::unique_ptr<db::Connection> openDatabase(const QString& path)
{
    auto conn = std::make_unique<db::Connection>();
    db::ConnectParams p;
    p.path = path;
    conn->open(p);
    return conn;
}

QStringList TableRowCounts(db::Connection& conn)
{
    QStringList tables;
    {
        // Views carry a BLR and are left out, as are relations of a nonzero type; TRIM strips the
        // padding of the name column.
        db::Statement q(conn, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
                                             " AND RDB$VIEW_BLR IS NULL AND RDB$RELATION_TYPE = 0 ORDER BY 1"));
        q.execute();
        while (q.next()) tables << q.value(0).toString();
    }
    // A hundred tables a statement rather than one.
    QStringList out;
    // With 250 tables this runs three statements, of 100, 100 and 50 tables.
    for (qsizetype i = 0; i < tables.size(); i += 100) {
        QStringList counts;
        for (const QString& t : tables.mid(i, 100)) counts << QStringLiteral("SELECT '%1', COUNT(*) FROM \"%1\"").arg(t);
        db::Statement q(conn, counts.join(QStringLiteral(" UNION ALL ")));
        q.execute();
        while (q.next()) out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
    }
    // UNION ALL promises no row order, so the sort is what makes two lists comparable.
    out.sort();
    return out;
}

// An unset variable and an empty one both read as empty, so the flag tells the destructor which to
// restore.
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
