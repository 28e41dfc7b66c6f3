// The expenditure report of the EU project print on the county with 300 projects, 3,000 of its
// tasks in them and about 600,000 task-level limit rows: building the report's rows (memRaport_1:
// the classification read, the two grouped statements, the projects, the positions above them, the
// total and the later years) against the same work by hand in the same turn: the classification
// and the two statements read by the bare client, the projects, their classification paths, the
// positions' sums, the total and the later years added up from the rows as they come. The
// answers: every row of the report (level, key, name, path, year, national, EU and other amounts
// to the cent) against the rows built by hand.
#include "BareClient.h"
#include "BenchMain.h"
#include "ModuleOnCopy.h"
#include "support/CountyData.h"

#include "multiyear/euprint/EuExpenditureRows.h"
#include "multiyear/euprint/dtmUEDruk.h"
#include "platform/db/Connection.h"
#include "platform/text/Win1250.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <algorithm>
#include <map>
#include <tuple>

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

// The report's rows as the answer: the total, each classification position, each project (its
// name and classification path), each later year of a project, with their amounts to the cent.
// Keyed so that the order of the rows does not matter.
struct Row {
    int level = 0, id = 0;
    QString rok, name, path;
    qint64 bk = 0, ue = 0, other = 0;
};
using Rows = std::map<std::tuple<int, int, QString>, Row>;

bench::Answer answerOf(const Rows& rows)
{
    bench::Answer out;
    for (const auto& [key, r] : rows) {
        out.add(r.level);
        out.add(r.id);
        out.add(r.rok);
        out.add(r.name);
        out.add(r.path);
        for (qint64 c : {r.bk, r.ue, r.other}) out.add(QString::number(c));
        out.endRow();
    }
    return out;
}

// The first row the two sides hold differently, as text ("" when none).
QString firstDifference(const Rows& ours, const Rows& bare)
{
    const auto text = [](const Row& r) {
        return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8").arg(r.level).arg(r.id).arg(r.rok, r.name, r.path).arg(r.bk).arg(r.ue).arg(r.other);
    };
    for (const auto& [key, r] : ours) {
        const auto b = bare.find(key);
        if (b == bare.end()) return QStringLiteral("ours only: ") + text(r);
        if (answerOf(Rows{{key, r}}) != answerOf(Rows{{key, b->second}})) return QStringLiteral("ours ") + text(r) + QStringLiteral(", the yardstick's ") + text(b->second);
    }
    for (const auto& [key, r] : bare)
        if (!ours.count(key)) return QStringLiteral("the yardstick's only: ") + text(r);
    return {};
}

Rows fromReport(data::DataSet& rows)
{
    Rows a;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        Row r;
        r.level = rows.FieldByName("KOLEJ").AsInteger();
        r.id = r.level == -1 ? rows.FieldByName("ID_KLAS_UE").AsInteger() : r.level >= 0 ? rows.FieldByName("ID_UE").AsInteger() : 0;
        r.rok = r.level == 1 ? rows.FieldByName("ROK").AsString() : QString();
        r.name = r.level == 1 ? QString() : rows.FieldByName("NAZWA_P").AsString();
        r.path = r.level == 0 ? rows.FieldByName("KLASYFIKACJA_UE").AsString() : QString();
        r.bk = cents(rows.FieldByName("BK_RAZEM").AsFloat());
        r.ue = cents(rows.FieldByName("UE_RAZEM").AsFloat());
        r.other = cents(rows.FieldByName("SRODKI_INNE").AsFloat());
        a[{r.level, r.id, r.rok}] = r;
    }
    return a;
}

// The rows by hand from the classification and the two grouped statements read by the bare
// client, nothing ticked, the limits as at the resolution `asAt`: origin 1 is the national
// budget's, origin 2 the EU's in the budget year; later years take origins 1, 2 and 3.
Rows bareRows(db::Connection& conn, const QString& year, const multiyear::TEuAsAt& asAt)
{
    db::Connection::Impl& c = conn.impl();
    Firebird::ITransaction* tra = c.requireTransaction();
    const auto text = [](const bench::BareStatement& st, const unsigned char* row, unsigned i) {
        const QByteArrayView t = st.text(row, i);
        return text::decodeWin1250(t.data(), t.size()).trimmed();
    };
    struct Klas {
        int parent = 0;
        QString kod, nazwa;
    };
    QHash<int, Klas> klas;
    {
        bench::BareStatement q(c, tra, "SELECT ID_KLAS_UE, ID_PARENT, KOD, NAZWA FROM PB_S_KLAS_UE");
        q.fetch(tra, [&](const unsigned char* row) {
            klas.insert(int(q.integer(row, 0)), {q.isNull(row, 1) ? 0 : int(q.integer(row, 1)), text(q, row, 2), text(q, row, 3)});
        });
    }
    // The path from the root down to a position; a position missing or met twice ends it.
    const auto pathOf = [&](int id) {
        std::vector<int> up;
        for (int at = id; klas.contains(at) && std::find(up.begin(), up.end(), at) == up.end(); at = klas[at].parent) up.push_back(at);
        std::reverse(up.begin(), up.end());
        return up;
    };
    const auto pathText = [&](int id) {
        // The position's own code first, then its parents' up to the root.
        const std::vector<int> path = pathOf(id);
        QString t;
        for (auto k = path.rbegin(); k != path.rend(); ++k) t += klas[*k].kod + QLatin1Char(' ');
        return t.left(multiyear::kEuKlasyfikacjaWidth);
    };
    Rows out;
    std::map<int, int> projectKlas;
    {
        bench::BareStatement q(c, tra, multiyear::EuBudgetYearAmountsSql());
        q.bindAll({{QStringLiteral("ROK"), year}, {QStringLiteral("ID_UCHWALY"), asAt.idUchwaly}, {QStringLiteral("DATAROZP"), asAt.dataRozp}});
        q.fetch(tra, [&](const unsigned char* row) {
            const int project = int(q.integer(row, 0));
            auto [it, added] = out.try_emplace({0, project, QString()});
            Row& p = it->second;
            if (added) {
                p.level = 0;
                p.id = project;
                p.name = text(q, row, 3);
                const int k = q.isNull(row, 4) ? 0 : int(q.integer(row, 4));
                p.path = pathText(k);
                projectKlas[project] = k;
            }
            const int origin = q.isNull(row, 6) ? 0 : int(q.integer(row, 6));
            const qint64 amount = q.isNull(row, 7) ? 0 : q.integer(row, 7);
            if (origin == 1) p.bk += amount;
            else if (origin == 2) p.ue += amount;
        });
    }
    Row total;
    total.level = -2;
    total.name = QStringLiteral("Wydatki");
    for (const auto& [project, k] : projectKlas) {
        const Row& p = out.at({0, project, QString()});
        total.bk += p.bk;
        total.ue += p.ue;
        for (int id : pathOf(k)) {
            auto [it, added] = out.try_emplace({-1, id, QString()});
            if (added) {
                it->second.level = -1;
                it->second.id = id;
                it->second.name = klas[id].nazwa;
            }
            it->second.bk += p.bk;
            it->second.ue += p.ue;
        }
    }
    out[{-2, 0, QString()}] = total;
    {
        bench::BareStatement q(c, tra, multiyear::EuLaterAmountsSql());
        q.bindAll({{QStringLiteral("ROK"), year}, {QStringLiteral("ID_UCHWALY"), asAt.idUchwaly}, {QStringLiteral("DATAROZP"), asAt.dataRozp}});
        q.fetch(tra, [&](const unsigned char* row) {
            const int project = int(q.integer(row, 0));
            auto [pit, added] = out.try_emplace({0, project, QString()});
            if (added) {
                pit->second.level = 0;
                pit->second.id = project;
                pit->second.name = text(q, row, 2);
                pit->second.path = pathText(q.isNull(row, 4) ? 0 : int(q.integer(row, 4)));
            }
            const QByteArrayView rok = q.text(row, 5);
            const QString later = QString::fromLatin1(rok.data(), rok.size());
            auto [it, fresh] = out.try_emplace({1, project, later});
            Row& y = it->second;
            if (fresh) {
                y.level = 1;
                y.id = project;
                y.rok = later;
            }
            const int origin = q.isNull(row, 6) ? 0 : int(q.integer(row, 6));
            const qint64 amount = q.isNull(row, 7) ? 0 : q.integer(row, 7);
            if (origin == 1) y.bk += amount;
            else if (origin == 2) y.ue += amount;
            else if (origin == 3) y.other += amount;
        });
    }
    conn.commit();
    return out;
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
    // The current resolution the print counts the limits as at.
    multiyear::TEuAsAt asAt;
    if (s.dm->qryUchwaly.Active() && !s.dm->qryUchwaly.IsEmpty()) {
        asAt.idUchwaly = s.dm->qryUchwaly.FieldByName("ID_UCHWALY").AsInteger();
        asAt.dataRozp = s.dm->qryUchwaly.FieldByName("DATAROZP").AsDate();
    }
    multiyear::TEuSourceLists lists;  // nothing ticked: every amount in a column of its origin
    bench::Turns turns;
    for (auto _ : state) {
        Rows bare;
        turns.run([&] { m.PrepareExpenditure(lists); }, [&] { bare = bareRows(s.dm->DB, year, asAt); });
        const Rows ours = fromReport(m.memRaport_1);
        if (ours.empty()) {
            state.SkipWithError("the report has no project");
            break;
        }
        if (const QString differs = firstDifference(ours, bare); !differs.isEmpty()) {
            state.SkipWithError((QStringLiteral("the report's rows differ: ") + differs).toStdString().c_str());
            break;
        }
        s.dm->DB.commit();
    }
    turns.report(state);
    state.counters["report_rows"] = double(m.memRaport_1.RecordCount());
}

}  // namespace

BENCHMARK(expenditureRows)->Unit(benchmark::kMillisecond)->Apply(bench::RunFor<3>);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Widgets, [] { setup(); }, [] { dictionaries::ReleaseDtmSlwB(); });
}
