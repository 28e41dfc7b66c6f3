/*
 * Fills a forecast model with amounts that the items' stored formulas yield from budget databases.
 * Each entry point finds what its formulas run on, runs them through RunPlanFormulas or
 * TFormulaRunner, and hands the results to the model's typing methods, which may throw
 * DecimalRangeError. A copy of the model made beforehand is put back on such an error, so a caller
 * gets either a full result or the old values; for the limit items this holds per item. A model
 * that is not Editable is left alone and the result is ok without a message.
 */
#include "multiyear/forecast/ForecastFetch.h"

#include "multiyear/forecast/FormulaRunner.h"
#include "multiyear/forecast/PlanFormulas.h"
#include "platform/db/Connection.h"
#include "platform/db/DecimalRange.h"

namespace tarvo::multiyear {

// A later year without a matching project comes back with id 0 and a null date but still carries
// the forecast resolution, which the limit formulas need. Callers test the id and date themselves.
TPlanResolution PlanResolutionOf(db::Connection& conn, int year, int firstYear, const TPlanResolution& current)
{
    if (year == firstYear) return current;
    db::Statement st(conn, QStringLiteral("SELECT FIRST 1 ID_UCHWALY, DATA_U FROM PB_UCHWALY_N WHERE TYPSPR = 'PB' AND PODTYP = 8"
                                          " AND ROKB = :ROKB ORDER BY DATA_U, KOLEJ_U"));
    st.bind(QStringLiteral("ROKB"), QString::number(year));
    st.execute();
    TPlanResolution r;
    r.forecast = current.forecast;
    if (st.next()) {
        r.id = st.value(0).toInt();
        r.dataU = st.value(1).toDate();
    }
    st.close();
    return r;
}

// Works in two phases: first all formulas run and their errors are checked, then indicators and
// amounts go into the model. `formulas`, `results` and `amounts` share one index, so result i
// belongs to formula i.
TFetchResult FetchBudgetValues(db::Connection& conn, TForecastModel& model, int year, const TPlanResolution& current,
                               bool derive)
{
    if (!model.Editable || !model.InHorizon(year)) return {};
    const TForecastModel before = model;
    const TPlanResolution res = PlanResolutionOf(conn, year, model.FirstYear(), current);
    // Both parts are needed, since the plan is read as of the resolution's date; a project row
    // without a valid date counts as no project.
    const bool known = res.id != 0 && res.dataU.isValid();
    std::vector<TPlanFormula> formulas;
    for (const TForecastRow& rw : model.Rows())
        if (rw.item.suma == wkManual && !rw.item.sql.trimmed().isEmpty()) formulas.push_back({rw.item.id, rw.item.sql});
    // Every formula of the year at once (the seeded ones share one read of the plan), all of them
    // before the model takes any: a failing one leaves it as it was.
    std::vector<TFormulaResult> results;
    if (known) {
        results = RunPlanFormulas(conn, formulas, {res.id, res.dataU, year, res.forecast});
    } else {
        // A year without a project has no plan; the limits split of the multi-year tasks is the
        // forecast resolution's all the same, as the version shows it when opened.
        results.assign(formulas.size(), {true, {0, 4}, {}});
        // `of` remembers where each limit formula stood in `formulas`. With limit formulas at
        // positions 1 and 3, `of` is {1, 3} and got[1] lands in results[3]; the other results stay
        // 0.
        std::vector<TPlanFormula> limits;
        std::vector<size_t> of;
        for (size_t i = 0; i < formulas.size(); ++i)
            if (res.forecast && IsSeededLimitFormula(formulas[i].text)) {
                limits.push_back(formulas[i]);
                of.push_back(i);
            }
        if (!limits.empty()) {
            const std::vector<TFormulaResult> got = RunPlanFormulas(conn, limits, {0, {}, year, res.forecast});
            for (size_t k = 0; k < of.size(); ++k) results[of[k]] = got[k];
        }
    }
    // Nothing has been written to the model yet, so a failure here needs no restoring.
    for (const TFormulaResult& r : results)
        if (!r.ok) return {false, r.error};
    std::vector<std::pair<QString, Decimal>> amounts;
    amounts.reserve(formulas.size());
    for (size_t i = 0; i < formulas.size(); ++i) {
        // The reset comes before the amounts are typed, so that deriving starts from the default.
        // The first year is left out: the indicators begin with the second year.
        if (year > model.FirstYear()) model.SetIndicator(formulas[i].itemId, year, model.DefaultIndicator, waDefault);
        amounts.emplace_back(formulas[i].itemId, results[i].value);
    }
    try {
        // In a year without a project nothing is derived, whatever `derive` says, so its zeros do
        // not replace the default indicators set above.
        model.TypeAmounts(year, amounts, known && derive);
    } catch (const tarvo::DecimalRangeError& e) {
        // Takes back the indicators reset in the loop as well as the amounts.
        model = before;
        return {false, e.text()};
    }
    model.Changed = model.Editable;
    return {};
}

// The range is cut to the horizon: asked for 2020 to 2040 on a horizon of 2025 to 2034, it runs
// 2025 to 2034. A failure in one year also takes back the years already done. An unknown item or a
// blank formula is no error.
TFetchResult RefreshItemFromFormula(db::Connection& conn, TForecastModel& model, const QString& id, int from, int to,
                                    const TPlanResolution& current)
{
    const int r = model.RowOf(id);
    if (r < 0 || !model.Editable) return {};
    // A copy, not a reference, because typing amounts changes the model while the formula is still
    // needed for later years.
    const TWpfItem item = model.Rows()[size_t(r)].item;
    if (item.sql.trimmed().isEmpty()) return {};
    const TForecastModel before = model;
    for (int y = std::max(from, model.FirstYear()); y <= std::min(to, model.LastYear()); ++y) {
        const TPlanResolution res = PlanResolutionOf(conn, y, model.FirstYear(), current);
        // One formula goes in, so front() is its result. A year without a project is run too, with
        // id 0 and a null date, instead of being taken as 0.
        const TFormulaResult f = RunPlanFormulas(conn, {{id, item.sql}}, {res.id, res.dataU, y, res.forecast}).front();
        if (!f.ok) {
            model = before;
            return {false, f.error};
        }
        try {
            // An equal amount is not typed again, so its indicator is not derived anew.
            if (f.value != model.Amount(id, y)) model.TypeAmount(id, y, f.value, true);
        } catch (const tarvo::DecimalRangeError& e) {
            model = before;
            return {false, e.text()};
        }
    }
    return {};
}

namespace {

// The limit items' formulas run over the model's horizon: each year's resolution found once and
// the items' formulas of the year run together (one read of the year's plan for them all; each
// result is the formula's alone). An item stops at its first failure, its message kept.
void runLimitFormulas(db::Connection& conn, const TForecastModel& model, const TPlanResolution& current, TLimitFormulaResults& results)
{
    results.items.clear();
    // Leaves `filled` false, so a later call with the same results tries again.
    if (!model.Editable) return;
    std::vector<TPlanFormula> formulas;
    for (const char* id : {"B150", "J110"}) {
        const int r = model.RowOf(QLatin1String(id));
        if (r < 0) continue;
        const TWpfItem& item = model.Rows()[size_t(r)].item;
        if (item.sql.trimmed().isEmpty()) continue;
        // Pushed together with the formula below, so both lists keep the same index even when one
        // of the two items is skipped.
        results.items.push_back({item.id, {}, {}});
        formulas.push_back({item.id, item.sql});
    }
    for (int y = model.FirstYear(); y <= model.LastYear() && !formulas.empty(); ++y) {
        std::vector<TPlanFormula> running;
        std::vector<size_t> of;
        for (size_t i = 0; i < formulas.size(); ++i)
            if (results.items[i].error.isEmpty()) {
                running.push_back(formulas[i]);
                of.push_back(i);
            }
        // Both items have failed; later years could add nothing.
        if (running.empty()) break;
        const TPlanResolution res = PlanResolutionOf(conn, y, model.FirstYear(), current);
        const std::vector<TFormulaResult> got = RunPlanFormulas(conn, running, {res.id, res.dataU, y, res.forecast});
        for (size_t k = 0; k < of.size(); ++k) {
            TLimitFormulaResults::Item& item = results.items[of[k]];
            // Since an item stops at its first failure, its values have no gaps and value i is
            // that of the first year + i. A failure with an empty message is stored as one space,
            // because an empty `error` means the item has not failed.
            if (got[k].ok) item.values.push_back(got[k].value);
            else item.error = got[k].error.isEmpty() ? QStringLiteral(" ") : got[k].error;
        }
    }
    // Set even when no item had a formula or both failed, so a second refresh reuses that outcome
    // too.
    results.filled = true;
}

}  // namespace

// For a single refresh: the results are dropped on return.
TFetchResult RefreshLimitItems(db::Connection& conn, TForecastModel& model, const TPlanResolution& current)
{
    TLimitFormulaResults results;
    return RefreshLimitItems(conn, model, current, results);
}

TFetchResult RefreshLimitItems(db::Connection& conn, TForecastModel& model, const TPlanResolution& current, TLimitFormulaResults& results)
{
    if (!results.filled) runLimitFormulas(conn, model, current, results);
    TFetchResult out;
    // Collects failures instead of stopping: messages "A" and "B" come out as "A", a line break,
    // then "B".
    const auto fail = [&out](const QString& message) {
        out.ok = false;
        out.message += (out.message.isEmpty() ? QString() : QStringLiteral("\n")) + message;
    };
    // Each item taken over whole or not at all: one that failed keeps its amounts.
    for (const TLimitFormulaResults::Item& item : results.items) {
        if (!item.error.isEmpty()) {
            // Turns the one-space mark of runLimitFormulas back into an empty message; the result
            // is still not ok.
            fail(item.error.trimmed().isEmpty() ? QString() : item.error);
            continue;
        }
        if (model.RowOf(item.id) < 0) continue;
        // Copied for each item, so an overflow in the second item does not undo the first.
        const TForecastModel before = model;
        try {
            for (size_t i = 0; i < item.values.size(); ++i) {
                // The position gives the year: with a first year of 2025, value 2 is for 2027.
                // This holds only for the model the results were made from.
                const int y = model.FirstYear() + int(i);
                if (y > model.LastYear()) break;
                if (item.values[i] != model.Amount(item.id, y)) model.TypeAmount(item.id, y, item.values[i], true);
            }
        } catch (const tarvo::DecimalRangeError& e) {
            model = before;
            fail(e.text());
        }
    }
    return out;
}

// With a first year of 2025 it goes through 2022 and 2023 on the sister database, then 2024 on the
// own one. An error in a later year also takes back the earlier ones.
TFetchResult FetchStartingValues(db::Connection& conn, db::Connection* sister, TForecastModel& model)
{
    if (!model.Editable) return {};
    const TForecastModel before = model;
    const int first = model.FirstYear();
    for (int y = first - 3; y < first; ++y) {
        const bool own = y == first - 1;
        if (!own && !sister) continue;
        // Goes through the stored rows; the ratio row at srCount is worked out by the model and
        // has no formula.
        for (int r = 0; r < srCount; ++r) {
            const QString id = QLatin1String(kStartingRows[size_t(r)].kod);
            const int row = model.RowOf(id);
            const QString formula =
                row < 0 ? QString() : own ? model.Rows()[size_t(row)].item.sqlTarvo : model.Rows()[size_t(row)].item.sqlJst;
            // An item missing from the model or without a formula is typed as 0, replacing what
            // the cell held.
            tarvo::Decimal amount{0, 4};
            if (!formula.trimmed().isEmpty()) {
                // No resolution is passed (id 0, null date); the year and the column, Executed or
                // Sister, tell the runner what to read.
                const TFormulaResult f = TFormulaRunner::Run(own ? conn : *sister, id, formula, {0, QDate(), y},
                                                             own ? TFormulaColumn::Executed : TFormulaColumn::Sister);
                if (!f.ok) {
                    model = before;
                    return {false, f.error};
                }
                amount = f.value;
            }
            try {
                model.TypeStartingValue(TStartingRow(r), y, amount);
            } catch (const tarvo::DecimalRangeError& e) {
                model = before;
                return {false, e.text()};
            }
        }
    }
    // A notice, not a failure: `ok` stays true and the own year's values are kept.
    if (!sister)
        return {true, QStringLiteral("Nie wskazano bazy danych programu księgowego. Wartości za lata %1 i %2 należy wpisać ręcznie.")
                           .arg(first - 3)
                           .arg(first - 2)};
    return {};
}

}  // namespace tarvo::multiyear
