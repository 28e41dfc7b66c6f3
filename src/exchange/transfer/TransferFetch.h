#pragma once
// What every import window fetches through the transfer program: with "Dalej" the newest files of
// the unit chosen in its list (mode 2, the unit's remote folder of the window's document family;
// the fetched file goes into the file field), with "Sprawdź  nowe pliki na serwerze FTP" the new
// files of every unit (mode 3). The local exchange folder is made when missing (GetExportDir).

#include "exchange/folders/ExchangeFolders.h"
#include "exchange/transfer/TransferRunner.h"

#include <functional>

namespace tarvo::core {
class TParamsPB;
}
namespace tarvo::db {
class Connection;
}

namespace tarvo::exchange {

struct TImportFetch {
    core::TParamsPB& params;
    QString year;
    TExchangeFamily family;
    std::function<bool(QProcess&)> wait;  // the runner's wait; empty: the wait window

    bool TransferOn() const;
    // Mode 2 for the unit `unitCode` (an empty code when none is chosen): the file fetched, empty
    // when none. Throws TExchangeFolderError when a folder cannot be made.
    QString FetchUnit(const QString& unitCode) const;
    // Mode 3 for every unit of PB_S_JB; true when the program ran with success.
    bool FetchAll(db::Connection& conn) const;
};

}  // namespace tarvo::exchange
