// The limits' data on a real database: the lists as at the current resolution, the buttons' rule,
// the checks of a save against the levels above and below with the amounts read inside the save,
// R's row written and deleted alone, two units on one type, a task's versions counted once, a
// lock held by another workstation, and the contracts read only where the setting and the
// accounting module's tables are there.

#include "multiyear/limits/LimitsFixture.h"

#include "core/SqlRoutines.h"
#include "support/AccountingStub.h"

namespace tarvo::test {
namespace {

using namespace multiyear;

// Decodes as UTF-8, so the Polish letters in expected messages compare equal to the module's own
// texts.
QString q(const char* t) { return QString::fromUtf8(t); }

// A year's plan is the sum of the changes in adopted resolutions dated before R, and R's own
// change stands beside it. The rows of `later` and `draft` each miss one of the two conditions, so
// neither 1000 nor 5000 may reach an amount.
TEST_F(LimitsDb, TheListsShowTheAdoptedResolutionsBeforeRAndRsOwnChange)
{
    unitLimit(earlier, "2012", 100);
    unitLimit(r, "2012", 30);
    unitLimit(earlier, "2013", 200);
    unitLimit(r, "2013", -20);
    unitLimit(later, "2012", 1000);  // adopted after R
    unitLimit(draft, "2012", 5000);  // before R, not adopted
    // A row of the same resolution and year under another unit: if the list were not narrowed to
    // the selected unit, the plan for 2012 would read 107 instead of 100.
    unitLimit(earlier, "2012", 7, other);
    TdtmLimityWPF& m = open();
    choose(m, unit);
    // The sign of R's stored amount picks the column. +30 is shown as an increase, 100 + 30 = 130;
    // -20 is shown as a decrease of 20, 200 - 20 = 180.
    EXPECT_EQ(rows(m.qryJBLimity), QStringList({"2012|100|30|0|130", "2013|200|0|20|180"}));
    choose(m, other);
    EXPECT_EQ(rows(m.qryJBLimity), QStringList({"2012|7|0|0|7"}));
    // Under the later resolution R's change is adopted history only once R is adopted.
    EXPECT_TRUE(m.CanAdd(TLimitLevel::Unit));
    // Editing is offered although this unit's year has a row of the earlier resolution alone;
    // saving such an edit gives R a row of its own.
    EXPECT_TRUE(m.CanEdit(TLimitLevel::Unit));
}

// The limit lists and the sums hold the rows of what is selected, and are read again when the
// selection moves to another unit, type or task (each step from the one before).
TEST_F(LimitsDb, TheListsAndSumsFollowTheSelection)
{
    const int type2 = AddMultiYearTaskType(seed(), q("remont"), q("Remonty"));
    seed().commit();
    unitLimit(earlier, "2012", 500);
    unitLimit(earlier, "2012", 70, other);
    typeLimit(earlier, "2012", 300);
    typeLimit(earlier, "2013", 40, type2);
    // Zero for the type falls back to the fixture's type, so both units now limit the same type in
    // 2012, with 300 and 20.
    typeLimit(earlier, "2012", 20, 0, other);
    taskLimit(task1, earlier, "2012", 100);
    taskLimit(task2, earlier, "2012", 50);
    // R's own change counts in the sum as well: 100 + 50 + 5 = 155 for the two tasks in 2012.
    taskLimit(task2, r, "2012", 5);
    TdtmLimityWPF& m = open();
    // Formats a sum list as "year|sum" in the order of its rows, so the comparisons below also
    // check that order.
    const auto sums = [](data::DataSet& d) {
        QStringList out;
        for (int i = 0; i < d.RecordCount(); ++i)
            out << d.ValueAt(i, d.FieldByName("ROK").Index()).toString().trimmed() + QLatin1Char('|') +
                       QString::number(d.ValueAt(i, d.FieldByName("SUMA").Index()).value<Decimal>().toDouble());
        return out;
    };
    // A `task` of 0 makes choose stop after the type, for the steps where the selected type has no
    // task to pick.
    struct Case {
        const char* what;
        int unit, type, task;
        QStringList units, types, typesSum, tasksSum, tasks;
    };
    // The type sums cover all types of the unit, so they stay 300 and 40 whichever type is
    // selected. The task sums belong to the unit and type together: 155 for either task, and
    // nothing once the type or unit has no tasks.
    const Case cases[] = {
        {"unit, type, its task", unit, type, task1, {"2012|500|0|0|500"}, {"2012|300|0|0|300"}, {"2012|300", "2013|40"}, {"2012|155"}, {"2012|100|0|0|100"}},
        {"the subordinate unit's task", unit, type, task2, {"2012|500|0|0|500"}, {"2012|300|0|0|300"}, {"2012|300", "2013|40"}, {"2012|155"},
         {"2012|50|5|0|55"}},
        {"another type", unit, type2, 0, {"2012|500|0|0|500"}, {"2013|40|0|0|40"}, {"2012|300", "2013|40"}, {}, {}},
        {"another unit", other, type, 0, {"2012|70|0|0|70"}, {"2012|20|0|0|20"}, {"2012|20"}, {}, {}},
        {"back to the first", unit, type, task1, {"2012|500|0|0|500"}, {"2012|300|0|0|300"}, {"2012|300", "2013|40"}, {"2012|155"},
         {"2012|100|0|0|100"}},
    };
    // The steps share one open module and their order matters: each must replace what the step
    // before left in the lists, and the last returns to the first selection to show that nothing
    // of the others remains.
    for (const Case& c : cases) {
        choose(m, c.unit, c.type, c.task);
        EXPECT_EQ(rows(m.qryJBLimity), c.units) << c.what;
        EXPECT_EQ(rows(m.qryTypyLimity), c.types) << c.what;
        EXPECT_EQ(sums(m.qrySumaLT), c.typesSum) << c.what;
        EXPECT_EQ(sums(m.qrySumaLZ), c.tasksSum) << c.what;
        EXPECT_EQ(rows(m.qryZadaniaLimity), c.tasks) << c.what;
    }
}

// The `later` resolution has status 9, adopted, while R has status 1. Adoption closes a resolution
// to changes, but its limits can still be read.
TEST_F(LimitsDb, WithTheResolutionNotOpenNoPageOffersChanges)
{
    unitLimit(earlier, "2012", 100);
    typeLimit(earlier, "2012", 50);
    taskLimit(task1, earlier, "2012", 10);
    TdtmLimityWPF& m = open(later);
    choose(m, unit, type, task1);
    for (TLimitLevel level : {TLimitLevel::Unit, TLimitLevel::Type, TLimitLevel::Task, TLimitLevel::Contract}) {
        EXPECT_FALSE(m.CanAdd(level)) << int(level);
        EXPECT_FALSE(m.CanEdit(level)) << int(level);
    }
    // The lists are still filled: the task's row from the earlier resolution shows as plan.
    EXPECT_EQ(m.qryZadaniaLimity.RecordCount(), 1);
    // Save and Delete refuse on their own, without relying on the caller to have asked CanAdd or
    // CanEdit first. The year and amounts here are well formed, so the input is not what stops the
    // save.
    EXPECT_FALSE(m.Save({TLimitLevel::Unit, true, q("2014"), q("10"), q("0")}));
    EXPECT_FALSE(m.Delete(TLimitLevel::Task));
    EXPECT_TRUE(stored("PB_LIMITY_WPF_JB", later).isEmpty());
    EXPECT_EQ(stored("PB_LIMITY_WPF_ZAD", earlier).size(), 1);
}

// Each save starts from the same rows: unit 500 in 2012, its type 300, task 1 limited 200.
TEST_F(LimitsDb, ASaveIsCheckedAgainstTheLevelsAboveAndBelow)
{
    // Year and amounts are texts as typed, because reading them is part of what Save does. `zw` is
    // the increase and `zm` the decrease; the stored change is the first less the second.
    struct Case {
        const char* what;
        TLimitLevel level;
        bool isNew;
        const char* year;
        const char* zw;
        const char* zm;
        int entity;  // task 1 or 2
    };
    // Dialog texts are compared whole, so spelling and the "\n\r" count: a change to the module's
    // messages needs the same change here. The amount allowed is appended to each.
    const QString minTypes = q("Limit nie może być mniejszy od sumy limitów na typy WPF na dany rok.\n\rMinimalna wartosc limitu: ");
    const QString maxTypes = q("Suma limitów na typy WPF nie może być wieksza od limitu na jednostkę budżetową na dany rok.\n\rMaksymalna wartosc limitu: ");
    const QString minTasks = q("Limit nie może być mniejszy od sumy limitów na zadania na dany rok.\n\rMinimalna wartość limitu: ");
    const QString maxTasks = q("Suma limitów na zadania nie może być wieksza od limitu na typ WPF na dany rok.\n\rMaksymalna wartosc limitu: ");
    // An empty message means the save must succeed without any dialog.
    struct Expect {
        Case c;
        QString message;
    };
    // The bounds are inclusive. Unit 500 - 200 = 300 just covers its types, and 201 leaves 299 and
    // is refused. The minimum quoted is the whole limit, 300, but the maximum is the room left for
    // the change: 500 - 300 = 200 for the type, and 300 - 200 = 100 for task 2. "1 200" is read as
    // 1200, so a space between thousands is accepted. "1O" ends in a letter.
    const Expect cases[] = {
        {{"unit down to its types", TLimitLevel::Unit, false, "2012", "0", "200", 1}, {}},
        {{"unit below its types", TLimitLevel::Unit, false, "2012", "0", "201", 1}, minTypes + q("300")},
        {{"type up to its unit", TLimitLevel::Type, false, "2012", "200", "0", 1}, {}},
        {{"type above its unit", TLimitLevel::Type, false, "2012", "1 200", "0", 1}, maxTypes + q("200")},
        {{"first type limit of a year above the unit's", TLimitLevel::Type, true, "2013", "401", "0", 1}, maxTypes + q("400")},
        {{"first type limit of a year within the unit's", TLimitLevel::Type, true, "2013", "400", "0", 1}, {}},
        {{"type below its tasks", TLimitLevel::Type, false, "2012", "0", "150", 1}, minTasks + q("200")},
        {{"tasks above the type", TLimitLevel::Task, true, "2012", "101", "0", 2}, maxTasks + q("100")},
        {{"tasks up to the type", TLimitLevel::Task, true, "2012", "100", "0", 2}, {}},
        {{"a task's own change counts once", TLimitLevel::Task, false, "2012", "0", "0", 1}, {}},
        {{"first task limit of a year above the type's", TLimitLevel::Task, true, "2014", "51", "0", 1}, maxTasks + q("50")},
        {{"a year outside the task's years", TLimitLevel::Task, true, "2016", "1", "0", 1},
         q("Przedział lat dla wybranego zadania: 2011 - 2015 !")},
        {{"a year before the task's years", TLimitLevel::Task, true, "2010", "1", "0", 1},
         q("Przedział lat dla wybranego zadania: 2011 - 2015 !")},
        {{"a year already limited", TLimitLevel::Unit, true, "2012", "1", "0", 1}, q("Limit na podany rok jest już rozpisany.")},
        {{"a year limited by the earlier resolution only", TLimitLevel::Type, true, "2012", "1", "0", 1},
         q("Limit na podany rok jest już rozpisany.")},
        {{"a year out of range", TLimitLevel::Unit, true, "2081", "1", "0", 1}, LimitBadInput(TLimitField::Year)},
        {{"a year not a number", TLimitLevel::Type, true, "20x2", "1", "0", 1}, LimitBadInput(TLimitField::Year)},
        {{"an increase not a number", TLimitLevel::Unit, true, "2015", "1O", "0", 1}, LimitBadInput(TLimitField::Increase)},
        {{"a decrease not a number", TLimitLevel::Unit, true, "2015", "0", "5,5,5", 1}, LimitBadInput(TLimitField::Decrease)},
    };
    // These rows go straight into the tables, past the module's checks, so 2014 can hold a type
    // limit of 50 with no unit limit above it.
    unitLimit(earlier, "2012", 500);
    unitLimit(earlier, "2013", 400);
    typeLimit(earlier, "2012", 300);
    typeLimit(earlier, "2014", 50);
    taskLimit(task1, earlier, "2012", 200);
    TdtmLimityWPF& m = open();
    // R has no rows at this point; the three tables are compared together so that a refused save
    // is seen to write to none of them.
    const QStringList before = {stored("PB_LIMITY_WPF_JB", r).join(' '), stored("PB_LIMITY_WPF_TYP", r).join(' '),
                                stored("PB_LIMITY_WPF_ZAD", r).join(' ')};
    for (const Expect& e : cases) {
        const Case& c = e.c;
        choose(m, unit, type, c.entity == 2 ? task2 : task1);
        // Repeated in the test body because a failed ASSERT inside choose ends choose alone, while
        // here it ends the test.
        if (c.level == TLimitLevel::Task) ASSERT_TRUE(m.qryZadaniaWPF.Locate(q("ID_ZADANIA"), c.entity == 2 ? task2 : task1)) << c.what;
        // An edit works on the selected row of the level's list, so the list must stand on the
        // year first; a new limit brings its year along.
        if (!c.isNew) ASSERT_TRUE(m.Limits(c.level).Locate(q("ROK"), q(c.year))) << c.what;
        dialogs.clear();
        const bool saved = m.Save({c.level, c.isNew, q(c.year), q(c.zw), q(c.zm)});
        EXPECT_EQ(saved, e.message.isEmpty()) << c.what;
        EXPECT_EQ(dialogs.texts(), e.message.isEmpty() ? QStringList() : QStringList{e.message}) << c.what;
        const QStringList now = {stored("PB_LIMITY_WPF_JB", r).join(' '), stored("PB_LIMITY_WPF_TYP", r).join(' '),
                                 stored("PB_LIMITY_WPF_ZAD", r).join(' ')};
        if (e.message.isEmpty()) {
            // This holds for the case with no increase and no decrease too: saving a change of 0
            // still stores a row for R.
            EXPECT_NE(now, before) << c.what;
        } else {
            EXPECT_EQ(now, before) << c.what;
        }
        // Back to the starting rows.
        for (const char* t : {"PB_LIMITY_WPF_JB", "PB_LIMITY_WPF_TYP", "PB_LIMITY_WPF_ZAD"})
            dm->DB.execute(QStringLiteral("DELETE FROM %1 WHERE ID_UCHWALY = :U").arg(QLatin1String(t)), {{q("U"), r}});
        // Deleted and committed on the module's own connection, as `stored` reads through a
        // separate one.
        dm->DB.commit();
        // The lists still hold the rows just deleted, and a save over rows that changed since they
        // were read is refused; without this the next case could fail for that reason instead of
        // its own.
        for (TLimitLevel level : {TLimitLevel::Unit, TLimitLevel::Type, TLimitLevel::Task}) m.Refresh(level);
    }
}

TEST_F(LimitsDb, RsRowIsUpdatedInPlaceAndItsDeleteLeavesTheEarlierResolutionsRow)
{
    unitLimit(earlier, "2012", 100);
    TdtmLimityWPF& m = open();
    choose(m, unit);
    // "Po zmianie" 80 with "Plan" 100: a decrease of 20.
    ASSERT_TRUE(m.qryJBLimity.Locate(q("ROK"), q("2012")));
    // No row of R exists yet for 2012, so this edit creates one, with 0 - 20 = -20, and leaves the
    // earlier 100 alone.
    ASSERT_TRUE(m.Save({TLimitLevel::Unit, false, q("2012"), q("0"), q("20")}));
    EXPECT_EQ(stored("PB_LIMITY_WPF_JB", r), QStringList{QStringLiteral("%1|2012|-20").arg(unit)});
    EXPECT_EQ(rows(m.qryJBLimity), QStringList({"2012|100|0|20|80"}));
    // The new change replaces the old one and is not added to it: 100 + 15.5 = 115.5, not 95.5.
    // The decimal comma is accepted as typed.
    ASSERT_TRUE(m.Save({TLimitLevel::Unit, false, q("2012"), q("15,5"), q("0")}));
    EXPECT_EQ(stored("PB_LIMITY_WPF_JB", r), QStringList{QStringLiteral("%1|2012|15.5").arg(unit)});
    ASSERT_TRUE(m.Save({TLimitLevel::Unit, true, q("2013"), q("40"), q("0")}));
    EXPECT_EQ(rows(m.qryJBLimity), QStringList({"2012|100|15.5|0|115.5", "2013|0|40|0|40"}));
    // After a new limit is saved the list stands on its year.
    EXPECT_EQ(m.qryJBLimity.FieldByName("ROK").AsString(), q("2013"));

    ASSERT_TRUE(m.qryJBLimity.Locate(q("ROK"), q("2012")));
    // Delete takes R's row for the selected year; the year stays listed with its plan of 100 and
    // no change.
    ASSERT_TRUE(m.Delete(TLimitLevel::Unit));
    EXPECT_EQ(stored("PB_LIMITY_WPF_JB", r), QStringList{QStringLiteral("%1|2013|40").arg(unit)});
    EXPECT_EQ(stored("PB_LIMITY_WPF_JB", earlier), QStringList{QStringLiteral("%1|2012|100").arg(unit)});
    EXPECT_EQ(rows(m.qryJBLimity), QStringList({"2012|100|0|0|100", "2013|0|40|0|40"}));
    // A year R has no row of: nothing changes.
    ASSERT_TRUE(m.qryJBLimity.Locate(q("ROK"), q("2012")));
    ASSERT_TRUE(m.Delete(TLimitLevel::Unit));
    EXPECT_EQ(stored("PB_LIMITY_WPF_JB", earlier), QStringList{QStringLiteral("%1|2012|100").arg(unit)});
    // Every save and delete is committed: another workstation sees them.
    auto desk2 = desk();
    // Of R's two rows the one for 2013 is left, the one for 2012 having been deleted.
    EXPECT_EQ(desk2->scalar(q("SELECT COUNT(*) FROM PB_LIMITY_WPF_JB WHERE ID_UCHWALY = :U"), {{q("U"), r}}).toInt(), 1);
    desk2->close();
}

TEST_F(LimitsDb, TwoUnitsLimitOneTypeInOneYearAndADeleteTakesOnlyTheSelectedUnitsRow)
{
    unitLimit(r, "2012", 500);
    unitLimit(r, "2012", 500, other);
    TdtmLimityWPF& m = open();
    choose(m, unit, type);
    ASSERT_TRUE(m.Save({TLimitLevel::Type, true, q("2012"), q("100"), q("0")})) << dialogs.texts().join('|').toStdString();
    choose(m, other, type);
    // The first unit's limit on this type must not show here, nor make 2012 count as already
    // limited for the second unit.
    EXPECT_TRUE(m.qryTypyLimity.IsEmpty());
    ASSERT_TRUE(m.Save({TLimitLevel::Type, true, q("2012"), q("70"), q("0")})) << dialogs.texts().join('|').toStdString();
    // The type table's key includes the unit, so the same type and year can be stored once per
    // unit. The expected rows read type, unit, year, amount.
    EXPECT_EQ(stored("PB_LIMITY_WPF_TYP", r), QStringList({QStringLiteral("%1|%2|2012|100").arg(type).arg(unit),
                                                           QStringLiteral("%1|%2|2012|70").arg(type).arg(other)}));
    EXPECT_EQ(rows(m.qryTypyLimity), QStringList({"2012|0|70|0|70"}));
    ASSERT_TRUE(m.Delete(TLimitLevel::Type));
    EXPECT_EQ(stored("PB_LIMITY_WPF_TYP", r), QStringList({QStringLiteral("%1|%2|2012|100").arg(type).arg(unit)}));
}

// The tasks page lists a subordinate unit's task under the unit; its limits count there, and each
// task once, however many versions it has.
TEST_F(LimitsDb, ATasksVersionsCountOnceUnderTheUnitItIsListedFor)
{
    // Passing the id of an existing task adds a version to it, so task 2 now has three. Were its
    // limit counted per version, 100 would become 300 and exceed the type's 150.
    task(q("Z2"), sub, task2, 2);
    task(q("Z2"), sub, task2, 3);
    typeLimit(earlier, "2012", 150);
    taskLimit(task2, earlier, "2012", 100);
    TdtmLimityWPF& m = open();
    choose(m, unit, type);
    EXPECT_EQ(idsOf(m.qryZadaniaWPF, q("ID_ZADANIA")), QList<int>({task1, task2}));
    // The sum is found under the parent unit, although the task itself belongs to the subordinate
    // one.
    ASSERT_TRUE(m.qrySumaLZ.Locate(q("ID_JB;TYP_WPF;ROK"), {unit, type, q("2012")}));
    EXPECT_EQ(m.qrySumaLZ.FieldByName("SUMA").Value().value<Decimal>(), Decimal(10000, 2));
    EXPECT_EQ(m.qrySumaLZ.RecordCount(), 1);
    ASSERT_TRUE(m.qryZadaniaWPF.Locate(q("ID_ZADANIA"), task1));
    // The type's 150 less the 100 of task 2 leaves 50 for task 1: 51 is refused and 50 goes
    // through below.
    EXPECT_FALSE(m.Save({TLimitLevel::Task, true, q("2012"), q("51"), q("0")}));
    EXPECT_EQ(dialogs.texts().last(),
              q("Suma limitów na zadania nie może być wieksza od limitu na typ WPF na dany rok.\n\rMaksymalna wartosc limitu: 50"));
    EXPECT_TRUE(m.Save({TLimitLevel::Task, true, q("2012"), q("50"), q("0")}));
    EXPECT_EQ(stored("PB_LIMITY_WPF_ZAD", r), QStringList({QStringLiteral("%1|2012|50").arg(task1)}));
}

// The sums come from the database at the save, not from the last refresh: a task limit another
// workstation stored meanwhile counts.
TEST_F(LimitsDb, TheChecksReadWhatAnotherWorkstationStoredSinceTheLastRefresh)
{
    typeLimit(earlier, "2012", 100);
    TdtmLimityWPF& m = open();
    choose(m, unit, type, task1);
    {
        auto desk2 = desk();
        // Stored after the module has read its lists, so they do not show this 80. The save must
        // still find 100 - 80 = 20 left and refuse 30.
        desk2->execute(q("INSERT INTO PB_LIMITY_WPF_ZAD (ID_ZADANIA, ID_UCHWALY, ROK, KWOTA) VALUES (:Z, :U, '2012', 80)"),
                       {{q("Z"), task2}, {q("U"), r}});
        desk2->commit();
        desk2->close();
    }
    EXPECT_FALSE(m.Save({TLimitLevel::Task, true, q("2012"), q("30"), q("0")}));
    EXPECT_EQ(dialogs.texts().last(),
              q("Suma limitów na zadania nie może być wieksza od limitu na typ WPF na dany rok.\n\rMaksymalna wartosc limitu: 20"));
    EXPECT_EQ(stored("PB_LIMITY_WPF_ZAD", r), QStringList({QStringLiteral("%1|2012|80").arg(task2)}));
}

TEST_F(LimitsDb, ARowAnotherWorkstationHoldsIsLeftAsItIsWithTheLockMessage)
{
    unitLimit(r, "2012", 100);
    TdtmLimityWPF& m = open();
    choose(m, unit);
    auto desk2 = desk();
    // Left uncommitted on purpose: the open transaction holds the row, and the 90 is never to be
    // seen by anyone else.
    desk2->execute(q("UPDATE PB_LIMITY_WPF_JB SET KWOTA = 90 WHERE ID_JB = :J AND ID_UCHWALY = :U"), {{q("J"), unit}, {q("U"), r}});
    ASSERT_TRUE(m.qryJBLimity.Locate(q("ROK"), q("2012")));
    dialogs.clear();
    EXPECT_FALSE(m.Save({TLimitLevel::Unit, false, q("2012"), q("50"), q("0")}));
    EXPECT_EQ(dialogs.texts(), QStringList{core::kLockMessage});
    EXPECT_FALSE(m.Delete(TLimitLevel::Unit));
    EXPECT_EQ(dialogs.texts().last(), core::kLockMessage);
    // Rolling back restores the 100 the module had read, so the row is unchanged for it and the
    // save below needs no refresh. A commit would have the save refused because the row changed.
    desk2->rollback();
    desk2->close();
    EXPECT_EQ(stored("PB_LIMITY_WPF_JB", r), QStringList({QStringLiteral("%1|2012|100").arg(unit)}));
    // Once the other workstation let go the same save goes through.
    EXPECT_TRUE(m.Save({TLimitLevel::Unit, false, q("2012"), q("50"), q("0")}));
    // 50 stands in place of 100 because R's row holds the change itself, and the increase typed
    // was 50.
    EXPECT_EQ(stored("PB_LIMITY_WPF_JB", r), QStringList({QStringLiteral("%1|2012|50").arg(unit)}));
}

// Adds contracts to the limits data. They are read when the setting is "True" and the accounting
// tables exist, and the tests below take away one condition at a time.
class LimitsContracts : public LimitsDb {
protected:
    // Contracts of the unit (one usable, one deleted) and of the other unit.
    void seedContracts()
    {
        // Brings in the accounting module's tables; a test that leaves out seedContracts runs
        // without them.
        AddAccountingStub(seed());
        AddContractVersion(seed(), {501, 501, 1, unit, q("UM/1/2011"), QDate(2011, 2, 1)});
        AddContractPayment(seed(), 501, 1, QDate(2011, 5, 1), 100, q("605"), 1);
        // Each contract has a payment like the first one's, so the deletion of 502 and the unit of
        // 503 are what keep them off the list.
        AddContractVersion(seed(), {502, 502, 1, unit, q("UM/2/2011"), QDate(2011, 2, 1), 0, kDeleted});
        AddContractPayment(seed(), 502, 2, QDate(2011, 5, 1), 100, q("605"), 1);
        AddContractVersion(seed(), {503, 503, 1, other, q("UM/3/2011"), QDate(2011, 2, 1)});
        AddContractPayment(seed(), 503, 3, QDate(2011, 5, 1), 100, q("605"), 1);
    }
    // What the contracts page offers for the unit.
    void expectListed(int listed)
    {
        // Opens the module afresh on each call, so it works with the setting as it is at that
        // moment. `listed` is the number of contracts expected, and 0 means the contract queries
        // are not even open.
        TdtmLimityWPF& m = open();
        choose(m, unit, contracts);
        EXPECT_TRUE(m.ContractsType());
        EXPECT_EQ(m.Contracts(), listed > 0);
        for (data::QueryDataSet* d : {&m.qryUmowy, &m.qryUmowyLimity, &m.qrySumaLU}) EXPECT_EQ(d->Active(), listed > 0) << d->Name.toStdString();
        EXPECT_EQ(m.qryUmowy.Active() ? m.qryUmowy.RecordCount() : 0, listed);
        EXPECT_EQ(m.CanAdd(TLimitLevel::Contract), listed > 0);
        // The limits module goes first, while the main module its context hands out still exists.
        // `m` refers to the released instance and must not be used after this.
        TdtmLimityWPF::ReleaseInstance();
        dm.reset();
    }
};

TEST_F(LimitsContracts, AreReadOnlyWithTheSettingExactlyTrue)
{
    seedContracts();
    // The comparison is exact in letter case: "true" and "TRUE" count as off, just like a missing
    // value.
    const struct {
        const char* setting;  // empty: missing
        int listed;
    } cases[] = {{"True", 1}, {"true", 0}, {"", 0}, {"TRUE", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        setIni(q("Settings"), q("PobUmZZaa"), q(c.setting));
        // Confirms that the empty case really leaves no text in the settings, rather than the
        // value written by the case before.
        if (!*c.setting) ASSERT_TRUE(iniText(q("Settings"), q("PobUmZZaa")).isEmpty());
        expectListed(c.listed);
    }
}

TEST_F(LimitsContracts, AreNotReadWithoutTheAccountingTables)
{
    // The setting is on but seedContracts is not called, so the missing tables alone must keep the
    // contracts closed, without an error.
    setIni(q("Settings"), q("PobUmZZaa"), q("True"));
    expectListed(0);
}

TEST_F(LimitsContracts, AContractsLimitIsCheckedAgainstTheType)
{
    setIni(q("Settings"), q("PobUmZZaa"), q("True"));
    seedContracts();
    // The limit is on the seeded contracts type, which is the level above a contract just as an
    // ordinary type is above its tasks.
    typeLimit(earlier, "2012", 100, contracts);
    TdtmLimityWPF& m = open();
    choose(m, unit, contracts, 501);
    EXPECT_EQ(m.qryUmowy.FieldByName("NUMER").AsString(), q("UM/1/2011"));
    EXPECT_FALSE(m.Save({TLimitLevel::Contract, true, q("2012"), q("101"), q("0")}));
    EXPECT_EQ(dialogs.texts().last(),
              q("Suma limitów na zadania nie może być wieksza od limitu na typ WPF na dany rok.\n\rMaksymalna wartosc limitu: 100"));
    // 2015 would be within the fixture tasks' years, but a contract is held to its own, here 2011
    // to 2013.
    EXPECT_FALSE(m.Save({TLimitLevel::Contract, true, q("2015"), q("1"), q("0")}));
    EXPECT_EQ(dialogs.texts().last(), q("Przedział lat dla wybranej umowy: 2011 - 2013 !"));
    // Exactly the type's 100 is allowed. The row goes to the contracts' own table under the
    // contract's id, 501.
    ASSERT_TRUE(m.Save({TLimitLevel::Contract, true, q("2012"), q("100"), q("0")}));
    EXPECT_EQ(stored("PB_LIMITY_WPF_UM", r), QStringList({q("501|2012|100")}));
    EXPECT_EQ(rows(m.qryUmowyLimity), QStringList({"2012|0|100|0|100"}));
}

}  // namespace
}  // namespace tarvo::test
