/*
 * Holds a table of items by years in which each cell is a value plus a code telling where that
 * value came from. The build fills it with the global default, the forecast's hand-set and derived
 * indicators are laid over that, and the assignments of a set come last. The order matters,
 * because an assignment only lands on a cell whose code is still 0 or more. Block edits obey the
 * same codes and pass over derived cells. Cells with a code above 0 leave the grid in two ways: as
 * a list to store with the set, and as indicators written into the forecast.
 */
#include "multiyear/groupindicators/WskGrupoweGrid.h"

#include <QHash>
#include <algorithm>

namespace tarvo::multiyear {

void TWskGrupoweGrid::BuildGroupGrid(const std::vector<TWpfItem>& items, int firstYear, int lastYear, long double globalDefault)
{
    first_ = firstYear;
    // A last year before the first is raised to it, so there is at least one column: 2025 to 2020
    // gives the single year 2025 rather than a negative size.
    last_ = std::max(firstYear, lastYear);
    global_ = globalDefault;
    rows_.clear();
    rows_.reserve(items.size());
    const size_t years = size_t(last_ - first_ + 1);
    for (const TWpfItem& item : items) {
        Row r;
        r.item = item;
        r.item.id = r.item.id.trimmed();
        r.values.assign(years, globalDefault);
        r.codes.assign(years, item.suma == wkManual ? int(waDefault) : int(waComputed));
        rows_.push_back(std::move(r));
    }
}

bool TWskGrupoweGrid::IsManual(int row) const
{
    return row >= 0 && row < RowCount() && rows_[size_t(row)].item.suma == wkManual;
}

int TWskGrupoweGrid::RowOf(const QString& item) const
{
    const QString id = item.trimmed();
    for (int r = 0; r < RowCount(); ++r)
        if (rows_[size_t(r)].item.id == id) return r;
    return -1;
}

long double TWskGrupoweGrid::Value(int row, int year) const
{
    if (row < 0 || row >= RowCount() || year < first_ || year > last_) return 0;
    return rows_[size_t(row)].values[size_t(col(year))];
}

int TWskGrupoweGrid::Code(int row, int year) const
{
    if (row < 0 || row >= RowCount() || year < first_ || year > last_) return waComputed;
    return rows_[size_t(row)].codes[size_t(col(year))];
}

QString TWskGrupoweGrid::Text(int row, int year) const
{
    const auto percent = [](long double v) {
        // The format yields a decimal point, which is swapped for the comma the screen shows.
        return QString::asprintf("%.2f", double(v)).replace(QLatin1Char('.'), QLatin1Char(',')) + QLatin1Char('%');
    };
    if (year == first_) return percent(100);
    if (!IsManual(row) || year < first_ || year > last_) return {};
    return percent(Value(row, year));
}

TGroupCellColour TWskGrupoweGrid::Colour(int row, int year, int selectedGroup) const
{
    if (year <= first_ || !IsManual(row)) return TGroupCellColour::Computed;
    const int code = Code(row, year);
    // Codes -2 and -3 leave here, then -1 and 0 by name, so the last line compares only group ids.
    if (code < waByHand) return TGroupCellColour::Computed;
    if (code == waByHand) return TGroupCellColour::ByHand;
    if (code == waDefault) return TGroupCellColour::Global;
    return code == selectedGroup ? TGroupCellColour::Selected : TGroupCellColour::Other;
}

// Row -1 from a failed lookup fails in IsManual, so callers may pass it without a test of their
// own.
bool TWskGrupoweGrid::editable(int row, int year) const { return IsManual(row) && year > first_ && year <= last_; }

void TWskGrupoweGrid::LoadFromForecast(const TForecastModel& forecast)
{
    for (int r = 0; r < RowCount(); ++r) {
        if (!IsManual(r)) continue;
        const QString& id = rows_[size_t(r)].item.id;
        if (!forecast.Has(id)) continue;
        for (int y = first_ + 1; y <= last_; ++y) {
            if (!forecast.InHorizon(y)) continue;
            const int attr = forecast.IndicatorAttr(id, y);
            // A group id the forecast already carries is not taken over; groups come in only
            // through the set's assignments.
            if (attr != waByHand && attr != waFromAmount) continue;
            rows_[size_t(r)].values[size_t(col(y))] = forecast.Indicator(id, y);
            rows_[size_t(r)].codes[size_t(col(y))] = attr;
        }
    }
}

void TWskGrupoweGrid::ApplySetAssignments(const std::vector<TGroupAssignment>& assignments)
{
    for (Row& r : rows_) {
        if (r.item.suma != wkManual) continue;
        for (size_t c = 0; c < r.codes.size(); ++c) {
            // Hand-set and derived cells keep their values when the set changes; only the previous
            // set's groups are cleared.
            if (r.codes[c] <= 0) continue;
            r.codes[c] = waDefault;
            r.values[c] = global_;
        }
    }
    QHash<QString, int> rowOf;
    for (int r = 0; r < RowCount(); ++r) rowOf.insert(rows_[size_t(r)].item.id, r);
    for (const TGroupAssignment& a : assignments) {
        const int r = rowOf.value(a.item.trimmed(), -1);
        if (!editable(r, a.year) || a.idWg <= 0) continue;
        Row& row = rows_[size_t(r)];
        const size_t c = size_t(col(a.year));
        // A cell that has just taken a group passes this test again, so of two assignments for one
        // cell the later one wins.
        if (row.codes[c] < waDefault) continue;  // set by hand or derived: never replaced
        row.codes[c] = a.idWg;
        row.values[c] = a.value;
    }
}

int TWskGrupoweGrid::applyBlock(const TGroupCellRect& rect, int code, long double value, bool keepByHand)
{
    int changed = 0;
    const int top = std::max(rect.top, 0), bottom = std::min(rect.bottom, RowCount() - 1);
    // With a grid of 2025 to 2030, a block of 2020 to 2040 is worked as 2026 to 2030. A default
    // rectangle has its bottom above its top and changes nothing.
    const int from = std::max(rect.fromYear, first_ + 1), to = std::min(rect.toYear, last_);
    for (int r = top; r <= bottom; ++r) {
        if (!IsManual(r)) continue;
        Row& row = rows_[size_t(r)];
        for (int y = from; y <= to; ++y) {
            const size_t c = size_t(col(y));
            if (row.codes[c] < waByHand || (keepByHand && row.codes[c] == waByHand)) continue;
            // A cell that already has this code and value is not counted, but the same group with
            // a new value is a change.
            if (row.codes[c] == code && row.values[c] == value) continue;
            row.codes[c] = code;
            row.values[c] = value;
            ++changed;
        }
    }
    return changed;
}

int TWskGrupoweGrid::AssignGroup(const TGroupCellRect& rect, int idWg, double value, bool keepByHand)
{
    if (idWg <= 0) return 0;
    return applyBlock(rect, idWg, value, keepByHand);
}

int TWskGrupoweGrid::SetGlobal(const TGroupCellRect& rect, bool keepByHand)
{
    return applyBlock(rect, waDefault, global_, keepByHand);
}

std::vector<TGroupCell> TWskGrupoweGrid::GroupCells() const
{
    std::vector<TGroupCell> cells;
    for (const Row& r : rows_) {
        if (r.item.suma != wkManual) continue;
        for (int y = first_ + 1; y <= last_; ++y)
            if (const int code = r.codes[size_t(col(y))]; code > 0) cells.push_back({r.item.id, y, code});
    }
    return cells;
}

int TWskGrupoweGrid::StoreToForecast(TForecastModel& forecast) const
{
    int written = 0;
    for (const Row& r : rows_) {
        if (r.item.suma != wkManual) continue;
        for (int y = first_ + 1; y <= last_; ++y) {
            const size_t c = size_t(col(y));
            // The count covers only cells for which the forecast's rule returned true, so it can
            // be lower than the size of GroupCells.
            if (r.codes[c] > 0 && forecast.AssignGroupIndicator(r.item.id, y, r.values[c], r.codes[c])) ++written;
        }
    }
    return written;
}

}  // namespace tarvo::multiyear
