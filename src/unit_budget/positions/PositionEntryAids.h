#pragma once
// The entry aids of the position pages as plain functions: the section rule of the chapter
// picker, the fourth digit, the last-year percentage, the ±1 scroll bar, which pickers a flow
// shows, the keys of the pages and the order of the financing-source dictionary. The window
// binds its widgets to these; tests drive them on memory tables.

#include "platform/db/Decimal.h"

#include <QString>
#include <Qt>
#include <optional>

namespace tarvo::data {
class DataSet;
}

namespace tarvo::unit_budget {

// The section rule: while `positions` is edited or inserted, DZIAL takes `section`; when its
// chapter does not begin with the section, the chapter list is narrowed to the section (its
// filter reads `chapterSection`) and the position takes the first chapter there. True when the
// chapter changed (the focus goes to the chapter picker).
bool ApplySectionRule(data::DataSet& positions, data::DataSet& chapters, QString& chapterSection, const QString& section);

// Entering a fourth-digit picker: an edited row without a fourth digit takes "0".
void FourthDigitEntered(data::DataSet& positions);

// The last-year percentage box: shown with the row's 8_10 in the plan-values layout when the
// row's PlanUb is not 0; hidden otherwise.
std::optional<double> PercentBoxValue(const data::DataSet& positions, bool changeLayout);
// A percentage typed in the box: PLAN := value × PlanUb / 100 at currency precision (the row put
// into edit when it is not). Nothing when PlanUb is 0.
void PercentChanged(data::DataSet& positions, double percent);

// The ±1 scroll bar (range −1..1, resting at 0): the position the bar takes after a press of
// `direction` (−1 up, +1 down) from `position`, moving `positions` by one row when the bar leaves
// its rest. At the first or last row the bar stays at its end, so the next press the other way
// only brings it back to the middle.
int ScrollBarPressed(data::DataSet& positions, int position, int direction);

// What a flow shows on "Dochody/Wydatki": the task picker with its captions, the fourth-digit
// picker and the caption "Paragraf", the source box and "Pokaż niezgodności".
struct TFlowWidgets {
    bool taskPicker = true;
    bool fourthDigit = true;
    bool sourcesBox = true;   // also "Pokaż niezgodności (Ctrl+N)"
};
// `extraBudgetary`: the unit's type has BUDZET 1 (keeps the task picker for "S").
TFlowWidgets FlowWidgets(const QString& flow, bool extraBudgetary);

// The keys of the unit plan window.
enum class TKeyAction {
    None,            // not handled: goes on to the focused control
    NextControl,     // Enter, Ctrl+Right
    PriorControl,    // Ctrl+Left
    InsertRow,       // Ctrl+Num + (a source row when the source panel shows, else a position)
    FocusGrid,       // Ctrl+Num *
    CancelEdit,      // Ctrl+Z (on "Dochody/Wydatki" also the source panel)
    ToggleMismatch,  // Ctrl+N on "Dochody/Wydatki" (not consumed)
    UnitSearch,      // F5 on "Plany" (not consumed)
};
struct TKeyFacts {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    bool positionsPage = false;   // "Dochody/Wydatki" or "Przychody/rozchody"
    bool incomePage = false;      // "Dochody/Wydatki"
    bool plansPage = false;       // "Plany"
    bool popupOpen = false;       // a picker's drop-down list is open
    bool versionWorking = false;  // the current version's STATUS is 1
};
struct TKeyOutcome {
    TKeyAction action = TKeyAction::None;
    bool consumed = false;
};
TKeyOutcome PositionPageKey(const TKeyFacts& f);
// Ctrl+Del and Ctrl+Ins: swallowed for the whole program while the window is open.
bool SwallowedKey(int key, Qt::KeyboardModifiers modifiers);

// What "Przew. wykonanie" asks for: the flow (the current one when "D" or "W", else "D") and the
// year (the year before under a project 'PB' in plan mode, else the budget year).
struct TExpectedExecutionChoice {
    QString flow;
    QString year;
};
TExpectedExecutionChoice ExpectedExecutionChoice(const QString& currentFlow, const QString& budgetYear, const QString& typspr, bool planMode);

// The order of the financing-source dictionary from the entry DBZrFinSort: "NAZWA" by name,
// anything else by code ("KOD_ZRFIN").
QString ZrFinSortField(const QString& stored);

}  // namespace tarvo::unit_budget
