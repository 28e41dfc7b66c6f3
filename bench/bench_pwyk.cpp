// Expected execution on the generated county (60 units, 5,000 plan positions each under the
// budget resolution, the change resolutions' positions beside them).
// 1. A new document "Inicjowanie dla wszystkich jednostek": ours through the module (the document,
//    a unit document per unit and its positions from the adopted plan, one transaction); the bare
//    client makes the same document and unit documents, fetches each unit's adopted plan and
//    inserts its rows through one prepared statement.
// 2. Saving a unit document of 5,000 positions, every value changed: ours `Zapis_PozWyk` of the
//    working copy; the bare client one prepared UPDATE OR INSERT per row.
// 3. The print data of that unit document (flows D and W): ours the print module's four
//    preparations (the plan, the positions with the plan beside each copied into memory, the sums
//    by paragraph and by task group); the bare client prepares the same four statements, binds
//    the same values and fetches every row.
// Both sides run on the same attachment; the counter vs_bare is ours over bare in this run.
#include "BenchMain.h"
#include "BareCursor.h"
#include "BareStatement.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"
#include "support/CountyData.h"

#include "dictionaries/dtmSlwB.h"
#include "execution/dtmPWykDruk.h"
#include "execution/dtmPrzewidWykon.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <memory>

using namespace tarvo;
using namespace Firebird;

namespace {

using Clock = std::chrono::steady_clock;

struct Setup : bench::ModuleOnCopy {
    const test::County& county;
    QDate date;
    int savedDoc = 0;   // the unit document that the save benchmarks write
    ui::ScriptedDialogService dialogs;
    std::unique_ptr<ui::ScopedDialogService> scope;

    explicit Setup(const test::County& c) : bench::ModuleOnCopy(c.path), county(c)
    {
        date = QDate(county.spec.rokb.toInt(), 12, 31);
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
        // The unit document that the save benchmarks edit: the first unit's adopted plan.
        execution::TdtmPrzewidWykon& m = module();
        m.SetWorkingFlows(QStringLiteral("DWSPR"));
        m.SelectKind(0);
        const int doc = m.DodajWykonNagl(execution::ptExpected, date.addDays(-1), {county.units.front()}, 100);
        m.qryPB_PWYK.Locate(QStringLiteral("ID_PWYK"), doc);
        m.qryPB_PWYK_J.First();
        savedDoc = m.CurrentUnitDocument();
        m.qryPB_PWYK.Close();  // the new-document benchmarks leave the list alone
    }
    execution::TdtmPrzewidWykon& module() { return *execution::dtmPrzewidWykon(); }

    // Removes the documents dated `date` with everything in them.
    void clear()
    {
        db::Connection& c = dm->DB;
        const QVariantMap p{{QStringLiteral("D"), date}};
        c.execute(QStringLiteral("DELETE FROM PB_PWYK_J_POZ WHERE ID_PWYK_J IN (SELECT j.ID_PWYK_J FROM PB_PWYK_J j JOIN PB_PWYK d"
                                 " ON d.ID_PWYK = j.ID_PWYK WHERE d.DATA_PWYK = :D)"),
                  p);
        c.execute(QStringLiteral("DELETE FROM PB_PWYK_J WHERE ID_PWYK IN (SELECT ID_PWYK FROM PB_PWYK WHERE DATA_PWYK = :D)"), p);
        c.execute(QStringLiteral("DELETE FROM PB_PWYK WHERE DATA_PWYK = :D"), p);
        c.commit();
    }
    int positions()
    {
        const int n = dm->DB.scalar(QStringLiteral("SELECT COUNT(*) FROM PB_PWYK_J_POZ p JOIN PB_PWYK_J j ON j.ID_PWYK_J = p.ID_PWYK_J"
                                                   " JOIN PB_PWYK d ON d.ID_PWYK = j.ID_PWYK WHERE d.DATA_PWYK = :D"),
                                    {{QStringLiteral("D"), date}})
                          .toInt();
        dm->DB.commit();
        return n;
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty());
    return s;
}

double bareSeconds[3] = {0, 0, 0};
double oursSeconds[3] = {0, 0, 0};

template <typename F>
double timed(F&& f)
{
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void report(benchmark::State& state, int which, double seconds, int rows, bool ours)
{
    (ours ? oursSeconds : bareSeconds)[which] = seconds / double(state.iterations());
    state.counters["rows"] = benchmark::Counter(rows);
    if (ours && bareSeconds[which] > 0) state.counters["vs_bare"] = benchmark::Counter(oursSeconds[which] / bareSeconds[which]);
}

int bareRows = 0;  // positions the bare client made from the plans

void bareNewDocument(benchmark::State& state)
{
    Setup& s = setup();
    db::Connection::Impl& c = s.dm->DB.impl();
    s.clear();
    ITransaction* tra = c.requireTransaction();
    bench::BareStatement plan(c, tra,
                              "select cast(? as integer), poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA,"
                              " sum(poz.WARTOSC) * 1.0e0 from PB_BUDZET_J_POZ poz join PB_BUDZET_J bj on poz.IDSPRAW = bj.IDSPRAW"
                              " join PB_UCHWALY u on bj.ID_UCHWALY = u.ID_UCHWALY where bj.ID_JB = ? and bj.STATUS = 9"
                              " and bj.ROK = ? and u.DATA_U <= ?"
                              " group by poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, poz.ID_ZADANIA, poz.PRZEPLYW");
    bench::BareStatement insert(c, tra,
                                "insert into PB_PWYK_J_POZ (ID_PWYK_J_POZ, ID_PWYK_J, PRZEPLYW, DZIAL, ROZDZIAL, PAR, PAR4,"
                                " ID_ZADANIA, WARTOSC) values (0, ?, ?, ?, ?, ?, ?, ?, ?)");
    bench::BareCursor cursor(c, plan.statement(), plan.output());
    db::Connection& conn = s.dm->DB;
    double seconds = 0;
    for (auto _ : state) {
        seconds += timed([&] {
            const int doc = conn.scalar(QStringLiteral("INSERT INTO PB_PWYK (ID_PWYK, ROKB, DATA_PWYK, STATUS, TYP_WYK)"
                                                       " VALUES (0, :R, :D, 1, 1) RETURNING ID_PWYK"),
                                        {{QStringLiteral("R"), s.county.spec.rokb}, {QStringLiteral("D"), s.date}})
                                .toInt();
            db::Statement unitDoc(conn, QStringLiteral("INSERT INTO PB_PWYK_J (ID_PWYK_J, ID_JB, ROK, ID_PWYK, STATUS)"
                                                       " VALUES (0, :JB, :R, :P, 1) RETURNING ID_PWYK_J"));
            tra = c.requireTransaction();
            for (int unit : s.county.units) {
                unitDoc.bind(QStringLiteral("JB"), unit);
                unitDoc.bind(QStringLiteral("R"), s.county.spec.rokb);
                unitDoc.bind(QStringLiteral("P"), doc);
                unitDoc.execute();
                unitDoc.next();
                const int j = unitDoc.value(0).toInt();
                unitDoc.close();
                plan.setInt(0, j);
                plan.setInt(1, unit);
                const QByteArray rok = s.county.spec.rokb.toLatin1();
                // ROK is CHAR(4), DATA_U a DATE: the message carries them as the server described.
                std::memcpy(plan.buffer() + plan.statement()->getInputMetadata(c.st())->getOffset(c.st(), 2), rok.constData(), 4);
                *reinterpret_cast<ISC_DATE*>(plan.buffer() + plan.statement()->getInputMetadata(c.st())->getOffset(c.st(), 3)) =
                    c.util->encodeDate(s.date.year(), s.date.month(), s.date.day());
                IResultSet* rs = plan.open(tra);
                while (rs->fetchNext(c.st(), cursor.buffer()) == IStatus::RESULT_OK) insert.run(tra, plan.output(), cursor.buffer());
                c.check();
                rs->close(c.st());
                c.check();
            }
            conn.commit();
        });
        state.PauseTiming();
        bareRows = s.positions();
        s.clear();
        state.ResumeTiming();
    }
    report(state, 0, seconds, bareRows, false);
}

void newDocument(benchmark::State& state)
{
    Setup& s = setup();
    QList<int> units(s.county.units.begin(), s.county.units.end());
    double seconds = 0;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.clear();
        state.ResumeTiming();
        seconds += timed([&] {
            if (!s.module().DodajWykonNagl(execution::ptExpected, s.date, units, 100)) state.SkipWithError("refused");
        });
        state.PauseTiming();
        rows = s.positions();
        state.ResumeTiming();
    }
    if (rows == 0 || (bareRows && rows != bareRows)) state.SkipWithError("the plans were not copied");
    report(state, 0, seconds, rows, true);
}

// The saved unit document's stored ids, for the bare side.
std::vector<int> storedIds(Setup& s)
{
    std::vector<int> ids;
    db::Statement q(s.dm->DB, QStringLiteral("SELECT ID_PWYK_J_POZ FROM PB_PWYK_J_POZ WHERE ID_PWYK_J = :J"));
    q.bind(QStringLiteral("J"), s.savedDoc);
    q.execute();
    while (q.next()) ids.push_back(q.value(0).toInt());
    q.close();
    s.dm->DB.commit();
    return ids;
}

double bump = 0;

void bareSave(benchmark::State& state)
{
    Setup& s = setup();
    db::Connection::Impl& c = s.dm->DB.impl();
    const std::vector<int> ids = storedIds(s);
    ITransaction* tra = c.requireTransaction();
    bench::BareStatement upsert(c, tra,
                                "update or insert into PB_PWYK_J_POZ (ID_PWYK_J_POZ, ID_PWYK_J, WARTOSC) values (?, ?, ?)"
                                " matching (ID_PWYK_J_POZ)");
    const unsigned valueAt = upsert.statement()->getInputMetadata(c.st())->getOffset(c.st(), 2);
    double seconds = 0;
    for (auto _ : state) {
        bump += 1;
        seconds += timed([&] {
            tra = c.requireTransaction();
            for (size_t i = 0; i < ids.size(); ++i) {
                upsert.setInt(0, ids[i]);
                upsert.setInt(1, s.savedDoc);
                const double v = 100.0 + double(i) + bump;
                std::memcpy(upsert.buffer() + valueAt, &v, sizeof v);
                upsert.run(tra);
            }
            s.dm->DB.commit();
        });
    }
    report(state, 1, seconds, int(ids.size()), false);
}

void savePositions(benchmark::State& state)
{
    Setup& s = setup();
    execution::TdtmPrzewidWykon& m = s.module();
    m.SelectKind(0);
    m.qryPB_PWYK.Locate(QStringLiteral("DATA_PWYK"), s.date.addDays(-1));
    m.qryPB_PWYK_J.Locate(QStringLiteral("ID_PWYK_J"), s.savedDoc);
    data::MemTable& w = m.kbmPB_PWYK_J_POZ;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bump += 1;
        int i = 0;
        for (w.First(); !w.Eof(); w.Next(), ++i) {
            w.Edit();
            w.FieldByName("WARTOSC").SetAsFloat(100.0 + double(i) + bump);
            w.Post();
        }
        state.ResumeTiming();
        seconds += timed([&] {
            if (!m.Zapis_PozWyk(s.savedDoc)) state.SkipWithError("refused");
        });
    }
    report(state, 1, seconds, w.RecordCount(), true);
}

execution::TPWykPrintScope printScope(Setup& s)
{
    execution::TPWykPrintScope p;
    p.idPwykJ = s.savedDoc;
    p.idJb = s.county.units.front();
    p.rok = s.county.spec.rokb;
    p.date = s.date.addDays(-1);
    p.flows = QStringLiteral("DW");
    return p;
}

// Sets input i of a bare statement from a value, by the type the server described.
void setInput(db::Connection::Impl& c, bench::BareStatement& st, unsigned i, const QVariant& v)
{
    IMessageMetadata* in = st.statement()->getInputMetadata(c.st());
    unsigned char* at = st.buffer() + in->getOffset(c.st(), i);
    *reinterpret_cast<short*>(st.buffer() + in->getNullOffset(c.st(), i)) = 0;
    switch (in->getType(c.st(), i) & ~1u) {
    case SQL_LONG: *reinterpret_cast<ISC_LONG*>(at) = v.toInt(); break;
    case SQL_TYPE_DATE: {
        const QDate d = v.toDate();
        *reinterpret_cast<ISC_DATE*>(at) = c.util->encodeDate(d.year(), d.month(), d.day());
        break;
    }
    case SQL_TEXT: {
        const QByteArray t = v.toString().toLatin1();
        const unsigned n = in->getLength(c.st(), i);
        std::memset(at, ' ', n);
        std::memcpy(at, t.constData(), std::min<size_t>(size_t(t.size()), n));
        break;
    }
    case SQL_VARYING: {
        const QByteArray t = v.toString().toLatin1();
        const short n = short(t.size());
        std::memcpy(at, &n, sizeof n);
        std::memcpy(at + 2, t.constData(), size_t(n));
        break;
    }
    default: break;
    }
    in->release();
}

void barePrint(benchmark::State& state)
{
    Setup& s = setup();
    db::Connection::Impl& c = s.dm->DB.impl();
    const execution::TPWykPrintScope p = printScope(s);
    ITransaction* tra = c.requireTransaction();
    const char* taskJoin = " left outer join PB_ZADANIA zad on (zad.ID_ZADANIA = wykp.ID_ZADANIA and zad.ID_UCHWALY >= 0"
                           " and ? between zad.DATAH_OD and zad.DATAH_DO) ";
    bench::BareStatement plan(c, tra,
                              "select poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, coalesce(poz.ID_ZADANIA, 0), poz.PRZEPLYW,"
                              " sum(poz.WARTOSC) from PB_BUDZET_J_POZ poz join PB_BUDZET_J bj on poz.IDSPRAW = bj.IDSPRAW"
                              " join PB_UCHWALY u on bj.ID_UCHWALY = u.ID_UCHWALY where bj.ID_JB = ? and bj.STATUS = 9"
                              " and bj.ROK = ? and poz.PRZEPLYW in (?, ?) and u.DATA_U <= ?"
                              " group by poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, coalesce(poz.ID_ZADANIA, 0), poz.PRZEPLYW");
    const QByteArray o = QByteArray("select wykp.WARTOSC, wykp.PRZEPLYW, wykp.DZIAL, wykp.ROZDZIAL, wykp.PAR, wykp.PAR4, zad.KOD_Z,"
                                    " coalesce(wykp.ID_ZADANIA, 0), zad.NAZWA, zad.GRUPA_WZP from PB_PWYK_J_POZ wykp") +
                         taskJoin +
                         "where wykp.ID_PWYK_J = ? and wykp.PRZEPLYW in (?, ?)"
                         " order by wykp.PRZEPLYW, wykp.DZIAL, wykp.ROZDZIAL, wykp.PAR, wykp.PAR4, zad.KOD_Z";
    bench::BareStatement positions(c, tra, o.constData());
    const QByteArray pg = QByteArray("select sum(wykp.WARTOSC), wykp.PRZEPLYW, wykp.DZIAL, wykp.ROZDZIAL, sgrp.KOD_GRPAR, sgrp.KOD_R,"
                                     " sgrp.LEVEL_GRP, sgrp.NAZWA from PB_PWYK_J_POZ wykp join PB_GRUPY_PAR grp on wykp.PAR = grp.PAR"
                                     " join PB_S_GRUPY_PAR sgrp on sgrp.ID_GRPAR = grp.ID_GRPAR") +
                          taskJoin +
                          "where wykp.ID_PWYK_J = ? and wykp.PRZEPLYW in (?, ?)"
                          " group by wykp.PRZEPLYW, wykp.DZIAL, wykp.ROZDZIAL, sgrp.KOD_GRPAR, sgrp.KOD_R, sgrp.LEVEL_GRP, sgrp.NAZWA"
                          " order by wykp.PRZEPLYW, wykp.DZIAL, wykp.ROZDZIAL, sgrp.KOD_R, sgrp.LEVEL_GRP, sgrp.KOD_GRPAR";
    bench::BareStatement parGroups(c, tra, pg.constData());
    const QByteArray tg = QByteArray("select sum(wykp.WARTOSC), wykp.PRZEPLYW, wykp.DZIAL, wykp.ROZDZIAL, grz.KOD, grz.NAZWA"
                                     " from PB_PWYK_J_POZ wykp join PB_GRUPY_PAR grp on grp.PAR = wykp.PAR"
                                     " join PB_S_GRUPY_PAR sgrp on sgrp.ID_GRPAR = grp.ID_GRPAR") +
                          taskJoin +
                          "left outer join PB_S_GRUPYZ grz on zad.GRUPA_WZP = grz.ID_GRZ where wykp.ID_PWYK_J = ?"
                          " and wykp.PRZEPLYW in (?, ?) and sgrp.PRZEPLYW in (?, ?)"
                          " group by wykp.PRZEPLYW, wykp.DZIAL, wykp.ROZDZIAL, grz.KOD, grz.NAZWA"
                          " order by wykp.PRZEPLYW, wykp.DZIAL, wykp.ROZDZIAL, grz.KOD";
    bench::BareStatement taskGroups(c, tra, tg.constData());
    const QVariantList planIn{p.idJb, p.rok, QStringLiteral("D"), QStringLiteral("W"), p.date};
    const QVariantList groupIn{p.date, p.idPwykJ, QStringLiteral("D"), QStringLiteral("W")};
    const QVariantList taskIn{p.date, p.idPwykJ, QStringLiteral("D"), QStringLiteral("W"), QStringLiteral("D"), QStringLiteral("W")};
    std::pair<bench::BareStatement*, const QVariantList*> all[] = {{&plan, &planIn}, {&positions, &groupIn}, {&parGroups, &groupIn},
                                                                    {&taskGroups, &taskIn}};
    double seconds = 0;
    int rows = 0;
    for (auto _ : state) {
        seconds += timed([&] {
            tra = c.requireTransaction();
            rows = 0;
            for (auto& [st, in] : all) {
                for (int i = 0; i < in->size(); ++i) setInput(c, *st, unsigned(i), in->at(i));
                bench::BareCursor cursor(c, st->statement(), st->output());
                IResultSet* rs = st->open(tra);
                while (rs->fetchNext(c.st(), cursor.buffer()) == IStatus::RESULT_OK) ++rows;
                c.check();
                rs->close(c.st());
                c.check();
            }
            s.dm->DB.commit();
        });
    }
    report(state, 2, seconds, rows, false);
}

void preparePrint(benchmark::State& state)
{
    Setup& s = setup();
    execution::TdtmPWykDruk print(s.dm->DB);
    const execution::TPWykPrintScope p = printScope(s);
    double seconds = 0;
    for (auto _ : state) {
        seconds += timed([&] {
            print.PrepareAll(p);
            s.dm->DB.commit();
        });
    }
    const int rows = print.qryPlanPierw.RecordCount() + print.qryWykPoz_O.RecordCount() + print.qryWykPoz_P.RecordCount() +
                     print.qryWykPoz_Z.RecordCount();
    if (print.qryWykPoz_O.RecordCount() < 4000) state.SkipWithError("the unit document is not there");
    report(state, 2, seconds, rows, true);
}

}  // namespace

BENCHMARK(bareNewDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(newDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(bareSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(savePositions)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(barePrint)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(preparePrint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::None, [] { setup(); }, [] {
        execution::ReleaseDtmPrzewidWykon();
        dictionaries::ReleaseDtmSlwB();
    });
}
