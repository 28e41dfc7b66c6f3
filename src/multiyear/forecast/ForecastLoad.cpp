/*
 * Fills a forecast model in layers that must keep their order. Manual items first get the default
 * indicator, then the stored amounts and indicators overwrite what they cover, then the sums are
 * added up, and the computed items, which read those sums, come last. The raw database rows are
 * kept beside the cells in Stored for a later save to compare with.
 */
#include "multiyear/forecast/ForecastLoad.h"

#include "platform/db/Connection.h"

namespace tarvo::multiyear {

namespace {

// The starting-values row an item's amounts of the years before the horizon go to.
int startingRowOf(const QString& id)
{
    // Stops at srCount, 4, although the table has five entries: the last, WART, is a calculated
    // row that takes no stored amount.
    for (int r = 0; r < srCount; ++r)
        if (id == QLatin1String(kStartingRows[size_t(r)].kod)) return r;
    return -1;
}

}  // namespace

std::unique_ptr<TForecastModel> LoadForecast(db::Connection& conn, std::vector<TWpfItem> items, const TWpfVersion& v,
                                              long double defaultIndicator)
{
    auto m = std::make_unique<TForecastModel>(std::move(items), v.rokOd, v.rokDo);
    TForecastModel& f = *m;
    f.SetNr(v.nr);
    f.DefaultIndicator = defaultIndicator;
    // Read back from the model because its constructor raises a last year that lies before the
    // first.
    const int first = f.FirstYear(), last = f.LastYear();
    for (int i = 0; i < int(f.Rows().size()); ++i) {
        TForecastRow& rw = f.Row(i);
        if (rw.item.suma != wkManual) continue;
        for (int y = first + 1; y <= last; ++y) f.SetIndicator(rw.item.id, y, defaultIndicator, waDefault);
    }

    const QVariantMap version{{QStringLiteral("V"), v.id}};
    f.Stored.defaultIndicator = defaultIndicator;
    // The version's positions by their index, then each one's rows by theirs. "+ 0" keeps the
    // positions' key from serving the join the other way round, which the engine takes where
    // the indexes' statistics are not current: a read of every version's rows for one version.
    db::Statement amounts(conn, QStringLiteral("SELECT poz.ID_S_POZ, w.ROK, w.WARTOSC, w.IDD_W, w.IDD FROM PB_WPF_PROG_POZ poz"
                                               " JOIN PB_WPF_PROG_WART w ON w.IDD = poz.IDD + 0 WHERE poz.ID_WPF_PROG = :V"));
    amounts.bindAll(version);
    amounts.execute();
    while (amounts.next()) {
        // Kept before any filtering, so rows of unknown items or of years outside the horizon are
        // in Stored too.
        f.Stored.amounts.push_back({amounts.value(3), amounts.value(4), amounts.value(1), amounts.value(2), {}});
        const QString id = amounts.value(0).toString().trimmed();
        const int year = amounts.value(1).toString().trimmed().toInt();
        const tarvo::Decimal amount = tarvo::Decimal::fromDoubleHalfEven(amounts.doubleValue(2), 4);
        if (f.InHorizon(year)) {
            f.SetAmount(id, year, amount);
        } else if (year >= first - 3 && year < first) {
            // With a horizon from 2024, the years 2021 to 2023 land here and 2020 is dropped; the
            // debt comes from 2023 alone.
            if (const int r = startingRowOf(id); r >= 0) f.SetStartingValue(TStartingRow(r), year, amount);
            if (id == QLatin1String("M100") && year == first - 1) f.SetDebt(amount);
        }
    }

    db::Statement indicators(conn, QStringLiteral("SELECT poz.ID_S_POZ, k.ROK, k.WARTOSC, k.ATTR, k.IDD_WSK, k.IDD FROM PB_WPF_PROG_POZ poz"
                                                  " JOIN PB_WPF_PROG_WSK k ON k.IDD = poz.IDD + 0 WHERE poz.ID_WPF_PROG = :V"));
    indicators.bindAll(version);
    indicators.execute();
    while (indicators.next()) {
        f.Stored.indicators.push_back({indicators.value(4), indicators.value(5), indicators.value(1), indicators.value(2), indicators.value(3)});
        const QString id = indicators.value(0).toString().trimmed();
        const int year = indicators.value(1).toString().trimmed().toInt();
        const int r = f.RowOf(id);
        // An indicator is projected from the year before, so one stored for the first year has no
        // use in the cells.
        if (r < 0 || f.Rows()[size_t(r)].item.suma != wkManual || year <= first || year > last) continue;
        f.SetIndicator(id, year, static_cast<long double>(indicators.doubleValue(2)), int(indicators.intValue(3)));
    }

    // The sums are built afresh from the children, which replaces the amounts stored for sum
    // items.
    for (int y = first; y <= last; ++y) f.ResumYear(y);
    f.ComputeDerivedItems(first, true);
    f.Editable = WpfVersionEditable(v.status, v.dataZatw);
    f.Changed = false;
    return m;
}

}  // namespace tarvo::multiyear
