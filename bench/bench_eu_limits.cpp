// The EU projects module on the county with 300 projects, 3,000 of its tasks in them and about
// 600,000 task-level limit rows. taskList: creating the module (the register, the sources, the
// three sums of every task and the task list) and one RefreshTaskTotals, against statements
// written by hand for the same answer, fetched through the bare client: the three sums of every
// task in two grouped reads of the limits (the plan's limits and those of the budget year share
// one), the task list by each task's current version found in one grouped read of the versions,
// and the selected task's details; the task list, the three sums and the selected task's limits
// are checked equal row by row. windowOpen: the window "Projekty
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
    const QVariantMap year{{QStringLiteral("ROKB"), s.resolution.rokb},
                           {QStringLiteral("ID_UCHWALY"), s.resolution.idUchwaly},
                           {QStringLiteral("DATAROZP"), s.resolution.dataRozp}};
    const QVariantMap forTask{{QStringLiteral("ID_ZADANIA"), s.task},
                              {QStringLiteral("ROKB"), s.resolution.rokb},
                              {QStringLiteral("ID_UCHWALY"), s.resolution.idUchwaly},
                              {QStringLiteral("DATAROZP"), s.resolution.dataRozp}};
    const QVariantMap sumFor{{QStringLiteral("T"), s.task},
                             {QStringLiteral("ROKB"), s.resolution.rokb},
                             {QStringLiteral("ID_UCHWALY"), s.resolution.idUchwaly},
                             {QStringLiteral("DATAROZP"), s.resolution.dataRozp}};
    std::vector<bench::Bare> all{{sql::kSources, {}},       {sql::kProjects, {}},       {sql::kSumPlanned, year},
                                 {sql::kSumIncurred, year}, {sql::kTasks, {}},
                                 // RefreshTaskTotals
                                 {sql::kSumPlanned, year},  {sql::kSumIncurred, year},  {sql::kTasks, {}},
                                 {sql::kLimits, forTask},   {sql::kIncurred, forTask},  {sql::kPerYear, forTask},
                                 {sql::kIncurredPerYear, forTask}, {sql::kPlanJ, forTask}};
    auto only = [&sumFor](std::initializer_list<const char*> names) {
        QVariantMap p;
        for (const char* n : names) p.insert(QLatin1String(n), sumFor.value(QLatin1String(n)));
        return p;
    };
    all.push_back({sql::kTaskIncurred, only({"T", "ROKB"})});
    all.push_back({sql::kTaskCurrent, only({"T", "ROKB", "ID_UCHWALY"})});
    all.push_back({sql::kTaskBefore, only({"T", "ROKB", "ID_UCHWALY", "DATAROZP"})});
    return all;
}

// The yardstick of taskList, written by hand. Each task's current version is found in one grouped
// read of the versions and joined back, instead of a search of the versions for every row.
const QString kHandTasks = QStringLiteral(
    "SELECT z.ID_ZADANIA, z.ID_ZHIST, z.ID_JB, z.ID_UE, z.KOD_Z, z.NAZWA, z.OPIS, z.DATA_OD, z.DATA_DO, z.WARTOSC_K, j.KOD_JB"
    " FROM (SELECT h.ID_ZADANIA, MAX(h.ID_ZHIST) AS ZH FROM PB_ZADANIA h WHERE h.ID_UCHWALY >= 0 GROUP BY h.ID_ZADANIA) c"
    " JOIN PB_ZADANIA z ON z.ID_ZADANIA = c.ID_ZADANIA AND z.ID_ZHIST = c.ZH"
    " LEFT JOIN PB_S_JB j ON j.ID_JB = z.ID_JB"
    " WHERE z.ID_UCHWALY >= 0 AND EXISTS (SELECT 1 FROM PB_ZADANIA_UE u WHERE u.ID_UE = z.ID_UE)");
// The limits from the budget year on and those of the year itself as at the resolution (every
// resolution started on or before it, itself among them), the resolutions joined to the rows: one read.
const QString kHandPlanned = QStringLiteral(
    "SELECT k.ID_ZADANIA, CAST(SUM(k.KWOTA) AS NUMERIC(18, 2)), CAST(SUM(CASE WHEN k.ROK = :ROKB THEN k.KWOTA END) AS NUMERIC(18, 2))"
    " FROM PB_ZADANIA_K k JOIN PB_UCHWALY_N u ON u.ID_UCHWALY = k.ID_UCHWALY"
    " WHERE k.ROK >= :ROKB AND k.IDD = 0 AND k.RODZAJ IN ('P', 'Z') AND (u.DATAROZP <= :DATAROZP OR u.ID_UCHWALY = :ID_UCHWALY)"
    " GROUP BY k.ID_ZADANIA");
const QString kHandIncurred = QStringLiteral(
    "SELECT ID_ZADANIA, CAST(SUM(KWOTA) AS NUMERIC(18, 2)) FROM PB_ZADANIA_K WHERE RODZAJ = 'U' AND ROK < :ROKB GROUP BY ID_ZADANIA");

// Where the hand-written reads' answers stand in handStatements.
enum HandRead { kHandPlannedAt = 2, kHandIncurredAt = 3, kHandTasksAt = 4, kHandLimitsAt = 8 };

// What a hand-written module reads for creating it and one RefreshTaskTotals: the lists, the sums
// and the task list, then the sums and the task list again and the selected task's details.
std::vector<bench::Bare> handStatements(const Setup& s)
{
    std::vector<bench::Bare> all = moduleStatements(s);
    const QVariantMap year{{QStringLiteral("ROKB"), s.resolution.rokb},
                           {QStringLiteral("ID_UCHWALY"), s.resolution.idUchwaly},
                           {QStringLiteral("DATAROZP"), s.resolution.dataRozp}};
    const std::vector<bench::Bare> reads{{kHandPlanned, year}, {kHandIncurred, year}, {kHandTasks, {}}};
    // The module's sums (three) and task list, twice, each replaced by the two sums and the list.
    std::vector<bench::Bare> hand{all[0], all[1]};
    hand.insert(hand.end(), reads.begin(), reads.end());
    hand.insert(hand.end(), reads.begin(), reads.end());
    hand.insert(hand.end(), all.begin() + 8, all.end());
    return hand;
}

// A sum column's rows (task, amount) and the module's sums of the same tasks; a task without rows
// of that sum (NULL) has none in the module either, where it reads as zero.
void sumsOf(const bench::BareRows& fetched, unsigned column, const std::function<Decimal(int)>& ours, bench::Answer& bare,
            bench::Answer& mine)
{
    const bench::BareStatement& st = *fetched.statement;
    const size_t length = st.outBuf.size();
    for (size_t at = 0; at + length <= fetched.rows.size(); at += length) {
        const unsigned char* row = fetched.rows.data() + at;
        const int id = st.value(row, 0).toInt();
        const QVariant sum = st.value(row, column);
        bare.add(id);
        bare.add(sum.isNull() ? QVariant::fromValue(Decimal()) : sum);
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
    const std::vector<bench::Bare> statements = handStatements(s);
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
        if (!bench::SameAnswer(state, bench::AnswerOfAllRows(m->qryZadaniaUE), bench::AnswerOf(*bare[kHandTasksAt + 3].statement, bare[kHandTasksAt + 3].rows), "the task lists"))
            break;
        if (!bench::SameAnswer(state, bench::AnswerOf(m->qryZadaniaKUE), bench::AnswerOf(*bare[kHandLimitsAt].statement, bare[kHandLimitsAt].rows), "the limits"))
            break;
        bench::Answer sumsBare, sumsOurs;
        sumsOf(bare[kHandPlannedAt + 3], 1, [&m](int t) { return m->PlannedOf(t); }, sumsBare, sumsOurs);
        sumsOf(bare[kHandIncurredAt + 3], 1, [&m](int t) { return m->IncurredOf(t); }, sumsBare, sumsOurs);
        sumsOf(bare[kHandPlannedAt + 3], 2, [&m](int t) { return m->BudgetYearLimitOf(t); }, sumsBare, sumsOurs);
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
    statements.erase(statements.begin() + 5, statements.begin() + 8);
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
        if (!bench::SameAnswer(state, shown, bench::AnswerOf(*bare[4].statement, bare[4].rows), "the task lists")) break;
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
