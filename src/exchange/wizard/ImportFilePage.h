#pragma once
// The file page every import wizard shares: a file name given, the file there, then what the
// kind's own reader makes of it. Each refusal goes out through the dialog service in the words and
// the weight its window uses.

#include <QString>
#include <functional>
#include <optional>

namespace tarvo::exchange {

struct TImportFileTexts {
    QString chooseFile;           // no name given (always a warning)
    QString noSuchFile;           // the name names no file
    bool missingAsError = false;  // the missing file shown as an error rather than a warning
    bool refusalAsError = true;   // the reader's refusal shown as an error rather than a warning
};

// `read` loads the file and gives the refusal's text when it will not; an empty text means the
// reader has already told the user. True when the page may be left.
bool AcceptImportFile(const QString& fileName, const TImportFileTexts& texts,
                      const std::function<std::optional<QString>(const QString&)>& read);

}  // namespace tarvo::exchange
