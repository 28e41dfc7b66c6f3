#pragma once
// The task register's rules on the task datasets of the dictionaries module, whatever window
// edits them. A post of a task version is one transaction with everything that goes with it
// (its yearly texts, the children's root codes, the close of its predecessor): the task list
// owns its transaction, the post writes without committing and commits once the row is written,
// and any failure rolls all of it back with the row left open. The task window's choices reach
// the rules through TZadaniaChoices, which the window sets while it is open.

#include "dictionaries/EditProtocol.h"  // kVersionDatesReversed
#include "dictionaries/classification/dtmKlasyFb.h"  // kOpenEnd

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace tarvo::dictionaries {

class TdtmSlwB;


// The task window's state that new rows and posts read.
struct TZadaniaChoices {
    int mode = 0;              // 0 dictionary, 1-4 from the unit plan, 5 after "Nowa wersja"
    bool parents = false;      // "Zadania Nadrzędne" listed
    bool financial = false;    // "Finansowe (przychody/rozchody)"
    int unit = 0;              // unit filter on "Wybrana": the chosen unit, else 0
    QString kind;              // kind filter: "", "B" or "M"
    int flow = 0;              // flow filter: 0 "-- wszystkie --", 1 its first item, 2 its second
    QString part;              // part filter: "", "G" or "P"
    int group = 0, prog = 0, ue = 0;  // group, programme and EU filters on "Wybrany": the value
    QString codeText;          // the code edit's text
    std::function<void()> focusCode;
    std::function<void()> refreshParents;
};

inline const QString kKodZadaniaTaken = QStringLiteral("Taki kod zadania już istnieje - popraw!");
inline const QString kTaskDeleteRefused = QStringLiteral("Usuniecie tego zadania nie jest mozliwe!");
inline const QString kVersionsOverlap =
    QStringLiteral("Uwaga. Daty obowiązywania wpisu wersji zadania nakładaja się. Zmień daty obowiązywania zadania ");
inline const QString kVersionBeforePredecessor =
    QStringLiteral("Nowa wersja zadania musi obowiązywać od dnia późniejszego niż początek poprzedniej wersji.");
// A period that ends before it begins: a realisation never held, a version valid on no day.
inline const QString kRealisationReversed =
    QStringLiteral("Data końca okresu realizacji zadania nie może być wcześniejsza niż data jego początku!");
inline const QString kTypWpfGuard = QStringLiteral("To zadanie jest rozpisane w przedsięwzieciach i nie można usunąć typu WPF.");
inline const QString kSaveTaskFirst = QStringLiteral("Zpisz zadanie !!");
// A membership in a group another desk deleted after the list was read.
inline const QString kGroupGone = QStringLiteral("Wybrana grupa zadań już nie istnieje (usunął ją inny użytkownik).");
// A task saved under a parent task or a statutory group another desk deleted meanwhile.
inline const QString kParentTaskGone = QStringLiteral("Wybrane zadanie nadrzędne już nie istnieje (usunął je inny użytkownik).");
inline const QString kTaskGroupGone = QStringLiteral("Wybrany rodzaj zadania już nie istnieje (usunął go inny użytkownik).");

// The question before a task's realisation period is saved that leaves multi-year limits of
// `years` outside it (the task register and the multi-year requests ask it alike).
QString LimitsOutsidePeriodQuestion(const QStringList& years);

// Installs the rules on the module's task datasets (called once by the module).
void SetupTaskRegister(TdtmSlwB& m);

// ---- The task list's statements: fixed fragments, every value bound ----
struct TTaskListSpec {
    int mode = 0;
    bool versioning = false;
    bool current = true;       // "Aktualne" (else "Wszystkie ")
    QDate historyDate;
    int idZadania = 0, idZhist = 0, idJb = 0;  // modes 1-4
    TZadaniaChoices choices;   // modes 0 and 5
};
struct TSqlText {
    QString sql;
    QVariantMap params;
};
TSqlText BuildTaskList(const TTaskListSpec& s);
// The parent list: flow letter empty when the flow radio has no value.
TSqlText BuildParentList(bool versioning, const QDate& historyDate, const QString& flowLetter);
TSqlText BuildSubtaskList(bool versioning, const QDate& historyDate, int zadParent);

// ---- Version operations ----
// Appends the row of mode 1, 2 or 3 to qryPB_ZADANIA_GL; the new ID_ZHIST (0 for mode 1 and
// whenever anything fails, the failure swallowed).
int AppendTaskRow(TdtmSlwB& m, int mode, int idZadania, int idZhist, int idSpraw, int idJb);
// Sets DATAH_DO of the previous version of the current row to the day before its DATAH_OD; runs
// in the open transaction of the post.
void ClosePreviousVersion(TdtmSlwB& m);
// The version date rule against the current resolution's plans: false (with its message) when
// an adopted plan of a later resolution names the task; a working one only warns.
bool CheckVersionDate(TdtmSlwB& m, int idUchwaly, int idZadania, const QDate& datahOd);
// Whether TYP_WPF of the task may be cleared; when not, the message and false.
bool TypWpfRemovable(TdtmSlwB& m, int idZadania);
// Group membership of a task, each committed at once; false after the message on a failure.
bool AssignGroup(TdtmSlwB& m, int idZadania, int idGrz, const QDate& od, const QDate& to);
bool RemoveGroup(TdtmSlwB& m, int idZadania, int idGrz);

// ---- The task window's operations on the current task of qryPB_ZADANIA_GL ----
// Whether the multi-year type list leaves out "umowy": from 2011, when contracts are taken from
// the commitments (`PobUmZZaa`) and the commitments' documents table exists.
bool WpfTypesExcludeContracts(int year, bool pobUmZZaa, bool documentsTable);
// Whether FK_DOKUMENTY exists; false after the database's message when the count failed.
bool DocumentsTableExists(TdtmSlwB& m);
// Reopens qryPB_S_TYPY_WPF (the types valid today), without "umowy" when asked.
void OpenWpfTypes(TdtmSlwB& m, bool excludeContracts);
// The task's groups (qryPB_GRZ) and the groups it may still join (qryPB_SL_GRZ, rebuilt).
void OpenTaskGroups(TdtmSlwB& m);
// "Przypisz": refused with "Zpisz zadanie !!" while the task row is being inserted; otherwise the
// membership for the period, committed, and both group lists re-read.
bool AssignGroupToTask(TdtmSlwB& m, int idGrz, const QDate& od, const QDate& to);
bool RemoveGroupOfTask(TdtmSlwB& m, int idGrz);
// "Usuń przypisanie": the subtask version leaves its parent, committed.
bool UnassignSubtask(TdtmSlwB& m, int idZadania, int idZhist);
// The flow or kind radio: the letter into the row (editing it) and, while a row is inserted,
// the statutory group the choice implies. False when the row could not be edited.
bool ChooseTaskFlow(TdtmSlwB& m, const QString& letter);
bool ChooseTaskKind(TdtmSlwB& m, const QString& letter);
// Clearing the row's TYP_WPF through the guard; false with the type kept when refused.
bool ClearTypWpf(TdtmSlwB& m);
// A unit of the task (`field` ID_JB, ID_INWESTOR or ID_DYSP) from the unit picker.
bool SetTaskUnit(TdtmSlwB& m, const QString& field, int idJb);
// The year of the yearly texts: pending texts posted, qryLataB on the year, the texts re-read.
// False when the year is not listed or the texts could not be posted.
bool SetTextsYear(TdtmSlwB& m, const QString& year);

}  // namespace tarvo::dictionaries
