// Demands and transfers without a database: labels, numbers, dates, the checks against plan and
// schedule, what a save writes and the calendar's bold days.
#include "execution/demands/ZapotrzRules.h"

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::execution;

namespace {

// Brings test amounts to four decimal places, so they are compared as decimals: 1234567.89 equals
// Decimal(12345678900, 4) in the save test.
Decimal d(double v) { return Decimal::fromDouble(v, 4); }

// Records the questions and answers each from a list (Yes when the list runs out).
struct Asker {
    QList<bool> answers;
    QStringList asked;
    // The returned function keeps a pointer to this object, so the Asker must outlive the check it
    // is passed to. The question is noted before the answer is picked, so a question answered No
    // still shows in asked.
    TAsk fn()
    {
        return [this](const QString& q) {
            asked << q;
            return answers.isEmpty() ? true : answers.takeFirst();
        };
    }
};

// The numbers are the requested amount, the schedule, the plan, then what was already paid against
// each of the two. line("80101", 400, 1000, 5000, 600, 4600) leaves 1000 - 600 = 400 in the
// schedule and 5000 - 4600 = 400 in the plan, just what it asks for.
TDemandLine line(const char* rozdzial, double wartosc, double harm, double budzet, double drm = 0, double plan = 0)
{
    TDemandLine l;
    l.dzial = QStringLiteral("801");
    l.rozdzial = QLatin1String(rozdzial);
    l.przeplyw = QStringLiteral("W");
    l.wartosc = d(wartosc);
    l.cHarm = d(harm);
    l.cBudzet = d(budzet);
    l.cPrzelanoDrm = d(drm);
    l.cPrzelanoPlan = d(plan);
    return l;
}

// Id 0 stands for a day row not stored yet; other ids tie it to a stored one. The braces fill
// TDayRow by position, so the values must keep its member order.
TDayRow day(int id, const char* rozdzial, const QDate& dzien, double v)
{
    return {id, QStringLiteral("801"), QLatin1String(rozdzial), QStringLiteral("W"), dzien, d(v)};
}

// The row comes out marked as used, with idPrzelewPoz left for the test to set. zreal stands
// before plan, so a case about the paid plan amount has to pass 0 for zreal first.
TTransferRow row(int okres, const char* rozdzial, double wartosc, double harm, double budzet, double zreal = 0, double plan = 0)
{
    TTransferRow r;
    r.used = true;
    r.okres = okres;
    r.dzial = QStringLiteral("801");
    r.rozdzial = QLatin1String(rozdzial);
    r.przeplyw = QStringLiteral("W");
    r.wartosc = d(wartosc);
    r.harm = d(harm);
    r.budzet = d(budzet);
    r.zrealizowane = d(zreal);
    r.cPrzelanoPlan = d(plan);
    return r;
}

}  // namespace

TEST(ZapotrzRules, LabelsNumbersAndDates)
{
    EXPECT_EQ(DemandStatusText(1), QStringLiteral("robocze"));
    EXPECT_EQ(DemandStatusText(20), QStringLiteral("zatwierdzone"));
    EXPECT_EQ(TransferStatusText(20), QStringLiteral("zatwierdzony"));
    EXPECT_EQ(TransferStatusText(10), QStringLiteral("archiwalny"));
    EXPECT_EQ(DemandStatusText(5), QString());

    EXPECT_EQ(DemandNumber(QStringLiteral("ZAP "), QStringLiteral("12"), QStringLiteral("2011")), QStringLiteral("ZAP/12/2011"));
    EXPECT_EQ(DemandNumber(QString(), QStringLiteral("12"), QString()), QStringLiteral("12"));
    const QString longNumber = DemandNumber(QStringLiteral("SZKOLA"), QStringLiteral("000123"), QStringLiteral("2011"));
    EXPECT_EQ(longNumber, QStringLiteral("SZKOLA/000123/2011"));
    // The number is cut to 15 characters: the 18 of SZKOLA/000123/2011 lose the last three digits
    // of the year.
    EXPECT_EQ(TransferDemandNumber(longNumber), QStringLiteral("SZKOLA/000123/2"));

    EXPECT_EQ(DemandFrom(QStringLiteral("2011"), 12), QDate(2011, 12, 1));
    EXPECT_EQ(DemandTo(QStringLiteral("2011"), 12), QDate(2011, 12, 31));
    EXPECT_EQ(DemandTo(QStringLiteral("2012"), 2), QDate(2012, 2, 29));
    // Month 0 gives the last day of the year, while a numbered month gives the day before it
    // begins: 3 gives 28 February, and 1 falls back into the year before.
    EXPECT_EQ(PlanDateForMonth(QStringLiteral("2011"), 0), QDate(2011, 12, 31));
    EXPECT_EQ(PlanDateForMonth(QStringLiteral("2011"), 3), QDate(2011, 2, 28));  // "marzec"
    EXPECT_EQ(PlanDateForMonth(QStringLiteral("2011"), 1), QDate(2010, 12, 31));
    EXPECT_EQ(MonthName(3), QStringLiteral("marzec"));
}

// Chapter tests come before the unit's, and the schedule before the plan. Comparing the whole list
// of questions proves the stop as well as the order, because a question put after a No would make
// the list too long.
TEST(ZapotrzRules, DemandCheckAsksInOrderAndStopsAtNo)
{
    struct Case {
        const char* name;
        std::vector<TDemandLine> lines;
        double headerDrm, headerPlan;
        QList<bool> answers;
        bool result;
        QStringList asked;
    };
    // A sum equal to the limit passes, while 400.01 + 600 = 1000.01 against 1000 is over. With two
    // chapters the unit asks for 2010 against a schedule of 1100 and a plan of 1600. In the header
    // case the chapter passes at 500, but the unit reaches 500 + 501 = 1001 against 1000.
    const std::vector<Case> cases = {
        {"exactly the schedule and plan left", {line("80101", 400, 1000, 5000, 600, 4600)}, 600, 4600, {}, true, {}},
        {"one grosz over the chapter schedule, No", {line("80101", 400.01, 1000, 5000, 600)}, 0, 0, {false}, false,
         {kAskDemandChapterSchedule}},
        {"every test exceeded, all Yes",
         {line("80101", 2000, 1000, 1500), line("80104", 10, 100, 100)},
         0,
         0,
         {},
         true,
         {kAskDemandChapterSchedule, kAskDemandChapterPlan, kAskDemandUnitSchedule, kAskDemandUnitPlan}},
        {"unit schedule only through the header's paid figure", {line("80101", 500, 1000, 5000)}, 501, 0, {false}, false,
         {kAskDemandUnitSchedule}},
        {"lines of the other flow are not checked",
         {[] {
             TDemandLine l = line("80101", 9000, 0, 0);
             l.przeplyw = QStringLiteral("D");
             return l;
         }()},
         0,
         0,
         {},
         true,
         {}},
    };
    for (const Case& c : cases) {
        Asker a{c.answers, {}};
        EXPECT_EQ(CheckDemand(c.lines, QStringLiteral("W"), d(c.headerDrm), d(c.headerPlan), a.fn()), c.result) << c.name;
        EXPECT_EQ(a.asked, c.asked) << c.name;
    }
}

// Schedule and chapter overruns are questions that can be answered Yes, but a total above what the
// unit's plan has left is an error no answer can lift. The table's Asker says Yes throughout, so a
// false result there comes from that hard stop.
TEST(ZapotrzRules, TransferCheckStopsHardAtTheUnitPlan)
{
    struct Case {
        const char* name;
        std::vector<TTransferRow> rows;
        double harm, budzet, przelanoPlan;
        bool result;
        QStringList asked;
        bool error;
    };
    // A plan of 3000 with 2000 paid leaves 1000: 600 + 400 fits and 1000.01 does not. The repeated
    // rows reach 100 + 100 + 400 + 400 = 1000 against a schedule of 900; with the 400 counted once
    // it would be 600 and no question would come. The last case has 100 + 450 = 550 against a
    // chapter plan of 500.
    const std::vector<Case> cases = {
        {"sum equal to what the plan has left", {row(3, "80101", 600, 5000, 5000), row(3, "80104", 400, 5000, 5000)}, 5000, 3000, 2000,
         true, {}, false},
        {"one grosz more", {row(3, "80101", 600, 5000, 5000), row(3, "80104", 400.01, 5000, 5000)}, 5000, 3000, 2000, false, {}, true},
        // Two used rows of one chapter and month each add the chapter's paid amount.
        {"paid counted per row", {row(3, "80101", 100, 1000, 9000, 400), row(3, "80101", 100, 1000, 9000, 400)}, 900, 9000, 0,
         true, {kAskTransferUnitSchedule}, false},
        {"chapter plan exceeded", {row(3, "80101", 100, 1000, 500, 0, 450)}, 5000, 9000, 0, true, {kAskTransferChapterPlan}, false},
    };
    for (const Case& c : cases) {
        Asker a;
        QStringList errors;
        EXPECT_EQ(CheckTransfer(c.rows, d(c.harm), d(c.budzet), d(c.przelanoPlan), a.fn(), [&](const QString& e) { errors << e; }),
                  c.result)
            << c.name;
        EXPECT_EQ(a.asked, c.asked) << c.name;
        EXPECT_EQ(errors, c.error ? QStringList{kTransferOverPlan} : QStringList{}) << c.name;
    }
    // A used row paying less than nothing stops the check before any question, whatever the figures.
    {
        // The negative row stands behind a valid one and the pair adds up to -400, within the
        // limits. Testing the total alone, or the first row alone, would let it through.
        const TTransferRow back = row(3, "80101", -500, 5000, 5000);
        Asker a;
        QStringList errors;
        EXPECT_FALSE(CheckTransfer({row(3, "80104", 100, 5000, 5000), back}, d(5000), d(9000), d(0), a.fn(),
                                   [&](const QString& e) { errors << e; }));
        EXPECT_EQ(errors, QStringList{kTransferAmountNegative});
        EXPECT_TRUE(a.asked.isEmpty());
    }
    Asker no{{false}, {}};
    QStringList errors;
    // 2000 is above both the chapter schedule of 1000 and the unit plan of 1000, so an error in
    // the list would show that the check ran on after the No.
    EXPECT_FALSE(CheckTransfer({row(3, "80101", 2000, 1000, 9000)}, d(5000), d(1000), d(0), no.fn(), [&](const QString& e) { errors << e; }));
    EXPECT_EQ(no.asked, QStringList{kAskTransferChapterSchedule});
    EXPECT_TRUE(errors.isEmpty());  // No ends the check before the hard stop
}

TEST(ZapotrzRules, DemandSaveWritesByChapterAndDay)
{
    const QDate d10(2011, 3, 10), d20(2011, 3, 20);
    const std::vector<TDemandLine> lines = {line("80101", 0, 0, 0), line("80104", 0, 0, 0)};
    const std::vector<TDayRow> stored = {day(11, "80101", d10, 100), day(12, "80101", d20, 200), day(13, "80195", d10, 50)};

    // 80101 on the 10th edited, the 20th gone, a new day in 80104; 80195 left the plan.
    const TDemandSavePlan p = PlanDemandSave(lines, {day(11, "80101", d10, 1234567.89), day(0, "80104", d20, 5)}, stored);
    ASSERT_TRUE(p.error.isEmpty());
    ASSERT_EQ(p.writes.size(), 2u);
    EXPECT_EQ(p.writes[0].id, 11);
    EXPECT_EQ(p.writes[0].wartosc, Decimal(12345678900, 4));
    EXPECT_EQ(p.writes[1].id, 0);
    // These stored ids have no row left for their chapter and day. The vectors compare in order,
    // so the deletes must keep the order of the stored rows.
    EXPECT_EQ(p.deletes, (std::vector<int>{12, 13}));

    // A day row typed anew over a stored day writes over the stored line.
    const TDemandSavePlan again = PlanDemandSave(lines, {day(0, "80101", d20, 7)}, stored);
    ASSERT_EQ(again.writes.size(), 1u);
    EXPECT_EQ(again.writes[0].id, 12);

    // The clash is between a loaded row and a new one, so differing ids do not hide it. Both lists
    // stay empty on an error, which keeps a caller from carrying out half a save.
    const TDemandSavePlan twice = PlanDemandSave(lines, {day(11, "80101", d10, 1), day(0, "80101", d10, 2)}, stored);
    EXPECT_EQ(twice.error, QStringLiteral("Dzień 10.03.2011 występuje dwa razy w rozdziale 80101."));
    EXPECT_TRUE(twice.writes.empty());
    EXPECT_TRUE(twice.deletes.empty());

    // The amounts are added as decimals, so 0.1 + 0.2 meets 0.3; the 5 belongs to chapter 80104
    // and stays out.
    EXPECT_EQ(LineTotal({day(0, "80101", d10, 0.1), day(0, "80101", d20, 0.2), day(0, "80104", d10, 5)}, QStringLiteral("W"),
                        QStringLiteral("801"), QStringLiteral("80101")),
              d(0.3));
}

// Day rows a demand of March 2011 refuses before anything is written, and those it lets pass.
TEST(ZapotrzRules, DemandDayRowsOutsideTheMonthOrNegativeAreRefused)
{
    const QDate march(2011, 3, 10);
    const std::vector<TDayRow> loaded = {day(11, "80101", QDate(2011, 4, 2), 100)};  // stored before this check existed
    // Passing %1 as its own replacement leaves that place open for each case's day, while the
    // chapter and the month's bounds are filled in now. The several-argument arg() replaces in one
    // pass, so the inserted %1 is not filled within the same call.
    const QString outside = kDayOutsideDemandMonth.arg(QStringLiteral("%1"), QStringLiteral("80101"), QStringLiteral("01.03.2011"),
                                                       QStringLiteral("31.03.2011"));
    struct Case {
        const char* name;
        TDayRow row;
        // Empty means the rows pass. A loaded row outside the month passes while it equals its
        // stored state (2 April, 100) or is set to 0, and is refused once changed to 120, so old
        // data does not block a save.
        QString error;
    } cases[] = {
        {"a day of the month", day(0, "80101", march, 5), {}},
        {"the first and last day", day(0, "80101", QDate(2011, 3, 31), 5), {}},
        {"a day of another month", day(0, "80101", QDate(2011, 4, 1), 5), outside.arg(QStringLiteral("01.04.2011"))},
        {"the month of another year", day(0, "80101", QDate(2012, 3, 10), 5), outside.arg(QStringLiteral("10.03.2012"))},
        {"a negative amount", day(0, "80101", march, -0.01), kDayAmountNegative.arg(QStringLiteral("10.03.2011"), QStringLiteral("80101"))},
        {"no day", day(0, "80101", QDate(), 5), kDayMissing.arg(QStringLiteral("80101"))},
        {"a new row of 0 outside the month (not written)", day(0, "80101", QDate(2011, 5, 1), 0), {}},
        {"a loaded row as loaded", day(11, "80101", QDate(2011, 4, 2), 100), {}},
        {"a loaded row set to 0 (deleted)", day(11, "80101", QDate(2011, 4, 2), 0), {}},
        {"a loaded row changed outside the month", day(11, "80101", QDate(2011, 4, 2), 120), outside.arg(QStringLiteral("02.04.2011"))},
        {"a loaded row moved into the month", day(11, "80101", march, 100), {}},
    };
    // A valid row goes ahead of the tested one, so the check has to look beyond the first. In the
    // first case both fall on 10 March and pass: repeated days are left to PlanDemandSave.
    for (const Case& c : cases) EXPECT_EQ(CheckDayRows({day(0, "80101", march, 1), c.row}, loaded, QStringLiteral("2011"), 3), c.error) << c.name;
}

// A loaded day row set to 0 is deleted; a new row of 0 is not written.
TEST(ZapotrzRules, DemandSaveDeletesARowSetToZero)
{
    const QDate d10(2011, 3, 10), d20(2011, 3, 20);
    const std::vector<TDemandLine> lines = {line("80101", 0, 0, 0)};
    const std::vector<TDayRow> loaded = {day(11, "80101", d10, 100), day(12, "80101", d20, 200)};
    const TDemandSavePlan p = PlanDemandSave(lines, {day(11, "80101", d10, 0), day(12, "80101", d20, 200), day(0, "80101", QDate(2011, 3, 21), 0)}, loaded);
    ASSERT_TRUE(p.error.isEmpty());
    // The row left at 200 is written again although nothing in it changed. The new 0 on 21 March
    // has no stored row, so it yields neither a write nor a delete.
    ASSERT_EQ(p.writes.size(), 1u);
    EXPECT_EQ(p.writes[0].id, 12);
    EXPECT_EQ(p.deletes, std::vector<int>{11});
}

TEST(ZapotrzRules, TransferSaveAndInfo)
{
    std::vector<TTransferRow> rows = {row(3, "80101", 500, 1000, 9000), row(3, "80101", 0, 1000, 9000), row(4, "80101", 10, 800, 9000),
                                      row(3, "80104", 0, 300, 200)};
    rows[0].idPrzelewPoz = 0;
    rows[1].idPrzelewPoz = 41;  // typed 0: no longer in use, its stored row goes
    rows[2].idPrzelewPoz = 42;
    rows[3].used = false;
    rows[3].idPrzelewPoz = 0;
    const TTransferSavePlan p = PlanTransferSave(rows);
    ASSERT_EQ(p.writes.size(), 2u);
    EXPECT_EQ(p.writes[1].idPrzelewPoz, 42);
    EXPECT_EQ(p.deletes, std::vector<int>{41});

    // The chapter's plan once, its schedule once per month.
    const TTransferInfo info = TransferInfo(rows);
    // Chapter 80101 has three rows but its plan of 9000 counts once, and its schedule is 1000 for
    // month 3 plus 800 for month 4. The unused 80104 row adds nothing.
    EXPECT_EQ(info.budzet, d(9000));
    EXPECT_EQ(info.harm, d(1800));
}

TEST(ZapotrzRules, CalendarMarksTheDaysOfTheChosenFlowByMonth)
{
    const std::vector<TDemandDay> days = {{QDate(2011, 3, 10), false, true},
                                          {QDate(2011, 3, 20), true, true},
                                          {QDate(2011, 3, 25), true, false},
                                          {QDate(2011, 4, 2), false, true}};
    // An entry is year and month, then two-digit days. A month without a matching day gets no
    // entry, as April shows in the next check.
    EXPECT_EQ(MarkDemandDays(days, false), (QStringList{QStringLiteral("201103=10,20"), QStringLiteral("201104=02")}));
    EXPECT_EQ(MarkDemandDays(days, true), QStringList{QStringLiteral("201103=20,25")});
    EXPECT_TRUE(MarkDemandDays({}, true).isEmpty());
}

// A change of the schedule against what approved transfers paid in each month: a month lowered
// below the paid amount is named, one left at or above it, or already below and not lowered
// further, is not; the text names the month, the flow, the chapter and both amounts.
TEST(ZapotrzRules, AScheduleLoweredBelowWhatWasPaidIsNamedByMonthAndChapter)
{
    // Builds one side of the comparison. The paid amounts, 262000 for May and 50 for June, are the
    // same on both sides, so a case varies the schedule alone.
    const auto figures = [](double may, double june) {
        TZapFigures f;
        std::vector<Decimal> months(13, d(0));
        months[5] = d(may);
        months[6] = d(june);
        f.harmChapter.insert(ChapterKey(QStringLiteral("W"), QStringLiteral("855"), QStringLiteral("85502")), months);
        f.paidMonthChapter.insert(MonthChapterKey(5, QStringLiteral("W"), QStringLiteral("855"), QStringLiteral("85502")), d(262000));
        f.paidMonthChapter.insert(MonthChapterKey(6, QStringLiteral("W"), QStringLiteral("855"), QStringLiteral("85502")), d(50));
        return f;
    };
    const struct {
        const char* name;
        double mayBefore, mayAfter, juneBefore, juneAfter;
        // The months expected, in order. In the case lowered further, May falls from 100000 to
        // 90000 and June from 40 to 30; both were under the paid amounts already and are named
        // because they fell again.
        QList<int> named;
    } cases[] = {
        {"lowered to exactly what was paid", 300000, 262000, 60, 50, {}},
        {"lowered below what was paid", 300000, 100000, 60, 60, {5}},
        {"a cent below", 300000, 261999.99, 60, 60, {5}},
        {"already below and not lowered", 100000, 100000, 40, 40, {}},
        {"already below and lowered further", 100000, 90000, 40, 30, {5, 6}},
        {"raised", 100000, 300000, 40, 50, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TScheduleShortfall> below = ScheduleBelowPaid(figures(c.mayBefore, c.juneBefore), figures(c.mayAfter, c.juneAfter));
        QList<int> named;
        for (const TScheduleShortfall& s : below) named << s.month;
        EXPECT_EQ(named, c.named);
    }
    const std::vector<TScheduleShortfall> below = ScheduleBelowPaid(figures(300000, 60), figures(100000, 60));
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(ScheduleShortfallText(below[0]), QStringLiteral("maj, Wydatki 855 85502: w harmonogramie 100 000,00, przekazano 262 000,00"));
}
