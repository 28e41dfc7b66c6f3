/*
 * Holds a table's rows as they were read and saves edits against them: the values as read go into
 * the WHERE clause, so a row that changed meanwhile matches nothing and raises the RowChanged
 * error. Add fills the store and Compare finds the columns that differ. Write, Delete and Insert
 * run their SQL at once but only queue the outcome, so lookups keep answering with the loaded
 * values until Committed replays the queue in order. SaveInTransaction gives the order to keep:
 * the work, the commit, then Committed, or on failure a rollback and RolledBack.
 */
#include "platform/data/LoadedRows.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/RowState.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <algorithm>
#include <set>

namespace tarvo::data {

namespace {

// The row by its key as read: "K = :OLD_K", or "K IS NULL" for a key column read as null.
QStringList keyConditions(const QStringList& keys, Cells key)
{
    // A key with fewer parts than there are key columns counts as null for the rest. A null part
    // yields no parameter, so whoever binds the key has to skip the same parts.
    QStringList where;
    for (int k = 0; k < keys.size(); ++k)
        where << (size_t(k) < key.size() && !key[size_t(k)].isNull() ? keys[k] + QStringLiteral(" = :OLD_") + keys[k] : keys[k] + QStringLiteral(" IS NULL"));
    return where;
}

QVariant at(const QVariantList& values, int i) { return i < values.size() ? values[i] : QVariant(); }

// A value of `values`, or a null past its end; no copy.
const QVariant& at(Cells values, int i)
{
    // Static, because the function returns a reference that must outlive the call.
    static const QVariant null;
    return size_t(i) < values.size() ? values[size_t(i)] : null;
}

// SaveFailureText recognises this kind of error and shows the user the same message.
[[noreturn]] void rowChanged() { throw DataError(kRowsChangedMessage, ErrorKind::RowChanged); }

}  // namespace

// Decides whether a column counts as changed, so it is looser than plain equality: values of
// different types are compared by compareValues, and an empty text equals a null.
bool SameStoredValue(const QVariant& a, const QVariant& b)
{
    // Values of one type, as a save compares most: read in place.
    if (a.typeId() == b.typeId() && !a.isNull() && !b.isNull()) {
        switch (a.typeId()) {
        case QMetaType::Int: return *static_cast<const int*>(a.constData()) == *static_cast<const int*>(b.constData());
        case QMetaType::LongLong: return *static_cast<const qlonglong*>(a.constData()) == *static_cast<const qlonglong*>(b.constData());
        case QMetaType::Double: {
            const double x = *static_cast<const double*>(a.constData()), y = *static_cast<const double*>(b.constData());
            return !(x < y) && !(y < x);
        }
        case QMetaType::QString:
            return *static_cast<const QString*>(a.constData()) == *static_cast<const QString*>(b.constData());
        default: break;
        }
    }
    if (a.isNull() || b.isNull()) {
        // A column read as null and now holding "" is therefore not written; null against 0 is a
        // difference.
        const auto blank = [](const QVariant& v) { return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()); };
        return blank(a) && blank(b);
    }
    return compareValues(a, b) == 0;
}

// ---- ChangedRowWriter ---------------------------------------------------------------------------

ChangedRowWriter::ChangedRowWriter(db::Connection& conn, QString table, QStringList keys, QStringList columns)
    : conn_(&conn), table_(std::move(table)), keys_(std::move(keys)), columns_(std::move(columns))
{
    // Worked out once per column position, since prepareUpdate and Update both ask it for each
    // changed column.
    for (const QString& c : columns_) columnIsKey_.push_back(keys_.contains(c, Qt::CaseInsensitive));
}

ChangedRowWriter::~ChangedRowWriter() = default;

// The positions come out in ascending order, so the same set of changed columns gives the same
// list each time and Update can use it to find its statement.
ColumnSet ChangedRowWriter::Changed(Cells before, Cells now) const
{
    ColumnSet changed;
    for (int c = 0; c < columns_.size(); ++c)
        if (!SameStoredValue(at(before, c), at(now, c))) changed.push_back(c);
    return changed;
}

// With key ID and column NAME changed the text is "UPDATE T SET NAME = :NAME WHERE ID = :OLD_ID
// AND NAME IS NOT DISTINCT FROM :OLD_NAME". IS NOT DISTINCT FROM lets a value read as null match a
// null. Columns that did not change are not compared, so another user's change to those does not
// stop the save. A changed key column is already covered by the key conditions.
std::unique_ptr<db::Statement> ChangedRowWriter::prepareUpdate(Cells key, std::span<const int> changed) const
{
    QStringList sets;
    for (int c : changed) sets << columns_[c] + QStringLiteral(" = :") + columns_[c];
    QStringList where = keyConditions(keys_, key);
    for (int c : changed)
        if (!columnIsKey_[c]) where << columns_[c] + QStringLiteral(" IS NOT DISTINCT FROM :OLD_") + columns_[c];
    return std::make_unique<db::Statement>(
        *conn_, QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table_, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND "))));
}

// Returns the number of rows written. 0 means the row is gone or one of the changed columns no
// longer holds the value read; with nothing to change it returns 1, so that a caller does not take
// it for a conflict.
int ChangedRowWriter::Update(Cells key, std::span<const int> changed, Cells before, Cells now)
{
    if (changed.empty()) return 1;
    // One statement per set of changed columns and per key column that is null (IS NULL); a
    // save that changes the same columns row after row finds it without a search.
    shape_.assign(changed.begin(), changed.end());
    // Null key parts are marked with negative numbers, which cannot clash with column positions:
    // columns 2 and 5 changed with the first key part null give {2, 5, -1}.
    for (int k = 0; k < keys_.size(); ++k)
        if (at(key, k).isNull()) shape_.push_back(-1 - k);
    if (!last_ || shape_ != lastShape_) {
        // The map owns the statement and last_ only points to it. If preparing throws, the map
        // keeps an empty slot that the next call fills, and last_ and lastShape_ still belong
        // together.
        std::unique_ptr<db::Statement>& made = updates_[shape_];
        if (!made) made = prepareUpdate(key, changed);
        last_ = made.get();
        lastShape_ = shape_;
    }
    db::Statement& st = *last_;
    // By position, in the order the text names them: the new values, the key, the values as read.
    int p = 0;
    // These loops must skip exactly what prepareUpdate skips, or the positions shift. With key ID
    // and NAME changed, position 0 takes the new name, 1 the key and 2 the name as read.
    for (int c : changed) st.bind(p++, at(now, c));
    for (int k = 0; k < keys_.size(); ++k)
        if (!at(key, k).isNull()) st.bind(p++, at(key, k));
    for (int c : changed)
        if (!columnIsKey_[c]) st.bind(p++, at(before, c));
    st.execute();
    return st.rowsAffected();
}

// ---- LoadedRows ---------------------------------------------------------------------------------

LoadedRows::LoadedRows(db::Connection& conn, QString table, QStringList keys, QStringList columns)
    : writer_(conn, std::move(table), std::move(keys), std::move(columns)), values_(int(writer_.Columns().size())),
      before_(size_t(writer_.Columns().size()))
{
}

LoadedRows::~LoadedRows() = default;

// Brings each key part to one form, so that a key finds its row whatever type it arrives in: an
// int 42, a qint64 42 and the text "42" become the same number part. A null part stays as resize
// made it.
LoadedRows::RowKey::RowKey(Cells key)
{
    parts.resize(qsizetype(key.size()));
    for (size_t i = 0; i < key.size(); ++i) {
        const QVariant& v = key[i];
        Part& p = parts[qsizetype(i)];
        if (v.isNull()) continue;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UInt:
            p.kind = 1;
            p.number = v.toLongLong();
            continue;
        default: break;
        }
        // A text or a fraction: a whole number written out counts as that number.
        p.text = v.toString();
        bool whole = false;
        const qint64 n = p.text.toLongLong(&whole);
        // Only a text that reads back unchanged becomes a number: "42" does, while "042" and "+42"
        // stay texts and so remain keys of their own.
        if (whole && QString::number(n) == p.text) {
            p.kind = 1;
            p.number = n;
            p.text.clear();
        } else {
            p.kind = 2;
        }
    }
}

// Packs a key of up to three whole numbers or nulls into a flat value for the faster index. On
// false the key belongs in index_ and `out` may be half filled, so it must not be used. Add, find
// and unindex all ask here, which keeps a key in the same index throughout.
bool LoadedRows::numberKey(Cells key, NumberKey& out)
{
    if (key.size() > 3) return false;
    out.size = quint8(key.size());
    for (size_t i = 0; i < key.size(); ++i) {
        const QVariant& v = key[i];
        if (v.isNull()) {
            // One bit per part tells a null from a 0: the key (null, 7) sets bit 0 and n[1] = 7.
            // The bits are only added, so `out` must arrive fresh.
            out.nulls |= quint8(1u << i);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Int: out.n[i] = *static_cast<const int*>(v.constData()); continue;
        case QMetaType::LongLong: out.n[i] = *static_cast<const qlonglong*>(v.constData()); continue;
        case QMetaType::Short:
        case QMetaType::UInt: out.n[i] = v.toLongLong(); continue;
        default: break;
        }
        // as RowKey reads it: a whole number written out counts as that number
        const QString text = v.toString();
        bool whole = false;
        const qint64 n = text.toLongLong(&whole);
        // The same test as in RowKey; if the two differed, equal keys could end up in different
        // indexes.
        if (!whole || QString::number(n) != text) return false;
        out.n[i] = n;
    }
    return true;
}

// Returns the position in entries_, or -1 for a key that is not loaded.
int LoadedRows::find(Cells key) const
{
    NumberKey nk;
    if (numberKey(key, nk)) {
        const auto it = numberIndex_.constFind(nk);
        return it == numberIndex_.cend() ? -1 : *it;
    }
    const auto it = index_.constFind(RowKey(key));
    return it == index_.cend() ? -1 : *it;
}

// Only the index forgets the key. The entry keeps its place in entries_, because byFirst_ and
// queued updates refer to entries by position.
void LoadedRows::unindex(Cells key)
{
    NumberKey nk;
    if (numberKey(key, nk)) numberIndex_.remove(nk);
    else index_.remove(RowKey(key));
}

// Drops the rows and whatever is still queued, but leaves the writer, the cached statements and
// the insert shapes ready for the next load.
void LoadedRows::Clear()
{
    entries_.clear();
    values_.reset(int(writer_.Columns().size()));
    // A reload of the same rows finds the index's room ready.
    const qsizetype had = numberIndex_.size();
    numberIndex_.clear();
    numberIndex_.reserve(had);
    index_.clear();
    byFirst_.clear();
    byFirstStale_ = false;
    order_.clear();
    pending_.clear();
    written_.clear();
    removed_.clear();
}

void LoadedRows::Renew(std::unique_ptr<LoadedRows>& rows, db::Connection& conn, const QString& table, const QStringList& keys,
                       const QStringList& columns)
{
    // Clearing instead of building anew keeps the prepared statements. They fit only the same
    // connection, table, keys and columns, hence the comparison of all four.
    if (rows && &rows->writer_.Connection() == &conn && rows->Table() == table && rows->writer_.Keys() == keys &&
        rows->writer_.Columns() == columns)
        rows->Clear();
    else
        rows = std::make_unique<LoadedRows>(conn, table, keys, columns);
}

// Loads one row, or overwrites the values of a row whose key is already there. Missing values
// become null and surplus ones are dropped.
void LoadedRows::Add(Cells key, Cells values)
{
    const size_t columns = size_t(writer_.Columns().size());
    if (values.size() > columns) values = values.first(columns);
    // A row loaded again takes the values read last.
    auto renew = [&](int slot) {
        const size_t row = entries_[size_t(slot)].row;
        for (size_t c = 0; c < columns; ++c) values_.set(row, int(c), c < values.size() ? values[c] : QVariant());
    };
    // The position the new entry will get from the push_back at the end; nothing in between may
    // add to entries_.
    const int slot = int(entries_.size());
    NumberKey nk;
    qint64 first = 0;
    bool firstIsNumber = false;
    if (numberKey(key, nk)) {
        // One search both finds a row loaded twice and places a new one.
        const qsizetype had = numberIndex_.size();
        // operator[] inserts the key when it is absent, so an unchanged size means that the row
        // was already loaded.
        int& at = numberIndex_[nk];
        if (numberIndex_.size() == had) {
            renew(at);
            return;
        }
        at = slot;
        // Only a first key part that is a number goes into byFirst_; bit 0 of nulls marks the
        // first part as null.
        firstIsNumber = nk.size > 0 && !(nk.nulls & 1u);
        first = nk.n[0];
    } else {
        RowKey k(key);
        if (const auto found = index_.constFind(k); found != index_.cend()) {
            renew(*found);
            return;
        }
        firstIsNumber = !k.parts.isEmpty() && k.parts.front().kind == 1;
        first = k.parts.isEmpty() ? 0 : k.parts.front().number;
        index_.insert(std::move(k), slot);
    }
    if (firstIsNumber) {
        // Rows usually arriving in key order need no sort: 5, 5, 9 leaves the list in order, and a
        // 7 after that marks it stale until withFirst sorts it.
        byFirstStale_ = byFirstStale_ || (!byFirst_.empty() && first < byFirst_.back().first);
        byFirst_.emplace_back(first, slot);
    }
    QVariantList keyList(key.begin(), key.end());
    // Copied here first, since the next line moves keyList into the entry.
    order_.push_back(keyList);
    entries_.push_back({std::move(keyList), values_.add(values.data(), values.size()), true});
}

// Gives the values as loaded or last committed, without the writes still queued; nullopt when the
// key is not loaded.
std::optional<QVariantList> LoadedRows::Values(Cells key) const
{
    const int e = find(key);
    if (e < 0) return std::nullopt;
    const size_t row = entries_[size_t(e)].row;
    QVariantList values;
    const int columns = int(writer_.Columns().size());
    values.reserve(columns);
    for (int c = 0; c < columns; ++c) values << values_.get(row, c);
    return values;
}

// `entry` must be a valid position in entries_; the -1 of a failed search is not checked for here.
bool LoadedRows::NullAt(int entry, int column) const { return values_.isNull(entries_[size_t(entry)].row, column); }

// Returns the stretch of byFirst_ whose first key part is `first`: for (5, 0), (5, 1), (9, 2) and
// 5 it spans the first two pairs. Entries already deleted are still in it, so callers check
// `live`. The pointers hold only until byFirst_ next changes.
std::pair<const std::pair<qint64, int>*, const std::pair<qint64, int>*> LoadedRows::withFirst(qint64 first) const
{
    if (byFirstStale_) {
        // Sorted only when asked for, so a load in any order pays for one sort. The stable sort
        // keeps rows with the same first part in the order they were loaded.
        std::stable_sort(byFirst_.begin(), byFirst_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        byFirstStale_ = false;
    }
    const auto lo = std::lower_bound(byFirst_.cbegin(), byFirst_.cend(), first, [](const auto& a, qint64 n) { return a.first < n; });
    auto hi = lo;
    while (hi != byFirst_.cend() && hi->first == first) ++hi;
    return {byFirst_.data() + (lo - byFirst_.cbegin()), byFirst_.data() + (hi - byFirst_.cbegin())};
}

// Counts the live rows whose key begins with `first`. Rows deleted or inserted in the save under
// way change the count only after Committed.
int LoadedRows::CountWith(const QVariant& first) const
{
    int n = 0;
    // The shortcut gives the same answer as the code below without building a RowKey.
    if (first.typeId() == QMetaType::Int && !first.isNull()) {  // as a save asks, row after row
        const auto [from, to] = withFirst(*static_cast<const int*>(first.constData()));
        for (auto it = from; it != to; ++it) n += entries_[size_t(it->second)].live ? 1 : 0;
        return n;
    }
    const RowKey prefix(Cells(&first, 1));
    if (prefix.parts.front().kind == 1) {
        const auto [from, to] = withFirst(prefix.parts.front().number);
        for (auto it = from; it != to; ++it) n += entries_[size_t(it->second)].live ? 1 : 0;
        return n;
    }
    // A null or a text as first part is not in byFirst_, so every entry is looked at.
    for (const Entry& e : entries_)
        if (e.live && RowKey(CellsOf(e.key)).startsWith(prefix)) ++n;
    return n;
}

// Finds rows as CountWith does, but returns their keys, in their original types rather than in the
// form used for comparing.
std::vector<QVariantList> LoadedRows::KeysWith(const QVariant& first) const
{
    const RowKey prefix(Cells(&first, 1));
    std::vector<std::pair<RowKey, int>> found;
    if (prefix.parts.front().kind == 1) {
        const auto [from, to] = withFirst(prefix.parts.front().number);
        for (auto it = from; it != to; ++it)
            if (entries_[size_t(it->second)].live) found.emplace_back(RowKey(CellsOf(entries_[size_t(it->second)].key)), it->second);
    } else {
        for (size_t e = 0; e < entries_.size(); ++e)
            if (entries_[e].live)
                if (RowKey k(CellsOf(entries_[e].key)); k.startsWith(prefix)) found.emplace_back(std::move(k), int(e));
    }
    // In the order of their keys, whatever the order they were loaded in.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QVariantList> keys;
    keys.reserve(found.size());
    for (const auto& f : found) keys.push_back(entries_[size_t(f.second)].key);
    return keys;
}

// An unknown key and a column out of range both give a null, which the caller cannot tell from a
// stored null.
QVariant LoadedRows::Value(const QVariantList& key, int column) const
{
    const int e = find(CellsOf(key));
    return e < 0 || column < 0 || column >= writer_.Columns().size() ? QVariant() : values_.get(entries_[size_t(e)].row, column);
}

// One statement per SQL text, prepared at first use. The map holds pointers, so the address stays
// good as the map grows and an InsertShape can keep it.
db::Statement& LoadedRows::statement(const QString& sql)
{
    std::unique_ptr<db::Statement>& st = statements_[sql];
    if (!st) st = std::make_unique<db::Statement>(writer_.Connection(), sql);
    return *st;
}

// The result carries the entry along with the changed columns, so Write needs no second search by
// key.
LoadedRows::Change LoadedRows::Compare(int entry, Cells now) const
{
    if (entry < 0) rowChanged();  // never loaded: nothing to compare with
    Change change;
    change.entry = entry;
    const size_t row = entries_[size_t(entry)].row;
    // In place where the value now is of the loaded value's type, as almost every one is.
    const int columns = int(writer_.Columns().size());
    for (int c = 0; c < columns; ++c)
        if (differs(row, c, at(now, c))) change.columns.push_back(c);
    return change;
}

bool LoadedRows::Differs(int entry, int column, const QVariant& now) const { return differs(entries_[size_t(entry)].row, column, now); }

// sameInPlace answers 0 for a difference and a negative number when it cannot decide in place;
// only then is the stored value taken out and compared by SameStoredValue.
bool LoadedRows::differs(size_t row, int column, const QVariant& now) const
{
    const int same = values_.sameInPlace(row, column, now);
    return same == 0 || (same < 0 && !SameStoredValue(values_.get(row, column), now));
}

// Updates the changed columns of one row and queues them for Committed. Returns false, without
// running any SQL, when nothing changed.
bool LoadedRows::Write(Cells key, const Change& change, Cells now)
{
    const ColumnSet& changed = change.columns;
    if (changed.empty()) return false;
    const int e = change.entry;
    // The values as loaded of the changed columns only; the writer reads no others.
    const size_t row = entries_[size_t(e)].row;
    // before_ is one buffer shared by all rows, so a save does not allocate a list for each. Only
    // the changed positions are filled.
    for (int c : changed) before_[size_t(c)] = values_.get(row, c);
    // Empties the used positions on every way out, also when the update throws, so that no value
    // lingers in the shared buffer.
    struct Forget {
        std::vector<QVariant>& before;
        const ColumnSet& changed;
        ~Forget()
        {
            for (int c : changed) before[size_t(c)] = QVariant();
        }
    } forget{before_, changed};
    if (writer_.Update(key, changed, Cells(before_.data(), before_.size()), now) == 0) rowChanged();
    // Only the written columns are kept for the commit; a save of many rows finds room for them at once.
    if (pending_.empty()) {
        pending_.reserve(entries_.size());
        written_.reserve(entries_.size() * size_t(changed.size()));
    }
    Pending p;
    // The row's columns lie in written_ as one run: if it holds 3 pairs and this row adds 2, then
    // from is 3 and count is 2.
    p.from = int(written_.size());
    p.count = int(changed.size());
    for (int c : changed) written_.emplace_back(c, at(now, c));
    // The entry of a row deleted earlier in this save will be gone when Committed reaches this
    // step, so the key is kept instead of the position.
    if (!removed_.empty() && removed_.count(RowKey(key))) {
        p.did = Did::UpdatedRemoved;
        p.key = QVariantList(key.begin(), key.end());
    } else {
        p.did = Did::Updated;
        p.updated = e;
    }
    pending_.push_back(std::move(p));
    return true;
}

// Stricter than an update: each non-key column must still hold the value read, so a change by
// anyone to any loaded column stops the delete. A key that is not loaded is passed over.
void LoadedRows::Delete(const QVariantList& key)
{
    const std::optional<QVariantList> before = Values(key);
    if (!before) return;
    // A second DELETE would match no row and be reported as a changed row.
    if (removed_.count(RowKey(CellsOf(key)))) return;  // deleted already in this save
    const QStringList& keys = writer_.Keys();
    const QStringList& columns = writer_.Columns();
    QStringList where = keyConditions(keys, CellsOf(key));
    for (const QString& c : columns)
        if (!keys.contains(c, Qt::CaseInsensitive)) where << c + QStringLiteral(" IS NOT DISTINCT FROM :OLD_") + c;
    db::Statement& st = statement(QStringLiteral("DELETE FROM %1 WHERE %2").arg(Table(), where.join(QStringLiteral(" AND "))));
    // Null key parts have no parameter, since keyConditions wrote IS NULL for them.
    for (int k = 0; k < keys.size(); ++k)
        if (!at(key, k).isNull()) st.bind(QStringLiteral("OLD_") + keys[k].toUpper(), at(key, k));
    for (int c = 0; c < columns.size(); ++c)
        if (!keys.contains(columns[c], Qt::CaseInsensitive)) st.bind(QStringLiteral("OLD_") + columns[c].toUpper(), at(*before, c));
    st.execute();
    if (st.rowsAffected() == 0) rowChanged();
    // Queued only once the row is really deleted. There is no entry position and no run in
    // written_, hence -1, 0, 0.
    pending_.push_back({Did::Removed, key, {}, -1, 0, 0});
    removed_.insert(RowKey(CellsOf(key)));
}

// Deletes the loaded rows whose keys are not in `keep`, in the order they were loaded; an empty
// `keep` deletes them all. Keys are compared as RowKey, so 7 and "7" are the same row.
void LoadedRows::DeleteMissing(const std::vector<QVariantList>& keep)
{
    std::set<RowKey> kept;
    for (const QVariantList& k : keep) kept.insert(RowKey(CellsOf(k)));
    for (const QVariantList& k : std::vector<QVariantList>(order_))
        if (!kept.count(RowKey(CellsOf(k)))) Delete(k);
}

// Finds or builds the statements for one combination of fixed names and uniqueBy, together with
// the slot each value takes. Columns ID and NAME with a fixed DOC give slots 0, 1 and 2 and
// "INSERT INTO T (ID, NAME, DOC) VALUES (:ID, :NAME, :DOC)".
const LoadedRows::InsertShape& LoadedRows::insertShape(const QVariantMap& fixed, const QStringList& uniqueBy)
{
    // Compared in place: a row's insert allocates no list of the names to find its shape.
    const auto sameFixed = [&fixed](const QStringList& known) {
        if (known.size() != fixed.size()) return false;
        // A QMap runs through its keys in sorted order, the order keys() saved them in, so
        // comparing position by position is enough.
        qsizetype i = 0;
        for (auto it = fixed.keyBegin(); it != fixed.keyEnd(); ++it, ++i)
            if (*it != known[i]) return false;
        return true;
    };
    for (const InsertShape& shape : insertShapes_)
        if (sameFixed(shape.fixed) && shape.uniqueBy == uniqueBy) return shape;

    InsertShape shape;
    shape.fixed = fixed.keys();
    const QStringList& given = shape.fixed;
    shape.uniqueBy = uniqueBy;
    QHash<QString, int> slotOf;  // by upper-case name
    // The first use of a name takes the next free slot; later uses, in whatever case, get the same
    // one.
    const auto slot = [&](const QString& name) {
        const QString upper = name.toUpper();
        const auto it = slotOf.constFind(upper);
        if (it != slotOf.cend()) return *it;
        slotOf.insert(upper, shape.slotCount);
        return shape.slotCount++;
    };
    const auto slotIfAny = [&](const QString& name) { return slotOf.value(name.toUpper(), -1); };
    const QStringList& columns = writer_.Columns();
    QStringList cols, params;
    for (const QString& column : columns) {
        // A fixed value takes the place of the row's own; -1 tells Insert to skip the column. The
        // names in `fixed` must be in upper case to be recognised here.
        if (fixed.contains(column.toUpper())) {
            shape.fromNow.push_back(-1);
            continue;
        }
        cols << column;
        shape.fromNow.push_back(slot(column));
    }
    // Fixed names that are no columns of this store are inserted as well. Insert walks the map in
    // the same order, which is what ties fromFixed to its values.
    for (const QString& key : given) {
        cols << key;
        shape.fromFixed.push_back(slot(key));
    }
    for (const QString& c : cols) params << QLatin1Char(':') + c.toUpper();

    if (!uniqueBy.isEmpty()) {
        QStringList where;
        for (const QString& u : uniqueBy) where << u + QStringLiteral(" IS NOT DISTINCT FROM :") + u.toUpper();
        shape.check = &statement(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(Table(), where.join(QStringLiteral(" AND "))));
        // One slot per parameter, in the order Insert binds them; a name with no slot gets -1 and
        // is bound as null.
        for (const QString& name : shape.check->parameterNames()) shape.checkParams.push_back(slotIfAny(name));
    }
    const QStringList& keys = writer_.Keys();
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(Table(), cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
    // Lets Insert learn the key even where the database assigns it.
    if (!keys.isEmpty()) sql += QStringLiteral(" RETURNING ") + keys.join(QStringLiteral(", "));
    shape.insert = &statement(sql);
    for (const QString& name : shape.insert->parameterNames()) shape.insertParams.push_back(slotIfAny(name));
    for (const QString& column : columns) shape.stored.push_back(slotIfAny(column));
    insertShapes_.push_back(std::move(shape));
    return insertShapes_.back();
}

// Inserts a row and returns its key as the database reports it, or an empty list for a table
// without keys. The row joins the loaded ones only in Committed.
QVariantList LoadedRows::Insert(const QVariantList& now, const QVariantMap& fixed, const QStringList& uniqueBy)
{
    const InsertShape& shape = insertShape(fixed, uniqueBy);
    std::vector<QVariant> values(size_t(shape.slotCount));
    for (size_t c = 0; c < shape.fromNow.size(); ++c)
        if (shape.fromNow[c] >= 0) values[size_t(shape.fromNow[c])] = at(now, int(c));
    {
        size_t i = 0;
        for (auto it = fixed.cbegin(); it != fixed.cend(); ++it, ++i) values[size_t(shape.fromFixed[i])] = it.value();
    }
    const auto valueOf = [&](int slot) { return slot < 0 ? QVariant() : values[size_t(slot)]; };

    // A row that already has the same uniqueBy values is reported as a changed row before anything
    // is inserted. Nulls count as equal in this check.
    if (shape.check) {
        db::Statement& check = *shape.check;
        for (size_t i = 0; i < shape.checkParams.size(); ++i) check.bind(int(i), valueOf(shape.checkParams[i]));
        check.execute();
        const bool there = check.next() && check.value(0).toInt() > 0;
        // Closed before the throw, so the cached statement is left without an open result.
        check.close();
        if (there) rowChanged();
    }

    const QStringList& keys = writer_.Keys();
    db::Statement& st = *shape.insert;
    for (size_t i = 0; i < shape.insertParams.size(); ++i) st.bind(int(i), valueOf(shape.insertParams[i]));
    st.execute();
    QVariantList key;
    if (!keys.isEmpty()) {
        if (!st.next()) throw DataError(QStringLiteral("INSERT ... RETURNING nie zwrócił klucza wiersza tabeli %1.").arg(Table()));
        for (int k = 0; k < keys.size(); ++k) key << st.value(k);
        st.close();
    }
    // The values as sent, in column order and with the fixed ones in place, for Committed to hand
    // to Add.
    QVariantList stored;
    stored.reserve(qsizetype(shape.stored.size()));
    for (const int slot : shape.stored) stored << valueOf(slot);
    pending_.push_back({Did::Inserted, key, std::move(stored), -1, 0, 0});
    return key;
}

// The loaded values of a row an update wrote, with its written columns as they are now.
void LoadedRows::written(Pending& p)
{
    int entry = p.updated;
    if (p.did != Did::Updated) {
        // deleted earlier in the same save: loaded again as the update left it
        Add(p.key, {});
        entry = find(CellsOf(p.key));
    }
    const size_t row = entries_[size_t(entry)].row;
    // Only the written columns are set; the others keep what the row already holds.
    for (int i = p.from; i < p.from + p.count; ++i) values_.set(row, written_[size_t(i)].first, written_[size_t(i)].second);
}

// Brings the loaded rows up to date with the database. The steps are replayed in the order they
// ran, since a key may be deleted and then used again in one save. Call it only after the commit
// succeeded.
void LoadedRows::Committed()
{
    for (Pending& p : pending_) {
        switch (p.did) {
        case Did::Removed:
            if (const int found = find(CellsOf(p.key)); found >= 0) {
                Entry& e = entries_[size_t(found)];
                // The entry stays in entries_ and byFirst_, so this flag is what keeps it out of
                // CountWith and KeysWith.
                e.live = false;
                values_.release(e.row);
                // Must happen before a later insert of the same key is replayed; otherwise Add
                // would find the dead entry and renew it instead of making a new one.
                unindex(CellsOf(p.key));
            }
            break;
        case Did::Inserted: Add(p.key, p.values); break;
        case Did::Updated:
        case Did::UpdatedRemoved: written(p); break;
        }
    }
    if (!removed_.empty())
        order_.erase(std::remove_if(order_.begin(), order_.end(),
                                    [&](const QVariantList& o) { return removed_.count(RowKey(CellsOf(o))) != 0; }),
                     order_.end());
    pending_.clear();
    written_.clear();
    removed_.clear();
}

// Runs `work` and commits; on any exception it rolls back, tells each store and passes the
// exception on.
void SaveInTransaction(db::Connection& conn, std::initializer_list<LoadedRows*> rows, const std::function<void()>& work)
{
    try {
        work();
        conn.commit();
    } catch (...) {
        // A failure of the rollback is swallowed so that the caller gets the error that caused it.
        try {
            conn.rollback();
        } catch (const std::exception&) {
            // the transaction is gone either way
        }
        for (LoadedRows* r : rows) r->RolledBack();
        throw;
    }
    // Outside the try block, because after the commit there is nothing left to roll back.
    for (LoadedRows* r : rows) r->Committed();
}

void SaveInTransaction(db::Connection& conn, std::initializer_list<LoadedRows*> rows, std::initializer_list<DataSet*> edited,
                       const std::function<void()>& work)
{
    // Done before the work, so that it sees the posted values. An exception here leaves without a
    // rollback and with the queues untouched.
    for (DataSet* ds : edited) ds->PostPending();
    SaveInTransaction(conn, rows, work);
}

// Picks the message for a failed save: the exception's own text for StateChanged, a fixed one for
// a changed or locked row, and `otherwise` for the rest.
QString SaveFailureText(const std::exception& e, const QString& otherwise)
{
    if (const auto* s = dynamic_cast<const StateChanged*>(&e)) return s->text();
    if (const auto* d = dynamic_cast<const DataError*>(&e)) {
        if (d->kind() == ErrorKind::RowChanged) return kRowsChangedMessage;
        if (d->kind() == ErrorKind::LockConflict) return db::kLockConflictMessage;
    }
    // An error that is both a lock conflict and a unique violation is not shown as a lock; it gets
    // the caller's text.
    if (const auto* d = dynamic_cast<const db::DbError*>(&e); d && d->is(ErrorKind::LockConflict) && !d->is(ErrorKind::UniqueViolation))
        return db::kLockConflictMessage;
    return otherwise;
}

}  // namespace tarvo::data
