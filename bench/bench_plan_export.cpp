// The plan file of one unit of the generated county: 5,000 positions under the budget resolution,
// two financing rows for each position with a task, its tasks in chains of three (800 tasks, 80
// parents, 8 grandparents). FillExportTables and CopyExportTables (every dataset read, the
// sourceless positions written once per financing row and then themselves) are timed in the same
// iteration, in turns, against the bare client running the same statements (each text prepared
// once, the task chain called per seed task as ours does) with every row fetched into one block
// per statement and every blob read. Both answers are checked equal, every field of every row:
// each dataset as the file's tables hold it (the archived versions left out, the resolution on the
// versions, the sender id on the unit, the positions with their copies), and the task list.
// vs_bare is our time over the bare one.
#include "BenchMain.h"
#include "BarePlanExport.h"
#include "support/CountyData.h"
#include "support/TestDatabase.h"

#include "exchange/DatasetRead.h"
#include "exchange/plan/PlanExportBuilder.h"
#include "platform/db/Connection.h"
#include "platform/text/Win1250.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <map>
#include <memory>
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

struct Setup {
    const test::County& county;
    test::TestDatabase db;
    std::unique_ptr<db::Connection> conn;
    TPlanExportSettings settings;
    std::vector<bench::PlanStatement> statements;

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

// Our answer: every field of every row of the file's tables (the header apart), then the task
// list; one answer a dataset.
std::vector<bench::Answer> answerOf(const TPlanExportBuilder& b)
{
    std::vector<bench::Answer> a;
    for (const TPlanDatasetDef& d : PlanFileDatasets()) {
        if (d.slot == kPlanHeader) continue;
        bench::Answer slot;
        const TExchangeTable& t = b.FileTable(d.slot);
        for (int r = 0; r < t.RowCount(); ++r) {
            for (int f = 0; f < t.FieldCount(); ++f) slot.add(t.Value(r, f));
            slot.endRow();
        }
        a.push_back(slot);
    }
    bench::Answer tasks;
    for (int id : b.TaskList()) {
        tasks.add(id);
        tasks.endRow();
    }
    a.push_back(tasks);
    return a;
}

// The bare answer, in the file's terms (untimed): each dataset's fields from the fetched columns
// (as the file's field types keep them) and the exporter's own fields (the resolution on the
// versions, the sender id on the unit, a copy's source), then the task list.
std::vector<bench::Answer> answerOf(const Setup& s, const bench::PlanRead& x)
{
    std::vector<bench::Answer> a;
    for (const TPlanDatasetDef& d : PlanFileDatasets()) {
        if (d.slot == kPlanHeader) continue;
        const std::vector<int> columns = bench::PlanColumns(d);
        bench::Answer slot;
        bench::ForEachPlanFileRow(x, d, [&](const bench::PlanRows& f, size_t r, std::optional<qint64> copySource) {
            const unsigned char* row = f.row(r);
            for (size_t i = 0; i < d.fields.size(); ++i) {
                const TPlanFieldDef& field = d.fields[i];
                const QByteArrayView name(field.name);
                QVariant v;
                const int kind = d.slot == kPlanPositions ? bench::PlanKindField(name) : -1;
                if (copySource && name == QByteArrayView("ID_ZRFIN")) {
                    v = *copySource;
                } else if (kind >= 0) {
                    if (!f.kinds[r][size_t(kind)].isEmpty()) v = f.kinds[r][size_t(kind)];
                } else if (columns[i] >= 0) {
                    const unsigned col = unsigned(columns[i]);
                    const QByteArray* blob = f.blob(r, col);
                    if (blob) {
                        if (!f.statement->isNull(row, col)) v = text::decodeWin1250(*blob);
                    } else {
                        v = f.statement->value(row, col);
                    }
                    v = FileValue(field, v);
                } else if (d.slot == kPlanVersions && name == QByteArrayView("DATA_U")) {
                    if (s.settings.resolution.dataU.isValid()) v = s.settings.resolution.dataU;
                } else if (d.slot == kPlanVersions && name == QByteArrayView("NR_U")) {
                    if (!s.settings.resolution.nrU.isEmpty()) v = s.settings.resolution.nrU;
                } else if (d.slot == kPlanUnit && name == QByteArrayView("ID_SRC")) {
                    v = qint64(s.settings.senderId);
                }
                slot.add(v);
            }
            slot.endRow();
        });
        a.push_back(slot);
    }
    bench::Answer tasks;
    for (int id : x.tasks) {
        tasks.add(id);
        tasks.endRow();
    }
    a.push_back(tasks);
    return a;
}

// The first dataset whose answers differ ("" when none does).
QString firstDifferent(const std::vector<bench::Answer>& ours, const std::vector<bench::Answer>& bare)
{
    size_t i = 0;
    for (const TPlanDatasetDef& d : PlanFileDatasets()) {
        if (d.slot == kPlanHeader) continue;
        if (ours.at(i) != bare.at(i)) return QLatin1String(d.name);
        ++i;
    }
    return ours.at(i) != bare.at(i) ? QStringLiteral("the task list") : QString();
}

}  // namespace

static void PlanExportOfAUnit(benchmark::State& state)
{
    Setup& s = setup();
    bench::Turns turns;
    for (auto _ : state) {
        std::vector<bench::Answer> ours, bare;
        std::unique_ptr<TPlanExportBuilder> b;
        std::unique_ptr<bench::PlanRead> x;
        turns.run(
            [&] {
                b = std::make_unique<TPlanExportBuilder>(*s.conn, s.settings);
                if (b->FillExportTables(s.county.units.front()) || b->CopyExportTables()) bench::BareFailure(QStringLiteral("export failed"));
                s.conn->commit();
            },
            [&] {
                x = std::make_unique<bench::PlanRead>();
                db::Connection::Impl& c = s.conn->impl();
                bench::ReadPlanStatements(c, c.requireTransaction(), s.statements, *x);
                s.conn->commit();
            },
            [&] {
                ours = answerOf(*b);
                b.reset();
            },
            [&] {
                bare = answerOf(s, *x);
                x.reset();
            });
        if (const QString differs = firstDifferent(ours, bare); !differs.isEmpty()) {
            state.SkipWithError((QStringLiteral("the answers differ in ") + differs).toStdString().c_str());
            return;
        }
        qint64 rows = 0;
        for (const bench::Answer& a : ours) rows += a.rows;
        state.counters["rows"] = double(rows);
    }
    turns.report(state);
}
BENCHMARK(PlanExportOfAUnit)->Unit(benchmark::kMillisecond)->Apply(bench::RunFor<5>);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Core, [] { setup(); });
}
