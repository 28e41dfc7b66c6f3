// The EU projects module on the county with 300 projects, 3,000 of its tasks in them and about
// 600,000 task-level limit rows. taskList: creating the module (the register, the sources, the
// three sums of every task and the task list) and one RefreshTaskTotals, against the same
// statements with the same values fetched through the bare client; the task list, the three sums
// and the selected task's limits are checked equal. windowOpen: the window "Projekty
// współfinansowane przez Unię Europejską" made and shown over a new module as the opener makes
// them, against the bare client reading what the module's creation reads (the lists, the sums
// and the first task's details);
// the task list the window shows is checked equal to the yardstick's, row by row.
#include "BareFetch.h"
#include "BenchMain.h"
#include "ModuleOnCopy.h"
#include "support/CountyData.h"

#include "multiyear/eufunds/EuProjectSql.h"
#include "multiyear/eufunds/dtmFundStrukt.h"
#include "multiyear/eufunds/dtmUE.h"
#include "multiyear/eufunds/frmUE.h"
#include "platform/ui/DataWidgets.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tarvo;
namespace sql = multiyear::eusql;

namespace {

test::CountySpec euCounty()
{
    test::CountySpec spec;
    spec.units = 60;
    spec.tasksPerUnit = 50;
    spec.positionsPerUnit = 500;
    spec.changesPerUnit = 50;
    spec.euProjects = 300;
    spec.euTasks = 3000;
    spec.euYears = 16;  // 3,000 tasks x 3 sources x (16 years x 4 resolutions + 3 years of costs)
    return spec;
}

struct Setup : bench::ModuleOnCopy {
    const test::County& county;
    multiyear::TUeResolution resolution;
    int task = 0;  // the task the module selects first
    qint64 limitRows = 0;

    explicit Setup(const test::County& c) : ModuleOnCopy(c.path), county(c)
    {
        start(c.spec.rokb);
        const test::CountyResolution& r = c.changes.empty() ? c.budget : c.changes.back();
        resolution.rokb = c.spec.rokb;
        resolution.idUchwaly = r.id;
        resolution.typSpr = dm->DB.scalar(QStringLiteral("SELECT TYPSPR FROM PB_UCHWALY WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), r.id}})
                                .toString()
                                .trimmed();
        resolution.dataRozp =
            dm->DB.scalar(QStringLiteral("SELECT DATAROZP FROM PB_UCHWALY WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), r.id}}).toDate();
        limitRows = dm->DB.scalar(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA_K WHERE IDD = 0")).toLongLong();
        multiyear::TdtmFundStrukt fund(*dm);
        multiyear::TdtmUE m(*dm, fund, resolution, true);
        task = m.SelectedTask();
        dm->DB.commit();
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty(euCounty()));
    return s;
}

// What creating the module and one RefreshTaskTotals read, statement by statement.
std::vector<bench::Bare> moduleStatements(const Setup& s)
{
    const QVariantMap year{{QStringLiteral("ROKB"), s.resolution.rokb}};
    const QVariantMap forTask{{QStringLiteral("ID_ZADANIA"), s.task},
                              {QStringLiteral("ROKB"), s.resolution.rokb},
                              {QStringLiteral("ID_UCHWALY"), s.resolution.idUchwaly},
                              {QStringLiteral("DATAROZP"), s.resolution.dataRozp}};
    const QVariantMap sumFor{{QStringLiteral("T"), s.task},
                             {QStringLiteral("ROKB"), s.resolution.rokb},
                             {QStringLiteral("U"), s.resolution.idUchwaly},
                             {QStringLiteral("D"), s.resolution.dataRozp}};
    std::vector<bench::Bare> all{{sql::kSources, {}},       {sql::kProjects, {}},        {sql::kSumPlanned, year},
                                 {sql::kSumIncurred, year}, {sql::kSumBudgetYear, year}, {sql::kTasks, {}},
                                 // RefreshTaskTotals
                                 {sql::kSumPlanned, year},  {sql::kSumIncurred, year},   {sql::kSumBudgetYear, year},
                                 {sql::kTasks, {}},         {sql::kLimits, forTask},     {sql::kIncurred, forTask},
                                 {sql::kPerYear, forTask},  {sql::kIncurredPerYear, forTask}, {sql::kPlanJ, forTask}};
    auto only = [&sumFor](std::initializer_list<const char*> names) {
        QVariantMap p;
        for (const char* n : names) p.insert(QLatin1String(n), sumFor.value(QLatin1String(n)));
        return p;
    };
    all.push_back({sql::kTaskIncurred, only({"T", "ROKB"})});
    all.push_back({sql::kTaskCurrent, only({"T", "ROKB", "U"})});
    all.push_back({sql::kTaskBefore, only({"T", "ROKB", "D"})});
    return all;
}

// A sum statement's rows (task, amount) and the module's sums of the same tasks.
void sumsOf(const bench::BareRows& fetched, const std::function<Decimal(int)>& ours, bench::Answer& bare, bench::Answer& mine)
{
    const bench::BareStatement& st = *fetched.statement;
    const size_t length = st.outBuf.size();
    for (size_t at = 0; at + length <= fetched.rows.size(); at += length) {
        const unsigned char* row = fetched.rows.data() + at;
        const int id = st.value(row, 0).toInt();
        bare.add(id);
        bare.add(st.value(row, 1));
        bare.endRow();
        mine.add(id);
        mine.add(QVariant::fromValue(ours(id)));
        mine.endRow();
    }
}

void taskList(benchmark::State& state)
{
    Setup& s = setup();
    if (s.county.euTasks.size() != 3000 || !s.task) {
        state.SkipWithError("the county has no EU tasks");
        return;
    }
    multiyear::TdtmFundStrukt fund(*s.dm);
    const std::vector<bench::Bare> statements = moduleStatements(s);
    bench::Turns turns;
    for (auto _ : state) {
        std::unique_ptr<multiyear::TdtmUE> m;
        std::vector<bench::BareRows> bare;
        turns.run(
            [&] {
                m = std::make_unique<multiyear::TdtmUE>(*s.dm, fund, s.resolution, true);
                m->RefreshTaskTotals();
            },
            [&] { bare = bench::fetchBare(s.dm->DB, statements); });
        if (m->SelectedTask() != s.task) {
            state.SkipWithError("the module selected another task");
            break;
        }
        if (!bench::SameAnswer(state, bench::AnswerOfAllRows(m->qryZadaniaUE), bench::AnswerOf(*bare[9].statement, bare[9].rows), "the task lists"))
            break;
        if (!bench::SameAnswer(state, bench::AnswerOf(m->qryZadaniaKUE), bench::AnswerOf(*bare[10].statement, bare[10].rows), "the limits"))
            break;
        bench::Answer sumsBare, sumsOurs;
        sumsOf(bare[6], [&m](int t) { return m->PlannedOf(t); }, sumsBare, sumsOurs);
        sumsOf(bare[7], [&m](int t) { return m->IncurredOf(t); }, sumsBare, sumsOurs);
        sumsOf(bare[8], [&m](int t) { return m->BudgetYearLimitOf(t); }, sumsBare, sumsOurs);
        if (!bench::SameAnswer(state, sumsOurs, sumsBare, "the sums")) break;
        m.reset();
        s.dm->DB.commit();
    }
    turns.report(state);
    state.counters["limit_rows"] = double(s.limitRows);
}

void windowOpen(benchmark::State& state)
{
    Setup& s = setup();
    // What the module's creation reads: the statements above but the totals refresh's second
    // reading of the sums and the task list.
    std::vector<bench::Bare> statements = moduleStatements(s);
    statements.erase(statements.begin() + 6, statements.begin() + 10);
    bench::Turns turns;
    for (auto _ : state) {
        bench::Answer shown;
        int gridRows = -1;
        std::vector<bench::BareRows> bare;
        turns.run(
            [&] {
                multiyear::TdtmFundStrukt fund(*s.dm);
                multiyear::TdtmUE m(*s.dm, fund, s.resolution, true);
                multiyear::TfrmUE form(m, [] {});
                form.Ed_KlasUEGrp->setList(&fund.qryKlasUEParents, QStringLiteral("ID_KLAS_UE"), QStringLiteral("KOD"));
                form.Ed_KatGrp->setList(&fund.qryKategorieUE, QStringLiteral("ID_KAT"), QStringLiteral("KOD"));
                form.show();
                QApplication::processEvents();
                gridRows = m.qryZadaniaUE.RecordCount();
                shown = bench::AnswerOfAllRows(m.qryZadaniaUE);
                form.hide();
            },
            [&] { bare = bench::fetchBare(s.dm->DB, statements); });
        s.dm->DB.commit();
        if (gridRows < 1) {
            state.SkipWithError("the window shows no tasks");
            break;
        }
        if (!bench::SameAnswer(state, shown, bench::AnswerOf(*bare[5].statement, bare[5].rows), "the task lists")) break;
    }
    turns.report(state);
}

}  // namespace

BENCHMARK(taskList)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(windowOpen)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Widgets, [] { setup(); }, [] { dictionaries::ReleaseDtmSlwB(); });
}
