#pragma once
// The multi-year request export wizard without widgets: the units, the chosen unit's requests of
// the budget year, the file's datasets for the chosen request (the unit with this installation's
// sender id, the request, its items and financing rows, the versions of its tasks valid today with
// its proposals among them, the sources its rows name, every multi-year task type), the summary,
// and the writing: into the exchange tree with one run of the transfer program, or through a save
// dialog. The export writes no table.
//
// Every name part built from data is sanitised and the path checked to stay inside the exchange
// folder; the file is written whole or not at all; the transfer program runs only after a written
// file.
#include "exchange/codec/ExchangeTable.h"
#include "exchange/codec/WPFWnFile.h"
#include "exchange/wizard/ExportRunner.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace tarvo::exchange {

inline const QString kWPFWnExporting = QStringLiteral("Trwa eksport...");
inline const QString kWPFWnExported = QStringLiteral("Zakończono eksport");
inline const QString kWPFWnWriteError = QStringLiteral("Błąd podczas eksportu");
inline const QString kWPFWnExportCancelled = QStringLiteral("Błąd eksportu");
inline const QString kWPFWnChooseRequest = QStringLiteral("Wybierz wniosek do eksportu!");

enum TWPFWnExportPage { kWPFWnPageIntro = 0, kWPFWnPageChoice = 1, kWPFWnPageSummary = 2, kWPFWnPageExport = 3 };

// A request's status as both wizards show it: 0 "ostateczny", 1 "roboczy", 9 "zatwierdzony".
QString WPFWnStatusText(int status);

struct TWPFWnUnitRow {
    int idJb = 0;
    QString kodJb, nazwa;
};

struct TWPFWnRequestRow {
    int id = 0;
    QString nr, rokb;
    QDate dataW, datarozp, datazatw;
    int status = 0;
    QString StatusText() const { return WPFWnStatusText(status); }
};

struct TWPFWnExportOutcome {
    bool ok = false;
    QString message;           // "Zakończono eksport", or the failure's text
    QString written;           // the file written
    TTransferResult transfer;  // the run of the transfer program
};

class TWPFWnExportController : public TExportRunner, public TExportPages {
public:
    TWPFWnExportController(core::TdtmMain& dm, core::TParamsPB& params);

    // Opening: the units (by code and name), the first one chosen, its requests.
    void Open();

    const std::vector<TWPFWnUnitRow>& Units() const { return units_; }
    int ChosenUnit() const { return chosenUnit_; }
    // The unit combo's choice: the requests of that unit and the budget year.
    void ChooseUnit(int idJb);
    const std::vector<TWPFWnRequestRow>& Requests() const { return requests_; }
    int requestRow = 0;  // the grid's current row
    const TWPFWnRequestRow* Request() const;

    // ---- The file ----
    void FillHeader(const QDateTime& now);
    // The datasets of the chosen request; throws db::DbError.
    void FillExportTables();
    QStringList SummaryLines() const override;
    TExchangeTable& FileTable(int slot) { return file_[size_t(slot)]; }
    QString dateFormat = QLocale().dateFormat(QLocale::ShortFormat);

    // ---- Writing ----
    TWPFWnExportOutcome WriteExportFile();

private:
    std::optional<QString> LeaveOwnPage() override;
    void readInto(int slot, const QString& sql, const QVariantMap& params);
    const TWPFWnUnitRow* unit() const;

    std::vector<TWPFWnUnitRow> units_;
    int chosenUnit_ = 0;
    std::vector<TWPFWnRequestRow> requests_;
    QDateTime opened_;
    std::array<TExchangeTable, kWPFWnSlots> file_;
};

}  // namespace tarvo::exchange
