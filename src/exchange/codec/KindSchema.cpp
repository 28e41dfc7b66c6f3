#include "exchange/codec/KindSchema.h"
#include "exchange/codec/Hrm0File.h"
#include "exchange/codec/HrmFile.h"
#include "exchange/codec/PWykFile.h"

#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/PlanFile.h"
#include "exchange/codec/RequestFile.h"
#include "exchange/codec/WPFWnFile.h"
#include "exchange/codec/WPFPgFile.h"

#include "exchange/codec/FieldText.h"
#include "platform/db/DecimalRange.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace tarvo::exchange {

bool TypeClassFits(TTypeClass wanted, TTypeClass actual)
{
    switch (wanted) {
    case TTypeClass::Float:
    case TTypeClass::Decimal:
        return actual == TTypeClass::Integer || actual == TTypeClass::Float || actual == TTypeClass::Decimal;
    case TTypeClass::Date:
    case TTypeClass::DateTime: return actual == TTypeClass::Date || actual == TTypeClass::DateTime;
    case TTypeClass::Blob: return actual == TTypeClass::Blob || actual == TTypeClass::Text;
    default: return actual == wanted;
    }
}

namespace {

const TExchangeTable* tableOf(const TSchemaDataset& ds, const TSlotTables& tables)
{
    return ds.slot >= 0 && ds.slot < int(tables.size()) ? tables[size_t(ds.slot)] : nullptr;
}

void checkLayout(const TSchemaDataset& ds, const TExchangeTable* t)
{
    if (!t || t->FieldCount() == 0) throw TExchangeError(QStringLiteral("Błąd: W pliku brak zbioru %1!").arg(ds.name));
    for (const TSchemaField& f : ds.fields) {
        const int i = t->FieldIndex(f.name);
        if (i < 0) throw TExchangeError(QStringLiteral("Błąd: W zbiorze %1 brak pola %2!").arg(ds.name, f.name));
        if (!TypeClassFits(f.typeClass, TypeClassOf(t->Field(i).type)))
            throw TExchangeError(QStringLiteral("Błąd: Pole %1 zbioru %2 ma nieprawidłowy typ (%3)!")
                                     .arg(f.name, ds.name, FieldTypeToXmlName(t->Field(i).type)));
        if (f.size <= 0 || TypeClassOf(t->Field(i).type) != TTypeClass::Text) continue;
        for (int r = 0; r < t->RowCount(); ++r) {
            const QVariant& v = t->Value(r, i);
            if (v.isValid() && v.toString().size() > f.size)
                throw TExchangeError(QStringLiteral("Błąd: Tekst w polu %1 zbioru %2 (wiersz %3) jest dłuższy niż %4 znaków!")
                                         .arg(f.name, ds.name)
                                         .arg(r + 1)
                                         .arg(f.size));
        }
    }
}

// The largest whole amount: its units at kAmountDecimals decimals fill 64 bits.
constexpr qint64 kAmountUnits = std::numeric_limits<qint64>::max() / 10000;
static_assert(kAmountDecimals == 4);

// Why an amount of the file is not taken, or nothing.
std::optional<QString> amountFault(const QVariant& v)
{
    if (!v.isValid()) return std::nullopt;
    int decimals = 0;
    QString text;
    bool inRange = true;
    if (v.metaType() == QMetaType::fromType<Decimal>()) {
        const Decimal d = v.value<Decimal>();
        text = FormatDecimal(d);
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        decimals = point < 0 ? 0 : int(text.size() - point - 1);
        if (decimals <= kAmountDecimals) {
            try {
                (void)d.rescaled(kAmountDecimals);
            } catch (const DecimalRangeError&) {
                inRange = false;
            }
        }
    } else if (v.metaType().id() == QMetaType::Double) {
        const double x = v.toDouble();
        text = std::isfinite(x) ? QString::fromLatin1(FormatFloat(x)) : QString::number(x);
        inRange = TryDecimalFromDouble(x, kAmountDecimals).has_value();
        decimals = inRange ? FloatDecimals(x) : 0;
    } else {
        const qint64 x = v.toLongLong();
        text = QString::number(x);
        inRange = x >= -kAmountUnits && x <= kAmountUnits;
    }
    if (!inRange) return DecimalRangeText(text, kAmountDecimals);
    if (decimals > kAmountDecimals)
        return QStringLiteral("Kwota %1 ma więcej niż %2 miejsca po przecinku.").arg(QString(text).replace(QLatin1Char('.'), QLatin1Char(',')))
            .arg(kAmountDecimals);
    return std::nullopt;
}

// A key field's value as rows are told apart by it and the message shows it: numbers as the file
// writes them, texts trimmed.
QString keyValueText(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Decimal>()) return QString::fromLatin1(FormatDecimal(v.value<Decimal>()));
    if (v.metaType().id() == QMetaType::Double && std::isfinite(v.toDouble())) return QString::fromLatin1(FormatFloat(v.toDouble()));
    return v.toString().trimmed();
}

QString keyText(const TExchangeTable& t, int row, const std::vector<std::pair<QString, int>>& key)
{
    QStringList parts;
    for (const auto& [name, i] : key) {
        const QVariant& v = t.Value(row, i);
        parts << name + QStringLiteral(" = ") + (v.isValid() ? keyValueText(v) : QStringLiteral("NULL"));
    }
    return parts.join(QStringLiteral(", "));
}

void checkValues(const TSchemaDataset& ds, const TExchangeTable& t)
{
    for (const TSchemaField& f : ds.fields) {
        if (!f.amount) continue;
        const int i = t.FieldIndex(f.name);
        for (int r = 0; r < t.RowCount(); ++r)
            if (const std::optional<QString> fault = amountFault(t.Value(r, i)))
                throw TExchangeValueError(
                    QStringLiteral("Błąd: Kwota w polu %1 zbioru %2 (wiersz %3): %4").arg(f.name, ds.name).arg(r + 1).arg(*fault));
    }
    if (ds.key.empty()) return;
    std::vector<std::pair<QString, int>> key;
    for (const QString& name : ds.key) key.emplace_back(name, t.FieldIndex(name));
    QHash<QString, int> seen;
    seen.reserve(t.RowCount());
    QString k;
    for (int r = 0; r < t.RowCount(); ++r) {
        k.clear();
        for (const auto& part : key) {
            // NULL apart from every value, each value closed so that no two keys run together.
            const QVariant& v = t.Value(r, part.second);
            if (v.isValid()) k += QChar(1) + keyValueText(v);
            k += QChar(0);
        }
        const auto first = seen.constFind(k);
        if (first != seen.cend())
            throw TExchangeValueError(QStringLiteral("Błąd: Wiersz %1 zbioru %2 powtarza klucz wiersza %3 (%4)!")
                                          .arg(r + 1)
                                          .arg(ds.name)
                                          .arg(*first + 1)
                                          .arg(keyText(t, r, key)));
        seen.insert(k, r);
    }
}

}  // namespace

void ValidateKind(const TKindSchema& schema, const TSlotTables& tables)
{
    // Every dataset's layout before any value: a file of another layout is told as such.
    for (const TSchemaDataset& ds : schema.datasets) checkLayout(ds, tableOf(ds, tables));
    for (const TSchemaDataset& ds : schema.datasets) checkValues(ds, *tableOf(ds, tables));
}

namespace {

const TKindSchema* FindSchemaIn(const std::vector<TKindSchema>& all, const QString& id)
{
    for (const TKindSchema& s : all)
        if (s.id == id) return &s;
    return nullptr;
}

}  // namespace

const std::vector<TKindSchema>& KindSchemas()
{
    // The kinds' datasets join here as their exchanges are built; until then a kind's schema
    // holds its header. The plan file has a header of its own.
    static const std::vector<TKindSchema> schemas = [] {
        std::vector<TKindSchema> s;
        s.push_back(PlanKindSchema());
        // Expected execution: "Zatw" is read like "Jedn".
        for (const QString& kind : {kKindExecutionUnit, kKindExecutionOrgan, kKindApproval}) s.push_back(PWykKindSchema(kind));
        s.push_back(RequestKindSchema(kKindRequestUnit));
        s.push_back(RequestKindSchema(kKindRequestOrgan));
        s.push_back(WPFWnKindSchema());
        s.push_back(WPFPgKindSchema());
        // First-generation schedules: kind "Hrm" with the fourteen-field header.
        s.push_back(Hrm0KindSchema());
        s.push_back(HrmKindSchema());
        for (const TDocumentKind& k : DocumentKinds()) {
            if (!k.headerName || k.layout == THeaderLayout::None) continue;
            if (FindSchemaIn(s, QLatin1String(k.id))) continue;
            TKindSchema schema;
            schema.id = QLatin1String(k.id);
            schema.datasets.push_back(TExchangeHeader::Schema(k.layout, QString::fromUtf8(k.headerName)));
            s.push_back(std::move(schema));
        }
        return s;
    }();
    return schemas;
}

const TKindSchema* FindKindSchema(const QString& id) { return FindSchemaIn(KindSchemas(), id); }

}  // namespace tarvo::exchange
