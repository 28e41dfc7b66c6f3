#include "platform/data/LoadedRows.h"

#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <algorithm>
#include <set>

namespace tarvo::data {

namespace {

// The row by its key as read: "K = :OLD_K", or "K IS NULL" for a key column read as null.
QStringList keyConditions(const QStringList& keys, Cells key)
{
    QStringList where;
    for (int k = 0; k < keys.size(); ++k)
        where << (size_t(k) < key.size() && !key[size_t(k)].isNull() ? keys[k] + QStringLiteral(" = :OLD_") + keys[k] : keys[k] + QStringLiteral(" IS NULL"));
    return where;
}

QVariant at(const QVariantList& values, int i) { return i < values.size() ? values[i] : QVariant(); }

// A value of `values`, or a null past its end; no copy.
const QVariant& at(Cells values, int i)
{
    static const QVariant null;
    return size_t(i) < values.size() ? values[size_t(i)] : null;
}

[[noreturn]] void rowChanged() { throw DataError(kRowsChangedMessage, ErrorKind::RowChanged); }

}  // namespace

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
        const auto blank = [](const QVariant& v) { return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()); };
        return blank(a) && blank(b);
    }
    return compareValues(a, b) == 0;
}

// ---- ChangedRowWriter ---------------------------------------------------------------------------

ChangedRowWriter::ChangedRowWriter(db::Connection& conn, QString table, QStringList keys, QStringList columns)
    : conn_(&conn), table_(std::move(table)), keys_(std::move(keys)), columns_(std::move(columns))
{
    for (const QString& c : columns_) columnIsKey_.push_back(keys_.contains(c, Qt::CaseInsensitive));
}

ChangedRowWriter::~ChangedRowWriter() = default;

ColumnSet ChangedRowWriter::Changed(Cells before, Cells now) const
{
    ColumnSet changed;
    for (int c = 0; c < columns_.size(); ++c)
        if (!SameStoredValue(at(before, c), at(now, c))) changed.push_back(c);
    return changed;
}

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

int ChangedRowWriter::Update(Cells key, std::span<const int> changed, Cells before, Cells now)
{
    if (changed.empty()) return 1;
    // One statement per set of changed columns and per key column that is null (IS NULL); a
    // save that changes the same columns row after row finds it without a search.
    shape_.assign(changed.begin(), changed.end());
    for (int k = 0; k < keys_.size(); ++k)
        if (at(key, k).isNull()) shape_.push_back(-1 - k);
    if (!last_ || shape_ != lastShape_) {
        std::unique_ptr<db::Statement>& made = updates_[shape_];
        if (!made) made = prepareUpdate(key, changed);
        last_ = made.get();
        lastShape_ = shape_;
    }
    db::Statement& st = *last_;
    // By position, in the order the text names them: the new values, the key, the values as read.
    int p = 0;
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
    : writer_(conn, std::move(table), std::move(keys), std::move(columns))
{
}

LoadedRows::~LoadedRows() = default;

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
        if (whole && QString::number(n) == p.text) {
            p.kind = 1;
            p.number = n;
            p.text.clear();
        } else {
            p.kind = 2;
        }
    }
}

void LoadedRows::Clear()
{
    rows_.clear();
    lastValid_ = false;
    countByFirst_.clear();
    order_.clear();
    pending_.clear();
    written_.clear();
    removed_.clear();
}

void LoadedRows::Renew(std::unique_ptr<LoadedRows>& rows, db::Connection& conn, const QString& table, const QStringList& keys,
                       const QStringList& columns)
{
    if (rows && &rows->writer_.Connection() == &conn && rows->Table() == table && rows->writer_.Keys() == keys &&
        rows->writer_.Columns() == columns)
        rows->Clear();
    else
        rows = std::make_unique<LoadedRows>(conn, table, keys, columns);
}

void LoadedRows::counted(const RowKey& key, int by)
{
    if (!key.parts.isEmpty() && key.parts.front().kind == 1) countByFirst_[key.parts.front().number] += by;
}

void LoadedRows::Add(const QVariantList& key, const QVariantList& values)
{
    RowKey k(CellsOf(key));
    const auto [it, added] = rows_.insert_or_assign(std::move(k), Entry{key, values});
    if (!added) return;
    order_.push_back(key);
    counted(it->first, 1);
}

LoadedRows::Rows::iterator LoadedRows::find(const RowKey& key) const
{
    if (lastValid_ && lastFound_->first == key) return lastFound_;
    const auto it = const_cast<Rows&>(rows_).find(key);
    lastValid_ = it != rows_.end();
    if (lastValid_) lastFound_ = it;
    return it;
}

const QVariantList* LoadedRows::Values(Cells key) const
{
    const auto it = find(RowKey(key));
    return it == rows_.end() ? nullptr : &it->second.values;
}

int LoadedRows::CountWith(const QVariant& first) const
{
    const RowKey prefix(Cells(&first, 1));
    if (prefix.parts.front().kind == 1) {
        const auto c = countByFirst_.find(prefix.parts.front().number);
        return c == countByFirst_.end() ? 0 : c->second;
    }
    int n = 0;
    for (auto it = rows_.lower_bound(prefix); it != rows_.end() && it->first.startsWith(prefix); ++it) ++n;
    return n;
}

std::vector<QVariantList> LoadedRows::KeysWith(const QVariant& first) const
{
    const RowKey prefix(Cells(&first, 1));
    std::vector<QVariantList> keys;
    for (auto it = rows_.lower_bound(prefix); it != rows_.end() && it->first.startsWith(prefix); ++it) keys.push_back(it->second.key);
    return keys;
}

QVariant LoadedRows::Value(const QVariantList& key, int column) const
{
    const QVariantList* v = Values(key);
    return v ? at(*v, column) : QVariant();
}

db::Statement& LoadedRows::statement(const QString& sql)
{
    std::unique_ptr<db::Statement>& st = statements_[sql];
    if (!st) st = std::make_unique<db::Statement>(writer_.Connection(), sql);
    return *st;
}

bool LoadedRows::Update(Cells key, Cells now)
{
    RowKey rowKey(key);
    const auto it = find(rowKey);
    if (it == rows_.end()) rowChanged();  // never loaded: nothing to compare with
    const Cells before = CellsOf(it->second.values);
    const ColumnSet changed = writer_.Changed(before, now);
    if (changed.empty()) return false;
    if (writer_.Update(key, changed, before, now) == 0) rowChanged();
    // Only the written columns are kept for the commit; a save of many rows finds room for them at once.
    if (pending_.empty()) {
        pending_.reserve(rows_.size());
        written_.reserve(rows_.size() * size_t(changed.size()));
    }
    Pending p;
    p.from = int(written_.size());
    p.count = int(changed.size());
    for (int c : changed) written_.emplace_back(c, at(now, c));
    if (!removed_.empty() && removed_.count(rowKey)) {
        p.did = Did::UpdatedRemoved;
        p.key = QVariantList(key.begin(), key.end());
    } else {
        p.did = Did::Updated;
        p.updated = it;
    }
    pending_.push_back(std::move(p));
    return true;
}

void LoadedRows::Delete(const QVariantList& key)
{
    const QVariantList* before = Values(key);
    if (!before) return;
    if (removed_.count(RowKey(CellsOf(key)))) return;  // deleted already in this save
    const QStringList& keys = writer_.Keys();
    const QStringList& columns = writer_.Columns();
    QStringList where = keyConditions(keys, CellsOf(key));
    for (const QString& c : columns)
        if (!keys.contains(c, Qt::CaseInsensitive)) where << c + QStringLiteral(" IS NOT DISTINCT FROM :OLD_") + c;
    db::Statement& st = statement(QStringLiteral("DELETE FROM %1 WHERE %2").arg(Table(), where.join(QStringLiteral(" AND "))));
    for (int k = 0; k < keys.size(); ++k)
        if (!at(key, k).isNull()) st.bind(QStringLiteral("OLD_") + keys[k].toUpper(), at(key, k));
    for (int c = 0; c < columns.size(); ++c)
        if (!keys.contains(columns[c], Qt::CaseInsensitive)) st.bind(QStringLiteral("OLD_") + columns[c].toUpper(), at(*before, c));
    st.execute();
    if (st.rowsAffected() == 0) rowChanged();
    pending_.push_back({Did::Removed, key, {}, {}, 0, 0});
    removed_.insert(RowKey(CellsOf(key)));
}

void LoadedRows::DeleteMissing(const std::vector<QVariantList>& keep)
{
    std::set<RowKey> kept;
    for (const QVariantList& k : keep) kept.insert(RowKey(CellsOf(k)));
    for (const QVariantList& k : std::vector<QVariantList>(order_))
        if (!kept.count(RowKey(CellsOf(k)))) Delete(k);
}

QVariantList LoadedRows::Insert(const QVariantList& now, const QVariantMap& fixed, const QStringList& uniqueBy)
{
    const QStringList& columns = writer_.Columns();
    QStringList cols, params;
    QVariantMap values;
    for (int c = 0; c < columns.size(); ++c) {
        if (fixed.contains(columns[c].toUpper())) continue;
        cols << columns[c];
        values.insert(columns[c].toUpper(), at(now, c));
    }
    for (auto it = fixed.cbegin(); it != fixed.cend(); ++it) {
        cols << it.key();
        values.insert(it.key().toUpper(), it.value());
    }
    for (const QString& c : cols) params << QLatin1Char(':') + c.toUpper();

    if (!uniqueBy.isEmpty()) {
        QStringList where;
        for (const QString& u : uniqueBy) where << u + QStringLiteral(" IS NOT DISTINCT FROM :") + u.toUpper();
        db::Statement& check = statement(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(Table(), where.join(QStringLiteral(" AND "))));
        for (const QString& u : uniqueBy) check.bind(u.toUpper(), values.value(u.toUpper()));
        check.execute();
        const bool there = check.next() && check.value(0).toInt() > 0;
        check.close();
        if (there) rowChanged();
    }

    const QStringList& keys = writer_.Keys();
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(Table(), cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
    if (!keys.isEmpty()) sql += QStringLiteral(" RETURNING ") + keys.join(QStringLiteral(", "));
    db::Statement& st = statement(sql);
    for (const QString& name : st.parameterNames()) st.bind(name, values.value(name));
    st.execute();
    QVariantList key;
    if (!keys.isEmpty()) {
        if (!st.next()) throw DataError(QStringLiteral("INSERT ... RETURNING nie zwrócił klucza wiersza tabeli %1.").arg(Table()));
        for (int k = 0; k < keys.size(); ++k) key << st.value(k);
        st.close();
    }
    QVariantList stored;
    for (int c = 0; c < columns.size(); ++c) stored << values.value(columns[c].toUpper());
    pending_.push_back({Did::Inserted, key, std::move(stored), {}, 0, 0});
    return key;
}

// The loaded values of a row an update wrote, with its written columns as they are now.
void LoadedRows::written(Pending& p)
{
    QVariantList* values = nullptr;
    if (p.did == Did::Updated) {
        values = &p.updated->second.values;
    } else {
        // deleted earlier in the same save: loaded again as the update left it
        Add(p.key, {});
        values = &rows_.find(RowKey(CellsOf(p.key)))->second.values;
    }
    while (values->size() < writer_.Columns().size()) *values << QVariant();
    for (int i = p.from; i < p.from + p.count; ++i) (*values)[written_[size_t(i)].first] = std::move(written_[size_t(i)].second);
}

void LoadedRows::Committed()
{
    for (Pending& p : pending_) {
        switch (p.did) {
        case Did::Removed:
            if (const auto it = rows_.find(RowKey(CellsOf(p.key))); it != rows_.end()) {
                counted(it->first, -1);
                lastValid_ = false;
                rows_.erase(it);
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

void SaveInTransaction(db::Connection& conn, std::initializer_list<LoadedRows*> rows, const std::function<void()>& work)
{
    try {
        work();
        conn.commit();
    } catch (...) {
        try {
            conn.rollback();
        } catch (const std::exception&) {
            // the transaction is gone either way
        }
        for (LoadedRows* r : rows) r->RolledBack();
        throw;
    }
    for (LoadedRows* r : rows) r->Committed();
}

QString SaveFailureText(const std::exception& e, const QString& otherwise)
{
    if (const auto* d = dynamic_cast<const DataError*>(&e)) {
        if (d->kind() == ErrorKind::RowChanged) return kRowsChangedMessage;
        if (d->kind() == ErrorKind::LockConflict) return db::kLockConflictMessage;
    }
    if (const auto* d = dynamic_cast<const db::DbError*>(&e); d && d->is(ErrorKind::LockConflict) && !d->is(ErrorKind::UniqueViolation))
        return db::kLockConflictMessage;
    return otherwise;
}

}  // namespace tarvo::data
