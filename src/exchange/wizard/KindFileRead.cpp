#include "exchange/wizard/KindFileRead.h"

#include "exchange/codec/ExchangeBytes.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/XMLDataset.h"

namespace tarvo::exchange {

QString KindRefusal(const QString& words, const QString& reason)
{
    return reason.isEmpty() ? words : words + QLatin1Char('\n') + reason;
}

TKindFileRead ReadImportFile(const QString& path, std::span<TExchangeTable> tables, const std::function<QString(int slot)>& name,
                             const TKindFileSpec& spec, bool checkSchema)
{
    TKindFileRead out;
    // A kind this import does not take: another document's named as such, one no window knows as
    // a fault of the file.
    const auto otherKind = [&](const QString& kind) -> std::optional<QString> {
        const QString k = kind.trimmed();
        if (k.isEmpty() || spec.kinds.contains(k)) return std::nullopt;
        if (KindDocumentName(k) == k) return KindRefusal(spec.badFormat, QStringLiteral("Błąd: Nieznany rodzaj dokumentu \"%1\"!").arg(k));
        return OtherKindText(k, spec.kinds, spec.wanted, spec.otherKindPattern);
    };
    const QString readWords = spec.readError.isEmpty() ? spec.badFormat : spec.readError;
    QByteArray bytes;
    try {
        bytes = LoadExchangeBytes(path);
    } catch (const TExchangeError& e) {
        out.refusal = KindRefusal(readWords, e.text());
        return out;
    }
    // A file of another kind is named as such, whatever its layout.
    if ((out.refusal = otherKind(KindOfFile(bytes)))) return out;
    TXMLDataset xml;
    for (int slot = 0; slot < int(tables.size()); ++slot) {
        xml.SetDataSet(slot, &tables[size_t(slot)], name(slot));
        out.tables[size_t(slot)] = &tables[size_t(slot)];
    }
    try {
        xml.ReadPackets(bytes);
    } catch (const TExchangeError& e) {
        out.refusal = KindRefusal(readWords, e.message());
        return out;
    }
    // The header opens the file and names its kind: without it the file's first dataset is
    // another, and nothing of the file can be placed.
    const TExchangeTable& header = tables[0];
    const int typ = header.FieldIndex(u"Typ_Eksport");
    QString reason;
    if (header.FieldCount() == 0) reason = QStringLiteral("Błąd: W pliku brak zbioru %1!").arg(spec.headerName);
    else if (typ < 0)
        reason = QStringLiteral("Błąd: Plik nie zaczyna się nagłówkiem %1: w pierwszym zbiorze pliku brak pola Typ_Eksport!").arg(spec.headerName);
    else if (header.RowCount() == 0) reason = QStringLiteral("Błąd: Zbiór %1 nie ma wiersza nagłówka!").arg(spec.headerName);
    else if ((out.kind = header.Value(0, typ).toString().trimmed()).isEmpty())
        reason = QStringLiteral("Błąd: Nagłówek %1 nie podaje rodzaju dokumentu (Typ_Eksport)!").arg(spec.headerName);
    if (!reason.isEmpty()) {
        out.refusal = KindRefusal(spec.badFormat, reason);
        return out;
    }
    if ((out.refusal = otherKind(out.kind))) return out;
    if (!checkSchema) return out;
    const TKindSchema* schema = spec.schema ? spec.schema : FindKindSchema(out.kind);
    try {
        if (!schema) throw TExchangeError(QStringLiteral("Błąd: Nieznany rodzaj dokumentu \"%1\"!").arg(out.kind));
        ValidateKind(*schema, out.tables);
    } catch (const TExchangeError& e) {
        out.refusal = KindRefusal(spec.badFormat, e.message());
    }
    return out;
}

}  // namespace tarvo::exchange
