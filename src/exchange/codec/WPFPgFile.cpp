/*
 * Describes the forecast file's five datasets after the header in one constant table, from which
 * both the lookups and the schema are served. The rows form a chain through their ids: a version
 * names its resolution by ID_UCHWALY, an item its version by ID_WPF_PROG, and a value its item by
 * IDD. An exporter or importer that drops a parent row leaves its children pointing at nothing.
 */
#include "exchange/codec/WPFPgFile.h"

#include "exchange/codec/CommonDatasets.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"

namespace tarvo::exchange {
namespace {

using namespace field_types;

// The forecast row is filled by typed reads (an empty integer 0, an empty date the zero date);
// DATAWERYF and WERYFOPER travel empty.
const std::vector<TPlanDatasetDef> kDatasets{
    {kWPFPgResolution, "PB_UCHWALY_N", "PB_UCHWALY_N",
     {{"ID_UCHWALY", F, 0, "ID_UCHWALY"}, {"ROKB", S, 4, "ROKB"}, {"STATUS", I, 0, "STATUS"}, {"TYPSPR", S, 4, "TYPSPR"},
      {"DATAROZP", D, 0, "DATAROZP"}, {"DATAZATW", D, 0, "DATAZATW"}, {"LASTMODIFY", D, 0, "LASTMODIFY"}, {"UWAGI", M, 0, "UWAGI"},
      {"PODSTAWAP", M, 0, "PODSTAWAP"}, {"DATA_U", D, 0, "DATA_U"}, {"TRESC_U", M, 0, "TRESC_U"}, {"NR_U", S, 25, "NR_U"},
      {"ID_DECYD", F, 0, "ID_DECYD"}, {"DATA_UOD", D, 0, "DATA_UOD"}, {"PODTYP", F, 0, "PODTYP"}, {"STATUS_H", F, 0, "STATUS_H"},
      {"KOLEJ_U", F, 0, "KOLEJ_U"}}, {"ID_UCHWALY"}},
    {kWPFPgForecast, "PB_WPF_PROG", "PB_WPF_PROG",
     {{"ID_WPF_PROG", I, 0, "ID_WPF_PROG"}, {"NR", S, 25, "NR"}, {"ROK", S, 4, "ROK"}, {"ROK_OD", S, 4, "ROK_OD"},
      {"ROK_DO", S, 4, "ROK_DO"}, {"STATUS", I, 0, "STATUS"}, {"WERSJA", I, 0, "WERSJA"}, {"ZATWOPER", I, 0, "ZATWOPER"},
      {"DATAZATW", D, 0, "DATAZATW"}, {"DATAWERYF", DT, 0, nullptr}, {"WERYFOPER", I, 0, nullptr},
      {"ID_UCHWALY", I, 0, "ID_UCHWALY"}, {"UWAGI", M, 0, "UWAGI"}, {"STARTOPER", I, 0, "STARTOPER"},
      {"DATAROZP", D, 0, "DATAROZP"}, {"LASTOPERMOD", I, 0, "LASTOPERMOD"}, {"LASTMODIFY", DT, 0, "LASTMODIFY"}}, {"ID_WPF_PROG"}},
    {kWPFPgItems, "PB_WPF_PROG_POZ", "PB_WPF_PROG_POZ",
     {{"IDD", I, 0, "IDD"}, {"ID_WPF_PROG", I, 0, "ID_WPF_PROG"}, {"ID_S_POZ", S, 4, "ID_S_POZ"}, {"NAZWA", S, 250, "NAZWA"}}, {"IDD"}},
    {kWPFPgValues, "PB_WPF_PROG_WART", "PB_WPF_PROG_WART",
     {{"IDD_W", I, 0, "IDD_W"}, {"IDD", I, 0, "IDD"}, {"ROK", S, 4, "ROK"}, {"WARTOSC", F, 0, "WARTOSC", A}}, {"IDD_W"}},
    {kWPFPgDictionary, "PB_S_WPF", "PB_S_WPF",
     {{"ID", S, 4, "ID"}, {"KOLEJ", I, 0, "KOLEJ"}, {"KOD", S, 4, "KOD"}, {"NAZWA", S, 250, "NAZWA"}, {"POZIOM", I, 0, "POZIOM"},
      {"PARENT", I, 0, "PARENT"}, {"SUMA", I, 0, "SUMA"}, {"EDYCJA", I, 0, "EDYCJA"}, {"USUWANIE", I, 0, "USUWANIE"},
      {"DATA_OD", D, 0, "DATA_OD"}, {"DATA_DO", D, 0, "DATA_DO"}, {"UWAGI", B, 0, "UWAGI"}, {"SQL", B, 0, "SQL"},
      {"SQLJST", B, 0, "SQLJST"}, {"SQLTARVO", B, 0, "SQLTARVO"}}, {"ID"}},
};

}  // namespace

// Index i holds slot i + 1, as the header has no entry; kWPFPgSlots, 6, counts the header and is
// no bound for this vector.
const std::vector<TPlanDatasetDef>& WPFPgFileDatasets() { return kDatasets; }

// Valid for slots 1 to 5. The values, slot 4, are at index 3.
const TPlanDatasetDef& WPFPgDataset(int slot) { return DatasetOfSlot(kDatasets, slot, "Plik prognozy"); }

// Unlike the request file, this one has the MultiYear header layout, and its header name is a
// constant from the header file, not a lookup.
TKindSchema WPFPgKindSchema() { return HeaderedSchema(kKindForecast, kDatasets, THeaderLayout::MultiYear, kWPFPgHeaderName); }

}  // namespace tarvo::exchange
