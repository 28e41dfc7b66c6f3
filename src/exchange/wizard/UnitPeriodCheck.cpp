/*
 * Compares a document's date and the months holding amounts with the days a unit exists, and turns
 * what falls outside into Polish warning text. MonthsWithAmounts reduces the imported rows to
 * flags per month, OutsideUnitPeriod keeps just the offending day and months, and the two text
 * methods and AcceptOutsideUnitPeriod work from that result. An empty result means no warning and
 * no question.
 */
#include "exchange/wizard/UnitPeriodCheck.h"

#include "dictionaries/units/UnitPeriod.h"
#include "exchange/codec/ExchangeTable.h"
#include "execution/demands/ZapotrzRules.h"
#include "platform/data/NumberFormat.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"

#include <QStringList>

namespace tarvo::exchange {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

QString what(const TOutsideUnitPeriod& o)
{
    // The day and the months are independent findings, so either part may stand alone; with both,
    // "; " joins them.
    QStringList parts;
    if (o.day.isValid()) parts << s("dokument jest na dzień ") + o.day.toString(data::kDateFormat);
    if (!o.months.isEmpty()) {
        QStringList names;
        for (int m : o.months) names << execution::MonthName(m);
        parts << s("plik zawiera kwoty w miesiącach: ") + names.join(s(", "));
    }
    return parts.join(s("; "));
}

}  // namespace

QString TOutsideUnitPeriod::SummaryLine() const
{
    if (!Any()) return {};
    return s("UWAGA! Jednostka %1 istnieje %2, a %3.").arg(unit, period, what(*this));
}

QString TOutsideUnitPeriod::Question() const
{
    return s("Jednostka %1 istnieje %2, a %3.\rCzy mimo to zaimportować dane?").arg(unit, period, what(*this));
}

std::array<bool, 13> MonthsWithAmounts(const TExchangeTable& rows)
{
    // Thirteen flags let the month number be the index; element 0 stays false.
    std::array<bool, 13> months{};
    for (int m = 1; m <= 12; ++m) {
        const int f = rows.FieldIndex(QStringLiteral("M%1").arg(m));
        // A missing field gives a negative index and leaves its month false. Rows are tested
        // singly, so 100 and -100 still mark the month although they sum to 0.
        for (int r = 0; f >= 0 && r < rows.RowCount() && !months[size_t(m)]; ++r) months[size_t(m)] = rows.Value(r, f).toDouble() != 0;
    }
    return months;
}

TOutsideUnitPeriod OutsideUnitPeriod(db::Connection& conn, int unit, const QDate& day, int year, const std::array<bool, 13>& monthsWithAmounts)
{
    TOutsideUnitPeriod out;
    // Unit 0 means no unit is known, so nothing is checked or asked.
    if (!unit) return out;
    const dictionaries::TUnitDays period = dictionaries::UnitDaysOf(conn, unit);
    if (day.isValid() && !period.Contains(day)) out.day = day;
    if (year > 0)
        for (int m = 1; m <= 12; ++m)
            if (monthsWithAmounts[size_t(m)] && !period.CoversMonth(year, m)) out.months << m;
    if (!out.Any()) return out;
    out.period = period.Text();
    db::Statement q(conn, s("SELECT TRIM(KOD_JB), TRIM(NAZWA) FROM PB_S_JB WHERE ID_JB = :J"));
    q.bind(s("J"), unit);
    q.execute();
    out.unit = q.next() ? q.value(0).toString() + s(" - ") + q.value(1).toString() : QString::number(unit);
    return out;
}

bool AcceptOutsideUnitPeriod(const TOutsideUnitPeriod& outside)
{
    return !outside.Any() || ui::dialogs().confirm(outside.Question(), ui::Button::No);
}

}  // namespace tarvo::exchange
