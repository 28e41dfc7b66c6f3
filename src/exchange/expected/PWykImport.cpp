/*
 * Brings an expected-execution file into the database. The file is read and checked into file_,
 * the operator picks which status to store, the sender's unit and tasks are paired with our own,
 * and ImportExecution then writes the document, the unit's part and its positions. The pairing
 * must come before storing, because positions carry the sender's task ids and are translated
 * through the stored pairs. What the file meets in the database is read twice: without locks to
 * tell which rights are needed, and under locks just before writing. A header-only file skips the
 * unit, the pairing and the positions.
 */
#include "exchange/expected/PWykImport.h"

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
#include "exchange/wizard/UnitPeriodCheck.h"
#include "execution/expected/PWykApproval.h"
#include "execution/expected/PrzewidWykonLogic.h"
#include "execution/expected/dtmPrzewidWykon.h"
#include "platform/data/NumberFormat.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

#include <QHash>
#include <algorithm>

namespace tarvo::exchange {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// A file's date as a parameter: NULL when the file has none.
QVariant dateOf(const QVariant& v)
{
    // The zero date 1899-12-30 is a valid QDate and passes as a date; only an unreadable or
    // missing one becomes NULL.
    const QDate d = v.toDate();
    return d.isValid() ? QVariant(d) : QVariant();
}

// A position of the unit document by its flow, classification and task (none: 0, stored as 0 or
// empty alike); an income and an expenditure paragraph may share their number in one chapter.
QString positionKey(const QString& flow, const QString& dzial, const QString& rozdzial, const QString& par, const QString& par4,
                    const QVariant& task)
{
    // The separator keeps neighbouring parts apart: "80" with "1" and "8" with "01" would
    // otherwise give the same key. Trimming lets blank-padded database columns match the file's
    // values.
    return flow.trimmed() + QLatin1Char('\x1f') + dzial.trimmed() + QLatin1Char('\x1f') + rozdzial.trimmed() + QLatin1Char('\x1f') +
           par.trimmed() + QLatin1Char('\x1f') + par4.trimmed() + QLatin1Char('\x1f') +
           QString::number(task.isValid() && !task.isNull() ? task.toLongLong() : 0);
}

}  // namespace

QString PWykPartApprovedRefusal(const QString& unit, const QDate& date)
{
    return ImportStateRefusal(s("Wykonanie jednostki %1 na dzień %2 ma status \"zatwierdzone\": zatwierdzonego wykonania nie można zmieniać.")
                                  .arg(unit, date.toString(data::kDateFormat)));
}

QString PWykPartFinalQuestion(const QString& unit, const QDate& date)
{
    return s("Wykonanie jednostki %1 na dzień %2 ma status \"ostateczne\". Import zastąpi wartości jego pozycji wartościami z pliku,"
             " status pozostanie \"ostateczne\".\rCzy chcesz kontynuować?")
        .arg(unit, date.toString(data::kDateFormat));
}

TPWykImportController::TPWykImportController(core::TdtmMain& dm, core::TParamsPB& params, IReconcileUi& ui, QString login)
    : TImportRunner(dm, params, ui, std::move(login), {s("PWyk"), TExchangeFamily::Execution, true},
                    {kPWykImportSummary, {kPWykChooseFile, kPWykNoSuchFile}, kPWykImported, kPWykImportFailed})
{
}

TPWykImportController::~TPWykImportController() = default;

// The file is read into a local array and moved to file_ only after the checks, so a refused file
// leaves the one loaded before untouched. The result is the refusal's text, or nothing on success.
std::optional<QString> TPWykImportController::LoadImportFile(const QString& path)
{
    std::array<TExchangeTable, kPWykSlots> read;
    const TKindFileRead file =
        ReadImportFile(path, read, [](int slot) { return slot == kPWykHeader ? kPWykHeaderName : QLatin1String(PWykDataset(slot).name); },
                       {kPWykBadFormat, kPWykReadError, kPWykHeaderName, {kKindExecutionUnit, kKindExecutionOrgan, kKindApproval},
                        KindDocumentName(kKindApproval)});
    if (file.refusal) return file.refusal;
    const QString kind = file.kind;
    try {
        // A header-only file needs just the document row; the other kinds also need a unit part
        // and a unit. Later methods read row 0 of these tables without asking again.
        if (read[kPWykDocument].RowCount() == 0) throw TExchangeError(s("Błąd: W pliku brak dokumentu wykonania!"));
        if (kind != kKindExecutionOrgan && read[kPWykUnitPart].RowCount() == 0)
            throw TExchangeError(s("Błąd: W pliku brak wykonania jednostki!"));
        if (kind != kKindExecutionOrgan && read[kPWykUnit].RowCount() == 0) throw TExchangeError(s("Błąd: W pliku brak jednostki!"));
        // The date together with the year finds the receiving document, so a file without it could
        // not be placed.
        if (!read[kPWykDocument].Value(0, u"DATA_PWYK").toDate().isValid()) throw TExchangeError(s("Błąd: Dokument wykonania nie ma daty!"));
    } catch (const TExchangeError& e) {
        return KindRefusal(kPWykBadFormat, e.message());
    }
    file_ = std::move(read);
    kind_ = kind;
    // A new file drops the status choice made for an earlier one.
    fileStatus_ = false;
    status_ = 1;
    return std::nullopt;
}

// Sets status_, which the inserts, the rights and the approval all follow. Without the file's
// status it stays 1.
void TPWykImportController::ChooseFileStatus(bool fileStatus)
{
    fileStatus_ = fileStatus;
    status_ = 1;
    if (!fileStatus) return;
    const bool unitPart = kind_ != kKindExecutionOrgan && file_[kPWykUnitPart].RowCount() > 0;
    // The unit part's status goes before the document's, so a part with status 1 inside an
    // approved document gives 1 and asks nothing.
    const int status = unitPart ? file_[kPWykUnitPart].Value(0, u"STATUS").toInt() : file_[kPWykDocument].Value(0, u"STATUS").toInt();
    // Only an approved unit part is asked about, with No as the default button. Answering No turns
    // the file's status off again and leaves 1. An approved header-only file passes without the
    // question.
    if (unitPart && status == execution::pwApproved) {
        const ui::Button b = ui::dialogs().show({ui::DialogKind::Confirmation, s("Potwierdzenie"), kPWykApproveQuestion,
                                                 {ui::Button::Yes, ui::Button::No}, ui::Button::No});
        if (b == ui::Button::Yes) status_ = execution::pwApproved;
        else fileStatus_ = false;
        return;
    }
    // Any other status of the file is taken as it is.
    status_ = status;
}

QDate TPWykImportController::fileDate() const { return file_[kPWykDocument].Value(0, u"DATA_PWYK").toDate(); }
QString TPWykImportController::fileYear() const { return file_[kPWykDocument].Value(0, u"ROKB").toString().trimmed(); }

// Gives 0 for a file without a unit row, as a header-only file may be.
int TPWykImportController::senderOfFile() const
{
    const TExchangeTable& unit = file_[kPWykUnit];
    return unit.RowCount() > 0 ? unit.Value(0, u"ID_SRC").toInt() : 0;
}

QStringList TPWykImportController::SummaryLines() const
{
    QStringList out{s("Informacje dla importowanego dokumentu:"),
                    s("Przewidywane wykonanie na dzień: ") + fileDate().toString(data::kDateFormat)};
    // A status other than approved or working leaves the text after the label empty.
    out << s("Status: ") + (status_ == execution::pwApproved ? s("Zatwierdzone") : status_ == execution::pwWorking ? s("Robocze") : QString());
    if (kind_ != kKindExecutionOrgan) {
        out << s("Nazwa jednostki, z której są importowane dane: ") + file_[kPWykUnit].Value(0, u"NAZWA").toString();
        out << s("Nazwa jednostki, do której są importowane dane: ") + ownUnitName_;
        // The unit's period is only reported here; ImportExecution puts the same check to the
        // operator before it writes.
        const QString outside = OutsideUnitPeriod(dm_.DB, ownUnit_, fileDate()).SummaryLine();
        if (!outside.isEmpty()) out << outside;
    }
    return out;
}

// The sender is taken from the file's unit row, not from the parameter. The reconciliation has to
// start first; when it does not, 0 is returned and NextOwnPage ends the import.
int TPWykImportController::IdentifySenderUnit(int /*senderId*/)
{
    if (!StartReconciliation(senderOfFile(), CurrentResolutionDate())) return 0;
    return TImportRunner::IdentifySenderUnit(file_[kPWykUnit]);
}

bool TPWykImportController::ReconcileTasks(int /*senderId*/)
{
    // Both are left by IdentifySenderUnit, so this method must run after it.
    if (!engine_ || !ownUnit_) return false;
    TExchangeTable& tasks = file_[kPWykTasks];
    const bool automatic = params_.Roz_Zad_Kod && !showTaskMapping;
    // Automatic pairing gets the whole table, with the parents and tasks of other units that
    // travel in it.
    if (automatic) return engine_->ReconcileTasks(tasks, ownUnit_, &file_[kPWykTaskTypes], nullptr, false, false);
    // Pairing by hand looks only at the file unit's own tasks.
    TExchangeTable own(tasks.Fields());
    // This is the sender's unit id, compared with the sender's ids in the task rows; ownUnit_
    // belongs to our numbering and would not match them.
    const int fileUnit = file_[kPWykUnit].Value(0, u"ID_JB").toInt();
    const int jb = tasks.FieldIndex(u"ID_JB");
    for (int r = 0; r < tasks.RowCount(); ++r) {
        if (tasks.Value(r, jb).toInt() != fileUnit) continue;
        const int o = own.AppendRow();
        for (int f = 0; f < tasks.FieldCount(); ++f) own.SetValue(o, f, tasks.Value(r, f));
    }
    return engine_->ReconcileTasks(own, ownUnit_, &file_[kPWykTaskTypes], nullptr, false, false);
}

// The key is passed as 0 and the value the row really got comes back through RETURNING. The
// approval date is stored only with an approved status, and ImportExecution then completes the
// approval.
int TPWykImportController::InsertExecutionDocument()
{
    const TExchangeTable& d = file_[kPWykDocument];
    const bool approved = status_ == execution::pwApproved;
    try {
        return dm_.DB
            .scalar(s("INSERT INTO PB_PWYK (ID_PWYK, ROKB, DATA_PWYK, STATUS, DATAROZP, STARTOPER, DATAZATW, LASTOPERMOD, UWAGI, TYP_WYK)"
                      " VALUES (0, :ROKB, :DATA_PWYK, :STATUS, :DATAROZP, 0, :DATAZATW, 0, :UWAGI, :TYP_WYK) RETURNING ID_PWYK"),
                    {{s("ROKB"), fileYear()},
                     {s("DATA_PWYK"), fileDate()},
                     {s("STATUS"), status_},
                     {s("DATAROZP"), dateOf(d.Value(0, u"DATAROZP"))},
                     {s("DATAZATW"), approved ? dateOf(d.Value(0, u"DATAZATW")) : QVariant()},
                     {s("UWAGI"), d.Value(0, u"UWAGI")},
                     {s("TYP_WYK"), int(execution::ptExpected)}})
            .toInt();
    } catch (const db::DbError& e) {
        // The error is shown here, a lock conflict with its own fixed message, and TImportRefused
        // then breaks off the storing.
        ui::dialogs().error(kPWykDocumentInsertError + QLatin1Char('\n') +
                            (e.is(db::ErrorKind::LockConflict) ? db::kLockConflictMessage : e.text()));
        throw TImportRefused{};
    }
}

// The year comes from the part's own ROK, not from the document's ROKB. The approving operator
// stays NULL until the approval in ImportExecution.
int TPWykImportController::InsertUnitPart(int document, int unit)
{
    const TExchangeTable& p = file_[kPWykUnitPart];
    const bool approved = status_ == execution::pwApproved;
    try {
        return dm_.DB
            .scalar(s("INSERT INTO PB_PWYK_J (ID_PWYK_J, ID_JB, ROK, ID_PWYK, STATUS, DATAROZP, STARTOPER, DATAZATW, ZATWOPER, LASTOPERMOD,"
                      " UWAGI) VALUES (0, :ID_JB, :ROK, :ID_PWYK, :STATUS, :DATAROZP, 0, :DATAZATW, NULL, 0, :UWAGI) RETURNING ID_PWYK_J"),
                    {{s("ID_JB"), unit},
                     {s("ROK"), p.Value(0, u"ROK").toString().trimmed()},
                     {s("ID_PWYK"), document},
                     {s("STATUS"), status_},
                     {s("DATAROZP"), dateOf(p.Value(0, u"DATAROZP"))},
                     {s("DATAZATW"), approved ? dateOf(p.Value(0, u"DATAZATW")) : QVariant()},
                     {s("UWAGI"), p.Value(0, u"UWAGI")}})
            .toInt();
    } catch (const db::DbError& e) {
        ui::dialogs().error(kPWykUnitInsertError + QLatin1Char('\n') +
                            (e.is(db::ErrorKind::LockConflict) ? db::kLockConflictMessage : e.text()));
        throw TImportRefused{};
    }
}

// Gathers what each position needs once per part: the sender's task pairs, the positions already
// stored and two prepared statements. Without it each file row would cost its own lookups.
void TPWykImportController::prepareStore(int unitPart)
{
    store_ = std::make_unique<TStore>();
    store_->part = unitPart;
    store_->pairs = SenderPairs("PB_MAPOWANIE", "ID_MAP", senderOfFile());
    {
        db::Statement q(dm_.DB, s("SELECT ID_PWYK_J_POZ, DZIAL, ROZDZIAL, PAR, PAR4, ID_ZADANIA, PRZEPLYW FROM PB_PWYK_J_POZ WHERE ID_PWYK_J = :J"
                                  " ORDER BY ID_PWYK_J_POZ"));
        q.bind(s("J"), unitPart);
        q.execute();
        while (q.next()) {
            const QString key = positionKey(q.value(6).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                                            q.value(4).toString(), q.value(5));
            // When stored rows share a key the one with the lowest id is kept, as the query runs
            // in id order, and that row receives the value.
            if (!store_->positions.contains(key)) store_->positions.insert(key, q.intValue(0));
        }
    }
    store_->update = std::make_unique<db::Statement>(dm_.DB, s("UPDATE PB_PWYK_J_POZ SET WARTOSC = :W WHERE ID_PWYK_J_POZ = :ID"));
    store_->insert = std::make_unique<db::Statement>(
        dm_.DB, s("INSERT INTO PB_PWYK_J_POZ (ID_PWYK_J_POZ, ID_PWYK_J, PRZEPLYW, DZIAL, ROZDZIAL, PAR, PAR4, ID_ZADANIA, WARTOSC)"
                  " VALUES (0, :J, :PRZ, :D, :R, :P, :P4, :Z, :W) RETURNING ID_PWYK_J_POZ"));
}

// Updates the position with the same key or inserts a new one. The store is built on the first
// call and again when the part changes.
void TPWykImportController::StorePosition(int unitPart, int row)
{
    if (!store_ || store_->part != unitPart) prepareStore(unitPart);
    const TExchangeTable& pos = file_[kPWykPositions];
    const int fTask = pos.FieldIndex(u"ID_ZADANIA"), fDzial = pos.FieldIndex(u"DZIAL"), fRozdzial = pos.FieldIndex(u"ROZDZIAL"),
              fPar = pos.FieldIndex(u"PAR"), fPar4 = pos.FieldIndex(u"PAR4");
    const QString dzial = pos.Value(row, fDzial).toString(), rozdzial = pos.Value(row, fRozdzial).toString(),
                  par = pos.Value(row, fPar).toString(), par4 = pos.Value(row, fPar4).toString();
    // The task through the sender's pairs; a task the reconciliation did not pair is refused (its
    // id is the sender's and would point at some task of ours).
    QVariant task = pos.Value(row, fTask);
    if (task.isValid() && !task.isNull() && task.toLongLong() != 0) {  // 0: a position without a task
        const auto own = store_->pairs.constFind(task.toLongLong());
        if (own == store_->pairs.cend()) {
            ui::dialogs().error(s("Pozycja %1-%2-%3%4 wskazuje zadanie (%5), którego nie uzgodniono z zadaniami w bazie danych.")
                                    .arg(dzial.trimmed(), rozdzial.trimmed(), par.trimmed(), par4.trimmed(), task.toString()));
            throw TImportRefused{};
        }
        // From here the task is our own id. The key is built after this step because the stored
        // positions are keyed by our ids too.
        task = *own;
    }
    const QVariant wartosc = pos.Value(row, u"WARTOSC");
    const QString key = positionKey(pos.Value(row, u"PRZEPLYW").toString(), dzial, rozdzial, par, par4, task);
    const auto found = store_->positions.constFind(key);
    if (found != store_->positions.cend()) {
        // An existing position changes its value only; its flow, classification and task are what
        // matched it.
        store_->update->bind(s("W"), wartosc);
        store_->update->bind(s("ID"), *found);
        store_->update->execute();
        return;
    }
    db::Statement& ins = *store_->insert;
    ins.bindAll({{s("J"), unitPart},
                 {s("PRZ"), pos.Value(row, u"PRZEPLYW")},
                 {s("D"), dzial},
                 {s("R"), rozdzial},
                 {s("P"), par},
                 {s("P4"), par4},
                 {s("Z"), task},
                 {s("W"), wartosc}});
    ins.execute();
    // Fetches the row that RETURNING gives, so the new id can be read.
    ins.next();
    // A later file row with the same key then updates this row instead of adding a second: values
    // 100 and 40 leave 40, not 140.
    store_->positions.insert(key, ins.intValue(0));
}

// Collects the receiving document, its units and the part of our unit. The ids stay 0 when there
// is no such row, and callers test them as "none".
TPWykImportController::TReceiving TPWykImportController::receiving(bool lock) const
{
    TReceiving r;
    // Should several documents share the year and date, the one with the lowest id receives the
    // file.
    const QVariant found = dm_.DB.scalar(s("SELECT FIRST 1 ID_PWYK FROM PB_PWYK WHERE ROKB = :ROKB AND DATA_PWYK = :D ORDER BY ID_PWYK"),
                                         {{s("ROKB"), fileYear()}, {s("D"), fileDate()}});
    if (found.isNull() || !found.isValid()) return r;
    r.document = found.toInt();
    // Under the lock the rows read as they stand: another desk may have approved them meanwhile.
    const QString withLock = lock ? s(" WITH LOCK") : QString();
    // In Firebird the lock lasts until the transaction ends, so the status checked here cannot be
    // changed by another connection before the writing is done.
    r.documentStatus = dm_.DB.scalar(s("SELECT STATUS FROM PB_PWYK WHERE ID_PWYK = :P") + withLock, {{s("P"), r.document}}).toInt();
    db::Statement q(dm_.DB, s("SELECT ID_PWYK_J, ID_JB, STATUS FROM PB_PWYK_J WHERE ID_PWYK = :P ORDER BY ID_PWYK_J"));
    q.bind(s("P"), r.document);
    q.execute();
    while (q.next()) {
        const int unit = int(q.intValue(1));
        if (std::find(r.documentUnits.begin(), r.documentUnits.end(), unit) == r.documentUnits.end()) r.documentUnits.push_back(unit);
        // The first part of our unit counts; later ones and those of other units only add to the
        // list of units.
        if (unit != ownUnit_ || r.part) continue;
        r.part = int(q.intValue(0));
        r.partStatus = int(q.intValue(2));
    }
    q.close();
    // The list above was read without a lock, so the status is read once more under it and
    // replaces the earlier value.
    if (lock && r.part)
        r.partStatus = dm_.DB.scalar(s("SELECT STATUS FROM PB_PWYK_J WHERE ID_PWYK_J = :J WITH LOCK"), {{s("J"), r.part}}).toInt();
    return r;
}

// The unit's expected execution, changed only by an operator who edits it; a status the store
// gives asks the right the window asks for it.
TImportWrites TPWykImportController::writesFor(const TReceiving& r) const
{
    TImportWrites w{{}, {s("K_ImpPW"), s("R_PW"), execution::kPWykEditRight}};
    if (ownUnit_) w.units.push_back(ownUnit_);
    // Skips empty names and repeats, so a status that needs no right adds nothing.
    auto ask = [&w](const QString& right) {
        if (!right.isEmpty() && !w.rights.contains(right)) w.rights << right;
    };
    // An approved document takes nothing: its refusal is of its state.
    if (r.document && r.documentStatus == execution::pwApproved) return w;
    // For a new approved document with a new part only the document's right is asked for. An
    // existing document that gets a new part asks for the part's right instead.
    const bool newApprovedDocument = !r.document && status_ == execution::pwApproved;
    if (!r.document) ask(execution::PWykStatusRight(status_, true));
    // A header-only file touches no part, so no part or closing right is added.
    if (kind_ == kKindExecutionOrgan) return w;
    if (!r.part) {
        // A part made approved inside a document made approved is the document's approval.
        if (!newApprovedDocument) ask(execution::PWykStatusRight(status_, false));
    } else if (execution::PWykPartState(r.documentStatus, r.partStatus) == execution::TPWykPartState::Final) {
        // The window takes the final status back first ("Cofnij ostateczna").
        ask(execution::kPWykFinalRight);
    }
    if (kind_ == kKindApproval && status_ == execution::pwApproved) {
        // Approving the document closes every unit's part of it.
        ask(execution::kPWykApproveRight);
        // Our unit is already in the list, so it is not added twice.
        for (int unit : r.documentUnits)
            if (std::find(w.units.begin(), w.units.end(), unit) == w.units.end()) w.units.push_back(unit);
    }
    return w;
}

// Reads without locks, so the answer may be out of date by the time of storing; ImportExecution
// works it out again under them.
TImportWrites TPWykImportController::Writes() const { return writesFor(receiving(false)); }

QString TPWykImportController::unitText() const { return rights_.UnitText(ownUnit_); }

// Returns false after a refusal or a No from the operator, and each of these checks stands before
// the first write. A failed insert or an unpaired task leaves by TImportRefused instead.
bool TPWykImportController::ImportExecution()
{
    const QDate date = fileDate();
    const QString dateText = date.toString(data::kDateFormat);
    const TReceiving r = receiving(true);
    int document = r.document;
    if (document && r.documentStatus == execution::pwApproved) {
        ui::dialogs().warning(s("Nagłowek wykonania na dzień ") + dateText + s(" ma status \"zatwierdzone\"\r") +
                              s("Nie mozna dokonać imporu do zatwierdzonego planu wykonania"));
        return false;
    }
    // A header-only file can only create a document; it does not change one that exists.
    if (kind_ == kKindExecutionOrgan && document) {
        ui::dialogs().warning(s("Nagłowek wykonania na dzień ") + dateText + s("już istnieje"));
        return false;
    }
    // Without a part there is nothing closed or final to protect, so the part counts as writable.
    const execution::TPWykPartState part = r.part ? execution::PWykPartState(r.documentStatus, r.partStatus) : execution::TPWykPartState::Writable;
    if (part == execution::TPWykPartState::Closed) {
        ui::dialogs().warning(PWykPartApprovedRefusal(unitText(), date));
        return false;
    }
    // The rights again as the rows stand under their locks.
    if (const std::optional<QString> refused = rights_.Refusal(writesFor(r))) {
        ui::dialogs().error(*refused);
        return false;
    }
    // An approved status is stored as the window's approval stores it: the file's date of it (the
    // import's moment when the file has none, or the zero date peers write for none) and the
    // operator who imports.
    const QDateTime now = QDateTime::currentDateTime();
    const auto approve = [&](execution::TPWykApproved what, int id, int table) {
        // The table picks whose DATAZATW counts, the document's or the part's. A date of
        // 2024-03-05 is stored as its midnight, while none or 1899-12-30 gives the present moment.
        const QDate on = file_[table].Value(0, u"DATAZATW").toDate();
        const bool dated = on.isValid() && on > QDate(1899, 12, 30);
        execution::ApprovePWyk(dm_.DB, what, id, dm_.UserId, dated ? QDateTime(on, QTime(0, 0)) : now, now);
    };
    if (kind_ == kKindExecutionOrgan) {
        const int made = InsertExecutionDocument();
        if (status_ == execution::pwApproved) approve(execution::TPWykApproved::Document, made, kPWykDocument);
        return true;
    }
    // Asked only after the refusals and the rights, so the operator is not asked about an import
    // that would be refused anyway. The default is No.
    if (part == execution::TPWykPartState::Final && !ui::dialogs().confirm(PWykPartFinalQuestion(unitText(), date), ui::Button::No)) return false;
    if (!AcceptOutsideUnitPeriod(OutsideUnitPeriod(dm_.DB, ownUnit_, date))) return false;
    // Remembered before document gets its new id, since the approval below depends on whether the
    // document was made here.
    const bool madeDocument = !document;
    if (!document) document = InsertExecutionDocument();
    const int unitPart = r.part ? r.part : InsertUnitPart(document, ownUnit_);
    // Drops a store left from an earlier run, so pairs and positions are read afresh, with what
    // the reconciliation has just added.
    store_.reset();
    // Positions of the part that the file does not hold keep their rows and values.
    for (int row = 0; row < file_[kPWykPositions].RowCount(); ++row) {
        StorePosition(unitPart, row);
        if (afterPosition) afterPosition(row);
    }
    if (status_ == execution::pwApproved) {
        // The document and the unit's own part, each made here or approved by the file; the parts of
        // the other units stay as they are.
        if (madeDocument || kind_ == kKindApproval) approve(execution::TPWykApproved::Document, document, kPWykDocument);
        // A unit file that finds its document and part already there approves neither and changes
        // only values. The kind kKindApproval approves both in any case.
        if (!r.part || kind_ == kKindApproval) approve(execution::TPWykApproved::Part, unitPart, kPWykUnitPart);
    }
    return true;
}

bool TPWykImportController::Store() { return ImportExecution(); }

// Releases the prepared statements and cached rows; a later StorePosition would build them again.
void TPWykImportController::StoreEnded() { store_.reset(); }

std::optional<QString> TPWykImportController::ReadFile(const QString& path) { return LoadImportFile(path); }

// Handles the header and unit pages and returns false for others. A header-only file goes from the
// header straight to the summary, past the unit page and its pairing.
bool TPWykImportController::NextOwnPage()
{
    switch (page_) {
    case kPWykImportHeader:
        // Whatever status_ held before, a choice against the file's status ends as working.
        if (!fileStatus_) status_ = execution::pwWorking;
        page_ = kind_ == kKindExecutionOrgan ? kPWykImportSummary : kPWykImportUnitPart;
        return true;
    case kPWykImportUnitPart: {
        const int sender = senderOfFile();
        // The order matters: the tasks are paired under the unit found by the first call, and they
        // are not tried when it finds none. A failure ends the import and leaves the page as it
        // was here.
        if (!IdentifySenderUnit(sender) || !ReconcileTasks(sender)) {
            EndImport(false);
            return false;
        }
        page_ = kPWykImportSummary;
        return true;
    }
    default: return false;
    }
}

// The unit page reconciles again.
int TPWykImportController::PageBeforeSummary() const { return kind_ == kKindExecutionOrgan ? kPWykImportHeader : kPWykImportUnitPart; }

}  // namespace tarvo::exchange
