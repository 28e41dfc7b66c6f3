// Packed rows: typed columns that give back every value as it was stored, and tables whose
// loaded rows are packed behaving as tables of plain rows do (reading, sorting, filtering,
// locating, lookups, calculated fields, edits, deletes and appends).
#include "platform/data/LoadedRows.h"
#include "platform/data/MemTable.h"
#include "platform/data/PackedRows.h"
#include "platform/db/Decimal.h"

#include <QDate>
#include <functional>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::data;

namespace {

QVariant dec(std::int64_t units, int scale) { return QVariant::fromValue(Decimal(units, scale)); }

// Same type, same null state, same value.
::testing::AssertionResult Same(const QVariant& got, const QVariant& want)
{
    if (got.isValid() != want.isValid() || got.typeId() != want.typeId() || got.isNull() != want.isNull())
        return ::testing::AssertionFailure() << "type/null differ: " << got.typeName() << " vs " << want.typeName();
    if (want.typeId() == qMetaTypeId<Decimal>()) {
        const Decimal a = got.value<Decimal>(), b = want.value<Decimal>();
        if (a.units() != b.units() || a.scale() != b.scale())
            return ::testing::AssertionFailure() << a.toString().toStdString() << " vs " << b.toString().toStdString();
        return ::testing::AssertionSuccess();
    }
    if (want.typeId() == QMetaType::QString && got.toString().isNull() != want.toString().isNull())
        return ::testing::AssertionFailure() << "null text and empty text differ";
    if (got != want) return ::testing::AssertionFailure() << got.toString().toStdString() << " vs " << want.toString().toStdString();
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(PackedRows, EveryColumnGivesBackWhatWasStored)
{
    // Each case: the values of one column, row by row.
    const std::vector<std::pair<const char*, std::vector<QVariant>>> cases = {
        {"whole numbers with gaps", {QVariant(), 7, -2147483647 - 1, QVariant(), 2147483647, 0}},
        {"decimals of one scale", {dec(12345, 4), QVariant(), dec(-1, 4), dec(std::numeric_limits<std::int64_t>::max(), 4)}},
        {"decimals grown past four bytes, then more",
         {dec(7, 2), dec(std::int64_t(1) << 40, 2), dec(-3, 2), QVariant(), dec(5, 3), dec(-(std::int64_t(1) << 33), 2), dec(9, 2)}},
        {"decimals of two scales", {dec(12345, 4), dec(12345, 2), QVariant(), dec(5, 0)}},
        {"texts, repeated, empty and null", {QString("801"), QString("801"), QString(""), QString(), QVariant(), QString("Zadanie ąę")}},
        {"yes and no", {true, false, QVariant(), true}},
        {"mixed kinds", {7, QString("7"), dec(7, 0), 7.5, QDate(2026, 1, 15), QVariant(), true}},
        {"typed nulls", {QVariant(QMetaType::fromType<int>()), 5, QVariant(QMetaType::fromType<QString>()), QVariant()}},
        {"only missing", {QVariant(), QVariant()}},
        {"first value late", {QVariant(), QVariant(), QVariant(), QString("JB001")}},
        {"reals and dates", {1.25, QDate(2026, 12, 31), QVariant(), qint64(1) << 40}},
        {"reals", {1.25, QVariant(), -0.0, 1e300, -123456789.125, 0.1}},
        {"large whole numbers", {qint64(1) << 40, QVariant(), std::numeric_limits<qint64>::min(), qint64(0), qint64(-7)}},
        {"reals then a whole number", {2.5, 3, 4.5}},
        {"large then a whole number", {qint64(5), 5}},
    };
    for (const auto& [name, values] : cases) {
        SCOPED_TRACE(name);
        PackedRows p(2);  // the second column stays missing
        for (const QVariant& v : values) p.add({v});
        ASSERT_EQ(p.size(), values.size());
        for (size_t r = 0; r < values.size(); ++r) {
            EXPECT_TRUE(Same(p.get(r, 0), values[r])) << "row " << r;
            EXPECT_FALSE(p.get(r, 1).isValid());
        }
    }
}

// Columns of each kind and mixes of kinds, each stored in a table of one column, and every cell
// handed to `check` with the value get() reads back.
using ColumnCases = std::vector<std::pair<const char*, std::vector<QVariant>>>;
template <typename Check>
void ForEveryCell(const ColumnCases& columns, Check check)
{
    for (const auto& [name, values] : columns) {
        SCOPED_TRACE(name);
        PackedRows p(1);
        for (const QVariant& v : values) p.add({v});
        for (size_t row = 0; row < values.size(); ++row) check(p, row, p.get(row, 0));
    }
}

// A save compares loaded cells with the values now in place; it must judge every pair as the
// rule for stored values does (a null and an empty text alike, 5 and 5.0 alike, a typed null as a
// null), and say a cell is null exactly when the value read back is.
TEST(PackedRows, ACellComparedInPlaceIsJudgedAsItsValueIs)
{
    const ColumnCases columns = {
        {"whole numbers", {7, QVariant(), 0, -1}},
        {"large whole numbers", {qint64(1) << 40, QVariant(), qint64(7)}},
        {"reals", {1.25, QVariant(), -0.0, 0.0, 7.0}},
        {"texts", {QString("801"), QString(""), QString(), QVariant(), QString("7")}},
        {"decimals", {dec(700, 2), QVariant(), dec(0, 2)}},
        {"mixed kinds", {7, QString("7"), 7.5, QVariant(), QDate(2026, 1, 15)}},
        {"typed nulls", {QVariant(QMetaType::fromType<int>()), 5, QVariant(QMetaType::fromType<QString>()), QVariant()}},
    };
    const std::vector<QVariant> probes = {QVariant(), 7, 0, -1, qint64(7), qint64(1) << 40, 7.0, 1.25, -0.0, 0.0, 7.5,
                                          QString("7"), QString("801"), QString(""), QString(), dec(700, 2), dec(0, 2),
                                          QVariant(QMetaType::fromType<int>()), QVariant(QMetaType::fromType<QString>()),
                                          QDate(2026, 1, 15), true};
    // The probes held in another store too, one column each, and every column case beside them:
    // a cell compared in place with a cell of another store is judged as the two values are.
    PackedRows others(int(columns.size()) + 1);
    for (const QVariant& probe : probes) others.add({probe});
    std::vector<std::pair<int, size_t>> otherCells;  // column and row of every cell of `others`
    for (size_t r = 0; r < probes.size(); ++r) otherCells.emplace_back(0, r);
    for (size_t c = 0; c < columns.size(); ++c) {
        const std::vector<QVariant>& values = columns[c].second;
        for (size_t r = 0; r < values.size(); ++r) {
            if (r >= others.size()) others.add({});
            others.set(r, int(c) + 1, values[r]);
            otherCells.emplace_back(int(c) + 1, r);
        }
    }
    ForEveryCell(columns, [&](const PackedRows& p, size_t row, const QVariant& held) {
        EXPECT_EQ(p.isNull(row, 0), held.isNull()) << "row " << row;
        for (const QVariant& probe : probes) {
            const int same = p.sameInPlace(row, 0, probe);
            if (same < 0) continue;  // left to the caller
            EXPECT_EQ(same == 1, SameStoredValue(held, probe))
                << "row " << row << " (" << held.toString().toStdString() << ") against " << probe.typeName() << " "
                << probe.toString().toStdString();
        }
        for (const auto& [column, otherRow] : otherCells) {
            const QVariant other = others.get(otherRow, column);
            const int same = p.sameInPlace(row, 0, others, otherRow, column);
            EXPECT_EQ(same, others.sameInPlace(otherRow, column, p, row, 0)) << "row " << row << ", the other way round";
            if (same < 0) continue;
            EXPECT_EQ(same == 1, SameStoredValue(held, other))
                << "row " << row << " (" << held.toString().toStdString() << ") against " << other.typeName() << " "
                << other.toString().toStdString() << " in place";
        }
    });
}

TEST(PackedRows, ACellReadIntoAVariableIsTheCellWhateverTheVariableHeld)
{
    const ColumnCases columns = {
        {"whole numbers", {7, QVariant(), 0, -1}},
        {"large whole numbers", {qint64(1) << 40, QVariant(), qint64(7)}},
        {"reals", {1.25, QVariant(), -0.0, 7.0}},
        {"texts", {QString("801"), QString(""), QString(), QVariant(), QString("801")}},
        {"decimals", {dec(700, 2), QVariant(), dec(0, 2)}},
        {"mixed kinds", {7, QString("7"), 7.5, QVariant(), QDate(2026, 1, 15)}},
        {"typed nulls", {QVariant(QMetaType::fromType<int>()), 5, QVariant(QMetaType::fromType<QString>()), QVariant()}},
    };
    // What the variable held before: nothing, a value of each kind, a typed null.
    const std::vector<QVariant> before = {QVariant(), 3, qint64(3), 3.5, QString("inny"), dec(300, 2),
                                          QVariant(QMetaType::fromType<int>()), QDate(2026, 2, 1)};
    ForEveryCell(columns, [&](const PackedRows& p, size_t row, const QVariant& held) {
        for (const QVariant& earlier : before) {
            QVariant out = earlier;
            p.getInto(row, 0, out);
            EXPECT_EQ(out.metaType(), held.metaType()) << "row " << row << " over " << earlier.typeName();
            EXPECT_EQ(out.isNull(), held.isNull()) << "row " << row << " over " << earlier.typeName();
            EXPECT_EQ(out.toString(), held.toString()) << "row " << row << " over " << earlier.typeName();
        }
        // Read in place where the cell holds a value of the kind asked for: the value itself.
        int whole = 0;
        double real = 0;
        if (p.wholeAt(row, 0, whole)) EXPECT_TRUE(Same(QVariant(whole), held)) << "row " << row;
        if (p.realAt(row, 0, real)) EXPECT_TRUE(Same(QVariant(real), held)) << "row " << row;
        if (const QString* text = p.textAt(row, 0)) EXPECT_TRUE(Same(QVariant(*text), held)) << "row " << row;
    });
}

TEST(PackedRows, ChangedCellsKeepTheOthersAndMayChangeTheColumnsKind)
{
    struct Case {
        const char* name;
        std::vector<QVariant> before;
        size_t row;
        QVariant value;
    };
    const std::vector<Case> cases = {
        {"a whole number replaced", {1, 2, 3}, 1, 20},
        {"a value made missing", {1, 2, 3}, 0, QVariant()},
        {"a missing column gets a text in its last row", {QVariant(), QVariant()}, 1, QString("A")},
        {"a decimal of another scale", {dec(100, 4), dec(200, 4)}, 0, dec(1, 2)},
        {"a text among whole numbers", {1, 2, 3}, 2, QString("x")},
        {"a new text among texts", {QString("a"), QString("b")}, 0, QString("c")},
        {"a flag set", {false, QVariant()}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedRows p(1);
        for (const QVariant& v : c.before) p.add({v});
        p.set(c.row, 0, c.value);
        for (size_t r = 0; r < c.before.size(); ++r) EXPECT_TRUE(Same(p.get(r, 0), r == c.row ? c.value : c.before[r])) << "row " << r;
    }
}

// Text columns of many rows: texts that repeat, texts nearly all distinct (which a column stops
// looking up once it has judged them so), and columns that turn from one to the other while they
// load, with room reserved ahead or not. Every cell reads back as it was stored, beside a column
// of repeated codes, and after cells are changed.
TEST(PackedRows, TextsReadBackAsStoredWhetherTheyRepeatOrNot)
{
    const auto name = [](int i) { return QStringLiteral("Pozycja %1 poziomu %2").arg(i).arg(i % 6 + 1); };
    const auto texts = [&](int from, int count, int distinctEvery = 1) {
        std::vector<QVariant> out;
        for (int i = 0; i < count; ++i) out.emplace_back(name((from + i) / distinctEvery));
        return out;
    };
    const auto join = [](std::initializer_list<std::vector<QVariant>> parts) {
        std::vector<QVariant> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Long enough for the texts to be judged (after a few thousand searches) and found distinct.
    std::vector<QVariant> withNulls = texts(0, 9000);
    for (size_t i = 0; i < withNulls.size(); i += 7) withNulls[i] = i % 14 ? QVariant(QString()) : QVariant();
    for (size_t i = 3; i < withNulls.size(); i += 11) withNulls[i] = QString("");
    std::vector<QVariant> turnsMixed = texts(0, 6000);
    turnsMixed.emplace_back(7);  // a number: the column keeps plain values from here
    const std::vector<QVariant> more = texts(15000, 1500);
    turnsMixed.insert(turnsMixed.end(), more.begin(), more.end());
    std::vector<QVariant> alternating;
    for (int i = 0; i < 9000; ++i) alternating.emplace_back(i % 2 ? name(i) : QStringLiteral("stały"));
    std::vector<QVariant> inTurns;  // a few hundred texts, one after another, again and again
    for (int i = 0; i < 9000; ++i) inTurns.emplace_back(name(i % 600));

    struct Case {
        const char* name;
        std::vector<QVariant> values;
    };
    const std::vector<Case> cases = {
        {"distinct from the first row", texts(0, 9000)},
        {"a few texts repeated", texts(0, 9000, 600)},
        {"a few hundred texts in turns", inTurns},
        {"repeated, then distinct", join({texts(0, 1000, 200), texts(1000, 20000)})},
        {"distinct, then the same texts again", join({texts(0, 4500), texts(0, 4500), texts(0, 900)})},
        {"distinct with nulls, null texts and empty texts", withNulls},
        {"distinct, then a number among them", turnsMixed},
        {"every other row the same text", alternating},
        {"more distinct texts than two bytes number", texts(0, 70000)},
    };
    for (const Case& c : cases) {
        for (size_t reserved : {size_t(0), c.values.size(), c.values.size() / 3, c.values.size() * 2}) {
            SCOPED_TRACE(testing::Message() << c.name << ", room for " << reserved);
            PackedRows p(2);
            if (reserved) p.reserve(reserved);
            std::vector<QVariant> codes;
            for (size_t r = 0; r < c.values.size(); ++r) {
                codes.emplace_back(QStringLiteral("KOD%1").arg(r % 3));
                p.add({c.values[r], codes.back()});
            }
            std::vector<QVariant> want = c.values;
            const auto check = [&] {
                ASSERT_EQ(p.size(), want.size());
                for (size_t r = 0; r < want.size(); ++r) {
                    ASSERT_TRUE(Same(p.get(r, 0), want[r])) << "row " << r;
                    ASSERT_TRUE(Same(p.get(r, 1), codes[r])) << "row " << r;
                    ASSERT_EQ(p.isNull(r, 0), want[r].isNull()) << "row " << r;
                    ASSERT_NE(p.sameInPlace(r, 0, want[r]), 0) << "row " << r;  // the same, or left to the caller
                }
            };
            check();
            // Changed cells: a new text, a text of another row, a null, a text the column had.
            const size_t n = want.size();
            const std::vector<std::pair<size_t, QVariant>> changes = {
                {n - 1, QString("nowy")}, {0, want[n / 2]}, {n / 2, QVariant()}, {n / 3, QString("nowy")}, {n - 2, want[1]}};
            for (const auto& [row, value] : changes) {
                p.set(row, 0, value);
                want[row] = value;
            }
            check();
        }
    }
}

TEST(PackedRows, AReleasedRowsPlaceIsTakenByTheNextRowWithNothingOfItsOwn)
{
    // Three rows of a whole number, a text, a real and a mixed column; one released and added again.
    PackedRows p(4);
    const std::vector<std::vector<QVariant>> rows = {
        {1, QString("801"), 1.5, QDate(2026, 1, 1)},
        {2, QString("600"), 2.5, QString("x")},
        {3, QString("010"), 3.5, 7},
    };
    for (const auto& r : rows) p.add(r);
    p.release(1);
    for (int c = 0; c < 4; ++c) EXPECT_FALSE(p.get(1, c).isValid()) << "column " << c;
    // The new row has values in two columns only: the others are missing, not the released row's.
    const std::vector<QVariant> added = {4, QVariant(), QVariant(), QString("y")};
    EXPECT_EQ(p.add(added), 1u);
    EXPECT_EQ(p.size(), 3u);
    for (int c = 0; c < 4; ++c) {
        EXPECT_TRUE(Same(p.get(1, c), added[size_t(c)])) << "column " << c;
        EXPECT_TRUE(Same(p.get(0, c), rows[0][size_t(c)])) << "column " << c;
        EXPECT_TRUE(Same(p.get(2, c), rows[2][size_t(c)])) << "column " << c;
    }
    // With no place free, a row goes after the last.
    EXPECT_EQ(p.add(added), 3u);
}

namespace {

// A memory table filled at its open from given rows: packed (loaded rows and posted ones), or
// plain, a dataset that keeps a value list per row whatever happens to it. With `adopt` the
// packed table takes the rows packed elsewhere first, as they are.
class LoadedTable : public MemTable {
public:
    explicit LoadedTable(bool packed, bool adopt = false) : plain_(!packed), adopt_(adopt) { setPackLoadedRows(packed); }
    std::vector<std::vector<QVariant>> rows;
    // What the last open's adoption said.
    bool adopted = false;

    // Tries to take `given` at the next open instead of `rows`.
    void OpenWith(PackedRows& given)
    {
        given_ = &given;
        Close();
        Open();
        given_ = nullptr;
    }

protected:
    void doOpen() override
    {
        if (given_) {
            adopted = adoptPackedRows(*given_);
            return;
        }
        if (adopt_) {
            PackedRows packed(FieldCount());
            for (const auto& r : rows) packed.add(r);
            adopted = adoptPackedRows(packed);
            EXPECT_TRUE(adopted);
            EXPECT_EQ(packed.size(), 0u);
            return;
        }
        for (const auto& r : rows) addLoadedRow(std::vector<QVariant>(r));
    }
    bool writeChangesRow() const override { return plain_; }  // a dataset not in memory packs nothing it did not load

private:
    bool plain_;
    bool adopt_;
    PackedRows* given_ = nullptr;
};

void define(LoadedTable& t)
{
    t.AddField(FieldDef::data("ID", FieldType::Integer));
    t.AddField(FieldDef::data("DZIAL", FieldType::String, 3));
    t.AddField(FieldDef::data("KWOTA", FieldType::Decimal));
    t.AddField(FieldDef::data("PRZEPLYW", FieldType::String, 1));
    t.AddField(FieldDef::data("UDZIAL", FieldType::Float));
    t.AddField(FieldDef::data("LICZNIK", FieldType::LargeInt));
    t.AddField(FieldDef::calculated("PODWOJNA", FieldType::Decimal));
    t.AddUniqueIndex("IX_ID", "ID;DZIAL");
    t.OnCalcFields = [](DataSet& d) {
        const QVariant k = d.FieldByName("KWOTA").Value();
        if (!k.isNull()) d.FieldByName("PODWOJNA").SetAsDecimal(k.value<Decimal>() + k.value<Decimal>());
    };
    t.rows = {
        {1, QString("801"), dec(1000000, 4), QString("W")},
        {2, QString("600"), dec(-25000, 4), QString("D")},
        {3, QString("801"), QVariant(), QString("W")},
        {4, QVariant(), dec(5, 4), QVariant()},
        {5, QString("010"), dec(700000, 4), QString("W")},
    };
}

// Every visible row's values, all fields.
std::vector<std::vector<QVariant>> shown(const DataSet& t)
{
    std::vector<std::vector<QVariant>> out;
    for (int r = 0; r < t.RecordCount(); ++r) {
        out.emplace_back();
        for (int f = 0; f < t.FieldCount(); ++f) out.back().push_back(t.ValueAt(r, f));
    }
    return out;
}

void expectSame(const DataSet& packed, const DataSet& plain)
{
    const auto a = shown(packed), b = shown(plain);
    ASSERT_EQ(a.size(), b.size());
    for (size_t r = 0; r < a.size(); ++r)
        for (size_t f = 0; f < a[r].size(); ++f) EXPECT_TRUE(Same(a[r][f], b[r][f])) << "row " << r << " field " << f;
}

}  // namespace

TEST(PackedRows, APackedTableShowsWhatAPlainOneShows)
{
    // Each step is done to both tables, then both are read whole.
    const std::vector<std::pair<const char*, std::function<void(LoadedTable&)>>> steps = {
        {"opened", [](LoadedTable&) {}},
        {"sorted by text then amount", [](LoadedTable& t) { t.SortBy("DZIAL;KWOTA Desc"); }},
        {"filtered to one flow",
         [](LoadedTable& t) {
             t.OnFilterRecord = [](DataSet& d) { return d.FieldByName("PRZEPLYW").AsString() == QLatin1String("W"); };
             t.SetFiltered(true);
         }},
        {"located and edited",
         [](LoadedTable& t) {
             ASSERT_TRUE(t.Locate("ID", 5));
             t.Edit();
             t.FieldByName("KWOTA").SetAsDecimal(Decimal(1, 4));
             t.FieldByName("DZIAL").SetAsString("852");
             t.Post();
         }},
        {"an edit cancelled",
         [](LoadedTable& t) {
             ASSERT_TRUE(t.Locate("ID", 1));
             t.Edit();
             t.FieldByName("DZIAL").SetAsString("999");
             t.Cancel();
         }},
        {"a row deleted",
         [](LoadedTable& t) {
             ASSERT_TRUE(t.Locate("ID", 3));
             t.Delete();
         }},
        {"a row appended",
         [](LoadedTable& t) {
             t.Append();
             t.FieldByName("ID").SetAsInteger(6);
             t.FieldByName("DZIAL").SetAsString("700");
             t.FieldByName("KWOTA").SetAsDecimal(Decimal(3, 4));
             t.FieldByName("PRZEPLYW").SetAsString("W");
             t.Post();
         }},
        {"unfiltered", [](LoadedTable& t) { t.SetFiltered(false); }},
        {"reals and large numbers set, one made null",
         [](LoadedTable& t) {
             for (t.First(); !t.Eof(); t.Next()) {
                 t.Edit();
                 t.FieldByName("UDZIAL").SetAsFloat(t.RecNo() * 0.25);
                 t.FieldByName("LICZNIK").SetValue(qint64(t.RecNo()) << 40);
                 t.Post();
             }
             ASSERT_TRUE(t.Locate("ID", 2));
             t.Edit();
             t.FieldByName("UDZIAL").Clear();
             t.Post();
         }},
        {"rows appended and the middle one deleted",
         [](LoadedTable& t) {
             for (int id = 10; id < 13; ++id) {
                 t.Append();
                 t.FieldByName("ID").SetAsInteger(id);
                 t.FieldByName("DZIAL").SetAsString(QString::number(id * 10));
                 t.FieldByName("UDZIAL").SetAsFloat(id + 0.5);
                 t.Post();
             }
             ASSERT_TRUE(t.Locate("ID", 11));
             t.Delete();
         }},
        {"a row appended with fewer values after the delete",
         [](LoadedTable& t) {
             t.Append();
             t.FieldByName("ID").SetAsInteger(20);
             t.Post();
         }},
        {"a key another row holds refused, in a new row and in an edit",
         [](LoadedTable& t) {
             const auto refused = [&t] {
                 try {
                     t.Post();
                 } catch (const DataError& e) {
                     EXPECT_EQ(e.kind(), ErrorKind::UniqueViolation);
                     t.Cancel();
                     return true;
                 }
                 return false;
             };
             t.Append();
             t.FieldByName("ID").SetAsInteger(12);
             t.FieldByName("DZIAL").SetAsString("120");
             EXPECT_TRUE(refused());
             ASSERT_TRUE(t.Locate("ID", 2));
             t.Edit();
             t.FieldByName("ID").SetAsInteger(1);
             t.FieldByName("DZIAL").SetAsString("801");
             EXPECT_TRUE(refused());
             // The same key kept by its own row, and a key let go by a deleted row, are accepted.
             t.Edit();
             t.FieldByName("UDZIAL").SetAsFloat(9.5);
             t.Post();
             t.Append();
             t.FieldByName("ID").SetAsInteger(11);
             t.FieldByName("DZIAL").SetAsString("110");
             t.Post();
         }},
        {"an edit of a posted row cancelled",
         [](LoadedTable& t) {
             ASSERT_TRUE(t.Locate("ID", 12));
             t.Edit();
             t.FieldByName("UDZIAL").SetAsFloat(-1);
             t.FieldByName("DZIAL").Clear();
             t.Cancel();
         }},
        {"a row deleted while edited",
         [](LoadedTable& t) {
             ASSERT_TRUE(t.Locate("ID", 10));
             t.Edit();
             t.FieldByName("DZIAL").SetAsString("111");
             t.Delete();
         }},
        {"reopened", [](LoadedTable& t) {
             t.Close();
             t.Open();
         }},
        {"emptied and filled again",
         [](LoadedTable& t) {
             t.EmptyTable();
             for (int id = 30; id < 33; ++id) {
                 t.Append();
                 t.FieldByName("ID").SetAsInteger(id);
                 t.FieldByName("KWOTA").SetAsDecimal(Decimal(id, 4));
                 t.Post();
             }
         }},
    };
    LoadedTable packed(true), plain(false), adopted(true, true);
    define(packed);
    define(plain);
    define(adopted);
    packed.Open();
    plain.Open();
    adopted.Open();
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step(packed);
        step(plain);
        step(adopted);
        expectSame(packed, plain);
        EXPECT_EQ(packed.RecNo(), plain.RecNo());
        {
            SCOPED_TRACE("rows taken packed");
            expectSame(adopted, plain);
            EXPECT_EQ(adopted.RecNo(), plain.RecNo());
        }
    }
    // Lookups into the packed table, of rows loaded and rows posted, before and after a change.
    EXPECT_TRUE(Same(packed.Lookup("ID", {31}, "KWOTA"), dec(31, 4)));
    ASSERT_TRUE(packed.Locate("ID", 31));
    packed.Edit();
    packed.FieldByName("ID").SetAsInteger(41);
    packed.Post();
    EXPECT_FALSE(packed.Lookup("ID", {31}, "KWOTA").isValid());
    EXPECT_TRUE(Same(packed.Lookup("ID", {41}, "KWOTA"), dec(31, 4)));
    packed.Close();
    packed.Open();
    EXPECT_TRUE(Same(packed.Lookup("ID", {2}, "DZIAL"), QVariant(QString("600"))));
    EXPECT_TRUE(Same(packed.Lookup("DZIAL", {QString("010")}, "KWOTA"), dec(700000, 4)));
}

// Rows taken whole, in a table without indexes or calculated fields, are read and walked where
// they lie; whatever works on the rows themselves (an edit, a new row, a sort, a filter, a range,
// an index, a bookmark, a search) then finds them as a table of loaded rows has them. Each step
// starts from a table just opened, both tables read the same before it and after it.
TEST(PackedRows, RowsTakenWholeReadInPlaceAndBehaveAsLoadedOnesWhenWorkedOn)
{
    auto defineBare = [](LoadedTable& t) {
        t.AddField(FieldDef::data("ID", FieldType::Integer));
        t.AddField(FieldDef::data("DZIAL", FieldType::String, 3));
        t.AddField(FieldDef::data("KWOTA", FieldType::Decimal));
        t.rows = {
            {1, QString("801"), dec(1000000, 4)}, {2, QString("600"), dec(-25000, 4)}, {3, QString("801"), QVariant()},
            {4, QVariant(), dec(5, 4)},           {5, QString("010"), dec(700000, 4)},
        };
    };
    MemTable master;
    master.AddField(FieldDef::data("DZIAL", FieldType::String, 3));
    master.Open();
    master.Append();
    master.FieldByName("DZIAL").SetAsString("801");
    master.Post();
    auto appendRow = [](LoadedTable& t, int id) {
        t.FieldByName("ID").SetAsInteger(id);
        t.FieldByName("DZIAL").SetAsString("700");
        t.Post();
    };
    const std::vector<std::pair<const char*, std::function<void(LoadedTable&)>>> steps = {
        {"walked and read", [](LoadedTable& t) { t.Last(); t.Prior(); }},
        {"sorted", [](LoadedTable& t) { t.SortBy("DZIAL Desc;ID"); }},
        {"filtered",
         [](LoadedTable& t) {
             t.OnFilterRecord = [](DataSet& d) { return d.FieldByName("DZIAL").AsString() == QLatin1String("801"); };
             t.SetFiltered(true);
         }},
        {"edited", [](LoadedTable& t) {
             t.MoveToIndex(2);
             t.Edit();
             t.FieldByName("KWOTA").SetAsDecimal(Decimal(7, 4));
             t.Post();
         }},
        {"edit cancelled", [](LoadedTable& t) {
             t.MoveToIndex(1);
             t.Edit();
             t.FieldByName("DZIAL").SetAsString("999");
             t.Cancel();
         }},
        {"appended", [&appendRow](LoadedTable& t) { t.Append(); appendRow(t, 6); }},
        {"appended with a listener",
         [&appendRow](LoadedTable& t) {
             int scrolls = 0;
             t.AfterScroll = [&scrolls](DataSet&) { ++scrolls; };
             t.Append();
             appendRow(t, 6);
             t.AfterScroll = nullptr;
             EXPECT_GT(scrolls, 0);
         }},
        {"inserted before the third", [&appendRow](LoadedTable& t) { t.MoveToIndex(2); t.Insert(); appendRow(t, 7); }},
        {"deleted", [](LoadedTable& t) { t.MoveToIndex(3); t.Delete(); }},
        {"located", [](LoadedTable& t) { ASSERT_TRUE(t.Locate("DZIAL", QString("010"))); }},
        {"looked up", [](LoadedTable& t) { EXPECT_TRUE(Same(t.Lookup("ID", {2}, "DZIAL"), QVariant(QString("600")))); }},
        {"back to a bookmark",
         [](LoadedTable& t) {
             t.MoveToIndex(3);
             const Bookmark b = t.GetBookmark();
             EXPECT_EQ(b, t.BookmarkAt(3));
             t.First();
             EXPECT_TRUE(t.BookmarkValid(b));
             ASSERT_TRUE(t.GotoBookmark(b));
             EXPECT_EQ(t.FieldByName("ID").AsInteger(), 4);
         }},
        {"back to a position", [](LoadedTable& t) { t.MoveToIndex(4); const int p = t.RowPosition(); t.First(); ASSERT_TRUE(t.GotoRowPosition(p)); }},
        {"indexed, a repeated key refused",
         [](LoadedTable& t) {
             t.AddUniqueIndex("IX", "ID");
             t.Append();
             t.FieldByName("ID").SetAsInteger(2);
             EXPECT_THROW(t.Post(), DataError);
             t.Cancel();
         }},
        {"a range of the master's row", [&master](LoadedTable& t) { t.SetMasterSource(&master, "DZIAL", "DZIAL"); }},
        {"emptied and filled", [&appendRow](LoadedTable& t) { t.EmptyTable(); t.Append(); appendRow(t, 8); }},
        {"reopened", [](LoadedTable& t) { t.Close(); t.Open(); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        LoadedTable plain(false), adopted(true, true);
        defineBare(plain);
        defineBare(adopted);
        plain.Open();
        adopted.Open();
        // Read where they lie: every row in the store's order, no row written since it was taken.
        ASSERT_EQ(adopted.RecordCount(), 5);
        const PackedRows* store = adopted.StoreInRowOrder();
        ASSERT_NE(store, nullptr);
        for (int r = 0; r < 5; ++r) {
            const DataSet::RowInPlace p = adopted.InPlaceAt(r);
            EXPECT_EQ(p.packed, store);
            EXPECT_EQ(p.at, size_t(r));
            EXPECT_EQ(adopted.RowWrittenAt(r), 0u);
            EXPECT_EQ(adopted.BookmarkAt(r), plain.BookmarkAt(r));
            QVariant spare;
            EXPECT_TRUE(Same(adopted.ValueRefAt(r, 1, spare), plain.ValueAt(r, 1)));
        }
        for (adopted.First(), plain.First(); !adopted.Eof(); adopted.Next(), plain.Next()) {
            EXPECT_EQ(adopted.FieldByName("ID").AsInteger(), plain.FieldByName("ID").AsInteger());
            EXPECT_TRUE(Same(adopted.FieldByName("KWOTA").Value(), plain.FieldByName("KWOTA").Value()));
            EXPECT_EQ(adopted.GetBookmark(), plain.GetBookmark());
        }
        EXPECT_TRUE(plain.Eof());
        EXPECT_FALSE(adopted.ValueAt(5, 0).isValid());
        step(plain);
        step(adopted);
        expectSame(adopted, plain);
        EXPECT_EQ(adopted.RecNo(), plain.RecNo());
        EXPECT_EQ(adopted.GetBookmark(), plain.GetBookmark());
        EXPECT_TRUE(Same(adopted.FieldByName("DZIAL").Value(), plain.FieldByName("DZIAL").Value()));
    }
}

// A table takes rows packed elsewhere only when they have a column per field and no released
// row; refused, it takes nothing and the rows stay where they were.
TEST(PackedRows, ATableTakesRowsPackedElsewhereOnlyWhenTheyFitItsFields)
{
    struct Case {
        const char* name;
        int columnsMore;
        bool released;
        bool taken;
    };
    const Case cases[] = {
        {"a column per field", 0, false, true},
        {"a column too few", -1, false, false},
        {"a column too many", 1, false, false},
        {"a released row", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedTable t(true);
        define(t);
        t.Open();
        PackedRows given(t.FieldCount() + c.columnsMore);
        for (const auto& r : t.rows) given.add(r);
        if (c.released) given.release(1);
        const size_t before = given.size();
        t.OpenWith(given);
        EXPECT_EQ(t.adopted, c.taken);
        if (c.taken) {
            // The rows stand in their order, with their calculated fields and their unique index.
            EXPECT_EQ(given.size(), 0u);
            ASSERT_EQ(t.RecordCount(), int(t.rows.size()));
            LoadedTable plain(false);
            define(plain);
            plain.Open();
            expectSame(t, plain);
            EXPECT_TRUE(Same(t.Lookup("ID;DZIAL", {5, QString("010")}, "PODWOJNA"), dec(1400000, 4)));
        } else {
            EXPECT_EQ(given.size(), before);
            EXPECT_EQ(t.RecordCount(), 0);
        }
    }
}

// Rows added with their texts' numbers read back as rows added with the texts: a column started by
// a number after missing rows, a text given by number and by value alike, more texts than two
// bytes number, and a column that turns to plain values after its numbers were asked for (the
// numbers are then passed over for the values).
TEST(PackedRows, TextsAddedByTheirNumbersReadBackAsTextsAddedAsValues)
{
    struct Case {
        const char* name;
        std::vector<QVariant> column;  // row by row
        size_t distinct = 0;           // that many texts more, each once
    };
    const Case cases[] = {
        {"missing rows first, repeats, empty and null", {QVariant(), QVariant(), QString("801"), QString("801"), QString(""), QString()}},
        {"more texts than two bytes number", {QString("a"), QVariant()}, 70000},
        {"a whole number turns the column plain", {QString("801"), 7, QString("801"), QString("900")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QVariant> column = c.column;
        for (size_t i = 0; i < c.distinct; ++i) column.push_back(QString::number(i));
        PackedRows byValue(2), byNumber(2);
        const QVariant real(2.5);
        for (const QVariant& v : column) {
            byValue.add(std::vector<QVariant>{v, real});
            // A text's number is asked for as the loader meets it; 0 leaves the cell to its value.
            const std::uint32_t n = v.typeId() == QMetaType::QString ? byNumber.textNumberOf(0, v.toString()) : 0;
            const QVariant* cells[] = {v.isValid() ? &v : nullptr, &real};
            const std::uint32_t texts[] = {n, 0};
            byNumber.add(cells, texts, 2);
        }
        ASSERT_EQ(byNumber.size(), byValue.size());
        for (size_t r = 0; r < byValue.size(); ++r) {
            ASSERT_TRUE(Same(byNumber.get(r, 0), byValue.get(r, 0))) << "row " << r;
            ASSERT_TRUE(Same(byNumber.get(r, 1), real)) << "row " << r;
        }
        // A released row taken again by a row whose text comes by its number holds that text.
        const QVariant& last = column.back();
        byValue.release(0);
        byNumber.release(0);
        byValue.add(std::vector<QVariant>{last, real});
        const std::uint32_t n = last.typeId() == QMetaType::QString ? byNumber.textNumberOf(0, last.toString()) : 0;
        // Only the number is given for a text: the loader holds no value for it.
        const QVariant* cells[] = {n == 0 && last.isValid() ? &last : nullptr, &real};
        const std::uint32_t texts[] = {n, 0};
        ASSERT_EQ(byNumber.add(cells, texts, 2), 0u);
        EXPECT_TRUE(Same(byNumber.get(0, 0), byValue.get(0, 0)));
        EXPECT_TRUE(Same(byNumber.get(0, 1), real));
    }
}

// Rows given column by column, as a loader that holds each column whole gives them: they read,
// hash and compare as the same rows added one by one do, take rows added after them, and a column
// given for another number of rows, or twice, is refused.
// Columns of every kind grown together, row by row, from a few cells to a few thousand rows and
// well past (a decimal column widened and text numbers past two bytes on the way): each cell reads
// back as written, whatever the columns around it hold, after the store is shrunk, grown again
// and moved to another store.
TEST(PackedRows, ColumnsGrownTogetherKeepEachTheirOwnCells)
{
    enum { kWhole, kLarge, kReal, kDecimal, kFlag, kText, kSecondWhole, kColumns };
    const size_t sizes[] = {4095, 4096, 4097, 8193, 70'000};
    for (const size_t rows : sizes) {
        SCOPED_TRACE(rows);
        const auto value = [](size_t r, int c) -> QVariant {
            const int i = int(r);
            switch (c) {
            case kWhole: return r % 5 == 1 ? QVariant() : QVariant(i * 3 + 1);
            case kLarge: return QVariant(qint64(i) << 35);
            case kReal: return QVariant(double(i) + 0.5);
            case kDecimal: return dec(r + 1 == 4097 ? qint64(i) << 33 : i, 2);  // widens at row 4096
            case kFlag: return r % 3 == 0 ? QVariant() : QVariant(r % 2 == 0);
            case kText: return QVariant(QStringLiteral("T%1").arg(r % 70'001));  // past two bytes of numbers at the end
            default: return QVariant(-i);
            }
        };
        PackedRows p(kColumns);
        const auto addRows = [&](size_t from, size_t to) {
            for (size_t r = from; r < to; ++r) {
                const size_t at = p.addMissing();
                ASSERT_EQ(at, r);
                for (int c = 0; c < kColumns; ++c)
                    if (value(r, c).isValid()) p.set(at, c, value(r, c));
            }
        };
        const auto check = [&](const PackedRows& store, size_t count, const char* when) {
            ASSERT_EQ(store.size(), count) << when;
            for (size_t r = 0; r < count; ++r)
                for (int c = 0; c < kColumns; ++c) ASSERT_TRUE(Same(store.get(r, c), value(r, c))) << when << ": row " << r << ", column " << c;
        };
        addRows(0, rows / 2);
        p.shrink();
        check(p, rows / 2, "shrunk");
        addRows(rows / 2, rows);
        check(p, rows, "grown again");
        PackedRows moved = std::move(p);
        check(moved, rows, "moved");
    }
}

TEST(PackedRows, RowsGivenColumnByColumnAreTheRowsAddedOneByOne)
{
    struct Case {
        const char* name;
        size_t rows;
        size_t distinctTexts;  // texts of the text column before its repeats
    };
    const Case cases[] = {{"no rows", 0, 1}, {"a few rows, repeated texts", 130, 3}, {"more texts than two bytes number", 70001, 70000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enum { kWhole, kReal, kText, kNamed, kUntouched, kColumns };
        // The given texts: number 0 unused, a null text and two equal texts among them.
        std::vector<QString> texts{QStringLiteral("unused"), QString()};
        for (size_t i = 0; i < c.distinctTexts; ++i) texts.push_back(QStringLiteral("T%1").arg(i));
        texts.push_back(QStringLiteral("T0"));
        std::vector<std::int32_t> wholes(c.rows);
        std::vector<double> reals(c.rows);
        std::vector<std::uint32_t> numbers(c.rows), names(c.rows);
        std::vector<std::uint64_t> wholeHas((c.rows + 63) / 64), realHas((c.rows + 63) / 64);
        PackedRows byRow(kColumns);
        for (size_t r = 0; r < c.rows; ++r) {
            std::vector<QVariant> row(kColumns);
            if (r % 5 != 1) {
                wholes[r] = std::int32_t(r) - 40;
                wholeHas[r / 64] |= std::uint64_t(1) << (r % 64);
                row[kWhole] = wholes[r];
            }
            if (r % 7 != 2) {
                reals[r] = double(r) * 0.25;
                realHas[r / 64] |= std::uint64_t(1) << (r % 64);
                row[kReal] = reals[r];
            }
            numbers[r] = r % 11 == 3 ? 0 : std::uint32_t(r % texts.size());
            if (numbers[r] != 0) row[kText] = texts[numbers[r]];
            names[r] = r % 3 == 0 ? std::uint32_t(texts.size() - 1) : 2;  // "T0" by either of its numbers
            row[kNamed] = texts[names[r]];
            byRow.add(row);
        }
        PackedRows given(kColumns);
        given.addMissingRows(c.rows);
        given.putWholes(kWhole, wholes, wholeHas);
        given.putReals(kReal, reals, realHas);
        given.putTexts(kText, texts, numbers);
        given.putTexts(kNamed, texts, names);
        EXPECT_THROW(given.putTexts(kText, texts, numbers), std::logic_error);
        EXPECT_THROW(given.putReals(kUntouched, std::vector<double>(c.rows + 1), std::vector<std::uint64_t>((c.rows + 64) / 64)), std::logic_error);
        ASSERT_EQ(given.size(), byRow.size());
        // Rows added after the given ones, with a new text and a repeat of a given one.
        for (PackedRows* p : {&byRow, &given}) {
            p->add({QVariant(5), QVariant(1.5), QVariant(QStringLiteral("new")), QVariant(QStringLiteral("T0")), QVariant(QStringLiteral("x"))});
            p->add({QVariant(), QVariant(), QVariant(texts.back()), QVariant(), QVariant()});
        }
        for (size_t r = 0; r < byRow.size(); ++r)
            for (int f = 0; f < kColumns; ++f) {
                ASSERT_TRUE(Same(given.get(r, f), byRow.get(r, f))) << "row " << r << ", column " << f;
                ASSERT_EQ(given.hashCell(r, f, 17), byRow.hashCell(r, f, 17)) << "row " << r << ", column " << f;
                ASSERT_EQ(given.isNull(r, f), byRow.isNull(r, f)) << "row " << r << ", column " << f;
            }
        // The cells read in place, a column at a time, are the rows' values, in either store.
        for (const PackedRows* p : {&byRow, &given}) {
            PackedRows::TextCells texts;
            PackedRows::RealCells reals;
            ASSERT_TRUE(p->textCells(kText, texts));
            ASSERT_TRUE(p->realCells(kReal, reals));
            EXPECT_FALSE(p->textCells(kReal, texts));
            EXPECT_FALSE(p->realCells(kWhole, reals));
            for (size_t r = 0; r < p->size(); ++r) {
                const QVariant text = p->get(r, kText), real = p->get(r, kReal);
                ASSERT_EQ(texts.holds(r), text.isValid()) << "row " << r;
                if (texts.holds(r)) ASSERT_TRUE(Same((*p->textsOf(kText))[texts.number(r)], text)) << "row " << r;
                ASSERT_EQ(reals.holds(r), real.isValid()) << "row " << r;
                if (reals.holds(r)) ASSERT_EQ(reals.values[r], real.toDouble()) << "row " << r;
            }
        }
        // Equal texts given under two numbers are one text of the column.
        const size_t last = given.size() - 2;
        EXPECT_EQ(given.sameInPlace(last, kNamed, given, 0, kNamed), 1);
        EXPECT_EQ(given.textsOf(kNamed)->size(), 2u);  // the null text and "T0"
    }
    PackedRows holding(1);
    holding.add({QVariant(1)});
    EXPECT_THROW(holding.addMissingRows(3), std::logic_error);
}

// A column taken whole from the first rows of another store's column reads, hashes and tests null
// as the other's cells, whatever the column holds; rows added after it, with a text it holds and
// a new one, work as in a store of its own, and the other store is left as it was.
TEST(PackedRows, AColumnTakenFromAnotherStoreIsItsFirstRows)
{
    enum { kWhole, kLarge, kReal, kDecimal, kWideDecimal, kFlag, kText, kManyTexts, kPlain, kEmpty, kColumns };
    const size_t taken = 70001, held = taken + 37;  // not a whole number of 64-row words; texts past two bytes
    PackedRows from(kColumns);
    for (size_t r = 0; r < held; ++r) {
        std::vector<QVariant> row(kColumns);
        const int i = int(r);
        if (r % 5 != 1) row[kWhole] = i - 40;
        if (r % 6 != 2) row[kLarge] = qint64(i) << 33;
        if (r % 7 != 2) row[kReal] = double(i) * 0.25;
        if (r % 4 != 0) row[kDecimal] = dec(i, 2);
        row[kWideDecimal] = r % 9 ? dec(qint64(i) << 34, 4) : QVariant();
        if (r % 3) row[kFlag] = r % 2 == 0;
        if (r % 11 != 3) row[kText] = r % 13 == 5 ? QString() : QStringLiteral("T%1").arg(r % 17);
        row[kManyTexts] = QStringLiteral("N%1").arg(r);
        row[kPlain] = r % 2 ? QVariant(QDate(2024, 1, 1 + i % 28)) : QVariant(i);
        from.add(row);
    }
    PackedRows copy(kColumns);
    copy.addMissingRows(taken);
    for (int c = 0; c < kColumns; ++c) copy.putColumnOf(c, from, c);
    EXPECT_THROW(copy.putColumnOf(kText, from, kText), std::logic_error);
    PackedRows longer(1);
    longer.addMissingRows(held + 1);
    EXPECT_THROW(longer.putColumnOf(0, from, kWhole), std::logic_error);
    EXPECT_TRUE(copy.neverHeld(kEmpty));
    EXPECT_FALSE(copy.neverHeld(kText));
    ASSERT_EQ(copy.size(), taken);
    for (size_t r = 0; r < taken; ++r)
        for (int c = 0; c < kColumns; ++c) {
            ASSERT_TRUE(Same(copy.get(r, c), from.get(r, c))) << "row " << r << ", column " << c;
            ASSERT_EQ(copy.hashCell(r, c, 17), from.hashCell(r, c, 17)) << "row " << r << ", column " << c;
            ASSERT_EQ(copy.isNull(r, c), from.isNull(r, c)) << "row " << r << ", column " << c;
        }
    // Added after: the cells past the taken rows start missing, a held text is known again.
    copy.add({QVariant(1), QVariant(qint64(2)), QVariant(0.5), dec(3, 2), dec(4, 4), QVariant(true), QVariant(QStringLiteral("T3")),
              QVariant(QStringLiteral("new")), QVariant(7), QVariant(QStringLiteral("now"))});
    copy.add(std::vector<QVariant>(kColumns));
    const size_t added = taken;
    EXPECT_TRUE(Same(copy.get(added, kText), QVariant(QStringLiteral("T3"))));
    EXPECT_EQ(copy.sameInPlace(added, kText, from, 20, kText), 1);  // row 20 holds "T3"
    EXPECT_TRUE(Same(copy.get(added, kEmpty), QVariant(QStringLiteral("now"))));
    for (int c = 0; c < kColumns; ++c) EXPECT_FALSE(copy.get(added + 1, c).isValid()) << c;
    EXPECT_TRUE(Same(from.get(taken, kManyTexts), QVariant(QStringLiteral("N%1").arg(taken))));
    EXPECT_EQ(from.size(), held);
}

// A column taken from a store of as many rows holds the same cells without a copy of them; a
// write to either store, by any of the ways a store is written, changes that store alone.
TEST(PackedRows, AColumnTakenWholeIsSharedUntilEitherStoreWritesIt)
{
    enum { kWhole, kReal, kText, kColumns };
    const size_t rows = 200;
    auto fill = [&](PackedRows& from, PackedRows& taken) {
        from.reset(kColumns);
        for (size_t r = 0; r < rows; ++r)
            from.add({r % 5 ? QVariant(int(r)) : QVariant(), QVariant(double(r) / 4), QVariant(QStringLiteral("T%1").arg(r % 7))});
        taken.reset(kColumns);
        taken.addMissingRows(rows);
        for (int c = 0; c < kColumns; ++c) taken.putColumnOf(c, from, c);
    };
    auto cells = [](const PackedRows& p) {
        std::vector<QVariant> out;
        for (size_t r = 0; r < p.size(); ++r)
            for (int c = 0; c < kColumns; ++c) out.push_back(p.get(r, c));
        return out;
    };
    const std::vector<std::pair<const char*, std::function<void(PackedRows&)>>> writes = {
        {"set", [](PackedRows& p) { p.set(3, kText, QVariant(QStringLiteral("nowy"))); }},
        {"put in place", [](PackedRows& p) { EXPECT_EQ(p.putInPlace(4, kWhole, 99), 1); }},
        {"put in place, a real", [](PackedRows& p) { EXPECT_EQ(p.putInPlace(4, kReal, -1.5), 1); }},
        {"cleared", [](PackedRows& p) { p.clear(6, kReal); }},
        {"released", [](PackedRows& p) { p.release(7); }},
        {"a row added", [](PackedRows& p) { p.add({QVariant(5), QVariant(0.5), QVariant(QStringLiteral("T1"))}); }},
        {"a missing row added", [](PackedRows& p) { p.addMissing(); }},
        {"a text numbered", [](PackedRows& p) { EXPECT_NE(p.textNumberOf(kText, QStringLiteral("inny")), 0u); }},
        {"made room for", [](PackedRows& p) { p.reserve(5 * rows); }},
        {"shrunk", [](PackedRows& p) { p.shrink(); }},
    };
    for (const auto& [name, write] : writes)
        for (const bool toTaken : {false, true}) {
            SCOPED_TRACE(std::string(name) + (toTaken ? ", to the store that took the columns" : ", to the store they came from"));
            PackedRows from, taken;
            fill(from, taken);
            const std::vector<QVariant> before = cells(from);
            ASSERT_EQ(cells(taken).size(), before.size());
            for (size_t i = 0; i < before.size(); ++i) ASSERT_TRUE(Same(cells(taken)[i], before[i])) << i;
            PackedRows::RealCells mine, theirs;
            ASSERT_TRUE(from.realCells(kReal, mine) && taken.realCells(kReal, theirs));
            EXPECT_EQ(mine.values, theirs.values);  // held once
            PackedRows& written = toTaken ? taken : from;
            const PackedRows& other = toTaken ? from : taken;
            PackedRows alone;  // the same write to a store of its own columns
            PackedRows unused;
            fill(alone, unused);
            unused.reset(0);
            write(written);
            write(alone);
            const std::vector<QVariant> after = cells(other), wrote = cells(written), expected = cells(alone);
            ASSERT_EQ(after.size(), before.size());
            for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(Same(after[i], before[i])) << "cell " << i;
            ASSERT_EQ(wrote.size(), expected.size());
            for (size_t i = 0; i < wrote.size(); ++i) EXPECT_TRUE(Same(wrote[i], expected[i])) << "cell " << i;
        }
}

// A row entered cell by cell in its own place, as a memory table enters a new row: each cell written
// where its column holds values of the type, a value equal to the one held leaving the cell as it
// was, any other column left to store the value as a value; every cell hashed in place as its value
// is hashed, whatever its kind, in a column of shared, distinct or many texts.
TEST(PackedRows, ARowEnteredInPlaceHoldsWhatWasPutAndHashesAsItsValues)
{
    enum { kWhole, kLarge, kReal, kDecimal, kText, kPlain, kEmpty, kColumns };
    PackedRows p(kColumns);
    p.add({QVariant(1), QVariant(qint64(2)), QVariant(0.5), dec(150, 2), QVariant(QString("801")), QVariant(QDate(2024, 1, 2))});

    const size_t row = p.addMissing();
    ASSERT_EQ(row, 1u);
    for (int c = 0; c < kColumns; ++c) EXPECT_FALSE(p.get(row, c).isValid()) << c;
    // Written, then the same again (unchanged), then another value.
    EXPECT_EQ(p.putInPlace(row, kWhole, 7), 1);
    EXPECT_EQ(p.putInPlace(row, kWhole, 7), 0);
    EXPECT_EQ(p.putInPlace(row, kWhole, -7), 1);
    EXPECT_EQ(p.putInPlace(row, kLarge, qint64(5'000'000'000LL)), 1);
    EXPECT_EQ(p.putInPlace(row, kLarge, qint64(5'000'000'000LL)), 0);
    EXPECT_EQ(p.putInPlace(row, kReal, -0.0), 1);
    EXPECT_EQ(p.putInPlace(row, kReal, 0.0), 0);  // -0 equals 0, as the cells of an edited row compare
    EXPECT_EQ(p.putInPlace(row, kDecimal, Decimal(-5, 2)), 1);
    EXPECT_EQ(p.putInPlace(row, kDecimal, Decimal(-5, 2)), 0);
    EXPECT_EQ(p.putInPlace(row, kDecimal, Decimal(-5, 3)), -1);  // another scale: stored as a value
    EXPECT_EQ(p.putInPlace(row, kText, QString()), 1);
    EXPECT_EQ(p.putInPlace(row, kText, QString("")), 0);  // an empty text equals the null text
    EXPECT_EQ(p.putInPlace(row, kText, QString("600")), 1);
    EXPECT_EQ(p.putInPlace(row, kPlain, 3), -1);  // a column of plain values
    EXPECT_EQ(p.putInPlace(row, kWhole, QString("7")), -1);  // a text into whole numbers
    EXPECT_EQ(p.putInPlace(row, kEmpty, 0.25), 1);  // an empty column takes the kind of its first value
    EXPECT_TRUE(Same(p.get(row, kWhole), QVariant(-7)));
    EXPECT_TRUE(Same(p.get(row, kLarge), QVariant(qint64(5'000'000'000LL))));
    EXPECT_TRUE(Same(p.get(row, kDecimal), dec(-5, 2)));
    EXPECT_TRUE(Same(p.get(row, kText), QVariant(QString("600"))));
    EXPECT_FALSE(p.get(row, kPlain).isValid());
    EXPECT_TRUE(Same(p.get(row, kEmpty), QVariant(0.25)));
    EXPECT_TRUE(Same(p.get(0, kEmpty), QVariant()));
    // A decimal past 32 bits widens its column; the row before keeps its value.
    EXPECT_EQ(p.putInPlace(row, kDecimal, Decimal(9'000'000'000LL, 2)), 1);
    EXPECT_TRUE(Same(p.get(row, kDecimal), dec(9'000'000'000LL, 2)));
    EXPECT_TRUE(Same(p.get(0, kDecimal), dec(150, 2)));
    p.clear(row, kWhole);
    EXPECT_FALSE(p.get(row, kWhole).isValid());
    EXPECT_TRUE(p.isNull(row, kWhole));

    // A released place is taken by the next row entered, its cells missing.
    p.release(row);
    EXPECT_EQ(p.addMissing(), row);
    for (int c = 0; c < kColumns; ++c) EXPECT_FALSE(p.get(row, c).isValid()) << c;
    p.putInPlace(row, kText, QString("801"));

    const auto hashesAsValues = [](const PackedRows& rows, const char* what) {
        for (size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows.columnCount(); ++c)
                for (size_t seed : {size_t(0), size_t(12345)})
                    if (rows.hashCell(r, c, seed) != detail::hashValue(rows.get(r, c), seed)) {
                        ADD_FAILURE() << what << ": row " << r << " column " << c;
                        return;
                    }
    };
    hashesAsValues(p, "every kind");

    // Texts: a null and an empty text, codes that repeat, texts as good as all distinct (kept
    // without a search) and more than 16-bit numbers hold; each entered in place or added.
    PackedRows texts(2);
    texts.add({QVariant(QString()), QVariant(QString(""))});
    for (int i = 0; i < 70000; ++i) {
        if (i % 2) {
            texts.add({QVariant(QString::number(80100 + i % 97)), QVariant(QStringLiteral("Nazwa zadania %1").arg(i))});
            continue;
        }
        const size_t at = texts.addMissing();
        texts.putInPlace(at, 0, QString::number(80100 + i % 97));
        texts.putInPlace(at, 1, QStringLiteral("Nazwa zadania %1").arg(i));
    }
    EXPECT_TRUE(Same(texts.get(0, 0), QVariant(QString())));
    EXPECT_TRUE(Same(texts.get(69000, 1), QVariant(QStringLiteral("Nazwa zadania 68999"))));
    hashesAsValues(texts, "texts");
}

// A text entered in place takes the number the same text added as a value takes, whichever way
// it is found: a literal by its data (one or two in turn), a fresh copy of a known text by its
// hash (its slot its own or taken by another text first), a new text, a null or an empty text,
// and texts met while the column judges its texts (at a few thousand searches and each doubling
// after) whether it then keeps them shared or not.
TEST(PackedRows, ATextEnteredInPlaceTakesTheNumberOfTheSameTextAdded)
{
    const QString literal = QStringLiteral("801"), other = QStringLiteral("600");
    const auto code = [](int i) { return QString::number(80100 + i); };  // a fresh copy each time
    // Short texts told apart only by their length, a zero letter, a letter past 255 or their eighth letter.
    const std::vector<QString> alike = {QString(""),
                                        QStringLiteral("A"),
                                        QStringLiteral("A") + QChar(0),
                                        QString(QChar(0)),
                                        QString(QChar(0)) + QChar(0),
                                        QString(QChar(0xFF)),
                                        QString(QChar(0x100)),
                                        QString(QChar(0x1FF)),
                                        QStringLiteral("1234567"),
                                        QStringLiteral("12345678"),
                                        QStringLiteral("12345679"),
                                        QStringLiteral("1234566"),
                                        QStringLiteral("abcd"),
                                        QStringLiteral("abcd") + QChar(0),
                                        QStringLiteral("ab") + QChar(0xFF),
                                        QStringLiteral("zażółć")};
    const auto copyOf = [](const QString& t) { return QString(t.constData(), t.size()); };
    struct Case {
        const char* name;
        int rows;
        std::function<QVariant(int)> text;
    };
    const std::vector<Case> cases = {
        {"one literal", 300, [&](int) { return QVariant(literal); }},
        {"two literals in turn", 300, [&](int i) { return QVariant(i % 2 ? literal : other); }},
        {"fresh copies of a few codes", 20000, [&](int i) { return QVariant(code(i % 97)); }},
        {"fresh copies of thousands of codes, slots shared", 20000, [&](int i) { return QVariant(code(i % 3000)); }},
        {"codes and literals mixed", 20000,
         [&](int i) { return i % 3 == 0 ? QVariant(literal) : i % 3 == 1 ? QVariant(code(i % 89)) : QVariant(other); }},
        {"distinct, judged and kept unshared", 20000, [&](int i) { return QVariant(code(i)); }},
        {"distinct, then known again", 20000, [&](int i) { return QVariant(code(i < 6000 ? i : i % 6000)); }},
        {"distinct up to the judging search, a known text at it", 9000, [&](int i) { return QVariant(code(i < 4095 ? i : i % 4095)); }},
        {"fresh copies of short texts alike", 9000, [&](int i) { return QVariant(copyOf(alike[size_t(i) % alike.size()])); }},
        {"nulls, empty texts and codes", 9000,
         [&](int i) { return i % 5 == 0 ? QVariant(QString()) : i % 5 == 1 ? QVariant(QString("")) : QVariant(code(i % 50)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedRows entered(1), added(1);
        for (int i = 0; i < c.rows; ++i) {
            const QVariant v = c.text(i);
            entered.putInPlace(entered.addMissing(), 0, v.toString());
            added.add({v.isNull() ? QVariant(QString()) : v});
        }
        ASSERT_EQ(entered.size(), added.size());
        ASSERT_NE(entered.textsOf(0), nullptr);
        ASSERT_NE(added.textsOf(0), nullptr);
        EXPECT_EQ(entered.textsOf(0)->size(), added.textsOf(0)->size());  // texts kept alike: shared or not
        for (size_t r = 0; r < entered.size(); ++r) {
            std::uint32_t a = 0, b = 0;
            ASSERT_EQ(entered.textNumberAt(r, 0, a), added.textNumberAt(r, 0, b)) << "row " << r;
            ASSERT_EQ(a, b) << "row " << r;
            ASSERT_TRUE(Same(entered.get(r, 0), added.get(r, 0))) << "row " << r;
            ASSERT_EQ(entered.hashCell(r, 0, 7), added.hashCell(r, 0, 7)) << "row " << r;
            ASSERT_EQ(entered.hashCell(r, 0, 7), detail::hashValue(added.get(r, 0), 7)) << "row " << r;
        }
    }
}

// The columns keep room for rows ahead of the last one, taken many rows at a time: a column whose
// first value comes late, one that turns plain or widens after rows were added, rows added after
// shrink() and a row given fewer values than there are columns all read back as a plain table of
// the same rows does, every cell past a row's given values missing.
TEST(PackedRows, RowsAddedPastTheRoomAheadReadBackAsAPlainTableOfThem)
{
    enum { kWhole, kDecimal, kText, kLate, kColumns };
    PackedRows p(kColumns);
    std::vector<std::vector<QVariant>> want;
    const auto addRow = [&](int i) {
        std::vector<QVariant> row(kColumns);
        if (i % 5 != 0) row[kWhole] = i == 700 ? QVariant(QString("siedemset")) : QVariant(i);  // turns plain at 700
        row[kDecimal] = QVariant::fromValue(Decimal(i == 900 ? 9'000'000'000LL : i, 2));     // widens at 900
        if (i % 3 == 0) row[kText] = QVariant(QString::number(400 + i % 89));
        if (i >= 333 && i % 2) row[kLate] = QVariant(0.5 * i);  // its first value after many rows
        if (i % 4 == 1) {
            p.add(row.data(), i % 8 == 1 ? size_t(kText) : row.size());  // the last columns not given
            if (i % 8 == 1) row[kText] = row[kLate] = QVariant();
        } else {
            const size_t at = p.addMissing();
            for (int c = 0; c < kColumns; ++c)
                if (row[size_t(c)].isValid()) p.set(at, c, row[size_t(c)]);
        }
        want.push_back(row);
    };
    const auto check = [&](const char* when) {
        ASSERT_EQ(p.size(), want.size()) << when;
        for (size_t r = 0; r < want.size(); ++r)
            for (int c = 0; c < kColumns; ++c)
                if (!Same(p.get(r, c), want[r][size_t(c)])) {
                    ADD_FAILURE() << when << ": row " << r << " column " << c;
                    return;
                }
    };
    for (int i = 0; i < 1000; ++i) addRow(i);
    check("grown");
    p.shrink();
    check("shrunk");
    for (int i = 1000; i < 1300; ++i) addRow(i);
    check("grown after shrinking");
    p.reserve(2000);
    for (int i = 1300; i < 2100; ++i) addRow(i);
    check("past the room reserved");
}
