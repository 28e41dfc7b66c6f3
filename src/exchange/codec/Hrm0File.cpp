/*
 * Keeps the older schedule layout as one constant table of datasets with their fields, source
 * columns and row keys. The accessors hand out that table or one entry of it, and the schema used
 * to check a read file is built from it too, so an edit here changes both sides. That check
 * refuses a file lacking a field of its schema, hence a field added here also shuts out files
 * written without it.
 */
#include "exchange/codec/Hrm0File.h"

#include "exchange/codec/CommonDatasets.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"

namespace tarvo::exchange {
namespace {

using namespace field_types;

// Builds the line dataset's 27 fields in file order: the two identifiers at positions 0 and 1, M1
// to M12 at 2 to 13, SCHEMA_ID at 14, S1 to S12 at 15 to 26.
std::vector<TPlanFieldDef> lineFields()
{
    static const char* const months[] = {"M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9", "M10", "M11", "M12"};
    static const char* const cells[] = {"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9", "S10", "S11", "S12"};
    std::vector<TPlanFieldDef> f{{"ID_HARM", I, 0, "ID_HARM"}, {"ID_BUDZET_J_POZ", I, 0, "ID_BUDZET_J_POZ"}};
    // One string serves as both the file's field name and the source column, so the two cannot
    // differ.
    for (const char* m : months) f.push_back({m, F, 0, m, A});
    f.push_back({"SCHEMA_ID", I, 0, "SCHEMA_ID"});
    for (const char* c : cells) f.push_back({c, S, 15, c});
    return f;
}

// ID_SRC of the unit, ID_JO of the tasks and ID_UCHWALY of the versions are the exporter's; the
// task types travel as fields only.
const std::vector<TPlanDatasetDef> kDatasets{
    {kHrm0Unit, "JEDNOSTKA BUDZETOWA", "PB_S_JB", UnitFields(), {"ID_JB"}},
    {kHrm0Tasks, "ZADANIA", "PB_ZADANIA", ScheduleTaskFields(), {"ID_ZADANIA", "ID_ZHIST"}},
    {kHrm0Resolutions, "UCHWALY", "PB_UCHWALY", ResolutionFields(), {"ID_UCHWALY"}},
    {kHrm0Versions, "HARMONOGRAM JEDNOST", "PB_HARM_J",
     {{"ID_HARM", I, 0, "ID_HARM"}, {"ID_BUDZET_J", I, 0, "ID_BUDZET_J"}, {"STATUS", I, 0, "STATUS"},
      {"WERSJA", I, 0, "WERSJA"}, {"DATAROZP", DT, 0, "DATAROZP"}, {"STARTOPER", I, 0, "STARTOPER"},
      {"DATAZATW", DT, 0, "DATAZATW"}, {"ZATWOPER", I, 0, "ZATWOPER"}, {"DATAWYS", DT, 0, "DATAWYS"},
      {"LASTMODIFY", DT, 0, "LASTMODIFY"}, {"LASTOPERMOD", I, 0, "LASTOPERMOD"}, {"UWAGI", M, 0, "UWAGI"},
      {"ID_UCHWALY", I, 0, nullptr}}, {"ID_HARM"}},
    {kHrm0Lines, "HARMONOGRAM POZ", "PB_HARM_J_POZ", lineFields(), {"ID_HARM", "ID_BUDZET_J_POZ"}},
    {kHrm0Positions, "KLASYFIKACJA", "PB_BUDZET_J_POZ",
     {{"IDD", I, 0, "IDD"}, {"IDSPRAW", I, 0, "IDSPRAW"}, {"DZIAL", S, 3, "DZIAL"}, {"ROZDZIAL", S, 5, "ROZDZIAL"},
      {"PAR", S, 3, "PAR"}, {"PAR4", S, 1, "PAR4"}, {"ID_ZADANIA", I, 0, "ID_ZADANIA"}, {"PRZEPLYW", S, 1, "PRZEPLYW"}}, {"IDD"}},
    {kHrm0TaskTypes, "PB_S_TYPY_WPF", nullptr, TaskTypeFields(false), {"ID"}},
};

}  // namespace

const std::vector<TPlanDatasetDef>& Hrm0FileDatasets() { return kDatasets; }

const TPlanDatasetDef& Hrm0Dataset(int slot) { return DatasetOfSlot(kDatasets, slot, "Plik harmonogramu"); }

// The id must differ from the second generation's: a lookup returns the first schema with a
// matching id, so a shared one would hide whichever is registered later.
TKindSchema Hrm0KindSchema() { return HeaderedSchema(kHrm0SchemaId, kDatasets, THeaderLayout::ScheduleFirstGeneration, kHrm0HeaderName); }

}  // namespace tarvo::exchange
