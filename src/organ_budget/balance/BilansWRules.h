#pragma once
// The rules of the balance of requests that need no database: the chosen-id lists kept as text,
// the request states and their conditions, the levels of detail with the statements they
// compose, the balance arithmetic, the clipboard text and the print variables. Statements take
// every value as a parameter; only the program's own words go into their text.

#include "organ_budget/SqlLines.h"
#include "platform/db/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <array>
#include <optional>
#include <vector>

namespace tarvo::organ_budget {

// ---- chosen-id lists ----
// A list is empty or holds its ids each between commas (",3,11,"): one comma between neighbours.
void AddToIdList(QString& list, const QString& id);
// The first ",id," becomes ","; a list left as "," becomes empty.
void RemoveFromIdList(QString& list, const QString& id);
bool IsOnIdList(const QString& list, const QString& id);
// Without the outer commas ("3,11"); quoted: "'3','11'". Empty for an empty list. For display and
// the service panel only: statements bind the ids (IdListValues).
QString IdListToSql(const QString& list, bool quoted);
// The ids of a list, in list order.
QStringList IdListValues(const QString& list);
std::vector<int> IdListInts(const QString& list);
// Toggles an id: removed when on the list, else added.
void ToggleOnIdList(QString& list, const QString& id);

// ---- request states ----
// The state boxes under "Status wniosku", in the order their alternatives are joined.
enum TStanWniosku { swRoboczy, swZatwierdzony, swWyslany, swZweryfikowany, swPrzyjety, swArchiwalny, swOdrzucony, swCount };
struct TStanInfo {
    const char* caption;
    int status;
    const char* condition;  // after "(w.STATUS=<n>"
};
const TStanInfo& StanInfo(int stan);
// "and (<alternatives>) " of the ticked boxes, "and 0=1 " with none ticked.
QString StatusCondition(const std::array<bool, swCount>& ticked);
// C_STATUS of a request row.
QString RequestStateText(const QVariant& status, const QVariant& dataZatw, const QVariant& dataWeryf, const QVariant& dataWys);

// ---- levels of detail ----
enum TPoziom { pzDzial, pzRozdzial, pzGrupaPar, pzParagraf, pzZadanie, pzJednostka, pzZrodlo, pzCount };
using TPoziomy = std::array<bool, pzCount>;
// "Dział", "Rozdział", ...: the check boxes under "Szczegółowość".
QString PoziomCaption(int poziom);
// Defaults: section, chapter and paragraph on.
TPoziomy DefaultPoziomy();
// Active columns of the positions grid (0..7) from the levels: the paragraph gives 3 and 4.
std::array<bool, 8> ActiveColumns(const TPoziomy& poziomy);

// The flow choice "Przepływ:".
struct TPrzeplyw {
    const char* caption;
    const char* flow;
    const char* dictionary;
};
int PrzeplywCount();
const TPrzeplyw& Przeplyw(int index);

// The fifteen key and name columns of both balance queries, in order.
const QStringList& BilansColumns();
// The key columns a request line is matched with its plan line by: the eight codes of the levels
// and the task's own id (two tasks may share a code).
const QStringList& BilansKeyColumns();

// The two statements of a balance: the plan side and the request side with their parameters
// (DATA_U the resolution's date, PRZ the flow, ROKB and ID_UCHWALY the resolution's year and id,
// WJ_n the chosen request versions).
struct TBilansSql {
    TSqlLines plan, pozycje;
    QVariantMap planParams, pozycjeParams;
    bool operator==(const TBilansSql& o) const
    {
        return plan.Lines() == o.plan.Lines() && pozycje.Lines() == o.pozycje.Lines() && planParams == o.planParams &&
               pozycjeParams == o.pozycjeParams;
    }
};
struct TBilansInput {
    TPoziomy poziomy = DefaultPoziomy();
    int przeplyw = 0;  // index of the flow choice
    QDate dataU;
    QString rokb;
    int idUchwaly = 0;
    std::vector<int> wersje;  // chosen request versions
};
TBilansSql ComposeBilans(const TBilansInput& in);

// ---- balance arithmetic ----
struct TBilansFigures {
    tarvo::Decimal plan, zwiekszenie, zmniejszenie, planPo;
};
// From the plan line's amount (none: 0) and the requested signed change.
TBilansFigures BilansFigures(const std::optional<tarvo::Decimal>& plan, const tarvo::Decimal& wartosc);
// An amount as plain text for the clipboard: no grouping, a decimal comma, no trailing zeros.
QString PlainAmount(const tarvo::Decimal& d);

// ---- clipboard ----
// The header line of the active columns and the four amounts.
QString ClipboardHeader(const std::array<bool, 8>& active);
// One line: the active key values, then the four amounts.
QString ClipboardLine(const std::array<bool, 8>& active, const QStringList& keyValues, const TBilansFigures& f);

// ---- print ----
struct TBilansWPrintOptions {
    bool dataW = true;       // "Datę wydruku"
    bool nrS = true;         // "Numerację stron"
    bool kwotaGr = false;    // "Kwoty z groszami"
    QString rozmiarCz = QStringLiteral("8");
    QString titleText = QStringLiteral("Bilans wniosków");
    bool nazwy = false;      // "Nazwy zadania, jednostki budż.,  źródła fin."
};
// The value of a report variable (names without regard to case); false for a name it does not know.
bool BilansWVariable(const QString& name, const std::array<bool, 8>& active, const QString& przeplyw,
                     const TBilansWPrintOptions& options, const QString& rokb, QVariant& value);
// The layout carried by the window for a missing template.
QString BuiltInBilansWLayout();
// Clicks on the footer panel that arm the designer for the next print.
inline constexpr int kDesignerClicks = 6;

// ---- service panel ----
// The statement broken into lines before the first "from", "where", "group", "having" and "order".
QString ServiceSqlText(const QString& sql);

}  // namespace tarvo::organ_budget
