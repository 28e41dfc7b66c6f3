/*
 * Lets an operator pick a unit, one of its schedules and a version, then gathers that version's
 * rows from the database into the file_ tables and writes them as XML. Each choice resets the ones
 * below it: Open leads to ChooseUnit, that to ChooseSchedule, and that to readVersions. Schedule()
 * and Version() turn the current row numbers into pointers, and the later steps rest on both being
 * non-null. WriteExportFile checks this and the rights, then in one callback fills the header and
 * the datasets, marks the version as sent and hands the tables to the writer.
 */
#include "exchange/schedules2/HrmExport.h"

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
#include "exchange/wizard/ImportRunner.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"


namespace tarvo::exchange {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// The version's positions, as the datasets' subqueries name them.
const char* const kPositionsOfVersion = "SELECT hpos.%1 FROM PB_HARM_POS hpos WHERE hpos.ID_HARM_WERSJE = :V";

// Builds the subquery for one column: with ID_ZF it selects hpos.ID_ZF from the positions of
// version :V, so a statement that embeds it has to bind V.
QString usedBy(const char* column) { return s(kPositionsOfVersion).arg(QLatin1String(column)); }

}  // namespace

// Statuses 9 and 20 share one name, and a number outside the list gives an empty text rather than
// an error.
QString HrmVersionStatusText(int status)
{
    switch (status) {
    case 0: return s("ostateczny");
    case 1: return s("roboczy");
    case 9:
    case 20: return s("zatwierdzony");
    case 10: return s("archiwalny");
    default: return {};
    }
}

THrmExportController::THrmExportController(core::TdtmMain& dm, core::TParamsPB& params)
    : TExportRunner(dm, params, TExchangeFamily::Schedule), TExportPages(kHrmPageExport)
{
}

void THrmExportController::Open()
{
    units_.clear();
    // The units of the year's schedules.
    db::Statement q(dm_.DB, s("SELECT ID_JB, KOD_JB, NAZWA FROM PB_S_JB WHERE ") + dictionaries::UnitMeetsSql() + s(" ORDER BY KOD_JB"));
    q.bindAll(dictionaries::UnitMeetsParams(dictionaries::TUnitPeriod::Year(dm_.CurrentYear().toInt())));
    q.execute();
    while (q.next()) units_.push_back({int(q.intValue(0)), q.value(1).toString().trimmed(), q.value(2).toString()});
    page_ = kHrmPageIntro;
    ChooseUnit(units_.empty() ? 0 : units_.front().id);
}

void THrmExportController::ChooseUnit(int idJb)
{
    unit_ = idJb;
    schedules_.clear();
    // The left join keeps schedules that have no resolution; their ID_UCHWALY reads null and
    // becomes 0 below.
    db::Statement q(dm_.DB, s("SELECT h.ID_HARMONOGRAMY, h.ROKB, h.DATA_H, h.ID_UCHWALY, u.NR_U FROM PB_HARMONOGRAMY h"
                              " LEFT JOIN PB_UCHWALY u ON u.ID_UCHWALY = h.ID_UCHWALY"
                              " WHERE h.ROKB = :ROKB AND h.ID_JB = :ID_JB ORDER BY h.DATA_H, h.ID_HARMONOGRAMY"));
    q.bindAll({{s("ROKB"), dm_.CurrentYear()}, {s("ID_JB"), idJb}});
    q.execute();
    while (q.next())
        schedules_.push_back({int(q.intValue(0)), q.value(1).toString().trimmed(), q.value(2).toDate(), q.isNull(3) ? 0 : int(q.intValue(3)),
                              q.value(4).toString().trimmed()});
    ChooseSchedule(0);
}

void THrmExportController::ChooseSchedule(int row)
{
    scheduleRow_ = row;
    readVersions();
}

void THrmExportController::readVersions()
{
    // Emptied before the schedule is looked up, so that a unit without schedules shows no versions
    // of the previous one.
    versions_.clear();
    versionRow = 0;
    const THrmScheduleRow* h = Schedule();
    if (!h) return;
    // In SQL a null STATUS fails the <> 10 test too, so a version without a status is not listed.
    db::Statement q(dm_.DB, s("SELECT ID_HARM_WERSJE, WERSJA, STATUS, START_DATE, ZATW_DATE FROM PB_HARM_WERSJE"
                              " WHERE ID_HARMONOGRAMY = :ID_HARMONOGRAMY AND STATUS <> 10 ORDER BY WERSJA"));
    q.bind(s("ID_HARMONOGRAMY"), h->id);
    q.execute();
    while (q.next())
        versions_.push_back({int(q.intValue(0)), int(q.intValue(1)), int(q.intValue(2)), q.value(3).toDateTime(), q.value(4).toDateTime()});
}

// The pointer leads into schedules_, as Version()'s leads into versions_, so neither may be kept
// across a new choice of unit, nor Version()'s across a new choice of schedule.
const THrmScheduleRow* THrmExportController::Schedule() const
{
    return RowAt(schedules_, scheduleRow_);
}

const THrmVersionRow* THrmExportController::Version() const
{
    return RowAt(versions_, versionRow);
}

// A text returned holds the wizard on the choice page; nullopt lets it go on.
std::optional<QString> THrmExportController::LeaveOwnPage()
{
    // A schedule whose versions are all archived has nothing to send either.
    if (!Schedule() || !Version()) return kHrmChooseSchedule;
    return std::nullopt;
}

QStringList THrmExportController::SummaryLines() const
{
    const THrmVersionRow* v = Version();
    return {s("Do eksportu wybrano:Harmonogram"), s("Rok Budżetowy:") + dm_.CurrentYear(), s("Status:") + (v ? v->StatusText() : QString()),
            s(" ")};
}

QString THrmExportController::DatePart() const
{
    const THrmScheduleRow* h = Schedule();
    return h ? SanitizeFileNamePart(QLocale().toString(h->dataH, dateFormat)) : QString();
}

void THrmExportController::readInto(int slot, const QString& sql, const QVariantMap& params)
{
    file_[size_t(slot)] = ReadDataset(HrmDataset(slot), sql, params);
}

// The status set here is provisional: FillExportTables replaces it with the value of the version's
// dataset, so this has to run first.
void THrmExportController::FillHeader(const QDateTime& now)
{
    THeaderValues v = HeaderValuesOf(dm_, *FindDocumentKind("Hrm"), unit_, now);
    const THrmVersionRow* version = Version();
    if (version) v.status = version->status;
    file_[kHrmHeader] = TExchangeHeader::Make(THeaderLayout::Standard, v);
}

// Schedule() and Version() are dereferenced unchecked, so the caller must have found both
// non-null, as WriteExportFile does.
void THrmExportController::FillExportTables(int idJb, const QDateTime& now)
{
    const THrmScheduleRow& h = *Schedule();
    const THrmVersionRow& ver = *Version();
    const QVariantMap byVersion{{s("V"), ver.id}};
    auto cols = [](int slot, const char* alias) { return DatasetColumns(HrmDataset(slot), QLatin1String(alias)); };

    // For a schedule as of a date the id is bound as null; nothing equals null in SQL, so the
    // dataset comes out empty instead of searching for a row with id 0.
    readInto(kHrmResolutions, s("SELECT %1 FROM PB_UCHWALY u WHERE u.ID_UCHWALY = :ID").arg(cols(kHrmResolutions, "u")),
             {{s("ID"), h.idUchwaly ? QVariant(h.idUchwaly) : QVariant()}});
    readInto(kHrmUnit, s("SELECT %1 FROM PB_S_JB jb WHERE jb.ID_JB = :ID_JB").arg(cols(kHrmUnit, "jb")), {{s("ID_JB"), idJb}});
    TExchangeTable& unit = file_[kHrmUnit];
    // ID_SRC carries the sender's id in place of the database value; the import reads it back as
    // senderId_ and looks up its mappings by it.
    const int senderId = SenderId(params_);
    const int src = unit.FieldIndex(u"ID_SRC");
    for (int r = 0; r < unit.RowCount(); ++r) unit.SetValue(r, src, qint64(senderId));
    readInto(kHrmSchedule, s("SELECT %1 FROM PB_HARMONOGRAMY h WHERE h.ID_HARMONOGRAMY = :ID").arg(cols(kHrmSchedule, "h")),
             {{s("ID"), h.id}});
    readInto(kHrmVersion, s("SELECT %1 FROM PB_HARM_WERSJE w WHERE w.ID_HARM_WERSJE = :V").arg(cols(kHrmVersion, "w")), byVersion);
    // The row is read before WriteExportFile updates the table, so the moment of export is put
    // into the dataset separately to agree with the database.
    TExchangeTable& version = file_[kHrmVersion];
    const int wys = version.FieldIndex(u"WYS_DATE");
    for (int r = 0; r < version.RowCount(); ++r) version.SetValue(r, wys, now);
    readInto(kHrmPositions, s("SELECT %1 FROM PB_HARM_POS p WHERE p.ID_HARM_WERSJE = :V ORDER BY p.ID_HARM_POS").arg(cols(kHrmPositions, "p")),
             byVersion);

    // The positions' tasks valid at the schedule's date and each one's chain of parents.
    file_[kHrmTasks] = ReadTasksWithParents(dm_.DB, HrmDataset(kHrmTasks),
                                            s("SELECT DISTINCT zad.ID_ZADANIA, zad.ID_ZHIST FROM PB_ZADANIA zad WHERE zad.ID_ZADANIA IN (%1)"
                                              " AND :DATA_U BETWEEN zad.DATAH_OD AND zad.DATAH_DO AND zad.ID_UCHWALY >= 0")
                                                .arg(usedBy("ID_ZADANIA")),
                                            {{s("V"), ver.id}, {s("DATA_U"), h.dataH}}, h.dataH, h.dataH);

    readInto(kHrmDetailLevels, s("SELECT %1 FROM PB_HARM_KLAS_B k WHERE k.ROKB = :ROKB ORDER BY k.PRZEPLYW").arg(cols(kHrmDetailLevels, "k")),
             {{s("ROKB"), h.rokb}});
    // Each group, membership and source once, however many positions name it.
    readInto(kHrmGroups,
             s("SELECT %1 FROM PB_S_GRUPY_PAR_X gp WHERE gp.RODZAJ <> 0 AND gp.ID_GRPAR IN (%2) ORDER BY gp.ID_GRPAR")
                 .arg(cols(kHrmGroups, "gp"), usedBy("ID_GR_PAR")),
             byVersion);
    // The RODZAJ <> 0 filter is repeated so that no membership is sent for a group the groups'
    // dataset leaves out.
    readInto(kHrmParagraphs,
             s("SELECT %1 FROM PB_GRUPY_PAR p WHERE p.ID_GRPAR IN (SELECT gp.ID_GRPAR FROM PB_S_GRUPY_PAR_X gp WHERE gp.RODZAJ <> 0"
               " AND gp.ID_GRPAR IN (%2)) ORDER BY p.ID_GRPAR, p.PAR")
                 .arg(cols(kHrmParagraphs, "p"), usedBy("ID_GR_PAR")),
             byVersion);
    readInto(kHrmSources,
             s("SELECT %1 FROM PB_S_ZRFIN zf WHERE zf.ID_ZRFIN IN (%2) ORDER BY zf.ID_ZRFIN").arg(cols(kHrmSources, "zf"), usedBy("ID_ZF")),
             byVersion);
    // No rows are read for this slot, but it still needs its table: the writer loop takes each
    // slot and the import passes this one to ReconcileTasks.
    file_[kHrmTaskTypes] = MakePlanTable(HrmDataset(kHrmTaskTypes));

    // The header's status is the version's as written.
    TExchangeTable& header = file_[kHrmHeader];
    const int status = header.FieldIndex(u"status");
    if (header.RowCount() > 0 && status >= 0 && version.RowCount() > 0) header.SetValue(0, status, version.Value(0, u"STATUS"));
}

// Returns an error text instead of writing when nothing is chosen or the right is missing; past
// these checks h stays valid, as nothing below reopens the lists.
THrmExportOutcome THrmExportController::WriteExportFile()
{
    THrmExportOutcome out;
    const THrmScheduleRow* h = Schedule();
    if (!h || !Version()) {
        out.error = kHrmChooseSchedule;
        return out;
    }
    // The version sent is marked so: an operator who may not write the unit's schedule sends nothing.
    if (const std::optional<QString> refused = MarkRefusal({{unit_}, {s("P_HJ")}})) {
        out.error = *refused;
        return out;
    }
    // One reading of the clock serves the header, the dataset and the update, so the three moments
    // agree.
    const QDateTime now = Clock();
    QString kod;
    for (const THrmUnitRow& u : units_)
        if (u.id == unit_) kod = u.kod;
    // Sanitizing aside, unit code K1, resolution 12 and date part D give the document
    // Harmonogram_do_12_z_D and the file K1_Harmonogram_do_12_z_D.xml; without a resolution the
    // number's place stays empty, as in Harmonogram_do__z_D.
    const QString document = s("Harmonogram_do_") + SanitizeFileNamePart(h->nrU) + s("_z_") + DatePart();
    const QString saveName = SanitizeFileNamePart(s("Harmonogram_") + kod + QLatin1Char('_') + QLocale().toString(h->dataH, dateFormat) +
                                                  s("_do_") + h->nrU + s(".xml"));
    return ExportFile({kod, document, SanitizeFileNamePart(kod + QLatin1Char('_') + document + s(".xml")),
                       {s("Eksport harmonogramu do pliku"), QString(), saveName, s("Pliki XML (*.xml)|*.xml")}},
                      now,
                      [&](TXMLDataset& xml) {
                          FillHeader(now);
                          FillExportTables(unit_, now);
                          // The update comes before the datasets reach the writer, so a database
                          // refusal stops the export first.
                          dm_.DB.execute(s("UPDATE PB_HARM_WERSJE SET WYS_DATE = :D WHERE ID_HARM_WERSJE = :V"),
                                         {{s("D"), now}, {s("V"), Version()->id}});
                          xml.SetDataSet(kHrmHeader, &file_[kHrmHeader], kHrmHeaderName);
                          for (int slot = kHrmUnit; slot < kHrmSlots; ++slot)
                              xml.SetDataSet(slot, &file_[size_t(slot)], QLatin1String(HrmDataset(slot).name));
                      },
                      true);
}

}  // namespace tarvo::exchange
