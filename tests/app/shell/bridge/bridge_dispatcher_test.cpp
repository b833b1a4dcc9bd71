// The native half of the bridge: reading the injected script's messages (and refusing
// any without the session secret), dispatching by the command table's thread rule, and
// the reply envelope.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <chrono>
#include <thread>

#include "app/shell/bridge/bridge_dispatcher.hpp"
#include "app/shell/bridge/session_secret.hpp"

namespace {

using app::CommandContext;
using app::Reply;
using nlohmann::json;
using shell::BridgeDispatcher;
using shell::PageCall;
using shell::read_page_call;

// The tests hand raw page text to read_page_call, compare reply envelopes as exact strings, and
// drive a BridgeDispatcher over a small command table of their own. The Dispatching fixture's sink
// stores each reply together with the thread it came on. UI rows must have replied by the time
// dispatch returns, while pool rows reply only once the test thread turns the default GLib main
// context in run_loop_until. Pool handlers leave what they saw in the global recorder, which
// outlives each test, so a test that relies on a counter there resets it first.
constexpr std::string_view kSecret = "5f0422a3554589e1189f3c1e74e14b63da4b58e865b4573ec174e25793dd16e6";
const std::string kRefused = "refused: the call did not come from the app's own page";

TEST(PageCalls, AreReadOnlyWithTheSessionSecret) {
    auto call = read_page_call(R"({"secret":")" + std::string(kSecret) +
                                   R"(","command":"detect_running_client_process","args":{"clientId":"codex"}})",
                               kSecret);
    ASSERT_TRUE(call) << call.error();
    EXPECT_EQ(call->command, "detect_running_client_process");
    EXPECT_EQ(call->args, json({{"clientId", "codex"}}));

    // Leaving out args is allowed and reads as an empty object, not as null.
    auto no_args = read_page_call(R"({"secret":")" + std::string(kSecret) + R"(","command":"exit_app"})", kSecret);
    ASSERT_TRUE(no_args);
    EXPECT_EQ(no_args->args, json::object());
}

TEST(PageCalls, WithoutTheSecretOrMalformedAreRefused) {
    // As long as the real secret, so this case can only be refused for its content; the substr
    // case below covers a wrong length.
    const std::string wrong(kSecret.size(), '0');
    // The two messages show the order of the checks. Whatever fails to prove the secret gets
    // kRefused, even text that is not JSON or an array that merely contains the secret. Only a
    // caller with the right secret learns that its command is missing or not a string.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"command":"exit_app"})", kRefused},
        {R"({"secret":")" + wrong + R"(","command":"exit_app"})", kRefused},
        {R"({"secret":")" + std::string(kSecret.substr(1)) + R"(","command":"exit_app"})", kRefused},
        {R"({"secret":42,"command":"exit_app"})", kRefused},
        {"exit_app", kRefused},
        {"", kRefused},
        {R"([")" + std::string(kSecret) + R"("])", kRefused},
        {R"({"secret":")" + std::string(kSecret) + R"("})", "refused: the bridge message is not a valid call"},
        {R"({"secret":")" + std::string(kSecret) + R"(","command":7})", "refused: the bridge message is not a valid call"},
    };
    for (const auto& [text, message] : cases) {
        auto call = read_page_call(text, kSecret);
        ASSERT_FALSE(call) << text;
        EXPECT_EQ(call.error(), message) << text;
    }
    // A run without a secret accepts nothing at all.
    EXPECT_FALSE(read_page_call(R"({"secret":"","command":"exit_app"})", ""));
}

TEST(SessionSecret, IsFreshHexadecimalEachTime) {
    auto first = shell::make_session_secret();
    auto second = shell::make_session_secret();
    ASSERT_TRUE(first && second);
    // 64 hexadecimal digits stand for 32 bytes; the next check also rules out upper-case digits.
    EXPECT_EQ(first->size(), 64u);
    EXPECT_EQ(first->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(*first, *second);
}

TEST(Envelopes, CarryTheValueOrTheMessage) {
    // The envelopes are compared as text, so key order counts: zeta was added first and must come
    // out first, where a sorted object would put alpha ahead.
    Reply record = Reply::object();
    record["zeta"] = 1;
    record["alpha"] = "文本";
    EXPECT_EQ(shell::success_envelope(record), R"({"ok":true,"value":{"zeta":1,"alpha":"文本"}})");
    EXPECT_EQ(shell::success_envelope(nullptr), R"({"ok":true,"value":null})");
    EXPECT_EQ(shell::failure_envelope("写入 a 失败: No space"), R"({"ok":false,"message":"写入 a 失败: No space"})");
    // Bytes from other programs' files that are not UTF-8 never break the reply.
    EXPECT_EQ(shell::failure_envelope("bad \xff byte"), "{\"ok\":false,\"message\":\"bad \xEF\xBF\xBD byte\"}");
}

// A command table of its own, to watch where and in which order rows run.
struct Recorder {
    // A plain value beside the atomics: the worker writes it before returning its reply, and the
    // test reads it only after that reply has arrived.
    std::thread::id task_thread;
    // Starts as true so that finding false afterwards proves the task ran and was given no window.
    std::atomic<bool> task_saw_window{true};
    std::atomic<int> in_flight{0};
    std::atomic<int> most_in_flight{0};
};
// Global because the row handlers capture nothing and reach it by name.
Recorder recorder;

const std::vector<app::CommandRow>& fake_table() {
    // Built once on first use and never changed afterwards, so the row pointers that find_fake
    // gives to the dispatcher stay valid until the program ends.
    static const std::vector<app::CommandRow> rows = [] {
        std::vector<app::CommandRow> table;
        table.push_back({"echo", {{"value", app::ArgKind::RequiredText}}, app::RunsOn::UiThread,
                         [](const app::Arguments& args, CommandContext&) -> std::expected<Reply, std::string> {
                             return Reply(args.text("value"));
                         }});
        table.push_back({"fail", {}, app::RunsOn::UiThread,
                         [](const app::Arguments&, CommandContext&) -> std::expected<Reply, std::string> {
                             return std::unexpected("未找到安装包");
                         }});
        table.push_back({"has_window", {}, app::RunsOn::UiThread,
                         [](const app::Arguments&, CommandContext& context) -> std::expected<Reply, std::string> {
                             return Reply(context.window != nullptr);
                         }});
        table.push_back({"slow_task", {{"value", app::ArgKind::RequiredText}}, app::RunsOn::TaskPool,
                         [](const app::Arguments& args, CommandContext& context) -> std::expected<Reply, std::string> {
                             recorder.task_thread = std::this_thread::get_id();
                             recorder.task_saw_window = context.window != nullptr;
                             // Keeps the task running long enough for the test to see that
                             // dispatch has returned without a reply, and to send a second call in
                             // the meantime.
                             std::this_thread::sleep_for(std::chrono::milliseconds(300));
                             return Reply(args.text("value"));
                         }});
        // Waits (a bounded time) for a second task to be running beside it.
        table.push_back({"paired_task", {{"value", app::ArgKind::RequiredText}}, app::RunsOn::TaskPool,
                         [](const app::Arguments& args, CommandContext&) -> std::expected<Reply, std::string> {
                             const int now = ++recorder.in_flight;
                             if (now > recorder.most_in_flight) recorder.most_in_flight = now;
                             // Without a deadline, a pool that ran its tasks one at a time would
                             // leave the first one waiting forever instead of failing the test.
                             const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                             // Waits on the peak rather than on in_flight, which drops again as
                             // soon as the other task leaves and could be missed during a sleep.
                             while (recorder.most_in_flight < 2 && std::chrono::steady_clock::now() < deadline) {
                                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
                             }
                             --recorder.in_flight;
                             return Reply(args.text("value"));
                         }});
        return table;
    }();
    return rows;
}

// The match is exact, including case. A null result is what the dispatcher turns into "command
// Echo not found" for the name Echo.
const app::CommandRow* find_fake(std::string_view name) {
    for (const auto& row : fake_table()) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

// Does nothing and reports success. The tests need only its address, to tell whether a handler was
// given a window or null.
class NoWindow : public app::WindowControl {
public:
    std::expected<void, std::string> minimize() override { return {}; }
    std::expected<void, std::string> toggle_maximize() override { return {}; }
    std::expected<void, std::string> hide() override { return {}; }
    std::expected<void, std::string> start_drag() override { return {}; }
    void request_exit() override {}
};

// Holds a dispatcher wired to the fake table, a window and a real pool. The delivered list has no
// lock, because replies are expected on the test's own thread, which the tests check through the
// recorded thread ids.
class Dispatching : public ::testing::Test {
protected:
    // Replies in arrival order, with the thread each was delivered on.
    struct Delivered {
        std::string envelope;
        std::thread::id thread;
    };
    shell::ReplySink sink() {
        return [this](const std::string& envelope) { delivered.push_back({envelope, std::this_thread::get_id()}); };
    }
    // Turns the default main context without blocking, so a reply that never comes ends at the
    // deadline and not in a hang. It returns silently either way; callers must check the size of
    // delivered before indexing it.
    void run_loop_until(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (delivered.size() < count && std::chrono::steady_clock::now() < deadline) {
            g_main_context_iteration(nullptr, FALSE);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    NoWindow window;
    // Two workers are the minimum for paired_task, whose handlers wait for each other.
    shell::TaskPool pool{2};
    BridgeDispatcher dispatcher{find_fake, &window, pool};
    std::vector<Delivered> delivered;
};

TEST_F(Dispatching, UiRowsAnswerAtOnceOnTheCallingThread) {
    // Unknown extra keys are ignored, while a missing key, a value of the wrong type and args that
    // are not an object each have their own message. An error returned by the handler passes
    // through unchanged.
    const std::vector<std::pair<PageCall, std::string>> cases{
        {{"echo", {{"value", "你好"}}}, R"({"ok":true,"value":"你好"})"},
        {{"echo", {{"value", "x"}, {"extra", 1}}}, R"({"ok":true,"value":"x"})"},
        {{"echo", json::object()},
         R"({"ok":false,"message":"invalid args `value` for command `echo`: missing required key"})"},
        {{"echo", {{"value", 5}}},
         R"({"ok":false,"message":"invalid args `value` for command `echo`: expected a string, found number"})"},
        {{"echo", json::array()},
         R"({"ok":false,"message":"invalid args for command `echo`: expected a JSON object"})"},
        {{"fail", json::object()}, R"({"ok":false,"message":"未找到安装包"})"},
        {{"Echo", {{"value", "x"}}}, R"({"ok":false,"message":"command Echo not found"})"},
        {{"has_window", json::object()}, R"({"ok":true,"value":true})"},
    };
    for (const auto& [call, envelope] : cases) {
        // Cleared for each case so that a size of one means this very call replied, before
        // dispatch returned and without the loop being turned.
        delivered.clear();
        dispatcher.dispatch(call, sink());
        ASSERT_EQ(delivered.size(), 1u) << call.command;
        EXPECT_EQ(delivered[0].envelope, envelope);
        EXPECT_EQ(delivered[0].thread, std::this_thread::get_id());
    }
}

TEST_F(Dispatching, TaskRowsRunOnThePoolAndReplyOnTheUiThreadLater) {
    dispatcher.dispatch({"slow_task", {{"value", "downloaded"}}}, sink());
    EXPECT_TRUE(delivered.empty());  // returned at once, the task still runs
    // The UI row overtakes the running task, so replies arrive in order of completion, not of
    // calling; the page cannot match them by position.
    dispatcher.dispatch({"echo", {{"value", "later call"}}}, sink());
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].envelope, R"({"ok":true,"value":"later call"})");

    run_loop_until(2);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1].envelope, R"({"ok":true,"value":"downloaded"})");
    EXPECT_EQ(delivered[1].thread, std::this_thread::get_id());
    EXPECT_NE(recorder.task_thread, std::this_thread::get_id());
    EXPECT_FALSE(recorder.task_saw_window);  // the window is never touched off the UI thread
    EXPECT_FALSE(pool.busy());
}

TEST_F(Dispatching, TaskRowsWithBadArgumentsAreRejectedThroughThePoolToo) {
    dispatcher.dispatch({"slow_task", {{"value", false}}}, sink());
    run_loop_until(1);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].envelope,
              R"({"ok":false,"message":"invalid args `value` for command `slow_task`: expected a string, found boolean"})");
}

TEST_F(Dispatching, SeveralTasksRunSideBySide) {
    // A peak of 2 left in the recorder would let both tasks leave their wait at once and make the
    // last check pass without any overlap.
    recorder.most_in_flight = 0;
    dispatcher.dispatch({"paired_task", {{"value", "a"}}}, sink());
    dispatcher.dispatch({"paired_task", {{"value", "b"}}}, sink());
    run_loop_until(2);
    ASSERT_EQ(delivered.size(), 2u);
    // Either task may finish first, so the replies are compared as a set.
    std::set<std::string> envelopes{delivered[0].envelope, delivered[1].envelope};
    EXPECT_EQ(envelopes, (std::set<std::string>{R"({"ok":true,"value":"a"})", R"({"ok":true,"value":"b"})"}));
    // Two workers: the second task did not wait for the first one to end.
    EXPECT_EQ(recorder.most_in_flight, 2);
}

}  // namespace
