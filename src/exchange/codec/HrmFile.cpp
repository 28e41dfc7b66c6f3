#include "exchange/codec/HrmFile.h"

#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"

namespace tarvo::exchange {
namespace {

constexpr TFieldType I = TFieldType::Integer;
constexpr TFieldType S = TFieldType::String;
constexpr TFieldType D = TFieldType::Date;
constexpr TFieldType DT = TFieldType::DateTime;
constexpr TFieldType M = TFieldType::Memo;
constexpr TFieldType F = TFieldType::Float;
constexpr TFieldType B = TFieldType::Blob;

// ID_SRC of the unit is the exporter's; ID_JO of the tasks and ID_FILTR of the groups and sources
// travel empty (the receiver's pairing markers); the task types travel as fields only.
const std::vector<TPlanDatasetDef> kDatasets{
    {kHrmUnit, "JEDNOSTKA BUDZETOWA", "PB_S_JB",
     {{"ID_JB", I, 0, "ID_JB"}, {"KOD_JB", S, 15, "KOD_JB"}, {"TYP_JB", S, 2, "TYP_JB"}, {"SKROT", S, 25, "SKROT"},
      {"NAZWA", S, 200, "NAZWA"}, {"MIASTO", S, 40, "MIASTO"}, {"ULICA", S, 40, "ULICA"}, {"PNA", S, 6, "PNA"},
      {"POCZTA", S, 40, "POCZTA"}, {"TEL1", S, 20, "TEL1"}, {"TEL2", S, 20, "TEL2"}, {"TEL3", S, 20, "TEL3"},
      {"KONTAKT", S, 80, "KONTAKT"}, {"EMAIL", S, 128, "EMAIL"}, {"UWAGI", M, 0, "UWAGI"}, {"REGON", S, 9, "REGON"},
      {"REGON2", S, 5, "REGON2"}, {"WK", S, 2, "WK"}, {"PK", S, 2, "PK"}, {"GK", S, 2, "GK"}, {"GT", S, 1, "GT"},
      {"PT", S, 1, "PT"}, {"KIEROWNIK", S, 40, "KIEROWNIK"}, {"KSIEGOWY", S, 40, "KSIEGOWY"},
      {"KIEROWNIK_F", S, 40, "KIEROWNIK_F"}, {"KSIEGOWY_F", S, 40, "KSIEGOWY_F"}, {"DPOCZ", DT, 0, "DPOCZ"},
      {"DKON", DT, 0, "DKON"}, {"NIP", S, 13, "NIP"}, {"KONTO", S, 50, "KONTO"}, {"BANK", S, 200, "BANK"},
      {"ID_PARENT", I, 0, "ID_PARENT"}, {"ID_SRC", I, 0, nullptr}}},
    {kHrmTasks, "ZADANIA", "PB_ZADANIA",
     {{"ID_ZADANIA", I, 0, "ID_ZADANIA"}, {"ID_JB", I, 0, "ID_JB"}, {"ZAD_PARENT", I, 0, "ZAD_PARENT"},
      {"TYP_PG", S, 1, "TYP_PG"}, {"KOD_Z", S, 15, "KOD_Z"}, {"KOD_SUBZ", S, 15, "KOD_SUBZ"}, {"NAZWA", S, 250, "NAZWA"},
      {"OPIS", B, 0, "OPIS"}, {"DATA_OD", DT, 0, "DATA_OD"}, {"DATA_DO", DT, 0, "DATA_DO"}, {"RODZAJ", S, 1, "RODZAJ"},
      {"PRZEPLYW", S, 1, "PRZEPLYW"}, {"WARTOSC_K", F, 0, "WARTOSC_K"}, {"TYP_RF", S, 1, "TYP_RF"},
      {"STATUS_WPI", I, 0, "STATUS_WPI"}, {"GRUPA_WZP", I, 0, "GRUPA_WZP"}, {"ID_INWESTOR", I, 0, "ID_INWESTOR"},
      {"ID_PROG", I, 0, "ID_PROG"}, {"ID_UE", I, 0, "ID_UE"}, {"ID_JO", I, 0, nullptr}, {"ID_UCHWALY", I, 0, "ID_UCHWALY"},
      {"DATAH_DO", DT, 0, "DATAH_DO"}, {"DATAH_OD", DT, 0, "DATAH_OD"}, {"ID_ZHIST", I, 0, "ID_ZHIST"},
      {"ID_DYSP", I, 0, "ID_DYSP"}, {"ZAD_LEVEL", I, 0, "ZAD_LEVEL"}, {"KOD_R", S, 15, "KOD_R"}}},
    {kHrmResolutions, "UCHWALY", "PB_UCHWALY",
     {{"ID_UCHWALY", I, 0, "ID_UCHWALY"}, {"ROKB", S, 4, "ROKB"}, {"STATUS", I, 0, "STATUS"}, {"TYPSPR", S, 4, "TYPSPR"},
      {"DATAROZP", D, 0, "DATAROZP"}, {"DATAZATW", D, 0, "DATAZATW"}, {"LASTMODIFY", DT, 0, "LASTMODIFY"},
      {"UWAGI", M, 0, "UWAGI"}, {"PODSTAWAP", M, 0, "PODSTAWAP"}, {"DATA_U", D, 0, "DATA_U"}, {"NR_U", S, 25, "NR_U"},
      {"TRESC_U", M, 0, "TRESC_U"}, {"ID_DECYD", I, 0, "ID_DECYD"}, {"DATA_UOD", D, 0, "DATA_UOD"}, {"PODTYP", I, 0, "PODTYP"},
      {"STATUS_H", I, 0, "STATUS_H"}, {"KOLEJ_U", I, 0, "KOLEJ_U"}}},
    {kHrmSchedule, "HARMONOGRAM", "PB_HARMONOGRAMY",
     {{"ID_HARMONOGRAMY", I, 0, "ID_HARMONOGRAMY"}, {"DATA_H", D, 0, "DATA_H"}, {"ROKB", S, 4, "ROKB"}, {"ID_JB", I, 0, "ID_JB"},
      {"ID_UCHWALY", I, 0, "ID_UCHWALY"}, {"UWAGI", M, 0, "UWAGI"}}},
    {kHrmVersion, "HARMONOGRAM JEDNOST", "PB_HARM_WERSJE",
     {{"ID_HARM_WERSJE", I, 0, "ID_HARM_WERSJE"}, {"ID_HARMONOGRAMY", I, 0, "ID_HARMONOGRAMY"}, {"WERSJA", I, 0, "WERSJA"},
      {"STATUS", I, 0, "STATUS"}, {"START_DATE", DT, 0, "START_DATE"}, {"START_USER", I, 0, "START_USER"},
      {"LAST_DATE", DT, 0, "LAST_DATE"}, {"LAST_USER", I, 0, "LAST_USER"}, {"ZATW_DATE", DT, 0, "ZATW_DATE"},
      {"ZATW_USER", I, 0, "ZATW_USER"}, {"WYS_DATE", DT, 0, nullptr}, {"WYS_USER", I, 0, "WYS_USER"}, {"UWAGI", M, 0, "UWAGI"}}},
    {kHrmPositions, "HARMONOGRAM_POZ", "PB_HARM_POS",
     {{"ID_HARM_POS", I, 0, "ID_HARM_POS"}, {"ID_HARM_WERSJE", I, 0, "ID_HARM_WERSJE"}, {"PRZEPLYW", S, 1, "PRZEPLYW"},
      {"DZIAL", S, 3, "DZIAL"}, {"ROZDZIAL", S, 5, "ROZDZIAL"}, {"ID_GR_PAR", I, 0, "ID_GR_PAR"}, {"PAR", S, 3, "PAR"},
      {"PAR4", S, 1, "PAR4"}, {"ID_GR_ZAD", I, 0, "ID_GR_ZAD"}, {"ID_ZADANIA", I, 0, "ID_ZADANIA"}, {"ID_GR_ZF", I, 0, "ID_GR_ZF"},
      {"ID_ZF", I, 0, "ID_ZF"}, {"M1", F, 0, "M1"}, {"M2", F, 0, "M2"}, {"M3", F, 0, "M3"}, {"M4", F, 0, "M4"}, {"M5", F, 0, "M5"},
      {"M6", F, 0, "M6"}, {"M7", F, 0, "M7"}, {"M8", F, 0, "M8"}, {"M9", F, 0, "M9"}, {"M10", F, 0, "M10"}, {"M11", F, 0, "M11"},
      {"M12", F, 0, "M12"}}},
    {kHrmDetailLevels, "KLASYFIKACJA", "PB_HARM_KLAS_B",
     {{"ROKB", S, 4, "ROKB"}, {"PRZEPLYW", S, 1, "PRZEPLYW"}, {"KLAS_B", S, 255, "KLAS_B"}, {"STATUS", I, 0, "STATUS"}}},
    {kHrmGroups, "GRUPY_PAR", "PB_S_GRUPY_PAR_X",
     {{"ID_GRPAR", I, 0, "ID_GRPAR"}, {"PRZEPLYW", S, 1, "PRZEPLYW"}, {"KOD_GRPAR", S, 6, "KOD_GRPAR"}, {"NAZWA", S, 250, "NAZWA"},
      {"DATA_OD", D, 0, "DATA_OD"}, {"DATA_DO", D, 0, "DATA_DO"}, {"PARENT", I, 0, "PARENT"}, {"KOD_R", S, 12, "KOD_R"},
      {"LEVEL_GRP", I, 0, "LEVEL_GRP"}, {"KOD_0", S, 6, "KOD_0"}, {"UWAGI", M, 0, "UWAGI"}, {"ROK_OD", S, 4, "ROK_OD"},
      {"ROK_DO", S, 4, "ROK_DO"}, {"RODZAJ", I, 0, "RODZAJ"}, {"ID_FILTR", F, 0, nullptr}}},
    {kHrmSources, "ZRODLA_FIN", "PB_S_ZRFIN",
     {{"ID_ZRFIN", F, 0, "ID_ZRFIN"}, {"PRZEPLYW", S, 1, "PRZEPLYW"}, {"KOD_ZRFIN", S, 5, "KOD_ZRFIN"}, {"SKROT", S, 20, "SKROT"},
      {"NAZWA", S, 120, "NAZWA"}, {"OPIS", M, 0, "OPIS"}, {"ID_TYP", F, 0, "ID_TYP"}, {"ID_FILTR", F, 0, nullptr}}},
    {kHrmParagraphs, "PARAGRAFY", "PB_GRUPY_PAR",
     {{"PAR", S, 3, "PAR"}, {"ID_GRPAR", I, 0, "ID_GRPAR"}, {"DATA_OD", D, 0, "DATA_OD"}, {"DATA_DO", D, 0, "DATA_DO"},
      {"HIST", I, 0, "HIST"}}},
    {kHrmTaskTypes, "PB_S_TYPY_WPF", nullptr,
     {{"ID", I, 0, nullptr}, {"KOD", S, 15, nullptr}, {"NAZWA", S, 50, nullptr}, {"DATA_OD", DT, 0, nullptr},
      {"DATA_DO", DT, 0, nullptr}}},
};

}  // namespace

const std::vector<TPlanDatasetDef>& HrmFileDatasets() { return kDatasets; }

const TPlanDatasetDef& HrmDataset(int slot)
{
    for (const TPlanDatasetDef& d : kDatasets)
        if (d.slot == slot) return d;
    throw TExchangeError(QStringLiteral("Błąd: Plik harmonogramu nie ma zbioru w miejscu %1!").arg(slot));
}

TKindSchema HrmKindSchema()
{
    TKindSchema schema = DatasetsSchema(kKindSchedule, kDatasets);
    schema.datasets.insert(schema.datasets.begin(), TExchangeHeader::Schema(THeaderLayout::Standard, kHrmHeaderName));
    return schema;
}

bool IsFirstGenerationSchedule(const TExchangeTable& header)
{
    return header.FieldIndex(u"id_Uchwaly") >= 0 || header.FieldIndex(u"HKlB") >= 0;
}

}  // namespace tarvo::exchange
