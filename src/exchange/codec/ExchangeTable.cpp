/*
 * Turns field types and kinds into the names the exchange file uses and back, sorts the types into
 * classes, and holds the parts of the in-memory table that are not inline. The class of a type
 * decides how a value is written, whether a field is created and how wide it shows by default.
 * Cells lie row after row in one flat vector, so the row count follows from the number of fields,
 * and a change of structure has to lay the cells out anew. Access by name resolves the name to an
 * index first and then uses the access by index.
 */
#include "exchange/codec/ExchangeTable.h"

#include "exchange/codec/ExchangeError.h"

#include <array>
#include <utility>

namespace tarvo::exchange {
namespace {

struct TypeName {
    TFieldType type;
    const char* name;
};

// The datatype table; a wide string is written as "string".
constexpr std::array kTypeNames{
    TypeName{TFieldType::String, "string"},       TypeName{TFieldType::SmallInt, "smallint"},
    TypeName{TFieldType::Integer, "integer"},     TypeName{TFieldType::Word, "word"},
    TypeName{TFieldType::Boolean, "boolean"},     TypeName{TFieldType::Float, "float"},
    TypeName{TFieldType::Currency, "currency"},   TypeName{TFieldType::BCD, "bcd"},
    TypeName{TFieldType::Date, "date"},           TypeName{TFieldType::Time, "time"},
    TypeName{TFieldType::DateTime, "datetime"},   TypeName{TFieldType::Bytes, "bytes"},
    TypeName{TFieldType::VarBytes, "varbytes"},   TypeName{TFieldType::AutoInc, "autoinc"},
    TypeName{TFieldType::Blob, "blob"},           TypeName{TFieldType::Memo, "memo"},
    TypeName{TFieldType::Graphic, "graphic"},     TypeName{TFieldType::FmtMemo, "fmtmemo"},
    TypeName{TFieldType::ParadoxOle, "paradoxole"}, TypeName{TFieldType::DBaseOle, "dbaseole"},
    TypeName{TFieldType::TypedBinary, "typedbinary"}, TypeName{TFieldType::Cursor, "cursor"},
    TypeName{TFieldType::FixedChar, "fixedchar"}, TypeName{TFieldType::LargeInt, "largeint"},
    TypeName{TFieldType::ADT, "adt"},             TypeName{TFieldType::Array, "array"},
    TypeName{TFieldType::Reference, "reference"}, TypeName{TFieldType::DataSet, "dataset"},
};

// Indexed by the numeric value of TFieldKind, in both directions, so the order here must stay that
// of the enum: Lookup = 2 gives "lookup".
constexpr std::array kKindNames{"data", "calculated", "lookup", "internalcalc", "aggregate"};

}  // namespace

QString FieldTypeToXmlName(TFieldType type)
{
    // Wide strings have no entry in the table, so they take the name of String; a field written
    // this way is read back as String.
    if (type == TFieldType::WideString) type = TFieldType::String;
    for (const TypeName& t : kTypeNames)
        if (t.type == type) return QLatin1String(t.name);
    return QStringLiteral("unknown");
}

TFieldType XmlNameToFieldType(QStringView name)
{
    for (const TypeName& t : kTypeNames)
        if (name == QLatin1String(t.name)) return t.type;
    // The one name accepted on reading that FieldTypeToXmlName does not produce.
    if (name == QLatin1String("widestring")) return TFieldType::WideString;
    return TFieldType::Unknown;
}

TTypeClass TypeClassOf(TFieldType type)
{
    switch (type) {
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::AutoInc:
    case TFieldType::LargeInt: return TTypeClass::Integer;
    case TFieldType::Float: return TTypeClass::Float;
    case TFieldType::Currency:
    case TFieldType::BCD: return TTypeClass::Decimal;
    case TFieldType::Boolean: return TTypeClass::Boolean;
    case TFieldType::String:
    case TFieldType::FixedChar:
    case TFieldType::WideString:
    case TFieldType::Memo:
    case TFieldType::FmtMemo: return TTypeClass::Text;
    case TFieldType::Date: return TTypeClass::Date;
    case TFieldType::Time: return TTypeClass::Time;
    case TFieldType::DateTime: return TTypeClass::DateTime;
    case TFieldType::Blob:
    case TFieldType::Graphic:
    case TFieldType::ParadoxOle:
    case TFieldType::DBaseOle:
    case TFieldType::TypedBinary: return TTypeClass::Blob;
    case TFieldType::Bytes:
    case TFieldType::VarBytes: return TTypeClass::Binary;
    case TFieldType::ADT:
    case TFieldType::Array:
    case TFieldType::Reference:
    case TFieldType::DataSet: return TTypeClass::Object;
    case TFieldType::Cursor:
    case TFieldType::Unknown: return TTypeClass::None;
    }
    // Reached only by a number outside the enum, since the switch has a case for each enumerator.
    return TTypeClass::None;
}

bool IsValueAttributeType(TFieldType type)
{
    switch (TypeClassOf(type)) {
    case TTypeClass::Integer:
    case TTypeClass::Float:
    case TTypeClass::Decimal:
    case TTypeClass::Boolean: return true;
    default: return false;
    }
}

bool CreatesNoField(TFieldType type)
{
    // Cursor belongs to class None as well, so it creates no field either.
    const TTypeClass c = TypeClassOf(type);
    return c == TTypeClass::None || c == TTypeClass::Object;
}

QString FieldKindName(TFieldKind kind)
{
    const int i = int(kind);
    // The range check covers a kind cast from a number beyond the enum, which would otherwise
    // index past the names.
    return i >= 0 && i < int(kKindNames.size()) ? QLatin1String(kKindNames[size_t(i)]) : QStringLiteral("unknown");
}

TFieldKind FieldKindFromName(QStringView name)
{
    for (size_t i = 0; i < kKindNames.size(); ++i)
        if (name == QLatin1String(kKindNames[i])) return TFieldKind(i);
    // An unknown or empty name counts as an ordinary data field, not as an error.
    return TFieldKind::Data;
}

int TExchangeFieldDef::width() const
{
    // An explicit display width wins. Otherwise a text field takes its size, so size 40 gives 40
    // and size 0 falls back to 10; other types have fixed widths.
    if (displayWidth > 0) return displayWidth;
    switch (TypeClassOf(type)) {
    case TTypeClass::Text: return size > 0 ? size : 10;
    case TTypeClass::Integer: return 10;
    case TTypeClass::Float:
    case TTypeClass::Decimal: return 10;
    case TTypeClass::Boolean: return 5;
    case TTypeClass::Date: return 10;
    case TTypeClass::Time: return 8;
    case TTypeClass::DateTime: return 18;
    default: return 10;
    }
}

TExchangeTable::TExchangeTable(std::vector<TExchangeFieldDef> fields) : fields_(std::move(fields)) {}

int TExchangeTable::AddField(TExchangeFieldDef def)
{
    // Must be taken before the field is added, because RowCount divides by the number of fields: 6
    // values in 2 columns are 3 rows, but would count as 2 once a third column exists.
    const int rows = RowCount();
    const size_t oldCount = fields_.size();
    fields_.push_back(std::move(def));
    if (rows > 0) {
        // Each row needs one more cell, so the cells move to new offsets: going from 2 to 3
        // fields, row 1 field 0 moves from offset 2 to 3. The added cells are default QVariants,
        // that is NULL. The kept written texts need no move, as their keys are made of row and
        // field, not of the offset. Rows appended while there were no fields become rows of one
        // NULL.
        std::vector<QVariant> grown(size_t(rows) * fields_.size());
        for (int r = 0; r < rows; ++r)
            for (size_t f = 0; f < oldCount; ++f) grown[size_t(r) * fields_.size() + f] = std::move(values_[size_t(r) * oldCount + f]);
        values_ = std::move(grown);
    }
    return int(fields_.size()) - 1;
}

int TExchangeTable::AddField(const QString& name, TFieldType type, int size)
{
    TExchangeFieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    return AddField(std::move(def));
}

int TExchangeTable::FieldIndex(QStringView name) const
{
    // Names of another length are passed over before the letters are compared (case is folded a
    // letter at a time: equal names have equal lengths).
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.size() == name.size() && QStringView(fields_[i].name).compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

void TExchangeTable::Clear()
{
    // All parts go together: a leftover written text would attach itself to a cell of the next
    // content, and a leftover rowCount_ would show again as soon as the table has no fields.
    fields_.clear();
    values_.clear();
    written_.clear();
    rowCount_ = 0;
    cursor_ = 0;
}

int TExchangeTable::AppendRow()
{
    // Without fields there are no cells to count, so such rows exist only in rowCount_.
    if (fields_.empty()) return rowCount_++;
    // Growing the vector by one row's worth of default QVariants makes the NULLs.
    values_.resize(values_.size() + fields_.size());
    return RowCount() - 1;
}

int TExchangeTable::requireField(QStringView name) const
{
    // The lookup ignores case and returns the first match, so a second field of the same name can
    // be reached only by index.
    const int i = FieldIndex(name);
    if (i < 0) throw TExchangeError(QStringLiteral("Błąd: Brak pola %1!").arg(name));
    return i;
}

// Each call searches the fields by name; a loop over many rows can resolve FieldIndex once and use
// the index. The row number is not checked.
const QVariant& TExchangeTable::Value(int row, QStringView field) const { return Value(row, requireField(field)); }

void TExchangeTable::SetValue(int row, QStringView field, QVariant v) { SetValue(row, requireField(field), std::move(v)); }

bool TExchangeTable::operator==(const TExchangeTable& o) const
{
    // The row counts are compared on their own because tables without fields have no values that
    // would tell 2 rows from 3.
    if (RowCount() != o.RowCount() || fields_.size() != o.fields_.size()) return false;
    for (size_t i = 0; i < fields_.size(); ++i) {
        const TExchangeFieldDef& a = fields_[i];
        const TExchangeFieldDef& b = o.fields_[i];
        // Names are compared here with their case, unlike in FieldIndex. Kind, flags, labels, the
        // cursor and the kept written texts do not take part in equality.
        if (a.name != b.name || a.type != b.type || a.size != b.size) return false;
    }
    return values_ == o.values_;
}

}  // namespace tarvo::exchange
