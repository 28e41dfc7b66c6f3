// Saving a unit's schedule (first generation) on the generated county: 60 units with 5,000 plan
// positions each. Our side runs the schedule module's save of one unit's grouped lines (spreading
// them over the positions, one delete and one insert per position, one transaction); the bare
// client runs one prepared delete and one prepared insert per line with the same values in one
// transaction on the same attachment. Both run first with only that unit's lines in the table,
// then with the lines of all 60 units. Counters: vs_bare (ours over the bare client of the same
// table) and, for the full table, vs_one_unit (ours over ours with one unit's lines).
//
// The organ side, with the lines of all 60 units made final: counting the organ schedule (the
// organ version's unit plan lines summed on the server per unit and key, the organ's rows from
// those) against the bare client fetching the same sums by one GROUP BY statement; and preparing
// the print "ogólny" from the counted organ table against the bare GROUP BY without the unit.
// Both yardsticks round each line's amounts to ten-thousandths before summing, as the count
// does, so that the answers are the same; the totals are checked equal.
// Counter vs_bare.
#include "BenchMain.h"
#include "BareClient.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"
#include "support/CountyData.h"

#include "core/signin/Rights.h"
#include "dictionaries/dtmSlwB.h"
#include "execution/schedules1/dtmHarmDruk.h"
#include "execution/schedules1/dtmHarmJ.h"
#include "execution/schedules1/dtmHarmO.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionImpl.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <optional>

using namespace tarvo;
using namespace Firebird;

namespace {

QString lineColumns()
{
    QString cols = QStringLiteral("ID_HARM, ID_BUDZET_J_POZ");
    for (int i = 1; i <= 12; ++i) cols += QStringLiteral(", M%1").arg(i);
    cols += QStringLiteral(", SCHEMA_ID");
    for (int i = 1; i <= 12; ++i) cols += QStringLiteral(", S%1").arg(i);
    return cols;
}

// Lines of equal monthly amounts (scheme 0) for every position of the versions `where` selects.
void insertLines(db::Connection& conn, const QString& where)
{
    QString values = QStringLiteral("H.ID_HARM, P.IDD");
    for (int i = 1; i <= 12; ++i) values += QStringLiteral(", 0");
    values += QStringLiteral(", 0");
    for (int i = 1; i <= 12; ++i) values += i == 12 ? QStringLiteral(", '1+'") : QStringLiteral(", '1'");
    conn.execute(QStringLiteral("INSERT INTO PB_HARM_J_POZ (%1) SELECT %2 FROM PB_BUDZET_J_POZ P"
                                " JOIN PB_HARM_J H ON H.ID_BUDZET_J = P.IDSPRAW WHERE %3")
                     .arg(lineColumns(), values, where));
    conn.commit();
}

struct Setup : bench::ModuleOnCopy {
    const test::County& county;
    int user = 0;
    int target = 0;  // the schedule version that is saved
    bool allLines = false;
    std::unique_ptr<execution::TdtmHarmJ> harm;

    explicit Setup(const test::County& c) : bench::ModuleOnCopy(c.path), county(c)
    {
        {
            auto conn = db.connect();
            // The budget resolution's plans are edited as those of a project.
            conn->execute(QStringLiteral("UPDATE PB_UCHWALY_N SET PODTYP = 8 WHERE ID_UCHWALY = :U"),
                          {{QStringLiteral("U"), county.budget.id}});
            conn->commit();
            for (int plan : county.budget.unitPlans) {
                const int h = test::AddScheduleVersion(*conn, {plan, 1, 1});
                if (plan == county.budget.unitPlans.front()) target = h;
            }
            insertLines(*conn, QStringLiteral("H.ID_HARM = %1").arg(target));
            user = test::AddOperator(*conn, QStringLiteral("OLA"), QByteArray(20, char(0xFF)), QByteArray(20, char(0xFF)));
            conn->close();
        }
        start(county.spec.rokb, user);
        dm->UserId = user;
        dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), county.budget.id);
        dictionaries::TdtmSlwB* slw = dictionaries::dtmSlwB();
        if (!slw->qryJB.Active()) slw->qryJB.Open();
        slw->qryJB.Locate(QStringLiteral("ID_JB"), county.units.front());
        harm = std::make_unique<execution::TdtmHarmJ>(*slw);
        harm->Create();
        harm->LoadScheduleLines();
        harm->SaveSchedule();  // the lines now hold the spread months
    }

    void fillAllUnits()
    {
        if (allLines) return;
        insertLines(dm->DB, QStringLiteral("H.ID_HARM <> %1").arg(target));
        allLines = true;
    }
};

Setup& setup()
{
    static Setup s(test::CachedCounty());
    return s;
}

// One line as the bare client writes it.
struct BareLine {
    int idd = 0;
    double months[12] = {};
    int schema = 0;
    QByteArray cells[12];
};

std::vector<BareLine> readLines(db::Connection& conn, int idHarm)
{
    std::vector<BareLine> lines;
    db::Statement st(conn, QStringLiteral("SELECT ID_BUDZET_J_POZ, M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12, SCHEMA_ID,"
                                          " S1, S2, S3, S4, S5, S6, S7, S8, S9, S10, S11, S12 FROM PB_HARM_J_POZ WHERE ID_HARM = :H"
                                          " ORDER BY ID_BUDZET_J_POZ"));
    st.bind(QStringLiteral("H"), idHarm);
    st.execute();
    while (st.next()) {
        BareLine l;
        l.idd = st.value(0).toInt();
        for (int i = 0; i < 12; ++i) l.months[i] = st.value(1 + i).toDouble();
        l.schema = st.value(13).toInt();
        for (int i = 0; i < 12; ++i) l.cells[i] = st.value(14 + i).toString().toLatin1();
        lines.push_back(std::move(l));
    }
    st.close();
    return lines;
}

// The lines of `a` and `b` with the same position whose values differ, and the columns (by their
// place in lineColumns() after the two keys) that differ in any of them.
struct LineChange {
    std::vector<size_t> lines;
    std::vector<unsigned> columns;
};

LineChange changeBetween(const std::vector<BareLine>& a, const std::vector<BareLine>& b)
{
    LineChange change;
    std::array<bool, 25> differs{};
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        bool line = false;
        for (unsigned m = 0; m < 12; ++m) {
            if (a[i].months[m] != b[i].months[m]) line = differs[m] = true;
            if (a[i].cells[m] != b[i].cells[m]) line = differs[13 + m] = true;
        }
        if (a[i].schema != b[i].schema) line = differs[12] = true;
        if (line) change.lines.push_back(i);
    }
    for (unsigned c = 0; c < differs.size(); ++c)
        if (differs[c]) change.columns.push_back(c);
    return change;
}

bench::Answer answerOf(const std::vector<BareLine>& lines)
{
    bench::Answer a;
    for (const BareLine& l : lines) {
        a.add(l.idd);
        for (double m : l.months) a.add(m);
        a.add(l.schema);
        for (const QByteArray& cell : l.cells) a.add(QString::fromLatin1(cell));
        a.endRow();
    }
    return a;
}

// The digest of the saved version's lines as they stand in the table.
bench::Answer storedLines(db::Connection& conn, int idHarm)
{
    return answerOf(readLines(conn, idHarm));
}

// Our save of the unit's schedule after its lines were split anew, against the bare client writing
// the same change: every line that changed updated by its key, the columns that changed set, the
// values read before kept in the condition (a line another desk changed meanwhile is not
// overwritten), in turns. The lines switch between two splits (equal months from January, and from
// February), so each save has the same work to do; each side's result is checked against the
// lines the split gives.
void saveSchedule(benchmark::State& state)
{
    Setup& s = setup();
    const int scenario = int(state.range(0));
    if (scenario == 1) s.fillAllUnits();
    // A refused save says why in the error.
    ui::ScriptedDialogService said;
    ui::ScopedDialogService scoped(&said);
    const auto failed = [&] {
        state.SkipWithError(qPrintable(QStringLiteral("the save failed: ") + said.texts().join(QStringLiteral(" | "))));
    };
    // The two splits as our save stores them (not timed).
    const auto split = [&](int to) {
        s.harm->ReadPositions();
        s.harm->LoadScheduleLines();
        s.harm->MarkAll(true);
        if (to == 0) s.harm->GenerateSchema(0, 0, 11, {}, true);
        else s.harm->GenerateSchema(2, 1, 11, {}, true);
    };
    std::array<std::vector<BareLine>, 2> lines;
    for (int to : {0, 1}) {
        split(to);
        if (!s.harm->SaveSchedule()) {
            failed();
            return;
        }
        lines[to] = readLines(s.dm->DB, s.target);
        s.dm->DB.commit();
    }
    const LineChange change = changeBetween(lines[0], lines[1]);
    if (change.lines.empty()) {
        state.SkipWithError("the two splits give the same lines");
        return;
    }
    const std::array<bench::Answer, 2> expected{answerOf(lines[0]), answerOf(lines[1])};
    int stored = 1;  // the split the table holds now

    static const char* const names[25] = {"M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9", "M10", "M11", "M12", "SCHEMA_ID",
                                          "S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9", "S10", "S11", "S12"};
    QStringList set, where{QStringLiteral("ID_HARM = ?"), QStringLiteral("ID_BUDZET_J_POZ = ?")};
    for (unsigned col : change.columns) {
        set << QStringLiteral("%1 = ?").arg(QLatin1String(names[col]));
        where << QStringLiteral("%1 IS NOT DISTINCT FROM ?").arg(QLatin1String(names[col]));
    }
    const std::string update =
        QStringLiteral("UPDATE PB_HARM_J_POZ SET %1 WHERE %2").arg(set.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND "))).toStdString();
    db::Connection::Impl& c = s.dm->DB.impl();
    ITransaction* tra = c.requireTransaction();
    bench::BareStatement upd(c, tra, update.c_str());
    const auto put = [&](unsigned at, unsigned col, const BareLine& l) {
        if (col < 12) upd.setDouble(at, l.months[col]);
        else if (col == 12) upd.setInt(at, l.schema);
        else upd.setChar(at, l.cells[col - 13]);
    };
    bool bareWrote = true;
    const auto bare = [&] {
        tra = c.requireTransaction();
        const std::vector<BareLine>& from = lines[stored];
        const std::vector<BareLine>& to = lines[1 - stored];
        const unsigned n = unsigned(change.columns.size());
        for (size_t i : change.lines) {
            for (unsigned k = 0; k < n; ++k) put(k, change.columns[k], to[i]);
            upd.setInt(n, s.target);
            upd.setInt(n + 1, to[i].idd);
            for (unsigned k = 0; k < n; ++k) put(n + 2 + k, change.columns[k], from[i]);
            upd.run(tra);
            if (upd.stmt->getAffectedRecords(c.st()) != 1) bareWrote = false;
        }
        s.dm->DB.commit();
    };
    split(0);
    static double oneUnitMs = 0;
    bench::Turns turns;
    bool saved = true;
    std::optional<QString> wrong;
    // After each side: its lines checked, and our module loaded again and split the other way.
    const auto after = [&](const char* side) {
        const bench::Answer now = storedLines(s.dm->DB, s.target);
        s.dm->DB.commit();
        stored = 1 - stored;
        if (!(now == expected[stored]) && !wrong) wrong = QString::fromLatin1(side);
        split(1 - stored);
    };
    for (auto _ : state) {
        turns.run([&] { saved = s.harm->SaveSchedule(); }, bare, [&] { after("ours"); }, [&] { after("bare"); });
        if (!saved) {
            failed();
            return;
        }
        if (!bareWrote) {
            state.SkipWithError("a bare update found its line changed");
            return;
        }
        if (wrong) {
            state.SkipWithError(qPrintable(QStringLiteral("the lines stored by %1 are not the split's").arg(*wrong)));
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * qint64(change.lines.size()));
    state.counters["lines"] = double(change.lines.size());
    turns.report(state);
    if (scenario == 0) oneUnitMs = turns.oursMedian() * 1e3;
    else if (oneUnitMs > 0) state.counters["vs_one_unit"] = turns.oursMedian() * 1e3 / oneUnitMs;
}

// ---- the organ schedule ----

struct OrganSide {
    std::unique_ptr<execution::TdtmHarmO> organ;
    std::unique_ptr<execution::TdtmHarmDruk> druk;
};

OrganSide& organSide()
{
    static OrganSide o = [] {
        Setup& s = setup();
        s.fillAllUnits();
        s.dm->DB.execute(QStringLiteral("UPDATE PB_HARM_J SET STATUS = 0"));
        s.dm->DB.commit();
        OrganSide side;
        side.organ = std::make_unique<execution::TdtmHarmO>(*dictionaries::dtmSlwB());
        side.organ->Create();
        side.organ->qryBudzetO.Locate(QStringLiteral("IDSPRAW"), s.county.budget.organVersion);
        return side;
    }();
    return o;
}

// A line's amount in ten-thousandths, rounded half away from zero on the exact fraction: the
// count sums each line's amount rounded so, and the yardstick gives the same answer.
QString roundedUnits(const QString& column)
{
    const QString scaled = QStringLiteral("%1 * 10000").arg(column);
    return QStringLiteral("CAST(TRUNC(%1) + CASE WHEN ABS(%1 - TRUNC(%1)) >= 0.5 THEN SIGN(%2) ELSE 0 END AS BIGINT)").arg(scaled, column);
}

const QString kKeys = QStringLiteral("P.PRZEPLYW, P.DZIAL, P.ROZDZIAL, P.PAR, P.PAR4, P.ID_ZADANIA");

// The sums of the plan amount and the months, each line's amounts rounded.
QString sumsSql()
{
    QString sums = QStringLiteral("SUM(%1)").arg(roundedUnits(QStringLiteral("P.WARTOSC")));
    for (int i = 1; i <= 12; ++i) sums += QStringLiteral(", SUM(%1)").arg(roundedUnits(QStringLiteral("L.M%1").arg(i)));
    return sums;
}

// The sums of the organ version's lines by one statement, with or without the unit, each line's
// amounts rounded as the count rounds them; `someUnits`: of the units whose ids lie between the
// two parameters.
std::string groupBySql(int organVersion, bool perUnit, bool someUnits = false)
{
    const QString sums = sumsSql(), keys = kKeys;
    const QString group = perUnit ? QStringLiteral("B.ID_JB, ") + keys : keys;
    return QStringLiteral("SELECT %1, %2 FROM PB_BUDZET_O_J OJ JOIN PB_BUDZET_J B ON B.IDSPRAW = OJ.ID_BUD_J"
                          " JOIN PB_HARM_J H ON H.ID_BUDZET_J = B.IDSPRAW AND H.STATUS IN (0, 9)"
                          " JOIN PB_HARM_J_POZ L ON L.ID_HARM = H.ID_HARM JOIN PB_BUDZET_J_POZ P ON P.IDD = L.ID_BUDZET_J_POZ"
                          " WHERE OJ.IDSPRAW = %3%4 GROUP BY %1")
        .arg(group, sums)
        .arg(organVersion)
        .arg(someUnits ? QStringLiteral(" AND B.ID_JB BETWEEN ? AND ?") : QString())
        .toStdString();
}

// The organ version's units, by their id.
std::string unitsSql(int organVersion)
{
    return QStringLiteral("SELECT DISTINCT B.ID_JB FROM PB_BUDZET_O_J OJ JOIN PB_BUDZET_J B ON B.IDSPRAW = OJ.ID_BUD_J"
                          " WHERE OJ.IDSPRAW = %1 ORDER BY 1")
        .arg(organVersion)
        .toStdString();
}

// The organ version's schedule versions that count, and the sums of one of them by key (its
// lines read through their version's index).
std::string versionsSql(int organVersion)
{
    return QStringLiteral("SELECT H.ID_HARM FROM PB_BUDZET_O_J OJ JOIN PB_HARM_J H ON H.ID_BUDZET_J = OJ.ID_BUD_J AND H.STATUS IN (0, 9)"
                          " WHERE OJ.IDSPRAW = %1")
        .arg(organVersion)
        .toStdString();
}

std::string versionSumsSql()
{
    return QStringLiteral("SELECT %1, %2 FROM PB_HARM_J_POZ L JOIN PB_BUDZET_J_POZ P ON P.IDD = L.ID_BUDZET_J_POZ"
                          " WHERE L.ID_HARM = ? GROUP BY %1")
        .arg(kKeys, sumsSql())
        .toStdString();
}

// Adds the sums of a bare GROUP BY's rows (WARTOSC, M1..M12, after `first` key columns) to `totals`.
void addTotals(ITransaction* tra, bench::BareStatement& st, unsigned first, qint64 (&totals)[13])
{
    st.fetch(tra, [&](const unsigned char* row) {
        for (unsigned i = 0; i < 13; ++i) totals[i] += st.value(row, first + i).toLongLong();
    });
}

bench::Answer totalsAnswer(const qint64 (&totals)[13])
{
    bench::Answer a;
    for (qint64 t : totals) a.add(double(t) / 10000);
    a.endRow();
    return a;
}

// The bare GROUP BY's sums over all rows (WARTOSC, M1..M12), one row of totals.
bench::Answer bareTotals(ITransaction* tra, bench::BareStatement& st, bool perUnit)
{
    qint64 totals[13] = {};
    addTotals(tra, st, perUnit ? 7 : 6, totals);
    return totalsAnswer(totals);
}

// The same in pieces: the ids `list` gives read first, then `st` executed per `chunk` of them
// (bound as the first and the last id of the chunk, or as the one id when `chunk` is 0).
bench::Answer barePieceTotals(ITransaction* tra, bench::BareStatement& list, bench::BareStatement& st, size_t chunk, unsigned first)
{
    std::vector<int> ids;
    list.fetch(tra, [&](const unsigned char*) { ids.push_back(list.outInt(0)); });
    qint64 totals[13] = {};
    for (size_t i = 0; i < ids.size(); i += std::max<size_t>(chunk, 1)) {
        st.setInt(0, ids[i]);
        if (chunk) st.setInt(1, ids[std::min(ids.size(), i + chunk) - 1]);
        addTotals(tra, st, first, totals);
    }
    return totalsAnswer(totals);
}

// The same totals over every row of a month table (its filter lifted for the count).
bench::Answer tableTotals(data::DataSet& t)
{
    double totals[13] = {};
    const bool filtered = t.Filtered();
    t.SetFiltered(false);
    const int value = t.FieldByName("WARTOSC").Index();
    for (int r = 0; r < t.RecordCount(); ++r) {
        totals[0] += t.ValueAt(r, value).value<Decimal>().toDouble();
        for (int m = 1; m <= 12; ++m) totals[m] += t.ValueAt(r, t.FieldByName(QStringLiteral("M%1").arg(m)).Index()).value<Decimal>().toDouble();
    }
    t.SetFiltered(filtered);
    bench::Answer a;
    for (double v : totals) a.add(v);
    a.endRow();
    return a;
}

// Ours (the count of the organ schedule, or the print "ogólny" from the counted table) against
// the bare client's GROUP BY with or without the unit, in turns; the totals of both checked equal.
// With TARVO_BENCH_BARE_FORMS set the count's sums are also read in pieces, each timed after the
// two sides and its totals checked equal: per 50 units (units50_ms), per unit (unit_ms), per
// schedule version read through the lines' index (version_ms). On the county none of them was
// clearly faster than the one statement, at 60 units or at 600.
void organSchedule(benchmark::State& state, bool print)
{
    Setup& s = setup();
    OrganSide& o = organSide();
    db::Connection::Impl& c = s.dm->DB.impl();
    ITransaction* tra = c.requireTransaction();
    const int version = s.county.budget.organVersion;
    bench::BareStatement st(c, tra, QString::fromStdString(groupBySql(version, !print)));
    struct Form {
        const char* name;
        std::unique_ptr<bench::BareStatement> list, piece;
        size_t chunk;
        unsigned first;
        std::vector<double> times;
    };
    std::vector<Form> forms;
    if (!print && qEnvironmentVariableIsSet("TARVO_BENCH_BARE_FORMS")) {
        auto form = [&](const char* name, const std::string& list, const std::string& piece, size_t chunk, unsigned first) {
            forms.push_back({name, std::make_unique<bench::BareStatement>(c, tra, list.c_str()),
                             std::make_unique<bench::BareStatement>(c, tra, piece.c_str()), chunk, first, {}});
        };
        form("units50_ms", unitsSql(version), groupBySql(version, true, true), 50, 7);
        form("unit_ms", unitsSql(version), groupBySql(version, true, true), 1, 7);
        form("version_ms", versionsSql(version), versionSumsSql(), 0, 6);
    }
    if (print) {
        if (o.organ->memHarmJPoz.IsEmpty()) o.organ->CountOrganSchedule();
        if (!o.druk) {
            execution::THarmPrintSource src;
            src.kind = execution::THarmPrintSource::Kind::Organ;
            src.lines = &o.organ->memHarmJPoz;
            src.organLines = &o.organ->memHarmOPoz;
            src.split = false;
            src.flow = 1;
            src.typSpr = QStringLiteral("PB");
            src.keyFields = o.organ->KeyFields();
            src.keyFieldsRozdz = o.organ->KeyFieldsRozdz();
            o.druk = std::make_unique<execution::TdtmHarmDruk>(*dictionaries::dtmSlwB(), src);
            o.druk->Create();
        }
    }
    bench::Turns turns;
    bench::Answer bare;
    bool done = true;
    for (auto _ : state) {
        turns.run([&] { print ? done = o.druk->PreparePrint() : (o.organ->CountOrganSchedule(), done = true); },
                  [&] { bare = bareTotals(tra, st, !print); });
        if (!done) {
            state.SkipWithError("nothing to print");
            return;
        }
        if (!bench::SameAnswer(state, tableTotals(print ? static_cast<data::DataSet&>(o.druk->memPrint) : o.organ->memHarmJPoz), bare, "the totals")) return;
        for (Form& f : forms) {
            bench::Answer pieces;
            f.times.push_back(bench::Turns::timed([&] { pieces = barePieceTotals(tra, *f.list, *f.piece, f.chunk, f.first); }));
            if (!bench::SameAnswer(state, pieces, bare, f.name)) return;
        }
    }
    s.dm->DB.commit();
    state.counters["rows"] = print ? o.druk->memPrint.RecordCount() : o.organ->memHarmJPoz.RecordCount();
    turns.report(state);
    for (Form& f : forms) {
        std::sort(f.times.begin(), f.times.end());
        state.counters[f.name] = f.times[f.times.size() / 2] * 1e3;
    }
}

void countOrganSchedule(benchmark::State& state) { organSchedule(state, false); }
void preparePrintGeneral(benchmark::State& state) { organSchedule(state, true); }

}  // namespace

// 0: only the saved unit's lines in the table; 1: the lines of all 60 units.
BENCHMARK(saveSchedule)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(saveSchedule)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// The organ schedule per unit; the print "ogólny" (sums without the unit).
BENCHMARK(countOrganSchedule)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(preparePrintGeneral)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    // The save shows the wait window: widgets need an application, here without a screen.
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Widgets, [] { setup(); }, [] {
        organSide().druk.reset();
        organSide().organ.reset();
        setup().harm.reset();
        dictionaries::ReleaseDtmSlwB();
    });
}
