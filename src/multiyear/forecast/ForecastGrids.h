#pragma once
// The four grids of the forecast window over the loaded version: "WPF" (the amounts of every item
// per horizon year), "Wskaźniki" (the indicators of the years after the first), the starting
// values of the three years before the horizon and the control rows. A cell takes typed text
// through the model's editing rules, so the sums, indicators and computed items follow; a cell
// the rules keep read-only is not editable.

#include "multiyear/forecast/ForecastModel.h"
#include "platform/data/TypedRefusal.h"

#include <QAbstractTableModel>
#include <functional>
#include <optional>

namespace tarvo::multiyear {

enum class TForecastGrid { Forecast, Indicators, Starting, Control };

class TForecastGridModel : public QAbstractTableModel, public data::RefusesTypedValues {
    Q_OBJECT
public:
    explicit TForecastGridModel(TForecastGrid kind, QObject* parent = nullptr);

    // The version shown (not owned); nullptr shows nothing.
    void SetForecast(TForecastModel* forecast);
    TForecastModel* Forecast() const { return forecast_; }
    // Every cell shown again (after a computation, a fetch or another grid's edit).
    void Refresh();

    // The year of a column, 0 for the two title columns.
    int YearOf(int column) const;
    int ColumnOf(int year) const;
    // The item of a row of the forecast and indicator grids, empty elsewhere.
    QString ItemOf(int row) const;

    // Called after an accepted edit.
    std::function<void()> OnEdited;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Typed text as ParseForecastAmount reads it; a refused text, or an amount whose sums would
    // leave the amounts' range, changes nothing and is kept as a data::Refusal for the grid's
    // delegate to say (TakeRefusal). A number equal to the one the cell shows is no edit (the
    // version stays unchanged).
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    int firstYearShown() const;
    QString text(int row, int column) const;
    bool editable(int row, int column) const;

    TForecastGrid kind_;
    TForecastModel* forecast_ = nullptr;
};

inline const QString kForecastNotANumber = QStringLiteral("Wpisana wartość nie jest liczbą.");

// Typed text of an amount (or, at scale 8, an indicator): blanks between thousands, a comma or a
// dot, a "%" after it; empty text is 0. Refused with the message to show: the amounts' range
// message for a number no amount can hold, "Wpisana wartość nie jest liczbą." for other text.
struct TTypedAmount {
    std::optional<tarvo::Decimal> value;
    QString refused;
};
TTypedAmount ParseForecastAmount(const QString& text, int scale = 4);

// Amounts as the grids show them: "1 234 567,89".
QString ForecastAmountText(const tarvo::Decimal& amount);
// Percentages and ratios: two decimals.
QString ForecastRatioText(long double value);

}  // namespace tarvo::multiyear
