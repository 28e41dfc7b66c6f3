// tarvo-transfer MODE JOBLIST: the transfer program of the exchange windows for Linux. It sends
// and fetches exchange files through a shared folder (local, or a mounted network share) named in
// ~/.config/tarvo/transfer.ini, [Magazyn] Folder ($XDG_CONFIG_HOME when set).
//   1  copies each listed file into <store><remote folder>/
//   2  copies the newest file of the unit's remote folder not yet named in Import.log (beside the
//      job list) into the local folder and leaves its full path as the list's first line; removes
//      the list when nothing came
//   3  does the same for every listed folder
// Exit 0 done, 1 nothing to fetch, 2 error (message on the standard error).
#include "core/Profile.h"
#include "exchange/folders/ExchangeFolders.h"
#include "exchange/transfer/JobList.h"
#include "exchange/transfer/StoreCopy.h"
#include "platform/text/Win1250.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cstdio>

using namespace tarvo;
using namespace tarvo::exchange;

namespace {

struct Failure {
    QString message;
};

QString configFile()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/tarvo/transfer.ini");
}

QString storeRoot()
{
    core::TProfile ini;
    ini.SetFileName(configFile());
    ini.SetSection(QStringLiteral("Magazyn"));
    ini.SetEntry(QStringLiteral("Folder"));
    const QString root = ini.GetText();
    if (root.isEmpty() || !QDir::isAbsolutePath(root) || !QFileInfo(root).isDir())
        throw Failure{QStringLiteral("Brak folderu magazynu ([Magazyn] Folder w %1): %2").arg(configFile(), root)};
    return QFileInfo(root).canonicalFilePath();
}

// The store folder of a remote folder: no "..", no control character, inside the store.
QString remoteDir(const QString& store, const QString& remote)
{
    for (QChar c : remote)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) throw Failure{QStringLiteral("Niedozwolony znak w folderze zdalnym: %1").arg(remote)};
    const QStringList parts = remote.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        if (part == QLatin1String("..") || part == QLatin1String("."))
            throw Failure{QStringLiteral("Niedozwolony folder zdalny: %1").arg(remote)};
    const QString dir = parts.isEmpty() ? store : store + QLatin1Char('/') + parts.join(QLatin1Char('/'));
    if (!LiesInside(store, dir)) throw Failure{QStringLiteral("Folder zdalny poza magazynem: %1").arg(remote)};
    return dir;
}

// Written whole under a temporary name and renamed over a file of the same name, so that a reader
// never sees half a file and a kill at any moment leaves the old file or the new one.
void copyInto(const QString& source, const QString& folder)
{
    if (!QFileInfo(source).isFile()) throw Failure{QStringLiteral("Brak pliku: %1").arg(source)};
    if (!QDir().mkpath(folder)) throw Failure{QStringLiteral("Nie można utworzyć folderu: %1").arg(folder)};
    if (const std::optional<QString> why = CopyReplacing(source, folder + QLatin1Char('/') + QFileInfo(source).fileName())) throw Failure{*why};
}

QList<TJobLine> jobsOf(const QString& jobList)
{
    QList<TJobLine> jobs;
    for (const QString& line : ReadJobListLines(jobList)) {
        const std::optional<TJobLine> job = ParseJobLine(line);
        if (!job) throw Failure{QStringLiteral("Nieprawidłowy wiersz listy zadań: %1").arg(line)};
        jobs.append(*job);
    }
    return jobs;
}

QSet<QString> importedNames(const QString& jobList)
{
    const QString record = QFileInfo(jobList).absolutePath() + QLatin1Char('/') + kImportLogName;
    QSet<QString> names;
    for (const QString& line : ReadJobListLines(record)) names.insert(line.trimmed());
    return names;
}

// Whether a stored file's name can stand in the job list as it is: no control character (a line
// break would make its rest another line, another path) and every character in Windows-1250.
bool listableName(const QString& name) { return !HasControlCharacter(name) && text::encodeWin1250(name).has_value(); }

// The newest file of a store folder not yet imported, copied into `local`; its path or "". Files
// whose names the job list cannot carry are passed over.
QString fetchNewest(const QString& store, const TJobLine& job, const QSet<QString>& imported)
{
    const QString dir = remoteDir(store, job.remoteFolder);
    if (!QFileInfo(dir).isDir()) return {};
    QFileInfo newest;
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Time)) {
        if (f.fileName().endsWith(kPartSuffix) || imported.contains(f.fileName()) || !listableName(f.fileName())) continue;
        newest = f;
        break;
    }
    if (!newest.exists()) return {};
    if (job.local.isEmpty() || !QDir::isAbsolutePath(job.local)) throw Failure{QStringLiteral("Nieprawidłowy folder lokalny: %1").arg(job.local)};
    copyInto(newest.filePath(), job.local);
    return QDir(job.local).absoluteFilePath(newest.fileName());
}

int run(const QString& mode, const QString& jobList)
{
    const QString store = storeRoot();
    const QList<TJobLine> jobs = jobsOf(jobList);
    if (mode == QLatin1String("1")) {
        for (const TJobLine& job : jobs) copyInto(job.local, remoteDir(store, job.remoteFolder));
        return 0;
    }
    const QSet<QString> imported = importedNames(jobList);
    if (mode == QLatin1String("2")) {
        const QString fetched = jobs.isEmpty() ? QString() : fetchNewest(store, jobs.first(), imported);
        if (fetched.isEmpty()) {
            QFile::remove(jobList);
            return 1;
        }
        WriteLogLine(jobList, fetched);
        return 0;
    }
    if (mode == QLatin1String("3")) {
        bool any = false;
        QSet<QString> seen;
        for (const TJobLine& job : jobs) {
            if (job.remoteFolder.isEmpty() || seen.contains(job.remoteFolder)) continue;  // the closing line repeats the last unit
            seen.insert(job.remoteFolder);
            any = !fetchNewest(store, job, imported).isEmpty() || any;
        }
        return any ? 0 : 1;
    }
    throw Failure{QStringLiteral("Nieznany tryb: %1").arg(mode)};
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2) {
        std::fputs("użycie: tarvo-transfer TRYB LISTA_ZADAN\n", stderr);
        return 2;
    }
    try {
        return run(args[0], args[1]);
    } catch (const Failure& f) {
        std::fprintf(stderr, "tarvo-transfer: %s\n", f.message.toLocal8Bit().constData());
    } catch (const TJobListError& e) {
        std::fprintf(stderr, "tarvo-transfer: %s\n", e.message().toLocal8Bit().constData());
    } catch (const TExchangeFolderError& e) {
        std::fprintf(stderr, "tarvo-transfer: %s\n", e.message().toLocal8Bit().constData());
    }
    return 2;
}
