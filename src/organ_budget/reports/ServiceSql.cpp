/*
 * Turns a dataset's statement and bound parameters into display text, and a report link into a
 * name, without opening or changing either dataset. The parameter list is the one shared piece,
 * and it fixes which values are shown and in what order.
 */
#include "organ_budget/reports/ServiceSql.h"

namespace tarvo::organ_budget {

const QStringList& ReportSqlParams()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList names{QStringLiteral("ROKu"),     QStringLiteral("ROK"),     QStringLiteral("ROKB"),    QStringLiteral("ID_UCHWALY"),
                                   QStringLiteral("IDSPRAW"),  QStringLiteral("DATA_U"),  QStringLiteral("DATAH"),   QStringLiteral("KOLEJ_U"),
                                   QStringLiteral("StatusU"),  QStringLiteral("DataUod"), QStringLiteral("DataUdo"), QStringLiteral("IdUchw"),
                                   QStringLiteral("PRZEPLYW"), QStringLiteral("ID_PWYK")};
    return names;
}

QString ReportSqlText(const data::QueryDataSet& ds)
{
    QStringList out = ds.Sql().split(QLatin1Char('\n'));
    out << QString() << QStringLiteral("/*--------------------") << QString();
    // The lookup uses the upper-case name while the output keeps the list's spelling: a bound ROKU
    // prints as "ROKu:=" and its value.
    for (const QString& name : ReportSqlParams())
        if (ds.Params().contains(name.toUpper())) out << name + QStringLiteral(":=") + ds.Param(name).toString();
    out << QStringLiteral("--------------------*/");
    return out.join(QLatin1Char('\n'));
}

QString LinkSourceText(const QString& linkName, const data::DataSet* linked)
{
    // A null link must be answered before Name is read below.
    if (!linked) return QStringLiteral("ERROR");
    return linked->Name.isEmpty() ? linkName : linked->Name;
}

}  // namespace tarvo::organ_budget
