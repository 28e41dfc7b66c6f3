/*
 * Holds the datasets of the expected-execution file in one constant table and derives from it a
 * schema for each kind that shares the layout. The slot accessors show the full table whatever the
 * kind; only the schema builder narrows it, so code working with "Nagl" has to leave out the other
 * slots itself. The task fields are spelled out here instead of coming from the list the schedule
 * files share, so a change to that list does not reach this layout.
 */
#include "exchange/codec/PWykFile.h"

#include "exchange/codec/CommonDatasets.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"

namespace tarvo::exchange {
namespace {

using namespace field_types;

// ID_SRC of the unit and ID_JO of the tasks are the exporter's; the task types travel as fields only.
const std::vector<TPlanDatasetDef> kDatasets{
    {kPWykDocument, "PWYK", "PB_PWYK",
     {{"ID_PWYK", I, 0, "ID_PWYK"}, {"ROKB", S, 4, "ROKB"}, {"DATA_PWYK", DT, 0, "DATA_PWYK"}, {"STATUS", I, 0, "STATUS"},
      {"DATAROZP", DT, 0, "DATAROZP"}, {"STARTOPER", I, 0, "STARTOPER"}, {"DATAZATW", DT, 0, "DATAZATW"},
      {"ZATWOPER", I, 0, "ZATWOPER"}, {"LASTMODIFY", DT, 0, "LASTMODIFY"}, {"LASTOPERMOD", I, 0, "LASTOPERMOD"},
      {"UWAGI", M, 0, "UWAGI"}}, {"ID_PWYK"}},
    {kPWykUnitPart, "PWYK_J", "PB_PWYK_J",
     {{"ID_PWYK_J", I, 0, "ID_PWYK_J"}, {"ID_JB", I, 0, "ID_JB"}, {"ROK", S, 4, "ROK"}, {"ID_PWYK", I, 0, "ID_PWYK"},
      {"STATUS", I, 0, "STATUS"}, {"DATAROZP", DT, 0, "DATAROZP"}, {"STARTOPER", I, 0, "STARTOPER"},
      {"DATAZATW", DT, 0, "DATAZATW"}, {"ZATWOPER", I, 0, "ZATWOPER"}, {"LASTMODIFY", DT, 0, "LASTMODIFY"},
      {"LASTOPERMOD", I, 0, "LASTOPERMOD"}, {"UWAGI", M, 0, "UWAGI"}}, {"ID_PWYK_J"}},
    {kPWykPositions, "PWYK_J_POZ", "PB_PWYK_J_POZ",
     {{"ID_PWYK_J_POZ", I, 0, "ID_PWYK_J_POZ"}, {"ID_PWYK_J", I, 0, "ID_PWYK_J"}, {"PRZEPLYW", S, 1, "PRZEPLYW"},
      {"DZIAL", S, 3, "DZIAL"}, {"ROZDZIAL", S, 5, "ROZDZIAL"}, {"PAR", S, 3, "PAR"}, {"PAR4", S, 1, "PAR4"},
      {"ID_ZADANIA", I, 0, "ID_ZADANIA"}, {"WARTOSC", F, 0, "WARTOSC", A}}, {"ID_PWYK_J_POZ"}},
    {kPWykUnit, "JEDNOSTKA BUDZET", "PB_S_JB", UnitFields(), {"ID_JB"}},
    {kPWykTasks, "ZADANIA", "PB_ZADANIA",
     {{"ID_ZADANIA", I, 0, "ID_ZADANIA"}, {"ID_JB", I, 0, "ID_JB"}, {"ZAD_PARENT", I, 0, "ZAD_PARENT"},
      {"TYP_PG", S, 1, "TYP_PG"}, {"KOD_Z", S, 15, "KOD_Z"}, {"KOD_SUBZ", S, 15, "KOD_SUBZ"}, {"NAZWA", S, 250, "NAZWA"},
      {"OPIS", B, 0, "OPIS"}, {"DATA_OD", DT, 0, "DATA_OD"}, {"DATA_DO", DT, 0, "DATA_DO"}, {"RODZAJ", S, 1, "RODZAJ"},
      {"PRZEPLYW", S, 1, "PRZEPLYW"}, {"WARTOSC_K", F, 0, "WARTOSC_K", A}, {"TYP_RF", S, 1, "TYP_RF"},
      {"STATUS_WPI", I, 0, "STATUS_WPI"}, {"GRUPA_WZP", I, 0, "GRUPA_WZP"}, {"ID_INWESTOR", I, 0, "ID_INWESTOR"},
      {"ID_UE", I, 0, "ID_UE"}, {"ID_PROG", I, 0, "ID_PROG"}, {"ID_JO", I, 0, nullptr}, {"ID_ZHIST", I, 0, "ID_ZHIST"},
      {"DATAH_OD", DT, 0, "DATAH_OD"}, {"DATAH_DO", DT, 0, "DATAH_DO"}, {"ID_UCHWALY", I, 0, "ID_UCHWALY"},
      {"ID_DYSP", I, 0, "ID_DYSP"}, {"ZAD_LEVEL", I, 0, "ZAD_LEVEL"}, {"KOD_R", S, 15, "KOD_R"}}, {"ID_ZADANIA", "ID_ZHIST"}},
    {kPWykTaskTypes, "PB_S_TYPY_WPF", nullptr, TaskTypeFields(false), {"ID"}},
};

}  // namespace

// The full table of six datasets, including those a "Nagl" file does not carry.
const std::vector<TPlanDatasetDef>& PWykFileDatasets() { return kDatasets; }

// Takes the slot number, not the position in the table: kPWykPositions, slot 3, is the third
// entry, at index 2.
const TPlanDatasetDef& PWykDataset(int slot) { return DatasetOfSlot(kDatasets, slot, "Plik wykonania"); }

// The kind is also the schema's id, which is why "Zatw" gets a schema of its own although it
// equals that of "Jedn" in everything else. The kind is not checked: a word other than "Nagl"
// yields the full set of datasets.
TKindSchema PWykKindSchema(const QString& kind)
{
    // "Nagl" carries the document alone.
    std::vector<TPlanDatasetDef> datasets;
    // For "Nagl" only slot 1 is copied, for the other kinds slots 1 to 6. The narrowing is needed
    // because the check refuses a file that lacks a dataset of its schema, so the full list would
    // turn away every "Nagl" file.
    for (const TPlanDatasetDef& d : kDatasets)
        if (kind != kKindExecutionOrgan || d.slot == kPWykDocument) datasets.push_back(d);
    // The header's schema is added for every kind, so "Nagl" ends with two datasets and the others
    // with seven.
    return HeaderedSchema(kind, datasets, THeaderLayout::Execution, kPWykHeaderName);
}

}  // namespace tarvo::exchange
