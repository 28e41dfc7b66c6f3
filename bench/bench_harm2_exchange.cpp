// Importing a second-generation schedule file on the generated county: the first unit's schedule
// to the budget resolution holds a version of 5,000 positions (the unit's plan positions over a
// paragraph group and the county's financing sources), written as the export writes it and read
// back with its sender's tasks, sources and group paired with themselves. Ours: the import's
// storing (the schedule found by date and resolution, the next version added, the others
// archived, the sender's pairs read once, a prepared INSERT per position, the memberships, one
// transaction). The bare client: the same lookups and inserts with prepared statements in one
// transaction. After each side its version's positions are read back, checked equal, and the
// version removed.
#include "BenchMain.h"
#include "BareFetch.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"
#include "support/CountyData.h"
#include "support/ScriptedReconcileUi.h"

#include "core/admin/ParamsPB.h"
#include "dictionaries/dtmSlwB.h"
#include "exchange/codec/HrmFile.h"
#include "exchange/schedules2/HrmExport.h"
#include "exchange/schedules2/HrmImport.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <benchmark/benchmark.h>
#include <QHash>
#include <QSet>
#include <cmath>
#include <memory>

using namespace tarvo;
using namespace Firebird;

namespace {

// The sender's number goes into ID_SRC before the export and is also the ID_ZRODLA under which the
// bare side looks up the pairs. Both uses must keep the same value, or the bare side would read
// another sender's pairs and store different ids.
constexpr int kSender = 4343;

QString s(const char* t) { return QString::fromUtf8(t); }

// Everything one import needs, built once. Members are destroyed in reverse order of declaration,
// so the importer goes before the reconciliation script and the parameters it was built with, and
// the dialog scope goes before the service it points to. Keep that order when adding members.
struct Setup : bench::ModuleOnCopy {
    const test::County& county;
    int unit = 0;
    int schedule = 0;
    int version = 0;
    QDate dataH;
    // Holds the ini file, the export folder and the exported XML, and deletes them when Setup is
    // destroyed, so the file stays on disk for the whole run.
    QTemporaryDir place;
    std::unique_ptr<core::TParamsPB> params;
    ui::ScriptedDialogService dialogs;
    std::unique_ptr<ui::ScopedDialogService> scope;
    test::ScriptedReconcileUi reconcile;
    std::unique_ptr<exchange::THrmImportController> importer;

    explicit Setup(const test::County& c) : bench::ModuleOnCopy(c.path), county(c)
    {
        unit = county.units.front();
        dataH = county.budget.dataU;
        int user = 0;
        {
            auto conn = db.connect();
            user = test::AddOperator(*conn, s("OLA"), QByteArray(20, char(0xFF)), QByteArray(20, char(0xFF)));
            schedule = test::AddHarmonogram(*conn, {county.spec.rokb, unit, dataH, county.budget.id});
            version = test::AddHarmWersja(*conn, {schedule, 1, 1, dataH});
            QString cols, vals;
            // Each month gets its own amount, so that swapped month columns show up in the
            // comparison: a plan row with IDD 100 gives MOD 3, so M1 is 3.25 and M12 is 36.25. No
            // amount is zero, and the quarter is exact in binary, so passing through a double
            // loses nothing.
            for (int m = 1; m <= 12; ++m) {
                cols += s(", M%1").arg(m);
                vals += s(", MOD(p.IDD, 97) * %1 + 0.25").arg(m);
            }
            // The two-argument arg() fills %1 with the column names and %2 with the expressions,
            // which must list the months in the same order. FIRST with ORDER BY IDD takes the same
            // plan rows each time.
            conn->execute(s("INSERT INTO PB_HARM_POS (ID_HARM_POS, ID_HARM_WERSJE, PRZEPLYW, DZIAL, ROZDZIAL, ID_GR_PAR, PAR, PAR4, ID_GR_ZAD,"
                            " ID_ZADANIA, ID_GR_ZF, ID_ZF%1) SELECT FIRST 5000 0, :V, 'W', p.DZIAL, p.ROZDZIAL, :GP, p.PAR, p.PAR4, 0,"
                            " p.ID_ZADANIA, 0, :ZF%2 FROM PB_BUDZET_J_POZ p WHERE p.IDSPRAW = :S ORDER BY p.IDD")
                              .arg(cols, vals),
                          {{s("V"), version},
                           {s("GP"), county.groupCurrentExpenditure},
                           {s("ZF"), county.sources.front()},
                           {s("S"), county.budget.unitPlans.front()}});
            // Positions with an even id move to the last source, so the file refers to both ends
            // of the source list and the source pairs are looked up for more than one value.
            conn->execute(s("UPDATE PB_HARM_POS SET ID_ZF = :ZF WHERE ID_HARM_WERSJE = :V AND MOD(ID_HARM_POS, 2) = 0"),
                          {{s("ZF"), county.sources.back()}, {s("V"), version}});
            test::AddHarmKlasB(*conn, county.spec.rokb, s("W"), s("DZIAL;ROZDZIAL;PAR"), 1);
            // The rows are written on a connection of their own, so they have to be committed
            // before the module's connection can read them.
            conn->commit();
            conn->close();
        }
        scope = std::make_unique<ui::ScopedDialogService>(&dialogs);
        start(county.spec.rokb, user);
        dm->UserId = user;

        params = std::make_unique<core::TParamsPB>(place.filePath(s("Tarvo.ini")), nullptr, place.path() + QLatin1Char('/'));
        params->Load();
        params->ExportDir = place.filePath(s("Eksport"));
        params->WysFTP = false;
        params->ID_SRC = QString::number(kSender);
        params->Roz_Zad_Kod = params->Roz_ZF_Kod = params->Roz_uchw_nazw = true;
        params->Save();
        const QString file = place.filePath(s("harmonogram.xml"));
        {
            exchange::THrmExportController w(*dm, *params);
            // Answers the request for a file name with the fixed path. The lambda refers to a
            // local variable, which outlives the export controller because that one ends with the
            // inner block.
            w.ChooseSaveFile = [&](const exchange::TSaveRequest&) { return file; };
            w.Open();
            w.ChooseUnit(unit);
            // ChooseSchedule() takes a place in the list, not an id, so the schedule's row is
            // searched for first.
            for (size_t r = 0; r < w.Schedules().size(); ++r)
                if (w.Schedules()[r].id == schedule) w.ChooseSchedule(int(r));
            w.Next();
            w.Next();
            const exchange::THrmExportOutcome out = w.WriteExportFile();
            if (!out.written) throw std::runtime_error(("the file was not written: " + out.error).toStdString());
        }
        // The sender's dictionaries are ours: one run of the reconciliation pairs them.
        reconcile.unitAnswer = unit;
        importer = std::make_unique<exchange::THrmImportController>(*dm, *params, reconcile, s("OLA"));
        importer->Open();
        importer->Next();
        importer->fileName = file;
        if (!importer->Next()) throw std::runtime_error("the file was refused: " + dialogs.texts().join(QLatin1Char('|')).toStdString());
        if (!importer->Next()) throw std::runtime_error("the reconciliation failed: " + dialogs.texts().join(QLatin1Char('|')).toStdString());
        // This untimed import carries the controller through its steps up to Run(), which the
        // benchmark then calls again without repeating them. The stored pairs stay in the database
        // for both sides to read; only the added version is taken away again.
        if (importer->Run() != exchange::kHrmImported) throw std::runtime_error("the first import failed");
        dropNewest();
    }

    // The highest id is the version added last, or the exported version when no other exists. The
    // commit keeps the read's transaction from staying open into the next timed side.
    int newest()
    {
        const int v = dm->DB.scalar(s("SELECT MAX(ID_HARM_WERSJE) FROM PB_HARM_WERSJE WHERE ID_HARMONOGRAMY = :H"), {{s("H"), schedule}}).toInt();
        dm->DB.commit();
        return v;
    }
    // Undoes a run: its version and positions removed, the exported version live again.
    void dropNewest()
    {
        const int v = newest();
        // Without this test, a run that added nothing would lead to the exported version itself
        // being deleted.
        if (v != version) {
            dm->DB.execute(s("DELETE FROM PB_HARM_POS WHERE ID_HARM_WERSJE = :V"), {{s("V"), v}});
            dm->DB.execute(s("DELETE FROM PB_HARM_WERSJE WHERE ID_HARM_WERSJE = :V"), {{s("V"), v}});
        }
        // Each import sets the schedule's other versions to status 10. Putting the exported one
        // back to 1 gives the next side the same starting state and the same archiving work.
        dm->DB.execute(s("UPDATE PB_HARM_WERSJE SET STATUS = 1 WHERE ID_HARM_WERSJE = :V"), {{s("V"), version}});
        dm->DB.commit();
    }
    // Has to be called before dropNewest(), which removes the rows it reads. The version's number
    // and status are part of the answer, so these are compared as well as the positions. Generated
    // ids are left out because they differ from run to run, and serve only to give the order of
    // insertion.
    bench::Answer newestPositions()
    {
        const bench::Answer a = bench::answerOf(
            dm->DB, bench::Bare{s("SELECT w.WERSJA, w.STATUS, p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, p.ID_GR_PAR, p.PAR, p.PAR4, p.ID_GR_ZAD,"
                                  " p.ID_ZADANIA, p.ID_GR_ZF, p.ID_ZF, p.M1, p.M2, p.M3, p.M4, p.M5, p.M6, p.M7, p.M8, p.M9, p.M10, p.M11, p.M12"
                                  " FROM PB_HARM_POS p JOIN PB_HARM_WERSJE w ON w.ID_HARM_WERSJE = p.ID_HARM_WERSJE"
                                  " WHERE p.ID_HARM_WERSJE = :V ORDER BY p.ID_HARM_POS"),
                                {{s("V"), newest()}}});
        dm->DB.commit();
        return a;
    }
};

// Built on the first call, which main() makes through its setup callback, so the export and the
// first import do not fall into a measurement.
Setup& setup()
{
    static Setup st(test::CachedCounty());
    return st;
}

qint64 mapped(const QHash<qint64, qint64>& pairs, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return 0;
    return pairs.value(qint64(std::llround(v.toDouble())), 0);
}

void importVersion(benchmark::State& state)
{
    Setup& st = setup();
    db::Connection::Impl& c = st.dm->DB.impl();
    exchange::THrmImportController& imp = *st.importer;
    // The bare side takes its rows from the tables the importer has already read, so it does no
    // parsing of the file.
    const exchange::TExchangeTable& pos = imp.FileTable(exchange::kHrmPositions);
    const exchange::TExchangeTable& sched = imp.FileTable(exchange::kHrmSchedule);
    const exchange::TExchangeTable& ver = imp.FileTable(exchange::kHrmVersion);
    const exchange::TExchangeTable& pars = imp.FileTable(exchange::kHrmParagraphs);
    const QString rokb = st.county.spec.rokb;
    const auto bare = [&] {
        // Fetched anew in each run, because the read-back after the previous side committed its
        // transaction. The statements below are prepared within the run too and count as part of
        // its work.
        ITransaction* tra = c.requireTransaction();
        bench::BareStatement find(c, tra, "select first 1 ID_HARMONOGRAMY from PB_HARMONOGRAMY where ROKB = ? and ID_JB = ? and DATA_H = ?"
                                          " and ID_UCHWALY = ? order by ID_HARMONOGRAMY");
        bench::BareStatement next(c, tra, "select coalesce(max(WERSJA), 0) + 1 from PB_HARM_WERSJE where ID_HARMONOGRAMY = ?");
        bench::BareStatement addVersion(c, tra, "insert into PB_HARM_WERSJE (ID_HARM_WERSJE, ID_HARMONOGRAMY, WERSJA, STATUS, START_DATE,"
                                                " START_USER, LAST_DATE, LAST_USER, ZATW_DATE, ZATW_USER, WYS_DATE, WYS_USER, UWAGI)"
                                                " values (0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) returning ID_HARM_WERSJE");
        bench::BareStatement archive(c, tra, "update PB_HARM_WERSJE set STATUS = 10 where ID_HARMONOGRAMY = ? and ID_HARM_WERSJE <> ?");
        bench::BareStatement taskPairs(c, tra, "select ID_ZEWN, ID_WLASNY from PB_MAPOWANIE where ID_ZRODLA = ? order by ID_MAP");
        bench::BareStatement sourcePairs(c, tra, "select ID_ZEWN, ID_WLASNY from PB_MAPOWANIE_ZF where ID_ZRODLA = ? order by ID_MAPF");
        bench::BareStatement groupPairs(c, tra, "select ID_ZEWN, ID_WLASNY from PB_MAPOWANIE_GPAR where ID_ZRODLA = ? order by ID_MAP");
        bench::BareStatement insert(c, tra, "insert into PB_HARM_POS (ID_HARM_POS, ID_HARM_WERSJE, PRZEPLYW, DZIAL, ROZDZIAL, ID_GR_PAR, PAR,"
                                            " PAR4, ID_GR_ZAD, ID_ZADANIA, ID_GR_ZF, ID_ZF, M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12)"
                                            " values (0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        bench::BareStatement members(c, tra, "select PAR, ID_GRPAR from PB_GRUPY_PAR");
        bench::BareStatement addMember(c, tra, "insert into PB_GRUPY_PAR (PAR, ID_GRPAR, DATA_OD, DATA_DO, HIST) values (?, ?, ?, ?, ?)");
        find.set(0, rokb);
        find.setInt(1, st.unit);
        find.set(2, sched.Value(0, u"DATA_H"));
        find.setInt(3, imp.OwnResolution());
        int schedule = 0;
        find.fetch(tra, [&](const unsigned char*) { schedule = find.outInt(0); });
        next.setInt(0, schedule);
        // An aggregate without GROUP BY returns one row even for a schedule with no versions. Here
        // only version 1 is left before each side, so both sides add number 2.
        int wersja = 1;
        next.fetch(tra, [&](const unsigned char*) { wersja = next.outInt(0); });
        const QVariant user = st.dm->UserId;
        const QDateTime zatw = ver.Value(0, u"ZATW_DATE").toDateTime();
        // The values follow the order of the placeholders in addVersion. The four user columns
        // receive the current operator, not the user from the file, and an approval date that is
        // missing or not later than the start of 2000 is stored as null.
        const QVariantList v{schedule, wersja, ver.Value(0, u"STATUS"), ver.Value(0, u"START_DATE"), user, ver.Value(0, u"LAST_DATE"), user,
                             zatw > QDateTime(QDate(2000, 1, 1), QTime(0, 0)) ? QVariant(zatw) : QVariant(), user, ver.Value(0, u"WYS_DATE"), user,
                             ver.Value(0, u"UWAGI")};
        for (int i = 0; i < v.size(); ++i) addVersion.set(unsigned(i), v[i]);
        int newVersion = 0;
        addVersion.run(tra);
        newVersion = addVersion.outInt(0);
        // Runs after the insert because it needs the new version's id to leave that version out.
        archive.setInt(0, schedule);
        archive.setInt(1, newVersion);
        archive.run(tra);
        QHash<qint64, qint64> tasks, sources, groups;
        // The rows come in order of pair id and the first one wins: with 7 to 7 followed by 7 to
        // 9, the id 7 stays 7. A plain insert would let the last one win. The init-captures are
        // there because lambdas cannot capture structured bindings before C++20.
        for (auto [q, h] : {std::pair{&taskPairs, &tasks}, std::pair{&sourcePairs, &sources}, std::pair{&groupPairs, &groups}}) {
            q->setInt(0, kSender);
            q->fetch(tra, [&, q = q, h = h](const unsigned char* row) {
                const qint64 z = q->value(row, 0).toLongLong();
                if (!h->contains(z)) h->insert(z, q->value(row, 1).toLongLong());
            });
        }
        // Field positions are looked up once here instead of by name for each position. The order
        // is that of the insert's columns after the version id, so f[i] belongs to parameter i +
        // 1: M1 is f[10] and parameter 11, M12 is f[21] and parameter 22.
        int f[22];
        const char16_t* names[] = {u"PRZEPLYW", u"DZIAL", u"ROZDZIAL", u"ID_GR_PAR", u"PAR", u"PAR4", u"ID_GR_ZAD", u"ID_ZADANIA", u"ID_GR_ZF", u"ID_ZF"};
        for (int i = 0; i < 10; ++i) f[i] = pos.FieldIndex(QStringView(names[i]));
        for (int m = 0; m < 12; ++m) f[10 + m] = pos.FieldIndex(QStringLiteral("M%1").arg(m + 1));
        for (int r = 0; r < pos.RowCount(); ++r) {
            insert.setInt(0, newVersion);
            for (int i = 0; i < 22; ++i) {
                const QVariant value = pos.Value(r, f[i]);
                // Only the paragraph group, the task and the financing source are translated
                // through the pairs; the other two group ids are stored as the file gives them.
                if (i == 3) insert.setInt(4, int(mapped(groups, value)));
                else if (i == 7) insert.setInt(8, int(mapped(tasks, value)));
                else if (i == 9) insert.setInt(10, int(mapped(sources, value)));
                else if (i >= 10) {
                    // A missing amount stays null instead of turning into 0.
                    if (value.isValid()) insert.setDouble(unsigned(i + 1), value.toDouble());
                    else insert.setNull(unsigned(i + 1));
                } else insert.set(unsigned(i + 1), value);
            }
            insert.run(tra);
        }
        QSet<QString> own;
        members.fetch(tra, [&](const unsigned char* row) {
            // The key joins the trimmed paragraph and the group id. The bar keeps different pairs
            // apart, such as 401 with 12 and 4011 with 2, and trimming makes padded database
            // values match those of the file.
            own.insert(members.value(row, 0).toString().trimmed() + QLatin1Char('|') + QString::number(members.value(row, 1).toLongLong()));
        });
        for (int r = 0; r < pars.RowCount(); ++r) {
            const qint64 g = mapped(groups, pars.Value(r, u"ID_GRPAR"));
            const QString k = pars.Value(r, u"PAR").toString().trimmed() + QLatin1Char('|') + QString::number(g);
            // Skips groups without a pair and memberships that exist already. Adding the key to
            // the set also stops a row repeated in the file from being inserted twice.
            if (!g || own.contains(k)) continue;
            own.insert(k);
            addMember.set(0, pars.Value(r, u"PAR").toString().trimmed());
            addMember.setInt(1, int(g));
            addMember.set(2, pars.Value(r, u"DATA_OD"));
            addMember.set(3, pars.Value(r, u"DATA_DO"));
            addMember.set(4, pars.Value(r, u"HIST"));
            addMember.run(tra);
        }
        st.dm->DB.commit();
    };
    bench::Turns turns;
    bench::Answer afterOurs, afterBare;
    QString result;
    for (auto _ : state) {
        turns.run([&] { result = imp.Run(); }, bare,
                  [&] {
                      // Reading comes before removal, and removal before the other side's turn, so
                      // each side starts with the exported version alone.
                      afterOurs = st.newestPositions();
                      st.dropNewest();
                  },
                  [&] {
                      afterBare = st.newestPositions();
                      st.dropNewest();
                  });
        if (result != exchange::kHrmImported) {
            state.SkipWithError(("the import failed: " + st.dialogs.texts().join(QLatin1Char('|'))).toStdString().c_str());
            return;
        }
        // Comparing the two sides is not enough, since they would also agree if both had stored
        // nothing; the count is therefore held against the file.
        if (afterOurs.rows != pos.RowCount()) {
            state.SkipWithError("the import stored another number of positions");
            return;
        }
        if (!bench::SameAnswer(state, afterOurs, afterBare, "the stored positions")) return;
    }
    state.counters["positions"] = double(pos.RowCount());
    turns.report(state);
}

}  // namespace

BENCHMARK(importVersion)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    // Comes first, before the setup callback opens the database copy.
    bench::TemporaryFilesInMemory();
    return bench::RunBenchmarks(argc, argv, bench::App::None, [] { setup(); }, [] {
        // Setup is a static object that lives on after main() returns, so the importer is
        // destroyed here, ahead of the dictionary module, and not during static destruction.
        setup().importer.reset();
        dictionaries::ReleaseDtmSlwB();
    });
}
