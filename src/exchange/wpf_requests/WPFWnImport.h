#pragma once
// The multi-year request import wizard without widgets: the file read and checked against its kind
// (and its rows against its own dictionaries) before any value is taken; the sender's unit
// identified, its tasks and financing sources reconciled (kind "WPF": no overwriting of paired
// versions, no programmes, parents re-pointed in automatic mode only); and the storing: the request
// as a request of the own unit, its items pointing at the own tasks, its financing rows on the own
// tasks and sources, and each item's proposal marked with minus the new request's id. A proposal
// the reconciliation added is marked; an own version that was there before stays what it is and
// the proposal is added beside it as a new version of the task. The request is stored open,
// whatever status the file gives it.
//
// A request number the unit already has for the year stores nothing. The whole run is the import
// runner's one transaction: it begins with the reconciliation and commits only when the storing
// went through.
#include "exchange/codec/ExchangeTable.h"
#include "exchange/codec/WPFWnFile.h"
#include "exchange/wizard/ImportRunner.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarvo::exchange {

inline const QString kWPFWnChooseFile = QStringLiteral("Wybierz plik do importu!");
inline const QString kWPFWnNoSuchFile = QStringLiteral("Plik o podanej lokalizacji nie istnieje!");
inline const QString kWPFWnBadFormat = QStringLiteral("Niewłaściwy format danych w importowanym pliku");
inline const QString kWPFWnImporting = QStringLiteral("Trwa Import...");
inline const QString kWPFWnImported = QStringLiteral("Zakończono import");
inline const QString kWPFWnImportFailed = QStringLiteral("Import nie został wykonany");
inline const QString kWPFWnInsertError = QStringLiteral("Błąd podczas importu wniosku WPF ");
// A unit's request arrives open: including it into a resolution, rejecting and archiving it are the
// organ's decisions, made in its window (a request stored as included in no resolution could never
// be taken out again). Its approval date comes with it.
inline constexpr int kStoredRequestStatus = 1;
inline const QString kWPFWnStoredAsOpen =
    QStringLiteral("Wniosek zostanie zapisany jako otwarty: o włączeniu do uchwały, odrzuceniu i archiwizacji decyduje organ.");
// The year of a file of another budget year.
QString WPFWnOtherYearText(const QString& year);
// A request number the own unit already has for the year.
QString WPFWnNumberExistsText(const QString& nr);

enum TWPFWnImportPage {
    kWPFWnImportIntro = 0,
    kWPFWnImportFile = 1,
    kWPFWnImportRequest = 2,
    kWPFWnImportSummary = 3,
    kWPFWnImportRun = 4,
};

// The file's request as the list "Wniosek" shows it.
struct TWPFWnListRow {
    int id = 0, idJb = 0, status = 0, podtyp = 0, idUchwaly = 0;
    QString rokb, nr;
    QDate dataW, datarozp, datazatw;  // an approval before 2000 is empty
    QString StatusText() const;
};

class TWPFWnImportController : public TImportRunner {
public:
    TWPFWnImportController(core::TdtmMain& dm, core::TParamsPB& params, IReconcileUi& ui, QString login);
    ~TWPFWnImportController() override;

    // ---- The file ----
    // Reads and checks the file; the refusal's text, or nothing when it may be imported.
    std::optional<QString> LoadImportFile(const QString& path);
    TExchangeTable& FileTable(int slot) { return file_[size_t(slot)]; }
    int SenderId() const;
    void FillRequestList();
    const std::vector<TWPFWnListRow>& RequestList() const { return list_; }

    // ---- The steps (each: true when it completed) ----
    bool IdentifySenderUnit(int senderId);
    bool ReconcileTasks(int senderId);
    bool ReconcileFinancingSources(int senderId);
    QStringList SummaryLines() const override;

    // Stores the request with its items, financing rows and proposals; false with its message shown.
    bool ImportRequest();
    // The new request's id.
    int InsertRequest();
    void InsertRequestTask(int request, int task, int row);
    void InsertRequestFinancing(int request, int task, int source, int row);

    // Called after each stored item (a test's point to stop or break a run).
    std::function<void(int item)> afterItem;

private:
    std::optional<QString> ReadFile(const QString& path) override;
    void FileRead() override;
    bool NextOwnPage() override;
    int PageBeforeSummary() const override;
    bool Store() override;
    TImportWrites Writes() const override;
    // The own request of the file's number for the unit and year, 0 when none.
    int existingRequest() const;
    void tagProposal(int request, int task, int zhist, int fileRow);

    std::array<TExchangeTable, kWPFWnSlots> file_;
    std::vector<TWPFWnListRow> list_;
    int existing_ = 0;
    // The own task versions there before the reconciliation (task id, version).
    QSet<QPair<int, int>> before_;
};

}  // namespace tarvo::exchange
