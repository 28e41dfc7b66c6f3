// The unit plan's position editor on one expenditure flow of 5,000 positions with 10,000
// financing-source rows and 500 position remarks, on a copy of the template database.
//
// Save: every position's amount changed, so every row's amount is written over the amount as
// loaded (the row's other columns, its remark and its sources are unchanged and not written), then
// the owner's stamp. Our side runs the editor's save; the bare client runs the same statements,
// prepared once, with hand-made message buffers, in one transaction on the same attachment. Load:
// the editor fills its memory tables; the bare client fetches the same rows of the same three
// statements into the statements' own buffers. The two sides run in turns inside each iteration;
// the medians are printed as save_ours_ms, save_bare_ms, save_vs_bare (and load_...). The database
// lives in /dev/shm where there is one (TARVO_BENCH_ON_DISK=1: in the temporary folder).
#include "BareClient.h"
#include "BenchMain.h"
#include "support/Builders.h"
#include "support/TestDatabase.h"

#include "platform/db/Connection.h"
#include "platform/db/ConnectionImpl.h"
#include "unit_budget/positions/PlanPositionEditor.h"

#include <QDateTime>
#include <benchmark/benchmark.h>
#include <cmath>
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
    void setTimestamp(unsigned i, const QDateTime& t)
    {
        ISC_TIMESTAMP ts;
        ts.timestamp_date = c.util->encodeDate(t.date().year(), t.date().month(), t.date().day());
        ts.timestamp_time = c.util->encodeTime(t.time().hour(), t.time().minute(), t.time().second(), 0);
        std::memcpy(at(i), &ts, sizeof ts);
        notNull(i);
    }
    unsigned run()
    {
        stmt->execute(c.st(), c.requireTransaction(), in, buf.get(), nullptr, nullptr);
        c.check();
        return stmt->getAffectedRecords(c.st());
    }
};

// The flow's stored amounts less what the sides have added to them: each side must leave the
// amounts as first loaded.
bench::Answer storedAmounts(double added)
{
    Setup& s = setup();
    db::Statement q(*s.conn, "SELECT IDD, WARTOSC FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :V AND PRZEPLYW = 'W'");
    q.bind(QStringLiteral("V"), s.version);
    q.execute();
    bench::Answer a;
    while (q.next()) {
        a.add(q.value(0));
        a.add(q.value(1).toDouble() - added);
        a.endRow();
    }
    q.close();
    s.conn->commit();
    return a;
}

// Save, both sides in turns inside each iteration. Our side: the editor holds every position's
// amount raised by one (made untimed before its turn) and saves. The bare side: what that save
// runs for a W flow whose every row changed, in the same order. After each turn the stored amounts
// less the amount added so far are checked equal to those first loaded; after the bare turn the
// editor reloads, as its rows changed under it.
void save(benchmark::State& state)
{
    Setup& s = setup();
    auto& m = s.ed->memBudzet_J_POZ;
    db::Connection::Impl& c = s.conn->impl();
    s.ed->LoadPositions();
    struct Row {
        ISC_LONG idd;
        double amount;
    };
    std::vector<Row> rows;
    for (m.First(); !m.Eof(); m.Next()) rows.push_back({m.FieldByName("IDD_SRC").AsInteger(), m.FieldByName("PLAN").AsFloat()});
    s.conn->commit();
    const bench::Answer loaded = storedAmounts(0);
    Raw update(c, "UPDATE PB_BUDZET_J_POZ SET WARTOSC = ? WHERE IDD = ? AND WARTOSC IS NOT DISTINCT FROM ?");
    Raw stamp(c, "UPDATE PB_BUDZET_J SET LASTMODIFY = ?, LASTOPERMOD = ? WHERE IDSPRAW = ?");
    s.conn->commit();
    const auto changed = [&] {
        s.changeEveryRow(1);
        s.conn->commit();
    };
    changed();
    double added = 0;  // what the sides have added to every amount so far
    bool ok = true;
    const auto check = [&](const char* what) {
        added += 1;
        if (!bench::SameAnswer(state, storedAmounts(added), loaded, what)) ok = false;
    };
    bench::Turns turns;
    for (auto _ : state) {
        turns.run(
            [&] {
                if (!s.ed->SavePositions()) ok = false;
            },
            [&] {
                const QDateTime now = QDateTime::currentDateTime();
                for (const Row& r : rows) {
                    update.setDouble(0, r.amount + added + 1);
                    update.setInt(1, r.idd);
                    update.setDouble(2, r.amount + added);
                    if (update.run() != 1) ok = false;
                }
                stamp.setTimestamp(0, now);
                stamp.setInt(1, 1);
                stamp.setInt(2, s.version);
                stamp.run();
                s.conn->commit();
            },
            [&] {
                check("the editor's stored amounts");
                changed();
            },
            [&] {
                check("the bare statements' stored amounts");
                s.ed->LoadPositions();
                changed();
            });
        if (!ok) {
            state.SkipWithError("a save did not write every row once");
            break;
        }
        state.SetIterationTime(turns.oursMedian());
    }
    turns.report(state, "save_");
}

// Load, both sides in turns: the editor fills its memory tables; the bare client runs the same
// three statements and fetches their rows into the statements' own buffers (the remarks' texts
// read as the editor reads them) and decodes the positions, as the editor does. The positions as
// held are checked equal to the bare rows.
void load(benchmark::State& state)
{
    Setup& s = setup();
    db::Connection::Impl& c = s.conn->impl();
    const QByteArray version = QByteArray::number(s.version);
    const QByteArray remarks = "SELECT IDD, ID_ZF, UWAGI, IDSPRAW, KOD FROM PB_UWAGI WHERE IDSPRAW = " + version +
                               " AND IDD IS NOT NULL AND ID_UCHWALY IS NULL";
    const QByteArray sources = "SELECT k.IDD, k.ID_ZF, k.ID_ZADANIA, k.ROKB, k.ROK, k.KWOTA, k.RODZAJ, k.LASTMODIFY,"
                               " k.LASTOPERMOD, k.ID_UCHWALY FROM PB_ZADANIA_K k JOIN PB_BUDZET_J_POZ p ON p.IDD = k.IDD"
                               " WHERE p.IDSPRAW = " +
                               version + " AND p.PRZEPLYW = 'W' ORDER BY k.IDD, k.ID_ZF";
    const QByteArray positions = "SELECT IDD, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, ID_ZRFIN, ID_KONTR, STAT_KONTR"
                                 " FROM PB_BUDZET_J_POZ WHERE (IDSPRAW = " +
                                 version + ") AND (PRZEPLYW = 'W') ORDER BY IDD";
    bench::Answer bareAnswer;
    int bareRows = 0;
    const auto bare = [&] {
        bareRows = 0;
        for (const QByteArray* sql : {&remarks, &sources, &positions}) {
            bench::BareStatement st(c, c.requireTransaction(), sql->constData());
            const bool remarkTexts = sql == &remarks;
            if (sql == &positions) {
                bareAnswer = {};
                bareRows += int(st.fetch(c.requireTransaction(), [&](const unsigned char* row) {
                    for (unsigned i : {0u, 2u, 3u, 4u, 5u, 6u}) bareAnswer.add(st.value(row, i));
                    bareAnswer.endRow();
                }));
                continue;
            }
            const unsigned blobAt = remarkTexts ? st.outOffset(2) : 0;
            const unsigned blobNull = remarkTexts ? st.outNull(2) : 0;
            bareRows += int(st.fetch(c.requireTransaction(), [&](const unsigned char* row) {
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
            }));
        }
        s.conn->commit();
    };
    const auto ours = [&] {
        s.ed->LoadPositions();
        s.conn->commit();
    };
    bench::Turns turns;
    for (auto _ : state) {
        turns.run(ours, bare);
        const bench::Answer held =
            bench::AnswerOf(s.ed->memBudzet_J_POZ, {QStringLiteral("IDD_SRC"), QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"),
                                                    QStringLiteral("PAR"), QStringLiteral("PAR4"), QStringLiteral("PLAN")});
        if (bareRows != kPositions * 3 + kRemarks) state.SkipWithError("wrong row count");
        if (!bench::SameAnswer(state, held, bareAnswer, "the loaded positions")) break;
        state.SetIterationTime(turns.oursMedian());
    }
    turns.report(state, "load_");
}

}  // namespace

BENCHMARK(load)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(save)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

int main(int argc, char** argv)
{
    bench::TemporaryFilesInMemory();
    return bench::RunBenchmarks(argc, argv, bench::App::None);
}
