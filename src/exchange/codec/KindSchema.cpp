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
#include "platform/text/Win1250.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace tarvo::exchange {

QString AmountRangeText(const QString& number)
{
    const QString limit = QStringLiteral("9999999999999,9999");
    static_assert(kAmountWholeDigits == 13 && kAmountDecimals == 4, "the limit's text");
    return QStringLiteral("Liczba %1 jest poza zakresem kwot (od -%2 do %2).").arg(QString(number).replace(QLatin1Char('.'), QLatin1Char(',')), limit);
}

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

// 10^kAmountWholeDigits: the first whole amount beyond the amounts' range.
constexpr qint64 kAmountBound = [] {
    qint64 v = 1;
    for (int i = 0; i < kAmountWholeDigits; ++i) v *= 10;
    return v;
}();
static_assert(kAmountDecimals == 4 && kAmountWholeDigits == 13);

// The magnitude of an amount as the file writes it, the exponent applied: the digits before the
// point without leading zeros ("" for none) and after it without trailing zeros (its decimals).
struct TWrittenNumber {
    QByteArray whole;
    QByteArray fraction;
};

std::optional<TWrittenNumber> writtenNumber(QByteArrayView text)
{
    TWrittenNumber n;
    qsizetype p = 0;
    if (p < text.size() && (text[p] == '-' || text[p] == '+')) ++p;
    QByteArray digits;
    qsizetype point = -1;
    for (; p < text.size(); ++p) {
        const char c = text[p];
        if (c >= '0' && c <= '9') digits.append(c);
        else if (c == '.' && point < 0) point = digits.size();
        else break;
    }
    if (digits.isEmpty()) return std::nullopt;
    if (point < 0) point = digits.size();
    if (p < text.size()) {
        if (text[p] != 'e' && text[p] != 'E') return std::nullopt;
        const std::optional<qint64> exponent = ParseInteger(text.sliced(p + 1).startsWith('+') ? text.sliced(p + 2) : text.sliced(p + 1));
        // Beyond these the number is far outside the range, or zero in every kept decimal.
        if (!exponent || *exponent > 4096 || *exponent < -4096) return std::nullopt;
        point += *exponent;
    }
    if (point < 0) {
        digits.prepend(QByteArray(-point, '0'));
        point = 0;
    } else if (point > digits.size()) {
        digits.append(QByteArray(point - digits.size(), '0'));
    }
    n.whole = digits.left(point);
    n.fraction = digits.mid(point);
    while (!n.whole.isEmpty() && n.whole.front() == '0') n.whole.remove(0, 1);
    while (!n.fraction.isEmpty() && n.fraction.back() == '0') n.fraction.chop(1);
    return n;
}

// Whether a written number lies within the amounts' range: its whole part has fewer digits than
// the bound.
bool writtenInRange(const TWrittenNumber& n) { return n.whole.size() <= kAmountWholeDigits; }

// Why an amount of the file is not taken, or nothing. `written`, where the reader kept it, is the
// text the file holds for a number with more digits than a double keeps.
std::optional<QString> amountFault(const QVariant& v, QByteArrayView written)
{
    if (!v.isValid()) return std::nullopt;
    int decimals = 0;
    QString text;
    bool inRange = true;
    const std::optional<TWrittenNumber> asWritten = written.isEmpty() ? std::nullopt : writtenNumber(written);
    if (asWritten) {
        text = QString::fromLatin1(written.data(), written.size());
        inRange = writtenInRange(*asWritten);
        decimals = int(asWritten->fraction.size());
    } else if (v.metaType() == QMetaType::fromType<Decimal>()) {
        const Decimal d = v.value<Decimal>();
        text = FormatDecimal(d);
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        decimals = point < 0 ? 0 : int(text.size() - point - 1);
        qint64 scale = 1;
        for (int i = 0; i < d.scale(); ++i) scale *= 10;
        const qint64 whole = d.units() / scale;
        inRange = whole > -kAmountBound && whole < kAmountBound;
    } else if (v.metaType().id() == QMetaType::Double) {
        const double x = v.toDouble();
        text = std::isfinite(x) ? QString::fromLatin1(FormatFloat(x)) : QString::number(x);
        // Below the bound by the whole part, as a written number is judged.
        inRange = std::isfinite(x) && std::fabs(std::trunc(x)) < double(kAmountBound);
        decimals = inRange ? FloatDecimals(x) : 0;
    } else {
        const qint64 x = v.toLongLong();
        text = QString::number(x);
        inRange = x > -kAmountBound && x < kAmountBound;
    }
    if (!inRange) return AmountRangeText(text);
    if (decimals > kAmountDecimals)
        return QStringLiteral("Kwota %1 ma więcej niż %2 miejsca po przecinku.").arg(QString(text).replace(QLatin1Char('.'), QLatin1Char(',')))
            .arg(kAmountDecimals);
    return std::nullopt;
}

// Why a text of the file is not taken, or nothing: a control character (a line break or a tab
// only in a memo). A name with a line break would show as two lines, or split a line of a list or
// a file it is written into.
std::optional<QString> textFault(const QString& s, bool memo)
{
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F);
        if (!control) continue;
        const bool lineBreak = u == u'\r' || u == u'\n';
        if (memo && (lineBreak || u == u'\t')) continue;
        if (lineBreak) return QStringLiteral("zawiera podział wiersza, a to pole ma jeden wiersz");
        return QStringLiteral("zawiera znak sterujący (kod %1)").arg(int(u));
    }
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
        const int i = t.FieldIndex(f.name);
        if (f.amount) {
            for (int r = 0; r < t.RowCount(); ++r)
                if (const std::optional<QString> fault = amountFault(t.Value(r, i), t.WrittenText(r, i)))
                    throw TExchangeValueError(
                        QStringLiteral("Błąd: Kwota w polu %1 zbioru %2 (wiersz %3): %4").arg(f.name, ds.name).arg(r + 1).arg(*fault));
        }
        // A blob of the kinds holds a text (a remark, a description), stored as the file has it:
        // checked as a memo.
        if (f.typeClass != TTypeClass::Text && f.typeClass != TTypeClass::Blob) continue;
        const bool memo = f.memo || f.typeClass == TTypeClass::Blob;
        for (int r = 0; r < t.RowCount(); ++r) {
            const QVariant& v = t.Value(r, i);
            std::optional<QString> fault;
            if (v.metaType().id() == QMetaType::QString) fault = textFault(*static_cast<const QString*>(v.constData()), memo);
            else if (v.metaType().id() == QMetaType::QByteArray) {
                const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
                fault = textFault(text::decodeWin1250(b.constData(), b.size()), memo);
            } else
                continue;
            if (fault)
                throw TExchangeValueError(QStringLiteral("Błąd: Tekst w polu %1 zbioru %2 (wiersz %3) %4!").arg(f.name, ds.name).arg(r + 1).arg(*fault));
        }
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
