// The organ's decision on a unit's request taken in at the unit, on the generated county: the
// request (2,000 positions, two financing rows each, 300 tasks of its own besides the plan's) is
// accepted and included into the budget resolution's plan of the unit (5,000 positions). Ours: the
// request import's storing (the request marked accepted, its versions archived, the file's version
// with its positions and financing rows, the merge into every plan version; one transaction). The
// bare client: the same lookups, inserts and updates with prepared statements and the merge rule's
// statements through the client's own buffers, in one transaction. After each side the plans, the
// new request version and the request's state are read back and checked equal; then the side's
// work is undone (the request taken out of the plans again, its new version removed).
#include "BareFetch.h"
#include "BareMerge.h"
#include "BenchMain.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"
#include "support/CountyData.h"
#include "support/RequestDecision.h"
#include "support/ScriptedReconcileUi.h"

#include "core/admin/ParamsPB.h"
#include "dictionaries/dtmSlwB.h"
#include "exchange/codec/RequestFile.h"
#include "exchange/mapping/Mapping.h"
#include "exchange/requests/RequestExport.h"
#include "exchange/requests/RequestImport.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

constexpr int kPositions = 2000;
constexpr int kTasks = 300;
constexpr int kSender = 4343;
const QString kNumber = QStringLiteral("W/BENCH/1");

struct Setup : bench::ModuleOnCopy {
    const test::County& county;
    int unit = 0, resolution = 0, request = 0, user = 0, baseVersions = 0;
    std::vector<int> plans;
    QTemporaryDir place;
    std::unique_ptr<core::TParamsPB> params;
    ui::ScriptedDialogService dialogs;
    std::unique_ptr<ui::ScopedDialogService> scope;
    test::ScriptedReconcileUi reconcile;
    QString decision;

    explicit Setup(const test::County& c) : bench::ModuleOnCopy(c.path), county(c)
    {
        unit = county.units.front();
        resolution = county.budget.id;
        {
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
            db::Statement q(conn, QStringLiteral("SELECT IDSPRAW FROM PB_BUDZET_J WHERE ID_UCHWALY = :U AND ID_JB = :J AND STATUS <> 10 ORDER BY IDSPRAW"));
            q.bindAll({{QStringLiteral("U"), resolution}, {QStringLiteral("J"), unit}});
            q.execute();
            while (q.next()) plans.push_back(int(q.intValue(0)));
        }
        if (plans.empty()) bench::BareFailure(QStringLiteral("the unit has no plan under the budget resolution"));
        std::vector<int> tasks;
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
        baseVersions = 1;
        // Half the positions change plan rows of the unit's tasks; the other half come with the
        // request's own tasks on the same classification.
        struct Key {
            QVariant dzial, rozdzial, par, par4, przeplyw, task;
        };
        std::vector<Key> keys;
        {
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
            const Key& k = keys[size_t(i) % keys.size()];
            const QVariant task = i < int(keys.size()) ? k.task : QVariant(tasks[size_t(i) % tasks.size()]);
            const double value = 10.25 + i;
            pos.bindAll({{QStringLiteral("V"), version}, {QStringLiteral("D"), k.dzial}, {QStringLiteral("R"), k.rozdzial}, {QStringLiteral("P"), k.par},
                         {QStringLiteral("P4"), k.par4}, {QStringLiteral("T"), task}, {QStringLiteral("W"), value}, {QStringLiteral("F"), k.przeplyw}});
            pos.execute();
            pos.next();
            const qint64 idd = pos.intValue(0);
            pos.close();
            for (int s = 0; s < 2; ++s) {
                cost.bindAll({{QStringLiteral("T"), task}, {QStringLiteral("ROK"), county.spec.rokb}, {QStringLiteral("ZF"), county.sources[size_t(s)]},
                              {QStringLiteral("K"), s == 0 ? value / 4 : value * 3 / 4}, {QStringLiteral("IDD"), idd}});
                cost.execute();
            }
        }
        conn.commit();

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
            TRequestExport e(*dm, *params);
            e.Open();
            e.SetUnit(unit);
            for (size_t i = 0; i < e.List().size(); ++i)
                if (e.List()[i].id == request) e.current = int(i);
            if (e.Choose() != TRequestChoice::Ok) bench::BareFailure(QStringLiteral("the request cannot be chosen for export"));
            e.ChooseSaveFile = [&](const TRequestSaveRequest&) { return own; };
            const TRequestExportResult w = e.WriteExportFile();
            if (!w.written) bench::BareFailure(QStringLiteral("the request file was not written: ") + w.error);
        }
        reconcile.unitAnswer = unit;
        decision = test::WriteDecisionFile(*dm, *params, reconcile, own, 9, place.filePath(QStringLiteral("decyzja.xml")));
        dm->DB.commit();
        // One import first, so that the sender's pairs exist for the bare side, then undone.
        auto imp = loaded();
        const TRequestImportOutcome out = imp->ImportRequest();
        if (!out.stored) bench::BareFailure(QStringLiteral("the first import failed: ") + out.message);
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
        imp->choice = TDecisionChoice::Include;
        imp->resolution = resolution;
        return imp;
    }

    // The request out of the plans again, its new versions gone, its state as before.
    void undo()
    {
        db::Connection& c = dm->DB;
        if (c.inTransaction()) c.commit();
        bench::bareMerge(c.impl(), request, resolution, -1, user, kPositions);
        const QVariantMap p{{QStringLiteral("W"), request}, {QStringLiteral("N"), baseVersions}};
        c.execute(QStringLiteral("DELETE FROM PB_ZADANIA_K WHERE IDD IN (SELECT p.IDD FROM PB_WNIOSEK_J_POZ p JOIN PB_WNIOSEK_J v ON v.IDSPRAW = p.IDSPRAW"
                                 " WHERE v.ID_UCHWALY = :W AND v.WERSJA > :N)"),
                  p);
        c.execute(QStringLiteral("DELETE FROM PB_WNIOSEK_J_POZ WHERE IDSPRAW IN (SELECT IDSPRAW FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W AND WERSJA > :N)"), p);
        c.execute(QStringLiteral("DELETE FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W AND WERSJA > :N"), p);
        c.execute(QStringLiteral("UPDATE PB_WNIOSEK_J SET STATUS = 1 WHERE ID_UCHWALY = :W"), {{QStringLiteral("W"), request}});
        c.execute(QStringLiteral("UPDATE PB_WNIOSKI SET STATUS = 1, ID_UCHWALY = NULL WHERE ID_WNIOSKU = :W"), {{QStringLiteral("W"), request}});
        c.commit();
    }

    // The plans, the request's state and its newest version without keys or stamps.
    bench::Answer state()
    {
        db::Connection& c = dm->DB;
        bench::Answer all;
        for (int v : plans)
            all = all + bench::answerOf(c, {QStringLiteral("SELECT p.ID_ZADANIA, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4, p.WARTOSC, p.PRZEPLYW, p.ID_ZRFIN,"
                                                           " z.ID_ZF, z.ROK, z.ROKB, z.RODZAJ, z.KWOTA, z.ID_ZADANIA FROM PB_BUDZET_J_POZ p"
                                                           " LEFT JOIN PB_ZADANIA_K z ON z.IDD = p.IDD WHERE p.IDSPRAW = :S"),
                                            {{QStringLiteral("S"), v}}});
        all = all + bench::answerOf(c, {QStringLiteral("SELECT w.STATUS, w.ID_UCHWALY, (SELECT LIST(STATUS) FROM PB_WNIOSEK_J WHERE ID_UCHWALY = w.ID_WNIOSKU)"
                                                       " FROM PB_WNIOSKI w WHERE w.ID_WNIOSKU = :W"),
                                        {{QStringLiteral("W"), request}}});
        all = all + bench::answerOf(c, {QStringLiteral("SELECT v.WERSJA, v.STATUS, p.ID_ZADANIA, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4, p.WARTOSC, p.PRZEPLYW,"
                                                       " z.ID_ZADANIA, z.ID_ZF, z.ROK, z.ROKB, z.KWOTA, z.RODZAJ FROM PB_WNIOSEK_J v"
                                                       " JOIN PB_WNIOSEK_J_POZ p ON p.IDSPRAW = v.IDSPRAW LEFT JOIN PB_ZADANIA_K z ON z.IDD = p.IDD"
                                                       " WHERE v.ID_UCHWALY = :W AND v.WERSJA > :N"),
                                        {{QStringLiteral("W"), request}, {QStringLiteral("N"), baseVersions}}});
        c.commit();
        return all;
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty());
    return s;
}

QVariant fileValue(const TExchangeTable& t, int row, const char* field) { return FileValue(t, row, field); }

// The same storing by hand in one transaction: the request found and marked, its versions
// archived, the file's version, each position with its own task and its financing rows, the merge.
void bareStore(Setup& s, const TRequestTables& file)
{
    db::Connection& c = s.dm->DB;
    const TExchangeTable& w = file[kRequestRequest];
    const TExchangeTable& v = file[kRequestVersion];
    const TExchangeTable& pos = file[kRequestPositions];
    const TExchangeTable& costs = file[kRequestTaskAmounts];
    const QVariant year = file[kRequestHeader].Value(0, u"Rok_budzetowy");
    int request = 0;
    {
        db::Statement q(c, QStringLiteral("SELECT ID_WNIOSKU, STATUS FROM PB_WNIOSKI WHERE ROKB = :R AND ID_JB = :J AND NR_W = :NR"));
        q.bindAll({{QStringLiteral("R"), year}, {QStringLiteral("J"), s.unit}, {QStringLiteral("NR"), fileValue(w, 0, "NR_W")}});
        q.execute();
        if (q.next()) request = int(q.intValue(0));
    }
    c.execute(QStringLiteral("UPDATE PB_WNIOSKI SET STATUS = :S, ID_UCHWALY = :U WHERE ID_WNIOSKU = :W"),
              {{QStringLiteral("S"), 9}, {QStringLiteral("U"), s.resolution}, {QStringLiteral("W"), request}});
    c.execute(QStringLiteral("UPDATE PB_WNIOSEK_J SET STATUS = 10 WHERE ID_UCHWALY = :W"), {{QStringLiteral("W"), request}});
    const int wersja = c.scalar(QStringLiteral("SELECT MAX(WERSJA) FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W"), {{QStringLiteral("W"), request}}).toInt();
    const int version = c.scalar(QStringLiteral("INSERT INTO PB_WNIOSEK_J (IDSPRAW, ID_JB, ROK, STATUS, WERSJA, DATAROZP, DATAZATW, DATAWYS, LASTMODIFY,"
                                                " UWAGI, PRZEPLYW, ID_UCHWALY, STARTOPER, LASTOPERMOD, ZATWOPER, ID_PWYKJ) VALUES (0, :J, :ROK, :S, :WER,"
                                                " :DR, :DZ, :DW, CURRENT_TIMESTAMP, :UW, :F, :W, 0, 0, 0, 0) RETURNING IDSPRAW"),
                                 {{QStringLiteral("J"), s.unit}, {QStringLiteral("ROK"), year}, {QStringLiteral("S"), IntOf(fileValue(v, 0, "STATUS"))},
                                  {QStringLiteral("WER"), wersja + 1}, {QStringLiteral("DR"), fileValue(v, 0, "DATAROZP")},
                                  {QStringLiteral("DZ"), fileValue(v, 0, "DATAZATW")}, {QStringLiteral("DW"), fileValue(v, 0, "DATAWYS")},
                                  {QStringLiteral("UW"), fileValue(v, 0, "UWAGI")}, {QStringLiteral("F"), fileValue(v, 0, "PRZEPLYW")},
                                  {QStringLiteral("W"), request}})
                            .toInt();
    QHash<int, int> tasks, sources;
    for (const auto& [table, into] : {std::pair{"PB_MAPOWANIE", &tasks}, std::pair{"PB_MAPOWANIE_ZF", &sources}}) {
        db::Statement q(c, QStringLiteral("SELECT ID_ZEWN, ID_WLASNY FROM %1 WHERE ID_ZRODLA = :S").arg(QLatin1String(table)));
        q.bind(QStringLiteral("S"), kSender);
        q.execute();
        while (q.next())
            if (!into->contains(int(q.intValue(0)))) into->insert(int(q.intValue(0)), int(q.intValue(1)));
    }
    QHash<int, std::vector<int>> costsOf;
    for (int r = 0; r < costs.RowCount(); ++r) costsOf[IntOf(fileValue(costs, r, "IDD"))].push_back(r);
    db::Statement ins(c, QStringLiteral("INSERT INTO PB_WNIOSEK_J_POZ (IDD, IDSPRAW, DZIAL, ROZDZIAL, PAR, PAR4, ID_ZADANIA, WARTOSC, PRZEPLYW, UWAGI,"
                                        " ID_ZRFIN, ID_KONTR, STAT_KONTR) VALUES (0, :V, :D, :R, :P, :P4, :T, :W, :F, :U, :ZF, :K, :SK) RETURNING IDD"));
    db::Statement cost(c, QStringLiteral("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ID_ZF, KWOTA, RODZAJ, DATA, ROKB, IDD)"
                                         " VALUES (:T, :ROK, :ZF, :K, :RO, :DATA, :RB, :IDD)"));
    for (int r = 0; r < pos.RowCount(); ++r) {
        const int t = IntOf(fileValue(pos, r, "ID_ZADANIA")), zf = IntOf(fileValue(pos, r, "ID_ZRFIN"));
        ins.bindAll({{QStringLiteral("V"), version}, {QStringLiteral("D"), fileValue(pos, r, "DZIAL")}, {QStringLiteral("R"), fileValue(pos, r, "ROZDZIAL")},
                     {QStringLiteral("P"), fileValue(pos, r, "PAR")}, {QStringLiteral("P4"), fileValue(pos, r, "PAR4")},
                     {QStringLiteral("T"), t ? QVariant(tasks.value(t)) : fileValue(pos, r, "ID_ZADANIA")},
                     {QStringLiteral("W"), fileValue(pos, r, "WARTOSC")}, {QStringLiteral("F"), fileValue(pos, r, "PRZEPLYW")},
                     {QStringLiteral("U"), fileValue(pos, r, "UWAGI")}, {QStringLiteral("ZF"), zf ? QVariant(sources.value(zf)) : fileValue(pos, r, "ID_ZRFIN")},
                     {QStringLiteral("K"), fileValue(pos, r, "ID_KONTR")}, {QStringLiteral("SK"), fileValue(pos, r, "STAT_KONTR")}});
        ins.execute();
        ins.next();
        const qint64 idd = ins.intValue(0);
        ins.close();
        for (int k : costsOf.value(IntOf(fileValue(pos, r, "IDD")))) {
            const int kt = IntOf(fileValue(costs, k, "ID_ZADANIA")), kzf = IntOf(fileValue(costs, k, "ID_ZF"));
            const QDate d = fileValue(costs, k, "DATA").toDate();
            cost.bindAll({{QStringLiteral("T"), kt ? QVariant(tasks.value(kt)) : QVariant()}, {QStringLiteral("ROK"), fileValue(costs, k, "ROK")},
                          {QStringLiteral("ZF"), kzf ? QVariant(sources.value(kzf)) : QVariant()}, {QStringLiteral("K"), fileValue(costs, k, "KWOTA")},
                          {QStringLiteral("RO"), fileValue(costs, k, "RODZAJ")},
                          {QStringLiteral("DATA"), d.isValid() && d > QDate(1899, 12, 30) ? QVariant(d) : QVariant()},
                          {QStringLiteral("RB"), fileValue(costs, k, "ROKB")}, {QStringLiteral("IDD"), idd}});
            cost.execute();
        }
    }
    bench::bareMerge(c.impl(), request, s.resolution, +1, s.user, kPositions);
    c.commit();
}

void IncludeAcceptedRequest(benchmark::State& state)
{
    Setup& s = setup();
    bench::Turns turns;
    const TRequestTables file = s.loaded()->File();
    s.dm->DB.rollback();
    for (auto _ : state) {
        bench::Answer ours, bare;
        QString failed;
        const auto oursSide = [&] {
            auto imp = s.loaded();
            const double t = bench::Turns::timed([&] {
                const TRequestImportOutcome out = imp->ImportRequest();
                if (!out.stored) failed = out.message;
            });
            ours = s.state();
            s.undo();
            return t;
        };
        const auto bareSide = [&] {
            if (s.dm->DB.inTransaction()) s.dm->DB.commit();
            const double t = bench::Turns::timed([&] { bareStore(s, file); });
            bare = s.state();
            s.undo();
            return t;
        };
        double o = 0, b = 0;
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
        if (!bench::SameAnswer(state, ours, bare, "the plans and the request after the import")) return;
    }
    state.counters["positions"] = double(kPositions);
    turns.report(state);
}

}  // namespace

BENCHMARK(IncludeAcceptedRequest)->Unit(benchmark::kMillisecond)->Iterations(4);

int main(int argc, char** argv)
{
    bench::TemporaryFilesInMemory();
    return bench::RunBenchmarks(argc, argv, bench::App::Widgets, [] { setup(); }, [] { dictionaries::ReleaseDtmSlwB(); });
}
