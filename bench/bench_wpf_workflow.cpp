// The multi-year requests module on the generated county with multi-year tasks (500 forecast tasks
// with their limits under five resolutions, the last one open): a request of 200 '+Z' items, each
// with changes for 10 years by 3 sources, with the open resolution current.
//  - MoveOverItems: the financing grid and the totals of each of the 200 items, as a move in the
//    item list rebuilds them, against the same sums read through the bare client's statements;
//    the grids' and totals' figures are checked equal.
//  - IncludeExclude: the inclusion of the request into the resolution and its exclusion (two
//    transactions with their locks, checks and re-reads), against the same changes of the plan rows
//    through one bare MERGE in one transaction each; after both sides the plan rows
//    of the resolution are checked back where they were, and once before timing the two inclusions
//    are checked to write the same rows.
#include "BenchMain.h"
#include "WnioskiBench.h"

using namespace tarvo;

namespace {

using namespace tarvo::bench::wnioski;

Setup& setup() { return SetupOnCounty(500); }

// The plan rows of the resolution: their count and sum.
bench::Answer planRows(db::Connection& conn, int resolution)
{
    db::Statement st(conn, s("select ID_ZADANIA, ROK, ID_ZF, cast(KWOTA as numeric(18,2)) from PB_ZADANIA_K where ID_UCHWALY=:U and IDD=0"
                             " order by ID_ZADANIA, ROK, ID_ZF"));
    st.bind(s("U"), resolution);
    st.execute();
    bench::Answer a;
    while (st.next()) {
        for (int i = 0; i < 4; ++i) a.add(st.value(i));
        a.endRow();
    }
    return a;
}

// The bare inclusion (sign +1) or exclusion (-1) of the request's changes, one transaction, set-based:
// one MERGE driven by the request's changes adds each to its plan row or inserts it (inclusion), or
// deletes the row equal to its change and takes the others back (exclusion), in NUMERIC(18,4) as the
// module adds in Decimal. IDD and RODZAJ as expressions: their indexes (few distinct values) are not
// to drive the look-up of the plan row.
void bareApply(Setup& su, int sign)
{
    db::Connection& c = su.m.dm->DB;
    const QVariantMap wu{{s("W"), su.request}, {s("U"), su.resolution}};
    c.scalar(s("select STATUS from PB_WNIOSKI_WPI where ID_WNIOSKU=:W with lock"), {{s("W"), su.request}});
    const QString merge = s("merge into PB_ZADANIA_K k using (select ID_ZADANIA, ROK, ID_ZF, cast(KWOTA as numeric(18,4)) as KWOTA"
                            " from PB_WNIOSKI_WPI_ZF where ID_WNIOSKU=:W) z on (k.ID_ZADANIA=z.ID_ZADANIA and k.ROK=z.ROK and k.ID_ZF=z.ID_ZF"
                            " and k.ID_UCHWALY=:U and k.IDD+0=0 and (k.RODZAJ||''='P' or k.RODZAJ||''='Z'))");
    if (sign > 0)
        c.execute(merge + s(" when matched then update set k.KWOTA=cast(k.KWOTA as numeric(18,4))+z.KWOTA, k.LASTMODIFY=CURRENT_TIMESTAMP"
                            " when not matched then insert (ID_ZADANIA, ROK, ID_ZF, IDD, ID_UCHWALY, RODZAJ, KWOTA, ROKB, LASTMODIFY)"
                            " values (z.ID_ZADANIA, z.ROK, z.ID_ZF, 0, :U, 'P', z.KWOTA, z.ROK, CURRENT_TIMESTAMP)"),
                  wu);
    else
        c.execute(merge + s(" when matched and z.KWOTA<>0 and cast(k.KWOTA as numeric(18,4))=z.KWOTA then delete"
                            " when matched and z.KWOTA<>0 then update set k.KWOTA=cast(k.KWOTA as numeric(18,4))-z.KWOTA,"
                            " k.LASTMODIFY=CURRENT_TIMESTAMP"),
                  wu);
    c.execute(sign > 0 ? s("update PB_WNIOSKI_WPI set STATUS=9, ID_UCHWALY=:U, DECYZJAJST=CURRENT_DATE, LASTMODIFY=CURRENT_TIMESTAMP where ID_WNIOSKU=:W")
                       : s("update PB_WNIOSKI_WPI set STATUS=1, ID_UCHWALY=null, DECYZJAJST=null, LASTMODIFY=CURRENT_TIMESTAMP where ID_WNIOSKU=:W"),
              sign > 0 ? wu : QVariantMap{{s("W"), su.request}});
    c.commit();
}

bool ours(multiyear::TdtmWnioskiWPI& m, Setup& su, multiyear::TdtmWnioskiWPI::TAction a)
{
    m.qryJB.Locate(s("ID_JB"), su.m.dm->DB.scalar(s("select ID_JB from PB_WNIOSKI_WPI where ID_WNIOSKU=:W"), {{s("W"), su.request}}));
    m.SetStatusFilter({}, true);
    return m.Run(a, su.request);
}

void IncludeExclude(benchmark::State& state)
{
    Setup& su = setup();
    multiyear::TdtmWnioskiWPI* module = AcquireFor(state, su);
    if (!module) return;
    multiyear::TdtmWnioskiWPI& m = *module;
    db::Connection& conn = su.m.dm->DB;
    using A = multiyear::TdtmWnioskiWPI::TAction;
    const bench::Answer before = planRows(conn, su.resolution);
    // Both inclusions write the same rows.
    if (!ours(m, su, A::Include)) {
        state.SkipWithError("the inclusion failed");
        return;
    }
    const bench::Answer oursIncluded = planRows(conn, su.resolution);
    ours(m, su, A::Exclude);
    bareApply(su, +1);
    const bench::Answer bareIncluded = planRows(conn, su.resolution);
    bareApply(su, -1);
    if (!bench::SameAnswer(state, oursIncluded, bareIncluded)) return;

    bench::Turns turns;
    for (auto _ : state) {
        bench::Answer afterOurs, afterBare;
        bool ok = true;
        turns.run(
            [&] { ok = ours(m, su, A::Include) && ours(m, su, A::Exclude); },
            [&] {
                bareApply(su, +1);
                bareApply(su, -1);
            },
            [&] { afterOurs = planRows(conn, su.resolution); }, [&] { afterBare = planRows(conn, su.resolution); });
        if (!ok) {
            state.SkipWithError("an action failed");
            return;
        }
        if (!bench::SameAnswer(state, afterOurs, before) || !bench::SameAnswer(state, afterBare, before)) return;
    }
    state.counters["changes"] = benchmark::Counter(double(kItems * kYears * kSources));
    turns.report(state);
    multiyear::TdtmWnioskiWPI::ReleaseInstance();
}
BENCHMARK(IncludeExclude)->Unit(benchmark::kMillisecond)->Iterations(3);

void MoveOverItems(benchmark::State& state) { MoveOverItemsOf(state, setup()); }
BENCHMARK(MoveOverItems)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, bench::App::Widgets, [] { setup(); });
}
