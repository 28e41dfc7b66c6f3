#pragma once
// Amounts of the loaded version taken from the budget by the items' stored formulas: a year of
// the horizon from the plan (the first year as of the current budget resolution, a later year as
// of that year's budget project) and the starting values of the years before the horizon from the
// executed plans (the own database for the year just before, the sister accounting database for
// the two older ones). Results go in through the model's editing rules, so sums, indicators and
// computed items follow; nothing is saved. A failing formula restores every value of the fetch.

#include "multiyear/forecast/ForecastModel.h"

#include <QDate>
#include <QString>
#include <utility>
#include <vector>

namespace tarvo::db {
class Connection;
}

namespace tarvo::multiyear {

inline const QString kFetchFailed = QStringLiteral("Wystąpił błąd w czasie pobierania danych.");

// The resolution a year's plan is read as of; id 0 when the year has none.
struct TPlanResolution {
    int id = 0;
    QDate dataU;
    int forecast = 0;  // the forecast resolution in front: the limit items read the split as at it
};
// For the first year the current budget resolution; for a later year the earliest budget project
// (TYPSPR 'PB', PODTYP 8) of that year, by DATA_U and KOLEJ_U. The forecast resolution stays.
TPlanResolution PlanResolutionOf(db::Connection& conn, int year, int firstYear, const TPlanResolution& current);

struct TFetchResult {
    bool ok = true;
    QString message;  // for the caller to show: the failing formula's message, or a notice when ok
};

// "Pobierz dane budżetowe": every manual item with a plan formula gets its amount of `year`
// (0 when the year has no resolution); after the first year its indicator is first reset to the
// default. `derive` derives the indicators from the fetched amounts.
TFetchResult FetchBudgetValues(db::Connection& conn, TForecastModel& model, int year, const TPlanResolution& current,
                               bool derive);

// Re-runs an item's plan formula for the years from `from` to `to` and takes over each result that
// differs from the model (indicators derived): the amounts kept from the limits of the multi-year
// tasks when an editable version is opened.
TFetchResult RefreshItemFromFormula(db::Connection& conn, TForecastModel& model, const QString& id, int from, int to,
                                    const TPlanResolution& current);

// The items kept from the limits of the multi-year tasks (B150 and J110) refreshed from their
// formulas over the horizon, as an editable version is opened; an item whose formula fails keeps
// its amounts and its message is given (the other item is refreshed all the same).
TFetchResult RefreshLimitItems(db::Connection& conn, TForecastModel& model, const TPlanResolution& current);

// The limit items' formula results of a refresh, by item and year of the horizon, for a second
// refresh of the same model in the same transaction when nothing the formulas read has been
// written since: it takes the results over again without running the formulas (each formula reads
// the year's plan; a new copy of a version refreshes twice, before and after its projection).
struct TLimitFormulaResults {
    struct Item {
        QString id;
        std::vector<tarvo::Decimal> values;  // from the model's first year on
        QString error;                       // the first failure's message (not empty once one failed)
    };
    bool filled = false;
    std::vector<Item> items;
};

// As above, each year's formulas of both items run together; with `results` empty it runs the
// formulas and keeps their results there, with `results` filled it takes those over instead of
// running them again.
TFetchResult RefreshLimitItems(db::Connection& conn, TForecastModel& model, const TPlanResolution& current,
                               TLimitFormulaResults& results);

// "Pobierz dane" of the starting values: the year before the horizon by SQLTARVO on the own
// database, the two older years by SQLJST on `sister` when given. Without a sister database the
// two older years stay as they are and `message` says so: "Nie wskazano bazy danych programu
// księgowego. Wartości za lata <first-3> i <first-2> należy wpisać ręcznie."
TFetchResult FetchStartingValues(db::Connection& conn, db::Connection* sister, TForecastModel& model);

}  // namespace tarvo::multiyear
