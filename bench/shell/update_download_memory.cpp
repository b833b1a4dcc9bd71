// Memory of the desktop program while it downloads a large installer through its update
// dialog: the idle figure once the dialog is up, then the peak while the download runs, as
// the PSS summed over the program and every process under it (the web view's processes
// included), sampled every 100 ms. Also the time the download took, against curl fetching
// the same file from the same server in the same run (before and after). Run by hand:
//   build/bench/update_download_memory [--every=MS] [size in bytes, default 157286400]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/desktop/support/app_under_test.hpp"
#include "tests/desktop/support/stand_in_service.hpp"

namespace {

using namespace shell_testing;

std::map<int, int> parents() {
    std::map<int, int> parent_of;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // The command name may hold spaces: the fields after it start after the last ')'.
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        char state = 0;
        int ppid = 0;
        rest >> state >> ppid;
        parent_of[std::stoi(name)] = ppid;
    }
    return parent_of;
}

long pss_kib(int pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string header;
    std::getline(rollup, header);  // the address range line of the rollup
    for (std::string key; rollup >> key;) {
        long value = 0;
        rollup >> value;
        if (key == "Pss:") return value;
        rollup.ignore(256, '\n');
    }
    return 0;
}

std::string command_name(int pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// PSS of the program and every process under it, by command name (the program, its web
// view's web and network processes), and in total.
struct TreeMemory {
    std::map<std::string, long> by_name_kib;
    long total_kib = 0;
};

TreeMemory tree_pss(int root) {
    const auto parent_of = parents();
    std::vector<int> tree{root};
    for (size_t at = 0; at < tree.size(); ++at) {
        for (const auto& [pid, ppid] : parent_of) {
            if (ppid == tree[at]) tree.push_back(pid);
        }
    }
    TreeMemory memory;
    for (int pid : tree) {
        const long pss = pss_kib(pid);
        memory.by_name_kib[command_name(pid)] += pss;
        memory.total_kib += pss;
    }
    return memory;
}

void keep_peaks(TreeMemory& peak, const TreeMemory& sample) {
    peak.total_kib = std::max(peak.total_kib, sample.total_kib);
    for (const auto& [name, kib] : sample.by_name_kib) peak.by_name_kib[name] = std::max(peak.by_name_kib[name], kib);
}

// Downloads the installer with curl to a file, as the yardstick for the program's own
// download; answers the seconds it took.
double curl_seconds(const std::string& url, const fs::path& into) {
    const auto started = std::chrono::steady_clock::now();
    const auto result = testing_support::run_program({"/usr/bin/curl", "-sS", "--fail", "-o", into.string(), url});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (result.exit_status != 0) std::printf("curl failed: %s\n", result.err.c_str());
    std::error_code ignored;
    fs::remove(into, ignored);
    return seconds;
}

// The core's own download of the installer through the bridge, timed in the page from the
// call to its answer; the download is then dropped. Answers the seconds, or none.
std::optional<double> core_seconds(WebDriverSession& page, const std::string& url, int round) {
    auto timed = page.execute_async(R"JS(
        const [url, id] = arguments;
        const done = arguments[arguments.length - 1];
        const bridge = window.__ZARVO_BRIDGE__;
        const started = performance.now();
        bridge.invoke('download_installer', { downloadId: id, downloadUrl: url, fileName: 'bench.AppImage' })
          .then((size) => {
            const ms = performance.now() - started;
            return bridge.invoke('cancel_installer_download', { downloadId: id }).then(() => done(size > 0 ? ms : 'nothing saved'));
          },
                (error) => done(String(error)));
    )JS", Json::array({url, "bench-" + std::to_string(round)}));
    if (!timed || !timed->is_number()) {
        std::printf("core download failed: %s\n", timed ? timed->dump().c_str() : timed.error().c_str());
        return std::nullopt;
    }
    return timed->get<double>() / 1000.0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // [--every=MS] [size]: --every sets the memory sampling interval (reading a process's
    // memory map briefly holds its address-space lock, so sampling slows the program it
    // samples a little).
    auto every = 100ms;
    std::string size = "157286400";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--every=")) every = std::chrono::milliseconds(std::stoi(arg.substr(8)));
        else size = arg;
    }
    auto service = StandInService::start({"--installer-size", size});
    if (!service) return std::fprintf(stderr, "%s\n", service.error().c_str()), 1;
    auto session = DesktopSession::start({.extra_env = {{"ZARVO_INSTALLER_PUBLIC_KEY", (*service)->installer_key()}}});
    if (!session) return std::fprintf(stderr, "%s\n", session.error().c_str()), 1;
    fs::create_directories((*session)->home() / "Downloads");
    auto app = AppUnderTest::start(**session, {"--api-origin", (*service)->origin()});
    if (!app) return std::fprintf(stderr, "%s\n", app.error().c_str()), 1;
    auto& page = (*app)->page();
    const bool offered = wait_until(
        [&] {
            auto found = page.execute("return !!document.querySelector('[data-testid=update-now]');");
            return found && *found == true;
        },
        60s);
    if (!offered) return std::fprintf(stderr, "no update dialog\n"), 1;
    const std::string url = (*service)->origin() + "/downloads/Zarvo-AI-1.0.27-x86_64.AppImage";
    const fs::path curl_file = (*session)->dir() / "curl-download";
    // Throughput: curl and the core in turns, five rounds each, after one curl that lets
    // the stand-in make and sign its image.
    (void)curl_seconds(url, curl_file);
    std::vector<double> curl_runs, core_runs;
    for (int round = 0; round < 5; ++round) {
        curl_runs.push_back(curl_seconds(url, curl_file));
        if (auto core = core_seconds(page, url, round)) core_runs.push_back(*core);
    }
    std::this_thread::sleep_for(3s);
    TreeMemory idle;
    for (int i = 0; i < 10; ++i) {
        keep_peaks(idle, tree_pss((*app)->process().pid()));
        std::this_thread::sleep_for(100ms);
    }

    auto button = page.find_element("[data-testid=update-now]");
    if (!button || !page.click(*button)) return std::fprintf(stderr, "cannot press the button\n"), 1;
    const auto started = std::chrono::steady_clock::now();
    TreeMemory peak = idle;
    std::optional<double> received_after;  // the dialog reports the download complete
    while ((*app)->process().running()) {
        keep_peaks(peak, tree_pss((*app)->process().pid()));
        if (!received_after) {
            auto done = page.execute("return !!document.querySelector('[data-testid=update-completed]');");
            if (done && *done == true) received_after = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        }
        std::this_thread::sleep_for(every);
        if (std::chrono::steady_clock::now() - started > 600s) break;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if ((*app)->process().running()) {
        // The program should have ended after starting the installer: show where it stopped.
        auto shown = page.execute("const d = document.querySelector('[data-testid=update-dialog]'); return d ? d.innerText : 'no dialog';");
        std::printf("the program is still running; the dialog shows: %s\n", shown ? shown->dump().c_str() : shown.error().c_str());
    }
    (*app)->detach();
    const double mib = std::stod(size) / 1048576.0;
    std::printf("installer %.1f MiB: download, check and start took %.1f s (%.1f MiB/s)\n", mib, seconds, mib / seconds);
    if (received_after) {
        std::printf("  all bytes saved after %.1f s (%.1f MiB/s); check, start and exit %.1f s\n", *received_after,
                    mib / *received_after, seconds - *received_after);
    }
    const double curl_median = median(curl_runs);
    const double core_median = median(core_runs);
    std::printf("curl to a file: median %.3f s (%.0f MiB/s); the core through the bridge: median %.3f s (%.0f MiB/s), %zu of 5 runs\n",
                curl_median, mib / curl_median, core_median, mib / core_median, core_runs.size());
    if (!core_runs.empty()) std::printf("core throughput against curl: %.0f %%\n", 100.0 * curl_median / core_median);
    const auto as_mib = [](long kib) { return static_cast<double>(kib) / 1024.0; };
    std::printf("PSS idle %.1f MiB, peak %.1f MiB, peak - idle %.1f MiB\n", as_mib(idle.total_kib),
                as_mib(peak.total_kib), as_mib(peak.total_kib - idle.total_kib));
    for (const auto& [name, kib] : peak.by_name_kib) {
        std::printf("  %-22s idle %.1f MiB, peak %.1f MiB\n", name.c_str(), as_mib(idle.by_name_kib[name]), as_mib(kib));
    }
    std::printf("image in Downloads: %s\n",
                fs::exists((*session)->home() / "Downloads" / "Zarvo-AI-1.0.27-x86_64.AppImage") ? "yes" : "no");
    return 0;
}
