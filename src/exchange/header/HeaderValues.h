#pragma once
// The common header's values as this installation fills them for a document kind: the current
// budget year, the moment, the kind and its format version, the signed-in user and the database's
// schema version (CONF 'VerDB'), the unit. The kinds' own NULLs are kept: the multi-year request
// leaves the version, the operators and the status empty, the forecast also the unit.

#include "exchange/codec/ExchangeHeader.h"

#include <QDateTime>
#include <optional>

namespace tarvo::core {
class TdtmMain;
}

namespace tarvo::exchange {

THeaderValues HeaderValuesOf(core::TdtmMain& dm, const TDocumentKind& kind, std::optional<int> jb,
                             const QDateTime& now = QDateTime::currentDateTime());

}  // namespace tarvo::exchange
