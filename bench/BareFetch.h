#pragma once
// The bare client running statements given as our modules give theirs: the text with :NAME
// parameters and the values by name (looked up without regard to case; a parameter without a
// value stops the benchmark), every row fetched into memory. The answer is read from the rows
// afterwards, outside the time measured.

#include "BareClient.h"

#include "platform/db/Connection.h"

#include <QHash>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace tarvo::bench {

struct Bare {
    QString sql;
    QVariantMap params;
};

// The rows of one statement as fetched, with the statement that describes them.
struct BareRows {
    std::unique_ptr<BareStatement> statement;
    std::vector<unsigned char> rows;
    qint64 count = 0;
};

// Prepares, binds and fetches each statement in the connection's transaction. The block of a
// statement's rows is reserved at the size the same text needed the last time, as a client that
// knows its tables would size it: growing a large block row by row spends more on copying and on
// fresh pages than the fetch itself.
inline std::vector<BareRows> fetchBare(db::Connection& conn, const std::vector<Bare>& statements)
{
    static QHash<QString, size_t> lastSize;
    db::Connection::Impl& c = conn.impl();
    Firebird::ITransaction* tra = c.requireTransaction();
    std::vector<BareRows> out(statements.size());
    for (size_t i = 0; i < statements.size(); ++i) {
        out[i].statement = std::make_unique<BareStatement>(c, tra, statements[i].sql);
        out[i].statement->bindAll(statements[i].params);
        size_t& size = lastSize[statements[i].sql];
        out[i].rows.reserve(size);
        out[i].count = out[i].statement->fetchRows(tra, out[i].rows);
        size = std::max(size, out[i].rows.size());
    }
    return out;
}

// A statement of positions fetched and summed as the rows arrive: the rows whose `keys` columns
// hold the same bytes (nulls alike) make one row, the first of them, its `sums` columns (DOUBLE
// PRECISION) the sums of theirs (a null adds nothing; a sum stays null until a value comes). The
// rows keep the order of their first row.
inline BareRows fetchBareSummed(db::Connection& conn, const Bare& statement, const std::vector<unsigned>& keys,
                                const std::vector<unsigned>& sums)
{
    db::Connection::Impl& c = conn.impl();
    Firebird::ITransaction* tra = c.requireTransaction();
    BareRows out;
    out.statement = std::make_unique<BareStatement>(c, tra, statement.sql);
    BareStatement& st = *out.statement;
    st.bindAll(statement.params);
    const size_t length = st.outBuf.size();
    // Each key column's place and width in a row (a VARYING by its stored length).
    struct Key {
        unsigned at, null, width;
        bool varying;
    };
    std::vector<Key> spans;
    for (unsigned k : keys)
        spans.push_back({st.outOffset(k), st.outNull(k), st.out->getLength(c.st(), k), st.outType(k) == SQL_VARYING});
    auto nullAt = [](const unsigned char* row, unsigned at) { return *reinterpret_cast<const short*>(row + at) != 0; };
    auto hash = [&](const unsigned char* row) {
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        for (const Key& k : spans) {
            if (nullAt(row, k.null)) {
                h = (h ^ 0xff) * 0x100000001b3ull;
                continue;
            }
            const unsigned n = k.varying ? 2u + *reinterpret_cast<const unsigned short*>(row + k.at) : k.width;
            for (unsigned i = 0; i < n; ++i) h = (h ^ row[k.at + i]) * 0x100000001b3ull;
        }
        return size_t(h ^ (h >> 31));
    };
    auto same = [&](const unsigned char* a, const unsigned char* b) {
        for (const Key& k : spans) {
            const bool na = nullAt(a, k.null), nb = nullAt(b, k.null);
            if (na != nb) return false;
            if (na) continue;
            const unsigned n = k.varying ? 2u + *reinterpret_cast<const unsigned short*>(a + k.at) : k.width;
            if (std::memcmp(a + k.at, b + k.at, n) != 0) return false;
        }
        return true;
    };
    constexpr std::uint32_t kFree = 0xffffffffu;
    static QHash<QString, size_t> lastSize;
    size_t& reserved = lastSize[statement.sql];
    out.rows.reserve(reserved);
    std::vector<std::uint32_t> table(1024, kFree);
    size_t count = 0;
    auto place = [&](std::uint32_t r) {
        const size_t mask = table.size() - 1;
        size_t at = hash(out.rows.data() + r * length) & mask;
        while (table[at] != kFree) at = (at + 1) & mask;
        table[at] = r;
    };
    st.fetch(tra, [&](const unsigned char* row) {
        if (2 * (count + 1) > table.size()) {
            table.assign(2 * table.size(), kFree);
            for (std::uint32_t r = 0; r < count; ++r) place(r);
        }
        const size_t mask = table.size() - 1;
        for (size_t at = hash(row) & mask;; at = (at + 1) & mask) {
            if (table[at] == kFree) {
                table[at] = std::uint32_t(count++);
                out.rows.insert(out.rows.end(), row, row + length);
                return;
            }
            unsigned char* kept = out.rows.data() + size_t(table[at]) * length;
            if (!same(kept, row)) continue;
            for (unsigned v : sums) {
                if (nullAt(row, st.outNull(v))) continue;
                double& sum = *reinterpret_cast<double*>(kept + st.outOffset(v));
                if (nullAt(kept, st.outNull(v))) {
                    sum = 0;
                    *reinterpret_cast<short*>(kept + st.outNull(v)) = 0;
                }
                sum += *reinterpret_cast<const double*>(row + st.outOffset(v));
            }
            return;
        }
    });
    out.count = qint64(count);
    reserved = std::max(reserved, out.rows.size());
    return out;
}

// The statements' answers combined in their order.
inline Answer AnswerOf(const std::vector<BareRows>& fetched)
{
    Answer all;
    for (const BareRows& r : fetched) all = all + AnswerOf(*r.statement, r.rows);
    return all;
}

// One statement fetched and its answer (for reading back what a benchmark wrote, not timed).
inline Answer answerOf(db::Connection& conn, const Bare& b) { return AnswerOf(fetchBare(conn, {b})); }

}  // namespace tarvo::bench
