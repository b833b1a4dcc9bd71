// The site is the shared loopback server with one fixed answer.
#include "tests/desktop/support/loopback_site.hpp"

namespace shell_testing {
namespace {

constexpr std::string_view kPage =
    "<!doctype html><html><head><title>outside</title></head><body><p id=\"outside\">outside page</p></body></html>";

}  // namespace

LoopbackSite::LoopbackSite()
    : server_([](const testing_support::HttpRequest&, testing_support::HttpConnection& connection) {
          connection.reply(200, {{"Content-Type", "text/html; charset=utf-8"}}, kPage);
      }) {}

std::vector<std::string> LoopbackSite::requested_paths() const {
    std::vector<std::string> paths;
    for (const auto& request : server_.requests()) paths.push_back(request.target);
    return paths;
}

}  // namespace shell_testing
