// The bridge under load, from the real page: a thousand task-pool commands (skill checks,
// process lookups, cancellations, and downloads that block pool workers) and a thousand UI
// commands (the tray's status line, argument errors) fired at once all settle with their
// own answers, a UI command still gets through while the tasks run, the program's thread
// count stays bounded and its memory comes back once everything has settled. The program
// reads the desktop's own (empty) process table, so no process of the machine changes an
// answer.
//
// The figures (UI round trips, threads, memory) are printed for the record; timings are
// not asserted, a loaded shared machine would make them flaky.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tests/desktop/support/desktop_app_test.hpp"
#include "tests/desktop/support/loopback_site.hpp"

namespace {

using namespace shell_testing;

constexpr int kTaskCalls = 1000;
constexpr int kUiCalls = 1000;
// Each download spawns curl and checks a signature: a few of those keep workers busy
// without making the test take minutes.
constexpr int kDownloadEvery = 20;
// Workers the pool may start, plus what GLib/WebKit may add on their own meanwhile.
constexpr long kThreadHeadroom = 8;
constexpr long kMemoryHeadroomKib = 5 * 1024;

long thread_count(pid_t pid) {
    std::error_code error;
    long count = 0;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error);
         !error && it != fs::directory_iterator(); it.increment(error)) {
        ++count;
    }
    return count;
}

// VmRSS of the process in KiB, or -1 when it cannot be read.
long resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return -1;
}

// Fires `calls` through the bridge at once and, while they are in flight, times one UI
// command after another. Results land in window.__load; the test polls it.
constexpr const char* kFireScript = R"JS(
    const [calls, ping] = arguments;
    const bridge = window.__ZARVO_BRIDGE__;
    const settle = (promise) => promise.then(
      (value) => ({ resolved: value === undefined ? null : value }),
      (error) => ({ rejected: error, type: typeof error }));
    const load = { results: new Array(calls.length), settled: 0, tasksOpen: 0, pings: [], pingAnswers: [], pingsDone: false };
    window.__load = load;
    calls.forEach(([, , isTask]) => { if (isTask) load.tasksOpen++; });
    // Fired once this script's answer is on its way: the UI commands keep the UI thread busy
    // for a while, and WebDriver's answer passes through it too.
    const start = 500;
    setTimeout(() => calls.forEach(([name, args, isTask], index) => {
      settle(bridge.invoke(name, args)).then((outcome) => {
        load.results[index] = outcome;
        load.settled++;
        if (isTask) load.tasksOpen--;
      });
    }), start);
    setTimeout(async () => {
      while (load.tasksOpen > 0) {
        const started = performance.now();
        load.pingAnswers.push(await settle(bridge.invoke(ping[0], ping[1])));
        load.pings.push(performance.now() - started);
      }
      load.pingsDone = true;
    }, start);
    return calls.length;
)JS";

struct Call {
    std::string command;
    Json args;
    bool task;
    Json expected;  // the whole settled outcome; for a download, checked by its own rule
};

class DesktopBridgeLoad : public DesktopAppTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(start_app());
        // One client with the image skill installed and one without, so the status calls
        // have two different right answers.
        fs::create_directories(session->home() / ".codex" / "skills" / "ai-image-generator");
        fs::create_directories(session->home() / "Downloads");
    }

    // A download of an unsigned image from the loopback site: fetched by a pool worker,
    // then refused because it carries no signature, naming its own file.
    Call download(int index) {
        const std::string name = "load-" + std::to_string(index) + ".dmg";
        return {"download_and_run_installer",
                {{"downloadUrl", site.url("/" + name)}, {"fileName", name}},
                true,
                (session->home() / "Downloads" / name).string()};
    }

    static Json rejected(const std::string& key, const std::string& command) {
        return {{"rejected", "invalid args `" + key + "` for command `" + command + "`: missing required key"},
                {"type", "string"}};
    }

    // Quick task-pool commands with answers of their own: a cancellation of a download that
    // never started, the two skill states, a process lookup and an argument error.
    static Call pool_call(int index) {
        const std::vector<Call> kinds{
            {"cancel_installer_download", {{"downloadId", "load-" + std::to_string(index)}}, true,
             {{"resolved", nullptr}}},
            {"check_image_skill_status", {{"clientId", "codex"}}, true, {{"resolved", true}}},
            {"check_image_skill_status", {{"clientId", "opencode"}}, true, {{"resolved", false}}},
            {"detect_running_client_process", {{"clientId", "codex"}}, true, {{"resolved", nullptr}}},
            {"detect_running_client_process", Json::object(), true, rejected("clientId", "detect_running_client_process")},
        };
        return kinds[static_cast<size_t>(index) % kinds.size()];
    }

    // UI-thread commands: the tray's status line, and argument errors that name their own
    // command and key (a picker without a client name never opens).
    static std::vector<Call> ui_calls(int count) {
        const std::vector<Call> kinds{
            {"set_tray_status", {{"tooltip", "Zarvo AI · load"}}, false, {{"resolved", nullptr}}},
            {"show_notification", {{"title", "t"}, {"body", "b"}}, false, rejected("id", "show_notification")},
            {"pick_client_executable", Json::object(), false, rejected("clientName", "pick_client_executable")},
        };
        std::vector<Call> calls;
        for (int i = 0; i < count; ++i) calls.push_back(kinds[static_cast<size_t>(i) % kinds.size()]);
        return calls;
    }

    // Fires the calls (tasks and UI commands interleaved) and waits until all have
    // settled, sampling the thread count; answers the page's record of the run.
    Json run_load(const std::vector<Call>& calls, long& peak_threads) {
        Json wire = Json::array();
        for (const auto& call : calls) wire.push_back(Json::array({call.command, call.args, call.task}));
        // A cheap UI command, so its round trip is the wait for the UI thread.
        const Json ping = Json::array({"set_tray_status", Json::object()});
        auto fired = app->page().execute(kFireScript, Json::array({wire, ping}));
        EXPECT_TRUE(fired) << (fired ? "" : fired.error());
        if (!fired) return nullptr;

        Json load;
        const bool settled = wait_until(
            [&] {
                peak_threads = std::max(peak_threads, thread_count(app->process().pid()));
                auto state = app->page().execute("return [window.__load.settled, window.__load.pingsDone];");
                return state && (*state)[0] == calls.size() && (*state)[1] == true;
            },
            240s);
        EXPECT_TRUE(settled) << "not every call settled";
        auto record = app->page().execute("return window.__load;");
        EXPECT_TRUE(record) << (record ? "" : record.error());
        return record ? *record : Json(nullptr);
    }

    void expect_answers(const std::vector<Call>& calls, const Json& results) {
        ASSERT_EQ(results.size(), calls.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            const auto& call = calls[i];
            const auto& outcome = results[i];
            if (call.command == "download_and_run_installer") {
                // Refused as unverified, and the message names this call's own file.
                const auto path = call.expected.get<std::string>();
                ASSERT_TRUE(outcome.contains("rejected") && outcome["rejected"].is_string()) << i << ": " << outcome;
                EXPECT_NE(outcome["rejected"].get<std::string>().find(path), std::string::npos) << i << ": " << outcome;
            } else {
                EXPECT_EQ(outcome, call.expected) << i << " " << call.command << " " << call.args;
            }
        }
    }

    LoopbackSite site;
};

TEST_F(DesktopBridgeLoad, ThousandsOfConcurrentCallsSettleWithTheirOwnAnswers) {
    const pid_t pid = app->process().pid();

    // A small round first, so what the program sets up once (pool workers, the private
    // installer folder, allocator arenas) is in place before the baseline is taken.
    std::vector<Call> warm_up;
    for (int i = 0; i < 8; ++i) warm_up.push_back(download(kTaskCalls + i));
    for (auto& call : ui_calls(8)) warm_up.push_back(call);
    long ignored = 0;
    const Json warm = run_load(warm_up, ignored);
    ASSERT_FALSE(warm.is_null());
    ASSERT_NO_FATAL_FAILURE(expect_answers(warm_up, warm["results"]));

    std::this_thread::sleep_for(1s);
    const long threads_before = thread_count(pid);
    const long memory_before = resident_kib(pid);
    ASSERT_GT(memory_before, 0);

    std::vector<Call> calls;
    const auto ui = ui_calls(kUiCalls);
    for (int i = 0; i < kTaskCalls; ++i) {
        calls.push_back(i % kDownloadEvery == 0 ? download(i) : pool_call(i));
        calls.push_back(ui[static_cast<size_t>(i) % ui.size()]);
    }
    long peak_threads = threads_before;
    const Json load = run_load(calls, peak_threads);
    ASSERT_FALSE(load.is_null());
    ASSERT_NO_FATAL_FAILURE(expect_answers(calls, load["results"]));

    // Every UI command sent while the tasks ran was answered, and rightly.
    const auto& pings = load["pings"];
    ASSERT_FALSE(pings.empty());
    for (const auto& answer : load["pingAnswers"]) EXPECT_EQ(answer, (Json{{"resolved", nullptr}}));

    EXPECT_LE(peak_threads, threads_before + kThreadHeadroom)
        << "threads grew from " << threads_before << " to " << peak_threads;

    // Memory comes back once the replies are gone (allowing the allocator a moment).
    long memory_after = resident_kib(pid);
    wait_until(
        [&] {
            memory_after = resident_kib(pid);
            return memory_after <= memory_before + kMemoryHeadroomKib;
        },
        10s);
    EXPECT_LE(memory_after, memory_before + kMemoryHeadroomKib)
        << "resident memory " << memory_before << " KiB before, " << memory_after << " KiB after";

    // The first UI round trip waits behind the UI commands queued before it; the rest
    // show how the window answers while only pool tasks are in flight.
    std::vector<double> all, later;
    for (size_t i = 0; i < pings.size(); ++i) (i == 0 ? all : later).push_back(pings[i].get<double>());
    all.insert(all.end(), later.begin(), later.end());
    std::sort(all.begin(), all.end());
    std::sort(later.begin(), later.end());
    std::ostringstream figures;
    figures << "load figures: " << calls.size() << " calls; UI round trips while they ran n=" << all.size()
            << " median " << all[all.size() / 2] << " ms; first UI round trip " << pings[0].get<double>()
            << " ms (behind " << kUiCalls << " queued UI commands)";
    if (!later.empty()) {
        figures << "; later UI round trips n=" << later.size() << " median " << later[later.size() / 2] << " ms, max "
                << later.back() << " ms";
    }
    figures << "; threads " << threads_before << " -> peak " << peak_threads << "; VmRSS " << memory_before
            << " KiB -> " << memory_after << " KiB";
    std::cout << figures.str() << std::endl;
    RecordProperty("figures", figures.str());
}

}  // namespace
