/*
 * Describes the newer schedule layout in one constant table and tells the older layout apart by
 * its header. A read header has to go through that test first, because both generations use the
 * same kind word but need different schemas. The table then serves the accessors by slot and the
 * schema against which the file's layout, values and row keys are checked. The task types dataset
 * may arrive without rows but not without its fields, since the check takes a dataset with no
 * fields for a missing one.
 */
#include "exchange/codec/HrmFile.h"

#include "exchange/codec/CommonDatasets.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"

namespace tarvo::exchange {
namespace {

using namespace field_types;

// ID_SRC of the unit is the exporter's; ID_JO of the tasks and ID_FILTR of the groups and sources
// travel empty (the receiver's pairing markers); the task types travel as fields only.
const std::vector<TPlanDatasetDef> kDatasets{
    {kHrmUnit, "JEDNOSTKA BUDZETOWA", "PB_S_JB", UnitFields(), {"ID_JB"}},
    {kHrmTasks, "ZADANIA", "PB_ZADANIA", ScheduleTaskFields(), {"ID_ZADANIA", "ID_ZHIST"}},
    {kHrmResolutions, "UCHWALY", "PB_UCHWALY", ResolutionFields(), {"ID_UCHWALY"}},
    {kHrmSchedule, "HARMONOGRAM", "PB_HARMONOGRAMY",
     {{"ID_HARMONOGRAMY", I, 0, "ID_HARMONOGRAMY"}, {"DATA_H", D, 0, "DATA_H"}, {"ROKB", S, 4, "ROKB"}, {"ID_JB", I, 0, "ID_JB"},
      {"ID_UCHWALY", I, 0, "ID_UCHWALY"}, {"UWAGI", M, 0, "UWAGI"}}, {"ID_HARMONOGRAMY"}},
    {kHrmVersion, "HARMONOGRAM JEDNOST", "PB_HARM_WERSJE",
     {{"ID_HARM_WERSJE", I, 0, "ID_HARM_WERSJE"}, {"ID_HARMONOGRAMY", I, 0, "ID_HARMONOGRAMY"}, {"WERSJA", I, 0, "WERSJA"},
      {"STATUS", I, 0, "STATUS"}, {"START_DATE", DT, 0, "START_DATE"}, {"START_USER", I, 0, "START_USER"},
      {"LAST_DATE", DT, 0, "LAST_DATE"}, {"LAST_USER", I, 0, "LAST_USER"}, {"ZATW_DATE", DT, 0, "ZATW_DATE"},
      {"ZATW_USER", I, 0, "ZATW_USER"}, {"WYS_DATE", DT, 0, nullptr}, {"WYS_USER", I, 0, "WYS_USER"}, {"UWAGI", M, 0, "UWAGI"}}, {"ID_HARM_WERSJE"}},
    {kHrmPositions, "HARMONOGRAM_POZ", "PB_HARM_POS",
     {{"ID_HARM_POS", I, 0, "ID_HARM_POS"}, {"ID_HARM_WERSJE", I, 0, "ID_HARM_WERSJE"}, {"PRZEPLYW", S, 1, "PRZEPLYW"},
      {"DZIAL", S, 3, "DZIAL"}, {"ROZDZIAL", S, 5, "ROZDZIAL"}, {"ID_GR_PAR", I, 0, "ID_GR_PAR"}, {"PAR", S, 3, "PAR"},
      {"PAR4", S, 1, "PAR4"}, {"ID_GR_ZAD", I, 0, "ID_GR_ZAD"}, {"ID_ZADANIA", I, 0, "ID_ZADANIA"}, {"ID_GR_ZF", I, 0, "ID_GR_ZF"},
      {"ID_ZF", I, 0, "ID_ZF"}, {"M1", F, 0, "M1", A}, {"M2", F, 0, "M2", A}, {"M3", F, 0, "M3", A}, {"M4", F, 0, "M4", A}, {"M5", F, 0, "M5", A},
      {"M6", F, 0, "M6", A}, {"M7", F, 0, "M7", A}, {"M8", F, 0, "M8", A}, {"M9", F, 0, "M9", A}, {"M10", F, 0, "M10", A}, {"M11", F, 0, "M11", A},
      {"M12", F, 0, "M12", A}}, {"ID_HARM_POS"}},
    {kHrmDetailLevels, "KLASYFIKACJA", "PB_HARM_KLAS_B",
     {{"ROKB", S, 4, "ROKB"}, {"PRZEPLYW", S, 1, "PRZEPLYW"}, {"KLAS_B", S, 255, "KLAS_B"}, {"STATUS", I, 0, "STATUS"}}, {"ROKB", "PRZEPLYW"}},
    {kHrmGroups, "GRUPY_PAR", "PB_S_GRUPY_PAR_X",
     {{"ID_GRPAR", I, 0, "ID_GRPAR"}, {"PRZEPLYW", S, 1, "PRZEPLYW"}, {"KOD_GRPAR", S, 6, "KOD_GRPAR"}, {"NAZWA", S, 250, "NAZWA"},
      {"DATA_OD", D, 0, "DATA_OD"}, {"DATA_DO", D, 0, "DATA_DO"}, {"PARENT", I, 0, "PARENT"}, {"KOD_R", S, 12, "KOD_R"},
      {"LEVEL_GRP", I, 0, "LEVEL_GRP"}, {"KOD_0", S, 6, "KOD_0"}, {"UWAGI", M, 0, "UWAGI"}, {"ROK_OD", S, 4, "ROK_OD"},
      {"ROK_DO", S, 4, "ROK_DO"}, {"RODZAJ", I, 0, "RODZAJ"}, {"ID_FILTR", F, 0, nullptr}}, {"ID_GRPAR"}},
    {kHrmSources, "ZRODLA_FIN", "PB_S_ZRFIN", SourceFields(), {"ID_ZRFIN"}},
    {kHrmParagraphs, "PARAGRAFY", "PB_GRUPY_PAR",
     {{"PAR", S, 3, "PAR"}, {"ID_GRPAR", I, 0, "ID_GRPAR"}, {"DATA_OD", D, 0, "DATA_OD"}, {"DATA_DO", D, 0, "DATA_DO"},
      {"HIST", I, 0, "HIST"}}, {"PAR", "ID_GRPAR", "HIST"}},
    {kHrmTaskTypes, "PB_S_TYPY_WPF", nullptr, TaskTypeFields(false), {"ID"}},
};

}  // namespace

// The table lives as long as the program and callers share it without owning it. It is itself
// built during start-up, so static initialisers of other source files must not rely on it being
// filled.
const std::vector<TPlanDatasetDef>& HrmFileDatasets() { return kDatasets; }

// Entries start at slot 1, so a slot sits one place earlier in the table: kHrmVersion, slot 5, is
// at index 4. The header, slot 0, has no entry here.
const TPlanDatasetDef& HrmDataset(int slot) { return DatasetOfSlot(kDatasets, slot, "Plik harmonogramu"); }

// Row keys come from the table as well. In the detail levels the key is ROKB with PRZEPLYW, so two
// rows of one year pass when their PRZEPLYW differs, and a second row with both values equal is
// refused.
TKindSchema HrmKindSchema() { return HeaderedSchema(kKindSchedule, kDatasets, THeaderLayout::Standard, kHrmHeaderName); }

// Looks at field names alone, so a header without rows can be judged too. A header with neither
// field counts as second generation, and whatever else is wrong with it is left to the schema
// check.
bool IsFirstGenerationSchedule(const TExchangeTable& header)
{
    // An absent field gives a negative index and 0 is a valid position, hence the comparison with
    // >= 0. Either field is enough.
    return header.FieldIndex(u"id_Uchwaly") >= 0 || header.FieldIndex(u"HKlB") >= 0;
}

}  // namespace tarvo::exchange
