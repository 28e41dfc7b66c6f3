#pragma once
// The plan file's positions as the yardsticks of the plan export build them: each sourceless
// position once per financing row of its own (with that row's source), then itself.
#include "BareClient.h"

#include <QHash>
#include <utility>
#include <vector>

namespace tarvo::bench {

inline Answer ExpandedPositions(const std::vector<std::pair<qint64, qint64>>& positionRows,
                                const QHash<qint64, std::vector<qint64>>& pairing)
{
    Answer positions;
    for (const auto& [idd, zrfin] : positionRows) {
        if (zrfin == 0)
            for (qint64 zf : pairing.value(idd)) {
                positions.add(idd);
                positions.add(zf);
                positions.endRow();
            }
        positions.add(idd);
        positions.add(zrfin);
        positions.endRow();
    }
    return positions;
}

}  // namespace tarvo::bench
