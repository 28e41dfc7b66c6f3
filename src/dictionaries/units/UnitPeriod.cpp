/*
 * Decides whether a unit's life span and a period of documents share a day, and words the result.
 * Stored dates become a TUnitDays through UnitDaysOf, which turns blank and extreme values into
 * open ends, and Meets then compares the two spans. The SQL condition and its two parameters state
 * the same overlap for a query, so they must change together with Meets.
 */
#include "dictionaries/units/UnitPeriod.h"

#include "platform/data/NumberFormat.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Connection.h"

#include <QStringList>

namespace tarvo::dictionaries {

namespace {

// The dictionary's open end (31 December 2080) and anything after it.
constexpr int kOpenEndYear = 2080;

}  // namespace

bool TUnitDays::Contains(const QDate& day) const
{
    return (!from.isValid() || day >= from) && (!to.isValid() || day <= to);
}

// February 2024 becomes 01.02.2024 to 29.02.2024, so a unit closed on 01.02.2024 still covers that
// month.
bool TUnitDays::CoversMonth(int year, int month) const
{
    const QDate first(year, month, 1);
    return Meets({first, QDate(year, month, first.daysInMonth())});
}

bool TUnitDays::Meets(const TUnitPeriod& period) const
{
    return (!from.isValid() || from <= period.last) && (!to.isValid() || to >= period.first);
}

QString TUnitDays::Text() const
{
    QStringList parts;
    if (from.isValid()) parts << QStringLiteral("od ") + from.toString(data::kDateFormat);
    if (to.isValid()) parts << QStringLiteral("do ") + to.toString(data::kDateFormat);
    return parts.join(QLatin1Char(' '));
}

TUnitDays UnitDaysOf(const QVariant& dpocz, const QVariant& dkon)
{
    TUnitDays d;
    const QDate from = dpocz.isNull() ? QDate() : dpocz.toDate(), to = dkon.isNull() ? QDate() : dkon.toDate();
    // A start in 1900 or earlier counts as open, while 01.01.1901 is kept. An end of 31.12.2079 is
    // kept, while 01.01.2080 is open.
    if (from.isValid() && from.year() > 1900) d.from = from;
    if (to.isValid() && to.year() < kOpenEndYear) d.to = to;
    return d;
}

TUnitDays UnitDaysOf(db::Connection& conn, int unit)
{
    db::Statement q(conn, QStringLiteral("SELECT DPOCZ, DKON FROM PB_S_JB WHERE ID_JB = :J"));
    q.bind(QStringLiteral("J"), unit);
    q.execute();
    if (!q.next()) return {};
    return UnitDaysOf(q.value(0), q.value(1));
}

QString TUnitPeriod::Text() const
{
    // A period whose ends differ is named by the year of its first day alone, which suits whole
    // calendar years.
    return OneDay() ? QStringLiteral("w dniu %1").arg(first.toString(data::kDateFormat))
                    : QStringLiteral("w roku %1").arg(first.year());
}

bool UnitMeets(const QVariant& dpocz, const QVariant& dkon, const TUnitPeriod& period)
{
    return UnitDaysOf(dpocz, dkon).Meets(period);
}

QString UnitMeetsSql(const QString& alias)
{
    // The dot is part of the prefix: alias U gives U.DPOCZ, no alias gives plain DPOCZ. One arg
    // call fills all four places.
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
    // The checks go from the widest cause to the narrowest. No rights are read here: the last
    // message is right only when the caller has already found its own list empty.
    if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM PB_S_JB WHERE ") + UnitMeetsSql(), UnitMeetsParams(period)).toInt() == 0)
        return QStringLiteral("Brak jednostek istniejących %1!").arg(period.Text());
    return need == TUnitNeed::Write ? QStringLiteral("Brak uprawnień do zapisu danych jednostek istniejących %1!").arg(period.Text())
                                    : QStringLiteral("Brak uprawnień do jednostek istniejących %1!").arg(period.Text());
}

}  // namespace tarvo::dictionaries
