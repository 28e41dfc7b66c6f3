// The unit plan data module on the unit plan seed: unit list by rights, versions, the plan of a
// budget resolution, last year's copy, the version copy and the status commands.
#include "unit_budget/BudzetJFixture.h"

#include "support/Accounts.h"
#include "support/SqlPrepare.h"

#include "core/SqlRoutines.h"
#include "core/mainwindow/dmMain.h"
#include "platform/db/Connection.h"
#include "platform/ui/DataGrid.h"

using namespace tarvo;
using namespace tarvo::test;
using unit_budget::TCommandResult;
using unit_budget::TdtmBudzetJ;
using ui::Button;

namespace {

// Keeps the row order of the unit list, so the tests that compare whole lists check the order as
// well as the content.
QList<int> unitIds(unit_budget::TdtmBudzetJ& m) { return idsOf(m.qryJB, QStringLiteral("ID_JB")); }

}  // namespace

// ---- Unit list ----

class BudzetJUnits : public BudzetJFixture {
protected:
    // Makes an operator whose general rights come from the two bit sets, then gives unit rights by
    // hand: plan.unitPlan to read, plan.unitOther to read and write. plan.unitEmpty gets no right,
    // so finding it in the list shows that a right to every unit was at work.
    int operatorWith(std::initializer_list<int> readBits, std::initializer_list<int> writeBits)
    {
        const int user = AddOperator(seed(), QStringLiteral("OLA"), rightsWith(readBits), rightsWith(writeBits));
        SetUnitRight(seed(), user, plan.unitPlan, true, false);
        SetUnitRight(seed(), user, plan.unitOther, true, true);
        return user;
    }
};

TEST_F(BudzetJUnits, ReadRightsWithoutAllUnits)
{
    // With both bit sets empty, just the two unit rights given in operatorWith can put a unit on
    // the list, and a right to read is enough.
    const int user = operatorWith({}, {});
    open(plan.project, unit_budget::bmPlans, 0, user);
    EXPECT_EQ(unitIds(m()), (QList<int>{plan.unitPlan, plan.unitOther}));
}

// "Pokazuj tylko jednostki do zapisu" is a yes/no right kept in the write bit: granted, the list
// holds the units written; its read bit alone (which the defaults give everybody) grants nothing,
// and a reader of every unit lists every unit of the year.
TEST_F(BudzetJUnits, WritableUnitsOnlyWithTheWriteListRight)
{
    // The two rights pull in opposite directions: I_JB to read would list every unit, while
    // I_JB_RW to write narrows the list to the units written. The narrowing has to win, and
    // plan.unitOther is the one unit given with the right to write.
    const int user = operatorWith({bitOf("I_JB")}, {bitOf("I_JB_RW")});
    open(plan.project, unit_budget::bmPlans, 0, user);
    EXPECT_EQ(unitIds(m()), QList<int>{plan.unitOther});
}

TEST_F(BudzetJUnits, TheWriteListRightsReadBitAloneGrantsNothing)
{
    // Both bits are in the read set here and the write set is empty. If the read bit of I_JB_RW
    // were taken for a grant, plan.unitPlan and plan.unitEmpty would drop out.
    const int user = operatorWith({bitOf("I_JB_RW"), bitOf("I_JB")}, {});
    open(plan.project, unit_budget::bmPlans, 0, user);
    EXPECT_TRUE(unitIds(m()).contains(plan.unitPlan));
    EXPECT_TRUE(unitIds(m()).contains(plan.unitOther));
    EXPECT_TRUE(unitIds(m()).contains(plan.unitEmpty));
}

TEST_F(BudzetJUnits, AllUnitsAtLevelFive)
{
    // I_JB is granted in both sets, while I_JB_RW has its read bit alone, so the list must not be
    // narrowed and is compared with a count taken straight from the table.
    const int user = operatorWith({bitOf("I_JB_RW"), bitOf("I_JB")}, {bitOf("I_JB")});
    open(plan.project, unit_budget::bmPlans, 0, user);
    const QList<int> ids = unitIds(m());
    // Every unit existing on some day of the plan's year 2011, counted by hand.
    const int ofYear = seed().scalar(QStringLiteral("SELECT COUNT(*) FROM PB_S_JB WHERE (DPOCZ IS NULL OR DPOCZ <= DATE '2011-12-31')"
                                                    " AND (DKON IS NULL OR DKON >= DATE '2011-01-01')")).toInt();
    // Guards the next comparison: with a seed of fewer units, equal sizes would prove little. In
    // the count a null date is an open end, so a unit closed on 2011-06-30 belongs to the year and
    // one closed on 2010-12-31 does not.
    EXPECT_GE(ofYear, 3);
    EXPECT_EQ(ids.size(), ofYear);
    EXPECT_TRUE(ids.contains(plan.unitEmpty));
}

TEST_F(BudzetJUnits, NoUnitAtAllIsSaidAndTheModuleStillOpens)
{
    // This operator gets neither rights bits nor unit rights. An empty list is a state the module
    // has to open in, with the year named in the message, and not a failure to open.
    const int user = AddOperator(seed(), QStringLiteral("NIKT"), rightsWith({}), rightsWith({}));
    open(plan.project, unit_budget::bmPlans, 0, user);
    EXPECT_TRUE(m().qryJB.IsEmpty());
    EXPECT_TRUE(dialogs.texts().contains(QStringLiteral("Brak uprawnień do jednostek istniejących w roku 2011!")))
        << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(BudzetJUnits, HideUnitsWithoutVersionsAndOneType)
{
    // The flags in Window are plain values: setting them changes nothing until Refilter is called,
    // so each change below is followed by it.
    open(plan.project);
    m().Window.hideUnitsWithout = true;
    m().Refilter();
    // plan.unitEmpty has no version in the project and drops out.
    EXPECT_EQ(unitIds(m()), (QList<int>{plan.unitPlan, plan.unitOther}));
    // The type to filter by is the row on which qryTypyJB stands, so this Locate has to come
    // before the Refilter. The second filter works on top of the first, which is still switched
    // on.
    ASSERT_TRUE(m().qryTypyJB.Locate(QStringLiteral("TYP_JB"), QVariant(plan.typeOther)));
    m().Window.oneUnitType = true;
    m().Refilter();
    EXPECT_EQ(unitIds(m()), QList<int>{plan.unitOther});
}

// ---- Datasets and the filters at the working date ----

TEST_F(BudzetJFixture, VersionsOfTheUnitWithTheirTexts)
{
    // The third argument of open is the unit to stand on; the version list then holds that unit's
    // versions under the chosen resolution.
    open(plan.project, unit_budget::bmPlans, plan.unitPlan);
    EXPECT_EQ(idsOf(m().qryBudzetJ, QStringLiteral("IDSPRAW")), (QList<int>{plan.projectV1, plan.projectV2, plan.projectV3}));
    ASSERT_TRUE(toVersion(plan.projectV3));
    // c_status and c_TypSpr are texts for display. Version 3 is both a working one and an archived
    // one, which matters for the box tested next.
    EXPECT_EQ(m().qryBudzetJ.FieldByName("c_status").AsString(), "robocza archiwalna");
    EXPECT_EQ(m().qryBudzetJ.FieldByName("c_TypSpr").AsString(), "Plan");
    // Working versions are shown only with their box.
    m().Window.showWorking = false;
    m().Refilter();
    // Version 2 disappears, while version 3 stays although its text also says "robocza": once
    // archived, a version no longer falls under the box for working versions.
    EXPECT_EQ(idsOf(m().qryBudzetJ, QStringLiteral("IDSPRAW")), (QList<int>{plan.projectV1, plan.projectV3}));
    m().Window.showWorking = true;
    m().Refilter();
    ASSERT_TRUE(toVersion(plan.projectV1));
    EXPECT_EQ(idsOf(m().qryBudzetJ_Poz, QStringLiteral("IDD")), QList<int>{plan.v1W});  // flow W
}

TEST_F(BudzetJFixture, ClassificationAndTasksAtTheWorkingDate)
{
    // The project's DATA_U (2010-11-15) is raised to 1 January 2011.
    open(plan.project, unit_budget::bmPlans, plan.unitPlan);
    // The working date decides which classification rows, tasks and task names are valid. A
    // project for 2011 is drawn up in 2010, so its own date would pick the previous year's rows.
    EXPECT_EQ(m().WorkingDate(), QDate(2011, 1, 1));
    // Reads by row index with ValueAt, which leaves the dataset's current row alone, and trims the
    // codes so that padding in the columns cannot spoil a comparison.
    const auto codes = [](data::DataSet& ds, const char* field) {
        QStringList c;
        for (int i = 0; i < ds.RecordCount(); ++i) c << ds.ValueAt(i, ds.FieldByName(field).Index()).toString().trimmed();
        return c;
    };
    EXPECT_EQ(codes(m().tblDzial, "DZIAL"), (QStringList{"600", "801", "952"}));
    EXPECT_EQ(codes(m().tblRozdz, "ROZDZIAL"), (QStringList{"60016", "80101", "95200"}));
    // The expense list and the income list are filtered apart: tblParW must leave out codes of
    // flow R, and tblParD is checked against its own flow below.
    EXPECT_TRUE(codes(m().tblParW, "PAR").contains("430"));
    EXPECT_FALSE(codes(m().tblParW, "PAR").contains("422"));
    EXPECT_FALSE(codes(m().tblParW, "PAR").contains("992"));  // flow R
    EXPECT_FALSE(codes(m().tblParD, "PAR").contains("097"));  // flow D
    // Tasks of flow W valid on 2011-01-01 with an approved history row.
    QList<int> tasks = idsOf(m().tblZadania, QStringLiteral("ID_ZADANIA"));
    // plan.taskOther is expected here because the list is not yet limited to the tasks of the
    // unit; that filter is tried further down.
    EXPECT_TRUE(tasks.contains(plan.taskW));
    EXPECT_TRUE(tasks.contains(plan.taskOther));
    // Each of these tasks breaks one condition of the list or another, such as the flow, the dates
    // or the approval, and one failed condition is enough to keep a task out.
    for (int t : {plan.taskD, plan.taskP, plan.taskR, plan.taskExpired, plan.taskLater, plan.taskProposed, plan.taskUnapproved})
        EXPECT_FALSE(tasks.contains(t)) << t;
    // The history row valid at D is the second one.
    ASSERT_TRUE(m().tblZadania.Locate(QStringLiteral("ID_ZADANIA"), QVariant(plan.taskW)));
    // The name comes from the history of the task and not from a single fixed field, so a wrong
    // working date would show up here as a wrong name.
    EXPECT_EQ(m().tblZadania.FieldByName("NAZWA").AsString(), QStringLiteral("Remonty dróg"));
    // The task proposed as new in the version passes once the version's new tasks are read.
    m().OpenNewTasksOfVersion(plan.projectV1);
    // The new tasks of a version are an exception to the approval filter that holds for the listed
    // tasks alone: plan.taskProposed gets in, plan.taskUnapproved still does not.
    EXPECT_TRUE(m().IsNewTaskOfVersion(plan.taskProposed));
    EXPECT_TRUE(idsOf(m().tblZadania, QStringLiteral("ID_ZADANIA")).contains(plan.taskProposed));
    EXPECT_FALSE(idsOf(m().tblZadania, QStringLiteral("ID_ZADANIA")).contains(plan.taskUnapproved));
    // Own tasks only.
    m().Window.tasksOfUnitOnly = true;
    // plan.taskOther was on the list a moment ago, so its absence now is the work of this box.
    m().Refilter();
    EXPECT_FALSE(idsOf(m().tblZadania, QStringLiteral("ID_ZADANIA")).contains(plan.taskOther));
    // Every flow.
    m().Window.CurrentFlow = QStringLiteral("Zadania");
    // The box for the unit's own tasks is still on, so plan.taskOther is not expected back; just
    // the limit to one flow has been lifted.
    m().Refilter();
    tasks = idsOf(m().tblZadania, QStringLiteral("ID_ZADANIA"));
    for (int t : {plan.taskW, plan.taskD, plan.taskP, plan.taskR}) EXPECT_TRUE(tasks.contains(t)) << t;
}

TEST_F(BudzetJFixture, TaskProposalsAndRemarksOfOneVersion)
{
    open(plan.project, unit_budget::bmPlans, plan.unitPlan);
    // The proposals opened next belong to the version the list stands on, so the version has to be
    // current first.
    ASSERT_TRUE(toVersion(plan.projectV1));
    m().OpenTaskProposals(QStringLiteral("R"));
    // The query and the memory table kbmZadaniaWn must agree, one row in each.
    ASSERT_EQ(m().qryZadaniaWn.RecordCount(), 1);
    EXPECT_EQ(m().qryZadaniaWn.FieldByName("sStatus").AsString(), "Nowe-wniosek");
    EXPECT_EQ(m().kbmZadaniaWn.RecordCount(), 1);
    // One call opens the three remark sets, for the flow, the positions and the financing sources,
    // all for the version passed in.
    m().OpenRemarks(plan.projectV1);
    EXPECT_EQ(m().qryUwPrzeplyw.RecordCount(), 1);
    EXPECT_EQ(m().qryUwPozycje.RecordCount(), 1);
    EXPECT_EQ(m().qryUwZRFIN.RecordCount(), 1);
    m().OpenRemarks(plan.projectV2);
    EXPECT_EQ(m().qryUwPrzeplyw.RecordCount(), 1);
    // The flow set has one row for either version, so the count alone would not show that the set
    // was read again. The text does, and so does the position set falling from one row to none.
    EXPECT_EQ(m().qryUwPrzeplyw.FieldByName("UWAGI").AsString(), "Inna wersja");
    EXPECT_EQ(m().qryUwPozycje.RecordCount(), 0);
}

// A plan under a budget resolution is the unit's share of the organ's version.
TEST_F(BudzetJFixture, BudgetResolutionSumsTheLinkedVersions)
{
    open(plan.budget, unit_budget::bmPlans, plan.unitPlan);
    // Under a budget resolution the unit has no versions of its own, so the position list is built
    // from the versions linked to the organ's version.
    EXPECT_FALSE(m().HasOwnVersions());
    EXPECT_EQ(m().OrganVersion(), plan.organVersion);
    data::DataSet& poz = m().qryBudzetJ_Poz;
    // Flow W: 600 60016 430 taskW 1200.50 + 800; 801 80101 421 50.
    ASSERT_EQ(poz.RecordCount(), 2);
    // The two source rows of 1200.50 and 800 share classification and task and come out as one row
    // of 2000.50, which is why three rows of flow W give a record count of two.
    ASSERT_TRUE(poz.Locate(QStringLiteral("PAR"), QVariant(QStringLiteral("430"))));
    EXPECT_DOUBLE_EQ(poz.FieldByName("WARTOSC").AsFloat(), 2000.50);
    // A summed row stands for several stored positions, so it carries 0 instead of the key of any
    // one of them.
    EXPECT_EQ(poz.FieldByName("IDD").AsInteger(), 0);
    EXPECT_EQ(poz.FieldByName("IDSPRAW").AsInteger(), 0);
    // Moving to another unit is enough to have the positions read again for that unit; no call to
    // Refilter is needed.
    ASSERT_TRUE(toUnit(plan.unitOther));
    ASSERT_EQ(poz.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(poz.FieldByName("WARTOSC").AsFloat(), 700);
}

TEST_F(BudzetJFixture, BudgetResolutionWithoutOrganVersionShowsNothing)
{
    year(QStringLiteral("2012"));
    // A fresh resolution for which no organ version was added.
    const int empty = uchwala({QStringLiteral("2011"), 1, QStringLiteral("PB"), 0, QDate(2011, 6, 1), 1, QStringLiteral("X/2011")});
    open(empty, unit_budget::bmPlans, plan.unitPlan);
    // 0 is the answer when there is no organ version. The position list must then be empty and
    // must not fall back on versions that are linked to nothing.
    EXPECT_EQ(m().OrganVersion(), 0);
    EXPECT_TRUE(m().qryBudzetJ_Poz.IsEmpty());
}

// ---- New versions ----

TEST_F(BudzetJFixture, NewVersionNumbersCountArchivedVersions)
{
    open(plan.project, unit_budget::bmPlans, plan.unitEmpty);
    const int first = m().NewVersion();
    ASSERT_NE(first, 0);
    // The helper count returns the integer the statement selects, which here is the version number
    // itself and not a number of rows.
    EXPECT_EQ(count(QStringLiteral("select WERSJA from PB_BUDZET_J where IDSPRAW = :S"), {{QStringLiteral("S"), first}}), 1);
    EXPECT_EQ(m().CurrentVersion(), first);
    ASSERT_TRUE(toUnit(plan.unitPlan));
    // Hides version 3, which is archived, leaving two rows in view. A number worked out from the
    // visible rows would be 3 and clash with the stored version 3; the right one is 4.
    m().Window.showArchived = false;
    m().Refilter();
    const int fourth = m().NewVersion();
    EXPECT_EQ(count(QStringLiteral("select WERSJA from PB_BUDZET_J where IDSPRAW = :S"), {{QStringLiteral("S"), fourth}}), 4);
    // The list is unfiltered with the new version current.
    EXPECT_EQ(m().CurrentVersion(), fourth);
    // The filter that hid the archived version has been lifted, otherwise three rows would be in
    // view.
    EXPECT_EQ(m().qryBudzetJ.RecordCount(), 4);
    // One expression checks two columns: STATUS is 1 for a working version, and STARTOPER,
    // multiplied by ten, is the operator who created it.
    EXPECT_EQ(count(QStringLiteral("select STATUS + 10 * STARTOPER from PB_BUDZET_J where IDSPRAW = :S"), {{QStringLiteral("S"), fourth}}),
              1 + 10 * fullRights);
}

TEST_F(BudzetJFixture, NewVersionCommandAsksAndMergesIncludedRequestsFromTheMenu)
{
    open(plan.project, unit_budget::bmPlans, plan.unitEmpty);
    QList<int> merged;
    // Replaces the merge of included requests with a recorder, so the test sees whether the merge
    // was called and with which version.
    m().AddIncludedWnioskiToPlan = [&](int id) { merged << id; };
    dialogs.answer(Button::Cancel);
    // The argument asks for the merge, but the question comes first: after Cancel there must be
    // neither a version nor a merge.
    EXPECT_EQ(m().CmdNewVersion(true), TCommandResult::Cancelled);
    EXPECT_EQ(versionCount(plan.unitEmpty, plan.project), 0);
    dialogs.answer(Button::Yes);
    EXPECT_EQ(m().CmdNewVersion(false), TCommandResult::Done);
    // The argument false creates the version without the merge.
    EXPECT_TRUE(merged.isEmpty());
    dialogs.answer(Button::Yes);
    EXPECT_EQ(m().CmdNewVersion(true), TCommandResult::Done);
    // The merge runs once and is given the new version's key, so the version has to exist before
    // the merge is called.
    EXPECT_EQ(merged, QList<int>{m().CurrentVersion()});
    EXPECT_TRUE(dialogs.texts().contains(unit_budget::kAskNewVersion));
}

// ---- Requests ----

TEST_F(BudzetJFixture, RequestNumberIsUniqueInTheUnitAndANewRequestGetsItsFirstVersion)
{
    open(plan.project, unit_budget::bmWnioski, plan.unitPlan);
    data::DataSet& w = m().qryWnioski;
    // In the mode for requests the upper list holds the unit's requests, and qryBudzetJ holds the
    // versions of the request on which that list stands.
    EXPECT_EQ(idsOf(w, QStringLiteral("ID_WNIOSKU")), (QList<int>{plan.requestOpen, plan.requestIncluded}));
    ASSERT_TRUE(w.Locate(QStringLiteral("ID_WNIOSKU"), QVariant(plan.requestIncluded)));
    EXPECT_EQ(w.FieldByName("C_STATUS").AsString(), "przyjęty");
    EXPECT_EQ(w.FieldByName("C_PODTYP").AsString(), "uchwała");
    // The Locate on the request list was enough to bring its versions in; nothing was reopened by
    // hand.
    EXPECT_EQ(idsOf(m().qryBudzetJ, QStringLiteral("IDSPRAW")), QList<int>{plan.requestIncludedV1});

    w.Append();
    // This number is already taken in the unit, so the first Post has to be refused.
    w.FieldByName("NR_W").SetValue(QStringLiteral("W/1/2011"));
    w.FieldByName("PODTYP").SetValue(3);
    w.FieldByName("DATA_W").SetValue(QDate(2011, 3, 1));
    // runDataAction turns a refusal into a message and the result false, so the failure does not
    // leave the test as an exception.
    EXPECT_FALSE(ui::runDataAction([&] { w.Post(); }));
    // The row stays in edit, so the operator can correct the number without typing the rest again;
    // below just NR_W is changed before the second Post.
    EXPECT_TRUE(w.IsEditing());
    EXPECT_TRUE(dialogs.texts().contains(QStringLiteral("Wniosek o numerze \"W/1/2011\" już istnieje w jednostce.")));
    w.FieldByName("NR_W").SetValue(QStringLiteral("W/3/2011"));
    ASSERT_TRUE(ui::runDataAction([&] { w.Post(); }));
    const int id = m().CurrentWniosek();
    ASSERT_NE(id, 0);
    // In PB_WNIOSEK_J the column ID_UCHWALY holds the key of the request. Posting the request has
    // also written its version 1 with the working status.
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_WNIOSEK_J where ID_UCHWALY = :W and WERSJA = 1 and STATUS = 1"),
                    {{QStringLiteral("W"), id}}),
              1);
    EXPECT_EQ(m().qryBudzetJ.RecordCount(), 1);
    // The flag marks an insert in progress. Left on after the Post, it would make later changes
    // look like part of that insert.
    EXPECT_FALSE(m().InsertingWniosek);
}

// ---- Last year's copy ----

class BudzetJLastYear : public BudzetJFixture {
protected:
    // A position in a form two lists can be compared by. The amounts are compared exactly, which
    // works because sums such as 2000.25 have an exact binary form.
    struct Row {
        QString key;
        double value;
        bool operator==(const Row&) const = default;
    };
    // Reads the positions of a version through a connection of its own, so it sees what was
    // committed and not what the module still holds in an open transaction. The order by clause
    // fixes the order in which expected rows must be written.
    QList<Row> positionsOf(int idSpraw)
    {
        auto other = db.connect();
        db::Statement s(*other, QStringLiteral("select DZIAL, ROZDZIAL, PAR, ID_ZADANIA, PRZEPLYW, WARTOSC from PB_BUDZET_J_POZ"
                                               " where IDSPRAW = :S order by DZIAL, ROZDZIAL, PAR, ID_ZADANIA"));
        s.bind(QStringLiteral("S"), idSpraw);
        s.execute();
        QList<Row> rows;
        while (s.next())
            rows << Row{QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(s.value(0).toString().trimmed(), s.value(1).toString().trimmed(), s.value(2).toString().trimmed(),
                                 s.value(3).toString(), s.value(4).toString().trimmed()),
                        s.value(5).toDouble()};
        return rows;
    }
    // Builds the same text as positionsOf: key("600", "60016", "430", 7, "W") gives "600 60016 430
    // 7 W". A position without a task is written with 0.
    QString key(const char* dzial, const char* rozdzial, const char* par, int task, const char* flow)
    {
        return QStringLiteral("%1 %2 %3 %4 %5").arg(QLatin1String(dzial), QLatin1String(rozdzial), QLatin1String(par)).arg(task).arg(QLatin1String(flow));
    }
};

TEST_F(BudzetJLastYear, AdoptedPlanIsCopiedWithItsSourcesAndInvalidTasksLeftOut)
{
    open(plan.project, unit_budget::bmPlans, plan.unitPlan);
    // The unit already has versions in the project, so the copy is judged by the difference of one
    // and not by a total.
    const int before = versionCount(plan.unitPlan, plan.project);
    dialogs.answer(Button::Yes);  // the question
    EXPECT_EQ(m().CmdCopyPreviousYear(), TCommandResult::Done) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(versionCount(plan.unitPlan, plan.project), before + 1);
    const int id = m().CurrentVersion();
    // 801 80101 421: 300 of last year and the 25 of the request already included in the project.
    EXPECT_EQ(positionsOf(id), (QList<Row>{{key("600", "60016", "430", plan.taskW, "W"), 2000.25},
                                           {key("801", "80101", "097", plan.taskD, "D"), 400},
                                           {key("801", "80101", "421", 0, "W"), 325}}));
    // The sources of last year's adopted taskW position, on the new one.
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_ZADANIA_K z join PB_BUDZET_J_POZ p on p.IDD = z.IDD"
                                   " where p.IDSPRAW = :S and z.ROK = '2011' and z.ROKB = '2011' and z.RODZAJ = 'P'"
                                   " and z.ID_UCHWALY = :U"),
                    {{QStringLiteral("S"), id}, {QStringLiteral("U"), plan.project}}),
              2);
    // The two sources add up to 1500.25 while their position holds 2000.25. The amounts are
    // carried over as they stood and are not stretched to cover the position.
    EXPECT_EQ(committed(QStringLiteral("select sum(z.KWOTA) from PB_ZADANIA_K z join PB_BUDZET_J_POZ p on p.IDD = z.IDD"
                                       " where p.IDSPRAW = :S"),
                        {{QStringLiteral("S"), id}})
                  .toDouble(),
              1500.25);
    // The estimation dialog is not there yet: the stub said so and the rows stayed.
    EXPECT_TRUE(dialogs.texts().contains(QStringLiteral("Funkcja niedostępna w tej wersji programu.")));
    // One row for each position written above; the row with the invalid task is not among them.
    EXPECT_EQ(m().kbmPlanPrzepisany.RecordCount(), 3);
    // The copy wrote positions of flows D and W, yet the window must be left on a single flow.
    EXPECT_EQ(m().Window.CurrentFlow, "W");
    // The row left out is named with its amount, not dropped without a word.
    EXPECT_TRUE(dialogs.texts().contains(unit_budget::kCopiedWithoutTasksNotValid.arg(QStringLiteral("2010"), QStringLiteral("2011")) +
                                         QStringLiteral("\r\nWydatki 600 60016 4210, zadanie Z05: 1 000,00")))
        << dialogs.texts().join('|').toStdString();
}

TEST_F(BudzetJLastYear, CancelAtTheFinalVersionsQuestionCreatesNothing)
{
    // This unit has no adopted version from last year, which is what brings up the second
    // question.
    open(plan.project, unit_budget::bmPlans, plan.unitOther);
    int merges = 0;
    m().AddIncludedWnioskiToPlan = [&](int) { ++merges; };
    dialogs.answer(Button::Yes);     // copy?
    dialogs.answer(Button::Cancel);  // no adopted version: take final ones?
    EXPECT_EQ(m().CmdCopyPreviousYear(), TCommandResult::Cancelled);
    EXPECT_TRUE(dialogs.texts().contains(unit_budget::kNoAdoptedVersion));
    // The one version is the one the unit had before. Both questions come ahead of any writing, so
    // there is nothing to take back.
    EXPECT_EQ(versionCount(plan.unitOther, plan.project), 1);
    EXPECT_EQ(merges, 0);
}

TEST_F(BudzetJLastYear, FallbackToFinalVersionsThenTheNextLoadAsksForAdoptedAgain)
{
    open(plan.project, unit_budget::bmPlans, plan.unitOther);
    // The first Yes agrees to the copy, the second to using final versions in place of the missing
    // adopted ones.
    dialogs.answer(Button::Yes);
    dialogs.answer(Button::Yes);
    EXPECT_EQ(m().CmdCopyPreviousYear(), TCommandResult::Done);
    EXPECT_EQ(positionsOf(m().CurrentVersion()), (QList<Row>{{key("801", "80104", "421", plan.taskOther, "W"), 250}}));
    // The comparison load of another unit reads adopted versions, not the finals of the fallback.
    ASSERT_TRUE(toUnit(plan.unitPlan));
    // Lifts the limit to one flow, so that the income row of 400 is part of the sum below.
    m().Window.CurrentFlow = QStringLiteral("Zadania");
    m().Refilter();
    // The kind of version is passed with each load. If the choice made in the fallback above were
    // remembered, this load would read final versions.
    m().LoadLastYearPlan(unit_budget::bsAdopted, false);
    double sum = 0;
    for (int i = 0; i < m().kbmPlanPrzepisany.RecordCount(); ++i)
        sum += m().kbmPlanPrzepisany.ValueAt(i, m().kbmPlanPrzepisany.FieldByName("WARTOSC").Index()).toDouble();
    // The sum is 2700.25. It has 300 and not 325 for paragraph 421, since the 25 of the included
    // request belongs to the copy and not to last year, and it lacks the 1000 of the task that is
    // no longer valid.
    EXPECT_DOUBLE_EQ(sum, 2000.25 + 400 + 300);
}

TEST_F(BudzetJLastYear, RefusedOutsideAProject)
{
    // A correction is no project, so the command is refused before its question; that is why no
    // answer is queued.
    open(plan.correction, unit_budget::bmPlans, plan.unitPlan);
    EXPECT_EQ(m().CmdCopyPreviousYear(), TCommandResult::Refused);
    EXPECT_TRUE(dialogs.texts().contains(unit_budget::kPreviousYearOnlyProject));
}

TEST_F(BudzetJLastYear, SourceRowWhosePositionWasRemovedIsSkipped)
{
    // An estimation that drops the taskW row: its two sources have no position to go to.
    struct DropTaskW : unit_budget::ISzacowanie {
        int task;
        // Stands in for the operator working in the estimation dialog. The copy writes whatever is
        // left in rows when this returns true, so a row deleted here never becomes a position.
        bool ShowSzacowanie(const QString&, data::MemTable& rows, bool) override
        {
            if (rows.Locate(QStringLiteral("ID_ZADANIA"), QVariant(task))) rows.Delete();
            return true;
        }
    } drop;
    drop.task = plan.taskW;
    unit_budget::SetSzacowanie(&drop);
    open(plan.project, unit_budget::bmPlans, plan.unitPlan);
    dialogs.answer(Button::Yes);
    EXPECT_EQ(m().CmdCopyPreviousYear(), TCommandResult::Done);
    const int id = m().CurrentVersion();
    // Three rows were loaded and one was deleted, so two positions remain.
    EXPECT_EQ(positionsOf(id).size(), 2);
    // A source whose position was not found must be skipped. Written with an unset key it would
    // end up under IDD 0, tied to nothing.
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_ZADANIA_K where IDD = 0")), 0);
    // Looks at the project's sources in the table whose position is not in some other version.
    // Sources hung on the new version by mistake would be counted, and so would sources whose
    // position does not exist.
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_ZADANIA_K where ROK = '2011' and ID_UCHWALY = :U and RODZAJ = 'P'"
                                   " and IDD not in (select IDD from PB_BUDZET_J_POZ where IDSPRAW <> :S)"),
                    {{QStringLiteral("U"), plan.project}, {QStringLiteral("S"), id}}),
              0);
}

// ---- Copy of the active version ----

TEST_F(BudzetJFixture, CopyOfAVersionCarriesPositionsAndSourcesByTheirKeys)
{
    open(plan.project, unit_budget::bmPlans, plan.unitPlan);
    ASSERT_TRUE(toVersion(plan.projectV1));
    dialogs.answer(Button::Yes);
    ASSERT_EQ(m().CmdCopyVersion(), TCommandResult::Done) << dialogs.texts().join('|').toStdString();
    EXPECT_TRUE(dialogs.texts().contains(QStringLiteral("Czy chcesz utworzyć nową wersję projektu i skopiować dane z wersji nr 1?")));
    const int id = m().CurrentVersion();
    EXPECT_NE(id, plan.projectV1);
    // Joins the positions of the two versions by their content, since their keys differ. DZIAL and
    // PAR are compared with "is not distinct from", because a plain "=" is never true for two
    // nulls and would lose such positions.
    const QString same = QStringLiteral(
        "select count(*) from PB_BUDZET_J_POZ a join PB_BUDZET_J_POZ b on a.DZIAL is not distinct from b.DZIAL"
        " and a.PAR is not distinct from b.PAR and a.ID_ZADANIA = b.ID_ZADANIA and a.PRZEPLYW = b.PRZEPLYW"
        " and a.WARTOSC = b.WARTOSC and a.STAT_KONTR = b.STAT_KONTR and a.ID_ZRFIN = b.ID_ZRFIN"
        " where a.IDSPRAW = :A and b.IDSPRAW = :B");
    EXPECT_EQ(count(same, {{QStringLiteral("A"), plan.projectV1}, {QStringLiteral("B"), id}}), 4);
    // The join above shows that the four old positions have their match; this total shows that
    // nothing extra was written.
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_BUDZET_J_POZ where IDSPRAW = :B"), {{QStringLiteral("B"), id}}), 4);
    // Sources follow their own positions.
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_ZADANIA_K z join PB_BUDZET_J_POZ p on p.IDD = z.IDD"
                                   " where p.IDSPRAW = :B and p.PAR = '430'"),
                    {{QStringLiteral("B"), id}}),
              2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_ZADANIA_K z join PB_BUDZET_J_POZ p on p.IDD = z.IDD"
                                   " where p.IDSPRAW = :B and p.PAR = '952' and z.KWOTA = 5000"),
                    {{QStringLiteral("B"), id}}),
              1);
    // Remarks are not copied.
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_UWAGI where IDSPRAW = :B"), {{QStringLiteral("B"), id}}), 0);
}

TEST_F(BudzetJFixture, CopyOfACorrectionKeepsDecreases)
{
    // A correction holds changes to the plan, so an amount may be negative: -150 takes away and
    // 200 adds. A copy that skipped amounts of zero or less would lose the first.
    open(plan.correction, unit_budget::bmPlans, plan.unitPlan);
    ASSERT_TRUE(toVersion(plan.correctionV1));
    dialogs.answer(Button::Yes);
    ASSERT_EQ(m().CmdCopyVersion(), TCommandResult::Done);
    const int id = m().CurrentVersion();
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_BUDZET_J_POZ where IDSPRAW = :B and WARTOSC = -150"), {{QStringLiteral("B"), id}}), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_BUDZET_J_POZ where IDSPRAW = :B and WARTOSC = 200"), {{QStringLiteral("B"), id}}), 1);
}

TEST_F(BudzetJFixture, CopyOfAVersionFailingMidwayLeavesTheVersionCount)
{
    open(plan.project, unit_budget::bmPlans, plan.unitPlan);
    ASSERT_TRUE(toVersion(plan.projectV1));
    const int before = versionCount(plan.unitPlan, plan.project);
    const int sources = count(QStringLiteral("select count(*) from PB_ZADANIA_K"));
    // Makes the copy break at the third of the four positions, when the new version and its first
    // rows have been written already. They must all be taken back together.
    m().FailCopyAtRow = 3;
    dialogs.answer(Button::Yes);
    EXPECT_EQ(m().CmdCopyVersion(), TCommandResult::Failed);
    EXPECT_EQ(versionCount(plan.unitPlan, plan.project), before);
    // Sources are counted over the whole table, so a row left behind is noticed under any key.
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_ZADANIA_K")), sources);
    EXPECT_EQ(dialogs.texts().last(), unit_budget::kSaveError);
    // The list goes back to the version that was being copied and does not stay on a key that was
    // rolled back.
    EXPECT_EQ(m().CurrentVersion(), plan.projectV1);
}

TEST_F(BudzetJFixture, CopyCancelledChangesNothing)
{
    open(plan.project, unit_budget::bmPlans, plan.unitPlan);
    // No version is chosen by hand here, because the answer Cancel ends the command before the
    // choice would matter.
    const int before = versionCount(plan.unitPlan, plan.project);
    dialogs.answer(Button::Cancel);
    EXPECT_EQ(m().CmdCopyVersion(), TCommandResult::Cancelled);
    EXPECT_EQ(versionCount(plan.unitPlan, plan.project), before);
}

// ---- Status commands ----

class BudzetJStatus : public BudzetJFixture {
protected:
    // Versions 1 (final), 2 (working) and 3 (working) of the empty unit in the project.
    void SetUp() override
    {
        // The versions are seeded before open, which reads the version list. The same spec is used
        // three times, so a field keeps its value until it is set again: version 3 has the status
        // 1 that was set for version 2.
        PlanVersionSpec v;
        v.idJb = plan.unitEmpty;
        v.rok = QStringLiteral("2011");
        v.idUchwaly = plan.project;
        v.status = 0;
        v1 = AddPlanVersion(seed(), v);
        v.status = 1;
        v.wersja = 2;
        v2 = AddPlanVersion(seed(), v);
        v.wersja = 3;
        v3 = AddPlanVersion(seed(), v);
        open(plan.project, unit_budget::bmPlans, plan.unitEmpty);
    }
    int v1 = 0, v2 = 0, v3 = 0;
};

TEST_F(BudzetJStatus, MakeFinalMovesTheFinalMark)
{
    // Starts from a working version while version 1 is the final one, so the command has two rows
    // to change.
    ASSERT_TRUE(toVersion(v3));
    dialogs.answer(Button::Yes);
    EXPECT_EQ(m().CmdMakeFinal(), TCommandResult::Done);
    // The old final version goes back from 0 to 1 in the same command. A unit has one final
    // version in a resolution, and leaving both at 0 would break that.
    EXPECT_EQ(statusOf(v1), 1);
    EXPECT_EQ(statusOf(v2), 1);
    EXPECT_EQ(statusOf(v3), 0);
    // WERYFOPER takes the operator who made the version final.
    EXPECT_EQ(count(QStringLiteral("select WERYFOPER from PB_BUDZET_J where IDSPRAW = :S"), {{QStringLiteral("S"), v3}}), fullRights);
    EXPECT_EQ(m().CurrentVersion(), v3);
    // A final version is not touched again, and nothing is asked.
    dialogs.clear();
    EXPECT_EQ(m().CmdMakeFinal(), TCommandResult::Skipped);
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(BudzetJStatus, ArchivingTheFinalVersionLeavesNone)
{
    ASSERT_TRUE(toVersion(v1));
    dialogs.answer(Button::Yes);
    EXPECT_EQ(m().CmdArchive(), TCommandResult::Done);
    EXPECT_TRUE(dialogs.texts().contains(QStringLiteral("Czy chcesz zablokować i przenieść do archiwim wybraną wersję projektu?")));
    // The status goes from 0 to 10. No other version is raised to final in its place, so having no
    // final version is a permitted state.
    EXPECT_EQ(statusOf(v1), 10);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_BUDZET_J where ID_JB = :J and STATUS = 0"), {{QStringLiteral("J"), plan.unitEmpty}}), 0);
    ASSERT_TRUE(toVersion(v1));
    // For an archived version both commands end as Skipped. No answer is queued for them, as they
    // do not get as far as a question.
    EXPECT_EQ(m().CmdArchive(), TCommandResult::Skipped);
    EXPECT_EQ(m().CmdMakeFinal(), TCommandResult::Skipped);
}

TEST_F(BudzetJStatus, ApproveOnceWithDateAndUser)
{
    ASSERT_TRUE(toVersion(v2));
    // The cancelled attempt comes first and has to leave DATAZATW null, because that column tells
    // an approved version from one that is not.
    dialogs.answer(Button::Cancel);
    EXPECT_EQ(m().CmdApprove(), TCommandResult::Cancelled);
    EXPECT_TRUE(committed(QStringLiteral("select DATAZATW from PB_BUDZET_J where IDSPRAW = :S"), {{QStringLiteral("S"), v2}}).isNull());
    dialogs.answer(Button::Yes);
    EXPECT_EQ(m().CmdApprove(), TCommandResult::Done);
    // The date comes from the fixture's clock and not from the machine, so the expected value does
    // not depend on the day the test runs.
    EXPECT_EQ(committed(QStringLiteral("select DATAZATW from PB_BUDZET_J where IDSPRAW = :S"), {{QStringLiteral("S"), v2}}).toDate(),
              clock.date());
    EXPECT_EQ(count(QStringLiteral("select ZATWOPER from PB_BUDZET_J where IDSPRAW = :S"), {{QStringLiteral("S"), v2}}), fullRights);
    ASSERT_TRUE(toVersion(v2));
    // The login is a display field beside the stored operator number; it is read from the list
    // after the command to show that the row was refreshed.
    EXPECT_EQ(m().qryBudzetJ.FieldByName("ZATWOPERLOGIN").AsString(), "JAN");
    // A second approval would overwrite the first date and operator, so it is skipped.
    EXPECT_EQ(m().CmdApprove(), TCommandResult::Skipped);
}

TEST_F(BudzetJStatus, EnterAtTheApprovalQuestionApprovesNothing)
{
    ASSERT_TRUE(toVersion(v2));
    // Enter takes whatever button is the default, so this checks that a thoughtless key press
    // cannot approve a version.
    dialogs.pressEnter();
    EXPECT_EQ(m().CmdApprove(), TCommandResult::Cancelled);
    // Has to stop the test when nothing was shown, because back() on an empty list is undefined.
    ASSERT_FALSE(dialogs.shown().empty());
    EXPECT_EQ(dialogs.shown().back().defaultButton, Button::Cancel);
    EXPECT_TRUE(committed(QStringLiteral("select DATAZATW from PB_BUDZET_J where IDSPRAW = :S"), {{QStringLiteral("S"), v2}}).isNull());
}

TEST_F(BudzetJStatus, ArchiveAndMakeFinalNeedTheUnitWriteLevel)
{
    // Lowers the level in the open window, leaving the operator's rights in the database as they
    // are; the commands must go by this value. They refuse before asking, so no answer is queued.
    m().Window.UnitRightLevel = core::rlRead;
    ASSERT_TRUE(toVersion(v2));
    EXPECT_EQ(m().CmdArchive(), TCommandResult::Refused);
    EXPECT_EQ(m().CmdMakeFinal(), TCommandResult::Refused);
    EXPECT_EQ(statusOf(v2), 1);
    EXPECT_TRUE(dialogs.texts().contains(unit_budget::kNoUnitWriteRight));
}

TEST_F(BudzetJStatus, AVersionChangedMeanwhileIsNotOverwritten)
{
    ASSERT_TRUE(toVersion(v2));
    // Another workstation adopts it after this list was read.
    auto other = db.connect();
    // The list in the module still shows version 2 as working, so the command passes its first
    // checks and asks its question. The change can be noticed only when the row is written.
    other->execute(QStringLiteral("update PB_BUDZET_J set STATUS = 9 where IDSPRAW = :S"), {{QStringLiteral("S"), v2}});
    other->commit();
    dialogs.answer(Button::Yes);
    EXPECT_EQ(m().CmdMakeFinal(), TCommandResult::Failed);
    EXPECT_TRUE(dialogs.texts().contains(unit_budget::kVersionStateChanged));
    EXPECT_EQ(statusOf(v2), 9);
    // Making version 2 final also takes the mark from version 1. Both writes belong to one
    // transaction, so the refusal on version 2 must undo the one on version 1.
    EXPECT_EQ(statusOf(v1), 0);  // the other final version was put back too
}

TEST_F(BudzetJStatus, LockConflictChangesNothing)
{
    auto other = db.connect();
    // Sets the column to its own value, so no data changes, but the row stays locked as long as
    // this transaction is open.
    other->execute(QStringLiteral("update PB_BUDZET_J set LASTMODIFY = LASTMODIFY where IDSPRAW = :S"), {{QStringLiteral("S"), v2}});
    using Cmd = TCommandResult (TdtmBudzetJ::*)();
    // The three commands share one signature, so a single loop runs them against the same lock.
    for (Cmd cmd : {&TdtmBudzetJ::CmdApprove, &TdtmBudzetJ::CmdArchive, &TdtmBudzetJ::CmdMakeFinal}) {
        ASSERT_TRUE(toVersion(v2));
        // Messages of the previous round are dropped, otherwise its lock message would satisfy the
        // check for this command.
        dialogs.clear();
        dialogs.answer(Button::Yes);
        EXPECT_EQ((m().*cmd)(), TCommandResult::Failed);
        EXPECT_TRUE(dialogs.texts().contains(core::kLockMessage)) << dialogs.texts().join('|').toStdString();
    }
    // Ends the lock before the final checks. Version 1 is checked as well, because CmdMakeFinal
    // has to change that row too and must leave no half of its work behind.
    other->rollback();
    EXPECT_EQ(statusOf(v2), 1);
    EXPECT_EQ(statusOf(v1), 0);
    EXPECT_TRUE(committed(QStringLiteral("select DATAZATW from PB_BUDZET_J where IDSPRAW = :S"), {{QStringLiteral("S"), v2}}).isNull());
}

// ---- Every statement the module builds prepares ----

TEST_F(BudzetJFixture, EveryBuiltStatementPrepares)
{
    struct Case {
        int uchwala;
        int mode;
    };
    start(plan.project);
    // The context is three functions that return the data module, the rights and the clock. The
    // test sets it by hand because it calls AcquireInstance itself instead of going through open.
    unit_budget::SetDtmBudzetJContext({[this] { return dm.get(); }, [this] { return rights.get(); }, [this] { return clock; }});
    const Case cases[] = {{plan.project, unit_budget::bmPlans},    {plan.budget, unit_budget::bmPlans},
                          {plan.correction, unit_budget::bmPlans}, {plan.project, unit_budget::bmWnioski},
                          {plan.correction, unit_budget::bmWnioski}};
    // The statements differ by resolution and by mode, so each pair gets an instance of its own,
    // built from nothing and released at the end of the round.
    for (const Case& c : cases) {
        ASSERT_TRUE(selectResolution(c.uchwala));
        ASSERT_TRUE(TdtmBudzetJ::AcquireInstance(c.mode));
        ASSERT_TRUE(toUnit(plan.unitPlan));
        // The calls from here to LoadExpectedExecution bring the queries for comparisons,
        // proposals and remarks into play, so that their text is built before the list of
        // statements is taken.
        m().LoadLastYearPlan(unit_budget::bsAdopted, true);
        m().OpenTaskProposals(QStringLiteral("F"));
        m().OpenNewTasksOfVersion(plan.projectV1);
        m().OpenRemarks(plan.projectV1);
        // The argument is true for a plan under a correction and false for the other cases.
        m().SetPriorPlanParams(c.mode == unit_budget::bmPlans && c.uchwala == plan.correction);
        m().OpenPriorPlan();
        m().LoadExpectedExecution();
        const QStringList statements = m().BuiltStatements();
        // Without this lower limit an empty list would pass, since the loop below would have
        // nothing to check.
        EXPECT_GE(statements.size(), 20);
        for (const QString& sql : statements)
            EXPECT_EQ(PrepareError(dm->DB, sql), QString()) << "mode " << c.mode << " resolution " << c.uchwala << ":\n"
                                                              << sql.toStdString();
        ASSERT_TRUE(TdtmBudzetJ::ReleaseInstance());
    }
}

// The plan before the change and last year's expected execution.
TEST_F(BudzetJFixture, ComparisonQueries)
{
    open(plan.project, unit_budget::bmPlans, plan.unitPlan);
    ASSERT_TRUE(toVersion(plan.projectV2));
    // Reads last year's expected execution; where several estimates exist their amounts must not
    // be added up.
    m().LoadExpectedExecution();
    ASSERT_EQ(m().qryPlanPrzew.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(m().qryPlanPrzew.FieldByName("PlanWartosc").AsFloat(), 1500);  // the latest estimate only
    // Under the project the compared version counts: version 1 for version 2.
    dm->DB.execute(QStringLiteral("update PB_BUDZET_J set ID_COMPARE = 1 where IDSPRAW = :S"), {{QStringLiteral("S"), plan.projectV2}});
    // ID_COMPARE holds a version number within the resolution, here 1, and not an IDSPRAW key.
    dm->DB.commit();
    // The compared version is taken from the row in the list, so the list has to be read again
    // after the change, and version 2 made current again.
    data::RefreshDataSet(m().qryBudzetJ);
    ASSERT_TRUE(toVersion(plan.projectV2));
    // What the window binds when it opens, then the version's own.
    m().SetPriorPlanParams(false);
    // The parameters must be set before the query is opened.
    m().OpenPriorPlan();
    double sum = 0;
    for (int i = 0; i < m().qryPlanPoZ.RecordCount(); ++i)
        sum += m().qryPlanPoZ.ValueAt(i, m().qryPlanPoZ.FieldByName("PlanPoZ").Index()).toDouble();
    // The amounts of version 1 add up to 6500.50. Version 2 is current, so this total can come
    // only by way of ID_COMPARE.
    EXPECT_DOUBLE_EQ(sum, 1200.50 + 300 + 5000);
}

// New version, positions written, copied, made final, approved.
TEST_F(BudzetJFixture, EndToEnd)
{
    open(plan.project, unit_budget::bmPlans, plan.unitEmpty);
    dialogs.answer(Button::Yes);
    ASSERT_EQ(m().CmdNewVersion(false), TCommandResult::Done);
    const int first = m().CurrentVersion();
    PositionSpec p;
    p.idSpraw = first;
    p.dzial = QStringLiteral("600");
    p.rozdzial = QStringLiteral("60016");
    p.par = QStringLiteral("430");
    p.idZadania = plan.taskW;
    p.wartosc = 123.45;
    // Written through the module's own connection; the key it returns ties the financing row to
    // this position.
    const int idd = AddPosition(dm->DB, p);
    AddPositionSource(dm->DB, {idd, plan.taskW, plan.sourceBudget, 123.45, QStringLiteral("2011"), plan.project});
    // The version list was read before the position existed, so it is refreshed before the copy.
    data::RefreshDataSet(m().qryBudzetJ);
    ASSERT_TRUE(toVersion(first));
    dialogs.answer(Button::Yes);
    ASSERT_EQ(m().CmdCopyVersion(), TCommandResult::Done);
    // The copy makes the new version current, and the two commands that follow act on the current
    // version. They therefore touch the copy and not the original.
    const int second = m().CurrentVersion();
    dialogs.answer(Button::Yes);
    ASSERT_EQ(m().CmdMakeFinal(), TCommandResult::Done);
    dialogs.answer(Button::Yes);
    ASSERT_EQ(m().CmdApprove(), TCommandResult::Done);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PB_BUDZET_J where ID_JB = :J and ID_UCHWALY = :U"),
                    {{QStringLiteral("J"), plan.unitEmpty}, {QStringLiteral("U"), plan.project}}),
              2);
    // The original keeps its working status; just the copy was made final and approved.
    EXPECT_EQ(statusOf(first), 1);
    EXPECT_EQ(statusOf(second), 0);
    EXPECT_FALSE(committed(QStringLiteral("select DATAZATW from PB_BUDZET_J where IDSPRAW = :S"), {{QStringLiteral("S"), second}}).isNull());
    // The financing row came along with its position. The comparison allows for rounding, because
    // 123.45 has no exact binary form.
    EXPECT_DOUBLE_EQ(committed(QStringLiteral("select sum(z.KWOTA) from PB_ZADANIA_K z join PB_BUDZET_J_POZ p on p.IDD = z.IDD"
                                              " where p.IDSPRAW = :S and p.WARTOSC = 123.45"),
                               {{QStringLiteral("S"), second}})
                         .toDouble(),
                     123.45);
}

// ---- Instances ----

TEST_F(BudzetJFixture, RequestsOverPlansGetAnInstanceOfTheirOwn)
{
    open(plan.project, unit_budget::bmPlans, plan.unitPlan);
    // The pointer is kept to compare identity later; dtmBudzetJ() returns the instance on top.
    TdtmBudzetJ* plans = unit_budget::dtmBudzetJ();
    ASSERT_TRUE(TdtmBudzetJ::AcquireInstance(unit_budget::bmWnioski));
    TdtmBudzetJ* requests = unit_budget::dtmBudzetJ();
    // The modes use the same datasets for different contents, so requests opened over a plans
    // window must not take over its instance.
    EXPECT_NE(requests, plans);
    EXPECT_TRUE(requests->IsWnioskiMode());
    EXPECT_EQ(TdtmBudzetJ::UseCount(), 2);
    ASSERT_TRUE(TdtmBudzetJ::ReleaseInstance());
    // Releasing the requests brings the plans instance back on top, still in its mode and on its
    // unit.
    EXPECT_EQ(unit_budget::dtmBudzetJ(), plans);
    EXPECT_TRUE(plans->IsPlanMode());
    EXPECT_EQ(plans->CurrentJb(), plan.unitPlan);
    // A second plans window shares the instance.
    ASSERT_TRUE(TdtmBudzetJ::AcquireInstance(unit_budget::bmPlans));
    // The instance is shared, but each acquisition counts and needs its own release. The use count
    // in this test runs 1, 2, 1, 2, 1, 0, and at 0 the pointer becomes null.
    EXPECT_EQ(unit_budget::dtmBudzetJ(), plans);
    ASSERT_TRUE(TdtmBudzetJ::ReleaseInstance());
    ASSERT_TRUE(TdtmBudzetJ::ReleaseInstance());
    EXPECT_EQ(unit_budget::dtmBudzetJ(), nullptr);
    EXPECT_EQ(TdtmBudzetJ::UseCount(), 0);
}

TEST_F(BudzetJFixture, AcquisitionFailureNamesTheModule)
{
    start(plan.project);
    // An empty context has no function to hand out the data module, so opening has to fail. The
    // result is false and a message, with no half-built instance left behind.
    unit_budget::SetDtmBudzetJContext({});
    EXPECT_FALSE(TdtmBudzetJ::AcquireInstance(unit_budget::bmPlans));
    EXPECT_EQ(unit_budget::dtmBudzetJ(), nullptr);
    EXPECT_EQ(dialogs.texts().last(), "Niepowodzenie przy otwieraniu tabel bazy danych. [dtmBudzetJ]");
}

// The financing of the plan before the change: written with a JOIN that refers back to a
// comma-joined table the engine refuses it; the module's form prepares and sums.
TEST_F(BudzetJFixture, PriorFinancingUsesExplicitJoins)
{
    open(plan.correction, unit_budget::bmPlans, plan.unitPlan);
    // JOIN binds tighter than the comma, so the ON clause sees zadk and u but not bj, and the
    // reference to bj.ID_UCHWALY cannot be resolved.
    const QString commaForm = QStringLiteral(
        "SELECT poz.DZIAL, SUM(zadk.KWOTA) as PlanZadK FROM PB_BUDZET_J_POZ poz, PB_BUDZET_J bj, PB_ZADANIA_K zadk"
        " JOIN PB_UCHWALY u ON bj.ID_UCHWALY=u.ID_UCHWALY WHERE (poz.IDSPRAW = bj.IDSPRAW) AND (zadk.IDD=poz.IDD)"
        " GROUP BY poz.DZIAL");
    // The error is compared without regard to case, as the engine may report the column name in
    // capitals.
    EXPECT_TRUE(PrepareError(dm->DB, commaForm).contains(QLatin1String("BJ.ID_UCHWALY"), Qt::CaseInsensitive));
    // Takes the text the module really uses, so the check follows any later change to that query.
    const QString ours = m().qryZadaniaKStare.Sql();
    EXPECT_EQ(PrepareError(dm->DB, ours), QString());
    // Adopt the project version 1 (before the correction): its sources are the plan before.
    dm->DB.execute(QStringLiteral("update PB_BUDZET_J set STATUS = 9 where IDSPRAW = :S"), {{QStringLiteral("S"), plan.projectV1}});
    dm->DB.commit();
    data::QueryDataSet& q = m().qryZadaniaKStare;
    // The new value takes effect when the query is opened again, hence the Close and Open.
    q.SetParam(QStringLiteral("DATA_U"), QDate(2011, 3, 10));
    q.Close();
    q.Open();
    double sum = 0;
    for (int i = 0; i < q.RecordCount(); ++i) sum += q.ValueAt(i, q.FieldByName("PlanZadK").Index()).toDouble();
    // The result is 6200.50: 700.50 and 500 for the position of 1200.50, and 5000 for the other
    // one. The position of 300 in that version adds nothing, so the plan's total of 6500.50 would
    // be wrong here.
    EXPECT_DOUBLE_EQ(sum, 700.50 + 500 + 5000);
}

// A position or a financing row that cannot be written takes the whole copy back with it; the
// row's message comes first, then the save error.
TEST_F(BudzetJLastYear, FailureMidCopyLeavesNothing)
{
    // A zero means that this kind of row does not fail; otherwise the number says which row
    // breaks.
    struct Case {
        int failPosition, failSource;
        const char* rowMessage;  // empty: the engine's text
    };
    const Case cases[] = {
        {2, 0, ""},
        {0, 2, "Dodanie pozycji do źródeł finansowania nie powiodło się (dział 600, rozdział 60016, paragraf 4300)."},
    };
    // Both cases run in the same open module, so the second also shows that the first failure left
    // it fit for another attempt.
    open(plan.project, unit_budget::bmPlans, plan.unitPlan);
    const int before = versionCount(plan.unitPlan, plan.project);
    const int positions = count(QStringLiteral("select count(*) from PB_BUDZET_J_POZ"));
    const int sources = count(QStringLiteral("select count(*) from PB_ZADANIA_K"));
    for (const Case& c : cases) {
        // Both switches are set in each round, which also clears the one used in the round before.
        m().FailCopyAtRow = c.failPosition;
        m().FailSourceAtRow = c.failSource;
        dialogs.clear();
        dialogs.answer(Button::Yes);
        EXPECT_NE(m().CmdCopyPreviousYear(), TCommandResult::Done);
        const QStringList texts = dialogs.texts();
        // Protects the index texts.size() - 2 used below.
        ASSERT_GE(texts.size(), 2);
        // A failed financing row has a message of its own that names the position, with paragraph
        // 430 shown as 4300. For a failed position the engine's text is shown, so the test looks
        // just for the name of the column concerned.
        if (*c.rowMessage)
            EXPECT_EQ(texts[texts.size() - 2], QString::fromUtf8(c.rowMessage));
        else
            EXPECT_TRUE(texts[texts.size() - 2].contains(QLatin1String("STAT_KONTR"))) << texts[texts.size() - 2].toStdString();
        EXPECT_EQ(texts.last(), unit_budget::kSaveError);
        // Versions, positions and sources are counted apart, because each is written by a
        // different step of the copy and each has to be taken back.
        EXPECT_EQ(versionCount(plan.unitPlan, plan.project), before);
        EXPECT_EQ(count(QStringLiteral("select count(*) from PB_BUDZET_J_POZ")), positions);
        EXPECT_EQ(count(QStringLiteral("select count(*) from PB_ZADANIA_K")), sources);
    }
}

// Two positions of the same classification, task and flow each keep their own financing rows
// (a lookup by classification would put both sets on the first).
TEST_F(BudzetJFixture, TwinPositionsKeepTheirOwnSources)
{
    open(plan.project, unit_budget::bmPlans, plan.unitPlan);
    // Matches the position of 1200.50 already in version 1 in classification and task; the amount
    // is what tells the two apart in the checks.
    PositionSpec twin;
    twin.idSpraw = plan.projectV1;
    twin.dzial = QStringLiteral("600");
    twin.rozdzial = QStringLiteral("60016");
    twin.par = QStringLiteral("430");
    twin.idZadania = plan.taskW;
    twin.wartosc = 300;
    const int idd = AddPosition(dm->DB, twin);
    AddPositionSource(dm->DB, {idd, plan.taskW, plan.sourceBudget, 300, QStringLiteral("2011"), plan.project});
    ASSERT_TRUE(toVersion(plan.projectV1));
    dialogs.answer(Button::Yes);
    ASSERT_EQ(m().CmdCopyVersion(), TCommandResult::Done);
    const int id = m().CurrentVersion();
    auto other = db.connect();
    // Grouping by p.IDD keeps the twins as two rows, and the order by amount puts the one of 300
    // first, so the reads below can rely on it.
    db::Statement s(*other, QStringLiteral("select p.WARTOSC, count(z.IDD), sum(z.KWOTA) from PB_BUDZET_J_POZ p join PB_ZADANIA_K z"
                                           " on z.IDD = p.IDD where p.IDSPRAW = :S and p.PAR = '430' group by p.IDD, p.WARTOSC"
                                           " order by p.WARTOSC"));
    s.bind(QStringLiteral("S"), id);
    s.execute();
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value(0).toDouble(), 300);
    // The twin keeps its single source and the older position its two. Had all three gone to one
    // position, the other would have no source, and the inner join would return one row in place
    // of two.
    EXPECT_EQ(s.value(1).toInt(), 1);
    EXPECT_EQ(s.value(2).toDouble(), 300);
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value(0).toDouble(), 1200.50);
    EXPECT_EQ(s.value(1).toInt(), 2);
    EXPECT_EQ(s.value(2).toDouble(), 1200.50);
    EXPECT_FALSE(s.next());
}
