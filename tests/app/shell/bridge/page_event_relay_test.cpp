// Events of commands reach the page on the UI thread, in the order they were sent, from
// whichever thread sent them; once the page is gone (or the relay with it) they are dropped.
#include <gtest/gtest.h>

#include <thread>

#include "app/shell/bridge/page_event_relay.hpp"

namespace {

using shell::PageEventRelay;

struct Delivered {
    std::vector<std::string> texts;
    std::vector<std::thread::id> threads;
};

// Runs the UI context until `count` deliveries arrived, or a bounded number of idle turns.
void run_until(GMainContext* context, const Delivered& delivered, std::size_t count) {
    for (int turn = 0; turn < 500 && delivered.texts.size() < count; ++turn) {
        if (!g_main_context_iteration(context, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(PageEventRelay, CarriesEventsFromWorkersToTheUiThreadInOrder) {
    GMainContext* ui = g_main_context_new();
    Delivered delivered;
    {
        PageEventRelay relay(ui);
        relay.deliver_with([&](std::string_view name, std::string_view detail) {
            delivered.texts.push_back(std::string(name) + " " + std::string(detail));
            delivered.threads.push_back(std::this_thread::get_id());
        });
        std::thread worker([&] {
            for (int i = 0; i < 3; ++i) relay.send("zarvo:installer-progress", {{"received", i}});
        });
        worker.join();
        EXPECT_TRUE(delivered.texts.empty()) << "nothing runs until the UI thread turns its loop";
        run_until(ui, delivered, 3);
        EXPECT_EQ(delivered.texts, (std::vector<std::string>{R"(zarvo:installer-progress {"received":0})",
                                                             R"(zarvo:installer-progress {"received":1})",
                                                             R"(zarvo:installer-progress {"received":2})"}));
        for (const auto& thread : delivered.threads) EXPECT_EQ(thread, std::this_thread::get_id());

        // Sent while the page was there, delivered after it went: dropped.
        relay.send("late", {{"x", 1}});
        relay.deliver_with(nullptr);
        run_until(ui, delivered, 4);
        relay.send("later", nullptr);
    }
    // The relay is gone with an event still queued: the loop drops it without touching it.
    run_until(ui, delivered, 4);
    EXPECT_EQ(delivered.texts.size(), 3u);
    g_main_context_unref(ui);
}

}  // namespace
