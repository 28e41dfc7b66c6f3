// The investment plan data module on the generated county with multi-year tasks (500 forecast
// tasks in two versions, limit changes for six years by three sources under five resolutions, the
// group split, costs incurred, and their plan positions' financing rows): AcquireInstance with the
// year's last (open) forecast resolution current, against the same statements with the same
// values fetched through the bare client in the same iteration. Both answers (every row of every
// dataset the module opens) are checked equal; the module is released untimed after its turn.
#include "BareFetch.h"
#include "BenchMain.h"
#include "ModuleOnCopy.h"
#include "support/CountyData.h"

#include "multiyear/investments/dtmWPI.h"

#include <benchmark/benchmark.h>

using namespace tarvo;

namespace {

test::CountySpec wpiCounty()
{
    test::CountySpec spec;
    spec.multiYearTasks = 500;
    return spec;
}

struct Setup {
    const test::County& county;
    bench::ModuleOnCopy m;

    explicit Setup(const test::County& c) : county(c), m(c.path)
    {
        m.start(c.spec.rokb);
        if (!c.multiYear.empty()) m.dm->qryUchwalyWPF.Locate(QStringLiteral("ID_UCHWALY"), c.multiYear.back().id);
        multiyear::SetWpiContext({[this] { return m.dm.get(); }, [] { return false; }});
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty(wpiCounty()));
    return s;
}

// The datasets the module opens, in its order.
std::vector<data::QueryDataSet*> opened(multiyear::TdtmWPI& w)
{
    return {&w.qryLimityZ, &w.qryPlanySuma, &w.qryNakPoniesioneSuma, &w.qryBudzetJSuma, &w.qryListZadWPI, &w.qryZmianyL,
            &w.qryPlanyL, &w.qryPlanySumaLata, &w.qryNakPoniesione, &w.qryNakPoniesioneLata, &w.qryBudzetJ, &w.qrySlGrPar,
            &w.qryGrParZmiany, &w.qryGrParPlany, &w.qryGrParSumaLata, &w.qryGrParSuma, &w.qryTypyWPF};
}

// Each dataset's statement with its values, the details' keys from the list's first row.
std::vector<bench::Bare> statementsOf(multiyear::TdtmWPI& w)
{
    std::vector<bench::Bare> out;
    for (data::QueryDataSet* q : opened(w)) {
        QVariantMap params = q->Params();
        if (data::DataSet* master = q->MasterSource())
            for (const char* key : {"ID_ZADANIA", "ID_JB"})
                if (q->Sql().contains(QLatin1Char(':') + QLatin1String(key))) params.insert(QLatin1String(key), master->FieldByName(key).Value());
        // Only the names the statement uses.
        QVariantMap used;
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            if (q->Sql().contains(QLatin1Char(':') + it.key(), Qt::CaseInsensitive)) used.insert(it.key(), it.value());
        out.push_back({q->Sql(), used});
    }
    return out;
}

void Acquire(benchmark::State& state)
{
    Setup& s = setup();
    if (s.county.multiYearTasks.size() != 500 || s.county.multiYear.size() != 5) {
        state.SkipWithError("the county has no multi-year tasks");
        return;
    }
    // The statements as the module gives them, taken once.
    if (!multiyear::TdtmWPI::AcquireInstance()) {
        state.SkipWithError("the module did not open");
        return;
    }
    const std::vector<bench::Bare> statements = statementsOf(*multiyear::dtmWPI());
    const qint64 listed = multiyear::dtmWPI()->qryListZadWPI.RecordCount();
    multiyear::TdtmWPI::ReleaseInstance();
    db::Connection& conn = s.m.dm->DB;

    bench::Turns turns;
    std::vector<bench::Answer> ours, bare;
    bool opened_ = true;
    for (auto _ : state) {
        turns.run(
            [&] { opened_ = multiyear::TdtmWPI::AcquireInstance(); },
            [&] {
                const std::vector<bench::BareRows> rows = bench::fetchBare(conn, statements);
                bare.clear();
                for (const bench::BareRows& r : rows) bare.push_back(bench::AnswerOf(*r.statement, r.rows));
            },
            [&] {
                ours.clear();
                if (multiyear::TdtmWPI* w = multiyear::dtmWPI()) {
                    w->qryListZadWPI.First();
                    for (data::QueryDataSet* q : opened(*w)) ours.push_back(bench::AnswerOf(*q));
                }
                multiyear::TdtmWPI::ReleaseInstance();
            },
            [&] { conn.commit(); });
        if (!opened_) {
            state.SkipWithError("the module did not open");
            return;
        }
        if (ours.size() != bare.size()) {
            state.SkipWithError("the module opened other datasets");
            return;
        }
        for (size_t i = 0; i < ours.size(); ++i)
            if (!bench::SameAnswer(state, ours[i], bare[i])) return;
    }
    state.counters["tasks_listed"] = benchmark::Counter(double(listed));
    turns.report(state);
}
BENCHMARK(Acquire)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, bench::App::Widgets, [] { setup(); });
}
