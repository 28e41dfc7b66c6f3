// The rows a dataset shows: through its record filter and its master's range, in its order.
#include "platform/data/DataSetInternal.h"

#include <bit>
#include <cmath>
#include <limits>

namespace tarvo::data {

// ---- filter and range ------------------------------------------------------------------------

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
                                                                      std::as_const(*fields_[detailFieldIdx_[i]]).Def().scale)) != 0)
                    return false;
        }
    }
    if (filtered_ && OnFilterRecord) {
        RowScope scope(this, row, DataSetState::Filter);
        return OnFilterRecord(*this);
    }
    return true;
}

void DataSet::rebuildView(Row* keep)
{
    // Rows held in place are shown as they stand; a filter or a range picks row objects.
    if (inPlaceRows_ && (rangeOrFilter() || keep || master_)) realizeRows();
    rangePending_ = false;  // what follows reads the master's values as they are now
    entering_ = nullptr;    // the current row is looked up again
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
                                                      std::as_const(*fields_[detailFieldIdx_[i]]).Def().scale));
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
    if (showsInPlace()) {
        cur_ = 0;
        bof_ = true;
        eof_ = false;
        return;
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

// The rank (from 1) of each of `folded` texts in their order, texts equal once folded sharing
// one; returns the number of ranks.
quint32 rankFoldedTexts(const std::vector<QString>& folded, std::vector<quint32>& rankOf)
{
    std::vector<quint32> byText(folded.size());
    for (size_t k = 0; k < byText.size(); ++k) byText[k] = quint32(k);
    std::sort(byText.begin(), byText.end(),
              [&folded](quint32 a, quint32 b) { return QString::compare(folded[a], folded[b], Qt::CaseSensitive) < 0; });
    rankOf.assign(folded.size(), 0);
    quint32 r = 0;
    for (size_t k = 0; k < byText.size(); ++k) {
        if (k == 0 || QString::compare(folded[byText[k - 1]], folded[byText[k]], Qt::CaseSensitive) != 0) ++r;
        rankOf[byText[k]] = r;
    }
    return r;
}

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
        std::vector<quint32> rankOf;
        const quint32 r = rankFoldedTexts(folded, rankOf);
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
    realizeRows();
    ++version_;
    // Each field's values are read row by row and ranked; the rows are then sorted by their
    // ranks alone. Where the ranks of every field and the row's place fit in 64 bits, a row is
    // one whole number, the fields folded in from the last one, and the sort compares nothing
    // else; otherwise the rows are compared field by field.
    const size_t n = order_.size();
    if (n < 2) return;
    const std::vector<int> fields = fieldList(sortFields_);
    const std::vector<bool> desc = sortDirections();
    // Where every row is packed, a text column is ranked through its texts' numbers (each text
    // folded and ranked once) and a column of whole numbers through the range of its values,
    // each row then reading its rank without a value made for it or a rank kept per row.
    const bool allPacked = packed_ && std::all_of(order_.begin(), order_.end(), [](const Row* r) { return r->packed >= 0; });
    // The rank of each text number of column k; the number of ranks (0 for a missing value).
    auto textRanks = [this](int k, std::vector<quint32>& rankOf) -> quint64 {
        const std::vector<QString>& texts = *packed_->textsOf(k);
        std::vector<QString> folded(texts.size());
        for (size_t t = 0; t < folded.size(); ++t) folded[t] = texts[t].toCaseFolded();
        return quint64(rankFoldedTexts(folded, rankOf)) + 1;
    };
    // The rank of each value from `low` of a whole-number column k whose values span not much
    // more than the rows are many (0 where the column spans more: ranked as any other).
    auto wholeRanks = [this, n](int k, std::vector<quint32>& rankOf, qint64& low) -> quint64 {
        qint64 high = std::numeric_limits<qint64>::min();
        low = std::numeric_limits<qint64>::max();
        int v = 0;
        for (size_t i = 0; i < n; ++i)
            if (packed_->wholeAt(size_t(order_[i]->packed), k, v)) {
                low = std::min(low, qint64(v));
                high = std::max(high, qint64(v));
            }
        if (low > high) {
            low = 0;
            rankOf.clear();
            return 1;  // every value missing
        }
        if (quint64(high - low) >= 4 * quint64(n) + 64) return 0;
        rankOf.assign(size_t(high - low) + 1, 0);
        for (size_t i = 0; i < n; ++i)
            if (packed_->wholeAt(size_t(order_[i]->packed), k, v)) rankOf[size_t(qint64(v) - low)] = 1;
        quint32 r = 0;
        for (quint32& x : rankOf)
            if (x) x = ++r;
        return quint64(r) + 1;
    };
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
    std::vector<quint32> rankOf;
    for (size_t f = fields.size(); f-- > 0 && fits;) {
        if (allPacked) {
            const int k = fields[f];
            const bool text = packed_->textsOf(k) != nullptr;
            qint64 low = 0;
            const quint64 levels = text ? textRanks(k, rankOf) : packed_->holdsWhole(k) ? wholeRanks(k, rankOf, low) : 0;
            if (levels) {
                const int width = bitsFor(levels);
                fits = shift + width <= 64;
                if (fits && width > 0) {
                    std::uint32_t number = 0;
                    int v = 0;
                    for (size_t i = 0; i < n; ++i) {
                        const size_t at = size_t(order_[i]->packed);
                        quint32 r = 0;
                        if (text ? packed_->textNumberAt(at, k, number) : packed_->wholeAt(at, k, v))
                            r = rankOf[text ? size_t(number) : size_t(qint64(v) - low)];
                        if (desc[f]) r = quint32(levels - 1 - r);
                        keys[i] |= quint64(r) << shift;
                    }
                }
                shift += width;
                continue;
            }
        }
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

}  // namespace tarvo::data
