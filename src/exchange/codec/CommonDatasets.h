#pragma once
// The datasets several document kinds carry, declared once: the sending unit, the tasks of a
// schedule file, the resolutions, the financing sources and the multi-year task types. A kind's
// file lists which of them it carries (under its own dataset name and slot) beside its own
// datasets. QtCore only (the fuzz target registers the kinds' schemas).

#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/PlanFile.h"

#include <vector>

namespace tarvo::exchange {

// The field types under the letters the kinds' dataset tables are written with.
namespace field_types {
inline constexpr TFieldType I = TFieldType::Integer;
inline constexpr TFieldType S = TFieldType::String;
inline constexpr TFieldType D = TFieldType::Date;
inline constexpr TFieldType DT = TFieldType::DateTime;
inline constexpr TFieldType M = TFieldType::Memo;
inline constexpr TFieldType F = TFieldType::Float;
inline constexpr TFieldType B = TFieldType::Blob;
// An amount field (TFieldRole): checked against the amounts' range and scale when read.
inline constexpr TFieldRole A = TFieldRole::Amount;
}  // namespace field_types

// The unit (PB_S_JB) with its fields in the order every kind but the plan file writes them; the
// sender id is the exporter's.
const std::vector<TPlanFieldDef>& UnitFields();
// The tasks (PB_ZADANIA) as both schedule generations write them; ID_JO travels empty (the
// receiver's pairing marker).
const std::vector<TPlanFieldDef>& ScheduleTaskFields();
// The resolutions (PB_UCHWALY) as both schedule generations write them.
const std::vector<TPlanFieldDef>& ResolutionFields();
// The financing sources (PB_S_ZRFIN) as the schedule and multi-year request files write them;
// ID_FILTR travels empty.
const std::vector<TPlanFieldDef>& SourceFields();
// The multi-year task types (PB_S_TYPY_WPF): read from their table, or fields only (no rows).
const std::vector<TPlanFieldDef>& TaskTypeFields(bool read);

// The dataset of `slot` among a file's datasets; throws TExchangeError naming the file ("Plik
// harmonogramu") when it has none there.
const TPlanDatasetDef& DatasetOfSlot(const std::vector<TPlanDatasetDef>& datasets, int slot, const char* file);
// The importer's schema of a kind whose file starts with the common header of `layout`.
TKindSchema HeaderedSchema(const QString& kind, const std::vector<TPlanDatasetDef>& datasets, THeaderLayout layout, const QString& headerName);

}  // namespace tarvo::exchange
