#pragma once
// The yardstick of writing exchange files: the file's layout appended by hand to one buffer, each
// field's text made straight from the value it has (a number, a date, the bytes of a text) with
// the field types known in advance, and the buffer written to the file at once. Packets one after
// another make a file of several datasets. No checks of the texts: the yardstick writes what it
// is given.

#include "BareClient.h"

#include "exchange/codec/ExchangeTable.h"
#include "exchange/codec/FieldText.h"
#include "platform/text/Win1250.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <vector>

namespace tarvo::bench {

inline void BareFileStart(QByteArray& out) { out += "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n"; }

inline void BareAttribute(QByteArray& out, const char* name, qint64 value)
{
    out += ' ';
    out += name;
    out += "=\"";
    exchange::AppendInteger(out, value);
    out += '"';
}

// The packet's opening up to its first row: the stamp, the field definitions of `layout` and the
// count of `rows`.
inline void BarePacketStart(QByteArray& out, const exchange::TExchangeTable& layout, QByteArrayView dataset, const QDateTime& stamp, int rows)
{
    out += "<datapacket version=\"2.000\" destination=\"";
    out += dataset;
    out += '"';
    BareAttribute(out, "day", stamp.date().day());
    BareAttribute(out, "month", stamp.date().month());
    BareAttribute(out, "year", stamp.date().year());
    BareAttribute(out, "hour", stamp.time().hour());
    BareAttribute(out, "min", stamp.time().minute());
    BareAttribute(out, "sec", stamp.time().second());
    BareAttribute(out, "msec", stamp.time().msec());
    out += ">\r\n<metadata fielddefs=\"yes\" indexdefs=\"no\" recorddata=\"yes\" changes=\"yes\">\r\n<fielddefs count=\"";
    out += QByteArray::number(layout.FieldCount());
    out += "\">\r\n";
    for (int i = 0; i < layout.FieldCount(); ++i) {
        const exchange::TExchangeFieldDef& f = layout.Field(i);
        out += "<fielddef name=\"" + f.name.toLatin1() + "\" fieldkind=\"" + exchange::FieldKindName(f.kind).toLatin1() + "\" datatype=\"" +
               exchange::FieldTypeToXmlName(f.type).toLatin1() + "\" fieldsize=\"" + QByteArray::number(f.size) + "\" displaylabel=\"" +
               f.label().toLatin1() + "\" editmask=\"" + f.editMask.toLatin1() + "\" displaywidth=\"" + QByteArray::number(f.width()) +
               "\" fieldindex=\"" + QByteArray::number(i) + "\" required=\"" + (f.required ? "true" : "false") + "\" readonly=\"" +
               (f.readOnly ? "true" : "false") + "\"/>\r\n";
    }
    out += "</fielddefs>\r\n<indexdefs count=\"0\">\r\n</indexdefs>\r\n</metadata>\r\n<recorddata count=\"";
    out += QByteArray::number(rows);
    out += "\">\r\n";
}

inline void BarePacketEnd(QByteArray& out) { out += "</recorddata>\r\n</datapacket>\r\n"; }

inline void BareTextField(QByteArray& out, QByteArrayView name, QByteArrayView text)
{
    out += "<field name=\"";
    out += name;
    out += "\" size=\"";
    exchange::AppendInteger(out, text.size());
    out += "\">\r\n";
    if (!text.isEmpty()) {
        out += "<![CDATA[\r\n";
        out += text;
        out += "\r\n]]>\r\n";
    }
    out += "</field>\r\n";
}

inline void BareValueField(QByteArray& out, QByteArrayView name, QByteArrayView text)
{
    out += "<field name=\"";
    out += name;
    out += "\" value=\"";
    out += text;
    out += "\"/>\r\n";
}

inline void BareNull(QByteArray& out, QByteArrayView name)
{
    out += "<field name=\"";
    out += name;
    out += "\" size=\"-1\"/>\r\n";
}

// Line breaks of a text as the file keeps them: every one CR LF.
inline void BareLineEnds(QByteArray& text)
{
    if (!text.contains('\n') && !text.contains('\r')) return;
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    text = std::move(out);
}

// Column `col` of a row the bare client fetched, written as a field of `type`: whole numbers
// (scaled ones rounded half away from zero), floats, dates (a timestamp's day), date-times, and
// the bytes of texts and blobs as the database holds them (the connection's character set is the
// file's). Blobs are read in `tra`.
class BareColumnWriter {
public:
    BareColumnWriter(db::Connection::Impl& c, Firebird::ITransaction* tra) : c_(c), tra_(tra) {}

    void write(QByteArray& out, QByteArrayView name, exchange::TFieldType type, const BareStatement& st, const unsigned char* row, unsigned col)
    {
        using exchange::TFieldType;
        if (*reinterpret_cast<const short*>(row + st.outNull(col))) {
            BareNull(out, name);
            return;
        }
        const unsigned char* at = row + st.outOffset(col);
        const unsigned sqlType = st.outType(col);
        text_.resize(0);
        switch (type) {
        case TFieldType::Integer:
        case TFieldType::SmallInt:
        case TFieldType::LargeInt:
        case TFieldType::Float:
            if (sqlType == SQL_DOUBLE || sqlType == SQL_FLOAT || st.out->getScale(c_.st(), col) < 0 || type == TFieldType::Float) {
                const double v = number(st, at, col);
                if (type == TFieldType::Float) exchange::AppendFloat(text_, v);
                else exchange::AppendInteger(text_, qint64(std::round(v)));
            } else {
                exchange::AppendInteger(text_, whole(sqlType, at));
            }
            BareValueField(out, name, text_);
            return;
        case TFieldType::Date:
        case TFieldType::DateTime: {
            unsigned y = 0, m = 0, d = 0;
            ISC_TIME time = 0;
            if (sqlType == SQL_TIMESTAMP) {
                const ISC_TIMESTAMP ts = *reinterpret_cast<const ISC_TIMESTAMP*>(at);
                c_.util->decodeDate(ts.timestamp_date, &y, &m, &d);
                time = ts.timestamp_time;
            } else {
                c_.util->decodeDate(*reinterpret_cast<const ISC_DATE*>(at), &y, &m, &d);
            }
            exchange::AppendDate(text_, QDate(int(y), int(m), int(d)));
            // Midnight (to the millisecond) leaves the time out.
            if (type == TFieldType::DateTime && time / 10 != 0) {
                unsigned h = 0, mi = 0, s = 0, f = 0;
                c_.util->decodeTime(time, &h, &mi, &s, &f);
                text_ += ' ';
                exchange::AppendTime(text_, QTime(int(h), int(mi), int(s)));
            }
            BareTextField(out, name, text_);
            return;
        }
        default:
            break;
        }
        if (sqlType == SQL_VARYING) {
            text_.append(reinterpret_cast<const char*>(at + 2), *reinterpret_cast<const unsigned short*>(at));
        } else if (sqlType == SQL_TEXT) {
            qsizetype n = st.out->getLength(c_.st(), col);
            while (n > 0 && at[n - 1] == ' ') --n;
            text_.append(reinterpret_cast<const char*>(at), n);
        } else if (sqlType == SQL_BLOB) {
            readBlob(*reinterpret_cast<const ISC_QUAD*>(at));
        } else {
            BareFailure(QStringLiteral("the bare writer has no text of column %1 of type %2").arg(col).arg(sqlType));
        }
        BareLineEnds(text_);
        BareTextField(out, name, text_);
    }

private:
    static qint64 whole(unsigned sqlType, const unsigned char* at)
    {
        switch (sqlType) {
        case SQL_SHORT: return *reinterpret_cast<const short*>(at);
        case SQL_LONG: return *reinterpret_cast<const ISC_LONG*>(at);
        default: return *reinterpret_cast<const ISC_INT64*>(at);
        }
    }
    double number(const BareStatement& st, const unsigned char* at, unsigned col) const
    {
        const unsigned sqlType = st.outType(col);
        if (sqlType == SQL_DOUBLE) return *reinterpret_cast<const double*>(at);
        if (sqlType == SQL_FLOAT) return *reinterpret_cast<const float*>(at);
        const int scale = st.out->getScale(c_.st(), col);
        const qint64 n = whole(sqlType, at);
        return scale < 0 ? Decimal(n, -scale).toDouble() : double(n);
    }
    void readBlob(ISC_QUAD id)
    {
        Firebird::IBlob* blob = c_.attachment->openBlob(c_.st(), tra_, &id, 0, nullptr);
        c_.check();
        char chunk[16384];
        for (;;) {
            unsigned got = 0;
            const int r = blob->getSegment(c_.st(), sizeof chunk, chunk, &got);
            if (r != Firebird::IStatus::RESULT_OK && r != Firebird::IStatus::RESULT_SEGMENT) break;
            text_.append(chunk, got);
        }
        blob->close(c_.st());
        c_.check();
    }

    db::Connection::Impl& c_;
    Firebird::ITransaction* tra_;
    QByteArray text_;
};

// A memory table's rows as one packet (a header the exporter fills in memory): each value
// written by its field's type.
inline void BareTablePacket(QByteArray& out, const exchange::TExchangeTable& t, QByteArrayView dataset, const QDateTime& stamp)
{
    using exchange::TTypeClass;
    BarePacketStart(out, t, dataset, stamp, t.RowCount());
    QByteArray text;
    for (int r = 0; r < t.RowCount(); ++r) {
        out += "<row>\r\n";
        for (int i = 0; i < t.FieldCount(); ++i) {
            const exchange::TExchangeFieldDef& f = t.Field(i);
            const QByteArray name = f.name.toLatin1();
            const QVariant& v = t.Value(r, i);
            if (!v.isValid()) {
                BareNull(out, name);
                continue;
            }
            text.resize(0);
            switch (exchange::TypeClassOf(f.type)) {
            case TTypeClass::Integer: exchange::AppendInteger(text, v.toLongLong()); BareValueField(out, name, text); continue;
            case TTypeClass::Decimal:
                if (v.userType() == qMetaTypeId<Decimal>()) exchange::AppendDecimal(text, v.value<Decimal>());
                else exchange::AppendFloat(text, v.toDouble());
                BareValueField(out, name, text);
                continue;
            case TTypeClass::Float:
                exchange::AppendFloat(text, v.userType() == qMetaTypeId<Decimal>() ? v.value<Decimal>().toDouble() : v.toDouble());
                BareValueField(out, name, text);
                continue;
            case TTypeClass::Boolean: BareValueField(out, name, v.toBool() ? "True" : "False"); continue;
            case TTypeClass::Date: exchange::AppendDate(text, v.toDate()); break;
            case TTypeClass::DateTime:
                exchange::AppendDateTime(text, v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime());
                break;
            default:
                text = text::encodeWin1250Lossy(v.toString());
                BareLineEnds(text);
            }
            BareTextField(out, name, text);
        }
        out += "</row>\r\n";
    }
    BarePacketEnd(out);
}

// One field of a row read back from a file: its name and text (a value attribute's or the
// CDATA's body, in the file's bytes), or NULL.
struct BareField {
    QByteArrayView name, text;
    bool null = false;
};

// The rows of the dataset `dataset` of a file's bytes, each as its fields in file order, found by
// scanning from one marker to the next (the CDATA's body taken by the size the field gives).
inline std::vector<std::vector<BareField>> BareFileRows(const QByteArray& file, QByteArrayView dataset)
{
    std::vector<std::vector<BareField>> rows;
    QByteArray marker = "destination=\"";
    marker += dataset;
    marker += '"';
    qsizetype p = file.indexOf(marker);
    if (p < 0) return rows;
    p = file.indexOf("<recorddata", p);
    const qsizetype end = file.indexOf("</recorddata>", p);
    const char* at = file.constData();
    for (;;) {
        p = file.indexOf("<row>", p);
        if (p < 0 || p > end) break;
        const qsizetype rowEnd = file.indexOf("</row>", p);
        std::vector<BareField>& row = rows.emplace_back();
        for (qsizetype q = file.indexOf("<field name=\"", p); q >= 0 && q < rowEnd; q = file.indexOf("<field name=\"", q)) {
            BareField f;
            const qsizetype nameEnd = file.indexOf('"', q + 13);
            f.name = QByteArrayView(at + q + 13, nameEnd - q - 13);
            const qsizetype attr = nameEnd + 2;
            const qsizetype attrEnd = file.indexOf('"', file.indexOf('"', attr) + 1);
            const qsizetype valueAt = file.indexOf('"', attr) + 1;
            const QByteArrayView value(at + valueAt, attrEnd - valueAt);
            if (file[attr] == 'v') {
                f.text = value;
                q = attrEnd;
            } else if (value == QByteArrayView("-1")) {
                f.null = true;
                q = attrEnd;
            } else {
                const qsizetype size = value.toLongLong();
                if (size > 0) {
                    const qsizetype body = file.indexOf("<![CDATA[\r\n", attrEnd) + 11;
                    f.text = QByteArrayView(at + body, size);
                    q = body + size;
                } else {
                    f.text = QByteArrayView("", 0);
                    q = attrEnd;
                }
            }
            row.push_back(f);
        }
        p = rowEnd;
    }
    return rows;
}

// The field named `name` of a row read back (an empty, NULL field when the row has none).
inline BareField BareFieldOf(const std::vector<BareField>& row, QByteArrayView name)
{
    for (const BareField& f : row)
        if (f.name == name) return f;
    return {name, {}, true};
}

// The whole buffer into the file at once.
inline void BareWriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) BareFailure(QStringLiteral("the bare writer cannot write ") + path);
}

}  // namespace tarvo::bench
