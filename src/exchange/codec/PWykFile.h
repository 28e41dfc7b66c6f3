#pragma once
// The expected-execution file: the organ's document of one "na dzień" date and at most one unit's
// part of it. Kind "Jedn" carries slots 0-6 (header, document, unit part, its positions, the unit,
// the unit's tasks with their parents, the multi-year task types' fields without rows); kind
// "Nagl" only the header and the document. "Zatw" is read like "Jedn". Every dataset with its
// fields in order and the source column each is filled from; the importer's schemas come from the
// same table. QtCore only (the fuzz target registers the schemas).
#include "exchange/codec/KindSchema.h"
#include "exchange/codec/PlanFile.h"

#include <vector>

namespace tarvo::exchange {

enum TPWykSlot {
    kPWykHeader = 0,
    kPWykDocument = 1,
    kPWykUnitPart = 2,
    kPWykPositions = 3,
    kPWykUnit = 4,
    kPWykTasks = 5,
    kPWykTaskTypes = 6,
};
inline constexpr int kPWykSlots = 7;
inline const QString kPWykHeaderName = QStringLiteral("WYKONANIE EKSPORT");
inline const QString kPWykVersion = QStringLiteral("2");

// Slots 1-6 in order (the header is the common one of the execution layout).
const std::vector<TPlanDatasetDef>& PWykFileDatasets();
const TPlanDatasetDef& PWykDataset(int slot);
// The importer's schema of "Jedn" (also used for "Zatw") and of "Nagl".
TKindSchema PWykKindSchema(const QString& kind);

}  // namespace tarvo::exchange
