#pragma once
// The shared SQL routines every subsystem runs single values, statements and scripts through.
// A duplicate key and a lock conflict are the two conflicts users cause: each shows its warning
// and gives its status. Any other error gives Error with the server's text. None of them reports
// success after a failure, and none commits: the caller commits or rolls back on the connection.

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QString>
#include <QVariantMap>

namespace tarvo::core {

inline const QString kUniqueMessage = QStringLiteral("Wartosc musi byc unikalna!");
inline const QString& kLockMessage = db::kLockConflictMessage;

// Runs a SELECT and gives the column "wartosc" (any case) of its first row: Ok with a null value
// when there is no row; Error when the result has no such column.
db::SqlResult QueryValue(db::Connection& conn, const QString& sql, const QVariantMap& params = {});

// Executes one statement; rowsAffected tells how many rows it touched (0 is a success).
db::SqlResult ExecSql(db::Connection& conn, const QString& sql, const QVariantMap& params = {});

// Executes a script (SET TERM understood, colons sent unchanged) up to its first failing
// statement; the error text then names that statement.
db::SqlResult ExecSqlScript(db::Connection& conn, const QString& script);

// Values of a CONF row by its key: PARSTR ("" when the key is missing) and PARNUM (-1 when
// missing, 0 when null). Where several rows share the key, the one with the lowest IDPAR.
// A failing read throws db::DbError rather than pass for a missing key.
QString GetConfStr(db::Connection& conn, const QString& code);
int GetConfNum(db::Connection& conn, const QString& code);

// Creates the schema-version row ('VerDB', 0, 'Wersja bazy Tarvo', '0.1') when the key has no
// text yet, and commits. The result is that of the insert (Ok when nothing was needed).
db::SqlResult EnsureVerDbRow(db::Connection& conn);

}  // namespace tarvo::core
