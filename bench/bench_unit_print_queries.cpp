// The expenditure print (kind 1) of a unit's plan version of 5,000 positions under a change
// resolution: the plan before (an adopted version of 5,000 positions), the paragraph- and
// task-group sums, last year's adopted plan and the expected execution (5,000 rows each). Our side
// builds the statements and opens every dataset of the kind through the print data module, with
// its lookups, calculated columns and links; the bare client prepares the same texts, binds the
// same values into the statements' own input messages and fetches every row on the same
// attachment. Both run in turns inside each iteration, and every row of both sides is checked
// equal after the runs; the counters are the medians of the two times and of their ratio.
#include "BenchMain.h"
#include "BareFetch.h"
#include "PrintSeed.h"
#include "support/Builders.h"
#include "support/TestDatabase.h"

#include "platform/db/Connection.h"
#include "platform/db/ConnectionImpl.h"
#include "platform/db/SqlLexer.h"
#include "unit_budget/print/BudzetJdrukSql.h"
#include "unit_budget/print/dtmBudzetJdruk.h"

#include <benchmark/benchmark.h>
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
    // Every statement the kind opens.
    std::vector<data::QueryDataSet*> queries()
    {
        unit_budget::TdtmBudzetJdruk& m = *module;
        return {&m.qryBOPoZ,      &m.qryBOPoZP,    &m.qryBOPoZR,     &m.qryBOPoZD,   &m.qryBOPoZKodZ, &m.qryBOPoZJB,
                &m.qryBO,         &m.qryUwagiPrzep, &m.qryBOx,       &m.qryBOx1,     &m.qryBOxz,      &m.qryBOxz1,
                &m.qryBOUbR,      &m.qryBOUbRD,    &m.qryBOUbRR,     &m.qryBOUbRP,   &m.qryBOUbRKodZ, &m.qryBOUbRSum,
                &m.qryBOPWyk,     &m.qryBOPWykD,   &m.qryBOPWykR,    &m.qryBOPWykP,  &m.qryBOPWykKodZ, &m.qryBOPWykSum};
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

void Print(benchmark::State& state)
{
    Setup& s = setup();
    // The texts and values of the print just made, as the module bound them.
    s.module->Print(s.options);
    std::vector<bench::Bare> statements;
    for (data::QueryDataSet* q : s.queries())
        if (q->Active()) statements.push_back({q->Sql(), q->Params()});
    bench::Turns turns;
    std::vector<bench::BareRows> last;
    for (auto _ : state) {
        std::vector<bench::BareRows> fetched;
        turns.run([&] { s.module->Print(s.options); }, [&] { fetched = bench::fetchBare(*s.conn, statements); });
        if (s.module->qryBO.RecordCount() != kPositions) {
            state.SkipWithError("wrong row count");
            break;
        }
        last = std::move(fetched);
    }
    // Every row of both sides, once after the runs (the details that follow a master by fields show
    // the master's current rows only while they have it), each dataset by its statement's columns.
    if (!last.empty()) {
        bench::Answer ours;
        size_t k = 0;
        for (data::QueryDataSet* q : s.queries())
            if (q->Active()) ours = ours + bench::AnswerOfEveryRow(*q, last[k++].statement->columnNames());
        bench::SameAnswer(state, ours, bench::AnswerOf(last));
    }
    state.counters["statements"] = benchmark::Counter(double(statements.size()));
    turns.report(state);
}

}  // namespace
BENCHMARK(Print)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::None, [] { setup(); }, [] { setup().module.reset(); });
}
