// The expenditure print (kind 1) of a unit's plan version of 5,000 positions under a change
// resolution: the plan before (an adopted version of 5,000 positions), the paragraph- and
// task-group sums, last year's adopted plan and the expected execution (5,000 rows each). Our side
// builds the statements and opens every dataset of the kind through the print data module, with
// its lookups, calculated columns and links; the bare client prepares the same texts, binds the
// same values into the statements' own input messages and fetches every row on the same
// attachment. The counter vs_bare is our time over the bare client's in this run.
#include "BenchMain.h"
#include "BareClient.h"
#include "PrintSeed.h"
#include "support/Builders.h"
#include "support/TestDatabase.h"

#include "platform/db/Connection.h"
#include "platform/db/ConnectionImpl.h"
#include "platform/db/SqlLexer.h"
#include "unit_budget/print/BudzetJdrukSql.h"
#include "unit_budget/print/dtmBudzetJdruk.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <memory>

using namespace tarvo;
using namespace Firebird;

namespace {

constexpr int kPositions = 5000;

struct Setup {
    test::TestDatabase db;
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<unit_budget::TdtmBudzetJdruk> module;
    unit_budget::TJdrukOptions options;
    double oursSeconds = 0, bareSeconds = 0;
    int oursRuns = 0, bareRuns = 0;

    Setup()
    {
        conn = db.connect();
        const bench::PrintSeed seed(*conn, kPositions);
        const int change = seed.change, unit = seed.unit, printed = seed.printed;
        unit_budget::TBudzetJdrukContext ctx;
        ctx.db = conn.get();
        ctx.current = {change, QStringLiteral("2011"), QStringLiteral("KP"), 2, QDate(2011, 3, 1), QDate(2011, 3, 1), 1};
        ctx.currentUnit = unit;
        ctx.idSpraw = printed;
        module = std::make_unique<unit_budget::TdtmBudzetJdruk>(ctx);
        module->Create();
        module->OpenExecutionList();
        options.kind = 1;
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

void counters(benchmark::State& state)
{
    const Setup& s = setup();
    if (s.oursRuns && s.bareRuns) state.counters["vs_bare"] = (s.oursSeconds / s.oursRuns) / (s.bareSeconds / s.bareRuns);
}

void ours(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        s.module->Print(s.options);
        if (s.module->qryBO.RecordCount() != kPositions) state.SkipWithError("wrong row count");
        s.oursSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++s.oursRuns;
    }
    counters(state);
}

void bareClient(benchmark::State& state)
{
    Setup& s = setup();
    db::Connection::Impl& c = s.conn->impl();
    // The texts and values of the print just made, as the module bound them.
    s.module->Print(s.options);
    std::vector<std::pair<QString, QVariantMap>> statements;
    for (data::QueryDataSet* q : {&s.module->qryBOPoZ, &s.module->qryBOPoZP, &s.module->qryBOPoZR, &s.module->qryBOPoZD,
                                  &s.module->qryBOPoZKodZ, &s.module->qryBOPoZJB,
                                  static_cast<data::QueryDataSet*>(&s.module->qryBO),
                                  static_cast<data::QueryDataSet*>(&s.module->qryUwagiPrzep),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOx),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOx1),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOxz),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOxz1),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOUbR),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOUbRD),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOUbRR),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOUbRP),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOUbRKodZ),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOUbRSum),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOPWyk),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOPWykD),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOPWykR),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOPWykP),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOPWykKodZ),
                                  static_cast<data::QueryDataSet*>(&s.module->qryBOPWykSum)})
        statements.emplace_back(q->Sql(), q->Params());
    ITransaction* tra = c.requireTransaction();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        qint64 rows = 0;
        for (const auto& [sql, values] : statements) {
            bench::BareStatement st(c, tra, sql);
            st.bindAll(values);
            rows += st.fetch(tra, [](const unsigned char*) {});
        }
        benchmark::DoNotOptimize(rows);
        s.bareSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++s.bareRuns;
    }
    counters(state);
}

}  // namespace
BENCHMARK(bareClient)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(ours)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::None, [] { setup(); }, [] { setup().module.reset(); });
}
