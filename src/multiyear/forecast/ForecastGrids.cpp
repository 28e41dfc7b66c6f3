/*
 * Shows one forecast model as four kinds of table (forecast, indicators, starting values, control
 * figures) and takes typed cells back into it. Columns 0 and 1 hold the code or number and the
 * name, and years follow from column 2, so YearOf and the private firstYearShown underlie reading
 * and editing alike. The grid keeps no amounts: each cell's text is made from the model when asked
 * for. An edit runs through setData, which parses the text, calls the model's typing method, then
 * repaints the grid and calls OnEdited.
 */
#include "multiyear/forecast/ForecastGrids.h"

#include "platform/data/NumberFormat.h"
#include "platform/db/DecimalRange.h"
#include "platform/data/DataError.h"

#include <QBrush>
#include <QFont>
#include <QPalette>
#include <QRegularExpression>

namespace tarvo::multiyear {

namespace {

// For the Polish names in the row tables, which are UTF-8 and would be garbled by QLatin1String.
QString s(const char* t) { return QString::fromUtf8(t); }

}  // namespace

// Gives either a value or the refusal text to show. One trailing "%" is dropped and the rest
// trimmed again, so "12,5 %" is read as "12,5". Empty text, or a lone "%", is zero and not an
// error, so clearing a cell types 0.
TTypedAmount ParseForecastAmount(const QString& text, int scale)
{
    QString t = text.trimmed();
    if (t.endsWith(QLatin1Char('%'))) t.chop(1);
    t = t.trimmed();
    if (t.isEmpty()) return {tarvo::Decimal(0, scale), {}};
    if (const std::optional<tarvo::Decimal> d = tarvo::Decimal::parse(t, scale)) return {d, {}};
    // Written as a number, but one no amount can hold.
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9][0-9 \\x{00A0}]*([.,][0-9]*)?$"));
    // Tells two refusals apart: a long row of digits, with or without spaces between them, gets
    // the range message, while "12a" is reported as not a number.
    if (number.match(t).hasMatch()) return {std::nullopt, tarvo::DecimalRangeText(t, scale)};
    return {std::nullopt, kForecastNotANumber};
}

QString ForecastAmountText(const tarvo::Decimal& amount) { return data::formatNumber(amount, data::kMoneyFormat); }

QString ForecastRatioText(long double value) { return data::formatNumber(double(value), data::kMoneyFormat); }

TForecastGridModel::TForecastGridModel(TForecastGrid kind, QObject* parent) : QAbstractTableModel(parent), kind_(kind) {}

// A full reset, because the numbers of rows and columns depend on the forecast. Null is allowed
// and leaves an empty grid. The pointer is read at each later call, so the forecast must outlive
// its use here.
void TForecastGridModel::SetForecast(TForecastModel* forecast)
{
    beginResetModel();
    forecast_ = forecast;
    endResetModel();
}

// Announces changed values only. When the horizon or the set of rows changes, SetForecast is
// needed instead. An empty grid has no corner cells to name, hence the test.
void TForecastGridModel::Refresh()
{
    if (rowCount() > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// For a horizon starting in 2025, the indicators start at 2026, the starting values at 2022 and
// the other two grids at 2025.
int TForecastGridModel::firstYearShown() const
{
    if (!forecast_) return 0;
    switch (kind_) {
    case TForecastGrid::Indicators: return forecast_->FirstYear() + 1;
    case TForecastGrid::Starting: return forecast_->FirstYear() - 3;
    default: return forecast_->FirstYear();
    }
}

// Gives 0 for the two text columns and without a forecast. In the starting grid of a 2025 horizon,
// column 4 is 2022 + 4 - 2 = 2024.
int TForecastGridModel::YearOf(int column) const { return column < 2 || !forecast_ ? 0 : firstYearShown() + column - 2; }

// The reverse of YearOf, without a range check: a year outside the grid gives a column below 2 or
// past the last one, so the caller has to compare.
int TForecastGridModel::ColumnOf(int year) const { return forecast_ ? year - firstYearShown() + 2 : -1; }

// Empty for the starting and control grids, whose rows come from fixed tables and not from the
// model's items.
QString TForecastGridModel::ItemOf(int row) const
{
    if (!forecast_ || row < 0 || (kind_ != TForecastGrid::Forecast && kind_ != TForecastGrid::Indicators)) return {};
    return row < int(forecast_->Rows().size()) ? forecast_->Rows()[size_t(row)].item.id : QString();
}

// A valid parent gives 0, as Qt expects of a flat table.
int TForecastGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !forecast_) return 0;
    switch (kind_) {
    case TForecastGrid::Starting: return int(kStartingRows.size());
    case TForecastGrid::Control: return int(kControlRows.size());
    default: return int(forecast_->Rows().size());
    }
}

// With a horizon of ten years there are 12 columns, 11 for the indicators, which lack the first
// year, and 5 for the starting values.
int TForecastGridModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !forecast_) return 0;
    switch (kind_) {
    case TForecastGrid::Indicators: return 2 + forecast_->YearCount() - 1;
    case TForecastGrid::Starting: return 2 + 3;
    default: return 2 + forecast_->YearCount();
    }
}

QVariant TForecastGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return {};
    const bool numbered = kind_ == TForecastGrid::Starting || kind_ == TForecastGrid::Control;
    if (section == 0) return numbered ? s("Lp.") : s("Kod");
    if (section == 1) return s("Nazwa");
    return QString::number(YearOf(section));
}

// Needs a forecast and a row within the grid; data() checks the forecast before calling. EditRole
// builds on this text too, so a change of format here also changes what the editor opens with.
QString TForecastGridModel::text(int row, int column) const
{
    const TForecastModel& m = *forecast_;
    const int year = YearOf(column);
    switch (kind_) {
    case TForecastGrid::Forecast:
    case TForecastGrid::Indicators: {
        const TForecastRow& rw = m.Rows()[size_t(row)];
        // The letters of level 1 ("a)") stand five places in under the numbers of level 0.
        if (column == 0) return rw.item.poziom == 1 ? QStringLiteral("     ") + rw.item.kod.trimmed() : rw.item.kod;
        if (column == 1) return rw.item.nazwa;
        if (kind_ == TForecastGrid::Indicators) return ForecastRatioText(m.Indicator(rw.item.id, year)) + QLatin1Char('%');
        // This ratio has its own wording from the model, so it must be caught before the general
        // ratio format below.
        if (rw.item.id == QLatin1String("P100")) return TForecastModel::P100Text(m.Ratio(rw.item.id, year));
        return rw.ratio ? ForecastRatioText(m.Ratio(rw.item.id, year)) : ForecastAmountText(m.Amount(rw.item.id, year));
    }
    case TForecastGrid::Starting: {
        const TStartingRowText& t = kStartingRows[size_t(row)];
        if (column == 0) return QLatin1String(t.lp);
        if (column == 1) return s(t.nazwa);
        // Rows below srCount are stored amounts; the one after them is a ratio the model works
        // out.
        return row < srCount ? ForecastAmountText(m.StartingValue(TStartingRow(row), year)) : ForecastRatioText(m.StartingRatio(year));
    }
    case TForecastGrid::Control: {
        if (column == 0) return QLatin1String(kControlRows[size_t(row)].first);
        if (column == 1) return s(kControlRows[size_t(row)].second);
        return ForecastRatioText(m.Control(TControlRow(row), year));
    }
    }
    return {};
}

// Asked by both flags() and setData(), so a cell the view will not open cannot be written by a
// direct call either. Items that are sums or computed follow from others and are refused, as are
// the ratio row and the control grid.
bool TForecastGridModel::editable(int row, int column) const
{
    if (!forecast_ || !forecast_->Editable || column < 2) return false;
    switch (kind_) {
    case TForecastGrid::Forecast:
    case TForecastGrid::Indicators: return forecast_->Rows()[size_t(row)].item.suma == wkManual;
    case TForecastGrid::Starting: return row < srCount;
    case TForecastGrid::Control: return false;
    }
    return false;
}

QVariant TForecastGridModel::data(const QModelIndex& index, int role) const
{
    if (!forecast_ || !index.isValid()) return {};
    const int row = index.row(), column = index.column();
    switch (role) {
    case Qt::DisplayRole: return text(row, column);
    case Qt::EditRole: {
        // The editor opens on the plain number, with a comma (an indicator without its "%").
        QString t = text(row, column);
        // Takes out the grouping spaces, so "1 234,50" opens as "1234,50".
        t.remove(QLatin1Char(' '));
        if (t.endsWith(QLatin1Char('%'))) t.chop(1);
        return t;
    }
    case Qt::TextAlignmentRole:
        return column < 2 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole: {
        bool bold = false;
        if (kind_ == TForecastGrid::Forecast || kind_ == TForecastGrid::Indicators)
            bold = forecast_->Rows()[size_t(row)].item.poziom == 0;
        // The ratio row, which closes the starting values.
        if (kind_ == TForecastGrid::Starting) bold = row == srCount;
        // An empty value leaves the font to the view.
        if (!bold) return {};
        QFont f;
        f.setBold(true);
        return f;
    }
    case Qt::BackgroundRole: {
        if (column < 2) return {};
        // Colour marks the indicator rows that cannot be typed: a light highlight for sums, the
        // button colour for computed items. Manual rows keep the view's background.
        if (kind_ == TForecastGrid::Indicators) {
            const int suma = forecast_->Rows()[size_t(row)].item.suma;
            if (suma == wkSum) return QBrush(QPalette().color(QPalette::Inactive, QPalette::Highlight).lighter(170));
            if (suma == wkComputed) return QBrush(QPalette().color(QPalette::Button));
        }
        // Shades the control rows up to crMaxDebt for the years after the first.
        if (kind_ == TForecastGrid::Control && row <= crMaxDebt && YearOf(column) > forecast_->FirstYear())
            return QBrush(QPalette().color(QPalette::Button));
        return {};
    }
    default: return {};
    }
}

Qt::ItemFlags TForecastGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && editable(index.row(), index.column())) f |= Qt::ItemIsEditable;
    return f;
}

// Returns true when the value was taken or equals the shown one, and false when the cell is not
// editable or the value was refused. Refusals are thrown as data::Refusal inside Refusable, so the
// repaint and OnEdited below are skipped for them.
bool TForecastGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !editable(index.row(), index.column())) return false;
    // Needed beside `done`, because the lambda returns true both for a real edit and for an
    // unchanged cell.
    bool same = false;
    const bool done = Refusable([&] {
        TForecastModel& m = *forecast_;
        const int year = YearOf(index.column());
        // Indicators are read with 8 decimal places, amounts with 4; the division by 1e8 further
        // down relies on the 8.
        const TTypedAmount a = ParseForecastAmount(value.toString(), kind_ == TForecastGrid::Indicators ? 8 : 4);
        // The cell keeps what it had, and the user learns why.
        if (!a.value) throw data::Refusal(a.refused);
        // The cell's own text taken again (an editor left as it opened, or the same number typed
        // over it) is no edit: nothing follows from it and nothing is left to save.
        if (const TTypedAmount shown = ParseForecastAmount(data(index, Qt::EditRole).toString(), kind_ == TForecastGrid::Indicators ? 8 : 4);
            shown.value && *shown.value == *a.value) {
            // The comparison is with the shown text, not the stored value, so digits the display
            // rounds off survive an editor that was merely opened and left.
            same = true;
            return true;
        }
        try {
            switch (kind_) {
            case TForecastGrid::Forecast: return m.TypeAmount(ItemOf(index.row()), year, *a.value, true);
            case TForecastGrid::Indicators:
                // units() counts hundred-millionths here: "12,5" is 1250000000 units, and divided
                // by 1e8 gives 12.5. The indicator is thus passed in percent, not as 0.125.
                return m.TypeIndicator(ItemOf(index.row()), year, static_cast<long double>(a.value->units()) / 1e8L);
            case TForecastGrid::Starting: return m.TypeStartingValue(TStartingRow(index.row()), year, *a.value);
            case TForecastGrid::Control: break;
            }
        } catch (const tarvo::DecimalRangeError& e) {
            // A sum or a computed amount would leave the range: nothing is taken.
            throw data::Refusal(e.text());
        }
        // Reached for the control grid, which editable() has already turned away.
        return false;
    });
    if (same) return true;
    if (!done) return false;
    // The whole grid, since one typed amount can move sums and computed items in other rows and
    // years. It comes before OnEdited, which is optional.
    Refresh();
    if (OnEdited) OnEdited();
    return true;
}

}  // namespace tarvo::multiyear
