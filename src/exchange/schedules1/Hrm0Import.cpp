/*
 * Takes in a schedule file, pairs its resolutions, unit, tasks and plans with our own, and stores
 * its versions and lines as new schedule versions. LoadImportFile checks the file and keeps its
 * tables; NextOwnPage then runs MatchResolutions, the pairing by hand where that falls short, and
 * ReconcileAll. ImportSchedule, reached through Store, relies on the unit, plans and task pairs
 * these leave behind. A failed reconciliation or a step back ends the transaction without a
 * commit. The flag several_, set from the file's resolution subtype, decides whether the target is
 * one plan, ownPlan_, or the map planPairs_.
 */
#include "exchange/schedules1/Hrm0Import.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/codec/ExchangeBytes.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/KindSchema.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/folders/ExchangeFolders.h"
#include "exchange/transfer/TransferFetch.h"
#include "exchange/mapping/Mapping.h"
#include "exchange/schedules1/Hrm0Export.h"
#include "exchange/wizard/KindFileRead.h"
#include "execution/demands/ZapotrzWork.h"
#include "execution/schedules1/HarmJRules.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

#include <QDateTime>
#include <algorithm>

namespace tarvo::exchange {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// The two statuses whose import archives the other versions. 9 is also the status a plan of ours
// must have to receive a version.
constexpr int kAdopted = 9;
constexpr int kFinal = 0;

// A file's date as a parameter: NULL when the file has none (or the zero date).
QVariant dateOf(const QVariant& v)
{
    // A year up to 1900 counts as no date: 1899-12-30 becomes NULL, 1901-01-01 stays.
    const QDate d = v.toDate();
    return d.isValid() && d.year() > 1900 ? QVariant(d) : QVariant();
}

// A null or missing id and a stored 0 thus compare as equal.
qint64 idOf(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toLongLong() : 0; }

// An own plan position's key: flow, classification and task (none read as 0).
QString positionKey(const QVariant& przeplyw, const QVariant& dzial, const QVariant& rozdzial, const QVariant& par, const QVariant& par4,
                    qint64 task)
{
    // The separator keeps neighbouring codes apart: "75" followed by "01" must not give the same
    // key as "7501" followed by nothing. Codes are trimmed, so padding on one side does not spoil
    // a match.
    const QChar sep(0x1f);
    return przeplyw.toString().trimmed() + sep + dzial.toString().trimmed() + sep + rozdzial.toString().trimmed() + sep +
           par.toString().trimmed() + sep + par4.toString().trimmed() + sep + QString::number(task);
}

void errorBox(const QString& text) { ui::dialogs().show({ui::DialogKind::Error, s("Błąd"), text, {ui::Button::Ok}, ui::Button::Ok}); }

// A lock conflict gets the common message in place of the database's own text.
QString dbText(const db::DbError& e) { return e.is(db::ErrorKind::LockConflict) ? db::kLockConflictMessage : e.text(); }

}  // namespace

// The place in the array is the scale's code, so the order must not change: 0 is the full
// classification with the task, 6 is "Jednostka". A code such as 7 or -1 gives "nieznana (7)" or
// "nieznana (-1)".
QString Hrm0ScaleName(int hklb)
{
    static const char* const names[] = {"Dział,Rozdział,Paragraf,Paragraf4,Zadanie", "Dział,Rozdział,Paragraf,Paragraf4", "Dział,Rozdział",
                                        "Dział", "Zadanie", "Paragraf,Paragraf4", "Jednostka"};
    return hklb >= 0 && hklb < 7 ? s(names[hklb]) : s("nieznana (%1)").arg(hklb);
}

QString Hrm0ScaleMessage(int own, int file)
{
    return s("Uwaga! Podziałka kalsyfikacyjna harmonogramu w programie: ") + Hrm0ScaleName(own) + s("\r\n") +
           s(" niezgodna z podziałką w importowanym pliku: ") + Hrm0ScaleName(file) + s(" !");
}

QString Hrm0WrongYearText(const QString& year)
{
    return s("Uwaga! Wybrany plik zawiera harmonogram  planu na rok ") + year + s("\r") +
           s("Zmień rok budżetowy na zgodny z importowanym harmogramem!");
}

THrm0ImportController::THrm0ImportController(core::TdtmMain& dm, core::TParamsPB& params, IReconcileUi& ui, QString login)
    : TImportRunner(dm, params, ui, std::move(login), {s("Hrm0"), TExchangeFamily::Schedule},
                    {kHrm0ImportSummary, {kHrm0ChooseFile, kHrm0BadFormat, false, false}, kHrm0Imported, kHrm0ImportFailed})
{
}

THrm0ImportController::~THrm0ImportController() = default;

// Returns the refusal text, or nothing when the file is accepted. The tables are read into a local
// array and moved into file_ after the last check, so a refused file leaves the one loaded before,
// with its pairings, as it was. The checks go from the form of the file to its content, and only
// then to our own year and scale.
std::optional<QString> THrm0ImportController::LoadImportFile(const QString& path)
{
    std::array<TExchangeTable, kHrm0Slots> read;
    const TKindFileRead file =
        ReadImportFile(path, read, [](int slot) { return slot == kHrm0Header ? kHrm0HeaderName : QLatin1String(Hrm0Dataset(slot).name); },
                       {kHrm0BadFormat, {}, kHrm0HeaderName, {kKindSchedule}, KindDocumentName(kKindSchedule)}, false);
    if (file.refusal) return file.refusal;
    const TExchangeTable& header = read[kHrm0Header];
    // A second-generation schedule has no resolution and no scale in its header.
    if (header.FieldIndex(u"id_Uchwaly") < 0 || header.FieldIndex(u"HKlB") < 0) return kHrm0SecondGeneration;
    THeaderValues h;
    try {
        ValidateKind(*FindKindSchema(kHrm0SchemaId), file.tables);
        // The sender id and the unit's name are later read from the first row of this table.
        if (read[kHrm0Unit].RowCount() == 0) throw TExchangeError(s("Błąd: W pliku brak jednostki!"));
        h = TExchangeHeader::Read(header);
        // The scale is optional in the header values, and the test asks whether it is there, not
        // whether it is nonzero: scale 0 is a valid one and passes.
        if (!h.hklb || !h.idUchwaly) throw TExchangeError(s("Błąd: Nagłówek pliku nie ma uchwały lub podziałki!"));
    } catch (const TExchangeError& e) {
        return KindRefusal(kHrm0BadFormat, e.message());
    }
    if (h.rokBudzetowy.trimmed() != dm_.CurrentYear()) return Hrm0WrongYearText(h.rokBudzetowy.trimmed());
    const int conf = dm_.GetConfNum(s("HKlB"));
    const int own = conf < 0 ? 0 : conf;
    if (*h.hklb != own) return Hrm0ScaleMessage(own, *h.hklb);
    file_ = std::move(read);
    // Files of a budget resolution (subtypes 0, 7, 9) carry every adopted version.
    const int podtyp = h.podtyp.value_or(-1);
    several_ = podtyp == 0 || podtyp == 7 || podtyp == 9;
    fileResolutions_ = ResolutionsOf(file_[kHrm0Resolutions]);
    // The pairs hold ids of the file loaded before and mean nothing for the new one.
    resolutionPairs_.clear();
    planPairs_.clear();
    ownResolution_ = ownPlan_ = 0;
    return std::nullopt;
}

int THrm0ImportController::senderOfFile() const
{
    const TExchangeTable& unit = file_[kHrm0Unit];
    return unit.RowCount() > 0 ? unit.Value(0, u"ID_SRC").toInt() : 0;
}

QString THrm0ImportController::fileYear() const { return file_[kHrm0Header].Value(0, u"Rok_budzetowy").toString().trimmed(); }

int THrm0ImportController::headerResolution() const { return file_[kHrm0Header].Value(0, u"id_Uchwaly").toInt(); }

// Compares the file's resolutions with our adopted ones and returns whether the pairing by hand
// can be skipped. A file for a single plan is compared by its first resolution, and only when the
// option Roz_uchw_nazw is on.
bool THrm0ImportController::MatchResolutions()
{
    ownResolutions_ = AdoptedResolutions(true);
    resolutionPairs_.clear();
    ownResolution_ = 0;
    auto find = [&](const THrm0ResolutionRow& f) { return SameResolution(f, ownResolutions_); };
    // A file without resolutions must not pass as matched: the loop below would not run and would
    // leave a true value standing.
    bool all = !fileResolutions_.empty();
    if (!several_) {
        const int own = params_.Roz_uchw_nazw && !fileResolutions_.empty() ? find(fileResolutions_.front()) : 0;
        ownResolution_ = own;
        all = own != 0;
    } else {
        // Matched whatever the option says.
        for (const THrm0ResolutionRow& f : fileResolutions_) {
            const int own = find(f);
            if (!own) {
                all = false;
                continue;
            }
            // Several file resolutions may be paired with the same one of ours; targetResolutions
            // later lists it once.
            resolutionPairs_.emplace_back(f.id, own);
            if (f.id == headerResolution()) ownResolution_ = own;
        }
    }
    for (THrm0ResolutionRow& f : fileResolutions_) f.paired = false;
    // One miss drops the whole result. With two of three resolutions matched, both pairs are
    // thrown away and the page asks for all three.
    if (!all) {
        // Page 4 pairs every file resolution by hand.
        resolutionPairs_.clear();
        ownResolution_ = 0;
    }
    page4_ = !all;
    return all;
}

std::vector<THrm0ResolutionRow> THrm0ImportController::OpenFileResolutions() const
{
    std::vector<THrm0ResolutionRow> out;
    for (const THrm0ResolutionRow& f : fileResolutions_)
        if (!f.paired) out.push_back(f);
    return out;
}

// A file resolution is paired once. A row already paired is passed over, so giving it another
// partner needs Undo first.
void THrm0ImportController::Assign(int fileResolution, int ownResolution)
{
    if (ownResolutions_.size() < 2) return;
    for (THrm0ResolutionRow& f : fileResolutions_) {
        if (f.id != fileResolution || f.paired) continue;
        f.paired = true;
        resolutionPairs_.emplace_back(f.id, ownResolution);
        if (f.id == headerResolution()) ownResolution_ = ownResolution;
        return;
    }
}

// Takes back all pairs at once, not the last one. For a file of a single plan ownResolution_ may
// stay, because NextOwnPage sets it again from ownChoice.
void THrm0ImportController::Undo()
{
    for (THrm0ResolutionRow& f : fileResolutions_) f.paired = false;
    resolutionPairs_.clear();
    if (several_) ownResolution_ = 0;
}

// The prepared line insert is dropped before the transaction it was used in ends; InsertPosition
// prepares a new one when it is next needed.
void THrm0ImportController::endTransaction(bool commit)
{
    insert_.reset();
    EndImport(commit);
}

// Opens the reconciliation for the sender named in the file and then pairs the unit; 0 means that
// it cannot go on. Has to run before ReconcileTasks, which returns false without an engine and an
// own unit.
int THrm0ImportController::IdentifySenderUnit(int /*senderId*/)
{
    if (!StartReconciliation(senderOfFile(), CurrentResolutionDate())) return 0;
    return TImportRunner::IdentifySenderUnit(file_[kHrm0Unit]);
}

bool THrm0ImportController::ReconcileTasks(int /*senderId*/)
{
    if (!engine_ || !ownUnit_) return false;
    return engine_->ReconcileTasks(file_[kHrm0Tasks], ownUnit_, &file_[kHrm0TaskTypes], nullptr, false, false);
}

// Finds the plan of ours that each version will be stored under. A file for a single plan needs
// one plan, under ownResolution_. For the others the first version without a target ends the
// search with false.
bool THrm0ImportController::pairPlans()
{
    ownPlan_ = 0;
    planPairs_.clear();
    // Our adopted plan of the unit under a resolution; 0 when there is none, or not one only.
    db::Statement q(dm_.DB, s("SELECT budj.IDSPRAW FROM PB_BUDZET_J budj WHERE budj.ID_UCHWALY = :ID_UCHWALY AND budj.ID_JB = :ID_JB"
                              " AND budj.STATUS = :STATUS"));
    QHash<int, int> planOf;
    auto adoptedPlan = [&](int ownRes) {
        // Answers are kept per resolution, a 0 as well, so versions under the same resolution
        // query the database once.
        if (!planOf.contains(ownRes)) {
            q.bindAll({{s("ID_UCHWALY"), ownRes}, {s("ID_JB"), ownUnit_}, {s("STATUS"), kAdopted}});
            q.execute();
            int rows = 0, plan = 0;
            while (q.next()) {
                ++rows;
                plan = int(q.intValue(0));
            }
            // Two adopted plans of the unit under one resolution count like none, because nothing
            // here says which of them is meant.
            planOf.insert(ownRes, rows == 1 ? plan : 0);
        }
        return planOf.value(ownRes);
    };
    if (!several_) {
        ownPlan_ = adoptedPlan(ownResolution_);
        return ownPlan_ != 0;
    }
    // Every version, the budget resolution's own among them, lands on our adopted plan of the unit
    // under the resolution paired with its plan's resolution; a version without one refuses the
    // file.
    QHash<int, int> ownResolutionOf;
    for (const auto& [fileRes, ownRes] : resolutionPairs_) ownResolutionOf.insert(fileRes, ownRes);
    const TExchangeTable& v = file_[kHrm0Versions];
    for (int r = 0; r < v.RowCount(); ++r) {
        const auto own = ownResolutionOf.constFind(int(idOf(v.Value(r, u"ID_UCHWALY"))));
        const int plan = own == ownResolutionOf.cend() ? 0 : adoptedPlan(*own);
        if (!plan) return false;
        // Keyed by the file's plan id, which is how ImportSchedule looks it up. Two file plans
        // whose resolutions are paired with the same one of ours share a target.
        planPairs_.insert(int(idOf(v.Value(r, u"ID_BUDZET_J"))), plan);
    }
    return true;
}

// The order is fixed: tasks are reconciled for the unit just found, and plans are looked up by
// that unit and the paired resolutions. Each failure ends the transaction here, while success
// leaves it open for Store.
bool THrm0ImportController::ReconcileAll()
{
    const int sender = senderOfFile();
    if (!IdentifySenderUnit(sender) || !ReconcileTasks(sender)) {
        endTransaction(false);
        return false;
    }
    bool ok = false;
    try {
        ok = pairPlans();
    } catch (const db::DbError& e) {
        ui::dialogs().error(dbText(e));
        endTransaction(false);
        return false;
    }
    if (!ok) {
        ui::dialogs().warning(kHrm0NoAdoptedPlan);
        endTransaction(false);
        return false;
    }
    return true;
}

// Stores one version's header row and returns its new id. A database error is shown here and
// turned into TImportRefused, which ImportSchedule answers with a plain false, so the user gets
// one message.
int THrm0ImportController::AddVersion(int ownPlan, int row)
{
    const TExchangeTable& v = file_[kHrm0Versions];
    try {
        const QVariant last = dm_.DB.scalar(s("SELECT MAX(WERSJA) FROM PB_HARM_J WHERE ID_BUDZET_J = :IDSPRAW"), {{s("IDSPRAW"), ownPlan}});
        // The file's own version number is not kept. A plan whose highest number is 4 gets 5; a
        // plan without versions has no maximum and gets 1.
        const int wersja = (last.isValid() && !last.isNull() ? last.toInt() : 0) + 1;
        return dm_.DB
            .scalar(s("INSERT INTO PB_HARM_J (ID_BUDZET_J, STATUS, WERSJA, DATAROZP, STARTOPER, DATAZATW, ZATWOPER, DATAWYS, LASTMODIFY,"
                      " LASTOPERMOD, UWAGI) VALUES (:ID_BUDZET_J, :STATUS, :WERSJA, :DATAROZP, 0, :DATAZATW, 0, :DATAWYS, :LASTMODIFY,"
                      " :LASTOPERMOD, :UWAGI) RETURNING ID_HARM"),
                    {{s("ID_BUDZET_J"), ownPlan},
                     {s("STATUS"), v.Value(row, u"STATUS")},
                     {s("WERSJA"), wersja},
                     {s("DATAROZP"), dateOf(v.Value(row, u"DATAROZP"))},
                     {s("DATAZATW"), dateOf(v.Value(row, u"DATAZATW"))},
                     {s("DATAWYS"), dateOf(v.Value(row, u"DATAWYS"))},
                     {s("LASTMODIFY"), QDate::currentDate()},
                     {s("LASTOPERMOD"), dm_.UserId},
                     {s("UWAGI"), v.Value(row, u"UWAGI")}})
            .toInt();
    } catch (const db::DbError& e) {
        errorBox(kHrm0VersionInsertError + QLatin1Char('\n') + dbText(e));
        throw TImportRefused{};
    }
}

// Gives status 10 to the other versions and leaves the one just added. When a file holds two
// adopted versions of one plan, the second archives the first, so the order in the file decides
// which one stays.
void THrm0ImportController::ArchiveOtherVersions(int idHarm, int plan)
{
    try {
        // As the organ's adoption leaves one version of a plan: the unit's plans of our resolution,
        // or, for a budget resolution's file, the plan the version lands on.
        if (several_)
            dm_.DB.execute(s("UPDATE PB_HARM_J SET STATUS = :STATUS_A WHERE ID_HARM <> :ID_HARM AND ID_BUDZET_J = :PLAN AND STATUS <> :STATUS_A"),
                           {{s("STATUS_A"), 10}, {s("ID_HARM"), idHarm}, {s("PLAN"), plan}});
        else
            dm_.DB.execute(s("UPDATE PB_HARM_J SET STATUS = :STATUS_A WHERE ID_HARM <> :ID_HARM AND ID_BUDZET_J IN"
                             " (SELECT IDSPRAW FROM PB_BUDZET_J WHERE ID_JB = :ID_JB AND ID_UCHWALY = :ID_UCHWALY)"),
                           {{s("STATUS_A"), 10}, {s("ID_HARM"), idHarm}, {s("ID_JB"), ownUnit_}, {s("ID_UCHWALY"), ownResolution_}});
    } catch (const db::DbError& e) {
        ui::dialogs().error(dbText(e));
        throw TImportRefused{};
    }
}

// Stores one line of the file under our version and position ids. An error is shown and reported
// as false, not thrown, so the caller keeps its own flag for it.
bool THrm0ImportController::InsertPosition(int idHarm, int ownIdd, int line)
{
    // Built once: 27 parameters, namely the two ids, M1 to M12, SCHEMA_ID and S1 to S12.
    static const QString sql = [] {
        QString cols = s("ID_HARM, ID_BUDZET_J_POZ"), vals = s(":ID_HARM, :ID_BUDZET_J_POZ");
        for (int m = 1; m <= 12; ++m) {
            cols += s(", M%1").arg(m);
            vals += s(", :M%1").arg(m);
        }
        cols += s(", SCHEMA_ID");
        vals += s(", :SCHEMA_ID");
        for (int m = 1; m <= 12; ++m) {
            cols += s(", S%1").arg(m);
            vals += s(", :S%1").arg(m);
        }
        return s("INSERT INTO PB_HARM_J_POZ (%1) VALUES (%2)").arg(cols, vals);
    }();
    const TExchangeTable& l = file_[kHrm0Lines];
    try {
        // Prepared at the first line and reused for the rest of the import. The field positions
        // are worked out in the same step, so the two must be dropped and made together.
        if (!insert_) {
            insert_ = std::make_unique<db::Statement>(dm_.DB, sql);
            // The file's field of each parameter, by name (a file may order its fields otherwise).
            lineFields_.clear();
            for (const QString& name : insert_->parameterNames()) lineFields_.push_back(l.FieldIndex(name));
        }
        db::Statement& ins = *insert_;
        ins.bind(0, idHarm);
        ins.bind(1, ownIdd);
        // Starts at 2 because the first two parameters are our own ids, bound above. A field the
        // file does not have is stored as NULL.
        for (int p = 2; p < int(lineFields_.size()); ++p) ins.bind(p, lineFields_[size_t(p)] >= 0 ? l.Value(line, lineFields_[size_t(p)]) : QVariant());
        ins.execute();
    } catch (const db::DbError& e) {
        errorBox(kHrm0LineInsertError + QLatin1Char('\n') + dbText(e));
        return false;
    }
    return true;
}

// Stores every version with its lines, and returns true only when all of it went in. The checks
// that can refuse the import beforehand come first, then the inserts, then the comparison with
// what was already paid. It ends no transaction itself: after a false, rows may already be
// inserted, and undoing them is left to the caller.
bool THrm0ImportController::ImportSchedule()
{
    const TExchangeTable& versions = file_[kHrm0Versions];
    const TExchangeTable& lines = file_[kHrm0Lines];
    const TExchangeTable& positions = file_[kHrm0Positions];
    const QHash<qint64, qint64> pairs = SenderPairs("PB_MAPOWANIE", "ID_MAP", senderOfFile());
    // The file's plan positions by IDD.
    QHash<qint64, int> filePositions;
    for (int r = 0; r < positions.RowCount(); ++r) {
        const qint64 idd = idOf(positions.Value(r, u"IDD"));
        // The first row counts when an IDD is repeated, as the first own position does for a
        // repeated key.
        if (!filePositions.contains(idd)) filePositions.insert(idd, r);
    }
    // The own positions of a plan by flow, classification and task: the first of each.
    auto ownPositions = [&](int plan) {
        QHash<QString, qint64> out;
        db::Statement q(dm_.DB, s("SELECT budp.IDD, budp.PRZEPLYW, budp.DZIAL, budp.ROZDZIAL, budp.PAR, budp.PAR4, budp.ID_ZADANIA"
                                  " FROM PB_BUDZET_J_POZ budp JOIN PB_BUDZET_J budj ON budj.IDSPRAW = budp.IDSPRAW"
                                  " WHERE budj.IDSPRAW = :IDSPRAW AND budj.STATUS = :STATUS ORDER BY budp.IDD"));
        q.bindAll({{s("IDSPRAW"), plan}, {s("STATUS"), kAdopted}});
        q.execute();
        while (q.next()) {
            const QString key = positionKey(q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), idOf(q.value(6)));
            // With the order by IDD this makes the choice repeatable: of positions 12 and 40 with
            // the same key, 12 receives the line.
            if (!out.contains(key)) out.insert(key, q.intValue(0));
        }
        return out;
    };
    bool ok = true;
    try {
        if (const QString closed = closedResolution(); !closed.isEmpty()) {
            ui::dialogs().warning(closed);
            return false;
        }
        // The versions archived are held to the end of the import, and the rights asked again as
        // they stand.
        if (!several_)
            dm_.DB.execute(s("UPDATE PB_HARM_J SET STATUS = STATUS WHERE ID_BUDZET_J IN"
                             " (SELECT IDSPRAW FROM PB_BUDZET_J WHERE ID_JB = :ID_JB AND ID_UCHWALY = :ID_UCHWALY)"),
                           {{s("ID_JB"), ownUnit_}, {s("ID_UCHWALY"), ownResolution_}});
        else
            for (auto it = planPairs_.cbegin(); it != planPairs_.cend(); ++it)
                dm_.DB.execute(s("UPDATE PB_HARM_J SET STATUS = STATUS WHERE ID_BUDZET_J = :P"), {{s("P"), it.value()}});
        // Asked after the rows are held, because Writes looks in the database for versions that
        // would be archived. Asked earlier, the answer could change before the archiving.
        if (const std::optional<QString> refused = rights_.Refusal(Writes())) {
            ui::dialogs().error(*refused);
            return false;
        }
        if (!AcceptOutsideUnitPeriod(outsideUnitPeriod())) return false;
        // What the unit's demands and transfers are held against, before and after.
        const execution::TZapotrzWork work(dm_.DB, dm_.CurrentYear(), dm_.UserId, execution::ReadZapHVO(dm_.DB));
        const execution::TZapFigures before = work.ReadFigures(ownUnit_);
        for (int v = 0; v < versions.RowCount(); ++v) {
            const qint64 fileHarm = idOf(versions.Value(v, u"ID_HARM"));
            const qint64 filePlan = idOf(versions.Value(v, u"ID_BUDZET_J"));
            const int plan = several_ ? planPairs_.value(int(filePlan)) : ownPlan_;
            if (!plan) throw TImportRefused{};
            // Read for each version, since two versions of a file may go to different plans.
            const QHash<QString, qint64> own = ownPositions(plan);
            const int idHarm = AddVersion(plan, v);
            if (idHarm < 1) throw TImportRefused{};
            const int status = versions.Value(v, u"STATUS").toInt();
            // A version with another status, such as a draft (1), is added beside the existing
            // ones and archives nothing.
            if (status == kFinal || status == kAdopted) ArchiveOtherVersions(idHarm, plan);
            // The version's own lines (a file may carry several versions of one plan).
            for (int l = 0; l < lines.RowCount(); ++l) {
                if (idOf(lines.Value(l, u"ID_HARM")) != fileHarm) continue;
                const auto pos = filePositions.constFind(idOf(lines.Value(l, u"ID_BUDZET_J_POZ")));
                // Without its position the line has no classification to be matched by, so it is
                // left out.
                if (pos == filePositions.cend()) continue;
                // With several plans in the file, the position also has to belong to the plan of
                // the version being stored.
                if (several_ && idOf(positions.Value(*pos, u"IDSPRAW")) != filePlan) continue;
                // The file's task id is turned into ours before the key is built, because the own
                // positions are keyed by our ids.
                const qint64 task = pairs.value(idOf(positions.Value(*pos, u"ID_ZADANIA")), 0);
                const QString key = positionKey(positions.Value(*pos, u"PRZEPLYW"), positions.Value(*pos, u"DZIAL"), positions.Value(*pos, u"ROZDZIAL"),
                                                positions.Value(*pos, u"PAR"), positions.Value(*pos, u"PAR4"), task);
                const auto target = own.constFind(key);
                if (target == own.cend()) continue;  // no own position: left out
                if (!InsertPosition(idHarm, int(*target), l)) ok = false;
                if (afterLine) afterLine(l);
            }
            if (!ok) break;
        }
        if (ok) {
            // Needs the figures after all versions are stored and the others archived, so it comes
            // last. A shortfall refuses the whole import, not a single version.
            const std::vector<execution::TScheduleShortfall> below = execution::ScheduleBelowPaid(before, work.ReadFigures(ownUnit_));
            if (!below.empty()) {
                ui::dialogs().error(ScheduleBelowPaidRefusal(below));
                return false;
            }
        }
    } catch (const TImportRefused&) {
        return false;
    } catch (const db::DbError& e) {
        ui::dialogs().error(dbText(e));
        return false;
    }
    // A file without versions counts as not imported, though no step failed.
    return ok && versions.RowCount() > 0;
}

QStringList THrm0ImportController::SummaryLines() const
{
    const QString fileUnit = file_[kHrm0Unit].RowCount() > 0 ? file_[kHrm0Unit].Value(0, u"NAZWA").toString() : QString();
    const TExchangeTable& v = file_[kHrm0Versions];
    const QString first = s("Informacje dla importowanego dokumentu:");
    // The status shown is that of the file's first version, also when the file carries several.
    QStringList out{first, s("Rok Budżetowy: ") + fileYear(), s("Nazwa jednostki, z której są importowane dane: ") + fileUnit,
                    s("Nazwa jednostki, do której są importowane dane: ") + ownUnitName_,
                    s("Status harmonogramu : ") + (v.RowCount() > 0 ? Hrm0StatusText(v.Value(0, u"STATUS").toInt()) : QString())};
    // Different unit names only add a warning to the summary and do not stop the import; spaces at
    // the ends are ignored.
    if (fileUnit.trimmed() != ownUnitName_.trimmed())
        out << s("==================== OSTRZEŻENIE! ======================") << s("UWAGA! Nazwy jednostek nie są zgodne!!") << first;
    const QString outside = outsideUnitPeriod().SummaryLine();
    if (!outside.isEmpty()) out << outside;
    return out;
}

bool THrm0ImportController::Store() { return ImportSchedule(); }

// The unit's schedule; the statuses and approval dates of the file's versions, and the versions
// they archive, ask the rights the windows ask for them.
TImportWrites THrm0ImportController::Writes() const
{
    TImportWrites w{{}, {s("K_ImpH"), s("P_HJ")}};
    // Until the unit is paired there is no target whose versions could be archived, so only the
    // two fixed rights are named.
    if (!ownUnit_) return w;
    w.units.push_back(ownUnit_);
    const TExchangeTable& v = file_[kHrm0Versions];
    // Queried once before the loop, since the answer does not depend on the version.
    const bool archives = archivesOthers();
    for (int r = 0; r < v.RowCount(); ++r) {
        const int status = v.Value(r, u"STATUS").toInt();
        const bool approved = dateOf(v.Value(r, u"DATAZATW")).isValid();
        // Uses the same two statuses as ImportSchedule, so the right to archive is asked only for
        // a version that will archive others. Rights shared by several versions are listed once.
        for (const QString& right : execution::HarmJStoreRights(status, approved, archives && (status == kFinal || status == kAdopted)))
            if (!w.rights.contains(right)) w.rights << right;
    }
    return w;
}

// Tells whether the target plans hold a version that is not archived yet. Its scope has to follow
// ArchiveOtherVersions, the paired plans in one mode and the unit's plans of the resolution in the
// other, or the rights asked would not fit the rows changed.
bool THrm0ImportController::archivesOthers() const
{
    if (several_) {
        for (auto it = planPairs_.cbegin(); it != planPairs_.cend(); ++it)
            if (dm_.DB.scalar(s("SELECT COUNT(*) FROM PB_HARM_J WHERE STATUS <> 10 AND ID_BUDZET_J = :P"), {{s("P"), it.value()}}).toInt() > 0)
                return true;
        return false;
    }
    if (!ownUnit_ || !ownResolution_) return false;
    return dm_.DB
               .scalar(s("SELECT COUNT(*) FROM PB_HARM_J WHERE STATUS <> 10 AND ID_BUDZET_J IN"
                         " (SELECT IDSPRAW FROM PB_BUDZET_J WHERE ID_JB = :ID_JB AND ID_UCHWALY = :ID_UCHWALY)"),
                       {{s("ID_JB"), ownUnit_}, {s("ID_UCHWALY"), ownResolution_}})
               .toInt() > 0;
}

// Pairs 5 to 12, 6 to 12 and 7 to 15 give 12 and 15, so closedResolution asks about each
// resolution once.
std::vector<int> THrm0ImportController::targetResolutions() const
{
    if (!several_) return {ownResolution_};
    std::vector<int> out;
    for (const auto& [fileRes, ownRes] : resolutionPairs_)
        if (std::find(out.begin(), out.end(), ownRes) == out.end()) out.push_back(ownRes);
    return out;
}

// Returns the refusal for the first target resolution whose schedules are closed, or an empty text
// when none is. An id without a row is passed over, and a missing STATUS_H is read as 0.
QString THrm0ImportController::closedResolution() const
{
    for (int resolution : targetResolutions()) {
        db::Statement q(dm_.DB, s("SELECT STATUS_H, PODTYP, TRIM(NR_U) FROM PB_UCHWALY WHERE ID_UCHWALY = :U"));
        q.bind(s("U"), resolution);
        q.execute();
        if (!q.next()) continue;
        // NULL is tested first so that a resolution without a subtype is not taken for subtype 0.
        const bool budget = !q.isNull(1) && q.intValue(1) == 0;
        if (execution::HarmJSchedulesClosed(q.isNull(0) ? 0 : int(q.intValue(0)), budget))
            return ImportStateRefusal(s("Harmonogramy do uchwały %1 zostały uchwalone (\"Uchwal harmonogram\"); ich wersji nie można już zmieniać.")
                                          .arg(q.value(2).toString()));
    }
    return {};
}

TOutsideUnitPeriod THrm0ImportController::outsideUnitPeriod() const
{
    return OutsideUnitPeriod(dm_.DB, ownUnit_, {}, fileYear().toInt(), MonthsWithAmounts(file_[kHrm0Lines]));
}

// The field positions kept with the statement follow the file just stored. Held over to the next
// file, they could bind the wrong fields.
void THrm0ImportController::StoreEnded() { insert_.reset(); }

std::optional<QString> THrm0ImportController::ReadFile(const QString& path) { return LoadImportFile(path); }

// Moves on from the wizard's own pages; false keeps the user where they are. The pairing page is
// shown only when MatchResolutions left something open, and either way ReconcileAll has to succeed
// before the summary.
bool THrm0ImportController::NextOwnPage()
{
    switch (page_) {
    case kHrm0ImportSchedule:
        if (!MatchResolutions()) {
            page_ = kHrm0ImportResolutions;
            return true;
        }
        if (!ReconcileAll()) return false;
        page_ = kHrm0ImportSummary;
        return true;
    case kHrm0ImportResolutions:
        if (several_) {
            if (!OpenFileResolutions().empty()) {
                ui::dialogs().warning(kHrm0PairingUnfinished);
                return false;
            }
        } else {
            // The choice has to be an entry of our list with a nonzero id; otherwise the page
            // stays without a message.
            bool listed = false;
            for (const THrm0ResolutionRow& o : ownResolutions_) listed = listed || (o.id == ownChoice && o.id != 0);
            if (!listed) return false;
            ownResolution_ = ownChoice;
        }
        if (!ReconcileAll()) return false;
        page_ = kHrm0ImportSummary;
        return true;
    default: return false;
    }
}

// The next page reconciles again.
void THrm0ImportController::UndoPairs() { endTransaction(false); }

// page4_ remembers whether the pairing page was needed on the way forward, so going back does not
// land on a page that was skipped.
int THrm0ImportController::PageBeforeSummary() const { return page4_ ? kHrm0ImportResolutions : kHrm0ImportSchedule; }

}  // namespace tarvo::exchange
