#pragma once
// The bare client's side of a write benchmark: a statement prepared once on the attachment, its
// input message filled by offsets and executed, without our layer.

#include "platform/db/ConnectionImpl.h"

#include <cstring>
#include <memory>
#include <vector>

namespace tarvo::bench {

class BareStatement {
public:
    BareStatement(db::Connection::Impl& c, Firebird::ITransaction* tra, const char* sql) : c_(c)
    {
        stmt_ = c_.attachment->prepare(c_.st(), tra, 0, sql, 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        c_.check();
        in_ = stmt_->getInputMetadata(c_.st());
        c_.check();
        out_ = stmt_->getOutputMetadata(c_.st());
        c_.check();
        const unsigned n = in_->getCount(c_.st());
        for (unsigned i = 0; i < n; ++i) {
            offsets_.push_back(in_->getOffset(c_.st(), i));
            const unsigned nullAt = in_->getNullOffset(c_.st(), i);
            nulls_.push_back(nullAt);
        }
        words_.reset(new std::uint64_t[in_->getMessageLength(c_.st()) / 8 + 1]());
        for (unsigned off : nulls_) *reinterpret_cast<short*>(buffer() + off) = 0;
    }
    ~BareStatement()
    {
        in_->release();
        out_->release();
        stmt_->free(c_.st());
    }
    BareStatement(const BareStatement&) = delete;
    BareStatement& operator=(const BareStatement&) = delete;

    Firebird::IStatement* statement() const { return stmt_; }
    Firebird::IMessageMetadata* output() const { return out_; }
    unsigned char* buffer() { return reinterpret_cast<unsigned char*>(words_.get()); }
    void setInt(int i, int v) { std::memcpy(buffer() + offsets_[size_t(i)], &v, sizeof v); }

    // Executes with its own input message.
    void run(Firebird::ITransaction* tra) { run(tra, in_, buffer()); }
    // Executes with a message of another layout (the row of a cursor): the server converts it.
    void run(Firebird::ITransaction* tra, Firebird::IMessageMetadata* meta, const unsigned char* message)
    {
        stmt_->execute(c_.st(), tra, meta, const_cast<unsigned char*>(message), nullptr, nullptr);
        c_.check();
    }
    // Opens a cursor over its own input message.
    Firebird::IResultSet* open(Firebird::ITransaction* tra)
    {
        Firebird::IResultSet* rs = stmt_->openCursor(c_.st(), tra, in_, buffer(), out_, 0);
        c_.check();
        return rs;
    }

private:
    db::Connection::Impl& c_;
    Firebird::IStatement* stmt_ = nullptr;
    Firebird::IMessageMetadata* in_ = nullptr;
    Firebird::IMessageMetadata* out_ = nullptr;
    std::vector<unsigned> offsets_, nulls_;
    std::unique_ptr<std::uint64_t[]> words_;
};

}  // namespace tarvo::bench
