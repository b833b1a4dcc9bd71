// The time from pressing the launch button of a client to the success toast, through the
// real program on a fresh desktop (the client-centre tests' fixture), and where it goes.
// Run by hand, with the page built in and the relay stand-in's packages installed:
//   build/bench/launch_press_to_toast
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/desktop/support/desktop_clients_fixture.hpp"

namespace {

using namespace shell_testing;
using Clock = std::chrono::steady_clock;

// Measurement, not a check. Prints the time from pressing "⚡ 一键免登启动" to the success toast
// for ten launches and their median, then where that time goes: each native step of the
// launch run ten times through the page's bridge (detection runs when the launch dialog
// opens; the flow itself stops, injects, repairs and launches), with its median.
double median(std::vector<double> values) {
    std::ranges::sort(values);
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

TEST_F(DesktopClients, MeasuresLaunchPressToSuccessToast) {
    const fs::path client = install_fake_client(fs::path("Apps") / "codex");
    ASSERT_NO_FATAL_FAILURE(open_app());
    ASSERT_NO_FATAL_FAILURE(sign_in());
    ASSERT_NO_FATAL_FAILURE(click_test_id("plan-launch"));
    ASSERT_TRUE(wait_for("document.querySelector('[data-testid=client-row-codex]').dataset.installed !== 'pending'"));
    ASSERT_NO_FATAL_FAILURE(click_picker("codex"));
    ASSERT_TRUE(wait_for_toast("✅"));
    std::vector<double> times;
    for (int round = 0; round < 10; ++round) {
        if (round > 0) {
            ASSERT_NO_FATAL_FAILURE(click_test_id("plan-launch"));
        }
        ASSERT_TRUE(wait_for("document.querySelector('[data-testid=launch-codex]') && !document.querySelector('[data-testid=launch-codex]').disabled"));
        ASSERT_NO_FATAL_FAILURE(hide_toast());
        const auto pressed = Clock::now();
        ASSERT_NO_FATAL_FAILURE(click_test_id("launch-codex"));
        ASSERT_TRUE(wait_for_toast("⚡ 极速启动成功"));
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - pressed).count());
        std::cout << "launch " << round + 1 << ": " << times.back() << " ms\n";
    }
    const double press_to_toast = median(times);
    std::cout << "median of 10, press to success toast: " << press_to_toast << " ms\n";

    const Json models = run(R"JS(
        const s = window.__appStore.getState();
        const plan = s.plans.find((p) => p.id === s.selectedPlanForLaunch) || s.plans[0];
        return plan.supportedModels.map((m) => ({ id: m.id, name: m.name }));
    )JS");
    const std::vector<std::pair<std::string, Json>> steps{
        {"detect_installed_clients", {{"customPaths", {{"codex", client.string()}}}}},
        {"kill_client_process", {{"clientId", "codex"}}},
        {"inject_client_configuration",
         {{"clientId", "codex"}, {"gatewayUrl", origin() + "/v1"}, {"apiKey", plan_key()}, {"models", models},
          {"brandId", "zarvo-ai"}, {"brandName", "Zarvo AI"}}},
        {"repair_codex_session_visibility", {{"brandId", "zarvo-ai"}}},
        {"launch_client_app", {{"clientId", "codex"}, {"customPath", client.string()}}},
    };
    double flow_steps = 0;
    for (const auto& [command, args] : steps) {
        std::vector<double> waits;
        for (int round = 0; round < 10; ++round) waits.push_back(timed_invoke(command, args));
        const double step = median(waits);
        if (command != "detect_installed_clients") flow_steps += step;
        std::cout << command << ": median " << step << " ms (min " << std::ranges::min(waits) << ", max "
                  << std::ranges::max(waits) << ")\n";
    }
    std::cout << "the flow's four native steps: " << flow_steps << " ms; the page, its toasts and the clicks: "
              << press_to_toast - flow_steps << " ms\n";
}

}  // namespace
