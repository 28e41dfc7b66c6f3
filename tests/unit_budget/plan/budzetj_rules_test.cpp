// The status texts and the record filters of the unit plan lists, by tables of cases.
#include "unit_budget/plan/BudzetJRules.h"

#include <gtest/gtest.h>

using namespace tarvo::unit_budget;
using tarvo::core::TRightLevel;

// Codes without a text must give an empty string, not a fallback: version status 5, type "PW" and
// resolution kind 8 are the samples here.
TEST(BudzetJRules, VersionStatusAndResolutionKindTexts)
{
    EXPECT_EQ(BudzetJStatusText(0), "ostateczna");
    EXPECT_EQ(BudzetJStatusText(1), "robocza");
    EXPECT_EQ(BudzetJStatusText(9), "uchwalona");
    EXPECT_EQ(BudzetJStatusText(10), "robocza archiwalna");
    EXPECT_EQ(BudzetJStatusText(11), "odrzucona");
    EXPECT_EQ(BudzetJStatusText(5), "");
    // The code comes with two trailing blanks and must still be found, so the lookup has to ignore
    // the padding.
    EXPECT_EQ(TypSprText(QStringLiteral("PB  ")), "Plan");
    EXPECT_EQ(TypSprText(QStringLiteral("KP")), "Korekta");
    EXPECT_EQ(TypSprText(QStringLiteral("SP")), "Szkic planu");
    EXPECT_EQ(TypSprText(QStringLiteral("PW")), "");
    EXPECT_EQ(PodtypText(2), "uchwała");
    EXPECT_EQ(PodtypText(3), "zarządzenie");
    EXPECT_EQ(PodtypText(8), "");
    // The kind picker lists exactly the kinds that have a text.
    for (int kind : RequestKinds()) EXPECT_FALSE(PodtypText(kind).isEmpty()) << kind;
    // The loop above would also pass on an empty list; this comparison fixes the content and the
    // order, 2 before 3.
    EXPECT_EQ(RequestKinds(), (QList<int>{2, 3}));
    // The person fields show first name and surname; a missing part leaves its blank.
    EXPECT_EQ(UserDisplayName(QStringLiteral("Anna"), QStringLiteral("Nowak")), "Anna Nowak");
    // The two parts are joined by one blank without trimming, so an empty first name gives "
    // Nowak" with the blank in front.
    EXPECT_EQ(UserDisplayName({}, QStringLiteral("Nowak")), " Nowak");
}

TEST(BudzetJRules, RequestStatusText)
{
    // The rows fill the facts by position, so two flags swapped in a row still compile. The table
    // also fixes which fact wins: at status 1 a request both sent and verified reads "zatwierdzony
    // - zweryfikowany", the sending not mentioned, and at status 10 verified replaces approved in
    // the text.
    struct Case {
        TWniosekFacts facts;
        const char* text;
    };
    // status, approved, sent, verified, decision sent
    const Case cases[] = {
        {{1, false, false, false, false}, "otwarty"},
        {{1, true, false, false, false}, "zatwierdzony"},
        {{1, true, false, true, false}, "zatwierdzony - zweryfikowany"},
        {{1, true, true, false, false}, "wysłany do rozpatrzenia"},
        {{1, true, true, true, false}, "zatwierdzony - zweryfikowany"},
        {{1, false, false, true, false}, "otwarty - zweryfikowany"},
        {{21, false, true, false, false}, "wysłany (niezatwierdzony!)"},
        {{21, true, true, false, false}, "wysłany"},
        {{9, true, false, false, false}, "przyjęty"},
        {{9, true, false, false, true}, "przyjęty - decyzja wysłana"},
        {{11, true, false, false, false}, "odrzucony"},
        {{11, true, false, false, true}, "odrzucony - decyzja wysłana"},
        {{10, false, false, false, false}, "archiwalny"},
        {{10, true, false, false, false}, "zatwierdzony - archiwalny"},
        {{10, true, false, true, false}, "zweryfikowany - archiwalny"},
    };
    // A failure prints the facts run together, status first and each flag as 0 or 1: status 21,
    // sent but not approved, appears as 210100.
    for (const Case& c : cases)
        EXPECT_EQ(WniosekStatusText(c.facts).toStdString(), c.text)
            << c.facts.status << c.facts.approved << c.facts.sent << c.facts.verified << c.facts.decisionSent;
}

TEST(BudzetJRules, WorkingDateIsRaisedToTheStartOfTheYear)
{
    // The first argument decides whether a stored date is used at all; when it is false the result
    // is today. When it is true, plan mode takes the fourth argument and request mode the fifth,
    // and a date before 1 January of the given year is raised to that day.
    const QDate today(2011, 5, 5);
    EXPECT_EQ(WorkingDate(false, today, bmPlans, QDate(2011, 3, 1), {}, 2011), today);
    EXPECT_EQ(WorkingDate(true, today, bmPlans, QDate(2011, 3, 1), {}, 2011), QDate(2011, 3, 1));
    EXPECT_EQ(WorkingDate(true, today, bmPlans, QDate(2010, 11, 15), {}, 2011), QDate(2011, 1, 1));
    EXPECT_EQ(WorkingDate(true, today, bmWnioski, QDate(2011, 3, 1), QDate(2011, 2, 15), 2011), QDate(2011, 2, 15));
    // The request's date of 1 December 2010 becomes 1 January 2011. The plan date of 1 March,
    // although inside the year, is not taken in its place.
    EXPECT_EQ(WorkingDate(true, today, bmWnioski, QDate(2011, 3, 1), QDate(2010, 12, 1), 2011), QDate(2011, 1, 1));
}

TEST(BudzetJRules, ClassificationAndParagraphs)
{
    // Both ends of the validity count: a range of the single day D passes, while one starting the
    // day after D or ending the day before it fails.
    const QDate d(2011, 1, 20);
    EXPECT_TRUE(ClassificationValid(QDate(2011, 1, 20), QDate(2011, 1, 20), d));
    EXPECT_FALSE(ClassificationValid(QDate(2011, 1, 21), QDate(2080, 12, 31), d));
    EXPECT_FALSE(ClassificationValid(QDate(2001, 1, 1), QDate(2011, 1, 19), d));
    // The two paragraph cases share a range that contains D and differ in the flow alone, so the
    // second is refused for "D" against "W".
    EXPECT_TRUE(ParagraphPasses(QDate(2001, 1, 1), QDate(2080, 12, 31), QStringLiteral("W"), d, QStringLiteral("W")));
    EXPECT_FALSE(ParagraphPasses(QDate(2001, 1, 1), QDate(2080, 12, 31), QStringLiteral("D"), d, QStringLiteral("W")));
}

TEST(BudzetJRules, TaskFilterByFlowDatesHistoryAndUnit)
{
    const QDate d(2011, 3, 10);
    TBudzetJWindowState w;
    w.windowOpen = true;
    // The base task passes the date, history and unit checks: its ranges contain D and its unit 7
    // is the one handed to TaskPasses below. Each case can then spoil one fact and know what
    // caused the result.
    const auto task = [](const char* flow, const char* rf) {
        TTaskFacts t;
        t.przeplyw = QLatin1String(flow);
        t.typRf = QLatin1String(rf);
        t.dataOd = QDate(2001, 1, 1);
        t.dataDo = QDate(2080, 12, 31);
        t.datahOd = QDate(2001, 1, 1);
        t.datahDo = QDate(2080, 12, 31);
        t.idJb = 7;
        return t;
    };
    // The window's flow against the task's flow and kind.
    struct FlowCase {
        const char* windowFlow;
        const char* taskFlow;
        const char* rf;
        bool passes;
    };
    // Windows "D" and "S" take tasks of flow D and kind R, and "W" takes W with R. "P" and "R"
    // take their own flow with kind F. The names "Zadania" and "Z" stand for no single flow, so
    // neither flow nor kind filters there.
    const FlowCase flows[] = {
        {"D", "D", "R", true},  {"S", "D", "R", true},  {"D", "W", "R", false}, {"D", "D", "F", false},
        {"W", "W", "R", true},  {"W", "D", "R", false}, {"W", "W", "F", false}, {"P", "P", "F", true},
        {"P", "P", "R", false}, {"R", "R", "F", true},  {"R", "R", "R", false}, {"R", "W", "F", false},
        {"Zadania", "P", "F", true}, {"Zadania", "W", "R", true}, {"Z", "W", "F", true},
    };
    for (const FlowCase& c : flows) {
        w.CurrentFlow = QLatin1String(c.windowFlow);
        EXPECT_EQ(TaskPasses(task(c.taskFlow, c.rf), w, d, 7), c.passes) << c.windowFlow << " " << c.taskFlow << c.rf;
    }

    // Dates, history row, proposals and the unit box, with flow W.
    w.CurrentFlow = QStringLiteral("W");
    // The facts are held by value, so each push_back keeps a copy and t can be changed for the
    // next case. Changes to t pile up until it is built again with task("W", "R"); a case inserted
    // between two others inherits what was set before it.
    struct DateCase {
        const char* what;
        TTaskFacts facts;
        bool tasksOfUnitOnly;
        bool passes;
    };
    std::vector<DateCase> dates;
    TTaskFacts t = task("W", "R");
    dates.push_back({"valid", t, false, true});
    t.dataOd = d;
    dates.push_back({"DATA_OD = D", t, false, true});
    t.dataOd = d.addDays(1);
    dates.push_back({"DATA_OD after D", t, false, false});
    t = task("W", "R");
    // The end of a task's life counts by year: 1 January 2011 lies before D, 10 March 2011, yet
    // the task passes until 31 December 2011. An end on 31 December 2010 is in an earlier year and
    // fails.
    t.dataDo = QDate(2011, 1, 1);
    dates.push_back({"DATA_DO in D's year: to 31 December", t, false, true});
    t.dataDo = QDate(2010, 12, 31);
    dates.push_back({"DATA_DO last year", t, false, false});
    t = task("W", "R");
    // The history range, unlike DATA_DO, is compared to the day: a row that ended on 9 March is
    // refused on 10 March.
    t.datahDo = d.addDays(-1);
    dates.push_back({"history row ended", t, false, false});
    t.datahOd = d;
    t.datahDo = d;
    dates.push_back({"history row of exactly D", t, false, true});
    t = task("W", "R");
    // A negative ID_UCHWALY marks a proposal, refused although its dates fit. The flag
    // newInVersion set next lifts that refusal and also the check of the history start, which is
    // then 15 March, five days after D.
    t.idUchwaly = -55;
    dates.push_back({"proposal of another version", t, false, false});
    t.newInVersion = true;
    t.datahOd = d.addDays(5);
    dates.push_back({"proposal new in the version", t, false, true});
    t = task("W", "R");
    t.idUchwaly = 12;
    dates.push_back({"approved change", t, false, true});
    // The unit matters only while the box is ticked: the same facts with unit 8 against 7 pass
    // without it and fail with it.
    t.idJb = 8;
    dates.push_back({"another unit", t, false, true});
    dates.push_back({"another unit, own tasks only", t, true, false});
    t.idJb = 7;
    dates.push_back({"own unit, own tasks only", t, true, true});
    for (const DateCase& c : dates) {
        w.tasksOfUnitOnly = c.tasksOfUnitOnly;
        EXPECT_EQ(TaskPasses(c.facts, w, d, 7), c.passes) << c.what;
    }

    // Without the window nothing is filtered.
    w.windowOpen = false;
    // This task would fail twice in an open window, as flow P against W and by an end in 2001;
    // with windowOpen false both checks are skipped.
    t = task("P", "F");
    t.dataDo = QDate(2001, 1, 1);
    EXPECT_TRUE(TaskPasses(t, w, d, 7));
}

// What a stored position shows of its task: the approved version valid at D, or a task new in
// the version; another unit, another flow or a task whose life ended do not hide it.
TEST(BudzetJRules, TheTaskAStoredPositionShows)
{
    const QDate d(2011, 1, 20);
    // The base task has unit 8 and flow D on purpose. TaskShown receives neither a window state
    // nor a unit, and the end of this test uses the same task to show that the picker refuses it.
    const auto task = [&] {
        TTaskFacts t;
        t.przeplyw = QStringLiteral("D");
        t.typRf = QStringLiteral("R");
        t.dataOd = QDate(2001, 1, 1);
        t.dataDo = QDate(2080, 12, 31);
        t.datahOd = QDate(2001, 1, 1);
        t.datahDo = QDate(2080, 12, 31);
        t.idJb = 8;
        return t;
    };
    struct Case {
        const char* what;
        TTaskFacts facts;
        bool shown;
    };
    std::vector<Case> cases;
    TTaskFacts t = task();
    cases.push_back({"another unit's and another flow's version valid at D", t, true});
    // An end in the year before D would fail TaskPasses; here DATA_DO plays no part.
    t.dataDo = QDate(2010, 6, 30);
    cases.push_back({"a task whose life ended before D", t, true});
    t = task();
    t.datahDo = d.addDays(-1);
    cases.push_back({"a version that ended the day before", t, false});
    t = task();
    t.datahOd = d;
    t.datahDo = d;
    cases.push_back({"a version of exactly D", t, true});
    t = task();
    t.idUchwaly = -55;
    cases.push_back({"a proposal not yet approved", t, false});
    t.newInVersion = true;
    t.datahOd = d.addDays(30);
    cases.push_back({"a task new in the version, whenever it starts", t, true});
    t = task();
    // A null start is not read as open towards the past: the version counts as not valid at D.
    t.datahOd = QDate();
    cases.push_back({"a version without its start", t, false});
    for (const Case& c : cases) EXPECT_EQ(TaskShown(c.facts, d), c.shown) << c.what;
    // The picker's rule refuses what a row still shows.
    TBudzetJWindowState w;
    // Flow W against D and unit 8 against 7 would each be enough for the refusal.
    w.windowOpen = true;
    w.tasksOfUnitOnly = true;
    w.CurrentFlow = QStringLiteral("W");
    EXPECT_FALSE(TaskPasses(task(), w, d, 7));
    EXPECT_TRUE(TaskShown(task(), d));
}

TEST(BudzetJRules, UnitList)
{
    // The settings add up from line to line, and each refusal is caused by the one just made. With
    // the default level for all units, a unit without a right of its own passes; once that level
    // is rlNone, the unit needs its own. Then oneUnitType requires the third argument and
    // hideUnitsWithout the fourth.
    TBudzetJWindowState w;
    EXPECT_TRUE(UnitPasses(w, TRightLevel::rlNone, true, false));
    w.allUnitsLevel = TRightLevel::rlNone;
    EXPECT_FALSE(UnitPasses(w, TRightLevel::rlNone, true, true));
    EXPECT_TRUE(UnitPasses(w, TRightLevel::rlRead, true, true));
    w.oneUnitType = true;
    EXPECT_FALSE(UnitPasses(w, TRightLevel::rlRead, false, true));
    w.hideUnitsWithout = true;
    EXPECT_FALSE(UnitPasses(w, TRightLevel::rlRead, true, false));
    EXPECT_TRUE(UnitPasses(w, TRightLevel::rlRead, true, true));
}

TEST(BudzetJRules, VersionBoxes)
{
    struct Case {
        bool working, final_, archived, closed;
        int status;
        bool approved;
        bool passes;
    };
    // A version must pass the box of its status and, once approved, the closed box too. The
    // working box covers unapproved versions alone: status 1 approved passes with it cleared but
    // fails when closed is cleared. An archived, approved version likewise fails without the
    // closed box, although the archived one is ticked.
    const Case cases[] = {
        {true, true, true, true, 1, false, true},    {false, true, true, true, 1, false, false},
        {false, true, true, true, 1, true, true},    {true, false, true, true, 0, false, false},
        {true, false, true, true, 1, false, true},   {true, true, false, true, 10, false, false},
        {true, true, true, false, 10, true, false},  {true, true, true, false, 0, false, true},
        {true, true, true, false, 1, true, false},   {true, true, true, true, 9, true, true},
    };
    for (const Case& c : cases) {
        TBudzetJWindowState w;
        w.showWorking = c.working;
        w.showFinal = c.final_;
        w.showArchived = c.archived;
        w.showClosed = c.closed;
        EXPECT_EQ(VersionPasses(w, c.status, c.approved), c.passes)
            << c.working << c.final_ << c.archived << c.closed << " status " << c.status << " approved " << c.approved;
    }
}

TEST(BudzetJRules, RequestBoxes)
{
    const QString year = QStringLiteral("2011");
    const int resolution = 40;
    // The boxes keep their defaults, and the cases below rely on these being ticked: each row has
    // to pass before its box is cleared.
    TBudzetJWindowState all;
    all.windowOpen = true;
    all.mode = bmWnioski;
    const auto row = [&](int status, bool approved, bool sent, bool verified, int idUchwaly = 0, const char* rokb = "2011") {
        TWniosekRowFacts r;
        r.state = {status, approved, sent, verified, false};
        r.rokb = QLatin1String(rokb);
        r.idUchwaly = idUchwaly;
        return r;
    };
    // Year and resolution come before the boxes.
    EXPECT_FALSE(WniosekPasses(all, row(1, false, false, false, 0, "2010"), year, resolution));
    // Resolution 41 is refused against the current 40. The match is asked of an included request;
    // rows of status 1 and 11 pass further down with idUchwaly 0.
    EXPECT_FALSE(WniosekPasses(all, row(9, true, false, false, 41), year, resolution));
    EXPECT_TRUE(WniosekPasses(all, row(9, true, false, false, 40), year, resolution));

    struct Case {
        const char* what;
        TWniosekRowFacts row;
        // A pointer to member lets the table name the box to clear, so one loop serves all the
        // boxes.
        bool TBudzetJWindowState::*box;
        bool alsoOk;  // passes with only this box cleared (another box admits it)
    };
    const Case cases[] = {
        {"archived", row(10, true, false, false), &TBudzetJWindowState::wArchiwalne, false},
        {"working", row(1, false, false, false), &TBudzetJWindowState::wRobocze, false},
        {"approved", row(1, true, false, false), &TBudzetJWindowState::wZatwierdzone, false},
        {"approved and sent", row(1, true, true, false), &TBudzetJWindowState::wWyslane, false},
        {"verified: approved box", row(1, true, true, true), &TBudzetJWindowState::wZatwierdzone, true},
        {"verified: verified box", row(1, true, true, true), &TBudzetJWindowState::wZweryfikowane, true},
        {"included", row(9, true, false, false, 40), &TBudzetJWindowState::wPrzyjete, false},
        {"rejected", row(11, true, false, false), &TBudzetJWindowState::wOdrzucone, false},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps a cleared box from reaching the next one. The check before
        // clearing proves that the row was not refused for another reason.
        TBudzetJWindowState w = all;
        EXPECT_TRUE(WniosekPasses(w, c.row, year, resolution)) << c.what;
        w.*c.box = false;
        EXPECT_EQ(WniosekPasses(w, c.row, year, resolution), c.alsoOk) << c.what;
    }
    // With both boxes cleared the verified request is hidden although it is also sent and wWyslane
    // is still ticked, so the sent box does not admit verified requests.
    TBudzetJWindowState verifiedHidden = all;
    verifiedHidden.wZatwierdzone = verifiedHidden.wZweryfikowane = false;
    EXPECT_FALSE(WniosekPasses(verifiedHidden, row(1, true, true, true), year, resolution));
    // Sent from the organ: other codes pass.
    TBudzetJWindowState none = all;
    // Status 21 belongs to none of the boxes, so clearing all seven cannot hide it.
    none.wArchiwalne = none.wRobocze = none.wZatwierdzone = none.wWyslane = none.wZweryfikowane = none.wPrzyjete =
        none.wOdrzucone = false;
    EXPECT_TRUE(WniosekPasses(none, row(21, false, true, false), year, resolution));

    // Plan mode shows only the requests included in the current resolution.
    TBudzetJWindowState plans = all;
    // The boxes are still ticked here, so the approved request of status 1 is refused by the mode
    // itself, while status 9 with resolution 40 passes.
    plans.mode = bmPlans;
    EXPECT_FALSE(WniosekPasses(plans, row(1, true, false, false), year, resolution));
    EXPECT_TRUE(WniosekPasses(plans, row(9, true, false, false, 40), year, resolution));
}
