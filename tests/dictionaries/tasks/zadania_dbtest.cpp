/*
 * Runs the task register against a real database: tests seed rows through one connection, work on
 * the module's data sets as the task window would, and then compare the committed rows and the
 * dialogs raised. A post goes through the module's checks and its follow-up writes, so a refusal
 * must leave both the tables and the open row as they were. Some tests open a second connection to
 * play another workstation that inserts, locks or deletes in between. The module must be opened
 * before its data sets are used, and rows seeded later show up in the list after it is reopened.
 */
#include "dictionaries/SlwBFixture.h"

#include "core/SqlRoutines.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/tasks/ZadaniaRules.h"
#include "platform/ui/DataGrid.h"

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::dictionaries;

namespace {

// The three wrappers turn a refused action into false, so a test can go on and read the message
// from dialogs instead of handling the failure itself.
bool post(data::DataSet& ds) { return ui::runDataAction([&] { ds.Post(); }); }
bool remove(data::DataSet& ds) { return ui::runDataAction([&] { ds.Delete(); }); }
bool edit(data::DataSet& ds) { return ui::runDataAction([&] { ds.Edit(); }); }
// Decodes the literal as UTF-8, which the Polish letters in the expected messages need.
QString S(const char* t) { return QString::fromUtf8(t); }

}  // namespace

// Shared ground for the register tests. The module is given a pointer to choices, so a test can
// change the window's mode or parents flag after opening and the next action sees it.
class TaskRegisterTest : public SlwBFixture {
protected:
    // The order matters: start() comes before the module is fetched, and ZadaniaWindow is set
    // before the list opens, so that opening already finds the choices. Tests that call open()
    // first and seed afterwards call OpenQryZadania again.
    TdtmSlwB& open()
    {
        start();
        TdtmSlwB& m = module();
        m.ZadaniaWindow = &choices;
        m.OpenQryZadania();
        return m;
    }
    // A new task of level 1 through the list, as the window's "+" does.
    bool newTask(TdtmSlwB& m, int unit, const QString& kod, const QDate& from = QDate(2010, 1, 1))
    {
        // Fills the unit, code, name and start date and leaves the other fields to the module. The
        // result is that of the post, so callers can expect a refusal as well as a success.
        data::DataSet& gl = m.qryPB_ZADANIA_GL;
        gl.Append();
        gl.FieldByName(QStringLiteral("ID_JB")).SetValue(unit);
        gl.FieldByName(QStringLiteral("KOD_Z")).SetValue(kod);
        gl.FieldByName(QStringLiteral("NAZWA")).SetValue(QStringLiteral("Zadanie ") + kod);
        gl.FieldByName(QStringLiteral("DATAH_OD")).SetValue(from);
        const bool ok = post(gl);
        // A refused post leaves the row open; it is dropped here so that the next newTask starts
        // from a clean list. The dialogs are kept for the caller to check.
        if (!ok && gl.IsEditing()) gl.Cancel();
        return ok;
    }
    // "Nowa wersja" of version 0 with a statutory group, which the copied rows lack.
    int appendVersion(TdtmSlwB& m, int id)
    {
        // Returns the number of the new version: for a task that has just version 0 the tests
        // expect 1. The row is still unposted, and the caller sets its dates before posting.
        const int zhist = AppendTaskRow(m, 3, id, 0, 0, 0);
        // The group is written only into a row that is being inserted, so a failed append cannot
        // alter an existing task.
        if (m.qryPB_ZADANIA_GL.State() == data::DataSetState::Insert)
            m.qryPB_ZADANIA_GL.FieldByName(QStringLiteral("GRUPA_WZP")).SetValue(seeded.group100);
        return zhist;
    }
    // Counts committed rows, so a version that is merely typed or has been rolled back does not
    // count.
    int versions(int id) { return committed(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_ZADANIA = :I"), {{"I", id}}).toInt(); }
    // The task codes of qryPB_SL_ZADANIA read at the date of a resolution made for it.
    QStringList readAt(TdtmSlwB& m, const QDate& d)
    {
        // The dictionary takes its date from the current resolution. A resolution dated d is
        // therefore seeded, the list of resolutions reopened to fetch it, and the cursor put on it
        // before the tasks are read.
        const int u = AddResolution(seed(), {QStringLiteral("2010"), 1, QStringLiteral("PB"), 0, d, 9, QStringLiteral("X")});
        dm->qryUchwaly.Close();
        dm->qryUchwaly.Open();
        EXPECT_TRUE(dm->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), u));
        // Closed and opened again so that the query runs for the resolution just selected and not
        // for the earlier one.
        m.qryPB_SL_ZADANIA.Close();
        m.qryPB_SL_ZADANIA.Open();
        QStringList out;
        // Each entry is the code and version joined by a slash, "V1/0" for the first version of
        // V1, so a test sees which version was valid and not merely that the task was found.
        for (m.qryPB_SL_ZADANIA.First(); !m.qryPB_SL_ZADANIA.Eof(); m.qryPB_SL_ZADANIA.Next())
            out << m.qryPB_SL_ZADANIA.FieldByName(QStringLiteral("KOD_Z")).AsString() + QLatin1Char('/') +
                       m.qryPB_SL_ZADANIA.FieldByName(QStringLiteral("ID_ZHIST")).AsString();
        return out;
    }
    // Owned by the fixture, which keeps the pointer given to the module valid for the whole test.
    TZadaniaChoices choices;
};

// A code may be shared between units but not within one. The check must cover all versions of
// other tasks while leaving out the task being edited, and both a new row and an edited one are
// tried.
TEST_F(TaskRegisterTest, ACodeIsUniqueWithinItsUnitAcrossVersionsAndOnEdit)
{
    auto& m = open();
    ASSERT_TRUE(newTask(m, seeded.unitAll, QStringLiteral("Z1")));
    const int first = m.qryPB_ZADANIA_GL.FieldByName(QStringLiteral("ID_ZADANIA")).AsInteger();
    // Seeds an older version of the same task, valid 2001 to 2009, so that Z1 is held by two rows.
    // The later attempt must still give a single message.
    AddTask(seed(), {seeded.unitAll, QStringLiteral("Z1"), {}, 1, first, QDate(2001, 1, 1), QDate(2009, 12, 31)});
    EXPECT_TRUE(newTask(m, seeded.unitMarch05, QStringLiteral("Z1")));  // another unit
    dialogs.clear();
    EXPECT_FALSE(newTask(m, seeded.unitAll, QStringLiteral("Z1")));
    EXPECT_EQ(dialogs.texts(), QStringList{kKodZadaniaTaken});

    ASSERT_TRUE(newTask(m, seeded.unitAll, QStringLiteral("Z2")));
    dialogs.clear();
    auto& gl = m.qryPB_ZADANIA_GL;
    ASSERT_TRUE(edit(gl));
    gl.FieldByName(QStringLiteral("KOD_Z")).SetValue(QStringLiteral("Z1"));
    EXPECT_FALSE(post(gl));
    EXPECT_EQ(dialogs.texts(), QStringList{kKodZadaniaTaken});
    // The refused edit stays open, which lets the next lines correct the same row and post it
    // without a new Edit.
    EXPECT_TRUE(gl.IsEditing());
    gl.FieldByName(QStringLiteral("NAZWA")).SetValue(QStringLiteral("Inna nazwa"));
    gl.FieldByName(QStringLiteral("KOD_Z")).SetValue(QStringLiteral("Z2"));  // its own code stays free for it
    EXPECT_TRUE(post(gl));
}

// With mode 5 a posted version also closes the one before it. A start of 2010-05-10 must set the
// end of version 0 to 2010-05-09, leaving neither a gap nor a shared day.
TEST_F(TaskRegisterTest, ANewVersionClosesItsPredecessorTheDayBeforeAndEachIsReadAtItsDate)
{
    auto& m = open();
    ASSERT_TRUE(newTask(m, seeded.unitAll, QStringLiteral("V1"), QDate(2010, 1, 1)));
    auto& gl = m.qryPB_ZADANIA_GL;
    const int id = gl.FieldByName(QStringLiteral("ID_ZADANIA")).AsInteger();
    // Set after the seed task is written, so that the first post is an ordinary new task and only
    // the second closes a predecessor.
    choices.mode = 5;
    ASSERT_EQ(appendVersion(m, id), 1);
    gl.FieldByName(QStringLiteral("DATAH_OD")).SetValue(QDate(2010, 5, 10));
    gl.FieldByName(QStringLiteral("NAZWA")).SetValue(QStringLiteral("Druga wersja"));
    ASSERT_TRUE(post(gl)) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(committed(QStringLiteral("SELECT DATAH_DO FROM PB_ZADANIA WHERE ID_ZADANIA = :I AND ID_ZHIST = 0"), {{"I", id}}).toDate(),
              QDate(2010, 5, 9));
    // Reads on both sides of the border: the last day of version 0 and the first day of version 1
    // must each yield exactly one row.
    EXPECT_EQ(readAt(m, QDate(2010, 5, 9)), QStringList{QStringLiteral("V1/0")});
    EXPECT_EQ(readAt(m, QDate(2010, 5, 10)), QStringList{QStringLiteral("V1/1")});
}

// Both ends of a period belong to it, so one shared day is already an overlap: an end on
// 2010-03-01 or a start on 2010-06-30 is refused, while a start on 2010-07-01 passes. A proposal,
// marked by a negative ID_UCHWALY, is accepted even inside the other version.
TEST_F(TaskRegisterTest, RegisterVersionsMustNotOverlapWhileProposalsAreNotTested)
{
    struct Case {
        const char* name;
        QDate from, to;
        int idUchwaly;
        bool accepted;
    };
    // The other version: 2010-03-01 .. 2010-06-30.
    const std::vector<Case> cases = {
        {"inside", {2010, 4, 1}, {2010, 4, 30}, 0, false},
        {"enclosing", {2010, 1, 1}, {2010, 12, 31}, 0, false},
        {"ends the day it starts", {2010, 1, 1}, {2010, 3, 1}, 0, false},
        {"starts the day it ends", {2010, 6, 30}, {2010, 12, 31}, 0, false},
        {"the next day", {2010, 7, 1}, {2080, 12, 31}, 0, true},
        {"a proposal inside", {2010, 4, 1}, {2010, 4, 30}, -5, true},
    };
    auto& m = open();
    auto& gl = m.qryPB_ZADANIA_GL;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own task, coded O0 to O5 from its index in the vector. The pointer
        // subtraction works because the loop takes the cases by reference.
        const int id = AddTask(seed(), {seeded.unitAll, QStringLiteral("O") + QString::number(&c - cases.data()), {}, 0, 0,
                                           QDate(2010, 3, 1), QDate(2010, 6, 30)});
        // The task was seeded behind the module's back, so the list is reopened before a version
        // is appended to it.
        m.OpenQryZadania();
        ASSERT_EQ(appendVersion(m, id), 1);
        gl.FieldByName(QStringLiteral("ID_UCHWALY")).SetValue(c.idUchwaly);
        gl.FieldByName(QStringLiteral("DATAH_OD")).SetValue(c.from);
        gl.FieldByName(QStringLiteral("DATAH_DO")).SetValue(c.to);
        dialogs.clear();
        EXPECT_EQ(post(gl), c.accepted) << dialogs.texts().join('|').toStdString();
        // Checks the table as well as the answer: two rows after an accepted version, still one
        // after a refusal.
        EXPECT_EQ(versions(id), c.accepted ? 2 : 1);
        if (!c.accepted) {
            EXPECT_EQ(dialogs.texts(), QStringList{kVersionsOverlap});
            // Ends the refused insert, as the next case reopens the list and appends again.
            gl.Cancel();
        }
    }
}

// Closing the predecessor the day before a start of 2010-05-10 would end it on 2010-05-09, before
// its own start on 2010-05-10. Both an equal and an earlier start are therefore refused with their
// own message.
TEST_F(TaskRegisterTest, AVersionStartingOnOrBeforeItsPredecessorIsRefusedAndNothingIsClosed)
{
    auto& m = open();
    auto& gl = m.qryPB_ZADANIA_GL;
    const int id = AddTask(seed(), {seeded.unitAll, QStringLiteral("P1"), {}, 0, 0, QDate(2010, 5, 10), QDate(2080, 12, 31)});
    m.OpenQryZadania();
    choices.mode = 5;
    for (const QDate& d : {QDate(2010, 5, 10), QDate(2010, 5, 1)}) {
        ASSERT_EQ(appendVersion(m, id), 1);
        gl.FieldByName(QStringLiteral("DATAH_OD")).SetValue(d);
        dialogs.clear();
        EXPECT_FALSE(post(gl));
        EXPECT_EQ(dialogs.texts(), QStringList{kVersionBeforePredecessor});
        gl.Cancel();
    }
    // After both refusals the predecessor must still run to 2080-12-31, which shows that its end
    // date was not touched before the check failed.
    EXPECT_EQ(committed(QStringLiteral("SELECT DATAH_DO FROM PB_ZADANIA WHERE ID_ZADANIA = :I AND ID_ZHIST = 0"), {{"I", id}}).toDate(),
              QDate(2080, 12, 31));
}

TEST_F(TaskRegisterTest, ProposalsStayOutOfTheDictionaryAndTheCurrentList)
{
    auto& m = open();
    AddTask(seed(), {seeded.unitAll, QStringLiteral("REG"), {}, 0});
    // Differs from REG in its code, its dates and the -7 that makes it a proposal. Its period
    // covers the date read below, so only the proposal mark can keep it out.
    AddTask(seed(), {seeded.unitAll, QStringLiteral("PROP"), {}, 0, 0, QDate(2001, 1, 1), QDate(2080, 12, 31), -7});
    EXPECT_EQ(readAt(m, QDate(2010, 5, 10)), QStringList{QStringLiteral("REG/0")});
    // The second half tests the list's statement directly: BuildTaskList returns SQL with its
    // parameters, which are bound and run here without going through a data set.
    TTaskListSpec spec;
    spec.versioning = true;
    spec.historyDate = QDate(2010, 5, 10);
    const TSqlText t = BuildTaskList(spec);
    db::Statement st(m.DB(), t.sql);
    st.bindAll(t.params);
    st.execute();
    QStringList codes;
    while (st.next()) codes << st.value(QStringLiteral("KOD_Z")).toString();
    EXPECT_EQ(codes, QStringList{QStringLiteral("REG")});
}

// Two rules together: a task that is in use loses no version at all, not even an old one, and a
// task that is free keeps its dependent rows until its last version goes.
TEST_F(TaskRegisterTest, DeleteIsRefusedWhileAnythingNamesTheTaskAndTheLastVersionTakesItsRowsAlong)
{
    struct Case {
        const char* name;
        std::function<void(int)> use;
        QString refusal;
    };
    // One plan version serves the plan position case; the other cases do not use it.
    const int plan = AddPlanVersion(seed(), {seeded.unitAll, QStringLiteral("2010")});
    // Each case adds one kind of reference to the task. Children have a message of their own, the
    // other three share kTaskDeleteRefused.
    const std::vector<Case> cases = {
        {"plan position", [&](int id) { AddPlanPosition(seed(), plan, id); }, kTaskDeleteRefused},
        {"request position", [&](int id) { AddRequestPosition(seed(), id); }, kTaskDeleteRefused},
        {"amount", [&](int id) { AddTaskAmount(seed(), id, QStringLiteral("2010")); }, kTaskDeleteRefused},
        {"children",
         [&](int id) {
             TaskSpec child{seeded.unitAll, QStringLiteral("CH"), {}, 0};
             child.zadParent = id;
             AddTask(seed(), child);
         },
         S("Usuniecie tego zadania nie jest mozliwe! Dla wybranego zadania\n istnieją zadania podrzędne. ")},
    };
    auto& m = open();
    auto& gl = m.qryPB_ZADANIA_GL;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString kod = QStringLiteral("D") + QString::number(&c - cases.data());
        const int id = AddTask(seed(), {seeded.unitAll, kod, {}, 0});
        // A second, older version, so that the refusal can be tried on both. Deleting one of two
        // would still leave the task in place, yet it must be refused too.
        AddTask(seed(), {seeded.unitAll, kod, {}, 1, id, QDate(2001, 1, 1), QDate(2001, 12, 31)});
        c.use(id);
        m.OpenQryZadania();
        for (int zhist : {0, 1}) {
            // Found by task and version together, since the task id alone matches two rows here.
            ASSERT_TRUE(gl.Locate(QStringLiteral("ID_ZADANIA;ID_ZHIST"), {id, zhist}));
            dialogs.clear();
            EXPECT_FALSE(remove(gl));
            EXPECT_EQ(dialogs.texts(), QStringList{c.refusal});
        }
        EXPECT_EQ(versions(id), 2);
    }

    // The free task starts with two versions, one group membership and one yearly row, the last
    // two being what the final delete has to take along.
    const int id = AddTask(seed(), {seeded.unitAll, QStringLiteral("LAST"), {}, 0});
    AddTask(seed(), {seeded.unitAll, QStringLiteral("LAST"), {}, 1, id, QDate(2001, 1, 1), QDate(2001, 12, 31)});
    ASSERT_TRUE(AssignGroup(m, id, seeded.group10, QDate(2010, 1, 1), kOpenEnd));
    seed().execute(QStringLiteral("INSERT INTO PB_ZADANIA_R (ID_ZADANIA, ROK) VALUES (:I, '2010')"), {{"I", id}});
    seed().commit();
    // Adds the two counts in a single value. RDB$DATABASE is Firebird's one-row system table, so
    // the statement returns exactly one row. One membership and one yearly row give 2.
    const QString rows = QStringLiteral("SELECT (SELECT COUNT(*) FROM PB_GRUPY_Z WHERE ID_ZADANIA = :I) + "
                                        "(SELECT COUNT(*) FROM PB_ZADANIA_R WHERE ID_ZADANIA = :I) FROM RDB$DATABASE");
    m.OpenQryZadania();
    // The older version goes first: the sum must stay 2 because version 0 still needs those rows,
    // and fall to 0 once that version is deleted as well.
    ASSERT_TRUE(gl.Locate(QStringLiteral("ID_ZADANIA;ID_ZHIST"), {id, 1}));
    EXPECT_TRUE(remove(gl)) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(committed(rows, {{"I", id}}).toInt(), 2);
    ASSERT_TRUE(gl.Locate(QStringLiteral("ID_ZADANIA;ID_ZHIST"), {id, 0}));
    EXPECT_TRUE(remove(gl));
    EXPECT_EQ(committed(rows, {{"I", id}}).toInt(), 0);
    EXPECT_EQ(versions(id), 0);
}

// A child row carries its parent's code in KOD_R. That copy has to follow a rename in every
// version of the child, including one that ended long ago.
TEST_F(TaskRegisterTest, RenamingAParentRewritesTheRootCodeOfEveryChildVersion)
{
    TaskSpec parent{seeded.unitAll, QStringLiteral("PAR"), {}, 0};
    parent.zadLevel = 0;
    const int pid = AddTask(seed(), parent);
    TaskSpec child{seeded.unitAll, QStringLiteral("C1"), {}, 0};
    child.zadParent = pid;
    const int cid = AddTask(seed(), child);
    // Reuses the same spec for a second version: with the id just returned and version 1, AddTask
    // writes another row of the same task, valid in the year 2000.
    child.idZadania = cid;
    child.idZhist = 1;
    child.datahOd = QDate(2000, 1, 1);
    child.datahDo = QDate(2000, 12, 31);
    AddTask(seed(), child);
    auto& m = open();
    // The window's state is set up to match the edit: parents are listed, and codeText holds the
    // same new code that is then put into the field.
    choices.parents = true;
    choices.codeText = QStringLiteral("PAR2");
    auto& gl = m.qryPB_ZADANIA_GL;
    ASSERT_TRUE(gl.Locate(QStringLiteral("ID_ZADANIA"), pid));
    ASSERT_TRUE(edit(gl));
    gl.FieldByName(QStringLiteral("KOD_Z")).SetValue(QStringLiteral("PAR2"));
    ASSERT_TRUE(post(gl)) << dialogs.texts().join('|').toStdString();
    // 2 means that both the current version and the one ended in 2000 were rewritten; 1 would mean
    // that a version was missed.
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE ID_ZADANIA = :I AND KOD_R = 'PAR2'"), {{"I", cid}}).toInt(), 2);
}

// Ids are shared by all workstations, so after a post the module must find the row it wrote itself
// and not simply the newest one. Tasks from a second connection are added before and after the
// post to tell the two apart.
TEST_F(TaskRegisterTest, TheNewTaskKeepsItsOwnIdWhileAnotherWorkstationAddsTasks)
{
    auto& m = open();
    auto other = db.connect();
    auto& gl = m.qryPB_ZADANIA_GL;
    // The new task comes back as version 0. The 33 given here returns below as ID_UCHWALY -33, so
    // this row is a proposal.
    ASSERT_EQ(AppendTaskRow(m, 1, 0, 0, 33, seeded.unitAll), 0);
    gl.FieldByName(QStringLiteral("KOD_Z")).SetValue(QStringLiteral("MINE"));
    gl.FieldByName(QStringLiteral("NAZWA")).SetValue(QStringLiteral("Moje"));
    // The other workstation's task is inserted between our row's write and its read-back.
    const int theirs = AddTask(*other, {seeded.unitAll, QStringLiteral("THEIRS"), {}, 0});
    ASSERT_TRUE(post(gl)) << dialogs.texts().join('|').toStdString();
    const int theirsAfter = AddTask(*other, {seeded.unitAll, QStringLiteral("LATER"), {}, 0});
    // The id the open list now shows for the row; it is compared with the committed row found by
    // its code, which would expose a read-back of the other task.
    const int mine = gl.FieldByName(QStringLiteral("ID_ZADANIA")).AsInteger();
    EXPECT_EQ(gl.FieldByName(QStringLiteral("KOD_Z")).AsString(), QStringLiteral("MINE"));
    EXPECT_EQ(committed(QStringLiteral("SELECT ID_ZADANIA FROM PB_ZADANIA WHERE KOD_Z = 'MINE'")).toInt(), mine);
    EXPECT_EQ(committed(QStringLiteral("SELECT ID_UCHWALY FROM PB_ZADANIA WHERE KOD_Z = 'MINE'")).toInt(), -33);
    EXPECT_NE(mine, theirs);
    // Ids rise with each insert, so a task added after the post must have a higher one than ours.
    EXPECT_LT(mine, theirsAfter);
    other->close();
}

// The same early date has two outcomes, decided by the state of the plan holding the task. With a
// resolution of 2010-06-01, the date 2010-05-31 is refused for the adopted plan but only warned
// about for the working one.
TEST_F(TaskRegisterTest, TheVersionDateRuleRefusesBeforeAnAdoptedPlanAndWarnsBeforeAWorkingOne)
{
    const int u = AddResolution(seed(), {QStringLiteral("2010"), 1, QStringLiteral("PB"), 0, QDate(2010, 6, 1), 5, QStringLiteral("U")});
    const int adoptedTask = AddTask(seed(), {seeded.unitAll, QStringLiteral("A"), {}, 0});
    const int workingTask = AddTask(seed(), {seeded.unitAll, QStringLiteral("W"), {}, 0});
    // The two plan versions share the unit, year and resolution. They differ in the 9 against 1
    // that makes one adopted and the other working, and in their number.
    AddPlanPosition(seed(), AddPlanVersion(seed(), {seeded.unitAll, QStringLiteral("2010"), 9, 1, QStringLiteral("W"), u}), adoptedTask);
    AddPlanPosition(seed(), AddPlanVersion(seed(), {seeded.unitAll, QStringLiteral("2010"), 1, 2, QStringLiteral("W"), u}), workingTask);
    auto& m = open();
    EXPECT_FALSE(CheckVersionDate(m, u, adoptedTask, QDate(2010, 5, 31)));
    EXPECT_EQ(dialogs.texts(), QStringList{S("Uwaga. Wybrana data obowiązywania wpisu jest wcześniejsza od daty uchwały budżetowej. ")});
    dialogs.clear();
    // The day of the resolution itself is allowed, and silently: the limit is "earlier than", not
    // "up to".
    EXPECT_TRUE(CheckVersionDate(m, u, adoptedTask, QDate(2010, 6, 1)));
    EXPECT_TRUE(dialogs.texts().isEmpty());
    // True together with a dialog is a warning: the caller may go on. The wording also differs
    // from the refusal's, including a line break.
    EXPECT_TRUE(CheckVersionDate(m, u, workingTask, QDate(2010, 5, 31)));
    EXPECT_EQ(dialogs.texts(), QStringList{S("Uwaga. Wybrana data obowiązywania wpisu jest wcześniejsza  \n od daty uchwały budżetowej ")});
}

// TypWpfRemovable takes the task's id, so no row has to be selected first. Asking about the free
// task must raise no dialog at all.
TEST_F(TaskRegisterTest, TheMultiYearTypeStaysWhileTheTaskHasAmountsOfItsOwn)
{
    const int used = AddTask(seed(), {seeded.unitAll, QStringLiteral("U"), {}, 0});
    const int free = AddTask(seed(), {seeded.unitAll, QStringLiteral("F"), {}, 0});
    AddTaskAmount(seed(), used, QStringLiteral("2010"));
    auto& m = open();
    EXPECT_TRUE(TypWpfRemovable(m, free));
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_FALSE(TypWpfRemovable(m, used));
    // An ASSERT, because the next lines index the first dialog and would read past the end of an
    // empty list.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("Info"));
    EXPECT_EQ(dialogs.shown()[0].text, kTypWpfGuard);
}

// The insert and the closing of the predecessor form one unit. When the second step fails, the
// first must vanish from the table while the typed row stays open for another try.
TEST_F(TaskRegisterTest, AFailedFollowUpRollsThePostBackAndLeavesTheRowOpen)
{
    auto& m = open();
    const int id = AddTask(seed(), {seeded.unitAll, QStringLiteral("R1"), {}, 0, 0, QDate(2010, 1, 1), QDate(2080, 12, 31)});
    m.OpenQryZadania();
    choices.mode = 5;
    auto& gl = m.qryPB_ZADANIA_GL;
    ASSERT_EQ(appendVersion(m, id), 1);
    gl.FieldByName(QStringLiteral("DATAH_OD")).SetValue(QDate(2010, 5, 10));
    // The other workstation holds the predecessor, so closing it fails.
    auto other = db.connect();
    // The update changes no value, but while it is uncommitted this connection holds the row, so
    // the module cannot write the predecessor's end date.
    other->execute(QStringLiteral("UPDATE PB_ZADANIA SET NAZWA = NAZWA WHERE ID_ZADANIA = :I AND ID_ZHIST = 0"), {{"I", id}});
    EXPECT_FALSE(post(gl));
    EXPECT_EQ(gl.State(), data::DataSetState::Insert);
    // One version means that the insert was rolled back along with the failed follow-up, although
    // it had itself met no obstacle.
    EXPECT_EQ(versions(id), 1);
    // Frees the predecessor. The next post sends the very same row again, without retyping, and
    // must now succeed.
    other->rollback();
    EXPECT_TRUE(post(gl)) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(versions(id), 2);
    other->close();
}

// ---- the task window's operations -----------------------------------------------------------------

namespace {

// Collects one field from all rows. A closed data set gives an empty list, and an open one is left
// at its end, so a test that needs a certain row must locate it again afterwards.
QStringList column(data::DataSet& ds, const char* field)
{
    QStringList out;
    if (!ds.Active()) return out;
    for (ds.First(); !ds.Eof(); ds.Next()) out << ds.FieldByName(QLatin1String(field)).AsString();
    return out;
}

}  // namespace

TEST_F(TaskRegisterTest, TheMultiYearTypesLeaveOutContractsOnlyWhileTheDocumentsTableExists)
{
    auto& m = open();
    EXPECT_FALSE(DocumentsTableExists(m));
    // First without the table and with false as the flag: contracts ("umowy") are offered.
    OpenWpfTypes(m, false);
    EXPECT_TRUE(column(m.qryPB_S_TYPY_WPF, "KOD").contains(QStringLiteral("umowy")));
    // The table is created and committed on a second connection, closed again before the module
    // looks, so the check has to notice a table that appeared after the module was opened.
    auto other = db.connect();
    other->execute(QStringLiteral("CREATE TABLE FK_DOKUMENTY (ID INTEGER)"));
    other->commit();
    other->close();
    EXPECT_TRUE(DocumentsTableExists(m));
    OpenWpfTypes(m, true);
    const QStringList kinds = column(m.qryPB_S_TYPY_WPF, "KOD");
    EXPECT_FALSE(kinds.contains(QStringLiteral("umowy")));
    // Four types remain, which guards against a filter that drops more than the contracts.
    EXPECT_EQ(kinds.size(), 4);
}

// A group moves between two lists: qryPB_SL_GRZ holds those that can still be assigned, qryPB_GRZ
// those the task has. Each call must refresh both and commit on its own, without a post of the
// task.
TEST_F(TaskRegisterTest, GroupsAreAssignedAndRemovedEachCommittedButNotWhileTheTaskIsNew)
{
    const int id = AddTask(seed(), {seeded.unitAll, QStringLiteral("G1"), {}, 0});
    // The last argument 0 makes this a non-statutory group, the kind this list offers.
    const int own = AddTaskGroup(seed(), QStringLiteral("G5"), QStringLiteral("Grupa sprawozdawcza"), 0);
    auto& m = open();
    ASSERT_TRUE(m.qryPB_ZADANIA_GL.Locate(QStringLiteral("ID_ZADANIA"), id));
    OpenTaskGroups(m);
    EXPECT_EQ(column(m.qryPB_SL_GRZ, "KOD"), QStringList{QStringLiteral("G5")});  // statutory groups are not assigned here
    EXPECT_TRUE(column(m.qryPB_GRZ, "KOD").isEmpty());
    // Reads committed rows, so a count of 1 right after the call proves that the assignment did
    // not wait for the task to be saved.
    const auto members = [&] {
        return committed(QStringLiteral("SELECT COUNT(*) FROM PB_GRUPY_Z WHERE ID_ZADANIA = :I AND ID_GRZ = :G"), {{"I", id}, {"G", own}}).toInt();
    };

    // A row that is still being inserted is not stored yet, so a membership could not refer to it;
    // the user is told to save first.
    m.qryPB_ZADANIA_GL.Append();
    EXPECT_FALSE(AssignGroupToTask(m, own, QDate(2010, 1, 1), QDate(2080, 12, 31)));
    EXPECT_EQ(dialogs.texts(), QStringList{kSaveTaskFirst});
    m.qryPB_ZADANIA_GL.Cancel();
    // Returns to the stored task, because the group functions work on the current row of the list.
    ASSERT_TRUE(m.qryPB_ZADANIA_GL.Locate(QStringLiteral("ID_ZADANIA"), id));
    EXPECT_EQ(members(), 0);

    EXPECT_TRUE(AssignGroupToTask(m, own, QDate(2010, 1, 1), QDate(2080, 12, 31)));
    EXPECT_EQ(members(), 1);
    EXPECT_EQ(column(m.qryPB_GRZ, "KOD"), QStringList{QStringLiteral("G5")});
    EXPECT_TRUE(column(m.qryPB_SL_GRZ, "KOD").isEmpty());
    EXPECT_EQ(committed(QStringLiteral("SELECT DATA_OD FROM PB_GRUPY_Z WHERE ID_ZADANIA = :I"), {{"I", id}}).toDate(), QDate(2010, 1, 1));

    EXPECT_TRUE(RemoveGroupOfTask(m, own));
    EXPECT_EQ(members(), 0);
    EXPECT_EQ(column(m.qryPB_SL_GRZ, "KOD"), QStringList{QStringLiteral("G5")});
}

// For a row being inserted the choice of flow or kind also sets GRUPA_WZP; for a stored task the
// same choice leaves the group alone.
TEST_F(TaskRegisterTest, AFlowOrKindChosenForANewRowSetsTheStatutoryGroupItImplies)
{
    const int id = AddTask(seed(), {seeded.unitAll, QStringLiteral("K1"), {}, 0});
    // Given a group that is neither 0 nor group100, the two results of the choices below, so any
    // overwriting of the stored task would be seen.
    seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET GRUPA_WZP = :G WHERE ID_ZADANIA = :I"), {{"G", seeded.group10}, {"I", id}});
    seed().commit();
    auto& m = open();
    auto& gl = m.qryPB_ZADANIA_GL;
    const auto group = [&] { return gl.FieldByName(QStringLiteral("GRUPA_WZP")).AsInteger(); };
    gl.Append();
    struct Step {
        bool flow;
        const char* letter;
        int group;
    };
    // The steps run on one open row and build on each other. D clears the group, W sets group100,
    // then with W still chosen kind B clears it and M sets it again.
    for (const Step& s : {Step{true, "D", 0}, Step{true, "W", seeded.group100}, Step{false, "B", 0}, Step{false, "M", seeded.group100}}) {
        SCOPED_TRACE(s.letter);
        EXPECT_TRUE(s.flow ? ChooseTaskFlow(m, QLatin1String(s.letter)) : ChooseTaskKind(m, QLatin1String(s.letter)));
        EXPECT_EQ(group(), s.group);
    }
    gl.Cancel();
    // An existing task keeps its group.
    ASSERT_TRUE(gl.Locate(QStringLiteral("ID_ZADANIA"), id));
    EXPECT_TRUE(ChooseTaskFlow(m, QStringLiteral("D")));
    // The row was only browsed before: the choice itself opens it for editing.
    EXPECT_EQ(gl.State(), data::DataSetState::Edit);
    EXPECT_EQ(gl.FieldByName(QStringLiteral("PRZEPLYW")).AsString(), QStringLiteral("D"));
    EXPECT_EQ(group(), seeded.group10);
    gl.Cancel();
}

// The guard has to act before the row is touched. For the used task the list stays in Browse and
// the type is still 1; for the free one the field becomes null and the change is stored by a
// separate post.
TEST_F(TaskRegisterTest, ClearingTheMultiYearTypeIsRefusedWithTheTypeKeptWhileTheTaskHasAmounts)
{
    const int used = AddTask(seed(), {seeded.unitAll, QStringLiteral("U"), {}, 0});
    const int free = AddTask(seed(), {seeded.unitAll, QStringLiteral("F"), {}, 0});
    AddTaskAmount(seed(), used, QStringLiteral("2010"));
    // There is no WHERE, so both tasks start with the same type and group and differ only in the
    // amount seeded for the first.
    seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET TYP_WPF = 1, GRUPA_WZP = :G"), {{"G", seeded.group100}});
    seed().commit();
    auto& m = open();
    auto& gl = m.qryPB_ZADANIA_GL;
    ASSERT_TRUE(gl.Locate(QStringLiteral("ID_ZADANIA"), used));
    EXPECT_FALSE(ClearTypWpf(m));
    EXPECT_EQ(dialogs.texts(), QStringList{kTypWpfGuard});
    EXPECT_EQ(gl.State(), data::DataSetState::Browse);
    EXPECT_EQ(gl.FieldByName(QStringLiteral("TYP_WPF")).AsInteger(), 1);

    ASSERT_TRUE(gl.Locate(QStringLiteral("ID_ZADANIA"), free));
    EXPECT_TRUE(ClearTypWpf(m));
    EXPECT_TRUE(gl.FieldByName(QStringLiteral("TYP_WPF")).IsNull());
    EXPECT_TRUE(post(gl)) << dialogs.texts().join('|').toStdString();
    EXPECT_TRUE(committed(QStringLiteral("SELECT TYP_WPF FROM PB_ZADANIA WHERE ID_ZADANIA = :I"), {{"I", free}}).isNull());
}

// Yearly texts are kept one row per task and year. A change of year while a text is being typed
// must store it under the year it was typed for, whichever of the two ways moves the year.
TEST_F(TaskRegisterTest, MovingTheYearSavesTheTypedYearlyTextsForTheirOwnYear)
{
    const int id = AddTask(seed(), {seeded.unitAll, QStringLiteral("Y1"), {}, 0});
    seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET GRUPA_WZP = :G"), {{"G", seeded.group100}});
    seed().commit();
    auto& m = open();
    auto& gl = m.qryPB_ZADANIA_GL;
    auto& texts = m.qryPB_ZADANIA;
    ASSERT_TRUE(gl.Locate(QStringLiteral("ID_ZADANIA"), id));
    ASSERT_TRUE(SetTextsYear(m, QStringLiteral("2010")));
    const auto text = [&](const char* rok) {
        return committed(QStringLiteral("SELECT STAN_FP FROM PB_ZADANIA_R WHERE ID_ZADANIA = :I AND ROK = :R"), {{"I", id}, {"R", rok}});
    };

    // The years window moves the list: the text typed goes to 2010 first.
    texts.Append();
    texts.FieldByName(QStringLiteral("STAN_FP")).SetValue(QStringLiteral("w roku 2010"));
    // Moves the list of years directly, not through SetTextsYear, so the saving must hang on the
    // move itself.
    ASSERT_TRUE(ui::runDataAction([&] { m.qryLataB.Locate(QStringLiteral("ROKB"), QStringLiteral("2011")); }));
    // The open text has been posted by the move; had it stayed open, it could have ended up under
    // 2011.
    EXPECT_FALSE(texts.IsEditing());
    ASSERT_TRUE(post(gl)) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(text("2010").toString(), QStringLiteral("w roku 2010"));

    // The window's year selector: 2011 shows nothing yet, its own text goes to 2011.
    ASSERT_TRUE(SetTextsYear(m, QStringLiteral("2011")));
    // The 2010 text must not show under 2011, otherwise the Append below would not stand for a
    // first text of that year.
    EXPECT_TRUE(texts.IsEmpty());
    texts.Append();
    texts.FieldByName(QStringLiteral("STAN_FP")).SetValue(QStringLiteral("w roku 2011"));
    ASSERT_TRUE(SetTextsYear(m, QStringLiteral("2010")));
    ASSERT_TRUE(post(gl)) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(text("2011").toString(), QStringLiteral("w roku 2011"));
    // Going back must also load the text of 2010 again, not keep showing the one just typed.
    EXPECT_EQ(texts.FieldByName(QStringLiteral("STAN_FP")).AsString(), QStringLiteral("w roku 2010"));
    // A year that cannot be selected is answered with false.
    EXPECT_FALSE(SetTextsYear(m, QStringLiteral("1999")));
}

TEST_F(TaskRegisterTest, TheUnitPickersAndUnassigningASubtaskWriteTheirColumns)
{
    const int parent = AddTask(seed(), {seeded.unitAll, QStringLiteral("P0"), {}, 0});
    TaskSpec child{seeded.unitAll, QStringLiteral("C1"), {}, 0};
    child.zadParent = parent;
    const int sub = AddTask(seed(), child);
    seed().execute(QStringLiteral("UPDATE PB_ZADANIA SET GRUPA_WZP = :G"), {{"G", seeded.group100}});
    seed().commit();
    auto& m = open();
    auto& gl = m.qryPB_ZADANIA_GL;
    ASSERT_TRUE(gl.Locate(QStringLiteral("ID_ZADANIA"), parent));
    // 0 means that the picker was left without a choice: the call reports false and does not even
    // open the row for editing.
    EXPECT_FALSE(SetTaskUnit(m, QStringLiteral("ID_DYSP"), 0));  // nothing chosen
    EXPECT_EQ(gl.State(), data::DataSetState::Browse);
    // Both picks go into the same open row and are stored by the single post that follows.
    EXPECT_TRUE(SetTaskUnit(m, QStringLiteral("ID_INWESTOR"), seeded.unitMarch05));
    EXPECT_TRUE(SetTaskUnit(m, QStringLiteral("ID_DYSP"), seeded.unitDec05));
    ASSERT_TRUE(post(gl)) << dialogs.texts().join('|').toStdString();
    // Joins both columns in one value, investor first, so that swapped columns would fail the
    // comparison.
    EXPECT_EQ(committed(QStringLiteral("SELECT ID_INWESTOR || '/' || ID_DYSP FROM PB_ZADANIA WHERE ID_ZADANIA = :I"), {{"I", parent}}).toString(),
              QString::number(seeded.unitMarch05) + QLatin1Char('/') + QString::number(seeded.unitDec05));

    // Takes effect at once, with no post of the list. A null would also read as 0 here, so the
    // check says only that no parent is left.
    EXPECT_TRUE(UnassignSubtask(m, sub, 0));
    EXPECT_EQ(committed(QStringLiteral("SELECT ZAD_PARENT FROM PB_ZADANIA WHERE ID_ZADANIA = :I"), {{"I", sub}}).toInt(), 0);
}

// A new task with a required field left empty (an empty or blank text, a date box left empty or
// cleared to an empty text) is refused before the post with the message naming that field, never
// with the statement's "Niepoprawna wartość parametru"; nothing is written and the row stays open.
TEST_F(TaskRegisterTest, ARequiredFieldLeftEmptyIsRefusedNamingIt)
{
    // One expected message for each required field; the cases below pair them with the different
    // ways a field can be empty.
    const QString kod = S("Należy podać kod zadania!"), nazwa = S("Należy podać nazwę zadania!"),
                  od = S("Należy podać datę obowiązywania \"od\" zadania!"), doo = S("Należy podać datę obowiązywania \"do\" zadania!");
    // Null values, empty texts and blanks are separate cases since they reach the check as
    // different variants: a cleared date box may deliver a text where an unset one delivers an
    // invalid date.
    const struct Case {
        const char* field;
        QVariant empty;
        QString message;
    } cases[] = {
        {"KOD_Z", QString(), kod},        {"KOD_Z", S("   "), kod},    {"NAZWA", QVariant(), nazwa}, {"NAZWA", S(" "), nazwa},
        {"DATA_OD", QDate(), od},         {"DATA_OD", S(""), od},      {"DATA_OD", S("  "), od},    {"DATA_DO", QDate(), doo},
        {"DATA_DO", S(""), doo},          {"DATA_DO", QVariant(), doo},
    };
    auto& m = open();
    data::DataSet& gl = m.qryPB_ZADANIA_GL;
    const int before = committed(S("SELECT COUNT(*) FROM PB_ZADANIA")).toInt();
    for (const Case& c : cases) {
        // The quotes make values of blanks visible in the trace, where the field name alone would
        // not tell two cases apart.
        SCOPED_TRACE(std::string(c.field) + " = \"" + c.empty.toString().toStdString() + "\"");
        gl.Append();
        gl.FieldByName(S("ID_JB")).SetValue(seeded.unitAll);
        gl.FieldByName(S("KOD_Z")).SetValue(S("ZP"));
        gl.FieldByName(S("NAZWA")).SetValue(S("Zadanie ZP"));
        gl.FieldByName(S("DATAH_OD")).SetValue(QDate(2010, 1, 1));
        // Written last, over a row that is otherwise complete, so that exactly one field is at
        // fault. The date cases empty DATA_OD or DATA_DO, which are fields apart from the DATAH_OD
        // filled above.
        gl.FieldByName(QString::fromLatin1(c.field)).SetValue(c.empty);
        dialogs.clear();
        EXPECT_FALSE(post(gl));
        EXPECT_EQ(dialogs.texts(), QStringList{c.message});
        EXPECT_EQ(gl.State(), data::DataSetState::Insert);
        gl.Cancel();
    }
    // All refusals together must have added no row.
    EXPECT_EQ(committed(S("SELECT COUNT(*) FROM PB_ZADANIA")).toInt(), before);
    // The same row with every field given is written.
    EXPECT_TRUE(newTask(m, seeded.unitAll, S("ZP"))) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(committed(S("SELECT COUNT(*) FROM PB_ZADANIA")).toInt(), before + 1);
}

// Two desks, on the embedded engine and through the test run's server: this desk adds a task under
// a parent task, or of a statutory group, that the other desk deletes meanwhile. Committed, the
// delete refuses the post with its message; still uncommitted, the other desk holds the row (the
// lock message). Either way nothing is stored and the new row stays as typed.
class TaskRegisterDesks : public TaskRegisterTest, public ::testing::WithParamInterface<DeskLink> {
protected:
    // Skipping in SetUp keeps the test body from running, so a run without a server reports the
    // server variant as skipped and not as failed.
    void SetUp() override
    {
        if (GetParam() == DeskLink::Server && !throughServer()) GTEST_SKIP() << kNoServer;
    }
};

// The link's name becomes the suffix of the test name, so a failure shows at once which of the two
// connections it came from.
INSTANTIATE_TEST_SUITE_P(Desks, TaskRegisterDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return DeskLinkName(info.param); });

TEST_P(TaskRegisterDesks, ATaskUnderAParentOrGroupTheOtherDeskDeletedIsRefused)
{
    // Two parents are needed: the first is really gone after its case, and the uncommitted case
    // needs one that still exists.
    const int parent1 = AddTask(seed(), {seeded.unitAll, QStringLiteral("P1")});
    const int parent2 = AddTask(seed(), {seeded.unitAll, QStringLiteral("P2")});
    // The last argument 1 makes this a statutory group, which a task names in GRUPA_WZP.
    const int group = AddTaskGroup(seed(), QStringLiteral("G9"), QStringLiteral("Rodzaj do usunięcia"), 1);
    auto& m = open();
    const struct {
        const char* name;
        const char* field;
        int id;
        const char* deletes;
        bool commits;
        QString refusal;
    } cases[] = {
        {"a parent task deleted", "ZAD_PARENT", parent1, "DELETE FROM PB_ZADANIA WHERE ID_ZADANIA = :ID", true, kParentTaskGone},
        {"a parent task's delete not committed", "ZAD_PARENT", parent2, "DELETE FROM PB_ZADANIA WHERE ID_ZADANIA = :ID", false, core::kLockMessage},
        {"a statutory group deleted", "GRUPA_WZP", group, "DELETE FROM PB_S_GRUPYZ WHERE ID_GRZ = :ID", true, kTaskGroupGone},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Codes N1 to N3, one for each case, so the count at the end concerns this case's row
        // alone.
        const QString kod = QStringLiteral("N%1").arg(++n);
        data::DataSet& gl = m.qryPB_ZADANIA_GL;
        gl.Append();
        gl.FieldByName(QStringLiteral("ID_JB")).SetValue(seeded.unitAll);
        gl.FieldByName(QStringLiteral("KOD_Z")).SetValue(kod);
        gl.FieldByName(QStringLiteral("NAZWA")).SetValue(QStringLiteral("Zadanie ") + kod);
        gl.FieldByName(QStringLiteral("DATAH_OD")).SetValue(QDate(2010, 1, 1));
        gl.FieldByName(QLatin1String(c.field)).SetValue(c.id);
        // The other desk acts only after the row is filled in and before it is posted, so the
        // parent or group still existed when it was chosen.
        auto other = desk();
        // The 1 confirms that the delete really hit a row; with 0 the refusal below would prove
        // nothing.
        EXPECT_EQ(other->execute(QLatin1String(c.deletes), {{QStringLiteral("ID"), c.id}}), 1);
        // Left uncommitted, the delete keeps the row held. The post then cannot tell whether the
        // parent will remain and fails with the lock message instead of kParentTaskGone.
        if (c.commits) other->commit();
        dialogs.clear();
        EXPECT_FALSE(post(gl));
        // Releases the held row in the uncommitted case; after a commit there is nothing left to
        // undo.
        other->rollback();
        other->close();
        EXPECT_EQ(dialogs.texts(), QStringList{c.refusal});
        EXPECT_EQ(gl.State(), data::DataSetState::Insert);
        // The typed code must still be in the open row, so the user can choose another parent or
        // group and post again.
        EXPECT_EQ(gl.FieldByName(QStringLiteral("KOD_Z")).AsString(), kod);
        gl.Cancel();
        EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM PB_ZADANIA WHERE KOD_Z = :K"), {{"K", kod}}).toInt(), 0);
    }
}
