#include "exchange/folders/SenderId.h"

#include "core/Profile.h"

#include <sodium.h>
#include <stdexcept>

namespace tarvo::exchange {

int SenderId(core::TParamsPB& params)
{
    params.Load();
    bool ok = false;
    const qint64 stored = params.ID_SRC.trimmed().toLongLong(&ok);
    if (ok && stored >= 1 && stored <= kMaxSenderId) return int(stored);
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
    const int drawn = int(randombytes_uniform(kMaxSenderId)) + 1;
    params.ID_SRC = QString::number(drawn);
    params.Profile->SetFileName(params.IniFileName);
    params.Profile->SetSection(QStringLiteral("Settings"));
    params.Profile->SetEntry(QStringLiteral("ID_SRC"));
    if (!params.Profile->SetText(params.ID_SRC))
        throw std::runtime_error(QStringLiteral("Nie można zapisać ustawienia ID_SRC w pliku %1").arg(params.IniFileName).toStdString());
    return drawn;
}

}  // namespace tarvo::exchange
