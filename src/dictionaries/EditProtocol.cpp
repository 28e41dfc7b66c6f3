#include "dictionaries/EditProtocol.h"

#include "core/SqlRoutines.h"
#include "platform/data/RowState.h"
#include "platform/ui/DialogService.h"

#include <memory>

namespace tarvo::dictionaries {

namespace {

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
};

}  // namespace

void RefuseReversedPeriod(data::DataSet& d, const QString& message, const char* from, const char* to, bool warning)
{
    const data::Field& od = d.FieldByName(QLatin1String(from));
    const data::Field& end = d.FieldByName(QLatin1String(to));
    if (od.IsNull() || end.IsNull() || !(end.AsDate() < od.AsDate())) return;
    if (warning)
        ui::dialogs().warning(message);
    else
        ui::dialogs().error(message);
    throw data::Abort();
}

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

std::optional<QVariantMap> LockReferencedRow(db::Connection& conn, const QString& table, const QString& key, const QVariant& id,
                                             const QStringList& columns)
{
    try {
        return data::LockRowState(conn, table, {key}, {id}, columns);
    } catch (const db::DbError& e) {
        if (!e.is(db::ErrorKind::LockConflict)) throw;
        ui::dialogs().warning(core::kLockMessage);
        throw data::Abort();
    }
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
    // The row lock, its re-read, the commits around each edit and the changed-columns post are
    // the platform's; the types leave the transaction to the connection's next commit.
    ds.SetUpdateTable(row.table, row.keyFields);
    ds.SetEditLocking(row.commits ? data::EditLocking::PerEdit : data::EditLocking::Owner);

    if (!row.returningKey.isEmpty()) {
        // Read at the first open, after the dataset's own preparation.
        ds.BeforeOpen = [st, &conn, prepare = ds.BeforeOpen](data::DataSet& d) {
            if (prepare) prepare(d);
            auto& q = static_cast<data::QueryDataSet&>(d);
            if (q.InsertSql().isEmpty()) q.SetInsertSql(insertReturning(conn, st->row.table, st->row.returningKey));
        };
    }
    ds.BeforeEdit = [st](data::DataSet& d) {
        if (st->hooks.beforeEdit) st->hooks.beforeEdit(d);
    };
    if (!row.lockSql.isEmpty()) {
        // The rows locked together with the edited one, in the edit's own transaction.
        ds.AfterEdit = [st](data::DataSet& d) {
            try {
                runOnRow(static_cast<data::QueryDataSet&>(d), st->row.lockSql);
            } catch (const db::DbError& e) {
                d.Cancel();
                if (e.is(db::ErrorKind::LockConflict)) {
                    ui::dialogs().warning(core::kLockMessage);
                    throw data::Abort();
                }
                throw;
            }
        };
    }
    ds.OnEditError = [](data::DataSet&, const data::DataError& e) {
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
    ds.AfterPost = [st](data::DataSet& d) {
        if (!st->row.commits) return;
        if (st->hooks.afterCommit) st->hooks.afterCommit(d);
        if (st->row.refreshAfterPost && d.Active()) data::RefreshDataSet(d, st->row.keyFields);
    };
    ds.BeforeDelete = [st, &conn](data::DataSet& d) {
        // The delete and the rows that go with it are one transaction of their own.
        if (st->row.commits) conn.commit();
        if (st->hooks.beforeDelete) st->hooks.beforeDelete(d);
    };
    ds.OnDeleteError = [st, &conn](data::DataSet& d, const data::DataError& e) {
        if (st->row.commits) conn.rollback();
        return MapWriteError(d, e);
    };
    ds.AfterDelete = [st](data::DataSet& d) {
        if (st->row.commits && st->row.refreshAfterDelete && d.Active()) data::RefreshDataSet(d, st->row.keyFields);
    };
}

}  // namespace tarvo::dictionaries
