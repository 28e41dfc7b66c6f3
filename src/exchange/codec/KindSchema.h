#pragma once
// What an importer expects of a document kind's file: for each slot, the dataset and its fields
// with their class of type and, for texts, the length of the own column. `ValidateKind` checks a
// read file against it before the importer takes a single value, so a file that lacks a dataset
// or a field, carries a field of another type or a text too long for the own column stops with one
// Polish message naming dataset and field, and nothing is written.
//
// Every document kind registers its schema in `KindSchemas()` (and so in the fuzz target, which
// runs every registered validator on every input).

#include "exchange/codec/ExchangeTable.h"

#include <QString>
#include <array>
#include <vector>

namespace tarvo::exchange {

struct TSchemaField {
    QString name;
    TTypeClass typeClass = TTypeClass::Text;
    int size = 0;  // the own column's length for texts; 0: no limit
};

struct TSchemaDataset {
    int slot = 0;
    QString name;
    std::vector<TSchemaField> fields;
};

struct TKindSchema {
    QString id;  // the document kind, with the variant where one kind has two layouts
    std::vector<TSchemaDataset> datasets;
};

using TSlotTables = std::array<const TExchangeTable*, 21>;

// Throws TExchangeError on the first fault found.
void ValidateKind(const TKindSchema& schema, const TSlotTables& tables);

// Whether a file's field of class `actual` may fill an own field of class `wanted`.
bool TypeClassFits(TTypeClass wanted, TTypeClass actual);

// The registered schemas of every document kind built so far.
const std::vector<TKindSchema>& KindSchemas();
const TKindSchema* FindKindSchema(const QString& id);

}  // namespace tarvo::exchange
