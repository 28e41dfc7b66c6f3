#pragma once
// Inside of Connection, shared by the layer's own sources and the fetch benchmark (which
// compares our statements with bare client calls on the same attachment). Not for other code.

#include "platform/db/Connection.h"

#include <firebird/Interface.h>
#include <vector>

namespace tarvo::db {

// Statements register with their connection so that a commit closes their cursors and a
// detach releases their server handles.
struct StatementHandle {
    virtual ~StatementHandle() = default;
    virtual void closeCursor() noexcept = 0;
    virtual void releaseHandles() noexcept = 0;  // the attachment is going away
    virtual void forgetConnection() noexcept = 0;  // the connection object is being destroyed
};

struct Connection::Impl {
    Impl();
    ~Impl();

    Firebird::IMaster* master = nullptr;
    Firebird::IUtil* util = nullptr;
    Firebird::IProvider* provider = nullptr;
    Firebird::IAttachment* attachment = nullptr;
    Firebird::ITransaction* transaction = nullptr;
    quint64 transactionsStarted = 0;
    Firebird::IStatus* statusObject = nullptr;
    Firebird::CheckStatusWrapper status;

    ConnectParams params;
    bool hasParams = false;
    SqlTrace* trace = nullptr;
    std::vector<StatementHandle*> statements;

    // Clears the status for the next call.
    Firebird::CheckStatusWrapper* st()
    {
        status.init();
        return &status;
    }
    // Throws DbError when the last call failed.
    void check();
    [[noreturn]] void raise(Firebird::IStatus* s);

    Firebird::IAttachment* requireAttachment();
    // Starts the connection's transaction when none is running.
    Firebird::ITransaction* requireTransaction();

    void closeCursors() noexcept;
    void releaseAll() noexcept;
};

// Errors raised by the layer itself (not by the server).
[[noreturn]] void throwLayerError(const QString& text);

}  // namespace tarvo::db
