/*
 * Starts the transfer program for an import window, building the remote folder names from the
 * settings in params and giving TTransferRunner the jobs in the shape the mode expects. One path
 * fetches for a single unit and returns the file; the other covers the units of PB_S_JB and
 * reports success alone. A given wait function replaces the runner's modal window.
 */
#include "exchange/transfer/TransferFetch.h"

#include "exchange/transfer/TransferRunner.h"
#include "platform/db/Connection.h"

namespace tarvo::exchange {

QString FetchUnitFile(core::TParamsPB& params, const QString& unitCode, const QString& year, TExchangeFamily family,
                      const std::function<bool(QProcess&)>& wait)
{
    const QString dir = GetExportDir(params);
    TTransferRunner runner({params.WysFTP, params.ProgFTP, params.MainPath, dir});
    if (wait) runner.Wait = wait;
    const TTransferResult r =
        runner.Run(TTransferMode::FetchUnit, {{BuildRemoteFolder(TRemoteFolderSettings::Of(params), unitCode, year, family), dir, {}}});
    return r.ok ? r.fetchedFile : QString();
}

bool FetchEveryUnitFile(db::Connection& conn, core::TParamsPB& params, const QString& year, TExchangeFamily family,
                        const std::function<bool(QProcess&)>& wait)
{
    const QString dir = GetExportDir(params);
    QStringList folders;
    db::Statement q(conn, QStringLiteral("SELECT KOD_JB FROM PB_S_JB ORDER BY KOD_JB, NAZWA"));
    q.execute();
    while (q.next()) folders << BuildRemoteFolder(TRemoteFolderSettings::Of(params), q.value(0).toString(), year, family);
    TTransferRunner runner({params.WysFTP, params.ProgFTP, params.MainPath, dir});
    if (wait) runner.Wait = wait;
    // FetchAllJobs adds the closing line, so even an empty folder list yields one job.
    return runner.Run(TTransferMode::FetchAll, FetchAllJobs(folders, dir)).ok;
}

}  // namespace tarvo::exchange
