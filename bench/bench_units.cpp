// The unit list of a unit-plan window for an operator without the all-units right: 3,000 units,
// rights rows for 1,500 of them. Our side opens the dictionaries module's unit list and filters
// it by the year and the operator's unit rights; the bare client fetches the same units joined to
// those rights rows in one statement, into the statement's own message buffer, on the same
// attachment (in the list's order, and in none). The difference is the cost of our datasets, the
// filter and the rights read.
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
#include "dictionaries/dtmSlwB.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionImpl.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tarvo;
using namespace Firebird;

namespace {

constexpr int kUnits = 3000;
constexpr int kWithRights = 1500;

struct Setup : bench::ModuleOnCopy {
    int user = 0;

    Setup()
    {
        {
            auto conn = db.connect();
            test::AddYear(*conn, QStringLiteral("2010"));
            test::AddUnitType(*conn, QStringLiteral("JB"), QStringLiteral("Jednostka budżetowa"));
            db::Statement fill(*conn,
                               "EXECUTE BLOCK (N INTEGER = :N) AS DECLARE I INTEGER = 0; BEGIN\n"
                               "  WHILE (I < N) DO BEGIN\n"
                               "    INSERT INTO PB_S_JB (ID_JB, ID_PARENT, KOD_JB, TYP_JB, SKROT, NAZWA, MIASTO, ULICA, PNA, REGON,"
                               "      DPOCZ, DKON) VALUES (0, 0, 'J' || LPAD(:I, 5, '0'), 'JB', 'Jednostka ' || :I,"
                               "      'Jednostka budżetowa gminy nr ' || :I, 'Zielona Łąka', 'ul. Szkolna ' || :I, '00-950',"
                               "      '123456785', DATE '2001-01-01', DATE '2080-12-31');\n"
                               "    I = I + 1;\n"
                               "  END\n"
                               "END");
            fill.bind(QStringLiteral("N"), kUnits);
            fill.execute();
            conn->execute(QStringLiteral("UPDATE PB_S_JB SET ID_PARENT = ID_JB"));
            conn->commit();
            user = test::AddOperator(*conn, QStringLiteral("OLA"), core::RightsTemplateZeros(), core::RightsTemplateZeros());
            db::Statement units(*conn, QStringLiteral("SELECT FIRST 1500 ID_JB FROM PB_S_JB ORDER BY ID_JB"));
            units.execute();
            QList<int> ids;
            while (units.next()) ids << units.value(0).toInt();
            units.close();
            for (int id : ids) test::SetUnitRight(*conn, user, id, true, id % 2 == 0);
            conn->close();
        }
        start(QStringLiteral("2010"), user);
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

void qryJBUserUnitsOnly(benchmark::State& state)
{
    dictionaries::TdtmSlwB* m = dictionaries::dtmSlwB();
    if (!m) {
        state.SkipWithError("the dictionaries module did not open");
        return;
    }
    m->qryJB.Close();
    m->SetUserUnitsOnly(true);
    for (auto _ : state) {
        m->qryJB.Close();
        m->qryJB.Open();
        if (m->qryJB.RecordCount() != kWithRights) state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}

void bareClient(benchmark::State& state)
{
    db::Connection::Impl& c = setup().dm->DB.impl();
    const std::string sql = QStringLiteral(
                                "SELECT J.* FROM PB_S_JB J JOIN S_SEC_R R ON R.ID_SYS = 1 AND R.USERID = %1 AND R.HIST = 0"
                                " AND R.TYP = 1 AND R.ID_POZ = J.ID_JB"
                                " WHERE J.DPOCZ <= DATE '2010-01-01' AND J.DKON >= DATE '2010-12-31'%2")
                                .arg(setup().user)
                                .arg(state.range(0) ? QStringLiteral(" ORDER BY J.KOD_JB") : QString())
                                .toStdString();
    ITransaction* tra = c.requireTransaction();
    IStatement* stmt = c.attachment->prepare(c.st(), tra, 0, sql.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    c.check();
    IMessageMetadata* meta = stmt->getOutputMetadata(c.st());
    c.check();
    const unsigned columns = meta->getCount(c.st());
    std::vector<unsigned> nullOff(columns);
    for (unsigned i = 0; i < columns; ++i) nullOff[i] = meta->getNullOffset(c.st(), i);
    bench::BareCursor cursor(c, stmt, meta);
    for (auto _ : state) {
        qint64 sum = 0;
        const int rows = cursor.fetchAll(tra, [&](const unsigned char* buf) {
            for (unsigned i = 0; i < columns; ++i) sum += *reinterpret_cast<const short*>(buf + nullOff[i]);
            sum += buf[0];
        });
        if (rows != kWithRights) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
    meta->release();
    stmt->free(c.st());
}

// The list the window shows, both sides in turns inside each iteration: our module's filtered
// list against the bare statement in the list's order; the units' keys of both, in order, are
// checked equal, and vs_bare is the median of the ratio of the two times.
void unitsInTurns(benchmark::State& state)
{
    dictionaries::TdtmSlwB* m = dictionaries::dtmSlwB();
    if (!m) {
        state.SkipWithError("the dictionaries module did not open");
        return;
    }
    m->qryJB.Close();
    m->SetUserUnitsOnly(true);
    db::Connection::Impl& c = setup().dm->DB.impl();
    const QString sql = QStringLiteral(
                            "SELECT J.* FROM PB_S_JB J JOIN S_SEC_R R ON R.ID_SYS = 1 AND R.USERID = %1 AND R.HIST = 0"
                            " AND R.TYP = 1 AND R.ID_POZ = J.ID_JB"
                            " WHERE J.DPOCZ <= DATE '2010-01-01' AND J.DKON >= DATE '2010-12-31' ORDER BY J.KOD_JB")
                            .arg(setup().user);
    bench::BareStatement st(c, c.requireTransaction(), sql.toStdString().c_str());
    unsigned key = 0;
    while (key < st.outCount() && QLatin1String(st.out->getField(c.st(), key)) != QLatin1String("ID_JB")) ++key;
    std::vector<unsigned char> rows;
    bench::Turns turns;
    for (auto _ : state) {
        turns.run(
            [&] {
                m->qryJB.Close();
                m->qryJB.Open();
            },
            [&] { st.fetchRows(c.requireTransaction(), rows); });
        bench::Answer bare;
        for (size_t at = 0; at + st.outBuf.size() <= rows.size(); at += st.outBuf.size()) {
            bare.add(st.value(rows.data() + at, key));
            bare.endRow();
        }
        if (bare.rows != kWithRights) state.SkipWithError("wrong row count");
        if (!bench::SameAnswer(state, bench::AnswerOf(m->qryJB, {QStringLiteral("ID_JB")}), bare, "the units listed")) break;
    }
    turns.report(state);
}

// Every unit, unfiltered and in no order: what a record filter's fetch costs at the least.
void bareAll(benchmark::State& state)
{
    db::Connection::Impl& c = setup().dm->DB.impl();
    ITransaction* tra = c.requireTransaction();
    IStatement* stmt = c.attachment->prepare(c.st(), tra, 0, "SELECT * FROM PB_S_JB", 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* meta = stmt->getOutputMetadata(c.st());
    bench::BareCursor cursor(c, stmt, meta);
    for (auto _ : state)
        if (cursor.fetchAll(tra, [](const unsigned char*) {}) != kUnits) state.SkipWithError("wrong row count");
    meta->release();
    stmt->free(c.st());
}

}  // namespace
BENCHMARK(bareAll)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// 1: in the list's order, as the window shows it; 0: in no order.
BENCHMARK(bareClient)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(qryJBUserUnitsOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(unitsInTurns)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::None, [] { setup(); }, [] { dictionaries::ReleaseDtmSlwB(); });
}
