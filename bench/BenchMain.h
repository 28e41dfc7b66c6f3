#pragma once
// The main of a benchmark program: the application its code needs (none, a core one, or a widget
// one on the offscreen platform unless another is set), the benchmark arguments, the program's
// shared data made once before the runs and what the runs held released after them.

#include <QApplication>
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace tarvo::bench {

enum class App { None, Core, Widgets };

inline int RunBenchmarks(int argc, char** argv, App app, const std::function<void()>& prepare = {},
                         const std::function<void()>& release = {})
{
    std::unique_ptr<QCoreApplication> application;
    if (app == App::Widgets) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QApplication>(argc, argv);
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
