#include "exchange/wizard/ImportFilePage.h"

#include "platform/ui/DialogService.h"

#include <QFileInfo>

namespace tarvo::exchange {

namespace {

void tell(bool asError, const QString& text)
{
    if (asError) ui::dialogs().error(text);
    else ui::dialogs().warning(text);
}

}  // namespace

bool AcceptImportFile(const QString& fileName, const TImportFileTexts& texts,
                      const std::function<std::optional<QString>(const QString&)>& read)
{
    if (fileName.trimmed().isEmpty()) {
        ui::dialogs().warning(texts.chooseFile);
        return false;
    }
    if (!QFileInfo(fileName).isFile()) {
        tell(texts.missingAsError, texts.noSuchFile);
        return false;
    }
    if (const std::optional<QString> refused = read(fileName)) {
        if (!refused->isEmpty()) tell(texts.refusalAsError, *refused);
        return false;
    }
    return true;
}

}  // namespace tarvo::exchange
