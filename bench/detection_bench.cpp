// One detection pass over the machine's processes, with the real process tools on PATH and
// with recording fakes of them, whose logs give the number of child processes a pass starts
// (none where the process table is read in-process). `bench/detection_pass_cost.py` adds the
// processor time of those children, which the in-process figures cannot see.
#include <benchmark/benchmark.h>

#include <iostream>

#include "clients/detection/desktop_entries.hpp"
#include "clients/detection/detector.hpp"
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

// The pass with recording fakes, in a home whose XDG folders hold a desktop's worth of
// launchers (range 1: 300 entries, five of them the clients') or nothing (range 0), so the
// difference of the two medians is what reading the launchers adds to a pass.
void BM_DetectionPassFakeTools(benchmark::State& state) {
    TempDir home, tools_dir;
    FakeTools tools(tools_dir.path());
    tools.add("ps", "COMM\n/sbin/init\n/Applications/Codex.app/Contents/MacOS/Codex\n");
    tools.add("pgrep", "", 1);
    const auto applications = home.path() / "share" / "applications";
    const auto system = home.path() / "system";
    if (state.range(0) == 1) {
        for (int i = 0; i < 300; ++i) {
            testing_support::write_file(system / "applications" / ("org.example.tool" + std::to_string(i) + ".desktop"),
                                        "[Desktop Entry]\nType=Application\nName=Tool\nExec=/opt/tool/run\n");
        }
        for (const char* name : {"com.openai.Codex", "claude-desktop", "opencode-desktop", "hermes", "openclaw"}) {
            testing_support::write_file(applications / (std::string(name) + ".desktop"),
                                        "[Desktop Entry]\nType=Application\nName=Client\nExec=/opt/client/run %U\n");
        }
    }
    ScopedEnv home_env("HOME", home.path().string());
    ScopedEnv path_env("PATH", tools.path_variable());
    ScopedEnv data_home("XDG_DATA_HOME", (home.path() / "share").string());
    ScopedEnv data_dirs("XDG_DATA_DIRS", system.string());
    for (auto _ : state) benchmark::DoNotOptimize(clients::detector::detect_all_clients(std::nullopt));
    const size_t children = tools.calls("ps").size() + tools.calls("pgrep").size();
    state.counters["children_per_pass"] = static_cast<double>(children) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DetectionPassFakeTools)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Reading the launchers alone: listing the folders and parsing the entries named like a
// client, as one pass does.
void BM_LauncherListing(benchmark::State& state) {
    TempDir home;
    const auto system = home.path() / "system";
    for (int i = 0; i < 300; ++i) {
        testing_support::write_file(system / "applications" / ("org.example.tool" + std::to_string(i) + ".desktop"),
                                    "[Desktop Entry]\nType=Application\nName=Tool\nExec=/opt/tool/run\n");
    }
    testing_support::write_file(system / "applications" / "com.openai.Codex.desktop",
                                "[Desktop Entry]\nType=Application\nName=Codex\nExec=/opt/Codex/codex %U\n");
    ScopedEnv home_env("HOME", home.path().string());
    ScopedEnv data_dirs("XDG_DATA_DIRS", system.string());
    for (auto _ : state) {
        size_t counted = 0;
        for (const auto& launcher : clients::detector::list_client_launchers()) {
            if (launcher.lower_file_name.contains("codex") &&
                clients::desktop_entries::counts_as_client_launcher(launcher.path)) {
                ++counted;
            }
        }
        benchmark::DoNotOptimize(counted);
    }
}
BENCHMARK(BM_LauncherListing)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
