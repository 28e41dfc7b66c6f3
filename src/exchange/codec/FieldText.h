#pragma once
// Field texts of the exchange file, made and read with explicit formats and never the process's
// locale: numbers with "." and no thousands separator, floats with up to 15 significant digits
// (1234.5, 0.1, 1E20, -1E-6), decimals exactly, dates "yyyy-mm-dd", date-times with the time
// "hh:mm:ss" left out at midnight. Parsers take exactly these forms (and the looser ones a
// hand-edited file may hold: one-digit months and days, a time without seconds) and refuse
// anything else with an empty optional.

#include "platform/db/Decimal.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <optional>

namespace tarvo::exchange {

void AppendInteger(QByteArray& out, qint64 v);
void AppendFloat(QByteArray& out, double v);  // v must be finite
void AppendDecimal(QByteArray& out, const Decimal& v);
void AppendDate(QByteArray& out, QDate d);
void AppendTime(QByteArray& out, QTime t);
void AppendDateTime(QByteArray& out, const QDateTime& dt);

QByteArray FormatFloat(double v);
// The decimals of a float as the file writes it (15 significant digits): 1234.5 has 1, 1E-6 has 6,
// 1E20 has none. v must be finite.
int FloatDecimals(double v);
QByteArray FormatDecimal(const Decimal& v);

std::optional<qint64> ParseInteger(QByteArrayView text);
std::optional<double> ParseFloat(QByteArrayView text);
// Whether a number's text has more significant digits (leading and trailing zeros aside) than
// the 15 a double holds and gives back: the double read from it is not the number written.
bool BeyondFloatDigits(QByteArrayView text);
// The scale is the text's count of decimals (at most 18; further digits are rounded).
std::optional<Decimal> ParseDecimal(QByteArrayView text);
std::optional<QDate> ParseDate(QByteArrayView text);
std::optional<QTime> ParseTime(QByteArrayView text);
std::optional<QDateTime> ParseDateTime(QByteArrayView text);

}  // namespace tarvo::exchange
