#pragma once
// The rules of the multi-year expenditure limits: the four levels that nest (a unit, a WPF type
// of the unit, the unit's tasks of that type or, for the type "umowy", its contracts), the
// coupling of the editors of a limit change, the year checks and the consistency checks of a save.
// A limit of a year is stored as signed changes, one per resolution; "Plan" is what the adopted
// resolutions before the current one give, the change is the current resolution's.

#include "platform/db/Decimal.h"

#include <QDate>
#include <QString>
#include <optional>

namespace tarvo::multiyear {

enum class TLimitLevel { Unit, Type, Task, Contract };

// The texts of the window and its checks.
inline const QString kLimitBadInput = QStringLiteral("Nieprawidłowo wprowadzone dane !");
// The editor a refused save points at; the message names it after the text above.
enum class TLimitField { None, Year, Increase, Decrease };
QString LimitBadInput(TLimitField field);
inline const QString kLimitDuplicate = QStringLiteral("Limit na podany rok jest już rozpisany.");
inline const QString kLimitSaveFailed = QStringLiteral("Wystąpił błąd w czasie zapisywania danych do bazy !");
inline const QString kLimitSaveFailedCaption = QStringLiteral("Błąd zapisu");
inline const QString kLimitInfoCaption = QStringLiteral("Info");
inline const QString kLimitNewMode = QStringLiteral("Nowy limit");
inline const QString kLimitChangeMode = QStringLiteral("Zmiana limitu");
// Closing the window (Escape, the title bar, "Zamknij") while a limit is being edited.
inline const QString kLimitEditing = QStringLiteral("Limit jest w stanie edycji. Aby wyjść zapisz lub anuluj zmiany.");
// The code of the WPF type whose limits are set per contract.
inline const QString kContractsTypeCode = QStringLiteral("umowy");

// An amount as the messages write it: whole units, blanks between thousands, no currency sign.
QString LimitAmountText(const Decimal& amount);
// A typed amount ("1 200", "-50,5"); nothing for an empty or unreadable text.
std::optional<Decimal> ParseLimitAmount(const QString& text);

// The four amount editors of the panel as texts.
struct TLimitTexts {
    QString plan, zw, zm, po;
};
enum class TLimitEditor { Increase, Decrease, After };
// Leaving "Zwiększenie" or "Zmniejszenie": "Po zmianie" becomes plan + increase - decrease.
// Leaving "Po zmianie": above the plan the difference is the increase, else the decrease. An
// unreadable text leaves the others as they are.
void LimitEditorLeft(TLimitEditor editor, TLimitTexts& t);
// A digit typed into an editor resets its partners: into "Po zmianie" the increase and decrease
// become "0"; into either of them the other becomes "0" and "Po zmianie" the plan's text.
void LimitDigitTyped(TLimitEditor editor, TLimitTexts& t);

// The year check of a save; the message when it fails. Units and types take 1900 to 2080; a task
// or a contract the years of its dates.
std::optional<QString> LimitYearRefusal(TLimitLevel level, const QString& yearText, const QDate& from = {}, const QDate& to = {});

// What the consistency checks of a save read, all as at the current resolution (the adopted
// resolutions before it and itself), for the entity's year.
struct TLimitCheck {
    TLimitLevel level = TLimitLevel::Unit;
    Decimal plan{0, 2};    // the entity's limit before the current resolution ("Plan")
    Decimal stored{0, 2};  // C: the change the current resolution has stored already (0: none)
    Decimal change{0, 2};  // D: the change being saved
    // A unit: its types' limits; a type: its tasks' limits (of the unit and the type). Nothing when
    // there are none.
    std::optional<Decimal> below;
    // A type: the limits of the unit's types; a task: of the unit's tasks of the type; a contract:
    // the contract's own. Nothing when there are none: counted as 0.
    std::optional<Decimal> same;
    // The limit of the level above (a type: its unit's; a task or a contract: its type's) when
    // the level above has one for the year; without it nothing is compared with it.
    std::optional<Decimal> above;
};
// The first failing check's message, or nothing.
std::optional<QString> LimitConsistencyRefusal(const TLimitCheck& c);

}  // namespace tarvo::multiyear
