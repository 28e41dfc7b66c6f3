// Second-generation unit schedules on the generated county (60 units, 6,250 plan positions each,
// 5,000 of them expenditure).
// First showing of a unit's positions at the finest level without sources (section, chapter,
// paragraph, task): ours reads the plan through the module's plan statement, opens the version's
// positions, adds a position for every plan row and reads them again; the bare client fetches the
// procedure's rows and inserts them through one prepared statement. Then the copy of a version of
// those positions: ours through the module, the bare client one INSERT ... SELECT. Both sides run
// on the same attachment in the same transaction mode, in turns inside each iteration, and what
// each side wrote is read back and checked equal; vs_bare is the median of ours over bare.
// The organ side: every unit with an approved version of its 5,000 positions; the sums and the
// plan of the organ schedule (ours: the module's two statements into datasets with the plan by
// key; bare: the same two statements fetched), and the print query of the classification entry
// of frm_Harm.ini (ours: the print's read-only SELECT into its dataset; bare: the same statement),
// the rows of both sides checked equal.
#include "BenchMain.h"
#include "BareFetch.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"
#include "support/CountyData.h"

#include "dictionaries/dtmSlwB.h"
#include "execution/schedules2/HarmonogramyDruk.h"
#include "execution/schedules2/dtmHarmonogramy.h"
#include "execution/schedules2/dtmHarmonogramyO.h"
#include "platform/db/SqlLexer.h"
#include "platform/db/Connection.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tarvo;
using namespace Firebird;

namespace {

const char* const kLevel = ";DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA";

struct Setup : bench::ModuleOnCopy {
    const test::County& county;
    int unit = 0;
    int version = 0;  // the version shown and copied
    int target = 0;   // the version copied into
    std::unique_ptr<execution::TdtmHarmonogramy> harm;

    explicit Setup(const test::County& c) : bench::ModuleOnCopy(c.path), county(c)
    {
        unit = county.units.front();
        int user = 0;
        {
            auto conn = db.connect();
            const QString& rokb = county.spec.rokb;
            test::AddHarmKlasB(*conn, rokb, QStringLiteral("D"), QString(), execution::hkBrak);
            test::AddHarmKlasB(*conn, rokb, QStringLiteral("W"), QLatin1String(kLevel), execution::hkZatwierdzona);
            test::AddHarmKlasB(*conn, rokb, QStringLiteral("P"), QString(), execution::hkBrak);
            test::AddHarmKlasB(*conn, rokb, QStringLiteral("R"), QString(), execution::hkBrak);
            const int h = test::AddHarmonogram(*conn, {rokb, unit, county.budget.dataU, county.budget.id});
            version = test::AddHarmWersja(*conn, {h, 1, execution::hwRobocza});
            target = test::AddHarmWersja(*conn, {h, 2, execution::hwRobocza});
            user = test::AddOperator(*conn, QStringLiteral("OLA"), QByteArray(20, char(0xFF)), QByteArray(20, char(0xFF)));
            conn->close();
        }
        start(county.spec.rokb, user);
        execution::THarmonogramyContext ctx;
        ctx.DB = &dm->DB;
        ctx.Rokb = county.spec.rokb;
        ctx.UserId = user;
        ctx.RightLevel = [](const QString&) { return core::rlYes; };
        ctx.UnitRightLevel = [](int) { return core::rlReadWrite; };
        harm = std::make_unique<execution::TdtmHarmonogramy>(ctx);
        harm->Create();
        harm->qryJB.Locate(QStringLiteral("ID_JB"), unit);
        harm->SetHarmKindFilter(0);  // the unit's only schedule, that of the budget resolution
        harm->qryHarmVer.Locate(QStringLiteral("ID_HARM_WERSJE"), version);
    }

    void clear(int idWersji)
    {
        dm->DB.execute(QStringLiteral("DELETE FROM PB_HARM_POS WHERE ID_HARM_WERSJE = :V"), {{QStringLiteral("V"), idWersji}});
        dm->DB.commit();
    }
    int positions(int idWersji)
    {
        const int n = dm->DB.scalar(QStringLiteral("SELECT COUNT(*) FROM PB_HARM_POS WHERE ID_HARM_WERSJE = :V"),
                                    {{QStringLiteral("V"), idWersji}})
                          .toInt();
        dm->DB.commit();
        return n;
    }
};

// Four in five positions of a unit are expenditure: 6,250 positions give its 5,000 plan rows.
test::CountySpec countySpec()
{
    test::CountySpec spec;
    spec.positionsPerUnit = 6250;
    return spec;
}

Setup& setup()
{
    static Setup s(test::CachedCounty(countySpec()));
    return s;
}

// The positions of a version as stored, without their own ids.
bench::Answer storedPositions(db::Connection& conn, int idWersji)
{
    const bench::Answer a = bench::answerOf(
        conn, bench::Bare{QStringLiteral("SELECT PRZEPLYW, DZIAL, ROZDZIAL, ID_GR_PAR, PAR, PAR4, ID_GR_ZAD, ID_ZADANIA, ID_GR_ZF, ID_ZF,"
                                         " M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12 FROM PB_HARM_POS WHERE ID_HARM_WERSJE = :V"),
                          {{QStringLiteral("V"), idWersji}}});
    conn.commit();
    return a;
}

// The first showing of the positions: ours through the module, the bare client fetching the
// plan procedure's rows and inserting them; in turns, each side's positions read back and removed.
void showPositions(benchmark::State& state)
{
    Setup& s = setup();
    db::Connection::Impl& c = s.dm->DB.impl();
    s.clear(s.version);
    ITransaction* tra = c.requireTransaction();
    bench::BareStatement plan(c, tra,
                              "SELECT CAST(? AS INTEGER) AS V, p.PRZEPLYW, COALESCE(p.DZIAL, ''), COALESCE(p.ROZDZIAL, ''),"
                              " COALESCE(p.PAR, ''), COALESCE(p.PAR4, ''), COALESCE(p.ID_ZADANIA, 0)"
                              " FROM GET_PLAN_DO_U(?) p WHERE p.PRZEPLYW = 'W' AND p.ID_JB = ? AND p.WARTOSC > 0");
    bench::BareStatement insert(c, tra,
                                "INSERT INTO PB_HARM_POS (ID_HARM_POS, ID_HARM_WERSJE, PRZEPLYW, DZIAL, ROZDZIAL, PAR, PAR4, ID_ZADANIA,"
                                " ID_GR_PAR, ID_GR_ZAD, ID_GR_ZF, ID_ZF, M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12)"
                                " VALUES (0, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)");
    const auto bare = [&] {
        tra = c.requireTransaction();
        plan.setInt(0, s.version);
        plan.setInt(1, s.county.budget.id);
        plan.setInt(2, s.unit);
        IResultSet* rs = plan.open(tra);
        while (rs->fetchNext(c.st(), plan.outBuf.data()) == IStatus::RESULT_OK) insert.run(tra, plan.output(), plan.outBuf.data());
        c.check();
        rs->close(c.st());
        c.check();
        s.dm->DB.commit();
    };
    const auto ours = [&] { s.harm->SetPrzeplyw(QStringLiteral("W")); };
    bench::Turns turns;
    int rows = 0;
    for (auto _ : state) {
        bench::Answer afterOurs, afterBare;
        turns.run(ours, bare,
                  [&] {
                      rows = s.harm->qryHarmPos.RecordCount();
                      afterOurs = storedPositions(s.dm->DB, s.version);
                      s.clear(s.version);
                      s.harm->qryHarmPos.Close();
                      s.harm->qryPlan.Close();
                  },
                  [&] {
                      afterBare = storedPositions(s.dm->DB, s.version);
                      s.clear(s.version);
                  });
        if (rows == 0) {
            state.SkipWithError("the positions were not added");
            return;
        }
        if (!bench::SameAnswer(state, afterOurs, afterBare, "the added positions")) return;
    }
    state.counters["rows"] = rows;
    turns.report(state);
}

// The copy of a version's positions: ours through the module, the bare client one INSERT ...
// SELECT; in turns, each side's copy read back and removed.
void copyVersion(benchmark::State& state)
{
    Setup& s = setup();
    if (s.positions(s.version) == 0) s.harm->SetPrzeplyw(QStringLiteral("W"));
    db::Connection::Impl& c = s.dm->DB.impl();
    ITransaction* tra = c.requireTransaction();
    bench::BareStatement copy(c, tra,
                              "INSERT INTO PB_HARM_POS (ID_HARM_POS, ID_HARM_WERSJE, PRZEPLYW, DZIAL, ROZDZIAL, ID_GR_PAR, PAR, PAR4,"
                              " ID_GR_ZAD, ID_ZADANIA, ID_GR_ZF, ID_ZF, M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12)"
                              " SELECT 0, ?, PRZEPLYW, DZIAL, ROZDZIAL, ID_GR_PAR, PAR, PAR4, ID_GR_ZAD, ID_ZADANIA, ID_GR_ZF, ID_ZF,"
                              " M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12 FROM PB_HARM_POS WHERE ID_HARM_WERSJE = ?");
    const bench::Answer source = storedPositions(s.dm->DB, s.version);
    s.clear(s.target);
    bench::Turns turns;
    for (auto _ : state) {
        bench::Answer afterOurs, afterBare;
        turns.run([&] { s.harm->CopyVersion(s.version, s.target); },
                  [&] {
                      tra = c.requireTransaction();
                      copy.setInt(0, s.target);
                      copy.setInt(1, s.version);
                      copy.run(tra);
                      s.dm->DB.commit();
                  },
                  [&] {
                      afterOurs = storedPositions(s.dm->DB, s.target);
                      s.clear(s.target);
                  },
                  [&] {
                      afterBare = storedPositions(s.dm->DB, s.target);
                      s.clear(s.target);
                  });
        if (!bench::SameAnswer(state, afterOurs, afterBare, "the copies") || !bench::SameAnswer(state, afterOurs, source, "the copy and its source"))
            return;
    }
    state.counters["rows"] = double(source.rows);
    turns.report(state);
}

// ---- organ ---------------------------------------------------------------------------------------

struct Organ {
    std::unique_ptr<execution::TdtmHarmonogramyO> module;
    std::unique_ptr<execution::THarmonogramyDruk> print;
};

bool organMade = false;

Organ& organ()
{
    static Organ o = [] {
        organMade = true;
        Setup& s = setup();
        db::Connection& c = s.dm->DB;
        const QString& rokb = s.county.spec.rokb;
        // Each unit's approved version holds its plan rows at the level (one statement for all).
        for (int unit : s.county.units) {
            const int h = c.scalar(QStringLiteral("INSERT INTO PB_HARMONOGRAMY (ID_HARMONOGRAMY, DATA_H, ROKB, ID_JB, ID_UCHWALY)"
                                                  " VALUES (0, :D, :R, :JB, :U) RETURNING ID_HARMONOGRAMY"),
                                   {{QStringLiteral("D"), s.county.budget.dataU},
                                    {QStringLiteral("R"), rokb},
                                    {QStringLiteral("JB"), unit},
                                    {QStringLiteral("U"), s.county.budget.id}})
                              .toInt();
            c.execute(QStringLiteral("INSERT INTO PB_HARM_WERSJE (ID_HARM_WERSJE, ID_HARMONOGRAMY, WERSJA, STATUS, START_DATE, LAST_DATE)"
                                     " VALUES (0, :H, 1, 20, CURRENT_DATE, CURRENT_DATE)"),
                      {{QStringLiteral("H"), h}});
        }
        c.execute(QStringLiteral("INSERT INTO PB_HARM_POS (ID_HARM_POS, ID_HARM_WERSJE, PRZEPLYW, DZIAL, ROZDZIAL, ID_GR_PAR, PAR, PAR4,"
                                 " ID_GR_ZAD, ID_ZADANIA, ID_GR_ZF, ID_ZF, M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12)"
                                 " SELECT 0, v.ID_HARM_WERSJE, p.PRZEPLYW, COALESCE(p.DZIAL, ''), COALESCE(p.ROZDZIAL, ''), 0,"
                                 " COALESCE(p.PAR, ''), COALESCE(p.PAR4, ''), 0, COALESCE(p.ID_ZADANIA, 0), 0, 0, p.WARTOSC,"
                                 " 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0"
                                 " FROM GET_PLAN_DO_U(:U) p"
                                 " JOIN PB_HARMONOGRAMY h ON h.ID_JB = p.ID_JB AND h.ID_UCHWALY = :U"
                                 " JOIN PB_HARM_WERSJE v ON v.ID_HARMONOGRAMY = h.ID_HARMONOGRAMY AND v.STATUS = 20"
                                 " WHERE p.PRZEPLYW = 'W' AND p.WARTOSC > 0"),
                  {{QStringLiteral("U"), s.county.budget.id}});
        c.commit();
        Organ made;
        made.module = std::make_unique<execution::TdtmHarmonogramyO>(s.harm->Context());
        made.module->Create();
        made.module->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), s.county.budget.id);
        made.module->SetHarmMode(1);
        execution::THarmDrukEnv env;
        env.DB = &c;
        env.FrmPath = test::sourceDir() + QStringLiteral("/reports/");
        made.print = std::make_unique<execution::THarmonogramyDruk>(env);
        made.print->LoadReportList();
        made.print->AttachOrganData(*made.module);
        made.print->FlowIndex = 1;
        return made;
    }();
    return o;
}

// The statements of ours as the bare client runs them, with the same values.
std::vector<bench::Bare> bareOf(std::initializer_list<const data::QueryDataSet*> datasets)
{
    std::vector<bench::Bare> out;
    for (const data::QueryDataSet* q : datasets) out.push_back({q->Sql(), q->Params()});
    return out;
}

// The organ schedule's sums and plan: the module's two statements into datasets against the same
// statements fetched by the bare client, in turns, the rows checked equal.
void organSums(benchmark::State& state)
{
    Organ& o = organ();
    db::Connection& conn = setup().dm->DB;
    o.module->SetPrzeplyw(QStringLiteral("W"));
    const std::vector<bench::Bare> statements = bareOf({&o.module->qryHarmPos, &o.module->qryPlan});
    bench::Turns turns;
    bench::Answer bare;
    for (auto _ : state) {
        std::vector<bench::BareRows> fetched;
        turns.run([&] { o.module->SetPrzeplyw(QStringLiteral("W")); },
                  [&] {
                      fetched = bench::fetchBare(conn, statements);
                      conn.commit();
                  });
        bare = bench::AnswerOf(fetched);
        if (o.module->qryHarmPos.RecordCount() == 0) {
            state.SkipWithError("no sums");
            return;
        }
        if (!bench::SameAnswer(state, bench::Answer{} + bench::AnswerOf(o.module->qryHarmPos) + bench::AnswerOf(o.module->qryPlan), bare))
            return;
    }
    state.counters["rows"] = double(bare.rows);
    turns.report(state);
}

// The print query of the classification entry: ours into its dataset, the bare client the same
// statement; in turns, the rows checked equal.
void organPrint(benchmark::State& state)
{
    Organ& o = organ();
    db::Connection& conn = setup().dm->DB;
    if (!o.print->PreparePositions()) {
        state.SkipWithError("the print query failed");
        return;
    }
    const std::vector<bench::Bare> statements = bareOf({&o.print->FrxDBHarmPos});
    bench::Turns turns;
    bench::Answer bare;
    bool ok = true;
    for (auto _ : state) {
        std::vector<bench::BareRows> fetched;
        turns.run([&] { ok = o.print->PreparePositions() && ok; },
                  [&] {
                      fetched = bench::fetchBare(conn, statements);
                      conn.commit();
                  });
        bare = bench::AnswerOf(fetched);
        if (!ok) {
            state.SkipWithError("the print query failed");
            return;
        }
        if (!bench::SameAnswer(state, bench::Answer{} + bench::AnswerOf(o.print->FrxDBHarmPos), bare)) return;
    }
    state.counters["rows"] = double(bare.rows);
    turns.report(state);
}

}  // namespace

BENCHMARK(showPositions)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(copyVersion)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(organSums)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(organPrint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    // The organ sums show the wait window, as in the program.
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Widgets, [] { setup(); }, [] {
        if (organMade) {
            organ().print.reset();
            organ().module.reset();
        }
        setup().harm.reset();
        dictionaries::ReleaseDtmSlwB();
    });
}
