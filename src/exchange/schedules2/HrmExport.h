#pragma once
// The schedule export wizard without widgets: the units valid today, the chosen unit's schedules
// of the budget year and their versions that are not archived; the file's datasets for the chosen
// version (the unit with this installation's sender id, the schedule and its resolution, the
// version with the moment of the export as its sent mark, its positions, the tasks they name with
// their parents, the year's detail levels, the paragraph groups with their memberships and the
// financing sources the positions use, each once); and the writing: into the exchange tree with
// one run of the transfer program, or through a save dialog.
//
// The sent mark is the export runner's: written (its row locked) before the file and committed
// only once the file stands in its place.
#include "exchange/codec/ExchangeTable.h"
#include "exchange/codec/HrmFile.h"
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

inline const QString kHrmChooseSchedule = QStringLiteral("Wybierz harmonogram do eksportu!");
inline const QString kHrmExportError = QStringLiteral("Błąd podczas eksportu");
inline const QString kHrmExporting = QStringLiteral("Trwa eksport...");
inline const QString kHrmExported = QStringLiteral("Zakończono eksport");
inline const QString kHrmExportFailed = QStringLiteral("Błąd eksportu");

// A version's status as both schedule windows name it.
QString HrmVersionStatusText(int status);

enum THrmExportPage { kHrmPageIntro = 0, kHrmPageChoice = 1, kHrmPageSummary = 2, kHrmPageExport = 3 };

struct THrmUnitRow {
    int id = 0;
    QString kod, nazwa;
};
struct THrmScheduleRow {
    int id = 0;
    QString rokb;
    QDate dataH;
    int idUchwaly = 0;  // 0: a schedule as of a date
    QString nrU;        // the resolution's number, empty for none
};
struct THrmVersionRow {
    int id = 0;
    int wersja = 0;
    int status = 0;
    QDateTime startDate, zatwDate;
    QString StatusText() const { return HrmVersionStatusText(status); }
};

using THrmExportOutcome = TExportFileResult;

class THrmExportController : public TExportRunner, public TExportPages {
public:
    THrmExportController(core::TdtmMain& dm, core::TParamsPB& params);

    // Opening: the units valid today, the first unit's schedules.
    void Open();

    // ---- The choice ----
    const std::vector<THrmUnitRow>& Units() const { return units_; }
    int Unit() const { return unit_; }
    // Reopens the unit's schedules (the first current) and their versions.
    void ChooseUnit(int idJb);
    const std::vector<THrmScheduleRow>& Schedules() const { return schedules_; }
    // Makes a schedule current and reopens its versions (the first current).
    void ChooseSchedule(int row);
    const std::vector<THrmVersionRow>& Versions() const { return versions_; }
    int versionRow = 0;
    const THrmScheduleRow* Schedule() const;
    const THrmVersionRow* Version() const;
    QStringList SummaryLines() const override;

    // ---- The file ----
    void FillHeader(const QDateTime& now);
    // Datasets 1-10 and the header's status for the chosen schedule and version; throws db::DbError.
    void FillExportTables(int idJb, const QDateTime& now);
    TExchangeTable& FileTable(int slot) { return file_[size_t(slot)]; }
    // The schedule's date as file and folder names carry it.
    QString DatePart() const;
    QString dateFormat = QLocale().dateFormat(QLocale::ShortFormat);

    // ---- Writing ----
    THrmExportOutcome WriteExportFile();

private:
    std::optional<QString> LeaveOwnPage() override;
    void readInto(int slot, const QString& sql, const QVariantMap& params);
    void readVersions();

    std::vector<THrmUnitRow> units_;
    int unit_ = 0;
    std::vector<THrmScheduleRow> schedules_;
    int scheduleRow_ = 0;
    std::vector<THrmVersionRow> versions_;
    std::array<TExchangeTable, kHrmSlots> file_;
};

}  // namespace tarvo::exchange
