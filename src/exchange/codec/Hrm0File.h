#pragma once
// The first-generation schedule file (kind "Hrm", told apart from the second generation by its
// fourteen-field header): the header with the resolution, its type and the classification scale;
// the sending unit with this installation's sender id; the tasks of the lines' plan positions with
// their parents; the resolutions; the schedule versions (PB_HARM_J with the resolution of their
// unit plan); their lines (PB_HARM_J_POZ); the plan positions those lines belong to; the
// multi-year task types' fields without rows. Every dataset with its fields in order and the
// source column each is filled from; the importer's schema (id "Hrm0") comes from the same table.
// QtCore only (the fuzz target registers the schema).
#include "exchange/codec/KindSchema.h"
#include "exchange/codec/PlanFile.h"

#include <vector>

namespace tarvo::exchange {

enum THrm0Slot {
    kHrm0Header = 0,
    kHrm0Unit = 1,
    kHrm0Tasks = 2,
    kHrm0Resolutions = 3,
    kHrm0Versions = 4,
    kHrm0Lines = 5,
    kHrm0Positions = 6,
    kHrm0TaskTypes = 7,
};
inline constexpr int kHrm0Slots = 8;
inline const QString kHrm0HeaderName = QStringLiteral("NAGLOWEK");
inline const QString kHrm0SchemaId = QStringLiteral("Hrm0");
inline const QString kHrm0Version = QStringLiteral("2");

// Slots 1-7 in order (the header is the common one of fourteen fields).
const std::vector<TPlanDatasetDef>& Hrm0FileDatasets();
const TPlanDatasetDef& Hrm0Dataset(int slot);
// The importer's schema of the first-generation schedule file.
TKindSchema Hrm0KindSchema();

}  // namespace tarvo::exchange
