// An organ report of a county (60 units of 5,000 positions, three adopted changes and an open
// change whose organ version is printed), for the report kind given as the argument, with the
// kind's first shipped template and "1" added to its letters. Two measures in the same run:
// - Datasets: "Drukuj" building and opening every statement of the kind, against the same final
//   statements with the same values fetched through the bare client (vs_bare), both answers checked
//   equal;
// - Layout: loading the template, binding and writing the PDF from the report's datasets, against
//   the report engine laying out the same rows from memory tables (layout_vs_bare).
// Both pairs run in turns inside each iteration; the counters are medians. With
// $TARVO_BENCH_SUBQUERIES set, the statements with the plans counted written as the conditions the
// lists stand for (as the print wrote them before it bound them as lists) run once first
// (subqueries_ms), their rows checked equal to the statements'. With $TARVO_BENCH_STATEMENTS set,
// each statement's time alone in both forms goes to the error output, and for a plan-before
// statement summed before its tasks are joined also the time of its lines as they stand (every
// position joined to its task), its answer checked equal.
// Kinds whose family is not built yet print the base body; the bench measures whatever is built.
#include "BenchMain.h"
#include "BareFetch.h"
#include "ModuleOnCopy.h"
#include "support/CountyData.h"
#include "organ_budget/reports/PlanListsAsConditions.h"

#include "organ_budget/reports/BudzetODruk.h"
#include "organ_budget/plan/dtmBudzetO.h"
#include "platform/data/MemTable.h"
#include "platform/report/Report.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <vector>

using namespace tarvo;
using organ_budget::TBudzetODruk;
using organ_budget::TReportQuery;

namespace {

struct Setup : bench::ModuleOnCopy {
    const test::County& county;
    organ_budget::TdtmBudzetO* module = nullptr;
    QTemporaryDir reports;

    explicit Setup(const test::County& c) : bench::ModuleOnCopy(c.path), county(c)
    {
        start(c.spec.rokb);
        organ_budget::SetBudzetOContext({[this] { return dm.get(); }, {}});
        test::CopyShippedReports(reports);
        if (!organ_budget::AcquireDtmBudzetO()) return;
        if (!dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), c.openChange.id)) return;
        module = organ_budget::dtmBudzetO();
        module->qryBudzetO.Open();
        module->qryBudzetO.Locate(QStringLiteral("IDSPRAW"), c.openChange.organVersion);
    }

    // The print of a kind with its first listed template and "1" in the letters.
    std::unique_ptr<TBudzetODruk> druk(int kind)
    {
        organ_budget::TBudzetODrukEnv env;
        env.frmPath = reports.path() + QLatin1Char('/');
        auto d = std::make_unique<TBudzetODruk>(*module, env);
        d->ChooseKind(kind);
        if (d->Listed.empty()) return nullptr;
        organ_budget::TFmtRow t = d->Listed.front();
        if (!t.param.contains(QLatin1Char('1'))) t.param += QLatin1Char('1');
        d->Listed = {t};
        d->ChooseTemplate(0);
        return d;
    }
    QString templateFile(const TBudzetODruk& d) const
    {
        return report::findFileNoCase(reports.path(), d.CurrentTemplate()->fmt + QStringLiteral(".fr3"));
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty());
    return s;
}

// The open statements of the print, as bound.
std::vector<bench::Bare> openStatements(TBudzetODruk& d)
{
    std::vector<bench::Bare> out;
    for (TReportQuery* q : d.AllQueries())
        if (q->ds.Active()) out.push_back({q->ds.Sql(), q->ds.Params()});
    return out;
}

// The statements with the bound lists of plans put back as the conditions they stand for.
std::vector<bench::Bare> subqueryStatements(TBudzetODruk& d, const std::vector<bench::Bare>& statements)
{
    std::vector<test::PrintStatement> in;
    for (const bench::Bare& b : statements) in.push_back({b.sql, b.params});
    std::vector<bench::Bare> out;
    for (const test::PrintStatement& s : test::PlanListsAsConditions(d, in)) out.push_back({s.sql, s.params});
    return out;
}

// A memory table holding the rows a dataset shows, its calculated and looked-up values as data.
std::unique_ptr<data::MemTable> copyRows(data::DataSet& ds)
{
    auto t = std::make_unique<data::MemTable>(ds.Name);
    for (int i = 0; i < ds.FieldCount(); ++i) {
        data::FieldDef f = ds.FieldAt(i).Def();
        f.kind = data::FieldKind::Data;
        f.lookupDataSet = nullptr;
        f.required = f.readOnly = false;
        t->AddField(f);
    }
    t->Open();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        t->Append();
        for (int i = 0; i < ds.FieldCount(); ++i) t->FieldAt(i).SetValue(ds.FieldAt(i).Value());
        t->Post();
    }
    ds.First();
    t->First();
    return t;
}

// Every link name the print binds.
QStringList linkNames(TBudzetODruk& d)
{
    QStringList names = {QStringLiteral("frDBDataSet1"), QStringLiteral("frxDS5"), QStringLiteral("frxDsZrFin")};
    for (TReportQuery* q : d.AllQueries()) names << q->ds.Name;
    for (const auto& [link, ds] : d.Links) names << link;
    return names;
}

void OrganReport(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.module) {
        state.SkipWithError("the organ budget module did not open");
        return;
    }
    std::unique_ptr<TBudzetODruk> d = s.druk(int(state.range(0)));
    if (!d) {
        state.SkipWithError("the kind lists no template");
        return;
    }
    const QString templ = s.templateFile(*d);
    const QString pdf = s.reports.filePath(QStringLiteral("ours.pdf")), memPdf = s.reports.filePath(QStringLiteral("memory.pdf"));
    d->BuildDatasets();
    const std::vector<bench::Bare> statements = openStatements(*d);
    if (qEnvironmentVariableIsSet("TARVO_BENCH_STATEMENTS")) {
        // Each open statement alone through the bare client, with both forms of its plans.
        const std::vector<bench::Bare> conditions = subqueryStatements(*d, statements);
        // A plan-before statement summed before its tasks are joined runs also as its lines stand
        // (every position joined to its task), its rows checked equal.
        std::vector<QString> names, lines;
        for (TReportQuery* q : d->AllQueries())
            if (q->ds.Active()) {
                names.push_back(q->ds.Name);
                lines.push_back(q->sql.Text());
            }
        for (size_t i = 0; i < statements.size(); ++i) {
            QElapsedTimer t;
            t.start();
            const std::vector<bench::BareRows> fetched = bench::fetchBare(d->DB(), {statements[i]});
            const qint64 rows = fetched.front().count;
            const qint64 lists = t.restart();
            bench::fetchBare(d->DB(), {conditions[i]});
            const qint64 conditionsMs = t.restart();
            QString joined;
            if (lines[i] != statements[i].sql) {
                const std::vector<bench::BareRows> plain = bench::fetchBare(d->DB(), {{lines[i], statements[i].params}});
                joined = QStringLiteral(" joined first %1 ms").arg(t.elapsed());
                if (!bench::SameAnswer(state, bench::AnswerOf(plain), bench::AnswerOf(fetched), "the statement summed first and joined first"))
                    return;
            }
            fprintf(stderr, "%-20s rows %8lld lists %8lld ms conditions %8lld ms%s\n", qPrintable(names[i]), rows, lists, conditionsMs,
                    qPrintable(joined));
        }
    }
    if (qEnvironmentVariableIsSet("TARVO_BENCH_SUBQUERIES")) {
        // The same statements with the plans counted given as subqueries again, as the print
        // wrote them before it bound them as lists: run once, their rows must be the same.
        QElapsedTimer t;
        t.start();
        const std::vector<bench::BareRows> old = bench::fetchBare(d->DB(), subqueryStatements(*d, statements));
        state.counters["subqueries_ms"] = double(t.elapsed());
        if (!bench::SameAnswer(state, bench::AnswerOf(old), bench::AnswerOf(bench::fetchBare(d->DB(), statements)),
                               "the statements with subqueries and with lists"))
            return;
    }
    bench::Turns datasets, layouts;
    bench::Answer bare;
    for (auto _ : state) {
        std::vector<bench::BareRows> fetched;
        datasets.run([&] { d->BuildDatasets(); }, [&] { fetched = bench::fetchBare(d->DB(), statements); });
        bare = bench::AnswerOf(fetched);
        bench::Answer ours;
        for (TReportQuery* q : d->AllQueries())
            if (q->ds.Active()) ours = ours + bench::AnswerOfAllRows(q->ds);
        if (!bench::SameAnswer(state, ours, bare)) return;

        // The same rows from memory: every bound query's rows copied (not timed).
        report::Report r;
        r.LoadFromFile(templ);
        d->Bind(r);
        std::map<data::DataSet*, std::unique_ptr<data::MemTable>> copies;
        for (const QString& name : linkNames(*d)) {
            data::DataSet* ds = r.DataSetByName(name);
            if (!ds || !ds->Active() || !dynamic_cast<data::QueryDataSet*>(ds)) continue;
            auto& copy = copies[ds];
            if (!copy) copy = copyRows(*ds);
            r.SetDataSet(name, copy.get());
        }
        layouts.run(
            [&] {
                report::Report ours;
                ours.LoadFromFile(templ);
                d->Bind(ours);
                ours.ExportPdf(pdf);
            },
            [&] { r.ExportPdf(memPdf); });
    }
    state.counters["rows"] = benchmark::Counter(double(bare.rows));
    state.counters["positions"] = benchmark::Counter(double(d->qryBO.ds.Active() ? d->qryBO.ds.RecordCount() : 0));
    datasets.report(state);
    layouts.report(state, "layout_");
}

}  // namespace

// Kinds 1 and 3 (by paragraph), 2 and 9 (by classification), 6 and 10 (by unit).
BENCHMARK(OrganReport)->Arg(1)->Arg(3)->Arg(2)->Arg(9)->Arg(6)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Widgets, [] { setup(); }, [] { organ_budget::ReleaseDtmBudzetO(); });
}
