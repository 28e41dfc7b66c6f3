#include "exchange/codec/Hrm0File.h"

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

std::vector<TPlanFieldDef> lineFields()
{
    static const char* const months[] = {"M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9", "M10", "M11", "M12"};
    static const char* const cells[] = {"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9", "S10", "S11", "S12"};
    std::vector<TPlanFieldDef> f{{"ID_HARM", I, 0, "ID_HARM"}, {"ID_BUDZET_J_POZ", I, 0, "ID_BUDZET_J_POZ"}};
    for (const char* m : months) f.push_back({m, F, 0, m});
    f.push_back({"SCHEMA_ID", I, 0, "SCHEMA_ID"});
    for (const char* c : cells) f.push_back({c, S, 15, c});
    return f;
}

// ID_SRC of the unit, ID_JO of the tasks and ID_UCHWALY of the versions are the exporter's; the
// task types travel as fields only.
const std::vector<TPlanDatasetDef> kDatasets{
    {kHrm0Unit, "JEDNOSTKA BUDZETOWA", "PB_S_JB",
     {{"ID_JB", I, 0, "ID_JB"}, {"KOD_JB", S, 15, "KOD_JB"}, {"TYP_JB", S, 2, "TYP_JB"}, {"SKROT", S, 25, "SKROT"},
      {"NAZWA", S, 200, "NAZWA"}, {"MIASTO", S, 40, "MIASTO"}, {"ULICA", S, 40, "ULICA"}, {"PNA", S, 6, "PNA"},
      {"POCZTA", S, 40, "POCZTA"}, {"TEL1", S, 20, "TEL1"}, {"TEL2", S, 20, "TEL2"}, {"TEL3", S, 20, "TEL3"},
      {"KONTAKT", S, 80, "KONTAKT"}, {"EMAIL", S, 128, "EMAIL"}, {"UWAGI", M, 0, "UWAGI"}, {"REGON", S, 9, "REGON"},
      {"REGON2", S, 5, "REGON2"}, {"WK", S, 2, "WK"}, {"PK", S, 2, "PK"}, {"GK", S, 2, "GK"}, {"GT", S, 1, "GT"},
      {"PT", S, 1, "PT"}, {"KIEROWNIK", S, 40, "KIEROWNIK"}, {"KSIEGOWY", S, 40, "KSIEGOWY"},
      {"KIEROWNIK_F", S, 40, "KIEROWNIK_F"}, {"KSIEGOWY_F", S, 40, "KSIEGOWY_F"}, {"DPOCZ", DT, 0, "DPOCZ"},
      {"DKON", DT, 0, "DKON"}, {"NIP", S, 13, "NIP"}, {"KONTO", S, 50, "KONTO"}, {"BANK", S, 200, "BANK"},
      {"ID_PARENT", I, 0, "ID_PARENT"}, {"ID_SRC", I, 0, nullptr}}},
    {kHrm0Tasks, "ZADANIA", "PB_ZADANIA",
     {{"ID_ZADANIA", I, 0, "ID_ZADANIA"}, {"ID_JB", I, 0, "ID_JB"}, {"ZAD_PARENT", I, 0, "ZAD_PARENT"},
      {"TYP_PG", S, 1, "TYP_PG"}, {"KOD_Z", S, 15, "KOD_Z"}, {"KOD_SUBZ", S, 15, "KOD_SUBZ"}, {"NAZWA", S, 250, "NAZWA"},
      {"OPIS", B, 0, "OPIS"}, {"DATA_OD", DT, 0, "DATA_OD"}, {"DATA_DO", DT, 0, "DATA_DO"}, {"RODZAJ", S, 1, "RODZAJ"},
      {"PRZEPLYW", S, 1, "PRZEPLYW"}, {"WARTOSC_K", F, 0, "WARTOSC_K"}, {"TYP_RF", S, 1, "TYP_RF"},
      {"STATUS_WPI", I, 0, "STATUS_WPI"}, {"GRUPA_WZP", I, 0, "GRUPA_WZP"}, {"ID_INWESTOR", I, 0, "ID_INWESTOR"},
      {"ID_PROG", I, 0, "ID_PROG"}, {"ID_UE", I, 0, "ID_UE"}, {"ID_JO", I, 0, nullptr}, {"ID_UCHWALY", I, 0, "ID_UCHWALY"},
      {"DATAH_DO", DT, 0, "DATAH_DO"}, {"DATAH_OD", DT, 0, "DATAH_OD"}, {"ID_ZHIST", I, 0, "ID_ZHIST"},
      {"ID_DYSP", I, 0, "ID_DYSP"}, {"ZAD_LEVEL", I, 0, "ZAD_LEVEL"}, {"KOD_R", S, 15, "KOD_R"}}},
    {kHrm0Resolutions, "UCHWALY", "PB_UCHWALY",
     {{"ID_UCHWALY", I, 0, "ID_UCHWALY"}, {"ROKB", S, 4, "ROKB"}, {"STATUS", I, 0, "STATUS"}, {"TYPSPR", S, 4, "TYPSPR"},
      {"DATAROZP", D, 0, "DATAROZP"}, {"DATAZATW", D, 0, "DATAZATW"}, {"LASTMODIFY", DT, 0, "LASTMODIFY"},
      {"UWAGI", M, 0, "UWAGI"}, {"PODSTAWAP", M, 0, "PODSTAWAP"}, {"DATA_U", D, 0, "DATA_U"}, {"NR_U", S, 25, "NR_U"},
      {"TRESC_U", M, 0, "TRESC_U"}, {"ID_DECYD", I, 0, "ID_DECYD"}, {"DATA_UOD", D, 0, "DATA_UOD"},
      {"PODTYP", I, 0, "PODTYP"}, {"STATUS_H", I, 0, "STATUS_H"}, {"KOLEJ_U", I, 0, "KOLEJ_U"}}},
    {kHrm0Versions, "HARMONOGRAM JEDNOST", "PB_HARM_J",
     {{"ID_HARM", I, 0, "ID_HARM"}, {"ID_BUDZET_J", I, 0, "ID_BUDZET_J"}, {"STATUS", I, 0, "STATUS"},
      {"WERSJA", I, 0, "WERSJA"}, {"DATAROZP", DT, 0, "DATAROZP"}, {"STARTOPER", I, 0, "STARTOPER"},
      {"DATAZATW", DT, 0, "DATAZATW"}, {"ZATWOPER", I, 0, "ZATWOPER"}, {"DATAWYS", DT, 0, "DATAWYS"},
      {"LASTMODIFY", DT, 0, "LASTMODIFY"}, {"LASTOPERMOD", I, 0, "LASTOPERMOD"}, {"UWAGI", M, 0, "UWAGI"},
      {"ID_UCHWALY", I, 0, nullptr}}},
    {kHrm0Lines, "HARMONOGRAM POZ", "PB_HARM_J_POZ", lineFields()},
    {kHrm0Positions, "KLASYFIKACJA", "PB_BUDZET_J_POZ",
     {{"IDD", I, 0, "IDD"}, {"IDSPRAW", I, 0, "IDSPRAW"}, {"DZIAL", S, 3, "DZIAL"}, {"ROZDZIAL", S, 5, "ROZDZIAL"},
      {"PAR", S, 3, "PAR"}, {"PAR4", S, 1, "PAR4"}, {"ID_ZADANIA", I, 0, "ID_ZADANIA"}, {"PRZEPLYW", S, 1, "PRZEPLYW"}}},
    {kHrm0TaskTypes, "PB_S_TYPY_WPF", nullptr,
     {{"ID", I, 0, nullptr}, {"KOD", S, 15, nullptr}, {"NAZWA", S, 50, nullptr}, {"DATA_OD", DT, 0, nullptr},
      {"DATA_DO", DT, 0, nullptr}}},
};

}  // namespace

const std::vector<TPlanDatasetDef>& Hrm0FileDatasets() { return kDatasets; }

const TPlanDatasetDef& Hrm0Dataset(int slot)
{
    for (const TPlanDatasetDef& d : kDatasets)
        if (d.slot == slot) return d;
    throw TExchangeError(QStringLiteral("Błąd: Plik harmonogramu nie ma zbioru w miejscu %1!").arg(slot));
}

TKindSchema Hrm0KindSchema()
{
    TKindSchema schema = DatasetsSchema(kHrm0SchemaId, kDatasets);
    schema.datasets.insert(schema.datasets.begin(), TExchangeHeader::Schema(THeaderLayout::ScheduleFirstGeneration, kHrm0HeaderName));
    return schema;
}

}  // namespace tarvo::exchange
