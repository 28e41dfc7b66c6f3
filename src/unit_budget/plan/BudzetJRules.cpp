/*
 * Gives the display texts of statuses and kinds, the working date, and the yes-or-no rules by
 * which rows of tasks, units, versions and requests pass the window's filters. The functions read
 * no dataset and keep no state: the caller passes the row's facts, the window's filter flags and
 * the day to judge by. The task and request filters let every row through while the window is not
 * open.
 */
#include "unit_budget/plan/BudzetJRules.h"

namespace tarvo::unit_budget {

QString BudzetJStatusText(int status)
{
    switch (status) {
    case bsFinal: return QStringLiteral("ostateczna");
    case bsWorking: return QStringLiteral("robocza");
    case bsAdopted: return QStringLiteral("uchwalona");
    case bsArchived: return QStringLiteral("robocza archiwalna");
    case bsRejected: return QStringLiteral("odrzucona");
    default: return {};
    }
}

QString TypSprText(const QString& typspr)
{
    const QString t = typspr.trimmed();
    if (t == QLatin1String("PB")) return QStringLiteral("Plan");
    if (t == QLatin1String("KP")) return QStringLiteral("Korekta");
    if (t == QLatin1String("SP")) return QStringLiteral("Szkic planu");
    return {};
}

QString PodtypText(int podtyp)
{
    if (podtyp == 2) return QStringLiteral("uchwała");
    if (podtyp == 3) return QStringLiteral("zarządzenie");
    return {};
}

// Each kind listed here needs a text in PodtypText(), since the request's kind picker is filled
// from both.
QList<int> RequestKinds() { return {2, 3}; }

QString UserDisplayName(const QString& imie, const QString& nazwisko) { return imie + QLatin1Char(' ') + nazwisko; }

QString WniosekStatusText(const TWniosekFacts& f)
{
    switch (f.status) {
    case wsOpen: {
        QString s = f.approved ? QStringLiteral("zatwierdzony") : QStringLiteral("otwarty");
        // Sent replaces both earlier texts, but only until verification. An approved request that
        // was sent and then verified reads "zatwierdzony - zweryfikowany".
        if (f.sent && !f.verified) s = QStringLiteral("wysłany do rozpatrzenia");
        if (f.verified) s += QStringLiteral(" - zweryfikowany");
        return s;
    }
    case wsSent: return f.approved ? QStringLiteral("wysłany") : QStringLiteral("wysłany (niezatwierdzony!)");
    case wsAdopted: return f.decisionSent ? QStringLiteral("przyjęty - decyzja wysłana") : QStringLiteral("przyjęty");
    case wsRejected: return f.decisionSent ? QStringLiteral("odrzucony - decyzja wysłana") : QStringLiteral("odrzucony");
    case wsArchived:
        // Verified is tested first, so a request both verified and approved shows as verified.
        if (f.verified) return QStringLiteral("zweryfikowany - archiwalny");
        if (f.approved) return QStringLiteral("zatwierdzony - archiwalny");
        return QStringLiteral("archiwalny");
    default: return {};
    }
}

// Without a resolution today counts, whatever the budget year. Otherwise the mode's date is used,
// but not before 1 January of the year: for 2024, a date of 15 December 2023 becomes 1 January
// 2024, and 10 March 2024 stays.
QDate WorkingDate(bool hasResolution, const QDate& today, int mode, const QDate& dataU, const QDate& dataW, int rokb)
{
    if (!hasResolution) return today;
    QDate d = mode == bmWnioski ? dataW : dataU;
    const QDate start(rokb, 1, 1);
    // A missing date becomes the start of the year. If `rokb` gives no valid date, such as year 0,
    // a valid date is kept as it is.
    if (!d.isValid() || (start.isValid() && d < start)) d = start;
    return d;
}

bool ClassificationValid(const QDate& dpocz, const QDate& dkon, const QDate& d)
{
    // An empty bound is no bound.
    return (!dpocz.isValid() || dpocz <= d) && (!dkon.isValid() || d <= dkon);
}

// Only the row's flow is trimmed; `flow` has to come without blanks.
bool ParagraphPasses(const QDate& dpocz, const QDate& dkon, const QString& przeplyw, const QDate& d, const QString& flow)
{
    return ClassificationValid(dpocz, dkon, d) && przeplyw.trimmed() == flow;
}

// The funds flow "S" has no tasks of its own and takes those of "D". Income and expenditure
// require "R" as the second code, revenue and outgoings "F". A window flow not named here admits
// every task.
bool TaskFlowAdmits(const QString& windowFlow, const QString& taskFlow, const QString& typRf)
{
    const QString f = taskFlow.trimmed(), rf = typRf.trimmed();
    if (windowFlow == QLatin1String("Zadania")) return true;
    if (windowFlow == QLatin1String("D") || windowFlow == QLatin1String("S")) return f == QLatin1String("D") && rf == QLatin1String("R");
    if (windowFlow == QLatin1String("W")) return f == QLatin1String("W") && rf == QLatin1String("R");
    if (windowFlow == QLatin1String("P")) return f == QLatin1String("P") && rf == QLatin1String("F");
    if (windowFlow == QLatin1String("R")) return f == QLatin1String("R") && rf == QLatin1String("F");
    return true;
}

bool TaskPasses(const TTaskFacts& t, const TBudzetJWindowState& w, const QDate& d, int currentUnit)
{
    if (!w.windowOpen) return true;
    if (!TaskFlowAdmits(w.CurrentFlow, t.przeplyw, t.typRf)) return false;
    // A missing date rejects the task, unlike in ClassificationValid(), where it means no bound.
    if (!t.dataOd.isValid() || t.dataOd > d) return false;
    // The end date counts to the end of its year: 30 June 2024 still admits 5 November 2024 but
    // not 1 January 2025.
    if (!t.dataDo.isValid() || d > QDate(t.dataDo.year(), 12, 31)) return false;
    if (!t.newInVersion) {
        // These bounds apply to the exact day, and a task new in the version is spared them along
        // with the resolution check.
        if (!t.datahOd.isValid() || !t.datahDo.isValid() || t.datahOd > d || d > t.datahDo) return false;
        if (t.idUchwaly < 0) return false;
    }
    if (w.tasksOfUnitOnly && t.idJb != currentUnit) return false;
    return true;
}

// Repeats only the second date range and the resolution check of TaskPasses(). Flow, first date
// range and unit are ignored, so a task can be shown here and still not pass there.
bool TaskShown(const TTaskFacts& t, const QDate& d)
{
    if (t.newInVersion) return true;
    return t.idUchwaly >= 0 && t.datahOd.isValid() && t.datahDo.isValid() && t.datahOd <= d && d <= t.datahDo;
}

bool UnitPasses(const TBudzetJWindowState& w, core::TRightLevel unitLevel, bool typeMatches, bool inJbx)
{
    // Either level is enough to keep the unit; it drops out only when both are none.
    if (w.allUnitsLevel == core::rlNone && unitLevel == core::rlNone) return false;
    if (w.oneUnitType && !typeMatches) return false;
    if (w.hideUnitsWithout && !inJbx) return false;
    return true;
}

// Every test can reject on its own, so an approved final version needs both showFinal and
// showClosed. An approved working version does not depend on showWorking.
bool VersionPasses(const TBudzetJWindowState& w, int status, bool approved)
{
    if (!w.showWorking && status == bsWorking && !approved) return false;
    if (!w.showFinal && status == bsFinal) return false;
    if (!w.showArchived && status == bsArchived) return false;
    if (!w.showClosed && approved) return false;
    return true;
}

bool WniosekPasses(const TBudzetJWindowState& w, const TWniosekRowFacts& r, const QString& currentYear, int currentResolution)
{
    if (!w.windowOpen) return true;
    if (r.rokb.trimmed() != currentYear) return false;
    // A request not yet tied to a resolution (0) goes on to the filters below; one tied to another
    // resolution is dropped.
    if (r.idUchwaly != 0 && r.idUchwaly != currentResolution) return false;
    // Plan mode ignores the status filters. The test for 0 keeps untied requests out even when
    // there is no current resolution and both ids are 0.
    if (w.mode == bmPlans) return r.idUchwaly != 0 && r.idUchwaly == currentResolution;
    const TWniosekFacts& s = r.state;
    switch (s.status) {
    case wsArchived: return w.wArchiwalne;
    case wsAdopted: return w.wPrzyjete;
    case wsRejected: return w.wOdrzucone;
    case wsOpen:
        // Verified is tested first and passes with either flag. After that, an approved request
        // that was sent depends on wWyslane alone, not on wZatwierdzone.
        if (s.verified) return w.wZatwierdzone || w.wZweryfikowane;
        if (!s.approved) return w.wRobocze;
        if (s.sent) return w.wWyslane;
        return w.wZatwierdzone;
    // Statuses without a filter of their own, wsSent among them, remain visible.
    default: return true;
    }
}

}  // namespace tarvo::unit_budget
