/*
 * Turns one expected-execution document into exchange files. Opening the wizard lists the year's
 * documents, and leaving the document page loads the chosen document's unit parts and settles
 * whether the file carries a unit or the header alone. Writing fills one shared array of in-memory
 * tables and hands pointers to them to the XML codec. The header and document tables are filled
 * once per run and go into each file of it, while the unit tables are replaced before each unit's
 * file. The fill methods need a chosen document, which WriteExportFile checks before it calls
 * them.
 */
#include "exchange/expected/PWykExport.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/DatasetRead.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/folders/ExchangeFolders.h"
#include "exchange/folders/SenderId.h"
#include "exchange/header/HeaderValues.h"
#include "execution/expected/dtmPrzewidWykon.h"
#include "platform/data/NumberFormat.h"
#include "platform/db/Connection.h"

#include <cmath>

namespace tarvo::exchange {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// The zero date peers read an empty date as.
const QDateTime kZeroDate(QDate(1899, 12, 30), QTime(0, 0));

}  // namespace

QString TPWykDocumentRow::StatusText() const { return execution::PWykStatusText(status); }
QString TPWykUnitRow::StatusText() const { return execution::PWykStatusText(status); }

TPWykExportController::TPWykExportController(core::TdtmMain& dm, core::TParamsPB& params)
    : TExportRunner(dm, params, TExchangeFamily::Execution), TExportPages(kPWykPageExport)
{
}

// Unit parts are not read here: they are loaded by openDocument when the document page is left, so
// listing the year costs one query.
void TPWykExportController::Open()
{
    documents_.clear();
    // The columns are read by position below, so the order of this list and the indexes 0 to 5
    // must change together. The id as second key keeps documents of one date in a fixed order.
    db::Statement q(dm_.DB, s("SELECT ID_PWYK, ROKB, DATA_PWYK, STATUS, DATAROZP, DATAZATW FROM PB_PWYK WHERE ROKB = :ROKB"
                              " ORDER BY DATA_PWYK DESC, ID_PWYK DESC"));
    q.bind(s("ROKB"), dm_.CurrentYear());
    q.execute();
    while (q.next())
        documents_.push_back({int(q.intValue(0)), q.value(1).toString().trimmed(), q.value(2).toDate(), int(q.intValue(3)),
                              q.value(4).toDate(), q.value(5).toDate()});
    const data::DataSet& u = dm_.qryUchwaly;
    // With no active or an empty resolution the date stays invalid and goes in that form to the
    // task reading in FillUnitTables.
    dataU_ = u.Active() && !u.IsEmpty() ? u.FieldByName("DATA_U").AsDate() : QDate();
    page_ = kPWykPageIntro;
}

// The pointer leads into documents_, so it must not be kept across another Open().
const TPWykDocumentRow* TPWykExportController::Document() const
{
    return RowAt(documents_, documentRow);
}

// An empty result lets the page go. A missing document gives a text to show, and the all-approved
// tab without a ticked part gives an empty text, a refusal without words.
std::optional<QString> TPWykExportController::LeaveOwnPage()
{
    if (page_ == kPWykPageDocument) {
        if (!Document()) return kPWykChooseDocument;
        openDocument();
    } else if (!NextEnabled()) {
        return QString();
    }
    return std::nullopt;
}

// Runs each time the document page is left forwards, so ticks and the chosen unit start again from
// their defaults even when the same document is chosen twice.
void TPWykExportController::openDocument()
{
    unitList_.clear();
    const TPlanDatasetDef& def = PWykDataset(kPWykUnitPart);
    // The dataset's own columns come first and the unit's code and name follow them. With 10
    // dataset fields, for example, fields are columns 0 to 9, the code is column 10 and the name
    // column 11.
    db::Statement q(dm_.DB, s("SELECT %1, jb.KOD_JB, jb.NAZWA FROM PB_PWYK_J j JOIN PB_S_JB jb ON jb.ID_JB = j.ID_JB"
                              " WHERE j.ID_PWYK = :ID_PWYK ORDER BY jb.KOD_JB, j.ID_PWYK_J")
                                .arg(DatasetColumns(def, s("j"))));
    q.bind(s("ID_PWYK"), Document()->id);
    q.execute();
    while (q.next()) {
        TPWykUnitRow row;
        for (int i = 0; i < int(def.fields.size()); ++i) {
            const TPlanFieldDef& f = def.fields[size_t(i)];
            QVariant v = FileValue(f, q.value(i));
            // The defaults go into the map itself, so FillUnitTables later writes them to the
            // file. Fields of other types keep an invalid value.
            if (!v.isValid() && f.type == TFieldType::Integer) v = qint64(0);
            if (!v.isValid() && f.type == TFieldType::DateTime) v = kZeroDate;
            row.values.insert(QLatin1String(f.name), v);
        }
        // These members are copies for the list and the choices; the file is written from the map,
        // so changing only a member would not change what travels.
        row.idPwykJ = row.values.value(s("ID_PWYK_J")).toInt();
        row.idJb = row.values.value(s("ID_JB")).toInt();
        row.status = row.values.value(s("STATUS")).toInt();
        row.kodJb = q.value(int(def.fields.size())).toString();
        row.nazwa = q.value(int(def.fields.size()) + 1).toString();
        unitList_.push_back(std::move(row));
    }
    // The kind steers the rest of the run: without parts no unit is looked up and only the header
    // and the document are written. The first unit by code is preselected.
    kind_ = unitList_.empty() ? kKindExecutionOrgan : kKindExecutionUnit;
    chosenUnit = unitList_.empty() ? 0 : unitList_.front().idJb;
}

// Returns copies: a tick set on one of them does not reach unitList_, which is why SetTicked works
// on the list by id.
std::vector<TPWykUnitRow> TPWykExportController::ApprovedParts() const
{
    std::vector<TPWykUnitRow> out;
    for (const TPWykUnitRow& r : unitList_)
        if (r.status == execution::pwApproved) out.push_back(r);
    return out;
}

void TPWykExportController::SetTicked(int idPwykJ, bool ticked)
{
    for (TPWykUnitRow& r : unitList_)
        if (r.idPwykJ == idPwykJ) r.ticked = ticked;
}

const TPWykUnitRow* TPWykExportController::ChosenPart() const
{
    for (const TPWykUnitRow& r : unitList_)
        if (r.idJb == chosenUnit) return &r;
    return nullptr;
}

// The chosen-unit tab passes even when no part is found, because WriteExportFile reports that case
// itself.
bool TPWykExportController::NextEnabled() const
{
    if (tab == TPWykExportTab::ChosenUnit) return true;
    for (const TPWykUnitRow& r : ApprovedParts())
        if (r.ticked) return true;
    return false;
}

QStringList TPWykExportController::SummaryLines() const
{
    const TPWykDocumentRow* d = Document();
    if (!d) return {};
    return {s("Do eksportu wybrano:"), s("Wykonanie na dzień:") + d->dataPwyk.toString(data::kDateFormat),
            s("Rok Budżetowy:") + d->rokb, s("Status:") + d->StatusText()};
}

// A date format may hold slashes, which would split a path into folders, so the formatted date
// goes through the name sanitiser before it is used.
QString TPWykExportController::DatePart() const
{
    const TPWykDocumentRow* d = Document();
    return d ? SanitizeFileNamePart(QLocale().toString(d->dataPwyk, dateFormat)) : QString();
}

void TPWykExportController::readInto(int slot, const QString& sql, const QVariantMap& params)
{
    file_[size_t(slot)] = ReadDataset(PWykDataset(slot), sql, params);
}

// Needs kind_ as openDocument set it, since the kind found by it is dereferenced. WriteExportFile
// passes one moment for the whole run, so all files of a run share the same header.
void TPWykExportController::FillHeader(const QDateTime& now)
{
    const TDocumentKind* kind = FindDocumentKind(kind_.toLatin1().constData());
    file_[kPWykHeader] = TExchangeHeader::Make(THeaderLayout::Execution, HeaderValuesOf(dm_, *kind, std::nullopt, now));
    readInto(kPWykDocument, s("SELECT %1 FROM PB_PWYK d WHERE d.ID_PWYK = :ID_PWYK").arg(DatasetColumns(PWykDataset(kPWykDocument), s("d"))),
             {{s("ID_PWYK"), Document()->id}});
}

void TPWykExportController::FillUnitTables(int idJb)
{
    const int senderId = SenderId(params_);
    const TPWykDocumentRow& doc = *Document();

    // The unit's tasks valid at the document's date and each one's chain of parents.
    file_[kPWykTasks] = ReadTasksWithParents(dm_.DB, PWykDataset(kPWykTasks),
                                             s("SELECT ID_ZADANIA, ID_ZHIST FROM PB_ZADANIA WHERE ID_JB = :ID_JB"
                                               " AND :DATA_PWYK BETWEEN DATAH_OD AND DATAH_DO AND ID_UCHWALY >= 0"),
                                             {{s("ID_JB"), idJb}, {s("DATA_PWYK"), doc.dataPwyk}}, dataU_, doc.dataPwyk);
    // Each task travels with ID_JO set to 0, the parents included, whatever the database holds.
    TExchangeTable& t = file_[kPWykTasks];
    const int jo = t.FieldIndex(u"ID_JO");
    for (int r = 0; r < t.RowCount(); ++r) t.SetValue(r, jo, qint64(0));

    // The unit part as the list holds it.
    TExchangeTable& part = file_[kPWykUnitPart];
    // The part comes from the list in memory, not from a new query, so the file carries the values
    // read when the document was opened. The break keeps the table at one row, the first for this
    // unit, the same one ChosenPart finds.
    part = MakePlanTable(PWykDataset(kPWykUnitPart));
    for (const TPWykUnitRow& row : unitList_) {
        if (row.idJb != idJb) continue;
        const int r = part.AppendRow();
        for (int i = 0; i < part.FieldCount(); ++i) part.SetValue(r, i, row.values.value(part.Field(i).name));
        break;
    }
    readInto(kPWykPositions,
             s("SELECT %1 FROM PB_PWYK_J_POZ p WHERE p.ID_PWYK_J IN (SELECT ID_PWYK_J FROM PB_PWYK_J WHERE ID_JB = :ID_JB AND ID_PWYK = :ID_PWYK)"
               " ORDER BY p.ID_PWYK_J_POZ")
                 .arg(DatasetColumns(PWykDataset(kPWykPositions), s("p"))),
             {{s("ID_JB"), idJb}, {s("ID_PWYK"), doc.id}});
    readInto(kPWykUnit, s("SELECT %1 FROM PB_S_JB jb WHERE jb.ID_JB = :ID_JB").arg(DatasetColumns(PWykDataset(kPWykUnit), s("jb"))),
             {{s("ID_JB"), idJb}});
    // The unit's ID_SRC is overwritten in the file's table only. The importing side reads the
    // sender from this field of the first row.
    TExchangeTable& unit = file_[kPWykUnit];
    const int src = unit.FieldIndex(u"ID_SRC");
    for (int r = 0; r < unit.RowCount(); ++r) unit.SetValue(r, src, qint64(senderId));
    // The table travels with its fields but no rows.
    file_[kPWykTaskTypes] = MakePlanTable(PWykDataset(kPWykTaskTypes));
}

TPWykExportOutcome TPWykExportController::WriteExportFile()
{
    TPWykExportOutcome out;
    if (!Document()) {
        out.failures << kPWykChooseDocument;
        return out;
    }
    const bool transfer = TransferOn();
    const QString d = DatePart();
    const QString word = FamilyWord(TExchangeFamily::Execution);
    QString exportDir;
    // Without an export folder no unit can be written, so this ends the run instead of counting as
    // one unit's failure.
    try {
        exportDir = ExportDir();
    } catch (const TExchangeFolderError& e) {
        out.failures << e.message();
        return out;
    }
    const bool withUnit = kind_ == kKindExecutionUnit;
    const QDateTime now = Clock();
    // Writes one unit's file (or the header alone) where `pathOf` places it; the reason when it fails.
    auto writeUnit = [&](const TPWykUnitRow* unit, const std::function<QString()>& pathOf) {
        return UnitFileFailure([&] {
            if (unit && BeforeUnit) BeforeUnit(*unit);
            if (withUnit && unit) FillUnitTables(unit->idJb);
            // The path is asked for after the tables are filled, so a unit whose data cannot be
            // read opens no save dialog and makes no folder. An empty path means a cancelled
            // dialog and ends without a failure.
            const QString path = pathOf();
            if (path.isEmpty()) return;
            WriteFile(path, now, [&](TXMLDataset& xml) {
                // The codec keeps pointers into file_, so these tables must stay unchanged until
                // WriteFile returns.
                xml.SetDataSet(kPWykHeader, &file_[kPWykHeader], kPWykHeaderName);
                xml.SetDataSet(kPWykDocument, &file_[kPWykDocument], QLatin1String(PWykDataset(kPWykDocument).name));
                if (withUnit)
                    for (int slot = kPWykUnitPart; slot < kPWykSlots; ++slot)
                        xml.SetDataSet(slot, &file_[size_t(slot)], QLatin1String(PWykDataset(slot).name));
            });
            // Reached only after WriteFile returned, so a failed file is not listed as written.
            out.written << path;
        });
    };
    auto fail = [&](const QString& kod, const QString& why) { out.failures << UnitFailure(kod, why); };
    auto treePath = [&](const QString& kod) {
        // For code K, family word W and date D the folder part is "W_z_D" and the file is
        // "K_W_z_D.xml".
        return TreePath(exportDir, kod, word + s("_z_") + d, SanitizeFileNamePart(kod + QLatin1Char('_') + word + s("_z_") + d + s(".xml")));
    };

    try {
        FillHeader(now);
    } catch (const std::exception& e) {
        out.failures << kPWykExportError + QLatin1Char(' ') + QString::fromStdString(e.what());
        return out;
    }

    // A document without unit parts takes this branch on either tab, as the loop over approved
    // parts would write nothing for it.
    if (tab == TPWykExportTab::ChosenUnit || !withUnit) {
        const TPWykUnitRow* unit = withUnit ? ChosenPart() : nullptr;
        if (withUnit && !unit) {
            out.failures << s("Nie wybrano jednostki.");
            return out;
        }
        const QString kod = unit ? unit->kodJb : QString();
        if (transfer) {
            if (auto e = writeUnit(unit, [&] { return treePath(kod); })) {
                fail(kod, *e);
                return out;
            }
            // The transfer starts after the file is complete; a failed write has already returned
            // above.
            out.transfer = SendOne(exportDir, kod, out.written.constLast());
        } else {
            // The whole name with its extension: a date with full stops would pass for one.
            const QString name = SanitizeFileNamePart(kod + s("_Przewidywane_Wykonanie_") + d + s(".xml"));
            if (auto e = writeUnit(unit, [&] {
                    const QString path = AskSavePath({s("Eksport przewidywanego wykonania do pliku"), exportDir, name, kPWykSaveFilter});
                    if (path.isEmpty()) out.cancelled = true;
                    return path;
                }))
                fail(kod, *e);
        }
        return out;
    }

    // "Wszystkie Zatwierdzone": one file per approved unit part the user left ticked.
    for (const TPWykUnitRow& unit : ApprovedParts()) {
        if (!unit.ticked) continue;
        // Called from inside writeUnit, so a folder that cannot be made or a path outside the
        // export folder fails this unit and the loop goes on.
        auto pathOf = [&]() -> QString {
            if (transfer) return treePath(unit.kodJb);
            // For year 2024, date D and code K the file is
            // 2024/Przewidywane_Wykonanie_D/K/K_Przewidywane_Wykonanie_D.xml under the export
            // folder.
            const QString folder = MakeFolder(exportDir + QLatin1Char('/') + SanitizeFileNamePart(dm_.CurrentYear()) + QLatin1Char('/') +
                                              SanitizeFileNamePart(s("Przewidywane_Wykonanie_") + d) + QLatin1Char('/') +
                                              SanitizeFileNamePart(unit.kodJb));
            const QString path = folder + QLatin1Char('/') + SanitizeFileNamePart(unit.kodJb + s("_Przewidywane_Wykonanie_") + d + s(".xml"));
            if (!LiesInside(exportDir, path)) throw TExchangeFolderError(kOutsideExportDir);
            return path;
        };
        // This branch does not start the transfer program, even when the files go into the
        // exchange tree, so out.transfer keeps its default.
        if (auto e = writeUnit(&unit, pathOf)) fail(unit.kodJb, *e);
    }
    return out;
}

}  // namespace tarvo::exchange
