// The task reconciliation dialog's work on 5,000 tasks of ours and 5,000 file tasks of the same
// codes and versions (every tenth named otherwise): our list read, each file task compared on
// the dialog's columns with its counterpart (as the dialog does while the lists scroll), then
// "Uzgodnij zadania" pairing all of them. Timed in the same iteration against the database layer
// alone: the same list read with one statement, the same comparison by hand, the pairs inserted
// with one prepared statement. The answers (the pairs written, the differing columns counted) are
// compared; each side's writes are rolled back untimed. vs_bare is our time over the bare one.
#include "BenchMain.h"
#include "BareClient.h"
#include "support/Builders.h"
#include "support/FileRows.h"
#include "support/TestDatabase.h"

#include "exchange/codec/PlanFile.h"
#include "exchange/ui/ReconcileLists.h"
#include "platform/db/Connection.h"

#include <QHash>
#include <benchmark/benchmark.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

constexpr int kTasks = 5000, kSender = 4343;
const QDate kToday(2026, 3, 1);

// Members are destroyed in reverse order, so conn goes before the db it came from. Both sides work
// through this one connection and read the same tasks table.
struct Setup {
    test::TestDatabase db;
    std::unique_ptr<db::Connection> conn;
    TExchangeTable tasks = MakePlanTable(PlanDataset(kPlanTasks));
    int unit = 0;

    Setup()
    {
        conn = db.connect();
        test::AddUnitType(*conn, QStringLiteral("JB"), QStringLiteral("Jednostka"));
        unit = test::AddUnit(*conn, {QStringLiteral("JB01"), QStringLiteral("JB"), QStringLiteral("Szkoła")});
        db::Statement ins(*conn, QStringLiteral("INSERT INTO PB_ZADANIA (ID_ZADANIA, ID_JB, KOD_Z, NAZWA, ID_ZHIST, ZAD_LEVEL, PRZEPLYW, TYP_RF,"
                                                " DATA_OD, DATA_DO, DATAH_OD, DATAH_DO, ID_UCHWALY, STATUS_WPI)"
                                                " VALUES (0, :JB, :KOD, :NAZWA, 1, 1, 'W', 'R', DATE '2001-01-01', DATE '2080-12-31',"
                                                " DATE '2001-01-01', DATE '2080-12-31', 0, 0)"));
        for (int i = 0; i < kTasks; ++i) {
            // Zero-padded to four digits, so i = 7 gives "U0007" and the last task is "U4999".
            const QString kod = QStringLiteral("U%1").arg(i, 4, 10, QLatin1Char('0'));
            ins.bindAll({{QStringLiteral("JB"), unit}, {QStringLiteral("KOD"), kod}, {QStringLiteral("NAZWA"), QStringLiteral("Zadanie %1").arg(i)}});
            ins.execute();
            // Row i of the file table gets the code of the i-th inserted task. For i = 20 the file
            // says "Inna nazwa 20" against our "Zadanie 20"; for i = 21 the names agree.
            test::AddFileTask(tasks, {200000 + i, kod, 1, i % 10 == 0 ? QStringLiteral("Inna nazwa %1").arg(i) : QStringLiteral("Zadanie %1").arg(i)});
        }
        // Committed so that the rollback after each side takes away only that side's pairs and
        // leaves the tasks in place.
        conn->commit();
    }

    // Reads the sender's pairs inside the still open transaction, so it must run before the
    // rollback. The join lets a pair count only if its own id and version exist in PB_ZADANIA.
    // KOD_0 and DATA_ZMIANY are not selected and so take no part in the comparison.
    bench::Answer pairs()
    {
        bench::Answer a;
        db::Statement m(*conn, QStringLiteral("SELECT m.ID_ZEWN, m.ID_ZHIST_Z, m.ID_ZHIST_W, z.KOD_Z FROM PB_MAPOWANIE m"
                                              " JOIN PB_ZADANIA z ON z.ID_ZADANIA = m.ID_WLASNY AND z.ID_ZHIST = m.ID_ZHIST_W"
                                              " WHERE m.ID_ZRODLA = :S"));
        m.bind(QStringLiteral("S"), kSender);
        m.execute();
        while (m.next()) {
            for (int c = 0; c < m.columnCount(); ++c) a.add(m.value(c));
            a.endRow();
        }
        return a;
    }
};

Setup& setup()
{
    // Built on the first call and shared afterwards, so each turn has to leave the database as it
    // found it.
    static Setup s;
    return s;
}

// The bare side: our list in one statement, the columns compared by hand, the pairs inserted.
int bare(Setup& s)
{
    db::Connection& c = *s.conn;
    const TExchangeTable& t = s.tasks;
    const std::vector<const char*>& columns = TaskCompareColumns();
    struct Own {
        int id, zhist;
        // Parallel to the compared columns: values[k] belongs to columns[k].
        std::vector<QVariant> values;
    };
    std::vector<Own> own;
    QHash<QString, int> byKey;
    {
        // The order matters beyond the listing: the comparison below matches rows by position, and
        // the lowest id comes first for a repeated key.
        db::Statement q(c, QStringLiteral("SELECT * FROM PB_ZADANIA WHERE ID_JB = :ID_JB OR ID_JB = 0 OR ID_JB IS NULL ORDER BY ID_ZADANIA, ID_ZHIST"));
        q.bind(QStringLiteral("ID_JB"), s.unit);
        q.execute();
        std::vector<int> at;
        // A column the table lacks gives a negative index here and is read as null below, which
        // keeps the positions aligned with columns.
        for (const char* col : columns) at.push_back(q.columnIndex(QLatin1String(col)));
        const int kod = q.columnIndex(QStringLiteral("KOD_Z"));
        while (q.next()) {
            Own o{int(q.intValue(0)), int(q.intValue(q.columnIndex(QStringLiteral("ID_ZHIST")))), {}};
            for (int i : at) o.values.push_back(i < 0 ? QVariant() : q.value(i));
            // Code and version joined by a separator, as in "U0007", \x1f, "1". Without it, code
            // "U1" with version 11 and code "U11" with version 1 would give the same key.
            const QString key = q.value(kod).toString() + QLatin1Char('\x1f') + QString::number(o.zhist);
            // The first row of a key wins. own.size() is taken before the push, so it is the index
            // this row is about to get.
            if (!byKey.contains(key)) byKey.insert(key, int(own.size()));
            own.push_back(std::move(o));
        }
    }
    int differing = 0;
    std::vector<int> fileAt;
    for (const char* col : columns) fileAt.push_back(t.FieldIndex(QString::fromLatin1(col)));
    // Row r of the file is compared with row r of our list, not looked up by key, and the shorter
    // list ends the loop.
    for (int r = 0; r < t.RowCount() && r < int(own.size()); ++r)
        for (size_t k = 0; k < columns.size(); ++k) {
            const QVariant f = fileAt[k] < 0 ? QVariant() : t.Value(r, fileAt[k]);
            const QVariant& o = own[size_t(r)].values[k];
            // Two nulls are equal. A null on one side only goes on to the conversions, where it
            // equals an empty text or a zero.
            if (f.isNull() && o.isNull()) continue;
            // One side's type is enough to choose the comparison, and a date takes precedence over
            // text: a QDate against the text "2026-03-01" is compared as dates. What is neither
            // goes by its number.
            const bool text = f.typeId() == QMetaType::QString || o.typeId() == QMetaType::QString;
            const bool date = f.typeId() == QMetaType::QDate || o.typeId() == QMetaType::QDate;
            const bool same = date ? f.toDate() == o.toDate() : text ? f.toString() == o.toString() : f.toDouble() == o.toDouble();
            if (!same) ++differing;
        }
    // Prepared once outside the loop; each pair only binds new values and executes.
    db::Statement pair(c, QStringLiteral("INSERT INTO PB_MAPOWANIE (ID_MAP, ID_ZRODLA, ID_ZEWN, ID_WLASNY, KOD_0, DATA_ZMIANY,"
                                         " ID_ZHIST_Z, ID_ZHIST_W) VALUES (0, :SRC, :ZEWN, :WLASNY, :KOD_0, :DZIEN, :ZHIST_Z, :ZHIST_W)"));
    for (int r = 0; r < t.RowCount(); ++r) {
        const QString key = FileValue(t, r, "KOD_Z").toString() + QLatin1Char('\x1f') + QString::number(FileValue(t, r, "ID_ZHIST").toInt());
        const auto it = byKey.constFind(key);
        // A file task without a counterpart of the same code and version gets no pair.
        if (it == byKey.cend()) continue;
        const Own& o = own[size_t(*it)];
        pair.bindAll({{QStringLiteral("SRC"), kSender}, {QStringLiteral("ZEWN"), FileValue(t, r, "ID_ZADANIA")}, {QStringLiteral("WLASNY"), o.id},
                      {QStringLiteral("KOD_0"), QStringLiteral("BENC")}, {QStringLiteral("DZIEN"), kToday},
                      {QStringLiteral("ZHIST_Z"), FileValue(t, r, "ID_ZHIST")}, {QStringLiteral("ZHIST_W"), o.zhist}});
        pair.execute();
    }
    return differing;
}

}  // namespace

static void TaskDialogOpensComparesAndPairsAll(benchmark::State& state)
{
    Setup& s = setup();
    bench::Turns turns;
    for (auto _ : state) {
        bench::Answer ours, theirs;
        // Our side adds to its count with +=, so the counters have to start from zero in each
        // iteration.
        int oursDiffer = 0, bareDiffer = 0;
        turns.run(
            [&] {
                // A copy for each turn, since the reconciliation works on the table it is given
                // while the bare side reads s.tasks.
                TExchangeTable tasks = s.tasks;
                TMapping mapping(*s.conn, {kSender, QStringLiteral("BENCH"), kToday});
                TTaskReconcileOptions o;
                o.ownUnit = s.unit;
                TTaskReconcile logic(*s.conn, mapping, tasks, o);
                // Both lists are taken before the pairing, because a paired task leaves
                // FileRows(), as the check after Automatic relies on.
                const std::vector<int> file = logic.FileRows(), own = logic.OwnRows();
                for (size_t i = 0; i < file.size() && i < own.size(); ++i) oursDiffer += int(logic.Differences(file[i], own[i]).size());
                logic.Automatic(false);
                if (!logic.FileRows().empty()) bench::BareFailure(QStringLiteral("tasks left unpaired"));
            },
            [&] { bareDiffer = bare(s); },
            [&] {
                // The pairs are read first, since the rollback discards them; after it the other
                // side starts without them.
                ours = s.pairs();
                s.conn->rollback();
            },
            [&] {
                theirs = s.pairs();
                s.conn->rollback();
            });
        if (!bench::SameAnswer(state, ours, theirs)) return;
        // Zero is refused as well: every tenth name differs, so equal counts of zero would mean
        // that neither side compared the names.
        if (oursDiffer != bareDiffer || oursDiffer == 0) {
            state.SkipWithError(QStringLiteral("differing columns: ours %1, bare %2").arg(oursDiffer).arg(bareDiffer).toStdString().c_str());
            return;
        }
        state.counters["pairs"] = double(ours.rows);
        state.counters["differing"] = double(oursDiffer);
    }
    turns.report(state);
}
BENCHMARK(TaskDialogOpensComparesAndPairsAll)->Unit(benchmark::kMillisecond)->MinTime(5.0);

// The callback builds the shared data through setup(), whose later calls return the same object.
int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Core, [] { setup(); });
}
