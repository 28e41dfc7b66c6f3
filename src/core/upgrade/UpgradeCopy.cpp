// The upgrade of an embedded database file through a copy beside it, put in place by one rename.

#include "core/upgrade/SchemaUpgrade.h"

#include "platform/db/EngineLock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarvo::core {

namespace {

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// A file descriptor closed with its owner.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes it, reporting whether the close went well (a write the system held back may fail there).
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

// The embedded engine holds an exclusive lock on a database file for as long as any attachment of
// any process has it open, and refuses to attach while another holds one. Taken here, it shows that
// nothing has the file open, and keeps every attachment off it until it is released. The engine of
// this process lets go of a file once its last attachment closes: a lock still held is asked for
// again within the bound of an embedded attachment.
bool lockExclusively(int fd)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() >= qint64(db::EngineTimeoutSeconds()) * 1000) return false;
        QThread::msleep(20);
    }
}

// Copies the whole of `from` into the new file `to`, readable and writable by its owner only, and
// has the system write it out.
QString copyFile(int from, const QString& to)
{
    struct stat st {};
    if (::fstat(from, &st) != 0) return systemError(errno);
    Fd out(::open(native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!out.valid()) return systemError(errno);
    ::fchmod(out.get(), S_IRUSR | S_IWUSR);
    // The file keeps its owner where the one running the upgrade may give it (an administrator);
    // elsewhere the copy stays the runner's own, as any file it makes.
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(out.get(), st.st_uid, st.st_gid) != 0) {
    }
    std::vector<char> buffer(1 << 20);
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return systemError(errno);
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.get(), buffer.data() + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return systemError(errno);
            }
            done += w;
        }
        at += n;
    }
    if (at != st.st_size) return QStringLiteral("plik zmienił rozmiar w czasie kopiowania");
    if (::fsync(out.get()) != 0) return systemError(errno);
    if (!out.close()) return systemError(errno);
    return {};
}

// Has the system write out the folder's entries (a rename in it).
void syncFolder(const QString& folder)
{
    Fd dir(::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) ::fsync(dir.get());
}

QString prepareFailedText(const QString& path, const QString& reason)
{
    return QStringLiteral("Nie można przygotować aktualizacji bazy danych %1: %2\nBaza nie została zmieniona.").arg(path, reason);
}

}  // namespace

UpgradeResult UpgradeDatabase(db::Connection& conn, UpgradeUi& ui, const UpgradeOptions& options)
{
    const db::ConnectParams params = conn.params();
    const QFileInfo info(params.path);
    SchemaVersionRead read;
    if (!params.host.isEmpty() || !info.isFile() || !UpgradeStepDue(conn, options, &read))
        return UpgradeSchema(conn, ui, options, &read);

    // The copy lies beside the file itself (a link's target), so that the rename stays in its folder.
    const QString path = info.canonicalFilePath();
    const QString copy = path + kUpgradeCopySuffix;
    Fd original;  // the file, locked while the copy is made, upgraded and put in place
    Fd upgraded;  // the copy, locked once the engine has let go of it
    // The connection is attached again once this process holds no lock of the file.
    const auto reattach = [&] {
        upgraded.reset();
        original.reset();
        conn.open(params);
    };
    // `ownCopy`: the copy is this run's (the file's lock is held), and goes.
    const auto fail = [&](const QString& text, bool ownCopy) {
        if (ownCopy) QFile::remove(copy);
        reattach();
        ui.error(text);
        UpgradeResult r;
        r.status = UpgradeResult::Status::Fatal;
        r.errorText = text;
        return r;
    };

    conn.close();
    original.reset(::open(native(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!original.valid()) return fail(prepareFailedText(path, systemError(errno)), false);
    // Without the lock the copy beside the file may be another run's at work: it stays.
    if (!lockExclusively(original.get()))
        return fail(prepareFailedText(path, QStringLiteral("plik bazy jest otwarty przez inny program lub inne połączenie")), false);
    // What a run killed before left: with the lock held no other run is using it.
    if (QFileInfo::exists(copy) && !QFile::remove(copy))
        return fail(prepareFailedText(path, QStringLiteral("nie można usunąć pozostałej kopii %1").arg(copy)), false);
    if (const QString error = copyFile(original.get(), copy); !error.isEmpty()) return fail(prepareFailedText(path, error), true);

    UpgradeResult result;
    {
        db::ConnectParams onCopy = params;
        onCopy.path = copy;
        db::Connection work;
        try {
            work.open(onCopy);
            result = UpgradeSchema(work, ui, options);
        } catch (...) {
            work.close();
            QFile::remove(copy);
            reattach();
            throw;
        }
        work.close();
    }
    // Nothing ran on a database the upgrade refused: the file stays as it is.
    if (result.refused() || result.status == UpgradeResult::Status::NoVersionRow) {
        QFile::remove(copy);
        reattach();
        return result;
    }
    // The copy is put in place once the engine has let go of it, whole: the steps that ran are
    // committed there, as they would be in the file.
    upgraded.reset(::open(native(copy).constData(), O_RDONLY | O_CLOEXEC));
    QString error;
    if (!upgraded.valid()) error = systemError(errno);
    else if (!lockExclusively(upgraded.get())) error = QStringLiteral("silnik bazy nie zamknął kopii %1").arg(copy);
    else if (::fsync(upgraded.get()) != 0) error = systemError(errno);
    else if (::rename(native(copy).constData(), native(path).constData()) != 0) error = systemError(errno);
    if (!error.isEmpty())
        return fail(QStringLiteral("Nie można zapisać zaktualizowanej bazy danych %1: %2\nBaza nie została zmieniona.").arg(path, error), true);
    syncFolder(info.canonicalPath());
    reattach();
    result.reopened = true;
    return result;
}

}  // namespace tarvo::core
