#pragma once
// The request file ("WnJB" from a unit, "WnJST" from the organ): the common header in slot 0 and
// eleven datasets by slot, every field in order with its type and size and, for each field, the
// column of the same name it is copied from (none for the fields that carry no data). The
// importer's schema of both kinds and the exporter's tables are made from this one table.
// QtCore only (the fuzz target registers the schemas).

#include "exchange/codec/KindSchema.h"
#include "exchange/codec/PlanFile.h"

#include <vector>

namespace tarvo::exchange {

enum TRequestSlot {
    kRequestHeader = 0,
    kRequestRequest = 1,
    kRequestVersion = 2,
    kRequestPositions = 3,
    kRequestUnit = 4,
    kRequestTasks = 5,
    kRequestTaskAmounts = 6,
    kRequestSources = 7,
    kRequestSourceTypes = 8,
    kRequestRemarks = 9,
    kRequestTaskTypes = 10,
    kRequestProgrammes = 11,
};

inline constexpr int kRequestSlotCount = 12;

// Slots 1-11 in order (the header is the common one, "Wniosek Eksport").
const std::vector<TPlanDatasetDef>& RequestFileDatasets();
const TPlanDatasetDef& RequestDataset(int slot);
// The header dataset's name.
QString RequestHeaderName();
// The importer's schema of "WnJB" or "WnJST".
TKindSchema RequestKindSchema(const QString& kind);

}  // namespace tarvo::exchange
