// The workflow of a request on a real database: approval, verification, rejection, archiving,
// inclusion into the current resolution and exclusion from it, with what they write into the task
// versions and the plan rows, and a second workstation holding or changing the request.

#include "multiyear/requests/WnioskiFixture.h"

namespace tarvo::multiyear {
namespace {

using test_support::money;
using A = TdtmWnioskiWPI::TAction;

// Runs the request actions of TdtmWnioskiWPI on a seeded database and checks the outcome with SQL
// instead of trusting the module's own state. A test first writes tasks, plan rows, requests,
// items and changes, then opens the module and runs actions; a request added after opening needs a
// reopen to be seen. An open request has status 1, inclusion moves it to 9 and exclusion back to
// 1, while archiving gives 10 and rejection 11. Proposals are task versions stored under the
// negative request id, and inclusion copies them to the positive one. Failure tests check that a
// refused action leaves the tables as they were.
class WnioskiWorkflow : public test_support::WnioskiFixture {
public:
    // The seeded budget resolution is the current one (status 1).
    int R() const { return seeded.resolutionPB; }
    // Queues a Yes before the action, because the action asks its question while it runs. Tests of
    // a declined question queue their own answer and call Run directly.
    bool run(TdtmWnioskiWPI& m, A a, int w)
    {
        dialogs.answer(ui::Button::Yes);
        return m.Run(a, w);
    }
    // Packs status, resolution, approval, verification and decision dates into one text, so a
    // single comparison covers them. Tests that care about the first parts alone cut them out with
    // section.
    QString requestRow(int w)
    {
        // Joining with a null gives null in SQL, so the nullable columns are replaced by a dash
        // first. The casts to DATE drop the time of day, which a test could not predict.
        return other(QStringLiteral("SELECT STATUS || '/' || COALESCE(ID_UCHWALY, '-') || '/' || COALESCE(DATAZATW, '-') || '/' ||"
                                    " COALESCE(CAST(DATAWERYF AS DATE), '-') || '/' || COALESCE(CAST(DECYZJAJST AS DATE), '-')"
                                    " FROM PB_WNIOSKI_WPI WHERE ID_WNIOSKU = :W"),
                     {{"W", w}})
            .toString();
    }
};

TEST_F(WnioskiWorkflow, StatusActionsSetTheirColumns)
{
    // This request starts open and unapproved; the next one is created already approved, which
    // rejection needs.
    const int w = request(QStringLiteral("W1"));
    const int w2 = request(QStringLiteral("W2"), 1, true);
    const int w3 = request(QStringLiteral("W3"));
    TdtmWnioskiWPI& m = open();
    const QString r = QString::number(R());
    // The steps run in order, and Verify relies on the approval written by the step before it. The
    // letter R stands for the resolution id: rejection and archiving record it, approval and
    // verification leave it empty.
    const struct {
        A action;
        int request;
        const char* row;
    } steps[] = {
        {A::Approve, w, "1/-/2010-06-15/-/-"},
        {A::Verify, w, "1/-/2010-06-15/2010-06-15/-"},
        {A::Reject, w2, "11/R/2010-03-01/-/2010-06-15"},
        {A::Archive, w3, "10/R/-/-/-"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.row);
        // Clearing first makes sure that the texts printed on a failure belong to this step.
        dialogs.clear();
        ASSERT_TRUE(run(m, s.action, s.request)) << dialogs.texts().join('|').toStdString();
        // Replacing R is unambiguous because the rest of the expected text has nothing but digits,
        // dashes and slashes.
        EXPECT_EQ(requestRow(s.request), QString::fromLatin1(s.row).replace(QLatin1Char('R'), r));
    }
    // Rejection asks with "Nie" as the default.
    EXPECT_EQ(other(QStringLiteral("SELECT ZATWOPER || '/' || WERYFOPER || '/' || LASTOPERMOD FROM PB_WNIOSKI_WPI WHERE ID_WNIOSKU=:W"), {{"W", w}})
                  .toString(),
              QStringLiteral("%1/%1/%1").arg(dm->UserId));
    // A declined question writes nothing; a disabled action does nothing.
    dialogs.clear();
    dialogs.answer(ui::Button::No);
    // This request is created after the module was opened, so the list has to be reopened on it
    // before an action can find it.
    const int w4 = request(QStringLiteral("W4"));
    m.ReopenRequests(w4);
    EXPECT_FALSE(m.Run(A::Approve, w4));
    EXPECT_EQ(requestRow(w4), QStringLiteral("1/-/-/-/-"));
    // The request was not approved above, so verification is disabled and Run returns false.
    EXPECT_FALSE(m.Run(A::Verify, w4));
}

TEST_F(WnioskiWorkflow, InclusionAddsChangesAndExclusionTakesThemBack)
{
    const int zf = financingSource("ZF1");
    const int zf2 = financingSource("ZF2");
    const int zf3 = financingSource("ZF3");
    const int t = task(QStringLiteral("T1"));
    // The row starts at 50, inclusion adds 100 to make 150, and exclusion takes the same 100 away
    // again.
    plan(t, QStringLiteral("2010"), zf, 50, R());   // +100 -> 150 -> 50
    plan(t, QStringLiteral("2011"), zf2, 40, R());  // +40 -> 80 -> 40
    const int w = request(QStringLiteral("W1"), 1, true);
    // The kind +Z changes the financing alone, so inclusion must touch plan rows and create no
    // task version.
    item(w, t, QStringLiteral("+Z"), 2);
    change(w, t, zf, QStringLiteral("2010"), 100);
    change(w, t, zf2, QStringLiteral("2011"), 40);
    change(w, t, zf3, QStringLiteral("2012"), 0);  // a zero change: a zero row that exclusion leaves
    TdtmWnioskiWPI& m = open();
    ASSERT_TRUE(run(m, A::Include, w)) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(amount(t, QStringLiteral("2010"), zf, R()), money("150"));
    EXPECT_EQ(amount(t, QStringLiteral("2011"), zf2, R()), money("80"));
    // There was no plan row for this source, so inclusion creates one even for a change of zero.
    EXPECT_EQ(amount(t, QStringLiteral("2012"), zf3, R()), money("0"));
    // The created row takes the kind P and the budget year 2010, not the year 2012 it plans for.
    EXPECT_EQ(other(QStringLiteral("SELECT RODZAJ || '/' || ROKB FROM PB_ZADANIA_K WHERE ID_ZADANIA=:Z AND ID_ZF=:F"), {{"Z", t}, {"F", zf3}})
                  .toString(),
              QStringLiteral("P/2010"));
    EXPECT_EQ(requestRow(w).section('/', 0, 1), QStringLiteral("9/%1").arg(R()));
    // The two versions are the task's own and the proposal of the request.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_ZADANIA=:Z"), {{"Z", t}}), 2);  // +Z: no version
    // The list must stay on the request after the action, so the user can go on with it.
    EXPECT_EQ(m.CurrentRequest().id, w);

    ASSERT_TRUE(run(m, A::Exclude, w)) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(amount(t, QStringLiteral("2010"), zf, R()), money("50"));
    EXPECT_EQ(amount(t, QStringLiteral("2011"), zf2, R()), money("40"));
    EXPECT_EQ(amount(t, QStringLiteral("2012"), zf3, R()), money("0"));
    // Exclusion clears the resolution and returns to status 1 but keeps the approval date, which
    // is why the request can be included again without a new approval.
    EXPECT_EQ(requestRow(w), QStringLiteral("1/-/2010-03-01/-/-"));
    // An excluded request can be included again.
    ASSERT_TRUE(run(m, A::Include, w));
    // The result is 150 again and not 250, which shows that the exclusion took the first change
    // back in full.
    EXPECT_EQ(amount(t, QStringLiteral("2010"), zf, R()), money("150"));
}

// The plan rows of a task are read together and written by their whole key: a row of R stored
// under another budget year with a position's row (IDD not 0) of the same year and source beside it;
// only R's IDD 0 rows take the changes, and a task of the request without any row of R gets a new one.
TEST_F(WnioskiWorkflow, PlanRowsAreFoundAndWrittenByTheirWholeKey)
{
    // Two tasks share the source ZF1 in the same year, so a row found by source and year alone
    // would be the wrong one.
    const int zf = financingSource("ZF1");
    const int zf2 = financingSource("ZF2");
    const int t = task(QStringLiteral("T1"));
    const int t2 = task(QStringLiteral("T2"));
    // The IDD 0 row of R for 2011, stored under budget year 2009. It is the row that must take the
    // change of 5.
    test::AddPositionSource(seed(), {0, t, zf, 70, QStringLiteral("2011"), R(), QStringLiteral("P"), QStringLiteral("2009")});
    plan(t, QStringLiteral("2012"), zf2, 30, R());
    // Same task, source, year and resolution but IDD 7: a position's own row, whose 500 must stay
    // untouched.
    test::AddPositionSource(seed(), {7, t, zf, 500, QStringLiteral("2011"), R(), QStringLiteral("P"), QStringLiteral("2010")});
    const int w = request(QStringLiteral("W1"), 1, true);
    item(w, t, QStringLiteral("+Z"), 2);
    // The second task has no plan row under R, so its change of 8 has to create one.
    item(w, t2, QStringLiteral("+Z"), 2);
    change(w, t, zf, QStringLiteral("2011"), 5);
    change(w, t, zf2, QStringLiteral("2012"), 30);
    change(w, t2, zf, QStringLiteral("2011"), 8);
    // Lists the rows of both tasks under R as task:budget year/year/IDD/kind=amount, sorted, so a
    // missing, extra or misplaced row shows in a single comparison. The amounts here are whole
    // numbers, so the cast to INTEGER loses nothing.
    const auto rows = [&] {
        return other(QStringLiteral("SELECT LIST(r, ' ') FROM (SELECT ID_ZADANIA || ':' || ROKB || '/' || ROK || '/' || IDD || '/' || RODZAJ || '='"
                                    " || CAST(KWOTA AS INTEGER) r FROM PB_ZADANIA_K WHERE ID_UCHWALY = :U AND ID_ZADANIA IN (:T, :T2)"
                                    " ORDER BY ID_ZADANIA, ROK, IDD)"),
                     {{"U", R()}, {"T", t}, {"T2", t2}})
            .toString()
            .toStdString();
    };
    EXPECT_EQ(rows(), (QString::number(t) + ":2009/2011/0/P=70 " + QString::number(t) + ":2010/2011/7/P=500 " + QString::number(t) +
                       ":2010/2012/0/P=30")
                          .toStdString());
    TdtmWnioskiWPI& m = open();
    ASSERT_TRUE(run(m, A::Include, w)) << dialogs.texts().join('|').toStdString();
    const QString T = QString::number(t), T2 = QString::number(t2);
    // 70 + 5 = 75 and 30 + 30 = 60, the second task gains a row of 8, and the IDD 7 row is
    // unchanged. The 2009 row now carries budget year 2010.
    EXPECT_EQ(rows(), (T + ":2010/2011/0/P=75 " + T + ":2010/2011/7/P=500 " + T + ":2010/2012/0/P=60 " + T2 + ":2010/2011/0/P=8").toStdString());
    ASSERT_TRUE(run(m, A::Exclude, w)) << dialogs.texts().join('|').toStdString();
    // 30 taken back from 60 leaves 30; T2's new row, equal to its change, goes; the row of another
    // budget year was written by its key and keeps the year of the inclusion.
    EXPECT_EQ(rows(), (T + ":2010/2011/0/P=70 " + T + ":2010/2011/7/P=500 " + T + ":2010/2012/0/P=30").toStdString());
}

TEST_F(WnioskiWorkflow, AnEqualChangeDeletesTheRowOnExclusion)
{
    const int zf = financingSource("ZF1");
    const int t = task(QStringLiteral("T1"));
    const int w = request(QStringLiteral("W1"), 1, true);
    item(w, t, QStringLiteral("+Z"), 2);
    // No plan row exists beforehand, so inclusion creates one of exactly 25.5.
    change(w, t, zf, QStringLiteral("2011"), 25.5);
    TdtmWnioskiWPI& m = open();
    ASSERT_TRUE(run(m, A::Include, w));
    EXPECT_EQ(amount(t, QStringLiteral("2011"), zf, R()), money("25.5"));
    ASSERT_TRUE(run(m, A::Exclude, w));
    // Taking 25.5 from 25.5 leaves nothing, and the row is deleted instead of staying at zero.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA_K WHERE ID_ZADANIA=:Z"), {{"Z", t}}), 0);
}

TEST_F(WnioskiWorkflow, NewTaskAndNewVersionBecomeTaskVersions)
{
    // The version starts in 2005, well before the proposed start of 2009, so the new version can
    // follow it.
    const int t = task(QStringLiteral("T1"), false, 0, 1, 0, QDate(2005, 1, 1));
    const int w = request(QStringLiteral("W1"), 1, true);
    const int w0 = request(QStringLiteral("W0"));
    item(w0, t, QStringLiteral("ZW"), 7);           // another request's proposal: the copy goes above it
    item(w, t, QStringLiteral("ZW"), 2, QDate(2009, 1, 1));
    // a new task proposal of the request
    const int nz = test::AddTask(seed(), {seeded.unitAll, QStringLiteral("N1"), QStringLiteral("Nowe"), 0, 0, QDate(2010, 1, 1),
                                          QDate(2080, 12, 31), -w, 0, 1, QStringLiteral("W"), QStringLiteral("R"), seeded.group10,
                                          QDate(2010, 1, 1), QDate(2012, 12, 31), QStringLiteral("M"), 1});
    // The task helper writes the proposal version under -w; this row ties it to the request as a
    // new task, which makes it an item that inclusion will process.
    seed().execute(QStringLiteral("INSERT INTO PB_WNIOSKI_WPI_ZAD (ID_WNIOSKU, ID_ZADANIA, STAT_KONTR) VALUES (:W, :Z, 'NZ')"), {{"W", w}, {"Z", nz}});
    // The module can see the directly written rows after this commit.
    seed().commit();
    TdtmWnioskiWPI& m = open();
    ASSERT_TRUE(run(m, A::Include, w)) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(other(QStringLiteral("SELECT ID_ZHIST || '/' || DATAH_OD FROM PB_ZADANIA WHERE ID_ZADANIA=:Z AND ID_UCHWALY=:U"), {{"Z", nz}, {"U", w}})
                  .toString(),
              QStringLiteral("1/2010-01-01"));
    // The number is 8 because the highest existing one is 7, held by another request's proposal;
    // counting real versions alone would give 2 and collide with this request's own proposal.
    EXPECT_EQ(other(QStringLiteral("SELECT ID_ZHIST || '/' || DATAH_OD || '/' || DATAH_DO FROM PB_ZADANIA WHERE ID_ZADANIA=:Z AND ID_UCHWALY=:U"),
                    {{"Z", t}, {"U", w}})
                  .toString(),
              QStringLiteral("8/2009-01-01/2080-12-31"));
    // The former version ends the day before the new one starts, 2008-12-31, so the periods
    // neither overlap nor leave a gap.
    EXPECT_EQ(other(QStringLiteral("SELECT DATAH_DO FROM PB_ZADANIA WHERE ID_ZADANIA=:Z AND ID_ZHIST=1"), {{"Z", t}}).toDate(), QDate(2008, 12, 31));
    // The proposals stay as they were.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_UCHWALY=:U"), {{"U", -w}}), 2);

    ASSERT_TRUE(run(m, A::Exclude, w)) << dialogs.texts().join('|').toStdString();
    // Exclusion removes the versions that inclusion copied under the positive request id.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_UCHWALY=:U"), {{"U", w}}), 0);
    // The former version gets its open end back; without this the task would have no valid version
    // from 2009 on.
    EXPECT_EQ(other(QStringLiteral("SELECT DATAH_DO FROM PB_ZADANIA WHERE ID_ZADANIA=:Z AND ID_ZHIST=1"), {{"Z", t}}).toDate(), QDate(2080, 12, 31));
    // A new task existed solely through this request, so no version with a non-negative resolution
    // id may remain.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_ZADANIA=:Z AND ID_UCHWALY>=0"), {{"Z", nz}}), 0);
}

TEST_F(WnioskiWorkflow, AVersionStartingNoLaterThanTheCurrentOneRefusesTheInclusion)
{
    const int zf = financingSource("ZF1");
    // This task could be included on its own. It stands in the request to show that the other
    // task's refusal holds for the whole request.
    const int ok = task(QStringLiteral("T0"), false, 0, 1, 0, QDate(2005, 1, 1));
    const int t = task(QStringLiteral("T1"), false, 0, 1, 0, QDate(2009, 1, 1));
    const int w = request(QStringLiteral("W1"), 1, true);
    item(w, ok, QStringLiteral("ZW+Z"), 2, QDate(2009, 1, 1));
    change(w, ok, zf, QStringLiteral("2010"), 10);
    item(w, t, QStringLiteral("ZW"), 2, QDate(2009, 1, 1));  // the same start as the current version
    TdtmWnioskiWPI& m = open();
    EXPECT_FALSE(run(m, A::Include, w));
    ASSERT_FALSE(dialogs.texts().isEmpty());
    // The message begins with the code of the task at fault, T1, and not with that of the
    // acceptable T0.
    EXPECT_TRUE(dialogs.texts().last().startsWith(QStringLiteral("Zadanie T1:"))) << dialogs.texts().last().toStdString();
    // No version, plan row or shortened end date may remain from T0, although its item was in
    // order.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_UCHWALY=:U"), {{"U", w}}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA_K")), 0);
    EXPECT_EQ(other(QStringLiteral("SELECT DATAH_DO FROM PB_ZADANIA WHERE ID_ZADANIA=:Z AND ID_ZHIST=1"), {{"Z", ok}}).toDate(), QDate(2080, 12, 31));
    EXPECT_EQ(requestRow(w).section('/', 0, 0), QStringLiteral("1"));
}

TEST_F(WnioskiWorkflow, AConflictWithAnIncludedRequestListsItsLines)
{
    const int t1 = task(QStringLiteral("K1"));
    const int t2 = task(QStringLiteral("K2"));
    // Both requests are already included in the current resolution, which is what makes their
    // tasks conflict.
    const int in1 = request(QStringLiteral("P/1"), 9, true, false, R());
    const int in2 = request(QStringLiteral("P/2"), 9, true, false, R());
    item(in1, t1, QStringLiteral("+Z"), 2);
    item(in2, t2, QStringLiteral("+Z"), 3);
    const int w = request(QStringLiteral("N/1"), 1, true);
    // The new request touches both tasks, so the message must name two different included
    // requests.
    item(w, t1, QStringLiteral("+Z"), 4);
    item(w, t2, QStringLiteral("+Z"), 5);
    // an empty request skips the check
    const int empty = request(QStringLiteral("N/2"), 1, true);
    TdtmWnioskiWPI& m = open();
    EXPECT_FALSE(run(m, A::Include, w));
    // The lines name the requests already included, P/1 and P/2, and not the refused one.
    EXPECT_EQ(dialogs.texts().last(), ConflictMessage({{QStringLiteral("P/1"), QStringLiteral("K1")}, {QStringLiteral("P/2"), QStringLiteral("K2")}}));
    EXPECT_EQ(requestRow(w).section('/', 0, 0), QStringLiteral("1"));
    // With no items there is no task to conflict, and the inclusion goes through.
    EXPECT_TRUE(run(m, A::Include, empty));
}

TEST_F(WnioskiWorkflow, AFailureAtTheSecondItemLeavesEverythingAsItWas)
{
    const int zf = financingSource("ZF1");
    const int t1 = task(QStringLiteral("K1"), false, 0, 1, 0, QDate(2005, 1, 1));
    const int t2 = task(QStringLiteral("K2"));
    plan(t1, QStringLiteral("2010"), zf, 50, R());
    const int w = request(QStringLiteral("W1"), 1, true);
    // The first item changes both a version and a plan row, so a failure at the next item has two
    // kinds of writes to undo.
    item(w, t1, QStringLiteral("ZW+Z"), 2, QDate(2009, 1, 1));
    change(w, t1, zf, QStringLiteral("2010"), 100);
    item(w, t2, QStringLiteral("+Z"), 2);
    TdtmWnioskiWPI& m = open();
    // The hook gets the item index counted from zero, so 1 stops the action before the second
    // item, once the first has been handled.
    m.beforeItem = [](int i) {
        if (i == 1) throw std::runtime_error("injected");
    };
    EXPECT_FALSE(run(m, A::Include, w));
    EXPECT_EQ(dialogs.texts().last(), kIncludeFailed);
    // Still 50 and not 150: the first item's addition must be rolled back with the rest.
    EXPECT_EQ(amount(t1, QStringLiteral("2010"), zf, R()), money("50"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_UCHWALY=:U"), {{"U", w}}), 0);
    EXPECT_EQ(other(QStringLiteral("SELECT DATAH_DO FROM PB_ZADANIA WHERE ID_ZADANIA=:Z AND ID_ZHIST=1"), {{"Z", t1}}).toDate(), QDate(2080, 12, 31));
    EXPECT_EQ(requestRow(w).section('/', 0, 1), QStringLiteral("1/-"));
    // The same at exclusion, and a plan row gone meanwhile is a failure, not a skip.
    m.beforeItem = nullptr;
    // A complete inclusion is needed first, so that the exclusion below has something to take
    // back.
    ASSERT_TRUE(run(m, A::Include, w));
    m.beforeItem = [](int i) {
        if (i == 1) throw std::runtime_error("injected");
    };
    EXPECT_FALSE(run(m, A::Exclude, w));
    EXPECT_EQ(dialogs.texts().last(), kExcludeFailed);
    // The failed exclusion must leave the included amount of 150, not the 50 that the first item
    // would have restored.
    EXPECT_EQ(amount(t1, QStringLiteral("2010"), zf, R()), money("150"));
    m.beforeItem = nullptr;
    auto desk2 = desk();
    // A second connection deletes and commits the plan row, so exclusion looks for an amount that
    // is no longer there.
    desk2->execute(QStringLiteral("DELETE FROM PB_ZADANIA_K WHERE ID_ZADANIA=:Z"), {{"Z", t1}});
    desk2->commit();
    EXPECT_FALSE(run(m, A::Exclude, w));
    EXPECT_EQ(dialogs.texts().last(), kExcludeFailed);
    // The request stays included and its copied version stays too; carrying on without the row
    // would leave the request open while its financing was never taken back.
    EXPECT_EQ(requestRow(w).section('/', 0, 0), QStringLiteral("9"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_UCHWALY=:U"), {{"U", w}}), 1);
}

TEST_F(WnioskiWorkflow, AnotherDeskHoldingOrChangingTheRequest)
{
    const int w = request(QStringLiteral("W1"), 1, true);
    TdtmWnioskiWPI& m = open();
    ASSERT_TRUE(m.qryWnioskiWPI.Locate(QStringLiteral("ID_WNIOSKU"), w));
    auto desk2 = desk();
    // The update is left uncommitted on purpose: the open transaction keeps the row locked for the
    // module.
    desk2->execute(QStringLiteral("UPDATE PB_WNIOSKI_WPI SET UWAGI = 'x' WHERE ID_WNIOSKU=:W"), {{"W", w}});
    EXPECT_FALSE(run(m, A::Include, w));
    EXPECT_EQ(dialogs.texts().last(), db::kLockConflictMessage);
    // Rolling back releases the lock and drops the change, so the next part starts with the
    // request as it was.
    desk2->rollback();
    EXPECT_EQ(requestRow(w).section('/', 0, 0), QStringLiteral("1"));
    // Another desk included it meanwhile: refused with the "changed" text, nothing written.
    m.qryWnioskiWPI.Locate(QStringLiteral("ID_WNIOSKU"), w);
    // This change is committed, so there is no lock to run into; the module has to notice that the
    // row differs from what its list shows.
    desk2->execute(QStringLiteral("UPDATE PB_WNIOSKI_WPI SET STATUS = 9, ID_UCHWALY = :U WHERE ID_WNIOSKU=:W"), {{"W", w}, {"U", R()}});
    desk2->commit();
    dialogs.clear();
    dialogs.answer(ui::Button::Yes);
    m.qryWnioskiWPI.Locate(QStringLiteral("ID_WNIOSKU"), w);  // the list still shows it approved
    // Rejection looks enabled from the stale list, since the request was approved and open when
    // read. It has to be refused by checking the row again at the time of writing.
    EXPECT_FALSE(m.Run(A::Reject, w));
    EXPECT_EQ(dialogs.texts().last(), kRequestChanged);
    // The status is the 9 written by the other desk, not the 11 a rejection would have set.
    EXPECT_EQ(requestRow(w).section('/', 0, 0), QStringLiteral("9"));
}

}  // namespace
}  // namespace tarvo::multiyear
