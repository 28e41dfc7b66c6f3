// The analysis windows on a county (60 units, 5,000 plan positions each under the budget
// resolution and the adopted changes). HistorySection: the change history of the largest
// expenditure section up to the open change, at every level (paragraph group, paragraph,
// resolution, section, chapter, task, unit and financing source), as "Filtruj" opens it (the
// history and its total), timed in the same iteration against the same two statements with the
// same values run through the bare database layer, every row fetched and every column read;
// vs_bare is our time over the bare one.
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
#include "core/mainwindow/dmMain.h"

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
    const std::vector<bench::Bare> statements{{m.qryHistP.Sql(), m.qryHistP.Params()}, {m.qrySumaKwota.Sql(), m.qrySumaKwota.Params()}};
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

// The print's data on the budget resolution with the default levels and both documents: the
// module's preparation (a statement per level for the plan and for each document, opened, and the
// key index of every level dataset built) against the same statements with the same values fetched
// through the bare client in the same iteration, both answers checked equal.
void BudgetPrintPrepareData(benchmark::State& state)
{
    StanDSetup& s = stanDSetup();
    analysis::TdtmStanD* m = s.at(s.county.budget.id);
    if (!m || !m->BudgetMode()) {
        state.SkipWithError("the cross-section did not open on the county");
        return;
    }
    analysis::TStanDRequest r;
    r.options.flow = QStringLiteral("W");
    r.przWyk = r.wyk = true;
    if (!m->Refresh(r) || !(m->PWykOn() && m->WykOn())) {
        state.SkipWithError("Filtruj refused on the county");
        return;
    }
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

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::None, [] {
            setup();
            stanDSetup();
        },
        [] {
            analysis::ReleaseDtmHistP();
            while (analysis::dtmStanD()) analysis::ReleaseDtmStanD();
        });
}
