#include "analysis/crosssection/StanDPrintRows.h"

#include "analysis/crosssection/StanDdruk.h"
#include "platform/data/DataSet.h"
#include "platform/data/PackedRows.h"
#include "platform/db/Connection.h"
#include "platform/text/Win1250.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace tarvo::analysis {

namespace {

constexpr std::uint32_t kNullText = 0;
// A text of a document's grid that the plan's grid does not hold; a level value the plan does
// not hold (it sorts after every value it holds and matches none).
constexpr std::uint32_t kUnknownText = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kAbsent = std::numeric_limits<std::uint32_t>::max();
constexpr qint64 kNullId = std::numeric_limits<qint64>::min();
// A text of a dataset's store not looked up among ours yet.
constexpr std::uint32_t kNotRead = std::numeric_limits<std::uint32_t>::max() - 1;

QStringView trimmedRight(const QString& t)
{
    QStringView v(t);
    while (!v.isEmpty() && v.back() == QLatin1Char(' ')) v.chop(1);
    return v;
}

// The engine's order of texts of the database's single-byte character set: by their bytes, the
// shorter padded with blanks.
int padded(const QByteArray& a, const QByteArray& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    if (const int c = std::memcmp(a.constData(), b.constData(), size_t(n))) return c;
    const QByteArray& longer = a.size() > b.size() ? a : b;
    for (qsizetype i = n; i < longer.size(); ++i) {
        const auto ch = static_cast<unsigned char>(longer[i]);
        if (ch != ' ') return (ch > ' ') == (&longer == &a) ? 1 : -1;
    }
    return 0;
}

// A code and name as a dictionary key: texts without trailing blanks, a null apart from every text.
QString pairKey(const QString* code, const QString* name)
{
    QString key;
    for (const QString* t : {code, name}) {
        if (t) {
            key += QChar(2);
            key += trimmedRight(*t);
        } else {
            key += QChar(1);
        }
        key += QChar(0x1f);
    }
    return key;
}

// The ids of a dictionary (id, code, name) by their code and name. False where a code and name
// belong to two ids, an id has two of them, or a row has neither (the grid shows a row without a
// group, unit or source so); for the sources also where a code is missing or is the grid's
// text of a row without a source.
bool readIds(db::Connection& conn, const QString& sql, const QVariantMap& params, bool sources, QHash<QString, qint64>& ids)
{
    db::Statement st(conn, sql);
    for (const QString& name : st.parameterNames()) st.bind(name, params.value(name));
    st.execute();
    QHash<qint64, QString> pairOf;
    while (st.next()) {
        if (st.isNull(0)) continue;
        const QVariant code = st.value(1), name = st.value(2);
        const QString codeText = code.toString(), nameText = name.toString();
        if (code.isNull() && name.isNull()) return false;
        if (sources && (code.isNull() || trimmedRight(codeText) == QStringView(u"brak źródła"))) return false;
        const QString key = pairKey(code.isNull() ? nullptr : &codeText, name.isNull() ? nullptr : &nameText);
        const qint64 id = st.intValue(0);
        const auto known = pairOf.constFind(id);
        if (known != pairOf.cend() && *known != key) return false;
        pairOf.insert(id, key);
        const auto at = ids.constFind(key);
        if (at != ids.cend() && *at != id) return false;
        ids.insert(key, id);
    }
    return true;
}

// The grid's fields of each kind of level and the print's key fields.
const char* const kGridFields[skCount][2] = {{"DZIAL", nullptr},        {"ROZDZIAL", nullptr}, {"KOD_GRPAR", "NAZWA_GRPAR"},
                                             {"PAR", "PAR4"},           {"KOD_Z", "NAZWA_Z"},  {"KOD_JB", "NAZWA_JB"},
                                             {"KOD_ZRFIN", "NAZWA_ZF"}};
const char* const kPrintFields[skCount][2] = {{"DZIAL", nullptr}, {"ROZDZIAL", nullptr}, {"ID_GRPAR", nullptr}, {"PAR", "PAR4"},
                                              {"KOD_Z", "NAZWA_Z"}, {"ID_JB", nullptr},  {"ID_ZRFIN", nullptr}};
bool byId(TStanDKind kind) { return kind == skGrPar || kind == skJB || kind == skZF; }

// The grid's amounts of the mode, the master's first ones.
QStringList gridAmounts(bool budget)
{
    if (budget) return {QStringLiteral("TARVOR"), QStringLiteral("PLANUBR"), QStringLiteral("PLANUBRND"), QStringLiteral("PLANR_2")};
    return {QStringLiteral("WARTOSC"), QStringLiteral("WPLAN")};
}

// An amount column read row after row: in place from its store's reals where it holds reals,
// else through the dataset; false for a null.
struct TRealColumn {
    int field = -1;
    const data::PackedRows* store = nullptr;
    data::PackedRows::RealCells cells;
    bool real = false;

    bool read(const data::DataSet& ds, const data::DataSet::RowInPlace& p, int row, double& out)
    {
        if (p.packed) {
            if (p.packed != store) {
                store = p.packed;
                real = p.packed->realCells(field, cells);
            }
            if (real) {
                if (!cells.holds(p.at)) return false;
                out = cells.values[p.at];
                return true;
            }
            if (p.packed->isNull(p.at, field)) return false;
        }
        QVariant spare;
        const QVariant& v = ds.ValueRefAt(row, field, spare);
        if (v.isNull()) return false;
        out = v.toDouble();
        return true;
    }
};

}  // namespace

// The texts of one of the grid's key fields, numbered once each (0 the null text) by their text
// without trailing blanks, as the engine compares them.
struct TStanDPrintRows::TTexts {
    QString field;
    QHash<QString, std::uint32_t> ids;
    std::vector<QString> shown{QString()};  // by number: the text as the plan's grid first gave it
    std::vector<std::uint32_t> rank;  // by number: its place in the engine's order
    // Whether each text of the plan's grid is in the form it was first given (the grid's column
    // then holds the master's texts as they stand).
    bool asStored = true;

    std::uint32_t idOf(const QString& t, bool add)
    {
        const QString key = trimmedRight(t).toString();
        const auto it = ids.constFind(key);
        if (it != ids.cend()) return *it;
        if (!add) return kUnknownText;
        const auto id = std::uint32_t(shown.size());
        ids.insert(key, id);
        shown.push_back(t);
        return id;
    }
    void ranks()
    {
        std::vector<QByteArray> bytes(shown.size());
        for (size_t i = 1; i < shown.size(); ++i) bytes[i] = text::encodeWin1250Lossy(shown[i]);
        std::vector<std::uint32_t> order(shown.size() > 0 ? shown.size() - 1 : 0);
        std::iota(order.begin(), order.end(), 1u);
        std::sort(order.begin(), order.end(), [&bytes](std::uint32_t a, std::uint32_t b) { return padded(bytes[a], bytes[b]) < 0; });
        rank.assign(shown.size(), 0);
        for (size_t i = 0; i < order.size(); ++i) rank[order[i]] = std::uint32_t(i + 1);  // the null text first
    }
};

// A level: its kind, the grid's fields and the values its rows hold, by the numbers of their texts.
struct TStanDPrintRows::TLevel {
    TStanDKind kind = skDzial;
    std::array<TTexts*, 2> texts{};  // the second null for a level of one field
    // The values by the numbers of their texts: open addressing, at most half the table taken.
    struct TSlot {
        std::uint64_t pair = 0;
        std::uint32_t value = kAbsent;  // kAbsent: free
    };
    std::vector<TSlot> table = std::vector<TSlot>(64);
    std::vector<std::uint64_t> pairs;                         // by value: the numbers of its texts
    std::vector<qint64> ids;                                  // by value, a level keyed by id: the id
    std::vector<std::uint32_t> place;                         // by value: its place in the print's order
    std::vector<std::uint32_t> valueAt;                       // by place: the value
    QHash<QString, qint64> dictionary;                        // a level keyed by id: ids by code and name
    std::uint64_t lastPair = ~std::uint64_t(0);
    std::uint32_t lastValue = 0;

    static std::uint64_t pairOf(std::uint32_t a, std::uint32_t b) { return (std::uint64_t(a) << 32) | b; }
    std::uint32_t first(std::uint32_t value) const { return std::uint32_t(pairs[value] >> 32); }
    std::uint32_t second(std::uint32_t value) const { return std::uint32_t(pairs[value]); }
    // The value of a pair of text numbers; `add` false: kAbsent for one the plan does not hold.
    std::uint32_t valueOf(std::uint64_t pair, bool add)
    {
        if (pair == lastPair) return lastValue;
        size_t mask = table.size() - 1;
        size_t at = slotOf(pair) & mask;
        while (table[at].value != kAbsent && table[at].pair != pair) at = (at + 1) & mask;
        std::uint32_t v = table[at].value;
        if (v == kAbsent && add) {
            v = std::uint32_t(pairs.size());
            pairs.push_back(pair);
            if (2 * pairs.size() > table.size()) {
                std::vector<TSlot> old(2 * table.size());
                old.swap(table);
                mask = table.size() - 1;
                for (const TSlot& s : old)
                    if (s.value != kAbsent) {
                        size_t to = slotOf(s.pair) & mask;
                        while (table[to].value != kAbsent) to = (to + 1) & mask;
                        table[to] = s;
                    }
                at = slotOf(pair) & mask;
                while (table[at].value != kAbsent) at = (at + 1) & mask;
            }
            table[at] = {pair, v};
        }
        lastPair = pair;
        lastValue = v;
        return v;
    }
    static size_t slotOf(std::uint64_t pair)
    {
        pair ^= pair >> 31;
        pair *= 0x9E3779B97F4A7C15ull;
        return size_t(pair ^ (pair >> 29));
    }
};

TStanDPrintRows::~TStanDPrintRows() = default;

std::unique_ptr<TStanDPrintRows> TStanDPrintRows::Read(db::Connection& conn, const TSource& source)
{
    const data::DataSet& grid = *source.grid;
    if (!grid.Active() || grid.Filtered()) return nullptr;
    std::unique_ptr<TStanDPrintRows> out(new TStanDPrintRows);
    out->grid_ = &grid;
    out->budget_ = source.budget;
    auto textsOf = [&out, &grid](const char* field) -> TTexts* {
        if (!field) return nullptr;
        for (const auto& t : out->texts_)
            if (t->field == QLatin1String(field)) return t.get();
        if (!grid.FindField(field)) return nullptr;
        out->texts_.push_back(std::make_unique<TTexts>());
        out->texts_.back()->field = QLatin1String(field);
        return out->texts_.back().get();
    };
    for (TStanDKind kind : source.kinds) {
        auto level = std::make_unique<TLevel>();
        level->kind = kind;
        for (int j = 0; j < 2; ++j) {
            const char* field = kGridFields[kind][j];
            level->texts[size_t(j)] = textsOf(field);
            if (field && !level->texts[size_t(j)]) return nullptr;
        }
        bool named = true;
        switch (kind) {
        case skGrPar:
            named = readIds(conn,
                            QStringLiteral("SELECT ID_GRPAR, KOD_GRPAR, NAZWA FROM PB_S_GRUPY_PAR_X WHERE RODZAJ=0"
                                           " AND CAST(:D AS DATE) BETWEEN DATA_OD AND DATA_DO AND PRZEPLYW=:F"),
                            {{QStringLiteral("D"), source.dataU}, {QStringLiteral("F"), source.flow}}, false, level->dictionary);
            break;
        case skJB: named = readIds(conn, QStringLiteral("SELECT ID_JB, KOD_JB, NAZWA FROM PB_S_JB"), {}, false, level->dictionary); break;
        case skZF:
            named = readIds(conn, QStringLiteral("SELECT ID_ZRFIN, KOD_ZRFIN, NAZWA FROM PB_S_ZRFIN"), {}, true, level->dictionary);
            break;
        default: break;
        }
        if (!named) return nullptr;
        out->levels_.push_back(std::move(level));
    }
    for (const QString& f : gridAmounts(source.budget))
        if (!grid.FindField(f)) return nullptr;

    // Each grid row's values, numbered in the order they come.
    const size_t levels = out->levels_.size();
    const size_t rows = size_t(grid.RecordCount());
    if (!out->readKeys(grid, true, out->keys_)) return nullptr;

    // Each level's values in the print's order: texts as the engine orders them, ids by number,
    // nulls first.
    for (const auto& t : out->texts_) t->ranks();
    for (const auto& level : out->levels_) {
        TLevel& l = *level;
        const size_t count = l.pairs.size();
        std::vector<std::uint64_t> sortKey(count);
        if (byId(l.kind)) {
            l.ids.assign(count, kNullId);
            for (size_t v = 0; v < count; ++v) {
                const std::uint32_t a = l.first(std::uint32_t(v)), b = l.second(std::uint32_t(v));
                const QString* code = a == kNullText ? nullptr : &l.texts[0]->shown[a];
                const QString* name = b == kNullText ? nullptr : &l.texts[1]->shown[b];
                if (l.kind == skZF && code && trimmedRight(*code) == QStringView(u"brak źródła") && !name) continue;  // no source
                // A unit's row without a code and name: its unit is none or one the dictionary lacks.
                if (!code && !name) {
                    if (l.kind == skJB) return nullptr;
                    continue;
                }
                const auto id = l.dictionary.constFind(pairKey(code, name));
                if (id == l.dictionary.cend()) return nullptr;
                l.ids[v] = *id;
            }
            for (size_t v = 0; v < count; ++v)
                sortKey[v] = l.ids[v] == kNullId ? 0 : std::uint64_t(l.ids[v] - std::numeric_limits<qint64>::min());
        } else {
            for (size_t v = 0; v < count; ++v) {
                const std::uint32_t a = l.first(std::uint32_t(v)), b = l.second(std::uint32_t(v));
                sortKey[v] = (std::uint64_t(l.texts[0]->rank[a]) << 32) | (l.texts[1] ? l.texts[1]->rank[b] : 0u);
            }
        }
        l.valueAt.resize(count);
        std::iota(l.valueAt.begin(), l.valueAt.end(), 0u);
        std::sort(l.valueAt.begin(), l.valueAt.end(), [&sortKey](std::uint32_t a, std::uint32_t b) { return sortKey[a] < sortKey[b]; });
        l.place.assign(count, 0);
        for (size_t i = 0; i < count; ++i) {
            // Two values of one key (two texts the dictionary gives one id): the grid's rows are not the master's.
            if (i > 0 && sortKey[l.valueAt[i]] == sortKey[l.valueAt[i - 1]]) return nullptr;
            l.place[l.valueAt[i]] = std::uint32_t(i);
        }
    }
    for (size_t r = 0; r < rows; ++r)
        for (size_t k = 0; k < levels; ++k) {
            std::uint32_t& v = out->keys_[r * levels + k];
            v = out->levels_[k]->place[v];
        }

    // Each row's first level whose value is not the row before's (levels: none), and whether
    // the rows stand in the print's order.
    if (levels >= std::numeric_limits<std::uint8_t>::max()) return nullptr;
    auto splits = [&out, rows, levels] {
        out->split_.assign(rows, 0);
        bool sorted = true;
        for (size_t r = 1; r < rows; ++r) {
            const std::uint32_t* a = &out->keys_[(r - 1) * levels];
            const std::uint32_t* b = &out->keys_[r * levels];
            size_t d = 0;
            while (d < levels && a[d] == b[d]) ++d;
            out->split_[r] = std::uint8_t(d);
            if (d < levels && a[d] > b[d]) sorted = false;
        }
        return sorted;
    };
    // The master's order; each row's keys apart from every other's.
    if (splits()) {
        out->order_.clear();
    } else {
        const std::vector<std::uint32_t> order = out->sortedOrder(out->keys_, rows);
        std::vector<std::uint32_t> keys(out->keys_.size());
        for (size_t r = 0; r < rows; ++r)
            std::copy_n(out->keys_.begin() + std::ptrdiff_t(order[r] * levels), levels, keys.begin() + std::ptrdiff_t(r * levels));
        out->keys_ = std::move(keys);
        out->order_ = order;
        splits();
    }
    out->groupCounts_.assign(levels + 1, rows > 0 ? 1 : 0);
    for (size_t r = 1; r < rows; ++r) {
        const size_t d = out->split_[r];
        if (d == levels) return nullptr;
        for (size_t k = d + 1; k <= levels; ++k) ++out->groupCounts_[k];
    }
    return out;
}

// Reads the level values of a dataset's rows: with `known` the plan's grid (its values numbered
// as they come), without it a document's grid (each value's place in the print's order, kAbsent
// for one the plan does not hold).
struct TStanDPrintRows::TKeyReader {
    // A key column of the dataset: its field, and the number of each of its texts among ours by
    // the number the dataset's store gives the text (each text looked up once).
    struct TColumn {
        TTexts* texts = nullptr;
        int field = -1;
        std::vector<std::uint32_t> ours;
        const data::PackedRows* store = nullptr;  // whose cells `cells` reads
        data::PackedRows::TextCells cells;
        bool text = false;  // the store's column holds texts

        // The number the store gives the text of a row kept there; false for a missing cell, a
        // column of other values or a row not kept in a store.
        bool stored(const data::DataSet::RowInPlace& p, std::uint32_t& n)
        {
            if (!p.packed) return false;
            if (p.packed != store) {
                store = p.packed;
                text = p.packed->textCells(field, cells);
            }
            if (!text || !cells.holds(p.at)) return false;
            n = cells.number(p.at);
            return true;
        }
    };
    // A level's columns, and its last value by the store's numbers of its texts: rows next to each
    // other mostly share the values of the upper levels.
    struct TLevelColumns {
        TLevel* level = nullptr;
        std::array<TColumn, 2> columns;
        std::uint64_t lastStored = ~std::uint64_t(0);
        std::uint32_t lastValue = 0;
        // By the store's number of the first text: the number of the second and the value the
        // two gave when last read (the second number in the upper half; kNoPair: none yet).
        std::vector<std::uint64_t> byFirst;
    };
    static constexpr std::uint64_t kNoPair = ~std::uint64_t(0);
    const data::DataSet& ds;
    bool known;
    std::vector<TLevelColumns> levels;

    TKeyReader(const data::DataSet& dataset, bool plan) : ds(dataset), known(plan) {}

    // False where the dataset lacks a key field.
    bool prepare(const std::vector<std::unique_ptr<TLevel>>& of)
    {
        levels.resize(of.size());
        for (size_t k = 0; k < of.size(); ++k) {
            levels[k].level = of[k].get();
            for (int j = 0; j < 2; ++j) {
                TTexts* t = of[k]->texts[size_t(j)];
                const data::Field* f = t ? ds.FindField(t->field) : nullptr;
                if (t && !f) return false;
                levels[k].columns[size_t(j)].texts = t;
                levels[k].columns[size_t(j)].field = f ? f->Index() : -1;
            }
        }
        return true;
    }
    // The number among ours of text `stored` of the store's column (0 the null text).
    std::uint32_t storedText(TColumn& c, const data::PackedRows& store, std::uint32_t stored)
    {
        if (stored < c.ours.size() && c.ours[stored] != kNotRead) return c.ours[stored];
        const std::vector<QString>& texts = *store.textsOf(c.field);
        const QString& t = texts[stored];
        const std::uint32_t id = t.isNull() ? kNullText : c.texts->idOf(t, known);
        if (known && id != kNullText && c.texts->shown[id] != t) c.texts->asStored = false;
        if (stored >= c.ours.size()) c.ours.resize(std::max(size_t(stored) + 1, texts.size()), kNotRead);
        c.ours[stored] = id;
        return id;
    }
    std::uint32_t textOf(TColumn& c, const data::DataSet::RowInPlace& p, int row, std::uint32_t stored, bool inStore)
    {
        if (inStore) return storedText(c, *p.packed, stored);
        if (p.packed && p.packed->isNull(p.at, c.field)) return kNullText;
        QVariant spare;
        const QVariant& v = ds.ValueRefAt(row, c.field, spare);
        return v.isNull() ? kNullText : c.texts->idOf(v.toString(), known);
    }
    // The value of level `l` of our texts `a` and `b`: with the plan, numbered as it comes; with
    // a document, its place in the print's order (kAbsent where the plan does not hold it).
    std::uint32_t valueOf(TLevel& l, std::uint32_t a, std::uint32_t b) const
    {
        if (a == kUnknownText || b == kUnknownText) return kAbsent;
        const std::uint32_t v = l.valueOf(TLevel::pairOf(a, b), known);
        return !known && v != kAbsent ? l.place[v] : v;
    }
    // Row `row`'s level values into `out`.
    void read(int row, const data::DataSet::RowInPlace& p, std::uint32_t* out)
    {
        for (size_t k = 0; k < levels.size(); ++k) {
            TLevelColumns& lc = levels[k];
            TLevel& l = *lc.level;
            std::uint32_t a = 0, b = 0;
            const bool inA = lc.columns[0].stored(p, a);
            const bool inB = !l.texts[1] || lc.columns[1].stored(p, b);
            const std::uint64_t stored = TLevel::pairOf(a, b);
            if (inA && inB && stored == lc.lastStored) {
                out[k] = lc.lastValue;
                continue;
            }
            a = textOf(lc.columns[0], p, row, a, inA);
            b = l.texts[1] ? textOf(lc.columns[1], p, row, b, inB) : kNullText;
            const std::uint32_t v = valueOf(l, a, b);
            out[k] = v;
            if (inA && inB) {
                lc.lastStored = stored;
                lc.lastValue = v;
            } else {
                lc.lastStored = ~std::uint64_t(0);
            }
        }
    }
    // Whether every key column of `store` holds texts, for readStored.
    bool storedColumns(const data::PackedRows& store)
    {
        data::PackedRows::TextCells cells;
        for (TLevelColumns& lc : levels)
            for (int j = 0; j < 2; ++j)
                if (lc.columns[size_t(j)].texts && !store.textCells(lc.columns[size_t(j)].field, cells)) return false;
        return true;
    }
    // The same as read() for the rows from `from` to `from + count` of the dataset, which are the
    // rows of `store` in its order and of the same numbers (storedColumns true): read column by
    // column, straight from the store's cells, into `out` (L a row).
    void readStored(const data::PackedRows& store, size_t from, size_t count, std::uint32_t* out)
    {
        const size_t width = levels.size();
        for (size_t k = 0; k < width; ++k) {
            TLevelColumns& lc = levels[k];
            TLevel& l = *lc.level;
            TColumn& ca = lc.columns[0];
            TColumn& cb = lc.columns[1];
            const bool two = l.texts[1] != nullptr;
            data::PackedRows::TextCells a, b;
            store.textCells(ca.field, a);
            if (two) store.textCells(cb.field, b);
            if (lc.byFirst.empty()) lc.byFirst.assign(store.textsOf(ca.field)->size(), kNoPair);
            for (size_t i = 0; i < count; ++i) {
                const size_t r = from + i;
                // A missing cell is the null text, the store's text 0.
                const std::uint32_t na = a.holds(r) ? a.number(r) : 0;
                const std::uint32_t nb = two && b.holds(r) ? b.number(r) : 0;
                const std::uint64_t stored = TLevel::pairOf(na, nb);
                if (stored != lc.lastStored) {
                    std::uint64_t& seen = lc.byFirst[na];
                    std::uint32_t v;
                    if (seen != kNoPair && std::uint32_t(seen >> 32) == nb) {
                        v = std::uint32_t(seen);
                    } else {
                        v = valueOf(l, storedText(ca, store, na), two ? storedText(cb, store, nb) : kNullText);
                        seen = (std::uint64_t(nb) << 32) | v;
                    }
                    lc.lastStored = stored;
                    lc.lastValue = v;
                }
                out[i * width + k] = lc.lastValue;
            }
        }
    }
};

namespace {

// The store whose rows are the dataset's, row r its row r; null where any row is not.
const data::PackedRows* storeInOrder(const data::DataSet& ds) { return ds.RecordCount() > 0 ? ds.StoreInRowOrder() : nullptr; }

}  // namespace

bool TStanDPrintRows::readKeys(const data::DataSet& ds, bool known, std::vector<std::uint32_t>& keys)
{
    TKeyReader reader(ds, known);
    if (!reader.prepare(levels_)) return false;
    const size_t levels = levels_.size();
    const int rows = ds.RecordCount();
    keys.resize(size_t(rows) * levels);
    const data::PackedRows* store = storeInOrder(ds);
    if (store && reader.storedColumns(*store)) {
        reader.readStored(*store, 0, size_t(rows), keys.data());
    } else {
        for (int r = 0; r < rows; ++r) reader.read(r, ds.InPlaceAt(r), &keys[size_t(r) * levels]);
    }
    if (known) gridStore_ = store;
    return true;
}

std::vector<std::uint32_t> TStanDPrintRows::sortedOrder(const std::vector<std::uint32_t>& keys, size_t rows) const
{
    const size_t levels = levels_.size();
    auto less = [&keys, levels](std::uint32_t a, std::uint32_t b) {
        return std::lexicographical_compare(keys.begin() + std::ptrdiff_t(a * levels), keys.begin() + std::ptrdiff_t((a + 1) * levels),
                                            keys.begin() + std::ptrdiff_t(b * levels), keys.begin() + std::ptrdiff_t((b + 1) * levels));
    };
    bool sorted = true;
    for (size_t r = 1; sorted && r < rows; ++r) sorted = !less(std::uint32_t(r), std::uint32_t(r - 1));
    if (sorted) return {};
    std::vector<std::uint32_t> order(rows);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), less);
    return order;
}

void TStanDPrintRows::OpenPlan(const std::function<TStanDLevelQuery&(int)>& level, int summedFrom)
{
    const data::DataSet& grid = *grid_;
    const int levels = LevelCount();
    const size_t rows = MasterRows();
    // The fields: each level's keys, then the amounts.
    std::vector<data::FieldDef> keyFields;
    std::vector<int> keyFieldsOfLevel;  // per level: how many of keyFields are its and its parents'
    for (const auto& l : levels_) {
        for (int j = 0; j < 2; ++j) {
            const char* name = kPrintFields[l->kind][j];
            if (!name) continue;
            if (byId(l->kind)) {
                keyFields.push_back(data::FieldDef::data(QLatin1String(name), data::FieldType::Integer));
            } else {
                const data::Field& shown = grid.FieldByName(QLatin1String(kGridFields[l->kind][j]));
                keyFields.push_back(data::FieldDef::data(QLatin1String(name), data::FieldType::String, shown.Def().size));
            }
        }
        keyFieldsOfLevel.push_back(int(keyFields.size()));
    }
    const QStringList amounts =
        budget_ ? gridAmounts(true) : gridAmounts(false) + QStringList{QStringLiteral("ZWIEKSZENIE"), QStringLiteral("ZMNIEJSZENIE")};
    std::vector<int> gridColumns;
    for (const QString& f : gridAmounts(budget_)) gridColumns.push_back(grid.FieldByName(f).Index());
    auto fieldsOf = [&](int k) {
        std::vector<data::FieldDef> f(keyFields.begin(), keyFields.begin() + (k == 0 ? 0 : keyFieldsOfLevel[size_t(k - 1)]));
        for (const QString& a : amounts) f.push_back(data::FieldDef::data(a, data::FieldType::Float));
        return f;
    };
    const size_t keyCount = keyFields.size(), width = keyCount + size_t(amounts.size());

    // The upper levels' cells of a row, for a summed level's row: its keys' texts by the numbers
    // its columns give them (asked once a text), its ids by value.
    constexpr std::uint32_t kNotAsked = std::numeric_limits<std::uint32_t>::max();
    std::vector<QVariant> values(width);
    std::vector<const QVariant*> cells(width);
    std::vector<std::uint32_t> textNumbers(width);
    std::vector<QVariant> texts(width);
    auto cellsOf = [&](size_t r, data::PackedRows& store, std::vector<std::vector<std::uint32_t>>& numbersOf, size_t keys) {
        size_t f = 0;
        for (size_t k = 0; k < levels_.size() && f < keys; ++k) {
            const TLevel& l = *levels_[k];
            const std::uint32_t value = l.valueAt[keys_[r * levels_.size() + k]];
            if (byId(l.kind)) {
                values[f] = l.ids[value] == kNullId ? QVariant() : QVariant(int(l.ids[value]));
                cells[f] = values[f].isValid() ? &values[f] : nullptr;
                textNumbers[f] = 0;
                ++f;
                continue;
            }
            for (int j = 0; j < 2 && l.texts[size_t(j)]; ++j, ++f) {
                const std::uint32_t id = j == 0 ? l.first(value) : l.second(value);
                textNumbers[f] = 0;
                if (id == kNullText) {
                    cells[f] = nullptr;
                    continue;
                }
                const QString& shown = l.texts[size_t(j)]->shown[id];
                std::vector<std::uint32_t>& known = numbersOf[f];
                if (known.size() <= id) known.resize(l.texts[size_t(j)]->shown.size(), kNotAsked);
                if (known[id] == kNotAsked) known[id] = store.textNumberOf(int(f), shown);
                textNumbers[f] = known[id];
                texts[f] = shown;
                cells[f] = &texts[f];
            }
        }
    };

    // The master, column by column: each level's keys from the values of its rows, the amounts
    // read from the grid's rows, and in change mode the change split as the window's totals count it.
    data::PackedRows master{int(width)};
    master.addMissingRows(rows);
    const size_t words = (rows + 63) / 64;
    // Where the master's rows are the store's in its order, a column of the grid that holds the
    // master's values as they stand is taken whole.
    bool inOrder = gridStore_ != nullptr && gridStore_->size() >= rows;
    inOrder = inOrder && order_.empty();
    {
        size_t f = 0;
        for (size_t k = 0; k < levels_.size(); ++k) {
            const TLevel& l = *levels_[k];
            if (byId(l.kind)) {
                std::vector<std::int32_t> ids(rows);
                std::vector<std::uint64_t> has(words);
                for (size_t r = 0; r < rows; ++r) {
                    const qint64 id = l.ids[l.valueAt[keys_[r * levels_.size() + k]]];
                    if (id == kNullId) continue;
                    ids[r] = std::int32_t(id);
                    has[r >> 6] |= std::uint64_t(1) << (r & 63);
                }
                master.putWholes(int(f++), std::move(ids), std::move(has));
                continue;
            }
            for (int j = 0; j < 2 && l.texts[size_t(j)]; ++j, ++f) {
                if (inOrder && l.texts[size_t(j)]->asStored) {
                    master.putColumnOf(int(f), *gridStore_, grid.FieldByName(QLatin1String(kGridFields[l.kind][j])).Index());
                    continue;
                }
                std::vector<std::uint32_t> numbers(rows);
                for (size_t r = 0; r < rows; ++r) {
                    const std::uint32_t value = l.valueAt[keys_[r * levels_.size() + k]];
                    numbers[r] = j == 0 ? l.first(value) : l.second(value);
                }
                master.putTexts(int(f), l.texts[size_t(j)]->shown, numbers);
            }
        }
    }
    const size_t amountCount = size_t(amounts.size());
    {
        // The grid's amounts: taken whole where they are the store's reals (or it never held any),
        // else read row by row.
        std::vector<size_t> readRows;
        std::vector<std::vector<double>> amountOf(gridColumns.size());
        std::vector<std::vector<std::uint64_t>> amountHas(gridColumns.size());
        data::PackedRows::RealCells cells;
        for (size_t i = 0; i < gridColumns.size(); ++i) {
            if (inOrder && (gridStore_->neverHeld(gridColumns[i]) || gridStore_->realCells(gridColumns[i], cells))) {
                master.putColumnOf(int(keyCount + i), *gridStore_, gridColumns[i]);
                continue;
            }
            readRows.push_back(i);
            amountOf[i].resize(rows);
            amountHas[i].resize(words);
        }
        std::vector<TRealColumn> columnsRead(gridColumns.size());
        for (size_t i = 0; i < gridColumns.size(); ++i) columnsRead[i].field = gridColumns[i];
        if (!readRows.empty()) {
            for (size_t r = 0; r < rows; ++r) {
                const size_t gridRow = order_.empty() ? r : order_[r];
                const data::DataSet::RowInPlace p = grid.InPlaceAt(int(gridRow));
                for (size_t i : readRows)
                    if (columnsRead[i].read(grid, p, int(gridRow), amountOf[i][r])) amountHas[i][r >> 6] |= std::uint64_t(1) << (r & 63);
            }
            for (size_t i : readRows) master.putReals(int(keyCount + i), std::move(amountOf[i]), std::move(amountHas[i]));
        }
    }
    if (!budget_) {
        // The change split as the window's totals count it: the increases and the decreases.
        const int change = int(keyCount);
        std::vector<double> up(rows), down(rows);
        for (size_t r = 0; r < rows; ++r) {
            double v = 0;
            if (!master.realAt(r, change, v)) continue;
            up[r] = v > 0 ? v : 0.0;
            down[r] = v < 0 ? 0 - v : 0.0;
        }
        // Every row holds both.
        std::vector<std::uint64_t> all(words, ~std::uint64_t(0));
        if (rows % 64) all[words - 1] = (std::uint64_t(1) << (rows % 64)) - 1;
        const size_t split = keyCount + gridColumns.size();
        master.putReals(int(split), std::move(up), all);
        master.putReals(int(split + 1), std::move(down), std::move(all));
    }
    // The master's amounts, read in place by the walk below (null: a column without values).
    std::vector<data::PackedRows::RealCells> amountCells(amountCount);
    for (size_t i = 0; i < amountCount; ++i)
        if (!master.realCells(int(keyCount + i), amountCells[i])) amountCells[i] = {};

    // The levels summed from the master's rows, in one walk down them: a group ends where a key
    // of its level or of one before it changes. Sums as a statement's: the first amount, then
    // each added to it; null where a group has none. A sum starts at -0, to which every amount
    // adds as itself (a 0 or -0 too), and a row without an amount adds -0, which changes no sum:
    // the same bits as taking the first amount, without a test a row.
    constexpr size_t kAmounts = 4;
    if (amountCount > kAmounts) throw std::logic_error("more amounts than a summed row holds");
    struct TSummed {
        int k = 0;
        std::vector<data::FieldDef> fields;
        data::PackedRows rows;
        std::vector<std::vector<std::uint32_t>> numbers;
        std::array<double, kAmounts> sums{-0.0, -0.0, -0.0, -0.0};
        unsigned has = 0;  // a bit per amount
        size_t first = 0;
        bool open = false;
    };
    std::vector<TSummed> summed;
    for (int k = levels - 1; k >= std::max(summedFrom, 0); --k) {
        if (Answered(k)) continue;
        TSummed s;
        s.k = k;
        s.fields = fieldsOf(k);
        s.rows.reset(int(s.fields.size()));
        s.rows.reserve(k == 0 ? 1 : groupCounts_[size_t(k)]);
        s.numbers.resize(s.fields.size());
        summed.push_back(std::move(s));
    }
    const std::vector<data::FieldDef> masterFields = fieldsOf(levels);
    auto flush = [&](TSummed& s) {
        const size_t keys = s.k == 0 ? 0 : size_t(keyFieldsOfLevel[size_t(s.k - 1)]);
        cellsOf(s.first, s.rows, s.numbers, keys);
        for (size_t i = 0; i < amountCount; ++i) {
            values[keys + i] = s.sums[i];
            cells[keys + i] = (s.has >> i) & 1 ? &values[keys + i] : nullptr;
            textNumbers[keys + i] = 0;
        }
        s.rows.add(cells.data(), textNumbers.data(), keys + amountCount);
        s.sums.fill(-0.0);
        s.has = 0;
    };
    for (size_t r = 0; r < rows; ++r) {
        // The first level whose key differs from the row before.
        const size_t d = split_[r];
        std::array<double, kAmounts> rowAmounts{-0.0, -0.0, -0.0, -0.0};
        unsigned rowHas = 0;
        for (size_t i = 0; i < amountCount; ++i) {
            const data::PackedRows::RealCells& c = amountCells[i];
            if (!c.has || !c.holds(r)) continue;
            rowHas |= 1u << i;
            rowAmounts[i] = c.values[r];
        }
        for (TSummed& s : summed) {
            if (s.k > 0 && (r == 0 || int(d) < s.k)) {
                if (s.open) flush(s);
                s.first = r;
                s.open = true;
            }
            if (s.k == 0 && !s.open) {
                s.first = r;
                s.open = true;
            }
            for (size_t i = 0; i < kAmounts; ++i) s.sums[i] += rowAmounts[i];
            s.has |= rowHas;
        }
    }
    level(levels).OpenRows(masterFields, master);
    for (TSummed& s : summed) {
        if (s.open) flush(s);
        else if (s.k == 0) {
            // The totals of no rows: one row of nulls.
            std::vector<QVariant> none(s.fields.size());
            s.rows.add(none);
        }
        level(s.k).OpenRows(s.fields, s.rows);
    }
    // The levels answered by the master.
    for (int k = levels - 1; k >= std::max(summedFrom, 1); --k)
        if (Answered(k)) level(k).OpenAnsweredBy(fieldsOf(k), level(levels));
}

bool TStanDPrintRows::SumDocument(const data::DataSet& document, int from, std::vector<TStanDGroupSums>& sums, TStanDGroupSums* total,
                                  std::vector<char>& follows)
{
    follows.assign(levels_.size() + 1, 0);
    if (!document.Active() || document.Filtered()) return false;
    const data::Field* amountField = document.FindField("WARTOSC");
    if (!amountField) return false;
    TKeyReader reader(document, false);
    if (!reader.prepare(levels_)) return false;
    TRealColumn amount;
    amount.field = amountField->Index();
    const size_t levels = levels_.size();
    const int rows = document.RecordCount();

    // The master's rows and the document's rows, both in the print's order, walked together: a
    // row of the same keys as a master row adds to that row's group of each level. A row no master
    // row shows adds to no figure, the total neither.
    const size_t masterRows = MasterRows();
    const size_t first = size_t(std::max(from, 1));
    std::vector<size_t> groups;  // of master row m
    size_t m = 0;
    // Each group's rows come one after another (both walks go forward in one order), so that a
    // group's sum is made where its rows come, in their order, and handed over once: the same
    // figure as adding each row to the group.
    constexpr size_t kNoGroup = std::numeric_limits<size_t>::max();
    std::vector<size_t> pendingGroup;
    std::vector<double> pendingSum;
    double totalSum = 0;
    bool totalHas = false;
    auto start = [&] {
        for (size_t k = first; k < levels; ++k) follows[k] = Answered(int(k));
        groups.assign(levels + 1, 0);
        m = 0;
        pendingGroup.assign(levels + 1, kNoGroup);
        pendingSum.assign(levels + 1, 0.0);
        totalHas = false;
    };
    auto addTo = [&](size_t k, size_t group, double value) {
        if (pendingGroup[k] == group) {
            pendingSum[k] += value;
            return;
        }
        if (pendingGroup[k] != kNoGroup) sums[k].AddReal(pendingGroup[k], pendingSum[k]);
        pendingGroup[k] = group;
        pendingSum[k] = value;
    };
    auto finish = [&] {
        for (size_t k = 0; k <= levels; ++k)
            if (pendingGroup[k] != kNoGroup) sums[k].AddReal(pendingGroup[k], pendingSum[k]);
        if (total && totalHas) total->AddReal(0, totalSum);
    };
    auto toTotal = [&](double value) {
        if (totalHas) {
            totalSum += value;
        } else {
            totalSum = value;
            totalHas = true;
        }
    };
    auto add = [&](const std::uint32_t* b, double value) {
        if (first > levels) {
            toTotal(value);
            return;
        }
        // Past the master rows before the document's row; `here` the levels they share.
        size_t here = 0;
        while (m < masterRows) {
            const std::uint32_t* a = &keys_[m * levels];
            here = 0;
            while (here < levels && a[here] == b[here]) ++here;
            if (here == levels || a[here] > b[here]) break;
            ++m;
            if (m < masterRows) {
                for (size_t k = size_t(split_[m]) + 1; k <= levels; ++k) ++groups[k];
            } else {
                here = 0;
            }
        }
        // A group's figure and the total count exactly the master rows they stand over.
        if (here != levels) return;
        // The master row of the same keys: its groups.
        toTotal(value);
        for (size_t k = first; k <= levels; ++k)
            if (!follows[k]) addTo(k, groups[k], value);
    };

    // A document's grid stands in the print's order of its keys: its rows are added as they are
    // read. Where a row stands before the one before it, the sums start again from the rows put
    // in that order.
    start();
    bool ordered = true;
    const data::PackedRows* store = storeInOrder(document);
    if (store && reader.storedColumns(*store)) {
        // Read a block of rows at a time, column by column.
        constexpr size_t kBlock = 1024;
        std::vector<std::uint32_t> block((kBlock + 1) * levels);
        std::uint32_t* const keys = block.data() + levels;  // the row before a block's first stands before it
        for (size_t at = 0; at < size_t(rows) && ordered; at += kBlock) {
            const size_t count = std::min(kBlock, size_t(rows) - at);
            reader.readStored(*store, at, count, keys);
            for (size_t i = 0; i < count; ++i) {
                const std::uint32_t* row = keys + i * levels;
                if (at + i > 0 && std::lexicographical_compare(row, row + levels, row - levels, row)) {
                    ordered = false;
                    break;
                }
                double value = 0;
                const int r = int(at + i);
                if (amount.read(document, data::DataSet::RowInPlace{store, at + i, 0}, r, value)) add(row, value);
            }
            std::copy_n(keys + (count - 1) * levels, levels, block.data());
        }
    } else {
        std::vector<std::uint32_t> row(levels), last(levels);
        for (int r = 0; r < rows && ordered; ++r) {
            const data::DataSet::RowInPlace p = document.InPlaceAt(r);
            reader.read(r, p, row.data());
            if (r > 0 && std::lexicographical_compare(row.begin(), row.end(), last.begin(), last.end())) {
                ordered = false;
                break;
            }
            row.swap(last);
            double value = 0;
            if (amount.read(document, p, r, value)) add(last.data(), value);
        }
    }
    if (ordered) {
        finish();
        return true;
    }

    start();
    for (size_t k = first; k <= levels; ++k)
        if (!follows[k]) sums[k].Reset(GroupCount(k));
    if (total) total->Reset(1);
    std::vector<std::uint32_t> keys;
    if (!readKeys(document, false, keys)) return false;
    std::vector<std::uint32_t> order = sortedOrder(keys, size_t(rows));
    if (order.empty()) {
        order.resize(size_t(rows));
        std::iota(order.begin(), order.end(), 0u);
    }
    for (std::uint32_t r : order) {
        double value = 0;
        if (amount.read(document, document.InPlaceAt(int(r)), int(r), value)) add(&keys[size_t(r) * levels], value);
    }
    finish();
    return true;
}

}  // namespace tarvo::analysis
