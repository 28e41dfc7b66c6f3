// Memory table speed: appending and posting rows under a unique index over eight fields, and
// scrolling them with a record filter on. The fill is measured against a yardstick that keeps the
// same rows, made from the same values the same way, in the same run (see BareRows): its counters
// vs_bare (memory table's time over the yardstick's), growth and bare_growth (per-row time at
// 1,000,000 rows over 100,000) are the figures to read, with ours_ms and bare_ms (medians of the
// turns); ours_peak_mb is the heap the filled table holds (rows, packed columns and the index),
// bare_peak_mb the same of the yardstick's rows and index.
#include "BareClient.h"
#include "BenchMain.h"
#include "platform/data/MemTable.h"

#include <QHash>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>
#include <map>
#include <tuple>
#include <memory>

using namespace tarvo::data;

namespace {

constexpr int kRows = 100000;

void definePositions(MemTable& t)
{
    for (const char* f : {"DZIAL", "ROZDZIAL", "PAR", "PAR4"}) t.AddField(FieldDef::data(f, FieldType::String, 5));
    for (const char* f : {"ID_ZADANIA", "ID_ZHIST", "ID_ZRFIN", "ID_KONTR"}) t.AddField(FieldDef::data(f, FieldType::Integer));
    t.AddField(FieldDef::data("PLAN", FieldType::Float));
    t.AddField(FieldDef::data("ZMIANA_P", FieldType::Float));
    t.AddField(FieldDef::data("ZMIANA_M", FieldType::Float));
    t.AddField(FieldDef::data("idd", FieldType::AutoInc));
    t.AddField(FieldDef::data("POSTED", FieldType::Integer));
    t.AddField(FieldDef::calculated("PlanNowy", FieldType::Decimal));
    t.AddUniqueIndex("IX_POZ", "DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA;ID_ZHIST;ID_ZRFIN;ID_KONTR");
    t.OnCalcFields = [](DataSet& ds) {
        ds.FieldByName("PlanNowy").SetAsDecimal(ds.FieldByName("PLAN").AsDecimal() + ds.FieldByName("ZMIANA_P").AsDecimal() -
                                                ds.FieldByName("ZMIANA_M").AsDecimal());
    };
    t.Open();
}

void fill(MemTable& t, int rows)
{
    Field& dzial = t.FieldByName("DZIAL");
    Field& rozdzial = t.FieldByName("ROZDZIAL");
    Field& par = t.FieldByName("PAR");
    Field& par4 = t.FieldByName("PAR4");
    Field& zadanie = t.FieldByName("ID_ZADANIA");
    Field& zhist = t.FieldByName("ID_ZHIST");
    Field& zrfin = t.FieldByName("ID_ZRFIN");
    Field& kontr = t.FieldByName("ID_KONTR");
    Field& plan = t.FieldByName("PLAN");
    Field& posted = t.FieldByName("POSTED");
    for (int i = 0; i < rows; ++i) {
        t.Append();
        dzial.SetAsString(i % 2 ? QStringLiteral("801") : QStringLiteral("600"));
        rozdzial.SetAsString(QString::number(80100 + i % 97));
        par.SetAsString(QString::number(400 + i % 89));
        par4.SetAsString(QStringLiteral("0"));
        zadanie.SetAsInteger(i);
        zhist.SetAsInteger(0);
        zrfin.SetAsInteger(i % 7);
        kontr.SetAsInteger(0);
        plan.SetAsFloat(i * 1.25);
        posted.SetAsInteger(0);
        t.Post();
    }
}

void perRow(benchmark::State& state, int rows)
{
    state.counters["per_row"] =
        benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The yardstick: the rows a hand-written program keeps for the same answer. Each position whole
// (its eight key values, the three amounts with the two changes left empty, its running number,
// the posted mark and the new plan computed as the table computes it: the plan plus the increase
// less the decrease, empty amounts as 0, to four decimals), in the order of entry, in blocks of
// rows that are never moved; the unique key found through a flat table of row numbers by the hash
// of the key, open-addressed with linear probing, each slot keeping its hash beside the row.
struct PositionRow {
    QString dzial, rozdzial, par, par4;
    int zadanie = 0, zhist = 0, zrfin = 0, kontr = 0;
    double plan = 0, zmianaP = 0, zmianaM = 0;
    bool hasZmianaP = false, hasZmianaM = false;
    int idd = 0, posted = 0;
    tarvo::Decimal planNowy;
    bool sameKey(const PositionRow& o) const
    {
        return zadanie == o.zadanie && zhist == o.zhist && zrfin == o.zrfin && kontr == o.kontr && dzial == o.dzial &&
               rozdzial == o.rozdzial && par == o.par && par4 == o.par4;
    }
    size_t keyHash() const
    {
        size_t h = qHash(dzial);
        for (const QString* s : {&rozdzial, &par, &par4}) h = qHash(*s, h * 31 + 7);
        for (int v : {zadanie, zhist, zrfin, kontr}) h = qHash(v, h * 31 + 7);
        return h;
    }
};

class BareRows {
public:
    size_t size() const { return count_; }
    const PositionRow& at(size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
    // Adds the row unless its key is taken already (false then, nothing added).
    bool add(PositionRow&& row)
    {
        if (2 * (count_ + 1) > slots_.size()) grow();
        const size_t h = row.keyHash();
        const size_t mask = slots_.size() - 1;
        size_t i = h & mask;
        for (; slots_[i].row != kFree; i = (i + 1) & mask)
            if (slots_[i].hash == h && at(slots_[i].row).sameKey(row)) return false;
        if (count_ % kBlock == 0) blocks_.push_back(std::make_unique<PositionRow[]>(kBlock));
        blocks_.back()[count_ % kBlock] = std::move(row);
        slots_[i] = Slot{h, std::uint32_t(count_++)};
        return true;
    }

private:
    static constexpr size_t kBlock = 4096;
    static constexpr std::uint32_t kFree = ~std::uint32_t(0);
    struct Slot {
        size_t hash = 0;
        std::uint32_t row = kFree;
    };
    void grow()
    {
        std::vector<Slot> old(std::max<size_t>(64, 2 * slots_.size()));
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (s.row == kFree) continue;
            size_t i = s.hash & mask;
            while (slots_[i].row != kFree) i = (i + 1) & mask;
            slots_[i] = s;
        }
    }
    std::vector<std::unique_ptr<PositionRow[]>> blocks_;
    std::vector<Slot> slots_;
    size_t count_ = 0;
};

// Bytes of the heap in use now: before and after a fill, what the filled structure holds.
double heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
}

// Seconds to keep the rows fill() posts; a repeated key would be refused.
double fillBareRows(BareRows& rows, int count)
{
    const auto start = std::chrono::steady_clock::now();
    int idd = 0;
    for (int i = 0; i < count; ++i) {
        PositionRow r;
        r.dzial = i % 2 ? QStringLiteral("801") : QStringLiteral("600");
        r.rozdzial = QString::number(80100 + i % 97);
        r.par = QString::number(400 + i % 89);
        r.par4 = QStringLiteral("0");
        r.zadanie = i;
        r.zhist = 0;
        r.zrfin = i % 7;
        r.kontr = 0;
        r.plan = i * 1.25;
        r.posted = 0;
        r.idd = ++idd;
        r.planNowy = tarvo::Decimal::fromDouble(r.plan, 4) + (r.hasZmianaP ? tarvo::Decimal::fromDouble(r.zmianaP, 4) : tarvo::Decimal(0, 4)) -
                     (r.hasZmianaM ? tarvo::Decimal::fromDouble(r.zmianaM, 4) : tarvo::Decimal(0, 4));
        if (!rows.add(std::move(r))) std::abort();
    }
    benchmark::DoNotOptimize(rows.size());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Whether the table holds the yardstick's rows, value for value, in the same order.
bool sameRows(const MemTable& t, const BareRows& bare)
{
    if (size_t(t.RecordCount()) != bare.size()) return false;
    const auto field = [&](const char* name) { return t.FieldByName(name).Index(); };
    const int dzial = field("DZIAL"), rozdzial = field("ROZDZIAL"), par = field("PAR"), par4 = field("PAR4"),
              zadanie = field("ID_ZADANIA"), zhist = field("ID_ZHIST"), zrfin = field("ID_ZRFIN"), kontr = field("ID_KONTR"),
              plan = field("PLAN"), zmianaP = field("ZMIANA_P"), zmianaM = field("ZMIANA_M"), idd = field("idd"),
              posted = field("POSTED"), planNowy = field("PlanNowy");
    for (size_t i = 0; i < bare.size(); ++i) {
        const PositionRow& r = bare.at(i);
        const int row = int(i);
        const auto text = [&](int f, const QString& v) { return t.ValueAt(row, f) == QVariant(v); };
        const auto whole = [&](int f, int v) { return t.ValueAt(row, f) == QVariant(v); };
        const auto amount = [&](int f, bool has, double v) { return has ? t.ValueAt(row, f) == QVariant(v) : t.ValueAt(row, f).isNull(); };
        if (!text(dzial, r.dzial) || !text(rozdzial, r.rozdzial) || !text(par, r.par) || !text(par4, r.par4) || !whole(zadanie, r.zadanie) ||
            !whole(zhist, r.zhist) || !whole(zrfin, r.zrfin) || !whole(kontr, r.kontr) || !amount(plan, true, r.plan) ||
            !amount(zmianaP, r.hasZmianaP, r.zmianaP) || !amount(zmianaM, r.hasZmianaM, r.zmianaM) || !whole(idd, r.idd) ||
            !whole(posted, r.posted) || t.ValueAt(row, planNowy).value<tarvo::Decimal>() != r.planNowy)
            return false;
    }
    return true;
}

// Seconds to fill a new table.
double fillTable(MemTable& t, int rows)
{
    const auto start = std::chrono::steady_clock::now();
    definePositions(t);
    t.DisableControls();
    fill(t, rows);
    benchmark::DoNotOptimize(t.RecordCount());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Per-row seconds of the memory table and of the yardstick, by row count, for the growth counters.
std::map<int, std::pair<double, double>>& perRowByCount()
{
    static std::map<int, std::pair<double, double>> seen;
    return seen;
}

// The table and the yardstick are filled in turns inside each iteration, the side that goes first
// alternating, so that both see the same load on the machine; each side's structure is freed
// (untimed) before the other side fills its own, so that neither fills beside the other's rows and
// both take their memory from what the round before left. A first round, not measured, leaves that
// memory behind for the first. Each side's peak (ours_peak_mb, bare_peak_mb) is the heap its
// filled structure holds with the other side's freed: the allocator keeps freed memory (main), so
// the process's high-water mark would show what the earlier rounds left, not the side.
void BM_AppendPostUniqueIndex(benchmark::State& state)
{
    const int rows = int(state.range(0));
    double tableSeconds = 0, bareSeconds = 0;
    double tableBytes = 0, bareBytes = 0;
    {
        // The first round, not measured, also checks that both sides keep the same rows.
        BareRows bare;
        fillBareRows(bare, rows);
        MemTable t;
        fillTable(t, rows);
        if (!sameRows(t, bare)) {
            state.SkipWithError("the table's rows differ from the yardstick's");
            return;
        }
    }
    tarvo::bench::Turns turns;
    for (auto _ : state) {
        double o = 0, b = 0;
        const auto tableSide = [&] {
            const double before = heapInUse();
            MemTable t;
            o = fillTable(t, rows);
            tableBytes = std::max(tableBytes, heapInUse() - before);
            state.PauseTiming();
            t.Close();
        };
        const auto bareSide = [&] {
            const double before = heapInUse();
            BareRows bare;
            b = fillBareRows(bare, rows);
            bareBytes = std::max(bareBytes, heapInUse() - before);
            state.PauseTiming();
        };
        // The timer of the framework runs only while a side fills: each side pauses it before
        // freeing its structure (the destructor at the lambda's end).
        if (turns.oursFirst()) {
            tableSide();
            state.ResumeTiming();
            bareSide();
        } else {
            bareSide();
            state.ResumeTiming();
            tableSide();
        }
        state.ResumeTiming();
        tableSeconds += o;
        bareSeconds += b;
        turns.add(o, b);
    }
    perRow(state, rows);
    const double n = double(state.iterations()) * rows;
    state.counters["bare_per_row"] = benchmark::Counter(bareSeconds / n);
    turns.report(state);
    state.counters["ours_peak_mb"] = benchmark::Counter(tableBytes / (1 << 20));
    state.counters["bare_peak_mb"] = benchmark::Counter(bareBytes / (1 << 20));
    auto& seen = perRowByCount();
    seen[rows] = {tableSeconds / n, bareSeconds / n};
    if (rows > kRows && seen.count(kRows)) {
        state.counters["growth"] = benchmark::Counter(seen[rows].first / seen[kRows].first);
        state.counters["bare_growth"] = benchmark::Counter(seen[rows].second / seen[kRows].second);
    }
}
// Nine turns at 100,000 rows (a tenth of a second each), so that the medians stand above the
// machine's swings; three at 1,000,000.
BENCHMARK(BM_AppendPostUniqueIndex)->Arg(kRows)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_AppendPostUniqueIndex)->Arg(10 * kRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScrollWithFilter(benchmark::State& state)
{
    MemTable t;
    definePositions(t);
    fill(t, kRows);
    t.OnFilterRecord = [](DataSet& ds) { return ds.FieldByName("DZIAL").AsString() == QLatin1String("801"); };
    Field& plan = t.FieldByName("PlanNowy");
    for (auto _ : state) {
        t.SetFiltered(true);
        double sum = 0;
        for (t.First(); !t.Eof(); t.Next()) sum += plan.AsFloat();
        benchmark::DoNotOptimize(sum);
        t.SetFiltered(false);
    }
    perRow(state, kRows);
}
BENCHMARK(BM_ScrollWithFilter)->Unit(benchmark::kMillisecond);

// Rows with a lookup field into a dictionary of 5,000 tasks: the lookup must not scan it.
void BM_AppendPostWithLookup(benchmark::State& state)
{
    MemTable tasks;
    tasks.AddField(FieldDef::data("ID_ZADANIA", FieldType::Integer));
    tasks.AddField(FieldDef::data("NAZWA", FieldType::String, 260));
    tasks.Open();
    for (int i = 0; i < 5000; ++i) {
        tasks.Append();
        tasks.FieldByName("ID_ZADANIA").SetAsInteger(i);
        tasks.FieldByName("NAZWA").SetAsString(QStringLiteral("Zadanie %1").arg(i));
        tasks.Post();
    }
    constexpr int rows = 10000;
    for (auto _ : state) {
        MemTable t;
        t.AddField(FieldDef::data("ID_ZADANIA", FieldType::Integer));
        t.AddField(FieldDef::data("PLAN", FieldType::Float));
        t.AddField(FieldDef::lookup("NazwaZadania", FieldType::String, 260, &tasks, "ID_ZADANIA", "ID_ZADANIA", "NAZWA"));
        t.Open();
        for (int i = 0; i < rows; ++i) {
            t.Append();
            t.FieldByName("ID_ZADANIA").SetAsInteger(i % 5000);
            t.FieldByName("PLAN").SetAsFloat(i);
            t.Post();
        }
        benchmark::DoNotOptimize(t.FieldByName("NazwaZadania").AsString());
    }
    perRow(state, rows);
}
BENCHMARK(BM_AppendPostWithLookup)->Unit(benchmark::kMillisecond);

// A text of at most eight ASCII letters as a whole number of the same order as the texts
// compared without regard to case (letters folded to lower case, each a byte from the first on,
// the shorter text first where one begins the other); false for any other text.
bool asciiKey(const QString& t, std::uint64_t& key)
{
    if (t.size() > 8) return false;
    key = 0;
    int shift = 56;
    for (const QChar ch : t) {
        char16_t u = ch.unicode();
        if (u == 0 || u >= 0x80) return false;
        if (u >= u'A' && u <= u'Z') u = char16_t(u + 32);
        key |= std::uint64_t(u) << shift;
        shift -= 8;
    }
    return true;
}

// Sorting 100,000 positions by section, chapter, paragraph (texts) and task (whole number), from
// the order of entry each time: the table's SortBy against the fastest hand-written sort of the
// same keys, extracted beforehand as the table keeps its columns: each row's three texts as whole
// numbers of the same order (codes of a few ASCII letters, case folded) in a flat record with its
// task and its place of entry; the rows' numbers sorted over those records by std::sort, the place
// last (rows of equal keys keep their order, as in SortBy). A vector of numbers rather than the
// records themselves: a copy of the records takes fresh memory, whose first touch costs more than
// the sort. Texts that do not fit a whole number would be compared as texts, without regard to
// case. In turns; both orders checked equal.
void BM_SortBy(benchmark::State& state)
{
    MemTable t;
    definePositions(t);
    fill(t, kRows);
    struct Key {
        QString dzial, rozdzial, par;
        int zadanie, idd;
    };
    std::vector<Key> entered;
    for (t.First(); !t.Eof(); t.Next())
        entered.push_back({t.FieldByName("DZIAL").AsString(), t.FieldByName("ROZDZIAL").AsString(), t.FieldByName("PAR").AsString(),
                           t.FieldByName("ID_ZADANIA").AsInteger(), t.FieldByName("idd").AsInteger()});
    struct Flat {
        std::uint64_t dzial, rozdzial, par;
        std::int32_t zadanie;
        std::uint32_t at;
    };
    std::vector<Flat> extracted(entered.size());
    bool whole = true;
    for (size_t i = 0; i < entered.size() && whole; ++i) {
        const Key& k = entered[i];
        Flat& f = extracted[i];
        whole = asciiKey(k.dzial, f.dzial) && asciiKey(k.rozdzial, f.rozdzial) && asciiKey(k.par, f.par);
        f.zadanie = k.zadanie;
        f.at = std::uint32_t(i);
    }
    tarvo::bench::Turns turns;
    for (auto _ : state) {
        std::vector<std::uint32_t> byText;
        std::vector<int> ours, bare;
        turns.run([&] { t.SortBy("DZIAL;ROZDZIAL;PAR;ID_ZADANIA"); },
                  [&] {
                      byText.resize(entered.size());
                      for (size_t i = 0; i < byText.size(); ++i) byText[i] = std::uint32_t(i);
                      if (whole) {
                          std::sort(byText.begin(), byText.end(), [&](std::uint32_t x, std::uint32_t y) {
                              const Flat& a = extracted[x];
                              const Flat& b = extracted[y];
                              return std::tie(a.dzial, a.rozdzial, a.par, a.zadanie, a.at) < std::tie(b.dzial, b.rozdzial, b.par, b.zadanie, b.at);
                          });
                          return;
                      }
                      std::stable_sort(byText.begin(), byText.end(), [&](std::uint32_t x, std::uint32_t y) {
                          const Key& a = entered[x];
                          const Key& b = entered[y];
                          for (int c : {QString::compare(a.dzial, b.dzial, Qt::CaseInsensitive),
                                        QString::compare(a.rozdzial, b.rozdzial, Qt::CaseInsensitive),
                                        QString::compare(a.par, b.par, Qt::CaseInsensitive)})
                              if (c != 0) return c < 0;
                          return a.zadanie < b.zadanie;
                      });
                  },
                  [&] {
                      for (t.First(); !t.Eof(); t.Next()) ours.push_back(t.FieldByName("idd").AsInteger());
                      t.SortBy("");
                      t.SortBy("idd");
                  },
                  [&] {
                      for (std::uint32_t i : byText) bare.push_back(entered[i].idd);
                  });
        if (ours != bare) {
            state.SkipWithError("the two orders differ");
            return;
        }
    }
    turns.report(state);
}
BENCHMARK(BM_SortBy)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    // Freed memory stays with the process, neither mapped apart nor given back, so that after the
    // first round every fill runs on memory already in use, as in a program that has been running
    // for a while. The operating system's first touch of new memory, large and erratic on virtual
    // machines, is then in neither figure.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the most it takes
    mallopt(M_TRIM_THRESHOLD, -1);
    return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::None);
}
