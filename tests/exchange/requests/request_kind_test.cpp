// The request file's layout, without a database: both kinds' schemas, the order of the fields that
// the reader binds by position, and the refusal of a file that lacks a dataset or carries a field
// of another type or a text too long, before a value is read.
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/KindSchema.h"
#include "exchange/codec/RequestFile.h"

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

// A table of the schema's dataset with one row of plain values.
TExchangeTable tableOf(const TSchemaDataset& ds)
{
    // Fields are added in schema order with the schema's own sizes, so the table matches the
    // layout that the check expects. The type choice runs from Integer to Blob, and any class not
    // named falls through to String.
    TExchangeTable t;
    for (const TSchemaField& f : ds.fields)
        t.AddField(f.name,
                   f.typeClass == TTypeClass::Integer ? TFieldType::Integer
                   : f.typeClass == TTypeClass::Float ? TFieldType::Float
                   : f.typeClass == TTypeClass::DateTime ? TFieldType::DateTime
                   : f.typeClass == TTypeClass::Date ? TFieldType::Date
                   : f.typeClass == TTypeClass::Blob ? TFieldType::Blob
                                                       : TFieldType::String,
                   f.size);
    // Only integer fields get a value, 1; the others stay as AppendRow leaves them.
    const int r = t.AppendRow();
    for (int i = 0; i < t.FieldCount(); ++i)
        if (TypeClassOf(t.Field(i).type) == TTypeClass::Integer) t.SetValue(r, i, 1);
    return t;
}

}  // namespace

// Compares the compiled schemas with a literal table, so adding, removing or moving a dataset has
// to be repeated here.
TEST(RequestFile, TwelveDatasetsOfBothKinds)
{
    // The rows stand in slot order, and the loop below relies on that because it pairs row i with
    // dataset i. The last field's name catches a change at the end of a dataset that keeps the
    // field count.
    const struct {
        int slot;
        const char* name;
        int fields;
        const char* last;
    } expected[] = {
        {0, "Wniosek Eksport", 10, "status"},   {1, "Wnioski", 24, "WERYFOPER"},
        {2, "Wnioski Jednostkowe", 23, "ID_PWYKJ"}, {3, "Wnioski Pozycje", 13, "STAT_KONTR"},
        {4, "Jednostka Budzetowa", 33, "ID_SRC"}, {5, "Zadania", 29, "CEL"},
        {6, "Zadania_K", 8, "IDD"},              {7, "Zrodla Finansowania", 8, "ID_FILTR"},
        {8, "Typ Zrodla finansowania", 6, "ID_FILTR"}, {9, "Uwagi", 7, "UWAGI"},
        {10, "PB_S_TYPY_WPF", 5, "DATA_DO"},     {11, "S_PROGRAMY_WPI", 8, "ID_FILTR"},
    };
    // One table serves both kinds, so a field added to only one of them fails under that kind's
    // trace.
    for (const char* kind : {"WnJB", "WnJST"}) {
        SCOPED_TRACE(kind);
        const TKindSchema* schema = FindKindSchema(QLatin1String(kind));
        ASSERT_TRUE(schema);
        // This must stop the test on a mismatch, since the loop indexes the datasets by the
        // expected count.
        ASSERT_EQ(schema->datasets.size(), std::size(expected));
        for (size_t i = 0; i < std::size(expected); ++i) {
            const TSchemaDataset& ds = schema->datasets[i];
            SCOPED_TRACE(expected[i].name);
            EXPECT_EQ(ds.slot, expected[i].slot);
            EXPECT_EQ(ds.name, QLatin1String(expected[i].name));
            // Also fatal: every expected count is above zero, so once it matches, back() on the
            // next line has an element to return.
            ASSERT_EQ(int(ds.fields.size()), expected[i].fields);
            EXPECT_EQ(ds.fields.back().name, QLatin1String(expected[i].last));
        }
    }
    // PAR4 stands before PAR; KOD_R holds 12 characters; the working markers carry no column.
    const TPlanDatasetDef& positions = RequestDataset(kRequestPositions);
    // Indexes count from zero, so these are the sixth and seventh fields. Swapping them would
    // leave both the count and the last name above unchanged.
    EXPECT_STREQ(positions.fields[5].name, "PAR4");
    EXPECT_STREQ(positions.fields[6].name, "PAR");
    const TPlanDatasetDef& tasks = RequestDataset(kRequestTasks);
    for (const TPlanFieldDef& f : tasks.fields) {
        if (QLatin1String(f.name) == QLatin1String("KOD_R")) EXPECT_EQ(f.size, 12);
        if (QLatin1String(f.name) == QLatin1String("ID_JO")) EXPECT_EQ(f.column, nullptr);
    }
    for (int slot : {int(kRequestSources), int(kRequestSourceTypes), int(kRequestProgrammes)}) {
        const TPlanDatasetDef& d = RequestDataset(slot);
        EXPECT_STREQ(d.fields.back().name, "ID_FILTR");
        EXPECT_EQ(d.fields.back().column, nullptr);
    }
    EXPECT_EQ(RequestDataset(kRequestUnit).fields.back().column, nullptr);
    // Slots run from 0 to 11, so 12 is the first one out of range.
    EXPECT_THROW(RequestDataset(12), TExchangeError);
}

// Starts from tables that pass, then spoils one thing per case and compares the whole message.
TEST(RequestFile, AFaultyFileIsRefusedBeforeAnyValueIsRead)
{
    const TKindSchema& schema = *FindKindSchema(QStringLiteral("WnJB"));
    std::vector<TExchangeTable> tables;
    for (const TSchemaDataset& ds : schema.datasets) tables.push_back(tableOf(ds));
    // The result holds pointers into the vector passed in, so that vector must outlive the check.
    // Slots without a table stay null.
    const auto slotsOf = [&](const std::vector<TExchangeTable>& t) {
        TSlotTables s{};
        for (size_t i = 0; i < t.size(); ++i) s[size_t(schema.datasets[i].slot)] = &t[i];
        return s;
    };
    // Without this baseline, a refusal below might come from the helper tables and not from the
    // change under test.
    ASSERT_NO_THROW(ValidateKind(schema, slotsOf(tables)));

    // A default table with no fields stands for the absent dataset. The helpers work on a copy and
    // index it by slot, which holds because datasets are stored in slot order.
    const auto without = [&](int slot) {
        std::vector<TExchangeTable> t = tables;
        t[size_t(slot)] = TExchangeTable();
        return t;
    };
    // Rebuilds the table field by field, keeping the order and replacing only the named field's
    // type and size. The new row carries just the given value.
    const auto changed = [&](int slot, const char* field, TFieldType type, int size, const QVariant& value) {
        std::vector<TExchangeTable> t = tables;
        TExchangeTable n;
        const TExchangeTable& o = tables[size_t(slot)];
        for (int i = 0; i < o.FieldCount(); ++i) {
            const bool it = o.Field(i).name == QLatin1String(field);
            n.AddField(o.Field(i).name, it ? type : o.Field(i).type, it ? size : o.Field(i).size);
        }
        const int r = n.AppendRow();
        n.SetValue(r, n.FieldIndex(QString::fromLatin1(field)), value);
        t[size_t(slot)] = n;
        return t;
    };
    // Leaves out one field, so those after it move down by one.
    const auto dropped = [&](int slot, const char* field) {
        std::vector<TExchangeTable> t = tables;
        TExchangeTable n;
        const TExchangeTable& o = tables[size_t(slot)];
        for (int i = 0; i < o.FieldCount(); ++i)
            if (o.Field(i).name != QLatin1String(field)) n.AddField(o.Field(i).name, o.Field(i).type, o.Field(i).size);
        n.AppendRow();
        t[size_t(slot)] = n;
        return t;
    };
    // The long texts exceed the limit by one: 26 digits against 25 in NR_W, 13 characters against
    // 12 in KOD_R. Both fields are declared wider, 40 and 15, so the text fits its own column. The
    // row in the message counts from 1.
    const struct {
        const char* name;
        std::vector<TExchangeTable> tables;
        const char* message;
    } cases[] = {
        {"no positions", without(kRequestPositions), "Błąd: W pliku brak zbioru Wnioski Pozycje!"},
        {"no programmes", without(kRequestProgrammes), "Błąd: W pliku brak zbioru S_PROGRAMY_WPI!"},
        {"no source of a position", dropped(kRequestPositions, "ID_ZRFIN"), "Błąd: W zbiorze Wnioski Pozycje brak pola ID_ZRFIN!"},
        {"an amount as text", changed(kRequestPositions, "WARTOSC", TFieldType::String, 10, QStringLiteral("100")),
         "Błąd: Pole WARTOSC zbioru Wnioski Pozycje ma nieprawidłowy typ (string)!"},
        {"a number too long", changed(kRequestRequest, "NR_W", TFieldType::String, 40, QString(26, u'7')),
         "Błąd: Tekst w polu NR_W zbioru Wnioski (wiersz 1) jest dłuższy niż 25 znaków!"},
        {"a task code too long for KOD_R", changed(kRequestTasks, "KOD_R", TFieldType::String, 15, QStringLiteral("1234567890123")),
         "Błąd: Tekst w polu KOD_R zbioru Zadania (wiersz 1) jest dłuższy niż 12 znaków!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ValidateKind(schema, slotsOf(c.tables));
            // Reached only when nothing was thrown. An exception of another type passes the
            // handler and fails the test through the framework.
            ADD_FAILURE() << "accepted";
        } catch (const TExchangeError& e) {
            // The expected texts hold Polish letters, so they are decoded as UTF-8; Latin-1 would
            // garble them and the comparison would fail.
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}
