// The relay's commands from outside: build/zarvo-ai invoke gateway_* in a throw-away HOME.
// The command line keeps no relay alive, so its status says stopped and starting is
// refused; the network check runs for real against a relay and gateway stand-in here.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "clients/gateway/relay.hpp"
#include "tests/support/loopback_upstream.hpp"
#include "tests/support/test_support.hpp"

namespace {

using nlohmann::json;
using testing_support::LoopbackUpstream;
using testing_support::OutsideFixture;

constexpr const char* kKey = "sk-diagnostics-key";

json settings(int port, const std::string& upstream, const std::string& key = kKey) {
    return {{"port", port}, {"allow_lan", false}, {"upstream_url", upstream}, {"api_key", key}, {"local_key", ""}};
}

TEST(GatewayCli, TheCommandLineHasNoRelayToKeep) {
    OutsideFixture fixture;
    const auto status = fixture.invoke("gateway_status");
    ASSERT_EQ(status.exit_status, 0) << status.err;
    EXPECT_EQ(json::parse(status.out)["is_running"], false);

    const auto started =
        fixture.invoke("gateway_start", "-", json{{"settings", settings(20001, "http://127.0.0.1:1/v1")}}.dump());
    EXPECT_EQ(started.exit_status, 1);
    EXPECT_NE(started.err.find("命令行无法启动"), std::string::npos) << started.err;

    const auto bad = fixture.invoke("gateway_start", "-", R"({"settings": {"port": "x", "allow_lan": false}})");
    EXPECT_EQ(bad.exit_status, 2);
}

// The fixture points XDG_DATA_DIRS at the throw-away home, which hides the system's GSettings
// schemas; GIO's desktop proxy lookup, which every network client of the program goes
// through, needs them, as any desktop session has them.
void with_system_schemas(OutsideFixture& fixture) {
    fixture.env["GSETTINGS_SCHEMA_DIR"] = "/usr/share/glib-2.0/schemas";
}

// The three native items by id.
std::map<std::string, json> run_checks(OutsideFixture& fixture, const json& arguments) {
    const auto result = fixture.invoke("gateway_diagnostics", "-", arguments.dump());
    EXPECT_EQ(result.exit_status, 0) << result.err;
    std::map<std::string, json> items;
    for (const auto& item : json::parse(result.out)) items[item["id"].get<std::string>()] = item;
    EXPECT_EQ(items.size(), 3u);
    return items;
}

TEST(GatewayCli, TheNetworkCheckPassesOnlyWhatReallyWorks) {
    OutsideFixture fixture;
    with_system_schemas(fixture);
    LoopbackUpstream upstream;
    clients::gateway::Relay relay;
    auto running = relay.start({0, false, {upstream.base_url(), kKey, ""}});
    ASSERT_TRUE(running) << running.error();

    // Before Codex is configured: the port and the gateway answer, the files are missing.
    auto items = run_checks(fixture, {{"settings", settings(running->port, upstream.base_url())}});
    EXPECT_TRUE(items["diag-port"]["ok"]) << items["diag-port"];
    EXPECT_FALSE(items["diag-config"]["ok"]);
    EXPECT_EQ(items["diag-config"]["detail"], "未找到 config.toml");
    EXPECT_TRUE(items["diag-network"]["ok"]) << items["diag-network"];
    EXPECT_TRUE(items["diag-network"]["elapsed_ms"].is_number());
    EXPECT_EQ(upstream.requests().back().path, "/v1/models");
    EXPECT_EQ(upstream.requests().back().authorization, std::string("Bearer ") + kKey);

    // Configured with this key: the files pass; with another plan's key they do not.
    const auto injected = fixture.invoke(
        "inject_client_configuration", "-",
        json{{"clientId", "codex"}, {"gatewayUrl", upstream.base_url()}, {"apiKey", kKey}, {"brandId", "zarvo-ai"}}
            .dump());
    ASSERT_EQ(injected.exit_status, 0) << injected.err;
    items = run_checks(fixture, {{"settings", settings(running->port, upstream.base_url())}, {"brandId", "zarvo-ai"}});
    EXPECT_TRUE(items["diag-config"]["ok"]) << items["diag-config"];
    items = run_checks(fixture, {{"settings", settings(running->port, upstream.base_url(), "sk-other-plan")}});
    EXPECT_FALSE(items["diag-config"]["ok"]);
    EXPECT_EQ(items["diag-config"]["detail"], "config.toml 中的密钥与默认套餐不一致");

    // A stopped relay and a gateway that refuses: both fail with the reason.
    const int port = running->port;
    relay.stop();
    items = run_checks(fixture, {{"settings", settings(port, upstream.base_url() + "/status/503")}});
    EXPECT_FALSE(items["diag-port"]["ok"]);
    EXPECT_NE(items["diag-port"]["detail"].get<std::string>().find("无应答"), std::string::npos);
    EXPECT_FALSE(items["diag-network"]["ok"]);
    EXPECT_EQ(upstream.requests().back().path, "/v1/status/503/models");
}

}  // namespace
