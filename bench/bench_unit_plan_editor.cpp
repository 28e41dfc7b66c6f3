// The unit plan's position editor on one expenditure flow of 5,000 positions with 10,000
// financing-source rows and 500 position remarks, on a copy of the template database.
//
// Save: every position's amount changed, so every row's amount is written over the amount as
// loaded (the row's other columns, its remark and its sources are unchanged and not written), then
// the owner's stamp. Our side runs the editor's save; the bare client runs the same statements,
// prepared once, with hand-made message buffers, in one transaction on the same attachment. Load: the editor fills its memory
// tables; the bare client fetches the same rows of the same three statements into the statements'
// own buffers. The ratios are printed as the counters save_vs_bare and load_vs_bare.
#include "BareClient.h"
#include "support/Builders.h"
#include "support/TestDatabase.h"

#include "platform/db/Connection.h"
#include "platform/db/ConnectionImpl.h"
#include "unit_budget/positions/PlanPositionEditor.h"

#include <QDateTime>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <memory>

using namespace tarvo;
using namespace Firebird;

namespace {

constexpr int kPositions = 5000;
constexpr int kRemarks = 500;

struct Setup {
    test::TestDatabase db;
    std::unique_ptr<db::Connection> conn;
    int version = 0;
    std::unique_ptr<unit_budget::TPlanPositionEditor> ed;

    Setup()
    {
        conn = db.connect();
        const int unit = test::AddUnit(*conn, {QStringLiteral("JB01"), QStringLiteral("JB"), QStringLiteral("Szkoła")});
        version = test::AddPlanVersion(*conn, {unit, QStringLiteral("2010"), 1, 1});
        db::Statement fill(*conn,
                           "EXECUTE BLOCK (V INTEGER = :V, N INTEGER = :N, R INTEGER = :R) AS\n"
                           "  DECLARE I INTEGER = 0; DECLARE K INTEGER;\n"
                           "BEGIN\n"
                           "  WHILE (I < N) DO BEGIN\n"
                           "    INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW,\n"
                           "      ID_ZRFIN, ID_KONTR, STAT_KONTR) VALUES (0, :V, 0, LPAD(MOD(:I, 900) + 100, 3, '0'),\n"
                           "      LPAD(MOD(:I, 90000) + 10000, 5, '0'), LPAD(MOD(:I / 7, 900) + 100, 3, '0'), '0', 1000 + :I, 'W',\n"
                           "      0, 0, '') RETURNING IDD INTO K;\n"
                           "    INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROKB, ROK, ID_ZF, IDD, ID_UCHWALY, KWOTA, RODZAJ)\n"
                           "      VALUES (0, '2010', '2010', 1, :K, 0, 600 + :I, 'P');\n"
                           "    INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROKB, ROK, ID_ZF, IDD, ID_UCHWALY, KWOTA, RODZAJ)\n"
                           "      VALUES (0, '2010', '2010', 2, :K, 0, 400, 'P');\n"
                           "    IF (MOD(I, N / R) = 0) THEN\n"
                           "      INSERT INTO PB_UWAGI (IDD, IDSPRAW, KOD, UWAGI) VALUES (:K, :V, 'POZB', 'Uwaga do pozycji ' || :I);\n"
                           "    I = I + 1;\n"
                           "  END\n"
                           "END");
        fill.bind(QStringLiteral("V"), version);
        fill.bind(QStringLiteral("N"), kPositions);
        fill.bind(QStringLiteral("R"), kRemarks);
        fill.execute();
        conn->commit();
        ed = std::make_unique<unit_budget::TPlanPositionEditor>(*conn);
        ed->Facts.versionId = version;
        ed->Facts.stampId = version;
        ed->Facts.unitId = unit;
        ed->Facts.year = QStringLiteral("2010");
        ed->Facts.userId = 1;
        ed->Facts.flowChoice = QStringLiteral("W");
    }

    // Every position changed by the user, as the save then finds it.
    void changeEveryRow(double step)
    {
        auto& m = ed->memBudzet_J_POZ;
        for (m.First(); !m.Eof(); m.Next()) {
            m.Edit();
            m.FieldByName("PLAN").SetValue(m.FieldByName("PLAN").AsFloat() + step);
            m.Post();
        }
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

// Mean seconds of one iteration of each side, for the ratios.
struct Mean {
    double total = 0;
    int count = 0;
    void add(double s)
    {
        total += s;
        ++count;
    }
    double value() const { return count ? total / count : 0; }
};
Mean g_ourSave, g_bareSave, g_ourLoad, g_bareLoad;

double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// ---- the bare client ---------------------------------------------------------------------------

// A statement prepared once, its input message built by hand from the server's own description.
struct Raw {
    db::Connection::Impl& c;
    IStatement* stmt = nullptr;
    IMessageMetadata* in = nullptr;
    std::unique_ptr<std::uint64_t[]> buf;

    Raw(db::Connection::Impl& conn, const char* sql) : c(conn)
    {
        stmt = c.attachment->prepare(c.st(), c.requireTransaction(), 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
        c.check();
        in = stmt->getInputMetadata(c.st());
        c.check();
        buf.reset(new std::uint64_t[in->getMessageLength(c.st()) / 8 + 1]());
    }
    ~Raw()
    {
        in->release();
        stmt->free(c.st());
    }
    unsigned char* at(unsigned i) { return reinterpret_cast<unsigned char*>(buf.get()) + in->getOffset(c.st(), i); }
    void notNull(unsigned i) { std::memset(reinterpret_cast<unsigned char*>(buf.get()) + in->getNullOffset(c.st(), i), 0, 2); }
    void setInt(unsigned i, ISC_LONG v)
    {
        std::memcpy(at(i), &v, sizeof v);
        notNull(i);
    }
    void setDouble(unsigned i, double v)
    {
        std::memcpy(at(i), &v, sizeof v);
        notNull(i);
    }
    void setText(unsigned i, const QByteArray& text)
    {
        unsigned char* p = at(i);
        if ((in->getType(c.st(), i) & ~1u) == SQL_VARYING) {
            const unsigned short n = static_cast<unsigned short>(text.size());
            std::memcpy(p, &n, 2);
            std::memcpy(p + 2, text.constData(), n);
        } else {
            const unsigned length = in->getLength(c.st(), i);
            std::memset(p, ' ', length);
            std::memcpy(p, text.constData(), std::min<unsigned>(length, unsigned(text.size())));
        }
        notNull(i);
    }
    void setTimestamp(unsigned i, const QDateTime& t)
    {
        ISC_TIMESTAMP ts;
        ts.timestamp_date = c.util->encodeDate(t.date().year(), t.date().month(), t.date().day());
        ts.timestamp_time = c.util->encodeTime(t.time().hour(), t.time().minute(), t.time().second(), 0);
        std::memcpy(at(i), &ts, sizeof ts);
        notNull(i);
    }
    void setBlob(unsigned i, const QByteArray& text)
    {
        ISC_QUAD id;
        IBlob* blob = c.attachment->createBlob(c.st(), c.requireTransaction(), &id, 0, nullptr);
        c.check();
        blob->putSegment(c.st(), unsigned(text.size()), text.constData());
        blob->close(c.st());
        c.check();
        std::memcpy(at(i), &id, sizeof id);
        notNull(i);
    }
    unsigned run()
    {
        stmt->execute(c.st(), c.requireTransaction(), in, buf.get(), nullptr, nullptr);
        c.check();
        return stmt->getAffectedRecords(c.st());
    }
};

// What the editor's save runs for a W flow whose every row changed, in the same order.
void bareSave(benchmark::State& state)
{
    Setup& s = setup();
    auto& m = s.ed->memBudzet_J_POZ;
    db::Connection::Impl& c = s.conn->impl();
    s.ed->LoadPositions();
    // The amounts the bare client writes, read once from the loaded rows.
    struct Row {
        ISC_LONG idd;
        double amount;
    };
    std::vector<Row> rows;
    for (m.First(); !m.Eof(); m.Next()) rows.push_back({m.FieldByName("IDD_SRC").AsInteger(), m.FieldByName("PLAN").AsFloat()});
    s.conn->commit();
    Raw update(c, "UPDATE PB_BUDZET_J_POZ SET WARTOSC = ? WHERE IDD IS NOT DISTINCT FROM ? AND WARTOSC IS NOT DISTINCT FROM ?");
    Raw stamp(c, "UPDATE PB_BUDZET_J SET LASTMODIFY = ?, LASTOPERMOD = ? WHERE IDSPRAW = ?");
    double step = 0;
    for (auto _ : state) {
        step += 1;
        const auto start = std::chrono::steady_clock::now();
        const QDateTime now = QDateTime::currentDateTime();
        for (const Row& r : rows) {
            update.setDouble(0, r.amount + step);
            update.setInt(1, r.idd);
            update.setDouble(2, r.amount + step - 1);
            if (update.run() != 1) state.SkipWithError("row not updated");
        }
        stamp.setTimestamp(0, now);
        stamp.setInt(1, 1);
        stamp.setInt(2, s.version);
        stamp.run();
        s.conn->commit();
        const double took = seconds(start);
        g_bareSave.add(took);
        state.SetIterationTime(took);
    }
}

void editorSave(benchmark::State& state)
{
    Setup& s = setup();
    s.ed->LoadPositions();
    s.conn->commit();
    for (auto _ : state) {
        s.changeEveryRow(1);
        s.conn->commit();
        const auto start = std::chrono::steady_clock::now();
        if (!s.ed->SavePositions()) state.SkipWithError("save failed");
        const double took = seconds(start);
        g_ourSave.add(took);
        state.SetIterationTime(took);
    }
    if (g_bareSave.count) state.counters["save_vs_bare"] = g_ourSave.value() / g_bareSave.value();
}

void bareLoad(benchmark::State& state)
{
    Setup& s = setup();
    db::Connection::Impl& c = s.conn->impl();
    const QByteArray remarks = "SELECT IDD, ID_ZF, UWAGI FROM PB_UWAGI WHERE IDSPRAW = " + QByteArray::number(s.version) +
                               " AND IDD IS NOT NULL AND ID_UCHWALY IS NULL";
    const QByteArray sources = "SELECT k.IDD, k.ID_ZF, k.ID_ZADANIA, k.ROKB, k.ROK, k.KWOTA, k.RODZAJ, k.LASTMODIFY,"
                               " k.LASTOPERMOD FROM PB_ZADANIA_K k JOIN PB_BUDZET_J_POZ p ON p.IDD = k.IDD WHERE p.IDSPRAW = " +
                               QByteArray::number(s.version) + " AND p.PRZEPLYW = 'W' ORDER BY k.IDD, k.ID_ZF";
    const QByteArray positions = "SELECT IDD, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, ID_ZRFIN, ID_KONTR, STAT_KONTR"
                                 " FROM PB_BUDZET_J_POZ WHERE (IDSPRAW = " +
                                 QByteArray::number(s.version) + ") AND (PRZEPLYW = 'W') ORDER BY IDD";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int rows = 0;
        for (const QByteArray* sql : {&remarks, &sources, &positions}) {
            IStatement* st = c.attachment->prepare(c.st(), c.requireTransaction(), 0, sql->constData(), 3,
                                                   IStatement::PREPARE_PREFETCH_METADATA);
            c.check();
            IMessageMetadata* meta = st->getOutputMetadata(c.st());
            c.check();
            bench::BareCursor cursor(c, st, meta);
            // The remarks' texts are read as well, as the editor reads them.
            const bool remarkTexts = sql == &remarks;
            const unsigned blobAt = remarkTexts ? meta->getOffset(c.st(), 2) : 0;
            const unsigned blobNull = remarkTexts ? meta->getNullOffset(c.st(), 2) : 0;
            rows += cursor.fetchAll(c.requireTransaction(), [&](const unsigned char* row) {
                benchmark::DoNotOptimize(row[0]);
                if (!remarkTexts) return;
                short isNull = 0;
                std::memcpy(&isNull, row + blobNull, 2);
                if (isNull) return;
                ISC_QUAD id;
                std::memcpy(&id, row + blobAt, sizeof id);
                IBlob* blob = c.attachment->openBlob(c.st(), c.requireTransaction(), &id, 0, nullptr);
                c.check();
                char chunk[1024];
                unsigned got = 0;
                for (;;) {
                    const int r = blob->getSegment(c.st(), sizeof chunk, chunk, &got);
                    if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT) break;
                    benchmark::DoNotOptimize(chunk[0]);
                }
                blob->close(c.st());
                c.check();
            });
            meta->release();
            st->free(c.st());
        }
        s.conn->commit();
        if (rows != kPositions * 3 + kRemarks) state.SkipWithError("wrong row count");
        const double took = seconds(start);
        g_bareLoad.add(took);
        state.SetIterationTime(took);
    }
}

void editorLoad(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        s.ed->LoadPositions();
        s.conn->commit();
        const double took = seconds(start);
        g_ourLoad.add(took);
        state.SetIterationTime(took);
        if (s.ed->memBudzet_J_POZ.RecordCount() != kPositions) state.SkipWithError("wrong row count");
    }
    if (g_bareLoad.count) state.counters["load_vs_bare"] = g_ourLoad.value() / g_bareLoad.value();
}

}  // namespace

BENCHMARK(bareLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(editorLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(bareSave)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(editorSave)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

BENCHMARK_MAIN();
