// Editing and posting 10,000 rows one by one: through a dataset with an update table (its row
// lock and re-read at the edit, its UPDATE of the changed column at the post) and through the
// same statements prepared once and run by bare client calls with hand-made buffers, on the same
// attachment. Once as a data module that owns its transaction (one commit at the end), once with
// each edit a transaction of its own (a commit before the edit and after the post). The database
// lives in /dev/shm where there is one, so that the commits' disk writes do not hide the layer.
// The two sides run in turns inside each iteration, each adding one to every amount, and the table
// is read back after each (not timed); the counters are the medians of the times and their ratio.
#include "BareFetch.h"
#include "BenchTable.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionImpl.h"
#include "platform/db/Decimal.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>

using namespace tarvo;
using namespace Firebird;

namespace {

constexpr int kRows = 10000;
const char* const kSelect = "SELECT ID, NAME, AMOUNT, DT, RATE FROM BENCH ORDER BY ID";
// What the dataset runs, as its SQL trace shows it.
const char* const kLock = "SELECT ID, NAME, AMOUNT, DT, RATE FROM BENCH WHERE ID = ? WITH LOCK";
const char* const kUpdate = "UPDATE BENCH SET AMOUNT = ? WHERE ID = ? AND AMOUNT IS NOT DISTINCT FROM ?";

tarvo::bench::BenchTable& database()
{
    static tarvo::bench::BenchTable db(kRows, true);
    return db;
}

// A prepared statement with the server's own message formats.
struct Prepared {
    IStatement* stmt = nullptr;
    IMessageMetadata* in = nullptr;
    IMessageMetadata* out = nullptr;
    std::vector<unsigned> inOff, inNull, outOff, outNull;
    std::unique_ptr<std::uint64_t[]> inBuf, outBuf;

    Prepared(db::Connection::Impl& c, const char* sql)
    {
        stmt = c.attachment->prepare(c.st(), c.requireTransaction(), 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
        c.check();
        in = stmt->getInputMetadata(c.st());
        out = stmt->getOutputMetadata(c.st());
        c.check();
        layout(c, in, inOff, inNull, inBuf);
        layout(c, out, outOff, outNull, outBuf);
    }
    ~Prepared()
    {
        in->release();
        out->release();
        CheckStatusWrapper& st = *database().conn.impl().st();
        stmt->free(&st);
    }
    static void layout(db::Connection::Impl& c, IMessageMetadata* m, std::vector<unsigned>& off,
                       std::vector<unsigned>& nulls, std::unique_ptr<std::uint64_t[]>& buf)
    {
        for (unsigned i = 0; i < m->getCount(c.st()); ++i) {
            off.push_back(m->getOffset(c.st(), i));
            nulls.push_back(m->getNullOffset(c.st(), i));
        }
        buf.reset(new std::uint64_t[m->getMessageLength(c.st()) / 8 + 1]());
        c.check();
    }
    unsigned char* input() { return reinterpret_cast<unsigned char*>(inBuf.get()); }
    unsigned char* output() { return reinterpret_cast<unsigned char*>(outBuf.get()); }
};

template <typename T>
T get(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void put(unsigned char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// One pass of the bare client over every row; the rows it updated.
int barePass(Prepared& lock, Prepared& update, bool perEdit)
{
    db::Connection& conn = database().conn;
    db::Connection::Impl& c = conn.impl();
    char name[41];
    int rows = 0;
    for (ISC_LONG id = 0; id < kRows; ++id) {
        if (perEdit) conn.commit();
        // The lock and the re-read of the row.
        put<ISC_LONG>(lock.input() + lock.inOff[0], id);
        put<short>(lock.input() + lock.inNull[0], 0);
        IResultSet* rs = lock.stmt->openCursor(c.st(), c.requireTransaction(), lock.in, lock.input(), lock.out, 0);
        c.check();
        const bool found = rs->fetchNext(c.st(), lock.output()) == IStatus::RESULT_OK;
        c.check();
        rs->close(c.st());
        c.check();
        if (!found) continue;
        const unsigned char* row = lock.output();
        const unsigned short n = get<unsigned short>(row + lock.outOff[1]);
        std::memcpy(name, row + lock.outOff[1] + 2, n);
        const ISC_INT64 amount = get<ISC_INT64>(row + lock.outOff[2]);
        benchmark::DoNotOptimize(get<ISC_DATE>(row + lock.outOff[3]) + get<double>(row + lock.outOff[4]) + name[0]);
        // The update of the changed column, found by its value as read.
        unsigned char* p = update.input();
        put<ISC_INT64>(p + update.inOff[0], amount + 10000);
        put<ISC_LONG>(p + update.inOff[1], id);
        put<ISC_INT64>(p + update.inOff[2], amount);
        for (unsigned i = 0; i < 3; ++i) put<short>(p + update.inNull[i], 0);
        update.stmt->execute(c.st(), c.requireTransaction(), update.in, p, nullptr, nullptr);
        c.check();
        if (update.stmt->getAffectedRecords(c.st()) == 1) ++rows;
        if (perEdit) conn.commit();
    }
    conn.commit();
    return rows;
}

// One pass through the dataset over every row; the rows it posted.
int dataSetPass(data::QueryDataSet& ds)
{
    data::Field& amount = ds.FieldByName("AMOUNT");
    const Decimal step(1, 0);
    int rows = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ds.Edit();
        amount.SetAsDecimal(amount.AsDecimal() + step);
        ds.Post();
        ++rows;
    }
    database().conn.commit();
    return rows;
}

// The table as stored, each amount less `less`: after a pass that added one to every amount,
// with one it gives the table as it was before the pass.
bench::Answer tableLess(int less)
{
    db::Connection& conn = database().conn;
    const bench::Answer a = bench::answerOf(
        conn, {QStringLiteral("SELECT ID, NAME, AMOUNT - CAST(:LESS AS INTEGER), DT, RATE FROM BENCH"), {{QStringLiteral("LESS"), less}}});
    conn.commit();
    return a;
}

// Both sides in turns inside each iteration, each adding one to every amount; the table is read
// back after each side (not timed) and must be the table before it with every amount one more.
void editAll(benchmark::State& state, data::EditLocking locking)
{
    db::Connection& conn = database().conn;
    data::QueryDataSet ds(conn, kSelect);
    ds.SetUpdateTable("BENCH", "ID");
    ds.SetEditLocking(locking);
    ds.Open();
    Prepared lock(conn.impl(), kLock), update(conn.impl(), kUpdate);
    const bool perEdit = locking == data::EditLocking::PerEdit;
    bench::Turns turns;
    for (auto _ : state) {
        int ours = 0, bare = 0;
        // The side that goes second finds the first side's pass in the table.
        const bool oursFirst = turns.oursFirst();
        const bench::Answer before = tableLess(0);
        bench::Answer afterOurs, afterBare;
        turns.run([&] { ours = dataSetPass(ds); }, [&] { bare = barePass(lock, update, perEdit); },
                  [&] { afterOurs = tableLess(oursFirst ? 1 : 2); }, [&] { afterBare = tableLess(oursFirst ? 2 : 1); });
        if (ours != kRows || bare != kRows) {
            state.SkipWithError("a side did not update every row");
            break;
        }
        if (!bench::SameAnswer(state, afterOurs, before, "the dataset's table less one and the table before")) break;
        if (!bench::SameAnswer(state, afterBare, before, "the bare client's table less its passes and the table before")) break;
    }
    turns.report(state);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void Owner(benchmark::State& s) { editAll(s, data::EditLocking::Owner); }
void PerEdit(benchmark::State& s) { editAll(s, data::EditLocking::PerEdit); }

}  // namespace

BENCHMARK(Owner)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(PerEdit)->Unit(benchmark::kMillisecond)->Iterations(6);

BENCHMARK_MAIN();
