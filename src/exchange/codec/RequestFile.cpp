/*
 * Describes the request file's datasets, apart from its header, in one constant table and serves
 * that table whole, by slot, or as the importer's schema. The header's name is looked up among the
 * document kinds, and RequestKindSchema hands it to HeaderedSchema together with the table. The
 * definitions use the plan file's structs but are a separate list, so a field edited there does
 * not change here: KOD_R of the tasks holds 12 characters here and 15 in the plan. Field lists
 * that come from helpers such as TaskTypeFields are the exception.
 */
#include "exchange/codec/RequestFile.h"

#include "exchange/codec/CommonDatasets.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"

namespace tarvo::exchange {
namespace {

using namespace field_types;

// `ID_FILTR` of sources, source types and programmes and `ID_JO` of tasks are the importer's
// working markers and carry nothing; the unit's `ID_SRC` is the sender id the exporter sets.
const std::vector<TPlanDatasetDef> kDatasets{
    {kRequestRequest, "Wnioski", "PB_WNIOSKI",
     {{"ID_WNIOSKU", I, 0, "ID_WNIOSKU"}, {"ID_JB", I, 0, "ID_JB"}, {"ROKB", S, 4, "ROKB"}, {"STATUS", I, 0, "STATUS"},
      {"PODTYP", I, 0, "PODTYP"}, {"UWAGI", M, 0, "UWAGI"}, {"UWAGIJST", B, 0, "UWAGIJST"}, {"DATA_W", DT, 0, "DATA_W"},
      {"NR_W", S, 25, "NR_W"}, {"TRESC_W", B, 0, "TRESC_W"}, {"ID_DECYD", I, 0, "ID_DECYD"}, {"ID_UCHWALY", I, 0, "ID_UCHWALY"},
      {"DATAROZP", DT, 0, "DATAROZP"}, {"STARTOPER", I, 0, "STARTOPER"}, {"LASTMODIFY", DT, 0, "LASTMODIFY"},
      {"LASTOPERMOD", I, 0, "LASTOPERMOD"}, {"DATAZATW", DT, 0, "DATAZATW"}, {"ZATWOPER", I, 0, "ZATWOPER"},
      {"DECYZJAJST", DT, 0, "DECYZJAJST"}, {"DECYZJAJST_OPER", I, 0, "DECYZJAJST_OPER"}, {"DATAWYS", D, 0, "DATAWYS"},
      {"DATAWYSJST", D, 0, "DATAWYSJST"}, {"DATAWERYF", DT, 0, "DATAWERYF"}, {"WERYFOPER", I, 0, "WERYFOPER"}}, {"ID_WNIOSKU"}},
    {kRequestVersion, "Wnioski Jednostkowe", "PB_WNIOSEK_J",
     {{"IDSPRAW", I, 0, "IDSPRAW"}, {"ID_JB", I, 0, "ID_JB"}, {"ROK", S, 4, "ROK"}, {"STATUS", I, 0, "STATUS"},
      {"WERSJA", I, 0, "WERSJA"}, {"DATAROZP", DT, 0, "DATAROZP"}, {"DATAZATW", DT, 0, "DATAZATW"}, {"DATAWYS", DT, 0, "DATAWYS"},
      {"LASTMODIFY", DT, 0, "LASTMODIFY"}, {"UWAGI", M, 0, "UWAGI"}, {"PRZEPLYW", S, 1, "PRZEPLYW"},
      {"ID_UCHWALY", I, 0, "ID_UCHWALY"}, {"ID_COMPARE", I, 0, "ID_COMPARE"}, {"VAL_R1", F, 0, "VAL_R1", A},
      {"VAL_R2", F, 0, "VAL_R2"}, {"VAL_R3", F, 0, "VAL_R3"}, {"VAL_I1", I, 0, "VAL_I1"}, {"VAL_I2", I, 0, "VAL_I2"},
      {"VAL_I3", I, 0, "VAL_I3"}, {"STARTOPER", I, 0, "STARTOPER"}, {"LASTOPERMOD", I, 0, "LASTOPERMOD"},
      {"ZATWOPER", I, 0, "ZATWOPER"}, {"ID_PWYKJ", I, 0, "ID_PWYKJ"}}, {"IDSPRAW"}},
    {kRequestPositions, "Wnioski Pozycje", "PB_WNIOSEK_J_POZ",
     {{"IDD", I, 0, "IDD"}, {"IDSPRAW", I, 0, "IDSPRAW"}, {"ID_ZADANIA", I, 0, "ID_ZADANIA"}, {"DZIAL", S, 3, "DZIAL"},
      {"ROZDZIAL", S, 5, "ROZDZIAL"}, {"PAR4", S, 1, "PAR4"}, {"PAR", S, 3, "PAR"}, {"WARTOSC", F, 0, "WARTOSC", A},
      {"PRZEPLYW", S, 1, "PRZEPLYW"}, {"UWAGI", B, 0, "UWAGI"}, {"ID_ZRFIN", I, 0, "ID_ZRFIN"}, {"ID_KONTR", I, 0, "ID_KONTR"},
      {"STAT_KONTR", S, 1, "STAT_KONTR"}}, {"IDD"}},
    {kRequestUnit, "Jednostka Budzetowa", "PB_S_JB", UnitFields(), {"ID_JB"}},
    {kRequestTasks, "Zadania", "PB_ZADANIA",
     {{"ID_ZADANIA", I, 0, "ID_ZADANIA"}, {"ID_JB", I, 0, "ID_JB"}, {"ZAD_PARENT", I, 0, "ZAD_PARENT"}, {"TYP_PG", S, 1, "TYP_PG"},
      {"KOD_Z", S, 15, "KOD_Z"}, {"KOD_SUBZ", S, 15, "KOD_SUBZ"}, {"NAZWA", S, 250, "NAZWA"}, {"OPIS", M, 0, "OPIS"},
      {"DATA_OD", D, 0, "DATA_OD"}, {"DATA_DO", D, 0, "DATA_DO"}, {"RODZAJ", S, 1, "RODZAJ"}, {"PRZEPLYW", S, 1, "PRZEPLYW"},
      {"WARTOSC_K", F, 0, "WARTOSC_K", A}, {"TYP_RF", S, 1, "TYP_RF"}, {"STATUS_WPI", I, 0, "STATUS_WPI"},
      {"GRUPA_WZP", I, 0, "GRUPA_WZP"}, {"ID_INWESTOR", I, 0, "ID_INWESTOR"}, {"ID_PROG", I, 0, "ID_PROG"},
      {"ID_UE", I, 0, "ID_UE"}, {"ID_JO", I, 0, nullptr}, {"ID_ZHIST", I, 0, "ID_ZHIST"}, {"DATAH_OD", D, 0, "DATAH_OD"},
      {"DATAH_DO", D, 0, "DATAH_DO"}, {"ID_UCHWALY", I, 0, "ID_UCHWALY"}, {"ID_DYSP", I, 0, "ID_DYSP"},
      {"ZAD_LEVEL", I, 0, "ZAD_LEVEL"}, {"KOD_R", S, 12, "KOD_R"}, {"TYP_WPF", I, 0, "TYP_WPF"}, {"CEL", M, 0, "CEL"}}, {"ID_ZADANIA", "ID_ZHIST"}},
    {kRequestTaskAmounts, "Zadania_K", "PB_ZADANIA_K",
     {{"ID_ZADANIA", I, 0, "ID_ZADANIA"}, {"ROK", S, 4, "ROK"}, {"ID_ZF", I, 0, "ID_ZF"}, {"KWOTA", F, 0, "KWOTA", A},
      {"RODZAJ", S, 1, "RODZAJ"}, {"DATA", D, 0, "DATA"}, {"ROKB", S, 4, "ROKB"}, {"IDD", I, 0, "IDD"}}, {"ID_ZADANIA", "ROKB", "ROK", "ID_ZF", "IDD"}},
    {kRequestSources, "Zrodla Finansowania", "PB_S_ZRFIN",
     {{"ID_ZRFIN", I, 0, "ID_ZRFIN"}, {"PRZEPLYW", S, 1, "PRZEPLYW"}, {"KOD_ZRFIN", S, 5, "KOD_ZRFIN"},
      {"SKROT", S, 20, "SKROT"}, {"NAZWA", S, 120, "NAZWA"}, {"OPIS", M, 0, "OPIS"}, {"ID_TYP", I, 0, "ID_TYP"},
      {"ID_FILTR", I, 0, nullptr}}, {"ID_ZRFIN"}},
    {kRequestSourceTypes, "Typ Zrodla finansowania", "PB_S_TYPY_ZRFIN",
     {{"ID_TYP", I, 0, "ID_TYP"}, {"KOD", S, 20, "KOD"}, {"NAZWA", S, 150, "NAZWA"}, {"OPIS", M, 0, "OPIS"},
      {"RODZAJ", S, 1, "RODZAJ"}, {"ID_FILTR", I, 0, nullptr}}, {"ID_TYP"}},
    {kRequestRemarks, "Uwagi", "PB_UWAGI",
     {{"IDD", I, 0, "IDD"}, {"IDSPRAW", I, 0, "IDSPRAW"}, {"ID_ZF", I, 0, "ID_ZF"}, {"ID_UCHWALY", I, 0, "ID_UCHWALY"},
      {"KOD", S, 4, "KOD"}, {"PRZEPLYW", S, 1, "PRZEPLYW"}, {"UWAGI", M, 0, "UWAGI"}}, {"IDD", "IDSPRAW", "ID_ZF", "ID_UCHWALY", "KOD", "PRZEPLYW"}},
    {kRequestTaskTypes, "PB_S_TYPY_WPF", "PB_S_TYPY_WPF", TaskTypeFields(true), {"ID"}},
    {kRequestProgrammes, "S_PROGRAMY_WPI", "PB_S_PROGRAMY_WPI",
     {{"ID_PROG", F, 0, "ID_PROG"}, {"KOD", S, 6, "KOD"}, {"NAZWA", S, 150, "NAZWA"}, {"DATA_OD", D, 0, "DATA_OD"},
      {"DATA_DO", D, 0, "DATA_DO"}, {"OPIS", M, 0, "OPIS"}, {"UWAGI", M, 0, "UWAGI"}, {"ID_FILTR", F, 0, nullptr}}, {"ID_PROG"}},
};

}  // namespace

// The first entry is slot 1, so the entry at index i has slot i + 1: the positions, slot 3, are at
// index 2. There are eleven entries, while kRequestSlotCount is 12 because it counts the header
// too. A loop over this vector leaves the header out, and an exporter has to make that one
// separately.
const std::vector<TPlanDatasetDef>& RequestFileDatasets() { return kDatasets; }

// Slots 1 to 11 have a definition; kRequestHeader, 0, has none, so do not ask for the header here.
// Pass a slot and not an index: slot 1 is "Wnioski", while kDatasets[1] is "Wnioski Jednostkowe".
// In this file the dataset's name often differs from its source table, so the two strings cannot
// stand in for each other.
const TPlanDatasetDef& RequestDataset(int slot) { return DatasetOfSlot(kDatasets, slot, "Plik wniosku"); }

// Both kinds take the name from the "WnJB" entry. The result of the lookup is dereferenced at
// once, so that kind must stay registered under exactly this spelling. The stored name is decoded
// as UTF-8, so it may hold letters outside ASCII, unlike the dataset and field names of the table.
// Each call builds a new string.
QString RequestHeaderName() { return QString::fromUtf8(FindDocumentKind("WnJB")->headerName); }

// The two request kinds share the datasets, the header layout and the header name, so the kind
// passed in is all that differs between their schemas. It is handed on unchanged and has to be the
// exact id. The header travels as a layout and a name because the table itself starts at slot 1.
TKindSchema RequestKindSchema(const QString& kind) { return HeaderedSchema(kind, kDatasets, THeaderLayout::Standard, RequestHeaderName()); }

}  // namespace tarvo::exchange
