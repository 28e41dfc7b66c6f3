// The common header of the document kinds and the check every importer runs before it takes a
// value from a file.
#include "ExchangeTestFiles.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/KindSchema.h"
#include "exchange/codec/XMLDataset.h"

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

// Base values shared by the header round trip and the schema test. The values that only some
// layouts need, such as idUchwaly or idSrc, stay unset here, and a test that needs them fills them
// in on its own copy.
THeaderValues someHeader()
{
    THeaderValues v;
    v.rokBudzetowy = QStringLiteral("2009");
    v.dataEksportu = QDateTime(QDate(2009, 3, 17), QTime(14, 5, 9));
    v.wersjaEksport = QStringLiteral("2");
    v.typEksport = QStringLiteral("Hrm");
    v.startOper = 7;
    v.lastOperMod = 7;
    v.verBazy = QStringLiteral("2.51");
    v.jb = 12;
    v.status = 3;
    return v;
}

}  // namespace

TEST(ExchangeHeader, EachLayoutTravelsWithItsFieldsAndNulls)
{
    // The number of fields and the name of the last one are checked together, so a field added,
    // dropped or moved to the end of a layout shows up here.
    const struct {
        THeaderLayout layout;
        int fields;
        const char* last;
    } layouts[] = {
        {THeaderLayout::Execution, 6, "LASTOPERMOD"},
        {THeaderLayout::Standard, 10, "status"},
        {THeaderLayout::ScheduleFirstGeneration, 14, "HKlB"},
        {THeaderLayout::MultiYear, 11, "id_src"},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.last);
        THeaderValues v = someHeader();
        if (l.layout == THeaderLayout::ScheduleFirstGeneration) {
            v.idUchwaly = 5;
            v.podtyp = 1;
            v.typSpr = QStringLiteral("B");
            v.hklb = 2;
        }
        // The values reset here must come back unset, not as 0 or empty text, because the result
        // is compared with this same v.
        if (l.layout == THeaderLayout::MultiYear) {
            v.wersjaEksport.reset();
            v.startOper.reset();
            v.lastOperMod.reset();
            v.status.reset();
            v.idSrc = 1978773390;
        }
        TExchangeTable header = TExchangeHeader::Make(l.layout, v);
        // This has to be an ASSERT, as the next line uses fields - 1 as an index and would ask for
        // a missing field if the header were shorter.
        ASSERT_EQ(header.FieldCount(), l.fields);
        EXPECT_EQ(header.Field(l.fields - 1).name, QLatin1String(l.last));
        TXMLDataset xml;
        xml.SetDataSet(0, &header, QStringLiteral("NAGLOWEK"));
        const QByteArray bytes = xml.SaveToBytes();
        // A null is written as a field element with size -1 instead of being left out, which keeps
        // the field visible in the file.
        if (l.layout == THeaderLayout::MultiYear) {
            EXPECT_TRUE(bytes.contains("<field name=\"STARTOPER\" size=\"-1\"/>"));
        }
        // Slot 0 is bound again to an empty table before reading, so the packets land in back and
        // the comparison can't pass on the values still held by header.
        TExchangeTable back;
        xml.SetDataSet(0, &back, QStringLiteral("NAGLOWEK"));
        xml.ReadPackets(bytes);
        THeaderValues expected = v;
        // The six fields of this layout have no room for these values, so they are lost on the way
        // and must read back as unset even though v carries them.
        if (l.layout == THeaderLayout::Execution) {
            expected.verBazy.clear();
            expected.verTarvo.clear();
            expected.jb.reset();
            expected.status.reset();
        }
        EXPECT_EQ(TExchangeHeader::Read(back), expected);
        EXPECT_NO_THROW(ValidateKind({QStringLiteral("x"), {TExchangeHeader::Schema(l.layout, QStringLiteral("NAGLOWEK"))}}, {&back}));
    }
}

TEST(ExchangeHeader, DocumentKindsNameTheirHeaders)
{
    // Hrm and Hrm1 share typ, version and header name, so typ alone can't tell kinds apart and the
    // id is what FindDocumentKind is given. A nullptr stands for no value, and QString compares a
    // null string equal to an empty one.
    const struct {
        const char* id;
        const char* typ;
        const char* version;
        const char* header;
    } expected[] = {
        {"bud", "bud", nullptr, "Naglowek"},
        {"WnJB", "WnJB", "2", "Wniosek Eksport"},
        {"WnJST", "WnJST", "2", "Wniosek Eksport"},
        {"Hrm", "Hrm", "2", "NAGLOWEK"},
        {"Hrm1", "Hrm", "2", "NAGLOWEK"},
        {"Nagl", "Nagl", "2", "WYKONANIE EKSPORT"},
        {"Jedn", "Jedn", "2", "WYKONANIE EKSPORT"},
        {"WPFWn", "WPFWn", nullptr, "WFPWniosekEksport"},
        {"WPFPg", "WPFPg", nullptr, "WFPEksport"},
        {"Zatw", "Zatw", nullptr, nullptr},
        {"Slw", "Slw", nullptr, nullptr},
    };
    // Without the size check, a kind added to the list but not to this table would go unnoticed,
    // since the loop looks up only the ids given here.
    ASSERT_EQ(DocumentKinds().size(), std::size(expected));
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id);
        const TDocumentKind* k = FindDocumentKind(e.id);
        ASSERT_TRUE(k);
        EXPECT_STREQ(k->typ, e.typ);
        EXPECT_EQ(QString::fromUtf8(k->version), QString::fromUtf8(e.version));
        EXPECT_EQ(QString::fromUtf8(k->headerName), QString::fromUtf8(e.header));
    }
    // The layout is the one thing checked here that sets Hrm1 apart from the Hrm row.
    EXPECT_EQ(FindDocumentKind("Hrm1")->layout, THeaderLayout::ScheduleFirstGeneration);
    EXPECT_TRUE(FindKindSchema(QStringLiteral("WnJB")));
    // An approval of expected execution is read like a unit's execution file.
    ASSERT_TRUE(FindKindSchema(QStringLiteral("Zatw")));
    EXPECT_EQ(FindKindSchema(QStringLiteral("Zatw"))->datasets.size(), FindKindSchema(QStringLiteral("Jedn"))->datasets.size());
}

TEST(ExchangeSchema, AFileNotOfTheKindIsRefusedNamingDatasetAndField)
{
    TSchemaDataset pos;
    // The slot is the position in the table list given to ValidateKind: the header is at 0 and
    // this dataset at 1.
    pos.slot = 1;
    pos.name = QStringLiteral("POZYCJE");
    pos.fields = {{QStringLiteral("ID"), TTypeClass::Integer}, {QStringLiteral("NAZWA"), TTypeClass::Text, 5},
                  {QStringLiteral("KWOTA"), TTypeClass::Decimal}, {QStringLiteral("DATA"), TTypeClass::DateTime}};
    const TKindSchema schema{QStringLiteral("test"), {TExchangeHeader::Schema(THeaderLayout::Execution, QStringLiteral("NAGLOWEK")), pos}};
    const TExchangeTable header = TExchangeHeader::Make(THeaderLayout::Execution, someHeader());

    // Each change gets a fresh valid table and may edit or replace it; an empty error means the
    // table must be accepted.
    const struct {
        const char* what;
        std::function<void(TExchangeTable&)> change;
        QString error;
    } cases[] = {
        {"as it should be", [](TExchangeTable&) {}, {}},
        {"a float for the amount, a date for the date", [](TExchangeTable& t) { t = TExchangeTable(); t.AddField(QStringLiteral("id"), TFieldType::SmallInt);
             // The schema asks for a class of types, not one exact type: SmallInt passes as
             // Integer, Memo as Text, Float as Decimal and Date as DateTime. The lower-case id
             // also shows that field names match regardless of case.
             t.AddField(QStringLiteral("NAZWA"), TFieldType::Memo); t.AddField(QStringLiteral("KWOTA"), TFieldType::Float); t.AddField(QStringLiteral("DATA"), TFieldType::Date); }, {}},
        {"dataset missing", [](TExchangeTable& t) { t = TExchangeTable(); }, QStringLiteral("Błąd: W pliku brak zbioru POZYCJE!")},
        {"field missing", [](TExchangeTable& t) { TExchangeTable n; n.AddField(QStringLiteral("ID"), TFieldType::Integer); t = n; },
         QStringLiteral("Błąd: W zbiorze POZYCJE brak pola NAZWA!")},
        {"wrong type", [](TExchangeTable& t) { TExchangeTable n; n.AddField(QStringLiteral("ID"), TFieldType::String, 10); t = n; },
         QStringLiteral("Błąd: Pole ID zbioru POZYCJE ma nieprawidłowy typ (string)!")},
        {"text longer than the own column", [](TExchangeTable& t) { t.SetValue(1, 1, QStringLiteral("Łódź-1")); },
         QStringLiteral("Błąd: Tekst w polu NAZWA zbioru POZYCJE (wiersz 2) jest dłuższy niż 5 znaków!")},
    };
    // Fields are checked in schema order, type included, before moving on: with ID as a string and
    // NAZWA absent, the error is about ID. A table with no fields at all counts as a missing
    // dataset.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TExchangeTable t;
        t.AddField(QStringLiteral("ID"), TFieldType::Integer);
        t.AddField(QStringLiteral("NAZWA"), TFieldType::String, 40);
        t.AddField(QStringLiteral("KWOTA"), TFieldType::BCD, 2);
        t.AddField(QStringLiteral("DATA"), TFieldType::DateTime);
        // The first row stays all null and must pass. The second holds "Łódź", 4 characters but 7
        // bytes in UTF-8, so the limit of 5 counts characters. "Łódź-1" has 6 and is refused, with
        // row index 1 reported as wiersz 2. The declared column size of 40 is no reason for
        // refusal; the text itself is measured.
        t.AppendRow();
        t.SetValue(t.AppendRow(), 1, QStringLiteral("Łódź"));
        c.change(t);
        QString error;
        try {
            ValidateKind(schema, {&header, &t});
        } catch (const TExchangeError& e) {
            error = e.message();
        }
        EXPECT_EQ(error, c.error);
    }
}
