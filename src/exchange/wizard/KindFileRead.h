#pragma once
// The one reader of every import's file and its one way of refusing one: the bytes read and
// repaired, a file of another document kind named as such (before a value of it is judged against
// this kind's layout), the packets read into the kind's slots (a file that says it is written in
// another encoding than Windows-1250 refused by that encoding's name), the header dataset in slot 0
// with the kind it names, then the kind's schema. A file refused for its format gets the kind's
// own words first and, on the next line, what is wrong with it; never the words alone.

#include "exchange/codec/ExchangeTable.h"
#include "exchange/codec/KindSchema.h"
#include "exchange/wizard/OtherKind.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>

namespace tarvo::exchange {

struct TKindFileSpec {
    QString badFormat;          // the kind's words for a file it cannot take
    QString readError = {};     // its words for a file it cannot read (the format's words when empty)
    QString headerName;         // the header dataset's name (slot 0), named when it is missing
    QStringList kinds;          // the document kinds (`Typ_Eksport`) the import takes
    QString wanted;             // the kind wanted, as a user knows it
    QString otherKindPattern = kOtherKindPattern;
    const TKindSchema* schema = nullptr;  // the layout checked (for the kind the header names when null: FindKindSchema)
};

struct TKindFileRead {
    std::optional<QString> refusal;  // why the file is not taken (the message shown)
    QString kind;                    // the document kind the header names
    TSlotTables tables{};
};

// Reads `path` into `tables` (each slot named by `name`) and checks it as `spec` says. The schema
// is checked unless `checkSchema` is off (the caller checks a variant of its own, KindRefusal).
TKindFileRead ReadImportFile(const QString& path, std::span<TExchangeTable> tables, const std::function<QString(int slot)>& name,
                             const TKindFileSpec& spec, bool checkSchema = true);

// The kind's words, then what is wrong.
QString KindRefusal(const QString& words, const QString& reason);

}  // namespace tarvo::exchange
