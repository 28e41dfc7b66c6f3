#pragma once
// The forecast versions of a resolution and their workflow, each operation one transaction: a new
// version (empty, or a copy of the adopted forecast of the copy source, loaded, optionally
// fetched and recalculated and saved before the one commit), and the steps approve, verify,
// include, exclude, reject and archive. Every step's UPDATE names the state it expects, so a
// version moved on at another desk meanwhile is refused with "Stan wersji zmienił się w
// międzyczasie."; the inclusion runs under a lock of the resolution's row, so two desks cannot
// adopt two versions of one resolution.

#include "multiyear/forecast/ForecastFetch.h"
#include "multiyear/forecast/ForecastModel.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace tarvo::db {
class Connection;
}

namespace tarvo::multiyear {

inline const QString kForecastCreateFailed = QStringLiteral("Wystąpił błąd w czasie tworzenia nowej prognozy. ");

enum class TWpfStep { Approve, Verify, Include, Exclude, Reject, Archive };
// The question each step asks before it runs.
QString WpfStepQuestion(TWpfStep step);

struct TWpfResult {
    bool ok = false;
    QString message;  // for the user when not ok
    int id = 0;       // the new version's ID_WPF_PROG
};

// Runs a step on version `idWpfProg` of resolution `idUchwaly` for operator `userId` on `today`.
TWpfResult RunWpfStep(db::Connection& conn, TWpfStep step, int idUchwaly, int idWpfProg, int userId, const QDate& today);

struct TNewWpf {
    int idUchwaly = 0;
    QString rok;       // the budget year, also the first year of the horizon
    QString nr;
    QString rokDo;
    int userId = 0;
    QDate today;
    int copySource = 0;        // the adopted forecast resolution to copy from; 0: an empty version
    bool recalculate = false;  // with a copy: fetch the first year and project every later year
    TPlanResolution current;   // the current budget resolution, for the fetch
};
// Creates the version (numbered one above the resolution's highest WERSJA); with a copy source
// also its rows, and saves the copy after the recalculation. Refused while the resolution holds
// an adopted version. `items` are the dictionary rows the copy and the recalculation use.
TWpfResult CreateWpfVersion(db::Connection& conn, const TNewWpf& v, const std::vector<TWpfItem>& items);

}  // namespace tarvo::multiyear
