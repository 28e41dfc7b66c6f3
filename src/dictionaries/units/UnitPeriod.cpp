#include "dictionaries/units/UnitPeriod.h"

#include "platform/data/QueryDataSet.h"
#include "platform/db/Connection.h"

namespace tarvo::dictionaries {

QString TUnitPeriod::Text() const
{
    return OneDay() ? QStringLiteral("w dniu %1").arg(first.toString(QStringLiteral("dd.MM.yyyy")))
                    : QStringLiteral("w roku %1").arg(first.year());
}

bool UnitMeets(const QVariant& dpocz, const QVariant& dkon, const TUnitPeriod& period)
{
    return (dpocz.isNull() || dpocz.toDate() <= period.last) && (dkon.isNull() || dkon.toDate() >= period.first);
}

QString UnitMeetsSql(const QString& alias)
{
    const QString p = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("(%1DPOCZ IS NULL OR %1DPOCZ <= :UNIT_LAST) AND (%1DKON IS NULL OR %1DKON >= :UNIT_FIRST)").arg(p);
}

QVariantMap UnitMeetsParams(const TUnitPeriod& period)
{
    return {{QStringLiteral("UNIT_FIRST"), period.first}, {QStringLiteral("UNIT_LAST"), period.last}};
}

void SetUnitMeetsParams(data::QueryDataSet& q, const TUnitPeriod& period)
{
    const QVariantMap params = UnitMeetsParams(period);
    for (auto it = params.cbegin(); it != params.cend(); ++it) q.SetParam(it.key(), it.value());
}

QString EmptyUnitListMessage(db::Connection& conn, const TUnitPeriod& period, TUnitNeed need)
{
    if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM PB_S_JB")).toInt() == 0) return kNoUnitsAtAll;
    if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM PB_S_JB WHERE ") + UnitMeetsSql(), UnitMeetsParams(period)).toInt() == 0)
        return QStringLiteral("Brak jednostek istniejących %1!").arg(period.Text());
    return need == TUnitNeed::Write ? QStringLiteral("Brak uprawnień do zapisu danych jednostek istniejących %1!").arg(period.Text())
                                    : QStringLiteral("Brak uprawnień do jednostek istniejących %1!").arg(period.Text());
}

}  // namespace tarvo::dictionaries
