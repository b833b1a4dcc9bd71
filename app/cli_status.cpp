// `status` prints what the running program last showed in the tray, as one line or as the
// JSON object that Waybar's custom modules read; whenever there are no figures to show it
// says why and exits with 3, so a status bar can hide its module.
#include <iostream>
#include <string>
#include <string_view>

#include "app/app_identity.hpp"
#include "app/cli.hpp"
#include "app/status/status_file.hpp"

namespace app {
namespace {

using status::StatusReading;

// The line shown when there are no figures.
std::string missing_line(const StatusReading& reading) {
    const std::string product(identity::kProductName);
    switch (reading.state) {
        case StatusReading::State::SignedOut: return product + ": signed out";
        case StatusReading::State::NotRunning: return product + " is not running";
        case StatusReading::State::Unavailable: return product + " status unavailable: " + reading.reason;
        case StatusReading::State::Shown: break;
    }
    return {};
}

}  // namespace

int run_status(std::span<char*> args) {
    bool json = false;
    for (std::string_view arg : args) {
        if (arg != "--json") {
            std::cerr << "usage: zarvo-ai status [--json]\n";
            return 2;
        }
        json = true;
    }
    const StatusReading reading = status::read_status();
    const bool shown = reading.state == StatusReading::State::Shown;
    const std::string text = shown ? reading.status.quota.text : missing_line(reading);
    if (json) {
        const nlohmann::json object{
            {"text", text},
            {"tooltip", shown || reading.state == StatusReading::State::SignedOut ? reading.status.tooltip : text},
            {"class", status::class_name(shown ? reading.status.quota.quota_class : status::QuotaClass::SignedOut)},
            {"percentage", shown ? reading.status.quota.percentage : 0}};
        std::cout << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else {
        std::cout << text << "\n";
    }
    std::cout.flush();
    if (!std::cout.good()) return 2;
    return shown ? 0 : kStatusNotShown;
}

}  // namespace app
