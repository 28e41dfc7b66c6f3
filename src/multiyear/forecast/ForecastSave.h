#pragma once
// Writes a loaded forecast version back: for every manual item its amounts of the horizon and its
// indicators of the years after the first (one row per year, the item's other rows removed), the
// starting values of the three years before the horizon and the debt at the end of the year
// before. One transaction with bound values; the version's row is locked and re-read first, so a
// version approved or moved on at another desk meanwhile is not overwritten.
// Another desk may have saved the same version since the load: only the cells whose value here
// differs from the stored row as loaded are written, through data::LoadedRows with the loaded
// value in the WHERE; a cell changed or removed there meanwhile that this save would write
// refuses the whole save ("Modyfikacja rekordu niemozliwa! ...") and the edits stay.

#include "multiyear/forecast/ForecastModel.h"

#include <QString>

namespace tarvo::db {
class Connection;
}

namespace tarvo::multiyear {

inline const QString kForecastSaveFailed =
    QStringLiteral("Wystąpił błąd w czasie zapisywania danych. Zmiany nie zostały zapisane do bazy danych. ");
inline const QString kForecastStateChanged =
    QStringLiteral("Wersja prognozy została w międzyczasie zatwierdzona lub zmieniła status. Zmiany nie zostały zapisane.");

struct TForecastSaveResult {
    enum class Status { Ok, StateChanged, Locked, RowsChanged, Error };
    Status status = Status::Ok;
    QString text;  // for the user: the state message, the shared lock or changed-rows message, or the failure with the database's text
    bool ok() const { return status == Status::Ok; }
};

// Saves `model` as version `idWpfProg`: committed on success, after which the model is read back
// from the database, so that it holds what is stored (with what other desks committed to cells
// this save did not write, and the sums and computed items over it) and is unchanged; rolled back
// otherwise (the model keeps its edits). Nothing of the connection's transaction before the
// call may be pending: the save commits or rolls back the connection.
TForecastSaveResult SaveForecast(db::Connection& conn, int idWpfProg, TForecastModel& model);
// The writes of a save inside the caller's transaction (the creation of a version), over the rows
// the model was loaded with; throws db::DbError (data::DataError when a row changed meanwhile).
void SaveForecastRows(db::Connection& conn, int idWpfProg, const TForecastModel& model);

}  // namespace tarvo::multiyear
