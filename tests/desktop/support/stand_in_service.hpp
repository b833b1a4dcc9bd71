// The local relay stand-in (devservice/) for the desktop tests that go through the service:
// started with node on a free loopback port and a throw-away state file; it announces its
// origin and the public key its installer images are signed with.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/desktop/support/spawned_process.hpp"
#include "tests/support/test_support.hpp"

namespace shell_testing {

class StandInService {
public:
    // `args` are the service's own flags (e.g. "--installer-variant", "tampered"); the
    // service's error output goes to `log` when given.
    [[nodiscard]] static std::expected<std::unique_ptr<StandInService>, std::string> start(
        const std::vector<std::string>& args = {}, const std::optional<fs::path>& log = std::nullopt);

    // Flags that make the version check announce the program's own version: no update dialog
    // opens over the page.
    [[nodiscard]] static std::vector<std::string> without_update_offer();
    // The notices that pop up over a fresh page until read: the program's built-in welcome
    // (shown while signed out) and the stand-in's one urgent notice (after sign-in). A test
    // about something else marks them read in the page's local storage.
    [[nodiscard]] static const std::vector<std::string>& popup_notice_ids();

    [[nodiscard]] const std::string& origin() const { return origin_; }
    [[nodiscard]] const std::string& installer_key() const { return installer_key_; }

private:
    StandInService() = default;
    testing_support::TempDir state_;
    SpawnedProcess process_;
    std::string origin_;
    std::string installer_key_;
};

}  // namespace shell_testing
