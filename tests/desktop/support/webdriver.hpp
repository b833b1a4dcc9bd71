// A small W3C WebDriver client for WebKitGTK's WebKitWebDriver, attached to a program
// that was started for automation (its inspector server on a loopback port).
#pragma once

#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/desktop/support/desktop_session.hpp"

namespace shell_testing {

using Json = nlohmann::json;

// One HTTP/1.1 exchange with 127.0.0.1:port; answers the status and the body.
[[nodiscard]] std::expected<std::pair<int, std::string>, std::string> http_exchange(int port, const std::string& method,
                                                                                    const std::string& path,
                                                                                    const std::string& body = "");

class WebDriverSession {
public:
    [[nodiscard]] static std::expected<std::unique_ptr<WebDriverSession>, std::string> attach(
        const DesktopSession& session, int inspector_port);
    ~WebDriverSession();

    [[nodiscard]] std::expected<Json, std::string> execute(const std::string& script, const Json& args = Json::array());
    // The script gets a callback as its last argument and must call it with the result.
    [[nodiscard]] std::expected<Json, std::string> execute_async(const std::string& script,
                                                                 const Json& args = Json::array());
    // Calls the page's bridge: {"resolved": value} or {"rejected": message, "type": typeof}.
    [[nodiscard]] std::expected<Json, std::string> invoke(const std::string& command, const Json& args = Json::object());
    [[nodiscard]] std::expected<std::string, std::string> current_url();
    [[nodiscard]] std::expected<Json, std::string> find_element(const std::string& css);
    [[nodiscard]] std::expected<void, std::string> click(const Json& element);
    [[nodiscard]] std::expected<void, std::string> switch_to_frame(const Json& element);
    [[nodiscard]] std::expected<void, std::string> switch_to_parent_frame();

private:
    WebDriverSession() = default;
    [[nodiscard]] std::expected<Json, std::string> command(const std::string& method, const std::string& path,
                                                           const Json& body = nullptr);
    SpawnedProcess driver_;
    int port_ = 0;
    std::string session_id_;
};

}  // namespace shell_testing
