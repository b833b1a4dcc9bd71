// What the desktop program costs while nobody uses it: the processor time of the whole
// program (the program itself and every process under it: WebKit's web and network
// processes and their helpers) while it sits signed in on the plans screen, shown, then
// minimised, then hidden in the tray, as CPU seconds per minute and as a share of one core,
// with the split by process.
// Run by hand, with the page built in and the relay stand-in's packages installed:
//   build/bench/idle_cpu
// ZARVO_BENCH_PROGRAM names another build to measure (e.g. a copy made before a change);
// ZARVO_BENCH_SECONDS the length of each phase (120 by default: hidden, the program uses a
// few clock ticks a minute, so shorter phases read coarsely).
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
    std::string name;  // the kernel's short name, e.g. "WebKitWebProces"
    int parent = 0;
    long long ticks = 0;  // user + system, its own and its ended children's, in clock ticks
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
        for (std::string value; fields >> value && values.size() < 15;) values.push_back(value);
        if (values.size() < 15) continue;
        // After the name: state, ppid, ... utime, stime, cutime and cstime are fields 14 to 17
        // of the whole line. The last two hold the children that ended and were waited for, so
        // a helper process that comes and goes within a phase still counts.
        const auto open = stat.find('(');
        processes[std::stoi(name)] = {stat.substr(open + 1, close - open - 1), std::stoi(values[1]),
                                      std::stoll(values[11]) + std::stoll(values[12]) + std::stoll(values[13]) +
                                          std::stoll(values[14])};
    }
    return processes;
}

// The processor time of `root` and all its descendants that are alive now, in seconds,
// by process name.
std::map<std::string, double> tree_seconds(int root) {
    const auto processes = all_processes();
    std::map<std::string, double> seconds;
    for (const auto& [pid, times] : processes) {
        for (int at = pid; at > 1;) {
            if (at == root) {
                seconds[times.name] += static_cast<double>(times.ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
                break;
            }
            auto parent = processes.find(at);
            if (parent == processes.end()) break;
            at = parent->second.parent;
        }
    }
    return seconds;
}

TEST_F(DesktopClients, MeasuresIdleProcessorTimeShownMinimisedAndHidden) {
    const char* other = std::getenv("ZARVO_BENCH_PROGRAM");
    const char* seconds_text = std::getenv("ZARVO_BENCH_SECONDS");
    const int seconds = seconds_text != nullptr ? std::atoi(seconds_text) : 120;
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
        const auto before = tree_seconds(pid);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::ostringstream split;
        double used = 0;
        for (const auto& [name, after] : tree_seconds(pid)) {
            const auto earlier = before.find(name);
            const double spent = after - (earlier != before.end() ? earlier->second : 0.0);
            used += spent;
            split << "  " << name << " " << spent * 60.0 / seconds << "\n";
        }
        const double per_minute = used * 60.0 / seconds;
        std::cout << phase.name << " (page visibility " << visibility << "): " << per_minute
                  << " CPU s per minute, " << per_minute / 60.0 * 100.0 << " % of one core\n"
                  << split.str() << std::flush;
    }
}

}  // namespace
