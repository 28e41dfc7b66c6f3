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
    std::pair<QString, Picture>& slot = kept[next];
    slot = {format, parsePicture(format)};
    next = (next + 1) % kept.size();
    used = std::max(used, next == 0 ? kept.size() : next);
    return slot.second;
}

QString render(std::int64_t units, int scale, const Picture& p)
{
    // units are at `scale` == p.decimals
    const bool neg = units < 0;
    const quint64 mag = neg ? quint64(-(units + 1)) + 1 : quint64(units);
    quint64 div = 1;
    for (int i = 0; i < scale; ++i) div *= 10;
    QString digits = QString::number(mag / div);
    while (digits.size() < p.minInt) digits.prepend(QLatin1Char('0'));
    if (digits == QLatin1String("0") && p.minInt == 0) digits.clear();
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + scale + 2);
    for (int i = 0; i < digits.size(); ++i) {
        if (p.group && i > 0 && (digits.size() - i) % 3 == 0) out += QLatin1Char(' ');
        out += digits[i];
    }
    if (scale > 0) {
        QString frac = QString::number(mag % div);
        while (frac.size() < scale) frac.prepend(QLatin1Char('0'));
        out += QLatin1Char(',');
        out += frac;
    }
    if (neg && mag != 0) out.prepend(QLatin1Char('-'));
    return p.prefix + out + p.suffix;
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
    if (!d) return QString::number(value, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    return render(d->units(), p.decimals, p);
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
        if (def.displayFormat.isEmpty()) return value.toString();
        return formatNumber(double(value.toLongLong()), def.displayFormat);
    case FieldType::Date: return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case FieldType::DateTime:
        return value.toDateTime().toString(def.displayFormat.isEmpty() ? QStringLiteral("yyyy-MM-dd") : def.displayFormat);
    case FieldType::Time: return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case FieldType::Boolean: return value.toBool() ? QStringLiteral("Tak") : QStringLiteral("Nie");
    case FieldType::Bytes: return QString();
    default: return value.toString();
    }
}

}  // namespace tarvo::data
