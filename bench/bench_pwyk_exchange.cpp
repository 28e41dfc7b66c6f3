// Merging a unit's expected-execution file into the organ's document on the generated county: the
// first unit's part of a document holds the unit's 5,000 plan positions; the file is that part as
// the export writes it (values changed each iteration), its tasks paired with themselves for the
// sender. Ours: the import's storing (the document and the part found by date and unit, the
// sender's pairs and the part's positions read once, a prepared UPDATE per position, one
// transaction). The bare client: the same lookups and updates with prepared statements in one
// transaction. Before each side the part's values are reset; after it the part's positions are
// read back and checked equal.
#include "BenchMain.h"
#include "BareFetch.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"
#include "support/CountyData.h"
#include "support/ScriptedReconcileUi.h"

#include "core/admin/ParamsPB.h"
#include "exchange/codec/PWykFile.h"
#include "exchange/expected/PWykExport.h"
#include "exchange/expected/PWykImport.h"
#include "dictionaries/dtmSlwB.h"
#include "execution/expected/dtmPrzewidWykon.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <benchmark/benchmark.h>
#include <QHash>
#include <memory>

using namespace tarvo;
using namespace Firebird;

namespace {

// Builds one shared Setup on the first call of setup(): a copy of the county gets an operator, a
// new document, the sender's pairs and an exported file, which the importer loads and keeps in
// memory. mergeFile changes the amounts in that loaded table, so the importer and the hand-written
// statements take their values from the same rows, and both write to the same part of the same
// database. resetPart and partValues run between the sides and commit their own work, so neither
// side continues in their transaction.
constexpr int kSender = 4242;

// Members are destroyed in reverse order of declaration, and the order here relies on it: the
// importer goes before the reconcile and params it was built on, scope before the dialogs it
// points to, and params before the temporary directory that holds its files.
struct Setup : bench::ModuleOnCopy {
    const test::County& county;
    QDate date;
    int unit = 0;
    int document = 0;
    int part = 0;
    QTemporaryDir place;
    std::unique_ptr<core::TParamsPB> params;
    ui::ScriptedDialogService dialogs;
    std::unique_ptr<ui::ScopedDialogService> scope;
    test::ScriptedReconcileUi reconcile;
    std::unique_ptr<exchange::TPWykImportController> importer;
    std::vector<double> base;  // the file's values as exported

    // The steps build on one another: the operator's number goes to start(), the part is looked up
    // once its document exists, the pairs are drawn from the part's positions, and the export is
    // asked for that same document. A module that does not open, a file not written or a file
    // refused throws, so no benchmark runs on a half-built Setup.
    explicit Setup(const test::County& c) : bench::ModuleOnCopy(c.path), county(c)
    {
        date = QDate(county.spec.rokb.toInt(), 12, 31);
        unit = county.units.front();
        int user = 0;
        {
            auto conn = db.connect();
            user = test::AddOperator(*conn, QStringLiteral("OLA"), QByteArray(20, char(0xFF)), QByteArray(20, char(0xFF)));
            conn->close();
        }
        scope = std::make_unique<ui::ScopedDialogService>(&dialogs);
        start(county.spec.rokb, user);
        dm->UserId = user;
        execution::PWykWorkingYear = county.spec.rokb;
        if (!execution::AcquireDtmPrzewidWykon()) throw std::runtime_error("the module did not open");
        execution::TdtmPrzewidWykon& m = *execution::dtmPrzewidWykon();
        m.SetWorkingFlows(QStringLiteral("DWSPR"));
        m.SelectKind(0);
        document = m.DodajWykonNagl(execution::ptExpected, date, {unit}, 100);
        part = dm->DB.scalar(QStringLiteral("SELECT ID_PWYK_J FROM PB_PWYK_J WHERE ID_PWYK = :D AND ID_JB = :J"),
                             {{QStringLiteral("D"), document}, {QStringLiteral("J"), unit}})
                   .toInt();
        // The sender's tasks are ours: each task of the part paired with itself.
        dm->DB.execute(QStringLiteral("INSERT INTO PB_MAPOWANIE (ID_MAP, ID_ZRODLA, ID_ZEWN, ID_WLASNY, DATA_ZMIANY, ID_ZHIST_Z, ID_ZHIST_W)"
                                      " SELECT 0, :S, t.ID_ZADANIA, t.ID_ZADANIA, CURRENT_DATE, 1, 1 FROM"
                                      " (SELECT DISTINCT ID_ZADANIA FROM PB_PWYK_J_POZ WHERE ID_PWYK_J = :P AND ID_ZADANIA IS NOT NULL"
                                      " AND ID_ZADANIA <> 0) t"),
                       {{QStringLiteral("S"), kSender}, {QStringLiteral("P"), part}});
        dm->DB.commit();

        params = std::make_unique<core::TParamsPB>(place.filePath(QStringLiteral("Tarvo.ini")), nullptr, place.path() + QLatin1Char('/'));
        params->Load();
        params->ExportDir = place.filePath(QStringLiteral("Eksport"));
        params->WysFTP = false;
        // The same number as in the stored pairs and in the call to IdentifySenderUnit; the three
        // have to stay equal for the pairs to be found.
        params->ID_SRC = QString::number(kSender);
        params->Save();
        const QString file = place.filePath(QStringLiteral("wykonanie.xml"));
        {
            exchange::TPWykExportController w(*dm, *params);
            // Answers the question for a file name with a fixed path, so the export needs nobody
            // at the screen and the import below knows what to load.
            w.ChooseSaveFile = [&](const exchange::TSaveRequest&) { return file; };
            w.Open();
            w.Next();
            // The document's row in the list is not known beforehand, so it is searched by id,
            // after the first Next() and before the second one goes on with the chosen row.
            for (size_t r = 0; r < w.Documents().size(); ++r)
                if (w.Documents()[r].id == document) w.documentRow = int(r);
            w.Next();
            w.chosenUnit = unit;
            const exchange::TPWykExportOutcome out = w.WriteExportFile();
            if (!out.Ok() || out.written.isEmpty()) throw std::runtime_error("the file was not written");
        }
        reconcile.unitAnswer = unit;
        importer = std::make_unique<exchange::TPWykImportController>(*dm, *params, reconcile, QStringLiteral("OLA"));
        if (const auto refused = importer->LoadImportFile(file)) throw std::runtime_error(refused->toStdString());
        const exchange::TExchangeTable& pos = importer->FileTable(exchange::kPWykPositions);
        // Copied before setValues first overwrites the table, as the exported amounts are kept
        // nowhere else in memory.
        for (int r = 0; r < pos.RowCount(); ++r) base.push_back(pos.Value(r, u"WARTOSC").toDouble());
        dm->DB.commit();
    }

    // The file's values of iteration `k`.
    void setValues(int k)
    {
        // k is added to the exported amount, not to the current one, so the changes do not pile
        // up: an exported 250 becomes 251, 252 and 253 in iterations 1, 2 and 3.
        exchange::TExchangeTable& pos = importer->FileTable(exchange::kPWykPositions);
        const int w = pos.FieldIndex(u"WARTOSC");
        for (int r = 0; r < pos.RowCount(); ++r) pos.SetValue(r, w, base[size_t(r)] + k);
    }
    // With every position at -1, one that a side fails to update shows up in partValues instead of
    // passing with the amount the other side left there.
    void resetPart()
    {
        dm->DB.execute(QStringLiteral("UPDATE PB_PWYK_J_POZ SET WARTOSC = -1 WHERE ID_PWYK_J = :P"), {{QStringLiteral("P"), part}});
        dm->DB.commit();
    }
    // A position is described by its classification, task and amount, without its ID_PWYK_J_POZ.
    // The commit ends the transaction the reading used.
    bench::Answer partValues()
    {
        const bench::Answer a = bench::answerOf(
            dm->DB, bench::Bare{QStringLiteral("SELECT PRZEPLYW, DZIAL, ROZDZIAL, PAR, PAR4, ID_ZADANIA, WARTOSC FROM PB_PWYK_J_POZ"
                                               " WHERE ID_PWYK_J = :P"),
                                {{QStringLiteral("P"), part}}});
        dm->DB.commit();
        return a;
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty());
    return s;
}

// Joins the fields that match a file row to a stored position, for example 801|80101|4210|0|17.
// Trimming makes a value padded with spaces equal to the same value without them, and the
// separator keeps neighbouring fields from running together.
QString key(const QVariant& d, const QVariant& r, const QVariant& p, const QVariant& p4, qint64 task)
{
    return d.toString().trimmed() + QLatin1Char('|') + r.toString().trimmed() + QLatin1Char('|') + p.toString().trimmed() +
           QLatin1Char('|') + p4.toString().trimmed() + QLatin1Char('|') + QString::number(task);
}

void mergeFile(benchmark::State& state)
{
    Setup& s = setup();
    db::Connection::Impl& c = s.dm->DB.impl();
    const exchange::TExchangeTable& pos = s.importer->FileTable(exchange::kPWykPositions);
    // Field numbers are looked up once, outside the timed work, so the bare loop does not search
    // by name for each of its rows.
    const int fD = pos.FieldIndex(u"DZIAL"), fR = pos.FieldIndex(u"ROZDZIAL"), fP = pos.FieldIndex(u"PAR"), fP4 = pos.FieldIndex(u"PAR4"),
              fT = pos.FieldIndex(u"ID_ZADANIA"), fW = pos.FieldIndex(u"WARTOSC");
    const QString rokb = s.county.spec.rokb;
    // Statements are prepared anew in each run, so their preparation counts in the bare time. The
    // transaction is also asked for each time, because the commit at the end finishes the previous
    // one.
    const auto bare = [&] {
        ITransaction* tra = c.requireTransaction();
        bench::BareStatement doc(c, tra, "select first 1 ID_PWYK, STATUS from PB_PWYK where ROKB = ? and DATA_PWYK = ? order by ID_PWYK");
        bench::BareStatement partQ(c, tra, "select first 1 ID_PWYK_J from PB_PWYK_J where ID_PWYK = ? and ID_JB = ? order by ID_PWYK_J");
        bench::BareStatement pairs(c, tra, "select ID_ZEWN, ID_WLASNY from PB_MAPOWANIE where ID_ZRODLA = ? order by ID_MAP");
        bench::BareStatement positions(c, tra,
                                       "select ID_PWYK_J_POZ, DZIAL, ROZDZIAL, PAR, PAR4, ID_ZADANIA from PB_PWYK_J_POZ where ID_PWYK_J = ?");
        bench::BareStatement update(c, tra, "update PB_PWYK_J_POZ set WARTOSC = ? where ID_PWYK_J_POZ = ?");
        doc.set(0, rokb);
        doc.set(1, s.date);
        int document = 0;
        doc.fetch(tra, [&](const unsigned char*) { document = doc.outInt(0); });
        partQ.setInt(0, document);
        partQ.setInt(1, s.unit);
        int part = 0;
        partQ.fetch(tra, [&](const unsigned char*) { part = partQ.outInt(0); });
        QHash<qint64, qint64> pair;
        pairs.setInt(0, kSender);
        pairs.fetch(tra, [&](const unsigned char*) {
            // The first pair by ID_MAP wins when the sender's task has several.
            if (!pair.contains(pairs.outInt(0))) pair.insert(pairs.outInt(0), pairs.outInt(1));
        });
        QHash<QString, int> byKey;
        positions.setInt(0, part);
        positions.fetch(tra, [&](const unsigned char* row) {
            const QString k = key(positions.value(row, 1), positions.value(row, 2), positions.value(row, 3), positions.value(row, 4),
                                  positions.value(row, 5).toLongLong());
            if (!byKey.contains(k)) byKey.insert(k, positions.outInt(0));
        });
        for (int r = 0; r < pos.RowCount(); ++r) {
            const qint64 t = pos.Value(r, fT).toLongLong();
            // Task 0 stands for no task and is kept as it is, matching the pairs, which leave out
            // 0 and null. A task without a pair becomes 0 as well, the default of QHash.
            const qint64 own = t ? pair.value(t) : t;
            // A key that is not among the part's positions gives id 0.
            const int id = byKey.value(key(pos.Value(r, fD), pos.Value(r, fR), pos.Value(r, fP), pos.Value(r, fP4), own));
            update.setDouble(0, pos.Value(r, fW).toDouble());
            update.setInt(1, id);
            update.run(tra);
        }
        // The commit belongs to the timed work, as the import's own transaction does.
        s.dm->DB.commit();
    };
    bench::Turns turns;
    bench::Answer afterOurs, afterBare;
    QString result;
    int k = 0;
    // The callbacks below reset the part only after a side has run, so the first side needs this
    // reset.
    s.resetPart();
    for (auto _ : state) {
        ++k;
        s.setValues(k);
        s.reconcile.unitAnswer = s.unit;
        // Done before turns.run, so that changing the amounts and identifying the unit stay out of
        // both times.
        if (!s.importer->IdentifySenderUnit(kSender)) {
            state.SkipWithError("the unit was not identified");
            return;
        }
        turns.run([&] { result = s.importer->Run(); }, bare,
                  [&] {
                      afterOurs = s.partValues();
                      s.resetPart();
                  },
                  [&] {
                      afterBare = s.partValues();
                      s.resetPart();
                  });
        if (result != exchange::kPWykImported) {
            state.SkipWithError(("the import failed: " + s.dialogs.texts().join(QLatin1Char('|'))).toStdString().c_str());
            return;
        }
        if (!bench::SameAnswer(state, afterOurs, afterBare, "the merged positions")) return;
    }
    state.counters["positions"] = double(pos.RowCount());
    turns.report(state);
}

}  // namespace

BENCHMARK(mergeFile)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    bench::TemporaryFilesInMemory();
    return bench::RunBenchmarks(argc, argv, bench::App::None, [] { setup(); }, [] {
        // Setup is static and would otherwise keep the importer until the program exits, so it is
        // dropped here before the module it works with is released. No merge can run after this.
        setup().importer.reset();
        execution::ReleaseDtmPrzewidWykon();
        dictionaries::ReleaseDtmSlwB();
    });
}
