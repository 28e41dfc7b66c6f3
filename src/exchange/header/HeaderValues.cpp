/*
 * Fills a document's common header from the database module's state and the document kind, leaving
 * unset the fields that the kind does not carry.
 */
#include "exchange/header/HeaderValues.h"

#include "core/mainwindow/dmMain.h"

namespace tarvo::exchange {

THeaderValues HeaderValuesOf(core::TdtmMain& dm, const TDocumentKind& kind, std::optional<int> jb, const QDateTime& now)
{
    THeaderValues v;
    v.rokBudzetowy = dm.CurrentYear();
    v.dataEksportu = now;
    // A kind without a version has a null pointer here, and the field then keeps its default.
    if (kind.version) v.wersjaEksport = QLatin1String(kind.version);
    v.typEksport = QLatin1String(kind.typ);
    v.verBazy = dm.GetConfStr(QStringLiteral("VerDB"));
    const QLatin1String id(kind.id);
    const bool multiYearRequest = id == kKindMultiYearRequest;
    const bool forecast = id == kKindForecast;
    if (!multiYearRequest && !forecast) {
        v.startOper = dm.UserId;
        v.lastOperMod = dm.UserId;
    }
    if (!forecast) v.jb = jb;
    return v;
}

}  // namespace tarvo::exchange
