/*
 * Runs one SELECT as an in-memory dataset and writes edited rows back. An open binds the
 * parameters, executes, matches fields to the returned columns and loads rows, either all at once
 * or one per fetchRow call. With an update table, the open also derives the insert, delete and
 * lock statements and records which field positions they cover. An edit then goes through
 * startEdit, which locks and re-reads the row, and ends in writeRow, removeRow or editCancelled.
 * Those steps share the recorded positions and the number of the edit's transaction, so they
 * depend on a completed open.
 */
#include "platform/data/QueryDataSet.h"

#include "platform/data/LoadedRows.h"
#include "platform/data/QueryParams.h"

#include <algorithm>
#include <optional>

namespace tarvo::data {

namespace {

// The raw flag is tested before the declared type, so a raw text column becomes Bytes, not Memo.
// Column types without a case, Char and VarChar among them, become String.
FieldType typeOf(const tarvo::db::ColumnInfo& c)
{
    using CT = tarvo::db::ColumnType;
    if (c.raw) return FieldType::Bytes;
    switch (c.type) {
    case CT::SmallInt:
    case CT::Integer: return FieldType::Integer;
    case CT::BigInt: return FieldType::LargeInt;
    case CT::Numeric: return FieldType::Decimal;
    case CT::Double:
    case CT::Float: return FieldType::Float;
    case CT::Date: return FieldType::Date;
    case CT::Time: return FieldType::Time;
    case CT::Timestamp: return FieldType::DateTime;
    case CT::Text: return FieldType::Memo;
    case CT::Blob: return FieldType::Bytes;
    case CT::Boolean: return FieldType::Boolean;
    default: return FieldType::String;
    }
}

// Whether a column's values, as the database layer reads them, are already what a field of
// `type` stores (toFieldValue would give each back unchanged): the column's own kind, but for
// decimals (rescaled to the field) and dates (an invalid one becomes null).
bool readsAsStored(const tarvo::db::ColumnInfo& c, FieldType type)
{
    return typeOf(c) == type && type != FieldType::Decimal && type != FieldType::Date;
}

// How a fetched column fills its field.
struct Cell {
    int field, column;
    FieldType type;
    int scale;
    bool asRead;  // the value read is the value stored
};

// Reads the statement's current row into `v` (field order).
void readRow(tarvo::db::Statement& st, const std::vector<Cell>& map, std::vector<QVariant>& v)
{
    for (const Cell& c : map) {
        if (c.asRead) v[size_t(c.field)] = st.value(c.column);
        else v[size_t(c.field)] = toFieldValue(c.type, st.value(c.column), c.scale);
    }
}

}  // namespace

// Exists only while a walked answer may still have rows; a null walk_ means there is nothing more
// to fetch. The row buffer is sized to the field list at open and reused for each fetch.
struct QueryDataSet::Walk {
    tarvo::db::Statement statement;
    std::vector<Cell> map;
    std::vector<QVariant> row;
};

QueryDataSet::QueryDataSet(tarvo::db::Connection& conn, QString sql) : conn_(&conn), sql_(std::move(sql)) {}

// Defined here, not in the header, because unique_ptr must see the complete Walk to delete it.
QueryDataSet::~QueryDataSet() = default;

void QueryDataSet::SetSql(const QString& sql)
{
    // The rows on hand belong to the old text. The kept reader needs no reset here: doOpen
    // compares its text with sql_ and replaces it when they differ.
    Close();
    sql_ = sql;
}

void QueryDataSet::SetUpdateTable(const QString& table, const QString& keyFields)
{
    updateTable_ = table;
    updateKeys_ = keyFields;
}

// One statement or an update table is enough to allow editing. Whether the particular operation
// has its statement is checked only when it is written, in writeRow and removeRow.
bool QueryDataSet::canModify() const
{
    return (!insertSql_.isEmpty() || !modifySql_.isEmpty() || !deleteSql_.isEmpty() || !updateTable_.isEmpty());
}

void QueryDataSet::buildFields(const std::vector<tarvo::db::ColumnInfo>& cols)
{
    bool definedData = false;
    for (int i = 0; i < FieldCount(); ++i)
        if (FieldAt(i).Kind() == FieldKind::Data) definedData = true;
    // autoFields_ separates fields defined in code from those an earlier open created; only the
    // latter may be rebuilt to follow the query.
    if (definedData && !autoFields_) {
        // Fields defined in code: their columns must be there; type details come from them.
        for (int i = 0; i < FieldCount(); ++i) {
            Field& f = FieldAt(i);
            if (f.Kind() != FieldKind::Data) continue;
            const auto it = std::find_if(cols.begin(), cols.end(), [&](const auto& c) {
                return c.name.compare(f.FieldName(), Qt::CaseInsensitive) == 0;
            });
            if (it == cols.end()) throw DataError(QStringLiteral("%1: zapytanie nie zwraca pola '%2'.").arg(Name, f.FieldName()));
            // Only blanks are filled, so a relation or column named in code takes precedence over
            // what the query reports.
            if (f.Def().relation.isEmpty()) f.Def().relation = it->relation;
            if (f.Def().column.isEmpty()) f.Def().column = it->field;
        }
        return;
    }
    // Columns first, in the query's order, then the calculated and lookup fields.
    bool same = autoFields_;
    int dataCount = 0;
    for (int i = 0; i < FieldCount(); ++i)
        if (FieldAt(i).Kind() == FieldKind::Data) ++dataCount;
    // An unchanged answer keeps the existing Field objects across a reopen. The comparison goes by
    // position and relies on the data fields standing first, which the rebuild below ensures.
    same = same && dataCount == int(cols.size());
    for (size_t i = 0; same && i < cols.size(); ++i)
        same = FieldAt(int(i)).FieldName() == cols[i].name && FieldAt(int(i)).DataType() == typeOf(cols[i]);
    if (same) return;
    // The definitions are copied out before ClearFields and appended after the columns: with three
    // columns and one calculated field, the columns get positions 0 to 2 and the calculated field
    // 3.
    std::vector<FieldDef> extras;
    for (int i = 0; i < FieldCount(); ++i)
        if (FieldAt(i).Kind() != FieldKind::Data) extras.push_back(FieldAt(i).Def());
    ClearFields();
    for (const auto& c : cols) {
        FieldDef d = FieldDef::data(c.name, typeOf(c), (c.type == tarvo::db::ColumnType::Char || c.type == tarvo::db::ColumnType::VarChar) ? c.length : 0,
                                    !c.nullable);
        d.scale = c.type == tarvo::db::ColumnType::Numeric ? c.scale : 4;
        d.relation = c.relation;
        d.column = c.field;
        AddField(d);
    }
    for (const FieldDef& d : extras) AddField(d);
    autoFields_ = true;
}

// A parameter set to null is found and passed on as null; only a name that was never set throws.
// Upper-casing matches the way SetParam stores names.
QVariant QueryParam(const QueryDataSet& q, const QString& name)
{
    const auto it = q.Params().constFind(name.toUpper());
    if (it == q.Params().cend())
        throw DataError(QStringLiteral("%1: parametr %2 nie został ustawiony.")
                            .arg(q.Name.isEmpty() ? QStringLiteral("Zapytanie") : q.Name, name.toUpper()));
    return *it;
}

void BindQueryParams(const QueryDataSet& q, tarvo::db::Statement& st)
{
    for (const QString& name : st.parameterNames()) st.bind(name, QueryParam(q, name));
}

void QueryDataSet::doOpen()
{
    if (sql_.trimmed().isEmpty()) throw DataError(QStringLiteral("%1: brak treści zapytania.").arg(Name));
    if (MasterSource()) {
        const QVariantList mv = masterValues();
        // Names and master values pair by position. With two detail names and one value, the
        // second parameter is set to null, so binding finds it instead of reporting it as not set.
        for (int i = 0; i < detailNames().size(); ++i) SetParam(detailNames()[i], i < mv.size() ? mv[i] : QVariant());
    }
    walk_.reset();
    if (fetchesAsWalked() && (!ReadOnlySetting() || !updateTable_.isEmpty()))
        throw DataError(QStringLiteral("%1: zbiór czytany w trakcie przechodzenia musi być tylko do odczytu.").arg(Name));
    // A walk takes its statement with it, and SQL from outside is prepared in its own read-only
    // transaction each time; any other reading statement is kept prepared while its text stays.
    std::optional<tarvo::db::Statement> once;
    if (fetchesAsWalked() || outsideSql_) {
        reader_.reset();
        once.emplace(*conn_, sql_);
    } else if (!reader_ || reader_->sql() != sql_) {
        // The old statement goes first, so if preparing the new text throws, reader_ is left null
        // and the next open prepares again.
        reader_.reset();
        reader_ = std::make_unique<tarvo::db::Statement>(*conn_, sql_);
    }
    tarvo::db::Statement& st = once ? *once : *reader_;
    try {
        readRows(st);
    } catch (...) {
        // Prepared afresh next time: a statement that failed may hold a cursor or a half-read answer.
        reader_.reset();
        throw;
    }
}

void QueryDataSet::readRows(tarvo::db::Statement& st)
{
    // A kept statement may still carry the values of its previous open.
    st.clearBindings();
    BindQueryParams(*this, st);
    if (outsideSql_) st.executeReadOnlySelect();
    else st.execute();
    std::vector<tarvo::db::ColumnInfo> cols;
    for (int i = 0; i < st.columnCount(); ++i) cols.push_back(st.column(i));
    // Must precede the cell map and the row buffer, as both use field positions that a rebuild can
    // change.
    buildFields(cols);
    if (autoFields_ && !updateTable_.isEmpty()) {
        // Columns joined from other tables are not written, so they need no value.
        for (int i = 0; i < FieldCount(); ++i) {
            FieldDef& d = FieldAt(i).Def();
            if (!d.relation.isEmpty() && d.relation.compare(updateTable_, Qt::CaseInsensitive) != 0) d.required = false;
        }
    }
    std::vector<Cell> map;
    for (int i = 0; i < FieldCount(); ++i) {
        const FieldDef& d = FieldAt(i).Def();
        if (d.kind != FieldKind::Data) continue;
        // Matching is by name, so fields defined in code may stand in a different order from the
        // query's columns.
        const int c = st.columnIndex(d.name);
        if (c >= 0) map.push_back({i, c, d.type, d.scale, readsAsStored(st.column(c), d.type)});
    }
    // One row of values reused: the cells are moved out into each loaded row.
    std::vector<QVariant> v(static_cast<size_t>(FieldCount()));
    if (fetchesAsWalked()) {
        // The first row now, so that the open dataset knows whether it is empty; the others as
        // the walk asks for them.
        if (st.next()) {
            readRow(st, map, v);
            addLoadedRow(v);
            walk_.reset(new Walk{std::move(st), std::move(map), std::move(v)});
        }
        return;
    }
    while (st.next()) {
        readRow(st, map, v);
        addLoadedRow(v);
    }
    // Needs the relations and columns that buildFields filled in. Walked datasets return earlier
    // and never need it, since doOpen refuses them an update table.
    if (!updateTable_.isEmpty()) generateStatements();
}

// Only the walk ends here; the reader, lock statement and writer outlive a close so that a reopen
// can use them again.
void QueryDataSet::doClose() { walk_.reset(); }

bool QueryDataSet::fetchRow()
{
    if (!walk_) return false;
    // Dropping the walk at the end releases its statement, and later calls return false without
    // touching it.
    if (!walk_->statement.next()) {
        walk_.reset();
        return false;
    }
    readRow(walk_->statement, walk_->map, walk_->row);
    addFetchedRow(walk_->row);
    return true;
}

// For NAME selected as CUSTOMER, with NAME reported as the source column, generated SQL writes
// column NAME while its parameter stays :CUSTOMER, the name run looks up.
QString QueryDataSet::columnOf(int field) const
{
    const Field& f = FieldAt(field);
    return f.Def().column.isEmpty() ? f.FieldName() : f.Def().column;
}

void QueryDataSet::generateStatements()
{
    std::vector<int> own;
    for (int i = 0; i < FieldCount(); ++i) {
        const Field& f = FieldAt(i);
        if (f.Kind() == FieldKind::Data && f.Def().relation.compare(updateTable_, Qt::CaseInsensitive) == 0) own.push_back(i);
    }
    // When no field reports the update table as its source, all data fields are taken as belonging
    // to it.
    if (own.empty())
        for (int i = 0; i < FieldCount(); ++i)
            if (FieldAt(i).Kind() == FieldKind::Data) own.push_back(i);
    QStringList cols, params;
    for (int f : own) {
        cols << columnOf(f);
        params << QLatin1Char(':') + FieldAt(f).FieldName();
    }
    std::vector<int> keys;
    QStringList where;
    // Keys "ID; LINE" are split and trimmed, giving "ID = :OLD_ID AND LINE = :OLD_LINE" when the
    // column names equal the field names.
    for (const QString& k : updateKeys_.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const Field& f = FieldByName(k.trimmed());
        keys.push_back(f.Index());
        where << columnOf(f.Index()) + QStringLiteral(" = :OLD_") + f.FieldName();
    }
    // Without a key the DELETE and the lock would have no condition to single out a row, so the
    // open fails instead.
    if (where.isEmpty()) throw DataError(QStringLiteral("%1: brak pól klucza tabeli %2.").arg(Name, updateTable_));
    const QString w = where.join(QStringLiteral(" AND "));
    // Statements that were given are kept. No UPDATE is generated: an empty modifySql_ is what
    // sends edits through writeChanged.
    if (insertSql_.isEmpty())
        insertSql_ = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(updateTable_, cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
    if (deleteSql_.isEmpty()) deleteSql_ = QStringLiteral("DELETE FROM %1 WHERE %2").arg(updateTable_, w);
    // The column order is that of own and the parameter order that of keys; startEdit reads and
    // binds by those positions.
    const QString lockSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 WITH LOCK").arg(cols.join(QStringLiteral(", ")), updateTable_, w);
    // The prepared statements stay while the fields they name stay.
    if (lockSql != lockSql_ || own != ownFields_ || keys != keyFields_) {
        lockSql_ = lockSql;
        ownFields_ = std::move(own);
        keyFields_ = std::move(keys);
        lockStatement_.reset();
        QStringList keyCols, ownCols;
        for (int f : keyFields_) keyCols << columnOf(f);
        for (int f : ownFields_) ownCols << columnOf(f);
        writer_ = std::make_unique<ChangedRowWriter>(*conn_, updateTable_, keyCols, ownCols);
    }
}

void QueryDataSet::run(const QString& sql, Row& row, const std::vector<QVariant>* oldValues)
{
    tarvo::db::Statement st(*conn_, sql);
    for (const QString& name : st.parameterNames()) {
        QVariant v;
        const Field* f = nullptr;
        // OLD_ID looks up field ID. If no such field exists, the full name is tried as a field and
        // then as a query parameter, so a field really named OLD_ID still works.
        if (name.startsWith(QLatin1String("OLD_")) && (f = FindField(name.mid(4)))) {
            // Inserts and deletes pass no old values; an OLD_ name then takes the row's current
            // value, which is how a delete finds its key.
            const bool haveOld = oldValues && f->Index() < int(oldValues->size());
            v = haveOld ? (*oldValues)[f->Index()] : row.v[f->Index()];
        } else if ((f = FindField(name))) {
            v = row.v[f->Index()];
        } else {
            v = QueryParam(*this, name);
        }
        st.bind(name, v);
    }
    st.execute();
    // Takes the first returned row only, and skips returned columns that match no data field.
    if (st.isSelect() && st.next()) {
        for (int i = 0; i < st.columnCount(); ++i)
            if (const Field* f = FindField(st.column(i).name); f && f->Kind() == FieldKind::Data)
                row.v[f->Index()] = toFieldValue(f->DataType(), st.value(i), f->Def().scale);
    }
}

void QueryDataSet::writeRow(Row& row, bool inserting, const std::vector<QVariant>& oldValues)
{
    if (!inserting && modifySql_.isEmpty() && !lockSql_.isEmpty()) {
        writeChanged(row, oldValues);
    } else {
        const QString& sql = inserting ? insertSql_ : modifySql_;
        if (sql.isEmpty())
            throw DataError(QStringLiteral("%1: brak polecenia zapisu zmian.").arg(Name));
        run(sql, row, inserting ? nullptr : &oldValues);
    }
    // Reached only if the write succeeded. After a failure the edit's transaction number stays
    // set, so a cancel can still roll it back.
    if (shared()) commitEdit();
}

void QueryDataSet::removeRow(Row& row)
{
    if (deleteSql_.isEmpty()) throw DataError(QStringLiteral("%1: brak polecenia usunięcia.").arg(Name));
    run(deleteSql_, row, nullptr);
    if (shared()) commitEdit();
}

DataSet::EditStart QueryDataSet::startEdit(const Row& row, std::vector<QVariant>& fresh)
{
    if (!shared() || lockSql_.isEmpty()) return EditStart::Unchanged;
    const bool perEdit = locking_ == EditLocking::PerEdit;
    // The lock is never held across earlier work that is not the edit's.
    if (perEdit) conn_->commit();
    try {
        if (!lockStatement_) lockStatement_ = std::make_unique<tarvo::db::Statement>(*conn_, lockSql_);
        tarvo::db::Statement& st = *lockStatement_;
        // Binds by position from zero, in the key order of the WHERE.
        for (size_t i = 0; i < keyFields_.size(); ++i) st.bind(int(i), row.v[keyFields_[i]]);
        st.execute();
        if (!st.next()) {
            if (perEdit) conn_->rollback();
            return EditStart::Gone;
        }
        bool changed = false;
        for (size_t c = 0; c < ownFields_.size(); ++c) {
            const int f = ownFields_[c];
            const FieldDef& d = FieldAt(f).Def();
            QVariant now = toFieldValue(d.type, st.value(int(c)), d.scale);
            // Nullness is compared separately, so a null never passes as equal to a value,
            // whatever compareValues returns for the pair.
            if (now.isNull() == row.v[f].isNull() && compareValues(now, row.v[f]) == 0) continue;
            // Copied at the first difference only, so fields outside the update table keep the
            // row's values and fresh stays untouched when nothing changed.
            if (!changed) fresh.assign(row.v.begin(), row.v.end());
            changed = true;
            fresh[f] = std::move(now);
        }
        // Closes the cursor, not the transaction, so the row stays locked during the edit.
        st.close();
        // Lets editCancelled recognise this transaction later. Under Owner the number stays 0, and
        // a cancel rolls nothing back.
        if (perEdit) editTransaction_ = conn_->transactionNumber();
        return changed ? EditStart::Refreshed : EditStart::Unchanged;
    } catch (const tarvo::db::DbError& e) {
        // Rolls back before reporting, so a refused edit leaves no transaction of its own open.
        if (perEdit) rollbackEdit();
        if (e.is(ErrorKind::LockConflict)) throw DataError(tarvo::db::kLockConflictMessage, ErrorKind::LockConflict);
        throw;
    }
}

// If the edit locked its row in transaction 120 and the connection is now in 121, nothing is
// rolled back. Zero means no edit transaction is pending, as after a post.
void QueryDataSet::editCancelled()
{
    // Only the edit's own transaction: work that began after it is not the edit's to undo.
    if (editTransaction_ != 0 && editTransaction_ == conn_->transactionNumber()) rollbackEdit();
    editTransaction_ = 0;
}

// The number is forgotten in both modes, but the commit happens only when each edit owns its
// transaction.
void QueryDataSet::commitEdit()
{
    editTransaction_ = 0;
    if (locking_ == EditLocking::PerEdit) conn_->commit();
}

// Database errors are swallowed so that startEdit can still report the error that led here.
void QueryDataSet::rollbackEdit()
{
    editTransaction_ = 0;
    try {
        conn_->rollback();
    } catch (const tarvo::db::DbError&) {
        // the transaction is gone either way, and with it the lock
    }
}

// Positions in changed index before and now, not the dataset's fields: with ownFields_ {0, 2, 5}
// and only field 5 edited, changed is {2}.
void QueryDataSet::writeChanged(const Row& row, const std::vector<QVariant>& oldValues)
{
    std::vector<int> changed;  // positions in ownFields_
    QVariantList before, now, key;
    for (size_t c = 0; c < ownFields_.size(); ++c) {
        const int f = ownFields_[c];
        before << oldValues[f];
        now << row.v[f];
        if (oldValues[f].isNull() != row.v[f].isNull() || compareValues(oldValues[f], row.v[f]) != 0) changed.push_back(int(c));
    }
    // No update is sent when nothing differs, yet writeRow still goes on to commitEdit, which
    // releases the lock under PerEdit.
    if (changed.empty()) return;
    // The key comes from the old values, so the row is found even when the edit changed a key
    // field.
    for (int f : keyFields_) key << oldValues[f];
    // The row no longer holds what was read: another workstation's change is not overwritten.
    if (writer_->Update(key, changed, before, now) == 0) throw DataError(kRowChangedMessage, ErrorKind::RowChanged);
}

void QueryDataSet::masterChanged()
{
    if (!Active()) return;
    // Pending changes are posted before Close, while the row still belongs to the previous master;
    // Open then reads the new master's values in doOpen.
    PostPending();
    Close();
    Open();
}

}  // namespace tarvo::data
