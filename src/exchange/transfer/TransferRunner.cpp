/*
 * Runs the external transfer program as a child process and turns its exit code and job list into
 * a TTransferResult. Run writes the list before the start, waits through the replaceable Wait
 * function, then judges the exit, and after a single-unit fetch rereads the same list for the
 * file's path. That path is checked and logged before it is handed back. Failures after the
 * enabling check go through fail, which keeps what was already known about the run.
 */
#include "exchange/transfer/TransferRunner.h"
#include "platform/ui/Guarded.h"

#include "exchange/folders/ExchangeFolders.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvo::exchange {
namespace {

class TransferWaitDialog : public ui::GuardedDialog {
public:
    explicit TransferWaitDialog(QProcess& process) : process_(process)
    {
        setObjectName(QStringLiteral("frmPrzesylanie"));
        setWindowTitle(QStringLiteral("Przesyłanie plików"));
        setModal(true);
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(QStringLiteral("Trwa przesyłanie plików. Proszę czekać..."), this);
        layout->addWidget(label);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* stop = new QPushButton(QStringLiteral("Przerwij"), this);
        stop->setObjectName(QStringLiteral("btnPrzerwij"));
        buttons->addWidget(stop);
        layout->addLayout(buttons);
        ui::connectGuarded(stop, &QPushButton::clicked, this, [this] {
            aborted_ = true;
            process_.kill();  // this child only, by its process id
        });
        // QProcess is already in the NotRunning state when it emits finished, so CanClose lets
        // this accept through.
        ui::connectGuarded(&process_, &QProcess::finished, this, [this] { accept(); });
    }

protected:
    // The window stays while the program runs: only its end or "Przerwij" closes it.
    bool CanClose(int) override { return process_.state() == QProcess::NotRunning; }

public:
    bool aborted() const { return aborted_; }

private:
    QProcess& process_;
    bool aborted_ = false;
};

}  // namespace

bool WaitForTransfer(QProcess& process)
{
    // A process that has already ended emits no further finished signal, and the window would then
    // have nothing to close it.
    if (process.state() == QProcess::NotRunning) return false;
    TransferWaitDialog dialog(process);
    dialog.exec();
    process.waitForFinished(-1);
    return dialog.aborted();
}

TTransferRunner::TTransferRunner(TTransferSetup setup) : Wait(WaitForTransfer), setup_(std::move(setup)) {}

bool TTransferRunner::Enabled() const
{
    if (!setup_.WysFTP || setup_.ProgFTP.isEmpty() || !QDir::isAbsolutePath(setup_.ProgFTP)) return false;
    const QFileInfo program(setup_.ProgFTP);
    return program.isFile() && program.isExecutable();
}

QString TTransferRunner::JobListPath() const { return QDir(setup_.MainPath).absoluteFilePath(kJobListName); }
QString TTransferRunner::ImportLogPath() const { return QDir(setup_.MainPath).absoluteFilePath(kImportLogName); }

// Takes the result by value so that ran, once set, survives into the failed result: a caller can
// tell a failed start from a failed run.
TTransferResult TTransferRunner::fail(TTransferResult r, const QString& message) const
{
    r.ok = false;
    r.message = message;
    if (ShowMessages) ui::dialogs().error(message);
    return r;
}

TTransferResult TTransferRunner::Run(TTransferMode mode, const QList<TJobLine>& jobs)
{
    TTransferResult r;
    if (!Enabled()) return r;
    const QString jobList = JobListPath();
    try {
        if (mode == TTransferMode::FetchAll) EnsureImportLog(ImportLogPath());
        WriteJobList(jobList, jobs);
    } catch (const TJobListError& e) {
        return fail(r, e.message());
    }
    QProcess process;
    process.setProgram(setup_.ProgFTP);
    process.setArguments({QString::number(int(mode)), jobList});
    process.setWorkingDirectory(QFileInfo(setup_.ProgFTP).absolutePath());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1))
        return fail(r, QStringLiteral("Nie można uruchomić programu przesyłania plików: %1").arg(setup_.ProgFTP));
    r.ran = true;
    const bool stopped = Wait(process);
    // A replacement Wait may return early; exit status and code mean something only once the
    // process has ended.
    if (process.state() != QProcess::NotRunning) process.waitForFinished(-1);
    if (stopped) return fail(r, kTransferStopped);
    const bool fetching = mode != TTransferMode::Send;
    // A crashed process has no valid exit code, so -1 stands in and fails the test below in each
    // mode.
    const int code = process.exitStatus() == QProcess::CrashExit ? -1 : process.exitCode();
    // Code 1 counts as success only for the two fetching modes; the same code from Send is an
    // error.
    if (code != 0 && !(fetching && code == 1))
        return fail(r, QStringLiteral("Program przesyłania plików zakończył się błędem (kod %1).").arg(code));
    r.ok = true;
    // A unit fetch with code 1 ends here with ok true and fetchedFile empty, before the list is
    // read, as it may still hold the job line written above.
    if (mode != TTransferMode::FetchUnit || code == 1) return r;

    // The first line of the list names the fetched file: outside input, taken only inside the
    // exchange folder.
    QStringList lines;
    try {
        lines = ReadJobListLines(jobList);
    } catch (const TJobListError& e) {
        return fail(r, e.message());
    }
    if (lines.isEmpty() || lines.first().isEmpty()) return r;
    const QString fetched = lines.first();
    // The list holds one line, the path: a second line is the rest of a name that held a line
    // break, and the first line then names another file.
    if (lines.size() > 1 || HasControlCharacter(fetched))
        return fail(r, QStringLiteral("Program przesyłania plików wskazał plik o nazwie z niedozwolonym znakiem: %1")
                           .arg(lines.join(QStringLiteral(" / "))));
    const QFileInfo info(fetched);
    if (!info.isAbsolute() || !info.isFile() || !LiesInside(setup_.ExportDir, fetched))
        return fail(r, QStringLiteral("Program przesyłania plików wskazał plik spoza folderu wymiany: %1").arg(fetched));
    try {
        // Logged before fetchedFile is set, so a file that could not be recorded is reported as a
        // failure and not handed on.
        AppendImportLog(ImportLogPath(), fetched);
    } catch (const TJobListError& e) {
        return fail(r, e.message());
    }
    r.fetchedFile = info.canonicalFilePath();
    return r;
}

}  // namespace tarvo::exchange
