#pragma once
// The month split of a schedule line: the seven schemes, the scheme cells they write, the months
// computed from the cells, the shares shown beside the months, and the equal spreading of a
// grouped line's months over its positions. Everything is exact fixed point at four decimals
// with a 64-bit whole part; nothing here knows a dataset or a widget.

#include "platform/db/Decimal.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tarvo::execution {

inline constexpr int kMonths = 12;
inline constexpr int kAmountScale = 4;
inline constexpr int kManualSchema = 6;
inline constexpr int kSelectedMonthsSchema = 5;

using TMonths = std::array<Decimal, kMonths>;
using TCells = std::array<QString, kMonths>;
using TMonthTicks = std::array<bool, kMonths>;

// The scheme list's texts, values 0..6.
const QStringList& SchemaNames();
// "stycznia" .. "grudnia" (start and remainder lists) and "Styczeń" .. "Grudzień" (month list).
const QStringList& MonthNamesGenitive();
const QStringList& MonthNames();
// How many names the start list holds under a scheme (0 when it has no start list).
int SchemaStartCount(int schema);

// An amount at the four decimals of the split (a null or unreadable value reads 0).
Decimal Amount(double value);
Decimal ZeroAmount();
// Truncation toward zero to whole units (−7.9 → −7, 7.9 → 7), at the split's scale.
Decimal TruncToZero(const Decimal& x);
// To the nearest whole unit, ties to the even unit (2.5 → 2, 3.5 → 4), at the split's scale.
Decimal RoundHalfEven(const Decimal& x);

// The cells a scheme writes: `start` and `remainder` are 0-based indexes of the start and
// remainder lists, `ticks` the month list (scheme 5). Scheme 6 keeps every cell that begins with
// "r" and makes the others "r".
void GenerateSchemaCells(int schema, int start, int remainder, const TMonthTicks& ticks, TCells& cells);

// The month amounts of a line of `total` from its cells: fixed months keep their amount (or take
// their percent of the total), the others share what is left by their weights, truncated toward
// zero, and the last month marked "+" takes what the split leaves over. A cell that is neither
// fixed nor a whole number (optionally followed by "+") gives the message and leaves `months`
// as they were.
std::optional<QString> GenerateValues(const TCells& cells, const Decimal& total, TMonths& months);
QString BadSchemaMessage(int month, const QString& cell);

// The percent of a cell "r<p>%" as the share editor holds it (0..100, two decimals); empty when
// the cell is no percent cell or p is no number.
std::optional<Decimal> CellPercent(const QString& cell);
bool IsFixedCell(const QString& cell);    // begins with "r"
bool IsPercentCell(const QString& cell);  // begins with "r" and holds "%"
// The share of an amount in the total in percent (0 when the total is 0).
double ShareOf(const Decimal& amount, const Decimal& total);
// The percent cell a share editor writes: "r" + the value + "%".
QString PercentCell(double percent);

// What the scheme controls show for a line's cells.
struct TSchemaReflection {
    int start = 0;      // first month whose cell does not begin with "0"
    int remainder = 11; // last month whose cell holds "+" (December when none)
    TMonthTicks ticks{};
};
TSchemaReflection ReflectCells(const TCells& cells);

// One position's month i when a grouped line's rest `rest` is still to be spread over `count`
// positions: the rest divided by the count to the nearest unit (ties to even); the last position
// (count 1 or less) takes the whole rest; 0 when the position's or the group's amount is 0.
Decimal SpreadMonth(const Decimal& rest, int count, bool positionZero, bool groupZero);

}  // namespace tarvo::execution
