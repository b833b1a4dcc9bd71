// One injection per client into a throw-away home: a first run (every file created) and
// an unchanged run (the same arguments again, so nothing is written but Claude's file).
//   build/bench/injection_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "clients/injection/injector.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;

// The last entry leaves its second value out, so each injection handles both a given and an absent
// one.
const std::vector<clients::InjectedModelItem> kPlan = {
    {"gpt-6-sol", "GPT-6 Sol"}, {"gpt-6-astra", "GPT-6 Astra"}, {"gpt-6-luna", std::nullopt}};

// Shared by both kinds of run, so they pass identical arguments apart from the client; an error
// marks the benchmark as skipped instead of yielding a figure for failed work.
void inject(benchmark::State& state, const char* client) {
    auto steps = clients::injector::inject_client_configuration(client, "https://gw.example/v1", "sk-benchmark-key",
                                                                "zarvo-ai", "Zarvo AI", kPlan);
    if (!steps) state.SkipWithError(steps.error().c_str());
    benchmark::DoNotOptimize(steps);
}

// Each iteration needs a home no earlier injection has touched, so creating and deleting it
// happens with the clock paused.
void first_run(benchmark::State& state, const char* client) {
    for (auto _ : state) {
        state.PauseTiming();
        auto home = std::make_unique<TempDir>();
        ScopedEnv home_env("HOME", home->path().string());
        ScopedEnv no_app_data("LOCALAPPDATA", std::nullopt);
        state.ResumeTiming();
        inject(state, client);
        state.PauseTiming();
        // Deleted explicitly while paused; left to the end of the loop body, the removal would be
        // timed.
        home.reset();
        state.ResumeTiming();
    }
}

void unchanged_run(benchmark::State& state, const char* client) {
    TempDir home;
    ScopedEnv home_env("HOME", home.path().string());
    ScopedEnv no_app_data("LOCALAPPDATA", std::nullopt);
    // This untimed injection creates the files, so the first timed iteration already finds them.
    inject(state, client);
    for (auto _ : state) inject(state, client);
}

// The initializer runs before main, so all ten benchmarks, two for each of five clients, are
// registered before the library runs them.
const bool kRegistered = [] {
    for (const char* client : {"codex", "claude", "opencode", "hermes", "clawbot"}) {
        benchmark::RegisterBenchmark((std::string("FirstRun/") + client).c_str(), first_run, client)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("UnchangedRun/") + client).c_str(), unchanged_run, client)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
