// The forecast's plan formulas on the generated county: the 15 stored plan formulas of the item
// dictionary filled for ten years of a horizon (the year's forecast project as the resolution)
// and run through the formula runner, each in a read-only transaction of its own. The yardstick is
// the bare db::Statement preparing and fetching the same filled texts in the connection's
// transaction; both sides run in turns in each iteration, their 150 values checked equal.
#include "BenchMain.h"
#include "BareClient.h"
#include "support/CountyData.h"
#include "support/TestDatabase.h"

#include "multiyear/forecast/FormulaRunner.h"
#include "platform/db/Connection.h"

#include <benchmark/benchmark.h>

using namespace tarvo;

namespace {

constexpr int kYears = 10;

struct Formula {
    QString id;
    QString text;
};

struct Setup {
    const test::County& county;
    test::TestDatabase db;
    std::unique_ptr<db::Connection> conn;
    std::vector<Formula> formulas;
    test::CountyResolution project;

    explicit Setup(const test::County& c) : county(c), db(c.path), conn(db.connect())
    {
        db::Statement st(*conn, QStringLiteral("SELECT ID, SQL FROM PB_S_WPF WHERE SQL IS NOT NULL ORDER BY KOLEJ"));
        st.execute();
        while (st.next()) formulas.push_back({st.value(0).toString().trimmed(), st.value(1).toString()});
        conn->commit();
        for (const test::CountyResolution& r : c.forecasts)
            if (r.rokb == c.spec.rokb && r.status != 9) project = r;
    }
};

test::CountySpec forecastCounty()
{
    test::CountySpec spec;
    spec.forecast = true;
    return spec;
}

Setup& setup()
{
    static Setup s(test::CachedCounty(forecastCounty()));
    return s;
}

void PlanFormulas(benchmark::State& state)
{
    Setup& s = setup();
    if (s.formulas.size() != 15 || !s.project.id) {
        state.SkipWithError("the county has no plan formulas or no forecast project");
        return;
    }
    const int first = s.county.spec.rokb.toInt();
    std::vector<QString> filled;
    for (const Formula& f : s.formulas)
        for (int y = first; y < first + kYears; ++y)
            filled.push_back(multiyear::TFormulaRunner::Fill(f.text, {s.project.id, s.project.dataU, y},
                                                              multiyear::TFormulaColumn::Plan));
    bench::Turns turns;
    std::vector<QString> ours, bare;
    QString failure;
    for (auto _ : state) {
        turns.run(
            [&] {
                ours.clear();
                for (const Formula& f : s.formulas) {
                    for (int y = first; y < first + kYears; ++y) {
                        const multiyear::TFormulaResult r = multiyear::TFormulaRunner::Run(
                            *s.conn, f.id, f.text, {s.project.id, s.project.dataU, y}, multiyear::TFormulaColumn::Plan);
                        if (!r.ok) failure = r.error;
                        ours.push_back(r.value.toString());
                    }
                }
            },
            [&] {
                bare.clear();
                for (const QString& text : filled) {
                    db::Statement st(*s.conn, text, db::Statement::ParamMode::None);
                    st.execute();
                    const QVariant v = st.next() ? st.value(0) : QVariant();
                    const tarvo::Decimal d = v.isNull() ? tarvo::Decimal(0, 4)
                                             : v.userType() == qMetaTypeId<tarvo::Decimal>()
                                                 ? v.value<tarvo::Decimal>().rescaled(4)
                                                 : tarvo::Decimal::fromDoubleHalfEven(v.toDouble(), 4);
                    bare.push_back(d.toString());
                }
                s.conn->commit();
            });
        if (!failure.isEmpty()) {
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
        if (ours != bare) {
            state.SkipWithError("the runner's values differ from the yardstick's");
            return;
        }
    }
    int nonZero = 0;
    for (const QString& v : ours) nonZero += v != QLatin1String("0.0000");
    state.counters["formulas"] = benchmark::Counter(double(ours.size()));
    state.counters["non_zero"] = benchmark::Counter(double(nonZero));
    turns.report(state);
}
BENCHMARK(PlanFormulas)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, bench::App::Core, [] { setup(); });
}
