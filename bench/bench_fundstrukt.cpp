// The structural-funds module on the seeded tree plus 20,000 generated items on six levels.
// Creating the module (the index depth by depth, the tree, the parents list and the small lists)
// is timed against the same statements fetched through the bare client; re-indexing a 500-item
// subtree after its top item's code changed is timed against the bare fetch of that subtree with
// the rows it needs (see below). Both sides run in turns in each iteration and their
// answers are checked equal.
#include "BareFetch.h"
#include "BenchMain.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"
#include "support/EuFunds.h"

#include "multiyear/eufunds/dtmFundStrukt.h"

#include <benchmark/benchmark.h>
#include <memory>

using namespace tarvo;

namespace {

// Items per depth below the seeded roots' new siblings: 4 roots, then each level spread evenly
// over the one above. A depth-2 item holds 1 + 10 + 50 + 100 + 339 = 500 items.
constexpr int kPerDepth[] = {4, 40, 400, 2000, 4000, 13556};
constexpr int kGenerated = 20000;

struct Setup : bench::ModuleOnCopy {
    int subtreeTop = 0;
    int subtreeSize = 0;

    Setup()
    {
        {
            auto conn = db.connect();
            test::AddYear(*conn, QStringLiteral("2010"));
            const int level = test::PoziomId(*conn, QStringLiteral("Priorytet"));
            std::vector<int> above{0};
            for (int depth = 1; depth <= 6; ++depth) {
                std::vector<int> here;
                for (int i = 0; i < kPerDepth[depth - 1]; ++i) {
                    const int parent = above[size_t(i) % above.size()];
                    here.push_back(test::AddKlasUE(*conn, {QStringLiteral("G%1.%2").arg(depth).arg(i, 5, 10, QLatin1Char('0')), parent, depth,
                                                          level, QStringLiteral("Pozycja %1 poziomu %2").arg(i).arg(depth)},
                                                   false));
                }
                if (depth == 2) subtreeTop = here.front();
                above = std::move(here);
            }
            conn->commit();
            subtreeSize = conn->scalar(QStringLiteral("WITH RECURSIVE T AS (SELECT ID_KLAS_UE FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = :ID"
                                                      " UNION ALL SELECT K.ID_KLAS_UE FROM PB_S_KLAS_UE K JOIN T ON K.ID_PARENT = T.ID_KLAS_UE)"
                                                      " SELECT COUNT(*) FROM T"),
                                       {{QStringLiteral("ID"), subtreeTop}})
                              .toInt();
            conn->close();
        }
        start(QStringLiteral("2010"));
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

const char* const kDepthSql = "SELECT ID_KLAS_UE, KOD, ID_PARENT FROM PB_S_KLAS_UE WHERE POZIOM = :POZIOM";

// What the module reads at creation, statement by statement.
std::vector<bench::Bare> creationStatements(int maxDepth)
{
    std::vector<bench::Bare> all;
    for (int depth = 1; depth <= maxDepth + 1; ++depth) all.push_back({QLatin1String(kDepthSql), {{QStringLiteral("POZIOM"), depth}}});
    all.push_back({QStringLiteral("SELECT WK FROM PARAMS"), {}});
    all.push_back({QStringLiteral("SELECT WK, NAZWA FROM S_JSTWYK WHERE PK = '00' AND GK = '00' AND (DATA_ZAK IS NULL OR DATA_ZAK >= :OD)"
                                  " ORDER BY WK"),
                   {{QStringLiteral("OD"), QDate(2010, 1, 1)}}});
    all.push_back({QStringLiteral("SELECT ID, USERID FROM USER_"), {}});
    all.push_back({QStringLiteral("SELECT * FROM PB_S_POZ_KLAS_UE"), {}});
    all.push_back({QStringLiteral("SELECT ID_KLAS_UE, POZIOM, KOD, NAZWA, ID_PARENT, DATA_OD, DATA_DO, ID_POZIOM, WOJEWODZTWA FROM PB_S_KLAS_UE"), {}});
    all.push_back({QStringLiteral("SELECT * FROM PB_S_KLAS_UE"), {}});
    all.push_back({QStringLiteral("SELECT * FROM PB_S_KATEGORIE_UE"), {}});
    return all;
}

const QStringList kTreeColumns = {QStringLiteral("ID_KLAS_UE"), QStringLiteral("POZIOM"), QStringLiteral("KOD"), QStringLiteral("NAZWA"),
                                   QStringLiteral("ID_PARENT"), QStringLiteral("DATA_OD"), QStringLiteral("DATA_DO"),
                                   QStringLiteral("ID_POZIOM"), QStringLiteral("WOJEWODZTWA")};

// The named columns of fetched rows, in the order given.
bench::Answer columnsOf(const bench::BareRows& fetched, const QStringList& columns)
{
    const bench::BareStatement& st = *fetched.statement;
    std::vector<unsigned> at;
    for (const QString& c : columns)
        for (unsigned i = 0; i < st.outCount(); ++i)
            if (QLatin1String(st.out->getField(st.c.st(), i)) == c) at.push_back(i);
    bench::Answer a;
    const size_t length = st.outBuf.size();
    for (size_t row = 0; row + length <= fetched.rows.size(); row += length) {
        for (unsigned i : at) a.add(st.value(fetched.rows.data() + row, i));
        a.endRow();
    }
    return a;
}

void moduleCreation(benchmark::State& state)
{
    Setup& s = setup();
    const std::vector<bench::Bare> statements = creationStatements(6);
    bench::Turns turns;
    for (auto _ : state) {
        std::unique_ptr<multiyear::TdtmFundStrukt> m;
        std::vector<bench::BareRows> bare;
        turns.run([&] { m = std::make_unique<multiyear::TdtmFundStrukt>(*s.dm); }, [&] { bare = bench::fetchBare(s.dm->DB, statements); });
        // The tree both sides read: every item's columns but the description, in any order.
        const bench::Answer ours = bench::AnswerOf(m->qryKlasUE, kTreeColumns);
        const bench::Answer yardstick = columnsOf(bare[bare.size() - 2], kTreeColumns);
        if (m->qryKlasUE.RecordCount() != kGenerated + 111) state.SkipWithError("wrong row count");
        if (!bench::SameAnswer(state, ours, yardstick, "the trees")) break;
        if (m->memIndex.RecordCount() != kGenerated + 111) state.SkipWithError("the index misses items");
        m.reset();
        s.dm->DB.commit();
    }
    turns.report(state);
}

// Without an index on ID_PARENT the server reaches a subtree only by reading every row below
// the top's depth (a recursive statement reads the whole table once per item: seconds for 500
// items), so the yardstick fetches those rows once; the subtree's entries are made from them
// afterwards, untimed, for the comparison.
const char* const kBelowSql = "SELECT ID_KLAS_UE, KOD, ID_PARENT FROM PB_S_KLAS_UE WHERE POZIOM >= :POZIOM";

void subtreeReindex(benchmark::State& state)
{
    Setup& s = setup();
    multiyear::TdtmFundStrukt m(*s.dm);
    const int top = s.subtreeTop;
    const int parent = s.dm->DB.scalar(QStringLiteral("SELECT ID_PARENT FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = :ID"), {{QStringLiteral("ID"), top}}).toInt();
    const QString prefix = m.IndexOf(parent) + QLatin1Char(' ');
    bench::Turns turns;
    int round = 0;
    for (auto _ : state) {
        // A new code each round, stored before either side reads.
        const QString kod = QStringLiteral("N%1").arg(++round);
        s.dm->DB.execute(QStringLiteral("UPDATE PB_S_KLAS_UE SET KOD = :K WHERE ID_KLAS_UE = :ID"), {{QStringLiteral("K"), kod}, {QStringLiteral("ID"), top}});
        s.dm->DB.commit();
        std::vector<bench::BareRows> bare;
        turns.run([&] { m.ReindexSubtree(top); },
                  [&] { bare = bench::fetchBare(s.dm->DB, {{QLatin1String(kBelowSql), {{QStringLiteral("POZIOM"), 2}}}}); });
        // The yardstick's entries: the top under its parent's, each descendant under its own.
        bench::Answer yardstick;
        {
            const bench::BareStatement& st = *bare[0].statement;
            QMultiHash<int, std::pair<int, QString>> children;
            QString topKod;
            const size_t length = st.outBuf.size();
            for (size_t at = 0; at + length <= bare[0].rows.size(); at += length) {
                const unsigned char* row = bare[0].rows.data() + at;
                const int id = st.value(row, 0).toInt();
                if (id == top) topKod = st.value(row, 1).toString();
                children.insert(st.value(row, 2).toInt(), {id, st.value(row, 1).toString()});
            }
            std::vector<std::pair<int, QString>> queue{{top, prefix + topKod + QLatin1Char(' ') + QString::number(top)}};
            for (size_t i = 0; i < queue.size(); ++i) {
                const auto [id, entry] = queue[i];
                yardstick.add(id);
                yardstick.add(entry);
                yardstick.endRow();
                for (auto c = children.constFind(id); c != children.cend() && c.key() == id; ++c)
                    queue.emplace_back(c->first, entry + QLatin1Char(' ') + c->second + QLatin1Char(' ') + QString::number(c->first));
            }
        }
        bench::Answer ours;
        const data::DataSet& idx = m.memIndex;
        for (int r = 0; r < idx.RecordCount(); ++r) {
            const QString entry = idx.ValueAt(r, idx.FieldByName("INDEX").Index()).toString();
            const QString own = m.IndexOf(top);
            if (entry != own && !entry.startsWith(own + QLatin1Char(' '))) continue;
            ours.add(idx.ValueAt(r, idx.FieldByName("ID_KLAS_UE").Index()));
            ours.add(entry);
            ours.endRow();
        }
        if (ours.rows != s.subtreeSize) state.SkipWithError("wrong subtree size");
        if (!bench::SameAnswer(state, ours, yardstick, "the subtree's entries")) break;
    }
    turns.report(state);
    state.counters["subtree"] = s.subtreeSize;
}

}  // namespace

BENCHMARK(moduleCreation)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(subtreeReindex)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::None, [] { setup(); }, [] { dictionaries::ReleaseDtmSlwB(); });
}
