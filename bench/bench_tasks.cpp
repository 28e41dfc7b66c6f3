// The task dictionary's list with versioning on and "Aktualne": 60,000 task versions (20 units,
// 3,000 tasks each, every task in two versions of which one is valid at the history date). Our
// side is the task window's OpenTaskList (the bound statement into the module's task list); the
// bare client runs the same statement with the same parameters into memory, on the same attachment.
// The task-groups window's candidate list over the same versions (one group holding every tenth
// task): our OpenCandidateTasks against the bare client running the same statement.
// The sides run in turns in each iteration and their rows are checked equal; vs_bare is the median
// of our time over the bare client's.
#include "BenchMain.h"
#include "BareClient.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"
#include "support/QuietUpgradeUi.h"
#include "support/TestDatabase.h"

#include "core/Config.h"
#include "core/Profile.h"
#include "core/mainwindow/dmMain.h"
#include "core/signin/Rights.h"
#include "dictionaries/groups/GrupyZ.h"
#include "dictionaries/tasks/ZadaniaRules.h"
#include "dictionaries/dtmSlwB.h"
#include "dictionaries/tasks/frmZadania.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionImpl.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <memory>

using namespace tarvo;
using namespace Firebird;

namespace {

constexpr int kUnits = 20;
constexpr int kTasksPerUnit = 1500;  // two versions each: 3,000 versions a unit
constexpr int kCurrent = kUnits * kTasksPerUnit;
const QDate kHistory(2010, 5, 10);
constexpr int kMemberEvery = 10;  // every tenth task belongs to the group
constexpr int kCandidates = kCurrent - kCurrent / kMemberEvery;

struct Setup : bench::ModuleOnCopy {

    Setup()
    {
        {
            auto conn = db.connect();
            test::AddYear(*conn, QStringLiteral("2010"));
            test::AddUnitType(*conn, QStringLiteral("JB"), QStringLiteral("Jednostka budżetowa"));
            for (int u = 0; u < kUnits; ++u) {
                const int unit = test::AddUnit(*conn, {QStringLiteral("J%1").arg(u, 3, 10, QLatin1Char('0'))});
                db::Statement fill(*conn,
                                   "EXECUTE BLOCK (N INTEGER = :N, JB INTEGER = :JB) AS DECLARE I INTEGER = 0; DECLARE ID INTEGER; BEGIN\n"
                                   "  WHILE (I < N) DO BEGIN\n"
                                   "    ID = GEN_ID(GEN_PB, 1);\n"
                                   "    INSERT INTO PB_ZADANIA (ID_ZADANIA, ID_ZHIST, ID_JB, KOD_Z, NAZWA, STATUS_WPI, DATA_OD, DATA_DO,"
                                   "      DATAH_OD, DATAH_DO, ID_UCHWALY, TYP_RF, PRZEPLYW, RODZAJ, TYP_PG, ZAD_LEVEL, ZAD_PARENT)"
                                   "      VALUES (:ID, 0, :JB, 'Z' || LPAD(:I, 5, '0'), 'Zadanie inwestycyjne nr ' || :I, 0,"
                                   "      DATE '2010-01-01', DATE '2080-12-31', DATE '2001-01-01', DATE '2009-12-31', 0, 'R', 'W', 'M',"
                                   "      'G', 1, 0);\n"
                                   "    INSERT INTO PB_ZADANIA (ID_ZADANIA, ID_ZHIST, ID_JB, KOD_Z, NAZWA, STATUS_WPI, DATA_OD, DATA_DO,"
                                   "      DATAH_OD, DATAH_DO, ID_UCHWALY, TYP_RF, PRZEPLYW, RODZAJ, TYP_PG, ZAD_LEVEL, ZAD_PARENT)"
                                   "      VALUES (:ID, 1, :JB, 'Z' || LPAD(:I, 5, '0'), 'Zadanie inwestycyjne nr ' || :I, 0,"
                                   "      DATE '2010-01-01', DATE '2080-12-31', DATE '2010-01-01', DATE '2080-12-31', 0, 'R', 'W', 'M',"
                                   "      'G', 1, 0);\n"
                                   "    I = I + 1;\n"
                                   "  END\n"
                                   "END");
                fill.bind(QStringLiteral("N"), kTasksPerUnit);
                fill.bind(QStringLiteral("JB"), unit);
                fill.execute();
            }
            group = test::AddTaskGroup(*conn, test::TaskGroupSpec{QStringLiteral("GB"), QStringLiteral("Grupa benchmarku")});
            conn->execute(QStringLiteral("INSERT INTO PB_GRUPY_Z (ID_ZADANIA, ID_GRZ, DATA_OD, DATA_DO) SELECT ID_ZADANIA, :G,"
                                         " DATE '2010-01-01', DATE '2080-12-31' FROM PB_ZADANIA WHERE ID_ZHIST = 1"
                                         " AND MOD(CAST(SUBSTRING(KOD_Z FROM 2) AS INTEGER), :N) = 0"),
                          {{QStringLiteral("G"), group}, {QStringLiteral("N"), kMemberEvery}});
            conn->commit();
            conn->close();
        }
        start(QStringLiteral("2010"));
    }
    int group = 0;
};

Setup& setup()
{
    static Setup s;
    return s;
}

dictionaries::TTaskListSpec listSpec()
{
    dictionaries::TTaskListSpec spec;
    spec.versioning = true;
    spec.historyDate = kHistory;
    return spec;
}

// Ours (`open`) and the bare client running the same statement with the same values, in turns;
// the rows of both checked equal.
void againstBare(benchmark::State& state, const dictionaries::TSqlText& t, data::DataSet& list, int expected,
                 const std::function<void()>& open)
{
    db::Connection::Impl& c = setup().dm->DB.impl();
    Firebird::ITransaction* tra = c.requireTransaction();
    bench::BareStatement bare(c, tra, t.sql);
    bare.bindAll(t.params);
    std::vector<unsigned char> rows;
    bench::Turns turns;
    for (auto _ : state) {
        turns.run(open, [&] { bare.fetchRows(c.requireTransaction(), rows); });
        if (list.RecordCount() != expected) {
            state.SkipWithError("wrong row count");
            return;
        }
        if (!bench::SameAnswer(state, bench::AnswerOf(list), bench::AnswerOf(bare, rows))) return;
    }
    state.SetItemsProcessed(state.iterations() * expected);
    turns.report(state);
}

// The task window's list with versioning on and "Aktualne".
void openTaskList(benchmark::State& state)
{
    dictionaries::TdtmSlwB* m = dictionaries::dtmSlwB();
    if (!m) {
        state.SkipWithError("the dictionaries module did not open");
        return;
    }
    dictionaries::TfrmZadania form(*m, {true, kHistory});
    againstBare(state, dictionaries::BuildTaskList(listSpec()), m->qryPB_ZADANIA_GL, kCurrent, [&] { form.OpenTaskList(); });
}

// The groups window's candidate list with versioning on and "Aktualne", every year.
void openCandidateTasks(benchmark::State& state)
{
    dictionaries::TdtmSlwB* m = dictionaries::dtmSlwB();
    if (!m) {
        state.SkipWithError("the dictionaries module did not open");
        return;
    }
    dictionaries::TGrupyZ groups(*m, true, 2010, kHistory);
    groups.SetFlow(QStringLiteral("W"));
    groups.SetYearOnly(false);
    if (!m->qryPB_S_GRUPYZ.Locate(QStringLiteral("ID_GRZ"), setup().group)) {
        state.SkipWithError("the group is missing");
        return;
    }
    dictionaries::TGroupTasksSpec spec;
    spec.idGrz = setup().group;
    spec.versioning = true;
    spec.historyDate = kHistory;
    spec.przeplyw = QStringLiteral("W");
    againstBare(state, dictionaries::BuildCandidateTasks(spec), m->qryPB_SL_ZADANIA, kCandidates, [&] { groups.OpenCandidateTasks(); });
}

}  // namespace
BENCHMARK(openCandidateTasks)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(openTaskList)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Widgets, [] { setup(); }, [] { dictionaries::ReleaseDtmSlwB(); });
}
