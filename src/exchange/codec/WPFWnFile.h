#pragma once
// The multi-year request file ("WPFWn"): the common multi-year header in slot 0 and seven datasets
// by slot: the unit (with this installation's sender id), the request, its items, its financing
// rows, the task versions valid on the day of the export (the items' proposals among them), the
// financing sources the rows name and the multi-year task types. Every field in order with its type
// and size and the column of the same name it is copied from; the working markers of the receiver
// (`ID_JO` of tasks, `ID_FILTR` of sources) and the sender id carry no column. The importer's
// schema and the exporter's tables are made from this one table. QtCore only (the fuzz target
// registers the schema).

#include "exchange/codec/KindSchema.h"
#include "exchange/codec/PlanFile.h"

#include <vector>

namespace tarvo::exchange {

enum TWPFWnSlot {
    kWPFWnHeader = 0,
    kWPFWnUnit = 1,
    kWPFWnRequest = 2,
    kWPFWnItems = 3,
    kWPFWnFinancing = 4,
    kWPFWnTasks = 5,
    kWPFWnSources = 6,
    kWPFWnTaskTypes = 7,
};
inline constexpr int kWPFWnSlots = 8;

// Slots 1-7 in order.
const std::vector<TPlanDatasetDef>& WPFWnFileDatasets();
const TPlanDatasetDef& WPFWnDataset(int slot);
// The header dataset's name, "WFPWniosekEksport".
QString WPFWnHeaderName();
// The importer's schema of "WPFWn".
TKindSchema WPFWnKindSchema();

}  // namespace tarvo::exchange
