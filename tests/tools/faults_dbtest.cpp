// tarvo-db under faults: killed and signalled in the middle of an upgrade or a creation, and an
// engine lock held by a process that hangs.

#include "core/upgrade/SchemaUpgrade.h"
#include "platform/db/Connection.h"
#include "platform/db/EngineLock.h"
#include "support/FileBytes.h"
#include "support/TestDatabase.h"
#include "support/ToolRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace tarvo;
using test::runTool;
using test::toolEnvironment;
using test::ToolRun;

namespace {

QStringList rows(db::Connection& c, const QString& sql)
{
    db::Statement st(c, sql);
    st.execute();
    QStringList out;
    while (st.next()) {
        QStringList cells;
        for (int i = 0; i < st.columnCount(); ++i)
            cells << (st.value(i).isNull() ? QStringLiteral("<null>") : st.value(i).toString().trimmed());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// What an upgrade leaves: the user objects of the system tables and the rows of every table.
QStringList schemaAndCounts(const QString& path)
{
    auto c = test::openDatabase(path);
    QStringList s;
    s << rows(*c, QStringLiteral("SELECT 'R', RDB$RELATION_NAME, RDB$VIEW_SOURCE FROM RDB$RELATIONS"
                                 " WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 2"));
    s << rows(*c, QStringLiteral("SELECT 'F', RF.RDB$RELATION_NAME, RF.RDB$FIELD_NAME, RF.RDB$FIELD_POSITION, F.RDB$FIELD_TYPE,"
                                 " F.RDB$FIELD_LENGTH, F.RDB$FIELD_SCALE, F.RDB$FIELD_SUB_TYPE, COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0),"
                                 " RF.RDB$DEFAULT_SOURCE FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
                                 " JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME"
                                 " WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 2, 3"));
    s << rows(*c, QStringLiteral("SELECT 'I', I.RDB$INDEX_NAME, I.RDB$RELATION_NAME, I.RDB$UNIQUE_FLAG, I.RDB$INDEX_INACTIVE,"
                                 " S.RDB$FIELD_NAME, S.RDB$FIELD_POSITION FROM RDB$INDICES I"
                                 " LEFT JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME"
                                 " WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 2, 7"));
    s << rows(*c, QStringLiteral("SELECT 'C', RDB$CONSTRAINT_NAME, RDB$CONSTRAINT_TYPE, RDB$RELATION_NAME, RDB$INDEX_NAME"
                                 " FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME NOT STARTING 'INTEG_' ORDER BY 2"));
    s << rows(*c, QStringLiteral("SELECT 'T', RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE,"
                                 " RDB$TRIGGER_INACTIVE, RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 2"));
    s << rows(*c, QStringLiteral("SELECT 'P', RDB$PROCEDURE_NAME, RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES"
                                 " WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 2"));
    s << rows(*c, QStringLiteral("SELECT 'G', RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 2"));
    // The row counts a hundred tables a statement rather than one.
    QStringList counts;
    for (const QString& table : rows(*c, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
                                                        " AND RDB$VIEW_BLR IS NULL AND RDB$RELATION_TYPE = 0 ORDER BY 1")))
        counts << QStringLiteral("SELECT 'N', '%1', COUNT(*) FROM \"%1\"").arg(table);
    for (qsizetype i = 0; i < counts.size(); i += 100)  // well below the engine's limit of tables a statement
        s << rows(*c, counts.mid(i, 100).join(QStringLiteral(" UNION ALL ")));
    c->commit();
    // Names the engine gives unnamed keys (RDB$PRIMARY12) come from a counter that a killed run may
    // have advanced; the key is the same, so only its kind is compared.
    static const QRegularExpression generated(QStringLiteral("RDB\\$(PRIMARY|FOREIGN)\\d+"));
    for (QString& line : s) line.replace(generated, QStringLiteral("RDB$\\1#"));
    s.sort();
    return s;
}

// The test's own copies are written without forced writes: a killed process loses nothing that
// the system has (its cache outlives the process), and the runs are many times faster.
void writeAsynchronously(const QString& path, QProcessEnvironment env)
{
    QProcess gfix;
    env.insert(QStringLiteral("FIREBIRD_LOCK"), env.value(QStringLiteral("TARVO_ENGINE_LOCK_DIR")));
    gfix.setProcessEnvironment(env);
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), QStringLiteral("-user"),
                                        QStringLiteral("SYSDBA"), path});
    ASSERT_TRUE(gfix.waitForFinished(60000));
    ASSERT_EQ(gfix.exitCode(), 0) << gfix.readAllStandardError().toStdString();
}

// The tools run with engine files of their own, so that whatever a kill leaves there concerns
// these processes only.
class ToolFaults : public ::testing::Test {
protected:
    ToolFaults()
    {
        env = toolEnvironment();
        env.insert(QStringLiteral("TARVO_ENGINE_LOCK_DIR"), locks.filePath(QStringLiteral("engine")));
        env.insert(QStringLiteral("TARVO_ENGINE_TIMEOUT"), QStringLiteral("60"));
    }
    QString copyOf(const QString& source, const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(source, path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }
    QTemporaryDir dir;
    QTemporaryDir locks;
    QProcessEnvironment env;
};

}  // namespace

// Killed at spread moments of its run (and ended by the three signals now and then), the upgrade's
// next run ends exactly where an uninterrupted one does.
TEST_F(ToolFaults, UpgradeKilledAnywhereIsCompletedByTheNextRun)
{
    const QString base = dir.filePath(QStringLiteral("base.fdb"));
    const ToolRun made = runTool({QStringLiteral("create"), base}, env);
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    writeAsynchronously(base, env);

    const QString whole = copyOf(base, QStringLiteral("whole.fdb"));
    QElapsedTimer clock;
    clock.start();
    const ToolRun uninterrupted = runTool({QStringLiteral("upgrade"), whole}, env);
    const qint64 duration = clock.elapsed();
    ASSERT_EQ(uninterrupted.exitCode, 0) << uninterrupted.err.toStdString();
    const QStringList expected = schemaAndCounts(whole);

    // The moments are spread over 90 % of the measured run; when a loaded machine makes some runs end
    // before their kill, further batches follow until enough kills have landed mid-run.
    constexpr int kRuns = 22;
    constexpr int kMinLanded = 20;
    constexpr int kMaxRuns = 44;
    constexpr int kParallel = 6;
    const int endings[] = {SIGKILL, SIGKILL, SIGKILL, SIGTERM, SIGKILL, SIGKILL, SIGINT, SIGKILL, SIGKILL, SIGHUP};
    int landed = 0;
    QSet<int> endedBy;
    for (int first = 0; first < kMaxRuns && (first < kRuns || landed < kMinLanded); first += kParallel) {
        struct Run {
            QString path;
            int signal = SIGKILL;
            std::unique_ptr<QProcess> process;
        };
        std::vector<Run> batch;
        for (int i = first; i < first + kParallel; ++i) {
            Run r;
            r.path = copyOf(base, QStringLiteral("killed%1.fdb").arg(i));
            r.signal = endings[i % std::size(endings)];
            r.process = std::make_unique<QProcess>();
            r.process->setProcessEnvironment(env);
            batch.push_back(std::move(r));
        }
        // Each process of the batch is killed at its own moment, spread over the whole run.
        QElapsedTimer started;
        started.start();
        for (Run& r : batch) {
            r.process->start(QStringLiteral(TARVO_DB_TOOL), {QStringLiteral("upgrade"), r.path});
            ASSERT_TRUE(r.process->waitForStarted());
        }
        for (std::size_t k = 0; k < batch.size(); ++k) {
            const int i = first + int(k);
            const qint64 at = duration * 9 * (i % kRuns + 1) / (10 * (kRuns + 1));
            if (at > started.elapsed()) QThread::msleep(at - started.elapsed());
            Run& r = batch[k];
            if (r.process->state() != QProcess::NotRunning) ::kill(pid_t(r.process->processId()), r.signal);
        }
        for (Run& r : batch) {
            ASSERT_TRUE(r.process->waitForFinished(120000));
            // SIGKILL ends it as a crash; the other three end it at once with 128 + the signal.
            const bool killed = r.process->exitStatus() == QProcess::CrashExit || r.process->exitCode() == 128 + r.signal;
            if (killed) ++landed;
            // A process the signal reached before its handlers were in place (a slow start, e.g. under the
            // sanitizers) ended as a crash and had nothing to say; one whose handler ran says why it ended.
            if (killed && r.signal != SIGKILL && r.process->exitStatus() == QProcess::NormalExit) {
                endedBy.insert(r.signal);
                // One line says why it ended.
                const QString err = QString::fromUtf8(r.process->readAllStandardError());
                const QString line = QStringLiteral("tarvo-db: przerwano sygnałem %1\n")
                                         .arg(QLatin1String(r.signal == SIGTERM ? "SIGTERM" : r.signal == SIGINT ? "SIGINT" : "SIGHUP"));
                EXPECT_TRUE(err.endsWith(line)) << err.toStdString();
            }
            // The next run, for the whole batch at once.
            r.process->start(QStringLiteral(TARVO_DB_TOOL), {QStringLiteral("upgrade"), r.path});
        }
        for (Run& r : batch) {
            ASSERT_TRUE(r.process->waitForFinished(120000));
            ASSERT_EQ(r.process->exitCode(), 0) << r.path.toStdString() << "\n" << r.process->readAllStandardError().toStdString();
            const QStringList after = schemaAndCounts(r.path);
            EXPECT_EQ(after, expected) << r.path.toStdString();
            if (after != expected) {
                for (const QString& line : after)
                    if (!expected.contains(line)) ADD_FAILURE() << "only after the kill: " << line.toStdString();
                for (const QString& line : expected)
                    if (!after.contains(line)) ADD_FAILURE() << "missing after the kill: " << line.toStdString();
            }
            QFile::remove(r.path);
        }
    }
    EXPECT_GE(landed, kMinLanded) << "runs of " << duration << " ms";
    EXPECT_EQ(endedBy, (QSet<int>{SIGTERM, SIGINT, SIGHUP}));
}

// The upgrade of a database at the base schema, with forced writes on as every database is made,
// killed at moments spread over its run: the file is the old one or the upgraded one, never one
// between, and the engine reads it; the next run completes it. A kill that lands while the chain
// works finds its copy beside the file, the file still the old one; the next run deletes the copy.
// A kill before the copy is made leaves the old file alone, and a run that ended before its kill
// left the upgraded file with nothing beside it.
TEST_F(ToolFaults, UpgradeKilledAtManyPointsLeavesTheOldFileOrTheUpgradedOne)
{
    const QString base = dir.filePath(QStringLiteral("base.fdb"));
    const ToolRun made = runTool({QStringLiteral("create"), base}, env);
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QStringList old = schemaAndCounts(base);

    const QString whole = copyOf(base, QStringLiteral("whole.fdb"));
    QElapsedTimer clock;
    clock.start();
    const ToolRun uninterrupted = runTool({QStringLiteral("upgrade"), whole}, env);
    const qint64 duration = clock.elapsed();
    ASSERT_EQ(uninterrupted.exitCode, 0) << uninterrupted.err.toStdString();
    const QStringList upgraded = schemaAndCounts(whole);
    ASSERT_NE(upgraded, old);

    // Moments from the start to nearly the end of the measured run. The runs of a batch share the
    // machine and mostly take longer; when some end before their kill all the same, further batches
    // follow until enough kills have landed in the middle of the chain.
    constexpr int kKills = 12;
    constexpr int kMinMidChain = 8;
    constexpr int kMaxRuns = 36;
    constexpr int kParallel = 6;
    int midChain = 0, beforeCopy = 0, finished = 0;
    for (int first = 0; first < kMaxRuns && (first < kKills || midChain < kMinMidChain); first += kParallel) {
        std::vector<std::pair<QString, std::unique_ptr<QProcess>>> batch;
        for (int i = first; i < first + kParallel; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(env);
            batch.emplace_back(copyOf(base, QStringLiteral("killed%1.fdb").arg(i)), std::move(p));
        }
        QElapsedTimer started;
        started.start();
        for (auto& [path, p] : batch) {
            p->start(QStringLiteral(TARVO_DB_TOOL), {QStringLiteral("upgrade"), path});
            ASSERT_TRUE(p->waitForStarted());
        }
        for (std::size_t k = 0; k < batch.size(); ++k) {
            const qint64 at = duration * ((first + qint64(k)) % kKills + 1) / (kKills + 1);
            if (at > started.elapsed()) QThread::msleep(at - started.elapsed());
            if (batch[k].second->state() != QProcess::NotRunning) ::kill(pid_t(batch[k].second->processId()), SIGKILL);
        }
        for (auto& [path, p] : batch) {
            ASSERT_TRUE(p->waitForFinished(300000));
            const bool killed = p->exitStatus() == QProcess::CrashExit;
            const bool copyLeft = QFileInfo::exists(path + core::kUpgradeCopySuffix);
            // The engine reads the file: a damaged one throws here.
            QStringList after;
            try {
                after = schemaAndCounts(path);
            } catch (const db::DbError& e) {
                ADD_FAILURE() << path.toStdString() << (killed ? " killed: " : " not killed: ") << e.text().toStdString();
            }
            if (!killed) {
                ++finished;
                EXPECT_EQ(p->exitCode(), 0) << path.toStdString() << "\n" << p->readAllStandardError().toStdString();
                EXPECT_FALSE(copyLeft) << path.toStdString();
                EXPECT_TRUE(after == upgraded) << path.toStdString() << " not killed";
            } else if (copyLeft) {
                // The chain was at work on the copy: the file has not been touched.
                ++midChain;
                EXPECT_TRUE(after == old) << path.toStdString() << " killed with the copy beside it";
            } else {
                // Killed before the copy was made, or after it took the file's name.
                if (after == old) ++beforeCopy;
                EXPECT_TRUE(after == old || after == upgraded) << path.toStdString() << " killed";
            }
            // The next run, for the whole batch at once.
            p->start(QStringLiteral(TARVO_DB_TOOL), {QStringLiteral("upgrade"), path});
        }
        for (auto& [path, p] : batch) {
            ASSERT_TRUE(p->waitForFinished(300000));
            ASSERT_EQ(p->exitCode(), 0) << path.toStdString() << "\n" << p->readAllStandardError().toStdString();
            EXPECT_EQ(schemaAndCounts(path), upgraded) << path.toStdString();
            EXPECT_FALSE(QFileInfo::exists(path + core::kUpgradeCopySuffix)) << path.toStdString();
            EXPECT_EQ(QFile(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
            QFile::remove(path);
        }
    }
    EXPECT_GE(midChain, kMinMidChain) << "runs of " << duration << " ms; killed before the copy: " << beforeCopy
                                      << ", ended before the kill: " << finished;

    // The upgrade of a database at the program's version copies nothing: the file stays the same one.
    const auto inode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
    };
    const ino_t before = inode(whole);
    const ToolRun current = runTool({QStringLiteral("upgrade"), whole}, env);
    ASSERT_EQ(current.exitCode, 0) << current.err.toStdString();
    EXPECT_FALSE(current.out.contains(QStringLiteral("steps run"))) << current.out.toStdString();
    EXPECT_EQ(inode(whole), before);
    EXPECT_FALSE(QFileInfo::exists(whole + core::kUpgradeCopySuffix));
}

// A creation killed at any moment leaves nothing that stops the next ones.
TEST_F(ToolFaults, KilledCreatesAreFollowedByCreatesThatSucceed)
{
    const QString path = dir.filePath(QStringLiteral("made.fdb"));
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(runTool({QStringLiteral("create"), path}, env).exitCode, 0);
    const qint64 duration = clock.elapsed();
    // What the tool sees of the database at `path`: its tables, and whether the creation mark is there.
    const auto tables = [this](const QString& path) {
        return runTool({QStringLiteral("sql"), path,
                        QStringLiteral("SELECT COUNT(*) || '/' || SUM(IIF(RDB$RELATION_NAME = 'TARVO$CREATING', 1, 0)) AS wartosc"
                                       " FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")},
                       env)
            .out.trimmed();
    };
    const QString complete = tables(path);
    ASSERT_TRUE(complete.endsWith(QLatin1String("/0"))) << complete.toStdString();

    constexpr int kKills = 6;
    for (int i = 0; i < kKills; ++i) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TARVO_DB_TOOL), {QStringLiteral("create"), path, QStringLiteral("--replace")});
        ASSERT_TRUE(p.waitForStarted());
        QThread::msleep(duration * i / kKills);
        ::kill(pid_t(p.processId()), SIGKILL);
        ASSERT_TRUE(p.waitForFinished(60000));
        // The database it was to replace is there as it was: the new one takes the name only
        // when it is complete.
        EXPECT_EQ(tables(path), complete) << "after kill " << i;

        const ToolRun again = runTool({QStringLiteral("create"), path, QStringLiteral("--replace")}, env);
        ASSERT_EQ(again.exitCode, 0) << "after kill " << i << ": " << again.err.toStdString();
    }
    const ToolRun other = runTool({QStringLiteral("create"), dir.filePath(QStringLiteral("other.fdb"))}, env);
    ASSERT_EQ(other.exitCode, 0) << other.err.toStdString();
    auto c = test::openDatabase(path);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM PB_LATA")).toInt(), 0);
    // Only its owner may read or write a database file.
    EXPECT_EQ(QFile(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
}

// A database whose creation was cut off (on a server, where it cannot be built under another
// name) is refused by the upgrade with a message that says how to make it anew, and nothing runs.
TEST_F(ToolFaults, AnUnfinishedDatabaseIsRefusedByTheUpgrade)
{
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
    };
    const Case cases[] = {
        {"its creation mark left",
         [this](const QString& path) {
             ASSERT_EQ(runTool({QStringLiteral("create"), path}, env).exitCode, 0);
             const ToolRun mark = runTool({QStringLiteral("sql"), path, QStringLiteral("CREATE TABLE TARVO$CREATING (X INTEGER)")}, env);
             ASSERT_EQ(mark.exitCode, 0) << mark.err.toStdString();
         }},
        {"not even the mark made",
         [](const QString& path) {
             db::Connection c;
             db::ConnectParams p;
             p.path = path;
             c.createDatabase(p);
             c.close();
         }},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("unfinished.fdb"));
        QFile::remove(path);
        c.make(path);
        const ToolRun upgrade = runTool({QStringLiteral("upgrade"), path}, env);
        EXPECT_EQ(upgrade.exitCode, 1) << c.name;
        EXPECT_TRUE(upgrade.err.contains(core::UnfinishedText())) << c.name << "\n" << upgrade.err.toStdString();
        EXPECT_TRUE(core::UnfinishedText().contains(QLatin1String("create PLIK --replace")));
        EXPECT_FALSE(upgrade.err.contains(QLatin1String("Dynamic SQL"))) << c.name << "\n" << upgrade.err.toStdString();
        // Made anew, it is a database of the base schema again.
        const ToolRun made = runTool({QStringLiteral("create"), path, QStringLiteral("--replace")}, env);
        EXPECT_EQ(made.exitCode, 0) << c.name << "\n" << made.err.toStdString();
        const ToolRun version = runTool({QStringLiteral("sql"), path, QStringLiteral("SELECT COUNT(*) AS wartosc FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('CONF', 'TARVO$CREATING')")}, env);
        EXPECT_EQ(version.out.trimmed(), QStringLiteral("1")) << c.name;
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".creating"))) << c.name;
    }
}

// A process alive in the same engine folder holds the engine's lock and never lets it go: the
// creation gives up within its bound, says why, and leaves no file.
TEST_F(ToolFaults, ACreateThatTheEngineHoldsEndsWithAMessageWithinItsBound)
{
    const QString folder = env.value(QStringLiteral("TARVO_ENGINE_LOCK_DIR"));
    ASSERT_TRUE(QDir().mkdir(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("TARVO_ENGINE_TIMEOUT"), QStringLiteral("2"));

    // Held as a hung Tarvo process holds them: alive in the folder, inside the engine's lock.
    const int user = ::open(QFile::encodeName(folder + QStringLiteral("/tarvo.users")).constData(), O_RDWR | O_CREAT, 0600);
    const int engine = ::open(QFile::encodeName(folder + QStringLiteral("/fb_init")).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(user, 0);
    ASSERT_GE(engine, 0);
    ASSERT_EQ(::flock(user, LOCK_SH), 0);
    ASSERT_EQ(::flock(engine, LOCK_EX), 0);

    const QString path = dir.filePath(QStringLiteral("held.fdb"));
    QElapsedTimer clock;
    clock.start();
    const ToolRun held = runTool({QStringLiteral("create"), path}, env);
    const qint64 took = clock.elapsed();
    EXPECT_EQ(held.exitCode, 1);
    EXPECT_TRUE(held.err.contains(QStringLiteral("nie odpowiedział w ciągu 2 s"))) << held.err.toStdString();
    EXPECT_LT(took, 15000);
    EXPECT_FALSE(QFile::exists(path));

    // The holder gone (as a killed one goes), what it left in the folder is cleared and the next
    // creation works.
    const QString stale = folder + QStringLiteral("/fb_user_mapping");
    test::writeFileBytes(stale, QByteArray(4096, '\xEE'));
    ::close(engine);
    ::close(user);
    env.insert(QStringLiteral("TARVO_ENGINE_TIMEOUT"), QStringLiteral("60"));  // a busy machine may take longer than 2 s
    const ToolRun free = runTool({QStringLiteral("create"), path}, env);
    EXPECT_EQ(free.exitCode, 0) << free.err.toStdString();
    EXPECT_NE(test::readFileBytes(stale), QByteArray(4096, '\xEE'));
}

// The engine's leftovers of a table creation killed in its commit: pages of a relation id that
// has no relation. The upgrade frees them first and then runs the whole chain.
TEST_F(ToolFaults, OrphanedRelationPagesAreFreedAndTheUpgradeCompletes)
{
    QFile packed(QStringLiteral(TARVO_TOOLS_DATA "/orphan_pages.fdb.qz"));
    ASSERT_TRUE(packed.open(QIODevice::ReadOnly)) << packed.fileName().toStdString();
    const QString path = dir.filePath(QStringLiteral("orphan.fdb"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(qUncompress(packed.readAll()));
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QString orphans = QStringLiteral("SELECT COUNT(*) FROM RDB$PAGES P WHERE NOT EXISTS"
                                           " (SELECT 1 FROM RDB$RELATIONS R WHERE R.RDB$RELATION_ID = P.RDB$RELATION_ID)");
    {
        auto c = test::openDatabase(path);
        ASSERT_GT(c->scalar(orphans).toInt(), 0);
    }
    const ToolRun r = runTool({QStringLiteral("upgrade"), path}, env);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    auto c = test::openDatabase(path);
    EXPECT_EQ(c->scalar(orphans).toInt(), 0);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT PARSTR FROM CONF WHERE KOD = 'VerDB'")).toString(), core::ProgramSchemaVersion());
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PB_MAPOWANIE'")).toInt(), 1);
}
