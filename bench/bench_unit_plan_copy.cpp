// The copy of a plan version ("Skopiuj dane z aktywnej wersji projektu"): a version of 5,000
// positions with two financing rows each becomes a new version in one transaction. Each copy by
// the data module's command is taken turn about with the bare client issuing the same statements
// on the same attachment — insert the version, read the positions, insert each with RETURNING,
// read the financing rows, insert each on its new position, commit — with the client's own
// message buffers. Each side's copy is read back (not timed) and must hold what the source holds;
// the counters are the medians of the two times and of their ratio.
#include "BenchMain.h"
#include "BareFetch.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"

#include "platform/db/Connection.h"
#include "platform/db/ConnectionImpl.h"
#include "platform/ui/DialogService.h"
#include "unit_budget/plan/dtmBudzetJ.h"

#include <QApplication>
#include <QHash>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace tarvo;
using namespace Firebird;
using bench::BareStatement;
using bench::copyColumn;

namespace {

// Seeding, the buffer reservation, the check of the source and the item count all rest on this
// number, so a change here carries through to each of them.
constexpr int kPositions = 5000;

// The data is written over a connection of its own, which is committed and closed before the
// module starts on the same database. The ids stay in the members because the bare copy needs them
// as parameters.
struct Setup : bench::ModuleOnCopy {
    int unit = 0, resolution = 0, source = 0, user = 0;

    Setup()
    {
        {
            auto conn = db.connect();
            test::AddYear(*conn, QStringLiteral("2011"));
            test::AddUnitType(*conn, QStringLiteral("JB"), QStringLiteral("Jednostka budżetowa"));
            unit = test::AddUnit(*conn, {QStringLiteral("JB01"), QStringLiteral("JB"), QStringLiteral("Szkoła")});
            resolution = test::AddResolution(
                *conn, {QStringLiteral("2011"), 1, QStringLiteral("PB"), 8, QDate(2010, 11, 15), 1, QStringLiteral("P/2011")});
            test::PlanVersionSpec v;
            v.idJb = unit;
            v.rok = QStringLiteral("2011");
            v.status = 1;
            v.idUchwaly = resolution;
            source = test::AddPlanVersion(*conn, v);
            // Each pass keeps the new position's IDD in D, so both financing rows hang on it.
            // Their amounts add up to the position's WARTOSC: for I = 4 it is 1001, financed by
            // 601 and 400. PAR runs from 100 to 999 and starts again at I = 900.
            db::Statement fill(*conn,
                               "EXECUTE BLOCK (N INTEGER = :N, S INTEGER = :S, U INTEGER = :U) AS\n"
                               "DECLARE I INTEGER = 0; DECLARE D INTEGER;\n"
                               "BEGIN\n"
                               "  WHILE (I < N) DO BEGIN\n"
                               "    INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC,"
                               "      PRZEPLYW, ID_ZRFIN, ID_KONTR, STAT_KONTR) VALUES (0, :S, 1 + MOD(:I, 50), '801', '80101',"
                               "      LPAD(MOD(:I, 900) + 100, 3, '0'), MOD(:I, 10), 1000 + :I * 0.25, 'W', 0, 0, '')"
                               "      RETURNING IDD INTO :D;\n"
                               "    INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ROKB, ID_ZF, KWOTA, RODZAJ, DATA, IDD, ID_UCHWALY)"
                               "      VALUES (1 + MOD(:I, 50), '2011', '2011', 1, 600 + :I * 0.25, 'P', CURRENT_DATE, :D, :U);\n"
                               "    INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ROKB, ID_ZF, KWOTA, RODZAJ, DATA, IDD, ID_UCHWALY)"
                               "      VALUES (1 + MOD(:I, 50), '2011', '2011', 2, 400, 'P', CURRENT_DATE, :D, :U);\n"
                               "    I = I + 1;\n"
                               "  END\n"
                               "END");
            fill.bind(QStringLiteral("N"), kPositions);
            fill.bind(QStringLiteral("S"), source);
            fill.bind(QStringLiteral("U"), resolution);
            fill.execute();
            conn->commit();
            user = test::AddOperator(*conn, QStringLiteral("JAN"), QByteArray(20, char(0xFF)), QByteArray(20, char(0xFF)));
            conn->close();
        }
        start(QStringLiteral("2011"), user);
        // The lambdas capture this and look up dm and rights when called, so the Setup must
        // outlive the plan module's use of them; setup() keeps it in a static.
        unit_budget::SetDtmBudzetJContext({[this] { return dm.get(); }, [this] { return rights.get(); }, {}});
        // A failed acquisition leaves the constructor early, with the unit not located.
        // BM_CopyVersion tests dtmBudzetJ() before it goes further.
        if (!unit_budget::TdtmBudzetJ::AcquireInstance(unit_budget::bmPlans)) return;
        m().qryJB.Locate(QStringLiteral("ID_JB"), QVariant(unit));
    }
    // Dereferences the module pointer without a test, so call it only once dtmBudzetJ() is known
    // to be non-null.
    unit_budget::TdtmBudzetJ& m() { return *unit_budget::dtmBudzetJ(); }
};

// main calls this before the Setup is built, so the static here is destroyed after the Setup. The
// texts it has collected are printed when a copy by the module fails.
ui::ScriptedDialogService& dialogs()
{
    static ui::ScriptedDialogService d;  // answers Yes to the command's question
    return d;
}

Setup& setup()
{
    static Setup s;
    return s;
}

// The copy by bare client calls; gives the new version.
int bareCopy(db::Connection::Impl& c, int source, int unit, int resolution)
{
    // The transaction is left open here: the caller commits, and does so inside the timed step.
    ITransaction* tra = c.requireTransaction();
    // WERSJA becomes one more than the highest for this resolution and unit: 4 after 3, or 1 where
    // there is none. The unit and the resolution are therefore each bound twice.
    BareStatement version(c, tra,
                          "INSERT INTO PB_BUDZET_J (IDSPRAW, ID_JB, ROK, STATUS, WERSJA, DATAROZP, STARTOPER, ID_UCHWALY,"
                          " LASTMODIFY, LASTOPERMOD) VALUES (0, ?, '2011', 1, (SELECT COALESCE(MAX(WERSJA), 0) + 1 FROM"
                          " PB_BUDZET_J WHERE ID_UCHWALY = ? AND ID_JB = ?), CURRENT_DATE, 0, ?, CURRENT_TIMESTAMP, 0)"
                          " RETURNING IDSPRAW");
    version.setInt(0, unit);
    version.setInt(1, resolution);
    version.setInt(2, unit);
    version.setInt(3, resolution);
    version.execute(tra);
    const int dest = version.outInt(0);

    // Positions: read all, then insert each with RETURNING.
    BareStatement read(c, tra,
                       "select IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW, ID_ZRFIN, ID_KONTR,"
                       " STAT_KONTR from PB_BUDZET_J_POZ where (IDSPRAW=?) and ((PRZEPLYW=?) or (?='a'))");
    read.setInt(0, source);
    // Parameters 1 and 2 both get 'a', which makes the second half of the OR true and lets every
    // position through. The first half alone would find nothing, as the seeded rows hold 'W'.
    for (unsigned i : {1u, 2u}) {
        const unsigned off = read.inOffset(i);
        // A VARCHAR in a message starts with a two-byte length, so the character goes two bytes
        // further in; a CHAR has its text right at the offset.
        if (read.in->getType(c.st(), i) == SQL_VARYING) {
            *reinterpret_cast<short*>(&read.inBuf[off]) = 1;
            read.inBuf[off + 2] = 'a';
        } else {
            read.inBuf[off] = 'a';
        }
        // The null indicator takes two bytes, and zero means the value is not null.
        std::memset(&read.inBuf[read.inNull(i)], 0, 2);
    }
    // Rows are stored as whole output messages end to end, so the statement's column offsets and
    // null indicators hold for each stored row too.
    const size_t rowLength = read.outBuf.size();
    std::vector<unsigned char> rows;
    rows.reserve(rowLength * kPositions);
    IResultSet* rs = read.stmt->openCursor(c.st(), tra, read.in, read.inBuf.data(), read.out, 0);
    c.check();
    while (rs->fetchNext(c.st(), read.outBuf.data()) == IStatus::RESULT_OK) rows.insert(rows.end(), read.outBuf.begin(), read.outBuf.end());
    // The fetch loop stops on an error just as it does at the end of the rows, so the status has
    // to be checked before the rows count as complete.
    c.check();
    rs->close(c.st());
    c.check();

    BareStatement insert(c, tra,
                         "INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW,"
                         " ID_ZRFIN, ID_KONTR, STAT_KONTR) VALUES (0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING IDD");
    QHash<int, int> newIdd;
    for (size_t r = 0; r < rows.size(); r += rowLength) {
        const unsigned char* row = &rows[r];
        insert.setInt(0, dest);
        // Columns 0 and 1, the old key and the old version, are left out. Column 2 (ID_ZADANIA)
        // goes to parameter 1 and so on up to column 11 (STAT_KONTR) to parameter 10.
        for (unsigned col = 2; col <= 11; ++col) copyColumn(read, row, col, insert, col - 1);
        insert.execute(tra);
        // Remembers which new key replaced which old one; the financing rows below are moved to
        // their new positions through this map.
        newIdd.insert(*reinterpret_cast<const int*>(row + read.outOffset(0)), insert.outInt(0));
    }

    // Financing rows, attached to the new positions.
    BareStatement sources(c, tra,
                          "select z.IDD, z.ID_ZADANIA, z.ROK, z.ID_ZF, z.KWOTA, z.RODZAJ, z.DATA, z.LASTMODIFY, z.ROKB,"
                          " z.ID_UCHWALY, z.LASTOPERMOD from PB_BUDZET_J_POZ p join PB_ZADANIA_K z on z.IDD=p.IDD"
                          " where p.IDSPRAW = ?");
    sources.setInt(0, source);
    const size_t sourceLength = sources.outBuf.size();
    std::vector<unsigned char> sourceRows;
    rs = sources.stmt->openCursor(c.st(), tra, sources.in, sources.inBuf.data(), sources.out, 0);
    c.check();
    while (rs->fetchNext(c.st(), sources.outBuf.data()) == IStatus::RESULT_OK)
        sourceRows.insert(sourceRows.end(), sources.outBuf.begin(), sources.outBuf.end());
    c.check();
    rs->close(c.st());
    c.check();
    BareStatement insertSource(c, tra,
                               "insert into PB_ZADANIA_K (ID_ZADANIA, ROK, ID_ZF, KWOTA, RODZAJ, DATA, LASTMODIFY, ROKB,"
                               " ID_UCHWALY, LASTOPERMOD, IDD) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (size_t r = 0; r < sourceRows.size(); r += sourceLength) {
        const unsigned char* row = &sourceRows[r];
        // The insert lists its columns in the order of the select, with IDD moved from first to
        // last: columns 1 to 10 fill parameters 0 to 9, and parameter 10 takes the mapped key.
        for (unsigned col = 1; col <= 10; ++col) copyColumn(sources, row, col, insertSource, col - 1);
        // QHash::value gives 0 for an unknown key. Here each key is known, because the positions
        // were read from the same version without a filter on flow.
        insertSource.setInt(10, newIdd.value(*reinterpret_cast<const int*>(row + sources.outOffset(0))));
        insertSource.execute(tra);
    }
    return dest;
}

// What a version holds, without its keys and stamps: every position with its financing rows
// (a position without them gives one row of nulls). A copy must hold what its source holds.
bench::Answer contentOf(db::Connection& conn, int version)
{
    return bench::answerOf(
        conn, {QStringLiteral("SELECT p.ID_ZADANIA, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4, p.WARTOSC, p.PRZEPLYW, p.ID_ZRFIN, p.ID_KONTR,"
                              " p.STAT_KONTR, z.ID_ZADANIA, z.ROK, z.ID_ZF, z.KWOTA, z.RODZAJ, z.DATA, z.ROKB, z.ID_UCHWALY"
                              " FROM PB_BUDZET_J_POZ p LEFT JOIN PB_ZADANIA_K z ON z.IDD = p.IDD WHERE p.IDSPRAW = :ID"),
               {{QStringLiteral("ID"), version}}});
}

void BM_CopyVersion(benchmark::State& state)
{
    Setup& s = setup();
    if (!unit_budget::dtmBudzetJ()) {
        state.SkipWithError("the unit plan module did not open");
        return;
    }
    db::Connection& conn = s.dm->DB;
    // Read once as the reference for all iterations; the copies go to new versions and leave the
    // source as it is.
    const bench::Answer source = contentOf(conn, s.source);
    conn.commit();
    // Two financing rows per position make the join return 10,000 rows.
    if (source.rows != 2 * kPositions) {
        state.SkipWithError("the source version is not as seeded");
        return;
    }
    bench::Turns turns;
    for (auto _ : state) {
        unit_budget::TCommandResult r{};
        int bare = 0;
        bench::Answer ours, theirs;
        turns.run(
            [&] {
                // After a successful copy the module's current version is the new one, so each
                // iteration has to go back to the source first.
                s.m().qryBudzetJ.Locate(QStringLiteral("IDSPRAW"), QVariant(s.source));
                r = s.m().CmdCopyVersion();
            },
            [&] {
                bare = bareCopy(conn.impl(), s.source, s.unit, s.resolution);
                conn.commit();
            },
            [&] {
                // A command that did not finish gives an empty answer, which cannot equal the
                // 10,000 rows of the source, so the check below reports it.
                ours = r == unit_budget::TCommandResult::Done ? contentOf(conn, s.m().CurrentVersion()) : bench::Answer{};
                conn.commit();
            },
            [&] {
                theirs = contentOf(conn, bare);
                conn.commit();
            });
        // The module's copy is compared with the source and the bare copy with the module's, so
        // passing both means all three agree.
        if (ours != source) {
            state.SkipWithError("the module's copy differs from its source");
            fprintf(stderr, "%s\n", qPrintable(dialogs().texts().join(QLatin1Char('|'))));
            break;
        }
        if (!bench::SameAnswer(state, ours, theirs, "the copies")) break;
    }
    turns.report(state);
    // Three rows are written per position, itself and its two financing rows: 15,000 for a copy.
    state.SetItemsProcessed(state.iterations() * kPositions * 3);
}

}  // namespace

// Every iteration commits two more versions and none is deleted, so the tables grow as it runs.
// The fixed count keeps that to twelve copies, 60,000 positions beside the source's 5,000.
BENCHMARK(BM_CopyVersion)->Unit(benchmark::kMillisecond)->Iterations(6);

int main(int argc, char** argv)
{
    ui::ScopedDialogService scoped(&dialogs());
    // The clean-up releases the plan module until its pointer is null, which is no work at all if
    // it never opened, and the dictionaries module after it.
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Widgets, [] { setup(); }, [] {
        while (unit_budget::dtmBudzetJ()) unit_budget::TdtmBudzetJ::ReleaseInstance();
        dictionaries::ReleaseDtmSlwB();
    });
}
