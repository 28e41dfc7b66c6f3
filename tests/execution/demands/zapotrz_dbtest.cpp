// Demands for funds and transfers on a real database: the unit's figures against known totals,
// the saves and approvals with their checks, and two workstations meeting on one unit's plan.
#include "support/Desks.h"
#include "support/MainModule.h"

#include "core/SqlRoutines.h"
#include "execution/demands/ZapotrzWork.h"
#include "platform/data/LoadedRows.h"
#include "platform/db/Connection.h"

#include <functional>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::execution;
using ui::Button;

namespace {

const QString k2011 = QStringLiteral("2011");
const QString kW = QStringLiteral("W");
// Scale 4 gives expected amounts the four decimal places that the tests also use for the amounts
// they build, so 1000.01 becomes 10000100 ten-thousandths and comparisons are made on decimals
// instead of doubles.
Decimal d(double v) { return Decimal::fromDouble(v, 4); }

}  // namespace

// A unit with a plan adopted by a resolution of 15 January: 85401 §4010 12 000 and §4210 1 001,
// 80101 §4210 5 000 (expenditure), 75615 income 3 000; its schedule (adopted) gives 85401 1 000 a
// month, a final schedule version adds 50 a month; a working plan version with a final schedule
// counts nowhere.
class ZapotrzDb : public MainDbFixture {
protected:
    // Everything is seeded through one connection and committed at the end. A test that adds rows
    // of its own through seed() has to commit again before it attaches, because another connection
    // sees committed rows only.
    void SetUp() override
    {
        db::Connection& c = seed();
        AddYear(c, k2011);
        AddUnitType(c, QStringLiteral("JB"), QStringLiteral("Jednostka budżetowa"));
        unit = AddUnit(c, {QStringLiteral("JB01"), QStringLiteral("JB"), QStringLiteral("Szkoła"), 0, QDate(2011, 1, 1), QDate(2099, 12, 31)});
        other = AddUnit(c, {QStringLiteral("JB02"), QStringLiteral("JB"), QStringLiteral("Przedszkole"), 0, QDate(2011, 1, 1),
                            QDate(2099, 12, 31)});
        resolution = AddResolution(c, {k2011, 1, QStringLiteral("PB"), 8, QDate(2011, 1, 15), 1, QStringLiteral("1/2011")});
        late = AddResolution(c, {k2011, 1, QStringLiteral("KP"), 1, QDate(2011, 6, 1), 2, QStringLiteral("2/2011")});
        // The third value is the status, 9 for an adopted version and 1 for a working one; the
        // fourth numbers the version within the unit's year. The ids stay in members so that a
        // test can hang further schedules on this plan.
        adopted = AddPlanVersion(c, {unit, k2011, 9, 1, kW, resolution});
        const int p4010 = position(adopted, "85401", "4010", 12000);
        const int p4210 = position(adopted, "85401", "4210", 1001);
        position(adopted, "80101", "4210", 5000);
        position(adopted, "75615", "0310", 3000, "D");
        // A June change adds 500 to 80101 from the plan date on.
        const int june = AddPlanVersion(c, {unit, k2011, 9, 2, kW, late});
        position(june, "80101", "4210", 500);

        // A schedule version is given as plan, status and version number. Status 9 makes this one
        // adopted, while the status 0 used further down makes a final one, which counts only when
        // the work object is created with its last argument true.
        const int harm = AddScheduleVersion(c, {adopted, 9, 1});
        ScheduleLineSpec l{harm, p4010};
        for (double& m : l.months) m = 1000;
        AddScheduleLine(c, l);
        ScheduleLineSpec l2{harm, p4210};
        // Only January gets an amount for §4210, so months can be told apart: January adds up to
        // 1000 + 1001 = 2001, and the remaining months stay at 1000.
        l2.months[0] = 1001;
        AddScheduleLine(c, l2);
        const int finalHarm = AddScheduleVersion(c, {adopted, 0, 2});
        ScheduleLineSpec f{finalHarm, p4010};
        for (double& m : f.months) m = 50;
        AddScheduleLine(c, f);

        // The working plan carries conspicuous amounts. If its 999 999 or its 777 a month slipped
        // into a figure, the expected 1000 for March would turn into 1777 and the plan total would
        // jump by almost a million.
        const int working = AddPlanVersion(c, {unit, k2011, 1, 3, kW, resolution});
        const int pw = position(working, "85401", "4010", 999999);
        const int workingHarm = AddScheduleVersion(c, {working, 0, 1});
        ScheduleLineSpec w{workingHarm, pw};
        for (double& m : w.months) m = 777;
        AddScheduleLine(c, w);
        c.commit();
    }

    // Splits the codes the way the table stores them: "4010" becomes paragraph "401" with fourth
    // digit "0", and chapter "85401" gives division "854". The flow is "W" for expenditure unless
    // "D" for income is passed. The row goes through the seeding connection, so it needs that
    // connection's commit.
    int position(int idSpraw, const char* rozdzial, const char* par, double v, const char* flow = "W")
    {
        PlanPositionSpec p;
        p.idSpraw = idSpraw;
        p.rozdzial = QLatin1String(rozdzial);
        p.dzial = p.rozdzial.left(3);
        p.par = QLatin1String(par).left(3);  // the paragraph and its fourth digit
        p.par4 = QLatin1String(par).mid(3);
        p.wartosc = v;
        p.przeplyw = QLatin1String(flow);
        return AddPlanPosition(seed(), p);
    }

    // Each call gives a separate connection with its own transactions, which is how a test plays a
    // second workstation. The caller closes it.
    std::unique_ptr<db::Connection> attach() { return db.connect(); }
    // Reads one value over a new connection. The result is therefore what has really been
    // committed, and a save that left its changes pending in its own transaction would fail the
    // expectation that follows.
    QVariant value(const QString& sql, const QVariantMap& p = {})
    {
        auto c = attach();
        const QVariant v = c->scalar(sql, p);
        c->close();
        return v;
    }

    int unit = 0, other = 0, resolution = 0, late = 0, adopted = 0;
};

TEST_F(ZapotrzDb, FiguresAgainstKnownTotals)
{
    auto conn = attach();
    for (const bool zapHVO : {false, true}) {
        TZapotrzWork w(*conn, k2011, 1, zapHVO);
        const TZapFigures f = w.ReadFigures(unit);
        const double extra = zapHVO ? 50 : 0;  // the final version counts only with the switch
        // January has both paragraphs: 2001 without the switch and 2051 with it. March below has
        // §4010 alone, so 1000 or 1050.
        EXPECT_EQ(f.Harm(kW, 1), d(1000 + 1001 + extra)) << zapHVO;
        EXPECT_EQ(f.Harm(kW, 3), d(1000 + extra)) << zapHVO;
        EXPECT_EQ(f.HarmChapter(kW, QStringLiteral("854"), QStringLiteral("85401"), 12), d(1000 + extra)) << zapHVO;
        // The unit does have an income plan of 3000, but no schedule line refers to it. A flow
        // with a plan and no schedule must be reported as unscheduled instead of as a schedule of
        // zero.
        EXPECT_FALSE(f.HasSchedule(QStringLiteral("D")));
        // The plan as of 31 December counts both resolutions, the working version never.
        EXPECT_EQ(f.plan.value(kW), d(12000 + 1001 + 5000 + 500));
        EXPECT_EQ(f.plan.value(QStringLiteral("D")), d(3000));
        EXPECT_EQ(f.planChapter.value(ChapterKey(kW, QStringLiteral("801"), QStringLiteral("80101"))), d(5500));
    }
    // "marzec": the plan as of the last day of February leaves the June change out.
    TZapotrzWork w(*conn, k2011, 1, false);
    // The plan date decides which resolutions count. With the end of February the one of 15
    // January is in and the one of 1 June is out, so 80101 falls from 5500 to 5000. Without this
    // call the figures above were taken as of 31 December.
    w.SetPlanDate(PlanDateForMonth(k2011, 3));
    EXPECT_EQ(w.ReadFigures(unit).planChapter.value(ChapterKey(kW, QStringLiteral("801"), QStringLiteral("80101"))), d(5000));
    // Chapter 85401 holds two paragraphs, §4010 and §4210, and still makes a single entry, since
    // the list is by flow and chapter.
    EXPECT_EQ(w.PlanChapters(unit).size(), 3u);  // 75615 D, 80101 W, 85401 W
    conn->close();
}

// Two adopted schedule versions of one plan (as an older import left them): the later one alone
// is the plan's schedule; the final one still adds with the switch.
TEST_F(ZapotrzDb, OnlyTheLatestAdoptedScheduleVersionOfAPlanCounts)
{
    db::Connection& c = seed();
    // SetUp keeps the position ids to itself, so the §4010 position is looked up again. PAR holds
    // the first three digits only, and among this plan's positions just one has '401'.
    const int p4010 = c.scalar(QStringLiteral("SELECT IDD FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :S AND PAR = '401'"), {{QStringLiteral("S"), adopted}}).toInt();
    // Status 9 again, with version number 3, above both the adopted version 1 and the final
    // version 2 of the same plan.
    const int later = AddScheduleVersion(c, {adopted, 9, 3});
    ScheduleLineSpec l{later, p4010};
    for (double& m : l.months) m = 300;
    AddScheduleLine(c, l);
    c.commit();
    auto conn = attach();
    for (const bool zapHVO : {false, true}) {
        const TZapFigures f = TZapotrzWork(*conn, k2011, 1, zapHVO).ReadFigures(unit);
        const double extra = zapHVO ? 50 : 0;
        // The later version replaces the earlier one as a whole, not line by line. It has no line
        // for §4210, so the 1001 of January disappears as well: January is 300, or 350 with the
        // final version. Adding up both adopted versions would give 2301.
        EXPECT_EQ(f.Harm(kW, 1), d(300 + extra)) << zapHVO;
        EXPECT_EQ(f.HarmChapter(kW, QStringLiteral("854"), QStringLiteral("85401"), 12), d(300 + extra)) << zapHVO;
    }
    conn->close();
}

TEST_F(ZapotrzDb, PaidCountsByTheMonthOfTheDemandAndOnlyWhenApproved)
{
    db::Connection& c = seed();
    // The demand is given by unit, year, month, status and number. Status 20 is approved and 1 is
    // working; transfers use the same two values.
    const int march = AddDemand(c, {unit, k2011, 3, 20, QStringLiteral("1")});
    const int l10 = AddDemandLine(c, march, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 10), 800);
    const int l20 = AddDemandLine(c, march, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 20), 200);
    const int inc = AddDemandLine(c, march, QStringLiteral("756"), QStringLiteral("75615"), QDate(2011, 3, 20), 40, QStringLiteral("D"));
    const int working = AddDemand(c, {unit, k2011, 3, 1, QStringLiteral("2")});
    AddDemandLine(c, working, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 12), 70);
    // Paid in April for the March demand; a working transfer pays nothing yet.
    const int t = AddTransfer(c, unit, unit, k2011, 20, QDate(2011, 4, 2));
    AddTransferLine(c, t, l10, 800);
    AddTransferLine(c, t, l20, 150);
    AddTransferLine(c, t, inc, 40);
    const int open = AddTransfer(c, unit, unit, k2011, 1);
    AddTransferLine(c, open, l20, 50);
    // An approved transfer without lines, used below to show that it gets no entry at all instead
    // of an entry of zero.
    const int empty = AddTransfer(c, unit, unit, k2011, 20);
    c.commit();

    auto conn = attach();
    TZapotrzWork w(*conn, k2011, 1, false);
    const TZapFigures f = w.ReadFigures(unit);
    // 800 + 150 from the approved transfer. The 50 that the working transfer puts on the same line
    // of the 20th is left out, otherwise this would read 1000.
    EXPECT_EQ(f.paidMonth.value(MonthKey(3, kW)), d(950));
    EXPECT_FALSE(f.paidMonth.contains(MonthKey(4, kW)));
    EXPECT_EQ(f.paidYear.value(kW), d(950));
    EXPECT_EQ(f.paidYear.value(QStringLiteral("D")), d(40));
    EXPECT_EQ(f.demandedMonth.value(MonthKey(3, kW)), d(1000));  // the working demand is not counted
    // Totals per document include working ones, in contrast to the monthly figures above: the
    // working demand shows its 70 here and the working transfer its 50 on the next line. The key
    // is the document's id, a bar and the flow.
    EXPECT_EQ(f.demandTotal.value(QString::number(working) + QStringLiteral("|W")), d(70));
    EXPECT_EQ(f.transferTotal.value(QString::number(open) + QStringLiteral("|W")), d(50));
    // This sums the full amounts of the demand lines the transfer pays, over both flows: 800 + 200
    // + 40 = 1040. The amounts actually transferred would give 800 + 150 + 40 = 990.
    EXPECT_EQ(f.transferDemanded.value(t), d(1040));
    EXPECT_FALSE(f.transferDemanded.contains(empty));

    // The same figures seen from one demand. The schedule of March is 1000 because the final
    // version is switched off, and the paid amount of 950 comes from the approved transfer alone.
    const TDemandFigures h = DemandFiguresOf(f, march, 3, kW);
    EXPECT_EQ(h.harm, d(1000));
    EXPECT_EQ(h.wartosc, d(1000));
    EXPECT_EQ(h.przelano, d(950));
    EXPECT_EQ(h.zatw, d(1000));
    // Without a schedule for the flow the schedule is empty and the paid figures read 0.
    const TDemandFigures income = DemandFiguresOf(w.ReadFigures(other), 0, 3, QStringLiteral("D"));
    EXPECT_FALSE(income.harm.has_value());
    EXPECT_EQ(income.przelanoDrm, d(0));

    // The transfer editor: the month's approved lines of the flow, used where the transfer pays.
    const std::vector<TTransferRow> rows = w.TransferRows(unit, open, 3, kW, f);
    // Two rows are the March lines of the 10th and the 20th. The working demand's 70 and the
    // income line of 40 are left out. The size is asserted first because the checks below index
    // into the rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].used);
    EXPECT_TRUE(rows[1].used);
    // The row's own amount is what the opened working transfer pays, 50, whereas the realised
    // amount beside it is the 950 of approved payments for the chapter. The budget is the
    // chapter's whole plan, 12 000 + 1 001.
    EXPECT_EQ(rows[1].wartosc, d(50));
    EXPECT_EQ(rows[1].zrealizowane, d(950));
    EXPECT_EQ(rows[1].harm, d(1000));
    EXPECT_EQ(rows[1].budzet, d(13001));
    conn->close();
}

// Two approved lines of one day, flow, chapter and amount are one row of a day view with the
// payments of both; a working demand's line and another flow's are not shown.
TEST_F(ZapotrzDb, DayViewsMergeEqualApprovedLines)
{
    db::Connection& c = seed();
    const int a = AddDemand(c, {unit, k2011, 3, 20, QStringLiteral("1")});
    const int b = AddDemand(c, {unit, k2011, 3, 20, QStringLiteral("2")});
    // These two lines agree in unit, day, flow, chapter and amount but belong to different
    // demands. The rows added after them each differ in one respect that has to keep them apart or
    // out of the view: the day, the flow, the unit or the demand's status.
    const int la = AddDemandLine(c, a, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 10), 100);
    const int lb = AddDemandLine(c, b, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 10), 100);
    AddDemandLine(c, b, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 5), 7);
    AddDemandLine(c, b, QStringLiteral("756"), QStringLiteral("75615"), QDate(2011, 3, 10), 9, QStringLiteral("D"));
    const int otherDemand = AddDemand(c, {other, k2011, 3, 20, QStringLiteral("3")});
    AddDemandLine(c, otherDemand, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 10), 100);
    const int open = AddDemand(c, {unit, k2011, 3, 1, QStringLiteral("4")});
    AddDemandLine(c, open, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 10), 100);
    const int t = AddTransfer(c, unit, unit, k2011, 20);
    AddTransferLine(c, t, la, 30);
    AddTransferLine(c, t, lb, 40);
    c.commit();

    auto conn = attach();
    TZapotrzWork w(*conn, k2011, 1, false);
    const std::vector<TDayViewRow> today = w.DayView(unit, QDate(2011, 3, 10), false, kW);
    ASSERT_EQ(today.size(), 1u);
    // The merged row keeps the amount of one line, 100 and not 200, while the payments of both
    // lines are added, 30 + 40 = 70.
    EXPECT_EQ(today[0].wartosc, d(100));
    EXPECT_EQ(today[0].przelano, d(70));
    // With the third argument true the view also takes earlier days, so the 7 of 5 March joins the
    // merged row of the 10th.
    EXPECT_EQ(w.DayView(unit, QDate(2011, 3, 10), true, kW).size(), 2u);  // the 5th too
    // Unit 0 asks for all units. Equal lines of different units are not merged, so the second
    // unit's 100 stays a row of its own.
    const std::vector<TDayViewRow> all = w.DayView(0, QDate(2011, 3, 10), false, kW);
    ASSERT_EQ(all.size(), 2u);  // one row per unit
    // Adding the ids checks that each unit is there once without relying on the order in which the
    // view returns them.
    EXPECT_EQ(all[0].idJb + all[1].idJb, unit + other);
    conn->close();
}

TEST_F(ZapotrzDb, DemandSaveWritesDaysDeletesWhatLeftThePlanAndRefusesDuplicates)
{
    db::Connection& c = seed();
    const int z = AddDemand(c, {unit, k2011, 3, 1, QStringLiteral("5")});
    const int gone = AddDemandLine(c, z, QStringLiteral("900"), QStringLiteral("90001"), QDate(2011, 3, 5), 10);  // not in the plan
    const int kept = AddDemandLine(c, z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 10), 1);
    AddDemandLine(c, z, QStringLiteral("756"), QStringLiteral("75615"), QDate(2011, 3, 10), 33, QStringLiteral("D"));
    c.commit();

    auto conn = attach();
    TZapotrzWork w(*conn, k2011, 1, false);
    const TZapFigures f = w.ReadFigures(unit);
    // Two copies are needed: the rows as loaded, which the save receives untouched to compare with
    // what is stored, and the rows as edited. The test does not remove the 90001 row itself; that
    // it is gone afterwards is the result of building and saving the lines.
    const std::vector<TDayRow> loaded = w.StoredLines(z);
    std::vector<TDayRow> days = loaded;
    std::vector<TDemandLine> lines = BuildDemandLines(w.PlanChapters(unit), f, z, 3, days);
    for (TDayRow& r : days)
        if (r.id == kept) r.wartosc = Decimal(12345678900, 4);  // 1 234 567.89
    // Id 0 marks a row that is not stored yet, so the save has to insert it; the loaded rows carry
    // the ids of their stored lines.
    days.push_back({0, QStringLiteral("801"), QStringLiteral("80101"), kW, QDate(2011, 3, 20), d(200)});
    // The lines were built before the days were edited, so their totals are out of date and are
    // summed again from the day rows: 80101 now has 200 and 85401 has 1 234 567.89. The later
    // tests build the lines after the edit and can skip this step.
    for (TDemandLine& l : lines) l.wartosc = LineTotal(days, l.przeplyw, l.dzial, l.rozdzial);

    // The answers are queued before the call because ConfirmByDialog puts its questions while the
    // save is running.
    dialogs.answer(Button::Yes);  // the chapter schedule of 85401 is exceeded
    dialogs.answer(Button::Yes);
    dialogs.answer(Button::Yes);
    dialogs.answer(Button::Yes);
    ASSERT_EQ(w.SaveDemand(unit, z, lines, days, loaded, kW, ConfirmByDialog()),
              TZapResult::Done)
        << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT WARTOSC FROM PB_ZAPOTRZEB_POZ WHERE ID_ZAPOTRZEB_POZ = :I"), {{QStringLiteral("I"), kept}}).toDouble(),
              1234567.89);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PB_ZAPOTRZEB_POZ WHERE ID_ZAPOTRZEB_POZ = :I"), {{QStringLiteral("I"), gone}}).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT WARTOSC FROM PB_ZAPOTRZEB_POZ WHERE ID_ZAPOTRZEB = :Z AND ROZDZIAL = '80101'"),
                    {{QStringLiteral("Z"), z}})
                  .toDouble(),
              200);
    // The income line (other flow) was written back as it was.
    EXPECT_EQ(value(QStringLiteral("SELECT WARTOSC FROM PB_ZAPOTRZEB_POZ WHERE ID_ZAPOTRZEB = :Z AND PRZEPLYW = 'D'"),
                    {{QStringLiteral("Z"), z}})
                  .toDouble(),
              33);

    // Two day rows of one line on one day: refused with the day and chapter, nothing written.
    days = w.StoredLines(z);
    // The first save changed amounts, inserted a row and deleted another, so the comparison copy
    // must be loaded afresh. With the old one the save could be stopped for changed rows before
    // reaching the duplicate check.
    const std::vector<TDayRow> reloaded = days;
    days.push_back({0, QStringLiteral("801"), QStringLiteral("80101"), kW, QDate(2011, 3, 20), d(5)});
    dialogs.clear();
    // Every question would be answered with yes here, so the refusal can only come from the check
    // of the days themselves.
    EXPECT_EQ(w.SaveDemand(unit, z, lines, days, reloaded, kW, [](const QString&) { return true; }), TZapResult::Refused);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Dzień 20.03.2011 występuje dwa razy w rozdziale 80101.")});
    // The three rows left by the first save: 85401 on the 10th, 80101 on the 20th and the income
    // line. The second row for the 20th was not added.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PB_ZAPOTRZEB_POZ WHERE ID_ZAPOTRZEB = :Z"), {{QStringLiteral("Z"), z}}).toInt(), 3);
    conn->close();
}

TEST_F(ZapotrzDb, DemandSaveMeetingALockedLineWritesNothing)
{
    db::Connection& c = seed();
    const int z = AddDemand(c, {unit, k2011, 3, 1, QStringLiteral("6")});
    const int line = AddDemandLine(c, z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 10), 100);
    c.commit();
    auto holder = attach();
    // Setting the amount to itself changes nothing, but the uncommitted update holds the row until
    // the rollback below, which is what another desk in the middle of a save looks like.
    holder->execute(QStringLiteral("UPDATE PB_ZAPOTRZEB_POZ SET WARTOSC = WARTOSC WHERE ID_ZAPOTRZEB_POZ = :I"), {{QStringLiteral("I"), line}});

    auto conn = attach();
    TZapotrzWork w(*conn, k2011, 1, false);
    const std::vector<TDayRow> loaded = w.StoredLines(z);
    std::vector<TDayRow> days = loaded;
    days[0].wartosc = d(300);
    // Nobody holds this new row, so its insert would succeed on its own. The count of 1 at the end
    // shows that the save is undone as a whole and does not leave the rows it managed to write.
    days.push_back({0, QStringLiteral("801"), QStringLiteral("80101"), kW, QDate(2011, 3, 11), d(20)});
    const std::vector<TDemandLine> lines = BuildDemandLines(w.PlanChapters(unit), w.ReadFigures(unit), z, 3, days);
    // Failed stands for a save stopped by the database, such as a held or changed row. Refused is
    // the result when a check or the user's answer stops the work.
    EXPECT_EQ(w.SaveDemand(unit, z, lines, days, loaded, kW, [](const QString&) { return true; }), TZapResult::Failed);
    EXPECT_EQ(dialogs.texts(), QStringList{core::kLockMessage});
    holder->rollback();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PB_ZAPOTRZEB_POZ WHERE ID_ZAPOTRZEB = :Z"), {{QStringLiteral("Z"), z}}).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT WARTOSC FROM PB_ZAPOTRZEB_POZ WHERE ID_ZAPOTRZEB_POZ = :I"), {{QStringLiteral("I"), line}}).toDouble(),
              100);
    holder->close();
    conn->close();
}

TEST_F(ZapotrzDb, DemandApprovalChecksAndIsFinal)
{
    db::Connection& c = seed();
    const int z = AddDemand(c, {unit, k2011, 3, 1, QStringLiteral("7")});
    AddDemandLine(c, z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 10), 1000);  // exactly the schedule
    const int over = AddDemand(c, {unit, k2011, 3, 1, QStringLiteral("8")});
    AddDemandLine(c, over, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 10), 1000.01);
    c.commit();
    auto conn = attach();
    TZapotrzWork w(*conn, k2011, 1, false);
    QStringList asked;
    // Records each question and answers no. An empty list after a successful approval proves that
    // nothing was asked, and a refused approval shows at which question it ended.
    const TAsk no = [&](const QString& q) {
        asked << q;
        return false;
    };
    // Demanding exactly the scheduled 1000 is within the limit, so the approval goes through
    // without a question even though the answer would have been no.
    EXPECT_EQ(w.ApproveDemand(unit, z, kW, no), TZapResult::Done);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT STATUS FROM PB_ZAPOTRZEB WHERE ID_ZAPOTRZEB = :Z"), {{QStringLiteral("Z"), z}}).toInt(), 20);
    EXPECT_EQ(w.ApproveDemand(unit, z, kW, no), TZapResult::Refused);  // approved once
    EXPECT_FALSE(w.DeleteDemand(z));

    // The second demand now meets the first one's month: one grosz over, No ends at the first question.
    EXPECT_EQ(w.ApproveDemand(unit, over, kW, no), TZapResult::Refused);
    // One entry means the checks stop at the first no; no further question is put and the status
    // stays 1.
    EXPECT_EQ(asked, QStringList{kAskDemandChapterSchedule});
    EXPECT_EQ(value(QStringLiteral("SELECT STATUS FROM PB_ZAPOTRZEB WHERE ID_ZAPOTRZEB = :Z"), {{QStringLiteral("Z"), over}}).toInt(), 1);
    EXPECT_TRUE(w.DeleteDemand(over));
    // Deleting a working demand takes its day lines with it.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PB_ZAPOTRZEB_POZ WHERE ID_ZAPOTRZEB = :Z"), {{QStringLiteral("Z"), over}}).toInt(), 0);

    // Month 0 means that no month is chosen: the message is shown and the id returned is 0, which
    // callers must treat as nothing created.
    EXPECT_EQ(w.NewDemand(unit, 0), 0);
    EXPECT_TRUE(dialogs.texts().contains(kNoMonth));
    // December is the edge case for the period's end, since the following month lies in another
    // year. The demand must run from 1 to 31 December 2011.
    const int dec = w.NewDemand(unit, 12, QString(), QStringLiteral("9"));
    ASSERT_NE(dec, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT DATA_OD FROM PB_ZAPOTRZEB WHERE ID_ZAPOTRZEB = :Z"), {{QStringLiteral("Z"), dec}}).toDate(),
              QDate(2011, 12, 1));
    EXPECT_EQ(value(QStringLiteral("SELECT DATA_DO FROM PB_ZAPOTRZEB WHERE ID_ZAPOTRZEB = :Z"), {{QStringLiteral("Z"), dec}}).toDate(),
              QDate(2011, 12, 31));
    conn->close();
}

// A transfer paying lines of the plan: save and approval, the amount 0 removing a line.
TEST_F(ZapotrzDb, TransferSaveAndApproval)
{
    db::Connection& c = seed();
    const int z = AddDemand(c, {unit, k2011, 3, 20, QStringLiteral("10")});
    const int a = AddDemandLine(c, z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 10), 800);
    const int b = AddDemandLine(c, z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 20), 200);
    const int april = AddDemand(c, {unit, k2011, 4, 20, QStringLiteral("11")});
    const int aprilLine = AddDemandLine(c, april, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 4, 5), 300);
    c.commit();
    auto conn = attach();
    TZapotrzWork w(*conn, k2011, 1, false);
    const int t = w.NewTransfer(unit);
    // A row of a month not in view, stored earlier: neither written nor deleted by the saves below.
    AddTransferLine(*conn, t, aprilLine, 300);
    conn->commit();
    ASSERT_NE(t, 0);
    // A new transfer starts with the same unit as source and target; arg() fills both places of
    // the pattern with the unit's id.
    EXPECT_EQ(value(QStringLiteral("SELECT ID_OD || '>' || ID_DO FROM PB_PRZELEWY WHERE ID_PRZELEW = :P"), {{QStringLiteral("P"), t}}).toString(),
              QStringLiteral("%1>%1").arg(unit));
    // Month 3 limits the view to the lines of 800 and 200. The April line that the transfer also
    // pays is not among them, so the save cannot take its absence from the rows for a deletion.
    std::vector<TTransferRow> loaded = w.TransferRows(unit, t, 3, kW, w.ReadFigures(unit));
    std::vector<TTransferRow> rows = loaded;
    ASSERT_EQ(rows.size(), 2u);
    for (TTransferRow& r : rows) {
        r.used = true;
        r.wartosc = r.zapotrzeb;
    }
    const TAsk yes = [](const QString&) { return true; };
    ASSERT_EQ(w.SaveTransfer(unit, t, z, 3, kW, rows, loaded, yes), TZapResult::Done) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    // The next save compares against what is stored now, so the rows are read again after the
    // first one. The copy loaded earlier shows both lines as unpaid and would no longer match.
    loaded = w.TransferRows(unit, t, 3, kW, w.ReadFigures(unit));
    rows = loaded;
    ASSERT_TRUE(rows[0].used && rows[1].used);
    rows[1].wartosc = d(0);  // typed 0: no longer in use
    // Whether a row is in use follows from its amount: 0 takes it out of use, and the save then
    // deletes the stored payment instead of keeping one of zero.
    rows[1].used = UsedAfterEdit(rows[1].wartosc);
    ASSERT_EQ(w.SaveTransfer(unit, t, z, 3, kW, rows, loaded, yes), TZapResult::Done);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PB_PRZELEWY_ZAPOTRZEB WHERE ID_PRZELEW = :P AND ID_ZAPOTRZEB_POZ = :Z"),
                    {{QStringLiteral("P"), t}, {QStringLiteral("Z"), b}})
                  .toInt(),
              0);
    EXPECT_EQ(value(QStringLiteral("SELECT WARTOSC FROM PB_PRZELEWY_ZAPOTRZEB WHERE ID_PRZELEW = :P AND ID_ZAPOTRZEB_POZ = :Z"),
                    {{QStringLiteral("P"), t}, {QStringLiteral("Z"), aprilLine}})
                  .toDouble(),
              300);
    ASSERT_EQ(w.ApproveTransfer(unit, t, z, 3, kW, yes), TZapResult::Done);
    const TZapFigures f = w.ReadFigures(unit);
    // March has the 800 of the 10th alone. The 200 was removed before the approval, and the 300
    // for the April line belongs to April although the same transfer pays it.
    EXPECT_EQ(f.paidMonthChapter.value(MonthChapterKey(3, kW, QStringLiteral("854"), QStringLiteral("85401"))), d(800));
    EXPECT_FALSE(w.DeleteTransfer(t));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PB_PRZELEWY_ZAPOTRZEB WHERE ID_ZAPOTRZEB_POZ = :Z"), {{QStringLiteral("Z"), a}}).toInt(), 1);
    conn->close();
}

// Two workstations approve transfers of 600 each against 1 000 left of a unit's plan: while
// the first holds the unit's plan, the second gets the lock message; once the first has committed,
// the second's check counts it and stops at the plan.
TEST_F(ZapotrzDb, TwoWorkstationsCannotOverspendThePlanTogether)
{
    db::Connection& c = seed();
    // The second unit's whole plan: 80101 5 500, of which 4 500 already paid; no schedule, so every
    // transfer asks about the schedule.
    position(AddPlanVersion(c, {other, k2011, 9, 1, kW, resolution}), "80101", "4210", 5500);
    // Hides the fixture's member on purpose: from here on the test works with the second unit,
    // which has a plan but no schedule.
    const int unit = other;
    const int z = AddDemand(c, {unit, k2011, 3, 20, QStringLiteral("11")});
    const int paidLine = AddDemandLine(c, z, QStringLiteral("801"), QStringLiteral("80101"), QDate(2011, 3, 1), 4500);
    const int l1 = AddDemandLine(c, z, QStringLiteral("801"), QStringLiteral("80101"), QDate(2011, 3, 10), 600);
    const int l2 = AddDemandLine(c, z, QStringLiteral("801"), QStringLiteral("80101"), QDate(2011, 3, 20), 600);
    // An approved transfer that uses up 4500 of 5500. Either of the two working transfers of 600
    // fits into the remaining 1000, but together they need 1200.
    AddTransferLine(c, AddTransfer(c, unit, unit, k2011, 20), paidLine, 4500);
    const int t1 = AddTransfer(c, unit, unit, k2011, 1);
    AddTransferLine(c, t1, l1, 600);
    const int t2 = AddTransfer(c, unit, unit, k2011, 1);
    AddTransferLine(c, t2, l2, 600);
    c.commit();

    auto first = attach();
    auto second = attach();
    TZapotrzWork w1(*first, k2011, 1, false), w2(*second, k2011, 1, false);
    TZapResult secondWhileHeld = TZapResult::Done;
    // The second approval is started from inside the first one's question, at a moment when the
    // first already holds the plan. This gives a fixed order without threads. The result starts as
    // Done, so the attempt is made at the first question and is not repeated once it has failed.
    const TAsk firstAsks = [&](const QString&) {
        if (secondWhileHeld == TZapResult::Done)
            secondWhileHeld = w2.ApproveTransfer(unit, t2, z, 3, kW, [](const QString&) { return true; });
        return true;
    };
    EXPECT_EQ(w1.ApproveTransfer(unit, t1, z, 3, kW, firstAsks), TZapResult::Done);
    EXPECT_EQ(secondWhileHeld, TZapResult::Failed);
    EXPECT_TRUE(dialogs.texts().contains(core::kLockMessage));

    dialogs.clear();
    // The same approval again, now that the first has committed: 4500 + 600 + 600 = 5700 is more
    // than 5500. The answer is yes to everything, so going over the plan cannot be confirmed away
    // as going over the schedule can.
    EXPECT_EQ(w2.ApproveTransfer(unit, t2, z, 3, kW, [](const QString&) { return true; }), TZapResult::Refused);
    EXPECT_EQ(dialogs.texts(), QStringList{kTransferOverPlan});
    EXPECT_EQ(value(QStringLiteral("SELECT STATUS FROM PB_PRZELEWY WHERE ID_PRZELEW = :P"), {{QStringLiteral("P"), t2}}).toInt(), 1);
    // 4500 + 600 = 5100 is what remains approved in the whole database, since no other transfers
    // are seeded.
    EXPECT_LE(value(QStringLiteral("SELECT SUM(pz.WARTOSC) FROM PB_PRZELEWY_ZAPOTRZEB pz JOIN PB_PRZELEWY p ON p.ID_PRZELEW = pz.ID_PRZELEW"
                                   " WHERE p.STATUS = 20"))
                  .toDouble(),
              5500);
    first->close();
    second->close();
}

// Two desks on one demand and one transfer: B loads, A changes and commits, B saves its own
// edits. A's change stays, or B's whole save is refused with the changed-rows message and nothing
// of it is written. Run on the embedded engine and through the test run's server.
class ZapotrzDesks : public ZapotrzDb, public ::testing::WithParamInterface<DeskLink> {
protected:
    // The skip returns from SetUp before anything is seeded, so a run without a server does not
    // spend time on a database it cannot use.
    void SetUp() override
    {
        if (GetParam() == DeskLink::Server && !testServer()) GTEST_SKIP() << kNoServer;
        ZapotrzDb::SetUp();
    }
    // The seeding attachment closes first: through the server every attachment goes that way.
    void openDesks()
    {
        seed().commit();
        seedConn->close();
        seedConn.reset();
        a = AttachDesk(db.path(), GetParam());
        b = AttachDesk(db.path(), GetParam());
    }
    // Turns the result of a query with one id parameter into text, columns joined by colons and
    // rows by spaces, for example "85401:2011-03-10:111". Doubles go through QString::number so
    // that 111.0 reads "111", and the trimming removes the padding of fixed-width columns.
    QString rows(const QString& sql, int id)
    {
        QStringList out;
        db::Statement st(*a, sql);
        st.bind(0, id);
        st.execute();
        while (st.next()) {
            QStringList row;
            for (int i = 0; i < st.columnCount(); ++i)
                row << (st.value(i).typeId() == QMetaType::Double ? QString::number(st.value(i).toDouble()) : st.value(i).toString().trimmed());
            out << row.join(QLatin1Char(':'));
        }
        // Ends the read, so that the next call starts a new transaction and sees what B has
        // committed meanwhile. It also commits anything desk A has pending, so a test that leaves
        // a change open on A must roll it back before calling this.
        a->commit();
        return out.join(QLatin1Char(' '));
    }
    std::unique_ptr<db::Connection> a, b;
    const TAsk yes = [](const QString&) { return true; };
};

INSTANTIATE_TEST_SUITE_P(Desks, ZapotrzDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return DeskLinkName(info.param); });

namespace {

using DayEdit = std::function<void(std::vector<TDayRow>&)>;

// Finds a row by chapter and day of the month, without looking at the flow or the month, which is
// enough for the rows seeded here. The pointer leads into the vector and is valid until the vector
// grows or loses rows; null means not found.
TDayRow* dayOf(std::vector<TDayRow>& days, const char* rozdzial, int day)
{
    for (TDayRow& d : days)
        if (d.rozdzial == QLatin1String(rozdzial) && d.dzien.day() == day) return &d;
    return nullptr;
}

// The edits are returned as functions so that a table of cases can describe them before any rows
// are loaded. They capture the chapter as a pointer, so it has to be a string literal. The row to
// change must exist.
DayEdit setDay(const char* rozdzial, int day, double v)
{
    return [=](std::vector<TDayRow>& days) { dayOf(days, rozdzial, day)->wartosc = Decimal::fromDouble(v, 4); };
}

DayEdit addDay(const char* rozdzial, int day, double v)
{
    return [=](std::vector<TDayRow>& days) {
        days.push_back({0, QLatin1String(rozdzial).left(3), QLatin1String(rozdzial), QStringLiteral("W"), QDate(2011, 3, day),
                        Decimal::fromDouble(v, 4)});
    };
}

// The distance from the start of the data turns the pointer found into an iterator for erase. The
// row is missing from the edited copy but still present in the loaded one, and that difference
// tells the save to delete it.
DayEdit dropDay(const char* rozdzial, int day)
{
    return [=](std::vector<TDayRow>& days) {
        const TDayRow* d = dayOf(days, rozdzial, day);
        days.erase(days.begin() + (d - days.data()));
    };
}

}  // namespace

TEST_P(ZapotrzDesks, DemandSaveKeepsTheOtherDesksDayRowsOrIsRefused)
{
    // A's edit is saved first, then B's edit on rows loaded before that. A conflict is judged row
    // by row: with A changing the 10th of 85401 to 111 and B the 5th of 80101 to 55, both stay,
    // but with B setting the same 10th to 150 its save is refused and 111 remains. Two new rows
    // for one day also collide, although neither desk had loaded such a row.
    struct Case {
        const char* name;
        DayEdit a, b;
        bool refused;
        const char* after;  // every line: chapter:day:amount
    } cases[] = {
        {"other rows", setDay("85401", 10, 111), setDay("80101", 5, 55), false,
         "80101:2011-03-05:55 85401:2011-03-10:111 85401:2011-03-20:200"},
        {"a row added there", addDay("80101", 25, 25), setDay("85401", 20, 222), false,
         "80101:2011-03-05:50 80101:2011-03-25:25 85401:2011-03-10:100 85401:2011-03-20:222"},
        {"the same row", setDay("85401", 10, 111), setDay("85401", 10, 150), true,
         "80101:2011-03-05:50 85401:2011-03-10:111 85401:2011-03-20:200"},
        {"a row deleted there is changed here", dropDay("85401", 20), setDay("85401", 20, 250), true,
         "80101:2011-03-05:50 85401:2011-03-10:100"},
        {"a row changed there is deleted here", setDay("85401", 20, 210), dropDay("85401", 20), true,
         "80101:2011-03-05:50 85401:2011-03-10:100 85401:2011-03-20:210"},
        {"the same day added on both", addDay("80101", 25, 25), addDay("80101", 25, 30), true,
         "80101:2011-03-05:50 80101:2011-03-25:25 85401:2011-03-10:100 85401:2011-03-20:200"},
    };
    db::Connection& c = seed();
    std::vector<int> demands;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Each case gets a demand of its own with the same three lines, so the result of one case
        // does not feed into the next.
        const int z = AddDemand(c, {unit, k2011, 3, 1, QString::number(100 + i)});
        AddDemandLine(c, z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 10), 100);
        AddDemandLine(c, z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 20), 200);
        AddDemandLine(c, z, QStringLiteral("801"), QStringLiteral("80101"), QDate(2011, 3, 5), 50);
        demands.push_back(z);
    }
    openDesks();
    TZapotrzWork wa(*a, k2011, 1, false), wb(*b, k2011, 1, false);
    const QString lines = QStringLiteral("SELECT ROZDZIAL, DZIEN, WARTOSC FROM PB_ZAPOTRZEB_POZ WHERE ID_ZAPOTRZEB = :Z ORDER BY ROZDZIAL, DZIEN");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& t = cases[i];
        SCOPED_TRACE(t.name);
        const int z = demands[i];
        const auto save = [&](TZapotrzWork& w, const std::vector<TDayRow>& loaded, const DayEdit& edit) {
            std::vector<TDayRow> days = loaded;
            edit(days);
            std::vector<TDemandLine> lines = BuildDemandLines(w.PlanChapters(unit), w.ReadFigures(unit), z, 3, days);
            return w.SaveDemand(unit, z, lines, days, loaded, kW, yes);
        };
        // B must load before A saves, otherwise there would be no conflict to find. The commit
        // after it ends B's reading transaction, so the later save starts a new one and has to
        // detect the change by comparing with the rows loaded here.
        const std::vector<TDayRow> loadedB = wb.StoredLines(z);
        b->commit();
        ASSERT_EQ(save(wa, wa.StoredLines(z), t.a), TZapResult::Done) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        dialogs.clear();
        EXPECT_EQ(save(wb, loadedB, t.b), t.refused ? TZapResult::Failed : TZapResult::Done);
        EXPECT_EQ(dialogs.texts(), t.refused ? QStringList{data::kRowsChangedMessage} : QStringList{});
        EXPECT_EQ(rows(lines, z), QString::fromLatin1(t.after));
        dialogs.clear();
    }
}

// A day row outside the demand's month, or negative, is refused by the module with its message
// and nothing is written; a loaded row set to 0 is deleted.
TEST_P(ZapotrzDesks, DemandSaveRefusesBadDayRowsAndDeletesARowSetToZero)
{
    db::Connection& c = seed();
    const int z = AddDemand(c, {unit, k2011, 3, 1, QStringLiteral("120")});
    AddDemandLine(c, z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 10), 100);
    AddDemandLine(c, z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 20), 200);
    openDesks();
    TZapotrzWork w(*b, k2011, 1, false);
    const std::vector<TDayRow> loaded = w.StoredLines(z);
    // The rows are passed by value so each attempt edits its own copy, while the loaded rows stay
    // the same for all three. That works because the first two attempts are refused and leave the
    // stored rows as they were.
    const auto save = [&](std::vector<TDayRow> days) {
        dialogs.clear();
        const std::vector<TDemandLine> lines = BuildDemandLines(w.PlanChapters(unit), w.ReadFigures(unit), z, 3, days);
        return w.SaveDemand(unit, z, lines, days, loaded, kW, yes);
    };
    const QString sql = QStringLiteral("SELECT ROZDZIAL, DZIEN, WARTOSC FROM PB_ZAPOTRZEB_POZ WHERE ID_ZAPOTRZEB = :Z ORDER BY ROZDZIAL, DZIEN");
    const QString before = QStringLiteral("85401:2011-03-10:100 85401:2011-03-20:200");

    std::vector<TDayRow> days = loaded;
    // A valid change made alongside the bad row. The stored 100 must still be there after both
    // refusals, which shows that the good part of a refused save is not written either.
    days[0].wartosc = Decimal::fromDouble(150, 4);
    // The day has the right month but the wrong year, so a check that compared only month numbers
    // would let 15 March 2012 into the demand of March 2011.
    days.push_back({0, QStringLiteral("854"), QStringLiteral("85401"), kW, QDate(2012, 3, 15), Decimal::fromDouble(5, 4)});
    EXPECT_EQ(save(days), TZapResult::Refused);
    EXPECT_EQ(dialogs.texts(), QStringList{kDayOutsideDemandMonth.arg(QStringLiteral("15.03.2012"), QStringLiteral("85401"),
                                                                      QStringLiteral("01.03.2011"), QStringLiteral("31.03.2011"))});
    days.back() = {0, QStringLiteral("854"), QStringLiteral("85401"), kW, QDate(2011, 3, 15), Decimal::fromDouble(-5, 4)};
    EXPECT_EQ(save(days), TZapResult::Refused);
    EXPECT_EQ(dialogs.texts(), QStringList{kDayAmountNegative.arg(QStringLiteral("15.03.2011"), QStringLiteral("85401"))});
    EXPECT_EQ(rows(sql, z), before);

    days = loaded;
    days[1].wartosc = Decimal(0, 4);                                                                 // deleted
    days.push_back({0, QStringLiteral("854"), QStringLiteral("85401"), kW, QDate(2011, 3, 15), Decimal(0, 4)});  // not written
    EXPECT_EQ(save(days), TZapResult::Done) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rows(sql, z), QStringLiteral("85401:2011-03-10:100"));
}

TEST_P(ZapotrzDesks, TransferSaveKeepsTheOtherDesksRowsOrIsRefused)
{
    using RowEdit = std::function<void(std::vector<TTransferRow>&)>;
    const auto setRow = [](int index, double v) -> RowEdit {
        return [=](std::vector<TTransferRow>& rows) {
            // Index 0 is the line of the 10th and index 1 that of the 20th. Deriving the use from
            // the amount lets setRow(1, 0) stand for removing the payment, just as typing 0 does.
            rows[index].wartosc = Decimal::fromDouble(v, 4);
            rows[index].used = UsedAfterEdit(rows[index].wartosc);
        };
    };
    struct Case {
        const char* name;
        RowEdit a, b;
        bool refused;
        const char* after;  // line's day:amount paid
    } cases[] = {
        {"another row", setRow(0, 700), setRow(1, 150), false, "10:700 20:150"},
        {"the same row", setRow(0, 700), setRow(0, 600), true, "10:700 20:200"},
        {"a row removed there is changed here", setRow(1, 0), setRow(1, 150), true, "10:800"},
    };
    db::Connection& c = seed();
    std::vector<std::pair<int, int>> made;  // demand, transfer
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The demands are approved because the transfer view offers approved lines only; the
        // transfers are working ones so that they can still be edited.
        const int z = AddDemand(c, {unit, k2011, 3, 20, QString::number(130 + i)});
        const int l1 = AddDemandLine(c, z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 10), 800);
        const int l2 = AddDemandLine(c, z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 20), 200);
        const int t = AddTransfer(c, unit, unit, k2011, 1);
        AddTransferLine(c, t, l1, 800);
        AddTransferLine(c, t, l2, 200);
        made.emplace_back(z, t);
    }
    openDesks();
    TZapotrzWork wa(*a, k2011, 1, false), wb(*b, k2011, 1, false);
    const QString paid = QStringLiteral("SELECT EXTRACT(DAY FROM zp.DZIEN), pz.WARTOSC FROM PB_PRZELEWY_ZAPOTRZEB pz"
                                        " JOIN PB_ZAPOTRZEB_POZ zp ON zp.ID_ZAPOTRZEB_POZ = pz.ID_ZAPOTRZEB_POZ WHERE pz.ID_PRZELEW = :Z"
                                        " ORDER BY zp.DZIEN");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& t = cases[i];
        SCOPED_TRACE(t.name);
        const auto [z, transfer] = made[i];
        const auto save = [&](TZapotrzWork& w, const std::vector<TTransferRow>& loaded, const RowEdit& edit) {
            std::vector<TTransferRow> rows = loaded;
            edit(rows);
            return w.SaveTransfer(unit, transfer, z, 3, kW, rows, loaded, yes);
        };
        // Only this transfer's demand is in view.
        const auto view = [&](TZapotrzWork& w) {
            // The demands of all the cases belong to one unit and one month, so TransferRows
            // returns the lines of the other cases too. Filtering by demand leaves two rows and
            // keeps the indexes used by the edits valid.
            std::vector<TTransferRow> out;
            for (const TTransferRow& r : w.TransferRows(unit, transfer, 3, kW, w.ReadFigures(unit)))
                if (r.idZapotrzeb == z) out.push_back(r);
            return out;
        };
        const std::vector<TTransferRow> loadedB = view(wb);
        b->commit();
        ASSERT_EQ(save(wa, view(wa), t.a), TZapResult::Done) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        dialogs.clear();
        EXPECT_EQ(save(wb, loadedB, t.b), t.refused ? TZapResult::Failed : TZapResult::Done);
        EXPECT_EQ(dialogs.texts(), t.refused ? QStringList{data::kRowsChangedMessage} : QStringList{});
        EXPECT_EQ(rows(paid, transfer), QString::fromLatin1(t.after));
        dialogs.clear();
    }
}

// B works on a demand or a transfer that the other desk approves after B loaded it: B's save of
// its days or rows, its change of the header or the units, or its delete reads the row again under
// lock in its own transaction and is refused with the message; nothing of it is written. An
// approval not committed yet holds the row: the lock message.
TEST_P(ZapotrzDesks, AWorkOnADemandOrTransferTheOtherDeskApprovedIsRefused)
{
    // The order matters: the operations on transfers come last, and the test tells them from those
    // on demands by comparing with TransferRows. A new operation has to be put on its own side of
    // that value.
    enum class Op { DemandDays, DemandHeader, DemandDelete, TransferRows, TransferUnits, TransferDelete };
    const struct {
        const char* name;
        Op op;
        bool commits;
    } cases[] = {
        {"a demand's days", Op::DemandDays, true},
        {"a demand's header", Op::DemandHeader, true},
        {"a demand's delete", Op::DemandDelete, true},
        {"a transfer's rows", Op::TransferRows, true},
        {"a transfer's units", Op::TransferUnits, true},
        {"a transfer's delete", Op::TransferDelete, true},
        {"a demand's days while the approval is not committed", Op::DemandDays, false},
    };
    db::Connection& c = seed();
    struct Made {
        int demand, transfer;
    };
    std::vector<Made> made;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const bool transfer = cases[i].op >= Op::TransferRows;
        // A transfer pays an approved demand's lines; a demand waits for its own approval.
        const int z = AddDemand(c, {unit, k2011, 3, transfer ? 20 : 1, QString::number(140 + i)});
        const int l1 = AddDemandLine(c, z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 10), 100);
        AddDemandLine(c, z, QStringLiteral("854"), QStringLiteral("85401"), QDate(2011, 3, 20), 200);
        // A case about a demand keeps transfer id 0, for which the transfer part of the stored
        // text is empty both before and after.
        int t = 0;
        if (transfer) {
            t = AddTransfer(c, unit, unit, k2011, 1);
            AddTransferLine(c, t, l1, 100);
        }
        made.push_back({z, t});
    }
    openDesks();
    TZapotrzWork wb(*b, k2011, 1, false);
    // What the other desk reads of the demand and the transfer.
    const auto stored = [&](const Made& m) {
        // Collects the stored values that B's operations would alter: the number and the day lines
        // of the demand, the target unit and the amounts of the transfer. The status is left out
        // on purpose, since A's approval changes it and the text must still be equal before and
        // after.
        return rows(QStringLiteral("SELECT NUMER, (SELECT LIST(EXTRACT(DAY FROM DZIEN) || '=' || CAST(WARTOSC AS INTEGER), ' ')"
                                   " FROM PB_ZAPOTRZEB_POZ WHERE ID_ZAPOTRZEB = z.ID_ZAPOTRZEB) FROM PB_ZAPOTRZEB z WHERE ID_ZAPOTRZEB = :Z"),
                    m.demand) +
               QLatin1Char('|') +
               rows(QStringLiteral("SELECT ID_DO, (SELECT LIST(CAST(WARTOSC AS INTEGER), ' ') FROM PB_PRZELEWY_ZAPOTRZEB"
                                   " WHERE ID_PRZELEW = p.ID_PRZELEW) FROM PB_PRZELEWY p WHERE ID_PRZELEW = :T"),
                    m.transfer);
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& t = cases[i];
        SCOPED_TRACE(t.name);
        const Made m = made[i];
        const bool transfer = t.op >= Op::TransferRows;
        // B loads.
        const std::vector<TDayRow> loadedDays = wb.StoredLines(m.demand);
        TDemandHeader loadedHeader;
        for (const TDemandHeader& h : wb.Demands(unit, 3))
            if (h.id == m.demand) loadedHeader = h;
        std::vector<TTransferRow> loadedRows;
        if (transfer)
            for (const TTransferRow& r : wb.TransferRows(unit, m.transfer, 3, kW, wb.ReadFigures(unit)))
                if (r.idZapotrzeb == m.demand) loadedRows.push_back(r);
        b->commit();
        // Has to be read before A's update, because rows() ends with a commit on desk A and would
        // otherwise commit the approval that one case needs to keep open.
        const QString before = stored(m);
        // The other desk approves the transfer, or the demand.
        a->execute(transfer ? QStringLiteral("UPDATE PB_PRZELEWY SET STATUS = 20 WHERE ID_PRZELEW = :K")
                            : QStringLiteral("UPDATE PB_ZAPOTRZEB SET STATUS = 20 WHERE ID_ZAPOTRZEB = :K"),
                   {{"K", transfer ? m.transfer : m.demand}});
        if (t.commits) a->commit();
        dialogs.clear();
        // Starts as true so that a case whose operation is not run by the switch fails the
        // expectation below instead of passing unnoticed.
        bool done = true;
        switch (t.op) {
        case Op::DemandDays: {
            std::vector<TDayRow> days = loadedDays;
            setDay("85401", 10, 150)(days);
            const std::vector<TDemandLine> lines = BuildDemandLines(wb.PlanChapters(unit), wb.ReadFigures(unit), m.demand, 3, days);
            done = wb.SaveDemand(unit, m.demand, lines, days, loadedDays, kW, yes) == TZapResult::Done;
            break;
        }
        case Op::DemandHeader: {
            // The header stays a default one if the loop above did not find the demand, and the
            // update would then be tried on the wrong row.
            ASSERT_EQ(loadedHeader.id, m.demand);
            TDemandHeader typed = loadedHeader;
            typed.numer = QStringLiteral("999");
            typed.uwagi = QStringLiteral("B");
            done = wb.UpdateDemandHeader(loadedHeader, typed);
            break;
        }
        case Op::DemandDelete: done = wb.DeleteDemand(m.demand); break;
        case Op::TransferRows: {
            std::vector<TTransferRow> rowsNow = loadedRows;
            ASSERT_FALSE(rowsNow.empty());
            rowsNow[0].wartosc = Decimal::fromDouble(60, 4);
            rowsNow[0].used = UsedAfterEdit(rowsNow[0].wartosc);
            done = wb.SaveTransfer(unit, m.transfer, m.demand, 3, kW, rowsNow, loadedRows, yes) == TZapResult::Done;
            break;
        }
        // The first pair holds the units as loaded, the second the units wanted: the target moves
        // from the first unit to the second.
        case Op::TransferUnits: done = wb.SetTransferUnits(m.transfer, {unit, unit}, {unit, other}); break;
        case Op::TransferDelete: done = wb.DeleteTransfer(m.transfer); break;
        }
        EXPECT_FALSE(done);
        // Exactly one message is expected. A held row gives the lock message whatever the document
        // is; a committed approval gives the message for a closed transfer or a closed demand.
        EXPECT_EQ(dialogs.texts(), QStringList{!t.commits      ? core::kLockMessage
                                               : transfer      ? kTransferClosedForSave
                                                               : kDemandClosedForSave});
        // Desk A must let go of its open update before the stored state is read, since that
        // reading commits on the same connection.
        if (!t.commits) a->rollback();
        EXPECT_EQ(stored(m), before);
    }
}
