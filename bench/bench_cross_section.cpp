// The analysis windows on a county (60 units, 5,000 plan positions each under the budget
// resolution and the adopted changes). HistorySection: the change history of the largest
// expenditure section up to the open change, at every level (paragraph group, paragraph,
// resolution, section, chapter, task, unit and financing source), as "Filtruj" opens it (the
// history and its total), timed in the same iteration against hand-written statements for the same
// rows run through the bare client: the plan versions first, the positions summed by their keys
// (resolution, unit, task version, source) before the names and the paragraph's group are joined to
// the sums, and the total over the same positions. Every row of both answers is compared; vs_bare
// is our time over the bare one.
//
// The cross-section on a county of twenty resolutions (the budget, eighteen adopted changes and the
// open change), with an expected-execution document of the year before made from that year's
// budget. ChangeStatements/ChangeFiltruj: the open change with the default levels; BudgetStatements/
// BudgetFiltruj: the budget resolution with every column and the document in both execution
// columns. The Statements runs time "Filtruj" of the module (its statements opened, the execution
// index built, the calculated fields computed), the Filtruj runs also read every calculated field
// of every row and format the totals row and the layout as the window does; both against the
// same statements with the same values fetched through the bare client in the same iteration.
#include "BenchMain.h"
#include "BareFetch.h"
#include "ModuleOnCopy.h"
#include "support/CountyData.h"

#include "analysis/crosssection/StanDPrint.h"
#include "analysis/crosssection/dtmStanD.h"
#include "analysis/history/dtmHistP.h"
#include "platform/data/NumberFormat.h"
#include "support/Builders.h"
#include "support/TestDatabase.h"
#include "platform/data/MemTable.h"
#include "platform/report/Report.h"
#include "core/mainwindow/dmMain.h"

#include <QRegularExpression>
#include <benchmark/benchmark.h>

using namespace tarvo;

namespace {

struct Setup : bench::ModuleOnCopy {
    const test::County& county;
    analysis::TdtmHistP* module = nullptr;
    QString dzial;

    explicit Setup(const test::County& c) : bench::ModuleOnCopy(c.path), county(c)
    {
        start(c.spec.rokb);
        if (!dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), c.openChange.id)) return;
        dzial = dm->DB.scalar(QStringLiteral("SELECT FIRST 1 DZIAL FROM PB_BUDZET_J_POZ WHERE PRZEPLYW = 'W'"
                                             " GROUP BY DZIAL ORDER BY COUNT(*) DESC, DZIAL"))
                    .toString()
                    .trimmed();
        analysis::SetHistPContext({[this] { return dm.get(); }});
        if (!analysis::AcquireDtmHistP()) return;
        module = analysis::dtmHistP();
        module->Panel.SetFlow(QStringLiteral("W"));
        module->OpenFlowDictionaries();
        module->Panel.Add(analysis::clDzial, dzial, QString());
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty());
    return s;
}

// The plan versions the history reads: the year's adopted unit plans before the open change and
// the plans its organ version links.
const char* const kHistPlans =
    "(SELECT bj2.IDSPRAW FROM PB_BUDZET_J bj2 JOIN PB_UCHWALY u2 ON bj2.ID_UCHWALY = u2.ID_UCHWALY"
    " WHERE u2.ROKB = :W_ROKB AND bj2.STATUS = 9 AND u2.ID_UCHWALY <> :W_ID_UCHWALY"
    " AND (u2.DATA_U < :W_DATAU OR (u2.DATA_U = :W_DATAU AND u2.KOLEJ_U < :W_KOLEJ))"
    " UNION SELECT oj.ID_BUD_J FROM PB_BUDZET_O_J oj WHERE oj.IDSPRAW = :W_IDSPRAW) wyb"
    " JOIN PB_BUDZET_J bj ON bj.IDSPRAW = wyb.IDSPRAW JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = bj.IDSPRAW";

// The history at every level: the sums by the positions' keys, then the names and the group.
QString handHistory()
{
    return QStringLiteral(
               "SELECT parx.KOD_GRPAR, parx.NAZWA, a.PAR, a.PAR4, u.DATA_U, u.NR_U, u.KOLEJ_U, u.TYPSPR, u.PODTYP, a.DZIAL,"
               " a.ROZDZIAL, zad.KOD_Z, zad.NAZWA, sjb.KOD_JB, COALESCE(zf.KOD_ZRFIN, 'brak źródła'), zf.NAZWA, a.WARTOSC"
               " FROM (SELECT bj.ID_UCHWALY, bj.ID_JB, poz.PAR, poz.PAR4, poz.DZIAL, poz.ROZDZIAL, zad.ID_ZADANIA, zad.ID_ZHIST,"
               " zk.ID_ZF, COALESCE(SUM(zk.KWOTA), 0) AS WARTOSC FROM %1"
               " LEFT JOIN PB_ZADANIA zad ON zad.ID_ZADANIA = poz.ID_ZADANIA AND CAST(:H_DATAUOD AS DATE) BETWEEN zad.DATAH_OD AND"
               " zad.DATAH_DO AND zad.ID_UCHWALY >= 0"
               " LEFT JOIN PB_ZADANIA_K zk ON zk.IDD = poz.IDD AND zk.ID_ZADANIA = zad.ID_ZADANIA"
               " WHERE poz.PRZEPLYW = :H_PRZEPLYW AND poz.DZIAL = :DZ GROUP BY 1, 2, 3, 4, 5, 6, 7, 8, 9) a"
               " JOIN PB_UCHWALY u ON u.ID_UCHWALY = a.ID_UCHWALY"
               " LEFT JOIN PB_ZADANIA zad ON zad.ID_ZADANIA = a.ID_ZADANIA AND zad.ID_ZHIST = a.ID_ZHIST"
               " LEFT JOIN PB_S_JB sjb ON sjb.ID_JB = a.ID_JB LEFT JOIN PB_S_ZRFIN zf ON zf.ID_ZRFIN = a.ID_ZF"
               " LEFT JOIN PB_S_GRUPY_PAR_X parx ON parx.ID_GRPAR = (SELECT FIRST 1 gx.ID_GRPAR FROM PB_GRUPY_PAR gp"
               " JOIN PB_S_GRUPY_PAR_X gx ON gp.ID_GRPAR = gx.ID_GRPAR AND gx.RODZAJ = 0"
               " AND CAST(:H_DATAU AS DATE) BETWEEN gx.DATA_OD AND gx.DATA_DO AND gx.PRZEPLYW = :H_PRZEPLYW"
               " WHERE gp.PAR = a.PAR AND (gx.PAR4G = 0 OR (gx.PAR4G = 1 AND a.PAR4 = '0') OR (gx.PAR4G = 2 AND a.PAR4 BETWEEN '1' AND '9')"
               " OR (gx.PAR4G = 3 AND a.PAR4 IN ('8', '9'))) ORDER BY COALESCE(gx.LEVEL_GRP, 0) DESC, gx.KOD_GRPAR, gx.ID_GRPAR)"
               " ORDER BY 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16")
        .arg(QLatin1String(kHistPlans));
}

// The total: the positions' financing rows that carry an amount.
QString handTotal()
{
    return QStringLiteral(
               "SELECT SUM(zk.KWOTA) FROM %1 JOIN PB_ZADANIA zad ON zad.ID_ZADANIA = poz.ID_ZADANIA"
               " AND CAST(:H_DATAUOD AS DATE) BETWEEN zad.DATAH_OD AND zad.DATAH_DO AND zad.ID_UCHWALY >= 0"
               " JOIN PB_ZADANIA_K zk ON zk.IDD = poz.IDD AND zk.ID_ZADANIA = zad.ID_ZADANIA"
               " WHERE zk.KWOTA <> 0 AND poz.PRZEPLYW = :H_PRZEPLYW AND poz.DZIAL = :DZ")
        .arg(QLatin1String(kHistPlans));
}

void HistorySection(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.module || s.dzial.isEmpty()) {
        state.SkipWithError("the change history did not open on the county");
        return;
    }
    analysis::TdtmHistP& m = *s.module;
    analysis::THistOptions options;
    options.levels.fill(true);
    options.flow = QStringLiteral("W");
    m.RefreshHistory(options);
    // The context's values as the module bound them, the section by name.
    QVariantMap values = m.qryHistP.Params();
    values.insert(QStringLiteral("DZ"), s.dzial);
    const std::vector<bench::Bare> statements{{handHistory(), values}, {handTotal(), values}};
    bench::Turns turns;
    bench::Answer bare;
    for (auto _ : state) {
        std::vector<bench::BareRows> fetched;
        turns.run([&] { m.RefreshHistory(options); }, [&] { fetched = bench::fetchBare(s.dm->DB, statements); });
        bare = bench::AnswerOf(fetched);
        if (!bench::SameAnswer(state, bench::Answer{} + bench::AnswerOf(m.qryHistP) + bench::AnswerOf(m.qrySumaKwota), bare)) return;
    }
    state.counters["rows"] = benchmark::Counter(double(m.qryHistP.RecordCount()));
    turns.report(state);
}

// The county of twenty resolutions, an expected-execution document of the year before (its units'
// budget positions at nine tenths) and the cross-section module on it.
struct StanDSetup : bench::ModuleOnCopy {
    const test::County& county;
    analysis::TdtmStanD* module = nullptr;

    explicit StanDSetup(const test::County& c) : bench::ModuleOnCopy(c.path), county(c)
    {
        {
            auto conn = db.connect();
            const QString yearBefore = QString::number(c.spec.rokb.toInt() - 1);
            const int doc = test::AddExpectedExecution(*conn, yearBefore, QDate(yearBefore.toInt(), 10, 31), 1);
            for (size_t u = 0; u < c.units.size() && u < c.lastYearBudget.unitPlans.size(); ++u) {
                const int part = test::AddExpectedExecutionUnit(*conn, doc, c.units[u], yearBefore);
                conn->execute(QStringLiteral("INSERT INTO PB_PWYK_J_POZ (ID_PWYK_J, PRZEPLYW, DZIAL, ROZDZIAL, PAR, PAR4, ID_ZADANIA, WARTOSC)"
                                             " SELECT :J, PRZEPLYW, DZIAL, ROZDZIAL, PAR, PAR4, ID_ZADANIA, WARTOSC * 0.9"
                                             " FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :S"),
                              {{QStringLiteral("J"), part}, {QStringLiteral("S"), c.lastYearBudget.unitPlans[u]}});
            }
            conn->commit();
        }
        start(c.spec.rokb);
        analysis::SetStanDContext({[this] { return dm.get(); }});
    }

    // The module acquired at a resolution, the expenditure dictionaries open.
    analysis::TdtmStanD* at(int idUchwaly)
    {
        while (analysis::dtmStanD()) analysis::ReleaseDtmStanD();
        module = nullptr;
        if (!dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), idUchwaly) || !analysis::AcquireDtmStanD()) return nullptr;
        module = analysis::dtmStanD();
        module->Panel.SetFlow(QStringLiteral("W"));
        module->OpenFlowDictionaries();
        return module;
    }
};

test::CountySpec twentyResolutions()
{
    test::CountySpec spec;
    spec.changeResolutions = 18;
    return spec;
}

StanDSetup& stanDSetup()
{
    static StanDSetup s(test::CachedCounty(twentyResolutions()));
    return s;
}

// The statement's columns in their order: the levels by position, the placeholders, the amounts.
QStringList statementFields(const analysis::TStanDOptions& o, const QStringList& amounts)
{
    static const char* const fields[analysis::skCount][2] = {{"DZIAL", nullptr}, {"ROZDZIAL", nullptr}, {"KOD_GRPAR", "NAZWA_GRPAR"},
                                                             {"PAR", "PAR4"},    {"KOD_Z", "NAZWA_Z"},  {"KOD_JB", "NAZWA_JB"},
                                                             {"KOD_ZRFIN", "NAZWA_ZF"}};
    QStringList chosen, others;
    std::array<QStringList, analysis::skCount> byPosition;
    for (int k = 0; k < analysis::skCount; ++k) {
        QStringList f{QLatin1String(fields[k][0])};
        if (fields[k][1]) f << QLatin1String(fields[k][1]);
        if (o.Level(analysis::TStanDKind(k))) byPosition[size_t(o.levels[size_t(k)] - 1)] = f;
        else others << f;
    }
    for (const QStringList& f : byPosition) chosen << f;
    return chosen + others + amounts;
}

// Reads what the window shows of every row and formats the totals row and the layout.
double readCalculated(analysis::TdtmStanD& m, const analysis::TStanDOptions& o, const QStringList& calculated)
{
    data::DataSet& g = m.Grid();
    std::vector<int> columns;
    for (const QString& f : calculated) columns.push_back(g.FieldByName(f).Index());
    double sum = 0;
    for (int r = 0; r < g.RecordCount(); ++r)
        for (int c : columns) {
            const QVariant v = g.ValueAt(r, c);
            sum += v.typeId() == QMetaType::QString ? v.toString().size() : v.toDouble();
        }
    const analysis::TStanDTotals& t = m.Totals;
    for (double v : {t.plan, t.zwiekszenie, t.zmniejszenie, t.tarvoR, t.planUbR, t.planUbRnD, t.planR_2, t.pwyk, t.wyk})
        sum += data::formatNumber(v, data::kMoneyFormatWhole).size();
    sum += analysis::StanDDataColumns(o.levels, m.BudgetMode())[0].width;
    return sum;
}

void crossSection(benchmark::State& state, bool budget, bool readEveryField)
{
    StanDSetup& s = stanDSetup();
    analysis::TdtmStanD* m = s.at(budget ? s.county.budget.id : s.county.openChange.id);
    if (!m || m->BudgetMode() != budget) {
        state.SkipWithError("the cross-section did not open on the county");
        return;
    }
    analysis::TStanDRequest r;
    r.options.flow = QStringLiteral("W");
    if (budget) {
        r.options.plan1 = r.options.planPoZ = r.options.plan2 = true;
        r.options.planPoZDate = QDate(s.county.spec.rokb.toInt() - 1, 12, 31);
        r.przWyk = r.wyk = true;
    }
    if (!m->Refresh(r) || (budget && !(m->PWykOn() && m->WykOn()))) {
        state.SkipWithError("Filtruj refused on the county");
        return;
    }
    std::vector<data::QueryDataSet*> order;
    QStringList gridAmounts, calculated;
    if (budget) {
        order = {&m->qrySumaPB, &m->qrySumaPW, &m->qryPrzewWyk, &m->qrySumaWyk, &m->qryWyk, &m->qryPB};
        gridAmounts = {QStringLiteral("TARVOR"), QStringLiteral("PLANUBR"), QStringLiteral("PLANUBRND"), QStringLiteral("PLANR_2")};
        calculated = {QStringLiteral("Procent"), QStringLiteral("Pwyk"), QStringLiteral("ProcPwyk"), QStringLiteral("Wyk"),
                      QStringLiteral("DZIALN"), QStringLiteral("ROZDZIALN"), QStringLiteral("PARN")};
    } else {
        order = {&m->qrySumaPlan, &m->qrySumaZmiany, &m->qryKP};
        gridAmounts = {QStringLiteral("WARTOSC"), QStringLiteral("WPLAN")};
        calculated = {QStringLiteral("Zwiekszenie"), QStringLiteral("Zmniejszenie"), QStringLiteral("Procent"), QStringLiteral("PlanPo"),
                      QStringLiteral("DZIALN"), QStringLiteral("ROZDZIALN"), QStringLiteral("PARN")};
    }
    std::vector<bench::Bare> statements;
    for (data::QueryDataSet* q : order) statements.push_back({q->Sql(), q->Params()});
    const QStringList gridFields = statementFields(r.options, gridAmounts);
    const QStringList executionFields = statementFields(r.options, {QStringLiteral("WARTOSC")});
    auto ours = [&] {
        bench::Answer a;
        for (data::QueryDataSet* q : order) {
            if (q == &m->qryKP || q == &m->qryPB) a = a + bench::AnswerOf(*q, gridFields);
            else if (q == &m->qryPrzewWyk || q == &m->qryWyk) a = a + bench::AnswerOf(*q, executionFields);
            else a = a + bench::AnswerOf(*q);
        }
        return a;
    };
    bench::Turns turns;
    double shown = 0;
    for (auto _ : state) {
        std::vector<bench::BareRows> fetched;
        turns.run(
            [&] {
                m->Refresh(r);
                if (readEveryField) shown += readCalculated(*m, r.options, calculated);
            },
            [&] { fetched = bench::fetchBare(s.dm->DB, statements); });
        if (!bench::SameAnswer(state, ours(), bench::AnswerOf(fetched))) return;
    }
    benchmark::DoNotOptimize(shown);
    state.counters["rows"] = benchmark::Counter(double(m->Grid().RecordCount()));
    turns.report(state);
}

// The budget resolution filtered with the default levels and both documents, as the print takes
// it over; null (the run skipped with the reason) when it does not open.
analysis::TdtmStanD* budgetWithBothDocuments(StanDSetup& s, benchmark::State& state)
{
    analysis::TdtmStanD* m = s.at(s.county.budget.id);
    if (!m || !m->BudgetMode()) {
        state.SkipWithError("the cross-section did not open on the county");
        return nullptr;
    }
    analysis::TStanDRequest r;
    r.options.flow = QStringLiteral("W");
    r.przWyk = r.wyk = true;
    if (!m->Refresh(r) || !(m->PWykOn() && m->WykOn())) {
        state.SkipWithError("Filtruj refused on the county");
        return nullptr;
    }
    return m;
}

// The print's data on the budget resolution with the default levels and both documents: the
// module's preparation (a statement per level for the plan and for each document, opened, and the
// key index of every level dataset built) against the same statements with the same values fetched
// through the bare client in the same iteration, both answers checked equal.
void BudgetPrintPrepareData(benchmark::State& state)
{
    StanDSetup& s = stanDSetup();
    analysis::TdtmStanD* m = budgetWithBothDocuments(s, state);
    if (!m) return;
    analysis::TStanDPrint print(*m);
    analysis::TStanDdruk& d = print.Druk;
    d.TakeOver();
    const int levels = d.LevelCount();
    std::vector<bench::Bare> statements;
    for (int k = 0; k <= levels; ++k) statements.push_back({d.Sql.GetSQL(k).text, d.Sql.GetSQL(k).params});
    for (int document : {d.Sql.idPwyk, d.Sql.idWyk})
        for (int k = 0; k <= levels; ++k) {
            QVariantMap params = d.Sql.GetPWykSQL(k).params;
            params.insert(QStringLiteral("DRUK_ID_PWYK"), document);
            statements.push_back({d.Sql.GetPWykSQL(k).text, params});
        }
    auto ours = [&] {
        bench::Answer a;
        for (int k = 0; k <= levels; ++k) a = a + bench::AnswerOf(d.G(k));
        for (int k = 0; k <= levels; ++k) a = a + bench::AnswerOf(d.PWykG(k));
        for (int k = 0; k <= levels; ++k) a = a + bench::AnswerOf(d.WykG(k));
        return a;
    };
    bench::Turns turns;
    for (auto _ : state) {
        std::vector<bench::BareRows> fetched;
        bool prepared = false;
        turns.run([&] { prepared = d.PrepareData(); }, [&] { fetched = bench::fetchBare(s.dm->DB, statements); });
        if (!prepared) {
            state.SkipWithError("the print's data could not be prepared");
            return;
        }
        if (!bench::SameAnswer(state, ours(), bench::AnswerOf(fetched))) return;
    }
    state.counters["master_rows"] = benchmark::Counter(double(d.MasterSource->RecordCount()));
    d.CloseData();
    turns.report(state);
}

// The same budget template rewritten to read every group's sums from fields of the master row:
// LocateGrupa(k) becomes Master."Lk", Gk."F" (k not the master's level) Master."Gk_F", PWyk(k) and
// Wyk(k) Master."PWYKk" and Master."WYKk"; the total (k = 0) stays.
QString templateOverCarryingMaster(QString text, int levels, QStringList& groupFields)
{
    text.replace(QStringLiteral("PWyk(ILOSCGRUP)"), QStringLiteral("PWyk(%1)").arg(levels));
    text.replace(QStringLiteral("Wyk(ILOSCGRUP)"), QStringLiteral("Wyk(%1)").arg(levels));
    text.replace(QRegularExpression(QStringLiteral("LocateGrupa\\(([1-7])\\)")), QStringLiteral("Master.\"L\\1\""));
    text.replace(QRegularExpression(QStringLiteral("\\bPWyk\\(([1-7])\\)")), QStringLiteral("Master.\"PWYK\\1\""));
    text.replace(QRegularExpression(QStringLiteral("\\bWyk\\(([1-7])\\)")), QStringLiteral("Master.\"WYK\\1\""));
    const QRegularExpression group(QStringLiteral("\\bG([1-7])\\.\"(\\w+)\""));
    QString out;
    qsizetype from = 0;
    for (const QRegularExpressionMatch& m : group.globalMatch(text)) {
        out += text.mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        if (m.captured(1).toInt() == levels) {
            out += m.captured();
            continue;
        }
        if (!groupFields.contains(m.captured(2))) groupFields << m.captured(2);
        out += QStringLiteral("Master.\"G%1_%2\"").arg(m.captured(1), m.captured(2));
    }
    return out + text.mid(from);
}

// The print itself on the budget resolution with the default levels and both documents: our
// template, whose group headers find their sums through LocateGrupa, PWyk and Wyk in the level
// datasets, against the same template over a copy of the master that already carries every
// group's sums in fields of its own (filled before the runs), both laid out by the same engine
// with the same variables in the same iteration; the pages' texts checked equal.
void BudgetPrintReport(benchmark::State& state)
{
    StanDSetup& s = stanDSetup();
    analysis::TdtmStanD* m = budgetWithBothDocuments(s, state);
    if (!m) return;
    analysis::TStanDPrint print(*m);
    print.today = [] { return QDate(2026, 12, 14); };
    print.TakeOver();
    if (!print.Prepare(test::sourceDir() + QStringLiteral("/reports/"))) {
        state.SkipWithError("the print could not be prepared");
        return;
    }
    analysis::TStanDdruk& d = print.Druk;
    report::Report& ours = d.frxReport;
    const int levels = d.LevelCount();
    data::DataSet* master = d.MasterSource;

    // The master with the sums of its groups.
    QStringList groupFields;
    const QString yardText = templateOverCarryingMaster(ours.TemplateText(), levels, groupFields);
    data::MemTable carrying(QStringLiteral("Master"));
    for (int i = 0; i < master->FieldCount(); ++i) {
        data::FieldDef def;
        def.name = master->FieldAt(i).Def().name;
        def.type = master->FieldAt(i).Def().type;
        def.size = master->FieldAt(i).Def().size;
        def.scale = master->FieldAt(i).Def().scale;
        carrying.AddField(def);
    }
    // Each sum in the type of the field it is read from, so that both print the same figure.
    auto amount = [](const QString& name, const data::Field* like) {
        data::FieldDef def;
        def.name = name;
        def.type = like ? like->Def().type : data::FieldType::Decimal;
        def.scale = like ? like->Def().scale : 4;
        return def;
    };
    const data::Field* execution = d.PWykG(levels).Active() ? d.PWykG(levels).FindField("WARTOSC") : nullptr;
    for (int k = 1; k <= 7; ++k) {
        data::FieldDef located;
        located.name = QStringLiteral("L%1").arg(k);
        located.type = data::FieldType::Boolean;
        carrying.AddField(located);
        carrying.AddField(amount(QStringLiteral("PWYK%1").arg(k), execution));
        carrying.AddField(amount(QStringLiteral("WYK%1").arg(k), execution));
        for (const QString& f : groupFields) carrying.AddField(amount(QStringLiteral("G%1_%2").arg(k).arg(f), master->FindField(f)));
    }
    carrying.Open();
    for (master->First(); !master->Eof(); master->Next()) {
        carrying.Append();
        for (int i = 0; i < master->FieldCount(); ++i) carrying.FieldAt(i).SetValue(master->FieldAt(i).Value());
        for (int k = 1; k <= 7; ++k) {
            QVariant v;
            d.CallFunction(QStringLiteral("LOCATEGRUPA"), {k}, v);
            carrying.FieldByName(QStringLiteral("L%1").arg(k)).SetValue(v.toBool());
            if (v.toBool() && k < levels)
                for (const QString& f : groupFields)
                    carrying.FieldByName(QStringLiteral("G%1_%2").arg(k).arg(f)).SetValue(d.G(k).FieldByName(f).Value());
            d.CallFunction(QStringLiteral("PWYK"), {k}, v);
            carrying.FieldByName(QStringLiteral("PWYK%1").arg(k)).SetValue(v);
            d.CallFunction(QStringLiteral("WYK"), {k}, v);
            carrying.FieldByName(QStringLiteral("WYK%1").arg(k)).SetValue(v);
        }
        carrying.Post();
    }
    carrying.First();
    master->First();

    report::Report yard;
    yard.LoadFromText(yardText, QStringLiteral("StanDPB.fr3 (sumy grup w wierszu)"));
    yard.OnGetValue = ours.OnGetValue;
    for (const char* f : {"GrupaVisible", "GrupaKod", "GrupaCondition", "GrupaNazwa", "GrupaHeader", "GrupaHeaderWidth", "LocateGrupa",
                          "PWyk", "Wyk", "KolumnaVisible", "KolumnaHeader", "KolumnaWidth"})
        yard.AddFunction(QLatin1String(f));
    yard.OnUserFunction = ours.OnUserFunction;
    for (int k = 0; k <= 7; ++k) yard.SetDataSet(d.G(k).Name, &d.G(k));
    yard.SetDataSet(QStringLiteral("Master"), &carrying);
    yard.SetDataSet(QStringLiteral("G%1").arg(levels), &carrying);

    auto pages = [](const report::Report& rep) {
        QStringList texts;
        for (int p = 0; p < rep.PageCount(); ++p) texts << rep.Prepared().pageText(p);
        return texts;
    };
    bench::Turns turns;
    for (auto _ : state) {
        turns.run([&] { ours.PrepareReport(); },
                  [&] {
                      // The window's name variables read the master's row: here the carrying copy.
                      d.MasterSource = &carrying;
                      struct Back {
                          analysis::TStanDdruk& d;
                          data::DataSet* master;
                          ~Back() { d.MasterSource = master; }
                      } back{d, master};
                      yard.PrepareReport();
                  });
        const QStringList a = pages(ours), b = pages(yard);
        if (a != b) {
            qsizetype i = 0;
            while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
            const std::string differ = (QStringLiteral("the pages differ from page %1 (%2 and %3 pages):\n%4\n---\n%5")
                                    .arg(i + 1)
                                    .arg(a.size())
                                    .arg(b.size())
                                    .arg(a.value(i).left(600), b.value(i).left(600)))
                                            .toStdString();
            state.SkipWithError(differ.c_str());
            return;
        }
    }
    state.counters["master_rows"] = benchmark::Counter(double(master->RecordCount()));
    state.counters["pages"] = benchmark::Counter(double(ours.PageCount()));
    print.Finish();
    turns.report(state);
}

void ChangeStatements(benchmark::State& state) { crossSection(state, false, false); }
void ChangeFiltruj(benchmark::State& state) { crossSection(state, false, true); }
void BudgetStatements(benchmark::State& state) { crossSection(state, true, false); }
void BudgetFiltruj(benchmark::State& state) { crossSection(state, true, true); }

}  // namespace

BENCHMARK(ChangeStatements)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(ChangeFiltruj)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BudgetStatements)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BudgetFiltruj)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(HistorySection)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BudgetPrintPrepareData)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BudgetPrintReport)->Unit(benchmark::kMillisecond)->MinTime(5.0);

int main(int argc, char** argv)
{
    // Each county is built (or read from the cache) the first time a chosen benchmark asks for it,
    // before its timed loop: a run filtered to the cross-section does not build the other county.
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::None, {},
        [] {
            analysis::ReleaseDtmHistP();
            while (analysis::dtmStanD()) analysis::ReleaseDtmStanD();
        });
}
