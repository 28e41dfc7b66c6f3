#pragma once
// What the dataset's own source files share (DataSet.cpp and the DataSet*.cpp beside it): the
// hashing of keys and names, the unique index, the rows' memory, the index of a field range, the
// link that follows a master and the scope of a calculated or filtered row. Only those files
// include it.

#include "platform/data/DataSet.h"
#include "platform/data/PackedRows.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace tarvo::data {

namespace detail {

// A cell written and emptied in place, without the calls into Qt that making, comparing and
// destroying a QVariant takes: for the few types a field stores that QVariant keeps inside itself.
template <typename T>
inline int typeIdFor()
{
    if constexpr (std::is_same_v<T, tarvo::Decimal>) return qMetaTypeId<tarvo::Decimal>();
    else return QMetaType::fromType<T>().id();
}

// Sets a cell's type and flags field by field: a Private made aside and copied in is written as
// two halves and read back whole, which stalls the copy.
inline void setCellType(QVariant::Private& d, const QtPrivate::QMetaTypeInterface* type, bool null)
{
    if (!type) std::memset(&d.data, 0, sizeof d.data);  // as an empty QVariant holds
    d.is_shared = 0;
    d.is_null = null ? 1 : 0;
    d.packedType = quintptr(type) >> 2;
}

template <typename T>
inline bool sameHeld(const T& a, const T& b)
{
    if constexpr (std::is_same_v<T, double>) return !(a < b) && !(b < a);  // as compareValues
    else if constexpr (std::is_same_v<T, tarvo::Decimal>) return a.units() == b.units() && a.scale() == b.scale();
    else return a == b;
}

// Puts `value` into `cell` unless the cell holds an equal value of its type already; whether the
// cell changed. A cell without a value (an invalid QVariant) takes it in place, as does a cell
// holding a value of the same type; any other cell is compared and swapped as a value.
template <typename T>
inline bool putInCell(QVariant& cell, const T& value)
{
    static_assert(QVariant::Private::CanUseInternalSpace<T>);
    QVariant::Private& d = cell.data_ptr();
    if (!d.typeInterface()) {
        setCellType(d, QMetaType::fromType<T>().iface(), false);
        new (&d.data.data) T(value);
        return true;
    }
    if (!d.is_shared && !d.is_null && d.typeId() == typeIdFor<T>()) {
        T& held = *reinterpret_cast<T*>(&d.data.data);
        if (sameHeld(held, value)) return false;
        held = value;
        return true;
    }
    QVariant v = QVariant::fromValue(value);
    if (typeIdOf(cell) == typeIdOf(v) && compareValues(cell, v) == 0 && isNullValue(cell) == isNullValue(v)) return false;
    cell.swap(v);
    return true;
}

// Empties a cell (an invalid QVariant after it), in place for the types a field stores.
inline void clearCell(QVariant& cell)
{
    QVariant::Private& d = cell.data_ptr();
    if (!d.typeInterface()) return;
    if (!d.is_shared) {
        const int type = d.typeId();
        switch (type) {
        case QMetaType::QString: reinterpret_cast<QString*>(&d.data.data)->~QString(); [[fallthrough]];
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::Bool: setCellType(d, nullptr, true); return;
        default:
            if (type == qMetaTypeId<tarvo::Decimal>()) {
                setCellType(d, nullptr, true);
                return;
            }
        }
    }
    cell = QVariant();
}

// The hash of a key of several values (a unique index's, a lookup's): each value hashed on its own,
// seeded by its place in the key, and the hashes put together, so that the values of a key are
// hashed side by side rather than each after the one before it.
inline size_t keyPartSeed(size_t place) { return size_t(0x9E3779B97F4A7C15ull * (place + 1)); }
inline size_t addKeyPart(size_t h, size_t part) { return h * 31 + part; }

inline size_t hashKeys(const QVariant* v, const std::vector<int>& keys)
{
    size_t h = 0;
    for (size_t i = 0; i < keys.size(); ++i) h = addKeyPart(h, hashValue(v[keys[i]], keyPartSeed(i)));
    return h;
}

// Field names compare without regard to case, character by character, so that a name is found
// without building an upper-case copy of it.
inline char16_t foldCase(char16_t c)
{
    if (c >= 0x80) return QChar(c).toUpper().unicode();
    return char16_t(c - ((unsigned(c) - u'a' < 26u) << 5));
}

inline size_t addFolded(size_t h, char16_t c) { return h * 31 + foldCase(c); }
inline size_t finishHash(size_t h) { return (h * 0x9e3779b97f4a7c15ULL) >> 24; }

template <typename Chars>  // QStringView or QLatin1String
inline size_t foldedHash(Chars name)
{
    size_t h = 0;
    for (qsizetype i = 0; i < name.size(); ++i) h = addFolded(h, name.at(i).unicode());
    return finishHash(h);
}

inline bool writtenAs(const QString& fieldName, const char* name)
{
    for (const QChar c : fieldName)
        if (c.unicode() != static_cast<unsigned char>(*name++)) return false;  // NUL ends it as well
    return *name == 0;
}

template <typename Chars>
inline bool sameName(const QString& fieldName, Chars name)
{
    if (fieldName.size() != name.size()) return false;
    if (fieldName == name) return true;  // as written, the usual case
    for (qsizetype i = 0; i < name.size(); ++i)
        if (foldCase(fieldName.at(i).unicode()) != foldCase(name.at(i).unicode())) return false;
    return true;
}

inline QStringList splitNames(const QString& names)
{
    QStringList out;
    for (const QString& part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) out << part.trimmed();
    return out;
}



// The kinds of stored values that compare equal (compareValues) only among themselves, each
// hashed so that equal values share their hash. A value of another kind, or values of two kinds
// in one key field, leave the field range to test every row.
enum class KeyKind : char { Null, Text, Whole, Decimal, Real, Date, DateTime, Time, Bytes, Other };

inline KeyKind keyKindOf(const QVariant& v)
{
    if (isNullValue(v)) return KeyKind::Null;
    switch (typeIdOf(v)) {
    case QMetaType::QString: return KeyKind::Text;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool: return KeyKind::Whole;
    case QMetaType::Double: return std::isnan(*static_cast<const double*>(v.constData())) ? KeyKind::Other : KeyKind::Real;
    case QMetaType::QDate: return KeyKind::Date;
    case QMetaType::QDateTime: return KeyKind::DateTime;
    case QMetaType::QTime: return KeyKind::Time;
    case QMetaType::QByteArray: return KeyKind::Bytes;
    default: return v.typeId() == qMetaTypeId<tarvo::Decimal>() ? KeyKind::Decimal : KeyKind::Other;
    }
}

inline size_t keyHash(KeyKind kind, const QVariant& v, size_t seed)
{
    switch (kind) {
    case KeyKind::Text: return qHash(*static_cast<const QString*>(v.constData()), seed);
    case KeyKind::Whole: return qHash(v.toLongLong(), seed);
    case KeyKind::Decimal: {
        // 1.50 and 1.5 are equal: the hash is of the value without its trailing zeros.
        const tarvo::Decimal d = v.value<tarvo::Decimal>();
        qint64 units = d.units();
        int scale = d.scale();
        while (scale > 0 && units % 10 == 0) {
            units /= 10;
            --scale;
        }
        return qHash(units, seed * 31 + size_t(scale));
    }
    case KeyKind::Real: {
        const double d = *static_cast<const double*>(v.constData());
        return qHash(d == 0 ? 0.0 : d, seed);  // -0 equals 0
    }
    case KeyKind::Date: return qHash(v.toDate().toJulianDay(), seed);
    case KeyKind::DateTime: return qHash(v.toDateTime().toMSecsSinceEpoch(), seed);
    case KeyKind::Time: return qHash(v.toTime().msecsSinceStartOfDay(), seed);
    case KeyKind::Bytes: return qHash(v.toByteArray(), seed);
    default: return seed;
    }
}


}  // namespace detail

using namespace detail;

// Rows by the hash of their key, open-addressed with linear probing: a search reads one run of
// neighbouring slots, and adding a row allocates nothing until the table grows.
struct DataSet::UniqueIndex {
    struct Slot {
        size_t hash = 0;
        Row* row = nullptr;  // null: free
    };
    QString name;
    std::vector<int> fields;
    bool dataOnly = false;    // ofDataOnly(), as the index was made
    // A bit per key field where every one is among the first 64 fields (0 otherwise), and each
    // place's seed of the key hash (keyPartSeed), for hashEntered: known when the index is made.
    std::uint64_t fieldBits = 0;
    std::vector<size_t> seeds;
    void knowFields()
    {
        fieldBits = 0;
        seeds.clear();
        for (size_t i = 0; i < fields.size(); ++i) seeds.push_back(keyPartSeed(i));
        for (int f : fields) {
            if (f < 0 || f >= 64) {
                fieldBits = 0;
                return;
            }
            fieldBits |= std::uint64_t(1) << f;
        }
    }
    std::vector<Slot> table;  // a power of two, at most half taken
    size_t count = 0;
    size_t posted = 0;  // key hash of the row being posted, from its check to its entry
    // The free slot that ended the check's search for the posted key: the slot its entry takes
    // while the index is as the check left it (`changes` as at `postedAt`).
    size_t postedSlot = 0;
    std::uint64_t postedAt = ~std::uint64_t(0);
    std::uint64_t changes = 0;  // grows with every entry and removal

    size_t hash(const QVariant* v) const { return hashKeys(v, fields); }
    // The same of a row of `ds`, packed or not.
    size_t hash(const DataSet& ds, const Row* row) const { return hashOf(ds, row, fields); }
    // The hash of the posted row: hashEntered for the row being entered, hash() out of line for any other.
    size_t hashPosted(const DataSet& ds, const Row* row) const
    {
        if (row == ds.entering_) return hashEntered(ds, row);
        return [](const UniqueIndex& ix, const DataSet& ds, const Row* row) __attribute__((noinline)) { return ix.hash(ds, row); }(*this, ds, row);
    }
    // The hash of the values of `keys` in a row, wherever the row holds them (as hashKeys()).
    static size_t hashOf(const DataSet& ds, const Row* row, const std::vector<int>& keys)
    {
        if (row->packed < 0) return hashKeys(row->v.data(), keys);
        // The store, the row's place and the key read once, held while the cells are hashed.
        const PackedRows& packed = *ds.packed_;
        const size_t at = size_t(row->packed);
        const int* const key = keys.data();
        const size_t count = keys.size();
        size_t h = 0;
        for (size_t i = 0; i < count; ++i) h = addKeyPart(h, packed.hashCell(at, key[i], keyPartSeed(i)));
        return h;
    }
    // The same of the row being entered (DataSet::entering_, packed): a cell whose key word was
    // kept as it was written is hashed from that word, any other read where it stands. A key
    // whose every cell was written so (the usual case) is hashed here from its words alone.
    size_t hashEntered(const DataSet& ds, const Row* row) const
    {
        const std::uint64_t known = ds.enteredKnown_;
        const size_t count = fields.size();
        if (fieldBits == 0 || (known & fieldBits) != fieldBits || seeds.size() != count) return hashEnteredMixed(ds, row);
        const std::uint64_t* words = ds.enteredWords_.data();
        const int* const key = fields.data();
        const size_t* const seed = seeds.data();
        size_t h = 0;
        for (size_t i = 0; i < count; ++i) h = addKeyPart(h, wholeKeyHash(words[key[i]], seed[i]));
        return h;
    }
    // hashEntered of a key with a cell not written so.
    __attribute__((noinline)) size_t hashEnteredMixed(const DataSet& ds, const Row* row) const
    {
        const PackedRows& packed = *ds.packed_;
        const size_t at = size_t(row->packed);
        const std::uint64_t known = ds.enteredKnown_;
        const std::uint64_t* words = ds.enteredWords_.data();
        const int* const key = fields.data();
        const size_t count = fields.size();
        size_t h = 0;
        for (size_t i = 0; i < count; ++i) {
            const int f = key[i];
            const size_t seed = keyPartSeed(i);
            h = addKeyPart(h, f < 64 && ((known >> f) & 1) ? wholeKeyHash(words[f], seed) : packed.hashCell(at, f, seed));
        }
        return h;
    }
    bool same(const QVariant* a, const QVariant* b) const
    {
        for (int f : fields)
            if (compareValues(a[f], b[f]) != 0) return false;
        return true;
    }
    // Whether two rows of `ds` hold the same key, each wherever it holds its values.
    bool same(const DataSet& ds, const Row* a, const Row* b) const
    {
        if (a->packed < 0 && b->packed < 0) return same(a->v.data(), b->v.data());
        for (int f : fields) {
            if (a->packed >= 0 && b->packed >= 0) {
                const int told = ds.packed_->sameInPlace(size_t(a->packed), f, *ds.packed_, size_t(b->packed), f);
                if (told == 0) return false;
                if (told == 1) continue;
            }
            if (compareValues(ds.cellOf(a, f), ds.cellOf(b, f)) != 0) return false;
        }
        return true;
    }
    // A row of `ds` other than `row` with the key of `row`, whose hash is `h`; where there is none,
    // the slot where the search ended is kept for the entry of the posted key.
    Row* find(const DataSet& ds, size_t h, const Row* row)
    {
        if (table.empty()) return nullptr;
        const size_t mask = table.size() - 1;
        size_t i = h & mask;
        for (; table[i].row; i = (i + 1) & mask) {
            const Row* r = table[i].row;
            if (table[i].hash != h || r == row) continue;
            if (same(ds, r, row)) return table[i].row;
        }
        postedSlot = i;
        postedAt = changes;
        return nullptr;
    }
    // Whether the key is of data fields only, so that a row's key hash may be taken before its
    // computed fields are filled.
    bool ofDataOnly(const DataSet& ds) const
    {
        for (int f : fields)
            if (ds.fields_[size_t(f)]->Kind() != FieldKind::Data) return false;
        return true;
    }
    // Starts reading the slot a search for `h` begins at. In a large index that slot is a read
    // from main memory, which the work done before the search then hides.
    void fetchAhead(size_t h) const
    {
        if (table.empty()) return;
        const Slot* slot = table.data() + (h & (table.size() - 1));
#if defined(__GNUC__) && defined(__x86_64__)
        asm volatile("prefetcht0 %0" : : "m"(*slot));  // the compiler's own prefetch is dropped as dead code here
#else
        __builtin_prefetch(slot);
#endif
    }
    // Enters the posted row under the hash its check found free, in the slot where that search
    // ended when nothing entered or left the index since and it needs no more room.
    void addPosted(Row* row)
    {
        if (postedAt == changes && hasRoom() && postedSlot < table.size() && !table[postedSlot].row) {
            table[postedSlot] = Slot{posted, row};
            ++count;
            ++changes;
            return;
        }
        add(posted, row);
    }
    bool hasRoom() const { return 2 * (count + 1) <= table.size(); }
    void add(size_t h, Row* row)
    {
        ++changes;
        if (2 * (count + 1) > table.size()) {
            std::vector<Slot> old(std::max<size_t>(64, 2 * table.size()));
            old.swap(table);
            for (const Slot& s : old)
                if (s.row) place(s);
        }
        place(Slot{h, row});
        ++count;
    }
    void remove(size_t h, const Row* row)
    {
        ++changes;
        if (table.empty()) return;
        const size_t mask = table.size() - 1;
        size_t i = h & mask;
        for (; table[i].row != row; i = (i + 1) & mask)
            if (!table[i].row) return;
        // The table after the hole whose home is not between it and them move into it, so that no
        // search stops short of them.
        for (size_t j = (i + 1) & mask; table[j].row; j = (j + 1) & mask) {
            const size_t home = table[j].hash & mask;
            if (i <= j ? (i < home && home <= j) : (i < home || home <= j)) continue;
            table[i] = table[j];
            i = j;
        }
        table[i] = Slot{};
        --count;
    }
    void clear()
    {
        ++changes;
        table.clear();
        count = 0;
    }

private:
    void place(const Slot& s)
    {
        const size_t mask = table.size() - 1;
        size_t i = s.hash & mask;
        while (table[i].row) i = (i + 1) & mask;
        table[i] = s;
    }
};

// Blocks for rows and their values: the few sizes a dataset needs, cut from slabs and kept on free
// lists. The general heap serves hundreds of thousands of such blocks slowly once it is
// fragmented; slabs of this size stay on its heap, whose memory is used again rather than mapped
// anew for every table.
class DataSet::RowMemory : public std::pmr::memory_resource {
public:
    ~RowMemory() override { release(); }
    // Gives every slab back; no block may still be in use.
    void release()
    {
        for (void* slab : slabs_) ::operator delete(slab);
        slabs_.clear();
        pools_.clear();
    }

private:
    static constexpr size_t kSlab = 64 * 1024;
    static constexpr size_t kLargest = kSlab / 4;
    struct Pool {
        size_t size = 0;
        void* free = nullptr;  // each free block holds the next
        char* next = nullptr;  // the rest of the newest slab
        char* end = nullptr;
    };

    static size_t blockSize(size_t bytes) { return (std::max(bytes, sizeof(void*)) + 7) & ~size_t(7); }
    static bool own(size_t bytes, size_t alignment) { return bytes <= kLargest && alignment <= 8; }
    Pool& pool(size_t size)
    {
        for (Pool& p : pools_)
            if (p.size == size) return p;
        pools_.push_back(Pool{size});
        return pools_.back();
    }
    void* do_allocate(size_t bytes, size_t alignment) override
    {
        if (!own(bytes, alignment)) return ::operator new(bytes, std::align_val_t(alignment));
        return take(pool(blockSize(bytes)));
    }
    void* take(Pool& p)
    {
        if (void* block = p.free) {
            p.free = *static_cast<void**>(block);
            return block;
        }
        if (p.end - p.next < std::ptrdiff_t(p.size)) {
            slabs_.push_back(::operator new(kSlab));
            p.next = static_cast<char*>(slabs_.back());
            p.end = p.next + kSlab;
        }
        void* block = p.next;
        p.next += p.size;
        return block;
    }
    void do_deallocate(void* block, size_t bytes, size_t alignment) override
    {
        if (!own(bytes, alignment)) return ::operator delete(block, std::align_val_t(alignment));
        Pool& p = pool(blockSize(bytes));
        *static_cast<void**>(block) = p.free;
        p.free = block;
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

public:
    // A block of a row's size, as allocate() gives it, without the virtual call and the search
    // among the pools: the rows' pool is remembered by its place.
    void* takeRowBlock()
    {
        constexpr size_t size = (std::max(sizeof(Row), sizeof(void*)) + 7) & ~size_t(7);
        static_assert(size <= kLargest && alignof(Row) <= 8);
        if (rowPool_ >= pools_.size() || pools_[rowPool_].size != size) {
            pool(size);
            for (rowPool_ = 0; pools_[rowPool_].size != size; ++rowPool_) {
            }
        }
        return take(pools_[rowPool_]);
    }

    // A row's place among the packed rows: `packed` from 0 on while its values are there; -1 for
    // a row that never had one; -2 - place for a row unpacked for an edit, whose place waits for it.
    static qint64 placeOf(const Row* row) { return row->packed >= 0 ? row->packed : row->packed <= -2 ? -2 - row->packed : -1; }

    // Moves a row's values into the packed columns (into its own place, where it has one) when
    // the dataset keeps its rows packed; the row keeps no values of its own then.
    static void pack(DataSet& ds, Row* row)
    {
        if (!row || row->packed >= 0 || !ds.packing()) return;
        const size_t fields = ds.fields_.size();
        if (row->v.size() != fields) return;
        if (!ds.packed_) ds.packed_ = std::make_unique<PackedRows>(int(fields));
        if (ds.packed_->columnCount() != int(fields)) return;
        const qint64 place = placeOf(row);
        if (place >= 0) {
            for (size_t f = 0; f < fields; ++f) ds.packed_->set(size_t(place), int(f), row->v[f]);
            row->packed = place;
        } else {
            row->packed = qint64(ds.packed_->add(row->v.data(), fields));
        }
        // Its cells, emptied in place, wait for the next new row; the block of a second row packed
        // before that goes back to the pool.
        for (QVariant& cell : row->v) clearCell(cell);
        if (ds.spareCells_.empty()) ds.spareCells_.swap(row->v);
        else row->v.release();
    }

private:
    std::vector<Pool> pools_;
    std::vector<void*> slabs_;
    size_t rowPool_ = 0;  // the place of the rows' pool in pools_, once it is there
};

// The rows of a field range by the hash of their detail fields, each list in the order of all
// rows, so that a move of the master reads only the rows of its key instead of every row. It
// belongs to one version of the rows: any change of a row or of their order makes it stale, and
// it is built again at the second view of an unchanged version (a dataset edited between the
// moves of its master keeps testing every row, as it did). Rows with a null key field are left
// out: a null never equals a key value, and a key with a null is answered by testing every row.
struct DataSet::RangeIndex {
    quint64 version = ~0ULL;
    bool built = false;
    bool usable = false;
    std::vector<int> fields;
    std::vector<KeyKind> kinds;  // per field: the one kind of its values (Null: every row null)
    std::unordered_map<size_t, std::vector<Row*>> rows;

    void build(const DataSet& ds, const std::vector<Row*>& order, const std::vector<int>& keyFields)
    {
        built = true;
        usable = true;
        fields = keyFields;
        kinds.assign(fields.size(), KeyKind::Null);
        rows.clear();
        for (Row* r : order) {
            size_t h = 0;
            bool anyNull = false;
            for (size_t i = 0; i < fields.size(); ++i) {
                const QVariant v = ds.cellOf(r, fields[i]);
                const KeyKind k = keyKindOf(v);
                if (k == KeyKind::Null) {
                    anyNull = true;
                    continue;
                }
                if (k == KeyKind::Other || (kinds[i] != KeyKind::Null && kinds[i] != k)) {
                    usable = false;
                    rows.clear();
                    return;
                }
                kinds[i] = k;
                h = keyHash(k, v, h * 31 + 7);
            }
            if (!anyNull) rows[h].push_back(r);
        }
    }
    // The rows that may hold `key` (each still to be compared), or null when the index cannot tell.
    const std::vector<Row*>* find(const std::vector<QVariant>& key) const
    {
        static const std::vector<Row*> none;
        if (!usable || key.size() != fields.size()) return nullptr;
        size_t h = 0;
        for (size_t i = 0; i < key.size(); ++i) {
            const KeyKind k = keyKindOf(key[i]);
            if (k == KeyKind::Null || k == KeyKind::Other) return nullptr;
            if (kinds[i] == KeyKind::Null) return &none;  // no row has a value there
            if (kinds[i] != k) return nullptr;
            h = keyHash(k, key[i], h * 31 + 7);
        }
        const auto it = rows.find(h);
        return it == rows.end() ? &none : &it->second;
    }
};

// Follows the master's current row for a detail dataset.
class DataSet::MasterLink : public DataLink {
public:
    explicit MasterLink(DataSet* detail) : detail_(detail) {}
    void dataSetChanged() override { refresh(); }
    void scrolled() override { refresh(); }
    void recordChanged(int field) override
    {
        if (detail_->rangePending_) return;  // it reads the master's values when it is read
        if (field >= 0 && detail_->master_->FieldAt(field).Kind() != FieldKind::Data) return;
        if (detail_->masterValues() != last_) refresh();
    }
    void dataSetDestroyed() override
    {
        detail_->settleRange();  // the rows of the master's last row stay shown
        detail_->master_ = nullptr;
        detail_->fieldRange_ = false;
    }
    void refresh()
    {
        if (detail_->Active() && detail_->followsLazily()) {
            detail_->rangePending_ = true;
            return;
        }
        last_ = detail_->masterValues();
        if (detail_->Active()) detail_->masterChanged();
    }
    // The master leaves its row: the detail's row being edited belongs to it and is posted first.
    void leavingRow() override { detail_->PostPending(); }
    DataSet* detail() const { return detail_; }
    // The values of the master's fields `names` in its current row. The fields are found by
    // name once and again only when the master's fields are no longer the ones found; the values
    // are read again only when the master shows another row or any of its rows changed (fields of
    // its own data only: computed ones may change without that).
    QVariantList values(const DataSet& master, const QStringList& names)
    {
        const Row* row = master.activeRow();
        if (read_.valid && read_.version == master.version_ && read_.row == row && read_.state == master.state_ &&
            read_.names == names)
            return read_.values;
        read_.valid = false;
        if (found_.size() != size_t(names.size())) found_.assign(names.size(), {nullptr, -1});
        QVariantList out;
        out.reserve(names.size());
        for (qsizetype i = 0; i < names.size(); ++i) {
            auto& [field, index] = found_[i];
            if (index < 0 || index >= master.FieldCount() || &master.FieldAt(index) != field ||
                !sameName(field->FieldName(), QStringView(names[i]))) {
                field = &master.FieldByName(names[i]);
                index = field->Index();
            }
            out << field->Value();
        }
        bool ownData = true;
        for (const auto& [field, index] : found_) ownData = ownData && field->Kind() == FieldKind::Data;
        if (ownData) read_ = {true, master.version_, row, master.state_, names, out};
        return out;
    }
    QVariantList last_;

private:
    DataSet* detail_;
    std::vector<std::pair<const Field*, int>> found_;
    struct {
        bool valid = false;
        quint64 version = 0;
        const Row* row = nullptr;
        DataSetState state = DataSetState::Inactive;
        QStringList names;
        QVariantList values;
    } read_;
};

// Points field access at one row (calculating or filtering it) for the life of the scope.
class DataSet::RowScope {
public:
    RowScope(DataSet* ds, Row* row, DataSetState state) : ds_(ds), row_(ds->calcRow_), state_(ds->state_)
    {
        ds->calcRow_ = row;
        ds->state_ = state;
    }
    ~RowScope()
    {
        ds_->calcRow_ = row_;
        ds_->state_ = state_;
    }

private:
    DataSet* ds_;
    Row* row_;
    DataSetState state_;
};

// The steps of every new row, here where Append and a fill take them in line.

inline void DataSet::checkBrowseMode()
{
    settleRange();
    checkActive();
    if (!links_.empty()) settleDetailRows();
    if (IsEditing()) settlePending();
}

[[gnu::always_inline]] inline DataSet::Row* DataSet::newRow()
{
    Row* r = new (rowMemory_->takeRowBlock()) Row;
    r->id = nextId_++;
    return r;
}

[[gnu::always_inline]] inline bool DataSet::placeNewRow(Row* row)
{
    // Only where rows live in memory alone: a store writes the row from its held values.
    // (packing() as it stands for a dataset that writes no rows of its own.)
    if (writeChangesRow() || fetchesAsWalked_) return false;
    if (!packed_) packed_ = std::make_unique<PackedRows>(FieldCount());
    if (packed_->columnCount() != FieldCount()) return false;
    row->packed = qint64(packed_->addMissing());
    return true;
}

[[gnu::always_inline]] inline void DataSet::giveNewRowKeys(Row* row, const std::vector<QVariant>& range)
{
    // The usual case first: one number written in place into a column of numbers already.
    const auto give = [this](Row* row, int f, int number) __attribute__((noinline)) {
        if (row->packed >= 0 && packed_->putInPlace(size_t(row->packed), f, number) >= 0) return;
        unpack(row);
        putInCell(row->v[size_t(f)], number);
    };
    for (const int f : autoIncFields_) {
        const int number = int(++autoInc_);
        if (row->packed < 0 || packed_->putInPlace<int, false>(size_t(row->packed), f, number) < 0) give(row, f, number);
    }
    for (size_t i = 0; i < range.size(); ++i) {
        if (row->packed >= 0) packed_->set(size_t(row->packed), detailFieldIdx_[i], range[i]);
        else row->v[detailFieldIdx_[i]] = range[i];
    }
}

// Tells each link still linked, unless the controls are disabled.
template <typename F>
void DataSet::forLinks(F f)
{
    if (disableCount_ > 0 || links_.empty()) return;
    for (DataLink* l : std::vector<DataLink*>(links_))
        if (std::find(links_.begin(), links_.end(), l) != links_.end()) f(l);
}

}  // namespace tarvo::data
