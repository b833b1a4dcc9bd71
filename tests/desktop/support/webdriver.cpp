// HTTP over a loopback socket, and the handful of WebDriver endpoints the tests use.
#include "tests/desktop/support/webdriver.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace shell_testing {
namespace {

// Drives a web page through a WebKitWebDriver process, with one loopback HTTP connection for each
// request. attach() starts the driver and repeats the session request until an id arrives. The
// page operations then go through command(), which puts that id in the path, unwraps the "value"
// of the reply and turns failures into text. The JSON that find_element() returns goes back
// unchanged into click() and switch_to_frame(); this constant is the WebDriver standard's key for
// the element id inside it.
constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";

// Joins the pieces of a chunked HTTP body. For "4\r\nabcd\r\n0\r\n\r\n" the size line ends at 1,
// "abcd" is copied from 3, and the next size is read at 1 + 2 + 4 + 2 = 9, where 0 ends the loop.
std::string dechunk(const std::string& body) {
    std::string out;
    size_t at = 0;
    while (at < body.size()) {
        const auto line_end = body.find("\r\n", at);
        if (line_end == std::string::npos) break;
        // Sizes are hexadecimal, so "1a" means 26 bytes. Parsing stops at the first other
        // character, which leaves out a chunk extension after a semicolon.
        const size_t size = std::stoul(body.substr(at, line_end - at), nullptr, 16);
        if (size == 0) break;
        out += body.substr(line_end + 2, size);
        at = line_end + 2 + size + 2;
    }
    return out;
}

}  // namespace

// Any HTTP status counts as success here and is returned with the body; the error side is for a
// failed connection, a failed send or an answer that is not HTTP.
std::expected<std::pair<int, std::string>, std::string> http_exchange(int port, const std::string& method,
                                                                      const std::string& path, const std::string& body) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // The limit applies to each wait for data, so a silent driver cannot block a test forever.
    timeval limit{60, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const std::string error = std::strerror(errno);
        ::close(fd);
        return std::unexpected("connect: " + error);
    }
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body;
    // send may accept only part of the request, so the loop continues from what is left.
    // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE that would
    // end the test program.
    for (size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            ::close(fd);
            return std::unexpected("send failed");
        }
        sent += static_cast<size_t>(n);
    }
    std::string response;
    char buffer[8192];
    // The request asked for "Connection: close", so the server marks the end of its answer by
    // closing, and no length has to be parsed.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) response.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    const auto header_end = response.find("\r\n\r\n");
    // "HTTP/1.1 200" is 12 characters long, with the status at positions 9 to 11; anything shorter
    // has no status to read.
    if (response.size() < 12 || header_end == std::string::npos) return std::unexpected("no HTTP response");
    const int status = std::stoi(response.substr(9, 3));
    std::string headers = response.substr(0, header_end);
    // Header names ignore case, so a lowered copy is searched. The payload is cut from the
    // original response and keeps its case.
    for (auto& c : headers) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string payload = response.substr(header_end + 4);
    if (headers.find("transfer-encoding: chunked") != std::string::npos) payload = dechunk(payload);
    return std::pair{status, payload};
}

// inspector_port has to be the port on which the program under test serves its inspector, as the
// driver attaches to it rather than launching a browser.
std::expected<std::unique_ptr<WebDriverSession>, std::string> WebDriverSession::attach(const DesktopSession& session,
                                                                                       int inspector_port) {
    std::unique_ptr<WebDriverSession> driver(new WebDriverSession());
    driver->port_ = free_loopback_port();
    auto process = SpawnedProcess::start({"WebKitWebDriver", "--port=" + std::to_string(driver->port_),
                                          "--target=127.0.0.1:" + std::to_string(inspector_port)},
                                         session.env(), {session.log("webdriver")});
    if (!process) return std::unexpected("WebKitWebDriver: " + process.error());
    driver->driver_ = std::move(*process);

    std::string last_error = "WebKitWebDriver did not answer";
    // The driver may not be listening yet, or may be unable to reach the page, so refused
    // connections and error replies are both retried. The latest reason is kept for the final
    // message.
    const bool created = wait_until(
        [&] {
            auto reply = http_exchange(driver->port_, "POST", "/session", R"({"capabilities":{}})");
            if (!reply) {
                last_error = reply.error();
                return false;
            }
            // With exceptions turned off, bad JSON becomes a discarded value in which contains()
            // finds nothing, so it leads to another try.
            const auto json = Json::parse(reply->second, nullptr, false);
            if (reply->first == 200 && json.contains("value") && json["value"].contains("sessionId")) {
                driver->session_id_ = json["value"]["sessionId"];
                return true;
            }
            last_error = reply->second;
            return false;
        },
        30s);
    if (!created) return std::unexpected("no WebDriver session: " + last_error);
    return driver;
}

WebDriverSession::~WebDriverSession() { driver_.stop(2s); }

// With session id "abc", the path "/url" becomes "/session/abc/url". A null body sends no content,
// while Json::object() sends "{}", which the POST calls without parameters use.
std::expected<Json, std::string> WebDriverSession::command(const std::string& method, const std::string& path,
                                                           const Json& body) {
    auto reply = http_exchange(port_, method, "/session/" + session_id_ + path, body.is_null() ? "" : body.dump());
    if (!reply) return std::unexpected(reply.error());
    const auto json = Json::parse(reply->second, nullptr, false);
    if (json.is_discarded() || !json.contains("value")) return std::unexpected("bad WebDriver reply: " + reply->second);
    // On an error status "value" holds the driver's error description, so it goes into the
    // message.
    if (reply->first != 200) return std::unexpected("WebDriver error " + std::to_string(reply->first) + ": " + json["value"].dump());
    return json["value"];
}

std::expected<Json, std::string> WebDriverSession::execute(const std::string& script, const Json& args) {
    return command("POST", "/execute/sync", {{"script", script}, {"args", args}});
}

// The script reports its result by calling the callback that the driver adds as the last argument;
// its return value is not used.
std::expected<Json, std::string> WebDriverSession::execute_async(const std::string& script, const Json& args) {
    return command("POST", "/execute/async", {{"script", script}, {"args", args}});
}

// A rejected bridge call is still a successful command: the caller must look for "resolved" or
// "rejected" in the result. undefined is turned into null because JSON would drop the key, and
// "type" tells what kind of value the rejection was.
std::expected<Json, std::string> WebDriverSession::invoke(const std::string& name, const Json& args) {
    return execute_async(R"JS(
        const [name, args, done] = arguments;
        window.__ZARVO_BRIDGE__.invoke(name, args).then(
          (value) => done({ resolved: value === undefined ? null : value }),
          (error) => done({ rejected: error, type: typeof error }));
    )JS",
                         Json::array({name, args}));
}

std::expected<std::string, std::string> WebDriverSession::current_url() {
    auto url = command("GET", "/url");
    if (!url) return std::unexpected(url.error());
    return url->get<std::string>();
}

std::expected<Json, std::string> WebDriverSession::find_element(const std::string& css) {
    return command("POST", "/element", {{"using", "css selector"}, {"value", css}});
}

// `element` must be the object find_element() returned, since its id is read under kElementKey.
std::expected<void, std::string> WebDriverSession::click(const Json& element) {
    auto done = command("POST", "/element/" + element[kElementKey].get<std::string>() + "/click", Json::object());
    if (!done) return std::unexpected(done.error());
    return {};
}

// The switch lasts in the driver's session: later scripts and element searches run inside that
// frame until another switch. switch_to_parent_frame() goes up one level.
std::expected<void, std::string> WebDriverSession::switch_to_frame(const Json& element) {
    auto done = command("POST", "/frame", {{"id", element}});
    if (!done) return std::unexpected(done.error());
    return {};
}

std::expected<void, std::string> WebDriverSession::switch_to_parent_frame() {
    auto done = command("POST", "/frame/parent", Json::object());
    if (!done) return std::unexpected(done.error());
    return {};
}

}  // namespace shell_testing
