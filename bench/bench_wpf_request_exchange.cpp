// Storing a multi-year request from a file on the generated county: a request of 500 items (each
// task's proposal a copy of its latest version, as the requests window makes them) and 5,000
// financing rows (5 years by 2 sources) written by the export, read back by the import, its
// number changed so that it is stored anew, the file's tasks and sources paired with themselves
// for the sender. Ours: the import's storing (the number looked up among the unit's requests, the
// request inserted, per item its proposal's pair looked up, the item inserted and the proposal
// marked, per financing row the task's and the source's pairs looked up and the row inserted; one
// transaction). The bare client: the sender's pairs read once, the same inserts and updates with
// prepared statements in one transaction. After each side the stored request is read back (checked equal) and removed.
#include "BenchMain.h"
#include "BareFetch.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"
#include "support/CountyData.h"
#include "support/ScriptedReconcileUi.h"

#include "core/admin/ParamsPB.h"
#include "dictionaries/dtmSlwB.h"
#include "exchange/codec/WPFWnFile.h"
#include "exchange/mapping/Mapping.h"
#include "exchange/wpf_requests/WPFWnExport.h"
#include "exchange/wpf_requests/WPFWnImport.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <benchmark/benchmark.h>
#include <QHash>
#include <memory>

using namespace tarvo;
using namespace Firebird;

namespace {

// The same number files the pairs under ID_ZRODLA, goes into the parameters as ID_SRC and is given
// to IdentifySenderUnit. Were the three to differ, the file's tasks and sources would find no
// pairs.
constexpr int kSender = 4343;
constexpr int kItems = 500;
constexpr int kYears = 5;
constexpr int kSources = 2;
// Must differ from the 'B/500' of the request exported below: the bare side throws when the unit
// already has this number, and storedAndRemoved finds the stored request by it alone.
const QString kNumber = QStringLiteral("IMP/1");

QString s(const char* t) { return QString::fromUtf8(t); }

// Asks for kItems multi-year tasks and raises the tasks per unit where the default would not hold
// them. The division rounds up: with 30 units, (500 + 29) / 30 = 17 per unit, so 510 places for
// 500 tasks.
const test::County& county()
{
    test::CountySpec spec;
    spec.multiYearTasks = kItems;
    spec.tasksPerUnit = std::max(spec.tasksPerUnit, (kItems + spec.units - 1) / spec.units);
    return test::CachedCounty(spec);
}

// Built once and shared by all iterations: the constructor writes the request, exports it and
// loads the file, and the benchmark then only stores and removes it. The importer is declared last
// because it is built from params and reconcile, so it is destroyed before them.
struct Setup : bench::ModuleOnCopy {
    const test::County& c;
    int unit = 0;
    // The request that is exported. Its negative id in ID_UCHWALY marks the proposals, and
    // storedAndRemoved puts that mark back after each storing.
    int request = 0;
    QTemporaryDir place;
    std::unique_ptr<core::TParamsPB> params;
    ui::ScriptedDialogService dialogs;
    std::unique_ptr<ui::ScopedDialogService> scope;
    test::ScriptedReconcileUi reconcile;
    std::unique_ptr<exchange::TWPFWnImportController> importer;

    explicit Setup(const test::County& county) : bench::ModuleOnCopy(county.path), c(county)
    {
        // Checked before the iterators below are advanced by kItems, which would run past the end
        // of a shorter list.
        if (c.multiYearTasks.size() < size_t(kItems) || c.sources.size() < size_t(kSources)) throw std::runtime_error("the county has no multi-year tasks");
        // Installed before start(), so that dialogs go to the scripted service from the beginning;
        // their texts end up in the error message if the import fails.
        scope = std::make_unique<ui::ScopedDialogService>(&dialogs);
        start(c.spec.rokb);
        db::Connection& conn = dm->DB;
        std::vector<int> tasks(c.multiYearTasks.begin(), c.multiYearTasks.begin() + kItems);
        // The first task decides the unit of the request; the other tasks join it whatever unit
        // they belong to.
        unit = conn.scalar(s("select ID_JB from PB_ZADANIA where ID_ZADANIA=:Z"), {{s("Z"), tasks.front()}}).toInt();
        // The id is inserted as 0 and the real one taken from the returning clause; the bare
        // insert in the benchmark does the same.
        request = conn.scalar(s("insert into PB_WNIOSKI_WPI (ID_WNIOSKU, ID_JB, ROKB, STATUS, PODTYP, NR_W, DATA_W, DATAROZP)"
                                " values (0, :JB, :R, 1, 2, 'B/500', CURRENT_DATE, CURRENT_DATE) returning ID_WNIOSKU"),
                              {{s("JB"), unit}, {s("R"), c.spec.rokb}})
                      .toInt();
        // The column names come from the database, so the copy carries the whole row. Both lists
        // are built in the same order, since insert and select match by position.
        const QStringList cols = conn.columnNames(s("PB_ZADANIA"));
        QStringList copy;
        // Four columns are replaced: the mark becomes -request, the version one above the highest
        // of the task (versions 1 to 3 give 4), and the dates a span wide enough to cover the
        // current date. The others are copied as they are.
        for (const QString& col : cols)
            copy << (col == QLatin1String("ID_UCHWALY") ? s(":U")
                     : col == QLatin1String("ID_ZHIST") ? s("(select max(ID_ZHIST)+1 from PB_ZADANIA w where w.ID_ZADANIA=:Z)")
                     : col == QLatin1String("DATAH_OD") ? s("DATE '2000-01-01'")
                     : col == QLatin1String("DATAH_DO") ? s("DATE '2080-12-31'")
                                                         : col);
        for (int t : tasks) {
            // The row copied is the highest version with a mark of zero or more, so another
            // request's proposal is not taken as the source. The new version number still counts
            // proposals, which keeps it from colliding with one.
            conn.execute(s("insert into PB_ZADANIA (") + cols.join(s(", ")) + s(") select ") + copy.join(s(", ")) +
                             s(" from PB_ZADANIA where ID_ZADANIA=:Z and ID_ZHIST=(select max(ID_ZHIST) from PB_ZADANIA w where w.ID_ZADANIA=:Z"
                               " and w.ID_UCHWALY>=0)"),
                         {{s("U"), -request}, {s("Z"), t}});
            conn.execute(s("insert into PB_WNIOSKI_WPI_ZAD (ID_WNIOSKU, ID_ZADANIA, STAT_KONTR) values (:W, :Z, '+Z')"), {{s("W"), request}, {s("Z"), t}});
            // Ten rows per task, 5,000 in all. The amounts run from 1000.5 (first year, first
            // source) to 1005.5 (y = 4, k = 1), so rows differ and a swapped year shows in the
            // comparison.
            for (int y = 0; y < kYears; ++y)
                for (int k = 0; k < kSources; ++k)
                    conn.execute(s("insert into PB_WNIOSKI_WPI_ZF (ID_WNIOSKU, ID_ZADANIA, ID_ZF, ROK, KWOTA) values (:W, :Z, :F, :R, :K)"),
                                 {{s("W"), request}, {s("Z"), t}, {s("F"), c.sources[size_t(k)]}, {s("R"), QString::number(c.spec.rokb.toInt() + y)},
                                  {s("K"), 1000.5 + y + k}});
        }
        // The sender's tasks (every version) and sources are ours.
        conn.execute(s("insert into PB_MAPOWANIE (ID_MAP, ID_ZRODLA, ID_ZEWN, ID_WLASNY, DATA_ZMIANY, ID_ZHIST_Z, ID_ZHIST_W)"
                       " select 0, :S, z.ID_ZADANIA, z.ID_ZADANIA, CURRENT_DATE, z.ID_ZHIST, z.ID_ZHIST from PB_ZADANIA z"
                       " where z.ID_ZADANIA in (select ID_ZADANIA from PB_WNIOSKI_WPI_ZAD where ID_WNIOSKU = :W)"),
                     {{s("S"), kSender}, {s("W"), request}});
        conn.execute(s("insert into PB_MAPOWANIE_ZF (ID_MAPF, ID_ZRODLA, ID_ZEWN, ID_WLASNY, DATA_ZMIANY) select 0, :S, ID_ZRFIN, ID_ZRFIN,"
                       " CURRENT_DATE from PB_S_ZRFIN"),
                     {{s("S"), kSender}});
        conn.commit();

        params = std::make_unique<core::TParamsPB>(place.filePath(s("Tarvo.ini")), nullptr, place.path() + QLatin1Char('/'));
        params->Load();
        params->ExportDir = place.filePath(s("Eksport"));
        params->WysFTP = false;
        params->Roz_jed_Regon = false;
        params->ID_SRC = QString::number(kSender);
        params->Save();
        const QString file = place.filePath(s("wniosek.xml"));
        {
            // In a block of its own, so the export controller is gone before the import begins.
            // The save callback answers with the fixed path in place of a file choice.
            exchange::TWPFWnExportController w(*dm, *params);
            w.ChooseSaveFile = [&](const exchange::TSaveRequest&) { return file; };
            w.Open();
            w.ChooseUnit(unit);
            // The row is looked up by id, as the unit may have other requests in its list.
            for (size_t r = 0; r < w.Requests().size(); ++r)
                if (w.Requests()[r].id == request) w.requestRow = int(r);
            w.Next();
            w.Next();
            const exchange::TWPFWnExportOutcome out = w.WriteExportFile();
            if (!out.ok) throw std::runtime_error(out.message.toStdString());
        }
        importer = std::make_unique<exchange::TWPFWnImportController>(*dm, *params, reconcile, s("OLA"));
        // A value returned here is the reason for refusing the file; an empty one means it was
        // loaded.
        if (const auto refused = importer->LoadImportFile(file)) throw std::runtime_error(refused->toStdString());
        exchange::TExchangeTable& r = importer->FileTable(exchange::kWPFWnRequest);
        // Changed in the loaded table, not in the file, and before FillRequestList, so that the
        // list is made from the new number.
        r.SetValue(0, r.FieldIndex(u"NR_W"), kNumber);
        importer->FillRequestList();
        dm->DB.commit();
    }

    // The stored request by its rows, then removed with the marks it made.
    bench::Answer storedAndRemoved()
    {
        db::Connection& conn = dm->DB;
        const QVariant id = conn.scalar(s("select ID_WNIOSKU from PB_WNIOSKI_WPI where NR_W = :N"), {{s("N"), kNumber}});
        const QVariantMap w{{s("W"), id}};
        // The request's id is not among the columns read: the two sides insert separate requests,
        // and differing ids would make equal contents compare as unequal.
        bench::Answer a = bench::answerOf(conn, bench::Bare{s("select ID_JB, ROKB, STATUS, PODTYP, NR_W, DATA_W, DATAROZP, DATAZATW from PB_WNIOSKI_WPI"
                                                              " where ID_WNIOSKU = :W"),
                                                            w});
        a = a + bench::answerOf(conn, bench::Bare{s("select ID_ZADANIA, STAT_KONTR from PB_WNIOSKI_WPI_ZAD where ID_WNIOSKU = :W order by ID_ZADANIA"), w});
        a = a + bench::answerOf(conn, bench::Bare{s("select ID_ZADANIA, ID_ZF, ROK, KWOTA from PB_WNIOSKI_WPI_ZF where ID_WNIOSKU = :W"
                                                     " order by ID_ZADANIA, ID_ZF, ROK"),
                                                   w});
        a = a + bench::answerOf(conn, bench::Bare{s("select ID_ZADANIA, ID_ZHIST from PB_ZADANIA where ID_UCHWALY = -:W order by ID_ZADANIA, ID_ZHIST"), w});
        conn.execute(s("delete from PB_WNIOSKI_WPI_ZF where ID_WNIOSKU = :W"), w);
        conn.execute(s("delete from PB_WNIOSKI_WPI_ZAD where ID_WNIOSKU = :W"), w);
        // Gives the proposals back to the exported request, so the next side starts from the same
        // rows. It needs the id read above, not the request row, but must come after the marks
        // were read into the answer.
        conn.execute(s("update PB_ZADANIA set ID_UCHWALY = :R where ID_UCHWALY = -:W"), {{s("W"), id}, {s("R"), -request}});
        conn.execute(s("delete from PB_WNIOSKI_WPI where ID_WNIOSKU = :W"), w);
        conn.commit();
        return a;
    }
};

Setup& setup()
{
    static Setup st(county());
    return st;
}

void importRequest(benchmark::State& state)
{
    Setup& st = setup();
    exchange::TWPFWnImportController& imp = *st.importer;
    db::Connection::Impl& c = st.dm->DB.impl();
    // Both sides read these tables of the loaded file, so they store the same data and loading it
    // is in neither side's time.
    const exchange::TExchangeTable& req = imp.FileTable(exchange::kWPFWnRequest);
    const exchange::TExchangeTable& items = imp.FileTable(exchange::kWPFWnItems);
    const exchange::TExchangeTable& tasks = imp.FileTable(exchange::kWPFWnTasks);
    const exchange::TExchangeTable& fin = imp.FileTable(exchange::kWPFWnFinancing);
    // The statements are prepared inside the lambda, so their preparation counts in the bare
    // side's time. They all use one transaction, which the commit at the end closes.
    const auto bare = [&] {
        ITransaction* tra = c.requireTransaction();
        bench::BareStatement numbers(c, tra, "select ID_WNIOSKU, NR_W from PB_WNIOSKI_WPI where ROKB = ? and ID_JB = ?");
        bench::BareStatement insert(c, tra,
                                    "insert into PB_WNIOSKI_WPI (ID_WNIOSKU, ID_JB, ROKB, STATUS, PODTYP, UWAGI, UWAGIJST, DATA_W, NR_W, TRESC_W,"
                                    " DATAROZP, DATAZATW) values (0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) returning ID_WNIOSKU");
        bench::BareStatement item(c, tra, "insert into PB_WNIOSKI_WPI_ZAD (ID_WNIOSKU, ID_ZADANIA, UWAGI, STAT_KONTR) values (?, ?, ?, ?)");
        bench::BareStatement tag(c, tra, "update PB_ZADANIA set ID_UCHWALY = ? where ID_ZADANIA = ? and ID_ZHIST = ?");
        // The sender's pairs read once: a task version's (its own task and version), a task's
        // (the first pair met) and a source's.
        QHash<std::pair<qint64, qint64>, std::pair<int, int>> versionPairs;
        QHash<qint64, int> taskPairs, sourcePairs;
        {
            bench::BareStatement q(c, tra, "select ID_ZEWN, ID_ZHIST_Z, ID_WLASNY, ID_ZHIST_W from PB_MAPOWANIE where ID_ZRODLA = ?");
            q.setInt(0, kSender);
            q.fetch(tra, [&](const unsigned char* r) {
                const qint64 zewn = q.integer(r, 0);
                const int own = int(q.integer(r, 2));
                const std::pair<qint64, qint64> key{zewn, q.isNull(r, 1) ? -1 : q.integer(r, 1)};
                // The first pair met wins in all three tables. A task 7 with versions 3 and 4
                // gives two entries here, (7, 3) and (7, 4), but a single one in taskPairs.
                if (!versionPairs.contains(key)) versionPairs.insert(key, {own, q.isNull(r, 3) ? 0 : int(q.integer(r, 3))});
                if (!taskPairs.contains(zewn)) taskPairs.insert(zewn, own);
            });
            bench::BareStatement z(c, tra, "select ID_ZEWN, ID_WLASNY from PB_MAPOWANIE_ZF where ID_ZRODLA = ?");
            z.setInt(0, kSender);
            z.fetch(tra, [&](const unsigned char* r) { if (!sourcePairs.contains(z.integer(r, 0))) sourcePairs.insert(z.integer(r, 0), int(z.integer(r, 1))); });
        }
        bench::BareStatement row(c, tra, "insert into PB_WNIOSKI_WPI_ZF (ID_WNIOSKU, ID_ZADANIA, ID_ZF, ROK, KWOTA) values (?, ?, ?, ?, ?)");
        numbers.set(0, st.c.spec.rokb);
        numbers.setInt(1, st.unit);
        bool exists = false;
        // Compares trimmed text, so padding does not hide an equal number. It finds one only if an
        // earlier storing was not removed.
        numbers.fetch(tra, [&](const unsigned char* r) { exists = exists || numbers.value(r, 1).toString().trimmed() == kNumber; });
        if (exists) throw std::runtime_error("the number exists");
        insert.setInt(0, st.unit);
        // Parameter 0 is the unit, set above from the setup and not from the file. The names below
        // must keep the order of the insert's columns, because they are bound by position.
        int i = 1;
        for (const char* f : {"ROKB", "STATUS", "PODTYP", "UWAGI", "UWAGIJST", "DATA_W", "NR_W", "TRESC_W", "DATAROZP", "DATAZATW"})
            insert.set(unsigned(i++), exchange::FileValue(req, 0, f));
        insert.run(tra);
        // Read after the run, as the database gives the id only then; the items, the marks and the
        // financing rows need it.
        const int r = insert.outInt(0);
        // Rows of the file's task table that are proposals, by task. A multi-hash, since one task
        // may have proposals of several requests.
        QMultiHash<qint64, int> proposals;
        for (int t = 0; t < tasks.RowCount(); ++t)
            if (exchange::IntOf(exchange::FileValue(tasks, t, "ID_UCHWALY")) < 0) proposals.insert(exchange::FileValue(tasks, t, "ID_ZADANIA").toLongLong(), t);
        for (int k = 0; k < items.RowCount(); ++k) {
            const qint64 z = exchange::FileValue(items, k, "ID_ZADANIA").toLongLong();
            const int w = exchange::IntOf(exchange::FileValue(items, k, "ID_WNIOSKU"));
            int p = -1;
            // Equal keys lie next to each other, so the walk ends at the first other key. An item
            // of request 12 takes the row marked -12; without such a row p stays -1 and the item
            // is skipped.
            for (auto it = proposals.constFind(z); it != proposals.cend() && it.key() == z; ++it)
                if (exchange::IntOf(exchange::FileValue(tasks, *it, "ID_UCHWALY")) == -w) p = *it;
            if (p < 0) continue;
            // A missing pair would give (0, 0); the setup has paired every version of the
            // request's tasks.
            const auto [own, zhist] = versionPairs.value({z, exchange::IntOf(exchange::FileValue(tasks, p, "ID_ZHIST"))});
            item.setInt(0, r);
            item.setInt(1, own);
            item.set(2, exchange::FileValue(items, k, "UWAGI"));
            item.set(3, exchange::FileValue(items, k, "STAT_KONTR"));
            item.run(tra);
            // With a new id of 812 the proposal's mark turns from -request to -812, on that one
            // version only.
            tag.setInt(0, -r);
            tag.setInt(1, own);
            tag.setInt(2, zhist);
            tag.run(tra);
        }
        for (int k = 0; k < fin.RowCount(); ++k) {
            // Financing rows name a task without a version, hence the pairs by task alone.
            const int t = taskPairs.value(exchange::IntOf(exchange::FileValue(fin, k, "ID_ZADANIA")));
            const int f = sourcePairs.value(exchange::IntOf(exchange::FileValue(fin, k, "ID_ZF")));
            row.setInt(0, r);
            row.setInt(1, t);
            row.setInt(2, f);
            row.set(3, exchange::FileValue(fin, k, "ROK").toString().trimmed());
            row.setDouble(4, exchange::FileValue(fin, k, "KWOTA").toDouble());
            row.run(tra);
        }
        st.dm->DB.commit();
    };
    bench::Turns turns;
    bench::Answer afterOurs, afterBare;
    QString result;
    for (auto _ : state) {
        // The scripted answer has to be in place before the unit is identified. Both are done anew
        // for each iteration, outside the turns.
        st.reconcile.unitAnswer = st.unit;
        if (!imp.IdentifySenderUnit(kSender)) {
            state.SkipWithError("the unit was not identified");
            return;
        }
        // The last two callbacks read and remove what each side stored, which frees the number for
        // the other side and for the next iteration.
        turns.run([&] { result = imp.Run(); }, bare, [&] { afterOurs = st.storedAndRemoved(); }, [&] { afterBare = st.storedAndRemoved(); });
        if (result != exchange::kWPFWnImported) {
            state.SkipWithError(("the import failed: " + st.dialogs.texts().join(QLatin1Char('|'))).toStdString().c_str());
            return;
        }
        if (!bench::SameAnswer(state, afterOurs, afterBare, "the stored request")) return;
    }
    state.counters["items"] = double(items.RowCount());
    state.counters["financing"] = double(fin.RowCount());
    turns.report(state);
}

}  // namespace

BENCHMARK(importRequest)->Unit(benchmark::kMillisecond)->Apply(bench::RunFor<3>);

// The setup is a static that lives past the end of main, so the closing callback drops the
// importer itself, before the dictionaries are released.
int main(int argc, char** argv)
{
    bench::TemporaryFilesInMemory();
    return bench::RunBenchmarks(argc, argv, bench::App::None, [] { setup(); }, [] {
        setup().importer.reset();
        dictionaries::ReleaseDtmSlwB();
    });
}
