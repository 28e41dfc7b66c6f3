#pragma once
// The rules of the EU project register and of a project's task limits, without a database: the
// checks before a project is written, the classification path of a project, which tasks the list
// shows, and what a change editor writes.

#include "core/signin/Rights.h"
#include "platform/db/Decimal.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tarvo::multiyear {

inline const QString kProjektNoKod = QStringLiteral("Należy wypełnić kod projektu!");
inline const QString kProjektNoKlas = QStringLiteral("Należy podać pozycję klasyfikacji funduszy strukturalnych!");
inline const QString kProjektDates = QStringLiteral("Data od nie może być późniejsza niż data do!");
// A project saved with a classification item or a category another desk deleted meanwhile.
inline const QString kProjektKlasGone =
    QStringLiteral("Wybrana pozycja klasyfikacji funduszy strukturalnych już nie istnieje (usunął ją inny użytkownik).");
inline const QString kProjektKategoriaGone = QStringLiteral("Wybrana kategoria interwencji już nie istnieje (usunął ją inny użytkownik).");
inline const QString kProjektOutsideProgramme =
    QStringLiteral("Czas realizacji projektu UE wykracza poza okres obowiązywania programu operacyjnego!\rCzy zapisać mimo to?");
// A planned limit and a cost incurred are amounts spent or allowed: never below zero (a limit
// lowered is a change resolution's decrease).
inline const QString kLimitNegative = QStringLiteral("Kwota limitu w polu \"Kwota:\" nie może być ujemna.");
inline const QString kIncurredNegative = QStringLiteral("Kwota nakładów w polu \"Kwota:\" nie może być ujemna.");
// A change is typed as a positive amount, each direction in its own field.
inline const QString kDecreaseNegative =
    QStringLiteral("Kwota w polu \"Zmniejszenie:\" nie może być ujemna. Zwiększenie należy wpisać w polu \"Zwiększenie:\".");
inline const QString kIncreaseNegative =
    QStringLiteral("Kwota w polu \"Zwiększenie:\" nie może być ujemna. Zmniejszenie należy wpisać w polu \"Zmniejszenie:\".");
inline const QString kLimitNotUnique = QStringLiteral("[Rok][Żródło finansowania] - Wartosc musi byc unikalna!");
inline const QString kNoResolutionInYear = QStringLiteral("Brak uchwał w bieżącym roku budżetowym.");
inline const QString kUeOpenFailed = QStringLiteral("Niepowodzenie przy otwieraniu tabel bazy danych. [dtmUE]");
inline const QString kUeReleaseFailed = QStringLiteral("Niepowodzenie przy zwalnianiu zasobów modułu. [dtmUE]");

// ---- A project before it is written ----
struct TProjektUE {
    QString kod;
    bool hasKlas = false;
    QDate dataOd, dataDo;
};
// The period of the project's classification position, when it is found.
struct TKlasPeriod {
    QDate dataOd, dataDo;
};
enum class TProjektCheck { Ok, Refused, AskOutside };
struct TProjektVerdict {
    TProjektCheck check = TProjektCheck::Ok;
    QString message;  // the refusal or the question
};
// In this order: no code, no position, empty dates filled (1 January of `budgetYear`,
// 2080-12-31), end before start refused, a period reaching outside the position's asks.
TProjektVerdict CheckProjektUE(TProjektUE& p, int budgetYear, const std::optional<TKlasPeriod>& klas);

// ---- The classification path of a project ----
struct TKlasStep {
    int id = 0;
    int poziom = 0;
    int parent = 0;
    int idPoziom = 0;
    QString kod;
};
// From `id` up through the parents while the id is not 0 and is found; stops at an id met
// before (a cycle in the stored tree).
std::vector<TKlasStep> KlasPath(int id, const std::function<std::optional<TKlasStep>(int id)>& find);

// ---- The task list ----
struct TTaskFilter {
    int budgetYear = 0;
    bool onlyBudgetYear = false;    // "Tylko bieżący rok budżetowy"
    std::optional<int> chosenUnit;  // "Wybrana": that unit; "Wszystkie": none
    int project = 0;                // the selected project's ID_UE
    core::TUnitListScope unitScope = core::TUnitListScope::Every;  // the units the user's list offers
    std::function<int(int unit)> unitRight;  // the user's level on a unit (1 none, 3 read, 5 write)
};
struct TUeTaskRow {
    int unit = 0;
    int project = 0;
    QDate dataOd, dataDo;
};
bool TaskShown(const TTaskFilter& f, const TUeTaskRow& t);

// ---- The change editors of a limit row ----
enum class TUeChangeEditor { Decrease, Increase, After };
// The amount a value typed in an editor writes: −V, V, or V less the amount before.
Decimal ChangeAmount(TUeChangeEditor editor, const Decimal& typed, const Decimal& before);
// A row of the current resolution is edited; a placeholder (a year and source with amounts only
// under earlier resolutions) gets a new 'Z' row of the current resolution.
enum class TChangeWrite { EditRow, AppendRow };
TChangeWrite ChangeWriteFor(int rowResolution, int currentResolution);
// The kind of a new limit row: 'P' under a plan resolution ("PB"), 'Z' under a change.
QString NewLimitKind(const QString& typSpr);

// ---- The unit plan version a copy takes ----
struct TPlanVersion {
    int idSpraw = 0;
    int unit = 0;
    int wersja = 0;
    int status = 0;  // 9 adopted, 0 final, 1 working, 10 archived
};
// Per unit one version: adopted, else final, else the highest working; never an archived one.
std::vector<int> CopiedPlanVersions(const std::vector<TPlanVersion>& versions);

// "ostateczna", "robocza", "uchwalona", "robocza archiwalna", else empty.
QString PlanStatusText(int status);

}  // namespace tarvo::multiyear
