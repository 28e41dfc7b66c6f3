// Memory tables: unique index, filter, locate, lookups, calculated fields, master range,
// navigation and bookmarks, without a database.
#include "platform/data/MemTable.h"
#include "platform/data/PackedRows.h"
#include "platform/data/NumberFormat.h"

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

namespace {

const QStringList kKey = {"DZIAL", "ROZDZIAL", "PAR", "PAR4", "ID_ZADANIA", "ID_ZHIST", "ID_ZRFIN", "ID_KONTR"};

// The typed setters give a position of section 801 its whole key (the typed-write tables' index).
void setPositionKey(DataSet& t, const QString& rozdzial, int zadanie)
{
    t.FieldByName("DZIAL").SetAsString("801");
    t.FieldByName("ROZDZIAL").SetAsString(rozdzial);
    t.FieldByName("PAR").SetAsString("421");
    t.FieldByName("PAR4").SetAsString("0");
    t.FieldByName("ID_ZADANIA").SetAsInteger(zadanie);
    for (const char* f : {"ID_ZHIST", "ID_ZRFIN", "ID_KONTR"}) t.FieldByName(f).SetAsInteger(0);
}

// A post that a unique index must refuse as a repeated key.
void expectPostRefusedAsDuplicate(DataSet& t)
{
    try {
        t.Post();
        ADD_FAILURE() << "a repeated key posted";
    } catch (const DataError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::UniqueViolation);
    }
}

// A position table with the eight-field unique key of the plan editor.
void definePositions(MemTable& t)
{
    t.AddField(FieldDef::data("DZIAL", FieldType::String, 3));
    t.AddField(FieldDef::data("ROZDZIAL", FieldType::String, 5));
    t.AddField(FieldDef::data("PAR", FieldType::String, 3));
    t.AddField(FieldDef::data("PAR4", FieldType::String, 1));
    t.AddField(FieldDef::data("ID_ZADANIA", FieldType::Integer));
    t.AddField(FieldDef::data("ID_ZHIST", FieldType::Integer));
    t.AddField(FieldDef::data("ID_ZRFIN", FieldType::Integer));
    t.AddField(FieldDef::data("ID_KONTR", FieldType::Integer));
    t.AddField(FieldDef::data("PLAN", FieldType::Float));
    t.AddField(FieldDef::data("idd", FieldType::AutoInc));
    t.AddUniqueIndex("IX_POZ", kKey.join(';'));
}

void addPosition(MemTable& t, const QString& dzial, const QString& rozdzial, int zadanie, double plan)
{
    t.Append();
    t.FieldByName("DZIAL").SetAsString(dzial);
    t.FieldByName("ROZDZIAL").SetAsString(rozdzial);
    t.FieldByName("PAR").SetAsString("421");
    t.FieldByName("PAR4").SetAsString("0");
    t.FieldByName("ID_ZADANIA").SetAsInteger(zadanie);
    t.FieldByName("ID_ZHIST").SetAsInteger(0);
    t.FieldByName("ID_ZRFIN").SetAsInteger(0);
    t.FieldByName("ID_KONTR").SetAsInteger(0);
    t.FieldByName("PLAN").SetAsFloat(plan);
    t.Post();
}

// Posts the row being entered: false, the row cancelled, where the table refuses it.
bool postOrCancel(MemTable& t)
{
    try {
        t.Post();
        return true;
    } catch (const DataError&) {
        t.Cancel();
        return false;
    }
}

}  // namespace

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
