// What the desktop program costs while nobody uses it: the processor time of the whole
// program (the program itself and every process under it: WebKit's web and network
// processes and their helpers) while it sits signed in on the plans screen, shown, then
// minimised, then hidden in the tray, as CPU seconds per minute and as a share of one core.
// Run by hand, with the page built in and the relay stand-in's packages installed:
//   build/bench/idle_cpu
// ZARVO_BENCH_PROGRAM names another build to measure (e.g. a copy made before a change);
// ZARVO_BENCH_SECONDS the length of each phase (60 by default).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/desktop/support/desktop_clients_fixture.hpp"

namespace {

using namespace shell_testing;

struct ProcessTimes {
    int parent = 0;
    long long ticks = 0;  // user + system, in clock ticks
};

// Every process of the machine with its parent and its own processor time so far.
std::map<int, ProcessTimes> all_processes() {
    std::map<int, ProcessTimes> processes;
    std::error_code error;
    for (auto it = fs::directory_iterator("/proc", error); !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(it->path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::vector<std::string> values;
        for (std::string value; fields >> value && values.size() < 13;) values.push_back(value);
        if (values.size() < 13) continue;
        // After the name: state, ppid, ... utime is field 14 and stime 15 of the whole line.
        processes[std::stoi(name)] = {std::stoi(values[1]), std::stoll(values[11]) + std::stoll(values[12])};
    }
    return processes;
}

// The processor time of `root` and all its descendants that are alive now, in seconds.
double tree_seconds(int root) {
    const auto processes = all_processes();
    double ticks = 0;
    for (const auto& [pid, times] : processes) {
        for (int at = pid; at > 1;) {
            if (at == root) {
                ticks += static_cast<double>(times.ticks);
                break;
            }
            auto parent = processes.find(at);
            if (parent == processes.end()) break;
            at = parent->second.parent;
        }
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

TEST_F(DesktopClients, MeasuresIdleProcessorTimeShownMinimisedAndHidden) {
    const char* other = std::getenv("ZARVO_BENCH_PROGRAM");
    const char* seconds_text = std::getenv("ZARVO_BENCH_SECONDS");
    const int seconds = seconds_text != nullptr ? std::atoi(seconds_text) : 60;
    auto started = AppUnderTest::start(*session, {"--api-origin", origin()}, other != nullptr ? other : ZARVO_EXECUTABLE);
    ASSERT_TRUE(started) << started.error() << "\n" << session->logs();
    app = std::move(*started);
    ASSERT_NO_FATAL_FAILURE(put_start_up_notices_aside());
    ASSERT_NO_FATAL_FAILURE(sign_in());
    const int pid = app->process().pid();
    std::this_thread::sleep_for(10s);  // the sign-in's loads and the first paint settle

    struct Phase {
        const char* name;
        const char* command;  // the window command that brings the phase about, if any
    };
    for (const Phase& phase : {Phase{"shown", nullptr}, Phase{"minimised", "minimize_window"},
                               Phase{"hidden in the tray", "close_window"}}) {
        if (phase.command != nullptr) {
            (void)timed_invoke(phase.command, Json::object());
            std::this_thread::sleep_for(3s);
        }
        const std::string visibility = run("return document.visibilityState;").dump();
        const double before = tree_seconds(pid);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double used = tree_seconds(pid) - before;
        const double per_minute = used * 60.0 / seconds;
        std::cout << phase.name << " (page visibility " << visibility << "): " << per_minute
                  << " CPU s per minute, " << per_minute / 60.0 * 100.0 << " % of one core" << std::endl;
    }
}

}  // namespace
