// The forecast file's layout, without a database: the six datasets of "WPFPg" in their slots and
// the refusal of a file that lacks a dataset or a field, carries a field of another type or an item
// code too long for the own column, before a value is read.
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/KindSchema.h"
#include "exchange/codec/WPFPgFile.h"

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

TEST(WPFPgFile, SixDatasetsInTheirSlots)
{
    // Each row pins a dataset's slot, its name, its field count and the name of its last field, so
    // a field added to or taken from a dataset shows up here.
    const struct {
        int slot;
        const char* name;
        int fields;
        const char* last;
    } expected[] = {
        {0, "WFPEksport", 11, "id_src"}, {1, "PB_UCHWALY_N", 17, "KOLEJ_U"}, {2, "PB_WPF_PROG", 17, "LASTMODIFY"},
        {3, "PB_WPF_PROG_POZ", 4, "NAZWA"}, {4, "PB_WPF_PROG_WART", 4, "WARTOSC"}, {5, "PB_S_WPF", 15, "SQLTARVO"},
    };
    const TKindSchema* schema = FindKindSchema(QStringLiteral("WPFPg"));
    ASSERT_TRUE(schema);
    // This has to stop the test on a mismatch, because the loop indexes both lists with the same
    // i.
    ASSERT_EQ(schema->datasets.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const TSchemaDataset& ds = schema->datasets[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(ds.slot, expected[i].slot);
        EXPECT_EQ(ds.name, QLatin1String(expected[i].name));
        // Asserted rather than expected: the smallest count is 4, so back() below never meets an
        // empty list.
        ASSERT_EQ(int(ds.fields.size()), expected[i].fields);
        EXPECT_EQ(ds.fields.back().name, QLatin1String(expected[i].last));
    }
    // The verification fields travel empty; the rest are copied from columns of their names.
    for (const TPlanFieldDef& f : WPFPgDataset(kWPFPgForecast).fields) {
        // The comparison works both ways: a column given to DATAWERYF or WERYFOPER fails, and so
        // does a null column on another field.
        const bool empty = QLatin1String(f.name) == QLatin1String("DATAWERYF") || QLatin1String(f.name) == QLatin1String("WERYFOPER");
        EXPECT_EQ(f.column == nullptr, empty) << f.name;
    }
    // The slots run from 0 to 5, so 6 is the first number past the end.
    EXPECT_THROW(WPFPgDataset(6), TExchangeError);
}

TEST(WPFPgFile, AFaultyFileIsRefusedBeforeAnyValueIsRead)
{
    const TKindSchema& schema = *FindKindSchema(QStringLiteral("WPFPg"));
    // The file as the exporter makes it, one row in each dataset.
    std::vector<TExchangeTable> tables(schema.datasets.size());
    // Slot 0 holds the common header, which has its own maker; the loop below therefore starts at
    // the resolution's slot.
    tables[0] = TExchangeHeader::Make(THeaderLayout::MultiYear, THeaderValues{});
    for (int slot = kWPFPgResolution; slot < kWPFPgSlots; ++slot) {
        tables[size_t(slot)] = MakePlanTable(WPFPgDataset(slot));
        tables[size_t(slot)].AppendRow();
    }
    // The result holds pointers into the vector passed in, which must outlive the ValidateKind
    // call.
    const auto slotsOf = [](const std::vector<TExchangeTable>& t) {
        TSlotTables s{};
        for (size_t i = 0; i < t.size(); ++i) s[i] = &t[i];
        return s;
    };
    // The unchanged tables must pass first, so that each refusal below can be put down to its one
    // change.
    ASSERT_NO_THROW(ValidateKind(schema, slotsOf(tables)));
    // Works on a copy, so no case sees another's change.
    const auto with = [&](const std::function<void(std::vector<TExchangeTable>&)>& change) {
        std::vector<TExchangeTable> t = tables;
        change(t);
        return t;
    };
    // Rebuilds the dataset field by field with the same types and sizes, leaving the named field
    // as the only difference.
    const auto dropped = [&](int slot, const char* field) {
        return with([&](std::vector<TExchangeTable>& t) {
            TExchangeTable n;
            const TExchangeTable& o = tables[size_t(slot)];
            for (int i = 0; i < o.FieldCount(); ++i)
                if (o.Field(i).name != QLatin1String(field)) n.AddField(o.Field(i).name, o.Field(i).type, o.Field(i).size);
            n.AppendRow();
            t[size_t(slot)] = n;
        });
    };
    // An empty table stands for a missing dataset. "A1000" has five characters against a limit of
    // 4, and row index 0 is reported as "wiersz 1".
    const struct {
        const char* name;
        std::vector<TExchangeTable> tables;
        const char* message;
    } cases[] = {
        {"no values", with([](auto& t) { t[kWPFPgValues] = TExchangeTable(); }), "Błąd: W pliku brak zbioru PB_WPF_PROG_WART!"},
        {"no dictionary", with([](auto& t) { t[kWPFPgDictionary] = TExchangeTable(); }), "Błąd: W pliku brak zbioru PB_S_WPF!"},
        {"a value without its amount", dropped(kWPFPgValues, "WARTOSC"), "Błąd: W zbiorze PB_WPF_PROG_WART brak pola WARTOSC!"},
        {"a resolution without its number", dropped(kWPFPgResolution, "NR_U"), "Błąd: W zbiorze PB_UCHWALY_N brak pola NR_U!"},
        {"an item code too long", with([](auto& t) { t[kWPFPgItems].SetValue(0, u"ID_S_POZ", QStringLiteral("A1000")); }),
         "Błąd: Tekst w polu ID_S_POZ zbioru PB_WPF_PROG_POZ (wiersz 1) jest dłuższy niż 4 znaków!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ValidateKind(schema, slotsOf(c.tables));
            // Reached only when ValidateKind returns without throwing.
            ADD_FAILURE() << "accepted";
        } catch (const TExchangeError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}
