// One detection pass, with the machine's real `ps`/`pgrep` and with recording fakes.
// The fakes' logs give the number of child processes a pass starts.
#include <benchmark/benchmark.h>

#include <iostream>

#include "clients/detector.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing_support::FakeTools;
using testing_support::ScopedEnv;
using testing_support::TempDir;

void BM_DetectionPassRealTools(benchmark::State& state) {
    TempDir home;
    ScopedEnv home_env("HOME", home.path().string());
    for (auto _ : state) benchmark::DoNotOptimize(clients::detector::detect_all_clients(std::nullopt));
}
BENCHMARK(BM_DetectionPassRealTools)->Unit(benchmark::kMillisecond);

void BM_DetectionPassFakeTools(benchmark::State& state) {
    TempDir home, tools_dir;
    FakeTools tools(tools_dir.path());
    tools.add("ps", "COMM\n/sbin/init\n/Applications/Codex.app/Contents/MacOS/Codex\n");
    tools.add("pgrep", "", 1);
    ScopedEnv home_env("HOME", home.path().string());
    ScopedEnv path_env("PATH", tools.path_variable());
    for (auto _ : state) benchmark::DoNotOptimize(clients::detector::detect_all_clients(std::nullopt));
    size_t children = tools.calls("ps").size() + tools.calls("pgrep").size();
    state.counters["children_per_pass"] =
        static_cast<double>(children) / static_cast<double>(tools.calls("ps").size());
}
BENCHMARK(BM_DetectionPassFakeTools)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
