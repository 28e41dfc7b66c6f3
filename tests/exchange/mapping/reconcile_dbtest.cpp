// The reconciliation of a sender's dictionaries with our own on a real database: tasks paired,
// overwritten, added as versions or as new tasks; pairs kept per sender; the sender's unit by
// statistical number or the dialog; sources of unpaired types; and the import's one transaction
// that leaves nothing behind when a dialog is left unfinished or another desk holds a row.
#include "exchange/codec/PlanFile.h"
#include "exchange/mapping/ReconcileEngine.h"
#include "platform/db/Connection.h"
#include "support/Builders.h"
#include "support/FileRows.h"
#include "support/ScriptedReconcileUi.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

// The sender that engine() writes for unless a test passes another; 2002 serves as the other
// sender whose pairs have to survive.
constexpr int kSender = 1001;
// Serves as both the mapping date and the resolution date. Tests therefore expect it in
// DATA_ZMIANY of the pairs, and its year in the default start date of a new task, 2011-01-01.
const QDate kToday(2011, 3, 15);

using FileTask = test::FileTaskSpec;
const auto addFileTask = test::AddFileTask;

}  // namespace

// GoogleTest constructs the fixture anew for each test, so the connection, the scripted dialogs
// and the tasks table start fresh. Tests fill the table, pass it to an engine made by engine(),
// then read the result over conn, the same connection the engine writes on, so uncommitted rows
// are visible to the checks.
class ReconcileDb : public ::testing::Test {
protected:
    ReconcileDb()
    {
        conn = db.connect();
        test::AddUnitType(*conn, QStringLiteral("JB"), QStringLiteral("Jednostka"));
        // The REGON given here is what SenderUnitByStatisticalNumberOrTheDialog matches against;
        // changing it breaks the recognised case there.
        unit = test::AddUnit(*conn, {QStringLiteral("JB01"), QStringLiteral("JB"), QStringLiteral("Szkoła"), 0, {}, {}, false,
                                     QStringLiteral("123456785")});
        tasks = MakePlanTable(PlanDataset(kPlanTasks));
    }

    // Each call makes a new engine on the shared conn and ui, so a second call acts like a second
    // import: what carries over is in the database, in the table passed in and in the dialogs ui
    // has recorded. The user name is longer than what KOD_0 keeps, hence the checks for 'JANK'.
    TReconcileEngine engine(TReconcileOptions options = {}, int sender = kSender)
    {
        TReconcileContext c;
        c.mapping = {sender, QStringLiteral("JANKOWALSKI"), kToday};
        c.resolutionDate = kToday;
        return TReconcileEngine(*conn, ui, options, c);
    }
    // Also used to read a single id, not just a COUNT. A null becomes 0 here, so a test that has
    // to tell the two apart calls conn->scalar itself, as the one for ZAD_PARENT does.
    int count(const QString& sql, const QVariantMap& p = {}) { return conn->scalar(sql, p).toInt(); }
    QString text(const QString& sql, const QVariantMap& p = {}) { return conn->scalar(sql, p).toString(); }

    // Declared before conn because members are destroyed in reverse order: the connection has to
    // close before its database goes.
    test::TestDatabase db;
    std::unique_ptr<db::Connection> conn;
    test::ScriptedReconcileUi ui;
    int unit = 0;
    TExchangeTable tasks;
};

// Each case begins with one own task, Z01 in version 1, valid from 2001-01-01 in the fixture's
// unit, then reconciles a single file row against it. With overwriting off the own name stays, yet
// the row still counts as paired and the pair is still written.
TEST_F(ReconcileDb, TasksArePairedOverwrittenVersionedOrAdded)
{
    struct Case {
        const char* what;
        FileTask file;
        bool overwrite;
        int ownVersions;        // versions of the own task of that code afterwards
        QString ownName;        // the name of the own version of the file's version
        QDate lowerEnds;        // DATAH_DO of version 1 afterwards (invalid: not checked)
        int unitOfTask;         // ID_JB the task ends with; -1: the fixture's unit
    };
    // In the third case the file's version 2 starts on 2011-04-01, so version 1 must end on
    // 2011-03-31. The fourth has the same start date but belongs to a plan, so version 1 keeps its
    // end of 2080-12-31.
    const Case cases[] = {
        {"same code and version: paired and overwritten", {501, QStringLiteral("Z01")}, true, 1, QStringLiteral("Z pliku"), {}, -1},
        {"same code and version, no overwrite", {501, QStringLiteral("Z01")}, false, 1, QStringLiteral("Własne"), {}, -1},
        {"same code, other version: a new version, the lower closed the day before",
         {501, QStringLiteral("Z01"), 2, QStringLiteral("Wersja 2"), 1, QDate(2011, 4, 1)}, true, 2, QStringLiteral("Wersja 2"), QDate(2011, 3, 31), -1},
        {"a version made within a plan closes nothing",
         {501, QStringLiteral("Z01"), 2, QStringLiteral("Wersja 2"), 1, QDate(2011, 4, 1), QDate(2080, 12, 31), -7}, true, 2,
         QStringLiteral("Wersja 2"), QDate(2080, 12, 31), -1},
        {"a new task", {502, QStringLiteral("N01")}, true, 1, QStringLiteral("Z pliku"), {}, -1},
        {"a level-0 task goes to unit 0, though the unit has its code", {503, QStringLiteral("Z01"), 1, QStringLiteral("Wspólne"), 0}, true, 1,
         QStringLiteral("Wspólne"), {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TaskSpec own{unit, QStringLiteral("Z01"), QStringLiteral("Własne")};
        own.datahOd = QDate(2001, 1, 1);
        const int ownTask = test::AddTask(*conn, own);
        // The table is rebuilt for every case, since the engine writes ID_JO into it and the
        // checks read row 0; a row left from the previous case would be checked instead of the new
        // one.
        tasks = MakePlanTable(PlanDataset(kPlanTasks));
        addFileTask(tasks, c.file);
        TReconcileOptions o;
        o.overwriteTasks = c.overwrite;
        TReconcileEngine e = engine(o);
        ASSERT_TRUE(e.ReconcileTasks(tasks, unit, nullptr, nullptr, false, false));
        // ID_JO is the engine's mark on the file row: 1 once it has a task of ours, 0 while it is
        // unreconciled.
        EXPECT_EQ(tasks.Value(0, u"ID_JO").toInt(), 1);
        // Unit 0 is a real value, the one level-0 tasks end up in, so -1 is what stands for the
        // fixture's unit.
        const int jb = c.unitOfTask < 0 ? unit : c.unitOfTask;
        const QVariantMap p{{QStringLiteral("K"), c.file.kod}, {QStringLiteral("JB"), jb}, {QStringLiteral("H"), c.file.zhist}};
        // Rows of PB_ZADANIA are versions, so a task that gained version 2 counts as 2 here, while
        // an overwritten one stays at 1.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE KOD_Z = :K AND ID_JB = :JB"), p), c.ownVersions);
        EXPECT_EQ(text(QStringLiteral("SELECT NAZWA FROM PB_ZADANIA WHERE KOD_Z = :K AND ID_JB = :JB AND ID_ZHIST = :H"), p), c.ownName);
        if (c.lowerEnds.isValid()) {
            EXPECT_EQ(conn->scalar(QStringLiteral("SELECT DATAH_DO FROM PB_ZADANIA WHERE ID_ZADANIA = :T AND ID_ZHIST = 1"),
                                   {{QStringLiteral("T"), ownTask}}).toDate(),
                      c.lowerEnds);
        }
        // One pair of the sender for the file's task version, to the task of that code.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE m JOIN PB_ZADANIA z ON z.ID_ZADANIA = m.ID_WLASNY AND z.ID_ZHIST = m.ID_ZHIST_W"
                                       " WHERE m.ID_ZRODLA = :S AND m.ID_ZEWN = :F AND z.KOD_Z = :K AND m.KOD_0 = 'JANK' AND m.DATA_ZMIANY = :D"),
                        {{QStringLiteral("S"), kSender}, {QStringLiteral("F"), c.file.id}, {QStringLiteral("K"), c.file.kod},
                         {QStringLiteral("D"), kToday}}),
                  1);
        // The case's writes go; its own task too.
        conn->rollback();
        // Only tasks are deleted by statement; the pairs rely on the rollback above. Four cases
        // use file id 501, so a pair or a Z01 left behind would take part in the next case.
        conn->execute(QStringLiteral("DELETE FROM PB_ZADANIA"));
        conn->commit();
    }
}

// Four file rows make three tasks: a parent without dates, a child in two versions, and a task
// whose parent id 999 is not in the file. Parent ids in the file are the sender's, so 601 has to
// be translated into the id P01 received here.
TEST_F(ReconcileDb, NewTasksTakeDefaultDatesTheirVersionsTogetherAndTheirParents)
{
    // Both dates are invalid on purpose; the defaults expected below are 2011-01-01 and
    // 2080-12-31.
    addFileTask(tasks, {601, QStringLiteral("P01"), 1, QStringLiteral("Rodzic"), 1, QDate(), QDate()});
    addFileTask(tasks, {602, QStringLiteral("C01"), 1, QStringLiteral("Dziecko"), 2, QDate(2001, 1, 1), QDate(2010, 12, 31), 0, 601});
    addFileTask(tasks, {602, QStringLiteral("C01"), 2, QStringLiteral("Dziecko 2"), 2, QDate(2011, 1, 1), QDate(2080, 12, 31), 0, 601});
    addFileTask(tasks, {603, QStringLiteral("O01"), 1, QStringLiteral("Sierota"), 2, QDate(2001, 1, 1), QDate(2080, 12, 31), 0, 999});
    TReconcileEngine e = engine();
    ASSERT_TRUE(e.ReconcileTasks(tasks, unit, nullptr, nullptr, false, false));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT DATAH_OD FROM PB_ZADANIA WHERE KOD_Z = 'P01'")).toDate(), QDate(kToday.year(), 1, 1));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT DATAH_DO FROM PB_ZADANIA WHERE KOD_Z = 'P01'")).toDate(), QDate(2080, 12, 31));
    // Both versions of the new task are one task; both point at our parent.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT ID_ZADANIA) FROM PB_ZADANIA WHERE KOD_Z = 'C01'")), 1);
    // The join gives one row per child version per parent version: two versions of C01 times the
    // single version of P01 make 2. A second version of P01 would double it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA c JOIN PB_ZADANIA p ON p.ID_ZADANIA = c.ZAD_PARENT"
                                   " WHERE c.KOD_Z = 'C01' AND p.KOD_Z = 'P01'")),
              2);
    // A parent the sender never sent stays unset, and every task gets our unit.
    EXPECT_TRUE(conn->scalar(QStringLiteral("SELECT ZAD_PARENT FROM PB_ZADANIA WHERE KOD_Z = 'O01'")).isNull());
    // Counts versions, not tasks: P01, two of C01 and O01.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_JB = :U"), {{QStringLiteral("U"), unit}}), 4);
}

TEST_F(ReconcileDb, ReimportAddsNothingAndLeavesOtherSendersPairs)
{
    addFileTask(tasks, {701, QStringLiteral("R01")});
    addFileTask(tasks, {702, QStringLiteral("R02")});
    // Sender 2002 goes first and creates R01 and R02. The later runs for kSender must find those
    // tasks by code and add only pairs of their own, so two tasks end up with two pairs for each
    // sender.
    ASSERT_TRUE(engine({}, 2002).ReconcileTasks(tasks, unit, nullptr, nullptr, false, false));
    for (int run = 0; run < 2; ++run) ASSERT_TRUE(engine().ReconcileTasks(tasks, unit, nullptr, nullptr, false, false));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_JB = :U"), {{QStringLiteral("U"), unit}}), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE WHERE ID_ZRODLA = :S"), {{QStringLiteral("S"), kSender}}), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE WHERE ID_ZRODLA = 2002")), 2);
}

// The first run adds M01 and M02 with their pairs. Deleting M02 leaves a pair that points at no
// task, and the second run must discard it rather than trust it, even though that run itself ends
// in failure.
TEST_F(ReconcileDb, MappingModeDropsThePairOfADeletedTaskAndAsksTheDialog)
{
    addFileTask(tasks, {801, QStringLiteral("M01")});
    addFileTask(tasks, {802, QStringLiteral("M02")});
    ASSERT_TRUE(engine().ReconcileTasks(tasks, unit, nullptr, nullptr, false, false));
    conn->execute(QStringLiteral("DELETE FROM PB_ZADANIA WHERE KOD_Z = 'M02'"));
    TReconcileOptions o;
    // With pairing by code off, a row can be matched only through a stored pair or the dialog. M01
    // still has its pair; M02 has none left, so the dialog opens, and the script leaves it
    // unfinished.
    o.tasksByCode = false;
    ASSERT_FALSE(engine(o).ReconcileTasks(tasks, unit, nullptr, nullptr, false, false));
    EXPECT_EQ(tasks.Value(0, u"ID_JO").toInt(), 1);
    EXPECT_EQ(tasks.Value(1, u"ID_JO").toInt(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE WHERE ID_ZEWN = 802")), 0);
    // The lists in ui cover both runs, so an exact match also proves that the first run, by code,
    // opened no dialog and reported nothing.
    EXPECT_EQ(ui.dialogs, QStringList{QStringLiteral("zadania Budzet")});
    EXPECT_EQ(ui.informations,
              QStringList{QStringLiteral("W importowanym zbiorze występują zadania nieuzgodnione z zadaniami w bazie danych. Zostanie otwarta formatka uzgodnień")});
    EXPECT_EQ(ui.errors, QStringList{QStringLiteral("Procedura uzgadniania zadań nie została w pełni ukończona! Nie można dalej kontynuować importu.")});
}

TEST_F(ReconcileDb, SenderUnitByStatisticalNumberOrTheDialog)
{
    struct Case {
        const char* what;
        QString regon, regon2;
        bool byRegon;
        bool twin;  // a second unit valid today with the same numbers
        int expected;  // -1: the fixture's unit
        bool dialog;
    };
    // 77 is the answer scripted for the dialog, so expecting it means the engine did not settle on
    // a unit itself. Anything short of exactly one unit matching both REGON and REGON2 has to end
    // there.
    const Case cases[] = {
        {"one unit of that REGON", QStringLiteral("123456785"), {}, true, false, -1, false},
        {"no REGON in the file", {}, {}, true, false, 77, true},
        {"two units of one REGON", QStringLiteral("123456785"), {}, true, true, 77, true},
        {"recognition switched off", QStringLiteral("123456785"), {}, false, false, 77, true},
        {"REGON2 differs", QStringLiteral("123456785"), QStringLiteral("00001"), true, false, 77, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.twin) test::AddUnit(*conn, {QStringLiteral("JB02"), QStringLiteral("JB"), QStringLiteral("Bliźniak"), 0, {}, {}, false, c.regon});
        TExchangeTable units = MakePlanTable(PlanDataset(kPlanUnit));
        const int r = units.AppendRow();
        units.SetValue(r, u"REGON", c.regon);
        units.SetValue(r, u"REGON2", c.regon2);
        // Clears the dialogs recorded by earlier cases, so the size checked below is this case's
        // alone; the answer must be set again afterwards.
        ui = {};
        ui.unitAnswer = 77;
        TReconcileOptions o;
        o.unitByRegon = c.byRegon;
        EXPECT_EQ(engine(o).IdentifySenderUnit(units), c.expected < 0 ? unit : c.expected);
        EXPECT_EQ(ui.dialogs.size(), c.dialog ? 1 : 0);
        if (c.twin) {
            // Without removing the twin, the two cases after it would reach the dialog because of
            // the duplicate REGON, and would no longer test the switch or the differing REGON2.
            conn->execute(QStringLiteral("DELETE FROM PB_S_JB WHERE KOD_JB = 'JB02'"));
            conn->commit();
        }
    }
}

// A source refers to its type by the sender's id. Type 92 is paired with our new NOWY and ZZ2 must
// follow that pair; ZZ1 refers to 91, which has no pair, so it is stored with type 0 and no dialog
// is opened.
TEST_F(ReconcileDb, SourceOfAnUnpairedTypeIsAddedWithTypeZeroAndTypesBySourcesCode)
{
    TExchangeTable types = MakePlanTable(PlanDataset(kPlanSourceTypes));
    TExchangeTable sources = MakePlanTable(PlanDataset(kPlanSources));
    const struct {
        double id;
        const char* kod;
        double typ;
    } rows[] = {{11, "ZZ1", 91}, {12, "ZZ2", 92}};
    for (const auto& s : rows) {
        const int r = sources.AppendRow();
        sources.SetValue(r, u"ID_ZRFIN", s.id);
        sources.SetValue(r, u"KOD_ZRFIN", QLatin1String(s.kod));
        sources.SetValue(r, u"PRZEPLYW", QStringLiteral("Z"));
        sources.SetValue(r, u"ID_TYP", s.typ);
    }
    // Only type 92 travels and is reconciled; 91 has no pair.
    const int t = types.AppendRow();
    types.SetValue(t, u"ID_TYP", 92.0);
    types.SetValue(t, u"KOD", QStringLiteral("NOWY"));
    types.SetValue(t, u"NAZWA", QStringLiteral("Nowy typ"));
    types.SetValue(t, u"RODZAJ", QStringLiteral("V"));
    TReconcileEngine e = engine();
    // Types have to be reconciled before sources: the pair written here for type 92 is what the
    // sources step looks up for ZZ2.
    ASSERT_TRUE(e.ReconcileFinancingSourceTypes(types));
    ASSERT_TRUE(e.ReconcileFinancingSources(sources));
    EXPECT_EQ(count(QStringLiteral("SELECT ID_TYP FROM PB_S_ZRFIN WHERE KOD_ZRFIN = 'ZZ1'")), 0);
    // Joining to our own type table shows that ID_TYP holds our id for NOWY and not just the 92
    // carried over from the file.
    EXPECT_EQ(text(QStringLiteral("SELECT t.KOD FROM PB_S_ZRFIN z JOIN PB_S_TYPY_ZRFIN t ON t.ID_TYP = z.ID_TYP WHERE z.KOD_ZRFIN = 'ZZ2'")),
              QStringLiteral("NOWY"));
    // For sources the mark of a reconciled row is ID_FILTR, the counterpart of ID_JO on tasks. Row
    // 0 is ZZ1, so a source whose type is unpaired still counts as reconciled.
    EXPECT_EQ(sources.Value(0, u"ID_FILTR").toInt(), 1);
    EXPECT_TRUE(ui.dialogs.isEmpty());
}

TEST_F(ReconcileDb, AnUnfinishedDialogRollsTheWholeImportBack)
{
    const QStringList tables = {"PB_ZADANIA", "PB_MAPOWANIE", "PB_MAPOWANIE_ZF", "PB_MAPOWANIE_TYP_ZF", "PB_MAPOWANIE_UE", "PB_MAPOWANIE_WPI",
                                "PB_S_ZRFIN", "PB_S_TYPY_ZRFIN", "PB_ZADANIA_UE", "PB_S_PROGRAMY_WPI"};
    // Takes row counts per table, so it notices added or removed rows but not changed fields.
    auto snapshot = [&] {
        QStringList s;
        for (const QString& t : tables) s << t + QLatin1Char('=') + QString::number(count(QStringLiteral("SELECT COUNT(*) FROM ") + t));
        return s;
    };
    conn->commit();
    const QStringList before = snapshot();
    // The counting above is itself work on the connection, and an import starts only on one with
    // nothing pending, so it is closed before Begin.
    conn->commit();
    int reread = 0;
    {
        // The callback counts how often the transaction reports that its work was undone; the test
        // expects exactly one call, made when tx leaves the block without a Commit.
        TImportTransaction tx(*conn, [&] { ++reread; });
        ASSERT_TRUE(tx.Begin());
        addFileTask(tasks, {901, QStringLiteral("U01")});
        TExchangeTable eu = MakePlanTable(PlanDataset(kPlanEuProjects));
        const int r = eu.AppendRow();
        eu.SetValue(r, u"ID_UE", 5.0);
        eu.SetValue(r, u"KOD", QStringLiteral("UE9"));
        eu.SetValue(r, u"ID_KLAS_UE", 1.0);
        eu.SetValue(r, u"ID_KAT", 1.0);
        eu.SetValue(r, u"DATA_OD", QDate(2007, 1, 1));
        eu.SetValue(r, u"DATA_DO", QDate(2015, 12, 31));
        TExchangeTable types = MakePlanTable(PlanDataset(kPlanSourceTypes));
        types.SetValue(types.AppendRow(), u"ID_TYP", 92.0);
        TReconcileOptions o;
        // Pairing types by code is off and type 92 has no stored pair, so this step has to open
        // the dialog. It comes last, after the EU project and the task have been written, which
        // gives the rollback something to undo.
        o.typesByCode = false;
        TReconcileEngine e = engine(o);
        e.ReconcileEuTasks(eu);
        ASSERT_TRUE(e.ReconcileTasks(tasks, unit, nullptr, nullptr, true, false));
        EXPECT_FALSE(e.ReconcileFinancingSourceTypes(types));
        EXPECT_EQ(ui.errors, QStringList{QStringLiteral(
                                 "Procedura uzgadniania  typów źródeł finansowania nie została w pełni ukończona! Nie można dalej kontynuować importu.")});
        // Guards against an empty test: the same connection sees its uncommitted rows, so the
        // counts must differ now for the equality after the block to mean anything.
        EXPECT_NE(snapshot(), before);
        // The window closes: the transaction goes out of scope unfinished.
    }
    EXPECT_EQ(reread, 1);
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ReconcileDb, AnotherDeskHoldingTheTaskRollsTheImportBackAndAReRunSucceeds)
{
    test::AddTask(*conn, {unit, QStringLiteral("L01"), QStringLiteral("Własne")});
    conn->commit();
    addFileTask(tasks, {951, QStringLiteral("L01"), 1, QStringLiteral("Z pliku")});
    auto other = db.connect();
    // Left uncommitted, so the second connection keeps the row locked while the import tries to
    // overwrite it.
    other->execute(QStringLiteral("UPDATE PB_ZADANIA SET NAZWA = 'Na drugim stanowisku' WHERE KOD_Z = 'L01'"));
    {
        TImportTransaction tx(*conn);
        ASSERT_TRUE(tx.Begin());
        try {
            // Must throw instead of returning false: a lock conflict is a database error, not an
            // unfinished reconciliation. Reaching the next line means the other desk's change was
            // overwritten.
            engine().ReconcileTasks(tasks, unit, nullptr, nullptr, false, false);
            ADD_FAILURE() << "the held row was overwritten";
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.is(db::ErrorKind::LockConflict)) << e.text().toStdString();
            tx.Rollback();
        }
    }
    // The task's pair must not outlive the failed overwrite, or a sender's pair would be stored
    // for an import that never took place.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE")), 0);
    other->commit();
    // Ends the transaction opened by the count above. Together with the other desk's commit, which
    // frees the row, this lets the second import begin.
    conn->commit();
    TImportTransaction tx(*conn);
    ASSERT_TRUE(tx.Begin());
    ASSERT_TRUE(engine().ReconcileTasks(tasks, unit, nullptr, nullptr, false, false));
    tx.Commit();
    // A separate connection sees only committed data, so this proves that Commit made the import
    // permanent and that the file's name replaced the other desk's.
    auto third = db.connect();
    EXPECT_EQ(third->scalar(QStringLiteral("SELECT NAZWA FROM PB_ZADANIA WHERE KOD_Z = 'L01'")).toString(), QStringLiteral("Z pliku"));
}

// Two own groups differ in RODZAJ: G1 has a kind, G0 has 0. Only a group with a kind may be paired
// by code, so the file's G0 becomes a second group of that code instead of joining ours.
TEST_F(ReconcileDb, ParagraphGroupsArePairedByCodeWithGroupsOfAKindOrAdded)
{
    const int kind = test::AddParagraphGroup(*conn, {QStringLiteral("G1"), QStringLiteral("W"), 1});
    test::AddParagraphGroup(*conn, {QStringLiteral("G0"), QStringLiteral("W"), 0});
    TExchangeTable groups;
    for (const char* f : {"ID_GRPAR", "LEVEL_GRP", "RODZAJ"}) groups.AddField(QLatin1String(f), TFieldType::Integer);
    for (const char* f : {"PRZEPLYW", "KOD_GRPAR", "NAZWA", "KOD_R", "UWAGI", "ROK_OD", "ROK_DO"})
        groups.AddField(QLatin1String(f), TFieldType::String, 100);
    for (const char* f : {"DATA_OD", "DATA_DO"}) groups.AddField(QLatin1String(f), TFieldType::Date);
    struct Case {
        const char* what;
        int id;
        QString kod;
        int rodzaj;
        int ownGroupsOfCode;  // afterwards
        bool toTheKindGroup;  // paired with the fixture's group of a kind
    };
    // The order matters: row r of the table is built from cases[r], and the checks below index
    // both by the same r.
    const Case cases[] = {
        {"the code of our group of a kind: paired", 41, QStringLiteral("G1"), 1, 1, true},
        {"the code of our group without a kind: added", 42, QStringLiteral("G0"), 1, 2, false},
        {"a code we lack: added", 43, QStringLiteral("GN"), 2, 1, false},
    };
    for (const Case& c : cases) {
        const int r = groups.AppendRow();
        groups.SetValue(r, u"ID_GRPAR", c.id);
        groups.SetValue(r, u"KOD_GRPAR", c.kod);
        groups.SetValue(r, u"RODZAJ", c.rodzaj);
        groups.SetValue(r, u"NAZWA", QStringLiteral("Z pliku ") + c.kod);
        groups.SetValue(r, u"PRZEPLYW", QStringLiteral("W"));
        groups.SetValue(r, u"DATA_OD", QDate(2010, 1, 1));
        groups.SetValue(r, u"DATA_DO", QDate(2080, 12, 31));
    }
    // Another sender's pair of the same file id stays.
    conn->execute(QStringLiteral("INSERT INTO PB_MAPOWANIE_GPAR (ID_MAP, ID_ZRODLA, ID_ZEWN, ID_WLASNY) VALUES (0, 2002, 41, 1)"));
    // A second run pairs the same way and adds nothing.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // The same table goes in twice. After the first run G0 exists twice, and the second run
        // must settle on the added one and not create a third, which the unchanged count of 2
        // verifies.
        engine().ReconcileParagraphGroups(groups);
        for (int r = 0; r < int(std::size(cases)); ++r) {
            const Case& c = cases[r];
            SCOPED_TRACE(c.what);
            EXPECT_EQ(groups.Value(r, u"ID_FILTR").toInt(), 1);
            const QVariantMap p{{QStringLiteral("K"), c.kod}, {QStringLiteral("F"), c.id}, {QStringLiteral("S"), kSender}};
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_S_GRUPY_PAR_X WHERE KOD_GRPAR = :K"), p), c.ownGroupsOfCode);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE_GPAR WHERE ID_ZRODLA = :S AND ID_ZEWN = :F"), p), 1);
            // Reads an id through count(); the check above, that there is exactly one pair, is
            // what makes this single value unambiguous.
            const int own = count(QStringLiteral("SELECT ID_WLASNY FROM PB_MAPOWANIE_GPAR WHERE ID_ZRODLA = :S AND ID_ZEWN = :F"), p);
            if (c.toTheKindGroup) {
                EXPECT_EQ(own, kind);
            } else {
                // An added group: the file's fields, no parent, signed by the user.
                EXPECT_EQ(text(QStringLiteral("SELECT NAZWA || '|' || PARENT || '|' || TRIM(KOD_0) || '|' || RODZAJ FROM PB_S_GRUPY_PAR_X"
                                              " WHERE ID_GRPAR = :G"),
                               {{QStringLiteral("G"), own}}),
                          QStringLiteral("Z pliku %1|0|JANK|%2").arg(c.kod).arg(c.rodzaj));
            }
        }
    }
    // File id 41 is also used by the first case, so this fails if the engine replaces pairs by
    // file id without limiting them to its own sender.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_MAPOWANIE_GPAR WHERE ID_ZRODLA = 2002 AND ID_ZEWN = 41")), 1);
}
