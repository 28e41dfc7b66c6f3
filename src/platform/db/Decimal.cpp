/*
 * Converts integers, doubles and text to scaled 64-bit units and back, and does exact sums,
 * differences and comparisons on them. Each conversion first clamps the requested scale to 0..18,
 * the range of the power table. Operands of different scales are brought to the larger one through
 * rescaled(), so no decimals are lost. Results beyond 64 bits are never wrapped: parse() returns
 * an empty optional, the others throw DecimalRangeError with a text from DecimalRangeText().
 */
#include "platform/db/Decimal.h"

#include "platform/db/DecimalRange.h"

#include <cmath>
#include <limits>

namespace tarvo {
namespace {

constexpr std::int64_t kPow10[19] = {
    1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL, 100000000LL,
    1000000000LL, 10000000000LL, 100000000000LL, 1000000000000LL, 10000000000000LL,
    100000000000000LL, 1000000000000000LL, 10000000000000000LL, 100000000000000000LL,
    1000000000000000000LL,
};

int clampScale(int scale) { return scale < 0 ? 0 : (scale > 18 ? 18 : scale); }

// Divides by 10^digits, rounding half away from zero.
std::int64_t divRound(std::int64_t v, int digits)
{
    if (digits <= 0) return v;
    if (digits > 18) return 0;
    const std::int64_t d = kPow10[digits];
    std::int64_t q = v / d;
    const std::int64_t r = v % d;
    // The remainder has the sign of v, so both signs round away from zero: -125 with one digit
    // dropped gives q = -12, r = -5, and 10 >= 10 makes it -13. Doubling r can't overflow, as it
    // stays below 2 * 10^18.
    if (r >= 0 ? r * 2 >= d : -r * 2 >= d) q += (v < 0 ? -1 : 1);
    return q;
}

}  // namespace

// Builds the magnitude digit by digit and applies the sign last. "1 234,565" at scale 2 collects
// 123456, keeps 5 as the rounding digit and ends as 123457 units, that is 1234.57.
std::optional<Decimal> Decimal::parse(const QString& text, int scale)
{
    scale = clampScale(scale);
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    // Digits as read (up to 18 significant plus one for rounding), decimal point position.
    std::int64_t mantissa = 0;
    int intDigits = 0, fracDigits = 0;
    int roundDigit = -1;  // first decimal past the scale
    bool sawPoint = false, sawDigit = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        // isDigit() also accepts digits of other scripts, for which subtracting '0' would give a
        // wrong value; hence the ASCII limit.
        if (c.isDigit() && c.unicode() < 0x80) {
            const int digit = c.unicode() - u'0';
            sawDigit = true;
            if (sawPoint) {
                if (fracDigits < scale) {
                    // Tested before multiplying, because signed overflow is undefined behaviour.
                    if (mantissa > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
                        return std::nullopt;
                    mantissa = mantissa * 10 + digit;
                    // Decimals past the scale are still checked as digits, but only the first of
                    // them is kept, since it alone decides a round half away from zero.
                    ++fracDigits;
                } else if (roundDigit < 0) {
                    roundDigit = digit;
                }
            } else {
                if (mantissa > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
                    return std::nullopt;
                mantissa = mantissa * 10 + digit;
                if (mantissa != 0) ++intDigits;
            }
        } else if ((c == u'.' || c == u',') && !sawPoint) {
            // A dot and a comma are equal here, and a second one of either makes the text invalid.
            // Blanks are accepted only between the first digit and this point, with no check of
            // the grouping.
            sawPoint = true;
        } else if ((c == u' ' || c == QChar(0x00A0)) && !sawPoint && sawDigit) {
            // thousands separator
        } else {
            return std::nullopt;
        }
    }
    // Refuses empty text, a lone sign and a lone point, while ",5" and "5," pass.
    if (!sawDigit) return std::nullopt;
    // Pads missing decimals so that the units match the scale: "12" at scale 4 becomes 120000.
    for (; fracDigits < scale; ++fracDigits) {
        if (mantissa > std::numeric_limits<std::int64_t>::max() / 10) return std::nullopt;
        mantissa *= 10;
    }
    // Rounding the magnitude before the sign is applied moves negatives away from zero too:
    // "-0,005" at scale 2 gives -1 unit.
    if (roundDigit >= 5) {
        if (mantissa == std::numeric_limits<std::int64_t>::max()) return std::nullopt;
        ++mantissa;
    }
    return Decimal(negative ? -mantissa : mantissa, scale);
}

namespace {

// Whether a scaled, already rounded double fits the 64-bit units (2^63 itself does not).
bool fitsUnits(double scaled) { return scaled > -9223372036854775808.0 && scaled < 9223372036854775808.0; }

[[noreturn]] void refuseNumber(const QString& number, int scale) { throw DecimalRangeError(DecimalRangeText(number, scale)); }

[[noreturn]] void refuseDouble(double v, int scale)
{
    if (!std::isfinite(v))
        throw DecimalRangeError(QStringLiteral("Wartość \"%1\" nie jest liczbą, której można użyć jako kwoty.").arg(v));
    // 17 significant digits identify a double exactly, so the message shows the value that was
    // refused.
    refuseNumber(QString::number(v, 'g', 17), scale);
}

// `units` times 10^digits; false when the product leaves 64 bits.
bool scaledUp(std::int64_t units, int digits, std::int64_t& product) { return !__builtin_mul_overflow(units, kPow10[digits], &product); }

// The exact text of `units` at `scale` when it no longer fits 64 bits.
QString unitsText(__int128 units, int scale)
{
    const bool negative = units < 0;
    // Negated as unsigned, since the lowest signed value has no positive counterpart.
    unsigned __int128 magnitude = negative ? 0 - static_cast<unsigned __int128>(units) : static_cast<unsigned __int128>(units);
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude);
    // Leaves at least one digit before the point: 5 units at scale 2 become "005", then "0.05".
    if (digits.size() <= scale) digits.prepend(QString(scale - digits.size() + 1, u'0'));
    if (scale > 0) digits.insert(digits.size() - scale, u'.');
    if (negative) digits.prepend(u'-');
    return digits;
}

// A sum or difference of units at `scale`, refused where it leaves 64 bits.
std::int64_t checkedUnits(__int128 units, int scale)
{
    if (units > std::numeric_limits<std::int64_t>::max() || units < std::numeric_limits<std::int64_t>::min())
        refuseNumber(unitsText(units, scale), scale);
    return static_cast<std::int64_t>(units);
}

}  // namespace

QString DecimalRangeText(const QString& number, int scale)
{
    // The limit is the largest unit count written at the same scale, so it shrinks as the scale
    // grows.
    const QString limit =
        Decimal(std::numeric_limits<std::int64_t>::max(), clampScale(scale)).toString().replace(QLatin1Char('.'), QLatin1Char(','));
    return QStringLiteral("Liczba %1 jest poza zakresem kwot (od -%2 do %2).").arg(QString(number).replace(QLatin1Char('.'), QLatin1Char(',')), limit);
}


Decimal Decimal::fromInt(std::int64_t v, int scale)
{
    scale = clampScale(scale);
    std::int64_t units = 0;
    if (!scaledUp(v, scale, units)) refuseNumber(QString::number(v), scale);
    return Decimal(units, scale);
}

Decimal Decimal::fromDouble(double v, int scale)
{
    if (const std::optional<Decimal> d = TryDecimalFromDouble(v, scale)) return *d;
    refuseDouble(v, clampScale(scale));
}

Decimal Decimal::fromDoubleHalfEven(double v, int scale)
{
    scale = clampScale(scale);
    if (!std::isfinite(v)) refuseDouble(v, scale);
    const double scaled = v * static_cast<double>(kPow10[scale]);
    // floor() keeps the fraction in 0..1 for negatives as well: -0.125 at scale 2 scales to -12.5,
    // whole is -13 with fraction 0.5, and as -13 is odd it goes up to the even -12.
    double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    // Checked after rounding and before the cast, which is undefined for a double outside the
    // 64-bit range. A product that overflowed to infinity is refused here too.
    if (!fitsUnits(whole)) refuseDouble(v, scale);
    return Decimal(static_cast<std::int64_t>(whole), scale);
}

Decimal Decimal::rescaled(int scale) const
{
    scale = clampScale(scale);
    if (scale == scale_) return *this;
    // Only a growing scale can leave the range; a shrinking one divides, and may lose decimals.
    if (scale > scale_) {
        std::int64_t units = 0;
        if (!scaledUp(units_, scale - scale_, units)) refuseNumber(toString(), scale);
        return Decimal(units, scale);
    }
    return Decimal(divRound(units_, scale_ - scale), scale);
}

double Decimal::toDouble() const
{
    // Units beyond 2^53 may not be exact as a double, so large amounts can lose their last digits.
    return static_cast<double>(units_) / static_cast<double>(kPow10[clampScale(scale_)]);
}

QString Decimal::toString() const
{
    const bool negative = units_ < 0;
    // Magnitude as unsigned so that the smallest int64 formats too.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(units_)
                                             : static_cast<std::uint64_t>(units_);
    QString digits = QString::number(magnitude);
    const int scale = clampScale(scale_);
    if (digits.size() <= scale) digits.prepend(QString(scale - digits.size() + 1, u'0'));
    if (scale > 0) digits.insert(digits.size() - scale, u'.');
    if (negative) digits.prepend(u'-');
    return digits;
}

Decimal Decimal::operator+(const Decimal& o) const
{
    // 1.5 (15 units, scale 1) plus 0.25 (25 units, scale 2) is added as 150 + 25 = 175 units at
    // scale 2. Bringing an operand to the larger scale can itself throw.
    const int s = std::max(scale_, o.scale_);
    const std::int64_t a = rescaled(s).units_, b = o.rescaled(s).units_;
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return Decimal(sum, s);
    // Reached only after an overflow: the sum is repeated in 128 bits to give the exact number for
    // the error that checkedUnits() throws.
    return Decimal(checkedUnits(static_cast<__int128>(a) + b, s), s);
}

Decimal Decimal::operator-(const Decimal& o) const
{
    const int s = std::max(scale_, o.scale_);
    const std::int64_t a = rescaled(s).units_, b = o.rescaled(s).units_;
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference)) return Decimal(difference, s);
    return Decimal(checkedUnits(static_cast<__int128>(a) - b, s), s);
}

bool Decimal::operator==(const Decimal& o) const { return (*this <=> o) == std::strong_ordering::equal; }

std::strong_ordering Decimal::operator<=>(const Decimal& o) const
{
    // Compares values, not representations: 1.5 and 1.50 are equal. As with a sum, an operand too
    // large for the common scale throws, and operator== does so through this one.
    const int s = std::max(scale_, o.scale_);
    return rescaled(s).units_ <=> o.rescaled(s).units_;
}

}  // namespace tarvo
