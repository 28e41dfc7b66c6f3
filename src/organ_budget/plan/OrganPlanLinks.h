#pragma once
// Whether an organ plan version still counts what it was computed from. The organ computes its
// version from chosen unit plan versions; a unit version archived since, or sent back to working
// because the unit (by hand or by an imported plan) made another version final, is no longer the
// unit's plan: adopting the organ's version, or writing it as a Bestia document, would take the
// plan nobody stands by and leave the unit's final one out. The organ has to compute its plan again.

#include <QString>
#include <QStringList>

namespace tarvo::db {
class Connection;
}

namespace tarvo::organ_budget {

struct TStaleLinks {
    QStringList archived;  // "JB02 - wersja 1"
    QStringList replaced;  // "JB02 - wersja 1 (wersja ostateczna: 3)"
    bool empty() const { return archived.isEmpty() && replaced.isEmpty(); }
};
// The unit versions the organ version `organVersion` (PB_BUDZET_O.IDSPRAW) links that are archived,
// or working while their unit has a final version of the same resolution the organ version does not
// link. With `lock` the linked unit versions are taken first, so that none changes while the
// caller goes on in its transaction.
TStaleLinks StaleUnitLinks(db::Connection& c, int organVersion, bool lock);

// The final version links a unit plan version archived since: the plan computed and checked is not
// what would be adopted. %1: the versions, one a line.
inline const QString kArchivedPlansLinked =
    QStringLiteral("Wersja ostateczna budżetu organu zawiera archiwalne wersje planów jednostek:\n%1\n"
                   "Uchwalenie niemożliwe !!!\nProszę wskazać inne wersje planów tych jednostek w module [budżet organu]");
// The final version links a unit version that is no longer the unit's final one. %1: the versions.
inline const QString kReplacedPlansLinked =
    QStringLiteral("Wersja ostateczna budżetu organu została policzona z wersji planów jednostek, które nie są już ich wersjami ostatecznymi:\n%1\n"
                   "Uchwalenie niemożliwe !!!\nPlan organu należy policzyć ponownie: proszę wskazać obecne wersje ostateczne planów tych"
                   " jednostek w module [budżet organu]");
// The refusal of adopting (or writing) an organ version with stale links: the archived ones first.
QString StaleLinksRefusal(const TStaleLinks& stale);

}  // namespace tarvo::organ_budget
