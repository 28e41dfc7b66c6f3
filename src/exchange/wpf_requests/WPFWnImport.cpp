/*
 * Turns a multi-year request file into rows of this installation's database. LoadImportFile checks
 * a file in a local array and moves it into file_ only when it finds no fault; the later steps
 * read from there. NextOwnPage then pairs the sender's unit, tasks and financing sources with own
 * ones, in that order because the task step needs ownUnit_, and looks for an own request with the
 * same number. Store leads to ImportRequest, which inserts the request row first, since its new id
 * goes into the items, the proposals and the financing rows. A failed insert shows its message and
 * throws TImportRefused, which ImportRequest turns into false.
 */
#include "exchange/wpf_requests/WPFWnImport.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/codec/ExchangeBytes.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/KindSchema.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/folders/ExchangeFolders.h"
#include "exchange/mapping/Mapping.h"
#include "exchange/wizard/KindFileRead.h"
#include "exchange/wpf_requests/WPFWnExport.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

#include <QHash>
#include <QMultiHash>
#include <cmath>

namespace tarvo::exchange {
namespace {

// The literals hold Polish letters as UTF-8; a Latin-1 conversion would garble them.
QString s(const char* text) { return QString::fromUtf8(text); }

// An approval date before this day counts as none, both in the list and in the stored row. The
// comparisons are strict: 1999-12-31 is dropped, 2000-01-01 is kept.
const QDate kApprovalFloor(2000, 1, 1);

// A file's date as a parameter: NULL when the file has none.
QVariant dateOf(const QVariant& v)
{
    // Text that cannot be read as a date also gives an invalid QDate, so a malformed date is
    // stored as NULL and does not stop the import.
    const QDate d = v.toDate();
    return d.isValid() ? QVariant(d) : QVariant();
}

// A file id (integer or float field) as a whole number; 0 for NULL.
qint64 idOf(const QVariant& v) { return v.isNull() || !v.isValid() ? 0 : qint64(std::llround(v.toDouble())); }

// Shows why a write failed, then always leaves by throwing TImportRefused, so code after a call to
// it does not run. A lock conflict gets the common conflict text, another database error its own
// text, and any other exception its what(). Callers must not report the failure again, because the
// user has already seen it.
void insertFailed(const std::exception& e)
{
    const auto* db = dynamic_cast<const db::DbError*>(&e);
    const QString why = db && db->is(db::ErrorKind::LockConflict) ? db::kLockConflictMessage
                        : db                                      ? db->text()
                                                                  : QString::fromStdString(e.what());
    ui::dialogs().show({ui::DialogKind::Error, s("Błąd"), kWPFWnInsertError + QLatin1Char('\n') + why, {ui::Button::Ok}, ui::Button::Ok});
    throw TImportRefused{};
}

}  // namespace

QString WPFWnOtherYearText(const QString& year)
{
    return s("Uwaga! Wybrany plik zawiera wniosek WPF na rok ") + year + QLatin1Char('\r') +
           s("Zmień rok budżetowy na zgodny z importowanym dokumentem!");
}

QString WPFWnNumberExistsText(const QString& nr)
{
    return s("Wniosek o numerze %1 już istnieje w jednostce. Import nie został wykonany.").arg(nr);
}

QString TWPFWnListRow::StatusText() const { return WPFWnStatusText(status); }

TWPFWnImportController::TWPFWnImportController(core::TdtmMain& dm, core::TParamsPB& params, IReconcileUi& ui, QString login)
    : TImportRunner(dm, params, ui, std::move(login), {s("WPF"), TExchangeFamily::MultiYearRequest, false, true, true},
                    {kWPFWnImportSummary, {kWPFWnChooseFile, kWPFWnNoSuchFile}, kWPFWnImported, kWPFWnImportFailed})
{
}

TWPFWnImportController::~TWPFWnImportController() = default;

// The checks go from cheap to detailed: the format, the budget year, exactly one request, a unit,
// then the references of the financing rows. A refused file leaves the previously loaded file_ as
// it was, because everything is read into a local array first.
std::optional<QString> TWPFWnImportController::LoadImportFile(const QString& path)
{
    std::array<TExchangeTable, kWPFWnSlots> read;
    // The header slot is named by its own function, the other slots by their dataset descriptions,
    // so the callback has to tell them apart.
    const TKindFileRead file =
        ReadImportFile(path, read, [](int slot) { return slot == kWPFWnHeader ? WPFWnHeaderName() : QLatin1String(WPFWnDataset(slot).name); },
                       {kWPFWnBadFormat, {}, WPFWnHeaderName(), {kKindMultiYearRequest}, KindDocumentName(kKindMultiYearRequest)});
    if (file.refusal) return file.refusal;
    const TExchangeTable& header = read[kWPFWnHeader];
    if (header.RowCount() > 0) {
        // The year is compared as trimmed text: with 2025 as the current year, "2025 " passes and
        // "2024" is refused.
        const QString y = FileValue(header, 0, "Rok_budzetowy").toString().trimmed();
        if (y != dm_.CurrentYear()) return WPFWnOtherYearText(y);
    }
    try {
        // The steps that follow read the request from row 0 alone, so a second request would be
        // silently ignored and an absent one would leave nothing to read. The exceptions thrown in
        // this block are caught below and become refusal texts, like the earlier checks.
        if (read[kWPFWnRequest].RowCount() != 1) throw TExchangeError(s("Błąd: Plik nie zawiera dokładnie jednego wniosku WPF!"));
        if (read[kWPFWnUnit].RowCount() == 0) throw TExchangeError(s("Błąd: W pliku brak jednostki!"));
        // Every financing row names a task and a source the file carries: the reconciliation pairs
        // only those, and a row without a pair would be stored on some other task or source.
        QSet<qint64> tasks, sources;
        const TExchangeTable& t = read[kWPFWnTasks];
        for (int r = 0; r < t.RowCount(); ++r) tasks.insert(idOf(FileValue(t, r, "ID_ZADANIA")));
        // The same source id has two column names: ID_ZRFIN in the sources dataset, ID_ZF in the
        // financing rows.
        const TExchangeTable& z = read[kWPFWnSources];
        for (int r = 0; r < z.RowCount(); ++r) sources.insert(idOf(FileValue(z, r, "ID_ZRFIN")));
        // Faults are gathered over all the rows, so the user sees the whole list at once and not
        // just the first bad row.
        QStringList faults;
        const TExchangeTable& f = read[kWPFWnFinancing];
        for (int r = 0; r < f.RowCount(); ++r) {
            const qint64 task = idOf(FileValue(f, r, "ID_ZADANIA")), source = idOf(FileValue(f, r, "ID_ZF"));
            const QString row = s("Wiersz finansowania zadania %1 (źródło %2, rok %3) ")
                                    .arg(task)
                                    .arg(source)
                                    .arg(FileValue(f, r, "ROK").toString().trimmed());
            // A row is reported once, for its task first: if task 7 and source 3 are both absent
            // from the file, only the missing task is named.
            if (!tasks.contains(task)) faults << row + s("wskazuje zadanie, którego nie ma w pliku.");
            else if (!sources.contains(source)) faults << row + s("wskazuje źródło finansowania, którego nie ma w pliku.");
        }
        if (!faults.isEmpty()) throw TExchangeError(faults.join(QLatin1Char('\n')));
    } catch (const TExchangeError& e) {
        return KindRefusal(kWPFWnBadFormat, e.message());
    }
    file_ = std::move(read);
    return std::nullopt;
}

// Gives 0 when the unit dataset has no row, as before a file has been loaded.
int TWPFWnImportController::SenderId() const
{
    const TExchangeTable& jb = file_[kWPFWnUnit];
    return jb.RowCount() > 0 ? IntOf(FileValue(jb, 0, "ID_SRC")) : 0;
}

// Clears the list first, so reading another file does not leave the previous request in front. The
// summary and the duplicate message take the status and number from the first entry.
void TWPFWnImportController::FillRequestList()
{
    list_.clear();
    const TExchangeTable& t = file_[kWPFWnRequest];
    for (int r = 0; r < t.RowCount(); ++r) {
        TWPFWnListRow row;
        row.id = IntOf(FileValue(t, r, "ID_WNIOSKU"));
        row.idJb = IntOf(FileValue(t, r, "ID_JB"));
        row.status = IntOf(FileValue(t, r, "STATUS"));
        row.podtyp = IntOf(FileValue(t, r, "PODTYP"));
        row.idUchwaly = IntOf(FileValue(t, r, "ID_UCHWALY"));
        row.rokb = FileValue(t, r, "ROKB").toString().trimmed();
        row.nr = FileValue(t, r, "NR_W").toString().trimmed();
        row.dataW = FileValue(t, r, "DATA_W").toDate();
        row.datarozp = FileValue(t, r, "DATAROZP").toDate();
        row.datazatw = FileValue(t, r, "DATAZATW").toDate();
        if (row.datazatw.isValid() && row.datazatw < kApprovalFloor) row.datazatw = QDate();
        list_.push_back(row);
    }
}

// The parameter is unused; the sender's id is read from file_. The reconciliation has to start
// before the unit is looked for, and a unit result of 0 counts as failure.
bool TWPFWnImportController::IdentifySenderUnit(int /*senderId*/)
{
    if (!StartReconciliation(SenderId(), QDate::currentDate())) return false;
    return TImportRunner::IdentifySenderUnit(file_[kWPFWnUnit]) != 0;
}

bool TWPFWnImportController::ReconcileTasks(int /*senderId*/)
{
    if (!engine_ || !ownUnit_) return false;
    // The versions there before: a proposal paired with one of them is not made out of it.
    before_.clear();
    // This snapshot must be taken before the engine runs. Taken afterwards, it would include the
    // versions the reconciliation adds, and tagProposal would make a second version beside each of
    // them instead of marking it. Tasks of level 0 are included whatever unit they belong to.
    db::Statement q(dm_.DB, s("SELECT ID_ZADANIA, ID_ZHIST FROM PB_ZADANIA WHERE ID_JB = :ID_JB OR ZAD_LEVEL = 0"));
    q.bind(s("ID_JB"), ownUnit_);
    q.execute();
    while (q.next()) before_.insert({int(q.intValue(0)), int(q.intValue(1))});
    return engine_->ReconcileTasks(file_[kWPFWnTasks], ownUnit_, &file_[kWPFWnTaskTypes], nullptr, false, false);
}

bool TWPFWnImportController::ReconcileFinancingSources(int /*senderId*/)
{
    if (!engine_) return false;
    return engine_->ReconcileFinancingSources(file_[kWPFWnSources]);
}

// The number is compared here and not in the SQL, so that blanks around it on either side do not
// hide a duplicate: " 5/2025" equals "5/2025". With several matches the lowest id is returned.
// Needs ownUnit_ and a loaded request row.
int TWPFWnImportController::existingRequest() const
{
    const TExchangeTable& t = file_[kWPFWnRequest];
    const QString nr = FileValue(t, 0, "NR_W").toString().trimmed();
    db::Statement q(dm_.DB, s("SELECT ID_WNIOSKU, NR_W FROM PB_WNIOSKI_WPI WHERE ROKB = :ROKB AND ID_JB = :ID_JB ORDER BY ID_WNIOSKU"));
    q.bindAll({{s("ROKB"), dm_.CurrentYear()}, {s("ID_JB"), ownUnit_}});
    q.execute();
    while (q.next())
        if (q.value(1).toString().trimmed() == nr) return int(q.intValue(0));
    return 0;
}

// Relies on existing_ and ownUnitName_ being set by the steps before it. Empty datasets give empty
// texts, so it can be called without a loaded file.
QStringList TWPFWnImportController::SummaryLines() const
{
    const TExchangeTable& header = file_[kWPFWnHeader];
    const QString fileUnit = file_[kWPFWnUnit].RowCount() > 0 ? FileValue(file_[kWPFWnUnit], 0, "NAZWA").toString() : QString();
    QStringList out{s("Informacje dla importowanego dokumentu:"),
                    s("Rok Budżetowy: ") + (header.RowCount() > 0 ? FileValue(header, 0, "Rok_budzetowy").toString().trimmed() : QString()),
                    s("Nazwa jednostki, z której są importowane dane: ") + fileUnit,
                    s("Nazwa jednostki, do której są importowane dane: ") + ownUnitName_,
                    s("Status wniosku : ") + (list_.empty() ? QString() : list_.front().StatusText())};
    // The names are compared exactly, without trimming. A difference only adds a warning and does
    // not stop the import.
    if (fileUnit != ownUnitName_)
        out << s("==================== OSTRZEŻENIE! ======================") << s("UWAGA! Nazwy jednostek nie są zgodne!!")
            << s("==================== OSTRZEŻENIE! ======================");
    // The duplicate text takes precedence, since then nothing is stored and a note on the stored
    // status would mislead. Otherwise the note appears for a file status such as 9, but not for 1,
    // which is stored unchanged.
    if (existing_) out << WPFWnNumberExistsText(list_.empty() ? QString() : list_.front().nr);
    else if (!list_.empty() && list_.front().status != kStoredRequestStatus) out << kWPFWnStoredAsOpen;
    return out;
}

// The row is sent with id 0 and the real id is read back through RETURNING; the file's own request
// id is not stored. The unit and the status are also this installation's values, while the
// remaining columns come from row 0 of the file.
int TWPFWnImportController::InsertRequest()
{
    const TExchangeTable& t = file_[kWPFWnRequest];
    QVariant zatw = dateOf(FileValue(t, 0, "DATAZATW"));
    // Same floor as in FillRequestList, so the stored date agrees with the one shown. An empty
    // QVariant is bound as NULL.
    if (zatw.isValid() && zatw.toDate() < kApprovalFloor) zatw = QVariant();
    try {
        return dm_.DB
            .scalar(s("INSERT INTO PB_WNIOSKI_WPI (ID_WNIOSKU, ID_JB, ROKB, STATUS, PODTYP, UWAGI, UWAGIJST, DATA_W, NR_W, TRESC_W, DATAROZP,"
                      " DATAZATW) VALUES (0, :ID_JB, :ROKB, :STATUS, :PODTYP, :UWAGI, :UWAGIJST, :DATA_W, :NR_W, :TRESC_W, :DATAROZP,"
                      " :DATAZATW) RETURNING ID_WNIOSKU"),
                    {{s("ID_JB"), ownUnit_},
                     {s("ROKB"), FileValue(t, 0, "ROKB").toString().trimmed()},
                     {s("STATUS"), kStoredRequestStatus},
                     {s("PODTYP"), FileValue(t, 0, "PODTYP")},
                     {s("UWAGI"), FileValue(t, 0, "UWAGI")},
                     {s("UWAGIJST"), FileValue(t, 0, "UWAGIJST")},
                     {s("DATA_W"), dateOf(FileValue(t, 0, "DATA_W"))},
                     {s("NR_W"), FileValue(t, 0, "NR_W")},
                     {s("TRESC_W"), FileValue(t, 0, "TRESC_W")},
                     {s("DATAROZP"), dateOf(FileValue(t, 0, "DATAROZP"))},
                     {s("DATAZATW"), zatw}})
            .toInt();
    } catch (const std::exception& e) {
        insertFailed(e);
    }
    // Not reached, since insertFailed throws; it merely gives the function a return value on this
    // path.
    return 0;
}

// The request and task are own ids, already paired by the caller; row is an index into the file's
// items, from which only the remark and STAT_KONTR are taken.
void TWPFWnImportController::InsertRequestTask(int request, int task, int row)
{
    const TExchangeTable& t = file_[kWPFWnItems];
    try {
        db::Statement& q = engine_->Mapping().Prepared(
            s("INSERT INTO PB_WNIOSKI_WPI_ZAD (ID_WNIOSKU, ID_ZADANIA, UWAGI, STAT_KONTR) VALUES (:ID_WNIOSKU, :ID_ZADANIA, :UWAGI, :STAT_KONTR)"));
        q.bindAll({{s("ID_WNIOSKU"), request},
                   {s("ID_ZADANIA"), task},
                   {s("UWAGI"), FileValue(t, row, "UWAGI")},
                   {s("STAT_KONTR"), FileValue(t, row, "STAT_KONTR")}});
        q.execute();
    } catch (const std::exception& e) {
        insertFailed(e);
    }
}

// All three ids are own ones; row is an index into the file's financing rows and supplies the
// year, as trimmed text, and the amount, passed on without conversion here.
void TWPFWnImportController::InsertRequestFinancing(int request, int task, int source, int row)
{
    const TExchangeTable& t = file_[kWPFWnFinancing];
    try {
        db::Statement& q = engine_->Mapping().Prepared(
            s("INSERT INTO PB_WNIOSKI_WPI_ZF (ID_WNIOSKU, ID_ZADANIA, ID_ZF, ROK, KWOTA) VALUES (:ID_WNIOSKU, :ID_ZADANIA, :ID_ZF, :ROK, :KWOTA)"));
        q.bindAll({{s("ID_WNIOSKU"), request},
                   {s("ID_ZADANIA"), task},
                   {s("ID_ZF"), source},
                   {s("ROK"), FileValue(t, row, "ROK").toString().trimmed()},
                   {s("KWOTA"), FileValue(t, row, "KWOTA")}});
        q.execute();
    } catch (const std::exception& e) {
        insertFailed(e);
    }
}

// Marks the proposal by putting the negated request id into ID_UCHWALY, so for new request 57 the
// version carries -57. The task and zhist are the own pair, while fileRow is the proposal's row in
// the file's tasks. A version absent from before_ is marked in place; one that was there earlier
// gets a new version beside it.
void TWPFWnImportController::tagProposal(int request, int task, int zhist, int fileRow)
{
    TMapping& m = engine_->Mapping();
    try {
        if (!before_.contains({task, zhist})) {
            // The version this import added is the proposal.
            db::Statement& q = m.Prepared(s("UPDATE PB_ZADANIA SET ID_UCHWALY = :U WHERE ID_ZADANIA = :Z AND ID_ZHIST = :H"));
            q.bindAll({{s("U"), -request}, {s("Z"), task}, {s("H"), zhist}});
            q.execute();
            return;
        }
        // An own version that was there before stays; the proposal is a new version of the task
        // beside it, numbered over every row of the task. The version is held while it is made.
        db::Statement& lock = m.Prepared(s("SELECT ID_JB, ZAD_PARENT FROM PB_ZADANIA WHERE ID_ZADANIA = :Z AND ID_ZHIST = :H WITH LOCK"));
        lock.bindAll({{s("Z"), task}, {s("H"), zhist}});
        lock.execute();
        // The paired version can be gone by now; without it there is neither a unit nor a parent
        // to give the new version.
        if (!lock.next()) throw db::DbError::plain(s("Nie znaleziono wersji zadania %1.").arg(task));
        // Both values are copied out before the cursor is closed, because they are needed after
        // the next statements.
        const QVariant jb = lock.value(0), parent = lock.value(1);
        lock.close();
        // With versions 1, 2 and 5 the new one gets 6; gaps are not refilled.
        const int next = dm_.DB.scalar(s("SELECT COALESCE(MAX(ID_ZHIST), 0) + 1 FROM PB_ZADANIA WHERE ID_ZADANIA = :Z"), {{s("Z"), task}}).toInt();
        // The file's row is copied into a one-row table so that its version number can be replaced
        // without changing file_, which still holds the sender's numbers needed to look up pairs.
        TExchangeTable one(file_[kWPFWnTasks].Fields());
        const int r = one.AppendRow();
        for (int f = 0; f < one.FieldCount(); ++f) one.SetValue(r, f, file_[kWPFWnTasks].Value(fileRow, f));
        one.SetValue(r, one.FieldIndex(u"ID_ZHIST"), qint64(next));
        m.InsertZadanieVersionFromFile(one, r, task, &file_[kWPFWnTaskTypes], nullptr, IntOf(jb));
        // The new row is found by the number set above. Its parent is taken from the own version
        // held by the lock, so both versions hang under the same own task.
        db::Statement& q = m.Prepared(s("UPDATE PB_ZADANIA SET ID_UCHWALY = :U, ZAD_PARENT = :P WHERE ID_ZADANIA = :Z AND ID_ZHIST = :H"));
        q.bindAll({{s("U"), -request}, {s("P"), parent}, {s("Z"), task}, {s("H"), next}});
        q.execute();
    } catch (const TImportRefused&) {
        // A refusal is passed on as it is; going through insertFailed would report it to the user
        // again.
        throw;
    } catch (const std::exception& e) {
        insertFailed(e);
    }
}

// Stores the request row, then each item with its proposal, then the financing rows. A false
// return after the first insert leaves rows already written, so the caller must not commit then.
// The number is looked up again here, so the storing does not depend on the result kept for the
// summary.
bool TWPFWnImportController::ImportRequest()
{
    if (!engine_ || !ownUnit_) return false;
    existing_ = existingRequest();
    if (existing_) {
        ui::dialogs().warning(WPFWnNumberExistsText(list_.empty() ? QString() : list_.front().nr));
        return false;
    }
    TMapping& m = engine_->Mapping();
    try {
        const int request = InsertRequest();
        const TExchangeTable& items = file_[kWPFWnItems];
        const TExchangeTable& tasks = file_[kWPFWnTasks];
        // The proposals of the file by the sender's task id.
        QMultiHash<qint64, int> proposals;
        // A negative ID_UCHWALY marks a version as a proposal. One task can have proposals of
        // several requests, hence a multi-hash.
        for (int r = 0; r < tasks.RowCount(); ++r)
            if (IntOf(FileValue(tasks, r, "ID_UCHWALY")) < 0) proposals.insert(idOf(FileValue(tasks, r, "ID_ZADANIA")), r);
        for (int i = 0; i < items.RowCount(); ++i) {
            const qint64 fileTask = idOf(FileValue(items, i, "ID_ZADANIA"));
            const int fileRequest = IntOf(FileValue(items, i, "ID_WNIOSKU"));
            int proposal = -1;
            // Entries with equal keys lie next to each other, so the walk ends at the first other
            // key. For an item of file request 41, the versions of its task marked -41 and -44 are
            // both visited and only -41 is taken.
            for (auto it = proposals.constFind(fileTask); it != proposals.cend() && it.key() == fileTask; ++it)
                if (IntOf(FileValue(tasks, *it, "ID_UCHWALY")) == -fileRequest) proposal = *it;
            if (proposal < 0) continue;  // no proposal of this request valid on the day of the export
            int task = 0, zhist = 0;
            // The pair is looked up by the sender's task id and the proposal's version, and yields
            // the own task and version. Without one the item would have no own task to point at,
            // so the whole import stops.
            if (!m.PairedTask(int(fileTask), IntOf(FileValue(tasks, proposal, "ID_ZHIST")), task, zhist)) {
                ui::dialogs().show({ui::DialogKind::Error, s("Błąd"),
                                    kWPFWnInsertError + QLatin1Char('\n') +
                                        s("Zadanie o identyfikatorze %1 nie zostało uzgodnione z zadaniami w bazie danych.").arg(fileTask),
                                    {ui::Button::Ok}, ui::Button::Ok});
                return false;
            }
            InsertRequestTask(request, task, i);
            tagProposal(request, task, zhist, proposal);
            // Runs only for items that were stored: skipped ones have already moved on and a
            // failed one has left the loop.
            if (afterItem) afterItem(i);
        }
        const TExchangeTable& fin = file_[kWPFWnFinancing];
        // A task's and a source's pair looked up once: a task has a row per year and source, and
        // nothing in this loop pairs anew.
        QHash<qint64, int> taskPairs, sourcePairs;
        // Tasks and sources keep separate caches because their ids are independent: task 5 and
        // source 5 must not share an entry. The table name chooses which pairing is asked.
        const auto paired = [&m](QHash<qint64, int>& known, const char* table, qint64 fileId) {
            const auto at = known.constFind(fileId);
            return at != known.cend() ? *at : *known.insert(fileId, m.PairedId(table, int(fileId)));
        };
        for (int r = 0; r < fin.RowCount(); ++r) {
            const qint64 fileTask = idOf(FileValue(fin, r, "ID_ZADANIA")), fileSource = idOf(FileValue(fin, r, "ID_ZF"));
            const int task = paired(taskPairs, "PB_MAPOWANIE", fileTask);
            const int source = paired(sourcePairs, "PB_MAPOWANIE_ZF", fileSource);
            // A zero means no pair. The message names the source only when the task has a pair; if
            // both are missing, it names the task.
            if (!task || !source) {
                ui::dialogs().show({ui::DialogKind::Error, s("Błąd"),
                                    kWPFWnInsertError + QLatin1Char('\n') +
                                        s("Wiersz finansowania zadania %1 (źródło %2) nie ma uzgodnionego %3.")
                                            .arg(fileTask)
                                            .arg(fileSource)
                                            .arg(task ? s("źródła finansowania") : s("zadania")),
                                    {ui::Button::Ok}, ui::Button::Ok});
                return false;
            }
            InsertRequestFinancing(request, task, source, r);
        }
    } catch (const TImportRefused&) {
        // The message was shown where the refusal was raised, so none is added here. Other
        // exceptions are not caught and go on to the caller.
        return false;
    }
    return true;
}

bool TWPFWnImportController::Store() { return engine_ && ImportRequest(); }

// The unit's request of multi-year tasks, written under the investment plan's right.
TImportWrites TWPFWnImportController::Writes() const
{
    // The unit is named only once it has been identified; before that the list of units stays
    // empty.
    TImportWrites w{{}, {s("K_ImpWnWPF"), s("P_WPI")}};
    if (ownUnit_) w.units.push_back(ownUnit_);
    return w;
}

std::optional<QString> TWPFWnImportController::ReadFile(const QString& path) { return LoadImportFile(path); }

void TWPFWnImportController::FileRead() { FillRequestList(); }

bool TWPFWnImportController::NextOwnPage()
{
    switch (page_) {
    case kWPFWnImportRequest: {
        const int sender = SenderId();
        // The order matters, and the || stops at the first step that fails: tasks cannot be
        // reconciled without ownUnit_. On failure the run is ended as unsuccessful and the page
        // does not change.
        if (!IdentifySenderUnit(sender) || !ReconcileTasks(sender) || !ReconcileFinancingSources(sender)) {
            EndImport(false);
            return false;
        }
        // Looked up before the page changes, so the summary can already say that the number is
        // taken.
        existing_ = existingRequest();
        page_ = kWPFWnImportSummary;
        return true;
    }
    default: return false;
    }
}

// The request page reconciles again.
int TWPFWnImportController::PageBeforeSummary() const { return kWPFWnImportRequest; }

}  // namespace tarvo::exchange
