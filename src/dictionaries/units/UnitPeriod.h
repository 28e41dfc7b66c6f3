#pragma once
// The days a budget unit exists, from its DPOCZ to its DKON (an empty or far end open): what a
// document dated outside them, or amounts in months wholly outside them, are checked against.

#include <QDate>
#include <QString>
#include <QVariant>

namespace tarvo::db {
class Connection;
}

namespace tarvo::dictionaries {

struct TUnitPeriod {
    QDate from, to;  // invalid: open

    bool Contains(const QDate& day) const;
    // Some day of the month lies in the period.
    bool CoversMonth(int year, int month) const;
    // "od 01.07.2009", "od 01.01.2009 do 30.06.2009", "do 30.06.2009"; empty when both ends are open.
    QString Text() const;
};

// The period of the columns as stored: an empty date, or one from 2080 on, is an open end.
TUnitPeriod UnitPeriodOf(const QVariant& dpocz, const QVariant& dkon);
// The period of a unit of the database; open at both ends when there is no such unit.
TUnitPeriod UnitPeriodOf(db::Connection& conn, int unit);

}  // namespace tarvo::dictionaries
