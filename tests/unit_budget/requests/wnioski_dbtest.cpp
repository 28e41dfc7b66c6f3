// The request commands, the merge of requests into the unit's plan versions and the approval of
// task changes, on the unit plan seed. The unit without anything of its own (unitEmpty) gets the
// versions and requests each test needs, so every figure is the test's own.
#include "unit_budget/BudzetJFixture.h"

#include "support/QuietUpgradeUi.h"

#include "core/upgrade/SchemaUpgrade.h"
#include "dictionaries/tasks/ZadaniaRules.h"
#include "platform/db/Connection.h"

#include <QRegularExpression>

using namespace tarvo;
using namespace tarvo::test;
using unit_budget::TCommandResult;
using ui::Button;

namespace {

// The budget year as text, shared by the plan versions, requests and financing rows that the
// helpers seed.
const QString k2011 = QStringLiteral("2011");

}  // namespace

// Base of the request tests. The helpers first seed rows through seed(), then openOn() closes that
// attachment and opens the module, and the read helpers look at committed data. Commands run on
// the module's current rows, so a test seeds first, opens next and runs its commands last.
class WnioskiDb : public BudzetJFixture {
protected:
    int unit() const { return plan.unitEmpty; }

    // Adds a plan version of the unit under the resolution plan.project. The tests use status 1
    // for a working version, 0 for a final one and 10 for an archived one; the merge skips the
    // last.
    int planVersion(int wersja, int status)
    {
        PlanVersionSpec v;
        v.idJb = unit();
        v.rok = k2011;
        v.status = status;
        v.wersja = wersja;
        v.idUchwaly = plan.project;
        return AddPlanVersion(seed(), v);
    }
    // By default the request is open (status 1), approved and tied to no resolution, so it can be
    // included at once. Without approval the date DATAZATW is left unset, and that date is what
    // the approval writes.
    int request(const QString& nr, int status = 1, bool approved = true, int idUchwaly = 0)
    {
        RequestSpec r;
        r.idJb = unit();
        r.rokb = k2011;
        r.nr = nr;
        r.status = status;
        r.dataW = QDate(2011, 1, 10);
        r.idUchwaly = idUchwaly;
        if (approved) r.dataZatw = QDate(2011, 1, 12);
        return AddRequest(seed(), r);
    }
    // A request version has the same shape as a plan version but lives in PB_WNIOSEK_J, where
    // ID_UCHWALY holds the id of the request and not of a resolution.
    int requestVersion(int idWniosku, int status = 0, int wersja = 1)
    {
        PlanVersionSpec v;
        v.idJb = unit();
        v.rok = k2011;
        v.status = status;
        v.wersja = wersja;
        v.idUchwaly = idWniosku;
        return AddPlanVersion(seed(), v, QStringLiteral("PB_WNIOSEK_J"));
    }
    // Returns the IDD of the new position, which financing rows and remarks refer to. The request
    // flag only chooses the table; the columns filled are the same for plans and requests.
    int position(int idSpraw, const char* dzial, const char* rozdzial, const char* par, double value, const char* flow = "W",
                 bool request = false)
    {
        PositionSpec p;
        p.idSpraw = idSpraw;
        p.dzial = QLatin1String(dzial);
        p.rozdzial = QLatin1String(rozdzial);
        p.par = QLatin1String(par);
        p.wartosc = value;
        p.przeplyw = QLatin1String(flow);
        p.statKontr = QStringLiteral("N");
        return AddPosition(seed(), p, request ? QStringLiteral("PB_WNIOSEK_J_POZ") : QStringLiteral("PB_BUDZET_J_POZ"));
    }
    int requestPosition(int idSpraw, const char* dzial, const char* rozdzial, const char* par, double value, const char* flow = "W")
    {
        return position(idSpraw, dzial, rozdzial, par, value, flow, true);
    }
    // Adds a financing row to the position idd. Plan and request positions keep these rows in the
    // same table, PB_ZADANIA_K, tied by IDD.
    void source(int idd, int idZf, double kwota) { AddPositionSource(seed(), {idd, 0, idZf, kwota, k2011, 0}); }

    // Opens the requests page on the unit and puts the module on the request and its version.
    void openOn(int idWniosku, int idSpraw)
    {
        seed().close();
        open(plan.project, unit_budget::bmWnioski, unit());
        // A fatal failure inside open() only returns from open(), so it has to be asked for here
        // before the module is used.
        ASSERT_FALSE(HasFatalFailure());
        // The commands take no id and work on the current row, so these two moves decide which
        // request and version the test acts on.
        ASSERT_TRUE(m().qryWnioski.Locate(QStringLiteral("ID_WNIOSKU"), QVariant(idWniosku)));
        ASSERT_TRUE(m().qryBudzetJ.Locate(QStringLiteral("IDSPRAW"), QVariant(idSpraw)));
    }

    // Every plan position of the unit with its financing rows, as committed.
    QStringList planSnapshot()
    {
        // A separate attachment sees only what is committed, so changes the module has pending do
        // not appear in the snapshot.
        auto other = desk();
        QStringList rows;
        // Each row starts with the version number, which lets a test filter the snapshot by
        // version. The financing rows are folded into one column as id=amount pairs, and the
        // ordering by classification keeps two snapshots comparable line by line.
        db::Statement s(*other, QStringLiteral(
                                    "select b.WERSJA, p.DZIAL, p.ROZDZIAL, p.PAR, p.PRZEPLYW, p.WARTOSC,"
                                    " (select list(z.ID_ZF || '=' || z.KWOTA, ';') from PB_ZADANIA_K z where z.IDD = p.IDD)"
                                    " from PB_BUDZET_J_POZ p join PB_BUDZET_J b on b.IDSPRAW = p.IDSPRAW"
                                    " where b.ID_JB = :J order by 1, 2, 3, 4, 5"));
        s.bind(QStringLiteral("J"), unit());
        s.execute();
        while (s.next()) {
            QStringList cols;
            // Column 5 is the amount and is written with four decimals, so 0.30000000000000004 and
            // 0.3 both read 0.3000. The other columns are trimmed because fixed-width text comes
            // back padded.
            for (int i = 0; i < 7; ++i)
                cols << (i == 5 ? QString::number(s.value(i).toDouble(), 'f', 4) : s.value(i).toString().trimmed());
            rows << cols.join(QLatin1Char(' '));
        }
        s.close();
        other->close();
        return rows;
    }
    // With no matching position the sum is null and becomes 0, so this cannot tell a missing
    // position from one that stands at 0. Use positions() for that.
    double amount(int idSpraw, const char* dzial, const char* flow = "W")
    {
        return committed(QStringLiteral("select sum(WARTOSC) from PB_BUDZET_J_POZ where IDSPRAW = :S and DZIAL = :D and PRZEPLYW = :F"),
                         {{QStringLiteral("S"), idSpraw}, {QStringLiteral("D"), QLatin1String(dzial)}, {QStringLiteral("F"), QLatin1String(flow)}})
            .toDouble();
    }
    int positions(int idSpraw, const char* dzial)
    {
        return count(QStringLiteral("select count(*) from PB_BUDZET_J_POZ where IDSPRAW = :S and DZIAL = :D"),
                     {{QStringLiteral("S"), idSpraw}, {QStringLiteral("D"), QLatin1String(dzial)}});
    }
    // count() returns the integer a query yields, so it serves here to read a single status as
    // well as to count rows.
    int requestStatus(int id)
    {
        return count(QStringLiteral("select STATUS from PB_WNIOSKI where ID_WNIOSKU = :W"), {{QStringLiteral("W"), id}});
    }
    int requestVersionStatus(int idSpraw)
    {
        return count(QStringLiteral("select STATUS from PB_WNIOSEK_J where IDSPRAW = :S"), {{QStringLiteral("S"), idSpraw}});
    }
    // The answer is queued before the command runs, because the question is asked while it is
    // running.
    TCommandResult include()
    {
        dialogs.answer(Button::Yes);
        return m().CmdIncludeWniosek();
    }
    TCommandResult exclude()
    {
        dialogs.answer(Button::Yes);
        return m().CmdExcludeWniosek();
    }
    std::string shown() { return dialogs.texts().join(QLatin1Char('|')).toStdString(); }
};

// ---- Include and remove ----

class WnioskiMergeDb : public WnioskiDb {
protected:
    // Each plan version gets 600 with 0.1 and 801 with 0.2. The request adds 0.2 and 0.3333 to
    // those and brings three positions the plans lack, so including it must give 0.3, 0.5333,
    // -150, 0.3 and 0.1. Removing it has to undo both kinds of change, the added amounts and the
    // inserted positions.
    void SetUp() override
    {
        working = planVersion(1, 1);
        final_ = planVersion(2, 0);
        archived = planVersion(3, 10);
        for (const int v : {working, final_, archived}) {
            const int x = position(v, "600", "60016", "430", 0.1);
            source(x, plan.sourceBudget, 0.1);
            position(v, "801", "80101", "421", 0.2);
        }
        req = request(QStringLiteral("W/7/2011"));
        reqV = requestVersion(req);
        const int rx = requestPosition(reqV, "600", "60016", "430", 0.2);
        source(rx, plan.sourceBudget, 0.2);
        // Uses all four decimal places, so rounding to fewer on the way in or out would show in
        // the sums.
        requestPosition(reqV, "801", "80101", "421", 0.3333);
        requestPosition(reqV, "750", "75023", "421", -150);  // not in the plan
        requestPosition(reqV, "852", "85219", "302", 0.3);   // not in the plan, no sources
        const int rs = requestPosition(reqV, "900", "90001", "430", 0.1);  // not in the plan, with a source
        source(rs, plan.sourceUe, 0.1);
    }
    int working = 0, final_ = 0, archived = 0, req = 0, reqV = 0;
};

// The round trip of a request. Including it adds the amounts to the working and final versions,
// and removing it must bring back the same snapshot, financing rows included, and not merely the
// same totals.
TEST_F(WnioskiMergeDb, IncludeThenRemoveRestoresEveryAmountExactly)
{
    const QStringList before = planSnapshot();
    openOn(req, reqV);
    ASSERT_EQ(include(), TCommandResult::Done) << shown();
    EXPECT_EQ(requestStatus(req), 9);
    EXPECT_EQ(requestVersionStatus(reqV), 9);
    for (const int v : {working, final_}) {
        EXPECT_DOUBLE_EQ(amount(v, "600"), 0.3);
        EXPECT_DOUBLE_EQ(amount(v, "801"), 0.5333);
        EXPECT_DOUBLE_EQ(amount(v, "750"), -150);
        EXPECT_DOUBLE_EQ(amount(v, "852"), 0.3);
        EXPECT_DOUBLE_EQ(amount(v, "900"), 0.1);
    }
    // The request's source is the one the plan position already has, so the amounts meet in one
    // financing row: 0.1 + 0.2 = 0.3. A second row beside the first would leave 0.1 or 0.2 here.
    EXPECT_DOUBLE_EQ(committed(QStringLiteral("select z.KWOTA from PB_ZADANIA_K z join PB_BUDZET_J_POZ p on p.IDD = z.IDD"
                                              " where p.IDSPRAW = :S and p.DZIAL = '600'"),
                               {{QStringLiteral("S"), working}})
                         .toDouble(),
                     0.3);
    // The archived version is never touched.
    EXPECT_EQ(positions(archived, "750"), 0);
    EXPECT_DOUBLE_EQ(amount(archived, "600"), 0.1);

    // Removal works on the current row, so the request is located again after the include.
    ASSERT_TRUE(m().qryWnioski.Locate(QStringLiteral("ID_WNIOSKU"), QVariant(req)));
    ASSERT_EQ(exclude(), TCommandResult::Done) << shown();
    // Equality also means that 750, 852 and 900, which the include had inserted, are gone and not
    // left at 0.
    EXPECT_EQ(planSnapshot(), before);
    EXPECT_EQ(requestStatus(req), 1);
    EXPECT_EQ(requestVersionStatus(reqV), 0);
    // Including ties the request to the resolution; removing it must clear that link as well as
    // the status.
    EXPECT_TRUE(committed(QStringLiteral("select ID_UCHWALY from PB_WNIOSKI where ID_WNIOSKU = :W"), {{QStringLiteral("W"), req}})
                    .isNull());
}

TEST_F(WnioskiMergeDb, InjectedFailureAtTheLastMergeStepChangesNothing)
{
    const QStringList before = planSnapshot();
    openOn(req, reqV);
    // The failure comes at step 10, the last one, so the earlier merges have already been made and
    // only a complete rollback gives the old snapshot.
    m().FailMergeAtPosition = 2 * 5;  // two plan versions, five request positions
    EXPECT_EQ(include(), TCommandResult::Failed);
    EXPECT_TRUE(dialogs.texts().contains(unit_budget::kIncludeFailed)) << shown();
    EXPECT_EQ(planSnapshot(), before);
    EXPECT_EQ(requestStatus(req), 1);
    EXPECT_EQ(requestVersionStatus(reqV), 0);

    // Zero turns the injected failure off. The second include must then work on the same module,
    // and it would reach 0.5 instead of 0.3 in 600 if the failed attempt had left its 0.2 behind.
    m().FailMergeAtPosition = 0;
    ASSERT_EQ(include(), TCommandResult::Done) << shown();
    EXPECT_DOUBLE_EQ(amount(working, "600"), 0.3);
    EXPECT_DOUBLE_EQ(amount(final_, "801"), 0.5333);
}

TEST_F(WnioskiMergeDb, FailureAfterTheMergeLeavesRequestAndPlansAsTheyWere)
{
    const QStringList before = planSnapshot();
    openOn(req, reqV);
    // Here all the positions are merged before the failure, so the step after the merge must
    // belong to the same transaction for the plans to come back unchanged.
    m().FailAfterMerge = true;
    EXPECT_EQ(include(), TCommandResult::Failed);
    EXPECT_EQ(planSnapshot(), before);
    EXPECT_EQ(requestStatus(req), 1);
}

TEST_F(WnioskiMergeDb, LockedPlanPositionFailsTheIncludeAndChangesNothing)
{
    const QStringList before = planSnapshot();
    openOn(req, reqV);
    auto other = db.connect();
    // Setting the amount to itself changes no data, but the uncommitted update holds the row until
    // the rollback. The include meets that lock in the final version and has to give up as a
    // whole.
    other->execute(QStringLiteral("update PB_BUDZET_J_POZ set WARTOSC = WARTOSC where IDSPRAW = :S and DZIAL = '801'"),
                   {{QStringLiteral("S"), final_}});
    EXPECT_EQ(include(), TCommandResult::Failed);
    EXPECT_TRUE(dialogs.texts().contains(unit_budget::kIncludeFailed)) << shown();
    // The other desk lets go before the snapshot is read, and since it rolls back, any difference
    // could only come from the include.
    other->rollback();
    other->close();
    EXPECT_EQ(planSnapshot(), before);
    EXPECT_EQ(requestStatus(req), 1);
}

// Two desks, on the embedded engine and through the test run's server: the other desk adopts the
// resolution after this desk read it. The inclusion reads the resolution again under lock and is
// refused with the message, the plans and the request as they were; an adoption not committed yet
// holds the resolution and the inclusion fails, changing nothing.
class WnioskiMergeDesks : public WnioskiMergeDb, public ::testing::WithParamInterface<DeskLink> {
protected:
    // The skip comes before the base SetUp(), so nothing is seeded when there is no server. A skip
    // in SetUp() also keeps the test body from running.
    void SetUp() override
    {
        if (GetParam() == DeskLink::Server && !throughServer()) GTEST_SKIP() << kNoServer;
        WnioskiMergeDb::SetUp();
    }
};

// Names each run after its kind of link instead of by its index.
INSTANTIATE_TEST_SUITE_P(Desks, WnioskiMergeDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return DeskLinkName(info.param); });

TEST_P(WnioskiMergeDesks, AnInclusionUnderAResolutionTheOtherDeskAdoptedIsRefused)
{
    openOn(req, reqV);  // the seeding attachment closes first: through the server every one goes that way
    const QStringList before = planSnapshot();
    // The uncommitted pass must come first: its rollback leaves the resolution open for the second
    // pass, while a committed adoption would stay in the database and refuse both.
    for (const bool commits : {false, true}) {
        SCOPED_TRACE(commits ? "committed" : "uncommitted");
        auto other = desk();
        other->execute(QStringLiteral("update PB_UCHWALY_N set STATUS = 9 where ID_UCHWALY = :U"), {{QStringLiteral("U"), plan.project}});
        if (commits) other->commit();
        // Cleared before include() queues its answer, so the last text read below belongs to this
        // pass.
        dialogs.clear();
        // The two outcomes differ by what the locked read meets. An uncommitted update blocks it
        // and the command fails, while a committed one lets it read status 9 and refuse with a
        // reason.
        EXPECT_EQ(include(), commits ? TCommandResult::Refused : TCommandResult::Failed);
        // On the committed pass there is nothing left to undo; on the other pass this frees the
        // resolution.
        other->rollback();
        other->close();
        // value() gives an empty string for an index outside the list, so a missing dialog fails
        // the comparison instead of crashing.
        EXPECT_EQ(dialogs.texts().value(dialogs.texts().size() - 1), commits ? unit_budget::kResolutionClosed : unit_budget::kIncludeFailed)
            << shown();
        EXPECT_EQ(planSnapshot(), before);
        EXPECT_EQ(requestStatus(req), 1);
        EXPECT_EQ(requestVersionStatus(reqV), 0);
        ASSERT_TRUE(m().qryWnioski.Locate(QStringLiteral("ID_WNIOSKU"), QVariant(req)));
    }
}

// Another desk empties the working version between include and remove. The removal still subtracts
// the request, and where it finds no position it inserts one with the negated amount.
TEST_F(WnioskiMergeDb, RemoveWithMissingPositionsInsertsNegatives)
{
    openOn(req, reqV);
    ASSERT_EQ(include(), TCommandResult::Done) << shown();
    {
        auto other = db.connect();
        // The financing rows go first, because they are found through the positions that the next
        // statement deletes.
        other->execute(QStringLiteral("delete from PB_ZADANIA_K where IDD in (select IDD from PB_BUDZET_J_POZ where IDSPRAW = :S)"),
                       {{QStringLiteral("S"), working}});
        other->execute(QStringLiteral("delete from PB_BUDZET_J_POZ where IDSPRAW = :S"), {{QStringLiteral("S"), working}});
        other->commit();
        other->close();
    }
    ASSERT_TRUE(m().qryWnioski.Locate(QStringLiteral("ID_WNIOSKU"), QVariant(req)));
    ASSERT_EQ(exclude(), TCommandResult::Done) << shown();
    // With nothing to subtract from, each amount is the request's with its sign turned: 0.3333
    // gives -0.3333, -150 gives 150 and 0.2 gives -0.2.
    EXPECT_DOUBLE_EQ(amount(working, "801"), -0.3333);
    EXPECT_DOUBLE_EQ(amount(working, "750"), 150);
    EXPECT_DOUBLE_EQ(amount(working, "600"), -0.2);
}

// A rejection sets status 11 on the request and on its version but makes no merge. Because the
// approval survives it, the request can then be included directly.
TEST_F(WnioskiMergeDb, RejectLeavesThePlansUntouched)
{
    const QStringList before = planSnapshot();
    openOn(req, reqV);
    dialogs.answer(Button::Yes);
    ASSERT_EQ(m().CmdRejectWniosek(), TCommandResult::Done) << shown();
    EXPECT_EQ(requestStatus(req), 11);
    EXPECT_EQ(requestVersionStatus(reqV), 11);
    EXPECT_EQ(planSnapshot(), before);
    // Rejected but approved: including is still allowed and makes it 9.
    ASSERT_TRUE(m().qryWnioski.Locate(QStringLiteral("ID_WNIOSKU"), QVariant(req)));
    ASSERT_EQ(include(), TCommandResult::Done) << shown();
    EXPECT_EQ(requestStatus(req), 9);
}

TEST_F(WnioskiMergeDb, LaterPlanVersionReceivesOnlyTheIncludedRequestVersion)
{
    openOn(req, reqV);
    ASSERT_EQ(include(), TCommandResult::Done) << shown();
    m().Window.mode = unit_budget::bmPlans;
    int fresh = 0;
    {
        auto other = db.connect();
        // The row is inserted with 0 as its key and the id it was really given comes back through
        // returning.
        fresh = other->scalar(QStringLiteral("insert into PB_BUDZET_J (IDSPRAW, ID_JB, ROK, STATUS, WERSJA, ID_UCHWALY)"
                                             " values (0, :J, '2011', 1, 5, :U) returning IDSPRAW"),
                              {{QStringLiteral("J"), unit()}, {QStringLiteral("U"), plan.project}})
                    .toInt();
        other->commit();
        other->close();
    }
    m().AddIncludedWnioskiToPlan(fresh);
    // The new version starts empty, so it holds the request's amounts alone: 0.3333 and not the
    // 0.5333 of the versions that had 0.2 of their own.
    EXPECT_DOUBLE_EQ(amount(fresh, "801"), 0.3333);
    EXPECT_DOUBLE_EQ(amount(fresh, "750"), -150);
    EXPECT_EQ(positions(fresh, "600"), 1);
}

// The whole life of a copied request: copied from an included one, approved, included into both open
// plan versions, removed again; every amount of the plan ends where it started.
TEST_F(WnioskiMergeDb, CopiedRequestApprovedIncludedAndRemovedLeavesThePlanAsItWas)
{
    const QStringList before = planSnapshot();
    openOn(req, reqV);
    // The second argument asks for a copy of the current request, with its positions, under the
    // new number.
    ASSERT_EQ(m().CmdNewWniosek(QStringLiteral("W/8/2011"), true), TCommandResult::Done) << shown();
    const int copy = count(QStringLiteral("select ID_WNIOSKU from PB_WNIOSKI where NR_W = 'W/8/2011'"));
    ASSERT_NE(copy, 0);
    // The module now stands on the copy, so the approval and the include below act on it without
    // another Locate().
    ASSERT_EQ(m().CurrentWniosek(), copy);
    EXPECT_EQ(requestStatus(copy), 1);
    EXPECT_EQ(planSnapshot(), before);  // a copy touches no plan

    dialogs.answer(Button::Yes);
    ASSERT_EQ(m().CmdApproveWniosek(), TCommandResult::Done) << shown();
    ASSERT_EQ(include(), TCommandResult::Done) << shown();
    const int copyV = count(QStringLiteral("select IDSPRAW from PB_WNIOSEK_J where ID_UCHWALY = :W"), {{QStringLiteral("W"), copy}});
    EXPECT_EQ(requestStatus(copy), 9);
    EXPECT_EQ(requestVersionStatus(copyV), 9);
    EXPECT_EQ(requestStatus(req), 1);  // the original stays where it was
    // Only the copy is merged here. If the original were counted as well, 600 would read 0.5
    // instead of 0.3.
    for (const int v : {working, final_}) {
        EXPECT_DOUBLE_EQ(amount(v, "600"), 0.3);
        EXPECT_DOUBLE_EQ(amount(v, "801"), 0.5333);
        EXPECT_DOUBLE_EQ(amount(v, "750"), -150);
        EXPECT_DOUBLE_EQ(amount(v, "900"), 0.1);
    }
    EXPECT_EQ(positions(archived, "750"), 0);

    ASSERT_TRUE(m().qryWnioski.Locate(QStringLiteral("ID_WNIOSKU"), QVariant(copy)));
    ASSERT_EQ(exclude(), TCommandResult::Done) << shown();
    EXPECT_EQ(planSnapshot(), before);
    EXPECT_EQ(requestStatus(copy), 1);
    EXPECT_EQ(requestVersionStatus(copyV), 0);
}

// A database from before the plan versions kept which requests they carry: its included request
// counts as carried by every version of its unit and resolution that is not archived (what taking
// a request back subtracted from until then), and taking it back after the upgrade subtracts it
// from exactly those; a version made after the upgrade without the request is left alone.
TEST_F(WnioskiMergeDb, AnUpgradedDatabaseTakesBackARequestIncludedBeforeTheUpgrade)
{
    const QStringList before = planSnapshot();
    openOn(req, reqV);
    ASSERT_EQ(include(), TCommandResult::Done) << shown();
    while (unit_budget::dtmBudzetJ()) unit_budget::TdtmBudzetJ::ReleaseInstance();
    // The module and the main data module are let go before the table is dropped, so that their
    // attachments do not keep it in use.
    dm.reset();
    {
        // The database as it stood before: no carried requests kept, the schema one step back.
        auto c = db.connect();
        // The delete is committed on its own, so the drop that follows starts with no pending
        // changes on that table.
        c->execute(QStringLiteral("delete from PB_BUDZET_J_WN_POZ"));
        c->commit();
        c->execute(QStringLiteral("drop table PB_BUDZET_J_WN_POZ"));
        c->commit();
        // The rights the later step added, which would show the schema past that step.
        c->execute(QStringLiteral("delete from S_SEC_MENU where ID_MENU in (13500, 13600, 13700, 13800, 13900, 13950)"));
        // The stored schema version is what makes the upgrade start again: from 0.996 the first
        // step to run must be 0.997, as checked below.
        c->execute(QStringLiteral("update CONF set PARSTR = '0.996' where KOD = 'VerDB'"));
        c->commit();
        QuietUpgradeUi ui;
        const core::UpgradeResult r = core::UpgradeSchema(*c, ui);
        EXPECT_TRUE(r.ok()) << r.errorText.toStdString();
        EXPECT_EQ(r.ran.value(0), QStringLiteral("0.997"));
        c->close();
    }
    // Carried: each request position (not a task marker) of the included request's versions that
    // are not archived, by each of the unit's versions of the resolution that is not archived.
    const QString carriedByHand = QStringLiteral(
        "select count(*) from PB_WNIOSEK_J_POZ p join PB_WNIOSEK_J w on w.IDSPRAW = p.IDSPRAW join PB_WNIOSKI wn on wn.ID_WNIOSKU = w.ID_UCHWALY"
        " join PB_BUDZET_J bj on bj.ID_JB = wn.ID_JB and bj.ID_UCHWALY = wn.ID_UCHWALY"
        " where wn.ID_WNIOSKU = :R and w.STATUS <> 10 and p.PRZEPLYW <> 'Z' and bj.STATUS <> 10");
    const QVariantMap r{{QStringLiteral("R"), req}};
    // The rows the upgrade filled in are compared with a count made straight from the requests and
    // plan versions.
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_BUDZET_J_WN_POZ c join PB_BUDZET_J bj on bj.IDSPRAW = c.IDSPRAW"
                                   " where bj.ID_JB = :J"),
                    {{QStringLiteral("J"), unit()}}),
              count(carriedByHand, r));
    // Pins the figure to 10, because the comparison above would also hold if both counts were 0.
    EXPECT_EQ(count(carriedByHand, r), 2 * 5);  // the working and the final version, five positions each
    // A version made after the upgrade without the request, with a position of its own.
    const int later = planVersion(4, 1);
    // The position has the same classification as one in the request, so a wrong subtraction would
    // show as 7 - 0.3333 = 6.6667.
    position(later, "801", "80101", "421", 7);
    // Snapshot rows begin with the version number and a space, so the pattern keeps just version
    // 4.
    const QStringList laterBefore = planSnapshot().filter(QRegularExpression(QStringLiteral("^4 ")));
    openOn(req, reqV);
    ASSERT_EQ(exclude(), TCommandResult::Done) << shown();
    EXPECT_EQ(planSnapshot().filter(QRegularExpression(QStringLiteral("^4 "))), laterBefore);
    EXPECT_EQ(planSnapshot().filter(QRegularExpression(QStringLiteral("^[123] "))), before);
    // Taking the request back must also delete the rows saying that the plan versions carry it, or
    // a later removal would have something to subtract again.
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_BUDZET_J_WN_POZ c join PB_BUDZET_J bj on bj.IDSPRAW = c.IDSPRAW"
                                   " where bj.ID_JB = :J"),
                    {{QStringLiteral("J"), unit()}}),
              0);
}

// ---- The merge arithmetic and key ----

class WnioskiKeyDb : public WnioskiDb {};

// Subtracts two request positions directly, without the include or remove command around them, to
// see when a position that reaches zero is deleted and when it is kept.
TEST_F(WnioskiKeyDb, ExactZeroInFourPlacesDeletesThePosition)
{
    const int v = planVersion(1, 1);
    // Taking 0.3 from this leaves about 0.00000000000000006 in double, which is not zero until it
    // is rounded to four places.
    const int p = position(v, "600", "60016", "430", 0.1 + 0.2);  // 0.30000000000000004 in double
    const int withSources = position(v, "801", "80101", "421", 0.3);
    // The request position subtracted from this one has no sources, so this financing row is left
    // over and the plan position must not be deleted from under it.
    source(withSources, plan.sourceBudget, 5);
    const int req = request(QStringLiteral("W/8/2011"));
    const int reqV = requestVersion(req);
    const int q = requestPosition(reqV, "600", "60016", "430", 0.3);
    const int q2 = requestPosition(reqV, "801", "80101", "421", 0.3);
    openOn(req, reqV);
    // The -1 is the sign of the merge: the request's amount is taken away from the plan instead of
    // added.
    m().MergeWniosekPosition(v, -1, q);
    m().MergeWniosekPosition(v, -1, q2);
    // No command is running that would commit, and the checks below read committed data.
    m().DB().commit();
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_BUDZET_J_POZ where IDD = :I"), {{QStringLiteral("I"), p}}), 0);
    // A position that keeps financing rows stays, at 0.
    EXPECT_EQ(positions(v, "801"), 1);
    EXPECT_DOUBLE_EQ(amount(v, "801"), 0);
}

// Both positions share one classification and differ only in the flow, D against S. The flow is
// part of the merge key, so the include makes a second position; without it the D position would
// become 150.
TEST_F(WnioskiKeyDb, IncomeFlowsOfOneClassificationStayApart)
{
    const int v = planVersion(1, 1);
    position(v, "756", "75621", "001", 100, "D");
    const int req = request(QStringLiteral("W/9/2011"));
    const int reqV = requestVersion(req);
    const int q = requestPosition(reqV, "756", "75621", "001", 50, "S");
    openOn(req, reqV);
    // Zero means that the plan version has no position matching the request's.
    EXPECT_EQ(m().LocatePlanPosition(v, q), 0);
    ASSERT_EQ(include(), TCommandResult::Done) << shown();
    EXPECT_DOUBLE_EQ(amount(v, "756", "D"), 100);
    EXPECT_DOUBLE_EQ(amount(v, "756", "S"), 50);
}

// The unit's only version is archived, so there is nothing to merge into. The include makes
// version 4, the next after 3, and starts it empty: it holds 12.5 and not 19.5.
TEST_F(WnioskiKeyDb, IncludeWithoutPlanVersionCreatesTheNextAfterArchived)
{
    const int archived = planVersion(3, 10);
    position(archived, "600", "60016", "430", 7);
    const int req = request(QStringLiteral("W/10/2011"));
    const int reqV = requestVersion(req);
    requestPosition(reqV, "600", "60016", "430", 12.5);
    openOn(req, reqV);
    ASSERT_EQ(include(), TCommandResult::Done) << shown();
    const int created = count(QStringLiteral("select IDSPRAW from PB_BUDZET_J where ID_JB = :J and WERSJA = 4"), {{QStringLiteral("J"), unit()}});
    ASSERT_NE(created, 0);
    EXPECT_EQ(statusOf(created), 1);
    EXPECT_DOUBLE_EQ(amount(created, "600"), 12.5);
    EXPECT_DOUBLE_EQ(amount(archived, "600"), 7);
}

// ---- Request commands ----

TEST_F(WnioskiDb, RefusalsNameTheirReasonAndChangeNothing)
{
    const int open_ = request(QStringLiteral("W/11/2011"), 1, false);
    const int openV = requestVersion(open_);
    openOn(open_, openV);
    // No answer is queued, because these commands must refuse before they ask anything.
    EXPECT_EQ(m().CmdIncludeWniosek(), TCommandResult::Refused);
    EXPECT_EQ(m().CmdRejectWniosek(), TCommandResult::Refused);
    EXPECT_EQ(m().CmdVerifyWniosek(), TCommandResult::Refused);
    // Skipped is the silent outcome: the request was never included, so there is nothing to
    // remove. The exact list of texts below shows that no message was added for it.
    EXPECT_EQ(m().CmdExcludeWniosek(), TCommandResult::Skipped);
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("Wniosek nie jest zatwierdzony. Nie można go włączyć do uchwały."),
                                            QStringLiteral("Wniosek nie jest zatwierdzony. Nie można go odrzucić."),
                                            QStringLiteral("Wniosek nie jest jeszcze zatwierdzony.")}));
    EXPECT_EQ(requestStatus(open_), 1);
}

TEST_F(WnioskiDb, ApproveVerifyAndArchiveWriteTheirColumns)
{
    const int r = request(QStringLiteral("W/12/2011"), 1, false);
    const int rv = requestVersion(r);
    // A second version of the same request. Archiving has to reach it too, although the module
    // stands on the first one.
    const int rv2 = requestVersion(r, 1, 2);
    openOn(r, rv);
    dialogs.answer(Button::Yes);
    ASSERT_EQ(m().CmdApproveWniosek(), TCommandResult::Done) << shown();
    // The approval date goes to the request and to its current version, and the test's fixed clock
    // makes it predictable.
    EXPECT_EQ(committed(QStringLiteral("select DATAZATW from PB_WNIOSKI where ID_WNIOSKU = :W"), {{QStringLiteral("W"), r}}).toDate(),
              clock.date());
    EXPECT_EQ(committed(QStringLiteral("select DATAZATW from PB_WNIOSEK_J where IDSPRAW = :S"), {{QStringLiteral("S"), rv}}).toDate(),
              clock.date());
    EXPECT_EQ(committed(QStringLiteral("select LASTMODIFY from PB_WNIOSKI where ID_WNIOSKU = :W"), {{QStringLiteral("W"), r}}).toDateTime(),
              clock);
    dialogs.answer(Button::Yes);
    ASSERT_EQ(m().CmdVerifyWniosek(), TCommandResult::Done) << shown();
    EXPECT_EQ(committed(QStringLiteral("select DATAWERYF from PB_WNIOSKI where ID_WNIOSKU = :W"), {{QStringLiteral("W"), r}}).toDateTime(),
              clock);
    dialogs.answer(Button::Yes);
    ASSERT_EQ(m().CmdArchiveWniosek(), TCommandResult::Done) << shown();
    EXPECT_EQ(requestStatus(r), 10);
    EXPECT_EQ(requestVersionStatus(rv), 10);
    EXPECT_EQ(requestVersionStatus(rv2), 10);
}

TEST_F(WnioskiDb, EnterAtTheApprovalQuestionApprovesNothing)
{
    const int r = request(QStringLiteral("W/13/2011"), 1, false);
    // The argument is evaluated before the call, so the version is seeded before openOn() closes
    // the seed attachment.
    openOn(r, requestVersion(r));
    // Enter takes the default button of the question, so the test holds only as long as that
    // default is No.
    dialogs.pressEnter();
    EXPECT_EQ(m().CmdApproveWniosek(), TCommandResult::Cancelled) << shown();
    // Must stop the test when no dialog was shown, since back() on an empty list is undefined.
    ASSERT_FALSE(dialogs.shown().empty());
    EXPECT_EQ(dialogs.shown().back().defaultButton, Button::No);
    EXPECT_TRUE(committed(QStringLiteral("select DATAZATW from PB_WNIOSKI where ID_WNIOSKU = :W"), {{QStringLiteral("W"), r}}).isNull());
}

// The number is already taken within the same unit, and the count of requests afterwards shows
// that no row was created before the refusal.
TEST_F(WnioskiDb, NewRequestWithTakenNumberIsRefused)
{
    const int r = request(QStringLiteral("W/13/2011"));
    const int rv = requestVersion(r);
    openOn(r, rv);
    EXPECT_EQ(m().CmdNewWniosek(QStringLiteral("W/13/2011"), false), TCommandResult::Refused);
    EXPECT_TRUE(dialogs.texts().contains(QStringLiteral("Wniosek o tym numerze już istnieje w jednostce.")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_WNIOSKI where ID_JB = :J"), {{QStringLiteral("J"), unit()}}), 1);
}

// The copy gets new ids, so everything that points at a position or a version has to be moved to
// the new ones. The checks look rows up by the copy's own ids, where a row still pointing at the
// original would be missed.
TEST_F(WnioskiDb, CopiedRequestCarriesPositionsSourcesRemarksAndTaskProposals)
{
    const int r = request(QStringLiteral("W/14/2011"));
    const int rv = requestVersion(r);
    const int p1 = requestPosition(rv, "600", "60016", "430", 10.25);
    requestPosition(rv, "801", "80101", "421", -3);
    source(p1, plan.sourceBudget, 4.25);
    source(p1, plan.sourceUe, 6);
    // The three remarks hang at different depths: on the version, on a position, and on one
    // financing source of that position.
    AddRemark(seed(), {rv, QStringLiteral("PRZW"), QStringLiteral("W"), 0, 0, QStringLiteral("uzasadnienie")});
    AddRemark(seed(), {rv, QStringLiteral("POZW"), {}, p1, 0, QStringLiteral("uwaga do pozycji")});
    AddRemark(seed(), {rv, QStringLiteral("ZRFW"), {}, p1, plan.sourceUe, QStringLiteral("uwaga do źródła")});
    TaskSpec t;
    t.idJb = unit();
    t.kod = QStringLiteral("ZK1");
    t.idZhist = 1;
    const int task = AddTask(seed(), t);
    // The second row has the same task id and the next history number. The negative version id in
    // ID_UCHWALY marks it as a proposal of that request version.
    t.idZadania = task;
    t.idZhist = 2;
    t.idUchwaly = -rv;
    AddTask(seed(), t);
    openOn(r, rv);

    ASSERT_EQ(m().CmdNewWniosek(QStringLiteral("W/15/2011"), true), TCommandResult::Done) << shown();
    const int copy = count(QStringLiteral("select ID_WNIOSKU from PB_WNIOSKI where NR_W = 'W/15/2011'"));
    ASSERT_NE(copy, 0);
    EXPECT_EQ(m().CurrentWniosek(), copy);
    const int cv = count(QStringLiteral("select IDSPRAW from PB_WNIOSEK_J where ID_UCHWALY = :W"), {{QStringLiteral("W"), copy}});
    EXPECT_EQ(requestVersionStatus(cv), 0);
    EXPECT_EQ(requestStatus(copy), 1);
    // The amounts 10.25 and -3 add up to 7.25, so both positions arrived with their signs.
    EXPECT_DOUBLE_EQ(committed(QStringLiteral("select sum(WARTOSC) from PB_WNIOSEK_J_POZ where IDSPRAW = :S"), {{QStringLiteral("S"), cv}})
                         .toDouble(),
                     7.25);
    const int cp1 = count(QStringLiteral("select IDD from PB_WNIOSEK_J_POZ where IDSPRAW = :S and DZIAL = '600'"), {{QStringLiteral("S"), cv}});
    // The sources 4.25 and 6 cover the full 10.25 of the position.
    EXPECT_DOUBLE_EQ(committed(QStringLiteral("select sum(KWOTA) from PB_ZADANIA_K where IDD = :I"), {{QStringLiteral("I"), cp1}}).toDouble(),
                     10.25);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_UWAGI where IDSPRAW = :S and KOD = 'PRZW' and PRZEPLYW = 'W'"),
                    {{QStringLiteral("S"), cv}}),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_UWAGI where IDSPRAW = :S and KOD = 'POZW' and IDD = :I"),
                    {{QStringLiteral("S"), cv}, {QStringLiteral("I"), cp1}}),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_UWAGI where IDSPRAW = :S and KOD = 'ZRFW' and IDD = :I and ID_ZF = :Z"),
                    {{QStringLiteral("S"), cv}, {QStringLiteral("I"), cp1}, {QStringLiteral("Z"), plan.sourceUe}}),
              1);
    // History numbers 1 and 2 of the task are taken, so the copied proposal becomes 3 and carries
    // the negated id of the copy's version.
    EXPECT_EQ(count(QStringLiteral("select ID_ZHIST from PB_ZADANIA where ID_ZADANIA = :Z and ID_UCHWALY = :U"),
                    {{QStringLiteral("Z"), task}, {QStringLiteral("U"), -cv}}),
              3);
}

// ---- Task-change approval ----

class WnioskiTasksDb : public WnioskiDb {
protected:
    // The task has two history rows that follow each other, 2001 to 2009 and 2010 to 2080. A
    // proposal therefore has the second row as its predecessor, which an approval must close.
    void SetUp() override
    {
        req = request(QStringLiteral("W/20/2011"));
        reqV = requestVersion(req, 1);
        TaskSpec parentSpec;
        parentSpec.idJb = unit();
        parentSpec.kod = QStringLiteral("RODZIC");
        parent = AddTask(seed(), parentSpec);
        TaskSpec t;
        t.idJb = unit();
        t.kod = QStringLiteral("ZH");
        t.idZhist = 1;
        t.datahOd = QDate(2001, 1, 1);
        t.datahDo = QDate(2009, 12, 31);
        task = AddTask(seed(), t);
        t.idZadania = task;
        t.idZhist = 2;
        t.datahOd = QDate(2010, 1, 1);
        t.datahDo = QDate(2080, 12, 31);
        AddTask(seed(), t);
    }
    // Adds a proposal to the task, running from the given day to the same far end as the row
    // before it. It names a parent that the earlier rows were not given, so the approval must take
    // the parent from the proposal.
    void propose(const QDate& from, int h = 3)
    {
        TaskSpec t;
        t.idJb = unit();
        t.kod = QStringLiteral("ZH");
        t.idZadania = task;
        t.idZhist = h;
        t.datahOd = from;
        t.datahDo = QDate(2080, 12, 31);
        t.idUchwaly = -reqV;
        t.zadParent = parent;
        AddTask(seed(), t);
    }
    // A column name cannot be bound as a parameter, so it is put into the text and must come from
    // the test's own literals. A missing history row gives a null value, which tests use to see
    // that a row is gone.
    QVariant column(const char* name, int h)
    {
        return committed(QStringLiteral("select %1 from PB_ZADANIA where ID_ZADANIA = :Z and ID_ZHIST = :H").arg(QLatin1String(name)),
                         {{QStringLiteral("Z"), task}, {QStringLiteral("H"), h}});
    }
    int req = 0, reqV = 0, parent = 0, task = 0;
};

TEST_F(WnioskiTasksDb, ApprovalClosesThePredecessorAndKeepsTheParent)
{
    propose(QDate(2010, 3, 1));
    const QVariant endBefore = column("DATAH_DO", 2);
    openOn(req, reqV);
    // Zero asks for all the tasks proposed in this request version, and the result is the number
    // approved.
    EXPECT_EQ(m().ApproveZadania(reqV, 0), 1) << shown();
    // The predecessor ends the day before the proposal starts: 1 March 2010 gives 28 February. The
    // approved copy becomes history 4 with the positive version id.
    EXPECT_EQ(column("DATAH_DO", 2).toDate(), QDate(2010, 2, 28));
    EXPECT_EQ(column("ID_UCHWALY", 4).toInt(), reqV);
    EXPECT_EQ(column("ZAD_PARENT", 4).toInt(), parent);
    // The proposal itself stays as it was.
    EXPECT_EQ(column("ID_UCHWALY", 3).toInt(), -reqV);
    // Again: a newer row exists, nothing happens.
    EXPECT_EQ(m().ApproveZadania(reqV, 0), 0);
    // Histories 1 to 4: two original rows, the proposal and its approved copy. A repeated approval
    // adds no fifth.
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_ZADANIA where ID_ZADANIA = :Z"), {{QStringLiteral("Z"), task}}), 4);
    // Un-approving deletes the copy and gives the predecessor back the end it had before.
    m().UnapproveZadanie(reqV, task);
    EXPECT_TRUE(column("ID_ZHIST", 4).isNull());
    EXPECT_EQ(column("ID_UCHWALY", 3).toInt(), -reqV);
    EXPECT_EQ(column("DATAH_DO", 2), endBefore);
    // Approving it again closes the predecessor again.
    EXPECT_EQ(m().ApproveZadania(reqV, 0), 1) << shown();
    EXPECT_EQ(column("DATAH_DO", 2).toDate(), QDate(2010, 2, 28));
}

// The proposal starts on the same day as its predecessor, 1 January 2010. Closing the predecessor
// the day before would end it on 31 December 2009, before its own start, so the approval returns
// -1 and writes nothing.
TEST_F(WnioskiTasksDb, ApprovalStartingOnOrBeforeThePredecessorIsRefused)
{
    propose(QDate(2010, 1, 1));
    openOn(req, reqV);
    EXPECT_EQ(m().ApproveZadania(reqV, 0), -1);
    EXPECT_TRUE(dialogs.texts().contains(dictionaries::kVersionBeforePredecessor)) << shown();
    EXPECT_EQ(column("DATAH_DO", 2).toDate(), QDate(2080, 12, 31));
    EXPECT_TRUE(column("ID_ZHIST", 4).isNull());
}

TEST_F(WnioskiTasksDb, NewTaskProposalBecomesHistoryOne)
{
    TaskSpec t;
    t.idJb = unit();
    t.kod = QStringLiteral("NOWE");
    // History 0 is a task that exists only as a proposal. With no predecessor to close, its
    // approved copy becomes history 1.
    t.idZhist = 0;
    t.idUchwaly = -reqV;
    const int fresh = AddTask(seed(), t);
    openOn(req, reqV);
    // A task id instead of 0 limits the approval to that one task.
    EXPECT_EQ(m().ApproveZadania(reqV, fresh), 1) << shown();
    EXPECT_EQ(count(QStringLiteral("select ID_UCHWALY from PB_ZADANIA where ID_ZADANIA = :Z and ID_ZHIST = 1"),
                    {{QStringLiteral("Z"), fresh}}),
              reqV);
    // The other task was not asked for.
    EXPECT_EQ(column("DATAH_DO", 2).toDate(), QDate(2080, 12, 31));
}

TEST_F(WnioskiTasksDb, ApproveAllWithoutProposalsDoesNothing)
{
    openOn(req, reqV);
    EXPECT_EQ(m().ApproveZadania(reqV, 0), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_ZADANIA where ID_ZADANIA = :Z"), {{QStringLiteral("Z"), task}}), 2);
}

// A second task has its proposal in a request that is already included (status 9), and such a
// proposal no longer counts.
TEST_F(WnioskiTasksDb, RefusalQueryCountsOnlyOpenRequests)
{
    propose(QDate(2010, 3, 1));
    const int closed = request(QStringLiteral("W/21/2011"), 9, true, plan.project);
    const int closedV = requestVersion(closed, 9);
    TaskSpec t;
    t.idJb = unit();
    t.kod = QStringLiteral("INNE");
    const int other = AddTask(seed(), t);
    t.idZadania = other;
    t.idZhist = 2;
    t.idUchwaly = -closedV;
    AddTask(seed(), t);
    openOn(req, reqV);
    // The proposal is history 3, so it is newer than 2 but not newer than itself, which is why the
    // next check is false.
    EXPECT_TRUE(m().NewerTaskProposalExists(task, 2, unit()));
    EXPECT_FALSE(m().NewerTaskProposalExists(task, 3, unit()));
    EXPECT_FALSE(m().NewerTaskProposalExists(other, 1, unit()));
}

// Shows that the commands approve and withdraw the task changes along with the plan merge, without
// separate calls from the test.
TEST_F(WnioskiTasksDb, IncludeApprovesAndRemoveDeletesTheApprovals)
{
    propose(QDate(2010, 3, 1));
    const QVariant endBefore = column("DATAH_DO", 2);
    const int v = planVersion(1, 1);
    requestPosition(reqV, "600", "60016", "430", 5);
    openOn(req, reqV);
    ASSERT_EQ(include(), TCommandResult::Done) << shown();
    EXPECT_EQ(column("ID_UCHWALY", 4).toInt(), reqV);
    EXPECT_DOUBLE_EQ(amount(v, "600"), 5);
    ASSERT_TRUE(m().qryWnioski.Locate(QStringLiteral("ID_WNIOSKU"), QVariant(req)));
    ASSERT_EQ(exclude(), TCommandResult::Done) << shown();
    EXPECT_TRUE(column("ID_ZHIST", 4).isNull());
    // The plan version had no position of its own here, so 5 - 5 leaves zero without sources and
    // the position is deleted.
    EXPECT_EQ(positions(v, "600"), 0);
    // The task is valid after the proposal's start again through the version before it.
    EXPECT_EQ(column("DATAH_DO", 2), endBefore);
    // Takes the day after the proposal's start, 2 March 2010, and counts the rows valid on it,
    // leaving out proposals by their negative id. If the predecessor still ended on 28 February,
    // the task would have a gap and the count would be 0.
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_ZADANIA where ID_ZADANIA = :Z and ID_UCHWALY >= 0"
                                   " and DATEADD(1 DAY TO (select DATAH_OD from PB_ZADANIA where ID_ZADANIA = :Z and ID_ZHIST = 3))"
                                   " between DATAH_OD and DATAH_DO"),
                    {{QStringLiteral("Z"), task}}),
              1);
}
