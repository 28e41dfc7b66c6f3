#pragma once
// Data files the program reads (GrPar2010.dat) and the report folder are looked for in the
// folders the INI names, then beside the program, where the build puts them: an installation
// whose MainPath holds only the database and the INI (as scripts/run makes it) still finds them.

#include <QString>
#include <QStringList>

namespace tarvo::core {

// The first of `folders` holding `name` (matched without regard to case; empty folders skipped);
// when none holds it, the name in the first folder, for the message that says so.
QString FindDataFile(const QStringList& folders, const QString& name);
// The report folder: `frmPath` when it holds report templates (*.fr3), else the folder "reports"
// beside the program when that does, else `frmPath` as it is.
QString ReportFolder(const QString& frmPath, const QString& programPath);
// The running program's folder, ending with '/'.
QString ProgramFolder();

}  // namespace tarvo::core
