// Expected execution on the generated county (60 units by default, $TARVO_COUNTY_UNITS sets the
// size; 5,000 plan positions each under the budget resolution, the change resolutions' positions
// beside them).
// 1. A new document "Inicjowanie dla wszystkich jednostek": ours through the module (the document,
//    a unit document per unit and its positions from the adopted plan, one transaction); the bare
//    client makes the same document and unit documents and has the server sum each unit's adopted
//    plan into its unit document (one prepared INSERT ... SELECT run per unit).
// 2. Saving a unit document of 5,000 positions, every value changed: ours `Zapis_PozWyk` of the
//    working copy; the bare client one prepared UPDATE OR INSERT per row of a twin document.
// 3. The print data of that unit document (flows D and W): ours the print module's four
//    preparations (the plan, the positions with the plan beside each copied into memory, the sums
//    by paragraph and by task group); the bare client prepares the same four statements, binds
//    the same values and fetches every row.
// Both sides run on the same attachment, in turns inside each iteration, and what each wrote or
// read is checked equal; vs_bare is the median of ours over bare.
#include "BenchMain.h"
#include "BareFetch.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"
#include "support/CountyData.h"

#include "dictionaries/dtmSlwB.h"
#include "execution/expected/dtmPWykDruk.h"
#include "execution/expected/dtmPrzewidWykon.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>

using namespace tarvo;
using namespace Firebird;

namespace {

struct Setup : bench::ModuleOnCopy {
    const test::County& county;
    QDate date;
    int savedDoc = 0;   // the unit document that the save benchmarks write
    int bareDoc = 0;    // its twin (the same plan, another document) that the bare client writes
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
        const int twin = m.DodajWykonNagl(execution::ptExpected, date.addDays(-2), {county.units.front()}, 100);
        m.qryPB_PWYK.Locate(QStringLiteral("ID_PWYK"), twin);
        m.qryPB_PWYK_J.First();
        bareDoc = m.CurrentUnitDocument();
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

// The positions of the documents dated `date`, by unit, without their ids.
bench::Answer madePositions(Setup& s)
{
    const bench::Answer a = bench::answerOf(
        s.dm->DB, bench::Bare{QStringLiteral("SELECT j.ID_JB, p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4, p.ID_ZADANIA, p.WARTOSC"
                                             " FROM PB_PWYK_J_POZ p JOIN PB_PWYK_J j ON j.ID_PWYK_J = p.ID_PWYK_J"
                                             " JOIN PB_PWYK d ON d.ID_PWYK = j.ID_PWYK WHERE d.DATA_PWYK = :D"),
                              {{QStringLiteral("D"), s.date}}});
    s.dm->DB.commit();
    return a;
}

// A new document for all units: ours through the module, the bare client making the same
// documents and inserting each unit's adopted plan; in turns, each side's positions read back
// and removed.
void newDocument(benchmark::State& state)
{
    Setup& s = setup();
    db::Connection::Impl& c = s.dm->DB.impl();
    s.clear();
    ITransaction* tra = c.requireTransaction();
    // Each unit's adopted plan summed and inserted by the server in one statement, as the
    // positions never need to come to the client.
    bench::BareStatement plan(c, tra,
                              "insert into PB_PWYK_J_POZ (ID_PWYK_J_POZ, ID_PWYK_J, PRZEPLYW, DZIAL, ROZDZIAL, PAR, PAR4,"
                              " ID_ZADANIA, WARTOSC) select 0, cast(? as integer), poz.PRZEPLYW, poz.DZIAL, poz.ROZDZIAL, poz.PAR,"
                              " poz.PAR4, coalesce(poz.ID_ZADANIA, 0), sum(poz.WARTOSC) * 1.0e0 from PB_BUDZET_J bj"
                              " join PB_UCHWALY u on u.ID_UCHWALY = bj.ID_UCHWALY join PB_BUDZET_J_POZ poz on poz.IDSPRAW = bj.IDSPRAW"
                              " where bj.ID_JB = ? and bj.STATUS = 9 and bj.ROK = ? and u.DATA_U <= ?"
                              " group by poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, coalesce(poz.ID_ZADANIA, 0), poz.PRZEPLYW");
    bench::BareStatement document(c, tra,
                                  "insert into PB_PWYK (ID_PWYK, ROKB, DATA_PWYK, STATUS, TYP_WYK) values (0, ?, ?, 1, 1) returning ID_PWYK");
    bench::BareStatement unitDoc(c, tra,
                                 "insert into PB_PWYK_J (ID_PWYK_J, ID_JB, ROK, ID_PWYK, STATUS) values (0, ?, ?, ?, 1) returning ID_PWYK_J");
    db::Connection& conn = s.dm->DB;
    const auto bare = [&] {
        tra = c.requireTransaction();
        document.set(0, s.county.spec.rokb);
        document.set(1, s.date);
        document.run(tra);
        const int doc = document.outInt(0);
        for (int unit : s.county.units) {
            unitDoc.setInt(0, unit);
            unitDoc.set(1, s.county.spec.rokb);
            unitDoc.setInt(2, doc);
            unitDoc.run(tra);
            plan.setInt(0, unitDoc.outInt(0));
            plan.setInt(1, unit);
            plan.set(2, s.county.spec.rokb);
            plan.set(3, s.date);
            plan.run(tra);
        }
        conn.commit();
    };
    QList<int> units(s.county.units.begin(), s.county.units.end());
    bench::Turns turns;
    bench::Answer afterOurs, afterBare;
    bool made = true;
    for (auto _ : state) {
        turns.run([&] { made = s.module().DodajWykonNagl(execution::ptExpected, s.date, units, 100) != 0; }, bare,
                  [&] {
                      afterOurs = madePositions(s);
                      s.clear();
                  },
                  [&] {
                      afterBare = madePositions(s);
                      s.clear();
                  });
        if (!made || afterOurs.rows == 0) {
            state.SkipWithError("the plans were not copied");
            return;
        }
        if (!bench::SameAnswer(state, afterOurs, afterBare, "the new positions")) return;
    }
    state.counters["rows"] = double(afterOurs.rows);
    turns.report(state);
}

// A unit document's stored positions by key, without their ids.
bench::Answer storedValues(Setup& s, int doc)
{
    const bench::Answer a = bench::answerOf(
        s.dm->DB, bench::Bare{QStringLiteral("SELECT PRZEPLYW, DZIAL, ROZDZIAL, PAR, PAR4, ID_ZADANIA, WARTOSC FROM PB_PWYK_J_POZ"
                                             " WHERE ID_PWYK_J = :J"),
                              {{QStringLiteral("J"), doc}}});
    s.dm->DB.commit();
    return a;
}

// The twin's id of each saved position, matched by key.
QHash<int, int> twinIds(Setup& s)
{
    const QString sql = QStringLiteral("SELECT ID_PWYK_J_POZ, PRZEPLYW || '|' || COALESCE(DZIAL, '') || '|' || COALESCE(ROZDZIAL, '') || '|' ||"
                                       " COALESCE(PAR, '') || '|' || COALESCE(PAR4, '') || '|' || COALESCE(ID_ZADANIA, 0)"
                                       " FROM PB_PWYK_J_POZ WHERE ID_PWYK_J = :J");
    QHash<QString, int> twin;
    db::Statement q(s.dm->DB, sql);
    q.bind(QStringLiteral("J"), s.bareDoc);
    q.execute();
    while (q.next()) twin.insert(q.value(1).toString(), q.value(0).toInt());
    q.close();
    QHash<int, int> out;
    db::Statement saved(s.dm->DB, sql);
    saved.bind(QStringLiteral("J"), s.savedDoc);
    saved.execute();
    while (saved.next()) out.insert(saved.value(0).toInt(), twin.value(saved.value(1).toString()));
    saved.close();
    s.dm->DB.commit();
    return out;
}

// Saving the unit document with every value changed: ours `Zapis_PozWyk` of the working copy, the
// bare client one prepared UPDATE OR INSERT per row of the twin with the same values; in turns,
// both documents read back and checked equal.
void savePositions(benchmark::State& state)
{
    Setup& s = setup();
    execution::TdtmPrzewidWykon& m = s.module();
    m.SelectKind(0);
    m.qryPB_PWYK.Locate(QStringLiteral("DATA_PWYK"), s.date.addDays(-1));
    m.qryPB_PWYK_J.Locate(QStringLiteral("ID_PWYK_J"), s.savedDoc);
    data::MemTable& w = m.kbmPB_PWYK_J_POZ;
    const QHash<int, int> twin = twinIds(s);
    db::Connection::Impl& c = s.dm->DB.impl();
    ITransaction* tra = c.requireTransaction();
    bench::BareStatement upsert(c, tra,
                                "update or insert into PB_PWYK_J_POZ (ID_PWYK_J_POZ, ID_PWYK_J, WARTOSC) values (?, ?, ?)"
                                " matching (ID_PWYK_J_POZ)");
    double bump = 0;
    bool saved = true;
    bench::Turns turns;
    for (auto _ : state) {
        // The user's edits of the working copy, and the same values for the twin (not timed).
        state.PauseTiming();
        bump += 1;
        std::vector<std::pair<int, double>> values;
        int i = 0;
        for (w.First(); !w.Eof(); w.Next(), ++i) {
            w.Edit();
            w.FieldByName("WARTOSC").SetAsFloat(100.0 + double(i) + bump);
            w.Post();
            values.emplace_back(twin.value(w.FieldByName("ID_PWYK_J_POZ").AsInteger()), 100.0 + double(i) + bump);
        }
        state.ResumeTiming();
        turns.run([&] { saved = m.Zapis_PozWyk(s.savedDoc); },
                  [&] {
                      tra = c.requireTransaction();
                      for (const auto& [id, v] : values) {
                          upsert.setInt(0, id);
                          upsert.setInt(1, s.bareDoc);
                          upsert.setDouble(2, v);
                          upsert.run(tra);
                      }
                      s.dm->DB.commit();
                  });
        if (!saved) {
            state.SkipWithError("refused");
            return;
        }
        if (!bench::SameAnswer(state, storedValues(s, s.savedDoc), storedValues(s, s.bareDoc), "the saved documents")) return;
    }
    state.counters["rows"] = w.RecordCount();
    turns.report(state);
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

void preparePrint(benchmark::State& state)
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
    execution::TdtmPWykDruk print(s.dm->DB);
    std::vector<unsigned char> rows[std::size(all)];
    bench::Turns turns;
    bench::Answer bare;
    for (auto _ : state) {
        turns.run(
            [&] {
                print.PrepareAll(p);
                s.dm->DB.commit();
            },
            [&] {
                tra = c.requireTransaction();
                size_t k = 0;
                for (auto& [st, in] : all) {
                    for (int i = 0; i < in->size(); ++i) st->set(unsigned(i), in->at(i));
                    st->fetchRows(tra, rows[k++]);
                }
                s.dm->DB.commit();
            });
        bare = {};
        for (size_t k = 0; k < std::size(all); ++k) bare = bare + bench::AnswerOf(*all[k].first, rows[k]);
        if (print.qryWykPoz_O.RecordCount() < 4000) {
            state.SkipWithError("the unit document is not there");
            return;
        }
        // The positions' table holds the plan beside each row as well: its columns as the statement gives them.
        const bench::Answer positions = bench::AnswerOf(print.qryWykPoz_O, QStringList{QStringLiteral("WARTOSC"), QStringLiteral("PRZEPLYW"),
                                                                                       QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"),
                                                                                       QStringLiteral("PAR"), QStringLiteral("PAR4"),
                                                                                       QStringLiteral("KOD_Z"), QStringLiteral("ID_ZADANIA"),
                                                                                       QStringLiteral("NAZWA"), QStringLiteral("GRUPA_WZP")});
        const bench::Answer parts[] = {bench::AnswerOf(print.qryPlanPierw), positions, bench::AnswerOf(print.qryWykPoz_P),
                                       bench::AnswerOf(print.qryWykPoz_Z)};
        const char* names[] = {"the plans", "the positions", "the sums by paragraph group", "the sums by task group"};
        for (size_t k = 0; k < std::size(all); ++k)
            if (!bench::SameAnswer(state, parts[k], bench::AnswerOf(*all[k].first, rows[k]), names[k])) return;
    }
    state.counters["rows"] = double(bare.rows);
    turns.report(state);
}

}  // namespace

BENCHMARK(newDocument)->Unit(benchmark::kMillisecond)->Apply(tarvo::bench::RunFor<2>);
BENCHMARK(savePositions)->Unit(benchmark::kMillisecond)->Apply(tarvo::bench::RunFor<2>);
BENCHMARK(preparePrint)->Unit(benchmark::kMillisecond)->Apply(tarvo::bench::RunFor<2>);

int main(int argc, char** argv)
{
    // The benchmarks write millions of rows: on disk the figures would follow whatever else the
    // machine writes.
    tarvo::bench::TemporaryFilesInMemory();
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::None, [] { setup(); }, [] {
        execution::ReleaseDtmPrzewidWykon();
        dictionaries::ReleaseDtmSlwB();
    });
}
