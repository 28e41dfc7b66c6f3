// The requests module on a real database: the datasets of the two plan generations, new requests,
// the save of an item in each editing mode with its kind, the financing grid, deletes and the lock
// of another workstation.

#include "multiyear/requests/WnioskiFixture.h"

#include "support/Desks.h"

namespace tarvo::multiyear {
namespace {

using test_support::money;
using M = TItemEditMode;

// Plan rows that a test stores under adopted() are what the module reads as a task's existing
// plan. The tests then tell them apart from rows stored under the seeded resolution, which counts
// as plan once its STATUS is 9.
class Wnioski : public test_support::WnioskiFixture {
public:
    // An adopted budget resolution of the year, before the seeded current one.
    int adopted() { return uchwala({QStringLiteral("2010"), 9, QStringLiteral("PB"), 0, QDate(2010, 1, 2), 1, QStringLiteral("0/2010")}); }
};

// Both tasks and both resolutions exist before the first open, so each case also shows that the
// other generation's task is kept out: the list must hold exactly one id.
TEST_F(Wnioski, TheBudgetYearChoosesTasksAndResolutions)
{
    const int wpi = task(QStringLiteral("WPI1"));
    const int wpf = task(QStringLiteral("WPF1"), true);
    // open() looks this resolution up in qryUchwalyWPF, because it switches to that dataset for
    // years from 2011 on.
    const int pw2011 = uchwala({QStringLiteral("2011"), 1, QStringLiteral("PW"), 0, QDate(2011, 1, 20), 1, QStringLiteral("PW/2011")},
                               QStringLiteral("PB_UCHWALY_N"));
    const struct {
        const char* year;
        int task;
        int resolution;
    } cases[] = {{"2010", wpi, seeded.resolutionPB}, {"2011", wpf, pw2011}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        // The module gets its date from this field through the context, not from the clock. 1 June
        // of 2010 and of 2011 both fall inside the period task() gives, 2009-01-01 to 2012-12-31,
        // so the date hides neither task.
        today = QDate(QLatin1String(c.year).toString().toInt(), 6, 1);
        TdtmWnioskiWPI& m = open(QLatin1String(c.year), c.resolution);
        EXPECT_EQ(m.ResolutionId(), c.resolution);
        EXPECT_EQ(test::idsOf(m.qryZadaniaWPI, QStringLiteral("ID_ZADANIA")), QList<int>{c.task});
        EXPECT_EQ(m.WpfYear(), c.task == wpf);
        // The module works over the main data module, so it is released before that one closes.
        // The next round's open() then starts the other year with a fresh instance.
        EXPECT_TRUE(TdtmWnioskiWPI::ReleaseInstance());
        closeMainModule();
    }
}

TEST_F(Wnioski, ATaskWhosePeriodMissesTodayIsNotOffered)
{
    const int t = task(QStringLiteral("T1"));
    // The budget year opened below is still 2010 and the task is of the matching kind, so the date
    // alone, two days past the period's end, keeps it off the list.
    today = QDate(2013, 1, 2);  // after DATA_DO
    TdtmWnioskiWPI& m = open();
    EXPECT_FALSE(m.qryZadaniaWPI.Locate(QStringLiteral("ID_ZADANIA"), t));
}

TEST_F(Wnioski, ARequestWithoutResolutionIsListedUnderEveryResolution)
{
    // A second resolution of the same year: the year cannot be what separates W2 from W3, just the
    // resolution each one is bound to.
    const int other = uchwala({QStringLiteral("2010"), 1, QStringLiteral("PB"), 0, QDate(2010, 5, 1), 1, QStringLiteral("3/2010")});
    const int free = request(QStringLiteral("W1"));
    const int mine = request(QStringLiteral("W2"), 9, true, false, seeded.resolutionPB);
    const int theirs = request(QStringLiteral("W3"), 9, true, false, other);
    const int archived = request(QStringLiteral("W4"), 10, false, false, seeded.resolutionPB);
    TdtmWnioskiWPI& m = open(QStringLiteral("2010"), seeded.resolutionPB);
    // With no states chosen and the flag true, requests with status 1, 9 and 10 all get through,
    // so W3 can be missing only because of its resolution.
    m.SetStatusFilter({}, true);
    EXPECT_EQ(test::idsOf(m.qryWnioskiWPI, QStringLiteral("ID_WNIOSKU")), (QList<int>{free, mine, archived}));
    EXPECT_FALSE(m.qryWnioskiWPI.Locate(QStringLiteral("ID_WNIOSKU"), theirs));
    // an archived request shows no resolution number
    ASSERT_TRUE(m.qryWnioskiWPI.Locate(QStringLiteral("ID_WNIOSKU"), archived));
    EXPECT_TRUE(m.qryWnioskiWPI.FieldByName("NR_U").IsNull());
    EXPECT_EQ(m.qryWnioskiWPI.FieldByName("C_STATUS").AsString(), QStringLiteral("archiwalny"));
    // The initial filter hides the archived one.
    m.SetStatusFilter({TRequestFilter::Robocze, TRequestFilter::Zatwierdzone, TRequestFilter::Zweryfikowane, TRequestFilter::Przyjete}, false);
    // W4 drops out by its state, although it belongs to the resolution that is current.
    EXPECT_EQ(test::idsOf(m.qryWnioskiWPI, QStringLiteral("ID_WNIOSKU")), (QList<int>{free, mine}));
    TdtmWnioskiWPI::ReleaseInstance();
    closeMainModule();
    // Under the other resolution the free request is still there, the first one's not.
    TdtmWnioskiWPI& m2 = open(QStringLiteral("2010"), other);
    // Archived requests are let in again, yet W4 stays away: it is bound to the first resolution
    // and, unlike W1, has one.
    m2.SetStatusFilter({}, true);
    EXPECT_EQ(test::idsOf(m2.qryWnioskiWPI, QStringLiteral("ID_WNIOSKU")), (QList<int>{free, theirs}));
}

TEST_F(Wnioski, NewRequestAndItsNumberCheckedInTheDatabase)
{
    // This row makes the duplicate invisible in the module's own list, so a check against the
    // loaded rows would let the number through.
    request(QStringLiteral("A/1"), 10);  // archived: hidden by the initial filter
    TdtmWnioskiWPI& m = open();
    ASSERT_FALSE(m.qryWnioskiWPI.Locate(QStringLiteral("NR_W"), QStringLiteral("A/1")));
    // A refused request gives 0 in place of an id, and the count below proves that no second row
    // was left behind.
    EXPECT_EQ(m.NewRequest(seeded.unitAll, QStringLiteral("A/1")), 0);
    EXPECT_EQ(dialogs.texts(), QStringList{kDuplicateNumber});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_WNIOSKI_WPI")), 1);
    dialogs.clear();
    // Empty numbers are accepted, twice.
    const int a = m.NewRequest(seeded.unitAll, QString());
    // Two blanks count as an empty number, so this neither collides with the request before it nor
    // brings up the duplicate message.
    const int b = m.NewRequest(seeded.unitAll, QStringLiteral("  "));
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(m.CurrentRequest().id, b);
    // In SQL a concatenation with a NULL part is NULL, so this one comparison also fails if one of
    // the six columns was left unset. Both dates must be the fixture's today, 2010-06-15.
    const auto row = committed(QStringLiteral("SELECT STATUS || '/' || PODTYP || '/' || ROKB || '/' || DATAROZP || '/' || STARTOPER || '/' || DATA_W"
                                              " FROM PB_WNIOSKI_WPI WHERE ID_WNIOSKU = :W"),
                               {{"W", a}});
    EXPECT_EQ(row.toString(), QStringLiteral("1/2/2010/2010-06-15/%1/2010-06-15").arg(dm->UserId));
}

// The kind a save gives in each mode, and what it stores.
TEST_F(Wnioski, SaveOfTheEditorGivesTheKind)
{
    const int zf = financingSource("ZF1");
    const int t = task(QStringLiteral("T1"));
    // This 50 is the plan that the amounts below build on: an increase of 100 makes 150 after the
    // change, and typing 50 as the amount after brings the change back to nothing.
    plan(t, QStringLiteral("2010"), zf, 50, adopted());
    const int wNew = request(QStringLiteral("W1"));
    TdtmWnioskiWPI& m = open(QStringLiteral("2010"), seeded.resolutionPB);

    const struct {
        const char* name;
        M mode;
        std::function<void(TdtmWnioskiWPI&)> edit;
        const char* kind;     // empty: refused with `message`
        const char* message;
    } cases[] = {
        {"mode 1 unchanged", M::NewVersion, [](TdtmWnioskiWPI&) {}, "", "Nie dokonano żadnych zmian w zadaniu !"},
        {"mode 1 only the type and the project", M::NewVersion,
         [](TdtmWnioskiWPI& m) {
             // A change of these two columns does not count as a change of the task, so the save
             // is refused just as if nothing had been edited.
             m.EditRef().proposal["TYP_WPF"] = 99;
             m.EditRef().proposal["ID_UE"] = 98;
         },
         "", "Nie dokonano żadnych zmian w zadaniu !"},
        {"mode 1 financing kept until the save", M::NewVersion,
         [](TdtmWnioskiWPI& m) {
             m.EditRef().proposal["NAZWA"] = QStringLiteral("Droga nowa");
             m.grid.SetAmounts(0, OnIncrease(m.grid.Rows()[0].plan, QStringLiteral("100")));
         },
         "ZW+Z", "Nowa wersja zadania została zapisana we wniosku."},
    };
    // The order of the cases matters. The refused ones store no item, so the same task can be
    // started again in the same request; after the last one has saved, BeginNewVersion would
    // refuse the task as already held.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        ASSERT_TRUE(m.BeginNewVersion(wNew, t));
        ASSERT_EQ(m.grid.Rows().size(), 1u);  // the adopted plan, no changes
        EXPECT_EQ(m.grid.Rows()[0].plan, money("50"));
        c.edit(m);
        const bool saved = m.SaveEdit();
        EXPECT_EQ(saved, *c.kind != 0);
        EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(c.message)});
        if (!saved) {
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_WNIOSKI_WPI_ZAD")), 0);
            // A refused save leaves the editor open, so it is closed here before the next case
            // begins from the stored task.
            m.CancelEdit();
        }
    }
    EXPECT_EQ(other(QStringLiteral("SELECT STAT_KONTR FROM PB_WNIOSKI_WPI_ZAD WHERE ID_WNIOSKU=:W AND ID_ZADANIA=:Z"), {{"W", wNew}, {"Z", t}})
                  .toString()
                  .trimmed(),
              QStringLiteral("ZW+Z"));
    // The table keeps the increase, not the amount after it: Decimal(10000, 2) is 100.00, while
    // the grid shows 150.
    EXPECT_EQ(other(QStringLiteral("SELECT CAST(KWOTA AS NUMERIC(18,2)) FROM PB_WNIOSKI_WPI_ZF WHERE ID_WNIOSKU=:W AND ID_ZADANIA=:Z"),
                    {{"W", wNew}, {"Z", t}})
                  .value<Decimal>(),
              Decimal(10000, 2));
    // The proposal: the next version number, bound to the request, open to the end.
    EXPECT_EQ(other(QStringLiteral("SELECT ID_ZHIST || '/' || DATAH_OD || '/' || DATAH_DO FROM PB_ZADANIA WHERE ID_ZADANIA=:Z AND ID_UCHWALY=:U"),
                    {{"Z", t}, {"U", -wNew}})
                  .toString(),
              QStringLiteral("2/2009-01-01/2080-12-31"));

    // Mode 2: the name edited back with the financing change kept gives +Z; the change undone too
    // gives the "removed" text and saves nothing.
    ASSERT_TRUE(m.BeginEditItem(wNew, t));
    EXPECT_EQ(m.grid.Rows()[0].po, money("150"));
    // Edit().current holds the task as it stands without the proposal. With the name equal to it
    // again the ZW part of the kind goes, and the financing change of 100 leaves +Z.
    m.EditRef().proposal["NAZWA"] = m.Edit().current.value("NAZWA");
    dialogs.clear();
    ASSERT_TRUE(m.SaveEdit());
    EXPECT_EQ(other(QStringLiteral("SELECT STAT_KONTR FROM PB_WNIOSKI_WPI_ZAD WHERE ID_WNIOSKU=:W"), {{"W", wNew}}).toString().trimmed(),
              QStringLiteral("+Z"));
    ASSERT_TRUE(m.BeginEditItem(wNew, t));
    // The amount after equals the plan, 50 against 50, so the increase is zero and the item has no
    // change left.
    m.grid.SetAmounts(0, OnPlanAfter(m.grid.Rows()[0].plan, QStringLiteral("50")));
    dialogs.clear();
    EXPECT_FALSE(m.SaveEdit());
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Usunięto wszystkie zmiany z zadania !")});
    m.CancelEdit();
    // The refused save does not touch the stored item: it keeps its kind from the save before, and
    // is not deleted for being empty.
    EXPECT_EQ(other(QStringLiteral("SELECT STAT_KONTR FROM PB_WNIOSKI_WPI_ZAD WHERE ID_WNIOSKU=:W"), {{"W", wNew}}).toString().trimmed(),
              QStringLiteral("+Z"));
}

TEST_F(Wnioski, ANewTaskIsSavedWithItsKeyFromTheDatabase)
{
    const int zf = financingSource("ZF1");
    const int w = request(QStringLiteral("W1"));
    TdtmWnioskiWPI& m = open();
    ASSERT_TRUE(m.BeginNewTask(w, seeded.unitAll));
    EXPECT_TRUE(m.grid.Rows().empty());
    // The reference is used again after the refused save below, so it relies on that save neither
    // ending the edit nor replacing the proposal.
    QVariantMap& p = m.EditRef().proposal;
    p["KOD_Z"] = QStringLiteral("NOWE");
    p["NAZWA"] = QStringLiteral("Nowa szkoła");
    p["WARTOSC_K"] = 500.0;
    p["DATA_OD"] = QDate(2010, 1, 1);
    p["DATA_DO"] = QDate(2011, 12, 31);
    // the checks in order
    EXPECT_FALSE(m.SaveEdit());
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Musisz podać rodzaj zadania.")});
    p["GRUPA_WZP"] = seeded.group10;
    // a source added to a new task waits for the save
    EXPECT_EQ(m.grid.AddSource(0, QStringLiteral("2011"), zf, QStringLiteral("ZF"), {}, {}, QStringLiteral("25")), QString());
    dialogs.clear();
    ASSERT_TRUE(m.SaveEdit());
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Nowe zadanie zostało zapisane we wniosku.")});
    // The key exists only after the save, so it is read back from the item the module now stands
    // on.
    const int id = m.CurrentItemTask();
    EXPECT_GT(id, 0);
    EXPECT_EQ(other(QStringLiteral("SELECT STAT_KONTR FROM PB_WNIOSKI_WPI_ZAD WHERE ID_WNIOSKU=:W AND ID_ZADANIA=:Z"), {{"W", w}, {"Z", id}})
                  .toString()
                  .trimmed(),
              QStringLiteral("NZ+Z"));
    // A new task starts at version 0, where a new version of an existing task takes the next
    // number. The test sets none of these four columns; they come from the module.
    EXPECT_EQ(other(QStringLiteral("SELECT ID_ZHIST || '/' || STATUS_WPI || '/' || TYP_RF || '/' || PRZEPLYW FROM PB_ZADANIA WHERE ID_ZADANIA=:Z"),
                    {{"Z", id}})
                  .toString(),
              QStringLiteral("0/1/R/W"));
    EXPECT_EQ(m.qryWnioskiWPI_Zad.FieldByName("C_STAT_KONTR").AsString(), QStringLiteral("Nowe zadanie ze źr. finansowania"));
}

TEST_F(Wnioski, AVersionNumberIsAboveAnotherRequestsProposal)
{
    const int t = task(QStringLiteral("T1"));
    const int w1 = request(QStringLiteral("W1"));
    const int w2 = request(QStringLiteral("W2"));
    // The task itself is at version 1, but this proposal of another request already uses 5. The
    // next number must be 6, not 2, so proposals of other requests have to be counted too.
    item(w1, t, QStringLiteral("ZW"), 5);
    TdtmWnioskiWPI& m = open();
    ASSERT_TRUE(m.BeginNewVersion(w2, t));
    // The task is seeded with 1000; without some real change the save would be refused.
    m.EditRef().proposal["WARTOSC_K"] = 2000.0;
    ASSERT_TRUE(m.SaveEdit());
    EXPECT_EQ(other(QStringLiteral("SELECT ID_ZHIST FROM PB_ZADANIA WHERE ID_ZADANIA=:Z AND ID_UCHWALY=:U"), {{"Z", t}, {"U", -w2}}).toInt(), 6);
    // The same task again in the same request is offered for editing instead.
    bool held = false;
    EXPECT_FALSE(m.BeginNewVersion(w2, t, &held));
    EXPECT_TRUE(held);
}

TEST_F(Wnioski, FinancingOnlyItemAndItsSecondRequestEditsTheItem)
{
    const int zf = financingSource("ZF1");
    const int t = task(QStringLiteral("T1"));
    plan(t, QStringLiteral("2011"), zf, 70, adopted());
    const int w = request(QStringLiteral("W1"));
    TdtmWnioskiWPI& m = open();
    ASSERT_TRUE(m.FinancingOnlyItem(w, t));
    EXPECT_EQ(other(QStringLiteral("SELECT STAT_KONTR FROM PB_WNIOSKI_WPI_ZAD WHERE ID_WNIOSKU=:W"), {{"W", w}}).toString().trimmed(),
              QStringLiteral("+Z"));
    // every planned source has its zero change
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_WNIOSKI_WPI_ZF WHERE ID_WNIOSKU=:W AND KWOTA=0"), {{"W", w}}), 1);
    bool edited = false;
    // The second call also succeeds, but it opens the existing item in the editor and reports that
    // through the flag, so no second item is added.
    ASSERT_TRUE(m.FinancingOnlyItem(w, t, &edited));
    EXPECT_TRUE(edited);
    EXPECT_TRUE(m.Edit().active);
    EXPECT_EQ(m.Edit().mode, M::Existing);
    m.CancelEdit();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_WNIOSKI_WPI_ZAD")), 1);
}

TEST_F(Wnioski, MergeOfStoredChangesAndThePlanOfAClosedRequest)
{
    const int zf = financingSource("ZF1");
    const int zf2 = financingSource("ZF2");
    const int t = task(QStringLiteral("T1"));
    const int before = adopted();
    plan(t, QStringLiteral("2010"), zf, 50, before);
    plan(t, QStringLiteral("2010"), zf, 30, seeded.resolutionPB);
    const int open_ = request(QStringLiteral("W1"));
    const int included = request(QStringLiteral("W2"), 9, true, false, seeded.resolutionPB);
    // The same task and the same changes go into both requests, so any difference between the two
    // grids comes from the request's state. Versions 2 and 3 keep the two proposals apart.
    for (int w : {open_, included}) {
        item(w, t, QStringLiteral("+Z"), w == open_ ? 2 : 3);
        change(w, t, zf, QStringLiteral("2010"), 30);
        change(w, t, zf2, QStringLiteral("2011"), -5);
    }
    // Once this resolution is adopted too, its 30 joins the 50 of the earlier one, which gives the
    // open request its plan of 80.
    seed().execute(QStringLiteral("UPDATE PB_UCHWALY_N SET STATUS = 9 WHERE ID_UCHWALY = :U"), {{"U", seeded.resolutionPB}});
    seed().commit();
    TdtmWnioskiWPI& m = open(QStringLiteral("2010"), seeded.resolutionPB);
    // Open: the adopted plan of every adopted resolution (80), the stored change merged.
    m.LoadFinancingGrid(M::Existing, open_, t);
    ASSERT_EQ(m.grid.Rows().size(), 2u);
    EXPECT_EQ(m.grid.Rows()[0].plan, money("80"));
    // 80 planned plus the stored change of 30.
    EXPECT_EQ(m.grid.Rows()[0].po, money("110"));
    EXPECT_EQ(m.grid.Rows()[1].plan, money("0"));
    // The source has no plan in 2011 and a stored change of -5; zm gives the decrease as a
    // positive amount.
    EXPECT_EQ(m.grid.Rows()[1].zm, money("5"));
    // Included: the plan as it stood before the current resolution (50).
    m.LoadFinancingGrid(M::Existing, included, t);
    EXPECT_EQ(m.grid.Rows()[0].plan, money("50"));
    // The same change of 30 on the smaller plan: 50 + 30. Had the current resolution's own 30 been
    // counted in, the result would be 110.
    EXPECT_EQ(m.grid.Rows()[0].po, money("80"));
    // The totals: limits of every resolution started by the current one plus the request's changes.
    const TTaskTotals tot = m.Totals(open_, t);
    // 50 + 30 from the two resolutions, then the request's +30 and -5, make 105.
    EXPECT_EQ(tot.planowaneLimity, money("105"));
    EXPECT_EQ(tot.wartoscK, money("1000"));
}

TEST_F(Wnioski, DeleteRemovesTheRowsOfAllThreeTables)
{
    const int zf = financingSource("ZF1");
    const int t = task(QStringLiteral("T1"));
    const int t2 = task(QStringLiteral("T2"));
    const int w = request(QStringLiteral("W1"));
    item(w, t, QStringLiteral("ZW+Z"), 2);
    item(w, t2, QStringLiteral("ZW"), 2);
    change(w, t, zf, QStringLiteral("2010"), 10);
    TdtmWnioskiWPI& m = open();
    // The answer is queued beforehand for the question DeleteItem asks.
    dialogs.answer(ui::Button::Yes);
    ASSERT_TRUE(m.DeleteItem(w, t));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_WNIOSKI_WPI_ZF")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_WNIOSKI_WPI_ZAD")), 1);
    // The negative ID_UCHWALY picks out proposals; the one left belongs to T2, whose item was not
    // deleted.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_UCHWALY < 0")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_ZADANIA=:Z"), {{"Z", t}}), 1);  // the task itself stays
}

TEST_F(Wnioski, AnotherDeskHoldingTheProposalRefusesTheEdit)
{
    const int t = task(QStringLiteral("T1"));
    const int w = request(QStringLiteral("W1"));
    item(w, t, QStringLiteral("ZW"), 2);
    TdtmWnioskiWPI& m = open();
    auto desk2 = desk();
    // Setting the name to itself alters no data, but the uncommitted update keeps the row locked
    // until desk2 rolls back.
    desk2->execute(QStringLiteral("UPDATE PB_ZADANIA SET NAZWA = NAZWA WHERE ID_ZADANIA=:Z AND ID_UCHWALY=:U"), {{"Z", t}, {"U", -w}});
    EXPECT_FALSE(m.BeginEditItem(w, t));
    EXPECT_EQ(dialogs.texts(), QStringList{db::kLockConflictMessage});
    EXPECT_FALSE(m.Edit().active);
    dialogs.clear();
    dialogs.answer(ui::Button::Yes);
    EXPECT_FALSE(m.DeleteItem(w, t));
    // The delete asks its question first, so the lock message is the last text, not the sole one
    // as with the edit.
    EXPECT_EQ(dialogs.texts().last(), db::kLockConflictMessage);
    desk2->rollback();
    // Once the other desk lets go, our edit holds the row against it.
    ASSERT_TRUE(m.BeginEditItem(w, t));
    EXPECT_THROW(desk2->execute(QStringLiteral("UPDATE PB_ZADANIA SET NAZWA = 'x' WHERE ID_ZADANIA=:Z AND ID_UCHWALY=:U"), {{"Z", t}, {"U", -w}}),
                 db::DbError);
    // Ends the transaction in which the update failed, so that desk2 can try again in a new one.
    desk2->rollback();
    m.CancelEdit();
    // This is the check that CancelEdit gave up the lock: if the row were still held, the update
    // would throw and fail the test.
    desk2->execute(QStringLiteral("UPDATE PB_ZADANIA SET NAZWA = 'x' WHERE ID_ZADANIA=:Z AND ID_UCHWALY=:U"), {{"Z", t}, {"U", -w}});
    desk2->rollback();
}

}  // namespace
}  // namespace tarvo::multiyear
