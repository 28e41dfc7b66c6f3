/*
 * Prepares, feeds, runs and reads one SQL statement through the Firebird client interface. The
 * constructor maps placeholders to distinct names, the bind methods store values, and execute
 * prepares on first use, encodes the values into the input message and then opens a cursor or runs
 * directly. next brings a row into the output message, from which value and the typed readers take
 * columns while the statement stands on that row. Impl holds the handles and both messages, and is
 * listed with its connection from construction to destruction. Each new run closes the cursor of
 * the one before.
 */
#include "platform/db/Connection.h"

#include "platform/db/ConnectionImpl.h"
#include "platform/db/Decimal.h"
#include "platform/db/SqlLexer.h"
#include "platform/db/SqlTrace.h"
#include "platform/text/Win1250.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace Firebird;

namespace tarvo::db {
namespace {

constexpr int kMjdOffset = 2400001;  // Julian day of 1858-11-17, day 0 of Firebird dates
constexpr unsigned kCharsetNone = 0;
constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kBlobChunk = 32768;

// Indexed by the number of decimals, 0 to 18; the next power of ten would not fit in a signed
// 64-bit integer.
constexpr std::int64_t kPow10[19] = {
    1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL, 100000000LL,
    1000000000LL, 10000000000LL, 100000000000LL, 1000000000000LL, 10000000000000LL,
    100000000000000LL, 1000000000000000LL, 10000000000000000LL, 100000000000000000LL,
    1000000000000000000LL,
};

// One field of a message: where its value and null indicator sit in the buffer.
struct Field {
    unsigned type = 0;
    int subType = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned charset = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    // Columns in these two character sets have no known encoding, so their bytes are handed out
    // undecoded and untrimmed.
    bool raw() const { return charset == kCharsetNone || charset == kCharsetOctets; }
};

// An 8-byte aligned message buffer.
class Buffer {
public:
    // Rounds up to whole words and adds one, so even an empty message has a buffer to point at: 0
    // bytes give 1 word, 20 bytes give 4. The contents are zeroed and pointers taken from data()
    // earlier are no longer valid.
    void resize(unsigned bytes) { words_.assign((bytes + 7) / 8 + 1, 0); }
    unsigned char* data() { return reinterpret_cast<unsigned char*>(words_.data()); }
    const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(words_.data()); }

private:
    std::vector<std::uint64_t> words_;
};

// Copies instead of casting the pointer, so neither alignment nor aliasing rules are broken
// wherever the field sits in the message.
template <typename T>
T readAs(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Callers name T explicitly: for a null indicator, a plain -1 or 0 would be deduced as int and
// overwrite the bytes after the two-byte field.
template <typename T>
void writeAs(unsigned char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// Names that are not valid UTF-8 are taken as Windows-1250; plain ASCII names read the same either
// way.
QString metaName(const char* s)
{
    const QByteArray b(s);
    return text::isValidUtf8(b) ? QString::fromUtf8(b) : text::decodeWin1250(b);
}

// Both directions shift by the same offset: 1970-01-01 is Julian day 2440588 and so Firebird day
// 40587.
QDate dateFromIsc(ISC_DATE d) { return QDate::fromJulianDay(static_cast<qint64>(d) + kMjdOffset); }
ISC_DATE iscFromDate(const QDate& d) { return static_cast<ISC_DATE>(d.toJulianDay() - kMjdOffset); }
// Firebird counts time in ten-thousandths of a second and QTime in milliseconds: noon is 432000000
// there and 43200000 here. Reading drops the last digit, and writing sets it to 0.
QTime timeFromIsc(ISC_TIME t) { return QTime::fromMSecsSinceStartOfDay(static_cast<int>(t / 10)); }
ISC_TIME iscFromTime(const QTime& t) { return static_cast<ISC_TIME>(t.msecsSinceStartOfDay()) * 10; }

// Firebird stores NUMERIC as an integer with a negative scale, so the scale tells it from a plain
// integer: 12345 with scale -2 is 123.45. A type not listed is reported as Null, and decode gives
// no value for it.
ColumnType columnTypeOf(const Field& f)
{
    switch (f.type) {
    case SQL_SHORT: return f.scale < 0 ? ColumnType::Numeric : ColumnType::SmallInt;
    case SQL_LONG: return f.scale < 0 ? ColumnType::Numeric : ColumnType::Integer;
    case SQL_INT64: return f.scale < 0 ? ColumnType::Numeric : ColumnType::BigInt;
    case SQL_FLOAT: return ColumnType::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return ColumnType::Double;
    case SQL_TYPE_DATE: return ColumnType::Date;
    case SQL_TYPE_TIME: return ColumnType::Time;
    case SQL_TIMESTAMP: return ColumnType::Timestamp;
    case SQL_TEXT: return ColumnType::Char;
    case SQL_VARYING: return ColumnType::VarChar;
    case SQL_BLOB: return f.subType == isc_blob_text ? ColumnType::Text : ColumnType::Blob;
    case SQL_BOOLEAN: return ColumnType::Boolean;
    default: return ColumnType::Null;
    }
}

[[noreturn]] void badValue(const QString& name, const QVariant& v, const char* what)
{
    throwLayerError(QStringLiteral("Niepoprawna wartość parametru %1 (%2): \"%3\".")
                        .arg(name, QString::fromLatin1(what), v.toString()));
}

bool isNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

}  // namespace

// The connection's list holds this object's address, so an Impl must stay where it was made;
// moving a Statement hands over the pointer and leaves the Impl in place.
struct Statement::Impl final : StatementHandle {
    Connection::Impl* conn = nullptr;
    QString sql;
    QString sentSql;                   // with ? in place of the names
    QStringList placeholders;          // one per ?, upper case
    QStringList names;                 // distinct, in order
    // Index into names, values and bound for each ?, so a name used twice is bound once and
    // written to two fields.
    std::vector<int> nameOfPlaceholder;
    std::vector<QVariant> values;      // per distinct name
    std::vector<char> bound;           // per distinct name: set by the code, to a value or to NULL

    IStatement* stmt = nullptr;
    IMessageMetadata* inMeta = nullptr;
    IMessageMetadata* outMeta = nullptr;
    std::vector<Field> inFields, outFields;
    std::vector<ColumnInfo> columns;
    QHash<QString, int> columnByName;  // upper-case names
    Buffer inBuf, outBuf;
    unsigned inLength = 0;
    bool hasCursor = false;
    std::vector<QByteArray> scratch;   // encoded text of the parameters, per placeholder
    std::vector<unsigned> textLengths; // of the parameters, per placeholder; kept between executes

    IResultSet* cursor = nullptr;
    ITransaction* ownTransaction = nullptr;  // the read-only transaction of executeReadOnlySelect
    bool singleRowPending = false;  // executed statement with outputs but no cursor
    bool onRow = false;
    int affected = -1;

    // The last timestamp read from each column of the open cursor, as stored and as read: rows
    // written together share their time, and a local date and time costs a look at the time zone
    // rules each time it is made. Forgotten when the cursor closes.
    struct LastTimestamp {
        ISC_TIMESTAMP raw{};
        QVariant value;  // invalid: nothing read yet
    };
    std::vector<LastTimestamp> lastTimestamps;

    ~Impl() override
    {
        // After forgetConnection there is no connection to call and no list to leave, so nothing
        // is done then.
        if (conn) {
            releaseHandles();
            auto& v = conn->statements;
            v.erase(std::remove(v.begin(), v.end(), this), v.end());
        }
    }

    void closeCursor() noexcept override
    {
        if (cursor) {
            cursor->close(conn->st());
            // A successful close gives up the reference itself; after a failed one it is still
            // ours and must be released. The same rule is followed for the commit, the statement's
            // free and the blob's close.
            if (conn->status.getState() & IStatus::STATE_ERRORS) cursor->release();
            cursor = nullptr;
        }
        singleRowPending = false;
        onRow = false;
        lastTimestamps.clear();
        // Comes after the cursor is closed, because the cursor was opened in this transaction.
        endOwnTransaction();
    }

    void endOwnTransaction() noexcept
    {
        if (!ownTransaction) return;
        // Nothing was written in it: a commit only lets the server forget it.
        ownTransaction->commit(conn->st());
        if (conn->status.getState() & IStatus::STATE_ERRORS) ownTransaction->release();
        ownTransaction = nullptr;
    }

    // Takes the statement back to its unprepared state: with stmt null, the next prepare starts
    // afresh. The cursor goes first, since it depends on the statement.
    void releaseHandles() noexcept override
    {
        closeCursor();
        if (inMeta) { inMeta->release(); inMeta = nullptr; }
        if (outMeta) { outMeta->release(); outMeta = nullptr; }
        if (stmt) {
            stmt->free(conn->st());
            if (conn->status.getState() & IStatus::STATE_ERRORS) stmt->release();
            stmt = nullptr;
        }
    }

    void forgetConnection() noexcept override
    {
        // The attachment is gone already; only our references remain.
        cursor = nullptr;
        ownTransaction = nullptr;
        if (inMeta) { inMeta->release(); inMeta = nullptr; }
        if (outMeta) { outMeta->release(); outMeta = nullptr; }
        stmt = nullptr;
        // From here on c() throws instead of reaching a closed attachment, and the destructor has
        // nothing left to free.
        conn = nullptr;
    }

    Connection::Impl& c()
    {
        if (!conn) throwLayerError(QStringLiteral("Połączenie z bazą danych zostało zamknięte."));
        return *conn;
    }

    static std::vector<Field> describe(Connection::Impl& c, IMessageMetadata* m)
    {
        std::vector<Field> fields;
        const unsigned n = m->getCount(c.st());
        c.check();
        fields.resize(n);
        for (unsigned i = 0; i < n; ++i) {
            Field& f = fields[i];
            // The lowest bit of the type code only marks a nullable field; without it 449 becomes
            // 448, SQL_VARYING, and the switches can compare with the plain codes.
            f.type = m->getType(c.st(), i) & ~1u;
            f.subType = m->getSubType(c.st(), i);
            f.length = m->getLength(c.st(), i);
            f.scale = m->getScale(c.st(), i);
            f.charset = m->getCharSet(c.st(), i);
            f.offset = m->getOffset(c.st(), i);
            f.nullOffset = m->getNullOffset(c.st(), i);
            c.check();
        }
        return fields;
    }

    // Text parameters travel as VARCHAR, widened when a value needs more room.
    void buildInputMetadata(const std::vector<unsigned>& lengths)
    {
        // Each build starts from the statement's own description, not from the previous result, so
        // lengths must hold an entry for every parameter, including those widened earlier.
        Connection::Impl& cn = c();
        IMessageMetadata* described = stmt->getInputMetadata(cn.st());
        cn.check();
        IMetadataBuilder* b = described->getBuilder(cn.st());
        described->release();
        cn.check();
        for (unsigned i = 0; i < inFields.size(); ++i) {
            const unsigned t = inFields[i].type;
            if (t == SQL_TEXT || t == SQL_VARYING) {
                b->setType(cn.st(), i, SQL_VARYING);
                // An empty length is raised to one byte.
                b->setLength(cn.st(), i, std::max(lengths[i], 1u));
                cn.check();
            }
        }
        IMessageMetadata* m = b->getMetadata(cn.st());
        b->release();
        cn.check();
        // The old format is let go only once the new one exists, so a failed build leaves the
        // previous one in place.
        if (inMeta) inMeta->release();
        inMeta = m;
        const std::vector<Field> rebuilt = describe(cn, inMeta);
        for (unsigned i = 0; i < inFields.size(); ++i) {
            // A changed length moves the fields after it, so the layout is taken over from the
            // rebuilt format. The sub-type, scale and character set stay as the statement
            // described them.
            inFields[i].type = rebuilt[i].type;
            inFields[i].length = rebuilt[i].length;
            inFields[i].offset = rebuilt[i].offset;
            inFields[i].nullOffset = rebuilt[i].nullOffset;
        }
        inLength = inMeta->getMessageLength(cn.st());
        cn.check();
        // This clears the buffer and may move it, so values must be written after the last
        // rebuild.
        inBuf.resize(inLength);
    }

    void prepare(ITransaction* in = nullptr)
    {
        Connection::Impl& cn = c();
        // Already prepared: the statement is reused, and a transaction passed in is then not used
        // for preparing.
        if (stmt) return;
        qsizetype bad = -1;
        const std::optional<QByteArray> text = text::encodeWin1250(sentSql, &bad);
        if (!text) {
            throwLayerError(QStringLiteral("Treść polecenia SQL zawiera znak spoza strony kodowej "
                                           "Windows-1250: \"%1\".").arg(sentSql.at(bad)));
        }
        ITransaction* tra = in ? in : cn.requireTransaction();
        IStatement* s = cn.attachment->prepare(cn.st(), tra, static_cast<unsigned>(text->size()), text->constData(),
                                               3, IStatement::PREPARE_PREFETCH_METADATA);
        cn.check();
        // Stored before the description is read, so that releaseHandles can free it if that fails.
        stmt = s;
        try {
            describeAll(cn);
        } catch (...) {
            releaseHandles();  // a half-described statement must be prepared afresh next time
            throw;
        }
    }

    void describeAll(Connection::Impl& cn)
    {
        hasCursor = (stmt->getFlags(cn.st()) & IStatement::FLAG_HAS_CURSOR) != 0;
        cn.check();

        IMessageMetadata* in = stmt->getInputMetadata(cn.st());
        cn.check();
        inFields = describe(cn, in);
        in->release();
        // A ? written by hand has no name to take its value from, so the counts differ and the
        // statement is refused. Without named parameters the list is empty, and any ? is refused.
        if (inFields.size() != static_cast<size_t>(placeholders.size())) {
            throwLayerError(QStringLiteral("Liczba parametrów polecenia SQL nie zgadza się z liczbą nazw: %1.")
                                .arg(sql));
        }
        std::vector<unsigned> lengths;
        for (const Field& f : inFields) lengths.push_back(f.length);
        // This first build keeps the lengths but already turns CHAR parameters into VARCHAR, which
        // is why fillInput has no case for SQL_TEXT.
        buildInputMetadata(lengths);

        outMeta = stmt->getOutputMetadata(cn.st());
        cn.check();
        outFields = describe(cn, outMeta);
        const unsigned outLength = outMeta->getMessageLength(cn.st());
        cn.check();
        outBuf.resize(outLength);
        // Described again at every prepare: after a reconnect the table may have changed.
        columns.clear();
        columnByName.clear();
        for (unsigned i = 0; i < outFields.size(); ++i) {
            ColumnInfo ci;
            ci.name = metaName(outMeta->getAlias(cn.st(), i));
            ci.relation = metaName(outMeta->getRelation(cn.st(), i));
            ci.field = metaName(outMeta->getField(cn.st(), i));
            ci.nullable = outMeta->isNullable(cn.st(), i);
            cn.check();
            const Field& f = outFields[i];
            ci.type = columnTypeOf(f);
            // Firebird gives decimals as a negative scale; here they become a positive count, -2
            // becoming 2.
            ci.scale = f.scale < 0 ? -f.scale : 0;
            ci.length = (f.type == SQL_TEXT || f.type == SQL_VARYING) ? static_cast<int>(f.length) : 0;
            // Marks the columns that decode returns as bytes rather than as text: CHAR and VARCHAR
            // without a known encoding, and blobs that are not text or have none.
            ci.raw = ((f.type == SQL_TEXT || f.type == SQL_VARYING) && f.raw())
                     || (f.type == SQL_BLOB && (f.subType != isc_blob_text || f.raw()));
            const QString key = ci.name.toUpper();
            if (!columnByName.contains(key)) columnByName.insert(key, static_cast<int>(i));  // the first of equal names
            columns.push_back(std::move(ci));
        }
    }

    // The bytes a text or blob parameter will carry.
    QByteArray bytesFor(int p, const QVariant& v)
    {
        // Bytes go through as they are; everything else becomes text first and is then encoded as
        // Windows-1250.
        if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
        QString s;
        switch (v.typeId()) {
        case QMetaType::QDate: s = v.toDate().toString(Qt::ISODate); break;
        case QMetaType::QDateTime: s = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); break;
        case QMetaType::QTime: s = v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")); break;
        case QMetaType::Bool: s = v.toBool() ? QStringLiteral("1") : QStringLiteral("0"); break;
        default:
            s = v.userType() == qMetaTypeId<Decimal>() ? v.value<Decimal>().toString() : v.toString();
        }
        qsizetype bad = -1;
        std::optional<QByteArray> b = text::encodeWin1250(s, &bad);
        if (!b) {
            throwLayerError(QStringLiteral("Wartość parametru %1 zawiera znak spoza strony kodowej Windows-1250: "
                                           "\"%2\" (pozycja %3).")
                                .arg(placeholders[p], QString(s.at(bad)))
                                .arg(bad + 1));
        }
        return *b;
    }

    std::int64_t scaledFor(int p, const QVariant& v, int scale)
    {
        // The result is the integer the column stores, the value times ten to the number of
        // decimals: 12.5 for scale -2 gives 1250.
        const int decimals = scale < 0 ? -scale : 0;
        if (decimals == 0 && v.typeId() == QMetaType::Int) return *static_cast<const int*>(v.constData());  // keys, read in place
        if (v.userType() == qMetaTypeId<Decimal>()) return v.value<Decimal>().rescaled(decimals).units();
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            // The limit lies just under the largest 64-bit integer and shrinks with the decimals,
            // to 9.2e16 for two of them, so the scaled value still fits. Infinities and NaN are
            // refused as well.
            if (!std::isfinite(d) || std::fabs(d) >= 9.2e18 / static_cast<double>(kPow10[decimals]))
                badValue(placeholders[p], v, "liczba");
            return Decimal::fromDouble(d, decimals).units();
        }
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Bool: {
            // the usual whole numbers read in place, the others converted
            const qint64 i = v.typeId() == QMetaType::Int        ? *static_cast<const int*>(v.constData())
                             : v.typeId() == QMetaType::LongLong ? *static_cast<const qlonglong*>(v.constData())
                                                                 : v.toLongLong();
            // Tested by division before multiplying, since the product itself could overflow: with
            // two decimals the largest whole number accepted is 92233720368547758.
            if (decimals && (i > std::numeric_limits<qint64>::max() / kPow10[decimals]
                             || i < std::numeric_limits<qint64>::min() / kPow10[decimals]))
                badValue(placeholders[p], v, "liczba");
            return i * kPow10[decimals];
        }
        case QMetaType::QString:
        case QMetaType::QByteArray: {
            const std::optional<Decimal> d = Decimal::parse(v.toString(), decimals);
            if (!d) badValue(placeholders[p], v, "liczba");
            if (decimals == 0) {
                // an integer parameter takes no decimals
                const std::optional<Decimal> exact = Decimal::parse(v.toString(), 4);
                // "12.5" read with four decimals has 125000 units, which leaves 5000, and is
                // refused; "12.0" has 120000 and passes as 12.
                if (!exact || exact->units() % 10000 != 0) badValue(placeholders[p], v, "liczba całkowita");
            }
            return d->units();
        }
        default: badValue(placeholders[p], v, "liczba");
        }
    }

    template <typename T>
    T narrowed(int p, const QVariant& v, std::int64_t x)
    {
        // Refuses what the column's integer type cannot hold instead of letting the cast wrap:
        // 40000 is too much for a SMALLINT, and so is 400.00 in a two-decimal field of that size,
        // where it is also 40000.
        if (x < std::numeric_limits<T>::min() || x > std::numeric_limits<T>::max())
            badValue(placeholders[p], v, "poza zakresem");
        return static_cast<T>(x);
    }

    double doubleFor(int p, const QVariant& v)
    {
        if (v.typeId() == QMetaType::Double) return *static_cast<const double*>(v.constData());  // amounts, read in place
        if (v.userType() == qMetaTypeId<Decimal>()) return v.value<Decimal>().toDouble();
        if (v.typeId() == QMetaType::QString) {
            bool ok = false;
            // A decimal comma is accepted, so "12,5" is 12.5; a text with both signs, like
            // "1,234.5", turns into "1.234.5" and is refused.
            const double d = v.toString().trimmed().replace(u',', u'.').toDouble(&ok);
            if (!ok) badValue(placeholders[p], v, "liczba");
            return d;
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok) badValue(placeholders[p], v, "liczba");
        return d;
    }

    QDate dateFor(int p, const QVariant& v)
    {
        QDate d;
        // A text may carry a time after the date: the first ten characters are read, so
        // "2024-03-05 10:00" gives 2024-03-05. Other types leave the date invalid and end in
        // badValue.
        if (v.typeId() == QMetaType::QDate) d = v.toDate();
        else if (v.typeId() == QMetaType::QDateTime) d = v.toDateTime().date();
        else if (v.typeId() == QMetaType::QString) d = QDate::fromString(v.toString().trimmed().left(10), Qt::ISODate);
        if (!d.isValid()) badValue(placeholders[p], v, "data");
        return d;
    }

    QTime timeFor(int p, const QVariant& v)
    {
        QTime t;
        // A date and time gives its time part; a text must be an ISO time, with or without
        // milliseconds.
        if (v.typeId() == QMetaType::QTime) t = v.toTime();
        else if (v.typeId() == QMetaType::QDateTime) t = v.toDateTime().time();
        else if (v.typeId() == QMetaType::QString) t = QTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
        if (!t.isValid()) badValue(placeholders[p], v, "czas");
        return t;
    }

    // The date and time a TIMESTAMP parameter stores. The column has no zone, so a text is taken as
    // written: a local time that does not exist (the hour skipped when summer time starts) or that
    // exists twice is stored as it stands, never moved or cut to midnight.
    struct Stamp {
        QDate date;
        QTime time;
    };

    Stamp timestampFor(int p, const QVariant& v)
    {
        Stamp t;
        if (v.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            // The fields are taken in the value's own zone, with no conversion. An invalid value
            // leaves the stamp empty, and the check at the end refuses it.
            if (dt.isValid()) t = {dt.date(), dt.time()};
        } else if (v.typeId() == QMetaType::QDate) {
            t = {v.toDate(), QTime(0, 0)};
        } else if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            // "yyyy-MM-dd", or the date, a blank or 'T' and the time with or without seconds and
            // milliseconds: the fields themselves, whatever the local zone makes of them
            t.date = QDate::fromString(s.left(10), Qt::ISODate);
            if (s.size() == 10) t.time = QTime(0, 0);
            else if (s.size() > 11 && (s[10] == u' ' || s[10] == u'T')) {
                const QString rest = s.mid(11);
                // Each form has to match the whole rest, so a text with a zone offset fits none of
                // them and goes on to the reading below.
                for (const char* form : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"}) {
                    t.time = QTime::fromString(rest, QLatin1String(form));
                    if (t.time.isValid()) break;
                }
            }
            if (!t.date.isValid() || !t.time.isValid()) {
                // a time with its offset ("Z", "+01:00"): the date and time as written there
                const QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
                if (dt.isValid()) t = {dt.date(), dt.time()};
            }
        }
        if (!t.date.isValid() || !t.time.isValid()) badValue(placeholders[p], v, "data i czas");
        return t;
    }

    // Stores the bytes as a new blob and returns its id, which is what the message carries in
    // place of the contents. Empty bytes make an empty blob, not a NULL.
    ISC_QUAD writeBlob(const QByteArray& bytes)
    {
        Connection::Impl& cn = c();
        ITransaction* tra = cn.requireTransaction();
        ISC_QUAD id{};
        IBlob* blob = cn.attachment->createBlob(cn.st(), tra, &id, 0, nullptr);
        cn.check();
        for (qsizetype pos = 0; pos < bytes.size(); pos += kBlobChunk) {
            // The contents go in pieces of at most 32768 bytes: 70000 bytes are sent as 32768,
            // 32768 and 4464.
            const unsigned n = static_cast<unsigned>(std::min<qsizetype>(kBlobChunk, bytes.size() - pos));
            blob->putSegment(cn.st(), n, bytes.constData() + pos);
            if (cn.status.getState() & IStatus::STATE_ERRORS) {
                // The error is copied first, because cancel reports through the same status object
                // and would overwrite it. The copy is disposed of once raise has thrown.
                IStatus* copy = cn.status.clone();
                blob->cancel(cn.st());
                if (cn.status.getState() & IStatus::STATE_ERRORS) blob->release();
                try { cn.raise(copy); } catch (...) { copy->dispose(); throw; }
            }
        }
        blob->close(cn.st());
        // A failed close matters here, since the blob would not be complete; release takes no
        // status, so check still sees the error.
        if (cn.status.getState() & IStatus::STATE_ERRORS) {
            blob->release();
            cn.check();
        }
        return id;
    }

    QByteArray readBlob(const ISC_QUAD& id)
    {
        Connection::Impl& cn = c();
        ITransaction* tra = cn.requireTransaction();
        ISC_QUAD blobId = id;
        IBlob* blob = cn.attachment->openBlob(cn.st(), tra, &blobId, 0, nullptr);
        cn.check();
        QByteArray out;
        char chunk[kBlobChunk];
        for (;;) {
            unsigned got = 0;
            // A segment longer than the chunk arrives over several calls, so the loop ends at "no
            // data" and not at a partly read segment.
            const int r = blob->getSegment(cn.st(), sizeof chunk, chunk, &got);
            if (cn.status.getState() & IStatus::STATE_ERRORS) {
                IStatus* copy = cn.status.clone();
                blob->release();
                try { cn.raise(copy); } catch (...) { copy->dispose(); throw; }
            }
            if (r == IStatus::RESULT_NO_DATA) break;
            out.append(chunk, got);
        }
        blob->close(cn.st());
        // By now all the contents have been read, so a failed close costs nothing and is not
        // reported.
        if (cn.status.getState() & IStatus::STATE_ERRORS) blob->release();
        return out;
    }

    void fillInput()
    {
        // Works in two passes: the first encodes text and blobs and finds out whether a field must
        // grow, the second writes the message. They cannot be merged, because growing moves the
        // offsets and clears the buffer.
        const int n = static_cast<int>(inFields.size());
        scratch.resize(n);
        // Text lengths first: the input format may have to grow.
        bool grow = false;
        textLengths.resize(n);
        for (int p = 0; p < n; ++p) {
            const Field& f = inFields[p];
            // Starts from the current length, so a field widened by an earlier execute stays wide:
            // a 10-byte field given 14 bytes stays at 14 even when the next value has 3.
            textLengths[p] = f.length;
            const QVariant& v = values[nameOfPlaceholder[p]];
            if (isNullValue(v)) continue;
            if (f.type == SQL_VARYING || f.type == SQL_BLOB) {
                scratch[p] = bytesFor(p, v);
                if (f.type == SQL_VARYING && static_cast<unsigned>(scratch[p].size()) > f.length) {
                    textLengths[p] = static_cast<unsigned>(scratch[p].size());
                    grow = true;
                }
            }
        }
        if (grow) buildInputMetadata(textLengths);

        // Taken after the rebuild, which may have moved the buffer.
        unsigned char* buf = inBuf.data();
        for (int p = 0; p < n; ++p) {
            const Field& f = inFields[p];
            const QVariant& v = values[nameOfPlaceholder[p]];
            const bool null = isNullValue(v);
            // Written for values as well as for nulls, since the buffer still holds the indicators
            // of the previous execute. For a null the value bytes are left as they were.
            writeAs<short>(buf + f.nullOffset, null ? -1 : 0);
            if (null) continue;
            unsigned char* at = buf + f.offset;
            switch (f.type) {
            case SQL_SHORT: writeAs<short>(at, narrowed<short>(p, v, scaledFor(p, v, f.scale))); break;
            case SQL_LONG: writeAs<ISC_LONG>(at, narrowed<ISC_LONG>(p, v, scaledFor(p, v, f.scale))); break;
            case SQL_INT64: writeAs<ISC_INT64>(at, scaledFor(p, v, f.scale)); break;
            case SQL_FLOAT: writeAs<float>(at, static_cast<float>(doubleFor(p, v))); break;
            case SQL_DOUBLE:
            case SQL_D_FLOAT: writeAs<double>(at, doubleFor(p, v)); break;
            case SQL_TYPE_DATE: writeAs<ISC_DATE>(at, iscFromDate(dateFor(p, v))); break;
            case SQL_TYPE_TIME: writeAs<ISC_TIME>(at, iscFromTime(timeFor(p, v))); break;
            case SQL_TIMESTAMP: {
                const Stamp t = timestampFor(p, v);
                ISC_TIMESTAMP ts;
                ts.timestamp_date = iscFromDate(t.date);
                ts.timestamp_time = iscFromTime(t.time);
                writeAs<ISC_TIMESTAMP>(at, ts);
                break;
            }
            case SQL_VARYING: {
                const QByteArray& b = scratch[p];
                writeAs<unsigned short>(at, static_cast<unsigned short>(b.size()));
                std::memcpy(at + 2, b.constData(), b.size());
                break;
            }
            // The blob is created here, before the statement itself runs, and its id is put into
            // the message.
            case SQL_BLOB: writeAs<ISC_QUAD>(at, writeBlob(scratch[p])); break;
            case SQL_BOOLEAN: writeAs<FB_BOOLEAN>(at, v.toBool() ? FB_TRUE : FB_FALSE); break;
            case SQL_NULL: break;  // only the indicator counts
            default: badValue(placeholders[p], v, "nieobsługiwany typ");
            }
        }
    }

    // Where column i's value sits in the row (nullptr when null), after checking that the column
    // reads as `kind`.
    enum class ReadAs { Integer, Double, Text };
    const unsigned char* valueAt(int i, ReadAs kind) const;

    QVariant decode(int i)
    {
        const Field& f = outFields[i];
        const unsigned char* buf = outBuf.data();
        // The caller has already checked the index and that there is a row. A null column gives an
        // invalid QVariant, whatever its type.
        if (readAs<short>(buf + f.nullOffset)) return {};
        const unsigned char* at = buf + f.offset;
        switch (f.type) {
        case SQL_SHORT: {
            const short x = readAs<short>(at);
            // A scaled column keeps its decimals: a stored 1250 with scale -2 becomes a Decimal of
            // 12.50, not a double.
            return f.scale < 0 ? QVariant::fromValue(Decimal(x, -f.scale)) : QVariant(int(x));
        }
        case SQL_LONG: {
            const ISC_LONG x = readAs<ISC_LONG>(at);
            return f.scale < 0 ? QVariant::fromValue(Decimal(x, -f.scale)) : QVariant(int(x));
        }
        case SQL_INT64: {
            const ISC_INT64 x = readAs<ISC_INT64>(at);
            return f.scale < 0 ? QVariant::fromValue(Decimal(x, -f.scale)) : QVariant(qint64(x));
        }
        case SQL_FLOAT: return double(readAs<float>(at));
        case SQL_DOUBLE:
        case SQL_D_FLOAT: return readAs<double>(at);
        case SQL_TYPE_DATE: return dateFromIsc(readAs<ISC_DATE>(at));
        case SQL_TYPE_TIME: return timeFromIsc(readAs<ISC_TIME>(at));
        case SQL_TIMESTAMP: {
            const ISC_TIMESTAMP ts = readAs<ISC_TIMESTAMP>(at);
            // closeCursor empties the list, so the first timestamp read afterwards sizes it again,
            // with one entry per column.
            if (lastTimestamps.size() <= size_t(i)) lastTimestamps.resize(outFields.size());
            LastTimestamp& last = lastTimestamps[size_t(i)];
            // The validity test is needed besides the comparison: an all-zero raw value is a real
            // timestamp, midnight of 1858-11-17, and would match an entry not yet filled.
            if (!last.value.isValid() || last.raw.timestamp_date != ts.timestamp_date || last.raw.timestamp_time != ts.timestamp_time) {
                last.value = QDateTime(dateFromIsc(ts.timestamp_date), timeFromIsc(ts.timestamp_time));
                last.raw = ts;
            }
            return last.value;
        }
        case SQL_TEXT: {
            const char* s = reinterpret_cast<const char*>(at);
            // Raw bytes keep the full declared length, because a trailing space may be data there.
            // In text it is the padding of CHAR: "ab" in a five-byte column comes back without its
            // three spaces.
            if (f.raw()) return QByteArray(s, f.length);
            qsizetype n = f.length;
            while (n > 0 && s[n - 1] == ' ') --n;
            return text::decodeWin1250(s, n);
        }
        case SQL_VARYING: {
            // A VARCHAR starts with its length in two bytes, and the characters follow at offset
            // 2; what lies beyond that length is not part of the value.
            const unsigned short n = readAs<unsigned short>(at);
            const char* s = reinterpret_cast<const char*>(at + 2);
            if (f.raw()) return QByteArray(s, n);
            return text::decodeWin1250(s, n);
        }
        case SQL_BLOB: {
            // The message holds just the blob's id, so every call reads the whole contents from
            // the server again; keep the result when it is needed twice.
            const QByteArray bytes = readBlob(readAs<ISC_QUAD>(at));
            if (f.subType == isc_blob_text && !f.raw()) return text::decodeWin1250(bytes);
            return bytes;
        }
        case SQL_BOOLEAN: return readAs<FB_BOOLEAN>(at) != FB_FALSE;
        default: return {};
        }
    }
};

// ---------------------------------------------------------------------------------------------

Statement::Statement(Connection& conn, const QString& sql, ParamMode mode) : d(std::make_unique<Impl>())
{
    d->conn = &conn.impl();
    d->sql = sql;
    if (mode == ParamMode::Named) {
        sql::NamedSql parsed = sql::parseNamedParameters(sql);
        d->sentSql = std::move(parsed.sql);
        d->placeholders = std::move(parsed.placeholders);
    } else {
        // The text goes out unchanged and the placeholder list stays empty, so a colon has no
        // special meaning.
        d->sentSql = sql;
    }
    // Gives each distinct name one slot in order of first use: placeholders A, B, A make the names
    // A, B and the map 0, 1, 0.
    for (const QString& p : d->placeholders) {
        qsizetype k = d->names.indexOf(p);
        if (k < 0) {
            k = d->names.size();
            d->names << p;
        }
        d->nameOfPlaceholder.push_back(static_cast<int>(k));
    }
    d->values.resize(d->names.size());
    d->bound.assign(d->names.size(), 0);
    // Listed with the connection before anything is prepared; the statement reaches the server on
    // its first run.
    d->conn->statements.push_back(d.get());
}

Statement::~Statement() = default;
// A moved-from Statement has no Impl left, so it may only be destroyed or assigned to. Assigning
// to a live one destroys its old Impl, which closes its cursor and frees its handles.
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;

const QString& Statement::sql() const { return d->sql; }

QStringList Statement::parameterNames() const { return d->names; }

// The names are kept in upper case, so the question is answered without regard to case.
bool Statement::hasParameter(const QString& name) const { return d->names.contains(name.toUpper()); }

void Statement::bind(const QString& name, const QVariant& value)
{
    const qsizetype k = d->names.indexOf(name.toUpper());
    if (k < 0) throwLayerError(QStringLiteral("Polecenie SQL nie ma parametru %1.").arg(name));
    // The value is merely stored: its type and range are checked when the statement runs, and an
    // open cursor is not affected.
    d->values[k] = value;
    d->bound[k] = 1;
}

// The index counts distinct names, not placeholders: for A, B, A the index 1 is B and 2 is an
// error.
void Statement::bind(int index, const QVariant& value)
{
    if (index < 0 || index >= int(d->values.size()))
        throwLayerError(QStringLiteral("Polecenie SQL nie ma parametru nr %1.").arg(index));
    d->values[index] = value;
    d->bound[index] = 1;
}

void Statement::bindAll(const QVariantMap& values)
{
    // Earlier values do not survive, so a name missing from the map counts as unset and the next
    // run refuses it.
    clearBindings();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const qsizetype k = d->names.indexOf(it.key().toUpper());
        // Unlike bind, keys that the statement does not use are ignored, so one map can serve
        // several statements.
        if (k < 0) continue;
        d->values[k] = it.value();
        d->bound[k] = 1;
    }
}

void Statement::clearBindings()
{
    std::fill(d->values.begin(), d->values.end(), QVariant());
    std::fill(d->bound.begin(), d->bound.end(), 0);
}

namespace {

// Every parameter is set by the code before the statement runs, to a value or to NULL (a null
// QVariant) by name: one never set since the statement was made or its bindings cleared (also a
// name missing from the map of bindAll) is an error naming it, never a NULL.
void requireBound(const Statement::Impl& d)
{
    for (size_t k = 0; k < d.bound.size(); ++k)
        if (!d.bound[k])
            throwLayerError(QStringLiteral("Polecenie SQL: parametr %1 nie został ustawiony.\n%2").arg(d.names[qsizetype(k)], d.sql.simplified().left(200)));
}

}  // namespace

void Statement::execute()
{
    // Checked before the old cursor is closed, so a forgotten parameter leaves the previous result
    // open.
    requireBound(*d);
    Connection::Impl& cn = d->c();
    d->closeCursor();
    d->affected = -1;
    // Failed statements are traced too: they are what a trace is read for.
    struct TraceGuard {
        SqlTrace* trace;
        const QString& sql;
        QElapsedTimer timer;
        ~TraceGuard()
        {
            if (trace) trace->log(sql, timer.nsecsElapsed() / 1000);
        }
    } guard{cn.trace && cn.trace->isActive() ? cn.trace : nullptr, d->sql, {}};
    // The time covers preparing, filling the parameters and running, but not the fetching of rows;
    // the guard logs it when the method ends, by return or by exception.
    if (guard.trace) guard.timer.start();

    d->prepare();
    // Needs the field descriptions that prepare has just made or kept.
    d->fillInput();
    ITransaction* tra = cn.requireTransaction();
    if (d->hasCursor) {
        IResultSet* rs = d->stmt->openCursor(cn.st(), tra, d->inMeta, d->inBuf.data(), d->outMeta, 0);
        cn.check();
        // Stored after the check, so that closeCursor never meets a pointer from a failed open.
        d->cursor = rs;
    } else {
        const bool outputs = !d->outFields.empty();
        d->stmt->execute(cn.st(), tra, d->inMeta, d->inBuf.data(), outputs ? d->outMeta : nullptr,
                         outputs ? d->outBuf.data() : nullptr);
        cn.check();
        // A statement such as EXECUTE PROCEDURE with outputs has already put its one row into the
        // buffer; next hands it out once, without fetching.
        d->singleRowPending = outputs;
        const ISC_UINT64 n = d->stmt->getAffectedRecords(cn.st());
        // The statement itself has succeeded, so a count that cannot be read is not an error and
        // affected stays -1.
        if (!(cn.status.getState() & IStatus::STATE_ERRORS)) d->affected = static_cast<int>(n);
    }
}

void Statement::executeReadOnlySelect()
{
    requireBound(*d);
    Connection::Impl& cn = d->c();
    d->closeCursor();
    d->affected = -1;
    const auto refuse = [&] {
        throwLayerError(QStringLiteral("Dozwolone jest tylko jedno zapytanie SELECT: %1").arg(d->sql.simplified().left(200)));
    };
    const QStringList first = sql::leadingWords(d->sql, 1);
    // A first test before the server is involved. The first word does not settle it, so the kind
    // the server reports is checked after preparing.
    if (first.isEmpty() || (first[0] != QLatin1String("SELECT") && first[0] != QLatin1String("WITH"))) refuse();
    // A transaction for reading alone: it sees committed data, takes the last committed version of
    // a record that is being changed, and does not wait for locks.
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait,
                                        isc_tpb_read};
    ITransaction* tra = cn.requireAttachment()->startTransaction(cn.st(), sizeof tpb, tpb);
    cn.check();
    // Handed over before anything else can throw, so closeCursor in the handler below ends it. On
    // success it stays open as long as the cursor.
    d->ownTransaction = tra;
    try {
        // Logged before the run with a duration of 0, so the entry is there even if the query is
        // refused or fails.
        if (cn.trace && cn.trace->isActive()) cn.trace->log(d->sql, 0);
        d->prepare(tra);
        const unsigned type = d->stmt->getType(cn.st());
        cn.check();
        // SELECT ... FOR UPDATE and EXECUTE BLOCK report other kinds.
        if (type != isc_info_sql_stmt_select) refuse();
        d->fillInput();
        IResultSet* rs = d->stmt->openCursor(cn.st(), tra, d->inMeta, d->inBuf.data(), d->outMeta, 0);
        cn.check();
        d->cursor = rs;
    } catch (...) {
        d->closeCursor();
        throw;
    }
}

bool Statement::next()
{
    // The row is already in the output buffer. With the flag cleared and no cursor, the following
    // call returns false.
    if (d->singleRowPending) {
        d->singleRowPending = false;
        d->onRow = true;
        return true;
    }
    if (!d->cursor) {
        d->onRow = false;
        return false;
    }
    Connection::Impl& cn = d->c();
    const int r = d->cursor->fetchNext(cn.st(), d->outBuf.data());
    cn.check();
    d->onRow = r == IStatus::RESULT_OK;
    // Closing at the end of the rows also ends the transaction of executeReadOnlySelect, without a
    // call to close. Further calls find no cursor and return false.
    if (!d->onRow) d->closeCursor();
    return d->onRow;
}

// The columns become known when the statement is first prepared; until then the count is 0.
int Statement::columnCount() const { return static_cast<int>(d->columns.size()); }

const ColumnInfo& Statement::column(int i) const { return d->columns.at(i); }

int Statement::columnIndex(const QString& name) const
{
    auto it = d->columnByName.constFind(name);
    // The name is tried as given first, so callers that pass upper case avoid making a converted
    // copy.
    if (it == d->columnByName.cend()) it = d->columnByName.constFind(name.toUpper());
    return it == d->columnByName.cend() ? -1 : *it;
}

QVariant Statement::value(int i) const
{
    if (i < 0 || i >= columnCount()) throwLayerError(QStringLiteral("Brak kolumny nr %1 w wyniku zapytania.").arg(i));
    // The buffer holds meaningful values only after next has returned true; at the end of the rows
    // this throws.
    if (!d->onRow) throwLayerError(QStringLiteral("Zapytanie nie jest ustawione na wierszu."));
    return d->decode(i);
}

const unsigned char* Statement::Impl::valueAt(int i, ReadAs kind) const
{
    if (i < 0 || i >= int(outFields.size())) throwLayerError(QStringLiteral("Brak kolumny nr %1 w wyniku zapytania.").arg(i));
    if (!onRow) throwLayerError(QStringLiteral("Zapytanie nie jest ustawione na wierszu."));
    const Field& f = outFields[size_t(i)];
    bool fits = false;
    switch (f.type) {
    case SQL_SHORT:
    case SQL_LONG:
    // Integer reading refuses a column with decimals, since 12.50 is stored as 1250 and would come
    // out a hundred times too large; as a double it is scaled properly. Dates, blobs and booleans
    // fit no kind and need value.
    case SQL_INT64: fits = kind == ReadAs::Double || (kind == ReadAs::Integer && f.scale == 0); break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: fits = kind == ReadAs::Double; break;
    case SQL_TEXT:
    case SQL_VARYING: fits = kind == ReadAs::Text; break;
    default: break;
    }
    if (!fits) {
        // Indexed by ReadAs, so the order must follow that enum.
        static const char* const names[] = {"liczba całkowita", "liczba", "tekst"};
        throwLayerError(QStringLiteral("Kolumny %1 nie można odczytać jako: %2.").arg(columns[size_t(i)].name, QString::fromUtf8(names[int(kind)])));
    }
    const unsigned char* buf = outBuf.data();
    return readAs<short>(buf + f.nullOffset) ? nullptr : buf + f.offset;
}

bool Statement::isNull(int i) const
{
    if (i < 0 || i >= columnCount()) throwLayerError(QStringLiteral("Brak kolumny nr %1 w wyniku zapytania.").arg(i));
    if (!d->onRow) throwLayerError(QStringLiteral("Zapytanie nie jest ustawione na wierszu."));
    // Needs no check of the column's type, so it also serves columns that the typed readers
    // refuse.
    return readAs<short>(d->outBuf.data() + d->outFields[size_t(i)].nullOffset) != 0;
}

qint64 Statement::intValue(int i) const
{
    const unsigned char* at = d->valueAt(i, Impl::ReadAs::Integer);
    // A null reads as 0; call isNull where the two must be told apart.
    if (!at) return 0;
    switch (d->outFields[size_t(i)].type) {
    case SQL_SHORT: return readAs<short>(at);
    case SQL_LONG: return readAs<ISC_LONG>(at);
    // Only SQL_INT64 is left here, because valueAt has refused every other type.
    default: return readAs<ISC_INT64>(at);
    }
}

double Statement::doubleValue(int i) const
{
    const unsigned char* at = d->valueAt(i, Impl::ReadAs::Double);
    if (!at) return 0;
    const Field& f = d->outFields[size_t(i)];
    std::int64_t scaled = 0;
    switch (f.type) {
    case SQL_FLOAT: return readAs<float>(at);
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return readAs<double>(at);
    case SQL_SHORT: scaled = readAs<short>(at); break;
    case SQL_LONG: scaled = readAs<ISC_LONG>(at); break;
    default: scaled = readAs<ISC_INT64>(at); break;
    }
    // Scaled integers go through Decimal: 1250 with scale -2 gives 12.5.
    return f.scale < 0 ? Decimal(scaled, -f.scale).toDouble() : double(scaled);
}

QByteArrayView Statement::textBytes(int i) const
{
    const unsigned char* at = d->valueAt(i, Impl::ReadAs::Text);
    // A null gives a view without data, while an empty VARCHAR gives an empty view that still
    // points into the row.
    if (!at) return {};
    const Field& f = d->outFields[size_t(i)];
    // The view points into the output buffer and copies nothing, so it holds until the next fetch
    // or run. The bytes are as stored, not decoded.
    if (f.type == SQL_VARYING) return QByteArrayView(reinterpret_cast<const char*>(at + 2), readAs<unsigned short>(at));
    const char* s = reinterpret_cast<const char*>(at);
    qsizetype n = f.length;
    // Trims CHAR padding exactly as decode does, so both ways of reading agree on where the text
    // ends.
    if (!f.raw())
        while (n > 0 && s[n - 1] == ' ') --n;
    return QByteArrayView(s, n);
}

QVariant Statement::value(const QString& name) const
{
    const int i = columnIndex(name);
    if (i < 0) throwLayerError(QStringLiteral("Brak kolumny %1 w wyniku zapytania.").arg(name));
    return value(i);
}

// Stays -1 for a statement that opened a cursor, for one not yet run and when the count could not
// be read.
int Statement::rowsAffected() const { return d->affected; }

// True for anything that returns columns, so a procedure with outputs counts too; before the first
// prepare it is false.
bool Statement::isSelect() const { return !d->outFields.empty(); }

// Ends the result but keeps the prepared statement and the bound values, so execute can run it
// again.
void Statement::close() { d->closeCursor(); }

}  // namespace tarvo::db
