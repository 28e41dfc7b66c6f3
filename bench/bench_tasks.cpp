// The task dictionary's list with versioning on and "Aktualne": 60,000 task versions (20 units,
// 3,000 tasks each, every task in two versions of which one is valid at the history date). Our
// side is the task window's OpenTaskList (the bound statement into the module's task list); the
// bare client runs the same statement with the same two parameters through a prepared cursor into
// its own message buffer, on the same attachment.
#include "BareCursor.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"
#include "support/QuietUpgradeUi.h"
#include "support/TestDatabase.h"

#include "core/Config.h"
#include "core/Profile.h"
#include "core/mainwindow/dmMain.h"
#include "core/signin/Rights.h"
#include "dictionaries/ZadaniaRules.h"
#include "dictionaries/dtmSlwB.h"
#include "dictionaries/frmZadania.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionImpl.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>

using namespace tarvo;
using namespace Firebird;

namespace {

constexpr int kUnits = 20;
constexpr int kTasksPerUnit = 1500;  // two versions each: 3,000 versions a unit
constexpr int kCurrent = kUnits * kTasksPerUnit;
const QDate kHistory(2010, 5, 10);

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
            conn->commit();
            conn->close();
        }
        start(QStringLiteral("2010"));
    }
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

void openTaskList(benchmark::State& state)
{
    dictionaries::TdtmSlwB* m = dictionaries::dtmSlwB();
    if (!m) {
        state.SkipWithError("the dictionaries module did not open");
        return;
    }
    dictionaries::TfrmZadania form(*m, {true, kHistory});
    for (auto _ : state) {
        form.OpenTaskList();
        if (m->qryPB_ZADANIA_GL.RecordCount() != kCurrent) state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kCurrent);
}

void bareClient(benchmark::State& state)
{
    db::Connection::Impl& c = setup().dm->DB.impl();
    const dictionaries::TSqlText t = dictionaries::BuildTaskList(listSpec());
    QString sql = t.sql;
    sql.replace(QStringLiteral(":HIST_DATE"), QStringLiteral("?")).replace(QStringLiteral(":TYP_RF"), QStringLiteral("?"));
    const std::string text = sql.toStdString();
    ITransaction* tra = c.requireTransaction();
    IStatement* stmt = c.attachment->prepare(c.st(), tra, 0, text.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    c.check();
    IMessageMetadata* in = stmt->getInputMetadata(c.st());
    IMessageMetadata* meta = stmt->getOutputMetadata(c.st());
    c.check();
    // The two parameters in the statement's own input message: the date, then the letter.
    std::vector<unsigned char> input(in->getMessageLength(c.st()) + 8, 0);
    const ISC_DATE date = c.util->encodeDate(kHistory.year(), kHistory.month(), kHistory.day());
    std::memcpy(input.data() + in->getOffset(c.st(), 0), &date, sizeof date);
    unsigned char* letter = input.data() + in->getOffset(c.st(), 1);
    if ((in->getType(c.st(), 1) & ~1u) == SQL_VARYING) {
        const short one = 1;
        std::memcpy(letter, &one, sizeof one);
        letter[2] = 'R';
    } else {
        std::memset(letter, ' ', in->getLength(c.st(), 1));
        letter[0] = 'R';
    }
    const unsigned columns = meta->getCount(c.st());
    std::vector<unsigned> nullOff(columns);
    for (unsigned i = 0; i < columns; ++i) nullOff[i] = meta->getNullOffset(c.st(), i);
    const unsigned length = meta->getMessageLength(c.st());
    std::vector<std::uint64_t> out(length / 8 + 1);
    auto* buf = reinterpret_cast<unsigned char*>(out.data());
    for (auto _ : state) {
        qint64 sum = 0;
        int rows = 0;
        IResultSet* rs = stmt->openCursor(c.st(), tra, in, input.data(), meta, 0);
        c.check();
        while (rs->fetchNext(c.st(), buf) == IStatus::RESULT_OK) {
            for (unsigned i = 0; i < columns; ++i) sum += *reinterpret_cast<const short*>(buf + nullOff[i]);
            ++rows;
        }
        rs->close(c.st());
        c.check();
        if (rows != kCurrent) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCurrent);
    in->release();
    meta->release();
    stmt->free(c.st());
}

}  // namespace
BENCHMARK(bareClient)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(openTaskList)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    setup();
    benchmark::RunSpecifiedBenchmarks();
    dictionaries::ReleaseDtmSlwB();
    benchmark::Shutdown();
    return 0;
}
