#include "platform/db/EngineLock.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo::db {
namespace {

// Every live Tarvo process holds a shared lock on this file; an exclusive one means nobody else.
const char* const kUsersFile = "tarvo.users";
// Serialises the check-and-clear of the folder between processes starting at the same moment.
const char* const kGuardFile = "tarvo.guard";

std::atomic<bool> g_hung{false};

int openLockFile(const QString& folder, const char* name)
{
    return ::open(QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(name)).constData(),
                  O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

QString systemText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A folder we own and nobody else may write: made 0700 when missing, refused when it is a link
// or another user's.
void makeOwnFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw DbError::plain(QStringLiteral("Nie można utworzyć folderu blokad silnika bazy danych \"%1\": %2")
                                 .arg(folder, systemText()));
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()
        || (st.st_mode & (S_IWGRP | S_IWOTH)))
        throw DbError::plain(QStringLiteral("Folder blokad silnika bazy danych \"%1\" nie jest folderem tego "
                                            "użytkownika dostępnym tylko dla niego.")
                                 .arg(folder));
}

// The engine's files left by processes that are gone: locks, shared memory, trace.
void clearEngineFiles(const QString& folder)
{
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (name == QLatin1String(kUsersFile) || name == QLatin1String(kGuardFile)) continue;
        dir.remove(name);
    }
}

void prepareOnce()
{
    const QString folder = EngineLockFolder();
    makeOwnFolder(folder);
    const int guard = openLockFile(folder, kGuardFile);
    const int users = openLockFile(folder, kUsersFile);
    if (guard < 0 || users < 0)
        throw DbError::plain(QStringLiteral("Nie można otworzyć plików blokad w folderze \"%1\": %2").arg(folder, systemText()));
    while (::flock(guard, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (::flock(users, LOCK_EX | LOCK_NB) == 0) clearEngineFiles(folder);
    // Held (shared) until the process ends, however it ends; the descriptor is never closed.
    while (::flock(users, LOCK_SH) != 0 && errno == EINTR) {
    }
    ::flock(guard, LOCK_UN);
    ::close(guard);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
}

}  // namespace

QString EngineLockFolder()
{
    const QString own = qEnvironmentVariable("TARVO_ENGINE_LOCK_DIR");
    if (!own.isEmpty()) return QDir::cleanPath(own);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists()) return QDir::cleanPath(runtime) + QStringLiteral("/tarvo-firebird");
    return QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/tarvo-firebird-%1").arg(::getuid());
}

void PrepareEngineLock()
{
    static std::once_flag once;
    static QString failure;
    std::call_once(once, [] {
        try {
            prepareOnce();
        } catch (const DbError& e) {
            failure = e.text();
        }
    });
    if (!failure.isEmpty()) throw DbError::plain(failure);
}

int EngineTimeoutSeconds()
{
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("TARVO_ENGINE_TIMEOUT", &ok);
    return ok && s > 0 ? s : 60;
}

bool EngineHung() { return g_hung.load(); }

void MarkEngineHung() { g_hung.store(true); }

}  // namespace tarvo::db
