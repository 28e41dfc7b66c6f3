#pragma once
// The database layer alone running a statement that a module ran: the same text and parameters,
// every row fetched and every column decoded, no dataset around it.

#include "platform/db/Connection.h"

#include <QString>
#include <QVariantMap>
#include <benchmark/benchmark.h>

namespace tarvo::bench {

struct Bare {
    QString sql;
    QVariantMap params;
};

// Runs the statement; gives the row count.
inline qint64 fetchBare(db::Connection& conn, const Bare& b)
{
    db::Statement st(conn, b.sql);
    for (const QString& name : st.parameterNames()) st.bind(name, b.params.value(name));
    st.execute();
    qint64 rows = 0;
    const int columns = st.columnCount();
    while (st.next()) {
        for (int i = 0; i < columns; ++i) benchmark::DoNotOptimize(st.value(i));
        ++rows;
    }
    return rows;
}

}  // namespace tarvo::bench
