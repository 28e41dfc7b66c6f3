// What the reader takes of a file laid out as its kind asks: amounts within the amounts' range and
// four decimals (judged as written), texts without control characters (a memo's line breaks
// aside), and no two rows of a dataset with one key, for every registered document kind.
// (The Bestia documents are only written; no kind of this program reads them.)
#include "KindFaults.h"
#include "exchange/DatasetRead.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/KindSchema.h"
#include "exchange/codec/PlanFile.h"
#include "platform/db/Decimal.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

// Amounts of the file and the refusal each gets (empty: taken).
const struct {
    double value;
    QString fault;
} kAmounts[] = {
    {1e308, test::OutOfRange(QStringLiteral("1E308"))},
    {1.23e26, test::OutOfRange(QStringLiteral("1,23E26"))},
    {1E300, test::OutOfRange(QStringLiteral("1E300"))},
    {-1e20, test::OutOfRange(QStringLiteral("-1E20"))},
    {922337203685478.0, test::OutOfRange(QStringLiteral("922337203685478"))},
    {922337203685477.0, test::OutOfRange(QStringLiteral("922337203685477"))},
    {90071992547409.91, test::OutOfRange(QStringLiteral("90071992547409,9"))},
    {1e13, test::OutOfRange(QStringLiteral("10000000000000"))},
    {-1e13, test::OutOfRange(QStringLiteral("-10000000000000"))},
    {0.00001, QStringLiteral("Kwota 0,00001 ma więcej niż 4 miejsca po przecinku.")},
    {-1234.56789, QStringLiteral("Kwota -1234,56789 ma więcej niż 4 miejsca po przecinku.")},
    {100.0 / 3, QStringLiteral("Kwota 33,3333333333333 ma więcej niż 4 miejsca po przecinku.")},
    {9999999999999.99, {}},
    {-9999999999999.99, {}},
    {1234.5678, {}},
    {0.1 + 0.2, {}},  // 0.30000000000000004, written with the file's 15 digits as 0.3
    {-0.0001, {}},
    {0, {}},
};

// The check's refusal of the file, read into the schema's slots; empty when it takes it.
// `valueFault` tells whether the refusal is one of a value rather than of the layout.
QString refusal(const TKindSchema& schema, const QByteArray& bytes, bool* valueFault = nullptr)
{
    test::KindTables back;
    TXMLDataset xml;
    TSlotTables slotTables{};
    for (const TSchemaDataset& ds : schema.datasets) {
        xml.SetDataSet(ds.slot, &back[size_t(ds.slot)], ds.name);
        slotTables[size_t(ds.slot)] = &back[size_t(ds.slot)];
    }
    xml.ReadPackets(bytes);
    try {
        ValidateKind(schema, slotTables);
    } catch (const TExchangeValueError& e) {
        if (valueFault) *valueFault = true;
        return e.message();
    } catch (const TExchangeError& e) {
        if (valueFault) *valueFault = false;
        return e.message();
    }
    return {};
}
QString refusal(const TKindSchema& schema, test::KindTables tables, bool* valueFault = nullptr)
{
    return refusal(schema, test::KindFileBytes(schema, tables), valueFault);
}

}  // namespace

TEST(ExchangeFileValues, EveryRegisteredKindIsInTheTableAndEachOfItsDatasetsHasAKey)
{
    std::set<QString> listed;
    for (const test::KindCase& k : test::kKindCases) listed.insert(QLatin1String(k.kind));
    for (const TKindSchema& schema : KindSchemas()) {
        SCOPED_TRACE(schema.id.toStdString());
        EXPECT_TRUE(listed.contains(schema.id));
        for (const TSchemaDataset& ds : schema.datasets) {
            if (ds.slot != 0) {
                EXPECT_FALSE(ds.key.empty()) << ds.name.toStdString();
            }
        }
    }
}

TEST(ExchangeFileValues, AnAmountBeyondTheAmountsRangeOrScaleIsRefusedNamingDatasetRowAndField)
{
    for (const test::KindCase& k : test::kKindCases) {
        SCOPED_TRACE(k.kind);
        const TKindSchema* schema = FindKindSchema(QLatin1String(k.kind));
        ASSERT_TRUE(schema);
        EXPECT_EQ(refusal(*schema, test::KindFileTables(*schema, QLatin1String(k.typ))), QString());
        // The amount the kind's import trusts is checked…
        if (k.amountSet) {
            const TSchemaDataset* ds = test::SchemaDataset(*schema, QLatin1String(k.amountSet));
            ASSERT_TRUE(ds);
            const auto f = std::find_if(ds->fields.begin(), ds->fields.end(), [&](const TSchemaField& x) { return x.name == QLatin1String(k.amountField); });
            ASSERT_NE(f, ds->fields.end());
            EXPECT_TRUE(f->amount);
        }
        // …and so is every amount of every dataset, in any row.
        for (const TSchemaDataset& ds : schema->datasets) {
            for (const TSchemaField& f : ds.fields) {
                if (!f.amount) continue;
                SCOPED_TRACE((ds.name + QLatin1Char('.') + f.name).toStdString());
                for (const auto& a : kAmounts) {
                    SCOPED_TRACE(a.value);
                    bool valueFault = false;
                    const QString got =
                        refusal(*schema, test::KindFileWithAmount(*schema, QLatin1String(k.typ), ds.name, f.name, a.value), &valueFault);
                    EXPECT_EQ(got, a.fault.isEmpty() ? QString() : test::AmountRefusal(ds.name, f.name, a.fault));
                    EXPECT_EQ(valueFault, !a.fault.isEmpty());
                }
            }
        }
    }
}

TEST(ExchangeFileValues, ARowRepeatingAKeyIsRefusedNamingDatasetRowsAndKey)
{
    for (const test::KindCase& k : test::kKindCases) {
        SCOPED_TRACE(k.kind);
        const TKindSchema* schema = FindKindSchema(QLatin1String(k.kind));
        ASSERT_TRUE(schema);
        for (const TSchemaDataset& ds : schema->datasets) {
            if (ds.key.empty()) continue;
            SCOPED_TRACE(ds.name.toStdString());
            bool valueFault = false;
            const QString got = refusal(*schema, test::KindFileWithRepeatedRow(*schema, QLatin1String(k.typ), ds.name), &valueFault);
            EXPECT_TRUE(valueFault);
            EXPECT_TRUE(got.startsWith(QStringLiteral("Błąd: Wiersz 3 zbioru %1 powtarza klucz wiersza 1 (").arg(ds.name))) << got.toStdString();
            if (k.keySet && ds.name == QLatin1String(k.keySet)) {
                EXPECT_EQ(got, test::KeyRefusal(ds.name, QLatin1String(k.keyOfRowOne)));
            }
        }
    }
}

TEST(ExchangeFileValues, RowsDifferingInAnyPartOfTheirKeyAreTakenAndValuesAreCheckedAfterTheLayout)
{
    TSchemaDataset pos;
    pos.slot = 1;
    pos.name = QStringLiteral("POZYCJE");
    pos.fields = {{QStringLiteral("IDD"), TTypeClass::Integer},
                  {QStringLiteral("ID_ZRFIN"), TTypeClass::Float},
                  {QStringLiteral("ROK"), TTypeClass::Text},
                  {QStringLiteral("KWOTA"), TTypeClass::Float, 0, true}};
    pos.key = {QStringLiteral("IDD"), QStringLiteral("ID_ZRFIN"), QStringLiteral("ROK")};
    TSchemaDataset later;
    later.slot = 2;
    later.name = QStringLiteral("DALSZY");
    later.fields = {{QStringLiteral("ID"), TTypeClass::Integer}};
    later.key = {QStringLiteral("ID")};
    const TKindSchema schema{QStringLiteral("test"), {pos, later}};

    using Row = std::tuple<QVariant, QVariant, QVariant>;  // IDD, ID_ZRFIN, ROK
    const struct {
        const char* what;
        Row second;
        QString refused;
    } cases[] = {
        {"a sourced copy of the position", {1, 7.0, QStringLiteral("2009")}, {}},
        {"another year", {1, 0.0, QStringLiteral("2010")}, {}},
        {"no source rather than source 0", {1, QVariant(), QStringLiteral("2009")}, {}},
        {"the same row", {1, 0.0, QStringLiteral("2009")},
         QStringLiteral("Błąd: Wiersz 2 zbioru POZYCJE powtarza klucz wiersza 1 (IDD = 1, ID_ZRFIN = 0, ROK = 2009)!")},
        {"a text key with a trailing blank", {1, 0.0, QStringLiteral("2009 ")},
         QStringLiteral("Błąd: Wiersz 2 zbioru POZYCJE powtarza klucz wiersza 1 (IDD = 1, ID_ZRFIN = 0, ROK = 2009)!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::KindTables t;
        t[1].AddField(QStringLiteral("IDD"), TFieldType::Integer);
        t[1].AddField(QStringLiteral("ID_ZRFIN"), TFieldType::Float);
        t[1].AddField(QStringLiteral("ROK"), TFieldType::String, 10);
        t[1].AddField(QStringLiteral("KWOTA"), TFieldType::Float);
        t[2].AddField(QStringLiteral("ID"), TFieldType::Integer);
        for (const Row& r : {Row{1, 0.0, QStringLiteral("2009")}, c.second}) {
            const int i = t[1].AppendRow();
            t[1].SetValue(i, 0, std::get<0>(r));
            t[1].SetValue(i, 1, std::get<1>(r));
            t[1].SetValue(i, 2, std::get<2>(r));
            t[1].SetValue(i, 3, 10.0);
        }
        EXPECT_EQ(refusal(schema, t), c.refused);
    }

    // An amount beyond the range in the first dataset of a file whose later dataset is of another
    // layout: the layout is told (a reader that tries the file with fewer datasets goes on).
    test::KindTables t;
    t[1].AddField(QStringLiteral("IDD"), TFieldType::Integer);
    t[1].AddField(QStringLiteral("ID_ZRFIN"), TFieldType::Float);
    t[1].AddField(QStringLiteral("ROK"), TFieldType::String, 10);
    t[1].AddField(QStringLiteral("KWOTA"), TFieldType::Float);
    t[1].SetValue(t[1].AppendRow(), 3, 1e308);
    t[2].AddField(QStringLiteral("NAZWA"), TFieldType::String, 10);
    bool valueFault = true;
    EXPECT_EQ(refusal(schema, t, &valueFault), QStringLiteral("Błąd: W zbiorze DALSZY brak pola ID!"));
    EXPECT_FALSE(valueFault);
}

// An amount of a file of any number type (a float, a currency or BCD decimal, a large integer) is
// judged by one range: up to 9 999 999 999 999,9999 taken, from 10^13 on refused naming the field.
TEST(ExchangeFileValues, AnAmountOfEveryNumberTypeIsJudgedByTheSameRange)
{
    TSchemaDataset pos;
    pos.slot = 1;
    pos.name = QStringLiteral("POZYCJE");
    pos.fields = {{QStringLiteral("KWOTA"), TTypeClass::Float, 0, true}};
    const TKindSchema schema{QStringLiteral("test"), {pos}};
    const QVariant topDecimal = QVariant::fromValue(tarvo::Decimal(99999999999999999LL, 4));
    const QVariant beyondDecimal = QVariant::fromValue(tarvo::Decimal(100000000000000000LL, 4));
    const QVariant belowDecimal = QVariant::fromValue(tarvo::Decimal(-100000000000000000LL, 4));
    const struct {
        TFieldType type;
        int size;
        QVariant value;
        QString fault;  // the number as the refusal quotes it; empty: taken
    } cases[] = {
        {TFieldType::Currency, 0, topDecimal, {}},
        {TFieldType::Currency, 0, beyondDecimal, QStringLiteral("10000000000000")},
        {TFieldType::BCD, 4, topDecimal, {}},
        {TFieldType::BCD, 4, belowDecimal, QStringLiteral("-10000000000000")},
        {TFieldType::LargeInt, 0, QVariant::fromValue<qint64>(9999999999999LL), {}},
        {TFieldType::LargeInt, 0, QVariant::fromValue<qint64>(10000000000000LL), QStringLiteral("10000000000000")},
        {TFieldType::LargeInt, 0, QVariant::fromValue<qint64>(-10000000000000LL), QStringLiteral("-10000000000000")},
        {TFieldType::Float, 0, 9999999999999.99, {}},
        {TFieldType::Float, 0, -1e13, QStringLiteral("-10000000000000")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FieldTypeToXmlName(c.type).toStdString() + " " + c.value.toString().toStdString());
        test::KindTables t;
        t[1].AddField(QStringLiteral("KWOTA"), c.type, c.size);
        t[1].SetValue(t[1].AppendRow(), 0, c.value);
        EXPECT_EQ(refusal(schema, t), c.fault.isEmpty() ? QString()
                                                         : QStringLiteral("Błąd: Kwota w polu KWOTA zbioru POZYCJE (wiersz 1): ") + test::OutOfRange(c.fault));
    }
}

TEST(ExchangeFileValues, AnExportedAmountTravelsAtTheAmountsFourDecimals)
{
    const TPlanFieldDef amount{"WARTOSC", TFieldType::Float, 0, "WARTOSC", TFieldRole::Amount};
    const TPlanFieldDef plain{"ID_ZRFIN", TFieldType::Float, 0, "ID_ZRFIN"};
    const struct {
        QVariant stored;
        QVariant amount;  // as the file holds it
        QVariant plain;
    } cases[] = {
        {100.0 / 3, 33.3333, 100.0 / 3},
        {-0.12345678, -0.1235, -0.12345678},
        {1234.5, 1234.5, 1234.5},
        {1e308, 1e308, 1e308},       // the receiver refuses it by name
        {QVariant(), QVariant(), QVariant()},
        {qint64(7), 7.0, 7.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        EXPECT_EQ(FileValue(amount, c.stored), c.amount);
        EXPECT_EQ(FileValue(plain, c.stored), c.plain);
    }
}

// An amount typed into a file by hand with more digits than a double keeps is judged and quoted as
// written: the amounts' maximum exactly is taken, anything with a whole part of 10^13 or more
// refused with the number as the file has it (the amount columns keep no grosz beyond); its
// decimals counted as written too.
TEST(ExchangeFileValues, AnAmountWithMoreDigitsThanADoubleIsJudgedAndQuotedAsWritten)
{
    const struct {
        const char* written;
        QString fault;
    } cases[] = {
        {"9999999999999.9999", {}},
        {"-9999999999999.9999", {}},
        {"9999999999999.99990", {}},
        {"+9999999999999.9999", {}},
        {"99999999999999999E-4", {}},
        {"09999999999999.9998", {}},
        {"10000000000000", test::OutOfRange(QStringLiteral("10000000000000"))},
        {"10000000000000.0000", test::OutOfRange(QStringLiteral("10000000000000"))},
        {"-10000000000000.0001", test::OutOfRange(QStringLiteral("-10000000000000,0001"))},
        {"100000000000000000E-4", test::OutOfRange(QStringLiteral("10000000000000"))},
        {"9999999999999.99999", QStringLiteral("Kwota 9999999999999,99999 ma więcej niż 4 miejsca po przecinku.")},
        {"90071992547409.91", test::OutOfRange(QStringLiteral("90071992547409,91"))},
        {"922337203685477.5807", test::OutOfRange(QStringLiteral("922337203685477,5807"))},
        {"922337203685477.5808", test::OutOfRange(QStringLiteral("922337203685477,5808"))},
        {"1234567890123456", test::OutOfRange(QStringLiteral("1234567890123456"))},
        {"1234.123456789012345", QStringLiteral("Kwota 1234,123456789012345 ma więcej niż 4 miejsca po przecinku.")},
        {"123456789012.34567", QStringLiteral("Kwota 123456789012,34567 ma więcej niż 4 miejsca po przecinku.")},
        {"123456789012.3456", {}},
    };
    for (const test::KindCase& k : test::kKindCases) {
        if (!k.amountSet) continue;
        SCOPED_TRACE(k.kind);
        const TKindSchema* schema = FindKindSchema(QLatin1String(k.kind));
        ASSERT_TRUE(schema);
        // The kind's trusted amount, 4321.25 in the file, retyped.
        const QByteArray file =
            test::KindFileWithAmount(*schema, QLatin1String(k.typ), QLatin1String(k.amountSet), QLatin1String(k.amountField), 4321.25);
        ASSERT_EQ(file.count("value=\"4321.25\""), 1);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.written);
            QByteArray typed = file;
            typed.replace("value=\"4321.25\"", "value=\"" + QByteArray(c.written) + '"');
            bool valueFault = false;
            EXPECT_EQ(refusal(*schema, typed, &valueFault).toStdString(),
                      (c.fault.isEmpty() ? QString() : test::AmountRefusal(QLatin1String(k.amountSet), QLatin1String(k.amountField), c.fault))
                          .toStdString());
            EXPECT_EQ(valueFault, !c.fault.isEmpty());
        }
    }
}

// Every text of every kind's file is refused with a control character, naming dataset, row and
// field: a line break too, except in a memo, where lines (and tabs) are the text's own. A blob
// holds a text in every kind (a request's content and remarks, a task's description) and is
// checked as a memo.
TEST(ExchangeFileValues, ATextWithAControlCharacterIsRefusedAndOnlyAMemoBreaksItsLines)
{
    // The memos a reader must keep whole: a plan version's remarks, a task's description.
    const TKindSchema* plan = FindKindSchema(QStringLiteral("bud"));
    ASSERT_TRUE(plan);
    for (const auto& [set, field] : {std::pair{"BUDZET_J", "UWAGI"}, {"PB_ZADANIA", "OPIS"}, {"PB_UWAGI", "UWAGI"}}) {
        const TSchemaDataset* ds = test::SchemaDataset(*plan, QLatin1String(set));
        ASSERT_TRUE(ds);
        const auto f = std::find_if(ds->fields.begin(), ds->fields.end(), [&](const TSchemaField& x) { return x.name == QLatin1String(field); });
        ASSERT_NE(f, ds->fields.end());
        EXPECT_TRUE(f->memo) << set << '.' << field;
    }
    // Blobs of the kinds, each a text: a change request's content, the organ's remarks and a
    // position's remarks, a multi-year request item's remarks, a task's description.
    const std::set<std::pair<QString, QString>> textBlobs{
        {QStringLiteral("WnJB"), QStringLiteral("TRESC_W")}, {QStringLiteral("WnJB"), QStringLiteral("UWAGIJST")},
        {QStringLiteral("WnJB"), QStringLiteral("UWAGI")},   {QStringLiteral("WnJST"), QStringLiteral("TRESC_W")},
        {QStringLiteral("WPFWn"), QStringLiteral("UWAGI")},  {QStringLiteral("Hrm"), QStringLiteral("OPIS")},
        {QStringLiteral("Hrm0"), QStringLiteral("OPIS")},    {QStringLiteral("Jedn"), QStringLiteral("OPIS")},
    };
    std::set<std::pair<QString, QString>> blobsSeen;
    int memos = 0, lines = 0, blobs = 0;
    for (const test::KindCase& k : test::kKindCases) {
        SCOPED_TRACE(k.kind);
        const TKindSchema* schema = FindKindSchema(QLatin1String(k.kind));
        ASSERT_TRUE(schema);
        for (const TSchemaDataset& ds : schema->datasets) {
            for (const TSchemaField& f : ds.fields) {
                if (f.typeClass != TTypeClass::Text && f.typeClass != TTypeClass::Blob) continue;
                SCOPED_TRACE((ds.name + QLatin1Char('.') + f.name).toStdString());
                if (f.typeClass == TTypeClass::Blob) {
                    EXPECT_TRUE(f.memo);
                    blobsSeen.insert({QLatin1String(k.kind), f.name});
                    ++blobs;
                }
                (f.memo ? memos : lines)++;
                const bool one = f.size == 1;
                struct Case {
                    QString value;
                    QString fault;  // empty: taken
                };
                std::vector<Case> cases{
                    {one ? QStringLiteral("\x01") : QStringLiteral("A\x01"), QStringLiteral("zawiera znak sterujący (kod 1)")},
                    {one ? QStringLiteral("\x7f") : QStringLiteral("A\x7f"), QStringLiteral("zawiera znak sterujący (kod 127)")},
                    {QString(QChar(0x81)), QStringLiteral("zawiera znak sterujący (kod 129)")},
                    {QStringLiteral("\t"), f.memo ? QString() : QStringLiteral("zawiera znak sterujący (kod 9)")},
                    {one ? QStringLiteral("ł") : QStringLiteral("Łą"), {}},
                };
                // The file writes a line break as CR LF: two characters.
                if (!one) cases.push_back({QStringLiteral("\r\n"), f.memo ? QString() : QStringLiteral("zawiera podział wiersza, a to pole ma jeden wiersz")});
                for (const Case& c : cases) {
                    test::KindTables t = test::KindFileTables(*schema, QLatin1String(k.typ));
                    TExchangeTable& table = t[size_t(ds.slot)];
                    const int row = table.RowCount() - 1;
                    table.SetValue(row, f.name, c.value);
                    bool valueFault = false;
                    EXPECT_EQ(refusal(*schema, t, &valueFault).toStdString(),
                              (c.fault.isEmpty() ? QString()
                                                 : QStringLiteral("Błąd: Tekst w polu %1 zbioru %2 (wiersz %3) %4!").arg(f.name, ds.name).arg(row + 1).arg(c.fault))
                                  .toStdString())
                        << int(c.value.back().unicode());
                    EXPECT_EQ(valueFault, !c.fault.isEmpty());
                }
            }
        }
    }
    EXPECT_GT(memos, 10);
    EXPECT_GT(lines, 100);
    EXPECT_GT(blobs, 0);
    for (const auto& b : textBlobs) EXPECT_TRUE(blobsSeen.contains(b)) << b.first.toStdString() << '.' << b.second.toStdString();
}

// A file that says it is written in another encoding than Windows-1250 (its XML declaration, a
// byte order mark) is refused by the encoding's name for every kind, before a value is read; a
// declaration of Windows-1250, in any spelling, or none, is read as before.
TEST(ExchangeFileValues, AFileDeclaringAnotherEncodingIsRefusedByItsName)
{
    const QString refused = QStringLiteral(
        "Błąd: Plik jest zapisany w kodowaniu %1, a pliki wymiany danych są w kodowaniu Windows-1250! Zapisz plik w kodowaniu Windows-1250.");
    const struct {
        const char* declaration;  // replaces the file's first line; a byte order mark before it where given
        QString fault;
    } cases[] = {
        {R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)", refused.arg(QStringLiteral("UTF-8"))},
        {R"(<?xml version="1.0" encoding='utf-8'?>)", refused.arg(QStringLiteral("utf-8"))},
        {R"(<?xml version="1.0" encoding = "ISO-8859-2" standalone="yes"?>)", refused.arg(QStringLiteral("ISO-8859-2"))},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" standalone=\"yes\"?>", refused.arg(QStringLiteral("UTF-8"))},
        {R"(<?xml version="1.0" encoding="windows-1250" standalone="yes"?>)", {}},
        {R"(<?xml version="1.0" encoding="CP1250"?>)", {}},
        {R"(<?xml version="1.0" standalone="yes"?>)", {}},
    };
    for (const test::KindCase& k : test::kKindCases) {
        SCOPED_TRACE(k.kind);
        const TKindSchema* schema = FindKindSchema(QLatin1String(k.kind));
        ASSERT_TRUE(schema);
        test::KindTables tables = test::KindFileTables(*schema, QLatin1String(k.typ));
        const QByteArray file = test::KindFileBytes(*schema, tables);
        const qsizetype firstLine = file.indexOf("\r\n");
        ASSERT_GT(firstLine, 0);
        ASSERT_TRUE(file.startsWith("<?xml"));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.declaration);
            const QByteArray typed = QByteArray(c.declaration) + file.mid(firstLine);
            QString got;
            try {
                got = refusal(*schema, typed);
            } catch (const TExchangeError& e) {
                got = e.message();
            }
            EXPECT_EQ(got.toStdString(), c.fault.toStdString());
        }
    }
}
