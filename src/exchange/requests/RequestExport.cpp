/*
 * Lists the requests of one unit in the current year, lets the chosen one be approved, and writes
 * it with everything it refers to into an XML exchange file. Open() decides whether the
 * installation is an organ or a unit, and that choice sets the statuses listed, the column holding
 * the sent date and the rows marked later. Changing the unit or the filter rebuilds the list
 * through refresh(). Choose() looks up the request's latest version, which approving and exporting
 * both use, so it has to run first. WriteExportFile() then fills the tables and marks the request
 * as sent inside one callback of the common export.
 */
#include "exchange/requests/RequestExport.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/units/UnitPeriod.h"
#include "exchange/DatasetRead.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/folders/ExchangeFolders.h"
#include "exchange/folders/SenderId.h"
#include "exchange/header/HeaderValues.h"
#include "platform/db/Connection.h"
#include "exchange/wizard/ImportRunner.h"
#include "platform/db/DbError.h"

#include <set>

namespace tarvo::exchange {
namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

// A date stored as "none" by the old programs is the day 0 of their calendar (30 December 1899).
bool setAfter(const QDateTime& d, const QDate& day) { return d.isValid() && d.date() > day; }
// The comparison is strict, so 30 and 31 December 1899 both count as not approved and 1 January
// 1900 is the first day that does.
bool approved(const QDateTime& d) { return setAfter(d, QDate(1899, 12, 31)); }

// Null gives an invalid date-time, which the isValid() tests read as "not set". A plain date
// becomes midnight of that day, so date and timestamp columns can be treated alike.
QDateTime dateTimeOf(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) return {};
    if (v.metaType().id() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

// The read or write of one step, with the table it fills named in the message.
TExchangeTable readTable(db::Connection& c, int slot, const QString& from, const QVariantMap& params)
{
    // The column list is prefixed with x, so `from` has to give the alias x to the table whose
    // rows are wanted. It may carry joins, a condition and an order as well.
    const TPlanDatasetDef& def = RequestDataset(slot);
    TExchangeTable t = MakePlanTable(def);
    ReadDatasetRows(c, def, s("SELECT ") + DatasetColumns(def, s("x")) + s(" FROM ") + from, params, t);
    return t;
}

}  // namespace

// The match is exact apart from surrounding blanks; an empty or unknown value makes the
// installation a unit.
TInstallationKind InstallationKindOf(const QString& typInst)
{
    return typInst.trimmed() == QLatin1String("JST") ? TInstallationKind::Organ : TInstallationKind::Unit;
}

// Combines the status number with the dates. For status 1 a sent date outweighs the others;
// without one, an approved and verified request reads "zatwierdzony - zweryfikowany". A number not
// listed here gives an empty text. dataZatw can be tested for validity alone because refresh() has
// already blanked its "none" dates.
QString RequestStatusText(const TRequestListRow& r)
{
    switch (r.status) {
    case 1: {
        if (r.dataWys.isValid()) return s("wysłany do rozpatrzenia");
        QString t = r.dataZatw.isValid() ? s("zatwierdzony") : s("otwarty");
        if (r.dataWeryf.isValid()) t += s(" - zweryfikowany");
        return t;
    }
    case 21: return r.dataZatw.isValid() ? s("wysłany") : s("wysłany (niezatwierdzony!)");
    case 9: return r.dataWysJst.isValid() ? s("przyjęty - decyzja wysłana") : s("przyjęty");
    case 11: return r.dataWysJst.isValid() ? s("odrzucony - decyzja wysłana") : s("odrzucony");
    case 10:
        if (r.dataWeryf.isValid()) return s("zweryfikowany - archiwalny");
        if (r.dataZatw.isValid()) return s("zatwierdzony - archiwalny");
        return s("archiwalny");
    default: return {};
    }
}

QString RequestSubtypeText(int podtyp)
{
    return podtyp == 2 ? s("uchwała") : podtyp == 3 ? s("zarządzenie") : QString();
}

QString RequestApprovalQuestion()
{
    return s("Wybrany wniosek  jest nie zatwierdzony ,przed eksportem należy zatwierdzić wniosek!  \r\n"
             "Wybierz 'Tak ' by zatwierdzić  wniosek automatycznie i kontynuować eksport lub 'Nie'\r\n aby przerwać eksport");
}

TRequestExport::TRequestExport(core::TdtmMain& dm, core::TParamsPB& params) : TExportRunner(dm, params, TExchangeFamily::Request) {}

// The same id selects the document kind for the file's header in FillExportTables(), which takes
// the lookup's result as found.
QString TRequestExport::KindId() const { return kind_ == TInstallationKind::Organ ? kKindRequestOrgan : kKindRequestUnit; }

void TRequestExport::Open()
{
    // Kept for the file's header, which gets the time the export was opened and not the time the
    // file is written.
    opened_ = Clock();
    kind_ = InstallationKindOf(dm_.TypInst);
    units_.clear();
    // The units of the year's requests.
    db::Statement q(dm_.DB, s("SELECT ID_JB, KOD_JB, NAZWA FROM PB_S_JB WHERE ") + dictionaries::UnitMeetsSql() + s(" ORDER BY KOD_JB, NAZWA"));
    q.bindAll(dictionaries::UnitMeetsParams(dictionaries::TUnitPeriod::Year(dm_.CurrentYear().toInt())));
    q.execute();
    while (q.next()) units_.push_back({q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed()});
    // The first unit in code order is preselected; 0 means the year has no units.
    unit_ = units_.empty() ? 0 : units_.front().id;
    refresh();
}

void TRequestExport::SetUnit(int idJb)
{
    unit_ = idJb;
    refresh();
}

void TRequestExport::SetShowSent(bool sent)
{
    showSent_ = sent;
    refresh();
}

// Reads the list again for the present unit and filter and puts the choice back on the first row.
// The old rows are destroyed, so a pointer from Chosen() is dead after this call: callers keep the
// request's id and look the row up again.
void TRequestExport::refresh()
{
    list_.clear();
    current = 0;
    const bool organ = kind_ == TInstallationKind::Organ;
    const QString sent = organ ? s("w.DATAWYSJST") : s("w.DATAWYS");
    QString sql = s("SELECT w.ID_WNIOSKU, w.NR_W, w.DATA_W, w.STATUS, w.PODTYP, w.ID_UCHWALY, u.NR_U, w.DATAROZP, w.DATAZATW,"
                    " w.DATAWERYF, w.DATAWYS, w.DATAWYSJST, w.ROKB FROM PB_WNIOSKI w"
                    " LEFT JOIN PB_UCHWALY u ON (u.ID_UCHWALY = w.ID_UCHWALY AND u.ROKB = w.ROKB)"
                    " WHERE w.ROKB = :ROK AND w.ID_JB = :JB AND w.STATUS IN (:S1, :S2)");
    sql += showSent_ ? s(" AND ") + sent + s(" IS NOT NULL") : s(" AND ") + sent + s(" IS NULL");
    // With this setting unapproved requests never enter the list, so there is nothing to approve
    // at export.
    if (params_.Eksp_zatw_wn) sql += s(" AND w.DATAZATW > '1899-12-30'");
    sql += s(" ORDER BY w.DATA_W, w.ID_WNIOSKU");
    db::Statement q(dm_.DB, sql);
    q.bind(s("ROK"), dm_.CurrentYear());
    q.bind(s("JB"), unit_);
    // An organ lists decided requests, accepted (9) or rejected (11). A unit lists its own, open
    // or approved (1) or already sent (21).
    q.bind(s("S1"), organ ? 9 : 1);
    q.bind(s("S2"), organ ? 11 : 21);
    q.execute();
    while (q.next()) {
        TRequestListRow r;
        r.id = q.value(0).toInt();
        r.nr = q.value(1).toString().trimmed();
        r.dataW = dateTimeOf(q.value(2));
        r.status = q.value(3).toInt();
        r.podtyp = q.value(4).toInt();
        r.idUchwaly = q.value(5).toInt();
        r.nrU = q.value(6).toString().trimmed();
        r.dataRozp = dateTimeOf(q.value(7));
        // The "none" date is turned into an invalid one here, so that later code need not know
        // about it.
        r.dataZatw = approved(dateTimeOf(q.value(8))) ? dateTimeOf(q.value(8)) : QDateTime();
        r.dataWeryf = dateTimeOf(q.value(9));
        r.dataWys = q.value(10).toDate();
        r.dataWysJst = q.value(11).toDate();
        r.rokb = q.value(12).toString().trimmed();
        list_.push_back(r);
    }
}

const TRequestListRow* TRequestExport::Chosen() const
{
    return RowAt(list_, current);
}

// Finds out whether the chosen request can be exported and, on the way, sets version_. Call it
// again after the choice changes, or Approve() and FillExportTables() would work with the version
// of the earlier request.
TRequestChoice TRequestExport::Choose()
{
    const TRequestListRow* r = Chosen();
    if (!r) return TRequestChoice::NoRequest;
    // In PB_WNIOSEK_J the column ID_UCHWALY holds the request's id. The highest WERSJA wins and a
    // tie goes to the higher IDSPRAW: of version 1 with id 40 and version 2 with ids 41 and 43, 43
    // is taken. A request without versions gives 0.
    version_ = dm_.DB.scalar(s("SELECT FIRST 1 IDSPRAW FROM PB_WNIOSEK_J WHERE ID_UCHWALY = :W ORDER BY WERSJA DESC, IDSPRAW DESC"),
                             {{s("W"), r->id}})
                   .toInt();
    // Approved in the meantime at another desk counts as approved.
    if (approved(dateTimeOf(dm_.DB.scalar(s("SELECT DATAZATW FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), {{s("W"), r->id}}))))
        return TRequestChoice::Ok;
    // Where the settings demand approval the answer is final; otherwise the caller is told to ask.
    return params_.Wym_zatw_wn ? TRequestChoice::NotApproved : TRequestChoice::AskApproval;
}

bool TRequestExport::Approve(QString* error)
{
    const TRequestListRow* r = Chosen();
    if (!r) return false;
    // Approving is the requests' own step ("zatwierdzanie wniosku").
    if (const std::optional<QString> refused = MarkRefusal({{unit_}, {s("P_W"), s("P_Wz")}})) {
        if (error) *error = *refused;
        return false;
    }
    // The clock is read once, so the request and its version carry the same approval time. Both
    // updates are committed together or rolled back together.
    const QDateTime now = Clock();
    try {
        const QVariantMap p{{s("D"), now}, {s("U"), dm_.UserId}, {s("W"), r->id}, {s("V"), version_}};
        dm_.DB.execute(s("UPDATE PB_WNIOSKI SET DATAZATW = :D, ZATWOPER = :U WHERE ID_WNIOSKU = :W"), p);
        dm_.DB.execute(s("UPDATE PB_WNIOSEK_J SET DATAZATW = :D, ZATWOPER = :U WHERE IDSPRAW = :V"), p);
        dm_.DB.commit();
    } catch (const db::DbError& e) {
        dm_.DB.rollback();
        if (error) *error = e.is(db::ErrorKind::LockConflict) ? db::kLockConflictMessage : e.text();
        return false;
    }
    // Taken before refresh(), which destroys the row that r points to. The old index is only the
    // fallback; the loop puts the choice back on the same request by its id, even if its place in
    // the list has changed.
    const int id = r->id;
    const int row = current;
    refresh();
    current = row;
    for (size_t i = 0; i < list_.size(); ++i)
        if (list_[i].id == id) current = int(i);
    return true;
}

QStringList TRequestExport::SummaryLines() const
{
    const TRequestListRow* r = Chosen();
    return {s("Do eksportu wybrano:Wniosek"), s("Rok Budżetowy:") + (r ? r->rokb : QString()),
            s("Status:") + (r ? RequestStatusText(*r) : QString()), s(" ")};
}

// Reads the request and everything it refers to into one table per slot. It changes only these
// copies, not the database, and throws when no request is chosen. version_ has to be set by
// Choose() beforehand.
TRequestTables TRequestExport::FillExportTables(const QDateTime& now)
{
    const TRequestListRow* r = Chosen();
    if (!r) throw TExchangeError(kChooseRequest);
    db::Connection& c = dm_.DB;
    const bool organ = kind_ == TInstallationKind::Organ;
    const int senderId = SenderId(params_);
    TRequestTables t;

    THeaderValues h = HeaderValuesOf(dm_, *FindDocumentKind(KindId().toLatin1().constData()), unit_, opened_);
    // Read from the database and not from the list, so the header has the present status even if
    // it changed after the list was filled.
    h.status = int(c.scalar(s("SELECT STATUS FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W"), {{s("W"), r->id}}).toInt());
    t[kRequestHeader] = TExchangeHeader::Make(THeaderLayout::Standard, h);

    const QVariantMap w{{s("W"), r->id}};
    const QVariantMap v{{s("V"), version_}};
    t[kRequestRequest] = readTable(c, kRequestRequest, s("PB_WNIOSKI x WHERE x.ID_WNIOSKU = :W"), w);
    // The row read here does not have its sent date yet, since markSent() runs only afterwards.
    // The copy is stamped so that the file already shows the request as sent; a unit's version row
    // is treated the same way below.
    for (int i = 0; i < t[kRequestRequest].RowCount(); ++i)
        t[kRequestRequest].SetValue(i, organ ? u"DATAWYSJST" : u"DATAWYS", now.date());
    t[kRequestVersion] = readTable(c, kRequestVersion, s("PB_WNIOSEK_J x WHERE x.IDSPRAW = :V"), v);
    if (!organ)
        for (int i = 0; i < t[kRequestVersion].RowCount(); ++i) t[kRequestVersion].SetValue(i, u"DATAWYS", now);
    t[kRequestPositions] = readTable(c, kRequestPositions, s("PB_WNIOSEK_J_POZ x WHERE x.IDSPRAW = :V ORDER BY x.IDD"), v);
    t[kRequestUnit] = readTable(c, kRequestUnit, s("PB_S_JB x WHERE x.ID_JB = :JB"), {{s("JB"), unit_}});
    // In the file ID_SRC is the id of this installation as sender, whatever the unit's own row
    // holds.
    for (int i = 0; i < t[kRequestUnit].RowCount(); ++i) t[kRequestUnit].SetValue(i, u"ID_SRC", qint64(senderId));

    // The tasks: the versions valid at the resolution's date that the request's ordinary positions
    // name, the versions its task-change markers create or change, and the parents of all of them
    // valid at that date; each version once.
    const data::DataSet& res = dm_.qryUchwaly;
    // The date comes from the resolution current in the main module, not from the request's own
    // one. Without a current resolution today's date is used.
    const QDate dataU = res.Active() && !res.IsEmpty() ? res.FieldByName("DATA_U").AsDate() : now.date();
    // Pairs of task id and version id. Several queries below add to the set: a version found twice
    // is kept once, and the tasks are written in the order of their ids.
    std::set<std::pair<int, int>> keys;
    const auto collect = [&](const QString& sql, const QVariantMap& p) {
        db::Statement q(c, sql);
        q.bindAll(p);
        q.execute();
        while (q.next()) keys.insert({int(q.intValue(0)), int(q.intValue(1))});
    };
    // Looks at the positions of every version of the request, not just version_. Task versions
    // with a negative ID_UCHWALY are left out here; those come in through the markers below.
    collect(s("SELECT DISTINCT zad.ID_ZADANIA, zad.ID_ZHIST FROM PB_WNIOSEK_J wnsj"
              " JOIN PB_WNIOSEK_J_POZ wnsp ON (wnsp.IDSPRAW = wnsj.IDSPRAW AND wnsp.PRZEPLYW <> 'Z')"
              " JOIN PB_ZADANIA zad ON (zad.ID_ZADANIA = wnsp.ID_ZADANIA)"
              " WHERE wnsj.ID_UCHWALY = :W AND :D BETWEEN zad.DATAH_OD AND zad.DATAH_DO AND zad.ID_UCHWALY >= 0"),
            {{s("W"), r->id}, {s("D"), dataU}});
    {
        // A marker is a position with PRZEPLYW 'Z'. The task versions tied to it hold the IDSPRAW
        // of its request version in ID_UCHWALY, either as it is or negated: for 57 both 57 and -57
        // are collected.
        std::vector<int> markers;
        db::Statement q(c, s("SELECT DISTINCT wnsp.IDSPRAW FROM PB_WNIOSEK_J wnsj JOIN PB_WNIOSEK_J_POZ wnsp"
                             " ON (wnsp.IDSPRAW = wnsj.IDSPRAW AND wnsp.PRZEPLYW = 'Z') WHERE wnsj.ID_UCHWALY = :W"));
        q.bind(s("W"), r->id);
        q.execute();
        while (q.next()) markers.push_back(int(q.intValue(0)));
        for (int m : markers)
            collect(s("SELECT ID_ZADANIA, ID_ZHIST FROM PB_ZADANIA WHERE ID_UCHWALY = :P OR ID_UCHWALY = :M"), {{s("P"), m}, {s("M"), -m}});
    }
    // The procedure yields task ids without a version, so they are gathered apart from keys. The
    // next block finds the version of each that is valid at dataU.
    std::set<int> parents;
    {
        db::Statement q(c, s("SELECT ID_ZADANIA FROM ZADANIE_AND_PARENT(:D, :Z, :H)"));
        for (const auto& [z, hist] : keys) {
            q.bind(s("D"), dataU);
            q.bind(s("Z"), z);
            q.bind(s("H"), hist);
            q.execute();
            while (q.next())
                if (!q.isNull(0)) parents.insert(int(q.intValue(0)));
        }
    }
    {
        // Both ends of the range count as valid. A parent with no version covering dataU adds
        // nothing.
        db::Statement q(c, s("SELECT ID_ZADANIA, ID_ZHIST FROM PB_ZADANIA WHERE ID_ZADANIA = :Z AND :D BETWEEN DATAH_OD AND DATAH_DO"));
        for (int z : parents) {
            q.bind(s("Z"), z);
            q.bind(s("D"), dataU);
            q.execute();
            while (q.next()) keys.insert({int(q.intValue(0)), int(q.intValue(1))});
        }
    }
    {
        const TPlanDatasetDef& def = RequestDataset(kRequestTasks);
        t[kRequestTasks] = MakePlanTable(def);
        // One statement for every version (prepared once, not once a task).
        db::Statement q(c, s("SELECT ") + DatasetColumns(def, s("x")) + s(" FROM PB_ZADANIA x WHERE x.ID_ZADANIA = :Z AND x.ID_ZHIST = :H"));
        for (const auto& [z, hist] : keys) ReadDatasetRows(q, def, {{s("Z"), z}, {s("H"), hist}}, t[kRequestTasks]);
        // ID_JO is sent as 0 for each task; the local value stays out of the file.
        for (int i = 0; i < t[kRequestTasks].RowCount(); ++i) t[kRequestTasks].SetValue(i, u"ID_JO", qint64(0));
    }

    // The cost rows of every version's positions, and the sources they and the positions name.
    t[kRequestTaskAmounts] = readTable(c, kRequestTaskAmounts,
                                       s("PB_WNIOSEK_J wnsj JOIN PB_WNIOSEK_J_POZ wnsp ON (wnsp.IDSPRAW = wnsj.IDSPRAW)"
                                         " JOIN PB_ZADANIA_K x ON (x.IDD = wnsp.IDD) WHERE wnsj.ID_UCHWALY = :W"
                                         " ORDER BY x.IDD, x.ID_ZADANIA, x.ROK, x.ID_ZF"),
                                       w);
    // The sources as a derived table read once: as an IN list the engine would evaluate it again for
    // every dictionary row (seconds on a large request).
    const QString sources = s("(SELECT zadk.ID_ZF AS ID FROM PB_WNIOSEK_J wnsj JOIN PB_WNIOSEK_J_POZ wnsp ON (wnsp.IDSPRAW = wnsj.IDSPRAW)"
                              " JOIN PB_ZADANIA_K zadk ON (zadk.IDD = wnsp.IDD) WHERE wnsj.ID_UCHWALY = :W"
                              " UNION SELECT p.ID_ZRFIN FROM PB_WNIOSEK_J_POZ p WHERE p.IDSPRAW = :V) ids");
    // The sources text names both parameters: the cost rows are taken over every version of the
    // request, the positions only from version_. UNION drops repeats, so a source named by both is
    // joined, and exported, once.
    const QVariantMap wv{{s("W"), r->id}, {s("V"), version_}};
    t[kRequestSources] =
        readTable(c, kRequestSources, sources + s(" JOIN PB_S_ZRFIN x ON (x.ID_ZRFIN = ids.ID) ORDER BY x.ID_ZRFIN"), wv);
    // Several sources can share a type. DISTINCT reduces them before the join, so sources 3 and 4
    // of type 2 give one row for type 2.
    t[kRequestSourceTypes] = readTable(c, kRequestSourceTypes,
                                       s("(SELECT DISTINCT zrf.ID_TYP FROM ") + sources +
                                           s(" JOIN PB_S_ZRFIN zrf ON (zrf.ID_ZRFIN = ids.ID)) typ"
                                             " JOIN PB_S_TYPY_ZRFIN x ON (x.ID_TYP = typ.ID_TYP) ORDER BY x.ID_TYP"),
                                       wv);
    // A remark belongs to a position or to the whole version. EXISTS returns it once, where a join
    // would repeat a version's remark for each of its positions.
    t[kRequestRemarks] = readTable(c, kRequestRemarks,
                                   s("PB_UWAGI x WHERE EXISTS (SELECT 1 FROM PB_WNIOSEK_J_POZ jp WHERE jp.IDSPRAW = :V"
                                     " AND (x.IDD = jp.IDD OR x.IDSPRAW = jp.IDSPRAW))"),
                                   v);
    // This dictionary and the next are sent whole, without regard to what the request uses.
    t[kRequestTaskTypes] = readTable(c, kRequestTaskTypes, s("PB_S_TYPY_WPF x ORDER BY x.ID"), {});
    t[kRequestProgrammes] = readTable(c, kRequestProgrammes, s("PB_S_PROGRAMY_WPI x ORDER BY x.ID_PROG"), {});
    return t;
}

// Does not commit: it runs inside the export's callback, as part of that work. An organ stamps
// only the request, a unit also each version of it, found by the request's id in ID_UCHWALY. Only
// the day is stored.
void TRequestExport::markSent(int id, const QDateTime& now)
{
    if (kind_ == TInstallationKind::Organ) {
        dm_.DB.execute(s("UPDATE PB_WNIOSKI SET DATAWYSJST = :D WHERE ID_WNIOSKU = :W"), {{s("D"), now.date()}, {s("W"), id}});
        return;
    }
    dm_.DB.execute(s("UPDATE PB_WNIOSKI SET DATAWYS = :D WHERE ID_WNIOSKU = :W"), {{s("D"), now.date()}, {s("W"), id}});
    dm_.DB.execute(s("UPDATE PB_WNIOSEK_J SET DATAWYS = :D WHERE ID_UCHWALY = :W"), {{s("D"), now.date()}, {s("W"), id}});
}

// Returns early with an error text when nothing is chosen or the rights are missing; in both cases
// neither the file nor the database has been touched.
TRequestExportResult TRequestExport::WriteExportFile()
{
    TRequestExportResult out;
    const TRequestListRow* r = Chosen();
    if (!r) {
        out.error = kChooseRequest;
        return out;
    }
    // The request sent is marked so: an operator who may not write the unit's requests sends nothing.
    if (const std::optional<QString> refused = MarkRefusal({{unit_}, {s("P_W")}})) {
        out.error = *refused;
        return out;
    }
    const QDateTime now = Clock();
    // Stays empty if the unit is not among those read by Open(); the file names then lack the
    // code.
    QString kod;
    for (const TRequestUnit& u : units_)
        if (u.id == unit_) kod = u.kod;
    // The number and the date are cleaned because they become part of a file name. For unit 0101
    // and request 12 the name starts "0101_Wniosek_nr_12_z_", and the save dialog proposes
    // "WNIOSEK_0101_12.xml".
    const QString document = s("Wniosek_nr_") + SanitizeFileNamePart(r->nr) + s("_z_") + SanitizeFileNamePart(r->dataW.date().toString(dateFormat));
    // Declared outside the callback because SetDataSet() is given pointers to these tables, which
    // have to stay valid until ExportFile() returns.
    TRequestTables t;
    static_cast<TExportFileResult&>(out) =
        ExportFile({kod, document, SanitizeFileNamePart(kod) + QLatin1Char('_') + document + s(".xml"),
                    {s("Zapisz"), QString(), s("WNIOSEK_") + SanitizeFileNamePart(kod + QLatin1Char('_') + r->nr) + s(".xml"), s("Pliki XML (*.xml)")}},
                   now,
                   [&](TXMLDataset& xml) {
                       // Filling comes before marking, so if reading fails with an exception, the
                       // request has not been marked as sent.
                       t = FillExportTables(now);
                       markSent(r->id, now);
                       // The header in slot 0 has a name of its own; the other slots take theirs
                       // from the dataset definitions.
                       xml.SetDataSet(0, &t[0], RequestHeaderName());
                       for (int slot = 1; slot < kRequestSlotCount; ++slot)
                           xml.SetDataSet(slot, &t[size_t(slot)], QLatin1String(RequestDataset(slot).name));
                   },
                   true);
    if (!out.written) return out;
    // Marking moves the request between the two lists. While unsent requests are shown it is no
    // longer found, and the choice stays on the first row where refresh() put it; in the sent list
    // it is found again by its id.
    const int id = r->id;
    refresh();
    for (size_t i = 0; i < list_.size(); ++i)
        if (list_[i].id == id) current = int(i);
    return out;
}

}  // namespace tarvo::exchange
