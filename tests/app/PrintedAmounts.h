#pragma once
// Amounts as the demo's print tests compare them: written with two decimals and a dot
// ("1350000.00"), whether the print showed them whole ("1 350 000") or with grosze ("1 350 000,00").

#include <QRegularExpression>
#include <QString>

namespace tarvo::test {

inline QString money(double v) { return QString::number(v, 'f', 2); }

// A printed amount as the tests write amounts; "?" and the text for what is no amount.
inline QString amountText(QString text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s"));
    text.remove(blanks);
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? money(v) : QStringLiteral("?") + text;
}

}  // namespace tarvo::test
