// Automatic reconciliation of a sender's tasks on the generated county: 5,000 file tasks new to
// the receiver, two versions each (10,000 rows), 500 of them under a parent of the file. The
// engine's task step (earlier pairs dropped, our tasks read, each task added, its second version
// added with the first closed, every version paired, the parents re-pointed) is timed in the same
// iteration against the bare client doing the same lookups and writes with prepared statements
// of its own (parameters set by position) in one transaction. Each side's writes are read back (tasks and pairs) and compared,
// then rolled back untimed. vs_bare is our time over the bare one.
#include "BenchMain.h"
#include "BareClient.h"
#include "support/CountyData.h"
#include "support/TestDatabase.h"

#include "exchange/codec/PlanFile.h"
#include "exchange/mapping/ReconcileEngine.h"
#include "platform/db/Connection.h"
#include "platform/text/Win1250.h"
#include "support/ScriptedReconcileUi.h"

#include <QHash>
#include <benchmark/benchmark.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

// Times two ways of storing the same in-memory task table, both on the one connection that Setup
// holds. Each side leaves its work uncommitted, written() reads it inside that transaction, and a
// rollback then gives the next side the same starting state; a commit in either side would break
// this. The bare side passes over the table twice, because parents can be set only once the tasks
// and their pairs are stored.
constexpr int kTasks = 5000, kWithParent = 500, kSender = 4242;
// A fixed day, so the dates written do not depend on when the benchmark runs.
const QDate kToday(2026, 3, 1);

test::CountySpec countyWithChains()
{
    test::CountySpec spec;
    spec.chainTasksOfFirstUnit = 800;
    spec.financingRowsPerPosition = 2;
    return spec;
}

// The connection is declared after the database copy and so is closed before it goes. The task
// table is filled once and then stays unchanged: the engine gets a copy and bare() reads it as
// const.
struct Setup {
    const test::County& county;
    test::TestDatabase db;
    std::unique_ptr<db::Connection> conn;
    TExchangeTable tasks = MakePlanTable(PlanDataset(kPlanTasks));
    int unit = 0;

    explicit Setup(const test::County& c) : county(c), db(c.path)
    {
        conn = db.connect();
        // The second unit, so the county must have at least two.
        unit = c.units.at(1);
        for (int i = 0; i < kTasks; ++i)
            for (int v = 1; v <= 2; ++v) {
                // The two versions of a task lie next to each other, the older first, with the
                // same number and code: task 7 is rows 14 and 15, both 100007 and F0007. bare()
                // needs this order, since version 2 must find the task that version 1 added.
                const int r = tasks.AppendRow();
                tasks.SetValue(r, u"ID_ZADANIA", 100000 + i);
                tasks.SetValue(r, u"ID_ZHIST", v);
                // The leading F is what written() selects the new tasks by.
                tasks.SetValue(r, u"KOD_Z", QStringLiteral("F%1").arg(i, 4, 10, QLatin1Char('0')));
                tasks.SetValue(r, u"NAZWA", QStringLiteral("Zadanie z pliku %1").arg(i));
                tasks.SetValue(r, u"ZAD_LEVEL", 1);
                tasks.SetValue(r, u"PRZEPLYW", QStringLiteral("W"));
                tasks.SetValue(r, u"TYP_RF", QStringLiteral("R"));
                tasks.SetValue(r, u"STATUS_WPI", 0);
                tasks.SetValue(r, u"ID_UCHWALY", 0);
                // Both versions run to the end of 2080 in the file, so they overlap until storing
                // the second one closes the first on 2025-12-31.
                tasks.SetValue(r, u"DATAH_OD", v == 1 ? QDate(2001, 1, 1) : QDate(2026, 1, 1));
                tasks.SetValue(r, u"DATAH_DO", QDate(2080, 12, 31));
                // Tasks 4500 to 4999 get one of the first hundred as parent: task 4637 goes under
                // 100037. The parents have none themselves, so the tree is one level deep, and the
                // other tasks keep an empty ZAD_PARENT.
                if (i >= kTasks - kWithParent) tasks.SetValue(r, u"ZAD_PARENT", 100000 + i % 100);
            }
        conn->commit();
    }

    // What a side left: our tasks of the unit and the sender's pairs.
    bench::Answer written()
    {
        bench::Answer a;
        // Parents are compared by code, as the number given to a new task can differ between the
        // sides. The left join keeps tasks without a parent, and taking only version 1 of the
        // parent stops its two versions from doubling the row.
        db::Statement q(*conn, QStringLiteral("SELECT z.KOD_Z, z.ID_ZHIST, z.NAZWA, z.DATAH_OD, z.DATAH_DO, p.KOD_Z FROM PB_ZADANIA z"
                                              " LEFT JOIN PB_ZADANIA p ON p.ID_ZADANIA = z.ZAD_PARENT AND p.ID_ZHIST = 1"
                                              " WHERE z.ID_JB = :U AND z.KOD_Z STARTING WITH 'F'"));
        q.bind(QStringLiteral("U"), unit);
        q.execute();
        while (q.next()) {
            for (int c = 0; c < q.columnCount(); ++c) a.add(q.value(c));
            a.endRow();
        }
        // The join asks for the paired version too, so a pair that points to a version not stored
        // drops out of the answer and shows as a difference.
        db::Statement m(*conn, QStringLiteral("SELECT m.ID_ZEWN, m.ID_ZHIST_Z, m.ID_ZHIST_W, z.KOD_Z FROM PB_MAPOWANIE m"
                                              " JOIN PB_ZADANIA z ON z.ID_ZADANIA = m.ID_WLASNY AND z.ID_ZHIST = m.ID_ZHIST_W"
                                              " WHERE m.ID_ZRODLA = :S"));
        m.bind(QStringLiteral("S"), kSender);
        m.execute();
        bench::Answer pairs;
        while (m.next()) {
            for (int c = 0; c < m.columnCount(); ++c) pairs.add(m.value(c));
            pairs.endRow();
        }
        return a + pairs;
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty(countyWithChains()));
    return s;
}

// The bare side: the same work through the bare client, each statement prepared once and its
// parameters set by position, in the same order of work.
void bare(Setup& s)
{
    db::Connection::Impl& c = s.conn->impl();
    Firebird::ITransaction* tra = c.requireTransaction();
    const TExchangeTable& t = s.tasks;
    auto v = [&](int r, const char* f) { return FileValue(t, r, f); };
    {
        // Must come before the inserts, or it would remove the new pairs as well. The sender is
        // set once and holds for all runs; a task's second row finds nothing left to delete.
        bench::BareStatement del(c, tra, "DELETE FROM PB_MAPOWANIE WHERE ID_ZEWN = ? AND ID_ZRODLA = ?");
        del.setInt(1, kSender);
        for (int r = 0; r < t.RowCount(); ++r) {
            del.set(0, v(r, "ID_ZADANIA"));
            del.run(tra);
        }
    }
    // Finds our task by its code. The rows come in order of ID_ZADANIA and a later insert replaces
    // an earlier one, so the highest number wins when a code repeats.
    QHash<QString, int> byCode;
    {
        bench::BareStatement own(c, tra, "SELECT ID_ZADANIA, ID_ZHIST, KOD_Z, ID_JB FROM PB_ZADANIA WHERE ID_JB = ? OR ZAD_LEVEL = 0 ORDER BY ID_ZADANIA, ID_ZHIST");
        own.setInt(0, s.unit);
        own.fetch(tra, [&](const unsigned char* row) {
            const QByteArrayView kod = own.text(row, 2);
            byCode.insert(text::decodeWin1250(kod.data(), kod.size()), int(own.integer(row, 0)));
        });
    }
    // The file's fields in the order of the insert's markers after ID_ZADANIA and ID_JB.
    static const char* const fields[] = {"TYP_PG",   "KOD_Z", "KOD_SUBZ",   "NAZWA",  "OPIS",      "DATA_OD",  "DATA_DO",  "RODZAJ",
                                         "PRZEPLYW", "WARTOSC_K", "TYP_RF", "STATUS_WPI", "GRUPA_WZP", "ID_PROG", "DATAH_OD", "DATAH_DO",
                                         "ID_ZHIST", "ZAD_LEVEL", "KOD_R",  "TYP_WPF",    "CEL"};
    // ZAD_PARENT is stored as NULL and filled in by the last loop, because the parent's own number
    // may not be known yet. Markers 0 and 1 are the task and the unit, so fields[i] goes to marker
    // i + 2: NAZWA, at index 3, is marker 5.
    bench::BareStatement insert(c, tra,
                                "INSERT INTO PB_ZADANIA (ID_ZADANIA, ID_JB, ZAD_PARENT, TYP_PG, KOD_Z, KOD_SUBZ, NAZWA, OPIS, DATA_OD, DATA_DO, RODZAJ,"
                                " PRZEPLYW, WARTOSC_K, TYP_RF, STATUS_WPI, GRUPA_WZP, ID_PROG, DATAH_OD, DATAH_DO, ID_ZHIST, ID_UCHWALY, ZAD_LEVEL,"
                                " KOD_R, TYP_WPF, CEL) VALUES (?, ?, NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)"
                                " RETURNING ID_ZADANIA");
    bench::BareStatement closePrevious(c, tra, "UPDATE PB_ZADANIA SET DATAH_DO = ? WHERE ID_ZADANIA = ? AND ID_ZHIST = ?");
    // Catches earlier versions other than the previous one that still reach past the new start.
    // The comparison is strict, so a version just closed on that very day is left alone.
    bench::BareStatement closeOpen(c, tra, "UPDATE PB_ZADANIA SET DATAH_DO = ? WHERE ID_ZADANIA = ? AND ID_ZHIST < ? AND DATAH_DO > ?");
    bench::BareStatement pair(c, tra,
                              "INSERT INTO PB_MAPOWANIE (ID_MAP, ID_ZRODLA, ID_ZEWN, ID_WLASNY, KOD_0, DATA_ZMIANY, ID_ZHIST_Z, ID_ZHIST_W)"
                              " VALUES (0, ?, ?, ?, ?, ?, ?, ?)");
    // These values are the same for every row, so they are set once and only the others change in
    // the loop.
    insert.setInt(1, s.unit);
    pair.setInt(0, kSender);
    pair.set(3, QStringLiteral("BENC"));
    pair.set(4, kToday);
    for (int r = 0; r < t.RowCount(); ++r) {
        const QString kod = v(r, "KOD_Z").toString();
        const int zhist = v(r, "ID_ZHIST").toInt();
        // A code not met before gives 0. The row is then inserted with 0 and the number comes back
        // from RETURNING; otherwise the new version is stored under the existing number.
        const int existing = byCode.value(kod);
        insert.setInt(0, existing);
        for (unsigned i = 0; i < std::size(fields); ++i) insert.set(i + 2, v(r, fields[i]));
        insert.run(tra);
        const int own = existing ? existing : insert.outInt(0);
        if (existing) {
            // The earlier version ends the day before the new one starts: a start of 2026-01-01
            // gives 2025-12-31.
            const QDate dayBefore = v(r, "DATAH_OD").toDate().addDays(-1);
            closePrevious.set(0, dayBefore);
            closePrevious.setInt(1, own);
            closePrevious.setInt(2, zhist - 1);
            closePrevious.run(tra);
            closeOpen.set(0, dayBefore);
            closeOpen.setInt(1, own);
            closeOpen.setInt(2, zhist);
            closeOpen.set(3, dayBefore);
            closeOpen.run(tra);
        }
        // Without this, version 2 of a new task would find no code and be stored as a separate
        // task.
        byCode.insert(kod, own);
        pair.set(1, v(r, "ID_ZADANIA"));
        pair.setInt(2, own);
        pair.setInt(5, zhist);
        pair.setInt(6, zhist);
        pair.run(tra);
    }
    // One row is enough, since the pairs of all versions of a file task carry the same own number.
    bench::BareStatement parentPair(c, tra, "SELECT FIRST 1 ID_WLASNY FROM PB_MAPOWANIE WHERE ID_ZRODLA = ? AND ID_ZEWN = ?");
    bench::BareStatement taskPair(c, tra, "SELECT FIRST 1 ID_WLASNY, ID_ZHIST_W FROM PB_MAPOWANIE WHERE ID_ZRODLA = ? AND ID_ZEWN = ? AND ID_ZHIST_Z = ?");
    bench::BareStatement setParent(c, tra, "UPDATE PB_ZADANIA SET ZAD_PARENT = ? WHERE ID_ZADANIA = ? AND ID_ZHIST = ?");
    parentPair.setInt(0, kSender);
    taskPair.setInt(0, kSender);
    // A second pass, when every pair exists, so a parent may stand anywhere in the file. Both
    // versions of a task are updated, each through its own pair; for the 500 tasks with a parent
    // that makes 1,000 updates.
    for (int r = 0; r < t.RowCount(); ++r) {
        const QVariant parent = v(r, "ZAD_PARENT");
        if (parent.isNull()) continue;
        parentPair.set(1, parent);
        int ownParent = 0;
        parentPair.fetch(tra, [&](const unsigned char* row) { ownParent = int(parentPair.integer(row, 0)); });
        // A parent the sender has no pair for leaves the task with the NULL it was inserted with.
        if (!ownParent) continue;
        taskPair.set(1, v(r, "ID_ZADANIA"));
        taskPair.set(2, v(r, "ID_ZHIST"));
        int ownId = 0, ownZhist = 0;
        const qint64 found = taskPair.fetch(tra, [&](const unsigned char* row) {
            ownId = int(taskPair.integer(row, 0));
            ownZhist = int(taskPair.integer(row, 1));
        });
        if (!found) continue;
        setParent.setInt(0, ownParent);
        setParent.setInt(1, ownId);
        setParent.setInt(2, ownZhist);
        setParent.run(tra);
    }
}

}  // namespace

static void ReconcileTasksOfAFile(benchmark::State& state)
{
    Setup& s = setup();
    bench::Turns turns;
    for (auto _ : state) {
        bench::Answer ours, theirs;
        turns.run(
            [&] {
                test::ScriptedReconcileUi ui;
                TReconcileContext context;
                context.mapping = {kSender, QStringLiteral("BENCH"), kToday};
                context.resolutionDate = kToday;
                TReconcileEngine engine(*s.conn, ui, {}, context);
                // The engine takes the table as a changeable object, so it works on a copy and the
                // bare side and later iterations still see the file as built. The copying falls
                // within our time.
                TExchangeTable tasks = s.tasks;
                if (!engine.ReconcileTasks(tasks, s.unit, nullptr, nullptr, false, false)) bench::BareFailure(QStringLiteral("reconciliation failed"));
            },
            [&] { bare(s); },
            [&] {
                // The reading must come before the rollback, which removes everything the side
                // wrote.
                ours = s.written();
                s.conn->rollback();
            },
            [&] {
                theirs = s.written();
                s.conn->rollback();
            });
        if (!bench::SameAnswer(state, ours, theirs)) return;
        state.counters["rows"] = double(ours.rows);
    }
    turns.report(state);
}
BENCHMARK(ReconcileTasksOfAFile)->Unit(benchmark::kMillisecond)->Apply(bench::RunFor<5>);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Core, [] { setup(); });
}
