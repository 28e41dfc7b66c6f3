#pragma once
// The rules a unit plan version's state follows wherever it changes: in the plan window by hand or
// by an import that stores a version with the status its file carries.
// - The organ versions that count a unit version: an adopted or final one keeps it out of the
//   archive, a working one is asked about first (the organ then has to choose another version).
// - What storing a version of a status asks of the operator: an approval date the window's approval
//   right of its column, making final a resolution not yet adopted; both the unit's write level.
// - The positions whose section, chapter or paragraph the year no longer holds, named one a line
//   ("Wydatki 801 80101 4210: nieważny paragraf").

#include "core/signin/Rights.h"
#include "unit_budget/plan/BudzetJRights.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tarvo::db {
class Connection;
}

namespace tarvo::unit_budget {

// The organ versions (their WERSJA) that link a unit plan version, by their status.
struct TOrganLinks {
    std::vector<int> adopted, finals, working;
    bool empty() const { return adopted.empty() && finals.empty() && working.empty(); }
};
TOrganLinks OrganVersionsLinking(db::Connection& c, int unitVersion);

enum class TArchiveVerdict { Free, Ask, Refused };
// An adopted or final organ version counts the version: it is never archived; a working one: asked.
TArchiveVerdict ArchiveVerdict(const TOrganLinks& links);
// "1, 3": the version numbers as the messages list them.
QString VersionNumbers(const std::vector<int>& versions);

// What storing a version of a status asks, by the plan window's own states for approving and
// making final a working version under the resolution `r`.
struct TVersionStoreVerdict {
    QString approvalRight;   // the right the window asks to approve a version under `r` ("P_BJz")
    QString newVersionRight; // the right "Nowa wersja" asks under `r` ("P_BJn")
    bool asWorking = false;   // a final version the state keeps from being final: stored as working
};
// `level` answers the operator's right levels, `unitLevel` is his level of the unit.
TVersionStoreVerdict VersionStoreVerdict(const TResolutionFacts& r, const std::function<core::TRightLevel(const QString&)>& level,
                                         core::TRightLevel unitLevel, int status);
// The resolution's facts as the plan window reads them.
TResolutionFacts ReadResolutionFacts(db::Connection& c, int resolution);

// A position's classification (a flow letter and its codes).
struct TClassifiedPosition {
    QString flow, dzial, rozdzial, par, par4;
};
// The positions whose section, chapter or paragraph is not valid on `date`, one line each in the
// order given; a paragraph is looked up among those of its flow.
QStringList ClassificationNotValid(db::Connection& c, const std::vector<TClassifiedPosition>& positions, const QDate& date);

}  // namespace tarvo::unit_budget
