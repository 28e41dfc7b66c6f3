#pragma once
// Which units a window offers for its documents. A unit exists from DPOCZ ("Utworzona") to DKON
// ("Zlikwidowana"), an empty date standing for an open start or end. A list of a budget year's
// documents offers every unit that exists on some day of the year (a unit created in July, or
// liquidated in June, has documents of that year); a list of a dated document's units offers the
// units that exist on its date. Every unit list and unit picker of the windows uses this one rule,
// in memory (UnitMeets) or in its statement (UnitMeetsSql), and says why when the rule and the
// user's rights leave it empty (EmptyUnitListMessage).

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace tarvo::db {
class Connection;
}
namespace tarvo::data {
class QueryDataSet;
}

namespace tarvo::dictionaries {

// The days a list's documents belong to: a whole budget year or one date.
struct TUnitPeriod {
    QDate first, last;
    static TUnitPeriod Year(int year) { return {QDate(year, 1, 1), QDate(year, 12, 31)}; }
    static TUnitPeriod Day(const QDate& day) { return {day, day}; }
    bool OneDay() const { return first == last; }
    // "w roku 2026" or "w dniu 31.10.2026".
    QString Text() const;
};

// The days one unit exists: an invalid end is open.
struct TUnitDays {
    QDate from, to;

    bool Contains(const QDate& day) const;
    // Some day of the month lies in the unit's days.
    bool CoversMonth(int year, int month) const;
    // Some day of the period lies in the unit's days.
    bool Meets(const TUnitPeriod& period) const;
    // "od 01.07.2009", "od 01.01.2009 do 30.06.2009", "do 30.06.2009"; empty when both ends are open.
    QString Text() const;
};

// The days of the columns as stored: an empty date, or one from 2080 on, is an open end.
TUnitDays UnitDaysOf(const QVariant& dpocz, const QVariant& dkon);
// The days of a unit of the database; open at both ends when there is no such unit.
TUnitDays UnitDaysOf(db::Connection& conn, int unit);

// Whether a unit existing from `dpocz` to `dkon` exists on some day of the period.
bool UnitMeets(const QVariant& dpocz, const QVariant& dkon, const TUnitPeriod& period);

// The same rule as a condition of a statement over PB_S_JB (named `alias` there, when given),
// with the parameters of UnitMeetsParams.
QString UnitMeetsSql(const QString& alias = QString());
QVariantMap UnitMeetsParams(const TUnitPeriod& period);
// Sets those parameters of a data set's statement.
void SetUnitMeetsParams(data::QueryDataSet& q, const TUnitPeriod& period);

// What a unit list needs of the user for each unit it offers.
enum class TUnitNeed { Read, Write };

// Why a list of units left empty by the rule and the user's rights is empty: no unit at all, no
// unit existing in the period, or none of those the user may read (or write, for a list of the
// units open for writing).
QString EmptyUnitListMessage(db::Connection& conn, const TUnitPeriod& period, TUnitNeed need = TUnitNeed::Read);

inline const QString kNoUnitsAtAll = QStringLiteral("Brak zainicjowanych jednostek w systemie!");

}  // namespace tarvo::dictionaries
