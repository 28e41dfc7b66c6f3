// Saving a unit's schedule (first generation) on the generated county: 60 units with 5,000 plan
// positions each. Our side runs the schedule module's save of one unit's grouped lines (spreading
// them over the positions, one delete and one insert per position, one transaction); the bare
// client runs one prepared delete and one prepared insert per line with the same values in one
// transaction on the same attachment. Both run first with only that unit's lines in the table,
// then with the lines of all 60 units. Counters: vs_bare (ours over the bare client of the same
// table) and, for the full table, vs_one_unit (ours over ours with one unit's lines).
//
// The organ side, with the lines of all 60 units made final: counting the organ schedule (every
// line of the organ version's unit plans summed per unit and key, then for the organ) against
// the bare client fetching the same sums by one GROUP BY statement; and preparing the print
// "ogólny" from the counted table against the bare GROUP BY without the unit. Counter vs_bare.
#include "BenchMain.h"
#include "BareCursor.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"
#include "support/CountyData.h"

#include "core/signin/Rights.h"
#include "dictionaries/dtmSlwB.h"
#include "execution/dtmHarmDruk.h"
#include "execution/dtmHarmJ.h"
#include "execution/dtmHarmO.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionImpl.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <memory>

using namespace tarvo;
using namespace Firebird;

namespace {

using Clock = std::chrono::steady_clock;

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

double bareSeconds[4] = {0, 0, 0, 0};
double oursSeconds[4] = {0, 0, 0, 0};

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

// A prepared statement with its input message.
struct BareStatement {
    db::Connection::Impl& c;
    IStatement* stmt = nullptr;
    IMessageMetadata* meta = nullptr;
    std::vector<unsigned> offsets, nulls;
    std::unique_ptr<std::uint64_t[]> words;

    BareStatement(db::Connection::Impl& impl, ITransaction* tra, const char* sql) : c(impl)
    {
        stmt = c.attachment->prepare(c.st(), tra, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
        c.check();
        meta = stmt->getInputMetadata(c.st());
        c.check();
        const unsigned n = meta->getCount(c.st());
        for (unsigned i = 0; i < n; ++i) {
            offsets.push_back(meta->getOffset(c.st(), i));
            nulls.push_back(meta->getNullOffset(c.st(), i));
        }
        words.reset(new std::uint64_t[meta->getMessageLength(c.st()) / 8 + 1]());
        for (unsigned off : nulls) *reinterpret_cast<short*>(buffer() + off) = 0;
    }
    ~BareStatement()
    {
        meta->release();
        stmt->free(c.st());
    }
    unsigned char* buffer() { return reinterpret_cast<unsigned char*>(words.get()); }
    void setInt(int i, int v) { std::memcpy(buffer() + offsets[i], &v, sizeof v); }
    void setDouble(int i, double v) { std::memcpy(buffer() + offsets[i], &v, sizeof v); }
    void setChar15(int i, const QByteArray& v)
    {
        unsigned char* at = buffer() + offsets[i];
        std::memset(at, ' ', 15);
        std::memcpy(at, v.constData(), std::min<qsizetype>(v.size(), 15));
    }
    void run(ITransaction* tra)
    {
        stmt->execute(c.st(), tra, meta, buffer(), nullptr, nullptr);
        c.check();
    }
};

void bareClient(benchmark::State& state)
{
    Setup& s = setup();
    const int scenario = int(state.range(0));
    if (scenario == 1) s.fillAllUnits();
    const std::vector<BareLine> lines = readLines(s.dm->DB, s.target);
    s.dm->DB.commit();
    db::Connection::Impl& c = s.dm->DB.impl();
    ITransaction* tra = c.requireTransaction();
    BareStatement del(c, tra, "DELETE FROM PB_HARM_J_POZ WHERE ID_HARM = ? AND ID_BUDZET_J_POZ = ?");
    const std::string insert = QStringLiteral("INSERT INTO PB_HARM_J_POZ (%1) VALUES (?%2)")
                                   .arg(lineColumns(), QStringLiteral(", ?").repeated(26))
                                   .toStdString();
    BareStatement ins(c, tra, insert.c_str());
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        tra = c.requireTransaction();
        for (const BareLine& l : lines) {
            del.setInt(0, s.target);
            del.setInt(1, l.idd);
            del.run(tra);
            ins.setInt(0, s.target);
            ins.setInt(1, l.idd);
            for (int i = 0; i < 12; ++i) ins.setDouble(2 + i, l.months[i]);
            ins.setInt(14, l.schema);
            for (int i = 0; i < 12; ++i) ins.setChar15(15 + i, l.cells[i]);
            ins.run(tra);
        }
        s.dm->DB.commit();
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    bareSeconds[scenario] = seconds / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * qint64(lines.size()));
}

void saveSchedule(benchmark::State& state)
{
    Setup& s = setup();
    const int scenario = int(state.range(0));
    if (scenario == 1) s.fillAllUnits();
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!s.harm->SaveSchedule()) state.SkipWithError("the save failed");
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    oursSeconds[scenario] = seconds / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * s.harm->qryPoz.RecordCount());
    if (bareSeconds[scenario] > 0) state.counters["vs_bare"] = benchmark::Counter(oursSeconds[scenario] / bareSeconds[scenario]);
    if (scenario == 1 && oursSeconds[0] > 0) state.counters["vs_one_unit"] = benchmark::Counter(oursSeconds[1] / oursSeconds[0]);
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

// The sums of the organ version's lines by one statement, with or without the unit.
std::string groupBySql(int organVersion, bool perUnit)
{
    QString sums = QStringLiteral("SUM(P.WARTOSC)");
    for (int i = 1; i <= 12; ++i) sums += QStringLiteral(", SUM(L.M%1)").arg(i);
    const QString keys = QStringLiteral("P.PRZEPLYW, P.DZIAL, P.ROZDZIAL, P.PAR, P.PAR4, P.ID_ZADANIA");
    const QString group = perUnit ? QStringLiteral("B.ID_JB, ") + keys : keys;
    return QStringLiteral("SELECT %1, %2 FROM PB_BUDZET_O_J OJ JOIN PB_BUDZET_J B ON B.IDSPRAW = OJ.ID_BUD_J"
                          " JOIN PB_HARM_J H ON H.ID_BUDZET_J = B.IDSPRAW AND H.STATUS IN (0, 9)"
                          " JOIN PB_HARM_J_POZ L ON L.ID_HARM = H.ID_HARM JOIN PB_BUDZET_J_POZ P ON P.IDD = L.ID_BUDZET_J_POZ"
                          " WHERE OJ.IDSPRAW = %3 GROUP BY %1")
        .arg(group, sums)
        .arg(organVersion)
        .toStdString();
}

void bareGroupBy(benchmark::State& state)
{
    Setup& s = setup();
    organSide();
    const bool perUnit = state.range(0) == 2;
    db::Connection::Impl& c = s.dm->DB.impl();
    ITransaction* tra = c.requireTransaction();
    const std::string sql = groupBySql(s.county.budget.organVersion, perUnit);
    IStatement* stmt = c.attachment->prepare(c.st(), tra, 0, sql.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    c.check();
    IMessageMetadata* meta = stmt->getOutputMetadata(c.st());
    c.check();
    const unsigned m1 = meta->getOffset(c.st(), perUnit ? 8 : 7);
    double seconds = 0;
    int rows = 0;
    {
        bench::BareCursor cursor(c, stmt, meta);
        for (auto _ : state) {
            const auto t0 = Clock::now();
            double total = 0;
            rows = cursor.fetchAll(tra, [&](const unsigned char* buf) {
                double v;
                std::memcpy(&v, buf + m1, sizeof v);
                total += v;
            });
            benchmark::DoNotOptimize(total);
            seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        }
    }
    meta->release();
    stmt->free(c.st());
    s.dm->DB.commit();
    bareSeconds[state.range(0)] = seconds / double(state.iterations());
    state.counters["rows"] = rows;
}

void countOrganSchedule(benchmark::State& state)
{
    OrganSide& o = organSide();
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        o.organ->CountOrganSchedule();
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    setup().dm->DB.commit();
    oursSeconds[2] = seconds / double(state.iterations());
    state.counters["rows"] = o.organ->memHarmJPoz.RecordCount();
    if (bareSeconds[2] > 0) state.counters["vs_bare"] = benchmark::Counter(oursSeconds[2] / bareSeconds[2]);
}

void preparePrintGeneral(benchmark::State& state)
{
    OrganSide& o = organSide();
    if (o.organ->memHarmJPoz.IsEmpty()) o.organ->CountOrganSchedule();
    if (!o.druk) {
        execution::THarmPrintSource src;
        src.kind = execution::THarmPrintSource::Kind::Organ;
        src.lines = &o.organ->memHarmJPoz;
        src.split = false;
        src.flow = 1;
        src.typSpr = QStringLiteral("PB");
        src.keyFields = o.organ->KeyFields();
        src.keyFieldsRozdz = o.organ->KeyFieldsRozdz();
        o.druk = std::make_unique<execution::TdtmHarmDruk>(*dictionaries::dtmSlwB(), src);
        o.druk->Create();
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!o.druk->PreparePrint()) state.SkipWithError("nothing to print");
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    oursSeconds[3] = seconds / double(state.iterations());
    state.counters["rows"] = o.druk->memPrint.RecordCount();
    if (bareSeconds[3] > 0) state.counters["vs_bare"] = benchmark::Counter(oursSeconds[3] / bareSeconds[3]);
}

}  // namespace

// 0: only the saved unit's lines in the table; 1: the lines of all 60 units.
BENCHMARK(bareClient)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(saveSchedule)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(bareClient)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(saveSchedule)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// 2: the organ schedule per unit; 3: the print "ogólny" (sums without the unit).
BENCHMARK(bareGroupBy)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(countOrganSchedule)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(bareGroupBy)->Arg(3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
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
