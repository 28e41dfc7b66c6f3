#pragma once
// Fields of a dataset: what a column holds (name, type, size, required flag) and typed access to
// its value in the dataset's current row. Calculated fields are filled by the dataset's
// OnCalcFields handler; lookup fields read a value of another dataset by one or more key fields.

#include "platform/db/Decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace tarvo::data {

class DataSet;
class PackedRows;

enum class FieldType { String, Integer, LargeInt, Float, Decimal, Date, Time, DateTime, Boolean, Memo, Bytes, AutoInc };
enum class FieldKind { Data, Calculated, Lookup };

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;           // characters of a string field
    int scale = 4;          // decimals of a Decimal field
    bool required = false;
    FieldKind kind = FieldKind::Data;
    QString displayLabel;   // empty: the name
    QString displayFormat;  // number format such as "### ### ### ### ##0.00"; of a time stamp, a QDateTime format
    bool visible = true;
    bool readOnly = false;

    // Lookup: this dataset's key fields (";"-separated) matched against the lookup dataset's key
    // fields; the result field's value is shown.
    DataSet* lookupDataSet = nullptr;
    QString keyFields;
    QString lookupKeyFields;
    QString lookupResultField;

    // Query datasets: table and column the value comes from (empty for expressions).
    QString relation;
    QString column;

    static FieldDef data(QString name, FieldType type, int size = 0, bool required = false);
    static FieldDef calculated(QString name, FieldType type, int size = 0);
    static FieldDef lookup(QString name, FieldType type, int size, DataSet* lookupDataSet,
                           QString keyFields, QString lookupKeyFields, QString lookupResultField);
};

// Converts a value to the representation a field of `type` stores (QString, int, qint64,
// double, tarvo::Decimal, QDate, QTime, QDateTime, bool, QByteArray); an empty QVariant is null.
// Throws DataError when the value does not convert.
QVariant toFieldValue(FieldType type, const QVariant& value, int scale = 4);
// The same; a value already of the stored type moves in as it is.
QVariant toFieldValue(FieldType type, QVariant&& value, int scale = 4);
// Compares two stored values of one field type; nulls sort first.
int compareValues(const QVariant& a, const QVariant& b, bool caseInsensitive = false);

// QVariant::isNull() and typeId() without a call into Qt, for the paths every value of every row
// takes.
inline bool isNullValue(const QVariant& v)
{
    const QVariant::Private& d = v.data_ptr();
    if (d.is_null || !d.typeInterface()) return true;
    return (d.type().flags() & QMetaType::IsPointer) && v.isNull();
}
inline int typeIdOf(const QVariant& v) { return v.data_ptr().typeId(); }

class Field {
public:
    Field(DataSet* dataSet, int index, FieldDef def) : ds_(dataSet), index_(index), def_(std::move(def)) {}

    const QString& FieldName() const { return def_.name; }
    FieldType DataType() const { return def_.type; }
    FieldKind Kind() const { return def_.kind; }
    int Size() const { return def_.size; }
    bool Required() const { return def_.required; }
    int Index() const { return index_; }
    const FieldDef& Def() const { return def_; }
    // For a change of the definition: the dataset then looks again at which fields are required.
    FieldDef& Def();
    QString DisplayLabel() const { return def_.displayLabel.isEmpty() ? def_.name : def_.displayLabel; }
    DataSet& Owner() const { return *ds_; }

    QVariant Value() const;
    void SetValue(const QVariant& v);
    void SetValue(QVariant&& v);
    QVariant OldValue() const;  // value before the current edit began
    bool IsNull() const { return Value().isNull(); }
    void Clear() { SetValue(QVariant()); }

    QString AsString() const;   // null: ""
    int AsInteger() const;      // null: 0
    qint64 AsLargeInt() const;
    double AsFloat() const;
    tarvo::Decimal AsDecimal() const;  // at the field's scale (4 for non-decimal fields)
    QDate AsDate() const;
    QDateTime AsDateTime() const;
    bool AsBoolean() const;
    QString DisplayText() const;  // formatted by the display format

    void SetAsString(const QString& s);  // numbers accept the Polish comma
    // A value of the type the field stores is written into the row's cell in place; any other
    // goes through SetValue. Either way the same checks, change marks and events.
    void SetAsInteger(qint64 v);
    void SetAsFloat(double v);
    void SetAsDecimal(const tarvo::Decimal& v);
    void SetAsDate(const QDate& v) { SetValue(v); }
    void SetAsDateTime(const QDateTime& v) { SetValue(v); }
    void SetAsBoolean(bool v) { SetValue(v); }
    // Text typed by the user: OnSetText when set (it may refuse with its own message), else SetAsString.
    void SetText(const QString& s);
    std::function<void(Field&, const QString&)> OnSetText;

private:
    // The current row's value read in place where the row holds its own values (the row being
    // edited or calculated); made in `spare` only where the row is packed.
    const QVariant& valueInPlace(std::optional<QVariant>& spare) const;
    // The store and place of the current row where it is packed (null where it holds its own
    // values), its calculated fields computed first where they wait.
    const PackedRows* packedRow(size_t& at) const;
    DataSet* ds_;
    int index_;
    FieldDef def_;
};

}  // namespace tarvo::data
