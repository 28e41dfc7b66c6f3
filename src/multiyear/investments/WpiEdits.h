#pragma once
// The writes of the investment plan window: costs incurred (rows of kind U), the yearly limits by
// source (R's signed change row of kind P, a line moved to another year or source under R, the
// delete of R's change of a line) and the paragraph-group split (R's row of PB_GRPAR_WPF). Each
// save and delete is one transaction of the module's connection, committed before the datasets
// that show it are read again; a refusal or a database error rolls it back whole and is told to the user through the
// dialog service (uniqueness and lock conflicts with their shared texts). Every value is bound.
// An edit or delete writes over the rows as the page's datasets read them (qryNakPoniesione,
// qryZmianyL, qryGrParZmiany with their stored amounts), through data::LoadedRows: a row another
// desk changed, removed or added since is not written over; the save is refused with the
// changed-rows message and the line stays in edit.

#include "multiyear/investments/dtmWPI.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace tarvo::multiyear {

inline const QString kWpiMissingSource = QStringLiteral("[Rok][Żródło finansowania] - Wartości muszą być podane !");
inline const QString kWpiNotUnique = QStringLiteral("[Rok][Żródło finansowania] - Wartosc musi byc unikalna!");
inline const QString kWpiMissingGroup = QStringLiteral("[Rok][Grupa paragrafów] - Wartości muszą być podane !");
inline const QString kWpiBadDate = QStringLiteral("Źle wprowadzona data !");
inline const QString kWpiNotANumber = QStringLiteral("Wpisana wartość nie jest liczbą.");
inline const QString kWpiDeleteQuestion = QStringLiteral("Czy na pewno usunąć tę pozycję z tabeli?");
inline const QString kWpiLimitNotChanged = QStringLiteral(
    "Bieżąca uchwała nie zmienia limitu tego roku i źródła finansowania: nie ma czego usunąć.\n"
    "Limity ustalone wcześniejszymi uchwałami zmienia się zmniejszeniem w bieżącej uchwale.");
inline const QString kWpiGroupNotChanged = QStringLiteral(
    "Bieżąca uchwała nie zmienia kwoty tego roku i grupy paragrafów: nie ma czego usunąć.\n"
    "Kwoty ustalone wcześniejszymi uchwałami zmienia się zmniejszeniem w bieżącej uchwale.");

enum class TWpiSave { Saved, Refused, NotConfirmed, Failed };

// A costs row as the grid holds it. An empty amount is stored as 0, a negative one as 0.
struct TCostRow {
    QString rok;
    int idZf = 0;
    std::optional<Decimal> kwota;
    QDate data;
    QString rokb;  // of an existing row; a new row takes the budget year
};
// `old` is the row before the edit, none for a new row.
TWpiSave SaveCost(TdtmWPI& m, int idZadania, const std::optional<TCostRow>& old, const TCostRow& now);
TWpiSave DeleteCost(TdtmWPI& m, int idZadania, const TCostRow& row);

// A limits line: its year and source and the increase and decrease R makes.
struct TLimitLine {
    QString rok;
    int idZf = 0;
    Decimal zw = Decimal(0, 2), zm = Decimal(0, 2);
};
// An edit (with `old`) stores R's change of the line. A line moved to another year or source moves
// under R: R's row of the old line takes back what the earlier resolutions gave it (the old line
// then stands at 0 after R), and R's row of the new line holds that with R's change; the earlier
// resolutions' rows stay as they were decided. A new line (without `old`) stores R's change even
// when it is 0.
TWpiSave SaveLimit(TdtmWPI& m, int idZadania, const std::optional<TLimitLine>& old, const TLimitLine& now);
// Removes R's change of the line (after the question); the other resolutions' rows stay, so the
// line shows again what stood before R. A line R does not change is told so and nothing is asked.
TWpiSave DeleteLimit(TdtmWPI& m, int idZadania, const QString& rok, int idZf);

struct TGroupLine {
    QString rok;
    int idGrpar = 0;
    Decimal zw = Decimal(0, 2), zm = Decimal(0, 2);
};
// Stores R's change of the line. An edit of a line (`old`) moved to another year or group moves
// the line's amount under R as a limits line moves; where R already changes the new year and
// group, the moved amount is added to that change.
TWpiSave SaveGroup(TdtmWPI& m, int idZadania, const TGroupLine& line, const std::optional<TGroupLine>& old = std::nullopt);
// Likewise for R's row of the group split.
TWpiSave DeleteGroup(TdtmWPI& m, int idZadania, const QString& rok, int idGrpar);

// Re-reads what a save shows, the current task staying current.
void RefreshCosts(TdtmWPI& m);
void RefreshLimits(TdtmWPI& m);
void RefreshGroups(TdtmWPI& m);

// "Porównaj z limitami" over the yearly grids of the two pages; the years found, and the message
// shown.
QStringList CompareGroupsWithLimits(TdtmWPI& m);
void ShowComparison(TdtmWPI& m);

}  // namespace tarvo::multiyear
