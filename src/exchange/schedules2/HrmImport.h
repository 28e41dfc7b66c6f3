#pragma once
// The schedule import wizard without widgets: the file read and checked against its kind before
// any value is taken (other kinds and a first-generation schedule refused with their texts, the
// budget year, the year's detail levels added on request and compared), the schedule's resolution
// matched among our adopted resolutions of the year or chosen by hand, the sender's unit
// identified, its tasks, financing sources and paragraph groups reconciled ("Hrm": paired task
// versions never overwritten, parents re-pointed only when pairing by code, no re-linking), and
// the storing: the unit's schedule of the file's date (and resolution) found or made, the file's
// version added as its newest with the others archived, its positions with our tasks, sources and
// groups, the memberships we lack.
//
// The version is stored by the unit schedules window's rules for the same change: an approved one
// asks the approval's right and, over another approved version, the window's question; archiving
// asks the archive's right and reaches working versions (and an approval taken over) only; data
// outside the unit's days are asked about.
//
// The whole run is the import runner's one transaction: it begins when the file is read (the
// detail levels it brings are its first writes) and commits only when the storing went through.
#include "exchange/codec/ExchangeTable.h"
#include "exchange/codec/HrmFile.h"
#include "exchange/wizard/ImportRunner.h"
#include "exchange/wizard/UnitPeriodCheck.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarvo::exchange {

inline const QString kHrmChooseFile = QStringLiteral("Wybierz plik do importu!");
inline const QString kHrmBadFormat = QStringLiteral("Niewłaściwy format danych w importowanym pliku");
inline const QString kHrmFirstGeneration = QStringLiteral(
    "Importowany plik zawiera harmonogram pierwszej generacji. Wybierz plik zawierający harmonogram drugiej generacji!");
inline const QString kHrmNoLevelsQuestion = QStringLiteral(
    "Brak zdefiniowanej podziałki klasfikacyjnej dla harmonogramów.\n\rCzy chcesz dodać podziałkę z importowanego pliku?");
inline const QString kHrmLevelsDiffer = QStringLiteral(
    "Uwaga!!! Podziałka kalasyfikacyjna harmonogramu w importowanym pliku \r\n różna od zdefiniowanej w programie!");
inline const QString kHrmResolutionsUnfinished = QStringLiteral(
    "Uzgadnianie uchwał nie zostało zakończone. Nie można kontynuować importu!");
inline const QString kHrmScheduleInsertError = QStringLiteral("Błąd podczas dodawania nagłowka harmonogramu");
inline const QString kHrmVersionInsertError = QStringLiteral("Błąd podczas dodawnia harmonogramu jednostkowego");
inline const QString kHrmPositionInsertError = QStringLiteral("Błąd podczas dodawnia  pozycji harmonogramu");
inline const QString kHrmImporting = QStringLiteral("Trwa Import...");
inline const QString kHrmImported = QStringLiteral("Zakończono");
inline const QString kHrmImportFailed = QStringLiteral("Bład Importu");
inline const QString kHrmNoResolutions = QStringLiteral("Brak zainicjowanych uchwał dla aktywnego okresu w systemie!");

// The refusal of a file of another budget year.
QString HrmOtherYearText(const QString& year);

enum THrmImportPage {
    kHrmImportIntro = 0,
    kHrmImportFile = 1,
    kHrmImportSchedule = 2,
    kHrmImportResolution = 3,
    kHrmImportSummary = 4,
    kHrmImportRun = 5,
};

// A resolution of the page "Wybór uchwały": the file's (with its paired mark) or ours.
using THrmResolutionRow = TResolutionRow;

class THrmImportController : public TImportRunner {
public:
    THrmImportController(core::TdtmMain& dm, core::TParamsPB& params, IReconcileUi& ui, QString login);
    ~THrmImportController() override;

    void Back() override;

    // ---- The file ----
    // Reads and checks the file; false when it is refused (its message shown, or none after "Nie").
    bool LoadImportFile(const QString& path);
    TExchangeTable& FileTable(int slot) { return file_[size_t(slot)]; }
    bool ResolutionSchedule() const { return resolutionSchedule_; }
    int SenderId() const { return senderId_; }
    QString VersionStatusText() const;
    QString dateFormat = QLocale().dateFormat(QLocale::ShortFormat);

    // ---- The resolution ----
    // True when our adopted resolution of the file's number, kind and type was found (the option
    // on); the file's resolutions become the list of the page, all unpaired.
    bool MatchResolution();
    const std::vector<THrmResolutionRow>& FileResolutions() const { return fileResolutions_; }
    const std::vector<THrmResolutionRow>& OwnResolutions() const { return ownResolutions_; }
    // The file's resolutions still to pair (the upper list).
    std::vector<THrmResolutionRow> UnpairedFileResolutions() const;
    // "Wybierz uchwałe ": the upper list's row `fileRow` paired with our row `ownRow`.
    void AssignResolution(int fileRow, int ownRow);
    // "Cofnij ".
    void UndoResolutions();
    int OwnResolution() const { return ownResolution_; }
    bool ResolutionPageShown() const { return resolutionPage_; }

    // ---- Reconciliation and storing ----
    bool ReconcileAll();
    QStringList SummaryLines() const override;
    // Stores schedule, version, positions and memberships; false with its message shown.
    bool ImportSchedule();
    // Called after each stored position (a test's point to stop a run).
    std::function<void(int position)> afterPosition;

private:
    std::optional<QString> ReadFile(const QString& path) override;
    bool NextOwnPage() override;
    int PageBeforeSummary() const override;
    bool Store() override;
    void ImportBegun() override;
    TImportWrites Writes() const override;
    void rollback();
    int addSchedule();
    int addVersion(int schedule);
    // Our schedule of the file's date (and resolution), 0 when there is none yet; and its versions
    // (locked to the end of the import when `lock`).
    int targetSchedule() const;
    std::vector<std::pair<int, int>> versionsOf(int schedule, bool lock) const;
    TImportWrites writesFor(int schedule, bool lock) const;
    int fileStatus() const;
    // The file's schedule outside the days of our unit.
    TOutsideUnitPeriod outsideUnitPeriod() const;
    QString fileYear() const;

    std::array<TExchangeTable, kHrmSlots> file_;
    int senderId_ = 0;
    bool resolutionSchedule_ = false;
    bool insertLevels_ = false;  // the user asked for the file's detail levels
    bool resolutionPage_ = false;
    std::vector<THrmResolutionRow> fileResolutions_, ownResolutions_;
    int ownResolution_ = 0;
};

}  // namespace tarvo::exchange
