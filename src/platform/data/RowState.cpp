/*
 * Reads the rows a save depends on with a SELECT ... WITH LOCK and hands back the first one's
 * present values. RequireRowState goes through LockRowState and turns a missing or unsuitable row
 * into StateChanged, so a save writes only once it has returned.
 */
#include "platform/data/RowState.h"

#include "platform/db/Connection.h"

namespace tarvo::data {

std::optional<QVariantMap> LockRowState(db::Connection& conn, const QString& table, const QStringList& keys, const QVariantList& key,
                                        const QStringList& columns)
{
    // Keys ID and YEAR give "ID = :K0 AND YEAR = :K1"; the binding loop uses the same numbers, so
    // `keys` and `key` must be in the same order.
    QStringList where;
    for (int i = 0; i < keys.size(); ++i) where << QStringLiteral("%1 = :K%2").arg(keys[i]).arg(i);
    const QStringList read = columns.isEmpty() ? keys : columns;
    db::Statement st(conn, QStringLiteral("SELECT %1 FROM %2 WHERE %3 WITH LOCK")
                               .arg(read.join(QStringLiteral(", ")), table, where.join(QStringLiteral(" AND "))));
    for (int i = 0; i < keys.size(); ++i) st.bind(QStringLiteral("K%1").arg(i), key.value(i));
    st.execute();
    std::optional<QVariantMap> first;
    // Every row is fetched: a row is locked only when it is read.
    while (st.next()) {
        if (first) continue;
        QVariantMap row;
        for (int c = 0; c < read.size(); ++c) row.insert(read[c], st.value(c));
        first = std::move(row);
    }
    st.close();
    return first;
}

QVariantMap RequireRowState(db::Connection& conn, const QString& table, const QStringList& keys, const QVariantList& key,
                            const QStringList& columns, const std::function<bool(const QVariantMap&)>& admits, const QString& refusal)
{
    std::optional<QVariantMap> row = LockRowState(conn, table, keys, key, columns);
    // A missing row is refused before `admits` could be handed it; an empty `admits` accepts any
    // row found.
    if (!row || (admits && !admits(*row))) throw StateChanged(refusal);
    return *row;
}

}  // namespace tarvo::data
