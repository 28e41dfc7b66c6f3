#pragma once
// The second-generation schedule file (kind "Hrm"): the common header (fields 1-10), the sending
// unit, the tasks of the version's positions with their parents, the schedule's resolution, the
// schedule, the version, its positions, the year's detail levels, the paragraph groups, financing
// sources and paragraph memberships the positions use, and the multi-year task types' fields
// without rows. Every dataset with its fields in order and the source column each is filled from;
// the importer's schema comes from the same table. QtCore only (the fuzz target registers the
// schema).
//
// The first generation writes the same kind word with a longer header; its file is told apart by
// the header's fields (`IsFirstGenerationSchedule`) before any of its values is read.
#include "exchange/codec/KindSchema.h"
#include "exchange/codec/PlanFile.h"

#include <vector>

namespace tarvo::exchange {

enum THrmSlot {
    kHrmHeader = 0,
    kHrmUnit = 1,
    kHrmTasks = 2,
    kHrmResolutions = 3,
    kHrmSchedule = 4,
    kHrmVersion = 5,
    kHrmPositions = 6,
    kHrmDetailLevels = 7,
    kHrmGroups = 8,
    kHrmSources = 9,
    kHrmParagraphs = 10,
    kHrmTaskTypes = 11,
};
inline constexpr int kHrmSlots = 12;
inline const QString kHrmHeaderName = QStringLiteral("NAGLOWEK");
inline const QString kHrmVersionWord = QStringLiteral("2");

// Slots 1-11 in order.
const std::vector<TPlanDatasetDef>& HrmFileDatasets();
const TPlanDatasetDef& HrmDataset(int slot);
// The importer's schema of kind "Hrm".
TKindSchema HrmKindSchema();

// Whether a read header is the first generation's (it carries `id_Uchwaly` or `HKlB`).
bool IsFirstGenerationSchedule(const TExchangeTable& header);

}  // namespace tarvo::exchange
