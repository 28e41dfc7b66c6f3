/*
 * Writes numbers, dates and times as the bytes of a field text and parses such texts back. The
 * Append functions add to the caller's buffer, so several values can be built up in one array, and
 * the Format functions wrap them for a single value. The parsers work on a view, walk it with one
 * position and succeed only when the whole text has been used, so blanks around a value or
 * trailing characters give an empty optional. Floats pass through 15 significant digits, while
 * decimals are handled as digit strings and integer units and never pass through a double.
 */
#include "exchange/codec/FieldText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tarvo::exchange {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits come out lowest first, so they are gathered in a buffer and appended backwards. The width
// is a minimum: 7 at width 2 gives "07", and a longer number is not cut. v must not be negative.
void appendPadded(QByteArray& out, int v, int width)
{
    char buf[12];
    int n = 0;
    do {
        buf[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n < width) buf[n++] = '0';
    while (n > 0) out.append(buf[--n]);
}

// Reads 1..maxDigits digits at `p`; advances it.
std::optional<int> readNumber(QByteArrayView t, qsizetype& p, int maxDigits)
{
    int v = 0, n = 0;
    while (p < t.size() && isDigit(t[p]) && n < maxDigits) {
        v = v * 10 + (t[p] - '0');
        ++p;
        ++n;
    }
    // A further digit after maxDigits refuses the text instead of splitting it: "123" read with a
    // maximum of 2 fails, it does not give 12.
    if (n == 0 || (p < t.size() && isDigit(t[p]))) return std::nullopt;
    return v;
}

}  // namespace

void AppendInteger(QByteArray& out, qint64 v)
{
    char buf[24];
    int n = 0;
    // Negated as unsigned so that the smallest value does not overflow.
    quint64 u = v < 0 ? quint64(0) - quint64(v) : quint64(v);
    do {
        buf[n++] = char('0' + u % 10);
        u /= 10;
    } while (u > 0);
    if (v < 0) out.append('-');
    while (n > 0) out.append(buf[--n]);
}

void AppendFloat(QByteArray& out, double v)
{
    // Negative zero compares equal to zero too, so it is written without a sign.
    if (v == 0) {
        out.append('0');
        return;
    }
    // 15 significant digits, rounded: "d.dddddddddddddde[+-]xx".
    const QByteArray sci = QByteArray::number(v, 'e', 14);
    qsizetype p = 0;
    const bool negative = sci[0] == '-';
    if (negative) ++p;
    // Format 'e' with 14 decimals gives one digit before the point and 14 after it, exactly 15.
    char digits[15];
    int n = 0;
    for (; p < sci.size() && sci[p] != 'e'; ++p)
        if (isDigit(sci[p])) digits[n++] = sci[p];
    // The loop above stopped at the 'e', so the signed exponent starts one character later.
    const int exponent = std::atoi(sci.constData() + p + 1);
    while (n > 1 && digits[n - 1] == '0') --n;
    if (negative) out.append('-');
    // Plain notation covers exponents -5 to 14: 0.00001 stays plain, while 0.000001 becomes "1E-6"
    // and 1 followed by 15 zeros becomes "1E15".
    if (exponent >= 15 || exponent < -5) {
        out.append(digits[0]);
        if (n > 1) {
            out.append('.');
            out.append(digits + 1, n - 1);
        }
        out.append('E');
        if (exponent < 0) out.append('-');
        AppendInteger(out, std::abs(exponent));
    } else if (exponent >= 0) {
        // For 1234.5 the digits are 12345 and the exponent is 3: four digits go before the point
        // and the fifth after it. Where the trimmed digits run out, zeros fill up, so 100 (digit
        // 1, exponent 2) is written in full.
        for (int i = 0; i <= exponent; ++i) out.append(i < n ? digits[i] : '0');
        if (n > exponent + 1) {
            out.append('.');
            out.append(digits + exponent + 1, n - exponent - 1);
        }
    } else {
        out.append("0.", 2);
        // The exponent counts the first digit's place after the point, so 0.05 (digit 5, exponent
        // -2) gets one zero.
        for (int i = 0; i < -exponent - 1; ++i) out.append('0');
        out.append(digits, n);
    }
}

void AppendDecimal(QByteArray& out, const Decimal& v)
{
    const QByteArray text = v.toString().toLatin1();  // "-1234.5000", exactly scale() decimals
    qsizetype end = text.size();
    // Only decimals may be trimmed: with scale 0 the trailing zeros belong to the number, as in
    // 100. With a positive scale the point stops the loop at the latest, so "-1234.5000" becomes
    // "-1234.5" and "7.00" becomes "7".
    if (v.scale() > 0) {
        while (text[end - 1] == '0') --end;
        if (text[end - 1] == '.') --end;
    }
    if (end == 2 && text.startsWith("-0")) {  // a negative zero after trimming
        out.append('0');
        return;
    }
    out.append(text.constData(), end);
}

void AppendDate(QByteArray& out, QDate d)
{
    appendPadded(out, d.year(), 4);
    out.append('-');
    appendPadded(out, d.month(), 2);
    out.append('-');
    appendPadded(out, d.day(), 2);
}

void AppendTime(QByteArray& out, QTime t)
{
    appendPadded(out, t.hour(), 2);
    out.append(':');
    appendPadded(out, t.minute(), 2);
    out.append(':');
    appendPadded(out, t.second(), 2);
}

void AppendDateTime(QByteArray& out, const QDateTime& dt)
{
    AppendDate(out, dt.date());
    const QTime t = dt.time();
    // The comparison includes milliseconds but AppendTime writes none, so half a second past
    // midnight still gets " 00:00:00".
    if (t == QTime(0, 0)) return;
    out.append(' ');
    AppendTime(out, t);
}

QByteArray FormatFloat(double v)
{
    QByteArray out;
    AppendFloat(out, v);
    return out;
}

int FloatDecimals(double v)
{
    if (v == 0) return 0;
    // The digits and the exponent as AppendFloat takes them.
    const QByteArray sci = QByteArray::number(v, 'e', 14);
    const qsizetype e = sci.indexOf('e');
    int significant = 0, last = 0;
    for (qsizetype p = 0; p < e; ++p) {
        if (!isDigit(sci[p])) continue;
        ++significant;
        if (sci[p] != '0') last = significant;
    }
    const int exponent = std::atoi(sci.constData() + e + 1);
    // last is the place of the last non-zero digit, counted from 1, and exponent + 1 digits stand
    // before the point. 1234.5 gives 5 - 1 - 3 = 1 and 1E-6 gives 1 - 1 + 6 = 6; 1E20 would give
    // -20 and is held at 0.
    return std::max(0, last - 1 - exponent);
}

QByteArray FormatDecimal(const Decimal& v)
{
    QByteArray out;
    AppendDecimal(out, v);
    return out;
}

std::optional<qint64> ParseInteger(QByteArrayView t)
{
    qsizetype p = 0;
    bool negative = false;
    if (p < t.size() && (t[p] == '-' || t[p] == '+')) negative = t[p++] == '-';
    if (p == t.size()) return std::nullopt;
    quint64 v = 0;
    // The negative range reaches one further than the positive one, so the smallest qint64 is
    // accepted.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
    for (; p < t.size(); ++p) {
        if (!isDigit(t[p])) return std::nullopt;
        const unsigned d = unsigned(t[p] - '0');
        // Tested before multiplying, so that v * 10 + d can neither pass the limit nor wrap
        // around.
        if (v > (limit - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return negative ? qint64(quint64(0) - v) : qint64(v);
}

std::optional<double> ParseFloat(QByteArrayView t)
{
    // Only the characters of a plain or exponent form; Qt's conversion then reads them in the C
    // locale whatever the process's locale is.
    qsizetype p = 0;
    if (p < t.size() && (t[p] == '-' || t[p] == '+')) ++p;
    int mantissaDigits = 0;
    while (p < t.size() && isDigit(t[p])) ++p, ++mantissaDigits;
    if (p < t.size() && t[p] == '.') {
        ++p;
        while (p < t.size() && isDigit(t[p])) ++p, ++mantissaDigits;
    }
    // Digits on one side of the point are enough, so "5." and ".5" pass, but a lone sign or point
    // does not.
    if (mantissaDigits == 0) return std::nullopt;
    if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
        ++p;
        if (p < t.size() && (t[p] == '-' || t[p] == '+')) ++p;
        int expDigits = 0;
        while (p < t.size() && isDigit(t[p])) ++p, ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (p != t.size()) return std::nullopt;
    bool ok = false;
    const double v = QByteArray(t.data(), t.size()).toDouble(&ok);
    // A number too large for a double, such as "1E999", is refused and not turned into infinity.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

bool BeyondFloatDigits(QByteArrayView t)
{
    // Sixteen digits do not fit into 15 characters, so short texts need no scan.
    if (t.size() <= 15) return false;
    qsizetype first = -1, last = -1;
    int digits = 0;  // from the first non-zero digit to the current one
    for (qsizetype p = 0; p < t.size(); ++p) {
        const char c = t[p];
        if (c == 'e' || c == 'E') break;
        if (!isDigit(c)) continue;
        if (first < 0 && c == '0') continue;
        if (first < 0) first = p;
        ++digits;
        // Remembers the last non-zero digit, so trailing zeros do not count: 922337203685477.5807
        // has 19 significant digits and is beyond, while a 1 with 18 zeros has one.
        if (c != '0') last = digits;
    }
    return first >= 0 && last > 15;
}

std::optional<Decimal> ParseDecimal(QByteArrayView t)
{
    qsizetype p = 0;
    bool negative = false;
    if (p < t.size() && (t[p] == '-' || t[p] == '+')) negative = t[p++] == '-';
    // The significant digits and where the point stands among them.
    QByteArray digits;
    int fraction = 0;
    bool point = false;
    bool anyDigit = false;
    for (; p < t.size(); ++p) {
        if (isDigit(t[p])) {
            anyDigit = true;
            // Zeros after the point are kept because they count towards the scale: "0.05" gives
            // the digits 05 and 2 decimals, that is 5 units at scale 2.
            if (digits.isEmpty() && t[p] == '0' && !point) continue;  // leading zeros
            if (digits.size() > 40) return std::nullopt;
            digits.append(t[p]);
            if (point) ++fraction;
        } else if (t[p] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit) return std::nullopt;
    int exponent = 0;
    if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
        ++p;
        const std::optional<qint64> e = ParseInteger(t.sliced(p));
        // The bound keeps the scale arithmetic and the zero-filling loop below small.
        if (!e || *e < -60 || *e > 60) return std::nullopt;
        exponent = int(*e);
        p = t.size();
    }
    if (p != t.size()) return std::nullopt;
    // "12E-3" has no decimals and exponent -3, hence scale 3 and 0.012. "1.5E3" comes to scale -2,
    // and the loop below turns 15 into 1500 at scale 0.
    int scale = fraction - exponent;
    // A positive exponent beyond the decimals adds zeros.
    while (scale < 0) {
        if (digits.size() > 40) return std::nullopt;
        // No digits at all means zero, which needs no zeros added.
        if (!digits.isEmpty()) digits.append('0');
        ++scale;
    }
    bool roundUp = false;
    if (scale > 18) {
        const int drop = scale - 18;
        // When more digits are to be dropped than there are, the value is below a tenth of the
        // last kept place and becomes zero.
        if (drop > digits.size()) {
            digits.clear();
        } else {
            // The first dropped digit decides, and the sign is applied only later, so halves round
            // away from zero. If every digit is dropped, the result is 0 or 1 unit.
            roundUp = digits[digits.size() - drop] >= '5';
            digits.chop(drop);
        }
        scale = 18;
    }
    // Up to 19 digits fit into quint64 without overflow; the exact check against the qint64 range
    // follows once the rounding is done.
    if (digits.size() > 19) return std::nullopt;
    quint64 units = 0;
    for (char c : digits) units = units * 10 + unsigned(c - '0');
    if (roundUp) ++units;
    if (units > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
    return Decimal(negative ? -qint64(units) : qint64(units), scale);
}

std::optional<QDate> ParseDate(QByteArrayView t)
{
    qsizetype p = 0;
    const auto y = readNumber(t, p, 4);
    // The separator is consumed within the condition, and the bounds test must stay before it.
    // One-digit months and days pass, so "2024-1-5" is read.
    if (!y || p >= t.size() || t[p++] != '-') return std::nullopt;
    const auto m = readNumber(t, p, 2);
    if (!m || p >= t.size() || t[p++] != '-') return std::nullopt;
    const auto d = readNumber(t, p, 2);
    if (!d || p != t.size()) return std::nullopt;
    const QDate date(*y, *m, *d);
    // The digit counts alone would let "2023-02-30" through; the calendar check refuses it.
    if (!date.isValid()) return std::nullopt;
    return date;
}

std::optional<QTime> ParseTime(QByteArrayView t)
{
    qsizetype p = 0;
    const auto h = readNumber(t, p, 2);
    if (!h || p >= t.size() || t[p++] != ':') return std::nullopt;
    const auto n = readNumber(t, p, 2);
    if (!n) return std::nullopt;
    int s = 0, ms = 0;
    // Seconds may be missing, so "8:30" is 08:30:00, but a colon after the minutes must be
    // followed by them.
    if (p < t.size()) {
        if (t[p++] != ':') return std::nullopt;
        const auto sec = readNumber(t, p, 2);
        if (!sec) return std::nullopt;
        s = *sec;
        if (p < t.size()) {
            if (t[p] != '.' && t[p] != ':') return std::nullopt;
            ++p;
            const auto z = readNumber(t, p, 3);
            if (!z) return std::nullopt;
            ms = *z;
        }
    }
    if (p != t.size()) return std::nullopt;
    const QTime time(*h, *n, s, ms);
    if (!time.isValid()) return std::nullopt;
    return time;
}

std::optional<QDateTime> ParseDateTime(QByteArrayView t)
{
    const qsizetype blank = t.indexOf(' ');
    const auto d = ParseDate(blank < 0 ? t : t.first(blank));
    if (!d) return std::nullopt;
    // A date alone means midnight, the counterpart of AppendDateTime leaving that time out. A
    // blank with nothing after it is refused, because ParseTime finds no hour.
    if (blank < 0) return QDateTime(*d, QTime(0, 0));
    const auto time = ParseTime(t.sliced(blank + 1));
    if (!time) return std::nullopt;
    return QDateTime(*d, *time);
}

}  // namespace tarvo::exchange
