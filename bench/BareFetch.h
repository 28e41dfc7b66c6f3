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
