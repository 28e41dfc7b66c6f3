// The balance of requests on a county: 60 units with 5,000 plan positions each (300,000) under
// the budget resolution and three adopted changes, one request of 250 signed changes per unit,
// all 60 chosen, balanced against the plan before the open change (expenditure by section,
// chapter and paragraph). BuildBilans (both sides opened, the plan looked up for every request
// line) is timed in the same iteration against its two statements with the same parameters run
// through the bare database layer, every row fetched and every column read; vs_bare is our time
// over the bare one.
#include "BenchMain.h"
#include "BareFetch.h"
#include "ModuleOnCopy.h"
#include "support/CountyData.h"

#include "core/mainwindow/dmMain.h"
#include "organ_budget/balance/dtmBilansW.h"

#include <benchmark/benchmark.h>

using namespace tarvo;

namespace {

test::CountySpec countyWithRequests()
{
    test::CountySpec spec;
    spec.requestsPerUnit = 1;
    return spec;
}

struct Setup : bench::ModuleOnCopy {
    const test::County& county;
    organ_budget::TdtmBilansW* module = nullptr;

    explicit Setup(const test::County& c) : bench::ModuleOnCopy(c.path), county(c)
    {
        start(c.spec.rokb);
        if (!dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), c.openChange.id)) return;
        organ_budget::SetBilansWContext({[this] { return dm.get(); }, {}, {}, {}, {}, {}});
        if (!organ_budget::AcquireDtmBilansW()) return;
        module = organ_budget::dtmBilansW();
        module->Start();
        for (int v : c.requestVersions) organ_budget::AddToIdList(module->Wnioski, QString::number(v));
        module->PrzeplywIndex = 1;  // wydatki
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty(countyWithRequests()));
    return s;
}

void BuildBilans(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.module || s.county.requestVersions.size() != s.county.units.size()) {
        state.SkipWithError("the balance module did not open on the county");
        return;
    }
    organ_budget::TdtmBilansW& m = *s.module;
    m.BuildBilans();
    const std::vector<bench::Bare> statements{{m.qryPlan.Sql(), m.qryPlan.Params()}, {m.qryPozycje.Sql(), m.qryPozycje.Params()}};
    bench::Turns turns;
    bench::Answer bare;
    for (auto _ : state) {
        // Unchanged statements are not reopened: closing the lines makes the next build run them.
        m.qryPozycje.Close();
        std::vector<bench::BareRows> fetched;
        turns.run([&] { m.BuildBilans(); }, [&] { fetched = bench::fetchBare(s.dm->DB, statements); });
        bare = bench::AnswerOf(fetched);
        if (!bench::SameAnswer(state, bench::Answer{} + bench::AnswerOf(m.qryPlan) + bench::AnswerOf(m.qryPozycje), bare)) return;
    }
    state.counters["plan_rows"] = benchmark::Counter(double(m.qryPlan.RecordCount()));
    state.counters["lines"] = benchmark::Counter(double(m.qryPozycje.RecordCount()));
    state.counters["rows"] = benchmark::Counter(double(bare.rows));
    turns.report(state);
}

}  // namespace

BENCHMARK(BuildBilans)->Unit(benchmark::kMillisecond)->MinTime(5.0);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::None, [] { setup(); }, [] { organ_budget::ReleaseDtmBilansW(); });
}
