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
// against the same details written by hand for that task through the bare client, its statements
// prepared once before the moves.
//
// BuildUndertakings: the whole list of undertakings of the forecast as the print asks for it with
// every column (aims, parent units, computed liability limits, classification lines; every task of
// the five WPF types and, the accounting module's contracts offered, 100 contracts in section 2)
// read and built, against the same list written by hand from narrow statements through the bare
// client: dictionaries looked up by id, rows merged in flat open-addressed tables keyed by whole
// numbers, amounts in whole cents straight from the fetched bytes, sums in arrays by task,
// programme and year, every text made once and shared. The unit plans' amounts and the tasks'
// forecast limits, plans and costs incurred both take from what the module holds since it opened.
// The answer of both, made after the turns: every row of the list with every field.
#include "BareFetch.h"
#include "BenchMain.h"
#include "ModuleOnCopy.h"
#include "support/AccountingStub.h"
#include "support/CountyData.h"

#include "multiyear/investments/UndertakingsRead.h"
#include "multiyear/investments/WpiEdits.h"
#include "multiyear/investments/dtmWPI.h"
#include "platform/text/Rtf.h"
#include "platform/text/Win1250.h"
#include "platform/ui/DialogService.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <optional>
#include <tuple>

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
    return {&w.qryLimityZ, &w.qryLimityRokB, &w.qryPlanySuma, &w.qryNakPoniesioneSuma, &w.qryBudzetJSuma, &w.qryListZadWPI, &w.qryZmianyL,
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

// The task page's details written by hand for one task (:Z): every statement goes to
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
        QStringLiteral("select k.ID_ZADANIA, k.ID_ZF, zf.KOD_ZRFIN, zf.SKROT, zf.NAZWA, sum(%1)"
                       " from PB_ZADANIA_K k join PB_BUDZET_J_POZ p on p.IDD = k.IDD and p.ID_ZADANIA = k.ID_ZADANIA"
                       " join PB_BUDZET_J bj on bj.IDSPRAW = p.IDSPRAW join PB_S_ZRFIN zf on zf.ID_ZRFIN = k.ID_ZF"
                       " where k.ID_ZADANIA = :Z and k.ROKB = :ROK and bj.ROK = :ROK and (bj.STATUS = 9 or (bj.STATUS = 0"
                       " and not exists (select 1 from PB_BUDZET_J b9 where b9.ID_UCHWALY = bj.ID_UCHWALY and b9.ID_JB = bj.ID_JB"
                       " and b9.STATUS = 9)))"
                       " and exists (select 1 from PB_ZADANIA z where z.ID_ZADANIA = :Z and %2 and z.ID_ZHIST ="
                       " (select max(z2.ID_ZHIST) from PB_ZADANIA z2 where z2.ID_ZADANIA = :Z))"
                       " group by 1, 2, 3, 4, 5")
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
    // The hand-written details prepared once, as a window that moves through a list keeps them
    // (the window's own were prepared when it opened).
    db::Connection::Impl& c = conn.impl();
    std::vector<std::unique_ptr<bench::BareStatement>> prepared;
    for (const QString& sql : hand) prepared.push_back(std::make_unique<bench::BareStatement>(c, c.requireTransaction(), sql));
    std::vector<std::vector<unsigned char>> rows(prepared.size());
    bench::Turns turns;
    for (auto _ : state) {
        if (list.RecNo() >= list.RecordCount()) list.First();
        const int next = list.RecNo();  // the 0-based index of the row after the current one
        values.insert(QStringLiteral("Z"), list.ValueAt(next, list.FieldByName("ID_ZADANIA").Index()));
        std::vector<bench::Answer> ours, bare;
        turns.run(
            [&] { list.Next(); },
            [&] {
                Firebird::ITransaction* tra = c.requireTransaction();
                for (size_t i = 0; i < prepared.size(); ++i) {
                    prepared[i]->bindAll(values);
                    prepared[i]->fetchRows(tra, rows[i]);
                }
            },
            [&] {
                for (data::QueryDataSet* q : details) ours.push_back(bench::AnswerOf(*q, compared(*q)));
            },
            [&] {
                for (size_t i = 0; i < prepared.size(); ++i) bare.push_back(bench::AnswerOf(*prepared[i], rows[i]));
                conn.commit();
            });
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
    // The number held for `k`, `value` given to it first where it has none.
    std::uint32_t findOrInsert(const Key& k, std::uint32_t value)
    {
        if (const std::uint32_t* held = find(k)) return *held;
        insert(k, value);
        return value;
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

struct IdKey {
    std::int64_t id;
    size_t hash() const { return mixed(std::uint64_t(id) * 0x9E3779B97F4A7C15ull); }
    bool operator==(const IdKey&) const = default;
};

// A source row of the list: task (its number among the yardstick's tasks), year, source name.
struct SourceKey {
    std::int32_t task, rok, name;
    size_t hash() const
    {
        return mixed((std::uint64_t(std::uint32_t(task)) << 32 | std::uint32_t(name)) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(rok));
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

// Every field of a row of the list: the answer of both sides, in no order of rows.
void addUndertaking(bench::Answer& a, const multiyear::TUndertakingRow& r)
{
    a.add(r.idJb);
    a.add(r.id);
    a.add(r.kodZrfin);
    a.add(QVariant(r.idProg));
    a.add(r.rok);
    a.add(r.nazwaZf);
    a.add(r.dataOd);
    a.add(r.dataDo);
    a.add(r.nazwaZ);
    a.add(QVariant::fromValue(r.wartoscK));
    a.add(r.kodZ);
    a.add(r.nazwaJb);
    a.add(r.kwotaP ? QVariant::fromValue(*r.kwotaP) : QVariant());
    a.add(r.nazwaP);
    a.add(r.cLataR);
    a.add(r.cRok);
    a.add(QVariant::fromValue(r.cPoniesione));
    a.add(r.cZrfin);
    a.add(r.cKlasB);
    a.add(r.sZrodlo);
    a.add(r.sNazwa);
    a.add(r.sIdGrpar);
    a.add(r.cel);
    a.add(QVariant::fromValue(r.lim));
    a.endRow();
}

// The yardstick's statements, written by hand, each as narrow as its use: the list's two groups
// and the programme key in one row; the units, programmes and sources read whole (small
// dictionaries, looked up by id on the client); the latest version of each task of the five types
// with its part as a number; every task's own limit rows as at R by task, year and source id, and
// the group split as at R, both kept for the listed tasks on the client; the classification lines
// of the unit plans of the budget year that plan the tasks (distinct and in order from the server,
// as the lines print); each contract's latest counted version's payments from the budget year by
// year and source id, with its largest posting.
struct HandSql {
    QString head, units, programmes, sources, tasks, limits, groups, classification, contracts;
};

HandSql handUndertakingSql()
{
    const QString counted = QStringLiteral(
        " in (select s.ID_UCHWALY from PB_UCHWALY_N s where s.TYPSPR in (:TYPSPR1, :TYPSPR2)"
        " and (s.DATAROZP <= :DATAROZP or s.ID_UCHWALY = :IDUCHWALY))");
    const QString typed = QStringLiteral(" from PB_ZADANIA zad join PB_S_TYPY_WPF t on t.ID = zad.TYP_WPF and t.KOD in (:T1, :T2, :T3, :T4, :T5)");
    const QString latest = QStringLiteral(" where zad.ID_UCHWALY >= 0 and zad.ID_ZHIST = (select max(z2.ID_ZHIST) from PB_ZADANIA z2"
                                          " where z2.ID_ZADANIA = zad.ID_ZADANIA and z2.ID_UCHWALY >= 0)");
    const QString group = QStringLiteral("(select first 1 ID_GRPAR from PB_S_GRUPY_PAR_X where NAZWA = :%1 and WPF = 'T' order by ID_GRPAR)");
    // A usable contract version (alias a): of the contract kind, not deleted, approved, dated up to R's date.
    const auto usable = [](const char* a) {
        return QStringLiteral("%1.ID_PIERWOTNY > 0 and %1.ID_S_TYPY_WPF is not null and %1.DATA_DOK <= :DATA_DOK"
                              " and exists (select 1 from FK_S_DOKUMENTY sd where sd.ID = %1.ID_S_DOKUMENTY and sd.KOD = 'U')"
                              " and exists (select 1 from FK_S_STATUSY st where st.ID = %1.STATUS and st.CZY_USUNIETY = 'N'"
                              " and st.CZY_ZATWIERDZONY = 'T')")
            .arg(QLatin1String(a));
    };
    HandSql s;
    s.head = QStringLiteral("select ") + group.arg(QStringLiteral("N1")) + QStringLiteral(", ") + group.arg(QStringLiteral("N2")) +
             QStringLiteral(", GEN_ID(GEN_PB, 0) from RDB$DATABASE");
    s.units = QStringLiteral("select ID_JB, NAZWA, ID_PARENT from PB_S_JB");
    s.programmes = QStringLiteral("select ID_PROG, NAZWA from PB_S_PROGRAMY_WPI");
    s.sources = QStringLiteral("select ID_ZRFIN, KOD_ZRFIN, SKROT, NAZWA from PB_S_ZRFIN");
    s.tasks = QStringLiteral("select zad.ID_ZADANIA, zad.ID_JB, zad.KOD_Z, zad.NAZWA, zad.DATA_OD, zad.DATA_DO,"
                             " cast(zad.WARTOSC_K as numeric(18,2)), zad.ID_PROG, zad.CEL,"
                             " case t.KOD when :T1 then 0 when :T2 then 1 when :T3 then 2 when :T4 then 3 else 4 end") +
              typed + latest;
    s.limits = QStringLiteral("select k.ID_ZADANIA, k.ROK, k.ID_ZF, sum(cast(k.KWOTA as numeric(18,2))) from PB_ZADANIA_K k"
                              " where k.IDD = 0 and k.RODZAJ in ('P', 'Z') and k.ROK >= :ROK and k.ID_UCHWALY") +
               counted + QStringLiteral(" group by 1, 2, 3");
    s.groups = QStringLiteral("select k.ID_ZADANIA, k.ROK, k.ID_GRPAR, sum(cast(k.WARTOSC as numeric(18,2))) from PB_GRPAR_WPF k"
                              " where k.ROK >= :ROK and k.ID_GRPAR in (:G1, :G2) and k.ID_UCHWALY") +
               counted + QStringLiteral(" group by 1, 2, 3");
    s.classification = QStringLiteral("select zad.ID_ZADANIA, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4") + typed +
                       QStringLiteral(" join PB_BUDZET_J_POZ p on p.ID_ZADANIA = zad.ID_ZADANIA"
                                      " join PB_BUDZET_J bj on bj.IDSPRAW = p.IDSPRAW") +
                       latest +
                       QStringLiteral(" and bj.ROK = :ROK and (bj.STATUS = 9 or (bj.STATUS = 0 and not exists (select 1 from PB_BUDZET_J b9"
                                      " where b9.ID_UCHWALY = bj.ID_UCHWALY and b9.ID_JB = bj.ID_JB and b9.STATUS = 9)))"
                                      " and exists (select 1 from PB_ZADANIA_K k"
                                      " where k.ID_ZADANIA = p.ID_ZADANIA and k.IDD = p.IDD) group by 1, 2, 3, 4, 5 order by 1, 2, 3, 4, 5");
    s.contracts = QStringLiteral("select d.ID_PIERWOTNY, d.ID_JB, d.NUMER, d.DATA_OD, d.DATA_DO, extract(year from t.TERMIN), z.ID_ZR_FIN,"
                                 " sum(cast(z.KWOTA as numeric(18,2))), max(cast(k.KWOTA as numeric(18,2)))"
                                 " from FK_DOKUMENTY d join FK_TERMINY t on t.ID_DOKUMENTY = d.ID join FK_DEKRETACJA k on k.ID_TERMINY = t.ID"
                                 " join FK_ZR_FIN z on z.ID_DEKRETACJA = k.ID where ") +
                  usable("d") + QStringLiteral(" and d.WERSJA = (select max(d2.WERSJA) from FK_DOKUMENTY d2 where d2.ID_PIERWOTNY = d.ID_PIERWOTNY and ") +
                  usable("d2") + QStringLiteral(") and extract(year from t.TERMIN) >= :B group by 1, 2, 3, 4, 5, 6, 7");
    return s;
}

// The whole list of undertakings written by hand from the yardstick's statements: amounts in
// whole cents, rows merged in flat tables keyed by whole numbers, sums kept in arrays by task,
// programme and year; every text made once (per year, source, task) and shared by the rows that
// show it. The unit plans' amounts and the tasks' forecast limits, plans and costs incurred are
// taken, as the list takes them, from what the module holds since it opened (a window written by
// hand holds them as well).
std::vector<multiyear::TUndertakingRow> handUndertakings(db::Connection& conn, multiyear::TdtmWPI& m, const HandSql& sql, QVariantMap params,
                                                         const multiyear::TUndertakingOptions& o, bool contracts)
{
    using multiyear::TUndertakingRow;
    const int b = m.Rok();
    const auto cents = [](const Decimal& d) { return d.rescaled(2).units(); };
    const auto money = [](std::int64_t c) { return Decimal(c, 2); };
    const auto amount = [](const bench::BareStatement& st, const unsigned char* r, unsigned c) {
        return st.isNull(r, c) ? std::int64_t(0) : std::int64_t(st.integer(r, c));
    };
    const auto textOf = [](const bench::BareStatement& st, const unsigned char* r, unsigned c) {
        if (st.isNull(r, c)) return QString();
        const QByteArrayView t = st.text(r, c);
        return text::decodeWin1250(t.data(), t.size());
    };
    const auto each = [](const bench::BareRows& r, auto&& f) {
        const size_t length = r.statement->outBuf.size();
        for (size_t at = 0; at + length <= r.rows.size(); at += length) f(r.rows.data() + at);
    };

    params.insert(QStringLiteral("N1"), multiyear::kGroupCurrent);
    params.insert(QStringLiteral("N2"), multiyear::kGroupCapital);
    params.insert(QStringLiteral("B"), b);
    int g1 = 0, g2 = 0;
    qint64 n = 0;
    {
        const std::vector<bench::BareRows> head = bench::fetchBare(conn, {{sql.head, params}});
        const bench::BareStatement& st = *head[0].statement;
        const unsigned char* r = head[0].rows.data();
        g1 = int(amount(st, r, 0));
        g2 = int(amount(st, r, 1));
        n = amount(st, r, 2);
    }
    params.insert(QStringLiteral("G1"), g1);
    params.insert(QStringLiteral("G2"), g2);
    std::vector<bench::Bare> statements{{sql.units, {}}, {sql.programmes, {}}, {sql.sources, {}},
                                        {sql.tasks, params}, {sql.limits, params}, {sql.groups, params}};
    const size_t kClassification = statements.size();
    if (o.klasB) statements.push_back({sql.classification, params});
    const size_t kContracts = statements.size();
    if (contracts) statements.push_back({sql.contracts, params});
    const std::vector<bench::BareRows> f = bench::fetchBare(conn, statements);

    // The units: name and parent by id; the name a task shows.
    struct Unit {
        QString nazwa;
        std::int64_t parent;  // -1: none
    };
    std::vector<Unit> units;
    FlatTable<IdKey> unitAt(size_t(f[0].count));
    each(f[0], [&](const unsigned char* r) {
        const bench::BareStatement& st = *f[0].statement;
        unitAt.insert({st.integer(r, 0)}, std::uint32_t(units.size()));
        units.push_back({textOf(st, r, 1), st.isNull(r, 2) ? -1 : st.integer(r, 2)});
    });
    const auto unitName = [&](std::int64_t idJb) {
        const std::uint32_t* u = unitAt.find({idJb});
        if (!u) return QString();
        const Unit& unit = units[*u];
        if (o.parentUnit && unit.parent >= 0 && unit.parent != idJb) {
            const std::uint32_t* p = unitAt.find({unit.parent});
            return p ? units[*p].nazwa : QString();
        }
        return unit.nazwa;
    };
    FlatTable<IdKey> programmeAt(size_t(f[1].count));
    std::vector<QString> programmes;
    each(f[1], [&](const unsigned char* r) {
        programmeAt.insert({f[1].statement->integer(r, 0)}, std::uint32_t(programmes.size()));
        programmes.push_back(textOf(*f[1].statement, r, 1));
    });

    // The sources: each id's name as the limits give it (code, short name), as the unit plans
    // give it (code, name), and its code; names numbered by their texts, the unit plans' in the
    // order of code and name.
    struct Name {
        QString kod, nazwa, sNazwa, cZrfin;
    };
    std::vector<Name> names{{QString(), QString(), QStringLiteral("      "), QStringLiteral("ZF <b></b>")}};  // 0: no source
    struct Source {
        int limitName, planName, code;
    };
    std::vector<Source> sources;
    FlatTable<IdKey> sourceAt(size_t(f[2].count));
    {
        const bench::BareStatement& st = *f[2].statement;
        struct Entry {
            QString kod, skrot, nazwa;
        };
        std::vector<Entry> entries;
        each(f[2], [&](const unsigned char* r) {
            sourceAt.insert({st.integer(r, 0)}, std::uint32_t(entries.size()));
            entries.push_back({textOf(st, r, 1).trimmed(), textOf(st, r, 2).trimmed(), textOf(st, r, 3).trimmed()});
        });
        sources.resize(entries.size());
        QHash<QString, int> codes;
        QHash<QString, int> named;  // by code and name
        const auto nameOf = [&](const QString& kod, const QString& nazwa) {
            const QString key = kod + QChar(0) + nazwa;
            if (const auto it = named.constFind(key); it != named.cend()) return *it;
            named.insert(key, int(names.size()));
            names.push_back({kod, nazwa, QStringLiteral("      ") + nazwa, QStringLiteral("ZF <b>") + nazwa + QStringLiteral("</b>")});
            return int(names.size() - 1);
        };
        std::vector<size_t> order(entries.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
            return std::tie(entries[x].kod, entries[x].nazwa) < std::tie(entries[y].kod, entries[y].nazwa);
        });
        for (size_t i : order) sources[i].planName = nameOf(entries[i].kod, entries[i].nazwa);
        for (size_t i = 0; i < entries.size(); ++i) {
            sources[i].limitName = nameOf(entries[i].kod, entries[i].skrot);
            if (!codes.contains(entries[i].kod)) codes.insert(entries[i].kod, int(codes.size()));
            sources[i].code = codes.value(entries[i].kod);
        }
    }

    // The tasks of the five types, then the contracts.
    struct Task {
        std::int64_t id, idJb, idProg;  // idProg 0: none
        int part;
        bool contract;
        QString kodZ, nazwaZ, nazwaJb, nazwaP, cel, klasB, bold, period;
        QDate od, to;
        std::int64_t wartoscK = 0, lim = 0, afterB = 0;
    };
    std::vector<Task> tasks;
    tasks.reserve(size_t(f[3].count) + 16);
    FlatTable<IdKey> taskAt(size_t(f[3].count));
    const auto period = [](const QDate& od, const QDate& to) {
        return (od.isValid() ? QString::number(od.year()) : QString()) + QStringLiteral(" - ") + (to.isValid() ? QString::number(to.year()) : QString());
    };
    {
        const bench::BareStatement& st = *f[3].statement;
        const bool blob = st.outType(8) == SQL_BLOB;
        Firebird::ITransaction* tra = conn.impl().requireTransaction();
        each(f[3], [&](const unsigned char* r) {
            Task t;
            t.id = st.integer(r, 0);
            t.idJb = st.integer(r, 1);
            t.idProg = amount(st, r, 7);
            t.part = int(st.integer(r, 9));
            t.contract = false;
            t.kodZ = textOf(st, r, 2);
            t.nazwaZ = textOf(st, r, 3);
            t.nazwaJb = unitName(t.idJb);
            if (t.idProg)
                if (const std::uint32_t* p = programmeAt.find({t.idProg})) t.nazwaP = programmes[*p];
            if (o.cel)
                t.cel = text::memoPlainText(blob ? text::decodeWin1250(bench::ReadBareBlob(st, tra, r, 8)) : textOf(st, r, 8)).trimmed();
            t.od = st.value(r, 4).toDate();
            t.to = st.value(r, 5).toDate();
            t.wartoscK = amount(st, r, 6);
            taskAt.insert({t.id}, std::uint32_t(tasks.size()));
            tasks.push_back(std::move(t));
        });
    }
    const size_t taskCount = tasks.size();

    // The source rows: the limits as at R, the unit plans' amounts of a code without a budget-year
    // limit in a row of their own (summed by code), the contracts' payments.
    struct Row {
        std::int32_t task, rok, name;
        std::int64_t kwota;
    };
    std::vector<Row> rows;
    rows.reserve(size_t(f[4].count) + taskCount);
    FlatTable<SourceKey> rowAt(size_t(f[4].count) + taskCount);
    FlatTable<SourceKey> limitedAt(taskCount * 4);    // a task's code with a budget-year limit
    FlatTable<SourceKey> budgetRowAt(taskCount * 4);  // the unit plans' budget-year row of a task and code
    int last = b;
    {
        const bench::BareStatement& st = *f[4].statement;
        each(f[4], [&](const unsigned char* r) {
            const std::uint32_t* t = taskAt.find({st.integer(r, 0)});
            const std::uint32_t* zf = sourceAt.find({st.integer(r, 2)});
            if (!t || !zf) return;
            Task& task = tasks[*t];
            const int rok = yearOf(st.text(r, 1));
            const std::int64_t kwota = amount(st, r, 3);
            if (rok > b) task.afterB += kwota;
            if (contracts && task.part == 3) return;
            const Source& source = sources[*zf];
            const std::uint32_t at = rowAt.findOrInsert({std::int32_t(*t), rok, source.limitName}, std::uint32_t(rows.size()));
            if (at == rows.size()) rows.push_back({std::int32_t(*t), rok, source.limitName, 0});
            rows[at].kwota += kwota;
            if (rok == b) limitedAt.insert({std::int32_t(*t), rok, source.code}, at);
            last = std::max(last, rok);
        });
    }
    {
        std::vector<std::pair<int, std::int64_t>> sums;  // name, amount
        for (size_t t = 0; t < taskCount; ++t) {
            Task& task = tasks[t];
            sums.clear();
            for (const multiyear::TdtmWPI::TSourceSum& s : m.BudzetBySourceOf(int(task.id)))
                if (const std::uint32_t* zf = sourceAt.find({s.idZf})) sums.push_back({int(*zf), cents(s.suma)});
            std::sort(sums.begin(), sums.end(), [&](const auto& x, const auto& y) { return sources[x.first].planName < sources[y.first].planName; });
            for (const auto& [zf, kwota] : sums) {
                const SourceKey code{std::int32_t(t), b, sources[zf].code};
                if (limitedAt.find(code)) continue;
                if (const std::uint32_t* at = budgetRowAt.find(code)) rows[*at].kwota += kwota;
                else {
                    budgetRowAt.insert(code, std::uint32_t(rows.size()));
                    rows.push_back({std::int32_t(t), b, sources[zf].planName, kwota});
                }
            }
            const Decimal p = m.LimitOf(int(task.id));
            task.lim = !o.limityWyliczane ? cents(p)
                       : p != Decimal(0, 2) ? cents(p) - task.afterB
                                            : task.wartoscK - cents(m.PlanOf(int(task.id)).po()) - cents(m.NakladyOf(int(task.id)));
        }
    }
    if (o.klasB) {
        const bench::BareStatement& st = *f[kClassification].statement;
        each(f[kClassification], [&](const unsigned char* r) {
            if (const std::uint32_t* t = taskAt.find({st.integer(r, 0)}))
                tasks[*t].klasB += textOf(st, r, 1).trimmed() + QLatin1Char(' ') + textOf(st, r, 2).trimmed() + QLatin1Char(' ') +
                                   textOf(st, r, 3).trimmed() + QLatin1Char(' ') + textOf(st, r, 4).trimmed() + QLatin1Char('\n');
        });
    }
    if (contracts) {
        const bench::BareStatement& st = *f[kContracts].statement;
        FlatTable<IdKey> contractAt(64);
        each(f[kContracts], [&](const unsigned char* r) {
            const std::int64_t id = st.integer(r, 0);
            const std::uint32_t t = contractAt.findOrInsert({id}, std::uint32_t(tasks.size()));
            if (t == tasks.size()) {
                Task c;
                c.id = id;
                c.idJb = amount(st, r, 1);
                c.idProg = 0;
                c.part = 3;
                c.contract = true;
                c.kodZ = c.nazwaZ = textOf(st, r, 2).trimmed();
                c.nazwaJb = unitName(c.idJb);
                c.od = st.value(r, 3).toDate();
                c.to = st.value(r, 4).toDate();
                tasks.push_back(std::move(c));
            }
            Task& c = tasks[t];
            c.wartoscK = std::max(c.wartoscK, amount(st, r, 8));
            const int rok = int(st.integer(r, 5));
            const std::uint32_t* zf = st.isNull(r, 6) ? nullptr : sourceAt.find({st.integer(r, 6)});
            const int name = zf ? sources[*zf].limitName : 0;
            const std::uint32_t at = rowAt.findOrInsert({std::int32_t(t), rok, name}, std::uint32_t(rows.size()));
            if (at == rows.size()) rows.push_back({std::int32_t(t), rok, name, 0});
            rows[at].kwota += amount(st, r, 7);
            last = std::max(last, rok);
        });
        for (size_t t = taskCount; t < tasks.size(); ++t) tasks[t].lim = o.limityWyliczane ? tasks[t].wartoscK : 0;
    }
    for (Task& t : tasks) {
        t.bold = QStringLiteral("<b>") + t.nazwaZ + QStringLiteral("</b>\r\n") + t.cel;
        t.period = period(t.od, t.to);
    }

    // The years from the budget year on, and each task's sum of every year (a task of the
    // forecast shows the budget year with its unit plans' total where it has no row of it).
    const int years = last - b + 1;
    std::vector<QString> rokText(size_t(years) + 1), rokCaption(size_t(years) + 1);
    for (int y = 0; y < years; ++y) {
        rokText[size_t(y)] = QString::number(b + y);
        rokCaption[size_t(y)] = QStringLiteral("Rok ") + rokText[size_t(y)];
    }
    std::vector<std::int64_t> taskSum(tasks.size() * size_t(years), 0);
    std::vector<char> taskHas(tasks.size() * size_t(years), 0);
    for (const Row& r : rows) {
        const size_t at = size_t(r.task) * size_t(years) + size_t(r.rok - b);
        taskSum[at] += r.kwota;
        taskHas[at] = 1;
    }
    for (size_t t = 0; t < taskCount; ++t)
        if (!taskHas[t * size_t(years)]) {
            taskHas[t * size_t(years)] = 1;
            taskSum[t * size_t(years)] = cents(m.BudzetOf(int(tasks[t].id)));
        }
    // The group split by part and year.
    std::vector<std::pair<std::int64_t, std::int64_t>> groups(5 * size_t(years), {0, 0});
    {
        const bench::BareStatement& st = *f[5].statement;
        each(f[5], [&](const unsigned char* r) {
            const std::uint32_t* t = taskAt.find({st.integer(r, 0)});
            const int rok = yearOf(st.text(r, 1));
            if (!t || rok - b >= years) return;
            auto& sums = groups[size_t(tasks[*t].part) * size_t(years) + size_t(rok - b)];
            (st.integer(r, 2) == g1 ? sums.first : sums.second) += amount(st, r, 3);
        });
    }

    std::vector<TUndertakingRow> out;
    out.reserve(rows.size() + tasks.size() * size_t(years) + 64 * size_t(years));
    const auto summary = [&](int y, qint64 idProg, int kind, const QString& text, std::int64_t kwota) -> TUndertakingRow& {
        TUndertakingRow& r = out.emplace_back();
        r.rok = rokText[size_t(y)];
        r.cRok = rokCaption[size_t(y)];
        r.idProg = idProg;
        r.sZrodlo = kind;
        r.sNazwa = text;
        r.kwotaP = money(kwota);
        return r;
    };
    const qint64 offsets[5] = {0, n + 10000, 2 * n + 20000, 3 * n + 30000, 4 * n + 40000};
    const auto programmeOf = [&](const Task& t) { return (t.idProg ? t.idProg : n); };
    // The source rows.
    for (const Row& r : rows) {
        const Task& t = tasks[size_t(r.task)];
        const Name& name = names[size_t(r.name)];
        TUndertakingRow& row = out.emplace_back();
        row.id = int(t.id);
        row.idJb = int(t.idJb);
        row.idProg = programmeOf(t) + offsets[t.part];
        row.rok = rokText[size_t(r.rok - b)];
        row.kodZrfin = name.kod;
        row.nazwaZf = name.nazwa;
        row.nazwaZ = t.nazwaZ;
        row.kodZ = t.kodZ;
        row.nazwaP = t.nazwaP;
        row.dataOd = t.od;
        row.dataDo = t.to;
        row.wartoscK = money(t.wartoscK);
        row.kwotaP = money(r.kwota);
        row.sZrodlo = multiyear::ukSource;
        row.sNazwa = name.sNazwa;
        row.cRok = rokCaption[size_t(r.rok - b)];
        row.cLataR = QStringLiteral(" ");
        row.cZrfin = name.cZrfin;
    }
    // Per part: task rows, programme rows, the part's totals and its group split; each part's
    // last year, totals by year and budget-year limit and outlays for the sections.
    struct PartSums {
        int years = 1;
        std::vector<std::int64_t> total;
        std::int64_t lim = 0, outlays = 0;
    };
    PartSums parts[5];
    const QString current = QStringLiteral("<b>Wydatki bieżace</b>"), capital = QStringLiteral("<b>Wydatki majatkowe</b>");
    const QString titles[5] = {multiyear::kUndertakingsCategoryA, multiyear::kUndertakingsCategoryB, multiyear::kUndertakingsCategoryC,
                               multiyear::kUndertakingsSection2, multiyear::kUndertakingsSection3};
    const QString noProgramme = QStringLiteral("Zadania bez programu"), programmePrefix = QStringLiteral("Program - ");
    // The sum of the rows of group `g` among a current (g1) and a capital (g2) amount.
    const auto ofGroup = [&](const std::pair<std::int64_t, std::int64_t>& s, int g) {
        return (g1 == g ? s.first : 0) + (g2 == g ? s.second : 0);
    };
    for (int p = 0; p < 5; ++p) {
        const qint64 offset = offsets[p];
        PartSums& part = parts[p];
        struct Programme {
            qint64 id;
            size_t first;  // the task of the smallest id: its programme name
            std::int64_t lim = 0, outlays = 0;
        };
        std::vector<Programme> progs;
        std::vector<std::int64_t> programmeSum;
        std::vector<char> programmeHas;
        FlatTable<IdKey> programmeIndex;
        for (size_t t = 0; t < tasks.size(); ++t) {
            const Task& task = tasks[t];
            if (task.part != p) continue;
            const qint64 idProg = programmeOf(task);
            const std::uint32_t pi = programmeIndex.findOrInsert({idProg}, std::uint32_t(progs.size()));
            if (pi == progs.size()) {
                progs.push_back({idProg, t});
                programmeSum.resize(programmeSum.size() + size_t(years), 0);
                programmeHas.resize(programmeHas.size() + size_t(years), 0);
            }
            Programme& programme = progs[pi];
            if (task.id < tasks[programme.first].id) programme.first = t;
            for (int y = 0; y < years; ++y) {
                const size_t at = t * size_t(years) + size_t(y);
                if (!taskHas[at]) continue;
                programmeSum[pi * size_t(years) + size_t(y)] += taskSum[at];
                programmeHas[pi * size_t(years) + size_t(y)] = 1;
                part.years = std::max(part.years, y + 1);
                const std::int64_t outlays = task.contract ? 0 : task.wartoscK;
                if (y == 0) {
                    programme.lim += task.lim;
                    programme.outlays += outlays;
                }
                TUndertakingRow& r = summary(y, idProg + offset, multiyear::ukTask, task.bold, taskSum[at]);
                r.id = int(task.id);
                r.idJb = int(task.idJb);
                r.nazwaJb = task.nazwaJb;
                r.kodZ = task.kodZ;
                r.nazwaZ = task.nazwaZ;
                r.nazwaP = task.nazwaP;
                r.dataOd = task.od;
                r.dataDo = task.to;
                r.wartoscK = money(task.wartoscK);
                r.cLataR = task.period;
                r.cel = task.cel;
                r.cKlasB = task.klasB;
                r.cPoniesione = money(outlays);
                r.lim = money(task.lim);
            }
        }
        part.total.assign(size_t(years), 0);
        for (size_t pi = 0; pi < progs.size(); ++pi) {
            const Programme& programme = progs[pi];
            const bool hasB = programmeHas[pi * size_t(years)];
            if (hasB) {
                part.lim += programme.lim;
                part.outlays += programme.outlays;
            }
            const QString& nazwaP = tasks[programme.first].nazwaP;
            const QString text = programme.id == n ? noProgramme : programmePrefix + nazwaP;
            for (int y = 0; y < years; ++y) {
                if (!programmeHas[pi * size_t(years) + size_t(y)]) continue;
                const std::int64_t sum = programmeSum[pi * size_t(years) + size_t(y)];
                part.total[size_t(y)] += sum;
                if (o.zadaniaWpi) continue;
                TUndertakingRow& r = summary(y, programme.id + offset, multiyear::ukProgramme, text, sum);
                r.nazwaP = nazwaP;
                if (hasB) {
                    r.cPoniesione = money(programme.outlays);
                    r.lim = money(programme.lim);
                }
            }
        }
        for (int y = 0; y < part.years; ++y) {
            TUndertakingRow& r = summary(y, (p < 3 ? -12 : -19) + offset, p < 3 ? multiyear::ukCategory : multiyear::ukSection, titles[p],
                                         part.total[size_t(y)]);
            r.lim = money(part.lim);
            r.cPoniesione = money(part.outlays);
            const auto& sums = groups[size_t(p) * size_t(years) + size_t(y)];
            const int kind = p < 3 ? multiyear::ukCategoryExpenditure : multiyear::ukExpenditure;
            summary(y, -11 + offset, kind, current, sums.first).sIdGrpar = g1;
            summary(y, -10 + offset, kind, capital, sums.second).sIdGrpar = g2;
        }
    }
    // Section 1 over the three categories, then the grand total over the three sections.
    const int oneYears = std::max({parts[0].years, parts[1].years, parts[2].years});
    std::vector<std::pair<std::int64_t, std::int64_t>> one(size_t(oneYears), {0, 0});  // current, capital
    std::vector<std::int64_t> oneTotal(size_t(oneYears), 0);
    std::int64_t oneLim = 0, oneOutlays = 0;
    for (int p = 0; p < 3; ++p) {
        oneLim += parts[p].lim;
        oneOutlays += parts[p].outlays;
        for (int y = 0; y < parts[p].years; ++y) {
            const auto& sums = groups[size_t(p) * size_t(years) + size_t(y)];
            one[size_t(y)].first += ofGroup(sums, g1);
            one[size_t(y)].second += ofGroup(sums, g2);
            oneTotal[size_t(y)] += parts[p].total[size_t(y)];
        }
    }
    for (int y = 0; y < oneYears; ++y) {
        summary(y, -14, multiyear::ukExpenditure, current, one[size_t(y)].first).sIdGrpar = g1;
        summary(y, -13, multiyear::ukExpenditure, capital, one[size_t(y)].second).sIdGrpar = g2;
        TUndertakingRow& r = summary(y, -19, multiyear::ukSection, multiyear::kUndertakingsSection1, oneTotal[size_t(y)]);
        r.lim = money(oneLim);
        r.cPoniesione = money(oneOutlays);
    }
    const int allYears = std::max({oneYears, parts[3].years, parts[4].years});
    const std::int64_t allLim = oneLim + parts[3].lim + parts[4].lim, allOutlays = oneOutlays + parts[3].outlays + parts[4].outlays;
    for (int y = 0; y < allYears; ++y) {
        std::pair<std::int64_t, std::int64_t> exp{0, 0};
        std::int64_t total = 0;
        if (y < oneYears) {
            const std::pair<std::int64_t, std::int64_t> s1 = one[size_t(y)];
            exp = {ofGroup(s1, g1), ofGroup(s1, g2)};
            total = oneTotal[size_t(y)];
        }
        for (int p = 3; p < 5; ++p)
            if (y < parts[p].years) {
                const auto& sums = groups[size_t(p) * size_t(years) + size_t(y)];
                exp.first += ofGroup(sums, g1);
                exp.second += ofGroup(sums, g2);
                total += parts[p].total[size_t(y)];
            }
        summary(y, -24, multiyear::ukExpenditure, current, exp.first).sIdGrpar = g1;
        summary(y, -23, multiyear::ukExpenditure, capital, exp.second).sIdGrpar = g2;
        TUndertakingRow& r = summary(y, -25, multiyear::ukSection, QString(), total);
        r.lim = money(allLim);
        r.cPoniesione = money(allOutlays);
    }
    return out;
}

// The county's tasks of the five types and contracts of the accounting module, on the copy, once:
// every fifth multi-year task an EU one, the others other investment tasks; 100 contracts of two
// versions each (the later one listed), their payments from the year before the budget year on,
// by each of the three sources.
void seedUndertakings(const test::County& county, db::Connection& conn)
{
    const auto typeId = [&](const QString& kod) {
        return conn.scalar(QStringLiteral("select ID from PB_S_TYPY_WPF where KOD = :K"), {{QStringLiteral("K"), kod}});
    };
    conn.execute(QStringLiteral("update PB_ZADANIA set TYP_WPF = case when mod(ID_ZADANIA, 5) = 0 then :UE else :INNE end"
                                " where TYP_WPF is not null"),
                 {{QStringLiteral("UE"), typeId(multiyear::kTypeUe)}, {QStringLiteral("INNE"), typeId(multiyear::kTypeInne)}});
    conn.commit();
    if (!conn.scalar(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'FK_DOKUMENTY'")).toInt()) {
        test::AddAccountingStub(conn);
        // The accounting module keys its documents' terms, postings and sources by their owners.
        for (const char* ddl : {"CREATE INDEX FK_DOKUMENTY_PIERWOTNY ON FK_DOKUMENTY (ID_PIERWOTNY)",
                                "CREATE INDEX FK_TERMINY_DOKUMENTY ON FK_TERMINY (ID_DOKUMENTY)",
                                "CREATE INDEX FK_DEKRETACJA_TERMINY ON FK_DEKRETACJA (ID_TERMINY)",
                                "CREATE INDEX FK_ZR_FIN_DEKRETACJA ON FK_ZR_FIN (ID_DEKRETACJA)"})
            conn.execute(QString::fromLatin1(ddl));
        conn.commit();
    }
    const int year = county.spec.rokb.toInt();
    const QVariant umowy = typeId(multiyear::kTypeUmowy);
    db::Statement version(conn, QStringLiteral("INSERT INTO FK_DOKUMENTY (ID, ID_PIERWOTNY, ID_JB, NUMER, DATA_DOK, DATA_OD, DATA_DO, WERSJA,"
                                               " ID_S_TYPY_WPF, ID_S_DOKUMENTY, STATUS) VALUES (:ID, :P, :JB, :N, :D, :OD, :DO, :W, :T, 1, 1)"));
    db::Statement term(conn, QStringLiteral("INSERT INTO FK_TERMINY (ID, ID_DOKUMENTY, TERMIN) VALUES (:ID, :D, :T)"));
    db::Statement posting(conn, QStringLiteral("INSERT INTO FK_DEKRETACJA (ID, ID_TERMINY, KWOTA, PAR) VALUES (:ID, :ID, :K, '605')"));
    db::Statement source(conn, QStringLiteral("INSERT INTO FK_ZR_FIN (ID_DEKRETACJA, ID_ZR_FIN, KWOTA) VALUES (:ID, :ZF, :K)"));
    int id = 0;
    for (int c = 1; c <= 100; ++c) {
        for (int w = 1; w <= 2; ++w) {
            const int doc = c * 10 + w;
            version.bindAll({{QStringLiteral("ID"), doc}, {QStringLiteral("P"), c * 10 + 1},
                             {QStringLiteral("JB"), county.units[size_t(c) % county.units.size()]},
                             {QStringLiteral("N"), QStringLiteral("UM/%1/%2").arg(c).arg(w)}, {QStringLiteral("D"), QDate(year, 1, w * 5)},
                             {QStringLiteral("OD"), QDate(year - 1, 1 + c % 12, 1)}, {QStringLiteral("DO"), QDate(year + 3 + c % 3, 12, 31)},
                             {QStringLiteral("W"), w}, {QStringLiteral("T"), umowy}});
            version.execute();
            for (int y = year - 1; y <= year + 3 + c % 3; ++y)
                for (size_t s = 0; s < county.sources.size(); ++s) {
                    const double kwota = double((c * 13 + y * 7 + int(s) * 5 + w) % 400 + 1) * 100.25;
                    ++id;
                    term.bindAll({{QStringLiteral("ID"), id}, {QStringLiteral("D"), doc}, {QStringLiteral("T"), QDate(y, 3 + int(s), 15)}});
                    term.execute();
                    posting.bindAll({{QStringLiteral("ID"), id}, {QStringLiteral("K"), kwota}});
                    posting.execute();
                    source.bindAll({{QStringLiteral("ID"), id}, {QStringLiteral("ZF"), county.sources[s]}, {QStringLiteral("K"), kwota}});
                    source.execute();
                }
        }
    }
    conn.commit();
}

// The list as the window's print asks for it with every column shown: the tasks' aims, the
// parent units, the computed liability limits, the classification lines, programmes kept.
multiyear::TUndertakingOptions everyColumn()
{
    multiyear::TUndertakingOptions o;
    o.cel = o.parentUnit = o.limityWyliczane = o.klasB = true;
    return o;
}

void BuildUndertakings(benchmark::State& state)
{
    Setup& s = setup();
    if (s.county.multiYearTasks.size() != 500 || s.county.multiYear.size() != 5) {
        state.SkipWithError("the county has no multi-year tasks");
        return;
    }
    db::Connection& conn = s.m.dm->DB;
    seedUndertakings(s.county, conn);
    // The contracts offered ("Pobieraj umowy z zaangażowania").
    multiyear::SetWpiContext({[&s] { return s.m.dm.get(); }, [] { return true; }});
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped(&dialogs);
    multiyear::TDtmWPIHolder hold;
    if (!hold) {
        state.SkipWithError("the module did not open");
        return;
    }
    multiyear::TdtmWPI& m = *multiyear::dtmWPI();
    if (!m.ContractsAvailable()) {
        state.SkipWithError("the accounting module's contracts are not offered");
        return;
    }
    const multiyear::TUndertakingOptions options = everyColumn();
    const HandSql sql = handUndertakingSql();
    const QVariantMap params = multiyear::UndertakingParams(m, 0, 0);

    bench::Turns turns;
    bench::Answer ours, bare;
    qint64 contracts = 0, classified = 0;
    for (auto _ : state) {
        std::vector<multiyear::TUndertakingRow> rows, hand;
        turns.run([&] { rows = multiyear::BuildUndertakingsList(m, options, {}); },
                  [&] { hand = handUndertakings(conn, m, sql, params, options, true); }, {}, [&] { conn.commit(); });
        ours = {};
        bare = {};
        contracts = classified = 0;
        for (const multiyear::TUndertakingRow& r : rows) {
            addUndertaking(ours, r);
            if (r.sZrodlo == multiyear::ukTask && r.cPoniesione == Decimal(0, 2) && r.kodZ.startsWith(QLatin1String("UM/"))) ++contracts;
            if (r.sZrodlo == multiyear::ukTask && !r.cKlasB.isEmpty()) ++classified;
        }
        for (const multiyear::TUndertakingRow& r : hand) addUndertaking(bare, r);
        if (!bench::SameAnswer(state, ours, bare, "the lists")) return;
    }
    if (!contracts || !classified) {
        state.SkipWithError("the list shows no contracts or no classification");
        return;
    }
    state.counters["rows"] = benchmark::Counter(double(ours.rows));
    state.counters["contract_rows"] = benchmark::Counter(double(contracts));
    state.counters["classified_rows"] = benchmark::Counter(double(classified));
    turns.report(state);
}
// After the others: it changes the copy's task types and adds contracts.
BENCHMARK(BuildUndertakings)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, bench::App::Widgets, [] { setup(); });
}
