// The local relay stand-in (devservice/) for the desktop tests that go through the service:
// started with node on a free loopback port and a throw-away state file; it announces its
// origin and the public key its installer images are signed with.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "spawned_process.hpp"
#include "tests/support/test_support.hpp"

namespace shell_testing {

class StandInService {
public:
    // `args` are the service's own flags (e.g. "--installer-variant", "tampered").
    [[nodiscard]] static std::expected<std::unique_ptr<StandInService>, std::string> start(
        const std::vector<std::string>& args = {});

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
