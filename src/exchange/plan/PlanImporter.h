#pragma once
// The plan import without widgets: a unit's "bud" file read and validated before a value is
// taken (with the retries that drop the slots an older file lacks), its year, mode and
// classification checked, the sender's dictionaries reconciled with ours, the repeat of an adopted
// plan refused or asked, and the plans stored as new versions of the sending unit's plan for the
// matching resolution: positions, their cost rows and remarks, adopted plans archiving the earlier
// versions and linked into the organ plan of the resolution.
//
// Everything from the first reconciliation write to the last stored row is one transaction
// (`TImportTransaction`): a failure anywhere, a header insert included, leaves the database as it
// was. Every value of the file reaches the database as a bound parameter.
//
// What the import writes is the operator's to write: the sending unit's plan (the unit's right and
// "Budżet jednostki"), the organ plan it links an adopted plan into ("Budżet organu"), the
// resolutions it adds, adopts or deletes ("Uchwały budżetowe") and the dictionaries the
// reconciliation adds to; checked once the unit is known and again before the store. A resolution
// of the year the whole-year file lacks is deleted only while nothing hangs on it: one that plans,
// costs, schedules or requests name stops the import, named with what names it.

#include "exchange/codec/ExchangeTable.h"
#include "exchange/codec/PlanFile.h"
#include "exchange/mapping/ImportRights.h"
#include "exchange/mapping/ReconcileEngine.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarvo::core {
class TRights;
}
namespace tarvo::db {
class Connection;
class Statement;
}

namespace tarvo::exchange {

enum TImportPage { kImportIntro = 0, kImportFile = 1, kImportWarnings = 2, kImportContents = 3, kImportSummary = 4 };
QString ImportPageCaption(int page);

// The texts the window and the tests share.
inline const QString kImportChooseFile = QStringLiteral("Wybierz plik do importu!");
inline const QString kImportFileMissing = QStringLiteral("Plik o podanej lokalizacji nie istnieje!");
inline const QString kImportBadFormat = QStringLiteral("Niewłaściwy format danych w importowanym pliku");
inline const QString kImportDone = QStringLiteral("Zaimportowano!");
inline const QString kImportFailed = QStringLiteral("Błąd importu!");
inline const QString kImportCaption = QStringLiteral("Ruriraderu Budżetu");
// The warnings' heading of positions whose classification the year does not hold (%1 the year).
inline const QString kImportClassificationNotValid = QStringLiteral(
    "Ostrzeżenie: klasyfikacja pozycji nie obowiązuje w roku %1 (pozycje zostaną zapisane; należy je poprawić w planie jednostki):");
// The unit's final version a final organ version counts goes back to working (%1 the organ's
// versions, %2 the unit's).
inline const QString kImportOrganMustRecompute = QStringLiteral(
    "UWAGA! Wersja ostateczna planu organu dla tej uchwały (wersja %1) jest policzona z wersji ostatecznej planu jednostki (wersja %2),"
    " która po imporcie będzie wersją roboczą: plan organu należy policzyć ponownie, do tego czasu uchwalenie nie będzie możliwe.");
// A final version under a resolution that takes no final version.
inline const QString kImportFinalAsWorking = QStringLiteral(
    "Uchwała jest już uchwalona: importowana wersja ostateczna zostanie zapisana jako wersja robocza.");

struct TPlanImportOptions {
    TReconcileOptions reconcile;
    bool resolutionsByNumber = true;  // Roz_uchw_nazw
    bool repeatAllowed = false;       // Pon_Imp_Uchw
};

// Where the import lands: this installation's budget year and current resolution, who signs it.
struct TPlanImportContext {
    QString rokb;
    int currentResolution = 0;
    QDate resolutionDate;
    QString login;
    QDate today;
};

// A plan header as page 3 shows it.
struct TImportHeaderRow {
    int idspraw = 0;
    QString jbStr, rok, statusStr, typSprStr;
    QDate dataRozp, dataZatw;
};
// A position as page 3 shows it, in the order of the list. The export writes a financed position
// once more for each of its financing sources (the same IDD, the source in ID_ZRFIN): such a row
// is shown under its position as its source ("Wydatki – źródło"), with the source's amount of the
// file's cost rows (none when the file carries no sources), and is not stored as a position.
struct TImportPositionRow {
    int idd = 0, idspraw = 0, idZadania = 0;
    QString przeplyw, przeplywKol, dzial, rozdzial, par, par4;
    std::optional<double> wartosc;
    bool financing = false;  // a financing source of the position above it
    int idZrfin = 0;
    QString source;          // the source's code and name as the file gives them
};

// What the import asks of the user beyond the reconciliation dialogs.
class IPlanImportUi : public IReconcileUi {
public:
    // A box with OK alone (kind: the dialog service's Information/Error/Warning).
    virtual void Box(int kind, const QString& caption, const QString& text) = 0;
    virtual bool Question(const QString& caption, const QString& text) = 0;
    // The resolution dialog: our resolution paired with the file's (written as the sender's pair);
    // 0 when it was not finished.
    virtual int ChooseResolution(const TExchangeTable& resolutions, const QString& rokb, bool addForbidden, bool planAdopted,
                                 TMapping& mapping) = 0;
};

class TPlanImporter {
public:
    TPlanImporter(db::Connection& conn, IPlanImportUi& ui, TPlanImportOptions options, TPlanImportContext context);
    ~TPlanImporter();

    // Page 1's "Dalej": reads and checks the file, then reconciles. False: stay on page 1 (the box
    // was shown). True: go to page 2, whose lines are Warnings(); CanImport() says whether "Dalej"
    // is enabled there. A second call starts again from the file (the earlier run's writes undone).
    bool LoadAndCheck(const QString& fileName);
    // The show boxes of page 1: the dialogs even when everything is paired.
    void SetShowDialogs(bool tasks, bool sources, bool types);
    // The signed-in operator's rights (none: nothing is checked).
    void SetRights(core::TRights* rights);
    const QStringList& Warnings() const { return warnings_; }
    bool CanImport() const { return loaded_ && !abort_; }
    // Whether the import's transaction is open (from a load to the import or its cancel).
    bool InTransaction() const { return tx_ && tx_->Active(); }
    // Page 3 may be reached: the file has a plan header and a position.
    bool HasContents() const;

    // "&Importuj": stores the plans and commits. False: nothing stored (the box said why); a store
    // the database refused (another desk holds a version) leaves the checks and pairs as they were,
    // so that CanImport() still holds and the import may be tried again.
    bool Import();
    // Drops whatever the checks wrote ("&Anuluj", a closed window).
    void Cancel();

    // ---- What was read ----
    const TExchangeTable& Table(int slot) const { return tables_[size_t(slot)]; }
    int Sender() const { return sender_; }
    QString SenderName() const { return senderName_; }
    int OwnUnit() const { return ownUnit_; }
    int OwnResolution() const { return ownResolution_; }
    bool WholeYear() const { return wholeYear_; }
    bool NewFile() const { return newFile_; }
    bool PlanAdopted() const { return adopted_; }
    // The slots of programmes/EU projects, types, resolutions and sources the file was read with.
    bool CarriesEu() const { return carriesEu_; }
    bool CarriesTypes() const { return carriesTypes_; }
    bool CarriesResolutions() const { return carriesResolutions_; }
    bool CarriesSources() const { return carriesSources_; }
    int Attempts() const { return attempts_; }
    std::vector<TImportHeaderRow> Headers() const;
    std::vector<TImportPositionRow> Positions() const;  // the list's order
    // The new plan versions of the last import.
    const std::vector<int>& StoredVersions() const { return stored_; }
    // What the summary page says before "&Importuj" (empty while nothing can be imported): the
    // sending and receiving units, the resolution, the versions and positions stored and what the
    // import archives. A unit keeps one final version of its plan per resolution: a final version
    // the import stores sends the unit's earlier final one of that resolution back to working, in
    // the import's transaction; the summary says so, DemotedVersions() gives the versions (WERSJA)
    // the last import sent back, and DemotedText() the line "Zaimportowano!" adds for them.
    QStringList SummaryLines() const;
    const std::vector<int>& DemotedVersions() const { return demoted_; }
    QString DemotedText() const;

    // How many positions Import() stores (the file's rows of the versions it stores, the export's
    // copies left out): the end of the progress that afterPosition reports.
    int PositionsToStore() const;
    // Called after each stored position (the window's progress; a test's point to stop a run).
    std::function<void(int stored)> afterPosition;

private:
    // The file's tables in the first layout that fits; `refusal` names a value no layout takes.
    bool read(const QString& fileName, QString& refusal);
    void checkClassification();
    void reconcile();
    void reconcileResolutionsSingle();
    bool reconcileResolutionsWholeYear();
    void checkReferences();
    void repeatCheck();
    void unitLines();
    // What the store writes (the units and rights); the refusal when the operator may not.
    TImportWrites writes() const;
    // The states the plan window's rules give the versions the import stores: the right an
    // approval date needs, and whether a final version is kept from being final.
    void judgeStates();
    bool storesApproval() const;
    bool storesAdoption() const;
    int storedStatus(int versionRow, bool keepStatus) const;
    bool adoptedResolution(int fileResolution) const;  // the file's resolution has status 9
    // The positions whose classification the year of their resolution does not hold, as warnings.
    void checkValidity();
    // Whole year: which of the unit's versions each resolution with a plan in the file archives;
    // false when the import stops (refused or declined).
    bool judgeArchive();
    // What the summary and "Zaimportowano!" say first of the unit's final versions `versions`
    // (IDSPRAW) that final organ versions count and the import sends back to working.
    QStringList recomputeLines(const std::vector<int>& versions) const;
    QString resolutionText(int ownResolution) const;  // "Uchwała nr XXV/171/2026"
    std::optional<QString> refusal() const;
    // What of ours names the resolution (plans, costs, schedules, requests), as the refusal lists
    // it; empty when nothing does.
    QStringList dependents(int resolution) const;

    int fileResolutionRow() const;
    // The file resolutions whose versions Import() stores, in its order (INT_MIN: every version).
    std::vector<int> storedFileResolutions() const;
    // The rows of the positions to store by file version (IDSPRAW), the export's copies (a sourced
    // row of a position that also comes without a source) left out.
    QHash<int, std::vector<int>> positionRowsByVersion() const;
    bool storesVersion(int versionRow, int fileResolution) const;
    int addResolution(int fileRow);
    void storePlans(int fileResolution, int ownResolution, bool keepStatus, bool approvalDates);
    void linkToOrganPlan(int ownResolution, int plan, int organStatus, bool allAdopted);
    void storeCostRows(int fileIdd, int newIdd);
    void demoteFinalVersions(int ownResolution);
    // A file cost row under our task, source, position and resolution, and the writes of cost rows.
    QVariantMap costRow(int row, int idd, int resolution);
    std::pair<db::Statement*, db::Statement*> costWrites();  // update of the amount, insert
    std::vector<int> euCostRows(int fileResolution, bool programmes) const;
    void storeEuTaskCosts(int fileResolution, int ownResolution) { storeResolutionCosts(euCostRows(fileResolution, false), ownResolution); }
    void storeProgramCosts(int fileResolution, int ownResolution) { storeResolutionCosts(euCostRows(fileResolution, true), ownResolution); }
    void storeResolutionCosts(const std::vector<int>& rows, int ownResolution);
    int ownTask(int fileTask);
    int ownSource(int fileSource);
    void adoptResolution(int ownResolution);

    db::Connection& conn_;
    IPlanImportUi& ui_;
    TPlanImportOptions options_;
    TPlanImportContext context_;
    std::array<TExchangeTable, 21> tables_;
    std::unique_ptr<TImportTransaction> tx_;
    std::unique_ptr<TReconcileEngine> engine_;
    TImportRights rights_;
    core::TRights* operatorRights_ = nullptr;
    QString approvalRight_;        // the right the plan window asks to approve under our resolution
    QString newVersionRight_;      // the right its "Nowa wersja" asks there
    bool finalAsWorking_ = false;  // our resolution takes no final version: stored as working
    // Whole year: the unit's versions archived, and those an adopted or final organ version keeps.
    QHash<int, std::vector<int>> archiveVersions_;  // by our resolution
    QStringList keptLines_;
    bool repeatCounted_ = false;  // the repeat check found the header's resolution adopted and linked
    QStringList warnings_;
    bool loaded_ = false, abort_ = false;
    bool carriesEu_ = true, carriesTypes_ = true, carriesResolutions_ = true, carriesSources_ = true;
    int attempts_ = 0;
    int sender_ = 0;
    QString senderName_;
    int ownUnit_ = 0;
    int ownResolution_ = 0;
    bool newFile_ = false, wholeYear_ = false, adopted_ = false, approvalDates_ = false;
    std::vector<std::pair<int, int>> resolutionPairs_;  // whole year: (file id, own id) in KOLEJ_U order
    std::vector<int> deleteResolutions_;                // whole year: ours the file lacks, to delete
    std::vector<int> stored_;
    std::vector<int> demoted_;  // WERSJA of the final versions sent back to working
    QStringList recompute_;     // what the last import's demotion asks of the organ
    int storedPositions_ = 0;
    QHash<int, int> ownTasks_, ownSources_;             // the sender's pairs, read once per import
    QHash<int, std::vector<int>> costRowsByIdd_;        // the file's cost rows by position

};

}  // namespace tarvo::exchange
