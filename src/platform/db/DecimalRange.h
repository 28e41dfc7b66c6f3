#pragma once
// The doubles that no Decimal of a scale can hold: not finite, or beyond the 64-bit units (at
// scale 4: ±922 337 203 685 477,5807). Decimal::fromDouble and Decimal::fromDoubleHalfEven raise
// DecimalRangeError for them, with a Polish message; TryDecimalFromDouble gives nothing instead.
// So do a sum and a difference of Decimals that leave the range.

#include "platform/db/Decimal.h"

#include <QString>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace tarvo {

class DecimalRangeError : public std::runtime_error {
public:
    explicit DecimalRangeError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// Decimal::fromDouble, empty where it refuses. In line: a table's amounts read as decimals take
// it row after row.
inline std::optional<Decimal> TryDecimalFromDouble(double v, int scale = 4)
{
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                         1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    const int s = scale < 0 ? 0 : (scale > 18 ? 18 : scale);
    const double scaled = std::round(v * kPowers[s]);
    if (!std::isfinite(v) || !(scaled > -9223372036854775808.0 && scaled < 9223372036854775808.0)) return std::nullopt;
    return Decimal(static_cast<std::int64_t>(scaled), s);
}
// The refusal DecimalRangeError carries for a number (its text as written, a dot or a comma
// before its decimals) beyond the scale's units: "Liczba 1E308 jest poza zakresem kwot (od -… do …)."
QString DecimalRangeText(const QString& number, int scale = 4);

}  // namespace tarvo
