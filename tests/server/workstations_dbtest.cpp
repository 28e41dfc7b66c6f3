// Several workstations on one Firebird server: databases made and upgraded through the server,
// two workstation processes meeting in a row lock, and a start-up with the wrong password.

#include "ServerFixture.h"

#include "core/upgrade/SchemaUpgrade.h"
#include "platform/data/DataError.h"
#include "platform/db/Connection.h"
#include "support/TestDatabase.h"

#include <QDate>
#include <QFile>
#include <QProcess>

using namespace tarvo;
using namespace tarvo::test;

namespace {

const QString kLockMessage = QStringLiteral("Modyfikacja rekordu niemozliwa! Ktos inny modyfikuje ten rekord!");

QProcessEnvironment toolEnvironment(const QString& password, const QString& schemaDir = {})
{
    QProcessEnvironment env = childEnvironment();
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("ISC_PASSWORD"), password);
    // Without a folder of its own the tool reads the schema it was built with.
    if (schemaDir.isEmpty()) env.remove(QStringLiteral("TARVO_SCHEMA_DIR"));
    else env.insert(QStringLiteral("TARVO_SCHEMA_DIR"), schemaDir);
    return env;
}

ProcessRun tool(const QStringList& args, const QProcessEnvironment& env)
{
    return runProcess(QStringLiteral(TARVO_DB_TOOL), args, env);
}

// A workstation's configuration: its WIN.INI stand-in names a program INI that points at the
// database on the server. The password comes from the environment or, with PassType 1, from the
// INI, which only its owner may then read.
struct WorkstationConfig {
    QString folder;
    QString database;      // path on the server
    QString passwordInIni;
    QString sqlMonitor;    // file name of the SQL trace, empty for none

    QProcessEnvironment write(const TestServer& server, const QString& passwordInEnvironment) const
    {
        QDir().mkpath(folder);
        const QString ini = folder + QStringLiteral("/Tarvo.ini");
        const QString dbFolder = QFileInfo(database).absolutePath() + QLatin1Char('/');
        QByteArray text = "[Config]\nMainPath=" + folder.toUtf8() + "/\nDataPath=" + folder.toUtf8() +
                          "/\nDBHost=" + server.host.toUtf8() + "\nDBPort=" + QByteArray::number(server.port) +
                          "\nDBPath=" + dbFolder.toUtf8() + "\nDBBase=" + QFileInfo(database).fileName().toUtf8() +
                          "\nVerHarm=1\nSQLMonitor=" + sqlMonitor.toUtf8() + "\n";
        if (!passwordInIni.isEmpty()) text += "PassType=1\nP1=" + passwordInIni.toUtf8() + "\n";
        writeFile(ini, text);
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
        writeFile(folder + QStringLiteral("/win.ini"), "[KWENDOR]\ntarvo-workstation=" + ini.toUtf8() + "\n");

        QProcessEnvironment env = childEnvironment();
        env.insert(QStringLiteral("TARVO_WININI"), folder + QStringLiteral("/win.ini"));
        if (!passwordInEnvironment.isEmpty()) env.insert(QStringLiteral("TARVO_DB_PASSWORD"), passwordInEnvironment);
        return env;
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(bytes);
    }
};

// A workstation process answering one line per command (dialogs come first, as "dialog: ...").
class Workstation {
public:
    explicit Workstation(const QProcessEnvironment& env)
    {
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(TARVO_WORKSTATION), QStringList{});
    }
    ~Workstation()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.write("quit\n");
        process_.closeWriteChannel();
        if (!process_.waitForFinished(60000)) process_.kill();
        process_.waitForFinished();
    }
    // The lines up to and including the first one that is not a dialog.
    QStringList answer()
    {
        QStringList lines;
        for (;;) {
            while (!process_.canReadLine()) {
                if (!process_.waitForReadyRead(60000)) {
                    lines << QStringLiteral("<no answer>");
                    return lines;
                }
            }
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            lines << line;
            if (!line.startsWith(QLatin1String("dialog: "))) return lines;
        }
    }
    QStringList ask(const QString& command)
    {
        process_.write(command.toUtf8() + '\n');
        return answer();
    }

private:
    QProcess process_;
};

QStringList dialogAnd(const QString& dialog, const QString& reply)
{
    return {QStringLiteral("dialog: ") + dialog, reply};
}

}  // namespace

// tarvo-db makes, upgrades and queries a database through the server; a creation that fails
// half-way leaves no database behind.
TEST_F(ServerTest, DatabaseToolCreatesAndUpgradesThroughTheServer)
{
    const QString path = dir.filePath(QStringLiteral("shared.fdb"));
    const QString target = server.target(path);
    const QProcessEnvironment env = toolEnvironment(server.password);

    const ProcessRun create = tool({QStringLiteral("create"), target}, env);
    ASSERT_EQ(create.exitCode, 0) << create.err.toStdString();
    const ProcessRun upgrade = tool({QStringLiteral("upgrade"), target}, env);
    ASSERT_EQ(upgrade.exitCode, 0) << upgrade.err.toStdString();
    EXPECT_TRUE(upgrade.out.contains(QStringLiteral("-> ") + core::ProgramSchemaVersion())) << upgrade.out.toStdString();
    // Upgraded where it lies on the server: the warning asks for a backup first.
    EXPECT_TRUE(upgrade.err.contains(core::UpgradeWarningText(true))) << upgrade.err.toStdString();
    EXPECT_TRUE(core::UpgradeWarningText(true).contains(QStringLiteral("kopię zapasową")));
    EXPECT_TRUE(core::UpgradeWarningText(true).startsWith(core::UpgradeWarningText().section(QLatin1Char('\n'), 0, 0)));
    const ProcessRun again = tool({QStringLiteral("upgrade"), target}, env);
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_FALSE(again.out.contains(QStringLiteral("steps run"))) << again.out.toStdString();

    const ProcessRun version =
        tool({QStringLiteral("sql"), target, QStringLiteral("SELECT PARSTR AS wartosc FROM CONF WHERE KOD = 'VerDB'")}, env);
    ASSERT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_EQ(version.out.trimmed(), core::ProgramSchemaVersion());

    // The database is the server's: a second attachment through it reads the same version.
    db::Connection conn;
    conn.open(server.params(path));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT PARSTR FROM CONF WHERE KOD = 'VerDB'")).toString(),
              core::ProgramSchemaVersion());
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS"
                                         " WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")).toString().trimmed(),
              QStringLiteral("TCPv4"));
    conn.close();

    // A wrong password is refused and named nowhere.
    const ProcessRun refused = tool({QStringLiteral("sql"), target, QStringLiteral("SELECT 1 AS wartosc FROM RDB$DATABASE")},
                                    toolEnvironment(QStringLiteral("Zle-Haslo-77")));
    EXPECT_EQ(refused.exitCode, 1);
    for (const ProcessRun& r : {create, upgrade, again, version, refused}) {
        EXPECT_FALSE((r.out + r.err).contains(server.password));
        EXPECT_FALSE((r.out + r.err).contains(QStringLiteral("Zle-Haslo-77")));
    }

    // A schema that fails half-way: the half-made database is dropped on the server.
    QTemporaryDir badSchema;
    WorkstationConfig::writeFile(badSchema.filePath(QStringLiteral("base.sql")),
                                 "CREATE TABLE T1 (ID INTEGER);\nCREATE TABLE T1 (ID INTEGER);\n");
    const QString halfPath = dir.filePath(QStringLiteral("half.fdb"));
    const ProcessRun half = tool({QStringLiteral("create"), server.target(halfPath)}, toolEnvironment(server.password, badSchema.path()));
    EXPECT_EQ(half.exitCode, 1);
    EXPECT_FALSE(QFile::exists(halfPath)) << half.err.toStdString();

    // A creation cut off on the server (it cannot be built under another name there) leaves its
    // mark: the upgrade refuses the database and names the way out, which drops it there and makes it anew.
    ASSERT_EQ(tool({QStringLiteral("sql"), target, QStringLiteral("CREATE TABLE TARVO$CREATING (X INTEGER)")}, env).exitCode, 0);
    const ProcessRun unfinished = tool({QStringLiteral("upgrade"), target}, env);
    EXPECT_EQ(unfinished.exitCode, 1);
    EXPECT_TRUE(unfinished.err.contains(core::UnfinishedText())) << unfinished.err.toStdString();
    const ProcessRun anew = tool({QStringLiteral("create"), target, QStringLiteral("--replace")}, env);
    ASSERT_EQ(anew.exitCode, 0) << anew.err.toStdString();
    const ProcessRun base = tool({QStringLiteral("sql"), target,
                                  QStringLiteral("SELECT COUNT(*) AS wartosc FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN"
                                                 " ('CONF', 'TARVO$CREATING', 'S_SEC_MENU')")},
                                 env);
    EXPECT_EQ(base.out.trimmed(), QStringLiteral("1")) << base.err.toStdString();  // the base schema only
}

// Two workstation processes on one database: the one that edits a resolution holds its row lock;
// the other's edit is refused at once with the lock message; once the first commits, the other
// takes the lock and reads the change.
TEST_F(ServerTest, SecondWorkstationMeetsTheRowLockUntilTheFirstCommits)
{
    TestDatabase db;  // a copy of the upgraded template, served by the server from now on
    int id = 0;
    {
        db::Connection seed;
        seed.open(server.params(db.path()));
        seed.execute(QStringLiteral("INSERT INTO PB_LATA (ROKB) VALUES ('2026')"));
        id = seed.scalar(QStringLiteral("INSERT INTO PB_UCHWALY (ID_UCHWALY, ROKB, STATUS, TYPSPR, DATAROZP, DATA_U, DATA_UOD,"
                                        " NR_U, PODTYP, KOLEJ_U, STATUS_H) VALUES (GEN_ID(GEN_PB, 1), '2026', 1, 'PB',"
                                        " :D, :D, :D, 'I/1/2026', 0, 1, 1) RETURNING ID_UCHWALY"),
                         {{QStringLiteral("D"), QDate(2026, 1, 2)}})
                 .toInt();
        seed.commit();
        seed.close();
    }
    ASSERT_GT(id, 0);
    const QString row = QString::number(id);

    // One workstation has the password in its environment, the other in its private INI.
    WorkstationConfig first{dir.filePath(QStringLiteral("first")), db.path(), {}, {}};
    WorkstationConfig second{dir.filePath(QStringLiteral("second")), db.path(), server.password, {}};
    // One after the other, so that only the first brings the schema up to date where it must.
    Workstation a(first.write(server, server.password));
    ASSERT_EQ(a.answer(), QStringList{QStringLiteral("ready")});
    Workstation b(second.write(server, {}));
    ASSERT_EQ(b.answer(), QStringList{QStringLiteral("ready")});

    EXPECT_EQ(a.ask(QStringLiteral("edit ") + row), QStringList{QStringLiteral("locked")});
    EXPECT_EQ(a.ask(QStringLiteral("set %1 II/7/2026").arg(id)), QStringList{QStringLiteral("posted")});

    EXPECT_EQ(b.ask(QStringLiteral("edit ") + row), dialogAnd(kLockMessage, QStringLiteral("refused")));
    EXPECT_EQ(b.ask(QStringLiteral("read ") + row), QStringList{QStringLiteral("value I/1/2026")});
    // The refusal changed nothing of the first one's hold.
    EXPECT_EQ(b.ask(QStringLiteral("edit ") + row), dialogAnd(kLockMessage, QStringLiteral("refused")));

    EXPECT_EQ(a.ask(QStringLiteral("commit")), QStringList{QStringLiteral("committed")});
    EXPECT_EQ(b.ask(QStringLiteral("edit ") + row), QStringList{QStringLiteral("locked")});
    EXPECT_EQ(b.ask(QStringLiteral("read ") + row), QStringList{QStringLiteral("value II/7/2026")});
    // Now the first one meets the second one's lock.
    EXPECT_EQ(a.ask(QStringLiteral("edit ") + row), dialogAnd(kLockMessage, QStringLiteral("refused")));
    EXPECT_EQ(b.ask(QStringLiteral("commit")), QStringList{QStringLiteral("committed")});
    EXPECT_EQ(a.ask(QStringLiteral("edit ") + row), QStringList{QStringLiteral("locked")});
}

// The program's start-up against the server: with the wrong password it ends with the connection
// message; with the right one it gets past the connection to the sign-in (declined here). Neither
// password shows in the output, the error log, the SQL trace or the INI files.
TEST_F(ServerTest, StartWithTheWrongPasswordEndsWithTheConnectionMessageAndNoSecret)
{
    TestDatabase db;
    const QString wrong = QStringLiteral("Zle-Haslo-77");
    struct Case {
        const char* why;
        QString password;
        QString inIni;
        QString message;
    };
    const Case cases[] = {
        {"wrong password from the environment", wrong, {},
         QStringLiteral("Błąd otwarcia podstawowych tabel bazy danych systemu. Program zakończy teraz pracę!")},
        {"wrong password from the INI", {}, wrong,
         QStringLiteral("Błąd otwarcia podstawowych tabel bazy danych systemu. Program zakończy teraz pracę!")},
        {"right password", server.password, {}, QStringLiteral("Rezygnacja z użytkowania programu. Program zakończy teraz pracę!")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QString folder = dir.filePath(QStringLiteral("start%1").arg(++n));
        WorkstationConfig config{folder, db.path(), c.inIni, folder + QStringLiteral("/trace.sql")};
        const ProcessRun run = runProcess(QStringLiteral(TARVO_WORKSTATION), {QStringLiteral("start")},
                                          config.write(server, c.password));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out.trimmed(), QStringLiteral("dialog: ") + c.message) << run.err.toStdString();

        QByteArray written = (run.out + run.err).toUtf8();
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            if (QFile file(f.filePath()); file.open(QIODevice::ReadOnly)) written += file.readAll();
        EXPECT_FALSE(written.contains(server.password.toUtf8()));
        if (c.inIni.isEmpty()) {
            EXPECT_FALSE(written.contains(wrong.toUtf8()));
        }
    }
    // The right password got as far as the SQL trace, which therefore is a log that was written.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("start3/trace.sql"))));
}

// Two workstations editing one account through the program's account table. B read the row when
// it started; A changes another column and commits; B's edit starts from A's row and B's post
// keeps A's change. When B's copy is older than the row at the post (B's lock went with another
// commit and A changed the same column), B is told and nothing is written. A row A holds with an
// uncommitted change refuses B's edit at once and B's row stays as it was.
TEST_F(ServerTest, TwoWorkstationsEditingOneAccountLoseNothing)
{
    TestDatabase db;
    db::Connection seed;
    seed.open(server.params(db.path()));
    const int id = seed.scalar(QStringLiteral("INSERT INTO USER_ (ID, USERID, PTYPE, PASS_HASH, LAST_PASS_CH, NEXT_PASS_CH,"
                                              " FAIL_CNT, FAIL_MAX, FAIL_LAST, ISACTIVE, CREATOR, CR_DATE, OPERATOR_, OP_DATE,"
                                              " NAZWISKO) VALUES (0, 'KASIA', 0, 1, :D, :D, 0, 3, :D, 1, 0, :D, 0, :D,"
                                              " 'Kowalska') RETURNING ID"),
                               {{QStringLiteral("D"), QDate(2026, 1, 2)}})
                       .toInt();
    seed.commit();
    ASSERT_GT(id, 0);
    auto stored = [&](const char* column) {
        const QVariant v = seed.scalar(QStringLiteral("SELECT %1 FROM USER_ WHERE ID = :ID").arg(QLatin1String(column)),
                                       {{QStringLiteral("ID"), id}});
        seed.commit();
        return v.toString().trimmed();
    };
    const QString row = QStringLiteral("row TblUser ID %1").arg(id);
    const QStringList at{QStringLiteral("at")}, editing{QStringLiteral("editing")}, set{QStringLiteral("set")},
        posted{QStringLiteral("posted")};

    WorkstationConfig first{dir.filePath(QStringLiteral("a")), db.path(), {}, {}};
    WorkstationConfig second{dir.filePath(QStringLiteral("b")), db.path(), {}, {}};
    Workstation a(first.write(server, server.password));
    ASSERT_EQ(a.answer(), QStringList{QStringLiteral("ready")});
    Workstation b(second.write(server, server.password));
    ASSERT_EQ(b.answer(), QStringList{QStringLiteral("ready")});
    ASSERT_EQ(b.ask(row), at);
    ASSERT_EQ(a.ask(row), at);

    // B reads; A updates another column and commits; B edits and posts.
    EXPECT_EQ(a.ask(QStringLiteral("dsedit TblUser")), editing);
    EXPECT_EQ(a.ask(QStringLiteral("dsset TblUser FAIL_CNT 2")), set);
    EXPECT_EQ(a.ask(QStringLiteral("dspost TblUser")), posted);
    EXPECT_EQ(b.ask(QStringLiteral("dsvalue TblUser FAIL_CNT")), QStringList{QStringLiteral("value 0")});
    EXPECT_EQ(b.ask(QStringLiteral("dsedit TblUser")), editing);
    EXPECT_EQ(b.ask(QStringLiteral("dsvalue TblUser FAIL_CNT")), QStringList{QStringLiteral("value 2")});
    EXPECT_EQ(b.ask(QStringLiteral("dsset TblUser NAZWISKO Nowak")), set);
    EXPECT_EQ(b.ask(QStringLiteral("dspost TblUser")), posted);
    EXPECT_EQ(stored("FAIL_CNT"), QStringLiteral("2"));
    EXPECT_EQ(stored("NAZWISKO"), QStringLiteral("Nowak"));

    // B's lock goes with a commit of other work; A changes the same column: B is told, nothing written.
    EXPECT_EQ(b.ask(QStringLiteral("dsedit TblUser")), editing);
    EXPECT_EQ(b.ask(QStringLiteral("commit")), QStringList{QStringLiteral("committed")});
    EXPECT_EQ(a.ask(QStringLiteral("dsedit TblUser")), editing);
    EXPECT_EQ(a.ask(QStringLiteral("dsset TblUser NAZWISKO Wiśniewska")), set);
    EXPECT_EQ(a.ask(QStringLiteral("dspost TblUser")), posted);
    EXPECT_EQ(b.ask(QStringLiteral("dsset TblUser NAZWISKO Zielińska")), set);
    EXPECT_EQ(b.ask(QStringLiteral("dspost TblUser")),
              dialogAnd(QString(data::kRowChangedMessage).replace(QLatin1Char('\n'), QLatin1Char(' ')), QStringLiteral("failed")));
    EXPECT_EQ(stored("NAZWISKO"), QStringLiteral("Wiśniewska"));
    EXPECT_EQ(b.ask(QStringLiteral("dscancel TblUser")), QStringList{QStringLiteral("cancelled")});

    // A holds an uncommitted change: B's edit is refused at once and B's copy stays as it was.
    EXPECT_EQ(a.ask(QStringLiteral("sql UPDATE USER_ SET FAIL_CNT = 3, ISACTIVE = 2 WHERE ID = %1").arg(id)),
              QStringList{QStringLiteral("done")});
    EXPECT_EQ(b.ask(QStringLiteral("dsedit TblUser")), dialogAnd(kLockMessage, QStringLiteral("refused")));
    EXPECT_EQ(b.ask(QStringLiteral("dsvalue TblUser FAIL_CNT")), QStringList{QStringLiteral("value 2")});
    EXPECT_EQ(b.ask(QStringLiteral("dsvalue TblUser NAZWISKO")), QStringList{QStringLiteral("value Nowak")});
    EXPECT_EQ(a.ask(QStringLiteral("commit")), QStringList{QStringLiteral("committed")});
    EXPECT_EQ(b.ask(QStringLiteral("dsedit TblUser")), editing);
    EXPECT_EQ(b.ask(QStringLiteral("dsvalue TblUser ISACTIVE")), QStringList{QStringLiteral("value 2")});
    EXPECT_EQ(b.ask(QStringLiteral("dscancel TblUser")), QStringList{QStringLiteral("cancelled")});
    seed.close();
}
