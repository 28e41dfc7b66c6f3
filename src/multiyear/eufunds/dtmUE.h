#pragma once
// The EU projects module: the project register, the tasks of the selected project with their sums,
// and a task's limits under the current resolution (per year and source, with the amount before
// the resolution) and its costs incurred before the budget year.
//
// The register is written through the dictionaries' edit protocol (the key drawn by the insert
// trigger and read back). Limit and incurred-cost rows are written by the routines below, each in
// one transaction of its own that is committed at once: only task-level rows (IDD 0) are ever
// changed, never the financing rows of unit plan positions. A row is changed or deleted through
// data::LoadedRows over its amount as the list read it: a row another desk changed or removed
// since is refused with the changed-rows message, and the list is read again.

#include "core/ErrorLog.h"
#include "multiyear/eufunds/EuProjectRules.h"
#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Decimal.h"

#include <QHash>
#include <functional>
#include <memory>

namespace tarvo::core {
class TdtmMain;
}
namespace tarvo::data {
class LoadedRows;
}

namespace tarvo::multiyear {

class TdtmFundStrukt;

// The budget year and the resolution the module works under.
struct TUeResolution {
    QString rokb;    // the budget year as text
    int idUchwaly = 0;
    QString typSpr;  // "PB" a plan resolution, else a change
    QDate dataRozp;
    bool plan() const { return typSpr.trimmed() == QLatin1String("PB"); }
};

// The sums of one task as the limits page shows them.
struct TUeTaskTotals {
    Decimal incurred;   // costs of the years before the budget year
    Decimal current;    // the current resolution's limit rows ("RAZEM")
    Decimal before;     // the limits before the resolution
    Decimal after;      // current + before ("Planowane limity:")
    Decimal difference; // WARTOSC_K - incurred - after ("Różnica:")
    Decimal total;      // incurred + after ("Łączne koszty finansowe:")
    int firstYear = 0, lastYear = 0;
    bool startsBeforeBudgetYear = false;
    QStringList years, limitYears, incurredYears;  // memLata, memLataEd, memLataEdN
    QString planCaption, incurredCaption;
};

class TdtmUE {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmUE")};
public:
    // Opens the register and the sums for `resolution`; `canWrite` is the user's P_UE 5.
    TdtmUE(core::TdtmMain& main, TdtmFundStrukt& fundStrukt, TUeResolution resolution, bool canWrite);
    ~TdtmUE();
    TdtmUE(const TdtmUE&) = delete;
    TdtmUE& operator=(const TdtmUE&) = delete;

    // The current year and resolution of the main module.
    static TUeResolution CurrentResolution(core::TdtmMain& main);

    data::QueryDataSet qryProjektyUE;  // the register, by KOD
    data::QueryDataSet qryZadaniaUE;   // each task's current version; the selected project's shown
    data::QueryDataSet qryZadaniaKUE;  // the selected task's limits (rows of R and placeholders)
    data::QueryDataSet qryZadaniaKUEu; // the selected task's incurred costs
    data::QueryDataSet qryZadaniaKSum; // limits per year
    data::QueryDataSet qryZadaniaKSumNU; // costs incurred per year before the budget year
    data::QueryDataSet qryPlanJ;       // unit plan versions of the budget year holding the task
    data::QueryDataSet qryZrFin;       // financing sources
    data::MemTable memKlas{QStringLiteral("memKlas")};

    const TUeResolution& Resolution() const { return resolution_; }
    bool CanWrite() const { return canWrite_; }
    // The signed-in user's level of a unit (1 none, 3 read, 5 read and write) and the units his
    // lists offer: the task list shows the tasks of those units. Unset: every unit read and write.
    void SetUnitRights(std::function<int(int unit)> unitLevel, core::TUnitListScope scope);
    // The selected task's limits and costs may be changed: P_UE read and write, and the task's
    // unit written by the user.
    bool TaskWritable() const;

    // The task list's filter (project, unit, year box, unit rights); the list follows at once.
    void SetTaskFilter(TTaskFilter filter);
    const TTaskFilter& TaskFilter() const { return filter_; }
    // The selected project's classification path and its tasks.
    void ProjectScrolled();
    int SelectedTask() const;
    // Reopens the task-dependent datasets and the sums (after every write, on entering a page).
    TUeTaskTotals RefreshTaskTotals();

    // A typed value of a change editor on the current limit row: the row of R edited, or for a
    // placeholder a 'Z' row of R appended. False when refused (its message shown).
    bool ApplyChange(TUeChangeEditor editor, const Decimal& typed);
    // A new limit row of R ('P' under "PB", else 'Z'); false when refused (its message shown).
    bool AddLimit(const QString& rok, int idZf, const Decimal& kwota);
    // The current limit row set to `kwota` (a row of R only).
    bool SetLimitAmount(const Decimal& kwota);
    // The current limit row deleted: a row of R only; a placeholder offers no delete.
    bool DeleteLimit();
    bool CurrentLimitIsPlaceholder() const;
    // The budget year's limits of R replaced by the task's financing in one plan version of R
    // per unit (adopted, else final, else the highest working), in one transaction.
    bool CopyPlanToLimits();

    // Incurred costs: a 'U' row of a year before the budget year under the year's first
    // resolution; refused without one ("Brak uchwał w bieżącym roku budżetowym.").
    bool AddIncurred(const QString& rok, int idZf, const Decimal& kwota, const QDate& data);
    bool DeleteIncurred();

    // The sums of every task, looked up by ID_ZADANIA.
    Decimal PlannedOf(int task) const { return planned_.value(task); }
    Decimal IncurredOf(int task) const { return incurred_.value(task); }
    Decimal BudgetYearLimitOf(int task) const { return budgetYear_.value(task); }

private:
    void setupDataSets();
    // The budget year and the resolution the window's statements are read as at.
    QVariantMap resolutionParams() const;
    void loadSums();
    void openTaskDatasets();
    void fillKlas();
    // Runs `work` in a transaction of its own, committed; DB errors shown with the module's texts,
    // a row changed meanwhile with the changed-rows message.
    bool write(const std::function<void()>& work);
    // The same for the limits written under the current resolution: refused, nothing written,
    // unless the resolution is still open (a limit under an adopted one would change what was
    // adopted).
    bool writeLimits(const std::function<void()>& work);
    // The current row of a list of PB_ZADANIA_K rows (`key` its key) as the list read it.
    std::unique_ptr<data::LoadedRows> currentRow(const data::DataSet& k, QVariantList& key) const;

    core::TdtmMain& main_;
    TdtmFundStrukt& fundStrukt_;
    TUeResolution resolution_;
    bool canWrite_ = false;
    TTaskFilter filter_;
    QHash<int, Decimal> planned_, incurred_, budgetYear_;
};

}  // namespace tarvo::multiyear
