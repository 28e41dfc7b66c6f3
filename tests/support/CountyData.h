#pragma once
// A generated county for benchmarks and volume tests: budget units of two types, the budget year
// and the year before, the classification they use, the groups of current revenue and
// expenditure, tasks, financing sources, and the resolutions of the year with their unit plan
// versions (positions and their financing rows) and the organ versions that link them.
// Rows are written through prepared statements with bound values, committed in batches.
//
// Building a county of benchmark size takes a while, so CachedCounty() keeps the finished
// database in the build folder (one file per set of options and schema version) with a manifest
// of its keys; callers copy the file (TestDatabase(county.path)) before they write to it. Each
// size is its own file, built the first time a run asks for it.
// The county starts from a bare copy of the template: do not seed SeedDictionaries() beside it
// (both add the unit types JB and ZB).

#include <QDate>
#include <QString>
#include <vector>

namespace tarvo::db {
class Connection;
}

namespace tarvo::test {

// The number of units of a county unless a spec says otherwise: $TARVO_COUNTY_UNITS when it holds
// a positive number (the benchmarks' size knob: 600 for the large county), else 60.
int DefaultCountyUnits();

struct CountySpec {
    QString rokb = QStringLiteral("2026");
    int units = DefaultCountyUnits();  // every tenth (from the tenth) of type ZB, which has BUDZET 1
    int tasksPerUnit = 20;        // expenditure tasks of each unit
    int positionsPerUnit = 5000;  // positions of each unit's plan under the budget resolution
    int changeResolutions = 3;    // adopted 'KP' resolutions after the budget resolution
    int changesPerUnit = 250;     // positions of each unit's plan under a change resolution
    bool openChange = true;       // one more 'KP', open, with final unit plans and a final organ version
    bool lastYear = true;         // the year before with its adopted budget (the same positions, 95%)
    bool sources = true;          // a financing row (PB_ZADANIA_K) for every position with a task
    int requestsPerUnit = 0;       // budget-change requests of each unit (one version each), tied to no resolution
    int positionsPerRequest = 250; // signed changes of a request's version, spread over the unit's plan
    bool forecast = false;         // each year's forecast resolutions: an adopted 'PW' (20 January) and a project (1 November)
    // Multi-year tasks: the first this many tasks of the units (in unit order) take a forecast type
    // and a second version; five forecast resolutions of the year (see County::multiYear) change
    // their limits for six years from the year by each of the three sources, the split of those
    // limits over the two paragraph groups follows, and each has costs incurred by source in the
    // three years before. Their plan positions keep their financing rows.
    int multiYearTasks = 0;
    int chainTasksOfFirstUnit = 0; // the first unit's task positions spread over this many tasks of its own, each in a
                                   // chain of three (task, one of a tenth as many parents, one of a hundredth as many grandparents)
    int financingRowsPerPosition = 1;  // financing rows of every position with a task, each of another source
    // EU projects (PB_ZADANIA_UE) on the seeded structural-funds items below the roots, and the first
    // euTasks tasks (in unit order) spread over them in turn. Each such task has limits (PB_ZADANIA_K,
    // IDD 0) for euYears years from the budget year by every source: a 'P' row of the budget
    // resolution and a 'Z' row of each adopted change, and by every source a 'U' row (costs
    // incurred) of each of the three years before.
    int euProjects = 0;
    int euTasks = 0;
    int euYears = 0;

    // Names the cached file; every option is part of it.
    QString key() const;
};

struct CountyResolution {
    int id = 0;  // 0: not generated
    QString rokb{};
    QString typspr{};
    int status = 9;
    QDate dataU{};  // DATA_UOD is the same day
    int kolejU = 1;
    int organVersion = 0;         // PB_BUDZET_O: 9 for an adopted resolution, 0 for the open one
    std::vector<int> unitPlans{};  // PB_BUDZET_J, one per unit in the order of County::units
};

struct County {
    CountySpec spec{};
    QString path{};              // the database file (in the cache: copy before writing)
    std::vector<int> units{};    // PB_S_JB ids in KOD_JB order ("JB001", ...)
    std::vector<QString> unitTypes{};
    std::vector<int> sources{};  // PB_S_ZRFIN ids of the financing sources
    int groupCurrentExpenditure = 0;  // PB_S_GRUPY_PAR_X, KOD_0 'B000'
    int groupCurrentRevenue = 0;      // KOD_0 'DB00'
    CountyResolution lastYearBudget{};
    CountyResolution budget{};
    std::vector<CountyResolution> changes{};  // adopted, in their order
    CountyResolution openChange{};
    std::vector<int> requestVersions{};  // PB_WNIOSEK_J, requestsPerUnit per unit in unit order
    std::vector<CountyResolution> forecasts{};  // 'PW' without plans: last year's adopted and project, then the year's
    std::vector<CountyResolution> multiYear{};  // the limit changes' resolutions: 'PW' and 'KW', the last one open
    std::vector<int> multiYearTasks{};          // ID_ZADANIA of the multi-year tasks
    std::vector<int> euProjects{};              // ID_UE of the EU projects
    std::vector<int> euTasks{};                 // ID_ZADANIA of the tasks of EU projects

    // Every resolution generated, in the order of the year (last year's first).
    std::vector<const CountyResolution*> resolutions() const;
    std::vector<int> unitPlansOf(int idUchwaly) const;
};

// Writes a county into the (otherwise bare) database of `conn`; commits as it goes.
County BuildCounty(db::Connection& conn, const CountySpec& spec);

// The county of `spec` in the build folder's cache ($TARVO_COUNTY_DIR overrides the folder),
// built from the template database on first use; several processes may ask at once.
const County& CachedCounty(const CountySpec& spec = {});

}  // namespace tarvo::test
