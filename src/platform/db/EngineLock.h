#pragma once
// The embedded engine keeps its locks and shared memory as files in one folder. A process killed
// inside the engine can leave a lock in them held, and every later embedded attachment that uses
// the folder then waits for ever. Tarvo's processes (the program, the tools and the tests) use a
// folder of their own per user, and clear the engine's files there whenever no other Tarvo process
// is alive to use them; an attachment that still does not come within a bound gives up with
// EngineTimeout instead of hanging.
//
// Two processes that use different folders cannot share a database file by mistake: the engine
// locks the file itself, and the second one is refused.

#include "platform/db/DbError.h"

#include <QString>

namespace tarvo::db {

// $TARVO_ENGINE_LOCK_DIR, else $XDG_RUNTIME_DIR/tarvo-firebird, else <temp>/tarvo-firebird-<uid>.
QString EngineLockFolder();

// Points the engine at the folder (FIREBIRD_LOCK) and clears it when no other Tarvo process is
// alive; must run before the client library's first call. Once per process; the connection layer
// calls it itself. Throws DbError when the folder cannot be made ours.
void PrepareEngineLock();

// Seconds an embedded attach or create may take: $TARVO_ENGINE_TIMEOUT, else 60.
int EngineTimeoutSeconds();

// An embedded attach or create that did not come back within the bound. The call is left behind
// on a thread of its own; the process should end without shutting the engine down
// (EngineHung() tells), since the shutdown would wait for the same lock.
class EngineTimeout : public DbError {
public:
    using DbError::DbError;
};
bool EngineHung();
void MarkEngineHung();

}  // namespace tarvo::db
