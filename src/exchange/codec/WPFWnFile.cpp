/*
 * Describes the seven datasets that follow the header in a multi-year request file and answers
 * questions about the file's layout. One table, built on first use, holds them all. The dataset
 * list, the lookup by slot and the importer's schema read that same table, so a change to a field
 * reaches all three. The header is not part of the table: it is added when the schema is made,
 * under the name found among the document kinds.
 */
#include "exchange/codec/WPFWnFile.h"

#include "exchange/codec/CommonDatasets.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"
#include "exchange/codec/RequestFile.h"

namespace tarvo::exchange {
namespace {

using namespace field_types;

// The unit, the sources and the task types are the common datasets, the request travels with the
// fields of the request file's; made on first use (those tables live in other units).
const std::vector<TPlanDatasetDef>& datasets()
{
    // A function-local static is initialised once even when several threads make the first call,
    // and the references given out stay good until the program ends. The request's fields are
    // copied from the request file's definition at that moment, so a field added there appears in
    // this file too.
    static const std::vector<TPlanDatasetDef> d{
        {kWPFWnUnit, "JB", "PB_S_JB", UnitFields(), {"ID_JB"}},
        {kWPFWnRequest, "PB_WNIOSKI_WPI", "PB_WNIOSKI_WPI", RequestDataset(kRequestRequest).fields, {"ID_WNIOSKU"}},
        {kWPFWnItems, "PB_WNIOSKI_WPI_ZAD", "PB_WNIOSKI_WPI_ZAD",
         {{"ID_WNIOSKU", I, 0, "ID_WNIOSKU"}, {"ID_ZADANIA", I, 0, "ID_ZADANIA"}, {"UWAGI", B, 0, "UWAGI"},
          {"STAT_KONTR", S, 4, "STAT_KONTR"}}, {"ID_WNIOSKU", "ID_ZADANIA"}},
        {kWPFWnFinancing, "PB_WNIOSKI_WPI_ZF", "PB_WNIOSKI_WPI_ZF",
         {{"ID_WNIOSKU", I, 0, "ID_WNIOSKU"}, {"ID_ZADANIA", I, 0, "ID_ZADANIA"}, {"ID_ZF", I, 0, "ID_ZF"}, {"ROK", S, 4, "ROK"},
          {"KWOTA", F, 0, "KWOTA", A}}, {"ID_WNIOSKU", "ID_ZADANIA", "ID_ZF", "ROK"}},
        {kWPFWnTasks, "PB_ZADANIA", "PB_ZADANIA",
         {{"ID_ZADANIA", I, 0, "ID_ZADANIA"}, {"ID_JB", I, 0, "ID_JB"}, {"ZAD_PARENT", I, 0, "ZAD_PARENT"}, {"TYP_PG", S, 1, "TYP_PG"},
          {"KOD_Z", S, 15, "KOD_Z"}, {"KOD_SUBZ", S, 15, "KOD_SUBZ"}, {"NAZWA", S, 250, "NAZWA"}, {"OPIS", M, 0, "OPIS"},
          {"DATA_OD", D, 0, "DATA_OD"}, {"DATA_DO", D, 0, "DATA_DO"}, {"RODZAJ", S, 1, "RODZAJ"}, {"PRZEPLYW", S, 1, "PRZEPLYW"},
          {"TYP_RF", S, 1, "TYP_RF"}, {"WARTOSC_K", F, 0, "WARTOSC_K", A}, {"STATUS_WPI", I, 0, "STATUS_WPI"},
          {"GRUPA_WZP", I, 0, "GRUPA_WZP"}, {"ID_INWESTOR", I, 0, "ID_INWESTOR"}, {"ID_PROG", I, 0, "ID_PROG"},
          {"ID_UE", I, 0, "ID_UE"}, {"ID_ZHIST", I, 0, "ID_ZHIST"}, {"DATAH_OD", D, 0, "DATAH_OD"}, {"DATAH_DO", D, 0, "DATAH_DO"},
          {"ID_UCHWALY", I, 0, "ID_UCHWALY"}, {"ID_DYSP", I, 0, "ID_DYSP"}, {"ZAD_LEVEL", I, 0, "ZAD_LEVEL"},
          {"KOD_R", S, 15, "KOD_R"}, {"TYP_WPF", I, 0, "TYP_WPF"}, {"ID_JO", I, 0, nullptr}}, {"ID_ZADANIA", "ID_ZHIST"}},
        {kWPFWnSources, "PB_S_ZRFIN", "PB_S_ZRFIN", SourceFields(), {"ID_ZRFIN"}},
        {kWPFWnTaskTypes, "TypWPF", "PB_S_TYPY_WPF", TaskTypeFields(true), {"ID"}},
    };
    return d;
}

}  // namespace

const std::vector<TPlanDatasetDef>& WPFWnFileDatasets() { return datasets(); }

const TPlanDatasetDef& WPFWnDataset(int slot) { return DatasetOfSlot(datasets(), slot, "Plik wniosku WPF"); }

// Needs the kind "WPFWn" among the document kinds, because the pointer found is dereferenced
// straight away.
QString WPFWnHeaderName() { return QString::fromUtf8(FindDocumentKind("WPFWn")->headerName); }

// The header comes from the layout argument and its name, because datasets() starts at slot 1.
TKindSchema WPFWnKindSchema() { return HeaderedSchema(kKindMultiYearRequest, datasets(), THeaderLayout::MultiYear, WPFWnHeaderName()); }

}  // namespace tarvo::exchange
