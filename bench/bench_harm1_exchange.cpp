// Importing a first-generation schedule file on the generated county: the first unit's plan of
// the budget resolution (treated as a change, so one version travels) holds its 5,000 positions,
// and a working schedule version has a line on each; the file is that version as the export
// writes it, its tasks paired with themselves for the sender. Ours: the import's storing (the
// sender's pairs and the plan's own positions read once, the version numbered after the plan's
// versions and inserted, each line matched to its own position by flow, classification and paired
// task and inserted with a prepared statement, one transaction). The bare client: the same
// lookups and inserts with prepared statements in one transaction. After each side the new
// version's lines are read back (positions, months, scheme, cells), checked equal, and removed.
#include "BenchMain.h"
#include "BareFetch.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"
#include "support/CountyData.h"
#include "support/ScriptedReconcileUi.h"

#include "core/admin/ParamsPB.h"
#include "dictionaries/dtmSlwB.h"
#include "exchange/codec/Hrm0File.h"
#include "exchange/schedules1/Hrm0Export.h"
#include "exchange/schedules1/Hrm0Import.h"
#include "platform/db/Connection.h"
#include "platform/text/Win1250.h"
#include "platform/ui/DialogService.h"

#include <benchmark/benchmark.h>
#include <QHash>
#include <memory>

using namespace tarvo;
using namespace Firebird;

namespace {

// The pairs in PB_MAPOWANIE, the export's ID_SRC and the bare lookup all use this one number. If
// they disagreed, the file's tasks would find no pairs, and the lines of positions with a task
// would lose their match.
constexpr int kSender = 4343;

// Member order matters on destruction: importer is declared last and so goes first, before the
// params and reconcile it was given by reference, and scope goes before the dialogs it points to.
struct Setup : bench::ModuleOnCopy {
    const test::County& county;
    int unit = 0;
    int plan = 0;
    int version = 0;
    QTemporaryDir place;
    std::unique_ptr<core::TParamsPB> params;
    ui::ScriptedDialogService dialogs;
    std::unique_ptr<ui::ScopedDialogService> scope;
    test::ScriptedReconcileUi reconcile;
    std::unique_ptr<exchange::THrm0ImportController> importer;

    // Works in a fixed order: the rows are prepared on a connection of their own, the module is
    // started, the version is exported to a file, and that file is loaded into the importer. A
    // step that fails throws, so no benchmark runs on a half-built set-up.
    explicit Setup(const test::County& c) : bench::ModuleOnCopy(c.path), county(c)
    {
        // The first unit and the first unit plan have to belong together: the export chooses by
        // unit, while the schedule version hangs on the plan.
        unit = county.units.front();
        plan = county.budget.unitPlans.front();
        int user = 0;
        {
            auto conn = db.connect();
            user = test::AddOperator(*conn, QStringLiteral("OLA"), QByteArray(20, char(0xFF)), QByteArray(20, char(0xFF)));
            // One version travels: the budget resolution taken as a change; its plan adopted.
            conn->execute(QStringLiteral("UPDATE PB_UCHWALY_N SET PODTYP = 8 WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), county.budget.id}});
            // The unit's plans all go to 1 first and the chosen one to 9 afterwards; in the other
            // order this update would take the 9 away again. The bare client's lookup of own
            // positions asks for STATUS = 9 and would find nothing.
            conn->execute(QStringLiteral("UPDATE PB_BUDZET_J SET STATUS = 1 WHERE ID_UCHWALY = :U AND ID_JB = :J"),
                          {{QStringLiteral("U"), county.budget.id}, {QStringLiteral("J"), unit}});
            conn->execute(QStringLiteral("UPDATE PB_BUDZET_J SET STATUS = 9 WHERE IDSPRAW = :P"), {{QStringLiteral("P"), plan}});
            test::SetScheduleLevel(*conn, 0);
            conn->commit();
            version = test::AddScheduleVersion(*conn, {plan, 1, 1});
            QString cols = QStringLiteral("ID_HARM, ID_BUDZET_J_POZ"), vals = QStringLiteral(":H, P.IDD");
            for (int m = 1; m <= 12; ++m) {
                cols += QStringLiteral(", M%1").arg(m);
                // The amounts depend on both position and month, so a line put on the wrong
                // position or a shifted month shows in the comparison. Position 250 gets 3.50 in
                // M1 and 14.50 in M12.
                vals += QStringLiteral(", P.IDD * 0.01 + %1").arg(m);
            }
            cols += QStringLiteral(", SCHEMA_ID");
            // The scheme varies with the position too: 250 gives 5, 251 gives 6, 252 gives 0.
            vals += QStringLiteral(", MOD(P.IDD, 7)");
            for (int m = 1; m <= 12; ++m) {
                cols += QStringLiteral(", S%1").arg(m);
                vals += m == 12 ? QStringLiteral(", 'r+'") : QStringLiteral(", 'r'");
            }
            conn->execute(QStringLiteral("INSERT INTO PB_HARM_J_POZ (%1) SELECT %2 FROM PB_BUDZET_J_POZ P WHERE P.IDSPRAW = :P").arg(cols, vals),
                          {{QStringLiteral("H"), version}, {QStringLiteral("P"), plan}});
            // The sender's tasks are ours: each task of the plan paired with itself.
            conn->execute(QStringLiteral("INSERT INTO PB_MAPOWANIE (ID_MAP, ID_ZRODLA, ID_ZEWN, ID_WLASNY, DATA_ZMIANY, ID_ZHIST_Z, ID_ZHIST_W)"
                                         " SELECT 0, :S, t.ID_ZADANIA, t.ID_ZADANIA, CURRENT_DATE, 1, 1 FROM"
                                         " (SELECT DISTINCT ID_ZADANIA FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :P AND ID_ZADANIA IS NOT NULL"
                                         " AND ID_ZADANIA <> 0) t"),
                          {{QStringLiteral("S"), kSender}, {QStringLiteral("P"), plan}});
            // Must be committed before start(): the module reads through another connection, which
            // does not see uncommitted rows.
            conn->commit();
            conn->close();
        }
        // Installed before the module starts, so that messages shown from here on are collected in
        // dialogs; importFile puts their texts into its error reports.
        scope = std::make_unique<ui::ScopedDialogService>(&dialogs);
        start(county.spec.rokb, user);
        dm->UserId = user;
        if (!dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), county.budget.id)) throw std::runtime_error("no budget resolution");

        // Settings, export folder and the schedule file all lie in the temporary directory, which
        // is removed together with this object.
        params = std::make_unique<core::TParamsPB>(place.filePath(QStringLiteral("Tarvo.ini")), nullptr, place.path() + QLatin1Char('/'));
        params->Load();
        params->ExportDir = place.filePath(QStringLiteral("Eksport"));
        params->WysFTP = false;
        params->ID_SRC = QString::number(kSender);
        params->Roz_uchw_nazw = true;
        params->Roz_jed_Regon = true;
        params->Roz_Zad_Kod = true;
        params->Save();
        const QString file = place.filePath(QStringLiteral("harmonogram.xml"));
        {
            exchange::THrm0ExportController w(*dm, *params);
            // Answers the question for a file name with a fixed path, so the export runs without a
            // user and the importer below knows what to load.
            w.ChooseSaveFile = [&](const exchange::TSaveRequest&) { return file; };
            w.Open();
            w.Next();
            w.ChooseUnit(unit);
            // The row is looked up by the version's id, not assumed from its place in the list.
            for (size_t r = 0; r < w.Versions().size(); ++r)
                if (w.Versions()[r].idHarm == version) w.versionRow = int(r);
            const exchange::THrm0ExportOutcome out = w.WriteExportFile();
            if (!out.Ok() || out.written.isEmpty()) throw std::runtime_error("the file was not written");
        }
        reconcile.unitAnswer = unit;
        importer = std::make_unique<exchange::THrm0ImportController>(*dm, *params, reconcile, QStringLiteral("OLA"));
        // Loading and matching the resolution happen once, here, so reading the file is in neither
        // side's time. The reconciliation is repeated in importFile before every pass.
        if (const auto refused = importer->LoadImportFile(file)) throw std::runtime_error(refused->toStdString());
        if (!importer->MatchResolutions()) throw std::runtime_error("the resolution was not matched");
        dm->DB.commit();
    }

    // The versions the runs added, with their lines, removed.
    void removeNew()
    {
        // Lines go before versions: the subselect finds them through PB_HARM_J, so with the
        // versions deleted first it would match nothing and the lines would stay behind.
        dm->DB.execute(QStringLiteral("DELETE FROM PB_HARM_J_POZ WHERE ID_HARM IN (SELECT ID_HARM FROM PB_HARM_J WHERE ID_BUDZET_J = :P AND ID_HARM <> :V)"),
                       {{QStringLiteral("P"), plan}, {QStringLiteral("V"), version}});
        dm->DB.execute(QStringLiteral("DELETE FROM PB_HARM_J WHERE ID_BUDZET_J = :P AND ID_HARM <> :V"), {{QStringLiteral("P"), plan}, {QStringLiteral("V"), version}});
        dm->DB.commit();
    }
    // Reads every line of the plan outside the set-up's version, so removeNew() has to run between
    // the two sides or their lines would mix. ID_HARM is left out of the columns because each
    // insert gets a new one and the answers could not be equal.
    bench::Answer newLines()
    {
        QString cols = QStringLiteral("l.ID_BUDZET_J_POZ");
        for (int m = 1; m <= 12; ++m) cols += QStringLiteral(", l.M%1").arg(m);
        cols += QStringLiteral(", l.SCHEMA_ID");
        for (int m = 1; m <= 12; ++m) cols += QStringLiteral(", l.S%1").arg(m);
        const bench::Answer a = bench::answerOf(
            dm->DB, bench::Bare{QStringLiteral("SELECT h.WERSJA, h.STATUS, %1 FROM PB_HARM_J_POZ l JOIN PB_HARM_J h ON h.ID_HARM = l.ID_HARM"
                                               " WHERE h.ID_BUDZET_J = :P AND h.ID_HARM <> :V")
                                    .arg(cols),
                                {{QStringLiteral("P"), plan}, {QStringLiteral("V"), version}}});
        dm->DB.commit();
        return a;
    }
};

// Built on the first call, which main makes before the benchmarks run; later calls get the same
// object. If the constructor throws, the next call tries again.
Setup& setup()
{
    static Setup s(test::CachedCounty());
    return s;
}

// Text form of what identifies a position, used for both the database's rows and the file's.
// Trimming makes padded and unpadded codes equal, a null becomes an empty part, and the separator
// keeps "80" + "1" apart from "8" + "01".
QString key(const QVariant& prz, const QVariant& d, const QVariant& r, const QVariant& p, const QVariant& p4, qint64 task)
{
    return prz.toString().trimmed() + QLatin1Char('|') + d.toString().trimmed() + QLatin1Char('|') + r.toString().trimmed() + QLatin1Char('|') +
           p.toString().trimmed() + QLatin1Char('|') + p4.toString().trimmed() + QLatin1Char('|') + QString::number(task);
}

// Each pass reconciles untimed, then lets both sides store the same loaded file, and compares what
// each left in the tables. A failure or a difference ends the benchmark with an error instead of a
// time.
void importFile(benchmark::State& state)
{
    Setup& s = setup();
    db::Connection::Impl& c = s.dm->DB.impl();
    // These refer into the importer's own tables, so the importer must stay alive and unreplaced
    // while the benchmark runs. The bare client takes its values from them and does not parse the
    // file.
    exchange::TExchangeTable& lines = s.importer->FileTable(exchange::kHrm0Lines);
    exchange::TExchangeTable& positions = s.importer->FileTable(exchange::kHrm0Positions);
    exchange::TExchangeTable& versions = s.importer->FileTable(exchange::kHrm0Versions);
    // The statements are prepared inside this function, so preparing them counts in the bare
    // client's time, as does the commit at the end.
    const auto bare = [&] {
        // Asked for anew on every run, since the commit below ends the transaction of the run
        // before.
        ITransaction* tra = c.requireTransaction();
        bench::BareStatement pairs(c, tra, "select ID_ZEWN, ID_WLASNY from PB_MAPOWANIE where ID_ZRODLA = ? order by ID_MAP");
        bench::BareStatement own(c, tra,
                                 "select p.IDD, p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4, p.ID_ZADANIA from PB_BUDZET_J_POZ p"
                                 " join PB_BUDZET_J j on j.IDSPRAW = p.IDSPRAW where j.IDSPRAW = ? and j.STATUS = 9 order by p.IDD");
        bench::BareStatement last(c, tra, "select max(WERSJA) from PB_HARM_J where ID_BUDZET_J = ?");
        bench::BareStatement add(c, tra,
                                 "insert into PB_HARM_J (ID_BUDZET_J, STATUS, WERSJA, DATAROZP, STARTOPER, DATAZATW, ZATWOPER, DATAWYS,"
                                 " LASTMODIFY, LASTOPERMOD, UWAGI) values (?, ?, ?, ?, 0, ?, 0, ?, ?, ?, ?) returning ID_HARM");
        QString lineSql = QStringLiteral("insert into PB_HARM_J_POZ (ID_HARM, ID_BUDZET_J_POZ");
        for (int m = 1; m <= 12; ++m) lineSql += QStringLiteral(", M%1").arg(m);
        lineSql += QStringLiteral(", SCHEMA_ID");
        for (int m = 1; m <= 12; ++m) lineSql += QStringLiteral(", S%1").arg(m);
        // 27 parameters: 2 keys, 12 months, the scheme and 12 cells, that is one "?" and 26
        // repeats.
        lineSql += QStringLiteral(") values (?") + QStringLiteral(", ?").repeated(26) + QStringLiteral(")");
        const QByteArray lineSqlBytes = lineSql.toLatin1();
        bench::BareStatement insert(c, tra, lineSqlBytes.constData());

        QHash<qint64, qint64> pair;
        pairs.setInt(0, kSender);
        pairs.fetch(tra, [&](const unsigned char*) {
            // The first pair of a task wins, the one with the lowest ID_MAP by the query's order;
            // a plain insert would let a later duplicate replace it.
            if (!pair.contains(pairs.outInt(0))) pair.insert(pairs.outInt(0), pairs.outInt(1));
        });
        QHash<QString, int> byKey;
        own.setInt(0, s.plan);
        own.fetch(tra, [&](const unsigned char* row) {
            const QString k = key(own.value(row, 1), own.value(row, 2), own.value(row, 3), own.value(row, 4), own.value(row, 5),
                                  own.value(row, 6).toLongLong());
            // Positions with equal keys resolve to the lowest IDD, again by the query's order.
            if (!byKey.contains(k)) byKey.insert(k, own.outInt(0));
        });
        last.setInt(0, s.plan);
        QVariant max;
        last.fetch(tra, [&](const unsigned char* row) { max = last.value(row, 0); });
        add.setInt(0, s.plan);
        add.set(1, versions.Value(0, u"STATUS"));
        // One above the plan's highest version, or 1 when max() gives null. With 1 as the highest,
        // the new version is 2.
        add.setInt(2, (max.isNull() ? 0 : max.toInt()) + 1);
        // Invalid dates and those up to the end of 1900 are written as null: 31 December 1900
        // becomes null, 1 January 1901 is kept.
        const auto date = [&](unsigned i, const QVariant& v) {
            const QDate d = v.toDate();
            if (d.isValid() && d.year() > 1900) add.set(i, d);
            else add.setNull(i);
        };
        date(3, versions.Value(0, u"DATAROZP"));
        date(4, versions.Value(0, u"DATAZATW"));
        date(5, versions.Value(0, u"DATAWYS"));
        add.set(6, QDate::currentDate());
        add.setInt(7, s.dm->UserId);
        add.set(8, versions.Value(0, u"UWAGI"));
        add.run(tra);
        // The version has to be inserted before its lines, because they carry the id returned
        // here.
        const int idHarm = add.outInt(0);
        QHash<qint64, int> filePos;
        for (int r = 0; r < positions.RowCount(); ++r) filePos.insert(positions.Value(r, u"IDD").toLongLong(), r);
        // Columns are resolved to indexes once, so the loop over the lines does no lookup by name
        // for their 26 values.
        const int fIdd = lines.FieldIndex(u"ID_BUDZET_J_POZ"), fSchema = lines.FieldIndex(u"SCHEMA_ID");
        int fM[12], fS[12];
        for (int m = 0; m < 12; ++m) {
            fM[m] = lines.FieldIndex(QStringLiteral("M%1").arg(m + 1));
            fS[m] = lines.FieldIndex(QStringLiteral("S%1").arg(m + 1));
        }
        for (int l = 0; l < lines.RowCount(); ++l) {
            const auto p = filePos.constFind(lines.Value(l, fIdd).toLongLong());
            // A line whose position is not in the file is passed over, as is one below whose key
            // matches no own position.
            if (p == filePos.cend()) continue;
            const int r = *p;
            // A position without a task reads as 0 and stays 0, which equals the key of an own
            // position whose task is null. A task without a pair also becomes 0.
            const qint64 t = pair.value(positions.Value(r, u"ID_ZADANIA").toLongLong(), 0);
            const auto target = byKey.constFind(key(positions.Value(r, u"PRZEPLYW"), positions.Value(r, u"DZIAL"), positions.Value(r, u"ROZDZIAL"),
                                                    positions.Value(r, u"PAR"), positions.Value(r, u"PAR4"), t));
            if (target == byKey.cend()) continue;
            insert.setInt(0, idHarm);
            insert.setInt(1, *target);
            // Months take parameters 2 to 13, the scheme 14 and the cells 15 to 26.
            for (int m = 0; m < 12; ++m) insert.setDouble(unsigned(2 + m), lines.Value(l, fM[m]).toDouble());
            insert.setInt(14, lines.Value(l, fSchema).toInt());
            for (int m = 0; m < 12; ++m) insert.setChar(unsigned(15 + m), text::encodeWin1250Lossy(lines.Value(l, fS[m]).toString()));
            insert.run(tra);
        }
        s.dm->DB.commit();
    };
    bench::Turns turns;
    bench::Answer afterOurs, afterBare;
    QString result;
    // The library may call this function several times while it settles the number of iterations;
    // each call starts with just the set-up's version on the plan.
    s.removeNew();
    for (auto _ : state) {
        s.reconcile.unitAnswer = s.unit;
        // Run before the turns, so its time is in neither side.
        if (!s.importer->ReconcileAll()) {
            state.SkipWithError(("the reconciliation failed: " + s.dialogs.texts().join(QLatin1Char('|'))).toStdString().c_str());
            return;
        }
        // Each side's version is read and removed before the other starts. Left in place, it would
        // raise the highest version, and the other side's WERSJA would come out one higher and
        // fail the comparison.
        turns.run([&] { result = s.importer->Run(); }, bare,
                  [&] {
                      afterOurs = s.newLines();
                      s.removeNew();
                  },
                  [&] {
                      afterBare = s.newLines();
                      s.removeNew();
                  });
        // Checked before the answers are compared, so a refused import is reported with its
        // messages and not as a difference in lines.
        if (result != exchange::kHrm0Imported) {
            state.SkipWithError(("the import failed: " + s.dialogs.texts().join(QLatin1Char('|'))).toStdString().c_str());
            return;
        }
        if (!bench::SameAnswer(state, afterOurs, afterBare, "the imported lines")) return;
    }
    // Counts the lines in the file, including those the bare loop may pass over.
    state.counters["lines"] = double(lines.RowCount());
    turns.report(state);
}

}  // namespace

BENCHMARK(importFile)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    // Called ahead of RunBenchmarks, whose set-up function opens the first connection.
    bench::TemporaryFilesInMemory();
    return bench::RunBenchmarks(argc, argv, bench::App::None, [] { setup(); }, [] {
        // The importer is let go while the module and settings it refers to still exist, and
        // before the dictionaries are released, not left to the static object's destruction at
        // exit.
        setup().importer.reset();
        dictionaries::ReleaseDtmSlwB();
    });
}
