/*
 * Turns a payment scheme into twelve text cells, and those cells with a line's total into twelve
 * month amounts. The cells link the steps: GenerateSchemaCells writes them, GenerateValues
 * computes from them, and ReflectCells reads the control state back out of them. A cell is fixed
 * ("r" or blank), a percent of the total ("r<p>%") or a whole-number weight, and "+" marks the
 * month that takes the remainder. The split is computed in integers of 1/10000, with 128-bit
 * intermediates so that products do not overflow.
 */
#include "execution/schedules1/HarmSchema.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace tarvo::execution {
namespace {

constexpr std::int64_t kUnit = 10000;  // one whole unit at the split's scale

std::int64_t unitsOf(const Decimal& d) { return d.rescaled(kAmountScale).units(); }
// Narrows to 64 bits: intermediates may be larger, but a final amount has to fit.
Decimal fromUnits(__int128 units) { return Decimal(std::int64_t(units), kAmountScale); }

// Quotient of n / d to the nearest whole, ties to the even whole (d > 0).
__int128 divHalfEven(__int128 n, __int128 d)
{
    __int128 q = n / d;
    __int128 r = n % d;
    if (r < 0) r = -r;
    // The sign comes from n because q may already be 0. For n = -6, d = 10, q is 0 and r is 6; 12
    // > 10, so the result is -1.
    const int sign = n < 0 ? -1 : 1;
    if (2 * r > d || (2 * r == d && (q % 2 != 0))) q += sign;
    return q;
}

QString cellText(const QString& cell)
{
    // Cells are CHAR(15): compared without their trailing blanks.
    qsizetype n = cell.size();
    while (n > 0 && cell.at(n - 1).isSpace()) --n;
    return cell.left(n);
}

// The weight of a cell "w" or "w+": empty when the cell is no whole number.
std::optional<std::int64_t> weightOf(const QString& cell)
{
    // At most 15 digits, so toLongLong cannot overflow. "3+" gives 3, while "1.5" does not match.
    static const QRegularExpression re(QStringLiteral("^\\s*(-?\\d{1,15})\\s*(\\+.*)?$"));
    const auto m = re.match(cell);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toLongLong();
}

}  // namespace

const QStringList& SchemaNames()
{
    static const QStringList names{
        QStringLiteral("jednakowe kwoty co miesiąc"),
        QStringLiteral("jednakowe kwoty co 2 miesiące"),
        QStringLiteral("jednakowe kwoty co kwartał"),
        QStringLiteral("jednakowe kwoty co pół roku"),
        QStringLiteral("raz w roku"),
        QStringLiteral("jednakowe kwoty tylko w wybrane miesiące"),
        QStringLiteral("wielkości wprowadzone ręcznie"),
    };
    return names;
}

const QStringList& MonthNamesGenitive()
{
    static const QStringList names{QStringLiteral("stycznia"),    QStringLiteral("lutego"),   QStringLiteral("marca"),
                                   QStringLiteral("kwietnia"),    QStringLiteral("maja"),     QStringLiteral("czerwca"),
                                   QStringLiteral("lipca"),       QStringLiteral("sierpnia"), QStringLiteral("września"),
                                   QStringLiteral("października"), QStringLiteral("listopada"), QStringLiteral("grudnia")};
    return names;
}

const QStringList& MonthNames()
{
    static const QStringList names{QStringLiteral("Styczeń"),  QStringLiteral("Luty"),     QStringLiteral("Marzec"),
                                   QStringLiteral("Kwiecień"), QStringLiteral("Maj"),      QStringLiteral("Czerwiec"),
                                   QStringLiteral("Lipiec"),   QStringLiteral("Sierpień"), QStringLiteral("Wrzesień"),
                                   QStringLiteral("Październik"), QStringLiteral("Listopad"), QStringLiteral("Grudzień")};
    return names;
}

int SchemaStartCount(int schema)
{
    // The count equals the scheme's step in months, since a later start would only repeat the
    // cycle: every 3 months can begin in the first, second or third month.
    static constexpr int counts[] = {0, 2, 3, 6, 12};
    return schema >= 1 && schema <= 4 ? counts[schema] : 0;
}

Decimal Amount(double value)
{
    if (!std::isfinite(value)) return ZeroAmount();
    return Decimal::fromDouble(value, kAmountScale);
}

Decimal ZeroAmount() { return Decimal(0, kAmountScale); }

// Integer division drops the fraction toward zero for either sign, then the result is scaled back.
Decimal TruncToZero(const Decimal& x) { return fromUnits(unitsOf(x) / kUnit * kUnit); }

Decimal RoundHalfEven(const Decimal& x) { return fromUnits(divHalfEven(unitsOf(x), kUnit) * kUnit); }

void GenerateSchemaCells(int schema, int start, int remainder, const TMonthTicks& ticks, TCells& cells)
{
    // Handled before the fill below, which would wipe out cells entered by hand: "r25%" survives,
    // "1+" becomes "r".
    if (schema == kManualSchema) {
        for (QString& c : cells)
            if (!cellText(c).startsWith(QLatin1Char('r'))) c = QStringLiteral("r");
        return;
    }
    if (schema < 0 || schema > kManualSchema) return;
    cells.fill(QStringLiteral("0"));
    if (schema == kSelectedMonthsSchema) {
        for (int i = 0; i < kMonths; ++i)
            if (ticks[i]) cells[i] = QStringLiteral("1");
    } else {
        static constexpr int steps[] = {1, 2, 3, 6, 12};
        const int step = steps[schema];
        // The start is held within one step. Scheme 2 with start 1 marks indexes 1, 4, 7 and 10.
        const int first = schema == 0 ? 0 : std::clamp(start, 0, step - 1);
        for (int i = first; i < kMonths; i += step) cells[i] = QStringLiteral("1");
    }
    // The mark may land on a month with no share. "0+" then has weight 0 and receives only the
    // remainder.
    cells[std::clamp(remainder, 0, kMonths - 1)] += QLatin1Char('+');
}

// A blank cell counts as fixed too, so GenerateValues keeps that month's amount instead of
// rejecting the cell.
bool IsFixedCell(const QString& cell)
{
    const QString t = cellText(cell);
    return t.isEmpty() || t.startsWith(QLatin1Char('r'));
}

bool IsPercentCell(const QString& cell)
{
    const QString t = cellText(cell);
    return t.startsWith(QLatin1Char('r')) && t.contains(QLatin1Char('%'));
}

std::optional<Decimal> CellPercent(const QString& cell)
{
    if (!IsPercentCell(cell)) return std::nullopt;
    const QString t = cellText(cell);
    // Takes the text between "r" and the first "%": in "r12%" the sign is at index 3, so two
    // characters are read.
    const QString p = t.mid(1, t.indexOf(QLatin1Char('%')) - 1).trimmed();
    if (p.isEmpty()) return std::nullopt;
    const auto d = Decimal::parse(p, 2);
    if (!d) return std::nullopt;
    // The share editor holds 0..100.
    return std::clamp(*d, Decimal(0, 2), Decimal(10000, 2));
}

QString BadSchemaMessage(int month, const QString& cell)
{
    return QStringLiteral("Nieprawidłowy schemat w miesiącu %1: %2").arg(MonthNames().value(month - 1), cellText(cell));
}

// The first pass settles the fixed months and collects the weights, the second shares out the
// rest, and the last adds the remainder. With a total of 100, twelve weights of 1 and one "+",
// each month gets 100 / 12 cut to 8, the sum is 96, and the marked month ends at 12. All work is
// done on a copy, so an early return changes nothing.
std::optional<QString> GenerateValues(const TCells& cells, const Decimal& total, TMonths& months)
{
    TMonths out = months;
    const __int128 totalUnits = unitsOf(total);
    __int128 fixed = 0;
    std::array<std::int64_t, kMonths> weights{};
    std::array<bool, kMonths> weighted{};
    __int128 weightSum = 0;
    for (int i = 0; i < kMonths; ++i) {
        const QString cell = cellText(cells[i]);
        if (IsFixedCell(cell)) {
            // A percent share is cut to whole units: 33.33% of 250 is 2500000 × 3333 / 100000000,
            // giving 83.
            if (IsPercentCell(cell)) {
                const auto p = CellPercent(cell);
                if (!p) return BadSchemaMessage(i + 1, cell);
                // total × p / 100, p in hundredths of a percent.
                const __int128 whole = totalUnits * p->units() / (__int128(10000) * kUnit);
                out[i] = fromUnits(whole * kUnit);
            } else {
                out[i] = out[i].rescaled(kAmountScale);
            }
            fixed += unitsOf(out[i]);
            continue;
        }
        const auto w = weightOf(cell);
        if (!w) return BadSchemaMessage(i + 1, cell);
        weights[i] = *w;
        weighted[i] = true;
        weightSum += *w;
    }
    const __int128 rest = totalUnits - fixed;
    __int128 sum = 0;
    for (int i = 0; i < kMonths; ++i) {
        // Multiplied before dividing, so the fraction is lost only once. If the weights add up to
        // 0, the weighted months get 0 and the rest goes to the "+" month.
        if (weighted[i]) out[i] = weightSum != 0 ? fromUnits(weights[i] * rest / (weightSum * kUnit) * kUnit) : ZeroAmount();
        sum += unitsOf(out[i]);
    }
    // Searched from December back, so only the last "+" counts, even on a fixed cell, whose amount
    // then changes. Without a mark the difference is not assigned to any month.
    for (int i = kMonths - 1; i >= 0; --i) {
        if (cellText(cells[i]).contains(QLatin1Char('+'))) {
            out[i] = fromUnits(unitsOf(out[i]) + (totalUnits - sum));
            break;
        }
    }
    months = out;
    return std::nullopt;
}

double ShareOf(const Decimal& amount, const Decimal& total)
{
    const double t = total.toDouble();
    return t == 0 ? 0.0 : amount.toDouble() / t * 100.0;
}

QString PercentCell(double percent)
{
    QString text = QLocale().toString(percent, 'f', 2);
    const QChar point = QLocale().decimalPoint().at(0);
    // Trailing zeros are cut only after a decimal point, so the zeros of a whole number stay:
    // 12.50 becomes 12.5 and 100.00 becomes 100, written with the locale's separator.
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(point)) text.chop(1);
    }
    return QStringLiteral("r") + text + QLatin1Char('%');
}

TSchemaReflection ReflectCells(const TCells& cells)
{
    TSchemaReflection r;
    bool startFound = false;
    for (int i = 0; i < kMonths; ++i) {
        const QString cell = cellText(cells[i]);
        // Anything not starting with "0" is ticked, including "r" and blank cells; "0+" is not.
        r.ticks[i] = !cell.startsWith(QLatin1Char('0'));
        if (!startFound && r.ticks[i]) {
            r.start = i;
            startFound = true;
        }
        // Later months overwrite earlier ones, which yields the same month GenerateValues gives
        // the remainder to.
        if (cell.contains(QLatin1Char('+'))) r.remainder = i;
    }
    return r;
}

Decimal SpreadMonth(const Decimal& rest, int count, bool positionZero, bool groupZero)
{
    // Tested before the zero checks, so the last position takes the rest even if its own amount is
    // 0 and nothing is lost. Spreading 100 over three positions gives 33, then 67 / 2 = 33.5
    // rounded to 34, then the remaining 33.
    if (count <= 1) return rest.rescaled(kAmountScale);
    if (positionZero || groupZero) return ZeroAmount();
    return fromUnits(divHalfEven(unitsOf(rest), __int128(count) * kUnit) * kUnit);
}

}  // namespace tarvo::execution
