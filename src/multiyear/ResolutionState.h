#pragma once
// What the multi-year saves that write under the current resolution (limits, the investment
// plan's costs, limits and group split) share: the resolution must still be open when they write,
// not only when their window read it.

#include "platform/data/RowState.h"

#include <QString>

namespace tarvo::multiyear {

inline const QString kResolutionClosedForSave = QStringLiteral(
    "Uchwała nie jest już otwarta: inny użytkownik w międzyczasie zmienił jej stan.\n"
    "Zmian nie zapisano; pozostają na ekranie.");

// The resolution's row locked and read again in the save's transaction (in PB_UCHWALY_N, the
// table behind the view PB_UCHWALY: a view's rows cannot be locked); refused (data::StateChanged,
// kResolutionClosedForSave) unless its STATUS is still 1 (open).
inline void RequireResolutionOpen(db::Connection& conn, int idUchwaly)
{
    data::RequireRowState(conn, QStringLiteral("PB_UCHWALY_N"), {QStringLiteral("ID_UCHWALY")}, {idUchwaly}, {QStringLiteral("STATUS")},
                          [](const QVariantMap& row) { return row.value(QStringLiteral("STATUS")).toInt() == 1; },
                          kResolutionClosedForSave);
}

}  // namespace tarvo::multiyear
