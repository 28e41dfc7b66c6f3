/*
 * Writes and reads XML exchange files, in which each assigned table is one datapacket of field
 * definitions and rows in Windows-1250 text. Saving runs WriteSlots, where a Writer formats the
 * assigned slots into one buffer that is either returned whole or drained into a temporary file.
 * Loading runs ReadPackets, where a Reader looks for tags by byte position and builds new tables
 * aside, which replace the caller's only when the whole file has been read. Tables must be
 * assigned with SetDataSet before either direction. Facts such as version, time and counts go
 * straight into the TXMLDataset, so they describe the packet read last.
 */
#include "exchange/codec/XMLDataset.h"

#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/FieldText.h"
#include "platform/text/Win1250.h"

#include <QIODevice>
#include <QFile>
#include <QRandomGenerator>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tarvo::exchange {
namespace {

const QString kNothingAssigned = QStringLiteral("Błąd: Żaden Dataset nie jest przypisany!");

// ============================================================================================
// Writing
// ============================================================================================

// Windows-1250 bytes of the characters above ASCII, indexed by UTF-16 unit (-1: none).
const std::vector<short>& encodeTable()
{
    // Made by decoding each byte from 0x80 to 0xFF, so it is the exact inverse of the decoder the
    // reader uses. The euro sign, for example, is byte 0x80 and unit 0x20AC, so t[0x20AC] becomes
    // 0x80. A byte whose character lies at 0x2200 or above gets no entry.
    static const std::vector<short> table = [] {
        std::vector<short> t(0x2200, -1);
        for (int b = 0x80; b < 0x100; ++b) {
            const char c = char(b);
            const QString s = text::decodeWin1250(&c, 1);
            if (s.size() == 1 && s[0].unicode() < t.size()) t[s[0].unicode()] = short(b);
        }
        return t;
    }();
    return table;
}

// Appends the text's Windows-1250 bytes; the index of the first character it lacks, or -1.
qsizetype appendWin1250(QByteArray& out, QStringView s)
{
    const auto& table = encodeTable();
    const qsizetype start = out.size();
    // The code page has one byte for each UTF-16 unit, so the final size is known before the loop
    // and the buffer grows once.
    out.resize(start + s.size());
    char* dst = out.data() + start;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u < 0x80) {
            dst[i] = char(u);
        } else if (u < table.size() && table[u] >= 0) {
            dst[i] = char(table[u]);
        } else {
            // Takes back the bytes already added, so on failure the buffer is as the caller left
            // it. A character outside the basic plane stops here at its first half, since
            // surrogates start at 0xD800, beyond the table.
            out.resize(start);
            return i;
        }
    }
    return -1;
}

// The texts the reader ends an element or a packet at; any of them inside a value would cut it.
constexpr const char* kForbidden[] = {"]]>", "</field>", "</row>", "</recorddata>", "</datapacket>"};

// Compares without regard to ASCII case, but folds only the text, so the pattern itself must be in
// lower case. "</FIELD>" matches "</field>". With fewer bytes left than the pattern has, the
// answer is no and nothing past the end is read.
bool matchesFolded(const char* at, qsizetype left, const char* pattern)
{
    const qsizetype n = qsizetype(std::strlen(pattern));
    if (left < n) return false;
    for (qsizetype i = 0; i < n; ++i) {
        char c = at[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != pattern[i]) return false;
    }
    return true;
}

const char* findForbidden(const QByteArray& bytes)
{
    // Each forbidden text ends in '>', so a value without that character needs no scan. This
    // spares most of the work on ordinary text.
    if (!bytes.contains('>')) return nullptr;
    const char* d = bytes.constData();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Each forbidden text starts with '<' or ']'. One added to the list with another first
        // character would not be found unless this test is widened.
        if (d[i] != '<' && d[i] != ']') continue;
        for (const char* p : kForbidden)
            if (matchesFolded(d + i, bytes.size() - i, p)) return p;
    }
    return nullptr;
}

// Every line break as CR LF: a bare CR or LF would be made CR LF by the receiver's repair of line
// ends, and the text would no longer have the size written before it.
void normalizeLineEnds(QByteArray& bytes)
{
    if (!bytes.contains('\n') && !bytes.contains('\r')) return;
    QByteArray out;
    out.reserve(bytes.size() + 16);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            out.append("\r\n", 2);
            // Skips the LF of a pair already complete, which would otherwise become a second
            // break. "a\r\nb" stays as it is, "a\nb" grows from 3 bytes to 4, and "\n\r" counts as
            // two breaks.
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out.append("\r\n", 2);
        } else {
            out.append(c);
        }
    }
    bytes = std::move(out);
}

// Formats tables as packets at the end of a buffer owned by the caller, which must outlive the
// writer. streamTo, if used, comes before the first packet, and flush after the last one hands
// over what is still waiting. When a value is refused by an exception, the buffer is left with a
// partial packet.
class Writer {
public:
    Writer(QByteArray& out, bool encodeStrings) : out_(out), encodeStrings_(encodeStrings) {}

    // Hands the text written so far to `sink` whenever a row ends with `chunk` bytes or more
    // waiting, and then writes on from the start of the buffer.
    void streamTo(std::function<void(QByteArrayView)> sink, qsizetype chunk)
    {
        sink_ = std::move(sink);
        chunk_ = chunk;
    }
    void flush()
    {
        // Without a sink this does nothing, and the text stays in the buffer for the caller to
        // take.
        if (!sink_ || out_.isEmpty()) return;
        sink_(QByteArrayView(out_));
        // Setting the size to 0 keeps the allocated storage, so the next rows are written into the
        // same memory.
        out_.resize(0);
    }

    void line(const char* text)
    {
        out_.append(text);
        out_.append("\r\n", 2);
    }

    // The value goes in as it stands, without escaping. Names and labels that come from a table
    // have to pass attributeText first.
    void attr(const char* name, QByteArrayView value)
    {
        out_.append(' ');
        out_.append(name);
        out_.append("=\"", 2);
        out_.append(value.data(), value.size());
        out_.append('"');
    }
    void attr(const char* name, qint64 value)
    {
        out_.append(' ');
        out_.append(name);
        out_.append("=\"", 2);
        AppendInteger(out_, value);
        out_.append('"');
    }

    void packet(const TExchangeTable& t, const QString& name, const QDateTime& now)
    {
        // The name is checked before the opening tag is written, and the message is built only if
        // the check fails.
        const QByteArray dest = attributeText(name, [&] { return QStringLiteral("Błąd: Nieprawidłowy znak w nazwie zbioru %1!").arg(name); });
        out_.append("<datapacket");
        attr("version", "2.000");
        attr("destination", dest);
        attr("day", now.date().day());
        attr("month", now.date().month());
        attr("year", now.date().year());
        attr("hour", now.time().hour());
        attr("min", now.time().minute());
        attr("sec", now.time().second());
        attr("msec", now.time().msec());
        out_.append(">\r\n", 3);
        line(R"(<metadata fielddefs="yes" indexdefs="no" recorddata="yes" changes="yes">)");
        out_.append("<fielddefs");
        attr("count", t.FieldCount());
        out_.append(">\r\n", 3);
        // Keeps the checked and encoded names, because each row repeats them. Encoding them once
        // here saves doing it again for each value.
        std::vector<QByteArray> names;
        for (int i = 0; i < t.FieldCount(); ++i) {
            const TExchangeFieldDef& f = t.Field(i);
            auto bad = [&] { return QStringLiteral("Błąd: Nieprawidłowy znak w nazwie lub opisie pola %1 zbioru %2!").arg(f.name, name); };
            names.push_back(attributeText(f.name, bad));
            out_.append("<fielddef");
            attr("name", names.back());
            attr("fieldkind", FieldKindName(f.kind).toLatin1());
            attr("datatype", FieldTypeToXmlName(f.type).toLatin1());
            attr("fieldsize", f.size);
            attr("displaylabel", attributeText(f.label(), bad));
            attr("editmask", attributeText(f.editMask, bad));
            attr("displaywidth", f.width());
            attr("fieldindex", i);
            attr("required", f.required ? "true" : "false");
            attr("readonly", f.readOnly ? "true" : "false");
            out_.append("/>\r\n", 4);
        }
        line("</fielddefs>");
        line(R"(<indexdefs count="0">)");
        line("</indexdefs>");
        line("</metadata>");
        out_.append("<recorddata");
        // The count goes out before the rows, and the reader refuses a packet whose rows don't
        // match a count above 0.
        attr("count", t.RowCount());
        out_.append(">\r\n", 3);
        // Where the rows begin in the buffer, used only to estimate their length. It loses its
        // meaning once a flush empties the buffer, which is why the streaming branch below skips
        // the estimate.
        const qsizetype rowsFrom = out_.size();
        for (int r = 0; r < t.RowCount(); ++r) {
            line("<row>");
            for (int i = 0; i < t.FieldCount(); ++i) field(t, name, r, i, names[size_t(i)]);
            line("</row>");
            if (sink_) {
                // Tested only between rows, so the buffer may exceed the chunk by up to one row,
                // plus whatever closes or opens a packet. Rows short of a chunk wait for a later
                // row or for the final flush.
                if (out_.size() >= chunk_) flush();
                continue;
            }
            // Room for the rest once the first rows tell their length: growing a buffer of many
            // megabytes step by step copies it again and again.
            if (r == 31 && t.RowCount() > 64) {
                // With 32 rows in 3200 bytes and 1000 rows in all, a row is taken as 100 bytes.
                // The remaining 968 rows then get 96800 bytes, a quarter more for longer ones, and
                // 4096 for the closing tags: 125096 beyond the present size. A wrong guess costs
                // only time or memory.
                const qsizetype perRow = (out_.size() - rowsFrom) / 32;
                out_.reserve(out_.size() + perRow * (t.RowCount() - 32) * 5 / 4 + 4096);
            }
        }
        line("</recorddata>");
        line("</datapacket>");
    }

private:
    // A name or label as an attribute value: no quote, tag bracket or control character, and
    // every character in Windows-1250.
    template <class Message>
    QByteArray attributeText(const QString& text, Message message)
    {
        // The message is passed as a callable, so its text is put together only when the name is
        // refused.
        QByteArray bytes;
        if (appendWin1250(bytes, text) >= 0) throw TExchangeError(message());
        // The cast matters where char is signed: bytes from 0x80 up would be negative there, and
        // each Polish letter would be taken for a control character. '&' passes unchanged, and the
        // reader does not decode entities either, so it comes back as it was.
        for (char c : bytes)
            if (c == '"' || c == '<' || c == '>' || (unsigned char)c < 0x20) throw TExchangeError(message());
        return bytes;
    }

    // Rows are numbered from 0 in the code and from 1 in the message.
    [[noreturn]] void refuse(const QString& dataset, const QString& field, int row, const QString& what)
    {
        throw TExchangeError(QStringLiteral("Błąd: Pole %1 zbioru %2 w wierszu %3 zawiera %4 – takiego tekstu nie można zapisać w pliku wymiany!")
                                 .arg(field, dataset)
                                 .arg(row + 1)
                                 .arg(what));
    }
    [[noreturn]] void invalid(const QString& dataset, const QString& field, int row)
    {
        throw TExchangeError(QStringLiteral("Błąd: Nieprawidłowa wartość w polu %1 zbioru %2 w wierszu %3!").arg(field, dataset).arg(row + 1));
    }

    // A value takes one of three shapes: a null is an element with size -1, numbers and Booleans
    // stand in a value attribute, and the rest is a size followed by a CDATA section. In each of
    // them the name comes first and exactly one more attribute follows, because the reader refuses
    // anything else.
    void field(const TExchangeTable& t, const QString& dataset, int row, int i, const QByteArray& name)
    {
        const TExchangeFieldDef& f = t.Field(i);
        const QVariant& v = t.Value(row, i);
        out_.append("<field name=\"", 13);
        out_.append(name);
        // Null is decided before the type, so null and empty text stay different in the file: size
        // -1 against size 0. It also means that a table with an object or binary field can be
        // written as long as that field is null. The number after each literal is its length and
        // must change with it.
        if (!v.isValid()) {
            out_.append("\" size=\"-1\"/>\r\n", 15);
            return;
        }
        const TTypeClass cls = TypeClassOf(f.type);
        if (cls == TTypeClass::Object) throw TExchangeError(QStringLiteral("Błąd: ObjectFields are not handled!"));
        if (cls == TTypeClass::Binary) throw TExchangeError(QStringLiteral("Błąd: BinaryFields are not handled!"));
        if (IsValueAttributeType(f.type)) {
            out_.append("\" value=\"", 9);
            numberText(f, v, dataset, row);
            out_.append("\"/>\r\n", 5);
            return;
        }
        text_.resize(0);
        textOf(f, v, dataset, row);
        out_.append("\" size=\"", 8);
        // The size counts the bytes after line ends were made uniform and before any base64,
        // without the breaks put around the text below. "abc" is written with size 3, although 7
        // bytes stand between the CDATA marks. The reader relies on this difference.
        AppendInteger(out_, text_.size());
        out_.append("\">\r\n", 4);
        if (!text_.isEmpty()) {
            out_.append("<![CDATA[\r\n", 11);
            if (encodeStrings_) {
                const QByteArray b64 = text_.toBase64();
                // Base64 is cut into lines of 76 characters: 100 bytes become 136 characters, in
                // lines of 76 and 60. The reader's decoder skips the breaks.
                for (qsizetype p = 0; p < b64.size(); p += 76) {
                    if (p > 0) out_.append("\r\n", 2);
                    out_.append(b64.constData() + p, std::min<qsizetype>(76, b64.size() - p));
                }
            } else {
                out_.append(text_);
            }
            out_.append("\r\n]]>\r\n", 7);
        }
        out_.append("</field>\r\n", 10);
    }

    void numberText(const TExchangeFieldDef& f, const QVariant& v, const QString& dataset, int row)
    {
        const QMetaType decimalType = QMetaType::fromType<Decimal>();
        switch (TypeClassOf(f.type)) {
        case TTypeClass::Integer: {
            bool ok = false;
            // A Decimal in an integer field leaves ok false and is refused, so no fraction is
            // dropped unnoticed.
            const qint64 x = v.metaType() == decimalType ? 0 : v.toLongLong(&ok);
            if (!ok) invalid(dataset, f.name, row);
            AppendInteger(out_, x);
            return;
        }
        case TTypeClass::Decimal:
            if (v.metaType() == decimalType) {
                AppendDecimal(out_, v.value<Decimal>());
                return;
            }
            // A decimal field whose variant holds something else, such as a double or a numeric
            // text, is written as a float.
            [[fallthrough]];
        case TTypeClass::Float: {
            bool ok = true;
            const double x = v.metaType() == decimalType ? v.value<Decimal>().toDouble() : v.toDouble(&ok);
            // Refuses text that is no number, and also NaN and infinity.
            if (!ok || !std::isfinite(x)) invalid(dataset, f.name, row);
            AppendFloat(out_, x);
            return;
        }
        default:  // Boolean
            // toBool has no failure to report, so this branch refuses nothing. The reader compares
            // both words without regard to case.
            out_.append(v.toBool() ? "True" : "False");
            return;
        }
    }

    // Fills text_ with the bytes of one value. The caller must have emptied it, since
    // appendWin1250 adds at the end. Dates and times return early, while strings and blobs go on
    // to the checks at the bottom.
    void textOf(const TExchangeFieldDef& f, const QVariant& v, const QString& dataset, int row)
    {
        switch (TypeClassOf(f.type)) {
        case TTypeClass::Date: {
            const QDate d = v.toDate();
            if (!d.isValid()) invalid(dataset, f.name, row);
            AppendDate(text_, d);
            return;
        }
        case TTypeClass::Time: {
            const QTime tm = v.toTime();
            if (!tm.isValid()) invalid(dataset, f.name, row);
            AppendTime(text_, tm);
            return;
        }
        case TTypeClass::DateTime: {
            // A plain date in a date-and-time field is given midnight explicitly: 1 May becomes 1
            // May 00:00.
            const QDateTime dt = v.metaType().id() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
            if (!dt.isValid()) invalid(dataset, f.name, row);
            AppendDateTime(text_, dt);
            return;
        }
        case TTypeClass::Blob:
            if (v.metaType().id() == QMetaType::QByteArray) {
                // Bytes are taken as they are, with no code page check. A blob held as any other
                // type falls through and is encoded like text.
                text_ = v.toByteArray();
                break;
            }
            [[fallthrough]];
        default: {
            const QString s = v.toString();
            const qsizetype bad = appendWin1250(text_, s);
            if (bad >= 0) {
                // Shows both halves of a surrogate pair, because half of one is no readable
                // character in the message.
                const QString ch = s.mid(bad, s[bad].isHighSurrogate() ? 2 : 1);
                refuse(dataset, f.name, row, QStringLiteral("znak „%1” spoza strony kodowej Windows-1250").arg(ch));
            }
        }
        }
        // Must come before the caller writes the size, as it can lengthen the text. A NUL is
        // refused in both modes, but the closing tags matter only in plain text: the base64
        // alphabet has no '<' or ']'.
        normalizeLineEnds(text_);
        if (std::memchr(text_.constData(), 0, size_t(text_.size()))) refuse(dataset, f.name, row, QStringLiteral("znak NUL"));
        if (!encodeStrings_)
            if (const char* p = findForbidden(text_)) refuse(dataset, f.name, row, QStringLiteral("tekst „%1”").arg(QLatin1String(p)));
    }

    QByteArray& out_;
    bool encodeStrings_;
    // Scratch for the value being written, emptied by field() before each use.
    QByteArray text_;
    std::function<void(QByteArrayView)> sink_;
    qsizetype chunk_ = 0;
};

// ============================================================================================
// Reading
// ============================================================================================

struct Attr {
    // Both parts point into the file's bytes without a copy, so an attribute is usable only as
    // long as those bytes are.
    QByteArrayView name;
    QByteArrayView value;
};

// Gives an empty view both for a missing attribute and for one with an empty value; has() tells
// the two apart. Names are compared with regard to case, and the first of two equal names wins.
QByteArrayView find(const std::vector<Attr>& attrs, const char* name)
{
    for (const Attr& a : attrs)
        if (a.name == QByteArrayView(name)) return a.value;
    return {};
}

bool has(const std::vector<Attr>& attrs, const char* name)
{
    for (const Attr& a : attrs)
        if (a.name == QByteArrayView(name)) return true;
    return false;
}

QString numberError(const QString& what) { return QStringLiteral("Błąd: Nieprawidłowa liczba w polu %1!").arg(what); }

// Finds elements by searching for their tags, with no general XML parsing. Positions are byte
// offsets into the file, and each search stops at the end of the enclosing element, so a tag of a
// later packet can't be taken for one of this packet. This works because the writer refuses values
// that contain one of the closing tags.
class Reader {
public:
    Reader(TXMLDataset& owner, QByteArrayView bytes, bool encodeStrings) : owner_(owner), bytes_(bytes), encodeStrings_(encodeStrings)
    {
        seek_.SetBytes(bytes);
    }

    void read(std::array<std::optional<TExchangeTable>, TXMLDataset::kSlotCount>& fresh)
    {
        const qint64 end = bytes_.size();
        qint64 pos = 0;
        for (int slot = 0; slot < TXMLDataset::kSlotCount; ++slot) {
            // Packets are matched to slots by order, and the destination name is not consulted. An
            // unassigned slot uses up no packet: with slots 0 and 2 assigned, the second packet
            // goes to slot 2. When the packets run out, the loop ends without an error and the
            // remaining entries stay empty.
            if (!owner_.DataSet(slot)) continue;
            const qint64 ps = seek_.Search("<datapacket", pos, end);
            if (ps < 0) break;
            const qint64 pe = seek_.Search("</datapacket>", ps + 11, end);
            if (pe < 0) break;
            pos = pe + 13;
            packet(slot, ps, pe, fresh[size_t(slot)]);
        }
    }

private:
    // The attributes after a tag's name, up to its closing ">" or "/>"; the position after it.
    qint64 attributes(qint64 p, qint64 limit, std::vector<Attr>& attrs)
    {
        attrs.clear();
        const char* d = bytes_.data();
        for (;;) {
            while (p < limit && (d[p] == ' ' || d[p] == '\t' || d[p] == '\r' || d[p] == '\n')) ++p;
            if (p >= limit) malformed(p);
            if (d[p] == '>') return p + 1;
            if (d[p] == '/') {
                if (p + 1 < limit && d[p + 1] == '>') return p + 2;
                malformed(p);
            }
            // The name is everything up to the next '='. If the tag ends before one, the stretch
            // runs over its '>' or a quote, and the test below refuses it. A blank before '='
            // stays in the name, which then matches nothing looked up later.
            const qint64 eq = indexOf('=', p, limit);
            if (eq < 0) malformed(p);
            const QByteArrayView name(d + p, eq - p);
            if (name.contains('>') || name.contains('"')) malformed(p);
            const qint64 q1 = indexOf('"', eq + 1, limit);
            if (q1 < 0) malformed(eq);
            const qint64 q2 = indexOf('"', q1 + 1, limit);
            if (q2 < 0) malformed(q1);
            // Tested before adding, so exactly kMaxAttributes attributes are accepted and one more
            // is refused.
            if (int(attrs.size()) >= kMaxAttributes)
                throw TExchangeError(QStringLiteral("Błąd: Zbyt wiele atrybutów w elemencie pliku (ponad %1)!").arg(kMaxAttributes));
            attrs.push_back({name, QByteArrayView(d + q1 + 1, q2 - q1 - 1)});
            p = q2 + 1;
        }
    }

    qint64 indexOf(char c, qint64 from, qint64 limit) const
    {
        // Without this test the difference would be negative and turn into a huge length for
        // memchr.
        if (from >= limit) return -1;
        const void* q = std::memchr(bytes_.data() + from, c, size_t(limit - from));
        return q ? static_cast<const char*>(q) - bytes_.data() : -1;
    }

    [[noreturn]] void malformed(qint64 at)
    {
        throw TExchangeError(QStringLiteral("Błąd: Uszkodzony element pliku (bajt %1)!").arg(at));
    }

    // Parses into 64 bits and then checks the range, so 3000000000 is refused instead of wrapping
    // to a negative number. A missing or empty attribute gives emptyValue.
    static int checkedInt(QByteArrayView text, const QString& what, int emptyValue = 0)
    {
        if (text.isEmpty()) return emptyValue;
        const std::optional<qint64> v = ParseInteger(text);
        if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) throw TExchangeError(numberError(what));
        return int(*v);
    }

    // Reads one packet into a new table. If the metadata or the field definitions are absent or
    // not closed, it returns with the result empty, and the caller's table for this slot stays as
    // it was. The version and time have been stored by then.
    void packet(int slot, qint64 ps, qint64 pe, std::optional<TExchangeTable>& result)
    {
        std::vector<Attr> attrs;
        const qint64 headEnd = attributes(ps + 11, pe, attrs);
        const std::optional<double> version = ParseFloat(find(attrs, "version"));
        if (!version) throw TExchangeError(numberError(QStringLiteral("version")));
        owner_.PacketVersion = float(*version);
        // The same version or a lower one is accepted.
        if (owner_.PacketVersion > TXMLDataset::FileVersion)
            throw TExchangeError(QStringLiteral("Błąd: Niekompatybilna wersja pliku XML!"));
        {
            int parts[7];
            const char* names[7] = {"year", "month", "day", "hour", "min", "sec", "msec"};
            // A missing part counts as 0, and as 0 is no valid month or day, a packet without a
            // date gets an invalid PacketTime and no error.
            for (int i = 0; i < 7; ++i) parts[i] = checkedInt(find(attrs, names[i]), QLatin1String(names[i]));
            owner_.PacketTime = QDateTime(QDate(parts[0], parts[1], parts[2]), QTime(parts[3], parts[4], parts[5], parts[6]));
        }

        const qint64 ms = seek_.Search("<metadata", headEnd, pe);
        if (ms < 0) return;
        const qint64 me = seek_.Search("</metadata>", ms, pe);
        if (me < 0) return;
        attributes(ms + 9, me, attrs);
        owner_.HasFieldDefs = find(attrs, "fielddefs") == QByteArrayView("yes");
        owner_.HasIndexDefs = find(attrs, "indexdefs") == QByteArrayView("yes");
        owner_.HasRecordData = find(attrs, "recorddata") == QByteArrayView("yes");
        owner_.HasChanges = find(attrs, "changes") == QByteArrayView("yes");

        const qint64 fd = seek_.Search("<fielddefs", ms, me);
        if (fd < 0) return;
        const qint64 fde = seek_.Search("</fielddefs>", fd, me);
        if (fde < 0) return;
        // The search below starts after this head, because "<fielddef" is also the beginning of
        // "<fielddefs" and would match the container itself.
        qint64 q = attributes(fd + 10, fde, attrs);
        owner_.FieldDefCount = checkedInt(find(attrs, "count"), QStringLiteral("count"));

        const QString dataset = owner_.DataSetName(slot);
        TExchangeTable table;
        std::vector<TExchangeFieldDef> defs;
        std::vector<std::vector<Attr>> elements;
        for (;;) {
            const qint64 e = seek_.Search("<fielddef", q, fde);
            if (e < 0) break;
            // The limit applies while the elements are being collected, before any field is built
            // from them.
            if (int(elements.size()) >= kMaxFieldDefs)
                throw TExchangeError(QStringLiteral("Błąd: Zbiór %1 ma więcej niż %2 definicji pól!").arg(dataset).arg(kMaxFieldDefs));
            q = attributes(e + 9, fde, attrs);
            elements.push_back(attrs);
        }
        for (const std::vector<Attr>& a : elements) {
            TExchangeFieldDef def;
            const QByteArrayView name = find(a, "name");
            def.name = text::decodeWin1250(name.data(), name.size());
            def.type = XmlNameToFieldType(QString::fromLatin1(find(a, "datatype")));
            def.size = checkedInt(find(a, "fieldsize"), QStringLiteral("fieldsize"));
            if (def.size < 0) throw TExchangeError(numberError(QStringLiteral("fieldsize")));
            def.required = find(a, "required") == QByteArrayView("true");
            // Skipped before the checks of name and duplicates, so these definitions may lack a
            // name. A row that still gives a value for one is refused as naming an unknown field.
            if (CreatesNoField(def.type)) continue;
            if (def.name.isEmpty()) malformed(fd);
            if (table.HasField(def.name))
                throw TExchangeError(QStringLiteral("Błąd: Pole %1 występuje w zbiorze %2 dwukrotnie!").arg(def.name, dataset));
            def.kind = FieldKindFromName(QString::fromLatin1(find(a, "fieldkind")));
            def.displayWidth = checkedInt(find(a, "displaywidth"), QStringLiteral("displaywidth"));
            // A missing label leaves the definition's default, while a label that is present but
            // empty is stored as empty.
            if (has(a, "displaylabel")) {
                const QByteArrayView l = find(a, "displaylabel");
                def.displayLabel = text::decodeWin1250(l.data(), l.size());
            }
            const QByteArrayView m = find(a, "editmask");
            def.editMask = text::decodeWin1250(m.data(), m.size());
            def.readOnly = find(a, "readonly") == QByteArrayView("true");
            table.AddField(std::move(def));
        }
        // One folded name for each table field, at the same index as the field. Lookups for the
        // rows then compare bytes and need no decoding.
        names_.clear();
        for (const TExchangeFieldDef& f : table.Fields()) names_.push_back(foldedName(f.name));

        qint64 recordsFrom = fde;
        const qint64 ids = seek_.Search("<indexdefs", fde, me);
        if (ids >= 0) {
            const qint64 ide = seek_.Search("</indexdefs>", ids, me);
            if (ide >= 0) {
                attributes(ids + 10, ide, attrs);
                owner_.IndexDefCount = checkedInt(find(attrs, "count"), QStringLiteral("count"));
                // The rows are looked for after the index definitions when these are complete,
                // otherwise after the field definitions.
                recordsFrom = ide;
            }
        }
        const qint64 rd = seek_.Search("<recorddata", recordsFrom, pe);
        const qint64 rde = rd < 0 ? -1 : seek_.Search("</recorddata>", rd, pe);
        if (rd < 0 || rde < 0) {
            // A packet without record data still gives a result: a table with its fields and no
            // rows, which will replace the caller's.
            result = std::move(table);
            return;
        }
        const qint64 rowsFrom = attributes(rd + 11, rde, attrs);
        owner_.RecordCount = checkedInt(find(attrs, "count"), QStringLiteral("count"));

        int rows = 0;
        qint64 p = rowsFrom;
        for (;;) {
            const qint64 rs = seek_.Search("<row>", p, rde);
            if (rs < 0) break;
            const qint64 re = seek_.Search("</row>", rs + 5, rde);
            // A row without its end tag stops the loop and is not added. The count check after the
            // loop then reports the shortage if the file gave a count.
            if (re < 0) break;
            row(table, dataset, rs + 5, re);
            ++rows;
            p = re + 6;
        }
        // A count that is missing, 0 or negative switches the check off. With a count of 3 and 2
        // rows found, the file is refused.
        if (owner_.RecordCount > 0 && rows != owner_.RecordCount)
            throw TExchangeError(QStringLiteral("Błąd: Nieprawidłowa liczba rekordów w pliku!"));
        result = std::move(table);
    }

    static QByteArray foldedName(const QString& name)
    {
        QByteArray b = text::encodeWin1250Lossy(name);
        for (char& c : b) c = char(TSeekInXMLFile::Fold(static_cast<unsigned char>(c)));
        return b;
    }

    int fieldIndex(QByteArrayView name, int expected) const
    {
        auto same = [&](int i) {
            const QByteArray& n = names_[size_t(i)];
            if (n.size() != name.size()) return false;
            for (qsizetype k = 0; k < n.size(); ++k)
                if (TSeekInXMLFile::Fold(static_cast<unsigned char>(name[k])) != static_cast<unsigned char>(n[k])) return false;
            return true;
        };
        // Files written here list a row's fields in the order of their definitions, so the guess
        // usually hits at once. With ID, ROK and KWOTA defined and ROK left out of a row, KWOTA
        // comes at place 1, the guess fails, and the scan finds it at index 2.
        if (expected < int(names_.size()) && same(expected)) return expected;
        for (int i = 0; i < int(names_.size()); ++i)
            if (same(i)) return i;
        return -1;
    }

    void row(TExchangeTable& table, const QString& dataset, qint64 from, qint64 rowEnd)
    {
        // The row is added before its fields are read, and an exception may leave it half filled.
        // That does no harm, as the table is still the reader's own and is dropped.
        const int r = table.AppendRow();
        std::vector<Attr>& attrs = rowAttrs_;
        qint64 p = from;
        int k = 0;
        for (;; ++k) {
            const qint64 f = seek_.Search("<field", p, rowEnd);
            if (f < 0) break;
            const qint64 tagEnd = attributes(f + 6, rowEnd, attrs);
            p = tagEnd;
            if (attrs.size() != 2) throw TExchangeError(QStringLiteral("Błąd: Nieprawidłowa liczba parametrów!"));
            if (attrs[0].name != QByteArrayView("name")) throw TExchangeError(QStringLiteral("Błąd: Nieznany parametr!"));
            const QByteArrayView name = attrs[0].value;
            QByteArrayView text;
            bool isNull = false;
            if (attrs[1].name == QByteArrayView("value")) {
                text = attrs[1].value;
            } else if (attrs[1].name == QByteArrayView("size")) {
                const std::optional<qint64> size = ParseInteger(attrs[1].value);
                if (!size) throw TExchangeError(numberError(text::decodeWin1250(name.data(), name.size())));
                // A negative size means null. Size 0 leaves the text empty, which convert() turns
                // into an empty string, empty bytes or null, depending on the type.
                if (*size < 0) {
                    isNull = true;
                } else if (*size > 0) {
                    const qint64 fe = seek_.Search("</field>", tagEnd, rowEnd);
                    text = cdata(tagEnd, fe < 0 ? rowEnd : fe, *size);
                    // The search for the next field must go on behind this element. A text may
                    // itself contain "<field", since the writer refuses only the closing tags, and
                    // it would be taken for a new field.
                    if (fe >= 0) p = fe + 8;
                }
            } else {
                throw TExchangeError(QStringLiteral("Błąd: Nieznany parametr!"));
            }
            const int i = fieldIndex(name, k);
            if (i < 0)
                throw TExchangeError(QStringLiteral("Błąd: Pole %1 nie istnieje w zbiorze %2!").arg(text::decodeWin1250(name.data(), name.size()), dataset));
            if (isNull) {
                table.SetValue(r, i, QVariant());
            } else {
                const QByteArrayView value = decoded_ ? QByteArrayView(decodedText_) : text;
                table.SetValue(r, i, convert(table.Field(i), value));
                // A number written with more digits than its double keeps: the text, for the checks.
                if (TypeClassOf(table.Field(i).type) == TTypeClass::Float && BeyondFloatDigits(value))
                    table.SetWrittenText(r, i, QByteArray(value.data(), value.size()));
            }
            // Has to be reset for each field, or the next one would be given this field's decoded
            // text.
            decoded_ = false;
        }
    }

    // The text between "<![CDATA[" and the next "]]>" before `fieldEnd`, checked against its size.
    QByteArrayView cdata(qint64 from, qint64 fieldEnd, qint64 size)
    {
        const qint64 cs = seek_.Search("<![CDATA[", from, fieldEnd);
        const qint64 ce = cs < 0 ? -1 : seek_.Search("]]>", cs + 9, fieldEnd);
        QByteArrayView text;
        // If the section is missing or not closed, the text stays empty. As this is called only
        // for sizes above 0, plain text then fails the size check below.
        if (cs >= 0 && ce >= 0) text = QByteArrayView(bytes_.data() + cs + 9, ce - cs - 9);
        if (encodeStrings_) {
            // Wraps the bytes without copying them, which is enough because decoding finishes
            // within this statement. The result has no place in the file's bytes, so it is kept in
            // decodedText_ and decoded_ tells row() to look there.
            decodedText_ = QByteArray::fromBase64(QByteArray::fromRawData(text.data(), text.size()));
            decoded_ = true;
            return {};
        }
        if (text.size() != size) {
            // The line breaks the writer puts around the text: taken without a copy.
            if (text.size() == size + 4 && text.startsWith("\r\n") && text.endsWith("\r\n")) return text.sliced(2, size);
            // Handles text with a break on one side only. "\r\nabc" with size 3 has 5 bytes;
            // removing the first break leaves "abc", and the sizes agree. If they still differ,
            // the message gives the length after trimming.
            const qsizetype crlf = text.indexOf(QByteArrayView("\r\n"));
            if (crlf >= 0) {
                decodedText_ = QByteArray(text.data(), text.size());
                decodedText_.remove(crlf, 2);
                if (decodedText_.endsWith("\r\n")) decodedText_.chop(2);
                if (decodedText_.size() == size) {
                    decoded_ = true;
                    return {};
                }
                text = decodedText_;
            }
            throw TExchangeError(QStringLiteral("Błąd: Nieprawidłowy rozmiar rekordu %1 %2").arg(text.size()).arg(size));
        }
        return text;
    }

    // Turns the text of one value into a variant of the field's type. Text and blobs are returned
    // first, so that an empty one stays an empty value and does not become null.
    static QVariant convert(const TExchangeFieldDef& f, QByteArrayView text)
    {
        const TTypeClass cls = TypeClassOf(f.type);
        if (cls == TTypeClass::Text) return text::decodeWin1250(text.data(), text.size());
        if (cls == TTypeClass::Blob || cls == TTypeClass::Binary || cls == TTypeClass::None) return QByteArray(text.data(), text.size());
        // An empty text clears a field of any other type.
        if (text.isEmpty()) return QVariant();
        switch (cls) {
        case TTypeClass::Integer: {
            const std::optional<qint64> v = ParseInteger(text);
            // Narrower types have their own limits: 40000 is accepted for a Word and refused for a
            // SmallInt. A LargeInt returns before the range test, with the full 64 bits.
            qint64 lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
            if (f.type == TFieldType::SmallInt) lo = -32768, hi = 32767;
            if (f.type == TFieldType::Word) lo = 0, hi = 65535;
            if (f.type == TFieldType::LargeInt) {
                if (!v) throw TExchangeError(numberError(f.name));
                return QVariant::fromValue<qint64>(*v);
            }
            if (!v || *v < lo || *v > hi) throw TExchangeError(numberError(f.name));
            return int(*v);
        }
        case TTypeClass::Float: {
            const std::optional<double> v = ParseFloat(text);
            if (!v) throw TExchangeError(numberError(f.name));
            return *v;
        }
        case TTypeClass::Decimal: {
            const std::optional<Decimal> v = ParseDecimal(text);
            if (!v) throw TExchangeError(numberError(f.name));
            return QVariant::fromValue(*v);
        }
        case TTypeClass::Boolean:
            if (text.compare(QByteArrayView("true"), Qt::CaseInsensitive) == 0) return true;
            if (text.compare(QByteArrayView("false"), Qt::CaseInsensitive) == 0) return false;
            throw TExchangeError(QStringLiteral("Błąd: Nieprawidłowa wartość logiczna w polu %1!").arg(f.name));
        case TTypeClass::Date:
            if (const auto d = ParseDate(text)) return *d;
            // A date or time that can't be parsed leaves the switch and ends at the common error
            // below it.
            break;
        case TTypeClass::Time:
            if (const auto t = ParseTime(text)) return *t;
            break;
        case TTypeClass::DateTime:
            if (const auto dt = ParseDateTime(text)) return *dt;
            break;
        default: break;
        }
        throw TExchangeError(QStringLiteral("Błąd: Nieprawidłowa data w polu %1!").arg(f.name));
    }

    TXMLDataset& owner_;
    QByteArrayView bytes_;
    bool encodeStrings_;
    TSeekInXMLFile seek_;
    std::vector<QByteArray> names_;
    // Kept between rows so that its storage is reused for each field.
    std::vector<Attr> rowAttrs_;
    QByteArray decodedText_;
    // True while the current value lies in decodedText_ and not in the file's bytes.
    bool decoded_ = false;
};

// A file is written on in pieces that stay in the processor's cache: a buffer of the whole file
// (tens of megabytes for a large plan) costs a page fault per page and a pass through memory, and
// one write of it makes the system gather large free blocks for its file cache.
constexpr qsizetype kWriteChunk = 64 * 1024;

// The header line and every assigned table into `out`; with a sink, `out` is handed to it piece
// by piece.
void WriteSlots(TXMLDataset& x, QByteArray& out, const std::function<void(QByteArrayView)>& sink)
{
    // The clock is read once, so all packets of a file carry the same time.
    const QDateTime now = x.Clock();
    Writer w(out, x.EncodeStrings);
    if (sink) w.streamTo(sink, kWriteChunk);
    w.line(R"(<?xml version="1.0" standalone="yes"?>)");
    for (int slot = 0; slot < TXMLDataset::kSlotCount; ++slot) {
        if (!x.DataSet(slot)) continue;
        const QString name = x.DataSetName(slot);
        // Names the table being written. It is cleared at the end, but stays set when a value is
        // refused and the exception leaves this function.
        x.TableName = name;
        w.packet(*x.DataSet(slot), name, now);
    }
    x.TableName.clear();
    w.flush();
}

}  // namespace

TXMLDataset::TXMLDataset() = default;

void TXMLDataset::SetDataSet(int slot, TExchangeTable* table, const QString& name)
{
    // Stores only the pointer, so the table must live until the last save or load. A null table
    // makes the slot unassigned. The slot must lie between 0 and kSlotCount - 1.
    slots_[size_t(slot)] = Slot{table, name};
}

bool TXMLDataset::AnyAssigned() const
{
    for (const Slot& s : slots_)
        if (s.table) return true;
    return false;
}

QByteArray TXMLDataset::SaveToBytes()
{
    if (!AnyAssigned()) throw TExchangeError(kNothingAssigned);
    QByteArray out;
    qsizetype estimate = 64;
    // A rough guess that affects only the number of reallocations. One table of 100 rows and 10
    // fields gives 64 + 512 + 100 * (16 + 480) = 50176 bytes.
    for (const Slot& s : slots_)
        if (s.table) estimate += 512 + qsizetype(s.table->RowCount()) * (16 + s.table->FieldCount() * 48);
    out.reserve(estimate);
    WriteSlots(*this, out, {});
    return out;
}

void TXMLDataset::SaveToStream(QIODevice* stream)
{
    if (!AnyAssigned()) throw TExchangeError(kNothingAssigned);
    if (!stream) throw TExchangeError(QStringLiteral("Błąd: Stream nie skojarzony!"));
    // The whole text is made before anything is written, so a refused value leaves the stream
    // untouched. A write that takes fewer bytes than offered counts as a failure.
    const QByteArray bytes = SaveToBytes();
    if (stream->write(bytes) != bytes.size()) throw TExchangeError(QStringLiteral("Błąd: Nie można zapisać pliku!"));
}

void TXMLDataset::SaveToFile(const QString& fileName)
{
    if (!AnyAssigned()) throw TExchangeError(kNothingAssigned);
    // Written beside the target under a temporary name and renamed when complete; a refused
    // value or a failed write removes the temporary file, the target stays as it was.
    const QByteArray target = QFile::encodeName(fileName);
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The temporary name extends the target's own path, so both are in one directory, and the
        // rename at the end does not have to cross file systems.
        temp = target + ".tmp" + QByteArray::number(QRandomGenerator::global()->generate() % 1000000);
        // O_EXCL makes the call fail if the name is taken, so no existing file is overwritten.
        // Only that failure leads to another number, up to 100 attempts; any other, such as a
        // missing directory, ends the loop at once.
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw TExchangeError(QStringLiteral("Błąd: Nie można zapisać pliku!"), fileName);
    bool ok = true;
    auto sink = [&](QByteArrayView bytes) {
        // A write may take only part of the bytes or be interrupted by a signal, and the loop
        // carries on in both cases. A result of 0 counts as a failure, or the loop might not end.
        // After a failure later pieces are skipped, and the error is raised once formatting is
        // over.
        for (qsizetype done = 0; ok && done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += n;
        }
    };
    try {
        QByteArray buffer;
        // The extra quarter leaves room for the row that takes the buffer over the chunk: 81920
        // bytes in all.
        buffer.reserve(kWriteChunk + kWriteChunk / 4);
        WriteSlots(*this, buffer, sink);
    } catch (TExchangeError& e) {
        ::close(fd);
        ::unlink(temp.constData());
        // The exception is caught by reference, so the rethrown one carries the file's name.
        e.setFileName(fileName);
        throw;
    } catch (...) {
        ::close(fd);
        ::unlink(temp.constData());
        throw;
    }
    // The close stands to the left of && so that it runs even after a failed write. It can report
    // a write error itself, so its result decides whether the rename may follow.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        throw TExchangeError(QStringLiteral("Błąd: Nie można zapisać pliku!"), fileName);
    }
    // Changed only after a successful save, unlike in LoadFromFile.
    FileName = fileName;
}

void TXMLDataset::LoadFromFile(const QString& fileName)
{
    if (!AnyAssigned()) throw TExchangeError(kNothingAssigned);
    TSeekInXMLFile view;
    view.SetFileName(fileName);
    // Set before the packets are read, so a refused file is still the one named here. The view has
    // to stay alive during the read, because the reader works directly on its bytes.
    FileName = fileName;
    try {
        ReadPackets(view.Bytes());
    } catch (TExchangeError& e) {
        e.setFileName(fileName);
        throw;
    }
}

namespace {

// The files are Windows-1250 text. One that says it is written in another encoding (a byte order
// mark, or the encoding of its XML declaration) is refused by the encoding's name rather than read
// as Windows-1250, which would turn its letters into others ("żółć" into "ĹĽĂłĹ‚Ä‡").
void requireWindows1250(QByteArrayView bytes)
{
    const auto refuse = [](const QString& encoding) {
        throw TExchangeError(QStringLiteral("Błąd: Plik jest zapisany w kodowaniu %1, a pliki wymiany danych są w kodowaniu "
                                            "Windows-1250! Zapisz plik w kodowaniu Windows-1250.")
                                 .arg(encoding));
    };
    // A byte order mark is looked at first because it would stand before the declaration and hide
    // it from the test below.
    if (bytes.startsWith("\xEF\xBB\xBF")) refuse(QStringLiteral("UTF-8"));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) refuse(QStringLiteral("UTF-16"));
    // The declaration stands first, before the first element.
    qsizetype p = 0;
    while (p < bytes.size() && (bytes[p] == ' ' || bytes[p] == '\t' || bytes[p] == '\r' || bytes[p] == '\n')) ++p;
    // The early returns from here on all mean that no encoding could be read from the file, which
    // is then taken as Windows-1250.
    if (!bytes.sliced(p).startsWith("<?xml")) return;
    // Looks at no more than 1024 bytes, so a declaration that is not closed does not lead to a
    // search through a large file.
    const QByteArrayView rest = bytes.sliced(p, std::min<qsizetype>(bytes.size() - p, 1024));
    const qsizetype end = rest.indexOf("?>");
    if (end < 0) return;
    const QByteArrayView decl = rest.first(end);
    qsizetype at = decl.indexOf("encoding");
    if (at < 0) return;
    at += 8;
    while (at < decl.size() && (decl[at] == ' ' || decl[at] == '\t')) ++at;
    if (at >= decl.size() || decl[at] != '=') return;
    ++at;
    while (at < decl.size() && (decl[at] == ' ' || decl[at] == '\t')) ++at;
    if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\'')) return;
    // The value ends at the same kind of quote that opened it; XML allows both kinds.
    const char quote = decl[at++];
    const qsizetype close = decl.indexOf(quote, at);
    if (close < 0) return;
    const QString encoding = QString::fromLatin1(decl.sliced(at, close - at)).trimmed();
    for (const char* name : {"windows-1250", "cp1250", "x-cp1250"})
        if (encoding.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return;
    // The name comes from the file and may be of any length up to the limit above, so the message
    // shows its first 40 characters.
    refuse(encoding.left(40));
}

}  // namespace

void TXMLDataset::ReadPackets(QByteArrayView bytes)
{
    if (!AnyAssigned()) throw TExchangeError(kNothingAssigned);
    if (bytes.size() > kMaxExchangeFileSize) throw TExchangeError(QStringLiteral("Błąd: Plik jest zbyt duży!"));
    requireWindows1250(bytes);
    // Filled aside, so an exception while reading leaves all of the caller's tables as they were.
    std::array<std::optional<TExchangeTable>, kSlotCount> fresh;
    Reader(*this, bytes, EncodeStrings).read(fresh);
    // Reached only when the whole file was read without an error. A slot for which no table was
    // built keeps its old contents, while the others are replaced completely, fields and rows.
    for (int i = 0; i < kSlotCount; ++i)
        if (fresh[size_t(i)] && slots_[size_t(i)].table) *slots_[size_t(i)].table = std::move(*fresh[size_t(i)]);
}

}  // namespace tarvo::exchange
