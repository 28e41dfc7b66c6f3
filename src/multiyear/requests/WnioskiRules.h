#pragma once
// The rules of multi-year task requests that need no database: status and item-kind texts, the
// kind an item gets when it is saved, the financing grid of an item with its three editing
// rules, the year list, the totals panel, the state of the workflow buttons and the conflict
// message of an inclusion. The data module and the window only feed and paint them.

#include "multiyear/forecast/WpfCodes.h"
#include "platform/db/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

namespace tarvo::multiyear {

// Request statuses: those of forecast versions (open, 9 included, 10 archived, 11 rejected).
inline constexpr int wsIncluded = wsAdopted;

// The status as the list shows it ("otwarty", "zatwierdzony", ...; empty for an unknown status).
QString RequestStatusText(int status, bool approved, bool verified);

// The six status filter boxes ("robocze" ... "archiwalne") and whether one admits a request.
enum class TRequestFilter { Robocze, Zatwierdzone, Zweryfikowane, Przyjete, Odrzucone, Archiwalne };
bool FilterAdmits(TRequestFilter f, int status, bool approved, bool verified);

// Item kinds (STAT_KONTR) and their texts; an unknown code reads empty.
QString ItemKindText(const QString& code);

// The editing mode of an item: a new task, a new version of a current task, an existing item.
enum class TItemEditMode { NewTask = 0, NewVersion = 1, Existing = 2 };

// The columns of a task version compared to decide whether a proposal changes the task
// (TYP_WPF and ID_UE are not among them).
const QStringList& ComparedTaskColumns();
// Whether two task rows differ on a compared column (texts compared trimmed, rich texts as their
// plain text, numbers as numbers, empty equal to null).
bool TaskDiffers(const QVariantMap& proposal, const QVariantMap& current);

// The kind a saved item gets; empty when nothing changes.
QString ItemKindOnSave(TItemEditMode mode, const QString& storedKind, bool taskChanged, bool financingChanged);
// The refusal shown when the kind is empty ("Nie dokonano ..." / "Usunięto ...").
QString NoChangeMessage(TItemEditMode mode);

// The checks of the task editor in order; the first failing one's warning, or empty. A period
// ending before its start is refused as the projects and fund items refuse it.
inline const QString kPeriodReversed = QStringLiteral("Data od nie może być późniejsza niż data do!");
QString CheckProposal(const QVariantMap& proposal, bool wpfYear);

// One row of an item's financing grid.
struct TFinRow {
    int idZadania = 0;
    QString rok;
    int idZrfin = 0;
    QString kod, skrot, nazwa;
    Decimal plan{0, 4}, zw{0, 4}, zm{0, 4}, po{0, 4};
    QChar status;  // null loaded, 'Z' amounts changed, 'N' added
    Decimal change() const { return zw - zm; }
    bool changed() const { return !(zw == Decimal(0, 4)) || !(zm == Decimal(0, 4)); }
};

// A stored change (PB_WNIOSKI_WPI_ZF) as the grid reads it.
struct TFinChange {
    int idZadania = 0;
    QString rok;
    int idZf = 0;
    QString kod, skrot, nazwa;
    Decimal kwota{0, 4};
    QVariant stored;  // KWOTA as the database gave it: what a save of the grid compares with
};

// A stored change to delete.
struct TFinDelete {
    int idZadania = 0;
    int idZrfin = 0;
    QString rok;
};

// The three amounts of the change fields.
struct TFinAmounts {
    Decimal zw{0, 4}, zm{0, 4}, po{0, 4};
};
// Leaving "Zwiększenie:", "Zmniejszenie:" or "Plan po zmianie:" (an empty text reads 0).
TFinAmounts OnIncrease(const Decimal& plan, const QString& text);
TFinAmounts OnDecrease(const Decimal& plan, const QString& text);
TFinAmounts OnPlanAfter(const Decimal& plan, const QString& text);
// The same with the fields as they stand (`now`): a zero increase or decrease is none, so leaving
// a field that shows 0 keeps what its partner holds (tabbing through "Zmniejszenie:" after typing
// an increase keeps the increase); a non-zero one sets its partner to 0.
TFinAmounts OnIncrease(const TFinAmounts& now, const Decimal& plan, const QString& text);
TFinAmounts OnDecrease(const TFinAmounts& now, const Decimal& plan, const QString& text);

// "Ok" of the change fields: the plan of a year and source never goes below zero.
inline const QString kChangeNegative = QStringLiteral("Zwiększenie i zmniejszenie nie mogą być ujemne.");
inline const QString kDecreaseBeyondPlan =
    QStringLiteral("Zmniejszenie nie może być większe niż plan: plan po zmianie byłby ujemny.");
// The refusal, or empty.
QString CheckAmounts(const Decimal& plan, const TFinAmounts& a);
// "Ok" of the add fields with a negative "Kwota:".
inline const QString kSourceAmountNegative =
    QStringLiteral("Kwota dodawanego źródła finansowania nie może być ujemna: źródło nie ma planu w tym roku.");

// The grid of an item, ordered by year and source code, each year holding a source code once.
class TFinGrid {
public:
    void Clear() { rows_.clear(); }
    const std::vector<TFinRow>& Rows() const { return rows_; }
    int Find(const QString& rok, int idZrfin) const;
    // A plan row (PLAN = PLANPO = amount).
    void AddPlan(const TFinRow& row);
    // Merges a stored change into the row of its year and source, or adds a row with plan 0.
    void Merge(const TFinChange& change);
    // "Ok" of the change fields on row `i`.
    void SetAmounts(int i, const TFinAmounts& a);
    // "Ok" of the add fields; the warning when refused, else empty.
    QString AddSource(int idZadania, const QString& rok, int idZrfin, const QString& kod, const QString& skrot,
                      const QString& nazwa, const QString& amountText);
    // "Usuń zmianę" on row `i`: the stored change to delete (none for a row added since the rebuild).
    std::optional<TFinDelete> Remove(int i);
    // Whether "Usuń zmianę" applies to row `i` (added, or a stored change exists).
    bool CanRemove(int i, const std::vector<TFinChange>& stored) const;
    // Whether any row's plan after the change differs from its plan.
    bool HasChanges() const;

private:
    void sort();
    std::vector<TFinRow> rows_;
};

// The years offered by "Dodaj źródło": the years of the task's period from the budget year on.
QStringList FillYearList(int budgetYear, const QDate& od, const QDate& to);
// "Dodaj źródło" with a year the list does not offer (typed, or the period changed since): the
// refusal the limits window gives ("Przedział lat dla wybranego zadania: ..."), else empty. An
// empty year is left to the check of the required fields.
QString SourceYearRefusal(int budgetYear, const QDate& od, const QDate& to, const QString& rok);
// The years of the grid that a period leaves out while they hold a limit after the change (a plan
// row or a change not zero): a cut of the period would leave them behind in the plan.
QStringList YearsLeftOutsidePeriod(const std::vector<TFinRow>& rows, const QDate& od, const QDate& to);

// The totals panel of an item.
struct TTaskTotals {
    QString dataOd, dataDo;
    Decimal wartoscK{0, 4}, nakLatUbieglych{0, 4}, planowaneLimity{0, 4}, budzetRokBiezacy{0, 4}, lacznieKoszty{0, 4}, roznica{0, 4};
};
// The unit plans' amount of the budget year of one financing source code, and whether the task
// has a limit of that year for the code (as the plan stands, or as the request changes it).
struct TBudgetSource {
    QString kod;
    Decimal suma{0, 4};
    bool limited = false;
};
// "Budżet na rok bieżący" shows the unit plans' amounts whole; "Łączne koszty finansowe" counts
// each year once: the costs of the years before, the limits from the budget year on with the
// request's changes, and the unit plans' amounts only of the codes without a limit of the budget
// year (a limit of that year is the money the unit plans spend).
TTaskTotals ComputeTotals(bool hasItem, const QDate& od, const QDate& to, const Decimal& wartoscK, const Decimal& nakPoniesione,
                          const Decimal& planyL, const Decimal& zmiany, const std::vector<TBudgetSource>& budzet);
// "### ### ### ### ##0.00" of an amount.
QString FormatAmount(const Decimal& v);

// How a row of the request list is drawn: included requests bold; rejected red, archived
// purple, verified green, working (not approved) blue, approved the window text's colour. The
// current row keeps its colour on a light background of its own: white text on the selection
// colour hides which state it is in, and reads poorly.
struct TRgbColour {
    int r = 0, g = 0, b = 0;
    bool operator==(const TRgbColour&) const = default;
};
struct TRequestRowStyle {
    bool bold = false;
    std::optional<TRgbColour> foreground, background;
    bool operator==(const TRequestRowStyle&) const = default;
};
TRequestRowStyle RequestRowStyle(int status, bool approved, bool verified, bool current);

// The request the workflow buttons judge.
struct TRequestState {
    bool selected = false;
    int status = 0;
    bool approved = false;  // DATAZATW set
    bool verified = false;  // DATAWERYF set
    int idUchwaly = 0;      // 0: none
};
struct TWorkflowButtons {
    bool approve = false, verify = false, include = false, exclude = false, reject = false, archive = false;
    bool operator==(const TWorkflowButtons&) const = default;
};
TWorkflowButtons WorkflowButtons(const TRequestState& r, bool canWrite, int resolutionId, int resolutionStatus);

// Whether the request's items may be edited (open, not approved, write right).
inline bool ItemsEditable(const TRequestState& r, bool canWrite) { return canWrite && r.selected && r.status == wsOpen && !r.approved; }

// The refusal of an inclusion that touches tasks of requests already included: (NR_W, KOD_Z).
QString ConflictMessage(const std::vector<std::pair<QString, QString>>& rows);

// The plain text of a stored rich text (RTF) or of a plain one, trimmed.
QString PlainOf(const QVariant& text);

// What a text column of the editor stores after the rich-text control had it: the stored value
// while the control left it as it was (formatting and all), none when emptied, the plain text while
// a plain stored text was edited without formatting (lists and prints show names as they are stored),
// else the control's rich text.
QVariant TextToStore(const QVariant& stored, const QVariant& edited);

// The width of PB_ZADANIA.NAZWA; a formatted name is stored with its RTF and must fit too.
inline constexpr int kNazwaWidth = 250;

// A changed field of the editor: its column and the hint "Zmiana z:\n<baseline as shown>".
struct TMarkedField {
    QString column;
    QString hint;
    bool colour = true;  // RODZAJ and TYP_PG only make their caption bold
};
// `names` gives the shown text of a lookup column's value (programme, group, unit).
std::vector<TMarkedField> MarkChangedFields(const QVariantMap& proposal, const QVariantMap& baseline,
                                            const std::function<QString(const QString& column, const QVariant& value)>& names);

}  // namespace tarvo::multiyear
