// Reloading a unit in the demands and transfers windows: the unit's figures (plan, schedule, paid,
// demanded, transfers) and its demand list, for a unit with 300 chapters, 120 approved demands of
// 60 lines each (7 200 lines) and 100 approved transfers. Timed against the bare client running
// the same six statements once each with every row fetched; vs_bare is our time over the bare
// one. The statements one reload runs are counted (SQL trace) with 12 and with 120 approved
// demands: the figures are read once per unit, never per demand.
//
// Saving a working demand of 300 day rows (one per chapter) whose every amount the user changed:
// the save locks the unit's plan, reads the header and the figures, checks, and writes each
// changed row over its amount as loaded. Timed in turns against the bare client running the same
// statements, prepared once, in one transaction; after each turn the stored rows less what the
// sides added are checked equal to those first loaded.
//
// Saving a working transfer of March that pays 300 of the month's 600 approved demand lines, each
// amount changed by the user: the save locks the unit's plan and the transfer, reads the figures,
// the month's demand lines with what the transfer pays and the demand's header, checks, and
// writes each changed row over its amount as loaded. In turns against the bare client running the
// same statements, prepared once; after each turn both sides' stored rows are checked equal to
// what the turn was to leave. The database lives in /dev/shm where there is one
// (TARVO_BENCH_ON_DISK=1: in the temporary folder).
#include "BenchMain.h"
#include "BareClient.h"
#include "support/Builders.h"
#include "support/TestDatabase.h"

#include "execution/demands/ZapotrzWork.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionImpl.h"
#include "platform/db/SqlTrace.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace tarvo;

namespace {

// The server-side blocks and bareStatements() write '2011' and dates of that year into their text,
// so changing this constant alone would leave the seeded rows and the bound :R parameters in
// different years.
const QString kRok = QStringLiteral("2011");
constexpr int kChapters = 300, kDemands = 120, kLines = 60, kTransfers = 100;

// The statements of the demand save as the module runs them (its figures, with :NAME parameters).
const char* const kSavePlanSql =
    "SELECT p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, SUM(p.WARTOSC) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J b ON b.IDSPRAW = p.IDSPRAW"
    " JOIN PB_UCHWALY u ON u.ID_UCHWALY = b.ID_UCHWALY WHERE b.ID_JB = :J AND b.ROK = :R AND b.STATUS = 9 AND u.DATA_U <= :NA_DZIEN"
    " AND p.PRZEPLYW IN ('D', 'W') GROUP BY p.PRZEPLYW, p.DZIAL, p.ROZDZIAL ORDER BY p.PRZEPLYW, p.DZIAL, p.ROZDZIAL";
// The benchmarks bind :STATUS_O to 9, so both sides of the OR pick the same schedule versions
// here. The parameter stays so that the bare side runs the same statement text.
const char* const kSaveHarmSql =
    "SELECT p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, SUM(h.M1), SUM(h.M2), SUM(h.M3), SUM(h.M4), SUM(h.M5), SUM(h.M6),"
    " SUM(h.M7), SUM(h.M8), SUM(h.M9), SUM(h.M10), SUM(h.M11), SUM(h.M12) FROM PB_HARM_J_POZ h JOIN PB_HARM_J v ON v.ID_HARM = h.ID_HARM"
    " JOIN PB_BUDZET_J b ON b.IDSPRAW = v.ID_BUDZET_J JOIN PB_BUDZET_J_POZ p ON p.IDD = h.ID_BUDZET_J_POZ"
    " WHERE b.ID_JB = :J AND b.ROK = :R AND b.STATUS = 9 AND (v.STATUS = 9 OR v.STATUS = :STATUS_O) AND p.PRZEPLYW IN ('D', 'W')"
    " GROUP BY p.PRZEPLYW, p.DZIAL, p.ROZDZIAL";
// Only transfers of status 20 count as paid. The working transfer of BM_SaveTransfer has status 1,
// so its own amounts don't show up in this sum while the benchmark moves them up and down.
const char* const kSavePaidSql =
    "SELECT z.ID_ZAPOTRZEB, z.OKRES, zp.PRZEPLYW, zp.DZIAL, zp.ROZDZIAL, SUM(pz.WARTOSC) FROM PB_PRZELEWY_ZAPOTRZEB pz"
    " JOIN PB_PRZELEWY p ON p.ID_PRZELEW = pz.ID_PRZELEW JOIN PB_ZAPOTRZEB_POZ zp ON zp.ID_ZAPOTRZEB_POZ = pz.ID_ZAPOTRZEB_POZ"
    " JOIN PB_ZAPOTRZEB z ON z.ID_ZAPOTRZEB = zp.ID_ZAPOTRZEB WHERE p.STATUS = 20 AND z.ID_JB = :J AND z.ROK = :R"
    " GROUP BY z.ID_ZAPOTRZEB, z.OKRES, zp.PRZEPLYW, zp.DZIAL, zp.ROZDZIAL";
// There is no filter on the status. It is a grouping column instead, so working demands come back
// beside the approved ones and can be told apart by the reader.
const char* const kSaveDemandedSql =
    "SELECT z.ID_ZAPOTRZEB, z.OKRES, z.STATUS, zp.PRZEPLYW, zp.DZIAL, zp.ROZDZIAL, SUM(zp.WARTOSC) FROM PB_ZAPOTRZEB_POZ zp"
    " JOIN PB_ZAPOTRZEB z ON z.ID_ZAPOTRZEB = zp.ID_ZAPOTRZEB WHERE z.ID_JB = :J AND z.ROK = :R"
    " GROUP BY z.ID_ZAPOTRZEB, z.OKRES, z.STATUS, zp.PRZEPLYW, zp.DZIAL, zp.ROZDZIAL";
// The seeded transfers have the unit on both ends. The OR still matches such a transfer once, so
// its sums aren't doubled. Transfers of every status are included, unlike in the paid sums.
const char* const kSaveTransfersSql =
    "SELECT p.ID_PRZELEW, zp.PRZEPLYW, SUM(pz.WARTOSC), SUM(zp.WARTOSC) FROM PB_PRZELEWY p"
    " JOIN PB_PRZELEWY_ZAPOTRZEB pz ON pz.ID_PRZELEW = p.ID_PRZELEW JOIN PB_ZAPOTRZEB_POZ zp ON zp.ID_ZAPOTRZEB_POZ = pz.ID_ZAPOTRZEB_POZ"
    " WHERE p.ROK = :R AND (p.ID_OD = :J OR p.ID_DO = :J) GROUP BY p.ID_PRZELEW, zp.PRZEPLYW";

// One seeded database and one connection, shared by all the benchmarks of the run. What a
// benchmark commits stays for those after it: approvals, the working demand and the working
// transfer. Code that relies on exact row counts has to allow for that.
struct Setup {
    test::TestDatabase db;
    // Declared after db so that it is destroyed first: the connection is gone before the database
    // it came from.
    std::unique_ptr<db::Connection> conn;
    int unit = 0;

    Setup()
    {
        conn = db.connect();
        db::Connection& c = *conn;
        test::AddYear(c, kRok);
        test::AddUnitType(c, QStringLiteral("JB"), QStringLiteral("Jednostka budżetowa"));
        unit = test::AddUnit(c, {QStringLiteral("JB01"), QStringLiteral("JB"), QStringLiteral("Szkoła"), 0, QDate(2011, 1, 1),
                                 QDate(2099, 12, 31)});
        const int res = test::AddResolution(c, {kRok, 1, QStringLiteral("PB"), 8, QDate(2011, 1, 15), 1, QStringLiteral("1/2011")});
        const int plan = test::AddPlanVersion(c, {unit, kRok, 9, 1, QStringLiteral("W"), res});
        const int harm = test::AddScheduleVersion(c, {plan, 9, 1});
        // The loop runs in the server, so 300 chapters cost one round trip. Chapters run from
        // '80000' to '80299'. RETURNING hands back the key of the plan row, which the schedule row
        // needs. The months add up to the plan: 11 * 8000 + 12000 = 100000.
        c.execute(QStringLiteral(
                      "EXECUTE BLOCK (S INTEGER = :S, H INTEGER = :H, N INTEGER = :N) AS\n"
                      "DECLARE I INTEGER = 0; DECLARE D INTEGER;\n"
                      "BEGIN\n"
                      "  WHILE (I < N) DO BEGIN\n"
                      "    INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW, ID_ZRFIN, ID_KONTR,"
                      "      STAT_KONTR) VALUES (0, :S, '801', '8' || LPAD(:I, 4, '0'), '421', '0', 100000, 'W', 0, 0, 'N')"
                      "      RETURNING IDD INTO :D;\n"
                      "    INSERT INTO PB_HARM_J_POZ (ID_HARM, ID_BUDZET_J_POZ, SCHEMA_ID, M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12)"
                      "      VALUES (:H, :D, 6, 8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000, 12000);\n"
                      "    I = I + 1;\n"
                      "  END\n"
                      "END"),
                  {{QStringLiteral("S"), plan}, {QStringLiteral("H"), harm}, {QStringLiteral("N"), kChapters}});
        // Demands, ten a month, each of 60 lines over the chapters; working until approved below.
        c.execute(QStringLiteral(
                      "EXECUTE BLOCK (J INTEGER = :J, N INTEGER = :N, L INTEGER = :L) AS\n"
                      "DECLARE I INTEGER = 0; DECLARE K INTEGER; DECLARE Z INTEGER; DECLARE M INTEGER;\n"
                      "BEGIN\n"
                      "  WHILE (I < N) DO BEGIN\n"
                      "    M = MOD(I, 12) + 1;\n"
                      "    INSERT INTO PB_ZAPOTRZEB (PREFIX, NUMER, POSTFIX, ID_JB, ROK, OKRES, STATUS, DATA, OPER)"
                      "      VALUES ('', :I, '', :J, '2011', :M, 1, DATE '2011-01-01', 0) RETURNING ID_ZAPOTRZEB INTO :Z;\n"
                      "    K = 0;\n"
                      "    WHILE (K < L) DO BEGIN\n"
                      "      INSERT INTO PB_ZAPOTRZEB_POZ (ID_ZAPOTRZEB, DZIAL, ROZDZIAL, DZIEN, PRZEPLYW, WARTOSC) VALUES (:Z, '801',"
                      "        '8' || LPAD(MOD(:I * 60 + :K, 300), 4, '0'), DATEADD(MOD(:K, 28) DAY TO CAST('2011-' || :M || '-01' AS DATE)),"
                      "        'W', 10);\n"
                      "      K = K + 1;\n"
                      "    END\n"
                      "    I = I + 1;\n"
                      "  END\n"
                      "END"),
                  {{QStringLiteral("J"), unit}, {QStringLiteral("N"), kDemands}, {QStringLiteral("L"), kLines}});
        // Transfers, each paying the lines of one demand.
        c.execute(QStringLiteral(
                      "EXECUTE BLOCK (J INTEGER = :J, N INTEGER = :N) AS\n"
                      "DECLARE I INTEGER = 0; DECLARE P INTEGER;\n"
                      "BEGIN\n"
                      "  WHILE (I < N) DO BEGIN\n"
                      "    INSERT INTO PB_PRZELEWY (ID_OD, ID_DO, TYP_OD, TYP_DO, ROK, STATUS, DATA, OPER)"
                      "      VALUES (:J, :J, 'J', 'J', '2011', 20, DATE '2011-06-01', 0) RETURNING ID_PRZELEW INTO :P;\n"
                      "    INSERT INTO PB_PRZELEWY_ZAPOTRZEB (ID_PRZELEW, ID_ZAPOTRZEB_POZ, WARTOSC)"
                      "      SELECT :P, zp.ID_ZAPOTRZEB_POZ, 5 FROM PB_ZAPOTRZEB_POZ zp JOIN PB_ZAPOTRZEB z ON z.ID_ZAPOTRZEB = zp.ID_ZAPOTRZEB"
                      "      WHERE z.ID_JB = :J AND z.NUMER = :I;\n"
                      "    I = I + 1;\n"
                      "  END\n"
                      "END"),
                  {{QStringLiteral("J"), unit}, {QStringLiteral("N"), kTransfers}});
        // Everything above is one transaction. Until this commit no other transaction can see the
        // rows.
        c.commit();
    }

    // Approves the demands numbered below the given count. NUMER is cast because as text '9' would
    // sort after '12'. The working demand, numbered 9000, stays out. Approval isn't taken back:
    // calling this with 12 after 120 leaves 120 approved, so a caller that wants the smaller state
    // must ask for it first.
    void approve(int demands)
    {
        conn->execute(QStringLiteral("UPDATE PB_ZAPOTRZEB SET STATUS = 20 WHERE ID_JB = :J AND CAST(NUMER AS INTEGER) < :N"),
                      {{QStringLiteral("J"), unit}, {QStringLiteral("N"), demands}});
        conn->commit();
    }

    // Statements one reload runs.
    int statementsPerReload()
    {
        // Declared before the trace so that the folder outlives the trace that was given a file in
        // it.
        QTemporaryDir dir;
        db::SqlTrace trace(dir.filePath(QStringLiteral("trace.txt")));
        trace.setActive(true);
        conn->setTrace(&trace);
        execution::TZapotrzWork w(*conn, kRok, 1, false);
        w.ReadFigures(unit);
        w.Demands(unit);
        // The trace is a local, so the connection must let go of it before this method returns, or
        // it would keep a dangling pointer. Detaching before the commit also keeps the commit out
        // of the trace.
        conn->setTrace(nullptr);
        conn->commit();
        return int(trace.recent().size());
    }
};

Setup& setup()
{
    // Built on the first call and kept until the program ends, so the seeding is paid for once
    // however many benchmarks are run.
    static Setup s;
    return s;
}

// The six statements with the unit, year, statuses and plan date written in.
std::vector<QByteArray> bareStatements(int unit)
{
    const QString j = QString::number(unit);
    // With the values written in as literals the bare side has nothing to bind. The doubled test
    // v.STATUS = 9 is the module's :STATUS_O condition with 9 filled in, kept so that the server
    // gets a condition of the same shape.
    QStringList sql = {
        QStringLiteral("SELECT p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, SUM(p.WARTOSC) FROM PB_BUDZET_J_POZ p JOIN PB_BUDZET_J b ON b.IDSPRAW = p.IDSPRAW"
                       " JOIN PB_UCHWALY u ON u.ID_UCHWALY = b.ID_UCHWALY WHERE b.ID_JB = %1 AND b.ROK = '2011' AND b.STATUS = 9"
                       " AND u.DATA_U <= DATE '2011-12-31' AND p.PRZEPLYW IN ('D', 'W') GROUP BY p.PRZEPLYW, p.DZIAL, p.ROZDZIAL"
                       " ORDER BY p.PRZEPLYW, p.DZIAL, p.ROZDZIAL"),
        QStringLiteral("SELECT p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, SUM(h.M1), SUM(h.M2), SUM(h.M3), SUM(h.M4), SUM(h.M5), SUM(h.M6),"
                       " SUM(h.M7), SUM(h.M8), SUM(h.M9), SUM(h.M10), SUM(h.M11), SUM(h.M12) FROM PB_HARM_J_POZ h"
                       " JOIN PB_HARM_J v ON v.ID_HARM = h.ID_HARM JOIN PB_BUDZET_J b ON b.IDSPRAW = v.ID_BUDZET_J"
                       " JOIN PB_BUDZET_J_POZ p ON p.IDD = h.ID_BUDZET_J_POZ WHERE b.ID_JB = %1 AND b.ROK = '2011' AND b.STATUS = 9"
                       " AND (v.STATUS = 9 OR v.STATUS = 9) AND p.PRZEPLYW IN ('D', 'W') GROUP BY p.PRZEPLYW, p.DZIAL, p.ROZDZIAL"),
        QStringLiteral("SELECT z.ID_ZAPOTRZEB, z.OKRES, zp.PRZEPLYW, zp.DZIAL, zp.ROZDZIAL, SUM(pz.WARTOSC) FROM PB_PRZELEWY_ZAPOTRZEB pz"
                       " JOIN PB_PRZELEWY p ON p.ID_PRZELEW = pz.ID_PRZELEW JOIN PB_ZAPOTRZEB_POZ zp ON zp.ID_ZAPOTRZEB_POZ = pz.ID_ZAPOTRZEB_POZ"
                       " JOIN PB_ZAPOTRZEB z ON z.ID_ZAPOTRZEB = zp.ID_ZAPOTRZEB WHERE p.STATUS = 20 AND z.ID_JB = %1"
                       " AND z.ROK = '2011' GROUP BY z.ID_ZAPOTRZEB, z.OKRES, zp.PRZEPLYW, zp.DZIAL, zp.ROZDZIAL"),
        QStringLiteral("SELECT z.ID_ZAPOTRZEB, z.OKRES, z.STATUS, zp.PRZEPLYW, zp.DZIAL, zp.ROZDZIAL, SUM(zp.WARTOSC) FROM PB_ZAPOTRZEB_POZ zp"
                       " JOIN PB_ZAPOTRZEB z ON z.ID_ZAPOTRZEB = zp.ID_ZAPOTRZEB WHERE z.ID_JB = %1 AND z.ROK = '2011'"
                       " GROUP BY z.ID_ZAPOTRZEB, z.OKRES, z.STATUS, zp.PRZEPLYW, zp.DZIAL, zp.ROZDZIAL"),
        QStringLiteral("SELECT p.ID_PRZELEW, zp.PRZEPLYW, SUM(pz.WARTOSC), SUM(zp.WARTOSC) FROM PB_PRZELEWY p"
                       " JOIN PB_PRZELEWY_ZAPOTRZEB pz ON pz.ID_PRZELEW = p.ID_PRZELEW JOIN PB_ZAPOTRZEB_POZ zp ON zp.ID_ZAPOTRZEB_POZ = pz.ID_ZAPOTRZEB_POZ"
                       " WHERE p.ROK = '2011' AND (p.ID_OD = %1 OR p.ID_DO = %1) GROUP BY p.ID_PRZELEW, zp.PRZEPLYW"),
        QStringLiteral("SELECT ID_ZAPOTRZEB, PREFIX, NUMER, POSTFIX, OKRES, STATUS, DATA, WYSLANE, UWAGI FROM PB_ZAPOTRZEB"
                       " WHERE ID_JB = %1 AND ROK = '2011' ORDER BY OKRES, PREFIX, NUMER, POSTFIX"),
    };
    std::vector<QByteArray> out;
    // One arg() call replaces every %1 in the text, so the transfers statement, which names the
    // unit twice, is filled completely.
    for (QString& q : sql) out.push_back(q.arg(j).toUtf8());
    return out;
}

// Both sides use the same connection, and the rows don't change while they are timed. The
// statements are counted before the loop, so tracing doesn't weigh on the times.
void BM_Reload(benchmark::State& state)
{
    Setup& s = setup();
    // The order matters: 12 must be approved and counted before all 120 are. The two counts should
    // come out equal; a second one that grew with the demands would mean a query per demand.
    s.approve(12);
    const int with12 = s.statementsPerReload();
    s.approve(kDemands);
    const int with120 = s.statementsPerReload();
    db::Connection& c = *s.conn;
    const std::vector<QByteArray> bare = bareStatements(s.unit);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        execution::TZapotrzWork w(c, kRok, 1, false);
        const execution::TZapFigures f = w.ReadFigures(s.unit);
        const auto demands = w.Demands(s.unit);
        benchmark::DoNotOptimize(f.plan.size() + demands.size());
        // The commit is inside the timed part on both sides, so each pays for ending its own
        // transaction and the next one starts with a new one.
        c.commit();
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        start = std::chrono::steady_clock::now();
        db::Connection::Impl& impl = c.impl();
        Firebird::ITransaction* tra = impl.requireTransaction();
        long rows = 0;
        for (const QByteArray& q : bare) {
            // The statement is built anew in every pass, inside the timed part, so the cost of
            // building it counts for the bare side. In the save benchmarks the bare statements are
            // built once, before the loop.
            bench::BareStatement st(impl, tra, q.constData());
            st.fetch(tra, [&rows](const unsigned char*) { ++rows; });
        }
        benchmark::DoNotOptimize(rows);
        c.commit();
        theirs += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["stmts_12"] = with12;
    state.counters["stmts_120"] = with120;
    state.counters["bare_ms"] = theirs * 1e3 / double(state.iterations());
    // A ratio of the summed times, not a mean of ratios: 0.30 s of ours against 0.20 s of theirs
    // gives 1.5. Below 1 would mean the module was faster than the bare client.
    state.counters["vs_bare"] = ours / theirs;
}



// Serves both save benchmarks: the day rows of the working demand, and the lines the working
// transfer pays. The insert in workingTransfer() has its own literal 300, which must match.
constexpr int kSavedLines = 300;

// A working demand of March with one day row per chapter; its key.
int workingDemand(Setup& s)
{
    // Zero means not made yet. The demand is inserted and committed once; later calls return the
    // same key, with whatever amounts earlier saves left in its rows.
    static int id = 0;
    if (id) return id;
    db::Connection& c = *s.conn;
    // Status 1 keeps the demand a working one, and number 9000 lies above every count given to
    // approve(), so a later approval of all seeded demands passes it by.
    id = c.scalar(QStringLiteral("INSERT INTO PB_ZAPOTRZEB (PREFIX, NUMER, POSTFIX, ID_JB, ROK, OKRES, STATUS, DATA, OPER)"
                                 " VALUES ('', '9000', '', :J, '2011', 3, 1, DATE '2011-03-01', 0) RETURNING ID_ZAPOTRZEB"),
                  {{QStringLiteral("J"), s.unit}})
             .toInt();
    c.execute(QStringLiteral("EXECUTE BLOCK (Z INTEGER = :Z, N INTEGER = :N) AS DECLARE I INTEGER = 0; BEGIN\n"
                             "  WHILE (I < N) DO BEGIN\n"
                             "    INSERT INTO PB_ZAPOTRZEB_POZ (ID_ZAPOTRZEB, DZIAL, ROZDZIAL, DZIEN, PRZEPLYW, WARTOSC) VALUES (:Z, '801',"
                             "      '8' || LPAD(:I, 4, '0'), DATEADD(MOD(:I, 28) DAY TO DATE '2011-03-01'), 'W', 10);\n"
                             "    I = I + 1;\n"
                             "  END\n"
                             "END"),
              {{QStringLiteral("Z"), id}, {QStringLiteral("N"), kSavedLines}});
    c.commit();
    return id;
}

// The rows `sql` reads for the key `id` (its last column an amount), each amount less `added`.
bench::Answer storedRows(db::Connection& c, const QString& sql, int id, double added)
{
    db::Statement q(c, sql);
    q.bind(0, id);
    q.execute();
    bench::Answer a;
    // The amount is found by position, so a statement given to this function must select it last.
    // The columns before it are compared as they are.
    const int amountAt = q.columnCount() - 1;
    while (q.next()) {
        for (int i = 0; i < amountAt; ++i) a.add(q.value(i));
        const QVariant v = q.value(amountAt);
        // Taking off what was added brings a later read back to the first one: a row loaded as 10
        // and raised three times holds 13, and 13 - 3 is 10. The amounts move in whole steps,
        // which a double holds exactly. The driver's value may be a Decimal or a plain number,
        // hence the two conversions.
        a.add((v.userType() == qMetaTypeId<Decimal>() ? v.value<Decimal>().toDouble() : v.toDouble()) - added);
        a.endRow();
    }
    q.close();
    c.commit();
    return a;
}

// The demand's stored rows, and the transfer's.
const char* const kStoredDemandSql =
    "SELECT ID_ZAPOTRZEB_POZ, DZIAL, ROZDZIAL, PRZEPLYW, DZIEN, WARTOSC FROM PB_ZAPOTRZEB_POZ WHERE ID_ZAPOTRZEB = :Z";
// Ordering by the key gives every read the same row order, however the updates moved the rows
// about.
const char* const kStoredTransferSql =
    "SELECT ID_PRZELEW_POZ, ID_ZAPOTRZEB_POZ, WARTOSC FROM PB_PRZELEWY_ZAPOTRZEB WHERE ID_PRZELEW = :P ORDER BY ID_PRZELEW_POZ";

// The bare side's lock of the unit's plan and its read of the unit's figures, as a save runs
// them, prepared once.
struct BarePlanLockAndFigures {
    // firstPlan finds the lowest plan key of the unit in the year, and lock then takes that single
    // row. Any two savers that pick the row this way meet on the same one, whatever number of plan
    // versions the unit has.
    bench::BareStatement firstPlan, lock;
    std::vector<std::unique_ptr<bench::BareStatement>> figures;

    BarePlanLockAndFigures(db::Connection::Impl& impl, Firebird::ITransaction* tra, const QVariantMap& p)
        : firstPlan(impl, tra, QStringLiteral("SELECT MIN(IDSPRAW) FROM PB_BUDZET_J WHERE ID_JB = :J AND ROK = :R")),
          lock(impl, tra, "SELECT IDSPRAW FROM PB_BUDZET_J WHERE IDSPRAW = ? WITH LOCK")
    {
        firstPlan.bindAll(p);
        // The values are bound here once. They stay the same from turn to turn, so a turn only has
        // to run the statements again. The map must hold every name these five use: J, R, NA_DZIEN
        // and STATUS_O.
        for (const char* sql : {kSavePlanSql, kSaveHarmSql, kSavePaidSql, kSaveDemandedSql, kSaveTransfersSql}) {
            figures.push_back(std::make_unique<bench::BareStatement>(impl, tra, QString::fromUtf8(sql)));
            figures.back()->bindAll(p);
        }
    }
    void lockPlan(Firebird::ITransaction* t)
    {
        int plan = 0;
        firstPlan.fetch(t, [&](const unsigned char*) { plan = firstPlan.outInt(0); });
        lock.setInt(0, plan);
        // Firebird takes a WITH LOCK lock on a row as the row is fetched, so the fetch is needed
        // although the callback does nothing. The lock lasts until the transaction ends, here at
        // the commit that closes the turn.
        lock.fetch(t, [](const unsigned char*) {});
    }
    void readFigures(Firebird::ITransaction* t)
    {
        for (auto& f : figures) f->fetch(t, [](const unsigned char* row) { benchmark::DoNotOptimize(row[0]); });
    }
};

void BM_SaveDemand(benchmark::State& state)
{
    Setup& s = setup();
    db::Connection& c = *s.conn;
    const int demand = workingDemand(s);
    execution::TZapotrzWork w(c, kRok, 1, false);
    // Answers yes to every question the save may ask, so a run never stops at a prompt.
    const execution::TAsk yes = [](const QString&) { return true; };
    // The state to compare with. The amounts depend on how many saves ran before on this demand,
    // so they are read here and not taken to be the seeded 10.
    const bench::Answer first = storedRows(c, QString::fromUtf8(kStoredDemandSql), demand, 0);

    // The bare side: the save's statements, prepared once.
    db::Connection::Impl& impl = c.impl();
    Firebird::ITransaction* tra = impl.requireTransaction();
    const QVariantMap p{{QStringLiteral("J"), s.unit}, {QStringLiteral("R"), kRok}, {QStringLiteral("NA_DZIEN"), QDate(2011, 12, 31)},
                        {QStringLiteral("STATUS_O"), 9}, {QStringLiteral("Z"), demand}};
    BarePlanLockAndFigures unitSide(impl, tra, p);
    bench::BareStatement header(impl, tra, QStringLiteral("SELECT ID_ZAPOTRZEB, OKRES, STATUS FROM PB_ZAPOTRZEB WHERE ID_ZAPOTRZEB = :Z"));
    header.bindAll(p);
    // The old amount in the WHERE clause makes the update hit nothing if the row changed since it
    // was loaded. IS NOT DISTINCT FROM also lets a null match a null, which = would not.
    bench::BareStatement update(impl, tra, "UPDATE PB_ZAPOTRZEB_POZ SET WARTOSC = ? WHERE ID_ZAPOTRZEB_POZ = ? AND WARTOSC IS NOT DISTINCT FROM ?");
    c.commit();

    std::vector<execution::TDayRow> loaded = w.StoredLines(demand);
    c.commit();
    double added = 0;
    bool ok = true;
    // Must run exactly once after each side's turn, since it counts the turn before it compares. A
    // row first loaded as 10 holds 11 after one turn and 12 after the next; less 1 and less 2,
    // both read 10.
    const auto check = [&](const char* what) {
        added += 1;
        if (!bench::SameAnswer(state, storedRows(c, QString::fromUtf8(kStoredDemandSql), demand, added), first, what)) ok = false;
    };
    // What the editor holds after the user raised every day amount by one, and its lines.
    std::vector<execution::TDayRow> days;
    std::vector<execution::TDemandLine> lines;
    const auto edited = [&] {
        days = loaded;
        for (execution::TDayRow& d : days) d.wartosc = d.wartosc + Decimal(1, 0);
        // The lines are built from figures read again, because the previous turn changed the
        // demanded sums. They are made from the same days that are passed to the save, so the two
        // agree.
        lines = execution::BuildDemandLines(w.PlanChapters(s.unit), w.ReadFigures(s.unit), demand, 3, days);
        c.commit();
    };
    edited();
    bench::Turns turns;
    for (auto _ : state) {
        // The first two functions are the two sides of the comparison and the last two follow up
        // on them. Each follow-up checks the rows, then loads and edits them afresh. Without the
        // reload the next side would look for 10 where 11 is stored and update no row.
        turns.run(
            [&] {
                if (w.SaveDemand(s.unit, demand, lines, days, loaded, QStringLiteral("W"), yes) != execution::TZapResult::Done) ok = false;
            },
            [&] {
                // Asked for in every turn, because the commit of the turn before ended the
                // previous transaction. The prepared statements outlive it, as Firebird ties them
                // to the connection.
                Firebird::ITransaction* t = impl.requireTransaction();
                unitSide.lockPlan(t);
                header.fetch(t, [](const unsigned char*) {});
                unitSide.readFigures(t);
                for (const execution::TDayRow& d : loaded) {
                    update.set(0, d.wartosc.toDouble() + 1);
                    update.setInt(1, d.id);
                    update.set(2, d.wartosc.toDouble());
                    update.run(t);
                    // Exactly one row must be hit: zero means the stored amount was no longer the
                    // loaded one, and the turn then doesn't count as a full save.
                    if (update.stmt->getAffectedRecords(impl.st()) != 1) ok = false;
                }
                c.commit();
            },
            [&] {
                check("the save's stored rows");
                loaded = w.StoredLines(demand);
                c.commit();
                edited();
            },
            [&] {
                check("the bare statements' stored rows");
                loaded = w.StoredLines(demand);
                c.commit();
                edited();
            });
        // Failures are only noted inside the turns and acted on here. SkipWithError doesn't leave
        // the loop by itself, so the break is needed.
        if (!ok) {
            state.SkipWithError("a save did not write every row once");
            break;
        }
        state.SetIterationTime(turns.oursMedian());
    }
    turns.report(state, "save_");
}

// A working transfer of March paying 300 approved demand lines of the month 1 each; its key and
// the demand it is saved against.
std::pair<int, int> workingTransfer(Setup& s)
{
    static std::pair<int, int> ids;
    if (ids.first) return ids;
    // Done here too, so that March has its 600 approved lines even when this benchmark is chosen
    // alone and BM_Reload hasn't run.
    s.approve(kDemands);
    db::Connection& c = *s.conn;
    const int transfer = c.scalar(QStringLiteral("INSERT INTO PB_PRZELEWY (ID_OD, ID_DO, TYP_OD, TYP_DO, ROK, STATUS, DATA, OPER)"
                                                 " VALUES (:J, :J, 'J', 'J', '2011', 1, DATE '2011-03-01', 0) RETURNING ID_PRZELEW"),
                                  {{QStringLiteral("J"), s.unit}})
                             .toInt();
    c.execute(QStringLiteral("INSERT INTO PB_PRZELEWY_ZAPOTRZEB (ID_PRZELEW, ID_ZAPOTRZEB_POZ, WARTOSC)"
                             " SELECT FIRST 300 :P, zp.ID_ZAPOTRZEB_POZ, 1 FROM PB_ZAPOTRZEB_POZ zp"
                             " JOIN PB_ZAPOTRZEB z ON z.ID_ZAPOTRZEB = zp.ID_ZAPOTRZEB"
                             " WHERE z.ID_JB = :J AND z.OKRES = 3 AND z.STATUS = 20 ORDER BY zp.ID_ZAPOTRZEB_POZ"),
              {{QStringLiteral("P"), transfer}, {QStringLiteral("J"), s.unit}});
    // The status condition matters: the working demand of BM_SaveDemand is also of March, but has
    // status 1 and must not be picked.
    const int demand = c.scalar(QStringLiteral("SELECT MIN(ID_ZAPOTRZEB) FROM PB_ZAPOTRZEB WHERE ID_JB = :J AND OKRES = 3 AND STATUS = 20"),
                                {{QStringLiteral("J"), s.unit}})
                           .toInt();
    c.commit();
    ids = {transfer, demand};
    return ids;
}

// The statements of the transfer save besides the figures, with :NAME parameters.
const char* const kTransferStatusSql = "SELECT STATUS FROM PB_PRZELEWY WHERE ID_PRZELEW = :P WITH LOCK";
// The transfer's key stands in the ON clause, not in WHERE, so lines this transfer doesn't pay
// still come back, with nulls in the last two columns. In WHERE it would drop them: 300 rows would
// be read in place of 600.
const char* const kTransferRowsSql =
    "SELECT z.ID_ZAPOTRZEB, z.PREFIX, z.NUMER, z.POSTFIX, z.OKRES, zp.ID_ZAPOTRZEB_POZ, zp.DZIAL, zp.ROZDZIAL,"
    " zp.PRZEPLYW, zp.DZIEN, zp.WARTOSC, pz.ID_PRZELEW_POZ, pz.WARTOSC FROM PB_ZAPOTRZEB z"
    " JOIN PB_ZAPOTRZEB_POZ zp ON zp.ID_ZAPOTRZEB = z.ID_ZAPOTRZEB"
    " LEFT JOIN PB_PRZELEWY_ZAPOTRZEB pz ON pz.ID_ZAPOTRZEB_POZ = zp.ID_ZAPOTRZEB_POZ AND pz.ID_PRZELEW = :P"
    " WHERE z.ID_JB = :J AND z.ROK = :R AND z.STATUS = 20 AND zp.WARTOSC <> 0 AND zp.PRZEPLYW = :F AND z.OKRES = :M"
    " ORDER BY z.OKRES, z.PREFIX, z.NUMER, z.POSTFIX, zp.DZIAL, zp.ROZDZIAL, zp.DZIEN, zp.ID_ZAPOTRZEB_POZ";

void BM_SaveTransfer(benchmark::State& state)
{
    Setup& s = setup();
    db::Connection& c = *s.conn;
    const auto [transfer, demand] = workingTransfer(s);
    execution::TZapotrzWork w(c, kRok, 1, false);
    const execution::TAsk yes = [](const QString&) { return true; };
    const QString flow = QStringLiteral("W");
    const bench::Answer first = storedRows(c, QString::fromUtf8(kStoredTransferSql), transfer, 0);

    db::Connection::Impl& impl = c.impl();
    Firebird::ITransaction* tra = impl.requireTransaction();
    const QVariantMap p{{QStringLiteral("J"), s.unit}, {QStringLiteral("R"), kRok}, {QStringLiteral("NA_DZIEN"), QDate(2011, 12, 31)},
                        {QStringLiteral("STATUS_O"), 9}, {QStringLiteral("Z"), demand}, {QStringLiteral("P"), transfer},
                        {QStringLiteral("F"), flow}, {QStringLiteral("M"), 3}};
    BarePlanLockAndFigures unitSide(impl, tra, p);
    bench::BareStatement status(impl, tra, QString::fromUtf8(kTransferStatusSql));
    bench::BareStatement rowsOf(impl, tra, QString::fromUtf8(kTransferRowsSql));
    bench::BareStatement header(impl, tra, QStringLiteral("SELECT ID_ZAPOTRZEB, OKRES, STATUS FROM PB_ZAPOTRZEB WHERE ID_ZAPOTRZEB = :Z"));
    for (bench::BareStatement* st : {&status, &rowsOf, &header}) st->bindAll(p);
    bench::BareStatement update(impl, tra,
                                "UPDATE PB_PRZELEWY_ZAPOTRZEB SET WARTOSC = ? WHERE ID_PRZELEW_POZ = ? AND WARTOSC IS NOT DISTINCT FROM ?");
    c.commit();

    // The rows as the window loaded them and as the user left them: every paid amount one up or
    // one down (turn by turn, so the checks never refuse a growing sum).
    std::vector<execution::TTransferRow> loaded, view;
    double added = 0;  // what the stored amounts hold over those first loaded
    // Reads the rows back and prepares the next edit. Paid amounts go from 1 to 2 when nothing is
    // added, and from 2 back to 1 otherwise. Unpaid rows stay as loaded, so they give the save
    // nothing to write.
    const auto edited = [&] {
        loaded = w.TransferRows(s.unit, transfer, 3, flow, w.ReadFigures(s.unit));
        c.commit();
        view = loaded;
        const Decimal step(added == 0 ? 1 : -1, 0);
        for (execution::TTransferRow& r : view)
            if (r.used) r.wartosc = r.wartosc + step;
    };
    bool ok = true;
    const auto check = [&](const char* what) {
        // Flips first, so that added says what the turn just run should have left: stored 2 less
        // 1, or stored 1 less 0, both equal the first read. edited() must come after, as it takes
        // its direction from the new value.
        added = added == 0 ? 1 : 0;
        if (!bench::SameAnswer(state, storedRows(c, QString::fromUtf8(kStoredTransferSql), transfer, added), first, what)) ok = false;
        edited();
    };
    edited();
    int paid = 0;
    for (const execution::TTransferRow& r : loaded) paid += r.used ? 1 : 0;
    // Guards the comparison: both sides must handle 600 rows, 300 of them paid. An error set
    // before the loop makes the benchmark library run no iteration of it.
    if (paid != kSavedLines || loaded.size() != size_t(2 * kSavedLines)) state.SkipWithError("the transfer's rows are not as set up");
    bench::Turns turns;
    for (auto _ : state) {
        turns.run(
            [&] {
                if (w.SaveTransfer(s.unit, transfer, demand, 3, flow, view, loaded, yes) != execution::TZapResult::Done) ok = false;
            },
            [&] {
                Firebird::ITransaction* t = impl.requireTransaction();
                unitSide.lockPlan(t);
                status.fetch(t, [](const unsigned char*) {});
                unitSide.readFigures(t);
                rowsOf.fetch(t, [](const unsigned char* row) { benchmark::DoNotOptimize(row[0]); });
                header.fetch(t, [](const unsigned char*) {});
                // view is a copy of loaded with only amounts changed, so index i means the same
                // row in both: the new amount comes from one, the key and the old amount from the
                // other.
                for (size_t i = 0; i < loaded.size(); ++i) {
                    if (!loaded[i].used) continue;
                    update.set(0, view[i].wartosc.toDouble());
                    update.setInt(1, loaded[i].idPrzelewPoz);
                    update.set(2, loaded[i].wartosc.toDouble());
                    update.run(t);
                    if (update.stmt->getAffectedRecords(impl.st()) != 1) ok = false;
                }
                c.commit();
            },
            [&] { check("the transfer save's stored rows"); }, [&] { check("the bare statements' stored rows"); });
        if (!ok) {
            state.SkipWithError("a save did not write every row once");
            break;
        }
        state.SetIterationTime(turns.oursMedian());
    }
    turns.report(state, "save_");
}

}  // namespace

// No manual time here, so the time shown for this benchmark covers both sides of an iteration. The
// module's own share is bare_ms times vs_bare.
BENCHMARK(BM_Reload)->Unit(benchmark::kMillisecond)->Iterations(20);
// With manual time the library reports what SetIterationTime was given, the median of our side,
// and leaves out the bare side and the checks between turns.
BENCHMARK(BM_SaveDemand)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
BENCHMARK(BM_SaveTransfer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

int main(int argc, char** argv)
{
    // Must come before the setup creates the database, since it decides where temporary files go.
    tarvo::bench::TemporaryFilesInMemory();
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Core, [] { setup(); });
}
