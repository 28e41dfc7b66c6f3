#pragma once
// The first-generation schedule export wizard without widgets. The current resolution fixes the
// mode: a budget resolution (PODTYP 0, 7, 9) sends every adopted schedule version of the unit's
// plans linked to the organ plan of the resolution; any other sends the one version the user
// picks among the unit's versions (not archived) for its plan of the resolution. "Wszystkie
// Uchwalone " (budget mode only) writes one file per unit that has a schedule of a linked plan.
//
// The file: the header with the resolution, its type and the classification scale (CONF 'HKlB'),
// the unit (read by its id, valid on the export day or not) with this installation's sender id,
// the tasks of the lines' plan positions valid at the later of the resolution's date and 1 January
// of its year with their parents, the resolutions, the versions, their lines and the plan
// positions of those lines. Nothing at the sender changes (no sent mark). Every statement is
// bound; every name part built from data is sanitised and every path checked to stay inside the
// exchange folder.
#include "exchange/codec/ExchangeTable.h"
#include "exchange/codec/Hrm0File.h"
#include "exchange/wizard/ExportRunner.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace tarvo::exchange {

inline const QString kHrm0ExportError = QStringLiteral("Błąd podczas eksportu");
inline const QString kHrm0Exporting = QStringLiteral("Trwa eksport...");
inline const QString kHrm0Exported = QStringLiteral("Zakończono eksport");
inline const QString kHrm0ExportFailed = QStringLiteral("Błąd eksportu");
inline const QString kHrm0AllUnits = QStringLiteral("Wszystkie Uchwalone ");
inline const QString kHrm0ChosenUnit = QStringLiteral("Wybrana Jednostka");

enum THrm0ExportPage { kHrm0PageIntro = 0, kHrm0PageChoice = 1, kHrm0PageSummary = 2, kHrm0PageExport = 3 };
enum class THrm0ExportScope { ChosenUnit, AllAdopted };

// A first-generation version's status in words ("ostateczny", "roboczy", "zatwierdzony",
// "archiwalny"; empty for other codes).
QString Hrm0StatusText(int status);

struct THrm0Unit {
    int id = 0;
    QString kod, nazwa;
};

// A schedule version as the list holds it, with its values by "HARMONOGRAM JEDNOST" field name.
struct THrm0VersionRow {
    int idHarm = 0;
    int wersja = 0;
    int status = 0;
    QDate datarozp, datazatw;
    QVariantMap values;
    QString StatusText() const { return Hrm0StatusText(status); }
};

// The current resolution as the export reads it once.
struct THrm0Resolution {
    int id = 0;
    int podtyp = 0;
    QString typspr, nrU, rokb, typText;
    QDate dataU;
};

struct THrm0ExportOutcome {
    bool cancelled = false;
    QStringList written;
    QStringList failures;  // one line per unit: code and reason
    TTransferResult transfer;
    bool Ok() const { return failures.isEmpty(); }
};

class THrm0ExportController : public TExportRunner, public TExportPages {
public:
    THrm0ExportController(core::TdtmMain& dm, core::TParamsPB& params);

    // Opening: the current resolution and its mode, the units valid today, the first unit's versions.
    void Open(const QDate& today = QDate::currentDate());
    bool BudgetMode() const { return budgetMode_; }
    const THrm0Resolution& Resolution() const { return resolution_; }

    // ---- Choices ----
    const std::vector<THrm0Unit>& Units() const { return units_; }
    // Chooses the unit and reopens its versions.
    void ChooseUnit(int idJb);
    int ChosenUnit() const { return chosenUnit_; }
    const std::vector<THrm0VersionRow>& Versions() const { return versions_; }
    int versionRow = 0;  // the version grid's current row (version mode)
    const THrm0VersionRow* ChosenVersion() const;
    // "Wszystkie Uchwalone " is offered in budget mode only.
    void ChooseScope(THrm0ExportScope scope);
    THrm0ExportScope Scope() const { return scope_; }
    // Every unit with a schedule version of a plan linked to the organ plan of the resolution.
    std::vector<THrm0Unit> AdoptedUnits() const;
    QStringList SummaryLines() const override;

    // ---- The file ----
    void FillHeader(const QDateTime& now);
    // Datasets 1-7 and the header's unit and status for one unit; throws db::DbError.
    void FillExportTables(int idJb);
    TExchangeTable& FileTable(int slot) { return file_[size_t(slot)]; }
    QString dateFormat = QLocale().dateFormat(QLocale::ShortFormat);

    // ---- Writing ----
    std::function<void(const THrm0Unit&)> BeforeUnit;  // tests make a unit fail here
    THrm0ExportOutcome WriteExportFile();

private:
    std::optional<QString> LeaveOwnPage() override;
    void openVersions(int idJb, bool budget);
    void readInto(int slot, const QString& sql, const QVariantMap& params);
    THrm0Unit unitOf(int idJb) const;
    QString dateText(const QDate& d) const;
    QString versionDate() const;

    bool budgetMode_ = false;
    THrm0Resolution resolution_;
    int hklb_ = 0;
    QDate today_;
    std::vector<THrm0Unit> units_;
    int chosenUnit_ = 0;
    std::vector<THrm0VersionRow> versions_;
    int lastVersion_ = -1;  // the row whose date names the file
    THrm0ExportScope scope_ = THrm0ExportScope::ChosenUnit;
    std::array<TExchangeTable, kHrm0Slots> file_;
};

}  // namespace tarvo::exchange
