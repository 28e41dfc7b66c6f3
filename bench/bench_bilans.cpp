// The balance of requests on a county: 60 units with 5,000 plan positions each (300,000) under
// the budget resolution and three adopted changes, one request of 250 signed changes per unit,
// all 60 chosen, balanced against the plan before the open change (expenditure by section,
// chapter and paragraph). BuildBilans (both sides opened, the plan looked up for every request
// line) is timed in the same iteration against the bare client running hand-written statements
// for the same two answers: the amounts summed by section, chapter and paragraph from the plans
// (driven from the resolutions, the positions left joined so that the server reads them through
// the plans' index) and from the chosen request versions (bound on their positions),
// the names of the few groups joined after the sums. Both answers are checked equal; vs_bare is
// our time over the bare one.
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
    if (m.Poziomy != organ_budget::DefaultPoziomy()) {
        state.SkipWithError("the yardstick sums by section, chapter and paragraph");
        return;
    }
    // The same columns as the balance's (the levels that are off as nulls); WJ_… are the chosen
    // request versions as the module binds them.
    const QString names = QStringLiteral(
        "SELECT g.DZIAL, sdz.NAZWA, g.ROZDZIAL, sroz.NAZWA, CAST(NULL AS VARCHAR(6)), CAST(NULL AS VARCHAR(250)),"
        " g.PAR, g.PAR4, spar.NAZWA, CAST(NULL AS VARCHAR(15)), CAST(NULL AS VARCHAR(250)), CAST(NULL AS VARCHAR(15)),"
        " CAST(NULL AS VARCHAR(200)), CAST(NULL AS VARCHAR(5)), CAST(NULL AS VARCHAR(120)), g.WARTOSC FROM (%1) g"
        " JOIN S_DZIAL sdz ON sdz.DZIAL = g.DZIAL AND :DATA_U BETWEEN sdz.DPOCZ AND sdz.DKON"
        " JOIN S_ROZDZ sroz ON sroz.ROZDZIAL = g.ROZDZIAL AND :DATA_U BETWEEN sroz.DPOCZ AND sroz.DKON"
        " JOIN S_PARW spar ON spar.PAR = g.PAR AND spar.PRZEPLYW = :PRZ AND :DATA_U BETWEEN spar.DPOCZ AND spar.DKON");
    const QString sums = QStringLiteral("SELECT poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, SUM(poz.WARTOSC) AS WARTOSC ");
    const QString plan = sums + QStringLiteral(
        "FROM PB_UCHWALY u JOIN PB_BUDZET_J wj ON wj.ID_UCHWALY = u.ID_UCHWALY LEFT JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW = wj.IDSPRAW"
        " WHERE u.ROKB = :ROKB AND wj.STATUS = 9 AND u.ID_UCHWALY <> :ID_UCHWALY"
        " AND (u.DATA_U < :DATA_U OR (u.DATA_U = :DATA_U AND u.KOLEJ_U < 100)) AND poz.PRZEPLYW = :PRZ GROUP BY 1, 2, 3, 4");
    QStringList versions;
    for (auto it = m.qryPozycje.Params().cbegin(); it != m.qryPozycje.Params().cend(); ++it)
        if (it.key().startsWith(QLatin1String("WJ"))) versions << QLatin1Char(':') + it.key();
    const QString requests = sums + QStringLiteral(
        "FROM PB_WNIOSEK_J_POZ poz JOIN PB_WNIOSEK_J wj ON wj.IDSPRAW = poz.IDSPRAW JOIN PB_WNIOSKI w ON w.ID_WNIOSKU = wj.ID_UCHWALY"
        " WHERE poz.IDSPRAW IN (%1) AND poz.PRZEPLYW = :PRZ GROUP BY 1, 2, 3, 4").arg(versions.join(QStringLiteral(", ")));
    const std::vector<bench::Bare> statements{{names.arg(plan), m.qryPlan.Params()}, {names.arg(requests), m.qryPozycje.Params()}};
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

BENCHMARK(BuildBilans)->Unit(benchmark::kMillisecond)->Apply(tarvo::bench::RunFor<5>);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::None, [] { setup(); }, [] { organ_budget::ReleaseDtmBilansW(); });
}
