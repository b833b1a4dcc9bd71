// Memory of the desktop program while it downloads a large installer through its update
// dialog: the idle figure once the dialog is up, then the peak while the download runs, as
// the PSS summed over the program and every process under it (the web view's processes
// included), sampled every 100 ms. Also the time the download took. Run by hand:
//   build/bench/update_download_memory [size in bytes, default 157286400]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app_under_test.hpp"
#include "stand_in_service.hpp"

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

long tree_pss_kib(int root) {
    const auto parent_of = parents();
    std::vector<int> tree{root};
    for (size_t at = 0; at < tree.size(); ++at) {
        for (const auto& [pid, ppid] : parent_of) {
            if (ppid == tree[at]) tree.push_back(pid);
        }
    }
    long total = 0;
    for (int pid : tree) total += pss_kib(pid);
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string size = argc > 1 ? argv[1] : "157286400";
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
    std::this_thread::sleep_for(3s);
    long idle = 0;
    for (int i = 0; i < 10; ++i) {
        idle = std::max(idle, tree_pss_kib((*app)->process().pid()));
        std::this_thread::sleep_for(100ms);
    }

    auto button = page.find_element("[data-testid=update-now]");
    if (!button || !page.click(*button)) return std::fprintf(stderr, "cannot press the button\n"), 1;
    const auto started = std::chrono::steady_clock::now();
    long peak = idle;
    while ((*app)->process().running()) {
        peak = std::max(peak, tree_pss_kib((*app)->process().pid()));
        std::this_thread::sleep_for(100ms);
        if (std::chrono::steady_clock::now() - started > 600s) break;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    (*app)->detach();
    const double mib = std::stod(size) / 1048576.0;
    std::printf("installer %.1f MiB: download, check and start took %.1f s (%.1f MiB/s)\n", mib, seconds, mib / seconds);
    const auto as_mib = [](long kib) { return static_cast<double>(kib) / 1024.0; };
    std::printf("PSS idle %.1f MiB, peak %.1f MiB, peak - idle %.1f MiB\n", as_mib(idle), as_mib(peak),
                as_mib(peak - idle));
    std::printf("image in Downloads: %s\n",
                fs::exists((*session)->home() / "Downloads" / "Zarvo-AI-1.0.27-x86_64.AppImage") ? "yes" : "no");
    return 0;
}
