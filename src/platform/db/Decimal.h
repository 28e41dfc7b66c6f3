#pragma once
// Exact decimal number held as a scaled 64-bit integer (NUMERIC/DECIMAL columns, money at
// currency precision). Scale is the count of decimal places, 0..18.

#include <QMetaType>
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace tarvo {

class Decimal {
public:
    constexpr Decimal() = default;
    constexpr Decimal(std::int64_t scaledUnits, int scale) : units_(scaledUnits), scale_(scale) {}
    // Throws DecimalRangeError (a Polish message) where the value leaves the 64-bit units of the
    // scale, as fromDouble, fromDoubleHalfEven and rescaled to a larger scale do.
    static Decimal fromInt(std::int64_t v, int scale = 0);
    // Parses "-123.45" or "-123,45" (Polish comma) with optional blanks as thousand separators;
    // more decimals than the scale are rounded half away from zero. Empty optional on bad text.
    static std::optional<Decimal> parse(const QString& text, int scale = 4);
    // Rounded half away from zero to the scale.
    static Decimal fromDouble(double v, int scale = 4);
    // Rounded half to even ("banker's rounding") to the scale, as amounts read from DOUBLE
    // PRECISION columns become currency: at scale 2, 0.125 -> 0.12 and 0.375 -> 0.38. The half
    // is judged on the scaled double, so a value whose binary form lies just off the half
    // rounds to the nearer side.
    static Decimal fromDoubleHalfEven(double v, int scale = 4);

    std::int64_t units() const { return units_; }
    int scale() const { return scale_; }
    // Same value at another scale (rounded half away from zero when the scale shrinks).
    Decimal rescaled(int scale) const;
    double toDouble() const;
    // Plain text with a dot and exactly scale() decimals: "-1234.5000".
    QString toString() const;

    // A sum or difference beyond the 64-bit units throws DecimalRangeError.
    Decimal operator+(const Decimal& o) const;
    Decimal operator-(const Decimal& o) const;
    Decimal operator-() const { return Decimal(-units_, scale_); }
    Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
    Decimal& operator-=(const Decimal& o) { return *this = *this - o; }
    bool operator==(const Decimal& o) const;
    std::strong_ordering operator<=>(const Decimal& o) const;

private:
    std::int64_t units_ = 0;
    int scale_ = 0;
};

}  // namespace tarvo

// Relocatable: a QVariant then holds it inline, without a heap allocation per value.
Q_DECLARE_TYPEINFO(tarvo::Decimal, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(tarvo::Decimal)
