#pragma once
// The cells of "Wskaźniki grupowe WPF": one row per forecast item (dictionary order) and, per
// horizon year, an indicator and its code (TWpfIndicatorAttr: 0 the global default, -1 set by
// hand, -2 derived from an amount, -3 an item that is not manual, > 0 the ID_WG of a group
// indicator). The first year has no indicator: its column shows 100 % and never changes. Only
// cells with a group reach the forecast, through the forecast's own indicator rule.

#include "multiyear/forecast/ForecastModel.h"

#include <QString>
#include <vector>

namespace tarvo::multiyear {

// An assignment of a set as stored: the item, the year and the group indicator with its value.
struct TGroupAssignment {
    QString item;
    int year = 0;
    int idWg = 0;
    double value = 0;
};

// A cell carrying a group indicator, as "Zapisz zmiany do bazy" stores it.
struct TGroupCell {
    QString item;
    int year = 0;
    int idWg = 0;
    bool operator==(const TGroupCell&) const = default;
};

// A selected block of cells: rows `top`..`bottom`, years `fromYear`..`toYear`.
struct TGroupCellRect {
    int top = 0;
    int bottom = -1;
    int fromYear = 0;
    int toYear = -1;
};

// The legend's colours of a cell.
enum class TGroupCellColour {
    Selected,  // "Wybrany wskaźnik": the chosen group indicator (lime)
    Global,    // "Wskaźnik globalny" (white)
    Other,     // "Inny wskaźnik": a group indicator not chosen (aqua)
    ByHand,    // "Wskaźnik ust. ręcznie" (yellow)
    Computed,  // "Wskaźnik wyliczany": derived, not manual, or the first year (silver)
};

class TWskGrupoweGrid {
public:
    // One row per item, a value and code per year from `firstYear` to `lastYear`: the global
    // default with code 0 for a manual item, code -3 for any other.
    void BuildGroupGrid(const std::vector<TWpfItem>& items, int firstYear, int lastYear, long double globalDefault);

    int RowCount() const { return int(rows_.size()); }
    int FirstYear() const { return first_; }
    int LastYear() const { return last_; }
    long double GlobalDefault() const { return global_; }
    const TWpfItem& Item(int row) const { return rows_[size_t(row)].item; }
    bool IsManual(int row) const;
    int RowOf(const QString& item) const;
    // The value and code of a cell; 0 and -3 outside the grid.
    long double Value(int row, int year) const;
    int Code(int row, int year) const;
    // The cell's text: the value with two decimals and "%" ("104,80%"); "100,00%" in the first
    // year; empty for the years of an item that is not manual.
    QString Text(int row, int year) const;
    TGroupCellColour Colour(int row, int year, int selectedGroup) const;

    // The forecast's indicators set by hand (-1) or derived from an amount (-2) of the manual
    // items, after the first year, with their codes.
    void LoadFromForecast(const TForecastModel& forecast);
    // The set's assignments in place of the previous set's: every cell with a group returns to
    // the global default, then each assignment of a manual item takes its group's value and id
    // where the cell has code 0 or more. Assignments of other items, of the first year or of
    // years outside the horizon have no cell and are passed over.
    void ApplySetAssignments(const std::vector<TGroupAssignment>& assignments);

    // "Przypisz do grupy" and "Wartość globalna" over a block: the manual items' cells after the
    // first year take the group (or the global default with code 0), except cells derived
    // (code below -1) and, with `keepByHand`, cells set by hand. Returns how many cells changed.
    int AssignGroup(const TGroupCellRect& rect, int idWg, double value, bool keepByHand);
    int SetGlobal(const TGroupCellRect& rect, bool keepByHand);

    // The cells carrying a group, item by item in dictionary order and year by year.
    std::vector<TGroupCell> GroupCells() const;
    // Writes each cell carrying a group into the forecast's indicator of its item and year through
    // the forecast's rule (a value equal to the default indicator ends with attribute 0); cells
    // with code 0 or below leave the forecast as it is. Returns how many were written.
    int StoreToForecast(TForecastModel& forecast) const;

private:
    struct Row {
        TWpfItem item;
        std::vector<long double> values;
        std::vector<int> codes;
    };
    int col(int year) const { return year - first_; }
    bool editable(int row, int year) const;
    int applyBlock(const TGroupCellRect& rect, int code, long double value, bool keepByHand);

    std::vector<Row> rows_;
    int first_ = 0;
    int last_ = -1;
    long double global_ = 100.0L;
};

}  // namespace tarvo::multiyear
