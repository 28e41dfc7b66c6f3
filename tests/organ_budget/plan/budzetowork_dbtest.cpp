// The organ budget window's operations on a real database: the versions and their links, the
// choice of unit plans, the initial balances and the revocation of an adoption; each change is
// one transaction that a second workstation holding the resolution stops.

#include "organ_budget/OrganFixture.h"

#include "core/mainwindow/dmMain.h"
#include "core/SqlRoutines.h"
#include "organ_budget/plan/BudzetOWork.h"
#include "organ_budget/plan/UnitTypeSums.h"
#include "platform/data/LoadedRows.h"
#include "platform/db/Connection.h"

#include <functional>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::organ_budget;

namespace {

// A trigger that refuses a statement on `table` when `condition` holds for the new row.
void failWhen(db::Connection& conn, const QString& table, const QString& event, const QString& condition)
{
    // The exception is committed first because the trigger names it. Both names are fixed, so a
    // test can call this only once on its database.
    db::Statement(conn, QStringLiteral("CREATE EXCEPTION E_TEST_FAIL 'forced failure'"), db::Statement::ParamMode::None).execute();
    conn.commit();
    // The trigger takes a high position, so triggers with lower ones on the same event run before
    // it. The condition is pasted in as SQL and can use the NEW values of the row.
    db::Statement(conn,
                  QStringLiteral("CREATE TRIGGER T_TEST_FAIL FOR %1 ACTIVE %2 POSITION 99 AS BEGIN IF (%3) THEN EXCEPTION E_TEST_FAIL; END")
                      .arg(table, event, condition),
                  db::Statement::ParamMode::None)
        .execute();
    conn.commit();
}

}  // namespace

// Tests seed their resolution, unit plans and organ versions first, then call open(), which starts
// the application and builds the object under test. Results are mostly read back from the tables,
// not from the window's data sets.
class BudzetOWorkTest : public OrganFixture {
protected:
    // Seed before calling this: the start-up itself can change versions, and the window's query
    // reads the rows as it opens. The user number 7 is what a new version must carry in STARTOPER.
    void open(int idUchwaly)
    {
        start();
        dm->UserId = 7;
        current(idUchwaly);
        TdtmBudzetO& m = module();
        // Ties the module to the window whose VersionStatusFilter a test can change before it
        // refreshes qryBudzetO.
        m.Window = &window;
        if (!m.qryBudzetO.Active()) m.qryBudzetO.Open();
        work = std::make_unique<TBudzetOWork>(m);
        // Full rights, so a refusal in these tests comes from the version or the resolution, not
        // from a missing right.
        work->Rights = {core::rlReadWrite, core::rlYes, core::rlYes};
    }
    QVariant scalar(const QString& sql, const QVariantMap& params = {}) { return dm->DB.scalar(sql, params); }
    int count(const QString& sql, const QVariantMap& params = {}) { return scalar(sql, params).toInt(); }
    int status(int idSpraw) { return count(QStringLiteral("SELECT STATUS FROM PB_BUDZET_O WHERE IDSPRAW=:I"), {{QStringLiteral("I"), idSpraw}}); }
    // Sorted by plan number, so a comparison does not depend on the order in which the links were
    // written; expected lists must be ascending too.
    QList<int> links(int idSpraw)
    {
        QList<int> ids;
        db::Statement st(dm->DB, QStringLiteral("SELECT ID_BUD_J FROM PB_BUDZET_O_J WHERE IDSPRAW=:I ORDER BY ID_BUD_J"));
        st.bind(QStringLiteral("I"), idSpraw);
        st.execute();
        while (st.next()) ids << st.value(0).toInt();
        return ids;
    }
    // ToggleChoice works on the current row of memPlanyJ, so the plan has to be located first. A
    // failed ASSERT here leaves only this helper; the calling test runs on.
    void choose(int idSpraw)
    {
        ASSERT_TRUE(module().memPlanyJ.Locate(QStringLiteral("IDSPRAW"), idSpraw));
        ASSERT_TRUE(work->ToggleChoice());
    }
    bool chosen(int idSpraw)
    {
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. The call also
        // moves the cursor of memPlanyJ.
        EXPECT_TRUE(module().memPlanyJ.Locate(QStringLiteral("IDSPRAW"), idSpraw));
        return module().memPlanyJ.FieldByName("wybrany").AsBoolean();
    }

    // Declared before `work`, so it is destroyed after it: the window outlives the object that
    // works through the module pointing at it.
    TBudzetOWindow window;
    std::unique_ptr<TBudzetOWork> work;
};

TEST_F(BudzetOWorkTest, NoVersionsOnlyANewChange)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    open(kp);
    // With no version to act on, full rights still leave only the new change.
    EXPECT_EQ(work->SetButtonsByStatus(), (TVersionButtons{false, false, true, false, false}));
    ASSERT_TRUE(work->NewChange());
    EXPECT_EQ(module().qryBudzetO.FieldByName("WERSJA").AsInteger(), 1);
    EXPECT_EQ(work->SetButtonsByStatus(), (TVersionButtons{true, true, true, true, true}));
}

TEST_F(BudzetOWorkTest, NewChangeIsTheNextWorkingVersionWithoutLinksAndSelected)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int p = plan(seeded.unitAll, kp, 1);
    // The second argument is the status and the last one the version number: 0 is final, 1 working
    // and 10 archived.
    organ(kp, 0, {p}, {}, 1);
    organ(kp, 1, {p}, {}, 2);
    organ(kp, 10, {p}, {}, 3);
    open(kp);
    ASSERT_TRUE(work->NewChange());
    TdtmBudzetO& m = module();
    // The next number follows the highest of the three, 3 + 1 = 4, although version 3 is archived.
    EXPECT_EQ(m.qryBudzetO.FieldByName("WERSJA").AsInteger(), 4);
    EXPECT_EQ(m.qryBudzetO.FieldByName("STATUS").AsInteger(), bosWorking);
    EXPECT_EQ(m.qryBudzetO.FieldByName("STARTOPER").AsString(), QStringLiteral("7"));
    // The earlier versions link the plan p, but none of that is copied: a new change starts
    // without links. SelectedVersion() has to be the new row for this check to mean anything.
    EXPECT_TRUE(links(m.SelectedVersion()).isEmpty());
}

TEST_F(BudzetOWorkTest, FinalSwapsAndSavingMakesWorkingAgain)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int p = plan(seeded.unitAll, kp, 1);
    const int v1 = organ(kp, 0, {p}, {}, 1);
    const int v2 = organ(kp, 1, {p}, {}, 2);
    open(kp);
    selectVersion(v2);
    ASSERT_TRUE(work->MakeFinal());
    // A resolution keeps one final version here: making v2 final turns v1 back to working in the
    // same operation.
    EXPECT_EQ(status(v1), bosWorking);
    EXPECT_EQ(status(v2), bosFinal);
    EXPECT_EQ(module().SelectedVersion(), v2);

    // SaveVersion writes the choice held in memPlanyJ, so the unit plans of the selected version
    // have to be loaded first. The first argument false saves into that version, which loses its
    // final status but keeps its link to p.
    module().LoadPlanyJ();
    ASSERT_TRUE(work->SaveVersion(false, true));
    EXPECT_EQ(status(v2), bosWorking);
    EXPECT_EQ(links(v2), QList<int>{p});
}

TEST_F(BudzetOWorkTest, SavingAsNewLinksWhatIsChosenWhateverTheVersionFilterShows)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int a = plan(seeded.unitAll, kp, 1);
    const int b = plan(seeded.unitMarch05, kp, 1);
    const int v1 = organ(kp, 1, {a});
    open(kp);
    selectVersion(v1);
    module().LoadPlanyJ();
    choose(b);
    // The selected version v1 is working, so this filter no longer admits it. The choice loaded
    // before, a from its link and b by hand, must still be what gets saved.
    window.VersionStatusFilter = VersionStatusSet(true, false, false);  // working unticked
    data::RefreshDataSet(module().qryBudzetO);
    ASSERT_TRUE(work->SaveVersion(true, true));
    // The highest number is taken for the new version; the check against v1 shows that a row was
    // really added. v1 itself must keep its single link.
    const int saved = count(QStringLiteral("SELECT MAX(IDSPRAW) FROM PB_BUDZET_O"));
    EXPECT_NE(saved, v1);
    EXPECT_EQ(links(saved), (QList<int>{a, b}));
    EXPECT_EQ(links(v1), QList<int>{a});
}

TEST_F(BudzetOWorkTest, AFailedLinkLeavesNeitherVersionNorLinks)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int a = plan(seeded.unitAll, kp, 1);
    const int b = plan(seeded.unitMarch05, kp, 1);
    const int v1 = organ(kp, 1, {});
    // The condition lets the first link of a version through and refuses the second. The save thus
    // breaks halfway, with a new version and one link already written, and both have to go.
    failWhen(seed(), QStringLiteral("PB_BUDZET_O_J"), QStringLiteral("BEFORE INSERT"),
             QStringLiteral("EXISTS (SELECT 1 FROM PB_BUDZET_O_J WHERE IDSPRAW = NEW.IDSPRAW)"));
    open(kp);
    selectVersion(v1);
    module().LoadPlanyJ();
    choose(a);
    choose(b);
    dialogs.clear();
    EXPECT_FALSE(work->SaveVersion(true, true));
    EXPECT_EQ(dialogs.shown().size(), 1u);
    // Only the seeded v1 is left, without links, and it is the selected version again, not the one
    // that was rolled back.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O_J")), 0);
    EXPECT_EQ(module().SelectedVersion(), v1);
}

TEST_F(BudzetOWorkTest, AnAdoptedVersionsChoiceIsSavedNeitherIntoItNorAsNew)
{
    const int kp = resolution(QStringLiteral("KP"), 9, QDate(2011, 3, 1));
    const int a = plan(seeded.unitAll, kp, 9);
    const int adopted = organ(kp, 9, {a}, QDate(2011, 3, 2));
    open(kp);
    selectVersion(adopted);
    module().LoadPlanyJ();
    // False saves into the adopted version, true makes a new one from it. Both are refused without
    // a message, which the empty dialog list after the loop checks.
    for (bool asNew : {false, true}) {
        SCOPED_TRACE(asNew);
        EXPECT_FALSE(work->SaveVersion(asNew, true));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O")), 1);
        EXPECT_EQ(status(adopted), bosAdopted);
    }
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(BudzetOWorkTest, AnotherWorkstationHoldingTheResolutionStopsEveryChange)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int p = plan(seeded.unitAll, kp, 1);
    const int v1 = organ(kp, 0, {p}, {}, 1);
    const int v2 = organ(kp, 1, {p}, {}, 2);
    open(kp);
    selectVersion(v2);
    auto other = db.connect();
    // WITH LOCK holds the resolution's row for the other connection's transaction. The lock is
    // taken as the row is fetched, so next() is needed; closing the statement does not free it,
    // only the end of the transaction does.
    db::Statement hold(*other, QStringLiteral("SELECT ID_UCHWALY FROM PB_UCHWALY_N WHERE ID_UCHWALY=:I WITH LOCK"));
    hold.bind(QStringLiteral("I"), kp);
    hold.execute();
    ASSERT_TRUE(hold.next());
    hold.close();

    const std::pair<const char*, std::function<bool()>> operations[] = {
        {"final", [&] { return work->MakeFinal(); }},
        {"new change", [&] { return work->NewChange(); }},
        {"archive", [&] { return work->Archive(); }},
        {"approve", [&] { return work->Approve(); }},
    };
    for (const auto& [name, run] : operations) {
        SCOPED_TRACE(name);
        // The texts are compared as a whole list, so a message left from the operation before
        // would fail this one.
        dialogs.clear();
        EXPECT_FALSE(run());
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Modyfikacja rekordu niemozliwa! Ktos inny modyfikuje ten rekord!")});
    }
    // Ends the hold only after the four operations have been refused. The checks below show that
    // no status moved, no version was added and no adoption date was set.
    other->rollback();
    EXPECT_EQ(status(v1), bosFinal);
    EXPECT_EQ(status(v2), bosWorking);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O WHERE DATAZATW IS NOT NULL")), 0);
}

TEST_F(BudzetOWorkTest, AVersionChangedMeanwhileIsNotOverwritten)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int v1 = organ(kp, 1, {}, {}, 1);
    const int v2 = organ(kp, 1, {}, {}, 2);
    open(kp);
    // From here the window knows both versions as working; what the other connection commits next
    // is not yet seen by it.
    selectVersion(v2);
    // Another workstation made version 1 final and then archived version 2.
    auto other = db.connect();
    other->execute(QStringLiteral("UPDATE PB_BUDZET_O SET STATUS=0 WHERE IDSPRAW=:I"), {{QStringLiteral("I"), v1}});
    other->execute(QStringLiteral("UPDATE PB_BUDZET_O SET STATUS=10 WHERE IDSPRAW=:I"), {{QStringLiteral("I"), v2}});
    other->commit();
    dialogs.clear();
    EXPECT_FALSE(work->MakeFinal());
    // The same message as for a held row, though nothing is locked now: the change is already
    // committed, and the stale rows alone stop the operation. Neither the other desk's final
    // version nor its archived one is overwritten.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Modyfikacja rekordu niemozliwa! Ktos inny modyfikuje ten rekord!")});
    EXPECT_EQ(status(v1), bosFinal);
    EXPECT_EQ(status(v2), bosArchived);
}

TEST_F(BudzetOWorkTest, DeletingAsksAndTakesTheLinks)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    const int p = plan(seeded.unitAll, kp, 1);
    const int v1 = organ(kp, 1, {p});
    open(kp);
    selectVersion(v1);
    // Answering No must end in false after the question alone, with no further message. The second
    // call, answered Yes, finds the version still there to delete.
    dialogs.answer(ui::Button::No);
    EXPECT_FALSE(work->DeleteVersion());
    EXPECT_EQ(dialogs.texts(), QStringList{kAskDeleteVersion});
    dialogs.answer(ui::Button::Yes);
    EXPECT_TRUE(work->DeleteVersion());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O")), 0);
    // The links of the deleted version go with it; no row in the link table may be left pointing
    // at a version that is gone.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_O_J")), 0);
}

TEST_F(BudzetOWorkTest, ChoiceRefusalsAndButtons)
{
    const int kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
    // A: final 1, working 2; B: working 1 and 3.
    const int a1 = plan(seeded.unitAll, kp, 0, 1);
    // A working version newer than the final one of the same unit, so that ChooseAll has to decide
    // between status and number.
    const int a2 = plan(seeded.unitAll, kp, 1, 2);
    const int b1 = plan(seeded.unitMarch05, kp, 1, 1);
    const int b3 = plan(seeded.unitMarch05, kp, 1, 3);
    const int working = organ(kp, 1, {}, {}, 1);
    // Approved and archived versions show only what they link.
    const int approved = organ(kp, 1, {a1}, QDate(2011, 3, 5), 2);
    const int archived = organ(kp, 10, {a1}, {}, 3);
    open(kp);
    // Written once connected: the start-up archives the unit plans of a resolution whose organ
    // plan is adopted.
    const int adopted = AddOrganVersion(dm->DB, {kp, QStringLiteral("2011"), 9, 4});
    LinkOrganVersion(dm->DB, adopted, a1);

    selectVersion(working);
    TdtmBudzetO& m = module();
    m.LoadPlanyJ();
    // Picks one plan for each unit: the final one if there is one, otherwise the working one with
    // the highest number. For A that is a1, although a2 is newer; for B it is b3 and not b1. Two
    // units out of two give "2 z 2".
    work->ChooseAll();
    EXPECT_TRUE(chosen(a1));
    EXPECT_FALSE(chosen(a2));
    EXPECT_FALSE(chosen(b1));
    EXPECT_TRUE(chosen(b3));
    EXPECT_EQ(work->ChosenCountLabel(), QStringLiteral("Wybrano: 2 z 2"));
    EXPECT_TRUE(work->ChosenCountEqual());
    // Picks final plans only. B has none and is left out, so the count drops to 1 of 2 and is no
    // longer equal.
    work->ChooseFinal();
    EXPECT_TRUE(chosen(a1));
    EXPECT_FALSE(chosen(b3));
    EXPECT_EQ(work->ChosenCountLabel(), QStringLiteral("Wybrano: 1 z 2"));
    EXPECT_FALSE(work->ChosenCountEqual());
    work->ChooseNone();
    EXPECT_EQ(m.ChosenCount, 0);
    // By hand an older working plan can be chosen too, even though ChooseAll passes it over.
    choose(b1);
    EXPECT_EQ(m.ChosenCount, 1);

    // The version `approved` has the working status 1; its adoption date alone earns it the same
    // refusal as the adopted one.
    const std::pair<int, QString> refusals[] = {
        {approved, kReadOnlyApproved}, {adopted, kReadOnlyApproved}, {archived, kReadOnlyArchived}};
    for (const auto& [version, text] : refusals) {
        SCOPED_TRACE(text.toStdString());
        selectVersion(version);
        m.LoadPlanyJ();
        dialogs.clear();
        // Makes sure there is a row to toggle, so the refusal comes from the state of the version
        // and not from an empty list.
        ASSERT_FALSE(m.memPlanyJ.IsEmpty());
        EXPECT_FALSE(work->ToggleChoice());
        EXPECT_EQ(dialogs.texts(), QStringList{text});
    }
    selectVersion(adopted);
    EXPECT_EQ(work->SetButtonsByStatus(), TVersionButtons{});
}

// The version is an ordinary working one, so the refusal comes from the kind of the resolution.
TEST_F(BudzetOWorkTest, ABudgetResolutionIsReadOnly)
{
    const int pb = resolution(QStringLiteral("PB"), 1, QDate(2011, 1, 10));
    const int p = plan(seeded.unitAll, pb, 1);
    const int v = organ(pb, 1, {p});
    open(pb);
    selectVersion(v);
    module().LoadPlanyJ();
    ASSERT_FALSE(module().memPlanyJ.IsEmpty());
    EXPECT_FALSE(work->ToggleChoice());
    EXPECT_EQ(dialogs.texts(), QStringList{kReadOnlyBudget});
    // The one linked plan counts as chosen, and for this kind of resolution the label leaves out
    // the total.
    EXPECT_EQ(work->ChosenCountLabel(), QStringLiteral("Wybrano: 1"));
}

// One unit plan has expenditure in two chapters, 80101 and 80104, and one balance of 1000 in
// VAL_R1. Saving has to split that balance into 'S' positions by chapter and set VAL_R1 to 0.
// SetUp only seeds; each test calls load() itself, so it can add a trigger before the window
// opens.
class InitialBalances : public BudzetOWorkTest {
protected:
    void SetUp() override
    {
        kp = resolution(QStringLiteral("KP"), 1, QDate(2011, 3, 1));
        unitPlan = plan(seeded.unitAll, kp, 1);
        position(unitPlan, 10, QStringLiteral("401"), 0, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"));
        position(unitPlan, 20, QStringLiteral("401"), 0, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80104"));
        seed().execute(QStringLiteral("UPDATE PB_BUDZET_J SET VAL_R1 = 1000 WHERE IDSPRAW=:I"), {{QStringLiteral("I"), unitPlan}});
        // Without the commit, the other connections would not see the balance set above.
        seed().commit();
        version = organ(kp, 1, {unitPlan});
    }
    void load()
    {
        open(kp);
        selectVersion(version);
        ASSERT_TRUE(work->HasInitialBalances());
        work->LoadInitialBalances();
        // One row for each chapter of the plan.
        ASSERT_EQ(work->memStP.RecordCount(), 2);
    }
    // Sets the balance of the second chapter to 0.
    void zeroSecond()
    {
        ASSERT_TRUE(work->memStP.Locate(QStringLiteral("ROZDZIAL"), QStringLiteral("80104")));
        work->memStP.Edit();
        work->memStP.FieldByName("VAL_R1").SetValue(0);
        work->memStP.Post();
    }
    // Counts the 'S' positions of the whole table, so a test that saves repeatedly has to remove
    // the earlier ones first.
    int sPositions() { return count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J_POZ WHERE PRZEPLYW='S'")); }
    double balance() { return scalar(QStringLiteral("SELECT VAL_R1 FROM PB_BUDZET_J WHERE IDSPRAW=:I"), {{QStringLiteral("I"), unitPlan}}).toDouble(); }

    int kp = 0, unitPlan = 0, version = 0;
};

TEST_F(InitialBalances, TheBalanceBecomesOnePositionOnce)
{
    load();
    // Each chapter is offered the full balance, so one of the two must be lowered before the
    // amounts add up.
    EXPECT_EQ(work->memStP.FieldByName("VAL_R1").AsDecimal(), tarvo::Decimal::fromInt(1000, 2));
    // Now the rows give 1000 + 0, which equals the balance and lets the save through.
    zeroSecond();
    ASSERT_TRUE(work->SaveInitialBalances());
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_EQ(sPositions(), 1);
    // The chapter set to 0 gets no position of its own. The one that is written carries the whole
    // 1000 and zeros for task, source and contractor.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_BUDZET_J_POZ WHERE PRZEPLYW='S' AND ROZDZIAL='80101' AND WARTOSC=1000"
                                   " AND ID_ZADANIA=0 AND ID_ZRFIN=0 AND ID_KONTR=0")),
              1);
    EXPECT_EQ(balance(), 0.0);
    EXPECT_TRUE(work->memStP.IsEmpty());
    // The first save emptied the rows and set the balance to 0, so a second one has nothing to
    // turn into positions and must not double the first.
    EXPECT_FALSE(work->SaveInitialBalances());
    EXPECT_EQ(sPositions(), 1);
    EXPECT_FALSE(work->HasInitialBalances());
}

TEST_F(InitialBalances, AmountsNotAddingUpAreRefused)
{
    load();  // both chapters keep 1000: 2000 against a balance of 1000
    EXPECT_FALSE(work->SaveInitialBalances());
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown().front().kind, ui::DialogKind::Error);
    // The message names the unit whose amounts do not add up.
    EXPECT_TRUE(dialogs.texts().front().contains(QStringLiteral("JB01")));
    EXPECT_EQ(sPositions(), 0);
    EXPECT_EQ(balance(), 1000.0);
}

// Another desk after "Wczytaj": it turned the balance into positions itself, changed it, or holds
// it with a change not yet committed. This desk's save is refused whole, nothing of it written,
// and its rows stay for a reload.
TEST_F(InitialBalances, ABalanceChangedByAnotherDeskRollsEverythingBack)
{
    // Does by hand what a save on the other desk does: the position goes on 80104, and the balance
    // is then set to 0.
    const QString insertS = QStringLiteral("INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC,"
                                           " PRZEPLYW, ID_ZRFIN, ID_KONTR, STAT_KONTR) VALUES (0, :I, 0, '801', '80104', '', '', 1000,"
                                           " 'S', 0, 0, 0)");
    const QString setBalance = QStringLiteral("UPDATE PB_BUDZET_J SET VAL_R1 = :V WHERE IDSPRAW=:I");
    // The message tells the two kinds of conflict apart: a committed change gives
    // kRowsChangedMessage, a row still held gives kLockMessage. The held case writes 1000 over
    // 1000, so the value is the same and only the open transaction can stop the save.
    struct Case {
        const char* name;
        std::function<void(db::Connection&)> other;
        bool commit;
        QString message;
        int positions;     // 'S' positions afterwards
        double balance;    // afterwards
    } cases[] = {
        {"turned into positions there",
         [&](db::Connection& c) {
             c.execute(insertS, {{QStringLiteral("I"), unitPlan}});
             c.execute(setBalance, {{QStringLiteral("V"), 0}, {QStringLiteral("I"), unitPlan}});
         },
         true, data::kRowsChangedMessage, 1, 0.0},
        {"set to 400 there",
         [&](db::Connection& c) { c.execute(setBalance, {{QStringLiteral("V"), 400}, {QStringLiteral("I"), unitPlan}}); }, true,
         data::kRowsChangedMessage, 0, 400.0},
        {"held there, not committed",
         [&](db::Connection& c) { c.execute(setBalance, {{QStringLiteral("V"), 1000}, {QStringLiteral("I"), unitPlan}}); }, false,
         core::kLockMessage, 0, 1000.0},
    };
    load();
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // Puts the plan back to 1000 with no 'S' position, so that each case starts from the same
        // state whatever the one before left.
        seed().execute(QStringLiteral("DELETE FROM PB_BUDZET_J_POZ WHERE PRZEPLYW='S'"));
        seed().execute(setBalance, {{QStringLiteral("V"), 1000}, {QStringLiteral("I"), unitPlan}});
        seed().commit();
        // Must come after the reset and before the other desk's change: this desk has to hold the
        // balance of 1000 that then becomes outdated.
        work->LoadInitialBalances();
        ASSERT_EQ(work->memStP.RecordCount(), 2);
        zeroSecond();
        auto other = db.connect();
        t.other(*other);
        if (t.commit) other->commit();
        dialogs.clear();
        EXPECT_FALSE(work->SaveInitialBalances());
        EXPECT_EQ(dialogs.texts(), QStringList{t.message});
        // Only after the save, as the open transaction is what stops it. It must end before the
        // next case, whose reset updates the same row.
        if (!t.commit) other->rollback();
        other->close();
        // In the first case the one position is the other desk's own; this desk adds none to it.
        EXPECT_EQ(sPositions(), t.positions);
        EXPECT_EQ(balance(), t.balance);
        EXPECT_EQ(work->memStP.RecordCount(), 2);
    }
}

TEST_F(InitialBalances, AFailedUpdateLeavesNoPosition)
{
    // The condition catches only the update that sets the balance to 0, the last part of turning
    // it into positions. The position written for 80101 must then be undone too, and the rows stay
    // loaded for another try.
    failWhen(seed(), QStringLiteral("PB_BUDZET_J"), QStringLiteral("BEFORE UPDATE"), QStringLiteral("NEW.VAL_R1 = 0"));
    load();
    zeroSecond();
    EXPECT_FALSE(work->SaveInitialBalances());
    EXPECT_EQ(sPositions(), 0);
    EXPECT_EQ(balance(), 1000.0);
    EXPECT_EQ(work->memStP.RecordCount(), 2);
}

// Two adopted resolutions, each with an adopted unit plan and schedule of its own. The organ
// version of `pb` links both plans, which shows what the revocation reaches through links and what
// only through the resolution.
class Revocation : public BudzetOWorkTest {
protected:
    void SetUp() override
    {
        pb = resolution(QStringLiteral("PB"), 9, QDate(2011, 1, 10));
        other = resolution(QStringLiteral("KP"), 9, QDate(2011, 2, 1));
        own = plan(seeded.unitAll, pb, 9);
        foreign = plan(seeded.unitMarch05, other, 9);
        ownSchedule = AddScheduleVersion(seed(), {own, 9});
        foreignSchedule = AddScheduleVersion(seed(), {foreign, 9});
        version = organ(pb, 9, {own, foreign}, QDate(2011, 1, 10));
        // Set before open(): the revocation is offered in service mode only.
        service = true;
    }
    int harm(int id) { return count(QStringLiteral("SELECT STATUS FROM PB_HARM_J WHERE ID_HARM=:I"), {{QStringLiteral("I"), id}}); }
    int planStatus(int id) { return count(QStringLiteral("SELECT STATUS FROM PB_BUDZET_J WHERE IDSPRAW=:I"), {{QStringLiteral("I"), id}}); }
    int resolutionStatus() { return count(QStringLiteral("SELECT STATUS FROM PB_UCHWALY WHERE ID_UCHWALY=:I"), {{QStringLiteral("I"), pb}}); }
    void revoke(bool want)
    {
        open(pb);
        selectVersion(version);
        EXPECT_TRUE(work->RevokeVisible());
        // The answer has to be waiting before Revoke() asks its question.
        dialogs.answer(ui::Button::Yes);
        EXPECT_EQ(work->Revoke(), want);
        // Only the first text is compared, so a message that follows the question, as after a
        // failure, does not matter.
        EXPECT_EQ(dialogs.texts().front(), RevokeQuestion());
    }

    int pb = 0, other = 0, own = 0, foreign = 0, ownSchedule = 0, foreignSchedule = 0, version = 0;
};

TEST_F(Revocation, ResetsOnlyTheResolutionsOwnSchedules)
{
    revoke(true);
    EXPECT_EQ(status(version), bosFinal);
    EXPECT_EQ(planStatus(own), 0);
    // Plans follow the links of the organ version, so the foreign plan is reset as well. Schedules
    // follow the resolution of their plan, so the foreign one stays at 9 while the own one goes to
    // 1.
    EXPECT_EQ(planStatus(foreign), 0);
    EXPECT_EQ(harm(ownSchedule), 1);
    EXPECT_EQ(harm(foreignSchedule), 9);
    EXPECT_EQ(resolutionStatus(), 1);
    // The open data set has to show the new status too, not just the table.
    EXPECT_EQ(dm->qryUchwaly.FieldByName("STATUS").AsInteger(), 1);
}

TEST_F(Revocation, AFailureChangesNothing)
{
    // The schedules were seeded with 9, so the condition catches only the reset to 1. The version,
    // the plans and the resolution must then keep their adopted status.
    failWhen(seed(), QStringLiteral("PB_HARM_J"), QStringLiteral("BEFORE UPDATE"), QStringLiteral("NEW.STATUS = 1"));
    revoke(false);
    EXPECT_EQ(status(version), bosAdopted);
    EXPECT_EQ(planStatus(own), 9);
    EXPECT_EQ(planStatus(foreign), 9);
    EXPECT_EQ(harm(ownSchedule), 9);
    EXPECT_EQ(resolutionStatus(), 9);
}

TEST_F(Revocation, HiddenOutsideServiceMode)
{
    service = false;
    open(pb);
    EXPECT_FALSE(work->RevokeVisible());
}

TEST_F(BudzetOWorkTest, UnitTypeSumsOfAComputedPlan)
{
    // A 'PB' resolution: only plan amounts; unit A income only, unit B expenditure above its income.
    AddUnitType(seed(), QStringLiteral("TA"), QStringLiteral("Typ A"), 0, 1);
    AddUnitType(seed(), QStringLiteral("TB"), QStringLiteral("Typ B"), 0, 1);
    const int unitA = AddUnit(seed(), {QStringLiteral("JA"), QStringLiteral("TA")});
    const int unitB = AddUnit(seed(), {QStringLiteral("JB"), QStringLiteral("TB")});
    const int pb = resolution(QStringLiteral("PB"), 1, QDate(2011, 1, 10));
    const int a = plan(unitA, pb, 0);
    const int b = plan(unitB, pb, 0);
    // A gets 500 of income and no expenditure, B 100 of income and 300 of expenditure; the row for
    // B that names no flow counts as expenditure.
    position(a, 500, QStringLiteral("001"), 0, QStringLiteral("D"));
    position(b, 100, QStringLiteral("001"), 0, QStringLiteral("D"));
    position(b, 300, QStringLiteral("401"));
    const int version = organ(pb, 1, {a, b});
    open(pb);
    selectVersion(version);
    TdtmBudzetO& m = module();
    m.LoadPlanyJ();
    // The screen shows expenditure, yet the sums must hold the income as well: the 500 of A is
    // income only.
    m.ScreenFlow = QStringLiteral("W");
    // Fills the amounts that Rebuild reads from qryBOsumy, so it has to run after the plans are
    // loaded and before the sums are built.
    m.CalcPlanOrganu();
    TUnitTypeSums sums;
    sums.Rebuild(m.qryPB_S_JB_TYPY, m.qryBOsumy);
    const int rowA = sums.Find(QStringLiteral("TA")), rowB = sums.Find(QStringLiteral("TB"));
    // Find's result is used as an index below, so a type that was not found must stop the test
    // here.
    ASSERT_GE(rowA, 0);
    ASSERT_GE(rowB, 0);
    const auto dec = [](int v) { return tarvo::Decimal::fromInt(v, 4); };
    EXPECT_EQ(sums.Rows()[rowA].amounts.W(), dec(0));
    EXPECT_EQ(sums.Rows()[rowA].amounts.DW(), dec(500));
    EXPECT_EQ(sums.Rows()[rowB].amounts.DW(), dec(-200));
    sums.Toggle(rowA);
    sums.Toggle(rowB);
    // Both types are marked, so the panel adds 500 - 200 = 300 and does not show the current row A
    // alone.
    EXPECT_EQ(sums.Panel(rowA).DW(), dec(300));
}
