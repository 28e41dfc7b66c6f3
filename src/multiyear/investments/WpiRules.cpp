/*
 * Decides, without widgets or database access, what the plan window shows: the year ranges of a
 * task, which tasks pass the filter, the panel texts and colours, how typed amounts change a line,
 * and which years disagree with the limits. Most functions depend on their arguments alone.
 * TChangeEditor is the exception, as it keeps the values of the line being edited between Enter
 * and Escape, and Accept falls back on them when the typed text gives no number.
 */
#include "multiyear/investments/WpiRules.h"

#include "platform/data/NumberFormat.h"
#include "unit_budget/positions/PlanPositionRules.h"

#include <algorithm>

namespace tarvo::multiyear {

namespace {

Decimal zero() { return Decimal(0, 2); }

// Blank text counts as no choice, while 0 counts as one.
bool chosen(const QVariant& v) { return v.isValid() && !v.isNull() && !v.toString().trimmed().isEmpty(); }

// Programme 0 means none, just as null does.
bool hasProgramme(const QVariant& idProg) { return !idProg.isNull() && idProg.isValid() && idProg.toInt() != 0; }

bool programmeAccepts(TProgChoice c, const QVariant& idProg)
{
    switch (c) {
    case TProgChoice::With: return hasProgramme(idProg);
    case TProgChoice::Without: return !hasProgramme(idProg);
    case TProgChoice::All: break;
    }
    return true;
}

QStringList years(int from, int to)
{
    QStringList out;
    for (int y = from; y <= to; ++y) out << QString::number(y);
    return out;
}

}  // namespace

// The budget year splits the task: earlier years are costs, the rest are limits. For budget year
// 2010, a task of 2008-2012 gets costs 2008-2009 and limits 2010-2012; one ending in 2009 gets
// costs only, and one starting in 2010 limits only. The set flags tell the caller which list was
// filled.
TYearRanges YearRanges(const QDate& od, const QDate& doDate, int rok)
{
    TYearRanges r;
    const int s = od.isValid() ? od.year() : 0, e = doDate.isValid() ? doDate.year() : 0;
    const auto naklady = [&](int to) {
        r.lblNaklady = QStringLiteral("Nakłady finansowe poniesione w latach %1 - %2").arg(s).arg(to);
        r.setNak = true;
        r.lataNak = years(s, to);
    };
    const auto plan = [&](int from) {
        r.lblPlan = QStringLiteral("Planowane limity finansowe na lata %1 - %2").arg(from).arg(e);
        r.setPlan = true;
        r.lataPlany = years(from, e);
    };
    if (e < rok) {
        naklady(e);
    } else if (s >= rok) {
        plan(s);
    } else {
        naklady(rok - 1);
        plan(rok);
    }
    return r;
}

bool AcceptTask(const TWpiFilter& f, TWpiMode mode, int rok, const TTaskRow& row)
{
    const int s = row.od.isValid() ? row.od.year() : 0, e = row.doDate.isValid() ? row.doDate.year() : 0;
    const auto unitAccepts = [&] { return !chosen(f.idJb) || row.idJb.toInt() == f.idJb.toInt(); };
    if (mode == TWpiMode::Wpi) {
        bool accepted = true;
        if (f.tylkoBiezacy) accepted = s <= rok && e >= rok;
        return accepted && unitAccepts() && programmeAccepts(f.wpiProg, row.idProg);
    }
    // The three phase switches widen the selection and exclude one another for a task with ordered
    // dates: running in the year, starting later, or ended earlier. With all three off nothing
    // passes. The conditions after them only narrow the result.
    bool accepted = f.wRoku && s <= rok && e >= rok;
    if (!accepted && f.nierozpoczete) accepted = s > rok;
    if (!accepted && f.zakonczone) accepted = e < rok;
    if (chosen(f.typWpf)) accepted = accepted && row.typWpf.toInt() == f.typWpf.toInt();
    accepted = accepted && unitAccepts() && programmeAccepts(f.wpfProg, row.idProg);
    if (f.flowPage) {
        const QString flow = row.przeplyw.trimmed();
        accepted = accepted && (flow == QLatin1String("D") || flow == QLatin1String("W"));
    }
    return accepted;
}

QString PanelAmount(const std::optional<Decimal>& value)
{
    return value ? data::formatNumber(*value, data::kMoneyFormat) : QStringLiteral("0.0");
}

QString LimitText(bool limitsOpen, const std::optional<Decimal>& suma)
{
    if (limitsOpen && suma && *suma > zero()) return data::formatNumber(*suma, data::kMoneyFormat);
    return QStringLiteral("brak");
}

QColor DifferenceColour(const Decimal& roznica, const QColor& windowText)
{
    if (roznica > zero()) return QColor(Qt::blue);
    if (roznica < zero()) return QColor(Qt::red);
    return windowText;
}

std::optional<Decimal> ParseAmount(const QString& text)
{
    QString t = text;
    // Ordinary and non-breaking spaces are both removed, since either may separate thousands: "1
    // 200,50" is parsed as "1200.50".
    t.remove(QLatin1Char(' ')).remove(QChar(0x00a0));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty()) return std::nullopt;
    const std::optional<Decimal> d = Decimal::parse(t, 2);
    if (!d) return std::nullopt;
    return d;
}

TWpiTypedAmount CheckTypedAmount(const QString& text, const QString& field)
{
    TWpiTypedAmount r;
    if (text.trimmed().isEmpty()) return r;
    const unit_budget::TAmountText t = unit_budget::ParseAmountText(text);
    switch (t.status) {
    case unit_budget::TAmountText::Status::NotANumber: r.refusal = unit_budget::kNotANumber; return r;
    case unit_budget::TAmountText::Status::OutOfRange:
        r.refusal = QStringLiteral("Kwota w polu \"%1\" wykracza poza dopuszczalny zakres (do 999 999 999 999,99).").arg(field);
        return r;
    case unit_budget::TAmountText::Status::Ok: break;
    }
    r.value = t.value.rescaled(2);
    return r;
}

void TChangeEditor::Enter(const Decimal& zw, const Decimal& zm, const Decimal& po) { remembered_ = Remembered{zw, zm, po}; }

// Increase and decrease exclude each other, so a typed amount of zero or more in one column clears
// the other. A negative amount clears its own column and keeps the remembered value of the other.
// Remembered values are not dropped here, only in Escape.
TChangeValues TChangeEditor::Accept(TChangeColumn column, const QString& text, const Decimal& plan)
{
    const Remembered was = remembered_.value_or(Remembered{zero(), zero(), plan});
    const std::optional<Decimal> typed = ParseAmount(text);
    if (!typed) return {was.zw, was.zm};
    switch (column) {
    case TChangeColumn::Increase:
        return *typed >= zero() ? TChangeValues{*typed, zero()} : TChangeValues{zero(), was.zm};
    case TChangeColumn::Decrease:
        return *typed >= zero() ? TChangeValues{zero(), *typed} : TChangeValues{was.zw, zero()};
    case TChangeColumn::After: {
        // The typed total is turned into a change against the plan: with a plan of 1000, typing
        // 1200 gives an increase of 200 and typing 900 a decrease of 100.
        const Decimal d = *typed - plan;
        return d > zero() ? TChangeValues{d, zero()} : TChangeValues{zero(), -d};
    }
    }
    return {was.zw, was.zm};
}

TChangeValues TChangeEditor::Escape()
{
    // Without a preceding Enter there is nothing to restore and both values come back as zero.
    const Remembered was = remembered_.value_or(Remembered{zero(), zero(), zero()});
    remembered_.reset();
    return {was.zw, was.zm};
}

QStringList CompareWithLimits(const QList<TYearAmount>& groups, const QList<TYearAmount>& limits, int rok)
{
    const QString b = QString::number(rok);
    const Decimal tolerance = Decimal::fromDouble(0.001, 3);
    QStringList reported;
    const auto differs = [&](const Decimal& a, const Decimal& c) {
        const Decimal d = a - c;
        return (d < zero() ? -d : d) > tolerance;
    };
    const auto check = [&](const QList<TYearAmount>& from, const QList<TYearAmount>& other) {
        for (const TYearAmount& g : from) {
            const QString y = g.rok.trimmed();
            if (y == b || reported.contains(y)) continue;
            // Only the first entry of a year is compared, so each list should hold a year once,
            // already summed.
            const auto it = std::find_if(other.begin(), other.end(), [&](const TYearAmount& l) { return l.rok.trimmed() == y; });
            if (it == other.end() || differs(g.po, it->po)) reported << y;
        }
    };
    // Both directions are needed: the second pass finds years that only the limits have. Years
    // already reported are skipped, so none appears twice.
    check(groups, limits);
    check(limits, groups);
    reported.sort();
    return reported;
}

QString ComparisonMessage(const QStringList& years)
{
    if (years.isEmpty()) return QStringLiteral("Podsumowania roczne zgodne z planami limitów");
    QString text = QStringLiteral("Niezgodność z planami limitów dla:\n     ");
    for (const QString& y : years) text += QStringLiteral("\n     ") + y;
    return text;
}

}  // namespace tarvo::multiyear
