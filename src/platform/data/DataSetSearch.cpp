// Finding rows by their values: Locate moves to one, Lookup answers a field of one through an index
// of the view kept while its version stands.
#include "platform/data/DataSetInternal.h"

namespace tarvo::data {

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

// ---- searching -------------------------------------------------------------------------------

bool DataSet::Locate(const QString& fields, const QVariantList& values, int options)
{
    checkBrowseMode();
    checkHeld(0);  // a walk that let rows go cannot search them
    const std::vector<int> keys = fieldList(fields);
    if (int(keys.size()) != values.size()) throw DataError(QStringLiteral("Locate: liczba pól i wartości się różni."));
    const bool ci = options & LocateCaseInsensitive;
    const bool partial = options & LocatePartialKey;
    std::vector<QVariant> wanted;
    for (size_t i = 0; i < keys.size(); ++i) {
        const FieldDef& d = std::as_const(*fields_[keys[i]]).Def();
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
    checkHeld(0);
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
        const FieldDef& d = std::as_const(*fields_[ix->keys[i]]).Def();
        try {
            wanted[i] = toFieldValue(d.type, values[i], d.scale);
        } catch (const DataError&) {
            return QVariant();
        }
        h = addKeyPart(h, hashValue(wanted[i], keyPartSeed(i)));  // as hashKeys() over a row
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

}  // namespace tarvo::data
