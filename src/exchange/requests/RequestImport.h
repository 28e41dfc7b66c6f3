#pragma once
// The request import without widgets. At the organ a unit's request file ("WnJB") becomes a
// request of the sending unit (or a new version of its request of the same number); at a unit the
// organ's decision ("WnJST") is applied row by row of the decision table: an accepted request
// included into the chosen resolution's plan or taken back as open, a rejected one taken back as
// open or stored as rejected.
//
// The file is checked against its kind before a value is read. Its unit, programmes, tasks,
// source types and sources are reconciled through the shared engine (kind "Wn"); a position's or
// cost row's task and source are then taken through the sender's pairs only: one without a pair
// is named and nothing is stored. Everything of one run, the reconciliation's pairs included, is
// one transaction: committed when the request is stored, rolled back on any failure.
//
// The request is the sending unit's: an operator stores it only with the unit's write right and
// the requests' ("Wnioski"), and at a unit a decision included into the plan also needs the plan's
// ("Budżet jednostki"); checked once the unit is known and again before the store. At a unit a file
// whose request has a status no decision has (a request sent, an archived one) is refused as soon
// as it is read.

#include "exchange/mapping/ImportRights.h"
#include "exchange/mapping/ReconcileEngine.h"
#include "exchange/requests/RequestExport.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace tarvo::core {
class TdtmMain;
class TParamsPB;
class TRights;
}  // namespace tarvo::core

namespace tarvo::exchange {

inline const QString kNoResolutions = QStringLiteral("Brak zainicjowanych uchwał dla aktywnego okresu w systemie!");
// A file of another kind, in this window's own words (its typo kept): the kind got, the kind wanted.
inline const QString kRequestOtherKindPattern = QStringLiteral("Importowany plik zawiera \"%1\". Wybierz plik zwaierający \"%2\"!");
inline const QString kPlanFileChosen = kRequestOtherKindPattern.arg(QStringLiteral("Plan Budżetowy"), QStringLiteral("Wniosek"));
inline const QString kBadFormat = QStringLiteral("Niewłaściwy format danych w importowanym pliku");
inline const QString kRequestIncludedRefused =
    QStringLiteral("Uwaga! Nie można wykonać importu.Wniosek o danym numerze\r już istnieje i został włączony do uchwały");
inline const QString kRequestImportDone = QStringLiteral("Zakończono");
inline const QString kRequestImportFailed = QStringLiteral("Bład Importu");
QString RequestYearMessage(const QString& year);
// What the refusal of a decided request adds: " nr XX/1/2011 z dnia 20.01.2011." (the resolution it
// was accepted into), or "." when it names none.
QString RequestDecisionText(const QString& nrU, const QDate& dataU);
QString RequestReplaceQuestion();
// The request page's plain status text.
QString ImportedStatusText(int status);
// The refusal of a file whose request status the unit cannot import.
QString RequestStatusRefusal(int status);

// The unit's choice on the options page.
enum class TDecisionChoice { Include, AsUnsent, AsRejected };

struct TImportResolution {
    int id = 0;
    QString nrU;
    int status = 0;
    QDate dataU;
    QString typspr;
    int podtyp = 0;
    QString StatusText() const;
    QString TypeText() const;
};

struct TRequestImportOutcome {
    bool stored = false;
    bool declined = false;  // the replacement question answered "Nie"
    QString message;        // why nothing was stored
    int request = 0, version = 0;
    QString Label() const { return stored ? kRequestImportDone : kRequestImportFailed; }
};

class TRequestImporter {
public:
    TRequestImporter(core::TdtmMain& dm, core::TParamsPB& params, IReconcileUi& ui);
    ~TRequestImporter();

    TInstallationKind Kind() const { return kind_; }

    // Whether the year has a resolution (the window is not opened otherwise).
    static bool YearHasResolutions(core::TdtmMain& dm);

    // The signed-in operator's rights (none: nothing is checked).
    void SetRights(core::TRights* rights);

    // Reads and checks the file; false with the messages to show.
    bool LoadImportFile(const QString& path, QStringList* messages);
    const TRequestTables& File() const { return file_; }
    int HeaderStatus() const;
    int SenderId() const;
    QString FileUnitName() const;

    // Starts the import's transaction and reconciles the sender's unit, programmes, tasks, source
    // types and sources; false when one of them stops (the transaction rolled back).
    bool Reconcile();
    int OwnUnit() const { return ownUnit_; }
    QString OwnUnitName() const;
    bool showTasks = false, showTypes = false, showSources = false;  // "Pokaż formatkę mapowania"

    // The options page of a unit installation.
    std::vector<TImportResolution> Resolutions() const;
    TDecisionChoice choice = TDecisionChoice::Include;
    int resolution = 0;
    // The choice a header status starts with.
    static TDecisionChoice DefaultChoice(int headerStatus);

    QStringList SummaryLines() const;

    // Stores the request (see above); the replacement question goes to `Confirm`.
    TRequestImportOutcome ImportRequest();
    std::function<bool(const QString&)> Confirm = [](const QString&) { return true; };
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };
    // Runs before each position is stored (tests make a store fail here).
    std::function<void(int filePosition)> BeforePosition;

private:
    struct Translated;
    int insertRequest(bool unsent);
    int insertVersion(int request, bool unsent);
    void insertPositions(int version, int sign);
    void includeInPlan(int version);
    void archive(int request);
    std::optional<QString> untranslated();
    // What the store writes as the choices stand.
    TImportWrites writes() const;

    core::TdtmMain& dm_;
    core::TParamsPB& params_;
    IReconcileUi& ui_;
    TInstallationKind kind_;
    TRequestTables file_;
    int ownUnit_ = 0;
    std::unique_ptr<TImportTransaction> transaction_;
    std::unique_ptr<TReconcileEngine> engine_;
    TImportRights rights_;
};

}  // namespace tarvo::exchange
