#include "analysis/crosssection/StanDPrint.h"

#include "core/mainwindow/dmMain.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/ui/DialogService.h"

namespace tarvo::analysis {

const std::array<TStanDValueColumn, 5>& StanDChangeValueColumns()
{
    static const std::array<TStanDValueColumn, 5> columns = {{{"WPLAN", "Plan", "[8]"},
                                                              {"Zwiekszenie", "Zwiększenie\n(+)", "[9a]"},
                                                              {"Zmniejszenie", "Zmniejszenie\n(-)", "[9b]"},
                                                              {"Procent", "[ 9 : 8 ]\n%", "[10]"},
                                                              {"PlanPo", "Plan\npo zmianie", "[11]"}}};
    return columns;
}

const std::array<TStanDValueColumn, 8>& StanDBudgetValueColumns()
{
    static const std::array<TStanDValueColumn, 8> columns = {{{"TARVOR", "Plan", "[8]"},
                                                              {"PLANUBR", "Plan na rok\n%1", "[9]"},
                                                              {"PLANUBRND", "Plan po zmianach\nna dzień\n%3", "[10]"},
                                                              {"Procent", "[8:10]\n%", "[11]"},
                                                              {"Pwyk", "Przewidywane\nwykonanie w %1", "[12]"},
                                                              {"ProcPwyk", "[12:10]\n%", "[13]"},
                                                              {"Wyk", "Wykonanie w \n%1", "[14]"},
                                                              {"PLANR_2", "Plan na rok\n%2", "[15]"}}};
    return columns;
}

QString StanDValueCaption(const TStanDValueColumn& column, const QString& rokb, const QDate& planPoZDate)
{
    return QString::fromUtf8(column.caption)
        .replace(QStringLiteral("%1"), QString::number(rokb.toInt() - 1))
        .replace(QStringLiteral("%2"), QString::number(rokb.toInt() - 2))
        .replace(QStringLiteral("%3"), planPoZDate.toString(QStringLiteral("dd.MM.yyyy")));
}

TStanDPrint::TStanDPrint(TdtmStanD& dtm)
    : Druk(dtm, [this](const QString& name, QVariant& value) { return WindowVariable(name, value); }), VariantData(dtm.Main().DB),
      dtm_(dtm)
{
    VariantData.SetReadOnly(true);
    Variant.OnGetValue = [this](const QString& name, QVariant& value) { return WindowVariable(name, value); };
}

bool TStanDPrint::WindowVariable(const QString& name, QVariant& value) const
{
    const THistContext ctx = dtm_.Context();
    const TStanDRequest& request = dtm_.LastRequest();
    const TStanDOptions& o = request.options;
    const bool budget = dtm_.BudgetMode();
    // The grid's layout decides which data columns hold a chosen level.
    const auto columns = StanDDataColumns(o.levels, budget);
    auto chosenAt = [&](int column) { return o.Level(columns[size_t(column - 1)].kind); };
    const TStanDPrintOptions& p = Options;
    const QHash<QString, QVariant> values{
        {QStringLiteral("rokb"), ctx.rokb},
        {QStringLiteral("przep"), o.flow},
        {QStringLiteral("titleText"), p.titleText},
        {QStringLiteral("dataW"), p.dataW},
        {QStringLiteral("nrS"), p.nrS},
        {QStringLiteral("ND"), p.nd},
        {QStringLiteral("NR"), p.nr},
        {QStringLiteral("NP"), p.np},
        {QStringLiteral("NZ"), p.nz},
        {QStringLiteral("NJB"), p.njb},
        {QStringLiteral("NZF"), p.nzf},
        {QStringLiteral("NGP"), p.ngp},
        {QStringLiteral("kwotaGr"), p.kwotaGr},
        {QStringLiteral("rozmiarCz"), p.rozmiarCz},
        // The levels by their kinds, wherever the user put them.
        {QStringLiteral("dzial"), o.Level(skDzial)},
        {QStringLiteral("rozdzial"), o.Level(skRozdzial)},
        {QStringLiteral("paragraf"), o.Level(skPar)},
        {QStringLiteral("jb"), o.Level(skJB)},
        {QStringLiteral("zf"), o.Level(skZF)},
        {QStringLiteral("zadanie"), true},
        {QStringLiteral("par_zad"), columns[3].field == QLatin1String("PAR") && chosenAt(4)},
        // Further texts of the templates.
        {QStringLiteral("przepNazwa"), FlowWords(o.flow)},
        {QStringLiteral("nrU"), dtm_.NrU()},
        {QStringLiteral("dataU"), ctx.dataU.toString(QStringLiteral("dd.MM.yyyy"))},
        {QStringLiteral("dataWydruku"), (today ? today() : QDate::currentDate()).toString(QStringLiteral("dd.MM.yyyy"))},
    };
    auto it = values.constFind(name);
    if (it != values.cend()) {
        value = *it;
        return true;
    }
    if (budget && name == QLatin1String("rokpoprz")) {
        value = false;
        return true;
    }
    return false;
}

QString StanDParentTaskVariant(const QString& gridSql, bool budget, bool taskLevel)
{
    if (!taskLevel || !gridSql.contains(QLatin1String("znad.NAZWA as NAZWA_Z"))) return {};
    QString sql = gridSql;
    if (!budget) {
        const int from = sql.indexOf(QLatin1String("FROM"));
        if (from >= 0) sql.insert(from, QStringLiteral(", SUM(poz.WARTOSC) as PLANPO "));
    }
    const QString after = QStringLiteral("znad.NAZWA as NAZWA_Z, ");
    const int at = sql.indexOf(after);
    if (at >= 0) sql.insert(at + after.size(), QStringLiteral("zad.KOD_Z as KOD_ZZ,"));
    for (const char* keyword : {"ORDER", "GROUP"}) {
        const int k = sql.indexOf(QLatin1String(keyword));
        if (k < 0) continue;
        const int n = sql.indexOf(QLatin1String("znad.NAZWA"), k);
        if (n >= 0) sql.insert(n + 10, QStringLiteral(", zad.KOD_Z "));
    }
    return sql;
}

bool TStanDPrint::Prepare(const QString& frmPath)
{
    parentVariant_ = false;
    if (!dtm_.Filtered()) return false;
    const bool budget = dtm_.BudgetMode();
    const TStanDRequest& request = dtm_.LastRequest();
    const TStanDOptions& o = request.options;
    auto load = [&frmPath](report::Report& r, const QString& name) {
        const QString file = frmPath.isEmpty() ? QString() : report::findFileNoCase(frmPath, name);
        if (file.isEmpty() || !r.LoadFromFile(file))
            throw report::ReportError(QStringLiteral("Nie znaleziono szablonu wydruku %1.").arg(name));
    };

    if (o.parentTasks && o.Level(skZadanie)) {
        // The window prints the parent tasks itself from the grid's statement with the task codes.
        TStanDOptions variant = o;
        variant.parentVariant = true;
        const TFilterConditions& f = dtm_.LastFilter();
        const THistContext ctx = dtm_.Context();
        const TStanDStatement st = budget ? BuildPBStatement(ctx, variant, f.text, f.params) : BuildKPStatement(ctx, variant, f.text, f.params);
        load(Variant, budget ? kStanDBudgetParentTemplate : kStanDChangeParentTemplate);
        VariantData.Close();
        VariantData.SetSql(st.text);
        for (auto it = st.params.cbegin(); it != st.params.cend(); ++it) VariantData.SetParam(it.key(), it.value());
        try {
            VariantData.Open();
        } catch (const std::exception& e) {
            ui::dialogs().error(kStanDPreparingError + QStringLiteral("\n\n") + QString::fromUtf8(e.what()));
            VariantData.Close();
            return false;
        }
        Variant.SetDataSet(QStringLiteral("frxDBStanD"), &VariantData);
        parentVariant_ = true;
        return true;
    }

    load(Druk.frxReport, budget ? kStanDBudgetTemplate : kStanDChangeTemplate);
    try {
        Druk.dictGrPar = o.Level(skGrPar);
        Druk.dictJB = o.Level(skJB);
        Druk.dictZrFin = o.Level(skZF);
        Druk.PodgrupaFiltr = o.Level(skGrPar) && o.Level(skPar) && o.levels[skGrPar] < o.levels[skPar] && Options.podgrupy;
        const TStanDPrintOptions& p = Options;
        Druk.TitleNames = {p.nd, p.nr, p.ngp, p.np, p.nz, p.njb, p.nzf};
        if (!Druk.PrepareData()) {
            Druk.CloseData();
            return false;
        }
        Druk.EndDocMessage = Options.informuj;
        if (budget) fillKolumny();
    } catch (const std::exception& e) {
        ui::dialogs().error(kStanDPreparingError + QStringLiteral("\n\n") + QString::fromUtf8(e.what()));
        Druk.CloseData();
        return false;
    }
    return true;
}

void TStanDPrint::fillKolumny()
{
    const TStanDRequest& request = dtm_.LastRequest();
    const TStanDOptions& o = request.options;
    const QString rokb = dtm_.Context().rokb;
    Druk.ClearKolumny(Options.rozmiarCz);
    const auto& cols = StanDBudgetValueColumns();
    auto caption = [&](int i) { return StanDValueCaption(cols[size_t(i)], rokb, o.planPoZDate); };
    int order = 0;
    Druk.AddKolumna(++order, QStringLiteral("TARVOR"), caption(0));
    if (o.plan1) Druk.AddKolumna(++order, QStringLiteral("PLANUBR"), caption(1));
    if (o.planPoZ) {
        Druk.AddKolumna(++order, QStringLiteral("PLANUBRND"), caption(2));
        Druk.AddKolumna(++order, QStringLiteral("PROCENT"), QStringLiteral("%"));
    }
    if (Druk.Sql.pwyk) {
        Druk.AddKolumna(++order, QStringLiteral("PWYK"), caption(4));
        if (o.planPoZ) Druk.AddKolumna(++order, QStringLiteral("PROCPWYK"), QStringLiteral("%"));
    }
    if (Druk.Sql.wyk) Druk.AddKolumna(++order, QStringLiteral("WYK"), caption(6));
    if (o.plan2) Druk.AddKolumna(++order, QStringLiteral("PLANR_2"), caption(7));
    Druk.SortKolumny();
    Druk.FitKolumny(Options.kwotaGr ? QStringLiteral("### ### ### ### ##0.00") : QStringLiteral("### ### ### ### ##0"));
}

void TStanDPrint::Finish()
{
    Druk.CloseData();
    VariantData.Close();
}

}  // namespace tarvo::analysis
