/*
 * Works out the figures, checks and display texts of a plan position, holding amounts as Decimal
 * at four decimals so that tests against zero and differences are exact, while percentages come
 * out as double. The changeLayout flag decides which fields count: an increase and a decrease with
 * it, a single plan figure without it. PositionAmount folds those fields into one stored amount
 * and SplitAmount unfolds it again. The checks only fill a TCheckOutcome and leave acting on it to
 * the caller. TColumnSums alone keeps state: Reset must run before UpdateCurrent or Remove can
 * have any effect, and Totals then reads the running sums.
 */
#include "unit_budget/positions/PlanPositionRules.h"

#include "platform/data/DataSet.h"
#include "platform/data/NumberFormat.h"

#include <cmath>

namespace tarvo::unit_budget {

using tarvo::Decimal;

namespace {

// Already at currency scale, so it can start a sum or stand in for a missing amount without
// rescaling.
const Decimal kZero(0, kCurrencyScale);

// numerator x 100 / denominator; empty when the denominator is 0.
std::optional<double> percent(const Decimal& numerator, const Decimal& denominator)
{
    // The zero test comes after rescaling, so a denominator such as 0.00004 also counts as 0. Both
    // sides are then in the same units and the scale cancels out: 50 of 200 is 500000 * 100 /
    // 2000000 = 25.
    const Decimal d = denominator.rescaled(kCurrencyScale);
    if (d.units() == 0) return std::nullopt;
    const long double n = static_cast<long double>(numerator.rescaled(kCurrencyScale).units());
    return static_cast<double>(n * 100.0L / static_cast<long double>(d.units()));
}

// Also true for an amount too small to show at four decimals.
bool isZero(const Decimal& v) { return v.rescaled(kCurrencyScale).units() == 0; }

Decimal absolute(const Decimal& v) { return v.units() < 0 ? -v : v; }

}  // namespace

Decimal ToCurrency(double value) { return Decimal::fromDouble(value, kCurrencyScale); }

Decimal ToCurrency(const QVariant& value)
{
    if (value.isNull()) return kZero;
    // The type compared by id: asking whether a conversion exists takes the registry's lock.
    if (value.metaType() == QMetaType::fromType<Decimal>()) return value.value<Decimal>().rescaled(kCurrencyScale);
    // Other types go through double, so text needs a decimal point: "12.5" becomes 12.5000, while
    // "12,5" does not convert and gives 0.
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? ToCurrency(d) : kZero;
}

// planNowy means two things. In the change layout it is the resulting plan: planPoZm 1000, zmianaP
// 200 and zmianaM 50 give 1150, and p5_6 is 15. In the plan layout it is the distance from
// planPoZm: plan 1200 against 1000 gives 200, and p5_6 is 20. p8_10 is filled in the plan layout
// alone.
TPositionCalc CalcPositionFields(const TPositionCalcInput& in)
{
    TPositionCalc out;
    if (in.changeLayout) {
        out.planNowy = in.planPoZm + in.zmianaP - in.zmianaM;
        out.p5_6 = percent(in.zmianaP - in.zmianaM, in.planPoZm);
    } else {
        out.planNowy = in.plan - in.planPoZm;
        out.p5_6 = percent(out.planNowy, in.planPoZm);
        out.p8_10 = percent(in.plan, in.planUb);
    }
    out.planNowy = out.planNowy.rescaled(kCurrencyScale);
    // A zero planNowy leaves p8_14 blank instead of showing 0 percent.
    if (!isZero(out.planNowy)) out.p8_14 = percent(out.planNowy, in.wykPrzew);
    return out;
}

// Only the net change survives: zmianaP 30 with zmianaM 50 gives -20, which SplitAmount later
// returns as zmianaM 20 and zmianaP 0.
Decimal PositionAmount(bool changeLayout, const Decimal& plan, const Decimal& zmianaP, const Decimal& zmianaM)
{
    return (changeLayout ? zmianaP - zmianaM : plan).rescaled(kCurrencyScale);
}

TSplitAmount SplitAmount(bool changeLayout, const Decimal& wartosc)
{
    TSplitAmount s{kZero, kZero, kZero};
    const Decimal v = wartosc.rescaled(kCurrencyScale);
    // The sign picks the field in the change layout, and a decrease is stored positive. Zero takes
    // the last branch and leaves all three fields at 0.
    if (!changeLayout) s.plan = v;
    else if (v.units() > 0) s.zmianaP = v;
    else s.zmianaM = -v;
    return s;
}

QString KodZadFR(const QString& kodZadania)
{
    const bool sb = kodZadania.contains(QLatin1String("SB_"));
    const bool sm = kodZadania.contains(QLatin1String("SM_"));
    // A code holding both marks is kept whole, as is one with its single mark further in: "SB_12"
    // gives an empty string, "SB_SM_1" and "A_SB_1" come back unchanged.
    if (sb != sm) {
        const QLatin1String which = sb ? QLatin1String("SB_") : QLatin1String("SM_");
        if (kodZadania.startsWith(which)) return QString();
    }
    return kodZadania;
}

TAmountText ParseAmountText(const QString& text)
{
    TAmountText r;
    QString t = text;
    // Ordinary and non-breaking spaces are dropped wherever they stand, so "1 234,50" reaches the
    // number check as "1234.50".
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    if (t.isEmpty()) {
        r.value = kZero;
        return r;
    }
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // Plain decimal notation only: a sign, digits and at most one point.
    int points = 0, digits = 0;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 0x80) ++digits;
        else if (c == QLatin1Char('.')) ++points;
        else if (!(i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+')))) digits = -1000;
    }
    // A lone sign or a lone point ends here too, having no digit.
    if (digits <= 0 || points > 1) {
        r.status = TAmountText::Status::NotANumber;
        return r;
    }
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok) {
        r.status = TAmountText::Status::NotANumber;
        return r;
    }
    // Huge input is turned away on its approximate value, before it is parsed as a Decimal.
    if (std::fabs(d) >= 1e12) {
        r.status = TAmountText::Status::OutOfRange;
        return r;
    }
    const auto v = Decimal::parse(t, kCurrencyScale);
    if (!v) {
        r.status = TAmountText::Status::NotANumber;
        return r;
    }
    // The limit is tested again on the exact four-decimal value, because that is the one handed
    // back.
    if (absolute(*v) >= Decimal::fromInt(1000000000000LL, kCurrencyScale)) {
        r.status = TAmountText::Status::OutOfRange;
        return r;
    }
    r.value = *v;
    return r;
}

std::optional<TRgb> MismatchColour(const Decimal& sZrFin, const Decimal& amount, bool selected)
{
    // 0.0001 at currency precision is one unit: a mismatch is a difference of more than that.
    if (absolute(sZrFin.rescaled(kCurrencyScale) - amount.rescaled(kCurrencyScale)).units() <= 1) return std::nullopt;
    // The first pair of colours marks a split that exists but differs, the second a position with
    // nothing split yet: sZrFin 0 against an amount of 50 gives the second pair.
    if (!isZero(sZrFin)) return selected ? TRgb{128, 0, 0} : TRgb{255, 204, 204};
    return selected ? TRgb{128, 128, 0} : TRgb{255, 255, 170};
}

QString CurrencyText(const Decimal& value) { return data::formatNumber(value, data::kMoneyFormat); }

TZrFinSummary EmptyZrFinSummary()
{
    TZrFinSummary s;
    // Plain "0" texts, with roznicaVisible left false by its default.
    s.suma = s.wartosc = s.roznica = QStringLiteral("0");
    return s;
}

TZrFinSummary ZrFinSummaryOf(const Decimal& sum, const Decimal& amount)
{
    TZrFinSummary s;
    s.suma = CurrencyText(sum);
    s.wartosc = CurrencyText(amount);
    const Decimal diff = sum.rescaled(kCurrencyScale) - amount.rescaled(kCurrencyScale);
    // 0.00001 lies below currency precision: any difference of at least one unit shows.
    s.roznicaVisible = std::fabs(sum.toDouble() - amount.toDouble()) > 0.00001;
    // Within the tolerance roznica stays an empty string. MismatchColour is more lenient: it lets
    // a difference of exactly one unit, 0.0001, pass without colour.
    if (s.roznicaVisible) s.roznica = CurrencyText(diff);
    return s;
}

bool ZrFinAdmitted(const QString& flow, const QString& sourcePrzeplyw)
{
    // Flow W pairs with sources marked "Z", not "W". Flows other than W and D admit every source.
    if (flow == QLatin1String("W")) return sourcePrzeplyw == QLatin1String("Z");
    if (flow == QLatin1String("D")) return sourcePrzeplyw == QLatin1String("D");
    return true;
}

TCheckOutcome CheckNegativePlan(TPositionPage page, const QString& flow, const TPositionSettings& s,
                                const Decimal& planAfterChange)
{
    TCheckOutcome out;
    const bool incomePage = page == TPositionPage::DochodyWydatki;
    // The Blk_S exemption applies to flow S on the income page only; on the other pages S is
    // checked like any flow.
    if (incomePage && flow == QLatin1String("S") && s.Blk_S == 0) return out;
    if (planAfterChange.units() >= 0) return out;
    out.warnings << (incomePage ? QStringLiteral("[1]") : QStringLiteral("[2]")) +
                        QStringLiteral(" Plan po zmianie jest ujemny.\n"
                                       "Prawdopodobnie nieprawidłowa podziałka klasyfikacyjna lub zadanie.");
    // The warning is given either way; only a BlkMin of exactly 1 also refuses the row.
    out.refused = s.BlkMin == 1;
    return out;
}

TCheckOutcome CheckNegativeSourcePlan(const TPositionSettings& s, const Decimal& planAfterChange)
{
    TCheckOutcome out;
    if (planAfterChange.units() >= 0) return out;
    out.warnings << QStringLiteral("[3] Plan po zmianie jest ujemny.\nPrawdopodobnie nieprawidłowe źródło finansowania.");
    out.refused = s.BlkMin == 1;
    return out;
}

TCheckOutcome CheckRequiredClassification(TPositionPage page, const QString& flow, const TPositionSettings& s,
                                          const TClassification& c)
{
    TCheckOutcome out;
    // Flow Z has no required fields, whatever the settings say.
    if (flow == QLatin1String("Z")) return out;
    const auto need = [&](bool required, const QString& value, const QString& name) {
        if (required && value.isEmpty())
            out.errors << QStringLiteral("Przed zapisaniem do bazy należy uzupełnić pole \"%1\"").arg(name);
    };
    const bool incomePage = page == TPositionPage::DochodyWydatki;
    if (incomePage) {
        need(s.WymDzial, c.dzial, QStringLiteral("Dział"));
        need(s.WymRozdzial, c.rozdzial, QStringLiteral("Rozdział"));
    }
    need(s.WymPar, c.par, QStringLiteral("Paragraf"));
    // The fourth digit is left out for flow S on the income page and for every flow on the Zadania
    // page.
    const bool par4Checked = page == TPositionPage::PrzychodyRozchody || (incomePage && flow != QLatin1String("S"));
    if (par4Checked) need(s.WymPar4, c.par4, QStringLiteral("Paragraf 4-ta cyfra"));
    // Errors are collected for all fields first, so the user sees every gap at once, and a single
    // one refuses the row.
    out.refused = !out.errors.isEmpty();
    return out;
}

const QStringList& SummedPositionFields()
{
    static const QStringList fields = {
        QStringLiteral("PLAN"),     QStringLiteral("ZMIANA"),  QStringLiteral("ZMIANA_P"), QStringLiteral("ZMIANA_M"),
        QStringLiteral("PlanPoZm"), QStringLiteral("PlanNowy"), QStringLiteral("PlanUb"),  QStringLiteral("WykPrzew"),
        QStringLiteral("Wyk1"),     QStringLiteral("8_12"),    QStringLiteral("sZrFin")};
    return fields;
}

QString TColumnTotals::text(const QString& field) const
{
    const auto ratio = [](const std::optional<double>& r) {
        return r ? data::formatNumber(*r, data::kMoneyFormat) : QString();
    };
    if (field == QLatin1String("5_6")) return ratio(p5_6);
    if (field == QLatin1String("8_10")) return ratio(p8_10);
    if (field == QLatin1String("8_14")) return ratio(p8_14);
    // These two are summed, yet the totals row leaves their cells blank.
    if (field == QLatin1String("Wyk1") || field == QLatin1String("8_12")) return QString();
    if (!sums.contains(field)) return QString();
    return data::formatNumber(sums.value(field), data::kMoneyFormat);
}

// Builds the sums from scratch. names_, columns_, acc_ and each stored share run in parallel, so
// position c means the same field in all of them.
void TColumnSums::Reset(data::DataSet& positions, const QStringList& fields, const QString& keyField)
{
    // The ratio columns need these sums whatever the caller shows.
    static const QStringList ratioInputs = {QStringLiteral("PLAN"),     QStringLiteral("ZMIANA_P"),
                                            QStringLiteral("ZMIANA_M"), QStringLiteral("PlanPoZm"),
                                            QStringLiteral("PlanNowy"), QStringLiteral("PlanUb"),
                                            QStringLiteral("WykPrzew")};
    names_.clear();
    columns_.clear();
    shares_.clear();
    QStringList names = fields;
    for (const QString& f : ratioInputs)
        if (!names.contains(f)) names << f;
    for (const QString& f : names) {
        // Percentages cannot be added up across rows; Totals derives them from the summed inputs.
        if (f == QLatin1String("5_6") || f == QLatin1String("8_10") || f == QLatin1String("8_14")) continue;
        names_ << f;
        const data::Field* field = positions.FindField(f);
        columns_.push_back(field ? field->Index() : -1);
    }
    acc_.assign(columns_.size(), kZero);
    const data::Field* key = keyField.isEmpty() ? nullptr : positions.FindField(keyField);
    key_ = key ? key->Index() : -1;
    if (!positions.Active()) return;
    std::vector<Decimal> share(columns_.size(), kZero);
    for (int row = 0; row < positions.RecordCount(); ++row) {
        for (size_t c = 0; c < columns_.size(); ++c) {
            share[c] = columns_[c] < 0 ? kZero : ToCurrency(positions.ValueAt(row, columns_[c]));
            acc_[c] += share[c];
        }
        // Shares are filed under the key as an integer, so the key field must hold a distinct
        // integer in each row.
        if (key_ >= 0) shares_.insert(positions.ValueAt(row, key_).toLongLong(), share);
    }
}

// Meant for a row whose values have just changed; without a key field it does nothing.
void TColumnSums::UpdateCurrent(data::DataSet& positions)
{
    if (key_ < 0 || !positions.Active() || positions.IsEmpty()) return;
    // A key not seen before gets an empty share here, which the resize fills with zeros, so a new
    // row adds its full values.
    std::vector<Decimal>& share = shares_[positions.FieldAt(key_).Value().toLongLong()];
    share.resize(columns_.size(), kZero);
    for (size_t c = 0; c < columns_.size(); ++c) {
        const Decimal now = columns_[c] < 0 ? kZero : ToCurrency(positions.FieldAt(columns_[c]).Value());
        // Only the change is added: PLAN going from 100 to 130 raises the sum by 30.
        acc_[c] += now - share[c];
        share[c] = now;
    }
}

void TColumnSums::Remove(const QVariant& key)
{
    // Works from the key alone, without the table. An unknown key changes nothing.
    const auto it = shares_.find(key.toLongLong());
    if (it == shares_.end()) return;
    for (size_t c = 0; c < columns_.size() && c < it->size(); ++c) acc_[c] -= (*it)[c];
    shares_.erase(it);
}

// Percentages are ratios of sums, not averages of the rows: PLAN 50 and 30 over PlanUb 100 and 300
// gives 80 / 400 = 20, where averaging 50 and 10 would give 30.
TColumnTotals TColumnSums::Totals(bool changeLayout) const
{
    TColumnTotals t;
    for (int c = 0; c < names_.size(); ++c) t.sums.insert(names_[c], acc_[size_t(c)]);
    const Decimal planNowy = t.sum(QStringLiteral("PlanNowy"));
    if (changeLayout) {
        t.p5_6 = percent(t.sum(QStringLiteral("ZMIANA_P")) - t.sum(QStringLiteral("ZMIANA_M")), t.sum(QStringLiteral("PlanPoZm")));
    } else {
        t.p5_6 = percent(planNowy, t.sum(QStringLiteral("PlanPoZm")));
        t.p8_10 = percent(t.sum(QStringLiteral("PLAN")), t.sum(QStringLiteral("PlanUb")));
    }
    if (!isZero(planNowy)) t.p8_14 = percent(planNowy, t.sum(QStringLiteral("WykPrzew")));
    return t;
}

TColumnTotals ComputeColumnTotals(data::DataSet& positions, const QStringList& fields, bool changeLayout)
{
    TColumnSums sums;
    // The empty key name means that no row shares are kept, which a one-off calculation does not
    // need.
    sums.Reset(positions, fields, QString());
    return sums.Totals(changeLayout);
}

}  // namespace tarvo::unit_budget
