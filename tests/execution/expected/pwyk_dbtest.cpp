// The expected-execution module on a seeded copy: acquiring, the document lists, new documents
// initialised from the adopted plan, the merge of the plan into the working copy, and saving
// (repeatable, all or nothing, and refused while another workstation holds a position).

#include "execution/expected/PWykFixture.h"

#include "core/SqlRoutines.h"
#include "execution/expected/dtmPrzewidWykon.h"
#include "platform/data/LoadedRows.h"
#include "platform/db/Connection.h"

#include <gtest/gtest.h>

namespace tarvo::test {
namespace {

using execution::TdtmPrzewidWykon;


TEST_F(PWykDb, AcquiringKeepsTheYearBeforeAndResetsOlderOnes)
{
    for (const auto& [given, kept] : {std::pair{"2009", "2009"}, {"2008", "2010"}, {"2010", "2010"}}) {
        execution::PWykWorkingYear = q(given);
        uchwala({q("2009"), 9, q("PB"), 0, QDate(2009, 3, 1), 1, q("1/2009")});
        start(q("2010"));
        ASSERT_TRUE(execution::AcquireDtmPrzewidWykon()) << given;
        EXPECT_EQ(execution::PWykWorkingYear, q(kept)) << given;
        execution::ReleaseDtmPrzewidWykon();
        dm.reset();
    }
}

TEST_F(PWykDb, AYearWithoutResolutionsRefusesTheModule)
{
    execution::PWykWorkingYear = q("2009");
    start(q("2010"));
    EXPECT_FALSE(execution::AcquireDtmPrzewidWykon());
    EXPECT_EQ(dialogs.texts(), QStringList{execution::kNoResolutions});
    EXPECT_EQ(execution::dtmPrzewidWykon(), nullptr);
}

TEST_F(PWykDb, WindowKindsListTheirDocumentsNewestFirst)
{
    TdtmPrzewidWykon& m = open();
    m.DodajWykonNagl(execution::ptActual, QDate(2010, 4, 1));
    m.DodajWykonNagl(execution::ptAnnual, QDate(2010, 6, 1));
    m.DodajWykonNagl(execution::ptExpected, QDate(2010, 5, 1));
    m.DodajWykonNagl(execution::ptCommitment, QDate(2010, 5, 1));
    m.SelectKind(1);
    QStringList seen;
    for (m.qryPB_PWYK.First(); !m.qryPB_PWYK.Eof(); m.qryPB_PWYK.Next()) seen << m.qryPB_PWYK.FieldByName("sTYP").AsString();
    EXPECT_EQ(seen, (QStringList{q("Roczne"), q("Rzeczywiste")}));
    m.SelectKind(2);
    EXPECT_EQ(m.qryPB_PWYK.RecordCount(), 1);
}

TEST_F(PWykDb, ANewDocumentTakesTheAdoptedPlanAsOfItsDateScaledAndUnrounded)
{
    position(plan, "430", 0, 100.05);
    position(plan, "401", 0, 200);
    position(laterPlan, "430", 0, 1000);    // adopted after the document's date
    position(workingPlan, "430", 0, 5000);  // not adopted
    TdtmPrzewidWykon& m = open();
    auto other = db.connect();  // another workstation adds a document meanwhile
    other->execute(q("INSERT INTO PB_PWYK (ID_PWYK, ROKB, STATUS, TYP_WYK) VALUES (0, '2010', 1, 1)"));
    other->commit();
    const int id = m.DodajWykonNagl(execution::ptExpected, QDate(2010, 6, 30), {seeded.unitAll}, 80);
    other->execute(q("INSERT INTO PB_PWYK (ID_PWYK, ROKB, STATUS, TYP_WYK) VALUES (0, '2010', 1, 1)"));
    other->commit();
    other->close();
    ASSERT_NE(id, 0);
    EXPECT_EQ(committed(q("SELECT DATA_PWYK FROM PB_PWYK WHERE ID_PWYK = :I"), {{q("I"), id}}).toDate(), QDate(2010, 6, 30));
    EXPECT_EQ(m.CurrentDocument(), id);
    const int unitDoc = committed(q("SELECT ID_PWYK_J FROM PB_PWYK_J WHERE ID_PWYK = :I"), {{q("I"), id}}).toInt();
    EXPECT_EQ(stored(unitDoc), (QStringList{q("401/0/W=") + QString::number(200 * 0.8, 'g', 17),
                                            q("430/0/W=") + QString::number(100.05 * 0.8, 'g', 17)}));
}

TEST_F(PWykDb, ANewDocumentIsAllOrNothing)
{
    position(plan, "430", 0, 100);
    seed().execute(q("ALTER TABLE PB_PWYK_J_POZ ADD CONSTRAINT CHK_NO_80 CHECK (WARTOSC <> 80)"));
    seed().commit();
    TdtmPrzewidWykon& m = open();
    dialogs.clear();
    EXPECT_EQ(m.DodajWykonNagl(execution::ptExpected, QDate(2010, 6, 30), {seeded.unitAll}, 80), 0);
    EXPECT_EQ(dialogs.texts().size(), 1);
    EXPECT_EQ(committed(q("SELECT COUNT(*) FROM PB_PWYK")).toInt(), 0);
    EXPECT_EQ(committed(q("SELECT COUNT(*) FROM PB_PWYK_J")).toInt(), 0);
}

TEST_F(PWykDb, AUnitCannotJoinAFinalOrApprovedDocumentAndTheChoiceIsCleared)
{
    TdtmPrzewidWykon& m = open();
    newDocument(m, QDate(2010, 6, 30));
    ASSERT_TRUE(m.ZatwierdzWykonNagl());
    EXPECT_EQ(committed(q("SELECT MIN(STATUS) FROM PB_PWYK_J")).toInt(), 9);
    m.kbmJBLookup.Append();
    m.kbmJBLookup.FieldByName("ID_JB").SetAsInteger(seeded.unitMarch05);
    m.kbmJBLookup.Post();
    EXPECT_EQ(m.DodajWykonJednost(), 0);
    EXPECT_TRUE(m.kbmJBLookup.IsEmpty());
    EXPECT_EQ(committed(q("SELECT COUNT(*) FROM PB_PWYK_J")).toInt(), 1);
}

TEST_F(PWykDb, UnitDocumentsOfAWorkingDocumentAreAddedFinalisedAndTakenBack)
{
    position(plan, "430", 0, 100);
    TdtmPrzewidWykon& m = open();
    const int doc = m.DodajWykonNagl(execution::ptExpected, QDate(2010, 6, 30));
    m.kbmJBLookup.Append();
    m.kbmJBLookup.FieldByName("ID_JB").SetAsInteger(seeded.unitAll);
    m.kbmJBLookup.Post();
    const int unitDoc = m.DodajWykonJednost(50);
    ASSERT_NE(unitDoc, 0);
    EXPECT_EQ(m.CurrentUnitDocument(), unitDoc);
    EXPECT_EQ(stored(unitDoc), QStringList{q("430/0/W=50")});
    EXPECT_TRUE(m.ZatwierdzWykonJednost(execution::pwFinal));
    EXPECT_EQ(m.qryPB_PWYK_J.FieldByName("sStatus").AsString(), q("ostateczne"));
    EXPECT_TRUE(m.CofnijZatwierdzJedn());
    EXPECT_EQ(committed(q("SELECT STATUS FROM PB_PWYK_J WHERE ID_PWYK_J = :J"), {{q("J"), unitDoc}}).toInt(), 1);
    EXPECT_TRUE(committed(q("SELECT ZATWOPER FROM PB_PWYK_J WHERE ID_PWYK_J = :J"), {{q("J"), unitDoc}}).isNull());
    // Deleting the unit document leaves its positions.
    EXPECT_TRUE(m.DeleteUnitDocument());
    EXPECT_EQ(committed(q("SELECT COUNT(*) FROM PB_PWYK_J WHERE ID_PWYK = :D"), {{q("D"), doc}}).toInt(), 0);
    EXPECT_EQ(stored(unitDoc), QStringList{q("430/0/W=50")});
}

TEST_F(PWykDb, ATaskPassTakesWholeIdsAndLeavesOtherRowsAlone)
{
    position(plan, "430", 12, 100);
    position(plan, "430", 112, 100);
    position(plan, "430", 0, 100);
    TdtmPrzewidWykon& m = open();
    newDocument(m, QDate(2010, 6, 30));
    setValue(m, "430", 12, 1);
    setValue(m, "430", 112, 2);
    setValue(m, "430", 0, 3);
    m.LoadPlanPositions(false, true, q("12 "), QString(), false);
    EXPECT_EQ(working(m), (QStringList{q("430/0=3/100"), q("430/112=2/100"), q("430/12=100/100")}));
}

TEST_F(PWykDb, TaskColumnsShowTheTaskValidOnTheDocumentsDate)
{
    // Two versions of one task: the code valid on the document's date is shown; a proposal
    // (negative resolution) never is.
    const int task = AddTask(seed(), {seeded.unitAll, q("Z-OLD"), q("Stara nazwa"), 1, 0, QDate(2001, 1, 1), QDate(2010, 5, 31)});
    AddTask(seed(), {seeded.unitAll, q("Z-NEW"), q("Nowa nazwa"), 2, task, QDate(2010, 6, 1), QDate(2080, 12, 31)});
    AddTask(seed(), {seeded.unitAll, q("Z-PROP"), q("Propozycja"), 3, task, QDate(2010, 6, 1), QDate(2080, 12, 31), -1});
    position(plan, "430", task, 100);
    TdtmPrzewidWykon& m = open();
    newDocument(m, QDate(2010, 6, 30));
    data::MemTable& w = m.kbmPB_PWYK_J_POZ;
    ASSERT_TRUE(w.Locate(q("ID_ZADANIA"), task));
    EXPECT_EQ(w.FieldByName("sKOD_Z").AsString(), q("Z-NEW"));
    EXPECT_EQ(w.FieldByName("sNazwa_Zad").AsString(), q("Nowa nazwa"));
    // Rows appended from the plan carry them too.
    w.EmptyTable();
    m.LoadPlanPositions(false, false, QString(), QString(), false);
    ASSERT_TRUE(w.Locate(q("ID_ZADANIA"), task));
    EXPECT_EQ(w.FieldByName("sKOD_Z").AsString(), q("Z-NEW"));
    // An earlier document sees the earlier version.
    newDocument(m, QDate(2010, 5, 15));
    ASSERT_TRUE(w.Locate(q("ID_ZADANIA"), task));
    EXPECT_EQ(w.FieldByName("sKOD_Z").AsString(), q("Z-OLD"));
    // The exchange wizards' task list stays closed until they open it.
    EXPECT_FALSE(m.qryPB_ZADANIA.Active());
}

TEST_F(PWykDb, RefreshingTheWholePlanKeepsValuesUpdatesThePlanAndAppendsMissingRows)
{
    position(plan, "430", 0, 200);
    TdtmPrzewidWykon& m = open();
    const int id = newDocument(m, QDate(2010, 6, 30));
    setValue(m, "430", 0, 150);
    data::MemTable& w = m.kbmPB_PWYK_J_POZ;
    EXPECT_DOUBLE_EQ(w.FieldByName("zmWARTOSC").AsFloat(), 75.0);
    EXPECT_EQ(w.FieldByName("zmWARTOSC").DisplayText(), q("75,00 %"));  // "% planu" shows its sign
    // The plan changes after the document was made: a new adopted position and a changed one.
    position(plan, "430", 0, 50);
    position(plan, "401", 0, 0);
    m.LoadPlanPositions(false, false, QString(), QString(), true);
    EXPECT_EQ(working(m), (QStringList{q("401/0=0/0"), q("430/0=150/250")}));
    ASSERT_TRUE(w.Locate(q("PAR"), q("401")));
    EXPECT_TRUE(w.FieldByName("zmWARTOSC").IsNull());
    // Rebuilding from the whole plan replaces the entered values.
    m.LoadPlanPositions(false, false, QString(), QString(), false);
    EXPECT_EQ(working(m), (QStringList{q("401/0=0/0"), q("430/0=250/250")}));
    EXPECT_EQ(committed(q("SELECT COUNT(*) FROM PB_PWYK WHERE ID_PWYK = :I"), {{q("I"), id}}).toInt(), 1);
}

// An income and an expenditure position of one paragraph number in one chapter (231: a grant
// received, a grant given) stay two positions: each shows the plan of its own flow, a plan pass
// refreshes each from its own flow, and a save writes each value onto its own row.
TEST_F(PWykDb, PositionsSharingAParagraphNumberAcrossFlowsStayApart)
{
    position(plan, "231", 0, 700, "D");
    position(plan, "231", 0, 200, "W");
    TdtmPrzewidWykon& m = open();
    newDocument(m, QDate(2010, 6, 30));
    const int unitDoc = m.CurrentUnitDocument();
    const auto planOf = [&](const char* flow) {
        return committed(q("SELECT SUM(p.WARTOSC) FROM PB_BUDZET_J_POZ p WHERE p.IDSPRAW = :S AND p.PAR = '231' AND p.PRZEPLYW = :F"),
                         {{q("S"), plan}, {q("F"), q(flow)}})
            .toDouble();
    };
    data::MemTable& w = m.kbmPB_PWYK_J_POZ;
    for (const char* flow : {"D", "W"}) {
        ASSERT_TRUE(w.Locate(q("PAR;PRZEPLYW"), {q("231"), q(flow)})) << flow;
        EXPECT_DOUBLE_EQ(w.FieldByName("budWARTOSC").AsFloat(), planOf(flow)) << flow;
    }
    // Both rows entered anew; a pass over the expenditure paragraph takes the expenditure plan
    // into the expenditure row alone.
    for (const auto& [flow, value] : {std::pair{"D", 650.0}, std::pair{"W", 10.0}}) {
        ASSERT_TRUE(w.Locate(q("PAR;PRZEPLYW"), {q("231"), q(flow)}));
        w.Edit();
        w.FieldByName("WARTOSC").SetAsFloat(value);
        w.Post();
    }
    m.LoadPlanPositions(true, false, QString(), q("231"), false, q("W"));
    EXPECT_EQ(w.RecordCount(), 2);
    ASSERT_TRUE(w.Locate(q("PAR;PRZEPLYW"), {q("231"), q("W")}));
    EXPECT_DOUBLE_EQ(w.FieldByName("WARTOSC").AsFloat(), planOf("W"));
    ASSERT_TRUE(m.Zapis_PozWyk(unitDoc)) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(stored(unitDoc), (QStringList{q("231/0/D=650"), QStringLiteral("231/0/W=%1").arg(planOf("W"))}));
}

TEST_F(PWykDb, SavingTwiceChangesNothingTheSecondTime)
{
    position(plan, "430", 0, 100);
    TdtmPrzewidWykon& m = open();
    newDocument(m, QDate(2010, 6, 30));
    const int unitDoc = m.CurrentUnitDocument();
    setValue(m, "430", 0, 70.5);
    m.kbmPB_PWYK_J_POZ.Append();
    for (const auto& [f, v] : {std::pair{"PRZEPLYW", "D"}, {"DZIAL", "756"}, {"ROZDZIAL", "75615"}, {"PAR", "031"}, {"PAR4", "0"}})
        m.kbmPB_PWYK_J_POZ.FieldByName(f).SetValue(q(v));
    m.kbmPB_PWYK_J_POZ.FieldByName("ID_ZADANIA").SetAsInteger(0);
    m.kbmPB_PWYK_J_POZ.FieldByName("WARTOSC").SetAsFloat(12);
    m.kbmPB_PWYK_J_POZ.Post();
    EXPECT_TRUE(execution::PWykPositionsChanged);
    ASSERT_TRUE(m.Zapis_PozWyk(unitDoc));
    EXPECT_FALSE(execution::PWykPositionsChanged);
    const QStringList first = stored(unitDoc);
    EXPECT_EQ(first, (QStringList{q("031/0/D=12"), q("430/0/W=70.5")}));
    const QString ids = committed(q("SELECT LIST(ID_PWYK_J_POZ) FROM PB_PWYK_J_POZ WHERE ID_PWYK_J = :J"), {{q("J"), unitDoc}}).toString();
    ASSERT_TRUE(m.Zapis_PozWyk(unitDoc));
    EXPECT_EQ(stored(unitDoc), first);
    EXPECT_EQ(committed(q("SELECT LIST(ID_PWYK_J_POZ) FROM PB_PWYK_J_POZ WHERE ID_PWYK_J = :J"), {{q("J"), unitDoc}}).toString(), ids);
}

TEST_F(PWykDb, AFailedSaveLeavesThePositionsAndKeepsTheEnteredValues)
{
    position(plan, "430", 0, 100);
    position(plan, "401", 0, 100);
    seed().execute(q("ALTER TABLE PB_PWYK_J_POZ ADD CONSTRAINT CHK_NO_666 CHECK (WARTOSC <> 666)"));
    seed().commit();
    TdtmPrzewidWykon& m = open();
    const int doc = newDocument(m, QDate(2010, 6, 30));
    const int unitDoc = m.CurrentUnitDocument();
    const QStringList before = stored(unitDoc);
    setValue(m, "401", 0, 55);
    setValue(m, "430", 0, 666);
    dialogs.clear();
    EXPECT_FALSE(m.Zapis_PozWyk(unitDoc));
    EXPECT_EQ(dialogs.texts(), QStringList{execution::kPozSaveError});
    EXPECT_EQ(stored(unitDoc), before);
    EXPECT_EQ(working(m), (QStringList{q("401/0=55/100"), q("430/0=666/100")}));
    EXPECT_EQ(committed(q("SELECT COUNT(*) FROM PB_PWYK WHERE ID_PWYK = :I"), {{q("I"), doc}}).toInt(), 1);
}

TEST_F(PWykDb, APositionHeldElsewhereShowsTheLockMessageAndSavesNothing)
{
    position(plan, "430", 0, 100);
    position(plan, "401", 0, 100);
    TdtmPrzewidWykon& m = open();
    newDocument(m, QDate(2010, 6, 30));
    const int unitDoc = m.CurrentUnitDocument();
    const QStringList before = stored(unitDoc);
    auto other = db.connect();
    other->execute(q("UPDATE PB_PWYK_J_POZ SET WARTOSC = 1 WHERE ID_PWYK_J = :J AND PAR = '430'"), {{q("J"), unitDoc}});
    setValue(m, "401", 0, 55);
    setValue(m, "430", 0, 66);
    dialogs.clear();
    EXPECT_FALSE(m.Zapis_PozWyk(unitDoc));
    EXPECT_EQ(dialogs.texts(), QStringList{core::kLockMessage});
    other->rollback();
    other->close();
    EXPECT_EQ(stored(unitDoc), before);
    EXPECT_EQ(working(m), (QStringList{q("401/0=55/100"), q("430/0=66/100")}));
}

// Two desks on one expected execution, on the embedded engine and through the test run's server.
class PWykDesks : public PWykDb, public ::testing::WithParamInterface<DeskLink> {
protected:
    void SetUp() override
    {
        if (GetParam() == DeskLink::Server && !throughServer()) GTEST_SKIP() << kNoServer;
    }
};

INSTANTIATE_TEST_SUITE_P(Desks, PWykDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return DeskLinkName(info.param); });

// Another desk changes a position after this one read them: the save writes only the amounts this
// desk changed, over the amounts as read. The other desk's amount stays; its change to an amount
// this desk changed too refuses the whole save with the changed-rows message.
TEST_P(PWykDesks, AnotherDesksAmountStaysAndItsChangeToTheSameAmountRefusesTheSave)
{
    position(plan, "430", 0, 100);
    position(plan, "401", 0, 100);
    TdtmPrzewidWykon& m = open();
    // The module's attachment goes the way of the run (a server attachment names its protocol).
    EXPECT_EQ(dm->DB.scalar(QStringLiteral("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")).isNull(),
              GetParam() == DeskLink::Embedded);
    newDocument(m, QDate(2010, 6, 30));
    const int unitDoc = m.CurrentUnitDocument();
    const auto otherDesk = [&](const char* par, double v) {
        auto other = desk();
        other->execute(q("UPDATE PB_PWYK_J_POZ SET WARTOSC = :W WHERE ID_PWYK_J = :J AND PAR = :P"),
                       {{q("W"), v}, {q("J"), unitDoc}, {q("P"), q(par)}});
        other->commit();
        other->close();
    };
    otherDesk("430", 1);
    setValue(m, "401", 0, 55);
    dialogs.clear();
    ASSERT_TRUE(m.Zapis_PozWyk(unitDoc)) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(stored(unitDoc), (QStringList{q("401/0/W=55"), q("430/0/W=1")}));

    otherDesk("401", 77);
    setValue(m, "401", 0, 60);
    setValue(m, "430", 0, 2);
    EXPECT_FALSE(m.Zapis_PozWyk(unitDoc));
    EXPECT_EQ(dialogs.texts(), QStringList{data::kRowsChangedMessage});
    EXPECT_EQ(stored(unitDoc), (QStringList{q("401/0/W=77"), q("430/0/W=1")}));
    EXPECT_EQ(working(m), (QStringList{q("401/0=60/100"), q("430/0=2/100")}));
}

// The other desk makes this unit's document final or approves the whole document after this desk
// read the positions: the save reads both again under lock in its own transaction and is refused
// with the message, nothing written and the typed amounts kept; a change not committed yet holds
// the unit's document (the lock message). Adding a unit to a document the other desk approved,
// and deleting a unit's document of it, are refused alike.
TEST_P(PWykDesks, ASaveIntoADocumentTheOtherDeskClosedIsRefused)
{
    position(plan, "430", 0, 100);
    TdtmPrzewidWykon& m = open();
    const int doc = newDocument(m, QDate(2010, 6, 30));
    const int unitDoc = m.CurrentUnitDocument();
    const struct {
        const char* name;
        const char* change;
        bool commits;
        QString refusal;
    } cases[] = {
        {"the unit's document made final", "UPDATE PB_PWYK_J SET STATUS = 0 WHERE ID_PWYK_J = :J", true, execution::kPWykClosedForSave},
        {"the document approved", "UPDATE PB_PWYK SET STATUS = 9 WHERE ID_PWYK = :D", true, execution::kPWykClosedForSave},
        {"made final, not committed yet", "UPDATE PB_PWYK_J SET STATUS = 0 WHERE ID_PWYK_J = :J", false, core::kLockMessage},
    };
    auto other = desk();
    const auto reopen = [&] {
        other->execute(q("UPDATE PB_PWYK SET STATUS = 1 WHERE ID_PWYK = :D"), {{q("D"), doc}});
        other->execute(q("UPDATE PB_PWYK_J SET STATUS = 1 WHERE ID_PWYK_J = :J"), {{q("J"), unitDoc}});
        other->commit();
    };
    double typed = 50;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reopen();
        typed += 1;
        setValue(m, "430", 0, typed);
        other->execute(QLatin1String(c.change), {{q("J"), unitDoc}, {q("D"), doc}});
        if (c.commits) other->commit();
        dialogs.clear();
        EXPECT_FALSE(m.Zapis_PozWyk(unitDoc));
        other->rollback();
        EXPECT_EQ(dialogs.texts(), QStringList{c.refusal});
        EXPECT_EQ(stored(unitDoc), QStringList{q("430/0/W=100")});
        EXPECT_EQ(working(m), QStringList{q("430/0=%1/100").arg(typed)});
    }
    // The document approved as its command does, both rows: no unit joins it, none leaves it.
    reopen();
    other->execute(q("UPDATE PB_PWYK SET STATUS = 9 WHERE ID_PWYK = :D"), {{q("D"), doc}});
    other->execute(q("UPDATE PB_PWYK_J SET STATUS = 9 WHERE ID_PWYK = :D"), {{q("D"), doc}});
    other->commit();
    other->close();
    m.kbmJBLookup.Append();
    m.kbmJBLookup.FieldByName("ID_JB").SetAsInteger(seeded.unitMarch05);
    m.kbmJBLookup.Post();
    dialogs.clear();
    EXPECT_EQ(m.DodajWykonJednost(), 0);
    EXPECT_FALSE(m.DeleteUnitDocument());
    EXPECT_EQ(dialogs.texts(), (QStringList{execution::kPWykClosedForSave, execution::kPWykClosedForSave}));
    EXPECT_EQ(committed(q("SELECT LIST(ID_PWYK_J) FROM PB_PWYK_J WHERE ID_PWYK = :D"), {{q("D"), doc}}).toString(), QString::number(unitDoc));
}

// The approvals run on the documents as they stand under lock: the other desk's committed change
// since this desk read them (the document approved or deleted, the unit's document made final or
// taken back) refuses the command with its message and nothing changes; a change not committed
// yet holds the row (the lock message).
TEST_P(PWykDesks, ApprovalsOfADocumentTheOtherDeskChangedAreRefused)
{
    TdtmPrzewidWykon& m = open();
    const int doc = newDocument(m, QDate(2010, 6, 30));
    const int unitDoc = m.CurrentUnitDocument();
    const QString states = q("SELECT (SELECT STATUS FROM PB_PWYK WHERE ID_PWYK = :D) || '/' || COALESCE((SELECT STATUS FROM PB_PWYK_J"
                             " WHERE ID_PWYK_J = :J), -1) FROM RDB$DATABASE");
    const QVariantMap key{{q("D"), doc}, {q("J"), unitDoc}};
    const auto approveDocument = [](TdtmPrzewidWykon& x) { return x.ZatwierdzWykonNagl(); };
    const auto finalUnit = [](TdtmPrzewidWykon& x) { return x.ZatwierdzWykonJednost(execution::pwFinal); };
    const auto takeBack = [](TdtmPrzewidWykon& x) { return x.CofnijZatwierdzJedn(); };
    const struct {
        const char* name;
        std::function<bool(TdtmPrzewidWykon&)> command;
        int unitBefore;  // the unit's document's status as this desk reads it
        const char* change;
        bool commits;
        QString refusal;  // empty: done
        const char* after;
    } cases[] = {
        {"approve a document approved meanwhile", approveDocument, 1, "UPDATE PB_PWYK SET STATUS = 9 WHERE ID_PWYK = :D", true,
         execution::kPWykChangedForCommand, "9/1"},
        {"make final in a document approved meanwhile", finalUnit, 1, "UPDATE PB_PWYK SET STATUS = 9 WHERE ID_PWYK = :D", true,
         execution::kPWykChangedForCommand, "9/1"},
        {"take back a unit's document taken back meanwhile", takeBack, 0, "UPDATE PB_PWYK_J SET STATUS = 1 WHERE ID_PWYK_J = :J", true,
         execution::kPWykChangedForCommand, "1/1"},
        {"make final while the other desk approves", finalUnit, 1, "UPDATE PB_PWYK SET STATUS = 9 WHERE ID_PWYK = :D", false,
         core::kLockMessage, "1/1"},
        {"take back while nothing changed", takeBack, 0, "", true, {}, "1/1"},
    };
    auto other = desk();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        other->execute(q("UPDATE PB_PWYK SET STATUS = 1 WHERE ID_PWYK = :D"), {{q("D"), doc}});
        other->execute(q("UPDATE PB_PWYK_J SET STATUS = :S WHERE ID_PWYK_J = :J"), {{q("J"), unitDoc}, {q("S"), c.unitBefore}});
        other->commit();
        m.qryPB_PWYK.Close();
        m.qryPB_PWYK.Open();
        ASSERT_TRUE(m.qryPB_PWYK.Locate(q("ID_PWYK"), doc));
        if (!m.qryPB_PWYK_J.Active()) m.qryPB_PWYK_J.Open();
        ASSERT_TRUE(m.qryPB_PWYK_J.Locate(q("ID_PWYK_J"), unitDoc));
        if (*c.change) {
            other->execute(QLatin1String(c.change), QString::fromLatin1(c.change).contains(q(":D")) ? QVariantMap{{q("D"), doc}} : QVariantMap{{q("J"), unitDoc}});
            if (c.commits) other->commit();
        }
        dialogs.clear();
        EXPECT_EQ(c.command(m), c.refusal.isEmpty());
        other->rollback();
        if (!c.refusal.isEmpty()) EXPECT_EQ(dialogs.texts(), QStringList{c.refusal});
        EXPECT_EQ(committed(states, key).toString(), q(c.after));
    }
    // Deleted by the other desk: the approval is refused and writes nothing.
    other->execute(q("UPDATE PB_PWYK SET STATUS = 1 WHERE ID_PWYK = :D"), {{q("D"), doc}});
    other->commit();
    m.qryPB_PWYK.Close();
    m.qryPB_PWYK.Open();
    ASSERT_TRUE(m.qryPB_PWYK.Locate(q("ID_PWYK"), doc));
    other->execute(q("DELETE FROM PB_PWYK_J_POZ WHERE ID_PWYK_J = :J"), {{q("J"), unitDoc}});
    other->execute(q("DELETE FROM PB_PWYK_J WHERE ID_PWYK = :D"), {{q("D"), doc}});
    other->execute(q("DELETE FROM PB_PWYK WHERE ID_PWYK = :D"), {{q("D"), doc}});
    other->commit();
    other->close();
    dialogs.clear();
    EXPECT_FALSE(m.ZatwierdzWykonNagl());
    EXPECT_EQ(dialogs.texts(), QStringList{execution::kPWykChangedForCommand});
    EXPECT_EQ(committed(q("SELECT COUNT(*) FROM PB_PWYK WHERE ID_PWYK = :D"), {{q("D"), doc}}).toInt(), 0);
}

}  // namespace
}  // namespace tarvo::test

namespace tarvo::test {
namespace {

class PWykAddDb : public PWykDb {
protected:
    PWykAddDb()
    {
        project = uchwala({q("2010"), 1, q("PB"), 8, QDate(2009, 11, 15), 4, q("P/2010")});
        otherProject = uchwala({q("2010"), 1, q("PB"), 8, QDate(2009, 11, 20), 5, q("P2/2010")});
        nextProject = uchwala({q("2011"), 1, q("PB"), 8, QDate(2010, 11, 15), 1, q("P/2011")});
        inProject = AddPlanVersion(seed(), {seeded.unitAll, q("2010"), 1, 4, q("W"), project});
        inProject2 = AddPlanVersion(seed(), {seeded.unitAll, q("2010"), 0, 5, q("W"), project});
        inOther = AddPlanVersion(seed(), {seeded.unitAll, q("2010"), 1, 6, q("W"), otherProject});
        inNext = AddPlanVersion(seed(), {seeded.unitAll, q("2011"), 1, 1, q("W"), nextProject});
    }
    int countIn(int idSpraw)
    {
        return committed(q("SELECT COUNT(*) FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :S AND PAR = '031' AND PRZEPLYW = 'D'"),
                         {{q("S"), idSpraw}})
            .toInt();
    }
    TdtmPrzewidWykon::TNewPosition income{q("756"), q("75615"), q("031"), q("0"), 0, {}, {}};
    int project = 0, otherProject = 0, nextProject = 0;
    int inProject = 0, inProject2 = 0, inOther = 0, inNext = 0;
};

TEST_F(PWykAddDb, APositionGoesToEveryVersionOfTheProjectAndOfNextYearsProjectsWithTheSave)
{
    PlanPositionSpec held{inProject2, q("756"), q("75615"), q("031"), q("0"), 0, 7, q("D")};
    AddPlanPosition(seed(), held);
    TdtmPrzewidWykon& m = open();
    newDocument(m, QDate(2010, 6, 30));
    ASSERT_TRUE(m.AddIncomePosition(income, project, q("2010")));
    EXPECT_TRUE(m.kbmPB_PWYK_J_POZ.Locate(q("PAR;PRZEPLYW"), {q("031"), q("D")}));
    EXPECT_EQ(m.kbmPB_PWYK_J_POZ.FieldByName("WARTOSC").AsFloat(), 0.0);
    // Nothing is written before the save.
    EXPECT_EQ(countIn(inProject), 0);
    EXPECT_EQ(countIn(inNext), 0);
    // The same position once more adds nothing.
    const int rows = m.kbmPB_PWYK_J_POZ.RecordCount();
    EXPECT_FALSE(m.AddIncomePosition(income, project, q("2010")));
    EXPECT_EQ(m.kbmPB_PWYK_J_POZ.RecordCount(), rows);
    ASSERT_TRUE(m.Zapis_PozWyk(m.CurrentUnitDocument()));
    EXPECT_EQ(countIn(inProject), 1);
    EXPECT_EQ(countIn(inProject2), 1);  // had it already
    EXPECT_EQ(countIn(inNext), 1);
    EXPECT_EQ(countIn(inOther), 0);
    EXPECT_EQ(stored(m.CurrentUnitDocument()).filter(q("031/")), QStringList{q("031/0/D=0")});
    // A second save writes it nowhere again.
    ASSERT_TRUE(m.Zapis_PozWyk(m.CurrentUnitDocument()));
    EXPECT_EQ(countIn(inProject), 1);
    EXPECT_EQ(countIn(inNext), 1);
}

// A plan version that refuses the position refuses the save: nothing stored anywhere, the added
// row stays in the working copy.
TEST_F(PWykAddDb, ARefusedInsertRefusesTheSaveAndStoresNothingAnywhere)
{
    // The next year's version refuses the position.
    seed().execute(q("ALTER TABLE PB_BUDZET_J_POZ ADD CONSTRAINT CHK_NO_031 CHECK (PAR <> '031' OR IDSPRAW <> ") +
                   QString::number(inNext) + q(")"));
    seed().commit();
    TdtmPrzewidWykon& m = open();
    newDocument(m, QDate(2010, 6, 30));
    dialogs.clear();
    const int rows = m.kbmPB_PWYK_J_POZ.RecordCount();
    ASSERT_TRUE(m.AddIncomePosition(income, project, q("2010")));
    EXPECT_FALSE(m.Zapis_PozWyk(m.CurrentUnitDocument()));
    EXPECT_EQ(dialogs.texts().size(), 1);
    EXPECT_EQ(countIn(inProject), 0);
    EXPECT_EQ(countIn(inNext), 0);
    EXPECT_EQ(stored(m.CurrentUnitDocument()).filter(q("031/")), QStringList());
    EXPECT_EQ(m.kbmPB_PWYK_J_POZ.RecordCount(), rows + 1);
}

}  // namespace
}  // namespace tarvo::test

namespace tarvo::test {
namespace {

// "Dodaj pozycję" on two desks at once, on the embedded engine and through the test run's server:
// the other desk adds the same income position to the same project version as the program does
// (the version locked, its position inserted). While its work is not committed this desk's save is
// refused with the lock message and stores nothing; once committed, this desk's save finds the
// position there and adds none. The version holds the position once.
class PWykAddDesks : public PWykAddDb, public ::testing::WithParamInterface<DeskLink> {
protected:
    void SetUp() override
    {
        if (GetParam() == DeskLink::Server && !throughServer()) GTEST_SKIP() << kNoServer;
    }
};

INSTANTIATE_TEST_SUITE_P(Desks, PWykAddDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return DeskLinkName(info.param); });

TEST_P(PWykAddDesks, TwoDesksAddingOnePositionLeaveItOnceInTheVersion)
{
    TdtmPrzewidWykon& m = open();
    newDocument(m, QDate(2010, 6, 30));
    const int unitDoc = m.CurrentUnitDocument();
    ASSERT_TRUE(m.AddIncomePosition(income, project, q("2010")));
    auto other = desk();
    other->scalar(q("SELECT IDSPRAW FROM PB_BUDZET_J WHERE IDSPRAW = :S WITH LOCK"), {{q("S"), inProject}});
    other->execute(q("INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW, ID_ZRFIN,"
                     " ID_KONTR, STAT_KONTR) VALUES (0, :S, NULL, '756', '75615', '031', '0', 0, 'D', 0, 0, '')"),
                   {{q("S"), inProject}});
    dialogs.clear();
    EXPECT_FALSE(m.Zapis_PozWyk(unitDoc));
    EXPECT_EQ(dialogs.texts(), QStringList{core::kLockMessage});
    EXPECT_EQ(stored(unitDoc).filter(q("031/")), QStringList());
    EXPECT_EQ(countIn(inNext), 0);
    // The added row waits in the working copy for the next save.
    EXPECT_TRUE(m.kbmPB_PWYK_J_POZ.Locate(q("PAR;PRZEPLYW"), {q("031"), q("D")}));
    other->commit();
    other->close();
    dialogs.clear();
    ASSERT_TRUE(m.Zapis_PozWyk(unitDoc)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(countIn(inProject), 1);
    EXPECT_EQ(countIn(inProject2), 1);
    EXPECT_EQ(countIn(inNext), 1);
    EXPECT_EQ(stored(unitDoc).filter(q("031/")), QStringList{q("031/0/D=0")});
}

}  // namespace
}  // namespace tarvo::test
