#pragma once
// The import every document kind runs: the file fetched through the transfer program or chosen,
// read and checked against the kind before a value is taken, the sender's unit, tasks, sources and
// their types paired with our own through the reconciliation engine, then the kind's own store.
// A kind derives from the runner and gives its description (its word, its transfer family, how its
// reconciliation differs), its road (the file page's refusals, where its summary stands, the run's
// result texts), its reader, its own pages, its store and its refusals; it copies none of the steps.
//
// Everything of one run, the reconciliation's pairs and added dictionary rows included, is one
// transaction on the main connection: it begins with the reconciliation (or earlier, when the kind
// writes on reading the file) and is committed only when the kind's store went through. A store
// refused (`TImportRefused`, its message already shown) or failed is undone alone, so that it may
// be tried again; "Anuluj" or a closed window rolls everything back: the database stays as it was.
//
// The operator's rights hold over everything a run writes: each kind says which units and which
// rights its store writes (`Writes`), checked once the sender's unit is known and again before the
// store, and the reconciliation adds to a dictionary only under its write right; below a right the
// run stops with a message that names it, nothing stored. A database failure on the way (another
// desk holds the rows the pairing writes) stops the step with its Polish message, the run undone.

#include "exchange/codec/ExchangeTable.h"
#include "exchange/codec/KindSchema.h"
#include "exchange/folders/ExchangeFolders.h"
#include "exchange/mapping/ImportRights.h"
#include "exchange/mapping/ReconcileEngine.h"
#include "exchange/wizard/ImportFilePage.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QProcess;

namespace tarvo::core {
class TdtmMain;
class TParamsPB;
class TRights;
}  // namespace tarvo::core

namespace tarvo::exchange {

inline const QString kImportBusy = QStringLiteral("Nie można rozpocząć importu: trwa inna operacja na bazie danych.");

// A step of the store that stops the import; its message was shown.
struct TImportRefused {};

// What a kind tells the runner about itself.
struct TImportKind {
    QString word;                  // the reconciliation's word in its texts and dialogs ("PWyk", "Hrm", …)
    TExchangeFamily family;        // where the transfer program fetches the kind's files
    bool fixParentsAlways = false;  // the paired tasks' parents re-pointed also when pairing by hand
    bool keepStaleTaskPairs = false;  // a pair whose own task is gone stays
    bool pairsWithoutOwnTask = false;  // a pair counts whoever holds its own task
};

// The pages every import wizard starts with; a kind's own pages follow from kImportFirstOwnPage, then
// its summary and the run.
enum TImportRoadPage { kImportWelcomePage = 0, kImportFilePage = 1, kImportFirstOwnPage = 2 };

// The shared road of a kind's wizard.
struct TImportRoad {
    int summaryPage = kImportFirstOwnPage;  // the run's page follows it
    TImportFileTexts fileTexts;             // the file page's refusals
    QString done, failed;                   // the run's result texts
};

// The reconciliation's options of a kind: pairing by REGON and codes as the settings say, the show
// boxes as ticked, paired task versions never overwritten, EU projects and programmes not re-linked.
TReconcileOptions ImportReconcileOptions(const core::TParamsPB& params, const TImportKind& kind, bool showTasks, bool showSources,
                                         bool showTypes);

// The text of a database failure as the user is told it (a lock conflict with the shared message).
QString FailureText(const std::exception& e);

// A resolution as a pairing page lists it: one of the file's or one of ours.
struct TResolutionRow {
    int id = 0;
    int status = 0;
    QString typspr, nrU;
    int podtyp = 0;
    QDate datarozp, datazatw, dataU;
    bool paired = false;  // the file's: paired on the page
    QString StatusText() const;
    QString KindText() const;
};
// The resolutions of a file's dataset (`ID_UCHWALY`, `STATUS`, `TYPSPR`, `NR_U`, `PODTYP`, dates).
std::vector<TResolutionRow> ResolutionsOf(const TExchangeTable& table);
// Our resolution of the file resolution's number, kind and subtype; 0 when none.
int SameResolution(const TResolutionRow& file, const std::vector<TResolutionRow>& own);

class TImportRunner {
public:
    TImportRunner(core::TdtmMain& dm, core::TParamsPB& params, IReconcileUi& ui, QString login, TImportKind kind, TImportRoad road);
    virtual ~TImportRunner();
    TImportRunner(const TImportRunner&) = delete;
    TImportRunner& operator=(const TImportRunner&) = delete;

    // ---- The wizard's road ----
    void Open() { page_ = kImportWelcomePage; }
    int Page() const { return page_; }
    // The welcome page goes on to the file page; the file page, once the file is chosen and read,
    // to the kind's first page; the kind's pages as the kind leads them; the summary to the run.
    // False when the page stays (its message shown).
    bool Next();
    // One page back, none from the welcome page or the run; from the summary the pairs made on the
    // way are undone first and the page before it shown.
    virtual void Back();
    virtual QStringList SummaryLines() const = 0;
    // The last page: runs the kind's store and commits it; its result text. A store refused (its
    // message shown) leaves the road on the summary, the pairs made on the way kept, so that the
    // import may be tried again ("Dalej") or the road walked back.
    QString Run();

    // ---- Transfer: fetching ----
    bool TransferOn() const;
    // The chosen unit's newest file (mode 2) into `fileName`; false when nothing came.
    bool FetchForUnit(const QString& unitCode);
    // Every unit's new files (mode 3).
    bool FetchAll();
    std::function<bool(QProcess&)> TransferWait;

    // ---- Choices ----
    QString fileName;                // "Plik XML z danymi"
    bool showTaskMapping = false;    // the show boxes: the pairing dialog even when all is paired
    bool showSourceMapping = false;
    bool showTypeMapping = false;

    int OwnUnit() const { return ownUnit_; }
    const QString& OwnUnitName() const { return ownUnitName_; }

    // The signed-in operator's rights (none: nothing is checked).
    void SetRights(core::TRights* rights);
    const TImportRights& Rights() const { return rights_; }

protected:
    // ---- What the kind gives the road ----
    // Reads and checks the chosen file: the refusal's text (empty when the reader told the user
    // itself), or nothing when it may be imported.
    virtual std::optional<QString> ReadFile(const QString& path) = 0;
    // The file was read and the kind's first page is next.
    virtual void FileRead() {}
    // Leaves one of the kind's own pages (between the file and the summary); false when it stays.
    virtual bool NextOwnPage() = 0;
    // The page Back shows from the summary.
    virtual int PageBeforeSummary() const = 0;
    // Undoes what the road paired on the way to the summary.
    virtual void UndoPairs() { EndImport(false); }
    // The kind's store in the run's transaction (false or TImportRefused with its message shown),
    // and what is released after it either way (the kind's prepared statements).
    virtual bool Store() = 0;
    virtual void StoreEnded() {}
    // What the store writes as the road stands: the units whose data it writes (our unit once it
    // is known) and the rights of that data, the command's own right among them.
    virtual TImportWrites Writes() const = 0;
    // The operator may write what the store writes; the refusal shown otherwise.
    bool MayStore() const;

    // The import's transaction, begun once (the main connection's reading ended first: the wizard
    // is modal, so what it holds is reading); false with the message when another operation holds
    // the connection.
    bool BeginImport();
    // What the kind writes first in a transaction it began (nothing by default).
    virtual void ImportBegun() {}
    // The transaction begun and a fresh reconciliation of the sender `sender`, as of `resolutionDate`.
    bool StartReconciliation(int sender, const QDate& resolutionDate);
    // The current resolution's date (today without one): what the reconciliation holds in force.
    QDate CurrentResolutionDate() const;
    // The file's unit (row 0) paired with ours; 0 when none was chosen (the import stops).
    int IdentifySenderUnit(const TExchangeTable& units);
    // Ends the run: the engine dropped, the transaction committed or rolled back.
    void EndImport(bool commit);
    // The kind's store in the run's transaction, committed when it went through; a refusal or a
    // failure (shown) undoes the store alone, or everything when the transaction went with it.
    // `release` runs before the end either way (the kind's prepared statements).
    bool StoreAndCommit(const std::function<bool()>& store, const std::function<void()>& release = {});
    // Our adopted resolutions of the year, the latest first (of one day: the newest id first, or
    // the oldest).
    std::vector<TResolutionRow> AdoptedResolutions(bool newestIdFirst) const;
    // The sender's pairs of a mapping table: the first own id of each of its ids.
    QHash<qint64, qint64> SenderPairs(const char* table, const char* order, int sender) const;

    core::TdtmMain& dm_;
    core::TParamsPB& params_;
    IReconcileUi& ui_;
    QString login_;
    TImportKind description_;
    TImportRoad road_;
    int page_ = kImportWelcomePage;
    std::unique_ptr<TImportTransaction> tx_;
    std::unique_ptr<TReconcileEngine> engine_;
    int ownUnit_ = 0;
    QString ownUnitName_;
    TImportRights rights_;
};

}  // namespace tarvo::exchange
