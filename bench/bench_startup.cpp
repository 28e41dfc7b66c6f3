// Start-up from the connection to the shared datasets being open: what a user waits for between
// the program's start and the sign-in. Two databases: an up-to-date copy of the template with a
// few budget years and their resolutions (10 or 500 a year), and a copy of the generated county
// (argument 0; $TARVO_COUNTY_UNITS sets its size), whose plans, financing rows and positions grow
// with the budget while a start must not. Each start runs in turns with the least a start can do
// through the bare client — attach, read every row of PB_UCHWALY, commit — and vs_bare is the
// median of the one over the other in the same iteration. Closing is measured in neither.
#include "BareClient.h"
#include "BenchMain.h"
#include "support/CountyData.h"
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
#include <firebird/Interface.h>

namespace {

using QuietUi = tarvo::test::QuietUpgradeUi;
using namespace Firebird;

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

// The bare client: attach (embedded, SYSDBA, WIN1250), SELECT * FROM PB_UCHWALY with every row
// fetched, commit; the rows read. Detaching is not part of a start.
qint64 bareStart(const QString& path, IAttachment*& att)
{
    IMaster* master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    IUtil* util = master->getUtilInterface();
    IXpbBuilder* dpb = util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1250");
    dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
    IProvider* provider = master->getDispatcher();
    const QByteArray file = path.toUtf8();
    att = provider->attachDatabase(&st, file.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    provider->release();
    ITransaction* tra = att->startTransaction(&st, 0, nullptr);
    IStatement* stmt = att->prepare(&st, tra, 0, "SELECT * FROM PB_UCHWALY", 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* out = stmt->getOutputMetadata(&st);
    std::vector<unsigned char> row(out->getMessageLength(&st) + 8);
    IResultSet* rs = stmt->openCursor(&st, tra, nullptr, nullptr, out, 0);
    qint64 rows = 0;
    while (rs->fetchNext(&st, row.data()) == IStatus::RESULT_OK) ++rows;
    rs->close(&st);
    out->release();
    stmt->free(&st);
    tra->commit(&st);
    st.dispose();
    return rows;
}

void bareDetach(IAttachment* att)
{
    ThrowStatusWrapper st(fb_get_master_interface()->getStatus());
    att->detach(&st);
    st.dispose();
}

// The database of the argument: 0 the county, else the template with that many resolutions a year.
std::unique_ptr<tarvo::test::TestDatabase> database(int resolutionsPerYear)
{
    if (resolutionsPerYear == 0) return std::make_unique<tarvo::test::TestDatabase>(tarvo::test::CachedCounty().path);
    auto db = std::make_unique<tarvo::test::TestDatabase>();
    seed(db->path(), resolutionsPerYear);
    return db;
}

void BM_ConnectToSharedDataSets(benchmark::State& state)
{
    const auto db = database(int(state.range(0)));
    QTemporaryDir iniDir;
    tarvo::core::TProfile ini;
    ini.SetFileName(QDir(iniDir.path()).filePath(QStringLiteral("Tarvo.ini")));
    tarvo::core::TConfig config;
    config.DBPath = db->dir() + QLatin1Char('/');
    config.DBBase = QStringLiteral("test.fdb");
    config.DBUser = QStringLiteral("SYSDBA");
    QuietUi ui;
    // The first start brings the copy up to date; the measured starts find nothing to upgrade.
    {
        tarvo::core::TdtmMain dm(config, ini);
        dm.Connect(ui);
    }
    tarvo::bench::Turns turns;
    for (auto _ : state) {
        std::unique_ptr<tarvo::core::TdtmMain> dm;
        IAttachment* att = nullptr;
        qint64 rows = 0;
        turns.run(
            [&] {
                dm = std::make_unique<tarvo::core::TdtmMain>(config, ini);
                dm->Connect(ui);
            },
            [&] { rows = bareStart(db->path(), att); }, [&] { dm.reset(); }, [&] { bareDetach(att); });
        if (rows == 0) {
            state.SkipWithError("the bare start read no resolution");
            return;
        }
    }
    turns.report(state);
    state.SetLabel(state.range(0) ? QStringLiteral("%1 resolutions per year").arg(state.range(0)).toStdString()
                                  : QStringLiteral("the county of %1 units").arg(tarvo::test::DefaultCountyUnits()).toStdString());
}
BENCHMARK(BM_ConnectToSharedDataSets)->Arg(10)->Arg(500)->Arg(0)->MinTime(3.0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Core);
}
