#pragma once
// The data module of multi-year task requests. Up to budget year 2010 it serves the investment
// plan (tasks with STATUS_WPI = 1, the budget resolutions), from 2011 the forecast's undertakings
// (tasks with a TYP_WPF, the forecast resolutions). Its lists are read-only datasets the window
// shows; every change is one operation here, one transaction on the shared connection that commits
// its own work or rolls all of it back with the message the user sees.
//
// A request's proposal of a task version is a PB_ZADANIA row with ID_UCHWALY = -ID_WNIOSKU;
// inclusion into a resolution copies it with +ID_WNIOSKU as the task's new current version.
// The item being edited holds a lock on its proposal (or, for a new version, on the task's current
// version) from the start of the edit to its save or cancel, so that another desk's edit of the
// same row is refused with the shared lock message.
//
// Shared by its holders through AcquireInstance/ReleaseInstance.

#include "core/ErrorLog.h"
#include "dictionaries/units/UnitPeriod.h"
#include "multiyear/requests/WnioskiRules.h"
#include "platform/data/QueryDataSet.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace tarvo::core {
class TdtmMain;
}

namespace tarvo::multiyear {

struct TWnioskiContext {
    std::function<core::TdtmMain*()> main;
    std::function<bool()> canWrite;   // the write right of the task register (P_WPI 5)
    std::function<QDate()> today;     // unset: the system date
    std::function<QString()> frmPath; // the report folder
};
void SetWnioskiContext(TWnioskiContext context);

class TdtmWnioskiWPI;
TdtmWnioskiWPI* dtmWnioskiWPI();

// One request row as the operations read it.
struct TRequestRow {
    int id = 0;
    int idJb = 0;
    QString nr;
    int status = 0;
    QDate dataZatw;
    QDateTime dataWeryf;
    int idUchwaly = 0;
    TRequestState State() const { return {id != 0, status, dataZatw.isValid(), dataWeryf.isValid(), idUchwaly}; }
};

class TdtmWnioskiWPI {
    // Named in the error log's reports while the module exists.
    core::TDataModuleEntry moduleEntry_{QStringLiteral("dtmWnioskiWPI")};
public:
    TdtmWnioskiWPI(core::TdtmMain& main, std::function<QDate()> today, std::function<bool()> canWrite);
    ~TdtmWnioskiWPI();
    TdtmWnioskiWPI(const TdtmWnioskiWPI&) = delete;
    TdtmWnioskiWPI& operator=(const TdtmWnioskiWPI&) = delete;

    // Fixes the context (year, resolution) and opens the lists; throws on a refusal.
    void Open();
    void Close();

    // The first holder makes the module; failures show "Niepowodzenie przy otwieraniu tabel bazy
    // danych. [dtmWnioskiWPI]" and give false.
    static bool AcquireInstance();
    static bool ReleaseInstance();

    core::TdtmMain& Main() const { return main_; }
    int Year() const { return year_; }
    QString RokText() const { return QString::number(year_); }
    // The units listed are those of the year's requests; an empty list is told why.
    dictionaries::TUnitPeriod UnitPeriod() const;
    QString EmptyUnitsMessage();
    bool WpfYear() const { return year_ > 2010; }
    int ResolutionId() const { return idUchwaly_; }
    int ResolutionStatus() const { return uchwalaStatus_; }
    QDate Today() const { return today_ ? today_() : QDate::currentDate(); }
    bool CanWrite() const { return canWrite_ ? canWrite_() : false; }
    int UserId() const;
    QString FrmPath() const;
    // The resolution's header text ("NR_U z DATA_U (status)") of the resolution the requests follow.
    QString ResolutionHeader() const;

    // Lists.
    data::QueryDataSet qryJB;
    data::QueryDataSet qryWnioskiWPI;       // detail of qryJB; C_STATUS
    data::QueryDataSet qryWnioskiWPI_Zad;   // detail of qryWnioskiWPI; C_STAT_KONTR
    data::QueryDataSet qryZadaniaWPI;       // the unit's current task versions valid today
    data::QueryDataSet qryZrFin;            // adopted plan of the current qryZadaniaWPI task
    data::QueryDataSet qryTypyWPF;
    data::QueryDataSet tblProgramyWPI;
    data::QueryDataSet tblS_JedB;
    data::QueryDataSet tblS_ZrFin;
    data::QueryDataSet tblS_GrupyZ;
    data::QueryDataSet qryZadaniaUE;
    data::QueryDataSet qryUsers;

    // The request list's status filter; "Wszystkie" admits every request.
    void SetStatusFilter(const std::vector<TRequestFilter>& ticked, bool all);
    // "Ukryj jednostki bez wniosków".
    void SetHideUnitsWithoutRequests(bool hide);
    // The two choices over the current task versions ("Program WPF:"/"Program WPI:" and "Typ WPF"):
    // the programme's ID_PROG and the type's ID, each null for "--wszystkie--".
    void SetVersionFilter(const QVariant& idProg, const QVariant& typWpf);
    // Reopens the request list (and its items) and returns to `idWniosku` (the first when gone).
    void ReopenRequests(int idWniosku);
    TRequestRow CurrentRequest() const;
    int CurrentUnit() const;
    int CurrentItemTask() const;  // ID_ZADANIA of the current item, 0 without one

    // ---- Requests ----
    // "Nowy wniosek": the new request's id, 0 when refused (the warning shown).
    int NewRequest(int idJb, const QString& nr);
    // "Edytuj" of the content (TRESC_W) or the remarks (UWAGI): stores the new text over `shown`,
    // the text the editor started from; false when refused (a text another desk saved since: the
    // changed-rows message).
    bool StoreRequestText(int idWniosku, const QString& column, const QVariant& shown, const QString& text);

    // ---- Items ----
    // The proposal under edit, its mode, its financing grid and the deletions waiting for the save.
    struct TEdit {
        bool active = false;
        TItemEditMode mode = TItemEditMode::Existing;
        int idWniosku = 0;
        int idZadania = 0;   // 0 for a new task until saved
        QString storedKind;  // mode 2
        QVariantMap proposal;
        QVariantMap loaded;   // the proposal as read (mode 2): what its save compares with
        QVariantMap current;  // the task's current version (modes 1, 2)
        bool readOnly = false;
    };
    const TEdit& Edit() const { return edit_; }
    TEdit& EditRef() { return edit_; }
    TFinGrid grid;
    std::vector<TFinDelete> deletes;
    std::vector<TFinChange> stored;  // the stored changes of the current item

    // "Nowe zadanie" (mode 0) for the current unit.
    bool BeginNewTask(int idWniosku, int idJb);
    // "Nowa wersja zadania" (mode 1) of the task's current version; a task the request already
    // holds gives false with `alreadyHeld` set.
    bool BeginNewVersion(int idWniosku, int idZadania, bool* alreadyHeld = nullptr);
    // "Edytuj pozycję" (and "Zobacz szczegóły" with `lock` false) of an existing item.
    bool BeginEditItem(int idWniosku, int idZadania, bool lock = true);
    // "Anuluj"/"OK" of the editor: drops the edit (and its lock).
    void CancelEdit();
    // "Zapisz": the checks, the kind, the proposal, the item, its financing; one transaction.
    // False with the editor kept open when refused or failed (the message shown).
    bool SaveEdit();
    // "Nowa wersja źródeł finansowania": a financing-only item of the task (or, when the request
    // already holds the task, that item is edited instead: `edited` set).
    bool FinancingOnlyItem(int idWniosku, int idZadania, bool* edited = nullptr);
    // "Usuń pozycję".
    bool DeleteItem(int idWniosku, int idZadania);

    // ---- Financing of the current item ----
    // Rebuilds `grid` for the item in the given mode (task of the item or the chosen task).
    void LoadFinancingGrid(TItemEditMode mode, int idWniosku, int idZadania);
    // "Ok"/"Usuń zmianę" on an existing item (mode 2): stores the grid and the deletions and commits,
    // under the item's lock (refused with the lock message while another desk edits the item);
    // only the rows changed since the grid was read, over the rows as read. Refused or failed: the
    // message shown, the grid and the deletions kept as they are.
    bool CommitFinancing(int idWniosku, int idZadania);
    TTaskTotals Totals(int idWniosku, int idZadania);

    // ---- Workflow ----
    enum class TAction { Approve, Verify, Reject, Archive, Include, Exclude };
    TWorkflowButtons Buttons() const;
    // Asks the action's question, then runs it; false when declined, refused or failed (message shown).
    bool Run(TAction action, int idWniosku);

    // A stored change of an item as the workflow applies it.
    struct TStoredChange {
        QString rok;
        int idZf = 0;
        Decimal kwota{0, 4};
    };

    // ---- Print ----
    struct TPrintRow {
        QVariantMap j, b;  // proposal and preceding version, columns without their prefix
        QString statKontr;
        int idZadania = 0;
    };
    std::vector<TPrintRow> PrintRows(int idWniosku);

private:
    void setupDataSets();
    void readContext();
    // The grid and the pending deletions written over the item's changes as loaded (`stored`).
    void storeGrid(int idWniosku, int idZadania);
    // The item's lock taken again after a commit of its open edit.
    void relockItem(int idWniosku, int idZadania);
    // After a refused change of the item's financing: the request, the item and its grid read again.
    void showStored(int idWniosku, int idZadania, bool editing);
    QVariantMap readTask(const QString& where, const QVariantMap& params);
    // A statement of the reads a move to an item runs (the grid, the totals), prepared once for
    // the module's life: a move runs ten of them, and preparing each again took most of its time.
    db::Statement& itemRead(const QString& sql);
    bool approve(TAction action, const TRequestRow& before);
    void include(const TRequestRow& r);
    void exclude(const TRequestRow& r);
    TRequestRow lockRequest(int idWniosku);
    // The request's row locked and read again in the operation's transaction; refused
    // (data::StateChanged, kRequestNotOpen) unless its items may still change.
    void requireItemsEditable(int idWniosku);
    // The current resolution's row locked and its STATUS read again (-1: gone).
    int lockResolutionStatus();
    std::vector<TStoredChange> changesOf(int idWniosku, int idZadania);
    void filterRequests();

    core::TdtmMain& main_;
    std::function<QDate()> today_;
    std::function<bool()> canWrite_;
    int year_ = 0;
    int idUchwaly_ = 0;
    int uchwalaStatus_ = 0;
    QDate dataU_, dataRozp_;
    int kolejU_ = 0;
    std::vector<TRequestFilter> filter_{TRequestFilter::Robocze, TRequestFilter::Zatwierdzone, TRequestFilter::Zweryfikowane,
                                        TRequestFilter::Przyjete};
    bool filterAll_ = false;
    bool hideUnits_ = false;
    QVariant versionProg_, versionTyp_;  // null: every programme, every type
    TEdit edit_;
    std::map<QString, std::unique_ptr<db::Statement>> itemReads_;

public:
    // Tests: called before each item of an inclusion or exclusion (index from 0); a throw there
    // fails the operation.
    std::function<void(int)> beforeItem;
};

// The messages of the operations.
inline const QString kRequestSaveFailed = QStringLiteral("Wystąpił błąd w czasie zapisywania wniosku!");
inline const QString kTaskSaveFailed = QStringLiteral("Wystąpił błąd w czasie zapisu zadania. Zmiany nie zostały wprowadzone.");
inline const QString kItemDeleteFailed = QStringLiteral("Wystąpił błąd. Pozycja nie została usunięta.");
inline const QString kIncludeFailed = QStringLiteral("Wystąpił błąd w czasie włączania wniosku do uchwały !");
inline const QString kExcludeFailed = QStringLiteral("Wystąpił błąd w czasie usuwania wniosku z uchwały !");
inline const QString kRequestChanged = QStringLiteral("Wniosek został zmieniony przez innego użytkownika.");
// An item's save, financing change or delete after another desk approved (or otherwise closed)
// the request.
inline const QString kRequestNotOpen = QStringLiteral(
    "Wniosek nie jest już otwarty: inny użytkownik w międzyczasie go zatwierdził lub zmienił jego stan.\n"
    "Zmian pozycji wniosku nie zapisano.");
// An inclusion or exclusion after another desk adopted (or otherwise closed) the resolution.
inline const QString kResolutionNotOpen = QStringLiteral(
    "Uchwała nie jest już otwarta: inny użytkownik w międzyczasie zmienił jej stan. Operacji nie wykonano.");
inline const QString kDuplicateNumber = QStringLiteral("Wniosek o tym numerze już istnieje w jednostce.");

}  // namespace tarvo::multiyear
