/*
 * Drives a position editor against a test database: rows are seeded straight into the tables,
 * loaded into the editor's datasets, changed there, and then read back with SQL. The editor, the
 * seeding and the checks share one connection, so a commit or a rolled-back save is seen by all
 * three. Seeding and the editor's Facts have to come before the load, and a row must be made
 * current before it is edited. Changed rows and pending deletions stay in memory until
 * SavePositions, which writes them together or leaves the tables as they were. Questions and error
 * messages go to a scripted dialog service, so a refusal is checked by its text.
 */
#include "unit_budget/positions/PlanPositionEditor.h"
#include "unit_budget/plan/dtmBudzetJ.h"

#include "support/Builders.h"
#include "support/TestDatabase.h"

#include "platform/data/DataError.h"
#include "platform/data/LoadedRows.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlTrace.h"
#include "platform/text/Rtf.h"
#include "platform/ui/DialogService.h"

#include <QDir>
#include <functional>
#include <map>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::unit_budget;

namespace {

// Gives the expected amount as a Decimal at the currency scale, so a difference such as 0.01 is
// formatted from a decimal value and not from the nearest binary double.
Decimal money(double v) { return Decimal::fromDouble(v, kCurrencyScale); }

// googletest builds this fixture anew for each test, so every test starts with one unit, one plan
// version of 2010 and an editor that has loaded nothing yet.
class PositionEditorDb : public ::testing::Test {
protected:
    PositionEditorDb()
    {
        conn = db.connect();
        unit = test::AddUnit(*conn, {QStringLiteral("JB01"), QStringLiteral("JB"), QStringLiteral("Szkoła")});
        version = test::AddPlanVersion(*conn, {unit, QStringLiteral("2010"), 1, 1});
        ed = std::make_unique<TPlanPositionEditor>(*conn);
        // The version being edited and the version being stamped are the same row here, so the
        // tests look for LASTMODIFY and LASTOPERMOD in the PB_BUDZET_J row that owns the
        // positions.
        ed->Facts.versionId = version;
        ed->Facts.stampId = version;
        ed->Facts.unitId = unit;
        ed->Facts.year = QStringLiteral("2010");
        // A save stamps this number into LASTOPERMOD, which is where a later check expects 7.
        ed->Facts.userId = 7;
    }

    // Stores a position past the editor and returns its IDD, the key that IDD_SRC holds once the
    // row is loaded. The amount is signed. Two calls with the same par, flow and task give rows of
    // the same classification, which the editor can't hold side by side.
    int position(double wartosc, const QString& par = QStringLiteral("421"), const QString& flow = QStringLiteral("W"),
                 int task = 0)
    {
        test::PositionSpec p;
        p.idSpraw = version;
        p.dzial = QStringLiteral("801");
        p.rozdzial = QStringLiteral("80101");
        p.wartosc = wartosc;
        p.par = par;
        p.przeplyw = flow;
        p.idZadania = task;
        return test::AddPosition(*conn, p);
    }
    // Stores one source row under a position. The year is a parameter so that a test can give a
    // position the same idZf twice.
    void source(int idd, int idZf, double kwota, const QString& rok = QStringLiteral("2010"))
    {
        test::AddPositionSource(*conn, {idd, 0, idZf, kwota, rok});
    }
    // Reads one value and commits at once, which ends the read's transaction. As the connection is
    // also the editor's, the commit would make permanent anything a failed save had left behind,
    // so a check after a failure also proves the rollback.
    QVariant value(const QString& sql, const QVariantMap& params = {})
    {
        const QVariant v = conn->scalar(sql, params);
        conn->commit();
        return v;
    }
    int count(const QString& sql, const QVariantMap& params = {}) { return value(sql, params).toInt(); }
    // Reads the amount from the table, not from the dataset, so it shows only what has really been
    // written.
    double amountOf(int idd)
    {
        return value(QStringLiteral("SELECT WARTOSC FROM PB_BUDZET_J_POZ WHERE IDD = :I"), {{"I", idd}}).toDouble();
    }
    // Makes the position current, and with it the sources shown in kbmZadaniaK. A row not yet
    // saved has IDD_SRC 0 and can't be found by its key this way.
    bool gotoIddSrc(int idd) { return ed->memBudzet_J_POZ.Locate(QStringLiteral("IDD_SRC"), idd); }
    // The flow has to be set before the load, which reads only positions of that flow. Seeded
    // positions are "W" unless a test says otherwise.
    void load(const QString& flow = QStringLiteral("W"))
    {
        ed->Facts.flowChoice = flow;
        ed->LoadPositions();
    }
    // Changes whichever position is current, so callers with several rows locate one first. The
    // Post is what marks the row for the next save.
    void setPlan(double v)
    {
        auto& m = ed->memBudzet_J_POZ;
        m.Edit();
        m.FieldByName("PLAN").SetValue(v);
        m.Post();
    }
    // Adds a source under the current position. When the Post is refused the exception leaves from
    // here and the new row stays open in the dataset.
    void addSource(int idZf, double plan)
    {
        auto& k = ed->kbmZadaniaK;
        k.Append();
        k.FieldByName("ID_ZF").SetValue(idZf);
        k.FieldByName("PLAN").SetValue(plan);
        k.Post();
    }

    // Must be declared before the scoped service, which takes its address and has to be destroyed
    // first.
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped{&dialogs};
    test::TestDatabase db;
    std::unique_ptr<db::Connection> conn;
    int unit = 0, version = 0;
    // Declared last so that it is destroyed first, while the connection it refers to is still
    // open.
    std::unique_ptr<TPlanPositionEditor> ed;
};

// Statements the connection runs while a check is on.
class StatementLog {
public:
    // Recording starts with construction, so statements run earlier, such as the seeding and the
    // load, are not in the list. Tests therefore create the log just before the save they examine.
    explicit StatementLog(db::Connection& c) : conn_(c), trace_(QDir(dir_.path()).filePath(QStringLiteral("trace.log")))
    {
        trace_.setActive(true);
        conn_.setTrace(&trace_);
    }
    // The connection outlives this object, so it must let go of the trace before trace_ is
    // destroyed.
    ~StatementLog() { conn_.setTrace(nullptr); }
    QStringList statements() const { return trace_.recent(); }

private:
    db::Connection& conn_;
    // Stands before trace_ because members are initialised in this order and the trace's file path
    // comes from this directory.
    QTemporaryDir dir_;
    db::SqlTrace trace_;
};

}  // namespace

// In the change layout one signed WARTOSC is shown as two unsigned fields. An amount of -150 loads
// as ZMIANA_P 0 and ZMIANA_M 150, and the save puts 0 - 150 = -150 back; an amount of 0 gives 0 in
// both fields.
TEST_F(PositionEditorDb, ChangeLayoutSplitsTheSignedAmountAndWritesItBack)
{
    const int minus = position(-150, "421");
    const int zero = position(0, "422");
    ed->Facts.changeLayout = true;
    load();
    auto& m = ed->memBudzet_J_POZ;
    ASSERT_TRUE(gotoIddSrc(minus));
    EXPECT_DOUBLE_EQ(m.FieldByName("ZMIANA_P").AsFloat(), 0);
    EXPECT_DOUBLE_EQ(m.FieldByName("ZMIANA_M").AsFloat(), 150);
    // In this layout the stored amount goes to the change fields, so PLAN doesn't repeat it.
    EXPECT_DOUBLE_EQ(m.FieldByName("PLAN").AsFloat(), 0);
    // The remark changes, so the row is written again with its amount as it stands.
    m.Edit();
    m.FieldByName("UWAGI").SetValue(QStringLiteral("uwaga"));
    m.Post();
    ASSERT_TRUE(gotoIddSrc(zero));
    EXPECT_DOUBLE_EQ(m.FieldByName("ZMIANA_P").AsFloat(), 0);
    EXPECT_DOUBLE_EQ(m.FieldByName("ZMIANA_M").AsFloat(), 0);
    ASSERT_TRUE(ed->SavePositions());
    EXPECT_DOUBLE_EQ(amountOf(minus), -150);
    EXPECT_DOUBLE_EQ(amountOf(zero), 0);
    // The remark typed into UWAGI is stored as a row of its own in PB_UWAGI, tied to the position
    // by IDD and marked with the code POZB.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_UWAGI WHERE IDD = :I AND KOD = 'POZB'", {{"I", minus}}), 1);
}

// A row that was never stored has no key, so deleting it leaves nothing for the save to do in the
// database.
TEST_F(PositionEditorDb, InsertThenDeleteBeforeSavingIssuesNoStatement)
{
    load();
    auto& m = ed->memBudzet_J_POZ;
    m.Append();
    m.FieldByName("DZIAL").SetValue("801");
    m.FieldByName("PAR").SetValue("421");
    m.FieldByName("PLAN").SetValue(10.0);
    m.Post();
    EXPECT_EQ(m.FieldByName("IDD_SRC").AsInteger(), 0);  // the key comes only with a save
    m.Delete();
    // Ends any transaction the load left open. Otherwise the comparison of transaction numbers
    // below could not be put down to the save alone.
    conn->commit();
    StatementLog log(*conn);
    const quint64 before = conn->transactionNumber();
    EXPECT_TRUE(ed->SavePositions());
    EXPECT_TRUE(log.statements().isEmpty()) << log.statements().join('\n').toStdString();
    // An unchanged number shows that the save did not even open a transaction, which an empty
    // statement list alone would not prove.
    EXPECT_EQ(conn->transactionNumber(), before);
    EXPECT_TRUE(ed->PendingDeletes().empty());
}

// Editing and posting a row without changing a value must not count as a change. If it did, merely
// walking through the grid would rewrite rows and stamp the version.
TEST_F(PositionEditorDb, NothingChangedWritesStampsAndCommitsNothing)
{
    position(100);
    load();
    // Moving over the rows and posting them unchanged marks nothing.
    auto& m = ed->memBudzet_J_POZ;
    m.Edit();
    m.Post();
    EXPECT_FALSE(ed->Modified);
    conn->commit();
    StatementLog log(*conn);
    const quint64 before = conn->transactionNumber();
    EXPECT_TRUE(ed->SavePositions());
    EXPECT_TRUE(log.statements().isEmpty());
    EXPECT_EQ(conn->transactionNumber(), before);
    // The seeded version has no modification time, so a null here means the save left the owner
    // alone as well.
    EXPECT_TRUE(value("SELECT LASTMODIFY FROM PB_BUDZET_J WHERE IDSPRAW = :V", {{"V", version}}).isNull());
}

TEST_F(PositionEditorDb, UntouchedRowsAreNotRewrittenAndTheOwnerIsStamped)
{
    const int a = position(100, "421");
    const int b = position(200, "422");
    load();
    ASSERT_TRUE(gotoIddSrc(b));
    setPlan(250);
    StatementLog log(*conn);
    ASSERT_TRUE(ed->SavePositions());
    const QString all = log.statements().join('\n');
    // The searched text ends in _POZ, so the UPDATE that stamps the owner in PB_BUDZET_J is not
    // counted. One match means that position b was written and a was not.
    EXPECT_EQ(all.count(QStringLiteral("UPDATE PB_BUDZET_J_POZ")), 1) << all.toStdString();
    EXPECT_DOUBLE_EQ(amountOf(a), 100);
    EXPECT_DOUBLE_EQ(amountOf(b), 250);
    EXPECT_EQ(value("SELECT LASTOPERMOD FROM PB_BUDZET_J WHERE IDSPRAW = :V", {{"V", version}}).toInt(), 7);
    EXPECT_FALSE(value("SELECT LASTMODIFY FROM PB_BUDZET_J WHERE IDSPRAW = :V", {{"V", version}}).isNull());
    EXPECT_FALSE(ed->Modified);
    // POSTED is the change mark of a single row, while Modified speaks for the whole editor. A
    // successful save clears both, so a further save would have nothing to write.
    EXPECT_EQ(ed->memBudzet_J_POZ.FieldByName("POSTED").AsInteger(), 0);
}

// Deleting a stored row only takes it out of memory and notes its key. Were the DELETE issued at
// once, any commit on the shared connection would make it final even if the user then closed
// without saving.
TEST_F(PositionEditorDb, DeletedStoredRowSurvivesOtherCommitsAndGoesWithTheNextSave)
{
    const int gone = position(100, "421");
    source(gone, 5, 100);
    // The two remarks differ in code and in source number: 0 with POZB belongs to the position
    // itself, 5 with ZRFB to its source 5. Both must go when the position goes.
    test::AddRemark(*conn, {version, "POZB", {}, gone, 0, "pozycja"});
    test::AddRemark(*conn, {version, "ZRFB", {}, gone, 5, "zrodlo"});
    load();
    ASSERT_TRUE(gotoIddSrc(gone));
    ed->memBudzet_J_POZ.Delete();
    EXPECT_TRUE(ed->Modified);
    // Another operation commits on the shared connection, as "Zamknij bez zapisywania zmian" would
    // leave it: the row is still there.
    conn->commit();
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_BUDZET_J_POZ WHERE IDD = :I", {{"I", gone}}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_UWAGI WHERE IDD = :I", {{"I", gone}}), 2);
    ASSERT_TRUE(ed->SavePositions());
    // The save removes the position together with its sources and remarks, so no row with this IDD
    // is left in the three tables.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_BUDZET_J_POZ WHERE IDD = :I", {{"I", gone}}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_ZADANIA_K WHERE IDD = :I", {{"I", gone}}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_UWAGI WHERE IDD = :I", {{"I", gone}}), 0);
}

// The remark of a deleted source follows the same rule as a deleted position: it stays in PB_UWAGI
// until the save, whatever else commits in between.
TEST_F(PositionEditorDb, DeletedSourceRemarkWaitsForTheSave)
{
    const int idd = position(100, "421");
    source(idd, 5, 60);
    source(idd, 6, 40);
    test::AddRemark(*conn, {version, "ZRFB", {}, idd, 5, "zrodlo"});
    load();
    ASSERT_TRUE(gotoIddSrc(idd));
    auto& k = ed->kbmZadaniaK;
    ASSERT_EQ(k.RecordCount(), 2);
    ASSERT_TRUE(k.Locate("ID_ZF", 5));
    k.Delete();
    conn->commit();
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_UWAGI WHERE IDD = :I AND ID_ZF = 5", {{"I", idd}}), 1);
    ASSERT_TRUE(ed->SavePositions());
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_UWAGI WHERE IDD = :I AND ID_ZF = 5", {{"I", idd}}), 0);
    // Of the two sources only number 5 was removed, so the one of 40 is still stored.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_ZADANIA_K WHERE IDD = :I", {{"I", idd}}), 1);
}

// A failure halfway through must undo the whole save and still keep the user's work. The amount of
// 75 on the other position is there to show that an unrelated change is taken back too.
TEST_F(PositionEditorDb, FailingSourceInsertRollsTheSaveBackAndASecondSaveWritesAll)
{
    // This copy of the database refuses one amount of a source row.
    conn->execute(QStringLiteral("ALTER TABLE PB_ZADANIA_K ADD CONSTRAINT TEST_NO_13 CHECK (KWOTA IS DISTINCT FROM 13)"));
    conn->commit();
    const int idd = position(100, "421");
    source(idd, 5, 87);
    const int other = position(50, "422");
    load();
    ASSERT_TRUE(gotoIddSrc(other));
    setPlan(75);
    ASSERT_TRUE(gotoIddSrc(idd));
    addSource(9, 13);
    EXPECT_FALSE(ed->SavePositions());
    // Two messages are expected in this order: first the one naming the failed step, then the
    // general one for the save as a whole.
    EXPECT_EQ(dialogs.texts(), (QStringList{kSourceSaveFailed, kSaveError}));
    EXPECT_TRUE(ed->Modified);
    EXPECT_DOUBLE_EQ(amountOf(other), 50);  // rolled back with the rest
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_ZADANIA_K WHERE IDD = :I", {{"I", idd}}), 1);
    // The failure must also leave the editor usable: no longer busy, still loaded and with its
    // rows in place, since the test goes on editing them.
    EXPECT_FALSE(ed->Busy);
    EXPECT_TRUE(ed->Loaded);
    auto& k = ed->kbmZadaniaK;
    ASSERT_TRUE(k.Locate("ID_ZF", 9));
    k.Edit();
    k.FieldByName("PLAN").SetValue(12.0);
    k.Post();
    // Only the refused amount was corrected, from 13 to 12. The 75 was not entered again, so this
    // save relies on the marks having survived the first one.
    ASSERT_TRUE(ed->SavePositions());
    EXPECT_DOUBLE_EQ(amountOf(other), 75);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_ZADANIA_K WHERE IDD = :I", {{"I", idd}}), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_ZADANIA_K WHERE IDD = :I AND ID_ZF = 9 AND KWOTA = 12", {{"I", idd}}), 1);
}

// Combines a deletion, two changes and an insert in one save that fails on a locked row, to show
// that each of them is undone in the database and kept in memory.
TEST_F(PositionEditorDb, LockConflictLeavesTheDatabaseAndTheMarks)
{
    const int a = position(100, "421");
    const int b = position(200, "422");
    const int c = position(300, "424");
    load();
    ASSERT_TRUE(gotoIddSrc(c));
    ed->memBudzet_J_POZ.Delete();
    ASSERT_TRUE(gotoIddSrc(a));
    setPlan(110);
    ASSERT_TRUE(gotoIddSrc(b));
    setPlan(220);
    ed->memBudzet_J_POZ.Append();
    ed->memBudzet_J_POZ.FieldByName("PAR").SetValue("423");
    ed->memBudzet_J_POZ.FieldByName("PLAN").SetValue(5.0);
    ed->memBudzet_J_POZ.Post();
    auto second = db.connect();
    // Setting the amount to itself changes no value, but the open transaction keeps the row locked
    // against the editor's update.
    second->execute(QStringLiteral("UPDATE PB_BUDZET_J_POZ SET WARTOSC = WARTOSC WHERE IDD = :I"), {{"I", b}});
    EXPECT_FALSE(ed->SavePositions());
    EXPECT_EQ(dialogs.texts(), QStringList{db::kLockConflictMessage});
    EXPECT_DOUBLE_EQ(amountOf(a), 100);
    // Still the three seeded rows: c has not been deleted and the row with PAR 423 has not been
    // added.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :V", {{"V", version}}), 3);
    ASSERT_EQ(ed->PendingDeletes().size(), 1u);  // the deletion waits for the next save
    EXPECT_EQ(ed->PendingDeletes()[0].idd, c);
    EXPECT_TRUE(value("SELECT LASTMODIFY FROM PB_BUDZET_J WHERE IDSPRAW = :V", {{"V", version}}).isNull());
    auto& m = ed->memBudzet_J_POZ;
    for (int row = 0; row < m.RecordCount(); ++row) {
        // ValueAt reads by row index, so the loop checks the marks without moving the current row.
        // All three rows in memory must still be marked.
        EXPECT_EQ(m.ValueAt(row, m.FieldByName("POSTED").Index()).toInt(), 1);
        if (m.ValueAt(row, m.FieldByName("PAR").Index()).toString() == "423") {
            EXPECT_EQ(m.ValueAt(row, m.FieldByName("IDD_SRC").Index()).toInt(), 0);  // the rolled-back key is not kept
        }
    }
    // Releases the lock on b, after which the same save can succeed without any further edit.
    second->rollback();
    ASSERT_TRUE(ed->SavePositions());
    EXPECT_DOUBLE_EQ(amountOf(a), 110);
    EXPECT_DOUBLE_EQ(amountOf(b), 220);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :V", {{"V", version}}), 3);  // a, b and the new one
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_BUDZET_J_POZ WHERE IDD = :I", {{"I", c}}), 0);
}

// An UPDATE that finds no row is not an error to the database, so the save has to notice that the
// position is gone and fail instead of reporting success.
TEST_F(PositionEditorDb, RowDeletedElsewhereFailsTheSave)
{
    const int a = position(100, "421");
    load();
    setPlan(120);
    auto second = db.connect();
    second->execute(QStringLiteral("DELETE FROM PB_BUDZET_J_POZ WHERE IDD = :I"), {{"I", a}});
    second->commit();
    EXPECT_FALSE(ed->SavePositions());
    EXPECT_EQ(dialogs.texts(), QStringList{data::kRowsChangedMessage});
    // Neither the failed save nor the rollback brings the deleted row back.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :V", {{"V", version}}), 0);
    EXPECT_TRUE(ed->Modified);
}

// Position a has 999.99 against a source of 1000.00, so 0.01 is shown. For b the two sides are at
// most 0.000005 apart, which counts as equal.
TEST_F(PositionEditorDb, SourceSummaryShowsTheDifferenceAboveTheThreshold)
{
    const int a = position(999.99, "421");
    source(a, 5, 1000.00);
    const int b = position(1000, "422");
    source(b, 5, 1000.000005);
    load();
    ASSERT_TRUE(gotoIddSrc(a));
    ed->RefreshZrFinSummary();
    EXPECT_TRUE(ed->ZrFinSummary().roznicaVisible);
    EXPECT_EQ(ed->ZrFinSummary().roznica, CurrencyText(money(0.01)));
    ASSERT_TRUE(gotoIddSrc(b));
    // No explicit refresh comes before this check, so moving to another position must update the
    // summary by itself.
    EXPECT_FALSE(ed->ZrFinSummary().roznicaVisible);
    ed->ShowMismatches = true;
    auto& m = ed->memBudzet_J_POZ;
    ASSERT_TRUE(gotoIddSrc(a));
    // RecNo counts from 1 and RowColour takes an index from 0, hence the subtraction. The colour
    // marks a mismatch and depends on ShowMismatches being set above.
    EXPECT_EQ(ed->RowColour(m.RecNo() - 1, false), (TRgb{255, 204, 204}));
    ASSERT_TRUE(gotoIddSrc(b));
    EXPECT_EQ(ed->RowColour(m.RecNo() - 1, false), std::nullopt);
    EXPECT_FALSE(ed->Modified);  // looking at rows changes nothing
}

// With no sources the sum is 0, so copying it would wipe out the amount of 300. The editor asks
// first, and No leaves the amount as it was.
TEST_F(PositionEditorDb, CopyTheSumWithoutSourcesZeroesThePositionAfterYes)
{
    const int a = position(300, "421");
    load();
    // The answer is queued before the click because the question is asked and answered within the
    // call.
    dialogs.answer(ui::Button::No);
    ed->PrzepiszSumeClick();
    EXPECT_DOUBLE_EQ(amountOf(a), 300);
    dialogs.answer(ui::Button::Yes);
    ed->PrzepiszSumeClick();
    EXPECT_EQ(dialogs.texts(), (QStringList{kZeroPositionQuestion, kZeroPositionQuestion}));
    // The table already holds 0 although the test never calls SavePositions: the click writes the
    // amount itself.
    EXPECT_DOUBLE_EQ(amountOf(a), 0);
}

// The sources add up to -50 + 10 = -40, which replaces the position's -20. In the change layout
// that becomes a decrease of 40.
TEST_F(PositionEditorDb, CopyTheSumOfSourcesInTheChangeLayout)
{
    const int a = position(-20, "421");
    source(a, 5, -50);
    source(a, 6, 10);
    ed->Facts.changeLayout = true;
    load();
    ed->PrzepiszSumeClick();
    // Nothing planned before: a decrease leaves a negative plan, which only warns.
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].startsWith("[1] Plan po zmianie jest ujemny."));
    EXPECT_DOUBLE_EQ(amountOf(a), -40);
    EXPECT_DOUBLE_EQ(ed->memBudzet_J_POZ.FieldByName("ZMIANA_M").AsFloat(), 40);
    // The position now equals its sources, -40 on both sides, so there is no difference left to
    // show.
    EXPECT_FALSE(ed->ZrFinSummary().roznicaVisible);
}

TEST_F(PositionEditorDb, DeletingEverySourceLeavesNoCostRows)
{
    const int a = position(100, "421");
    source(a, 5, 60);
    source(a, 6, 40);
    load();
    auto& k = ed->kbmZadaniaK;
    while (!k.IsEmpty()) k.Delete();
    // The sum on the position's row follows each deletion at once and doesn't wait for the save.
    EXPECT_DOUBLE_EQ(ed->memBudzet_J_POZ.FieldByName("sZrFin").AsFloat(), 0);
    ASSERT_TRUE(ed->SavePositions());
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_ZADANIA_K WHERE IDD = :I", {{"I", a}}), 0);
}

// The check runs on Post, before anything reaches the database. The second row stays open for
// correction and is not thrown away.
TEST_F(PositionEditorDb, DuplicateSourceRefused)
{
    position(100, "421");
    load();
    addSource(5, 60);
    EXPECT_THROW(addSource(5, 40), data::Abort);
    EXPECT_EQ(dialogs.texts(), QStringList{kDuplicateSource});
    EXPECT_EQ(ed->kbmZadaniaK.State(), data::DataSetState::Insert);
}

// When the sources can't all be held in memory, what is there is incomplete. Writing it back would
// lose the row that failed to load, so the sources are locked while the position itself can still
// be saved.
TEST_F(PositionEditorDb, SourceThatFailsToLoadKeepsThePositionsSourcesAsStored)
{
    const int a = position(100, "421");
    source(a, 5, 60, "2010");
    source(a, 5, 40, "2011");  // the same source twice: the second cannot be held in memory
    load();
    EXPECT_EQ(dialogs.texts(), QStringList{kSourceLoadFailed});
    EXPECT_FALSE(ed->SourcesEditable());
    // Drops the load message so that the next check sees only the refusal to edit.
    dialogs.clear();
    EXPECT_THROW(ed->kbmZadaniaK.Append(), data::Abort);
    EXPECT_EQ(dialogs.texts(), QStringList{kSourcesReadOnly});
    setPlan(120);
    ASSERT_TRUE(ed->SavePositions());
    EXPECT_DOUBLE_EQ(amountOf(a), 120);
    // The amount went from 100 to 120, yet both source rows are still stored, including the one
    // that was never in memory.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_ZADANIA_K WHERE IDD = :I", {{"I", a}}), 2);
}

// The two positions differ only in their task. With the view on t1, the load must leave out b, and
// the save must not treat its absence as a deletion.
TEST_F(PositionEditorDb, TaskViewLoadsAndWritesOnlyItsRows)
{
    const int t1 = test::AddTask(*conn, {unit, QStringLiteral("Z1"), QStringLiteral("Zadanie 1")});
    const int t2 = test::AddTask(*conn, {unit, QStringLiteral("Z2"), QStringLiteral("Zadanie 2")});
    const int a = position(100, "421", "W", t1);
    const int b = position(200, "421", "W", t2);
    ed->Facts.taskViewOn = true;
    ed->Facts.taskViewId = t1;
    load();
    auto& m = ed->memBudzet_J_POZ;
    ASSERT_EQ(m.RecordCount(), 1);
    setPlan(150);
    m.Append();
    m.FieldByName("PAR").SetValue("422");
    m.FieldByName("PLAN").SetValue(7.0);
    m.Post();
    EXPECT_EQ(m.FieldByName("ID_ZADANIA").AsInteger(), t1);  // new rows take the view's task
    ASSERT_TRUE(ed->SavePositions());
    EXPECT_DOUBLE_EQ(amountOf(a), 150);
    EXPECT_DOUBLE_EQ(amountOf(b), 200);
    // The two are the changed position a and the appended one with PAR 422.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_BUDZET_J_POZ WHERE ID_ZADANIA = :T", {{"T", t1}}), 2);
}

TEST_F(PositionEditorDb, InsertDefaultsFromSettingsAndTheStandardTask)
{
    position(100, "421");
    ed->Facts.defaultStdTaskId = 44;
    // With this setting a new row starts with the DZIAL and ROZDZIAL of the row already there, 801
    // and 80101, while PAR4 stays empty.
    ed->Facts.settings.PrzepDR = true;
    load();
    auto& m = ed->memBudzet_J_POZ;
    m.Append();
    // The defaults are in place straight after Append, before any field is set or posted.
    EXPECT_EQ(m.FieldByName("DZIAL").AsString(), "801");
    EXPECT_EQ(m.FieldByName("ROZDZIAL").AsString(), "80101");
    EXPECT_EQ(m.FieldByName("ID_ZADANIA").AsInteger(), 44);
    EXPECT_EQ(m.FieldByName("PAR4").AsString(), "");
    EXPECT_FALSE(ed->EditIdle);
    m.Cancel();
    EXPECT_TRUE(ed->EditIdle);
    // The flow has changed, so the rows must be loaded again before the append. Without the reload
    // the dataset would still hold the expenditure rows.
    ed->Facts.flowChoice = "D";
    ed->LoadPositions();
    m.Append();
    EXPECT_EQ(m.FieldByName("ID_ZADANIA").AsInteger(), 0);  // the standard task is for expenditure only
    m.Cancel();
}

// Positions and sources share one editing state: while a position is open, a source can't be
// added, and the refusal leaves the position's edit open until it is cancelled.
TEST_F(PositionEditorDb, EditRefusedWhileAnotherEditIsOpen)
{
    position(100, "421");
    load();
    auto& m = ed->memBudzet_J_POZ;
    m.Edit();
    EXPECT_FALSE(ed->EditIdle);
    EXPECT_THROW(ed->kbmZadaniaK.Append(), data::Abort);
    EXPECT_EQ(dialogs.texts(), QStringList{kEditInProgress});
    m.Cancel();
    EXPECT_TRUE(ed->NoEditInProgress());
}

TEST_F(PositionEditorDb, RequiredClassificationRefusesThePost)
{
    load();
    // Set after the load, so the requirement is read when the row is posted and not fixed at load
    // time.
    ed->Facts.settings.WymPar = true;
    auto& m = ed->memBudzet_J_POZ;
    m.Append();
    m.FieldByName("DZIAL").SetValue("801");
    EXPECT_THROW(m.Post(), data::Abort);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Przed zapisaniem do bazy należy uzupełnić pole \"Paragraf\"")});
    // The refused row stays in insert state with its DZIAL, so the missing PAR can be filled in
    // and the row posted again.
    EXPECT_EQ(m.State(), data::DataSetState::Insert);
}

// A justification belongs to the version and flow as a whole, so its PB_UWAGI row has no IDD.
// Saving a text without visible characters removes that row.
TEST_F(PositionEditorDb, JustificationOfBlanksIsDeletedAndCodesFollowTheMode)
{
    ed->Facts.flowChoice = "W";
    load();
    ASSERT_TRUE(ed->SaveJustification(QStringLiteral("Uzasadnienie wydatków")));
    EXPECT_TRUE(ed->HasJustification());
    EXPECT_EQ(value("SELECT KOD FROM PB_UWAGI WHERE IDSPRAW = :V AND PRZEPLYW = 'W' AND IDD IS NULL", {{"V", version}}).toString(),
              "PRZB");
    // RTF made from blanks is not an empty string, since it still carries markup. Whether it is
    // empty therefore has to be decided from the text inside it.
    const QString blankRtf = text::writeRtf(text::plainTextDocument(QStringLiteral("   \n \n  ")));
    ASSERT_TRUE(ed->SaveJustification(blankRtf));
    EXPECT_FALSE(ed->HasJustification());
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_UWAGI WHERE IDSPRAW = :V", {{"V", version}}), 0);
    // A new justification that is empty is never stored.
    ASSERT_TRUE(ed->SaveJustification(QStringLiteral(" \r\n ")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_UWAGI WHERE IDSPRAW = :V", {{"V", version}}), 0);

    ed->Facts.mode = 1;
    // The last letter of the code follows the mode: PRZB in the default one, PRZW with mode 1 and
    // this suffix.
    ed->Facts.remarkSuffix = "W";
    ASSERT_TRUE(ed->SaveJustification(QStringLiteral("{\\rtf1 Wniosek\\par}")));
    EXPECT_EQ(value("SELECT KOD FROM PB_UWAGI WHERE IDSPRAW = :V AND PRZEPLYW = 'W' AND IDD IS NULL", {{"V", version}}).toString(),
              "PRZW");
}

// Clearing the field must delete the remark's row and not store an empty one. The reload at the
// end shows that nothing comes back from the table.
TEST_F(PositionEditorDb, ClearedPositionRemarkDeletesItsRow)
{
    const int a = position(100, "421");
    test::AddRemark(*conn, {version, "POZB", {}, a, 0, "stara uwaga"});
    load();
    auto& m = ed->memBudzet_J_POZ;
    EXPECT_EQ(m.FieldByName("UWAGI").AsString(), "stara uwaga");
    m.Edit();
    m.FieldByName("UWAGI").SetValue(QString());
    m.Post();
    ASSERT_TRUE(ed->SavePositions());
    EXPECT_EQ(count("SELECT COUNT(*) FROM PB_UWAGI WHERE IDD = :I", {{"I", a}}), 0);
    load();
    EXPECT_EQ(m.FieldByName("UWAGI").AsString(), "");
}

TEST_F(PositionEditorDb, VersionAndRequestMemosAreWritten)
{
    ASSERT_TRUE(ed->SaveVersionRemarks(QVariant(), QStringLiteral("uwagi do wersji")));
    EXPECT_EQ(value("SELECT UWAGI FROM PB_BUDZET_J WHERE IDSPRAW = :V", {{"V", version}}).toString(), "uwagi do wersji");
    const int request = test::AddRequest(*conn, {unit, QStringLiteral("2010"), QStringLiteral("W/1")});
    // The request has to be named in Facts first, because SaveRequestText takes only the column
    // and the texts.
    ed->Facts.requestId = request;
    for (const char* column : {"TRESC_W", "UWAGI", "UWAGIJST"}) {
        ASSERT_TRUE(ed->SaveRequestText(column, QVariant(), QStringLiteral("tekst ") + column));
        EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM PB_WNIOSKI WHERE ID_WNIOSKU = :W").arg(column), {{"W", request}}).toString(),
                  QStringLiteral("tekst ") + column);
    }
    // NR_W is not one of the memo columns above, so the call returns false.
    EXPECT_FALSE(ed->SaveRequestText("NR_W", QVariant(), "x"));
}

// Without versions of its own the editor shows a summary of the versions linked to the organ's
// one. Its rows can be looked at, but every edit is refused.
TEST_F(PositionEditorDb, SummaryUnderABudgetResolutionIsReadOnly)
{
    const int organ = test::AddOrganVersion(*conn, 0, QStringLiteral("2010"), 9);
    test::LinkOrganVersion(*conn, organ, version, unit, QStringLiteral("2010"));
    position(100, "421");
    position(50, "422");
    // The sources come from the adopted plans of the year up to the resolution's date.
    test::ResolutionSpec adoptedResolution;
    adoptedResolution.rokb = QStringLiteral("2010");
    adoptedResolution.status = 9;
    // Falls before the resolution date of 1 February set below, so the adopted plan's sources are
    // taken into the summary.
    adoptedResolution.dataU = QDate(2010, 1, 10);
    const int resolution = test::AddResolution(*conn, adoptedResolution);
    test::PlanVersionSpec adopted{unit, QStringLiteral("2010"), 9, 2};
    adopted.idUchwaly = resolution;
    test::PositionSpec p;
    p.idSpraw = test::AddPlanVersion(*conn, adopted);
    p.dzial = QStringLiteral("801");
    p.rozdzial = QStringLiteral("80101");
    p.par = QStringLiteral("421");
    p.wartosc = 70;
    test::AddPositionSource(*conn, {test::AddPosition(*conn, p), 0, 5, 70, QStringLiteral("2010")});
    ed->Facts.hasOwnVersions = false;
    ed->Facts.organVersionId = organ;
    ed->Facts.resolutionDate = QDate(2010, 2, 1);
    load();
    auto& m = ed->memBudzet_J_POZ;
    EXPECT_EQ(m.RecordCount(), 2);
    ASSERT_TRUE(m.Locate("PAR", "421"));
    ASSERT_EQ(ed->kbmZadaniaK.RecordCount(), 1);
    EXPECT_EQ(ed->kbmZadaniaK.FieldByName("ID_ZF").AsInteger(), 5);
    // The amount is the 70 of the adopted plan's source, although the summarised position with PAR
    // 421 is 100.
    EXPECT_DOUBLE_EQ(ed->kbmZadaniaK.FieldByName("KWOTA").AsFloat(), 70);
    EXPECT_DOUBLE_EQ(m.FieldByName("sZrFin").AsFloat(), 70);
    EXPECT_THROW(ed->kbmZadaniaK.Append(), data::Abort);
    // A summary row has no stored position behind it, so it carries no key that a save could write
    // to.
    EXPECT_EQ(m.FieldByName("IDD_SRC").AsInteger(), 0);
    EXPECT_THROW(m.Edit(), data::Abort);
    EXPECT_THROW(m.Append(), data::Abort);
    EXPECT_TRUE(ed->NoEditInProgress());
    // Saving a summary succeeds with nothing to write, so callers need no special case for it.
    EXPECT_TRUE(ed->SavePositions());
    EXPECT_FALSE(ed->HasJustification());
}

// Both rows have the same classification, so only the first is kept in memory. The save must
// neither overwrite the other one nor delete it for being absent.
TEST_F(PositionEditorDb, RowsTheMemoryCannotHoldTwiceStayAsStored)
{
    position(100, "421");
    const int twin = position(40, "421");
    load();
    EXPECT_EQ(dialogs.texts(), QStringList{kDuplicatePosition});
    EXPECT_EQ(ed->memBudzet_J_POZ.RecordCount(), 1);
    setPlan(120);
    ASSERT_TRUE(ed->SavePositions());
    EXPECT_DOUBLE_EQ(amountOf(twin), 40);
}

// After a save the sources as written are the stored ones: the next save writes what was changed
// since (an amount, a removal, a new row) and leaves the sources nobody touched without a statement.
TEST_F(PositionEditorDb, SourcesChangedAfterASaveGoWithTheNextOne)
{
    struct Case {
        const char* what;
        // Runs after the first save, with the position that owns the sources current.
        std::function<void()> act;
        std::map<int, double> stored;  // the position's sources after the second save, by ID_ZF
    };
    const std::vector<Case> cases = {
        {"an amount changed",
         [this] {
             auto& k = ed->kbmZadaniaK;
             // An ASSERT inside a lambda returns only from the lambda. The failure is recorded,
             // but the loop below goes on.
             ASSERT_TRUE(k.Locate("ID_ZF", 5));
             k.Edit();
             k.FieldByName("PLAN").SetValue(70.0);
             k.Post();
         },
         {{5, 70}, {6, 40}}},
        {"a source removed",
         [this] {
             auto& k = ed->kbmZadaniaK;
             ASSERT_TRUE(k.Locate("ID_ZF", 6));
             k.Delete();
         },
         {{5, 60}}},
        {"a source added", [this] { addSource(9, 10); }, {{5, 60}, {6, 40}, {9, 10}}},
        {"only the position's amount", [this] { setPlan(130); }, {{5, 60}, {6, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one database, so each begins by emptying the tables, sources before the
        // positions they refer to.
        conn->execute(QStringLiteral("DELETE FROM PB_ZADANIA_K"));
        conn->execute(QStringLiteral("DELETE FROM PB_BUDZET_J_POZ"));
        conn->commit();
        const int idd = position(100, "421");
        source(idd, 5, 60);
        source(idd, 6, 40);
        const int other = position(10, "422");
        load();
        // A first save of both positions' amounts takes the sources as stored.
        ASSERT_TRUE(gotoIddSrc(idd));
        setPlan(110);
        ASSERT_TRUE(gotoIddSrc(other));
        setPlan(20);
        ASSERT_TRUE(ed->SavePositions());
        ASSERT_TRUE(gotoIddSrc(idd));
        c.act();
        // The other position changes in every case, so the second save has work to do even when
        // the first position's sources are untouched.
        ASSERT_TRUE(gotoIddSrc(other));
        setPlan(30);
        // Created after the first save, so the list holds only what the second save runs.
        StatementLog log(*conn);
        ASSERT_TRUE(ed->SavePositions());
        const QString all = log.statements().join('\n');
        std::map<int, double> stored;
        db::Statement q(*conn, QStringLiteral("SELECT ID_ZF, KWOTA FROM PB_ZADANIA_K WHERE IDD = :I"));
        q.bind(QStringLiteral("I"), idd);
        q.execute();
        while (q.next()) stored[q.value(0).toInt()] = q.value(1).toDouble();
        conn->commit();
        EXPECT_EQ(stored, c.stored);
        EXPECT_DOUBLE_EQ(amountOf(other), 30);
        // Holds only for the case that changes just the position's amount. The text in all was
        // taken before the query above, which names PB_ZADANIA_K itself.
        if (c.stored == std::map<int, double>{{5, 60}, {6, 40}}) {
            EXPECT_FALSE(all.contains(QStringLiteral("PB_ZADANIA_K"))) << all.toStdString();
        }
        // What was saved is what a reload shows.
        load();
        ASSERT_TRUE(gotoIddSrc(idd));
        EXPECT_EQ(ed->kbmZadaniaK.RecordCount(), int(c.stored.size()));
    }
}
