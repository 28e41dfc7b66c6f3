#pragma once
// An import window's fetching through the transfer program: the newest file of one unit's remote
// folder of a document family (mode 2) into the local exchange folder, and the files of every
// unit's remote folder (mode 3; the units of PB_S_JB by code and name).

#include "exchange/folders/ExchangeFolders.h"

#include <QString>
#include <functional>

class QProcess;

namespace tarvo::db {
class Connection;
}

namespace tarvo::exchange {

// The fetched file's path; empty when nothing came (or the run failed, its message shown).
QString FetchUnitFile(core::TParamsPB& params, const QString& unitCode, const QString& year, TExchangeFamily family,
                      const std::function<bool(QProcess&)>& wait = {});
bool FetchEveryUnitFile(db::Connection& conn, core::TParamsPB& params, const QString& year, TExchangeFamily family,
                        const std::function<bool(QProcess&)>& wait = {});

}  // namespace tarvo::exchange
