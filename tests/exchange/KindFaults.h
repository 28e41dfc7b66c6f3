#pragma once
// Every registered document kind with an amount and a key its import trusts, and small files of
// the kind that carry a fault in them: an amount beyond the amounts' range, a row repeating a key.
// The faults seen: a plan's position of 1e308, its versions twice, a request's position twice, a
// forecast's item twice, a multi-year financing row of 1E300.

#include "ExchangeTestFiles.h"
#include "exchange/codec/KindSchema.h"

#include <gtest/gtest.h>

namespace tarvo::test {

struct KindCase {
    const char* kind;
    const char* typ;          // the header's `Typ_Eksport`
    const char* amountSet;    // nullptr: the kind carries no amount
    const char* amountField;
    const char* keySet;       // nullptr: the header alone
    const char* keyOfRowOne;  // the key as the refusal names it
};

inline const KindCase kKindCases[] = {
    {"bud", "bud", "BUDZET_J_POZ", "WARTOSC", "BUDZET_J", "IDSPRAW = 1"},
    {"WnJB", "WnJB", "Wnioski Pozycje", "WARTOSC", "Wnioski Pozycje", "IDD = 1"},
    {"WnJST", "WnJST", "Zadania_K", "KWOTA", "Zadania_K", "ID_ZADANIA = 1, ROKB = 1, ROK = 1, ID_ZF = 1, IDD = 1"},
    {"Jedn", "Jedn", "PWYK_J_POZ", "WARTOSC", "PWYK_J_POZ", "ID_PWYK_J_POZ = 1"},
    {"Zatw", "Zatw", "ZADANIA", "WARTOSC_K", "ZADANIA", "ID_ZADANIA = 1, ID_ZHIST = 1"},
    {"Nagl", "Nagl", nullptr, nullptr, "PWYK", "ID_PWYK = 1"},
    {"WPFWn", "WPFWn", "PB_WNIOSKI_WPI_ZF", "KWOTA", "PB_WNIOSKI_WPI_ZF", "ID_WNIOSKU = 1, ID_ZADANIA = 1, ID_ZF = 1, ROK = 1"},
    {"WPFPg", "WPFPg", "PB_WPF_PROG_WART", "WARTOSC", "PB_WPF_PROG_POZ", "IDD = 1"},
    {"Hrm0", "Hrm", "HARMONOGRAM POZ", "M7", "HARMONOGRAM POZ", "ID_HARM = 1, ID_BUDZET_J_POZ = 1"},
    {"Hrm1", "Hrm", nullptr, nullptr, nullptr, nullptr},
    {"Hrm", "Hrm", "HARMONOGRAM_POZ", "M12", "PARAGRAFY", "PAR = 1, ID_GRPAR = 1, HIST = 1"},
};

inline const exchange::TSchemaDataset* SchemaDataset(const exchange::TKindSchema& schema, const QString& name)
{
    for (const exchange::TSchemaDataset& ds : schema.datasets)
        if (ds.name == name) return &ds;
    return nullptr;
}

// The refusal of an amount, as the reader words it for the second row.
inline QString AmountRefusal(const QString& set, const QString& field, const QString& fault)
{
    return QStringLiteral("Błąd: Kwota w polu %1 zbioru %2 (wiersz 2): %3").arg(field, set, fault);
}
inline QString OutOfRange(const QString& number)
{
    return QStringLiteral("Liczba %1 jest poza zakresem kwot (od -9999999999999,9999 do 9999999999999,9999).").arg(number);
}
// The refusal of the third row repeating the first's key.
inline QString KeyRefusal(const QString& set, const QString& key)
{
    return QStringLiteral("Błąd: Wiersz 3 zbioru %1 powtarza klucz wiersza 1 (%2)!").arg(set, key);
}

// The kind's small file with `value` as the amount `field` of the second row of `set`.
inline QByteArray KindFileWithAmount(const exchange::TKindSchema& schema, const QString& typ, const QString& set, const QString& field,
                                     double value)
{
    KindTables t = KindFileTables(schema, typ);
    const exchange::TSchemaDataset* ds = SchemaDataset(schema, set);
    EXPECT_TRUE(ds) << set.toStdString();
    if (ds) t[size_t(ds->slot)].SetValue(1, field, value);
    return KindFileBytes(schema, t);
}

// The kind's small file whose dataset `set` holds its first row once more, as its third, with
// another value in each amount.
inline QByteArray KindFileWithRepeatedRow(const exchange::TKindSchema& schema, const QString& typ, const QString& set)
{
    KindTables t = KindFileTables(schema, typ);
    const exchange::TSchemaDataset* ds = SchemaDataset(schema, set);
    EXPECT_TRUE(ds) << set.toStdString();
    if (!ds) return KindFileBytes(schema, t);
    exchange::TExchangeTable& table = t[size_t(ds->slot)];
    const int copy = table.AppendRow();
    for (int i = 0; i < table.FieldCount(); ++i) table.SetValue(copy, i, table.Value(0, i));
    for (const exchange::TSchemaField& f : ds->fields)
        if (f.amount) table.SetValue(copy, f.name, 99.0);
    return KindFileBytes(schema, t);
}

}  // namespace tarvo::test
