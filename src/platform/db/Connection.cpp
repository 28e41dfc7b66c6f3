#include "platform/db/Connection.h"

#include "platform/db/ConnectionImpl.h"
#include "platform/db/EngineLock.h"
#include "platform/db/SqlTrace.h"
#include "platform/text/Win1250.h"

#include <QFile>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using namespace Firebird;

namespace tarvo::db {
namespace {

constexpr unsigned kDialect = 3;
const char* const kCharset = "WIN1250";

QString decodeMessage(const char* data, qsizetype size)
{
    const QByteArray bytes(data, size);
    return text::isValidUtf8(bytes) ? QString::fromUtf8(bytes) : text::decodeWin1250(bytes);
}

void appendDpbCommon(IXpbBuilder* dpb, CheckStatusWrapper* st, const ConnectParams& p)
{
    dpb->insertString(st, isc_dpb_user_name, p.user.toUtf8().constData());
    if (!p.password.isEmpty()) dpb->insertString(st, isc_dpb_password, p.password.toUtf8().constData());
    if (!p.role.isEmpty()) dpb->insertString(st, isc_dpb_sql_role_name, p.role.toUtf8().constData());
    dpb->insertString(st, isc_dpb_lc_ctype, kCharset);
    dpb->insertInt(st, isc_dpb_sql_dialect, kDialect);
}

// One embedded attach or create, run on a thread of its own so that the caller can give up on it.
// Shared with the thread: when the caller has given up, the thread still finds it alive.
struct EngineCall {
    IStatus* status = nullptr;
    IAttachment* attachment = nullptr;
    bool done = false;
    std::mutex mutex;
    std::condition_variable finished;
};

}  // namespace

[[noreturn]] void throwLayerError(const QString& text) { throw DbError::plain(text); }

QString ConnectParams::databaseString() const
{
    if (host.isEmpty()) return path;
    return port > 0 ? QStringLiteral("%1/%2:%3").arg(host).arg(port).arg(path)
                    : QStringLiteral("%1:%2").arg(host, path);
}

// ---------------------------------------------------------------------------------------------
// Connection::Impl

// Before the client library's first call; a failure shows at the first embedded attach.
static bool preparedEngineLock()
{
    try {
        PrepareEngineLock();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

// Each local date and time the layer makes (every TIMESTAMP read) asks the C library for the
// zone's offset, and with TZ unset the library looks at /etc/localtime afresh at every such call
// (a file system call per value read). Pinned to that same file once, the zone is read once; the
// local time stays what it was. A TZ the user set is left as it is.
static bool pinnedLocalTimeZone()
{
    static const bool pinned = [] {
        if (!qEnvironmentVariableIsSet("TZ")) qputenv("TZ", ":/etc/localtime");
        return true;
    }();
    return pinned;
}

Connection::Impl::Impl()
    : master((pinnedLocalTimeZone(), preparedEngineLock(), fb_get_master_interface())),
      util(master->getUtilInterface()),
      provider(master->getDispatcher()),
      statusObject(master->getStatus()),
      status(statusObject)
{
}

Connection::Impl::~Impl()
{
    for (StatementHandle* s : statements) s->forgetConnection();
    statements.clear();
    if (provider) provider->release();
    statusObject->dispose();
}

void Connection::Impl::raise(IStatus* s)
{
    QVector<long> codes;
    const intptr_t* v = s->getErrors();
    while (v && *v != isc_arg_end) {
        const intptr_t tag = v[0];
        if (tag == isc_arg_gds) codes << static_cast<long>(v[1]);
        v += (tag == isc_arg_cstring) ? 3 : 2;
    }
    char buffer[4096];
    const unsigned n = util->formatStatus(buffer, sizeof buffer, s);
    const int sqlCode = static_cast<int>(isc_sqlcode(s->getErrors()));
    QString text = decodeMessage(buffer, std::min<unsigned>(n, sizeof buffer)).trimmed();
    throw DbError(std::move(text), std::move(codes), sqlCode);
}

void Connection::Impl::check()
{
    if (status.getState() & IStatus::STATE_ERRORS) raise(&status);
}

IAttachment* Connection::Impl::requireAttachment()
{
    if (!attachment) throwLayerError(QStringLiteral("Brak połączenia z bazą danych."));
    return attachment;
}

ITransaction* Connection::Impl::requireTransaction()
{
    if (transaction) return transaction;
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version,
                                        isc_tpb_nowait, isc_tpb_write};
    ITransaction* t = requireAttachment()->startTransaction(st(), sizeof tpb, tpb);
    check();
    transaction = t;
    ++transactionsStarted;
    return transaction;
}

void Connection::Impl::closeCursors() noexcept
{
    for (StatementHandle* s : statements) s->closeCursor();
}

void Connection::Impl::releaseAll() noexcept
{
    for (StatementHandle* s : statements) s->releaseHandles();
}

namespace {

// The engine takes the termination signals at its first attachment and answers them by shutting
// its attachments down, leaving the process running without a database. The signals stay the
// process's own: whatever handled them before the call handles them after it.
class KeepSignals {
public:
    KeepSignals()
    {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], nullptr, &saved_[i]);
    }
    ~KeepSignals()
    {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &saved_[i], nullptr);
    }

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction saved_[std::size(kSignals)] {};
};

// The embedded engine's attach or create, given up after EngineTimeoutSeconds().
IAttachment* embeddedCall(Connection::Impl* d, const QByteArray& target, const QByteArray& dpb, bool create)
{
    auto call = std::make_shared<EngineCall>();
    call->status = d->master->getStatus();
    IProvider* provider = d->provider;
    provider->addRef();
    std::thread([call, provider, target, dpb, create] {
        CheckStatusWrapper status(call->status);
        const auto* b = reinterpret_cast<const unsigned char*>(dpb.constData());
        IAttachment* att = create ? provider->createDatabase(&status, target.constData(), unsigned(dpb.size()), b)
                                  : provider->attachDatabase(&status, target.constData(), unsigned(dpb.size()), b);
        provider->release();
        std::lock_guard lock(call->mutex);
        call->attachment = att;
        call->done = true;
        call->finished.notify_all();
    }).detach();

    std::unique_lock lock(call->mutex);
    const int seconds = EngineTimeoutSeconds();
    if (!call->finished.wait_for(lock, std::chrono::seconds(seconds), [&] { return call->done; })) {
        // The thread keeps the call (and its status) for whenever the engine lets it go.
        MarkEngineHung();
        throw EngineTimeout(QStringLiteral("Silnik bazy danych nie odpowiedział w ciągu %1 s przy %2 pliku \"%3\": "
                                           "inny proces może trzymać jego blokadę w folderze \"%4\".")
                                .arg(seconds)
                                .arg(create ? QStringLiteral("tworzeniu") : QStringLiteral("otwieraniu"),
                                     QString::fromUtf8(target), EngineLockFolder()));
    }
    IAttachment* att = call->attachment;
    if (call->status->getState() & IStatus::STATE_ERRORS) {
        lock.unlock();
        struct Dispose {
            IStatus* s;
            ~Dispose() { s->dispose(); }
        } dispose{call->status};
        d->raise(call->status);
    }
    call->status->dispose();
    return att;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Connection

Connection::Connection() : d(std::make_unique<Impl>()) {}

Connection::~Connection() { close(); }

Connection::Impl& Connection::impl() { return *d; }

void Connection::open(const ConnectParams& params) { attach(params, false); }

void Connection::createDatabase(const ConnectParams& params) { attach(params, true); }

void Connection::attach(const ConnectParams& params, bool create)
{
    close();
    IXpbBuilder* dpb = d->util->getXpbBuilder(d->st(), IXpbBuilder::DPB, nullptr, 0);
    d->check();
    appendDpbCommon(dpb, d->st(), params);
    if (create) {
        dpb->insertInt(d->st(), isc_dpb_page_size, 8192);
        dpb->insertString(d->st(), isc_dpb_set_db_charset, kCharset);
        dpb->insertInt(d->st(), isc_dpb_set_db_sql_dialect, kDialect);
    }
    const QByteArray target = params.databaseString().toUtf8();
    const unsigned length = dpb->getBufferLength(d->st());
    const QByteArray buffer(reinterpret_cast<const char*>(dpb->getBuffer(d->st())), length);
    dpb->dispose();
    IAttachment* att = nullptr;
    const KeepSignals keepSignals;
    if (params.host.isEmpty()) {
        PrepareEngineLock();
        att = embeddedCall(d.get(), target, buffer, create);
    } else {
        const auto* b = reinterpret_cast<const unsigned char*>(buffer.constData());
        att = create ? d->provider->createDatabase(d->st(), target.constData(), length, b)
                     : d->provider->attachDatabase(d->st(), target.constData(), length, b);
        d->check();
    }
    // The embedded engine makes its files readable by its group; only their permissions protect them.
    if (create && params.host.isEmpty()) ::chmod(QFile::encodeName(params.path).constData(), 0600);
    d->attachment = att;
    d->params = params;
    d->hasParams = true;
}

void Connection::close()
{
    if (!d->attachment) return;
    d->releaseAll();
    if (d->transaction) {
        d->transaction->rollback(d->st());
        if (d->status.getState() & IStatus::STATE_ERRORS) d->transaction->release();
        d->transaction = nullptr;
    }
    d->attachment->detach(d->st());
    if (d->status.getState() & IStatus::STATE_ERRORS) d->attachment->release();
    d->attachment = nullptr;
}

void Connection::dropDatabase()
{
    IAttachment* att = d->requireAttachment();
    d->releaseAll();
    if (d->transaction) {
        d->transaction->rollback(d->st());
        if (d->status.getState() & IStatus::STATE_ERRORS) d->transaction->release();
        d->transaction = nullptr;
    }
    att->dropDatabase(d->st());
    d->check();  // on failure the attachment stays, and close() detaches it
    d->attachment = nullptr;
}

void Connection::reconnect()
{
    if (!d->hasParams) throwLayerError(QStringLiteral("Brak parametrów połączenia z bazą danych."));
    const ConnectParams p = d->params;
    open(p);
}

bool Connection::isOpen() const { return d->attachment != nullptr; }

const ConnectParams& Connection::params() const { return d->params; }

bool Connection::inTransaction() const { return d->transaction != nullptr; }

quint64 Connection::transactionNumber() const { return d->transaction ? d->transactionsStarted : 0; }

void Connection::commit()
{
    if (!d->transaction) return;
    d->closeCursors();
    d->transaction->commit(d->st());
    d->check();  // a failed commit leaves the transaction running, so it can still be rolled back
    d->transaction = nullptr;
}

void Connection::rollback()
{
    if (!d->transaction) return;
    d->closeCursors();
    d->transaction->rollback(d->st());
    ITransaction* t = d->transaction;
    d->transaction = nullptr;
    if (d->status.getState() & IStatus::STATE_ERRORS) {
        t->release();
        d->raise(&d->status);
    }
}

int Connection::execute(const QString& sql, const QVariantMap& params)
{
    Statement s(*this, sql);
    s.bindAll(params);
    s.execute();
    return s.rowsAffected();
}

QVariant Connection::scalar(const QString& sql, const QVariantMap& params)
{
    Statement s(*this, sql);
    s.bindAll(params);
    s.execute();
    if (s.columnCount() == 0 || !s.next()) return {};
    return s.value(0);
}

QStringList Connection::columnNames(const QString& relation)
{
    Statement s(*this, QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS"
                                      " WHERE RDB$RELATION_NAME = :R ORDER BY RDB$FIELD_POSITION"));
    s.bind(QStringLiteral("R"), relation);
    s.execute();
    QStringList names;
    while (s.next()) names << s.value(0).toString();
    return names;
}

void Connection::setTrace(SqlTrace* trace) { d->trace = trace; }

SqlTrace* Connection::trace() const { return d->trace; }

}  // namespace tarvo::db
