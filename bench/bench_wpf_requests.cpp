// The requests window on the county extended for the multi-year programme (5 000 forecast tasks with
// their limits under five resolutions, about 450 000 amount rows): a request of 200 '+Z' items,
// each with changes for 10 years by 3 sources, with the open resolution current.
//  - MoveOverItems: the financing grid and the totals of each of the 200 items, as a move in the
//    item list rebuilds them, against the same sums read through the bare client's statements;
//    the grids' and totals' figures are checked equal.
//  - OpenWindow: the module acquired, the window built and shown on the request's unit and both
//    released, measured against an absolute budget (kWindowBudgetMs, what a user waits for the
//    window), with the module acquired and released alone in turns beside it to tell the window's
//    own share (the module's statements have their yardstick in MoveOverItems); the rows the
//    window's unit and request grids show are checked equal to the module's datasets.
#include "BenchMain.h"
#include "WnioskiBench.h"

#include "multiyear/requests/frmWnioskiWPI.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>

using namespace tarvo;

namespace {

using namespace tarvo::bench::wnioski;

Setup& setup() { return SetupOnCounty(5000); }

void MoveOverItems(benchmark::State& state) { MoveOverItemsOf(state, setup()); }
BENCHMARK(MoveOverItems)->Unit(benchmark::kMillisecond)->Iterations(3);

// The unit of the request chosen in the module: its units and requests as rows.
void chooseUnit(multiyear::TdtmWnioskiWPI& m, Setup& su)
{
    m.qryJB.Locate(s("ID_JB"), su.m.dm->DB.scalar(s("select ID_JB from PB_WNIOSKI_WPI where ID_WNIOSKU=:W"), {{s("W"), su.request}}));
}

// What opening the window may take on the county, the module's statements included.
constexpr double kWindowBudgetMs = 1000;

void OpenWindow(benchmark::State& state)
{
    Setup& su = setup();
    if (su.county.multiYearTasks.size() < size_t(kItems)) {
        state.SkipWithError("the county has no multi-year tasks");
        return;
    }
    bench::Turns turns;
    for (auto _ : state) {
        bench::Answer window, module;
        bool opened = true;
        turns.run(
            [&] {
                if (!multiyear::TdtmWnioskiWPI::AcquireInstance()) {
                    opened = false;
                    return;
                }
                {
                    multiyear::TdtmWnioskiWPI& m = *multiyear::dtmWnioskiWPI();
                    multiyear::TfrmWnioskiWPI f(m);
                    f.show();
                    chooseUnit(m, su);
                    QApplication::processEvents();
                    window.add(f.gridJB->model()->rowCount());
                    window.add(f.gridWnioski->model()->rowCount());
                    window.endRow();
                    f.hide();
                }
                multiyear::TdtmWnioskiWPI::ReleaseInstance();
            },
            [&] {
                if (!multiyear::TdtmWnioskiWPI::AcquireInstance()) {
                    opened = false;
                    return;
                }
                multiyear::TdtmWnioskiWPI& m = *multiyear::dtmWnioskiWPI();
                chooseUnit(m, su);
                module.add(m.qryJB.RecordCount());
                module.add(m.qryWnioskiWPI.RecordCount());
                module.endRow();
                multiyear::TdtmWnioskiWPI::ReleaseInstance();
            });
        if (!opened) {
            state.SkipWithError("the module did not open");
            return;
        }
        if (!bench::SameAnswer(state, window, module)) return;
    }
    if (turns.empty()) return;
    const double windowMs = turns.oursMedian() * 1e3, moduleMs = turns.bareMedian() * 1e3;
    state.counters["window_ms"] = windowMs;
    state.counters["module_ms"] = moduleMs;
    state.counters["window_own_ms"] = windowMs - moduleMs;
    state.counters["budget_ms"] = kWindowBudgetMs;
    state.counters["within_budget"] = windowMs <= kWindowBudgetMs ? 1 : 0;
    state.counters["ours_peak_mb"] = double(bench::Turns::PeakResidentKb()) / 1024.0;
}
BENCHMARK(OpenWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, bench::App::Widgets, [] { setup(); });
}
