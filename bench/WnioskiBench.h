/*
 * SetupOnCounty builds one Setup, which connects a database copy, stores the request with its
 * items and amounts, and gives the module its context; only then can AcquireFor open the module.
 * MoveOverItemsOf runs the module and BareItem over the same tasks in each iteration, and both
 * write into an Answer of their own in the same field order. Both sides also pass their totals
 * through addTotals, and BareItem computes its totals with the module's ComputeTotals, so for the
 * totals the comparison checks the sums read from the database rather than the formula.
 */
#pragma once
// The requests module on a generated county with multi-year tasks: a request of 200 '+Z' items,
// each with changes for 10 years by 3 sources, with the county's open forecast resolution current;
// and the move over its items (financing grid and totals of each) against two statements an item
// written by hand through the bare client, every grid row and total checked equal.
#include "BareClient.h"
#include "ModuleOnCopy.h"
#include "support/CountyData.h"

#include "multiyear/requests/dtmWnioskiWPI.h"

#include <benchmark/benchmark.h>

namespace tarvo::bench::wnioski {

// This is both the most tasks Setup takes and the fewest the county must have for AcquireFor to go
// on.
constexpr int kItems = 200;
constexpr int kYears = 10;
constexpr int kSources = 3;

inline QString s(const char* t) { return QString::fromUtf8(t); }

// The context set at the end of the constructor captures this, so a Setup must stay at its address
// for as long as the module may ask for its data module. The county is held by reference and must
// outlive it too.
struct Setup {
    const test::County& county;
    bench::ModuleOnCopy m;
    int request = 0;
    int resolution = 0;
    QDate dataRozp;
    std::vector<int> tasks;

    explicit Setup(const test::County& c) : county(c), m(c.path)
    {
        // The data module is null until start has run, so this comes before every use of m.dm. No
        // user is passed, so no rights are opened.
        m.start(c.spec.rokb);
        // The last resolution of the county is the one made current; 0 marks a county without one,
        // which AcquireFor turns into a skipped benchmark.
        resolution = c.multiYear.empty() ? 0 : c.multiYear.back().id;
        m.dm->qryUchwalyWPF.Locate(s("ID_UCHWALY"), resolution);
        db::Connection& conn = m.dm->DB;
        dataRozp = conn.scalar(s("select DATAROZP from PB_UCHWALY_N where ID_UCHWALY=:U"), {{s("U"), resolution}}).toDate();
        tasks.assign(c.multiYearTasks.begin(), c.multiYearTasks.begin() + std::min<size_t>(kItems, c.multiYearTasks.size()));
        const int unit = conn.scalar(s("select ID_JB from PB_ZADANIA where ID_ZADANIA=:Z"), {{s("Z"), tasks.front()}}).toInt();
        // The id is read back through RETURNING and used from here on, not the 0 that is inserted.
        request = conn.scalar(s("insert into PB_WNIOSKI_WPI (ID_WNIOSKU, ID_JB, ROKB, STATUS, PODTYP, NR_W, DATA_W, DATAZATW)"
                                " values (0, :JB, :R, 1, 2, 'B/1', CURRENT_DATE, CURRENT_DATE) returning ID_WNIOSKU"),
                              {{s("JB"), unit}, {s("R"), c.spec.rokb}})
                      .toInt();
        // Column names are read from the database so that the copied task rows carry all columns,
        // whatever the table holds; just the two that give the row its place in the history are
        // replaced.
        const QStringList cols = conn.columnNames(s("PB_ZADANIA"));
        QStringList copy;
        for (const QString& col : cols)
            copy << (col == QLatin1String("ID_UCHWALY") ? s(":U") : col == QLatin1String("ID_ZHIST") ? s("(select max(ID_ZHIST)+1 from PB_ZADANIA w where w.ID_ZADANIA=:Z)") : col);
        // The request keeps its own version of each task under the negated request id. With
        // request 57 and a newest history number of 3, the copy gets ID_UCHWALY -57 and ID_ZHIST
        // 4. The source is the newest row with ID_UCHWALY of 0 or more, so a version held by
        // another request is not copied.
        for (int t : tasks) {
            conn.execute(s("insert into PB_ZADANIA (") + cols.join(s(", ")) + s(") select ") + copy.join(s(", ")) +
                             s(" from PB_ZADANIA where ID_ZADANIA=:Z and ID_ZHIST=(select max(ID_ZHIST) from PB_ZADANIA w where w.ID_ZADANIA=:Z"
                               " and w.ID_UCHWALY>=0)"),
                         {{s("U"), -request}, {s("Z"), t}});
            conn.execute(s("insert into PB_WNIOSKI_WPI_ZAD (ID_WNIOSKU, ID_ZADANIA, STAT_KONTR) values (:W, :Z, '+Z')"), {{s("W"), request}, {s("Z"), t}});
            // Amounts run from 100 (first year, first source) to 100 + 9 + 2 = 111 (tenth year,
            // third source), so they are increases throughout. A county with fewer than three
            // sources gets fewer rows.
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

// The yardstick of a move to an item, written by hand for the same answer through the bare client:
// the financing grid in one statement (the plan's sums by year and source, while the task is on
// offer, beside the request's stored changes, with the sources' names) and the totals in another
// (the task's row as the request holds it and its five sums), both prepared once.
class BareItem {
public:
    BareItem(db::Connection& conn, Setup& su) : c_(conn.impl())
    {
        Firebird::ITransaction* tra = c_.requireTransaction();
        // Each half of the union puts 0 in the other's amount column, and the grouping then joins
        // them: a plan of 500 and a change of 100 for one year and source become one row with 500
        // and 100. A source found on one side alone still gets its row. The newest history row is
        // sought among ID_UCHWALY of 0 or more, otherwise the request's own copy would be taken
        // for it.
        grid_ = std::make_unique<BareStatement>(
            c_, tra,
            s("select g.ROK, g.ID_ZF, zf.KOD_ZRFIN, zf.SKROT, zf.NAZWA, sum(g.W_PLANIE), sum(g.ZMIANA) from ("
              "select k.ROK, k.ID_ZF, cast(k.KWOTA as numeric(18,4)) as W_PLANIE, cast(0 as numeric(18,4)) as ZMIANA"
              " from PB_ZADANIA_K k join PB_UCHWALY_N u on u.ID_UCHWALY = k.ID_UCHWALY"
              " where k.ID_ZADANIA = :Z and k.IDD = 0 and k.RODZAJ in ('P', 'Z') and k.ROK >= :ROK and k.ID_UCHWALY <> 0"
              " and u.TYPSPR in ('PW', 'KW') and u.STATUS = 9"
              " and exists (select 1 from PB_ZADANIA z where z.ID_ZADANIA = :Z and z.TYP_WPF is not null and z.ZAD_LEVEL = 1"
              " and :NOW between z.DATA_OD and z.DATA_DO"
              " and z.ID_ZHIST = (select max(w.ID_ZHIST) from PB_ZADANIA w where w.ID_ZADANIA = :Z and w.ID_UCHWALY >= 0))"
              " union all select w.ROK, w.ID_ZF, 0, cast(w.KWOTA as numeric(18,4)) from PB_WNIOSKI_WPI_ZF w"
              " where w.ID_WNIOSKU = :W and w.ID_ZADANIA = :Z) g join PB_S_ZRFIN zf on zf.ID_ZRFIN = g.ID_ZF"
              " group by 1, 2, 3, 4, 5 order by 1, 3"));
        // Columns 3 to 7 are the five sums, and item() reads them by position. Column 7 is the
        // part of column 6 whose source code, not source id, has a limit in the budget year, from
        // the plan or from this request. The final condition picks the task row that Setup stored
        // under the negated request id.
        totals_ = std::make_unique<BareStatement>(
            c_, tra,
            s("select z.DATA_OD, z.DATA_DO, z.WARTOSC_K,"
              " (select sum(cast(k.KWOTA as numeric(18,4))) from PB_ZADANIA_K k where k.ID_ZADANIA = :Z and k.IDD = 0 and k.RODZAJ = 'U'"
              " and k.ROK < :ROK),"
              " (select sum(cast(k.KWOTA as numeric(18,4))) from PB_ZADANIA_K k where k.ID_ZADANIA = :Z and k.IDD = 0"
              " and k.RODZAJ in ('P', 'Z') and k.ROK >= :ROK and k.ID_UCHWALY in (select u.ID_UCHWALY from PB_UCHWALY_N u"
              " where u.TYPSPR in ('PW', 'KW') and u.DATAROZP <= :D)),"
              " (select sum(cast(w.KWOTA as numeric(18,4))) from PB_WNIOSKI_WPI_ZF w where w.ID_WNIOSKU = :W and w.ID_ZADANIA = :Z),"
              " (select sum(cast(zk.KWOTA as numeric(18,4))) from PB_BUDZET_J_POZ poz join PB_BUDZET_J bj on bj.IDSPRAW = poz.IDSPRAW"
              " join PB_ZADANIA_K zk on zk.IDD = poz.IDD and zk.ID_ZADANIA = poz.ID_ZADANIA"
              " where poz.ID_ZADANIA = :Z and bj.ROK = :ROK and bj.STATUS = 9 and bj.ID_JB = :JB),"
              // ... of those the amounts of source codes with a limit of the budget year
              " (select sum(cast(zk.KWOTA as numeric(18,4))) from PB_BUDZET_J_POZ poz join PB_BUDZET_J bj on bj.IDSPRAW = poz.IDSPRAW"
              " join PB_ZADANIA_K zk on zk.IDD = poz.IDD and zk.ID_ZADANIA = poz.ID_ZADANIA join PB_S_ZRFIN bz on bz.ID_ZRFIN = zk.ID_ZF"
              " where poz.ID_ZADANIA = :Z and bj.ROK = :ROK and bj.STATUS = 9 and bj.ID_JB = :JB"
              " and (exists (select 1 from PB_ZADANIA_K k join PB_S_ZRFIN lz on lz.ID_ZRFIN = k.ID_ZF where k.ID_ZADANIA = :Z and k.IDD = 0"
              " and k.RODZAJ in ('P', 'Z') and k.ROK = :ROK and lz.KOD_ZRFIN = bz.KOD_ZRFIN and k.ID_UCHWALY in (select u.ID_UCHWALY"
              " from PB_UCHWALY_N u where u.TYPSPR in ('PW', 'KW') and u.DATAROZP <= :D))"
              " or exists (select 1 from PB_WNIOSKI_WPI_ZF w join PB_S_ZRFIN wz on wz.ID_ZRFIN = w.ID_ZF where w.ID_WNIOSKU = :W"
              " and w.ID_ZADANIA = :Z and w.ROK = :ROK and wz.KOD_ZRFIN = bz.KOD_ZRFIN)))"
              " from PB_ZADANIA z where z.ID_ZADANIA = :Z and z.ID_UCHWALY = :U"));
        // One map serves both statements, though neither uses all of its names; item() changes Z
        // alone. The current date is taken once here and stays the same for the whole run.
        params_ = {{s("ROK"), su.county.spec.rokb}, {s("W"), su.request}, {s("U"), -su.request}, {s("D"), su.dataRozp},
                   {s("JB"), conn.scalar(s("select ID_JB from PB_WNIOSKI_WPI where ID_WNIOSKU=:W"), {{s("W"), su.request}})},
                   {s("NOW"), QDate::currentDate()}};
        conn.commit();
    }

    // The item's grid rows and totals into the answer; the rows fetched whole first, decoded after.
    void item(int z, Answer& a)
    {
        // The transaction is asked for on each call, because the one used for preparing was
        // committed in the constructor and each pass over the items ends with a commit.
        Firebird::ITransaction* tra = c_.requireTransaction();
        params_.insert(s("Z"), z);
        grid_->bindAll(params_);
        grid_->fetchRows(tra, gridRows_);
        totals_->bindAll(params_);
        totals_->fetchRows(tra, totalRows_);
        // The fetched rows lie end to end in one buffer, each as long as the statement's output
        // record, so the loop steps by that length and an empty result adds no rows.
        const size_t g = grid_->outBuf.size();
        for (size_t at = 0; at + g <= gridRows_.size(); at += g) {
            const unsigned char* row = gridRows_.data() + at;
            // Values pass through double, so they are rounded back to the four decimals of the SQL
            // casts before any arithmetic or comparison.
            const Decimal plan = Decimal::fromDoubleHalfEven(grid_->value(row, 5).toDouble(), 4);
            const Decimal change = Decimal::fromDoubleHalfEven(grid_->value(row, 6).toDouble(), 4);
            a.add(grid_->value(row, 0).toString().trimmed());
            a.add(grid_->value(row, 1).toInt());
            for (unsigned i = 2; i < 5; ++i) a.add(grid_->value(row, i).toString().trimmed());
            a.add(plan.toString());
            // The signed change is split into an increase and a decrease, neither negative. With a
            // plan of 500, a change of -40 gives 0, 40 and 460 after the change; a change of 100
            // gives 100, 0 and 600.
            a.add((change > Decimal(0, 4) ? change : Decimal(0, 4)).toString());
            a.add((change < Decimal(0, 4) ? -change : Decimal(0, 4)).toString());
            a.add((plan + change).rescaled(4).toString());
            a.endRow();
        }
        // The totals are read from the first row without a check for an empty result, which relies
        // on Setup having stored a row for each task.
        const unsigned char* t = totalRows_.data();
        const auto sum = [&](unsigned i) { return Decimal::fromDoubleHalfEven(totals_->value(t, i).toDouble(), 4); };
        // The budget sum is handed over in two parts, with and without a limit: if column 6 is 900
        // and column 7 is 650, they are 650 and 250.
        const multiyear::TTaskTotals x =
            multiyear::ComputeTotals(true, totals_->value(t, 0).toDate(), totals_->value(t, 1).toDate(), sum(2), sum(3), sum(4), sum(5),
                                     {{QString(), sum(7), true}, {QString(), sum(6) - sum(7), false}});
        addTotals(a, x);
    }

    // Sharing this between the two sides keeps the order and text form of the totals identical.
    static void addTotals(Answer& a, const multiyear::TTaskTotals& x)
    {
        for (const QString& v : {x.dataOd, x.dataDo, x.wartoscK.toString(), x.nakLatUbieglych.toString(), x.planowaneLimity.toString(),
                                 x.budzetRokBiezacy.toString(), x.lacznieKoszty.toString(), x.roznica.toString()})
            a.add(v);
        a.endRow();
    }

private:
    db::Connection::Impl& c_;
    std::unique_ptr<BareStatement> grid_, totals_;
    QVariantMap params_;
    std::vector<unsigned char> gridRows_, totalRows_;
};

// The request on the county with `tasks` multi-year tasks, set up once per program.
inline Setup& SetupOnCounty(int tasks)
{
    // The static is built on the first call, so a later call with another number of tasks gets the
    // first Setup back.
    static Setup s(test::CachedCounty([tasks] {
        // The tasks per unit are rounded up: 1000 tasks over 30 units need (1000 + 29) / 30 = 34
        // each, where plain division would give 33 and room for only 990.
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
    // Checked before the module is acquired, so this way out leaves nothing to release.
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
    // Both statements are prepared here, outside the loop, so an iteration only binds and fetches.
    BareItem bare(conn, su);
    bench::Turns turns;
    for (auto _ : state) {
        bench::Answer a, b;
        turns.run(
            [&] {
                for (int z : su.tasks) {
                    // The load has to come before the rows are read, since the module keeps one
                    // grid and the next item replaces its contents.
                    m.LoadFinancingGrid(multiyear::TItemEditMode::Existing, su.request, z);
                    const multiyear::TTaskTotals t = m.Totals(su.request, z);
                    for (const multiyear::TFinRow& r : m.grid.Rows()) {
                        a.add(r.rok);
                        a.add(r.idZrfin);
                        a.add(r.kod);
                        a.add(r.skrot);
                        a.add(r.nazwa);
                        for (const Decimal& d : {r.plan, r.zw, r.zm, r.po}) a.add(d.rescaled(4).toString());
                        a.endRow();
                    }
                    BareItem::addTotals(a, t);
                }
            },
            [&] {
                for (int z : su.tasks) bare.item(z, b);
                // The commit belongs to the bare side's turn and closes the transaction its items
                // shared.
                conn.commit();
            });
        // The comparison stands outside both lambdas, and the first difference ends the benchmark.
        if (!bench::SameAnswer(state, a, b, "the items' grids and totals")) return;
    }
    // This is a plain count, not a rate; dividing a turn's time by it gives the time for one item.
    state.counters["items"] = benchmark::Counter(double(su.tasks.size()));
    turns.report(state);
    multiyear::TdtmWnioskiWPI::ReleaseInstance();
}

}  // namespace tarvo::bench::wnioski
