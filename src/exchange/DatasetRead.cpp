/*
 * Reads rows of SQL statements into file tables, giving each value the form its file field holds.
 * DatasetColumns builds the select list and ReadDatasetRows walks the same fields with the same
 * column test, so values and fields are matched by position alone. For tasks, the seed versions
 * are read first, then widened to their parents by TaskChains, and the resulting ids are bound
 * into one query that goes through the same row reader.
 */
#include "exchange/DatasetRead.h"

#include "organ_budget/SqlLines.h"
#include "platform/db/Connection.h"
#include "platform/db/DecimalRange.h"

#include <QSet>

#include <cmath>

namespace tarvo::exchange {

QVariant FileValue(TFieldType type, const QVariant& v)
{
    // Must come before the conversions, which would turn a null number into 0; an empty value
    // stays empty in the file.
    if (!v.isValid() || v.isNull()) return {};
    switch (type) {
    case TFieldType::Integer: {
        const int id = v.metaType().id();
        // 2.5 gives 3 and -2.5 gives -3.
        if (id == QMetaType::Double || id == QMetaType::Float) return qint64(std::round(v.toDouble()));
        return v.toLongLong();
    }
    case TFieldType::Float: return v.toDouble();
    case TFieldType::Date: return v.metaType().id() == QMetaType::QDateTime ? QVariant(v.toDateTime().date()) : v;
    case TFieldType::DateTime: return v.metaType().id() == QMetaType::QDate ? QVariant(QDateTime(v.toDate(), QTime(0, 0))) : v;
    default: return v;
    }
}

QVariant FileValue(const TPlanFieldDef& field, const QVariant& v)
{
    QVariant out = FileValue(field.type, v);
    // Only an amount that came out as a double is rescaled; an empty amount has no such type and
    // leaves here unchanged.
    if (field.role != TFieldRole::Amount || out.metaType().id() != QMetaType::Double) return out;
    const double x = out.toDouble();
    if (!TryDecimalFromDouble(x, kAmountDecimals)) return out;
    // For example 0.12345678 becomes 0.1235.
    return Decimal::fromDoubleHalfEven(x, kAmountDecimals).toDouble();
}

QString DatasetColumns(const TPlanDatasetDef& def, const QString& alias)
{
    QStringList out;
    for (const TPlanFieldDef& f : def.fields)
        if (f.column) out << alias + QLatin1Char('.') + QLatin1String(f.column);
    return out.join(QStringLiteral(", "));
}

void ReadDatasetRows(db::Connection& conn, const TPlanDatasetDef& def, const QString& select, const QVariantMap& params,
                     TExchangeTable& t)
{
    db::Statement q(conn, select);
    ReadDatasetRows(q, def, params, t);
}

void ReadDatasetRows(db::Statement& q, const TPlanDatasetDef& def, const QVariantMap& params, TExchangeTable& t)
{
    std::vector<int> target;  // file field of each selected column
    // With fields A (column), B (no column) and C (column), target is {0, 2}, so the second
    // selected value lands in field 2.
    for (int i = 0; i < int(def.fields.size()); ++i)
        if (def.fields[size_t(i)].column) target.push_back(i);
    q.bindAll(params);
    q.execute();
    while (q.next()) {
        const int r = t.AppendRow();
        for (int c = 0; c < int(target.size()); ++c) {
            const int f = target[size_t(c)];
            // Selected columns beyond the dataset's own are ignored, and fields without a column
            // are not set here.
            t.SetValue(r, f, FileValue(def.fields[size_t(f)], q.value(c)));
        }
    }
}

std::vector<int> TaskChains(db::Connection& conn, const std::vector<std::pair<int, int>>& versions, const QVariant& date,
                            const std::function<void(const QString& sql, const QVariantMap& params)>& onStatement)
{
    std::vector<int> tasks;
    QSet<int> seen;
    const QString sql = QStringLiteral("SELECT ID_ZADANIA FROM ZADANIE_AND_PARENT(:DATAH_IN, :ID_ZAD_IN, :ID_ZHIST_IN)");
    db::Statement chain(conn, sql);
    // The date is bound once and stays in force for every run; only the two version parameters are
    // bound again in the loop.
    chain.bind(QStringLiteral("DATAH_IN"), date);
    for (const auto& [id, zhist] : versions) {
        if (onStatement)
            onStatement(sql, {{QStringLiteral("DATAH_IN"), date}, {QStringLiteral("ID_ZAD_IN"), id}, {QStringLiteral("ID_ZHIST_IN"), zhist}});
        chain.bind(QStringLiteral("ID_ZAD_IN"), id);
        chain.bind(QStringLiteral("ID_ZHIST_IN"), zhist);
        chain.execute();
        while (chain.next()) {
            const int t = int(chain.intValue(0));
            // Chains of different versions can share parents, so the check spans all runs, not
            // just one.
            if (!seen.contains(t)) {
                seen.insert(t);
                tasks.push_back(t);
            }
        }
    }
    return tasks;
}

TExchangeTable ReadTasksWithParents(db::Connection& conn, const TPlanDatasetDef& def, const QString& seeds, const QVariantMap& seedParams,
                                    const QDate& chainDate, const QDate& validAt)
{
    std::vector<std::pair<int, int>> versions;
    {
        db::Statement q(conn, seeds);
        q.bindAll(seedParams);
        q.execute();
        while (q.next()) versions.emplace_back(int(q.intValue(0)), int(q.intValue(1)));
    }
    const std::vector<int> tasks = TaskChains(conn, versions, chainDate);
    const organ_budget::TBoundList list = organ_budget::BindIds(QStringLiteral("zad.ID_ZADANIA"), tasks, QStringLiteral("T"));
    QVariantMap params = list.params;
    // The two dates do different work: chainDate decided which parents belong to the chain, while
    // validAt picks the version of each task that is read, both ends of its period included.
    params.insert(QStringLiteral("DATA_U"), validAt);
    TExchangeTable t = MakePlanTable(def);
    ReadDatasetRows(conn, def,
                    QStringLiteral("SELECT %1 FROM PB_ZADANIA zad WHERE %2 AND :DATA_U BETWEEN zad.DATAH_OD AND zad.DATAH_DO AND zad.ID_UCHWALY >= 0"
                                   " ORDER BY zad.ID_ZADANIA, zad.ID_ZHIST")
                        .arg(DatasetColumns(def, QStringLiteral("zad")), list.condition),
                    params, t);
    return t;
}

}  // namespace tarvo::exchange
