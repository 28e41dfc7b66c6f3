// The whole upgrade chain, from the base schema that an installation starts with to the version
// the program expects, on a fresh embedded database each time; and the chain against its own
// statements run by isql from a script.
#include "core/upgrade/SchemaUpgrade.h"
#include "support/QuietUpgradeUi.h"
#include "platform/db/Connection.h"
#include "platform/db/ScriptRunner.h"
#include "platform/db/SqlLexer.h"
#include "platform/db/SqlTrace.h"
#include "support/TestDatabase.h"
#include "BareFetch.h"
#include "BenchMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace tarvo;

namespace {

using QuietUi = tarvo::test::QuietUpgradeUi;

QString baseSchema()
{
    QString source = qEnvironmentVariable("TARVO_SOURCE_DIR");
    if (source.isEmpty()) source = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral(".."));
    QFile f(QDir(source).filePath(QStringLiteral("schema/base.sql")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

void BM_WholeChain(benchmark::State& state)
{
    const QString schema = baseSchema();
    if (schema.isEmpty()) {
        state.SkipWithError("schema/base.sql not found (set TARVO_SOURCE_DIR)");
        return;
    }
    QuietUi ui;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto conn = std::make_unique<db::Connection>();
        db::ConnectParams p;
        p.path = dir.filePath(QStringLiteral("chain.fdb"));
        conn->createDatabase(p);
        const db::ScriptResult base = db::ScriptRunner::run(*conn, schema);
        conn->commit();
        if (!base.ok) {
            state.SkipWithError("the base schema failed");
            break;
        }
        state.ResumeTiming();

        const core::UpgradeResult r = core::UpgradeSchema(*conn, ui);

        state.PauseTiming();
        if (!r.ok() || r.version != core::ProgramSchemaVersion()) state.SkipWithError("the chain did not complete");
        conn.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WholeChain)->Unit(benchmark::kMillisecond)->Iterations(3);

// A database of the base schema in `path`, closed; false when the schema fails.
bool makeBase(const QString& schema, const QString& path)
{
    db::Connection conn;
    db::ConnectParams p;
    p.path = path;
    conn.createDatabase(p);
    const db::ScriptResult base = db::ScriptRunner::run(conn, schema);
    conn.commit();
    conn.close();
    return base.ok;
}

// Whether a statement takes parameters (:NAME or ? outside literals, comments and PSQL bodies).
bool takesParameters(const QString& text)
{
    if (db::sql::isPsqlDefinition(text)) return false;
    const db::sql::NamedSql named = db::sql::parseNamedParameters(text);
    if (!named.placeholders.isEmpty()) return true;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype next = db::sql::skipNonCode(text, i);
        if (next != i) {
            i = next;
            continue;
        }
        if (text[i] == QLatin1Char('?')) return true;
        ++i;
    }
    return false;
}

// The statements a trace file holds, in their order (an entry starts with its time and duration).
QStringList tracedStatements(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    static const QRegularExpression entry(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[\\d+ us\\] "),
                                          QRegularExpression::MultilineOption);
    const QString text = QString::fromUtf8(f.readAll());
    QStringList out;
    qsizetype last = -1, lastEnd = 0;
    for (auto it = entry.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (last >= 0) out << text.mid(lastEnd, m.capturedStart() - lastEnd).trimmed();
        last = m.capturedStart();
        lastEnd = m.capturedEnd();
    }
    if (last >= 0) out << text.mid(lastEnd).trimmed();
    return out;
}

// The schema a database holds, as one digest: the tables' columns with their types, the indexes
// with their columns, the views', procedures' and triggers' texts, the generators and domains.
bench::Answer schemaOf(const QString& path)
{
    auto conn = test::openDatabase(path);
    const QString user = QStringLiteral(" COALESCE(%1.RDB$SYSTEM_FLAG, 0) = 0 ");
    bench::Answer a = bench::AnswerOf(bench::fetchBare(
        *conn,
        {{QStringLiteral("SELECT rf.RDB$RELATION_NAME, rf.RDB$FIELD_NAME, rf.RDB$FIELD_POSITION, f.RDB$FIELD_TYPE, f.RDB$FIELD_LENGTH,"
                         " f.RDB$FIELD_SCALE, f.RDB$FIELD_SUB_TYPE, COALESCE(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0),"
                         " CAST(COALESCE(rf.RDB$DEFAULT_SOURCE, f.RDB$DEFAULT_SOURCE) AS VARCHAR(2000)),"
                         " CAST(f.RDB$COMPUTED_SOURCE AS VARCHAR(8000))"
                         " FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE") +
              user.arg(QStringLiteral("rf")),
          {}},
         {QStringLiteral("SELECT i.RDB$INDEX_NAME, i.RDB$RELATION_NAME, i.RDB$UNIQUE_FLAG, i.RDB$INDEX_TYPE, i.RDB$INDEX_INACTIVE,"
                         " s.RDB$FIELD_NAME, s.RDB$FIELD_POSITION, CAST(i.RDB$EXPRESSION_SOURCE AS VARCHAR(2000))"
                         " FROM RDB$INDICES i LEFT JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME WHERE") +
              user.arg(QStringLiteral("i")),
          {}},
         {QStringLiteral("SELECT RDB$RELATION_NAME, CAST(RDB$VIEW_SOURCE AS VARCHAR(32000)) FROM RDB$RELATIONS WHERE") +
              user.arg(QStringLiteral("RDB$RELATIONS")),
          {}},
         {QStringLiteral("SELECT RDB$PROCEDURE_NAME, CAST(RDB$PROCEDURE_SOURCE AS VARCHAR(32000)) FROM RDB$PROCEDURES WHERE") +
              user.arg(QStringLiteral("RDB$PROCEDURES")),
          {}},
         {QStringLiteral("SELECT RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_TYPE, RDB$TRIGGER_INACTIVE,"
                         " CAST(RDB$TRIGGER_SOURCE AS VARCHAR(32000)) FROM RDB$TRIGGERS WHERE") +
              user.arg(QStringLiteral("RDB$TRIGGERS")),
          {}},
         {QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE") + user.arg(QStringLiteral("RDB$GENERATORS")), {}}}));
    conn->close();
    return a;
}

// The upgrade chain against its own statements run by isql (isql-fb) from a script, each side on a
// fresh copy of a base-schema database, in turns inside each iteration. The script is what the
// chain ran on a first database, as its SQL trace recorded it: every statement without
// parameters, in its order, each committed. Statements
// that take parameters (the seeds and the version rows written by value) cannot run from a script
// and are left out: `skipped` counts them, and the yardstick does that much less. Both databases
// must end with the same schema.
void BM_ChainVsIsql(benchmark::State& state)
{
    const QString schema = baseSchema();
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb")).isEmpty()
                             ? QStandardPaths::findExecutable(QStringLiteral("isql"))
                             : QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (schema.isEmpty() || isql.isEmpty()) {
        state.SkipWithError("schema/base.sql or isql-fb not found (set TARVO_SOURCE_DIR)");
        return;
    }
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("base.fdb"));
    if (!makeBase(schema, base)) {
        state.SkipWithError("the base schema failed");
        return;
    }
    QuietUi ui;
    // The chain once with its trace on: the script.
    const QString first = dir.filePath(QStringLiteral("first.fdb")), traceFile = dir.filePath(QStringLiteral("trace.txt"));
    QFile::copy(base, first);
    {
        auto conn = test::openDatabase(first);
        db::SqlTrace trace(traceFile);
        trace.setActive(true);
        conn->setTrace(&trace);
        const core::UpgradeResult r = core::UpgradeSchema(*conn, ui);
        conn->setTrace(nullptr);
        conn->close();
        if (!r.ok()) {
            state.SkipWithError("the chain did not complete");
            return;
        }
    }
    QString script = QStringLiteral("SET AUTODDL ON;\nSET TERM ^ ;\n");
    int statements = 0, skipped = 0;
    for (const QString& st : tracedStatements(traceFile)) {
        if (takesParameters(st)) {
            ++skipped;
            continue;
        }
        // Each statement committed, as the chain commits its steps: a table read in an open
        // transaction could not be dropped or altered by a later statement.
        script += st + QStringLiteral("\n^\nCOMMIT ^\n");
        ++statements;
    }
    script += QStringLiteral("SET TERM ; ^\n");
    const QString scriptFile = dir.filePath(QStringLiteral("chain.sql"));
    {
        QFile f(scriptFile);
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("the script cannot be written");
            return;
        }
        f.write(script.toUtf8());
    }
    const QString ours = dir.filePath(QStringLiteral("ours.fdb")), bare = dir.filePath(QStringLiteral("isql.fdb"));
    const bench::Answer expected = schemaOf(first);
    bench::Turns turns;
    QString isqlOutput;
    for (auto _ : state) {
        for (const QString& f : {ours, bare}) {
            QFile::remove(f);
            QFile::copy(base, f);
            QFile(f).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        bool oursOk = false;
        turns.run(
            [&] {
                auto conn = test::openDatabase(ours);
                const core::UpgradeResult r = core::UpgradeSchema(*conn, ui);
                oursOk = r.ok() && r.version == core::ProgramSchemaVersion();
                conn->close();
            },
            [&] {
                QProcess p;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
                p.setProcessEnvironment(env);
                p.setProcessChannelMode(QProcess::MergedChannels);
                p.start(isql, {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"), QStringLiteral("-i"), scriptFile, bare});
                p.waitForFinished(-1);
                isqlOutput = QString::fromLocal8Bit(p.readAll());
            });
        if (!oursOk) {
            state.SkipWithError("the chain did not complete");
            break;
        }
        if (!bench::SameAnswer(state, schemaOf(ours), expected, "the chain's schema and the traced one")) break;
        if (!bench::SameAnswer(state, schemaOf(bare), expected, "isql's schema and the chain's")) {
            fprintf(stderr, "%s\n", qPrintable(isqlOutput.left(4000)));
            break;
        }
    }
    state.counters["statements"] = statements;
    state.counters["skipped"] = skipped;
    turns.report(state);
}
BENCHMARK(BM_ChainVsIsql)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return tarvo::bench::RunBenchmarks(argc, argv, tarvo::bench::App::Core); }
