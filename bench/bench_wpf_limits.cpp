// The multi-year limits' data on the county extended for the forecast: its 60 units, the five
// WPF types, 5 000 forecast tasks and twelve forecast resolutions (eleven adopted, the last one
// open and current) each changing the limits of every unit, unit and type, and task for ten
// years.
//
// Acquire: AcquireInstance (eleven lists; the limit lists and sums of the first unit, type, task
// and contract, each grouped over every resolution as at R) against statements written by hand
// for the same lists through the bare client in the same iteration (the resolutions as at R
// chosen first, then the limits of what is selected; the current version of a task as its
// highest). The answer of both: every row of every list, the filters set aside.
//
// SaveTaskLimit: one save of a task's limit for a year R has a row of (its amounts, the type's
// limit and the tasks' sum read inside the save, R's row updated and committed, the task limits
// and their sums read again) against the bare client running the same reads, update and commit,
// and the two lists as written by hand above. Both write the same amount in an iteration and read
// the same answer back.
#include "BareFetch.h"
#include "BenchMain.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"
#include "support/CountyData.h"

#include "multiyear/limits/dtmLimityWPF.h"
#include "platform/ui/DialogService.h"

#include <benchmark/benchmark.h>

using namespace tarvo;

namespace {

QString s(const char* t) { return QString::fromLatin1(t); }

test::CountySpec limitsCounty()
{
    test::CountySpec spec;
    spec.units = 60;
    spec.positionsPerUnit = 20;
    spec.changeResolutions = 0;
    spec.changesPerUnit = 0;
    spec.openChange = false;
    spec.lastYear = false;
    return spec;
}

constexpr int kTasks = 5000, kResolutions = 12, kYears = 10;

struct Setup {
    const test::County& county;
    bench::ModuleOnCopy m;
    std::vector<int> types, tasks, resolutions;

    explicit Setup(const test::County& c) : county(c), m(c.path)
    {
        seed();
        m.start(c.spec.rokb);
        m.dm->qryUchwalyWPF.Locate(s("ID_UCHWALY"), resolutions.back());
        multiyear::SetLimityContext([this] { return m.dm.get(); });
    }

    void seed()
    {
        auto conn = m.db.connect();
        const int rokb = county.spec.rokb.toInt();
        {
            db::Statement st(*conn, s("select ID from PB_S_TYPY_WPF order by ID"));
            st.execute();
            while (st.next()) types.push_back(st.value(0).toInt());
        }
        for (int i = 0; i < kResolutions; ++i)
            resolutions.push_back(test::AddResolution(*conn,
                                                      {county.spec.rokb, i + 1 < kResolutions ? 9 : 1, s("PW"), 0, QDate(rokb, 1, 10).addDays(20 * i), 1,
                                                       QStringLiteral("WPF/%1").arg(i + 1)},
                                                      s("PB_UCHWALY_N")));
        {
            db::Statement st(*conn, s("insert into PB_ZADANIA (ID_ZADANIA, ID_JB, KOD_Z, NAZWA, STATUS_WPI, ID_ZHIST, DATA_OD, DATA_DO, DATAH_OD,"
                                      " DATAH_DO, ID_UCHWALY, PRZEPLYW, TYP_RF, ZAD_PARENT, ZAD_LEVEL, TYP_WPF) values (0, :JB, :K, :K, 0, 1,"
                                      " :OD, :DO, DATE '2001-01-01', DATE '2080-12-31', 0, 'W', 'R', 0, 1, :T) returning ID_ZADANIA"));
            for (int i = 0; i < kTasks; ++i) {
                st.bindAll({{s("JB"), county.units[size_t(i) % county.units.size()]},
                            {s("K"), QStringLiteral("WPF/%1").arg(i, 5, 10, QLatin1Char('0'))},
                            {s("OD"), QDate(rokb, 1, 1)},
                            {s("DO"), QDate(rokb + kYears - 1, 12, 31)},
                            {s("T"), types[size_t(i / int(county.units.size())) % types.size()]}});
                st.execute();
                st.next();
                tasks.push_back(st.value(0).toInt());
                st.close();
            }
        }
        db::Statement jb(*conn, s("insert into PB_LIMITY_WPF_JB (ID_JB, ID_UCHWALY, ROK, KWOTA) values (:K, :U, :R, :A)"));
        db::Statement typ(*conn, s("insert into PB_LIMITY_WPF_TYP (ID_TYP, ID_JB, ID_UCHWALY, ROK, KWOTA) values (:T, :K, :U, :R, :A)"));
        db::Statement zad(*conn, s("insert into PB_LIMITY_WPF_ZAD (ID_ZADANIA, ID_UCHWALY, ROK, KWOTA) values (:K, :U, :R, :A)"));
        for (int u : resolutions) {
            for (int y = 0; y < kYears; ++y) {
                const QString rok = QString::number(rokb + y);
                for (int unit : county.units) {
                    jb.bindAll({{s("K"), unit}, {s("U"), u}, {s("R"), rok}, {s("A"), 100000000.0}});
                    jb.execute();
                    for (int t : types) {
                        typ.bindAll({{s("T"), t}, {s("K"), unit}, {s("U"), u}, {s("R"), rok}, {s("A"), 10000000.0}});
                        typ.execute();
                    }
                }
                for (size_t i = 0; i < tasks.size(); ++i) {
                    zad.bindAll({{s("K"), tasks[i]}, {s("U"), u}, {s("R"), rok}, {s("A"), double(1000 + i % 100)}});
                    zad.execute();
                }
            }
            conn->commit();
        }
        conn->close();
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty(limitsCounty()));
    return s;
}

std::vector<data::QueryDataSet*> lists(multiyear::TdtmLimityWPF& w)
{
    return {&w.qryZadaniaLimity, &w.qryTypyLimity, &w.qryJBLimity, &w.qrySumaLT, &w.qrySumaLZ, &w.qryZadaniaWPF, &w.qryTypyWPF, &w.qryJB};
}

// The hand-written statements of the lists, in the order of lists(), with the values the module
// holds for what is selected.
std::vector<bench::Bare> handWritten(multiyear::TdtmLimityWPF& w)
{
    // R and the adopted resolutions before it, R's own marked.
    const QString asAtR = s("(select ID_UCHWALY, case when ID_UCHWALY = :R then 1 else 0 end as OWN from PB_UCHWALY_N"
                            " where ID_UCHWALY = :R or (STATUS = 9 and (DATA_U < :D or (DATA_U = :D and KOLEJ_U < :KOL)))) r");
    const QString amount = s("cast(x.KWOTA as numeric(18,2))");
    const QString sums = QStringLiteral("sum(case when r.OWN = 0 then %1 else 0 end), sum(case when r.OWN = 1 and x.KWOTA > 0 then %1 else 0 end),"
                                        " sum(case when r.OWN = 1 and x.KWOTA < 0 then -%1 else 0 end), sum(%1),"
                                        " count(case when r.OWN = 1 then 1 end), max(case when r.OWN = 1 then x.KWOTA end)")
                             .arg(amount);
    const auto list = [&](const char* table, const char* keys, const char* where) {
        return QStringLiteral("select %1, x.ROK, %2 from %3 join %4 x on x.ID_UCHWALY = r.ID_UCHWALY where %5 group by %1, x.ROK")
            .arg(QLatin1String(keys), sums, asAtR, QLatin1String(table), QLatin1String(where));
    };
    const QString current = s("z.ID_UCHWALY >= 0 and z.TYP_WPF is not null and z.ID_ZHIST = (select max(v.ID_ZHIST) from PB_ZADANIA v"
                              " where v.ID_ZADANIA = z.ID_ZADANIA and v.ID_UCHWALY >= 0 and v.TYP_WPF is not null)");
    const QVariantMap& at = w.qryZadaniaLimity.Params();
    const QVariantMap res{{s("R"), at.value(s("IDUCHWALY"))}, {s("D"), at.value(s("DATAU"))}, {s("KOL"), at.value(s("KOLEJ"))}};
    const auto with = [&res](const QVariantMap& q, std::initializer_list<std::pair<const char*, const char*>> names) {
        QVariantMap p = res;
        for (const auto& [mine, theirs] : names) p.insert(QLatin1String(mine), q.value(QLatin1String(theirs)));
        return p;
    };
    return {
        {list("PB_LIMITY_WPF_ZAD", "x.ID_ZADANIA", "x.ID_ZADANIA = :K"), with(w.qryZadaniaLimity.Params(), {{"K", "K"}})},
        {list("PB_LIMITY_WPF_TYP", "x.ID_TYP, x.ID_JB", "x.ID_TYP = :K and x.ID_JB = :JB"), with(w.qryTypyLimity.Params(), {{"K", "K"}, {"JB", "JB"}})},
        {list("PB_LIMITY_WPF_JB", "x.ID_JB", "x.ID_JB = :K"), with(w.qryJBLimity.Params(), {{"K", "K"}})},
        {QStringLiteral("select x.ID_JB, x.ROK, sum(%1) from %2 join PB_LIMITY_WPF_TYP x on x.ID_UCHWALY = r.ID_UCHWALY where x.ID_JB = :JB"
                        " group by x.ID_JB, x.ROK")
             .arg(amount, asAtR),
         with(w.qrySumaLT.Params(), {{"JB", "JB"}})},
        {QStringLiteral("select j.ID_PARENT, z.TYP_WPF, x.ROK, sum(%1) from PB_S_JB j join PB_ZADANIA z on z.ID_JB = j.ID_JB"
                        " join PB_LIMITY_WPF_ZAD x on x.ID_ZADANIA = z.ID_ZADANIA join %2 on r.ID_UCHWALY = x.ID_UCHWALY"
                        " where j.ID_PARENT = :JB and z.TYP_WPF = :TYP and %3 group by j.ID_PARENT, z.TYP_WPF, x.ROK")
             .arg(amount, asAtR, current),
         with(w.qrySumaLZ.Params(), {{"JB", "JB"}, {"TYP", "TYP"}})},
        {s("select z.ID_ZADANIA, z.ID_JB, j.ID_PARENT, z.KOD_Z, z.NAZWA, z.PRZEPLYW, z.DATA_OD, z.DATA_DO, z.TYP_WPF"
           " from PB_ZADANIA z join PB_S_JB j on j.ID_JB = z.ID_JB where ") + current,
         {}},
        {s("select ID, KOD, NAZWA from PB_S_TYPY_WPF where DATA_DO = '2080-12-31'"), {}},
        {s("select ID_JB, KOD_JB, SKROT, NAZWA from PB_S_JB where DKON = '2080-12-31' and ID_PARENT = ID_JB"), {}},
    };
}

// Every row of the lists, whatever is selected.
bench::Answer answerOf(const std::vector<data::QueryDataSet*>& qs)
{
    bench::Answer a;
    for (data::QueryDataSet* q : qs) {
        const bool filtered = q->Filtered();
        q->SetFiltered(false);
        a = a + bench::AnswerOf(*q);
        q->SetFiltered(filtered);
    }
    return a;
}

void Acquire(benchmark::State& state)
{
    Setup& su = setup();
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped(&dialogs);
    if (!multiyear::TdtmLimityWPF::AcquireInstance()) {
        state.SkipWithError("the module did not open");
        return;
    }
    const std::vector<bench::Bare> statements = handWritten(*multiyear::dtmLimityWPF());
    multiyear::TdtmLimityWPF::ReleaseInstance();
    db::Connection& conn = su.m.dm->DB;

    bench::Turns turns;
    bench::Answer ours, bare;
    bool opened = true;
    qint64 rows = 0;
    for (auto _ : state) {
        turns.run([&] { opened = multiyear::TdtmLimityWPF::AcquireInstance(); },
                  [&] {
                      const std::vector<bench::BareRows> fetched = bench::fetchBare(conn, statements);
                      bare = bench::AnswerOf(fetched);
                      rows = 0;
                      for (const bench::BareRows& r : fetched) rows += r.count;
                  },
                  [&] {
                      ours = bench::Answer{};
                      if (multiyear::TdtmLimityWPF* w = multiyear::dtmLimityWPF()) ours = answerOf(lists(*w));
                      multiyear::TdtmLimityWPF::ReleaseInstance();
                  },
                  [&] { conn.commit(); });
        if (!opened) {
            state.SkipWithError("the module did not open");
            return;
        }
        if (!bench::SameAnswer(state, ours, bare)) return;
    }
    state.counters["rows"] = benchmark::Counter(double(rows));
    turns.report(state);
}
BENCHMARK(Acquire)->Unit(benchmark::kMillisecond)->Iterations(5);

void SaveTaskLimit(benchmark::State& state)
{
    Setup& su = setup();
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped(&dialogs);
    if (!multiyear::TdtmLimityWPF::AcquireInstance()) {
        state.SkipWithError("the module did not open");
        return;
    }
    multiyear::TdtmLimityWPF& m = *multiyear::dtmLimityWPF();
    // The first unit's first task of the first type, its second year.
    const int task = su.tasks.front();
    const int unit = su.county.units.front();
    const QString rok = QString::number(su.county.spec.rokb.toInt() + 1);
    if (!m.qryJB.Locate(s("ID_JB"), unit) || !m.qryTypyWPF.Locate(s("ID"), su.types.front()) || !m.qryZadaniaWPF.Locate(s("ID_ZADANIA"), task)
        || !m.qryZadaniaLimity.Locate(s("ROK"), rok)) {
        state.SkipWithError("the task is not listed");
        multiyear::TdtmLimityWPF::ReleaseInstance();
        return;
    }
    db::Connection& conn = m.qryJB.Connection();
    const QVariantMap r{{s("IDUCHWALY"), m.Resolution().id}, {s("DATAU"), m.Resolution().dataU}, {s("KOLEJ"), m.Resolution().kolejU}};
    const auto with = [&r](QVariantMap p) {
        for (auto it = r.cbegin(); it != r.cend(); ++it) p.insert(it.key(), it.value());
        return p;
    };
    const QString asAt = s("(u.ID_UCHWALY = :IDUCHWALY or (u.STATUS = 9 and (u.DATA_U < :DATAU or (u.DATA_U = :DATAU and u.KOLEJ_U < :KOLEJ))))");
    // The task's own amounts, its type's limit for the unit, the unit's tasks of the type.
    const std::vector<bench::Bare> reads{
        {s("select sum(case when u.ID_UCHWALY <> :IDUCHWALY and u.STATUS = 9 then cast(x.KWOTA as numeric(18,2)) else 0 end),"
           " sum(case when u.ID_UCHWALY = :IDUCHWALY then cast(x.KWOTA as numeric(18,2)) else 0 end)"
           " from PB_LIMITY_WPF_ZAD x join PB_UCHWALY_N u on u.ID_UCHWALY = x.ID_UCHWALY where ") + asAt +
             s(" and x.ID_ZADANIA = :K and x.ROK = :ROK"),
         with({{s("K"), task}, {s("ROK"), rok}})},
        {s("select sum(cast(x.KWOTA as numeric(18,2))) from PB_LIMITY_WPF_TYP x join PB_UCHWALY_N u on u.ID_UCHWALY = x.ID_UCHWALY where ") +
             asAt + s(" and x.ID_TYP = :T and x.ID_JB = :JB and x.ROK = :ROK"),
         with({{s("T"), su.types.front()}, {s("JB"), unit}, {s("ROK"), rok}})},
        // Each task once, by its current version.
        {s("select sum(cast(x.KWOTA as numeric(18,2))) from PB_LIMITY_WPF_ZAD x join PB_UCHWALY_N u on u.ID_UCHWALY = x.ID_UCHWALY"
           " join PB_ZADANIA z on z.ID_ZADANIA = x.ID_ZADANIA join PB_S_JB j on j.ID_JB = z.ID_JB where ") +
             asAt + s(" and j.ID_PARENT = :JB and z.TYP_WPF = :T and x.ROK = :ROK and z.ID_UCHWALY >= 0 and not exists (select 1 from PB_ZADANIA w"
                      " where w.ID_ZADANIA = z.ID_ZADANIA and w.ID_ZHIST > z.ID_ZHIST and w.ID_UCHWALY >= 0 and w.TYP_WPF is not null)"),
         with({{s("T"), su.types.front()}, {s("JB"), unit}, {s("ROK"), rok}})},
    };
    const QString update = s("update PB_LIMITY_WPF_ZAD set KWOTA = :A where ID_ZADANIA = :K and ID_UCHWALY = :U and ROK = :ROK");
    const std::vector<data::QueryDataSet*> shown{&m.qryZadaniaLimity, &m.qrySumaLZ};
    // The two lists read again as the yardstick writes them (the task's limits, the tasks' sums).
    const std::vector<bench::Bare> mine = handWritten(m);
    const std::vector<bench::Bare> after{mine[0], mine[4]};

    bench::Turns turns;
    bench::Answer ours, bare;
    bool saved = true;
    int iteration = 0;
    for (auto _ : state) {
        const int amount = 500 + ++iteration;
        turns.run(
            [&] { saved = m.Save({multiyear::TLimitLevel::Task, false, rok, QString::number(amount), s("0")}); },
            [&] {
                db::Connection::Impl& c = conn.impl();
                Firebird::ITransaction* tra = c.requireTransaction();
                for (const bench::Bare& b : reads) {
                    bench::BareStatement st(c, tra, b.sql);
                    st.bindAll(b.params);
                    std::vector<unsigned char> rows;
                    st.fetchRows(tra, rows);
                }
                bench::BareStatement write(c, tra, update);
                write.bindAll({{s("A"), QVariant::fromValue(Decimal::fromInt(amount, 2))}, {s("K"), task}, {s("U"), m.Resolution().id}, {s("ROK"), rok}});
                write.execute(tra);
                conn.commit();
                bare = bench::AnswerOf(bench::fetchBare(conn, after));
            },
            [&] { ours = answerOf(shown); },
            [&] {
                conn.commit();
                // The page read again, as a user does after another desk's change: our save
                // compares with the row as read.
                m.Refresh(multiyear::TLimitLevel::Task, rok);
            });
        if (!saved) {
            state.SkipWithError(dialogs.texts().join(QLatin1Char('|')).toStdString().c_str());
            break;
        }
        if (!bench::SameAnswer(state, ours, bare)) break;
    }
    turns.report(state);
    multiyear::TdtmLimityWPF::ReleaseInstance();
}
BENCHMARK(SaveTaskLimit)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, bench::App::Widgets, [] { setup(); });
}
