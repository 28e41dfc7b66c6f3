#pragma once
// The plan export wizard without widgets: its six pages and the way between them, the plan list
// of the current resolution (four bound statements by subtype and scope, archived versions left
// out), the organ versions and the Bestia data page, the summary, and the writing: one "bud" file
// per unit into the exchange tree (and the job list, then one run of the transfer program for the
// files actually written), or the organ's Bestia documents.
//
// Every unit that fails is named in the outcome, whatever the scope; "Wyeksportowano!" only when
// every file was written, and only for "Wszystkie plany" without the transfer (a chosen plan went
// where the user saved it, the transfer program reports its own run). Files are written whole or
// not at all; every path built from data stays inside its folder.

#include "exchange/bestia/BestiaPlan.h"
#include "exchange/plan/PlanExportBuilder.h"
#include "exchange/transfer/TransferRunner.h"
#include "exchange/wizard/ExportRunner.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QProcess;

namespace tarvo::core {
class TdtmMain;
class TParamsPB;
}  // namespace tarvo::core

namespace tarvo::exchange {

enum TExportPage { kPageIntro = 0, kPagePeriod = 1, kPagePlans = 2, kPageOrganPlans = 3, kPageBestia = 4, kPageSummary = 5 };
enum class TExportTab { Unit, Organ };
enum class TOrganUnits { All, ChosenTypes, ChosenUnits };

// Status text of plan and organ versions: 0 "ostateczna", 1 "robocza", 9 "uchwalona", 10
// "robocza archiwalna"; nothing for others.
QString PlanVersionStatusText(int status);
// The page captions.
QString ExportPageCaption(int page);

struct TPlanListRow {
    bool ticked = false;
    QString kodJb;
    int idspraw = 0;
    QString nazwa;
    QString rok;
    int status = 0;
    int wersja = 0;
    QString typJb;
    QDateTime datarozp, datazatw;
    QString uwagi;
    int idJb = 0;
    QString StatusStr() const { return PlanVersionStatusText(status); }
};

struct TOrganVersionRow {
    int idspraw = 0;
    int wersja = 0;
    int status = 0;
    QDateTime datarozp, datazatw;
};

struct TExportUnit {
    int idJb = 0;
    QString kodJb;
    QString nazwa;
    QString typJb;
    QString regon, regon2, wk, pk, gk, gt, pt;
    QString kodBestia;
};

// The current resolution as the wizard shows and names it.
struct TExportResolution {
    int id = 0;
    QString rokb;
    int status = 0;
    QString typspr;
    int podtyp = 0;
    QDate dataU, dataUOd;
    QString nrU;
    QString trescU;
    QString typText;  // s_TYP: "Plan - …"
    bool Budget() const { return podtyp == 0; }
};

struct TExportOutcome {
    bool cancelled = false;      // a save dialog was cancelled
    bool keepOpen = false;       // the window stays open (a cancelled save of the chosen plan)
    QStringList written;         // files written
    QStringList failures;        // one line per unit: code and reason
    TTransferResult transfer;    // the run of the transfer program (ran false: none)
    bool announceDone = false;   // a success is told ("Tryb eksportu" "Wszystkie plany", transfer off)
    bool Ok() const { return failures.isEmpty() && !written.isEmpty(); }
    // "Błąd przy eksporcie do pliku!" with the failures; "Wyeksportowano!" when the success is
    // told; empty otherwise (a cancel, a success not told).
    QString Message() const;
};

inline const QString kExported = QStringLiteral("Wyeksportowano!");
inline const QString kExportFailed = QStringLiteral("Błąd przy eksporcie do pliku!");
// Why "Dalej" keeps the plan list's page.
inline const QString kNoPlanTicked = QStringLiteral("Nie zaznaczono żadnego planu do eksportu. Zaznacz na liście co najmniej jeden plan.");
inline const QString kNoPlansOfUnit = QStringLiteral("Wybrana jednostka nie ma w bieżącej uchwale planu do eksportu. Wróć i wybierz inną jednostkę.");
inline const QString kNoPlansOfResolution = QStringLiteral("W bieżącej uchwale nie ma planów jednostek do eksportu.");
inline const QString kPlanSaveTitle = QStringLiteral("Eksport wybranego planu do pliku");
// An organ version whose unit plans changed since it was computed is not written. %1 its number,
// %2 the unit versions, one a line.
inline const QString kBestiaStaleLinks = QStringLiteral(
    "Wersja %1 planu organu została policzona z wersji planów jednostek, które nie są już ich wersjami ostatecznymi lub są archiwalne:\n%2\n"
    "Dokument nie został zapisany: plan organu należy policzyć ponownie.");
inline const QString kBestiaSaveTitle = QStringLiteral("Eksport wybranego załącznika w formacie programu B@stia");

class TPlanExportController : public TExportRunner {
public:
    TPlanExportController(core::TdtmMain& dm, core::TParamsPB& params, QString login);

    // Opening: the valid units, types, unit list, the resolution, the header's first unit, the
    // transfer switch and the Bestia task setting.
    void Open();

    // ---- Pages ----
    int Page() const { return page_; }
    // On the last page nothing moves (the window writes); false when the page stays, and then
    // Refusal() says what is missing (or nothing, where the page has no more to say).
    bool Next();
    const QString& Refusal() const { return refusal_; }
    void Back();
    bool LastPage() const { return page_ == kPageSummary; }

    // ---- Choices ----
    void SetTab(TExportTab tab);
    TExportTab Tab() const { return tab_; }
    bool BestiaKind() const { return tab_ == TExportTab::Organ; }
    bool allPlans = false;      // "Tryb eksportu": "Wszystkie plany" / "Wybrany plan"
    int headerJb = 0;           // the unit chosen for "Wybrany plan"
    TOrganUnits organUnits = TOrganUnits::All;
    void SetOrganUnits(TOrganUnits u) { organUnits = u; chosen.clear(); }
    QStringList chosen;         // chosen types, or unit codes with "Wybrane jednostki"
    bool typesChosen = false;   // "Typy jednostek" "Wybrane"
    void ToggleChosen(const QString& code);
    QString gridCurrent;        // the code of the grid's current row (used when none chosen)
    int organRow = 0;           // current row of the organ versions
    int planRow = 0;            // current row of the plan list

    // ---- Data ----
    const TExportResolution& Resolution() const { return resolution_; }
    const std::vector<TExportUnit>& ValidUnits() const { return validUnits_; }
    const std::vector<TExportUnit>& AllUnits() const { return allUnits_; }
    const QStringList& UnitTypes() const { return unitTypes_; }
    std::vector<TPlanListRow> planList;
    const std::vector<TOrganVersionRow>& OrganVersions() const { return organVersions_; }
    const TOrganIdentity& Organ() const { return organ_; }
    TBestiaPage bestiaPage;
    bool ekspZadBestia = false;

    // Builds the plan list for the current choices (page 1's "Dalej").
    void BuildPlanList();
    // "Zaznacz"/"Odznacz": every row, or with the chosen types only theirs.
    void TickAll(bool tick);
    // The chosen versions (L), in the list's order.
    std::vector<int> ChosenVersions() const;

    QStringList SummaryLines() const;

    // ---- Writing ----
    // Called before each unit's file is prepared (tests make a unit fail here).
    std::function<void(const TExportUnit&)> BeforeUnit;
    TExportOutcome WriteExportFiles();

private:
    TExportOutcome writeUnitFiles();
    TExportOutcome writeBestia();
    void openOrganTab();
    // Fills, copies and saves one unit's file; the reason when it fails.
    std::optional<QString> writeUnitFile(const TExportUnit& unit, const std::vector<int>& versions, const QString& path);
    std::vector<TExportUnit> readUnits(const QString& sql, const QVariantMap& params) const;
    QString typeText() const { return resolution_.typText; }

    QString login_;
    QString refusal_;
    int page_ = kPageIntro;
    TExportTab tab_ = TExportTab::Unit;
    TExportResolution resolution_;
    QDateTime opened_;  // the plan header's DataWykonania
    std::vector<TExportUnit> validUnits_;
    std::vector<TExportUnit> allUnits_;
    QStringList unitTypes_;
    std::vector<TOrganVersionRow> organVersions_;
    TOrganIdentity organ_;
};

}  // namespace tarvo::exchange
