// The EU projects module on a real database: the change editors under a change resolution over a
// plan one, the copy from the unit plans, the limit deletes that never reach plan rows, the
// register's key and dates, the tasks' current versions, and the conflicts with a second
// workstation.

#include "support/EuFunds.h"
#include "support/SlwBFixture.h"

#include "core/SqlRoutines.h"
#include "multiyear/eufunds/dtmFundStrukt.h"
#include "multiyear/eufunds/dtmUE.h"

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::multiyear;

namespace {

// Takes the amount in hundredths, so money(25000) is 250.00 and money(-4000) is -40.00. The
// limit() helper below takes whole units instead, which makes limit(..., 250) and money(25000) the
// same sum.
Decimal money(int hundredths) { return Decimal(hundredths, 2); }
Decimal decimalIn(data::DataSet& d, const char* field) { return d.FieldByName(field).Value().value<Decimal>(); }

}  // namespace

// Seeds one EU project with one task, a plan resolution and a later change resolution of budget
// year 2010, then lets each test open the module over one of the two. Tests write through the
// module and read the outcome back over another connection.
class EuProjectModule : public SlwBFixture {
protected:
    EuProjectModule()
    {
        db::Connection& c = seed();
        plan = AddResolution(c, {QStringLiteral("2010"), 1, QStringLiteral("PB"), 0, QDate(2010, 1, 10)});
        change = AddResolution(c, {QStringLiteral("2010"), 1, QStringLiteral("KP"), 0, QDate(2010, 3, 10), 2});
        unit = AddUnit(c, {QStringLiteral("SP1"), QStringLiteral("JB"), QStringLiteral("Szkoła")});
        otherUnit = AddUnit(c, {QStringLiteral("SP2"), QStringLiteral("JB"), QStringLiteral("Szkoła 2")});
        zf = AddFinancingSource(c, QStringLiteral("01"));
        zf2 = AddFinancingSource(c, QStringLiteral("02"));
        klas = KlasUEId(c, QStringLiteral("FS"));
        // KlasUEId gave 0 for "FS", so the first classification row at POZIOM 2 stands in. The
        // projects added later need some existing item to refer to.
        if (!klas) klas = c.scalar(QStringLiteral("SELECT FIRST 1 ID_KLAS_UE FROM PB_S_KLAS_UE WHERE POZIOM = 2")).toInt();
        project = AddEuProject(c, QStringLiteral("UE-1"), klas);
        task = AddEuProjectTask(c, unit, project);
        // Connected before the limit rows are seeded: the start-up repair of financing kinds turns
        // the 'Z' rows it finds into 'P'.
        start();
    }
    // Each call rebuilds both data modules, so a reference returned by an earlier call is dead
    // afterwards. The old ue goes first because it was constructed on the fundStrukt that the next
    // line replaces.
    TdtmUE& open(int resolution, const QString& typSpr, const QDate& dataRozp, bool canWrite = true)
    {
        dm->UserId = fullRights;
        ue.reset();
        fundStrukt = std::make_unique<TdtmFundStrukt>(*dm);
        ue = std::make_unique<TdtmUE>(*dm, *fundStrukt, TUeResolution{QStringLiteral("2010"), resolution, typSpr, dataRozp}, canWrite);
        // EXPECT, not ASSERT, because gtest's fatal assertions cannot be used in a function that
        // returns a value. The editors called by the tests work on this selected task.
        EXPECT_EQ(ue->SelectedTask(), task);
        ue->RefreshTaskTotals();
        return *ue;
    }
    TdtmUE& openChange() { return open(change, QStringLiteral("KP"), QDate(2010, 3, 10)); }
    // Stores one financing row of the task for budget year 2010; rok is the year the money is for
    // and may be later. With idd 0 it is a task-level limit, with a position's id it belongs to
    // that plan position.
    void limit(int resolution, const QString& rok, int source, double kwota, int idd = 0, const QString& rodzaj = QStringLiteral("P"))
    {
        AddPositionSource(seed(), {idd, task, source, kwota, rok, resolution, rodzaj, QStringLiteral("2010")});
    }
    // The task-level rows of R as stored: "rok/source kwota" each.
    QStringList rowsOf(int resolution, int idd = 0)
    {
        QStringList out;
        // Reading over a connection of its own means that a change the module has not committed
        // does not show up here.
        auto other = desk();
        db::Statement st(*other, QStringLiteral("SELECT ROK, ID_ZF, KWOTA, RODZAJ FROM PB_ZADANIA_K WHERE ID_ZADANIA = :T AND ID_UCHWALY = :U"
                                                " AND IDD = :IDD ORDER BY ROK, ID_ZF"));
        st.bind(QStringLiteral("T"), task);
        st.bind(QStringLiteral("U"), resolution);
        st.bind(QStringLiteral("IDD"), idd);
        st.execute();
        // Amounts pass through double, so 100.00 prints as "100" and a stored zero as "0". Any
        // source other than zf prints as "02", which holds while tests use just the two seeded
        // sources.
        while (st.next())
            out << QStringLiteral("%1/%2 %3 %4").arg(st.value(0).toString(), st.value(1).toInt() == zf ? QStringLiteral("01") : QStringLiteral("02"))
                       .arg(st.value(2).toDouble())
                       .arg(st.value(3).toString());
        st.close();
        other->close();
        return out;
    }
    // Moves the limit list's cursor as well as testing for the row. ApplyChange and DeleteLimit
    // take no year or source, so this call decides which row they act on.
    bool onRow(const QString& rok, int source) { return ue->qryZadaniaKUE.Locate(QStringLiteral("ROK;ID_ZF"), QVariantList{rok, source}); }

    int plan = 0, change = 0, unit = 0, otherUnit = 0, zf = 0, zf2 = 0, klas = 0, project = 0, task = 0;
    // Declared before ue so that it is destroyed after it: members go in reverse order, and ue was
    // constructed with a reference to this object.
    std::unique_ptr<TdtmFundStrukt> fundStrukt;
    std::unique_ptr<TdtmUE> ue;
};

// Runs the three change editors in turn over the same task. The change resolution starts with no
// rows, so the list is built from the plan's 250 and 80, and each edit must land in the change's
// rows alone.
TEST_F(EuProjectModule, ChangeEditorsOnAPlaceholderAndOnRowsOfTheResolution)
{
    limit(plan, QStringLiteral("2010"), zf, 250);
    limit(plan, QStringLiteral("2011"), zf, 80);
    TdtmUE& m = openChange();
    // Two placeholders: the plan's amounts only, "Kwota" 0.
    ASSERT_EQ(m.qryZadaniaKUE.RecordCount(), 2);
    ASSERT_TRUE(onRow(QStringLiteral("2010"), zf));
    EXPECT_TRUE(m.CurrentLimitIsPlaceholder());
    EXPECT_EQ(decimalIn(m.qryZadaniaKUE, "C_PRZED"), money(25000));
    EXPECT_FALSE(m.DeleteLimit());  // a placeholder offers no delete
    // "Zwiększenie:" 100 on the placeholder: a new 'Z' row of R, after = 350.
    ASSERT_TRUE(m.ApplyChange(TUeChangeEditor::Increase, money(10000)));
    // The row holds the change itself, 100, not the new total. The total of 350 is worked out as
    // the plan's 250 plus this 100.
    EXPECT_EQ(rowsOf(change), QStringList{QStringLiteral("2010/01 100 Z")});
    ASSERT_TRUE(onRow(QStringLiteral("2010"), zf));
    EXPECT_FALSE(m.CurrentLimitIsPlaceholder());
    EXPECT_EQ(decimalIn(m.qryZadaniaKUE, "C_PO"), money(35000));
    // A decrease of 40 on R's row writes -40.
    ASSERT_TRUE(m.ApplyChange(TUeChangeEditor::Decrease, money(4000)));
    // A second edit replaces the stored change instead of adding to it: the result is -40, not 100
    // - 40 = 60.
    EXPECT_EQ(rowsOf(change), QStringList{QStringLiteral("2010/01 -40 Z")});
    // "Kwota po zmianach" equal to the amount before: a row of 0, kept.
    ASSERT_TRUE(onRow(QStringLiteral("2011"), zf));
    // This editor takes the target total and stores the difference from the amount before, here 80
    // - 80 = 0.
    ASSERT_TRUE(m.ApplyChange(TUeChangeEditor::After, money(8000)));
    EXPECT_EQ(rowsOf(change), (QStringList{QStringLiteral("2010/01 -40 Z"), QStringLiteral("2011/01 0 Z")}));
    EXPECT_EQ(rowsOf(plan), (QStringList{QStringLiteral("2010/01 250 P"), QStringLiteral("2011/01 80 P")}));
    // The sums: before 330, R's change -40, after 290.
    const TUeTaskTotals t = m.RefreshTaskTotals();
    // Before is 250 + 80 = 330, the change is -40 + 0 = -40, and after is 330 - 40 = 290. The zero
    // row adds nothing to the sums.
    EXPECT_EQ(t.before, money(33000));
    EXPECT_EQ(t.current, money(-4000));
    EXPECT_EQ(t.after, money(29000));
    EXPECT_TRUE(t.startsBeforeBudgetYear);
    // 2012 is listed although neither resolution stores a row for it, so the years offered are not
    // limited to those that already have amounts.
    EXPECT_EQ(t.limitYears, (QStringList{QStringLiteral("2010"), QStringLiteral("2011"), QStringLiteral("2012")}));
    EXPECT_EQ(t.incurredYears, QStringList{QStringLiteral("2009")});
    EXPECT_EQ(t.planCaption, QStringLiteral("Planowane limity finansowe na lata 2010 - 2012"));
}

TEST_F(EuProjectModule, ADuplicateYearAndSourceIsRefusedWithTheLimitMessage)
{
    TdtmUE& m = open(plan, QStringLiteral("PB"), QDate(2010, 1, 10));
    ASSERT_TRUE(m.AddLimit(QStringLiteral("2010"), zf, money(10000)));
    EXPECT_EQ(rowsOf(plan), QStringList{QStringLiteral("2010/01 100 P")});  // 'P' under "PB"
    // The amount differs from the first call, 5.00 against 100.00, but year and source alone make
    // the row a duplicate. The stored 100 must be neither overwritten nor increased.
    EXPECT_FALSE(m.AddLimit(QStringLiteral("2010"), zf, money(500)));
    EXPECT_EQ(dialogs.texts().last(), kLimitNotUnique);
    EXPECT_EQ(rowsOf(plan), QStringList{QStringLiteral("2010/01 100 P")});
}

TEST_F(EuProjectModule, DeletingALimitRowNeverTouchesPlanPositionRows)
{
    // A plan position's financing row shares every key column but IDD.
    const int version = AddPlanVersion(seed(), {unit, QStringLiteral("2010"), 9, 1, QStringLiteral("W"), change});
    const int idd = AddPosition(seed(), {version, task});
    // Same task, year, source and resolution as the next row. A delete that left IDD out of its
    // condition would take both.
    limit(change, QStringLiteral("2010"), zf, 70, idd);
    limit(change, QStringLiteral("2010"), zf, 30, 0, QStringLiteral("Z"));
    TdtmUE& m = openChange();
    ASSERT_TRUE(onRow(QStringLiteral("2010"), zf));
    ASSERT_TRUE(m.DeleteLimit());
    EXPECT_TRUE(rowsOf(change).isEmpty());
    EXPECT_EQ(rowsOf(change, idd), QStringList{QStringLiteral("2010/01 70 P")});
}

// The copy sums the units' position rows per source into task-level rows of the open resolution.
// The second half makes one insert fail, to show that the copy is all or nothing.
TEST_F(EuProjectModule, CopyFromThePlansReplacesOnlyTheBudgetYearRowsOfTheResolution)
{
    // Unit 1: a final version and its archived copy (counted once); unit 2: a working version.
    const int final1 = AddPlanVersion(seed(), {unit, QStringLiteral("2010"), 0, 1, QStringLiteral("W"), change});
    const int archived1 = AddPlanVersion(seed(), {unit, QStringLiteral("2010"), 10, 2, QStringLiteral("W"), change});
    const int working2 = AddPlanVersion(seed(), {otherUnit, QStringLiteral("2010"), 1, 1, QStringLiteral("W"), change});
    // The expected sum is 100 + 40 = 140; counting the archived copy too would give 240.
    for (const auto& [version, kwota] : {std::pair{final1, 100.0}, std::pair{archived1, 100.0}, std::pair{working2, 40.0}}) {
        const int idd = AddPosition(seed(), {version, task});
        // The position rows carry resolution 0. What ties them to the change resolution is the
        // plan version their position belongs to.
        AddPositionSource(seed(), {idd, task, zf, kwota, QStringLiteral("2010"), 0, QStringLiteral("P")});
    }
    limit(change, QStringLiteral("2010"), zf2, 5, 0, QStringLiteral("Z"));   // replaced
    limit(change, QStringLiteral("2011"), zf, 7, 0, QStringLiteral("Z"));    // a later year stays
    limit(plan, QStringLiteral("2010"), zf, 250);                            // another resolution stays
    TdtmUE& m = openChange();
    ASSERT_TRUE(m.CopyPlanToLimits());
    // The 5 on source 02 is gone because no unit plan has money from that source, so the copy
    // clears old budget-year rows even where it has nothing to put in their place.
    EXPECT_EQ(rowsOf(change), (QStringList{QStringLiteral("2010/01 140 Z"), QStringLiteral("2011/01 7 Z")}));
    EXPECT_EQ(rowsOf(plan), QStringList{QStringLiteral("2010/01 250 P")});
    // The copy reads the three position rows and must leave them in place.
    EXPECT_EQ(seed().scalar(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA_K WHERE ID_ZADANIA = :T AND IDD > 0"), {{QStringLiteral("T"), task}}).toInt(), 3);
    seed().commit();

    // A failure at the second insert leaves the rows as they were.
    seed().execute(QStringLiteral("CREATE EXCEPTION TEST_REFUSED 'refused'"));
    seed().commit();
    // The IDD = 0 condition confines the refusal to task-level rows. The position row for the same
    // source inserted below has a positive IDD and still gets in.
    seed().execute(QStringLiteral("CREATE TRIGGER TEST_REFUSE_02 FOR PB_ZADANIA_K BEFORE INSERT AS BEGIN"
                                  " IF (NEW.ID_ZF = %1 AND NEW.IDD = 0) THEN EXCEPTION TEST_REFUSED; END").arg(zf2));
    seed().commit();
    // Gives unit 2 a second position, with 9 from source 02. The copy now has two rows to write,
    // 01 and 02, and the trigger refuses the latter.
    const int idd2 = AddPosition(seed(), {working2, task});
    seed().execute(QStringLiteral("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ROKB, ID_ZF, KWOTA, RODZAJ, IDD, ID_UCHWALY, LASTOPERMOD)"
                                  " VALUES (:T, '2010', '2010', :ZF, 9, 'P', :IDD, 0, 0)"),
                   {{QStringLiteral("T"), task}, {QStringLiteral("ZF"), zf2}, {QStringLiteral("IDD"), idd2}});
    seed().commit();
    EXPECT_FALSE(m.CopyPlanToLimits());
    // The 140 from the first copy is still there, so whatever the failed run had already removed
    // or inserted was undone.
    EXPECT_EQ(rowsOf(change), (QStringList{QStringLiteral("2010/01 140 Z"), QStringLiteral("2011/01 7 Z")}));
}

TEST_F(EuProjectModule, TheRegisterDrawsItsKeyAndFillsItsDates)
{
    TdtmUE& m = openChange();
    struct Case {
        const char* name;
        QString kod;
        QDate od, to;
        bool answerYes;
        bool saved;
        QString message;
    };
    const Case cases[] = {
        {"no dates: 1 January and the open end", QStringLiteral("UE-2"), {}, {}, true, true, {}},
        {"end before start refused", QStringLiteral("UE-3"), QDate(2011, 1, 1), QDate(2010, 1, 1), true, false, kProjektDates},
        {"no code refused", QString(), {}, {}, true, false, kProjektNoKod},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The check below reads the first message, which must belong to this case and not to an
        // earlier one.
        dialogs.clear();
        m.qryProjektyUE.Append();
        m.qryProjektyUE.FieldByName("ID_UE").SetValue(12345);  // whatever is passed, the generator decides
        if (!c.kod.isEmpty()) m.qryProjektyUE.FieldByName("KOD").SetValue(c.kod);
        m.qryProjektyUE.FieldByName("ID_KLAS_UE").SetValue(klas);
        if (c.od.isValid()) m.qryProjektyUE.FieldByName("DATA_OD").SetValue(c.od);
        if (c.to.isValid()) m.qryProjektyUE.FieldByName("DATA_DO").SetValue(c.to);
        // A refused post comes back as false, with its text among the recorded dialogs, so the
        // loop can go on to the next case.
        const bool posted = ui::runDataAction([&] { m.qryProjektyUE.Post(); });
        EXPECT_EQ(posted, c.saved);
        if (!c.saved) {
            EXPECT_EQ(dialogs.texts().value(0), c.message);
            // A refusal keeps the new row open in Insert state. It has to be cancelled before the
            // next case appends its own.
            EXPECT_EQ(m.qryProjektyUE.State(), data::DataSetState::Insert);
            m.qryProjektyUE.Cancel();
        }
    }
    const QVariant id = committed(QStringLiteral("SELECT ID_UE FROM PB_ZADANIA_UE WHERE KOD = 'UE-2'"));
    ASSERT_FALSE(id.isNull());
    EXPECT_NE(id.toInt(), 12345);
    // The start defaults to the first day of the open resolution's budget year, 2010, and the end
    // to a fixed far date.
    EXPECT_EQ(committed(QStringLiteral("SELECT DATA_OD FROM PB_ZADANIA_UE WHERE KOD = 'UE-2'")).toDate(), QDate(2010, 1, 1));
    EXPECT_EQ(committed(QStringLiteral("SELECT DATA_DO FROM PB_ZADANIA_UE WHERE KOD = 'UE-2'")).toDate(), QDate(2080, 12, 31));
    // A category that was not chosen is stored as null, not as 0.
    EXPECT_TRUE(committed(QStringLiteral("SELECT ID_KAT FROM PB_ZADANIA_UE WHERE KOD = 'UE-2'")).isNull());
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA_UE WHERE KOD IN ('UE-3')")).toInt(), 0);
}

TEST_F(EuProjectModule, TheTaskListShowsEachTasksCurrentVersion)
{
    // A later version of the task under another project, and a proposal (negative resolution)
    // that would put it back: the list follows the version, not the proposal.
    db::Connection& c = seed();
    const int other = AddEuProject(c, QStringLiteral("UE-9"), klas);
    TaskSpec v2;
    v2.idJb = unit;
    v2.kod = QStringLiteral("Z1");
    // The same task id with a higher ID_ZHIST makes this a new version of the seeded task, not a
    // second task.
    v2.idZadania = task;
    v2.idZhist = 2;
    v2.idUe = other;
    AddTask(c, v2);
    TaskSpec proposal = v2;
    // The proposal has the highest version number of the three. Picking the current version by the
    // largest ID_ZHIST alone would choose it and show the task under the first project again.
    proposal.idZhist = 3;
    proposal.idUchwaly = -1;
    proposal.idUe = project;
    AddTask(c, proposal);
    dm->UserId = fullRights;
    fundStrukt = std::make_unique<TdtmFundStrukt>(*dm);
    ue = std::make_unique<TdtmUE>(*dm, *fundStrukt, TUeResolution{QStringLiteral("2010"), change, QStringLiteral("KP"), QDate(2010, 3, 10)}, true);
    // The task list follows the project row the cursor is on, so moving between projects is what
    // changes its contents.
    ASSERT_TRUE(ue->qryProjektyUE.Locate(QStringLiteral("ID_UE"), project));
    EXPECT_EQ(ue->qryZadaniaUE.RecordCount(), 0);
    ASSERT_TRUE(ue->qryProjektyUE.Locate(QStringLiteral("ID_UE"), other));
    ASSERT_EQ(ue->qryZadaniaUE.RecordCount(), 1);
    EXPECT_EQ(ue->qryZadaniaUE.FieldByName("ID_ZHIST").AsInteger(), 2);
}

TEST_F(EuProjectModule, ASecondWorkstationHoldingARowGetsTheLockMessageAndNothingIsWritten)
{
    limit(change, QStringLiteral("2010"), zf, 30, 0, QStringLiteral("Z"));
    TdtmUE& m = openChange();
    auto other = desk();
    // Setting the column to itself changes no value, but the open transaction holds the row until
    // the rollback below, as a colleague in the middle of an edit would.
    other->execute(QStringLiteral("UPDATE PB_ZADANIA_K SET KWOTA = KWOTA WHERE ID_ZADANIA = :T"), {{QStringLiteral("T"), task}});
    ASSERT_TRUE(onRow(QStringLiteral("2010"), zf));
    EXPECT_FALSE(m.ApplyChange(TUeChangeEditor::Increase, money(10000)));
    EXPECT_EQ(dialogs.texts().last(), core::kLockMessage);
    other->execute(QStringLiteral("UPDATE PB_ZADANIA_UE SET NAZWA = NAZWA WHERE ID_UE = :U"), {{QStringLiteral("U"), project}});
    ASSERT_TRUE(m.qryProjektyUE.Locate(QStringLiteral("ID_UE"), project));
    // The refusal comes at Edit, before anything is typed, so the project row is already claimed
    // when editing starts and not just at Post.
    EXPECT_FALSE(ui::runDataAction([&] { m.qryProjektyUE.Edit(); }));
    EXPECT_EQ(dialogs.texts().last(), core::kLockMessage);
    // Lets go of both held rows. The 30 read afterwards shows that the refused increase left
    // nothing behind.
    other->rollback();
    other->close();
    EXPECT_EQ(rowsOf(change), QStringList{QStringLiteral("2010/01 30 Z")});
}

TEST_F(EuProjectModule, WithoutTheRightNothingIsWrittenAndAYearWithoutResolutionsRefusesCosts)
{
    limit(change, QStringLiteral("2010"), zf, 30, 0, QStringLiteral("Z"));
    // The user still has full rights here; the false passed for canWrite is what must stop all
    // four writes.
    TdtmUE& reader = open(change, QStringLiteral("KP"), QDate(2010, 3, 10), false);
    ASSERT_TRUE(onRow(QStringLiteral("2010"), zf));
    EXPECT_FALSE(reader.ApplyChange(TUeChangeEditor::Increase, money(100)));
    EXPECT_FALSE(reader.AddLimit(QStringLiteral("2011"), zf, money(100)));
    EXPECT_FALSE(reader.AddIncurred(QStringLiteral("2009"), zf, money(100), QDate(2009, 5, 5)));  // costs need the right too
    EXPECT_FALSE(reader.CopyPlanToLimits());
    EXPECT_EQ(rowsOf(change), QStringList{QStringLiteral("2010/01 30 Z")});

    // Opening again destroys the module behind reader, which must not be used from here on.
    TdtmUE& writer = openChange();
    ASSERT_TRUE(writer.AddIncurred(QStringLiteral("2009"), zf, money(1500), QDate(2009, 5, 5)));
    EXPECT_EQ(writer.RefreshTaskTotals().incurred, money(1500));
    EXPECT_EQ(writer.qryZadaniaKUEu.RecordCount(), 1);
    EXPECT_EQ(writer.IncurredOf(task), money(1500));
    // The first resolution of the budget year by its date carries the cost.
    EXPECT_EQ(committed(QStringLiteral("SELECT ID_UCHWALY FROM PB_ZADANIA_K WHERE RODZAJ = 'U'")).toInt(), plan);

    seed().execute(QStringLiteral("DELETE FROM PB_ZADANIA_K"));
    // Leaves budget year 2010 without any resolution while the module is still open on one, so the
    // next cost has nothing to be attached to.
    seed().execute(QStringLiteral("DELETE FROM PB_UCHWALY_N"));
    seed().commit();
    dialogs.clear();
    // No date is given either, but the first message must be the one about the missing resolution.
    EXPECT_FALSE(writer.AddIncurred(QStringLiteral("2009"), zf, money(100), QDate()));
    EXPECT_EQ(dialogs.texts().value(0), kNoResolutionInYear);
}
