#pragma once
// Task groups in the dictionaries module: the rules of qryPB_S_GRUPYZ (groups) and qryPB_GRUPYZ
// (dated memberships of tasks), the flow filter of qryPB_SL_GRZ, and TGrupyZ, the logic of the
// task-groups window that tests drive without widgets. The rules read the window's choices through
// TGrupyZWindow while it is open. Memberships are added and removed each in a transaction of its
// own; a group goes with its memberships in the delete's transaction.

#include "dictionaries/tasks/ZadaniaRules.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace tarvo::data {
class DataSet;
class Field;
class QueryDataSet;
}

namespace tarvo::dictionaries {

class TdtmSlwB;
class TReplacedStatement;

inline const QString kGrupyZStatutoryEdit = QStringLiteral(
    "UWAGA !!! Edycja tego rodzaju grup NIE JEST ZALECANA !!!\n"
    "Te grupy zadań są zdefiniowane w Ustawie o finansach publicznych.\n"
    "Czy na pewno chcesz poprawiać te zapisy ???");
inline const QString kGrupyZStatutoryDelete = QStringLiteral(
    "UWAGA !!! Usuwanie pozycji w tym rodzaju grup NIE JEST ZALECANA !!!\n"
    "Te grupy zadań są zdefiniowane w Ustawie o finansach publicznych.\n"
    "Czy na pewno chcesz usunąć tę pozycję???");
inline const QString kGrupyZNamedByTasks = QStringLiteral(
    "Usunięcie tej grupy nie jest możliwe - zadania wskazują ją jako swoją grupę ustawową.");

// What the groups window tells the rules while it is open.
struct TGrupyZWindow {
    QString Przeplyw = QStringLiteral("D");   // the flow letter
    bool Statutory = false;                    // "Grupy na podst. Ustawy o f.p." listed
    QDate GroupOd, GroupDo;                    // the default period of a new group
    std::function<void()> FocusCode;           // the code edit takes the focus
    std::function<bool()> EditorFocused;       // one of the window's edits has the focus
};

// Wires the group datasets of the module; called once while the module is built.
void SetupGrupyZ(TdtmSlwB& m);

// ---- The page "Zadania": fixed fragments, every value bound ----
struct TGroupTasksSpec {
    int idGrz = 0;
    bool versioning = false;
    bool current = true;            // "Aktualne" (else "Wszystkie")
    QDate historyDate;
    QString przeplyw;               // the window's flow letter (candidates)
    int yearOnly = 0;               // "tylko dla roku budżetowego": the edit's year, else 0
};
// The members of a group, joined to their task versions.
TSqlText BuildGroupTasks(const TGroupTasksSpec& s);
// The tasks of the window's flow that are not members: with versioning and "Aktualne" the newest
// version valid at the history date; with a year, those whose realisation ends in it or later.
TSqlText BuildCandidateTasks(const TGroupTasksSpec& s);

// The window's logic over the module.
class TGrupyZ {
public:
    // `versioning`: CONF WnZad; `rokb`: the current budget year; `resolutionDate`: DATA_U of the
    // current resolution.
    TGrupyZ(TdtmSlwB& m, bool versioning, int rokb, const QDate& resolutionDate);
    ~TGrupyZ();
    TGrupyZ(const TGrupyZ&) = delete;
    TGrupyZ& operator=(const TGrupyZ&) = delete;

    TdtmSlwB& Module() const { return m_; }
    TGrupyZWindow& Window() { return window_; }
    bool Versioning() const { return versioning_; }

    // ---- Choices ----
    const QString& Przeplyw() const { return window_.Przeplyw; }
    // "Przepływ": "D" or "W"; "Rodzaj" returns to own groups; the list is rebuilt.
    void SetFlow(const QString& letter);
    bool Statutory() const { return window_.Statutory; }
    void SetStatutory(bool on);
    bool YearOnly() const { return yearOnly_; }
    // "Pokaż": the year edit is emptied for "wszystkie", filled with the budget year when empty.
    void SetYearOnly(bool on);
    const QString& YearText() const { return yearText_; }
    // Leaving the year edit: false with "Neprawidłowo określony rok!" when the text is not a whole
    // number (the edit keeps the focus); else the list is rebuilt.
    bool SetYearText(const QString& text);
    bool Current() const { return current_; }
    void SetCurrent(bool on);
    // "Na dzień uchwały" (the resolution's date) or "Na wybrany dzień" with the picker's day.
    bool OnResolutionDate() const { return onResolution_; }
    void SetHistory(bool onResolution, const QDate& chosen);
    QDate HistoryDate() const;
    QDate MemberOd() const { return memberOd_; }
    QDate MemberDo() const { return memberDo_; }

    // ---- Lists ----
    void OpenGroups();
    void OpenGroupTasks();
    void OpenCandidateTasks();
    void OpenTaskLists()
    {
        OpenGroupTasks();
        OpenCandidateTasks();
    }
    // The page "Zadania" shown: both task lists are rebuilt, and the candidates follow the group.
    void SetTasksPage(bool on);
    bool TasksPage() const { return tasksPage_; }
    // The current candidate into the current group with the default membership period, and the
    // current member out of it; each committed at once. False after the message on a failure or
    // when there is nothing to add or remove.
    bool AddTask();
    bool RemoveTask();
    // A row of either task list drawn grey: versioning on, DATAH_OD set and its period without
    // the history date.
    bool Greyed(const data::DataSet& list, int row) const;
    // The first task of the list whose KOD_Z begins with `prefix`, ignoring case.
    static bool LocateCode(data::DataSet& list, const QString& prefix);

private:
    TGroupTasksSpec spec() const;
    void followDates(data::DataSet& d, const data::Field* f, QDate& od, QDate& to);

    TdtmSlwB& m_;
    bool versioning_;
    int rokb_;
    QDate resolutionDate_;
    TGrupyZWindow window_;
    bool yearOnly_ = true;
    QString yearText_;
    bool current_ = true;
    bool onResolution_ = true;
    bool tasksPage_ = false;
    QDate chosenDate_;
    QDate memberOd_, memberDo_;
    std::vector<std::pair<data::QueryDataSet*, bool>> wasActive_;
    std::unique_ptr<TReplacedStatement> groups_, members_, candidates_;
};

}  // namespace tarvo::dictionaries
