#include "multiyear/euprint/EuReportList.h"

#include "platform/ini/ProfileFile.h"

#include <QDir>

namespace tarvo::multiyear {

std::vector<TEuReportListRow> ReadEuReportList(const QString& iniPath)
{
    const auto ini = ini::ProfileFile::load(iniPath);
    const QString projects = QStringLiteral("FUE");
    std::vector<TEuReportListRow> rows;
    for (int n = 0;; ++n) {
        const QString plik = ini.value(projects, QStringLiteral("Frf%1").arg(n), QString());
        if (n > 0 && plik.isEmpty()) break;
        rows.push_back({n, plik, ini.value(projects, QStringLiteral("Frf_o%1").arg(n), QString()), TEuReportKind::Projects});
    }
    const QString expenditure = QStringLiteral("FUEWydatki");
    rows.push_back({0, ini.value(expenditure, QStringLiteral("Frf0"), QString()), ini.value(expenditure, QStringLiteral("Frf_o0"), QString()),
                    TEuReportKind::Expenditure});
    return rows;
}

QString EuTemplatePath(const QString& folder, const QString& plik)
{
    QString name = plik.trimmed();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char(':'))) return {};
    for (const QString& part : name.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String("..") || part == QLatin1String(".")) return {};
    return QDir(folder).filePath(name + QStringLiteral(".fr3"));
}

}  // namespace tarvo::multiyear
