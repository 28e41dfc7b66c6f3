#pragma once
// The plan file ("bud"): its fourteen datasets by slot (slot 9 stays empty), every field in order
// with its type and size, and for each field the one source column it is filled from. The map is
// explicit: a field without a column stays NULL, and no other column of the source travels. The
// importer's schema of the kind and the exporter's tables are both made from this one table.
// QtCore only (the fuzz target registers the schema).

#include "exchange/codec/ExchangeTable.h"
#include "exchange/codec/KindSchema.h"

#include <QDateTime>
#include <optional>
#include <vector>

namespace tarvo::exchange {

enum TPlanSlot {
    kPlanHeader = 0,
    kPlanVersions = 1,
    kPlanTasks = 2,
    kPlanTaskAmounts = 3,
    kPlanTaskYears = 4,
    kPlanUnit = 5,
    kPlanSources = 6,
    kPlanResolutions = 7,
    kPlanSourceTypes = 8,
    kPlanPositions = 10,
    kPlanProgrammes = 11,
    kPlanEuProjects = 12,
    kPlanRemarks = 13,
    kPlanTaskTypes = 14,
};

// What a field's value is beyond its type: amounts are checked against the amounts' range and
// scale when read, and written at that scale.
enum class TFieldRole { Plain, Amount };

struct TPlanFieldDef {
    const char* name;
    TFieldType type;
    int size;            // strings only
    const char* column;  // the source column; nullptr: never filled (NULL) or filled by the exporter
    TFieldRole role = TFieldRole::Plain;
};

struct TPlanDatasetDef {
    int slot;
    const char* name;   // the dataset's name in the file
    const char* table;  // the source table (nullptr: the header)
    std::vector<TPlanFieldDef> fields;
    // The fields that tell the rows apart, as the source table's key does (TSchemaDataset::key).
    std::vector<const char*> key{};
};

// Slots 0-8 and 10-14 in order.
const std::vector<TPlanDatasetDef>& PlanFileDatasets();
const TPlanDatasetDef& PlanDataset(int slot);
// The file table of a dataset: its fields, no rows.
TExchangeTable MakePlanTable(const TPlanDatasetDef& def);
// The importer's schema of the kind "bud".
TKindSchema PlanKindSchema();
// The importer's schema of a kind whose file holds `datasets` (a file of another kind made from
// the same kind of table).
TKindSchema DatasetsSchema(const QString& kind, const std::vector<TPlanDatasetDef>& datasets);

inline constexpr int kPlanFileVersion = 8;

// The plan header's values (slot 0 "Naglowek").
struct TPlanHeader {
    int jb = 0;
    QString rokBudzetowy;
    QString uzytkownik;
    QDateTime dataWykonania;
    int idUchwaly = 0;
    QString typSpr;
    int podtyp = 0;
    QString verBazy;

    bool operator==(const TPlanHeader&) const = default;
};
TExchangeTable MakePlanHeader(const TPlanHeader& h);
// Throws TExchangeError when the table has no row.
TPlanHeader ReadPlanHeader(const TExchangeTable& header);

}  // namespace tarvo::exchange
