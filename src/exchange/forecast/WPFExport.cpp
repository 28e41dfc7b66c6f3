#include "exchange/forecast/WPFExport.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/dmMain.h"
#include "exchange/DatasetRead.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/folders/ExchangeFolders.h"
#include "exchange/folders/SenderId.h"
#include "exchange/header/HeaderValues.h"

namespace tarvo::exchange {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// The zero date peers read an empty date as.
const QDate kZeroDate(1899, 12, 30);

// The forecast row as the file carries it: integers 0 when empty, texts empty, dates the zero
// date, the remarks as they are; the verification fields stay NULL.
void appendTypedForecast(TExchangeTable& file, const TExchangeTable& list, int row)
{
    const int r = file.AppendRow();
    for (int i = 0; i < file.FieldCount(); ++i) {
        const TExchangeFieldDef& f = file.Field(i);
        if (f.name == QLatin1String("DATAWERYF") || f.name == QLatin1String("WERYFOPER")) continue;
        const int src = list.FieldIndex(f.name);
        const QVariant v = row >= 0 && src >= 0 ? list.Value(row, src) : QVariant();
        const bool empty = !v.isValid() || v.isNull();
        switch (f.type) {
        case TFieldType::Integer: file.SetValue(r, i, empty ? qint64(0) : v.toLongLong()); break;
        case TFieldType::String: file.SetValue(r, i, empty ? QString() : v.toString()); break;
        case TFieldType::Date: file.SetValue(r, i, empty ? kZeroDate : v.toDate()); break;
        case TFieldType::DateTime: file.SetValue(r, i, empty ? QDateTime(kZeroDate, QTime(0, 0)) : v.toDateTime()); break;
        default: file.SetValue(r, i, v); break;
        }
    }
}

}  // namespace

QString WPFStatusText(const QVariant& status)
{
    if (!status.isValid() || status.isNull()) return {};
    switch (status.toInt()) {
    case 0: return s("ostateczny");
    case 1: return s("roboczy");
    case 9: return s("zatwierdzony");
    default: return {};
    }
}

TWPFExportController::TWPFExportController(core::TdtmMain& dm, core::TParamsPB& params) : dm_(dm), params_(params) {}

void TWPFExportController::Open()
{
    FillHeader(Clock());
    const TPlanDatasetDef& def = WPFPgDataset(kWPFPgResolution);
    resolutions_ = MakePlanTable(def);
    ReadDatasetRows(dm_.DB, def,
                    s("SELECT %1 FROM PB_UCHWALY_N u WHERE (u.TYPSPR = 'PW' OR u.TYPSPR = 'KW') AND u.ROKB = :ROKB ORDER BY u.ID_UCHWALY")
                        .arg(DatasetColumns(def, s("u"))),
                    {{s("ROKB"), dm_.CurrentYear()}}, resolutions_);
    forecasts_ = MakePlanTable(WPFPgDataset(kWPFPgForecast));
    resolutionRow = 0;
    forecastRow = 0;
    page_ = kWPFPageIntro;
}

void TWPFExportController::Next()
{
    switch (page_) {
    case kWPFPageIntro: page_ = kWPFPageResolution; break;
    case kWPFPageResolution:
        ReadForecasts();
        page_ = kWPFPageForecast;
        break;
    case kWPFPageForecast:
        FillExportTables();
        page_ = kWPFPageSummary;
        break;
    case kWPFPageSummary: page_ = kWPFPageExport; break;
    default: break;
    }
}

void TWPFExportController::Back()
{
    if (page_ > kWPFPageIntro && page_ < kWPFPageExport) --page_;
}

int TWPFExportController::chosenResolution() const
{
    return resolutionRow >= 0 && resolutionRow < resolutions_.RowCount() ? resolutionRow : -1;
}

int TWPFExportController::chosenForecast() const
{
    return forecastRow >= 0 && forecastRow < forecasts_.RowCount() ? forecastRow : -1;
}

void TWPFExportController::FillHeader(const QDateTime& now)
{
    // The sender id is drawn (and written to the INI) only when a file is written.
    file_[kWPFPgHeader] = TExchangeHeader::Make(THeaderLayout::MultiYear, HeaderValuesOf(dm_, *FindDocumentKind("WPFPg"), std::nullopt, now));
}

void TWPFExportController::ReadForecasts()
{
    const TPlanDatasetDef& def = WPFPgDataset(kWPFPgForecast);
    forecasts_ = MakePlanTable(def);
    const int r = chosenResolution();
    if (r >= 0)
        ReadDatasetRows(dm_.DB, def, s("SELECT %1 FROM PB_WPF_PROG p WHERE p.ID_UCHWALY = :ID_UCHWALY ORDER BY p.ID_WPF_PROG").arg(DatasetColumns(def, s("p"))),
                        {{s("ID_UCHWALY"), resolutions_.Value(r, u"ID_UCHWALY").toLongLong()}}, forecasts_);
    forecastRow = 0;
}

void TWPFExportController::FillExportTables()
{
    TExchangeTable& res = file_[kWPFPgResolution];
    res = MakePlanTable(WPFPgDataset(kWPFPgResolution));
    if (const int r = chosenResolution(); r >= 0) {
        const int row = res.AppendRow();
        for (int i = 0; i < res.FieldCount(); ++i) res.SetValue(row, i, resolutions_.Value(r, i));
    }
    file_[kWPFPgForecast] = MakePlanTable(WPFPgDataset(kWPFPgForecast));
    appendTypedForecast(file_[kWPFPgForecast], forecasts_, chosenForecast());
    const int f = chosenForecast();
    const QVariantMap id{{s("ID_WPF_PROG"), f >= 0 ? forecasts_.Value(f, u"ID_WPF_PROG").toLongLong() : qint64(0)}};
    auto read = [&](int slot, const char* from) {
        const TPlanDatasetDef& def = WPFPgDataset(slot);
        file_[size_t(slot)] = MakePlanTable(def);
        ReadDatasetRows(dm_.DB, def, s(from).arg(DatasetColumns(def, s("t"))), id, file_[size_t(slot)]);
    };
    read(kWPFPgItems, "SELECT %1 FROM PB_WPF_PROG_POZ t WHERE t.ID_WPF_PROG = :ID_WPF_PROG ORDER BY t.IDD");
    read(kWPFPgValues,
         // From the version's positions to their amounts, each by its index: a test of every
         // amount of every version against the positions would read them all.
         "SELECT %1 FROM PB_WPF_PROG_POZ poz JOIN PB_WPF_PROG_WART t ON t.IDD = poz.IDD + 0 WHERE poz.ID_WPF_PROG = :ID_WPF_PROG"
         " ORDER BY t.IDD, t.ROK, t.IDD_W");
    read(kWPFPgDictionary,
         "SELECT %1 FROM PB_S_WPF t WHERE t.ID IN (SELECT poz.ID_S_POZ FROM PB_WPF_PROG_POZ poz WHERE poz.ID_WPF_PROG = :ID_WPF_PROG)"
         " ORDER BY t.KOLEJ");
}

QStringList TWPFExportController::SummaryLines() const
{
    const int r = chosenResolution();
    const int f = chosenForecast();
    return {s("Do eksportu wybrano:WPF"), s("Rok Budżetowy:") + (r >= 0 ? resolutions_.Value(r, u"ROKB").toString() : QString()),
            s("Status:") + (f >= 0 ? WPFStatusText(forecasts_.Value(f, u"STATUS")) : QString()), s(" ")};
}

QString TWPFExportController::ProposedName() const
{
    const int f = chosenForecast();
    const QString nr = f >= 0 ? forecasts_.Value(f, u"NR").toString().trimmed() : QString();
    const QDate d = f >= 0 ? forecasts_.Value(f, u"DATAROZP").toDate() : QDate();
    const QString date = d.isValid() ? QLocale().toString(d, dateFormat) : QLocale().toString(kZeroDate, dateFormat);
    return s("ProgWPF_") + SanitizeFileNamePart(nr + QLatin1Char('_') + date, 256) + s(".xml");
}

TWPFExportOutcome TWPFExportController::WriteExportFile()
{
    TWPFExportOutcome out;
    QString path;
    try {
        const QString dir = GetExportDir(params_);
        path = ChooseSaveFile ? ChooseSaveFile({s("Eksport prognozy WPF"), dir, ProposedName(), QString()}) : QString();
    } catch (const TExchangeFolderError& e) {
        out.label = kWPFExportError;
        out.error = e.message();
        return out;
    }
    if (path.isEmpty()) {
        out.label = kWPFExportCancelled;
        return out;
    }
    try {
        TExchangeTable& header = file_[kWPFPgHeader];
        header.SetValue(0, u"id_src", qint64(SenderId(params_)));
        TXMLDataset xml;
        xml.Clock = Clock;
        xml.SetDataSet(kWPFPgHeader, &file_[kWPFPgHeader], kWPFPgHeaderName);
        for (int slot = kWPFPgResolution; slot < kWPFPgSlots; ++slot)
            xml.SetDataSet(slot, &file_[size_t(slot)], QLatin1String(WPFPgDataset(slot).name));
        xml.SaveToFile(path);
    } catch (const std::exception& e) {
        out.label = kWPFExportError;
        out.error = QString::fromStdString(e.what());
        return out;
    }
    out.label = kWPFExported;
    out.written = path;
    return out;
}

}  // namespace tarvo::exchange
