#pragma once
// The requests module on a generated county with multi-year tasks: a request of 200 '+Z' items,
// each with changes for 10 years by 3 sources, with the county's open forecast resolution current;
// and the move over its items (financing grid and totals of each) against the same sums read
// through the bare client's statements, the figures checked equal.
#include "BareClient.h"
#include "ModuleOnCopy.h"
#include "support/CountyData.h"

#include "multiyear/requests/dtmWnioskiWPI.h"

#include <benchmark/benchmark.h>

namespace tarvo::bench::wnioski {

constexpr int kItems = 200;
constexpr int kYears = 10;
constexpr int kSources = 3;

inline QString s(const char* t) { return QString::fromUtf8(t); }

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

// The bare grid and totals of one item: the plan rows, the stored changes and the four sums.
inline void bareItem(db::Connection& c, Setup& su, int z, bench::Answer& a)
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

// The request on the county with `tasks` multi-year tasks, set up once per program.
inline Setup& SetupOnCounty(int tasks)
{
    static Setup s(test::CachedCounty([tasks] {
        test::CountySpec spec;
        spec.multiYearTasks = tasks;
        // Enough tasks per unit to hold them all; a smaller county keeps the default.
        spec.tasksPerUnit = std::max(spec.tasksPerUnit, (tasks + spec.units - 1) / spec.units);
        return spec;
    }()));
    return s;
}

// The module acquired for a benchmark; none (the benchmark skipped) without the county's tasks
// and resolution or when the module does not open.
inline multiyear::TdtmWnioskiWPI* AcquireFor(benchmark::State& state, Setup& su)
{
    if (su.county.multiYearTasks.size() < size_t(kItems) || !su.resolution) {
        state.SkipWithError("the county has no multi-year tasks");
        return nullptr;
    }
    if (!multiyear::TdtmWnioskiWPI::AcquireInstance()) {
        state.SkipWithError("the module did not open");
        return nullptr;
    }
    return multiyear::dtmWnioskiWPI();
}

inline void MoveOverItemsOf(benchmark::State& state, Setup& su)
{
    multiyear::TdtmWnioskiWPI* module = AcquireFor(state, su);
    if (!module) return;
    multiyear::TdtmWnioskiWPI& m = *module;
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

}  // namespace tarvo::bench::wnioski
