#pragma once
// The yardstick side of every benchmark: the bare client (firebird/Interface.h, not our database
// layer) with one prepared statement and its own input and output messages; the answer of each
// side reduced to one digest so that a benchmark can check both sides produced the same rows; and
// the two sides timed in turns inside each iteration, reported as medians with each side's own
// peak memory.
//
// Parameters given by name are looked up without regard to case, and a parameter that finds no
// value is an error: a yardstick that binds NULL does less work than the side it measures.

#include "platform/data/DataSet.h"
#include "platform/db/ConnectionImpl.h"
#include "platform/db/Decimal.h"
#include "platform/db/SqlLexer.h"
#include "platform/text/Win1250.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvo::bench {

// Fails the benchmark program loudly: a yardstick that cannot be set up measures nothing.
[[noreturn]] inline void BareFailure(const QString& text) { throw std::runtime_error(text.toStdString()); }

// A prepared statement of the bare client with its input and output buffers. The input's null
// flags start cleared (every parameter set); markers are filled by position, or by name when the
// statement was given with :NAME parameters.
class BareStatement {
public:
    // The text with ? markers as it stands.
    BareStatement(db::Connection::Impl& conn, Firebird::ITransaction* tra, const char* sql) : c(conn) { prepare(tra, sql); }
    // The text with :NAME parameters, the names turned into markers as our layer turns them.
    BareStatement(db::Connection::Impl& conn, Firebird::ITransaction* tra, const QString& namedSql) : c(conn)
    {
        const db::sql::NamedSql parsed = db::sql::parseNamedParameters(namedSql);
        names_ = parsed.placeholders;
        prepare(tra, parsed.sql.toStdString().c_str());
    }
    ~BareStatement()
    {
        in->release();
        out->release();
        stmt->free(c.st());
    }
    BareStatement(const BareStatement&) = delete;
    BareStatement& operator=(const BareStatement&) = delete;

    db::Connection::Impl& c;
    Firebird::IStatement* stmt = nullptr;
    Firebird::IMessageMetadata* in = nullptr;
    Firebird::IMessageMetadata* out = nullptr;
    std::vector<unsigned char> inBuf, outBuf;

    Firebird::IStatement* statement() const { return stmt; }
    Firebird::IMessageMetadata* output() const { return out; }
    unsigned char* buffer() { return inBuf.data(); }
    unsigned inCount() const { return unsigned(inOffsets_.size()); }
    unsigned outCount() const { return unsigned(outOffsets_.size()); }
    unsigned inOffset(unsigned i) const { return inOffsets_[i]; }
    unsigned inNull(unsigned i) const { return inNulls_[i]; }
    unsigned outOffset(unsigned i) const { return outOffsets_[i]; }
    unsigned outNull(unsigned i) const { return outNulls_[i]; }
    unsigned inType(unsigned i) const { return in->getType(c.st(), i) & ~1u; }
    unsigned outType(unsigned i) const { return out->getType(c.st(), i) & ~1u; }

    void setInt(unsigned i, int v) { put(i, &v, sizeof v); }
    void setDouble(unsigned i, double v) { put(i, &v, sizeof v); }
    void setNull(unsigned i) { *reinterpret_cast<short*>(&inBuf[inNulls_[i]]) = -1; }
    // A CHAR(n) parameter, padded with blanks.
    void setChar(unsigned i, const QByteArray& v)
    {
        const unsigned n = in->getLength(c.st(), i);
        unsigned char* at = &inBuf[inOffsets_[i]];
        std::memset(at, ' ', n);
        std::memcpy(at, v.constData(), std::min<size_t>(size_t(v.size()), n));
        *reinterpret_cast<short*>(&inBuf[inNulls_[i]]) = 0;
    }
    // Any parameter from a value, converted by the parameter's own type.
    void set(unsigned i, const QVariant& v);
    // Every :NAME parameter from the map, the names compared without regard to case. A name with
    // no key in the map throws: NULL is bound only where the map holds a null value.
    void bindAll(const QVariantMap& values);

    // Opens the cursor with the bound input, calls row(buffer) for each row, closes it; the row count.
    template <typename F>
    qint64 fetch(Firebird::ITransaction* tra, F&& row)
    {
        Firebird::IResultSet* rs = open(tra);
        qint64 rows = 0;
        while (rs->fetchNext(c.st(), outBuf.data()) == Firebird::IStatus::RESULT_OK) {
            row(static_cast<const unsigned char*>(outBuf.data()));
            ++rows;
        }
        c.check();
        rs->close(c.st());
        c.check();
        return rows;
    }
    Firebird::IResultSet* open(Firebird::ITransaction* tra)
    {
        Firebird::IResultSet* rs = stmt->openCursor(c.st(), tra, in, inBuf.data(), out, 0);
        c.check();
        return rs;
    }
    // Executes with its own input; a singleton result (RETURNING) lands in the output buffer.
    void run(Firebird::ITransaction* tra)
    {
        stmt->execute(c.st(), tra, in, inBuf.data(), out, outBuf.data());
        c.check();
    }
    // Executes with a message of another layout (the row of a cursor): the server converts it.
    void run(Firebird::ITransaction* tra, Firebird::IMessageMetadata* meta, const unsigned char* message)
    {
        stmt->execute(c.st(), tra, meta, const_cast<unsigned char*>(message), nullptr, nullptr);
        c.check();
    }
    void execute(Firebird::ITransaction* tra) { run(tra); }

    // Fetches every row into one block, as a dataset holds its rows; the row count. The answer
    // is taken from the block afterwards, outside the time measured.
    qint64 fetchRows(Firebird::ITransaction* tra, std::vector<unsigned char>& rows)
    {
        rows.clear();
        const size_t length = outBuf.size();
        return fetch(tra, [&](const unsigned char* row) { rows.insert(rows.end(), row, row + length); });
    }
    // The names of the output columns (their aliases), as a dataset names its fields.
    QStringList columnNames() const
    {
        QStringList names;
        for (unsigned i = 0; i < outCount(); ++i) names << QString::fromUtf8(out->getAlias(c.st(), i));
        return names;
    }
    int outInt(unsigned i) const { return *reinterpret_cast<const int*>(&outBuf[outOffsets_[i]]); }
    double outDouble(unsigned i) const { return *reinterpret_cast<const double*>(&outBuf[outOffsets_[i]]); }
    // Column i of a fetched row read in place, without a QVariant: whether it is NULL, an integer
    // column's value (unscaled), a DOUBLE PRECISION column's value, a text column's bytes in the
    // database's character set (CHAR without its trailing blanks, VARCHAR as stored).
    bool isNull(const unsigned char* row, unsigned i) const { return *reinterpret_cast<const short*>(row + outNulls_[i]) != 0; }
    qint64 integer(const unsigned char* row, unsigned i) const
    {
        const unsigned char* at = row + outOffsets_[i];
        switch (outTypes_[i]) {
        case SQL_SHORT: return *reinterpret_cast<const short*>(at);
        case SQL_LONG: return *reinterpret_cast<const ISC_LONG*>(at);
        case SQL_INT64: return *reinterpret_cast<const ISC_INT64*>(at);
        default: BareFailure(QStringLiteral("column %1 is not an integer").arg(i));
        }
    }
    double real(const unsigned char* row, unsigned i) const
    {
        if (outTypes_[i] != SQL_DOUBLE) BareFailure(QStringLiteral("column %1 is not DOUBLE PRECISION").arg(i));
        return *reinterpret_cast<const double*>(row + outOffsets_[i]);
    }
    QByteArrayView text(const unsigned char* row, unsigned i) const
    {
        const char* at = reinterpret_cast<const char*>(row + outOffsets_[i]);
        if (outTypes_[i] == SQL_VARYING) return QByteArrayView(at + 2, *reinterpret_cast<const short*>(at));
        if (outTypes_[i] != SQL_TEXT) BareFailure(QStringLiteral("column %1 is not a text").arg(i));
        qsizetype n = outLengths_[i];
        while (n > 0 && at[n - 1] == ' ') --n;
        return QByteArrayView(at, n);
    }
    // Column i of a fetched row decoded as our layer would give it (texts from Windows-1250,
    // scaled numbers as doubles, dates as dates, NULL as a null value).
    QVariant value(const unsigned char* row, unsigned i) const;

private:
    void prepare(Firebird::ITransaction* tra, const char* sql)
    {
        stmt = c.attachment->prepare(c.st(), tra, 0, sql, 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        c.check();
        in = stmt->getInputMetadata(c.st());
        c.check();
        out = stmt->getOutputMetadata(c.st());
        c.check();
        inBuf.assign(in->getMessageLength(c.st()) + 8, 0);
        outBuf.assign(out->getMessageLength(c.st()) + 8, 0);
        for (unsigned i = 0, n = in->getCount(c.st()); i < n; ++i) {
            inOffsets_.push_back(in->getOffset(c.st(), i));
            inNulls_.push_back(in->getNullOffset(c.st(), i));
        }
        for (unsigned i = 0, n = out->getCount(c.st()); i < n; ++i) {
            outOffsets_.push_back(out->getOffset(c.st(), i));
            outNulls_.push_back(out->getNullOffset(c.st(), i));
            outScales_.push_back(out->getScale(c.st(), i));
            outTypes_.push_back(out->getType(c.st(), i) & ~1u);
            outLengths_.push_back(out->getLength(c.st(), i));
        }
    }
    void put(unsigned i, const void* v, size_t n)
    {
        std::memcpy(&inBuf[inOffsets_[i]], v, n);
        *reinterpret_cast<short*>(&inBuf[inNulls_[i]]) = 0;
    }

    QStringList names_;
    std::vector<unsigned> inOffsets_, inNulls_, outOffsets_, outNulls_, outTypes_, outLengths_;
    std::vector<int> outScales_;
};

inline void BareStatement::set(unsigned i, const QVariant& v)
{
    if (v.isNull()) {
        setNull(i);
        return;
    }
    unsigned char* at = &inBuf[inOffsets_[i]];
    const int scale = in->getScale(c.st(), i);
    const double scaled = std::pow(10.0, -scale);
    switch (inType(i)) {
    case SQL_SHORT: {
        const short n = scale ? short(std::llround(v.toDouble() * scaled)) : short(v.toInt());
        std::memcpy(at, &n, sizeof n);
        break;
    }
    case SQL_LONG: {
        const ISC_LONG n = scale ? ISC_LONG(std::llround(v.toDouble() * scaled)) : v.toInt();
        std::memcpy(at, &n, sizeof n);
        break;
    }
    case SQL_INT64: {
        const ISC_INT64 n = scale ? ISC_INT64(std::llround(v.toDouble() * scaled)) : v.toLongLong();
        std::memcpy(at, &n, sizeof n);
        break;
    }
    case SQL_DOUBLE: {
        const double d = v.userType() == qMetaTypeId<Decimal>() ? v.value<Decimal>().toDouble() : v.toDouble();
        std::memcpy(at, &d, sizeof d);
        break;
    }
    case SQL_FLOAT: {
        const float f = float(v.toDouble());
        std::memcpy(at, &f, sizeof f);
        break;
    }
    case SQL_TYPE_DATE: {
        const QDate d = v.toDate();
        const ISC_DATE date = c.util->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
        std::memcpy(at, &date, sizeof date);
        break;
    }
    case SQL_TIMESTAMP: {
        // A date alone stands for its midnight.
        const QDateTime dt = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
        const QTime t = dt.time();
        ISC_TIMESTAMP ts;
        ts.timestamp_date = c.util->encodeDate(unsigned(dt.date().year()), unsigned(dt.date().month()), unsigned(dt.date().day()));
        ts.timestamp_time = c.util->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()), unsigned(t.msec()) * 10);
        std::memcpy(at, &ts, sizeof ts);
        break;
    }
    case SQL_VARYING: {
        const QByteArray t = text::encodeWin1250Lossy(v.toString()).left(int(in->getLength(c.st(), i)));
        const short n = short(t.size());
        std::memcpy(at, &n, sizeof n);
        std::memcpy(at + 2, t.constData(), size_t(n));
        break;
    }
    case SQL_TEXT: setChar(i, text::encodeWin1250Lossy(v.toString())); return;
    default: BareFailure(QStringLiteral("the bare client has no conversion for parameter %1 of type %2").arg(i).arg(inType(i)));
    }
    *reinterpret_cast<short*>(&inBuf[inNulls_[i]]) = 0;
}

inline void BareStatement::bindAll(const QVariantMap& values)
{
    QHash<QString, QVariant> byName;
    for (auto it = values.cbegin(); it != values.cend(); ++it) byName.insert(it.key().toUpper(), it.value());
    for (int i = 0; i < names_.size(); ++i) {
        const auto found = byName.constFind(names_[i].toUpper());
        if (found == byName.cend()) BareFailure(QStringLiteral("the yardstick has no value for the parameter :%1").arg(names_[i]));
        set(unsigned(i), *found);
    }
}

inline QVariant BareStatement::value(const unsigned char* row, unsigned i) const
{
    if (*reinterpret_cast<const short*>(row + outNulls_[i])) return {};
    const unsigned char* at = row + outOffsets_[i];
    const int scale = outScales_[i];
    const auto scaled = [scale](qint64 n) { return scale ? QVariant(double(n) * std::pow(10.0, scale)) : QVariant(n); };
    switch (outType(i)) {
    case SQL_SHORT: return scaled(*reinterpret_cast<const short*>(at));
    case SQL_LONG: return scaled(*reinterpret_cast<const ISC_LONG*>(at));
    case SQL_INT64: return scaled(*reinterpret_cast<const ISC_INT64*>(at));
    case SQL_DOUBLE: return *reinterpret_cast<const double*>(at);
    case SQL_FLOAT: return double(*reinterpret_cast<const float*>(at));
    case SQL_TYPE_DATE: {
        unsigned y = 0, m = 0, d = 0;
        c.util->decodeDate(*reinterpret_cast<const ISC_DATE*>(at), &y, &m, &d);
        return QDate(int(y), int(m), int(d));
    }
    case SQL_TIMESTAMP: {
        const ISC_TIMESTAMP ts = *reinterpret_cast<const ISC_TIMESTAMP*>(at);
        unsigned y = 0, m = 0, d = 0, h = 0, mi = 0, sec = 0, frac = 0;
        c.util->decodeDate(ts.timestamp_date, &y, &m, &d);
        c.util->decodeTime(ts.timestamp_time, &h, &mi, &sec, &frac);
        return QDateTime(QDate(int(y), int(m), int(d)), QTime(int(h), int(mi), int(sec), int(frac / 10)));
    }
    case SQL_VARYING: {
        const short n = *reinterpret_cast<const short*>(at);
        return text::decodeWin1250(reinterpret_cast<const char*>(at + 2), n);
    }
    case SQL_TEXT: return text::decodeWin1250(reinterpret_cast<const char*>(at), out->getLength(c.st(), i));
    default: return QByteArray(reinterpret_cast<const char*>(at), int(out->getLength(c.st(), i)));
    }
}

// The bytes of a blob column of a fetched row, read in `tra` (empty for NULL).
inline QByteArray ReadBareBlob(const BareStatement& st, Firebird::ITransaction* tra, const unsigned char* row, unsigned col)
{
    QByteArray out;
    if (st.isNull(row, col)) return out;
    ISC_QUAD id = *reinterpret_cast<const ISC_QUAD*>(row + st.outOffset(col));
    Firebird::IBlob* blob = st.c.attachment->openBlob(st.c.st(), tra, &id, 0, nullptr);
    st.c.check();
    char chunk[16384];
    for (;;) {
        unsigned got = 0;
        const int r = blob->getSegment(st.c.st(), sizeof chunk, chunk, &got);
        if (r != Firebird::IStatus::RESULT_OK && r != Firebird::IStatus::RESULT_SEGMENT) break;
        out.append(chunk, got);
    }
    blob->close(st.c.st());
    st.c.check();
    return out;
}

// One column of an output row copied into an input parameter of the same type; a VARCHAR value
// takes its two-byte length with it.
inline void copyColumn(BareStatement& from, const unsigned char* row, unsigned col, BareStatement& to, unsigned param)
{
    const unsigned type = from.outType(col);
    if (type != to.inType(param)) BareFailure(QStringLiteral("copyColumn: column %1 and parameter %2 differ in type").arg(col).arg(param));
    const unsigned length = from.out->getLength(from.c.st(), col) + (type == SQL_VARYING ? 2 : 0);
    std::memcpy(&to.inBuf[to.inOffset(param)], row + from.outOffset(col), length);
    std::memcpy(&to.inBuf[to.inNull(param)], row + from.outNull(col), 2);
}

// A cursor over a statement prepared elsewhere, read row by row into one message buffer.
class BareCursor {
public:
    BareCursor(db::Connection::Impl& c, Firebird::IStatement* statement, Firebird::IMessageMetadata* meta)
        : c_(c), statement_(statement), meta_(meta)
    {
        const unsigned length = meta->getMessageLength(c.st());
        c.check();
        words_.reset(new std::uint64_t[length / 8 + 1]);
    }
    unsigned char* buffer() const { return reinterpret_cast<unsigned char*>(words_.get()); }

    // Opens the cursor in `tra`, calls row(buffer) for each row, closes it; gives the row count.
    template <typename F>
    int fetchAll(Firebird::ITransaction* tra, F&& row, Firebird::IMessageMetadata* inMeta = nullptr, void* input = nullptr)
    {
        Firebird::IResultSet* rs = statement_->openCursor(c_.st(), tra, inMeta, input, meta_, 0);
        c_.check();
        int rows = 0;
        while (rs->fetchNext(c_.st(), buffer()) == Firebird::IStatus::RESULT_OK) {
            row(static_cast<const unsigned char*>(buffer()));
            ++rows;
        }
        c_.check();
        rs->close(c_.st());
        c_.check();
        return rows;
    }

private:
    db::Connection::Impl& c_;
    Firebird::IStatement* statement_;
    Firebird::IMessageMetadata* meta_;
    std::unique_ptr<std::uint64_t[]> words_;
};

// The rows of an answer as one order-free digest: the row count and the sum of a hash of each
// row's values (numbers to the cent, texts without trailing blanks, dates by day, NULL apart).
struct Answer {
    qint64 rows = 0;
    quint64 sum = 0;
    quint64 row = 1469598103934665603ull;

    void add(const QVariant& v)
    {
        QByteArray key;
        if (v.isNull()) key = QByteArrayLiteral("\x01null");
        else if (v.userType() == qMetaTypeId<Decimal>()) key = QByteArray::number(std::llround(v.value<Decimal>().toDouble() * 100));
        else if (v.typeId() == QMetaType::QDate) key = "d" + QByteArray::number(v.toDate().toJulianDay());
        else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float || v.typeId() == QMetaType::Int ||
                 v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Short || v.typeId() == QMetaType::UInt)
            key = QByteArray::number(std::llround(v.toDouble() * 100));
        else {
            QString t = v.toString();
            while (t.endsWith(QLatin1Char(' '))) t.chop(1);
            key = "s" + t.toUtf8();
        }
        for (char ch : key + '\x1f') row = (row ^ quint64(uchar(ch))) * 1099511628211ull;
    }
    void endRow()
    {
        sum += row * 0x9E3779B97F4A7C15ull + (row >> 29);
        row = 1469598103934665603ull;
        ++rows;
    }
    bool operator==(const Answer& o) const { return rows == o.rows && sum == o.sum; }
    bool operator!=(const Answer& o) const { return !(*this == o); }
};

// The rows a statement fetched into one block (fetchRows), all columns.
inline Answer AnswerOf(const BareStatement& st, const std::vector<unsigned char>& rows)
{
    Answer a;
    const size_t length = st.outBuf.size();
    for (size_t at = 0; at + length <= rows.size(); at += length) {
        for (unsigned i = 0; i < st.outCount(); ++i) a.add(st.value(rows.data() + at, i));
        a.endRow();
    }
    return a;
}

// Every row of an open dataset, its data fields (not calculated or looked up) in their order.
inline Answer AnswerOf(const data::DataSet& ds, Answer a = {})
{
    std::vector<int> columns;
    for (int f = 0; f < ds.FieldCount(); ++f)
        if (ds.FieldAt(f).Kind() == data::FieldKind::Data) columns.push_back(f);
    for (int r = 0; r < ds.RecordCount(); ++r) {
        for (int f : columns) a.add(ds.ValueAt(r, f));
        a.endRow();
    }
    return a;
}

// Every row of an open dataset, the named fields in the order given (a table that holds more than
// the statement it mirrors).
inline Answer AnswerOf(const data::DataSet& ds, const QStringList& fields)
{
    std::vector<int> columns;
    for (const QString& f : fields) columns.push_back(ds.FieldByName(f).Index());
    Answer a;
    for (int r = 0; r < ds.RecordCount(); ++r) {
        for (int f : columns) a.add(ds.ValueAt(r, f));
        a.endRow();
    }
    return a;
}

// Every row of a dataset whatever its filter shows (the filter lifted for the count).
inline Answer AnswerOfAllRows(data::DataSet& ds)
{
    const bool filtered = ds.Filtered();
    if (filtered) ds.SetFiltered(false);
    const Answer a = AnswerOf(ds);
    if (filtered) ds.SetFiltered(true);
    return a;
}

// Every row a dataset holds, whatever its filter and its master's range show: a detail that
// follows its master by fields shows the master's current rows only, so it is let go of its
// master first. For the check after the last run: the dataset keeps no master.
inline Answer AnswerOfEveryRow(data::DataSet& ds)
{
    if (ds.MasterSource()) ds.SetMasterSource(nullptr, QString(), QString());
    return AnswerOfAllRows(ds);
}

// The same by the named fields in the order given (a dataset whose fields are declared in an
// order of their own, or that holds more than its statement gives).
inline Answer AnswerOfEveryRow(data::DataSet& ds, const QStringList& fields)
{
    if (ds.MasterSource()) ds.SetMasterSource(nullptr, QString(), QString());
    const bool filtered = ds.Filtered();
    if (filtered) ds.SetFiltered(false);
    const Answer a = AnswerOf(ds, fields);
    if (filtered) ds.SetFiltered(true);
    return a;
}

// Combines answers of several statements in their order.
inline Answer operator+(Answer a, const Answer& b)
{
    a.sum = a.sum * 31 + b.sum;
    a.rows += b.rows;
    return a;
}

// Stops the benchmark when the two sides disagree: a ratio over different answers means nothing.
inline bool SameAnswer(benchmark::State& state, const Answer& ours, const Answer& bare, const char* what = "the answers")
{
    if (ours == bare) return true;
    state.SkipWithError((QStringLiteral("%1 differ: ours %2 rows, the yardstick %3 rows").arg(QLatin1String(what)).arg(ours.rows).arg(bare.rows))
                            .toStdString()
                            .c_str());
    return false;
}

// The two sides of one iteration run in turns (the first side alternates), each timed; the
// counters give the medians of the two times and of their ratio in the same iteration, and each
// side's own peak: before each side the allocator gives back what it can and the process's
// high-water mark is reset to what it holds then, so that the mark read right after the side is
// that side's (what the process held before it, a window opened in the setup, included for both
// alike; a warm-up run or the other side's rows no longer count).
class Turns {
public:
    // Runs both sides once, in this iteration's order; each side's `after` (reading back what it
    // wrote, undoing it) runs untimed right after it.
    void run(const std::function<void()>& ours, const std::function<void()>& bare, const std::function<void()>& afterOurs = {},
             const std::function<void()>& afterBare = {})
    {
        double o = 0, b = 0;
        const auto oursSide = [&] {
            const qint64 held = ResetPeak();
            if (ours_.empty() && !growthName_.empty()) heldBeforeKb_ = held;
            o = timed(ours);
            const qint64 peak = PeakResidentKb();
            if (ours_.empty()) firstOursPeakKb_ = peak;
            oursPeakKb_ = std::max(oursPeakKb_, peak);
            if (afterOurs) afterOurs();
        };
        const auto bareSide = [&] {
            ResetPeak();
            b = timed(bare);
            barePeakKb_ = std::max(barePeakKb_, PeakResidentKb());
            if (afterBare) afterBare();
        };
        if (oursFirst()) {
            oursSide();
            bareSide();
        } else {
            bareSide();
            oursSide();
        }
        add(o, b);
    }
    void add(double ours, double bare)
    {
        ours_.push_back(ours);
        bare_.push_back(bare);
        ratio_.push_back(bare > 0 ? ours / bare : 0);
    }
    // Each side's peak for benchmarks that time the sides themselves and add() them (kB).
    void addPeaks(qint64 oursKb, qint64 bareKb)
    {
        oursPeakKb_ = std::max(oursPeakKb_, oursKb);
        barePeakKb_ = std::max(barePeakKb_, bareKb);
    }
    // The allocator's freed memory given back and the high-water mark reset to what the process
    // holds now (kB, 0 where the system does not let it be reset).
    static qint64 ResetPeak()
    {
        malloc_trim(0);
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) return 0;
        clear.close();
        return StatusKb("VmRSS:");
    }
    // Whether our side goes first in the next iteration (for benchmarks that time the sides
    // themselves and add() them).
    bool oursFirst() const { return ours_.size() % 2 == 0; }
    // Also measures our side's first run apart from what the process held before it (a window
    // opened in the setup): `<name>_held_before_mb` (resident after the freed heap is given back),
    // `<name>_peak_mb` (the high-water mark reset just before our side, read right after it) and
    // `<name>_growth_mb` (the difference).
    void measureGrowth(std::string name) { growthName_ = std::move(name); }
    bool empty() const { return ours_.empty(); }
    double oursMedian() const { return median(ours_); }
    double bareMedian() const { return median(bare_); }
    double ratio() const { return median(ratio_); }
    // ours_ms, bare_ms and vs_bare (medians); `prefix` names a pair when a benchmark has several.
    void report(benchmark::State& state, const std::string& prefix = {}) const
    {
        if (empty()) return;
        state.counters[prefix + "ours_ms"] = median(ours_) * 1e3;
        state.counters[prefix + "bare_ms"] = median(bare_) * 1e3;
        state.counters[prefix + "vs_bare"] = ratio();
        if (oursPeakKb_ > 0) state.counters[prefix + "ours_peak_mb"] = double(oursPeakKb_) / 1024.0;
        if (barePeakKb_ > 0) state.counters[prefix + "bare_peak_mb"] = double(barePeakKb_) / 1024.0;
        if (heldBeforeKb_ > 0) {
            state.counters[prefix + growthName_ + "_held_before_mb"] = double(heldBeforeKb_) / 1024.0;
            state.counters[prefix + growthName_ + "_peak_mb"] = double(firstOursPeakKb_) / 1024.0;
            state.counters[prefix + growthName_ + "_growth_mb"] = double(firstOursPeakKb_ - heldBeforeKb_) / 1024.0;
        }
    }
    // The process's peak resident memory so far (VmHWM), in kB; 0 where the system does not tell.
    static qint64 PeakResidentKb() { return StatusKb("VmHWM:"); }
    // A figure of /proc/self/status given in kB (`key` with its colon); 0 where the system does not tell.
    static qint64 StatusKb(const char* key)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return 0;
        const qsizetype length = qsizetype(std::strlen(key));
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(key)) return line.mid(length).trimmed().split(' ').value(0).toLongLong();
        return 0;
    }
    // The process's resident memory now (VmRSS), in kB, after the allocator has given back what it
    // can: what the process holds, not what it once needed; 0 where the system does not tell.
    static qint64 HeldResidentKb()
    {
        malloc_trim(0);
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        return 0;
    }
    static double timed(const std::function<void()>& f)
    {
        QElapsedTimer t;
        t.start();
        f();
        return double(t.nsecsElapsed()) / 1e9;
    }

private:
    static double median(std::vector<double> v)
    {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    std::vector<double> ours_, bare_, ratio_;
    // Each side's highest high-water mark over its runs, the mark reset before each
    // (ours_peak_mb, bare_peak_mb), and our side's after its first run (the growth figures).
    qint64 oursPeakKb_ = 0, barePeakKb_ = 0, firstOursPeakKb_ = 0;
    std::string growthName_;
    qint64 heldBeforeKb_ = 0;
};

}  // namespace tarvo::bench
