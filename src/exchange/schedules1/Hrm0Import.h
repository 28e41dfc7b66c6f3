#pragma once
// The first-generation schedule import wizard without widgets. The file is read and checked
// against its kind before any value is taken (another document kind, a second-generation file, a
// file of another year, a classification scale other than this installation's are refused); the
// file's resolutions are matched with the own adopted resolutions of the year (by number, type and
// subtype, or by hand); the sender's unit is identified and its tasks reconciled ("Hrm0"); each
// file version then lands as a new version (numbered after the plan's versions) on the own
// adopted plan of the unit and the resolution, its lines matched position by position (flow,
// classification and the paired task; a line without an own position is left out).
//
// A file whose header resolution has subtype 0, 7 or 9 carries every adopted version of a budget
// resolution (several versions, nothing archived); any other carries one version, which, final or
// adopted, archives every other version of the unit's plans of the resolution.
//
// A version is stored by the rules of the unit schedules window and the organ's adoption for the
// same change: an approval date asks the approval's right, an adopted version the adoption's,
// archiving the archive's; no version of a resolution whose schedules the organ adopted changes;
// a version that lowers a month below what approved transfers paid in it is refused; amounts in
// months outside the unit's days are asked about.
//
// The whole run is the import runner's one transaction: it begins with the reconciliation and
// commits only when every version and line of the file was stored.
#include "exchange/codec/ExchangeTable.h"
#include "exchange/codec/Hrm0File.h"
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

namespace tarvo::db {
class Statement;
}

namespace tarvo::exchange {

inline const QString kHrm0ChooseFile = QStringLiteral("Wybierz plik do importu!");
inline const QString kHrm0BadFormat = QStringLiteral("Niewłaściwy format danych w importowanym pliku");
inline const QString kHrm0SecondGeneration = QStringLiteral(
    "Importowany plik zawiera harmonogram drugiej generacji. Wybierz plik zawierający harmonogram pierwszej generacji!");
inline const QString kHrm0NoResolutions = QStringLiteral("Brak zainicjowanych uchwał dla aktywnego okresu w systemie!");
inline const QString kHrm0NoAdoptedPlan =
    QStringLiteral("Brak uchwalonej wersji planu budżetowego dla której można zaimportować harmonogram!");
inline const QString kHrm0PairingUnfinished =
    QStringLiteral("Uzgadnianie uchwał nie zostało zakończone. Nie można kontynuować importu!");
inline const QString kHrm0VersionInsertError = QStringLiteral("Błąd podczas dodawnia harmonogramu jednostkowego");
inline const QString kHrm0LineInsertError = QStringLiteral("Błąd podczas dodawnia  pozycji harmonogramu");
inline const QString kHrm0Importing = QStringLiteral("Trwa Import...");
inline const QString kHrm0Imported = QStringLiteral("Zakończono");
inline const QString kHrm0ImportFailed = QStringLiteral("Bład Importu");

// The classification scale's name in the scale message; "nieznana (<n>)" outside 0..6.
QString Hrm0ScaleName(int hklb);
// The refusal of a file whose scale differs from ours.
QString Hrm0ScaleMessage(int own, int file);
// The refusal of a file of another budget year.
QString Hrm0WrongYearText(const QString& year);

enum THrm0ImportPage {
    kHrm0ImportIntro = 0,
    kHrm0ImportFile = 1,
    kHrm0ImportSchedule = 2,
    kHrm0ImportResolutions = 3,
    kHrm0ImportSummary = 4,
    kHrm0ImportRun = 5,
};

// A resolution as page 4 lists it (the file's or the own).
using THrm0ResolutionRow = TResolutionRow;

class THrm0ImportController : public TImportRunner {
public:
    THrm0ImportController(core::TdtmMain& dm, core::TParamsPB& params, IReconcileUi& ui, QString login);
    ~THrm0ImportController() override;

    // ---- The file ----
    // Reads and checks the file; the refusal's text, or nothing when it may be imported.
    std::optional<QString> LoadImportFile(const QString& path);
    bool SeveralVersions() const { return several_; }
    TExchangeTable& FileTable(int slot) { return file_[size_t(slot)]; }
    QStringList SummaryLines() const override;

    // ---- Resolutions (page 4) ----
    bool MatchResolutions();
    // The file's resolutions still unpaired, and the own adopted resolutions of the year.
    std::vector<THrm0ResolutionRow> OpenFileResolutions() const;
    const std::vector<THrm0ResolutionRow>& OwnResolutions() const { return ownResolutions_; }
    // "Przypisz Uchwałę -->": pairs the file resolution (by id) with the own one; acts only with
    // at least two own resolutions and while a file resolution is unpaired.
    void Assign(int fileResolution, int ownResolution);
    // "Cofnij ": every pair made on the page withdrawn.
    void Undo();
    int ownChoice = 0;  // the own grid's selected resolution (one-version files)
    int OwnResolution() const { return ownResolution_; }

    // ---- The steps ----
    bool ReconcileAll();
    int IdentifySenderUnit(int senderId);
    bool ReconcileTasks(int senderId);
    bool ImportSchedule();
    int AddVersion(int ownPlan, int fileVersionRow);
    void ArchiveOtherVersions(int idHarm, int plan);
    bool InsertPosition(int idHarm, int ownIdd, int lineRow);

    // Called after each stored line (a test's point to stop a run).
    std::function<void(int line)> afterLine;

private:
    std::optional<QString> ReadFile(const QString& path) override;
    bool NextOwnPage() override;
    int PageBeforeSummary() const override;
    void UndoPairs() override;
    bool Store() override;
    void StoreEnded() override;
    TImportWrites Writes() const override;
    void endTransaction(bool commit);
    // The own resolutions the file's versions land under (one-version files: ours).
    std::vector<int> targetResolutions() const;
    // The refusal of a resolution whose schedules the organ adopted; empty when none is.
    QString closedResolution() const;
    bool archivesOthers() const;
    TOutsideUnitPeriod outsideUnitPeriod() const;
    int senderOfFile() const;
    QString fileYear() const;
    int headerResolution() const;
    bool pairPlans();

    std::array<TExchangeTable, kHrm0Slots> file_;
    bool several_ = false;
    bool page4_ = false;  // page 4 comes after page 3
    std::vector<THrm0ResolutionRow> fileResolutions_, ownResolutions_;
    std::vector<std::pair<int, int>> resolutionPairs_;  // file ID_UCHWALY -> own
    QHash<int, int> planPairs_;                         // file ID_BUDZET_J -> own IDSPRAW
    int ownResolution_ = 0;
    int ownPlan_ = 0;  // one-version files
    std::unique_ptr<db::Statement> insert_;  // the line insert, prepared once a run
    std::vector<int> lineFields_;            // the file field of each of its parameters
};

}  // namespace tarvo::exchange
