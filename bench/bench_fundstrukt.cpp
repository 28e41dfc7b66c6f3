// The structural-funds module on the seeded tree plus 20,000 generated items on six levels.
// Creating the module (the index depth by depth, the tree, the parents list and the small lists)
// is timed against a yardstick written by hand through the bare client: the tree read once with
// every column, the parents list and the index ("parent's entry, code, id" for every item, depth
// after depth) made from those rows in hash maps, and the small lists read. Re-indexing a 500-item
// subtree after its top item's code changed is timed against the same work on plain hash maps
// held in memory as the module holds its index: the top's stored row read through the bare
// client, then every entry below it made again. Both sides run in turns in each iteration; the
// tree, the parents list and every index entry are checked equal.
#include "BareFetch.h"
#include "BenchMain.h"
#include "ModuleOnCopy.h"
#include "support/Builders.h"
#include "support/EuFunds.h"

#include "multiyear/eufunds/dtmFundStrukt.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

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

// What a hand-written module reads at creation: the tree whole, and the small lists.
std::vector<bench::Bare> creationStatements()
{
    return {{QStringLiteral("SELECT * FROM PB_S_KLAS_UE"), {}},
            {QStringLiteral("SELECT WK FROM PARAMS"), {}},
            {QStringLiteral("SELECT WK, NAZWA FROM S_JSTWYK WHERE PK = '00' AND GK = '00' AND (DATA_ZAK IS NULL OR DATA_ZAK >= :OD) ORDER BY WK"),
             {{QStringLiteral("OD"), QDate(2010, 1, 1)}}},
            {QStringLiteral("SELECT ID, USERID FROM USER_"), {}},
            {QStringLiteral("SELECT * FROM PB_S_POZ_KLAS_UE"), {}},
            {QStringLiteral("SELECT * FROM PB_S_KATEGORIE_UE"), {}}};
}

const QStringList kTreeColumns = {QStringLiteral("ID_KLAS_UE"), QStringLiteral("POZIOM"), QStringLiteral("KOD"), QStringLiteral("NAZWA"),
                                   QStringLiteral("ID_PARENT"), QStringLiteral("DATA_OD"), QStringLiteral("DATA_DO"),
                                   QStringLiteral("ID_POZIOM"), QStringLiteral("WOJEWODZTWA")};

unsigned columnOf(const bench::BareStatement& st, const char* name)
{
    for (unsigned i = 0; i < st.outCount(); ++i)
        if (QLatin1String(st.out->getField(st.c.st(), i)) == QLatin1String(name)) return i;
    bench::BareFailure(QStringLiteral("no column %1").arg(QLatin1String(name)));
}

// The named columns of fetched rows, in the order given.
bench::Answer columnsOf(const bench::BareRows& fetched, const QStringList& columns)
{
    const bench::BareStatement& st = *fetched.statement;
    std::vector<unsigned> at;
    for (const QString& c : columns) at.push_back(columnOf(st, c.toLatin1().constData()));
    bench::Answer a;
    const size_t length = st.outBuf.size();
    for (size_t row = 0; row + length <= fetched.rows.size(); row += length) {
        for (unsigned i : at) a.add(st.value(fetched.rows.data() + row, i));
        a.endRow();
    }
    return a;
}

// The yardstick's index: an entry per item, made depth after depth from the tree's rows (an item
// whose parent has no entry starts its own), up to the first depth without items.
struct BareIndex {
    QHash<int, QString> entry;
    QHash<int, int> parent;
    QHash<int, QString> kod;
    QMultiHash<int, int> children;
    std::map<QString, int> ordered;  // the entries in the tree's order

    void build(const bench::BareRows& tree)
    {
        const bench::BareStatement& st = *tree.statement;
        const unsigned id = columnOf(st, "ID_KLAS_UE"), depth = columnOf(st, "POZIOM"), code = columnOf(st, "KOD"), up = columnOf(st, "ID_PARENT");
        QMultiHash<int, int> byDepth;
        entry.clear();
        parent.clear();
        kod.clear();
        children.clear();
        const size_t length = st.outBuf.size();
        for (size_t at = 0; at + length <= tree.rows.size(); at += length) {
            const unsigned char* row = tree.rows.data() + at;
            const int i = st.value(row, id).toInt();
            byDepth.insert(st.value(row, depth).toInt(), i);
            parent.insert(i, st.value(row, up).toInt());
            kod.insert(i, st.value(row, code).toString());
            children.insert(parent.value(i), i);
        }
        for (int d = 1; byDepth.contains(d); ++d)
            for (auto it = byDepth.constFind(d); it != byDepth.cend() && it.key() == d; ++it) entry.insert(*it, entryOf(*it));
        ordered.clear();
        for (auto it = entry.cbegin(); it != entry.cend(); ++it) ordered.emplace(*it, it.key());
    }
    QString entryOf(int id) const
    {
        const auto p = entry.constFind(parent.value(id));
        return (p == entry.cend() ? QString() : *p + QLatin1Char(' ')) + kod.value(id) + QLatin1Char(' ') + QString::number(id);
    }
};

bench::Answer entriesOf(const QHash<int, QString>& entries)
{
    bench::Answer a;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        a.add(it.key());
        a.add(*it);
        a.endRow();
    }
    return a;
}

bench::Answer entriesOf(const data::DataSet& idx)
{
    bench::Answer a;
    const int id = idx.FieldByName("ID_KLAS_UE").Index(), entry = idx.FieldByName("INDEX").Index();
    for (int r = 0; r < idx.RecordCount(); ++r) {
        a.add(idx.ValueAt(r, id));
        a.add(idx.ValueAt(r, entry));
        a.endRow();
    }
    return a;
}

void moduleCreation(benchmark::State& state)
{
    Setup& s = setup();
    const std::vector<bench::Bare> statements = creationStatements();
    bench::Turns turns;
    for (auto _ : state) {
        std::unique_ptr<multiyear::TdtmFundStrukt> m;
        std::vector<bench::BareRows> bare;
        BareIndex index;
        turns.run([&] { m = std::make_unique<multiyear::TdtmFundStrukt>(*s.dm); },
                  [&] {
                      bare = bench::fetchBare(s.dm->DB, statements);
                      index.build(bare[0]);
                  });
        // The tree both sides read (the parents list holds the same columns): every item's
        // columns but the description, in any order; and every index entry.
        const bench::Answer yardstick = columnsOf(bare[0], kTreeColumns);
        if (m->qryKlasUE.RecordCount() != kGenerated + 111) state.SkipWithError("wrong row count");
        if (!bench::SameAnswer(state, bench::AnswerOf(m->qryKlasUE, kTreeColumns), yardstick, "the trees")) break;
        if (!bench::SameAnswer(state, bench::AnswerOf(m->qryKlasUEParents, kTreeColumns), yardstick, "the parents lists")) break;
        if (!bench::SameAnswer(state, entriesOf(m->memIndex), entriesOf(index.entry), "the index")) break;
        m.reset();
        s.dm->DB.commit();
    }
    turns.report(state);
}

void subtreeReindex(benchmark::State& state)
{
    Setup& s = setup();
    multiyear::TdtmFundStrukt m(*s.dm);
    const int top = s.subtreeTop;
    // The yardstick's index in memory as the module holds its own: made once from the tree.
    BareIndex index;
    index.build(bench::fetchBare(s.dm->DB, {{QStringLiteral("SELECT ID_KLAS_UE, POZIOM, KOD, ID_PARENT FROM PB_S_KLAS_UE"), {}}})[0]);
    db::Connection::Impl& c = s.dm->DB.impl();
    bench::BareStatement read(c, c.requireTransaction(), "SELECT KOD, ID_PARENT FROM PB_S_KLAS_UE WHERE ID_KLAS_UE = ?");
    s.dm->DB.commit();
    bench::Turns turns;
    int round = 0;
    for (auto _ : state) {
        // A new code each round, stored before either side reads.
        const QString kod = QStringLiteral("N%1").arg(++round);
        s.dm->DB.execute(QStringLiteral("UPDATE PB_S_KLAS_UE SET KOD = :K WHERE ID_KLAS_UE = :ID"), {{QStringLiteral("K"), kod}, {QStringLiteral("ID"), top}});
        s.dm->DB.commit();
        QHash<int, QString> made;
        turns.run([&] { m.ReindexSubtree(top); },
                  [&] {
                      Firebird::ITransaction* tra = c.requireTransaction();
                      read.setInt(0, top);
                      read.fetch(tra, [&](const unsigned char* row) {
                          index.kod[top] = read.value(row, 0).toString();
                          index.parent[top] = read.value(row, 1).toInt();
                      });
                      std::vector<int> queue{top};
                      for (size_t i = 0; i < queue.size(); ++i) {
                          const int id = queue[i];
                          const QString e = index.entryOf(id);
                          index.ordered.erase(index.entry.value(id));
                          index.ordered.emplace(e, id);
                          index.entry[id] = e;
                          made.insert(id, e);
                          for (auto ch = index.children.constFind(id); ch != index.children.cend() && ch.key() == id; ++ch) queue.push_back(*ch);
                      }
                      s.dm->DB.commit();
                  });
        // The subtree's entries in the tree's order: ours by their positions, the yardstick's as
        // its ordered map holds them.
        const QString own = m.IndexOf(top);
        const auto inSubtree = [&own](const QString& entry) { return entry == own || entry.startsWith(own + QLatin1Char(' ')); };
        bench::Answer yardstick;
        {
            int rank = 0;
            for (auto it = index.ordered.lower_bound(own); it != index.ordered.end() && inSubtree(it->first); ++it) {
                yardstick.add(it->second);
                yardstick.add(it->first);
                yardstick.add(rank++);
                yardstick.endRow();
            }
        }
        std::vector<std::tuple<int, int, QString>> placed;  // position, id, entry
        const data::DataSet& idx = m.memIndex;
        const int posField = idx.FieldByName("POS").Index(), idField = idx.FieldByName("ID_KLAS_UE").Index(),
                  entryField = idx.FieldByName("INDEX").Index();
        for (int r = 0; r < idx.RecordCount(); ++r) {
            const QString entry = idx.ValueAt(r, entryField).toString();
            if (inSubtree(entry)) placed.emplace_back(idx.ValueAt(r, posField).toInt(), idx.ValueAt(r, idField).toInt(), entry);
        }
        std::sort(placed.begin(), placed.end());
        bench::Answer ours;
        int rank = 0;
        for (const auto& [pos, id, entry] : placed) {
            ours.add(id);
            ours.add(entry);
            ours.add(rank++);
            ours.endRow();
        }
        if (ours.rows != s.subtreeSize || qint64(made.size()) != s.subtreeSize) state.SkipWithError("wrong subtree size");
        if (!bench::SameAnswer(state, ours, yardstick, "the subtree's entries in their order")) break;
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
