#pragma once
// The forecast export wizard without widgets: the forecast resolutions ('PW', 'KW') of the
// budget year, the chosen resolution's forecast versions (read again on every entry to their
// page), the file's datasets (the resolution copied, the forecast by typed reads, its items, their
// yearly values and the dictionary rows of their codes) and the writing through a save dialog.
// The export writes no table.
#include "exchange/codec/ExchangeTable.h"
#include "exchange/codec/WPFPgFile.h"
#include "exchange/wizard/ExportRunner.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace tarvo::exchange {

inline const QString kWPFExporting = QStringLiteral("Trwa eksport...");
inline const QString kWPFExported = QStringLiteral("Zakończono eksport");
inline const QString kWPFExportCancelled = QStringLiteral("Błąd eksportu");
inline const QString kWPFExportError = QStringLiteral("Błąd podczas eksportu");

enum TWPFExportPage { kWPFPageIntro = 0, kWPFPageResolution = 1, kWPFPageForecast = 2, kWPFPageSummary = 3, kWPFPageExport = 4 };

// The status word of a resolution or forecast: 0 "ostateczny", 1 "roboczy", 9 "zatwierdzony".
QString WPFStatusText(const QVariant& status);

struct TWPFExportOutcome {
    QString label;   // the export page's text
    QString error;   // the failure's detail, empty when none
    QString written; // the file written
};

class TWPFExportController {
public:
    TWPFExportController(core::TdtmMain& dm, core::TParamsPB& params);

    // Opening: the header (the sender id follows when the file is written) and the budget year's
    // forecast resolutions.
    void Open();
    // The resolutions (fields of "PB_UCHWALY_N") and the chosen one's forecasts (fields of
    // "PB_WPF_PROG" as stored, empty values empty).
    const TExchangeTable& Resolutions() const { return resolutions_; }
    const TExchangeTable& Forecasts() const { return forecasts_; }
    int resolutionRow = 0;  // the resolution grid's current row
    int forecastRow = 0;    // the forecast grid's current row

    // ---- Pages (no page refuses to move on) ----
    int Page() const { return page_; }
    void Next();
    void Back();

    // ---- The file ----
    void FillHeader(const QDateTime& now);
    void ReadForecasts();
    // Throws db::DbError.
    void FillExportTables();
    QStringList SummaryLines() const;
    TExchangeTable& FileTable(int slot) { return file_[size_t(slot)]; }
    // "ProgWPF_<NR>_<DATAROZP>.xml", sanitised.
    QString ProposedName() const;
    QString dateFormat = QLocale().dateFormat(QLocale::ShortFormat);

    // ---- Writing ----
    std::function<QString(const TSaveRequest&)> ChooseSaveFile;  // empty answer: cancelled
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };
    TWPFExportOutcome WriteExportFile();

private:
    int chosenResolution() const;
    int chosenForecast() const;

    core::TdtmMain& dm_;
    core::TParamsPB& params_;
    int page_ = kWPFPageIntro;
    TExchangeTable resolutions_, forecasts_;
    std::array<TExchangeTable, kWPFPgSlots> file_;
};

}  // namespace tarvo::exchange
