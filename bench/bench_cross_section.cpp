// The analysis windows on a county (60 units, 5,000 plan positions each under the budget
// resolution and the adopted changes). HistorySection: the change history of the largest
// expenditure section up to the open change, at every level (paragraph group, paragraph,
// resolution, section, chapter, task, unit and financing source), as "Filtruj" opens it (the
// history and its total), timed in the same iteration against the same rows written by hand
// through the bare client (namespace history, HistoryHand.h: the section's positions fetched narrow and
// summed by whole-number keys, the small tables read once, the names joined after). Every row of
// both answers in its order and the total are compared; vs_bare is our time over the bare one.
//
// The cross-section on a county of twenty resolutions (the budget, eighteen adopted changes and the
// open change), with an expected-execution document of the year before made from that year's
// budget. ChangeStatements/ChangeFiltruj: the open change with the default levels; BudgetStatements/
// BudgetFiltruj: the budget resolution with every column and the document in both execution
// columns. The Statements runs time "Filtruj" of the module (its statements opened, the execution
// index built, the calculated fields computed), the Filtruj runs also read every calculated field
// of every row and format the totals row and the layout as the window does; both against the best
// we can write by hand for the same rows in the same iteration, every row of every dataset
// compared (namespace hand, CrossSectionHand.h): the positions fetched narrow through the bare client (codes,
// task and unit ids, amounts) and summed as they arrive in a flat open-addressed table keyed by
// whole numbers (the codes packed into two words, the task's and the unit's name groups, the
// document), the tasks and units read once and made into name groups first so that rows the
// grid shows as one are summed as one, the names joined to the sums after and the groups sorted
// into the grid's order. No faster way by hand is known: the fetch of the positions is most of
// its time (grouping in the engine sorts every position and measured slower, fewer columns
// cannot give the same rows).
#include "BenchMain.h"
#include "BareFetch.h"
#include "ModuleOnCopy.h"
#include "CrossSectionHand.h"
#include "HistoryHand.h"
#include "support/CountyData.h"

#include "analysis/crosssection/StanDPrint.h"
#include "analysis/crosssection/dtmStanD.h"
#include "analysis/history/dtmHistP.h"
#include "platform/data/NumberFormat.h"
#include "support/Builders.h"
#include "support/TestDatabase.h"
#include "platform/report/Report.h"
#include "platform/report/TextLayout.h"
#include "core/mainwindow/dmMain.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QTemporaryFile>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <benchmark/benchmark.h>

using namespace tarvo;
using namespace tarvo::bench::cross_section;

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
    // The context's values as the module bound them, the section by name.
    const std::vector<bench::Bare> statements = history::statements(m.qryHistP.Params(), s.dzial);
    bench::Turns turns;
    for (auto _ : state) {
        history::Hand hand;
        turns.run([&] { m.RefreshHistory(options); }, [&] { hand.run(s.dm->DB, statements); });
        // Every row in its order, and the total.
        const std::vector<quint64> ours = history::oursRows(m), bare = hand.rows(s.dzial);
        if (ours != bare) {
            size_t i = 0;
            while (i < ours.size() && i < bare.size() && ours[i] == bare[i]) ++i;
            const std::string differ =
                QStringLiteral("the history differs from row %1 (ours %2 rows, the yardstick %3)").arg(i + 1).arg(ours.size()).arg(bare.size()).toStdString();
            state.SkipWithError(differ.c_str());
            return;
        }
    }
    state.counters["rows"] = benchmark::Counter(double(m.qryHistP.RecordCount()));
    turns.report(state);
}

void crossSection(benchmark::State& state, bool budget, bool readEveryField)
{
    StanDSetup& s = stanDSetup();
    analysis::TdtmStanD* m = s.at(budget ? s.county.budget.id : s.county.openChange.id);
    if (!m || m->BudgetMode() != budget) {
        state.SkipWithError("the cross-section did not open on the county");
        return;
    }
    // What the process holds before the first "Filtruj" and after our side's first timed one (the
    // allocator trimmed, before the yardstick ever ran): held_mb is what the process keeps with the
    // window filtered, held_over_county_mb what "Filtruj" adds to the opened window.
    const qint64 before = bench::Turns::HeldResidentKb();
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
    const int pwyk = m->qryPWYK.FieldByName("ID_PWYK").AsInteger(), wyk = m->qryWykonanie.FieldByName("ID_PWYK").AsInteger();
    const std::vector<bench::Bare> statements = budget ? hand::narrowBudget(m->Context(), r.options, pwyk, wyk) : hand::narrowChange(m->Context(), r.options);
    // What the yardstick holds after its turn: the dictionaries, their name groups, the narrow
    // statements' sums (the documents', then the plan's in budget mode; the grid's in change
    // mode) and the groups named and ordered.
    struct Hand {
        std::vector<bench::BareRows> dictionaries;
        std::vector<hand::NameGroups> names;
        std::vector<hand::Summed> summed;
        std::vector<hand::Named> named;
    };
    auto bareAnswer = [budget](const Hand& h) {
        const bench::BareRows& tasks = h.dictionaries[budget ? 0 : 1];
        const bench::BareRows& units = h.dictionaries[budget ? 1 : 2];
        const hand::NameGroups& taskNames = h.names[0];
        const hand::NameGroups& unitNames = h.names[1];
        if (!budget) {
            const hand::Named& grid = h.named[0];
            bench::Answer plan;
            plan.add(grid.totalHas[1] ? QVariant(grid.total[1]) : QVariant());
            plan.endRow();
            return bench::Answer{} + plan + grid.changed(h.summed[0]) + grid.answer(h.summed[0], tasks, taskNames, units, unitNames);
        }
        const hand::Summed& documents = h.summed[0];
        const hand::Summed& plan = h.summed[1];
        return bench::Answer{} + h.named[2].totals() + h.named[0].totals() + h.named[0].answer(documents, tasks, taskNames, units, unitNames) +
               h.named[1].totals() + h.named[1].answer(documents, tasks, taskNames, units, unitNames) +
               h.named[2].answer(plan, tasks, taskNames, units, unitNames);
    };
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
    if (!budget && !bench::fetchBare(s.dm->DB, {statements[0]})[0].rows.empty()) {
        state.SkipWithError("the organ version links a unit plan of another resolution: the yardstick's plan total needs its own statement");
        return;
    }
    bench::Turns turns;
    double shown = 0;
    qint64 held = 0;
    for (auto _ : state) {
        Hand h;
        turns.run(
            [&] {
                m->Refresh(r);
                if (readEveryField) shown += readCalculated(*m, r.options, calculated);
            },
            [&] {
                // The dictionaries as they come and made into name groups, the narrow statements
                // (the last one or two) summed by whole-number keys as they arrive, the groups
                // named and put in order.
                const size_t narrowFrom = budget ? 2 : 3;
                h.dictionaries = bench::fetchBare(s.dm->DB, {statements.begin(), statements.begin() + narrowFrom});
                h.names.reserve(2);
                h.names.emplace_back(h.dictionaries[narrowFrom - 2]);
                h.names.emplace_back(h.dictionaries[narrowFrom - 1]);
                for (size_t i = narrowFrom; i < statements.size(); ++i) {
                    const bool documents = budget && i == 2;
                    h.summed.emplace_back(s.dm->DB, statements[i], h.names[0], h.names[1], documents ? 1 : budget ? 4 : 2, documents);
                }
                if (budget) {
                    h.named.emplace_back(h.summed[0], h.names[0], h.names[1], pwyk);
                    h.named.emplace_back(h.summed[0], h.names[0], h.names[1], wyk);
                    h.named.emplace_back(h.summed[1], h.names[0], h.names[1]);
                } else {
                    h.named.emplace_back(h.summed[0], h.names[0], h.names[1]);
                }
            },
            [&] {
                if (turns.empty()) held = bench::Turns::HeldResidentKb();
            });
        if (!bench::SameAnswer(state, ours(), bareAnswer(h))) return;
    }
    benchmark::DoNotOptimize(shown);
    state.counters["rows"] = benchmark::Counter(double(m->Grid().RecordCount()));
    if (held > 0) {
        state.counters["held_mb"] = double(held) / 1024.0;
        state.counters["held_over_county_mb"] = double(held - before) / 1024.0;
    }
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
// module's preparation (the plan and each document summed by every level, each document's figure
// of every level folded per master row, a level whose groups are the master rows reading the
// master's figures while a document gives it nothing more; the rows taken from the grids "Filtruj"
// read, held where they lie and sharing the grid's columns, the same document of both columns
// summed once, the units' keys read from their dictionary) against the
// same rows written by hand in the same iteration, each side starting from what its own "Filtruj"
// holds. The hand-written "Filtruj" (BudgetFiltruj's yardstick: the positions fetched narrow and
// summed by whole-number keys, the tasks and units read once as name groups, the groups named and
// put in the grid's order) runs untimed before the loop, as ours ran before it; the timed
// hand-written side is only what the print adds (hand::PrintRows, the rows BudgetPrintReport's
// yardstick prints): each unit group's key and its rank by key from the units the hand-written
// "Filtruj" already read, then one pass over the plan's groups and each document's in the grid's
// order, each group read once and its place in the print's order made three whole numbers (only a
// run of one task's units is sorted, by the unit's key), each master row compared once with the
// one before to find the runs of every level, the plan's sums added up only for runs of more than
// one master row (a run of one answers from its group), each document's groups merged into the
// master rows as they come and added to the runs of the levels they share, kept per run only for
// levels not answered by the level below (on the county the task's level keeps nothing, its runs
// being the units'); a document in both columns is merged once, as ours sums it once. No faster
// way by hand is known: it sorts only within a task's units, reads each plan and document group
// once and compares it about twice, reads nothing from the database (the units' keys are in the
// dictionary the hand-written "Filtruj" holds) and writes four bytes of order, one of levels and
// a figure of each document per master row beside the few runs of the upper levels; most of its
// time is reaching the groups, which lie in the order they arrived (asked for a few groups ahead;
// how far ahead past four groups made no difference), and the fresh memory it writes. It took
// about four times as long when every level kept a copy of the plan's sums and the figures of
// every run, the groups were put in the print's order and merged in passes of their own and each
// comparison went code by code. Every row of every plan level compared, and every master row's
// figures of every level and the documents' totals figure by figure (sameFigures below).
void BudgetPrintPrepareData(benchmark::State& state)
{
    StanDSetup& s = stanDSetup();
    analysis::TdtmStanD* m = budgetWithBothDocuments(s, state);
    if (!m) return;
    analysis::TStanDPrint print(*m);
    analysis::TStanDdruk& d = print.Druk;
    d.TakeOver();
    const int levels = d.LevelCount();
    if (levels != 5) {
        state.SkipWithError("the print's levels are not the default ones the yardstick is written for");
        return;
    }
    // The hand-written "Filtruj" of the same request, untimed.
    const int pwyk = d.Sql.idPwyk, wyk = d.Sql.idWyk;
    const std::vector<bench::Bare> statements = hand::narrowBudget(m->Context(), m->LastRequest().options, pwyk, wyk);
    const std::vector<bench::BareRows> dictionaries = bench::fetchBare(s.dm->DB, {statements[0], statements[1]});
    const hand::NameGroups tasks(dictionaries[0]);
    const hand::NameGroups units(dictionaries[1]);
    const hand::Summed documents(s.dm->DB, statements[2], tasks, units, 1, true);
    const hand::Summed plan(s.dm->DB, statements[3], tasks, units, 4, false);
    const hand::Named grid(plan, tasks, units);
    const std::array<hand::Named, 2> execution{hand::Named(documents, tasks, units, pwyk), hand::Named(documents, tasks, units, wyk)};
    const bench::BareStatement& taskRows = *dictionaries[0].statement;
    const bench::BareStatement& unitRows = *dictionaries[1].statement;

    // Each unit group's key (the print sums units by their key) and its rank by key, none first;
    // a group of two keys (two units of one code and name) the print would show as two.
    struct Print {
        std::vector<qint64> unitKey;
        std::vector<int> unitRank;
        std::unique_ptr<hand::PrintRows> rows;
    };
    auto handPrint = [&](Print& p) {
        p.unitKey.assign(units.row.size(), 0);
        for (size_t g = 1; g < units.row.size(); ++g) p.unitKey[g] = unitRows.integer(units.row[g], 0);
        const size_t length = unitRows.outBuf.size();
        const std::vector<unsigned char>& unitData = dictionaries[1].rows;
        for (size_t at = 0; at + length <= unitData.size(); at += length) {
            const qint64 id = unitRows.integer(unitData.data() + at, 0);
            const int g = id >= 0 && id < qint64(units.ofId.size()) ? units.ofId[size_t(id)] : 0;
            if (g != 0 && p.unitKey[size_t(g)] != id) bench::BareFailure(QStringLiteral("two units share a code and name"));
        }
        std::vector<int> byKey(units.row.size() - 1);
        for (size_t g = 1; g < units.row.size(); ++g) byKey[g - 1] = int(g);
        std::sort(byKey.begin(), byKey.end(), [&p](int x, int y) { return p.unitKey[size_t(x)] < p.unitKey[size_t(y)]; });
        p.unitRank.assign(units.row.size(), 0);
        for (size_t i = 0; i < byKey.size(); ++i) p.unitRank[size_t(byKey[i])] = int(i) + 1;
        p.rows = std::make_unique<hand::PrintRows>(plan, grid, documents, execution, pwyk == wyk, tasks, p.unitRank);
    };
    // The plan's levels row by row (each group's keys, then its sums).
    auto bareAnswer = [&](const Print& p) {
        bench::Answer a;
        a = a + grid.totals();
        for (int k = 1; k <= levels; ++k) {
            bench::Answer level;
            for (hand::PrintRows::Walk w(*p.rows); w.row() + 1 < p.rows->master.size();) {
                w.next();
                if (!w.starts(k)) continue;
                const hand::Summed::Group& g = plan.groups[p.rows->master[w.row()]];
                const hand::PrintRows::Sums r = w.sums(k);
                level.add(plan.code(g, 0));
                if (k >= 2) level.add(plan.code(g, 1));
                if (k >= 3) {
                    level.add(plan.code(g, 2));
                    level.add(plan.code(g, 3));
                }
                if (k >= 4) {
                    const unsigned char* task = tasks.row[size_t(g.key.task)];
                    for (unsigned c : {1u, 2u}) level.add(task ? taskRows.value(task, c) : QVariant());
                }
                if (k >= 5) level.add(g.key.unit != 0 ? QVariant(p.unitKey[size_t(g.key.unit)]) : QVariant());
                for (unsigned i = 0; i < plan.amounts; ++i) level.add(r.has & (1u << i) ? QVariant(r.plan[i]) : QVariant());
                level.endRow();
            }
            a = a + level;
        }
        return a;
    };
    // Each document's total and, per master row, its figure of every level, ours against the
    // yardstick's, figure by figure. The documents' amounts are reals (nine tenths of a plan's
    // grosze), so a figure is a sum of reals whose last bits depend on the order it was summed in:
    // on the 600-unit county the expected execution's total of 2.4 million rows is
    // 51 503 143 290.759 zł summed exactly (from the grosze), 51 503 143 290.7546 as the print sums
    // its grid's rows, 51 503 143 290.7552 as the yardstick sums its groups (the engine's SUM of the
    // same amounts gives about the same): to the grosz they fall on both sides of the half, and a
    // sum in any other order may fall on either. Two figures are equal when they are the same to
    // the grosz or no further apart than such a sum's rounding (a trillionth of the figure, 5 gr on
    // that total; a missing or doubled row is 85 zł at the least).
    auto sameFigures = [&](const Print& p) {
        auto same = [](double ours, double bare) {
            return std::llround(ours * 100) == std::llround(bare * 100) || std::abs(ours - bare) <= 1e-12 * std::max(std::abs(ours), std::abs(bare));
        };
        auto differ = [&](size_t doc, int k, qint64 row, double ours, double bare) {
            state.SkipWithError(QStringLiteral("the %1 figures differ at level %2, master row %3: ours %4, the yardstick %5")
                                    .arg(QLatin1String(doc == 0 ? "expected execution's" : "execution's"))
                                    .arg(k)
                                    .arg(row)
                                    .arg(ours, 0, 'f', 6)
                                    .arg(bare, 0, 'f', 6)
                                    .toStdString()
                                    .c_str());
            return false;
        };
        for (size_t doc = 0; doc < 2; ++doc) {
            const bool expected = doc == 0;
            const double total = d.ExecutionFigure(expected, 0, 0).toDouble();
            if (!same(total, execution[doc].total[0])) return differ(doc, 0, 0, total, execution[doc].total[0]);
            for (hand::PrintRows::Walk w(*p.rows); w.row() + 1 < p.rows->master.size();) {
                w.next();
                for (int k = 1; k <= levels; ++k) {
                    const double ours = d.ExecutionFigure(expected, k, int(w.row())).toDouble(), bare = w.figure(doc, k);
                    if (!same(ours, bare)) return differ(doc, k, qint64(w.row()), ours, bare);
                }
            }
        }
        return true;
    };
    // A level's fields, read from the rows that answer for it (its own or the master's).
    auto levelFields = [&](int k) {
        QStringList fields;
        for (int f = 0; f < d.G(k).FieldCount(); ++f)
            if (d.G(k).FieldAt(f).Kind() == data::FieldKind::Data) fields << d.G(k).FieldAt(f).FieldName();
        return fields;
    };
    auto ours = [&] {
        bench::Answer a;
        for (int k = 0; k <= levels; ++k) a = a + bench::AnswerOf(d.LevelRows(k), levelFields(k));
        return a;
    };
    bench::Turns turns;
    turns.measureGrowth("print");
    for (auto _ : state) {
        Print p;
        bool prepared = false;
        turns.run([&] { prepared = d.PrepareData(); }, [&] { handPrint(p); });
        if (!prepared) {
            state.SkipWithError("the print's data could not be prepared");
            return;
        }
        if (!bench::SameAnswer(state, ours(), bareAnswer(p), "the plan's levels") || !sameFigures(p)) return;
    }
    state.counters["master_rows"] = benchmark::Counter(double(d.MasterSource->RecordCount()));
    d.CloseData();
    turns.report(state);
}

// The print written by hand, the same pages without the report engine. Its rows as BudgetFiltruj's
// yardstick reads the grid's: the documents' and the plan's positions fetched narrow through the
// bare client and summed as they arrive by whole-number keys (hand::Summed; the task by its code
// and name, the unit by its key as the print has it), put in the print's order (hand::Named); the
// groups of every level are the runs of master rows of equal keys, each document's figure of a
// group its groups of the same keys, found by walking both in their one order. In the master's
// order each group's header where the group starts, each master row and the totals, as the
// default budget print shows them (the plan, the expected execution and the execution, whole
// amounts), the value columns as wide as their widest figure. Then laid out as the budget print's
// layout sets them: A4 across with 10 mm margins, on the first page the title, on every page the
// page header (the print date, "Strona N z M") and the column headers; a group's header and the
// master rows 5 mm high, a name too long for its box at four fifths of its size wrapped and its
// line as much higher (measured as every output of the program measures a text,
// report::TextSetter); a header never left at the foot of a page without room for the headers
// below it and a row. The pages go to a temporary file as they are written (the device the
// engine's pages go to past its memory limit), each text and line with its place, size and font;
// the page count is known before the first page is written, the rows' places being worked out
// first. `names[k]` holds the names of section, chapter and paragraph by their codes, as the
// window's dictionaries give them; the texts of the page headers are the print's options.
struct HandPrint {
    // The dictionaries, the documents' and the plan's narrow statements (hand::narrowBudget).
    std::vector<bench::Bare> statements;
    int pwyk = 0, wyk = 0;
    std::array<QHash<QString, QString>, 3> names;
    QString title, subtitle, printDate, family = QStringLiteral("DejaVu Sans");
    QStringList captions;  // the value columns' headers, in their order
    double size = 10;      // the print's font size
    // What a turn leaves: the pages' file and where each page starts in it.
    std::unique_ptr<QTemporaryFile> file;
    std::vector<qint64> pageAt;

    // A band of the data: a group's header (level 1 to 4), a master row (5) or the totals (0), by
    // its master row, its run of master rows and the run's place among its level's runs of more
    // than one row (hand::PrintRows::kSingle for a run of one: its sums are the master row's own;
    // its name and figures are made from them when measured and again when written: a long print
    // does not hold them all), its height and the size its name prints in, its page and place.
    struct Band {
        int level;
        quint32 master = 0, run = 0, multi = hand::PrintRows::kSingle;
        float height = 5, points = 0;
        int page = 0;
        float top = 0;
    };
    enum Font { TitleFont, PlainFont, BoldFont, FirstColumnFont, CaptionFont, FontCount };

    report::TextSetter setter;
    std::array<QFont, FontCount> fonts;

    static QFont face(const QString& family, double points, bool bold)
    {
        QFont f(family);
        f.setPointSizeF(points);
        f.setBold(bold);
        f.setKerning(false);
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    }

    // The font made smaller by tenths of a point until `need` fits `inner`, not below `floor` of its size.
    QFont shrunk(const QFont& base, double inner, const std::function<double(const QFont&)>& need, double floor)
    {
        const double points = base.pointSizeF();
        const double smallest = std::ceil(points * floor * 10 - 1e-6) / 10;
        double s = std::max(smallest, std::floor(points * inner / std::max(1e-6, need(base)) * 10 + 1e-6) / 10);
        QFont f = base;
        f.setPointSizeF(s);
        while (s > smallest + 1e-6 && need(f) > inner + 1e-6) {
            s = std::max(smallest, s - 0.1);
            f.setPointSizeF(s);
        }
        return f;
    }

    // The height a text takes in a box `width` wide and `height` high: smaller down to four fifths
    // of its size where it is too wide, wrapped below that (a word too wide smaller still), the
    // box as much higher as its lines need with half a millimetre of air. `font` becomes the face
    // it prints in.
    double fit(QFont& font, double width, double height, bool wrap, const QString& text)
    {
        const double inner = report::innerWidth(width);
        if (text.isEmpty() || inner <= 0) return height;
        if (!wrap) {
            const auto widest = [&](const QFont& f) {
                double w = 0;
                for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, setter.width(f, line));
                return w;
            };
            const double w = widest(font);
            if (w > inner + 1e-6) {
                if (inner / w >= report::kMinShrink) font = shrunk(font, inner, widest, report::kMinShrink);
                else wrap = true;
            }
        }
        if (wrap) {
            const auto word = [&](const QFont& f) { return setter.widestWord(f, text); };
            if (word(font) > inner + 1e-6) font = shrunk(font, inner, word, report::kMinShrink);
        }
        const double needed = setter.set(font, width, wrap, text).height();
        return needed > height + 1e-6 ? needed + 0.5 : height;
    }

    // The pages' file: a page is its item count and its items, each a kind (0 text, 1 line), its
    // box (millimetres), its font's size and weight, its alignment and its text.
    struct Writer {
        QTemporaryFile& file;
        std::vector<char> buffer;
        qint64 written = 0;
        void raw(const void* p, size_t n)
        {
            const char* c = static_cast<const char*>(p);
            buffer.insert(buffer.end(), c, c + n);
        }
        template <typename T>
        void put(T v) { raw(&v, sizeof v); }
        void item(quint8 kind, double x, double y, double w, double h, const QFont* font, quint8 align, const QString& text)
        {
            put(kind);
            for (double v : {x, y, w, h}) put(float(v));
            put(float(font ? font->pointSizeF() : 0));
            put(quint8(font && font->bold()));
            put(align);
            put(quint16(text.size()));
            raw(text.constData(), size_t(text.size()) * sizeof(QChar));
        }
        qint64 at() const { return written + qint64(buffer.size()); }
        void flush(bool all)
        {
            if (buffer.size() < (size_t(1) << 20) && !all) return;
            if (file.write(buffer.data(), qint64(buffer.size())) != qint64(buffer.size())) bench::BareFailure(QStringLiteral("the pages' file"));
            written += qint64(buffer.size());
            buffer.clear();
        }
    };

    // What the hand-written "Filtruj" holds when the print starts: the tasks valid at the day
    // after the resolution as groups of equal code and name, the units each by its key; the
    // documents' positions and the plan's summed as they arrived by whole-number keys
    // (hand::Summed), the groups put in the print's order (hand::Named). The program's print starts
    // from its "Filtruj"'s grids the same way, so neither side's turn reads them again.
    struct Filtered {
        std::vector<bench::BareRows> dictionaries;
        hand::NameGroups tasks, units;
        hand::Summed documents, plan;
        hand::Named master;
        std::array<hand::Named, 2> execution;
        Filtered(db::Connection& conn, const std::vector<bench::Bare>& st, int pwyk, int wyk)
            : dictionaries(bench::fetchBare(conn, {st[0], st[1]})),
              tasks(dictionaries[0]),
              units(dictionaries[1], hand::NameGroups::EachId{}),
              documents(conn, st[2], tasks, units, 1, true),
              plan(conn, st[3], tasks, units, 4, false),
              master(plan, tasks, units),
              execution{hand::Named(documents, tasks, units, pwyk), hand::Named(documents, tasks, units, wyk)}
        {
        }
    };
    std::unique_ptr<Filtered> filtered;

    void filter(db::Connection& conn) { filtered = std::make_unique<Filtered>(conn, statements, pwyk, wyk); }

    // The print from what filter() holds: its rows and every level's sums (hand::PrintRows, the
    // yardstick of the print's data), laid out into pages and written.
    void run()
    {
        for (int f = 0; f < FontCount; ++f) {
            static const double points[FontCount] = {14, 0, 0, 8, 6.5};
            fonts[size_t(f)] = face(family, points[f] > 0 ? points[f] : size, f != PlainFont);
        }
        const std::vector<bench::BareRows>& dictionaries = filtered->dictionaries;
        const hand::NameGroups& tasks = filtered->tasks;
        const hand::NameGroups& units = filtered->units;
        const hand::Summed& documents = filtered->documents;
        const hand::Summed& plan = filtered->plan;
        const hand::Named& master = filtered->master;
        const std::array<hand::Named, 2>& execution = filtered->execution;
        const hand::PrintRows rows(plan, master, documents, execution, pwyk == wyk, tasks, units.rank);
        const std::vector<std::uint32_t>& masterOrder = rows.master;
        const size_t masters = masterOrder.size();
        const QString whole = QStringLiteral("### ### ### ### ##0");
        auto money = [&](double v) { return data::formatNumber(v, whole); };
        std::vector<Band> bands;
        bands.reserve(masters * 2);
        const bench::BareStatement& taskRows = *dictionaries[0].statement;
        const bench::BareStatement& unitRows = *dictionaries[1].statement;
        auto code = [&](const hand::Summed::Group& g, unsigned c) { return plan.code(g, c).toString().trimmed(); };
        auto titleOf = [&](const hand::Summed::Group& g, int k) {
            switch (k) {
            case 1: return QStringLiteral("Dział %1 - %2").arg(code(g, 0), names[0].value(code(g, 0)));
            case 2: return QStringLiteral("Rozdział %1 - %2").arg(code(g, 1), names[1].value(code(g, 1)));
            case 3: return QStringLiteral("Paragraf %1 %2 - %3").arg(code(g, 2), code(g, 3), names[2].value(code(g, 2)));
            case 4: {
                const unsigned char* task = tasks.row[size_t(g.key.task)];
                return QStringLiteral("Zadanie %1 - %2")
                    .arg(task ? taskRows.value(task, 1).toString().trimmed() : QString(), task ? taskRows.value(task, 2).toString().trimmed() : QString());
            }
            default: {
                const unsigned char* unit = units.row[size_t(g.key.unit)];
                return QStringLiteral("Jedn. budżet. %1 - %2")
                    .arg(unit ? unitRows.value(unit, 1).toString() : QString(), unit ? unitRows.value(unit, 2).toString() : QString());
            }
            }
        };
        auto nameOf = [&](const Band& b) {
            return b.level == 0 ? QStringLiteral("Razem:") : titleOf(plan.groups[masterOrder[b.master]], b.level);
        };
        auto figuresOf = [&](const Band& b) {
            if (b.level == 0)
                return std::array<QString, 3>{master.totalHas[0] ? money(master.total[0]) : QString(), money(execution[0].total[0]),
                                              money(execution[1].total[0])};
            const hand::PrintRows::Sums r = rows.sums(b.level, b.master, b.multi);
            return std::array<QString, 3>{(r.has & 1u) ? money(r.plan[0]) : QString(), money(rows.figure(0, b.level, b.run)),
                                          money(rows.figure(1, b.level, b.run))};
        };
        // The bands in their order, the totals last; the widest figure of each column by its
        // length (the first of equal length), the totals first.
        for (hand::PrintRows::Walk w(rows); w.row() + 1 < masters;) {
            w.next();
            for (int k = 1; k <= 5; ++k)
                if (w.starts(k)) bands.push_back({k, quint32(w.row()), quint32(w.run(k)), w.multi(k)});
        }
        bands.push_back({0});
        std::array<QString, 3> widest;
        auto consider = [&](const Band& b) {
            const std::array<QString, 3> figures = figuresOf(b);
            for (size_t c = 0; c < 3; ++c)
                if (figures[c].size() > widest[c].size()) widest[c] = figures[c];
        };
        consider(bands.back());
        for (size_t i = 0; i + 1 < bands.size(); ++i) consider(bands[i]);

        // The value columns: at least their width by font size, as wide as the widest figure in
        // the bold face measured in points (pixels at 96 to the inch).
        const double base = size == 9 ? 110 : size == 10 ? 119 : 98;
        std::array<double, 3> columnPx{base, base, base};
        {
            QImage device(1, 1, QImage::Format_ARGB32);
            device.setDotsPerMeterX(qRound(72 / 0.0254));
            device.setDotsPerMeterY(qRound(72 / 0.0254));
            QFont bold(family);
            bold.setPointSizeF(size);
            bold.setBold(true);
            bold.setKerning(false);
            const QFontMetricsF metrics(bold, &device);
            for (size_t c = 0; c < 3; ++c)
                if (!widest[c].isEmpty())
                    columnPx[c] = std::max(columnPx[c], std::ceil((metrics.horizontalAdvance(widest[c]) * 25.4 / 72.0 + 1.5) * 96.0 / 25.4));
        }
        const double columnsPx = columnPx[0] + columnPx[1] + columnPx[2];
        auto mm = [](double px) { return px * 25.4 / 96.0; };

        // The heights: the title and headers of the pages, each band by its name.
        const double left = 10, top = 10, limit = 200;
        QFont titleFont = fonts[TitleFont], subtitleFont = fonts[PlainFont];
        const double titleH = fit(titleFont, 277, 8, false, title), subtitleH = fit(subtitleFont, 277, 6, false, subtitle);
        const double subtitleTop = 9 + std::max(0.0, titleH - 8);
        const double titleBand = std::max({16.0, titleH, subtitleTop + subtitleH});
        QFont dateFont = fonts[PlainFont], pageFont = fonts[PlainFont];
        const double dateH = fit(dateFont, 120, 5, false, printDate), pageH = fit(pageFont, 120, 5, false, QStringLiteral("Strona 99999 z 99999"));
        const double headerGrowth = std::max({0.0, dateH - 5, pageH - 5});
        const double pageHeader = std::max({7.0, dateH, pageH, 6 + headerGrowth});
        QFont firstColumn = fonts[FirstColumnFont];
        const double firstH = fit(firstColumn, mm(1047 - columnsPx), 12, false, QStringLiteral("Wyszczególnienie"));
        std::array<QFont, 3> captionFonts;
        double captionsH = firstH;
        for (size_t c = 0; c < 3; ++c) {
            captionFonts[c] = fonts[CaptionFont];
            captionsH = std::max(captionsH, fit(captionFonts[c], mm(columnPx[c]), 12, true, captions.value(qsizetype(c))));
        }
        const double columnHeader = std::max({13.0, captionsH, 12.5 + std::max(0.0, captionsH - 12)});
        const double namePx[6] = {1047, 1047, 1036, 1024, 1013, 979};  // the name's box by level (0 the totals)
        const double nameLeft[6] = {0, 0, 3, 6, 9, 18};
        for (Band& b : bands) {
            QFont font = fonts[b.level == 5 ? PlainFont : BoldFont];
            const double h = fit(font, mm(namePx[b.level] - columnsPx), 5, false, nameOf(b));
            b.height = float(b.level == 0 ? std::max(7.0, 1 + h) : std::max(5.0, h));
            b.points = float(font.pointSizeF());
        }

        // The places: a header never stays at the foot of a page without the headers below it and
        // a row (5 mm each, the unit's and the row's own group included).
        int pages = 1;
        double y = top + titleBand + pageHeader + columnHeader, bodyStart = y;
        auto newPage = [&] {
            ++pages;
            y = top + pageHeader + columnHeader;
            bodyStart = y;
        };
        auto keep = [&](int level) {
            if (y + 5 + 5 * (6 - level) > limit + 1e-6 && y > bodyStart + 1e-6) newPage();
        };
        auto place = [&](Band& b) {
            if (y + b.height > limit + 1e-6 && y > bodyStart + 1e-6) newPage();
            b.page = pages - 1;
            b.top = float(y);
            y += b.height;
        };
        for (Band& b : bands) {
            if (b.level >= 1 && b.level <= 4) keep(b.level - 1);
            else if (b.level == 5) {
                keep(4);
                keep(5);
            }
            place(b);
        }

        // The pages written.
        file = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("tarvo-reczny-XXXXXX.tmp")));
        if (!file->open()) bench::BareFailure(QStringLiteral("the pages' file cannot be made"));
        pageAt.clear();
        Writer w{*file, {}};
        w.buffer.reserve(size_t(2) << 20);
        const QString total = QString::number(pages);
        std::vector<quint32> counts;
        size_t i = 0;
        const quint8 right = quint8(Qt::AlignRight), centre = quint8(Qt::AlignHCenter);
        for (int p = 0; p < pages; ++p) {
            pageAt.push_back(w.at());
            // The item count goes first: room for it, filled in when the page ends.
            const size_t countAt = w.buffer.size();
            w.put(quint32(0));
            quint32 items = 0;
            double at = top;
            if (p == 0) {
                w.item(0, left, at, 277, titleH, &titleFont, centre, title);
                w.item(0, left, at + subtitleTop, 277, subtitleH, &subtitleFont, centre, subtitle);
                items += 2;
                at += titleBand;
            }
            QFont pageNumberFont = pageFont;
            const QString number = QStringLiteral("Strona %1 z %2").arg(p + 1).arg(total);
            w.item(0, left, at, 120, dateH, &dateFont, 0, printDate);
            w.item(0, left + 157, at, 120, pageH, &pageNumberFont, right, number);
            w.item(1, left, at + 6 + headerGrowth, 277, 0, nullptr, 0, QString());
            items += 3;
            at += pageHeader;
            double x = left;
            w.item(0, x, at, mm(1047 - columnsPx), firstH, &firstColumn, 0, QStringLiteral("Wyszczególnienie"));
            x += mm(1047 - columnsPx);
            for (size_t c = 0; c < 3; ++c) {
                w.item(0, x, at, mm(columnPx[c]), 12, &captionFonts[c], right, captions.value(qsizetype(c)));
                x += mm(columnPx[c]);
            }
            w.item(1, left, at + 12.5, 277, 0, nullptr, 0, QString());
            items += 5;
            for (; i < bands.size() && bands[i].page == p; ++i) {
                const Band& b = bands[i];
                const double by = b.top + (b.level == 0 ? 1 : 0);
                double bx = left + nameLeft[b.level];
                const QFont& designed = fonts[b.level == 5 ? PlainFont : BoldFont];
                QFont shrunkFont;
                if (b.points != float(designed.pointSizeF())) {
                    shrunkFont = designed;
                    shrunkFont.setPointSizeF(b.points);
                }
                w.item(0, bx, by, mm(namePx[b.level] - columnsPx), b.height, b.points != float(designed.pointSizeF()) ? &shrunkFont : &designed, 0,
                       nameOf(b));
                const std::array<QString, 3> figures = figuresOf(b);
                bx += mm(namePx[b.level] - columnsPx);
                ++items;
                const QFont& figureFont = fonts[b.level == 5 ? PlainFont : BoldFont];
                for (size_t c = 0; c < 3; ++c) {
                    if (!figures[c].isEmpty()) {
                        w.item(0, bx, by, mm(columnPx[c]), 5, &figureFont, right, figures[c]);
                        ++items;
                    }
                    bx += mm(columnPx[c]);
                }
                if (b.level == 0) {
                    w.item(1, left, b.top + 0.5, 277, 0, nullptr, 0, QString());
                    ++items;
                }
            }
            std::memcpy(w.buffer.data() + countAt, &items, sizeof items);
            w.flush(false);
        }
        w.flush(true);
        if (!file->flush()) bench::BareFailure(QStringLiteral("the pages' file"));
    }

    // The texts of page p read back from the file as the engine's pages give theirs: the lines
    // from the top (texts whose tops lie within a millimetre of a line's first share it), the
    // texts of a line from the left, tabs between them.
    QString pageText(int p) const
    {
        file->seek(pageAt[size_t(p)]);
        const qint64 end = size_t(p + 1) < pageAt.size() ? pageAt[size_t(p) + 1] : file->size();
        const QByteArray bytes = file->read(end - pageAt[size_t(p)]);
        const char* at = bytes.constData();
        auto take = [&at](auto& v) {
            std::memcpy(&v, at, sizeof v);
            at += sizeof v;
        };
        quint32 count = 0;
        take(count);
        struct Text {
            float top, left;
            QString text;
        };
        std::vector<Text> texts;
        for (quint32 n = 0; n < count; ++n) {
            quint8 kind = 0, bold = 0, align = 0;
            float x = 0, y = 0, w = 0, h = 0, points = 0;
            quint16 length = 0;
            take(kind);
            take(x);
            take(y);
            take(w);
            take(h);
            take(points);
            take(bold);
            take(align);
            take(length);
            QString t(reinterpret_cast<const QChar*>(at), length);
            at += size_t(length) * sizeof(QChar);
            if (kind == 0 && !t.isEmpty()) texts.push_back({y, x, t});
        }
        std::stable_sort(texts.begin(), texts.end(), [](const Text& a, const Text& b) { return a.top < b.top; });
        QStringList lines;
        for (size_t i = 0; i < texts.size();) {
            size_t j = i + 1;
            while (j < texts.size() && texts[j].top - texts[i].top < 1.0) ++j;
            std::stable_sort(texts.begin() + qsizetype(i), texts.begin() + qsizetype(j), [](const Text& a, const Text& b) { return a.left < b.left; });
            QStringList cells;
            for (size_t k = i; k < j; ++k) cells << texts[k].text;
            lines << cells.join(QLatin1Char('\t'));
            i = j;
        }
        return lines.join(QLatin1Char('\n'));
    }
    int pageCount() const { return int(pageAt.size()); }
};

// The print as the user waits for it after "Drukuj" on the budget resolution with the default
// levels and both documents: the print's preparation (the template, the plan and each document
// summed by every level, the columns) and the laying out of its pages, against the print written
// by hand (HandPrint) in the same iteration; the page counts compared and the text of every page,
// its headers included, line by line. Both start from what their "Filtruj" holds, read once before
// the turns: the program's print takes over its grids, the hand-written one the hand-written
// "Filtruj"'s sums (HandPrint::filter); neither turn reads the positions again.
void BudgetPrintReport(benchmark::State& state)
{
    StanDSetup& s = stanDSetup();
    analysis::TdtmStanD* m = budgetWithBothDocuments(s, state);
    if (!m) return;
    analysis::TStanDPrint print(*m);
    print.today = [] { return QDate(2026, 12, 14); };
    print.TakeOver();
    analysis::TStanDdruk& d = print.Druk;
    const QString frmPath = test::sourceDir() + QStringLiteral("/reports/");
    if (!print.Prepare(frmPath) || d.LevelCount() != 5 || print.Options.kwotaGr || !print.Options.dataW || !print.Options.nrS) {
        state.SkipWithError("the print is not the default one the hand-written print is written for");
        return;
    }
    HandPrint hand;
    hand.pwyk = d.Sql.idPwyk;
    hand.wyk = d.Sql.idWyk;
    hand.statements = hand::narrowBudget(m->Context(), m->LastRequest().options, hand.pwyk, hand.wyk);
    // The names the window's dictionaries hold before "Drukuj".
    const std::array<std::pair<data::DataSet*, const char*>, 3> dictionaries{
        {{&m->qryDzialF, "DZIAL"}, {&m->qryRozdzialF, "ROZDZIAL"}, {&m->qryParF, "PAR"}}};
    for (size_t i = 0; i < dictionaries.size(); ++i) {
        data::DataSet& dict = *dictionaries[i].first;
        const int code = dict.FieldByName(dictionaries[i].second).Index(), name = dict.FieldByName("NAZWA").Index();
        for (int r = 0; r < dict.RecordCount(); ++r)
            hand.names[i].insert(dict.ValueAt(r, code).toString().trimmed(), dict.ValueAt(r, name).toString());
    }
    // The page headers' texts from the print's options and the resolution; the value columns the
    // default budget print shows (the plan, the expected execution, the execution).
    const analysis::THistContext ctx = m->Context();
    hand.title = print.Options.titleText;
    hand.subtitle = QStringLiteral("Uchwała %1 z dnia %2        Rok budżetowy: %3        Przepływ: %4")
                        .arg(m->NrU(), ctx.dataU.toString(QStringLiteral("dd.MM.yyyy")), ctx.rokb, analysis::FlowWords(QStringLiteral("W")));
    hand.printDate = QStringLiteral("Data wydruku: ") + print.today().toString(QStringLiteral("dd.MM.yyyy"));
    hand.size = print.Options.rozmiarCz.toDouble();
    const auto& columns = analysis::StanDBudgetValueColumns();
    for (size_t c : {size_t(0), size_t(4), size_t(6)})
        hand.captions << analysis::StanDValueCaption(columns[c], ctx.rokb, m->LastRequest().options.planPoZDate);
    print.Finish();
    hand.filter(s.dm->DB);
    report::Report& ours = d.frxReport;
    bench::Turns turns;
    turns.measureGrowth("print");
    for (auto _ : state) {
        bool prepared = false;
        turns.run(
            [&] {
                prepared = print.Prepare(frmPath);
                if (prepared) ours.PrepareReport();
            },
            [&] { hand.run(); });
        if (!prepared) {
            state.SkipWithError("the print could not be prepared");
            return;
        }
        if (ours.PageCount() != hand.pageCount()) {
            const std::string differ = QStringLiteral("the print has %1 pages, the hand-written one %2").arg(ours.PageCount()).arg(hand.pageCount()).toStdString();
            state.SkipWithError(differ.c_str());
            return;
        }
        for (int p = 0; p < ours.PageCount(); ++p) {
            const QString a = ours.Prepared().pageText(p), b = hand.pageText(p);
            if (a == b) continue;
            const std::string differ = QStringLiteral("page %1 differs:\n%2\n---\n%3").arg(p + 1).arg(a, b).toStdString();
            state.SkipWithError(differ.c_str());
            return;
        }
        state.counters["master_rows"] = benchmark::Counter(double(d.MasterSource->RecordCount()));
        state.counters["pages"] = benchmark::Counter(double(ours.PageCount()));
        // The prepared pages past the report's memory limit wait in a temporary file.
        state.counters["pages_file_mb"] = benchmark::Counter(double(ours.Prepared().pages.fileBytes()) / 1e6);
        state.counters["hand_file_mb"] = benchmark::Counter(double(hand.file->size()) / 1e6);
        print.Finish();
    }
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
BENCHMARK(HistorySection)->Unit(benchmark::kMillisecond)->Apply(bench::RunFor<5>);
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
