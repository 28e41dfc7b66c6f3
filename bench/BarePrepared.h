/*
 * Runs Firebird statements through raw messages, where values sit at byte offsets given by the
 * metadata. The constructor prepares the text and sizes both buffers; the setters or copyColumn
 * fill the input, and fetch or execute then sends it and receives results in the output buffer.
 * Input values stay in place between runs, so only those that change need setting again.
 * InputMessage builds a separate input block from named values.
 */
#pragma once
// A prepared statement of the bare client with its own input and output message buffers, for
// benchmarks that issue the same statements as a module without our layer.

#include "platform/db/ConnectionImpl.h"

#include <QDate>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <cstring>
#include <vector>

namespace tarvo::bench {

// A prepared statement of the bare client with its input and output buffers.
struct BarePrepared {
    db::Connection::Impl& c;
    Firebird::IStatement* stmt = nullptr;
    Firebird::IMessageMetadata* in = nullptr;
    Firebird::IMessageMetadata* out = nullptr;
    // Filled with zeros at the start, so a parameter that was never set goes out as zero or empty
    // and not as NULL: a null flag of 0 means that a value is present.
    std::vector<unsigned char> inBuf, outBuf;

    BarePrepared(db::Connection::Impl& conn, Firebird::ITransaction* tra, const char* sql) : c(conn)
    {
        // The length 0 says that the text ends with a zero byte; 3 is the SQL dialect.
        stmt = c.attachment->prepare(c.st(), tra, 0, sql, 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        c.check();
        in = stmt->getInputMetadata(c.st());
        c.check();
        out = stmt->getOutputMetadata(c.st());
        c.check();
        // The extra eight bytes keep a buffer non-empty when the statement has no parameters or no
        // output.
        inBuf.assign(in->getMessageLength(c.st()) + 8, 0);
        outBuf.assign(out->getMessageLength(c.st()) + 8, 0);
    }
    ~BarePrepared()
    {
        in->release();
        out->release();
        stmt->free(c.st());
    }
    unsigned inOffset(unsigned i) { return in->getOffset(c.st(), i); }
    unsigned inNull(unsigned i) { return in->getNullOffset(c.st(), i); }
    unsigned outOffset(unsigned i) { return out->getOffset(c.st(), i); }
    unsigned outNull(unsigned i) { return out->getNullOffset(c.st(), i); }
    // The parameter must be a four-byte integer in the metadata, since the bytes are copied
    // unconverted. Clearing the flag matters after copyColumn has left a NULL there.
    void setInt(unsigned i, int v)
    {
        std::memcpy(&inBuf[inOffset(i)], &v, sizeof v);
        std::memset(&inBuf[inNull(i)], 0, 2);
    }
    void setDouble(unsigned i, double v)
    {
        std::memcpy(&inBuf[inOffset(i)], &v, sizeof v);
        std::memset(&inBuf[inNull(i)], 0, 2);
    }
    // Reads the row last fetched or the values an execute returned, without looking at the null
    // flag.
    int outInt(unsigned i) { return *reinterpret_cast<const int*>(&outBuf[outOffset(i)]); }
    // Opens the cursor with the bound input, calls row(buffer) for each row, closes it.
    template <typename F>
    void fetch(Firebird::ITransaction* tra, F&& row)
    {
        // One buffer serves the whole cursor, so the callback must copy what it wants to keep
        // beyond its own call.
        Firebird::IResultSet* rs = stmt->openCursor(c.st(), tra, in, inBuf.data(), out, 0);
        c.check();
        while (rs->fetchNext(c.st(), outBuf.data()) == Firebird::IStatus::RESULT_OK) row(static_cast<const unsigned char*>(outBuf.data()));
        // The loop ends on an error as well as after the last row, and this check tells the two
        // apart.
        c.check();
        rs->close(c.st());
        c.check();
    }
    void execute(Firebird::ITransaction* tra)
    {
        stmt->execute(c.st(), tra, in, inBuf.data(), out, outBuf.data());
        c.check();
    }
};

// One column of an output row copied into an input parameter of the same type.
inline void copyColumn(BarePrepared& from, const unsigned char* row, unsigned col, BarePrepared& to, unsigned param)
{
    // The row may be a saved copy of the output buffer, as long as it has the layout of from. The
    // null flag travels with the bytes, so NULL stays NULL.
    const unsigned length = from.out->getLength(from.c.st(), col);
    std::memcpy(&to.inBuf[to.inOffset(param)], row + from.outOffset(col), length);
    std::memcpy(&to.inBuf[to.inNull(param)], row + from.outNull(col), 2);
}

// The statement's own input message, filled from the values by name.
inline std::vector<unsigned char> InputMessage(db::Connection::Impl& c, Firebird::IMessageMetadata* in, const QStringList& names, const QVariantMap& values)
{
    std::vector<unsigned char> buf(in->getMessageLength(c.st()) + 8, 0);
    for (unsigned i = 0; i < in->getCount(c.st()); ++i) {
        // Names are matched by place: names[i] belongs to parameter i, and a name without a value
        // is sent as NULL.
        const QVariant v = values.value(names[int(i)]);
        unsigned char* at = buf.data() + in->getOffset(c.st(), i);
        short* null = reinterpret_cast<short*>(buf.data() + in->getNullOffset(c.st(), i));
        *null = v.isNull() ? -1 : 0;
        if (v.isNull()) continue;
        // The lowest bit of a type code only marks it as nullable; without it 497 and 496 are both
        // SQL_LONG.
        switch (in->getType(c.st(), i) & ~1u) {
        case SQL_SHORT: *reinterpret_cast<short*>(at) = short(v.toInt()); break;
        case SQL_LONG: *reinterpret_cast<ISC_LONG*>(at) = v.toInt(); break;
        case SQL_INT64: *reinterpret_cast<ISC_INT64*>(at) = v.toLongLong(); break;
        case SQL_TYPE_DATE: {
            const QDate d = v.toDate();
            *reinterpret_cast<ISC_DATE*>(at) = c.util->encodeDate(d.year(), d.month(), d.day());
            break;
        }
        // A two-byte length comes before the text, which is cut to the column's length.
        case SQL_VARYING: {
            const QByteArray t = v.toString().toLatin1().left(int(in->getLength(c.st(), i)));
            const short n = short(t.size());
            std::memcpy(at, &n, sizeof n);
            std::memcpy(at + 2, t.constData(), size_t(n));
            break;
        }
        // Fixed-length text is padded with blanks: "AB" in a column of five is followed by three
        // spaces.
        case SQL_TEXT: {
            const QByteArray t = v.toString().toLatin1();
            std::memset(at, ' ', in->getLength(c.st(), i));
            std::memcpy(at, t.constData(), std::min<size_t>(size_t(t.size()), in->getLength(c.st(), i)));
            break;
        }
        default: break;
        }
    }
    return buf;
}

}  // namespace tarvo::bench
