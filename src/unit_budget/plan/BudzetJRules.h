#pragma once
// The rules of the unit plan lists as plain functions over plain facts: the status texts of
// versions and requests and the record filters of the classification, the tasks, the units, the
// versions and the requests at the working date. The window fills one TBudzetJWindowState; the
// data module's filters read it, and tests drive the same functions by tables.

#include "core/signin/Rights.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tarvo::unit_budget {

// Mode of a unit plan window and its data module: indexes the mode arrays of dtmBudzetJ.h.
enum TBudzetJMode : int { bmPlans = 0, bmWnioski = 1 };

// STATUS of plan and request versions.
enum TBudzetJStatus : int { bsFinal = 0, bsWorking = 1, bsAdopted = 9, bsArchived = 10, bsRejected = 11 };
// STATUS of budget requests.
enum TWniosekStatus : int { wsOpen = 1, wsAdopted = 9, wsArchived = 10, wsRejected = 11, wsSent = 21 };

// c_status of a version ("" for an unknown code).
QString BudzetJStatusText(int status);
// c_TypSpr of a version from the resolution's TYPSPR ("" for other kinds).
QString TypSprText(const QString& typspr);
// C_PODTYP of a request ("" for other kinds).
QString PodtypText(int podtyp);
// The kinds of act a request may ask for (PODTYP 2 and 3), as its kind picker lists them.
QList<int> RequestKinds();
// NAME of a user of the person fields: first name, a blank, surname.
QString UserDisplayName(const QString& imie, const QString& nazwisko);

// What the status text of a request needs.
struct TWniosekFacts {
    int status = wsOpen;
    bool approved = false;    // DATAZATW set
    bool sent = false;        // DATAWYS set
    bool verified = false;    // DATAWERYF set
    bool decisionSent = false;  // DATAWYSJST set
};
// C_STATUS of a request.
QString WniosekStatusText(const TWniosekFacts& f);

// The state of the window that the data module's filters read. Without an open window
// (windowOpen false) the task list is not filtered and the request list shows every request.
struct TBudzetJWindowState {
    bool windowOpen = false;
    int mode = bmPlans;
    // The flow letter of the positions page ("D", "W", "P", "R", "S"), "Z" on the tasks page,
    // or "Zadania" (every flow) while the last-year copy runs.
    QString CurrentFlow = QStringLiteral("W");
    // The unit list: the all-units right level read for the window, and its boxes.
    core::TRightLevel allUnitsLevel = core::rlReadWrite;
    bool oneUnitType = false;         // "Pokaż tylko jeden typ jednostek"
    bool hideUnitsWithout = false;    // "Ukryj jednostki bez wersji planu" / "... bez wniosków"
    bool tasksOfUnitOnly = false;     // "Zadania tylko dla wybranej jednoski"
    QString chapterSection;           // the chapter list narrowed to this section ("" every section)
    // The level that applies to the current unit (5 lets the version commands change it).
    core::TRightLevel UnitRightLevel = core::rlReadWrite;
    // Version boxes (plans and requests alike).
    bool showWorking = true;   // "wersja robocza"
    bool showFinal = true;     // "wersja ostateczna"
    bool showArchived = true;  // "wersja robocza archiwalna (tylko odczyt)" / "archiwalne"
    bool showClosed = true;    // "wersja zamknięta"
    // Request boxes (request mode).
    bool wArchiwalne = true, wRobocze = true, wZatwierdzone = true, wWyslane = true, wZweryfikowane = true,
         wPrzyjete = true, wOdrzucone = true;
};

// The working date D: today when the year has no resolution; else the resolution's DATA_U
// (plans) or the request's DATA_W (requests), raised to 1 January of the resolution's ROKB when
// earlier.
QDate WorkingDate(bool hasResolution, const QDate& today, int mode, const QDate& dataU, const QDate& dataW, int rokb);

// A classification row (section, chapter, paragraph) valid at D: DPOCZ <= D <= DKON.
bool ClassificationValid(const QDate& dpocz, const QDate& dkon, const QDate& d);
// A paragraph: valid at D and of the window's flow.
bool ParagraphPasses(const QDate& dpocz, const QDate& dkon, const QString& przeplyw, const QDate& d, const QString& flow);

// Whether a task of this flow and kind (TYP_RF) suits the window's flow.
bool TaskFlowAdmits(const QString& windowFlow, const QString& taskFlow, const QString& typRf);

// One row of PB_ZADANIA as the task filter sees it.
struct TTaskFacts {
    QString przeplyw;
    QString typRf;
    QDate dataOd, dataDo;
    QDate datahOd, datahDo;
    int idUchwaly = 0;
    int idJb = 0;
    bool newInVersion = false;  // proposed as new in the current version
};
bool TaskPasses(const TTaskFacts& t, const TBudzetJWindowState& w, const QDate& d, int currentUnit);
// The task version a stored position shows (its code and name in the grid and the editors): the
// approved version valid at D, or the proposal of a task new in the current version, whatever
// unit, flow or lifetime the register now gives the task. The pickers' filter (TaskPasses) limits
// only what can be chosen.
bool TaskShown(const TTaskFacts& t, const QDate& d);

// A unit of the unit list. `unitLevel` is GetUnitRightLevel of the unit; `inJbx` whether the unit
// has versions or requests (qryJBX); `typeMatches` whether it is of the current unit type.
bool UnitPasses(const TBudzetJWindowState& w, core::TRightLevel unitLevel, bool typeMatches, bool inJbx);

// A version of the version list.
bool VersionPasses(const TBudzetJWindowState& w, int status, bool approved);

// A request of the request list.
struct TWniosekRowFacts {
    TWniosekFacts state;
    QString rokb;
    int idUchwaly = 0;  // 0: included in none
};
bool WniosekPasses(const TBudzetJWindowState& w, const TWniosekRowFacts& r, const QString& currentYear, int currentResolution);

}  // namespace tarvo::unit_budget
