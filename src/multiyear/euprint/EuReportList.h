#pragma once
// The template list of the EU project print, read from frmUE.ini in the report folder: the project
// reports of section FUE (Frf0/Frf_o0 always, then n = 1, 2, ... while Frf<n> is not empty) and the
// one expenditure report of section FUEWydatki.

#include <QString>
#include <vector>

namespace tarvo::multiyear {

enum class TEuReportKind : int { Projects = 0, Expenditure = 1 };

struct TEuReportListRow {
    int id = 0;
    QString plik;  // the template's name without ".fr3"
    QString opis;
    TEuReportKind typ = TEuReportKind::Projects;
};

// A missing file or missing entries give rows with empty names.
std::vector<TEuReportListRow> ReadEuReportList(const QString& iniPath);
// The template file of `plik` (a subfolder allowed, "/" or "\\") in `folder`; empty for an empty
// name and for a name that would leave the folder (absolute, "..", a drive): templates are taken
// from the report folder only.
QString EuTemplatePath(const QString& folder, const QString& plik);

}  // namespace tarvo::multiyear
