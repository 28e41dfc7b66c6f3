#include "exchange/DatasetRead.h"

#include "platform/db/Connection.h"

#include <cmath>

namespace tarvo::exchange {

QVariant FileValue(TFieldType type, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return {};
    switch (type) {
    case TFieldType::Integer: {
        const int id = v.metaType().id();
        if (id == QMetaType::Double || id == QMetaType::Float) return qint64(std::round(v.toDouble()));
        return v.toLongLong();
    }
    case TFieldType::Float: return v.toDouble();
    case TFieldType::Date: return v.metaType().id() == QMetaType::QDateTime ? QVariant(v.toDateTime().date()) : v;
    case TFieldType::DateTime: return v.metaType().id() == QMetaType::QDate ? QVariant(QDateTime(v.toDate(), QTime(0, 0))) : v;
    default: return v;
    }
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
    std::vector<std::pair<int, TFieldType>> target;  // file field of each selected column
    for (int i = 0; i < int(def.fields.size()); ++i)
        if (def.fields[size_t(i)].column) target.emplace_back(i, def.fields[size_t(i)].type);
    db::Statement q(conn, select);
    q.bindAll(params);
    q.execute();
    while (q.next()) {
        const int r = t.AppendRow();
        for (int c = 0; c < int(target.size()); ++c) t.SetValue(r, target[size_t(c)].first, FileValue(target[size_t(c)].second, q.value(c)));
    }
}

}  // namespace tarvo::exchange
