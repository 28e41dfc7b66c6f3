// The forecast's plan formulas on the generated county: the 15 stored plan formulas of the item
// dictionary filled for ten years of a horizon (the year's forecast project as the resolution)
// and run through the formula runner, each in a read-only transaction of its own. The yardstick is
// the bare db::Statement preparing and fetching the same filled texts in the connection's
// transaction; both sides run in turns in each iteration, their 150 values checked equal.
//
// "Zapisz zmiany do bazy" of the group indicators over the 44 seeded items and a 30-year horizon
// with every manual cell after the first year assigned to one of four group indicators: the
// set's stored assignments read and applied to the cells, then stored again (the set row locked,
// its rows of the horizon deleted, one insert per cell, one commit). The yardstick is the bare
// client's delete and the inserts of the same rows in one transaction; after each side the stored
// rows are read back and checked equal.
#include "BareFetch.h"
#include "BenchMain.h"
#include "BareClient.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"
#include "support/CountyData.h"
#include "support/TestDatabase.h"

#include "multiyear/forecast/FormulaRunner.h"
#include "multiyear/groupindicators/dtmWskGrupowe.h"
#include "platform/db/Connection.h"

#include <benchmark/benchmark.h>

using namespace tarvo;

namespace {

constexpr int kYears = 10;

struct Formula {
    QString id;
    QString text;
};

struct Setup {
    const test::County& county;
    test::TestDatabase db;
    std::unique_ptr<db::Connection> conn;
    std::vector<Formula> formulas;
    test::CountyResolution project;

    explicit Setup(const test::County& c) : county(c), db(c.path), conn(db.connect())
    {
        db::Statement st(*conn, QStringLiteral("SELECT ID, SQL FROM PB_S_WPF WHERE SQL IS NOT NULL ORDER BY KOLEJ"));
        st.execute();
        while (st.next()) formulas.push_back({st.value(0).toString().trimmed(), st.value(1).toString()});
        conn->commit();
        for (const test::CountyResolution& r : c.forecasts)
            if (r.rokb == c.spec.rokb && r.status != 9) project = r;
    }
};

test::CountySpec forecastCounty()
{
    test::CountySpec spec;
    spec.forecast = true;
    return spec;
}

Setup& setup()
{
    static Setup s(test::CachedCounty(forecastCounty()));
    return s;
}

void PlanFormulas(benchmark::State& state)
{
    Setup& s = setup();
    if (s.formulas.size() != 15 || !s.project.id) {
        state.SkipWithError("the county has no plan formulas or no forecast project");
        return;
    }
    const int first = s.county.spec.rokb.toInt();
    std::vector<QString> filled;
    for (const Formula& f : s.formulas)
        for (int y = first; y < first + kYears; ++y)
            filled.push_back(multiyear::TFormulaRunner::Fill(f.text, {s.project.id, s.project.dataU, y},
                                                              multiyear::TFormulaColumn::Plan));
    bench::Turns turns;
    std::vector<QString> ours, bare;
    QString failure;
    for (auto _ : state) {
        turns.run(
            [&] {
                ours.clear();
                for (const Formula& f : s.formulas) {
                    for (int y = first; y < first + kYears; ++y) {
                        const multiyear::TFormulaResult r = multiyear::TFormulaRunner::Run(
                            *s.conn, f.id, f.text, {s.project.id, s.project.dataU, y}, multiyear::TFormulaColumn::Plan);
                        if (!r.ok) failure = r.error;
                        ours.push_back(r.value.toString());
                    }
                }
            },
            [&] {
                bare.clear();
                for (const QString& text : filled) {
                    db::Statement st(*s.conn, text, db::Statement::ParamMode::None);
                    st.execute();
                    const QVariant v = st.next() ? st.value(0) : QVariant();
                    const tarvo::Decimal d = v.isNull() ? tarvo::Decimal(0, 4)
                                             : v.userType() == qMetaTypeId<tarvo::Decimal>()
                                                 ? v.value<tarvo::Decimal>().rescaled(4)
                                                 : tarvo::Decimal::fromDoubleHalfEven(v.toDouble(), 4);
                    bare.push_back(d.toString());
                }
                s.conn->commit();
            });
        if (!failure.isEmpty()) {
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
        if (ours != bare) {
            state.SkipWithError("the runner's values differ from the yardstick's");
            return;
        }
    }
    int nonZero = 0;
    for (const QString& v : ours) nonZero += v != QLatin1String("0.0000");
    state.counters["formulas"] = benchmark::Counter(double(ours.size()));
    state.counters["non_zero"] = benchmark::Counter(double(nonZero));
    turns.report(state);
}
BENCHMARK(PlanFormulas)->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr int kFirstYear = 2011, kLastYear = 2040;

struct GroupSetup : bench::ModuleOnCopy {
    int set = 0;
    std::vector<int> groups;
    std::vector<multiyear::TWpfItem> items;

    GroupSetup()
    {
        {
            auto conn = db.connect();
            test::AddYear(*conn, QString::number(kFirstYear));
            set = test::AddIndicatorSet(*conn, QStringLiteral("Zestaw"), QString::number(kFirstYear));
            for (int i = 0; i < 4; ++i)
                groups.push_back(test::AddGroupIndicator(*conn, set, QStringLiteral("Wskaźnik %1").arg(i), 101.0 + i));
            conn->close();
        }
        start(QString::number(kFirstYear));
        db::Statement st(dm->DB, QStringLiteral("SELECT ID, KOLEJ, KOD, NAZWA, POZIOM, PARENT, SUMA FROM PB_S_WPF ORDER BY KOLEJ"));
        st.execute();
        while (st.next()) {
            multiyear::TWpfItem item;
            item.id = st.value(0).toString().trimmed();
            item.kolej = st.value(1).toInt();
            item.kod = st.value(2).toString();
            item.nazwa = st.value(3).toString();
            item.poziom = st.value(4).toInt();
            item.parent = st.value(5).toInt();
            item.suma = st.value(6).toInt();
            items.push_back(item);
        }
        dm->DB.commit();
    }
};

GroupSetup& groupSetup()
{
    static GroupSetup s;
    return s;
}

bench::Answer storedAssignments(db::Connection& conn, int set)
{
    const bench::Answer a = bench::answerOf(
        conn, bench::Bare{QStringLiteral("SELECT ID_WG, ID_POZ_WPF, ROK FROM PB_WPF_WSKAZNIKI_W_GRUPIE WHERE ID_ZW = :Z ORDER BY ID_POZ_WPF, ROK"),
                          {{QStringLiteral("Z"), set}}});
    conn.commit();
    return a;
}

void SaveGroupAssignments(benchmark::State& state)
{
    GroupSetup& s = groupSetup();
    multiyear::TdtmWskGrupowe m(*s.dm, kFirstYear);
    // Every manual cell after the first year assigned, the groups in bands of years; stored once
    // so that each run reads them back.
    multiyear::TWskGrupoweGrid grid;
    grid.BuildGroupGrid(s.items, kFirstYear, kLastYear, 100);
    for (int y = kFirstYear + 1; y <= kLastYear; ++y) {
        const int g = (y - kFirstYear) % int(s.groups.size());
        grid.AssignGroup({0, grid.RowCount() - 1, y, y}, s.groups[size_t(g)], 101.0 + g, false);
    }
    const std::vector<multiyear::TGroupCell> cells = grid.GroupCells();
    if (cells.size() < 500 || !m.SaveAssignments(s.set, kFirstYear + 1, kLastYear, cells)) {
        state.SkipWithError("the cells could not be prepared");
        return;
    }
    db::Connection::Impl& c = s.dm->DB.impl();
    Firebird::ITransaction* tra = c.requireTransaction();
    bench::BareStatement del(c, tra, "DELETE FROM PB_WPF_WSKAZNIKI_W_GRUPIE WHERE ID_ZW = ? AND ROK BETWEEN ? AND ?");
    bench::BareStatement ins(c, tra, "INSERT INTO PB_WPF_WSKAZNIKI_W_GRUPIE (ID_WWG, ID_ZW, ID_WG, ID_POZ_WPF, ROK) VALUES (0, ?, ?, ?, ?)");
    s.dm->DB.commit();
    std::vector<QByteArray> itemBytes, yearBytes;
    for (const multiyear::TGroupCell& cell : cells) {
        itemBytes.push_back(cell.item.toLatin1());
        yearBytes.push_back(QByteArray::number(cell.year));
    }
    bench::Turns turns;
    bool saved = true;
    for (auto _ : state) {
        bench::Answer afterOurs, afterBare;
        turns.run(
            [&] {
                multiyear::TWskGrupoweGrid cellsNow;
                cellsNow.BuildGroupGrid(s.items, kFirstYear, kLastYear, 100);
                cellsNow.ApplySetAssignments(m.Assignments(s.set));
                saved = m.SaveAssignments(s.set, kFirstYear + 1, kLastYear, cellsNow.GroupCells());
            },
            [&] {
                tra = c.requireTransaction();
                del.setInt(0, s.set);
                del.setChar(1, QByteArray::number(kFirstYear + 1));
                del.setChar(2, QByteArray::number(kLastYear));
                del.run(tra);
                ins.setInt(0, s.set);
                for (size_t i = 0; i < cells.size(); ++i) {
                    ins.setInt(1, cells[i].idWg);
                    ins.setChar(2, itemBytes[i]);
                    ins.setChar(3, yearBytes[i]);
                    ins.run(tra);
                }
                s.dm->DB.commit();
            },
            [&] { afterOurs = storedAssignments(s.dm->DB, s.set); }, [&] { afterBare = storedAssignments(s.dm->DB, s.set); });
        if (!saved) {
            state.SkipWithError("the module did not store the assignments");
            return;
        }
        if (!bench::SameAnswer(state, afterOurs, afterBare, "the stored assignments")) return;
        if (afterOurs.rows != qint64(cells.size())) {
            state.SkipWithError("not every cell was stored");
            return;
        }
    }
    state.counters["cells"] = benchmark::Counter(double(cells.size()));
    turns.report(state);
}
BENCHMARK(SaveGroupAssignments)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    // Each benchmark makes its data on first use, so that a filter runs only what it needs.
    return bench::RunBenchmarks(argc, argv, bench::App::Core);
}
