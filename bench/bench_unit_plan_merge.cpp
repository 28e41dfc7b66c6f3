// Including a request of 5,000 positions (two financing rows each) into the unit's three plan
// versions and removing it again. Each round by the data module's merge is taken turn about with
// the bare client issuing the same statements on the same attachment — the unit of the request,
// the plan versions, the request positions and their financing rows, then for every pair a locate,
// the plan position's financing rows, an update, insert or delete of each row and of the position,
// a commit after each of include and remove — with the client's own message buffers; the two take
// turns at going first. The plans are read back (not timed) after each step: both sides must give
// the same plans with the request included and the plans as they were after its removal. The
// counters are the medians of the two times and of their ratio.
#include "BenchMain.h"
#include "BareFetch.h"
#include "BareMerge.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"

#include "platform/db/Connection.h"
#include "platform/db/ConnectionImpl.h"
#include "platform/ui/DialogService.h"
#include "unit_budget/requests/WnioskiMerge.h"
#include "unit_budget/plan/dtmBudzetJ.h"

#include <QApplication>
#include <QHash>
#include <QRegularExpression>
#include <benchmark/benchmark.h>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace tarvo;
using namespace Firebird;

namespace {

constexpr int kPositions = 5000;

struct Setup : bench::ModuleOnCopy {
    int unit = 0, resolution = 0, request = 0, user = 0;
    std::vector<int> versions;

    void fill(db::Connection& conn, const QString& table, int idSpraw, double value)
    {
        db::Statement fill(conn, QStringLiteral(
                                     "EXECUTE BLOCK (N INTEGER = :N, S INTEGER = :S, V DOUBLE PRECISION = :V) AS\n"
                                     "DECLARE I INTEGER = 0; DECLARE D INTEGER;\n"
                                     "BEGIN\n"
                                     "  WHILE (I < N) DO BEGIN\n"
                                     "    INSERT INTO %1 (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC,"
                                     "      PRZEPLYW, ID_ZRFIN, ID_KONTR, STAT_KONTR) VALUES (0, :S, 1 + :I, '801', '80101',"
                                     "      LPAD(MOD(:I, 900) + 100, 3, '0'), MOD(:I, 10), :V, 'W', 0, 0, 'N')"
                                     "      RETURNING IDD INTO :D;\n"
                                     "    INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ROKB, ID_ZF, KWOTA, RODZAJ, IDD, ID_UCHWALY)"
                                     "      VALUES (1 + :I, '2011', '2011', 1, :V / 4, 'P', :D, 0);\n"
                                     "    INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ROKB, ID_ZF, KWOTA, RODZAJ, IDD, ID_UCHWALY)"
                                     "      VALUES (1 + :I, '2011', '2011', 2, :V * 3 / 4, 'P', :D, 0);\n"
                                     "    I = I + 1;\n"
                                     "  END\n"
                                     "END")
                                     .arg(table));
        fill.bind(QStringLiteral("N"), kPositions);
        fill.bind(QStringLiteral("S"), idSpraw);
        fill.bind(QStringLiteral("V"), value);
        fill.execute();
    }

    Setup()
    {
        {
            auto conn = db.connect();
            test::AddYear(*conn, QStringLiteral("2011"));
            test::AddUnitType(*conn, QStringLiteral("JB"), QStringLiteral("Jednostka budżetowa"));
            unit = test::AddUnit(*conn, {QStringLiteral("JB01"), QStringLiteral("JB"), QStringLiteral("Szkoła")});
            resolution = test::AddResolution(
                *conn, {QStringLiteral("2011"), 1, QStringLiteral("PB"), 8, QDate(2010, 11, 15), 1, QStringLiteral("P/2011")});
            test::PlanVersionSpec v;
            v.idJb = unit;
            v.rok = QStringLiteral("2011");
            v.status = 1;
            v.idUchwaly = resolution;
            for (int w = 1; w <= 3; ++w) {
                v.wersja = w;
                versions.push_back(test::AddPlanVersion(*conn, v));
                fill(*conn, QStringLiteral("PB_BUDZET_J_POZ"), versions.back(), 1000);
            }
            test::RequestSpec r;
            r.idJb = unit;
            r.rokb = QStringLiteral("2011");
            r.nr = QStringLiteral("W/1/2011");
            r.dataZatw = QDate(2011, 1, 5);
            request = test::AddRequest(*conn, r);
            v.status = 0;
            v.wersja = 1;
            v.idUchwaly = request;
            const int rv = test::AddPlanVersion(*conn, v, QStringLiteral("PB_WNIOSEK_J"));
            fill(*conn, QStringLiteral("PB_WNIOSEK_J_POZ"), rv, 0.25);
            conn->commit();
            user = test::AddOperator(*conn, QStringLiteral("JAN"), QByteArray(20, char(0xFF)), QByteArray(20, char(0xFF)));
            conn->close();
        }
        start(QStringLiteral("2011"), user);
        unit_budget::SetDtmBudzetJContext({[this] { return dm.get(); }, [this] { return rights.get(); }, {}});
        if (!unit_budget::TdtmBudzetJ::AcquireInstance(unit_budget::bmWnioski)) return;
        m().qryJB.Locate(QStringLiteral("ID_JB"), QVariant(unit));
    }
    unit_budget::TdtmBudzetJ& m() { return *unit_budget::dtmBudzetJ(); }
};

ui::ScriptedDialogService& dialogs()
{
    static ui::ScriptedDialogService d;
    return d;
}

Setup& setup()
{
    static Setup s;
    return s;
}

// What the unit's plan versions hold, without keys and stamps: every position with its financing
// rows (a position without them gives one row of nulls).
bench::Answer plansOf(db::Connection& conn, const std::vector<int>& versions)
{
    bench::Answer all;
    for (const int v : versions)
        all = all + bench::answerOf(conn, {QStringLiteral("SELECT p.IDSPRAW, p.ID_ZADANIA, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4, p.WARTOSC,"
                                                          " p.PRZEPLYW, p.ID_ZRFIN, p.ID_KONTR, p.STAT_KONTR, z.ID_ZF, z.ROK, z.ROKB,"
                                                          " z.RODZAJ, z.KWOTA, z.ID_ZADANIA FROM PB_BUDZET_J_POZ p"
                                                          " LEFT JOIN PB_ZADANIA_K z ON z.IDD = p.IDD WHERE p.IDSPRAW = :S"),
                                           {{QStringLiteral("S"), v}}});
    conn.commit();
    return all;
}

void BM_IncludeAndRemove(benchmark::State& state)
{
    Setup& s = setup();
    if (!unit_budget::dtmBudzetJ()) {
        state.SkipWithError("the unit plan module did not open");
        return;
    }
    db::Connection& conn = s.dm->DB;
    const bench::Answer before = plansOf(conn, s.versions);
    // One round of a side: the request included, the plans read back (not timed), the request
    // removed, the plans read back again; the round's time.
    struct Round {
        bench::Answer included, removed;
        double seconds = 0;
    };
    const auto round = [&](const std::function<void(int)>& merge) {
        Round r;
        r.seconds = bench::Turns::timed([&] {
            merge(+1);
            conn.commit();
        });
        r.included = plansOf(conn, s.versions);
        r.seconds += bench::Turns::timed([&] {
            merge(-1);
            conn.commit();
        });
        r.removed = plansOf(conn, s.versions);
        return r;
    };
    const auto moduleMerge = [&](int factor) {
        if (factor > 0) s.m().AddWniosekToPlans(s.request);
        else s.m().RemoveWniosekFromPlans(s.request);
    };
    const auto bareSide = [&](int factor) { bench::bareMerge(conn.impl(), s.request, s.resolution, factor, s.user, kPositions); };
    // Each round leaves old record versions behind for the next statements to clean up, so the two
    // sides take turns at going first.
    bench::Turns turns;
    for (auto _ : state) {
        Round ours, bare;
        if (turns.oursFirst()) {
            ours = round(moduleMerge);
            bare = round(bareSide);
        } else {
            bare = round(bareSide);
            ours = round(moduleMerge);
        }
        turns.add(ours.seconds, bare.seconds);
        if (!bench::SameAnswer(state, ours.included, bare.included, "the plans with the request included")) break;
        if (ours.included == before) {
            state.SkipWithError("including the request changed nothing");
            break;
        }
        if (!bench::SameAnswer(state, ours.removed, before, "the module's plans after the removal and before the request")) break;
        if (!bench::SameAnswer(state, bare.removed, before, "the bare plans after the removal and before the request")) break;
    }
    turns.report(state);
    state.SetItemsProcessed(state.iterations() * kPositions * 3 * 2);
}

}  // namespace

BENCHMARK(BM_IncludeAndRemove)->Unit(benchmark::kMillisecond)->Iterations(4);

int main(int argc, char** argv)
{
    ui::ScopedDialogService scoped(&dialogs());
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Widgets, [] { setup(); }, [] {
        while (unit_budget::dtmBudzetJ()) unit_budget::TdtmBudzetJ::ReleaseInstance();
        dictionaries::ReleaseDtmSlwB();
    });
}
