// Detail datasets following a master by field ranges: after the first move the rows of a key are
// found through an index of the detail's rows, and what the detail shows must stay exactly what
// testing every row showed — same rows, same order, the same comparison of values (case and
// blanks kept, nulls never matching, values converted to the detail field's type).
// A detail nothing watches follows only when it is read, and must show the same.
#include "platform/data/MemTable.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace tarvo::data;

namespace {

// The ID values of the detail's visible rows, in order.
QList<int> shown(DataSet& d)
{
    QList<int> ids;
    for (int i = 0; i < d.RecordCount(); ++i) ids << d.ValueAt(i, d.FieldByName("ID").Index()).toInt();
    return ids;
}

// What testing every row shows for the master's current row: the rows whose key fields equal
// the master's values converted to their types, no master value null.
QList<int> expected(DataSet& master, const QStringList& masterFields, MemTable& all, const QStringList& detailFields)
{
    QList<int> ids;
    if (master.IsEmpty()) return ids;
    QVariantList key;
    for (int i = 0; i < masterFields.size(); ++i) {
        const QVariant v = master.FieldByName(masterFields[i]).Value();
        if (v.isNull()) return ids;
        const Field& f = all.FieldByName(detailFields[i]);
        key << toFieldValue(f.DataType(), v, f.Def().scale);
    }
    for (int row = 0; row < all.RecordCount(); ++row) {
        bool same = true;
        for (int i = 0; same && i < detailFields.size(); ++i)
            same = compareValues(all.ValueAt(row, all.FieldByName(detailFields[i]).Index()), key[i]) == 0;
        if (same) ids << all.ValueAt(row, all.FieldByName("ID").Index()).toInt();
    }
    return ids;
}

QVariant dec(qint64 units, int scale) { return QVariant::fromValue(tarvo::Decimal(units, scale)); }

struct Table {
    QList<std::pair<QString, FieldType>> fields;
    QList<QVariantList> rows;  // values in field order
};

void fill(MemTable& t, const Table& spec, bool withId)
{
    if (withId) t.AddField(FieldDef::data("ID", FieldType::Integer));
    for (const auto& [name, type] : spec.fields) t.AddField(FieldDef::data(name, type, type == FieldType::String ? 10 : 0));
    t.Open();
    int id = 0;
    for (const QVariantList& r : spec.rows) {
        t.Append();
        if (withId) t.FieldByName("ID").SetAsInteger(++id);
        for (int i = 0; i < r.size(); ++i) t.FieldByName(spec.fields[i].first).SetValue(r[i]);
        t.Post();
    }
}

TEST(FieldRange, ShowsWhatTestingEveryRowShowsOnEveryMoveTwice)
{
    const QVariant null;
    struct Case {
        const char* what;
        Table master, detail;
        QString masterFields, detailFields;
    };
    const Case cases[] = {
        {"empty detail", {{{"K", FieldType::Integer}}, {{1}, {2}}}, {{{"K", FieldType::Integer}}, {}}, "K", "K"},
        {"duplicate keys keep their order",
         {{{"K", FieldType::Integer}}, {{1}, {2}, {3}, {1}}},
         {{{"K", FieldType::Integer}}, {{2}, {1}, {2}, {1}, {1}, {5}}},
         "K",
         "K"},
        {"null keys: a null master value shows nothing, a null detail value never shows",
         {{{"K", FieldType::Integer}}, {{null}, {1}, {2}}},
         {{{"K", FieldType::Integer}}, {{null}, {1}, {null}, {1}}},
         "K",
         "K"},
        {"texts compare with case and blanks as they stand",
         {{{"S", FieldType::String}}, {{"ab"}, {"AB"}, {"ab "}, {" ab"}, {""}}},
         {{{"S", FieldType::String}}, {{"ab"}, {"AB"}, {"ab "}, {"Ab"}, {" ab"}, {""}, {null}}},
         "S",
         "S"},
        {"two fields, one of them null in some rows",
         {{{"D", FieldType::String}, {"R", FieldType::String}}, {{"801", "80101"}, {"801", "80104"}, {"750", null}, {"750", "75011"}}},
         {{{"D", FieldType::String}, {"R", FieldType::String}},
          {{"801", "80101"}, {"801", "80104"}, {"801", "80101"}, {"750", null}, {"750", "75011"}, {null, "75011"}}},
         "D;R",
         "D;R"},
        {"master numbers converted to detail texts",
         {{{"N", FieldType::Integer}}, {{801}, {7}, {750}}},
         {{{"S", FieldType::String}}, {{"801"}, {"0801"}, {"750"}, {"801"}}},
         "N",
         "S"},
        {"decimals of another scale are the same value",
         {{{"A", FieldType::Float}}, {{1.5}, {2.0}, {0.0}}},
         {{{"A", FieldType::Decimal}}, {{dec(150, 2)}, {dec(2, 0)}, {dec(15, 1)}, {dec(0, 3)}}},
         "A",
         "A"},
        {"large integers against integers",
         {{{"K", FieldType::LargeInt}}, {{qint64(5)}, {qint64(1) << 40}}},
         {{{"K", FieldType::Integer}}, {{5}, {6}, {5}}},
         "K",
         "K"},
        {"dates",
         {{{"T", FieldType::Date}}, {{QDate(2011, 1, 20)}, {QDate(2011, 3, 1)}}},
         {{{"T", FieldType::Date}}, {{QDate(2011, 3, 1)}, {QDate(2011, 1, 20)}, {QDate(2011, 3, 1)}}},
         "T",
         "T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemTable master, detail, all;
        fill(master, c.master, false);
        fill(detail, c.detail, true);
        fill(all, c.detail, true);
        detail.SetMasterSource(&master, c.masterFields, c.detailFields);
        const QStringList mf = c.masterFields.split(';'), df = c.detailFields.split(';');
        for (int pass = 0; pass < 2; ++pass) {
            for (master.First(); !master.Eof(); master.Next()) {
                EXPECT_EQ(shown(detail), expected(master, mf, all, df)) << "pass " << pass << ", master row " << master.RecNo();
            }
        }
    }
}

class LinkedDetail : public ::testing::Test {
protected:
    void SetUp() override
    {
        fill(master, {{{"K", FieldType::Integer}}, {{1}, {2}, {3}}}, false);
        fill(detail, {{{"K", FieldType::Integer}, {"V", FieldType::String}}, {{1, "a"}, {2, "b"}, {1, "c"}, {3, "d"}, {2, "e"}}}, true);
        detail.SetMasterSource(&master, "K", "K");
        visitAll();  // the rows are indexed from here on
    }
    void visitAll()
    {
        for (int row = 0; row < master.RecordCount(); ++row) master.MoveToIndex(row);
        master.First();
    }
    void at(int key) { ASSERT_TRUE(master.Locate("K", key)); }
    MemTable master, detail;
};

TEST_F(LinkedDetail, InsertsEditsAndDeletesShowAtOnce)
{
    at(1);
    EXPECT_EQ(shown(detail), (QList<int>{1, 3}));
    detail.Append();  // takes the master's key
    detail.FieldByName("ID").SetAsInteger(6);
    detail.Post();
    at(2);
    at(1);
    EXPECT_EQ(shown(detail), (QList<int>{1, 3, 6}));

    // A row given another key leaves this master's rows and shows under the other one.
    ASSERT_TRUE(detail.Locate("ID", 3));
    detail.Edit();
    detail.FieldByName("K").SetAsInteger(3);
    detail.Post();
    EXPECT_EQ(shown(detail), (QList<int>{1, 6}));
    at(3);
    EXPECT_EQ(shown(detail), (QList<int>{3, 4}));
    at(1);
    EXPECT_EQ(shown(detail), (QList<int>{1, 6}));

    // An edit cancelled puts the key back; an insert cancelled leaves nothing behind.
    detail.First();
    detail.Edit();
    detail.FieldByName("K").SetAsInteger(2);
    detail.Cancel();
    detail.Insert();
    detail.FieldByName("ID").SetAsInteger(7);
    detail.Cancel();
    at(2);
    EXPECT_EQ(shown(detail), (QList<int>{2, 5}));
    at(1);
    EXPECT_EQ(shown(detail), (QList<int>{1, 6}));

    // Deleted rows are gone under every key.
    detail.First();
    detail.Delete();
    at(2);
    detail.First();
    detail.Delete();
    visitAll();
    at(1);
    EXPECT_EQ(shown(detail), (QList<int>{6}));
    at(2);
    EXPECT_EQ(shown(detail), (QList<int>{5}));
}

TEST_F(LinkedDetail, ReopeningSortingAndEmptyingReadTheNewRows)
{
    detail.SortBy("V", true);
    at(1);
    EXPECT_EQ(shown(detail), (QList<int>{3, 1}));
    at(2);
    EXPECT_EQ(shown(detail), (QList<int>{5, 2}));
    detail.SortBy("");

    detail.EmptyTable();
    at(1);
    EXPECT_TRUE(detail.IsEmpty());
    detail.Append();
    detail.FieldByName("ID").SetAsInteger(9);
    detail.Post();
    at(3);
    at(1);
    EXPECT_EQ(shown(detail), (QList<int>{9}));

    detail.Close();
    detail.Open();  // a memory table comes back empty
    visitAll();
    at(1);
    EXPECT_TRUE(detail.IsEmpty());
}

TEST_F(LinkedDetail, TheRecordFilterStillDecidesAndSeesOnlyTheKeysRows)
{
    QList<int> asked;
    detail.OnFilterRecord = [&asked](DataSet& d) {
        asked << d.FieldByName("ID").AsInteger();
        return d.FieldByName("V").AsString() != "c";
    };
    detail.SetFiltered(true);
    visitAll();
    asked.clear();
    at(2);
    EXPECT_EQ(shown(detail), (QList<int>{2, 5}));
    EXPECT_EQ(asked, (QList<int>{2, 5})) << "the filter is asked about the key's rows only";
    at(1);
    EXPECT_EQ(shown(detail), (QList<int>{1}));
    detail.SetFiltered(false);
    EXPECT_EQ(shown(detail), (QList<int>{1, 3}));
}

TEST_F(LinkedDetail, ARowEditedWhileTheMasterMovesShowsItsNewKey)
{
    // Editing between the moves: every view in between comes from the rows as they are now.
    for (int round = 0; round < 2; ++round) {
        at(1);
        ASSERT_FALSE(detail.IsEmpty());
        detail.Edit();
        detail.FieldByName("K").SetAsInteger(2);
        at(2);  // posts the edit first
        EXPECT_EQ(detail.RecordCount(), 3 + round) << round;
    }
    at(1);
    EXPECT_TRUE(detail.IsEmpty());
}

TEST_F(LinkedDetail, TheMastersKeyChangedInPlaceIsFollowedAtOnce)
{
    at(1);
    master.Edit();
    master.FieldByName("K").SetAsInteger(2);
    EXPECT_EQ(shown(detail), (QList<int>{2, 5})) << "while the master is edited";
    master.Cancel();
    EXPECT_EQ(shown(detail), (QList<int>{1, 3}));
    master.Edit();
    master.FieldByName("K").SetAsInteger(3);
    master.Post();
    EXPECT_EQ(shown(detail), (QList<int>{4}));
}

TEST(FieldRange, AComputedMasterFieldIsReadAgainWhenRecalculated)
{
    MemTable master, detail;
    int offset = 0;
    master.AddField(FieldDef::data("K", FieldType::Integer));
    FieldDef computed = FieldDef::data("KC", FieldType::Integer);
    computed.kind = FieldKind::Calculated;
    master.AddField(computed);
    master.OnCalcFields = [&offset](DataSet& d) { d.FieldByName("KC").SetAsInteger(d.FieldByName("K").AsInteger() + offset); };
    fill(master, {{}, {}}, false);
    master.Append();
    master.FieldByName("K").SetAsInteger(1);
    master.Post();
    fill(detail, {{{"K", FieldType::Integer}}, {{1}, {2}, {2}}}, true);
    detail.SetMasterSource(&master, "KC", "K");
    master.First();
    master.First();
    EXPECT_EQ(shown(detail), (QList<int>{1}));
    offset = 1;
    master.RecalcFields();
    EXPECT_EQ(shown(detail), (QList<int>{2, 3}));
}

// A detail nothing watches follows the master's moves only when it is read; one that is watched
// (a link such as a grid, a scroll or change handler) still follows at every move. Either way it
// shows what following at once showed.
class FollowingDetail : public ::testing::Test {
protected:
    void SetUp() override
    {
        fill(master, {{{"K", FieldType::Integer}}, {{1}, {2}, {3}}}, false);
        fill(detail, {{{"K", FieldType::Integer}, {"V", FieldType::String}}, {{1, "a"}, {2, "b"}, {1, "c"}, {3, "d"}, {2, "e"}}}, true);
        detail.OnFilterRecord = [this](DataSet& d) {
            asked << d.FieldByName("ID").AsInteger();
            return true;
        };
        detail.SetFiltered(true);
        detail.SetMasterSource(&master, "K", "K");
        asked.clear();
    }
    MemTable master, detail;
    QList<int> asked;  // the rows the detail's filter was asked about
};

struct CountingLink : DataLink {
    int changes = 0;
    void dataSetChanged() override { ++changes; }
};

TEST_F(FollowingDetail, UnwatchedFollowsWhenReadWatchedAtEveryMove)
{
    master.Last();
    master.First();
    master.Next();
    EXPECT_TRUE(asked.isEmpty()) << "nobody read the detail";
    EXPECT_EQ(shown(detail), (QList<int>{2, 5}));
    EXPECT_EQ(asked, (QList<int>{2, 5})) << "only the current key's rows";

    // Watched in any of these ways, the detail follows each move at once.
    const std::function<void()> watches[] = {
        [&] { detail.AfterScroll = [](DataSet&) {}; },
        [&] { detail.BeforeScroll = [](DataSet&) {}; },
        [&] { detail.OnDataChange = [](DataSet&, Field*) {}; },
    };
    for (const auto& watch : watches) {
        watch();
        asked.clear();
        master.Last();
        master.First();
        EXPECT_EQ(asked, (QList<int>{4, 1, 3}));
        detail.AfterScroll = nullptr;
        detail.BeforeScroll = nullptr;
        detail.OnDataChange = nullptr;
    }
    CountingLink grid;
    detail.AddLink(&grid);
    master.Next();
    master.Next();
    EXPECT_EQ(grid.changes, 2);
    detail.RemoveLink(&grid);
    master.First();
    EXPECT_EQ(grid.changes, 2);
    EXPECT_EQ(shown(detail), (QList<int>{1, 3}));
}

TEST_F(FollowingDetail, ADetailOfADetailReadFirstFollowsBothMoves)
{
    MemTable sub;
    fill(sub, {{{"V", FieldType::String}}, {{"a"}, {"b"}, {"c"}, {"e"}, {"e"}}}, true);
    sub.SetMasterSource(&detail, "V", "V");
    master.Last();
    master.First();
    master.Next();  // K 2: the detail's first row is "b"
    EXPECT_EQ(shown(sub), (QList<int>{2}));
    detail.Next();  // "e"
    EXPECT_EQ(shown(sub), (QList<int>{4, 5}));
    master.Prior();  // K 1: "a"
    EXPECT_EQ(shown(sub), (QList<int>{1}));
    EXPECT_EQ(detail.RecNo(), 1);
}

TEST_F(FollowingDetail, ReadWhileTheMasterFillsARowItFollowsTheCurrentRow)
{
    // The master's computed field counts the detail's rows: computed for every row, it sees the
    // rows of the current one, as a detail that followed the last move did.
    MemTable m, d;
    m.AddField(FieldDef::data("K", FieldType::Integer));
    FieldDef count = FieldDef::data("N", FieldType::Integer);
    count.kind = FieldKind::Calculated;
    m.AddField(count);
    m.OnCalcFields = [&d](DataSet& ds) { ds.FieldByName("N").SetAsInteger(d.Active() ? d.RecordCount() : -1); };
    fill(m, {{}, {}}, false);
    for (int k : {1, 2}) {
        m.Append();
        m.FieldByName("K").SetAsInteger(k);
        m.Post();
    }
    fill(d, {{{"K", FieldType::Integer}}, {{1}, {2}, {2}}}, true);
    d.SetMasterSource(&m, "K", "K");
    m.First();
    m.Last();
    m.RecalcFields();
    EXPECT_EQ(m.ValueAt(0, 1).toInt(), 2);
    EXPECT_EQ(m.ValueAt(1, 1).toInt(), 2);
    EXPECT_EQ(shown(d), (QList<int>{2, 3}));
}

TEST_F(FollowingDetail, TheMastersControlsOffTheDetailStaysWhereItWasLeft)
{
    master.First();
    master.Next();  // K 2, not yet read
    master.DisableControls();
    master.Next();
    EXPECT_EQ(shown(detail), (QList<int>{2, 5}));
    master.EnableControls();
    EXPECT_EQ(shown(detail), (QList<int>{4}));
}

TEST_F(FollowingDetail, TheMasterClosedOrGoneLeavesARightView)
{
    master.Next();
    master.Close();
    EXPECT_TRUE(detail.IsEmpty()) << "a closed master shows nothing";
    master.Open();  // a memory table comes back empty
    EXPECT_TRUE(detail.IsEmpty());

    auto owner = std::make_unique<MemTable>();
    fill(*owner, {{{"K", FieldType::Integer}}, {{1}, {3}}}, false);
    detail.SetMasterSource(owner.get(), "K", "K");
    owner->Next();  // K 3, not yet read
    owner.reset();
    EXPECT_EQ(shown(detail), (QList<int>{4})) << "the rows of the master's last row";

    detail.SetMasterSource(&master, "K", "K");
    detail.Close();
    detail.Open();
    EXPECT_TRUE(detail.IsEmpty());

    // A ring of masters would never settle: refused.
    EXPECT_THROW(master.SetMasterSource(&detail, "K", "K"), DataError);
    EXPECT_THROW(detail.SetMasterSource(&detail, "K", "K"), DataError);
}

}  // namespace
