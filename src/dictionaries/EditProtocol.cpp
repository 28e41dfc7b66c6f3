#include "dictionaries/EditProtocol.h"

#include "core/SqlRoutines.h"
#include "platform/ui/DialogService.h"

#include <memory>

namespace tarvo::dictionaries {

namespace {

QStringList splitKeys(const QString& keys)
{
    QStringList out;
    for (const QString& k : keys.split(QLatin1Char(';'), Qt::SkipEmptyParts)) out << k.trimmed().toUpper();
    return out;
}

// Binds every :NAME of a statement from the fields of the dataset's current row.
void runOnRow(data::QueryDataSet& ds, const QString& sql)
{
    db::Statement st(ds.Connection(), sql);
    for (const QString& name : st.parameterNames()) st.bind(name, ds.FieldByName(name).Value());
    st.execute();
}

// The insert with every column of the table, the trigger's key read back.
QString insertReturning(db::Connection& conn, const QString& table, const QString& key)
{
    const QStringList cols = conn.columnNames(table);
    QStringList params;
    for (const QString& c : cols) params << QLatin1Char(':') + c;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
        .arg(table, cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")), key);
}

struct ProtocolState {
    TEditRow row;
    TEditHooks hooks;
    QString keyLockSql;  // a no-op update of the row by its key
    bool locked = false; // an edit holds the row lock in the open transaction
};

}  // namespace

data::ErrorAction MapWriteError(data::DataSet&, const data::DataError& e)
{
    if (e.kind() == data::ErrorKind::UniqueViolation) {
        ui::dialogs().warning(core::kUniqueMessage);
        return data::ErrorAction::Abort;
    }
    if (e.kind() == data::ErrorKind::LockConflict) {
        ui::dialogs().warning(core::kLockMessage);
        return data::ErrorAction::Abort;
    }
    return data::ErrorAction::Fail;
}

void BindEditProtocol(data::QueryDataSet& ds, const TEditRow& row, TEditHooks hooks)
{
    auto st = std::make_shared<ProtocolState>();
    st->row = row;
    st->hooks = std::move(hooks);
    db::Connection& conn = ds.Connection();
    ds.OnPostError = MapWriteError;
    const bool writable = !row.table.isEmpty();
    ds.SetReadOnly(!writable);
    if (!writable) return;
    ds.SetUpdateTable(row.table, row.keyFields);

    QStringList sets, where;
    for (const QString& k : splitKeys(row.keyFields)) {
        sets << k + QStringLiteral(" = ") + k;
        where << k + QStringLiteral(" = :") + k;
    }
    st->keyLockSql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                         .arg(row.table, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));

    if (!row.returningKey.isEmpty()) {
        // Read at the first open, after the dataset's own preparation.
        ds.BeforeOpen = [st, &conn, prepare = ds.BeforeOpen](data::DataSet& d) {
            if (prepare) prepare(d);
            auto& q = static_cast<data::QueryDataSet&>(d);
            if (q.InsertSql().isEmpty()) q.SetInsertSql(insertReturning(conn, st->row.table, st->row.returningKey));
        };
    }
    ds.BeforeEdit = [st, &conn](data::DataSet& d) {
        if (st->hooks.beforeEdit) st->hooks.beforeEdit(d);
        if (!st->row.commits) return;
        // The edit gets a transaction of its own, so that its lock is never held across other work.
        conn.commit();
        auto& q = static_cast<data::QueryDataSet&>(d);
        runOnRow(q, st->keyLockSql);
        if (!st->row.lockSql.isEmpty()) runOnRow(q, st->row.lockSql);
        st->locked = true;
    };
    ds.OnEditError = [st, &conn](data::DataSet& d, const data::DataError& e) {
        // Whatever refused the edit, it did not start: nothing of it stays pending or locked.
        if (st->row.commits) conn.rollback();
        st->locked = false;
        if (e.kind() == data::ErrorKind::LockConflict) {
            ui::dialogs().warning(core::kLockMessage);
            return data::ErrorAction::Abort;
        }
        return data::ErrorAction::Fail;
    };
    ds.AfterInsert = [st](data::DataSet& d) {
        // A key drawn by the insert trigger is sent as 0.
        if (!st->row.returningKey.isEmpty()) d.FieldByName(st->row.returningKey).SetValue(0);
        if (st->hooks.afterInsert) st->hooks.afterInsert(d);
    };
    ds.BeforePost = [st](data::DataSet& d) {
        if (st->hooks.beforePost) st->hooks.beforePost(d);
    };
    ds.AfterPost = [st, &conn](data::DataSet& d) {
        st->locked = false;
        if (!st->row.commits) return;
        conn.commit();
        if (st->hooks.afterCommit) st->hooks.afterCommit(d);
        if (st->row.refreshAfterPost && d.Active()) data::RefreshDataSet(d, st->row.keyFields);
    };
    ds.AfterCancel = [st, &conn](data::DataSet&) {
        // Only the lock is pending in the edit's own transaction: let it go for the others.
        if (st->locked && st->row.commits) conn.commit();
        st->locked = false;
    };
    ds.BeforeDelete = [st, &conn](data::DataSet& d) {
        if (st->row.commits) conn.commit();
        if (st->hooks.beforeDelete) st->hooks.beforeDelete(d);
    };
    ds.OnDeleteError = [st, &conn](data::DataSet& d, const data::DataError& e) {
        if (st->row.commits) conn.rollback();
        return MapWriteError(d, e);
    };
    ds.AfterDelete = [st, &conn](data::DataSet& d) {
        if (!st->row.commits) return;
        conn.commit();
        if (st->row.refreshAfterDelete && d.Active()) data::RefreshDataSet(d, st->row.keyFields);
    };
}

}  // namespace tarvo::dictionaries
