#pragma once
// One table of an exchange file: typed field definitions and rows of values, held in memory.
// Exporters fill it from their queries, the file component writes and reads it, importers walk it
// from the first row to the last. QtCore only, so that the fuzz target compiles it alone.
//
// Values by type: integers qint64, floats double, currency and BCD `tarvo::Decimal` (a double is
// taken too), Booleans bool, dates QDate, date-times QDateTime, times QTime, texts (string, fixed
// char, memo) QString, blobs QByteArray. NULL is an invalid QVariant. A float read from a file with
// more significant digits than a double keeps (922337203685477.5807) also keeps the text the file
// wrote, so that a check can judge and quote the number as written.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tarvo::exchange {

enum class TFieldType {
    Unknown, String, SmallInt, Integer, Word, Boolean, Float, Currency, BCD, Date, Time, DateTime, Bytes, VarBytes,
    AutoInc, Blob, Memo, Graphic, FmtMemo, ParadoxOle, DBaseOle, TypedBinary, Cursor, FixedChar, WideString,
    LargeInt, ADT, Array, Reference, DataSet
};

enum class TFieldKind { Data = 0, Calculated = 1, Lookup = 2, InternalCalc = 3, Aggregate = 4 };

// The classes of type an importer's schema asks for; sizes and the exact type may differ.
enum class TTypeClass { None, Integer, Float, Decimal, Boolean, Text, Date, Time, DateTime, Blob, Binary, Object };

// Datatype names of the file (names compared case-sensitively; "widestring" is read as a wide
// string, any other unknown name as Unknown).
QString FieldTypeToXmlName(TFieldType type);
TFieldType XmlNameToFieldType(QStringView name);
TTypeClass TypeClassOf(TFieldType type);
// Fields whose values are written as a `value` attribute (numbers and Booleans); the rest as text.
bool IsValueAttributeType(TFieldType type);
// Types for which the reader creates no field (object types and unknown).
bool CreatesNoField(TFieldType type);
QString FieldKindName(TFieldKind kind);
TFieldKind FieldKindFromName(QStringView name);

struct TExchangeFieldDef {
    QString name;
    TFieldType type = TFieldType::String;
    int size = 0;              // length of a string field, decimals of a BCD field, else 0
    TFieldKind kind = TFieldKind::Data;
    bool required = false;
    bool readOnly = false;
    QString displayLabel;      // the name when empty
    QString editMask;
    int displayWidth = 0;      // the type's default when 0

    QString label() const { return displayLabel.isEmpty() ? name : displayLabel; }
    int width() const;
};

class TExchangeTable {
public:
    TExchangeTable() = default;
    explicit TExchangeTable(std::vector<TExchangeFieldDef> fields);

    // ---- Structure ----
    int AddField(TExchangeFieldDef def);  // the new field's index; rows gain a NULL
    int AddField(const QString& name, TFieldType type, int size = 0);
    int FieldCount() const { return int(fields_.size()); }
    const TExchangeFieldDef& Field(int i) const { return fields_[size_t(i)]; }
    const std::vector<TExchangeFieldDef>& Fields() const { return fields_; }
    // Case-insensitive lookup; -1 when there is no such field.
    int FieldIndex(QStringView name) const;
    bool HasField(QStringView name) const { return FieldIndex(name) >= 0; }
    // Removes every field and row.
    void Clear();

    // ---- Rows ----
    int RowCount() const { return fields_.empty() ? rowCount_ : int(values_.size() / fields_.size()); }
    // Appends a row of NULLs; its index.
    int AppendRow();
    void Reserve(int rows) { values_.reserve(size_t(rows) * fields_.size()); }
    const QVariant& Value(int row, int field) const { return values_[size_t(row) * fields_.size() + size_t(field)]; }
    void SetValue(int row, int field, QVariant v)
    {
        values_[size_t(row) * fields_.size() + size_t(field)] = std::move(v);
        if (!written_.empty()) written_.erase(cellKey(row, field));
    }
    // The text a file wrote a value in, where the reader kept it (see above); empty otherwise. A
    // value set afterwards drops it.
    QByteArrayView WrittenText(int row, int field) const
    {
        if (written_.empty()) return {};
        const auto it = written_.find(cellKey(row, field));
        return it == written_.end() ? QByteArrayView() : QByteArrayView(it->second);
    }
    void SetWrittenText(int row, int field, QByteArray text) { written_[cellKey(row, field)] = std::move(text); }
    // By name; throws TExchangeError naming the field when the table lacks it.
    const QVariant& Value(int row, QStringView field) const;
    void SetValue(int row, QStringView field, QVariant v);
    bool IsNull(int row, int field) const { return !Value(row, field).isValid(); }

    // ---- First-to-last walk ----
    void First() { cursor_ = 0; }
    void Next() { ++cursor_; }
    bool Eof() const { return cursor_ >= RowCount(); }
    int RecNo() const { return cursor_; }
    const QVariant& FieldValue(QStringView field) const { return Value(cursor_, field); }

    bool operator==(const TExchangeTable& o) const;

private:
    int requireField(QStringView name) const;
    static quint64 cellKey(int row, int field) { return (quint64(quint32(row)) << 32) | quint32(field); }

    std::vector<TExchangeFieldDef> fields_;
    std::vector<QVariant> values_;
    std::unordered_map<quint64, QByteArray> written_;
    int rowCount_ = 0;  // rows of a table without fields
    int cursor_ = 0;
};

}  // namespace tarvo::exchange
