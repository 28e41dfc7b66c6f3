/*
 * Exports one multi-year request of a budget unit to an XML file. Open loads the units of the
 * current year and selects the first, ChooseUnit loads that unit's requests, and LeaveOwnPage
 * reads the selected request with its related rows into the tables of file_. WriteExportFile then
 * derives the file names and gives those tables to the XML writer from a callback. The chosen unit
 * and the request row are the state that links these steps, so Open has to run before a selection
 * can exist.
 */
#include "exchange/wpf_requests/WPFWnExport.h"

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

namespace tarvo::exchange {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

}  // namespace

QString WPFWnStatusText(int status)
{
    switch (status) {
    case 0: return s("ostateczny");
    case 1: return s("roboczy");
    case 9: return s("zatwierdzony");
    // An unlisted status gives an empty text, not an error.
    default: return {};
    }
}

TWPFWnExportController::TWPFWnExportController(core::TdtmMain& dm, core::TParamsPB& params)
    : TExportRunner(dm, params, TExchangeFamily::MultiYearRequest), TExportPages(kWPFWnPageExport)
{
}

void TWPFWnExportController::Open()
{
    // Taken once at opening and used later for the header, so filling the tables again does not
    // change the header's time.
    opened_ = Clock();
    units_.clear();
    // The units of the year's requests.
    db::Statement q(dm_.DB, s("SELECT ID_JB, KOD_JB, NAZWA FROM PB_S_JB WHERE ") + dictionaries::UnitMeetsSql() + s(" ORDER BY KOD_JB, NAZWA"));
    // The parameters must belong to the condition built into the SQL above, since both describe
    // the same period, the current budget year.
    q.bindAll(dictionaries::UnitMeetsParams(dictionaries::TUnitPeriod::Year(dm_.CurrentYear().toInt())));
    q.execute();
    while (q.next()) units_.push_back({int(q.intValue(0)), q.value(1).toString().trimmed(), q.value(2).toString().trimmed()});
    page_ = kWPFWnPageIntro;
    // With no units the choice becomes 0, for which unit() finds no entry, so leaving the page is
    // refused.
    ChooseUnit(units_.empty() ? 0 : units_.front().idJb);
}

void TWPFWnExportController::ChooseUnit(int idJb)
{
    chosenUnit_ = idJb;
    // The old rows and the row index go together; otherwise the index could point at a different
    // request, or past the end, in the new list.
    requests_.clear();
    requestRow = 0;
    db::Statement q(dm_.DB, s("SELECT ID_WNIOSKU, NR_W, ROKB, DATA_W, STATUS, DATAROZP, DATAZATW FROM PB_WNIOSKI_WPI"
                              " WHERE ROKB = :ROKB AND ID_JB = :ID_JB ORDER BY DATA_W, ID_WNIOSKU"));
    q.bindAll({{s("ROKB"), dm_.CurrentYear()}, {s("ID_JB"), idJb}});
    q.execute();
    // STATUS is column 4 but is passed last, because the row takes its three dates first.
    while (q.next())
        requests_.push_back({int(q.intValue(0)), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(), q.value(3).toDate(),
                             q.value(5).toDate(), q.value(6).toDate(), int(q.intValue(4))});
}

const TWPFWnRequestRow* TWPFWnExportController::Request() const
{
    return RowAt(requests_, requestRow);
}

const TWPFWnUnitRow* TWPFWnExportController::unit() const
{
    // The pointer refers to an element of units_ and is valid until Open fills that list again.
    for (const TWPFWnUnitRow& u : units_)
        if (u.idJb == chosenUnit_) return &u;
    return nullptr;
}

std::optional<QString> TWPFWnExportController::LeaveOwnPage()
{
    // A returned text keeps the user on the page; an empty optional lets the wizard go on, with
    // the tables already filled.
    if (!Request() || !unit()) return kWPFWnChooseRequest;
    FillExportTables();
    return std::nullopt;
}

void TWPFWnExportController::readInto(int slot, const QString& sql, const QVariantMap& params)
{
    const TPlanDatasetDef& def = WPFWnDataset(slot);
    // The %1 in the query is replaced by the dataset's columns prefixed with t, so each query
    // passed here must give its main table that alias.
    file_[size_t(slot)] = ReadDataset(def, sql.arg(DatasetColumns(def, s("t"))), params);
}

void TWPFWnExportController::FillHeader(const QDateTime& now)
{
    THeaderValues v = HeaderValuesOf(dm_, *FindDocumentKind("WPFWn"), chosenUnit_, now);
    v.idSrc = SenderId(params_);
    file_[kWPFWnHeader] = TExchangeHeader::Make(THeaderLayout::MultiYear, v);
}

void TWPFWnExportController::FillExportTables()
{
    const TWPFWnRequestRow* r = Request();
    // Checked here as well because the writing callback can call this directly, without passing
    // through LeaveOwnPage.
    if (!r) throw TExchangeError(kWPFWnChooseRequest);
    const QVariantMap w{{s("W"), r->id}};
    // If Open has not set a time, the current one is used.
    FillHeader(opened_.isValid() ? opened_ : Clock());
    readInto(kWPFWnUnit, s("SELECT %1 FROM PB_S_JB t WHERE t.ID_JB = :J"), {{s("J"), chosenUnit_}});
    TExchangeTable& jb = file_[kWPFWnUnit];
    const int src = jb.FieldIndex(u"ID_SRC");
    // The stored ID_SRC is replaced in memory by this sender's id, the same value the header
    // carries; the database row is not changed.
    for (int i = 0; i < jb.RowCount(); ++i) jb.SetValue(i, src, qint64(SenderId(params_)));
    readInto(kWPFWnRequest, s("SELECT %1 FROM PB_WNIOSKI_WPI t WHERE t.ID_WNIOSKU = :W"), w);
    readInto(kWPFWnItems, s("SELECT %1 FROM PB_WNIOSKI_WPI_ZAD t WHERE t.ID_WNIOSKU = :W ORDER BY t.ID_ZADANIA"), w);
    // In the task query that follows, request 42 brings versions with ID_UCHWALY of 0 or more and
    // those with exactly -42, while -43 is left out. Its date comes from the clock at filling
    // time, not from opened_.
    readInto(kWPFWnFinancing, s("SELECT %1 FROM PB_WNIOSKI_WPI_ZF t WHERE t.ID_WNIOSKU = :W ORDER BY t.ID_ZADANIA, t.ID_ZF, t.ROK"), w);
    // The versions of the request's tasks valid today: the tasks' own versions and this request's
    // proposals. Proposals of other requests are drafts of their own requests and stay home.
    readInto(kWPFWnTasks,
             s("SELECT %1 FROM PB_ZADANIA t WHERE t.ID_ZADANIA IN (SELECT z.ID_ZADANIA FROM PB_WNIOSKI_WPI_ZAD z WHERE z.ID_WNIOSKU = :W)"
               " AND :DATA BETWEEN t.DATAH_OD AND t.DATAH_DO AND (t.ID_UCHWALY >= 0 OR t.ID_UCHWALY = -:W)"
               " ORDER BY t.ID_ZADANIA, t.ID_ZHIST"),
             {{s("W"), r->id}, {s("DATA"), Clock().date()}});
    // Limited to the sources that the request's financing rows refer to.
    readInto(kWPFWnSources,
             s("SELECT %1 FROM PB_S_ZRFIN t WHERE t.ID_ZRFIN IN (SELECT f.ID_ZF FROM PB_WNIOSKI_WPI_ZF f WHERE f.ID_WNIOSKU = :W)"
               " ORDER BY t.ID_ZRFIN"),
             w);
    // The task types are read whole, with no parameters, whichever request is chosen.
    readInto(kWPFWnTaskTypes, s("SELECT %1 FROM PB_S_TYPY_WPF t ORDER BY t.ID"), {});
}

QStringList TWPFWnExportController::SummaryLines() const
{
    const TWPFWnRequestRow* r = Request();
    if (!r) return {};
    return {s("Do eksportu wybrano: Wniosek WPF"), s("Rok Budżetowy:") + r->rokb, s("Status:") + r->StatusText(), s(" ")};
}

TWPFWnExportOutcome TWPFWnExportController::WriteExportFile()
{
    TWPFWnExportOutcome out;
    const TWPFWnRequestRow* r = Request();
    const TWPFWnUnitRow* u = unit();
    if (!r || !u) {
        out.message = kWPFWnChooseRequest;
        return out;
    }
    const QString word = FamilyWord(TExchangeFamily::MultiYearRequest);
    // A request without a valid DATAROZP contributes an empty date part to the names.
    const QString datePart = r->datarozp.isValid() ? QLocale().toString(r->datarozp, dateFormat) : QString();
    const QString document = word + s("_") + SanitizeFileNamePart(r->nr) + s("_z_") + SanitizeFileNamePart(datePart);
    // Two names are prepared: one starting with the unit's code, and one without it for the save
    // dialog, where a space instead of "_z_" joins number and date before sanitizing.
    const TExportFileResult file = ExportFile(
        {u->kodJb, document, SanitizeFileNamePart(u->kodJb) + s("_") + document + s(".xml"),
         {s("Eksport wniosku WPF do pliku"), QString(), word + s("_") + SanitizeFileNamePart(r->nr + s(" ") + datePart) + s(".xml"),
          QStringLiteral("Pliki XML (*.xml)|*.xml")}},
        Clock(),
        [this](TXMLDataset& xml) {
            // Tables filled on leaving the page are reused; they are read here just when no
            // request row is held.
            if (file_[kWPFWnRequest].RowCount() == 0) FillExportTables();
            xml.SetDataSet(kWPFWnHeader, &file_[kWPFWnHeader], WPFWnHeaderName());
            // The header is set separately because its name comes from another function. The
            // writer receives pointers into file_, so the tables must not be refilled while it
            // works.
            for (int slot = kWPFWnUnit; slot < kWPFWnSlots; ++slot) xml.SetDataSet(slot, &file_[size_t(slot)], QLatin1String(WPFWnDataset(slot).name));
        },
        false);
    // Copied before the early returns, so a cancelled or failed export still reports its transfer
    // result.
    out.transfer = file.transfer;
    // Cancelling is tested before the written flag, so that it gets its own message and is not
    // reported as a write error.
    if (file.cancelled) {
        out.message = kWPFWnExportCancelled;
        return out;
    }
    if (!file.written) {
        out.message = kWPFWnWriteError + QLatin1Char('\n') + file.error;
        return out;
    }
    out.written = file.path;
    out.ok = true;
    out.message = kWPFWnExported;
    return out;
}

}  // namespace tarvo::exchange
