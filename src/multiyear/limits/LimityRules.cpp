/*
 * Holds the rules for editing a limit as functions over texts and amounts, with no access to
 * widgets or the database. LimitDigitTyped resets the fields that depend on the one being typed
 * in, and LimitEditorLeft recomputes them from the finished text. The two refusal functions return
 * a message for the user, or nothing when the year or amount is acceptable.
 */
#include "multiyear/limits/LimityRules.h"

#include "platform/data/NumberFormat.h"

namespace tarvo::multiyear {

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

Decimal money(const Decimal& d) { return d.rescaled(2); }

QString amountText(const Decimal& d)
{
    // Whole amounts without decimals; the text of an editor as the user reads it.
    const Decimal whole = d.rescaled(0);
    // At scale 0 the units are the number itself: 1500.00 gives "1500", while 1500.50 differs from
    // its whole part and gives "1500,50" below.
    if (whole == d) return QString::number(whole.units());
    return d.rescaled(2).toString().replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace

QString LimitAmountText(const Decimal& amount) { return data::formatNumber(amount, data::kMoneyFormatWhole); }

// Blank text and text that is not an amount both give nullopt, so a caller cannot tell them apart
// from the result.
std::optional<Decimal> ParseLimitAmount(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    const std::optional<Decimal> d = Decimal::parse(t, 2);
    if (!d) return std::nullopt;
    return money(*d);
}

// Keeps po = plan + zw - zm. With plan 1000, a po of 1200 gives zw 200 and zm 0, and a po of 700
// gives zw 0 and zm 300. If a needed text does not parse, the texts stay unchanged.
void LimitEditorLeft(TLimitEditor editor, TLimitTexts& t)
{
    const std::optional<Decimal> plan = ParseLimitAmount(t.plan);
    if (!plan) return;
    if (editor == TLimitEditor::After) {
        const std::optional<Decimal> po = ParseLimitAmount(t.po);
        if (!po) return;
        if (*po > *plan) {
            t.zw = amountText(*po - *plan);
            t.zm = QStringLiteral("0");
        } else {
            t.zw = QStringLiteral("0");
            t.zm = amountText(*plan - *po);
        }
        return;
    }
    const std::optional<Decimal> zw = ParseLimitAmount(t.zw), zm = ParseLimitAmount(t.zm);
    if (!zw || !zm) return;
    t.po = amountText(*plan + *zw - *zm);
}

// Leaves the field being typed in alone and clears its counterpart, so an increase and a decrease
// are not both left over. For these two, po falls back to the plan until LimitEditorLeft computes
// it.
void LimitDigitTyped(TLimitEditor editor, TLimitTexts& t)
{
    switch (editor) {
    case TLimitEditor::After:
        t.zw = t.zm = QStringLiteral("0");
        break;
    case TLimitEditor::Increase:
        t.zm = QStringLiteral("0");
        t.po = t.plan;
        break;
    case TLimitEditor::Decrease:
        t.zw = QStringLiteral("0");
        t.po = t.plan;
        break;
    }
}

QString LimitBadInput(TLimitField field)
{
    switch (field) {
    // The range in this text repeats the bounds checked in LimitYearRefusal; change them together.
    case TLimitField::Year: return kLimitBadInput + s("\nRok: należy wpisać rok od 1900 do 2080.");
    case TLimitField::Increase: return kLimitBadInput + s("\nZwiększenie: wpisana wartość nie jest kwotą.");
    case TLimitField::Decrease: return kLimitBadInput + s("\nZmniejszenie: wpisana wartość nie jest kwotą.");
    case TLimitField::None: break;
    }
    return kLimitBadInput;
}

std::optional<QString> LimitYearRefusal(TLimitLevel level, const QString& yearText, const QDate& from, const QDate& to)
{
    bool ok = false;
    const QString text = yearText.trimmed();
    const int year = text.toInt(&ok);
    if (level == TLimitLevel::Unit || level == TLimitLevel::Type) {
        if (!ok || year < 1900 || year > 2080) return LimitBadInput(TLimitField::Year);
        return std::nullopt;
    }
    // Both end years are allowed, and a missing date falls back to the general bound: dates in
    // 2015 and 2018 accept 2015 to 2018 and refuse 2019. Text that is not a number gets the same
    // message.
    const int first = from.isValid() ? from.year() : 1900, last = to.isValid() ? to.year() : 2080;
    if (ok && year >= first && year <= last) return std::nullopt;
    const QString what = level == TLimitLevel::Task ? s("wybranego zadania") : s("wybranej umowy");
    return s("Przedział lat dla %1: %2 - %3 !").arg(what).arg(first).arg(last);
}

std::optional<QString> LimitConsistencyRefusal(const TLimitCheck& c)
{
    const Decimal after = money(c.plan + c.change);
    const auto notBelow = [&](const char* what) -> std::optional<QString> {
        // Without a lower sum there is nothing to check, and a limit equal to it passes.
        if (c.below && *c.below > after)
            return QString::fromUtf8(what) + LimitAmountText(*c.below);
        return std::nullopt;
    };
    const auto notAbove = [&](const char* what) -> std::optional<QString> {
        if (!c.above) return std::nullopt;
        // The stored amount is taken out of the sum so that it is not counted twice. With above
        // 1000, same 900 and stored 300, others is 600: a change of 350 passes, 450 is refused and
        // the message gives 400 as the maximum.
        const Decimal others = c.same.value_or(Decimal(0, 2)) - c.stored;
        if (*c.above < others + c.change) return QString::fromUtf8(what) + LimitAmountText(*c.above - others);
        return std::nullopt;
    };
    switch (c.level) {
    case TLimitLevel::Unit:
        return notBelow("Limit nie może być mniejszy od sumy limitów na typy WPF na dany rok.\n\rMinimalna wartosc limitu: ");
    case TLimitLevel::Type:
        // A type is bounded from both sides; the upper bound goes first, so its message is the one
        // shown when both fail.
        if (auto r = notAbove("Suma limitów na typy WPF nie może być wieksza od limitu na jednostkę budżetową na dany rok."
                              "\n\rMaksymalna wartosc limitu: "))
            return r;
        return notBelow("Limit nie może być mniejszy od sumy limitów na zadania na dany rok.\n\rMinimalna wartość limitu: ");
    case TLimitLevel::Task:
    case TLimitLevel::Contract:
        return notAbove("Suma limitów na zadania nie może być wieksza od limitu na typ WPF na dany rok.\n\rMaksymalna wartosc limitu: ");
    }
    return std::nullopt;
}

}  // namespace tarvo::multiyear
