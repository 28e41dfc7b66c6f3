// The organ plan of a county: 60 units of 5,000 positions each under the budget resolution and
// three adopted changes, and an open change whose final unit plans are chosen. "Licz plan
// organu" opens the four levels with their comparison datasets and the sums by unit type; the
// verification sums the limit's three amounts. Each is timed in the same iteration against the
// same statements with the same parameters run through the bare database layer, every row fetched
// and every column read; vs_bare is our time over the bare one.
#include "BenchMain.h"
#include "BareFetch.h"
#include "ModuleOnCopy.h"
#include "support/CountyData.h"

#include "core/mainwindow/dmMain.h"
#include "organ_budget/KontrolaB.h"
#include "organ_budget/dtmBudzetO.h"
#include "platform/db/Connection.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace tarvo;

namespace {

struct Setup : bench::ModuleOnCopy {
    const test::County& county;
    organ_budget::TdtmBudzetO* module = nullptr;

    explicit Setup(const test::County& c) : bench::ModuleOnCopy(c.path), county(c)
    {
        start(c.spec.rokb);
        organ_budget::SetBudzetOContext({[this] { return dm.get(); }, {}});
        if (!organ_budget::AcquireDtmBudzetO()) return;
        module = organ_budget::dtmBudzetO();
        if (!dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), c.openChange.id)) {
            module = nullptr;
            return;
        }
        module->qryBudzetO.Open();
        module->qryBudzetO.Locate(QStringLiteral("IDSPRAW"), c.openChange.organVersion);
        module->LoadPlanyJ();
        module->ScreenFlow = QStringLiteral("W");
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty());
    return s;
}

using bench::Bare;
using bench::fetchBare;

void CalcPlanOrganu(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.module) {
        state.SkipWithError("the organ budget module did not open");
        return;
    }
    organ_budget::TdtmBudzetO& m = *s.module;
    m.CalcPlanOrganu();
    // What the computation runs, in its order: per level the comparisons, then the sums.
    std::vector<Bare> statements{{m.qryPWykMain.Sql(), m.qryPWykMain.Params()}};
    for (data::QueryDataSet* ds : {&m.qryPlanPoZ, &m.qryUbR, &m.qryPWykZ, &m.qryBOrg0, &m.qryPlanPar, &m.qryUbRP, &m.qryPWykP,
                                   &m.qryBOrgPar, &m.qryPlanDzial, &m.qryUbRD, &m.qryPWykD, &m.qryBOrgDzial, &m.qryPlanRozdz,
                                   &m.qryUbRR, &m.qryPWykR, &m.qryBOrgRozdz, &m.qryBOsumy})
        statements.push_back({ds->Sql(), ds->Params()});
    double ours = 0, bare = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        m.CalcPlanOrganu();
        ours += t.nsecsElapsed() / 1e9;
        t.restart();
        rows = 0;
        for (const Bare& b : statements) rows += fetchBare(m.DB(), b);
        bare += t.nsecsElapsed() / 1e9;
    }
    state.counters["rows"] = benchmark::Counter(double(rows));
    state.counters["positions_rows"] = benchmark::Counter(double(m.qryBOrg0.RecordCount()));
    state.counters["vs_bare"] = benchmark::Counter(ours / bare);
}

void Weryfikacja(benchmark::State& state)
{
    Setup& s = setup();
    const test::County& c = s.county;
    organ_budget::TKontrolaB k(s.dm->DB, c.openChange.organVersion, c.openChange.id);
    if (!k.OpenResolution()) {
        state.SkipWithError("no resolution");
        return;
    }
    const std::vector<Bare> statements{{k.CurrentStatement().Text(), k.ParamsOf(k.CurrentStatement())},
                                       {k.FundsStatement().Text(), k.ParamsOf(k.FundsStatement())}};
    double ours = 0, bare = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const organ_budget::TKontrolaVerdict v = k.Verify();
        benchmark::DoNotOptimize(v.difference);
        ours += t.nsecsElapsed() / 1e9;
        t.restart();
        for (const Bare& b : statements) fetchBare(s.dm->DB, b);
        bare += t.nsecsElapsed() / 1e9;
    }
    state.counters["vs_bare"] = benchmark::Counter(ours / bare);
}

}  // namespace

BENCHMARK(CalcPlanOrganu)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(Weryfikacja)->Unit(benchmark::kMillisecond)->MinTime(5.0);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::None, [] { setup(); }, [] { organ_budget::ReleaseDtmBudzetO(); });
}
