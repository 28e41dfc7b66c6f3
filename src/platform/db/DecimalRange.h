#pragma once
// The doubles that no Decimal of a scale can hold: not finite, or beyond the 64-bit units (at
// scale 4: ±922 337 203 685 477,5807). Decimal::fromDouble and Decimal::fromDoubleHalfEven raise
// DecimalRangeError for them, with a Polish message; TryDecimalFromDouble gives nothing instead.
// So do a sum and a difference of Decimals that leave the range.

#include "platform/db/Decimal.h"

#include <QString>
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

// Decimal::fromDouble, empty where it refuses.
std::optional<Decimal> TryDecimalFromDouble(double v, int scale = 4);
// The refusal DecimalRangeError carries for a number (its text as written, a dot or a comma
// before its decimals) beyond the scale's units: "Liczba 1E308 jest poza zakresem kwot (od -… do …)."
QString DecimalRangeText(const QString& number, int scale = 4);

}  // namespace tarvo
