#pragma once
// Numbers as the system shows them: blank as thousands separator, Polish decimal comma.

#include "platform/data/Field.h"

#include <QDate>
#include <QString>

namespace tarvo::data {

inline const QString kMoneyFormat = QStringLiteral("### ### ### ### ##0.00");
inline const QString kMoneyFormatWhole = QStringLiteral("### ### ### ### ##0");
// Dates as the system shows them (a time stamp's date too).
inline const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
// A date typed or shown as text: as the system shows dates, or as ISO writes them (yyyy-MM-dd);
// invalid when it is neither.
QDate dateFromText(const QString& text);

// Formats by a picture of '#', '0', blanks and an optional '.': the decimals after the dot, a
// blank (or comma) in the integer part groups thousands with a blank, '0's before the dot set
// the least integer digits. Rounded half away from zero.
QString formatNumber(const tarvo::Decimal& value, const QString& format);
QString formatNumber(double value, const QString& format);
// What a field shows for a stored value: numbers by the field's display format (amounts, decimal
// and floating alike, in the money format when the field names none), dates as dd.MM.yyyy (a time
// stamp too, unless its display format, a QDateTime format, shows the time), null as "".
QString displayText(const FieldDef& def, const QVariant& value);

}  // namespace tarvo::data
