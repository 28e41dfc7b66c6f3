// Task groups over the dictionaries module: the window's logic, the group rules and the
// memberships, on a copy of the template database.

#include "dictionaries/SlwBFixture.h"

#include "core/SqlRoutines.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/groups/GrupyZ.h"
#include "dictionaries/groups/frmGrupyP.h"
#include "platform/ui/DataGrid.h"

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::dictionaries;

namespace {

bool edit(data::DataSet& ds) { return ui::runDataAction([&] { ds.Edit(); }); }

// The values of one field in the list's order, as "KOD_Z/ID_ZHIST" for task lists.
QStringList shown(data::DataSet& ds, const char* field = "KOD")
{
    QStringList out;
    const bool tasks = QLatin1String(field) == QLatin1String("KOD_Z");
    for (int r = 0; r < ds.RecordCount(); ++r) {
        QString v = ds.ValueAt(r, ds.FieldByName(QLatin1String(field)).Index()).toString().trimmed();
        if (tasks) v += QLatin1Char('/') + ds.ValueAt(r, ds.FieldByName(QStringLiteral("ID_ZHIST")).Index()).toString();
        out << v;
    }
    return out;
}

}  // namespace

class GrupyZTest : public SlwBFixture {
protected:
    GrupyZTest()
    {
        ownD = AddTaskGroup(seed(), TaskGroupSpec{QStringLiteral("GD"), QStringLiteral("Grupa dochodów"), 0, QStringLiteral("D")});
        ownW = AddTaskGroup(seed(), TaskGroupSpec{QStringLiteral("GW"), QStringLiteral("Grupa wydatków"), 0, QStringLiteral("W")});
    }
    TGrupyZ& open(bool versioning = false)
    {
        if (!dm) start();
        logic = std::make_unique<TGrupyZ>(module(), versioning, 2010, QDate(2010, 1, 15));
        logic->SetFlow(QStringLiteral("W"));
        return *logic;
    }
    // A new group of the window's flow and kind, posted.
    bool newGroup(const QString& kod, const QString& nazwa = QStringLiteral("Nowa"))
    {
        data::DataSet& g = module().qryPB_S_GRUPYZ;
        g.Append();
        g.FieldByName(QStringLiteral("KOD")).SetValue(kod);
        g.FieldByName(QStringLiteral("NAZWA")).SetValue(nazwa);
        const bool ok = PostRow(g);
        if (!ok && g.IsEditing()) g.Cancel();
        return ok;
    }
    int count(const QString& sql, const QVariantMap& params = {}) { return committed(sql, params).toInt(); }

    int ownD = 0, ownW = 0;
    std::unique_ptr<TGrupyZ> logic;
};

// Codes are unique over every group of both flows and kinds: refused on insert and on an edit,
// while an edit that keeps its own code passes.
TEST_F(GrupyZTest, ACodeUsedAnywhereIsRefusedOnInsertAndOnEdit)
{
    auto& z = open();
    TdtmSlwB& m = module();
    for (const char* taken : {"GD", "100"}) {
        SCOPED_TRACE(taken);
        dialogs.clear();
        EXPECT_FALSE(newGroup(QLatin1String(taken)));
        EXPECT_EQ(dialogs.texts(), QStringList{kKodNotUnique});
    }
    ASSERT_TRUE(m.qryPB_S_GRUPYZ.Locate(QStringLiteral("ID_GRZ"), ownW));
    ASSERT_TRUE(edit(m.qryPB_S_GRUPYZ));
    m.qryPB_S_GRUPYZ.FieldByName(QStringLiteral("NAZWA")).SetValue(QStringLiteral("Inna nazwa"));
    EXPECT_TRUE(PostRow(m.qryPB_S_GRUPYZ)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    dialogs.clear();
    ASSERT_TRUE(edit(m.qryPB_S_GRUPYZ));
    m.qryPB_S_GRUPYZ.FieldByName(QStringLiteral("KOD")).SetValue(QStringLiteral("GD"));
    EXPECT_FALSE(PostRow(m.qryPB_S_GRUPYZ));
    EXPECT_EQ(dialogs.texts(), QStringList{kKodNotUnique});
    m.qryPB_S_GRUPYZ.Cancel();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_S_GRUPYZ WHERE KOD = 'GD'")), 1);
    EXPECT_EQ(z.Przeplyw(), QStringLiteral("W"));
}

// A new group takes the window's flow, kind and default period; name and code are required.
TEST_F(GrupyZTest, ANewGroupTakesTheWindowsChoicesAndNeedsNameAndCode)
{
    auto& z = open();
    TdtmSlwB& m = module();
    dialogs.clear();
    EXPECT_FALSE(newGroup(QStringLiteral("X1"), QStringLiteral("  ")));
    EXPECT_FALSE(newGroup(QStringLiteral(" "), QStringLiteral("Nazwa")));
    EXPECT_EQ(dialogs.texts(), (QStringList{kGrupaNazwaMissing, kGrupaKodMissing}));
    ASSERT_TRUE(newGroup(QStringLiteral("X1")));
    const QVariantMap k{{QStringLiteral("K"), QStringLiteral("X1")}};
    EXPECT_EQ(committed(QStringLiteral("SELECT PRZEPLYW || TYP_GR FROM PB_S_GRUPYZ WHERE KOD = :K"), k).toString(), QStringLiteral("W0"));
    EXPECT_EQ(committed(QStringLiteral("SELECT DATA_OD FROM PB_S_GRUPYZ WHERE KOD = :K"), k).toDate(), QDate(2010, 1, 1));
    EXPECT_EQ(shown(m.qryPB_S_GRUPYZ), (QStringList{QStringLiteral("GW"), QStringLiteral("X1")}));

    // Statutory groups: the warning on insert and on edit; No abandons the edit.
    z.SetStatutory(true);
    EXPECT_TRUE(m.qryPB_S_GRUPYZ.IsEmpty());  // the seeded ones have no flow
    dialogs.clear();
    dialogs.answer(ui::Button::Yes);
    ASSERT_TRUE(newGroup(QStringLiteral("S1")));
    EXPECT_EQ(dialogs.texts(), QStringList{kGrupyZStatutoryEdit});
    EXPECT_EQ(committed(QStringLiteral("SELECT TYP_GR FROM PB_S_GRUPYZ WHERE KOD = 'S1'")).toInt(), 1);
    EXPECT_TRUE(m.tblS_GrupyZ.Locate(QStringLiteral("KOD"), QStringLiteral("S1")));  // the task window's statutory groups follow
    dialogs.clear();
    dialogs.answer(ui::Button::No);
    EXPECT_FALSE(edit(m.qryPB_S_GRUPYZ));
    EXPECT_EQ(m.qryPB_S_GRUPYZ.State(), data::DataSetState::Browse);
    EXPECT_EQ(dialogs.texts(), QStringList{kGrupyZStatutoryEdit});
}

// "Przepływ" and "Pokaż": the list keeps the flow's groups valid in the year of the edit.
TEST_F(GrupyZTest, TheYearHidesGroupsThatEndBeforeIt)
{
    AddTaskGroup(seed(), TaskGroupSpec{QStringLiteral("OLD"), QStringLiteral("Do 2010"), 0, QStringLiteral("W"), QDate(2008, 1, 1),
                                       QDate(2010, 12, 31)});
    AddTaskGroup(seed(), TaskGroupSpec{QStringLiteral("NEW"), QStringLiteral("Od 2010"), 0, QStringLiteral("W"), QDate(2010, 1, 1),
                                       QDate(2080, 12, 31)});
    auto& z = open();
    data::DataSet& g = module().qryPB_S_GRUPYZ;
    EXPECT_EQ(shown(g), (QStringList{QStringLiteral("GW"), QStringLiteral("NEW"), QStringLiteral("OLD")}));
    ASSERT_TRUE(z.SetYearText(QStringLiteral("2011")));
    EXPECT_EQ(shown(g), (QStringList{QStringLiteral("GW"), QStringLiteral("NEW")}));
    dialogs.clear();
    EXPECT_FALSE(z.SetYearText(QStringLiteral("20x1")));
    EXPECT_EQ(dialogs.texts(), QStringList{kGrupyBadYear});
    EXPECT_EQ(z.YearText(), QStringLiteral("2011"));
    z.SetYearOnly(false);
    EXPECT_TRUE(z.YearText().isEmpty());
    EXPECT_EQ(shown(g).size(), 3);
    z.SetFlow(QStringLiteral("D"));
    EXPECT_EQ(shown(g), QStringList{QStringLiteral("GD")});
}

// A member is no candidate; "Dodaj zadanie" and "Usuń przypisanie" move it and commit at once.
TEST_F(GrupyZTest, AddTaskAndRemoveTaskMoveTheTaskAndCommit)
{
    const int t1 = AddTask(seed(), {seeded.unitAll, QStringLiteral("Z1")});
    const int t2 = AddTask(seed(), {seeded.unitAll, QStringLiteral("Z2")});
    AddTask(seed(), {seeded.unitAll, QStringLiteral("ZD"), {}, 1, 0, QDate(2001, 1, 1), QDate(2080, 12, 31), 0, 0, 1, QStringLiteral("D")});
    AddTaskMembership(seed(), t1, ownW);
    auto& z = open();
    TdtmSlwB& m = module();
    ASSERT_TRUE(m.qryPB_S_GRUPYZ.Locate(QStringLiteral("ID_GRZ"), ownW));
    z.SetTasksPage(true);
    EXPECT_EQ(shown(m.qryPB_GRUPYZ, "KOD_Z"), QStringList{QStringLiteral("Z1/1")});
    EXPECT_EQ(shown(m.qryPB_SL_ZADANIA, "KOD_Z"), QStringList{QStringLiteral("Z2/1")});  // the income task is of the other flow

    ASSERT_TRUE(z.AddTask());
    EXPECT_EQ(shown(m.qryPB_GRUPYZ, "KOD_Z"), (QStringList{QStringLiteral("Z1/1"), QStringLiteral("Z2/1")}));
    EXPECT_TRUE(m.qryPB_SL_ZADANIA.IsEmpty());
    const QVariantMap two{{QStringLiteral("Z"), t2}, {QStringLiteral("G"), ownW}};
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_GRUPY_Z WHERE ID_ZADANIA = :Z AND ID_GRZ = :G"), two), 1);
    EXPECT_EQ(committed(QStringLiteral("SELECT DATA_OD FROM PB_GRUPY_Z WHERE ID_ZADANIA = :Z AND ID_GRZ = :G"), two).toDate(),
              QDate(2010, 1, 1));

    ASSERT_TRUE(m.qryPB_GRUPYZ.Locate(QStringLiteral("ID_ZADANIA"), t1));
    ASSERT_TRUE(z.RemoveTask());
    EXPECT_EQ(shown(m.qryPB_GRUPYZ, "KOD_Z"), QStringList{QStringLiteral("Z2/1")});
    EXPECT_EQ(shown(m.qryPB_SL_ZADANIA, "KOD_Z"), QStringList{QStringLiteral("Z1/1")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_GRUPY_Z WHERE ID_ZADANIA = :Z"), {{QStringLiteral("Z"), t1}}), 0);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// With versioning and "Aktualne" the candidate is the newest version valid at the history date;
// "Wszystkie" shows every version, and versions outside the date are drawn grey.
TEST_F(GrupyZTest, WithVersioningTheCandidateIsTheNewestVersionValidAtTheHistoryDate)
{
    const int t = AddTask(seed(), {seeded.unitAll, QStringLiteral("Z1"), {}, 0, 0, QDate(2001, 1, 1), QDate(2009, 12, 31)});
    AddTask(seed(), {seeded.unitAll, QStringLiteral("Z1"), {}, 1, t, QDate(2010, 1, 1), QDate(2080, 12, 31)});
    AddTask(seed(), {seeded.unitAll, QStringLiteral("Z1"), {}, 2, t, QDate(2011, 1, 1), QDate(2080, 12, 31)});
    auto& z = open(true);
    TdtmSlwB& m = module();
    ASSERT_TRUE(m.qryPB_S_GRUPYZ.Locate(QStringLiteral("ID_GRZ"), ownW));
    z.SetTasksPage(true);
    struct Case {
        QDate date;
        bool current;
        QStringList candidates;
    };
    const Case cases[] = {
        {QDate(2009, 6, 1), true, {QStringLiteral("Z1/0")}},
        {QDate(2010, 5, 10), true, {QStringLiteral("Z1/1")}},
        {QDate(2011, 6, 1), true, {QStringLiteral("Z1/2")}},
        {QDate(2010, 5, 10), false, {QStringLiteral("Z1/0"), QStringLiteral("Z1/1"), QStringLiteral("Z1/2")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString() + (c.current ? " current" : " all"));
        z.SetCurrent(c.current);
        z.SetHistory(false, c.date);
        EXPECT_EQ(shown(m.qryPB_SL_ZADANIA, "KOD_Z"), c.candidates);
    }
    // At 2010-05-10, with every version listed: the first and the last are out of their period.
    const QList<bool> grey{z.Greyed(m.qryPB_SL_ZADANIA, 0), z.Greyed(m.qryPB_SL_ZADANIA, 1), z.Greyed(m.qryPB_SL_ZADANIA, 2)};
    EXPECT_EQ(grey, (QList<bool>{true, false, true}));
    // On the resolution's date (2010-01-15) the member list shows the version valid then.
    ASSERT_TRUE(z.AddTask());
    z.SetCurrent(true);
    z.SetHistory(true, {});
    EXPECT_EQ(z.HistoryDate(), QDate(2010, 1, 15));
    EXPECT_EQ(shown(m.qryPB_GRUPYZ, "KOD_Z"), QStringList{QStringLiteral("Z1/1")});
}

// A group goes with its memberships in one transaction; a group that a task names as its
// statutory group stays, and so do its rows.
TEST_F(GrupyZTest, DeletingAGroupTakesItsMembershipsAndRefusesAGroupTasksName)
{
    const int t1 = AddTask(seed(), {seeded.unitAll, QStringLiteral("Z1")});
    AddTaskMembership(seed(), t1, ownW);
    AddTaskMembership(seed(), t1, seeded.group200);
    TaskSpec named{seeded.unitAll, QStringLiteral("Z2")};
    named.grupaWzp = seeded.group200;
    AddTask(seed(), named);
    auto& z = open();
    TdtmSlwB& m = module();
    ASSERT_TRUE(m.qryPB_S_GRUPYZ.Locate(QStringLiteral("ID_GRZ"), ownW));
    ASSERT_TRUE(DeleteRow(m.qryPB_S_GRUPYZ)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_S_GRUPYZ WHERE ID_GRZ = :G"), {{QStringLiteral("G"), ownW}}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_GRUPY_Z WHERE ID_GRZ = :G"), {{QStringLiteral("G"), ownW}}), 0);

    // The seeded statutory groups have no flow: listed here under a flow of their own.
    seed().execute(QStringLiteral("UPDATE PB_S_GRUPYZ SET PRZEPLYW = 'W' WHERE TYP_GR = 1"));
    seed().commit();
    z.SetStatutory(true);
    ASSERT_TRUE(m.qryPB_S_GRUPYZ.Locate(QStringLiteral("ID_GRZ"), seeded.group200));
    dialogs.clear();
    dialogs.answer(ui::Button::Yes);
    EXPECT_FALSE(DeleteRow(m.qryPB_S_GRUPYZ));
    EXPECT_EQ(dialogs.texts(), (QStringList{kGrupyZStatutoryDelete, kGrupyZNamedByTasks}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_GRUPY_Z WHERE ID_GRZ = :G"), {{QStringLiteral("G"), seeded.group200}}), 1);
    // No to the warning: nothing is asked of the database.
    ASSERT_TRUE(m.qryPB_S_GRUPYZ.Locate(QStringLiteral("ID_GRZ"), seeded.group10));
    dialogs.clear();
    dialogs.answer(ui::Button::No);
    EXPECT_FALSE(DeleteRow(m.qryPB_S_GRUPYZ));
    EXPECT_EQ(dialogs.texts(), QStringList{kGrupyZStatutoryDelete});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_S_GRUPYZ WHERE TYP_GR = 1")), 3);
}

// Two workstations with the window open: the second cannot edit the group or a membership of the
// task the first edits; it gets the message and stays in browse.
TEST_F(GrupyZTest, TheSecondWorkstationGetsTheLockMessageAndNoEdit)
{
    const int t1 = AddTask(seed(), {seeded.unitAll, QStringLiteral("Z1")});
    AddTaskMembership(seed(), t1, ownW);
    auto& z = open();
    TdtmSlwB& first = module();
    auto dm2 = connect();
    ASSERT_TRUE(dm2);
    core::TRights rights2(dm2->DB);
    TdtmSlwB second(*dm2, &rights2);
    second.Create();
    {
        TGrupyZ other(second, false, 2010, QDate(2010, 1, 15));
        other.SetFlow(QStringLiteral("W"));
        for (TdtmSlwB* m : {&first, &second}) ASSERT_TRUE(m->qryPB_S_GRUPYZ.Locate(QStringLiteral("ID_GRZ"), ownW));
        z.SetTasksPage(true);
        other.SetTasksPage(true);
        for (data::QueryDataSet TdtmSlwB::*list : {&TdtmSlwB::qryPB_S_GRUPYZ, &TdtmSlwB::qryPB_GRUPYZ}) {
            ASSERT_TRUE(edit(first.*list)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
            dialogs.clear();
            EXPECT_FALSE(edit(second.*list));
            EXPECT_EQ((second.*list).State(), data::DataSetState::Browse);
            EXPECT_EQ(dialogs.texts(), QStringList{core::kLockMessage});
            (first.*list).Cancel();
        }
    }
    second.Destroy();
}

// The membership dates edited under the member list are saved when the list moves on, and the
// next task added takes them as its period.
TEST_F(GrupyZTest, TheMembershipPeriodFollowsTheDatesLastTyped)
{
    const int t1 = AddTask(seed(), {seeded.unitAll, QStringLiteral("Z1")});
    const int t2 = AddTask(seed(), {seeded.unitAll, QStringLiteral("Z2")});
    AddTask(seed(), {seeded.unitAll, QStringLiteral("Z3")});
    AddTaskMembership(seed(), t1, ownW);
    AddTaskMembership(seed(), t2, ownW);
    auto& z = open();
    TdtmSlwB& m = module();
    ASSERT_TRUE(m.qryPB_S_GRUPYZ.Locate(QStringLiteral("ID_GRZ"), ownW));
    z.SetTasksPage(true);
    data::DataSet& a = m.qryPB_GRUPYZ;
    ASSERT_TRUE(edit(a));
    a.FieldByName(QStringLiteral("DATA_OD")).SetValue(QDate(2012, 3, 1));
    a.Next();
    EXPECT_EQ(committed(QStringLiteral("SELECT DATA_OD FROM PB_GRUPY_Z WHERE ID_ZADANIA = :Z"), {{QStringLiteral("Z"), t1}}).toDate(),
              QDate(2012, 3, 1));
    ASSERT_TRUE(z.AddTask());
    EXPECT_EQ(z.MemberOd(), QDate(2012, 3, 1));
    EXPECT_EQ(committed(QStringLiteral("SELECT MAX(DATA_OD) FROM PB_GRUPY_Z")).toDate(), QDate(2012, 3, 1));
    EXPECT_TRUE(TGrupyZ::LocateCode(a, QStringLiteral("z3")));
    EXPECT_EQ(a.FieldByName(QStringLiteral("KOD_Z")).AsString(), QStringLiteral("Z3"));
}

// The groups offered elsewhere keep the organ budget window's flows while it names them.
TEST_F(GrupyZTest, TheNonStatutoryGroupListFollowsTheOrganWindowsFlows)
{
    start();
    TdtmSlwB& m = module();
    m.qryPB_SL_GRZ.Open();
    EXPECT_EQ(shown(m.qryPB_SL_GRZ), (QStringList{QStringLiteral("GD"), QStringLiteral("GW")}));
    m.SetOrganReportFlows(QStringLiteral("WR"));
    m.qryPB_SL_GRZ.Refilter();
    EXPECT_EQ(shown(m.qryPB_SL_GRZ), QStringList{QStringLiteral("GW")});
    m.SetOrganReportFlows({});
    m.qryPB_SL_GRZ.Refilter();
    EXPECT_EQ(shown(m.qryPB_SL_GRZ).size(), 2);
}

// The window gives the module's statements back when it goes.
TEST_F(GrupyZTest, TheReplacedStatementsComeBackWhenTheWindowCloses)
{
    start();
    TdtmSlwB& m = module();
    const QString candidates = m.qryPB_SL_ZADANIA.Sql(), members = m.qryPB_GRUPYZ.Sql();
    open().SetTasksPage(true);
    EXPECT_NE(m.qryPB_SL_ZADANIA.Sql(), candidates);
    logic.reset();
    EXPECT_EQ(m.qryPB_SL_ZADANIA.Sql(), candidates);
    EXPECT_EQ(m.qryPB_GRUPYZ.Sql(), members);
    EXPECT_TRUE(m.qryPB_SL_ZADANIA.Active());
    EXPECT_EQ(m.GrupyZWindow, nullptr);
}

// Two desks, on the embedded engine and through the test run's server: this desk adds a task to a
// group the other desk deletes meanwhile (its memberships and itself). Committed, the delete
// refuses the membership with its message; still uncommitted, the other desk holds the group (the
// lock message). Either way the task joins nothing.
class GrupyZDesks : public GrupyZTest, public ::testing::WithParamInterface<DeskLink> {
protected:
    void SetUp() override
    {
        if (GetParam() == DeskLink::Server && !throughServer()) GTEST_SKIP() << kNoServer;
    }
};

INSTANTIATE_TEST_SUITE_P(Desks, GrupyZDesks, ::testing::Values(DeskLink::Embedded, DeskLink::Server),
                         [](const auto& info) { return DeskLinkName(info.param); });

TEST_P(GrupyZDesks, ATaskJoinsNoGroupTheOtherDeskDeleted)
{
    const int task = AddTask(seed(), {seeded.unitAll, QStringLiteral("Z1")});
    const int second = AddTaskGroup(seed(), TaskGroupSpec{QStringLiteral("GW2"), QStringLiteral("Druga grupa wydatków"), 0, QStringLiteral("W")});
    auto& z = open();
    TdtmSlwB& m = module();
    const struct {
        int group;
        bool commits;
        QString refusal;
    } cases[] = {{ownW, true, kGroupGone}, {second, false, core::kLockMessage}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commits ? "committed" : "uncommitted");
        ASSERT_TRUE(m.qryPB_S_GRUPYZ.Locate(QStringLiteral("ID_GRZ"), c.group));
        z.SetTasksPage(true);
        ASSERT_TRUE(m.qryPB_SL_ZADANIA.Locate(QStringLiteral("ID_ZADANIA"), task));
        auto other = desk();
        other->execute(QStringLiteral("DELETE FROM PB_GRUPY_Z WHERE ID_GRZ = :G"), {{QStringLiteral("G"), c.group}});
        EXPECT_EQ(other->execute(QStringLiteral("DELETE FROM PB_S_GRUPYZ WHERE ID_GRZ = :G"), {{QStringLiteral("G"), c.group}}), 1);
        if (c.commits) other->commit();
        dialogs.clear();
        EXPECT_FALSE(z.AddTask());
        other->rollback();
        other->close();
        EXPECT_EQ(dialogs.texts(), QStringList{c.refusal});
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PB_GRUPY_Z WHERE ID_ZADANIA = :Z"), {{QStringLiteral("Z"), task}}), 0);
    }
}
