// Memory of the desktop program while it downloads a large installer through its update
// dialog: the idle figure once the dialog is up, then the peak while the download runs, as
// the PSS summed over the program and every process under it (the web view's processes
// included), sampled every 100 ms. Also the time the download took. Run by hand:
//   build/bench/update_download_memory [--parts] [--every=MS] [size in bytes, default 157286400]
// With --parts it first measures the parts of a download alone: the network read, the
// bridge handing over Base64 pieces (the text command), and the raw upload road.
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

// Runs `script` (an async function body) in the page without WebDriver's script time-out:
// its result lands in a global that is polled. Answers the result, or null after `limit`.
Json run_in_page(WebDriverSession& page, const std::string& script, const Json& args, std::chrono::seconds limit) {
    auto started = page.execute("window.__benchResult = undefined; (async (...args) => {" + script +
                                    "})(...arguments).then((r) => { window.__benchResult = r; }, (e) => { window.__benchResult = { error: String(e) }; }); return true;",
                                args);
    if (!started) return nullptr;
    Json result;
    wait_until(
        [&] {
            auto value = page.execute("return window.__benchResult === undefined ? null : window.__benchResult;");
            if (value && !value->is_null()) result = *value;
            return !result.is_null();
        },
        limit);
    return result;
}

// Where a download's time goes, each part alone: reading the installer from the network
// without keeping it, and handing 1 MiB pieces (already encoded) through the bridge.
void measure_parts(WebDriverSession& page, const std::string& url) {
    const Json network = run_in_page(page, R"JS(
        const [url] = args;
        const started = performance.now();
        const reader = (await fetch(url)).body.getReader();
        let bytes = 0, chunks = 0;
        for (;;) { const { done, value } = await reader.read(); if (done) break; bytes += value.length; chunks += 1; }
        return { ms: performance.now() - started, bytes, chunks };
    )JS", Json::array({url}), 600s);
    if (network.contains("ms")) {
        const double mib = network["bytes"].get<double>() / 1048576.0;
        std::printf("network alone: %.1f MiB in %.0f ms (%.1f MiB/s), %d chunks of %.0f KiB on average\n", mib,
                    network["ms"].get<double>(), mib / (network["ms"].get<double>() / 1000.0), network["chunks"].get<int>(),
                    mib * 1024.0 / network["chunks"].get<double>());
    } else {
        std::printf("network alone: %s\n", network.dump().c_str());
    }
    const Json bridge = run_in_page(page, R"JS(
        const piece = new Uint8Array(1 << 20);
        for (let at = 0; at < piece.length; at += 65536) crypto.getRandomValues(piece.subarray(at, at + 65536));
        const encodedAt = performance.now();
        const encoded = await new Promise((resolve) => {
          const reader = new FileReader();
          reader.onload = () => resolve(String(reader.result).slice(String(reader.result).indexOf(',') + 1));
          reader.readAsDataURL(new Blob([piece]));
        });
        const encodeMs = performance.now() - encodedAt;
        const sliceAt = performance.now();
        let binary = '';
        for (let at = 0; at < piece.length; at += 32768) binary += String.fromCharCode(...piece.subarray(at, at + 32768));
        const sliced = btoa(binary);
        const sliceMs = performance.now() - sliceAt;
        if (sliced !== encoded) throw new Error('the two encodings differ');
        const started = performance.now();
        for (let i = 0; i < 16; i += 1) {
          await window.__ZARVO_BRIDGE__.invoke('append_installer_chunk', { downloadId: 'bench-parts', fileName: 'bench-parts.AppImage', chunkBase64: encoded });
        }
        const ms = (performance.now() - started) / 16;
        await window.__ZARVO_BRIDGE__.invoke('cancel_installer_download', { downloadId: 'bench-parts' });
        return { ms, encodeMs, sliceMs };
    )JS", Json::array(), 600s);
    // The same road without the dialog: read, gather 1 MiB, encode, hand over, in turn.
    const Json road = run_in_page(page, R"JS(
        const [url] = args;
        const encode = (bytes) => new Promise((resolve) => {
          const reader = new FileReader();
          reader.onload = () => resolve(String(reader.result).slice(String(reader.result).indexOf(',') + 1));
          reader.readAsDataURL(new Blob([bytes]));
        });
        const started = performance.now();
        const reader = (await fetch(url)).body.getReader();
        let pending = [], size = 0, bytes = 0, encodeMs = 0, sendMs = 0;
        const send = async () => {
          const piece = new Uint8Array(size);
          let at = 0;
          for (const chunk of pending) { piece.set(chunk, at); at += chunk.length; }
          pending = []; size = 0;
          let mark = performance.now();
          const chunkBase64 = await encode(piece);
          encodeMs += performance.now() - mark;
          mark = performance.now();
          await window.__ZARVO_BRIDGE__.invoke('append_installer_chunk', { downloadId: 'bench-road', fileName: 'bench-road.AppImage', chunkBase64 });
          sendMs += performance.now() - mark;
        };
        for (;;) {
          const { done, value } = await reader.read();
          if (done) break;
          pending.push(value); size += value.length; bytes += value.length;
          if (size >= 1 << 20) await send();
        }
        if (size > 0) await send();
        await window.__ZARVO_BRIDGE__.invoke('cancel_installer_download', { downloadId: 'bench-road' });
        return { ms: performance.now() - started, bytes, encodeMs, sendMs };
    )JS", Json::array({url}), 600s);
    if (road.contains("ms")) {
        const double mib = road["bytes"].get<double>() / 1048576.0;
        std::printf("the road without the dialog: %.1f MiB/s (encoding %.0f ms, handing over %.0f ms, the rest %.0f ms)\n",
                    mib / (road["ms"].get<double>() / 1000.0), road["encodeMs"].get<double>(), road["sendMs"].get<double>(),
                    road["ms"].get<double>() - road["encodeMs"].get<double>() - road["sendMs"].get<double>());
    } else {
        std::printf("the road without the dialog: %s\n", road.dump().c_str());
    }
    // The raw road the dialog takes: the same pieces as bytes on the upload road, no text.
    const Json raw = run_in_page(page, R"JS(
        const [url] = args;
        const send = window.__ZARVO_BRIDGE__.sendInstallerPiece;
        const piece = new Uint8Array(1 << 20);
        let started = performance.now();
        for (let i = 0; i < 16; i += 1) await send('bench-raw', 'bench-raw.AppImage', piece);
        const pieceMs = (performance.now() - started) / 16;
        await window.__ZARVO_BRIDGE__.invoke('cancel_installer_download', { downloadId: 'bench-raw' });
        started = performance.now();
        const reader = (await fetch(url)).body.getReader();
        let pending = [], size = 0, bytes = 0, sendMs = 0;
        const flush = async () => {
          const whole = new Uint8Array(size);
          let at = 0;
          for (const chunk of pending) { whole.set(chunk, at); at += chunk.length; }
          pending = []; size = 0;
          const mark = performance.now();
          await send('bench-raw-road', 'bench-raw-road.AppImage', whole);
          sendMs += performance.now() - mark;
        };
        for (;;) {
          const { done, value } = await reader.read();
          if (done) break;
          pending.push(value); size += value.length; bytes += value.length;
          if (size >= 1 << 20) await flush();
        }
        if (size > 0) await flush();
        await window.__ZARVO_BRIDGE__.invoke('cancel_installer_download', { downloadId: 'bench-raw-road' });
        return { pieceMs, ms: performance.now() - started, bytes, sendMs };
    )JS", Json::array({url}), 600s);
    if (raw.contains("ms")) {
        const double mib = raw["bytes"].get<double>() / 1048576.0;
        std::printf("raw upload alone: %.1f ms per 1 MiB piece (%.1f MiB/s)\n", raw["pieceMs"].get<double>(),
                    1000.0 / raw["pieceMs"].get<double>());
        std::printf("the raw road without the dialog: %.1f MiB/s (handing over %.0f ms, the rest %.0f ms)\n",
                    mib / (raw["ms"].get<double>() / 1000.0), raw["sendMs"].get<double>(),
                    raw["ms"].get<double>() - raw["sendMs"].get<double>());
    } else {
        std::printf("the raw road: %s\n", raw.dump().c_str());
    }
    if (bridge.contains("ms")) {
        std::printf("bridge alone: %.1f ms per 1 MiB piece (%.1f MiB/s)\n", bridge["ms"].get<double>(), 1000.0 / bridge["ms"].get<double>());
        std::printf("encoding one piece: %.1f ms with a data URL, %.1f ms with String.fromCharCode slices and btoa\n",
                    bridge["encodeMs"].get<double>(), bridge["sliceMs"].get<double>());
    } else {
        std::printf("bridge alone: %s\n", bridge.dump().c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // [--parts] [--every=MS] [size]: --parts first measures the download's parts alone;
    // --every sets the memory sampling interval (reading a process's memory map briefly
    // holds its address-space lock, so sampling slows the program it samples a little).
    bool parts = false;
    auto every = 100ms;
    std::string size = "157286400";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--parts") parts = true;
        else if (arg.starts_with("--every=")) every = std::chrono::milliseconds(std::stoi(arg.substr(8)));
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
    if (parts) measure_parts(page, (*service)->origin() + "/downloads/Zarvo-AI-1.0.27-x86_64.AppImage");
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
        std::printf("  all bytes handed over after %.1f s (%.1f MiB/s); check, start and exit %.1f s\n", *received_after,
                    mib / *received_after, seconds - *received_after);
    }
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
