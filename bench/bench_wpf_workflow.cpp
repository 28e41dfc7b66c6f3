// The multi-year requests module on the generated county with multi-year tasks (500 forecast tasks
// with their limits under five resolutions, the last one open): a request of 200 '+Z' items, each
// with changes for 10 years by 3 sources, with the open resolution current.
//  - MoveOverItems: the financing grid and the totals of each of the 200 items, as a move in the
//    item list rebuilds them, against the same sums read through the bare client's statements;
//    the grids' and totals' figures are checked equal.
//  - IncludeExclude: the inclusion of the request into the resolution and its exclusion (two
//    transactions with their locks, checks and re-reads), against the same reads, inserts, updates
//    and deletes through bare db::Statement in one transaction each; after both sides the plan rows
//    of the resolution are checked back where they were, and once before timing the two inclusions
//    are checked to write the same rows.
#include "BareClient.h"
#include "BenchMain.h"
#include "ModuleOnCopy.h"
#include "support/CountyData.h"

#include "multiyear/requests/dtmWnioskiWPI.h"

#include <benchmark/benchmark.h>

using namespace tarvo;

namespace {

constexpr int kItems = 200;
constexpr int kYears = 10;
constexpr int kSources = 3;

test::CountySpec county()
{
    test::CountySpec spec;
    spec.multiYearTasks = 500;
    return spec;
}

QString s(const char* t) { return QString::fromUtf8(t); }

struct Setup {
    const test::County& county;
    bench::ModuleOnCopy m;
    int request = 0;
    int resolution = 0;
    QDate dataRozp;
    std::vector<int> tasks;

    explicit Setup(const test::County& c) : county(c), m(c.path)
    {
        m.start(c.spec.rokb);
        resolution = c.multiYear.empty() ? 0 : c.multiYear.back().id;
        m.dm->qryUchwalyWPF.Locate(s("ID_UCHWALY"), resolution);
        db::Connection& conn = m.dm->DB;
        dataRozp = conn.scalar(s("select DATAROZP from PB_UCHWALY_N where ID_UCHWALY=:U"), {{s("U"), resolution}}).toDate();
        tasks.assign(c.multiYearTasks.begin(), c.multiYearTasks.begin() + std::min<size_t>(kItems, c.multiYearTasks.size()));
        const int unit = conn.scalar(s("select ID_JB from PB_ZADANIA where ID_ZADANIA=:Z"), {{s("Z"), tasks.front()}}).toInt();
        request = conn.scalar(s("insert into PB_WNIOSKI_WPI (ID_WNIOSKU, ID_JB, ROKB, STATUS, PODTYP, NR_W, DATA_W, DATAZATW)"
                                " values (0, :JB, :R, 1, 2, 'B/1', CURRENT_DATE, CURRENT_DATE) returning ID_WNIOSKU"),
                              {{s("JB"), unit}, {s("R"), c.spec.rokb}})
                      .toInt();
        const QStringList cols = conn.columnNames(s("PB_ZADANIA"));
        QStringList copy;
        for (const QString& col : cols)
            copy << (col == QLatin1String("ID_UCHWALY") ? s(":U") : col == QLatin1String("ID_ZHIST") ? s("(select max(ID_ZHIST)+1 from PB_ZADANIA w where w.ID_ZADANIA=:Z)") : col);
        for (int t : tasks) {
            conn.execute(s("insert into PB_ZADANIA (") + cols.join(s(", ")) + s(") select ") + copy.join(s(", ")) +
                             s(" from PB_ZADANIA where ID_ZADANIA=:Z and ID_ZHIST=(select max(ID_ZHIST) from PB_ZADANIA w where w.ID_ZADANIA=:Z"
                               " and w.ID_UCHWALY>=0)"),
                         {{s("U"), -request}, {s("Z"), t}});
            conn.execute(s("insert into PB_WNIOSKI_WPI_ZAD (ID_WNIOSKU, ID_ZADANIA, STAT_KONTR) values (:W, :Z, '+Z')"), {{s("W"), request}, {s("Z"), t}});
            for (int y = 0; y < kYears; ++y)
                for (int k = 0; k < kSources && k < int(c.sources.size()); ++k)
                    conn.execute(s("insert into PB_WNIOSKI_WPI_ZF (ID_WNIOSKU, ID_ZADANIA, ID_ZF, ROK, KWOTA) values (:W, :Z, :F, :R, :K)"),
                                 {{s("W"), request}, {s("Z"), t}, {s("F"), c.sources[size_t(k)]}, {s("R"), QString::number(c.spec.rokb.toInt() + y)},
                                  {s("K"), 100.0 + y + k}});
        }
        conn.commit();
        multiyear::SetWnioskiContext({[this] { return m.dm.get(); }, [] { return true; }, {}, {}});
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty(county()));
    return s;
}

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

// The bare inclusion (sign +1) or exclusion (-1) of the request's changes, one transaction.
void bareApply(Setup& su, int sign)
{
    db::Connection& c = su.m.dm->DB;
    c.scalar(s("select STATUS from PB_WNIOSKI_WPI where ID_WNIOSKU=:W with lock"), {{s("W"), su.request}});
    db::Statement changes(c, s("select ID_ZADANIA, ROK, ID_ZF, cast(KWOTA as numeric(18,4)) from PB_WNIOSKI_WPI_ZF where ID_WNIOSKU=:W"
                               " order by ID_ZADANIA, ROK, ID_ZF"));
    changes.bind(s("W"), su.request);
    changes.execute();
    db::Statement find(c, s("select cast(KWOTA as numeric(18,4)) from PB_ZADANIA_K where ID_ZADANIA=:Z and ROK=:R and ID_ZF=:F and ID_UCHWALY=:U"
                            " and IDD=0 and (RODZAJ='P' or RODZAJ='Z') with lock"));
    db::Statement upd(c, s("update PB_ZADANIA_K set KWOTA=:K, LASTMODIFY=CURRENT_TIMESTAMP where ID_ZADANIA=:Z and ROK=:R and ID_ZF=:F"
                           " and ID_UCHWALY=:U and IDD=0 and (RODZAJ='P' or RODZAJ='Z')"));
    db::Statement del(c, s("delete from PB_ZADANIA_K where ID_ZADANIA=:Z and ROK=:R and ID_ZF=:F and ID_UCHWALY=:U and IDD=0"
                           " and (RODZAJ='P' or RODZAJ='Z')"));
    db::Statement ins(c, s("insert into PB_ZADANIA_K (ID_ZADANIA, ROK, ID_ZF, IDD, ID_UCHWALY, RODZAJ, KWOTA, ROKB, LASTMODIFY)"
                           " values (:Z, :R, :F, 0, :U, 'P', :K, :R, CURRENT_TIMESTAMP)"));
    struct Change {
        QVariant z, r, f;
        Decimal k;
    };
    std::vector<Change> list;
    while (changes.next()) list.push_back({changes.value(0), changes.value(1), changes.value(2), changes.value(3).value<Decimal>()});
    for (const Change& ch : list) {
        if (sign < 0 && ch.k == Decimal(0, 4)) continue;
        for (db::Statement* st : {&find, &upd, &del, &ins}) {
            st->bind(s("Z"), ch.z);
            st->bind(s("R"), ch.r);
            st->bind(s("F"), ch.f);
            st->bind(s("U"), su.resolution);
        }
        find.execute();
        const bool found = find.next();
        const Decimal have = found ? find.value(0).value<Decimal>() : Decimal(0, 4);
        find.close();
        if (sign > 0 && !found) {
            ins.bind(s("K"), QVariant::fromValue(ch.k));
            ins.execute();
        } else if (sign < 0 && have == ch.k) {
            del.execute();
        } else {
            upd.bind(s("K"), QVariant::fromValue(sign > 0 ? have + ch.k : have - ch.k));
            upd.execute();
        }
    }
    c.execute(sign > 0 ? s("update PB_WNIOSKI_WPI set STATUS=9, ID_UCHWALY=:U, DECYZJAJST=CURRENT_DATE, LASTMODIFY=CURRENT_TIMESTAMP where ID_WNIOSKU=:W")
                       : s("update PB_WNIOSKI_WPI set STATUS=1, ID_UCHWALY=null, DECYZJAJST=null, LASTMODIFY=CURRENT_TIMESTAMP where ID_WNIOSKU=:W"),
              sign > 0 ? QVariantMap{{s("U"), su.resolution}, {s("W"), su.request}} : QVariantMap{{s("W"), su.request}});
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
    if (su.county.multiYearTasks.size() < size_t(kItems) || !su.resolution) {
        state.SkipWithError("the county has no multi-year tasks");
        return;
    }
    if (!multiyear::TdtmWnioskiWPI::AcquireInstance()) {
        state.SkipWithError("the module did not open");
        return;
    }
    multiyear::TdtmWnioskiWPI& m = *multiyear::dtmWnioskiWPI();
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

// The bare grid and totals of one item: the plan rows, the stored changes and the four sums.
void bareItem(db::Connection& c, Setup& su, int z, bench::Answer& a)
{
    const QString rok = su.county.spec.rokb;
    db::Statement plan(c, s("select zad.ROK, zad.ID_ZF, sum(cast(zad.KWOTA as numeric(18,4))) from PB_ZADANIA_K zad"
                            " join PB_UCHWALY_N u on (zad.ID_UCHWALY=u.ID_UCHWALY and u.TYPSPR in ('PW','KW')) where zad.IDD=0"
                            " and zad.ID_UCHWALY<>0 and (zad.RODZAJ='P' or zad.RODZAJ='Z') and zad.ROK>=:ROK and u.STATUS=9 and zad.ID_ZADANIA=:Z"
                            " group by zad.ROK, zad.ID_ZF"));
    plan.bind(s("ROK"), rok);
    plan.bind(s("Z"), z);
    plan.execute();
    Decimal planSum(0, 4);
    while (plan.next()) planSum += plan.value(2).value<Decimal>();
    db::Statement ch(c, s("select sum(cast(KWOTA as numeric(18,4))) from PB_WNIOSKI_WPI_ZF where ID_WNIOSKU=:W and ID_ZADANIA=:Z"));
    ch.bind(s("W"), su.request);
    ch.bind(s("Z"), z);
    ch.execute();
    ch.next();
    const Decimal changes = ch.isNull(0) ? Decimal(0, 4) : ch.value(0).value<Decimal>();
    db::Statement limits(c, s("select sum(cast(KWOTA as numeric(18,4))) from PB_ZADANIA_K where (RODZAJ='P' or RODZAJ='Z') and ROK>=:ROK"
                              " and IDD=0 and ID_ZADANIA=:Z and ID_UCHWALY in (select ID_UCHWALY from PB_UCHWALY_N where TYPSPR in ('PW','KW')"
                              " and DATAROZP<=:D)"));
    limits.bind(s("ROK"), rok);
    limits.bind(s("Z"), z);
    limits.bind(s("D"), su.dataRozp);
    limits.execute();
    limits.next();
    const Decimal planyL = limits.isNull(0) ? Decimal(0, 4) : limits.value(0).value<Decimal>();
    a.add(QVariant::fromValue(planSum + changes));
    a.add(QVariant::fromValue(changes));
    a.add(QVariant::fromValue(planyL + changes));
    a.endRow();
}

void MoveOverItems(benchmark::State& state)
{
    Setup& su = setup();
    if (su.county.multiYearTasks.size() < size_t(kItems)) {
        state.SkipWithError("the county has no multi-year tasks");
        return;
    }
    if (!multiyear::TdtmWnioskiWPI::AcquireInstance()) {
        state.SkipWithError("the module did not open");
        return;
    }
    multiyear::TdtmWnioskiWPI& m = *multiyear::dtmWnioskiWPI();
    db::Connection& conn = su.m.dm->DB;
    bench::Turns turns;
    for (auto _ : state) {
        bench::Answer a, b;
        turns.run(
            [&] {
                for (int z : su.tasks) {
                    m.LoadFinancingGrid(multiyear::TItemEditMode::Existing, su.request, z);
                    const multiyear::TTaskTotals t = m.Totals(su.request, z);
                    Decimal po(0, 4);
                    for (const multiyear::TFinRow& r : m.grid.Rows()) po += r.po;
                    Decimal stored(0, 4);
                    for (const multiyear::TFinChange& c : m.stored) stored += c.kwota;
                    a.add(QVariant::fromValue(po));
                    a.add(QVariant::fromValue(stored));
                    a.add(QVariant::fromValue(t.planowaneLimity));
                    a.endRow();
                }
            },
            [&] {
                for (int z : su.tasks) bareItem(conn, su, z, b);
            });
        if (!bench::SameAnswer(state, a, b)) return;
    }
    state.counters["items"] = benchmark::Counter(double(su.tasks.size()));
    turns.report(state);
    multiyear::TdtmWnioskiWPI::ReleaseInstance();
}
BENCHMARK(MoveOverItems)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, bench::App::Widgets, [] { setup(); });
}
