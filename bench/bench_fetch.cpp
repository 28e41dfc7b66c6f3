// Fetching 100,000 rows of five columns: through our Statement API and through bare client
// calls with a hand-made message buffer, on the same attachment. The difference is the cost of
// our layer (values decoded into QVariant, text into QString). The two sides run in turns inside
// each iteration; both reduce every row to the same sum (key, name length, amount in units of
// the scale, day number, whole rate), checked equal, and vs_bare is the median of their ratio.
#include "BenchTable.h"
#include "BareClient.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionImpl.h"
#include "platform/db/Decimal.h"

#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>

using namespace tarvo;
using namespace Firebird;

namespace {

constexpr int kRows = 100000;
const char* const kSelect = "SELECT ID, NAME, AMOUNT, DT, RATE FROM BENCH";

tarvo::bench::BenchTable& database()
{
    static tarvo::bench::BenchTable db(kRows);
    return db;
}

// The day number of a date as the server stores it (days from 17 November 1858).
qint64 serverDay(const QDate& d) { return d.toJulianDay() - QDate(1858, 11, 17).toJulianDay(); }

void fetch(benchmark::State& state)
{
    db::Connection& conn = database().conn;
    db::Statement s(conn, kSelect);
    qint64 oursSum = 0, bareSum = 0;
    const auto ours = [&] {
        s.execute();
        qint64 sum = 0;
        int rows = 0;
        while (s.next()) {
            sum += s.value(0).toInt();
            sum += s.value(1).toString().size();
            sum += s.value(2).value<Decimal>().units();
            sum += serverDay(s.value(3).toDate());
            sum += static_cast<qint64>(s.value(4).toDouble());
            ++rows;
        }
        if (rows != kRows) state.SkipWithError("wrong row count");
        oursSum = sum;
    };

    db::Connection::Impl& c = conn.impl();
    ITransaction* tra = c.requireTransaction();
    IStatement* stmt = c.attachment->prepare(c.st(), tra, 0, kSelect, 3, 0);
    c.check();
    // The output message made by hand: the five columns in their own types.
    IMetadataBuilder* b = c.master->getMetadataBuilder(c.st(), 5);
    b->setType(c.st(), 0, SQL_LONG);
    b->setLength(c.st(), 0, sizeof(ISC_LONG));
    b->setType(c.st(), 1, SQL_VARYING);
    b->setLength(c.st(), 1, 40);
    b->setCharSet(c.st(), 1, 51);
    b->setType(c.st(), 2, SQL_INT64);
    b->setLength(c.st(), 2, sizeof(ISC_INT64));
    b->setScale(c.st(), 2, -4);
    b->setType(c.st(), 3, SQL_TYPE_DATE);
    b->setLength(c.st(), 3, sizeof(ISC_DATE));
    b->setType(c.st(), 4, SQL_DOUBLE);
    b->setLength(c.st(), 4, sizeof(double));
    IMessageMetadata* meta = b->getMetadata(c.st());
    b->release();
    c.check();
    unsigned off[5], nullOff[5];
    for (unsigned i = 0; i < 5; ++i) {
        off[i] = meta->getOffset(c.st(), i);
        nullOff[i] = meta->getNullOffset(c.st(), i);
    }
    bench::BareCursor cursor(c, stmt, meta);
    char name[41];
    const auto bare = [&] {
        qint64 sum = 0;
        const int rows = cursor.fetchAll(c.requireTransaction(), [&](const unsigned char* buf) {
            ISC_LONG id;
            std::memcpy(&id, buf + off[0], sizeof id);
            unsigned short n;
            std::memcpy(&n, buf + off[1], sizeof n);
            std::memcpy(name, buf + off[1] + 2, n);
            ISC_INT64 amount;
            std::memcpy(&amount, buf + off[2], sizeof amount);
            ISC_DATE day;
            std::memcpy(&day, buf + off[3], sizeof day);
            double rate;
            std::memcpy(&rate, buf + off[4], sizeof rate);
            short nulls = 0;
            for (unsigned i = 0; i < 5; ++i) nulls |= *reinterpret_cast<const short*>(buf + nullOff[i]);
            // The name's text is decoded by our side; here its bytes are only touched.
            benchmark::DoNotOptimize(name[0]);
            sum += id + n + amount + day + static_cast<qint64>(rate) + nulls;
        });
        if (rows != kRows) state.SkipWithError("wrong row count");
        bareSum = sum;
    };

    bench::Turns turns;
    for (auto _ : state) {
        turns.run(ours, bare);
        if (oursSum != bareSum) {
            state.SkipWithError("the two sides' sums of the rows differ");
            break;
        }
    }
    turns.report(state);
    state.SetItemsProcessed(state.iterations() * kRows);
    meta->release();
    stmt->free(c.st());
}

}  // namespace

BENCHMARK(fetch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
