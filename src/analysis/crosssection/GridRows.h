#pragma once
// The rows a grid of the analysis sums in code as they are fetched: the texts of its keys, each
// once and in the engine's order, the rows kept in blocks as 32-bit cells and sums, and the table
// that adds a fetched row to the kept row of the same cells. The cross-section's grids and the
// change history read narrow rows through these.

#include "platform/db/Connection.h"

#include <QByteArrayView>
#include <QVariant>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarvo::analysis {

// Named (not anonymous): the rows one grid hands to another are of these types.
namespace stand_grid {

constexpr int kNull = -1;

// The texts of the keys, each once: its bytes without trailing blanks (the engine compares texts
// padded with blanks, so that these are equal where the engine's are) and the value shown.
struct TTexts {
    std::unordered_map<std::string, int> ids;
    std::vector<const std::string*> bytes;
    std::vector<QVariant> shown;

    int add(QByteArrayView b, const db::Statement& st, int column)
    {
        while (!b.isEmpty() && b.back() == ' ') b.chop(1);
        auto [it, fresh] = ids.try_emplace(std::string(b.data(), size_t(b.size())), int(bytes.size()));
        if (fresh) {
            bytes.push_back(&it->first);
            shown.push_back(st.value(column));
        }
        return it->second;
    }
    int read(const db::Statement& st, int column) { return st.isNull(column) ? kNull : add(st.textBytes(column), st, column); }
    // A text taken from another grid's row: its bytes in the database's character set and the
    // value that grid shows.
    int addShown(QByteArrayView b, const QVariant& value)
    {
        while (!b.isEmpty() && b.back() == ' ') b.chop(1);
        auto [it, fresh] = ids.try_emplace(std::string(b.data(), size_t(b.size())), int(bytes.size()));
        if (fresh) {
            bytes.push_back(&it->first);
            shown.push_back(value);
        }
        return it->second;
    }

    // Each text's place in the engine's order.
    std::vector<int> ranks() const
    {
        std::vector<int> order(bytes.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [this](int a, int b) { return padded(*bytes[size_t(a)], *bytes[size_t(b)]) < 0; });
        std::vector<int> rank(bytes.size());
        for (size_t i = 0; i < order.size(); ++i) rank[size_t(order[i])] = int(i);
        return rank;
    }

    static int padded(const std::string& a, const std::string& b)
    {
        const size_t n = std::min(a.size(), b.size());
        if (const int c = std::memcmp(a.data(), b.data(), n)) return c;
        const std::string& longer = a.size() > b.size() ? a : b;
        for (size_t i = n; i < longer.size(); ++i) {
            const auto ch = static_cast<unsigned char>(longer[i]);
            if (ch != ' ') return (ch > ' ') == (&longer == &a) ? 1 : -1;
        }
        return 0;
    }
};

// Whether a paragraph group of the fourth-digit rule `rule` (PAR4G: 0 every digit, 1 the digit 0,
// 2 the digits 1 to 9, 3 the digits 8 and 9) takes a position's fourth digit (null: only the rule
// of every digit), as the paragraph-group join compares the CHAR texts.
inline bool GroupTakesDigit(int rule, const std::string* digit)
{
    if (rule == 0) return true;
    if (!digit || rule < 0) return false;
    auto cmp = [digit](const char* t) { return TTexts::padded(*digit, std::string(t)); };
    switch (rule) {
    case 1: return cmp("0") == 0;
    case 2: return cmp("1") >= 0 && cmp("9") <= 0;
    case 3: return cmp("8") == 0 || cmp("9") == 0;
    default: return false;
    }
}

// A key column read row after row: the text of the row before is reused while the bytes repeat.
struct TKeyColumn {
    int column = -1;
    std::string last;
    int lastId = kNull;
    bool any = false;

    int read(TTexts& texts, const db::Statement& st)
    {
        if (st.isNull(column)) return kNull;
        const QByteArrayView b = st.textBytes(column);
        if (any && size_t(b.size()) == last.size() && std::memcmp(b.data(), last.data(), last.size()) == 0) return lastId;
        last.assign(b.data(), size_t(b.size()));
        lastId = texts.add(b, st, column);
        any = true;
        return lastId;
    }
};

struct TName {
    int code = kNull, name = kNull;
};

// The rows of a reading, each as wide as its levels and sums: a 32-bit word per cell (two per
// level, the number of its text or kNull), a word with a bit per sum that is not null, then the
// sums, two words each. Kept in blocks of a fixed number of rows: growing copies nothing, and the
// blocks a last pass has read go back at once (a county's grid is millions of rows). A block is
// larger than anything the allocator serves from its heap (32 MB), so it is mapped for itself:
// only the pages the rows fill take memory, freeing it gives them straight back, and the
// allocator's thresholds for the rest of the process stay as they were.
class TRows {
public:
    using Word = std::int32_t;

    void shape(int cells, int sums)
    {
        blocks_.clear();
        size_ = 0;
        cells_ = size_t(cells);
        stride_ = cells_ + 1 + 2 * size_t(sums);
        constexpr size_t kBlockBytes = size_t(48) << 20;
        blockBits_ = 10;
        while ((size_t(1) << blockBits_) * stride_ * sizeof(Word) < kBlockBytes) ++blockBits_;
    }
    // Whether row `i` is the first of its block.
    bool startsBlock(size_t i) const { return (i & ((size_t(1) << blockBits_) - 1)) == 0; }
    size_t cells() const { return cells_; }
    size_t stride() const { return stride_; }
    size_t size() const { return size_; }
    Word* operator[](size_t i) { return blocks_[i >> blockBits_].get() + (i & ((size_t(1) << blockBits_) - 1)) * stride_; }
    const Word* operator[](size_t i) const { return blocks_[i >> blockBits_].get() + (i & ((size_t(1) << blockBits_) - 1)) * stride_; }
    void push(const Word* row)
    {
        if ((size_ >> blockBits_) == blocks_.size()) blocks_.emplace_back(new Word[(size_t(1) << blockBits_) * stride_]);
        std::memcpy((*this)[size_++], row, stride_ * sizeof(Word));
    }
    // Keeps the first `n` rows.
    void truncate(size_t n)
    {
        size_ = std::min(size_, n);
        blocks_.resize((size_ + (size_t(1) << blockBits_) - 1) >> blockBits_);
    }
    // The rows before `i` are read no more: the blocks wholly before it go back.
    void releaseBefore(size_t i)
    {
        for (size_t b = i >> blockBits_; b-- > 0 && blocks_[b];) blocks_[b].reset();
    }
    void clear()
    {
        blocks_.clear();
        size_ = 0;
    }

    bool has(const Word* r, int i) const { return (std::uint32_t(r[cells_]) >> i) & 1u; }
    double sum(const Word* r, int i) const
    {
        double v;
        std::memcpy(&v, r + cells_ + 1 + 2 * size_t(i), sizeof v);
        return v;
    }
    // Sum i is null (it counts as 0 where a merge adds it).
    void setNull(Word* r, int i) const
    {
        const double zero = 0.0;
        std::memcpy(r + cells_ + 1 + 2 * size_t(i), &zero, sizeof zero);
        r[cells_] = Word(std::uint32_t(r[cells_]) & ~(1u << i));
    }
    // Sets sum i, which is then not null.
    void setSum(Word* r, int i, double v) const
    {
        std::memcpy(r + cells_ + 1 + 2 * size_t(i), &v, sizeof v);
        r[cells_] = Word(std::uint32_t(r[cells_]) | (1u << i));
    }

private:
    std::vector<std::unique_ptr<Word[]>> blocks_;
    size_t size_ = 0, cells_ = 0, stride_ = 1, blockBits_ = 10;
};
using TWord = TRows::Word;

// The rows kept by their cells: a fetched row whose cells are those of a kept row adds its sums to
// it (the statement gives positions; a county's grid sums twice as many as it shows). A slot keeps
// its row's hash, so that a probe reads only the rows whose hash is the same and the table grows
// without reading the rows again.
class TRowSums {
public:
    TRowSums(TRows& rows, int sums) : rows_(rows), sums_(sums) {}

    void add(const TWord* row)
    {
        if (2 * (rows_.size() + 1) > table_.size()) grow();
        const std::uint32_t h = hash(row);
        const size_t mask = table_.size() - 1;
        for (size_t at = h & mask;; at = (at + 1) & mask) {
            TSlot& slot = table_[at];
            if (slot.row == kFree) {
                slot = {std::uint32_t(rows_.size()), h};
                rows_.push(row);
                return;
            }
            if (slot.hash != h) continue;
            TWord* kept = rows_[slot.row];
            if (std::memcmp(kept, row, rows_.cells() * sizeof(TWord)) != 0) continue;
            for (int i = 0; i < sums_; ++i)
                if (rows_.has(row, i)) rows_.setSum(kept, i, rows_.sum(kept, i) + rows_.sum(row, i));
            return;
        }
    }

private:
    static constexpr std::uint32_t kFree = 0xffffffffu;
    struct TSlot {
        std::uint32_t row = kFree, hash = 0;
    };
    std::uint32_t hash(const TWord* row) const
    {
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        for (size_t i = 0; i < rows_.cells(); ++i) h = (h ^ std::uint32_t(row[i])) * 0xff51afd7ed558ccdull;
        return std::uint32_t(h ^ (h >> 32));
    }
    void grow()
    {
        std::vector<TSlot> old(std::max<size_t>(1024, 2 * table_.size()));
        old.swap(table_);
        const size_t mask = table_.size() - 1;
        for (const TSlot& slot : old) {
            if (slot.row == kFree) continue;
            size_t at = slot.hash & mask;
            while (table_[at].row != kFree) at = (at + 1) & mask;
            table_[at] = slot;
        }
    }
    TRows& rows_;
    int sums_;
    std::vector<TSlot> table_;
};

}  // namespace stand_grid

}  // namespace tarvo::analysis
