// The whole upgrade chain, from the base schema that an installation starts with to the version
// the program expects, on a fresh embedded database each time.
#include "core/upgrade/SchemaUpgrade.h"
#include "support/QuietUpgradeUi.h"
#include "platform/db/Connection.h"
#include "platform/db/ScriptRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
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

}  // namespace

BENCHMARK_MAIN();
