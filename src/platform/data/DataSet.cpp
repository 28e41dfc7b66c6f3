#include "platform/data/DataSet.h"

#include "platform/data/PackedRows.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

namespace tarvo::data {

namespace {

size_t hashValue(const QVariant& v, size_t seed)
{
    if (isNullValue(v)) return seed ^ 0x9e3779b97f4a7c15ULL;
    switch (typeIdOf(v)) {
    case QMetaType::QString: return qHash(*static_cast<const QString*>(v.constData()), seed);
    case QMetaType::Int: return qHash(qint64(*static_cast<const int*>(v.constData())), seed);
    case QMetaType::LongLong: return qHash(*static_cast<const qint64*>(v.constData()), seed);
    case QMetaType::Bool: return qHash(qint64(v.toBool()), seed);
    case QMetaType::Double: return qHash(v.toDouble(), seed);
    case QMetaType::QDate: return qHash(v.toDate().toJulianDay(), seed);
    case QMetaType::QDateTime: return qHash(v.toDateTime().toMSecsSinceEpoch(), seed);
    case QMetaType::QTime: return qHash(v.toTime().msecsSinceStartOfDay(), seed);
    case QMetaType::QByteArray: return qHash(v.toByteArray(), seed);
    default:
        if (v.typeId() == qMetaTypeId<tarvo::Decimal>()) return qHash(v.value<tarvo::Decimal>().units(), seed);
        return qHash(v.toString(), seed);
    }
}

size_t hashKeys(const QVariant* v, const std::vector<int>& keys)
{
    size_t h = 0;
    for (int f : keys) h = hashValue(v[f], h * 31 + 7);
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
size_t foldedHash(Chars name)
{
    size_t h = 0;
    for (qsizetype i = 0; i < name.size(); ++i) h = addFolded(h, name.at(i).unicode());
    return finishHash(h);
}

bool writtenAs(const QString& fieldName, const char* name)
{
    for (const QChar c : fieldName)
        if (c.unicode() != static_cast<unsigned char>(*name++)) return false;  // NUL ends it as well
    return *name == 0;
}

template <typename Chars>
bool sameName(const QString& fieldName, Chars name)
{
    if (fieldName.size() != name.size()) return false;
    if (fieldName == name) return true;  // as written, the usual case
    for (qsizetype i = 0; i < name.size(); ++i)
        if (foldCase(fieldName.at(i).unicode()) != foldCase(name.at(i).unicode())) return false;
    return true;
}

QStringList splitNames(const QString& names)
{
    QStringList out;
    for (const QString& part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) out << part.trimmed();
    return out;
}

}  // namespace

// Rows by the hash of their key, open-addressed with linear probing: a search reads one run of
// neighbouring slots, and adding a row allocates nothing until the table grows.
struct DataSet::UniqueIndex {
    struct Slot {
        size_t hash = 0;
        Row* row = nullptr;  // null: free
    };
    QString name;
    std::vector<int> fields;
    std::vector<Slot> table;  // a power of two, at most half taken
    size_t count = 0;
    size_t posted = 0;  // key hash of the row being posted, from its check to its entry

    size_t hash(const QVariant* v) const { return hashKeys(v, fields); }
    // The same of a row of `ds`, packed or not.
    size_t hash(const DataSet& ds, const Row* row) const { return hashOf(ds, row, fields); }
    // The hash of the values of `keys` in a row, wherever the row holds them (as hashKeys()).
    static size_t hashOf(const DataSet& ds, const Row* row, const std::vector<int>& keys)
    {
        if (row->packed < 0) return hashKeys(row->v.data(), keys);
        size_t h = 0;
        for (int f : keys) h = hashValue(ds.packed_->get(size_t(row->packed), f), h * 31 + 7);
        return h;
    }
    bool same(const QVariant* a, const QVariant* b) const
    {
        for (int f : fields)
            if (compareValues(a[f], b[f]) != 0) return false;
        return true;
    }
    // A row of `ds` other than `self` with the key of `values`.
    Row* find(const DataSet& ds, size_t h, const QVariant* values, const Row* self) const
    {
        if (table.empty()) return nullptr;
        const size_t mask = table.size() - 1;
        for (size_t i = h & mask; table[i].row; i = (i + 1) & mask) {
            const Row* r = table[i].row;
            if (table[i].hash != h || r == self) continue;
            if (r->packed < 0 ? same(r->v.data(), values) : samePacked(ds, r, values)) return table[i].row;
        }
        return nullptr;
    }
    bool samePacked(const DataSet& ds, const Row* row, const QVariant* values) const
    {
        for (int f : fields)
            if (compareValues(ds.packed_->get(size_t(row->packed), f), values[f]) != 0) return false;
        return true;
    }
    void add(size_t h, Row* row)
    {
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
        Pool& p = pool(blockSize(bytes));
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
        std::pmr::vector<QVariant>(row->v.get_allocator()).swap(row->v);  // its block goes back to the pool
    }

private:
    std::vector<Pool> pools_;
    std::vector<void*> slabs_;
};

// Rows by the values of some fields, for Lookup; rebuilt when the dataset's version moves on.
struct DataSet::LookupIndex {
    quint64 version = ~0ULL;
    std::vector<int> keys;
    // The positions in the view by the hash of their key values, without an allocation per row
    // (tables of millions of rows are looked up): each position's hash, the first position of
    // each bucket and the next one of the same bucket, positions ascending along a bucket.
    std::vector<size_t> hashes;
    std::vector<int> first, next;
    int bits = 0;
    size_t bucketOf(size_t hash) const { return size_t((quint64(hash) * 0x9e3779b97f4a7c15ULL) >> (64 - bits)); }
    void build(const DataSet& ds, const std::vector<Row*>& rows);
    // The result fields asked for, by name, with their index (checked, fields change on reopening).
    std::vector<std::pair<QString, int>> results;
    // The last search (with up to four keys) and the row it found, while the view is the same: a
    // row's lookup fields over one source and key ask for the same row one after another.
    std::array<QVariant, 4> lastWanted;
    quint64 lastVersion = ~0ULL;
    int lastBest = -1;
};

namespace {

// The kinds of stored values that compare equal (compareValues) only among themselves, each
// hashed so that equal values share their hash. A value of another kind, or values of two kinds
// in one key field, leave the field range to test every row.
enum class KeyKind : char { Null, Text, Whole, Decimal, Real, Date, DateTime, Time, Bytes, Other };

KeyKind keyKindOf(const QVariant& v)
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

size_t keyHash(KeyKind kind, const QVariant& v, size_t seed)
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

}  // namespace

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

DataSet::DataSet() : rowMemory_(std::make_unique<RowMemory>()) {}

DataSet::~DataSet()
{
    rangePending_ = false;  // nothing reads this one any more
    for (DataLink* l : std::vector<DataLink*>(links_)) l->dataSetDestroyed();
    if (master_ && masterLink_) master_->RemoveLink(masterLink_.get());
    for (Row* r : order_) freeRow(r);
}

Field& DataSet::AddField(const FieldDef& def)
{
    if (Active()) throw DataError(QStringLiteral("Nie można dodać pola do otwartego zbioru danych."));
    if (FindField(def.name)) throw DataError(QStringLiteral("Pole '%1' już istnieje.").arg(def.name));
    const int idx = int(fields_.size());
    fields_.push_back(std::make_unique<Field>(this, idx, def));
    fieldHashes_.push_back(foldedHash(QStringView(def.name)));
    const auto place = [this](int i) {
        const size_t mask = fieldSlots_.size() - 1;
        size_t slot = fieldHashes_[i] & mask;
        while (fieldSlots_[slot]) slot = (slot + 1) & mask;
        fieldSlots_[slot] = i + 1;
    };
    // At most half the slots taken, so that a search soon meets a free one.
    if (fieldSlots_.size() < 2 * fields_.size()) {
        fieldSlots_.assign(std::bit_ceil(std::max<size_t>(16, 4 * fields_.size())), 0);
        for (int i = 0; i < idx; ++i) place(i);
    }
    place(idx);
    if (def.kind != FieldKind::Data) hasComputed_ = true;
    return *fields_.back();
}

void DataSet::ClearFields()
{
    if (Active()) throw DataError(QStringLiteral("Nie można usunąć pól otwartego zbioru danych."));
    fields_.clear();
    fieldHashes_.clear();
    fieldSlots_.clear();
    literalNames_.fill({});
    hasComputed_ = false;
    indexes_.clear();  // they name fields that are gone
}

template <typename Chars>
int DataSet::fieldIndexOf(Chars name, size_t h) const
{
    if (fieldSlots_.empty()) return -1;
    const size_t mask = fieldSlots_.size() - 1;
    for (size_t slot = h & mask; fieldSlots_[slot]; slot = (slot + 1) & mask) {
        const int i = fieldSlots_[slot] - 1;
        if (fieldHashes_[i] == h && sameName(fields_[i]->FieldName(), name)) return i;
    }
    return -1;
}

Field* DataSet::FindField(const QString& name) const
{
    return fieldAt(fieldIndexOf(QStringView(name), foldedHash(QStringView(name))));
}

Field* DataSet::FindField(QLatin1String name) const { return fieldAt(fieldIndexOf(name, foldedHash(name))); }

Field* DataSet::FindField(const char* name) const
{
    auto& known = literalNames_[(reinterpret_cast<quintptr>(name) >> 3) % literalNames_.size()];
    if (known.first == name && writtenAs(fields_[known.second]->FieldName(), name)) return fields_[known.second].get();
    // Names in the code are ASCII, which reads the same as Latin-1; anything else is UTF-8.
    size_t h = 0;
    const char* end = name;
    for (; *end; ++end) {
        if (static_cast<unsigned char>(*end) >= 0x80) return FindField(QString::fromUtf8(name));
        h = addFolded(h, char16_t(*end));
    }
    const int index = fieldIndexOf(QLatin1String(name, end - name), finishHash(h));
    if (index >= 0) known = {name, index};
    return fieldAt(index);
}

Field& DataSet::existingField(Field* field, const QString& name) const
{
    if (!field) throw DataError(QStringLiteral("%1: brak pola '%2'.").arg(Name, name));
    return *field;
}

Field& DataSet::FieldByName(const QString& name) const { return existingField(FindField(name), name); }

Field& DataSet::FieldByName(QLatin1String name) const { return existingField(FindField(name), name); }

Field& DataSet::FieldByName(const char* name) const
{
    Field* f = FindField(name);
    return f ? *f : existingField(nullptr, QString::fromUtf8(name));
}

std::vector<int> DataSet::fieldList(const QString& names) const
{
    std::vector<int> out;
    for (const QString& n : splitNames(names)) out.push_back(FieldByName(n).Index());
    return out;
}

void DataSet::AddUniqueIndex(const QString& name, const QString& fields)
{
    auto ix = std::make_unique<UniqueIndex>();
    ix->name = name;
    ix->fields = fieldList(fields);
    if (Active()) {
        for (Row* r : order_) ix->add(ix->hash(*this, r), r);
    }
    indexes_.push_back(std::move(ix));
}

// ---- values ------------------------------------------------------------------------------

DataSet::Row* DataSet::currentRow() const
{
    const auto& v = view();
    return cur_ >= 0 && cur_ < int(v.size()) ? v[cur_] : nullptr;
}

// The computed fields are a cache of the row's other values: reading one of the edited row after
// a change fills them first.
void DataSet::calculateIfStale(const Row* row, int field) const
{
    if (row == staleRow_ && fields_[field]->Kind() != FieldKind::Data) const_cast<DataSet*>(this)->recompute(staleRow_);
}

QVariant DataSet::fieldValue(int index) const
{
    const Row* r = activeRow();
    if (!r) return QVariant();
    if (staleRow_) calculateIfStale(r, index);
    return cellOf(r, index);
}

QVariant DataSet::ValueAt(int row, int field) const
{
    const auto& v = view();
    if (row < 0 || row >= int(v.size())) return QVariant();
    if (staleRow_) calculateIfStale(v[row], field);
    return cellOf(v[row], field);
}

const QVariant& DataSet::ValueRefAt(int row, int field, QVariant& spare) const
{
    const auto& v = view();
    if (row < 0 || row >= int(v.size())) return spare = QVariant();
    const Row* r = v[row];
    if (staleRow_) calculateIfStale(r, field);
    if (r->packed < 0) return r->v[size_t(field)];
    packed_->getInto(size_t(r->packed), field, spare);
    return spare;
}

QVariant DataSet::cellOf(const Row* row, int field) const
{
    return row->packed < 0 ? row->v[size_t(field)] : packed_->get(size_t(row->packed), field);
}

void DataSet::setCell(Row* row, int field, QVariant&& value)
{
    if (row->packed < 0) row->v[size_t(field)] = std::move(value);
    else packed_->set(size_t(row->packed), field, value);
}

void DataSet::unpack(Row* row)
{
    if (!row || row->packed < 0) return;
    row->v.resize(fields_.size());
    for (size_t f = 0; f < fields_.size(); ++f) row->v[f] = packed_->get(size_t(row->packed), int(f));
    row->packed = -2 - row->packed;  // its place waits for the row to be packed again
}

void DataSet::unpackAll()
{
    if (!packed_ || packed_->size() == 0) return;
    for (Row* r : order_) unpack(r);
}

// A memory table keeps every row packed but the one being edited; another dataset only the rows
// it loads, when asked to and when it has neither lookup fields nor unique indexes.
bool DataSet::packing() const
{
    if (!writeChangesRow()) return true;
    if (!indexes_.empty()) return false;
    if (!packLoaded_) return false;
    for (const auto& f : fields_)
        if (f->Kind() == FieldKind::Lookup) return false;
    return true;
}

quint64 DataSet::RowWrittenAt(int row) const
{
    const auto& v = view();
    return row < 0 || row >= int(v.size()) ? 0 : v[row]->written;
}

DataSet::RowInPlace DataSet::InPlaceAt(int row) const
{
    const auto& v = view();
    if (row < 0 || row >= int(v.size())) return {};
    const Row* r = v[size_t(row)];
    // A row whose calculated fields wait to be computed is read through ValueAt, which computes them.
    if (r->packed < 0 || r == staleRow_) return {nullptr, 0, r->written};
    return {packed_.get(), size_t(r->packed), r->written};
}

void DataSet::SetMarkAt(int row, int field, const QVariant& value)
{
    checkActive();
    if (IsEditing()) throw DataError(QStringLiteral("%1: znacznik wiersza nie może być zmieniony w trybie edycji.").arg(Name));
    const auto& v = view();
    if (row < 0 || row >= int(v.size()) || field < 0 || field >= FieldCount())
        throw DataError(QStringLiteral("%1: nie ma wiersza %2 lub pola %3.").arg(Name).arg(row).arg(field));
    const FieldDef& d = fields_[field]->Def();
    bool keyed = d.kind != FieldKind::Data || std::find(detailFieldIdx_.begin(), detailFieldIdx_.end(), field) != detailFieldIdx_.end() ||
                 sortFields_.contains(d.name, Qt::CaseInsensitive);
    for (const auto& ix : indexes_)
        keyed = keyed || std::find(ix->fields.begin(), ix->fields.end(), field) != ix->fields.end();
    if (keyed) throw DataError(QStringLiteral("Pole '%1' nie może służyć za znacznik wiersza.").arg(d.name));
    setCell(v[row], field, toFieldValue(d.type, QVariant(value), d.scale));
    ++version_;
    notifyDataSetChanged();
}

void DataSet::setFieldValue(int index, QVariant&& value)
{
    Field& f = *fields_[index];
    const FieldDef& d = f.Def();
    if (state_ == DataSetState::CalcFields) {
        if (d.kind == FieldKind::Data) throw DataError(QStringLiteral("Pole '%1' nie jest polem obliczanym.").arg(d.name));
        setCell(calcRow_, index, toFieldValue(d.type, std::move(value), d.scale));
        return;
    }
    if (!IsEditing())
        throw DataError(QStringLiteral("%1: zbiór danych nie jest w trybie edycji.").arg(Name));
    if (d.kind != FieldKind::Data)
        throw DataError(QStringLiteral("Pole '%1' jest tylko do odczytu.").arg(d.name));
    QVariant v = fieldInput(index, std::move(value));
    Row* r = currentRow();
    if (!r) return;
    unpack(r);
    if (typeIdOf(r->v[index]) == typeIdOf(v) && compareValues(r->v[index], v) == 0 && isNullValue(r->v[index]) == isNullValue(v))
        return;
    r->v[index] = std::move(v);
    modified_ = true;
    r->written = ++version_;
    if (hasComputed_) staleRow_ = r;
    forLinks([&](DataLink* l) { l->recordChanged(index); });
    if (OnDataChange) OnDataChange(*this, &f);
}

// A value given to a data field as the field holds it.
QVariant DataSet::fieldInput(int index, QVariant&& value) const
{
    const Field& f = *fields_[index];
    const FieldDef& d = f.Def();
    QVariant v = toFieldValue(d.type, std::move(value), d.scale);
    if (d.type == FieldType::String && d.size > 0 && typeIdOf(v) == QMetaType::QString) {
        // Longer text is refused, never cut; only blanks past the width (a CHAR value read back
        // padded) go.
        const QString& text = *static_cast<const QString*>(v.constData());
        if (text.size() > d.size) {
            qsizetype end = text.size();
            while (end > d.size && text.at(end - 1) == QLatin1Char(' ')) --end;
            if (end > d.size)
                throw DataError(QStringLiteral("Tekst w polu \"%1\" jest za długi: pole mieści najwyżej %2 znaków.")
                                    .arg(f.DisplayLabel())
                                    .arg(d.size));
            v = text.left(d.size);
        }
    }
    return v;
}

void DataSet::recompute(Row* row)
{
    if (!hasComputed_) return;
    Row* const stale = staleRow_;
    if (row == staleRow_) staleRow_ = nullptr;  // the handlers below read the fields being filled
    try {
        computeFields(row);
    } catch (...) {
        staleRow_ = stale;
        throw;
    }
}

void DataSet::computeFields(Row* row)
{
    RowScope scope(this, row, state_);
    for (auto& f : fields_) {
        const FieldDef& d = f->Def();
        if (d.kind == FieldKind::Calculated) setCell(row, f->Index(), QVariant());
        else if (d.kind == FieldKind::Lookup) {
            QVariant result;
            if (d.lookupDataSet && d.lookupDataSet->Active()) {
                const std::vector<int>& here = lookupKeyIdx_[f->Index()];
                std::array<QVariant, 4> inPlace;
                std::vector<QVariant> more;
                if (here.size() > inPlace.size()) more.resize(here.size());
                QVariant* keys = here.size() > inPlace.size() ? more.data() : inPlace.data();
                bool anyNull = false;
                for (size_t i = 0; i < here.size(); ++i) {
                    keys[i] = cellOf(row, here[i]);
                    anyNull = anyNull || keys[i].isNull();
                }
                if (!anyNull) result = d.lookupDataSet->Lookup(d.lookupKeyFields, keys, int(here.size()), d.lookupResultField);
            }
            setCell(row, f->Index(), toFieldValue(d.type, result, d.scale));
        }
    }
    if (OnCalcFields) {
        state_ = DataSetState::CalcFields;
        OnCalcFields(*this);
    }
}

void DataSet::RecalcFields()
{
    if (!Active() || !hasComputed_) return;
    for (Row* r : order_) recompute(r);
    notifyDataSetChanged();
}

// ---- links ------------------------------------------------------------------------------

template <typename F>
void DataSet::forLinks(F f)
{
    if (disableCount_ > 0) return;
    for (DataLink* l : std::vector<DataLink*>(links_))
        if (std::find(links_.begin(), links_.end(), l) != links_.end()) f(l);
}

void DataSet::notifyDataSetChanged()
{
    forLinks([](DataLink* l) { l->dataSetChanged(); });
}

void DataSet::AddLink(DataLink* link)
{
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void DataSet::RemoveLink(DataLink* link)
{
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

void DataSet::DisableControls()
{
    // Details stop following while the controls are off: those behind show the row they were left at.
    if (disableCount_ == 0) settleDetails();
    ++disableCount_;
}

void DataSet::EnableControls()
{
    if (disableCount_ > 0 && --disableCount_ == 0) notifyDataSetChanged();
}

// ---- open and close ------------------------------------------------------------------------

void DataSet::checkActive() const
{
    if (!Active()) throw DataError(QStringLiteral("%1: zbiór danych jest zamknięty.").arg(Name));
}

void DataSet::addLoadedRow(std::vector<QVariant>&& values) { addLoadedRow(values); }

void DataSet::addLoadedRow(std::vector<QVariant>& values)
{
    Row* r = newRow();
    if (packed_) {
        // A query without fields of its own makes them as it opens, after the store was made:
        // the store takes their number with the first row.
        if (packed_->size() == 0 && packed_->columnCount() != int(fields_.size())) packed_->reset(int(fields_.size()));
        r->packed = qint64(packed_->add(values));
        order_.push_back(r);
        for (QVariant& v : values) v = QVariant();
        return;
    }
    // Room for the calculated fields too, so that the values are moved once.
    r->v.reserve(std::max(fields_.size(), values.size()));
    r->v.assign(std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
    r->v.resize(fields_.size());
    order_.push_back(r);
}

bool DataSet::adoptPackedRows(PackedRows& rows)
{
    if (!packed_ || packed_->size() != 0 || !order_.empty() || !rows.dense() || rows.columnCount() != int(fields_.size()))
        return false;
    *packed_ = std::move(rows);
    rows.reset(0);
    order_.reserve(packed_->size());
    for (size_t i = 0; i < packed_->size(); ++i) {
        Row* r = newRow();
        r->packed = qint64(i);
        order_.push_back(r);
    }
    return true;
}

DataSet::Row* DataSet::newRow()
{
    Row* r = std::pmr::polymorphic_allocator<Row>(rowMemory_.get()).new_object<Row>(rowMemory_.get());
    r->id = nextId_++;
    return r;
}

void DataSet::freeRow(Row* row)
{
    if (packed_) {
        const qint64 place = RowMemory::placeOf(row);
        if (place >= 0) packed_->release(size_t(place));
    }
    std::pmr::polymorphic_allocator<Row>(rowMemory_.get()).delete_object(row);
}

void DataSet::dropRows()
{
    packed_.reset();
    for (Row* r : order_) freeRow(r);
    rowMemory_->release();
    order_.clear();
    visible_.clear();
    staleRow_ = nullptr;
    for (auto& ix : indexes_) ix->clear();
    rangeIndex_.reset();
    ++version_;
}

void DataSet::Open()
{
    if (Active()) return;
    fire(BeforeOpen);
    nextId_ = 1;
    try {
        packed_.reset();
        if (packing()) packed_ = std::make_unique<PackedRows>(FieldCount());
        doOpen();
        if (packed_) {
            // A large loaded table keeps no room ahead: its rows are not added to one by one.
            packed_->shrink();
            order_.shrink_to_fit();
        }
        lookupKeyIdx_.assign(fields_.size(), {});
        for (auto& f : fields_)
            if (f->Kind() == FieldKind::Lookup) lookupKeyIdx_[f->Index()] = fieldList(f->Def().keyFields);
        for (auto& ix : indexes_) {
            ix->clear();
            for (Row* r : order_) ix->add(ix->hash(*this, r), r);
        }
        state_ = DataSetState::Browse;
        if (hasComputed_)
            for (Row* r : order_) recompute(r);
        if (!sortFields_.isEmpty()) applySort();
        rebuildView(nullptr);
    } catch (...) {
        // A failed open leaves the dataset closed and empty, ready for another try.
        dropRows();
        state_ = DataSetState::Inactive;
        throw;
    }
    cur_ = IsEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = IsEmpty();
    modified_ = false;
    if (master_ && masterLink_) masterLink_->last_ = masterValues();
    fire(AfterOpen);
    notifyDataSetChanged();
    fire(AfterScroll);
    if (OnDataChange) OnDataChange(*this, nullptr);
}

void DataSet::Close()
{
    if (!Active()) return;
    rangePending_ = false;
    if (IsEditing()) Cancel();
    fire(BeforeClose);
    ++version_;
    doClose();
    dropRows();
    state_ = DataSetState::Inactive;
    cur_ = -1;
    bof_ = eof_ = true;
    fire(AfterClose);
    notifyDataSetChanged();
}

// ---- filter, range, sort ---------------------------------------------------------------------

QVariantList DataSet::masterValues() const
{
    QVariantList out;
    if (!master_ || !master_->Active()) return out;
    if (masterLink_) return masterLink_->values(*master_, masterFields_);
    for (const QString& f : masterFields_) out << master_->FieldByName(f).Value();
    return out;
}

namespace {

// While a view is rebuilt: the dataset rebuilding and its master's values converted to the
// detail fields' types, read once for all its rows instead of once a row.
struct RangeKey {
    const void* owner = nullptr;
    bool matchesNothing = false;  // a null master value, or a master without the fields
    std::vector<QVariant> values;
};
thread_local RangeKey* t_rangeKey = nullptr;

class RangeKeyScope {
public:
    explicit RangeKeyScope(RangeKey& key) : previous_(t_rangeKey) { t_rangeKey = &key; }
    ~RangeKeyScope() { t_rangeKey = previous_; }
    RangeKeyScope(const RangeKeyScope&) = delete;
    RangeKeyScope& operator=(const RangeKeyScope&) = delete;

private:
    RangeKey* previous_;
};

}  // namespace

bool DataSet::passes(Row* row)
{
    if (fieldRange_) {
        if (t_rangeKey && t_rangeKey->owner == this) {
            if (t_rangeKey->matchesNothing) return false;
            for (size_t i = 0; i < detailFieldIdx_.size(); ++i)
                if (compareValues(cellOf(row, detailFieldIdx_[i]), t_rangeKey->values[i]) != 0) return false;
        } else {
            const QVariantList mv = masterValues();
            if (mv.size() != int(detailFieldIdx_.size())) return false;
            for (size_t i = 0; i < detailFieldIdx_.size(); ++i)
                if (mv[int(i)].isNull() || compareValues(cellOf(row, detailFieldIdx_[i]),
                                                         toFieldValue(fields_[detailFieldIdx_[i]]->DataType(), mv[int(i)],
                                                                      fields_[detailFieldIdx_[i]]->Def().scale)) != 0)
                    return false;
        }
    }
    if (filtered_ && OnFilterRecord) {
        RowScope scope(this, row, DataSetState::Filter);
        return OnFilterRecord(*this);
    }
    return true;
}

const std::vector<DataSet::Row*>* DataSet::rangeCandidates(const std::vector<QVariant>& key)
{
    // Computed fields change without a new version: their ranges test every row.
    for (int f : detailFieldIdx_)
        if (fields_[f]->Kind() != FieldKind::Data) return nullptr;
    if (!rangeIndex_) rangeIndex_ = std::make_unique<RangeIndex>();
    RangeIndex& ix = *rangeIndex_;
    if (ix.version != version_) {
        ix.version = version_;
        ix.built = false;
        return nullptr;
    }
    if (!ix.built || ix.fields != detailFieldIdx_) ix.build(*this, order_, detailFieldIdx_);
    return ix.find(key);
}

void DataSet::rebuildView(Row* keep)
{
    rangePending_ = false;  // what follows reads the master's values as they are now
    // Showing other rows changes none of them: an index of the rows stays current.
    const bool indexCurrent = rangeIndex_ && rangeIndex_->version == version_;
    ++version_;
    if (indexCurrent) rangeIndex_->version = version_;
    visible_.clear();
    if (rangeOrFilter()) {
        if (fieldRange_) {
            // The detail fields found before stay while they are still there under their names.
            bool found = detailFieldIdx_.size() == size_t(detailNames_.size());
            for (size_t i = 0; found && i < detailFieldIdx_.size(); ++i)
                found = detailFieldIdx_[i] < int(fields_.size()) &&
                        sameName(fields_[detailFieldIdx_[i]]->FieldName(), QStringView(detailNames_[int(i)]));
            if (!found) {
                detailFieldIdx_.clear();
                for (const QString& n : detailNames_) detailFieldIdx_.push_back(FieldByName(n).Index());
            }
        }
        RangeKey key;
        key.owner = this;
        if (fieldRange_) {
            const QVariantList mv = masterValues();
            key.matchesNothing = mv.size() != int(detailFieldIdx_.size());
            for (size_t i = 0; !key.matchesNothing && i < detailFieldIdx_.size(); ++i) {
                key.matchesNothing = mv[int(i)].isNull();
                if (!key.matchesNothing)
                    key.values.push_back(toFieldValue(fields_[detailFieldIdx_[i]]->DataType(), mv[int(i)],
                                                      fields_[detailFieldIdx_[i]]->Def().scale));
            }
        }
        RangeKeyScope scope(key);
        const std::vector<Row*>* rows = &order_;
        if (fieldRange_ && key.matchesNothing) rows = nullptr;  // no row passes
        else if (fieldRange_)
            if (const std::vector<Row*>* candidates = rangeCandidates(key.values)) rows = candidates;
        if (rows) {
            visible_.reserve(rows->size());
            for (Row* r : *rows)
                if (passes(r)) visible_.push_back(r);
        }
    }
    const auto& v = view();
    cur_ = -1;
    if (keep) {
        const auto it = std::find(v.begin(), v.end(), keep);
        if (it != v.end()) cur_ = int(it - v.begin());
    }
    if (cur_ < 0 && !v.empty()) cur_ = 0;
    bof_ = cur_ <= 0;
    eof_ = v.empty();
}

void DataSet::SetFiltered(bool on)
{
    if (filtered_ == on) return;
    if (Active()) checkBrowseMode();
    filtered_ = on;
    if (Active()) Refilter();
}

void DataSet::Refilter()
{
    if (!Active()) return;
    checkBrowseMode();
    Row* keep = currentRow();
    fire(BeforeScroll);
    rebuildView(keep);
    notifyDataSetChanged();
    fire(AfterScroll);
    if (OnDataChange) OnDataChange(*this, nullptr);
}

std::function<bool(const DataSet::Row*, const DataSet::Row*)> DataSet::sortLess() const
{
    const std::vector<int> keys = fieldList(sortFields_);
    const std::vector<bool> desc = sortDirections();
    return [this, keys, desc](const Row* a, const Row* b) {
        for (size_t i = 0; i < keys.size(); ++i) {
            const int c = compareValues(cellOf(a, keys[i]), cellOf(b, keys[i]), true);
            if (c != 0) return desc[i] ? c > 0 : c < 0;
        }
        return false;
    };
}

namespace {

// One sort field as a rank per row: 0 for a null, then 1, 2, ... in the order compareValues
// (ignoring case) puts the values, equal values sharing a rank. `cell(i)` gives the value of
// the i-th row; the values are read one at a time and only their ranks are kept, so that a
// packed table never holds a value per row while it is sorted. Typed where the field holds one
// kind of value (texts by their case-folded text, whole numbers, decimals at the field's widest
// scale, reals, dates); values of mixed kinds are compared as compareValues does.
struct RankedColumn {
    std::vector<quint32> rank;
    quint64 levels = 1;  // the highest rank + 1
};

template <typename Cell>
RankedColumn rankColumn(size_t n, const Cell& cell)
{
    KeyKind kind = KeyKind::Null;
    int scale = 0;
    for (size_t i = 0; i < n; ++i) {
        const QVariant v = cell(i);
        const KeyKind k = keyKindOf(v);
        if (k == KeyKind::Null) continue;
        if (kind == KeyKind::Null) kind = k;
        else if (kind != k) kind = KeyKind::Other;
        if (k == KeyKind::Decimal) scale = std::max(scale, v.value<tarvo::Decimal>().scale());
    }
    RankedColumn c;
    c.rank.assign(n, 0);
    switch (kind) {
    case KeyKind::Null: return c;
    case KeyKind::Text: {
        // A large table holds few distinct texts (codes): each is folded and compared once.
        QHash<QString, quint32> number;
        std::vector<QString> folded;
        for (size_t i = 0; i < n; ++i) {
            const QVariant v = cell(i);
            if (isNullValue(v)) continue;
            const QString& t = *static_cast<const QString*>(v.constData());
            auto it = number.constFind(t);
            if (it == number.constEnd()) {
                it = number.insert(t, quint32(folded.size()));
                folded.push_back(t.toCaseFolded());
            }
            c.rank[i] = *it + 1;
        }
        number.clear();
        std::vector<quint32> byText(folded.size());
        for (size_t k = 0; k < byText.size(); ++k) byText[k] = quint32(k);
        std::sort(byText.begin(), byText.end(),
                  [&folded](quint32 a, quint32 b) { return QString::compare(folded[a], folded[b], Qt::CaseSensitive) < 0; });
        // Texts equal once folded share a rank.
        std::vector<quint32> rankOf(folded.size());
        quint32 r = 0;
        for (size_t k = 0; k < byText.size(); ++k) {
            if (k == 0 || QString::compare(folded[byText[k - 1]], folded[byText[k]], Qt::CaseSensitive) != 0) ++r;
            rankOf[byText[k]] = r;
        }
        for (quint32& x : c.rank)
            if (x) x = rankOf[x - 1];
        c.levels = quint64(r) + 1;
        return c;
    }
    case KeyKind::Whole:
    case KeyKind::Decimal:
    case KeyKind::Date:
    case KeyKind::Real: {
        // Reals are ordered through their bits turned into a whole number of the same order.
        auto key = [kind, scale](const QVariant& v) -> qint64 {
            switch (kind) {
            case KeyKind::Whole: return v.toLongLong();
            case KeyKind::Decimal: return v.value<tarvo::Decimal>().rescaled(scale).units();
            case KeyKind::Date: return v.toDate().toJulianDay();
            default: {
                const double d = *static_cast<const double*>(v.constData());
                const qint64 bits = std::bit_cast<qint64>(d == 0 ? 0.0 : d);  // -0 and +0 are equal
                return bits < 0 ? qint64(quint64(bits) ^ quint64(std::numeric_limits<qint64>::max())) : bits;
            }
            }
        };
        // Each row's key once; then the keys ranked through a table of the range they span where
        // that range is not much wider than the rows are many (places, ids, years), otherwise
        // through the distinct keys sorted.
        std::vector<qint64> keys(n);
        std::vector<std::uint8_t> has(n, 0);
        qint64 low = std::numeric_limits<qint64>::max(), high = std::numeric_limits<qint64>::min();
        for (size_t i = 0; i < n; ++i) {
            const QVariant v = cell(i);
            if (isNullValue(v)) continue;
            const qint64 x = key(v);
            keys[i] = x;
            has[i] = 1;
            low = std::min(low, x);
            high = std::max(high, x);
        }
        if (low > high) return c;
        if (quint64(high) - quint64(low) < 4 * quint64(n) + 64) {
            std::vector<quint32> rankAt(size_t(quint64(high) - quint64(low)) + 1, 0);
            for (size_t i = 0; i < n; ++i)
                if (has[i]) rankAt[size_t(quint64(keys[i]) - quint64(low))] = 1;
            quint32 r = 0;
            for (quint32& x : rankAt)
                if (x) x = ++r;
            for (size_t i = 0; i < n; ++i)
                if (has[i]) c.rank[i] = rankAt[size_t(quint64(keys[i]) - quint64(low))];
            c.levels = quint64(r) + 1;
            return c;
        }
        std::vector<qint64> distinct;
        distinct.reserve(n);
        for (size_t i = 0; i < n; ++i)
            if (has[i] && (distinct.empty() || distinct.back() != keys[i])) distinct.push_back(keys[i]);
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        for (size_t i = 0; i < n; ++i)
            if (has[i]) c.rank[i] = quint32(std::lower_bound(distinct.begin(), distinct.end(), keys[i]) - distinct.begin()) + 1;
        c.levels = quint64(distinct.size()) + 1;
        return c;
    }
    default: {
        std::vector<QVariant> values(n);
        std::vector<quint32> byValue;
        for (size_t i = 0; i < n; ++i) {
            values[i] = cell(i);
            if (!isNullValue(values[i])) byValue.push_back(quint32(i));
        }
        std::stable_sort(byValue.begin(), byValue.end(),
                         [&values](quint32 a, quint32 b) { return compareValues(values[a], values[b], true) < 0; });
        quint32 r = 0;
        for (size_t k = 0; k < byValue.size(); ++k) {
            if (k == 0 || compareValues(values[byValue[k - 1]], values[byValue[k]], true) != 0) ++r;
            c.rank[byValue[k]] = r;
        }
        c.levels = quint64(r) + 1;
        return c;
    }
    }
}

int bitsFor(quint64 levels) { return levels <= 1 ? 0 : std::bit_width(levels - 1); }

}  // namespace

void DataSet::applySort()
{
    ++version_;
    // Each field's values are read row by row and ranked; the rows are then sorted by their
    // ranks alone. Where the ranks of every field and the row's place fit in 64 bits, a row is
    // one whole number, the fields folded in from the last one, and the sort compares nothing
    // else; otherwise the rows are compared field by field.
    const size_t n = order_.size();
    if (n < 2) return;
    const std::vector<int> fields = fieldList(sortFields_);
    const std::vector<bool> desc = sortDirections();
    auto ranked = [this, n, &fields, &desc](size_t f) {
        const int k = fields[f];
        RankedColumn c = rankColumn(n, [this, k](size_t i) { return cellOf(order_[i], k); });
        if (desc[f])
            for (quint32& x : c.rank) x = quint32(c.levels - 1 - x);
        return c;
    };
    const int placeBits = bitsFor(n);
    std::vector<quint64> keys(n);
    for (size_t i = 0; i < n; ++i) keys[i] = i;
    int shift = placeBits;
    bool fits = true;
    for (size_t f = fields.size(); f-- > 0 && fits;) {
        const RankedColumn c = ranked(f);
        const int width = bitsFor(c.levels);
        fits = shift + width <= 64;
        if (fits && width > 0)
            for (size_t i = 0; i < n; ++i) keys[i] |= quint64(c.rank[i]) << shift;
        shift += width;
    }
    if (fits) {
        std::sort(keys.begin(), keys.end());
        const quint64 place = placeBits == 64 ? ~quint64(0) : (quint64(1) << placeBits) - 1;
        // The sorted numbers become the rows they stand for, in place.
        for (quint64& key : keys) key = quint64(reinterpret_cast<quintptr>(order_[size_t(key & place)]));
        for (size_t i = 0; i < n; ++i) order_[i] = reinterpret_cast<Row*>(quintptr(keys[i]));
        return;
    }
    keys = {};
    std::vector<RankedColumn> columns;
    for (size_t f = 0; f < fields.size(); ++f) columns.push_back(ranked(f));
    std::vector<quint32> index(n);
    for (size_t i = 0; i < n; ++i) index[i] = quint32(i);
    std::sort(index.begin(), index.end(), [&columns](quint32 a, quint32 b) {
        for (const RankedColumn& c : columns)
            if (c.rank[a] != c.rank[b]) return c.rank[a] < c.rank[b];
        return a < b;
    });
    std::vector<Row*> sorted(n);
    for (size_t i = 0; i < n; ++i) sorted[i] = order_[index[i]];
    order_.swap(sorted);
}

std::vector<bool> DataSet::sortDirections() const
{
    std::vector<bool> out;
    for (bool d : sortFieldDesc_) out.push_back(d != sortDescending_);
    return out;
}

void DataSet::SortBy(const QString& fields, bool descending)
{
    if (Active()) checkBrowseMode();
    // Each name may carry its own direction: "PAR Desc;DATA_U Asc".
    QStringList names;
    std::vector<bool> directions;
    for (const QString& entry : splitNames(fields)) {
        const QStringList words = entry.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const bool desc = words.size() > 1 && words.last().compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        const bool asc = words.size() > 1 && words.last().compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0;
        names << ((desc || asc) ? words.mid(0, words.size() - 1).join(QLatin1Char(' ')) : entry.trimmed());
        directions.push_back(desc);
    }
    const QString plain = names.join(QLatin1Char(';'));
    fieldList(plain);  // validates the names
    sortFields_ = plain;
    sortFieldDesc_ = std::move(directions);
    sortDescending_ = descending;
    if (!Active()) return;
    Row* keep = currentRow();
    if (!fields.isEmpty()) applySort();
    rebuildView(keep);
    notifyDataSetChanged();
}

void DataSet::SetMasterSource(DataSet* master, const QString& masterFields, const QString& detailNames)
{
    for (const DataSet* m = master; m; m = m->master_)
        if (m == this) throw DataError(QStringLiteral("%1: zbiór danych nie może być nadrzędnym samego siebie.").arg(Name));
    if (master_ && masterLink_) master_->RemoveLink(masterLink_.get());
    master_ = master;
    masterFields_ = splitNames(masterFields);
    detailNames_ = splitNames(detailNames);
    fieldRange_ = master_ && rangeByFields();
    if (!master_) {
        masterLink_.reset();
    } else {
        if (!masterLink_) masterLink_ = std::make_unique<MasterLink>(this);
        master_->AddLink(masterLink_.get());
    }
    if (Active()) masterChanged();
}

// A detail that follows its master by fields and that nothing observes (no grid, no widget, no
// scroll or change handler; only details of its own, which follow it in the same way) need not
// rebuild its range at every move of the master: it does so when it is next read, against the
// master's current row. A master run through many rows by a report with many such details would
// otherwise rebuild every detail at every row.
bool DataSet::followsLazily() const
{
    if (!fieldRange_ || state_ != DataSetState::Browse || BeforeScroll || AfterScroll || OnDataChange) return false;
    for (DataLink* l : links_)
        if (!dynamic_cast<MasterLink*>(l)) return false;
    return true;
}

void DataSet::applyPendingRange()
{
    if (master_) master_->settleRange();  // the master's own range first: its current row counts
    if (!rangePending_) return;
    rangePending_ = false;
    if (!Active()) return;
    // The master may be filling or filtering a row of its own: the detail follows its current row,
    // as it would have had it followed at the move.
    std::optional<RowScope> current;
    if (master_ && master_->calcRow_) current.emplace(master_, nullptr, master_->state_);
    if (masterLink_) masterLink_->last_ = masterValues();
    masterChanged();
}

void DataSet::settleDetails()
{
    for (DataLink* l : links_)
        if (auto* m = dynamic_cast<MasterLink*>(l)) m->detail()->settleRange();
}

void DataSet::masterChanged()
{
    // Field range: the rows of the master's new row become the visible ones.
    if (!Active()) return;
    if (IsEditing()) checkBrowseMode();
    fire(BeforeScroll);
    rebuildView(nullptr);
    notifyDataSetChanged();
    fire(AfterScroll);
    if (OnDataChange) OnDataChange(*this, nullptr);
}

// ---- editing ---------------------------------------------------------------------------------

void DataSet::checkBrowseMode()
{
    settleRange();
    checkActive();
    if (IsEditing()) {
        if (modified_) Post();
        else Cancel();
    }
}

int DataSet::orderIndex(Row* row) const
{
    const auto it = std::find(order_.begin(), order_.end(), row);
    return it == order_.end() ? -1 : int(it - order_.begin());
}

void DataSet::beginNewRow(bool append)
{
    checkBrowseMode();
    ++version_;
    if (!canModify()) throw DataError(QStringLiteral("%1: zbiór danych jest tylko do odczytu.").arg(Name));
    fire(BeforeInsert);
    fire(BeforeScroll);
    Row* r = newRow();
    r->v.resize(fields_.size());
    r->written = ++version_;
    Row* at = append ? nullptr : currentRow();
    if (at) order_.insert(order_.begin() + orderIndex(at), r);
    else order_.push_back(r);
    if (rangeOrFilter()) {
        if (at) visible_.insert(visible_.begin() + cur_, r);
        else visible_.push_back(r);
    }
    cur_ = at ? cur_ : RecordCount() - 1;
    state_ = DataSetState::Insert;
    giveNewRowKeys(r, rangeValues());
    oldValues_.clear();
    modified_ = false;
    bof_ = eof_ = false;
    if (hasComputed_) staleRow_ = r;
    notifyDataSetChanged();
    forLinks([](DataLink* l) { l->stateChanged(); });
    fire(AfterInsert);
    fire(AfterScroll);
    if (OnDataChange) OnDataChange(*this, nullptr);
}

std::vector<QVariant> DataSet::rangeValues() const
{
    std::vector<QVariant> range;
    if (!fieldRange_) return range;
    const QVariantList mv = masterValues();
    for (int i = 0; i < int(detailFieldIdx_.size()) && i < mv.size(); ++i)
        range.push_back(toFieldValue(fields_[detailFieldIdx_[i]]->DataType(), mv[i], fields_[detailFieldIdx_[i]]->Def().scale));
    return range;
}

void DataSet::giveNewRowKeys(Row* row, const std::vector<QVariant>& range)
{
    for (auto& f : fields_)
        if (f->DataType() == FieldType::AutoInc) row->v[f->Index()] = int(++autoInc_);
    for (size_t i = 0; i < range.size(); ++i) row->v[detailFieldIdx_[i]] = range[i];
}

void DataSet::checkRequired(const Row* row) const
{
    for (auto& f : fields_)
        if (f->Required() && f->Kind() == FieldKind::Data && isNullValue(row->v[f->Index()]))
            throw DataError(QStringLiteral("Pole '%1' musi mieć wartość.").arg(f->DisplayLabel()));
}

void DataSet::Append() { beginNewRow(true); }
void DataSet::Insert() { beginNewRow(false); }

void DataSet::runChecked(const std::function<void()>& op, const ErrorEvent& handler)
{
    for (;;) {
        try {
            op();
            return;
        } catch (const Abort&) {
            throw;
        } catch (const DataError& e) {
            const ErrorAction a = handler ? handler(*this, e) : ErrorAction::Fail;
            if (a == ErrorAction::Retry) continue;
            if (a == ErrorAction::Abort) throw Abort();
            throw;
        } catch (const tarvo::db::DbError& e) {
            const ErrorAction a = handler ? handler(*this, DataError(e.text(), e.kind())) : ErrorAction::Fail;
            if (a == ErrorAction::Retry) continue;
            if (a == ErrorAction::Abort) throw Abort();
            throw;
        }
    }
}

void DataSet::Edit()
{
    checkActive();
    if (IsEditing()) return;
    if (IsEmpty()) {
        Insert();
        return;
    }
    if (!canModify()) throw DataError(QStringLiteral("%1: zbiór danych jest tylko do odczytu.").arg(Name));
    // A failing before-edit handler or a row lock refused is an edit error like any other.
    Row* r = nullptr;
    EditStart start = EditStart::Unchanged;
    std::vector<QVariant> fresh;
    runChecked(
        [&] {
            fire(BeforeEdit);
            r = currentRow();
            unpack(r);
            start = startEdit(*r, fresh);
        },
        OnEditError);
    if (start == EditStart::Gone) {
        // Nothing to retry: the row is gone from the database, so it leaves the list too.
        dropCurrentRow();
        fire(AfterScroll);
        if (OnDataChange) OnDataChange(*this, nullptr);
        throw DataError(kRowDeletedMessage, ErrorKind::RowChanged);
    }
    if (start == EditStart::Refreshed) refreshRow(r, std::move(fresh));
    oldValues_.assign(r->v.begin(), r->v.end());
    state_ = DataSetState::Edit;
    modified_ = false;
    forLinks([](DataLink* l) { l->stateChanged(); });
    fire(AfterEdit);
}

void DataSet::refreshRow(Row* row, std::vector<QVariant>&& values)
{
    row->written = ++version_;
    unpack(row);
    for (auto& ix : indexes_) ix->remove(ix->hash(row->v.data()), row);
    row->v.assign(std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
    for (auto& ix : indexes_) ix->add(ix->hash(row->v.data()), row);
    if (hasComputed_) recompute(row);
    forLinks([](DataLink* l) { l->recordChanged(-1); });
}

void DataSet::checkUnique(Row* row)
{
    for (const auto& ix : indexes_) {
        ix->posted = ix->hash(row->v.data());
        if (ix->find(*this, ix->posted, row->v.data(), row))
            throw DataError(QStringLiteral("Powtórzona wartość klucza indeksu unikalnego %1.").arg(ix->name),
                            ErrorKind::UniqueViolation);
    }
}

void DataSet::internalPost()
{
    Row* r = currentRow();
    checkRequired(r);
    // The check and the write see the computed fields of the row as it is posted; where the write
    // gives values back, they are computed again after it.
    if (hasComputed_ && (staleRow_ == r || !writeChangesRow())) recompute(r);
    checkUnique(r);
    writeRow(*r, state_ == DataSetState::Insert, oldValues_);
}

void DataSet::Post()
{
    checkActive();
    if (!IsEditing()) return;
    // Even with the controls off: what is typed belongs to the row being posted.
    for (DataLink* l : std::vector<DataLink*>(links_))
        if (std::find(links_.begin(), links_.end(), l) != links_.end()) l->updateData();
    fire(BeforePost);
    runChecked([&] { internalPost(); }, OnPostError);
    ++version_;
    Row* r = currentRow();
    for (auto& ix : indexes_) {
        const bool editing = state_ == DataSetState::Edit;
        if (editing && ix->same(oldValues_.data(), r->v.data())) continue;  // the key stays as it was
        if (editing) ix->remove(ix->hash(oldValues_.data()), r);
        ix->add(writeChangesRow() ? ix->hash(r->v.data()) : ix->posted, r);
    }
    if (hasComputed_ && writeChangesRow()) recompute(r);
    state_ = DataSetState::Browse;
    modified_ = false;
    oldValues_.clear();
    RowMemory::pack(*this, r);
    bool stillVisible = true;
    if (!sortFields_.isEmpty()) {
        // A sorted dataset keeps its order: the posted row moves to its place.
        order_.erase(order_.begin() + orderIndex(r));
        order_.insert(std::upper_bound(order_.begin(), order_.end(), r, sortLess()), r);
        rebuildView(r);
        stillVisible = currentRow() == r;
        if (!stillVisible) bof_ = cur_ <= 0;
    } else if (rangeOrFilter() && !passes(r)) {
        stillVisible = false;
        visible_.erase(visible_.begin() + cur_);
        if (cur_ >= int(visible_.size())) cur_ = int(visible_.size()) - 1;
    }
    if (stillVisible && sortFields_.isEmpty()) forLinks([](DataLink* l) { l->recordChanged(-1); });
    else notifyDataSetChanged();
    forLinks([](DataLink* l) { l->stateChanged(); });
    fire(AfterPost);
}

void DataSet::Cancel()
{
    checkActive();
    if (!IsEditing()) return;
    fire(BeforeCancel);
    ++version_;
    const bool wasInsert = state_ == DataSetState::Insert;
    Row* r = currentRow();
    staleRow_ = nullptr;  // a cancelled edit takes back the values computed before it
    if (wasInsert) {
        order_.erase(order_.begin() + orderIndex(r));
        if (rangeOrFilter()) visible_.erase(visible_.begin() + cur_);
        freeRow(r);
        if (cur_ >= RecordCount()) cur_ = RecordCount() - 1;
        eof_ = IsEmpty();
    } else {
        r->v.assign(oldValues_.begin(), oldValues_.end());
    }
    state_ = DataSetState::Browse;
    modified_ = false;
    oldValues_.clear();
    if (!wasInsert) RowMemory::pack(*this, r);
    if (!wasInsert) editCancelled();
    if (wasInsert) notifyDataSetChanged();
    else forLinks([](DataLink* l) { l->recordChanged(-1); });
    forLinks([](DataLink* l) { l->stateChanged(); });
    fire(AfterCancel);
    if (wasInsert) {
        fire(AfterScroll);
        if (OnDataChange) OnDataChange(*this, nullptr);
    }
}

void DataSet::Delete()
{
    checkActive();
    if (state_ == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (IsEmpty()) throw DataError(QStringLiteral("%1: nie można usunąć wiersza z pustego zbioru danych.").arg(Name));
    if (!canModify()) throw DataError(QStringLiteral("%1: zbiór danych jest tylko do odczytu.").arg(Name));
    if (state_ == DataSetState::Edit) {
        currentRow()->v.assign(oldValues_.begin(), oldValues_.end());
        staleRow_ = nullptr;
        state_ = DataSetState::Browse;
        modified_ = false;
        oldValues_.clear();
    }
    fire(BeforeDelete);
    fire(BeforeScroll);
    Row* r = currentRow();
    runChecked([&] { removeRow(*r); }, OnDeleteError);
    dropCurrentRow();
    fire(AfterDelete);
    fire(AfterScroll);
    if (OnDataChange) OnDataChange(*this, nullptr);
}

void DataSet::dropCurrentRow()
{
    Row* r = currentRow();
    ++version_;
    unpack(r);
    for (auto& ix : indexes_) ix->remove(ix->hash(r->v.data()), r);
    order_.erase(order_.begin() + orderIndex(r));
    if (rangeOrFilter()) visible_.erase(visible_.begin() + cur_);
    freeRow(r);
    if (cur_ >= RecordCount()) cur_ = RecordCount() - 1;
    eof_ = IsEmpty();
    bof_ = cur_ <= 0;
    notifyDataSetChanged();
}

// ---- navigation ------------------------------------------------------------------------------

void DataSet::moveTo(int pos, bool bof, bool eof)
{
    const bool moved = pos != cur_;
    cur_ = pos;
    // The edges are known before anyone hears of the move (a navigator enables its buttons by them).
    bof_ = bof;
    eof_ = eof;
    if (moved) forLinks([](DataLink* l) { l->scrolled(); });
    fire(AfterScroll);
    if (moved && OnDataChange) OnDataChange(*this, nullptr);
}

void DataSet::First()
{
    checkBrowseMode();
    fire(BeforeScroll);
    moveTo(IsEmpty() ? -1 : 0, true, IsEmpty());
}

void DataSet::Last()
{
    checkBrowseMode();
    fire(BeforeScroll);
    moveTo(RecordCount() - 1, IsEmpty(), true);
}

int DataSet::MoveBy(int distance)
{
    checkBrowseMode();
    fire(BeforeScroll);
    int target = cur_;
    if (distance > 0 && !eof_) {
        const int avail = RecordCount() - 1 - cur_;
        if (distance > avail) {
            target = cur_ + avail;
            eof_ = true;
        } else {
            target = cur_ + distance;
        }
        if (target != cur_) bof_ = false;
    } else if (distance < 0 && !bof_) {
        const int avail = cur_;
        if (-distance > avail) {
            target = 0;
            bof_ = true;
        } else {
            target = cur_ + distance;
        }
        if (target != cur_) eof_ = false;
    }
    const int moved = target - cur_;
    moveTo(target, bof_, eof_);
    return moved;
}

void DataSet::SetRecNo(int recNo)
{
    checkBrowseMode();
    if (recNo < 1 || recNo > RecordCount() || recNo == RecNo()) return;
    fire(BeforeScroll);
    moveTo(recNo - 1, false, false);
}

void DataSet::MoveToIndex(int row) { SetRecNo(row + 1); }

// ---- searching -------------------------------------------------------------------------------

bool DataSet::Locate(const QString& fields, const QVariantList& values, int options)
{
    checkBrowseMode();
    const std::vector<int> keys = fieldList(fields);
    if (int(keys.size()) != values.size()) throw DataError(QStringLiteral("Locate: liczba pól i wartości się różni."));
    const bool ci = options & LocateCaseInsensitive;
    const bool partial = options & LocatePartialKey;
    std::vector<QVariant> wanted;
    for (size_t i = 0; i < keys.size(); ++i) {
        const FieldDef& d = fields_[keys[i]]->Def();
        wanted.push_back(partial && values[int(i)].typeId() == QMetaType::QString ? values[int(i)]
                                                                                   : toFieldValue(d.type, values[int(i)], d.scale));
    }
    auto matches = [&](const Row* r) {
        for (size_t i = 0; i < keys.size(); ++i) {
            const QVariant have = cellOf(r, keys[i]);
            if (partial && wanted[i].typeId() == QMetaType::QString) {
                if (have.isNull() || !have.toString().startsWith(wanted[i].toString(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive))
                    return false;
            } else if (compareValues(have, wanted[i], ci) != 0 || have.isNull() != wanted[i].isNull()) {
                return false;
            }
        }
        return true;
    };
    const auto& v = view();
    for (int i = 0; i < int(v.size()); ++i)
        if (matches(v[i])) {
            fire(BeforeScroll);
            moveTo(i, false, false);
            return true;
        }
    if (!(options & LocateIgnoreFilter) || !rangeOrFilter()) return false;
    // Past the filter: the row can only become current with the record filter off.
    for (Row* r : order_)
        if (matches(r)) {
            if (fieldRange_ && !passes(r)) return false;  // another master's row
            filtered_ = false;
            fire(BeforeScroll);
            rebuildView(r);
            notifyDataSetChanged();
            fire(AfterScroll);
            if (OnDataChange) OnDataChange(*this, nullptr);
            return true;
        }
    return false;
}

void DataSet::LookupIndex::build(const DataSet& ds, const std::vector<Row*>& rows)
{
    const size_t count = rows.size();
    bits = 4;
    while ((size_t(1) << bits) < count * 2) ++bits;
    hashes.resize(count);
    next.resize(count);
    first.assign(size_t(1) << bits, -1);
    // From the last row, so that each bucket starts with its first row.
    for (size_t pos = count; pos-- > 0;) {
        hashes[pos] = UniqueIndex::hashOf(ds, rows[pos], keys);
        int& head = first[bucketOf(hashes[pos])];
        next[pos] = head;
        head = int(pos);
    }
}

QVariant DataSet::Lookup(const QString& keyFields, const QVariantList& values, const QString& resultField)
{
    return Lookup(keyFields, values.constData(), int(values.size()), resultField);
}

QVariant DataSet::Lookup(const QString& keyFields, const QVariant* values, int count, const QString& resultField)
{
    checkActive();
    auto& ix = lookupIndexes_[keyFields];
    if (!ix) {
        ix = std::make_shared<LookupIndex>();
        ix->keys = fieldList(keyFields);
    }
    int result = -1;
    for (const auto& [name, index] : ix->results)
        if (name == resultField && index < int(fields_.size()) && fields_[size_t(index)]->FieldName() == resultField) result = index;
    if (result < 0) {
        result = FieldByName(resultField).Index();
        std::erase_if(ix->results, [&](const auto& r) { return r.first == resultField; });
        ix->results.emplace_back(resultField, result);
    }
    const size_t n = ix->keys.size();
    if (int(n) != count) return QVariant();
    // The wanted values in key order, converted to the key fields' types; most lookups have one
    // or two keys, held here without an allocation.
    constexpr size_t kInPlace = 4;
    std::array<QVariant, kInPlace> inPlace;
    std::vector<QVariant> more;
    if (n > kInPlace) more.resize(n);
    QVariant* wanted = n > kInPlace ? more.data() : inPlace.data();
    size_t h = 0;
    for (size_t i = 0; i < n; ++i) {
        const FieldDef& d = fields_[ix->keys[i]]->Def();
        try {
            wanted[i] = toFieldValue(d.type, values[i], d.scale);
        } catch (const DataError&) {
            return QVariant();
        }
        h = hashValue(wanted[i], h * 31 + 7);  // as hashKeys() over a row
    }
    if (staleRow_) recompute(staleRow_);  // the result may be a computed field of the edited row
    const auto& v = view();
    if (ix->version != version_) {
        ix->build(*this, v);
        ix->version = version_;
    }
    const bool again = n <= ix->lastWanted.size() && ix->lastVersion == version_ && [&] {
        for (size_t i = 0; i < n; ++i)
            if (ix->lastWanted[i].userType() != wanted[i].userType() || compareValues(ix->lastWanted[i], wanted[i]) != 0) return false;
        return true;
    }();
    if (again) return ix->lastBest >= 0 ? cellOf(v[size_t(ix->lastBest)], result) : QVariant();
    // The first row in the view with the values.
    int best = -1;
    for (int pos = ix->first[ix->bucketOf(h)]; pos >= 0 && best < 0; pos = ix->next[size_t(pos)]) {
        if (ix->hashes[size_t(pos)] != h) continue;
        bool ok = true;
        for (size_t i = 0; ok && i < n; ++i) {
            const QVariant have = cellOf(v[pos], ix->keys[i]);
            ok = !have.isNull() && compareValues(have, wanted[i]) == 0;
        }
        if (ok) best = pos;
    }
    if (n <= ix->lastWanted.size()) {
        std::copy(wanted, wanted + n, ix->lastWanted.begin());
        ix->lastVersion = version_;
        ix->lastBest = best;
    }
    return best >= 0 ? cellOf(v[best], result) : QVariant();
}

Bookmark DataSet::GetBookmark() const
{
    const Row* r = currentRow();
    return Bookmark{r ? r->id : 0};
}

Bookmark DataSet::BookmarkAt(int row) const
{
    const auto& v = view();
    return Bookmark{row >= 0 && row < int(v.size()) ? v[row]->id : 0};
}

bool DataSet::BookmarkValid(const Bookmark& b) const
{
    if (!b.isValid()) return false;
    for (const Row* r : view())
        if (r->id == b.id) return true;
    return false;
}

bool DataSet::GotoBookmark(const Bookmark& b)
{
    checkBrowseMode();
    if (!b.isValid()) return false;
    const auto& v = view();
    for (int i = 0; i < int(v.size()); ++i)
        if (v[i]->id == b.id) {
            fire(BeforeScroll);
            moveTo(i, false, false);
            return true;
        }
    return false;
}

int DataSet::RowPosition() const
{
    Row* r = currentRow();
    return r ? orderIndex(r) + 1 : 0;
}

bool DataSet::GotoRowPosition(int position)
{
    checkBrowseMode();
    if (position < 1 || position > int(order_.size())) return false;
    Row* r = order_[position - 1];
    const auto& v = view();
    const auto it = std::find(v.begin(), v.end(), r);
    if (it == v.end()) return false;
    fire(BeforeScroll);
    moveTo(int(it - v.begin()), false, false);
    return true;
}

namespace {

// Closes with the controls suspended, so that they see only the reopened rows.
void reopen(DataSet& ds)
{
    ds.DisableControls();
    try {
        ds.Close();
    } catch (...) {
        ds.EnableControls();
        throw;
    }
    ds.EnableControls();
    ds.Open();
}

}  // namespace

void RefreshDataSet(DataSet& ds)
{
    if (ds.IsEditing()) ds.Post();
    const int position = ds.RowPosition();
    reopen(ds);
    if (!ds.GotoRowPosition(position)) ds.First();
}

void RefreshDataSet(DataSet& ds, const QString& keyFields)
{
    if (ds.IsEditing()) ds.Post();
    QVariantList key;
    if (!ds.IsEmpty())
        for (const QString& f : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) key << ds.FieldByName(f.trimmed()).Value();
    const int position = ds.RowPosition();
    reopen(ds);
    if (!key.isEmpty() && ds.Locate(keyFields, key)) return;
    if (!ds.GotoRowPosition(position)) ds.First();
}

}  // namespace tarvo::data

namespace tarvo::data {

// ---- rows added in one go ------------------------------------------------------------------

std::vector<QVariant> DataSet::beginFill()
{
    checkBrowseMode();
    if (writeChangesRow()) throw DataError(QStringLiteral("%1: wiersze można dodawać hurtem tylko do tabeli w pamięci.").arg(Name));
    if (!canModify()) throw DataError(QStringLiteral("%1: zbiór danych jest tylko do odczytu.").arg(Name));
    fire(BeforeScroll);
    // The master's values, converted once, as every new row of the range takes them.
    return rangeValues();
}

void DataSet::fillRow(std::vector<QVariant>& values, const std::vector<QVariant>& range)
{
    Row* r = newRow();
    try {
        // In the order Append and Post fill a row: auto-increment and range first, the values
        // over them, then the required fields, the computed fields and the unique indexes.
        r->v.resize(fields_.size());
        giveNewRowKeys(r, range);
        const size_t given = std::min(values.size(), fields_.size());
        for (size_t f = 0; f < given; ++f) {
            if (!values[f].isValid() || fields_[f]->Kind() != FieldKind::Data) continue;
            r->v[f] = fieldInput(int(f), std::move(values[f]));
        }
        checkRequired(r);
        if (hasComputed_) computeFields(r);
        checkUnique(r);
    } catch (...) {
        freeRow(r);
        for (QVariant& v : values) v = QVariant();
        throw;
    }
    for (QVariant& v : values) v = QVariant();
    r->written = ++version_;
    for (auto& ix : indexes_) ix->add(ix->posted, r);
    order_.push_back(r);
    RowMemory::pack(*this, r);
}

void DataSet::endFill(bool added)
{
    ++version_;
    Row* last = added && !order_.empty() ? order_.back() : currentRow();
    if (added && !sortFields_.isEmpty()) applySort();
    rebuildView(last);
    // A last row the filter or range leaves out leaves the last one shown current, as after its
    // Post in a table without an order.
    if (added && sortFields_.isEmpty() && currentRow() != last && !view().empty()) {
        cur_ = int(view().size()) - 1;
        bof_ = cur_ <= 0;
    }
    notifyDataSetChanged();
    fire(AfterScroll);
    if (OnDataChange) OnDataChange(*this, nullptr);
}

void DataSet::emptyRows()
{
    if (!Active()) return;
    if (IsEditing()) Cancel();
    ++version_;
    fire(BeforeScroll);
    dropRows();
    cur_ = -1;
    bof_ = eof_ = true;
    notifyDataSetChanged();
    fire(AfterScroll);
    if (OnDataChange) OnDataChange(*this, nullptr);
}

}  // namespace tarvo::data
