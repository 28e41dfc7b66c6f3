// The investment plan data module on the generated county with multi-year tasks (500 forecast
// tasks in two versions, limit changes for six years by three sources under five resolutions, the
// group split, costs incurred, and their plan positions' financing rows): AcquireInstance with the
// year's last (open) forecast resolution current, against the same statements with the same
// values fetched through the bare client in the same iteration. Both answers (every row of every
// dataset the module opens) are checked equal; the module is released untimed after its turn.
//
// PostLimit: one save of a limits line of the investment plan window (R's change row written and
// committed, then the per-task sums, R's change rows, the limits lines and the yearly sums read
// again) against the bare client's check, update, commit and the same four statements. Both sides
// write the same amount in an iteration, so both read the same answer, checked equal.
//
// MoveInTaskList: one move to the next task of the task list, the task page's details read again,
// against the same details written by hand for that task through the bare client.
//
// BuildUndertakings: the list of undertakings of the forecast (every task of the five WPF types,
// no filter) read and built, against statements written by hand for the same rows through the
// bare client, which merges the fetched rows itself in flat open-addressed tables keyed by whole
// numbers (tasks by id; source rows by task, year and source id), reading the ids and amounts
// straight from the fetched bytes and no text until the answer is built; the unit plans' amounts
// it takes, as the list does, from what the module holds since it opened. The answer of both,
// built after the turns: every source row of the list with its task's columns.
#include "BareFetch.h"
#include "BenchMain.h"
#include "ModuleOnCopy.h"
#include "support/CountyData.h"

#include "multiyear/investments/UndertakingsRead.h"
#include "multiyear/investments/WpiEdits.h"
#include "multiyear/investments/dtmWPI.h"
#include "platform/ui/DialogService.h"

#include <benchmark/benchmark.h>
#include <optional>

using namespace tarvo;
using BareStatementRef = const bench::BareStatement*;

namespace {

test::CountySpec wpiCounty()
{
    test::CountySpec spec;
    spec.multiYearTasks = 500;
    return spec;
}

struct Setup {
    const test::County& county;
    bench::ModuleOnCopy m;

    explicit Setup(const test::County& c) : county(c), m(c.path)
    {
        m.start(c.spec.rokb);
        if (!c.multiYear.empty()) m.dm->qryUchwalyWPF.Locate(QStringLiteral("ID_UCHWALY"), c.multiYear.back().id);
        multiyear::SetWpiContext({[this] { return m.dm.get(); }, [] { return false; }});
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty(wpiCounty()));
    return s;
}

// The datasets the module opens, in its order.
std::vector<data::QueryDataSet*> opened(multiyear::TdtmWPI& w)
{
    return {&w.qryLimityZ, &w.qryPlanySuma, &w.qryNakPoniesioneSuma, &w.qryBudzetJSuma, &w.qryListZadWPI, &w.qryZmianyL,
            &w.qryPlanyL, &w.qryPlanySumaLata, &w.qryNakPoniesione, &w.qryNakPoniesioneLata, &w.qryBudzetJ, &w.qrySlGrPar,
            &w.qryGrParZmiany, &w.qryGrParPlany, &w.qryGrParSumaLata, &w.qryGrParSuma, &w.qryTypyWPF};
}

// Each dataset's statement with its values, the details' keys from the list's first row.
std::vector<bench::Bare> statementsOf(multiyear::TdtmWPI& w)
{
    std::vector<bench::Bare> out;
    for (data::QueryDataSet* q : opened(w)) {
        QVariantMap params = q->Params();
        if (data::DataSet* master = q->MasterSource())
            for (const char* key : {"ID_ZADANIA", "ID_JB"})
                if (q->Sql().contains(QLatin1Char(':') + QLatin1String(key))) params.insert(QLatin1String(key), master->FieldByName(key).Value());
        // Only the names the statement uses.
        QVariantMap used;
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            if (q->Sql().contains(QLatin1Char(':') + it.key(), Qt::CaseInsensitive)) used.insert(it.key(), it.value());
        out.push_back({q->Sql(), used});
    }
    return out;
}

void Acquire(benchmark::State& state)
{
    Setup& s = setup();
    if (s.county.multiYearTasks.size() != 500 || s.county.multiYear.size() != 5) {
        state.SkipWithError("the county has no multi-year tasks");
        return;
    }
    // The statements as the module gives them, taken once.
    if (!multiyear::TdtmWPI::AcquireInstance()) {
        state.SkipWithError("the module did not open");
        return;
    }
    const std::vector<bench::Bare> statements = statementsOf(*multiyear::dtmWPI());
    const qint64 listed = multiyear::dtmWPI()->qryListZadWPI.RecordCount();
    multiyear::TdtmWPI::ReleaseInstance();
    db::Connection& conn = s.m.dm->DB;

    bench::Turns turns;
    std::vector<bench::Answer> ours, bare;
    bool opened_ = true;
    for (auto _ : state) {
        turns.run(
            [&] { opened_ = multiyear::TdtmWPI::AcquireInstance(); },
            [&] {
                const std::vector<bench::BareRows> rows = bench::fetchBare(conn, statements);
                bare.clear();
                for (const bench::BareRows& r : rows) bare.push_back(bench::AnswerOf(*r.statement, r.rows));
            },
            [&] {
                ours.clear();
                if (multiyear::TdtmWPI* w = multiyear::dtmWPI()) {
                    w->qryListZadWPI.First();
                    for (data::QueryDataSet* q : opened(*w)) ours.push_back(bench::AnswerOf(*q));
                }
                multiyear::TdtmWPI::ReleaseInstance();
            },
            [&] { conn.commit(); });
        if (!opened_) {
            state.SkipWithError("the module did not open");
            return;
        }
        if (ours.size() != bare.size()) {
            state.SkipWithError("the module opened other datasets");
            return;
        }
        for (size_t i = 0; i < ours.size(); ++i)
            if (!bench::SameAnswer(state, ours[i], bare[i])) return;
    }
    state.counters["tasks_listed"] = benchmark::Counter(double(listed));
    turns.report(state);
}
BENCHMARK(Acquire)->Unit(benchmark::kMillisecond)->Iterations(5);

// A dataset's statement with the values it was read with (the master's key included).
bench::Bare statementOf(data::QueryDataSet& q)
{
    QVariantMap used;
    QVariantMap params = q.Params();
    if (data::DataSet* master = q.MasterSource())
        for (const char* key : {"ID_ZADANIA", "ID_JB"})
            if (q.Sql().contains(QLatin1Char(':') + QLatin1String(key))) params.insert(QLatin1String(key), master->FieldByName(key).Value());
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (q.Sql().contains(QLatin1Char(':') + it.key(), Qt::CaseInsensitive)) used.insert(it.key(), it.value());
    return {q.Sql(), used};
}

// The module held for one benchmark, its messages answered by script. open() skips the
// benchmark where the county has no multi-year tasks or the module does not open.
struct HeldModule {
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped{&dialogs};
    std::optional<multiyear::TDtmWPIHolder> hold;

    bool open(benchmark::State& state, const Setup& s)
    {
        if (s.county.multiYearTasks.size() != 500 || s.county.multiYear.size() != 5) {
            state.SkipWithError("the county has no multi-year tasks");
            return false;
        }
        hold.emplace();
        if (!*hold) {
            state.SkipWithError("the module did not open");
            return false;
        }
        return true;
    }
};

void PostLimit(benchmark::State& state)
{
    Setup& s = setup();
    HeldModule held;
    if (!held.open(state, s)) return;
    multiyear::TdtmWPI& m = *multiyear::dtmWPI();
    // A task with R's change row on one of its lines.
    int task = 0;
    QString rok, rokb;
    int zf = 0;
    // (R's only row of that year and source, so that both sides write the same row.)
    for (int id : s.county.multiYearTasks) {
        if (!m.qryListZadWPI.Locate(QStringLiteral("ID_ZADANIA"), id)) continue;
        data::DataSet& z = m.qryZmianyL;
        const int rokField = z.FieldByName("ROK").Index(), zfField = z.FieldByName("ID_ZF").Index();
        for (int i = 0; i < z.RecordCount() && !task; ++i) {
            int same = 0;
            for (int j = 0; j < z.RecordCount(); ++j)
                if (z.ValueAt(j, rokField) == z.ValueAt(i, rokField) && z.ValueAt(j, zfField) == z.ValueAt(i, zfField)) ++same;
            if (same != 1) continue;
            task = id;
            rok = z.ValueAt(i, rokField).toString().trimmed();
            rokb = z.ValueAt(i, z.FieldByName("ROKB").Index()).toString().trimmed();
            zf = z.ValueAt(i, zfField).toInt();
        }
        if (task) break;
    }
    if (!task) {
        state.SkipWithError("no task with a change row of the resolution");
        return;
    }
    db::Connection& conn = m.Main().DB;
    const QVariantMap key{{QStringLiteral("Z"), task}, {QStringLiteral("ROK"), rok}, {QStringLiteral("ZF"), zf},
                          {QStringLiteral("U"), m.IdUchwaly()}, {QStringLiteral("ROKB"), rokb}};
    const QString count = QStringLiteral("select count(ID_ZADANIA) from PB_ZADANIA_K where IDD = 0 and RODZAJ in ('P', 'Z') and ROK = :ROK"
                                         " and ID_ZF = :ZF and ID_ZADANIA = :Z");
    const QString update = QStringLiteral("update PB_ZADANIA_K set KWOTA = :K, LASTMODIFY = current_timestamp, LASTOPERMOD = 0"
                                          " where ID_ZADANIA = :Z and ROK = :ROK and ID_ZF = :ZF and ID_UCHWALY = :U and IDD = 0"
                                          " and RODZAJ in ('P', 'Z') and ROKB = :ROKB");
    const std::vector<data::QueryDataSet*> shown{&m.qryPlanySuma, &m.qryZmianyL, &m.qryPlanyL, &m.qryPlanySumaLata};
    std::vector<bench::Bare> reads;
    for (data::QueryDataSet* q : shown) reads.push_back(statementOf(*q));
    // Each side's write stamps its own time: R's change rows are compared without it.
    QStringList changeFields;
    for (int f = 0; f < m.qryZmianyL.FieldCount(); ++f)
        if (m.qryZmianyL.FieldAt(f).Kind() == data::FieldKind::Data && m.qryZmianyL.FieldAt(f).FieldName() != QLatin1String("LASTMODIFY"))
            changeFields << m.qryZmianyL.FieldAt(f).FieldName();
    reads[1].sql.replace(QStringLiteral(" k.LASTMODIFY,"), QString());

    bench::Turns turns;
    bench::Answer ours, bare;
    int iteration = 0;
    bool saved = true;
    for (auto _ : state) {
        const Decimal amount = Decimal::fromInt(1000 + ++iteration, 2);
        const multiyear::TLimitLine line{rok, zf, amount, Decimal(0, 2)};
        turns.run(
            [&] { saved = multiyear::SaveLimit(m, task, line, line) == multiyear::TWpiSave::Saved; },
            [&] {
                db::Connection::Impl& c = conn.impl();
                Firebird::ITransaction* tra = c.requireTransaction();
                bench::BareStatement check(c, tra, count);
                check.bindAll(key);
                std::vector<unsigned char> rows;
                check.fetchRows(tra, rows);
                bench::BareStatement write(c, tra, update);
                QVariantMap values = key;
                values.insert(QStringLiteral("K"), QVariant::fromValue(amount));
                write.bindAll(values);
                write.execute(tra);
                conn.commit();
                bare = bench::AnswerOf(bench::fetchBare(conn, reads));
            },
            [&] {
                ours = bench::Answer{};
                for (data::QueryDataSet* q : shown)
                    ours = ours + (q == &m.qryZmianyL ? bench::AnswerOf(*q, changeFields) : bench::AnswerOf(*q));
            },
            // The page reads the yardstick's write before ours writes over it again.
            [&] {
                conn.commit();
                multiyear::RefreshLimits(m);
            });
        if (!saved) {
            state.SkipWithError(held.dialogs.texts().join(QLatin1Char('|')).toStdString().c_str());
            return;
        }
        if (!bench::SameAnswer(state, ours, bare)) return;
    }
    turns.report(state);
}
BENCHMARK(PostLimit)->Unit(benchmark::kMillisecond)->Iterations(9);

// The resolutions whose rows count as at R (alias r): the mode's kinds dated on or before R, R
// itself always among them.
const char* const kCounted =
    " join (select s.ID_UCHWALY from PB_UCHWALY_N s where s.TYPSPR in (:TYPSPR1, :TYPSPR2)"
    " and (s.DATAROZP <= :DATAROZP or s.ID_UCHWALY = :IDUCHWALY)) r on r.ID_UCHWALY = k.ID_UCHWALY";

// The as-at columns over an amount: before R, R's increases and decreases, after R.
QString handSums(const char* amount)
{
    const QString v = QStringLiteral("cast(k.%1 as numeric(18,2))").arg(QLatin1String(amount));
    const QString przed = QStringLiteral("sum(case when k.ID_UCHWALY = :IDUCHWALY then 0 else %1 end)").arg(v);
    const QString zw = QStringLiteral("sum(case when k.ID_UCHWALY = :IDUCHWALY and %1 >= 0 then %1 else 0 end)").arg(v);
    const QString zm = QStringLiteral("sum(case when k.ID_UCHWALY = :IDUCHWALY and %1 < 0 then -%1 else 0 end)").arg(v);
    return QStringLiteral("%1, %2, %3, %1 + %2 - %3").arg(przed, zw, zm);
}

// The task page's details written by hand for one task (:Z, its unit :J): every statement goes to
// the task's own rows through the key, in the datasets' column order (without the time of the last
// change, which each side's reading of a timestamp gives in its own form).
std::vector<QString> handDetails(multiyear::TWpiMode mode)
{
    const QString own = QStringLiteral(" from PB_ZADANIA_K k");
    const QString ownWhere = QStringLiteral(" where k.ID_ZADANIA = :Z and k.IDD = 0");
    const QString limits = QStringLiteral(" and k.RODZAJ in ('P', 'Z') and k.ROK >= :ROK");
    const QString costs = QStringLiteral(" and k.RODZAJ = 'U' and k.ROK < :ROK");
    const QString cast = QStringLiteral("cast(k.KWOTA as numeric(18,2))");
    const QString gcast = QStringLiteral("cast(k.WARTOSC as numeric(18,2))");
    const QString zf = QStringLiteral(" left join PB_S_ZRFIN zf on zf.ID_ZRFIN = k.ID_ZF");
    const QString task = mode == multiyear::TWpiMode::Wpf ? QStringLiteral("z.TYP_WPF is not null") : QStringLiteral("z.STATUS_WPI = 1");
    return {
        // costs incurred, by year
        QStringLiteral("select k.ID_ZADANIA, k.ROK, k.ROKB, k.ID_ZF, k.IDD, k.ID_UCHWALY, %1, %1, k.KWOTA, k.DATA, k.LASTOPERMOD,"
                       " k.RODZAJ, zf.KOD_ZRFIN, zf.SKROT, zf.NAZWA")
                .arg(cast) + own + zf + ownWhere + costs,
        QStringLiteral("select k.ROK, sum(%1)").arg(cast) + own + ownWhere + costs + QStringLiteral(" group by 1"),
        // the limits by source before R, R's changes, the yearly sums
        QStringLiteral("select k.ROK, k.ID_ZF, zf.KOD_ZRFIN, zf.SKROT, zf.NAZWA, sum(case when k.ID_UCHWALY = :IDUCHWALY then 0 else %1 end),"
                       " -1.0, -1.0, -1.0")
                .arg(cast) + own + QLatin1String(kCounted) + zf + ownWhere + limits + QStringLiteral(" group by 1, 2, 3, 4, 5"),
        QStringLiteral("select k.ID_ZADANIA, k.ROK, k.ROKB, k.ID_ZF, k.IDD, k.LASTOPERMOD, k.ID_UCHWALY, k.RODZAJ, %1, k.KWOTA,"
                       " case when k.KWOTA > 0 then %1 else 0 end, case when k.KWOTA < 0 then -%1 else 0 end")
                .arg(cast) + own + ownWhere + limits + QStringLiteral(" and k.ID_UCHWALY = :IDUCHWALY"),
        QStringLiteral("select k.ROK, ") + handSums("KWOTA") + own + QLatin1String(kCounted) + ownWhere + limits + QStringLiteral(" group by 1"),
        // the unit plans' amounts of the task, from its positions
        // (from the task's own financing rows of the budget year by the key's prefix)
        QStringLiteral("select bj.ID_JB, k.ID_ZADANIA, k.ID_ZF, zf.KOD_ZRFIN, zf.SKROT, zf.NAZWA, sum(%1)"
                       " from PB_ZADANIA_K k join PB_BUDZET_J_POZ p on p.IDD = k.IDD and p.ID_ZADANIA = k.ID_ZADANIA"
                       " join PB_BUDZET_J bj on bj.IDSPRAW = p.IDSPRAW join PB_S_ZRFIN zf on zf.ID_ZRFIN = k.ID_ZF"
                       " where k.ID_ZADANIA = :Z and k.ROKB = :ROK and bj.ID_JB = :J and bj.ROK = :ROK and bj.STATUS in (0, 9)"
                       " and exists (select 1 from PB_ZADANIA z where z.ID_ZADANIA = :Z and %2 and z.ID_ZHIST ="
                       " (select max(z2.ID_ZHIST) from PB_ZADANIA z2 where z2.ID_ZADANIA = :Z))"
                       " group by 1, 2, 3, 4, 5, 6")
            .arg(cast, task),
        // the paragraph-group split
        QStringLiteral("select k.ID_ZADANIA, k.ID_GRPAR, k.ID_UCHWALY, k.ROK, %1, k.WARTOSC, case when k.WARTOSC > 0 then %1 else 0 end,"
                       " case when k.WARTOSC < 0 then -%1 else 0 end from PB_GRPAR_WPF k"
                       " where k.ID_ZADANIA = :Z and k.ID_UCHWALY = :IDUCHWALY and k.ROK >= :ROK")
            .arg(gcast),
        QStringLiteral("select k.ROK, k.ID_GRPAR, g.KOD_GRPAR, g.NAZWA, ") + handSums("WARTOSC") + QStringLiteral(" from PB_GRPAR_WPF k") +
            QLatin1String(kCounted) +
            QStringLiteral(" left join PB_S_GRUPY_PAR_X g on g.ID_GRPAR = k.ID_GRPAR where k.ID_ZADANIA = :Z and k.ROK >= :ROK"
                           " group by 1, 2, 3, 4"),
        QStringLiteral("select k.ROK, ") + handSums("WARTOSC") + QStringLiteral(" from PB_GRPAR_WPF k") + QLatin1String(kCounted) +
            QStringLiteral(" where k.ID_ZADANIA = :Z and k.ROK >= :ROK group by 1"),
        QStringLiteral("select k.ID_ZADANIA, ") + handSums("WARTOSC") + QStringLiteral(" from PB_GRPAR_WPF k") + QLatin1String(kCounted) +
            QStringLiteral(" where k.ID_ZADANIA = :Z and k.ROK >= :ROK group by 1"),
    };
}

// A dataset's data fields in their order but the time of the last change.
QStringList compared(const data::DataSet& q)
{
    QStringList fields;
    for (int f = 0; f < q.FieldCount(); ++f)
        if (q.FieldAt(f).Kind() == data::FieldKind::Data && q.FieldAt(f).FieldName() != QLatin1String("LASTMODIFY"))
            fields << q.FieldAt(f).FieldName();
    return fields;
}

// MoveInTaskList: one move to the next task of the investment plan's task list, the task page's ten
// details read again as the window reads them, against the details written by hand for that task
// through the bare client. Every row of every detail is compared.
void MoveInTaskList(benchmark::State& state)
{
    Setup& s = setup();
    HeldModule held;
    if (!held.open(state, s)) return;
    multiyear::TdtmWPI& m = *multiyear::dtmWPI();
    data::QueryDataSet& list = m.qryListZadWPI;
    const std::vector<data::QueryDataSet*> details{&m.qryNakPoniesione, &m.qryNakPoniesioneLata, &m.qryPlanyL, &m.qryZmianyL,
                                                   &m.qryPlanySumaLata, &m.qryBudzetJ, &m.qryGrParZmiany, &m.qryGrParPlany,
                                                   &m.qryGrParSumaLata, &m.qryGrParSuma};
    const std::vector<QString> hand = handDetails(m.Mode());
    QVariantMap values = m.qryPlanyL.Params();
    db::Connection& conn = m.Main().DB;
    list.First();
    bench::Turns turns;
    for (auto _ : state) {
        if (list.RecNo() >= list.RecordCount()) list.First();
        const int next = list.RecNo();  // the 0-based index of the row after the current one
        values.insert(QStringLiteral("Z"), list.ValueAt(next, list.FieldByName("ID_ZADANIA").Index()));
        values.insert(QStringLiteral("J"), list.ValueAt(next, list.FieldByName("ID_JB").Index()));
        std::vector<bench::Answer> ours, bare;
        turns.run(
            [&] { list.Next(); },
            [&] {
                std::vector<bench::Bare> statements;
                for (const QString& sql : hand) statements.push_back({sql, values});
                for (const bench::BareRows& r : bench::fetchBare(conn, statements)) bare.push_back(bench::AnswerOf(*r.statement, r.rows));
            },
            [&] {
                for (data::QueryDataSet* q : details) ours.push_back(bench::AnswerOf(*q, compared(*q)));
            },
            [&] { conn.commit(); });
        for (size_t i = 0; i < details.size(); ++i)
            if (!bench::SameAnswer(state, ours[i], bare[i], details[i]->Name.toStdString().c_str())) return;
    }
    turns.report(state);
}
BENCHMARK(MoveInTaskList)->Unit(benchmark::kMillisecond)->Iterations(41);

// A flat open-addressed table of whole-number keys (Key: hash() and ==) to row numbers, for the
// undertakings' yardstick: no texts built and no values decoded to merge rows.
template <class Key>
class FlatTable {
public:
    explicit FlatTable(size_t expected = 16)
    {
        size_t n = 16;
        while (n < 2 * expected) n *= 2;
        slots_.resize(n);
    }
    // The number held for `k`, or null.
    const std::uint32_t* find(const Key& k) const
    {
        const size_t mask = slots_.size() - 1;
        for (size_t at = k.hash() & mask;; at = (at + 1) & mask) {
            if (!slots_[at].used) return nullptr;
            if (slots_[at].key == k) return &slots_[at].value;
        }
    }
    // `k` with `value` unless held; whether it was added.
    bool insert(const Key& k, std::uint32_t value)
    {
        if (2 * (count_ + 1) > slots_.size()) {
            std::vector<Slot> old(slots_.size() * 2);
            old.swap(slots_);
            count_ = 0;
            for (const Slot& s : old)
                if (s.used) insert(s.key, s.value);
        }
        const size_t mask = slots_.size() - 1;
        size_t at = k.hash() & mask;
        for (; slots_[at].used; at = (at + 1) & mask)
            if (slots_[at].key == k) return false;
        slots_[at] = {k, value, true};
        ++count_;
        return true;
    }
    size_t size() const { return count_; }

private:
    struct Slot {
        Key key{};
        std::uint32_t value = 0;
        bool used = false;
    };
    std::vector<Slot> slots_;
    size_t count_ = 0;
};

inline size_t mixed(std::uint64_t h)
{
    h = (h ^ (h >> 31)) * 0xBF58476D1CE4E5B9ull;
    return size_t(h ^ (h >> 29));
}

struct TaskKey {
    std::int32_t id;
    size_t hash() const { return mixed(std::uint64_t(std::uint32_t(id)) * 0x9E3779B97F4A7C15ull); }
    bool operator==(const TaskKey&) const = default;
};

// A source row of the list: task, year, source.
struct SourceKey {
    std::int32_t id, rok, zf;
    size_t hash() const
    {
        return mixed((std::uint64_t(std::uint32_t(id)) << 32 | std::uint32_t(zf)) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(rok));
    }
    bool operator==(const SourceKey&) const = default;
};

// A year given as text (four digits) as a number.
inline int yearOf(QByteArrayView t)
{
    int y = 0;
    for (char ch : t)
        if (ch >= '0' && ch <= '9') y = y * 10 + (ch - '0');
    return y;
}

void BuildUndertakings(benchmark::State& state)
{
    Setup& s = setup();
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped(&dialogs);
    multiyear::TDtmWPIHolder hold;
    if (!hold) {
        state.SkipWithError("the module did not open");
        return;
    }
    multiyear::TdtmWPI& m = *multiyear::dtmWPI();
    db::Connection& conn = m.Main().DB;
    // The county's multi-year tasks become undertakings of the list's types (on the copy, once):
    // every fifth an EU one, the others other investment tasks.
    {
        const auto typeId = [&](const QString& kod) {
            return conn.scalar(QStringLiteral("select ID from PB_S_TYPY_WPF where KOD = :K"), {{QStringLiteral("K"), kod}});
        };
        conn.execute(QStringLiteral("update PB_ZADANIA set TYP_WPF = case when mod(ID_ZADANIA, 5) = 0 then :UE else :INNE end"
                                    " where TYP_WPF is not null"),
                     {{QStringLiteral("UE"), typeId(multiyear::kTypeUe)}, {QStringLiteral("INNE"), typeId(multiyear::kTypeInne)}});
        conn.commit();
    }
    const auto groupOf = [&](const QString& name) {
        return conn.scalar(QStringLiteral("select first 1 ID_GRPAR from PB_S_GRUPY_PAR_X where NAZWA = :N and WPF = 'T' order by ID_GRPAR"),
                           {{QStringLiteral("N"), name}})
            .toInt();
    };
    const int g1 = groupOf(multiyear::kGroupCurrent), g2 = groupOf(multiyear::kGroupCapital);
    const multiyear::TUndertakingStatements sql = multiyear::UndertakingStatements();
    const QVariantMap params = multiyear::UndertakingParams(m, g1, g2);
    const QString n = QStringLiteral("select GEN_ID(GEN_PB, 0) from RDB$DATABASE");
    const QString groupId = QStringLiteral("select first 1 ID_GRPAR from PB_S_GRUPY_PAR_X where NAZWA = :N and WPF = 'T' order by ID_GRPAR");
    // The yardstick's statements, written by hand: the latest version of each task of the five
    // types; every task's own limit rows as at R read alone (the multi-year rows, found through
    // IDD 0) and kept for the listed tasks on the client; the unit plans' amounts of the budget
    // year by unit, task and source taken, as the list takes them, from what the module holds since
    // it opened (a window written by hand holds them as well: reading them again measured three
    // times our list's whole time), named from the sources read once.
    const QString latest = QStringLiteral(" zad.ID_UCHWALY >= 0 and zad.ID_ZHIST = (select max(z2.ID_ZHIST) from PB_ZADANIA z2"
                                          " where z2.ID_ZADANIA = zad.ID_ZADANIA and z2.ID_UCHWALY >= 0)");
    const QString handTasks = QStringLiteral(
        "select zad.ID_ZADANIA, zad.ID_JB, zad.KOD_Z, zad.NAZWA, zad.DATA_OD, zad.DATA_DO, cast(zad.WARTOSC_K as numeric(18,2))"
        " from PB_ZADANIA zad join PB_S_TYPY_WPF t on t.ID = zad.TYP_WPF and t.KOD in (:T1, :T2, :T3, :T4, :T5) where") + latest;
    const QString handLimits = QStringLiteral(
        "select k.ID_ZADANIA, k.ROK, zf.KOD_ZRFIN, zf.SKROT, sum(cast(k.KWOTA as numeric(18,2))), k.ID_ZF from PB_ZADANIA_K k"
        " join PB_S_ZRFIN zf on zf.ID_ZRFIN = k.ID_ZF where k.IDD = 0 and k.RODZAJ in ('P', 'Z') and k.ROK >= :ROK"
        " and k.ID_UCHWALY in (select s.ID_UCHWALY from PB_UCHWALY_N s where s.TYPSPR in (:TYPSPR1, :TYPSPR2)"
        " and (s.DATAROZP <= :DATAROZP or s.ID_UCHWALY = :IDUCHWALY)) group by 1, 2, 3, 4, 6");

    // The answer of both sides: every source row of the list (task, unit, year, source, its name
    // and amount, the task's code, name, dates and estimate), in no order.
    const auto sourceRow = [](bench::Answer& a, int id, int idJb, const QString& rok, const QString& kod, const QString& nazwa,
                              const Decimal& kwota, const QString& kodZ, const QString& nazwaZ, const QDate& od, const QDate& to,
                              const Decimal& wartoscK) {
        for (const QVariant& v : {QVariant(id), QVariant(idJb), QVariant(rok.trimmed()), QVariant(kod.trimmed()), QVariant(nazwa.trimmed()),
                                  QVariant::fromValue(kwota), QVariant(kodZ.trimmed()), QVariant(nazwaZ.trimmed()), QVariant(od), QVariant(to),
                                  QVariant::fromValue(wartoscK)})
            a.add(v);
        a.endRow();
    };
    // The yardstick's rows after its turn: the fetched blocks, the tasks by id and the merged
    // source rows (the statement and row their code and name come from, the amount in cents).
    struct Source {
        SourceKey key;
        std::int64_t kwota;
        const bench::BareStatement* st;
        const unsigned char* row;
        unsigned kod, nazwa;  // the columns of its code and name in `row`
    };
    struct Hand {
        std::vector<bench::BareRows> f;
        FlatTable<TaskKey> tasks;
        std::vector<Source> sources;
    };
    bench::Turns turns;
    bench::Answer ours, bare;
    qint64 tasks = 0;
    const int rok = m.RokText().toInt();
    size_t expectedSources = 0;
    for (auto _ : state) {
        std::vector<multiyear::TUndertakingRow> rows;
        Hand h;
        turns.run(
            [&] { rows = multiyear::BuildUndertakingsList(m, {}, {}); },
            [&] {
                h.f = bench::fetchBare(conn, {{groupId, {{QStringLiteral("N"), multiyear::kGroupCurrent}}},
                                              {groupId, {{QStringLiteral("N"), multiyear::kGroupCapital}}},
                                              {n, {}},
                                              {handTasks, params},
                                              {handLimits, params},
                                              {sql.sources, {}},
                                              {sql.groups, params}});
                // The rows merged as the list merges them: the tasks of the five types by id, their
                // limits by task, year and source, the unit plans' amounts added to the budget
                // year's source or a row of their own; whole numbers read straight from the rows.
                const auto each = [](const bench::BareRows& r, auto&& f) {
                    const size_t length = r.statement->outBuf.size();
                    for (size_t at = 0; at + length <= r.rows.size(); at += length) f(r.rows.data() + at);
                };
                const bench::BareStatement& ts = *h.f[3].statement;
                h.tasks = FlatTable<TaskKey>(size_t(h.f[3].count));
                std::uint32_t row = 0;
                each(h.f[3], [&](const unsigned char* r) { h.tasks.insert({std::int32_t(ts.integer(r, 0))}, row++); });
                FlatTable<SourceKey> at(expectedSources);
                h.sources.reserve(expectedSources);
                const auto cents = [](const bench::BareStatement& st, const unsigned char* r, unsigned c) {
                    return st.isNull(r, c) ? std::int64_t(0) : std::int64_t(st.integer(r, c));
                };
                const bench::BareStatement& ls = *h.f[4].statement;
                each(h.f[4], [&](const unsigned char* r) {
                    const SourceKey k{std::int32_t(ls.integer(r, 0)), yearOf(ls.text(r, 1)), std::int32_t(ls.integer(r, 5))};
                    if (!h.tasks.find({k.id})) return;
                    at.insert(k, std::uint32_t(h.sources.size()));
                    h.sources.push_back({k, cents(ls, r, 4), &ls, r, 2, 3});
                });
                const bench::BareStatement& zs = *h.f[5].statement;
                FlatTable<TaskKey> sourceRows(size_t(h.f[5].count));
                row = 0;
                each(h.f[5], [&](const unsigned char* r) { sourceRows.insert({std::int32_t(zs.integer(r, 0))}, row++); });
                const size_t taskLength = ts.outBuf.size(), sourceLength = zs.outBuf.size();
                for (size_t t = 0; t < size_t(h.f[3].count); ++t) {
                    const unsigned char* task = h.f[3].rows.data() + t * taskLength;
                    const std::int32_t id = std::int32_t(ts.integer(task, 0));
                    for (const multiyear::TdtmWPI::TSourceSum& b : m.BudzetBySourceOf(int(ts.integer(task, 1)), id)) {
                        const std::uint32_t* zf = sourceRows.find({b.idZf});
                        if (!zf) continue;
                        const std::int64_t add = std::llround(b.suma.toDouble() * 100);
                        const SourceKey k{id, rok, b.idZf};
                        if (const std::uint32_t* found = at.find(k)) h.sources[*found].kwota += add;
                        else {
                            at.insert(k, std::uint32_t(h.sources.size()));
                            h.sources.push_back({k, add, &zs, h.f[5].rows.data() + size_t(*zf) * sourceLength, 1, 2});
                        }
                    }
                }
                expectedSources = std::max(expectedSources, h.sources.size());
            },
            {}, [&] { conn.commit(); });
        // Both answers built after the turns, the texts decoded only now.
        ours = {};
        for (const multiyear::TUndertakingRow& r : rows)
            if (r.sZrodlo == multiyear::ukSource)
                sourceRow(ours, r.id, r.idJb, r.rok, r.kodZrfin, r.nazwaZf, r.kwotaP.value_or(Decimal(0, 2)), r.kodZ, r.nazwaZ, r.dataOd,
                          r.dataDo, r.wartoscK);
        bare = {};
        const bench::BareStatement& ts = *h.f[3].statement;
        const size_t taskLength = ts.outBuf.size();
        const auto amount = [](const QVariant& v) {
            if (v.isNull()) return Decimal(0, 2);
            return v.userType() == qMetaTypeId<Decimal>() ? v.value<Decimal>() : Decimal::fromDoubleHalfEven(v.toDouble(), 2);
        };
        for (const Source& src : h.sources) {
            const unsigned char* t = h.f[3].rows.data() + size_t(*h.tasks.find({src.key.id})) * taskLength;
            sourceRow(bare, src.key.id, int(ts.integer(t, 1)), QString::number(src.key.rok), src.st->value(src.row, src.kod).toString(),
                      src.st->value(src.row, src.nazwa).toString(), Decimal(src.kwota, 2), ts.value(t, 2).toString(), ts.value(t, 3).toString(),
                      ts.value(t, 4).toDate(), ts.value(t, 5).toDate(), amount(ts.value(t, 6)));
        }
        tasks = qint64(h.tasks.size());
        if (!bench::SameAnswer(state, ours, bare, "the source rows")) return;
    }
    state.counters["tasks"] = benchmark::Counter(double(tasks));
    state.counters["source_rows"] = benchmark::Counter(double(ours.rows));
    turns.report(state);
}
// After the others: it changes the copy's task types.
BENCHMARK(BuildUndertakings)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, bench::App::Widgets, [] { setup(); });
}
