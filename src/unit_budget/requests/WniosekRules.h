#pragma once
// The status machine of budget requests as one table: which command each request state admits,
// refuses (with its text) or ignores, and the state it leads to. The commands of the data module
// read it; tests drive it by the same table.

#include "unit_budget/plan/BudzetJRules.h"

#include <QString>

namespace tarvo::unit_budget {

// The commands of the requests page.
enum class TWniosekCommand { Approve, Verify, Include, Remove, Reject, Archive };

// What the status machine needs of the current request.
struct TWniosekMachineState {
    int status = wsOpen;
    bool approved = false;           // DATAZATW set
    bool decisionSent = false;       // DATAWYSJST set
    bool resolutionAdopted = false;  // the current resolution's STATUS is 9
};

enum class TWniosekVerdict {
    Allowed,  // the command goes on (its question follows)
    Refused,  // the text is shown as a warning; nothing changes
    Ignored,  // nothing is shown, nothing changes
};

struct TWniosekTransition {
    TWniosekVerdict verdict = TWniosekVerdict::Ignored;
    QString refusal;     // the text of a refusal
    int newStatus = -1;  // the request's STATUS after the command; -1: unchanged
};

// The row of the table for the command in the state.
TWniosekTransition WniosekTransition(TWniosekCommand command, const TWniosekMachineState& state);

// ---- Texts of the requests page ----
inline const QString kNoWnioski = QStringLiteral("Brak wniosków dla tej jednostki.");
inline const QString kWniosekNrExists = QStringLiteral("Wniosek o tym numerze już istnieje w jednostce.");
// The number names the request in the prints and the exchange, so a request has one.
inline const QString kWniosekNrEmpty = QStringLiteral("Należy podać numer wniosku!");
inline const QString kWniosekNotAdded = QStringLiteral("Wniosek nie został dodany.");
inline const QString kIncludeFailed =
    QStringLiteral("Operacja włączania do uchwały nie powiodła się.") + QStringLiteral("\r\n\r\n") +
    QStringLiteral("Jeżeli to stanowisko pracuje na bazie sieciowej, to prawdopodobnie") + QStringLiteral("\r\n") +
    QStringLiteral("ktoś inny korzysta w tej chwili z potrzebnych danych.");
inline const QString kNewerTaskVersionExists = QStringLiteral("Nie można zmienić zadania ponieważ istnieje nowsza wersja zadania ");
inline const QString kAskUnapproveTask =
    QStringLiteral("Porcedura odtwierdzania spowoduje usunięcie zadania. Czy chcesz kontynuować ?");

// Wait messages.
inline const QString kWaitIncluding = QStringLiteral("Włącznie wniosku do uchwały ...");
inline const QString kWaitRemoving = QStringLiteral("Usuwanie wniosku z uchwały ...");
inline const QString kWaitApprovingTasks = QStringLiteral("Zatwierdzanie zadań ...");
inline const QString kWaitCopyingPositions = QStringLiteral("Kopiowanie pozycji wniosku ...");
inline const QString kWaitCopyingPositionRemarks = QStringLiteral("Kopiowanie uwag do pozycji ...");
inline const QString kWaitCopyingSources = QStringLiteral("Kopiowanie źródeł finansowania ...");
inline const QString kWaitCopyingRemarks = QStringLiteral("Kopiowanie uwag ...");

}  // namespace tarvo::unit_budget
