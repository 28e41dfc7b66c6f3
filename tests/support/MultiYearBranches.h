#pragma once
// The branches of the multi-year plan that figures went wrong on, in one small budget year 2012:
// the forecast's resolutions with a third change (R, open) after two adopted ones, a change started
// the same day as R and adopted, and a later change still open (started after R, it must count
// nowhere); the budget's resolutions of the year with its current change started the same day as
// R; a road undertaking with limits by source, task limits and a split into paragraph groups under
// every one of them, costs incurred, a unit plan of the year financing it and a request included
// in R beside one still open; and a thermal upgrade whose current version cuts its period to 2013
// while its limits of 2014 stay behind. Both tasks carry one EU project, the road also other funds
// (origin 3) in the budget year and after it. A street undertaking moves from the unit to a second
// unit from 1 March: the first unit's adopted plan of the year finances it (beside an archived
// version of that plan), the second unit's final plan of the open change adds to it (beside a
// working version). Every row is committed.

#include <QDate>
#include <QString>

namespace tarvo::db {
class Connection;
}

namespace tarvo::test {

struct MultiYearBranches {
    QString rokb = QStringLiteral("2012");
    // The forecast's resolutions (PW, KW): last year's adopted forecast, two adopted changes, R
    // (the third, open), one adopted change started the same day as R, one started after R (open).
    int pw0 = 0, kw1 = 0, kw2 = 0, r = 0, sameDay = 0, later = 0;
    // The budget's resolutions (PB, KP): the adopted budget and its change started with R (open).
    int pb0 = 0, kp = 0;
    int bg = 0, ue = 0;                 // financing sources
    int typInw = 0, typUe = 0;          // the seeded WPF types "zad.inw." and "ue"
    int groupCapital = 0, groupCurrent = 0;  // WPF paragraph groups M000 "Wydatki majątkowe", B000 "Wydatki bieżące"
    int project = 0;                    // the EU project of both tasks
    int road = 0, termo = 0;            // the road undertaking, the thermal upgrade (period cut)
    int included = 0, open = 0;         // the requests on the road: included in R, open and approved
    int unitPlan = 0;                   // the unit's adopted plan of 2012 financing the road
    int forecast = 0;                   // the open forecast version of 2012-2014 under R
    int wfos = 0;                       // the financing source of other funds (origin 3)
    // The street undertaking DR-2, of the unit until 29 February and of `movedTo` from 1 March;
    // the second unit's final plan of the budget's change (KP) financing it.
    int moved = 0, movedTo = 0, movedToPlan = 0;
    QDate movedFrom = QDate(2012, 3, 1);
};

// Seeds the branches for the unit `idJb` (its own parent) and the unit `idJb2` the street
// undertaking moves to, and returns their keys. The financing sources BG, UE and WFOS and the
// groups M000 and B000 are the database's own where it has them; sources made here take the
// origins 1, 2 and 3.
MultiYearBranches SeedMultiYearBranches(db::Connection& conn, int idJb, int idJb2);

}  // namespace tarvo::test
