#pragma once
// Runs an SQL script of several statements on a connection. The terminator starts as ";" and
// changes with SET TERM (handled here, never sent to the server); nothing is split inside
// strings, quoted names or comments. Statements go to the server unchanged (colons included).
// The settings of interactive tools (SET SQL DIALECT, SET NAMES, SET AUTODDL, SET ECHO, SET BAIL)
// are skipped. DDL is not committed on its own: a table created by the script can be used by a
// later statement only after a COMMIT statement between them.

#include "platform/db/DbError.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tarvo::db {

class Connection;

struct ScriptResult {
    bool ok = true;
    int failedIndex = -1;          // 0-based index of the failing statement
    QString failedStatement;
    std::optional<DbError> error;
    int executed = 0;              // statements that ran successfully
};

class ScriptRunner {
public:
    // Splits a script into statements (SET TERM lines consumed, COMMIT/ROLLBACK kept as statements).
    static QStringList split(const QString& script);
    // Executes statement by statement and stops at the first failure. COMMIT and ROLLBACK
    // statements act on the connection's transaction. Commits nothing else.
    static ScriptResult run(Connection& conn, const QString& script);
};

}  // namespace tarvo::db
