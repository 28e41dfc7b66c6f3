// Including a request of 5,000 positions (two financing rows each) into the unit's three plan
// versions and removing it again. Each round by the data module's merge is taken turn about with
// the bare client issuing the same statements on the same attachment — the unit of the request,
// the plan versions, the request positions and their financing rows, then for every pair a locate,
// the plan position's financing rows, an update, insert or delete of each row and of the position,
// a commit after each of include and remove — with the client's own message buffers; the two take
// turns at going first. The plans are read back (not timed) after each step: both sides must give
// the same plans with the request included and the plans as they were after its removal. The
// counters are the medians of the two times and of their ratio.
#include "BenchMain.h"
#include "BareFetch.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"

#include "platform/db/Connection.h"
#include "platform/db/ConnectionImpl.h"
#include "platform/ui/DialogService.h"
#include "unit_budget/requests/WnioskiMerge.h"
#include "unit_budget/plan/dtmBudzetJ.h"

#include <QApplication>
#include <QHash>
#include <QRegularExpression>
#include <benchmark/benchmark.h>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace tarvo;
using namespace Firebird;
using bench::BareStatement;
using bench::copyColumn;

namespace {

constexpr int kPositions = 5000;

struct Setup : bench::ModuleOnCopy {
    int unit = 0, resolution = 0, request = 0, user = 0;
    std::vector<int> versions;

    void fill(db::Connection& conn, const QString& table, int idSpraw, double value)
    {
        db::Statement fill(conn, QStringLiteral(
                                     "EXECUTE BLOCK (N INTEGER = :N, S INTEGER = :S, V DOUBLE PRECISION = :V) AS\n"
                                     "DECLARE I INTEGER = 0; DECLARE D INTEGER;\n"
                                     "BEGIN\n"
                                     "  WHILE (I < N) DO BEGIN\n"
                                     "    INSERT INTO %1 (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC,"
                                     "      PRZEPLYW, ID_ZRFIN, ID_KONTR, STAT_KONTR) VALUES (0, :S, 1 + :I, '801', '80101',"
                                     "      LPAD(MOD(:I, 900) + 100, 3, '0'), MOD(:I, 10), :V, 'W', 0, 0, 'N')"
                                     "      RETURNING IDD INTO :D;\n"
                                     "    INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ROKB, ID_ZF, KWOTA, RODZAJ, IDD, ID_UCHWALY)"
                                     "      VALUES (1 + :I, '2011', '2011', 1, :V / 4, 'P', :D, 0);\n"
                                     "    INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ROKB, ID_ZF, KWOTA, RODZAJ, IDD, ID_UCHWALY)"
                                     "      VALUES (1 + :I, '2011', '2011', 2, :V * 3 / 4, 'P', :D, 0);\n"
                                     "    I = I + 1;\n"
                                     "  END\n"
                                     "END")
                                     .arg(table));
        fill.bind(QStringLiteral("N"), kPositions);
        fill.bind(QStringLiteral("S"), idSpraw);
        fill.bind(QStringLiteral("V"), value);
        fill.execute();
    }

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
            for (int w = 1; w <= 3; ++w) {
                v.wersja = w;
                versions.push_back(test::AddPlanVersion(*conn, v));
                fill(*conn, QStringLiteral("PB_BUDZET_J_POZ"), versions.back(), 1000);
            }
            test::RequestSpec r;
            r.idJb = unit;
            r.rokb = QStringLiteral("2011");
            r.nr = QStringLiteral("W/1/2011");
            r.dataZatw = QDate(2011, 1, 5);
            request = test::AddRequest(*conn, r);
            v.status = 0;
            v.wersja = 1;
            v.idUchwaly = request;
            const int rv = test::AddPlanVersion(*conn, v, QStringLiteral("PB_WNIOSEK_J"));
            fill(*conn, QStringLiteral("PB_WNIOSEK_J_POZ"), rv, 0.25);
            conn->commit();
            user = test::AddOperator(*conn, QStringLiteral("JAN"), QByteArray(20, char(0xFF)), QByteArray(20, char(0xFF)));
            conn->close();
        }
        start(QStringLiteral("2011"), user);
        unit_budget::SetDtmBudzetJContext({[this] { return dm.get(); }, [this] { return rights.get(); }, {}});
        if (!unit_budget::TdtmBudzetJ::AcquireInstance(unit_budget::bmWnioski)) return;
        m().qryJB.Locate(QStringLiteral("ID_JB"), QVariant(unit));
    }
    unit_budget::TdtmBudzetJ& m() { return *unit_budget::dtmBudzetJ(); }
};

ui::ScriptedDialogService& dialogs()
{
    static ui::ScriptedDialogService d;
    return d;
}

Setup& setup()
{
    static Setup s;
    return s;
}

// The module's statement text with its named parameters as question marks, in their order.
QByteArray positional(const QString& sql)
{
    return QString(sql).replace(QRegularExpression(QStringLiteral(":[A-Z_][A-Z_0-9]*")), QStringLiteral("?")).toUtf8();
}

std::int64_t units(double v) { return std::llround(v * 10000); }

struct BareMerge {
    db::Connection::Impl& c;
    ITransaction* tra;
    int user;
    BareStatement locate, sources, sourceUpdate, sourceDelete, sourceInsert, positionUpdate, positionDelete, positionInsert;
    const size_t posLength, srcLength;
    BareStatement& pos;
    BareStatement& src;

    BareMerge(db::Connection::Impl& conn, ITransaction* t, int u, BareStatement& p, BareStatement& s)
        : c(conn), tra(t), user(u),
          locate(conn, t, positional(unit_budget::kMergeLocateSql).constData()),
          sources(conn, t, positional(unit_budget::kMergeSourcesSql).constData()),
          sourceUpdate(conn, t, positional(unit_budget::kMergeSourceUpdateSql).constData()),
          sourceDelete(conn, t, positional(unit_budget::kMergeSourceDeleteSql).constData()),
          sourceInsert(conn, t, positional(unit_budget::kMergeSourceInsertSql).constData()),
          positionUpdate(conn, t, positional(unit_budget::kMergePositionUpdateSql).constData()),
          positionDelete(conn, t, positional(unit_budget::kMergePositionDeleteSql).constData()),
          positionInsert(conn, t, positional(unit_budget::kMergePositionInsertSql).constData()),
          posLength(p.outBuf.size()), srcLength(s.outBuf.size()), pos(p), src(s)
    {
    }
    double posDouble(const unsigned char* row, unsigned col) { return *reinterpret_cast<const double*>(row + pos.outOffset(col)); }
    int posInt(const unsigned char* row, unsigned col) { return *reinterpret_cast<const int*>(row + pos.outOffset(col)); }
    void setTimestamp(BareStatement& s, unsigned i)
    {
        std::memset(&s.inBuf[s.inOffset(i)], 0, 8);
        std::memset(&s.inBuf[s.inNull(i)], 0, 2);
    }

    bool mergeSources(int planIdd, const unsigned char* q, const std::vector<const unsigned char*>& reqSources, int factor)
    {
        sources.setInt(0, posInt(q, 1));
        sources.setInt(1, planIdd);
        const size_t len = sources.outBuf.size();
        std::vector<unsigned char> plan;
        sources.fetch(tra, [&](const unsigned char* row) { plan.insert(plan.end(), row, row + len); });
        const size_t count = plan.size() / len;
        std::vector<bool> gone(count, false);
        std::vector<std::int64_t> amount(count);
        for (size_t i = 0; i < count; ++i)
            amount[i] = units(*reinterpret_cast<const double*>(&plan[i * len] + sources.outOffset(3)));
        int left = int(count);
        for (const unsigned char* r : reqSources) {
            const int zf = *reinterpret_cast<const int*>(r + src.outOffset(1));
            const std::int64_t add = factor * units(*reinterpret_cast<const double*>(r + src.outOffset(5)));
            size_t found = count;
            for (size_t i = 0; i < count; ++i)
                if (!gone[i] && *reinterpret_cast<const int*>(&plan[i * len] + sources.outOffset(0)) == zf) {
                    found = i;
                    break;
                }
            if (found < count) {
                const unsigned char* row = &plan[found * len];
                const std::int64_t sum = amount[found] + add;
                BareStatement& st = sum == 0 ? sourceDelete : sourceUpdate;
                const unsigned base = sum == 0 ? 0 : 3;
                st.setInt(base, posInt(q, 1));
                st.setInt(base + 1, planIdd);
                copyColumn(sources, row, 0, st, base + 2);
                copyColumn(sources, row, 1, st, base + 3);
                copyColumn(sources, row, 2, st, base + 4);
                copyColumn(sources, row, 4, st, base + 5);
                if (sum == 0) {
                    gone[found] = true;
                    --left;
                } else {
                    st.setDouble(0, double(sum) / 10000);
                    setTimestamp(st, 1);
                    st.setInt(2, user);
                    amount[found] = sum;
                }
                st.execute(tra);
            } else {
                sourceInsert.setInt(0, posInt(q, 1));
                copyColumn(src, r, 3, sourceInsert, 1);
                copyColumn(src, r, 2, sourceInsert, 2);
                copyColumn(src, r, 1, sourceInsert, 3);
                copyColumn(src, r, 4, sourceInsert, 4);
                sourceInsert.setDouble(5, double(add) / 10000);
                setTimestamp(sourceInsert, 6);
                sourceInsert.setInt(7, planIdd);
                sourceInsert.setInt(8, user);
                sourceInsert.execute(tra);
                ++left;
            }
        }
        return left > 0;
    }

    void merge(int version, int factor, const unsigned char* q, const std::vector<const unsigned char*>& reqSources)
    {
        locate.setInt(0, version);
        copyColumn(pos, q, 2, locate, 1);
        copyColumn(pos, q, 3, locate, 2);
        copyColumn(pos, q, 4, locate, 3);
        copyColumn(pos, q, 5, locate, 4);
        copyColumn(pos, q, 1, locate, 5);
        copyColumn(pos, q, 7, locate, 6);
        int idd = 0;
        std::int64_t current = 0;
        locate.fetch(tra, [&](const unsigned char*) {
            idd = locate.outInt(0);
            current = units(*reinterpret_cast<const double*>(&locate.outBuf[locate.outOffset(1)]));
        });
        const std::int64_t add = factor * units(posDouble(q, 6));
        if (idd) {
            const bool has = mergeSources(idd, q, reqSources, factor);
            const std::int64_t sum = current + add;
            if (!has && sum == 0) {
                positionDelete.setInt(0, idd);
                positionDelete.execute(tra);
                return;
            }
            positionUpdate.setDouble(0, double(sum) / 10000);
            positionUpdate.setInt(1, idd);
            positionUpdate.execute(tra);
            return;
        }
        positionInsert.setInt(0, version);
        for (unsigned col = 1; col <= 5; ++col) copyColumn(pos, q, col, positionInsert, col);
        positionInsert.setDouble(6, double(add) / 10000);
        for (unsigned col = 7; col <= 10; ++col) copyColumn(pos, q, col, positionInsert, col);
        positionInsert.execute(tra);
        mergeSources(positionInsert.outInt(0), q, reqSources, factor);
    }
};

// The merge by bare client calls.
void bareMerge(db::Connection::Impl& c, int request, int resolution, int factor, int user)
{
    ITransaction* tra = c.requireTransaction();
    BareStatement jb(c, tra, "select ID_JB from PB_WNIOSKI where ID_WNIOSKU=?");
    jb.setInt(0, request);
    int unit = 0;
    jb.fetch(tra, [&](const unsigned char*) { unit = jb.outInt(0); });
    BareStatement vers(c, tra, "select IDSPRAW from PB_BUDZET_J where ID_UCHWALY=? and ID_JB=? and STATUS<>? order by WERSJA");
    vers.setInt(0, resolution);
    vers.setInt(1, unit);
    vers.setInt(2, 10);
    std::vector<int> versions;
    vers.fetch(tra, [&](const unsigned char*) { versions.push_back(vers.outInt(0)); });

    BareStatement pos(c, tra,
                      "select p.IDD, p.ID_ZADANIA, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4, p.WARTOSC, p.PRZEPLYW, p.ID_ZRFIN, p.ID_KONTR,"
                      " p.STAT_KONTR from PB_WNIOSEK_J_POZ p join PB_WNIOSEK_J w on p.IDSPRAW=w.IDSPRAW where w.STATUS<>10"
                      " and w.ID_UCHWALY=? and p.PRZEPLYW<>'Z' order by p.IDD");
    pos.setInt(0, request);
    const size_t posLength = pos.outBuf.size();
    std::vector<unsigned char> positions;
    positions.reserve(posLength * kPositions);
    QHash<int, int> index;
    pos.fetch(tra, [&](const unsigned char* row) {
        index.insert(*reinterpret_cast<const int*>(row + pos.outOffset(0)), int(positions.size() / posLength));
        positions.insert(positions.end(), row, row + posLength);
    });
    BareStatement src(c, tra,
                      "select z.IDD, z.ID_ZF, z.ROK, z.ROKB, z.RODZAJ, z.KWOTA, z.ID_ZADANIA from PB_WNIOSEK_J_POZ p"
                      " join PB_WNIOSEK_J w on p.IDSPRAW=w.IDSPRAW join PB_ZADANIA_K z on z.IDD=p.IDD where w.STATUS<>10"
                      " and w.ID_UCHWALY=? and p.PRZEPLYW<>'Z' order by z.IDD, z.ID_ZF");
    src.setInt(0, request);
    const size_t srcLength = src.outBuf.size();
    std::vector<unsigned char> sourceRows;
    sourceRows.reserve(srcLength * kPositions * 2);
    std::vector<int> owner;
    src.fetch(tra, [&](const unsigned char* row) {
        owner.push_back(index.value(*reinterpret_cast<const int*>(row + src.outOffset(0)), -1));
        sourceRows.insert(sourceRows.end(), row, row + srcLength);
    });
    const size_t count = positions.size() / posLength;
    std::vector<std::vector<const unsigned char*>> reqSources(count);
    for (size_t i = 0; i < owner.size(); ++i)
        if (owner[i] >= 0) reqSources[size_t(owner[i])].push_back(&sourceRows[i * srcLength]);

    BareMerge m(c, tra, user, pos, src);
    for (const int v : versions)
        for (size_t i = 0; i < count; ++i) m.merge(v, factor, &positions[i * posLength], reqSources[i]);
}

// What the unit's plan versions hold, without keys and stamps: every position with its financing
// rows (a position without them gives one row of nulls).
bench::Answer plansOf(db::Connection& conn, const std::vector<int>& versions)
{
    bench::Answer all;
    for (const int v : versions)
        all = all + bench::answerOf(conn, {QStringLiteral("SELECT p.IDSPRAW, p.ID_ZADANIA, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4, p.WARTOSC,"
                                                          " p.PRZEPLYW, p.ID_ZRFIN, p.ID_KONTR, p.STAT_KONTR, z.ID_ZF, z.ROK, z.ROKB,"
                                                          " z.RODZAJ, z.KWOTA, z.ID_ZADANIA FROM PB_BUDZET_J_POZ p"
                                                          " LEFT JOIN PB_ZADANIA_K z ON z.IDD = p.IDD WHERE p.IDSPRAW = :S"),
                                           {{QStringLiteral("S"), v}}});
    conn.commit();
    return all;
}

void BM_IncludeAndRemove(benchmark::State& state)
{
    Setup& s = setup();
    if (!unit_budget::dtmBudzetJ()) {
        state.SkipWithError("the unit plan module did not open");
        return;
    }
    db::Connection& conn = s.dm->DB;
    const bench::Answer before = plansOf(conn, s.versions);
    // One round of a side: the request included, the plans read back (not timed), the request
    // removed, the plans read back again; the round's time.
    struct Round {
        bench::Answer included, removed;
        double seconds = 0;
    };
    const auto round = [&](const std::function<void(int)>& merge) {
        Round r;
        r.seconds = bench::Turns::timed([&] {
            merge(+1);
            conn.commit();
        });
        r.included = plansOf(conn, s.versions);
        r.seconds += bench::Turns::timed([&] {
            merge(-1);
            conn.commit();
        });
        r.removed = plansOf(conn, s.versions);
        return r;
    };
    const auto moduleMerge = [&](int factor) {
        if (factor > 0) s.m().AddWniosekToPlans(s.request);
        else s.m().RemoveWniosekFromPlans(s.request);
    };
    const auto bareSide = [&](int factor) { bareMerge(conn.impl(), s.request, s.resolution, factor, s.user); };
    // Each round leaves old record versions behind for the next statements to clean up, so the two
    // sides take turns at going first.
    bench::Turns turns;
    for (auto _ : state) {
        Round ours, bare;
        if (turns.oursFirst()) {
            ours = round(moduleMerge);
            bare = round(bareSide);
        } else {
            bare = round(bareSide);
            ours = round(moduleMerge);
        }
        turns.add(ours.seconds, bare.seconds);
        if (!bench::SameAnswer(state, ours.included, bare.included, "the plans with the request included")) break;
        if (ours.included == before) {
            state.SkipWithError("including the request changed nothing");
            break;
        }
        if (!bench::SameAnswer(state, ours.removed, before, "the module's plans after the removal and before the request")) break;
        if (!bench::SameAnswer(state, bare.removed, before, "the bare plans after the removal and before the request")) break;
    }
    turns.report(state);
    state.SetItemsProcessed(state.iterations() * kPositions * 3 * 2);
}

}  // namespace

BENCHMARK(BM_IncludeAndRemove)->Unit(benchmark::kMillisecond)->Iterations(4);

int main(int argc, char** argv)
{
    ui::ScopedDialogService scoped(&dialogs());
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Widgets, [] { setup(); }, [] {
        while (unit_budget::dtmBudzetJ()) unit_budget::TdtmBudzetJ::ReleaseInstance();
        dictionaries::ReleaseDtmSlwB();
    });
}
