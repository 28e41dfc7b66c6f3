/*
 * Reads the schedule versions of a unit, with their lines, plan positions, tasks and resolutions,
 * into a fixed array of tables and writes them as one XML file per unit. Open takes the current
 * resolution and sets the mode, the unit list and the first unit's versions; ChooseUnit,
 * ChooseScope and versionRow then narrow the choice. WriteExportFile fills the header once and,
 * for each unit, runs FillExportTables before it builds the path, because the file name takes its
 * date from the version that step leaves in lastVersion_. All units of a run share the table
 * array, so each one overwrites what the one before it left.
 */
#include "exchange/schedules1/Hrm0Export.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/Resolutions.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/units/UnitPeriod.h"
#include "exchange/DatasetRead.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/folders/ExchangeFolders.h"
#include "exchange/folders/SenderId.h"
#include "exchange/header/HeaderValues.h"
#include "organ_budget/SqlLines.h"
#include "platform/db/Connection.h"

#include <QSet>

namespace tarvo::exchange {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// The unit plans of `u` linked to the organ plan of the resolution (alias budj).
const char* const kLinkedPlans = " JOIN PB_BUDZET_O_J budoj ON budoj.ID_BUD_J = budj.IDSPRAW"
                                 " JOIN PB_BUDZET_O budo ON budo.IDSPRAW = budoj.IDSPRAW"
                                 " WHERE budo.ID_UCHWALY = :ID_UCHWALY AND budj.ID_JB = :ID_JB";

// Two of the codes Hrm0StatusText puts in words. Budget mode lists the versions equal to 9;
// version mode lists those different from 10.
constexpr int kAdopted = 9;
constexpr int kArchived = 10;

}  // namespace

QString Hrm0StatusText(int status)
{
    switch (status) {
    case 0: return s("ostateczny");
    case 1: return s("roboczy");
    case 9: return s("zatwierdzony");
    case 10: return s("archiwalny");
    default: return {};
    }
}

THrm0ExportController::THrm0ExportController(core::TdtmMain& dm, core::TParamsPB& params)
    : TExportRunner(dm, params, TExchangeFamily::Schedule), TExportPages(kHrm0PageExport)
{
}

void THrm0ExportController::Open(const QDate& today)
{
    today_ = today;
    const data::DataSet& u = dm_.qryUchwaly;
    resolution_ = {};
    if (u.Active() && !u.IsEmpty()) {
        resolution_.id = u.FieldByName("ID_UCHWALY").AsInteger();
        resolution_.podtyp = u.FieldByName("PODTYP").AsInteger();
        resolution_.typspr = u.FieldByName("TYPSPR").AsString().trimmed();
        resolution_.nrU = u.FieldByName("NR_U").AsString().trimmed();
        resolution_.rokb = u.FieldByName("ROKB").AsString().trimmed();
        resolution_.dataU = u.FieldByName("DATA_U").AsDate();
        resolution_.typText = core::UchwalaTypText(resolution_.typspr, resolution_.podtyp, false);
    }
    // Has to be known before ChooseUnit at the end, which hands it on to openVersions to pick the
    // statement.
    budgetMode_ = resolution_.podtyp == 0 || resolution_.podtyp == 7 || resolution_.podtyp == 9;
    // A negative answer is read as scale 0. The import reads its own setting the same way, so two
    // installations without a usable value still agree.
    const int level = dm_.GetConfNum(s("HKlB"));
    hklb_ = level < 0 ? 0 : level;
    units_.clear();
    // The units of the year's schedules.
    db::Statement q(dm_.DB, s("SELECT ID_JB, KOD_JB, NAZWA FROM PB_S_JB WHERE ") + dictionaries::UnitMeetsSql() + s(" ORDER BY KOD_JB"));
    q.bindAll(dictionaries::UnitMeetsParams(dictionaries::TUnitPeriod::Year(dm_.CurrentYear().toInt())));
    q.execute();
    while (q.next()) units_.push_back({int(q.intValue(0)), q.value(1).toString().trimmed(), q.value(2).toString()});
    scope_ = THrm0ExportScope::ChosenUnit;
    page_ = kHrm0PageIntro;
    // With no units the chosen id becomes 0, which WriteExportFile refuses for the chosen-unit
    // scope.
    ChooseUnit(units_.empty() ? 0 : units_.front().id);
}

void THrm0ExportController::ChooseUnit(int idJb)
{
    // The grid row goes back to 0 after the list is refilled, since the old index counted rows of
    // the previous unit's versions.
    chosenUnit_ = idJb;
    openVersions(idJb, budgetMode_);
    versionRow = 0;
}

void THrm0ExportController::ChooseScope(THrm0ExportScope scope)
{
    // Version mode keeps the chosen unit whatever is asked. The all-units branch of
    // WriteExportFile finds its units through the organ plan, so it may run in budget mode only.
    scope_ = budgetMode_ ? scope : THrm0ExportScope::ChosenUnit;
}

// Refills versions_ with one row per schedule version. Budget mode reaches the unit's plans
// through the organ plan of the resolution; version mode takes the plans made under the resolution
// itself. The order by plan, version number and id matters: in budget mode the last row gives the
// header its status and the file name its date.
void THrm0ExportController::openVersions(int idJb, bool budget)
{
    versions_.clear();
    // An index into the list just cleared. Kept, it could date a file by a row of another unit.
    lastVersion_ = -1;
    const TPlanDatasetDef& def = Hrm0Dataset(kHrm0Versions);
    const QString cols = DatasetColumns(def, s("harmj"));
    const QString sql = budget ? s("SELECT %1, budj.ID_UCHWALY FROM PB_HARM_J harmj JOIN PB_BUDZET_J budj ON budj.IDSPRAW = harmj.ID_BUDZET_J")
                                         .arg(cols) +
                                     s(kLinkedPlans) + s(" AND harmj.STATUS = :STATUS ORDER BY harmj.ID_BUDZET_J, harmj.WERSJA, harmj.ID_HARM")
                               : s("SELECT %1, budj.ID_UCHWALY FROM PB_HARM_J harmj JOIN PB_BUDZET_J budj ON budj.IDSPRAW = harmj.ID_BUDZET_J"
                                   " WHERE budj.ID_JB = :ID_JB AND budj.ID_UCHWALY = :ID_UCHWALY AND harmj.STATUS <> :STATUS"
                                   " ORDER BY harmj.ID_BUDZET_J, harmj.WERSJA, harmj.ID_HARM")
                                     .arg(cols);
    db::Statement q(dm_.DB, sql);
    // Both statements use the same three parameter names, so one bind serves them; only the status
    // differs, compared as equal in one and as unequal in the other.
    q.bindAll({{s("ID_JB"), idJb}, {s("ID_UCHWALY"), resolution_.id}, {s("STATUS"), budget ? kAdopted : kArchived}});
    q.execute();
    const int n = int(def.fields.size());
    while (q.next()) {
        THrm0VersionRow row;
        // Counts result columns, not fields: a field without a column gets a null value and takes
        // no place in the SELECT. With ten fields of which one has no column, c ends at 9, and
        // that is where the added ID_UCHWALY stands.
        int c = 0;
        for (int i = 0; i < n; ++i) {
            const TPlanFieldDef& f = def.fields[size_t(i)];
            row.values.insert(QLatin1String(f.name), f.column ? FileValue(f, q.value(c++)) : QVariant());
        }
        row.values.insert(s("ID_UCHWALY"), FileValue(TFieldType::Integer, q.value(c)));
        row.idHarm = row.values.value(s("ID_HARM")).toInt();
        row.wersja = row.values.value(s("WERSJA")).toInt();
        row.status = row.values.value(s("STATUS")).toInt();
        row.datarozp = row.values.value(s("DATAROZP")).toDate();
        row.datazatw = row.values.value(s("DATAZATW")).toDate();
        versions_.push_back(std::move(row));
    }
}

// The pointer leads into versions_ and is good only until openVersions refills the list. Callers
// test it for null.
const THrm0VersionRow* THrm0ExportController::ChosenVersion() const
{
    return RowAt(versions_, versionRow);
}

// An empty list does not hold back the all-adopted scope, because FillExportTables opens each
// unit's versions itself.
std::optional<QString> THrm0ExportController::LeaveOwnPage()
{
    // The chosen unit without a listed version stays without a word.
    if (scope_ == THrm0ExportScope::ChosenUnit && versions_.empty()) return QString();
    return std::nullopt;
}

// The plans are looked up inside an IN list, so a unit with several linked plans or versions comes
// out once and gets one file.
std::vector<THrm0Unit> THrm0ExportController::AdoptedUnits() const
{
    std::vector<THrm0Unit> out;
    db::Statement q(dm_.DB, s("SELECT jb.ID_JB, jb.KOD_JB, jb.NAZWA FROM PB_S_JB jb WHERE jb.ID_JB IN (SELECT budj.ID_JB FROM PB_BUDZET_J budj"
                              " JOIN PB_BUDZET_O_J budoj ON budoj.ID_BUD_J = budj.IDSPRAW JOIN PB_BUDZET_O budo ON budo.IDSPRAW = budoj.IDSPRAW"
                              " JOIN PB_HARM_J harmj ON harmj.ID_BUDZET_J = budoj.ID_BUD_J WHERE budo.ID_UCHWALY = :ID_UCHWALY)"
                              " ORDER BY jb.KOD_JB, jb.ID_JB"));
    q.bind(s("ID_UCHWALY"), resolution_.id);
    q.execute();
    while (q.next()) out.push_back({int(q.intValue(0)), q.value(1).toString().trimmed(), q.value(2).toString()});
    return out;
}

QStringList THrm0ExportController::SummaryLines() const
{
    // The status line shows the picked version's status. Where there is none to show, budget mode
    // names the status it exports by (9) and version mode leaves the text empty.
    const THrm0VersionRow* v = scope_ == THrm0ExportScope::ChosenUnit ? ChosenVersion() : nullptr;
    return {s("Do eksportu wybrano:Harmonogram"), s("Rok Budżetowy:") + dm_.CurrentYear(),
            s("Status:") + (v ? v->StatusText() : budgetMode_ ? Hrm0StatusText(kAdopted) : QString()), s(" ")};
}

// Looks in the list Open read, then in the unit table. A unit found in neither comes back with its
// id and empty texts, so id 0 means that no unit was chosen.
THrm0Unit THrm0ExportController::unitOf(int idJb) const
{
    for (const THrm0Unit& u : units_)
        if (u.id == idJb) return u;
    // A unit not valid today is still named by its row.
    db::Statement q(dm_.DB, s("SELECT KOD_JB, NAZWA FROM PB_S_JB WHERE ID_JB = :ID_JB"));
    q.bind(s("ID_JB"), idJb);
    q.execute();
    if (!q.next()) return {idJb, {}, {}};
    return {idJb, q.value(0).toString().trimmed(), q.value(1).toString()};
}

void THrm0ExportController::readInto(int slot, const QString& sql, const QVariantMap& params)
{
    file_[size_t(slot)] = ReadDataset(Hrm0Dataset(slot), sql, params);
}

// Has to run before FillExportTables, which changes a header row but adds none. The resolution and
// the scale are those Open read, so the file agrees with the choices made since then.
void THrm0ExportController::FillHeader(const QDateTime& now)
{
    THeaderValues v = HeaderValuesOf(dm_, *FindDocumentKind("Hrm1"), chosenUnit_, now);
    v.idUchwaly = resolution_.id;
    v.podtyp = resolution_.podtyp;
    v.typSpr = resolution_.typspr;
    v.hklb = hklb_;
    file_[kHrm0Header] = TExchangeHeader::Make(THeaderLayout::ScheduleFirstGeneration, v);
}

// Fills the tables for one unit in an order where each step feeds the next: the version ids limit
// the lines and positions, in version mode the first id also limits the tasks, and the last
// version gives the header its status. May replace versions_ with the list of the unit being
// written.
void THrm0ExportController::FillExportTables(int idJb)
{
    const QVariantMap both{{s("ID_UCHWALY"), resolution_.id}, {s("ID_JB"), idJb}};
    // 1. The resolutions.
    const QString resCols = DatasetColumns(Hrm0Dataset(kHrm0Resolutions), s("u"));
    // The unit plans linked to an organ plan can stand under other resolutions than the current
    // one. Those go along, because the import finds the target plan of each version through the
    // resolution of its plan.
    if (budgetMode_)
        readInto(kHrm0Resolutions,
                 s("SELECT %1 FROM PB_UCHWALY u WHERE u.ID_UCHWALY IN (SELECT budj.ID_UCHWALY FROM PB_BUDZET_J budj"
                   " JOIN PB_BUDZET_O_J budoj ON budoj.ID_BUD_J = budj.IDSPRAW JOIN PB_BUDZET_O budo ON budo.IDSPRAW = budoj.IDSPRAW"
                   " WHERE budo.ID_UCHWALY = :ID_UCHWALY) OR u.ID_UCHWALY = :ID_UCHWALY ORDER BY u.ID_UCHWALY DESC")
                     .arg(resCols),
                 {{s("ID_UCHWALY"), resolution_.id}});
    else
        readInto(kHrm0Resolutions, s("SELECT %1 FROM PB_UCHWALY u WHERE u.ID_UCHWALY = :ID_UCHWALY").arg(resCols),
                 {{s("ID_UCHWALY"), resolution_.id}});

    // 2. The unit, read by its id, with this installation's sender id.
    readInto(kHrm0Unit, s("SELECT %1 FROM PB_S_JB jb WHERE jb.ID_JB = :ID_JB").arg(DatasetColumns(Hrm0Dataset(kHrm0Unit), s("jb"))),
             {{s("ID_JB"), idJb}});
    TExchangeTable& unit = file_[kHrm0Unit];
    const int senderId = SenderId(params_);
    const int src = unit.FieldIndex(u"ID_SRC");
    // The import reads ID_SRC back as the sender and looks up its task pairs under that number.
    for (int r = 0; r < unit.RowCount(); ++r) unit.SetValue(r, src, qint64(senderId));

    // 3-4. The versions: every adopted one of the unit (budget mode) or the chosen one.
    std::vector<THrm0VersionRow> rows;
    if (budgetMode_) {
        // The chosen unit's list is open already. In an all-adopted run it is still read again,
        // because the unit written before has replaced versions_.
        if (idJb != chosenUnit_ || scope_ == THrm0ExportScope::AllAdopted) openVersions(idJb, true);
        rows = versions_;
        // Three adopted versions give index 2. None gives -1, and versionDate then returns an
        // empty text.
        lastVersion_ = versions_.empty() ? -1 : int(versions_.size()) - 1;
    } else if (const THrm0VersionRow* v = ChosenVersion()) {
        rows.push_back(*v);
        lastVersion_ = versionRow;
    }
    TExchangeTable& versions = file_[kHrm0Versions];
    // Built from the rows already listed, not from a new query, so the file holds the versions the
    // user saw. Values are taken by field name.
    versions = MakePlanTable(Hrm0Dataset(kHrm0Versions));
    std::vector<int> ids;
    for (const THrm0VersionRow& row : rows) {
        const int r = versions.AppendRow();
        for (int i = 0; i < versions.FieldCount(); ++i) versions.SetValue(r, i, row.values.value(versions.Field(i).name));
        ids.push_back(row.idHarm);
    }

    // 5. Their lines; 7. the plan positions of those lines.
    const organ_budget::TBoundList list = organ_budget::BindIds(s("l.ID_HARM"), ids, s("H"));
    readInto(kHrm0Lines,
             s("SELECT %1 FROM PB_HARM_J_POZ l WHERE %2 ORDER BY l.ID_HARM, l.ID_BUDZET_J_POZ")
                 .arg(DatasetColumns(Hrm0Dataset(kHrm0Lines), s("l")), list.condition),
             list.params);
    readInto(kHrm0Positions,
             s("SELECT %1 FROM PB_BUDZET_J_POZ p WHERE p.IDD IN (SELECT l.ID_BUDZET_J_POZ FROM PB_HARM_J_POZ l WHERE %2) ORDER BY p.IDD")
                 .arg(DatasetColumns(Hrm0Dataset(kHrm0Positions), s("p")), list.condition),
             list.params);

    // 6. The tasks of the positions valid at the later of the resolution's date and 1 January of
    // its year, each with its chain of parents.
    QDate dataU = QDate(resolution_.rokb.toInt(), 1, 1);
    // For the year 2024, a resolution of 20 December 2023 gives 1 January 2024 and one of 15 March
    // 2024 gives that day. When the year is not a number the first date is invalid, and the
    // resolution's own date is taken if it has one.
    if (resolution_.dataU.isValid() && (!dataU.isValid() || resolution_.dataU > dataU)) dataU = resolution_.dataU;
    {
        const QString sql =
            budgetMode_ ? s("SELECT DISTINCT zad.ID_ZADANIA, zad.ID_ZHIST FROM PB_ZADANIA zad JOIN PB_BUDZET_J_POZ budp ON budp.ID_ZADANIA = zad.ID_ZADANIA"
                            " JOIN PB_HARM_J_POZ harmjp ON harmjp.ID_BUDZET_J_POZ = budp.IDD JOIN PB_HARM_J harmj ON harmj.ID_HARM = harmjp.ID_HARM"
                            " JOIN PB_BUDZET_J budj ON budj.IDSPRAW = harmj.ID_BUDZET_J") +
                              s(kLinkedPlans) + s(" AND :DATA_U BETWEEN zad.DATAH_OD AND zad.DATAH_DO AND zad.ID_UCHWALY >= 0")
                        : s("SELECT DISTINCT zad.ID_ZADANIA, zad.ID_ZHIST FROM PB_ZADANIA zad JOIN PB_BUDZET_J_POZ budjp ON budjp.ID_ZADANIA = zad.ID_ZADANIA"
                            " JOIN PB_HARM_J_POZ harjp ON harjp.ID_BUDZET_J_POZ = budjp.IDD WHERE harjp.ID_HARM = :ID_HARM"
                            " AND :DATA_U BETWEEN zad.DATAH_OD AND zad.DATAH_DO AND zad.ID_UCHWALY >= 0");
        // The map is cut down to the names the chosen statement holds: budget mode binds the
        // resolution, the unit and the date, version mode the version and the date. Without a
        // version the id is 0.
        QVariantMap p = both;
        p.insert(s("DATA_U"), dataU);
        p.insert(s("ID_HARM"), ids.empty() ? 0 : ids.front());
        if (budgetMode_) p.remove(s("ID_HARM"));
        else {
            p.remove(s("ID_JB"));
            p.remove(s("ID_UCHWALY"));
        }
        file_[kHrm0Tasks] = ReadTasksWithParents(dm_.DB, Hrm0Dataset(kHrm0Tasks), sql, p, dataU, dataU);
    }
    // No task types are read. The table still has to exist with its fields, because
    // WriteExportFile writes every slot.
    file_[kHrm0TaskTypes] = MakePlanTable(Hrm0Dataset(kHrm0TaskTypes));

    // 8. The header: the unit and the status of the last version written.
    TExchangeTable& h = file_[kHrm0Header];
    // The header table is filled once for the whole run, so the unit and status of the previous
    // file are replaced here. Without versions the status is null.
    if (h.RowCount() > 0) {
        h.SetValue(0, h.FieldIndex(u"JB"), idJb);
        h.SetValue(0, h.FieldIndex(u"status"), rows.empty() ? QVariant() : QVariant(rows.back().status));
    }
}

QString THrm0ExportController::dateText(const QDate& d) const { return d.isValid() ? QLocale().toString(d, dateFormat) : QString(); }

// Has a meaning only after FillExportTables has set lastVersion_. The upper bound guards against a
// list that has become shorter since.
QString THrm0ExportController::versionDate() const
{
    return lastVersion_ >= 0 && size_t(lastVersion_) < versions_.size() ? dateText(versions_[size_t(lastVersion_)].datarozp) : QString();
}

// A failure of the folder or the header ends the run before any unit. A failure inside a unit
// becomes one line of the outcome and leaves the other files alone. The clock is read once, so the
// header and all files of a run carry the same moment.
THrm0ExportOutcome THrm0ExportController::WriteExportFile()
{
    THrm0ExportOutcome out;
    const bool transfer = TransferOn();
    const QDateTime now = Clock();
    QString exportDir;
    try {
        exportDir = ExportDir();
        FillHeader(now);
    } catch (const TExchangeFolderError& e) {
        out.failures << e.message();
        return out;
    } catch (const std::exception& e) {
        out.failures << QString::fromStdString(e.what());
        return out;
    }
    QList<TJobLine> jobs;
    // Writes one unit's file where `pathOf` places it; the reason when it fails.
    auto writeUnit = [&](const THrm0Unit& unit, const std::function<QString()>& pathOf, bool chosenByUser) {
        return UnitFileFailure([&] {
            if (BeforeUnit) BeforeUnit(unit);
            FillExportTables(unit.id);
            const QString path = pathOf();
            // No path means that the user left the save dialog. Nothing is written, and it does
            // not count as a failure.
            if (path.isEmpty()) return;
            WriteFile(path, now, [&](TXMLDataset& xml) {
                xml.SetDataSet(kHrm0Header, &file_[kHrm0Header], kHrm0HeaderName);
                for (int slot = kHrm0Unit; slot < kHrm0Slots; ++slot)
                    xml.SetDataSet(slot, &file_[size_t(slot)], QLatin1String(Hrm0Dataset(slot).name));
            });
            out.written << path;
            // Only files placed in the exchange tree are queued for sending; one the user saved by
            // hand stays where it was put.
            if (transfer && !chosenByUser) jobs.push_back(Job(unit.kod, path));
        });
    };
    auto fail = [&](const QString& kod, const QString& why) { out.failures << UnitFailure(kod, why); };
    // The whole name with its extension: a date with full stops would pass for one.
    auto treePath = [&](const QString& kod) {
        return TreePath(exportDir, kod, s("Harmonogram_do_") + resolution_.nrU + s("_z_") + versionDate(),
                        SanitizeFileNamePart(kod + s("_Harmonogram_do_") + resolution_.nrU + s("_z_") + versionDate() + s(".xml")));
    };

    if (scope_ == THrm0ExportScope::ChosenUnit) {
        const THrm0Unit unit = unitOf(chosenUnit_);
        // Version mode also needs a picked row. Budget mode does not, since it writes the unit's
        // whole list.
        if (!unit.id || (!budgetMode_ && !ChosenVersion())) {
            out.failures << s("Nie wybrano harmonogramu.");
            return out;
        }
        // With transfer on, the place is fixed in the exchange tree so the file can be sent.
        // Otherwise the user is asked where to save it.
        if (transfer) {
            if (auto e = writeUnit(unit, [&] { return treePath(unit.kod); }, false)) fail(unit.kod, *e);
        } else if (auto e = writeUnit(unit, [&] {
                       // Today's date under a budget resolution, else the version's start.
                       const QString date = resolution_.podtyp != 0 ? versionDate() : dateText(today_);
                       const QString name = SanitizeFileNamePart(s("Harmonogram_") + unit.kod + s("_") + date + s("_do_") + resolution_.typText +
                                                                 s("_") + resolution_.nrU + s("_") + dateText(resolution_.dataU) + s(".xml"));
                       const QString path = AskSavePath({s("Eksport harmonogramu do pliku"), exportDir, name, s("Pliki XML (*.xml)|*.xml")});
                       if (path.isEmpty()) out.cancelled = true;
                       return path;
                   }, true)) {
            fail(unit.kod, *e);
        }
    } else {
        // One file per unit; a failing unit is named and the next one follows.
        for (const THrm0Unit& unit : AdoptedUnits())
            if (auto e = writeUnit(unit, [&] { return treePath(unit.kod); }, false)) fail(unit.kod, *e);
    }
    // Whatever was written travels, also when another unit failed.
    if (transfer && !jobs.empty()) out.transfer = Send(exportDir, jobs);
    return out;
}

}  // namespace tarvo::exchange
