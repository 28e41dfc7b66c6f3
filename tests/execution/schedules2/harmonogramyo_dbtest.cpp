// The organ schedule module (second generation): which schedule and version the list takes for
// each unit in both modes, the unit-type filter, the sums of the listed versions and the plan of
// all units (or of the chosen types), and the opener's refusal while a level is not approved.

#include "execution/schedules2/HarmonogramyOFixture.h"

#include "execution/schedules2/HarmonogramyO.h"
#include "platform/data/Field.h"

using namespace tarvo;
using namespace tarvo::execution;
using namespace tarvo::test;

namespace {

// Checks which schedule version the organ module takes for each unit, by date or by resolution,
// and how it sums those versions against the plan. Fixture rows are written first and openOrgan()
// then gives the module. A test sets the mode, date or type filter, which refreshes the list in
// qryHarm, and then SetPrzeplyw, which sums the listed versions into qryHarmPos. These four fields
// show what was chosen for a unit; an empty WERSJA means that the unit adds nothing to the sums.
const QStringList kListFields = {QStringLiteral("KOD_JB"), QStringLiteral("DATA_H"), QStringLiteral("NR_U"), QStringLiteral("WERSJA")};

}  // namespace

class HarmonogramyODb : public HarmonogramyOFixture {};

TEST_F(HarmonogramyODb, AsOfADateTheLatestScheduleOnOrBeforeItUnlessThatOneIsAResolutions)
{
    levels(QStringLiteral(";DZIAL"));
    schedule(seeded.unitAll, QDate(2010, 1, 10));
    const int march = schedule(seeded.unitAll, QDate(2010, 3, 20));
    schedule(seeded.unitAll, QDate(2010, 4, 2));  // after the date
    schedule(second, QDate(2010, 1, 10));
    schedule(second, QDate(2010, 3, 20), adopted);  // the latest belongs to a resolution
    TdtmHarmonogramyO& o = openOrgan();
    // At creation: mode 0 at date zero, so no schedule matches.
    EXPECT_EQ(rowsOf(o.qryHarm, {QStringLiteral("KOD_JB"), QStringLiteral("WERSJA")}),
              QStringList({"JB01|", "JB02|", "JB04|", "ZB01|"}));
    // Of JB01's schedules those of 10 January and 20 March lie on or before 1 April, and the later
    // one wins. JB02's latest belongs to a resolution, so the unit stays empty and does not fall
    // back to its January schedule.
    o.SetHarmDate(QDate(2010, 4, 1));
    EXPECT_EQ(rowsOf(o.qryHarm, kListFields), QStringList({"JB01|2010-03-20||1", "JB02|||", "JB04|||", "ZB01|||"}));
    EXPECT_EQ(o.VersionIds(), std::vector<int>{march});
    QString list;
    o.GetVersionIdList(list);
    EXPECT_EQ(list, QString::number(march));
    // Gathering the ids must leave the list on its first row, not at the end.
    EXPECT_EQ(o.qryHarm.RecNo(), 1);
}

TEST_F(HarmonogramyODb, ForAResolutionAScheduleWithoutApprovedVersionIsListedAndNotSummed)
{
    levels(QStringLiteral(";DZIAL"));
    const int a = schedule(seeded.unitAll, QDate(2010, 2, 1), adopted);
    // The version is still a working one, so the unit shows the schedule's date and resolution but
    // no version number.
    schedule(second, QDate(2010, 2, 1), adopted, hwRobocza);
    position(a, QStringLiteral("600"), 100);
    TdtmHarmonogramyO& o = openOrgan();
    o.SetHarmMode(1);
    EXPECT_EQ(rowsOf(o.qryHarm, kListFields), QStringList({"JB01|2010-02-01|5/2010|1", "JB02|2010-02-01|5/2010|", "JB04|||", "ZB01|||"}));
    QString list;
    o.GetVersionIdList(list);
    // JB02 is in the list but has no approved version, so its id must not reach the sums.
    EXPECT_EQ(list, QString::number(a));
    o.SetPrzeplyw(QStringLiteral("W"));
    EXPECT_EQ(rowsOf(o.qryHarmPos, {QStringLiteral("DZIAL"), QStringLiteral("M1")}), QStringList{"600|100"});
}

TEST_F(HarmonogramyODb, AYearWithoutAdoptedResolutionsListsEveryUnitWithoutASchedule)
{
    for (const char* f : {"D", "W", "P", "R"}) AddHarmKlasB(seed(), QStringLiteral("2011"), QLatin1String(f), QString(), hkBrak);
    // A dated schedule without a resolution. It exists in 2011, yet mode 1 must not show it when
    // the year has no resolution to choose.
    AddHarmonogram(seed(), {QStringLiteral("2011"), seeded.unitAll, QDate(2011, 1, 5)});
    TdtmHarmonogramyO& o = openOrgan(QStringLiteral("2011"));
    o.SetHarmMode(1);
    EXPECT_TRUE(o.qryUchwaly.IsEmpty());
    EXPECT_EQ(rowsOf(o.qryHarm, kListFields), QStringList({"JB01|||", "JB02|||", "JB04|||", "ZB01|||"}));
    EXPECT_TRUE(o.VersionIds().empty());
}

TEST_F(HarmonogramyODb, TwoUnitsAtTheLevelSectionGiveOneRowPerSectionWithThePlanOfAllUnits)
{
    levels(QStringLiteral(";DZIAL"));
    planRow(QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("430"), 1000);
    planRow(QStringLiteral("700"), QStringLiteral("70005"), QStringLiteral("430"), 80);
    // The second and third plans belong to other units and use other chapters of section 600; at
    // the level section they all fall into one row.
    planOf(plan2, QStringLiteral("600"), QStringLiteral("60014"), QStringLiteral("430"), 500);
    planOf(planZb, QStringLiteral("600"), QStringLiteral("60095"), QStringLiteral("430"), 7);
    const int a = schedule(seeded.unitAll, QDate(2010, 2, 1), adopted);
    const int b = schedule(second, QDate(2010, 2, 1), adopted);
    position(a, QStringLiteral("600"), 100, {}, {}, 900);
    position(b, QStringLiteral("600"), 50);
    position(a, QStringLiteral("700"), 30);
    TdtmHarmonogramyO& o = openOrgan();
    o.SetHarmMode(1);
    // The flow is set last, because the sums are taken over the versions listed at that moment.
    o.SetPrzeplyw(QStringLiteral("W"));
    EXPECT_EQ(o.LastWaitText, kWaitHarmOrganu);
    // Section 600 traced: M1 is 100 + 50 = 150 and M12 is 900, so C_SUM is 1050; the plan is 1000
    // + 500 + 7 = 1507 and C_DIF is 1050 - 1507 = -457. Section 700 gives 30 - 80 = -50, so a
    // negative difference means that the schedules fall short of the plan.
    const QStringList f = {QStringLiteral("PRZEPLYW"), QStringLiteral("DZIAL"), QStringLiteral("M1"), QStringLiteral("M12"),
                           QStringLiteral("LU_PLAN"), QStringLiteral("C_SUM"), QStringLiteral("C_DIF")};
    // The plan of all three units: ZB01 counts although its unit has no schedule.
    EXPECT_EQ(rowsOf(o.qryHarmPos, f), QStringList({"W|600|150|900|1507.0000|1050.0000|-457.0000", "W|700|30|0|80.0000|30.0000|-50.0000"}));

    // Only the chosen types' units: JB chosen, the ZB plan drops out.
    o.qryJB.Locate(QStringLiteral("TYP_JB"), QStringLiteral("JB"));
    // Toggles the type of the current row of qryJB, so the Locate before it decides which type is
    // chosen.
    o.ToggleJBType();
    EXPECT_TRUE(o.IsJBTypeSelected(QStringLiteral("JB")));
    o.SetAllUnits(false);
    // Setting the same flow again sums anew under the changed filter.
    o.SetPrzeplyw(QStringLiteral("W"));
    // Without the 7 of the ZB plan, section 600 is 1000 + 500 = 1500.
    EXPECT_EQ(rowsOf(o.qryHarmPos, {QStringLiteral("DZIAL"), QStringLiteral("LU_PLAN")}), QStringList({"600|1500.0000", "700|80.0000"}));
    // The filter goes by type alone: JB04 stays listed although it has no schedule.
    EXPECT_EQ(rowsOf(o.qryHarm, {QStringLiteral("KOD_JB")}), QStringList({"JB01", "JB02", "JB04"}));
}

TEST_F(HarmonogramyODb, TheTypeFilterWithNoTypeChosenEmptiesListAndPlan)
{
    levels(QStringLiteral(";DZIAL"));
    planRow(QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("430"), 1000);
    const int a = schedule(seeded.unitAll, QDate(2010, 2, 1), adopted);
    position(a, QStringLiteral("600"), 100);
    TdtmHarmonogramyO& o = openOrgan();
    o.SetHarmMode(1);
    o.SetAllUnits(false);
    EXPECT_EQ(o.qryHarm.RecordCount(), 0);
    // Starts with some text so that the check proves the call empties the string even when there
    // are no ids.
    QString list = QStringLiteral("x");
    o.GetVersionIdList(list);
    EXPECT_EQ(list, QString());
    o.SetPrzeplyw(QStringLiteral("W"));
    // With no version to sum, both queries stay closed, so callers have to test Active() before
    // reading them.
    EXPECT_FALSE(o.qryHarmPos.Active());
    EXPECT_FALSE(o.qryPlan.Active());
    // Choosing a type and taking it back again.
    o.qryJB.Locate(QStringLiteral("TYP_JB"), QStringLiteral("JB"));
    o.ToggleJBType();
    // The list follows the toggle at once while the filter is on; SetAllUnits need not be called
    // again.
    EXPECT_EQ(o.qryHarm.RecordCount(), 3);
    o.ToggleJBType();
    EXPECT_FALSE(o.IsJBTypeSelected(QStringLiteral("JB")));
    EXPECT_EQ(o.qryHarm.RecordCount(), 0);
    // Lifting the filter brings back all four units even though no type is chosen.
    o.SetAllUnits(true);
    EXPECT_EQ(o.qryHarm.RecordCount(), 4);
}

TEST_F(HarmonogramyODb, AFlowWhoseLevelIsNotApprovedSumsNothing)
{
    // An approved schedule and a position do exist here, so only the state of the level keeps the
    // sums closed.
    levels(QString(), hkBrak);
    const int a = schedule(seeded.unitAll, QDate(2010, 2, 1), adopted);
    position(a, QStringLiteral("600"), 100);
    TdtmHarmonogramyO& o = openOrgan();
    o.SetHarmMode(1);
    o.SetPrzeplyw(QStringLiteral("W"));
    EXPECT_FALSE(o.qryHarmPos.Active());
}

TEST_F(HarmonogramyODb, TheOpenerRefusesWhileALevelIsNotApprovedOrTheYearHasNone)
{
    struct Case {
        const char* name;
        int status;  // of the expenditure level; 0: the year has no levels
    };
    // The order counts: the first case runs with level rows of status hkNiezatwierdzona, and the
    // clean-up at the end of the loop leaves the second with none.
    for (const Case& c : {Case{"not approved", hkNiezatwierdzona}, Case{"no levels", 0}}) {
        SCOPED_TRACE(c.name);
        if (c.status) levels(QStringLiteral(";DZIAL"), c.status);
        // The module connection survives the first pass, so it is started only once, after the
        // first case's levels are written.
        if (!dm) start();
        userId = fullRights;
        // Both passes share one fixture; without this the second would still hold the first one's
        // message.
        dialogs.clear();
        EXPECT_EQ(ShowHarmonogramyO(context(), {}), 0);
        EXPECT_EQ(dialogs.texts(), QStringList{kOrganLevelsNotApproved});
        // Nothing of the year was written by the look.
        EXPECT_EQ(count(QStringLiteral("PB_HARM_KLAS_B WHERE ROKB = '2010'")), c.status ? 4 : 0);
        // Removes the four level rows of the first case and commits, so that the module's own
        // connection sees a year without levels.
        seed().execute(QStringLiteral("DELETE FROM PB_HARM_KLAS_B"));
        seed().commit();
    }
}
