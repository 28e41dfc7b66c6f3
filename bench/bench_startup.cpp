// Start-up from the connection to the shared datasets being open, on an up-to-date copy of the
// template database with a few budget years and their resolutions: what a user waits for between
// the program's start and the sign-in.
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
    for (auto _ : state) {
        tarvo::core::TdtmMain dm(config, ini);
        dm.Connect(ui);
        benchmark::DoNotOptimize(dm.qryUchwaly.RecordCount());
    }
    state.SetLabel(QStringLiteral("%1 resolutions per year").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_ConnectToSharedDataSets)->Arg(10)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
