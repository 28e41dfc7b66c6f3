// The budget-change request between a unit and its organ on the generated county: a request of
// 2,000 positions (two financing rows each, 4,000 cost rows) naming 300 tasks of its own besides
// the plan's.
//
// Writing: the unit's request file written into its place and the request marked sent (ours:
// `TRequestExport::WriteExportFile`). The bare client: the same statements with prepared
// statements of its own, the rows fetched into blocks and written from the fetched bytes by the
// bare writer (bench/BareWriter.h), the marks in the same transaction. The two files are checked
// equal byte for byte; then the marks are taken away again.
//
// Taking the decision in: the organ's acceptance of the request included into the budget
// resolution's plan of the unit (5,000 positions). Ours: the request import's storing (the
// request marked accepted, its versions archived, the file's version with its positions and
// financing rows, the merge into every plan version; one transaction). The bare client: the same
// lookups, inserts and updates with prepared statements of its own (parameters set by position)
// and the merge rule's statements through the client's own buffers, in one transaction. After
// each side the plans, the new request version and the request's state are read back and checked
// equal; then the side's work is undone
// (the request taken out of the plans again, its new version removed).
#include "BareFetch.h"
#include "BareMerge.h"
#include "BareWriter.h"
#include "BenchMain.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"
#include "support/CountyData.h"
#include "support/RequestDecision.h"
#include "support/ScriptedReconcileUi.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/dtmSlwB.h"
#include "exchange/DatasetRead.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/RequestFile.h"
#include "exchange/mapping/Mapping.h"
#include "exchange/requests/RequestExport.h"
#include "exchange/requests/RequestImport.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <set>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

// The size of the generated request. The positions also go to `bareMerge` and into the reported
// counters, so a change here changes the work of both sides together.
constexpr int kPositions = 2000;
constexpr int kTasks = 300;
// The sender id written into the settings as `ID_SRC`. The bare side looks up the id pairs under
// the same number and writes it into its own file, so the three uses have to agree.
constexpr int kSender = 4343;
const QString kNumber = QStringLiteral("W/BENCH/1");

// The state both benchmarks share: a copy of the county database with one request in it, the
// request's own file and the organ's decision file. It is built once and used by every iteration,
// so each side has to leave the database as it found it: `undo()` after an import, `unsend()`
// after an export. Both commit whatever transaction is open before they start.
struct Setup : bench::ModuleOnCopy {
    const test::County& county;
    // `baseVersions` is the dividing line for cleaning up: versions numbered above it came from an
    // import and may be deleted. `requestVersion` is the key of the one version the setup made,
    // which is also the version exported.
    int unit = 0, resolution = 0, request = 0, user = 0, baseVersions = 0, requestVersion = 0;
    std::vector<int> plans;
    QTemporaryDir place;
    std::unique_ptr<core::TParamsPB> params;
    ui::ScriptedDialogService dialogs;
    // Declared after `dialogs`, so it is destroyed first and never outlives the service it was
    // given a pointer to.
    std::unique_ptr<ui::ScopedDialogService> scope;
    test::ScriptedReconcileUi reconcile;
    QString decision;

    explicit Setup(const test::County& c) : bench::ModuleOnCopy(c.path), county(c)
    {
        unit = county.units.front();
        resolution = county.budget.id;
        {
            // The operator is added over a connection of its own, closed before `start` is called
            // with the new user's id.
            auto conn = db.connect();
            user = test::AddOperator(*conn, QStringLiteral("OLA"), QByteArray(20, char(0xFF)), QByteArray(20, char(0xFF)));
            conn->close();
        }
        scope = std::make_unique<ui::ScopedDialogService>(&dialogs);
        start(county.spec.rokb, user);
        dm->UserId = user;
        dm->TypInst = QStringLiteral("JB");
        db::Connection& conn = dm->DB;
        {
            // Every plan version of the unit under the resolution except those in status 10. The
            // first of them supplies the classifications for the request; `state()` reads them all
            // back, since the merge goes into each one.
            db::Statement q(conn, QStringLiteral("SELECT IDSPRAW FROM PB_BUDZET_J WHERE ID_UCHWALY = :U AND ID_JB = :J AND STATUS <> 10 ORDER BY IDSPRAW"));
            q.bindAll({{QStringLiteral("U"), resolution}, {QStringLiteral("J"), unit}});
            q.execute();
            while (q.next()) plans.push_back(int(q.intValue(0)));
        }
        if (plans.empty()) bench::BareFailure(QStringLiteral("the unit has no plan under the budget resolution"));
        std::vector<int> tasks;
        // The codes run from WN000 to WN299, padded with zeros to three digits.
        for (int i = 0; i < kTasks; ++i)
            tasks.push_back(test::AddTask(conn, {unit, QStringLiteral("WN%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Zadanie wniosku %1").arg(i)}));
        test::RequestSpec r;
        r.idJb = unit;
        r.rokb = county.spec.rokb;
        r.nr = kNumber;
        r.dataW = QDate(county.spec.rokb.toInt(), 3, 15);
        r.dataZatw = r.dataW;
        request = test::AddRequest(conn, r);
        const int version = test::AddRequestVersion(conn, request, unit, county.spec.rokb, 1);
        requestVersion = version;
        // Only version 1 exists now. An import adds version 2, which `undo()` and `state()` find
        // by `WERSJA > 1`.
        baseVersions = 1;
        // Half the positions change plan rows of the unit's tasks; the other half come with the
        // request's own tasks on the same classification.
        struct Key {
            QVariant dzial, rozdzial, par, par4, przeplyw, task;
        };
        std::vector<Key> keys;
        {
            // At most 1,000 plan rows are taken, so that of the 2,000 positions at least half are
            // left for the request's own tasks. Rows with a financing source of their own are
            // passed over, and the order by key makes the choice the same in every run.
            db::Statement q(conn, QStringLiteral("SELECT FIRST 1000 DZIAL, ROZDZIAL, PAR, PAR4, PRZEPLYW, ID_ZADANIA FROM PB_BUDZET_J_POZ"
                                                 " WHERE IDSPRAW = :V AND ID_ZADANIA > 0 AND ID_ZRFIN = 0 AND PRZEPLYW IN ('D', 'W') ORDER BY IDD"));
            q.bind(QStringLiteral("V"), plans.front());
            q.execute();
            while (q.next()) keys.push_back({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5)});
        }
        if (keys.empty()) bench::BareFailure(QStringLiteral("the unit's plan has no task positions"));
        db::Statement pos(conn, QStringLiteral("INSERT INTO PB_WNIOSEK_J_POZ (IDD, IDSPRAW, DZIAL, ROZDZIAL, PAR, PAR4, ID_ZADANIA, WARTOSC, PRZEPLYW,"
                                               " ID_ZRFIN, ID_KONTR, STAT_KONTR) VALUES (0, :V, :D, :R, :P, :P4, :T, :W, :F, 0, 0, 'N') RETURNING IDD"));
        db::Statement cost(conn, QStringLiteral("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ROKB, ID_ZF, KWOTA, RODZAJ, IDD, ID_UCHWALY)"
                                                " VALUES (:T, :ROK, :ROK, :ZF, :K, 'P', :IDD, 0)"));
        for (int i = 0; i < kPositions; ++i) {
            // With 1,000 keys, position 5 takes key 5 together with its plan task. Position 1000
            // wraps round to key 0 but takes task 1000 % 300 = 100, that is WN100, so it has the
            // same classification under another task.
            const Key& k = keys[size_t(i) % keys.size()];
            const QVariant task = i < int(keys.size()) ? k.task : QVariant(tasks[size_t(i) % tasks.size()]);
            const double value = 10.25 + i;
            pos.bindAll({{QStringLiteral("V"), version}, {QStringLiteral("D"), k.dzial}, {QStringLiteral("R"), k.rozdzial}, {QStringLiteral("P"), k.par},
                         {QStringLiteral("P4"), k.par4}, {QStringLiteral("T"), task}, {QStringLiteral("W"), value}, {QStringLiteral("F"), k.przeplyw}});
            pos.execute();
            pos.next();
            // The key is produced by the database and comes back through RETURNING. It is read
            // before the statement is closed, because both financing rows below refer to it.
            const qint64 idd = pos.intValue(0);
            pos.close();
            for (int s = 0; s < 2; ++s) {
                // The value is split one quarter to three quarters over the first two sources of
                // the county. Position 0 is worth 10.25 and gives 2.5625 and 7.6875, before any
                // rounding by the column.
                cost.bindAll({{QStringLiteral("T"), task}, {QStringLiteral("ROK"), county.spec.rokb}, {QStringLiteral("ZF"), county.sources[size_t(s)]},
                              {QStringLiteral("K"), s == 0 ? value / 4 : value * 3 / 4}, {QStringLiteral("IDD"), idd}});
                cost.execute();
            }
        }
        conn.commit();

        // The settings file and the export directory lie in the temporary directory, so a run
        // leaves nothing in the user's own settings.
        params = std::make_unique<core::TParamsPB>(place.filePath(QStringLiteral("Tarvo.ini")), nullptr, place.path() + QLatin1Char('/'));
        params->Load();
        params->ExportDir = place.filePath(QStringLiteral("Eksport"));
        params->WysFTP = false;
        params->ID_SRC = QString::number(kSender);
        params->Roz_jed_Regon = params->Roz_Zad_Kod = params->Roz_ZF_Kod = params->Roz_TZF_Kod = true;
        params->Save();
        // The unit's own file of the request, and the organ's acceptance made of it.
        const QString own = place.filePath(QStringLiteral("wniosek.xml"));
        {
            // This export marks the request as sent, and `undo()` does not take that mark away.
            // `WriteRequest` therefore calls `unsend()` before it opens its list.
            TRequestExport e(*dm, *params);
            e.Open();
            e.SetUnit(unit);
            for (size_t i = 0; i < e.List().size(); ++i)
                if (e.List()[i].id == request) e.current = int(i);
            if (e.Choose() != TRequestChoice::Ok) bench::BareFailure(QStringLiteral("the request cannot be chosen for export"));
            // The answer to the question for a file name is given here, so the export runs without
            // a user.
            e.ChooseSaveFile = [&](const TRequestSaveRequest&) { return own; };
            const TRequestExportResult w = e.WriteExportFile();
            if (!w.written) bench::BareFailure(QStringLiteral("the request file was not written: ") + w.error);
        }
        reconcile.unitAnswer = unit;
        decision = test::WriteDecisionFile(*dm, *params, reconcile, own, 9, place.filePath(QStringLiteral("decyzja.xml")));
        // What the export and the making of the decision wrote is committed, so that the first
        // import starts in a new transaction.
        dm->DB.commit();
        // One import first, so that the sender's pairs exist for the bare side, then undone.
        auto imp = loaded();
        const TRequestImportOutcome out = imp->ImportRequest();
        if (!out.stored) bench::BareFailure(QStringLiteral("the first import failed: ") + out.message);
        // The pairs in the mapping tables stay, because `undo()` deletes nothing there.
        // `bareStore` reads them and never creates any, so without this first import it would find
        // no own id for a task or a source.
        undo();
    }

    // An importer with the file read and the sender's dictionaries reconciled (its transaction open).
    std::unique_ptr<TRequestImporter> loaded()
    {
        if (dm->DB.inTransaction()) dm->DB.commit();
        auto imp = std::make_unique<TRequestImporter>(*dm, *params, reconcile);
        QStringList said;
        if (!imp->LoadImportFile(decision, &said)) bench::BareFailure(said.join(QLatin1Char(' ')));
        if (!imp->Reconcile()) bench::BareFailure(QStringLiteral("the reconciliation stopped"));
        // The answers a user would give: take the request in, and into which resolution. Both are
        // set before `ImportRequest` is called.
        imp->choice = TDecisionChoice::Include;
        imp->resolution = resolution;
        return imp;
    }

    // The request out of the plans again, its new versions gone, its state as before.
    void undo()
    {
        db::Connection& c = dm->DB;
        if (c.inTransaction()) c.commit();
        // The same merge as in `bareStore` with the sign turned round. It comes first, while the
        // version that was merged in still has its positions and financing rows.
        bench::bareMerge(c.impl(), request, resolution, -1, user, kPositions);
        const QVariantMap p{{QStringLiteral("W"), request}, {QStringLiteral("N"), baseVersions}};
        // The rows go from the bottom up: financing rows, positions, versions. The financing rows
        // are found only through their positions and the positions only through their version, so
        // in the opposite order the lower rows would be left behind.
        c.execute(QStringLiteral("DELETE FROM PB_ZADANIA_K WHERE IDD IN (SELECT p.IDD FROM PB_WNIOSEK_J_POZ p JOIN PB_WNIOSEK_J v ON v.IDSPRAW = p.IDSPRAW"
                                 " WHERE v.ID_UCHWALY = :W AND v.WERSJA > :N)"),
                  p);
        c.execute(QStringLiteral("DELETE FROM PB_WNIOSEK_J_POZ WHERE IDSPRAW IN (SELECT IDSPRAW FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W AND WERSJA > :N)"), p);
        c.execute(QStringLiteral("DELETE FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W AND WERSJA > :N"), p);
        // Only the original version is left at this point, so this takes back its archiving and
        // touches nothing else.
        c.execute(QStringLiteral("UPDATE PB_WNIOSEK_J SET STATUS = 1 WHERE ID_UCHWALY = :W"), {{QStringLiteral("W"), request}});
        c.execute(QStringLiteral("UPDATE PB_WNIOSKI SET STATUS = 1, ID_UCHWALY = NULL WHERE ID_WNIOSKU = :W"), {{QStringLiteral("W"), request}});
        c.commit();
    }

    // The request not sent again (the export's marks taken away).
    void unsend()
    {
        db::Connection& c = dm->DB;
        if (c.inTransaction()) c.commit();
        c.execute(QStringLiteral("UPDATE PB_WNIOSKI SET DATAWYS = NULL WHERE ID_WNIOSKU = :W"), {{QStringLiteral("W"), request}});
        c.execute(QStringLiteral("UPDATE PB_WNIOSEK_J SET DATAWYS = NULL WHERE ID_UCHWALY = :W"), {{QStringLiteral("W"), request}});
        c.commit();
    }

    // The plans, the request's state and its newest version without keys or stamps.
    bench::Answer state()
    {
        db::Connection& c = dm->DB;
        bench::Answer all;
        // The left join keeps a position that has no financing row, so a position lost or added by
        // the merge shows up even when it has no amounts. The task id is read from both tables,
        // which would reveal a financing row hung on another task.
        for (int v : plans)
            all = all + bench::answerOf(c, {QStringLiteral("SELECT p.ID_ZADANIA, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4, p.WARTOSC, p.PRZEPLYW, p.ID_ZRFIN,"
                                                           " z.ID_ZF, z.ROK, z.ROKB, z.RODZAJ, z.KWOTA, z.ID_ZADANIA FROM PB_BUDZET_J_POZ p"
                                                           " LEFT JOIN PB_ZADANIA_K z ON z.IDD = p.IDD WHERE p.IDSPRAW = :S"),
                                            {{QStringLiteral("S"), v}}});
        // The list of version states shows whether the older version was archived and the new one
        // got the state from the file.
        all = all + bench::answerOf(c, {QStringLiteral("SELECT w.STATUS, w.ID_UCHWALY, (SELECT LIST(STATUS) FROM PB_WNIOSEK_J WHERE ID_UCHWALY = w.ID_WNIOSKU)"
                                                       " FROM PB_WNIOSKI w WHERE w.ID_WNIOSKU = :W"),
                                        {{QStringLiteral("W"), request}}});
        all = all + bench::answerOf(c, {QStringLiteral("SELECT v.WERSJA, v.STATUS, p.ID_ZADANIA, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4, p.WARTOSC, p.PRZEPLYW,"
                                                       " z.ID_ZADANIA, z.ID_ZF, z.ROK, z.ROKB, z.KWOTA, z.RODZAJ FROM PB_WNIOSEK_J v"
                                                       " JOIN PB_WNIOSEK_J_POZ p ON p.IDSPRAW = v.IDSPRAW LEFT JOIN PB_ZADANIA_K z ON z.IDD = p.IDD"
                                                       " WHERE v.ID_UCHWALY = :W AND v.WERSJA > :N"),
                                        {{QStringLiteral("W"), request}, {QStringLiteral("N"), baseVersions}}});
        // Ends the reading transaction, so that it does not run on into the work that follows.
        c.commit();
        return all;
    }
};

// The static is built by the first call and the same object is returned afterwards, so both
// benchmarks work on one database copy.
Setup& setup()
{
    static Setup s(test::CachedCounty());
    return s;
}

QVariant fileValue(const TExchangeTable& t, int row, const char* field) { return FileValue(t, row, field); }

// The same storing by hand in one transaction, through the bare client with statements of its
// own (parameters set by position): the request found and marked, its versions archived, the
// file's version, each position with its own task and its financing rows, the merge.
void bareStore(Setup& s, const TRequestTables& file)
{
    // The transaction is taken once and handed to every statement, so nothing is visible to others
    // until the single commit at the end.
    db::Connection& conn = s.dm->DB;
    db::Connection::Impl& c = conn.impl();
    Firebird::ITransaction* tra = c.requireTransaction();
    const TExchangeTable& w = file[kRequestRequest];
    const TExchangeTable& v = file[kRequestVersion];
    const TExchangeTable& pos = file[kRequestPositions];
    const TExchangeTable& costs = file[kRequestTaskAmounts];
    // The budget year comes from the file's header. Together with the unit and the request's
    // number it identifies the request, as the file's own key means nothing in this database.
    const QVariant year = file[kRequestHeader].Value(0, u"Rok_budzetowy");
    int request = 0;
    {
        bench::BareStatement q(c, tra, "SELECT ID_WNIOSKU, STATUS FROM PB_WNIOSKI WHERE ROKB = ? AND ID_JB = ? AND NR_W = ?");
        q.set(0, year);
        q.setInt(1, s.unit);
        q.set(2, fileValue(w, 0, "NR_W"));
        q.fetch(tra, [&](const unsigned char* row) { request = int(q.integer(row, 0)); });
    }
    {
        bench::BareStatement mark(c, tra, "UPDATE PB_WNIOSKI SET STATUS = 9, ID_UCHWALY = ? WHERE ID_WNIOSKU = ?");
        mark.setInt(0, s.resolution);
        mark.setInt(1, request);
        mark.run(tra);
        // The archiving has to come before the new version is inserted. The condition covers every
        // version of the request, so run later it would archive the new one too.
        bench::BareStatement archive(c, tra, "UPDATE PB_WNIOSEK_J SET STATUS = 10 WHERE ID_UCHWALY = ?");
        archive.setInt(0, request);
        archive.run(tra);
    }
    int wersja = 0;
    {
        bench::BareStatement q(c, tra, "SELECT MAX(WERSJA) FROM PB_WNIOSEK_J WHERE ID_UCHWALY = ?");
        q.setInt(0, request);
        // MAX over no rows still returns one row, holding NULL, which counts as 0 and makes the
        // first version number 1. Here the result is 1 and the new version becomes 2.
        q.fetch(tra, [&](const unsigned char* row) { wersja = q.isNull(row, 0) ? 0 : int(q.integer(row, 0)); });
    }
    int version = 0;
    {
        // Only the question marks count as parameters, from 0 up; the literals and
        // CURRENT_TIMESTAMP are skipped. That is why `UWAGI` is number 7 although it is the tenth
        // column. The key goes in as 0 and the real one is returned.
        bench::BareStatement q(c, tra,
                               "INSERT INTO PB_WNIOSEK_J (IDSPRAW, ID_JB, ROK, STATUS, WERSJA, DATAROZP, DATAZATW, DATAWYS, LASTMODIFY, UWAGI, PRZEPLYW,"
                               " ID_UCHWALY, STARTOPER, LASTOPERMOD, ZATWOPER, ID_PWYKJ) VALUES (0, ?, ?, ?, ?, ?, ?, ?, CURRENT_TIMESTAMP,"
                               " CAST(? AS VARCHAR(8000)), ?, ?, 0, 0, 0, 0) RETURNING IDSPRAW");
        q.setInt(0, s.unit);
        q.set(1, year);
        q.setInt(2, IntOf(fileValue(v, 0, "STATUS")));
        q.setInt(3, wersja + 1);
        q.set(4, fileValue(v, 0, "DATAROZP"));
        q.set(5, fileValue(v, 0, "DATAZATW"));
        q.set(6, fileValue(v, 0, "DATAWYS"));
        q.set(7, fileValue(v, 0, "UWAGI"));
        q.set(8, fileValue(v, 0, "PRZEPLYW"));
        q.setInt(9, request);
        q.run(tra);
        version = q.outInt(0);
    }
    // From the sender's id to the own id, for tasks and for financing sources. Both tables are
    // read whole before the positions, which saves a query for each id met in the file.
    QHash<int, int> tasks, sources;
    for (const auto& [sql, into] : {std::pair{"SELECT ID_ZEWN, ID_WLASNY FROM PB_MAPOWANIE WHERE ID_ZRODLA = ?", &tasks},
                                    std::pair{"SELECT ID_ZEWN, ID_WLASNY FROM PB_MAPOWANIE_ZF WHERE ID_ZRODLA = ?", &sources}}) {
        bench::BareStatement q(c, tra, sql);
        q.setInt(0, kSender);
        // When the sender's id occurs twice the first pair read is kept, because a plain insert
        // would overwrite it.
        q.fetch(tra, [&, into = into](const unsigned char* row) { if (!into->contains(int(q.integer(row, 0)))) into->insert(int(q.integer(row, 0)), int(q.integer(row, 1))); });
    }
    // The financing rows grouped by the file's position key, in file order. Searching all 4,000 of
    // them for each of 2,000 positions would take 8 million comparisons.
    QHash<int, std::vector<int>> costsOf;
    for (int r = 0; r < costs.RowCount(); ++r) costsOf[IntOf(fileValue(costs, r, "IDD"))].push_back(r);
    bench::BareStatement ins(c, tra,
                             "INSERT INTO PB_WNIOSEK_J_POZ (IDD, IDSPRAW, DZIAL, ROZDZIAL, PAR, PAR4, ID_ZADANIA, WARTOSC, PRZEPLYW, UWAGI, ID_ZRFIN,"
                             " ID_KONTR, STAT_KONTR) VALUES (0, ?, ?, ?, ?, ?, ?, ?, ?, CAST(? AS VARCHAR(8000)), ?, ?, ?) RETURNING IDD");
    bench::BareStatement cost(c, tra, "INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ID_ZF, KWOTA, RODZAJ, DATA, ROKB, IDD) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // The version is the same for all positions and is set once. The statement keeps its parameter
    // values between runs, and the loop sets numbers 1 to 11 anew each time, so nothing is carried
    // over from the row before.
    ins.setInt(0, version);
    for (int r = 0; r < pos.RowCount(); ++r) {
        const int t = IntOf(fileValue(pos, r, "ID_ZADANIA")), zf = IntOf(fileValue(pos, r, "ID_ZRFIN"));
        ins.set(1, fileValue(pos, r, "DZIAL"));
        ins.set(2, fileValue(pos, r, "ROZDZIAL"));
        ins.set(3, fileValue(pos, r, "PAR"));
        ins.set(4, fileValue(pos, r, "PAR4"));
        // A nonzero id is translated to the own one; an id without a pair would become 0, the
        // default of QHash. When there is no id the file's value is passed on as it is, which
        // keeps a zero and an empty field apart.
        if (t) ins.setInt(5, tasks.value(t));
        else ins.set(5, fileValue(pos, r, "ID_ZADANIA"));
        ins.set(6, fileValue(pos, r, "WARTOSC"));
        ins.set(7, fileValue(pos, r, "PRZEPLYW"));
        ins.set(8, fileValue(pos, r, "UWAGI"));
        if (zf) ins.setInt(9, sources.value(zf));
        else ins.set(9, fileValue(pos, r, "ID_ZRFIN"));
        ins.set(10, fileValue(pos, r, "ID_KONTR"));
        ins.set(11, fileValue(pos, r, "STAT_KONTR"));
        ins.run(tra);
        // From here two keys are in play: the file's `IDD` finds the financing rows, and the new
        // `IDD` is what they are stored under.
        const int idd = ins.outInt(0);
        for (int k : costsOf.value(IntOf(fileValue(pos, r, "IDD")))) {
            const int kt = IntOf(fileValue(costs, k, "ID_ZADANIA")), kzf = IntOf(fileValue(costs, k, "ID_ZF"));
            const QDate d = fileValue(costs, k, "DATA").toDate();
            // Unlike in the positions, a missing or zero id is stored as NULL here, for the task
            // and for the source.
            if (kt) cost.setInt(0, tasks.value(kt));
            else cost.setNull(0);
            cost.set(1, fileValue(costs, k, "ROK"));
            if (kzf) cost.setInt(2, sources.value(kzf));
            else cost.setNull(2);
            cost.set(3, fileValue(costs, k, "KWOTA"));
            cost.set(4, fileValue(costs, k, "RODZAJ"));
            // 30 December 1899 is day zero of the Delphi date type, so a date up to and including
            // it counts as no date and is stored as NULL. 31 December 1899 would be kept.
            cost.set(5, d.isValid() && d > QDate(1899, 12, 30) ? QVariant(d) : QVariant());
            cost.set(6, fileValue(costs, k, "ROKB"));
            cost.setInt(7, idd);
            cost.run(tra);
        }
    }
    // The merge runs last, when the positions and financing rows it adds to the plans are in
    // place, and is committed together with them.
    bench::bareMerge(c, request, s.resolution, +1, s.user, kPositions);
    conn.commit();
}

// ---- Writing the request ----

// What the export takes from memory rather than from statements: the moment, the user, the
// budget year, the resolution's date, the schema version and the sender id.
struct ExportContext {
    QDateTime now;
    QDate dataU;
    QByteArray year, verBazy;
    int sender = 0;
};

// One dataset's rows as the bare client fetched them.
struct BareDataset {
    std::unique_ptr<bench::BareStatement> statement;
    std::vector<unsigned char> rows;
    int count = 0;
};

// `from` is all that follows FROM, with conditions and order. It has to give the dataset's table
// the alias x, since the column list is built with that prefix.
BareDataset bareSelect(db::Connection::Impl& c, Firebird::ITransaction* tra, int slot, const QString& from, const QVariantMap& params)
{
    BareDataset d;
    d.statement = std::make_unique<bench::BareStatement>(c, tra, QStringLiteral("SELECT ") + DatasetColumns(RequestDataset(slot), QStringLiteral("x")) +
                                                                      QStringLiteral(" FROM ") + from);
    d.statement->bindAll(params);
    d.count = int(d.statement->fetchRows(tra, d.rows));
    return d;
}

// A dataset's packet: each field from its column, or the exporter's own value of the field.
void bareWritePacket(QByteArray& out, bench::BareColumnWriter& w, int slot, const BareDataset& d, const ExportContext& x)
{
    const TPlanDatasetDef& def = RequestDataset(slot);
    bench::BarePacketStart(out, MakePlanTable(def), def.name, x.now, d.count);
    QByteArray text;
    // The fixed length of one fetched row, so row r begins at r times this length.
    const size_t length = d.statement->outBuf.size();
    for (int r = 0; r < d.count; ++r) {
        const unsigned char* row = d.rows.data() + size_t(r) * length;
        out += "<row>\r\n";
        unsigned col = 0;
        for (const TPlanFieldDef& f : def.fields) {
            const QByteArrayView name(f.name);
            // Only fields with a column were selected, so only they move the counter on. For three
            // fields of which the second has no column the positions are 0, none and 1. It is
            // counted before the special cases below: `DATAWYS`, for one, may be selected although
            // its fetched value is not used, and skipping it would shift every later field.
            const unsigned at = f.column ? col++ : 0;
            text.resize(0);
            // The rows were fetched before the sent marks were set, so the moment of sending comes
            // from the context. The request gets the date alone, the version the date with the
            // time.
            if ((slot == kRequestRequest || slot == kRequestVersion) && name == QByteArrayView("DATAWYS")) {
                if (slot == kRequestRequest) AppendDate(text, x.now.date());
                else AppendDateTime(text, x.now);
                bench::BareTextField(out, name, text);
            } else if (slot == kRequestUnit && name == QByteArrayView("ID_SRC")) {
                AppendInteger(text, x.sender);
                bench::BareValueField(out, name, text);
            } else if (slot == kRequestTasks && name == QByteArrayView("ID_JO")) {
                bench::BareValueField(out, name, "0");
            } else if (!f.column) {
                // A field of the file that has no column and no value of its own is written as
                // null, so that it is still present in the row.
                bench::BareNull(out, name);
            } else {
                w.write(out, name, f.type, *d.statement, row, at);
            }
        }
        out += "</row>\r\n";
    }
    bench::BarePacketEnd(out);
}

// The export by hand: the same statements, the file from the fetched rows, the sent marks, one
// transaction.
void bareExport(Setup& s, const ExportContext& x, const QString& path)
{
    db::Connection& conn = s.dm->DB;
    db::Connection::Impl& c = conn.impl();
    Firebird::ITransaction* tra = c.requireTransaction();
    const QVariantMap w{{QStringLiteral("W"), s.request}};
    const QVariantMap v{{QStringLiteral("V"), s.requestVersion}};
    const QVariantMap wv{{QStringLiteral("W"), s.request}, {QStringLiteral("V"), s.requestVersion}};

    int status = 0;
    {
        bench::BareStatement q(c, tra, "SELECT STATUS FROM PB_WNIOSKI WHERE ID_WNIOSKU = ?");
        q.setInt(0, s.request);
        q.fetch(tra, [&](const unsigned char*) { status = q.outInt(0); });
    }
    // One place for each packet of the file, filled in any convenient order and written in the
    // order of the slots. The header's place stays empty, as the header is written by hand.
    std::array<BareDataset, kRequestSlotCount> d;
    d[kRequestRequest] = bareSelect(c, tra, kRequestRequest, QStringLiteral("PB_WNIOSKI x WHERE x.ID_WNIOSKU = :W"), w);
    d[kRequestVersion] = bareSelect(c, tra, kRequestVersion, QStringLiteral("PB_WNIOSEK_J x WHERE x.IDSPRAW = :V"), v);
    d[kRequestPositions] = bareSelect(c, tra, kRequestPositions, QStringLiteral("PB_WNIOSEK_J_POZ x WHERE x.IDSPRAW = :V ORDER BY x.IDD"), v);
    d[kRequestUnit] = bareSelect(c, tra, kRequestUnit, QStringLiteral("PB_S_JB x WHERE x.ID_JB = :JB"), {{QStringLiteral("JB"), s.unit}});

    // The task versions the positions name, those the markers make, and their parents.
    std::set<std::pair<int, int>> keys;
    {
        bench::BareStatement q(c, tra,
                               QStringLiteral("SELECT DISTINCT zad.ID_ZADANIA, zad.ID_ZHIST FROM PB_WNIOSEK_J wnsj"
                                              " JOIN PB_WNIOSEK_J_POZ wnsp ON (wnsp.IDSPRAW = wnsj.IDSPRAW AND wnsp.PRZEPLYW <> 'Z')"
                                              " JOIN PB_ZADANIA zad ON (zad.ID_ZADANIA = wnsp.ID_ZADANIA)"
                                              " WHERE wnsj.ID_UCHWALY = :W AND :D BETWEEN zad.DATAH_OD AND zad.DATAH_DO AND zad.ID_UCHWALY >= 0"));
        q.bindAll({{QStringLiteral("W"), s.request}, {QStringLiteral("D"), x.dataU}});
        q.fetch(tra, [&](const unsigned char*) { keys.insert({q.outInt(0), q.outInt(1)}); });
    }
    {
        // Positions with flow 'Z' are markers and name no task here. The key of their version
        // stands in the tasks' `ID_UCHWALY`, with either sign: a marker in version 57 brings in
        // the tasks with 57 and with -57.
        std::vector<int> markers;
        bench::BareStatement q(c, tra,
                               "SELECT DISTINCT wnsp.IDSPRAW FROM PB_WNIOSEK_J wnsj JOIN PB_WNIOSEK_J_POZ wnsp"
                               " ON (wnsp.IDSPRAW = wnsj.IDSPRAW AND wnsp.PRZEPLYW = 'Z') WHERE wnsj.ID_UCHWALY = ?");
        q.setInt(0, s.request);
        q.fetch(tra, [&](const unsigned char*) { markers.push_back(q.outInt(0)); });
        if (!markers.empty()) {
            bench::BareStatement m(c, tra, "SELECT ID_ZADANIA, ID_ZHIST FROM PB_ZADANIA WHERE ID_UCHWALY = ? OR ID_UCHWALY = ?");
            for (int marker : markers) {
                m.setInt(0, marker);
                m.setInt(1, -marker);
                m.fetch(tra, [&](const unsigned char*) { keys.insert({m.outInt(0), m.outInt(1)}); });
            }
        }
    }
    // Collected apart from `keys`, which is being walked through at the time. A parent shared by
    // many tasks is then looked up only once.
    std::set<int> parents;
    {
        bench::BareStatement q(c, tra, "SELECT ID_ZADANIA FROM ZADANIE_AND_PARENT(?, ?, ?)");
        q.set(0, x.dataU);
        for (const auto& [z, hist] : keys) {
            q.setInt(1, z);
            q.setInt(2, hist);
            q.fetch(tra, [&](const unsigned char* row) {
                // The two bytes at the null offset are the column's null flag, and anything but
                // zero means NULL. Such a row names no task and is skipped.
                if (!*reinterpret_cast<const short*>(row + q.outNull(0))) parents.insert(q.outInt(0));
            });
        }
    }
    {
        // The procedure gives only task ids, so the version in force on the resolution's date is
        // looked up for each. Tasks already in the set are simply not added again.
        bench::BareStatement q(c, tra, "SELECT ID_ZADANIA, ID_ZHIST FROM PB_ZADANIA WHERE ID_ZADANIA = ? AND ? BETWEEN DATAH_OD AND DATAH_DO");
        q.set(1, x.dataU);
        for (int z : parents) {
            q.setInt(0, z);
            q.fetch(tra, [&](const unsigned char*) { keys.insert({q.outInt(0), q.outInt(1)}); });
        }
    }
    {
        // The tasks are fetched one pair at a time through one prepared statement and appended to
        // one block. The block therefore follows the sorted order of the pairs and looks to
        // `bareWritePacket` like any other dataset.
        BareDataset& t = d[kRequestTasks];
        t.statement = std::make_unique<bench::BareStatement>(c, tra,
                                                             QStringLiteral("SELECT ") + DatasetColumns(RequestDataset(kRequestTasks), QStringLiteral("x")) +
                                                                 QStringLiteral(" FROM PB_ZADANIA x WHERE x.ID_ZADANIA = :Z AND x.ID_ZHIST = :H"));
        const size_t length = t.statement->outBuf.size();
        t.rows.reserve(keys.size() * length);
        for (const auto& [z, hist] : keys) {
            t.statement->setInt(0, z);
            t.statement->setInt(1, hist);
            t.count += int(t.statement->fetch(tra, [&](const unsigned char* row) { t.rows.insert(t.rows.end(), row, row + length); }));
        }
    }

    d[kRequestTaskAmounts] = bareSelect(c, tra, kRequestTaskAmounts,
                                        QStringLiteral("PB_WNIOSEK_J wnsj JOIN PB_WNIOSEK_J_POZ wnsp ON (wnsp.IDSPRAW = wnsj.IDSPRAW)"
                                                       " JOIN PB_ZADANIA_K x ON (x.IDD = wnsp.IDD) WHERE wnsj.ID_UCHWALY = :W"
                                                       " ORDER BY x.IDD, x.ID_ZADANIA, x.ROK, x.ID_ZF"),
                                        w);
    // The sources of the financing rows in all versions of the request, and those named directly
    // in the exported version's positions. UNION drops repeated ids, so each source is written
    // once. The same text is used again below to find the types of these sources.
    const QString sources = QStringLiteral("(SELECT zadk.ID_ZF AS ID FROM PB_WNIOSEK_J wnsj JOIN PB_WNIOSEK_J_POZ wnsp ON (wnsp.IDSPRAW = wnsj.IDSPRAW)"
                                           " JOIN PB_ZADANIA_K zadk ON (zadk.IDD = wnsp.IDD) WHERE wnsj.ID_UCHWALY = :W"
                                           " UNION SELECT p.ID_ZRFIN FROM PB_WNIOSEK_J_POZ p WHERE p.IDSPRAW = :V) ids");
    d[kRequestSources] = bareSelect(c, tra, kRequestSources, sources + QStringLiteral(" JOIN PB_S_ZRFIN x ON (x.ID_ZRFIN = ids.ID) ORDER BY x.ID_ZRFIN"), wv);
    d[kRequestSourceTypes] = bareSelect(c, tra, kRequestSourceTypes,
                                        QStringLiteral("(SELECT DISTINCT zrf.ID_TYP FROM ") + sources +
                                            QStringLiteral(" JOIN PB_S_ZRFIN zrf ON (zrf.ID_ZRFIN = ids.ID)) typ"
                                                           " JOIN PB_S_TYPY_ZRFIN x ON (x.ID_TYP = typ.ID_TYP) ORDER BY x.ID_TYP"),
                                        wv);
    // EXISTS gives each remark once. A remark attached to the version as a whole matches all 2,000
    // positions, and a join would return it 2,000 times.
    d[kRequestRemarks] = bareSelect(c, tra, kRequestRemarks,
                                    QStringLiteral("PB_UWAGI x WHERE EXISTS (SELECT 1 FROM PB_WNIOSEK_J_POZ jp WHERE jp.IDSPRAW = :V"
                                                   " AND (x.IDD = jp.IDD OR x.IDSPRAW = jp.IDSPRAW))"),
                                    v);
    d[kRequestTaskTypes] = bareSelect(c, tra, kRequestTaskTypes, QStringLiteral("PB_S_TYPY_WPF x ORDER BY x.ID"), {});
    d[kRequestProgrammes] = bareSelect(c, tra, kRequestProgrammes, QStringLiteral("PB_S_PROGRAMY_WPI x ORDER BY x.ID_PROG"), {});

    // The sent marks, before the file.
    {
        // Run after all the selects, so the fetched rows still show the state before sending. The
        // second statement marks every version of the request and not only the exported one.
        bench::BareStatement a(c, tra, "UPDATE PB_WNIOSKI SET DATAWYS = ? WHERE ID_WNIOSKU = ?");
        a.set(0, x.now.date());
        a.setInt(1, s.request);
        a.run(tra);
        bench::BareStatement b(c, tra, "UPDATE PB_WNIOSEK_J SET DATAWYS = ? WHERE ID_UCHWALY = ?");
        b.set(0, x.now.date());
        b.setInt(1, s.request);
        b.run(tra);
    }

    // The file: the header, then the datasets in their slots.
    QByteArray out;
    // A rough guess of 1,200 bytes a row plus 64 KB, to avoid copying the text again and again as
    // it grows. The positions and financing rows alone give 6,000 * 1,200 + 65,536 = 7,265,536
    // bytes. A larger file still fits, as the array grows when needed.
    out.reserve(qsizetype(d[kRequestPositions].count + d[kRequestTaskAmounts].count + d[kRequestTasks].count) * 1200 + 65536);
    bench::BareFileStart(out);
    bench::BarePacketStart(out, TExchangeHeader::Make(THeaderLayout::Standard), "Wniosek Eksport", x.now, 1);
    {
        QByteArray text;
        // Empties the shared buffer before using it, because the append functions add to what is
        // already there.
        const auto number = [&](const char* name, qint64 n) {
            text.resize(0);
            AppendInteger(text, n);
            bench::BareValueField(out, name, text);
        };
        out += "<row>\r\n";
        bench::BareTextField(out, "Rok_budzetowy", x.year);
        AppendDateTime(text, x.now);
        bench::BareTextField(out, "Data_eksportu", text);
        bench::BareTextField(out, "Wersja_Eksport", "2");
        bench::BareTextField(out, "Typ_Eksport", "WnJB");
        number("STARTOPER", s.user);
        number("LASTOPERMOD", s.user);
        bench::BareTextField(out, "verBazy", x.verBazy);
        bench::BareTextField(out, "verTarvo", kVerTarvo.toLatin1());
        number("JB", s.unit);
        number("status", status);
        out += "</row>\r\n";
    }
    bench::BarePacketEnd(out);
    bench::BareColumnWriter writer(c, tra);
    // Begins at 1 because slot 0 is the header, written just above. Its dataset has no statement,
    // so it could not go through `bareWritePacket`.
    for (int slot = 1; slot < kRequestSlotCount; ++slot) bareWritePacket(out, writer, slot, d[size_t(slot)], x);
    // The text is complete, so the statements and row blocks are given up here, while their
    // transaction is still open.
    d = {};
    bench::BareWriteFile(path, out);
    // The marks become permanent only after the call that writes the file.
    conn.commit();
}

// A file that cannot be opened gives an empty array. The caller checks for that, so that two
// missing files do not pass as equal.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Where two files first differ, with a little of each around it.
std::string firstDifference(const QByteArray& a, const QByteArray& b)
{
    // Ends at the first differing byte, or at the length of the shorter file when one is the
    // beginning of the other.
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    // Up to 80 bytes before the difference and 80 from it on. A difference at byte 1000 shows
    // bytes 920 to 1079; one at byte 30 starts from 0. Reading as Latin-1 makes one character of
    // each byte, so the excerpt cannot be cut inside a character.
    const qsizetype from = std::max<qsizetype>(0, i - 80);
    return QStringLiteral("the two files differ at byte %1 (ours %2 bytes, the yardstick's %3): ours \"%4\", the yardstick's \"%5\"")
        .arg(i)
        .arg(a.size())
        .arg(b.size())
        .arg(QString::fromLatin1(a.mid(from, 160)), QString::fromLatin1(b.mid(from, 160)))
        .toStdString();
}

void WriteRequest(benchmark::State& state)
{
    Setup& s = setup();
    ExportContext x;
    x.now = QDateTime(QDate(s.county.spec.rokb.toInt(), 3, 20), QTime(10, 11, 12));
    x.year = s.county.spec.rokb.toLatin1();
    x.verBazy = s.dm->GetConfStr(QStringLiteral("VerDB")).toLatin1();
    x.sender = kSender;
    // The resolution's date decides which task versions are exported. It is taken from the data
    // module's open dataset, with the day of the export in its place when there is none.
    const data::DataSet& res = s.dm->qryUchwaly;
    x.dataU = res.Active() && !res.IsEmpty() ? res.FieldByName("DATA_U").AsDate() : x.now.date();
    const QString oursPath = s.place.filePath(QStringLiteral("ours.xml"));
    const QString barePath = s.place.filePath(QStringLiteral("bare.xml"));

    // The setup's own export left the request marked as sent, and the list opened below would not
    // offer it.
    s.unsend();
    TRequestExport e(*s.dm, *s.params);
    e.Clock = [&] { return x.now; };
    e.ChooseSaveFile = [&](const TRequestSaveRequest&) { return oursPath; };
    e.Open();
    // The request chosen in the list of requests not sent, as the user chooses it.
    const auto choose = [&] {
        e.SetUnit(s.unit);
        for (size_t i = 0; i < e.List().size(); ++i)
            if (e.List()[i].id == s.request) e.current = int(i);
        if (!e.Chosen() || e.Chosen()->id != s.request) bench::BareFailure(QStringLiteral("the request is not in the list of requests to send"));
    };
    choose();
    // The version is checked as well, because the bare side exports `requestVersion` without
    // looking for the newest one. If they differed, the two files would be of different versions.
    if (e.Choose() != TRequestChoice::Ok || e.LatestVersion() != s.requestVersion)
        bench::BareFailure(QStringLiteral("the request cannot be chosen for export"));
    // No transaction stays open from the preparation, so none of it falls into the first timed
    // export.
    if (s.dm->DB.inTransaction()) s.dm->DB.commit();

    bench::Turns turns;
    for (auto _ : state) {
        QString failed;
        turns.run(
            [&] {
                const TRequestExportResult r = e.WriteExportFile();
                if (!r.written) failed = r.error;
            },
            [&] { bareExport(s, x, barePath); },
            [&] {
                // After taking the marks away the exporter also needs its request chosen again,
                // because it works from the current choice. The bare side keeps no such state, so
                // its own cleanup is `unsend()` alone.
                s.unsend();
                choose();
                if (s.dm->DB.inTransaction()) s.dm->DB.commit();
            },
            [&] { s.unsend(); });
        if (!failed.isEmpty()) {
            state.SkipWithError(("the export failed: " + failed).toStdString().c_str());
            return;
        }
        // Compared in every iteration and outside the timed work. An empty file of ours counts as
        // a failure even if the other is empty too.
        const QByteArray ours = fileBytes(oursPath), bare = fileBytes(barePath);
        if (ours.isEmpty() || ours != bare) {
            state.SkipWithError(firstDifference(ours, bare).c_str());
            return;
        }
        state.counters["file_kb"] = double(ours.size()) / 1024;
    }
    state.counters["positions"] = double(kPositions);
    turns.report(state);
}

// ---- Taking the decision in ----

void IncludeAcceptedRequest(benchmark::State& state)
{
    Setup& s = setup();
    bench::Turns turns;
    // The bare side gets the file already read, as the importer has it before its timed call. The
    // tables are kept in an object of their own, since the importer is gone at the end of this
    // line; the transaction it left open is rolled back next.
    const TRequestTables file = s.loaded()->File();
    s.dm->DB.rollback();
    for (auto _ : state) {
        bench::Answer ours, bare;
        QString failed;
        const auto oursSide = [&] {
            auto imp = s.loaded();
            // Only the storing is timed. Loading before it, and reading back and undoing after it,
            // stay outside, just as on the bare side.
            const double t = bench::Turns::timed([&] {
                const TRequestImportOutcome out = imp->ImportRequest();
                if (!out.stored) failed = out.message;
            });
            ours = s.state();
            s.undo();
            return t;
        };
        const auto bareSide = [&] {
            // The timed part then begins with a transaction of its own and commits nothing but its
            // own work.
            if (s.dm->DB.inTransaction()) s.dm->DB.commit();
            const double t = bench::Turns::timed([&] { bareStore(s, file); });
            bare = s.state();
            s.undo();
            return t;
        };
        double o = 0, b = 0;
        // Each side undoes its work before the other starts, so either order begins from the same
        // database. The times are handed over as ours and bare whichever went first.
        if (turns.oursFirst()) {
            o = oursSide();
            b = bareSide();
        } else {
            b = bareSide();
            o = oursSide();
        }
        turns.add(o, b);
        if (!failed.isEmpty()) {
            state.SkipWithError(("the import failed: " + failed).toStdString().c_str());
            return;
        }
        // The answers were read before each undo, so they can still be compared here, after the
        // database is back in its earlier state.
        if (!bench::SameAnswer(state, ours, bare, "the plans and the request after the import")) return;
    }
    state.counters["positions"] = double(kPositions);
    turns.report(state);
}

}  // namespace

// A fixed number of iterations replaces the library's own choice by elapsed time. Each one runs
// both sides and their cleanup, which is far more than the part that is timed.
BENCHMARK(WriteRequest)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(IncludeAcceptedRequest)->Unit(benchmark::kMillisecond)->Iterations(4);

int main(int argc, char** argv)
{
    bench::TemporaryFilesInMemory();
    // The setup is passed as a function to be called by `RunBenchmarks`, so the request and its
    // files are not built before that call. The last function releases the dictionaries' data
    // module.
    return bench::RunBenchmarks(argc, argv, bench::App::Widgets, [] { setup(); }, [] { dictionaries::ReleaseDtmSlwB(); });
}
