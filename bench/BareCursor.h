#pragma once
// The bare client's side of a fetch benchmark: a prepared statement's cursor read row by row into
// one message buffer, each row handed to the caller as raw bytes, without our layer.

#include "platform/db/ConnectionImpl.h"

#include <memory>

namespace tarvo::bench {

class BareCursor {
public:
    BareCursor(db::Connection::Impl& c, Firebird::IStatement* statement, Firebird::IMessageMetadata* meta)
        : c_(c), statement_(statement), meta_(meta)
    {
        const unsigned length = meta->getMessageLength(c.st());
        c.check();
        words_.reset(new std::uint64_t[length / 8 + 1]);
    }
    unsigned char* buffer() const { return reinterpret_cast<unsigned char*>(words_.get()); }

    // Opens the cursor in `tra`, calls row(buffer) for each row, closes it; gives the row count.
    template <typename F>
    int fetchAll(Firebird::ITransaction* tra, F&& row)
    {
        Firebird::IResultSet* rs = statement_->openCursor(c_.st(), tra, nullptr, nullptr, meta_, 0);
        c_.check();
        int rows = 0;
        while (rs->fetchNext(c_.st(), buffer()) == Firebird::IStatus::RESULT_OK) {
            row(static_cast<const unsigned char*>(buffer()));
            ++rows;
        }
        c_.check();
        rs->close(c_.st());
        c_.check();
        return rows;
    }

private:
    db::Connection::Impl& c_;
    Firebird::IStatement* statement_;
    Firebird::IMessageMetadata* meta_;
    std::unique_ptr<std::uint64_t[]> words_;
};

}  // namespace tarvo::bench
