// The investment plan data module over the main and dictionaries modules on a seeded copy of the
// template: its modes, the task list, the limits as at the current resolution and the totals.

#include "WpiFixture.h"

#include "support/AccountingStub.h"

#include "core/SharedModule.h"
#include "core/mainwindow/dmMain.h"

#include <gtest/gtest.h>

namespace tarvo::multiyear {
namespace {

using test::AddResolution;
using test::AddTask;
using test_support::money;

class WpiModule : public test_support::WpiFixture {};

TEST_F(WpiModule, TheBudgetYearChoosesTheModeItsResolutionKindsAndResolutionList)
{
    // The two years stand on either side of the change of mode: 2010 is the last year of the
    // investment plan, 2011 the first of the forecast.
    const struct {
        const char* year;
        TWpiMode mode;
        const char* kinds;
        bool wpfList;
    } cases[] = {
        {"2010", TWpiMode::Wpi, "('PB','KP')", false},
        {"2011", TWpiMode::Wpf, "('PW','KW')", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        // No resolution is passed, so the module opens on the one the year itself makes current.
        TdtmWPI& m = open(QLatin1String(c.year));
        EXPECT_EQ(m.Mode(), c.mode);
        EXPECT_EQ(m.TypSprList(), QLatin1String(c.kinds));
        // The two lists are separate datasets of the main module; the cast to the base gives both
        // branches one pointer type, and the comparison is by address.
        EXPECT_EQ(m.dsUchwaly, c.wpfList ? static_cast<data::DataSet*>(&dm->qryUchwalyWPF) : &dm->qryUchwaly);
        EXPECT_EQ(m.BudzetLabel(), QStringLiteral("Budżet na rok ") + QLatin1String(c.year));
        // The forecast's task limits are read only in the forecast's mode.
        EXPECT_EQ(m.qryLimityZ.Active(), c.wpfList);
        // The module goes before the main module it reads from, and the next round can then start
        // another year. A null pointer after one release also shows that open() took a single
        // hold.
        EXPECT_TRUE(TdtmWPI::ReleaseInstance());
        EXPECT_EQ(dtmWPI(), nullptr);
        closeMainModule();
    }
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
}

TEST_F(WpiModule, EachModeListsItsOwnTasks)
{
    // Two programmes are needed to tell a list that follows the current programme from one that
    // shows the tasks of both.
    const int prog = test::AddInvestmentProgramme(seed(), QStringLiteral("P1"));
    const int prog2 = test::AddInvestmentProgramme(seed(), QStringLiteral("P2"));
    // Both programmes get the same span, which covers 2010 as well as 2011, so their dates cannot
    // explain a difference between the lists.
    seed().execute(QStringLiteral("UPDATE PB_S_PROGRAMY_WPI SET DATA_OD = '2008-01-01', DATA_DO = '2012-12-31'"));
    seed().commit();
    test::TaskSpec t;
    t.idJb = seeded.unitAll;
    t.statusWpi = 1;
    // The specification t is shared and changed in place: unit and STATUS_WPI stay the same, and
    // the two tasks differ just in code and programme.
    const auto wpiTask = [&](const char* kod, int idProg) {
        t.kod = QLatin1String(kod);
        t.idProg = idProg;
        return AddTask(seed(), t);
    };
    const int wpi = wpiTask("I1", prog);
    const int wpi2 = wpiTask("I2", prog2);
    // This task has TYP_WPF set and no STATUS_WPI, the reverse of I1 and I2, so in 2011 it must be
    // listed alone.
    const int wpf = task(QStringLiteral("F1"), true);
    EXPECT_EQ(listed(open(QStringLiteral("2011"))), QList<int>{wpf});
    // Without this release the next open() would take a second hold on the module already opened
    // for 2011 instead of making one for 2010.
    TdtmWPI::ReleaseInstance();
    closeMainModule();
    // Up to 2010 the list follows the current programme.
    TdtmWPI& m = open(QStringLiteral("2010"));
    // This is the dictionaries module's own dataset. Moving its cursor is the whole act of
    // choosing a programme; the test calls no refresh of the task list.
    data::DataSet& programmes = m.Slw().qryPB_PROGRAMY_WPI;
    ASSERT_TRUE(programmes.Locate(QStringLiteral("ID_PROG"), prog));
    EXPECT_EQ(listed(m), QList<int>{wpi});
    // The second move shows that the list is read again when the programme changes, not just once
    // at opening.
    ASSERT_TRUE(programmes.Locate(QStringLiteral("ID_PROG"), prog2));
    EXPECT_EQ(listed(m), QList<int>{wpi2});
}

TEST_F(WpiModule, TheTaskListTakesTheLatestApprovedVersionAndASinglePendingProposal)
{
    // A proposal carries the id of its resolution negated in ID_UCHWALY, while an approved version
    // has 0 there. Two resolutions of 2011 and one of 2010 allow proposals inside and outside the
    // budget year.
    const int r2011 = resolution(QStringLiteral("2011"), QStringLiteral("PB"), QDate(2011, 1, 20));
    const int r2011b = resolution(QStringLiteral("2011"), QStringLiteral("KP"), QDate(2011, 2, 20));
    const int r2010 = resolution(QStringLiteral("2010"), QStringLiteral("KP"), QDate(2010, 5, 20));
    // Approved and proposed under a resolution of the year: listed twice.
    const int both = task(QStringLiteral("A"));
    // The version shares ID_ZADANIA with the approved one and has ID_ZHIST 2, so counting by task
    // id finds both rows.
    task(QString(), true, -r2011, both, 2);
    // Two approved versions: only the later.
    const int versions = task(QStringLiteral("B"));
    // The 0 for the resolution makes this second version approved too, so it replaces version 1 in
    // the list.
    task(QStringLiteral("B"), true, 0, versions, 2);
    // Two proposals of the year: the approved version only.
    const int twoProposals = task(QStringLiteral("C"));
    task(QStringLiteral("C"), true, -r2011, twoProposals, 2);
    // With a second proposal under another resolution of 2011 neither is the single pending one,
    // and the list falls back to version 1.
    task(QStringLiteral("C"), true, -r2011b, twoProposals, 3);
    // A proposal under a resolution of another year: not listed.
    const int otherYear = task(QStringLiteral("D"), true, -r2010);
    // Only a proposal of the year: listed once, as the proposal.
    const int onlyProposal = task(QStringLiteral("E"), true, -r2011);

    TdtmWPI& m = open(QStringLiteral("2011"));
    const QList<int> ids = listed(m);
    // Counts are compared rather than the whole list, so the order of the rows does not matter
    // here.
    EXPECT_EQ(ids.count(both), 2);
    EXPECT_EQ(ids.count(versions), 1);
    EXPECT_EQ(ids.count(twoProposals), 1);
    EXPECT_EQ(ids.count(otherYear), 0);
    EXPECT_EQ(ids.count(onlyProposal), 1);
    data::DataSet& l = m.qryListZadWPI;
    ASSERT_TRUE(l.Locate(QStringLiteral("ID_ZADANIA"), versions));
    // The count of 1 does not say which version was kept; ID_ZHIST does: 2 for two approved
    // versions, and 1 below where two proposals cancel each other.
    EXPECT_EQ(l.FieldByName("ID_ZHIST").AsInteger(), 2);
    ASSERT_TRUE(l.Locate(QStringLiteral("ID_ZADANIA"), twoProposals));
    EXPECT_EQ(l.FieldByName("ID_ZHIST").AsInteger(), 1);
    ASSERT_TRUE(l.Locate(QStringLiteral("ID_ZADANIA"), onlyProposal));
    // The negative id proves that the row listed is the proposal itself.
    EXPECT_EQ(l.FieldByName("ID_UCHWALY").AsInteger(), -r2011);
}

// Each case is a task of its own with the rows given; the sums are those of the task as at R.
TEST_F(WpiModule, LimitsAreReadAsAtTheCurrentResolution)
{
    // The dates put two resolutions before r and one after it. The KP one is dated before r as
    // well, so its kind alone can keep its rows out.
    const int earlier1 = resolution(QStringLiteral("2011"), QStringLiteral("PW"), QDate(2011, 1, 10));
    const int earlier2 = resolution(QStringLiteral("2011"), QStringLiteral("KW"), QDate(2011, 2, 10));
    const int r = resolution(QStringLiteral("2011"), QStringLiteral("KW"), QDate(2011, 3, 10));
    const int later = resolution(QStringLiteral("2011"), QStringLiteral("KW"), QDate(2011, 4, 10));
    const int otherKind = resolution(QStringLiteral("2011"), QStringLiteral("KP"), QDate(2011, 1, 5));
    const int zf = test::AddFinancingSource(seed(), QStringLiteral("Z1"));
    const int zf2 = test::AddFinancingSource(seed(), QStringLiteral("Z2"));
    struct Row {
        const char* rodzaj;
        const char* rok;
        int resolution;
        double kwota;
        int idd;
        const char* rokb;
    };
    // The expected sums are: before R, R's increases, R's decreases as a positive number, and
    // costs incurred. The order of the cases matters, because the code below picks cases by the
    // indices 2, 3 and 7.
    const struct {
        const char* name;
        std::vector<Row> rows;
        double przed, zw, zm, naklady;
    } cases[] = {
        {"another kind adds nothing", {{"P", "2011", otherKind, 500, 0, "2011"}}, 0, 0, 0, 0},
        {"a later resolution adds nothing", {{"P", "2012", later, 1000, 0, "2011"}}, 0, 0, 0, 0},
        {"R's +100 and -30 on one year and source", {{"P", "2012", r, 100, 0, "2011"}, {"P", "2012", r, -30, 0, "2010"}}, 0, 100, 30, 0},
        {"before from two earlier resolutions", {{"P", "2011", earlier1, 200, 0, "2011"}, {"P", "2013", earlier2, 50, 0, "2011"}}, 250, 0, 0, 0},
        {"Z rows count as P rows", {{"Z", "2011", earlier1, 70, 0, "2011"}, {"Z", "2011", r, -20, 0, "2011"}}, 70, 0, 20, 0},
        {"rows of plan positions never count", {{"P", "2011", r, 40, 7, "2011"}, {"U", "2009", 0, 15, 7, "2011"}}, 0, 0, 0, 0},
        {"years before the budget year are not limits", {{"P", "2010", earlier1, 60, 0, "2011"}}, 0, 0, 0, 0},
        {"costs incurred before the year", {{"U", "2009", 0, 80, 0, "2011"}, {"U", "2010", 0, 5.5, 0, "2011"}, {"U", "2011", 0, 9, 0, "2011"}}, 0, 0, 0, 85.5},
    };
    std::vector<int> ids;
    int n = 0;
    for (const auto& c : cases) {
        const int id = task(QStringLiteral("T%1").arg(++n, 2, 10, QLatin1Char('0')));
        ids.push_back(id);
        int source = 0;
        // Sources alternate within a case: the first row takes zf, the second zf2, the third zf
        // again.
        for (const Row& row_ : c.rows)
            row(id, QLatin1String(row_.rodzaj), QLatin1String(row_.rok), (source++ % 2) ? zf2 : zf, row_.kwota, row_.resolution,
                row_.idd, QLatin1String(row_.rokb));
    }
    // The two rows of R on one year and source need one source.
    seed().execute(QStringLiteral("UPDATE PB_ZADANIA_K SET ID_ZF = :ZF WHERE ID_ZADANIA = :Z"), {{QStringLiteral("ZF"), zf}, {QStringLiteral("Z"), ids[2]}});
    seed().commit();

    // The module is opened at r, which makes r the resolution whose changes are kept apart from
    // what came before.
    TdtmWPI& m = open(QStringLiteral("2011"), r);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const TAsAt plan = m.PlanOf(ids[i]);
        EXPECT_EQ(plan.przed, money(c.przed));
        EXPECT_EQ(plan.zw, money(c.zw));
        EXPECT_EQ(plan.zm, money(c.zm));
        // Worked through for the third case: 0 before, plus 100, minus 30, leaves 70; for the
        // fourth, 200 and 50 from two earlier resolutions leave 250.
        EXPECT_EQ(plan.po(), money(c.przed + c.zw - c.zm));
        // In the last case 80 of 2009 and 5.5 of 2010 give 85.5; the 9 of 2011 belongs to the
        // budget year and is not a cost incurred before it.
        EXPECT_EQ(m.NakladyOf(ids[i]), money(c.naklady));
        // The list shows the same through its calculated fields; without limits C_LACZNIE is the
        // costs and the budget.
        data::DataSet& l = m.qryListZadWPI;
        // The fields below are read from the current row, so the list must stand on the case's
        // task first.
        ASSERT_TRUE(l.Locate(QStringLiteral("ID_ZADANIA"), ids[i]));
        EXPECT_EQ(l.FieldByName("C_PLAN").AsDecimal(), money(c.przed));
        EXPECT_EQ(l.FieldByName("C_ZW").AsDecimal(), money(c.zw));
        EXPECT_EQ(l.FieldByName("C_ZM").AsDecimal(), money(c.zm));
        EXPECT_EQ(l.FieldByName("C_PO").AsDecimal(), money(c.przed + c.zw - c.zm));
        EXPECT_EQ(l.FieldByName("C_NAKLADY").AsDecimal(), money(c.naklady));
        // No case has both costs and limits that count, so the total equals one of them: 85.5 for
        // the costs case, 70 for the +100 and -30.
        EXPECT_EQ(l.FieldByName("C_LACZNIE").AsDecimal(), money(c.naklady + c.przed + c.zw - c.zm));
    }

    // The details of the current task: R's rows with their increase and decrease, the limits by
    // year and source with R's changes beside "before".
    data::DataSet& l = m.qryListZadWPI;
    // Index 2 is the case with R's +100 and -30. The detail datasets follow the current row of the
    // list, so this move is what fills them.
    ASSERT_TRUE(l.Locate(QStringLiteral("ID_ZADANIA"), ids[2]));
    EXPECT_EQ(m.qryZmianyL.RecordCount(), 2);
    // The two changes stay separate rows above but merge into one here, since they share the year
    // 2012 and, after the update, the source.
    ASSERT_EQ(m.qryPlanyL.RecordCount(), 1);
    EXPECT_EQ(m.qryPlanyL.FieldByName("KWOTA").AsDecimal(), money(0));
    EXPECT_EQ(m.qryPlanyL.FieldByName("C_ZW").AsDecimal(), money(100));
    EXPECT_EQ(m.qryPlanyL.FieldByName("C_ZM").AsDecimal(), money(30));
    EXPECT_EQ(m.qryPlanyL.FieldByName("C_PO").AsDecimal(), money(70));
    ASSERT_EQ(m.qryPlanySumaLata.RecordCount(), 1);
    EXPECT_EQ(m.qryPlanySumaLata.FieldByName("PO").AsDecimal(), money(70));
    ASSERT_TRUE(l.Locate(QStringLiteral("ID_ZADANIA"), ids[3]));
    // The limits of 200 for 2011 and 50 for 2013 give one row a year; the dataset stands on the
    // earlier year, which the next checks read.
    ASSERT_EQ(m.qryPlanySumaLata.RecordCount(), 2);
    EXPECT_EQ(m.qryPlanySumaLata.FieldByName("ROK").AsString(), QStringLiteral("2011"));
    EXPECT_EQ(m.qryPlanySumaLata.FieldByName("PRZED").AsDecimal(), money(200));
    ASSERT_TRUE(l.Locate(QStringLiteral("ID_ZADANIA"), ids[7]));
    // Index 7 is the costs case: its rows of 2009 and 2010 are shown, that of 2011 is not, and the
    // first year's sum is the 80 of 2009.
    EXPECT_EQ(m.qryNakPoniesione.RecordCount(), 2);
    ASSERT_EQ(m.qryNakPoniesioneLata.RecordCount(), 2);
    EXPECT_EQ(m.qryNakPoniesioneLata.FieldByName("SUMA").AsDecimal(), money(80));
}

TEST_F(WpiModule, WithoutLimitsTheTotalCostIsTheCostsAndTheBudget)
{
    const int zf = test::AddFinancingSource(seed(), QStringLiteral("Z1"));
    const int id = task(QStringLiteral("T1"));
    // The estimate is what C_ROZNICA is measured against at the end of the test.
    estimate(id, 1000);
    row(id, QStringLiteral("U"), QStringLiteral("2010"), zf, 120.25);
    // A financing row of a position of the unit's plan of the year, and one of a plan in another
    // state that does not count.
    for (const auto& [status, kwota] : {std::pair{0, 300.5}, std::pair{1, 999.0}}) {
        // The first round makes a plan of status 0 with 300.5, which counts, the second a plan of
        // status 1 with 999, which must not.
        const int plan = test::AddPlanVersion(seed(), {seeded.unitAll, QStringLiteral("2011"), status});
        const int idd = test::AddPosition(seed(), {plan, id, QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("605")});
        // The position's id in idd is what makes this a financing row of the unit's plan; the
        // costs row above has 0 there.
        test::AddPositionSource(seed(), {idd, id, zf, kwota, QStringLiteral("2011")});
    }
    TdtmWPI& m = open(QStringLiteral("2011"));
    data::DataSet& l = m.qryListZadWPI;
    ASSERT_TRUE(l.Locate(QStringLiteral("ID_ZADANIA"), id));
    for (const char* f : {"C_PLAN", "C_ZW", "C_ZM", "C_PO"}) EXPECT_EQ(l.FieldByName(f).AsDecimal(), money(0)) << f;
    EXPECT_EQ(l.FieldByName("C_NAKLADY").AsDecimal(), money(120.25));
    EXPECT_EQ(l.FieldByName("C_BUDZET").AsDecimal(), money(300.5));
    // The costs of 120.25 and the budget of 300.5 make 420.75; had the second plan counted, it
    // would be 1419.75.
    EXPECT_EQ(l.FieldByName("C_LACZNIE").AsDecimal(), money(420.75));
    // The difference is total less estimate, so a task still below its estimate shows a negative
    // number, here -579.25.
    EXPECT_EQ(l.FieldByName("C_ROZNICA").AsDecimal(), money(420.75 - 1000));
    // One row means that the 999 of the other plan is missing from the details too, not just from
    // the sum.
    ASSERT_EQ(m.qryBudzetJ.RecordCount(), 1);
    EXPECT_EQ(m.qryBudzetJ.FieldByName("KOD_ZRFIN").AsString().trimmed(), QStringLiteral("Z1"));
}

TEST_F(WpiModule, TheForecastsTaskLimitsTakeTheResolutionAndTheAdoptedOnesBeforeIt)
{
    const int before = resolution(QStringLiteral("2011"), QStringLiteral("PW"), QDate(2011, 1, 10), 9);
    // This one shares its date with r, so the order number within the day, 1 against 2, has to
    // place it before r.
    const int sameDayEarlier = resolution(QStringLiteral("2011"), QStringLiteral("KW"), QDate(2011, 3, 10), 9, 1);
    const int r = resolution(QStringLiteral("2011"), QStringLiteral("KW"), QDate(2011, 3, 10), 1, 2);
    // Dated before r but with status 1, it tests that an earlier resolution counts when adopted; r
    // itself has status 1 and counts because it is the current one.
    const int notAdopted = resolution(QStringLiteral("2011"), QStringLiteral("KW"), QDate(2011, 2, 10), 1);
    const int after = resolution(QStringLiteral("2011"), QStringLiteral("KW"), QDate(2011, 4, 10), 9);
    const int id = task(QStringLiteral("T1"));
    // Each amount fills a decimal place of its own, so a wrong sum names the resolution that
    // caused it: 4123 would mean the unadopted one was taken, 50123 the later one.
    const std::pair<int, double> limits[] = {{before, 100}, {sameDayEarlier, 20}, {r, 3}, {notAdopted, 4000}, {after, 50000}};
    for (const auto& [u, kwota] : limits)
        seed().execute(QStringLiteral("INSERT INTO PB_LIMITY_WPF_ZAD (ID_ZADANIA, ID_UCHWALY, ROK, KWOTA) VALUES (:Z, :U, '2011', :K)"),
                       {{QStringLiteral("Z"), id}, {QStringLiteral("U"), u}, {QStringLiteral("K"), kwota}});
    seed().commit();
    TdtmWPI& m = open(QStringLiteral("2011"), r);
    // 100 from the earlier day, 20 from the same day and 3 from r itself.
    EXPECT_EQ(m.LimitOf(id), money(123));
}

TEST_F(WpiModule, ContractsAreOfferedOnlyWithTheSettingAndTheAccountingTable)
{
    // The order matters: the stub tables stay in the database once added, so the cases without the
    // table come first. The last case has setting and table and is refused for its year alone.
    const struct {
        const char* year;
        bool setting;
        bool table;
        bool offered;
    } cases[] = {
        {"2011", true, false, false},
        {"2011", false, false, false},
        {"2011", false, true, false},
        {"2011", true, true, true},
        {"2010", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 setting %2 table %3").arg(QLatin1String(c.year)).arg(c.setting).arg(c.table).toStdString());
        // Firebird's system catalogue tells whether the table is there already, so the stub is
        // added once, in the third case, and not again in the two after it.
        if (c.table && !desk()->scalar(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'FK_DOKUMENTY'")).toInt()) {
            auto other = desk();
            // The accounting module's tables, as far as the contract statements read them.
            test::AddAccountingStub(*other);
            // The separate connection is closed before the module opens on the database with the
            // new tables.
            other->close();
        }
        TdtmWPI& m = open(QLatin1String(c.year), 0, c.setting);
        EXPECT_EQ(m.ContractsAvailable(), c.offered);
        // The type 'umowy' and the contract list exclude each other: where contracts are offered
        // the type is gone from this list, otherwise it can still be found.
        const bool listsContracts = m.qryTypyWPF.Locate(QStringLiteral("KOD"), QStringLiteral("umowy"));
        EXPECT_EQ(listsContracts, !c.offered);
        // The shared type list of the dictionaries module is never narrowed.
        const QString sharedSql = m.Slw().qryPB_S_TYPY_WPF.Sql();
        // The narrowing belongs to the module's own query. The dictionaries query is shared, so
        // its statement must not mention the type even in the case where contracts are offered.
        EXPECT_FALSE(sharedSql.contains(QStringLiteral("umowy"), Qt::CaseInsensitive));
        TdtmWPI::ReleaseInstance();
        closeMainModule();
    }
}

TEST_F(WpiModule, AFailedAcquisitionShowsTheModulesMessage)
{
    start(QStringLiteral("2011"));
    // An empty context gives the module no way to reach the main module, which makes the
    // acquisition fail although the year is open.
    SetWpiContext({});
    EXPECT_FALSE(TdtmWPI::AcquireInstance());
    // Comparing the whole list shows that the failure gives exactly one message, ending with the
    // module's name in brackets.
    EXPECT_EQ(dialogs.texts(), QStringList{core::kModuleOpenFailed + QStringLiteral(" [dtmWPI]")});
    EXPECT_EQ(dtmWPI(), nullptr);
    // Two holders share one module; the last release frees it and the dictionaries module.
    SetWpiContext({[this] { return dm.get(); }, [] { return false; }});
    // The acquisition succeeds once the context is set, so the failed attempt has left nothing
    // behind that blocks a new one.
    ASSERT_TRUE(TdtmWPI::AcquireInstance());
    TdtmWPI* first = dtmWPI();
    ASSERT_TRUE(TdtmWPI::AcquireInstance());
    EXPECT_EQ(dtmWPI(), first);
    EXPECT_EQ(TdtmWPI::UseCount(), 2);
    // A release that leaves another holder also returns true, so the result does not tell whether
    // the module is gone; the pointer does.
    EXPECT_TRUE(TdtmWPI::ReleaseInstance());
    EXPECT_NE(dtmWPI(), nullptr);
    EXPECT_TRUE(TdtmWPI::ReleaseInstance());
    EXPECT_EQ(dtmWPI(), nullptr);
    // The investment module held the dictionaries module, and its end must give up that hold as
    // well.
    EXPECT_EQ(dictionaries::dtmSlwB(), nullptr);
}

}  // namespace
}  // namespace tarvo::multiyear
