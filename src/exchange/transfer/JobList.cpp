/*
 * Turns transfer jobs into CR LF ended Windows-1250 text for the transfer program, and turns such
 * text back into lines or jobs. The writing functions build and check all their bytes before the
 * file is opened, so a refused character leaves the existing file untouched. Failures to write or
 * read surface as TJobListError with a Polish message, while ParseJobLine answers a malformed line
 * with an empty optional.
 */
#include "exchange/transfer/JobList.h"

#include "platform/text/Win1250.h"

#include <QFile>
#include <QFileInfo>

namespace tarvo::exchange {
namespace {

constexpr qint64 kMaxJobList = 1024 * 1024;

// Refuses text outside the code page instead of substituting characters, since a replaced letter
// would name a different path.
QByteArray encoded(const QString& text)
{
    qsizetype bad = -1;
    const std::optional<QByteArray> b = text::encodeWin1250(text, &bad);
    if (!b) throw TJobListError(QStringLiteral("Ścieżka zawiera znak spoza strony kodowej Windows-1250: %1").arg(text));
    return *b;
}

void writeAll(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode)
{
    // The explicit flush makes an error held back by buffering, such as a full disk, show here;
    // the destructor would drop it.
    QFile f(path);
    if (!f.open(mode) || f.write(bytes) != bytes.size() || !f.flush())
        throw TJobListError(QStringLiteral("Nie można zapisać pliku: %1").arg(path));
}

}  // namespace

bool HasControlCharacter(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
    return false;
}

QString JobLineText(const TJobLine& job)
{
    for (const QString* part : {&job.remoteFolder, &job.local, &job.extra})
        if (HasControlCharacter(*part) || part->contains(QLatin1Char('|')))
            throw TJobListError(QStringLiteral("Niedozwolony znak w wierszu zadania programu przesyłania plików: %1").arg(*part));
    QString line = job.remoteFolder + QLatin1Char('|') + job.local;
    if (!job.extra.isEmpty()) line += QLatin1Char('|') + job.extra;
    return line;
}

std::optional<TJobLine> ParseJobLine(QStringView line)
{
    if (HasControlCharacter(line)) return std::nullopt;
    const qsizetype bar = line.indexOf(QLatin1Char('|'));
    if (bar < 0) return std::nullopt;
    TJobLine job;
    job.remoteFolder = line.left(bar).toString();
    const QStringView rest = line.mid(bar + 1);
    const qsizetype second = rest.indexOf(QLatin1Char('|'));
    job.local = (second < 0 ? rest : rest.left(second)).toString();
    if (second >= 0) job.extra = rest.mid(second + 1).toString();
    // Text after the second bar lands whole in extra, so a bar still in it means a fourth part:
    // a|b|c is accepted, a|b|c|d is not.
    if (job.extra.contains(QLatin1Char('|'))) return std::nullopt;
    return job;
}

QList<TJobLine> FetchAllJobs(const QStringList& remoteFolders, const QString& exportDir)
{
    QList<TJobLine> jobs;
    for (const QString& remote : remoteFolders) jobs.append({remote, exportDir, {}});
    // Folders A and B with export folder X give A|X, B|X and the closing B|X|X; with no folders
    // the closing line is |X|X.
    jobs.append({remoteFolders.isEmpty() ? QString() : remoteFolders.last(), exportDir, exportDir});
    return jobs;
}

QByteArray JobListBytes(const QList<TJobLine>& jobs)
{
    QByteArray out;
    for (const TJobLine& job : jobs) out += encoded(JobLineText(job)) + "\r\n";
    return out;
}

void WriteJobList(const QString& path, const QList<TJobLine>& jobs)
{
    writeAll(path, JobListBytes(jobs), QIODevice::WriteOnly | QIODevice::Truncate);
}

void WriteLogLine(const QString& path, const QString& line)
{
    if (HasControlCharacter(line)) throw TJobListError(QStringLiteral("Niedozwolony znak w wierszu listy: %1").arg(line));
    writeAll(path, encoded(line) + "\r\n", QIODevice::WriteOnly | QIODevice::Truncate);
}

QStringList ParseJobListLines(const QByteArray& bytes)
{
    QString text = text::decodeWin1250(bytes);
    // Pairs go first: replacing lone CRs first would turn each CR LF into two line ends and add
    // empty lines.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The terminator of the last line leaves an empty piece after the split; dropping one such
    // piece also turns empty input into no lines.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QStringList ReadJobListLines(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) return {};
    if (!info.isFile() || info.size() > kMaxJobList)
        throw TJobListError(QStringLiteral("Nieprawidłowy plik listy zadań: %1").arg(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw TJobListError(QStringLiteral("Nie można odczytać pliku: %1").arg(path));
    return ParseJobListLines(f.read(kMaxJobList));
}

void EnsureImportLog(const QString& path)
{
    if (!QFileInfo::exists(path)) writeAll(path, {}, QIODevice::WriteOnly);
}

void AppendImportLog(const QString& path, const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    if (HasControlCharacter(name)) throw TJobListError(QStringLiteral("Niedozwolony znak w nazwie pliku: %1").arg(name));
    writeAll(path, encoded(name) + "\r\n", QIODevice::WriteOnly | QIODevice::Append);
}

}  // namespace tarvo::exchange
