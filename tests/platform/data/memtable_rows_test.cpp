// Memory tables: sorting, row marks, the rows' stores and bookkeeping, rows filled in one go and
// the typed setters and getters, without a database.
#include "platform/data/MemTable.h"
#include "platform/data/PackedRows.h"
#include "platform/data/NumberFormat.h"
#include "platform/data/MemTableTestTables.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>
#include <memory>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <gtest/gtest.h>

using namespace tarvo::data;
using namespace tarvo::test::memtable;

// Each sort field may carry its own direction; "descending" reverses them all, and a row posted
// later finds its place by the same directions.
TEST(MemTable, SortFieldsCarryTheirOwnDirections)
{
    MemTable t;
    t.AddField(FieldDef::data("A", FieldType::String, 5));
    t.AddField(FieldDef::data("B", FieldType::Integer));
    t.Open();
    for (auto [a, b] : {std::pair{"x", 1}, std::pair{"y", 2}, std::pair{"x", 3}, std::pair{"y", 1}}) {
        t.Append();
        t.FieldByName("A").SetAsString(a);
        t.FieldByName("B").SetAsInteger(b);
        t.Post();
    }
    auto order = [&t] {
        QStringList out;
        for (t.First(); !t.Eof(); t.Next()) out << t.FieldByName("A").AsString() + t.FieldByName("B").AsString();
        return out;
    };
    const struct {
        const char* fields;
        bool descending;
        QStringList expected;
    } cases[] = {
        {"A Asc;B Desc", false, {"x3", "x1", "y2", "y1"}},
        {"A Desc; B Asc", false, {"y1", "y2", "x1", "x3"}},
        {"A desc;B", false, {"y1", "y2", "x1", "x3"}},
        {"A Asc;B Desc", true, {"y1", "y2", "x1", "x3"}},
    };
    for (const auto& c : cases) {
        t.SortBy(c.fields, c.descending);
        EXPECT_EQ(order(), c.expected) << c.fields;
        EXPECT_EQ(t.SortFields(), "A;B") << c.fields;
    }
    t.SortBy("A Asc;B Desc");
    t.Append();
    t.FieldByName("A").SetAsString("x");
    t.FieldByName("B").SetAsInteger(2);
    t.Post();
    EXPECT_EQ(order(), (QStringList{"x3", "x2", "x1", "y2", "y1"}));
}

// A sort gives the order of comparing the rows field by field (texts without regard to case,
// nulls first, ties in the order the rows stood), whether the fields have few distinct values
// or so many that the rows are compared field by field, on a packed table and on a plain one.
TEST(MemTable, SortGivesTheOrderOfComparingFieldByField)
{
    const char* const texts[] = {"ala", "Ala", "żaba", "Żaba", "zebra", "", "ąb", "b"};
    const double reals[] = {-2.5, -0.0, 0.0, 1e-9, -1e300, 3.25, 7};
    const struct {
        const char* name;
        const char* fields;
        bool descending;
        bool plain;  // a unique index keeps the rows unpacked
    } cases[] = {
        {"few distinct values", "S;SMALL;D", false, false},
        {"few distinct values, mixed directions", "SMALL Desc;S;R Desc", false, true},
        {"many distinct values", "BIG;R;D;DAY;WIDE;S", false, false},
        {"many distinct values, descending", "WIDE;DAY Asc;BIG Desc;R;D;SMALL", true, true},
        {"one field of distinct values", "BIG", false, false},
        {"close whole numbers, extremes", "PLACE;EDGE Desc", false, false},
        {"extremes, close whole numbers, descending", "EDGE;PLACE", true, true},
    };
    for (const auto& c : cases) {
        MemTable t(QString::fromLatin1(c.name));
        t.AddField(FieldDef::data("ID", FieldType::Integer));
        t.AddField(FieldDef::data("S", FieldType::String, 10));
        t.AddField(FieldDef::data("SMALL", FieldType::Integer));
        t.AddField(FieldDef::data("BIG", FieldType::Integer));
        t.AddField(FieldDef::data("WIDE", FieldType::LargeInt));
        t.AddField(FieldDef::data("R", FieldType::Float));
        FieldDef amount = FieldDef::data("D", FieldType::Decimal);
        amount.scale = 4;
        t.AddField(amount);
        t.AddField(FieldDef::data("DAY", FieldType::Date));
        t.AddField(FieldDef::data("PLACE", FieldType::Integer));  // a few more places than rows, some twice
        t.AddField(FieldDef::data("EDGE", FieldType::LargeInt));  // the ends of the range among small numbers
        if (c.plain) t.AddUniqueIndex("IX", "ID");
        t.Open();
        quint32 seed = 12345;
        auto next = [&seed] { return seed = seed * 1103515245u + 12345u, int((seed >> 8) & 0xFFFFFF); };
        const int rows = 3000;
        for (int id = 0; id < rows; ++id) {
            t.Append();
            t.FieldByName("ID").SetAsInteger(id);
            const int x = next();
            if (x % 9) t.FieldByName("S").SetAsString(QString::fromUtf8(texts[x % 8]));
            if (x % 7) t.FieldByName("SMALL").SetAsInteger(x % 5 - 2);
            t.FieldByName("BIG").SetAsInteger(next() - 0x800000);
            if (x % 11) t.FieldByName("WIDE").SetValue(qint64(next()) * 1000003 - (qint64(1) << 40));
            if (x % 13) t.FieldByName("R").SetAsFloat(x % 3 ? reals[x % 7] : next() / 7.0 - 1e6);
            if (x % 5) t.FieldByName("D").SetAsDecimal(tarvo::Decimal(qint64(next() % 20001) - 10000, x % 3 ? 4 : 2));
            if (x % 4) t.FieldByName("DAY").SetAsDate(QDate(2000, 1, 1).addDays(next() % 9000));
            if (x % 17) t.FieldByName("PLACE").SetAsInteger((id * 7919) % (rows + 50) - 40);
            const qint64 edges[] = {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), -1, 0, 1, qint64(x % 3)};
            if (x % 19) t.FieldByName("EDGE").SetValue(edges[next() % 6]);
            t.Post();
        }
        // The rows as they stand, then sorted as the fields compare.
        std::vector<std::vector<QVariant>> before;
        for (t.First(); !t.Eof(); t.Next()) {
            std::vector<QVariant> row;
            for (int f = 0; f < t.FieldCount(); ++f) row.push_back(t.FieldAt(f).Value());
            before.push_back(std::move(row));
        }
        std::vector<std::pair<int, bool>> keys;  // field, descending
        for (const QString& entry : QString::fromLatin1(c.fields).split(';')) {
            const QStringList words = entry.split(' ');
            keys.emplace_back(t.FieldByName(words.first()).Index(), (words.size() > 1 && words.last() == "Desc") != c.descending);
        }
        std::stable_sort(before.begin(), before.end(), [&keys](const std::vector<QVariant>& a, const std::vector<QVariant>& b) {
            for (auto [f, desc] : keys) {
                const int r = compareValues(a[size_t(f)], b[size_t(f)], true);
                if (r != 0) return desc ? r > 0 : r < 0;
            }
            return false;
        });
        QList<int> expected, got;
        for (const auto& row : before) expected << row[0].toInt();
        t.SortBy(QString::fromLatin1(c.fields), c.descending);
        for (t.First(); !t.Eof(); t.Next()) got << t.FieldByName("ID").AsInteger();
        EXPECT_EQ(got, expected) << c.name;
    }
}

// The change marks an editor compares with one taken after its load: every way a row's values
// change moves its mark above the one taken; moving about, a cancelled insert and a bookkeeping
// mark do not.
TEST(MemTable, RowMarksMoveWithEveryChangeOfTheRowOnly)
{
    struct Case {
        const char* what;
        std::function<void(MemTable&)> act;
        bool firstMoved, secondMoved;
    };
    const int planAt = 8;
    const std::vector<Case> cases = {
        {"edit and post of the first row",
         [](MemTable& t) {
             t.First();
             t.Edit();
             t.FieldByName("PLAN").SetAsFloat(150);
             t.Post();
         },
         true, false},
        {"edit and cancel of the second row (its values come back, the mark stays moved)",
         [](MemTable& t) {
             t.Last();
             t.Edit();
             t.FieldByName("PLAN").SetAsFloat(1);
             t.Cancel();
         },
         false, true},
        {"edit posting the same value",
         [](MemTable& t) {
             t.First();
             t.Edit();
             t.FieldByName("PLAN").SetAsFloat(100);
             t.Post();
         },
         false, false},
        {"navigation and a cancelled insert",
         [](MemTable& t) {
             t.Last();
             t.First();
             t.Append();
             t.FieldByName("PLAN").SetAsFloat(5);
             t.Cancel();
         },
         false, false},
        {"bookkeeping mark set on the first row",
         [planAt](MemTable& t) { t.SetMarkAt(0, planAt, 999.0); },
         false, false},
        {"the second row left in edit",
         [](MemTable& t) {
             t.Last();
             t.Edit();
             t.FieldByName("PLAN").SetAsFloat(250);
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemTable t("memBudzet_J_POZ");
        definePositions(t);
        t.Open();
        addPosition(t, "801", "80101", 7, 100);
        addPosition(t, "801", "80102", 7, 200);
        const quint64 mark = t.WriteMark();
        ASSERT_LE(t.RowWrittenAt(0), mark);
        ASSERT_LE(t.RowWrittenAt(1), mark);
        c.act(t);
        EXPECT_EQ(t.RowWrittenAt(0) > mark, c.firstMoved);
        EXPECT_EQ(t.RowWrittenAt(1) > mark, c.secondMoved);
        EXPECT_GE(t.WriteMark(), mark);
        // A row read in place: its mark, and its cells where they lie, each the value ValueAt
        // reads; the row in edit is not read in place, nor, then, the rows as their store.
        EXPECT_EQ(t.StoreInRowOrder() != nullptr, !t.IsEditing());
        for (int r = 0; r < 2; ++r) {
            const DataSet::RowInPlace in = t.InPlaceAt(r);
            EXPECT_EQ(in.written, t.RowWrittenAt(r)) << "row " << r;
            EXPECT_EQ(in.packed == nullptr, t.IsEditing() && t.CurrentIndex() == r) << "row " << r;
            if (!in.packed) continue;
            for (int f = 0; f < t.FieldCount(); ++f)
                EXPECT_EQ(in.packed->sameInPlace(in.at, f, t.ValueAt(r, f)), 1) << "row " << r << ", field " << f;
        }
    }
}

// The rows read straight from their store only while the view shows its rows in its order.
TEST(MemTable, RowsAreTheirStoresOnlyInItsOrder)
{
    MemTable t("memBudzet_J_POZ");
    definePositions(t);
    t.Open();
    addPosition(t, "801", "80102", 7, 200);
    addPosition(t, "801", "80101", 7, 100);
    addPosition(t, "801", "80103", 7, 300);
    const PackedRows* store = t.StoreInRowOrder();
    ASSERT_NE(store, nullptr);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(store->sameInPlace(size_t(r), 0, t.ValueAt(r, 0)), 1) << r;
    t.OnFilterRecord = [](DataSet& ds) { return ds.FieldByName("ROZDZIAL").AsString() != QLatin1String("80101"); };
    t.SetFiltered(true);
    EXPECT_EQ(t.StoreInRowOrder(), nullptr);
    t.SetFiltered(false);
    EXPECT_EQ(t.StoreInRowOrder(), store);
    // The last row deleted leaves the others in their places; a sort moves them.
    t.Last();
    t.Delete();
    EXPECT_EQ(t.StoreInRowOrder(), store);
    t.SortBy("ROZDZIAL");
    EXPECT_EQ(t.StoreInRowOrder(), nullptr);
}

// A bookkeeping mark is written in place without events; fields a key, range or sort reads are
// refused, and so is a row being edited.
TEST(MemTable, BookkeepingMarksStayOutOfKeysAndEdits)
{
    MemTable t("memBudzet_J_POZ");
    definePositions(t);
    t.AddField(FieldDef::data("POSTED", FieldType::Integer));
    t.Open();
    addPosition(t, "801", "80101", 7, 100);
    int events = 0;
    t.BeforeEdit = t.AfterPost = [&](DataSet&) { ++events; };
    const int posted = t.FieldByName("POSTED").Index();
    t.SetMarkAt(0, posted, 1);
    EXPECT_EQ(t.FieldByName("POSTED").AsInteger(), 1);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(t.State(), DataSetState::Browse);

    struct Refused {
        const char* what;
        int row, field;
    };
    for (const Refused& r : {Refused{"a field of the unique index", 0, t.FieldByName("ROZDZIAL").Index()},
                             Refused{"a row that is not there", 5, posted}, Refused{"a field that is not there", 0, 99}}) {
        SCOPED_TRACE(r.what);
        EXPECT_THROW(t.SetMarkAt(r.row, r.field, 2), DataError);
    }
    t.SortBy("POSTED");
    EXPECT_THROW(t.SetMarkAt(0, posted, 2), DataError);
    t.SortBy(QString());
    t.Edit();
    EXPECT_THROW(t.SetMarkAt(0, posted, 2), DataError);
    t.Cancel();
    EXPECT_EQ(t.FieldByName("POSTED").AsInteger(), 1);
}

namespace {

// A table of every kind of field a load fills: texts of a width, whole numbers, an amount, an
// auto-increment number, a required field, a lookup and a calculation, under a unique index.
struct FilledTables {
    MemTable tasks;
    MemTable master;
    MemTable table;

    explicit FilledTables(const std::function<void(MemTable&)>& shape)
    {
        tasks.AddField(FieldDef::data("ID_ZADANIA", FieldType::Integer));
        tasks.AddField(FieldDef::data("NAZWA", FieldType::String, 40));
        tasks.Open();
        for (int id : {1, 2, 3}) {
            tasks.Append();
            tasks.FieldByName("ID_ZADANIA").SetAsInteger(id);
            tasks.FieldByName("NAZWA").SetAsString(QString("Zadanie %1").arg(id));
            tasks.Post();
        }
        master.AddField(FieldDef::data("ID_ZADANIA", FieldType::Integer));
        master.Open();
        master.Append();
        master.FieldByName("ID_ZADANIA").SetAsInteger(2);
        master.Post();

        table.AddField(FieldDef::data("DZIAL", FieldType::String, 3, true));
        table.AddField(FieldDef::data("ROZDZIAL", FieldType::String, 5));
        table.AddField(FieldDef::data("ID_ZADANIA", FieldType::Integer));
        table.AddField(FieldDef::data("PLAN", FieldType::Float));
        table.AddField(FieldDef::data("ai", FieldType::AutoInc));
        table.AddField(FieldDef::lookup("NazwaZadania", FieldType::String, 40, &tasks, "ID_ZADANIA", "ID_ZADANIA", "NAZWA"));
        table.AddField(FieldDef::calculated("PlanNowy", FieldType::Decimal));
        table.AddUniqueIndex("IX_POZ", "DZIAL;ROZDZIAL;ID_ZADANIA");
        table.OnCalcFields = [](DataSet& ds) {
            ds.FieldByName("PlanNowy").SetAsDecimal(ds.FieldByName("PLAN").AsDecimal() + ds.FieldByName("PLAN").AsDecimal());
        };
        table.Open();
        shape(table);
    }

    // Every field of every row shown, the current row, and what the unfiltered table holds.
    std::vector<std::string> seen()
    {
        std::vector<std::string> out;
        for (int r = 0; r < table.RecordCount(); ++r) {
            QStringList row;
            for (int f = 0; f < table.FieldCount(); ++f) {
                const QVariant v = table.ValueAt(r, f);
                const QString shown = v.isNull()                                       ? QString("null")
                                      : v.typeId() == qMetaTypeId<tarvo::Decimal>() ? v.value<tarvo::Decimal>().toString()
                                                                                      : v.toString();
                row << QString("%1:%2").arg(v.typeName() ? v.typeName() : "-", shown);
            }
            out.push_back(row.join('|').toStdString());
        }
        out.push_back(QString("current %1 of %2").arg(table.CurrentIndex()).arg(table.RecordCount()).toStdString());
        return out;
    }
};

struct RowIn {
    QVariant dzial, rozdzial, zadanie, plan;
};

const std::vector<RowIn> kRowsIn = {
    {"801", "80101", 1, 300.5}, {"600", "60016", 2, 100.0}, {"801", QVariant(), 3, 200.25},
    {"010", "01010", 2, QVariant()}, {"801", "80101", 2, 50.0}, {"600", "60016", 3, 100.0},
};

// A row's values set where it has them (a fill leaves a missing one as the new row has it).
void appendPosted(MemTable& t, const RowIn& r)
{
    t.Append();
    const std::pair<const char*, const QVariant*> values[] = {
        {"DZIAL", &r.dzial}, {"ROZDZIAL", &r.rozdzial}, {"ID_ZADANIA", &r.zadanie}, {"PLAN", &r.plan}};
    for (const auto& [field, value] : values)
        if (value->isValid()) t.FieldByName(field).SetValue(*value);
    t.Post();
}

void addFilled(MemTable::Fill& fill, const MemTable& t, const RowIn& r)
{
    std::vector<QVariant> values(size_t(t.FieldCount()));
    values[0] = r.dzial;
    values[1] = r.rozdzial;
    values[2] = r.zadanie;
    values[3] = r.plan;
    values[5] = QString("not a data field");  // ignored, as Post computes it
    fill.Add(values);
}

}  // namespace

// Rows added in one go are the rows Append/Post would have made, under every arrangement of the
// table: their values, auto-increment, lookup and calculation, order, filter, master range and the
// current row; the unique index then refuses an edit or a new row as it does after Post.
TEST(MemTable, RowsFilledInOneGoAreTheRowsAppendAndPostMake)
{
    struct Case {
        const char* name;
        std::function<void(MemTable&)> shape;
    };
    const std::vector<Case> cases = {
        {"as added", [](MemTable&) {}},
        {"sorted", [](MemTable& t) { t.SortBy("ROZDZIAL Desc;PLAN"); }},
        {"filtered",
         [](MemTable& t) {
             t.OnFilterRecord = [](DataSet& ds) { return ds.FieldByName("PLAN").AsFloat() >= 100; };
             t.SetFiltered(true);
         }},
        {"sorted and filtered",
         [](MemTable& t) {
             t.SortBy("PLAN Desc");
             t.OnFilterRecord = [](DataSet& ds) { return ds.FieldByName("DZIAL").AsString() != "010"; };
             t.SetFiltered(true);
         }},
    };
    for (const Case& c : cases) {
        for (bool ranged : {false, true}) {
            SCOPED_TRACE(QString("%1%2").arg(c.name, ranged ? ", detail of a master" : "").toStdString());
            FilledTables posted(c.shape), filled(c.shape);
            if (ranged) {
                posted.table.SetMasterSource(&posted.master, "ID_ZADANIA", "ID_ZADANIA");
                filled.table.SetMasterSource(&filled.master, "ID_ZADANIA", "ID_ZADANIA");
            }
            // The range fills ID_ZADANIA: a detail's rows leave it to the range.
            std::vector<RowIn> rows = kRowsIn;
            if (ranged)
                for (RowIn& r : rows) r.zadanie = QVariant();
            std::set<size_t> refusedAt;  // rows the range makes duplicates of earlier ones
            Bookmark lastPosted;         // current after its Post, before a later refusal's Cancel
            for (size_t i = 0; i < rows.size(); ++i) {
                try {
                    appendPosted(posted.table, rows[i]);
                    lastPosted = posted.table.GetBookmark();
                } catch (const DataError& e) {
                    EXPECT_EQ(e.kind(), ErrorKind::UniqueViolation);
                    posted.table.Cancel();
                    refusedAt.insert(i);
                }
            }
            EXPECT_EQ(refusedAt.empty(), !ranged);
            if (lastPosted.isValid() && posted.table.BookmarkValid(lastPosted)) posted.table.GotoBookmark(lastPosted);
            {
                MemTable::Fill fill(filled.table);
                for (size_t i = 0; i < rows.size(); ++i) {
                    if (refusedAt.count(i)) {
                        EXPECT_THROW(addFilled(fill, filled.table, rows[i]), DataError);
                    } else {
                        addFilled(fill, filled.table, rows[i]);
                    }
                }
            }
            EXPECT_EQ(filled.seen(), posted.seen());
            EXPECT_GT(posted.table.RecordCount(), 0);

            // The unique index holds every filled row: a row or an edit repeating a key is refused.
            for (FilledTables* t : {&posted, &filled}) {
                MemTable& table = t->table;
                std::vector<ErrorKind> refused;
                table.OnPostError = [&](DataSet&, const DataError& e) {
                    refused.push_back(e.kind());
                    return ErrorAction::Abort;
                };
                table.First();
                const QVariant dzial = table.FieldByName("DZIAL").Value(), rozdzial = table.FieldByName("ROZDZIAL").Value();
                table.Append();
                table.FieldByName("DZIAL").SetValue(dzial);
                table.FieldByName("ROZDZIAL").SetValue(rozdzial);
                if (!ranged) table.FieldByName("ID_ZADANIA").SetValue(table.ValueAt(0, 2));
                EXPECT_THROW(table.Post(), Abort);
                table.Cancel();
                table.Last();
                table.Edit();
                table.FieldByName("DZIAL").SetValue(dzial);
                table.FieldByName("ROZDZIAL").SetValue(rozdzial);
                if (!ranged) table.FieldByName("ID_ZADANIA").SetValue(table.ValueAt(0, 2));
                if (table.RecordCount() > 1) {
                    EXPECT_THROW(table.Post(), Abort);
                }
                table.Cancel();
                EXPECT_EQ(refused, std::vector<ErrorKind>(table.RecordCount() > 1 ? 2 : 1, ErrorKind::UniqueViolation));
                table.OnPostError = nullptr;
            }
            EXPECT_EQ(filled.seen(), posted.seen()) << "after the refusals";
        }
    }
}

// A row the fill refuses is refused as its Post would be, with the same error, and leaves the
// rows before it in the table.
TEST(MemTable, ARowAFillRefusesIsRefusedAsItsPostWouldBe)
{
    const std::vector<std::pair<const char*, RowIn>> cases = {
        {"a key already there", {"801", "80101", 1, 1.0}},
        {"a text longer than its field", {"801", "801011", 1, 1.0}},
        {"a required field empty", {QVariant(), "80101", 4, 1.0}},
        {"a value its field cannot take", {"801", "80102", QString("abc"), 1.0}},
    };
    for (const auto& [name, bad] : cases) {
        SCOPED_TRACE(name);
        FilledTables posted([](MemTable&) {}), filled([](MemTable&) {});
        appendPosted(posted.table, kRowsIn[0]);
        std::optional<DataError> postError;
        try {
            appendPosted(posted.table, bad);
        } catch (const DataError& e) {
            postError = e;
            posted.table.Cancel();
        }
        ASSERT_TRUE(postError);
        MemTable::Fill fill(filled.table);
        addFilled(fill, filled.table, kRowsIn[0]);
        try {
            addFilled(fill, filled.table, bad);
            ADD_FAILURE() << "the fill took the row";
        } catch (const DataError& e) {
            EXPECT_EQ(e.text(), postError->text());
            EXPECT_EQ(e.kind(), postError->kind());
        }
        addFilled(fill, filled.table, kRowsIn[1]);
        appendPosted(posted.table, kRowsIn[1]);
        fill.End();
        EXPECT_EQ(filled.seen(), posted.seen());
    }
}

// Values given through the typed setters are stored as the field keeps them, and the typed
// getters read the same values from a posted row, from the row being edited and from a
// calculated field whose inputs just changed.
TEST(MemTable, TypedSettersStoreAndTypedGettersReadTheFieldsOwnValues)
{
    MemTable t;
    t.AddField(FieldDef::data("ID", FieldType::Integer));
    t.AddField(FieldDef::data("BIG", FieldType::LargeInt));
    t.AddField(FieldDef::data("PLAN", FieldType::Float));
    FieldDef kwota = FieldDef::data("KWOTA", FieldType::Decimal);
    kwota.scale = 2;
    t.AddField(kwota);
    t.AddField(FieldDef::calculated("RAZEM", FieldType::Decimal));
    t.OnCalcFields = [](DataSet& ds) {
        ds.FieldByName("RAZEM").SetAsDecimal(ds.FieldByName("PLAN").AsDecimal() + ds.FieldByName("KWOTA").AsDecimal());
    };
    t.Open();
    Field& id = t.FieldByName("ID");
    Field& big = t.FieldByName("BIG");
    Field& plan = t.FieldByName("PLAN");
    Field& kwotaField = t.FieldByName("KWOTA");
    Field& razem = t.FieldByName("RAZEM");
    EXPECT_EQ(plan.AsFloat(), 0.0) << "a closed row gives nothing";

    t.Append();
    id.SetAsInteger(7);
    big.SetAsInteger(5'000'000'000LL);
    plan.SetAsFloat(1.5);
    kwotaField.SetAsDecimal(tarvo::Decimal(1234, 2));
    EXPECT_EQ(id.Value().typeId(), QMetaType::Int);
    EXPECT_EQ(big.Value().typeId(), QMetaType::LongLong);
    EXPECT_EQ(big.AsLargeInt(), 5'000'000'000LL);
    EXPECT_EQ(kwotaField.Value().value<tarvo::Decimal>(), tarvo::Decimal(1234, 2));
    EXPECT_EQ(razem.AsDecimal().toString(), "13.8400") << "calculated at the first read";
    t.Post();

    struct Case {
        const char* what;
        std::function<void()> change;
        double plan;
        QString kwota, razem;
    };
    const std::vector<Case> cases = {
        {"posted", [] {}, 1.5, "12.34", "13.8400"},
        {"a decimal of another scale is rounded to the field's", [&] { kwotaField.SetAsDecimal(tarvo::Decimal(20005, 3)); }, 1.5, "20.01",
         "21.5100"},
        {"a decimal of the field's scale", [&] { kwotaField.SetAsDecimal(tarvo::Decimal(-250, 2)); }, 1.5, "-2.50", "-1.0000"},
        {"a null amount counts as nothing", [&] { kwotaField.Clear(); }, 1.5, "0.00", "1.5000"},
        {"the real amount changed", [&] { plan.SetAsFloat(-0.25); }, -0.25, "12.34", "12.0900"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t.Edit();
        c.change();
        // Read while the row is edited: the calculated field follows the change at once.
        EXPECT_EQ(plan.AsFloat(), c.plan);
        EXPECT_EQ(plan.AsDecimal(), tarvo::Decimal::fromDouble(c.plan, 4));
        EXPECT_EQ(kwotaField.AsDecimal().toString(), c.kwota);
        EXPECT_EQ(razem.AsDecimal().toString(), c.razem);
        EXPECT_EQ(razem.AsFloat(), razem.AsDecimal().toDouble());
        t.Post();
        // Read again from the posted row, held packed.
        EXPECT_EQ(plan.AsFloat(), c.plan);
        EXPECT_EQ(kwotaField.AsDecimal().toString(), c.kwota);
        EXPECT_EQ(kwotaField.Value().isNull(), c.kwota == "0.00");
        EXPECT_EQ(razem.AsDecimal().toString(), c.razem);
        EXPECT_EQ(razem.Value().value<tarvo::Decimal>().scale(), 4);
        EXPECT_EQ(id.AsInteger(), 7);
        // Back to the first values for the next case.
        t.Edit();
        plan.SetAsFloat(1.5);
        kwotaField.SetAsDecimal(tarvo::Decimal(1234, 2));
        t.Post();
    }
}

// The typed setters write a row's cells in place and the posted row hands its emptied cells to the
// next new one: a new row starts empty whatever the row before held, a value set again unchanged
// raises nothing, a refused post keeps the row's values, and an edit keeps its old values.
TEST(MemTable, TypedSettersKeepTheEditProtocolAndANewRowStartsEmpty)
{
    MemTable t;
    definePositions(t);
    t.AddField(FieldDef::data("BIG", FieldType::LargeInt));
    FieldDef kwota = FieldDef::data("KWOTA", FieldType::Decimal);
    kwota.scale = 2;
    t.AddField(kwota);
    t.Open();
    QStringList changed;
    t.OnDataChange = [&](DataSet&, Field* f) {
        if (f) changed << f->FieldName();
    };
    const auto fillRow = [&](int zadanie, const QString& rozdzial) {
        setPositionKey(t, rozdzial, zadanie);
        t.FieldByName("PLAN").SetAsFloat(zadanie * 1.5);
        t.FieldByName("BIG").SetAsInteger(5'000'000'000LL + zadanie);
        t.FieldByName("KWOTA").SetAsDecimal(tarvo::Decimal(zadanie * 100 + 1, 2));
    };
    const auto expectEmptyNewRow = [&] {
        for (int f = 0; f < t.FieldCount(); ++f) {
            if (t.FieldAt(f).DataType() == FieldType::AutoInc) continue;
            EXPECT_FALSE(t.FieldAt(f).Value().isValid()) << t.FieldAt(f).FieldName().toStdString();
        }
    };

    // Rows posted one after another, one cancelled in between, each new row empty.
    for (int z = 1; z <= 3; ++z) {
        t.Append();
        expectEmptyNewRow();
        fillRow(z, "80101");
        t.Post();
        t.Append();
        expectEmptyNewRow();
        fillRow(100 + z, "80102");
        t.Cancel();
    }
    ASSERT_EQ(t.RecordCount(), 3);

    // Set again unchanged: no change raised, the row not modified.
    t.First();
    t.Edit();
    changed.clear();
    fillRow(1, "80101");
    EXPECT_TRUE(changed.isEmpty()) << changed.join(',').toStdString();
    EXPECT_FALSE(t.Modified());
    // Changed: each field once, the old values kept until the post, back on cancel.
    t.FieldByName("ROZDZIAL").SetAsString("80195");
    t.FieldByName("PLAN").SetAsFloat(-2.25);
    t.FieldByName("BIG").SetAsInteger(7);
    t.FieldByName("KWOTA").SetAsDecimal(tarvo::Decimal(-5, 2));
    EXPECT_EQ(changed, QStringList({"ROZDZIAL", "PLAN", "BIG", "KWOTA"}));
    EXPECT_TRUE(t.Modified());
    EXPECT_EQ(t.FieldByName("ROZDZIAL").OldValue(), QVariant(QString("80101")));
    EXPECT_EQ(t.FieldByName("PLAN").OldValue(), QVariant(1.5));
    EXPECT_EQ(t.FieldByName("BIG").Value(), QVariant(qint64(7)));
    t.Cancel();
    EXPECT_EQ(t.FieldByName("ROZDZIAL").AsString(), "80101");
    EXPECT_EQ(t.FieldByName("BIG").AsLargeInt(), 5'000'000'001LL);

    // A duplicate key is refused with the row kept in insert, its values as set; corrected, it posts.
    t.Append();
    fillRow(2, "80101");
    expectPostRefusedAsDuplicate(t);
    EXPECT_EQ(t.State(), DataSetState::Insert);
    EXPECT_EQ(t.FieldByName("ID_ZADANIA").AsInteger(), 2);
    EXPECT_EQ(t.FieldByName("KWOTA").AsDecimal(), tarvo::Decimal(201, 2));
    t.FieldByName("ID_ZADANIA").SetAsInteger(4);
    t.Post();
    // An edit that moves a key and one that keeps it; then each key is found and none is taken twice.
    t.First();
    t.Edit();
    t.FieldByName("ID_ZADANIA").SetAsInteger(9);
    t.Post();
    t.Last();
    t.Edit();
    t.FieldByName("PLAN").SetAsFloat(4);
    t.Post();
    for (int z : {9, 2, 3, 4}) {
        SCOPED_TRACE(z);
        EXPECT_TRUE(t.Locate("ID_ZADANIA", z));
        // The row of 9 was 1's, the row of 4 was filled as 2's before its key was corrected.
        EXPECT_EQ(t.FieldByName("BIG").AsLargeInt(), 5'000'000'000LL + (z == 9 ? 1 : z == 4 ? 2 : z));
        t.Append();
        fillRow(z, "80101");
        EXPECT_THROW(t.Post(), DataError);
        t.Cancel();
    }
    EXPECT_FALSE(t.Locate("ID_ZADANIA", 1));

    // What the packed rows hold, read back by row: the typed values as set, of the fields' types.
    struct Expected {
        int zadanie;
        double plan;
        qint64 big;
        QString kwota;
    };
    const std::vector<Expected> rows = {{9, 1.5, 5'000'000'001LL, "1.01"}, {2, 3.0, 5'000'000'002LL, "2.01"},
                                        {3, 4.5, 5'000'000'003LL, "3.01"}, {4, 4.0, 5'000'000'002LL, "2.01"}};
    ASSERT_EQ(t.RecordCount(), int(rows.size()));
    const int zadanie = t.FieldByName("ID_ZADANIA").Index(), plan = t.FieldByName("PLAN").Index(), big = t.FieldByName("BIG").Index(),
              kwotaAt = t.FieldByName("KWOTA").Index(), rozdzial = t.FieldByName("ROZDZIAL").Index();
    for (int r = 0; r < int(rows.size()); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(t.ValueAt(r, zadanie), QVariant(rows[r].zadanie));
        EXPECT_EQ(t.ValueAt(r, plan), QVariant(rows[r].plan));
        EXPECT_EQ(t.ValueAt(r, big), QVariant(rows[r].big));
        EXPECT_EQ(t.ValueAt(r, kwotaAt).value<tarvo::Decimal>().toString(), rows[r].kwota);
        EXPECT_EQ(t.ValueAt(r, rozdzial), QVariant(QString("80101")));
    }

    // Outside an edit a typed set is refused, as any set is.
    EXPECT_THROW(t.FieldByName("PLAN").SetAsFloat(1), DataError);
    EXPECT_THROW(t.FieldByName("DZIAL").SetAsString("600"), DataError);
}

// A new row is entered in its own place among the stored rows while its values are of the fields'
// types; a value of another kind (a date, a text given to a number) holds the row apart from then
// on. Either way the same values, change events and calculated fields while it is entered, the same
// row after the post, and its key found by every later edit, search and post; a cancelled row's
// place taken by the next new row, which starts empty.
TEST(MemTable, ANewRowEnteredInItsPlaceOrHeldApartKeepsTheSameValuesAndKeys)
{
    MemTable t;
    definePositions(t);
    t.AddField(FieldDef::data("DATA_U", FieldType::Date));
    t.AddField(FieldDef::data("ZMIANA", FieldType::Float));
    t.AddField(FieldDef::calculated("PlanNowy", FieldType::Decimal));
    int calculations = 0;
    t.OnCalcFields = [&](DataSet& ds) {
        ++calculations;
        ds.FieldByName("PlanNowy").SetAsDecimal(ds.FieldByName("PLAN").AsDecimal() + ds.FieldByName("ZMIANA").AsDecimal());
    };
    t.Open();
    QStringList changed;
    t.OnDataChange = [&](DataSet&, Field* f) {
        if (f) changed << f->FieldName();
    };
    const auto setKey = [&](const QString& rozdzial, int zadanie) { setPositionKey(t, rozdzial, zadanie); };
    const auto planNowy = [&] { return t.FieldByName("PlanNowy").AsDecimal().toString(); };

    for (const bool heldApart : {false, true}) {
        SCOPED_TRACE(heldApart ? "held apart" : "in its place");
        const int zadanie = heldApart ? 2 : 1;
        t.Append();
        changed.clear();
        setKey("80101", zadanie);
        t.FieldByName("PLAN").SetAsFloat(100.5);
        EXPECT_EQ(planNowy(), "100.5000");  // calculated on the first read after a change
        if (heldApart) {
            t.FieldByName("DATA_U").SetAsDate(QDate(2024, 3, 1));
            t.FieldByName("ZMIANA").SetAsString("2,25");  // a text: converted, as SetValue does
        }
        t.FieldByName("ZMIANA").SetAsFloat(2.25);  // held apart: the same again, no change
        t.FieldByName("PLAN").SetAsFloat(100.5);   // the same again: no change
        t.FieldByName("DZIAL").SetAsString("801");
        EXPECT_EQ(planNowy(), "102.7500");
        QStringList expected = {"DZIAL", "ROZDZIAL", "PAR", "PAR4", "ID_ZADANIA", "ID_ZHIST", "ID_ZRFIN", "ID_KONTR", "PLAN"};
        if (heldApart) expected << "DATA_U" << "ZMIANA";
        else expected << "ZMIANA";
        EXPECT_EQ(changed, expected);
        EXPECT_EQ(t.FieldByName("ROZDZIAL").AsString(), "80101");
        EXPECT_FALSE(t.FieldByName("PLAN").OldValue().isValid());
        EXPECT_EQ(t.FieldByName("DATA_U").Value(), heldApart ? QVariant(QDate(2024, 3, 1)) : QVariant());
        t.Post();
        EXPECT_EQ(t.FieldByName("idd").AsInteger(), zadanie);
        EXPECT_EQ(planNowy(), "102.7500");
        EXPECT_EQ(t.ValueAt(t.CurrentIndex(), t.FieldByName("PLAN").Index()), QVariant(100.5));
    }

    // Each posted key is found and refused again: by a new row entered in its place, by a new row
    // held apart and by an edit of the other row.
    for (int zadanie : {1, 2}) {
        SCOPED_TRACE(zadanie);
        for (const bool heldApart : {false, true}) {
            t.Append();
            setKey("80101", zadanie);
            if (heldApart) t.FieldByName("DATA_U").SetAsDate(QDate(2024, 3, 2));
            expectPostRefusedAsDuplicate(t);
            EXPECT_EQ(t.State(), DataSetState::Insert);
            EXPECT_EQ(t.FieldByName("ID_ZADANIA").AsInteger(), zadanie);
            t.Cancel();
        }
        ASSERT_TRUE(t.Locate("ID_ZADANIA", 3 - zadanie));
        t.Edit();
        t.FieldByName("ID_ZADANIA").SetAsInteger(zadanie);
        EXPECT_THROW(t.Post(), DataError);
        t.Cancel();
        EXPECT_TRUE(t.Locate("DZIAL;ROZDZIAL;PAR;PAR4;ID_ZADANIA", QVariantList{"801", "80101", "421", "0", zadanie}));
        EXPECT_EQ(t.Lookup("ID_ZADANIA;ID_KONTR", QVariantList{zadanie, 0}, "PLAN"), QVariant(100.5));
    }

    // A row inserted between the others with a filter on, then cancelled: the next new row takes
    // its place and starts empty, and the rows keep their values.
    t.SetFiltered(true);
    t.OnFilterRecord = [](DataSet& ds) { return ds.FieldByName("ROZDZIAL").AsString() != "80199"; };
    t.First();
    t.Insert();
    setKey("80102", 7);
    t.FieldByName("PLAN").SetAsFloat(1);
    t.Cancel();
    t.Append();
    for (int f = 0; f < t.FieldCount(); ++f)
        if (t.FieldAt(f).Kind() == FieldKind::Data && t.FieldAt(f).DataType() != FieldType::AutoInc)
            EXPECT_FALSE(t.FieldAt(f).Value().isValid()) << t.FieldAt(f).FieldName().toStdString();
    setKey("80199", 8);  // left out by the filter once posted
    t.Post();
    t.SetFiltered(false);
    ASSERT_EQ(t.RecordCount(), 3);
    const int zadanieAt = t.FieldByName("ID_ZADANIA").Index(), rozdzialAt = t.FieldByName("ROZDZIAL").Index();
    const std::vector<std::pair<int, QString>> rows = {{1, "80101"}, {2, "80101"}, {8, "80199"}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(t.ValueAt(r, zadanieAt), QVariant(rows[size_t(r)].first));
        EXPECT_EQ(t.ValueAt(r, rozdzialAt), QVariant(rows[size_t(r)].second));
    }
    EXPECT_GT(calculations, 0);
}

// Rows appended and posted end the same whatever the table has to tell or follow: with nothing
// (the table's shortest way), with events of a new row and of a post, a change handler, a link
// listening or with the controls disabled, a filter that passes every row, a sort by the running
// number, an event of a post set while the row is posted, and the row appended while another is
// being entered. Each way sees the same rows, current row, state and refusals of repeated keys.
TEST(MemTable, RowsAppendedEndTheSameWhateverTheTableTellsOrFollows)
{
    struct Listener : DataLink {
        int heard = 0;
        void dataSetChanged() override { ++heard; }
        void recordChanged(int) override { ++heard; }
        void stateChanged() override { ++heard; }
    };
    struct Seen {
        std::vector<QVariantList> rows;
        std::vector<int> recNos;
        std::vector<DataSetState> states;
        int refused = 0;
        bool operator==(const Seen&) const = default;
    };
    struct Case {
        const char* name;
        std::function<void(MemTable&, Listener&, int&)> setUp;
        int expectedFires;  // of the events the case sets, over the whole run: each append (4 events
                            // of a new row, a change), each post tried and each done, each cell set
        int heard;          // notices the link hears (-1: no link)
        bool lastFirst = false;  // the rows shown the other way round, the new row first
    };
    const std::vector<Case> cases = {
        {"nothing to tell", [](MemTable&, Listener&, int&) {}, 0, -1},
        {"every event of a new row and a post",
         [](MemTable& t, Listener&, int& fired) {
             for (DataSet::Event* e : {&t.BeforeInsert, &t.AfterInsert, &t.BeforeScroll, &t.AfterScroll, &t.BeforePost, &t.AfterPost})
                 *e = [&fired](DataSet&) { ++fired; };
         },
         60, -1},
        {"before an insert", [](MemTable& t, Listener&, int& fired) { t.BeforeInsert = [&fired](DataSet&) { ++fired; }; }, 10, -1},
        {"after an insert", [](MemTable& t, Listener&, int& fired) { t.AfterInsert = [&fired](DataSet&) { ++fired; }; }, 10, -1},
        {"before a move", [](MemTable& t, Listener&, int& fired) { t.BeforeScroll = [&fired](DataSet&) { ++fired; }; }, 10, -1},
        {"after a move", [](MemTable& t, Listener&, int& fired) { t.AfterScroll = [&fired](DataSet&) { ++fired; }; }, 12, -1},
        {"before a post", [](MemTable& t, Listener&, int& fired) { t.BeforePost = [&fired](DataSet&) { ++fired; }; }, 10, -1},
        {"after a post", [](MemTable& t, Listener&, int& fired) { t.AfterPost = [&fired](DataSet&) { ++fired; }; }, 8, -1},
        {"a change handler", [](MemTable& t, Listener&, int& fired) { t.OnDataChange = [&fired](DataSet&, Field*) { ++fired; }; }, 102, -1},
        {"a post error handler that fails", [](MemTable& t, Listener&, int& fired) {
             t.OnPostError = [&fired](DataSet&, const DataError&) { ++fired; return ErrorAction::Fail; };
         }, 2, -1},
        {"a link listening", [](MemTable& t, Listener& l, int&) { t.AddLink(&l); }, 0, 130},
        {"a link with the controls disabled", [](MemTable& t, Listener& l, int&) {
             t.AddLink(&l);
             t.DisableControls();
         }, 0, 0},
        {"a filter passing every row", [](MemTable& t, Listener&, int&) {
             t.OnFilterRecord = [](DataSet&) { return true; };
             t.SetFiltered(true);
         }, 0, -1},
        {"sorted by the running number, the last first", [](MemTable& t, Listener&, int&) { t.SortBy("idd Desc"); }, 0, -1, true},
        {"an event of a post set while a row is posted", [](MemTable& t, Listener&, int& fired) {
             t.OnCalcFields = [&t, &fired](DataSet& ds) {
                 ds.FieldByName("PlanNowy").SetAsDecimal(ds.FieldByName("PLAN").AsDecimal());
                 if (!t.AfterPost) t.AfterPost = [&fired](DataSet&) { ++fired; };
             };
         }, 8, -1},
    };
    std::optional<Seen> plain;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemTable t;
        definePositions(t);
        t.AddField(FieldDef::calculated("PlanNowy", FieldType::Decimal));
        t.OnCalcFields = [](DataSet& ds) { ds.FieldByName("PlanNowy").SetAsDecimal(ds.FieldByName("PLAN").AsDecimal()); };
        t.Open();
        Listener link;
        int fired = 0;
        c.setUp(t, link, fired);
        Seen seen;
        const auto note = [&] {
            seen.recNos.push_back(t.RecNo());
            seen.states.push_back(t.State());
        };
        // Ten rows, every fourth repeating the key of the row before it (refused, then cancelled);
        // the sixth appended while the fifth is still being entered (posted by the append).
        for (int i = 0; i < 10; ++i) {
            t.Append();
            note();
            const int key = i % 4 == 3 ? i - 1 : i;
            setPositionKey(t, QString::number(80100 + key % 3), key);
            t.FieldByName("PLAN").SetAsFloat(i * 1.5);
            note();
            if (i == 4) continue;
            if (!postOrCancel(t)) ++seen.refused;
            note();
        }
        for (int r = 0; r < t.RecordCount(); ++r) {
            QVariantList row;
            for (int f = 0; f < t.FieldCount(); ++f) row << t.ValueAt(r, f);
            seen.rows.push_back(row);
        }
        EXPECT_EQ(seen.refused, 2);
        EXPECT_EQ(seen.rows.size(), 8u);
        if (c.lastFirst) {
            std::reverse(seen.rows.begin(), seen.rows.end());
            EXPECT_EQ(t.RecNo(), 1);  // the last row posted moved to the top
            seen.recNos = plain->recNos;
        }
        if (!plain) plain = seen;
        else EXPECT_TRUE(seen == *plain);
        EXPECT_EQ(fired, c.expectedFires);
        if (c.heard >= 0) EXPECT_EQ(link.heard, c.heard);
        t.RemoveLink(&link);
    }
}
