// The exchange file component: the written bytes against a file written by hand, values through a
// write and a read (also under Polish locales), the reader's rules and refusals, the writer's
// refusals, and files that are not exchange files at all.
#include "ExchangeTestFiles.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/FieldText.h"
#include "exchange/codec/XMLDataset.h"
#include "support/FileBytes.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarvo;
using namespace tarvo::exchange;
using tarvo::test::readFileBytes;
using tarvo::test::writeFileBytes;

namespace {

// Exercises the exchange file component from both ends: tables written to bytes, bytes read into
// tables, and the errors each side raises. Small builders assemble packets as raw bytes, so that
// the reader can be given counts, sizes and tags the writer would not produce. Tables are attached
// to numbered slots by address, and a read replaces their contents only when the entire file is
// accepted. Old tables and old files are therefore put in place before the failing calls and
// compared afterwards. Tests comparing complete files fix the component's clock first, as the
// packet header carries the time.
QString goldenPath() { return test::sourceDir() + QStringLiteral("/tests/exchange/data/two_slots.xml"); }

// The message of the error `f` throws, or "" when it throws none.
template <class F>
QString errorOf(F&& f)
{
    // Only the exchange error is turned into text; another exception type passes through and fails
    // the test by itself.
    try {
        f();
    } catch (const TExchangeError& e) {
        return e.message();
    }
    return {};
}

// Joins the pieces and ends each with CR LF, the last one included: two pieces "a" and "b" give
// six bytes. A block built this way can be followed directly by the next.
QByteArray lines(std::initializer_list<QByteArray> ls)
{
    QByteArray out;
    for (const QByteArray& l : ls) out += l + "\r\n";
    return out;
}

// Gives one field definition without a line end; the caller adds it, through lines() or by hand.
// The label repeats the name, and a size of 0 stands for types that need none.
QByteArray fielddef(const char* name, const char* type, int size = 0)
{
    return QByteArray("<fielddef name=\"") + name + "\" fieldkind=\"data\" datatype=\"" + type + "\" fieldsize=\"" +
           QByteArray::number(size) + "\" displaylabel=\"" + name + "\" editmask=\"\" displaywidth=\"10\" fieldindex=\"0\" required=\"false\" readonly=\"false\"/>";
}

// One packet with the given field definitions and rows (each row's lines between <row> and </row>).
QByteArray packet(const QByteArray& defs, int defCount, const QList<QByteArray>& rows, const QByteArray& count,
                  const QByteArray& version = "2.000", const QByteArray& destination = "A")
{
    // The counts are passed in and not derived from defs and rows, which lets a test announce
    // three records and supply two. The time is fixed at 17 March 2009, 14:05:09.007.
    QByteArray out = lines({"<datapacket version=\"" + version + "\" destination=\"" + destination +
                                "\" day=\"17\" month=\"3\" year=\"2009\" hour=\"14\" min=\"5\" sec=\"9\" msec=\"7\">",
                            "<metadata fielddefs=\"yes\" indexdefs=\"no\" recorddata=\"yes\" changes=\"yes\">",
                            "<fielddefs count=\"" + QByteArray::number(defCount) + "\">"});
    // Must already carry its own line ends, as nothing is added between it and the closing tag.
    out += defs;
    out += lines({"</fielddefs>", "<indexdefs count=\"0\">", "</indexdefs>", "</metadata>", "<recorddata count=\"" + count + "\">"});
    // The row's text is inserted as it is, so malformed fields reach the reader unchanged.
    for (const QByteArray& r : rows) out += "<row>\r\n" + r + "</row>\r\n";
    out += lines({"</recorddata>", "</datapacket>"});
    return out;
}

// Kept apart from packet() because it stands once at the head of a file, while several packets may
// follow it.
const QByteArray kProlog = "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n";

// A file of one packet: ID integer, NAZWA string(10), with the given rows.
QByteArray idNameFile(const QList<QByteArray>& rows, const QByteArray& count, const QByteArray& version = "2.000")
{
    return kProlog + packet(lines({fielddef("ID", "integer"), fielddef("NAZWA", "string", 10)}), 2, rows, count, version);
}

// Builds both fields of one record. The size is the byte length of name, without the line ends
// around it: for "abc" it is 3, although the text stands on a line of its own between the CDATA
// marks.
QByteArray row(int id, const char* name)
{
    return lines({"<field name=\"ID\" value=\"" + QByteArray::number(id) + "\"/>",
                  "<field name=\"NAZWA\" size=\"" + QByteArray::number(qsizetype(strlen(name))) + "\">", "<![CDATA[", name, "]]>", "</field>"});
}

// A table that stands in a slot before a read: a failed read must leave it as it is.
TExchangeTable sentinel(const QString& text)
{
    // The field name STARY occurs in no test file, so a table that was partly replaced cannot
    // equal a fresh sentinel.
    TExchangeTable t;
    t.AddField(QStringLiteral("STARY"), TFieldType::String, 20);
    t.SetValue(t.AppendRow(), 0, text);
    return t;
}

}  // namespace

// ---- The byte layout ----

TEST(ExchangeFile, TwoSlotsAreWrittenAsTheHandWrittenFile)
{
    TExchangeTable header = test::goldenHeader();
    TExchangeTable positions = test::goldenPositions();
    TXMLDataset xml;
    // Without a fixed clock the header's date and time would differ from the stored file on each
    // run.
    xml.Clock = test::fixedClock;
    xml.SetDataSet(0, &header, QStringLiteral("NAGLOWEK"));
    xml.SetDataSet(3, &positions, QStringLiteral("POZYCJE"));  // empty slots in between are skipped
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("two_slots.xml"));
    xml.SaveToFile(file);
    const QByteArray expected = readFileBytes(goldenPath());
    // Rules out a missing or unreadable reference file, so that two empty results cannot count as
    // a match.
    ASSERT_FALSE(expected.isEmpty());
    // Compares raw bytes, which also covers line ends, attribute order and the encoding of the
    // letters.
    EXPECT_EQ(readFileBytes(file), expected);
    EXPECT_EQ(xml.FileName, file);
    // Only the file: the temporary name is gone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("two_slots.xml")});
}

TEST(ExchangeFile, TheHandWrittenFileReadsBackIntoTheSameTables)
{
    TExchangeTable a, b;
    TXMLDataset xml;
    xml.SetDataSet(0, &a, QStringLiteral("X"));
    // The second packet was written from slot 3 and is read here into slot 1, under another name:
    // packets go to the assigned slots in order, and neither number nor name has to match.
    xml.SetDataSet(1, &b, QStringLiteral("Y"));
    xml.LoadFromFile(goldenPath());
    EXPECT_EQ(a, test::goldenHeader());
    EXPECT_EQ(b, test::goldenPositions());
    EXPECT_EQ(b.Field(1).displayLabel, QStringLiteral("Nazwa pozycji"));
    EXPECT_EQ(b.Field(1).width(), 40);
    EXPECT_TRUE(b.Field(0).required);
    EXPECT_FLOAT_EQ(xml.PacketVersion, 2.0f);
    // Milliseconds count too, so the header's separate date and time parts must be put together
    // completely.
    EXPECT_EQ(xml.PacketTime, test::fixedClock());
    EXPECT_EQ(xml.RecordCount, 2);
    EXPECT_EQ(xml.FieldDefCount, 5);
    EXPECT_TRUE(xml.HasFieldDefs);
    EXPECT_FALSE(xml.HasIndexDefs);
    // NULL, empty and text stay apart.
    EXPECT_FALSE(b.Value(1, 3).isValid());
    EXPECT_TRUE(b.Value(1, 1).isValid());
    EXPECT_EQ(b.Value(1, 1).toString(), QString());
}

// ---- Values through a write and a read ----

struct RoundTrip {
    const char* what;
    TFieldType type;
    QVariant value;
    QByteArray written;  // the field's line(s) in the file, without the name part
    QVariant readBack;   // invalid: the value itself
};

// The parameter switches the Polish locale on. Numbers in the file use a point whatever the
// locale, so the same cases and the same expected bytes serve both runs.
class ExchangeRoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(ExchangeRoundTrip, ValuesComeBackAsTheyWent)
{
    // Declared before the locale object and so destroyed after it, as locals are destroyed in
    // reverse order; the folder is there for as long as the locale is in use.
    QTemporaryDir localeDir;
    std::unique_ptr<test::PolishLocale> polish;
    if (GetParam()) {
        polish = std::make_unique<test::PolishLocale>(localeDir.path());
        if (!polish->cLocaleSet()) {
            std::cerr << "no pl_PL.UTF-8 for the C library: Qt's default locale only\n";
        } else {
            char buf[16];
            // Shows that the comma is really in force. Otherwise the run could pass without having
            // tested a locale that writes 1,5.
            std::snprintf(buf, sizeof buf, "%.1f", 1.5);
            EXPECT_STREQ(buf, "1,5") << "the C library writes Polish numbers";
        }
        EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    }
    // Some cases need their numbers. "a\rb\n" becomes a, CR LF, b, CR LF, hence size 6. The Polish
    // sentence has 17 letters and spaces and 17 bytes in Windows-1250, where UTF-8 would need 26.
    // Decimal(12345678901234, 2) is 123456789012.34. The large integer is 2^53 + 1, which a double
    // cannot hold, so a detour through floating point would show. One third is cut to 15 digits
    // and therefore names its own value for the way back.
    const RoundTrip cases[] = {
        {"NULL text", TFieldType::String, QVariant(), R"( size="-1"/>)", {}},
        {"empty text", TFieldType::String, QStringLiteral(""), " size=\"0\">\r\n</field>", {}},
        {"one letter", TFieldType::String, QStringLiteral("x"), " size=\"1\">\r\n<![CDATA[\r\nx\r\n]]>\r\n</field>", {}},
        {"CR LF kept", TFieldType::Memo, QStringLiteral("a\r\nb"), " size=\"4\">\r\n<![CDATA[\r\na\r\nb\r\n]]>\r\n</field>", {}},
        {"LF made CR LF", TFieldType::Memo, QStringLiteral("a\nb"), " size=\"4\">\r\n<![CDATA[\r\na\r\nb\r\n]]>\r\n</field>", QStringLiteral("a\r\nb")},
        {"CR made CR LF", TFieldType::Memo, QStringLiteral("a\rb\n"), " size=\"6\">", QStringLiteral("a\r\nb\r\n")},
        {"Polish letters, size in bytes", TFieldType::String, QStringLiteral("Zażółć gęślą jaźń"), " size=\"17\">", {}},
        {"blob bytes", TFieldType::Blob, QByteArray("{\\rtf1 \xb9}"), " size=\"9\">", {}},
        {"float 1234.5", TFieldType::Float, 1234.5, R"( value="1234.5"/>)", {}},
        {"float 0.1", TFieldType::Float, 0.1, R"( value="0.1"/>)", {}},
        {"float 1E20", TFieldType::Float, 1e20, R"( value="1E20"/>)", {}},
        {"float -0.000001", TFieldType::Float, -0.000001, R"( value="-1E-6"/>)", {}},
        {"float 1/3", TFieldType::Float, 1.0 / 3, R"( value="0.333333333333333"/>)", 0.333333333333333},
        {"decimal exact", TFieldType::BCD, QVariant::fromValue(Decimal(12345678901234, 2)), R"( value="123456789012.34"/>)", {}},
        {"decimal trailing zeros", TFieldType::Currency, QVariant::fromValue(Decimal(-12345000, 4)), R"( value="-1234.5"/>)", {}},
        {"integer", TFieldType::Integer, -2147483647 - 1, R"( value="-2147483648"/>)", {}},
        {"large integer", TFieldType::LargeInt, QVariant::fromValue<qint64>(9007199254740993LL), R"( value="9007199254740993"/>)", {}},
        {"Boolean", TFieldType::Boolean, true, R"( value="True"/>)", {}},
        {"date", TFieldType::Date, QDate(2009, 3, 7), " size=\"10\">\r\n<![CDATA[\r\n2009-03-07\r\n]]>", {}},
        {"date-time at midnight", TFieldType::DateTime, QDateTime(QDate(2009, 3, 17), QTime(0, 0)), " size=\"10\">\r\n<![CDATA[\r\n2009-03-17\r\n]]>", {}},
        {"date-time", TFieldType::DateTime, QDateTime(QDate(2009, 3, 17), QTime(14, 5, 9)), " size=\"19\">\r\n<![CDATA[\r\n2009-03-17 14:05:09\r\n]]>", {}},
        {"zero date", TFieldType::Date, QDate(1899, 12, 30), " size=\"10\">\r\n<![CDATA[\r\n1899-12-30\r\n]]>", {}},
        {"time", TFieldType::Time, QTime(7, 8, 9), " size=\"8\">\r\n<![CDATA[\r\n07:08:09\r\n]]>", {}},
        {"text with other tags", TFieldType::Memo, QStringLiteral("<row> <field name=\"X\" value=\"1\"/> &amp; ]]"), " size=\"42\">", {}},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        TExchangeTable t;
        // Only the String type gets a length; 40 is enough for the longest such case, the sentence
        // of 17 letters.
        t.AddField(QStringLiteral("V"), c.type, c.type == TFieldType::String ? 40 : 0);
        t.SetValue(t.AppendRow(), 0, c.value);
        TXMLDataset xml;
        xml.SetDataSet(0, &t, QStringLiteral("T"));
        const QByteArray bytes = xml.SaveToBytes();
        // The expected fragment begins right after the field's name, so some cases list the whole
        // element and others only the size attribute.
        EXPECT_TRUE(bytes.contains("<field name=\"V\"" + c.written)) << bytes.toStdString();
        TExchangeTable back;
        // The slot is pointed at an empty table before reading, so the values found there can only
        // come from the bytes.
        xml.SetDataSet(0, &back, QStringLiteral("T"));
        xml.ReadPackets(bytes);
        ASSERT_EQ(back.RowCount(), 1);
        // An invalid readBack means that the original is expected. For the NULL case both are
        // invalid, which leaves the expectation invalid as well.
        const QVariant expected = c.readBack.isValid() ? c.readBack : c.value;
        EXPECT_EQ(back.Value(0, 0), expected) << back.Value(0, 0).toString().toStdString();
        // States the NULL rule on its own: a NULL must not return as an empty text, nor an empty
        // text as NULL.
        EXPECT_EQ(back.Value(0, 0).isValid(), c.value.isValid());
    }
}

// Runs the whole table twice and names the runs C and Polish, so that a failure shows which locale
// caused it.
INSTANTIATE_TEST_SUITE_P(Locales, ExchangeRoundTrip, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Polish") : std::string("C"); });

TEST(ExchangeFile, Base64TextsComeBack)
{
    TExchangeTable t = test::goldenPositions();
    // Each letter is one byte in Windows-1250, giving 200 bytes. Base64 turns these into 268
    // characters, so a size taken after the encoding would differ from the one checked below.
    const QString longText = QString(200, QChar(u'ż'));
    t.SetValue(0, 3, longText);
    TXMLDataset xml;
    xml.EncodeStrings = true;
    xml.SetDataSet(0, &t, QStringLiteral("T"));
    const QByteArray bytes = xml.SaveToBytes();
    EXPECT_TRUE(bytes.contains("<field name=\"OPIS\" size=\"200\">")) << "size before the encoding";
    TExchangeTable back;
    // The same component reads back, with EncodeStrings still switched on.
    xml.SetDataSet(0, &back, QStringLiteral("T"));
    xml.ReadPackets(bytes);
    EXPECT_EQ(back, t);
}

// ---- The reader's rules ----

struct ReadCase {
    const char* what;
    QByteArray file;
    QString error;  // "" : read
    std::function<void(const TExchangeTable& first, const TExchangeTable& second)> check;
};

TEST(ExchangeReader, FilesAreReadOrRefusedAsAWhole)
{
    // The second packet carries another destination, B, and no second prolog. Its ID is 2 where
    // the first has 1, which shows which packet reached which slot.
    const QByteArray twoPackets = kProlog + packet(lines({fielddef("ID", "integer")}), 1, {"<field name=\"ID\" value=\"1\"/>\r\n"}, "1") +
                                  packet(lines({fielddef("ID", "integer")}), 1, {"<field name=\"ID\" value=\"2\"/>\r\n"}, "1", "2.000", "B");
    QByteArray manyDefs, manyAttrs;
    // 257 is one more than the limit of 256. The names F0 to F256 all differ, so the refusal
    // cannot be the one for a repeated field.
    for (int i = 0; i < 257; ++i) manyDefs += fielddef(QByteArray("F" + QByteArray::number(i)).constData(), "integer") + "\r\n";
    // Again one above the limit, this time for attributes within a single tag.
    for (int i = 0; i < 257; ++i) manyAttrs += " a" + QByteArray::number(i) + "=\"1\"";
    const QByteArray doctype = "<!DOCTYPE x [<!ENTITY e SYSTEM \"/etc/passwd\">]>\r\n";

    // An empty error means that the file must be accepted; check then looks at the result, and a
    // null check asks only that nothing is thrown. The record count shows the pattern: two rows
    // announced as 0 are read, announced as 3 they are refused. In the size message the length
    // found comes first and the declared one second, so "abcde" with size 4 gives "5 4".
    const ReadCase cases[] = {
        {"fewer packets than slots: the second slot keeps its table",
         idNameFile({row(1, "a")}, "1"), {},
         [](const TExchangeTable& a, const TExchangeTable& b) {
             EXPECT_EQ(a.RowCount(), 1);
             // The table of a slot without a packet is not emptied.
             EXPECT_EQ(b, sentinel(QStringLiteral("drugi")));
         }},
        {"packets bound by order, whatever their destination", twoPackets, {},
         [](const TExchangeTable& a, const TExchangeTable& b) {
             // Bound by position: A's packet first, then B's.
             EXPECT_EQ(a.Value(0, 0), QVariant(1));
             EXPECT_EQ(b.Value(0, 0), QVariant(2));
         }},
        {"version 1.000 read", idNameFile({row(1, "a")}, "1", "1.000"), {}, nullptr},
        {"version 2.500 refused", idNameFile({row(1, "a")}, "1", "2.500"), QStringLiteral("Błąd: Niekompatybilna wersja pliku XML!"), nullptr},
        {"count 0 before rows: no check", idNameFile({row(1, "a"), row(2, "b")}, "0"), {},
         [](const TExchangeTable& a, const TExchangeTable&) { EXPECT_EQ(a.RowCount(), 2); }},
        {"count other than the rows", idNameFile({row(1, "a"), row(2, "b")}, "3"), QStringLiteral("Błąd: Nieprawidłowa liczba rekordów w pliku!"), nullptr},
        {"no rows: fields, no records", idNameFile({}, "0"), {},
         [](const TExchangeTable& a, const TExchangeTable&) {
             // The old table had one field and one row, so two fields and no rows prove that it
             // was replaced and not added to.
             EXPECT_EQ(a.FieldCount(), 2);
             EXPECT_EQ(a.RowCount(), 0);
         }},
        {"upper-case attribute name", idNameFile({"<field NAME=\"ID\" value=\"1\"/>\r\n"}, "1"), QStringLiteral("Błąd: Nieznany parametr!"), nullptr},
        {"other attribute pair", idNameFile({"<field name=\"ID\" text=\"1\"/>\r\n"}, "1"), QStringLiteral("Błąd: Nieznany parametr!"), nullptr},
        {"three attributes", idNameFile({"<field name=\"ID\" value=\"1\" size=\"1\"/>\r\n"}, "1"), QStringLiteral("Błąd: Nieprawidłowa liczba parametrów!"), nullptr},
        {"one attribute", idNameFile({"<field name=\"ID\"/>\r\n"}, "1"), QStringLiteral("Błąd: Nieprawidłowa liczba parametrów!"), nullptr},
        {"text longer than its size", idNameFile({lines({"<field name=\"NAZWA\" size=\"4\">", "<![CDATA[", "abcde", "]]>", "</field>"})}, "1"),
         QStringLiteral("Błąd: Nieprawidłowy rozmiar rekordu 5 4"), nullptr},
        {"size beyond the bytes left", idNameFile({lines({"<field name=\"NAZWA\" size=\"2000000000\">", "<![CDATA[", "abcde", "]]>", "</field>"})}, "1"),
         QStringLiteral("Błąd: Nieprawidłowy rozmiar rekordu 5 2000000000"), nullptr},
        {"CDATA on the tag's line", idNameFile({"<field name=\"NAZWA\" size=\"3\"><![CDATA[abc]]></field>\r\n"}, "1"), {},
         [](const TExchangeTable& a, const TExchangeTable&) { EXPECT_EQ(a.Value(0, 1), QVariant(QStringLiteral("abc"))); }},
        {"not a number", idNameFile({"<field name=\"ID\" value=\"12x\"/>\r\n"}, "1"), QStringLiteral("Błąd: Nieprawidłowa liczba w polu ID!"), nullptr},
        {"integer beyond 32 bits", idNameFile({"<field name=\"ID\" value=\"99999999999\"/>\r\n"}, "1"), QStringLiteral("Błąd: Nieprawidłowa liczba w polu ID!"), nullptr},
        {"count not a number", idNameFile({row(1, "a")}, "1e9"), QStringLiteral("Błąd: Nieprawidłowa liczba w polu count!"), nullptr},
        {"field the packet does not define", idNameFile({"<field name=\"KWOTA\" value=\"1\"/>\r\n"}, "1"), QStringLiteral("Błąd: Pole KWOTA nie istnieje w zbiorze A!"), nullptr},
        {"unknown datatype makes no field", kProlog + packet(lines({fielddef("ID", "integer"), fielddef("X", "variant")}), 2, {"<field name=\"X\" value=\"1\"/>\r\n"}, "1"),
         QStringLiteral("Błąd: Pole X nie istnieje w zbiorze A!"), nullptr},
        {"widestring read as a string", kProlog + packet(lines({fielddef("W", "widestring", 5)}), 1, {lines({"<field name=\"W\" size=\"2\">", "<![CDATA[", "\xb3\xf3", "]]>", "</field>"})}, "1"), {},
         [](const TExchangeTable& a, const TExchangeTable&) {
             // The field keeps its own type although its text is stored like that of a string: the
             // bytes B3 and F3 are ł and ó in Windows-1250.
             EXPECT_EQ(a.Field(0).type, TFieldType::WideString);
             EXPECT_EQ(a.Value(0, 0), QVariant(QStringLiteral("łó")));
         }},
        {"tags in upper case", QByteArray(idNameFile({row(7, "abc")}, "1")).replace("<row>", "<ROW>").replace("</row>", "</Row>").replace("<field ", "<FIELD "), {},
         [](const TExchangeTable& a, const TExchangeTable&) { EXPECT_EQ(a.Value(0, 0), QVariant(7)); }},
        {"field names without regard to case", idNameFile({"<field name=\"id\" value=\"3\"/>\r\n"}, "1"), {},
         [](const TExchangeTable& a, const TExchangeTable&) { EXPECT_EQ(a.Value(0, 0), QVariant(3)); }},
        {"a DTD and an entity stay text", doctype + idNameFile({lines({"<field name=\"NAZWA\" size=\"3\">", "<![CDATA[", "&e;", "]]>", "</field>"})}, "1"), {},
         [](const TExchangeTable& a, const TExchangeTable&) { EXPECT_EQ(a.Value(0, 1), QVariant(QStringLiteral("&e;"))); }},
        {"more than 256 field definitions", kProlog + packet(manyDefs, 257, {}, "0"), QStringLiteral("Błąd: Zbiór A ma więcej niż 256 definicji pól!"), nullptr},
        {"more than 256 attributes", kProlog + "<datapacket version=\"2.000\"" + manyAttrs + ">\r\n</datapacket>\r\n",
         QStringLiteral("Błąd: Zbyt wiele atrybutów w elemencie pliku (ponad 256)!"), nullptr},
        {"an attribute without its quotes", idNameFile({"<field name=\"ID\" value=1/>\r\n"}, "1"), QStringLiteral("Błąd: Uszkodzony element pliku (bajt 0)!"), nullptr},
        {"the same field twice", kProlog + packet(lines({fielddef("ID", "integer"), fielddef("id", "integer")}), 2, {}, "0"),
         QStringLiteral("Błąd: Pole id występuje w zbiorze A dwukrotnie!"), nullptr},
        {"no packet at all", "just text", {},
         [](const TExchangeTable& a, const TExchangeTable&) { EXPECT_EQ(a, sentinel(QStringLiteral("pierwszy"))); }},
        {"second packet fails: the first slot keeps its table too",
         kProlog + packet(lines({fielddef("ID", "integer")}), 1, {"<field name=\"ID\" value=\"1\"/>\r\n"}, "1") +
             packet(lines({fielddef("ID", "integer")}), 1, {"<field name=\"ID\" value=\"x\"/>\r\n"}, "1"),
         QStringLiteral("Błąd: Nieprawidłowa liczba w polu ID!"), nullptr},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // New tables for each case, because an accepted file replaces them.
        TExchangeTable first = sentinel(QStringLiteral("pierwszy"));
        TExchangeTable second = sentinel(QStringLiteral("drugi"));
        TXMLDataset xml;
        xml.SetDataSet(0, &first, QStringLiteral("A"));
        xml.SetDataSet(1, &second, QStringLiteral("B"));
        QString error = errorOf([&] { xml.ReadPackets(c.file); });
        // Byte positions in the damaged-element message depend on the case's layout.
        if (error.startsWith(QStringLiteral("Błąd: Uszkodzony element pliku"))) error = QStringLiteral("Błąd: Uszkodzony element pliku (bajt 0)!");
        EXPECT_EQ(error, c.error);
        if (!c.error.isEmpty()) {
            // Both slots are compared even when the fault lies in the second packet. The first
            // packet was sound by then, yet its table must not have been handed over.
            EXPECT_EQ(first, sentinel(QStringLiteral("pierwszy")));
            EXPECT_EQ(second, sentinel(QStringLiteral("drugi")));
        } else if (c.check) {
            c.check(first, second);
        }
    }
}

TEST(ExchangeReader, NothingAssignedIsRefused)
{
    TXMLDataset xml;
    // The missing slot is reported before the content is looked at, since "x" alone would be read
    // without an error if a table were assigned.
    EXPECT_EQ(errorOf([&] { xml.ReadPackets(QByteArray("x")); }), QStringLiteral("Błąd: Żaden Dataset nie jest przypisany!"));
    EXPECT_EQ(errorOf([&] { xml.SaveToBytes(); }), QStringLiteral("Błąd: Żaden Dataset nie jest przypisany!"));
    EXPECT_EQ(errorOf([&] { xml.LoadFromFile(goldenPath()); }), QStringLiteral("Błąd: Żaden Dataset nie jest przypisany!"));
    TExchangeTable t;
    // A table is assigned now, which leaves the null stream as the only reason to refuse.
    xml.SetDataSet(0, &t, QStringLiteral("T"));
    EXPECT_EQ(errorOf([&] { xml.SaveToStream(nullptr); }), QStringLiteral("Błąd: Stream nie skojarzony!"));
}

// Files that are no exchange files: one Polish message at once, the slot untouched.
TEST(ExchangeReader, FilesThatAreNotRegularOrTooLargeAreRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.xml"));
    // Opening a FIFO for reading normally blocks until a writer appears. The kind of file
    // therefore has to be checked before it is opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString big = dir.filePath(QStringLiteral("big.xml"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A valid file stands at the front, so only its size of 300,000,000 bytes can be the
        // reason for the refusal.
        f.write(idNameFile({row(1, "a")}, "1"));
        ASSERT_TRUE(f.resize(qint64(300) * 1000 * 1000));  // sparse: nothing is written
    }
    const QString empty = dir.filePath(QStringLiteral("empty.xml"));
    writeFileBytes(empty, {});
    const struct {
        QString path;
        QString error;
    } cases[] = {
        {fifo, QStringLiteral("Błąd: To nie jest zwykły plik!")},
        {QStringLiteral("/dev/zero"), QStringLiteral("Błąd: To nie jest zwykły plik!")},
        {dir.path(), QStringLiteral("Błąd: To nie jest zwykły plik!")},
        {big, QStringLiteral("Błąd: Plik jest zbyt duży!")},
        {empty, QStringLiteral("Błąd: Plik jest pusty!")},
        {dir.filePath(QStringLiteral("brak.xml")), QStringLiteral("Błąd: Plik nie istnieje!")},
        {QString(), QStringLiteral("Błąd: Nie podano nazwy pliku!")},
    };
    // The paths cover a pipe, an endless device, a folder, an oversized and an empty file, a
    // missing one and no name at all. Each has to give its own message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        TExchangeTable t = sentinel(QStringLiteral("stary"));
        TXMLDataset xml;
        xml.SetDataSet(0, &t, QStringLiteral("A"));
        QElapsedTimer clock;
        clock.start();
        try {
            xml.LoadFromFile(c.path);
            ADD_FAILURE() << "read";
        } catch (const TExchangeError& e) {
            EXPECT_EQ(e.message(), c.error);
            // The error also carries the path exactly as it was passed in, the empty one included.
            EXPECT_EQ(e.fileName(), c.path);
        }
        // Catches a refusal that comes only after much reading. A call that blocks for good would
        // not get this far and would hang the test.
        EXPECT_LT(clock.elapsed(), 2000) << "answered at once";
        EXPECT_EQ(t, sentinel(QStringLiteral("stary")));
    }
}

TEST(ExchangeReader, UnreadableFileIsRefused)
{
    // For root the permission bits do not prevent reading, and the expected error would not
    // appear.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("locked.xml"));
    writeFileBytes(path, idNameFile({row(1, "a")}, "1"));
    // Leaves the owner the right to write only. The content is valid, so the refusal must come
    // from opening the file.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    TExchangeTable t;
    TXMLDataset xml;
    xml.SetDataSet(0, &t, QStringLiteral("A"));
    EXPECT_EQ(errorOf([&] { xml.LoadFromFile(path); }), QStringLiteral("Błąd: Nie można otworzyć pliku do odczytu!"));
}

// ---- The writer's refusals ----

TEST(ExchangeWriter, TextsTheReaderWouldCutOrThePeerChangeAreRefusedAndNoFileIsLeft)
{
    // The closing tags are refused inside a text because the reader would take them for the end of
    // the element; upper and lower case make no difference, and the message names the tag in lower
    // case. The blob with a NUL gives its length of 3, since a plain C string would end after the
    // "a". The last case lies outside 16 bits and takes two QChars, yet the message must show it
    // as one character.
    const struct {
        const char* what;
        TFieldType type;
        QVariant value;
        QString error;
    } cases[] = {
        {"end of CDATA", TFieldType::Memo, QStringLiteral("a]]>b"), QStringLiteral("tekst „]]>”")},
        {"end of field, any case", TFieldType::String, QStringLiteral("x</FIELD>"), QStringLiteral("tekst „</field>”")},
        {"end of row", TFieldType::Memo, QStringLiteral("</row>"), QStringLiteral("tekst „</row>”")},
        {"end of records", TFieldType::Memo, QStringLiteral("</RecordData>"), QStringLiteral("tekst „</recorddata>”")},
        {"end of packet", TFieldType::Blob, QByteArray("</datapacket>"), QStringLiteral("tekst „</datapacket>”")},
        {"NUL", TFieldType::String, QString(QChar(0)), QStringLiteral("znak NUL")},
        {"NUL in a blob", TFieldType::Blob, QByteArray("a\0b", 3), QStringLiteral("znak NUL")},
        {"a letter Windows-1250 lacks", TFieldType::String, QStringLiteral("Ж"), QStringLiteral("znak „Ж” spoza strony kodowej Windows-1250")},
        {"a character beyond 16 bits", TFieldType::Memo, QStringLiteral("a😀"), QStringLiteral("znak „😀” spoza strony kodowej Windows-1250")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TExchangeTable t = test::goldenPositions();
        // The extra column joins a table that already has rows, and its index is used to place the
        // text in one of them.
        const int f = t.AddField(QStringLiteral("TEKST"), c.type);
        // Row index 1 is the second record, and the message counts from one: "w wierszu 2".
        t.SetValue(1, f, c.value);
        TXMLDataset xml;
        xml.SetDataSet(0, &t, QStringLiteral("POZYCJE"));
        QTemporaryDir dir;
        EXPECT_EQ(errorOf([&] { xml.SaveToFile(dir.filePath(QStringLiteral("a.xml"))); }),
                  QStringLiteral("Błąd: Pole TEKST zbioru POZYCJE w wierszu 2 zawiera %1 – takiego tekstu nie można zapisać w pliku wymiany!").arg(c.error));
        // Hidden files are listed too, so a temporary file left behind under a dotted name would
        // be noticed.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST(ExchangeWriter, FieldsItCannotWriteStopTheFileAndLeaveTheOldOne)
{
    // Covers failures that come from the type, from the value and from the field's name. NaN has
    // no number text to write, and a quote in a name would end the attribute early.
    const struct {
        const char* what;
        TFieldType type;
        QVariant value;
        QString error;
    } cases[] = {
        {"object field", TFieldType::ADT, 1, QStringLiteral("Błąd: ObjectFields are not handled!")},
        {"binary field", TFieldType::VarBytes, QByteArray("ab"), QStringLiteral("Błąd: BinaryFields are not handled!")},
        {"float not finite", TFieldType::Float, std::numeric_limits<double>::quiet_NaN(),
         QStringLiteral("Błąd: Nieprawidłowa wartość w polu X zbioru T w wierszu 1!")},
        {"integer from text", TFieldType::Integer, QStringLiteral("dwa"), QStringLiteral("Błąd: Nieprawidłowa wartość w polu X zbioru T w wierszu 1!")},
        {"field name with a quote", TFieldType::Integer, QVariant(), QStringLiteral("Błąd: Nieprawidłowy znak w nazwie lub opisie pola X\" zbioru T!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.xml"));
        // An earlier export stands at the target path and must survive the failed one byte for
        // byte.
        writeFileBytes(path, "stary plik");
        TExchangeTable t;
        // Only the case about the quote has a NULL value, so validity selects the name: X for the
        // others, X followed by a quote for that one.
        t.AddField(c.value.isValid() ? QStringLiteral("X") : QStringLiteral("X\""), c.type);
        t.SetValue(t.AppendRow(), 0, c.value);
        TXMLDataset xml;
        xml.SetDataSet(0, &t, QStringLiteral("T"));
        EXPECT_EQ(errorOf([&] { xml.SaveToFile(path); }), c.error);
        EXPECT_EQ(readFileBytes(path), QByteArray("stary plik"));
        // The single entry is the old file; a second would be an abandoned temporary.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

// A large file goes to its temporary name in pieces: written whole it holds exactly what
// SaveToBytes gives; refused in its last row (after many pieces went out) it leaves the old file
// and no temporary one.
TEST(ExchangeWriter, ALargeFileIsWrittenInPiecesWholeOrNotAtAll)
{
    TExchangeTable t;
    t.AddField(QStringLiteral("ID"), TFieldType::Integer);
    t.AddField(QStringLiteral("NAZWA"), TFieldType::String, 80);
    t.AddField(QStringLiteral("OPIS"), TFieldType::Memo);
    for (int i = 0; i < 6000; ++i) {
        const int r = t.AppendRow();
        t.SetValue(r, 0, qint64(i));
        t.SetValue(r, 1, QStringLiteral("Pozycja zażółć %1").arg(i));
        // Rows whose number divides by 7 get a NULL, the others a text of two lines, so the pieces
        // contain short and long records alike.
        t.SetValue(r, 2, i % 7 ? QVariant(QStringLiteral("wiersz\r\ndrugi %1").arg(i)) : QVariant());
    }
    TXMLDataset xml;
    // Needed because the file is produced twice, once in memory and once on disk, and the header
    // time must be the same in both.
    xml.Clock = test::fixedClock;
    xml.SetDataSet(0, &t, QStringLiteral("POZYCJE"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xml"));
    const QByteArray whole = xml.SaveToBytes();
    // At least 524,288 bytes, so the comparison does not rest on output small enough to go out in
    // one piece.
    ASSERT_GT(whole.size(), 8 * 64 * 1024) << "many pieces";
    xml.SaveToFile(path);
    EXPECT_EQ(readFileBytes(path), whole);

    // The last row has index 5999, reported as 6000. It held NULL until now, as 5999 is 7 times
    // 857. Placing the refused text there means that nearly everything has been produced before
    // the error arises.
    t.SetValue(t.RowCount() - 1, 2, QStringLiteral("koniec]]>"));
    EXPECT_EQ(errorOf([&] { xml.SaveToFile(path); }),
              QStringLiteral("Błąd: Pole OPIS zbioru POZYCJE w wierszu 6000 zawiera tekst „]]>” – takiego tekstu nie można zapisać w pliku wymiany!"));
    // The complete file of the first save must still be there, neither cut short nor mixed with
    // the second attempt.
    EXPECT_EQ(readFileBytes(path), whole);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.xml")});
}

TEST(ExchangeWriter, AFolderThatCannotBeWrittenGivesAnError)
{
    TExchangeTable t = test::goldenHeader();
    TXMLDataset xml;
    xml.SetDataSet(0, &t, QStringLiteral("T"));
    // Caught by hand and not through errorOf(), because the path stored in the error is checked as
    // well as its message.
    try {
        xml.SaveToFile(QStringLiteral("/nonexistent-folder/a.xml"));
        ADD_FAILURE() << "written";
    } catch (const TExchangeError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Błąd: Nie można zapisać pliku!"));
        EXPECT_EQ(e.fileName(), QStringLiteral("/nonexistent-folder/a.xml"));
    }
}
