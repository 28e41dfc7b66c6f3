/*
 * Records statement texts with their durations in a short list in memory and as lines appended to
 * a file. log does nothing until setActive has switched tracing on, which has no effect while the
 * file name is empty. Each entry enters the list first and the file second, so a file that cannot
 * be written still leaves the entry in recent.
 */
#include "platform/db/SqlTrace.h"

#include <QDateTime>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tarvo::db {
namespace {

constexpr int kKept = 100;

// Appends one line; the file is created for its owner only, since statements may name data.
void appendLine(const QString& fileName, const QByteArray& line)
{
    const QByteArray path = fileName.toLocal8Bit();
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;  // tracing must never stop the program
    qsizetype done = 0;
    // write may take part of the line, so the loop goes on from what was done; an interrupted call
    // is repeated, and another error drops the rest.
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.constData() + done, static_cast<size_t>(line.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    ::close(fd);
}

}  // namespace

SqlTrace::SqlTrace(QString fileName) : fileName_(std::move(fileName)) {}

SqlTrace::~SqlTrace() = default;

const QString& SqlTrace::fileName() const { return fileName_; }

void SqlTrace::setActive(bool on) { active_ = on && !fileName_.isEmpty(); }

bool SqlTrace::isActive() const { return active_; }

void SqlTrace::log(const QString& sql, qint64 microseconds)
{
    if (!active_) return;
    const QString entry = QStringLiteral("%1 [%2 us] %3")
                              .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))
                              .arg(microseconds)
                              .arg(sql.trimmed());
    recent_ << entry;
    while (recent_.size() > kKept) recent_.removeFirst();
    appendLine(fileName_, entry.toUtf8() + '\n');
}

QStringList SqlTrace::recent() const { return recent_; }

}  // namespace tarvo::db
