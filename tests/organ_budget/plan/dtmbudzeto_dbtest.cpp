// The organ budget data module: its lifetime, the versions of the current resolution with their
// filter, and the list of unit plans offered for aggregation with its per-unit summary.

#include "organ_budget/OrganFixture.h"

#include "core/mainwindow/dmMain.h"

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;

namespace {

// Reads the row the dataset currently stands on, so the tests call Locate first and assert that it
// found the row.
QString text(data::DataSet& ds, const char* field) { return ds.FieldByName(field).AsString(); }

}  // namespace

// Adds nothing to the fixture; the derived name gives these tests a suite of their own.
class BudzetOModule : public OrganFixture {};

// The module is shared and counted: each acquire adds a holder, and the instance goes only with
// the last release. After two acquires the first release must leave the pointer set and the second
// must clear it.
TEST_F(BudzetOModule, CountsItsHoldersAndSaysWhenItCannotOpen)
{
    start();
    ASSERT_TRUE(AcquireDtmBudzetO());
    ASSERT_TRUE(AcquireDtmBudzetO());
    EXPECT_EQ(DtmBudzetOUseCount(), 2);
    EXPECT_EQ(dtmBudzetO()->ScreenFlow, QStringLiteral("D"));
    EXPECT_TRUE(ReleaseDtmBudzetO());
    EXPECT_NE(dtmBudzetO(), nullptr);
    EXPECT_TRUE(ReleaseDtmBudzetO());
    EXPECT_EQ(dtmBudzetO(), nullptr);
    // With an empty context the next acquire has to fail by returning false and showing a message.
    // Comparing the whole list of texts also shows that the earlier acquires and releases raised
    // no message.
    SetBudzetOContext({});
    EXPECT_FALSE(AcquireDtmBudzetO());
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Niepowodzenie przy otwieraniu tabel bazy danych. [dtmBudzetO]")});
}

TEST_F(BudzetOModule, TheUnitPlanListAndItsSummary)
{
    // The length matters: the code is looked up and read back from both in-memory tables, so a
    // field too short for 15 characters would fail here.
    const QString longCode = QStringLiteral("JB-ABCDEFGHIJKL");  // 15 characters
    const int wide = AddUnit(seed(), {longCode});
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    // Differs from the first resolution by one day only. The plan put under it must stay out of
    // the list, which is why five records are expected from six plans.
    const int other = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 2));
    // JB01: final 1 and working 2 and 3; JB02: archived only; the wide unit: working 1.
    const int final1 = plan(seeded.unitAll, kp, 0, 1);
    const int work2 = plan(seeded.unitAll, kp, 1, 2);
    plan(seeded.unitAll, kp, 1, 3);
    plan(seeded.unitMarch05, kp, 10, 1);
    const int wideWork = plan(wide, kp, 1, 1);
    plan(seeded.unitAll, other, 1, 1);
    // The version links one final and one working plan, so the chosen count of 2 does not depend
    // on status.
    const int version = organ(kp, 1, {final1, wideWork});
    start();
    current(kp);
    TdtmBudzetO& m = module();
    selectVersion(version);
    m.LoadPlanyJ();

    EXPECT_EQ(m.UnitCount, 3);
    EXPECT_EQ(m.ChosenCount, 2);
    EXPECT_EQ(m.memPlanyJ.RecordCount(), 5);
    // The working plan is listed although the version does not link it; only its "wybrany" flag is
    // off.
    ASSERT_TRUE(m.memPlanyJ.Locate(QStringLiteral("IDSPRAW"), work2));
    EXPECT_FALSE(m.memPlanyJ.FieldByName("wybrany").AsBoolean());
    EXPECT_EQ(text(m.memPlanyJ, "c_Status"), QStringLiteral("robocza"));
    ASSERT_TRUE(m.memPlanyJ.Locate(QStringLiteral("KOD_JB"), longCode));
    EXPECT_TRUE(m.memPlanyJ.FieldByName("wybrany").AsBoolean());
    EXPECT_TRUE(m.memPlanyJ.FieldByName("wybrany_o").AsBoolean());
    EXPECT_EQ(text(m.memPlanyJ, "KOD_JB"), longCode);

    struct Row {
        QString kod;
        QString ostat, robVer;
    };
    // Expected summary per unit. JB01 has a final plan, hence the tick, and working versions 2 and
    // 3, of which the higher is shown. JB02 has only an archived plan, so both columns stay empty.
    // The wide unit has no final plan and working version 1.
    const Row rows[] = {{QStringLiteral("JB01"), QStringLiteral("✓"), QStringLiteral("3")},
                        {QStringLiteral("JB02"), QString(), QString()},
                        {longCode, QString(), QStringLiteral("1")}};
    EXPECT_EQ(m.memOJ_Sum.RecordCount(), 3);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kod.toStdString());
        ASSERT_TRUE(m.memOJ_Sum.Locate(QStringLiteral("KOD_JB"), r.kod));
        EXPECT_EQ(text(m.memOJ_Sum, "Ostat"), r.ostat);
        EXPECT_EQ(text(m.memOJ_Sum, "RobVer"), r.robVer);
    }
}

// Complements the summary test: a unit with neither a final nor a working plan shows an empty
// "RobVer", while one with a final plan but no working one shows "-".
TEST_F(BudzetOModule, AFinalVersionWithoutAWorkingOneShowsADash)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    plan(seeded.unitAll, kp, 0, 1);
    const int version = organ(kp, 1, {});
    start();
    current(kp);
    selectVersion(version);
    module().LoadPlanyJ();
    ASSERT_TRUE(module().memOJ_Sum.Locate(QStringLiteral("KOD_JB"), QStringLiteral("JB01")));
    EXPECT_EQ(text(module().memOJ_Sum, "Ostat"), QStringLiteral("✓"));
    EXPECT_EQ(text(module().memOJ_Sum, "RobVer"), QStringLiteral("-"));
    EXPECT_EQ(module().ChosenCount, 0);
}

// For a "PB" resolution the list comes from the version's links, not from the resolution's own
// plans. All three plans belong to the earlier "KP" resolution, and only the two linked ones may
// appear. UnitCount stays 0 here even though two plans are listed.
TEST_F(BudzetOModule, ABudgetResolutionListsOnlyTheLinkedVersions)
{
    const int earlier = resolution(QStringLiteral("KP"), 9, QDate(2011, 1, 5));
    const int a = plan(seeded.unitAll, earlier, 9);
    const int b = plan(seeded.unitMarch05, earlier, 9);
    plan(seeded.unitNoDates, earlier, 9);
    const int pb = resolution(QStringLiteral("PB"), 1, QDate(2011, 1, 20));
    const int version = organ(pb, 0, {a, b});
    start();
    current(pb);
    selectVersion(version);
    TdtmBudzetO& m = module();
    m.LoadPlanyJ();
    EXPECT_EQ(m.memPlanyJ.RecordCount(), 2);
    EXPECT_EQ(m.ChosenCount, 2);
    EXPECT_EQ(m.UnitCount, 0);
    EXPECT_EQ(m.ChosenSet(), (std::vector<int>{a, b}));
}

TEST_F(BudzetOModule, TheFiltersOfVersionsAndUnitPlans)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int p1 = plan(seeded.unitAll, kp, 1, 1);
    const int p2 = plan(seeded.unitMarch05, kp, 10, 1);
    // The only unit plan with an approval date, so it alone survives the Approved choice further
    // down.
    const int p3 = plan(seeded.unitNoDates, kp, 1, 1, QDate(2011, 3, 5));
    const int working = organ(kp, 1, {p1}, {}, 1);
    const int archived = organ(kp, 10, {p1}, {}, 2);
    const int approved = organ(kp, 0, {p2}, QDate(2011, 3, 10), 3);
    start();
    current(kp);
    TdtmBudzetO& m = module();
    TBudzetOWindow window;
    // The module reads its filter choices from this window, so it is attached before the query
    // opens. The default choices let all three versions through.
    m.Window = &window;
    m.qryBudzetO.Open();
    EXPECT_EQ(m.qryBudzetO.RecordCount(), 3);
    // Unticking "wersja robocza archiwalna" hides the archived one; "zakończone" keeps the approved.
    window.VersionStatusFilter = VersionStatusSet(true, true, false);
    m.qryBudzetO.Refilter();
    EXPECT_EQ(idsOf(m.qryBudzetO, QStringLiteral("IDSPRAW")), (QList<int>{working, approved}));
    // Both filters apply together: of the working and approved versions left by the status filter,
    // only the one with a date remains.
    window.VersionApproval = TApprovalChoice::Approved;
    m.qryBudzetO.Refilter();
    EXPECT_EQ(idsOf(m.qryBudzetO, QStringLiteral("IDSPRAW")), (QList<int>{approved}));
    // Both version filters are opened again, since the list now holds nothing but the approved
    // version and the steps below select the others too.
    window.VersionStatusFilter = VersionStatusSet(true, true, true);
    window.VersionApproval = TApprovalChoice::All;
    m.qryBudzetO.Refilter();

    // The unit plans of a working version follow the list's own status and approval choice.
    selectVersion(working);
    m.LoadPlanyJ();
    EXPECT_EQ(idsOf(m.memPlanyJ, QStringLiteral("IDSPRAW")), (QList<int>{p1, p2, p3}));
    window.UnitPlanStatusFilter = VersionStatusSet(true, true, false);
    m.memPlanyJ.Refilter();
    EXPECT_EQ(idsOf(m.memPlanyJ, QStringLiteral("IDSPRAW")), (QList<int>{p1, p3}));
    window.UnitPlanApproval = TApprovalChoice::Approved;
    m.memPlanyJ.Refilter();
    EXPECT_EQ(idsOf(m.memPlanyJ, QStringLiteral("IDSPRAW")), (QList<int>{p3}));
    // An archived or approved version shows exactly its chosen plans, whatever the rest says.
    for (int v : {archived, approved}) {
        selectVersion(v);
        m.LoadPlanyJ();
        EXPECT_EQ(idsOf(m.memPlanyJ, QStringLiteral("IDSPRAW")), (QList<int>{v == archived ? p1 : p2}));
    }
    // The window is local to this test, so the module must not keep pointing at it.
    m.Window = nullptr;
}

TEST_F(BudzetOModule, VersionsAreWrittenWithTheirKeyAndLinksGoAsAWhole)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int p1 = plan(seeded.unitAll, kp, 1);
    start();
    current(kp);
    TdtmBudzetO& m = module();
    m.qryBudzetO.Open();
    m.qryBudzetO.Append();
    // The year is already there right after Append, before the test sets any field.
    EXPECT_EQ(m.qryBudzetO.FieldByName("ROK").AsString(), QStringLiteral("2011"));
    m.qryBudzetO.FieldByName("ID_UCHWALY").SetValue(kp);
    m.qryBudzetO.FieldByName("STATUS").SetValue(1);
    m.qryBudzetO.FieldByName("WERSJA").SetValue(1);
    m.qryBudzetO.Post();
    // The test never sets IDSPRAW; the key is supplied by the time Post returns.
    const int id = m.qryBudzetO.FieldByName("IDSPRAW").AsInteger();
    EXPECT_GT(id, 0);
    EXPECT_EQ(m.qryBudzetO.FieldByName("c_status").AsString(), QStringLiteral("robocza"));
    LinkOrganVersion(*db.connect(), id, p1);
    m.DeleteBudzetOJ(id);
    // The count below is read through db.connect() and not through the module's own DB(), so the
    // deletion is committed first.
    m.DB().commit();
    EXPECT_EQ(db.connect()->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O_J WHERE IDSPRAW = :I"), {{QStringLiteral("I"), id}}).toInt(), 0);
}

TEST_F(BudzetOModule, DictionaryRowsValidAtTheResolution)
{
    AddSection(seed(), {QStringLiteral("801"), QStringLiteral("Oświata"), QDate(2001, 1, 1), QDate(2080, 12, 31)});
    AddSection(seed(), {QStringLiteral("802"), QStringLiteral("Stary"), QDate(2001, 1, 1), QDate(2010, 12, 31)});
    // Starts on the very day of the resolution, 1 March 2011, and is expected in the list: the
    // first day of validity counts.
    AddSection(seed(), {QStringLiteral("803"), QStringLiteral("Od marca"), QDate(2011, 3, 1), QDate(2080, 12, 31)});
    TaskSpec proposal{seeded.unitAll, QStringLiteral("P1")};
    // A task with this negative resolution id is left out of the module's task list, as is L1,
    // which starts only in June; Z1 alone remains.
    proposal.idUchwaly = -5;
    AddTask(seed(), proposal);
    TaskSpec later{seeded.unitAll, QStringLiteral("L1")};
    later.datahOd = QDate(2011, 6, 1);
    AddTask(seed(), later);
    AddTask(seed(), {seeded.unitAll, QStringLiteral("Z1")});
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    // Passed on 20 December 2010 for the year 2011. On that day sections 801 and 802 would both be
    // valid; on 1 January 2011 section 802 has ended and 803 has not begun, so a count of 1 proves
    // which date is used.
    const int pb = AddResolution(seed(), {QStringLiteral("2011"), 1, QStringLiteral("PB"), 0, QDate(2010, 12, 20), 1, QStringLiteral("B")});
    start();
    current(kp);
    TdtmBudzetO& m = module();
    QStringList sections;
    for (int i = 0; i < m.qryS_DZIAL.RecordCount(); ++i) sections << m.qryS_DZIAL.ValueAt(i, m.qryS_DZIAL.FieldByName("DZIAL").Index()).toString();
    EXPECT_EQ(sections, (QStringList{QStringLiteral("801"), QStringLiteral("803")}));
    EXPECT_EQ(m.qryPB_ZADANIA.RecordCount(), 1);
    EXPECT_EQ(m.qryPB_ZADANIA.FieldByName("KOD_Z").AsString(), QStringLiteral("Z1"));
    // A resolution passed before its year looks at 1 January.
    current(pb);
    // The rows were filtered for the previous resolution, so the filter is run again after the
    // current one changes.
    m.qryS_DZIAL.Refilter();
    EXPECT_EQ(m.qryS_DZIAL.RecordCount(), 1);
    ASSERT_TRUE(m.qryPB_UCHWALY.Locate(QStringLiteral("ID_UCHWALY"), pb));
    EXPECT_EQ(m.qryPB_UCHWALY.FieldByName("s_STATUS").AsString(), QStringLiteral("otwarty"));
    EXPECT_FALSE(m.qryPB_UCHWALY.FieldByName("s_TYP").AsString().isEmpty());
}
