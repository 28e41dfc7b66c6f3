// Start-up from the connection to the shared datasets being open, on an up-to-date copy of the
// template database with a few budget years and their resolutions: what a user waits for between
// the program's start and the sign-in. Each start is taken turn about with the least a start can
// do — attach, read PB_UCHWALY, commit — and the counter vs_bare is the one over the other. Closing
// is measured in neither.
#include "BenchMain.h"
#include "support/TestDatabase.h"

#include "core/Config.h"
#include "core/Profile.h"
#include "core/upgrade/SchemaUpgrade.h"
#include "support/QuietUpgradeUi.h"
#include "core/mainwindow/dmMain.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using QuietUi = tarvo::test::QuietUpgradeUi;

void seed(const QString& path, int resolutionsPerYear)
{
    auto conn = tarvo::test::openDatabase(path);
    for (int year = 2008; year <= 2012; ++year) {
        const QString rokb = QString::number(year);
        conn->execute(QStringLiteral("INSERT INTO PB_LATA (ROKB) VALUES (:R)"), {{QStringLiteral("R"), rokb}});
        for (int i = 0; i < resolutionsPerYear; ++i)
            conn->execute(QStringLiteral("INSERT INTO PB_UCHWALY (ID_UCHWALY, ROKB, STATUS, TYPSPR, DATA_U, DATA_UOD,"
                                         " PODTYP, KOLEJ_U, STATUS_H) VALUES (0, :R, 1, 'KP', :D, :D, 2, 1, 1)"),
                          {{QStringLiteral("R"), rokb}, {QStringLiteral("D"), QDate(year, 1, 1).addDays(i)}});
    }
    conn->commit();
    conn->close();
}

// Seconds for attach, SELECT * FROM PB_UCHWALY with every value read, and commit.
double bareStart(const QString& path)
{
    const auto start = std::chrono::steady_clock::now();
    auto conn = tarvo::test::openDatabase(path);
    {
        tarvo::db::Statement s(*conn, QStringLiteral("SELECT * FROM PB_UCHWALY"));
        s.execute();
        while (s.next())
            for (int i = 0; i < s.columnCount(); ++i) benchmark::DoNotOptimize(s.value(i));
    }
    conn->commit();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    conn->close();
    return seconds;
}

void BM_ConnectToSharedDataSets(benchmark::State& state)
{
    tarvo::test::TestDatabase db;
    seed(db.path(), int(state.range(0)));
    QTemporaryDir iniDir;
    tarvo::core::TProfile ini;
    ini.SetFileName(QDir(iniDir.path()).filePath(QStringLiteral("Tarvo.ini")));
    tarvo::core::TConfig config;
    config.DBPath = db.dir() + QLatin1Char('/');
    config.DBBase = QStringLiteral("test.fdb");
    config.DBUser = QStringLiteral("SYSDBA");
    QuietUi ui;
    // The first start brings the copy up to date; the measured starts find nothing to upgrade.
    {
        tarvo::core::TdtmMain dm(config, ini);
        dm.Connect(ui);
    }
    double startSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto dm = std::make_unique<tarvo::core::TdtmMain>(config, ini);
        dm->Connect(ui);
        benchmark::DoNotOptimize(dm->qryUchwaly.RecordCount());
        startSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        dm.reset();
        bareSeconds += bareStart(db.path());
        state.ResumeTiming();
    }
    state.counters["bare_ms"] = benchmark::Counter(bareSeconds * 1e3 / double(state.iterations()));
    state.counters["vs_bare"] = benchmark::Counter(startSeconds / bareSeconds);
    state.SetLabel(QStringLiteral("%1 resolutions per year").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_ConnectToSharedDataSets)->Arg(10)->Arg(500)->MinTime(3.0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Core);
}
