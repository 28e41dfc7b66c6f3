// Memory tables: unique index, filter, locate, lookups, calculated fields, master range,
// navigation and bookmarks, number formats and field widths, without a database.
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

TEST(MemTable, UniqueIndexViolationIsAPostErrorAndTheRowStaysInInsert)
{
    MemTable t("memBudzet_J_POZ");
    definePositions(t);
    t.Open();
    addPosition(t, "801", "80101", 7, 100);
    addPosition(t, "801", "80101", 8, 200);

    std::vector<ErrorKind> seen;
    t.OnPostError = [&](DataSet&, const DataError& e) {
        seen.push_back(e.kind());
        return ErrorAction::Abort;
    };
    // A new row with the first row's key; then an existing row edited onto the second's key.
    t.Append();
    for (const QString& f : kKey) t.FieldByName(f).SetValue(f == "ID_ZADANIA" ? QVariant(7) : QVariant());
    t.FieldByName("DZIAL").SetAsString("801");
    t.FieldByName("ROZDZIAL").SetAsString("80101");
    t.FieldByName("PAR").SetAsString("421");
    t.FieldByName("PAR4").SetAsString("0");
    for (const char* f : {"ID_ZHIST", "ID_ZRFIN", "ID_KONTR"}) t.FieldByName(f).SetAsInteger(0);
    EXPECT_THROW(t.Post(), Abort);
    EXPECT_EQ(t.State(), DataSetState::Insert);
    EXPECT_EQ(t.RecordCount(), 3);

    t.FieldByName("ID_ZADANIA").SetAsInteger(9);  // corrected: now it posts
    t.Post();
    EXPECT_EQ(t.State(), DataSetState::Browse);

    t.First();
    t.Edit();
    t.FieldByName("ID_ZADANIA").SetAsInteger(8);
    EXPECT_THROW(t.Post(), Abort);
    EXPECT_EQ(t.State(), DataSetState::Edit);
    t.Cancel();
    EXPECT_EQ(t.FieldByName("ID_ZADANIA").AsInteger(), 7);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], ErrorKind::UniqueViolation);
    EXPECT_EQ(seen[1], ErrorKind::UniqueViolation);

    // Without a handler the violation reaches the caller; deleting frees the key again.
    t.OnPostError = nullptr;
    t.Append();
    t.FieldByName("DZIAL").SetAsString("801");
    t.FieldByName("ROZDZIAL").SetAsString("80101");
    t.FieldByName("PAR").SetAsString("421");
    t.FieldByName("PAR4").SetAsString("0");
    for (const char* f : {"ID_ZHIST", "ID_ZRFIN", "ID_KONTR"}) t.FieldByName(f).SetAsInteger(0);
    t.FieldByName("ID_ZADANIA").SetAsInteger(8);
    EXPECT_THROW(t.Post(), DataError);
    t.Cancel();
    ASSERT_TRUE(t.Locate("ID_ZADANIA", 8));
    t.Delete();
    addPosition(t, "801", "80101", 8, 300);
    EXPECT_EQ(t.RecordCount(), 3);

    t.EmptyTable();
    EXPECT_TRUE(t.IsEmpty());
    addPosition(t, "801", "80101", 7, 100);  // the emptied index holds no old keys
    EXPECT_EQ(t.RecordCount(), 1);
}

TEST(MemTable, FilterChangesWhatIsSeenAndLocateCrossesItOnlyWhenAsked)
{
    MemTable t;
    definePositions(t);
    t.Open();
    addPosition(t, "600", "60014", 1, 10);
    addPosition(t, "801", "80101", 2, 20);
    addPosition(t, "801", "80104", 3, 30);
    addPosition(t, "900", "90001", 4, 40);
    t.OnFilterRecord = [](DataSet& ds) { return ds.FieldByName("DZIAL").AsString() == "801"; };

    t.SetFiltered(true);
    EXPECT_EQ(t.RecordCount(), 2);
    t.First();
    QStringList seen;
    while (!t.Eof()) {
        seen << t.FieldByName("ROZDZIAL").AsString();
        t.Next();
    }
    EXPECT_EQ(seen, (QStringList{"80101", "80104"}));

    EXPECT_FALSE(t.Locate("ROZDZIAL", "90001"));
    EXPECT_TRUE(t.Filtered());
    EXPECT_TRUE(t.Locate("DZIAL;ROZDZIAL", {"801", "80104"}));
    EXPECT_EQ(t.FieldByName("ID_ZADANIA").AsInteger(), 3);
    EXPECT_TRUE(t.Locate("ROZDZIAL", "90001", LocateIgnoreFilter));
    EXPECT_FALSE(t.Filtered());
    EXPECT_EQ(t.FieldByName("ID_ZADANIA").AsInteger(), 4);

    t.SetFiltered(false);
    EXPECT_EQ(t.RecordCount(), 4);

    // A posted row that the filter refuses leaves the view.
    t.SetFiltered(true);
    t.First();
    t.Edit();
    t.FieldByName("DZIAL").SetAsString("851");
    t.Post();
    EXPECT_EQ(t.RecordCount(), 1);
    t.SetFiltered(false);
    EXPECT_EQ(t.RecordCount(), 4);
}

TEST(MemTable, LocateOptions)
{
    MemTable t;
    t.AddField(FieldDef::data("KOD", FieldType::String, 10));
    t.AddField(FieldDef::data("N", FieldType::Integer));
    t.Open();
    for (auto [kod, n] : {std::pair{"Abc", 1}, {"abd", 2}, {"ABC", 3}}) {
        t.Append();
        t.FieldByName("KOD").SetAsString(kod);
        t.FieldByName("N").SetAsInteger(n);
        t.Post();
    }
    struct Case { QString value; int options; int found; };
    const Case cases[] = {
        {"ABC", 0, 3}, {"abc", 0, 0}, {"abc", LocateCaseInsensitive, 1},
        {"ab", LocatePartialKey, 2}, {"AB", LocatePartialKey | LocateCaseInsensitive, 1}, {"x", LocateCaseInsensitive, 0},
    };
    for (const Case& c : cases) {
        t.Last();
        const bool ok = t.Locate("KOD", c.value, c.options);
        EXPECT_EQ(ok, c.found != 0) << c.value.toStdString() << " " << c.options;
        if (ok) EXPECT_EQ(t.FieldByName("N").AsInteger(), c.found) << c.value.toStdString();
        else EXPECT_EQ(t.FieldByName("N").AsInteger(), 3) << "a failed search leaves the row";
    }
    EXPECT_TRUE(t.Locate("N", "2"));  // values convert to the field's type
}

// Lookups asked one after another for the same key (as a row's lookup fields over one source
// are) answer from the row found the first time only while the source is unchanged: a changed
// key value, an edited, appended or deleted source row, or another result field all still answer
// what a fresh search answers.
TEST(MemTable, RepeatedLookupsFollowTheSourceAsItChanges)
{
    MemTable src("src");
    src.AddField(FieldDef::data("ID", FieldType::Integer));
    src.AddField(FieldDef::data("TXT", FieldType::String, 10));
    src.AddField(FieldDef::data("POS", FieldType::Integer));
    src.Open();
    const auto add = [&](int id, const char* txt, int pos) {
        src.Append();
        src.FieldByName("ID").SetAsInteger(id);
        src.FieldByName("TXT").SetAsString(txt);
        src.FieldByName("POS").SetAsInteger(pos);
        src.Post();
    };
    add(1, "a", 10);
    add(2, "b", 20);
    const auto txt = [&](int id) { return src.Lookup("ID", {id}, "TXT").toString(); };
    const auto pos = [&](int id) { return src.Lookup("ID", {id}, "POS"); };
    const struct {
        const char* step;
        std::function<void()> change;
        int id;
        const char* txt;
        QVariant pos;
    } cases[] = {
        {"first", [] {}, 1, "a", 10},
        {"the same key again", [] {}, 1, "a", 10},
        {"another key", [] {}, 2, "b", 20},
        {"the row's key edited",
         [&] {
             src.First();
             src.Edit();
             src.FieldByName("ID").SetAsInteger(3);
             src.Post();
         },
         1, "", QVariant()},
        {"the edited row under its new key", [] {}, 3, "a", 10},
        {"a row appended with an old key", [&] { add(1, "c", 30); }, 1, "c", 30},
        {"the row deleted",
         [&] {
             src.Last();
             src.Delete();
         },
         1, "", QVariant()},
    };
    for (const auto& c : cases) {
        c.change();
        EXPECT_EQ(txt(c.id), QLatin1String(c.txt)) << c.step;
        EXPECT_EQ(pos(c.id), c.pos) << c.step;
        EXPECT_EQ(txt(c.id), QLatin1String(c.txt)) << c.step;
    }
}

TEST(MemTable, LookupOverThreeFieldKeyFollowsTheKeyFields)
{
    MemTable plan("qryPlanPoZ");
    plan.AddField(FieldDef::data("ROZDZIAL", FieldType::String, 5));
    plan.AddField(FieldDef::data("PAR", FieldType::String, 3));
    plan.AddField(FieldDef::data("ID_ZADANIA", FieldType::Integer));
    plan.AddField(FieldDef::data("PLANPOZ", FieldType::Decimal));
    plan.Open();
    auto row = [&](const char* r, const char* p, int z, const char* v) {
        plan.Append();
        plan.FieldByName("ROZDZIAL").SetAsString(r);
        plan.FieldByName("PAR").SetAsString(p);
        plan.FieldByName("ID_ZADANIA").SetAsInteger(z);
        plan.FieldByName("PLANPOZ").SetAsString(v);
        plan.Post();
    };
    row("80101", "421", 1, "1000");
    row("80101", "421", 2, "250,50");
    row("80101", "430", 1, "75");

    MemTable t;
    t.AddField(FieldDef::data("ROZDZIAL", FieldType::String, 5));
    t.AddField(FieldDef::data("PAR", FieldType::String, 3));
    t.AddField(FieldDef::data("ID_ZADANIA", FieldType::Integer));
    t.AddField(FieldDef::data("PLAN", FieldType::Decimal));
    t.AddField(FieldDef::lookup("PlanPoZm", FieldType::Decimal, 0, &plan, "ROZDZIAL;PAR;ID_ZADANIA",
                                "ROZDZIAL;PAR;ID_ZADANIA", "PLANPOZ"));
    t.AddField(FieldDef::calculated("PlanNowy", FieldType::Decimal));
    int calcs = 0;
    t.OnCalcFields = [&](DataSet& ds) {
        ++calcs;
        ds.FieldByName("PlanNowy").SetAsDecimal(ds.FieldByName("PLAN").AsDecimal() - ds.FieldByName("PlanPoZm").AsDecimal());
    };
    t.Open();
    t.Append();
    t.FieldByName("ROZDZIAL").SetAsString("80101");
    t.FieldByName("PAR").SetAsString("421");
    t.FieldByName("PLAN").SetAsString("1200");
    EXPECT_TRUE(t.FieldByName("PlanPoZm").IsNull());  // key incomplete
    t.FieldByName("ID_ZADANIA").SetAsInteger(1);
    EXPECT_EQ(t.FieldByName("PlanPoZm").DisplayText(), "1 000,00");
    EXPECT_EQ(t.FieldByName("PlanNowy").DisplayText(), "200,00");
    t.FieldByName("ID_ZADANIA").SetAsInteger(2);
    EXPECT_EQ(t.FieldByName("PlanPoZm").DisplayText(), "250,50");
    t.FieldByName("PAR").SetAsString("430");
    EXPECT_TRUE(t.FieldByName("PlanPoZm").IsNull());  // no such key
    t.FieldByName("ID_ZADANIA").SetAsInteger(1);
    t.Post();
    EXPECT_EQ(t.FieldByName("PlanPoZm").AsFloat(), 75.0);
    EXPECT_EQ(t.FieldByName("PlanNowy").AsFloat(), 1125.0);
    EXPECT_GT(calcs, 0);
    EXPECT_THROW(t.FieldByName("PlanNowy").SetAsFloat(1), DataError);  // browse state

    // The looked-up dataset changes: a recalculation shows its new value.
    ASSERT_TRUE(plan.Locate("PAR", "430"));
    plan.Edit();
    plan.FieldByName("PLANPOZ").SetAsInteger(100);
    plan.Post();
    t.RecalcFields();
    EXPECT_EQ(t.FieldByName("PlanPoZm").AsFloat(), 100.0);
}

TEST(MemTable, ComputedFieldsAreFilledOnPostAndOnTheFirstReadAfterAChange)
{
    MemTable tasks;
    tasks.AddField(FieldDef::data("ID_ZADANIA", FieldType::Integer));
    tasks.AddField(FieldDef::data("NAZWA", FieldType::String, 40));
    tasks.Open();
    for (int id : {1, 2}) {
        tasks.Append();
        tasks.FieldByName("ID_ZADANIA").SetAsInteger(id);
        tasks.FieldByName("NAZWA").SetAsString(QString("Zadanie %1").arg(id));
        tasks.Post();
    }
    MemTable t;
    t.AddField(FieldDef::data("ID_ZADANIA", FieldType::Integer));
    t.AddField(FieldDef::data("PLAN", FieldType::Decimal));
    t.AddField(FieldDef::data("ZMIANA", FieldType::Decimal));
    t.AddField(FieldDef::lookup("NazwaZadania", FieldType::String, 40, &tasks, "ID_ZADANIA", "ID_ZADANIA", "NAZWA"));
    t.AddField(FieldDef::calculated("PlanNowy", FieldType::Decimal));
    QStringList log;
    t.OnCalcFields = [&](DataSet& ds) {
        log << "calc";
        ds.FieldByName("PlanNowy").SetAsDecimal(ds.FieldByName("PLAN").AsDecimal() + ds.FieldByName("ZMIANA").AsDecimal());
    };
    t.BeforePost = [&](DataSet&) { log << "BeforePost"; };
    t.AfterPost = [&](DataSet&) { log << "AfterPost"; };
    t.Open();
    Field& planNowy = t.FieldByName("PlanNowy");

    t.Append();
    t.FieldByName("ID_ZADANIA").SetAsInteger(1);
    t.FieldByName("PLAN").SetAsString("100");
    t.FieldByName("ZMIANA").SetAsString("20");
    EXPECT_TRUE(log.isEmpty()) << "nothing read yet";
    EXPECT_EQ(planNowy.AsString(), "120.0000");
    EXPECT_EQ(t.FieldByName("NazwaZadania").AsString(), "Zadanie 1");
    EXPECT_EQ(planNowy.AsString(), "120.0000");
    EXPECT_EQ(log, QStringList{"calc"}) << "one calculation for the change";
    t.FieldByName("ZMIANA").SetAsString("30");
    t.FieldByName("ID_ZADANIA").SetAsInteger(2);
    EXPECT_EQ(t.FieldByName("NazwaZadania").AsString(), "Zadanie 2");
    EXPECT_EQ(planNowy.AsString(), "130.0000");
    log.clear();
    t.Post();
    EXPECT_EQ(log, (QStringList{"BeforePost", "calc", "AfterPost"}));
    log.clear();
    EXPECT_EQ(planNowy.AsString(), "130.0000");
    EXPECT_TRUE(log.isEmpty()) << "a posted row is read as it is";

    // A grid reads the row the moment a field changes and sees the new value; Cancel brings back
    // the values from before the edit.
    struct Grid : DataLink {
        explicit Grid(DataSet& ds) : ds(ds) {}
        void recordChanged(int) override
        {
            seen << ds.ValueAt(ds.CurrentIndex(), ds.FieldByName("PlanNowy").Index()).value<tarvo::Decimal>().toString();
        }
        DataSet& ds;
        QStringList seen;
    } grid(t);
    t.AddLink(&grid);
    t.Edit();
    t.FieldByName("PLAN").SetAsString("200");
    EXPECT_EQ(grid.seen, QStringList{"230.0000"});
    t.Cancel();
    EXPECT_EQ(planNowy.AsString(), "130.0000");
    EXPECT_EQ(t.ValueAt(0, planNowy.Index()).value<tarvo::Decimal>().toString(), "130.0000");
    t.RemoveLink(&grid);
}

TEST(MemTable, FieldsAreFoundByNameWithoutRegardToCase)
{
    MemTable t("memPola");
    for (int i = 0; i < 40; ++i) t.AddField(FieldDef::data(QString("POLE_%1").arg(i), FieldType::Integer));
    t.AddField(FieldDef::calculated("PlanNowy", FieldType::Decimal));
    t.AddField(FieldDef::data(QString::fromUtf8("Ilość"), FieldType::Integer));
    EXPECT_THROW(t.AddField(FieldDef::data(QString::fromUtf8("ILOŚĆ"), FieldType::Integer)), DataError);

    struct Case { const char* asked; const char* found; };  // UTF-8; found "" when there is none
    const Case cases[] = {
        {"POLE_0", "POLE_0"}, {"pole_39", "POLE_39"}, {"PlanNowy", "PlanNowy"}, {"PLANNOWY", "PlanNowy"},
        {"plannowy", "PlanNowy"}, {"ILOŚĆ", "Ilość"}, {"iLOść", "Ilość"}, {"POLE_40", ""}, {"POLE", ""}, {"", ""},
        {"PlanNowy ", ""},
    };
    for (const Case& c : cases) {
        const QString asked = QString::fromUtf8(c.asked);
        const QString found = QString::fromUtf8(c.found);
        std::vector<const Field*> hits = {t.FindField(asked), t.FindField(c.asked)};
        if (QString::fromLatin1(asked.toLatin1()) == asked) hits.push_back(t.FindField(QLatin1String(c.asked)));
        for (const Field* f : hits) {
            EXPECT_EQ(f ? f->FieldName() : QString(), found) << c.asked;
        }
        if (found.isEmpty()) {
            try {
                t.FieldByName(c.asked);
                ADD_FAILURE() << c.asked;
            } catch (const DataError& e) {
                EXPECT_EQ(e.text(), QString("memPola: brak pola '%1'.").arg(asked));
            }
        }
    }
    // The same buffer with another name, and the same name after the fields were defined anew.
    char buffer[16] = "POLE_7";
    EXPECT_EQ(t.FieldByName(buffer).Index(), 7);
    std::strcpy(buffer, "POLE_8");
    EXPECT_EQ(t.FieldByName(buffer).Index(), 8);
    // Longer, shorter and in other letters than the name found at that address before.
    std::strcpy(buffer, "POLE_81");
    EXPECT_EQ(t.FindField(buffer), nullptr);
    std::strcpy(buffer, "POLE_");
    EXPECT_EQ(t.FindField(buffer), nullptr);
    std::strcpy(buffer, "pole_8");
    EXPECT_EQ(t.FieldByName(buffer).Index(), 8);
    std::strcpy(buffer, "POLE_8");
    EXPECT_EQ(t.FieldByName(buffer).Index(), 8);
    t.ClearFields();
    t.AddField(FieldDef::data("POLE_8", FieldType::Integer));
    EXPECT_EQ(t.FieldByName(buffer).Index(), 0);
    EXPECT_EQ(t.FindField("POLE_7"), nullptr);
}

TEST(MemTable, LiteralNamesStayFoundAcrossRedefinitionAndAHeapBufferAtTheSameAddress)
{
    MemTable t;
    for (const char* f : {"KOD", "NAZWA", "KWOTA"}) t.AddField(FieldDef::data(f, FieldType::String, 10));
    // Literals of the code (read-only), asked again and again: exact and in other letters.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(t.FieldByName("NAZWA").Index(), 1);
        EXPECT_EQ(t.FieldByName("kwota").Index(), 2);
        EXPECT_EQ(t.FindField("KOD")->Index(), 0);
        EXPECT_EQ(t.FindField("KOD_"), nullptr);
    }
    // The fields defined anew in another order: the same literals name the new fields.
    t.ClearFields();
    for (const char* f : {"KWOTA", "KOD"}) t.AddField(FieldDef::data(f, FieldType::String, 10));
    EXPECT_EQ(t.FieldByName("KOD").Index(), 1);
    EXPECT_EQ(t.FindField("NAZWA"), nullptr);
    EXPECT_EQ(t.FieldByName("kwota").Index(), 0);
    // A heap buffer found under one name and written over with another.
    auto heap = std::make_unique<char[]>(8);
    std::strcpy(heap.get(), "KOD");
    EXPECT_EQ(t.FieldByName(heap.get()).Index(), 1);
    std::strcpy(heap.get(), "KWOTA");
    EXPECT_EQ(t.FieldByName(heap.get()).Index(), 0);
    std::strcpy(heap.get(), "NAZWA");
    EXPECT_EQ(t.FindField(heap.get()), nullptr);
}

TEST(MemTable, UniqueIndexKeepsEveryKeyThroughDeletesAndEdits)
{
    MemTable t;
    t.AddField(FieldDef::data("K", FieldType::Integer));
    t.AddField(FieldDef::data("S", FieldType::String, 1));
    t.AddField(FieldDef::data("N", FieldType::Integer));
    t.AddUniqueIndex("IX", "K;S");
    t.Open();
    const auto add = [&](int k) {
        t.Append();
        t.FieldByName("K").SetAsInteger(k);
        t.FieldByName("S").SetAsString(k % 2 ? "a" : "b");
        try {
            t.Post();
            return true;
        } catch (const DataError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::UniqueViolation);
            t.Cancel();
            return false;
        }
    };
    constexpr int rows = 600;
    for (int k = 0; k < rows; ++k) ASSERT_TRUE(add(k));
    // Every third row goes, the next keeps its key while another field changes, the next moves
    // its key elsewhere.
    for (int k = 0; k < rows; ++k) {
        ASSERT_TRUE(t.Locate("K", k));
        if (k % 3 == 0) {
            t.Delete();
            continue;
        }
        t.Edit();
        if (k % 3 == 1) t.FieldByName("N").SetAsInteger(k);
        else t.FieldByName("K").SetAsInteger(k + rows);
        t.Post();
    }
    for (int k = 0; k < rows; ++k) {
        EXPECT_EQ(add(k), k % 3 != 1) << k;  // held only by the rows that kept it
        if (k % 3 == 2) {
            EXPECT_FALSE(add(k + rows)) << k + rows;
        }
    }
}

// Rows of a unique index come and go many times over: each round deletes some rows, moves the keys
// of others, adds new ones (taking the places the deleted rows left in the index) and, in some
// cases, empties the table first. After every round each key a row holds is refused again, each
// key no row holds is taken, and the table holds the keys it should, whatever the order of entry.
TEST(MemTable, UniqueIndexKeepsItsKeysWhileRowsComeAndGoManyTimes)
{
    struct Case {
        const char* name;
        int rows;          // added in the first round
        int rounds;
        bool emptyEvery3;  // the table emptied before every third round
    };
    const Case cases[] = {{"a few rows", 7, 12, false}, {"past the index's first growth", 70, 8, false},
                          {"thousands, emptied now and then", 3000, 6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemTable t;
        t.AddField(FieldDef::data("K", FieldType::Integer));
        t.AddField(FieldDef::data("S", FieldType::String, 4));
        t.AddUniqueIndex("IX", "S;K");
        t.Open();
        std::set<int> held;
        const auto add = [&](int k) {
            t.Append();
            t.FieldByName("K").SetAsInteger(k);
            t.FieldByName("S").SetAsString(QString::number(k % 13));
            return postOrCancel(t);
        };
        int next = 0;
        for (int i = 0; i < c.rows; ++i, ++next) {
            ASSERT_TRUE(add(next));
            held.insert(next);
        }
        for (int round = 0; round < c.rounds; ++round) {
            if (c.emptyEvery3 && round % 3 == 2) {
                t.EmptyTable();
                held.clear();
            }
            // Every fifth row from the start goes; every seventh takes a key never used.
            int at = 0;
            for (t.First(); !t.Eof();) {
                const int k = t.FieldByName("K").AsInteger();
                if (at % 5 == round % 5) {
                    t.Delete();
                    held.erase(k);
                } else {
                    if (at % 7 == round % 7) {
                        t.Edit();
                        t.FieldByName("K").SetAsInteger(next);
                        t.FieldByName("S").SetAsString(QString::number(next % 13));
                        t.Post();
                        held.erase(k);
                        held.insert(next++);
                    }
                    t.Next();
                }
                ++at;
            }
            // New rows, and again some keys that rows left.
            for (int i = 0; i < c.rows / 3 + 1; ++i, ++next) {
                ASSERT_TRUE(add(next)) << next;
                held.insert(next);
            }
            for (int k = 0; k < next; k += 3) {
                const bool taken = add(k);
                ASSERT_EQ(taken, held.count(k) == 0) << "round " << round << ", key " << k;
                if (taken) held.insert(k);
            }
            ASSERT_EQ(t.RecordCount(), int(held.size())) << "round " << round;
            std::set<int> shown;
            for (t.First(); !t.Eof(); t.Next()) shown.insert(t.FieldByName("K").AsInteger());
            ASSERT_EQ(shown, held) << "round " << round;
            for (const int k : held) ASSERT_FALSE(add(k)) << "round " << round << ", key " << k;
        }
    }
}

// A table with a calculated field has its keys hashed before the field is computed, unless the
// key holds a calculated field itself. Each case: the rows a table is given in turn (a key, the
// other field, and what becomes of the row; a row changed is found by its K, `from`, and its T),
// the index over K and T (a text that may be null) or over K and the calculated C (N modulo 2),
// and whether each step is taken (true) or refused as a repeated key (false).
TEST(MemTable, UniqueIndexFindsEveryKeyOfATableWithCalculatedFields)
{
    enum class Step { Add, EditKeyFrom, EditOtherFrom, EditKeyCancel, Delete };
    struct Change {
        Step step;
        int k;
        std::optional<QString> t;  // none: a null
        int n;
        bool taken;
        int from = 0;  // the K of the row changed
    };
    struct Case {
        const char* name;
        const char* key;
        std::vector<Change> changes;
    };
    const QString a = "a", b = "b", c = "c";
    const std::vector<Case> cases = {
        {"a key changed by an edit is refused to a new row, its old key free",
         "K;T",
         {{Step::Add, 1, a, 0, true}, {Step::Add, 2, a, 0, true}, {Step::EditKeyFrom, 3, a, 0, true, 1},
          {Step::Add, 3, a, 0, false}, {Step::Add, 1, a, 0, true}, {Step::EditKeyFrom, 2, a, 0, false, 3}}},
        {"a key edited and then cancelled is held as before the edit",
         "K;T",
         {{Step::Add, 1, a, 0, true}, {Step::EditKeyCancel, 5, a, 0, true, 1}, {Step::Add, 1, a, 0, false},
          {Step::Add, 5, a, 0, true}}},
        {"an edit of another field keeps the key",
         "K;T",
         {{Step::Add, 1, a, 0, true}, {Step::EditOtherFrom, 1, a, 7, true, 1}, {Step::Add, 1, a, 0, false}}},
        {"nulls in the key are equal to each other only",
         "K;T",
         {{Step::Add, 1, std::nullopt, 0, true}, {Step::Add, 1, std::nullopt, 0, false}, {Step::Add, 1, QString(""), 0, true},
          {Step::Add, 1, a, 0, true}, {Step::Delete, 1, std::nullopt, 0, true, 1}, {Step::Add, 1, std::nullopt, 0, true}}},
        {"a calculated field in the key is computed before the search",
         "K;C",
         {{Step::Add, 1, a, 1, true}, {Step::Add, 1, a, 3, false}, {Step::Add, 1, b, 2, true}, {Step::EditOtherFrom, 1, b, 5, false, 1},
          {Step::EditOtherFrom, 1, b, 4, true, 1}, {Step::Add, 1, c, 0, false}, {Step::Add, 1, c, 7, false}, {Step::Add, 2, c, 0, true}}},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        MemTable t;
        t.AddField(FieldDef::data("K", FieldType::Integer));
        t.AddField(FieldDef::data("T", FieldType::String, 5));
        t.AddField(FieldDef::data("N", FieldType::Integer));
        t.AddField(FieldDef::calculated("C", FieldType::Integer));
        t.OnCalcFields = [](DataSet& ds) { ds.FieldByName("C").SetAsInteger(ds.FieldByName("N").AsInteger() % 2); };
        t.AddUniqueIndex("IX", one.key);
        t.Open();
        const auto set = [&](const Change& ch) {
            t.FieldByName("K").SetAsInteger(ch.k);
            t.FieldByName("T").SetValue(ch.t ? QVariant(*ch.t) : QVariant());
            t.FieldByName("N").SetAsInteger(ch.n);
        };
        // The row whose K is the change's `from` and whose T is the change's.
        const auto find = [&](const Change& ch) {
            for (t.First(); !t.Eof(); t.Next()) {
                const QVariant text = t.FieldByName("T").Value();
                if (t.FieldByName("K").AsInteger() == ch.from && (ch.t ? !text.isNull() && text.toString() == *ch.t : text.isNull()))
                    return true;
            }
            return false;
        };
        for (size_t i = 0; i < one.changes.size(); ++i) {
            const Change& ch = one.changes[i];
            SCOPED_TRACE(testing::Message() << "step " << i);
            if (ch.step == Step::Delete) {
                ASSERT_TRUE(find(ch));
                t.Delete();
                continue;
            }
            if (ch.step == Step::Add) t.Append();
            else {
                ASSERT_TRUE(find(ch));
                t.Edit();
            }
            if (ch.step == Step::EditOtherFrom) t.FieldByName("N").SetAsInteger(ch.n);
            else set(ch);
            if (ch.step == Step::EditKeyCancel) {
                t.Cancel();
                continue;
            }
            bool taken = true;
            try {
                t.Post();
            } catch (const DataError& e) {
                EXPECT_EQ(e.kind(), ErrorKind::UniqueViolation);
                taken = false;
                t.Cancel();
            }
            EXPECT_EQ(taken, ch.taken);
        }
    }
}

// Keys stay findable as the index grows: every size up to past a few of its growths, with a
// calculated field in the table, every key refused a second time and the table holding each row once.
TEST(MemTable, UniqueIndexGrowingPastItsRoomFindsEveryKey)
{
    for (int rows : {1, 31, 32, 33, 63, 64, 65, 127, 128, 129, 1000, 4097}) {
        SCOPED_TRACE(rows);
        MemTable t;
        t.AddField(FieldDef::data("S", FieldType::String, 8));
        t.AddField(FieldDef::data("K", FieldType::Integer));
        t.AddField(FieldDef::calculated("C", FieldType::Integer));
        t.OnCalcFields = [](DataSet& ds) { ds.FieldByName("C").SetAsInteger(ds.FieldByName("K").AsInteger() * 2); };
        t.AddUniqueIndex("IX", "S;K");
        t.Open();
        const auto add = [&](int k) {
            t.Append();
            t.FieldByName("S").SetAsString(QString::number(k % 97));
            t.FieldByName("K").SetAsInteger(k);
            return postOrCancel(t);
        };
        for (int k = 0; k < rows; ++k) ASSERT_TRUE(add(k)) << k;
        for (int k = 0; k < rows; ++k) ASSERT_FALSE(add(k)) << k;
        EXPECT_EQ(t.RecordCount(), rows);
        EXPECT_TRUE(add(rows));
    }
}

// A new row's key is what its cells hold when it is posted, however each was written: the typed
// setters, a value of another type, a clear, a write after a refused post, a row inserted among the
// others. Each case: the writes to a new row (of a table holding (a, 1, 10) and (b, 2, 20) under the
// unique index S;K;L), and whether its post is taken. Each case also with the key fields after 64
// others, and in a table with a calculated field (whose keys are hashed before it is computed).
TEST(MemTable, ANewRowsKeyIsWhatItsCellsHoldWhateverWroteThem)
{
    using Write = std::function<void(MemTable&)>;
    const auto s = [](const char* v) { return Write([v](MemTable& t) { t.FieldByName("S").SetAsString(v); }); };
    const auto k = [](int v) { return Write([v](MemTable& t) { t.FieldByName("K").SetAsInteger(v); }); };
    const auto l = [](qint64 v) { return Write([v](MemTable& t) { t.FieldByName("L").SetAsInteger(v); }); };
    const auto kValue = [](QVariant v) { return Write([v](MemTable& t) { t.FieldByName("K").SetValue(v); }); };
    const auto kText = [](const char* v) { return Write([v](MemTable& t) { t.FieldByName("K").SetAsString(v); }); };
    const Write post = [](MemTable& t) {
        try {
            t.Post();
            ADD_FAILURE() << "posted before its last write";
        } catch (const DataError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::UniqueViolation);
        }
    };
    struct Case {
        const char* name;
        bool insert;  // Insert before the first row instead of Append
        std::vector<Write> writes;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"a repeated key", false, {s("a"), k(1), l(10)}, false},
        {"a free key", false, {s("a"), k(2), l(10)}, true},
        {"a cell written again by the same setter", false, {s("a"), k(3), l(10), k(1)}, false},
        {"a text written again", false, {s("x"), k(1), l(10), s("a")}, false},
        {"a text written again away from a repeated key", false, {s("a"), k(1), l(10), s("b")}, true},
        {"a whole number given as a value", false, {s("a"), k(1), l(10), kValue(3)}, true},
        {"a whole number given as a value onto a repeated key", false, {s("a"), k(3), l(10), kValue(1)}, false},
        {"a whole number given as a text", false, {s("a"), k(1), l(10), kText("2")}, true},
        {"a key cell cleared", false, {s("a"), k(1), l(10), kValue(QVariant())}, true},
        {"a key cell left empty", false, {s("a"), l(10)}, true},
        {"a large whole number written again", false, {s("b"), k(2), l(20), l(21)}, true},
        {"written again after a refused post", false, {s("a"), k(1), l(10), post, k(5)}, true},
        {"written back after a refused post", false, {s("a"), k(1), l(10), post, k(5), k(1)}, false},
        {"a row inserted among the others", true, {s("b"), k(2), l(20)}, false},
        {"a row inserted among the others with a free key", true, {s("b"), k(1), l(20)}, true},
    };
    for (const auto& [wide, calculated] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (wide ? ", key fields after 64 others" : "")
                                            << (calculated ? ", a calculated field" : ""));
            MemTable t;
            if (wide)
                for (int i = 0; i < 64; ++i) t.AddField(FieldDef::data(QStringLiteral("F%1").arg(i), FieldType::Integer));
            t.AddField(FieldDef::data("S", FieldType::String, 5));
            t.AddField(FieldDef::data("K", FieldType::Integer));
            t.AddField(FieldDef::data("L", FieldType::LargeInt));
            t.AddField(FieldDef::data("idd", FieldType::AutoInc));
            if (calculated) {
                t.AddField(FieldDef::calculated("C", FieldType::Integer));
                t.OnCalcFields = [](DataSet& ds) { ds.FieldByName("C").SetAsInteger(ds.FieldByName("K").AsInteger() + 1); };
            }
            t.AddUniqueIndex("IX", "S;K;L");
            t.Open();
            for (const Case& row : {Case{"", false, {s("a"), k(1), l(10)}, true}, Case{"", false, {s("b"), k(2), l(20)}, true}}) {
                t.Append();
                for (const Write& w : row.writes) w(t);
                t.Post();
            }
            if (c.insert) {
                t.First();
                t.Insert();
            } else {
                t.Append();
            }
            for (const Write& w : c.writes) w(t);
            EXPECT_EQ(postOrCancel(t), c.taken);
            EXPECT_EQ(t.RecordCount(), c.taken ? 3 : 2);
            // The keys held afterwards: each refused again, whatever row asks.
            for (int held = 0; held < t.RecordCount(); ++held) {
                const QString text = t.ValueAt(held, t.FieldByName("S").Index()).toString();
                const QVariant whole = t.ValueAt(held, t.FieldByName("K").Index());
                const qint64 large = t.ValueAt(held, t.FieldByName("L").Index()).toLongLong();
                t.Append();
                t.FieldByName("S").SetAsString(text);
                t.FieldByName("K").SetValue(whole);
                t.FieldByName("L").SetAsInteger(large);
                EXPECT_FALSE(postOrCancel(t)) << held;
            }
        }
    }
}

TEST(MemTable, EventsAndSilentAbort)
{
    MemTable t;
    t.AddField(FieldDef::data("N", FieldType::Integer, 0, true));
    QStringList log;
    auto note = [&](const char* what) { return [&log, what](DataSet&) { log << what; }; };
    t.BeforeInsert = note("BeforeInsert");
    t.AfterInsert = note("AfterInsert");
    t.BeforeEdit = note("BeforeEdit");
    t.AfterEdit = note("AfterEdit");
    t.BeforePost = note("BeforePost");
    t.AfterPost = note("AfterPost");
    t.BeforeCancel = note("BeforeCancel");
    t.AfterCancel = note("AfterCancel");
    t.AfterDelete = note("AfterDelete");
    t.AfterScroll = note("AfterScroll");
    t.Open();
    log.clear();
    t.Append();
    EXPECT_THROW(t.Post(), DataError);  // required field empty
    EXPECT_EQ(t.State(), DataSetState::Insert);
    t.FieldByName("N").SetAsInteger(1);
    t.Post();
    t.Edit();
    t.Cancel();
    EXPECT_EQ(log, (QStringList{"BeforeInsert", "AfterInsert", "AfterScroll", "BeforePost", "BeforePost",
                                "AfterPost", "BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}));

    t.BeforeDelete = [](DataSet&) { throw Abort(); };
    log.clear();
    EXPECT_THROW(t.Delete(), Abort);
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_TRUE(log.isEmpty());

    // A refused edit start (a lock) goes through the edit-error event.
    t.BeforeEdit = [](DataSet&) { throw DataError("lock conflict", ErrorKind::LockConflict); };
    ErrorKind kind = ErrorKind::Other;
    t.OnEditError = [&](DataSet&, const DataError& e) { kind = e.kind(); return ErrorAction::Abort; };
    EXPECT_THROW(t.Edit(), Abort);
    EXPECT_EQ(kind, ErrorKind::LockConflict);
    EXPECT_EQ(t.State(), DataSetState::Browse);

    // Moving away from an unchanged new row drops it; from a changed one posts it.
    t.BeforeEdit = nullptr;
    t.Append();
    t.First();
    EXPECT_EQ(t.RecordCount(), 1);
    t.Append();
    t.FieldByName("N").SetAsInteger(2);
    t.First();
    EXPECT_EQ(t.RecordCount(), 2);
}

// A field's required mark changed through its definition while the table is open holds from the
// next post on, whether the field was marked or unmarked, also after posts that checked the old marks.
TEST(MemTable, ARequiredMarkChangedThroughTheDefinitionHoldsFromTheNextPost)
{
    MemTable t;
    t.AddField(FieldDef::data("N", FieldType::Integer));
    t.AddField(FieldDef::data("S", FieldType::String, 5, true));
    t.Open();
    const auto post = [&](int n, const QVariant& s) {
        t.Append();
        t.FieldByName("N").SetAsInteger(n);
        if (!s.isNull()) t.FieldByName("S").SetAsString(s.toString());
        return postOrCancel(t);
    };
    EXPECT_FALSE(post(1, QVariant()));
    EXPECT_TRUE(post(2, QStringLiteral("a")));
    t.FieldByName("S").Def().required = false;
    EXPECT_TRUE(post(3, QVariant()));
    t.FieldByName("N").Def().required = true;
    t.Append();
    t.FieldByName("S").SetAsString(QStringLiteral("b"));
    EXPECT_THROW(t.Post(), DataError);  // N is required now
    t.Cancel();
    t.FieldByName("S").Def().required = true;
    EXPECT_FALSE(post(4, QVariant()));
    EXPECT_TRUE(post(5, QStringLiteral("c")));
    EXPECT_EQ(t.RecordCount(), 3);
}

TEST(MemTable, NavigationBookmarksSortAndInsertPosition)
{
    MemTable t;
    t.AddField(FieldDef::data("N", FieldType::Integer));
    t.AddField(FieldDef::data("S", FieldType::String, 10));
    t.Open();
    EXPECT_TRUE(t.Eof());
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.RecNo(), 0);
    for (int n : {3, 1, 2}) {
        t.Append();
        t.FieldByName("N").SetAsInteger(n);
        t.FieldByName("S").SetAsString(QString("s%1").arg(n));
        t.Post();
    }
    t.First();
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.MoveBy(5), 2);
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_EQ(t.MoveBy(-1), -1);
    EXPECT_FALSE(t.Eof());

    t.SetRecNo(1);
    const Bookmark b = t.GetBookmark();  // the row N=3
    t.SortBy("N");
    EXPECT_EQ(t.FieldByName("N").AsInteger(), 3) << "sorting keeps the current row";
    t.First();
    EXPECT_EQ(t.FieldByName("N").AsInteger(), 1);
    ASSERT_TRUE(t.GotoBookmark(b));
    EXPECT_EQ(t.RecNo(), 3);
    t.SortBy("S", true);
    t.First();
    EXPECT_EQ(t.FieldByName("S").AsString(), "s3");

    // A sorted table keeps its order when rows are posted.
    t.First();
    t.Edit();
    t.FieldByName("S").SetAsString("s0");
    t.Post();
    EXPECT_EQ(t.RecNo(), 3);
    t.Append();
    t.FieldByName("N").SetAsInteger(4);
    t.FieldByName("S").SetAsString("s4");
    t.Post();
    EXPECT_EQ(t.RecNo(), 1);
    QStringList order;
    for (t.First(); !t.Eof(); t.Next()) order << t.FieldByName("S").AsString();
    EXPECT_EQ(order, (QStringList{"s4", "s2", "s1", "s0"}));
    t.Delete();
    t.First();
    t.Edit();
    t.FieldByName("S").SetAsString("s3");
    t.Post();
    t.SortBy("");

    // Insert puts the new row before the current one; Append at the end.
    t.SetRecNo(2);
    t.Insert();
    t.FieldByName("N").SetAsInteger(9);
    t.Post();
    EXPECT_EQ(t.RecNo(), 2);
    t.Next();
    EXPECT_EQ(t.FieldByName("N").AsInteger(), 2);
    t.Delete();
    EXPECT_FALSE(t.BookmarkValid(Bookmark{0}));
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.FieldByName("N").AsInteger(), 1) << "after a delete the next row is current";
}

TEST(MemTable, SortByTextDecimalAndDateOrdersWithoutRegardToCaseNullsFirstAndKeepsTies)
{
    MemTable t("sorted");
    t.AddField(FieldDef::data("ID", FieldType::Integer));
    t.AddField(FieldDef::data("S", FieldType::String, 10));
    FieldDef amount = FieldDef::data("D", FieldType::Decimal);
    amount.scale = 2;
    t.AddField(amount);
    t.AddField(FieldDef::data("T", FieldType::Date));
    t.Open();
    struct Row { int id; const char* s; std::optional<tarvo::Decimal> d; QDate day; };
    const Row rows[] = {
        {1, "żaba", tarvo::Decimal(250, 2), QDate(2026, 1, 2)}, {2, "Żaba", tarvo::Decimal(25, 1), QDate(2026, 1, 1)},
        {3, "ala", tarvo::Decimal(-1, 0), {}}, {4, nullptr, tarvo::Decimal(7, 0), QDate(2025, 12, 31)},
        {5, "Ala", std::nullopt, QDate(2026, 1, 1)}, {6, "żaba", tarvo::Decimal(1000, 2), QDate(2026, 1, 1)},
        {7, "zebra", tarvo::Decimal(1, 2), QDate(2026, 1, 1)}, {8, "ala", tarvo::Decimal(-100, 2), QDate(2026, 1, 3)},
    };
    for (const Row& r : rows) {
        t.Append();
        t.FieldByName("ID").SetAsInteger(r.id);
        if (r.s) t.FieldByName("S").SetAsString(QString::fromUtf8(r.s));
        if (r.d) t.FieldByName("D").SetAsDecimal(*r.d);
        if (r.day.isValid()) t.FieldByName("T").SetAsDate(r.day);
        t.Post();
    }
    auto ids = [&t] {
        QList<int> out;
        for (t.First(); !t.Eof(); t.Next()) out << t.FieldByName("ID").AsInteger();
        return out;
    };
    // Ties ("ala" -1 and -1.00, "żaba" 2.50 and 2.5) keep the order the previous sort left.
    const struct { const char* fields; bool descending; QList<int> expected; } cases[] = {
        {"S;D", false, {4, 5, 3, 8, 7, 1, 2, 6}},
        {"S;D", true, {6, 1, 2, 7, 3, 8, 5, 4}},
        {"T;ID", false, {3, 4, 2, 5, 6, 7, 1, 8}},
        {"D", false, {5, 3, 8, 7, 2, 1, 4, 6}},
    };
    for (const auto& c : cases) {
        t.SortBy(c.fields, c.descending);
        EXPECT_EQ(ids(), c.expected) << c.fields << (c.descending ? " descending" : "");
    }
}

TEST(MemTable, DetailFollowsTheMastersCurrentRow)
{
    MemTable pos, src;
    pos.AddField(FieldDef::data("idd", FieldType::Integer));
    pos.Open();
    src.AddField(FieldDef::data("IDD", FieldType::Integer));
    src.AddField(FieldDef::data("ID_ZF", FieldType::Integer));
    src.AddUniqueIndex("IX", "IDD;ID_ZF");
    src.Open();
    src.SetMasterSource(&pos, "idd", "IDD");
    for (int idd : {1, 2}) {
        pos.Append();
        pos.FieldByName("idd").SetAsInteger(idd);
        pos.Post();
        for (int zf = 1; zf <= idd; ++zf) {
            src.Append();  // takes the master's key
            src.FieldByName("ID_ZF").SetAsInteger(zf);
            src.Post();
        }
    }
    pos.First();
    EXPECT_EQ(src.RecordCount(), 1);
    EXPECT_EQ(src.FieldByName("IDD").AsInteger(), 1);
    pos.Next();
    EXPECT_EQ(src.RecordCount(), 2);
    pos.DisableControls();
    pos.First();
    EXPECT_EQ(src.RecordCount(), 2) << "details wait while the master's controls are disabled";
    pos.EnableControls();
    EXPECT_EQ(src.RecordCount(), 1);
}

TEST(NumberFormat, MoneyPictures)
{
    struct Case { double value; QString format; QString text; };
    const Case cases[] = {
        {0, kMoneyFormat, "0,00"},
        {1234567.891, kMoneyFormat, "1 234 567,89"},
        {-1234.5, kMoneyFormat, "-1 234,50"},
        {-0.001, kMoneyFormat, "0,00"},
        {999.995, kMoneyFormat, "1 000,00"},
        {123456789012.34, kMoneyFormat, "123 456 789 012,34"},
        {1234567.5, kMoneyFormatWhole, "1 234 568"},
        {-12, kMoneyFormatWhole, "-12"},
        {0.5, "#.00", ",50"},
        {12.25, "#0.0", "12,3"},
        // Text around the digits stays: the percentage of a plan.
        {75, "0.00 %", "75,00 %"},
        {-5.5, "0.00 %", "-5,50 %"},
        {7, "Nr 0", "Nr 7"},
        // Zeros the picture asks for, a zero it does not, a sign before a lone fraction.
        {7, "000", "007"},
        {0, "#", ""},
        {-0.5, "#.00", "-,50"},
        {-1234567, "### ##0", "-1 234 567"},
        {1e15, kMoneyFormatWhole, "1 000 000 000 000 000"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatNumber(c.value, c.format), c.text) << c.value;
    EXPECT_EQ(formatNumber(tarvo::Decimal(-12345678, 4), kMoneyFormat), "-1 234,57");
}

// What a grid shows for a stored value: amounts in the money format whether stored as decimals or
// doubles (blanks at the thousands and at the millions), a field's own format before it; a time
// stamp as its day unless its format shows the time.
TEST(NumberFormat, DisplayTextShowsAmountsInTheMoneyFormatAndDatesAndTimeStampsAsDaysOfTheProgram)
{
    FieldDef amount = FieldDef::data("KWOTA", FieldType::Decimal);
    FieldDef stored = FieldDef::data("WARTOSC_K", FieldType::Float);
    FieldDef share = FieldDef::data("UDZIAL", FieldType::Float);
    share.displayFormat = QStringLiteral("0.0000");
    FieldDef stamp = FieldDef::data("DECYZJA", FieldType::DateTime);
    FieldDef logged = FieldDef::data("ZALOGOWANO", FieldType::DateTime);
    logged.displayFormat = QStringLiteral("dd.MM.yyyy HH:mm");
    FieldDef day = FieldDef::data("DATA_U", FieldType::Date);
    const QDateTime at(QDate(2026, 12, 15), QTime(10, 30));
    const struct {
        const FieldDef& def;
        QVariant value;
        const char* shown;
    } cases[] = {
        {amount, QVariant::fromValue(tarvo::Decimal(32448000000, 4)), "3 244 800,00"},
        {amount, QVariant::fromValue(tarvo::Decimal(-9999999, 2)), "-99 999,99"},
        {stored, 660000.0, "660 000,00"},
        {stored, 3244800.0, "3 244 800,00"},
        {share, 0.12345, "0,1235"},
        {day, QDate(2026, 6, 30), "30.06.2026"},
        {stamp, at, "15.12.2026"},
        {stamp, QDateTime(QDate(2026, 12, 15), QTime(0, 0)), "15.12.2026"},
        {logged, at, "15.12.2026 10:30"},
        {stamp, QVariant(), ""},
        {day, QVariant(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(displayText(c.def, c.value), QString::fromUtf8(c.shown)) << c.def.name.toStdString();
}

// A date typed as fields show it is taken back, and as ISO (files, older habits); anything else,
// a day that does not exist too, is refused and the field keeps what it held.
TEST(NumberFormat, ADateTypedAsShownOrAsIsoIsTakenAndAnythingElseRefused)
{
    MemTable t;
    t.AddField(FieldDef::data("DATA_U", FieldType::Date));
    t.AddField(FieldDef::data("DECYZJA", FieldType::DateTime));
    t.Open();
    t.Append();
    const QDate held(2026, 1, 2);
    const struct {
        const char* field;
        const char* typed;
        QVariant stored;  // null: refused
    } cases[] = {
        {"DATA_U", "30.06.2026", QDate(2026, 6, 30)},
        {"DATA_U", " 01.02.2027 ", QDate(2027, 2, 1)},
        {"DATA_U", "2026-06-30", QDate(2026, 6, 30)},
        {"DATA_U", "31.02.2026", {}},
        {"DATA_U", "30/06/2026", {}},
        {"DATA_U", "30.06.26", {}},
        {"DECYZJA", "15.12.2026", QDateTime(QDate(2026, 12, 15), QTime(0, 0))},
        {"DECYZJA", "2026-12-15T10:30:00", QDateTime(QDate(2026, 12, 15), QTime(10, 30))},
        {"DECYZJA", "32.12.2026", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        Field& f = t.FieldByName(QString::fromLatin1(c.field));
        f.SetValue(f.DataType() == FieldType::Date ? QVariant(held) : QVariant(QDateTime(held, QTime(0, 0))));
        const QVariant before = f.Value();
        if (c.stored.isNull()) {
            EXPECT_THROW(f.SetText(QString::fromLatin1(c.typed)), DataError);
            EXPECT_EQ(f.Value(), before);
        } else {
            f.SetText(QString::fromLatin1(c.typed));
            EXPECT_EQ(f.Value(), c.stored);
        }
    }
    t.FieldByName("DATA_U").SetText(QStringLiteral("30.06.2026"));
    EXPECT_EQ(t.FieldByName("DATA_U").DisplayText(), QStringLiteral("30.06.2026"));
}

// A double that no amount can hold: an amount field refuses it with a data error and keeps its
// value; a number picture still shows it, as the number it is.
TEST(NumberFormat, DoublesBeyondAmountsAreRefusedByAmountFieldsAndStillShown)
{
    MemTable t;
    t.AddField(FieldDef::data("KWOTA", FieldType::Decimal));
    t.Open();
    t.Append();
    t.FieldByName("KWOTA").SetValue(12.5);
    for (const double v : {1e15, 1e20, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_THROW(t.FieldByName("KWOTA").SetValue(v), DataError) << v;
        EXPECT_EQ(t.FieldByName("KWOTA").AsDecimal().toString(), "12.5000") << v;
    }
    EXPECT_EQ(formatNumber(1e20, kMoneyFormat), "1e+20");
    EXPECT_EQ(formatNumber(-1e15, kMoneyFormat), "-1 000 000 000 000 000,00");  // fits at two decimals
    EXPECT_EQ(formatNumber(-1e17, kMoneyFormat), "-1e+17");
    EXPECT_EQ(formatNumber(std::numeric_limits<double>::quiet_NaN(), kMoneyFormat), "nan");
}

// Text longer than a field is refused with a message naming the field, never cut; blanks past the
// width (a CHAR value read back padded) go quietly.
TEST(FieldWidth, LongerTextIsRefusedNamingTheField)
{
    MemTable t;
    t.AddField(FieldDef::data("DZIAL", FieldType::String, 3));
    t.AddField(FieldDef::data("NAZWA", FieldType::String, 252)).Def().displayLabel = QStringLiteral("Nazwa");
    t.Open();
    t.Append();
    t.FieldByName("DZIAL").SetAsString("750");
    t.FieldByName("NAZWA").SetAsString("Administracja");
    t.Post();
    struct Case {
        const char* field;
        QString text;
        const char* stored;  // nullptr: refused, the field keeps its text
        QString message;
    };
    const Case cases[] = {
        {"DZIAL", "8011234", nullptr, "Tekst w polu \"DZIAL\" jest za długi: pole mieści najwyżej 3 znaków."},
        {"DZIAL", "8010", nullptr, "Tekst w polu \"DZIAL\" jest za długi: pole mieści najwyżej 3 znaków."},
        {"NAZWA", QString(400, QLatin1Char('x')), nullptr, "Tekst w polu \"Nazwa\" jest za długi: pole mieści najwyżej 252 znaków."},
        {"NAZWA", QString(253, QLatin1Char('x')), nullptr, "Tekst w polu \"Nazwa\" jest za długi: pole mieści najwyżej 252 znaków."},
        {"DZIAL", "801", "801", {}},
        {"DZIAL", "801      ", "801", {}},
        {"DZIAL", "80 ", "80 ", {}},
        {"NAZWA", QString(252, QLatin1Char('y')), nullptr, {}},
    };
    for (const Case& c : cases) {
        t.Edit();
        const QString before = t.FieldByName(c.field).AsString();
        try {
            t.FieldByName(c.field).SetAsString(c.text);
            EXPECT_TRUE(c.message.isEmpty()) << c.field << " " << c.text.size();
            if (c.stored) EXPECT_EQ(t.FieldByName(c.field).AsString(), QString::fromUtf8(c.stored));
            else EXPECT_EQ(t.FieldByName(c.field).AsString(), c.text);
        } catch (const DataError& e) {
            EXPECT_EQ(e.text(), c.message) << c.field << " " << c.text.size();
            EXPECT_EQ(t.FieldByName(c.field).AsString(), before);
        }
        t.Post();
    }
}
