#include "analysis/crosssection/StanDPrint.h"

#include "platform/report/Report.h"
#include "platform/report/ReportError.h"

namespace tarvo::analysis {

QStringList StanDChosenFields(const TStanDLevels& levels)
{
    QStringList out;
    for (int n = 1; n <= skCount; ++n)
        for (int k = 0; k < skCount; ++k)
            if (levels[size_t(k)] == n) out << QString::fromUtf8(StanDKindInfo(TStanDKind(k)).field);
    return out;
}

bool PrepareStanDReport(TdtmStanD& m, report::Report& report, const QString& frmPath, const TStanDPrintOptions& print,
                        const QDate& printDate)
{
    if (!m.Filtered()) return false;
    const bool budget = m.BudgetMode();
    const QString name = budget ? kStanDBudgetTemplate : kStanDChangeTemplate;
    const QString file = frmPath.isEmpty() ? QString() : report::findFileNoCase(frmPath, name);
    if (file.isEmpty() || !report.LoadFromFile(file))
        throw report::ReportError(QStringLiteral("Nie znaleziono szablonu wydruku %1.").arg(name));
    report.SetDataSet(QStringLiteral("frxStanD"), &m.Grid());

    const TStanDRequest request = m.LastRequest();
    const TStanDOptions& o = request.options;
    const QStringList fields = StanDChosenFields(o.levels);
    report.AddFunction(QStringLiteral("GrupaPole"), [fields](const QString&, const QVariantList& args) -> QVariant {
        const int k = args.value(0).toInt();
        return k >= 1 && k <= fields.size() ? fields.at(k - 1) : QString();
    });
    report.AddFunction(QStringLiteral("GrupaVisible"), [fields](const QString&, const QVariantList& args) -> QVariant {
        const int k = args.value(0).toInt();
        return k >= 1 && k < fields.size();
    });

    const THistContext ctx = m.Context();
    const QString rokb1 = QString::number(ctx.rokb.toInt() - 1), rokb2 = QString::number(ctx.rokb.toInt() - 2);
    const bool noSource = !o.Level(skZF);
    const QVariantMap values{
        {QStringLiteral("titletext"), print.titleText},
        {QStringLiteral("nru"), m.NrU()},
        {QStringLiteral("datau"), ctx.dataU.toString(QStringLiteral("dd.MM.yyyy"))},
        {QStringLiteral("rokb"), ctx.rokb},
        {QStringLiteral("rokb1"), rokb1},
        {QStringLiteral("rokb2"), rokb2},
        {QStringLiteral("przep"), FlowWords(o.flow)},
        {QStringLiteral("dataw"), print.dataW},
        {QStringLiteral("nrs"), print.nrS},
        {QStringLiteral("datawydruku"), printDate.toString(QStringLiteral("dd.MM.yyyy"))},
        {QStringLiteral("nd"), int(fields.size())},
        // A paragraph in two groups counts twice: no total with the group level.
        {QStringLiteral("razem"), !o.Level(skGrPar)},
        {QStringLiteral("kolplan1"), o.plan1},
        {QStringLiteral("kolplanpoz"), o.planPoZ},
        {QStringLiteral("kolplan2"), o.plan2},
        {QStringLiteral("kolpwyk"), request.przWyk && noSource},
        {QStringLiteral("kolwyk"), request.wyk && noSource},
        {QStringLiteral("datapoz"), o.planPoZDate.toString(QStringLiteral("dd.MM.yyyy"))},
        {QStringLiteral("rokpoprz"), m.RokPoprz},
    };
    report.OnGetValue = [values](const QString& n, QVariant& value) {
        const auto it = values.constFind(n.toLower());
        if (it == values.cend()) return false;
        value = *it;
        return true;
    };
    return true;
}

}  // namespace tarvo::analysis
