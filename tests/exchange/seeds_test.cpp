// The fuzz target's seeds: files of every shape the writer makes, written into the source tree's
// corpus folder so that a fuzz run starts from valid files of each registered kind.
#include "ExchangeTestFiles.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/KindSchema.h"
#include "exchange/codec/XMLDataset.h"
#include "platform/db/Decimal.h"
#include "support/FileBytes.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

// Builds tables in memory, lets one XML writer turn them into bytes, and stores each result in the
// corpus through the save lambda, which also reads it back and compares. The tables come from
// three sources: the golden header and positions, one table with a column per listed field type,
// and each schema in KindSchemas(), which yields two files. A TXMLDataset works on tables through
// the pointers given to SetDataSet, so those tables have to live until save returns.
TEST(ExchangeSeeds, EveryKindAndEveryFieldTypeIsWrittenIntoTheFuzzCorpus)
{
    const QString folder = test::sourceDir() + QStringLiteral("/fuzz/corpus/exchange");
    ASSERT_TRUE(QDir().mkpath(folder));
    auto save = [&](const QString& name, TXMLDataset& xml) {
        // With a fixed clock, whatever the writer takes from the time is the same in each run, so
        // the byte comparison below can find an unchanged seed.
        xml.Clock = test::fixedClock;
        const QByteArray bytes = xml.SaveToBytes();
        const QString path = folder + QLatin1Char('/') + name;
        // A seed whose bytes are already on disk is not rewritten, so repeated runs leave the
        // source tree as it was.
        if (test::readFileBytes(path) != bytes) test::writeFileBytes(path, bytes);
        // Each seed reads back as it was written.
        TExchangeTable t[TXMLDataset::kSlotCount];
        TXMLDataset reader;
        // The reader gets the writer's string setting before it parses; the base64 seed depends on
        // this.
        reader.EncodeStrings = xml.EncodeStrings;
        // Slots the writer left empty stay empty here too. The others get a blank table under the
        // same slot and name, which ReadPackets then fills.
        for (int i = 0; i < TXMLDataset::kSlotCount; ++i)
            if (xml.DataSet(i)) reader.SetDataSet(i, &t[i], xml.DataSetName(i));
        reader.ReadPackets(bytes);
        for (int i = 0; i < TXMLDataset::kSlotCount; ++i)
            if (xml.DataSet(i)) {
                EXPECT_EQ(t[i], *xml.DataSet(i)) << name.toStdString();
            }
    };

    {
        TExchangeTable header = test::goldenHeader();
        TExchangeTable positions = test::goldenPositions();
        TXMLDataset xml;
        xml.SetDataSet(0, &header, QStringLiteral("NAGLOWEK"));
        xml.SetDataSet(1, &positions, QStringLiteral("POZYCJE"));
        save(QStringLiteral("two_slots.xml"), xml);
    }
    {
        // One field of every type the writer writes, a row of values and a row of NULLs.
        TExchangeTable t;
        // The order of this array is the column order: the value at index i goes into field i
        // below. Some values sit at an edge, such as 65535, the largest 16-bit unsigned number,
        // and -9000000000, which does not fit in 32 bits.
        const std::pair<TFieldType, QVariant> values[] = {
            {TFieldType::String, QStringLiteral("Żółw")}, {TFieldType::SmallInt, -5},          {TFieldType::Integer, 7},
            {TFieldType::Word, 65535},                     {TFieldType::Boolean, false},        {TFieldType::Float, 1e20},
            {TFieldType::Currency, QVariant::fromValue(Decimal(12345, 2))}, {TFieldType::BCD, QVariant::fromValue(Decimal(-1, 4))},
            {TFieldType::Date, QDate(1899, 12, 30)},       {TFieldType::Time, QTime(23, 59, 59)},
            {TFieldType::DateTime, QDateTime(QDate(2009, 3, 17), QTime(14, 5, 9))},
            {TFieldType::AutoInc, 1},                      {TFieldType::Blob, QByteArray("{\\rtf1 x}")},
            {TFieldType::Memo, QStringLiteral("a\r\nb")}, {TFieldType::FmtMemo, QStringLiteral("")},
            {TFieldType::FixedChar, QStringLiteral("AB")}, {TFieldType::LargeInt, QVariant::fromValue<qint64>(-9000000000LL)},
        };
        for (const auto& [type, v] : values) t.AddField(FieldTypeToXmlName(type).toUpper(), type, type == TFieldType::String ? 20 : 0);
        const int r = t.AppendRow();
        for (int i = 0; i < t.FieldCount(); ++i) t.SetValue(r, i, values[i].second);
        t.AppendRow();
        TXMLDataset xml;
        xml.SetDataSet(0, &t, QStringLiteral("TYPY"));
        save(QStringLiteral("all_types.xml"), xml);
        // The same table is saved again with only this flag changed, so the two seeds differ in
        // how strings are written and not in their data.
        xml.EncodeStrings = true;
        save(QStringLiteral("all_types_base64.xml"), xml);
    }
    for (const TKindSchema& schema : KindSchemas()) {
        // A file of the kind's schema: every dataset with its fields and one row of values.
        std::vector<TExchangeTable> tables(schema.datasets.size());
        TXMLDataset xml;
        for (size_t i = 0; i < schema.datasets.size(); ++i) {
            const TSchemaDataset& ds = schema.datasets[i];
            for (const TSchemaField& f : ds.fields) {
                // Each type class is narrowed to one concrete field type, Decimal to BCD for
                // example; a class not named here becomes String.
                const TFieldType type = f.typeClass == TTypeClass::Integer ? TFieldType::Integer
                                        : f.typeClass == TTypeClass::Float ? TFieldType::Float
                                        : f.typeClass == TTypeClass::Decimal ? TFieldType::BCD
                                        : f.typeClass == TTypeClass::DateTime ? TFieldType::DateTime
                                        : f.typeClass == TTypeClass::Date ? TFieldType::Date
                                        : f.typeClass == TTypeClass::Blob ? TFieldType::Blob
                                                                           : TFieldType::String;
                tables[i].AddField(f.name, type, f.size);
            }
            const int r = tables[i].AppendRow();
            for (int k = 0; k < tables[i].FieldCount(); ++k) {
                const TTypeClass c = TypeClassOf(tables[i].Field(k).type);
                // The value follows the class of the field just added. Integers get their position
                // plus one, so the third field holds 3. Text is the schema id cut to the field's
                // size, but at least one character, so a size of 0 still gives a non-empty value.
                // Float and BCD fields fall through to 1.5.
                tables[i].SetValue(r, k, c == TTypeClass::Integer ? QVariant(k + 1)
                                         : c == TTypeClass::DateTime ? QVariant(QDateTime(QDate(2009, 3, 17), QTime(14, 5, 9)))
                                         : c == TTypeClass::Date ? QVariant(QDate(2009, 3, 17))
                                         : c == TTypeClass::Blob ? QVariant(schema.id.toLatin1())
                                         : c == TTypeClass::Text ? QVariant(schema.id.left(std::max(1, tables[i].Field(k).size)))
                                                                 : QVariant(1.5));
            }
            // The vector got its full size before the loop, so this address stays valid; growing
            // it here would leave earlier slots pointing at freed tables.
            xml.SetDataSet(ds.slot, &tables[i], ds.name);
        }
        save(QStringLiteral("kind_%1.xml").arg(schema.id), xml);
        // Validation finds tables by slot number, not by their order in the schema. The braces
        // start each slot as null, so slots the schema does not use stay empty.
        TSlotTables slotTables{};
        for (size_t i = 0; i < schema.datasets.size(); ++i) slotTables[size_t(schema.datasets[i].slot)] = &tables[i];
        EXPECT_NO_THROW(ValidateKind(schema, slotTables)) << schema.id.toStdString();

        // Rows that differ by their keys, with amounts: what a mutation turns into a repeated key
        // or an amount out of range.
        test::KindTables rows = test::KindFileTables(schema, schema.id, 3);
        TXMLDataset keyed;
        // These tables are indexed by slot, unlike the vector above, which follows the order of
        // the schema's datasets.
        for (const TSchemaDataset& ds : schema.datasets) keyed.SetDataSet(ds.slot, &rows[size_t(ds.slot)], ds.name);
        save(QStringLiteral("kind_%1_rows.xml").arg(schema.id), keyed);
    }
}
