#pragma once
// The datasets of a plan file, filled from the database for one unit: `FillExportTables` reads
// every source for the way of choosing the export window decided (all plans of a resolution, the
// chosen versions, or the versions an organ version of a budget resolution includes), and
// `CopyExportTables` turns those rows into the file's tables by the copy rules (archived versions
// left out, the resolution's date and number on every version, a sourceless position written once
// per financing row of its own and then itself, this installation's sender id on the unit).
//
// Lists of versions, tasks and resolutions travel as bound parameters in chunks, never as text;
// the task list holds each task once. Nothing is written to the database; a statement that fails
// gives its database text and leaves no tables to write.

#include "exchange/codec/ExchangeTable.h"
#include "exchange/codec/PlanFile.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace tarvo::db {
class Connection;
}
namespace tarvo::core {
class TdtmMain;
}

namespace tarvo::exchange {

class TXMLDataset;

enum class TPlanExportCase {
    AllPlans,          // "Wszystkie plany" under a resolution that is not the budget's
    ChosenPlans,       // "Wybrany plan" under such a resolution: the ticked versions
    BudgetResolution,  // the budget resolution: the versions linked to its organ versions
};
// The case for the scope and the current resolution's subtype.
TPlanExportCase PlanExportCaseOf(bool allPlans, int podtyp);

// The current resolution as the export needs it.
struct TPlanExportResolution {
    int id = 0;
    QDate dataU;
    QString rokb;
    int podtyp = 0;
    QString nrU;
};
// The date the task versions are taken at: the later of the resolution's date and 1 January of
// its budget year.
QDate TaskVersionDate(const TPlanExportResolution& r);

// The current resolution of the main module (the current row of its resolution list).
TPlanExportResolution CurrentPlanExportResolution(core::TdtmMain& dm);
// The plan header as the export window fills it when it opens: the current year and resolution,
// the signed-in user's login, the moment and the schema version.
TPlanHeader PlanHeaderOf(core::TdtmMain& dm, int jb, const QString& login, const QDateTime& now);

struct TPlanExportSettings {
    TPlanExportCase exportCase = TPlanExportCase::ChosenPlans;
    TPlanExportResolution resolution;
    QString rok;                // the header's budget year
    int headerJb = 0;           // the header's unit: the unit of a call with unit 0
    std::vector<int> versions;  // the ticked versions (chosen plans)
    bool ekspZadBestia = false; // [Settings] Eksp_zad_bestia
    int senderId = 0;           // this installation's sender id
    bool tasksOnly = false;     // the organ's Bestia document: the copy stops after the tasks
};

// What a position's task says of its kind, for the position's computed fields.
struct TPositionTask {
    QString kod0;  // KOD_0 of the task's statutory group
    QString typPg; // the task's TYP_PG
};
struct TPositionKind {
    QString rodzZad;
    QString rZadBest;
    QString typPg;
    QString tPgBest;
    bool operator==(const TPositionKind&) const = default;
};
// The computed fields of a position (also the plan's Bestia document's).
TPositionKind PositionKindOf(const std::optional<TPositionTask>& task, const QString& przeplyw, const QString& par,
                             bool ekspZadBestia);
// R_ZAD_BEST of an income paragraph by the revenue-paragraph table ("Wlasne" when not listed).
QString RevenueParagraphKind(const QString& par);

class TPlanExportBuilder {
public:
    TPlanExportBuilder(db::Connection& conn, TPlanExportSettings settings);

    // Reads every source of `unit` (0: the header's unit). The database's text when a statement
    // failed (then nothing is left to copy).
    std::optional<QString> FillExportTables(int unit);
    // Empties the file tables and fills them from what FillExportTables read; an error text when
    // nothing was read.
    std::optional<QString> CopyExportTables();

    // The file tables by slot (slot 0, the header, is the wizard's; slot 9 stays empty).
    TExchangeTable& FileTable(int slot) { return file_[size_t(slot)]; }
    const TExchangeTable& FileTable(int slot) const { return file_[size_t(slot)]; }
    // Assigns the file tables (and `header`) to their slots of `xml`.
    void AssignTo(TXMLDataset& xml, TExchangeTable* header);

    // Called with every statement the fill runs, before it runs (the dataset's slot, -1 for the
    // statements that feed no dataset): what a yardstick runs to compare.
    std::function<void(int slot, const QString& sql, const QVariantMap& params)> OnStatement;

    // The task list of the last fill: each task once, in the order first met.
    const std::vector<int>& TaskList() const { return tasks_; }
    int Unit() const { return unit_; }
    const TPlanExportSettings& Settings() const { return settings_; }

private:
    void fill();
    void readInto(int slot, const QString& select, const QVariantMap& params);
    QString cols(int slot, const QString& alias) const;
    QString inVersions(const QString& column, QVariantMap& params) const;
    QString inResolutions(const QString& column, QVariantMap& params) const;
    void buildTaskList(const QVariantMap& base);
    void computePositionKinds();

    db::Connection& conn_;
    TPlanExportSettings settings_;
    int unit_ = 0;
    bool filled_ = false;
    std::vector<int> tasks_;
    std::vector<int> versions_;  // the versions of the case
    std::vector<int> r2_;        // resolutions of the linked unit versions (budget resolution)
    std::vector<int> sources_;   // the financing sources of the versions and of the unit's tasks
    std::array<TExchangeTable, 15> source_;
    std::array<TExchangeTable, 15> file_;
    QHash<int, std::vector<int>> pairing_;  // IDD of a sourceless position -> ID_ZF of its financing rows
};

}  // namespace tarvo::exchange
