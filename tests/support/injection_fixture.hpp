// A throw-away home for injection tests: HOME points at it (LOCALAPPDATA unset) for the
// scope, with small helpers to look at what the injectors left there and at the lines an
// injection reports.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <expected>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/support/test_support.hpp"

namespace testing_support {

class InjectionHome {
public:
    // Snapshots of the writes go to the data home, here inside the throw-away home.
    InjectionHome()
        : home_env_("HOME", dir_.path().string()),
          app_data_env_("LOCALAPPDATA", std::nullopt),
          data_home_env_("XDG_DATA_HOME", std::nullopt) {}
    [[nodiscard]] const std::filesystem::path& path() const { return dir_.path(); }
    [[nodiscard]] std::filesystem::path operator/(const std::string& relative) const { return dir_.path() / relative; }

    // Every regular file and link below the home, relative, sorted.
    [[nodiscard]] std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
            if (!entry.is_directory() || entry.is_symlink()) {
                names.push_back(std::filesystem::relative(entry.path(), dir_.path()).string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Modification times of every file, to show that a run changed nothing.
    [[nodiscard]] std::vector<std::filesystem::file_time_type> times() const {
        std::vector<std::filesystem::file_time_type> out;
        for (const auto& name : files()) out.push_back(std::filesystem::last_write_time(dir_.path() / name));
        return out;
    }

private:
    TempDir dir_;
    ScopedEnv home_env_;
    ScopedEnv app_data_env_;
    ScopedEnv data_home_env_;
};

inline unsigned permission_bits(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// The report lines of an injection that must succeed; a failure is recorded with its
// message and gives no lines.
inline std::vector<std::string> expect_steps(const std::expected<std::vector<std::string>, std::string>& result) {
    EXPECT_TRUE(result) << (result ? "" : result.error());
    return result ? *result : std::vector<std::string>{};
}

}  // namespace testing_support
