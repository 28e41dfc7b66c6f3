#pragma once
// The main of a benchmark program: the application its code needs (none, a core one, or a widget
// one on the offscreen platform unless another is set), the benchmark arguments, the program's
// shared data made once before the runs and what the runs held released after them.

#include "platform/ui/AppStyle.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace tarvo::bench {

enum class App { None, Core, Widgets };

// Temporary folders (the databases the benchmarks copy or create there) in /dev/shm where there is
// one, so that the figures measure the program and the engine and not the disk under whatever else
// the machine does; TARVO_BENCH_ON_DISK=1 keeps them in the usual temporary folder.
inline void TemporaryFilesInMemory()
{
    if (qEnvironmentVariableIntValue("TARVO_BENCH_ON_DISK") == 0 && QDir(QStringLiteral("/dev/shm")).exists())
        qputenv("TMPDIR", "/dev/shm");
}

// How long a benchmark runs (->Apply(RunFor<seconds>)): at least that many seconds, or, with
// $TARVO_BENCH_ITERATIONS set, that many iterations: for the runs on a large county, where one
// iteration takes minutes and the two sides' turns need more than the one a minimum time gives.
template <int Seconds>
void RunFor(benchmark::internal::Benchmark* b)
{
    const int n = qEnvironmentVariableIntValue("TARVO_BENCH_ITERATIONS");
    if (n > 0) b->Iterations(n);
    else b->MinTime(Seconds);
}

inline int RunBenchmarks(int argc, char** argv, App app, const std::function<void()>& prepare = {},
                         const std::function<void()>& release = {})
{
    std::unique_ptr<QCoreApplication> application;
    if (app == App::Widgets) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QApplication>(argc, argv);
        ui::InstallAppStyle();  // windows measured in the program's own style
    } else if (app == App::Core) {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (prepare) prepare();
    benchmark::RunSpecifiedBenchmarks();
    if (release) release();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tarvo::bench
