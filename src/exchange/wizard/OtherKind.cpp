/*
 * Tells from a file's first packet which kind of document it holds and words the refusal when an
 * import wants another. ReadImportFile peeks at the kind this way before its full read. An empty
 * kind is not refused here, so an unreadable file gets its message from that later read.
 */
#include "exchange/wizard/OtherKind.h"

#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/XMLDataset.h"

namespace tarvo::exchange {

QString KindDocumentName(const QString& kind)
{
    const QString k = kind.trimmed();
    if (k == kKindPlan) return QStringLiteral("Plan Budżetowy");
    if (k == kKindRequestUnit || k == kKindRequestOrgan) return QStringLiteral("Wniosek");
    if (k == kKindSchedule) return QStringLiteral("Harmonogram");
    if (k == kKindExecutionUnit || k == kKindExecutionOrgan || k == kKindApproval) return QStringLiteral("Przewidywane Wykonanie");
    if (k == kKindDictionary) return QStringLiteral("Słownik");
    if (k == kKindMultiYearRequest) return QStringLiteral("Wniosek WPF");
    if (k == kKindForecast) return QStringLiteral("Prognoza WPF");
    // ReadImportFile detects an unknown kind by getting the same text back, so it must be returned
    // unchanged.
    return k;
}

QString KindOfFile(QByteArrayView bytes)
{
    // Only the first packet is read: the reader stops after the last slot it is given.
    TExchangeTable header;
    TXMLDataset xml;
    xml.SetDataSet(0, &header, QStringLiteral("Naglowek"));
    try {
        xml.ReadPackets(bytes);
    } catch (const TExchangeError&) {
        return {};
    }
    const int typ = header.FieldIndex(u"Typ_Eksport");
    return typ >= 0 && header.RowCount() > 0 ? header.Value(0, typ).toString().trimmed() : QString();
}

QString OtherKindText(const QString& kind, const QStringList& taken, const QString& wanted, const QString& pattern)
{
    const QString k = kind.trimmed();
    if (k.isEmpty() || taken.contains(k)) return {};
    // Both names go into one arg call, so a "%2" inside the first is not replaced by the second.
    return pattern.arg(KindDocumentName(k), wanted);
}

}  // namespace tarvo::exchange
