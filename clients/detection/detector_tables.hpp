// The detection tables of the five clients: the names their processes run under, the
// words of their launchers, and the places their installers put them on each system.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "clients/detection/detection_helpers.hpp"

namespace clients::detector {

enum class CustomRule { Exists, CodexRule };
enum class CandidateRule { Exists, NotCliPath };
enum class NoCandidate { NotFound, ConfigMeansStandardPlace, ConfigMeansCodexProtocol };

// Where the clients' Linux packages and AppImages put them, tried after the Windows and
// macOS places: fixed places, places under the home folder, and AppImages (any version in
// the name) in the folders AppImage managers use.
struct LinuxPlaces {
    std::vector<std::string_view> fixed;
    std::vector<std::string_view> under_home;
    std::vector<std::string_view> appimage_prefixes;
};

inline constexpr std::array<std::string_view, 2> kAppImageFolders = {"Applications", "AppImages"};

struct DetectorTable {
    std::string_view id;
    std::vector<std::string_view> probe_names;
    CustomRule custom_rule;
    std::vector<std::string_view> process_keywords;
    std::vector<std::string_view> shortcut_keywords;
    std::function<std::vector<std::filesystem::path>(const SystemDirectories&)> candidates;
    LinuxPlaces linux_places;
    CandidateRule candidate_rule;
    NoCandidate no_candidate;
};

[[nodiscard]] const DetectorTable& codex_table();
[[nodiscard]] const DetectorTable& claude_table();
[[nodiscard]] const DetectorTable& opencode_table();
[[nodiscard]] const DetectorTable& hermes_table();
[[nodiscard]] const DetectorTable& clawbot_table();

}  // namespace clients::detector
