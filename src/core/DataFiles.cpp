/*
 * Settles where data files and report templates are read from by probing the disk at each call,
 * with nothing cached.
 */
#include "core/DataFiles.h"

#include "platform/report/Report.h"

#include <QCoreApplication>
#include <QDir>

namespace tarvo::core {

namespace {

QString withSlash(const QString& path) { return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'); }

}  // namespace

QString FindDataFile(const QStringList& folders, const QString& name)
{
    for (const QString& folder : folders) {
        if (folder.isEmpty()) continue;
        const QString found = report::findFileNoCase(folder, name);
        if (!found.isEmpty()) return found;
    }
    // With no folder to name, the bare name comes back, so a result does not prove that the file
    // exists.
    return folders.isEmpty() || folders.first().isEmpty() ? name : withSlash(folders.first()) + name;
}

QString ReportFolder(const QString& frmPath, const QString& programPath)
{
    const auto holdsReports = [](const QString& folder) {
        return !folder.isEmpty() && !QDir(folder).entryList({QStringLiteral("*.fr3")}, QDir::Files).isEmpty();
    };
    if (holdsReports(frmPath)) return frmPath;
    if (programPath.isEmpty()) return frmPath;
    // For programPath "/opt/app" this gives "/opt/app/reports/", which is taken only when it holds
    // at least one *.fr3 file.
    const QString shipped = withSlash(programPath) + QStringLiteral("reports/");
    return holdsReports(shipped) ? shipped : frmPath;
}

QString ProgramFolder() { return withSlash(QCoreApplication::applicationDirPath()); }

}  // namespace tarvo::core
