// The multi-year request file's layout, without a database: the eight datasets in their slots with
// their fields, the types the importer asks for, and the fields that carry no column.
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/KindSchema.h"
#include "exchange/codec/WPFWnFile.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tarvo;
using namespace tarvo::exchange;

// Pins the layout of the multi-year request file as the codec declares it, without opening a file.
// The schema found by its kind name is first walked slot by slot against a literal table, then
// sampled field by field for type and size. The dataset definitions behind it are then asked which
// fields have no column. Slot numbers index both views, so the order of the datasets is part of
// what is fixed here.
TEST(WPFWnFile, EightDatasetsWithEveryField)
{
    const struct {
        int slot;
        const char* name;
        int fields;
        const char* first;
        const char* last;
    } expected[] = {
        {0, "WFPWniosekEksport", 11, "Rok_budzetowy", "id_src"}, {1, "JB", 33, "ID_JB", "ID_SRC"},
        {2, "PB_WNIOSKI_WPI", 24, "ID_WNIOSKU", "WERYFOPER"},    {3, "PB_WNIOSKI_WPI_ZAD", 4, "ID_WNIOSKU", "STAT_KONTR"},
        {4, "PB_WNIOSKI_WPI_ZF", 5, "ID_WNIOSKU", "KWOTA"},      {5, "PB_ZADANIA", 28, "ID_ZADANIA", "ID_JO"},
        {6, "PB_S_ZRFIN", 8, "ID_ZRFIN", "ID_FILTR"},            {7, "TypWPF", 5, "ID", "DATA_DO"},
    };
    const TKindSchema* schema = FindKindSchema(QStringLiteral("WPFWn"));
    ASSERT_TRUE(schema);
    // Ends the test on a different count, because the loop below indexes the schema by positions
    // of the expected table.
    ASSERT_EQ(schema->datasets.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const TSchemaDataset& ds = schema->datasets[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(ds.slot, expected[i].slot);
        EXPECT_EQ(ds.name, QLatin1String(expected[i].name));
        // Has to stop the test on a mismatch: front() and back() below need a list that is not
        // empty.
        ASSERT_EQ(int(ds.fields.size()), expected[i].fields);
        EXPECT_EQ(ds.fields.front().name, QLatin1String(expected[i].first));
        EXPECT_EQ(ds.fields.back().name, QLatin1String(expected[i].last));
    }
    // The types and sizes the reader holds the file to.
    const struct {
        int slot;
        const char* field;
        TTypeClass type;
        int size;
    } fields[] = {
        {kWPFWnRequest, "NR_W", TTypeClass::Text, 25},       {kWPFWnRequest, "UWAGIJST", TTypeClass::Blob, 0},
        {kWPFWnRequest, "DATAWYS", TTypeClass::Date, 0},     {kWPFWnItems, "UWAGI", TTypeClass::Blob, 0},
        {kWPFWnFinancing, "KWOTA", TTypeClass::Float, 0},    {kWPFWnTasks, "OPIS", TTypeClass::Text, 0},
        {kWPFWnTasks, "KOD_R", TTypeClass::Text, 15},        {kWPFWnTasks, "DATAH_OD", TTypeClass::Date, 0},
        {kWPFWnSources, "ID_ZRFIN", TTypeClass::Float, 0},   {kWPFWnSources, "KOD_ZRFIN", TTypeClass::Text, 5},
        {kWPFWnTaskTypes, "DATA_OD", TTypeClass::DateTime, 0}, {kWPFWnUnit, "REGON2", TTypeClass::Text, 5},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.field);
        // The slot serves directly as the index; the loop above checks that the two agree.
        const TSchemaDataset& ds = schema->datasets[size_t(f.slot)];
        const auto it = std::find_if(ds.fields.begin(), ds.fields.end(), [&](const TSchemaField& s) { return s.name == QLatin1String(f.field); });
        // find_if gives end() for a name the dataset lacks, and the next lines dereference the
        // iterator.
        ASSERT_NE(it, ds.fields.end());
        EXPECT_EQ(it->typeClass, f.type);
        EXPECT_EQ(it->size, f.size);
    }
    // The receiver's working markers and the sender id are no column of the sender's.
    for (const auto& [slot, field] : {std::pair{kWPFWnTasks, "ID_JO"}, std::pair{kWPFWnSources, "ID_FILTR"}, std::pair{kWPFWnUnit, "ID_SRC"}}) {
        const TPlanDatasetDef& d = WPFWnDataset(slot);
        // Wrapping both names compares their text; plain char pointers would be compared by
        // address.
        const auto it = std::find_if(d.fields.begin(), d.fields.end(), [&](const TPlanFieldDef& f) { return QLatin1String(f.name) == QLatin1String(field); });
        ASSERT_NE(it, d.fields.end());
        EXPECT_EQ(it->column, nullptr) << field;
    }
    // Slots run from 0 to 7, so 8 is the first number past the end.
    EXPECT_THROW(WPFWnDataset(8), TExchangeError);
}
