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
// BuildUndertakings: the list of undertakings of the forecast (every task of the five WPF types,
// no filter) read and built, against the bare client fetching the same source statements. The
// answer of both: the number of source rows and the sum of their amounts, the bare side merging
// the fetched rows itself.
#include "BareFetch.h"
#include "BenchMain.h"
#include "ModuleOnCopy.h"
#include "support/CountyData.h"

#include "multiyear/investments/UndertakingsRead.h"
#include "multiyear/investments/WpiEdits.h"
#include "multiyear/investments/dtmWPI.h"
#include "platform/ui/DialogService.h"

#include <benchmark/benchmark.h>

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

void PostLimit(benchmark::State& state)
{
    Setup& s = setup();
    if (s.county.multiYearTasks.size() != 500 || s.county.multiYear.size() != 5) {
        state.SkipWithError("the county has no multi-year tasks");
        return;
    }
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped(&dialogs);
    multiyear::TDtmWPIHolder hold;
    if (!hold) {
        state.SkipWithError("the module did not open");
        return;
    }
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
            state.SkipWithError(dialogs.texts().join(QLatin1Char('|')).toStdString().c_str());
            return;
        }
        if (!bench::SameAnswer(state, ours, bare)) return;
    }
    turns.report(state);
}
BENCHMARK(PostLimit)->Unit(benchmark::kMillisecond)->Iterations(9);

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
    const QStringList kinds{multiyear::kTypeUe, multiyear::kTypePpp, multiyear::kTypeInne, multiyear::kTypeUmowy, multiyear::kTypeGwarancje};

    struct Figures {
        qint64 rows = 0;
        Decimal sum = Decimal(0, 2);
        bool operator==(const Figures&) const = default;
    };
    bench::Turns turns;
    Figures ours, bare;
    qint64 tasks = 0;
    for (auto _ : state) {
        turns.run(
            [&] {
                const std::vector<multiyear::TUndertakingRow> rows = multiyear::BuildUndertakingsList(m, {}, {});
                ours = {};
                for (const multiyear::TUndertakingRow& r : rows)
                    if (r.sZrodlo == multiyear::ukSource) {
                        ++ours.rows;
                        ours.sum += r.kwotaP.value_or(Decimal(0, 2));
                    }
            },
            [&] {
                const std::vector<bench::BareRows> f = bench::fetchBare(
                    conn, {{groupId, {{QStringLiteral("N"), multiyear::kGroupCurrent}}},
                           {groupId, {{QStringLiteral("N"), multiyear::kGroupCapital}}},
                           {n, {}},
                           {sql.tasks, {}},
                           {sql.limits, params},
                           {sql.budget, params},
                           {sql.groups, params}});
                // The rows merged as the list merges them: the tasks of the five types, their
                // limits, the unit plans' amounts added to the budget year's source.
                const auto each = [](const bench::BareRows& r, const std::function<void(const unsigned char*)>& f) {
                    const size_t length = r.statement->outBuf.size();
                    for (size_t at = 0; at + length <= r.rows.size(); at += length) f(r.rows.data() + at);
                };
                QHash<int, int> unitOf;
                each(f[3], [&](const unsigned char* row) {
                    if (kinds.contains(f[3].statement->value(row, 15).toString().trimmed()))
                        unitOf.insert(f[3].statement->value(row, 0).toInt(), f[3].statement->value(row, 1).toInt());
                });
                QSet<QString> keys;
                bare = {};
                const auto amount = [](const QVariant& v) {
                    if (v.isNull()) return Decimal(0, 2);
                    return v.userType() == qMetaTypeId<Decimal>() ? v.value<Decimal>() : Decimal::fromDoubleHalfEven(v.toDouble(), 2);
                };
                each(f[4], [&](const unsigned char* row) {
                    const BareStatementRef st = f[4].statement.get();
                    const int id = st->value(row, 0).toInt();
                    if (!unitOf.contains(id)) return;
                    keys.insert(QStringLiteral("%1/%2/%3").arg(id).arg(st->value(row, 1).toString().trimmed(), st->value(row, 2).toString().trimmed()));
                    bare.sum += amount(st->value(row, 7));
                });
                each(f[5], [&](const unsigned char* row) {
                    const BareStatementRef st = f[5].statement.get();
                    const int id = st->value(row, 1).toInt();
                    if (!unitOf.contains(id) || unitOf.value(id) != st->value(row, 0).toInt()) return;
                    keys.insert(QStringLiteral("%1/%2/%3").arg(id).arg(m.RokText(), st->value(row, 2).toString().trimmed()));
                    bare.sum += amount(st->value(row, 4));
                });
                bare.rows = keys.size();
                tasks = unitOf.size();
            },
            {}, [&] { conn.commit(); });
        if (!(ours == bare)) {
            state.SkipWithError(QStringLiteral("the answers differ: ours %1 rows %2, the yardstick %3 rows %4")
                                    .arg(ours.rows).arg(ours.sum.toString()).arg(bare.rows).arg(bare.sum.toString())
                                    .toStdString().c_str());
            return;
        }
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
