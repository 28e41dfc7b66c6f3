#pragma once
// The forecast file (kind "WPFPg"): the common multi-year header in slot 0, the forecast
// resolution, the forecast version, its items, their yearly values and the dictionary rows of the
// items' codes. Every dataset with its fields in order and the source column each is filled from;
// the importer's schema comes from the same table. QtCore only (the fuzz target registers the
// schema).
#include "exchange/codec/KindSchema.h"
#include "exchange/codec/PlanFile.h"

#include <vector>

namespace tarvo::exchange {

enum TWPFPgSlot {
    kWPFPgHeader = 0,
    kWPFPgResolution = 1,
    kWPFPgForecast = 2,
    kWPFPgItems = 3,
    kWPFPgValues = 4,
    kWPFPgDictionary = 5,
};
inline constexpr int kWPFPgSlots = 6;
inline const QString kWPFPgHeaderName = QStringLiteral("WFPEksport");

// Slots 1-5 in order.
const std::vector<TPlanDatasetDef>& WPFPgFileDatasets();
const TPlanDatasetDef& WPFPgDataset(int slot);
// The importer's schema of "WPFPg".
TKindSchema WPFPgKindSchema();

}  // namespace tarvo::exchange
