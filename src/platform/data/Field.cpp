/*
 * Converts loose variants to the type a field stores, orders them, and reads and writes a data
 * set's current cell as plain C++ types. A Field keeps its definition and its column index but no
 * value: its accessors go through ds_, whose state, active row and packed rows decide where the
 * cell comes from. Typed getters fetch the cell, turn null into a neutral result and convert the
 * rest with toFieldValue, which reports input it can't read as DataError. AsFloat and AsDecimal
 * take a shorter way that avoids copying a variant where the row allows it.
 */
#include "platform/data/Field.h"

#include "platform/data/DataSet.h"
#include "platform/data/NumberFormat.h"
#include "platform/data/PackedRows.h"
#include "platform/db/DecimalRange.h"

#include <cmath>

namespace tarvo::data {

namespace {

// Builds only the text; the caller throws it. Numeric types leave the value out of the message,
// the others quote it as QVariant::toString gives it.
QString badValue(const QVariant& v, FieldType type)
{
    // Letters in an amount (or any number) are told in the one way every amount editor tells them.
    switch (type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::Decimal: return QStringLiteral("Wpisana wartość nie jest liczbą.");
    default: return QStringLiteral("Wartość \"%1\" nie pasuje do typu pola.").arg(v.toString());
    }
}

}  // namespace

FieldDef FieldDef::data(QString name, FieldType type, int size, bool required)
{
    FieldDef d;
    d.name = std::move(name);
    d.type = type;
    d.size = size;
    d.required = required;
    return d;
}

// Starts from data() without naming required, so that flag keeps the default of the declaration;
// kind and readOnly are set afterwards.
FieldDef FieldDef::calculated(QString name, FieldType type, int size)
{
    FieldDef d = data(std::move(name), type, size);
    d.kind = FieldKind::Calculated;
    d.readOnly = true;
    return d;
}

// The data set pointer is stored as given, with no ownership taken, and the key and result names
// are stored as text without being looked up here.
FieldDef FieldDef::lookup(QString name, FieldType type, int size, DataSet* lookupDataSet,
                          QString keyFields, QString lookupKeyFields, QString lookupResultField)
{
    FieldDef d = data(std::move(name), type, size);
    d.kind = FieldKind::Lookup;
    d.readOnly = true;
    d.lookupDataSet = lookupDataSet;
    d.keyFields = std::move(keyFields);
    d.lookupKeyFields = std::move(lookupKeyFields);
    d.lookupResultField = std::move(lookupResultField);
    return d;
}

// Copying form of the conversion. Types that already fit are returned first, text goes through a
// parser, and the rest relies on QVariant's own conversion with its result tested where a failure
// must be told.
QVariant toFieldValue(FieldType type, const QVariant& value, int scale)
{
    // Whatever isNullValue counts as null leaves as an invalid QVariant for every type, so the
    // cases below work on a real value.
    if (isNullValue(value)) return QVariant();
    const int id = typeIdOf(value);
    const bool isDecimal = id == qMetaTypeId<tarvo::Decimal>();
    const bool isText = id == QMetaType::QString;
    bool ok = true;
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        if (isText) return value;
        if (isDecimal) return value.value<tarvo::Decimal>().toDouble();
        if (id == QMetaType::QByteArray) return QString::fromUtf8(value.toByteArray());
        return value.toString();
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::LargeInt: {
        qint64 v = 0;
        // The usual inputs read straight, without the general conversion.
        if (id == QMetaType::Int) {
            // An int already fits the 32-bit types and goes back untouched; for LargeInt it is
            // widened, so that the variant returned holds a qint64.
            if (type != FieldType::LargeInt) return value;
            v = *static_cast<const int*>(value.constData());
        } else if (id == QMetaType::LongLong) {
            v = *static_cast<const qint64*>(value.constData());
        } else if (isDecimal) {
            // At scale 0 the units are the whole number itself: 12.00 has 1200 units at scale 2
            // and 12 at scale 0.
            v = value.value<tarvo::Decimal>().rescaled(0).units();
        } else if (isText) {
            const auto d = tarvo::Decimal::parse(value.toString(), 0);
            if (!d) throw DataError(badValue(value, type));
            v = d->units();
        } else {
            v = value.toLongLong(&ok);
            if (!ok) throw DataError(badValue(value, type));
        }
        if (type == FieldType::LargeInt) return v;
        return int(v);
    }
    case FieldType::Float: {
        if (id == QMetaType::Double) return value;
        if (isDecimal) return value.value<tarvo::Decimal>().toDouble();
        if (isText) {
            // Text for a Float goes through the parser used for amounts, so both accept the same
            // notation; only then does it become a double.
            const auto d = tarvo::Decimal::parse(value.toString(), 8);
            if (!d) throw DataError(badValue(value, type));
            return d->toDouble();
        }
        const double v = value.toDouble(&ok);
        if (!ok) throw DataError(badValue(value, type));
        return v;
    }
    case FieldType::Decimal: {
        if (isText) {
            const auto d = tarvo::Decimal::parse(value.toString(), scale);
            if (!d) throw DataError(badValue(value, type));
            return QVariant::fromValue(*d);
        }
        // A number outside the range of Decimal is turned into DataError here, so that callers
        // have one kind of exception to catch for a value that does not fit.
        try {
            if (isDecimal) return QVariant::fromValue(value.value<tarvo::Decimal>().rescaled(scale));
            // Whole numbers skip the way through double, which is exact only up to 2^53:
            // 9007199254740993 would arrive as 9007199254740992.
            if (id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt)
                return QVariant::fromValue(tarvo::Decimal::fromInt(value.toLongLong(), scale));
            const double v = value.toDouble(&ok);
            if (!ok) throw DataError(badValue(value, type));
            return QVariant::fromValue(tarvo::Decimal::fromDouble(v, scale));
        } catch (const tarvo::DecimalRangeError& e) {
            throw DataError(e.text());
        }
    }
    case FieldType::Date: {
        // An empty date (a date box left empty, an empty text) is no date: the field is null,
        // never an invalid date that no statement can bind.
        if (id == QMetaType::QDate) return static_cast<const QDate*>(value.constData())->isValid() ? value : QVariant();
        if (id == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            return dt.isValid() ? QVariant(dt.date()) : QVariant();
        }
        // Blank text clears the date, while text that can't be read as a date goes on and throws.
        if (isText && value.toString().trimmed().isEmpty()) return QVariant();
        const QDate d = isText ? dateFromText(value.toString()) : value.toDate();
        if (!d.isValid()) throw DataError(badValue(value, type));
        return d;
    }
    case FieldType::Time: {
        if (id == QMetaType::QTime) return value;
        if (id == QMetaType::QDateTime) return value.toDateTime().time();
        const QTime t = isText ? QTime::fromString(value.toString().trimmed(), Qt::ISODate) : value.toTime();
        if (!t.isValid()) throw DataError(badValue(value, type));
        return t;
    }
    case FieldType::DateTime: {
        if (id == QMetaType::QDateTime) return value;
        // A bare date becomes the start of that day, so 2024-03-05 is stored as 2024-03-05 00:00.
        if (id == QMetaType::QDate) return QDateTime(value.toDate(), QTime(0, 0));
        // ISO text is tried first and the displayed form of a date second. If that fails too, the
        // date-time built from an invalid date is itself invalid, and the test below throws.
        QDateTime t = isText ? QDateTime::fromString(value.toString().trimmed(), Qt::ISODate) : value.toDateTime();
        // A time stamp typed as its date is shown.
        if (isText && !t.isValid()) t = QDateTime(dateFromText(value.toString()), QTime(0, 0));
        if (!t.isValid()) throw DataError(badValue(value, type));
        return t;
    }
    case FieldType::Boolean:
        if (isText) {
            const QString s = value.toString().trimmed().toLower();
            // Blank text that gets past isNullValue means false here, whereas for a Date it means
            // null. Words outside the two lists throw.
            if (s == u"true" || s == u"1" || s == u"t" || s == u"tak") return true;
            if (s == u"false" || s == u"0" || s == u"f" || s == u"nie" || s.isEmpty()) return false;
            throw DataError(badValue(value, type));
        }
        return value.toBool();
    case FieldType::Bytes:
        return value.toByteArray();
    }
    return value;
}

// Moves a value that already has its stored form instead of copying it. Each shortcut must give
// what the copying overload would give, so a change to a type there has to be checked here too.
QVariant toFieldValue(FieldType type, QVariant&& value, int scale)
{
    int stored = QMetaType::UnknownType;  // Decimal: rescaled to the field's scale, never as it is
    switch (type) {
    case FieldType::String:
    case FieldType::Memo: stored = QMetaType::QString; break;
    case FieldType::Integer:
    case FieldType::AutoInc: stored = QMetaType::Int; break;
    case FieldType::LargeInt: stored = QMetaType::LongLong; break;
    case FieldType::Float: stored = QMetaType::Double; break;
    case FieldType::Date: break;  // an invalid date becomes null
    case FieldType::Time: stored = QMetaType::QTime; break;
    case FieldType::DateTime: stored = QMetaType::QDateTime; break;
    case FieldType::Boolean: stored = QMetaType::Bool; break;
    case FieldType::Bytes: stored = QMetaType::QByteArray; break;
    case FieldType::Decimal: break;
    }
    // Decimal and Date leave stored at UnknownType and so never pass this test: the first also
    // needs its scale checked, the second its validity. Both have their own tests below.
    if (stored != QMetaType::UnknownType && !isNullValue(value) && typeIdOf(value) == stored) return std::move(value);
    // A 64-bit whole number given to a field of 32-bit ones, as Field::SetAsInteger gives every number.
    if (stored == QMetaType::Int && typeIdOf(value) == QMetaType::LongLong && !isNullValue(value))
        return int(*static_cast<const qint64*>(value.constData()));
    // A decimal already of the field's scale (a calculated field's sum) moves in as it is.
    if (type == FieldType::Decimal && !isNullValue(value) && typeIdOf(value) == qMetaTypeId<tarvo::Decimal>() &&
        static_cast<const tarvo::Decimal*>(value.constData())->scale() == scale)
        return std::move(value);
    if (type == FieldType::Date && typeIdOf(value) == QMetaType::QDate && static_cast<const QDate*>(value.constData())->isValid())
        return std::move(value);
    // Nulls, text, other types and errors are left to the copying overload.
    return toFieldValue(type, std::as_const(value), scale);
}

// Only the sign of the result counts, since QString::compare may return more than 1 or less than
// -1. Pairs of the same type are tried before the general numeric comparison.
int compareValues(const QVariant& a, const QVariant& b, bool caseInsensitive)
{
    const bool an = isNullValue(a), bn = isNullValue(b);
    // Two nulls are equal and a null comes before any value, so nulls lead in ascending order.
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    const int ta = typeIdOf(a), tb = typeIdOf(b);
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    // Strings are ordered by their UTF-16 codes, not by the rules of a language: "Ł" comes after
    // "Z".
    if (ta == QMetaType::QString && tb == QMetaType::QString)
        return QString::compare(*static_cast<const QString*>(a.constData()),
                                *static_cast<const QString*>(b.constData()),
                                caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    if (ta == QMetaType::Int && tb == QMetaType::Int)
        return cmp(*static_cast<const int*>(a.constData()), *static_cast<const int*>(b.constData()));
    const int dec = qMetaTypeId<tarvo::Decimal>();
    if (ta == dec && tb == dec) {
        const auto x = a.value<tarvo::Decimal>(), y = b.value<tarvo::Decimal>();
        // Units can be compared only at one scale, and the larger one loses no digits. For 1.5 (15
        // units, scale 1) and 1.25 (125 units, scale 2) it compares 150 with 125 and returns 1.
        const int s = std::max(x.scale(), y.scale());
        return cmp(x.rescaled(s).units(), y.rescaled(s).units());
    }
    if (ta == QMetaType::QDate && tb == QMetaType::QDate) return cmp(a.toDate(), b.toDate());
    if (ta == QMetaType::QDateTime && tb == QMetaType::QDateTime) return cmp(a.toDateTime(), b.toDateTime());
    if (ta == QMetaType::QTime && tb == QMetaType::QTime) return cmp(a.toTime(), b.toTime());
    if (ta == QMetaType::QByteArray && tb == QMetaType::QByteArray) return cmp(a.toByteArray(), b.toByteArray());
    // Mixed whole numbers and booleans are compared as 64-bit integers, so large values don't lose
    // digits in a double; true counts as 1.
    if (ta == QMetaType::LongLong || ta == QMetaType::Int || ta == QMetaType::Bool)
        if (tb == QMetaType::LongLong || tb == QMetaType::Int || tb == QMetaType::Bool)
            return cmp(a.toLongLong(), b.toLongLong());
    // Remaining pairs meet as doubles: a Decimal 2.50 against an Int 2 gives 1.
    const double x = ta == dec ? a.value<tarvo::Decimal>().toDouble() : a.toDouble();
    const double y = tb == dec ? b.value<tarvo::Decimal>().toDouble() : b.toDouble();
    return cmp(x, y);
}

// The flag is dropped at the call, not at the write, so each later change needs a new call rather
// than a reference kept from before.
FieldDef& Field::Def()
{
    // A definition handed out for a change may change whether the field is required.
    ds_->requiredKnown_ = false;
    return def_;
}

QVariant Field::Value() const { return ds_->fieldValue(index_); }
// The copy is made here so that both setters hand setFieldValue a value it may move from.
void Field::SetValue(const QVariant& v) { ds_->setFieldValue(index_, QVariant(v)); }
void Field::SetValue(QVariant&& v) { ds_->setFieldValue(index_, std::move(v)); }

QVariant Field::OldValue() const
{
    // The saved values count only while editing; a column beyond their end falls through to the
    // current value.
    if (ds_->state_ == DataSetState::Edit && index_ < int(ds_->oldValues_.size()))
        return ds_->oldValues_[index_];
    if (ds_->state_ == DataSetState::Insert) return QVariant();
    return Value();
}

QString Field::AsString() const
{
    const QVariant v = Value();
    if (v.isNull()) return QString();
    switch (def_.type) {
    case FieldType::Decimal: return v.value<tarvo::Decimal>().toString();
    case FieldType::Date: return v.toDate().toString(Qt::ISODate);
    case FieldType::DateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is written as 0.3.
    case FieldType::Float: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

int Field::AsInteger() const { return int(AsLargeInt()); }

qint64 Field::AsLargeInt() const
{
    const QVariant v = Value();
    if (v.isNull()) return 0;
    if (def_.type == FieldType::Decimal) return v.value<tarvo::Decimal>().rescaled(0).units();
    // Rounds to the nearest whole number with halves away from zero: 2.5 gives 3 and -2.5 gives
    // -3.
    if (def_.type == FieldType::Float) return std::llround(v.toDouble());
    return toFieldValue(FieldType::LargeInt, v).toLongLong();
}

// Returns the row's own variant when the row holds values, otherwise one built in spare. The
// reference is good only while spare lives and the row stays unchanged, so use it at once.
const QVariant& Field::valueInPlace(std::optional<QVariant>& spare) const
{
    // -2 means there is no position to read in place and the active row decides; another negative
    // number means no row, hence null; from 0 up it is a row number in packed_.
    if (const int at = ds_->currentInPlace(); at != -2) return at < 0 ? spare.emplace() : spare.emplace(ds_->packed_->get(size_t(at), index_));
    const DataSet::Row* r = ds_->activeRow();
    if (!r) return spare.emplace();
    // Must come before the cell is read, since the calculation may change what the row holds.
    if (ds_->staleRow_) ds_->calculateIfStale(r, index_);
    if (r->packed < 0) return r->v[size_t(index_)];
    return spare.emplace(ds_->cellOf(r, index_));
}

// Finds the packed row behind the current position and puts its number in at. It returns nullptr,
// with at untouched, when there is no row or the row holds its own values; the caller then turns
// to valueInPlace. Both choose the row by the same steps and must stay in agreement.
[[gnu::always_inline]] inline const PackedRows* Field::packedRow(size_t& at) const
{
    if (const int current = ds_->currentInPlace(); current != -2) {
        if (current < 0) return nullptr;
        at = size_t(current);
        return ds_->packed_.get();
    }
    const DataSet::Row* r = ds_->activeRow();
    if (!r) return nullptr;
    if (ds_->staleRow_) ds_->calculateIfStale(r, index_);
    if (r->packed < 0) return nullptr;
    at = size_t(r->packed);
    return ds_->packed_.get();
}

double Field::AsFloat() const
{
    std::optional<QVariant> spare;
    const QVariant& v = valueInPlace(spare);
    if (v.isNull()) return 0.0;
    if (def_.type == FieldType::Decimal) return v.value<tarvo::Decimal>().toDouble();
    return toFieldValue(FieldType::Float, v).toDouble();
}

tarvo::Decimal Field::AsDecimal() const
{
    // Fields of other types have no scale of their own to use here and get 4 places, so a Float
    // 2.5 is returned as 2.5000.
    const int scale = def_.type == FieldType::Decimal ? def_.scale : 4;
    // An amount of a packed row read where it stands, without a value made of it; a missing cell
    // of a packed row is 0. Everything else (a real Decimal::fromDouble refuses, a row held as
    // values) out of line, so that this way keeps no more than it uses.
    size_t at = 0;
    bool haveReal = false;
    double real = 0;
    if (const PackedRows* packed = packedRow(at)) {
        haveReal = packed->realAt(at, index_, real);
        if (haveReal) {
            // An empty result is not an error yet: control falls to the slow way below, where
            // Decimal::fromDouble throws and the message gains the field's name.
            if (const std::optional<tarvo::Decimal> d = tarvo::TryDecimalFromDouble(real, scale)) return *d;
        } else if (packed->isNull(at, index_)) {
            return tarvo::Decimal(0, scale);
        }
    }
    return [this](int scale, bool haveReal, double real) __attribute__((noinline)) {
        const auto fromReal = [&](double real) {
            try {
                return tarvo::Decimal::fromDouble(real, scale);
            } catch (const tarvo::DecimalRangeError& e) {
                throw DataError(QStringLiteral("%1: %2").arg(def_.name, e.text()));
            }
        };
        if (haveReal) return fromReal(real);
        std::optional<QVariant> spare;
        const QVariant& v = valueInPlace(spare);
        if (isNullValue(v)) return tarvo::Decimal(0, scale);
        // A double is handled here rather than by toFieldValue, whose range error would not name
        // the field.
        if (typeIdOf(v) == QMetaType::Double) return fromReal(*static_cast<const double*>(v.constData()));
        return toFieldValue(FieldType::Decimal, v, scale).value<tarvo::Decimal>();
    }(scale, haveReal, real);
}

// Null gives an invalid QDate, so callers test isValid; a date-time loses its time of day.
QDate Field::AsDate() const
{
    const QVariant v = Value();
    return v.isNull() ? QDate() : toFieldValue(FieldType::Date, v).toDate();
}

QDateTime Field::AsDateTime() const
{
    const QVariant v = Value();
    return v.isNull() ? QDateTime() : toFieldValue(FieldType::DateTime, v).toDateTime();
}

// Null reads as false, so a caller that must tell the two apart has to look at Value().
bool Field::AsBoolean() const
{
    const QVariant v = Value();
    return !v.isNull() && toFieldValue(FieldType::Boolean, v).toBool();
}

QString Field::DisplayText() const
{
    return displayText(def_, Value());
}

// SetAsInteger, SetAsFloat, SetAsDecimal and SetAsString: in DataSet.cpp.

void Field::SetText(const QString& s)
{
    // A handler replaces the default wholly: nothing is stored unless it does so itself, for
    // example with SetAsString. Calling SetText on the same field from inside it would lead back
    // to the handler.
    if (OnSetText) OnSetText(*this, s);
    else SetAsString(s);
}

}  // namespace tarvo::data
