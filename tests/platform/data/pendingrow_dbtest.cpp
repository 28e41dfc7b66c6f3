// A row in edit or insert is never dropped unseen: a close, a refresh, a reopen, a master's move
// and a save of rows edited in memory post it first, or are refused with the post's error and
// leave it as typed. Read back through a second attachment (another workstation).
#include "support/ScratchDatabase.h"

#include "platform/data/DataError.h"
#include "platform/data/LoadedRows.h"
#include "platform/data/MemTable.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Connection.h"

#include <functional>
#include <memory>
#include <gtest/gtest.h>

using namespace tarvo::data;
using tarvo::db::Connection;
using tarvo::test::ScratchDatabase;

namespace {

// Two units, each with its amounts: unit 1 has rows 1 (100) and 2 (200), unit 2 row 3 (300).
void createAmounts(ScratchDatabase& db)
{
    db.ddl("CREATE TABLE JEDN (ID_JB INTEGER NOT NULL PRIMARY KEY)");
    db.ddl("CREATE TABLE KWOTY (ID INTEGER NOT NULL PRIMARY KEY, ID_JB INTEGER NOT NULL, KWOTA DOUBLE PRECISION, UWAGI VARCHAR(20))");
    Connection& c = db.conn();
    c.execute("INSERT INTO JEDN VALUES (1)");
    c.execute("INSERT INTO JEDN VALUES (2)");
    c.execute("INSERT INTO KWOTY VALUES (1, 1, 100, NULL)");
    c.execute("INSERT INTO KWOTY VALUES (2, 1, 200, NULL)");
    c.execute("INSERT INTO KWOTY VALUES (3, 2, 300, NULL)");
    c.commit();
}

// Every amount row as the other workstation reads it: "id:unit:amount;...".
QString stored(Connection& other)
{
    QStringList rows;
    tarvo::db::Statement st(other, "SELECT ID, ID_JB, KWOTA FROM KWOTY ORDER BY ID");
    st.execute();
    while (st.next()) rows << QString("%1:%2:%3").arg(st.value(0).toInt()).arg(st.value(1).toInt()).arg(st.value(2).toDouble());
    other.commit();
    return rows.join(';');
}

// An editor that still holds what was typed: it writes it into the field only when the dataset
// asks before a post.
class HeldText : public DataLink {
public:
    HeldText(DataSet& ds, QString field, QVariant value) : ds_(ds), field_(std::move(field)), value_(std::move(value)) { ds_.AddLink(this); }
    ~HeldText() override { ds_.RemoveLink(this); }
    void updateData() override
    {
        if (value_.isValid()) ds_.FieldByName(field_).SetValue(std::exchange(value_, QVariant()));
    }

private:
    DataSet& ds_;
    QString field_;
    QVariant value_;
};

enum class Row { Edit, Insert };

struct Step {
    const char* name;
    std::function<void(QueryDataSet& units, QueryDataSet& amounts)> act;
};

// The ways a dataset's rows go while a row may be in edit or insert.
const std::vector<Step> kSteps = {
    {"close", [](QueryDataSet&, QueryDataSet& a) { a.Close(); }},
    {"refresh", [](QueryDataSet&, QueryDataSet& a) { RefreshDataSet(a); }},
    {"reopen", [](QueryDataSet&, QueryDataSet& a) {
         a.Close();
         a.Open();
     }},
    {"new text", [](QueryDataSet&, QueryDataSet& a) { a.SetSql(a.Sql()); }},
    {"the master moves", [](QueryDataSet& u, QueryDataSet&) { u.Next(); }},
};

// Unit 1's amounts, a detail of the units, written back to KWOTY.
struct Desk {
    explicit Desk(Connection& c) : units(c, "SELECT ID_JB FROM JEDN ORDER BY ID_JB"), amounts(c, "SELECT ID, ID_JB, KWOTA, UWAGI FROM KWOTY WHERE ID_JB = :ID_JB ORDER BY ID")
    {
        amounts.Name = "amounts";
        amounts.SetUpdateTable("KWOTY", "ID");
        amounts.SetMasterSource(&units, "ID_JB", "ID_JB");
        units.Open();
        amounts.Open();
    }
    // A row typed: row 2's amount changed to 250, or a new row 4 of unit 1 with 400.
    void type(Row row)
    {
        if (row == Row::Edit) {
            ASSERT_TRUE(amounts.Locate("ID", 2));
            amounts.Edit();
            amounts.FieldByName("KWOTA").SetValue(250.0);
        } else {
            amounts.Append();
            amounts.FieldByName("ID").SetValue(4);
            amounts.FieldByName("ID_JB").SetValue(1);
            amounts.FieldByName("KWOTA").SetValue(400.0);
        }
    }
    QueryDataSet units, amounts;
};

const char* const kBefore = "1:1:100;2:1:200;3:2:300";
const char* expectedAfter(Row row) { return row == Row::Edit ? "1:1:100;2:1:250;3:2:300" : "1:1:100;2:1:200;3:2:300;4:1:400"; }

// A database of its own with the amounts, the desk's datasets open on it, and the other
// workstation's attachment that reads it back.
struct Scene {
    Scene()
    {
        createAmounts(db);
        other.open(db.params());
        desk = std::make_unique<Desk>(db.conn());
    }
    QString stored() { return ::stored(other); }
    ScratchDatabase db;
    Connection other;
    std::unique_ptr<Desk> desk;
};

// Runs `check` in a scene of its own for every step, with a row in edit and with one in insert.
void eachStepAndRow(const std::function<void(const Step&, Row, Scene&)>& check)
{
    for (const Step& step : kSteps)
        for (const Row row : {Row::Edit, Row::Insert}) {
            SCOPED_TRACE(std::string(step.name) + (row == Row::Edit ? " / edit" : " / insert"));
            Scene scene;
            check(step, row, scene);
        }
}

}  // namespace

// Each way a dataset's rows go, with a row typed in edit and in insert: the row reaches the
// database first; with nothing typed the row is let go and nothing is written.
TEST(PendingRow, ACloseRefreshReopenOrMastersMovePostsTheRowBeingEdited)
{
    eachStepAndRow([](const Step& step, Row row, Scene& s) {
        Desk& desk = *s.desk;
        desk.type(row);
        ASSERT_EQ(s.stored(), kBefore);
        ASSERT_NO_THROW(step.act(desk.units, desk.amounts));
        EXPECT_FALSE(desk.amounts.IsEditing());
        EXPECT_EQ(s.stored(), expectedAfter(row));

        // An edit or a new row with nothing typed into it holds nothing to keep.
        desk.amounts.Close();
        desk.units.First();
        desk.amounts.Open();
        if (row == Row::Edit) desk.amounts.Edit();
        else desk.amounts.Append();
        ASSERT_NO_THROW(step.act(desk.units, desk.amounts));
        EXPECT_FALSE(desk.amounts.IsEditing());
        EXPECT_EQ(s.stored(), expectedAfter(row));
    });
}

// A post refused (its check throws) refuses the close, refresh or reopen: the dataset stays open
// on the row as typed, nothing is written, and once the check lets it through the row is stored.
TEST(PendingRow, ARefusedPostKeepsTheDataSetOpenWithTheRowAsTyped)
{
    eachStepAndRow([](const Step& step, Row row, Scene& s) {
        Desk& desk = *s.desk;
        bool refuse = true;
        desk.amounts.BeforePost = [&](DataSet&) {
            if (refuse) throw DataError("Kwota nie może być przyjęta.");
        };
        desk.type(row);
        try {
            step.act(desk.units, desk.amounts);
            ADD_FAILURE() << "the step went on past a refused post";
        } catch (const DataError& e) {
            EXPECT_EQ(e.text(), "Kwota nie może być przyjęta.");
        }
        EXPECT_TRUE(desk.amounts.Active());
        EXPECT_EQ(desk.amounts.State(), row == Row::Edit ? DataSetState::Edit : DataSetState::Insert);
        EXPECT_EQ(desk.amounts.FieldByName("KWOTA").AsFloat(), row == Row::Edit ? 250.0 : 400.0);
        EXPECT_EQ(desk.units.FieldByName("ID_JB").AsInteger(), 1) << "the master stays on the row's unit";
        EXPECT_EQ(s.stored(), kBefore);

        refuse = false;
        ASSERT_NO_THROW(step.act(desk.units, desk.amounts));
        EXPECT_EQ(s.stored(), expectedAfter(row));
    });
}

// Text an editor still holds counts as typed: the close writes it into the row and posts it, also
// when nothing else of the row was changed.
TEST(PendingRow, WhatAnEditorStillHoldsIsPostedWithTheRow)
{
    Scene s;
    Desk& desk = *s.desk;
    ASSERT_TRUE(desk.amounts.Locate("ID", 1));
    desk.amounts.Edit();
    HeldText editor(desk.amounts, "KWOTA", 150.0);
    desk.amounts.Close();
    EXPECT_EQ(s.stored(), "1:1:150;2:1:200;3:2:300");
}

// A save of rows edited in memory posts the row still in edit or insert first, so that it is
// saved with the others; a refused post writes nothing and leaves the row as typed.
TEST(PendingRow, ASaveOfMemoryRowsPostsTheRowStillBeingEdited)
{
    for (const Row row : {Row::Edit, Row::Insert})
        for (const bool refused : {false, true}) {
            SCOPED_TRACE(std::string(row == Row::Edit ? "edit" : "insert") + (refused ? " / refused" : ""));
            ScratchDatabase db;
            createAmounts(db);
            Connection other;
            other.open(db.params());
            Connection& c = db.conn();
            MemTable mem("memKwoty");
            mem.AddField(FieldDef::data("ID", FieldType::Integer));
            mem.AddField(FieldDef::data("KWOTA", FieldType::Float));
            mem.Open();
            LoadedRows rows(c, "KWOTY", {"ID"}, {"KWOTA"});
            {
                tarvo::db::Statement st(c, "SELECT ID, KWOTA FROM KWOTY WHERE ID_JB = 1 ORDER BY ID");
                st.execute();
                while (st.next()) {
                    rows.Add({st.value(0)}, {st.value(1)});
                    mem.Append();
                    mem.FieldByName("ID").SetValue(st.value(0));
                    mem.FieldByName("KWOTA").SetValue(st.value(1));
                    mem.Post();
                }
                c.commit();
            }
            mem.BeforePost = [&](DataSet&) {
                if (refused) throw DataError("Kwota nie może być przyjęta.");
            };
            if (row == Row::Edit) {
                ASSERT_TRUE(mem.Locate("ID", 2));
                mem.Edit();
                mem.FieldByName("KWOTA").SetValue(250.0);
            } else {
                mem.Append();
                mem.FieldByName("ID").SetValue(4);
                mem.FieldByName("KWOTA").SetValue(400.0);
            }
            // The save writes what the table holds: a changed amount by its key, a new row whole.
            const auto work = [&] {
                for (int i = 0; i < mem.RecordCount(); ++i) {
                    const QVariant id = mem.ValueAt(i, 0), amount = mem.ValueAt(i, 1);
                    if (rows.Contains({id})) rows.Update({id}, {amount});
                    else rows.Insert({amount}, {{"ID", id}, {"ID_JB", 1}});
                }
            };
            QString refusal;
            try {
                SaveInTransaction(c, {&rows}, {&mem}, work);
            } catch (const DataError& e) {
                refusal = e.text();
            }
            EXPECT_EQ(refusal, refused ? "Kwota nie może być przyjęta." : QString());
            EXPECT_EQ(stored(other), refused ? QString(kBefore) : QString(expectedAfter(row)));
            EXPECT_EQ(mem.IsEditing(), refused);
            if (refused) {
                EXPECT_EQ(mem.FieldByName("KWOTA").AsFloat(), row == Row::Edit ? 250.0 : 400.0);
            }
        }
}
