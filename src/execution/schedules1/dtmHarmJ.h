#pragma once
// The data module of the unit schedules (first generation): the unit's plan versions for the
// current resolution, their schedule versions, the plan positions with the lines of the current
// schedule version, and the grouped lines the window edits. Positions whose classification key at
// the database-wide level HKlB is equal form one line; loading sums them into it and saving
// spreads the line's months back over them, in one transaction. The version commands and the
// state of the lines (loaded or saved) live here too, so that tests drive them without a window.

#include "core/ErrorLog.h"
#include "execution/schedules1/HarmJRules.h"
#include "core/signin/Rights.h"
#include "execution/schedules1/HarmSchema.h"
#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

namespace tarvo::core {
class TdtmMain;
class TRights;
}

namespace tarvo::dictionaries {
class TdtmSlwB;
}

namespace tarvo::execution {

// Statuses of a schedule version.
enum THarmJStatus : int { hjFinal = 0, hjWorking = 1, hjAdopted = 9, hjArchived = 10 };
QString HarmJStatusText(int status);
// Statuses of a plan version as the version list names them.
QString BudzetStatusText(int status);

inline const QString kSaveWait = QStringLiteral("Trwa zapisywanie harmonogramu...");
inline const QString kCopyWait = QStringLiteral("Trwa kopiowanie danych...");
inline const QString kSaveValueError = QStringLiteral("Błąd zapisu pozycji harmonogramu (zapis wartości): ");
inline const QString kSaveMissingError = QStringLiteral("Błąd zapisu pozycji harmonogramu (brak pozycji): ");
inline const QString kSaveExternalError = QStringLiteral("Błąd zapisu pozycji harmonogramu (zewnętrzny): ");
// Lines saved into a version another desk approved, adopted or archived meanwhile.
inline const QString kScheduleClosedForSave = QStringLiteral(
    "Wersja harmonogramu nie może być już zmieniana: inny użytkownik w międzyczasie ją zatwierdził, przyjął lub przeniósł do archiwum.\n"
    "Zmian nie zapisano; pozostają na ekranie.");
// Approve, archive or make final asked of a version another desk deleted or archived meanwhile.
inline const QString kVersionClosedForCommand = QStringLiteral(
    "Wersja harmonogramu została w międzyczasie usunięta lub przeniesiona do archiwum przez innego użytkownika.\n"
    "Nic nie zmieniono.");
inline const QString kAskApprove = QStringLiteral("Czy chcesz zatwierdzić ten harmonogram?");
inline const QString kAskArchive = QStringLiteral("Czy chcesz zablokować ten harmonogram i przenieść do archiwum?");
inline const QString kAskFinal = QStringLiteral("Czy chcesz aby ta wersja harmonogramu stała się ostateczną?");

// Flow choices of the window: dochody, wydatki, przychody, rozchody.
inline const QString kFlowLetters = QStringLiteral("DWPR");

class TdtmHarmJ {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmHarmJ")};
public:
    explicit TdtmHarmJ(dictionaries::TdtmSlwB& slwB);
    ~TdtmHarmJ();
    TdtmHarmJ(const TdtmHarmJ&) = delete;
    TdtmHarmJ& operator=(const TdtmHarmJ&) = delete;

    // Opens everything (unit list filter, plan versions, schedule versions, positions, lines).
    void Create();

    dictionaries::TdtmSlwB& SlwB() const { return slwB_; }
    core::TdtmMain& Main() const;

    data::QueryDataSet qryBudzetJ;
    data::QueryDataSet qryHarmJ;
    data::QueryDataSet qryPoz;
    data::MemTable memQryPoz;
    data::QueryDataSet qryPozPB;
    data::QueryDataSet qryPrevJPoz;
    data::QueryDataSet qryGrPar;
    data::QueryDataSet qryParGrp;
    data::QueryDataSet qryGrZad;
    data::QueryDataSet qryS_GrZad;
    // Marks of the multi-record scheme assignment by IDD (an absent entry is unmarked).
    QSet<int> memPoz;

    // ---- The current resolution ----
    int ResolutionId() const { return resolutionId_; }
    bool BudgetResolution() const { return budgetResolution_; }
    // The resolution's schedules are adopted (STATUS_H 9) and it is no budget resolution.
    bool SchedulesAdopted() const { return HarmJSchedulesClosed(statusH_, budgetResolution_); }
    // Every editing operation returns at once in this state.
    bool NoVersions() const;

    // ---- Lists and filters ----
    // "wersja robocza" / "wersja archiwalna" of the box "Pokaż harmonogramy:".
    void SetVersionFilter(bool working, bool archived);
    bool ShowWorking() const { return showWorking_; }
    bool ShowArchived() const { return showArchived_; }
    // The flow choice (0 dochody .. 3 rozchody) filters the lines and the group lists.
    void SetFlow(int flow);
    int Flow() const { return flow_; }
    // The grouping key: PRZEPLYW and the key fields of the HKlB level.
    const QStringList& KeyFields() const { return keyFields_; }
    // Re-reads the positions of the current plan version with the lines of the current version.
    void ReadPositions();

    // ---- Rights ----
    bool VersionEditable();
    bool VersionPanelVisible();
    bool RightIsOne(const QString& code);

    // ---- Lines ----
    void LoadScheduleLines();
    // False when the save failed: its transaction is rolled back and the lines stay loaded.
    bool SaveSchedule();
    bool LinesSaved() const { return linesSaved_; }
    void SetLinesSaved() { linesSaved_ = true; }
    void LoadLinesIfSaved();
    bool SaveLinesIfLoaded();

    // ---- Splitting the current line (and the marked lines) ----
    // Writes the scheme into the target lines (the marked lines of the displayed flow when
    // `marked`, else the current line) and computes their months.
    void GenerateSchema(int schema, int start, int remainder, const TMonthTicks& ticks, bool marked);
    // Computes the current line's months from its cells; false with the message shown when a
    // cell is bad (the months stay).
    bool GenerateValues();
    TCells CurrentCells() const;
    TMonths CurrentMonths() const;
    // A month typed under the manual scheme: its cell becomes "r".
    void SetManualMonth(int month, const Decimal& value);
    // A share typed under the manual scheme: its cell becomes the percent cell.
    void SetManualShare(int month, double percent);

    // ---- Marks ----
    void ToggleMark();
    void MarkAll(bool on);
    // Marks (or unmarks) the displayed lines whose paragraph is in the paragraph group, or whose
    // task is in the task group.
    void MarkParagraphGroup(int idGrpar, bool on);
    void MarkTaskGroup(int idGrz, bool on);

    // ---- Version commands (each one committed transaction; false when refused or failed) ----
    bool NewVersion();
    bool CopyVersion();
    bool ApproveVersion();
    bool ArchiveVersion();
    bool MakeFinalVersion();
    // Deletes the current version with its lines.
    bool DeleteVersion();
    // The number a new version gets: 1 + the highest number of every version of the plan version.
    int NextVersionNumber();

    // The print lines: one row per grouped line of every flow.
    void FillPrintLines(data::MemTable& memHarmJPoz);

    // Why the unit list came out empty: no unit of the year, or none the user may open.
    QString EmptyUnitsMessage();

    // The window's hooks.
    std::function<void()> UpdateButtons;
    std::function<void()> VersionChanged;

private:
    // The signed-in user writes the current unit (its unit level is 5); without rights every unit.
    bool unitWritable();
    void setupDataSets();
    void setupLineFields(data::DataSet& ds, bool lookups);
    void applyLineDefaults(data::DataSet& ds);
    void installUnitFilter();
    bool unitListed(data::DataSet& d);
    void chooseCurrentPlan();
    void readPositionsPB();
    QString lineKey(const data::DataSet& ds, int row) const;
    QString positionText(const data::DataSet& ds, int row) const;
    int insertVersion();
    // `irreversible`: "Nie" is the question's default (an approval).
    bool changeVersion(const QString& question, const QString& set, bool irreversible = false);
    bool versionCommand(const std::function<void()>& work);
    void requireOpenVersion(int id);
    bool currentVersionArchived();
    int currentVersionId() const;
    int currentPlanId() const;
    void refreshVersions(int keepId);
    bool linePasses(data::DataSet& d) const;
    bool groupPasses(data::DataSet& d) const;
    void markWhere(const std::function<bool(data::DataSet&)>& test, bool on);
    void writeCellsAndMonths(const TCells& cells, const TMonths& months);

    dictionaries::TdtmSlwB& slwB_;
    core::TdtmMain& main_;
    core::TRights* rights_;
    int resolutionId_ = 0;
    bool budgetResolution_ = false;
    int statusH_ = 1;
    bool showWorking_ = true, showArchived_ = false;
    int flow_ = 0;
    QStringList keyFields_;
    bool linesSaved_ = true;
    std::function<bool(data::DataSet&)> savedUnitFilter_;
    bool unitFilterReplaced_ = false;
    core::TUnitListScope unitScope_ = core::TUnitListScope::Every;
    bool created_ = false;
};

}  // namespace tarvo::execution
