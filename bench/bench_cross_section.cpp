// The analysis windows on a county (60 units, 5,000 plan positions each under the budget
// resolution and the adopted changes). HistorySection: the change history of the largest
// expenditure section up to the open change, at every level (paragraph group, paragraph,
// resolution, section, chapter, task, unit and financing source), as "Filtruj" opens it (the
// history and its total), timed in the same iteration against the same two statements with the
// same values run through the bare database layer, every row fetched and every column read;
// vs_bare is our time over the bare one.
//
// The cross-section on a county of twenty resolutions (the budget, eighteen adopted changes and the
// open change), with an expected-execution document of the year before made from that year's
// budget. ChangeStatements/ChangeFiltruj: the open change with the default levels; BudgetStatements/
// BudgetFiltruj: the budget resolution with every column and the document in both execution
// columns. The Statements runs time "Filtruj" of the module (its statements opened, the execution
// index built, the calculated fields computed), the Filtruj runs also read every calculated field
// of every row and format the totals row and the layout as the window does; both against the best
// statements we can write by hand for the same rows (namespace hand below), fetched through the
// bare client in the same iteration, every row of every statement compared.
#include "BenchMain.h"
#include "BareFetch.h"
#include "ModuleOnCopy.h"
#include "support/CountyData.h"

#include "analysis/crosssection/StanDPrint.h"
#include "analysis/crosssection/dtmStanD.h"
#include "analysis/history/dtmHistP.h"
#include "platform/data/NumberFormat.h"
#include "support/Builders.h"
#include "support/TestDatabase.h"
#include "platform/data/MemTable.h"
#include "platform/report/Report.h"
#include "core/mainwindow/dmMain.h"

#include <QRegularExpression>
#include <benchmark/benchmark.h>

using namespace tarvo;

namespace {

struct Setup : bench::ModuleOnCopy {
    const test::County& county;
    analysis::TdtmHistP* module = nullptr;
    QString dzial;

    explicit Setup(const test::County& c) : bench::ModuleOnCopy(c.path), county(c)
    {
        start(c.spec.rokb);
        if (!dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), c.openChange.id)) return;
        dzial = dm->DB.scalar(QStringLiteral("SELECT FIRST 1 DZIAL FROM PB_BUDZET_J_POZ WHERE PRZEPLYW = 'W'"
                                             " GROUP BY DZIAL ORDER BY COUNT(*) DESC, DZIAL"))
                    .toString()
                    .trimmed();
        analysis::SetHistPContext({[this] { return dm.get(); }});
        if (!analysis::AcquireDtmHistP()) return;
        module = analysis::dtmHistP();
        module->Panel.SetFlow(QStringLiteral("W"));
        module->OpenFlowDictionaries();
        module->Panel.Add(analysis::clDzial, dzial, QString());
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty());
    return s;
}

void HistorySection(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.module || s.dzial.isEmpty()) {
        state.SkipWithError("the change history did not open on the county");
        return;
    }
    analysis::TdtmHistP& m = *s.module;
    analysis::THistOptions options;
    options.levels.fill(true);
    options.flow = QStringLiteral("W");
    m.RefreshHistory(options);
    const std::vector<bench::Bare> statements{{m.qryHistP.Sql(), m.qryHistP.Params()}, {m.qrySumaKwota.Sql(), m.qrySumaKwota.Params()}};
    bench::Turns turns;
    bench::Answer bare;
    for (auto _ : state) {
        std::vector<bench::BareRows> fetched;
        turns.run([&] { m.RefreshHistory(options); }, [&] { fetched = bench::fetchBare(s.dm->DB, statements); });
        bare = bench::AnswerOf(fetched);
        if (!bench::SameAnswer(state, bench::Answer{} + bench::AnswerOf(m.qryHistP) + bench::AnswerOf(m.qrySumaKwota), bare)) return;
    }
    state.counters["rows"] = benchmark::Counter(double(m.qryHistP.RecordCount()));
    turns.report(state);
}

// The county of twenty resolutions, an expected-execution document of the year before (its units'
// budget positions at nine tenths) and the cross-section module on it.
struct StanDSetup : bench::ModuleOnCopy {
    const test::County& county;
    analysis::TdtmStanD* module = nullptr;

    explicit StanDSetup(const test::County& c) : bench::ModuleOnCopy(c.path), county(c)
    {
        {
            auto conn = db.connect();
            const QString yearBefore = QString::number(c.spec.rokb.toInt() - 1);
            const int doc = test::AddExpectedExecution(*conn, yearBefore, QDate(yearBefore.toInt(), 10, 31), 1);
            for (size_t u = 0; u < c.units.size() && u < c.lastYearBudget.unitPlans.size(); ++u) {
                const int part = test::AddExpectedExecutionUnit(*conn, doc, c.units[u], yearBefore);
                conn->execute(QStringLiteral("INSERT INTO PB_PWYK_J_POZ (ID_PWYK_J, PRZEPLYW, DZIAL, ROZDZIAL, PAR, PAR4, ID_ZADANIA, WARTOSC)"
                                             " SELECT :J, PRZEPLYW, DZIAL, ROZDZIAL, PAR, PAR4, ID_ZADANIA, WARTOSC * 0.9"
                                             " FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :S"),
                              {{QStringLiteral("J"), part}, {QStringLiteral("S"), c.lastYearBudget.unitPlans[u]}});
            }
            conn->commit();
        }
        start(c.spec.rokb);
        analysis::SetStanDContext({[this] { return dm.get(); }});
    }

    // The module acquired at a resolution, the expenditure dictionaries open.
    analysis::TdtmStanD* at(int idUchwaly)
    {
        while (analysis::dtmStanD()) analysis::ReleaseDtmStanD();
        module = nullptr;
        if (!dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), idUchwaly) || !analysis::AcquireDtmStanD()) return nullptr;
        module = analysis::dtmStanD();
        module->Panel.SetFlow(QStringLiteral("W"));
        module->OpenFlowDictionaries();
        return module;
    }
};

test::CountySpec twentyResolutions()
{
    test::CountySpec spec;
    spec.changeResolutions = 18;
    return spec;
}

StanDSetup& stanDSetup()
{
    static StanDSetup s(test::CachedCounty(twentyResolutions()));
    return s;
}

// The statement's columns in their order: the levels by position, the placeholders, the amounts.
QStringList statementFields(const analysis::TStanDOptions& o, const QStringList& amounts)
{
    static const char* const fields[analysis::skCount][2] = {{"DZIAL", nullptr}, {"ROZDZIAL", nullptr}, {"KOD_GRPAR", "NAZWA_GRPAR"},
                                                             {"PAR", "PAR4"},    {"KOD_Z", "NAZWA_Z"},  {"KOD_JB", "NAZWA_JB"},
                                                             {"KOD_ZRFIN", "NAZWA_ZF"}};
    QStringList chosen, others;
    std::array<QStringList, analysis::skCount> byPosition;
    for (int k = 0; k < analysis::skCount; ++k) {
        QStringList f{QLatin1String(fields[k][0])};
        if (fields[k][1]) f << QLatin1String(fields[k][1]);
        if (o.Level(analysis::TStanDKind(k))) byPosition[size_t(o.levels[size_t(k)] - 1)] = f;
        else others << f;
    }
    for (const QStringList& f : byPosition) chosen << f;
    return chosen + others + amounts;
}

// Reads what the window shows of every row and formats the totals row and the layout.
double readCalculated(analysis::TdtmStanD& m, const analysis::TStanDOptions& o, const QStringList& calculated)
{
    data::DataSet& g = m.Grid();
    std::vector<int> columns;
    for (const QString& f : calculated) columns.push_back(g.FieldByName(f).Index());
    double sum = 0;
    for (int r = 0; r < g.RecordCount(); ++r)
        for (int c : columns) {
            const QVariant v = g.ValueAt(r, c);
            sum += v.typeId() == QMetaType::QString ? v.toString().size() : v.toDouble();
        }
    const analysis::TStanDTotals& t = m.Totals;
    for (double v : {t.plan, t.zwiekszenie, t.zmniejszenie, t.tarvoR, t.planUbR, t.planUbRnD, t.planR_2, t.pwyk, t.wyk})
        sum += data::formatNumber(v, data::kMoneyFormatWhole).size();
    sum += analysis::StanDDataColumns(o.levels, m.BudgetMode())[0].width;
    return sum;
}

// The best statements we can write by hand for what the window shows with the default levels and
// the expenditure flow: the positions of the chosen unit plans summed by what the grid groups on
// (summing first by the positions' own keys and then by the names measured no faster on the
// county); the totals straight from the positions, with no join they do not need. Each gives the rows of the module's statement in the same place, the columns
// in the same order.
namespace hand {

const QString kLevels = QStringLiteral("poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z, zad.NAZWA, sjb.KOD_JB, sjb.NAZWA");
const QString kShown = QStringLiteral(
    "poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z, zad.NAZWA AS NAZWA_Z, sjb.KOD_JB, sjb.NAZWA AS NAZWA_JB,"
    " NULL AS KOD_GRPAR, NULL AS NAZWA_GRPAR, NULL AS KOD_ZRFIN, NULL AS NAZWA_ZF, ");
// The task valid at the day after the resolution and the unit (%1 its key).
const QString kNames = QStringLiteral(
    " LEFT JOIN PB_ZADANIA zad ON zad.ID_ZADANIA=poz.ID_ZADANIA AND zad.ID_UCHWALY>=0"
    " AND CAST(:DATAUOD AS DATE) BETWEEN zad.DATAH_OD AND zad.DATAH_DO LEFT JOIN PB_S_JB sjb ON sjb.ID_JB=%1 ");

// The unit plans the statements read (alias wyb).
QString plans(const analysis::TStanDOptions& o, bool organ, bool budget)
{
    QString t = QStringLiteral(
        "(SELECT bj2.IDSPRAW FROM PB_BUDZET_J bj2 JOIN PB_UCHWALY u2 ON u2.ID_UCHWALY=bj2.ID_UCHWALY WHERE u2.ROKB=:ROKB AND bj2.STATUS=9"
        " AND u2.ID_UCHWALY<>:ID AND (u2.DATA_U<:DATAU OR (u2.DATA_U=:DATAU AND u2.KOLEJ_U<:KOLEJ))");
    if (organ) t += QStringLiteral(" UNION SELECT ID_BUD_J FROM PB_BUDZET_O_J WHERE IDSPRAW=:ORGAN");
    if (budget && (o.plan1 || o.planPoZ)) t += QStringLiteral(" UNION SELECT IDSPRAW FROM PB_BUDZET_J WHERE STATUS=9 AND ROK=:ROKB1");
    if (budget && o.plan2)
        t += QStringLiteral(" UNION SELECT bj4.IDSPRAW FROM PB_BUDZET_J bj4 JOIN PB_UCHWALY u4 ON u4.ID_UCHWALY=bj4.ID_UCHWALY"
                            " WHERE bj4.STATUS=9 AND bj4.ROK=:ROKB2 AND ((u4.TYPSPR='PB' AND u4.PODTYP=8) OR (u4.TYPSPR='KP' AND u4.PODTYP=1))");
    return t + QStringLiteral(") wyb JOIN PB_BUDZET_J bj ON bj.IDSPRAW=wyb.IDSPRAW JOIN PB_BUDZET_J_POZ poz ON poz.IDSPRAW=bj.IDSPRAW ");
}

// The budget columns over amount `a`, as the grid names them.
QStringList budgetSums(const analysis::TStanDOptions& o)
{
    const QString a = QStringLiteral("poz.WARTOSC");
    return {QStringLiteral("SUM(CASE WHEN bj.ROK=:ROKB THEN %1 ELSE 0 END)").arg(a),
            o.plan1 ? QStringLiteral("SUM(CASE WHEN bj.ROK=:ROKB1 AND ((u.TYPSPR='PB' AND u.PODTYP=8) OR (u.TYPSPR='KP' AND u.PODTYP=1))"
                                     " THEN %1 ELSE 0 END)").arg(a)
                    : QString(),
            o.planPoZ ? QStringLiteral("SUM(CASE WHEN bj.ROK=:ROKB1 AND u.DATA_U<=:DATAPOZ THEN %1 ELSE 0 END)").arg(a) : QString(),
            o.plan2 ? QStringLiteral("SUM(CASE WHEN bj.ROK=:ROKB2 THEN %1 ELSE 0 END)").arg(a) : QString()};
}

// Positions summed by what the grid groups on (`shown` and `levels` with %1 the unit's key),
// `sums` under `names` (an empty sum a null column).
QString grouped(const QString& from, const QString& where, const QString& unit, const QStringList& sums, const QStringList& names,
                const QString& having = {}, const QString& shown = kShown, const QString& levels = kLevels)
{
    QStringList columns;
    for (int i = 0; i < sums.size(); ++i)
        columns << (sums[i].isEmpty() ? QStringLiteral("CAST(NULL AS DOUBLE PRECISION)") : sums[i]) + QStringLiteral(" AS ") + names[i];
    auto withUnit = [&unit](const QString& t) { return t.contains(QLatin1String("%1")) ? t.arg(unit) : t; };
    const QString by = withUnit(levels);
    return QStringLiteral("SELECT ") + withUnit(shown) + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + from
           + kNames.arg(unit) + QStringLiteral(" WHERE ") + where + QStringLiteral(" GROUP BY ") + by + having + QStringLiteral(" ORDER BY ") + by;
}

QVariantMap values(const analysis::THistContext& ctx, const analysis::TStanDOptions& o)
{
    const int year = ctx.rokb.toInt();
    return {{QStringLiteral("ROKB"), ctx.rokb},
            {QStringLiteral("ROKB1"), QString::number(year - 1)},
            {QStringLiteral("ROKB2"), QString::number(year - 2)},
            {QStringLiteral("ID"), ctx.idUchwaly},
            {QStringLiteral("DATAU"), ctx.dataU},
            {QStringLiteral("DATAUOD"), ctx.dataUod},
            {QStringLiteral("KOLEJ"), ctx.kolejU},
            {QStringLiteral("ORGAN"), ctx.organIdSpraw},
            {QStringLiteral("DATAPOZ"), o.planPoZDate},
            {QStringLiteral("FLOW"), o.flow}};
}

const QString kFlow = QStringLiteral("poz.PRZEPLYW=:FLOW");

// Change mode: the plan total, the changed groups' change and plan, the grid.
std::vector<bench::Bare> change(const analysis::THistContext& ctx, const analysis::TStanDOptions& o)
{
    const QVariantMap v = values(ctx, o);
    const QString earlier = plans(o, false, false), all = plans(o, ctx.organIdSpraw != 0, false);
    const QStringList sums{QStringLiteral("SUM(CASE WHEN bj.ID_UCHWALY=:ID THEN poz.WARTOSC ELSE 0 END)"),
                           QStringLiteral("SUM(CASE WHEN bj.ID_UCHWALY<>:ID THEN poz.WARTOSC ELSE 0 END)")};
    const QStringList names{QStringLiteral("WARTOSC"), QStringLiteral("WPLAN")};
    QString changed = grouped(all, kFlow + QStringLiteral(" AND poz.WARTOSC<>0"), QStringLiteral("bj.ID_JB"), sums, names,
                               QStringLiteral(" HAVING ") + sums[0] + QStringLiteral("<>0"));
    // Only the two sums of each changed group.
    changed = QStringLiteral("SELECT c.WARTOSC, c.WPLAN FROM (") + changed.left(changed.indexOf(QStringLiteral(" ORDER BY "))) + QStringLiteral(") c");
    return {{QStringLiteral("SELECT SUM(poz.WARTOSC) AS SUMA FROM ") + earlier + QStringLiteral(" WHERE ") + kFlow
                 + QStringLiteral(" AND poz.WARTOSC<>0"),
             v},
            {changed, v},
            {grouped(all, kFlow, QStringLiteral("bj.ID_JB"), sums, names), v}};
}

// Budget mode: the four totals, each document's total and rows, the grid.
std::vector<bench::Bare> budget(const analysis::THistContext& ctx, const analysis::TStanDOptions& o, int pwyk, int wyk)
{
    const QVariantMap v = values(ctx, o);
    const QString from = plans(o, ctx.organIdSpraw != 0, true) + QStringLiteral("JOIN PB_UCHWALY u ON u.ID_UCHWALY=bj.ID_UCHWALY");
    const QStringList sums = budgetSums(o);
    QStringList totals;
    for (const QString& s : sums) totals << (s.isEmpty() ? QStringLiteral("0") : s);
    const QString documentFrom = QStringLiteral(
        "PB_PWYK pw JOIN PB_PWYK_J pwj ON pwj.ID_PWYK=pw.ID_PWYK JOIN PB_PWYK_J_POZ poz ON poz.ID_PWYK_J=pwj.ID_PWYK_J");
    const QString document = QStringLiteral("pw.ID_PWYK=:DOC AND pw.STATUS=1 AND pw.ROKB=:ROKB1 AND ") + kFlow;
    std::vector<bench::Bare> out{{QStringLiteral("SELECT ") + totals.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + from
                                      + QStringLiteral(" WHERE ") + kFlow + QStringLiteral(" AND poz.WARTOSC<>0"),
                                  v}};
    for (int doc : {pwyk, wyk}) {
        QVariantMap d = v;
        d.insert(QStringLiteral("DOC"), doc);
        out.push_back({QStringLiteral("SELECT SUM(poz.WARTOSC) AS SUMA FROM ") + documentFrom + QStringLiteral(" WHERE ") + document, d});
        out.push_back({grouped(documentFrom, document, QStringLiteral("pwj.ID_JB"), {QStringLiteral("SUM(poz.WARTOSC)")}, {QStringLiteral("WARTOSC")}), d});
    }
    out.push_back({grouped(from, kFlow, QStringLiteral("bj.ID_JB"), sums,
                            {QStringLiteral("TARVOR"), QStringLiteral("PLANUBR"), QStringLiteral("PLANUBRND"), QStringLiteral("PLANR_2")}),
                   v});
    return out;
}

// The print's deepest level with the default levels (the unit by its key) and each document's.
std::vector<bench::Bare> printMasters(const analysis::THistContext& ctx, const analysis::TStanDOptions& o, int pwyk, int wyk)
{
    const QString shown = QStringLiteral("poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z, zad.NAZWA AS NAZWA_Z, %1 AS ID_JB, ");
    const QString levels = QStringLiteral("poz.DZIAL, poz.ROZDZIAL, poz.PAR, poz.PAR4, zad.KOD_Z, zad.NAZWA, %1");
    const QVariantMap v = values(ctx, o);
    const QString from = plans(o, ctx.organIdSpraw != 0, true) + QStringLiteral("JOIN PB_UCHWALY u ON u.ID_UCHWALY=bj.ID_UCHWALY");
    std::vector<bench::Bare> out{{grouped(from, kFlow, QStringLiteral("bj.ID_JB"), budgetSums(o),
                                           {QStringLiteral("TARVOR"), QStringLiteral("PLANUBR"), QStringLiteral("PLANUBRND"),
                                            QStringLiteral("PLANR_2")},
                                           {}, shown, levels),
                                  v}};
    const QString documentFrom = QStringLiteral(
        "PB_PWYK pw JOIN PB_PWYK_J pwj ON pwj.ID_PWYK=pw.ID_PWYK JOIN PB_PWYK_J_POZ poz ON poz.ID_PWYK_J=pwj.ID_PWYK_J");
    const QString document = QStringLiteral("pw.ID_PWYK=:DOC AND pw.STATUS=1 AND pw.ROKB=:ROKB1 AND ") + kFlow;
    for (int doc : {pwyk, wyk}) {
        QVariantMap d = v;
        d.insert(QStringLiteral("DOC"), doc);
        out.push_back({grouped(documentFrom, document, QStringLiteral("pwj.ID_JB"), {QStringLiteral("SUM(poz.WARTOSC)")},
                                {QStringLiteral("WARTOSC")}, {}, shown, levels),
                       d});
    }
    return out;
}

}  // namespace hand

// The groups of every level above a deepest one fetched by the bare client, summed straight from
// its rows (ordered by the levels' keys): a group is the run of rows whose first key columns hold
// the same bytes. Per level the first row of each group and its sums (NaN standing for null).
struct BareLevels {
    struct Group {
        size_t first;
        std::vector<double> sums;
    };
    std::vector<std::vector<Group>> levels;  // [k] for k = 0 ... the deepest

    BareLevels(const bench::BareRows& rows, const std::vector<unsigned>& keyColumnsOfLevel, unsigned valueFrom)
    {
        const bench::BareStatement& st = *rows.statement;
        const size_t length = st.outBuf.size();
        const size_t count = rows.rows.size() / length;
        const unsigned columns = st.outCount();
        levels.resize(keyColumnsOfLevel.size() + 1);
        auto bytesOf = [&](const unsigned char* row, unsigned c) {
            const unsigned char* at = row + st.outOffset(c);
            const bool null = *reinterpret_cast<const short*>(row + st.outNull(c)) != 0;
            const unsigned type = st.outType(c);
            size_t n = st.out->getLength(st.c.st(), c);
            if (type == SQL_VARYING) n = size_t(*reinterpret_cast<const short*>(at)) + 2;
            return std::pair<std::string_view, bool>(std::string_view(reinterpret_cast<const char*>(at), null ? 0 : n), null);
        };
        for (size_t k = 0; k < levels.size(); ++k) {
            const unsigned keys = k == 0 ? 0 : keyColumnsOfLevel[k - 1];
            std::vector<Group>& out = levels[k];
            const unsigned char* previous = nullptr;
            for (size_t r = 0; r < count; ++r) {
                const unsigned char* row = rows.rows.data() + r * length;
                bool same = previous != nullptr;
                for (unsigned c = 0; same && c < keys; ++c) same = bytesOf(row, c) == bytesOf(previous, c);
                if (!same) out.push_back({r, std::vector<double>(columns - valueFrom, std::nan(""))});
                previous = row;
                std::vector<double>& sums = out.back().sums;
                for (unsigned c = valueFrom; c < columns; ++c) {
                    if (*reinterpret_cast<const short*>(row + st.outNull(c))) continue;
                    double& sum = sums[c - valueFrom];
                    sum = (std::isnan(sum) ? 0.0 : sum) + *reinterpret_cast<const double*>(row + st.outOffset(c));
                }
            }
            if (k == 0 && out.empty()) out.push_back({0, std::vector<double>(columns - valueFrom, std::nan(""))});
        }
    }

    // The rows of level k as a dataset of that level holds them: its key columns, then the sums.
    bench::Answer answer(const bench::BareRows& rows, const std::vector<unsigned>& keyColumnsOfLevel, size_t k) const
    {
        const bench::BareStatement& st = *rows.statement;
        const unsigned keys = k == 0 ? 0 : keyColumnsOfLevel[k - 1];
        bench::Answer a;
        for (const Group& g : levels[k]) {
            const unsigned char* row = rows.rows.empty() ? nullptr : rows.rows.data() + g.first * st.outBuf.size();
            for (unsigned c = 0; c < keys; ++c) a.add(st.value(row, c));
            for (double v : g.sums) a.add(std::isnan(v) ? QVariant() : QVariant(v));
            a.endRow();
        }
        return a;
    }
};

void crossSection(benchmark::State& state, bool budget, bool readEveryField)
{
    StanDSetup& s = stanDSetup();
    analysis::TdtmStanD* m = s.at(budget ? s.county.budget.id : s.county.openChange.id);
    if (!m || m->BudgetMode() != budget) {
        state.SkipWithError("the cross-section did not open on the county");
        return;
    }
    analysis::TStanDRequest r;
    r.options.flow = QStringLiteral("W");
    if (budget) {
        r.options.plan1 = r.options.planPoZ = r.options.plan2 = true;
        r.options.planPoZDate = QDate(s.county.spec.rokb.toInt() - 1, 12, 31);
        r.przWyk = r.wyk = true;
    }
    if (!m->Refresh(r) || (budget && !(m->PWykOn() && m->WykOn()))) {
        state.SkipWithError("Filtruj refused on the county");
        return;
    }
    std::vector<data::QueryDataSet*> order;
    QStringList gridAmounts, calculated;
    if (budget) {
        order = {&m->qrySumaPB, &m->qrySumaPW, &m->qryPrzewWyk, &m->qrySumaWyk, &m->qryWyk, &m->qryPB};
        gridAmounts = {QStringLiteral("TARVOR"), QStringLiteral("PLANUBR"), QStringLiteral("PLANUBRND"), QStringLiteral("PLANR_2")};
        calculated = {QStringLiteral("Procent"), QStringLiteral("Pwyk"), QStringLiteral("ProcPwyk"), QStringLiteral("Wyk"),
                      QStringLiteral("DZIALN"), QStringLiteral("ROZDZIALN"), QStringLiteral("PARN")};
    } else {
        order = {&m->qrySumaPlan, &m->qrySumaZmiany, &m->qryKP};
        gridAmounts = {QStringLiteral("WARTOSC"), QStringLiteral("WPLAN")};
        calculated = {QStringLiteral("Zwiekszenie"), QStringLiteral("Zmniejszenie"), QStringLiteral("Procent"), QStringLiteral("PlanPo"),
                      QStringLiteral("DZIALN"), QStringLiteral("ROZDZIALN"), QStringLiteral("PARN")};
    }
    const std::vector<bench::Bare> statements =
        budget ? hand::budget(m->Context(), r.options, m->qryPWYK.FieldByName("ID_PWYK").AsInteger(),
                              m->qryWykonanie.FieldByName("ID_PWYK").AsInteger())
               : hand::change(m->Context(), r.options);
    const QStringList gridFields = statementFields(r.options, gridAmounts);
    const QStringList executionFields = statementFields(r.options, {QStringLiteral("WARTOSC")});
    auto ours = [&] {
        bench::Answer a;
        for (data::QueryDataSet* q : order) {
            if (q == &m->qryKP || q == &m->qryPB) a = a + bench::AnswerOf(*q, gridFields);
            else if (q == &m->qryPrzewWyk || q == &m->qryWyk) a = a + bench::AnswerOf(*q, executionFields);
            else a = a + bench::AnswerOf(*q);
        }
        return a;
    };
    bench::Turns turns;
    double shown = 0;
    for (auto _ : state) {
        std::vector<bench::BareRows> fetched;
        turns.run(
            [&] {
                m->Refresh(r);
                if (readEveryField) shown += readCalculated(*m, r.options, calculated);
            },
            [&] { fetched = bench::fetchBare(s.dm->DB, statements); });
        if (!bench::SameAnswer(state, ours(), bench::AnswerOf(fetched))) return;
    }
    benchmark::DoNotOptimize(shown);
    state.counters["rows"] = benchmark::Counter(double(m->Grid().RecordCount()));
    turns.report(state);
}

// The budget resolution filtered with the default levels and both documents, as the print takes
// it over; null (the run skipped with the reason) when it does not open.
analysis::TdtmStanD* budgetWithBothDocuments(StanDSetup& s, benchmark::State& state)
{
    analysis::TdtmStanD* m = s.at(s.county.budget.id);
    if (!m || !m->BudgetMode()) {
        state.SkipWithError("the cross-section did not open on the county");
        return nullptr;
    }
    analysis::TStanDRequest r;
    r.options.flow = QStringLiteral("W");
    r.przWyk = r.wyk = true;
    if (!m->Refresh(r) || !(m->PWykOn() && m->WykOn())) {
        state.SkipWithError("Filtruj refused on the county");
        return nullptr;
    }
    return m;
}

// The print's data on the budget resolution with the default levels and both documents: the
// module's preparation (the plan and each document summed by every level, opened, and the key
// index of every level dataset built) against the deepest level's rows of each written by hand,
// fetched through the bare client and summed straight from their bytes into every level above in
// the same iteration; every row of every level compared.
void BudgetPrintPrepareData(benchmark::State& state)
{
    StanDSetup& s = stanDSetup();
    analysis::TdtmStanD* m = budgetWithBothDocuments(s, state);
    if (!m) return;
    analysis::TStanDPrint print(*m);
    analysis::TStanDdruk& d = print.Druk;
    d.TakeOver();
    const int levels = d.LevelCount();
    const std::vector<bench::Bare> statements = hand::printMasters(m->Context(), m->LastRequest().options, d.Sql.idPwyk, d.Sql.idWyk);
    // The key columns of the first k levels: section, chapter, paragraph (two), task (two), unit.
    const std::vector<unsigned> keyColumns{1, 2, 4, 6, 7};
    if (levels != int(keyColumns.size())) {
        state.SkipWithError("the print's levels are not the default ones the yardstick is written for");
        return;
    }
    auto bareAnswer = [&](const std::vector<bench::BareRows>& fetched, const std::vector<BareLevels>& summed) {
        bench::Answer a;
        for (size_t i = 0; i < fetched.size(); ++i)
            for (size_t k = 0; k <= keyColumns.size(); ++k) a = a + summed[i].answer(fetched[i], keyColumns, k);
        return a;
    };
    auto ours = [&] {
        bench::Answer a;
        for (int k = 0; k <= levels; ++k) a = a + bench::AnswerOf(d.G(k));
        for (int k = 0; k <= levels; ++k) a = a + bench::AnswerOf(d.PWykG(k));
        for (int k = 0; k <= levels; ++k) a = a + bench::AnswerOf(d.WykG(k));
        return a;
    };
    bench::Turns turns;
    for (auto _ : state) {
        std::vector<bench::BareRows> fetched;
        std::vector<BareLevels> summed;
        bool prepared = false;
        turns.run([&] { prepared = d.PrepareData(); },
                  [&] {
                      fetched = bench::fetchBare(s.dm->DB, statements);
                      for (const bench::BareRows& r : fetched) summed.emplace_back(r, keyColumns, 7);
                  });
        if (!prepared) {
            state.SkipWithError("the print's data could not be prepared");
            return;
        }
        if (!bench::SameAnswer(state, ours(), bareAnswer(fetched, summed))) return;
    }
    state.counters["master_rows"] = benchmark::Counter(double(d.MasterSource->RecordCount()));
    d.CloseData();
    turns.report(state);
}

// The same budget template rewritten to read every group's sums from fields of the master row:
// LocateGrupa(k) becomes Master."Lk", Gk."F" (k not the master's level) Master."Gk_F", PWyk(k) and
// Wyk(k) Master."PWYKk" and Master."WYKk"; the total (k = 0) stays.
QString templateOverCarryingMaster(QString text, int levels, QStringList& groupFields)
{
    text.replace(QStringLiteral("PWyk(ILOSCGRUP)"), QStringLiteral("PWyk(%1)").arg(levels));
    text.replace(QStringLiteral("Wyk(ILOSCGRUP)"), QStringLiteral("Wyk(%1)").arg(levels));
    text.replace(QRegularExpression(QStringLiteral("LocateGrupa\\(([1-7])\\)")), QStringLiteral("Master.\"L\\1\""));
    text.replace(QRegularExpression(QStringLiteral("\\bPWyk\\(([1-7])\\)")), QStringLiteral("Master.\"PWYK\\1\""));
    text.replace(QRegularExpression(QStringLiteral("\\bWyk\\(([1-7])\\)")), QStringLiteral("Master.\"WYK\\1\""));
    const QRegularExpression group(QStringLiteral("\\bG([1-7])\\.\"(\\w+)\""));
    QString out;
    qsizetype from = 0;
    for (const QRegularExpressionMatch& m : group.globalMatch(text)) {
        out += text.mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        if (m.captured(1).toInt() == levels) {
            out += m.captured();
            continue;
        }
        if (!groupFields.contains(m.captured(2))) groupFields << m.captured(2);
        out += QStringLiteral("Master.\"G%1_%2\"").arg(m.captured(1), m.captured(2));
    }
    return out + text.mid(from);
}

// The print itself on the budget resolution with the default levels and both documents: our
// template, whose group headers find their sums through LocateGrupa, PWyk and Wyk in the level
// datasets, against the same template over a copy of the master that already carries every
// group's sums in fields of its own (filled before the runs), both laid out by the same engine
// with the same variables in the same iteration; the pages' texts checked equal.
void BudgetPrintReport(benchmark::State& state)
{
    StanDSetup& s = stanDSetup();
    analysis::TdtmStanD* m = budgetWithBothDocuments(s, state);
    if (!m) return;
    analysis::TStanDPrint print(*m);
    print.today = [] { return QDate(2026, 12, 14); };
    print.TakeOver();
    if (!print.Prepare(test::sourceDir() + QStringLiteral("/reports/"))) {
        state.SkipWithError("the print could not be prepared");
        return;
    }
    analysis::TStanDdruk& d = print.Druk;
    report::Report& ours = d.frxReport;
    const int levels = d.LevelCount();
    data::DataSet* master = d.MasterSource;

    // The master with the sums of its groups.
    QStringList groupFields;
    const QString yardText = templateOverCarryingMaster(ours.TemplateText(), levels, groupFields);
    data::MemTable carrying(QStringLiteral("Master"));
    for (int i = 0; i < master->FieldCount(); ++i) {
        data::FieldDef def;
        def.name = master->FieldAt(i).Def().name;
        def.type = master->FieldAt(i).Def().type;
        def.size = master->FieldAt(i).Def().size;
        def.scale = master->FieldAt(i).Def().scale;
        carrying.AddField(def);
    }
    // Each sum in the type of the field it is read from, so that both print the same figure.
    auto amount = [](const QString& name, const data::Field* like) {
        data::FieldDef def;
        def.name = name;
        def.type = like ? like->Def().type : data::FieldType::Decimal;
        def.scale = like ? like->Def().scale : 4;
        return def;
    };
    const data::Field* execution = d.PWykG(levels).Active() ? d.PWykG(levels).FindField("WARTOSC") : nullptr;
    for (int k = 1; k <= 7; ++k) {
        data::FieldDef located;
        located.name = QStringLiteral("L%1").arg(k);
        located.type = data::FieldType::Boolean;
        carrying.AddField(located);
        carrying.AddField(amount(QStringLiteral("PWYK%1").arg(k), execution));
        carrying.AddField(amount(QStringLiteral("WYK%1").arg(k), execution));
        for (const QString& f : groupFields) carrying.AddField(amount(QStringLiteral("G%1_%2").arg(k).arg(f), master->FindField(f)));
    }
    carrying.Open();
    for (master->First(); !master->Eof(); master->Next()) {
        carrying.Append();
        for (int i = 0; i < master->FieldCount(); ++i) carrying.FieldAt(i).SetValue(master->FieldAt(i).Value());
        for (int k = 1; k <= 7; ++k) {
            QVariant v;
            d.CallFunction(QStringLiteral("LOCATEGRUPA"), {k}, v);
            carrying.FieldByName(QStringLiteral("L%1").arg(k)).SetValue(v.toBool());
            if (v.toBool() && k < levels)
                for (const QString& f : groupFields)
                    carrying.FieldByName(QStringLiteral("G%1_%2").arg(k).arg(f)).SetValue(d.G(k).FieldByName(f).Value());
            d.CallFunction(QStringLiteral("PWYK"), {k}, v);
            carrying.FieldByName(QStringLiteral("PWYK%1").arg(k)).SetValue(v);
            d.CallFunction(QStringLiteral("WYK"), {k}, v);
            carrying.FieldByName(QStringLiteral("WYK%1").arg(k)).SetValue(v);
        }
        carrying.Post();
    }
    carrying.First();
    master->First();

    report::Report yard;
    yard.LoadFromText(yardText, QStringLiteral("StanDPB.fr3 (sumy grup w wierszu)"));
    yard.OnGetValue = ours.OnGetValue;
    for (const char* f : {"GrupaVisible", "GrupaKod", "GrupaCondition", "GrupaNazwa", "GrupaHeader", "GrupaHeaderWidth", "LocateGrupa",
                          "PWyk", "Wyk", "KolumnaVisible", "KolumnaHeader", "KolumnaWidth", "KolumnyWidth"})
        yard.AddFunction(QLatin1String(f));
    yard.OnUserFunction = ours.OnUserFunction;
    for (int k = 0; k <= 7; ++k) yard.SetDataSet(d.G(k).Name, &d.G(k));
    yard.SetDataSet(QStringLiteral("Master"), &carrying);
    yard.SetDataSet(QStringLiteral("G%1").arg(levels), &carrying);

    auto pages = [](const report::Report& rep) {
        QStringList texts;
        for (int p = 0; p < rep.PageCount(); ++p) texts << rep.Prepared().pageText(p);
        return texts;
    };
    bench::Turns turns;
    for (auto _ : state) {
        turns.run([&] { ours.PrepareReport(); },
                  [&] {
                      // The window's name variables read the master's row: here the carrying copy.
                      d.MasterSource = &carrying;
                      struct Back {
                          analysis::TStanDdruk& d;
                          data::DataSet* master;
                          ~Back() { d.MasterSource = master; }
                      } back{d, master};
                      yard.PrepareReport();
                  });
        const QStringList a = pages(ours), b = pages(yard);
        if (a != b) {
            qsizetype i = 0;
            while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
            const std::string differ = (QStringLiteral("the pages differ from page %1 (%2 and %3 pages):\n%4\n---\n%5")
                                    .arg(i + 1)
                                    .arg(a.size())
                                    .arg(b.size())
                                    .arg(a.value(i).left(600), b.value(i).left(600)))
                                            .toStdString();
            state.SkipWithError(differ.c_str());
            return;
        }
    }
    state.counters["master_rows"] = benchmark::Counter(double(master->RecordCount()));
    state.counters["pages"] = benchmark::Counter(double(ours.PageCount()));
    print.Finish();
    turns.report(state);
}

void ChangeStatements(benchmark::State& state) { crossSection(state, false, false); }
void ChangeFiltruj(benchmark::State& state) { crossSection(state, false, true); }
void BudgetStatements(benchmark::State& state) { crossSection(state, true, false); }
void BudgetFiltruj(benchmark::State& state) { crossSection(state, true, true); }

}  // namespace

BENCHMARK(ChangeStatements)->Unit(benchmark::kMillisecond)->Apply(bench::RunFor<5>);
BENCHMARK(ChangeFiltruj)->Unit(benchmark::kMillisecond)->Apply(bench::RunFor<5>);
BENCHMARK(BudgetStatements)->Unit(benchmark::kMillisecond)->Apply(bench::RunFor<5>);
BENCHMARK(BudgetFiltruj)->Unit(benchmark::kMillisecond)->Apply(bench::RunFor<5>);
BENCHMARK(HistorySection)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BudgetPrintPrepareData)->Unit(benchmark::kMillisecond)->Apply(bench::RunFor<5>);
BENCHMARK(BudgetPrintReport)->Unit(benchmark::kMillisecond)->Apply(bench::RunFor<5>);

int main(int argc, char** argv)
{
    // Each county is built (or read from the cache) the first time a chosen benchmark asks for it,
    // before its timed loop: a run filtered to the cross-section does not build the other county.
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Widgets, {},
        [] {
            analysis::ReleaseDtmHistP();
            while (analysis::dtmStanD()) analysis::ReleaseDtmStanD();
        });
}
