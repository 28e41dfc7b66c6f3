#pragma once
// What an importer expects of a document kind's file: for each slot, the dataset and its fields
// with their class of type and, for texts, the length of the own column; which fields are amounts;
// and the fields that tell a dataset's rows apart (its key). `ValidateKind` checks a read file
// against it before the importer takes a single value, so a file that lacks a dataset or a field,
// carries a field of another type or a text too long for the own column, an amount beyond the
// amounts' range (kAmountWholeDigits) or with more decimals than amounts keep, a text with a control character (a
// memo, and a blob, which holds a text in every kind, may break its lines), or two rows of one key stops with one Polish message naming dataset,
// row and field, and nothing is written. An amount is judged as the file writes it, digit for
// digit, not as the nearest double.
//
// Every document kind registers its schema in `KindSchemas()` (and so in the fuzz target, which
// runs every registered validator on every input).

#include "exchange/codec/ExchangeTable.h"

#include <QString>
#include <array>
#include <vector>

namespace tarvo::exchange {

// Amounts are kept at four decimals.
inline constexpr int kAmountDecimals = 4;
// An amount of a file is below 10^13 in magnitude (at most 9 999 999 999 999,9999): the amount
// columns are DOUBLE PRECISION, and every amount below that keeps its grosz through the program's
// write into them and its read back (beyond it the nearest double, read back at four decimals, can
// be a grosz off: 70 368 744 177 664,07 comes back as …,06).
inline constexpr int kAmountWholeDigits = 13;
// The refusal of an amount beyond that range, the number as the file writes it (a dot or a comma
// before its decimals).
QString AmountRangeText(const QString& number);

struct TSchemaField {
    QString name;
    TTypeClass typeClass = TTypeClass::Text;
    int size = 0;        // the own column's length for texts; 0: no limit
    bool amount = false;  // an amount: within the amounts' range, at most kAmountDecimals decimals
    bool memo = false;    // a text of several lines (a blob's too): line breaks (and tabs) are taken
};

struct TSchemaDataset {
    int slot = 0;
    QString name;
    std::vector<TSchemaField> fields;
    // Fields whose values together no two rows share (texts compared without surrounding blanks,
    // NULL as a value of its own); empty: the rows need not differ.
    std::vector<QString> key;
};

struct TKindSchema {
    QString id;  // the document kind, with the variant where one kind has two layouts
    std::vector<TSchemaDataset> datasets;
};

using TSlotTables = std::array<const TExchangeTable*, 21>;

// Throws TExchangeError on the first fault found: first the datasets and fields of every slot,
// then the values (TExchangeValueError: an amount, a control character or a repeated key of a file
// of the right layout).
void ValidateKind(const TKindSchema& schema, const TSlotTables& tables);

// Whether a file's field of class `actual` may fill an own field of class `wanted`.
bool TypeClassFits(TTypeClass wanted, TTypeClass actual);

// The registered schemas of every document kind built so far.
const std::vector<TKindSchema>& KindSchemas();
const TKindSchema* FindKindSchema(const QString& id);

}  // namespace tarvo::exchange
