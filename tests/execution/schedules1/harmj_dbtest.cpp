// The unit schedule module on a real database: grouping and spreading, the one-transaction save
// (a failure or a lock leaves the database as it was), and the version commands.

#include "execution/schedules1/HarmJFixture.h"

#include "core/SqlRoutines.h"
#include "execution/schedules1/dtmHarmJ.h"
#include "platform/data/LoadedRows.h"
#include "platform/db/Connection.h"

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::test;
using execution::TdtmHarmJ;

namespace {

const QString kFail = QStringLiteral("fail");

// A trigger that refuses the line writes `condition` names (on NEW), with its exception.
void refuseLines(db::Connection& conn, const QString& condition)
{
    conn.execute(QStringLiteral("CREATE EXCEPTION E_REFUSED 'refused'"));
    conn.commit();
    db::Statement st(conn,
                     QStringLiteral("CREATE TRIGGER T_REFUSE FOR PB_HARM_J_POZ ACTIVE BEFORE INSERT OR UPDATE POSITION 5 AS BEGIN IF (%1) THEN "
                                    "EXCEPTION E_REFUSED; END")
                         .arg(condition),
                     db::Statement::ParamMode::None);
    st.execute();
    conn.commit();
}

QList<double> monthsOf(std::initializer_list<double> m) { return QList<double>(m); }

}  // namespace

class HarmJDb : public HarmJFixture {};

TEST_F(HarmJDb, OneLinePerPositionAndASecondSaveChangesNothing)
{
    const int a = position(1000, QStringLiteral("430"));
    const int b = position(1001, QStringLiteral("421"));
    const int h = version();
    open();
    harm->LoadScheduleLines();
    ASSERT_EQ(harm->memQryPoz.RecordCount(), 2);
    // Every line: scheme 0 with the remainder in December.
    for (int r = 0; r < 2; ++r) {
        harm->memQryPoz.SetRecNo(r + 1);
        harm->GenerateSchema(0, 0, 11, {}, false);
    }
    ASSERT_TRUE(harm->SaveSchedule());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_HARM_J_POZ WHERE ID_HARM = :H"), {{QStringLiteral("H"), h}}), 2);
    EXPECT_EQ(months(h, a), monthsOf({83, 83, 83, 83, 83, 83, 83, 83, 83, 83, 83, 87}));
    EXPECT_EQ(months(h, b), monthsOf({83, 83, 83, 83, 83, 83, 83, 83, 83, 83, 83, 88}));
    const QString before = lines();
    harm->ReadPositions();
    harm->LoadScheduleLines();
    ASSERT_TRUE(harm->SaveSchedule());
    EXPECT_EQ(lines(), before);
}

TEST_F(HarmJDb, SpreadingOverTheGroupAtLevelSixAndZeroValuedPositions)
{
    SetScheduleLevel(seed(), 6);
    const int a = position(500, QStringLiteral("430"));
    const int zero = position(0, QStringLiteral("421"));
    const int b = position(500, QStringLiteral("300"));
    const int c = position(500, QStringLiteral("301"));
    const int h = version();
    open();
    harm->LoadScheduleLines();
    ASSERT_EQ(harm->memQryPoz.RecordCount(), 1);  // all positions of the flow form one line
    setManual(1, 100);
    ASSERT_TRUE(harm->SaveSchedule());
    // Four positions, the zero one skipped: 100/4 = 25 → 25; 0; 75/2 = 37.5 → 38; the last 37.
    EXPECT_EQ(months(h, a).value(0), 25);
    EXPECT_EQ(months(h, zero).value(0), 0);
    EXPECT_EQ(months(h, b).value(0), 38);
    EXPECT_EQ(months(h, c).value(0), 37);
}

TEST_F(HarmJDb, ThreePositionsOfAHundredGet33Then34Then33)
{
    SetScheduleLevel(seed(), 6);
    const int ids[] = {position(10), position(20), position(30)};
    const int h = version();
    open();
    harm->LoadScheduleLines();
    setManual(5, 100);
    ASSERT_TRUE(harm->SaveSchedule());
    EXPECT_EQ(months(h, ids[0]).value(4), 33);
    EXPECT_EQ(months(h, ids[1]).value(4), 34);
    EXPECT_EQ(months(h, ids[2]).value(4), 33);
}

TEST_F(HarmJDb, LoadKeepsTheSchemeOfTheHighestPositionAndRegeneratesTheMonths)
{
    SetScheduleLevel(seed(), 6);
    const int a = position(400);
    const int b = position(800);
    const int h = version();
    ScheduleLineSpec manual{h, a};
    manual.months[0] = 400;
    AddScheduleLine(seed(), manual);
    ScheduleLineSpec quarterly{h, b};
    quarterly.schema = 2;
    const QString cells[12] = {"1", "0", "0", "1", "0", "0", "1", "0", "0", "1", "0", "0+"};
    std::copy(std::begin(cells), std::end(cells), quarterly.cells);
    quarterly.months[0] = 800;
    AddScheduleLine(seed(), quarterly);
    open();
    harm->LoadScheduleLines();
    ASSERT_EQ(harm->memQryPoz.RecordCount(), 1);
    EXPECT_EQ(harm->memQryPoz.FieldByName("SCHEMA_ID").AsInteger(), 2);
    EXPECT_EQ(harm->memQryPoz.FieldByName("M1").AsDecimal(), Decimal::fromInt(300, 4));
    EXPECT_EQ(harm->memQryPoz.FieldByName("M4").AsDecimal(), Decimal::fromInt(300, 4));
    EXPECT_EQ(harm->memQryPoz.FieldByName("SUM").AsDecimal(), Decimal::fromInt(1200, 4));
}

TEST_F(HarmJDb, AFailureAtTheThirdLineLeavesTheDatabaseUnchangedAndTheLinesLoaded)
{
    const int a = position(120, QStringLiteral("430"));
    const int b = position(240, QStringLiteral("421"));
    const int c = position(360, QStringLiteral("300"));
    const int h = version();
    for (int idd : {a, b, c}) {
        ScheduleLineSpec l{h, idd};
        l.months[0] = 1;
        AddScheduleLine(seed(), l);
    }
    refuseLines(seed(), QStringLiteral("NEW.ID_BUDZET_J_POZ = %1 AND NEW.M1 <> 1").arg(c));
    const QString before = lines();
    open();
    harm->LoadScheduleLines();
    for (int r = 0; r < 3; ++r) {
        harm->memQryPoz.SetRecNo(r + 1);
        harm->GenerateSchema(0, 0, 11, {}, false);
    }
    dialogs.clear();
    EXPECT_FALSE(harm->SaveSchedule());
    EXPECT_FALSE(harm->LinesSaved());
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].startsWith(execution::kSaveExternalError + QStringLiteral("600:60016:3000:."))) << dialogs.texts()[0].toStdString();
    EXPECT_EQ(lines(), before);
}

TEST_F(HarmJDb, ALockedLineShowsTheLockMessageWritesNothingAndARetryAfterItsCommitSucceeds)
{
    const int a = position(120, QStringLiteral("430"));
    const int b = position(240, QStringLiteral("421"));
    const int h = version();
    for (int idd : {a, b}) AddScheduleLine(seed(), {h, idd});
    open();
    // The other desk holds the line this one changes (the current one, of the first position).
    auto other = db.connect();
    other->execute(QStringLiteral("UPDATE PB_HARM_J_POZ SET M2 = M2 WHERE ID_HARM = :H AND ID_BUDZET_J_POZ = :P"),
                   {{QStringLiteral("H"), h}, {QStringLiteral("P"), a}});
    const QString before = lines();
    harm->LoadScheduleLines();
    harm->GenerateSchema(0, 0, 11, {}, false);
    dialogs.clear();
    EXPECT_FALSE(harm->SaveSchedule());
    EXPECT_EQ(dialogs.texts(), QStringList{core::kLockMessage});
    EXPECT_EQ(lines(), before);
    other->commit();
    other->close();
    EXPECT_TRUE(harm->SaveSchedule());
    EXPECT_EQ(months(h, a).value(11), 120 - 11 * 10);
}

TEST_F(HarmJDb, CopyMakesANewVersionWithTheLinesOrNothingAtAll)
{
    const int a = position(100);
    const int h = version();
    ScheduleLineSpec l{h, a};
    l.months[2] = 100;
    AddScheduleLine(seed(), l);
    open();
    ASSERT_TRUE(harm->CopyVersion());
    const int copy = harm->qryHarmJ.FieldByName("ID_HARM").AsInteger();
    EXPECT_NE(copy, h);
    EXPECT_EQ(harm->qryHarmJ.FieldByName("WERSJA").AsInteger(), 2);
    EXPECT_EQ(months(copy, a), months(h, a));
}

TEST_F(HarmJDb, AFailedCopyLeavesNeitherVersionNorLines)
{
    const int a = position(100);
    const int h = version();
    AddScheduleLine(seed(), {h, a});
    refuseLines(seed(), QStringLiteral("NEW.ID_HARM <> %1").arg(h));
    open();
    dialogs.clear();
    EXPECT_FALSE(harm->CopyVersion());
    EXPECT_EQ(dialogs.texts().size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_HARM_J")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_HARM_J_POZ")), 1);
}

TEST_F(HarmJDb, NewVersionNumbersCountHiddenVersionsToo)
{
    version(1, 1);
    version(3, 10);  // archived, hidden by the box
    open();
    EXPECT_EQ(harm->qryHarmJ.RecordCount(), 1);
    ASSERT_TRUE(harm->NewVersion());
    EXPECT_EQ(harm->qryHarmJ.FieldByName("WERSJA").AsInteger(), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_HARM_J WHERE WERSJA = 4 AND STATUS = 1")), 1);
}

TEST_F(HarmJDb, FinalLeavesOneFinalApprovalStampsOnlyTheDateAndOperator)
{
    const int v1 = version(1, 0);
    const int v2 = version(2, 0);
    const int v3 = version(3, 1);
    open();
    ASSERT_TRUE(harm->qryHarmJ.Locate(QStringLiteral("ID_HARM"), v3));
    dialogs.answer(ui::Button::Yes);
    ASSERT_TRUE(harm->MakeFinalVersion());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_HARM_J WHERE STATUS = 0")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT STATUS FROM PB_HARM_J WHERE ID_HARM = :H"), {{QStringLiteral("H"), v3}}), 0);
    for (int v : {v1, v2}) EXPECT_EQ(count(QStringLiteral("SELECT STATUS FROM PB_HARM_J WHERE ID_HARM = :H"), {{QStringLiteral("H"), v}}), 1);

    ASSERT_TRUE(harm->qryHarmJ.Locate(QStringLiteral("ID_HARM"), v2));
    dialogs.answer(ui::Button::Yes);
    ASSERT_TRUE(harm->ApproveVersion());
    EXPECT_EQ(committed(QStringLiteral("SELECT DATAZATW FROM PB_HARM_J WHERE ID_HARM = :H"), {{QStringLiteral("H"), v2}}).toDate(),
              QDate::currentDate());
    EXPECT_EQ(count(QStringLiteral("SELECT ZATWOPER FROM PB_HARM_J WHERE ID_HARM = :H"), {{QStringLiteral("H"), v2}}), fullRights);
    EXPECT_EQ(count(QStringLiteral("SELECT STATUS FROM PB_HARM_J WHERE ID_HARM = :H"), {{QStringLiteral("H"), v2}}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_HARM_J WHERE DATAZATW IS NOT NULL")), 1);

    // No leaves everything as it was; an archived version refuses silently.
    dialogs.answer(ui::Button::No);
    EXPECT_FALSE(harm->ArchiveVersion());
    dialogs.answer(ui::Button::Yes);
    ASSERT_TRUE(harm->ArchiveVersion());
    EXPECT_EQ(count(QStringLiteral("SELECT STATUS FROM PB_HARM_J WHERE ID_HARM = :H"), {{QStringLiteral("H"), v2}}), 10);
}

TEST_F(HarmJDb, DeletingAVersionDeletesItsLines)
{
    const int a = position(100);
    const int h = version(1);
    const int keep = version(2);
    AddScheduleLine(seed(), {h, a});
    AddScheduleLine(seed(), {keep, a});
    open();
    ASSERT_TRUE(harm->qryHarmJ.Locate(QStringLiteral("ID_HARM"), h));
    dialogs.answer(ui::Button::Yes);
    ASSERT_TRUE(DeleteRow(harm->qryHarmJ));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_HARM_J WHERE ID_HARM = :H"), {{QStringLiteral("H"), h}}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_HARM_J_POZ WHERE ID_HARM = :H"), {{QStringLiteral("H"), h}}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_HARM_J_POZ WHERE ID_HARM = :H"), {{QStringLiteral("H"), keep}}), 1);
}

TEST_F(HarmJDb, ABudgetResolutionShowsTheEarlierAdoptedSchedulesAndSavesNothing)
{
    // An adopted change resolution before the budget resolution, its adopted plan and final schedule.
    const int earlier = uchwala({QStringLiteral("2010"), 9, QStringLiteral("KP"), 1, QDate(2010, 1, 10), 1, QStringLiteral("0/2010")});
    const int adopted = AddPlanVersion(seed(), {seeded.unitAll, QStringLiteral("2010"), 9, 1, QStringLiteral("W"), earlier});
    PlanPositionSpec p;
    p.idSpraw = adopted;
    p.wartosc = 1200;
    const int idd = AddPlanPosition(seed(), p);
    const int h = AddScheduleVersion(seed(), {adopted, 0, 1});
    ScheduleLineSpec l{h, idd};
    l.months[0] = 1200;
    AddScheduleLine(seed(), l);
    const QString before = lines();
    open(seeded.resolutionPB);
    ASSERT_TRUE(harm->BudgetResolution());
    harm->LoadScheduleLines();
    ASSERT_EQ(harm->memQryPoz.RecordCount(), 1);
    EXPECT_EQ(harm->memQryPoz.FieldByName("M1").AsDecimal(), Decimal::fromInt(1200, 4));
    EXPECT_TRUE(harm->SaveSchedule());
    EXPECT_EQ(lines(), before);
}

TEST_F(HarmJDb, TheUnitListGetsItsOwnFilterBackWhenTheModuleIsFreed)
{
    const int user = AddOperator(seed(), QStringLiteral("OLA"), rightsOf({"P_HJ"}), rightsOf({"P_HJ"}));
    SetUnitRight(seed(), user, seeded.unitAll, true, true);
    position(100);
    open(0, user);
    dictionaries::TdtmSlwB& slw = *dictionaries::dtmSlwB();
    EXPECT_EQ(idsOf(slw.qryJB, QStringLiteral("ID_JB")), QList<int>{seeded.unitAll});
    harm.reset();
    EXPECT_GT(slw.qryJB.RecordCount(), 1);
}

// Two desks on one schedule version, on the embedded engine and through the test run's server:
// this one (B) loads, the other (A) changes a line and commits, B changes a line and saves.
class HarmJDesks : public HarmJFixture, public ::testing::WithParamInterface<DeskLink> {
protected:
    void SetUp() override
    {
        if (GetParam() == DeskLink::Server && !throughServer()) GTEST_SKIP() << kNoServer;
    }
};

INSTANTIATE_TEST_SUITE_P(Desks, HarmJDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return DeskLinkName(info.param); });

// The save writes only the lines B changed, over their values as loaded. A's line stays; A's
// change to a line B changed too refuses B's whole save with the changed-rows message, nothing
// written.
TEST_P(HarmJDesks, AnotherDesksLineStaysAndItsChangeToTheSameLineRefusesTheSave)
{
    const int a = position(125, QStringLiteral("430"));
    const int b = position(240, QStringLiteral("421"));
    const int h = version();
    for (int idd : {a, b}) {
        ScheduleLineSpec l{h, idd};
        l.months[0] = 1;
        AddScheduleLine(seed(), l);
    }
    const QString line = QStringLiteral("UPDATE PB_HARM_J_POZ SET M1 = :M WHERE ID_HARM = :H AND ID_BUDZET_J_POZ = :P");
    open();
    // The module's attachment goes the way of the run (a server attachment names its protocol).
    EXPECT_EQ(dm->DB.scalar(QStringLiteral("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")).isNull(),
              GetParam() == DeskLink::Embedded);
    for (const bool sameLine : {false, true}) {
        SCOPED_TRACE(sameLine ? "the same line" : "another line");
        harm->ReadPositions();
        harm->LoadScheduleLines();
        auto other = desk();
        other->execute(line, {{QStringLiteral("M"), 7}, {QStringLiteral("H"), h}, {QStringLiteral("P"), sameLine ? a : b}});
        other->commit();
        other->close();
        ASSERT_TRUE(harm->memQryPoz.Locate(QStringLiteral("IDD"), a));
        // 10 a month, the rest in December, then in January: the line changes each time.
        harm->GenerateSchema(0, 0, sameLine ? 0 : 11, {}, false);
        const QString before = lines();
        dialogs.clear();
        EXPECT_EQ(harm->SaveSchedule(), !sameLine);
        if (sameLine) {
            EXPECT_EQ(dialogs.texts(), QStringList{data::kRowsChangedMessage});
            EXPECT_EQ(lines(), before);
            EXPECT_FALSE(harm->LinesSaved());
        } else {
            EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
            EXPECT_EQ(months(h, a).value(0), 10);
            EXPECT_EQ(months(h, b).value(0), 7);  // the other desk's
        }
    }
}

// B's changed lines saved into a version the other desk closed after B loaded them (made final,
// adopted, archived): the version is read again under lock in the save's transaction and the save
// refused with its message, nothing written and B's lines kept; an approval the user may edit over
// still takes them, and one not committed yet holds the version (the lock message). A save that
// changes nothing writes nothing and says nothing, whatever the version's state.
TEST_P(HarmJDesks, LinesSavedIntoAVersionTheOtherDeskClosedAreRefused)
{
    const int a = position(125, QStringLiteral("430"));
    const int h = version();
    ScheduleLineSpec l{h, a};
    l.months[0] = 1;
    AddScheduleLine(seed(), l);
    open();
    const struct {
        const char* name;
        const char* change;
        bool commits;
        QString refusal;  // empty: saved
    } cases[] = {
        {"approved, with the edit-approved right", "DATAZATW = '2010-06-01'", true, {}},
        {"made final", "STATUS = 0", true, execution::kScheduleClosedForSave},
        {"adopted", "STATUS = 9", true, execution::kScheduleClosedForSave},
        {"archived", "STATUS = 10", true, execution::kScheduleClosedForSave},
        {"an approval not committed yet", "DATAZATW = '2010-06-01'", false, core::kLockMessage},
    };
    int january = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        harm->ReadPositions();
        harm->LoadScheduleLines();
        auto other = desk();
        other->execute(QStringLiteral("UPDATE PB_HARM_J SET STATUS = 1, DATAZATW = NULL WHERE ID_HARM = :H"), {{QStringLiteral("H"), h}});
        other->commit();
        other->execute(QStringLiteral("UPDATE PB_HARM_J SET %1 WHERE ID_HARM = :H").arg(QLatin1String(c.change)), {{QStringLiteral("H"), h}});
        if (c.commits) other->commit();
        ASSERT_TRUE(harm->memQryPoz.Locate(QStringLiteral("IDD"), a));
        // 10 a month, the rest in January or December, as the line did not hold it.
        const int rest = january == 1 ? 11 : 0;
        harm->GenerateSchema(0, 0, rest, {}, false);
        const QString before = lines();
        dialogs.clear();
        EXPECT_EQ(harm->SaveSchedule(), c.refusal.isEmpty());
        other->rollback();
        other->close();
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
            january = int(months(h, a).value(0));
        } else {
            EXPECT_EQ(dialogs.texts(), QStringList{c.refusal});
            EXPECT_EQ(lines(), before);
            EXPECT_FALSE(harm->LinesSaved());
            // The lines as generated stay for another try.
            ASSERT_TRUE(harm->memQryPoz.Locate(QStringLiteral("IDD"), a));
            EXPECT_EQ(harm->memQryPoz.FieldByName("M1").AsFloat(), rest == 0 ? 15.0 : 10.0);
        }
    }
    // Nothing changed: an archived version is not asked for.
    auto other = desk();
    other->execute(QStringLiteral("UPDATE PB_HARM_J SET STATUS = 10 WHERE ID_HARM = :H"), {{QStringLiteral("H"), h}});
    other->commit();
    other->close();
    harm->ReadPositions();
    harm->LoadScheduleLines();
    dialogs.clear();
    EXPECT_TRUE(harm->SaveSchedule());
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
}
