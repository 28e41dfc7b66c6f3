/*
 * Holds the plan file's layout in one constant table and derives from it the empty tables, the
 * header row and the schema of the kind. A definition goes from the table through a lookup by slot
 * into MakePlanTable, which turns it into a table without rows, while DatasetsSchema turns a whole
 * list of definitions into a schema. The header has no source table, so MakePlanHeader writes its
 * one row by field position and ReadPlanHeader takes it back by field name. A field added, moved
 * or resized in the table therefore changes both the tables and the schema.
 */
#include "exchange/codec/PlanFile.h"

#include "exchange/codec/CommonDatasets.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/ExchangeHeader.h"

namespace tarvo::exchange {
namespace {

using namespace field_types;

// Fields the exporter fills itself (R's DATA_U and NR_U, the sender id, the positions' computed
// fields) carry no column, as do the fields that stay NULL.
const std::vector<TPlanDatasetDef> kDatasets{
    {kPlanHeader, "Naglowek", nullptr,
     {{"JB", I, 0, nullptr}, {"Rok_budzetowy", S, 4, nullptr}, {"Uzytkownik", S, 30, nullptr},
      {"DataWykonania", DT, 0, nullptr}, {"Wersja_eksport", I, 0, nullptr}, {"id_Uchwaly", I, 0, nullptr},
      {"TYPSPR", S, 4, nullptr}, {"PODTYP", I, 0, nullptr}, {"Typ_Eksport", S, 5, nullptr},
      {"verBazy", S, 20, nullptr}, {"verTarvo", S, 20, nullptr}}},
    {kPlanVersions, "BUDZET_J", "PB_BUDZET_J",
     {{"IDSPRAW", I, 0, "IDSPRAW"}, {"ID_JB", I, 0, "ID_JB"}, {"ID_JO", I, 0, nullptr}, {"ROK", S, 4, "ROK"},
      {"STATUS", I, 0, "STATUS"}, {"WERSJA", I, 0, "WERSJA"}, {"TYPSPR", S, 4, nullptr}, {"DATAROZP", D, 0, "DATAROZP"},
      {"STARTOPER", S, 4, nullptr}, {"DATAZATW", D, 0, "DATAZATW"}, {"ZATWOPER", S, 4, nullptr},
      {"DATAWYS", D, 0, "DATAWYS"}, {"LASTOPERMO", S, 4, nullptr}, {"UWAGI", M, 0, "UWAGI"}, {"DATA_U", D, 0, nullptr},
      {"NR_U", S, 25, nullptr}, {"TRESC_U", M, 0, nullptr}, {"LASTMODIFY", D, 0, "LASTMODIFY"},
      {"PRZEPLYW", S, 1, "PRZEPLYW"}, {"ID_UCHWALY", I, 0, "ID_UCHWALY"}, {"ID_COMPARE", I, 0, "ID_COMPARE"},
      {"VAL_R1", I, 0, "VAL_R1"}, {"VAL_R2", I, 0, "VAL_R2"}, {"VAL_R3", I, 0, "VAL_R3"}, {"VAL_I1", I, 0, "VAL_I1"},
      {"VAL_I2", I, 0, "VAL_I2"}, {"VAL_I3", I, 0, "VAL_I3"}}, {"IDSPRAW"}},
    {kPlanTasks, "PB_ZADANIA", "PB_ZADANIA",
     {{"ID_ZADANIA", I, 0, "ID_ZADANIA"}, {"ID_JO", I, 0, nullptr}, {"ID_JB", I, 0, "ID_JB"}, {"IDSPRAW", I, 0, nullptr},
      {"ZAD_PARENT", I, 0, "ZAD_PARENT"}, {"TYP_PG", S, 1, "TYP_PG"}, {"KOD_Z", S, 15, "KOD_Z"},
      {"KOD_SUBZ", S, 15, "KOD_SUBZ"}, {"NAZWA", S, 250, "NAZWA"}, {"OPIS", M, 0, "OPIS"}, {"DATA_OD", D, 0, "DATA_OD"},
      {"DATA_DO", D, 0, "DATA_DO"}, {"RODZAJ", S, 1, "RODZAJ"}, {"PRZEPLYW", S, 1, "PRZEPLYW"}, {"TYP_RF", S, 1, "TYP_RF"},
      {"WARTOSC_K", F, 0, "WARTOSC_K", A}, {"STATUS_WPI", I, 0, "STATUS_WPI"}, {"GRUPA_WZP", I, 0, "GRUPA_WZP"},
      {"ID_INWEST", I, 0, nullptr}, {"ID_PROG", I, 0, "ID_PROG"}, {"ID_UE", I, 0, "ID_UE"},
      {"ID_ZHIST", I, 0, "ID_ZHIST"}, {"DATAH_OD", D, 0, "DATAH_OD"}, {"DATAH_DO", D, 0, "DATAH_DO"},
      {"ID_UCHWALY", I, 0, "ID_UCHWALY"}, {"ID_DYSP", I, 0, "ID_DYSP"}, {"ZAD_LEVEL", I, 0, "ZAD_LEVEL"},
      {"KOD_R", S, 15, "KOD_R"}, {"TYP_WPF", I, 0, "TYP_WPF"}, {"CEL", B, 0, "CEL"}}, {"ID_ZADANIA", "ID_ZHIST"}},
    {kPlanTaskAmounts, "PB_ZADANIA_K", "PB_ZADANIA_K",
     {{"ID_ZADANIA", I, 0, "ID_ZADANIA"}, {"ROK", S, 4, "ROK"}, {"ID_ZF", I, 0, "ID_ZF"}, {"RODZAJ", S, 1, "RODZAJ"},
      {"DATA", D, 0, "DATA"}, {"OPER_", S, 4, nullptr}, {"TS_", D, 0, nullptr}, {"KWOTA", F, 0, "KWOTA", A},
      {"ROKB", S, 4, "ROKB"}, {"IDD", I, 0, "IDD"}, {"ID_UCHWALY", I, 0, "ID_UCHWALY"}}, {"ID_ZADANIA", "ROKB", "ROK", "ID_ZF", "IDD", "ID_UCHWALY"}},
    {kPlanTaskYears, "PB_ZADANIA_R", "PB_ZADANIA_R",
     {{"ID_ZADANIA", I, 0, "ID_ZADANIA"}, {"ROK", S, 4, "ROK"}, {"STAN_FP", M, 0, "STAN_FP"}, {"STAN_DT", M, 0, "STAN_DT"},
      {"ZAAWANS", M, 0, "ZAAWANS"}, {"ZAKRES_RB", M, 0, "ZAKRES_RB"}, {"ZAKRES_N", M, 0, "ZAKRES_N"},
      {"OPIS_WYK_I", M, 0, "OPIS_WYK_I"}, {"OPIS_WYK_R", M, 0, "OPIS_WYK_R"}}, {"ID_ZADANIA", "ROK"}},
    {kPlanUnit, "pb_s_jb", "PB_S_JB",
     {{"ID_JB", I, 0, "ID_JB"}, {"NAZWA", S, 200, "NAZWA"}, {"ID_SRC", I, 0, nullptr}, {"KOD_JB", S, 15, "KOD_JB"},
      {"TYP_JB", S, 2, "TYP_JB"}, {"SKROT", S, 25, "SKROT"}, {"MIASTO", S, 40, "MIASTO"}, {"ULICA", S, 40, "ULICA"},
      {"PNA", S, 6, "PNA"}, {"POCZTA", S, 40, "POCZTA"}, {"TEL1", S, 20, "TEL1"}, {"TEL2", S, 20, "TEL2"},
      {"TEL3", S, 20, "TEL3"}, {"KONTAKT", S, 80, "KONTAKT"}, {"EMAIL", S, 128, "EMAIL"}, {"UWAGI", M, 0, "UWAGI"},
      {"REGON", S, 9, "REGON"}, {"REGON2", S, 5, "REGON2"}, {"WK", S, 2, "WK"}, {"PK", S, 2, "PK"}, {"GK", S, 2, "GK"},
      {"GT", S, 1, "GT"}, {"PT", S, 1, "PT"}, {"KIEROWNIK", S, 40, "KIEROWNIK"}, {"KSIEGOWY", S, 40, "KSIEGOWY"},
      {"KIEROWNIKF", S, 40, nullptr}, {"KSIEGOWYF", S, 40, nullptr}, {"DPOCZ", D, 0, "DPOCZ"}, {"DKON", D, 0, "DKON"},
      {"NIP", S, 13, "NIP"}, {"BANK", S, 200, "BANK"}, {"KONTO", S, 50, "KONTO"}, {"ID_PARENT", I, 0, nullptr}}, {"ID_JB"}},
    {kPlanSources, "PB_S_ZRFIN", "PB_S_ZRFIN",
     {{"ID_ZRFIN", F, 0, "ID_ZRFIN"}, {"PRZEPLYW", S, 1, "PRZEPLYW"}, {"KOD_ZRFIN", S, 5, "KOD_ZRFIN"},
      {"SKROT", S, 20, "SKROT"}, {"NAZWA", S, 120, "NAZWA"}, {"OPIS", M, 0, "OPIS"}, {"ID_FILTR", F, 0, nullptr},
      {"ID_TYP", F, 0, "ID_TYP"}}, {"ID_ZRFIN"}},
    {kPlanResolutions, "PB_UCHWALY", "PB_UCHWALY",
     {{"ID_UCHWALY", F, 0, "ID_UCHWALY"}, {"ROKB", S, 4, "ROKB"}, {"STATUS", I, 0, "STATUS"}, {"TYPSPR", S, 4, "TYPSPR"},
      {"DATAROZP", D, 0, "DATAROZP"}, {"DATAZATW", D, 0, "DATAZATW"}, {"LASTMODIFY", D, 0, "LASTMODIFY"},
      {"UWAGI", M, 0, "UWAGI"}, {"PODSTAWAP", M, 0, "PODSTAWAP"}, {"DATA_U", D, 0, "DATA_U"}, {"TRESC_U", M, 0, "TRESC_U"},
      {"ID_DECYD", F, 0, "ID_DECYD"}, {"DATA_UOD", D, 0, "DATA_UOD"}, {"PODTYP", F, 0, "PODTYP"},
      {"STATUS_H", F, 0, "STATUS_H"}, {"NR_U", S, 25, "NR_U"}, {"KOLEJ_U", F, 0, "KOLEJ_U"}}, {"ID_UCHWALY"}},
    {kPlanSourceTypes, "PB_S_TYPY_ZRFIN", "PB_S_TYPY_ZRFIN",
     {{"ID_TYP", F, 0, "ID_TYP"}, {"KOD", S, 20, "KOD"}, {"NAZWA", S, 150, "NAZWA"}, {"OPIS", M, 0, "OPIS"},
      {"RODZAJ", S, 1, "RODZAJ"}, {"ID_FILTR", F, 0, nullptr}}, {"ID_TYP"}},
    {kPlanPositions, "BUDZET_J_POZ", "PB_BUDZET_J_POZ",
     {{"IDD", I, 0, "IDD"}, {"IDSPRAW", I, 0, "IDSPRAW"}, {"ID_ZADANIA", I, 0, "ID_ZADANIA"}, {"DZIAL", S, 3, "DZIAL"},
      {"ROZDZIAL", S, 5, "ROZDZIAL"}, {"PAR", S, 3, "PAR"}, {"PAR4", S, 1, "PAR4"}, {"WARTOSC", F, 0, "WARTOSC", A},
      {"PRZEPLYW", S, 1, "PRZEPLYW"}, {"ID_ZRFIN", I, 0, "ID_ZRFIN"}, {"ID_KONTR", I, 0, "ID_KONTR"},
      {"STAT_KONTR", S, 1, "STAT_KONTR"}, {"RODZ_ZAD", S, 40, nullptr}, {"R_ZAD_BEST", S, 30, nullptr},
      {"TYP_PG", S, 1, nullptr}, {"T_PG_BEST", S, 30, nullptr}}, {"IDD", "ID_ZRFIN"}},
    {kPlanProgrammes, "S_PROGRAMY_WPI", "PB_S_PROGRAMY_WPI",
     {{"ID_PROG", F, 0, "ID_PROG"}, {"KOD", S, 6, "KOD"}, {"NAZWA", S, 150, "NAZWA"}, {"DATA_OD", D, 0, "DATA_OD"},
      {"DATA_DO", D, 0, "DATA_DO"}, {"OPIS", M, 0, "OPIS"}, {"UWAGI", M, 0, "UWAGI"}, {"ID_FILTR", F, 0, nullptr}}, {"ID_PROG"}},
    {kPlanEuProjects, "PB_ZADANIA_UE", "PB_ZADANIA_UE",
     {{"ID_UE", F, 0, "ID_UE"}, {"KOD", S, 15, "KOD"}, {"NAZWA", S, 150, "NAZWA"}, {"ID_KLAS_UE", F, 0, "ID_KLAS_UE"},
      {"ID_KAT", F, 0, "ID_KAT"}, {"OPIS", M, 0, "OPIS"}, {"DATA_OD", D, 0, "DATA_OD"}, {"DATA_DO", D, 0, "DATA_DO"},
      {"ID_FILTR", F, 0, nullptr}}, {"ID_UE"}},
    {kPlanRemarks, "PB_UWAGI", "PB_UWAGI",
     {{"IDD", I, 0, "IDD"}, {"IDSPRAW", I, 0, "IDSPRAW"}, {"ID_ZF", I, 0, "ID_ZF"}, {"ID_UCHWALY", I, 0, "ID_UCHWALY"},
      {"KOD", S, 4, "KOD"}, {"PRZEPLYW", S, 1, "PRZEPLYW"}, {"UWAGI", M, 0, "UWAGI"}}, {"IDD", "IDSPRAW", "ID_ZF", "ID_UCHWALY", "KOD", "PRZEPLYW"}},
    {kPlanTaskTypes, "PB_S_TYPY_WPF", "PB_S_TYPY_WPF", TaskTypeFields(true), {"ID"}},
};

}  // namespace

// Entries are ordered by slot, but index and slot part after 8: slot 9 has no entry, so
// kPlanPositions, slot 10, is at index 9. The vector lives as long as the program, so callers may
// keep the reference. It is filled during static initialisation, so a static initialiser in
// another source file must not count on it being ready.
const std::vector<TPlanDatasetDef>& PlanFileDatasets() { return kDatasets; }

// Takes the slot stored in the definition, not an index into the vector: slot 10 means the
// positions, while kDatasets[10] is the programmes entry, slot 11.
const TPlanDatasetDef& PlanDataset(int slot) { return DatasetOfSlot(kDatasets, slot, "Plik planu"); }

// Fields are added in the order of the definition, which MakePlanHeader relies on when it fills
// them by number. The source column is not carried into the table, so code that fills rows needs
// the definition beside it.
TExchangeTable MakePlanTable(const TPlanDatasetDef& def)
{
    TExchangeTable t;
    for (const TPlanFieldDef& f : def.fields) {
        // Made anew for each field, because the previous one was moved into the table.
        TExchangeFieldDef d;
        // QLatin1String reads one byte as one character, so names in the definitions must stay
        // plain ASCII; a Polish letter stored as UTF-8 would come out as two wrong characters.
        d.name = QLatin1String(f.name);
        d.type = f.type;
        d.size = f.size;
        d.kind = f.kind;
        t.AddField(std::move(d));
    }
    return t;
}

// The plan header is an entry of kDatasets, so slot 0 is described like the other datasets. The
// request and forecast schemas go through HeaderedSchema instead, as their tables start at slot 1.
TKindSchema PlanKindSchema() { return DatasetsSchema(kKindPlan, kDatasets); }

// Copies the definitions in one pass and keeps their order and slot numbers, gaps included: for
// the plan, slot 10 directly follows slot 8. An empty list gives a schema with the id and no
// datasets.
TKindSchema DatasetsSchema(const QString& kind, const std::vector<TPlanDatasetDef>& datasets)
{
    TKindSchema schema;
    schema.id = kind;
    for (const TPlanDatasetDef& d : datasets) {
        TSchemaDataset ds;
        ds.slot = d.slot;
        ds.name = QLatin1String(d.name);
        // The two flags at the end are derived. The first is true for the Amount role, the second
        // for the Memo, FmtMemo and Blob types. A plain string of 250 gives size 250 and two false
        // flags, while a plain Blob gives false and true.
        for (const TPlanFieldDef& f : d.fields)
            ds.fields.push_back({QLatin1String(f.name), TypeClassOf(f.type), f.size, f.role == TFieldRole::Amount,
                                 f.type == TFieldType::Memo || f.type == TFieldType::FmtMemo || f.type == TFieldType::Blob});
        // Key names are matched to fields by spelling alone, so renaming a field means renaming it
        // in the key as well. The plan header lists no key, and its key stays empty here.
        for (const char* k : d.key) ds.key.push_back(QLatin1String(k));
        schema.datasets.push_back(std::move(ds));
    }
    return schema;
}

// Builds the whole header table with its single row. The caller supplies eight values; the file
// version, the kind and verTarvo come from constants, so a caller cannot set them through
// TPlanHeader.
TExchangeTable MakePlanHeader(const TPlanHeader& h)
{
    TExchangeTable t = MakePlanTable(PlanDataset(kPlanHeader));
    const int r = t.AppendRow();
    // The order must be that of the "Naglowek" fields in kDatasets, since nothing but position
    // links a value to its field. Both lists have eleven entries now.
    const QVariant values[] = {h.jb,
                               h.rokBudzetowy,
                               h.uzytkownik,
                               h.dataWykonania,
                               kPlanFileVersion,
                               h.idUchwaly,
                               h.typSpr,
                               h.podtyp,
                               kKindPlan,
                               h.verBazy,
                               kVerTarvo};
    // The bound comes from the table, not from the array, so a field added to the header
    // definition needs a value at the same place, or the loop reads past the array. For example, i
    // = 4 puts kPlanFileVersion, 8, into Wersja_eksport.
    for (int i = 0; i < t.FieldCount(); ++i) t.SetValue(r, i, values[i]);
    return t;
}

// Looks the values up by name, so the order of the fields in the table does not matter here.
// Wersja_eksport, Typ_Eksport and verTarvo are not returned; a caller that needs them has to read
// the table itself.
TPlanHeader ReadPlanHeader(const TExchangeTable& header)
{
    // Must come before the reads, which all address row 0. Rows after the first are ignored.
    if (header.RowCount() == 0) throw TExchangeError(QStringLiteral("Błąd: Nagłówek pliku planu jest pusty!"));
    TPlanHeader h;
    // A NULL or a text that is no number converts to 0, which is also the member's default, so the
    // caller cannot tell a missing value from a real zero. The same holds for id_Uchwaly and
    // PODTYP.
    h.jb = header.Value(0, u"JB").toInt();
    h.rokBudzetowy = header.Value(0, u"Rok_budzetowy").toString();
    h.uzytkownik = header.Value(0, u"Uzytkownik").toString();
    // A value that does not convert gives an invalid QDateTime and no error, so test isValid()
    // before using it.
    h.dataWykonania = header.Value(0, u"DataWykonania").toDateTime();
    h.idUchwaly = header.Value(0, u"id_Uchwaly").toInt();
    h.typSpr = header.Value(0, u"TYPSPR").toString();
    h.podtyp = header.Value(0, u"PODTYP").toInt();
    h.verBazy = header.Value(0, u"verBazy").toString();
    return h;
}

}  // namespace tarvo::exchange
