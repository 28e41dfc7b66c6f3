/*
 * Turns stored values into display text, and shown or typed dates back into dates. displayText
 * picks the form by the field's type and hands numbers to formatNumber, which takes the parsed
 * picture from a small per-thread store. The value is first rounded to the picture's decimals as
 * whole units (1234.5 with two decimals becomes 123450), then render writes the digits. render
 * relies on the units standing at exactly the picture's scale, so both formatNumber overloads
 * convert before they call it.
 */
#include "platform/data/NumberFormat.h"

#include "platform/db/DecimalRange.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tarvo::data {

namespace {

struct Picture {
    int decimals = 0;
    int minInt = 1;
    bool group = false;
    QString prefix, suffix;  // text before the first and after the last digit ("0.00 %")
};

bool isDigitPlaceholder(QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('#'); }

// Cuts the picture at its first and last '0' or '#': what lies outside is literal text, what lies
// between sets the digits. "0.00 %" gives the suffix " %", minInt 1 and two decimals. ".00" gives
// minInt 0, so 0.5 is shown as ",50". A picture with neither sign keeps no prefix or suffix.
Picture parsePicture(const QString& picture)
{
    Picture p;
    QString format = picture;
    qsizetype first = 0;
    while (first < picture.size() && !isDigitPlaceholder(picture[first])) ++first;
    if (first < picture.size()) {
        qsizetype last = picture.size() - 1;
        while (!isDigitPlaceholder(picture[last])) --last;
        p.prefix = picture.left(first);
        p.suffix = picture.mid(last + 1);
        // A leading decimal point belongs to the number (".00").
        if (p.prefix.endsWith(QLatin1Char('.'))) {
            p.prefix.chop(1);
            --first;
        }
        format = picture.mid(first, last - first + 1);
    }
    const int dot = format.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? format : format.left(dot);
    // Where the blanks stand does not matter: one of them, or one comma, before the dot turns on
    // grouping by threes.
    p.group = intPart.contains(QLatin1Char(' ')) || intPart.contains(QLatin1Char(','));
    p.minInt = int(intPart.count(QLatin1Char('0')));
    if (dot >= 0) {
        for (int i = dot + 1; i < format.size(); ++i)
            if (format[i] == QLatin1Char('0') || format[i] == QLatin1Char('#')) ++p.decimals;
    }
    return p;
}

// The picture of a format, parsed once: a grid or a print formats many figures in a few formats.
const Picture& pictureOf(const QString& format)
{
    thread_local std::array<std::pair<QString, Picture>, 8> kept;
    thread_local size_t used = 0, next = 0;
    for (size_t i = 0; i < used; ++i)
        if (kept[i].first == format) return kept[i].second;
    // The slots are reused in turn, so a ninth format replaces the first. A later miss may
    // overwrite the slot returned here: use the reference before asking for another picture.
    std::pair<QString, Picture>& slot = kept[next];
    slot = {format, parsePicture(format)};
    next = (next + 1) % kept.size();
    used = std::max(used, next == 0 ? kept.size() : next);
    return slot.second;
}

QString render(std::int64_t units, int scale, const Picture& p)
{
    // units are at `scale` == p.decimals; the text is written once, into a string of its length.
    const bool neg = units < 0;
    // Negating the least 64-bit value directly would overflow, so one is added before the sign is
    // turned and again afterwards as unsigned.
    const quint64 mag = neg ? quint64(-(units + 1)) + 1 : quint64(units);
    quint64 div = 1;
    for (int i = 0; i < scale; ++i) div *= 10;
    // The whole part's digits, last first.
    char16_t whole[24];
    int count = 0;
    for (quint64 w = mag / div; count == 0 || w != 0; w /= 10) whole[count++] = char16_t(u'0' + w % 10);
    // At least as many digits as the picture's zeros; none for a zero the picture does not ask for.
    int digits = std::max(count, p.minInt);
    if (count == 1 && whole[0] == u'0' && p.minInt == 0) digits = 0;
    // One blank before each full group of three but the leading one: 1234567 has 7 digits and (7 -
    // 1) / 3 = 2 blanks.
    const int spaces = p.group && digits > 0 ? (digits - 1) / 3 : 0;
    const bool minus = neg && mag != 0;
    // The string starts uninitialized, so this sum must match what is written below to the
    // character. 123456789 units at scale 2, grouped, give "1 234 567,89": 7 digits, 2 blanks, the
    // comma and 2 decimals make 12.
    QString out(p.prefix.size() + qsizetype(minus) + digits + spaces + (scale > 0 ? 1 + scale : 0) + p.suffix.size(), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    d = std::copy_n(reinterpret_cast<const char16_t*>(p.prefix.constData()), p.prefix.size(), d);
    if (minus) *d++ = u'-';
    for (int i = 0; i < digits; ++i) {
        if (p.group && i > 0 && (digits - i) % 3 == 0) *d++ = u' ';
        // Places beyond the number's own digits are filled with zeros: 5 under the picture "000"
        // gives "005".
        const int from = digits - 1 - i;  // the digit's place, counted from the last
        *d++ = from < count ? whole[from] : u'0';
    }
    if (scale > 0) {
        *d++ = u',';
        quint64 frac = mag % div;
        // Filled from the last decimal back, which keeps leading zeros: 5 units at scale 2 give
        // ",05".
        for (int i = scale; i-- > 0; frac /= 10) d[i] = char16_t(u'0' + frac % 10);
        d += scale;
    }
    std::copy_n(reinterpret_cast<const char16_t*>(p.suffix.constData()), p.suffix.size(), d);
    return out;
}

}  // namespace

QString formatNumber(const tarvo::Decimal& value, const QString& format)
{
    const Picture& p = pictureOf(format);
    return render(value.rescaled(p.decimals).units(), p.decimals, p);
}

QString formatNumber(double value, const QString& format)
{
    const Picture& p = pictureOf(format);
    // A value no amount can hold is still shown, as the number it is.
    const std::optional<tarvo::Decimal> d = tarvo::TryDecimalFromDouble(value, p.decimals);
    // The picture is left aside here: up to 15 significant digits, with no grouping, prefix or
    // suffix.
    if (!d) return QString::number(value, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    return render(d->units(), p.decimals, p);
}

QDate dateFromText(const QString& text)
{
    const QString t = text.trimmed();
    const QDate shown = QDate::fromString(t, kDateFormat);
    return shown.isValid() ? shown : QDate::fromString(t, Qt::ISODate);
}

QString displayText(const FieldDef& def, const QVariant& value)
{
    if (value.isNull()) return QString();
    switch (def.type) {
    case FieldType::Decimal:
        return formatNumber(value.value<tarvo::Decimal>(),
                            def.displayFormat.isEmpty() ? kMoneyFormat : def.displayFormat);
    case FieldType::Float: return formatNumber(value.toDouble(), def.displayFormat.isEmpty() ? kMoneyFormat : def.displayFormat);
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
        // Unlike amounts, whole numbers without a display format do not fall back to the money
        // format and stay ungrouped.
        if (def.displayFormat.isEmpty()) return value.toString();
        return formatNumber(double(value.toLongLong()), def.displayFormat);
    case FieldType::Date: return value.toDate().toString(kDateFormat);
    case FieldType::DateTime: return value.toDateTime().toString(def.displayFormat.isEmpty() ? kDateFormat : def.displayFormat);
    case FieldType::Time: return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case FieldType::Boolean: return value.toBool() ? QStringLiteral("Tak") : QStringLiteral("Nie");
    case FieldType::Bytes: return QString();
    default: return value.toString();
    }
}

}  // namespace tarvo::data
