// The reconciliation dialogs clicked through as a user does, offscreen over a real database: the
// source and type dialogs, the task dialog with a differing column in red and its list modes, the
// unit dialog adding a unit of an existing name, and an import whose engine opens its dialogs one
// after the other, read back after its one commit.
#include "exchange/codec/PlanFile.h"
#include "exchange/ui/ReconcileDialogs.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "support/Accounts.h"
#include "support/Builders.h"
#include "support/FileRows.h"
#include "support/ModalShown.h"
#include "support/TestDatabase.h"
#include "support/WindowCheck.h"
#include "support/WindowHands.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;
using namespace tarvo::test;

namespace {

// The id the file's sender goes by: the pairs are stored under it (ID_ZRODLA), and the unit tests
// give it to the file's unit too. The date is fixed so that no result depends on the day the tests
// run.
constexpr int kSender = 1001;
const QDate kToday(2011, 3, 15);

// Closes the dialog when a callback is left early. A failed ASSERT only returns from the lambda;
// the dialog would then stay open and the modal call that shows it would not return. Declare it
// first in the callback. It refers to the window and does not own it.
struct HideOnExit {
    QWidget& w;
    ~HideOnExit()
    {
        // After a normal run the click on btnZamknij has closed the window already, and there is
        // nothing left to do.
        if (w.isVisible()) w.hide();
    }
};

// Builds a file task named "Zadanie " + code, as the tests name their own tasks, so that a pair
// with equal codes has equal names and a test can make a single column differ. Level 0 marks a
// superior task, which the dialog's "Nadzędne" mode lists.
void addTask(TExchangeTable& t, int id, const QString& kod, int level = 1, const QDate& datahDo = QDate(2080, 12, 31))
{
    AddFileTask(t, {id, kod, 1, QStringLiteral("Zadanie ") + kod, level, QDate(2001, 1, 1), datahDo});
}

// The grid row whose first column reads `text`.
int rowReading(ui::DataGrid* grid, const QString& text)
{
    // Compares the shown text exactly and stops at the first match. Callers must check the result
    // before clicking, since -1 means that no row reads so.
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, 0).data().toString() == text) return r;
    return -1;
}

// Compares the colour of the text with pure red exactly; another shade would count as not red.
bool isRed(QLineEdit* e) { return e->palette().color(QPalette::Text) == QColor(255, 0, 0); }

}  // namespace

// Gives each test a database with one unit, JB01, and a scripted dialog service in place of real
// message boxes. A test queues its answers with answer() before the step that asks, and afterwards
// reads from texts() or shown() what the operator would have seen.
class ReconcileDialogs : public ::testing::Test {
protected:
    ReconcileDialogs() : conn(db.connect()), scoped(&dialogs)
    {
        // The unit names its type by the code JB, so the type is added first.
        AddUnitType(*conn, QStringLiteral("JB"), QStringLiteral("Jednostka"));
        unit = AddUnit(*conn, {QStringLiteral("JB01"), QStringLiteral("JB"), QStringLiteral("Szkoła Podstawowa nr 1")});
    }
    // The operator's rights are left at their default here; the rights test at the end fills them
    // in on a copy of this context.
    TMappingContext context() const { return {kSender, QStringLiteral("JANKOWALSKI"), kToday}; }
    // Opens a connection of its own for the query, so it sees what has been committed and nothing
    // that is still pending on `conn`.
    int committed(const QString& sql, const QVariantMap& p = {})
    {
        auto other = db.connect();
        return other->scalar(sql, p).toInt();
    }
    // Reads through `conn` and so sees the test's uncommitted writes as well. It returns the first
    // value as an int, and some tests use it to read an id instead of a count; NULL reads as 0.
    int count(const QString& sql, const QVariantMap& p = {}) { return conn->scalar(sql, p).toInt(); }

    // The order of these members matters: the connection is made from the database and the scope
    // takes the address of the service. On the way out the scope ends first, while the service it
    // points to still exists.
    TestDatabase db;
    std::unique_ptr<db::Connection> conn;
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped;
    int unit = 0;
};

// Both dictionaries go through the same dialog class. The file brings A1, which we have, and B2,
// which we do not: A1 is paired by hand, B2 is added. That must give two pairs and one new row of
// our own, with no message shown.
TEST_F(ReconcileDialogs, SourceAndTypeDialogsPairAddAndClose)
{
    const struct {
        const char* picture;
        int slot;
        const char* fileId;
        const char* fileCode;
        const char* ownInsert;
        const char* mapping;
        const char* ownCount;
        std::function<bool(db::Connection&, TMapping&, TExchangeTable&, const TReconcileDialogContext&)> open;
    } cases[] = {
        {"frmUzgZrFin.png", kPlanSources, "ID_ZRFIN", "KOD_ZRFIN",
         "INSERT INTO PB_S_ZRFIN (ID_ZRFIN, PRZEPLYW, KOD_ZRFIN, NAZWA, ID_TYP) VALUES (0, 'W', 'A1', 'Nasze A1', 0)", "PB_MAPOWANIE_ZF",
         "SELECT COUNT(*) FROM PB_S_ZRFIN WHERE KOD_ZRFIN = 'B2'", &ReconcileZrFin},
        {"frmUzgTypZF.png", kPlanSourceTypes, "ID_TYP", "KOD",
         "INSERT INTO PB_S_TYPY_ZRFIN (ID_TYP, KOD, NAZWA, RODZAJ) VALUES (0, 'A1', 'Nasze A1', 'V')", "PB_MAPOWANIE_TYP_ZF",
         "SELECT COUNT(*) FROM PB_S_TYPY_ZRFIN WHERE KOD = 'B2'", &ReconcileTypZrFin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        // Gives us an A1 to pair with; without it the own list would have no such row and the
        // lookup below would stop the callback.
        conn->execute(QLatin1String(c.ownInsert));
        TExchangeTable file = MakePlanTable(PlanDataset(c.slot));
        for (const auto& [id, kod] : {std::pair{11, "A1"}, std::pair{12, "B2"}}) {
            const int r = file.AppendRow();
            file.SetValue(r, QString::fromLatin1(c.fileId), id);
            file.SetValue(r, QString::fromLatin1(c.fileCode), QLatin1String(kod));
            file.SetValue(r, u"NAZWA", QStringLiteral("Z pliku ") + QLatin1String(kod));
            // The two datasets share the columns above but not these, so each is filled only where
            // the table has it, with the value our own A1 row carries.
            if (file.HasField(u"PRZEPLYW")) file.SetValue(r, u"PRZEPLYW", QStringLiteral("W"));
            if (file.HasField(u"RODZAJ")) file.SetValue(r, u"RODZAJ", QStringLiteral("V"));
        }
        TMapping mapping(*conn, context());
        // Registered before the dialog is opened, because the call that opens it returns only
        // after the dialog is closed. The clicks run from inside that call.
        WhenModalShown<TfrmUzgSlownik>([&](TfrmUzgSlownik& f) {
            HideOnExit guard{f};
            hands::Activate(f);
            EXPECT_EQ(f.edtNazwaJed->text(), QStringLiteral("Szkoła Podstawowa nr 1"));
            ASSERT_EQ(f.fileList->Count(), 2);
            // Every column of both lists in sight with its caption whole, the flow's too.
            EXPECT_EQ(ColumnsNotWhole(f.fileList->grid()), QStringList());
            EXPECT_EQ(ColumnsNotWhole(f.ownList->grid()), QStringList());
            // A1 with our A1.
            hands::ClickRow(f.fileList->grid(), 0);
            // The row is looked up by its code, since the test did not choose how the own list is
            // ordered.
            const int ownA1 = rowReading(f.ownList->grid(), QStringLiteral("A1"));
            ASSERT_GE(ownA1, 0);
            hands::ClickRow(f.ownList->grid(), ownA1);
            // Pairs the rows selected in the two lists. The file's entry then leaves the file
            // list, which goes from 2 to 1.
            hands::Click(f.btnPrzypisz);
            EXPECT_EQ(f.fileList->Count(), 1);
            hands::Screenshot(f, c.picture);
            // Closing with B2 unpaired is not finished; the window stays for the test.
            hands::ClickRow(f.fileList->grid(), 0);
            // B2 is the only entry left and so row 0. Adding it also pairs it: no click on
            // btnPrzypisz follows, yet the list is empty and two pairs are counted below.
            hands::Click(f.btnDopisz);
            EXPECT_EQ(f.fileList->Count(), 0);
            hands::Click(f.btnZamknij);
        });
        TReconcileDialogContext dc;
        dc.unitName = QStringLiteral("Szkoła Podstawowa nr 1");
        // True means that every entry of the file was paired when the dialog closed.
        EXPECT_TRUE(c.open(*conn, mapping, file, dc));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_ZRODLA = :S").arg(QLatin1String(c.mapping)), {{QStringLiteral("S"), kSender}}), 2);
        EXPECT_EQ(count(QLatin1String(c.ownCount)), 1);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        // Takes back what this turn wrote, so that the second dictionary starts without the rows
        // of the first.
        conn->rollback();
    }
}

// Three file tasks for three ways: T01 is paired by hand with ours and differs in its end date,
// N01 is missing here and belongs to the unit, G00 is missing and of level 0. The two missing ones
// are added in one step at the end.
TEST_F(ReconcileDialogs, TaskDialogPaintsTheDifferenceAndPairsAddsAndFiltersByLevel)
{
    AddTask(*conn, {unit, QStringLiteral("T01"), QStringLiteral("Zadanie T01")});
    TExchangeTable tasks = MakePlanTable(PlanDataset(kPlanTasks));
    addTask(tasks, 501, QStringLiteral("T01"), 1, QDate(2011, 12, 31));  // ends earlier than ours
    addTask(tasks, 502, QStringLiteral("N01"));
    addTask(tasks, 503, QStringLiteral("G00"), 0);
    TMapping mapping(*conn, context());
    WhenModalShown<TfrmUzgZadan>([&](TfrmUzgZadan& f) {
        HideOnExit guard{f};
        hands::Activate(f);
        EXPECT_FALSE(f.btnDopiszWersje->isVisible());
        EXPECT_TRUE(f.chkDopisz->isVisible());
        ASSERT_EQ(f.fileList->Count(), 3);
        // RowOf turns the index of an entry, here the first one appended, into its row in the
        // grid. The two need not agree, as the list may be shown in another order.
        hands::ClickRow(f.fileList->grid(), f.fileList->RowOf(0));
        const int ownT01 = rowReading(f.ownList->grid(), QStringLiteral("T01"));
        ASSERT_GE(ownT01, 0);
        hands::ClickRow(f.ownList->grid(), ownT01);
        // Only the end of the entry differs: both of its fields red, the others black.
        for (const auto& d : f.details) {
            SCOPED_TRACE(d.column);
            // Both sides are wrapped in QLatin1String so that the texts are compared; a plain ==
            // would compare two pointers.
            const bool red = QLatin1String(d.column) == QLatin1String("DATAH_DO");
            EXPECT_EQ(isRed(d.own), red);
            EXPECT_EQ(isRed(d.file), red);
        }
        EXPECT_EQ(f.details[4].file->text(), QStringLiteral("Wydatki"));
        hands::Screenshot(f, "frmUzgZadan.png");
        // T01 leaves the list, and N01 and G00 remain.
        hands::Click(f.btnPrzypisz);
        EXPECT_EQ(f.fileList->Count(), 2);

        // "Nadzędne": only the level-0 file task.
        hands::Click(f.rbNadrzedne);
        // G00 is the one entry of level 0. The mode only hides the other: back in "Wszystkie" both
        // are there again, so neither was paired or lost by switching.
        EXPECT_EQ(f.fileList->Count(), 1);
        hands::Click(f.rbWszystkie);
        EXPECT_EQ(f.fileList->Count(), 2);

        // The rest added by "Uzgodnij zadania" with "Dopisz  brakujące".
        hands::Click(f.chkDopisz);
        // With the box ticked the step does not stop at equal codes: N01 and G00 have no
        // counterpart here and are added as our tasks, which empties the list.
        hands::Click(f.btnUzgodnij);
        EXPECT_EQ(f.fileList->Count(), 0);
        // With the lists differing in length nothing stays red once the file list is empty.
        for (const auto& d : f.details) EXPECT_FALSE(isRed(d.file));
        hands::Click(f.btnZamknij);
    });
    TReconcileDialogContext dc;
    dc.unitName = QStringLiteral("Szkoła Podstawowa nr 1");
    EXPECT_TRUE(ReconcileZadanie(*conn, mapping, tasks, unit, dc));
    // One pair made by hand for T01 and two from the automatic step.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE WHERE ID_ZRODLA = :S"), {{QStringLiteral("S"), kSender}}), 3);
    // Reads the task's unit, not a count. The superior task belongs to no unit, while N01 gets the
    // unit the dialog was opened for. A missing row would read as 0 as well; the three pairs above
    // show that G00 was added.
    EXPECT_EQ(count(QStringLiteral("SELECT ID_JB FROM PB_ZADANIA WHERE KOD_Z = 'G00'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT ID_JB FROM PB_ZADANIA WHERE KOD_Z = 'N01'")), unit);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// The file's unit bears the name of our JB01. Adding it must ask first, then make a second unit
// and not pair with the one selected. The second half opens the dialog again, undoes that pair and
// closes, to see the unfinished case reported.
TEST_F(ReconcileDialogs, UnitDialogAddsAUnitOfAnExistingNameAfterTheQuestion)
{
    TExchangeTable units = MakePlanTable(PlanDataset(kPlanUnit));
    AddFileUnit(units, {kSender, QStringLiteral("Szkoła Podstawowa nr 1"), QStringLiteral("999999999")});
    // Queued before the dialog opens, because the question comes up in the middle of the click on
    // btnDopisz.
    dialogs.answer(ui::Button::Yes);
    WhenModalShown<TfrmUzgJednst>([&](TfrmUzgJednst& f) {
        HideOnExit guard{f};
        hands::Activate(f);
        ASSERT_EQ(f.fileList->Count(), 1);
        hands::ClickRow(f.fileList->grid(), 0);
        const int ours = rowReading(f.ownList->grid(), QStringLiteral("JB01"));
        ASSERT_GE(ours, 0);
        hands::ClickRow(f.ownList->grid(), ours);
        hands::Screenshot(f, "frmUzgJednst.png");
        hands::Click(f.btnDopisz);
        EXPECT_EQ(f.fileList->Count(), 0);
        // With the file's only unit paired there is nothing left to pair or add, so both buttons
        // go grey.
        EXPECT_FALSE(f.btnDopisz->isEnabled());
        EXPECT_FALSE(f.btnPrzypisz->isEnabled());
        hands::Click(f.btnZamknij);
    });
    // Returns the id of our unit that was paired, or 0 if the dialog was left unfinished. JB01 was
    // selected during the add, so a result equal to `unit` would mean that the selection had been
    // paired instead.
    const int added = ReconcileJednostka(*conn, context(), units, {});
    EXPECT_NE(added, 0);
    EXPECT_NE(added, unit);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Uwaga jednostka o wybranej nazwie już istnieje \nCzy chcesz  dodać  jednostkę o identycznej nazwie ?")});
    // A unit added from the file is its own parent: ID_PARENT equals its ID_JB.
    EXPECT_EQ(count(QStringLiteral("SELECT ID_PARENT FROM PB_S_JB WHERE ID_JB = :J"), {{QStringLiteral("J"), added}}), added);

    // Closed with the unit unpaired: not finished, and said so.
    dialogs.clear();
    WhenModalShown<TfrmUzgJednst>([&](TfrmUzgJednst& f) {
        HideOnExit guard{f};
        hands::Activate(f);
        // The pair made in the first half is still stored, so it can be undone here; the file's
        // unit then comes back into the list, which counts 1.
        hands::Click(f.btnCofnij);
        EXPECT_EQ(f.fileList->Count(), 1);
        hands::Click(f.btnZamknij);
    });
    // Now the result is 0, and the message tells the operator that the import cannot go on.
    EXPECT_EQ(ReconcileJednostka(*conn, context(), units, {}), 0);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Procedura uzgadniania jednostek nie została w pełni ukończona!Nie można kontynuować importu.")});
}

// The engine itself opens the three dialogs here, inside one transaction. The clicks are laid out
// beforehand as nested callbacks, the engine's steps then run in turn, and the result is read
// through another connection after the commit.
TEST_F(ReconcileDialogs, AnImportThroughItsDialogsKeepsEveryPairAfterItsCommit)
{
    AddTask(*conn, {unit, QStringLiteral("T01"), QStringLiteral("Zadanie T01")});
    // Our own rows are committed first, so that the import's commit further down covers just what
    // the import wrote.
    conn->commit();
    TExchangeTable tasks = MakePlanTable(PlanDataset(kPlanTasks));
    addTask(tasks, 501, QStringLiteral("T01"));
    addTask(tasks, 502, QStringLiteral("N01"));
    TExchangeTable types = MakePlanTable(PlanDataset(kPlanSourceTypes));
    // The table is empty, so AppendRow gives row 0, and the next lines fill in that same row.
    types.SetValue(types.AppendRow(), u"ID_TYP", 91);
    types.SetValue(0, u"KOD", QStringLiteral("TNOWY"));
    types.SetValue(0, u"NAZWA", QStringLiteral("Typ z pliku"));
    TExchangeTable sources = MakePlanTable(PlanDataset(kPlanSources));
    sources.SetValue(sources.AppendRow(), u"ID_ZRFIN", 81);
    sources.SetValue(0, u"KOD_ZRFIN", QStringLiteral("ZNOWY"));
    sources.SetValue(0, u"NAZWA", QStringLiteral("Źródło z pliku"));
    sources.SetValue(0, u"PRZEPLYW", QStringLiteral("W"));
    // 91 is the file's id of the type, not ours. When the source is added it has to be translated
    // through the pair made for the types, which is checked after the commit.
    sources.SetValue(0, u"ID_TYP", 91);

    TReconcileOptions o;
    // With pairing by code switched off, none of the three steps settles its entries without
    // asking, and each opens its dialog.
    o.tasksByCode = o.typesByCode = o.sourcesByCode = false;
    TReconcileContext rc;
    rc.mapping = context();
    rc.resolutionDate = kToday;
    TReconcileDialogContext dc;
    dc.unitName = QStringLiteral("Szkoła Podstawowa nr 1");
    TReconcileDialogs ui(*conn, dc);

    // Each dialog pairs everything by code, adding what is missing, and closes.
    auto pairAll = [](auto& f) {
        // The lambda is generic because the task dialog and the dictionary dialog are different
        // classes that name these widgets alike.
        HideOnExit guard{f};
        hands::Activate(f);
        // The box has to be ticked before btnUzgodnij is clicked: without it the step pairs equal
        // codes only, and entries such as N01 would stay in the file list.
        hands::Click(f.chkDopisz);
        EXPECT_TRUE(f.chkDopisz->isChecked()) << f.objectName().toStdString();
        hands::Click(f.btnUzgodnij);
        EXPECT_EQ(f.fileList->Count(), 0) << f.objectName().toStdString();
        hands::Click(f.btnZamknij);
    };
    QStringList opened;
    // The next dialog is awaited only once this one is closed.
    WhenModalReady<TfrmUzgZadan>([&](TfrmUzgZadan& f) {
        opened << f.objectName();
        pairAll(f);
        // Types and sources open the same class, TfrmUzgSlownik. If both waits were set up at the
        // start, the types' dialog could answer the one meant for the sources; nesting them ties
        // each wait to its turn.
        WhenModalReady<TfrmUzgSlownik>([&](TfrmUzgSlownik& t) {
            opened << t.objectName();
            pairAll(t);
            WhenModalReady<TfrmUzgSlownik>([&](TfrmUzgSlownik& s) {
                opened << s.objectName();
                pairAll(s);
            });
        });
    });
    // The transaction is begun before the engine's first step and committed after its last, so the
    // three dialogs' writes are kept together.
    TImportTransaction tx(*conn);
    ASSERT_TRUE(tx.Begin());
    TReconcileEngine engine(*conn, ui, o, rc);
    ASSERT_TRUE(engine.ReconcileTasks(tasks, unit, nullptr, nullptr, false, false)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    // Types go before sources, because adding the source ZNOWY needs our id for the file's type
    // 91.
    ASSERT_TRUE(engine.ReconcileFinancingSourceTypes(types)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(engine.ReconcileFinancingSources(sources)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    // Must come before the reads below: committed() uses another connection and would not see the
    // import's rows otherwise.
    tx.Commit();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("frmUzgZadan"), QStringLiteral("frmUzgTypZF"), QStringLiteral("frmUzgZrFin")}));

    const QVariantMap s{{QStringLiteral("S"), kSender}};
    // T01 was paired with our own task and N01 with the one just added, which makes two.
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE WHERE ID_ZRODLA = :S"), s), 2);
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE KOD_Z = 'N01'")), 1);
    // The source added takes the type the same import paired.
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_S_ZRFIN z JOIN PB_S_TYPY_ZRFIN t ON t.ID_TYP = z.ID_TYP"
                                       " WHERE z.KOD_ZRFIN = 'ZNOWY' AND t.KOD = 'TNOWY'")),
              1);
    // ID_ZEWN holds the file's id of the source (81), and ID_WLASNY holds ours.
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE_ZF WHERE ID_ZRODLA = :S AND ID_ZEWN = 81"), s), 1);
}

// Three openings in turn: an add that succeeds, a choice blocked by another connection's lock, and
// an add the database refuses. Each block has its own mapping and ends with a rollback, so that
// the next one meets the file's resolution unpaired.
TEST_F(ReconcileDialogs, ResolutionDialogAddsAndOnAHeldRowStaysUnfinished)
{
    AddYear(*conn, QStringLiteral("2011"));
    const int plan = AddResolution(*conn, {QStringLiteral("2011"), 1, QStringLiteral("PB"), 0, QDate(2011, 1, 10)}, QStringLiteral("PB_UCHWALY_N"));
    TExchangeTable file = MakePlanTable(PlanDataset(kPlanResolutions));
    AddFileResolution(file, {301, 9});
    const TResolutionReconcileOptions options{QStringLiteral("2011"), false, true};
    TReconcileDialogContext dc;
    int current = 0;
    // Called with the id of our resolution once one is chosen or added. It writes to a local by
    // reference, so `current` has to outlive every opening that uses `dc`.
    dc.resolutionChosen = [&](int id) { current = id; };

    // Added from the file after the question: finished, and it becomes the current resolution.
    {
        TMapping mapping(*conn, context());
        dialogs.answer(ui::Button::Yes);
        WhenModalShown<TfrmUzgUchwal>([&](TfrmUzgUchwal& f) {
            HideOnExit guard{f};
            hands::Activate(f);
            ASSERT_EQ(f.fileList->Count(), 1);
            EXPECT_TRUE(f.btnWybierz->isEnabled());
            hands::ClickRow(f.fileList->grid(), 0);
            hands::Screenshot(f, "frmUzgUchwal.png");
            hands::Click(f.btnDopisz);
            // The file's single resolution is settled by the add, so neither command has anything
            // left to work on.
            EXPECT_FALSE(f.btnWybierz->isEnabled());
            EXPECT_FALSE(f.btnDopisz->isEnabled());
            hands::Click(f.btnZamknij);
        });
        EXPECT_TRUE(ReconcileUchwala(*conn, mapping, file, options, dc));
        EXPECT_NE(current, 0);
        // The current resolution is the one just added, not the plan that stood in the own list.
        EXPECT_NE(current, plan);
        EXPECT_EQ(count(QStringLiteral("SELECT KOLEJ_U FROM PB_UCHWALY_N WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), current}}), 1);
        conn->rollback();
    }

    // Another desk holds our plan's row, which choosing it would adopt: the shared message, the
    // dialog stays unfinished, and nothing stays after the import's rollback.
    {
        auto other = db.connect();
        // The update is left uncommitted, which keeps the row locked by this second connection
        // until its rollback below. The dialog's own write to that row then runs into the
        // conflict.
        other->execute(QStringLiteral("UPDATE PB_UCHWALY_N SET NR_U = 'na drugim stanowisku' WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), plan}});
        dialogs.clear();
        TMapping mapping(*conn, context());
        WhenModalShown<TfrmUzgUchwal>([&](TfrmUzgUchwal& f) {
            HideOnExit guard{f};
            hands::Activate(f);
            hands::ClickRow(f.fileList->grid(), 0);
            hands::ClickRow(f.ownList->grid(), 0);  // the year's only resolution
            hands::Click(f.btnWybierz);
            // Still enabled, because the choice failed and the file's resolution is still
            // unpaired.
            EXPECT_TRUE(f.btnWybierz->isEnabled());
            hands::Click(f.btnZamknij);
        });
        EXPECT_FALSE(ReconcileUchwala(*conn, mapping, file, options, dc));
        // Two messages in this order: the lock conflict at the click on btnWybierz, then the
        // unfinished procedure on closing.
        EXPECT_EQ(dialogs.texts(), (QStringList{db::kLockConflictMessage,
                                                QStringLiteral("Procedura uzgadniania uchwały nie została w pełni ukończona! Nie można dalej kontynuować importu.")}));
        conn->rollback();
        // Both connections are rolled back before the reads, so what follows is the state as last
        // committed: no pair, and our plan's status still 1.
        other->rollback();
        EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE_UCHWALY")), 0);
        EXPECT_EQ(committed(QStringLiteral("SELECT STATUS FROM PB_UCHWALY WHERE ID_UCHWALY = :U"), {{QStringLiteral("U"), plan}}), 1);
    }

    // A file resolution the database refuses (no history status): its error shown, not finished.
    {
        TExchangeTable refused = MakePlanTable(PlanDataset(kPlanResolutions));
        // The last value, a null QVariant, leaves the history status empty, and the database does
        // not accept the row without it.
        AddFileResolution(refused, {302, 9, QStringLiteral("PB"), QDate(2011, 1, 20), QStringLiteral("2011"), QVariant()});
        dialogs.clear();
        dialogs.answer(ui::Button::Yes);
        TMapping mapping(*conn, context());
        WhenModalShown<TfrmUzgUchwal>([&](TfrmUzgUchwal& f) {
            HideOnExit guard{f};
            hands::Activate(f);
            hands::ClickRow(f.fileList->grid(), 0);
            hands::Click(f.btnDopisz);
            EXPECT_TRUE(f.btnDopisz->isEnabled());
            hands::Click(f.btnZamknij);
        });
        EXPECT_FALSE(ReconcileUchwala(*conn, mapping, refused, options, dc));
        // Three dialogs in order: the question before the add (answered Yes), the database's
        // error, and the message about the unfinished procedure on closing. The error, at index 1,
        // names the column STATUS_H.
        ASSERT_EQ(dialogs.shown().size(), 3u);
        EXPECT_EQ(dialogs.shown()[1].kind, ui::DialogKind::Error);
        EXPECT_TRUE(dialogs.shown()[1].text.contains(QStringLiteral("STATUS_H"))) << dialogs.shown()[1].text.toStdString();
        conn->rollback();
    }
}

// A step that leaves the lists as they were (an add declined at its question, an automatic pairing
// that finds nothing) keeps the user's own row selected, so that the next pairing takes the row the
// user chose and not the first of the list.
TEST_F(ReconcileDialogs, EveryRefreshKeepsTheOwnRowTheUserSelected)
{
    // The own row chosen is never the first in the list: another entry sorts before it.
    const int gok = AddUnit(*conn, {QStringLiteral("AA01"), QStringLiteral("JB"), QStringLiteral("Gminny Ośrodek Kultury")});
    conn->execute(QStringLiteral("INSERT INTO PB_S_ZRFIN (ID_ZRFIN, PRZEPLYW, KOD_ZRFIN, NAZWA, ID_TYP) VALUES (0, 'W', 'A1', 'Nasze A1', 0)"));
    // The statement passes 0 as the id, so the id the row really has is read back with RETURNING;
    // the pair made later is compared with it.
    const int sourceB = conn->scalar(QStringLiteral("INSERT INTO PB_S_ZRFIN (ID_ZRFIN, PRZEPLYW, KOD_ZRFIN, NAZWA, ID_TYP)"
                                                    " VALUES (0, 'W', 'B2', 'Nasze B2', 0) RETURNING ID_ZRFIN"))
                              .toInt();
    AddTask(*conn, {unit, QStringLiteral("T01"), QStringLiteral("Zadanie T01")});
    const int taskB = AddTask(*conn, {unit, QStringLiteral("T02"), QStringLiteral("Zadanie T02")});
    AddYear(*conn, QStringLiteral("2011"));
    AddResolution(*conn, {QStringLiteral("2011"), 1, QStringLiteral("PB"), 0, QDate(2011, 1, 20)}, QStringLiteral("PB_UCHWALY_N"));
    // Dated before the other resolution and listed after it: the dialog reaches it as entry 1, and
    // the pair must carry this id.
    const int resolutionB =
        AddResolution(*conn, {QStringLiteral("2011"), 1, QStringLiteral("PB"), 0, QDate(2011, 1, 10)}, QStringLiteral("PB_UCHWALY_N"));
    ASSERT_NE(gok, 0);

    // Selects the own row reading `text`, which must not be the first, then runs the step.
    auto chooseThen = [](TReconcileGrid* own, const QString& text, QPushButton* step) {
        const int r = rowReading(own->grid(), text);
        // Greater than 0 rules out two things at once: -1 for a text not found, and the first row,
        // where a selection that had been reset would look the same as one that was kept.
        ASSERT_GT(r, 0) << text.toStdString();
        hands::ClickRow(own->grid(), r);
        const int chosen = own->Current();
        hands::Click(step);
        EXPECT_EQ(own->Current(), chosen) << text.toStdString();
        // Current() is the index of the entry and currentIndex() the cursor's row in the grid.
        // Both are checked, since a refilled grid could move its cursor while the list still
        // remembers the entry.
        EXPECT_EQ(own->grid()->currentIndex().row(), own->RowOf(chosen)) << text.toStdString();
    };
    const QVariantMap sender{{QStringLiteral("S"), kSender}};
    // `run` captures the test's locals by reference, so the cases are valid only inside this test.
    // `paired` selects our id from a mapping table, and `expected` is the id of the row selected
    // by hand.
    struct Case {
        const char* what;
        std::function<void()> run;  // opens the dialog, which selects, refreshes, pairs and closes
        QString paired;             // our id paired, read back
        int expected;
    };
    const Case cases[] = {
        {"unit: the add declined at the question of the same name",
         [&] {
             TExchangeTable units = MakePlanTable(PlanDataset(kPlanUnit));
             AddFileUnit(units, {kSender, QStringLiteral("Szkoła Podstawowa nr 1"), QStringLiteral("999999999")});
             // Declining leaves the file's unit unpaired and the lists as they were, so the click
             // on btnPrzypisz afterwards takes whatever own row is selected at that moment.
             dialogs.answer(ui::Button::No);
             WhenModalShown<TfrmUzgJednst>([&](TfrmUzgJednst& f) {
                 HideOnExit guard{f};
                 hands::Activate(f);
                 hands::ClickRow(f.fileList->grid(), 0);
                 chooseThen(f.ownList, QStringLiteral("JB01"), f.btnDopisz);
                 // Were the selection lost in the refresh, AA01 in the first row would be paired
                 // here and the id returned would not be `unit`.
                 hands::Click(f.btnPrzypisz);
                 hands::Click(f.btnZamknij);
             });
             EXPECT_EQ(ReconcileJednostka(*conn, context(), units, {}), unit);
         },
         QStringLiteral("SELECT ID_WLASNY FROM PB_MAPOWANIE_JED WHERE ID_ZRODLA = :S"), unit},
        {"source: an automatic pairing that finds no code",
         [&] {
             TExchangeTable file = MakePlanTable(PlanDataset(kPlanSources));
             const int r = file.AppendRow();
             file.SetValue(r, u"ID_ZRFIN", 81);
             // No own source has the code Z9, so the automatic step finds no partner and the entry
             // stays in the file list to be paired by hand with B2.
             file.SetValue(r, u"KOD_ZRFIN", QStringLiteral("Z9"));
             file.SetValue(r, u"NAZWA", QStringLiteral("Z pliku Z9"));
             file.SetValue(r, u"PRZEPLYW", QStringLiteral("W"));
             TMapping mapping(*conn, context());
             WhenModalShown<TfrmUzgSlownik>([&](TfrmUzgSlownik& f) {
                 HideOnExit guard{f};
                 hands::Activate(f);
                 chooseThen(f.ownList, QStringLiteral("B2"), f.btnUzgodnij);
                 hands::Click(f.btnPrzypisz);
                 hands::Click(f.btnZamknij);
             });
             EXPECT_TRUE(ReconcileZrFin(*conn, mapping, file, {}));
         },
         QStringLiteral("SELECT ID_WLASNY FROM PB_MAPOWANIE_ZF WHERE ID_ZRODLA = :S"), sourceB},
        {"task: an automatic pairing that finds no code",
         [&] {
             TExchangeTable tasks = MakePlanTable(PlanDataset(kPlanTasks));
             // N01 is neither T01 nor T02, and the box for adding what is missing is left
             // unticked, so btnUzgodnij changes nothing.
             addTask(tasks, 501, QStringLiteral("N01"));
             TMapping mapping(*conn, context());
             WhenModalShown<TfrmUzgZadan>([&](TfrmUzgZadan& f) {
                 HideOnExit guard{f};
                 hands::Activate(f);
                 chooseThen(f.ownList, QStringLiteral("T02"), f.btnUzgodnij);
                 hands::Click(f.btnPrzypisz);
                 hands::Click(f.btnZamknij);
             });
             EXPECT_TRUE(ReconcileZadanie(*conn, mapping, tasks, unit, {}));
         },
         QStringLiteral("SELECT ID_WLASNY FROM PB_MAPOWANIE WHERE ID_ZRODLA = :S"), taskB},
        {"resolution: the add declined at its question",
         [&] {
             TExchangeTable file = MakePlanTable(PlanDataset(kPlanResolutions));
             AddFileResolution(file, {301, 1});
             dialogs.answer(ui::Button::No);
             TMapping mapping(*conn, context());
             const TResolutionReconcileOptions options{QStringLiteral("2011"), false, false};
             WhenModalShown<TfrmUzgUchwal>([&](TfrmUzgUchwal& f) {
                 HideOnExit guard{f};
                 hands::Activate(f);
                 hands::ClickRow(f.fileList->grid(), 0);
                 // Found by its entry index and not by text as in chooseThen, but under the same
                 // condition: the row must not be the first one.
                 const int r = f.ownList->RowOf(1);
                 ASSERT_GT(r, 0);
                 hands::ClickRow(f.ownList->grid(), r);
                 hands::Click(f.btnDopisz);
                 EXPECT_EQ(f.ownList->Current(), 1);
                 EXPECT_EQ(f.ownList->grid()->currentIndex().row(), r);
                 // Pairs the file's resolution with the selected one, as btnPrzypisz does in the
                 // other dialogs.
                 hands::Click(f.btnWybierz);
                 hands::Click(f.btnZamknij);
             });
             EXPECT_TRUE(ReconcileUchwala(*conn, mapping, file, options, {}));
         },
         QStringLiteral("SELECT ID_WLASNY FROM PB_MAPOWANIE_UCHWALY WHERE ID_ZRODLA = :S"), resolutionB},
    };
    // No rollback is needed between the cases: each one pairs into a mapping table of its own, so
    // a query finds just the pair its own case made.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        c.run();
        EXPECT_EQ(count(c.paired, sender), c.expected);
    }
}

// The unit dialog shows the units' names whole in both lists, as long as a school's full name is:
// the user tells the units apart by them.
TEST_F(ReconcileDialogs, UnitDialogShowsTheUnitsNamesWhole)
{
    AddUnit(*conn, {QStringLiteral("SP2"), QStringLiteral("JB"), QStringLiteral("Szkoła Podstawowa im. Jana Kochanowskiego w Dąbrówce")});
    TExchangeTable units = MakePlanTable(PlanDataset(kPlanUnit));
    AddFileUnit(units, {kSender, QStringLiteral("Gminny Ośrodek Pomocy Społecznej w Zielonej Łące"), QStringLiteral("999999999")});
    // Set at the end of the checks: a dialog that did not open, or a callback left early, would
    // otherwise pass unnoticed.
    bool reached = false;
    WhenModalShown<TfrmUzgJednst>([&](TfrmUzgJednst& f) {
        HideOnExit guard{f};
        hands::Activate(f);
        // The faults are joined into one text and compared with "", so that a failure prints them.
        EXPECT_EQ(WindowFaults(&f, 60).join(QLatin1Char('\n')).toStdString(), "");
        hands::Screenshot(f, "frmUzgJednst_nazwy.png");
        reached = true;
        hands::Click(f.btnZamknij);
    });
    // Closed with the file's unit still unpaired, hence 0; this test is about the names shown, not
    // about pairing.
    EXPECT_EQ(ReconcileJednostka(*conn, context(), units, {}), 0);
    EXPECT_TRUE(reached);
}

// Every dialog offers its commands ("Przypisz", "Dopisz", "Uzgodnij" with "Dopisz brakujące",
// "Cofnij", "Wybierz") only to an operator who writes its dictionary, and says so to the others;
// below the right the commands are refused again where they write, and nothing is written: not a
// pair, not a row of the dictionary.
TEST_F(ReconcileDialogs, EveryDialogOffersItsCommandsOnlyToAnOperatorWhoWritesItsDictionary)
{
    AddYear(*conn, QStringLiteral("2011"));
    AddResolution(*conn, {QStringLiteral("2011"), 1, QStringLiteral("PB"), 0, QDate(2011, 1, 10)}, QStringLiteral("PB_UCHWALY_N"));
    AddTask(*conn, {unit, QStringLiteral("T01"), QStringLiteral("Zadanie T01")});
    conn->execute(QStringLiteral("INSERT INTO PB_S_ZRFIN (ID_ZRFIN, PRZEPLYW, KOD_ZRFIN, NAZWA, ID_TYP) VALUES (0, 'W', 'A1', 'Nasze A1', 0)"));
    conn->execute(QStringLiteral("INSERT INTO PB_S_TYPY_ZRFIN (ID_TYP, KOD, NAZWA, RODZAJ) VALUES (0, 'A1', 'Nasze A1', 'V')"));
    // Committed so that the rollback at the end of each turn below leaves these rows in place for
    // the next operator.
    conn->commit();
    // The file's entries, each unpaired.
    TExchangeTable tasks = MakePlanTable(PlanDataset(kPlanTasks));
    addTask(tasks, 501, QStringLiteral("T01"));
    TExchangeTable units = MakePlanTable(PlanDataset(kPlanUnit));
    AddFileUnit(units, {kSender, QStringLiteral("Szkoła z pliku"), QStringLiteral("999999999")});
    TExchangeTable resolutions = MakePlanTable(PlanDataset(kPlanResolutions));
    AddFileResolution(resolutions, {301, 1});
    const auto dictionaryFile = [](int slot, const char* idField, const char* codeField) {
        TExchangeTable t = MakePlanTable(PlanDataset(slot));
        // One entry, id 11 with the code A1, for either dictionary. Our own A1 rows carry the same
        // code, so pairing and the automatic step both have something to work on.
        const int r = t.AppendRow();
        t.SetValue(r, QString::fromLatin1(idField), 11);
        t.SetValue(r, QString::fromLatin1(codeField), QStringLiteral("A1"));
        t.SetValue(r, u"NAZWA", QStringLiteral("Z pliku A1"));
        if (t.HasField(u"PRZEPLYW")) t.SetValue(r, u"PRZEPLYW", QStringLiteral("W"));
        if (t.HasField(u"RODZAJ")) t.SetValue(r, u"RODZAJ", QStringLiteral("V"));
        return t;
    };
    TExchangeTable sources = dictionaryFile(kPlanSources, "ID_ZRFIN", "KOD_ZRFIN");
    TExchangeTable types = dictionaryFile(kPlanSourceTypes, "ID_TYP", "KOD");

    // What a dialog may have written: its pairs and its dictionary's rows.
    const auto written = [&] {
        // Adds up the row counts of the five mapping tables and the five dictionary tables, so a
        // single number shows whether a pair or a row was added. RDB$DATABASE is Firebird's table
        // of exactly one row and makes the sum come back as one row.
        return count(QStringLiteral("SELECT (SELECT COUNT(*) FROM PB_MAPOWANIE) + (SELECT COUNT(*) FROM PB_MAPOWANIE_ZF)"
                                    " + (SELECT COUNT(*) FROM PB_MAPOWANIE_TYP_ZF) + (SELECT COUNT(*) FROM PB_MAPOWANIE_JED)"
                                    " + (SELECT COUNT(*) FROM PB_MAPOWANIE_UCHWALY) + (SELECT COUNT(*) FROM PB_ZADANIA)"
                                    " + (SELECT COUNT(*) FROM PB_S_ZRFIN) + (SELECT COUNT(*) FROM PB_S_TYPY_ZRFIN)"
                                    " + (SELECT COUNT(*) FROM PB_S_JB) + (SELECT COUNT(*) FROM PB_UCHWALY_N) FROM RDB$DATABASE"));
    };
    // Each entry names the dialog, the right it depends on, and the buttons that write. `open`
    // goes through the window, while `write` calls the logic class behind it and so passes by the
    // buttons' enabled state.
    const struct {
        const char* dialog;
        const char* right;
        QStringList commands;  // the dialog's buttons that write, by name
        // Opens the dialog over `mapping`; true when it was finished.
        std::function<void(TMapping&)> open;
        // One of the dialog's writes asked of its logic directly.
        std::function<void(TMapping&)> write;
    } dialogsTable[] = {
        {"frmUzgZadan", "S_Zad", {QStringLiteral("btnPrzypisz"), QStringLiteral("btnDopisz"), QStringLiteral("btnUzgodnij"), QStringLiteral("chkDopisz"),
                                 QStringLiteral("btnCofnij")},
         [&](TMapping& m) { ReconcileZadanie(*conn, m, tasks, unit, {}); },
         [&](TMapping& m) {
             TTaskReconcile logic(*conn, m, tasks, {unit});
             // Asks for the first file task to be added, with no window between.
             logic.AddTask(0);
         }},
        {"frmUzgZrFin", "S_ZrF", {QStringLiteral("btnPrzypisz"), QStringLiteral("btnDopisz"), QStringLiteral("btnUzgodnij"), QStringLiteral("chkDopisz"),
                                 QStringLiteral("btnCofnij")},
         [&](TMapping& m) { ReconcileZrFin(*conn, m, sources, {}); },
         [&](TMapping& m) {
             TDictionaryReconcile logic(*conn, m, sources, SourceDictionary());
             logic.Pair(0, 0);
         }},
        {"frmUzgTypZF", "S_ZrF", {QStringLiteral("btnPrzypisz"), QStringLiteral("btnDopisz"), QStringLiteral("btnUzgodnij"), QStringLiteral("chkDopisz"),
                                 QStringLiteral("btnCofnij")},
         [&](TMapping& m) { ReconcileTypZrFin(*conn, m, types, {}); },
         [&](TMapping& m) {
             TDictionaryReconcile logic(*conn, m, types, SourceTypeDictionary());
             // True asks for missing entries to be added as well, as the ticked box does in the
             // dialog.
             logic.Automatic(true);
         }},
        {"frmUzgJednst", "S_JB", {QStringLiteral("btnPrzypisz"), QStringLiteral("btnDopisz"), QStringLiteral("btnCofnij")},
         [&](TMapping& m) { ReconcileJednostka(*conn, m.Context(), units, {}); },
         [&](TMapping& m) {
             // The unit logic takes the mapping context and not the mapping, as ReconcileJednostka
             // does; the operator's rights reach it through that context.
             TUnitReconcile logic(*conn, m.Context(), units);
             logic.Pair(0, 0);
         }},
        {"frmUzgUchwal", "P_Uchw", {QStringLiteral("btnWybierz"), QStringLiteral("btnDopisz"), QStringLiteral("btnCofnij")},
         [&](TMapping& m) { ReconcileUchwala(*conn, m, resolutions, {QStringLiteral("2011"), false, false}, {}); },
         [&](TMapping& m) {
             TResolutionReconcile logic(*conn, m, resolutions, {QStringLiteral("2011"), false, false});
             logic.Add(0);
         }},
    };
    // Five dialogs with three operators each make fifteen openings, every one starting from the
    // same committed rows.
    for (const auto& d : dialogsTable) {
        const QString right = QLatin1String(d.right);
        const QString rightLabel = test::RightLabel(*conn, right);
        // An empty label has to stop the test: every text contains the empty string, so the check
        // of the note below would pass whatever the note said.
        ASSERT_FALSE(rightLabel.isEmpty()) << d.right;
        const QString refusal = QStringLiteral("Operator nie ma uprawnienia do zapisu: %1. Nic nie zostało zapisane.").arg(rightLabel);
        // The reader may not write at all; the second operator writes but lacks exactly the right
        // this dialog asks for; the third lacks nothing. The first two must be refused alike.
        const struct {
            const char* who;
            test::OperatorProfile profile;
            bool writes;
        } operators[] = {
            {"a reader", {false, true, {}}, false},
            {"an operator without the dictionary's right", {true, true, {right}}, false},
            {"an operator who writes it", {true, true, {}}, true},
        };
        for (const auto& o : operators) {
            SCOPED_TRACE(std::string(d.dialog) + ", " + o.who);
            // Static, so that the count goes on through the turns of both loops and every operator
            // gets a name of its own, OP1 to OP15.
            static int made = 0;
            const int id = test::AddProfiledOperator(*conn, QStringLiteral("OP%1").arg(++made), o.profile);
            // The context below keeps a pointer to this object, so it is declared before the
            // mapping and outlives it.
            core::TRights rights(*conn);
            rights.OpenUserRights(id);
            TMappingContext c = context();
            c.rights = TImportRights(&rights, conn.get());
            TMapping mapping(*conn, c);
            // Taken after the operator is set up and before the dialog opens, so a difference can
            // come only from the dialog or the direct write.
            const int before = written();
            dialogs.clear();
            bool shown = false;
            // Waits for the base class, so one callback serves all five dialogs; their widgets are
            // therefore found by object name and not through members.
            WhenModalShown<ui::GuardedDialog>([&](ui::GuardedDialog& f) {
                HideOnExit guard{f};
                shown = true;
                hands::Activate(f);
                EXPECT_EQ(f.objectName(), QLatin1String(d.dialog));
                for (const QString& name : d.commands) {
                    auto* w = f.findChild<QWidget*>(name);
                    ASSERT_TRUE(w) << name.toStdString();
                    EXPECT_EQ(w->isEnabled(), o.writes) << name.toStdString();
                    // What a hand can do on it: a disabled command does nothing.
                    if (!o.writes) hands::Click(w);
                }
                auto* note = f.findChild<QLabel*>(QStringLiteral("lblUprawnienia"));
                // The note exists only when the right is missing; a dialog with its commands
                // enabled has no such label at all.
                EXPECT_EQ(note != nullptr, !o.writes);
                if (note) EXPECT_TRUE(note->text().contains(rightLabel)) << note->text().toStdString();
                // Closes the dialog with its entries still unpaired; the scripted service takes
                // any message that brings up.
                f.reject();
            });
            d.open(mapping);
            EXPECT_TRUE(shown);
            if (!o.writes) {
                EXPECT_EQ(written(), before);
                // Refused again where it writes, with the message that names the right.
                try {
                    // Must throw. Coming back normally reaches ADD_FAILURE, and an exception of
                    // another type is not caught here and fails the test as well.
                    d.write(mapping);
                    ADD_FAILURE() << "written below the right";
                } catch (const TImportRightsRefused& e) {
                    EXPECT_EQ(e.message().toStdString(), refusal.toStdString());
                }
                // Counted a second time, because the refusal has to come before the first write
                // and not after part of it.
                EXPECT_EQ(written(), before);
            }
            // Drops what this turn left pending, such as pairs, while the rows committed before
            // the loops stay.
            conn->rollback();
        }
    }
}
