#pragma once
// Data a file brings for a unit outside the days the unit exists (a document dated after the unit
// was liquidated, amounts in months before it was created): the summary names the unit's dates
// and the store asks before it writes, "Nie" the default.

#include <QDate>
#include <QList>
#include <QString>
#include <array>

namespace tarvo::db {
class Connection;
}

namespace tarvo::exchange {

class TExchangeTable;

struct TOutsideUnitPeriod {
    QString unit;     // "SP 12 - Szkoła Podstawowa nr 12"
    QString period;   // "od 01.07.2009"
    QDate day;        // the document's date, when it lies outside
    QList<int> months;  // the months with amounts that lie wholly outside
    bool Any() const { return day.isValid() || !months.isEmpty(); }
    // The summary's warning; empty when the data lies within the period.
    QString SummaryLine() const;
    // The store's question.
    QString Question() const;
};

// The months (1..12) in which some row of `rows` (fields M1 .. M12) holds an amount other than 0.
std::array<bool, 13> MonthsWithAmounts(const TExchangeTable& rows);
// `monthsWithAmounts[m]` (1..12, of `year`): the file holds an amount other than 0 in month m.
TOutsideUnitPeriod OutsideUnitPeriod(db::Connection& conn, int unit, const QDate& day, int year = 0,
                                     const std::array<bool, 13>& monthsWithAmounts = {});
// True when there is nothing to ask or the user answers "Tak".
bool AcceptOutsideUnitPeriod(const TOutsideUnitPeriod& outside);

}  // namespace tarvo::exchange
