#pragma once
// The state a save depends on, read again under lock in the save's own transaction.
//
// A save whose rule reads another row (a request's or a version's status, a parent that must
// still exist, a resolution that must be open) locks that row and reads it again just before it
// writes, in the same transaction:
//   - a state another workstation committed since the window read it is seen, and refuses the
//     save with StateChanged and the save's own message (nothing written, the edits stay);
//   - a change another workstation holds uncommitted refuses at once with the lock conflict
//     (DbError of kind LockConflict, the shared lock message);
//   - from the lock to the save's commit or rollback nobody else changes or deletes the row, so
//     the save's check and another desk's change of that state cannot both pass.
// Table and column names are the caller's constants; the key values are bound.

#include "platform/data/DataError.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace tarvo::db {
class Connection;
}

namespace tarvo::data {

// A save refused because a row its rule depends on changed on another workstation since it was
// read; `text()` is the save's message. SaveFailureText gives it as it stands.
class StateChanged : public DataError {
public:
    explicit StateChanged(QString text) : DataError(std::move(text), ErrorKind::Other) {}
};

// Locks every row of `table` whose `keys` hold the values of `key` (nulls match nothing) and
// gives the first one's `columns` by name as they stand now; nothing when there is no such row.
std::optional<QVariantMap> LockRowState(db::Connection& conn, const QString& table, const QStringList& keys, const QVariantList& key,
                                        const QStringList& columns);

// The same, refused with StateChanged(`refusal`) when the row is gone or `admits` says its state
// no longer admits the save. Gives the row as read.
QVariantMap RequireRowState(db::Connection& conn, const QString& table, const QStringList& keys, const QVariantList& key,
                            const QStringList& columns, const std::function<bool(const QVariantMap&)>& admits, const QString& refusal);

}  // namespace tarvo::data
