#pragma once
// The unit plan and request data module. One class serves plan versions (mode 0) and budget
// requests with their versions (mode 1); every table and key name that differs between the two
// comes from the mode arrays below and nowhere else. The module is held through
// AcquireInstance/ReleaseInstance with one counter; a requests window opened over a plans window
// gets an instance of its own, and its release makes the plans instance current again.
//
// Writes of a whole operation (a new version, a copy, a status change) run in one transaction on
// the main module's connection: committed at the end, rolled back as a whole on any failure.

#include "core/ErrorLog.h"
#include "core/signin/Rights.h"
#include "dictionaries/units/UnitPeriod.h"
#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"
#include "unit_budget/plan/BudzetJRules.h"
#include "unit_budget/requests/WniosekRules.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarvo::core {
class TdtmMain;
}

namespace tarvo::unit_budget {

// ---- Mode arrays, indexed by TBudzetJMode ----
inline const QString ModeParentTable[2] = {QStringLiteral("PB_UCHWALY"), QStringLiteral("PB_WNIOSKI")};
inline const QString ModeParentKey[2] = {QStringLiteral("ID_UCHWALY"), QStringLiteral("ID_WNIOSKU")};
inline const QString ModeVersionTable[2] = {QStringLiteral("PB_BUDZET_J"), QStringLiteral("PB_WNIOSEK_J")};
inline const QString ModePositionTable[2] = {QStringLiteral("PB_BUDZET_J_POZ"), QStringLiteral("PB_WNIOSEK_J_POZ")};
inline const QString ModeRemarkSuffix[2] = {QStringLiteral("B"), QStringLiteral("W")};
inline const QString JbCountSql[2] = {
    QStringLiteral("select ID_JB, count(IDSPRAW) from PB_BUDZET_J where ID_UCHWALY = :ID_UCHWALY group by ID_JB"),
    QStringLiteral("select ID_JB, count(ID_WNIOSKU) from PB_WNIOSKI where (ID_UCHWALY = :ID_UCHWALY or ID_UCHWALY is null) AND"
                   " ROKB = :ROK group by ID_JB")};

// The remark statements of the request version copies.
inline const QString kInsertRemarkFlowW =
    QStringLiteral("insert into PB_UWAGI (IDSPRAW, KOD, PRZEPLYW, UWAGI) values (:IDSPRAW_NEW, 'PRZW', :PRZEPLYW, :UWAGI)");
inline const QString kInsertRemarkPositionW =
    QStringLiteral("insert into PB_UWAGI (IDD, IDSPRAW, KOD, UWAGI) values (:IDD_NEW, :IDSPRAW_NEW, 'POZW', :UWAGI)");
inline const QString kInsertRemarkSourceW = QStringLiteral(
    "insert into PB_UWAGI (IDD, IDSPRAW, ID_ZF, KOD, UWAGI) values (:IDD_NEW, :IDSPRAW_NEW, :ID_ZF_NEW, 'ZRFW', :UWAGI)");

// ---- Texts ----
inline const QString kModuleName = QStringLiteral(" [dtmBudzetJ]");
inline const QString kWniosekNrTaken1 = QStringLiteral("Wniosek o numerze ");
inline const QString kWniosekNrTaken2 = QStringLiteral(" już istnieje w jednostce.");
inline const QString kNoAdoptedVersion = QStringLiteral("Brak wersji uchwalonej! Czy chcesz pobrać z wersji ostatecznej ?");
inline const QString kNothingToCopy = QStringLiteral("Brak pozycji z poprzedniego roku do przepisania!");
inline const QString kCopyingPlan = QStringLiteral("Kopiowanie planu ...");
inline const QString kCopyingSources = QStringLiteral("Kopiowanie źródeł finansowania ...");
inline const QString kSourcesReadFailed = QStringLiteral("Nie udało się pobieranie źródeł finansowania z poprzedniego roku.");
inline const QString kVersionStateChanged = QStringLiteral("Stan wersji zmienił się w międzyczasie.");
// A save of positions into a version or request another desk closed since the window read it.
inline const QString kVersionClosedForSave = QStringLiteral(
    "Wersja planu nie może być już zmieniana: inny użytkownik w międzyczasie ją zatwierdził, uchwalił lub przeniósł do archiwum.\n"
    "Zmian nie zapisano; pozostają na ekranie.");
// An inclusion or removal of a request under a resolution another desk adopted meanwhile.
inline const QString kResolutionClosed = QStringLiteral(
    "Uchwała została w międzyczasie uchwalona przez innego użytkownika. Operacji nie wykonano.");
inline const QString kRequestClosedForSave = QStringLiteral(
    "Wniosek nie może być już zmieniany: inny użytkownik w międzyczasie zmienił jego stan.\n"
    "Zmian nie zapisano; pozostają na ekranie.");
inline const QString kNoUnitWriteRight = QStringLiteral("Brak uprawnień do zmiany wersji tej jednostki.");
inline const QString kLoadingPlan = QStringLiteral("Wczytuję plan ...");
inline const QString kSavingPlan = QStringLiteral("Zapisuję plan ...");
inline const QString kSaveError =
    QStringLiteral("UWAGA! Wystąpił błąd zapisu. Zmiany nie zostały zapisane do bazy danych");
inline const QString kAskNewVersion = QStringLiteral("Czy chcesz utworzyć nową wersję projektu?");
inline const QString kAskCopyVersion = QStringLiteral("Czy chcesz utworzyć nową wersję projektu i skopiować dane z wersji nr ");
inline const QString kAskCopyPreviousYear =
    QStringLiteral("Czy chcesz utworzyć nową wersję projektu i skopiować dane z poprzedniego roku?");
// After last year's plan was copied: what of it the new year's classification no longer holds.
inline const QString kCopiedClassificationNotValid = QStringLiteral(
    "Klasyfikacja przepisanych pozycji nie obowiązuje w roku %1 (należy ją poprawić w wersji %2):");
// Last year's positions whose task the new year does not offer the unit: not copied, but named.
inline const QString kCopiedWithoutTasksNotValid = QStringLiteral(
    "Pozycje planu z roku %1 z zadaniem, które w roku %2 nie obowiązuje lub nie należy do jednostki, nie zostały przepisane:");
inline const QString kPreviousYearOnlyProject = QStringLiteral(
    "Przepisanie danych z poprzedniego roku jest możliwe tylko dla projektu budżetu! Operacja anulowana!");
inline const QString kAskApprove = QStringLiteral("Czy jesteś pewien, że chcesz zatwierdzić wybraną wersję projektu.");
inline const QString kAskArchive = QStringLiteral("Czy chcesz zablokować i przenieść do archiwim wybraną wersję projektu?");
// A version the organ's plan counts: archived out of the final organ version, the organ would adopt
// what it never computed; out of a working one, the organ is told to choose again.
inline const QString kArchiveLinkedFinal = QStringLiteral(
    "Wersja jest włączona do wersji ostatecznej planu organu (wersja organu nr %1).\n"
    "Przeniesienie do archiwum niemożliwe: organ musi najpierw wskazać w swoim planie inną wersję planu jednostki.");
inline const QString kAskArchiveLinked = QStringLiteral(
    "Wersja jest włączona do planu organu (robocza wersja organu nr %1).\n"
    "Po przeniesieniu do archiwum organ musi wskazać w tej wersji inną wersję planu jednostki.\n"
    "Czy chcesz zablokować i przenieść do archiwim wybraną wersję projektu?");
inline const QString kAskMakeFinal = QStringLiteral("Czy chcesz ustawić wybraną wersję projektu jako ostateczną?");

// What the module needs of the program: the main data module, the signed-in user's rights, and
// the clock (tests fix it).
struct TBudzetJContext {
    std::function<core::TdtmMain*()> main;
    std::function<core::TRights*()> rights;
    std::function<QDateTime()> now;  // empty: the system clock
};
// Installed once at start-up (and by tests); acquiring without it fails.
void SetDtmBudzetJContext(TBudzetJContext context);
const TBudzetJContext& DtmBudzetJContext();

// Outcome of a version command.
enum class TCommandResult {
    Done,       // the change is committed
    Cancelled,  // the user said no; nothing changed
    Skipped,    // the version is in a state the command does not handle; nothing changed
    Refused,    // not allowed here (its message shown); nothing changed
    Failed,     // rolled back (its message shown)
};

class TdtmBudzetJ {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmBudzetJ")};
    core::TdtmMain& main_;
    core::TRights* rights_;
    db::Connection& db_;

public:
    TdtmBudzetJ(core::TdtmMain& main, core::TRights* rights);
    ~TdtmBudzetJ();
    TdtmBudzetJ(const TdtmBudzetJ&) = delete;
    TdtmBudzetJ& operator=(const TdtmBudzetJ&) = delete;

    // Creates the module or counts one more use, then opens the datasets for the mode. False
    // with "Niepowodzenie przy otwieraniu tabel bazy danych. [dtmBudzetJ]" when that fails.
    static bool AcquireInstance(int mode);
    // One use less; frees the current instance at zero, or makes the instance set aside current
    // again. False with "Niepowodzenie przy zwalnianiu zasobów modułu. [dtmBudzetJ]".
    static bool ReleaseInstance();
    static int UseCount();

    core::TdtmMain& Main() const { return main_; }
    core::TRights* Rights() const { return rights_; }
    db::Connection& DB() const { return db_; }

    // ---- Datasets ----
    data::QueryDataSet qryJB{db_};
    data::QueryDataSet qryTypyJB{db_};
    data::QueryDataSet qryJBX{db_};
    data::QueryDataSet qryBudzetJ{db_};
    data::QueryDataSet qryBudzetJ_Poz{db_};
    data::QueryDataSet qryWnioski{db_};
    data::QueryDataSet qryPlanPoZ{db_};
    data::QueryDataSet qryZadaniaKStare{db_};
    data::QueryDataSet qryPlanStary{db_};
    data::QueryDataSet qryPlanPrzew{db_};
    data::MemTable kbmPlanPrzepisany{QStringLiteral("kbmPlanPrzepisany")};
    data::QueryDataSet qryZadaniaK{db_};
    data::QueryDataSet qryUwPrzeplyw{db_};
    data::QueryDataSet qryUwPozycje{db_};
    data::QueryDataSet qryUwZRFIN{db_};
    data::QueryDataSet qryZadaniaWn{db_};
    data::MemTable kbmZadaniaWn{QStringLiteral("kbmZadaniaWn")};
    data::QueryDataSet qryZadAkt{db_};
    data::QueryDataSet qryZadWnNowe{db_};
    data::QueryDataSet qW{db_};
    data::QueryDataSet qWPoz{db_};
    data::QueryDataSet qB{db_};
    data::QueryDataSet qBPoz{db_};
    data::QueryDataSet qryPomoc{db_};
    data::QueryDataSet qryBJ_PozRob{db_};
    data::QueryDataSet tblDzial{db_};
    data::QueryDataSet tblRozdz{db_};
    data::QueryDataSet tblParD{db_};
    data::QueryDataSet tblParD4{db_};
    data::QueryDataSet tblParW{db_};
    data::QueryDataSet tblParW4{db_};
    data::QueryDataSet tblZadania{db_};
    // The task versions stored positions show (TaskShown): the register's versions valid at the
    // working date, newest history first, whatever the pickers' filter admits.
    data::QueryDataSet tblZadaniaPoz{db_};
    data::QueryDataSet tblKontr{db_};
    data::QueryDataSet tblZrFin{db_};
    data::QueryDataSet qryUsers{db_};  // USER_ ids, logins and NAME (first name and surname)

    data::DataSet& dsJB = qryJB;
    data::DataSet& dsTypyJB = qryTypyJB;
    data::DataSet& dsBudzetJ = qryBudzetJ;
    data::DataSet& srcBudzetJ_Poz = qryBudzetJ_Poz;
    data::DataSet& dsWnioski = qryWnioski;
    data::DataSet& dsW = qW;
    data::DataSet& dsB = qB;

    // ---- State ----
    int ModeIndex() const { return mode_; }
    bool IsPlanMode() const { return mode_ == bmPlans; }
    bool IsWnioskiMode() const { return mode_ == bmWnioski; }
    // True in request mode, and in plan mode when the current resolution's PODTYP is not 0.
    bool HasOwnVersions() const;
    int LoadedWniosekId = 0;
    int LoadedJbId = 0;
    bool InsertingWniosek = false;
    bool LastYearStale = true;
    // Reads the task register again into both task lists (after a task change was approved or
    // taken back, and when a positions page is entered), so that codes and names shown are the
    // register's as it stands.
    void RefreshTaskLists();
    // The window's state the filters read (filled by the window, or by tests).
    TBudzetJWindowState Window;
    // The working date D of the filters, from the current resolution or request.
    QDate WorkingDate() const;
    // The current resolution (0 when the year has none) and its columns.
    int CurrentUchwala() const;
    QString CurrentTypSpr() const;
    int CurrentPodtyp() const;
    QString CurrentYear() const;
    // The days whose units the unit list offers: the current year's.
    dictionaries::TUnitPeriod UnitPeriod() const;
    // The current unit, version and request (0 when none).
    int CurrentJb() const;
    int CurrentVersion() const;
    int CurrentWniosek() const;
    // The organ version read for a plan under a budget resolution (0 when none).
    int OrganVersion() const { return organVersion_; }

    // ---- Operations ----
    // (Re)builds and opens the datasets for the mode, the current resolution and the current unit.
    void OpenDatasets();
    // Re-applies the filters after the window state changed.
    void Refilter();
    // Appends a version (WERSJA one above the highest of the unit's, archived counted) to the
    // current unit's versions in the current resolution or request, commits, leaves the version
    // list unfiltered on the new row and returns its IDSPRAW (0 when the insert failed; the
    // message is shown).
    int NewVersion();
    // Last year's plan of the current unit summed over the versions of `status` into
    // kbmPlanPrzepisany (rows whose task is not valid now are left out). Rebuilds the query when
    // asked or when it was built for another status. Nothing when the year has no resolution.
    void LoadLastYearPlan(int status, bool rebuild);
    // The rows of last year's plan the last LoadLastYearPlan left out, one line each (flow,
    // classification, task and amount): their task is not one the unit may plan in the new year.
    QStringList LastYearLeftOut;
    // The latest expected execution of last year for the current unit into qryPlanPrzew.
    void LoadExpectedExecution();
    // The parameters of the plan before the change that the window sets when it opens: the year,
    // the resolution with the day it takes effect and its order number (plans) or the request with
    // its date (requests), and the version compared (none in the change layout and in requests).
    void SetPriorPlanParams(bool changeLayout);
    // The plan before the change (qryPlanPoZ) for the current version or request: the adopted
    // versions of the unit in the resolutions before, or under a project the version the current
    // one names in ID_COMPARE.
    void OpenPriorPlan();
    // WERSJA of the plan before when no version is compared.
    static constexpr int kNothingCompared = 9999;
    // Creates a version filled from last year's plan with its financing sources; the new
    // IDSPRAW, or 0 when nothing was created (Cancel, nothing to copy, failure).
    int CopyPreviousYearPlan();
    // Last year's adopted financing sources onto the positions of `idSpraw`, inside the caller's
    // transaction. Throws db::DbError when a statement fails (after the row's message).
    void CopyPreviousYearZrFin(int idSpraw);
    // The positions of plan version `idSpraw` whose section, chapter or paragraph (of the position's
    // flow) is not valid at `date`, one line each naming the position and what is not valid; empty
    // parts of the classification are not judged.
    QStringList PositionsWithClassificationNotValid(int idSpraw, const QDate& date);
    // Task lists of the task-change pages; kind "R" (income and expenditure) or "F".
    void OpenTaskProposals(const QString& kind);
    void OpenNewTasksOfVersion(int idSpraw);
    bool IsNewTaskOfVersion(int idZadania) const;
    // The three remark lists of one version (never the whole table).
    void OpenRemarks(int idSpraw);
    // Every statement the module builds for the current mode and resolution, for checking that
    // each prepares.
    QStringList BuiltStatements() const;

    // ---- Version commands of the plans page ----
    // "Nowa wersja": asks, appends a version; from the menu the included requests then follow.
    TCommandResult CmdNewVersion(bool fromMenu);
    // "Skopiuj dane z aktywnej wersji projektu": a new version with the current version's
    // positions and financing rows, all in one transaction.
    TCommandResult CmdCopyVersion();
    // "Przepisz dane z poprzedniego roku" (project resolutions in plan mode only).
    TCommandResult CmdCopyPreviousYear();
    // "Zatwierdź", "Przenieś do archiwum", "Wersja ostateczna" on the current version.
    TCommandResult CmdApprove();
    TCommandResult CmdArchive();
    TCommandResult CmdMakeFinal();
    // Copies the financing rows of the positions of `source` onto the positions of `dest` with
    // the same classification, task and flow, by an old -> new IDD map; inside the caller's
    // transaction, throws db::DbError on failure.
    void CopyPlanZrFin(int source, int dest, const QHash<int, int>& newIdd);

    // The unit's share of the organ version under a budget resolution (parameters PRZEPLYW,
    // ID_ORGAN, ID_JB).
    static QString organShareSql();

    // ---- Request commands of the requests page ----
    // Each command works on the current request (qryWnioski) and its current version (qryBudzetJ),
    // asks its question through the dialog service, runs in one transaction and ends on the request.
    // "OK" of "Nowy wniosek": a request with the typed number in the current unit and year, its first
    // version final; with `copyCurrent` the current version's positions, sources, remarks and task
    // proposals are copied into it. All of it commits together or not at all.
    TCommandResult CmdNewWniosek(const QString& nrW, bool copyCurrent);
    TCommandResult CmdApproveWniosek();  // "Zatwierdź"
    TCommandResult CmdVerifyWniosek();   // "Weryfikuj (wer. ostat.)"
    TCommandResult CmdIncludeWniosek();  // "Włącz do uchwały"
    TCommandResult CmdExcludeWniosek();  // "Usuń z uchwały"
    TCommandResult CmdRejectWniosek();   // "Odrzuć"
    TCommandResult CmdArchiveWniosek();  // "Przenieś do archiwum"
    // The state the status machine reads for the current request.
    TWniosekMachineState CurrentWniosekState() const;

    // ---- The merge of requests into plan versions ----
    // All of these run inside the caller's transaction and throw db::DbError when a statement fails.
    // Adds the request's non-archived versions to every non-archived plan version of the unit in
    // the current resolution (creating version max+1 with STATUS 1 when there is none).
    void AddWniosekToPlans(int idWniosku);
    // Subtracts them again; creates no version.
    void RemoveWniosekFromPlans(int idWniosku);
    // Adds the included versions (STATUS 9) of every request included in the current resolution
    // to the plan version `idSpraw` (the default of the hook AddIncludedWnioskiToPlan, committed).
    void MergeIncludedWnioski(int idSpraw);
    // One request position (IDD of PB_WNIOSEK_J_POZ) merged into plan version `idSpraw` with
    // `factor` +1 or -1.
    void MergeWniosekPosition(int idSpraw, int factor, int wniosekIdd);
    // The plan position of `idSpraw` with the request position's classification, task and flow;
    // its IDD, 0 when there is none.
    int LocatePlanPosition(int idSpraw, int wniosekIdd);
    // The financing rows of request position `wniosekIdd` merged into plan position `planIdd`;
    // whether the plan position has financing rows afterwards.
    bool MergeZrFin(int planIdd, int wniosekIdd, int factor);

    // ---- Copy of a request version into another (inside the caller's transaction) ----
    // The selection of PB_UWAGI of kind "PRZW", "POZW" or "ZRFW" of `idSpraw` (with the position
    // for POZW/ZRFW, with the source for ZRFW); parameters :IDSPRAW, :IDD, :ID_ZF.
    static QString BuildRemarksQuery(const QString& kind);
    // Copies the remarks of that selection onto `target` (position `newIdd`, source `idZf`).
    void CopyRemarks(const QString& kind, int source, int target, int oldIdd = 0, int newIdd = 0, int idZf = 0);
    // Positions of `source` into `target`; old IDD -> new IDD.
    QHash<int, int> CopyWniosekPositions(int source, int target);
    void CopyWniosekPositionRemarks(int source, int target, const QHash<int, int>& newIdd);
    void CopyWniosekZrFin(int source, int target, const QHash<int, int>& newIdd);
    // Task rows proposed or approved in `source` become proposals of `target` (ID_ZHIST + 1).
    void CopyWniosekTasks(int source, int target);

    // ---- Task-change approval ----
    // Each commits its own transaction when called alone; inside an include or remove they join
    // its one (inTransaction true). Approve returns how many proposals were approved; a refusal of
    // the task history rules shows its message and changes nothing (returns -1).
    int ApproveZadania(int idSpraw, int idZadania, bool inTransaction = false);
    void UnapproveZadanie(int idSpraw, int idZadania, bool inTransaction = false);
    void DeleteWniosekTasks(int idWniosku, bool inTransaction = false);
    bool HasNewerTaskVersion(int idZadania, int idZhist);
    // The "Dodaj" refusal: a newer proposal of the task in a working version (plan mode) or an
    // open request (request mode) of `idJb`.
    bool NewerTaskProposalExists(int idZadania, int idZhist, int idJb);

    // A statement of the merge that fails on purpose (tests only): the n-th merged position,
    // counting from 1; FailAfterMerge makes the step after the merge (the request's status) fail.
    int FailMergeAtPosition = 0;
    bool FailAfterMerge = false;

    // ---- Hooks the window and later parts fill ----
    // Merges the requests included in the resolution into a new version (request workflow).
    std::function<void(int idSpraw)> AddIncludedWnioskiToPlan;
    // Enables the print button after a new version or request.
    std::function<void()> EnablePrint;
    // The window's command states after the unit, version or request changed.
    std::function<void()> UpdateCommands;
    // A statement that fails on purpose at the given step of a copy (tests only): the position
    // insert of row n, counting from 1; FailSourceAtRow likewise for the financing rows of the
    // last-year copy.
    int FailCopyAtRow = 0;
    int FailSourceAtRow = 0;

private:
    void create();
    void setupDataSets();
    void buildUnitList();
    void buildPriorPlanQueries();
    void openClassification();
    void setVersionParent();
    void pointVersionsAtRequest();
    void wniosekPosted(data::DataSet& d);
    int versionParent() const;
    QString proposalState(data::DataSet& d);
    QString versionSql() const;
    QString positionSql() const;
    QString priorPlanSql() const;
    QString priorSourcesSql() const;
    QStringList copyStatements() const;
    QDateTime now() const;
    QDate today() const { return now().date(); }
    // Locks the current resolution's row for the rest of the transaction; data::StateChanged
    // (kResolutionClosed) once it is adopted: its plan is decided, no unit version is added or
    // made final under it any more.
    void requireResolutionOpen();
    // Inserts a version row without committing; the new IDSPRAW. A plan version only while its
    // resolution is not adopted (requireResolutionOpen).
    int insertVersion(int idJb, int parent);
    // A status change of the current version by statements that name its old status, in one
    // transaction; 0 rows -> kVersionStateChanged. `resolutionOpen`: refused under an adopted
    // resolution (requireResolutionOpen).
    TCommandResult changeStatus(const std::vector<std::pair<QString, QVariantMap>>& statements, bool resolutionOpen = false);
    // Archive and make final change a version only at unit level 5.
    bool unitMayChange();
    void refreshVersions(int keepIdSpraw);
    // The request's number is empty or another request of the unit and year has it (message shown).
    bool versionNrTaken();
    // The request's positions times `factor` into every non-archived plan version of its unit.
    void mergeIntoPlans(int idWniosku, int factor, bool createVersion);
    int approveZadaniaIn(int idSpraw, int idZadania);
    // The include or remove of the current request with everything that goes with it.
    TCommandResult includeOrExclude(bool include);
    // A change of the current request's columns (LASTMODIFY and LASTOPERMOD added), guarded by its
    // status; false when the request changed meanwhile.
    bool updateWniosek(int idWniosku, int oldStatus, const QString& assignments, QVariantMap params);
    void refreshWnioski(int idWniosku);
    // A status command on the current request: the status machine's verdict, the question, then
    // `body` (the request's id and status) in one transaction; a failure rolls it back and says so.
    TCommandResult wniosekCommand(TWniosekCommand command, const QString& question,
                                  const std::function<void(int idWniosku, int status)>& body);
    // The position rows of a version inserted into `dest` (inside the caller's transaction);
    // old IDD -> new IDD.
    QHash<int, int> copyPositions(int source, int dest);

    int mode_ = bmPlans;
    int organVersion_ = 0;
    int lastYearStatus_ = -1;
    QString unitListSql_;
    dictionaries::TUnitNeed unitNeed_ = dictionaries::TUnitNeed::Read;
    QSet<int> jbxUnits_;  // the units with versions or requests (qryJBX)
    std::optional<core::TUnitRights> unitRights_;
};

// What the status text of a request row needs.
TWniosekFacts WniosekFactsOf(const data::DataSet& d);

// The current instance while anybody holds it, else nullptr.
TdtmBudzetJ* dtmBudzetJ();

}  // namespace tarvo::unit_budget
