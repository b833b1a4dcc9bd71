// The local relay through the real program: turned on from the settings screen, it answers
// curl on loopback with the stand-in's model list (so the plan's key was added); turned off,
// its port is closed.
#include <gtest/gtest.h>

#include "tests/desktop/support/desktop_clients_fixture.hpp"
#include "tests/support/raw_http.hpp"

namespace shell_testing {
namespace {

using namespace std::chrono_literals;

class DesktopGateway : public DesktopClients {
protected:
    testing_support::ProcessResult curl_models(int port) {
        return testing_support::run_program({"/usr/bin/curl", "--silent", "--show-error", "--max-time", "20",
                                             "http://127.0.0.1:" + std::to_string(port) + "/v1/models"});
    }
    bool gateway_running() { return run("return window.__appStore.getState().gateway.isRunning;") == true; }
};

TEST_F(DesktopGateway, TurnedOnFromSettingsItRelaysToTheServiceAndTurnedOffItsPortCloses) {
    ASSERT_NO_FATAL_FAILURE(open_app());
    ASSERT_NO_FATAL_FAILURE(sign_in());
    // The page's alerts are collected instead of blocking the page.
    ASSERT_EQ(run("window.__alerts = []; window.alert = (m) => window.__alerts.push(String(m)); return true;"), true);

    ASSERT_NO_FATAL_FAILURE(click_test_id("tab-settings"));
    ASSERT_TRUE(wait_for("document.querySelector('[data-testid=gateway-switch]')"));
    EXPECT_EQ(run("return document.querySelector('[data-testid=gateway-switch]').getAttribute('aria-checked');"), "false");
    testing_support::HeldPort free;
    const int port = free.port();
    free.release();
    ASSERT_GT(port, 1024);
    ASSERT_NO_FATAL_FAILURE(fill("[data-testid=port-input]", std::to_string(port)));
    ASSERT_NO_FATAL_FAILURE(click_test_id("port-apply"));
    ASSERT_TRUE(wait_for("window.__alerts.length === 1")) << run("return window.__alerts;");

    ASSERT_NO_FATAL_FAILURE(click_test_id("gateway-switch"));
    ASSERT_TRUE(wait_until([&] { return gateway_running(); }, 20s))
        << run("return window.__appStore.getState().gateway;") << session->logs();
    EXPECT_TRUE(wait_for("document.querySelector('[data-testid=status-gateway]').textContent.includes(arguments[0])",
                         Json::array({"http://127.0.0.1:" + std::to_string(port) + "/v1"})));
    const auto status = app->page().invoke("gateway_status");
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ((*status)["resolved"]["is_running"], true) << *status;
    EXPECT_EQ((*status)["resolved"]["port"], port);
    EXPECT_EQ((*status)["resolved"]["listen_host"], "127.0.0.1");

    // curl sends no key: the relay adds the default plan's, and the stand-in answers its list.
    const auto answered = curl_models(port);
    ASSERT_EQ(answered.exit_status, 0) << answered.err;
    const Json models = Json::parse(answered.out, nullptr, false);
    ASSERT_TRUE(models.is_object()) << answered.out;
    EXPECT_EQ(models["object"], "list") << answered.out;
    EXPECT_FALSE(models["data"].empty()) << answered.out;

    ASSERT_NO_FATAL_FAILURE(click_test_id("gateway-switch"));
    ASSERT_TRUE(wait_until([&] { return !gateway_running(); }, 20s));
    EXPECT_FALSE(testing_support::port_answers(port));
    EXPECT_NE(curl_models(port).exit_status, 0);
    EXPECT_EQ(run("return JSON.parse(localStorage.getItem('zarvo_local_gateway_v1')).enabled;"), false);
}

}  // namespace
}  // namespace shell_testing
