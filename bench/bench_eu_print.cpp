// The expenditure report of the EU project print on the county with 300 projects, 3,000 of its
// tasks in them and about 600,000 task-level limit rows: building the report's rows (memRaport_1:
// the classification read, the two grouped statements, the projects, the positions above them, the
// total and the later years) against the same two statements with the same values fetched through
// the bare client. The answers: per project its national-budget and EU amounts of the budget year,
// per project and later year its national, EU and other amounts, each to the cent, taken from the
// report's rows on our side and added up from the fetched rows on the bare side.
#include "BareFetch.h"
#include "BenchMain.h"
#include "ModuleOnCopy.h"
#include "support/CountyData.h"

#include "multiyear/euprint/EuExpenditureRows.h"
#include "multiyear/euprint/dtmUEDruk.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <map>

using namespace tarvo;

namespace {

test::CountySpec euCounty()
{
    // The county of the EU projects benchmark (bench_eu_limits).
    test::CountySpec spec;
    spec.units = 60;
    spec.tasksPerUnit = 50;
    spec.positionsPerUnit = 500;
    spec.changesPerUnit = 50;
    spec.euProjects = 300;
    spec.euTasks = 3000;
    spec.euYears = 16;
    return spec;
}

struct Setup : bench::ModuleOnCopy {
    const test::County& county;
    explicit Setup(const test::County& c) : ModuleOnCopy(c.path), county(c) { start(c.spec.rokb); }
};

Setup& setup()
{
    static Setup s(test::CachedCounty(euCounty()));
    return s;
}

qint64 cents(double v) { return std::llround(v * 100); }

// (project, "" for the budget year or the later year) -> national, EU, other in cents.
using Amounts = std::map<std::pair<int, QString>, std::array<qint64, 3>>;

bench::Answer answerOf(const Amounts& a)
{
    bench::Answer out;
    for (const auto& [key, v] : a) {
        out.add(key.first);
        out.add(key.second);
        for (qint64 c : v) out.add(QString::number(c));
        out.endRow();
    }
    return out;
}

Amounts fromReport(data::DataSet& rows)
{
    Amounts a;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const int level = rows.FieldByName("KOLEJ").AsInteger();
        if (level != 0 && level != 1) continue;
        const std::pair<int, QString> key{rows.FieldByName("ID_UE").AsInteger(), level == 0 ? QString() : rows.FieldByName("ROK").AsString()};
        a[key] = {cents(rows.FieldByName("BK_RAZEM").AsFloat()), cents(rows.FieldByName("UE_RAZEM").AsFloat()),
                  cents(rows.FieldByName("SRODKI_INNE").AsFloat())};
    }
    return a;
}

// Origins 1 and 2 of the budget year (other origins reach no column there), 1, 2 and 3 later.
Amounts fromBare(const std::vector<bench::BareRows>& fetched)
{
    Amounts a;
    for (int s = 0; s < 2; ++s) {
        const bench::BareStatement& st = *fetched[s].statement;
        const size_t length = st.outBuf.size();
        for (size_t at = 0; at + length <= fetched[s].rows.size(); at += length) {
            const unsigned char* row = fetched[s].rows.data() + at;
            const int project = st.value(row, 0).toInt();
            const int origin = st.value(row, 6).toInt();
            const QVariant kwota = st.value(row, 7);
            const qint64 c = kwota.isNull() ? 0 : cents(kwota.userType() == qMetaTypeId<Decimal>() ? kwota.value<Decimal>().toDouble() : kwota.toDouble());
            a.try_emplace({project, QString()}, std::array<qint64, 3>{0, 0, 0});  // a project of later years only: zeros
            if (s == 0 && (origin == 1 || origin == 2)) a[{project, QString()}][origin - 1] += c;
            if (s == 1 && origin >= 1 && origin <= 3) {
                auto& v = a.try_emplace({project, st.value(row, 5).toString()}, std::array<qint64, 3>{0, 0, 0}).first->second;
                v[origin - 1] += c;
            }
            if (s == 1 && (origin < 1 || origin > 3)) a.try_emplace({project, st.value(row, 5).toString()}, std::array<qint64, 3>{0, 0, 0});
        }
    }
    return a;
}

void expenditureRows(benchmark::State& state)
{
    Setup& s = setup();
    if (s.county.euTasks.empty()) {
        state.SkipWithError("the county has no EU tasks");
        return;
    }
    multiyear::TdtmUEDruk m(*s.dm, QString());
    const QString year = s.county.spec.rokb;
    const std::vector<bench::Bare> statements{{multiyear::EuBudgetYearAmountsSql(), {{QStringLiteral("ROK"), year}}},
                                              {multiyear::EuLaterAmountsSql(), {{QStringLiteral("ROK"), year}}}};
    multiyear::TEuSourceLists lists;  // nothing ticked: every amount in a column of its origin
    bench::Turns turns;
    for (auto _ : state) {
        std::vector<bench::BareRows> bare;
        turns.run([&] { m.PrepareExpenditure(lists); }, [&] { bare = bench::fetchBare(s.dm->DB, statements); });
        const Amounts ours = fromReport(m.memRaport_1);
        if (ours.empty()) {
            state.SkipWithError("the report has no project");
            break;
        }
        if (!bench::SameAnswer(state, answerOf(ours), answerOf(fromBare(bare)), "the amounts")) break;
        s.dm->DB.commit();
    }
    turns.report(state);
    state.counters["report_rows"] = double(m.memRaport_1.RecordCount());
}

}  // namespace

BENCHMARK(expenditureRows)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Widgets, [] { setup(); }, [] { dictionaries::ReleaseDtmSlwB(); });
}
