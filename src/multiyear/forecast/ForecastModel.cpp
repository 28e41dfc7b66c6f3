/*
 * Holds the forecast's cells and carries a change through them: a manual amount goes up into its
 * sum parents, from there into the computed items, and then into the control rows and the allowed
 * debt ratio. Typed amounts, starting values and the debt, as well as the projection by
 * indicators, run inside atomically, which puts the whole model back when an amount leaves its
 * range. Typed indicators alter no amount until RecalculateByIndicators projects them. The raw
 * setters skip all of this, so their caller has to run ResumYear and then ComputeDerivedItems.
 */
#include "multiyear/forecast/ForecastModel.h"

#include "platform/db/DecimalRange.h"

#include <cfenv>
#include <cmath>

namespace tarvo::multiyear {

using tarvo::Decimal;

// The first four entries stand in the order of TStartingRow, whose values index both this table
// and starting_. The fifth has no cells of its own; StartingRatio works it out.
const std::array<TStartingRowText, 5> kStartingRows = {{
    {"1.", "A110", "Dochody bieżące", 1},
    {"2.", "A130", "Sprzedaż majątku", 1},
    {"3.", "S100", "Wydatki bieżące", 1},
    {"4.", "A100", "Dochody ogółem", 1},
    {"5.", "WART", "(1+2-3)/4", 0},
}};

// Same order as TControlRow, whose values index control_.
const std::array<std::pair<const char*, const char*>, 6> kControlRows = {{
    {"1.", "Maksymalny limit zadłużenia"},
    {"2.", "Maksymalna kwota zadłużenia"},
    {"3.", "D.bieżące-w.bieżące art. (242)"},
    {"4.", "D.bieżące+sprzedaż majątku-w.bieżące"},
    {"5.", "(D.bieżące+sprzedaż majątku-w.bieżące)/d.ogółem"},
    {"6.", "Bilans budżetu"},
}};

namespace {

// Scale 4 matters: ResumYear, writeIndicators and the projection read units() without rescaling,
// so every amount cell has to stay at four decimals.
const Decimal kZero{0, 4};

// The items whose values are percentages, not amounts.
bool isRatioItem(const QString& id)
{
    // The id alone decides whether a row keeps its values in ratios or in amounts; the dictionary
    // has no say in it.
    static const QStringList ids = {QStringLiteral("O100"), QStringLiteral("O110"), QStringLiteral("P100"),
                                    QStringLiteral("Q100"), QStringLiteral("R100")};
    return ids.contains(id);
}

// num / den × 100 in extended precision; 0 when den is 0.
long double percent(const Decimal& num, const Decimal& den)
{
    // At one common scale the quotient of the raw units is the ratio itself: 50 of 200 is 500000 /
    // 2000000 × 100 = 25.
    const Decimal n = num.rescaled(4), d = den.rescaled(4);
    if (d.units() == 0) return 0;
    return static_cast<long double>(n.units()) / static_cast<long double>(d.units()) * 100.0L;
}

// Rounded to 1/10000, ties to even.
long double round4(long double x)
{
    // nearbyintl follows the current rounding mode, so the mode is set for the call and the
    // caller's is put back. 0.03125 becomes 312.5, goes to the even 312 and returns 0.0312.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double r = std::nearbyintl(x * 10000.0L) / 10000.0L;
    std::fesetround(mode);
    return r;
}

// Takes a count of 1/10000 units, not whole amounts, and rounds ties to even: 2.5 units give 2,
// 3.5 give 4.
Decimal fromUnits(long double units)
{
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double r = std::nearbyintl(units);
    std::fesetround(mode);
    // A projected amount beyond what an amount holds is refused, never wrapped round.
    if (!(r > -9223372036854775808.0L && r < 9223372036854775808.0L))
        throw tarvo::DecimalRangeError(tarvo::DecimalRangeText(QString::number(double(units / 10000.0L), 'f', 4), 4));
    // The cast is defined only for values that fit, hence the check before it. Its negated form
    // also refuses NaN, which fails both comparisons.
    return Decimal(static_cast<std::int64_t>(r), 4);
}

long double valueOf(const Decimal& d) { return static_cast<long double>(d.rescaled(4).units()) / 10000.0L; }

// The items each built-in formula reads and writes, for the check of the loaded dictionary.
struct TFormulaNeeds {
    // The written item is checked like the ones read, since without its row the result has nowhere
    // to go.
    const char* out;
    std::initializer_list<const char*> in;
};
// Serves only the messages about missing items. computeFormula carries its own id lists, so a
// changed formula has to be changed in both places.
const TFormulaNeeds kNeeds[] = {
    {"C100", {"A100", "B100"}},
    {"F100", {"C100", "D100", "E100"}},
    {"I100", {"F100", "G100", "H100"}},
    {"L100", {"I100", "J100", "K100"}},
    {"M100", {"K100", "G110"}},
    {"O100", {"A100", "G100", "B130"}},  // VERALG 2 reads G110, G120, B140, M120 besides
    {"Q100", {"A100", "G100", "B130", "M120", "B140"}},
    {"R100", {"A100", "M100", "M110"}},
    {"S100", {"B100", "G120"}},
    {"T100", {"J100", "S100"}},
    {"U100", {"A100", "T100"}},
    {"W100", {"G110", "H100"}},
    {"O110", {"A110", "S100", "A130", "A100"}},
    {"P100", {"O110", "G100", "B130", "N100", "A100"}},
};

}  // namespace

// A last year before the first is raised to it, so 2025 to 2020 becomes the single year 2025 and
// the cell vectors are never empty.
TForecastModel::TForecastModel(std::vector<TWpfItem> items, int firstYear, int lastYear)
    : first_(firstYear), last_(std::max(firstYear, lastYear))
{
    const size_t n = size_t(YearCount());
    rows_.reserve(items.size());
    for (TWpfItem& item : items) {
        TForecastRow r;
        item.id = item.id.trimmed();
        // Has to read the id before the next line moves the item away.
        r.ratio = isRatioItem(item.id);
        r.item = std::move(item);
        r.amounts.assign(n, kZero);
        r.ratios.assign(n, 0);
        r.indicators.assign(n, 0);
        r.attrs.assign(n, waDefault);
        // Taken before the row is appended, so the current size is its index. Should an id occur
        // twice, the later row replaces the earlier one in lookups.
        index_.insert(r.item.id, int(rows_.size()));
        rows_.push_back(std::move(r));
    }
    for (auto& c : control_) c.assign(n, 0);
    for (auto& s : starting_) s.fill(kZero);

    // Collected first so that an item used by several formulas, as A100 is, gets one message.
    QStringList missingIds;
    for (const TFormulaNeeds& f : kNeeds) {
        for (const char* id : f.in)
            if (!Has(QLatin1String(id)) && !missingIds.contains(QLatin1String(id))) missingIds << QLatin1String(id);
        if (!Has(QLatin1String(f.out)) && !missingIds.contains(QLatin1String(f.out))) missingIds << QLatin1String(f.out);
    }
    for (const QString& id : missingIds)
        missing_ << QStringLiteral("Brak pozycji %1 w słowniku prognozy. Część pozycji nie zostanie wyliczona.").arg(id);
}

QStringList TForecastModel::ItemIds() const
{
    QStringList ids;
    for (const TForecastRow& r : rows_) ids << r.item.id;
    return ids;
}

long double TForecastModel::Value(const QString& id, int year) const
{
    const TForecastRow* rw = row(id);
    if (!rw || !InHorizon(year)) return 0;
    return rw->ratio ? rw->ratios[size_t(col(year))] : valueOf(rw->amounts[size_t(col(year))]);
}

const TForecastRow* TForecastModel::row(const QString& id) const
{
    const int i = RowOf(id);
    return i < 0 ? nullptr : &rows_[size_t(i)];
}

// The pointer is good only while rows_ keeps its storage; a restore in atomically replaces that
// storage, so no pointer may be used after a range error.
TForecastRow* TForecastModel::row(const QString& id)
{
    const int i = RowOf(id);
    return i < 0 ? nullptr : &rows_[size_t(i)];
}

// For a ratio item this is not the computed percentage, which lives in ratios; Value picks the
// right one.
Decimal TForecastModel::Amount(const QString& id, int year) const
{
    const TForecastRow* rw = row(id);
    return rw && InHorizon(year) ? rw->amounts[size_t(col(year))] : kZero;
}

// An unknown item or a year outside the horizon is passed over silently, which lets the loader
// hand in rows the dictionary does not cover.
void TForecastModel::SetAmount(const QString& id, int year, const Decimal& amount)
{
    if (TForecastRow* rw = row(id); rw && InHorizon(year)) rw->amounts[size_t(col(year))] = amount.rescaled(4);
}

long double TForecastModel::Ratio(const QString& id, int year) const
{
    const TForecastRow* rw = row(id);
    return rw && InHorizon(year) ? rw->ratios[size_t(col(year))] : 0;
}

long double TForecastModel::Indicator(const QString& id, int year) const
{
    const TForecastRow* rw = row(id);
    return rw && InHorizon(year) ? rw->indicators[size_t(col(year))] : 0;
}

int TForecastModel::IndicatorAttr(const QString& id, int year) const
{
    const TForecastRow* rw = row(id);
    return rw && InHorizon(year) ? rw->attrs[size_t(col(year))] : waDefault;
}

void TForecastModel::SetIndicator(const QString& id, int year, long double value, int attr)
{
    if (TForecastRow* rw = row(id); rw && InHorizon(year)) {
        rw->indicators[size_t(col(year))] = value;
        rw->attrs[size_t(col(year))] = attr;
    }
}

Decimal TForecastModel::StartingValue(TStartingRow rw, int year) const
{
    // With a horizon from 2024, 2021 gives 0 and 2023 gives 2; 2020 and 2024 fall outside and read
    // as zero.
    const int k = year - (first_ - 3);
    return rw >= 0 && rw < srCount && k >= 0 && k < 3 ? starting_[size_t(rw)][size_t(k)] : kZero;
}

void TForecastModel::SetStartingValue(TStartingRow rw, int year, const Decimal& amount)
{
    const int k = year - (first_ - 3);
    if (rw >= 0 && rw < srCount && k >= 0 && k < 3) starting_[size_t(rw)][size_t(k)] = amount.rescaled(4);
}

long double TForecastModel::StartingRatio(int year) const
{
    // For 80 + 10 - 70 over 200 this is 10. It is not rounded, unlike the same ratio of a horizon
    // year in crRatio.
    return percent(StartingValue(srA110, year) + StartingValue(srA130, year) - StartingValue(srS100, year),
                   StartingValue(srA100, year));
}

long double TForecastModel::Control(TControlRow rw, int year) const
{
    return InHorizon(year) ? control_[size_t(rw)][size_t(col(year))] : 0;
}

QString TForecastModel::P100Text(long double value) { return value >= 0 ? QStringLiteral("TAK") : QStringLiteral("NIE"); }

Decimal TForecastModel::a(const char* id, int year) const { return Amount(QLatin1String(id), year); }

long double TForecastModel::r(const char* id, int year) const { return Ratio(QLatin1String(id), year); }

// Guards the formulas: a missing item reads as 0, so without this check a formula would give a
// plausible but wrong result instead of leaving its cell alone.
bool TForecastModel::hasAll(std::initializer_list<const char*> ids) const
{
    for (const char* id : ids)
        if (!Has(QLatin1String(id))) return false;
    return true;
}

// One value takes part in two indicators, its own year's and the next year's. With 200, 250 and
// 300 in a row, writing the 250 gives 125 for its year and 120 for the next.
void TForecastModel::writeIndicators(TForecastRow& rw, int year)
{
    const auto value = [&rw](int c) {
        return rw.ratio ? rw.ratios[size_t(c)] : static_cast<long double>(rw.amounts[size_t(c)].units());
    };
    const int c = col(year);
    if (year > first_) {
        const long double before = value(c - 1);
        // A zero year before has no ratio, so the indicator is 0 rather than a division by zero.
        rw.indicators[size_t(c)] = before == 0 ? 0 : value(c) / before * 100.0L;
        rw.attrs[size_t(c)] = waComputed;
    }
    // In a run over several years the next value may still be the old one; the indicator is then
    // set again when that year is written.
    if (year < last_) {
        const long double now = value(c);
        rw.indicators[size_t(c + 1)] = now == 0 ? 0 : value(c + 1) / now * 100.0L;
        rw.attrs[size_t(c + 1)] = waComputed;
    }
}

void TForecastModel::SetItemValue(int year, const QString& code, const Decimal& amount)
{
    TForecastRow* rw = row(code);
    if (!rw || !InHorizon(year)) return;
    if (rw->ratio) rw->ratios[size_t(col(year))] = valueOf(amount);
    else rw->amounts[size_t(col(year))] = amount.rescaled(4);
    writeIndicators(*rw, year);
}

void TForecastModel::SetItemValue(int year, const QString& code, long double ratio)
{
    TForecastRow* rw = row(code);
    if (!rw || !InHorizon(year)) return;
    // An amount item takes the number as a whole amount, hence the factor to units; one beyond the
    // range throws here.
    if (rw->ratio) rw->ratios[size_t(col(year))] = ratio;
    else rw->amounts[size_t(col(year))] = fromUnits(ratio * 10000.0L);
    writeIndicators(*rw, year);
}

// One built-in formula over the years `from` to `to`.
void TForecastModel::computeFormula(const QString& id, int from, int to)
{
    // Ids without a branch below, such as those of manual items, pass through with no effect, so
    // ComputeDerivedItems can offer every row.
    const TForecastRow* self = row(id);
    for (int y = from; y <= to; ++y) {
        if (id == QLatin1String("C100")) {
            if (hasAll({"A100", "B100"})) SetItemValue(y, id, a("A100", y) - a("B100", y));
        } else if (id == QLatin1String("F100")) {
            if (hasAll({"C100", "D100", "E100"})) SetItemValue(y, id, a("C100", y) + a("D100", y) + a("E100", y));
        } else if (id == QLatin1String("I100")) {
            if (hasAll({"F100", "G100", "H100"})) SetItemValue(y, id, a("F100", y) - a("G100", y) - a("H100", y));
        } else if (id == QLatin1String("L100")) {
            if (hasAll({"I100", "J100", "K100"})) SetItemValue(y, id, a("I100", y) - a("J100", y) + a("K100", y));
        } else if (id == QLatin1String("M100")) {
            if (!hasAll({"K100", "G110"})) return;
            // The debt runs on from year to year: 1000 before the horizon, plus K100 of 200, less
            // G110 of 150, leaves 1050, which the next year starts from.
            const Decimal before = y == first_ ? debt_ : a("M100", y - 1);
            SetItemValue(y, id, before + a("K100", y) - a("G110", y));
        } else if (id == QLatin1String("O100")) {
            const Decimal a100 = a("A100", y);
            if (!hasAll({"A100", "G100", "B130"})) return;
            // A zero A100 writes 0 whatever VERALG says. Otherwise VERALG picks the numerator, and
            // a value other than 1 or 2 leaves the cell as it is.
            if (a100.units() == 0) {
                SetItemValue(y, id, 0.0L);
            } else if (self->item.veralg == 1) {
                SetItemValue(y, id, percent(a("G100", y) + a("B130", y), a100));
            } else if (self->item.veralg == 2) {
                if (!hasAll({"G110", "G120", "B140", "M120"})) return;
                SetItemValue(y, id,
                             percent(a("G110", y) + a("G120", y) + a("B130", y) - a("B140", y) - a("M120", y), a100));
            }
        } else if (id == QLatin1String("Q100")) {
            if (hasAll({"A100", "G100", "B130", "M120", "B140"}))
                SetItemValue(y, id, percent(a("G100", y) + a("B130", y) - a("M120", y) - a("B140", y), a("A100", y)));
        } else if (id == QLatin1String("R100")) {
            // With M100 at 600, M110 at 100 and A100 at 1000 the result is 50.
            if (hasAll({"A100", "M100", "M110"})) SetItemValue(y, id, percent(a("M100", y) - a("M110", y), a("A100", y)));
        } else if (id == QLatin1String("S100")) {
            if (hasAll({"B100", "G120"})) SetItemValue(y, id, a("B100", y) + a("G120", y));
        } else if (id == QLatin1String("T100")) {
            if (hasAll({"J100", "S100"})) SetItemValue(y, id, a("J100", y) + a("S100", y));
        } else if (id == QLatin1String("U100")) {
            if (hasAll({"A100", "T100"})) SetItemValue(y, id, a("A100", y) - a("T100", y));
        } else if (id == QLatin1String("W100")) {
            if (hasAll({"G110", "H100"})) SetItemValue(y, id, a("G110", y) + a("H100", y));
        }
    }
}

void TForecastModel::ComputeDerivedItems(int start, bool all)
{
    // A start past the last year does nothing, which happens when RecalculateByIndicators asks for
    // the second year of a one-year horizon.
    start = std::max(start, first_);
    if (start > last_) return;
    const int end = all ? last_ : start;

    // 1. The computed items in the order of the dictionary.
    for (const TForecastRow& rw : rows_) {
        // The order counts because formulas read each other's results: F100 needs C100, and U100
        // needs T100, which needs S100. An item placed before one it reads would take that item's
        // previous value.
        const QString& id = rw.item.id;
        // A changed year moves the debt of all later ones, so M100 and R100 run to the end. O110
        // and P100 wait for the control ratios of step 2.
        if (id == QLatin1String("M100") || id == QLatin1String("R100")) computeFormula(id, start, last_);
        else if (id != QLatin1String("O110") && id != QLatin1String("P100")) computeFormula(id, start, end);
    }

    // 2. The control rows of the computed years.
    const bool current = hasAll({"A110", "S100"});
    const bool ratio = hasAll({"A110", "S100", "A130", "A100"});
    for (int y = start; y <= end; ++y) {
        const size_t c = size_t(col(y));
        if (current) control_[crCurrent][c] = valueOf(a("A110", y) - a("S100", y));
        if (current && Has(QStringLiteral("A130")))
            control_[crCurrentWithSale][c] = valueOf(a("A110", y) - a("S100", y) + a("A130", y));
        // Rounded here, before it enters the three-year mean: 900 - 800 + 50 over 1000 gives 15.
        if (ratio) control_[crRatio][c] = round4(percent(a("A110", y) - a("S100", y) + a("A130", y), a("A100", y)));
        if (hasAll({"A100", "K100", "T100", "W100", "D100", "E100"}))
            control_[crBalance][c] = valueOf(a("A100", y) + a("K100", y) - a("T100", y) - a("W100", y) + a("D100", y)
                                             + a("E100", y));
    }

    // 3. The allowed ratio: the mean of row "5." of the three years before, the years before the
    // horizon from the starting values.
    if (!ratio || !Has(QStringLiteral("O110"))) return;
    // Runs past the computed years because the ratio of one year enters the means of the next
    // three.
    for (int y = start; y <= last_; ++y) {
        long double sum = 0;
        // With a horizon from 2024, the mean for 2025 takes 2022 and 2023 from the starting values
        // and 2024 from the control row; 6, 9 and 12 give 9.
        for (int k = y - 3; k < y; ++k) sum += k < first_ ? StartingRatio(k) : control_[crRatio][size_t(col(k))];
        const long double o110 = round4(sum / 3.0L);
        SetItemValue(y, QStringLiteral("O110"), o110);
        control_[crMaxRatio][size_t(col(y))] = o110;
    }

    // 4. Whether the plan meets it; its indicators are not touched.
    if (TForecastRow* p100 = row(QStringLiteral("P100")); p100 && hasAll({"G100", "B130", "N100"})) {
        for (int y = start; y <= last_; ++y) {
            // P100 is the margin left under the allowed ratio: O110 of 9 less 80 over 1000, which
            // is 8 percent, leaves 1. With no A100 the whole O110 remains.
            const Decimal a100 = a("A100", y);
            const long double o110 = r("O110", y);
            p100->ratios[size_t(col(y))] =
                a100.units() == 0 ? o110 : o110 - percent(a("G100", y) + a("B130", y) + a("N100", y), a100);
        }
    }

    // 5. The largest debt the ratio allows.
    for (int y = start; y <= last_; ++y)
        control_[crMaxDebt][size_t(col(y))] = r("O110", y) / 100.0L * valueOf(a("A100", y));
}

void TForecastModel::ResumYear(int year)
{
    if (!InHorizon(year)) return;
    // Clearing the sum items first makes the method repeatable; a second call gives the same sums
    // instead of doubling them.
    const size_t c = size_t(col(year));
    for (TForecastRow& rw : rows_)
        if (rw.item.suma == wkSum) rw.amounts[c] = kZero;
    // Backwards: every child reaches its parent before the parent is added into its own parent.
    QHash<int, int> byKolej;
    for (int i = 0; i < int(rows_.size()); ++i) byKolej.insert(rows_[size_t(i)].item.kolej, i);
    // Relies on a parent standing before its children. If a manual 100 lies under sum B, itself
    // under sum A, B receives the 100 first and then passes it on to A.
    for (int i = int(rows_.size()) - 1; i >= 0; --i) {
        const TForecastRow& child = rows_[size_t(i)];
        if (child.item.parent == 0 || child.ratio || child.amounts[c].units() == 0) continue;
        const int p = byKolej.value(child.item.parent, -1);
        if (p < 0 || rows_[size_t(p)].item.suma != wkSum) continue;
        rows_[size_t(p)].amounts[c] += child.amounts[c];
    }
}

template <class F>
void TForecastModel::atomically(F&& change)
{
    // A full copy, Stored and Changed included, so a failed edit leaves no trace. Only a range
    // error brings it back; other exceptions pass through with the partial change in place.
    TForecastModel before = *this;
    try {
        change();
    } catch (const tarvo::DecimalRangeError&) {
        *this = std::move(before);
        throw;
    }
}

void TForecastModel::RecalculateByIndicators(bool allIndicators)
{
    atomically([&] { recalculateByIndicators(allIndicators); });
}

// Years go in ascending order because each starts from the amount just set for the year before:
// 100 with indicators of 110 gives 110, then 121.
void TForecastModel::recalculateByIndicators(bool allIndicators)
{
    for (TForecastRow& rw : rows_) {
        if (rw.item.suma != wkManual) continue;
        for (int y = first_ + 1; y <= last_; ++y) {
            const size_t c = size_t(col(y));
            // Attributes below waByHand mark amounts to be kept; a kept amount is still the base
            // of the following year.
            if (!allIndicators && rw.attrs[c] < waByHand) continue;
            rw.amounts[c] = fromUnits(static_cast<long double>(rw.amounts[c - 1].units()) * rw.indicators[c] / 100.0L);
        }
    }
    // The first year is left out since its manual amounts have not moved.
    for (int y = first_ + 1; y <= last_; ++y) ResumYear(y);
    ComputeDerivedItems(first_ + 1, true);
    // There is no Editable check, so a read-only version is recalculated in memory too, but never
    // counts as having unsaved changes.
    Changed = Editable;
}

bool TForecastModel::TypeAmount(const QString& id, int year, const Decimal& amount, bool deriveIndicators)
{
    TForecastRow* rw = row(id);
    if (!Editable || !rw || rw->item.suma != wkManual || !InHorizon(year)) return false;
    // The reference stays valid inside the change, as atomically copies the model and leaves the
    // live rows where they are.
    atomically([&] { typeAmount(*rw, year, amount, deriveIndicators); });
    return true;
}

bool TForecastModel::TypeAmounts(int year, const std::vector<std::pair<QString, Decimal>>& amounts, bool deriveIndicators)
{
    if (!Editable || !InHorizon(year)) return false;
    bool taken = false;
    atomically([&] {
        for (const auto& [id, amount] : amounts) {
            // An item listed twice ends with its last amount, because typeAmount replaces the cell
            // and passes on only the difference.
            TForecastRow* rw = row(id);
            if (!rw || rw->item.suma != wkManual) continue;
            typeAmount(*rw, year, amount, deriveIndicators, false);
            taken = true;
        }
        // What each amount changed reaches the computed items once: they follow from the manual
        // and summed items alone, which typing reads and writes.
        if (taken) ComputeDerivedItems(year, false);
    });
    return taken;
}

void TForecastModel::typeAmount(TForecastRow& target, int year, const Decimal& amount, bool deriveIndicators, bool compute)
{
    TForecastRow* rw = &target;
    const size_t c = size_t(col(year));
    const Decimal typed = amount.rescaled(4);
    // Kept from before the overwrite, since the parents are moved by the difference and not summed
    // again.
    const Decimal before = rw->amounts[c];
    rw->amounts[c] = typed;
    if (deriveIndicators) {
        const auto units = [](const Decimal& d) { return static_cast<long double>(d.units()); };
        if (year > first_) {
            const Decimal prev = rw->amounts[c - 1];
            // 120 typed after a year of 100 gives 120; a previous year of zero gives 0.
            rw->indicators[c] = prev.units() == 0 ? 0 : units(typed) / units(prev) * 100.0L;
            rw->attrs[c] = waFromAmount;
        }
        // If the next year holds 150, its indicator over the typed 120 becomes 125. A default or
        // hand-set indicator stays, as it is an input to the projection and not a result.
        if (year < last_ && rw->attrs[c + 1] == waFromAmount)
            rw->indicators[c + 1] = typed.units() == 0 ? 0 : units(rw->amounts[c + 1]) / units(typed) * 100.0L;
    }
    // Up the chain of sum parents.
    const Decimal change = typed - before;
    // Going from 100 to 120 adds 20 to each sum above. The climb ends at the top or at the first
    // parent that is not a sum item, and an unchanged amount skips it.
    int parent = rw->item.parent;
    while (parent != 0 && change.units() != 0) {
        TForecastRow* p = nullptr;
        for (TForecastRow& candidate : rows_)
            if (candidate.item.kolej == parent) p = &candidate;
        if (!p || p->item.suma != wkSum) break;
        p->amounts[c] += change;
        parent = p->item.parent;
    }
    if (compute) ComputeDerivedItems(year, false);
    Changed = true;
}

bool TForecastModel::TypeIndicator(const QString& id, int year, long double value)
{
    TForecastRow* rw = row(id);
    if (!Editable || !rw || rw->item.suma != wkManual || year <= first_ || year > last_) return false;
    rw->indicators[size_t(col(year))] = value;
    // The comparison is exact, so typing the default by hand puts the cell back among the
    // defaulted ones.
    rw->attrs[size_t(col(year))] = value == DefaultIndicator ? waDefault : waByHand;
    Changed = true;
    return true;
}

bool TForecastModel::AssignGroupIndicator(const QString& id, int year, long double value, int idWg)
{
    // The group id is tested first, so a wrong one writes nothing; TypeIndicator then makes the
    // remaining checks and stores the value.
    if (!IsGroupIndicator(idWg) || !TypeIndicator(id, year, value)) return false;
    // TypeIndicator has already set the attribute; only a value that differs from the default is
    // marked with the group.
    if (IndicatorAttr(id, year) != waDefault) SetIndicator(id, year, value, idWg);
    return true;
}

bool TForecastModel::FillDefaultIndicators(int fromYear)
{
    if (!Editable) return false;
    for (TForecastRow& rw : rows_) {
        if (rw.item.suma != wkManual) continue;
        // Starts at the second year at the earliest. Indicators set by hand or derived from
        // amounts are overwritten too, while the amounts wait for a projection.
        for (int y = std::max(fromYear, first_ + 1); y <= last_; ++y) {
            rw.indicators[size_t(col(y))] = DefaultIndicator;
            rw.attrs[size_t(col(y))] = waDefault;
        }
    }
    Changed = true;
    return true;
}

bool TForecastModel::TypeStartingValue(TStartingRow rw, int year, const Decimal& amount)
{
    const int k = year - (first_ - 3);
    if (!Editable || rw < 0 || rw >= srCount || k < 0 || k >= 3) return false;
    atomically([&] {
        starting_[size_t(rw)][size_t(k)] = amount.rescaled(4);
        // The first year is enough as a start because the allowed ratio always runs on to the
        // last: with a horizon from 2024, the 2023 values enter the means of 2024 to 2026.
        ComputeDerivedItems(first_, false);
    });
    // Set after the change has gone through, so a range error leaves the flag as it was.
    Changed = true;
    return true;
}

bool TForecastModel::TypeDebt(const Decimal& debt)
{
    if (!Editable) return false;
    // Retyping the same debt succeeds without marking the version as changed.
    if (debt.rescaled(4) == debt_) return true;
    atomically([&] {
        debt_ = debt.rescaled(4);
        // The debt enters M100 in the first year, and the chain carries it through M100 and R100
        // of the later ones.
        ComputeDerivedItems(first_, false);
    });
    Changed = true;
    return true;
}

}  // namespace tarvo::multiyear
