#include "dictionaries/units/UnitPeriod.h"

#include "platform/data/NumberFormat.h"
#include "platform/db/Connection.h"

#include <QStringList>

namespace tarvo::dictionaries {

namespace {

// The dictionary's open end (31 December 2080) and anything after it.
constexpr int kOpenEndYear = 2080;

}  // namespace

bool TUnitPeriod::Contains(const QDate& day) const
{
    return (!from.isValid() || day >= from) && (!to.isValid() || day <= to);
}

bool TUnitPeriod::CoversMonth(int year, int month) const
{
    const QDate first(year, month, 1);
    const QDate last(year, month, first.daysInMonth());
    return (!from.isValid() || last >= from) && (!to.isValid() || first <= to);
}

QString TUnitPeriod::Text() const
{
    QStringList parts;
    if (from.isValid()) parts << QStringLiteral("od ") + from.toString(data::kDateFormat);
    if (to.isValid()) parts << QStringLiteral("do ") + to.toString(data::kDateFormat);
    return parts.join(QLatin1Char(' '));
}

TUnitPeriod UnitPeriodOf(const QVariant& dpocz, const QVariant& dkon)
{
    TUnitPeriod p;
    const QDate from = dpocz.isNull() ? QDate() : dpocz.toDate(), to = dkon.isNull() ? QDate() : dkon.toDate();
    if (from.isValid() && from.year() > 1900) p.from = from;
    if (to.isValid() && to.year() < kOpenEndYear) p.to = to;
    return p;
}

TUnitPeriod UnitPeriodOf(db::Connection& conn, int unit)
{
    db::Statement q(conn, QStringLiteral("SELECT DPOCZ, DKON FROM PB_S_JB WHERE ID_JB = :J"));
    q.bind(QStringLiteral("J"), unit);
    q.execute();
    if (!q.next()) return {};
    return UnitPeriodOf(q.value(0), q.value(1));
}

}  // namespace tarvo::dictionaries
