// The steps of the reconciliation dialogs without their windows, on a real database: pairing,
// adding, pairing all by code, undoing every pair and closing, for financing sources and their
// types, tasks and the sender's unit; the comparison of a file task with ours.
#include "exchange/codec/PlanFile.h"
#include "exchange/ui/ReconcileLists.h"
#include "platform/db/Connection.h"
#include "platform/ui/DialogService.h"
#include "support/Builders.h"
#include "support/FileRows.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

// The sender whose pairs the tests create and count. Rows of "another sender" carry 2002, so a
// delete that forgets to filter on ID_ZRODLA shows up in the counts.
constexpr int kSender = 1001;
const QDate kToday(2011, 3, 15);

// One row of a file dictionary in plain form. A null kod stands for an entry that has no code.
struct Entry {
    int id;
    QString kod;
    QString nazwa;
};

}  // namespace

// Members are built in the order they are declared, and the constructor relies on it: conn comes
// from db, mapping takes *conn and scoped takes the address of dialogs. Destruction runs
// backwards, so the connection goes before the database, and the scripted dialogs outlive the
// scope that points to them. Keep this order when adding members.
class ReconcileLists : public ::testing::Test {
protected:
    ReconcileLists() : conn(db.connect()), mapping(*conn, {kSender, QStringLiteral("JANKOWALSKI"), kToday}), scoped(&dialogs) {}

    // Reads the first value of any query, so the tests also use it for a single id or status.
    // QVariant::toInt turns a value that is not a number into 0, so an expected 0 says something
    // definite only with COUNT(*).
    int count(const QString& sql, const QVariantMap& p = {}) { return conn->scalar(sql, p).toInt(); }

    test::TestDatabase db;
    std::unique_ptr<db::Connection> conn;
    TMapping mapping;
    ui::ScriptedDialogService dialogs;
    ui::ScopedDialogService scoped;
};

// ---- Financing sources and their types ----

namespace {

// What differs between the two dictionaries. The table and field names come from def and go into
// the SQL, so one test body can run over both.
struct DictionaryCase {
    const char* what;
    TDictionaryDef def;
    int slot;  // the plan file's dataset
    const char* ownInsert;  // our entry of code 'A1'
};

// Both inserts pass 0 as the id and read the stored one back with RETURNING, so the tests depend
// on the returned id and not on the 0.
std::vector<DictionaryCase> dictionaries()
{
    return {{"sources", SourceDictionary(), kPlanSources,
             "INSERT INTO PB_S_ZRFIN (ID_ZRFIN, PRZEPLYW, KOD_ZRFIN, NAZWA, ID_TYP) VALUES (0, 'W', 'A1', 'Nasze A1', 0) RETURNING ID_ZRFIN"},
            {"types", SourceTypeDictionary(), kPlanSourceTypes,
             "INSERT INTO PB_S_TYPY_ZRFIN (ID_TYP, KOD, NAZWA, RODZAJ) VALUES (0, 'A1', 'Nasze A1', 'V') RETURNING ID_TYP"}};
}

// Rows are appended in the order of entries, so the tests can address an entry by its index in the
// list they pass.
TExchangeTable dictionaryFile(const DictionaryCase& c, const std::vector<Entry>& entries)
{
    TExchangeTable t = MakePlanTable(PlanDataset(c.slot));
    for (const Entry& e : entries) {
        const int r = t.AppendRow();
        t.SetValue(r, QString::fromLatin1(c.def.fileId), e.id);
        t.SetValue(r, QString::fromLatin1(c.def.fileCode), e.kod);
        t.SetValue(r, u"NAZWA", e.nazwa);
        // The two datasets do not share these fields, and each is set only where it exists. The
        // values 'W' and 'V' are those of our own inserts in dictionaries().
        if (t.HasField(u"PRZEPLYW")) t.SetValue(r, u"PRZEPLYW", QStringLiteral("W"));
        if (t.HasField(u"RODZAJ")) t.SetValue(r, u"RODZAJ", QStringLiteral("V"));
    }
    return t;
}

}  // namespace

// The steps run on one logic object in one transaction, and each starts from the state the
// previous one left. Moving a step changes the row lists expected after it.
TEST_F(ReconcileLists, DictionaryPairAddAutomaticUndoAndClose)
{
    for (const DictionaryCase& c : dictionaries()) {
        SCOPED_TRACE(c.what);
        const QString pairs = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_ZRODLA = :S").arg(QString::fromLatin1(c.def.mappingTable));
        const QVariantMap sender{{QStringLiteral("S"), kSender}};
        const int ownA1 = conn->scalar(QLatin1String(c.ownInsert)).toInt();
        // Another sender's pair, which undo leaves.
        conn->execute(QStringLiteral("INSERT INTO %1 (ID_ZRODLA, ID_ZEWN, ID_WLASNY) VALUES (2002, 1, 1)").arg(QString::fromLatin1(c.def.mappingTable)));
        // Rows 0 to 3: A1 has a match in our list, B2 and C3 have none, and row 2 has no code. The
        // lists expected below hold these row numbers, not the file ids 11 to 14.
        TExchangeTable file = dictionaryFile(c, {{11, QStringLiteral("A1"), QStringLiteral("Z pliku A1")},
                                                 {12, QStringLiteral("B2"), QStringLiteral("Z pliku B2")},
                                                 {13, QString(), QStringLiteral("Bez kodu")},
                                                 {14, QStringLiteral("C3"), QStringLiteral("Z pliku C3")}});
        TDictionaryReconcile logic(*conn, mapping, file, c.def);
        EXPECT_EQ(logic.Unpaired(), (std::vector<int>{0, 1, 2, 3}));
        EXPECT_TRUE(logic.CanPair());

        // Pair: the file entry with our selected one; it leaves the list.
        int ownRow = -1;
        // The row is searched by id because our list may hold other entries, and their order is
        // not assumed. Without a match ownRow stays -1.
        for (int r = 0; r < logic.Own().RowCount(); ++r)
            if (logic.Own().Value(r, QString::fromLatin1(c.def.ownId)).toInt() == ownA1) ownRow = r;
        ASSERT_TRUE(logic.Pair(0, ownRow));
        EXPECT_EQ(logic.Unpaired(), (std::vector<int>{1, 2, 3}));
        // Here count reads an id, not a number of rows: file id 11 must lead to the id that our A1
        // insert returned.
        EXPECT_EQ(count(QStringLiteral("SELECT ID_WLASNY FROM %1 WHERE ID_ZRODLA = :S AND ID_ZEWN = 11").arg(QString::fromLatin1(c.def.mappingTable)), sender),
                  ownA1);
        // An entry without a code is neither paired nor added.
        EXPECT_FALSE(logic.Pair(2, ownRow));
        EXPECT_EQ(logic.Add(2), -1);

        // Add: our new entry with the file's fields, paired, shown in our list.
        const int added = logic.Add(1);
        // Add returns the row of the new entry in Own(), not its id, and -1 when it refuses. The
        // assertion keeps -1 from being used as a row in the lines below.
        ASSERT_GE(added, 0);
        EXPECT_EQ(logic.Own().Value(added, QString::fromLatin1(c.def.ownCode)).toString(), QStringLiteral("B2"));
        EXPECT_EQ(logic.Own().Value(added, u"NAZWA").toString(), QStringLiteral("Z pliku B2"));
        EXPECT_EQ(logic.Unpaired(), (std::vector<int>{2, 3}));
        EXPECT_FALSE(logic.Finished());
        // The two pairs are file ids 11 and 12. The pair stored for 2002 is not among them because
        // the query filters on the sender.
        EXPECT_EQ(count(pairs, sender), 2);

        // Undo all: every file entry back, only the sender's pairs gone.
        logic.UndoAll();
        EXPECT_EQ(logic.Unpaired(), (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(count(pairs, sender), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_ZRODLA = 2002").arg(QString::fromLatin1(c.def.mappingTable))), 1);

        // Automatic without adding pairs by code; with adding, pairs the rest that have a code.
        logic.Automatic(false);
        EXPECT_EQ(logic.Unpaired(), (std::vector<int>{2, 3}));
        // C3 has no match, so it is first added and then paired. Row 2 stays, since without a code
        // it can be neither matched nor added.
        logic.Automatic(true);
        EXPECT_EQ(logic.Unpaired(), std::vector<int>{2});
        // section counts from 0, so 3 takes the fourth word of ownSql, which is the table name in
        // a statement shaped like "SELECT * FROM T". A column list containing spaces, or a doubled
        // space before the table, would make it pick another word.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 'C3'").arg(QString::fromLatin1(c.def.ownSql).section(QLatin1Char(' '), 3, 3),
                                                                                       QString::fromLatin1(c.def.ownCode))),
                  1);
        // Close: finished only with the list empty.
        EXPECT_FALSE(logic.Finished());
        // The marker is written to the caller's table after logic was built, and Finished() still
        // sees it. The logic thus works on this very table, which must outlive it, and a row with
        // ID_FILTR set to 1 no longer counts as unpaired.
        file.SetValue(2, u"ID_FILTR", 1);
        EXPECT_TRUE(logic.Finished());
        // Drops our entries and the pairs of this case before the next dictionary. This works only
        // while the logic under test does not commit by itself.
        conn->rollback();
    }
}

TEST_F(ReconcileLists, DictionaryWithOurListEmptyPairsNothingAndSaysSo)
{
    for (const DictionaryCase& c : dictionaries()) {
        SCOPED_TRACE(c.what);
        // The scripted service belongs to the fixture and keeps its texts across cases, so without
        // this the second case would also find the message of the first.
        dialogs.clear();
        const QString ownTable = QString::fromLatin1(c.def.ownSql).section(QLatin1Char(' '), 3, 3);
        // Our list must be empty before logic is built, because that is the state CanPair() and
        // the message depend on.
        conn->execute(QStringLiteral("DELETE FROM ") + ownTable);
        TExchangeTable file = dictionaryFile(c, {{11, QStringLiteral("A1"), QStringLiteral("Z pliku")}});
        TDictionaryReconcile logic(*conn, mapping, file, c.def);
        EXPECT_FALSE(logic.CanPair());
        // Row -1 means that nothing is selected in our list, which is all a user could pass while
        // it is empty.
        EXPECT_FALSE(logic.Pair(0, -1));
        // The list holds exactly one text although CanPair() was asked as well: the message
        // appears once, and asking whether pairing is possible does not repeat it.
        EXPECT_EQ(dialogs.texts(), QStringList{c.def.emptyOwnText});
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(c.def.mappingTable))), 0);
        EXPECT_EQ(logic.Unpaired(), std::vector<int>{0});
        // An empty file dictionary is finished at once.
        TExchangeTable empty = dictionaryFile(c, {});
        EXPECT_TRUE(TDictionaryReconcile(*conn, mapping, empty, c.def).Finished());
        conn->rollback();
    }
}

// ---- Tasks ----

namespace {

// The specs are filled by position: file id, code, version (1 when left out), name and level,
// where 0 is the top level.
TExchangeTable taskFile(const std::vector<test::FileTaskSpec>& tasks)
{
    TExchangeTable t = MakePlanTable(PlanDataset(kPlanTasks));
    for (const test::FileTaskSpec& f : tasks) test::AddFileTask(t, f);
    return t;
}

}  // namespace

// Adds one unit and two tasks of ours: T01 at level 1 in that unit and T00 at level 0. The ids
// stay valid through all cases of a test because the rollback between cases does not remove these
// rows.
class ReconcileTaskList : public ReconcileLists {
protected:
    ReconcileTaskList()
    {
        test::AddUnitType(*conn, QStringLiteral("JB"), QStringLiteral("Jednostka"));
        unit = test::AddUnit(*conn, {QStringLiteral("JB01"), QStringLiteral("JB"), QStringLiteral("Szkoła")});
        // The name is the same one the file tasks carry by default. The comparison test needs
        // this, since its first case expects no difference in NAZWA.
        test::TaskSpec t{unit, QStringLiteral("T01"), QStringLiteral("Z pliku")};
        own1 = test::AddTask(*conn, t);
        t.kod = QStringLiteral("T00");
        t.zadLevel = 0;
        // The top-level task is stored with unit 0 instead of our unit, yet it still has to appear
        // in the list opened for our unit.
        t.idJb = 0;
        own0 = test::AddTask(*conn, t);
    }
    TTaskReconcileOptions options() const
    {
        TTaskReconcileOptions o;
        o.ownUnit = unit;
        return o;
    }
    // Versions of one task share ID_ZADANIA, so a row is identified only by the id together with
    // ID_ZHIST. Returns -1 when our list has no such version.
    int ownRowOf(const TTaskReconcile& l, int id, int zhist = 1) const
    {
        for (int r = 0; r < l.Own().RowCount(); ++r)
            if (l.Own().Value(r, u"ID_ZADANIA").toInt() == id && l.Own().Value(r, u"ID_ZHIST").toInt() == zhist) return r;
        return -1;
    }
    int unit = 0, own1 = 0, own0 = 0;
};

TEST_F(ReconcileTaskList, AutomaticWithAddMissingPairsEveryTaskAndCloses)
{
    // Rows 0 and 3 match our tasks in code and version. N01 is unknown to us in both its versions,
    // and row 4 has the code of our T01 but version 3, so rows 1, 2 and 4 wait until adding is
    // allowed.
    TExchangeTable tasks = taskFile({{501, QStringLiteral("T01")}, {502, QStringLiteral("N01")}, {503, QStringLiteral("N01"), 2},
                                     {504, QStringLiteral("T00"), 1, QStringLiteral("Z pliku"), 0}, {505, QStringLiteral("T01"), 3}});
    TTaskReconcile logic(*conn, mapping, tasks, options());
    logic.Automatic(false);
    // Same code and version only: T01 v1 and the level-0 T00.
    EXPECT_EQ(logic.FileRows(), (std::vector<int>{1, 2, 4}));
    logic.Automatic(true);
    EXPECT_TRUE(logic.FileRows().empty());
    EXPECT_TRUE(logic.Close());
    // One pair for each of the five file tasks: two matched in the first run and three added in
    // the second.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE WHERE ID_ZRODLA = :S"), {{QStringLiteral("S"), kSender}}), 5);
    // Each task added is a task of our unit, with the file's version.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE KOD_Z = 'N01' AND ID_JB = :U"), {{QStringLiteral("U"), unit}}), 2);
    // A pair names our task by id and version together, so the join needs both columns. On the id
    // alone it could meet another version of the same task.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE m JOIN PB_ZADANIA z ON z.ID_ZADANIA = m.ID_WLASNY"
                                   " AND z.ID_ZHIST = m.ID_ZHIST_W WHERE m.ID_ZEWN = 505 AND z.KOD_Z = 'T01' AND z.ID_ZHIST = 3")),
              1);
}

TEST_F(ReconcileTaskList, TopLevelModeHidesLevelOneTasksAndClosingCountsThemAgain)
{
    TExchangeTable tasks = taskFile({{501, QStringLiteral("T01")}, {504, QStringLiteral("T00"), 1, QStringLiteral("Z pliku"), 0}});
    TTaskReconcile logic(*conn, mapping, tasks, options());
    logic.SetMode(TTaskReconcile::Mode::TopLevel);
    EXPECT_EQ(logic.FileRows(), std::vector<int>{1});
    // The mode filters both sides: our T01 is hidden too, and only T00 remains to be paired.
    EXPECT_EQ(logic.OwnRows(), std::vector<int>{ownRowOf(logic, own0)});
    logic.Automatic(false);
    EXPECT_TRUE(logic.FileRows().empty());
    // Closing counts every file task: the level-1 one is still unpaired.
    EXPECT_FALSE(logic.Close());
    // The refused close has also switched the mode back to All, which is why row 0, hidden until
    // now, can be listed again.
    EXPECT_EQ(logic.ListMode(), TTaskReconcile::Mode::All);
    EXPECT_EQ(logic.FileRows(), std::vector<int>{0});
}

// The two actions treat the version numbers in opposite ways. Our T01 has version 1: Pair accepts
// a file version 1 at once and asks about 2, while AddVersion refuses 1 and takes 2 without a
// question.
TEST_F(ReconcileTaskList, PairAndAddVersionCheckTheVersions)
{
    struct Case {
        const char* what;
        int fileZhist;
        bool addVersion;
        ui::Button answer;  // to the version question
        bool done;
        QString said;
    };
    const Case cases[] = {
        {"same version: paired without a question", 1, false, ui::Button::None, true, {}},
        {"other version, declined", 2, false, ui::Button::No, false,
         QStringLiteral("Numery wersji zadań które chcesz przypisać  różnią się. Czy mimo  to chcesz kontyuować?")},
        {"other version, accepted", 2, false, ui::Button::Yes, true,
         QStringLiteral("Numery wersji zadań które chcesz przypisać  różnią się. Czy mimo  to chcesz kontyuować?")},
        {"a new version of the same number is refused", 1, true, ui::Button::None, false,
         QStringLiteral("Numer starej i nowej wersji zadania które chcesz przypisać jest taki sam")},
        {"a new version", 2, true, ui::Button::None, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        // An answer is queued only for cases that expect the question, and it must be queued
        // before the action that asks it.
        if (c.answer != ui::Button::None) dialogs.answer(c.answer);
        TExchangeTable tasks = taskFile({{501, QStringLiteral("T01"), c.fileZhist}});
        TTaskReconcile logic(*conn, mapping, tasks, options());
        const int own = ownRowOf(logic, own1);
        // The own row is looked up again for each logic object, since every one of them builds its
        // own list.
        EXPECT_EQ(c.addVersion ? logic.AddVersion(0, own) : logic.Pair(0, own), c.done);
        EXPECT_EQ(dialogs.texts(), c.said.isEmpty() ? QStringList{} : QStringList{c.said});
        EXPECT_EQ(logic.FileRows().empty(), c.done);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE WHERE ID_ZEWN = 501")), c.done ? 1 : 0);
        if (c.addVersion && c.done) {
            // The new version is stored under the id of the existing task, so that id now has two
            // rows, versions 1 and 2.
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_ZADANIA = :T"), {{QStringLiteral("T"), own1}}), 2);
            // The added version also appears in the list already open, without building the logic
            // again.
            EXPECT_GE(ownRowOf(logic, own1, 2), 0);
        }
        // Every case uses file id 501, so a pair left behind would spoil the count of the next
        // case.
        conn->rollback();
    }
}

TEST_F(ReconcileTaskList, UndoAllReturnsTasksPairedBeforeTheDialogOpened)
{
    TExchangeTable tasks = taskFile({{501, QStringLiteral("T01")}, {502, QStringLiteral("T00"), 1, QStringLiteral("Z pliku"), 0}});
    // Paired by an earlier import: the pairs stored, the markers set.
    mapping.InsertMapowanieZadanie(tasks, 0, own1, 1);
    mapping.InsertMapowanieZadanie(tasks, 1, own0, 1);
    // The same file id 501 under another sender. It catches an undo that deletes by file id
    // without looking at the sender.
    conn->execute(QStringLiteral("INSERT INTO PB_MAPOWANIE (ID_ZRODLA, ID_ZEWN, ID_WLASNY, ID_ZHIST_Z, ID_ZHIST_W) VALUES (2002, 501, 1, 1, 1)"));
    // The pairs and the markers are both in place before logic is built, because the list is
    // expected to be empty from the start.
    tasks.AddField(QStringLiteral("ID_JO"), TFieldType::Integer);
    tasks.SetValue(0, u"ID_JO", 1);
    tasks.SetValue(1, u"ID_JO", 1);
    TTaskReconcile logic(*conn, mapping, tasks, options());
    EXPECT_TRUE(logic.FileRows().empty());
    dialogs.answer(ui::Button::No);
    // A declined question must change nothing: the call returns false and the tasks stay off the
    // list.
    EXPECT_FALSE(logic.UndoAll());
    EXPECT_TRUE(logic.FileRows().empty());
    dialogs.answer(ui::Button::Yes);
    EXPECT_TRUE(logic.UndoAll());
    EXPECT_EQ(dialogs.texts().last(), QStringLiteral("Czy na pewno chcesz usunąć wszystkie uzgodnienia zadań dla tej jednostki?"));
    // Both rows come back although this object never paired them. Undo covers all pairs stored for
    // the sender, not just those made while the dialog was open.
    EXPECT_EQ(logic.FileRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE WHERE ID_ZRODLA = :S"), {{QStringLiteral("S"), kSender}}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE WHERE ID_ZRODLA = 2002")), 1);
}

TEST_F(ReconcileTaskList, ComparisonNamesExactlyTheDifferingColumns)
{
    struct Case {
        const char* what;
        const char* field;
        QVariant fileValue;
        QStringList differ;
    };
    const Case cases[] = {
        {"as ours but for the ids", nullptr, {}, {}},
        {"another name", "NAZWA", QStringLiteral("Inna nazwa"), {QStringLiteral("NAZWA")}},
        {"another cost value", "WARTOSC_K", 12.5, {QStringLiteral("WARTOSC_K")}},
        {"another end of the entry", "DATAH_DO", QDate(2011, 12, 31), {QStringLiteral("DATAH_DO")}},
        {"a NULL reads as 0", "GRUPA_WZP", QVariant(), {}},
        {"the investor under its plan file name", "ID_INWEST", 7, {QStringLiteral("ID_INWESTOR")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TExchangeTable tasks = taskFile({{501, QStringLiteral("T01")}});
        TTaskReconcileOptions o = options();
        // Names the file column that is compared with our ID_INWESTOR. The difference is then
        // reported under our column name, so the last case sets ID_INWEST and expects ID_INWESTOR.
        o.investorField = QStringLiteral("ID_INWEST");
        TTaskReconcile logic(*conn, mapping, tasks, o);
        const int own = ownRowOf(logic, own1);
        // The file task carries our ids, so only the case's column differs.
        for (const char* f : {"ID_ZADANIA", "ID_JB", "ZAD_PARENT", "STATUS_WPI", "GRUPA_WZP", "ID_PROG", "ID_UE", "ID_UCHWALY", "WARTOSC_K",
                              "TYP_PG", "KOD_SUBZ", "OPIS", "RODZAJ"})
            if (tasks.HasField(QString::fromLatin1(f))) tasks.SetValue(0, QString::fromLatin1(f), logic.Own().Value(own, QString::fromLatin1(f)));
        // Has to follow the loop above: WARTOSC_K and GRUPA_WZP are among the copied fields, and
        // copying later would overwrite the value of the case. A null field leaves the task equal
        // to ours.
        if (c.field) tasks.SetValue(0, QString::fromLatin1(c.field), c.fileValue);
        EXPECT_EQ(logic.Differences(0, own), c.differ);
        // With no row selected on either side there is nothing to compare, and the result is empty
        // even where the tasks differ.
        EXPECT_TRUE(logic.Differences(-1, own).isEmpty());
        EXPECT_TRUE(logic.Differences(0, -1).isEmpty());
    }
}

// ---- The sender's unit ----

namespace {

// Only the name and the REGON are chosen here. The file id 17 and the code SP9 that the test looks
// for come from the builder's defaults.
TExchangeTable unitFile(const QString& nazwa)
{
    TExchangeTable t = MakePlanTable(PlanDataset(kPlanUnit));
    test::AddFileUnit(t, {kSender, nazwa, QStringLiteral("999999999")});
    return t;
}

}  // namespace

TEST_F(ReconcileTaskList, UnitPairAddWithTheSameNameQuestionAndUndo)
{
    struct Case {
        const char* what;
        bool add;
        ui::Button answer;
        bool finished;
        bool newUnit;
    };
    const Case cases[] = {
        {"paired with ours", false, ui::Button::None, true, false},
        {"added under our unit's name, declined", true, ui::Button::No, false, false},
        {"added under our unit's name, accepted", true, ui::Button::Yes, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        if (c.answer != ui::Button::None) dialogs.answer(c.answer);
        // The same name as the unit of the fixture, which is what makes Add ask its question.
        // Pairing with that unit asks nothing.
        const TExchangeTable units = unitFile(QStringLiteral("Szkoła"));
        TUnitReconcile logic(*conn, mapping.Context(), units);
        int ownRow = -1;
        for (int r = 0; r < logic.Own().RowCount(); ++r)
            if (logic.Own().Value(r, u"ID_JB").toInt() == unit) ownRow = r;
        ASSERT_GE(ownRow, 0);
        if (c.add) logic.Add(0, ownRow);
        else logic.Pair(0, ownRow);
        EXPECT_EQ(logic.Finished(), c.finished);
        if (c.add) {
            ASSERT_EQ(dialogs.shown().size(), 1u);
            EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("Potwierdzenie"));
            EXPECT_EQ(dialogs.shown()[0].text,
                      QStringLiteral("Uwaga jednostka o wybranej nazwie już istnieje \nCzy chcesz  dodać  jednostkę o identycznej nazwie ?"));
        }
        // Result() is our unit's id once the file unit is settled and 0 before that, so 0 also
        // stands for a declined question.
        const int result = logic.Result();
        if (!c.finished) EXPECT_EQ(result, 0);
        else if (!c.newUnit) EXPECT_EQ(result, unit);
        else {
            // A new unit of the file's fields, its own parent; add and pair are then off.
            EXPECT_NE(result, unit);
            // The query returns ID_PARENT, while the code and REGON are conditions, so this one
            // comparison checks the parent, the code and the REGON of the new unit.
            EXPECT_EQ(count(QStringLiteral("SELECT ID_PARENT FROM PB_S_JB WHERE ID_JB = :J AND KOD_JB = 'SP9' AND REGON = '999999999'"),
                            {{QStringLiteral("J"), result}}),
                      result);
            EXPECT_FALSE(logic.CanAdd());
            EXPECT_FALSE(logic.CanPair());
        }
        // In the declined case :W is 0, and the expected count of 0 shows that no pair with an
        // empty result was written.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE_JED WHERE ID_ZRODLA = :S AND ID_ZEWN = 17 AND ID_WLASNY = :W"),
                        {{QStringLiteral("S"), kSender}, {QStringLiteral("W"), result}}),
                  c.finished ? 1 : 0);
        // Undo: the unit's pairs and the sender's task pairs go; the file unit is listed again.
        TExchangeTable tasks = taskFile({{501, QStringLiteral("T01")}});
        // Gives undo a task pair to delete. Without it the last count would be 0 whatever UndoAll
        // did.
        mapping.InsertMapowanieZadanie(tasks, 0, own1, 1);
        logic.UndoAll();
        EXPECT_EQ(logic.FileRows(), std::vector<int>{0});
        EXPECT_EQ(logic.Result(), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE_JED WHERE ID_ZRODLA = :S"), {{QStringLiteral("S"), kSender}}), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE WHERE ID_ZRODLA = :S"), {{QStringLiteral("S"), kSender}}), 0);
        conn->rollback();
        // The fixture's rows were committed by the builders; the case's writes are gone.
    }
    // A file without units is finished at once, with no unit.
    const TExchangeTable none = MakePlanTable(PlanDataset(kPlanUnit));
    TUnitReconcile empty(*conn, mapping.Context(), none);
    EXPECT_TRUE(empty.Finished());
    EXPECT_EQ(empty.Result(), 0);
}

// ---- The file's resolution ----

namespace {

using FileResolution = test::FileResolutionSpec;

// The spec fields used below are the file id, the status (9 adopted, 1 working), the kind and the
// date.
TExchangeTable resolutionFile(const FileResolution& f)
{
    TExchangeTable t = MakePlanTable(PlanDataset(kPlanResolutions));
    test::AddFileResolution(t, f);
    return t;
}

}  // namespace

// Holds two resolutions of ours in one year that differ in kind, PB for the plan and KP for a
// correction. Both begin with status 1, so a later 9 can only come from the adoption under test.
class ReconcileResolutionList : public ReconcileLists {
protected:
    ReconcileResolutionList()
    {
        test::AddYear(*conn, QStringLiteral("2011"));
        plan = test::AddResolution(*conn, {QStringLiteral("2011"), 1, QStringLiteral("PB"), 0, QDate(2011, 1, 10)}, QStringLiteral("PB_UCHWALY_N"));
        correction = test::AddResolution(*conn, {QStringLiteral("2011"), 1, QStringLiteral("KP"), 1, QDate(2011, 2, 10)}, QStringLiteral("PB_UCHWALY_N"));
    }
    int rowOf(const TResolutionReconcile& l, int id) const
    {
        for (int r = 0; r < l.Own().RowCount(); ++r)
            if (l.Own().Value(r, u"ID_UCHWALY").toInt() == id) return r;
        return -1;
    }
    // adopted tells whether the plan in the file is adopted. When true, Choose also writes the
    // status and the date to our resolution; when false, it only pairs them.
    TResolutionReconcileOptions options(bool adopted = true) const { return {QStringLiteral("2011"), false, adopted}; }
    int plan = 0, correction = 0;
};

TEST_F(ReconcileResolutionList, ChooseChecksTheKindAdoptsAndUndoes)
{
    const TExchangeTable file = resolutionFile({301, 9});
    TResolutionReconcile logic(*conn, mapping, file, options());
    EXPECT_EQ(logic.File().Value(0, u"s_STATUS").toString(), QStringLiteral("uchwalona"));
    EXPECT_TRUE(logic.File().Value(0, u"s_TYPSPR").toString().startsWith(QStringLiteral("Plan - ")));
    ASSERT_TRUE(logic.CanChoose());
    // Another kind cannot be chosen.
    EXPECT_FALSE(logic.Choose(0, rowOf(logic, correction)));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Nie można przypisać uchwał o niezgodnym typie !")});
    EXPECT_FALSE(logic.Finished());
    // The plan: paired, and adopted as the file's plan is, on its date.
    ASSERT_TRUE(logic.Choose(0, rowOf(logic, plan)));
    EXPECT_TRUE(logic.Finished());
    EXPECT_EQ(logic.Chosen(), plan);
    // The file holds one resolution and it now has its pair, so both ways of settling it are
    // closed until Undo.
    EXPECT_FALSE(logic.CanChoose());
    EXPECT_FALSE(logic.CanAdd());
    // One map serves several queries although some use only :U or only :S, so it relies on scalar
    // accepting parameters that the statement does not mention.
    const QVariantMap p{{QStringLiteral("U"), plan}, {QStringLiteral("S"), kSender}};
    EXPECT_EQ(count(QStringLiteral("SELECT STATUS FROM PB_UCHWALY WHERE ID_UCHWALY = :U"), p), 9);
    // Our plan was dated 10 January; the 25th is the date of the resolution in the file.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT DATAZATW FROM PB_UCHWALY WHERE ID_UCHWALY = :U"), p).toDate(), QDate(2011, 1, 25));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE_UCHWALY WHERE ID_ZRODLA = :S AND ID_ZEWN = 301 AND ID_WLASNY = :U"), p), 1);
    // The checks after Undo cover the pair and the available actions, not the status of our plan.
    // The rollback below ensures that the second part starts again from status 1.
    logic.Undo();
    EXPECT_FALSE(logic.Finished());
    EXPECT_TRUE(logic.CanChoose());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE_UCHWALY WHERE ID_ZRODLA = :S"), p), 0);
    // A working file plan leaves ours as it is.
    conn->rollback();
    TResolutionReconcile working(*conn, mapping, file, options(false));
    ASSERT_TRUE(working.Choose(0, rowOf(working, plan)));
    EXPECT_EQ(count(QStringLiteral("SELECT STATUS FROM PB_UCHWALY WHERE ID_UCHWALY = :U"), p), 1);
}

TEST_F(ReconcileResolutionList, AddedResolutionsTakeTheirOrderOfTheDay)
{
    struct Case {
        const char* what;
        FileResolution file;
        ui::Button answer;
        int kolejU;  // 0: nothing added
    };
    // Adopted resolutions are numbered from 1 within their day: 402 gets 1, 403 gets 2, and 404,
    // dated the 21st, starts again at 1. Working ones have a range of their own from 100, so 405
    // gets 100 and not 3, although two adopted ones already share its day.
    const Case cases[] = {
        {"declined", {401, 9}, ui::Button::No, 0},
        {"the first adopted one of its day", {402, 9}, ui::Button::Yes, 1},
        {"the second adopted one of that day", {403, 9}, ui::Button::Yes, 2},
        {"an adopted one of another day", {404, 9, QStringLiteral("PB"), QDate(2011, 1, 21)}, ui::Button::Yes, 1},
        {"a working one", {405, 1}, ui::Button::Yes, 100},
        {"a second working one of that day", {406, 1}, ui::Button::Yes, 101},
    };
    // There is no rollback between these cases, and their order matters: 403 gets 2 only because
    // 402 is still stored. For the same reason each case has its own file id, as the earlier pairs
    // remain too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        dialogs.answer(c.answer);
        const TExchangeTable file = resolutionFile(c.file);
        TResolutionReconcile logic(*conn, mapping, file, options());
        const int row = logic.Add(0);
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Czy chcesz dodać uchwałę z importowanego pliku do programu ?")});
        EXPECT_EQ(dialogs.shown().front().caption, QStringLiteral("Potwierdzenie"));
        EXPECT_EQ(logic.Finished(), c.kolejU != 0);
        if (!c.kolejU) {
            // After a refusal nothing is chosen, so the queries by the id of the chosen resolution
            // are skipped.
            EXPECT_EQ(row, -1);
            continue;
        }
        ASSERT_GE(row, 0);
        // Add returned a row of the list, whereas the tables are queried by id, which Chosen()
        // supplies.
        const QVariantMap p{{QStringLiteral("U"), logic.Chosen()}};
        EXPECT_EQ(count(QStringLiteral("SELECT KOLEJ_U FROM PB_UCHWALY_N WHERE ID_UCHWALY = :U"), p), c.kolejU);
        // The number is taken over from the file, where it contains the file id: case 402 expects
        // III/402/2011. Trimming keeps any padding of the column out of the comparison.
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT NR_U FROM PB_UCHWALY WHERE ID_UCHWALY = :U"), p).toString().trimmed(),
                  QStringLiteral("III/%1/2011").arg(c.file.id));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE_UCHWALY WHERE ID_ZEWN = :F AND ID_WLASNY = :U"),
                        {{QStringLiteral("F"), c.file.id}, {QStringLiteral("U"), logic.Chosen()}}),
                  1);
    }
}
