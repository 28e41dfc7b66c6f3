#pragma once
// The rows every test of unit plans and requests starts from, on top of the dictionaries seed
// (SeedDictionaries): the budget year 2011 with its budget resolution (PODTYP 0, an organ version
// linking unit versions), a project resolution (PB, PODTYP 8) and a correction (KP); last year's
// (2010) adopted and final versions; the classification with rows that end or begin around the
// year; tasks of every flow with history rows and a proposal; financing sources; versions with
// positions, financing rows and remarks; requests with versions; last year's expected execution.
// Everything is written by plain SQL through the builders, so it does not depend on the modules
// under test.
//
// The figures below are the ones the tests check; change them only together with those tests.

#include "support/Builders.h"
#include "support/MainModule.h"

#include "core/signin/Rights.h"

#include <memory>
#include <vector>

namespace tarvo::test {

struct UnitPlanSeed {
    DictionarySeed dict;

    // Units (type JB unless noted) and the extra unit type.
    int unitPlan = 0;   // JB10: every kind of version and request below
    int unitOther = 0;  // JB11, type OS: last year only a final version; linked to the organ version
    int unitEmpty = 0;  // JB12: nothing at all
    QString typeOther = QStringLiteral("OS");

    // Resolutions. Last year: dict.resolutionPB (budget, PODTYP 0, no organ version) and
    // lastYearCorrection; this year (2011, current in the tests):
    int lastYearCorrection = 0;  // 2010 KP, 2010-06-10
    int budget = 0;              // 2011 PB, PODTYP 0, 2011-01-20, KOLEJ_U 1, with organVersion
    int project = 0;             // 2011 PB, PODTYP 8, 2010-11-15 (working date raised to 2011-01-01)
    int correction = 0;          // 2011 KP, PODTYP 2, 2011-03-10
    int organVersion = 0;        // PB_BUDZET_O of budget; links projectV1, projectV2 (unitPlan) and otherV1

    // Tasks. All of unitPlan unless noted; DATA_OD 2001-01-01, DATA_DO 2080-12-31 unless noted.
    int taskW = 0;        // W/R, two history rows: "Remonty" to 2010-12-31, "Remonty dróg" from 2011-01-01
    int taskD = 0;        // D/R
    int taskP = 0;        // P/F
    int taskR = 0;        // R/F
    int taskExpired = 0;  // W/R, DATA_DO 2010-06-30: not valid in 2011
    int taskLater = 0;    // W/R, DATA_OD 2011-02-01: not yet valid at 2011-01-20
    int taskOther = 0;    // W/R of unitOther
    int taskProposed = 0; // W/R, its only row proposed in projectV1 (ID_UCHWALY -projectV1)
    int taskUnapproved = 0;  // W/R, its only row proposed in projectV2

    // Financing sources (PB_S_ZRFIN, flow Z).
    int sourceBudget = 0;  // "ZF1", type BG
    int sourceUe = 0;      // "ZF2", type UE

    // Last year's versions (ROK 2010).
    int lastYearAdopted = 0;   // unitPlan, dict.resolutionPB, STATUS 9, WERSJA 1
    int lastYearAdopted2 = 0;  // unitPlan, lastYearCorrection, STATUS 9, WERSJA 1
    int lastYearFinal = 0;     // unitPlan, lastYearCorrection, STATUS 0, WERSJA 2 (must not count as adopted)
    int otherLastYearFinal = 0;  // unitOther, dict.resolutionPB, STATUS 0

    // This year's versions of the project.
    int projectV1 = 0;  // unitPlan, WERSJA 1, STATUS 0 (final), approved 2010-11-20
    int projectV2 = 0;  // unitPlan, WERSJA 2, STATUS 1
    int projectV3 = 0;  // unitPlan, WERSJA 3, STATUS 10 (archived)
    int otherV1 = 0;    // unitOther, WERSJA 1, STATUS 0
    int correctionV1 = 0;  // unitPlan under the correction, STATUS 1: +200 and -150

    // Positions of projectV1 (IDD): the W row carries two financing rows.
    int v1W = 0;     // W 600 60016 4300 taskW 1200.50; sources 700.50 (ZF1) and 500 (ZF2)
    int v1D = 0;     // D 801 80101 0970 no task 300
    int v1P = 0;     // P 952 95200 9520 taskP 5000, ID_ZRFIN ZF1; source 5000 (ZF1)
    int v1Z = 0;     // Z marker of taskProposed, STAT_KONTR N
    // Positions of correctionV1.
    int kPlus = 0;   // W 600 60016 4300 taskW +200
    int kMinus = 0;  // W 801 80101 4210 no task -150

    // Requests of unitPlan in 2011.
    int requestOpen = 0;      // "W/1/2011", STATUS 1, in no resolution, one version with one position
    int requestIncluded = 0;  // "W/2/2011", STATUS 9, included in project, one version
    int requestOpenV1 = 0, requestIncludedV1 = 0;

    // Last year's expected execution of unitPlan (2010-10-31) and an older one (2010-06-30).
    int expectedLatest = 0, expectedOlder = 0;
};

// Writes the rows above (after SeedDictionaries) and commits.
UnitPlanSeed SeedUnitPlan(db::Connection& conn);

// A request of `unit` for the budget year 2011, approved on 2011-01-12 and included in nothing,
// with one final version holding `positions` (their idSpraw is set here); commits.
struct RequestRows {
    int request = 0;
    int version = 0;
    std::vector<int> positions;  // IDD of PB_WNIOSEK_J_POZ, in the order given
};
RequestRows AddApprovedRequest(db::Connection& conn, int unit, const QString& nr, std::vector<PositionSpec> positions);
// A version of `unit`'s plan under `uchwala` for 2011 (its WERSJA, STATUS 1 working) with
// `positions` (their idSpraw set here); its IDSPRAW; commits.
int AddWorkingPlanVersion(db::Connection& conn, int unit, int uchwala, int wersja, std::vector<PositionSpec> positions);

// Last year's plan rows as the seed writes them (versions of STATUS 9 of unitPlan, ROK 2010),
// grouped by classification, task and flow, in the order of the grouping:
//   600 60016 4210 taskExpired W  1000     (the task is not valid in 2011)
//   600 60016 4300 taskW       W  2000.25  (1500.25 in lastYearAdopted + 500 in lastYearAdopted2)
//   801 80101 0970 taskD       D   400
//   801 80101 4210 (no task)   W   300
// The final lastYearFinal adds 600 60016 4300 taskW W 999 that only a load of finals sees.
// Financing rows (ROK/ROKB 2010) on the taskW row of lastYearAdopted: ZF1 1000.25, ZF2 500.

// A signed-in session over the seed: the main data module on the copy with 2011 current and
// the project resolution current, and an operator with every right.
class UnitPlanDbFixture : public MainDbFixture {
protected:
    UnitPlanDbFixture()
    {
        plan = SeedUnitPlan(seed());
        fullRights = AddOperator(seed(), QStringLiteral("JAN"), QByteArray(20, char(0xFF)), QByteArray(20, char(0xFF)));
    }

    // Connects, makes `year` current, makes the resolution `uchwala` current (0: the list's first)
    // and signs `user` in (the operator with every right when 0).
    void start(int uchwala = 0, const QString& year = QStringLiteral("2011"), int user = 0);
    // Moves the main module's resolution list onto `uchwala`; false when it is not in the list.
    bool selectResolution(int uchwala);
    // A value read on a separate attachment (what other workstations see).
    QVariant committed(const QString& sql, const QVariantMap& params = {});

    UnitPlanSeed plan;
    int fullRights = 0;
    std::unique_ptr<core::TdtmMain> dm;
    std::unique_ptr<core::TRights> rights;
};

}  // namespace tarvo::test
