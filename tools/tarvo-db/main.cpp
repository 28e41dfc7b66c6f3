// tarvo-db: makes Tarvo databases from the base schema and runs single statements on them.
// Used by the run script, the test fixtures and administrators.

#include "DemoCommune.h"
#include "core/upgrade/SchemaUpgrade.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineLock.h"
#include "platform/db/ScriptRunner.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unistd.h>

namespace {

using tarvo::db::Connection;
using tarvo::db::ConnectParams;
using tarvo::db::DbError;
using tarvo::db::ScriptRunner;
using tarvo::db::SqlResult;
using tarvo::db::Statement;

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// What the README says of the first sign-in, said again where the database is made.
const QString kStartingAccounts = QStringLiteral(
    "starting accounts: ADM (administrator), KSIE, OPER and SKAR, each with an empty password;\n"
    "sign in as ADM with an empty password and the program asks for a new one at once");

void out(const QString& s) { std::fputs((s + QLatin1Char('\n')).toUtf8().constData(), stdout); }
void err(const QString& s) { std::fputs((s + QLatin1Char('\n')).toUtf8().constData(), stderr); }

struct Options {
    QStringList args;  // positional arguments after the command
    QString user;
    QString password;
    QString until;     // upgrade: last step to run
    bool demo = false;
    bool replace = false;
};

struct Command {
    const char* name;
    const char* usage;
    int argCount;
    std::function<int(const Options&)> run;
};

QString schemaDir()
{
    const QByteArray env = qgetenv("TARVO_SCHEMA_DIR");
    return env.isEmpty() ? QStringLiteral(TARVO_SCHEMA_DIR) : QString::fromLocal8Bit(env);
}

// "host[/port]:path" names a database on a server; anything else is a local file.
ConnectParams connectParams(const QString& target, const Options& o)
{
    ConnectParams p;
    static const QRegularExpression server(QStringLiteral("^([^/:]{2,})(?:/(\\d+))?:(.+)$"));
    const QRegularExpressionMatch m = server.match(target);
    if (m.hasMatch()) {
        p.host = m.captured(1);
        p.port = m.captured(2).toInt();
        p.path = m.captured(3);
    } else {
        p.path = target;
    }
    const QString envUser = qEnvironmentVariable("ISC_USER");
    p.user = !o.user.isEmpty() ? o.user : !envUser.isEmpty() ? envUser : QStringLiteral("SYSDBA");
    p.password = !o.password.isEmpty() ? o.password : qEnvironmentVariable("ISC_PASSWORD");
    return p;
}

bool readScript(const QString& name, QString& text)
{
    QFile f(QDir(schemaDir()).filePath(name));
    if (!f.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("cannot read %1: %2").arg(f.fileName(), f.errorString()));
        return false;
    }
    text = QString::fromUtf8(f.readAll());
    return true;
}

bool runScript(Connection& conn, const QString& name)
{
    QString script;
    if (!readScript(name, script)) return false;
    const tarvo::db::ScriptResult r = ScriptRunner::run(conn, script);
    if (r.ok) {
        conn.commit();
        return true;
    }
    err(QStringLiteral("%1: statement %2 failed: %3\n%4")
            .arg(name)
            .arg(r.failedIndex + 1)
            .arg(r.error ? r.error->text() : QStringLiteral("unknown error"), r.failedStatement));
    conn.rollback();
    return false;
}

// The upgrade's messages on the console; the wait window becomes progress lines.
class ConsoleUpgradeUi : public tarvo::core::UpgradeUi {
public:
    // Quiet: errors only (the upgrade of a database just made: nobody else is signed in).
    explicit ConsoleUpgradeUi(bool quiet = false) : quiet_(quiet) {}
    void warning(const QString& text) override
    {
        if (!quiet_) err(QStringLiteral("warning: %1").arg(text));
    }
    void error(const QString& text) override { err(QStringLiteral("error: %1").arg(text)); }
    void showWait(const QString& text) override
    {
        if (!quiet_) err(text);
    }
    void setWaitProgressMax(int maximum) override { max_ = maximum; done_ = 0; }
    void stepWaitProgress() override
    {
        ++done_;
        if (!quiet_ && max_ > 0 && (done_ == max_ || done_ % 100 == 0)) err(QStringLiteral("  %1/%2").arg(done_).arg(max_));
    }
    void hideWait() override {}
    void log(const QString& text) override
    {
        if (!quiet_) err(text);
    }

private:
    bool quiet_ = false;
    int max_ = 0;
    int done_ = 0;
};

// The demo needs the program's schema: the upgrade runs first (committing as it goes), then the
// demo commune is written in one transaction of its own.
bool makeDemo(Connection& conn)
{
    ConsoleUpgradeUi ui(true);
    tarvo::core::UpgradeOptions options;
    options.creating = true;
    const tarvo::core::UpgradeResult up = tarvo::core::UpgradeSchema(conn, ui, options);
    if (!up.ok()) {
        err(QStringLiteral("the schema upgrade of the demo failed: %1").arg(up.errorText));
        return false;
    }
    QString script;
    if (!readScript(QStringLiteral("demo.sql"), script)) return false;
    QFile grPar(QStringLiteral(TARVO_GRPAR2010));
    if (!grPar.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("cannot read %1: %2").arg(grPar.fileName(), grPar.errorString()));
        return false;
    }
    try {
        tarvo::demo::BuildDemoCommune(conn, script, QString::fromLatin1(grPar.readAll()));
        conn.commit();
    } catch (const DbError& e) {
        err(QStringLiteral("demo: %1").arg(e.text()));
        conn.rollback();
        return false;
    }
    return true;
}

// A local database is built under a temporary name in its folder and takes its name only when it
// is complete, so that a creation cut off anywhere leaves the name free (or the database it was to
// replace as it was). On a server a database cannot be renamed: there the creation mark, made first
// and dropped last, tells the upgrade that the database was never finished.
int cmdCreate(const Options& o)
{
    const QString target = o.args.at(0);
    ConnectParams params = connectParams(target, o);
    const bool local = params.host.isEmpty();
    const QString finalPath = params.path;
    if (local) {
        if (QFileInfo::exists(finalPath) && !o.replace) {
            err(QStringLiteral("%1 already exists; use --replace to make it anew").arg(finalPath));
            return kFailed;
        }
        const QFileInfo fi(finalPath);
        if (!QDir().mkpath(fi.absolutePath())) {
            err(QStringLiteral("cannot make folder %1").arg(fi.absolutePath()));
            return kFailed;
        }
        // What a creation cut off before left under the temporary name goes first.
        params.path = finalPath + QStringLiteral(".creating");
        if (QFileInfo::exists(params.path) && !QFile::remove(params.path)) {
            err(QStringLiteral("cannot delete %1").arg(params.path));
            return kFailed;
        }
    } else if (o.replace) {
        // The database there is dropped first; one that does not exist (or cannot be attached)
        // is left to the creation, which says why it fails.
        try {
            Connection old;
            old.open(params);
            old.dropDatabase();
        } catch (const DbError&) {
        }
    }

    Connection conn;
    bool created = false;
    bool ok = false;
    try {
        conn.createDatabase(params);
        created = true;
        conn.execute(QStringLiteral("CREATE TABLE %1 (X INTEGER)").arg(tarvo::core::kCreationMark));
        conn.commit();
        ok = runScript(conn, QStringLiteral("base.sql"));
        if (ok && o.demo) ok = makeDemo(conn);
        if (ok) {
            conn.execute(QStringLiteral("DROP TABLE %1").arg(tarvo::core::kCreationMark));
            conn.commit();
        }
    } catch (const DbError& e) {
        err(e.text());
        ok = false;
    }
    if (!ok && created && !local) {
        // A half-made database must not pass for a usable one; on a server it is dropped there.
        try {
            conn.dropDatabase();
        } catch (const DbError& e) {
            err(QStringLiteral("cannot drop the half-made %1: %2").arg(target, e.text()));
        }
    }
    conn.close();
    if (!ok) {
        if (created && local) QFile::remove(params.path);
        return kFailed;
    }
    if (local && ::rename(QFile::encodeName(params.path).constData(), QFile::encodeName(finalPath).constData()) != 0) {
        err(QStringLiteral("cannot rename %1 to %2: %3").arg(params.path, finalPath, QString::fromLocal8Bit(std::strerror(errno))));
        QFile::remove(params.path);
        return kFailed;
    }
    out(QStringLiteral("created %1").arg(target));
    if (o.demo) out(kStartingAccounts);
    return kOk;
}

QString valueText(const QVariant& v)
{
    if (v.isNull()) return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case QMetaType::QByteArray: return QString::fromLatin1(v.toByteArray().toHex());
    default: return v.toString();
    }
}

// The single value of the result column "wartosc" in the first row, as the program reads it.
SqlResult queryValue(Connection& conn, const QString& sql)
{
    SqlResult r;
    try {
        Statement st(conn, sql);
        st.execute();
        if (!st.isSelect()) {
            r.rowsAffected = st.rowsAffected();
            return r;
        }
        const int col = st.columnIndex(QStringLiteral("wartosc"));
        if (col < 0) {
            r.status = SqlResult::Status::Error;
            r.errorText = QStringLiteral("the result has no column named \"wartosc\"");
            return r;
        }
        if (st.next()) r.value = st.value(col);
        st.close();
    } catch (const DbError& e) {
        return SqlResult::fromError(e);
    }
    return r;
}

QString statusName(SqlResult::Status s)
{
    switch (s) {
    case SqlResult::Status::Ok: return QStringLiteral("ok");
    case SqlResult::Status::UniqueViolation: return QStringLiteral("unique violation");
    case SqlResult::Status::LockConflict: return QStringLiteral("lock conflict");
    case SqlResult::Status::Error: break;
    }
    return QStringLiteral("error");
}

bool openOrSay(Connection& conn, const Options& o)
{
    try {
        conn.open(connectParams(o.args.at(0), o));
        return true;
    } catch (const DbError& e) {
        err(QStringLiteral("error: %1").arg(e.text()));
        return false;
    }
}

int cmdSql(const Options& o)
{
    Connection conn;
    if (!openOrSay(conn, o)) return kFailed;
    const SqlResult r = queryValue(conn, o.args.at(1));
    try {
        if (r.ok()) conn.commit();
        else conn.rollback();
    } catch (const DbError& e) {
        err(QStringLiteral("error: %1").arg(e.text()));
        return kFailed;
    }
    conn.close();
    if (!r.ok()) {
        err(QStringLiteral("%1: %2").arg(statusName(r.status), r.errorText));
        return kFailed;
    }
    if (r.rowsAffected >= 0) out(QStringLiteral("ok, %1 row(s) affected").arg(r.rowsAffected));
    else out(valueText(r.value));
    return kOk;
}

int cmdUpgrade(const Options& o)
{
    Connection conn;
    if (!openOrSay(conn, o)) return kFailed;
    ConsoleUpgradeUi ui;
    tarvo::core::UpgradeOptions options;
    options.until = o.until;
    tarvo::core::UpgradeResult r;
    try {
        r = tarvo::core::UpgradeDatabase(conn, ui, options);
    } catch (const DbError& e) {
        err(QStringLiteral("error: %1").arg(e.text()));
        conn.close();
        return kFailed;
    }
    conn.close();
    if (r.refused()) {
        err(QStringLiteral("error: %1").arg(r.errorText));
        return kFailed;
    }
    // A copy that could not be made or put in place: its error said why, and nothing ran.
    if (r.status == tarvo::core::UpgradeResult::Status::Fatal && r.version.isEmpty() && r.ran.isEmpty()) return kFailed;
    // A database the run left as it found it is said to be so, not "moved" to its own version.
    if (r.ok() && r.ran.isEmpty() && r.startVersion == r.version) {
        if (o.until.isEmpty() || r.version == tarvo::core::ProgramSchemaVersion())
            out(QStringLiteral("%1: up to date (version %2)").arg(o.args.at(0), r.version));
        else
            out(QStringLiteral("%1: no step to run up to %2 (version %3)").arg(o.args.at(0), o.until, r.version));
    } else {
        out(QStringLiteral("%1: version %2 -> %3").arg(o.args.at(0), r.startVersion, r.version));
    }
    if (!r.ran.isEmpty()) out(QStringLiteral("steps run: %1").arg(r.ran.join(QLatin1Char(' '))));
    return r.ok() ? kOk : kFailed;
}

const std::vector<Command>& commands()
{
    static const std::vector<Command> list = {
        {"create", "create FILE [--demo] [--replace]", 1, cmdCreate},
        {"sql", "sql FILE STATEMENT", 2, cmdSql},
        {"upgrade", "upgrade FILE [--until VERSION]", 1, cmdUpgrade},
    };
    return list;
}

int usage()
{
    err(QStringLiteral("usage: tarvo-db COMMAND ... [--user NAME] [--password TEXT]"));
    for (const Command& c : commands()) err(QStringLiteral("  tarvo-db %1").arg(QLatin1String(c.usage)));
    err(QStringLiteral("FILE is a database file, or host[/port]:path on a Firebird server. Without --user and\n"
                       "--password, ISC_USER and ISC_PASSWORD apply, else SYSDBA without a password\n"
                       "(the embedded engine needs none); other users can see --password in the process\n"
                       "list, ISC_PASSWORD they cannot. TARVO_SCHEMA_DIR overrides the schema folder."));
    return kUsage;
}

// A signal ends the tool at once, with the database as after a kill: an embedded file is upgraded
// as a copy, so it stays as it was and the next run starts again; on a server the upgrade goes on
// from the last step it recorded at the next run.
void endOnSignal(int signal)
{
    // Only what a signal handler may call: one fixed line, then the end.
    const char* line = signal == SIGTERM ? "tarvo-db: przerwano sygnałem SIGTERM\n"
                       : signal == SIGINT ? "tarvo-db: przerwano sygnałem SIGINT\n"
                                          : "tarvo-db: przerwano sygnałem SIGHUP\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line, std::strlen(line));
    ::_exit(128 + signal);
}

int runCommand(QStringList args);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    struct sigaction sa {};
    sa.sa_handler = endOnSignal;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &sa, nullptr);
    QStringList args = app.arguments();
    args.removeFirst();
    const int rc = runCommand(args);
    // An engine call that never came back would hold the engine's shutdown too.
    if (tarvo::db::EngineHung()) {
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    return rc;
}

namespace {

int runCommand(QStringList args)
{
    if (args.isEmpty()) return usage();
    const QString name = args.takeFirst();

    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--demo")) o.demo = true;
        else if (a == QLatin1String("--replace")) o.replace = true;
        else if (a == QLatin1String("--until") && i + 1 < args.size()) o.until = args.at(++i);
        else if ((a == QLatin1String("--user") || a == QLatin1String("--password")) && i + 1 < args.size())
            (a == QLatin1String("--user") ? o.user : o.password) = args.at(++i);
        else if (a.startsWith(QLatin1String("--"))) return usage();
        else o.args << a;
    }
    for (const Command& c : commands()) {
        if (name != QLatin1String(c.name)) continue;
        if (o.args.size() != c.argCount) return usage();
        return c.run(o);
    }
    return usage();
}

}  // namespace
