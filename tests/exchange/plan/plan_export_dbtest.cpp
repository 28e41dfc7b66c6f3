// The plan file's datasets filled from a real database for the three ways of choosing plans: what
// travels of versions, positions (with the copies of sourceless ones), tasks with their parents
// and the tasks a plan created, financing rows, sources and their types, remarks, the resolutions
// and the complete dictionaries; the edge cases of the task list and a failing statement.
#include "exchange/codec/PlanFile.h"
#include "exchange/plan/PlanExportBuilder.h"
#include "support/UnitPlanFixture.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

// Row order and repeats are lost in the set, so this helper suits the checks on which rows travel.
// A row written twice would pass unnoticed, which is why the tests also count rows where that
// matters.
QSet<qint64> idsOf(const TExchangeTable& t, const char* field)
{
    QSet<qint64> out;
    const int f = t.FieldIndex(QString::fromLatin1(field));
    for (int r = 0; r < t.RowCount(); ++r) out.insert(t.Value(r, f).toLongLong());
    return out;
}

// Unlike idsOf, this keeps file order and repeated values, so the copies of one position show up
// as equal neighbours.
std::vector<qint64> columnOf(const TExchangeTable& t, const char* field)
{
    std::vector<qint64> out;
    const int f = t.FieldIndex(QString::fromLatin1(field));
    for (int r = 0; r < t.RowCount(); ++r) out.push_back(t.Value(r, f).toLongLong());
    return out;
}

}  // namespace

// googletest builds a new fixture object for each test, so the constructor's rows are seeded again
// every time and a test can add rows or alter tables before it calls start().
class PlanExportDb : public test::UnitPlanDbFixture {
protected:
    PlanExportDb()
    {
        db::Connection& c = seed();
        // taskW's chain of parents: parent, then grandparent.
        grandParent = test::AddTask(c, {plan.unitPlan, QStringLiteral("Z20"), QStringLiteral("Dział zadań")});
        // The chain is built from the top down, because a task needs the id of its parent when it
        // is inserted.
        test::TaskSpec p{plan.unitPlan, QStringLiteral("Z21"), QStringLiteral("Drogi")};
        p.zadParent = grandParent;
        parent = test::AddTask(c, p);
        test::TaskGroupSpec g;
        g.kod = QStringLiteral("ZL");
        g.kod0 = QStringLiteral("200");
        const int group = test::AddTaskGroup(c, g);
        // The condition names only the task's id, not its history number, so both stored versions
        // of taskW get the parent, the group and the type. Whichever version the export picks, its
        // chain of parents is the same. The group and the 'G' come back in the position checks as
        // 200, Zlecone and Gminna.
        c.execute(QStringLiteral("UPDATE PB_ZADANIA SET ZAD_PARENT = :P, GRUPA_WZP = :G, TYP_PG = 'G' WHERE ID_ZADANIA = :W"),
                  {{QStringLiteral("P"), parent}, {QStringLiteral("G"), group}, {QStringLiteral("W"), plan.taskW}});
        c.commit();
        // The complete dictionaries: an EU project with a task of the unit, programmes in force
        // at the project resolution's date and after it.
        euProject = test::AddEuProject(c, QStringLiteral("UE1"));
        test::TaskSpec ue{plan.unitPlan, QStringLiteral("Z30"), QStringLiteral("Projekt unijny")};
        ue.idUe = euProject;
        // No position seeded here names euTask, yet all three cases of the first test expect it
        // among the tasks of unitPlan. A file headed by unitEmpty carries the EU project without
        // this task.
        euTask = test::AddTask(c, ue);
        programmeNow = test::AddInvestmentProgramme(c, QStringLiteral("P1"), QDate(2010, 1, 1), QDate(2015, 12, 31));
        // This programme begins on 2012-01-01, after both the project resolution of 2010-11-15 and
        // the budget resolution of 2011-01-20, so no case may carry it. The other programme covers
        // both dates.
        programmeLater = test::AddInvestmentProgramme(c, QStringLiteral("P2"), QDate(2012, 1, 1), QDate(2015, 12, 31));
        test::AddTaskYear(c, plan.taskW, QStringLiteral("2011"), QStringLiteral("Stan 2011"));
        // taskOther is in none of the expected task lists, so its year row must stay behind while
        // the row of taskW for the same year travels.
        test::AddTaskYear(c, plan.taskOther, QStringLiteral("2011"), QStringLiteral("Cudze"));
        // The three amounts are chosen for the rounding test: two exact halves of opposite sign,
        // and one value just below a half.
        c.execute(QStringLiteral("UPDATE PB_BUDZET_J SET VAL_R1 = 2.5, VAL_R2 = -2.5, VAL_R3 = 1.49 WHERE IDSPRAW = :V"),
                  {{QStringLiteral("V"), plan.projectV1}});
        c.commit();
        // A position of projectV2 that names a source no financing row names: the source and
        // its type travel so that the receiver can translate it.
        test::AddFinancingSourceType(c, QStringLiteral("WL"));
        ownSource = test::AddFinancingSource(c, QStringLiteral("ZF3"), QStringLiteral("Z"), QStringLiteral("WL"));
        // The zero is the task, so this position adds nothing to the task list. It belongs to
        // projectV2, which all three cases of the first test export, and therefore ownSource is
        // expected in each of them.
        test::PositionSpec named{plan.projectV2, 0, QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("421"), QStringLiteral("0"), 25};
        named.idZrfin = ownSource;
        namedSource = test::AddPosition(c, named);
        // The expected count is read from the table itself, so the tests hold whatever number of
        // types the database was created with.
        wpfTypes = c.scalar(QStringLiteral("SELECT COUNT(*) FROM PB_S_TYPY_WPF")).toInt();
    }

    // The resolution and the year are read from dm, so start(), and selectResolution() where it is
    // used, must come before this call. Settings built earlier would describe the previous
    // resolution.
    TPlanExportSettings settings(TPlanExportCase kind, std::vector<int> versions = {})
    {
        TPlanExportSettings s;
        s.exportCase = kind;
        s.resolution = CurrentPlanExportResolution(*dm);
        s.rok = dm->CurrentYear();
        s.headerJb = plan.unitPlan;
        s.versions = std::move(versions);
        // An arbitrary number that is easy to recognise when it comes back as ID_SRC in the unit's
        // row.
        s.senderId = 4711;
        return s;
    }

    int grandParent = 0, parent = 0, ownSource = 0, namedSource = 0, euProject = 0, euTask = 0, programmeNow = 0, programmeLater = 0, wpfTypes = 0;
};

TEST_F(PlanExportDb, EachWayOfChoosingFillsEveryDataset)
{
    struct Case {
        const char* what;
        int resolution;
        TPlanExportCase kind;
        std::vector<int> versions;
        std::vector<int> fileVersions;
        // Positions of projectV1 stand here with their own ids and those of projectV2 as 0. Nine
        // entries are the six rows of projectV1, three of them for v1W, followed by three rows of
        // projectV2.
        std::vector<qint64> positionIdds;  // in file order, copies included
        QSet<qint64> tasks;
        int taskAmounts;
        QSet<qint64> sources;
        int remarks;
        std::vector<qint64> resolutions;
    };
    const int v1 = plan.projectV1, v2 = plan.projectV2;
    const QSet<qint64> chainOfW{plan.taskW, parent, grandParent};
    const QSet<qint64> sources{plan.sourceBudget, plan.sourceUe, ownSource};
    // Case B differs from A only by leaving out projectV1: taskP and taskProposed drop out,
    // remarks fall from 4 to 1 and positions from 9 to 3. Case C reaches the same two versions as
    // A through the organ version, and so brings the budget resolution beside the project one.
    const Case cases[] = {
        {"A: every plan of the project resolution; the archived version stays home",
         plan.project, TPlanExportCase::AllPlans, {},
         {v1, v2},
         // v1W has no source of its own and two financing rows: written three times.
         {plan.v1W, plan.v1W, plan.v1W, plan.v1D, plan.v1P, plan.v1Z, 0, 0, 0},
         chainOfW + QSet<qint64>{plan.taskP, euTask, plan.taskProposed},
         5, sources, 4, {plan.project}},
        {"B: the chosen version only",
         plan.project, TPlanExportCase::ChosenPlans, {v2},
         {v2},
         {0, 0, 0},
         chainOfW + QSet<qint64>{euTask},
         5, sources, 1, {plan.project}},
        {"C: the versions of the budget resolution's organ version, with their resolutions",
         plan.budget, TPlanExportCase::BudgetResolution, {},
         {v1, v2},
         {plan.v1W, plan.v1W, plan.v1W, plan.v1D, plan.v1P, plan.v1Z, 0, 0, 0},
         chainOfW + QSet<qint64>{plan.taskP, euTask, plan.taskProposed},
         5, sources, 4, {plan.project, plan.budget}},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One session serves all cases, so the resolution is switched before settings() reads it.
        // A failed ASSERT leaves the whole test, not just this case.
        ASSERT_TRUE(selectResolution(c.resolution));
        TPlanExportBuilder b(dm->DB, settings(c.kind, c.versions));
        // Chosen plans are named by the version list, so no unit is passed for them; the other two
        // ways select by unit. An empty optional means success, otherwise it holds the error text.
        ASSERT_EQ(b.FillExportTables(c.kind == TPlanExportCase::ChosenPlans ? 0 : plan.unitPlan), std::nullopt);
        ASSERT_EQ(b.CopyExportTables(), std::nullopt);

        const TExchangeTable& versions = b.FileTable(kPlanVersions);
        // The comparison is ordered, so the versions must also be written in the expected
        // sequence. The range constructor widens the int ids to qint64, since vectors of different
        // element types do not compare.
        EXPECT_EQ(columnOf(versions, "IDSPRAW"), std::vector<qint64>(c.fileVersions.begin(), c.fileVersions.end()));
        for (int r = 0; r < versions.RowCount(); ++r) {
            // Each version row shows the date and number of the resolution being exported. In case
            // C the versions therefore carry 2011-01-20 and III/1/2011, while in A and B the same
            // versions carry the project's values.
            EXPECT_EQ(versions.Value(r, u"DATA_U").toDate(), c.resolution == plan.budget ? QDate(2011, 1, 20) : QDate(2010, 11, 15));
            EXPECT_EQ(versions.Value(r, u"NR_U").toString(), c.resolution == plan.budget ? QStringLiteral("III/1/2011") : QStringLiteral("P/2011"));
            EXPECT_TRUE(versions.IsNull(r, versions.FieldIndex(u"LASTOPERMO")));
            EXPECT_TRUE(versions.IsNull(r, versions.FieldIndex(u"TRESC_U")));
        }

        // Positions: the copies of v1W carry its financing rows' sources, then itself with 0.
        const TExchangeTable& pos = b.FileTable(kPlanPositions);
        std::vector<qint64> idds = columnOf(pos, "IDD");
        // The test keeps no ids for most positions of projectV2, so any id outside projectV1 is
        // turned into 0. What remains checked for them is their number and their place after
        // projectV1.
        for (qint64& i : idds)
            if (i != plan.v1W && i != plan.v1D && i != plan.v1P && i != plan.v1Z) i = 0;
        EXPECT_EQ(idds, c.positionIdds);
        // Nine positions mean that projectV1 is in the file, so rows 0 to 2 are those of v1W. Case
        // B has no such rows to look at.
        if (c.positionIdds.size() == 9) {
            EXPECT_EQ(columnOf(pos, "ID_ZRFIN")[0], plan.sourceBudget);
            EXPECT_EQ(columnOf(pos, "ID_ZRFIN")[1], plan.sourceUe);
            EXPECT_EQ(columnOf(pos, "ID_ZRFIN")[2], 0);
            EXPECT_EQ(pos.Value(0, u"RODZ_ZAD").toString(), QStringLiteral("200"));
            EXPECT_EQ(pos.Value(0, u"R_ZAD_BEST").toString(), QStringLiteral("Zlecone"));
            EXPECT_EQ(pos.Value(0, u"T_PG_BEST").toString(), QStringLiteral("Gminna"));
        }

        EXPECT_EQ(idsOf(b.FileTable(kPlanTasks), "ID_ZADANIA"), c.tasks);
        // taskW travels in its version valid on 1 January 2011 only.
        int wRows = 0;
        for (int r = 0; r < b.FileTable(kPlanTasks).RowCount(); ++r)
            if (b.FileTable(kPlanTasks).Value(r, u"ID_ZADANIA").toLongLong() == plan.taskW) {
                ++wRows;
                EXPECT_EQ(b.FileTable(kPlanTasks).Value(r, u"NAZWA").toString(), QStringLiteral("Remonty dróg"));
            }
        // idsOf would hide a second row for the same task, so the rows of taskW are counted one by
        // one.
        EXPECT_EQ(wRows, 1);
        EXPECT_EQ(b.FileTable(kPlanTaskAmounts).RowCount(), c.taskAmounts);
        EXPECT_EQ(idsOf(b.FileTable(kPlanTaskYears), "ID_ZADANIA"), QSet<qint64>{plan.taskW});
        EXPECT_EQ(idsOf(b.FileTable(kPlanSources), "ID_ZRFIN"), c.sources);
        EXPECT_EQ(b.FileTable(kPlanSourceTypes).RowCount(), 3);
        // The last row is the position that names its own source. It is written once with that
        // source unchanged, unlike the sourceless v1W, which is multiplied.
        EXPECT_EQ(columnOf(pos, "ID_ZRFIN").back(), ownSource);
        EXPECT_EQ(b.FileTable(kPlanRemarks).RowCount(), c.remarks);
        EXPECT_EQ(columnOf(b.FileTable(kPlanResolutions), "ID_UCHWALY"), c.resolutions);
        EXPECT_EQ(idsOf(b.FileTable(kPlanEuProjects), "ID_UE"), QSet<qint64>{euProject});
        EXPECT_EQ(b.FileTable(kPlanTaskTypes).RowCount(), wpfTypes);
        EXPECT_EQ(idsOf(b.FileTable(kPlanProgrammes), "ID_PROG"), QSet<qint64>{programmeNow});

        const TExchangeTable& unit = b.FileTable(kPlanUnit);
        // Fatal on purpose: the checks below read row 0.
        ASSERT_EQ(unit.RowCount(), 1);
        EXPECT_EQ(unit.Value(0, u"ID_JB").toLongLong(), plan.unitPlan);
        EXPECT_EQ(unit.Value(0, u"ID_SRC").toLongLong(), 4711);
        EXPECT_TRUE(unit.IsNull(0, unit.FieldIndex(u"KIEROWNIKF")));
        EXPECT_TRUE(unit.IsNull(0, unit.FieldIndex(u"ID_PARENT")));
    }
}

TEST_F(PlanExportDb, AmountsOfTheVersionAreRoundedHalfAwayFromZero)
{
    start(plan.project);
    TPlanExportBuilder b(dm->DB, settings(TPlanExportCase::ChosenPlans, {plan.projectV1}));
    ASSERT_EQ(b.FillExportTables(0), std::nullopt);
    ASSERT_EQ(b.CopyExportTables(), std::nullopt);
    const TExchangeTable& v = b.FileTable(kPlanVersions);
    ASSERT_EQ(v.RowCount(), 1);
    // With 2.5 becoming 3, rounding to the even neighbour is ruled out, as it would give 2. With
    // -2.5 becoming -3, adding a half and rounding down is ruled out, as it would give -2. The
    // 1.49 shows that amounts are not simply rounded up.
    EXPECT_EQ(v.Value(0, u"VAL_R1"), QVariant(qint64(3)));
    EXPECT_EQ(v.Value(0, u"VAL_R2"), QVariant(qint64(-3)));
    EXPECT_EQ(v.Value(0, u"VAL_R3"), QVariant(qint64(1)));
}

TEST_F(PlanExportDb, APlanWithoutPositionsCarriesNoPositionsRemarksOrTasks)
{
    test::PlanVersionSpec v;
    v.idJb = plan.unitEmpty;
    v.rok = QStringLiteral("2011");
    v.idUchwaly = plan.project;
    const int empty = test::AddPlanVersion(seed(), v);
    // The remark makes the zero below meaningful: the version does have one, and it is left out
    // because the plan has no positions.
    test::AddRemark(seed(), {empty, QStringLiteral("PRZB"), QStringLiteral("W"), 0, 0, QStringLiteral("Bez pozycji")});
    start(plan.project);
    for (TPlanExportCase kind : {TPlanExportCase::AllPlans, TPlanExportCase::ChosenPlans}) {
        TPlanExportSettings s = settings(kind, {empty});
        // The header unit is replaced as well, since settings() puts unitPlan there and the file
        // would then be headed by a unit that does not own this version.
        s.headerJb = plan.unitEmpty;
        TPlanExportBuilder b(dm->DB, s);
        ASSERT_EQ(b.FillExportTables(0), std::nullopt);
        ASSERT_EQ(b.CopyExportTables(), std::nullopt);
        EXPECT_EQ(b.FileTable(kPlanVersions).RowCount(), 1);
        EXPECT_EQ(b.FileTable(kPlanPositions).RowCount(), 0);
        EXPECT_EQ(b.FileTable(kPlanRemarks).RowCount(), 0);
        // The list of tasks to fetch is empty here, so the queries for tasks and task years must
        // cope with having no ids at all and still succeed.
        EXPECT_TRUE(b.TaskList().empty());
        EXPECT_EQ(b.FileTable(kPlanTasks).RowCount(), 0);
        EXPECT_EQ(b.FileTable(kPlanTaskYears).RowCount(), 0);
        // The complete dictionaries travel all the same.
        EXPECT_EQ(b.FileTable(kPlanEuProjects).RowCount(), 1);
        EXPECT_EQ(b.FileTable(kPlanTaskTypes).RowCount(), wpfTypes);
    }
}

TEST_F(PlanExportDb, TaskVersionsAreTakenAtTheFirstDayOfTheBudgetYear)
{
    // A resolution of 20 December 2008 for 2009: the task versions of 1 January 2009.
    const int r = test::AddResolution(seed(), {QStringLiteral("2009"), 1, QStringLiteral("PB"), 8, QDate(2008, 12, 20), 1, QStringLiteral("P/2009")});
    test::TaskSpec old{plan.unitEmpty, QStringLiteral("Z50"), QStringLiteral("Stara nazwa")};
    // The old name ends on 2008-12-31 and the new one starts the next day. On the resolution's own
    // date, 2008-12-20, the old name is still valid, so choosing by that date would give "Stara
    // nazwa".
    old.datahDo = QDate(2008, 12, 31);
    const int task = test::AddTask(seed(), old);
    // Passing the id of the first row makes this a second history version of the same task, not
    // another task.
    test::TaskSpec renamed{plan.unitEmpty, QStringLiteral("Z50"), QStringLiteral("Nowa nazwa"), 2, task};
    renamed.datahOd = QDate(2009, 1, 1);
    test::AddTask(seed(), renamed);
    test::PlanVersionSpec v;
    v.idJb = plan.unitEmpty;
    v.rok = QStringLiteral("2009");
    v.idUchwaly = r;
    const int version = test::AddPlanVersion(seed(), v);
    test::AddPosition(seed(), {version, task, QStringLiteral("600"), QStringLiteral("60016"), QStringLiteral("430"), QStringLiteral("0"), 10});
    start(r, QStringLiteral("2009"));
    TPlanExportSettings s = settings(TPlanExportCase::AllPlans);
    // The date is checked by itself first, so a failure tells a wrong date from a wrong query.
    EXPECT_EQ(TaskVersionDate(s.resolution), QDate(2009, 1, 1));
    TPlanExportBuilder b(dm->DB, s);
    ASSERT_EQ(b.FillExportTables(plan.unitEmpty), std::nullopt);
    ASSERT_EQ(b.CopyExportTables(), std::nullopt);
    const TExchangeTable& tasks = b.FileTable(kPlanTasks);
    // One row, although the task has two stored versions: only the one covering 2009-01-01 may
    // travel.
    ASSERT_EQ(tasks.RowCount(), 1);
    EXPECT_EQ(tasks.Value(0, u"NAZWA").toString(), QStringLiteral("Nowa nazwa"));
    EXPECT_EQ(tasks.Value(0, u"DATAH_OD").toDate(), QDate(2009, 1, 1));
}

TEST_F(PlanExportDb, TwoThousandTasksTravelAsBoundListsEachOnce)
{
    // More tasks than one IN list of the server takes; two positions per task and a shared parent
    // put each task into the list more than once.
    db::Connection& c = seed();
    test::PlanVersionSpec v;
    v.idJb = plan.unitEmpty;
    v.rok = QStringLiteral("2011");
    v.idUchwaly = plan.project;
    const int version = test::AddPlanVersion(c, v);
    const int top = test::AddTask(c, {plan.unitEmpty, QStringLiteral("TOP"), QStringLiteral("Wspólny")});
    // The block runs on the server in one call instead of 5997 separate inserts. Each of the 1999
    // rounds adds a task under the shared parent and two positions that differ in paragraph and
    // amount; RETURNING hands the new task's id to those positions.
    c.execute(QStringLiteral(
        "EXECUTE BLOCK (JB INTEGER = :JB, V INTEGER = :V, TOP INTEGER = :TOP) AS DECLARE I INTEGER = 0; DECLARE T INTEGER; BEGIN"
        "  WHILE (I < 1999) DO BEGIN"
        "    INSERT INTO PB_ZADANIA (ID_ZADANIA, ID_JB, KOD_Z, NAZWA, STATUS_WPI, ID_ZHIST, DATA_OD, DATA_DO, DATAH_OD, DATAH_DO,"
        "      ID_UCHWALY, PRZEPLYW, TYP_RF, ZAD_PARENT, ZAD_LEVEL)"
        "      VALUES (0, :JB, 'M' || :I, 'Zadanie ' || :I, 0, 1, '2001-01-01', '2080-12-31', '2001-01-01', '2080-12-31', 0, 'W', 'R', :TOP, 2)"
        "      RETURNING ID_ZADANIA INTO :T;"
        "    INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW, ID_ZRFIN, ID_KONTR, STAT_KONTR)"
        "      VALUES (0, :V, :T, '600', '60016', '430', '0', 1, 'W', 0, 0, 'N');"
        "    INSERT INTO PB_BUDZET_J_POZ (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW, ID_ZRFIN, ID_KONTR, STAT_KONTR)"
        "      VALUES (0, :V, :T, '600', '60016', '421', '0', 2, 'W', 0, 0, 'N');"
        "    I = I + 1;"
        "  END END"),
        {{QStringLiteral("JB"), plan.unitEmpty}, {QStringLiteral("V"), version}, {QStringLiteral("TOP"), top}});
    c.commit();
    start(plan.project);
    TPlanExportSettings s = settings(TPlanExportCase::ChosenPlans, {version});
    s.headerJb = plan.unitEmpty;
    TPlanExportBuilder b(dm->DB, s);
    ASSERT_EQ(b.FillExportTables(0), std::nullopt);
    ASSERT_EQ(b.CopyExportTables(), std::nullopt);
    // The 1999 children and their parent make 2000. Comparing the list's size with the size of a
    // set built from it proves that no id is repeated.
    EXPECT_EQ(b.TaskList().size(), 2000u);
    EXPECT_EQ(QSet<int>(b.TaskList().begin(), b.TaskList().end()).size(), 2000);
    EXPECT_EQ(b.FileTable(kPlanTasks).RowCount(), 2000);
    // Two positions for each of 1999 tasks. They have no source and no financing rows, so none of
    // them is multiplied as v1W is.
    EXPECT_EQ(b.FileTable(kPlanPositions).RowCount(), 3998);
}

TEST_F(PlanExportDb, AFailingStatementGivesTheDatabaseTextAndNoTables)
{
    // Renaming a column that the export reads makes one of its statements fail in the server, so
    // the error text is a real one and names the column.
    seed().execute(QStringLiteral("ALTER TABLE PB_S_TYPY_WPF ALTER COLUMN KOD TO KOD_X"));
    seed().commit();
    start(plan.project);
    TPlanExportBuilder b(dm->DB, settings(TPlanExportCase::AllPlans));
    const std::optional<QString> error = b.FillExportTables(plan.unitPlan);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->contains(QStringLiteral("KOD"))) << error->toStdString();
    // Copying after a failed fill must give an error too, so a caller that overlooks the first
    // result still gets no file tables.
    EXPECT_TRUE(b.CopyExportTables());
    // Each dataset but the header is checked, so rows read before the failing statement may not
    // show up in a partly filled file.
    for (const TPlanDatasetDef& d : PlanFileDatasets())
        if (d.slot != kPlanHeader) {
            EXPECT_EQ(b.FileTable(d.slot).RowCount(), 0) << d.name;
        }
}
