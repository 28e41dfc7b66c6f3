#pragma once
// The transfer program: started with the mode and the job list's full path as its two arguments
// (never through a shell), in its own folder, while a modal wait window repaints and holds the
// user's input; "Przerwij" ends that child alone. It runs only when file transfer is on and
// `ProgFTP` is an absolute path to an existing executable (no search of PATH). A start failure, a
// crash and an exit code other than success are reported and the run counts as failed.
//
// Exit codes of the program: 0 done, 1 nothing to fetch (modes 2 and 3), anything else an error.
// After mode 2 the job list's first line names the fetched file; it is taken only when it is a
// regular file inside the exchange folder, and its bare name is added to `Import.log`.

#include "exchange/transfer/JobList.h"

#include <QString>
#include <functional>

class QProcess;

namespace tarvo::exchange {

struct TTransferSetup {
    bool WysFTP = false;
    QString ProgFTP;
    QString MainPath;   // where Eksport.log and Import.log live
    QString ExportDir;  // the local exchange folder
};

struct TTransferResult {
    bool ran = false;       // the program was started
    bool ok = false;        // it ended with success (or, fetching, with nothing to fetch)
    QString fetchedFile;    // mode 2: the file fetched, checked
    QString message;        // what went wrong (also shown through the dialog service)
};

class TTransferRunner {
public:
    explicit TTransferRunner(TTransferSetup setup);

    bool Enabled() const;
    QString JobListPath() const;
    QString ImportLogPath() const;

    // Writes the job list, runs the program and reads its answer. Without transfer on nothing is
    // written and nothing started (`ran` false, `ok` false).
    TTransferResult Run(TTransferMode mode, const QList<TJobLine>& jobs);

    // Waits for the started process; true when the user stopped it. The default shows the wait
    // window; tests may replace it.
    std::function<bool(QProcess&)> Wait;
    // Whether messages go through the dialog service (the windows' default).
    bool ShowMessages = true;

private:
    TTransferResult fail(TTransferResult r, const QString& message) const;

    TTransferSetup setup_;
};

// The modal wait window over a running process ("Przerwij" kills that process); true when the
// user stopped it.
bool WaitForTransfer(QProcess& process);

inline const QString kTransferStopped = QStringLiteral("Przesyłanie plików zostało przerwane.");

}  // namespace tarvo::exchange
