#pragma once
// Two workstations on one test database: each desk is an attachment of its own, made either by
// the embedded engine in this process or through the Firebird server of the test run
// ($TARVO_TEST_SERVER "host/port" and $TARVO_FB_PASSWORD, which scripts/test sets). A test
// written once runs both ways; without a server its server run skips.

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QString>
#include <memory>
#include <optional>
#include <string>

namespace tarvo::test {

struct TestServer {
    QString host;
    int port = 0;
    QString password;  // SYSDBA's
    // "host/port:path" of a database file on the server.
    QString target(const QString& path) const { return QStringLiteral("%1/%2:%3").arg(host).arg(port).arg(path); }
    db::ConnectParams params(const QString& path) const
    {
        db::ConnectParams p;
        p.host = host;
        p.port = port;
        p.path = path;
        p.password = password;
        return p;
    }
};

inline std::optional<TestServer> testServer()
{
    const QString address = qEnvironmentVariable("TARVO_TEST_SERVER");
    const QString password = qEnvironmentVariable("TARVO_FB_PASSWORD");
    const qsizetype slash = address.lastIndexOf(QLatin1Char('/'));
    if (address.isEmpty() || password.isEmpty() || slash <= 0) return std::nullopt;
    TestServer s;
    s.host = address.left(slash);
    s.port = address.mid(slash + 1).toInt();
    s.password = password;
    return s.port > 0 ? std::optional<TestServer>(s) : std::nullopt;
}

inline constexpr const char* kNoServer =
    "no Firebird server for this run: scripts/test starts one with scripts/fbserver, or set "
    "TARVO_TEST_SERVER=host/port and TARVO_FB_PASSWORD";

enum class DeskLink { Embedded, Server };

inline std::string DeskLinkName(DeskLink link) { return link == DeskLink::Server ? "Server" : "Embedded"; }

// A desk's attachment to the database file at `path`. Through the server, every attachment of
// the test must go that way: close the embedded ones (the seeding) first. Throws DbError.
inline std::unique_ptr<db::Connection> AttachDesk(const QString& path, DeskLink link)
{
    auto conn = std::make_unique<db::Connection>();
    if (link == DeskLink::Server) {
        const auto server = testServer();
        if (!server) throw db::DbError::plain(QString::fromLatin1(kNoServer));
        conn->open(server->params(path));
    } else {
        db::ConnectParams p;
        p.path = path;
        conn->open(p);
    }
    return conn;
}

// The other desk's statement, committed, and its attachment closed.
inline void CommitOnOtherDesk(std::unique_ptr<db::Connection> other, const QString& sql, const QVariantMap& params = {})
{
    other->execute(sql, params);
    other->commit();
    other->close();
}

// Whether the other desk's statement meets the lock of a row this desk holds (an edit begun): the
// lock conflict. Rolled back either way.
inline bool HeldAgainstOtherDesk(std::unique_ptr<db::Connection> other, const QString& sql, const QVariantMap& params = {})
{
    bool held = false;
    try {
        other->execute(sql, params);
    } catch (const db::DbError& e) {
        held = e.is(db::ErrorKind::LockConflict);
    }
    other->rollback();
    other->close();
    return held;
}

}  // namespace tarvo::test
