// The plan file of one unit of the generated county: 5,000 positions under the budget resolution,
// two financing rows for each position with a task, its tasks in chains of three (800 tasks, 80
// parents, 8 grandparents). FillExportTables and CopyExportTables (every dataset read, the
// sourceless positions written once per financing row and then themselves) are timed in the same
// iteration against the bare database layer running the same statements (the task chain called
// per seed task as ours does) with every row fetched and every column read. Both answers are
// checked equal: the rows and keys of each dataset, the task list, and the positions with their
// copies. vs_bare is our time over the bare one.
#include "BenchMain.h"
#include "BareClient.h"
#include "PlanPositions.h"
#include "support/CountyData.h"
#include "support/TestDatabase.h"

#include "exchange/plan/PlanExportBuilder.h"
#include "platform/db/Connection.h"

#include <QSet>
#include <benchmark/benchmark.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

test::CountySpec countyWithChains()
{
    test::CountySpec spec;
    spec.chainTasksOfFirstUnit = 800;
    spec.financingRowsPerPosition = 2;
    return spec;
}

struct Recorded {
    int slot;
    QString sql;
    QVariantMap params;
};

struct Setup {
    const test::County& county;
    test::TestDatabase db;
    std::unique_ptr<db::Connection> conn;
    TPlanExportSettings settings;
    std::vector<Recorded> statements;

    explicit Setup(const test::County& c) : county(c), db(c.path)
    {
        conn = db.connect();
        settings.exportCase = TPlanExportCase::BudgetResolution;
        settings.resolution = {c.budget.id, c.budget.dataU, c.budget.rokb, 0, QStringLiteral("Budżet")};
        settings.rok = c.spec.rokb;
        settings.headerJb = c.units.front();
        settings.senderId = 4711;
        TPlanExportBuilder b(*conn, settings);
        b.OnStatement = [this](int slot, const QString& sql, const QVariantMap& params) { statements.push_back({slot, sql, params}); };
        if (b.FillExportTables(c.units.front())) bench::BareFailure(QStringLiteral("the plan of the first unit cannot be read"));
        conn->commit();
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty(countyWithChains()));
    return s;
}

// Our answer: each dataset's rows by their key column, the task list, the positions as copied.
bench::Answer answerOf(const TPlanExportBuilder& b)
{
    bench::Answer a;
    for (const TPlanDatasetDef& d : PlanFileDatasets()) {
        if (d.slot == kPlanHeader || d.slot == kPlanPositions) continue;
        bench::Answer slot;
        const TExchangeTable& t = b.FileTable(d.slot);
        for (int r = 0; r < t.RowCount(); ++r) {
            slot.add(t.Value(r, 0));
            slot.endRow();
        }
        a = a + slot;
    }
    bench::Answer tasks;
    for (int id : b.TaskList()) {
        tasks.add(id);
        tasks.endRow();
    }
    bench::Answer positions;
    const TExchangeTable& pos = b.FileTable(kPlanPositions);
    for (int r = 0; r < pos.RowCount(); ++r) {
        positions.add(pos.Value(r, 0));
        positions.add(pos.Value(r, u"ID_ZRFIN"));
        positions.endRow();
    }
    return a + tasks + positions;
}

}  // namespace

static void PlanExportOfAUnit(benchmark::State& state)
{
    Setup& s = setup();
    bench::Turns turns;
    for (auto _ : state) {
        bench::Answer ours, bare;
        turns.run(
            [&] {
                TPlanExportBuilder b(*s.conn, s.settings);
                if (b.FillExportTables(s.county.units.front()) || b.CopyExportTables()) bench::BareFailure(QStringLiteral("export failed"));
                ours = answerOf(b);
                s.conn->commit();
            },
            [&] {
                // Every statement, every row, every column; the answer gathered from what was read.
                std::vector<bench::Answer> bySlot(15);
                QSet<int> seen;
                bench::Answer tasks, positions;
                QHash<qint64, std::vector<qint64>> pairing;
                std::vector<std::pair<qint64, qint64>> positionRows;
                for (const Recorded& r : s.statements) {
                    db::Statement q(*s.conn, r.sql);
                    q.bindAll(r.params);
                    q.execute();
                    const bool chain = r.sql.contains(QLatin1String("ZADANIE_AND_PARENT"));
                    const bool pairs = r.sql.startsWith(QLatin1String("SELECT zk.IDD, zk.ID_ZF"));
                    while (q.next()) {
                        QVariant first;
                        for (int c = 0; c < q.columnCount(); ++c) {
                            const QVariant v = q.value(c);
                            if (c == 0) first = v;
                        }
                        if (r.slot == kPlanVersions) {
                            if (q.value(q.columnIndex(QStringLiteral("STATUS"))).toInt() == 10) continue;
                        }
                        if (r.slot == kPlanPositions) {
                            positionRows.emplace_back(first.toLongLong(), q.value(q.columnIndex(QStringLiteral("ID_ZRFIN"))).toLongLong());
                        } else if (r.slot > 0) {
                            bySlot[size_t(r.slot)].add(first);
                            bySlot[size_t(r.slot)].endRow();
                        } else if (chain && !seen.contains(first.toInt())) {
                            seen.insert(first.toInt());
                            tasks.add(first);
                            tasks.endRow();
                        } else if (pairs) {
                            pairing[first.toLongLong()].push_back(q.value(1).toLongLong());
                        }
                    }
                }
                positions = bench::ExpandedPositions(positionRows, pairing);
                bare = {};
                for (const TPlanDatasetDef& d : PlanFileDatasets())
                    if (d.slot != kPlanHeader && d.slot != kPlanPositions) bare = bare + bySlot[size_t(d.slot)];
                bare = bare + tasks + positions;
                s.conn->commit();
            });
        if (!bench::SameAnswer(state, ours, bare)) return;
        state.counters["rows"] = double(ours.rows);
    }
    turns.report(state);
}
BENCHMARK(PlanExportOfAUnit)->Unit(benchmark::kMillisecond)->MinTime(5.0);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Core, [] { setup(); });
}
