/*
 * Supplies the field tables that several document kinds share, and two helpers that work on a
 * kind's list of datasets. Each table is a static built on first call and returned by reference,
 * so all users see the same fields in the same order. A row gives the field's name, type, size and
 * source column, with a null column for a field that is declared but not filled from the table. An
 * edit here therefore reaches each kind that lists the table.
 */
#include "exchange/codec/CommonDatasets.h"

#include "exchange/codec/ExchangeError.h"

namespace tarvo::exchange {
namespace {

using namespace field_types;

}  // namespace

// Made on first use: the kinds' tables that list them are made at start-up in other units.
const std::vector<TPlanFieldDef>& UnitFields()
{
    // ID_SRC has no column because the sender's id comes from the exporter and not from the unit's
    // row.
    static const std::vector<TPlanFieldDef> f{
        {"ID_JB", I, 0, "ID_JB"}, {"KOD_JB", S, 15, "KOD_JB"}, {"TYP_JB", S, 2, "TYP_JB"}, {"SKROT", S, 25, "SKROT"},
        {"NAZWA", S, 200, "NAZWA"}, {"MIASTO", S, 40, "MIASTO"}, {"ULICA", S, 40, "ULICA"}, {"PNA", S, 6, "PNA"},
        {"POCZTA", S, 40, "POCZTA"}, {"TEL1", S, 20, "TEL1"}, {"TEL2", S, 20, "TEL2"}, {"TEL3", S, 20, "TEL3"},
        {"KONTAKT", S, 80, "KONTAKT"}, {"EMAIL", S, 128, "EMAIL"}, {"UWAGI", M, 0, "UWAGI"}, {"REGON", S, 9, "REGON"},
        {"REGON2", S, 5, "REGON2"}, {"WK", S, 2, "WK"}, {"PK", S, 2, "PK"}, {"GK", S, 2, "GK"}, {"GT", S, 1, "GT"},
        {"PT", S, 1, "PT"}, {"KIEROWNIK", S, 40, "KIEROWNIK"}, {"KSIEGOWY", S, 40, "KSIEGOWY"},
        {"KIEROWNIK_F", S, 40, "KIEROWNIK_F"}, {"KSIEGOWY_F", S, 40, "KSIEGOWY_F"}, {"DPOCZ", DT, 0, "DPOCZ"},
        {"DKON", DT, 0, "DKON"}, {"NIP", S, 13, "NIP"}, {"KONTO", S, 50, "KONTO"}, {"BANK", S, 200, "BANK"},
        {"ID_PARENT", I, 0, "ID_PARENT"}, {"ID_SRC", I, 0, nullptr}};
    return f;
}

const std::vector<TPlanFieldDef>& ScheduleTaskFields()
{
    // WARTOSC_K alone carries the amount role, so it is the one field here subject to the amount
    // checks. ID_JO has no column but keeps its place in the order.
    static const std::vector<TPlanFieldDef> f{
        {"ID_ZADANIA", I, 0, "ID_ZADANIA"}, {"ID_JB", I, 0, "ID_JB"}, {"ZAD_PARENT", I, 0, "ZAD_PARENT"},
        {"TYP_PG", S, 1, "TYP_PG"}, {"KOD_Z", S, 15, "KOD_Z"}, {"KOD_SUBZ", S, 15, "KOD_SUBZ"}, {"NAZWA", S, 250, "NAZWA"},
        {"OPIS", B, 0, "OPIS"}, {"DATA_OD", DT, 0, "DATA_OD"}, {"DATA_DO", DT, 0, "DATA_DO"}, {"RODZAJ", S, 1, "RODZAJ"},
        {"PRZEPLYW", S, 1, "PRZEPLYW"}, {"WARTOSC_K", F, 0, "WARTOSC_K", A}, {"TYP_RF", S, 1, "TYP_RF"},
        {"STATUS_WPI", I, 0, "STATUS_WPI"}, {"GRUPA_WZP", I, 0, "GRUPA_WZP"}, {"ID_INWESTOR", I, 0, "ID_INWESTOR"},
        {"ID_PROG", I, 0, "ID_PROG"}, {"ID_UE", I, 0, "ID_UE"}, {"ID_JO", I, 0, nullptr}, {"ID_UCHWALY", I, 0, "ID_UCHWALY"},
        {"DATAH_DO", DT, 0, "DATAH_DO"}, {"DATAH_OD", DT, 0, "DATAH_OD"}, {"ID_ZHIST", I, 0, "ID_ZHIST"},
        {"ID_DYSP", I, 0, "ID_DYSP"}, {"ZAD_LEVEL", I, 0, "ZAD_LEVEL"}, {"KOD_R", S, 15, "KOD_R"}};
    return f;
}

const std::vector<TPlanFieldDef>& ResolutionFields()
{
    // Plain dates and dates with a time are mixed here: LASTMODIFY is a DateTime, while the DATA
    // fields are Date.
    static const std::vector<TPlanFieldDef> f{
        {"ID_UCHWALY", I, 0, "ID_UCHWALY"}, {"ROKB", S, 4, "ROKB"}, {"STATUS", I, 0, "STATUS"}, {"TYPSPR", S, 4, "TYPSPR"},
        {"DATAROZP", D, 0, "DATAROZP"}, {"DATAZATW", D, 0, "DATAZATW"}, {"LASTMODIFY", DT, 0, "LASTMODIFY"},
        {"UWAGI", M, 0, "UWAGI"}, {"PODSTAWAP", M, 0, "PODSTAWAP"}, {"DATA_U", D, 0, "DATA_U"}, {"NR_U", S, 25, "NR_U"},
        {"TRESC_U", M, 0, "TRESC_U"}, {"ID_DECYD", I, 0, "ID_DECYD"}, {"DATA_UOD", D, 0, "DATA_UOD"}, {"PODTYP", I, 0, "PODTYP"},
        {"STATUS_H", I, 0, "STATUS_H"}, {"KOLEJ_U", I, 0, "KOLEJ_U"}};
    return f;
}

const std::vector<TPlanFieldDef>& SourceFields()
{
    // The ids are Float here, unlike the Integer ids of the other tables, and they have no amount
    // role. The type belongs to the declared layout, so it should not be changed just to match the
    // others.
    static const std::vector<TPlanFieldDef> f{{"ID_ZRFIN", F, 0, "ID_ZRFIN"}, {"PRZEPLYW", S, 1, "PRZEPLYW"}, {"KOD_ZRFIN", S, 5, "KOD_ZRFIN"},
                                              {"SKROT", S, 20, "SKROT"},     {"NAZWA", S, 120, "NAZWA"},      {"OPIS", M, 0, "OPIS"},
                                              {"ID_TYP", F, 0, "ID_TYP"},    {"ID_FILTR", F, 0, nullptr}};
    return f;
}

const std::vector<TPlanFieldDef>& TaskTypeFields(bool read)
{
    // Must match the list below in names, types, sizes and order; only the columns differ. A field
    // added to one list alone would make the layout depend on `read`.
    static const std::vector<TPlanFieldDef> withColumns{
        {"ID", I, 0, "ID"}, {"KOD", S, 15, "KOD"}, {"NAZWA", S, 50, "NAZWA"}, {"DATA_OD", DT, 0, "DATA_OD"}, {"DATA_DO", DT, 0, "DATA_DO"}};
    static const std::vector<TPlanFieldDef> fieldsOnly{
        {"ID", I, 0, nullptr}, {"KOD", S, 15, nullptr}, {"NAZWA", S, 50, nullptr}, {"DATA_OD", DT, 0, nullptr}, {"DATA_DO", DT, 0, nullptr}};
    return read ? withColumns : fieldsOnly;
}

// The result refers into `datasets`, so the caller must keep that vector alive and unchanged while
// using it. If two entries had the same slot, the first would win.
const TPlanDatasetDef& DatasetOfSlot(const std::vector<TPlanDatasetDef>& datasets, int slot, const char* file)
{
    for (const TPlanDatasetDef& d : datasets)
        if (d.slot == slot) return d;
    // Throwing spares callers a null check; the file's name is decoded as UTF-8 because it is
    // Polish text.
    throw TExchangeError(QStringLiteral("Błąd: %1 nie ma zbioru w miejscu %2!").arg(QString::fromUtf8(file)).arg(slot));
}

TKindSchema HeaderedSchema(const QString& kind, const std::vector<TPlanDatasetDef>& datasets, THeaderLayout layout, const QString& headerName)
{
    TKindSchema schema = DatasetsSchema(kind, datasets);
    // The header goes in front because the file starts with it, and TExchangeHeader::Schema gives
    // it slot 0. With THeaderLayout::None a header dataset without fields would still be inserted.
    schema.datasets.insert(schema.datasets.begin(), TExchangeHeader::Schema(layout, headerName));
    return schema;
}

}  // namespace tarvo::exchange
