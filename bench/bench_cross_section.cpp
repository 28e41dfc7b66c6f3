// The analysis windows on a county (60 units, 5,000 plan positions each under the budget
// resolution and the adopted changes). HistorySection: the change history of the largest
// expenditure section up to the open change, at every level (paragraph group, paragraph,
// resolution, section, chapter, task, unit and financing source), as "Filtruj" opens it (the
// history and its total), timed in the same iteration against the same two statements with the
// same values run through the bare database layer, every row fetched and every column read;
// vs_bare is our time over the bare one.
#include "BenchMain.h"
#include "BareFetch.h"
#include "ModuleOnCopy.h"
#include "support/CountyData.h"

#include "analysis/history/dtmHistP.h"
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

}  // namespace

BENCHMARK(HistorySection)->Unit(benchmark::kMillisecond)->MinTime(5.0);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::None, [] { setup(); }, [] { analysis::ReleaseDtmHistP(); });
}
