// The recalculation logic over the database: lists built from the ticked groups and the scope
// offered per flow kind, run on the expected-execution working copy and on a table of its own.

#include "support/SlwBFixture.h"

#include "execution/expected/SzacowanieLogic.h"
#include "execution/expected/dtmPrzewidWykon.h"
#include "platform/db/Connection.h"

#include <gtest/gtest.h>

namespace tarvo::test {
namespace {

using execution::TSzacowanieLogic;

QString q(const char* t) { return QString::fromUtf8(t); }

// Seeds a paragraph group holding only 401 and a task group holding only Z12. Z13 belongs to no
// group, so a list that ignored membership would show it.
class SzacowanieDb : public SlwBFixture {
protected:
    SzacowanieDb()
    {
        parGroup = AddParagraphGroup(seed(), ParagraphGroupSpec{q("G1")});
        AddGroupParagraph(seed(), parGroup, q("401"));
        task12 = AddTask(seed(), {seeded.unitAll, q("Z12"), q("Zadanie")});
        taskOther = AddTask(seed(), {seeded.unitAll, q("Z13"), q("Inne")});
        taskGroup = AddTaskGroup(seed(), TaskGroupSpec{q("GZ")});
        AddTaskMembership(seed(), task12, taskGroup);
    }
    ~SzacowanieDb() override { execution::ReleaseDtmPrzewidWykon(); }

    int parGroup = 0, task12 = 0, taskOther = 0, taskGroup = 0;
};

TEST_F(SzacowanieDb, ListsComeFromTheTickedGroupsAndAnEmptyChoiceGivesNone)
{
    start(q("2010"));
    data::MemTable t;
    TSzacowanieLogic logic(dm->DB, q("R"), t);
    EXPECT_EQ(logic.BuildParList(), QString());
    logic.tickedParGroups = {parGroup};
    // Each entry in a built list is followed by a space, the last one too.
    EXPECT_EQ(logic.BuildParList(), q("401 "));
    EXPECT_EQ(logic.BuildTaskListByGroups(), QString());
    logic.tickedTaskGroups = {taskGroup};
    // The list holds the task's database id, not its code, and taskOther stays out because it has
    // no membership in the ticked group.
    EXPECT_EQ(logic.BuildTaskListByGroups(), QString::number(task12) + q(" "));
}

TEST_F(SzacowanieDb, FlowKindFOffersNoParagraphGroups)
{
    start(q("2010"));
    data::MemTable t;
    EXPECT_EQ(TSzacowanieLogic(dm->DB, q("F"), t).ScopeItems(), (QStringList{q("Całego Planu"), q("Grupy Zadań")}));
    EXPECT_EQ(TSzacowanieLogic(dm->DB, q("F"), t).TaskFlows(), (QStringList{q("Przychody"), q("Rozchody")}));
    EXPECT_EQ(TSzacowanieLogic(dm->DB, q(" "), t).ScopeItems().size(), 3);
}

TEST_F(SzacowanieDb, AParagraphGroupOfExpenditureScalesOnlyItsExpenditureRows)
{
    start(q("2010"));
    data::MemTable t;
    t.AddField(data::FieldDef::data(q("PRZEPLYW"), data::FieldType::String, 1));
    t.AddField(data::FieldDef::data(q("PAR"), data::FieldType::String, 3));
    t.AddField(data::FieldDef::data(q("ID_ZADANIA"), data::FieldType::Integer));
    t.AddField(data::FieldDef::data(q("WARTOSC"), data::FieldType::Float));
    t.Open();
    for (const char* flow : {"W", "D"}) {
        // The two rows agree in paragraph, task and value and differ only in flow, so a difference
        // after the recalculation can come only from parFlow.
        t.Append();
        t.FieldByName("PRZEPLYW").SetValue(q(flow));
        t.FieldByName("PAR").SetValue(q("401"));
        t.FieldByName("ID_ZADANIA").SetAsInteger(0);
        t.FieldByName("WARTOSC").SetAsFloat(200);
        t.Post();
    }
    TSzacowanieLogic logic(dm->DB, q(" "), t);
    logic.scope = execution::ssParagraphGroups;
    logic.parFlow = q("W");
    logic.coefficient = 50;
    logic.tickedParGroups = {parGroup};
    // The coefficient is a percentage: the W row becomes 200 * 50 / 100 = 100. The D row also has
    // paragraph 401 but fails the flow condition and keeps 200.
    logic.Recalculate(nullptr);
    t.First();
    EXPECT_EQ(t.FieldByName("WARTOSC").AsFloat(), 100.0);
    t.Next();
    EXPECT_EQ(t.FieldByName("WARTOSC").AsFloat(), 200.0);
    // Refresh only, without the expected-execution module, changes nothing.
    logic.refreshOnly = true;
    // Scope, tick and coefficient are still set from the first run, so a recalculation that
    // ignored refreshOnly would halve the W row again, to 50.
    logic.Recalculate(nullptr);
    t.First();
    EXPECT_EQ(t.FieldByName("WARTOSC").AsFloat(), 100.0);
}

}  // namespace
}  // namespace tarvo::test
