/*
 * Prepares the header table of the request print and swaps placeholders for real values while a
 * guard object lives. DefineRequestHeader must come first, since it adds the "_o" twin of each
 * memo in which the guard keeps the original text. FillRequestHeader then replaces all rows with
 * fresh ones.
 */
#include "unit_budget/print/RequestHeader.h"

#include "core/Utils.h"

namespace tarvo::unit_budget {

namespace {
const char* const kMemos[] = {"Nag0", "Nag1", "Nag2", "Nag0f"};
}

void DefineRequestHeader(data::MemTable& nag)
{
    nag.AddField(data::FieldDef::data(QStringLiteral("KodW"), data::FieldType::Integer));
    for (const char* m : kMemos) {
        nag.AddField(data::FieldDef::data(QLatin1String(m), data::FieldType::Memo));
        nag.AddField(data::FieldDef::data(QLatin1String(m) + QStringLiteral("_o"), data::FieldType::Memo));
    }
}

QString RequestDateText(const QDate& dataW)
{
    return dataW.isValid() ? core::DateToLongText(dataW) : QStringLiteral("............................");
}

void FillRequestHeader(data::MemTable& nag, const QString& nrW, const QDate& dataW)
{
    if (!nag.Active()) nag.Open();
    nag.EmptyTable();
    // Creates one row for each KodW from 0 to 13, all with the same texts; Nag1 and Nag0f are not
    // set.
    for (int k = 0; k < 14; ++k) {
        nag.Append();
        nag.FieldByName("KodW").SetAsInteger(k);
        nag.FieldByName("Nag0").SetAsString(QStringLiteral("Wniosek nr ") + nrW + QStringLiteral("\nz dnia ") + RequestDateText(dataW));
        nag.FieldByName("Nag2").SetAsString(QStringLiteral("...................................\n       znak sprawy"));
        nag.Post();
    }
    nag.First();
}

THeaderPlaceholderGuard::THeaderPlaceholderGuard(data::MemTable& nag, const THeaderValues& values) : nag_(nag)
{
    // A pending edit is posted first, so the saved originals include it.
    if (nag_.IsEditing()) nag_.Post();
    nag_.Edit();
    for (const char* m : kMemos) {
        data::Field& f = nag_.FieldByName(m);
        const QString text = f.AsString();
        nag_.FieldByName(QLatin1String(m) + QStringLiteral("_o")).SetAsString(text);
        f.SetAsString(ReplaceHeaderPlaceholders(text, values));
    }
    nag_.Post();
}

THeaderPlaceholderGuard::~THeaderPlaceholderGuard()
{
    // Restores whichever row is current, so the table must still stand on the row the constructor
    // changed. Exceptions are caught because one leaving a destructor would end the program.
    try {
        if (nag_.IsEditing()) nag_.Post();
        nag_.Edit();
        for (const char* m : kMemos)
            nag_.FieldByName(m).SetAsString(nag_.FieldByName(QLatin1String(m) + QStringLiteral("_o")).AsString());
        nag_.Post();
    } catch (...) {
        // The texts stay replaced only when the table itself fails; nothing else to do here.
    }
}

}  // namespace tarvo::unit_budget
