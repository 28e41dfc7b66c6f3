/*
 * Prepares and closes the printouts of a filtered grid, in a change mode and a budget mode.
 * Prepare chooses between two paths: the report engine Druk, which gathers its own data, or the
 * report Variant, which reads a statement opened in VariantData when parent tasks are printed at
 * task level. Both reports ask WindowVariable for their named values, which come from the last
 * request, the context and the print options. In budget mode on the Druk path, fillKolumny then
 * lists the amount columns. Once Prepare succeeds the data stays open for the pages, and Finish
 * closes it.
 */
#include "analysis/crosssection/StanDPrint.h"
#include "platform/data/NumberFormat.h"

#include "core/mainwindow/dmMain.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/ui/DialogService.h"

namespace tarvo::analysis {

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::array<TStanDValueColumn, 5>& StanDChangeValueColumns()
{
    static const std::array<TStanDValueColumn, 5> columns = {{{"WPLAN", "Plan", "[8]"},
                                                              {"Zwiekszenie", "Zwiększenie\n(+)", "[9a]"},
                                                              {"Zmniejszenie", "Zmniejszenie\n(-)", "[9b]"},
                                                              {"Procent", "[ 9 : 8 ]\n%", "[10]"},
                                                              {"PlanPo", "Plan\npo zmianie", "[11]"}}};
    return columns;
}

// fillKolumny picks captions from this table by position (0, 1, 2, 4, 6 and 7), so inserting or
// moving an entry means changing those indexes too. In the captions %1, %2 and %3 are filled in by
// StanDValueCaption; a % without a digit after it is printed as it is.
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

// With rokb "2025", %1 becomes 2024 and %2 becomes 2023, while %3 takes the date of the plan after
// changes. A rokb that is not a number counts as 0 and gives -1 and -2; an invalid date leaves %3
// empty.
QString StanDValueCaption(const TStanDValueColumn& column, const QString& rokb, const QDate& planPoZDate)
{
    return QString::fromUtf8(column.caption)
        .replace(QStringLiteral("%1"), QString::number(rokb.toInt() - 1))
        .replace(QStringLiteral("%2"), QString::number(rokb.toInt() - 2))
        .replace(QStringLiteral("%3"), planPoZDate.toString(data::kDateFormat));
}

// Both reports keep a callback holding this object's address, so the object must stay in place
// while they can still ask for values. dtm is kept by reference and must outlive it.
TStanDPrint::TStanDPrint(TdtmStanD& dtm)
    : Druk(dtm, [this](const QString& name, QVariant& value) { return WindowVariable(name, value); }), VariantData(dtm.Main().DB),
      dtm_(dtm)
{
    VariantData.SetReadOnly(true);
    Variant.OnGetValue = [this](const QString& name, QVariant& value) { return WindowVariable(name, value); };
    // The window's options and the resolution's texts stay as they are while the pages are laid out.
    for (const char* name : {"rokb", "przep", "titleText", "dataW", "nrS", "ND", "NR", "NP", "NZ", "NJB", "NZF", "NGP", "kwotaGr",
                             "rozmiarCz", "dzial", "rozdzial", "paragraf", "jb", "zf", "zadanie", "par_zad", "przepNazwa", "nrU",
                             "dataU", "dataWydruku", "rokpoprz", "planUbR"})
        Druk.frxReport.AddSteadyVariable(QLatin1String(name));
}

// Returns false and leaves the value untouched for a name it does not know; the lookup is
// case-sensitive. A new name needs an entry in the enum, the hash and the switch, and one in the
// constructor's steady list if its value does not change while the pages are laid out.
bool TStanDPrint::WindowVariable(const QString& name, QVariant& value) const
{
    // The names first: a print asks for them on every line, and only the one asked is worked out.
    enum Name { Rokb, Przep, TitleText, DataW, NrS, ND, NR, NP, NZ, NJB, NZF, NGP, KwotaGr, RozmiarCz, Dzial, Rozdzial, Paragraf, Jb, Zf,
                Zadanie, ParZad, PrzepNazwa, NrU, DataU, DataWydruku, RokPoprz, PlanUbR };
    static const QHash<QString, Name> names{
        {QStringLiteral("rokb"), Rokb}, {QStringLiteral("przep"), Przep}, {QStringLiteral("titleText"), TitleText},
        {QStringLiteral("dataW"), DataW}, {QStringLiteral("nrS"), NrS}, {QStringLiteral("ND"), ND}, {QStringLiteral("NR"), NR},
        {QStringLiteral("NP"), NP}, {QStringLiteral("NZ"), NZ}, {QStringLiteral("NJB"), NJB}, {QStringLiteral("NZF"), NZF},
        {QStringLiteral("NGP"), NGP}, {QStringLiteral("kwotaGr"), KwotaGr}, {QStringLiteral("rozmiarCz"), RozmiarCz},
        // The levels by their kinds, wherever the user put them.
        {QStringLiteral("dzial"), Dzial}, {QStringLiteral("rozdzial"), Rozdzial}, {QStringLiteral("paragraf"), Paragraf},
        {QStringLiteral("jb"), Jb}, {QStringLiteral("zf"), Zf}, {QStringLiteral("zadanie"), Zadanie}, {QStringLiteral("par_zad"), ParZad},
        // Further texts of the templates.
        {QStringLiteral("przepNazwa"), PrzepNazwa}, {QStringLiteral("nrU"), NrU}, {QStringLiteral("dataU"), DataU},
        {QStringLiteral("dataWydruku"), DataWydruku}, {QStringLiteral("rokpoprz"), RokPoprz},
        // The plan of the year before is printed where its column is ticked.
        {QStringLiteral("planUbR"), PlanUbR}};
    const auto found = names.constFind(name);
    if (found == names.cend()) return false;
    const TStanDRequest& request = dtm_.LastRequest();
    const TStanDOptions& o = request.options;
    const TStanDPrintOptions& p = Options;
    switch (*found) {
    case Rokb: value = dtm_.Context().rokb; break;
    case Przep: value = o.flow; break;
    case TitleText: value = p.titleText; break;
    case DataW: value = p.dataW; break;
    case NrS: value = p.nrS; break;
    case ND: value = p.nd; break;
    case NR: value = p.nr; break;
    case NP: value = p.np; break;
    case NZ: value = p.nz; break;
    case NJB: value = p.njb; break;
    case NZF: value = p.nzf; break;
    case NGP: value = p.ngp; break;
    case KwotaGr: value = p.kwotaGr; break;
    case RozmiarCz: value = p.rozmiarCz; break;
    case Dzial: value = o.Level(skDzial); break;
    case Rozdzial: value = o.Level(skRozdzial); break;
    case Paragraf: value = o.Level(skPar); break;
    case Jb: value = o.Level(skJB); break;
    case Zf: value = o.Level(skZF); break;
    case Zadanie: value = true; break;
    // True only when the fourth data column of the layout holds the field PAR and the level of
    // that column's own kind is chosen.
    case ParZad: {
        // The grid's layout decides which data columns hold a chosen level.
        const auto columns = StanDDataColumns(o.levels, dtm_.BudgetMode());
        value = columns[3].field == QLatin1String("PAR") && o.Level(columns[3].kind);
        break;
    }
    case PrzepNazwa: value = FlowWords(o.flow); break;
    case NrU: value = dtm_.NrU(); break;
    case DataU: value = dtm_.Context().dataU.toString(data::kDateFormat); break;
    // The today hook, where set, replaces the system date, so a caller can fix the printed date.
    case DataWydruku: value = (today ? today() : QDate::currentDate()).toString(data::kDateFormat); break;
    case RokPoprz:
        // In change mode the name is reported as unknown; in budget mode it is known and its value
        // is false. The two answers differ for the caller.
        if (!dtm_.BudgetMode()) return false;
        value = false;
        break;
    case PlanUbR: value = dtm_.BudgetMode() && o.plan1; break;
    }
    return true;
}

// Edits the text of a grid's statement so that it also reads the parent task's code, as KOD_ZZ.
// The result is empty when tasks are not a chosen level or the statement does not read the
// parent's name. The searches are plain and case-sensitive, so they depend on the exact spelling
// and spacing of the statement.
QString StanDParentTaskVariant(const QString& gridSql, bool budget, bool taskLevel)
{
    if (!taskLevel || !gridSql.contains(QLatin1String("znad.NAZWA as NAZWA_Z"))) return {};
    QString sql = gridSql;
    if (!budget) {
        // Only a change statement gets the sum as PLANPO, placed as the last selected column, just
        // before the first FROM.
        const int from = sql.indexOf(QLatin1String("FROM"));
        if (from >= 0) sql.insert(from, QStringLiteral(", SUM(poz.WARTOSC) as PLANPO "));
    }
    const QString after = QStringLiteral("znad.NAZWA as NAZWA_Z, ");
    const int at = sql.indexOf(after);
    if (at >= 0) sql.insert(at + after.size(), QStringLiteral("zad.KOD_Z as KOD_ZZ,"));
    // A selected column that is not summed must also be grouped by, so the code follows the name
    // in GROUP as well as in ORDER. The 10 is the length of "znad.NAZWA": "GROUP BY znad.NAZWA, x"
    // becomes "GROUP BY znad.NAZWA, zad.KOD_Z , x". A clause that is absent is passed over.
    for (const char* keyword : {"ORDER", "GROUP"}) {
        const int k = sql.indexOf(QLatin1String(keyword));
        if (k < 0) continue;
        const int n = sql.indexOf(QLatin1String("znad.NAZWA"), k);
        if (n >= 0) sql.insert(n + 10, QStringLiteral(", zad.KOD_Z "));
    }
    return sql;
}

// Returns true with the data open and the report ready, or false when nothing is filtered or the
// data could not be prepared. Failures while reading data are shown in a dialog, but a missing
// template leaves as a ReportError, because both calls of load stand outside the try blocks.
bool TStanDPrint::Prepare(const QString& frmPath)
{
    // Cleared before the first return, so a print that fails does not keep the choice of an
    // earlier one.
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
        // Set on a copy, so the last request keeps the options the grid was read with.
        variant.parentVariant = true;
        const TFilterConditions& f = dtm_.LastFilter();
        const THistContext ctx = dtm_.Context();
        const TStanDStatement st = budget ? BuildPBStatement(ctx, variant, f.text, f.params) : BuildKPStatement(ctx, variant, f.text, f.params);
        load(Variant, budget ? kStanDBudgetParentTemplate : kStanDChangeParentTemplate);
        // An earlier print may have left the dataset open; it is closed before its statement and
        // values are replaced.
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
        // The subgroup filter needs both levels chosen, with the paragraph group placed before the
        // paragraph: positions 2 and 3 turn it on when the option is ticked, 3 and 2 do not.
        Druk.PodgrupaFiltr = o.Level(skGrPar) && o.Level(skPar) && o.levels[skGrPar] < o.levels[skPar] && Options.podgrupy;
        const TStanDPrintOptions& p = Options;
        // The names go by position, with ngp between nr and np, so the order must be kept.
        Druk.TitleNames = {p.nd, p.nr, p.ngp, p.np, p.nz, p.njb, p.nzf};
        if (!Druk.PrepareData()) {
            Druk.CloseData();
            return false;
        }
        Druk.EndDocMessage = Options.informuj;
        // Runs inside the try, so an error while listing the columns also closes the data already
        // prepared.
        if (budget) fillKolumny();
    } catch (const std::exception& e) {
        ui::dialogs().error(kStanDPreparingError + QStringLiteral("\n\n") + QString::fromUtf8(e.what()));
        Druk.CloseData();
        return false;
    }
    return true;
}

// Lists the budget amounts to print, in the order of the page. The plan comes first and is always
// there; the others depend on the request's options and on what Druk.Sql says is read.
void TStanDPrint::fillKolumny()
{
    const TStanDRequest& request = dtm_.LastRequest();
    const TStanDOptions& o = request.options;
    const QString rokb = dtm_.Context().rokb;
    Druk.ClearKolumny(Options.rozmiarCz);
    const auto& cols = StanDBudgetValueColumns();
    auto caption = [&](int i) { return StanDValueCaption(cols[size_t(i)], rokb, o.planPoZDate); };
    // Raised only when a column is added, so the numbers have no gaps: with plan1 off and planPoZ
    // on, TARVOR is 1, PLANUBRND 2 and PROCENT 3.
    int order = 0;
    Druk.AddKolumna(++order, QStringLiteral("TARVOR"), caption(0));
    if (o.plan1) Druk.AddKolumna(++order, QStringLiteral("PLANUBR"), caption(1));
    if (o.planPoZ) {
        Druk.AddKolumna(++order, QStringLiteral("PLANUBRND"), caption(2));
        Druk.AddKolumna(++order, QStringLiteral("PROCENT"), QStringLiteral("%"));
    }
    if (Druk.Sql.pwyk) {
        Druk.AddKolumna(++order, QStringLiteral("PWYK"), caption(4));
        // Both percentages are taken against the plan after changes, as the captions [8:10] and
        // [12:10] show, so they appear only together with that plan.
        if (o.planPoZ) Druk.AddKolumna(++order, QStringLiteral("PROCPWYK"), QStringLiteral("%"));
    }
    if (Druk.Sql.wyk) Druk.AddKolumna(++order, QStringLiteral("WYK"), caption(6));
    if (o.plan2) Druk.AddKolumna(++order, QStringLiteral("PLANR_2"), caption(7));
    Druk.SortKolumny();
    // Comes after every column has been added; the amount pattern has two decimals when kwotaGr is
    // set and none otherwise.
    Druk.FitKolumny(Options.kwotaGr ? QStringLiteral("### ### ### ### ##0.00") : QStringLiteral("### ### ### ### ##0"));
}

// Closes the data of both paths, so the caller need not know which one Prepare took.
void TStanDPrint::Finish()
{
    Druk.CloseData();
    VariantData.Close();
}

}  // namespace tarvo::analysis
