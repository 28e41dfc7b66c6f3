/*
 * Takes a request file into this installation. LoadImportFile fills file_ and checks it; Reconcile
 * opens the transaction, finds the own unit and pairs the file's programmes, tasks and financing
 * sources with local rows; ImportRequest then stores the request, a new version, its positions and
 * cost rows. The transaction and the pairing engine stay open between the last two, so they must
 * run in that order. At a unit, an accepted request can also be merged into the plan of the chosen
 * resolution. Failures of the store roll back everything written since Reconcile began.
 */
#include "exchange/requests/RequestImport.h"

#include <QHash>

#include "core/SqlRoutines.h"
#include "core/Utils.h"
#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/codec/ExchangeBytes.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/wizard/ImportRunner.h"
#include "exchange/wizard/KindFileRead.h"
#include "platform/data/NumberFormat.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "unit_budget/requests/WnioskiMerge.h"

#include <QHash>

namespace tarvo::exchange {
namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

QVariant value(const TExchangeTable& t, int row, const char* field) { return FileValue(t, row, field); }

// A file date stored when it is a real one (after the old programs' day 0).
QVariant dateAfter(const QVariant& v, const QDate& day)
{
    // A missing or null file date gives an empty QVariant, so nothing is invented for it.
    if (!v.isValid() || v.isNull()) return {};
    const QDate d = v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
    // The comparison is strict: with day 1899-12-31, a value of 1899-12-30 or 1899-12-31 is
    // dropped and 1900-01-01 is kept. The variant is returned as it came, so a time of day
    // survives.
    return d.isValid() && d > day ? v : QVariant();
}

// The counterpart of dateAfter for version dates: a missing date becomes 1899-12-30, day 0 of
// Delphi's TDateTime, instead of staying empty. A date with time is cut to its date.
QVariant orDayZero(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QDate(1899, 12, 30);
    return v.metaType().id() == QMetaType::QDateTime ? QVariant(v.toDateTime().date()) : v;
}

// Runs an INSERT ... RETURNING and gives its first column. The inserts here pass 0 as the key, so
// the returned number is the one child rows must use.
int returnedId(db::Connection& c, const QString& sql, const QVariantMap& p)
{
    db::Statement q(c, sql);
    q.bindAll(p);
    q.execute();
    // Raised as a DbError so that the callers' existing catch blocks turn it into their own
    // message.
    if (!q.next()) throw db::DbError::plain(s("INSERT ... RETURNING gave no row"));
    return int(q.intValue(0));
}

// A failure of one step of the store: its message for the user and the cause.
struct StoreError {
    // Shown by ImportRequest as it stands, so it must already hold the full text for the user.
    QString message;
};

}  // namespace

QString RequestYearMessage(const QString& year)
{
    return s("Uwaga! Wybrany plik zawiera Wniosek o zmianę planu na rok ") + year +
           s("\rZmień rok budżetowy na zgodny z importowanym planem!");
}

QString RequestReplaceQuestion()
{
    return s("Uwaga! Istnieje już wniosek o numerze zgodnym z imporowanym.\r\n"
             "Czy jesteś pewien że chcesz zastąpić wniosek improtowaną wersją?");
}

QString RequestDecisionText(const QString& nrU, const QDate& dataU)
{
    // The result is meant to be appended to a refusal, hence the leading spaces and the closing
    // full stop. Number "7" without a date gives " nr 7."; with neither, just "." remains.
    if (nrU.trimmed().isEmpty() && !dataU.isValid()) return s(".");
    QString out;
    if (!nrU.trimmed().isEmpty()) out += s(" nr ") + nrU.trimmed();
    if (dataU.isValid()) out += s(" z dnia ") + dataU.toString(data::kDateFormat);
    return out + QLatin1Char('.');
}

QString ImportedStatusText(int status)
{
    // An unlisted status gives an empty string, which RequestStatusRefusal relies on to leave the
    // word out.
    switch (status) {
    case 1: return s("otwarty");
    case 9: return s("przyjęty");
    case 10: return s("archiwalny");
    case 11: return s("odrzucony");
    case 21: return s("wysłany");
    default: return {};
    }
}

QString RequestStatusRefusal(int status)
{
    const QString word = ImportedStatusText(status);
    // Status 21 reads "(wysłany, 21)", while a status without a word, such as 5, reads "(5)".
    return s("Plik zawiera wniosek o statusie, którego nie można zaimportować (") + (word.isEmpty() ? QString() : word + s(", ")) +
           QString::number(status) + s("). W jednostce importuje się wniosek otwarty albo decyzję organu: wniosek przyjęty lub odrzucony.");
}

QString TImportResolution::StatusText() const
{
    return status == 0 ? s("zamknnięty") : status == 1 ? s("otwarty") : status == 9 ? s("uchwalona") : QString();
}

QString TImportResolution::TypeText() const
{
    const QString kind = typspr == QLatin1String("PB") ? s("Plan") : typspr == QLatin1String("KP") ? s("Korekta") : QString();
    const QList<core::PodtypUchwaly>& all = core::PodtypyUchwal();
    QString name;
    for (const core::PodtypUchwaly& p : all)
        if (p.code == podtyp) {
            // The first entry with the code wins.
            name = p.name;
            break;
        }
    // An unknown code falls back by position: entry 0 for a "PB" resolution, entry 1 for the
    // others. The size check keeps index 1 valid.
    if (name.isEmpty() && all.size() > 1) name = all[typspr == QLatin1String("PB") ? 0 : 1].name;
    return kind + s(" - ") + name;
}

TRequestImporter::TRequestImporter(core::TdtmMain& dm, core::TParamsPB& params, IReconcileUi& ui)
    : dm_(dm), params_(params), ui_(ui), kind_(InstallationKindOf(dm.TypInst))
{
}

TRequestImporter::~TRequestImporter() = default;

// Has to come before Reconcile, which checks these rights and also hands them to the pairing
// engine.
void TRequestImporter::SetRights(core::TRights* rights) { rights_ = TImportRights(rights, &dm_.DB); }

// Lists what the import is about to write, for the rights check. The answer changes over time: the
// unit is missing until Reconcile has found it, and "P_BJ" depends on the current choice, so it is
// computed anew at each check.
TImportWrites TRequestImporter::writes() const
{
    TImportWrites w{{}, {s("K_ImpWn"), s("P_W")}};
    if (ownUnit_) w.units.push_back(ownUnit_);
    // At a unit an accepted request included into a resolution adds its positions to the plan.
    if (kind_ != TInstallationKind::Organ && HeaderStatus() == 9 && choice == TDecisionChoice::Include) w.rights << s("P_BJ");
    return w;
}

// A failed query counts as no resolutions.
bool TRequestImporter::YearHasResolutions(core::TdtmMain& dm)
{
    const db::SqlResult r = core::QueryValue(dm.DB, s("SELECT COUNT(*) AS wartosc FROM PB_UCHWALY WHERE ROKB = :R"), {{s("R"), dm.CurrentYear()}});
    return r.ok() && r.value.toInt() > 0;
}

// A false result comes with a message when the caller passes a list. After a refusal by
// ReadImportFile file_ is emptied; after the later checks it keeps the rejected file's data, so
// callers must go by the return value.
bool TRequestImporter::LoadImportFile(const QString& path, QStringList* messages)
{
    const auto say = [&](const QString& m) {
        if (messages) *messages << m;
    };
    // Emptied first so that datasets of a previously loaded file can't mix with the new one.
    file_ = {};
    // Slot 0 is the header and gets its name here; the other names come from the dataset
    // definitions. The row count message below uses the same names.
    QHash<int, QString> names{{0, RequestHeaderName()}};
    for (const TPlanDatasetDef& d : RequestFileDatasets()) names.insert(d.slot, QLatin1String(d.name));
    // A file of another kind is named as such (a plan file's header is not a request's), then
    // the header and the whole kind are checked before any value is taken.
    const TKindFileRead file = ReadImportFile(path, file_, [&](int slot) { return names.value(slot); },
                                              {kBadFormat, {}, RequestHeaderName(), {kKindRequestUnit, kKindRequestOrgan}, QStringLiteral("Wniosek"),
                                               kRequestOtherKindPattern});
    if (file.refusal) {
        say(*file.refusal);
        file_ = {};
        return false;
    }
    // One request of one unit in one version.
    for (const int slot : {int(kRequestRequest), int(kRequestVersion), int(kRequestUnit)})
        if (const int rows = file_[size_t(slot)].RowCount(); rows != 1) {
            // Later code reads row 0 of these three datasets without checking, so none or several
            // rows must stop here.
            say(KindRefusal(kBadFormat, s("Błąd: Zbiór %1 powinien mieć dokładnie jeden wiersz (ma %2)!").arg(names.value(slot)).arg(rows)));
            return false;
        }
    const QString year = file_[kRequestRequest].Value(0, u"ROKB").toString().trimmed();
    // Resolutions() and a newly created plan version take the program's current year, so a file of
    // another year would end up beside the wrong plan.
    if (year != dm_.CurrentYear()) {
        say(RequestYearMessage(year));
        return false;
    }
    // A unit takes a decision (accepted or rejected) or an open request; one sent or archived has
    // no options to offer, so it stops here rather than after the pairing.
    if (kind_ != TInstallationKind::Organ && HeaderStatus() != 1 && HeaderStatus() != 9 && HeaderStatus() != 11) {
        say(RequestStatusRefusal(HeaderStatus()));
        return false;
    }
    return true;
}

// Without a header row the status is 0, which a unit refuses like any other status outside 1, 9
// and 11.
int TRequestImporter::HeaderStatus() const { return file_[0].RowCount() ? IntOf(file_[0].Value(0, u"status")) : 0; }
int TRequestImporter::SenderId() const { return file_[kRequestUnit].RowCount() ? IntOf(file_[kRequestUnit].Value(0, u"ID_SRC")) : 0; }
QString TRequestImporter::FileUnitName() const
{
    return file_[kRequestUnit].RowCount() ? file_[kRequestUnit].Value(0, u"NAZWA").toString().trimmed() : QString();
}

// Looks up ownUnit_, so the name is meaningful only once Reconcile has found the unit.
QString TRequestImporter::OwnUnitName() const
{
    return dm_.DB.scalar(s("SELECT NAZWA FROM PB_S_JB WHERE ID_JB = :J"), {{s("J"), ownUnit_}}).toString().trimmed();
}

// Just the proposal: a rejected request (11) is proposed as unsent, and storing it as rejected
// takes an explicit AsRejected.
TDecisionChoice TRequestImporter::DefaultChoice(int headerStatus)
{
    return headerStatus == 9 ? TDecisionChoice::Include : TDecisionChoice::AsUnsent;
}

// True leaves the transaction open for ImportRequest. On false it was either never begun or has
// been rolled back, and the user has the reason where this method itself found one.
bool TRequestImporter::Reconcile()
{
    // The engine of an earlier attempt goes before its transaction is replaced below.
    engine_.reset();
    // The reads before the import (the window's lists, the main module's datasets) end here: every
    // operation of the program stores its own writes, so what is open is reading only.
    if (dm_.DB.inTransaction()) dm_.DB.commit();
    transaction_ = std::make_unique<TImportTransaction>(dm_.DB);
    if (!transaction_->Begin()) {
        ui_.Error(s("Nie można rozpocząć importu: połączenie ma niezakończone zmiany."));
        return false;
    }
    const TReconcileOptions o = ImportReconcileOptions(params_, {s("Wn"), TExchangeFamily::Request, true, true}, showTasks, showSources, showTypes);
    TReconcileContext c;
    c.kind = s("Wn");
    // Ids in the file are the sender's own numbers, so pairs are kept per sender; the sender is
    // the ID_SRC of the file's unit row.
    c.mapping.sender = SenderId();
    c.mapping.login = dm_.DB.scalar(s("SELECT USERID FROM USER_ WHERE ID = :U"), {{s("U"), dm_.UserId}}).toString().trimmed();
    c.mapping.today = Clock().date();
    c.mapping.rights = rights_;
    const data::DataSet& res = dm_.qryUchwaly;
    // Uses the current row of the main module's resolutions, or today when that dataset is closed
    // or empty.
    c.resolutionDate = res.Active() && !res.IsEmpty() ? res.FieldByName("DATA_U").AsDate() : c.mapping.today;
    engine_ = std::make_unique<TReconcileEngine>(dm_.DB, ui_, o, c);
    try {
        // 0 means no own unit was settled on; the steps below are then skipped and the transaction
        // is rolled back.
        ownUnit_ = engine_->IdentifySenderUnit(file_[kRequestUnit]);
        // The unit known: an operator who may not write its requests goes no further.
        if (ownUnit_) {
            // Checked here to spare the operator the pairing. ImportRequest checks again, because
            // the choice may be made later and can add a right.
            if (const std::optional<QString> refused = rights_.Refusal(writes())) {
                transaction_->Rollback();
                ui_.Error(*refused);
                return false;
            }
        }
        // The first step that returns false stops the ones after it. Programmes come before the
        // tasks that refer to them, and source types before the sources.
        bool ok = ownUnit_ != 0;
        if (ok) engine_->ReconcilePrograms(file_[kRequestProgrammes]);
        ok = ok && engine_->ReconcileTasks(file_[kRequestTasks], ownUnit_, &file_[kRequestTaskTypes], &file_[kRequestProgrammes], false, false);
        ok = ok && engine_->ReconcileFinancingSourceTypes(file_[kRequestSourceTypes]);
        ok = ok && engine_->ReconcileFinancingSources(file_[kRequestSources]);
        // Also takes back whatever the completed steps wrote on this connection, so a broken-off
        // pairing leaves no half of it behind.
        if (!ok) transaction_->Rollback();
        return ok;
    } catch (const db::DbError& e) {
        // The rollback comes before the message, so no row locks are held while the user reads it.
        transaction_->Rollback();
        ui_.Error(e.is(db::ErrorKind::LockConflict) ? db::kLockConflictMessage : e.text());
        return false;
    } catch (const TImportRightsRefused& e) {
        transaction_->Rollback();
        ui_.Error(e.message());
        return false;
    }
}

std::vector<TImportResolution> TRequestImporter::Resolutions() const
{
    std::vector<TImportResolution> out;
    // Newest first by resolution date; the further sort keys end with the id, so the order is the
    // same on each call. Resolutions with PODTYP 0 are left out.
    db::Statement q(dm_.DB, s("SELECT ID_UCHWALY, NR_U, STATUS, DATA_U, TYPSPR, PODTYP FROM PB_UCHWALY WHERE ROKB = :ROKB AND PODTYP <> 0"
                              " ORDER BY DATA_U DESC, KOLEJ_U DESC, DATAROZP DESC, STATUS, ID_UCHWALY"));
    q.bind(s("ROKB"), dm_.CurrentYear());
    q.execute();
    // The values fill TImportResolution by position, so the SELECT's columns and the struct's
    // fields must change together.
    while (q.next())
        out.push_back({int(q.intValue(0)), q.value(1).toString().trimmed(), int(q.intValue(2)), q.value(3).toDate(),
                       q.value(4).toString().trimmed(), int(q.intValue(5))});
    return out;
}

QStringList TRequestImporter::SummaryLines() const
{
    // Needs a loaded file, since the request's row 0 is read without a check, and a finished
    // Reconcile for the own unit's name.
    const QString own = OwnUnitName();
    QStringList l{s("Informacje dla importowanego dokumentu:"),
                  s("Rok Budżetowy: ") + (file_[0].RowCount() ? file_[0].Value(0, u"Rok_budzetowy").toString() : QString()),
                  s("Nazwa jednostki, z której są importowane dane: ") + FileUnitName(),
                  s("Nazwa jednostki, do której są importowane dane: ") + own,
                  s("Status wniosku : ") + ImportedStatusText(IntOf(file_[kRequestRequest].Value(0, u"STATUS")))};
    // Only a warning: the import isn't blocked by differing names. The comparison is exact apart
    // from outer spaces, so a different letter case is enough to trigger it.
    if (own != FileUnitName())
        l << s("==================== OSTRZEŻENIE! ======================") << s("UWAGA! Nazwy jednostek nie są zgodne!!")
          << s("==================== OSTRZEŻENIE! ======================");
    return l;
}

// The positions' and cost rows' tasks and sources through the sender's pairs; the first few
// without one are named.
std::optional<QString> TRequestImporter::untranslated()
{
    // Needs the engine of a successful Reconcile.
    TMapping& m = engine_->Mapping();
    QStringList missing;
    // Id 0 means no reference and passes. PairedId gives 0 when there is no pair. Repeated ids are
    // named once, and the list has no upper limit.
    const auto need = [&](const char* table, const QVariant& id, const QString& what) {
        const int v = IntOf(id);
        if (v != 0 && m.PairedId(table, v) == 0 && !missing.contains(what)) missing << what;
    };
    const TExchangeTable& pos = file_[kRequestPositions];
    for (int r = 0; r < pos.RowCount(); ++r) {
        // Markers ("Z") are left out here because insertPositions finds their task through
        // PairedTask, by task and task version, and stores 0 when that fails.
        if (value(pos, r, "PRZEPLYW").toString().trimmed() != QLatin1String("Z"))
            need("PB_MAPOWANIE", value(pos, r, "ID_ZADANIA"), s("zadanie o identyfikatorze ") + value(pos, r, "ID_ZADANIA").toString());
        need("PB_MAPOWANIE_ZF", value(pos, r, "ID_ZRFIN"), s("źródło finansowania o identyfikatorze ") + value(pos, r, "ID_ZRFIN").toString());
    }
    // Cost rows are checked for all positions, markers included, since they are translated through
    // the plain pairs in either case.
    const TExchangeTable& k = file_[kRequestTaskAmounts];
    for (int r = 0; r < k.RowCount(); ++r) {
        need("PB_MAPOWANIE", value(k, r, "ID_ZADANIA"), s("zadanie o identyfikatorze ") + value(k, r, "ID_ZADANIA").toString());
        need("PB_MAPOWANIE_ZF", value(k, r, "ID_ZF"), s("źródło finansowania o identyfikatorze ") + value(k, r, "ID_ZF").toString());
    }
    if (missing.isEmpty()) return std::nullopt;
    return s("Nie można wykonać importu: w pliku są pozycje, których nie powiązano z danymi tej instalacji:\n") + missing.join(s("\n"));
}

int TRequestImporter::insertRequest(bool unsent)
{
    const TExchangeTable& w = file_[kRequestRequest];
    // This is the status in the request's own row, not the header's, which ImportRequest uses to
    // pick its path.
    const int status = IntOf(value(w, 0, "STATUS"));
    // Limit for dateAfter: dates up to and including this day are treated as not set.
    const QDate zero(1899, 12, 31);
    // With unsent the request is stored open, status 1, and without a resolution, whatever the
    // file says. Otherwise a file status of 9 with resolution 14 chosen gives STATUS 9 and
    // ID_UCHWALY 14. ID_DECYD and the operator columns apart from WERYFOPER are set to 0 instead
    // of being taken from the file.
    const QVariantMap p{{s("ID_JB"), ownUnit_},
                        {s("ROKB"), file_[0].Value(0, u"Rok_budzetowy")},
                        {s("STATUS"), unsent ? 1 : status},
                        {s("PODTYP"), value(w, 0, "PODTYP")},
                        {s("UWAGI"), value(w, 0, "UWAGI")},
                        {s("UWAGIJST"), value(w, 0, "UWAGIJST")},
                        {s("DATA_W"), value(w, 0, "DATA_W")},
                        {s("NR_W"), value(w, 0, "NR_W")},
                        {s("TRESC_W"), value(w, 0, "TRESC_W")},
                        {s("ID_DECYD"), 0},
                        {s("ID_UCHWALY"), status == 9 && !unsent && resolution ? QVariant(resolution) : QVariant()},
                        {s("DATAROZP"), value(w, 0, "DATAROZP")},
                        {s("STARTOPER"), 0},
                        {s("LASTMODIFY"), Clock()},
                        {s("LASTOPERMOD"), 0},
                        {s("DATAZATW"), dateAfter(value(w, 0, "DATAZATW"), zero)},
                        {s("ZATWOPER"), 0},
                        {s("DECYZJAJST"), dateAfter(value(w, 0, "DECYZJAJST"), zero)},
                        {s("DECYZJAJST_OPER"), 0},
                        {s("DATAWYS"), value(w, 0, "DATAWYS")},
                        {s("DATAWYSJST"), dateAfter(value(w, 0, "DATAWYSJST"), zero)},
                        {s("DATAWERYF"), dateAfter(value(w, 0, "DATAWERYF"), zero)},
                        {s("WERYFOPER"), value(w, 0, "WERYFOPER")}};
    try {
        return returnedId(dm_.DB,
                          s("INSERT INTO PB_WNIOSKI (ID_WNIOSKU, ID_JB, ROKB, STATUS, PODTYP, UWAGI, UWAGIJST, DATA_W, NR_W, TRESC_W, ID_DECYD,"
                            " ID_UCHWALY, DATAROZP, STARTOPER, LASTMODIFY, LASTOPERMOD, DATAZATW, ZATWOPER, DECYZJAJST, DECYZJAJST_OPER,"
                            " DATAWYS, DATAWYSJST, DATAWERYF, WERYFOPER) VALUES (0, :ID_JB, :ROKB, :STATUS, :PODTYP, :UWAGI, :UWAGIJST,"
                            " :DATA_W, :NR_W, :TRESC_W, :ID_DECYD, :ID_UCHWALY, :DATAROZP, :STARTOPER, :LASTMODIFY, :LASTOPERMOD, :DATAZATW,"
                            " :ZATWOPER, :DECYZJAJST, :DECYZJAJST_OPER, :DATAWYS, :DATAWYSJST, :DATAWERYF, :WERYFOPER) RETURNING ID_WNIOSKU"),
                          p);
    } catch (const db::DbError& e) {
        // Names the failed step for the user; ImportRequest rolls back when it catches this.
        throw StoreError{s("Błąd podczas importu naglówka wniosku\n") + e.text()};
    }
}

int TRequestImporter::insertVersion(int request, bool unsent)
{
    // In PB_WNIOSEK_J the column ID_UCHWALY holds the id of the request, not of a resolution, both
    // in the query and in the insert below.
    const TExchangeTable& v = file_[kRequestVersion];
    try {
        // For a new request MAX is NULL and reads as 0, so the first version is 1. With versions 1
        // and 2 present the new one is 3. Archived versions count too, so numbers don't repeat.
        const int wersja = dm_.DB.scalar(s("SELECT MAX(WERSJA) FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W"), {{s("W"), request}}).toInt();
        const int id = returnedId(dm_.DB,
                                  s("INSERT INTO PB_WNIOSEK_J (IDSPRAW, ID_JB, ROK, STATUS, WERSJA, DATAROZP, DATAZATW, DATAWYS, LASTMODIFY, UWAGI,"
                                    " PRZEPLYW, ID_UCHWALY, STARTOPER, LASTOPERMOD, ZATWOPER, ID_PWYKJ) VALUES (0, :ID_JB, :ROK, :STATUS, :WERSJA,"
                                    " :DATAROZP, :DATAZATW, :DATAWYS, :LASTMODIFY, :UWAGI, :PRZEPLYW, :ID_UCHWALY, 0, 0, 0, 0) RETURNING IDSPRAW"),
                                  {{s("ID_JB"), ownUnit_},
                                   {s("ROK"), file_[0].Value(0, u"Rok_budzetowy")},
                                   {s("STATUS"), unsent ? 1 : IntOf(value(v, 0, "STATUS"))},
                                   {s("WERSJA"), wersja + 1},
                                   {s("DATAROZP"), orDayZero(value(v, 0, "DATAROZP"))},
                                   {s("DATAZATW"), orDayZero(value(v, 0, "DATAZATW"))},
                                   {s("DATAWYS"), orDayZero(value(v, 0, "DATAWYS"))},
                                   {s("LASTMODIFY"), Clock()},
                                   {s("UWAGI"), value(v, 0, "UWAGI")},
                                   {s("PRZEPLYW"), value(v, 0, "PRZEPLYW")},
                                   {s("ID_UCHWALY"), request}});
        // The version's remarks.
        const TExchangeTable& u = file_[kRequestRemarks];
        // The remarks refer to the sender's version id, so they are matched by that and written
        // under the new id. Position remarks ("POZW") are left to insertPositions, which knows the
        // new position ids.
        const int fileVersion = IntOf(value(v, 0, "IDSPRAW"));
        for (int r = 0; r < u.RowCount(); ++r)
            if (value(u, r, "KOD").toString().trimmed() == QLatin1String("PRZW") && IntOf(value(u, r, "IDSPRAW")) == fileVersion)
                dm_.DB.execute(s("INSERT INTO PB_UWAGI (IDD, IDSPRAW, KOD, PRZEPLYW, UWAGI) VALUES (NULL, :V, :KOD, :PRZEPLYW, :UWAGI)"),
                               {{s("V"), id}, {s("KOD"), value(u, r, "KOD")}, {s("PRZEPLYW"), value(u, r, "PRZEPLYW")}, {s("UWAGI"), value(u, r, "UWAGI")}});
        return id;
    } catch (const db::DbError& e) {
        throw StoreError{s("Błąd podczas dodawnia wniosku jednostkowego\n") + e.text()};
    }
}

void TRequestImporter::insertPositions(int version, int sign)
{
    // The sign tells which task rows of the file belong to this version: with file version 40,
    // sign 1 looks for ID_UCHWALY 40 and sign -1 for -40. ImportRequest passes 1 when the request
    // is included into a resolution and -1 otherwise.
    TMapping& m = engine_->Mapping();
    const TExchangeTable& pos = file_[kRequestPositions];
    const TExchangeTable& tasks = file_[kRequestTasks];
    const TExchangeTable& costs = file_[kRequestTaskAmounts];
    const TExchangeTable& remarks = file_[kRequestRemarks];
    const int fileVersion = IntOf(value(file_[kRequestVersion], 0, "IDSPRAW"));
    // The file's cost rows and position remarks by position, and the writes prepared once.
    QHash<int, std::vector<int>> costsOf, remarksOf;
    // Keyed by the sender's position id. Rows whose IDD matches no position in the file are never
    // reached and so not stored.
    for (int k = 0; k < costs.RowCount(); ++k) costsOf[IntOf(value(costs, k, "IDD"))].push_back(k);
    for (int u = 0; u < remarks.RowCount(); ++u)
        if (value(remarks, u, "KOD").toString().trimmed() == QLatin1String("POZW")) remarksOf[IntOf(value(remarks, u, "IDD"))].push_back(u);
    // The mapping hands these statements out by reference, so engine_ must not be reset while
    // positions are being written.
    db::Statement& insPosition = m.Prepared(
        s("INSERT INTO PB_WNIOSEK_J_POZ (IDD, IDSPRAW, DZIAL, ROZDZIAL, PAR, PAR4, ID_ZADANIA, WARTOSC, PRZEPLYW, UWAGI,"
          " ID_ZRFIN, ID_KONTR, STAT_KONTR) VALUES (0, :V, :DZIAL, :ROZDZIAL, :PAR, :PAR4, :ID_ZADANIA, :WARTOSC,"
          " :PRZEPLYW, :UWAGI, :ID_ZRFIN, :ID_KONTR, :STAT_KONTR) RETURNING IDD"));
    // A position's remark is tied by IDD and has no IDSPRAW, the reverse of the version remarks in
    // insertVersion.
    db::Statement& insRemark = m.Prepared(s("INSERT INTO PB_UWAGI (IDD, IDSPRAW, KOD, PRZEPLYW, UWAGI) VALUES (:IDD, NULL, :KOD, :PRZEPLYW, :UWAGI)"));
    db::Statement& insCost = m.Prepared(s("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ID_ZF, KWOTA, RODZAJ, DATA, ROKB, IDD)"
                                          " VALUES (:Z, :ROK, :ZF, :KWOTA, :RODZAJ, :DATA, :ROKB, :IDD)"));
    for (int r = 0; r < pos.RowCount(); ++r) {
        try {
            // Called with the zero-based row inside the try, so a DbError thrown by it ends in the
            // same StoreError as a failed insert.
            if (BeforePosition) BeforePosition(r);
            const bool marker = value(pos, r, "PRZEPLYW").toString().trimmed() == QLatin1String("Z");
            const int fileTask = IntOf(value(pos, r, "ID_ZADANIA"));
            QVariant task;
            int markedRow = -1, ownTask = 0, ownZhist = 0;
            if (!marker) {
                // A nonzero id has a pair by now, because untranslated() refused the file
                // otherwise. An empty or zero id is passed on as the file has it, so null stays
                // null.
                task = fileTask ? QVariant(m.PairedId("PB_MAPOWANIE", fileTask)) : value(pos, r, "ID_ZADANIA");
            } else {
                // Stops at the first task row that fits both the task and the signed version.
                for (int t = 0; t < tasks.RowCount() && markedRow < 0; ++t)
                    if (IntOf(value(tasks, t, "ID_ZADANIA")) == fileTask && IntOf(value(tasks, t, "ID_UCHWALY")) == sign * fileVersion) markedRow = t;
                // The pair is looked up by task and task version together, as one task can have
                // several versions. A marker without a task row or a pair is still stored, with
                // task 0.
                if (markedRow >= 0 && m.PairedTask(fileTask, IntOf(value(tasks, markedRow, "ID_ZHIST")), ownTask, ownZhist)) task = ownTask;
                else task = 0;
            }
            const QVariant zrfin = IntOf(value(pos, r, "ID_ZRFIN")) ? QVariant(m.PairedId("PB_MAPOWANIE_ZF", IntOf(value(pos, r, "ID_ZRFIN"))))
                                                                     : value(pos, r, "ID_ZRFIN");
            insPosition.bindAll({{s("V"), version},
                                        {s("DZIAL"), value(pos, r, "DZIAL")},
                                        {s("ROZDZIAL"), value(pos, r, "ROZDZIAL")},
                                        {s("PAR"), value(pos, r, "PAR")},
                                        {s("PAR4"), value(pos, r, "PAR4")},
                                        {s("ID_ZADANIA"), task},
                                        {s("WARTOSC"), value(pos, r, "WARTOSC")},
                                        {s("PRZEPLYW"), value(pos, r, "PRZEPLYW")},
                                        {s("UWAGI"), value(pos, r, "UWAGI")},
                                        {s("ID_ZRFIN"), zrfin},
                                        {s("ID_KONTR"), value(pos, r, "ID_KONTR")},
                                        {s("STAT_KONTR"), value(pos, r, "STAT_KONTR")}});
            insPosition.execute();
            if (!insPosition.next()) throw db::DbError::plain(s("INSERT ... RETURNING gave no row"));
            const int idd = int(insPosition.intValue(0));
            // Ends the RETURNING result before the statement is run again for the next position.
            insPosition.close();
            const int fileIdd = IntOf(value(pos, r, "IDD"));
            for (int u : remarksOf.value(fileIdd)) {
                insRemark.bindAll({{s("IDD"), idd}, {s("KOD"), value(remarks, u, "KOD")}, {s("PRZEPLYW"), value(remarks, u, "PRZEPLYW")},
                                   {s("UWAGI"), value(remarks, u, "UWAGI")}});
                insRemark.execute();
            }
            // The task version a marker creates or changes, tagged with the new version.
            if (marker && ownTask) {
                // A negative id ties the task version to a request version: new version 75 gives
                // ID_UCHWALY -75.
                dm_.DB.execute(s("UPDATE PB_ZADANIA SET ID_UCHWALY = :U WHERE ID_ZADANIA = :Z AND ID_ZHIST = :H"),
                               {{s("U"), -version}, {s("Z"), ownTask}, {s("H"), ownZhist}});
                // The row was found by the signed version, so with a positive version id this
                // holds only for sign 1, the inclusion into a resolution. A request that is merely
                // stored stops at the tag above.
                if (IntOf(value(tasks, markedRow, "ID_UCHWALY")) >= 0) {
                    const QDate from = value(tasks, markedRow, "DATAH_OD").toDate();
                    // The preceding task version ends the day before the new one starts. With
                    // ownZhist 3 and DATAH_OD 2024-07-01, version 2 gets DATAH_DO 2024-06-30, and
                    // the insert below adds version 4.
                    dm_.DB.execute(s("UPDATE PB_ZADANIA SET DATAH_DO = :D WHERE ID_ZADANIA = :Z AND ID_ZHIST = :H"),
                                   {{s("D"), from.addDays(-1)}, {s("Z"), ownTask}, {s("H"), ownZhist - 1}});
                    // The added version carries the positive version id, unlike the tagged row. A
                    // task of level 0 is stored with ID_JB 0 instead of the own unit.
                    QVariantMap p{{s("ID_ZADANIA"), ownTask},
                                  {s("ID_JB"), IntOf(value(tasks, markedRow, "ZAD_LEVEL")) == 0 ? 0 : ownUnit_},
                                  {s("ID_ZHIST"), ownZhist + 1},
                                  {s("ID_UCHWALY"), version}};
                    // These names serve both as fields of the file and as parameters of the INSERT
                    // below, so a column added here needs its place there too.
                    for (const char* c : {"TYP_PG", "KOD_Z", "KOD_SUBZ", "NAZWA", "OPIS", "DATA_OD", "DATA_DO", "RODZAJ", "PRZEPLYW", "WARTOSC_K",
                                          "TYP_RF", "STATUS_WPI", "GRUPA_WZP", "DATAH_OD", "DATAH_DO", "ZAD_LEVEL", "KOD_R"})
                        p.insert(QLatin1String(c), value(tasks, markedRow, c));
                    dm_.DB.execute(s("INSERT INTO PB_ZADANIA (ID_ZADANIA, ID_JB, ZAD_PARENT, TYP_PG, KOD_Z, KOD_SUBZ, NAZWA, OPIS, DATA_OD,"
                                     " DATA_DO, RODZAJ, PRZEPLYW, WARTOSC_K, TYP_RF, STATUS_WPI, GRUPA_WZP, DATAH_OD, DATAH_DO, ID_ZHIST,"
                                     " ID_UCHWALY, ZAD_LEVEL, KOD_R) VALUES (:ID_ZADANIA, :ID_JB, NULL, :TYP_PG, :KOD_Z, :KOD_SUBZ, :NAZWA,"
                                     " :OPIS, :DATA_OD, :DATA_DO, :RODZAJ, :PRZEPLYW, :WARTOSC_K, :TYP_RF, :STATUS_WPI, :GRUPA_WZP, :DATAH_OD,"
                                     " :DATAH_DO, :ID_ZHIST, :ID_UCHWALY, :ZAD_LEVEL, :KOD_R)"),
                                   p);
                }
            }
            // The position's cost rows.
            for (int k : costsOf.value(fileIdd)) {
                const int z = IntOf(value(costs, k, "ID_ZADANIA")), zf = IntOf(value(costs, k, "ID_ZF"));
                // Id 0 becomes an empty value here, whereas the position insert above keeps the
                // file's own value.
                insCost.bindAll({{s("Z"), z ? QVariant(m.PairedId("PB_MAPOWANIE", z)) : QVariant()},
                                {s("ROK"), value(costs, k, "ROK")},
                                {s("ZF"), zf ? QVariant(m.PairedId("PB_MAPOWANIE_ZF", zf)) : QVariant()},
                                {s("KWOTA"), value(costs, k, "KWOTA")},
                                {s("RODZAJ"), value(costs, k, "RODZAJ")},
                                {s("DATA"), dateAfter(value(costs, k, "DATA"), QDate(1899, 12, 30))},
                                {s("ROKB"), value(costs, k, "ROKB")},
                                {s("IDD"), idd}});
                insCost.execute();
            }
        } catch (const db::DbError& e) {
            throw StoreError{s("Błąd podczas dodawnia  pozycji wniosku jednostkowego\n") + e.text()};
        }
    }
}

void TRequestImporter::archive(int request)
{
    // Marks all versions of the request as archived, so it has to run before insertVersion;
    // afterwards it would archive the new version as well.
    dm_.DB.execute(s("UPDATE PB_WNIOSEK_J SET STATUS = 10 WHERE ID_UCHWALY = :W"), {{s("W"), request}});
}

void TRequestImporter::includeInPlan(int version)
{
    // Adds the stored positions to the unit's plan under the chosen resolution. Runs in the
    // import's transaction, so a failed merge also takes the request back.
    db::Connection& c = dm_.DB;
    const QDateTime now = Clock();
    // Archived plan versions stay as they are.
    std::vector<int> plans;
    {
        // The ids are collected first, and the block closes the query before anything is written.
        db::Statement q(c, s("SELECT IDSPRAW FROM PB_BUDZET_J WHERE ID_UCHWALY = :U AND ID_JB = :J AND STATUS <> 10 ORDER BY IDSPRAW"));
        q.bindAll({{s("U"), resolution}, {s("J"), ownUnit_}});
        q.execute();
        while (q.next()) plans.push_back(int(q.intValue(0)));
    }
    // Without a plan version to merge into, an open one (status 1, version 1) is created under the
    // resolution.
    if (plans.empty())
        plans.push_back(returnedId(c,
                                   s("INSERT INTO PB_BUDZET_J (IDSPRAW, ID_JB, ROK, STATUS, WERSJA, DATAROZP, LASTMODIFY, STARTOPER, LASTOPERMOD,"
                                     " ID_UCHWALY) VALUES (0, :J, :ROK, 1, 1, :NOW, :NOW, :USER, :USER, :U) RETURNING IDSPRAW"),
                                   {{s("J"), ownUnit_}, {s("ROK"), dm_.CurrentYear()}, {s("NOW"), now}, {s("USER"), dm_.UserId}, {s("U"), resolution}}));
    // Read back from the database rather than from the file, so the positions already carry this
    // installation's task and source ids. They must have been inserted before.
    const std::vector<unit_budget::TRequestPosition> positions =
        unit_budget::ReadRequestPositions(c, s("w.IDSPRAW = :V"), {{s("V"), version}});
    unit_budget::TPlanMerger merger(c, dm_.UserId, now);
    // Each position goes into each plan version: two plan versions and three positions make six
    // merges.
    for (int plan : plans)
        for (const unit_budget::TRequestPosition& q : positions) merger.Merge(plan, 1, q);
}

TRequestImportOutcome TRequestImporter::ImportRequest()
{
    TRequestImportOutcome out;
    // Without a successful Reconcile there is nothing to store into; returns without touching any
    // transaction.
    if (!transaction_ || !transaction_->Active() || !engine_ || !ownUnit_) {
        out.message = s("Najpierw należy uzgodnić dane importowanego wniosku.");
        return out;
    }
    // Common way out for refusals and errors: the pairs made during Reconcile are rolled back
    // along with the request, and stored stays false.
    const auto fail = [&](const QString& message) {
        transaction_->Rollback();
        out.message = message;
        return out;
    };
    // Has to precede the inserts, which would otherwise write 0 wherever a task or source has no
    // pair.
    if (auto e = untranslated()) return fail(*e);
    const int headerStatus = HeaderStatus();
    const bool organ = kind_ == TInstallationKind::Organ;
    if (!organ && headerStatus != 1 && headerStatus != 9 && headerStatus != 11) return fail(RequestStatusRefusal(headerStatus));
    try {
        // Repeated after Reconcile because including an accepted request needs the further right
        // to the plan.
        if (auto refused = rights_.Refusal(writes())) return fail(*refused);
    } catch (const db::DbError& e) {
        return fail(e.text());
    }
    // includeInPlan selects and creates plan versions by this id, so the inclusion can't go on
    // without it.
    if (!organ && headerStatus == 9 && choice == TDecisionChoice::Include && !resolution)
        return fail(s("Wybierz uchwałę, do której ma zostać włączony wniosek."));
    try {
        const TExchangeTable& w = file_[kRequestRequest];
        // The header's status chooses the path below; this one, from the request's row, is what
        // gets stored.
        const int fileStatus = IntOf(value(w, 0, "STATUS"));
        int existing = 0, existingStatus = 0;
        QString decision;
        {
            db::Statement q(dm_.DB, s("SELECT w.ID_WNIOSKU, w.STATUS, TRIM(u.NR_U), u.DATA_U FROM PB_WNIOSKI w"
                                      " LEFT JOIN PB_UCHWALY u ON u.ID_UCHWALY = w.ID_UCHWALY"
                                      " WHERE w.ROKB = :R AND w.ID_JB = :J AND w.NR_W = :NR"));
            // The same request is recognised by year, own unit and number, since the sender's id
            // means nothing here. The left join keeps requests that have no resolution.
            q.bindAll({{s("R"), file_[0].Value(0, u"Rok_budzetowy")}, {s("J"), ownUnit_}, {s("NR"), value(w, 0, "NR_W")}});
            q.execute();
            if (q.next()) {
                existing = int(q.intValue(0));
                existingStatus = int(q.intValue(1));
                decision = RequestDecisionText(q.value(2).toString(), q.value(3).toDate());
            }
        }
        // A request the organ accepted into a resolution is decided: no file replaces it, at the
        // organ as at the unit.
        if (existing && existingStatus == 9) return fail(kRequestIncludedRefused + decision);
        // Without withResolution the existing link to a resolution is left untouched.
        const auto setStatus = [&](int status, const QVariant& uchwala, bool withResolution) {
            dm_.DB.execute(withResolution ? s("UPDATE PB_WNIOSKI SET STATUS = :S, ID_UCHWALY = :U WHERE ID_WNIOSKU = :W")
                                          : s("UPDATE PB_WNIOSKI SET STATUS = :S WHERE ID_WNIOSKU = :W"),
                           {{s("S"), status}, {s("U"), uchwala}, {s("W"), existing}});
        };
        // These defaults fit a plain import with the file's own status; the branches below change
        // them for the unit's choices.
        bool unsent = false;
        int sign = -1;
        bool include = false;
        if (organ || headerStatus == 1) {
            if (existing) {
                // Asked before the first write to the request. Declining is reported separately
                // from a failure: declined is set and the message stays empty.
                if (!Confirm(RequestReplaceQuestion())) {
                    transaction_->Rollback();
                    out.declined = true;
                    return out;
                }
                setStatus(fileStatus, {}, false);
                archive(existing);
            }
        } else if (headerStatus == 9 && choice == TDecisionChoice::Include) {
            if (existing) {
                // An existing request gets its resolution here; a new one gets it in
                // insertRequest.
                setStatus(9, resolution, true);
                archive(existing);
            }
            sign = 1;
            include = true;
        } else if (headerStatus == 9) {
            // The accepted request is taken back as an open one: status 1 on an existing request,
            // and the same for the new version through unsent.
            unsent = true;
            if (existing) {
                setStatus(1, {}, false);
                archive(existing);
            }
        } else if (choice == TDecisionChoice::AsRejected) {
            // The earlier versions aren't archived here; the file's version is added after them
            // with the next number.
            if (existing) setStatus(11, {}, false);
        } else {
            unsent = true;
            if (existing) archive(existing);
        }
        // An existing request keeps its row, with remarks, dates and text as they were; the file's
        // content arrives as a new version under it.
        out.request = existing ? existing : insertRequest(unsent);
        out.version = insertVersion(out.request, unsent);
        // Needs the new version's id, and must finish before includeInPlan reads the positions
        // back.
        insertPositions(out.version, sign);
        if (include) includeInPlan(out.version);
        // Inside the try, so a DbError from the commit is reported as a failure and stored is set
        // only after it succeeded.
        transaction_->Commit();
        out.stored = true;
        return out;
    } catch (const StoreError& e) {
        return fail(e.message);
    } catch (const db::DbError& e) {
        // A lock held by another workstation gets the program's common message instead of the
        // database's own text.
        return fail(e.is(db::ErrorKind::LockConflict) ? db::kLockConflictMessage : e.text());
    }
}

}  // namespace tarvo::exchange
