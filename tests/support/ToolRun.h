#pragma once
// Runs tarvo-db as a process of its own, with the schema of the source tree. For test programs
// built with TARVO_DB_TOOL, the path of the tool.

#include "support/TestDatabase.h"
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tarvo::test {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The tool's environment: the schema folder of the source tree (or `schemaDir`).
inline QProcessEnvironment toolEnvironment(const QString& schemaDir = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!schemaDir.isEmpty()) env.insert(QStringLiteral("TARVO_SCHEMA_DIR"), schemaDir);
    else env.insert(QStringLiteral("TARVO_SCHEMA_DIR"), sourceDir() + QStringLiteral("/schema"));
    return env;
}

inline ToolRun runTool(const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TARVO_DB_TOOL), args);
    ToolRun r;
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit) return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

inline ToolRun runTool(const QStringList& args, const QString& schemaDir = {})
{
    return runTool(args, toolEnvironment(schemaDir));
}

}  // namespace tarvo::test
