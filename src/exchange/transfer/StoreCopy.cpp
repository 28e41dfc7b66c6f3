#include "exchange/transfer/StoreCopy.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo::exchange {
namespace {

constexpr int kRandomDigits = 16;
// A temporary file of the older naming ("<name>.part") carries no lock to ask: it is taken for a
// dead copy's only once it has not changed for this long.
constexpr time_t kLegacyPartAge = 60 * 60;

// A descriptor closed when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

bool writeAll(int fd, const char* data, qint64 size)
{
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the descriptor still stands for the file the path names (no one removed or replaced it).
bool stillNamed(int fd, const QByteArray& path)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && sameFile(held, named);
}

QByteArray randomDigits()
{
    QByteArray digits;
    quint64 v = QRandomGenerator::system()->generate64();
    for (int i = 0; i < kRandomDigits; ++i, v >>= 4) digits.append("0123456789abcdef"[v & 15]);
    return digits;
}

// Removes the temporary file `path` when no copy holds its lock: the copy that made it has ended
// without renaming it. The lock taken here makes a copy that has just created the file (and not yet
// locked it) find its file gone, and start again under another name.
void removeIfAbandoned(const QByteArray& path)
{
    Fd f{::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (f.fd < 0) return;
    if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) return;  // a copy is writing it
    if (stillNamed(f.fd, path)) ::unlink(path.constData());
}

// The temporary files of copies to `targetName` in `folder` that their copies left behind.
void removeAbandoned(const QByteArray& folder, const QString& targetName)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir) return;
    const QString legacy = targetName + kPartSuffix;
    const time_t now = std::time(nullptr);
    while (const dirent* e = ::readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        const QByteArray path = folder + '/' + e->d_name;
        if (IsCopyTemporaryOf(name, targetName)) {
            removeIfAbandoned(path);
        } else if (name == legacy) {
            struct stat st {};
            if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > kLegacyPartAge)
                ::unlink(path.constData());
        }
    }
    ::closedir(dir);
}

// A new temporary file beside `to`, created exclusively (never through a link another put there)
// and locked: its descriptor and path, or -1 when none can be made.
int createOwnTemporary(const QByteArray& to, QByteArray& temp)
{
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp = to + '.' + pid + '.' + randomDigits() + QFile::encodeName(kPartSuffix);
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        int locked;
        do locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        // Removed by another copy's clean-up between the creation and the lock: another name.
        if (locked == 0 && stillNamed(fd, temp)) return fd;
        ::close(fd);
        if (locked != 0) {
            ::unlink(temp.constData());
            return -1;
        }
    }
    return -1;
}

}  // namespace

bool IsCopyTemporaryOf(const QString& name, const QString& targetName)
{
    // <target>.<pid>.<16 hex digits>.part
    if (!name.startsWith(targetName + QLatin1Char('.')) || !name.endsWith(kPartSuffix)) return false;
    const QStringView middle = QStringView(name).sliced(targetName.size() + 1, name.size() - targetName.size() - 1 - kPartSuffix.size());
    const qsizetype dot = middle.indexOf(QLatin1Char('.'));
    if (dot <= 0 || middle.size() - dot - 1 != kRandomDigits) return false;
    for (qsizetype i = 0; i < middle.size(); ++i) {
        if (i == dot) continue;
        const char16_t c = middle[i].unicode();
        const bool digit = c >= u'0' && c <= u'9';
        if (!(i < dot ? digit : digit || (c >= u'a' && c <= u'f'))) return false;
    }
    return true;
}

std::optional<QString> CopyReplacing(const QString& source, const QString& target, const TCopyHooks& hooks)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    const QString cannotWrite = QStringLiteral("Nie można zapisać pliku: %1").arg(target);
    auto step = [&](TCopyStep s) { return !hooks.at || hooks.at(s); };

    Fd in{::open(from.constData(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) return QStringLiteral("Nie można odczytać pliku: %1").arg(source);
    const QFileInfo targetInfo(target);
    removeAbandoned(QFile::encodeName(targetInfo.absolutePath()), targetInfo.fileName());
    QByteArray temp;
    // The descriptor stays open, and the file locked, until the file has taken the target's name.
    Fd out{createOwnTemporary(to, temp)};
    if (out.fd < 0) return cannotWrite;
    auto fail = [&](const QString& why) {
        ::unlink(temp.constData());
        return std::optional<QString>(why);
    };
    if (!step(TCopyStep::Created)) return fail(cannotWrite);

    QByteArray buffer(int(std::max<qint64>(hooks.pieceSize, 1)), Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(QStringLiteral("Nie można odczytać pliku: %1").arg(source));
        if (n == 0) break;
        if (!writeAll(out.fd, buffer.constData(), n)) return fail(cannotWrite);
        if (!step(TCopyStep::Piece)) return fail(cannotWrite);
    }
    // On the disk before it takes the target's name: after a crash the name holds the whole file.
    if (::fsync(out.fd) != 0 && errno != EINVAL && errno != EROFS) return fail(cannotWrite);
    if (!step(TCopyStep::Written)) return fail(cannotWrite);
    // One step: the target is the old file until this call and the new one after it. The file
    // renamed is this copy's own: another copy of the name writes and renames a file of its own.
    if (std::rename(temp.constData(), to.constData()) != 0) return fail(cannotWrite);
    step(TCopyStep::Renamed);
    return std::nullopt;
}

}  // namespace tarvo::exchange
