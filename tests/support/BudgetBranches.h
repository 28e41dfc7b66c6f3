#pragma once
// Every branch that figures went wrong on before, together on one database: the demo commune of
// `tarvo-db create --demo` with, added here,
// - its year 2026 carried further: two changes adopted on one date (told apart by KOLEJ_U; the
//   office's investment tasks in both), a third change in front (open, in force from 1 July) whose
//   working organ version stands beside an archived one that links a unit plan, and a later change
//   still open whose unit plan is already adopted (it counts nowhere as at the third); a unit of a
//   type of its own liquidated at the end of June with its plans and its schedule; a task renamed
//   and one moved to another unit from the third change's day of effect; a request included in the
//   third change; zero positions; a transfer from the welfare centre that pays lines of its own
//   demand and of the office's, and one on the same lines not approved yet; the liquidated unit's part of the expected execution; an open
//   multi-year request of the office for 2027 that changes the road's financing (the road runs from
//   1 March 2025 to 31 October 2028); a unit
//   created on 1 July with its plan adopted by a change of 9 July and its own operator, and two
//   units that miss the year by a day (ceased on its eve, created the day after it);
// - adopted changes on the boundary days of the dates figures are taken at: the third change's
//   own date (after it in the day's order), the day before its day of effect, that day (its order
//   on the day not before the third's) and the day after; the expected execution's day and the day after; the office's change of the day
//   before holds income and expenditure of one paragraph number (231) in one chapter, its change
//   of the expected execution's day a working version beside the adopted one; paragraph 430 in the
//   salaries' print group (WYN) until the day before the third's day of effect;
// - second-generation schedules beside the demo's (of the March change): the liquidated unit's
//   for that change and as of January; as of a date, the welfare centre's on the organ schedule's
//   day (an approved and a working version) and the day after, the office's of 1 July and the
//   kindergarten's of February, which the March change's schedule comes after;
// - the analysis branches (tests/support/AnalysisBranches.h) in 2009-2011 on two units of their own;
// - the multi-year branches (tests/support/MultiYearBranches.h) in 2012 on the office (its street
//   undertaking moving to the first school).
// Every row is committed.

#include "support/AnalysisBranches.h"
#include "support/MultiYearBranches.h"

#include <QDate>
#include <QString>

namespace tarvo::db {
class Connection;
}

namespace tarvo::test {

struct BudgetBranches {
    QString rokb = QStringLiteral("2026");
    // The demo's units and resolutions of 2026.
    int ug = 0, sp1 = 0, sp2 = 0, prz = 0, gops = 0, gok = 0;
    int budget = 0, march = 0;  // XXI/145/2025, XXV/171/2026
    // The unit liquidated on 30 June (type "GK", alone of its type) and its task.
    int zgk = 0, zgkTask = 0;
    // Two changes of 21 May (KOLEJ_U 1 and 2); the third, open, in front (DATA_UOD 1 July); the later open one.
    int mayFirst = 0, maySecond = 0, third = 0, later = 0;
    QDate thirdEffect = QDate(2026, 7, 1);
    // The third change's organ versions: the working one (version 2) and the archived one (version 1).
    int thirdOrgan = 0, thirdOrganArchived = 0;
    // Unit plans of the third change: the office's (a zero position of a paragraph it never planned),
    // the welfare centre's (with the included request) and the school's that only the archived
    // organ version links.
    int thirdUg = 0, thirdGops = 0, thirdSp2 = 0;
    // The included request of the welfare centre and its version.
    int request = 0, requestVersion = 0;
    // ODPADY renamed, PROMO moved to GOK, from the third change's day of effect.
    int taskRenamed = 0, taskMoved = 0;
    // July: the demands of the office and the welfare centre, the lines and the transfer that pays both.
    int demandUg = 0, demandGops = 0, lineUg = 0, lineGops = 0, transfer = 0;
    int pwyk = 0;  // the demo's expected execution of 2026
    // The unit created on 1 July (ZOS, type "OS"), its task, the change of 9 July (adopted, its
    // schedules not) with the organ version that links the unit's adopted plan (80114: §4010
    // 60 000 and §4210 20 000 of expenditure, §0970 5 000 of income), and its operator "OPZOS":
    // every function that does not group units (not the all-units rights), read and write on ZOS
    // and on the unit that ceased before the year (ZLK, his former unit), which no list of 2026 offers.
    int zos = 0, zosTask = 0, zosChange = 0, zosOrgan = 0, zosPlan = 0, zosOperator = 0;
    QDate zosCreated = QDate(2026, 7, 1);
    // Units that miss 2026 by one day: ceased on 31 December 2025, created on 1 January 2027.
    int ceasedBefore = 0, createdAfter = 0;

    QDate pwykDay = QDate(2026, 10, 31);

    // Adopted changes on the boundary days: the third's date after it (KOLEJ_U 2); 30 June, 1 July
    // (KOLEJ_U 1, as the third's), 2 July; 31 October (the office's plan adopted, and a working
    // version of it), 1 November.
    int sameDayAfter = 0, dayBefore = 0, onDay = 0, dayAfter = 0, onPwykDay = 0, afterPwykDay = 0;
    int onPwykDayWorking = 0;
    // The second-generation schedules added (their approved versions): the liquidated unit's of
    // the March change; as of a date, the welfare centre's on the organ schedule's day and the
    // day after.
    QDate scheduleDay = QDate(2026, 10, 31);
    int zgkSchedule = 0, gopsOnDay = 0, gopsAfterDay = 0;

    // The office's open multi-year request of 2027 and the road (DR-ZLD) it changes.
    int wpfRequest = 0, road = 0;

    AnalysisBranches analysis;   // 2009-2011
    int analysisUnitA = 0, analysisUnitB = 0;
    MultiYearBranches multiYear;  // 2012
};

// Adds the branches to the demo commune the connection is attached to.
BudgetBranches BuildBudgetBranches(db::Connection& conn);

// The keys as "name=value" lines, kept beside a database built once and read back by every test
// that copies it.
QString BudgetBranchesManifest(const BudgetBranches& b);
BudgetBranches BudgetBranchesFromManifest(const QString& text);

}  // namespace tarvo::test
