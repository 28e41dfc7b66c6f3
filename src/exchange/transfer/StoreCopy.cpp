#include "exchange/transfer/StoreCopy.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tarvo::exchange {
namespace {

// A descriptor closed when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
    bool closeChecked()
    {
        const int f = fd;
        fd = -1;
        return ::close(f) == 0;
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

}  // namespace

std::optional<QString> CopyReplacing(const QString& source, const QString& target, const TCopyHooks& hooks)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    const QByteArray temp = to + QFile::encodeName(kPartSuffix);
    const QString cannotWrite = QStringLiteral("Nie można zapisać pliku: %1").arg(target);
    auto step = [&](TCopyStep s) { return !hooks.at || hooks.at(s); };

    Fd in{::open(from.constData(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) return QStringLiteral("Nie można odczytać pliku: %1").arg(source);
    // A temporary file of a copy cut off before is removed, not written through: the name could
    // stand for a link to another file.
    if (::unlink(temp.constData()) != 0 && errno != ENOENT) return cannotWrite;
    Fd out{::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
    if (out.fd < 0) return cannotWrite;
    auto fail = [&](const QString& why) {
        out.closeChecked();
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
    if (!out.closeChecked()) {
        ::unlink(temp.constData());
        return cannotWrite;
    }
    if (!step(TCopyStep::Written)) {
        ::unlink(temp.constData());
        return cannotWrite;
    }
    // One step: the target is the old file until this call and the new one after it.
    if (std::rename(temp.constData(), to.constData()) != 0) {
        ::unlink(temp.constData());
        return cannotWrite;
    }
    step(TCopyStep::Renamed);
    return std::nullopt;
}

}  // namespace tarvo::exchange
