/*
 * Reads a schedule file, matches its unit, resolution, tasks, sources and groups to our own, and
 * stores it as a new version of the unit's schedule. LoadImportFile checks the file in a local
 * array and moves it to file_, from which the later steps read. NextOwnPage then leads through
 * MatchResolution, or the pairing by hand, to ReconcileAll, whose pairs ImportSchedule looks up by
 * senderId_ when it inserts the positions. A failed reconciliation or a step back from the
 * schedule page calls rollback, which ends the import without keeping its writes.
 */
#include "exchange/schedules2/HrmImport.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/codec/ExchangeBytes.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/KindSchema.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/folders/ExchangeFolders.h"
#include "exchange/mapping/ImportRights.h"
#include "exchange/mapping/Mapping.h"
#include "exchange/schedules2/HrmExport.h"
#include "exchange/ui/ReconcileLists.h"
#include "exchange/wizard/KindFileRead.h"
#include "execution/demands/ZapotrzRules.h"
#include "execution/demands/ZapotrzWork.h"
#include "execution/schedules2/HarmKlasB.h"
#include "execution/schedules2/HarmVersionRules.h"
#include "execution/schedules2/dtmHarmonogramy.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

#include <QSet>
#include <cmath>

namespace tarvo::exchange {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

QString failureText(const db::DbError& e) { return FailureText(e); }

void showError(const QString& text, const db::DbError& e)
{
    ui::dialogs().show({ui::DialogKind::Error, s("Błąd"), text + QLatin1Char('\n') + failureText(e), {ui::Button::Ok}, ui::Button::Ok});
}

// Turns invalid and typed-null variants alike into the plain empty one, so that both are bound as
// SQL null.
QVariant orNull(const QVariant& v) { return v.isValid() && !v.isNull() ? v : QVariant(); }

// The own id of a file's id, 0 without a pair (also for an empty id).
qint64 mapped(const QHash<qint64, qint64>& pairs, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return 0;
    // File ids arrive as variants that may hold a floating value: 12.0 gives 12, and rounding
    // keeps 11.9999999 from being cut to 11.
    return pairs.value(qint64(std::llround(v.toDouble())), 0);
}

// What the version of the file changes beside the schedule's versions (id, status), the window's way.
execution::THarmVersionStore versionStore(int status, const std::vector<std::pair<int, int>>& versions)
{
    std::vector<execution::THarmVersionRow> rows;
    for (const auto& [id, st] : versions) rows.push_back({id, st});
    return execution::HarmVersionStore(status, rows);
}

}  // namespace

QString HrmOtherYearText(const QString& year)
{
    return s("Uwaga! Wybrany plik zawiera harmonogram  planu na rok ") + year + s("\rZmień rok budżetowy na zgodny z importowanym harmogramem!");
}

THrmImportController::THrmImportController(core::TdtmMain& dm, core::TParamsPB& params, IReconcileUi& ui, QString login)
    : TImportRunner(dm, params, ui, std::move(login), {kKindSchedule, TExchangeFamily::Schedule},
                    {kHrmImportSummary, {kHrmChooseFile, kHrmBadFormat, true}, kHrmImported, kHrmImportFailed})
{
}

THrmImportController::~THrmImportController() = default;

// The year comes from the header, not from the schedule's ROKB; without a header row it is an
// empty text, which then differs from the current year.
QString THrmImportController::fileYear() const
{
    const TExchangeTable& h = file_[kHrmHeader];
    return h.RowCount() > 0 ? h.Value(0, u"Rok_budzetowy").toString().trimmed() : QString();
}

// Refusals are shown here, so callers add no message of their own on false. The checks run from
// the file's form to its contents, then its year, and last the year's detail levels, the one part
// that can lead to a write in the database.
bool THrmImportController::LoadImportFile(const QString& path)
{
    // A file loaded before may have left its detail levels in an open import; they must go before
    // another file is judged.
    rollback();
    // Read into a local array, so a file refused for its form or contents leaves file_ untouched.
    std::array<TExchangeTable, kHrmSlots> read;
    auto refuse = [](const QString& text) {
        ui::dialogs().error(text);
        return false;
    };
    const TKindFileRead file =
        ReadImportFile(path, read, [](int slot) { return slot == kHrmHeader ? kHrmHeaderName : QLatin1String(HrmDataset(slot).name); },
                       {kHrmBadFormat, {}, kHrmHeaderName, {kKindSchedule}, KindDocumentName(kKindSchedule)}, false);
    if (file.refusal) return refuse(*file.refusal);
    // The first generation writes the same kind with a header of its own.
    if (IsFirstGenerationSchedule(read[kHrmHeader])) return refuse(kHrmFirstGeneration);
    try {
        ValidateKind(*FindKindSchema(kKindSchedule), file.tables);
        // Later steps read row 0 of these tables without counting rows, and DATA_H decides the
        // target schedule, so a file lacking them stops here.
        if (read[kHrmUnit].RowCount() == 0) throw TExchangeError(s("Błąd: W pliku brak jednostki!"));
        if (read[kHrmSchedule].RowCount() == 0) throw TExchangeError(s("Błąd: W pliku brak harmonogramu!"));
        if (read[kHrmVersion].RowCount() == 0) throw TExchangeError(s("Błąd: W pliku brak wersji harmonogramu!"));
        if (!read[kHrmSchedule].Value(0, u"DATA_H").toDate().isValid()) throw TExchangeError(s("Błąd: Harmonogram nie ma daty!"));
    } catch (const TExchangeError& e) {
        return refuse(KindRefusal(kHrmBadFormat, e.message()));
    }
    file_ = std::move(read);
    senderId_ = IntOf(file_[kHrmUnit].Value(0, u"ID_SRC"));
    // A nonzero resolution id makes this a resolution schedule: NextOwnPage then looks for our
    // resolution and targetSchedule searches by it.
    resolutionSchedule_ = IntOf(file_[kHrmSchedule].Value(0, u"ID_UCHWALY")) != 0;
    insertLevels_ = false;
    ownResolution_ = 0;
    ownUnit_ = 0;
    fileResolutions_.clear();
    ownResolutions_.clear();
    const QString year = fileYear();
    if (year != dm_.CurrentYear()) {
        ui::dialogs().warning(HrmOtherYearText(year));
        return false;
    }
    try {
        // The year's detail levels: taken from the file when we have none, compared otherwise.
        auto stored = [&] {
            // Keys join both texts with a separator character, so that 1 with 23 and 12 with 3
            // stay different.
            QSet<QString> out;
            db::Statement q(dm_.DB, s("SELECT PRZEPLYW, KLAS_B FROM PB_HARM_KLAS_B WHERE ROKB = :ROKB"));
            q.bind(s("ROKB"), dm_.CurrentYear());
            q.execute();
            while (q.next()) out.insert(q.value(0).toString().trimmed() + QLatin1Char('\x1f') + q.value(1).toString().trimmed());
            return out;
        };
        QSet<QString> levels = stored();
        if (levels.isEmpty()) {
            // Only an operator who sets the schedules' detail is offered the file's.
            if (const std::optional<QString> refused = rights_.Refusal({{}, {s("P_HJkb")}})) return refuse(*refused);
            if (ui::dialogs().show({ui::DialogKind::Warning, s("Tarvo"), kHrmNoLevelsQuestion, {ui::Button::Yes, ui::Button::No}, ui::Button::Yes}) !=
                ui::Button::Yes)
                return false;
            // Set before BeginImport, because ImportBegun inserts nothing while the flag is false;
            // the levels are then read again with the inserted rows among them.
            insertLevels_ = true;
            if (!BeginImport()) return false;
            levels = stored();
        }
        const TExchangeTable& k = file_[kHrmDetailLevels];
        // One level of the file missing from ours is enough for the warning, which does not stop
        // the import; levels that we have and the file lacks raise none.
        for (int r = 0; r < k.RowCount(); ++r) {
            const QString key = k.Value(r, u"PRZEPLYW").toString().trimmed() + QLatin1Char('\x1f') + k.Value(r, u"KLAS_B").toString().trimmed();
            if (levels.contains(key)) continue;
            ui::dialogs().warning(kHrmLevelsDiffer);
            break;
        }
    } catch (const db::DbError& e) {
        rollback();
        return refuse(kHrmBadFormat + QLatin1Char('\n') + failureText(e));
    }
    return true;
}

QString THrmImportController::VersionStatusText() const
{
    const TExchangeTable& v = file_[kHrmVersion];
    return v.RowCount() > 0 ? HrmVersionStatusText(IntOf(v.Value(0, u"STATUS"))) : QString();
}

// Writes the file's detail levels, and only when LoadImportFile has noted the operator's consent
// in insertLevels_; being part of the import, they vanish with rollback.
void THrmImportController::ImportBegun()
{
    if (!insertLevels_) return;
    db::Statement ins(dm_.DB, s("INSERT INTO PB_HARM_KLAS_B (ROKB, PRZEPLYW, KLAS_B, STATUS) VALUES (:ROKB, :PRZEPLYW, :KLAS_B, :STATUS)"));
    const TExchangeTable& k = file_[kHrmDetailLevels];
    for (int r = 0; r < k.RowCount(); ++r) {
        ins.bindAll({{s("ROKB"), k.Value(r, u"ROKB").toString().trimmed()},
                     {s("PRZEPLYW"), k.Value(r, u"PRZEPLYW")},
                     {s("KLAS_B"), k.Value(r, u"KLAS_B")},
                     {s("STATUS"), IntOf(k.Value(r, u"STATUS"))}});
        ins.execute();
    }
}

void THrmImportController::rollback() { EndImport(false); }

// True means our resolution was found and the pairing page can be skipped. Only the file's first
// resolution is compared, and only with Roz_uchw_nazw on; both lists are filled before that test
// because the pairing page needs them whenever this returns false.
bool THrmImportController::MatchResolution()
{
    ownResolutions_ = AdoptedResolutions(false);
    fileResolutions_ = ResolutionsOf(file_[kHrmResolutions]);
    ownResolution_ = 0;
    if (!params_.Roz_uchw_nazw || fileResolutions_.empty()) return false;
    ownResolution_ = SameResolution(fileResolutions_.front(), ownResolutions_);
    return ownResolution_ != 0;
}

std::vector<THrmResolutionRow> THrmImportController::UnpairedFileResolutions() const
{
    std::vector<THrmResolutionRow> out;
    for (const THrmResolutionRow& r : fileResolutions_)
        if (!r.paired) out.push_back(r);
    return out;
}

// fileRow counts the unpaired rows alone, as UnpairedFileResolutions lists them. With three
// resolutions, the first already paired, fileRow 1 means the third: the first is skipped, the
// second takes seen from 0 to 1, the third matches.
void THrmImportController::AssignResolution(int fileRow, int ownRow)
{
    if (ownResolutions_.empty() || ownRow < 0 || size_t(ownRow) >= ownResolutions_.size()) return;
    int seen = 0;
    for (THrmResolutionRow& r : fileResolutions_) {
        if (r.paired) continue;
        if (seen++ != fileRow) continue;
        r.paired = true;
        // There is one own resolution for the whole schedule, so a later pairing replaces the id
        // set by an earlier one.
        ownResolution_ = ownResolutions_[size_t(ownRow)].id;
        return;
    }
}

// Takes back all pairings at once, since ownResolution_ does not remember which row set it.
void THrmImportController::UndoResolutions()
{
    for (THrmResolutionRow& r : fileResolutions_) r.paired = false;
    ownResolution_ = 0;
}

// Runs the steps in a fixed order, each only if the one before succeeded: tasks are reconciled for
// ownUnit_, so the unit has to be identified first. The pairs that result are what ImportSchedule
// later reads through SenderPairs.
bool THrmImportController::ReconcileAll()
{
    bool ok = false;
    try {
        const TExchangeTable& h = file_[kHrmSchedule];
        ok = StartReconciliation(senderId_, h.RowCount() > 0 ? h.Value(0, u"DATA_H").toDate() : QDate::currentDate());
        ok = ok && IdentifySenderUnit(file_[kHrmUnit]) != 0;
        ok = ok && engine_->ReconcileTasks(file_[kHrmTasks], ownUnit_, &file_[kHrmTaskTypes], nullptr, false, false);
        ok = ok && engine_->ReconcileFinancingSources(file_[kHrmSources]);
        // The outcome of this step does not enter ok; a group left without a pair is stored as 0
        // in the positions.
        if (ok) engine_->ReconcileParagraphGroups(file_[kHrmGroups]);
    } catch (const db::DbError& e) {
        ui::dialogs().error(failureText(e));
        ok = false;
    }
    // A step left unfinished undoes the others: the page reconciles again from the start.
    if (!ok) rollback();
    return ok;
}

QStringList THrmImportController::SummaryLines() const
{
    const QString fileUnit = file_[kHrmUnit].RowCount() > 0 ? file_[kHrmUnit].Value(0, u"NAZWA").toString() : QString();
    QStringList out{s("Informacje dla importowanego dokumentu:"), s("Rok Budżetowy: ") + fileYear(),
                    s("Nazwa jednostki, z której są importowane dane: ") + fileUnit,
                    s("Nazwa jednostki, do której są importowane dane: ") + ownUnitName_, s("Status harmonogramu : ") + VersionStatusText()};
    if (fileUnit.trimmed() != ownUnitName_.trimmed())
        out << s("==================== OSTRZEŻENIE! ======================") << s("UWAGA! Nazwy jednostek nie są zgodne!!") << out.first();
    const QString outside = outsideUnitPeriod().SummaryLine();
    if (!outside.isEmpty()) out << outside;
    return out;
}

// Asked twice, for the summary's warning and again in ImportSchedule, where the operator has to
// accept the result. Row 0 of the schedule is read without a check, so LoadImportFile must have
// accepted a file first.
TOutsideUnitPeriod THrmImportController::outsideUnitPeriod() const
{
    return OutsideUnitPeriod(dm_.DB, ownUnit_, file_[kHrmSchedule].Value(0, u"DATA_H").toDate(), fileYear().toInt(),
                             MonthsWithAmounts(file_[kHrmPositions]));
}

// A file_ without a version row, as before any file is loaded, counts as hwRobocza.
int THrmImportController::fileStatus() const
{
    const TExchangeTable& v = file_[kHrmVersion];
    return v.RowCount() > 0 ? IntOf(v.Value(0, u"STATUS")) : execution::hwRobocza;
}

int THrmImportController::targetSchedule() const
{
    // The unit's schedule of the date: for a resolution schedule also of our resolution.
    QString sql = s("SELECT FIRST 1 ID_HARMONOGRAMY FROM PB_HARMONOGRAMY WHERE ROKB = :ROKB AND ID_JB = :ID_JB AND DATA_H = :DATA_H");
    QVariantMap params{{s("ROKB"), dm_.CurrentYear()}, {s("ID_JB"), ownUnit_}, {s("DATA_H"), file_[kHrmSchedule].Value(0, u"DATA_H").toDate()}};
    if (resolutionSchedule_) {
        sql += s(" AND ID_UCHWALY = :ID_UCHWALY");
        params.insert(s("ID_UCHWALY"), ownResolution_);
    }
    // The lowest id wins if several schedules fit; 0 tells ImportSchedule to add one.
    const QVariant found = dm_.DB.scalar(sql + s(" ORDER BY ID_HARMONOGRAMY"), params);
    return found.isValid() && !found.isNull() ? found.toInt() : 0;
}

// With lock set the rows stay locked until the transaction ends, so the statuses judged in
// ImportSchedule cannot change before it archives them.
std::vector<std::pair<int, int>> THrmImportController::versionsOf(int schedule, bool lock) const
{
    std::vector<std::pair<int, int>> out;
    // Schedule 0, one not added yet, has no versions, so nothing is asked or locked.
    if (!schedule) return out;
    // Under the lock the versions read as they stand: another desk may have approved one meanwhile.
    db::Statement q(dm_.DB, s("SELECT ID_HARM_WERSJE, STATUS FROM PB_HARM_WERSJE WHERE ID_HARMONOGRAMY = :H") +
                                (lock ? s(" WITH LOCK") : QString()));
    q.bind(s("H"), schedule);
    q.execute();
    while (q.next()) out.emplace_back(int(q.intValue(0)), q.isNull(1) ? 0 : int(q.intValue(1)));
    return out;
}

// The unit's schedule; the year's detail levels the file brings are the schedules' own setting;
// the version's status and what it archives ask the window's rights for them.
TImportWrites THrmImportController::writesFor(int schedule, bool lock) const
{
    TImportWrites w{{}, {s("K_ImpH"), s("P_HJ")}};
    if (insertLevels_) w.rights << s("P_HJkb");
    if (!ownUnit_) return w;
    w.units.push_back(ownUnit_);
    // The rights depend on what storing the file's status would do to the versions present; each
    // right is added once.
    for (const QString& right : versionStore(fileStatus(), versionsOf(schedule, lock)).rights)
        if (!w.rights.contains(right)) w.rights << right;
    return w;
}

// Inserts with id 0 and works on with the id that RETURNING gives back. The resolution is our own,
// paired one, never the file's id, and 0 is stored as null.
int THrmImportController::addSchedule()
{
    const TExchangeTable& h = file_[kHrmSchedule];
    try {
        return dm_.DB
            .scalar(s("INSERT INTO PB_HARMONOGRAMY (ID_HARMONOGRAMY, DATA_H, ROKB, ID_JB, ID_UCHWALY, UWAGI)"
                      " VALUES (0, :DATA_H, :ROKB, :ID_JB, :ID_UCHWALY, :UWAGI) RETURNING ID_HARMONOGRAMY"),
                    {{s("DATA_H"), h.Value(0, u"DATA_H").toDate()},
                     {s("ROKB"), h.Value(0, u"ROKB").toString().trimmed()},
                     {s("ID_JB"), ownUnit_},
                     {s("ID_UCHWALY"), ownResolution_ ? QVariant(ownResolution_) : QVariant()},
                     {s("UWAGI"), orNull(h.Value(0, u"UWAGI"))}})
            .toInt();
    } catch (const db::DbError& e) {
        showError(kHrmScheduleInsertError, e);
        // The text has been shown and the exception carries none, so ImportSchedule ends without a
        // second message.
        throw TImportRefused{};
    }
}

// The file's own WERSJA is not used: the new version takes the next number, so a schedule holding
// 1 to 3 gets 4 and one without versions gets 1. The users written are the signed-in operator, not
// those of the file.
int THrmImportController::addVersion(int schedule)
{
    const TExchangeTable& v = file_[kHrmVersion];
    const QVariant user = dm_.UserId ? QVariant(dm_.UserId) : QVariant();
    // An approval date of 1 January 2000 or earlier stands for none.
    const QDateTime zatw = v.Value(0, u"ZATW_DATE").toDateTime();
    const QVariant zatwDate = zatw.isValid() && zatw > QDateTime(QDate(2000, 1, 1), QTime(0, 0)) ? QVariant(zatw) : QVariant();
    // A missing or invalid moment becomes an empty variant: null for WYS_DATE, replaced by now for
    // the start and the last change.
    auto moment = [&](const char16_t* field) {
        const QDateTime d = v.Value(0, QStringView(field)).toDateTime();
        return d.isValid() ? QVariant(d) : QVariant();
    };
    try {
        const int wersja = dm_.DB.scalar(s("SELECT COALESCE(MAX(WERSJA), 0) + 1 FROM PB_HARM_WERSJE WHERE ID_HARMONOGRAMY = :H"),
                                         {{s("H"), schedule}})
                               .toInt();
        const QVariant start = moment(u"START_DATE"), last = moment(u"LAST_DATE");
        const QVariant now = QDateTime::currentDateTime();
        return dm_.DB
            .scalar(s("INSERT INTO PB_HARM_WERSJE (ID_HARM_WERSJE, ID_HARMONOGRAMY, WERSJA, STATUS, START_DATE, START_USER, LAST_DATE,"
                      " LAST_USER, ZATW_DATE, ZATW_USER, WYS_DATE, WYS_USER, UWAGI) VALUES (0, :ID_HARMONOGRAMY, :WERSJA, :STATUS,"
                      " :START_DATE, :START_USER, :LAST_DATE, :LAST_USER, :ZATW_DATE, :ZATW_USER, :WYS_DATE, :WYS_USER, :UWAGI)"
                      " RETURNING ID_HARM_WERSJE"),
                    {{s("ID_HARMONOGRAMY"), schedule},
                     {s("WERSJA"), wersja},
                     {s("STATUS"), IntOf(v.Value(0, u"STATUS"))},
                     // The columns want a moment; a file without one gives the import's.
                     {s("START_DATE"), start.isValid() ? start : now},
                     {s("START_USER"), user},
                     {s("LAST_DATE"), last.isValid() ? last : now},
                     {s("LAST_USER"), user},
                     {s("ZATW_DATE"), zatwDate},
                     {s("ZATW_USER"), user},
                     {s("WYS_DATE"), moment(u"WYS_DATE")},
                     {s("WYS_USER"), user},
                     {s("UWAGI"), orNull(v.Value(0, u"UWAGI"))}})
            .toInt();
    } catch (const db::DbError& e) {
        showError(kHrmVersionInsertError, e);
        throw TImportRefused{};
    }
}

// Order matters here: versions are locked, rights and confirmations are settled, then the
// schedule, the version, the archiving, the positions and the memberships are written. The
// positions precede the paid check, which needs the new version's months. False can come after
// rows were inserted, so the caller has to end the import without keeping them.
bool THrmImportController::ImportSchedule()
{
    try {
        const int found = targetSchedule();
        // Worked out before the new version is inserted, so the version being imported is never in
        // its own archive list.
        const execution::THarmVersionStore change = versionStore(fileStatus(), versionsOf(found, true));
        // The rights again as the versions stand under their locks.
        if (const std::optional<QString> refused = rights_.Refusal(writesFor(found, false))) {
            ui::dialogs().error(*refused);
            return false;
        }
        if (!change.replaced.empty() && !ui::dialogs().confirmIrreversible(execution::kAskZmienZatwierdzona)) return false;
        if (!AcceptOutsideUnitPeriod(outsideUnitPeriod())) return false;
        const int schedule = found ? found : addSchedule();
        const int version = addVersion(schedule);
        db::Statement archive(dm_.DB, s("UPDATE PB_HARM_WERSJE SET STATUS = :STATUS WHERE ID_HARM_WERSJE = :ID_HARM_WERSJE"));
        for (int id : change.archive) {
            archive.bindAll({{s("STATUS"), execution::hwArchiwalna}, {s("ID_HARM_WERSJE"), id}});
            archive.execute();
        }

        // The positions with our task, source and group (0 without a pair).
        const QHash<qint64, qint64> tasks = SenderPairs("PB_MAPOWANIE", "ID_MAP", senderId_);
        const QHash<qint64, qint64> sources = SenderPairs("PB_MAPOWANIE_ZF", "ID_MAPF", senderId_);
        const QHash<qint64, qint64> groups = SenderPairs("PB_MAPOWANIE_GPAR", "ID_MAP", senderId_);
        // Builds the twelve column names and parameters that %1 and %2 take in below: ", M1, M2"
        // up to M12 and ", :M1, :M2" up to :M12. Each begins with a comma because it follows ID_ZF
        // in its list.
        QString months, monthParams;
        for (int m = 1; m <= 12; ++m) {
            months += s(", M%1").arg(m);
            monthParams += s(", :M%1").arg(m);
        }
        db::Statement ins(dm_.DB, s("INSERT INTO PB_HARM_POS (ID_HARM_POS, ID_HARM_WERSJE, PRZEPLYW, DZIAL, ROZDZIAL, ID_GR_PAR, PAR, PAR4,"
                                    " ID_GR_ZAD, ID_ZADANIA, ID_GR_ZF, ID_ZF%1) VALUES (0, :V, :PRZEPLYW, :DZIAL, :ROZDZIAL, :ID_GR_PAR, :PAR,"
                                    " :PAR4, :ID_GR_ZAD, :ID_ZADANIA, :ID_GR_ZF, :ID_ZF%2)")
                                      .arg(months, monthParams));
        const TExchangeTable& pos = file_[kHrmPositions];
        // Indexes are looked up once, not for each row and field; fMonth[0] belongs to M1 and
        // fMonth[11] to M12.
        int fMonth[12];
        for (int m = 0; m < 12; ++m) fMonth[m] = pos.FieldIndex(QStringLiteral("M%1").arg(m + 1));
        const int fPrz = pos.FieldIndex(u"PRZEPLYW"), fDz = pos.FieldIndex(u"DZIAL"), fRoz = pos.FieldIndex(u"ROZDZIAL"),
                  fGp = pos.FieldIndex(u"ID_GR_PAR"), fPar = pos.FieldIndex(u"PAR"), fPar4 = pos.FieldIndex(u"PAR4"),
                  fGz = pos.FieldIndex(u"ID_GR_ZAD"), fZad = pos.FieldIndex(u"ID_ZADANIA"), fGzf = pos.FieldIndex(u"ID_GR_ZF"),
                  fZf = pos.FieldIndex(u"ID_ZF");
        static const QString monthNames[12] = {s("M1"), s("M2"), s("M3"), s("M4"),  s("M5"),  s("M6"),
                                               s("M7"), s("M8"), s("M9"), s("M10"), s("M11"), s("M12")};
        for (int r = 0; r < pos.RowCount(); ++r) {
            try {
                ins.bind(s("V"), version);
                ins.bind(s("PRZEPLYW"), orNull(pos.Value(r, fPrz)));
                ins.bind(s("DZIAL"), orNull(pos.Value(r, fDz)));
                ins.bind(s("ROZDZIAL"), orNull(pos.Value(r, fRoz)));
                ins.bind(s("ID_GR_PAR"), mapped(groups, pos.Value(r, fGp)));
                ins.bind(s("PAR"), orNull(pos.Value(r, fPar)));
                ins.bind(s("PAR4"), orNull(pos.Value(r, fPar4)));
                // ID_GR_ZAD, like ID_GR_ZF below, is taken as the file has it, without a lookup
                // among the pairs.
                ins.bind(s("ID_GR_ZAD"), orNull(pos.Value(r, fGz)));
                ins.bind(s("ID_ZADANIA"), mapped(tasks, pos.Value(r, fZad)));
                ins.bind(s("ID_GR_ZF"), orNull(pos.Value(r, fGzf)));
                ins.bind(s("ID_ZF"), mapped(sources, pos.Value(r, fZf)));
                for (int m = 0; m < 12; ++m) ins.bind(monthNames[m], orNull(pos.Value(r, fMonth[m])));
                ins.execute();
            } catch (const db::DbError& e) {
                showError(kHrmPositionInsertError, e);
                throw TImportRefused{};
            }
            if (afterPosition) afterPosition(r);
        }
        // The unit is paid against its approved version: one that takes the approval over may not
        // lower a month below what approved transfers already paid in it.
        if (execution::HarmVersionApproved(fileStatus())) {
            // A month that had 1000 with 800 already paid may come down to 900, but a version
            // giving it 700 is refused.
            const execution::TZapotrzWork work(dm_.DB, fileYear(), dm_.UserId, false);
            const execution::TZapFigures paid = work.ReadFigures(ownUnit_);
            // Compares against the last version in the replaced list; with none replaced, 0 stands
            // for no earlier version.
            const int earlier = change.replaced.empty() ? 0 : change.replaced.back();
            const std::vector<execution::TScheduleShortfall> below =
                execution::ScheduleBelowPaid(work.WithScheduleVersion(paid, earlier), work.WithScheduleVersion(paid, version));
            if (!below.empty()) {
                ui::dialogs().error(ScheduleBelowPaidRefusal(below));
                return false;
            }
        }

        // The memberships we lack, never changing those we have.
        QSet<QString> own;
        // The paragraph is trimmed, so padded text from either side gives the same key.
        auto key = [](const QString& par, qint64 group) { return par.trimmed() + QLatin1Char('\x1f') + QString::number(group); };
        {
            db::Statement q(dm_.DB, s("SELECT PAR, ID_GRPAR FROM PB_GRUPY_PAR"));
            q.execute();
            while (q.next()) own.insert(key(q.value(0).toString(), q.isNull(1) ? 0 : q.intValue(1)));
        }
        const TExchangeTable& p = file_[kHrmParagraphs];
        db::Statement member(dm_.DB, s("INSERT INTO PB_GRUPY_PAR (PAR, ID_GRPAR, DATA_OD, DATA_DO, HIST) VALUES (:PAR, :ID_GRPAR, :DATA_OD,"
                                       " :DATA_DO, :HIST)"));
        for (int r = 0; r < p.RowCount(); ++r) {
            const qint64 group = mapped(groups, p.Value(r, u"ID_GRPAR"));
            // A membership of a group the file does not bring has no group of ours to join.
            if (!group) continue;
            const QString par = p.Value(r, u"PAR").toString();
            if (own.contains(key(par, group))) continue;
            // Noted at once, so a pair that the file holds twice is inserted once.
            own.insert(key(par, group));
            // Asked only when a membership is really missing, so a file that brings none new needs
            // no dictionary right here.
            rights_.RequireDictionary(TDictionary::ParagraphGroups);
            const QDate od = p.Value(r, u"DATA_OD").toDate(), d = p.Value(r, u"DATA_DO").toDate();
            member.bindAll({{s("PAR"), par.trimmed()},
                            {s("ID_GRPAR"), group},
                            {s("DATA_OD"), od.isValid() ? QVariant(od) : QVariant()},
                            {s("DATA_DO"), d.isValid() ? QVariant(d) : QVariant()},
                            {s("HIST"), orNull(p.Value(r, u"HIST"))}});
            member.execute();
        }
    } catch (const TImportRefused&) {
        return false;
    } catch (const db::DbError& e) {
        ui::dialogs().error(failureText(e));
        return false;
    }
    return true;
}

bool THrmImportController::Store() { return ownUnit_ && ImportSchedule(); }

// Looks ahead without locks; ImportSchedule asks the same rights again once the versions are
// locked.
TImportWrites THrmImportController::Writes() const { return writesFor(ownUnit_ ? targetSchedule() : 0, false); }

// The reader tells its refusals itself.
std::optional<QString> THrmImportController::ReadFile(const QString& path)
{
    // An empty text still means refused and merely adds no second message, while nullopt means the
    // file was taken.
    return LoadImportFile(path) ? std::nullopt : std::optional<QString>(QString());
}

// Goes to the summary only after ReconcileAll has succeeded, so a failed reconciliation leaves the
// operator on the same page. Schedules without a resolution, or with one that MatchResolution
// finds, pass over the pairing page.
bool THrmImportController::NextOwnPage()
{
    switch (page_) {
    case kHrmImportSchedule: {
        // Kept for PageBeforeSummary, so that Back from the summary returns to the page the
        // operator came from.
        resolutionPage_ = resolutionSchedule_ && !MatchResolution();
        if (resolutionPage_) {
            page_ = kHrmImportResolution;
            return true;
        }
        if (!ReconcileAll()) return false;
        page_ = kHrmImportSummary;
        return true;
    }
    case kHrmImportResolution:
        if (ownResolutions_.empty()) return false;
        if (!UnpairedFileResolutions().empty()) {
            ui::dialogs().warning(kHrmResolutionsUnfinished);
            return false;
        }
        if (!ReconcileAll()) return false;
        page_ = kHrmImportSummary;
        return true;
    default: return false;
    }
}

void THrmImportController::Back()
{
    // The detail levels the file brought are undone with the file.
    if (page_ == kHrmImportSchedule) rollback();
    // Called after the test above, because that test needs page_ to be still the page being left.
    TImportRunner::Back();
}

// The next page reconciles again.
int THrmImportController::PageBeforeSummary() const { return resolutionPage_ ? kHrmImportResolution : kHrmImportSchedule; }

}  // namespace tarvo::exchange
